// Tolerances, the module's error state and the tolerant comparisons of
// ZORL_MATH_GENERAL.
#include <cmath>
#include <limits>

#include "crystlib/math/zorl_math_general.h"

namespace zorl {

namespace {

// Fixed limits of the null and diagonal tests; they do not follow the tolerance.
constexpr float null_limit_sp = 1.0E-5f;
// Applies to the double overloads only, and Set_Epsilon_dp has no influence on it.
constexpr double null_limit_dp = 1.0E-8;

// Saturating conversion of an already rounded value to int32.
template <class R>
int32_t to_int32_saturated(R r) {
  // NaN fails both range comparisons below and would reach the cast, where the conversion is
  // undefined, so it is mapped to the lowest int32 first.
  if (std::isnan(r)) return std::numeric_limits<int32_t>::min();
  // The bound is 2**31 with >=, not the int32 maximum: 2147483647 has no exact float form and
  // would itself round up to 2**31.
  if (r >= static_cast<R>(2147483648.0)) return std::numeric_limits<int32_t>::max();
  // Strictly less, because -2**31 is a valid int32 and converts exactly.
  if (r < static_cast<R>(-2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

// nint in the way the double integral test forms it: trunc(x +/- 0.5).
int32_t nint_by_half_shift(double x) {
  // Halves move away from zero: 2.5 gives trunc(3.0) = 3 and -2.5 gives -3. The addition itself
  // rounds, so 0.49999999999999994 becomes 1 here, while std::round, used by nint, gives 0.
  return to_int32_saturated(std::trunc(x >= 0.0 ? x + 0.5 : x - 0.5));
}

bool integral_sp(float x) {
  if (std::isnan(x)) return false;  // NaN is not an integral value
  // nint saturates, so a value far outside the int32 range is compared with the clamped limit:
  // 3.0e9 is measured against 2147483648 and fails for an ordinary tolerance.
  const float n = static_cast<float>(nint(x));
  return !(std::fabs(n - x) > Math_Tolerance.eps);
}

// The nearest integer passes through single precision before the comparison,
// so a double whose nearest integer is beyond 2**24 and not representable as a
// float is reported as not integral.
bool integral_dp(double x) {
  if (std::isnan(x)) return false;
  // For 16777217.0 the float step yields 16777216, so the difference is 1 and the value is
  // rejected for a tolerance below 1.
  const double n = static_cast<double>(static_cast<float>(nint_by_half_shift(x)));
  return !(std::fabs(n - x) > Math_Tolerance.eps_dp);
}

// The squares are formed in double, so that even the largest float components do not overflow and
// tiny ones do not vanish before the root.
double modulus_dp(std::complex<float> z) {
  const double re = z.real(), im = z.imag();
  return std::sqrt(re * re + im * im);
}

// Single-precision complex product without the library's NaN recovery, as the
// element test forms it.
std::complex<float> product_sp(std::complex<float> a, std::complex<float> b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// Walks column by column with 1-based indices and stops at the first failing element. A matrix
// without elements gives true.
template <class T, class Pred>
bool all_elements(Matrix_View<const T> m, Pred pred) {
  for (int32_t j = 1; j <= m.cols(); ++j)
    for (int32_t i = 1; i <= m.rows(); ++i)
      if (!pred(i, j, m(i, j))) return false;
  return true;
}

template <class T, class Pred>
bool all_elements(Vector_View<const T> v, Pred pred) {
  for (int32_t i = 1; i <= v.size(); ++i)
    if (!pred(v(i))) return false;
  return true;
}

// Compares the first n components only. A count of zero or less is equal by definition, while a
// count beyond either vector gives false before an element is read.
template <class T, class Same>
bool equal_vectors_n(Vector_View<const T> a, Vector_View<const T> b, int32_t n, Same same) {
  if (n <= 0) return true;
  if (n > a.size() || n > b.size()) return false;
  for (int32_t i = 1; i <= n; ++i)
    if (!same(a(i), b(i))) return false;
  return true;
}

// Compares the leading n x n block, so the matrices may be larger and of different shapes as long
// as both contain that block.
template <class T, class Same>
bool equal_matrices_n(Matrix_View<const T> a, Matrix_View<const T> b, int32_t n, Same same) {
  if (n <= 0) return true;
  if (n > a.rows() || n > a.cols() || n > b.rows() || n > b.cols()) return false;
  for (int32_t j = 1; j <= n; ++j)
    for (int32_t i = 1; i <= n; ++i)
      if (!same(a(i, j), b(i, j))) return false;
  return true;
}

// The test is one-sided: b may have more rows or columns than a, and the surplus is ignored. A 2 x
// 2 matrix can therefore equal a 3 x 3 one, but not with the arguments exchanged.
template <class T, class Same>
bool equal_matrices_full(Matrix_View<const T> a, Matrix_View<const T> b, Same same) {
  if (b.rows() < a.rows() || b.cols() < a.cols()) return false;
  return all_elements(a, [&](int32_t i, int32_t j, T x) { return same(x, b(i, j)); });
}

// Column i of limits holds the lower bound in row 1 and the upper bound in row 2 for component i;
// both bounds are inclusive.
template <class T>
bool in_limits(int32_t n, Matrix_View<const T> limits, Vector_View<const T> v) {
  if (n <= 0) return true;
  if (limits.rows() < 2 || limits.cols() < n || v.size() < n) return false;
  // The negated form makes a NaN in the value or in either bound count as outside.
  for (int32_t i = 1; i <= n; ++i)
    if (!(limits(1, i) <= v(i) && v(i) <= limits(2, i))) return false;
  return true;
}

bool same_int(int32_t x, int32_t y) { return x == y; }
// An absolute tolerance, independent of the size of x and y; a difference of exactly eps still
// counts as equal. The negated comparison also lets two equal infinities match, since their
// difference is NaN.
bool same_real(float x, float y) { return !(std::fabs(x - y) > Math_Tolerance.eps); }

}  // namespace

void Math_Error_State_Type::clear() {
  error = false;
  // The text keeps its full length and is filled with blanks, so readers always meet a fixed-width
  // field.
  message.assign(message_length, ' ');
}

void Math_Error_State_Type::set(const std::string& text) {
  error = true;
  // Longer text is cut to message_length; the resize that follows pads shorter text with blanks to
  // the same width.
  message = text.substr(0, message_length);
  message.resize(message_length, ' ');
}

float Get_Epsilon() { return Math_Tolerance.eps; }
// The value is stored unchecked in shared state and read at each later comparison. With a negative
// value even identical reals differ, because 0 > eps then holds.
void Set_Epsilon(float value) { Math_Tolerance.eps = value; }
// Takes the default from a freshly built Math_Tolerance_Type and leaves eps_dp as it is.
void Reset_Epsilon() { Math_Tolerance.eps = Math_Tolerance_Type{}.eps; }
double Get_Epsilon_dp() { return Math_Tolerance.eps_dp; }
void Set_Epsilon_dp(double value) { Math_Tolerance.eps_dp = value; }

// Halves round away from zero, as std::round does, and results beyond int32 are clamped.
int32_t nint(float x) { return to_int32_saturated(std::round(x)); }
int32_t nint(double x) { return to_int32_saturated(std::round(x)); }

// Drops the fraction toward zero: -2.7 gives -2.
int32_t int_part(double x) { return to_int32_saturated(std::trunc(x)); }

// Unlike the negated tests in this module, this direct comparison gives false for NaN.
bool Is_Zero_Value(float x) { return std::fabs(x) <= Math_Tolerance.eps; }

bool Is_Zero_Complex(std::complex<float> z) { return modulus_dp(z) <= Math_Tolerance.eps; }

bool Equal_Int_Vectors_N(Vector_View<const int32_t> a, Vector_View<const int32_t> b, int32_t n) {
  return equal_vectors_n(a, b, n, same_int);
}

// The sizes must agree first; two empty vectors are then equal through the n <= 0 rule.
bool Equal_Int_Vectors(Vector_View<const int32_t> a, Vector_View<const int32_t> b) {
  return a.size() == b.size() && equal_vectors_n(a, b, a.size(), same_int);
}

bool Equal_Real_Vectors(Vector_View<const float> a, Vector_View<const float> b, int32_t n) {
  return equal_vectors_n(a, b, n, same_real);
}

bool Equal_Real_Vectors_Full(Vector_View<const float> a, Vector_View<const float> b) {
  return a.size() == b.size() && equal_vectors_n(a, b, a.size(), same_real);
}

bool Equal_Int_Matrices(Matrix_View<const int32_t> a, Matrix_View<const int32_t> b, int32_t n) {
  return equal_matrices_n(a, b, n, same_int);
}

bool Equal_Int_Matrices_Full(Matrix_View<const int32_t> a, Matrix_View<const int32_t> b) {
  return equal_matrices_full(a, b, same_int);
}

bool Equal_Real_Matrices(Matrix_View<const float> a, Matrix_View<const float> b, int32_t n) {
  return equal_matrices_n(a, b, n, same_real);
}

bool Equal_Real_Matrices_Full(Matrix_View<const float> a, Matrix_View<const float> b) {
  return equal_matrices_full(a, b, same_real);
}

bool Is_Null_Int_Vector(Vector_View<const int32_t> v) {
  return all_elements(v, [](int32_t x) { return x == 0; });
}

// Uses the fixed limit, so changing the tolerance with Set_Epsilon does not alter the result.
bool Is_Null_Vector(Vector_View<const float> v) {
  return all_elements(v, [](float x) { return !(std::fabs(x) > null_limit_sp); });
}

bool Is_Null_Vector_dp(Vector_View<const double> v) {
  return all_elements(v, [](double x) { return !(std::fabs(x) > null_limit_dp); });
}

// The matrix need not be square: every element whose row and column differ must be zero.
bool Is_Diagonal_Int_Matrix(Matrix_View<const int32_t> m) {
  return all_elements(m, [](int32_t i, int32_t j, int32_t x) { return i == j || x == 0; });
}

bool Is_Diagonal_Matrix(Matrix_View<const float> m) {
  return all_elements(m, [](int32_t i, int32_t j, float x) {
    return i == j || !(std::fabs(x) > null_limit_sp);
  });
}

bool Is_Diagonal_Matrix_dp(Matrix_View<const double> m) {
  return all_elements(m, [](int32_t i, int32_t j, double x) {
    return i == j || !(std::fabs(x) > null_limit_dp);
  });
}

bool Is_Integral_Value(float x) { return integral_sp(x); }
bool Is_Integral_Value_dp(double x) { return integral_dp(x); }

bool Is_Integral_Vector(Vector_View<const float> v) { return all_elements(v, integral_sp); }
bool Is_Integral_Vector_dp(Vector_View<const double> v) { return all_elements(v, integral_dp); }

bool Is_Integral_Matrix(Matrix_View<const float> m) {
  return all_elements(m, [](int32_t, int32_t, float x) { return integral_sp(x); });
}

bool Is_Integral_Matrix_dp(Matrix_View<const double> m) {
  return all_elements(m, [](int32_t, int32_t, double x) { return integral_dp(x); });
}

bool In_Limits_Int(int32_t n, Matrix_View<const int32_t> limits, Vector_View<const int32_t> v) {
  return in_limits(n, limits, v);
}

bool In_Limits(int32_t n, Matrix_View<const float> limits, Vector_View<const float> v) {
  return in_limits(n, limits, v);
}

bool In_Limits_dp(int32_t n, Matrix_View<const double> limits, Vector_View<const double> v) {
  return in_limits(n, limits, v);
}

// Finds the first non-zero component of each vector, takes their ratio r, and requires a = r * b
// throughout. For (2,4,6) and (1,2,3) r is 2 and all differences vanish; opposite directions also
// pass, with r negative.
bool Int_Vectors_Collinear(Vector_View<const int32_t> a, Vector_View<const int32_t> b, int32_t n) {
  if (n <= 0) return true;
  if (n > a.size() || n > b.size()) return false;
  int32_t ia = 0, ib = 0;
  for (int32_t i = 1; i <= n && ia == 0; ++i)
    if (a(i) != 0) ia = i;
  for (int32_t i = 1; i <= n && ib == 0; ++i)
    if (b(i) != 0) ib = i;
  // Also rejects a zero vector paired with a non-zero one, since only one index is then still 0.
  if (ia != ib) return false;
  if (ia == 0) return true;  // two zero vectors
  const float r = static_cast<float>(a(ia)) / static_cast<float>(b(ib));
  // The tolerance absorbs the rounding of a ratio such as 1/3. It is measured on the scale of a,
  // so exchanging the vectors can change a borderline result.
  for (int32_t i = 1; i <= n; ++i)
    if (std::fabs(static_cast<float>(a(i)) - r * static_cast<float>(b(i))) > Math_Tolerance.eps)
      return false;
  return true;
}

bool Real_Vectors_Collinear(Vector_View<const float> a, Vector_View<const float> b, int32_t n) {
  if (n <= 0) return true;
  if (n > a.size() || n > b.size()) return false;
  const float tol = Math_Tolerance.eps;
  int32_t ia = 0, ib = 0;
  // Components within the tolerance are passed over as zero. With a non-negative tolerance the
  // divisor b(ib) is therefore never zero.
  for (int32_t i = 1; i <= n && ia == 0; ++i)
    if (std::fabs(a(i)) > tol) ia = i;
  for (int32_t i = 1; i <= n && ib == 0; ++i)
    if (std::fabs(b(i)) > tol) ib = i;
  if (ia != ib) return false;
  if (ia == 0) return true;
  const float r = a(ia) / b(ib);
  for (int32_t i = 1; i <= n; ++i)
    if (std::fabs(a(i) - b(i) * r) > tol) return false;
  return true;
}

// The common factor may be any complex number, so a pure phase counts as collinear: (1, i) and (i,
// -1) give c = -i.
bool Complex_Vectors_Collinear(Vector_View<const std::complex<float>> a,
                               Vector_View<const std::complex<float>> b, int32_t n) {
  if (n <= 0) return true;
  if (n > a.size() || n > b.size()) return false;
  const double tol = Math_Tolerance.eps;
  int32_t ia = 0, ib = 0;
  for (int32_t i = 1; i <= n && ia == 0; ++i)
    if (modulus_dp(a(i)) > tol) ia = i;
  for (int32_t i = 1; i <= n && ib == 0; ++i)
    if (modulus_dp(b(i)) > tol) ib = i;
  if (ia != ib) return false;
  if (ia == 0) return true;
  // c = a(ia) / b(ib), formed in double as a * conj(b) / |b|^2, rounded to single.
  const std::complex<double> za(a(ia)), zb(b(ib));
  // Not zero for a non-negative tolerance: the modulus of b(ib) exceeds it, and a float squared in
  // double does not underflow.
  const double nb = zb.real() * zb.real() + zb.imag() * zb.imag();
  const std::complex<double> cd = za * std::conj(zb) / nb;
  const std::complex<float> c(static_cast<float>(cd.real()), static_cast<float>(cd.imag()));
  for (int32_t i = 1; i <= n; ++i) {
    const std::complex<float> cb = product_sp(c, b(i));
    const std::complex<float> d(a(i).real() - cb.real(), a(i).imag() - cb.imag());
    if (modulus_dp(d) > tol) return false;
  }
  return true;
}

}  // namespace zorl
