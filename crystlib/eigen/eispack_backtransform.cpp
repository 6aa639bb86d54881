// Back-transformations after a real balancing (BALBAK) and after the
// symmetrisation of a nonsymmetric tridiagonal matrix (BAKVEC), and the
// symmetrisations themselves (FIGI, FIGI2).
#include <cmath>
#include <utility>

#include "crystlib/eigen/eispack_internal.h"
#include "crystlib/eigen/zorl_eispack.h"

namespace zorl {

using eispack_detail::Mat;
using eispack_detail::Vec;

// Scaling comes before the exchanges: the rows must be multiplied while still in balanced order,
// where scale(i) belongs to row i.
void BALBAK(int32_t n, int32_t low, int32_t igh, const double* scale_, int32_t m, double* z_) {
  if (m <= 0 || n < 1) return;
  const Vec<const double> scale{scale_, n};
  const Mat<double> z{z_, n, m};
  if (igh != low) {
    for (int32_t i = low; i <= igh; ++i) {
      const double s = scale(i);
      for (int32_t j = 1; j <= m; ++j) z(i, j) *= s;
    }
  }
  // The whole scale vector is handed over, since its entries outside low..igh are not used as
  // factors above.
  eispack_detail::undo_balance_exchanges(n, low, igh, scale, [&](int32_t i, int32_t k) {
    for (int32_t j = 1; j <= m; ++j) std::swap(z(i, j), z(k, j));
  });
}

// Expects e as left by FIGI and overwrites it with the running diagonal of the similarity, so a
// second call needs fresh e. With t(2,1) = 8 and t(1,3) = 2, e(2) = 4 becomes 1 * 4 / 2 = 2, the
// factor for row 2.
void BAKVEC(int32_t n, const double* t_, double* e_, int32_t m, double* z_, int32_t& ierr) {
  ierr = 0;
  if (m == 0 || n < 1) return;
  const Mat<const double> t{t_, n, 3};
  const Vec<double> e{e_, n};
  e(1) = 1.0;
  if (n == 1) return;
  for (int32_t i = 2; i <= n; ++i) {
    if (e(i) != 0.0) {
      e(i) = e(i - 1) * e(i) / t(i - 1, 3);
    } else if (t(i, 1) == 0.0 && t(i - 1, 3) == 0.0) {
      // Both couplings are zero, so a new independent block starts and its scale is free.
      e(i) = 1.0;
    } else {
      // z is still untouched here, but e(1..i-1) already holds factors.
      ierr = 2 * n + i;
      return;
    }
  }
  if (m < 0) return;
  const Mat<double> z{z_, n, m};
  for (int32_t j = 1; j <= m; ++j)
    for (int32_t i = 2; i <= n; ++i) z(i, j) *= e(i);
}

// Columns 1, 2 and 3 of t are the subdiagonal, diagonal and superdiagonal; row i pairs t(i, 1)
// with t(i-1, 3).
void FIGI(int32_t n, const double* t_, double* d_, double* e_, double* e2_, int32_t& ierr) {
  ierr = 0;
  if (n < 1) return;
  const Mat<const double> t{t_, n, 3};
  // e and e2 may be the same array: each product goes to e2(i) before e(i).
  const Vec<double> d{d_, n}, e{e_, n}, e2{e2_, n};
  e(1) = 0.0;
  e2(1) = 0.0;
  d(1) = t(1, 2);
  for (int32_t i = 2; i <= n; ++i) {
    const double p = t(i, 1) * t(i - 1, 3);
    e2(i) = p;
    // A negative product has no real square root, hence no real symmetric form.
    if (p < 0.0) {
      ierr = n + i;
      return;
    }
    if (p == 0.0) {
      if (t(i, 1) != 0.0 || t(i - 1, 3) != 0.0) {
        ierr = -(3 * n + i);
        return;
      }
      e(i) = 0.0;
    } else {
      e(i) = std::sqrt(p);
    }
    d(i) = t(i, 2);
  }
}

// Also builds the diagonal transformation in z, so BAKVEC is not needed afterwards.
void FIGI2(int32_t n, const double* t_, double* d_, double* e_, double* z_, int32_t& ierr) {
  ierr = 0;
  if (n < 1) return;
  const Mat<const double> t{t_, n, 3};
  const Vec<double> d{d_, n}, e{e_, n};
  const Mat<double> z{z_, n, n};
  for (int32_t j = 1; j <= n; ++j) {
    for (int32_t i = 1; i <= n; ++i) z(i, j) = 0.0;
    z(j, j) = 1.0;
  }
  e(1) = 0.0;
  d(1) = t(1, 2);
  for (int32_t i = 2; i <= n; ++i) {
    const double p = t(i, 1) * t(i - 1, 3);
    if (p < 0.0) {
      ierr = n + i;
      return;
    }
    if (p == 0.0) {
      // No diagonal scaling can make a zero and a non-zero element equal.
      if (t(i, 1) != 0.0 || t(i - 1, 3) != 0.0) {
        ierr = 2 * n + i;
        return;
      }
      e(i) = 0.0;
      z(i, i) = 1.0;
    } else {
      e(i) = std::sqrt(p);
      // Same recurrence as in BAKVEC, kept on the diagonal of z.
      z(i, i) = z(i - 1, i - 1) * e(i) / t(i - 1, 3);
    }
    d(i) = t(i, 2);
  }
}

}  // namespace zorl
