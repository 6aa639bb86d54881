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

// Keys of the chart (the window maps its key codes to these); both
// handlers act only while the mouse is inside the plot rectangle.
enum class ChartKey { Left, Right, Up, Down, Delete, PageDown, Insert, PageUp, Home, End, Backspace, Enter, Other };
// Key down: Ctrl is tested before Shift.
void ChartKeyDown(ChartKey key, bool ctrl, bool shift);
// Key press of a character (upper case counts as lower case).
void ChartKeyPress(char c);

// Fills the navigation resets of the operation table (focusing a pattern).
void FillGrafKeysOps(TarvelloOps& ops);

}  // namespace morvelan::tarvello
