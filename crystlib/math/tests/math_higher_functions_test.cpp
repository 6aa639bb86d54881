// Degree trigonometry, Polar_Angle, Bessel, Chebyshev, Debye and error
// functions against the standard library's special functions and numerical
// quadrature.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "crystlib/math/zorl_math_general.h"

namespace zorl {
namespace {

// Both states are shared by the whole library, and the Debye error flag stays set after a later
// success. Resetting before each test keeps one test's error from reaching the next one's check
// that no error occurred.
class SpecialFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    Math_Tolerance.reset();
    Math_Error_State.reset();
  }
};

// Messages are compared at their full width of 150 characters, blanks included. The text must not
// be longer than 150, because the unsigned subtraction would wrap to a huge blank count.
std::string padded(const std::string& s) { return s + std::string(150 - s.size(), ' '); }

// (m / x^m) int_0^x t^m / (e^t - 1) dt by composite Simpson in long double.
double debye_by_quadrature(int m, double x) {
  // Simpson's rule needs an even number of intervals.
  const int steps = 20000;
  const long double h = static_cast<long double>(x) / steps;
  auto f = [m](long double t) -> long double {
    // At t = 0 the quotient is 0/0, so its limit is given by hand. The integrand behaves as
    // t^(m-1) there, which is 1 for m = 1 and 0 for higher orders.
    if (t == 0.0L) return m == 1 ? 1.0L : 0.0L;
    // expm1 keeps the digits that e^t - 1 would cancel for small t, which matters in the first
    // steps when x is 0.01.
    return std::pow(t, m) / std::expm1(t);
  };
  long double s = f(0) + f(x);
  // Interior points weigh 4 at odd and 2 at even positions; the two ends, already in s, weigh 1.
  for (int i = 1; i < steps; ++i) s += (i % 2 ? 4.0L : 2.0L) * f(i * h);
  return static_cast<double>(m * (s * h / 3.0L) / std::pow(static_cast<long double>(x), m));
}

TEST_F(SpecialFunctions, DegreeFunctionsAndClamps) {
  EXPECT_DOUBLE_EQ(Cos_Deg(60.0), std::cos(60.0 * 0.017453292519943295));
  EXPECT_NEAR(Sin_Deg(30.0), 0.5, 1e-15);
  EXPECT_NEAR(Tan_Deg(45.0f), 1.0f, 1e-7f);
  // The single cosine of 90 degrees is the double value rounded, not 0.
  EXPECT_EQ(Cos_Deg(90.0f), static_cast<float>(std::cos(90.0 * 0.017453292519943295)));
  EXPECT_NE(Cos_Deg(90.0f), 0.0f);
  for (float sign : {1.0f, -1.0f}) {
    // 1.0000001f is the next float above 1. Rounding in a caller can produce such a cosine, and
    // the result is then the exact end of the range instead of NaN.
    EXPECT_EQ(Acos_Deg(sign * 1.0000001f), sign > 0 ? 0.0f : 180.0f);
    EXPECT_EQ(Acos_Deg(static_cast<double>(sign) * 1.0000001), sign > 0 ? 0.0 : 180.0);
    EXPECT_EQ(Asin_Deg(sign * 1.5f), sign * 90.0f);
    EXPECT_EQ(Asin_Deg(static_cast<double>(sign) * 1.5), sign * 90.0);
  }
  EXPECT_EQ(Acos_Deg(1.0), 0.0);
  EXPECT_NEAR(Acos_Deg(-1.0), 180.0, 1e-12);
  // Clamping applies to numbers only; NaN passes through.
  EXPECT_TRUE(std::isnan(Acos_Deg(std::nan(""))));
  EXPECT_NEAR(Atan2_Deg(1.0, -1.0), 135.0, 1e-12);
  EXPECT_NEAR(Atan2_Deg(-1.0, -1.0), -135.0, 1e-12);
  EXPECT_NEAR(Atan_Deg(1.0f), 45.0f, 1e-5f);
}

TEST_F(SpecialFunctions, PolarAngle) {
  // The start value -1 shows that the expected 0 was really written.
  double a = -1;
  // With both components as small as 0.000001 there is no direction, and the angle is set to 0.
  Polar_Angle(0.000001, 0.000001, a, true);
  EXPECT_EQ(a, 0.0);
  // A second component of 0.000001 counts as zero, so the result is exactly -pi/2. A plain
  // arctangent would differ by about 1e-6 and fail the comparison. Without the fourth argument the
  // angle is in radians.
  Polar_Angle(-1.0, 0.000001, a);
  EXPECT_DOUBLE_EQ(a, -1.5707963267948966);
  Polar_Angle(-1.0, 0.000001, a, false);  // presence counts, not the value
  EXPECT_DOUBLE_EQ(a, -90.0);
  // Second quadrant: pi - (pi/2 - pi/4) = 3 pi/4, about 2.356.
  Polar_Angle(1.0, -1.0, a);
  EXPECT_DOUBLE_EQ(a, 3.141592653589793 - (1.5707963267948966 - std::atan(1.0)));
  float f = 0;
  // The first argument is the ordinate: atan(3/4) is 36.87 degrees, whereas swapped components
  // would give 53.13.
  Polar_Angle(3.0f, 4.0f, f, true);
  EXPECT_NEAR(f, 36.869898f, 1e-4f);
}

