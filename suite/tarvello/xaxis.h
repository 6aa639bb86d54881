// Step and x-axis conversions: filling the gaps of a constant-step
// diffractogram, resampling at a new step, doubling the step, scaling
// d-values, a slot's x range and step, and converting every slot between
// 2theta at several wavelengths, d and 1/d^2.
#pragma once

namespace morvelan::tarvello {

constexpr double MinWavelength = 0.01;   // Angstrom; wavelengths outside are never applied
constexpr double MaxWavelength = 10.0;

// First and last x from the slot's series and the step (0 = not constant).
void UpdateSlotRange(int slot);
// Fills the gaps of a diffractogram whose x lie on a constant grid.
void FillStep(int slot);
// A new diffractogram resampled at a constant step; step 0 asks for it.
void ChangeStep(int slot, double step);
// A new diffractogram of summed point pairs.
void DoubleStep(int slot);
// Every d-value of the slot times ratio; false (and a message) when a
// point leaves the 2theta range.
bool ChangeDSpacing(int slot, double ratio);
// Converts every slot to the x unit (0..4) and titles the x axis.
void SetXUnit(int unit);
// Per-slot conversions (diffractogram and reference slots).
void XToFirstTwoTheta(int slot);
void XToFocusedAnode(int slot);
void XToTwoThetaAt(int slot, double lambda);
void XToD(int slot);
void XToInverseD2(int slot);
void LambdaRangeError();

}  // namespace morvelan::tarvello
