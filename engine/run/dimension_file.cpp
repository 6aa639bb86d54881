// Reading of the dimension file that sizes the run-time arrays.
#include "engine/run/dimension_file.h"

#include <cstdlib>
#include <string>

#include "engine/run/messages.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_mode.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

const char* const Dimension_File_Name = "brovenix.dim";

struct Dimension_Line {
  int32_t RUN_ARRAYS_Type::*field;
  int32_t fallback;
  const char* warning;
  const char* adopted;
};

// One entry per line of the file, in the order of the file.
const Dimension_Line Dimension_Lines[4] = {
    {&RUN_ARRAYS_Type::MaxPOINT, Default_MaxPOINT, "=>       WARNING: error reading MaxPOINT in file brovenix.dim",
     "                  Standard value MaxPOINT = 70000 adopted"},
    {&RUN_ARRAYS_Type::MaxREFLX, Default_MaxREFLX, "=>       WARNING: error reading MaxREFLX  in file brovenix.dim",
     "                  Standard value MaxREFLX = 20000 adopted"},
    {&RUN_ARRAYS_Type::MaxPARAM, Default_MaxPARAM, "=>       WARNING: error reading MaxPARAM  in file brovenix.dim",
     "                  Standard value MaxPARAM = 500 adopted"},
    {&RUN_ARRAYS_Type::MaxOVERL, Default_MaxOVERL, "=>       WARNING: error reading MaxOVERL  in file brovenix.dim",
     "                  Standard value MaxOVERL = 2024 adopted"},
};

void set_no_file_defaults() {
  RUN_ARRAYS.MaxPOINT = Default_MaxPOINT;
  RUN_ARRAYS.MaxREFLX = Default_MaxREFLX;
  RUN_ARRAYS.MaxPARAM = Default_MaxPARAM_No_File;
  RUN_ARRAYS.MaxOVERL = Default_MaxOVERL;
}

// The engine's home folder from BROVENIX (at most 256 characters), with the
// build's path separator added when it does not end with it; blank when unset.
std::string home_folder() {
  const char* value = std::getenv("BROVENIX");
  std::string home = rt::trim(rt::fit(value ? value : "", 256));
  if (home.empty()) return home;
  const std::string separator = Path_Separator(Run_Mode.OS_TAG);
  if (!separator.empty() && home.back() != separator[0]) home += separator;
  return home;
}

// The value of one line: one integer between the first "=" and the first "!"
// of its first 80 characters. False when it cannot be read or lies outside
// 1 to Max_Dimension_Value.
bool read_dimension_value(const std::string& record, int32_t& value) {
  const std::string line = rt::fit(record, 80);
  const int start = rt::index(line, "=") + 1;
  const int bang = rt::index(line, "!");
  if (bang == 0 || bang <= start) return false;
  int32_t v = 0;  // stays 0 (unreadable) when the text holds only a slash
  if (rt::read_list_ios(rt::sub(line, start, bang - 1), v) != 0) return false;
  if (v < 1 || v > Max_Dimension_Value) return false;
  value = v;
  return true;
}

}  // namespace

std::string Path_Separator(const std::string& os_tag) {
  if (rt::same(os_tag, "WIN")) return "\\";
  if (rt::same(os_tag, "LIN") || rt::same(os_tag, "SOL") || rt::same(os_tag, "MAC")) return "/";
  return "";
}

void READ_DIMENSIONS() {
  std::string file = Dimension_File_Name;
  if (!rt::file_exists(file)) {
    file = home_folder() + Dimension_File_Name;
    if (!rt::file_exists(file)) {
      set_no_file_defaults();
      return;
    }
  }
  if (rt::open_ios(Dimension_File_Unit, {.file = file, .status = rt::Status::Old, .action = rt::Action::Read}) != 0) {
    WRITE_MESSAGE("=>       WARNING: error opening file brovenix.dim");
    WRITE_MESSAGE("                  Standard dimensions are adopted");
    set_no_file_defaults();
    return;
  }
  for (const Dimension_Line& d : Dimension_Lines) {
    std::string record;
    // A file that ends early (or a line that cannot be read) leaves the
    // remaining values unreadable: each takes its default with its warning.
    const bool have_line = rt::read_line(Dimension_File_Unit, record) == 0;
    int32_t value = 0;
    if (have_line && read_dimension_value(record, value)) {
      RUN_ARRAYS.*d.field = value;
    } else {
      WRITE_MESSAGE(d.warning);
      WRITE_MESSAGE(d.adopted);
      RUN_ARRAYS.*d.field = d.fallback;
    }
  }
  rt::close(Dimension_File_Unit);
}

}  // namespace brovenix
