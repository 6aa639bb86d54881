// Message unit operations of the engine.
#include "engine/run/messages.h"

#include "engine/run/job_files.h"

#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

// A text whose first or second character is "=" is already a message line.
bool starts_as_message(std::string_view text) {
  return rt::char_at(text, 1) == '=' || rt::char_at(text, 2) == '=';
}

}  // namespace

std::string Message_Line(std::string_view text) {
  if (rt::len_trim(text) == 0) return "  ";
  if (starts_as_message(text)) return rt::trim(text);
  return " => " + rt::trim(text);
}

void WRITE_MESSAGE(std::string_view text) { rt::write_line(Message_Unit, Message_Line(text)); }

void WRITE_MESSAGE_AND_LISTING(std::string_view text) {
  WRITE_MESSAGE(text);
  if (Message_Unit != Listing_Unit && rt::is_open(Listing_Unit)) rt::write_line(Listing_Unit, Message_Line(text));
}

void WRITE_MESSAGE_VALUES(std::string_view text, int32_t ival, float rval, int32_t kind,
                          std::optional<std::string_view> tail) {
  // The line is composed in a buffer of this call, so simultaneous callers
  // from parallel loops never share it.
  std::string line = starts_as_message(text) ? "   " : " =>";
  line += rt::trim(text);
  switch (kind) {
    case 1: line += rt::write_string("(I8)", ival); break;
    case 2: line += rt::write_string("(G12.4)", rval); break;
    case 3: line += rt::write_string("(I8,A,G12.4)", ival, " and ", rval); break;
    default: break;
  }
  if (tail) line += " " + rt::trim(*tail);
  rt::write_line(Message_Unit, rt::trim(rt::fit(line, 132)));
}

void STOP_MESSAGE(std::string_view text, int32_t stop, int exit_status) {
  WRITE_MESSAGE(text);
  if (stop != 0) throw rt::Stop(exit_status);
}

void READ_KEYBOARD_LINE(std::string& text) {
  const int width = static_cast<int>(text.size());
  text = rt::fit(Console_Answer(), width);
}

void Console_Prompt(std::string_view text) { rt::write_noadvance(rt::kConsoleOut, "(A)", text); }

std::string Console_Answer() {
  std::string line;
  if (rt::read_line(rt::kConsoleIn, line) != 0) line.clear();
  return line;
}

void Stop_Step_Not_Available(std::string_view step) {
  STOP_MESSAGE(std::string(step) + " is not yet available in this build of Brovenix: the run stops here.", 1);
  throw rt::Stop(Fatal_Stop_Status);  // not reached: STOP_MESSAGE with a stop flag does not return
}

}  // namespace brovenix
