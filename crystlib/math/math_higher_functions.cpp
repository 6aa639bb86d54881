// Trigonometry in degrees, the angle of a point, Bessel functions of the
// first kind, Debye functions (with their Chebyshev tables) and the error
// function of ZORL_MATH_GENERAL.
#include <cmath>

#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/math/zorl_math_general.h"

namespace zorl {

namespace {

// Evaluates special functions by choosing, from the size of the argument, between a short
// expansion, a fitted polynomial or rational form and a large-argument form. The Debye functions
// of order 1 to 4 share debye_m, which sums its tables through Chebyshev_Value, while DEBYEN adds
// higher orders and negative arguments through Debye_Series. Refused Debye arguments return 0 with
// a message in Math_Error_State. DEBYEN and Debye_Series clear that state first, but DEBYE1 to
// DEBYE4 do not, so an older message can outlive a good call to them.
constexpr double two_pi = 6.283185307179586;

}  // namespace

// ---- Degree functions -------------------------------------------------------
// The single direct functions work in double and round the result; the single
// inverse functions take the arc function in single precision and scale in
// double.

double Cos_Deg(double angle) { return std::cos(angle * Radians_Per_Degree); }
double Sin_Deg(double angle) { return std::sin(angle * Radians_Per_Degree); }
double Tan_Deg(double angle) { return std::tan(angle * Radians_Per_Degree); }
float Cos_Deg(float angle) { return static_cast<float>(Cos_Deg(static_cast<double>(angle))); }
float Sin_Deg(float angle) { return static_cast<float>(Sin_Deg(static_cast<double>(angle))); }
float Tan_Deg(float angle) { return static_cast<float>(Tan_Deg(static_cast<double>(angle))); }

// A cosine pushed slightly beyond 1 by rounding gives 0 or 180 degrees; NaN stays NaN.
double Acos_Deg(double x) {
  if (std::fabs(x) > 1.0) return x > 0.0 ? 0.0 : 180.0;
  return std::acos(x) * Degrees_Per_Radian;
}
float Acos_Deg(float x) {
  if (std::fabs(x) > 1.0f) return x > 0.0f ? 0.0f : 180.0f;
  return static_cast<float>(static_cast<double>(std::acos(x)) * Degrees_Per_Radian);
}
double Asin_Deg(double x) {
  // Every value beyond 1 is clamped without a message: 5 gives 90 just as 1.0000001 does.
  if (std::fabs(x) > 1.0) return x > 0.0 ? 90.0 : -90.0;
  return std::asin(x) * Degrees_Per_Radian;
}
float Asin_Deg(float x) {
  if (std::fabs(x) > 1.0f) return x > 0.0f ? 90.0f : -90.0f;
  return static_cast<float>(static_cast<double>(std::asin(x)) * Degrees_Per_Radian);
}
double Atan_Deg(double x) { return std::atan(x) * Degrees_Per_Radian; }
float Atan_Deg(float x) { return static_cast<float>(static_cast<double>(std::atan(x)) * Degrees_Per_Radian); }
double Atan2_Deg(double y, double x) { return std::atan2(y, x) * Degrees_Per_Radian; }
// There is no small-point threshold here: y = 1.0E-7 with x = 0 gives 90, where Polar_Angle gives
// 0.
float Atan2_Deg(float y, float x) {
  return static_cast<float>(static_cast<double>(std::atan2(y, x)) * Degrees_Per_Radian);
}

// ---- Polar_Angle ---------------------------------------------------------------

namespace {

// Points closer to the origin than 1.0E-5 (single constant) in both
// coordinates have the angle 0.
template <class Real>
Real polar_angle(Real y, Real x, bool in_degrees) {
  const Real s = static_cast<Real>(1.0E-5f);
  const Real ax = std::fabs(x), ay = std::fabs(y);
  if (ax < s && ay < s) return Real(0);
  Real a;
  // This close to the vertical axis x counts as zero, which avoids a huge or undefined quotient;
  // the result is 90 degrees whatever the sign of x.
  if (ax < s) {
    a = static_cast<Real>(1.5707963267948966);
  } else {
    // Dividing the smaller coordinate by the larger keeps the argument of atan between 0 and 1.
    if (ax > ay)
      a = std::atan(ay / ax);
    else
      a = static_cast<Real>(1.5707963267948966) - std::atan(ax / ay);
    // The angle was found for the first quadrant and is now reflected. For x = y = -1 it goes from
    // 45 to 135 degrees and then, by the sign of y, to -135.
    if (x < Real(0)) a = static_cast<Real>(3.141592653589793) - a;
  }
  // A y of zero, also a negative zero, is not below 0, so a point on the negative x axis gives
  // +180.
  if (y < Real(0)) a = -a;
  return in_degrees ? static_cast<Real>(a * static_cast<Real>(Degrees_Per_Radian)) : a;
}

}  // namespace

void Polar_Angle(float y, float x, float& angle) { angle = polar_angle(y, x, false); }
// The presence of the last argument selects degrees; its value is not examined.
void Polar_Angle(float y, float x, float& angle, bool) { angle = polar_angle(y, x, true); }
void Polar_Angle(double y, double x, double& angle) { angle = polar_angle(y, x, false); }
void Polar_Angle(double y, double x, double& angle, bool) { angle = polar_angle(y, x, true); }

// ---- Bessel functions -------------------------------------------------------------

float Bessel_J0(float x) {
  // J0 is even, so working with the magnitude needs no sign correction later.
  const float ax = std::fabs(x);
  if (ax < 1.0E-5f) return 1.0f;
  if (ax < 8.0f) {
    const double y = static_cast<double>(x * x);
    const double p = 57568490574.0 + y * (-13362590354.0 + y * (651619640.7 + y * (-11214424.18 +
                     y * (77392.33017 + y * (-184.9052456)))));
    const double q = 57568490411.0 + y * (1029532985.0 + y * (9494680.718 + y * (59272.64853 +
                     y * (267.8532712 + y))));
    return static_cast<float>(p / q);
  }
  // From 8 on the function is a cosine of a shifted argument whose amplitude falls as 1/sqrt(ax).
  // The two polynomials in (8/ax)^2 correct it, and z stays at most 1.
  const float z = 8.0f / ax;
  const double y = static_cast<double>(z * z);
  const float p = ax - 0.78539819f;
  const float r = std::sqrt(0.63661975f / ax);
  const double big_r = 1.0 + y * (-0.001098628627 + y * (2.734510407e-05 + y * (-2.073370639e-06 +
                       y * 2.093887211e-07)));
  const double big_s = -0.01562499995 + y * (0.0001430488765 + y * (-6.911147651e-06 +
                       y * (7.621095161e-07 + y * (-9.34945152e-08))));
  const float zs = z * std::sin(p);
  return static_cast<float>(static_cast<double>(r) *
                            (static_cast<double>(std::cos(p)) * big_r - static_cast<double>(zs) * big_s));
}

float Bessel_J1(float x) {
  const float ax = std::fabs(x);
  // J1 is about x/2 here, so returning 0 drops at most 5.0E-6.
  if (ax < 1.0E-5f) return 0.0f;
  if (ax < 8.0f) {
    const double y = static_cast<double>(x * x);
    const double p = 72362614232.0 + y * (-7895059235.0 + y * (242396853.1 + y * (-2972611.439 +
                     y * (15704.4826 + y * (-30.16036606)))));
    const double q = 144725228442.0 + y * (2300535178.0 + y * (18583304.74 + y * (99447.43394 +
                     y * (376.9991397 + y))));
    // The signed x makes this branch odd by itself; the branch below works with ax and has to
    // restore the sign at its end.
    return static_cast<float>(static_cast<double>(x) * p / q);
  }
  const float z = 8.0f / ax;
  const double y = static_cast<double>(z * z);
  const float p = ax - 2.3561945f;
  const float r = std::sqrt(0.63661975f / ax);
  const double big_r = 1.0 + y * (0.00183105 + y * (-3.516396496e-05 + y * (2.457520174e-06 +
                       y * (-2.40337019e-07))));
  const double big_s = 0.04687499995 + y * (-0.0002002690873 + y * (8.449199096e-06 +
                       y * (-8.8228987e-07 + y * 1.05787412e-07)));
  const float zs = z * std::sin(p);
  float v = static_cast<float>(static_cast<double>(r) *
                               (static_cast<double>(std::cos(p)) * big_r - static_cast<double>(zs) * big_s));
  if (x < 0.0f) v = -v;
  return v;
}

// Upward recurrence above the order, Miller's downward recurrence below it.
float Bessel_Jn(int32_t n, float x) {
  // A negative order gives 0 without a message.
  if (n < 0) return 0.0f;
  if (n == 0) return Bessel_J0(x);
  if (n == 1) return Bessel_J1(x);
  if (x == 0.0f) return 0.0f;
  const float ax = std::fabs(x);
  const float t = 2.0f / ax;
  float value;
  // The upward recurrence keeps its accuracy only while the order stays below the argument; beyond
  // that its rounding errors grow, so the other branch runs downwards.
  if (ax > static_cast<float>(n)) {
    float b0 = Bessel_J0(ax), b1 = Bessel_J1(ax);
    // Step j turns the orders j - 1 and j into j + 1. For n = 3 the two steps give J2 and then J3,
    // left in b1.
    for (int32_t j = 1; j <= n - 1; ++j) {
      const float b2 = (t * b1) * static_cast<float>(j) - b0;
      b0 = b1;
      b1 = b2;
    }
    value = b1;
  } else {
    // Formed in 64 bits: n + sqrt(40 n) must not overflow for any order.
    const int64_t m = 2 * ((int64_t{n} + static_cast<int64_t>(std::sqrt(40.0f * static_cast<float>(n)))) / 2);
    // The downward recurrence starts from arbitrary values at the even order m, well above n (m =
    // 30 for n = 10). The results are right up to one common factor, removed at the end.
    float sum = 0.0f, bp = 0.0f, b = 1.0f;
    value = 0.0f;
    bool flag = false;
    for (int64_t j = m; j >= 1; --j) {
      const float bm = (t * b) * static_cast<float>(j) - bp;
      bp = b;
      b = bm;
      // Values grow quickly on the way down. All four quantities are scaled together, because only
      // their ratios matter.
      if (std::fabs(b) > 1.0E10f) {
        b *= 1.0E-10f;
        bp *= 1.0E-10f;
        value *= 1.0E-10f;
        sum *= 1.0E-10f;
      }
      // After step j, b belongs to order j - 1 and bp to order j. Since m is even, the flag lets
      // only even orders into the sum, ending with order 0.
      if (flag) sum += b;
      flag = !flag;
      if (j == n) value = bp;
    }
    // Uses the identity J0 + 2 (J2 + J4 + ...) = 1. The sum holds J0 once and b is J0, so twice
    // the sum minus b is the common factor.
    sum = 2.0f * sum - b;
    value = value / sum;
  }
  // Odd orders are odd functions of x, and the recurrences worked with the magnitude.
  if (x < 0.0f && (n % 2) == 1) value = -value;
  return value;
}

// ---- Chebyshev series --------------------------------------------------------------

double Chebyshev_Value(int32_t n, std::span<const double> a, double t) {
  if (n < 0) return 0.0;
  if (static_cast<size_t>(n) >= a.size()) n = static_cast<int32_t>(a.size()) - 1;  // never read past a
  // An empty a has just turned n into -1.
  if (n < 0) return 0.0;
  // All three recurrences give a[0]/2 + a[1] T1(t) + ..., with the first coefficient counted half.
  // For a = {2, 3} and t = 0.5, b0 goes from 3 to 5 and the result is 2.5.
  if (std::fabs(t) < 0.6) {
    const double tt = 2.0 * t;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;  // b(k), b(k+1), b(k+2)
    for (int32_t k = n; k >= 0; --k) {
      b2 = b1;
      b1 = b0;
      b0 = tt * b1 - b2 + a[static_cast<size_t>(k)];
    }
    // b1 now holds b(1) and b2 holds b(2) of the last step.
    return (b0 - b2) / 2.0;
  }
  double d1 = 0.0, u1 = 0.0, d2 = 0.0, u2 = 0.0;
  if (t >= 0.6) {
    // Near t = 1 the plain recurrence loses digits, so this one works with the small distance t -
    // 1, formed in two steps to keep its digits. For a = {2, 3} and t = 1 it gives (5 + 3)/2 = 4.
    const double tt = 2.0 * ((t - 0.5) - 0.5);
    for (int32_t k = n; k >= 0; --k) {
      d2 = d1;
      u2 = u1;
      d1 = tt * u2 + a[static_cast<size_t>(k)] + d2;
      u1 = d1 + u2;
    }
    return (d1 + d2) / 2.0;
  }
  // The mirror image for t near -1 uses t + 1 and alternating signs. The same a at t = -1 gives
  // (-1 - 3)/2 = -2.
  const double tt = 2.0 * ((t + 0.5) + 0.5);
  for (int32_t k = n; k >= 0; --k) {
    d2 = d1;
    u2 = u1;
    d1 = tt * u2 + a[static_cast<size_t>(k)] - d2;
    u1 = d1 - u2;
  }
  return (d1 - d2) / 2.0;
}

// ---- Debye functions -------------------------------------------------------------------
// Chebyshev coefficients of the Debye functions D1 .. D4, valid for 0 <= x <= 4
// (the expansions of A. J. MacLeod, ACM TOMS Algorithm 757, 1996); above 4 the
// large-x form with its exponentially small correction is used instead.

namespace {

// Row m - 1 belongs to order m. The series gives the function plus debye_linear, which debye_m
// subtracts again, and the first coefficient counts half as Chebyshev_Value expects.
constexpr double debye_cheb[4][19] = {
    {2.400659719038141, 0.19372130421893602, -0.006232912455489577, 0.000351117477020648,
     -2.28222466701231e-05, 1.580546787503e-06, -1.1353781970719e-07, 8.35833611875e-09,
     -6.2644247872e-10, 4.76033489e-11, -3.6574154e-12, 2.835431e-13, -2.214729e-14, 1.74092e-15,
     -1.3759e-16, 1.093e-17, -8.7e-19, 7e-20, -1e-20},
    {2.594381023257077, 0.286335720453072, -0.010206265615804672, 0.0006049109775346843,
     -4.052576589502104e-05, 2.86338263288107e-06, -2.0863943030651e-07, 1.552378758264e-08,
     -1.17312800866e-09, 8.973585888e-11, -6.93176137e-12, 5.3980568e-13, -4.232405e-14, 3.33778e-15,
     -2.6455e-16, 2.106e-17, -1.68e-18, 1.3e-19, -1e-20},
    {2.707737068327441, 0.34006813521109175, -0.012945150184440868, 0.0007963755380173816,
     -5.463600095908238e-05, 3.92430195988049e-06, -2.8940328235386e-07, 2.173176139625e-08,
     -1.65420999498e-09, 1.2727961892e-10, -9.87963459e-12, 7.725074e-13, -6.077972e-14, 4.80759e-15,
     -3.8204e-16, 3.048e-17, -2.44e-18, 2e-19, -2e-20},
    {2.7818694150205237, 0.37497678352689284, -0.014940907399031584, 0.0009456798114370427,
     -6.613291613893255e-05, 4.81563298214449e-06, -3.5880839587593e-07, 2.71601187416e-08,
     -2.08070991223e-09, 1.6093838692e-10, -1.254709791e-11, 9.8472647e-13, -7.772369e-14, 6.16483e-15,
     -4.9107e-16, 3.927e-17, -3.15e-18, 2.5e-19, -2e-20}};

constexpr double x_small = 4.2146848510894035e-08;   // sqrt(8 eps)
constexpr double x_low = 708.3964185322641;          // -ln(smallest normal double)
constexpr double x_tail = 35.35050620855721;         // -ln(2 eps)
constexpr double cheb_cut = 2.220446049250313e-18;   // eps / 100

// Number of Chebyshev terms worth summing: the largest k <= 18 with |a(k)| > eps/100.
int32_t debye_terms(int order) {
  // Searching from the high end finds the last coefficient that matters: index 15 for orders 1 and
  // 2, and 16 for orders 3 and 4.
  for (int32_t k = 18; k >= 0; --k)
    if (std::fabs(debye_cheb[order - 1][k]) > cheb_cut) return k;
  return -1;
}

// The pieces that differ between the orders.
double debye_small(int m, double x) {
  // The expansion about 0 up to the square, in nested form. Order 1 is 1 - x/4 + x^2/36, and every
  // order gives exactly 1 at x = 0.
  switch (m) {
    case 1: return ((x - 9.0) * x + 36.0) / 36.0;
    case 2: return ((x - 8.0) * x + 24.0) / 24.0;
    case 3: return ((x - 7.5) * x + 20.0) / 20.0;
    default: return ((2.5 * x - 18.0) * x + 45.0) / 45.0;
  }
}
// The factor is m/(2m + 2), the same slope that debye_small and Debye_Series subtract.
double debye_linear(int m, double x) {
  switch (m) {
    case 1: return 0.25 * x;
    case 2: return x / 3.0;
    case 3: return 0.375 * x;
    default: return (x + x) / 5.0;
  }
}
// Largest argument for which debye_limit still gives a normal double; beyond it debye_m returns 0.
// Order 1 falls so slowly that it needs no such cut, and nothing exceeds infinity.
double debye_guard(int m) {
  switch (m) {
    case 1: return INFINITY;
    case 2: return 2.1927671131787747 / std::sqrt(2.2250738585072014e-308);
    case 3: return 9.566689641864532e+102;
    default: return 2.586240004747969e+77;
  }
}
double debye_limit(int m, double x) {
  switch (m) {
    case 1: return 1.0 / (0.6079271018540267 * x);
    case 2: return 4.808227612638377 / (x * x);
    case 3: return 1.0 / (0.05132991127342167 * x * x * x);
    // Two divisions by x^2 replace one by x^4, which would overflow near the upper end of the
    // allowed range.
    default: return 99.54506449376352 / (x * x) / (x * x);
  }
}
// Factor of the first exponential alone. It equals debye_g at k = 1 and is used where the further
// exponentials no longer count.
double debye_f(int m, double x) {
  switch (m) {
    case 1: return 1.0 + 1.0 / x;
    case 2: return ((2.0 + x) * x + 2.0) / (x * x);
    case 3: return (((x + 3.0) * x + 6.0) * x + 6.0) / (x * x * x);
    default: return ((((4.0 + x) * x + 12.0) * x + 24.0) * x + 24.0) / (x * x * x * x);
  }
}
double debye_g(int m, double xk) {
  const double u = 1.0 / xk;
  switch (m) {
    case 1: return u + 1.0;
    case 2: return 2.0 * u + 1.0 + 2.0 / (xk * xk);
    case 3: return ((6.0 * u + 6.0) * u + 3.0) * u + 1.0;
    default: return (((24.0 * u + 24.0) * u + 12.0) * u + 4.0) * u + 1.0;
  }
}

double debye_m(int m, double x) {
  // NaN passes every comparison below as false and comes back as NaN from debye_limit.
  if (x < 0.0) {
    Math_Error_State.set("DEBYE" + std::to_string(m) + " doesn't work with negative Argument");
    return 0.0;
  }
  if (x <= 4.0) {
    if (x < x_small) return debye_small(m, x);
    // Maps 0 to 4 onto -1 to 1 through the square of x: x = 0 gives -1, x = 2 gives -0.5 and x = 4
    // gives 1.
    const double t = ((0.125 * x) * x - 0.5) - 0.5;
    return Chebyshev_Value(debye_terms(m), debye_cheb[m - 1], t) - debye_linear(m, x);
  }
  if (x > debye_guard(m)) return 0.0;
  double result = debye_limit(m, x);
  // Beyond this point exp(-x) drops under the smallest normal double, so the correction is left
  // out.
  if (x < x_low) {
    const double e = std::exp(-x);
    double tail;
    if (x > x_tail) {
      tail = m * e * debye_f(m, x);
    } else {
      // The number of exponentials whose powers stay above the smallest normal double, for example
      // 157 at x = 4.5 and 20 near the upper end of this branch.
      const int32_t k0 = static_cast<int32_t>(x_low / x);
      double r = k0, xk = r * x, s = 0.0;
      for (int32_t k = 0; k < k0; ++k) {
        // Nested summation from the last exponential to the first, so the smallest terms are added
        // first and one exp call serves them all. r counts down to 1 and xk stays at r times x.
        s = s * e + debye_g(m, xk) / r;
        r -= 1.0;
        xk -= x;
      }
      tail = m * e * s;
    }
    result -= tail;
  }
  return result;
}

// Bernoulli numbers B2, B4, ..., B24.
constexpr double bernoulli[12] = {1.0 / 6.0,        -1.0 / 30.0,     1.0 / 42.0,        -1.0 / 30.0,
                                  5.0 / 66.0,       -691.0 / 2730.0, 7.0 / 6.0,         -3617.0 / 510.0,
                                  43867.0 / 798.0,  -174611.0 / 330.0, 854513.0 / 138.0, -236364091.0 / 2730.0};

}  // namespace

double DEBYE1(double x) { return debye_m(1, x); }
double DEBYE2(double x) { return debye_m(2, x); }
double DEBYE3(double x) { return debye_m(3, x); }
double DEBYE4(double x) { return debye_m(4, x); }

double Debye_Series(int32_t n, double x) {
  Math_Error_State.clear();
  // The underlying power series converges only within 2 pi, and with twelve terms it is less
  // accurate towards that limit.
  if (std::fabs(x) > two_pi) {
    Math_Error_State.set("The absolute value of argument for DEBYEN was greater than 2PI ");
    return 0.0;
  }
  double s = 0.0, fact = 1.0;
  for (int32_t k = 1; k <= 12; ++k) {
    // The two factors extend fact to (2k)!: 2 for k = 1 and 24 for k = 2.
    fact *= static_cast<double>(2 * k - 1);
    fact *= static_cast<double>(2 * k);
    double xp = 1.0;
    for (int32_t i = 0; i < 2 * k; ++i) xp *= x;
    // For n = 1 and k = 1 this is x^2 (1/6)/(3 * 2) = x^2/36, the same square term as in
    // debye_small.
    s += xp * (bernoulli[k - 1] / (static_cast<double>(n + 2 * k) * fact));
  }
  return (1.0 - (static_cast<double>(n) / static_cast<double>(2 * n + 2)) * x) + static_cast<double>(n) * s;
}

double DEBYEN(int32_t n, double x) {
  Math_Error_State.clear();
  // Negative orders are refused with the same message as order zero.
  if (n <= 0) {
    Math_Error_State.set("The order for Debye function was ZERO!");
    return 0.0;
  }
  if (x < 0.0) {
    if (std::fabs(x) > two_pi) {
      Math_Error_State.set("The argument is negative and less than 2Pi");
      return 0.0;
    }
    // Negative arguments use the series for every order, because DEBYE1 to DEBYE4 refuse them.
    return Debye_Series(n, x);
  }
  // These orders have no upper limit for x; only the higher ones depend on the series and its
  // range.
  switch (n) {
    case 1: return DEBYE1(x);
    case 2: return DEBYE2(x);
    case 3: return DEBYE3(x);
    case 4: return DEBYE4(x);
    default: break;
  }
  // Tested here to give a message of its own; Debye_Series would refuse the same argument with
  // another text.
  if (x > two_pi) {
    Math_Error_State.set("The argument was greater then 2Pi and the order >= 5!");
    return 0.0;
  }
  return Debye_Series(n, x);
}

float DEBYEN(int32_t n, float x) {
  const double v = DEBYEN(n, static_cast<double>(x));
  // The result is checked in double, before the conversion could overflow. Messages set by the
  // double version stay in the state.
  if (v > 3.4028234663852886e+38) {
    Math_Error_State.set("The value is greater than huge value for real case! in Debye Function");
    return 0.0f;
  }
  return static_cast<float>(v);
}

// ---- Error function --------------------------------------------------------------------

float Error_Function(float x) {
  const double ax = std::fabs(static_cast<double>(x));
  if (ax <= 0.5) {
    // The factor x carries the sign, and for tiny x the result tends to 1.128379 x without
    // cancellation.
    const double y = static_cast<double>(x * x);
    const double p = (((7.7105849500132e-05 * y - 0.00133733772997339) * y + 0.0323076579225834) * y +
                      0.0479137145607681) * y + 1.128379167095513;
    const double q = ((0.00301048631703895 * y + 0.0538971687740286) * y + 0.375795757275549) * y + 1.0;
    return static_cast<float>(static_cast<double>(x) * p / q);
  }
  if (ax <= 4.0) {
    const double e = static_cast<double>(std::exp(-(x * x)));  // single precision, as stated
    const double p = ((((((-1.36864857382717e-07 * ax + 0.564195517478974) * ax + 7.21175825088309) * ax +
                         43.1622272220567) * ax + 152.98928504694) * ax + 339.320816734344) * ax +
                      451.918953711873) * ax + 300.459261020162;
    const double q = ((((((ax + 12.7827273196294) * ax + 77.0001529352295) * ax + 277.585444743988) * ax +
                        638.980264465631) * ax + 931.35409485061) * ax + 790.950925327898) * ax +
                     300.459260956983;
    // From here on the complement is computed for the magnitude and subtracted from 1, and the
    // sign of x is put back at the end.
    const float r = static_cast<float>(1.0 - e * p / q);
    return x < 0.0f ? -r : r;
  }
  if (ax < 5.8) {
    const double y = static_cast<double>(x * x);
    const double z = 1.0 / y;
    const double e = std::exp(-y);
    const double p = (((2.10144126479064 * z + 26.2370141675169) * z + 21.3688200555087) * z +
                      4.6580782871847) * z + 0.282094791773523;
    const double q = (((94.153775055546 * z + 187.11481179959) * z + 99.0191814623914) * z +
                      18.0124575948747) * z + 1.0;
    const float w = static_cast<float>((0.564189612865448 - p / (y * q)) / ax);
    // At ax = 4 the subtracted term is only about 1.5E-8, below half the spacing of single numbers
    // just under 1, so r rounds to 1.
    const float r = static_cast<float>(1.0 - e * static_cast<double>(w));
    return x < 0.0f ? -r : r;
  }
  return x < 0.0f ? -1.0f : 1.0f;
}

}  // namespace zorl
