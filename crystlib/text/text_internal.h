// Helpers shared by the source files of ZORL_TEXT_UTILITIES (not part of
// the module's interface).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/text.h"

namespace zorl::text_detail {

// Assignment into a caller's output text: cut or blank-padded to its length.
// An output of length 0 stands for a field the caller did not size and takes
// the value whole, so nothing is lost silently.
inline void assign_field(std::string& out, std::string_view value) {
  if (out.empty())
    out.assign(value);
  else
    out = rt::fit(value, static_cast<int>(out.size()));
}

// Text with every blank removed (same as Remove_Blanks, without the padding).
inline std::string no_blanks(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out.push_back(c);
  return out;
}

}  // namespace zorl::text_detail

namespace zorl::text_detail {

// Reads the next record of text unit `unit` into record: iostat 0 on
// success, negative at end of file, positive for a read error (unit not
// connected, not readable).
int read_unit_record(int32_t unit, std::string& record);
// Writes one line to unit `unit`.
void write_unit_line(int32_t unit, std::string_view text);

}  // namespace zorl::text_detail

namespace zorl::text_detail {

// Output fields as the Fortran edit descriptors Fw.d, Ew.d and Iw write a
// single-precision value or an integer (w asterisks when it does not fit).
std::string fixed_field(float x, int w, int d);
std::string exponent_field(float x, int w, int d);
std::string integer_field(int64_t n, int w);

}  // namespace zorl::text_detail
