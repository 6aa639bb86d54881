// Small edits of the structure on screen: the distance-limit box and its
// spin button, the cell volume, the formula units and atom-label numbering.
#pragma once
#include <string>

namespace morvelan { struct tvzd; }

namespace morvelan::selvane {

// The limit typed in the box (absolute value); a value not above
// Options.MinDistance becomes max(MinDistance + 0.1, Options.LimitDistances).
double ReadDistanceLimit(const std::string& boxText);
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

}  // namespace morvelan::selvane
