// Zooming Tarvello's chart: the x and intensity ranges, the update after
// every range change, the undo stack and saved zooms, shifts and scales,
// full ranges, the kept intensity minimum, the bottom axis' label
// increment, the cross hair's wavelength marks and the name marks. The
// ranges live in Tarvello.Zoom; the chart view draws them (Ops.ZoomChanged).
#pragma once
#include <string>
#include <vector>

#include "suite/tarvello/tarvello_state.h"

namespace morvelan::tarvello {

constexpr double WLalphaWavelength = 1.4762;  // Angstrom, W L-alpha-1

// The bottom axis' range as the slot model's zoom range.
ZoomRange CurrentZoomRange();

// ---- ranges and the update after them
void SetXRange(double min, double max);  // nothing unless max > min
void SetYRange(double min, double max);
void SetXYRange(double xmin, double xmax, double ymin, double ymax);
void AfterZoom();
void CountZoomPoints();
void ShowZoomPanels();
void UpdatePercentAxis();
// Label increment and minor ticks for a span s of axis units over four
// label heights (s below 0.0005 is raised to it).
void BottomIncrementFor(double s, double& increment, int& minorTicks);
// Sets them on the bottom (and top) axis.
void SetBottomIncrement(double span);

// ---- undo and saved zooms
void PushMainZoom();
void UndoMainZoom();
void UpdateUndoCaption();
void SaveZoom();
void LoadZoom(int k);

// ---- moving and scaling (mouseX: the x value under the mouse)
void ShiftXRange(double f);
void ShiftYRange(double f);
void DoubleXRange();
void HalveXRange();
void DoubleYRange();
void HalveYRange();
void CenterOnMouse(double mouseX);
void ZoomStart(int slot);

// ---- full ranges
void ZoomFocusTI();
void ZoomFocusT();
void ZoomFocusI(double f);
void ZoomAllT();
void ZoomAllTI();
// The top of a whole view of intensities lo..hi: room above the strongest
// point (5 % of the range, or of the decades on a logarithmic axis).
double AboveTheTop(double lo, double hi);
// The chart's own zoom-out (a rectangle dragged towards the upper left)
// takes the ranges of everything drawn; the strongest peak then gets the
// room of a whole view above it.
void ZoomOutToRanges(double xmin, double xmax, double ymin, double ymax);
void ZoomIntensityAll(double f);
// Returns the point it zoomed around (-1: nothing done); the caller marks it.
int ZoomAroundMousePoint(int k, double mouseX);

// ---- intensity minimum
void SetKeepIntensityMin(bool on);
void ApplyKeepMin();
void FixLogMin();

// ---- manual zoom: the four edit texts and the two check boxes
struct ManZoomValues {
  std::string XMin, XMax, YMin, YMax;
  bool Logarithmic = false;
  bool FixMinimum = false;
};
ManZoomValues ManZoomInic();
// False (nothing changed) when one of the texts does not parse.
bool ManZoomProved(const ManZoomValues& v);

// ---- cross hair: the 2theta positions of the wavelength marks for the
// cross hair at x value t (empty for the x units 1 and 4 or t outside 0..180).
std::vector<double> CrossHairWaveMarks(double t);
// One wavelength mark: -1 when it is not drawn.
double WaveMarkPosition(double lambda, double d);
void ForgetCrossHair();

// ---- name marks
void ClearSlotMarks(int slot);
void ClearXrdMarks();
void ShowXrdNameMarks();

// Fills the zoom entries of the operation table.
void FillZoomOps(TarvelloOps& ops);

}  // namespace morvelan::tarvello
