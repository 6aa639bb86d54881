// The library's console error reporter and its date-and-time line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorl {

// On the unit (6, the console, when none is given): " => Error in
// Subroutine: " and the routine name when one is given, then " => Message
// Error: " and the message. With the lowest bit of fatal set it adds " =>
// Fatal error: the program stops here.", asks " => Press <enter> to finish "
// on the console, waits for Enter and ends the run (rt::Stop, status 1).
void Write_Error_Message(std::string_view message, std::optional<int> unit = std::nullopt,
                         std::optional<std::string_view> routine = std::nullopt,
                         std::optional<int32_t> fatal = std::nullopt);

// With a unit: the line " => Date: dd/mm/yyyy  Time: hh:mm:ss.sss" on it.
// With a text: "#   Date: dd/mm/yyyy  Time: hh:mm:ss.sss" (40 characters) cut
// or padded with blanks to the text's current length. Local date and time.
void Write_Date_Time(std::optional<int> unit = std::nullopt, std::string* text = nullptr);

}  // namespace zorl
