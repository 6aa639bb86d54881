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
  const char* name;
  int32_t RUN_ARRAYS_Type::*field;
  int32_t fallback;
  const char* warning;
  const char* adopted;
};

// One entry per line of the file, in the order of the file.
const Dimension_Line Dimension_Lines[4] = {
    {"MaxPOINT", &RUN_ARRAYS_Type::MaxPOINT, Default_MaxPOINT, "=>       WARNING: error reading MaxPOINT in file brovenix.dim",
     "                  Standard value MaxPOINT = 70000 adopted"},
    {"MaxREFLX", &RUN_ARRAYS_Type::MaxREFLX, Default_MaxREFLX, "=>       WARNING: error reading MaxREFLX  in file brovenix.dim",
     "                  Standard value MaxREFLX = 20000 adopted"},
    {"MaxPARAM", &RUN_ARRAYS_Type::MaxPARAM, Default_MaxPARAM, "=>       WARNING: error reading MaxPARAM  in file brovenix.dim",
     "                  Standard value MaxPARAM = 500 adopted"},
    {"MaxOVERL", &RUN_ARRAYS_Type::MaxOVERL, Default_MaxOVERL, "=>       WARNING: error reading MaxOVERL  in file brovenix.dim",
     "                  Standard value MaxOVERL = 2024 adopted"},
};

void set_no_file_defaults() {
  RUN_ARRAYS.MaxPOINT = Default_MaxPOINT;
  RUN_ARRAYS.MaxREFLX = Default_MaxREFLX;
  // The older build takes the same value as for an unreadable one.
  RUN_ARRAYS.MaxPARAM = Run_Mode.BROVENIX32 ? Default_MaxPARAM : Default_MaxPARAM_No_File;
  RUN_ARRAYS.MaxOVERL = Default_MaxOVERL;
}

// The text between the first "=" and the first "!" of a line's first 80
// characters; false when the line has no "!" after that start.
bool value_text(const std::string& record, std::string& text) {
  const std::string line = rt::fit(record, 80);
  const int start = rt::index(line, "=") + 1;
  const int bang = rt::index(line, "!");
  if (bang == 0 || bang <= start) return false;
  text = rt::sub(line, start, bang - 1);
  return true;
}

// The value of one line: one integer read list-directed from its value text.
// False when it cannot be read or lies outside 1 to Max_Dimension_Value.
bool read_dimension_value(const std::string& text, int32_t& value) {
  int32_t v = 0;  // stays 0 (unreadable) when the text holds only a slash
  if (rt::read_list_ios(text, v) != 0) return false;
  if (v < 1 || v > Max_Dimension_Value) return false;
  value = v;
  return true;
}

size_t digits_from(const std::string& text, size_t k) {
  if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
  while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k;
  return k;
}

// What a list-directed read of one integer passes over in a value text that
// it read: a repeat count ("3*" of "3*7") and everything after the first
// item ("34" of "12 34", ", junk" of "80000, junk"). Empty for a plain value.
std::string ignored_text(const std::string& text) {
  const std::string t = rt::trim(rt::adjustl(text));
  size_t end = digits_from(t, 0);
  std::string ignored;
  if (end < t.size() && t[end] == '*') {
    ignored = t.substr(0, end + 1);
    end = digits_from(t, end + 1);
  }
  const std::string rest = rt::trim(rt::adjustl(t.substr(end)));
  if (!rest.empty()) ignored += (ignored.empty() ? "" : " ") + rest;
  return ignored;
}

// Refuses, before any array is allocated, dimensions whose arrays the engine
// could not index or the machine could not hold (a run would otherwise fail
// late or thrash).
void refuse_oversized_dimensions(const std::string& file) {
  const Run_Array_Needs needs = Run_Array_Needs_Of_Dimensions();
  const auto& A = RUN_ARRAYS;
  std::string reason;
  if (needs.largest_elements > Max_Array_Elements) {
    reason = "the array " + needs.largest_name + " would hold " + std::to_string(needs.largest_elements) +
             " elements, more than its indices reach (" + std::to_string(Max_Array_Elements) + ")";
  } else if (needs.bytes > A.Byte_Cap) {
    reason = "the run-time arrays would take " + std::to_string(needs.bytes) + " bytes, more than the " +
             std::to_string(A.Byte_Cap) + " bytes of the machine's memory";
  } else {
    return;
  }
  WRITE_MESSAGE("=>       Dimensions " + (file.empty() ? std::string("(standard values)") : "of file " + file) +
                ": MaxPOINT = " + std::to_string(A.MaxPOINT) + ", MaxREFLX = " + std::to_string(A.MaxREFLX) +
                ", MaxPARAM = " + std::to_string(A.MaxPARAM) + ", MaxOVERL = " + std::to_string(A.MaxOVERL) +
                ", NPATT = " + std::to_string(A.NPATT));
  STOP_MESSAGE("=>       " + reason + ": the run stops. Lower the dimensions in brovenix.dim.", 1);
}

}  // namespace

// The engine's home folder from BROVENIX (at most 256 characters), with the
// build's path separator added when it does not end with it; blank when unset.
std::string Engine_Home_Folder() {
  const char* value = std::getenv("BROVENIX");
  std::string home = rt::trim(rt::fit(value ? value : "", 256));
  if (home.empty()) return home;
  const std::string separator = Path_Separator(Run_Mode.OS_TAG);
  if (!separator.empty() && home.back() != separator[0]) home += separator;
  return home;
}

std::string Path_Separator(const std::string& os_tag) {
  if (rt::same(os_tag, "WIN")) return "\\";
  if (rt::same(os_tag, "LIN") || rt::same(os_tag, "SOL") || rt::same(os_tag, "MAC")) return "/";
  return "";
}

void READ_DIMENSIONS() {
  std::string file = Dimension_File_Name;
  if (!rt::file_exists(file)) {
    file = Engine_Home_Folder() + Dimension_File_Name;
    if (!rt::file_exists(file)) {
      set_no_file_defaults();
      refuse_oversized_dimensions("");
      return;
    }
  }
  if (rt::open_ios(Dimension_File_Unit, {.file = file, .status = rt::Status::Old, .action = rt::Action::Read}) != 0) {
    WRITE_MESSAGE("=>       WARNING: error opening file brovenix.dim");
    WRITE_MESSAGE("                  Standard dimensions are adopted");
    set_no_file_defaults();
    refuse_oversized_dimensions("");
    return;
  }
  int line_number = 0;
  for (const Dimension_Line& d : Dimension_Lines) {
    ++line_number;
    std::string record, text;
    // A file that ends early (or a line that cannot be read) leaves the
    // remaining values unreadable: each takes its default with its warning.
    const bool have_line = rt::read_line(Dimension_File_Unit, record) == 0;
    int32_t value = 0;
    if (have_line && value_text(record, text) && read_dimension_value(text, value)) {
      RUN_ARRAYS.*d.field = value;
      // The value is kept as the file's users expect; what the read passed
      // over is named, so a mistyped line does not go unnoticed.
      const std::string ignored = ignored_text(text);
      if (!ignored.empty())
        WRITE_MESSAGE("=>       WARNING: line " + std::to_string(line_number) + " of file " + file + ": \"" +
                      ignored + "\" ignored, " + d.name + " = " + std::to_string(value) + " adopted");
    } else {
      WRITE_MESSAGE(d.warning);
      WRITE_MESSAGE(d.adopted);
      RUN_ARRAYS.*d.field = d.fallback;
    }
  }
  rt::close(Dimension_File_Unit);
  refuse_oversized_dimensions(file);
}

}  // namespace brovenix
