// Gauss-Legendre nodes and weights.
#include "crystlib/geometry/geometry_quadrature.h"

#include <cmath>
#include <numbers>

namespace zorl {

std::vector<std::pair<double, double>> Gauss_Legendre_Rule(int n) {
  std::vector<std::pair<double, double>> rule;
  for (int i = 0; i < n; ++i) {
    // Start near the i-th root (descending) and polish with Newton steps.
    double z = std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5)), dp = 1.0;
    for (int it = 0; it < 100; ++it) {
      double p0 = 1.0, p1 = 0.0;
      for (int k = 1; k <= n; ++k) {
        const double p2 = p1;
        p1 = p0;
        p0 = ((2.0 * k - 1.0) * z * p1 - (k - 1.0) * p2) / k;
      }
      dp = n * (z * p0 - p1) / (z * z - 1.0);
      const double dz = p0 / dp;
      z -= dz;
      if (std::fabs(dz) < 1e-16) break;
    }
    rule.emplace_back(z, 2.0 / ((1.0 - z * z) * dp * dp));
  }
  return rule;
}

}  // namespace zorl
