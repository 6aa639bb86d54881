// The cell from the metric coefficients: values against the crystal-metrics
// library, standard deviations against a numerical propagation through the
// inverse of the reciprocal metric.
#include "engine/refinement/cell_from_metric.h"

#include <gtest/gtest.h>

#include <cmath>

#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/refinement/tests/refinement_test_support.h"

namespace brovenix::testing {
namespace {

using Cell_Test = Refinement_Test;

// The six coefficients of 1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk. The mixed ones carry
// both symmetric entries of the reciprocal metric, hence the factor 2. A cubic cell of 4 gives A =
// B = C = 0.0625 and D = E = F = 0.
std::array<float, 6> Coefficients_Of(const std::array<float, 6>& cell) {
  zorl::RealVec3 lengths{}, angles{};
  for (int i = 1; i <= 3; ++i) {
    lengths(i) = cell[static_cast<size_t>(i - 1)];
    angles(i) = cell[static_cast<size_t>(i + 2)];
  }
  zorl::CELL_TYPE c{};
  zorl::Cell_Metrics_Setup(lengths, angles, c);
  return {c.GR(1, 1), c.GR(2, 2), c.GR(3, 3), 2 * c.GR(2, 3), 2 * c.GR(1, 3), 2 * c.GR(1, 2)};
}

// The cell of coefficients x in double precision through the numerical
// inverse of the reciprocal metric.
std::array<double, 6> Cell_Of(const std::array<double, 6>& x) {
  // Halving D, E and F restores the symmetric matrix.
  const double g[3][3] = {{x[0], x[5] / 2, x[4] / 2}, {x[5] / 2, x[1], x[3] / 2}, {x[4] / 2, x[3] / 2, x[2]}};
  const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) - g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                     g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
  double inv[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Cyclic indices give each cofactor its sign without a separate factor, and taking the rows
      // from j and the columns from i transposes them, as the inverse requires.
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      inv[i][j] = (g[i1][j1] * g[i2][j2] - g[i1][j2] * g[i2][j1]) / det;
    }
  const double a = std::sqrt(inv[0][0]), b = std::sqrt(inv[1][1]), c = std::sqrt(inv[2][2]);
  const double deg = 180.0 / M_PI;
  return {a, b, c, deg * std::acos(inv[1][2] / (b * c)), deg * std::acos(inv[0][2] / (a * c)),
          deg * std::acos(inv[0][1] / (a * b))};
}

TEST_F(Cell_Test, CellsAgreeWithTheMetricsLibrary) {
  const std::array<std::array<float, 6>, 4> cells = {{{5.43f, 5.43f, 5.43f, 90, 90, 90},
                                                      {3.2f, 3.2f, 5.1f, 90, 90, 120},
                                                      {7.1f, 8.3f, 9.6f, 90, 104.5f, 90},
                                                      {5.1f, 6.2f, 7.3f, 81.0f, 97.0f, 112.0f}}};
  for (const auto& cell : cells) {
    auto x = Coefficients_Of(cell);
    Metric_Covariance k{};
    // The call replaces the coefficients in x by lengths and angles and the diagonal of k by
    // standard deviations, so a zero covariance must come back as exact zeros.
    CELL_FROM_METRIC_COV(k, x, 1.0f);
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(x[i], cell[i], 2.0e-4f * cell[i]) << cell[5] << " item " << i;
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(k[i][i], 0.0f);
  }
}

TEST_F(Cell_Test, SigmasAgreeWithNumericalPropagation) {
  const auto x = Coefficients_Of({5.1f, 6.2f, 7.3f, 81.0f, 97.0f, 112.0f});
  Metric_Covariance k{};
  // A covariance with correlations: (s_i s_j) (0.3 off the diagonal).
  for (size_t i = 0; i < 6; ++i)
    for (size_t j = 0; j < 6; ++j) k[i][j] = 1.0e-8f * std::fabs(x[i] * x[j]) * (i == j ? 1.0f : 0.3f) + (i == j ? 1e-12f : 0.0f);
  // The call overwrites the diagonal of k, so the propagation below needs the covariance as it
  // was.
  const Metric_Covariance k0 = k;
  auto cell = x;
  CELL_FROM_METRIC_COV(k, cell, 4.0f);
  std::array<double, 6> xd{};
  for (size_t i = 0; i < 6; ++i) xd[i] = x[i];
  for (size_t item = 0; item < 6; ++item) {
    double grad[6];
    for (size_t i = 0; i < 6; ++i) {
      auto p = xd, m = xd;
      // The step is relative, with a floor of 1e-9 so that a coefficient near zero still moves.
      const double h = 1.0e-6 * std::max(std::fabs(xd[i]), 1.0e-3);
      p[i] += h;
      m[i] -= h;
      grad[i] = (Cell_Of(p)[item] - Cell_Of(m)[item]) / (2 * h);
    }
    double q = 0;
    for (size_t i = 0; i < 6; ++i)
      for (size_t j = 0; j < 6; ++j) q += grad[i] * grad[j] * k0[std::min(i, j)][std::max(i, j)];
    // The third argument of the call, 4, multiplies the variances, so each sigma is twice that of
    // the bare covariance.
    EXPECT_NEAR(k[item][item], std::sqrt(q * 4.0), 2.0e-2 * std::sqrt(q * 4.0)) << "item " << item;
  }
}

TEST_F(Cell_Test, FromTheStoresWithConstraintsAndUnrefinedCoefficients) {
  auto& pp = PHASE_PATTERN_PARAMETERS;
  pp.reset();
  const auto x = Coefficients_Of({4.0f, 4.0f, 6.0f, 90, 90, 90});
  // Slots 6 to 11 of the phase hold A to F.
  for (int32_t i = 1; i <= 6; ++i) pp.PHASE_PAR(1, 5 + i, 1) = x[static_cast<size_t>(i - 1)];
  // A and B one parameter (a = b), C another; D, E, F not refined.
  pp.PHASE_PAR_NUM(1, 6, 1) = pp.PHASE_PAR_NUM(1, 7, 1) = 1;
  pp.PHASE_PAR_NUM(1, 8, 1) = 2;
  for (int32_t s = 6; s <= 8; ++s) pp.PHASE_PAR_MULT(1, s, 1) = 1.0f;
  auto& r = REFINED_PARAMETER_ARRAYS;
  // RJAC holds variances here: 1e-10 for parameter 1 means sigma(A) = sigma(B) = 1e-5. With A =
  // 0.0625 the expected sigma(a) is 1e-5 / (2 x 0.015625) = 3.2e-4.
  r.RJAC(1, 1) = 1.0e-10f;
  r.RJAC(2, 2) = 4.0e-10f;
  Metric_Covariance k{};
  std::array<float, 6> cell{};
  CELL_FROM_METRIC(1, 1, k, cell);
  EXPECT_NEAR(cell[0], 4.0f, 1.0e-4f);
  EXPECT_NEAR(cell[2], 6.0f, 1.0e-4f);
  EXPECT_EQ(k[0][0], k[1][1]);  // sigma(a) = sigma(b) exactly
  // a = 1/sqrt(A): sigma(a) = sigma(A) / (2 A^1.5)
  EXPECT_NEAR(k[0][0], 1.0e-5f / (2.0f * std::pow(x[0], 1.5f)), 1.0e-3f * k[0][0]);
  EXPECT_EQ(k[3][3], 0.0f);
  // A and B share parameter 1 with multipliers 1, so their covariance is its full variance.
  EXPECT_EQ(k[0][1], 1.0e-10f);  // off-diagonal covariances kept
  pp.reset();
}

}  // namespace
}  // namespace brovenix::testing
