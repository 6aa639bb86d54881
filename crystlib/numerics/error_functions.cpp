// Complementary error function and scaled complex exponential integral.
#include <cmath>

#include "crystlib/numerics/zorl_error_functions.h"

namespace zorl {

namespace {

// Takes a polynomial fit in t = 1/(1 + |x|/2) inside the exponent and covers negative x by
// erfc(-x) = 2 - erfc(x). At x = 0, t is 1 and the result about 1.00000003. The double version
// carries the same fit error.
template <class Real>
Real erfc_formula(Real x) {
  const Real z = std::abs(x);
  const Real t = Real(1) / (Real(1) + Real(0.5) * z);
  const Real p =
      Real(1.00002368) +
      t * (Real(0.37409196) +
           t * (Real(0.09678418) +
                t * (Real(-0.18628806) +
                     t * (Real(0.27886807) +
                          t * (Real(-1.13520398) +
                               t * (Real(1.48851587) + t * (Real(-0.82215223) + t * Real(0.17087277))))))));
  const Real a = t * std::exp(-z * z - Real(1.26551223) + t * p);
  return x >= Real(0) ? a : Real(2) - a;
}

}  // namespace

float Erfc_Approx(float x) { return erfc_formula<float>(x); }
double Erfc_Approx_Dp(double x) { return erfc_formula<double>(x); }

// The exact derivative -2/sqrt(pi) exp(-x^2), not the slope of the fit above.
float Erfc_Derivative(float x) { return -1.1283792f * std::exp(-x * x); }
double Erfc_Derivative_Dp(double x) { return -1.128379167096 * std::exp(-x * x); }

// Returns exp(z) E1(z).
std::complex<double> Scaled_E1_Complex(std::complex<double> z) {
  using ext = long double;
  using cext = std::complex<ext>;
  const double x = z.real();
  const double y = z.imag();
  const ext modulus = std::sqrt(ext(x) * ext(x) + ext(y) * ext(y));
  // E1 has a logarithmic singularity at 0, so a large finite number stands in.
  if (modulus <= 0) return {1.0e300, 0.0};

  // The series reaches further on the left, where the continued fraction converges slowly near the
  // negative real axis.
  if (modulus <= 10 || (x <= 0.0 && modulus < 20)) {
    const double euler_gamma = 0.5772156649015328;
    std::complex<double> s(1.0, 0.0);
    std::complex<double> c(1.0, 0.0);
    for (int k = 1; k <= 150; ++k) {
      const double kk = k;
      // Gives -z/4, then z^2/18: term k is (-z)^k / ((k+1) (k+1)!).
      c = -c * kk * z / ((kk + 1.0) * (kk + 1.0));
      s += c;
      if (std::abs(cext(c)) <= 1.0e-15L * std::abs(cext(s))) break;
    }
    const std::complex<double> e1 = -euler_gamma - std::log(z) + z * s;
    return std::exp(z) * e1;
  }

  // Continued fraction: its 120 steps settle to double precision for
  // |z| > 10 in the right half plane and |z| >= 20 elsewhere.
  const cext ze(x, y);
  cext t(0, 0);
  // Evaluated from the innermost level outwards, so the depth is fixed beforehand.
  for (int k = 120; k >= 1; --k) {
    const ext kk = k;
    cext inner = kk / (ze + t);
    inner = cext(std::complex<double>(inner));
    cext value = kk / (ext(1) + inner);
    t = cext(std::complex<double>(value));
  }
  std::complex<double> result = std::complex<double>(cext(1) / (ze + t));
  // On the negative real axis the fraction is purely real; this supplies the imaginary part that
  // -log(z) gives the series at y = +0.
  if (x <= 0.0 && std::abs(y) <= 1.0e-9) {
    const double pi = 3.141592653589793;
    result -= std::complex<double>(0.0, pi) * std::exp(z);
  }
  return result;
}

}  // namespace zorl
