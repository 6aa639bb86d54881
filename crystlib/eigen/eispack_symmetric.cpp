// Real symmetric matrices: Householder tridiagonalisation (full storage,
// full storage with the transformation accumulated, packed storage), the
// back-transformations of the eigenvectors, and the drivers RS, RSP, RST, RT
// and RSB.
#include <algorithm>
#include <cmath>
#include <vector>

#include "crystlib/eigen/eispack_internal.h"
#include "crystlib/eigen/zorl_eispack.h"

namespace zorl {

using eispack_detail::Mat;
using eispack_detail::sign_of;
using eispack_detail::Vec;

namespace {

// Steps 3.2 to 3.7 of the Householder row step: D(1..l) divided by scale,
// h its sum of squares, e(i) = scale g, u = (D(1..l-1), F - G) left in D.
// Returns h after its update h - f g.
double householder_vector(int32_t i, int32_t l, double scale, const Vec<double>& d,
                          const Vec<double>& e, const Vec<double>* e2) {
  double h = 0.0;
  for (int32_t k = 1; k <= l; ++k) {
    d(k) /= scale;
    h += d(k) * d(k);
  }
  if (e2 != nullptr) (*e2)(i) = scale * scale * h;
  const double f = d(l);
  const double g = -sign_of(std::sqrt(h), f);
  e(i) = scale * g;
  h -= f * g;
  d(l) = f - g;
  return h;
}

// Steps 3.8 (after p = C u is formed in e) and 3.9: p = p / h with
// f = p . u, then q = p - hh u in e. Returns hh.
double form_q(int32_t l, double h, const Vec<double>& d, const Vec<double>& e, bool half_form) {
  double f = 0.0;
  for (int32_t j = 1; j <= l; ++j) {
    e(j) /= h;
    f += e(j) * d(j);
  }
  const double hh = half_form ? (0.5 * f) / h : f / (h + h);
  for (int32_t j = 1; j <= l; ++j) e(j) -= hh * d(j);
  return hh;
}

}  // namespace

void HOUSE_TRIDIAG(int32_t n, double* a_, double* d_, double* e_, double* e2_) {
  if (n < 1) return;
  const Mat<double> a{a_, n, n};
  const Vec<double> d{d_, n}, e{e_, n}, e2{e2_, n};
  // The input diagonal is parked in row n while the rows above are reduced.
  for (int32_t i = 1; i <= n; ++i) d(i) = a(n, i);
  for (int32_t i = 1; i <= n; ++i) a(n, i) = a(i, i);
  for (int32_t i = n; i >= 1; --i) {
    const int32_t l = i - 1;
    if (l == 0) {
      e(1) = 0.0;
      e2(1) = 0.0;
      break;
    }
    double scale = 0.0;
    for (int32_t k = 1; k <= l; ++k) scale += std::fabs(d(k));
    if (scale == 0.0) {
      for (int32_t j = 1; j <= l; ++j) {
        d(j) = a(l, j);
        a(l, j) = a(i, j);
        a(i, j) = 0.0;
      }
      e(i) = 0.0;
      e2(i) = 0.0;
      continue;
    }
    const double h = householder_vector(i, l, scale, d, e, &e2);
    // p = A u, the lower triangle read along rows and down columns.
    for (int32_t j = 1; j <= l; ++j) e(j) = 0.0;
    for (int32_t j = 1; j <= l; ++j) {
      const double f = d(j);
      double g = e(j) + a(j, j) * f;
      for (int32_t k = j + 1; k <= l; ++k) {
        g += a(k, j) * d(k);
        e(k) += a(k, j) * f;
      }
      e(j) = g;
    }
    form_q(l, h, d, e, false);
    for (int32_t j = 1; j <= l; ++j) {
      const double f = d(j);
      const double g = e(j);
      for (int32_t k = j; k <= l; ++k) a(k, j) = a(k, j) - f * e(k) - g * d(k);
    }
    for (int32_t j = 1; j <= l; ++j) {
      const double f = d(j);
      d(j) = a(l, j);
      a(l, j) = a(i, j);
      a(i, j) = f * scale;
    }
  }
}

void HOUSE_TRIDIAG_ACCUM(int32_t n, const double* a_, double* d_, double* e_, double* z_) {
  if (n < 1) return;
  const Mat<const double> a{a_, n, n};
  const Mat<double> z{z_, n, n};
  const Vec<double> d{d_, n}, e{e_, n};
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = i; j <= n; ++j) z(j, i) = a(j, i);
    d(i) = a(n, i);
  }
  if (n > 1) {
    for (int32_t i = n; i >= 2; --i) {
      const int32_t l = i - 1;
      double scale = 0.0;
      for (int32_t k = 1; k <= l; ++k) scale += std::fabs(d(k));
      if (scale == 0.0) {
        e(i) = d(l);
        for (int32_t j = 1; j <= l; ++j) {
          d(j) = z(l, j);
          z(i, j) = 0.0;
          z(j, i) = 0.0;
        }
        d(i) = 0.0;
        continue;
      }
      const double h = householder_vector(i, l, scale, d, e, nullptr);
      for (int32_t j = 1; j <= l; ++j) e(j) = 0.0;
      for (int32_t j = 1; j <= l; ++j) {
        const double f = d(j);
        z(j, i) = f;
        double g = e(j) + z(j, j) * f;
        for (int32_t k = j + 1; k <= l; ++k) {
          g += z(k, j) * d(k);
          e(k) += z(k, j) * f;
        }
        e(j) = g;
      }
      form_q(l, h, d, e, true);
      for (int32_t j = 1; j <= l; ++j) {
        const double f = d(j);
        const double g = e(j);
        for (int32_t k = j; k <= l; ++k) z(k, j) = z(k, j) - f * e(k) - g * d(k);
        d(j) = z(l, j);
        z(i, j) = 0.0;
      }
      d(i) = h;
    }
    // Accumulation of the transformation matrices.
    for (int32_t i = 2; i <= n; ++i) {
      const int32_t l = i - 1;
      z(n, l) = z(l, l);
      z(l, l) = 1.0;
      const double h = d(i);
      if (h != 0.0) {
        for (int32_t k = 1; k <= l; ++k) d(k) = z(k, i) / h;
        for (int32_t j = 1; j <= l; ++j) {
          double g = 0.0;
          for (int32_t k = 1; k <= l; ++k) g += z(k, i) * z(k, j);
          for (int32_t k = 1; k <= l; ++k) z(k, j) -= g * d(k);
        }
      }
      for (int32_t k = 1; k <= l; ++k) z(k, i) = 0.0;
    }
  }
  for (int32_t i = 1; i <= n; ++i) d(i) = z(n, i);
  for (int32_t i = 1; i <= n - 1; ++i) z(n, i) = 0.0;
  z(n, n) = 1.0;
  e(1) = 0.0;
}

