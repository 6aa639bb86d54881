// Singular value decomposition (SVD) and the least-squares preparation
// MINFIT: Householder bidiagonalisation and the Golub-Reinsch QR iteration,
// one core with the differences of the two routines as options.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "crystlib/eigen/eispack_internal.h"
#include "crystlib/eigen/zorl_eispack.h"

namespace zorl {

using eispack_detail::Mat;
using eispack_detail::sign_of;
using eispack_detail::Vec;

namespace {

// What one call decomposes and where the transformations go. SVD works in u
// (m x n) and accumulates V in v and U in u on request; MINFIT works in a,
// always accumulates V into a itself and applies the left transformations
// to the rows of b instead of forming U.
struct Svd_Problem {
  bool minfit = false;
  int32_t m = 0, n = 0;
  Mat<double> u{nullptr, 0, 0};
  bool matu = false;  // SVD: form U
  bool matv = false;  // accumulate V (always for MINFIT)
  Mat<double> v{nullptr, 0, 0};
  Mat<double> b{nullptr, 0, 0};  // MINFIT right-hand sides
  int32_t ip = 0;
};

// Rotation of a pair of left vectors: columns p, q of U (SVD) or rows p, q
// of B (MINFIT): (x_p, x_q) <- (x_p c + x_q s, -x_p s + x_q c).
void rotate_left(const Svd_Problem& pr, int32_t p, int32_t q, double c, double s) {
  if (!pr.minfit) {
    if (!pr.matu) return;
    for (int32_t j = 1; j <= pr.m; ++j) {
      const double y = pr.u(j, p), z = pr.u(j, q);
      pr.u(j, p) = y * c + z * s;
      pr.u(j, q) = -y * s + z * c;
    }
    return;
  }
  for (int32_t j = 1; j <= pr.ip; ++j) {
    const double y = pr.b(p, j), z = pr.b(q, j);
    pr.b(p, j) = y * c + z * s;
    pr.b(q, j) = -y * s + z * c;
  }
}

int32_t svd_core(const Svd_Problem& pr, const Vec<double>& w) {
  const int32_t m = pr.m, n = pr.n;
  const Mat<double>& u = pr.u;
  const Mat<double>& v = pr.v;
  std::vector<double> rv1_store(n);
  const Vec<double> rv1{rv1_store.data(), n};

  // Householder reduction to bidiagonal form.
  double g = 0.0, scale = 0.0, x = 0.0;
  int32_t l = 1;
  for (int32_t i = 1; i <= n; ++i) {
    l = i + 1;
    rv1(i) = scale * g;
    g = 0.0;
    double s = 0.0;
    scale = 0.0;
    if (i <= m) {
      for (int32_t k = i; k <= m; ++k) scale += std::fabs(u(k, i));
      if (scale != 0.0) {
        for (int32_t k = i; k <= m; ++k) {
          u(k, i) /= scale;
          s += u(k, i) * u(k, i);
        }
        const double f = u(i, i);
        g = -sign_of(std::sqrt(s), f);
        const double h = f * g - s;
        u(i, i) = f - g;
        if (!pr.minfit) {
          // Each column by one thread: the product is formed, then divided.
#pragma omp parallel for schedule(static) num_threads(eispack_detail::loop_threads(n - l + 1, 2.0 * (m - i + 1)))
          for (int32_t j = l; j <= n; ++j) {
            double sj = 0.0;
            for (int32_t k = i; k <= m; ++k) sj += u(k, i) * u(k, j);
            for (int32_t k = i; k <= m; ++k) u(k, j) += (sj * u(k, i)) / h;
          }
        } else {
          for (int32_t j = l; j <= n; ++j) {
            double sj = 0.0;
            for (int32_t k = i; k <= m; ++k) sj += u(k, i) * u(k, j);
            const double fj = sj / h;
            for (int32_t k = i; k <= m; ++k) u(k, j) += fj * u(k, i);
          }
          const Mat<double>& b = pr.b;
#pragma omp parallel for schedule(static) num_threads(eispack_detail::loop_threads(pr.ip, 2.0 * (m - i + 1)))
          for (int32_t j = 1; j <= pr.ip; ++j) {
            double sj = 0.0;
            for (int32_t k = i; k <= m; ++k) sj += u(k, i) * b(k, j);
            for (int32_t k = i; k <= m; ++k) b(k, j) += (sj * u(k, i)) / h;
          }
        }
        for (int32_t k = i; k <= m; ++k) u(k, i) *= scale;
      }
    }
    w(i) = scale * g;
    g = 0.0;
    s = 0.0;
    scale = 0.0;
    if (i <= m && i != n) {
      for (int32_t k = l; k <= n; ++k) scale += std::fabs(u(i, k));
      if (scale != 0.0) {
        for (int32_t k = l; k <= n; ++k) {
          u(i, k) /= scale;
          s += u(i, k) * u(i, k);
        }
        const double f = u(i, l);
        g = -sign_of(std::sqrt(s), f);
        const double h = f * g - s;
        u(i, l) = f - g;
        for (int32_t k = l; k <= n; ++k) rv1(k) = u(i, k) / h;
        if (i != m) {
          for (int32_t j = l; j <= m; ++j) {
            double sj = 0.0;
            for (int32_t k = l; k <= n; ++k) sj += u(j, k) * u(i, k);
            for (int32_t k = l; k <= n; ++k) u(j, k) += sj * rv1(k);
          }
        }
        for (int32_t k = l; k <= n; ++k) u(i, k) *= scale;
      }
    }
    x = std::max(x, std::fabs(w(i)) + std::fabs(rv1(i)));
  }

  // Accumulation of the right-hand transformations.
  if (pr.matv) {
    for (int32_t i = n; i >= 1; --i) {
      if (i < n) {
        if (g != 0.0) {
          for (int32_t j = l; j <= n; ++j) v(j, i) = (u(i, j) / u(i, l)) / g;
          for (int32_t j = l; j <= n; ++j) {
            double s = 0.0;
            for (int32_t k = l; k <= n; ++k) s += u(i, k) * v(k, j);
            for (int32_t k = l; k <= n; ++k) v(k, j) += s * v(k, i);
          }
        }
        for (int32_t j = l; j <= n; ++j) {
          v(i, j) = 0.0;
          v(j, i) = 0.0;
        }
      }
      v(i, i) = 1.0;
      g = rv1(i);
      l = i;
    }
  }

  // Accumulation of the left-hand transformations (SVD only).
  if (!pr.minfit && pr.matu) {
    const int32_t mn = std::min(m, n);
    for (int32_t i = mn; i >= 1; --i) {
      l = i + 1;
      g = w(i);
      if (i < n)
        for (int32_t j = l; j <= n; ++j) u(i, j) = 0.0;
      if (g != 0.0) {
        if (i < mn) {
          for (int32_t j = l; j <= n; ++j) {
            double s = 0.0;
            for (int32_t k = l; k <= m; ++k) s += u(k, i) * u(k, j);
            const double f = (s / u(i, i)) / g;
            for (int32_t k = i; k <= m; ++k) u(k, j) += f * u(k, i);
          }
        }
        for (int32_t j = i; j <= m; ++j) u(j, i) /= g;
      } else {
        for (int32_t j = i; j <= m; ++j) u(j, i) = 0.0;
      }
      u(i, i) += 1.0;
    }
  }
  if (pr.minfit && m < n && pr.ip > 0) {
    for (int32_t j = 1; j <= pr.ip; ++j)
      for (int32_t i = m + 1; i <= n; ++i) pr.b(i, j) = 0.0;
  }

  // Diagonalisation of the bidiagonal form.
  const double tst1 = x;
  const auto negligible = [tst1](double d) { return tst1 + std::fabs(d) == tst1; };
  for (int32_t k = n; k >= 1; --k) {
    const int32_t k1 = k - 1;
    int32_t its = 0;
    for (;;) {
      // Test for splitting; rv1(1) is always zero.
      bool cancel = false;
      for (l = k; l >= 1; --l) {
        if (negligible(rv1(l))) break;
        if (negligible(w(l - 1))) {
          cancel = true;
          break;
        }
      }
      if (cancel) {
        // Cancellation of rv1(l), l > 1.
        const int32_t l1 = l - 1;
        double c = 0.0, s = 1.0;
        for (int32_t i = l; i <= k; ++i) {
          const double f = s * rv1(i);
          rv1(i) = c * rv1(i);
          if (negligible(f)) break;
          g = w(i);
          const double h = SAFE_HYPOT(f, g);
          w(i) = h;
          c = g / h;
          s = -f / h;
          rotate_left(pr, l1, i, c, s);
        }
      }
      double z = w(k);
      if (l == k) {
        // Convergence: make the singular value non-negative. SVD also
        // negates a zero; MINFIT keeps it.
        const bool flip = pr.minfit ? z < 0.0 : !(z > 0.0);
        if (flip) {
          w(k) = -z;
          if (pr.matv)
            for (int32_t j = 1; j <= n; ++j) v(j, k) = -v(j, k);
        }
        break;
      }
      if (its >= eispack_detail::Iteration_Limit) return k;
      ++its;
      // Shift from the bottom 2 x 2 minor.
      x = w(l);
      double y = w(k1);
      g = rv1(k1);
      double h = rv1(k);
      double f = 0.5 * (((g - z) / y) * ((g + z) / h) + y / h - h / y);
      g = SAFE_HYPOT(f, 1.0);
      f = x - (z / x) * z + (h / x) * (y / (f + sign_of(g, f)) - h);
      // Next QR transformation.
      double c = 1.0, s = 1.0;
      for (int32_t i1 = l; i1 <= k1; ++i1) {
        const int32_t i = i1 + 1;
        g = rv1(i);
        y = w(i);
        h = s * g;
        g = c * g;
        z = SAFE_HYPOT(f, h);
        rv1(i1) = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = -x * s + g * c;
        h = y * s;
        y = y * c;
        if (pr.matv) {
          for (int32_t j = 1; j <= n; ++j) {
            const double p = v(j, i1), q = v(j, i);
            v(j, i1) = p * c + q * s;
            v(j, i) = -p * s + q * c;
          }
        }
        z = SAFE_HYPOT(f, h);
        w(i1) = z;
        if (z != 0.0) {
          c = f / z;
          s = h / z;
        }
        f = c * g + s * y;
        x = -s * g + c * y;
        rotate_left(pr, i1, i, c, s);
      }
      rv1(l) = 0.0;
      rv1(k) = f;
      w(k) = x;
    }
  }
  return 0;
}

}  // namespace

void SVD(int32_t m, int32_t n, const double* a, double* w, Eispack_Logical matu, double* u,
         Eispack_Logical matv, double* v, int32_t& ierr) {
  ierr = 0;
  if (n <= 0) return;
  double largest = 0.0;
  const bool finite = eispack_detail::scan_finite(a, m, n, eispack_detail::All_Rows{m}, largest);
  // Like non-convergence, refused input is reported through ierr alone: the
  // routine touches no module state.
  if (!finite) {
    ierr = eispack_detail::Nonfinite_Input;
    return;
  }
  // The copy tolerates u and a being the same storage.
  if (m > 0 && u != a) std::memmove(u, a, sizeof(double) * static_cast<size_t>(m) * n);
  Svd_Problem pr;
  pr.m = m;
  pr.n = n;
  pr.u = Mat<double>{u, std::max(m, 1), n};
  pr.matu = eispack_detail::is_true(matu);
  pr.matv = eispack_detail::is_true(matv);
  if (pr.matv) pr.v = Mat<double>{v, n, n};
  ierr = svd_core(pr, Vec<double>{w, n});
}

void MINFIT(int32_t nm, int32_t m, int32_t n, double* a, double* w, int32_t ip, double* b,
            int32_t& ierr) {
  ierr = 0;
  if (n <= 0) return;
  double largest = 0.0;
  const bool finite = eispack_detail::scan_finite(a, nm, n, eispack_detail::All_Rows{m}, largest) &&
      eispack_detail::scan_finite(b, nm, ip, eispack_detail::All_Rows{m}, largest);
  // Like non-convergence, refused input is reported through ierr alone: the
  // routine touches no module state.
  if (!finite) {
    ierr = eispack_detail::Nonfinite_Input;
    return;
  }
  Svd_Problem pr;
  pr.minfit = true;
  pr.m = m;
  pr.n = n;
  pr.u = Mat<double>{a, nm, n};
  pr.matv = true;
  pr.v = pr.u;  // V is accumulated into a itself
  pr.ip = std::max(ip, 0);
  if (pr.ip > 0) pr.b = Mat<double>{b, nm, pr.ip};
  ierr = svd_core(pr, Vec<double>{w, n});
}

}  // namespace zorl
