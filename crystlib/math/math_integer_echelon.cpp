// Integer row echelon form (Euclidean pivots) and the diagonal form
// D = P A Q with unimodular P and Q, using only integer row operations.
// The system's 32-bit arithmetic may overflow without notice; here the row
// subtractions wrap (two's complement, through unsigned arithmetic) instead
// of being undefined, and magnitudes are compared in 64 bits.
#include <cstdlib>
#include <utility>
#include <vector>

#include "crystlib/math/zorl_math_general.h"

namespace zorl {

namespace {

int32_t wrap_sub_mul(int32_t x, int32_t q, int32_t y) {
  return static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(q) * static_cast<uint32_t>(y));
}
int32_t wrap_neg(int32_t x) { return static_cast<int32_t>(0u - static_cast<uint32_t>(x)); }
int64_t magnitude(int32_t x) { return std::llabs(static_cast<int64_t>(x)); }
// Quotient truncated towards zero; INT32_MIN / -1 wraps instead of trapping.
int32_t quotient(int32_t x, int32_t y) { return y == -1 ? wrap_neg(x) : x / y; }

// Row operations applied to a and, when given, to the same rows of t.
struct Rows {
  Matrix_View<int32_t> a;
  Matrix_View<int32_t>* t;
  void exchange(int32_t r, int32_t k) {
    if (r == k) return;
    for (int32_t j = 1; j <= a.cols(); ++j) std::swap(a(r, j), a(k, j));
    if (t)
      for (int32_t j = 1; j <= t->cols(); ++j) std::swap((*t)(r, j), (*t)(k, j));
  }
  void negate(int32_t r) {
    for (int32_t j = 1; j <= a.cols(); ++j) a(r, j) = wrap_neg(a(r, j));
    if (t)
      for (int32_t j = 1; j <= t->cols(); ++j) (*t)(r, j) = wrap_neg((*t)(r, j));
  }
  void subtract(int32_t k, int32_t q, int32_t r) {  // row k -= q * row r
    for (int32_t j = 1; j <= a.cols(); ++j) a(k, j) = wrap_sub_mul(a(k, j), q, a(r, j));
    if (t)
      for (int32_t j = 1; j <= t->cols(); ++j) (*t)(k, j) = wrap_sub_mul((*t)(k, j), q, (*t)(r, j));
  }
};

void echelon(Matrix_View<int32_t> a, Matrix_View<int32_t>* t) {
  Rows rows{a, t};
  const int32_t m = a.rows(), n = a.cols();
  int32_t r = 1, c = 1;
  while (r <= m && c <= n) {
    int32_t w = r;
    while (w <= m && a(w, c) == 0) ++w;
    if (w > m) {
      ++c;
      continue;
    }
    rows.exchange(r, w);
    for (int32_t k = w + 1; k <= m; ++k)
      if (a(k, c) != 0 && magnitude(a(k, c)) < magnitude(a(r, c))) rows.exchange(r, k);
    if (a(r, c) < 0) rows.negate(r);
    for (int32_t k = r + 1; k <= m; ++k) {
      const int32_t q = quotient(a(k, c), a(r, c));
      if (q != 0) rows.subtract(k, q, r);
    }
    bool cleared = true;
    for (int32_t k = r + 1; k <= m; ++k)
      if (a(k, c) != 0) cleared = false;
    if (cleared) {
      ++r;
      ++c;
    }
  }
}

bool off_diagonal_zero(Matrix_View<const int32_t> d) {
  for (int32_t j = 1; j <= d.cols(); ++j)
    for (int32_t i = 1; i <= d.rows(); ++i)
      if (i != j && d(i, j) != 0) return false;
  return true;
}

}  // namespace

void Int_Echelon_Reduce(Matrix_View<int32_t> a) { echelon(a, nullptr); }

// t needs at least the rows of a; a smaller t would be written past and is
// refused (nothing changes).
void Int_Echelon_With_Transform(Matrix_View<int32_t> a, Matrix_View<int32_t> t) {
  if (t.rows() < a.rows()) return;
  echelon(a, &t);
}

// d, p and q must be m x n, m x m and n x n; smaller ones are refused
// (nothing is written).
void Int_Diagonal_Form(Matrix_View<const int32_t> a, Matrix_View<int32_t> d, Matrix_View<int32_t> p,
                       Matrix_View<int32_t> q) {
  const int32_t m = a.rows(), n = a.cols();
  if (d.rows() < m || d.cols() < n || p.rows() < m || p.cols() < m || q.rows() < n || q.cols() < n) return;
  const auto dv = Matrix_View<int32_t>(d.data(), m, n, d.row_stride(), d.col_stride());
  const auto pv = Matrix_View<int32_t>(p.data(), m, m, p.row_stride(), p.col_stride());
  const auto qv = Matrix_View<int32_t>(q.data(), n, n, q.row_stride(), q.col_stride());
  for (int32_t j = 1; j <= m; ++j)
    for (int32_t i = 1; i <= m; ++i) pv(i, j) = (i == j) ? 1 : 0;
  for (int32_t j = 1; j <= n; ++j)
    for (int32_t i = 1; i <= n; ++i) qv(i, j) = (i == j) ? 1 : 0;
  for (int32_t j = 1; j <= n; ++j)
    for (int32_t i = 1; i <= m; ++i) dv(i, j) = a(i, j);
  std::vector<int32_t> work(static_cast<size_t>(m) * static_cast<size_t>(n));
  const auto wt = Matrix_View<int32_t>::column_major(work.data(), n, m);
  for (int32_t pass = 0;; ++pass) {
    if (pass % 2 == 0) {
      Matrix_View<int32_t> pp = pv;
      echelon(dv, &pp);
      for (int32_t j = 1; j <= n; ++j)
        for (int32_t i = 1; i <= m; ++i) wt(j, i) = dv(i, j);
    } else {
      Matrix_View<int32_t> qq = qv;
      echelon(wt, &qq);
      for (int32_t j = 1; j <= n; ++j)
        for (int32_t i = 1; i <= m; ++i) dv(i, j) = wt(j, i);
    }
    if (off_diagonal_zero(dv)) break;
  }
  for (int32_t j = 1; j <= n; ++j)
    for (int32_t i = j + 1; i <= n; ++i) std::swap(qv(i, j), qv(j, i));
}

}  // namespace zorl
