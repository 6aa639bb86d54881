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

// The Remove K dialog's choice: the lines checked and the texts of the
// ratio fields and of the impurity wavelength.
struct RemoveKChoice {
  bool Alpha2 = false, WLalpha = false, Kbeta = false, Lambda = false;
  std::string WLalphaRatio, KbetaRatio, LambdaRatio, LambdaWave;
};
// Removes the checked lines in the order K-alpha-2, W L-alpha, K-beta,
// impurity; a second K-alpha-2 removal shows "Kalpha2 already removed".
// Parsed ratios are kept in the settings (the impurity ratio for the run);
// an impurity wavelength outside 0.01..10 is ignored.
void RemoveKApply(int slot, const RemoveKChoice& c);

}  // namespace morvelan::tarvello
