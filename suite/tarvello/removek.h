// Removal of the extra tube lines (K-alpha-2, K-beta, tungsten L-alpha, an
// impurity wavelength) from a diffractogram in place: point by point, the
// part that the line adds to the K-alpha-1 pattern is subtracted.
#pragma once
#include <string>

namespace morvelan::tarvello {

// The line `name` of wavelength lambdaL and reciprocal ratio R = I(Ka1) /
// I(line); with `alpha2Correction` the K-alpha-2 part at the K-alpha-1
// position is taken off first (only while K-alpha-2 is still in the data
// and its ratio exceeds 0.1). Returns the number of corrected points; -1
// when refused ("Error for %s: intensity ratio must be > 0").
int RemoveKLine(int slot, const std::string& name, bool alpha2Correction, double R, double lambdaL);
// The K-beta wavelength of the focused diffractogram's anode (0 unknown).
double FocusAnodeLambda();

}  // namespace morvelan::tarvello
