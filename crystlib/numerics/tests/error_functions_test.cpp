// erfc, its derivative and exp(z) E1(z) against the C library, a quadrature
// of the defining integral, and the branch rules.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "crystlib/numerics/zorl_error_functions.h"

namespace {

using namespace zorl;
using cd = std::complex<double>;

TEST(Erfc, ValuesAndSymmetry) {
  EXPECT_NEAR(Erfc_Approx_Dp(0.0), 1.00000003, 5e-9);
  EXPECT_NEAR(Erfc_Approx_Dp(1.0), 0.15729921, 5e-9);
  EXPECT_FLOAT_EQ(Erfc_Derivative(0.0f), -1.1283792f);
  EXPECT_DOUBLE_EQ(Erfc_Derivative_Dp(0.0), -1.128379167096);
  for (double x = -6.0; x <= 6.0; x += 0.05) {
    // The fit is good to 1.2e-7 relative over the whole line.
    EXPECT_NEAR(Erfc_Approx_Dp(x), std::erfc(x), 1.2e-7 * std::erfc(x) + 1e-300) << x;
    EXPECT_NEAR(Erfc_Approx(static_cast<float>(x)), std::erfc(static_cast<float>(x)),
                1e-5 * std::erfc(static_cast<float>(x)) + 1e-37)  // exp of a rounded -x^2
        << x;
    EXPECT_NEAR(Erfc_Approx(static_cast<float>(-x)), 2.0f - Erfc_Approx(static_cast<float>(x)), 2.4e-7f) << x;
    EXPECT_NEAR(Erfc_Derivative_Dp(x), -2.0 / std::sqrt(M_PI) * std::exp(-x * x), 1e-12) << x;
  }
  // Large arguments: 0 and 2, no overflow.
  EXPECT_EQ(Erfc_Approx(40.0f), 0.0f);
  EXPECT_EQ(Erfc_Approx(-40.0f), 2.0f);
  EXPECT_EQ(Erfc_Approx_Dp(40.0), 0.0);
}

// exp(z) E1(z) = integral over t from 0 to infinity of exp(-t)/(z + t), for z
// off the negative real axis; Gauss-Laguerre would do, a fine Simpson on
// t = u/(1-u) is simpler and independent.
cd scaled_e1_by_quadrature(cd z) {
  const int n = 200000;
  cd sum = 0;
  for (int i = 0; i <= n; ++i) {
    const double u = static_cast<double>(i) / n;
    if (u >= 1.0) continue;
    const double t = u / (1.0 - u);
    const double dt = 1.0 / ((1.0 - u) * (1.0 - u));
    const double w = (i == 0) ? 1 : (i % 2 ? 4 : 2);
    sum += w * std::exp(-t) / (z + t) * dt;
  }
  return sum / (3.0 * n);
}

TEST(ScaledE1, AgainstItsIntegral) {
  const cd points[] = {{1, 0}, {0.3, 2}, {5, -4}, {10, 0}, {10.0001, 0}, {12, 7}, {-3, 2}, {-15, 0.5}, {-8, -9},
                       {25, 3}, {2, 30}, {0.01, 0.01}};
  for (const cd& z : points) {
    const cd expected = scaled_e1_by_quadrature(z);
    const cd got = Scaled_E1_Complex(z);
    // The alternating series loses about four digits near |z| = 10.
    EXPECT_NEAR(std::abs(got - expected), 0.0, 2e-8 * std::abs(expected) + 1e-12) << z;
  }
}

TEST(ScaledE1, BranchesAndTabulatedValues) {
  EXPECT_EQ(Scaled_E1_Complex(cd(0, 0)), cd(1e300, 0));
  EXPECT_NEAR(Scaled_E1_Complex(cd(1, 0)).real(), 0.59634736, 5e-9);
  EXPECT_NEAR(Scaled_E1_Complex(cd(10, 0)).real(), 0.09156333, 5e-9);
  EXPECT_NEAR(Scaled_E1_Complex(cd(10.0001, 0)).real(), 0.09156249, 5e-9);
  EXPECT_EQ(Scaled_E1_Complex(cd(1, 0)).imag(), 0.0);
  EXPECT_EQ(Scaled_E1_Complex(cd(10.0001, 0)).imag(), 0.0);
  // On the negative real axis both branches give the limit from above:
  // imaginary part -pi exp(z).
  for (double x : {-15.0, -19.99, -20.0, -30.0}) {
    const cd v = Scaled_E1_Complex(cd(x, 0));
    EXPECT_NEAR(v.imag(), -M_PI * std::exp(x), 1e-12 * std::exp(x) + 1e-300) << x;
  }
  // The series (|z| < 20) and the continued fraction meet at |z| = 20.
  const cd a = Scaled_E1_Complex(cd(-19.9999999, 0));
  const cd b = Scaled_E1_Complex(cd(-20.0, 0));
  EXPECT_NEAR(a.real(), b.real(), 5e-7 * std::abs(b.real()));
  // The -pi i exp(z) correction applies only within 1e-9 of the axis.
  const double pe = M_PI * std::exp(-25.0);
  EXPECT_NEAR(Scaled_E1_Complex(cd(-25, 1e-10)).imag(), -pe, 1e-2 * pe);
  EXPECT_LT(std::abs(Scaled_E1_Complex(cd(-25, 1e-8)).imag()), 0.5 * pe);
}

}  // namespace
