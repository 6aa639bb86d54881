// The exact echelon pass over rational matrices and what rests on it: row
// echelon form, rank, and the diagonal form D = P M Q by alternating row and
// column passes.
#include <algorithm>
#include <utility>
#include <vector>

#include "crystlib/rational/zorl_rational_arithmetic.h"

namespace zorl {

namespace {

// Reduces rational matrices with exact row operations on 1-based views. One shared pass works in
// place: the echelon call uses it directly, and the rank call runs it on a copy and counts the
// rows left nonzero. The diagonal form runs it in turn on the matrix and on its transpose, while P
// and Q record the operations.
constexpr RATIONAL zero{0, 1};

// One echelon pass on a (r x c); every row interchange, negation and
// subtraction is applied to the same rows of p (r x r) when it is given.
void echelon_pass(Matrix_View<RATIONAL> a, Matrix_View<RATIONAL>* p) {
  const int32_t r = a.rows(), c = a.cols();
  auto exchange = [&](int32_t i, int32_t k) {
    if (i == k) return;
    for (int32_t j = 1; j <= c; ++j) std::swap(a(i, j), a(k, j));
    if (p)
      for (int32_t j = 1; j <= p->cols(); ++j) std::swap((*p)(i, j), (*p)(k, j));
  };
  int32_t e = 1, j = 1;
  while (e <= r && j <= c) {
    int32_t i = e;
    while (i <= r && a(i, j).numerator == 0) ++i;
    // A column that is zero from row e down has no pivot; only j moves on, so row e still waits
    // for one.
    if (i > r) {
      ++j;
      continue;
    }
    exchange(e, i);
    // After the exchange row i is zero in column j, so the search for the smallest nonzero
    // magnitude goes on from i + 1. The column (0, -3, 2) becomes (-3, 0, 2), then (2, 0, -3).
    for (int32_t k = i + 1; k <= r; ++k)
      if (a(k, j).numerator != 0 && Rational_Less(Rational_Abs(a(k, j)), Rational_Abs(a(e, j)))) exchange(e, k);
    // Pivots are made positive but not scaled to 1.
    if (Rational_Less(a(e, j), zero)) {
      for (int32_t k = 1; k <= c; ++k) a(e, k) = Rational_Negate(a(e, k));
      if (p)
        for (int32_t k = 1; k <= p->cols(); ++k) (*p)(e, k) = Rational_Negate((*p)(e, k));
    }
    // Entries above the pivot stay. With pivot 2 and entry -3, q is -3/2 and the entry becomes -3
    // + 3/2 * 2 = 0.
    for (int32_t k = e + 1; k <= r; ++k) {
      const RATIONAL q = Rational_Divide(a(k, j), a(e, j));
      if (q.numerator == 0) continue;
      for (int32_t l = 1; l <= c; ++l) a(k, l) = Rational_Subtract(a(k, l), Rational_Multiply(q, a(e, l)));
      if (p)
        for (int32_t l = 1; l <= p->cols(); ++l)
          (*p)(k, l) = Rational_Subtract((*p)(k, l), Rational_Multiply(q, (*p)(e, l)));
    }
    ++e;
    ++j;
  }
}

void set_identity(Matrix_View<RATIONAL> m) {
  for (int32_t j = 1; j <= m.cols(); ++j)
    for (int32_t i = 1; i <= m.rows(); ++i) m(i, j) = RATIONAL{i == j ? 1 : 0, 1};
}

void transpose_into(Matrix_View<const RATIONAL> from, Matrix_View<RATIONAL> to) {
  for (int32_t j = 1; j <= from.cols(); ++j)
    for (int32_t i = 1; i <= from.rows(); ++i) to(j, i) = from(i, j);
}

}  // namespace

void Rational_Echelon_Reduce(Matrix_View<RATIONAL> a) { echelon_pass(a, nullptr); }

void Rational_Matrix_Rank(Matrix_View<const RATIONAL> a, int32_t& rank) {
  rank = 0;
  if (a.rows() == 0 || a.cols() == 0) return;
  rt::Array<RATIONAL, 2> w(a.rows(), a.cols());
  for (int32_t j = 1; j <= a.cols(); ++j)
    for (int32_t i = 1; i <= a.rows(); ++i) w(i, j) = a(i, j);
  echelon_pass(w, nullptr);
  // In echelon form the nonzero rows are independent, so counting them gives the rank.
  int32_t zero_rows = 0;
  for (int32_t i = 1; i <= a.rows(); ++i) {
    bool zero_row = true;
    for (int32_t j = 1; j <= a.cols(); ++j)
      if (w(i, j).numerator != 0) zero_row = false;
    if (zero_row) ++zero_rows;
  }
  rank = a.rows() - zero_rows;
}

void Rational_SmithNormalForm(Matrix_View<const RATIONAL> m_in, int32_t m, int32_t n, Matrix_View<RATIONAL> d,
                              Matrix_View<RATIONAL> p, Matrix_View<RATIONAL> q) {
  // Sizes beyond the arguments passed would be read or written past them.
  if (m < 0 || n < 0 || m_in.rows() < m || m_in.cols() < n || d.rows() < m || d.cols() < n || p.rows() < m ||
      p.cols() < m || q.rows() < n || q.cols() < n) {
    Rational_Error_State.set("Error in Rational_SmithNormalForm: dimensions of the arguments are not compatible");
    return;
  }
  const Matrix_View<RATIONAL> dv(d.data(), m, n, d.row_stride(), d.col_stride());
  Matrix_View<RATIONAL> pv(p.data(), m, m, p.row_stride(), p.col_stride());
  Matrix_View<RATIONAL> qv(q.data(), n, n, q.row_stride(), q.col_stride());
  // P and Q are written before m_in is read, so m_in must not share storage with either.
  set_identity(pv);
  set_identity(qv);
  for (int32_t j = 1; j <= n; ++j)
    for (int32_t i = 1; i <= m; ++i) dv(i, j) = m_in(i, j);
  rt::Array<RATIONAL, 2> t(n, m);
  for (int32_t k = 0; k <= 100; ++k) {
    if (k % 2 == 0) {
      echelon_pass(dv, &pv);
    } else {
      transpose_into(dv, t);
      // Row operations on the transpose are column operations on D, so qv gathers the transpose of
      // Q.
      echelon_pass(t, &qv);
      transpose_into(t, dv);
    }
    if (Rational_Is_Diagonal_Matrix(dv)) {
      // Turns the gathered transpose into Q in place; each pair above and below the diagonal is
      // swapped once.
      for (int32_t j = 1; j <= n; ++j)
        for (int32_t i = j + 1; i <= n; ++i) std::swap(qv(i, j), qv(j, i));
      return;
    }
  }
  Rational_Error_State.set("Error in Rational_SmithNormalForm. Unable to diagonalize matrix.");
}

}  // namespace zorl
