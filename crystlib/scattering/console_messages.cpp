// Console error reporter and date-and-time line of the library.
#include <cstdio>

#include "crystlib/scattering/zorl_console_messages.h"
#include "runtime/clock.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {

// Prints error reports and a time stamp as single lines on a unit; an error report given no unit
// goes to the console. An odd fatal code extends the report with a prompt, a wait for one console
// line and rt::stop(1).
void Write_Error_Message(std::string_view message, std::optional<int> unit, std::optional<std::string_view> routine,
                         std::optional<int32_t> fatal) {
  const int out = unit.value_or(rt::kConsoleOut);
  if (routine.has_value()) rt::write_line(out, " => Error in Subroutine: " + rt::trim(*routine));
  rt::write_line(out, " => Message Error: " + rt::trim(message));
  if (fatal.has_value() && (*fatal & 1) != 0) {
    rt::write_line(out, " => Fatal error: the program stops here.");
    // Prompt and read use the console even when the report went to another unit.
    rt::write_noadvance(rt::kConsoleOut, "(A)", " => Press <enter> to finish ");
    std::string answer;
    rt::read_line(rt::kConsoleIn, answer);  // end of input counts as Enter
    rt::stop(1);
  }
}

void Write_Date_Time(std::optional<int> unit, std::string* text) {
  const rt::DateTime now = rt::date_and_time();
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "Date: %02d/%02d/%04d  Time: %02d:%02d:%02d.%03d", now.day, now.month, now.year,
                now.hour, now.minute, now.second, now.millisecond);
  if (unit.has_value()) rt::write_line(*unit, std::string(" => ") + stamp);
  // The size of text on entry is the width handed to rt::fit; the whole line needs 40 characters.
  if (text != nullptr) *text = rt::fit(std::string("#   ") + stamp, static_cast<int>(text->size()));
}

}  // namespace zorl
