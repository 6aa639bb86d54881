// The diffusivity measurement between the heater steps of a point.
#pragma once

#include <string>

namespace crandel {

struct DiffusRun_Type {
  int Method = 0;            // of the last measurement: 1 slow, 2 fast
  bool FastSuitable = false;  // the fast method suits the sample
  std::string LabelNTau;
  void reset() { *this = DiffusRun_Type{}; }
};
inline DiffusRun_Type DiffusRun;

// Tup alone checked and the stability channel; the cycle limit of the test.
void SelectDiffusChannel(int n);
// One fast series of ntrig reading cycles after the heater jump, averaged
// into the series point by point. False when reading stopped.
bool MereniDiffusFast(int burst, int step, const std::string& label, int nplc, int ntrig);
// The transient followed until stable, complete or stopped; true when a
// fit succeeded.
bool MereniDiffusSlow(int step);
void ShowDiffusResult();
// The series to "<data>/Diffusivity_Data/..."; a write failure is a run
// warning. False when no name could be made or the write failed.
bool SaveDiffusFile(int channel);
void MeasureDiffusivity();
// Sets the evaluation's hook between the heater steps.
void InstallDiffusivityMeasurement();

}  // namespace crandel
