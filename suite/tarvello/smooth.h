// Smoothed copies and derivatives of diffractograms: Savitzky-Golay
// smoothing with windows shifted inside the data at both ends, and the
// central-difference first derivative.
#pragma once
#include <string>
#include <vector>

namespace morvelan::tarvello {

// The half-width m = s + p div 2 of p coefficients and smooth factor s.
int SmoothHalfWidth(int p, int s);
// The smoothed value of point i (1..n) of the slot from its stored intensities.
double SmoothPoint(int slot, int i, int p, int m);
// A smoothed copy stored as a new diffractogram ("%s_sm%d%2.2d"); its slot,
// or -1. A diffractogram of fewer than 2m + 1 points collects "Too little
// data for smoothing" (the shifted end windows would reach past its data).
int SmoothXrd(int slot, int p, int m);
// The derivative stored as a new diffractogram ("%s_der", n - 2 points); its
// slot or -1.
int DerivateXrd(int slot);
// The smoothing dialog's memo for p and s: the heading, "Polynom=%d
// Smooth=%d Data=%d", the centre coefficient and those of -k and +k for
// k = 1..m (the table is computed for the symmetric window).
std::vector<std::string> SavGolMemoLines(int p, int s);
// The smoothing dialog's refusals: "Smooth is only possible for constant
// 2theta step (Ts>0)", "Too little data for smoothing"; true when it may open.
bool SmoothAllowed(int slot);

}  // namespace morvelan::tarvello
