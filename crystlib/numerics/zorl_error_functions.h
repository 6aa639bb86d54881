// Special functions of the time-of-flight peak shapes: the complementary
// error function and its derivative (single and double precision) and the
// complex exponential integral scaled by exp(z). Pure functions, no state.
#pragma once

#include <complex>

namespace zorl {

// erfc(x) by a Chebyshev-fitted exponential (relative error below 1.2e-7):
// the same formula evaluated in single and in double precision.
float Erfc_Approx(float x);
double Erfc_Approx_Dp(double x);

// d erfc(x)/dx = -2/sqrt(pi) exp(-x^2).
float Erfc_Derivative(float x);
double Erfc_Derivative_Dp(double x);

// exp(z) * E1(z). Power series for |z| <= 10 (or x <= 0 and |z| < 20),
// continued fraction otherwise; z = 0 gives the finite value 1e300 instead
// of the pole.
std::complex<double> Scaled_E1_Complex(std::complex<double> z);

}  // namespace zorl
