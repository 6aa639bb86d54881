// The scalar RATIONAL: normal form, construction, conversion, arithmetic,
// comparison and text form.
#include <cmath>
#include <limits>
#include <ostream>

#include "crystlib/rational/rational_internal.h"
#include "crystlib/rational/zorl_rational_arithmetic.h"

namespace zorl {

namespace rational_detail {

// Floor remainder a - floor(a/b)*b (0 or the sign of b); b must not be 0.
// b = -1 is answered directly: INT64_MIN % -1 traps on this hardware.
int64_t modulo(int64_t a, int64_t b) {
  if (b == -1) return 0;
  int64_t r = a % b;
  if (r != 0 && ((r < 0) != (b < 0))) r += b;
  return r;
}

namespace {

wide wide_abs(wide x) { return x < 0 ? -x : x; }

wide wide_gcd(wide a, wide b) {
  a = wide_abs(a);
  b = wide_abs(b);
  while (b != 0) {
    const wide r = a % b;
    a = b;
    b = r;
  }
  return a;
}

constexpr wide int64_lo = std::numeric_limits<int64_t>::min();
constexpr wide int64_hi = std::numeric_limits<int64_t>::max();
bool fits(wide x) { return x >= int64_lo && x <= int64_hi; }

}  // namespace

Wide_Fraction wide_normal_form(wide n, wide d) {
  if (d == 0) return Wide_Fraction{n == 0 ? wide(0) : wide(1), 0};
  const wide g = wide_gcd(n, d);  // > 0, since d != 0
  if (d < 0) {
    n = -n;
    d = -d;
  }
  return Wide_Fraction{n / g, d / g};
}

void rational_error(const char* operation, const char* what) {
  Rational_Error_State.set(std::string(operation) + ": " + what);
}

RATIONAL fit_normal_form(wide n, wide d, const char* operation) {
  const Wide_Fraction w = wide_normal_form(n, d);
  if (!fits(w.n) || !fits(w.d)) {
    rational_error(operation, "the result does not fit in 64-bit integers");
    return RATIONAL{0, 1};
  }
  return RATIONAL{static_cast<int64_t>(w.n), static_cast<int64_t>(w.d)};
}

// Continued fraction of y = |x| under bound and tolerance, in the precision of
// Real. Only convergents are produced. The first partial quotient is kept in
// 64 bits when the integer part of x does not fit 32 (the later ones are below
// 1/tol and always fit). A convergent whose numerator would leave 64 bits is
// treated as one beyond the bound: the one before stands.
template <typename Real>
RATIONAL continued_fraction(Real x, int64_t bound, Real tol, const char* operation) {
  if (!std::isfinite(x)) {
    rational_error(operation, "the value is not a finite number");
    return RATIONAL{0, 1};
  }
  const int64_t s = (x < Real(0)) ? -1 : 1;
  Real y = std::fabs(x);
  if (y >= Real(9.2233720368547758e18)) {
    rational_error(operation, "the value does not fit in 64-bit integers");
    return RATIONAL{0, 1};
  }
  int64_t h2 = 0, h1 = 1, k2 = 1, k1 = 0;
  bool first = true;
  for (;;) {
    const int64_t a = (first && y >= Real(2147483648.0)) ? static_cast<int64_t>(y) : static_cast<int32_t>(y);
    first = false;
    int64_t k = 0, h = 0;
    if (__builtin_mul_overflow(a, k1, &k) || __builtin_add_overflow(k, k2, &k) || k > bound) break;
    if (__builtin_mul_overflow(a, h1, &h) || __builtin_add_overflow(h, h2, &h)) break;
    h2 = h1;
    h1 = h;
    k2 = k1;
    k1 = k;
    const Real rho = y - static_cast<Real>(a);
    if (std::fabs(rho) < tol) break;
    y = Real(1) / rho;
  }
  return RATIONAL{s * h1, k1};  // h1 >= 0, so s * h1 cannot overflow
}

template RATIONAL continued_fraction<float>(float, int64_t, float, const char*);
template RATIONAL continued_fraction<double>(double, int64_t, double, const char*);

RATIONAL from_double(double x, const char* operation) {
  return continued_fraction<double>(x, Max_Denominator, 1.0e-8, operation);
}

}  // namespace rational_detail

using namespace rational_detail;

void Rational_Error_State_Type::set(const std::string& text) {
  error = true;
  message = text.substr(0, message_length);
  message.resize(message_length, ' ');
}

std::ostream& operator<<(std::ostream& os, const RATIONAL& r) {
  return os << r.numerator << '/' << r.denominator;
}

// ---- Normalisation -------------------------------------------------------

int64_t Rational_Gcd(int64_t a, int64_t b) {
  while (b != 0) {
    const int64_t r = modulo(a, b);
    a = b;
    b = r;
  }
  return a;
}

// The normal form of a value with a denominator of -2^63 and an odd
// numerator (1/-2^63 is -1/2^63) does not fit: error, 0/1.
RATIONAL Rational_Simplify(const RATIONAL& r) {
  return fit_normal_form(r.numerator, r.denominator, "Rational_Simplify");
}

// ---- Construction --------------------------------------------------------

RATIONAL Rational_From_Int64_Pair(int64_t numerator, int64_t denominator) {
  return RATIONAL{numerator, denominator};
}
RATIONAL Rational_From_Int_Pair(int32_t numerator, int32_t denominator) {
  return RATIONAL{numerator, denominator};
}
RATIONAL Rational_From_Int64(int64_t n) { return RATIONAL{n, 1}; }
RATIONAL Rational_From_Int(int32_t n) { return RATIONAL{n, 1}; }
RATIONAL Rational_From_Real(float x) {
  return continued_fraction<float>(x, Max_Denominator, 1.0e-6f, "Rational_From_Real");
}
RATIONAL Rational_From_Double(double x) { return from_double(x); }
RATIONAL Rational_Limit_Denominator(const RATIONAL& r, int64_t bound) {
  return continued_fraction<double>(Rational_To_Double(r), bound, 1.0e-8, "Rational_Limit_Denominator");
}

RATIONAL& RATIONAL::operator=(int32_t n) { return *this = Rational_From_Int(n); }
RATIONAL& RATIONAL::operator=(int64_t n) { return *this = Rational_From_Int64(n); }
RATIONAL& RATIONAL::operator=(float x) { return *this = Rational_From_Real(x); }
RATIONAL& RATIONAL::operator=(double x) { return *this = Rational_From_Double(x); }

// ---- Conversion out --------------------------------------------------------

double Rational_To_Double(const RATIONAL& r) {
  return static_cast<double>(r.numerator) / static_cast<double>(r.denominator);
}
double Rational_Real_Value(const RATIONAL& r) { return Rational_To_Double(r); }
float Rational_To_Real(const RATIONAL& r) {
  return static_cast<float>(r.numerator) / static_cast<float>(r.denominator);
}

// Rounding of values outside the 32-bit range saturates at its ends, and a
// value that is not a number (0/0) gives 0, where a plain conversion would be
// undefined.
int32_t Rational_Nint(const RATIONAL& r) {
  const double x = Rational_To_Double(r);
  const double y = std::trunc(x >= 0.0 ? x + 0.5 : x - 0.5);
  if (std::isnan(y)) return 0;
  if (y >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (y <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(y);
}
int64_t Rational_Nint_Int64(const RATIONAL& r) { return Rational_Nint(r); }
int64_t Rational_Nearest_Int64(const RATIONAL& r) {
  const double y = std::round(Rational_To_Double(r));  // halves away from zero
  if (std::isnan(y)) return 0;
  if (y >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (y <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(y);
}
// A zero denominator would trap in the integer division: it gives 0.
// -2^63 / -1 does not fit: error, and the largest value.
int64_t Rational_Truncate(const RATIONAL& r) {
  if (r.denominator == 0) return 0;
  if (r.denominator == -1 && r.numerator == std::numeric_limits<int64_t>::min()) {
    rational_error("Rational_Truncate", "the result does not fit in 64-bit integers");
    return std::numeric_limits<int64_t>::max();
  }
  return r.numerator / r.denominator;
}

RATIONAL::operator int32_t() const { return Rational_Nint(*this); }
RATIONAL::operator int64_t() const { return Rational_Nint_Int64(*this); }
RATIONAL::operator float() const { return Rational_To_Real(*this); }
RATIONAL::operator double() const { return Rational_To_Double(*this); }

// ---- Arithmetic --------------------------------------------------------------
// Every operation is exact: the fields are combined in 128 bits (the
// denominators' common factor divided out first), reduced, and stored when
// the normal form fits in 64 bits; otherwise the error state is set and the
// result is 0/1. A zero denominator in an operand is carried through (n/0
// normalises to 1/0, 0/0 stays 0/0), as the fraction formed says.

namespace {

RATIONAL add_fractions(int64_t an, int64_t ad, int64_t bn, int64_t bd, bool subtract, const char* operation) {
  // Common factor of the denominators (1 when both are 0).
  const wide g = wide_gcd(ad, bd);
  const wide c = g == 0 ? wide(1) : g;
  const wide bn_signed = subtract ? -wide(bn) : wide(bn);
  const wide n = wide(an) * (wide(bd) / c) + bn_signed * (wide(ad) / c);
  const wide d = wide(ad) * (wide(bd) / c);
  return fit_normal_form(n, d, operation);
}

RATIONAL multiply_fractions(int64_t an, int64_t ad, int64_t bn, int64_t bd, const char* operation) {
  return fit_normal_form(wide(an) * wide(bn), wide(ad) * wide(bd), operation);
}

// a / b; a zero divisor, or a dividend n/0, gives 0/1 and the error.
RATIONAL divide_fractions(int64_t an, int64_t ad, int64_t bn, int64_t bd, const char* operation) {
  if (bn == 0) {
    rational_error(operation, "division by zero");
    return RATIONAL{0, 1};
  }
  if (ad == 0) {
    rational_error(operation, "the dividend has a zero denominator");
    return RATIONAL{0, 1};
  }
  return fit_normal_form(wide(an) * wide(bd), wide(ad) * wide(bn), operation);
}

}  // namespace

RATIONAL Rational_Add(const RATIONAL& a, const RATIONAL& b) {
  return add_fractions(a.numerator, a.denominator, b.numerator, b.denominator, false, "Rational_Add");
}
RATIONAL Int_Add_Rational(int64_t i, const RATIONAL& b) {
  return add_fractions(i, 1, b.numerator, b.denominator, false, "Int_Add_Rational");
}
RATIONAL Rational_Add_Int(const RATIONAL& a, int64_t i) {
  return add_fractions(a.numerator, a.denominator, i, 1, false, "Rational_Add_Int");
}
RATIONAL Rational_Subtract(const RATIONAL& a, const RATIONAL& b) {
  return add_fractions(a.numerator, a.denominator, b.numerator, b.denominator, true, "Rational_Subtract");
}
RATIONAL Int_Subtract_Rational(int64_t i, const RATIONAL& b) {
  return add_fractions(i, 1, b.numerator, b.denominator, true, "Int_Subtract_Rational");
}
RATIONAL Rational_Subtract_Int(const RATIONAL& a, int64_t i) {
  return add_fractions(a.numerator, a.denominator, i, 1, true, "Rational_Subtract_Int");
}
RATIONAL Rational_Negate(const RATIONAL& a) {
  return fit_normal_form(-wide(a.numerator), a.denominator, "Rational_Negate");
}
RATIONAL Rational_Multiply(const RATIONAL& a, const RATIONAL& b) {
  return multiply_fractions(a.numerator, a.denominator, b.numerator, b.denominator, "Rational_Multiply");
}
RATIONAL Int_Times_Rational(int64_t i, const RATIONAL& b) {
  return multiply_fractions(i, 1, b.numerator, b.denominator, "Int_Times_Rational");
}
RATIONAL Rational_Times_Int(const RATIONAL& a, int64_t i) {
  return multiply_fractions(a.numerator, a.denominator, i, 1, "Rational_Times_Int");
}
RATIONAL Rational_Divide(const RATIONAL& a, const RATIONAL& b) {
  return divide_fractions(a.numerator, a.denominator, b.numerator, b.denominator, "Rational_Divide");
}
RATIONAL Rational_Divide_Int(const RATIONAL& a, int64_t i) {
  return divide_fractions(a.numerator, a.denominator, i, 1, "Rational_Divide_Int");
}
RATIONAL Int_Divide_Rational(int64_t i, const RATIONAL& b) {
  return divide_fractions(i, 1, b.numerator, b.denominator, "Int_Divide_Rational");
}

// ---- Comparisons ---------------------------------------------------------------
// The operands are normalised in 128 bits and the cross products formed there,
// so every comparison is exact.

bool Rational_Less(const RATIONAL& a, const RATIONAL& b) {
  const Wide_Fraction x = wide_normal_form(a.numerator, a.denominator);
  const Wide_Fraction y = wide_normal_form(b.numerator, b.denominator);
  return x.n * y.d < y.n * x.d;
}
bool Rational_Greater(const RATIONAL& a, const RATIONAL& b) { return Rational_Less(b, a); }
bool Rational_Less_Equal(const RATIONAL& a, const RATIONAL& b) { return !Rational_Less(b, a); }
bool Rational_Greater_Equal(const RATIONAL& a, const RATIONAL& b) { return !Rational_Less(a, b); }

bool Rational_Less_Int(const RATIONAL& a, int64_t i) {
  const Wide_Fraction x = wide_normal_form(a.numerator, a.denominator);
  return x.n < x.d * i;
}
bool Int_Less_Rational(int64_t i, const RATIONAL& b) {
  const Wide_Fraction y = wide_normal_form(b.numerator, b.denominator);
  return y.d * i < y.n;
}
bool Rational_Greater_Int(const RATIONAL& a, int64_t i) { return Int_Less_Rational(i, a); }
bool Int_Greater_Rational(int64_t i, const RATIONAL& b) { return Rational_Less_Int(b, i); }
bool Rational_Less_Equal_Int(const RATIONAL& a, int64_t i) { return !Rational_Greater_Int(a, i); }
bool Int_Less_Equal_Rational(int64_t i, const RATIONAL& b) { return !Int_Greater_Rational(i, b); }
bool Rational_Greater_Equal_Int(const RATIONAL& a, int64_t i) { return !Rational_Less_Int(a, i); }
bool Int_Greater_Equal_Rational(int64_t i, const RATIONAL& b) { return !Int_Less_Rational(i, b); }

bool Rational_Equal(const RATIONAL& a, const RATIONAL& b) {
  return wide(a.numerator) * b.denominator == wide(a.denominator) * b.numerator;
}
bool Rational_Not_Equal(const RATIONAL& a, const RATIONAL& b) { return !Rational_Equal(a, b); }
bool Rational_Equal_Int(const RATIONAL& a, int64_t i) { return a.denominator == 1 && a.numerator == i; }
bool Int_Equal_Rational(int64_t i, const RATIONAL& a) { return Rational_Equal_Int(a, i); }
bool Rational_Not_Equal_Int(const RATIONAL& a, int64_t i) { return wide(a.denominator) * i != a.numerator; }
bool Int_Not_Equal_Rational(int64_t i, const RATIONAL& a) { return Rational_Not_Equal_Int(a, i); }

// ---- Other scalar operations ---------------------------------------------------

// |-2^63| does not fit (unless the denominator is negative): error, 0/1.
RATIONAL Rational_Abs(const RATIONAL& r) {
  const wide m = r.numerator < 0 ? -wide(r.numerator) : wide(r.numerator);
  const wide n = r.denominator < 0 ? -m : m;
  if (n > std::numeric_limits<int64_t>::max()) {
    rational_error("Rational_Abs", "the result does not fit in 64-bit integers");
    return RATIONAL{0, 1};
  }
  return RATIONAL{static_cast<int64_t>(n), r.denominator};
}

bool Rational_Is_Integer(const RATIONAL& r) { return r.denominator == 1; }

RATIONAL Rational_Reciprocal(const RATIONAL& r) {
  if (r.numerator == 0) return RATIONAL{0, 1};
  return RATIONAL{r.denominator, r.numerator};
}

// The value r - floor(r) in [0, 1), in normal form, formed in one step rather
// than one unit at a time, so a large value cannot hold the caller for ages.
// A value already in [0, 1) is left as stored; a zero denominator (1/0) has
// no such value and is left as stored too.
void Rational_Into_Unit_Interval(RATIONAL& r) {
  if (r.denominator == 0) return;
  if (Rational_Greater_Equal_Int(r, 0) && Rational_Less_Int(r, 1)) return;
  const Wide_Fraction x = wide_normal_form(r.numerator, r.denominator);
  wide m = x.n % x.d;
  if (m < 0) m += x.d;
  r = fit_normal_form(m, x.d, "Rational_Into_Unit_Interval");
}

// For a zero denominator the two remainders give 0 (the division would trap).
int64_t Rational_Num_Modulo(const RATIONAL& r) {
  if (r.denominator == 0) return 0;
  return modulo(r.numerator, r.denominator);
}
int32_t Rational_Num_Mod(const RATIONAL& r) {
  if (r.denominator == 0) return 0;
  // n - trunc(n/d) d is the remainder of C++'s division (-2^63 % -1 traps).
  const int64_t m = r.denominator == -1 ? 0 : r.numerator % r.denominator;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(m)));
}

// k = 0 has no remainder: 0/1 and the error, as the division operators give.
RATIONAL Rational_Modulo_Int(const RATIONAL& r, int64_t k) {
  if (k == 0) {
    rational_error("Rational_Modulo_Int", "division by zero");
    return RATIONAL{0, 1};
  }
  const double x = Rational_To_Double(r), dk = static_cast<double>(k);
  return from_double(x - std::floor(x / dk) * dk, "Rational_Modulo_Int");
}
RATIONAL Rational_Mod_Int(const RATIONAL& r, int64_t k) {
  if (k == 0) {
    rational_error("Rational_Mod_Int", "division by zero");
    return RATIONAL{0, 1};
  }
  const double x = Rational_To_Double(r), dk = static_cast<double>(k);
  return from_double(x - std::trunc(x / dk) * dk, "Rational_Mod_Int");
}

std::string Rational_To_Text(const RATIONAL& r) {
  std::string s;
  if (r.denominator == 0) {
    s = std::to_string(r.numerator) + "/0";
  } else {
    const RATIONAL x = Rational_Simplify(r);
    s = std::to_string(x.numerator);
    if (x.denominator != 1) s += "/" + std::to_string(x.denominator);
  }
  s.resize(81, ' ');
  return s;
}

}  // namespace zorl
