// Short names the control-file writer's files share for the stores they
// write from and for writing one whole line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/input/control_file_writer.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "runtime/format.h"
#include "runtime/units.h"

namespace brovenix::pcr_writer {

inline PHASE_SETTINGS_Type& P() { return PHASE_SETTINGS; }
inline PHASE_PATTERN_PARAMETERS_Type& PP() { return PHASE_PATTERN_PARAMETERS; }
inline PATTERN_SETTINGS_Type& S() { return PATTERN_SETTINGS; }
inline void line(int32_t unit, const std::string& text) {
  rt::write_line(unit, text);
  ++CONTROL_FILE_WRITER.Lines_Written;
}
// Value slots first to last of an atom, or their codes.
inline std::vector<float> atom_slots(int32_t atom, int32_t first, int32_t last, bool codes) {
  std::vector<float> out;
  for (int32_t s = first; s <= last; ++s) out.push_back(codes ? ATOM_ARRAYS.ATOM_CODE(atom, s) : ATOM_ARRAYS.ATOM_PAR(atom, s));
  return out;
}

// Formatted output whose numbers always read back: a number that its field
// cannot hold (asterisks) or that would touch the field before it is written
// in a field widened just enough for its digits and one blank before them
// (the reader takes numbers between blanks, not by columns). Lines that need
// no widening are written exactly as the format lays them out. The records
// are returned; fitted_write also writes them to the unit and keeps their
// numbers for the read-back of the whole file.
std::vector<std::string> fitted_lines(std::string_view fmt, const rt::OutList& items, bool keep_for_read_back);
void fitted_write(int32_t unit, std::string_view fmt, const rt::OutList& items);
template <class... A>
void write(int32_t unit, std::string_view fmt, const A&... a) {
  fitted_write(unit, fmt, rt::detail::out_list(a...));
}
// The field "Fw.d" for a value a user set: the fewest decimals from `least`
// to `most` whose text reads back as the value (two decimals would write a
// sigma of 0.001 as 0.00, read back as another number), else `most`; w is at
// least `width` and holds the digits.
std::string Fitting_Decimals_Field(float value, int least, int most, int width);
// The records of a fitted write joined by '\n' (the numbers are checked when
// the line that holds the text is written through write).
template <class... A>
std::string write_string(std::string_view fmt, const A&... a) {
  const std::vector<std::string> records = fitted_lines(fmt, rt::detail::out_list(a...), false);
  std::string s;
  for (size_t k = 0; k < records.size(); ++k) s += (k ? "\n" : "") + records[k];
  return s;
}

}  // namespace brovenix::pcr_writer
