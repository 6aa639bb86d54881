// Run files and reports of the simulated-annealing search: the analysis file
// <code>.anl (one line per temperature), the configuration file <code>.cfg
// (one line per cycle), the structure-frames file <code>.snl (Ls2 6) or the
// viewer file "simann.zuv" (Ls2 4 or 5), and the lines of the message unit,
// the listing and the summary.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace brovenix {

constexpr int32_t Analysis_File_Unit = 41;  // <code>.anl
constexpr int32_t Configuration_File_Unit = 42;  // <code>.cfg
constexpr int32_t Frames_File_Unit = 43;  // <code>.snl
constexpr int32_t Simann_Viewer_Unit = 30;  // "simann.zuv"

// The viewer file of the output stage (WRITE_ZUV: phase, atom offset, unit,
// mode), handed in by the run driver: the output stage lies above the search.
using SA_Viewer_Writer = std::function<void(int32_t, int32_t, int32_t, int32_t)>;

struct ANNEALING_REPORTS_Type {
  std::string Cost_Label = "<R-factor(F2)> ";  // 15 characters
  SA_Viewer_Writer Write_Viewer_File;
  bool First_Frame = true;  // the frame labels of crystal phases, once per process
  void reset() { *this = ANNEALING_REPORTS_Type{}; }
};
inline ANNEALING_REPORTS_Type ANNEALING_REPORTS;

// The values a temperature report shows.
struct SA_Temperature_Stats {
  int32_t NT = 0;
  float T = 0, acc_percent = 0, mean_step = 0, mean_cost = 0, mean_abs_dc = 0, cp = 0;
  int32_t evaluations = 0;
  std::vector<float> averages, sigmas, steps;
};

// The run's cost label (before the files open), then per phase.
void SA_Run_Cost_Label(int32_t pattern);
void SA_Phase_Cost_Label(int32_t pattern, int32_t phase);

void SA_Open_Run_Files(int32_t pattern);
void SA_Close_Run_Files(int32_t pattern);
void SA_Phase_Headers(int32_t pattern, int32_t phase, int32_t n);
void SA_Initial_Report(float cost, const std::vector<float>& x);
// The configuration line of a cycle and the current-structure output.
void SA_Cycle_Output(int32_t pattern, int32_t phase, int32_t a0, int32_t NT, float T, float C, const std::vector<float>& x);
void SA_Temperature_Report(const SA_Temperature_Stats& s);
void SA_Final_Report(int32_t phase, int32_t n);

}  // namespace brovenix