TEST_F(SpecialFunctions, BesselAgainstStandardLibrary) {
  EXPECT_EQ(Bessel_J0(0.000001f), 1.0f);
  EXPECT_EQ(Bessel_J1(0.000001f), 0.0f);
  // 7.9999995f is the float just below 8, so both sides of that point are compared.
  for (float x : {0.1f, 0.5f, 1.0f, 2.5f, 5.0f, 7.9999995f, 8.0f, 10.0f, 25.0f, 60.0f}) {
    EXPECT_NEAR(Bessel_J0(x), std::cyl_bessel_j(0.0, static_cast<double>(x)), 2e-7) << x;
    EXPECT_NEAR(Bessel_J1(x), std::cyl_bessel_j(1.0, static_cast<double>(x)), 2e-7) << x;
    // J1 is odd and J0 is even. The comparison is exact, so the sign may not alter any rounding.
    EXPECT_EQ(Bessel_J1(-x), -Bessel_J1(x));
    EXPECT_EQ(Bessel_J0(-x), Bessel_J0(x));
  }
  EXPECT_EQ(Bessel_Jn(2, 0.0f), 0.0f);
  EXPECT_EQ(Bessel_Jn(0, 3.0f), Bessel_J0(3.0f));
  EXPECT_EQ(Bessel_Jn(1, 3.0f), Bessel_J1(3.0f));
  EXPECT_EQ(Bessel_Jn(3, -5.0f), -Bessel_Jn(3, 5.0f));  // upward path
  EXPECT_EQ(Bessel_Jn(3, -2.0f), -Bessel_Jn(3, 2.0f));  // downward path
  // The true value is of the order of 0.5^200 / 200!, far below the smallest float, so the result
  // has to vanish without turning into NaN or infinity.
  EXPECT_NEAR(Bessel_Jn(200, 1.0f), 0.0f, 1e-30f);  // far below the argument
  // The pairs cover orders below, equal to and above the argument, so both recurrence directions
  // are compared.
  for (int n : {2, 3, 5, 8}) {
    for (float x : {0.5f, 2.0f, 5.0f, 7.5f, 12.0f, 30.0f}) {
      EXPECT_NEAR(Bessel_Jn(n, x), std::cyl_bessel_j(static_cast<double>(n), static_cast<double>(x)), 2e-6)
          << "n=" << n << " x=" << x;
    }
  }
}

TEST_F(SpecialFunctions, ChebyshevSeriesMatchesDirectSum) {
  const std::vector<double> a{1.5, -0.25, 0.125, 0.75, -0.3};
  for (double t : {-0.95, -0.6, -0.3, 0.0, 0.3, 0.59, 0.6, 0.99}) {
    // The series counts its first coefficient by half. The other terms use T_k(t) = cos(k acos t).
    double direct = a[0] / 2;
    for (size_t k = 1; k < a.size(); ++k) direct += a[k] * std::cos(k * std::acos(t));
    // The 4 is the highest index, not the number of coefficients, which is five.
    EXPECT_NEAR(Chebyshev_Value(4, a, t), direct, 1e-13) << t;
  }
  // A negative degree leaves no terms, and the sum is 0.
  EXPECT_EQ(Chebyshev_Value(-1, a, 0.3), 0.0);
}

TEST_F(SpecialFunctions, DebyeFunctionsAgainstQuadrature) {
  using Fn = double (*)(double);
  const Fn fns[] = {DEBYE1, DEBYE2, DEBYE3, DEBYE4};
  for (int m = 1; m <= 4; ++m) {
    // 4.0 and 4.0000001 lie on either side of 4, so a jump between two approximations there would
    // show.
    for (double x : {1.0e-9, 0.01, 0.5, 1.0, 3.0, 4.0, 4.0000001, 10.0, 30.0, 40.0}) {
      // Near zero D_m(x) = 1 - m x / (2 (m + 1)) + O(x^2). For x = 1e-9 the dropped term is about
      // 1e-18, below double precision.
      const double want = (x < 1e-6) ? 1.0 - m * x / (2.0 * (m + 1)) : debye_by_quadrature(m, x);
      EXPECT_NEAR(fns[m - 1](x), want, 1e-10 * std::max(1.0, want)) << "order " << m << " x=" << x;
    }
  }
  EXPECT_FALSE(Math_Error_State.error);
  // For large x the exponential has died out and D_1 falls as 1/x: 1 / (0.6079 * 1000) is about
  // 0.001645.
  EXPECT_EQ(DEBYE1(1000.0), 1.0 / (0.6079271018540267 * 1000.0));
  // The square of 1e160 is beyond the double range, yet the result is a plain 0.
  EXPECT_EQ(DEBYE2(1.0e160), 0.0);
}