void HOUSE_TRIDIAG_PACKED(int32_t n, int32_t nv, double* a_, double* d_, double* e_, double* e2_) {
  if (n < 1) return;
  const Vec<double> a{a_, nv}, d{d_, n}, e{e_, n}, e2{e2_, n};
  for (int32_t i = n; i >= 1; --i) {
    const int32_t l = i - 1;
    int32_t iz = i * l / 2;
    double h = 0.0, scale = 0.0;
    if (l >= 1) {
      for (int32_t k = 1; k <= l; ++k) {
        ++iz;
        d(k) = a(iz);
        scale += std::fabs(d(k));
      }
    }
    if (l < 1 || scale == 0.0) {
      e(i) = 0.0;
      e2(i) = 0.0;
    } else {
      h = householder_vector(i, l, scale, d, e, &e2);
      a(iz) = scale * d(l);
      if (l != 1) {
        int32_t jk = 1;
        for (int32_t j = 1; j <= l; ++j) {
          const double f = d(j);
          double g = 0.0;
          for (int32_t k = 1; k <= j - 1; ++k) {
            g += a(jk) * d(k);
            e(k) += a(jk) * f;
            ++jk;
          }
          e(j) = g + a(jk) * f;
          ++jk;
        }
        form_q(l, h, d, e, false);
        jk = 1;
        for (int32_t j = 1; j <= l; ++j) {
          const double f = d(j);
          const double g = e(j);
          for (int32_t k = 1; k <= j; ++k) {
            a(jk) = a(jk) - f * e(k) - g * d(k);
            ++jk;
          }
        }
      }
    }
    d(i) = a(iz + 1);
    a(iz + 1) = scale * std::sqrt(h);
  }
}

