// Generalised real symmetric problems with a positive definite B: the
// Cholesky reductions to a standard problem (REDUC, REDUC2), the
// back-transformations (REBAK, REBAKB) and the drivers RSG, RSGAB, RSGBA.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/eigen/eispack_internal.h"
#include "crystlib/eigen/zorl_eispack.h"
#include "runtime/text.h"

namespace zorl {

using eispack_detail::Mat;
using eispack_detail::Vec;

namespace {

// Cholesky factorisation B = L L^T, L in dl and the strict lower triangle of
// b; only the upper triangle of b is read. Returns false at a pivot <= 0.
bool cholesky(int32_t n, const Mat<double>& b, const Vec<double>& dl) {
  for (int32_t i = 1; i <= n; ++i) {
    double y = 0.0;
    for (int32_t j = i; j <= n; ++j) {
      double x = b(i, j);
      for (int32_t k = 1; k <= i - 1; ++k) x -= b(i, k) * b(j, k);
      if (j == i) {
        if (x <= 0.0) return false;
        y = std::sqrt(x);
        dl(i) = y;
      } else {
        b(j, i) = x / y;
      }
    }
  }
  return true;
}

// Steps 1 and 2 of both reductions: factorise unless the factor is supplied
// (n < 0). Records the failure with the routine's own text.
bool factor_or_fail(int32_t n, const Mat<double>& b, const Vec<double>& dl, int32_t& ierr,
                    const char* message) {
  ierr = 0;
  if (n < 0) return true;
  if (cholesky(n, b, dl)) return true;
  eispack_detail::record_failure(message);
  ierr = 7 * n + 1;
  return false;
}

}  // namespace

void REDUC(int32_t n, double* a_, double* b_, double* dl_, int32_t& ierr) {
  const int32_t nn = std::abs(n);
  const Mat<double> a{a_, nn, nn}, b{b_, nn, nn};
  const Vec<double> dl{dl_, nn};
  if (!factor_or_fail(n, b, dl, ierr,
                      " REDUC - Fatal error!: The matrix is not positive definite.."))
    return;
  // Transpose of the upper triangle of L^-1 A into the lower triangle of A.
  for (int32_t i = 1; i <= nn; ++i) {
    const double y = dl(i);
    for (int32_t j = i; j <= nn; ++j) {
      double x = a(i, j);
      for (int32_t k = 1; k <= i - 1; ++k) x -= b(i, k) * a(j, k);
      a(j, i) = x / y;
    }
  }
  // Premultiply by L^-1 and overwrite.
  for (int32_t j = 1; j <= nn; ++j) {
    for (int32_t i = j; i <= nn; ++i) {
      double x = a(i, j);
      for (int32_t k = j; k <= i - 1; ++k) x -= a(k, j) * b(i, k);
      for (int32_t k = 1; k <= j - 1; ++k) x -= a(j, k) * b(i, k);
      a(i, j) = x / dl(i);
    }
  }
}

void REDUC2(int32_t n, double* a_, double* b_, double* dl_, int32_t& ierr) {
  const int32_t nn = std::abs(n);
  const Mat<double> a{a_, nn, nn}, b{b_, nn, nn};
  const Vec<double> dl{dl_, nn};
  if (!factor_or_fail(n, b, dl, ierr,
                      " REDUC2 - Fatal error!: The matrix is not positive definite."))
    return;
  // Lower triangle of A L into the lower triangle of A.
  for (int32_t i = 1; i <= nn; ++i) {
    for (int32_t j = 1; j <= i; ++j) {
      double x = a(j, i) * dl(j);
      for (int32_t k = j + 1; k <= i; ++k) x += a(k, i) * b(k, j);
      for (int32_t k = i + 1; k <= nn; ++k) x += a(i, k) * b(k, j);
      a(i, j) = x;
    }
  }
  // Premultiply by L^T and overwrite.
  for (int32_t i = 1; i <= nn; ++i) {
    const double y = dl(i);
    for (int32_t j = 1; j <= i; ++j) {
      double x = y * a(i, j);
      for (int32_t k = i + 1; k <= nn; ++k) x += a(k, j) * b(k, i);
      a(i, j) = x;
    }
  }
}

void REBAK(int32_t n, const double* b_, const double* dl_, int32_t m, double* z_) {
  if (m <= 0 || n <= 0) return;
  const Mat<const double> b{b_, n, n};
  const Vec<const double> dl{dl_, n};
  const Mat<double> z{z_, n, m};
  // Each vector on its own: back-substitution with L^T.
#pragma omp parallel for schedule(static) num_threads(eispack_detail::loop_threads(m, 0.5 * n * n))
  for (int32_t j = 1; j <= m; ++j) {
    for (int32_t i = n; i >= 1; --i) {
      double s = 0.0;
      for (int32_t k = i + 1; k <= n; ++k) s += b(k, i) * z(k, j);
      z(i, j) = (z(i, j) - s) / dl(i);
    }
  }
}

void REBAKB(int32_t n, const double* b_, const double* dl_, int32_t m, double* z_) {
  if (m <= 0 || n <= 0) return;
  const Mat<const double> b{b_, n, n};
  const Vec<const double> dl{dl_, n};
  const Mat<double> z{z_, n, m};
  // Each vector on its own: multiplication by L from the last row up.
#pragma omp parallel for schedule(static) num_threads(eispack_detail::loop_threads(m, 0.5 * n * n))
  for (int32_t j = 1; j <= m; ++j) {
    for (int32_t i = n; i >= 1; --i) {
      double s = 0.0;
      for (int32_t k = 1; k <= i - 1; ++k) s += b(i, k) * z(k, j);
      z(i, j) = dl(i) * z(i, j) + s;
    }
  }
}

namespace {

using Reduction = void (*)(int32_t, double*, double*, double*, int32_t&);
using Back = void (*)(int32_t, const double*, const double*, int32_t, double*);

struct Generalised_Texts {
  const char* reduction_prefix;  // followed by the reduction's own message
  const char* tqlrat;
  const char* tql2;
  const char* nonfinite;
};

void generalised_driver(int32_t n, double* a, double* b, double* w, Eispack_Logical matz,
                        double* z, int32_t& ierr, Reduction reduce, Back back,
                        const Generalised_Texts& texts) {
  ierr = 0;
  if (n < 1) return;
  // The reductions read the upper triangles of A and B.
  double largest = 0.0;
  const bool finite = eispack_detail::scan_finite(a, n, n, eispack_detail::Upper_Rows{}, largest) &&
                      eispack_detail::scan_finite(b, n, n, eispack_detail::Upper_Rows{}, largest);
  if (eispack_detail::refuse_nonfinite(finite, texts.nonfinite, ierr)) return;
  std::vector<double> fv1(n), fv2(n);
  reduce(n, a, b, fv2.data(), ierr);
  if (ierr != 0) {
    // The reduction has stored its own message; it follows the prefix.
    eispack_detail::record_failure(std::string(texts.reduction_prefix) +
                                   rt::trim(Eispack_Error_State.Message));
    return;
  }
  if (!eispack_detail::is_true(matz)) {
    HOUSE_TRIDIAG(n, a, w, fv1.data(), fv2.data());
    TQLRAT(n, w, fv2.data(), ierr);
    if (ierr != 0) eispack_detail::record_failure(texts.tqlrat);
    return;
  }
  HOUSE_TRIDIAG_ACCUM(n, a, w, fv1.data(), z);
  TQL2(n, w, fv1.data(), z, ierr);
  if (ierr != 0) {
    eispack_detail::record_failure(texts.tql2);
    return;
  }
  back(n, b, fv2.data(), n, z);
}

}  // namespace

void RSG(int32_t n, double* a, double* b, double* w, Eispack_Logical matz, double* z,
         int32_t& ierr) {
  generalised_driver(n, a, b, w, matz, z, ierr, REDUC, REBAK,
                     {" RSG - Fatal error!: Error return from REDUC: ",
                      " RSG - Warning!: Error return from TQLRAT",
                      " RSG - Fatal error!: Error return from TQL2",
                      " RSG - Fatal error!: NaN or infinite element in the matrix"});
}

void RSGAB(int32_t n, double* a, double* b, double* w, Eispack_Logical matz, double* z,
           int32_t& ierr) {
  generalised_driver(n, a, b, w, matz, z, ierr, REDUC2, REBAK,
                     {" RSGAB - Fatal error!: Error return from REDUC2 -> ",
                      " RSGAB - Fatal error!: Error return from TQLRAT",
                      " RSGAB - Fatal error!: Error return from TQL2",
                      " RSGAB - Fatal error!: NaN or infinite element in the matrix"});
}

void RSGBA(int32_t n, double* a, double* b, double* w, Eispack_Logical matz, double* z,
           int32_t& ierr) {
  generalised_driver(n, a, b, w, matz, z, ierr, REDUC2, REBAKB,
                     {" RSGBA - Fatal error!: Error return from REDUC2 -> ",
                      " RSGBA - Fatal error!: Error return from TQLRAT",
                      " RSGBA - Fatal error!: Error return from TQL2",
                      " RSGBA - Fatal error!: NaN or infinite element in the matrix"});
}

}  // namespace zorl
