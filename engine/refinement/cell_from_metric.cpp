// The cell from the metric coefficients (see cell_from_metric.h). All in
// single precision, as the coefficients are stored.
#include "engine/refinement/cell_from_metric.h"

#include <algorithm>
#include <cmath>

#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/refined_parameter_arrays.h"

namespace brovenix {
namespace {

// 180 over pi in single precision, 57.295776f: one float below the library's
// Degrees_Per_Radian_F (57.29578f). The cell angles and their sigmas refined
// from the metric have always been turned into degrees with this value.
constexpr float Degrees = 180.0f / 3.1415927f;
using Grad = std::array<float, 6>;

// Reads the diagonal once and each pair above it twice, so k must be symmetric in meaning and its
// diagonal must still hold variances, not sigmas.
float Quadratic_Form(const Metric_Covariance& k, const Grad& g) {
  float q = 0.0f;
  for (int i = 0; i < 6; ++i) {
    q += g[static_cast<size_t>(i)] * g[static_cast<size_t>(i)] * k[static_cast<size_t>(i)][static_cast<size_t>(i)];
    for (int j = i + 1; j < 6; ++j)
      q += 2.0f * g[static_cast<size_t>(i)] * g[static_cast<size_t>(j)] * k[static_cast<size_t>(i)][static_cast<size_t>(j)];
  }
  return q;
}

// Gradient of the quotient n / d from the gradients of n and d.
Grad Quotient_Gradient(float n, const Grad& dn, float d, const Grad& dd) {
  Grad g{};
  for (size_t i = 0; i < 6; ++i) g[i] = (dn[i] * d - n * dd[i]) / (d * d);
  return g;
}

// Gradient of num^2 / (p1 p2).
Grad Cos2_Gradient(float num, const Grad& dnum, float p1, const Grad& dp1, float p2, const Grad& dp2) {
  Grad dsq{}, dden{};
  for (size_t i = 0; i < 6; ++i) {
    dsq[i] = 2.0f * num * dnum[i];
    dden[i] = dp1[i] * p2 + p1 * dp2[i];
  }
  return Quotient_Gradient(num * num, dsq, p1 * p2, dden);
}

// Angle and sigma from cos^2 = q of the numerator num.
void Angle(float q, float num, const Grad& g, const Metric_Covariance& k, float p, bool coupled, float& angle,
           float& sigma) {
  // A cosine below 1e-5 in size, within about 0.0006 degrees of a right angle, is taken as exactly
  // 90. This also keeps q out of the divisions below when it is zero.
  if (std::fabs(q) <= 1.0e-10f) {
    angle = 90.0f;
    sigma = 0.0f;
    return;
  }
  // The arctangent gives only the acute angle, since q has lost the sign of the cosine; num
  // restores it. For q = 0.25 the root is 1.732 and the angle 60, or 120 when num is negative.
  angle = Degrees * std::atan(std::sqrt(std::fabs(1.0f - q) / q));
  if (num < 0.0f) angle = 180.0f - angle;
  // The derivative of the angle with respect to q has the size 1 / (2 sqrt(q (1 - q))). An angle
  // whose own coefficient has no variance gets sigma 0, even if other coefficients vary.
  sigma = coupled ? Degrees * std::sqrt(std::max(0.0f, Quadratic_Form(k, g)) * p) /
                        (2.0f * std::sqrt(std::fabs(q * (1.0f - q))))
                  : 0.0f;
}

}  // namespace

// Call this before CELL_FROM_METRIC_COV on the same k, because that call overwrites the variances
// on the diagonal.
float LINEAR_FORM_SIGMA(const Metric_Covariance& k, const std::array<float, 6>& g, float p) {
  return std::sqrt(std::max(0.0f, Quadratic_Form(k, g)) * p);
}

void CELL_FROM_METRIC_COV(Metric_Covariance& k, std::array<float, 6>& coefficients, float p) {
  const float A = coefficients[0], B = coefficients[1], C = coefficients[2], D = coefficients[3],
              E = coefficients[4], F = coefficients[5];
  const float V = 4.0f * A * B * C + D * E * F - A * D * D - B * E * E - C * F * F;
  const float Pa = 4.0f * B * C - D * D, Pb = 4.0f * A * C - E * E, Pc = 4.0f * A * B - F * F;
  const float Na = E * F - 2.0f * A * D, Nb = D * F - 2.0f * B * E, Nc = D * E - 2.0f * C * F;
  // The derivatives of V by A..F are exactly the P and N terms, so they are reused here. V is four
  // times the determinant of the reciprocal metric and must not be zero.
  const Grad dV{Pa, Pb, Pc, Na, Nb, Nc};
  const Grad dPa{0, 4 * C, 4 * B, -2 * D, 0, 0}, dPb{4 * C, 0, 4 * A, 0, -2 * E, 0}, dPc{4 * B, 4 * A, 0, 0, 0, -2 * F};
  const Grad dNa{-2 * D, 0, 0, -2 * A, F, E}, dNb{0, -2 * E, 0, F, -2 * B, D}, dNc{0, 0, -2 * F, E, D, -2 * C};

  // A squared length is P / V, and halving its sigma over the length gives the sigma of the
  // length. With D = E = F = 0 and A = 0.01, a is 10; a sigma of 0.00001 in A becomes 0.005 in a.
  auto length = [&](float P, const Grad& dP, float& value, float& sigma) {
    value = std::sqrt(std::fabs(P / V));
    sigma = std::sqrt(std::max(0.0f, Quadratic_Form(k, Quotient_Gradient(P, dP, V, dV))) * p) / (2.0f * value);
  };
  float a, b, c, alpha, beta, gamma, sa, sb, sc, salpha, sbeta, sgamma;
  length(Pa, dPa, a, sa);
  Angle(Na * Na / (Pb * Pc), Na, Cos2_Gradient(Na, dNa, Pb, dPb, Pc, dPc), k, p, std::fabs(k[3][3]) > 1.0e-30f, alpha,
        salpha);
  length(Pb, dPb, b, sb);
  Angle(Nb * Nb / (Pa * Pc), Nb, Cos2_Gradient(Nb, dNb, Pa, dPa, Pc, dPc), k, p, std::fabs(k[4][4]) > 1.0e-30f, beta,
        sbeta);
  length(Pc, dPc, c, sc);
  Angle(Nc * Nc / (Pa * Pb), Nc, Cos2_Gradient(Nc, dNc, Pa, dPa, Pb, dPb), k, p, std::fabs(k[5][5]) > 1.0e-30f, gamma,
        sgamma);
  // Between 4 and 8 neighbouring floats lie about 5e-7 apart, so there the test passes only for
  // identical lengths, which then share one sigma despite rounding.
  if (std::fabs(a - b) < 1.0e-9f) sa = sb;
  coefficients = {a, b, c, alpha, beta, gamma};
  const float sigmas[6] = {sa, sb, sc, salpha, sbeta, sgamma};
  // Comes last, since the sigmas above read the diagonal as variances. The other elements remain
  // covariances of the coefficients.
  for (size_t i = 0; i < 6; ++i) k[i][i] = sigmas[i];
}

void CELL_FROM_METRIC(int32_t pat, int32_t ph, Metric_Covariance& k, std::array<float, 6>& cell) {
  const auto& pp = PHASE_PATTERN_PARAMETERS;
  const auto& rjac = REFINED_PARAMETER_ARRAYS.RJAC;
  for (int32_t i = 1; i <= 6; ++i) {
    cell[static_cast<size_t>(i - 1)] = pp.PHASE_PAR(ph, 5 + i, pat);
    for (int32_t j = 1; j <= 6; ++j) {
      const int32_t ni = pp.PHASE_PAR_NUM(ph, 5 + i, pat), nj = pp.PHASE_PAR_NUM(ph, 5 + j, pat);
      // A coefficient without a parameter number is fixed and contributes no covariance. Two
      // coefficients tied to one parameter with multipliers 1 get the same value in all four of
      // their elements, so they move together fully.
      k[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)] =
          (ni != 0 && nj != 0) ? pp.PHASE_PAR_MULT(ph, 5 + i, pat) * pp.PHASE_PAR_MULT(ph, 5 + j, pat) * rjac(ni, nj)
                               : 0.0f;
    }
  }
  CELL_FROM_METRIC_COV(k, cell, 1.0f);
}

}  // namespace brovenix
