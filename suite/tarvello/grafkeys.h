// The peak mark and keyboard navigation of Tarvello's chart: the callout on
// one point, stepping through diffractogram points and reference lines (by
// position and by intensity rank), finding a label, and editing reference
// lines and single intensities at the mouse. The mouse position is
// Tarvello.Nav.MouseX/MouseY, set by the chart's mouse events.
#pragma once
#include <string>

#include "suite/tarvello/tarvello_state.h"

namespace morvelan::tarvello {

// A reference line's intensity above the reference's bar base.
double PntLineIntensity(int r, int k);

// The mark text of point k of slot s in the current x unit.
std::string PeakMarkText(int s, int k);
void ShowPeakMark(int s, int k);
void HidePeakMark();

void EditPointIntensity();
void EditPeakLabel();
void DeletePeakAtMouse();
// Returns the reference slot the line went to (-1 none).
int AddPeakToPnt(int r, const std::string& label, double x, double y);
void InsertPeakAtMouse();
void InsertPeakAtMark();
void ShowStrongestPeak();
void FindPeakLabel();
void RankPeaks(int r);
void StepRankedPeak();
void StepXrdPoint(int direction);
void StepPntPeak(int direction);

// Fills the navigation resets of the operation table (focusing a pattern).
void FillGrafKeysOps(TarvelloOps& ops);

}  // namespace morvelan::tarvello
