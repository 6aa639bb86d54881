// Savitzky-Golay coefficients (qsavgol.h).
#include "suite/tarvello/qsavgol.h"

#include <algorithm>
#include <vector>

#include "suite/common/konstant.h"
#include "suite/common/q_numeri.h"
#include "suite/tarvello/tarvello_state.h"

namespace morvelan::tarvello {

bool SavGolCoefficients(int p, int left, int right) {
  TSavGolTable& t = Tarvello.SavGol;
  t.Coef.fill(0);
  t.Ok = false;
  const int n = left + right + 1;
  if (n < p || left > SavGolMaxHalf || right > SavGolMaxHalf || n > MaxXrdPoints || left < 0 || right < 0 || p < 1)
    return false;
  // The window's abscissae -left..right with weight 1 and a unit impulse at 0 (1-based arrays).
  std::vector<double> x(static_cast<size_t>(n) + 1), y(static_cast<size_t>(n) + 1, 0.0), w(static_cast<size_t>(n) + 1, 1.0);
  // Abscissae scaled into -1..1: the fitted values are the same, and the
  // normal equations of degree up to 6 stay well conditioned.
  const double scale = std::max({left, right, 1});
  for (int i = 1; i <= n; ++i) x[static_cast<size_t>(i)] = (-left + i - 1) / scale;
  y[static_cast<size_t>(left) + 1] = 1;
  static TAugMatrix aug;
  aug = TAugMatrix();
  PolyNormalEq(aug, p, x.data(), y.data(), w.data(), 1, n);
  TVector c;
  long double det = 0;
  uint8_t flag = 0;
  SolveGauss(aug, c, p, det, flag);
  if (flag != 0) return false;
  for (int k = -left; k <= right; ++k) t.At(k) = PolyValue(c.v, p, k / scale);
  t.Ok = true;
  return true;
}

}  // namespace morvelan::tarvello
