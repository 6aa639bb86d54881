// The refined values checked against the ranges the control-file reader
// reads them with.
#include "engine/refinement/refined_value_ranges.h"

#include <array>
#include <cstdint>

#include "engine/input/input_value_ranges.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

// The cell's six values in the order of its line, held as the direct cell
// in CELL_PAR; the refinement codes sit in the phase slots from 6 on.
constexpr std::array<std::string_view, 6> Cell_Names = {"a", "b", "c", "alpha", "beta", "gamma"};
constexpr int32_t Scale_Slot = 1, First_Cell_Slot = 6, Zero_Slot = 1;

}  // namespace

void Check_Refined_Value(std::vector<std::string>& out, std::string_view range_name, double value,
                         std::string_view of) {
  const Input_Value_Range& range = Input_Value_Range_Of(range_name);
  if (In_Input_Range(range, value)) return;
  out.push_back(rt::adjustl(Out_Of_Range_Message(range, value, of)));
  out.push_back("  " + std::string(range.reason));
}

std::vector<std::string> Refined_Values_Out_Of_Range() {
  std::vector<std::string> out;
  const auto& s = PATTERN_SETTINGS;
  const auto& pp = PHASE_PATTERN_PARAMETERS;
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p) {
    if (s.Pattern_Flag(p) != 1) continue;
    const std::string pattern = "of pattern " + std::to_string(p) + " (refined)";
    if (s.PATTERN_PAR_NUM(Zero_Slot, p) != 0) Check_Refined_Value(out, "Zero", s.PATTERN_PARAMS(Zero_Slot, p), pattern);
    for (int32_t n = 1; n <= RUN_ARRAYS.Nph; ++n) {
      if (PHASE_SETTINGS.PHASE_EXCLUDED(n) || pp.Phase_Contribution(n, p) == 0) continue;
      const std::string phase = "of phase " + std::to_string(n) + " in pattern " + std::to_string(p) + " (refined)";
      if (pp.PHASE_PAR_NUM(n, Scale_Slot, p) != 0) Check_Refined_Value(out, "Scale", pp.PHASE_PAR(n, Scale_Slot, p), phase);
      for (int32_t k = 1; k <= 6; ++k)
        if (pp.PHASE_PAR_NUM(n, First_Cell_Slot - 1 + k, p) != 0)
          Check_Refined_Value(out, Cell_Names[static_cast<size_t>(k - 1)], pp.CELL_PAR(n, k, p), phase);
    }
  }
  return out;
}

bool Refined_Values_Ran_Away(int32_t& stopped) {
  std::vector<std::string> lines = Refined_Values_Out_Of_Range();
  if (lines.empty()) return false;
  lines.insert(lines.begin(), "==> A refined value left the range the control file is read with:");
  for (const char* line : {"==> Please, fix some parameters or lower the relaxation factors of the cycle line",
                           "WARNING: Abnormal end: the results cannot be taken, the control file is kept as it was"})
    lines.emplace_back(line);
  for (const std::string& line : lines) WRITE_MESSAGE_AND_LISTING(line);
  if (rt::is_open(Control_File_Unit)) rt::close(Control_File_Unit);
  stopped = 1;
  return true;
}

}  // namespace brovenix
