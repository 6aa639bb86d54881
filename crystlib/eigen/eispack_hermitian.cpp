// Complex Hermitian matrices: Householder reduction to real symmetric
// tridiagonal form (two-array and one-array storage), the back-transformation
// of the eigenvectors, and the drivers CH and CH3.
#include <cmath>
#include <vector>

#include "crystlib/eigen/eispack_internal.h"
#include "crystlib/eigen/zorl_eispack.h"

namespace zorl {

using eispack_detail::Mat;
using eispack_detail::Vec;

namespace {

// Forms the vector p of one reduction step, p(j) = (A u)(j) / h in e(j) (real
// parts) and tau(2, j) (imaginary parts), and returns f = sum of
// e(j) ur(j) - tau(2, j) ui(j). The elements of p are independent of each
// other and run as a parallel loop; f is summed per thread and the partial
// sums are added in a critical section, so its last bits may depend on the
// number of threads.
template <class Element>
double form_p(int32_t l, double h, const Vec<double>& e, const Mat<double>& tau,
              const Element& element) {
  double f = 0.0;
#pragma omp parallel num_threads(eispack_detail::loop_threads(l, 4.0 * l))
  {
    double partial = 0.0;
#pragma omp for schedule(static) nowait
    for (int32_t j = 1; j <= l; ++j) {
      double g = 0.0, gi = 0.0, ur = 0.0, ui = 0.0;
      element(j, g, gi, ur, ui);
      e(j) = g / h;
      tau(2, j) = gi / h;
      partial += e(j) * ur - tau(2, j) * ui;
    }
#pragma omp critical(eispack_hermitian_f)
    f += partial;
  }
  return f;
}

// Applies the phases and the stored Householder reflections to m vectors:
// re(i, k) and im(i, k) are the real and imaginary parts of the vector of step
// i (k < i), norm(i) its normalising value.
template <class Re, class Im, class Norm>
void hermitian_back(int32_t n, const Mat<const double>& tau, int32_t m, const Mat<double>& zr,
                    const Mat<double>& zi, const Re& re, const Im& im, const Norm& norm) {
  if (m <= 0) return;
  for (int32_t j = 1; j <= m; ++j) {
    for (int32_t k = 1; k <= n; ++k) {
      zi(k, j) = -(zr(k, j) * tau(2, k));
      zr(k, j) = zr(k, j) * tau(1, k);
    }
  }
  if (n == 1) return;
  for (int32_t i = 2; i <= n; ++i) {
    const int32_t l = i - 1;
    const double h = norm(i);
    if (h == 0.0) continue;
#pragma omp parallel for schedule(static) num_threads(eispack_detail::loop_threads(m, 8.0 * l))
    for (int32_t j = 1; j <= m; ++j) {
      double s = 0.0, si = 0.0;
      for (int32_t k = 1; k <= l; ++k) {
        s = s + re(i, k) * zr(k, j) - im(i, k) * zi(k, j);
        si = si + re(i, k) * zi(k, j) + im(i, k) * zr(k, j);
      }
      // Two divisions by h, so that h^2 cannot underflow.
      s = (s / h) / h;
      si = (si / h) / h;
      for (int32_t k = 1; k <= l; ++k) {
        zr(k, j) = zr(k, j) - s * re(i, k) - si * im(i, k);
        zi(k, j) = zi(k, j) - si * re(i, k) + s * im(i, k);
      }
    }
  }
}

}  // namespace

namespace {

// One row i of the Householder reduction, common to both storage forms:
// re(i, k) and im(i, k) (k < i) are the real and imaginary parts of the
// row's elements left of the diagonal; element(j, g, gi, ur, ui) forms the
// sums of (A u)(j) for the parallel loop, update(j, fr, gj, fi, gi) applies
// the rank-two update to row j of the leading block. Returns h; scale is set.
template <class Re, class Im, class Element, class Update>
double reduce_row(int32_t i, const Vec<double>& e, const Vec<double>& e2, const Mat<double>& tau,
                  const Re& re, const Im& im, const Element& element, const Update& update,
                  double& scale) {
  const int32_t l = i - 1;
  double h = 0.0;
  scale = 0.0;
  if (l < 1) {
    e(i) = 0.0;
    e2(i) = 0.0;
    return h;
  }
  for (int32_t k = 1; k <= l; ++k) scale += std::fabs(re(i, k)) + std::fabs(im(i, k));
  if (scale == 0.0) {
    tau(1, l) = 1.0;
    tau(2, l) = 0.0;
    e(i) = 0.0;
    e2(i) = 0.0;
    return h;
  }
  for (int32_t k = 1; k <= l; ++k) {
    re(i, k) /= scale;
    im(i, k) /= scale;
    h += re(i, k) * re(i, k) + im(i, k) * im(i, k);
  }
  e2(i) = scale * scale * h;
  double g = std::sqrt(h);
  e(i) = scale * g;
  double f = SAFE_HYPOT(re(i, l), im(i, l));
  double si;
  bool reduce = true;
  if (f != 0.0) {
    tau(1, l) = (im(i, l) * tau(2, i) - re(i, l) * tau(1, i)) / f;
    si = (re(i, l) * tau(2, i) + im(i, l) * tau(1, i)) / f;
    h += f * g;
    g = 1.0 + g / f;
    re(i, l) *= g;
    im(i, l) *= g;
    if (l == 1) reduce = false;
  } else {
    tau(1, l) = -tau(1, i);
    si = tau(2, i);
    re(i, l) = g;
  }
  if (reduce) {
    f = form_p(l, h, e, tau, element);
    const double hh = f / (h + h);
    for (int32_t j = 1; j <= l; ++j) {
      const double fr = re(i, j);
      const double gj = e(j) - hh * fr;
      e(j) = gj;
      const double fi = -im(i, j);
      const double gi = tau(2, j) - hh * fi;
      tau(2, j) = -gi;
      update(j, fr, gj, fi, gi);
    }
  }
  for (int32_t k = 1; k <= l; ++k) {
    re(i, k) *= scale;
    im(i, k) *= scale;
  }
  tau(2, l) = -si;
  return h;
}

}  // namespace

void HTRIDI(int32_t n, double* ar_, double* ai_, double* d_, double* e_, double* e2_,
            double* tau_) {
  if (n < 1) return;
  const Mat<double> ar{ar_, n, n}, ai{ai_, n, n}, tau{tau_, 2, n};
  const Vec<double> d{d_, n}, e{e_, n}, e2{e2_, n};
  tau(1, n) = 1.0;
  tau(2, n) = 0.0;
  for (int32_t i = 1; i <= n; ++i) d(i) = ar(i, i);
  for (int32_t i = n; i >= 1; --i) {
    const int32_t l = i - 1;
    double scale = 0.0;
    const double h = reduce_row(
        i, e, e2, tau, ar, ai,
        [&](int32_t j, double& g, double& gi, double& ur, double& ui) {
          for (int32_t k = 1; k <= j; ++k) {
            g = g + ar(j, k) * ar(i, k) + ai(j, k) * ai(i, k);
            gi = gi - ar(j, k) * ai(i, k) + ai(j, k) * ar(i, k);
          }
          for (int32_t k = j + 1; k <= l; ++k) {
            g = g + ar(k, j) * ar(i, k) - ai(k, j) * ai(i, k);
            gi = gi - ar(k, j) * ai(i, k) - ai(k, j) * ar(i, k);
          }
          ur = ar(i, j);
          ui = ai(i, j);
        },
        [&](int32_t j, double fr, double g, double fi, double gi) {
          for (int32_t k = 1; k <= j; ++k) {
            ar(j, k) = ar(j, k) - fr * e(k) - g * ar(i, k) + fi * tau(2, k) + gi * ai(i, k);
            ai(j, k) = ai(j, k) - fr * tau(2, k) - g * ai(i, k) - fi * e(k) - gi * ar(i, k);
          }
        },
        scale);
    // d(i) receives the diagonal of T, ar(i, i) gets the input diagonal back.
    const double hh = d(i);
    d(i) = ar(i, i);
    ar(i, i) = hh;
    ai(i, i) = scale * std::sqrt(h);
  }
}

void HTRID3(int32_t n, double* a_, double* d_, double* e_, double* e2_, double* tau_) {
  if (n < 1) return;
  const Mat<double> a{a_, n, n}, tau{tau_, 2, n};
  const Vec<double> d{d_, n}, e{e_, n}, e2{e2_, n};
  tau(1, n) = 1.0;
  tau(2, n) = 0.0;
  // Imaginary parts of the strict lower triangle stand in the transposed
  // positions; the diagonal's zero imaginary parts take no storage.
  const auto re = [&](int32_t i, int32_t k) -> double& { return a(i, k); };
  const auto im = [&](int32_t i, int32_t k) -> double& { return a(k, i); };
  for (int32_t i = n; i >= 1; --i) {
    const int32_t l = i - 1;
    double scale = 0.0;
    const double h = reduce_row(
        i, e, e2, tau, re, im,
        [&](int32_t j, double& g, double& gi, double& ur, double& ui) {
          for (int32_t k = 1; k <= j - 1; ++k) {
            g = g + a(j, k) * a(i, k) + a(k, j) * a(k, i);
            gi = gi - a(j, k) * a(k, i) + a(k, j) * a(i, k);
          }
          g = g + a(j, j) * a(i, j);
          gi = gi - a(j, j) * a(j, i);
          for (int32_t k = j + 1; k <= l; ++k) {
            g = g + a(k, j) * a(i, k) - a(j, k) * a(k, i);
            gi = gi - a(k, j) * a(k, i) - a(j, k) * a(i, k);
          }
          ur = a(i, j);
          ui = a(j, i);
        },
        [&](int32_t j, double fr, double g, double fi, double gi) {
          a(j, j) = a(j, j) - 2.0 * (fr * g + fi * gi);
          for (int32_t k = 1; k <= j - 1; ++k) {
            a(j, k) = a(j, k) - fr * e(k) - g * a(i, k) + fi * tau(2, k) + gi * a(k, i);
            a(k, j) = a(k, j) - fr * tau(2, k) - g * a(k, i) - fi * e(k) - gi * a(i, k);
          }
        },
        scale);
    d(i) = a(i, i);
    a(i, i) = scale * std::sqrt(h);
  }
}

void HTRIBK(int32_t n, const double* ar_, const double* ai_, const double* tau_, int32_t m,
            double* zr_, double* zi_) {
  if (n < 1 || m <= 0) return;
  const Mat<const double> ar{ar_, n, n}, ai{ai_, n, n}, tau{tau_, 2, n};
  const Mat<double> zr{zr_, n, m}, zi{zi_, n, m};
  hermitian_back(
      n, tau, m, zr, zi, [&](int32_t i, int32_t k) { return ar(i, k); },
      [&](int32_t i, int32_t k) { return ai(i, k); }, [&](int32_t i) { return ai(i, i); });
}

void HTRIB3(int32_t n, const double* a_, const double* tau_, int32_t m, double* zr_,
            double* zi_) {
  if (n < 1 || m <= 0) return;
  const Mat<const double> a{a_, n, n}, tau{tau_, 2, n};
  const Mat<double> zr{zr_, n, m}, zi{zi_, n, m};
  hermitian_back(
      n, tau, m, zr, zi, [&](int32_t i, int32_t k) { return a(i, k); },
      [&](int32_t i, int32_t k) { return a(k, i); }, [&](int32_t i) { return a(i, i); });
}

namespace {

// The driver chain after the reduction: TQLRAT, or TQL2 on the identity and
// the back-transformation; failures recorded with the driver's own texts.
template <class Back>
void hermitian_solve(int32_t n, double* w, std::vector<double>& e, std::vector<double>& e2,
                     Eispack_Logical matz, double* zr_, int32_t& ierr, const char* tqlrat_message,
                     const char* tql2_message, const Back& back) {
  if (!eispack_detail::is_true(matz)) {
    TQLRAT(n, w, e2.data(), ierr);
    if (ierr != 0) eispack_detail::record_failure(tqlrat_message);
    return;
  }
  const Mat<double> zr{zr_, n, n};
  for (int32_t j = 1; j <= n; ++j) {
    for (int32_t i = 1; i <= n; ++i) zr(i, j) = 0.0;
    zr(j, j) = 1.0;
  }
  TQL2(n, w, e.data(), zr_, ierr);
  if (ierr != 0) {
    eispack_detail::record_failure(tql2_message);
    return;
  }
  back();
}

}  // namespace

namespace {

void ch_steps(int32_t n, double* ar, double* ai, double* w, Eispack_Logical matz, double* zr,
              double* zi, int32_t& ierr) {
  std::vector<double> e(n), e2(n), tau(2 * static_cast<size_t>(n));
  HTRIDI(n, ar, ai, w, e.data(), e2.data(), tau.data());
  // The texts of CH spell the routine names this way and have no final period.
  hermitian_solve(n, w, e, e2, matz, zr, ierr,
                  " CH - Fatal error!: Nonzero error return from TLQRAT",
                  " CH - Fatal error!: Nonzero error return from TLQ2",
                  [&] { HTRIBK(n, ar, ai, tau.data(), n, zr, zi); });
}

void ch3_steps(int32_t n, double* a, double* w, Eispack_Logical matz, double* zr, double* zi,
               int32_t& ierr) {
  std::vector<double> e(n), e2(n), tau(2 * static_cast<size_t>(n));
  HTRID3(n, a, w, e.data(), e2.data(), tau.data());
  hermitian_solve(n, w, e, e2, matz, zr, ierr,
                  " CH3 - Fatal error!: Nonzero error return from TQLRAT.",
                  " CH3 - Fatal error!: Nonzero error return from TQL2.",
                  [&] { HTRIB3(n, a, tau.data(), n, zr, zi); });
}

}  // namespace

void CH(int32_t n, double* ar, double* ai, double* w, Eispack_Logical matz, double* zr,
        double* zi, int32_t& ierr) {
  ierr = 0;
  if (n < 1) return;
  // The reduction reads the lower triangle of the real parts and the strict
  // lower triangle of the imaginary parts.
  double largest = 0.0;
  const bool finite =
      eispack_detail::scan_finite(ar, n, n, eispack_detail::Lower_Rows{n}, largest) &&
      eispack_detail::scan_finite(ai, n, n, eispack_detail::Strict_Lower_Rows{n}, largest);
  if (eispack_detail::refuse_nonfinite(
          finite, " CH - Fatal error!: NaN or infinite element in the matrix", ierr))
    return;
  const double factor = eispack_detail::safe_range_factor(largest);
  if (factor == 1.0) {
    ch_steps(n, ar, ai, w, matz, zr, zi, ierr);
    return;
  }
  // A badly scaled matrix is solved as a scaled copy; AR and AI keep their values.
  const size_t count = static_cast<size_t>(n) * n;
  std::vector<double> cr = eispack_detail::scaled_copy(ar, count, factor),
                      ci = eispack_detail::scaled_copy(ai, count, factor);
  ch_steps(n, cr.data(), ci.data(), w, matz, zr, zi, ierr);
  eispack_detail::unscale(n, w, factor);
}

void CH3(int32_t n, double* a, double* w, Eispack_Logical matz, double* zr, double* zi,
         int32_t& ierr) {
  ierr = 0;
  if (n < 1) return;
  // Real parts in the lower triangle, imaginary parts in the strict upper one.
  double largest = 0.0;
  if (eispack_detail::refuse_nonfinite(
          eispack_detail::scan_finite(a, n, n, eispack_detail::All_Rows{n}, largest),
          " CH3 - Fatal error!: NaN or infinite element in the matrix", ierr))
    return;
  eispack_detail::solve_scaled(a, static_cast<size_t>(n) * n, eispack_detail::safe_range_factor(largest), n, w,
                               [&](double* m) { ch3_steps(n, m, w, matz, zr, zi, ierr); });
}

}  // namespace zorl
