// The engine's message unit and its four message operations: every message
// meant for the user (progress, warnings, errors, banners) goes through them
// to the console (unit 6) or to the job's log file (unit 34).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brovenix {

constexpr int32_t Console_Unit = 6;
constexpr int32_t Log_Unit = 34;

// The unit that receives every engine message: 6 (console) from start-up,
// 34 (<code>.log) once the main program or sequential mode has redirected
// the messages; nothing sets it back to 6.
inline int32_t Message_Unit = Console_Unit;

// Exit status of a stop: 0 only for the normal end of the program; every
// other stop (fatal errors, refusals) exits 1 so scripts can tell failure
// from success.
constexpr int Normal_End_Status = 0;
constexpr int Fatal_Stop_Status = 1;

// One line to Message_Unit: a blank text gives a line of two blanks; a text
// whose first or second character is "=" is written as it is (trailing
// blanks removed); any other text after the prefix " => ".
void WRITE_MESSAGE(std::string_view text);

// One line of at most 132 characters: prefix " =>" (three blanks when the
// text's first or second character is "="), the text, then by kind: 1 the
// integer (I8), 2 the real (G12.4), 3 both joined by " and "; then one blank
// and the tail when given.
void WRITE_MESSAGE_VALUES(std::string_view text, int32_t ival, float rval, int32_t kind,
                          std::optional<std::string_view> tail = std::nullopt);

// Writes the text as WRITE_MESSAGE does; when stop is not 0 the program ends
// (rt::Stop with exit_status; fatal unless the caller says otherwise).
void STOP_MESSAGE(std::string_view text, int32_t stop, int exit_status = Fatal_Stop_Status);

// Fills text with blanks (its current length) and reads one console line
// into it, cut to that length. At the end of the console input the text
// stays blank.
void READ_KEYBOARD_LINE(std::string& text);

// The console questions of the main program and sequential mode go to the
// console itself, not to the message unit, so they reach the user when the
// messages go to the log: a prompt without a line end, and one answer line
// (empty at the end of the console input).
void Console_Prompt(std::string_view text);
std::string Console_Answer();

// Ends the run at a step whose part of the engine is not built yet: writes
// "<step> is not yet available in this build of Brovenix: the run stops here."
// to the message unit and stops with the fatal status. No result is faked.
[[noreturn]] void Stop_Step_Not_Available(std::string_view step);

// WRITE_MESSAGE, and the same line on the listing (unit 7) when it is open
// and is not the message unit: a run's verdict reaches both.
void WRITE_MESSAGE_AND_LISTING(std::string_view text);

// The line WRITE_MESSAGE writes for a text (without the line end).
std::string Message_Line(std::string_view text);

}  // namespace brovenix
