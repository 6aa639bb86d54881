// The measurement run of Crandel: the checks and questions of a start, the
// preparation (instruments, flags, refrigerator, marker and info files), the
// point loop (set-point, ramp and stability waits, the Seebeck, conductivity
// and resistivity measurements, the result records) and the end of a run.
#pragma once

#include <array>
#include <string>

namespace crandel {

struct ProgramPoint;

struct Run_Type {
  int CurrentPoint = 0;
  double HeaterCoefficient = 0;  // mA^2/K
  int GradientRetries = 0;
  double GradientRatio = 1.0;
  double WantedGradient = 0;
  double HeaterCurrentMax = 0;  // mA, of the point
  std::string StepLetters;
  int StepIndex = 0;
  double RunStart = 0, PointStart = 0;
  bool Completed = false;  // the last point was measured
  bool SkipDeviceInit = false;
  // A voltmeter range changed with the repeat setting on: the point is
  // measured again with the new ranges.
  bool RangeRepeatPending = false;
  int RepeatNanoRange = -1, RepeatMultRange = -1;
  int Cycles = 0, PointsLeft = 0;
  double PointDuration = 0, RunElapsed = 0;  // days
  double RampTarget = 0;  // K, the temperature last given as ramp target
  // The point has the previous point's T and a field other than 0 (from
  // point 2 on).
  bool FieldStep = false;
  int LimitSet = 0;  // 0 normal, 1 'S' points, 2 a field step with the magnet in use
  // Relative heater currents of gradient steps 0 and 1: (1, 0) with the
  // heater first, else (0, 1).
  std::array<double, 2> GradientStepFactor{0, 1};
  // What the instruments' front panels show while their displays are off.
  std::string DisplayText = " ";
  void reset() { *this = Run_Type{}; }
};
inline Run_Type Run;

// The gradient-heater current (mA) for a temperature; the wanted gradient.
double GradientHeaterCurrent(double kelvin);
void BuildStepLetters();
// The step line of status panel 5: the step letters with the running step's
// letter (1-based) between "<" and ">" (none for step 0 or beyond the
// letters), a blank, the text. ShowStepStatus shows it and lets the window
// messages through; it is the program's ShowStepStatus hook, which every
// measurement step calls.
std::string StepStatusText(const std::string& text, int step);
void ShowStepStatus(const std::string& text, int step);
// Whether the measured gradient is near enough to the wanted one; adapts
// the heater coefficient.
bool GradientCheck(double wanted, double measured);
void WaitStabilityTup();
// The refrigerator at a point's set-up (low-temperature cells).
void RefrigeratorRule(double kelvin, double previousKelvin);
void UpdateTimeEstimates();
// Starts a run at a point (1-based); `ask`: the start question is asked.
void StartMeasurementAt(int firstPoint, bool ask);
bool StartMeasurement(int firstPoint);
void RunMeasurementPoints(int firstPoint, int lastPoint);
// The contacts' two-point resistance and the voltmeter ranges of a point.
// With repeatAllowed and the setting Repeat_point_if_Range_changes on, a
// changed range is kept back for a repeat (true returned) and the next call
// puts it in force. A run passes false: it never repeats points.
bool VoltmeterRangesForPoint(bool repeatAllowed);
void EndMeasurement();
// The pause: asks, opens the program editor inside the run (the
// OpenProgramEditor hook), divides the active segment and goes on with the
// edited program.
void PauseMeasurement();
// The data file gets the cell's data extension, the program editor is shown
// modally, and whether it was closed with OK goes to SetProgramReady.
bool OpenProgramEditor();

// The extension of the per-field (".txt_mT" and the field in mT, for 'T'
// and 'S' points) or per-temperature (".txt_K" and T in K, for 'M' points)
// results file of a point measured in a field; "" for other points.
std::string FieldTemperatureExtension(const ProgramPoint& p);
// Panel 4 of a point: "Seg: %s %d of %d; %d/%d" (type letter, the point's
// segment, the segment count, the segment's points up to and including
// point n, the segment's points in the program).
std::string SegmentStatusText(int n);

}  // namespace crandel
