// The direct cell of a phase in a pattern from its six refined metric
// coefficients (A..F of 1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk)
// with standard deviations by first-order propagation of their covariance.
#pragma once

#include <array>
#include <cstdint>

namespace brovenix {

using Metric_Covariance = std::array<std::array<float, 6>, 6>;  // (i, j) at [i-1][j-1]

// The cell of phase ph in pattern pat from slots 6..11 and their covariance
// taken from RJAC (multipliers applied). cell: a, b, c, alpha, beta, gamma;
// k: the covariance with its diagonal replaced by the six sigmas.
void CELL_FROM_METRIC(int32_t pat, int32_t ph, Metric_Covariance& k, std::array<float, 6>& cell);

// The same for a covariance given by the caller, every variance times p;
// coefficients in, cell out.
void CELL_FROM_METRIC_COV(Metric_Covariance& k, std::array<float, 6>& coefficients, float p);

// sqrt(max(0, q) p) with q the quadratic form of the gradient g in the upper
// triangle of k.
float LINEAR_FORM_SIGMA(const Metric_Covariance& k, const std::array<float, 6>& g, float p);

}  // namespace brovenix
