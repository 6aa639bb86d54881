// Small edits of the structure on screen: the distance-limit box and its
// spin button, the cell volume, the formula units and atom-label numbering.
#pragma once
#include <string>

namespace morvelan { struct tvzd; struct tvzdgen; }

namespace morvelan::selvane {

class TSelvaneView;

// The limit typed in the box (absolute value); a value not above
// Options.MinDistance becomes max(MinDistance + 0.1, Options.LimitDistances).
double ReadDistanceLimit(const std::string& boxText);
// The limit of the tool bar's box (SelvaneState.LimitText) as above; returns
// the state of its "adjust" box.
bool ReadDistanceLimit(double& limit);
// The box text after the spin button's Down or Up step of 0.1.
std::string SpinLimitDown(const std::string& boxText);
std::string SpinLimitUp(const std::string& boxText);

// The blank-free label followed by n, padded or cut to 4 characters.
std::string NumberLabel(const std::string& label, int n);
// Numbers runs of equal short labels: Ca, Ca, O, O, O, Ca -> Ca1, Ca2, O1, O2, O3, Ca.
void DemarkAtomLabels(tvzd& v);
// The answer of "New volume": an absolute volume or, with '%', a relative
// one. Scales the cell (fractional coordinates stay); false when nothing changed.
bool ScaleCellVolume(tvzd& v, const std::string& answer);
// The answer of "Z=": |number|, at least 1, stored negative. False when
// the text is not a number.
bool SetFormulaUnitsText(tvzd& v, const std::string& answer);
// Turns the neighbours of the last distance search (each atom once) about
// the Cartesian z axis through their central atom by the angle in degrees;
// the new fractional coordinates, reduced into [0, 1), go to the generated
// positions and to the atoms.
void RotateNeighbours(tvzd& v, tvzdgen& g, double degrees);

// The edit commands on slot 0, asking through the prompter; each does
// nothing on an empty structure.
void ChangeCellVolume(TSelvaneView& view);
void EditFormulaUnits(TSelvaneView& view);
void DemarkAtomLabels(TSelvaneView& view);
// Needs a distance list from a listing and at most one operator.
void RotatePolyhedra(TSelvaneView& view);

}  // namespace morvelan::selvane
