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

// Quotient truncated towards zero; wraps for INT64_MIN / -1 instead of trapping.
int64_t quotient(int64_t a, int64_t b) {
  if (b == -1) return neg(a);
  return a / b;
}

// Continued fraction of y = |x| under bound and tolerance, in the precision of
// Real. Only convergents are produced. The first partial quotient is kept in
// 64 bits when the integer part of x does not fit 32 (the later ones are below
// 1/tol and always fit); a value that is not finite gives 0/1.
template <typename Real>
RATIONAL continued_fraction(Real x, int64_t bound, Real tol) {
  if (!std::isfinite(x)) return RATIONAL{0, 1};
  const int64_t s = (x < Real(0)) ? -1 : 1;
  Real y = std::fabs(x);
  int64_t h2 = 0, h1 = 1, k2 = 1, k1 = 0;
  bool first = true;
  for (;;) {
    int64_t a;
    if (first && y >= Real(2147483648.0)) {
      a = (y >= Real(9.2233720368547758e18)) ? std::numeric_limits<int64_t>::max()
                                              : static_cast<int64_t>(y);
    } else {
      a = static_cast<int32_t>(y);
    }
    first = false;
    const int64_t k = add(mul(a, k1), k2);
    if (k > bound) break;
    const int64_t h = add(mul(a, h1), h2);
    h2 = h1;
    h1 = h;
    k2 = k1;
    k1 = k;
    const Real rho = y - static_cast<Real>(a);
    if (std::fabs(rho) < tol) break;
    y = Real(1) / rho;
  }
  return RATIONAL{mul(s, h1), k1};
}

template RATIONAL continued_fraction<float>(float, int64_t, float);
template RATIONAL continued_fraction<double>(double, int64_t, double);

RATIONAL from_double(double x) { return continued_fraction<double>(x, Max_Denominator, 1.0e-8); }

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