void TRIDIAG_BACKTRANSFORM(int32_t n, const double* a_, const double* e_, int32_t m, double* z_) {
  if (m <= 0 || n < 2) return;
  const Mat<const double> a{a_, n, n};
  const Vec<const double> e{e_, n};
  const Mat<double> z{z_, n, m};
  for (int32_t i = 2; i <= n; ++i) {
    const int32_t l = i - 1;
    if (e(i) == 0.0) continue;
    for (int32_t j = 1; j <= m; ++j) {
      double s = 0.0;
      for (int32_t k = 1; k <= l; ++k) s += a(i, k) * z(k, j);
      // Two divisions: a(i, l) e(i) is minus the normaliser.
      s = (s / a(i, l)) / e(i);
      for (int32_t k = 1; k <= l; ++k) z(k, j) += s * a(i, k);
    }
  }
}

void TRIDIAG_BACKTRANSFORM_PACKED(int32_t n, int32_t nv, const double* a_, int32_t m, double* z_) {
  if (m <= 0 || n < 2) return;
  const Vec<const double> a{a_, nv};
  const Mat<double> z{z_, n, m};
  for (int32_t i = 2; i <= n; ++i) {
    const int32_t l = i - 1;
    const int32_t iz = i * l / 2;
    const double h = a(iz + i);
    if (h == 0.0) continue;
    for (int32_t j = 1; j <= m; ++j) {
      double s = 0.0;
      for (int32_t k = 1; k <= l; ++k) s += a(iz + k) * z(k, j);
      s = (s / h) / h;
      for (int32_t k = 1; k <= l; ++k) z(k, j) -= s * a(iz + k);
    }
  }
}

namespace {

void set_identity(int32_t n, double* z_) {
  const Mat<double> z{z_, n, n};
  for (int32_t j = 1; j <= n; ++j) {
    for (int32_t i = 1; i <= n; ++i) z(i, j) = 0.0;
    z(j, j) = 1.0;
  }
}

}  // namespace

namespace {

// The steps of RS on a matrix already checked.
void rs_steps(int32_t n, double* a, double* w, Eispack_Logical matz, double* z, int32_t& ierr) {
  std::vector<double> fv1(n), fv2(n);
  if (eispack_detail::is_true(matz)) {
    HOUSE_TRIDIAG_ACCUM(n, a, w, fv1.data(), z);
    TQL2(n, w, fv1.data(), z, ierr);
    if (ierr != 0) eispack_detail::record_failure(" RS - Fatal error!: Error return from TQL2");
  } else {
    HOUSE_TRIDIAG(n, a, w, fv1.data(), fv2.data());
    TQLRAT(n, w, fv2.data(), ierr);
    if (ierr != 0) eispack_detail::record_failure(" RS - Fatal error!: Error return from TQLRAT");
  }
}

// The steps of RSP on a packed matrix already checked.
void rsp_steps(int32_t n, int32_t nv, double* a, double* w, Eispack_Logical matz, double* z,
               int32_t& ierr) {
  std::vector<double> fv1(n), fv2(n);
  HOUSE_TRIDIAG_PACKED(n, nv, a, w, fv1.data(), fv2.data());
  if (eispack_detail::is_true(matz)) {
    set_identity(n, z);
    TQL2(n, w, fv1.data(), z, ierr);
    if (ierr != 0) {
      eispack_detail::record_failure(" RSP - Fatal error!: Error return from TQL2");
      return;
    }
    TRIDIAG_BACKTRANSFORM_PACKED(n, nv, a, n, z);
  } else {
    TQLRAT(n, w, fv2.data(), ierr);
    if (ierr != 0) eispack_detail::record_failure(" RSP - Fatal error!: Error return from TQLRAT");
  }
}

}  // namespace

