// How the control-file reader takes its lines from unit 1: item lines through
// the free-format line reader (counted, echoed to the debug listing), free
// text lines read directly (counted and echoed too), a line given back to the
// file, and the reader's own error messages (status 100).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace brovenix::pcr {

constexpr int32_t Control_Unit = 1;
constexpr int32_t Debug_Unit = 111;

struct Control_Reader_State_Type {
  int32_t debug_unit = 0;  // 111 while the debug listing "debug_PCR.lst" is written
  void reset() { *this = Control_Reader_State_Type{}; }
};
inline Control_Reader_State_Type Control_Reader_State;

inline bool failed() { return zorl::Line_Reader_State.status != 0; }

// Status 100 and the message lines given (at most five of 132 characters).
void Fail(std::initializer_list<std::string> lines);

// The pattern number as the messages give it: right-aligned in three columns.
inline std::string Pattern_Tag(int32_t n) { return rt::write_string("(I3)", n); }

// The next item line with the mask; its items read into the variables. False
// (the status and messages set) on a format error or the end of the file.
// The format that the line reader wrote for the last item line.
inline std::string Last_Item_Format;
bool Read_Items_Line(std::string_view mask, std::string& line);
template <class... A>
bool Read_Items(std::string_view mask, A&&... items) {
  std::string line;
  if (!Read_Items_Line(mask, line)) return false;
  // The line reader checked the items; what it passed is read by the format it wrote.
  if (rt::read_ios(line, Last_Item_Format, items...) != 0) {
    Fail({" Error reading the items of line " + rt::write_string("(I6)", zorl::Line_Reader_State.line_count) + ":",
          " " + rt::trim(line)});
    return false;
  }
  return true;
}

// The next line of the file read whole (counted and echoed); false at the end
// of the file or on a read error.
bool Next_Line(std::string& line);
// The next line that does not begin with "!" once shifted left, shifted left;
// false when the file ends first.
bool Next_Text_Line(std::string& line);
// The last line read goes back to the file (and out of the line count).
void Give_Back();

}  // namespace brovenix::pcr