RATIONAL Rational_Simplify(const RATIONAL& r) {
  const int64_t n = r.numerator, d = r.denominator;
  const int64_t g = (d != 0) ? Rational_Gcd(d, modulo(n, d)) : n;
  if (g == 0) return r;
  return RATIONAL{quotient(n, g), quotient(d, g)};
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
  return continued_fraction<float>(x, Max_Denominator, 1.0e-6f);
}
RATIONAL Rational_From_Double(double x) { return from_double(x); }
RATIONAL Rational_Limit_Denominator(const RATIONAL& r, int64_t bound) {
  return continued_fraction<double>(Rational_To_Double(r), bound, 1.0e-8);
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
int64_t Rational_Truncate(const RATIONAL& r) {
  if (r.denominator == 0) return 0;
  return quotient(r.numerator, r.denominator);
}

RATIONAL::operator int32_t() const { return Rational_Nint(*this); }
RATIONAL::operator int64_t() const { return Rational_Nint_Int64(*this); }
RATIONAL::operator float() const { return Rational_To_Real(*this); }
RATIONAL::operator double() const { return Rational_To_Double(*this); }

// ---- Arithmetic --------------------------------------------------------------

RATIONAL Rational_Add(const RATIONAL& a, const RATIONAL& b) {
  return Rational_Simplify({add(mul(a.numerator, b.denominator), mul(b.numerator, a.denominator)),
                            mul(a.denominator, b.denominator)});
}
RATIONAL Int_Add_Rational(int64_t i, const RATIONAL& b) {
  return Rational_Simplify({add(mul(i, b.denominator), b.numerator), b.denominator});
}
RATIONAL Rational_Add_Int(const RATIONAL& a, int64_t i) {
  return Rational_Simplify({add(mul(a.denominator, i), a.numerator), a.denominator});
}
RATIONAL Rational_Subtract(const RATIONAL& a, const RATIONAL& b) {
  return Rational_Simplify({sub(mul(a.numerator, b.denominator), mul(b.numerator, a.denominator)),
                            mul(a.denominator, b.denominator)});
}
RATIONAL Int_Subtract_Rational(int64_t i, const RATIONAL& b) {
  return Rational_Simplify({sub(mul(i, b.denominator), b.numerator), b.denominator});
}
RATIONAL Rational_Subtract_Int(const RATIONAL& a, int64_t i) {
  return Rational_Simplify({sub(a.numerator, mul(a.denominator, i)), a.denominator});
}
RATIONAL Rational_Negate(const RATIONAL& a) { return Rational_Simplify({neg(a.numerator), a.denominator}); }
RATIONAL Rational_Multiply(const RATIONAL& a, const RATIONAL& b) {
  return Rational_Simplify({mul(a.numerator, b.numerator), mul(a.denominator, b.denominator)});
}
RATIONAL Int_Times_Rational(int64_t i, const RATIONAL& b) {
  return Rational_Simplify({mul(i, b.numerator), b.denominator});
}
RATIONAL Rational_Times_Int(const RATIONAL& a, int64_t i) {
  return Rational_Simplify({mul(a.numerator, i), a.denominator});
}
RATIONAL Rational_Divide(const RATIONAL& a, const RATIONAL& b) {
  const int64_t den = mul(a.denominator, b.numerator);
  if (den == 0) return RATIONAL{0, 1};
  return Rational_Simplify({mul(a.numerator, b.denominator), den});
}
RATIONAL Rational_Divide_Int(const RATIONAL& a, int64_t i) {
  if (i == 0) return RATIONAL{0, 1};
  return Rational_Simplify({a.numerator, mul(a.denominator, i)});
}
RATIONAL Int_Divide_Rational(int64_t i, const RATIONAL& b) {
  if (b.numerator == 0) return RATIONAL{0, 1};
  return Rational_Simplify({mul(i, b.denominator), b.numerator});
}

// ---- Comparisons ---------------------------------------------------------------

bool Rational_Less(const RATIONAL& a, const RATIONAL& b) {
  const RATIONAL x = Rational_Simplify(a), y = Rational_Simplify(b);
  return mul(x.numerator, y.denominator) < mul(y.numerator, x.denominator);
}
bool Rational_Greater(const RATIONAL& a, const RATIONAL& b) { return Rational_Less(b, a); }
bool Rational_Less_Equal(const RATIONAL& a, const RATIONAL& b) { return !Rational_Less(b, a); }
bool Rational_Greater_Equal(const RATIONAL& a, const RATIONAL& b) { return !Rational_Less(a, b); }

bool Rational_Less_Int(const RATIONAL& a, int64_t i) {
  const RATIONAL x = Rational_Simplify(a);
  return x.numerator < mul(x.denominator, i);
}
bool Int_Less_Rational(int64_t i, const RATIONAL& b) {
  const RATIONAL y = Rational_Simplify(b);
  return mul(y.denominator, i) < y.numerator;
}
bool Rational_Greater_Int(const RATIONAL& a, int64_t i) { return Int_Less_Rational(i, a); }
bool Int_Greater_Rational(int64_t i, const RATIONAL& b) { return Rational_Less_Int(b, i); }
bool Rational_Less_Equal_Int(const RATIONAL& a, int64_t i) { return !Rational_Greater_Int(a, i); }
bool Int_Less_Equal_Rational(int64_t i, const RATIONAL& b) { return !Int_Greater_Rational(i, b); }
bool Rational_Greater_Equal_Int(const RATIONAL& a, int64_t i) { return !Rational_Less_Int(a, i); }
bool Int_Greater_Equal_Rational(int64_t i, const RATIONAL& b) { return !Int_Less_Rational(i, b); }

bool Rational_Equal(const RATIONAL& a, const RATIONAL& b) {
  return mul(a.numerator, b.denominator) == mul(a.denominator, b.numerator);
}
bool Rational_Not_Equal(const RATIONAL& a, const RATIONAL& b) { return !Rational_Equal(a, b); }
bool Rational_Equal_Int(const RATIONAL& a, int64_t i) { return a.denominator == 1 && a.numerator == i; }
bool Int_Equal_Rational(int64_t i, const RATIONAL& a) { return Rational_Equal_Int(a, i); }
bool Rational_Not_Equal_Int(const RATIONAL& a, int64_t i) { return mul(a.denominator, i) != a.numerator; }
bool Int_Not_Equal_Rational(int64_t i, const RATIONAL& a) { return Rational_Not_Equal_Int(a, i); }

// ---- Other scalar operations ---------------------------------------------------

RATIONAL Rational_Abs(const RATIONAL& r) {
  const int64_t m = (r.numerator < 0) ? neg(r.numerator) : r.numerator;
  return RATIONAL{r.denominator < 0 ? neg(m) : m, r.denominator};
}

bool Rational_Is_Integer(const RATIONAL& r) { return r.denominator == 1; }

RATIONAL Rational_Reciprocal(const RATIONAL& r) {
  if (r.numerator == 0) return RATIONAL{0, 1};
  return RATIONAL{r.denominator, r.numerator};
}

// The value r - floor(r) in [0, 1). The system steps one unit at a time; the
// same normal-form result is formed here in one step, so a large value cannot
// hold the caller for ages. A zero denominator (1/0) has no such value and
// would never leave the loop: it is left as stored.
void Rational_Into_Unit_Interval(RATIONAL& r) {
  if (r.denominator == 0) return;
  if (Rational_Greater_Equal_Int(r, 0) && Rational_Less_Int(r, 1)) return;
  const RATIONAL x = Rational_Simplify(r);
  r = Rational_Simplify({modulo(x.numerator, x.denominator), x.denominator});
}

// For a zero denominator the two remainders give 0 (the division would trap).
int64_t Rational_Num_Modulo(const RATIONAL& r) {
  if (r.denominator == 0) return 0;
  return modulo(r.numerator, r.denominator);
}
int32_t Rational_Num_Mod(const RATIONAL& r) {
  if (r.denominator == 0) return 0;
  const int64_t m = sub(r.numerator, mul(quotient(r.numerator, r.denominator), r.denominator));
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(m)));
}

// k = 0 has no remainder; it gives 0/1, as the division operators do.
RATIONAL Rational_Modulo_Int(const RATIONAL& r, int64_t k) {
  if (k == 0) return RATIONAL{0, 1};
  const double x = Rational_To_Double(r), dk = static_cast<double>(k);
  return from_double(x - std::floor(x / dk) * dk);
}
RATIONAL Rational_Mod_Int(const RATIONAL& r, int64_t k) {
  if (k == 0) return RATIONAL{0, 1};
  const double x = Rational_To_Double(r), dk = static_cast<double>(k);
  return from_double(x - std::trunc(x / dk) * dk);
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