void RS(int32_t n, double* a, double* w, Eispack_Logical matz, double* z, int32_t& ierr) {
  ierr = 0;
  if (n < 1) return;
  double largest = 0.0;
  if (eispack_detail::refuse_nonfinite(
          eispack_detail::scan_finite(a, n, n, eispack_detail::Lower_Rows{n}, largest),
          " RS - Fatal error!: NaN or infinite element in the matrix", ierr))
    return;
  // A badly scaled matrix is solved as a scaled copy; A keeps its values.
  eispack_detail::solve_scaled(a, static_cast<size_t>(n) * n, eispack_detail::safe_range_factor(largest), n, w,
                               [&](double* m) { rs_steps(n, m, w, matz, z, ierr); });
}

void RSP(int32_t n, int32_t nv, double* a, double* w, Eispack_Logical matz, double* z,
         int32_t& ierr) {
  ierr = 0;
  if (n < 1) return;
  // n(n+1)/2 in 64 bits: the test must not overflow for large orders.
  const int64_t count = static_cast<int64_t>(n) * (n + 1) / 2;
  if (count > nv) {
    ierr = 20 * n;
    eispack_detail::record_failure(" RSP - Fatal error!: NV too small");
    return;
  }
  double largest = 0.0;
  if (eispack_detail::refuse_nonfinite(
          eispack_detail::scan_finite(a, count, 1, eispack_detail::All_Rows{int32_t(count)}, largest),
          " RSP - Fatal error!: NaN or infinite element in the matrix", ierr))
    return;
  // The packed matrix is overwritten in any case, so it is scaled in place.
  const double factor = eispack_detail::safe_range_factor(largest);
  if (factor != 1.0)
    for (int64_t k = 0; k < count; ++k) a[k] *= factor;
  rsp_steps(n, nv, a, w, matz, z, ierr);
  if (factor != 1.0) eispack_detail::unscale(n, w, factor);
}

void RST(int32_t n, double* w, double* e, Eispack_Logical matz, double* z, int32_t& ierr) {
  ierr = 0;
  if (n < 1) return;
  // The diagonal w(1..n) and the subdiagonal e(2..n); e(1) is not read.
  double largest = 0.0;
  const bool finite =
      eispack_detail::scan_finite(w, n, 1, eispack_detail::All_Rows{n}, largest) &&
      eispack_detail::scan_finite(e + 1, n, 1, eispack_detail::All_Rows{n - 1}, largest);
  if (eispack_detail::refuse_nonfinite(
          finite, " RST - Fatal error!: NaN or infinite element in the matrix", ierr))
    return;
  // w and e are overwritten in any case, so they are scaled in place.
  const double factor = eispack_detail::safe_range_factor(largest);
  if (factor != 1.0)
    for (int32_t k = 0; k < n; ++k) {
      w[k] *= factor;
      if (k > 0) e[k] *= factor;
    }
  if (eispack_detail::is_true(matz)) {
    set_identity(n, z);
    IMTQL2(n, w, e, z, ierr);
    if (ierr != 0) eispack_detail::record_failure(" RST - Fatal error!: Error return from IMTQL2");
  } else {
    IMTQL1(n, w, e, ierr);
    if (ierr != 0) eispack_detail::record_failure(" RST - Fatal error!: Error return from IMTQL1");
  }
  if (factor != 1.0) eispack_detail::unscale(n, w, factor);
}

