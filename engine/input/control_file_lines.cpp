// Line access of the control-file reader on unit 1.
#include "engine/input/control_file_lines.h"

#include <algorithm>

#include "engine/input/input_value_ranges.h"
#include "runtime/units.h"

namespace brovenix::pcr {

// Starts the message list afresh, so text left by an earlier failure is replaced; a caller that
// wants to add a line must append after this call. Texts beyond the maximum are dropped.
void Fail(std::initializer_list<std::string> lines) {
  zorl::Line_Reader_State_Type& L = zorl::Line_Reader_State;
  L.status = 100;
  L.message_count = 0;
  for (const std::string& s : lines) {
    if (L.message_count >= zorl::Line_Reader_State_Type::max_messages) break;
    // The count is raised before it is used as the index, so the first text goes to entry 1.
    L.message_lines(++L.message_count) = rt::fit(s, zorl::Line_Reader_State_Type::message_length);
  }
}

bool Read_Items_Line(std::string_view mask, std::string& line) {
  line.clear();
  Last_Item_Format.clear();
  const int32_t echo = Control_Reader_State.debug_unit;
  zorl::Read_Line_Items(Control_Unit, line, mask, Last_Item_Format, echo > 0 ? std::optional<int32_t>(echo) : std::nullopt);
  // Kept even when the read failed, and before the items are converted, so that In_Range and
  // In_Range_As can quote the line.
  Last_Item_Line = line;
  return !failed();
}

bool In_Range(std::string_view name, double v) { return In_Range_Of_Line(name, v, Last_Item_Line); }

bool In_Range_As(std::string_view name, std::string_view item, double v) {
  const Input_Value_Range& range = Input_Value_Range_Of(name);
  if (In_Input_Range(range, v)) return true;
  Fail({Out_Of_Range_Message(range, v, "in line" + rt::write_string("(I6)", zorl::Line_Reader_State.line_count), item),
        "  " + std::string(range.reason), " " + rt::trim(Last_Item_Line)});
  return false;
}

// The text comes from the caller because lines taken by Next_Line never reach Last_Item_Line.
bool In_Range_Of_Line(std::string_view name, double v, const std::string& line, std::string_view what) {
  const Input_Value_Range& range = Input_Value_Range_Of(name);
  if (In_Input_Range(range, v)) return true;
  std::string where(what);
  if (!where.empty()) where += " ";
  where += "in line" + rt::write_string("(I6)", zorl::Line_Reader_State.line_count);
  Fail({Out_Of_Range_Message(range, v, where), "  " + std::string(range.reason), " " + rt::trim(line)});
  return false;
}

// Each mask character stands for one item, and trailing ones other than i or f are dropped: "i6cf"
// with 4 items gives 4, "ff6" with 3 gives 2, and 0 items gives 0.
size_t Required_Items(std::string_view mask, size_t items) {
  size_t n = std::min(mask.size(), items);
  while (n > 0 && mask[n - 1] != 'i' && mask[n - 1] != 'I' && mask[n - 1] != 'f' && mask[n - 1] != 'F') --n;
  return n;
}

bool Items_Present(std::string_view mask, size_t items, const std::string& line) {
  const size_t required = Required_Items(mask, items);
  const int32_t found = zorl::Line_Reader_State.items_found;
  // The sign is tested first, since a negative count cast to size_t would become huge.
  if (found < 0 || static_cast<size_t>(found) >= required) return true;
  Fail({" Error reading line " + rt::write_string("(I6)", zorl::Line_Reader_State.line_count) + ": it holds " +
            std::to_string(found) + (found == 1 ? " item" : " items") + ", its layout " + std::to_string(required) +
            ": item " + std::to_string(found + 1) + " is missing",
        " " + rt::trim(line)});
  return false;
}

// With counts {3, 6}, lines of 3, 6 or 7 items pass, while 2, 4 and 5 are refused.
bool Items_Count_Allowed(const std::vector<size_t>& counts, const std::string& line) {
  const int32_t found = zorl::Line_Reader_State.items_found;
  if (found < 0 || counts.size() == 0) return true;
  const size_t n = static_cast<size_t>(found);
  size_t longest = 0;
  for (const size_t c : counts) {
    if (n == c) return true;
    longest = std::max(longest, c);
  }
  if (n >= longest) return true;
  std::string forms;
  size_t k = 0;
  // k is already incremented when compared with the size, so {3, 5, 8} becomes "3, 5 or 8".
  for (const size_t c : counts) forms += (k++ == 0 ? "" : k == counts.size() ? " or " : ", ") + std::to_string(c);
  Fail({" Error reading line " + rt::write_string("(I6)", zorl::Line_Reader_State.line_count) + ": it holds " +
            std::to_string(found) + (found == 1 ? " item" : " items") + ", its layout " + forms +
            ": a value is missing, and the values after it would move left",
        " " + rt::trim(line)});
  return false;
}

// Returns false in every case, which lets Finite_Items use it as the last operand of its ||
// expression.
bool Refuse_Not_Finite(const std::string& line) {
  Fail({" Error reading the items of line " + rt::write_string("(I6)", zorl::Line_Reader_State.line_count) +
            ": a number that is not finite (beyond the range of its item)",
        " " + rt::trim(line)});
  return false;
}

bool Next_Line(std::string& line) {
  if (rt::read_line(Control_Unit, line) != 0) return false;
  zorl::Advance_Line_Count(1);
  if (Control_Reader_State.debug_unit > 0) rt::write_line(Control_Reader_State.debug_unit, rt::trim(line));
  return true;
}

// A blank line ends the search and is returned as empty; only "!" lines are skipped, and they
// still count.
bool Next_Text_Line(std::string& line) {
  while (Next_Line(line)) {
    line = rt::adjustl(line);
    if (line.empty() || line[0] != '!') return true;
  }
  return false;
}

// Undoes one counted read, keeping line numbers in later messages right. The debug echo stays, so
// a line read again through Next_Line is listed twice.
void Give_Back() {
  rt::backspace(Control_Unit);
  zorl::Advance_Line_Count(-1);
}

}  // namespace brovenix::pcr