TEST_F(SpecialFunctions, DebyeErrorsKeepTheFlagUntilCleared) {
  EXPECT_EQ(DEBYE1(-1.0), 0.0);
  EXPECT_TRUE(Math_Error_State.error);
  EXPECT_EQ(Math_Error_State.message, padded("DEBYE1 doesn't work with negative Argument"));
  DEBYE1(1.0);  // a success does not clear it
  EXPECT_TRUE(Math_Error_State.error);
  // A second error replaces the message even though the flag is already set.
  DEBYE3(-2.0);
  EXPECT_EQ(Math_Error_State.message, padded("DEBYE3 doesn't work with negative Argument"));

  struct Case { int n; double x; const char* message; };
  // Each row reaches a different refusal, except that orders 0 and -3 share one message. 2 pi is
  // about 6.283, so -7 and 7 are both outside the range of the series.
  const Case cases[] = {{0, 1.0, "The order for Debye function was ZERO!"},
                        {-3, 1.0, "The order for Debye function was ZERO!"},
                        {2, -7.0, "The argument is negative and less than 2Pi"},
                        {5, 7.0, "The argument was greater then 2Pi and the order >= 5!"}};
  // The flag is still set from the calls above, so the message is what tells these cases apart.
  for (const auto& c : cases) {
    EXPECT_EQ(DEBYEN(c.n, c.x), 0.0);
    EXPECT_TRUE(Math_Error_State.error);
    EXPECT_EQ(Math_Error_State.message, padded(c.message));
  }
  // Called directly, the series checks the range itself and has its own message, whatever the
  // order.
  EXPECT_EQ(Debye_Series(2, 7.0), 0.0);
  EXPECT_EQ(Math_Error_State.message, padded("The absolute value of argument for DEBYEN was greater than 2PI "));
}

TEST_F(SpecialFunctions, DebyenChoosesTheMethod) {
  EXPECT_EQ(DEBYEN(3, 100.0), DEBYE3(100.0));  // order below 5: no 2 pi limit
  EXPECT_FALSE(Math_Error_State.error);
  EXPECT_EQ(DEBYEN(2, -1.0), Debye_Series(2, -1.0));  // negative: the series, not DEBYE2
  EXPECT_FALSE(Math_Error_State.error);
  // The series is the analytic continuation: D_n(-x) = D_n(x) + n x / (n + 1).
  EXPECT_NEAR(DEBYEN(2, -1.0), DEBYE2(1.0) + 2.0 / 3.0, 1e-12);
  // Orders of 5 and above against quadrature. The twelve-term series loses
  // accuracy as |x| approaches 2 pi (its radius of convergence), so only
  // moderate arguments are compared closely.
  EXPECT_NEAR(DEBYEN(6, 0.5), debye_by_quadrature(6, 0.5), 1e-12);
  // The tolerances grow with the argument, from 1e-12 at 0.5 to 1e-9 at 2 and 1e-6 at 3, following
  // the loss of accuracy described above.
  EXPECT_NEAR(DEBYEN(6, 2.0), debye_by_quadrature(6, 2.0), 1e-9);
  EXPECT_NEAR(DEBYEN(5, 3.0), debye_by_quadrature(5, 3.0), 1e-6);
  // 1.5 is exact in single precision, so the float and double calls receive the same argument.
  EXPECT_NEAR(DEBYEN(2, 1.5f), static_cast<float>(DEBYE2(1.5)), 1e-7f);
  EXPECT_FALSE(Math_Error_State.error);
}

TEST_F(SpecialFunctions, ErrorFunction) {
  // At 6 the distance of erf from 1 is far below float resolution, so exactly 1 is required.
  EXPECT_EQ(Error_Function(6.0f), 1.0f);
  EXPECT_EQ(Error_Function(-6.0f), -1.0f);
  EXPECT_EQ(Error_Function(0.0f), 0.0f);
  // The points include both sides of 0.5 and values from 3.9 to 4.5, so steps between neighbouring
  // approximations would be seen.
  for (float x : {0.1f, 0.5f, 0.50001f, 1.0f, 2.0f, 3.9f, 4.0f, 4.5f, 5.7f}) {
    EXPECT_NEAR(Error_Function(x), std::erf(static_cast<double>(x)), 2e-7) << x;
    EXPECT_EQ(Error_Function(-x), -Error_Function(x));
  }
}

}  // namespace
}  // namespace zorl