void RT(int32_t n, const double* a, double* w, Eispack_Logical matz, double* z, int32_t& ierr) {
  ierr = 0;
  if (n >= 1) {
    // Column 1 holds the subdiagonal (rows 2..n), column 2 the diagonal,
    // column 3 the superdiagonal (rows 1..n-1).
    double largest = 0.0;
    const bool finite = eispack_detail::scan_finite(a + 1, n, 1, eispack_detail::All_Rows{n - 1}, largest) &&
                        eispack_detail::scan_finite(a + n, n, 1, eispack_detail::All_Rows{n}, largest) &&
                        eispack_detail::scan_finite(a + 2 * static_cast<size_t>(n), n, 1,
                                                    eispack_detail::All_Rows{n - 1}, largest);
    if (eispack_detail::refuse_nonfinite(
            finite, " RT - Fatal error!: NaN or infinite element in the matrix", ierr))
      return;
  }
  std::vector<double> fv1(std::max(n, 1));
  if (eispack_detail::is_true(matz)) {
    FIGI2(n, a, w, fv1.data(), z, ierr);
    if (ierr != 0) {
      eispack_detail::record_failure(" RT - Fatal error!: Error return from FIGI2");
      return;
    }
    IMTQL2(n, w, fv1.data(), z, ierr);
    if (ierr != 0) eispack_detail::record_failure(" RT - Fatal error!: Error return from IMTQL2");
  } else {
    // The same array serves as e and e2, so it ends holding the square roots.
    FIGI(n, a, w, fv1.data(), fv1.data(), ierr);
    if (ierr != 0) {
      eispack_detail::record_failure(" RT - Fatal error!: Error return from FIGI");
      return;
    }
    IMTQL1(n, w, fv1.data(), ierr);
    if (ierr != 0) eispack_detail::record_failure(" RT - Fatal error!: Error return from IMTQL1");
  }
}

void RSB(int32_t n, int32_t mb, double* a, double* w, Eispack_Logical matz, double* z,
         int32_t& ierr) {
  ierr = 0;
  if (mb < 1) {
    ierr = 12 * n;
    eispack_detail::record_failure(" RSB - Fatal error!: MB <= 0");
    return;
  }
  if (n < mb) {
    ierr = 12 * n;
    eispack_detail::record_failure(" RSB - Fatal error!: N < MB");
    return;
  }
  // Column c of the band storage holds rows mb - c + 1 .. n.
  double largest = 0.0;
  const auto band_rows = [&](int32_t c) { return std::pair<int32_t, int32_t>{mb - c + 1, n}; };
  if (eispack_detail::refuse_nonfinite(
          eispack_detail::scan_finite(a, n, mb, band_rows, largest),
          " RSB - Fatal error!: NaN or infinite element in the matrix", ierr))
    return;
  // The band is overwritten in any case, so it is scaled in place.
  const double factor = eispack_detail::safe_range_factor(largest);
  if (factor != 1.0)
    for (int32_t c = 1; c <= mb; ++c)
      for (int32_t i = mb - c + 1; i <= n; ++i) a[(i - 1) + static_cast<size_t>(c - 1) * n] *= factor;
  std::vector<double> e(n), e2(n);
  // The band reduction of BANDR: W holds the scaling vector during it.
  BANDR(n, mb, a, w, e.data(), e2.data(), matz, z);
  if (eispack_detail::is_true(matz)) {
    TQL2(n, w, e.data(), z, ierr);
    if (ierr != 0) eispack_detail::record_failure(" RSB - Fatal error!: Error return from TQL2");
  } else {
    TQLRAT(n, w, e2.data(), ierr);
    if (ierr != 0) eispack_detail::record_failure(" RSB - Fatal error!: Error return from TQLRAT");
  }
  if (factor != 1.0) eispack_detail::unscale(n, w, factor);
}

}  // namespace zorl
