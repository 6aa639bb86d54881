// Helpers of the control-file reader tests: a control file open on unit 1,
// the reader's message lines, the marker line that must follow a block, and
// lines of the golden files written from the reader's message texts.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "crystlib/text/zorl_text_utilities.h"
#include "engine/input/control_file_lines.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix::testing {

constexpr const char* Marker_Line = "NEXT LINE";

// Writes the lines (and the marker line when asked) as job.pcr and opens it
// on unit 1 with a fresh line reader.
inline void Open_Control_File(const std::vector<std::string>& lines, bool marker = true) {
  rt::close(pcr::Control_Unit);
  std::ofstream out("job.pcr");
  for (const std::string& l : lines) out << l << "\n";
  if (marker) out << Marker_Line << "\n";
  out.close();
  rt::open(pcr::Control_Unit, rt::Open{.file = "job.pcr", .status = rt::Status::Old, .action = rt::Action::Read});
  zorl::Line_Reader_State.reset();
}

inline std::string Reader_Messages() {
  std::string all;
  for (int k = 1; k <= zorl::Line_Reader_State.message_count; ++k)
    all += rt::trim(zorl::Line_Reader_State.message_lines(k)) + "\n";
  return all;
}

// True when the next line of unit 1 is the marker: the block was read whole, and no more.
inline bool Next_Line_Is_Marker() {
  std::string line;
  return rt::read_line(pcr::Control_Unit, line) == 0 && rt::trim(line) == Marker_Line;
}

// Line k (from 1) of a golden file, with its line end.
inline std::string Golden_Line(const std::string& file, int k) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/" + file);
  std::string line;
  for (int i = 0; i < k; ++i) std::getline(in, line);
  return line + "\n";
}

}  // namespace brovenix::testing
