// Reference operations: fitting line patterns to the diffractograms (scale
// to a diffractogram's height, reset to the stored intensities, move lines
// onto nearby maxima, stretch all d-values so that one line lands on a chosen
// position, stand the bars on a diffractogram's minimum), turning a reference
// into a diffractogram, the scalar match of a diffractogram with a reference
// and the weight fractions from reference intensity ratios.
#pragma once
#include <string>

namespace morvelan::tarvello {

struct TarvelloOps;

// ---- normalisation and reset
void NormPntToXrd(int r);
void NormFocusedPnt();
void NormAllPnt();
void ResetPntAbsolute(int r);
void ResetFocusedPnt();
void ResetAllPnt();

// ---- lines onto diffractogram maxima
void MovePntToXrdMax(int r, int limit);
// The shift limit from the number-input dialog; -1 when cancelled.
int AskShiftLimit();
void MoveFocusedPntToMax();
void MoveAllPntToMax();

// ---- d-value stretch of the focused reference
void ScalePntD(int line, double x);
void SnapPntLine(int line);
void SnapPntToXrdMax();
// The line nearest to the mouse among those in the visible x range; -1 none.
int PntLineAtMouse(double& x);
void SnapMouseLineToMax();
void SnapMouseLineToCursor();

// ---- base on a diffractogram (slot < 1: leave the group, base 0)
void SetPntBase(int r, int slot);

// ---- reference to diffractogram
// shape 1 pseudo-Voigt with its K-alpha-2 twin, 2 box, 3 triangle; target 1
// stores a new diffractogram, 2 rebuilds WorkPnt from the positive points.
void PntToProfile(int r, int shape, int target, double width);
void PntToBackground(int r);
// Least-squares polynomial of `coefficients` terms through `points`
// consecutive points of a series around x, evaluated at x; 0 when the
// window cannot be placed.
double LocalPolyAt(int series, int coefficients, int points, double x);

// ---- comparison and report
void ScalarMatch(int xrd, int r, double width, double& match1, double& match2);
void ScalarMismatch(int xrd, int r, double width, double& mis1, double& mis2);
// The report text; empty when no reference has an I/Ic.
std::string RefRatioText();
void RefRatioReport();

void FillRefOps(TarvelloOps& ops);

}  // namespace morvelan::tarvello
