// Gauss-Legendre quadrature on [-1, 1] for the sphere integrals of the
// harmonics module (the density normalisation factors) and its tests.
#pragma once

#include <utility>
#include <vector>

namespace zorl {

// The n nodes and weights (node, weight) of the n-point rule, exact for
// polynomials of degree 2n - 1; nodes by Newton's method on P_n.
std::vector<std::pair<double, double>> Gauss_Legendre_Rule(int n);

}  // namespace zorl
