// Vectors and matrices of RATIONAL: products, sums, extremes, tests,
// determinant and the two inverses.
#include <algorithm>
#include <limits>
#include <vector>

#include "crystlib/math/zorl_math_general.h"
#include "crystlib/rational/rational_internal.h"
#include "crystlib/rational/zorl_rational_arithmetic.h"

namespace zorl {

using namespace rational_detail;

namespace {

// Provides exact linear algebra on 1-based views of fractions, built on the scalar operations.
// Products share one accumulating loop, and the extremes share one index search that works on
// vectors and on matrices read column by column. The determinant expands recursively into minors.
// One inverse goes through double precision and converts back to fractions, while the other
// eliminates in exact arithmetic. Failures that are reported go to the shared
// Rational_Error_State, which callers have to check themselves.
constexpr RATIONAL zero{0, 1};

// Sum of a(i) b(i) over the first n elements of two strided runs.
template <class Get>
RATIONAL dot(int32_t n, Get get) {
  RATIONAL s = zero;
  for (int32_t i = 1; i <= n; ++i) {
    const auto [x, y] = get(i);
    // Each product and each partial sum is reduced and must itself fit in 64 bits, even when the
    // final sum is small.
    s = Rational_Add(s, Rational_Multiply(x, y));
  }
  return s;
}

// Index of the extreme element (first among equals), 0 when empty.
template <class Seq>
int32_t extreme(int32_t count, Seq at, bool largest) {
  if (count < 1) return 0;
  int32_t best = 1;
  for (int32_t k = 2; k <= count; ++k)
    if (largest ? Rational_Greater(at(k), at(best)) : Rational_Less(at(k), at(best))) best = k;
  return best;
}

// Stand for the extremes of an empty input. The negative one is -(2^63 - 1), not -2^63, so
// Rational_Abs and Rational_Negate can still represent its opposite.
constexpr RATIONAL most_negative{-std::numeric_limits<int64_t>::max(), 1};
constexpr RATIONAL most_positive{std::numeric_limits<int64_t>::max(), 1};

// Element k of a matrix searched column after column.
RATIONAL column_order(Matrix_View<const RATIONAL> a, int32_t k) {
  // With 3 rows, k = 5 gives row 4 % 3 + 1 = 2 and column 4 / 3 + 1 = 2.
  return a((k - 1) % a.rows() + 1, (k - 1) / a.rows() + 1);
}

std::array<int64_t, 2> matrix_location(Matrix_View<const RATIONAL> a, bool largest) {
  const int32_t k = extreme(a.rows() * a.cols(), [&](int32_t i) { return column_order(a, i); }, largest);
  // An empty matrix is reported as {0, 0}, which the value functions below test before indexing.
  if (k == 0) return {0, 0};
  return {(k - 1) % a.rows() + 1, (k - 1) / a.rows() + 1};
}

}  // namespace

// ---- Products and sums ----------------------------------------------------------

RATIONAL Rational_Dot_Product(Vector_View<const RATIONAL> a, Vector_View<const RATIONAL> b) {
  // The shorter vector sets the length; extra elements of the longer one are ignored.
  return dot(std::min(a.size(), b.size()), [&](int32_t i) { return std::pair{a(i), b(i)}; });
}

// Rows beyond those of m stay 0/1 (the product would read past m).
rt::Array<RATIONAL, 1> Rational_Matrix_Vector_Product(Matrix_View<const RATIONAL> m, Vector_View<const RATIONAL> v) {
  rt::Array<RATIONAL, 1> r(v.size());
  const int32_t c = std::min(v.size(), m.cols());
  for (int32_t i = 1; i <= std::min(c, m.rows()); ++i)
    r(i) = dot(c, [&](int32_t k) { return std::pair{m(i, k), v(k)}; });
  return r;
}

rt::Array<RATIONAL, 2> Rational_Matrix_Product(Matrix_View<const RATIONAL> a, Matrix_View<const RATIONAL> b) {
  rt::Array<RATIONAL, 2> c(a.rows(), b.cols());
  // When the inner sizes differ, only the common leading part is summed.
  const int32_t len = std::min(a.cols(), b.rows());
  for (int32_t j = 1; j <= b.cols(); ++j)
    for (int32_t k = 1; k <= a.rows(); ++k)
      c(k, j) = dot(len, [&](int32_t i) { return std::pair{a(k, i), b(i, j)}; });
  return c;
}

RATIONAL Rational_Sum(Vector_View<const RATIONAL> v) {
  RATIONAL s = zero;
  for (int32_t i = 1; i <= v.size(); ++i) s = Rational_Add(s, v(i));
  return s;
}

RATIONAL Trace(Matrix_View<const RATIONAL> a) {
  if (a.rows() != a.cols()) {
    // The 0/1 returned here equals a genuine zero trace, so only the error state tells them apart.
    Rational_Error_State.set("Error in Trace: matrix is not a square matrix!");
    return zero;
  }
  RATIONAL s = zero;
  for (int32_t i = 1; i <= a.rows(); ++i) s = Rational_Add(s, a(i, i));
  return s;
}

// ---- Extremes ------------------------------------------------------------------------

RATIONAL Rational_Maxval_Vector(Vector_View<const RATIONAL> v) {
  const int32_t k = Rational_Maxloc_Vector(v);
  return k == 0 ? most_negative : v(k);
}
RATIONAL Rational_Minval_Vector(Vector_View<const RATIONAL> v) {
  const int32_t k = Rational_Minloc_Vector(v);
  return k == 0 ? most_positive : v(k);
}
int32_t Rational_Maxloc_Vector(Vector_View<const RATIONAL> v) {
  return extreme(v.size(), [&](int32_t i) { return v(i); }, true);
}
int32_t Rational_Minloc_Vector(Vector_View<const RATIONAL> v) {
  return extreme(v.size(), [&](int32_t i) { return v(i); }, false);
}
RATIONAL Rational_Maxval_Matrix(Matrix_View<const RATIONAL> a) {
  const auto [i, j] = matrix_location(a, true);
  return i == 0 ? most_negative : a(static_cast<int32_t>(i), static_cast<int32_t>(j));
}
RATIONAL Rational_Minval_Matrix(Matrix_View<const RATIONAL> a) {
  const auto [i, j] = matrix_location(a, false);
  return i == 0 ? most_positive : a(static_cast<int32_t>(i), static_cast<int32_t>(j));
}
std::array<int64_t, 2> Rational_Maxloc_Matrix(Matrix_View<const RATIONAL> a) { return matrix_location(a, true); }
std::array<int64_t, 2> Rational_Minloc_Matrix(Matrix_View<const RATIONAL> a) { return matrix_location(a, false); }

// ---- Equality and tests ------------------------------------------------------------

bool Rational_Equal_Vectors(Vector_View<const RATIONAL> a, Vector_View<const RATIONAL> b) {
  // Sizes must agree, and two empty vectors are equal. Values are compared by cross product, so
  // 1/2 equals 2/4.
  if (a.size() != b.size()) return false;
  for (int32_t i = 1; i <= a.size(); ++i)
    if (!Rational_Equal(a(i), b(i))) return false;
  return true;
}

bool Rational_Equal_Matrices(Matrix_View<const RATIONAL> a, Matrix_View<const RATIONAL> b) {
  if (a.rows() != b.rows() || a.cols() != b.cols()) return false;
  for (int32_t j = 1; j <= a.cols(); ++j)
    for (int32_t i = 1; i <= a.rows(); ++i)
      if (!Rational_Equal(a(i, j), b(i, j))) return false;
  return true;
}

bool Rational_Is_Integer_Vector(Vector_View<const RATIONAL> v) {
  // The denominator is tested as stored: 2/1 passes but an unreduced 4/2 does not, so elements
  // should be in normal form. An empty vector passes.
  for (int32_t i = 1; i <= v.size(); ++i)
    if (v(i).denominator != 1) return false;
  return true;
}

bool Rational_Is_Null_Vector(Vector_View<const RATIONAL> v) {
  for (int32_t i = 1; i <= v.size(); ++i)
    if (v(i).numerator != 0) return false;
  return true;
}

bool Rational_Is_Integer_Matrix(Matrix_View<const RATIONAL> a) {
  for (int32_t j = 1; j <= a.cols(); ++j)
    if (!Rational_Is_Integer_Vector(a.column(j))) return false;
  return true;
}

bool Rational_Is_Diagonal_Matrix(Matrix_View<const RATIONAL> a) {
  // Rectangular matrices are accepted, and zeros on the diagonal do not matter; the diagonal form
  // relies on both.
  for (int32_t j = 1; j <= a.cols(); ++j)
    for (int32_t i = 1; i <= a.rows(); ++i)
      if (i != j && a(i, j).numerator != 0) return false;
  return true;
}

bool Rational_Collinear(Vector_View<const RATIONAL> a, Vector_View<const RATIONAL> b, int32_t n) {
  n = std::min({n, a.size(), b.size()});
  auto first_nonzero = [n](Vector_View<const RATIONAL> v) {
    for (int32_t i = 1; i <= n; ++i)
      if (v(i).numerator != 0) return i;
    return 0;
  };
  const int32_t ia = first_nonzero(a), ib = first_nonzero(b);
  // Collinear vectors have their first nonzero element at the same index. A null vector therefore
  // matches only another null vector.
  if (ia != ib) return false;
  if (ia == 0) return true;
  // For a = (0, 2, 4) and b = (0, 3, 6), lambda is 2/3 and the last check is 4 - 2/3 * 6 = 0.
  const RATIONAL lambda = Rational_Divide(a(ia), b(ia));
  for (int32_t i = 1; i <= n; ++i)
    if (Rational_Subtract(a(i), Rational_Multiply(lambda, b(i))).numerator != 0) return false;
  return true;
}

void Rational_Identity(int32_t n, Matrix_View<RATIONAL> m) {
  // Elements outside the leading n x n block keep their values.
  n = std::min({n, m.rows(), m.cols()});
  for (int32_t j = 1; j <= n; ++j)
    for (int32_t i = 1; i <= n; ++i) m(i, j) = RATIONAL{i == j ? 1 : 0, 1};
}

// ---- Determinant -----------------------------------------------------------------------

// A matrix with fewer columns than rows has no n x n block: 0/1.
RATIONAL Rational_Determinant(Matrix_View<const RATIONAL> a) {
  // Laplace expansion along the first row, so the work grows like n!. Columns beyond the n-th are
  // ignored.
  const int32_t n = a.rows();
  if (n < 1 || a.cols() < n) return zero;
  if (n == 1) return a(1, 1);
  // One buffer serves every minor of this level; each recursive call allocates its own smaller
  // one.
  std::vector<RATIONAL> minor(static_cast<size_t>(n - 1) * static_cast<size_t>(n - 1));
  const auto mv = Matrix_View<RATIONAL>::column_major(minor.data(), n - 1, n - 1);
  RATIONAL sum = zero, s{1, 1};
  for (int32_t j = 1; j <= n; ++j) {
    // Copies rows 2..n without column j; cc advances only for copied columns, which keeps the
    // minor packed.
    for (int32_t c = 1, cc = 1; c <= n; ++c) {
      if (c == j) continue;
      for (int32_t r = 2; r <= n; ++r) mv(r - 1, cc) = a(r, c);
      ++cc;
    }
    const RATIONAL term = Rational_Multiply(Rational_Multiply(s, a(1, j)), Rational_Determinant(mv));
    sum = Rational_Add(sum, term);
    // The cofactor sign alternates along the row: for [[1, 2], [3, 4]] the terms are 4 and -6, sum
    // -2.
    s = Rational_Negate(s);
  }
  return sum;
}

// ---- Inverses ------------------------------------------------------------------------------

void Rational_Inverse_Matrix(Matrix_View<const RATIONAL> a, Matrix_View<RATIONAL> b) {
  const int32_t n = a.rows();
  if (n != a.cols()) {
    Rational_Error_State.set("Error: the provided matrix is not square!");
    return;
  }
  // A result matrix too small for the inverse is refused rather than written past.
  if (b.rows() < n || b.cols() < n) {
    Rational_Error_State.set("Error: the result matrix is smaller than the provided matrix!");
    return;
  }
  // Clears an earlier error, so a flag set after the call comes from this inversion; the message
  // text is not cleared.
  Rational_Error_State.error = false;
  rt::Array<double, 2> x(n, n), y(n, n);
  for (int32_t j = 1; j <= n; ++j)
    for (int32_t i = 1; i <= n; ++i) x(i, j) = Rational_To_Double(a(i, j));
  bool singular = false;
  Matrix_Inverse_dp(x, y, singular);
  if (singular) {
    Rational_Error_State.set("Singular Matrix!");
    return;
  }
  // Each element is the continued-fraction approximation of a double, limited by Max_Denominator
  // and a tolerance of 1.0E-8, so it need not be the exact inverse. Since b is written only now, a
  // singular matrix leaves it unchanged.
  for (int32_t j = 1; j <= n; ++j)
    for (int32_t i = 1; i <= n; ++i) b(i, j) = from_double(y(i, j));
}

// The steps of the real full-pivot inverse in exact arithmetic. A matrix
// with fewer columns than rows, or a b smaller than it, is left alone.
void Rational_Inverse_Exact(Matrix_View<const RATIONAL> a, Matrix_View<RATIONAL> b) {
  const int32_t n = a.rows();
  if (a.cols() < n || b.rows() < n || b.cols() < n) return;
  for (int32_t j = 1; j <= n; ++j)
    for (int32_t i = 1; i <= n; ++i) b(i, j) = a(i, j);
  // L and M remember the pivot row and column of each step for the final unscrambling; entry 0 is
  // unused.
  std::vector<int32_t> L(static_cast<size_t>(n) + 1), M(static_cast<size_t>(n) + 1);
  for (int32_t k = 1; k <= n; ++k) {
    RATIONAL p = zero;
    L[k] = k;
    M[k] = k;
    // Takes the largest magnitude in the remaining block, the last one found among equals.
    for (int32_t i = k; i <= n; ++i)
      for (int32_t j = k; j <= n; ++j)
        if (Rational_Less_Equal_Int(Rational_Subtract(Rational_Abs(p), Rational_Abs(b(i, j))), 0)) {
          p = b(i, j);
          L[k] = i;
          M[k] = j;
        }
    // The row moved away changes sign, and the undo loop at the end reverses this. For [[1, 2],
    // [3, 4]] the pivot is 4 and the rows become [[3, 4], [-1, -2]].
    if (L[k] > k)
      for (int32_t j = 1; j <= n; ++j) {
        const RATIONAL h = b(k, j);
        b(k, j) = b(L[k], j);
        b(L[k], j) = Rational_Negate(h);
      }
    // The same for columns: the example becomes [[4, -3], [-2, 1]], with the pivot now at (k, k).
    if (M[k] > k)
      for (int32_t i = 1; i <= n; ++i) {
        const RATIONAL h = b(i, k);
        b(i, k) = b(i, M[k]);
        b(i, M[k]) = Rational_Negate(h);
      }
    const RATIONAL inv = Rational_Reciprocal(p);
    // The order of the next steps matters. The pivot column is scaled first, the rest is updated
    // with the pivot row still unscaled, and only then is that row scaled; scaling it earlier
    // would divide by the pivot twice.
    for (int32_t i = 1; i <= n; ++i)
      if (i != k) b(i, k) = Rational_Negate(Rational_Multiply(b(i, k), inv));
    for (int32_t i = 1; i <= n; ++i)
      for (int32_t j = 1; j <= n; ++j)
        if (i != k && j != k) b(i, j) = Rational_Add(Rational_Multiply(b(i, k), b(k, j)), b(i, j));
    for (int32_t j = 1; j <= n; ++j)
      if (j != k) b(k, j) = Rational_Multiply(b(k, j), inv);
    b(k, k) = inv;
  }
  // Exchanges are undone last to first. A row exchange in a becomes a column exchange in its
  // inverse and the reverse, so L now drives columns and M rows. The example goes from [[-1/2,
  // -3/2], [-1, -2]] to [[3/2, -1/2], [2, -1]] and then to the inverse [[-2, 1], [3/2, -1/2]].
  for (int32_t k = n; k >= 1; --k) {
    if (L[k] > k)
      for (int32_t j = 1; j <= n; ++j) {
        const RATIONAL h = b(j, k);
        b(j, k) = Rational_Negate(b(j, L[k]));
        b(j, L[k]) = h;
      }
    if (M[k] > k)
      for (int32_t j = 1; j <= n; ++j) {
        const RATIONAL h = b(k, j);
        b(k, j) = Rational_Negate(b(M[k], j));
        b(M[k], j) = h;
      }
  }
}

}  // namespace zorl
