// Savitzky-Golay coefficients by least squares: a polynomial with p
// coefficients fitted to a unit impulse at the centre of a window of
// left + right + 1 points; the coefficient of offset k is its value at k.
#pragma once
#include <array>
#include <cstddef>

namespace morvelan::tarvello {

constexpr int SavGolMaxHalf = 100;

struct TSavGolTable {
  std::array<double, 2 * SavGolMaxHalf + 1> Coef{};  // offsets -100..100
  bool Ok = false;
  double At(int k) const { return Coef[static_cast<std::size_t>(k + SavGolMaxHalf)]; }
  double& At(int k) { return Coef[static_cast<std::size_t>(k + SavGolMaxHalf)]; }
};

// Fills the table of the program state; false (table zero) when the window
// is smaller than p, a side exceeds 100, the window exceeds 80001 points or
// the normal equations are singular.
bool SavGolCoefficients(int p, int left, int right);

}  // namespace morvelan::tarvello
