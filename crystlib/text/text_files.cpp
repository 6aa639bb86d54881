// The parts of ZORL_TEXT_UTILITIES that reach files through unit numbers:
// free units, the records read by the line reader, and the loading of a whole
// file into an array of lines for the keyword readers.
#include <algorithm>

#include "crystlib/text/text_internal.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {

using text_detail::assign_field;

namespace text_detail {

int read_unit_record(int32_t unit, std::string& record) {
  if (!rt::is_open(unit)) return 5001;  // nothing to read from: a read error, not a stop
  return rt::read_line(unit, record);
}

void write_unit_line(int32_t unit, std::string_view text) {
  if (rt::is_open(unit) || unit == rt::kConsoleOut || unit == rt::kErrorUnit) rt::write_line(unit, text);
}

}  // namespace text_detail

void Get_Free_Unit(int32_t& unit) { unit = rt::free_unit(7, 499); }

namespace {

// Connects a file for reading: the unit it is already connected to (rewound),
// or a free unit opened read-only as an existing file. Returns the unit, or
// -1 when the file cannot be opened or no unit is free.
int32_t connect_for_reading(const std::string& name, bool& opened_here) {
  opened_here = false;
  const int existing = rt::unit_of_file(name);
  if (existing > 0) {
    rt::rewind(existing);
    return existing;
  }
  int32_t unit = -1;
  Get_Free_Unit(unit);
  if (unit < 0) return -1;
  rt::Open spec;
  spec.file = name;
  spec.status = rt::Status::Old;
  spec.action = rt::Action::Read;
  spec.position = rt::Position::Rewind;
  if (rt::open_ios(unit, spec) != 0) return -1;
  opened_here = true;
  return unit;
}

}  // namespace

void Count_File_Lines(std::string_view file_name, int32_t& n,
                      std::optional<std::string_view> stop_text) {
  // Lines are looked at through a buffer of 256 characters, as the system does.
  constexpr int buffer_length = 256;
  n = 0;
  const std::string name = rt::trim(file_name);
  if (!rt::file_exists(name)) return;
  bool opened_here = false;
  const int32_t unit = connect_for_reading(name, opened_here);
  if (unit < 0) return;
  const std::string stop = stop_text ? rt::upper(rt::trim(*stop_text)) : std::string();
  std::string record;
  while (rt::read_line(unit, record) == 0) {
    const std::string line = rt::adjustl(rt::fit(record, buffer_length));
    if (stop_text && rt::upper(line.substr(0, stop.size())) == stop) break;
    ++n;
  }
  if (opened_here)
    rt::close(unit);
  else
    rt::rewind(unit);
}

void Read_File_Lines(std::string_view file_name, int32_t n, Vector_View<std::string> lines) {
  Str_Error_State.clear();
  const std::string name = rt::trim(file_name);
  if (!rt::file_exists(name)) {
    Str_Error_State.set("The file" + name + " does not exist ");
    return;
  }
  bool opened_here = false;
  const int32_t unit = connect_for_reading(name, opened_here);
  if (unit < 0) {
    Str_Error_State.set("The file" + name + " cannot be opened ");
    return;
  }
  // Never more lines than the array holds; a file shorter than n leaves the
  // remaining elements blank and sets the error.
  const int32_t count = std::min(n, lines.size());
  std::string record;
  for (int32_t i = 1; i <= count; ++i) {
    if (rt::read_line(unit, record) != 0) {
      for (int32_t j = i; j <= count; ++j) assign_field(lines(j), "");
      Str_Error_State.set("The file" + name + " has fewer lines than requested ");
      break;
    }
    assign_field(lines(i), record);
  }
  if (opened_here) rt::close(unit);
}

}  // namespace zorl
