// Real symmetric tridiagonal matrices: the QL method with vectors (TQL2),
// the rational QL method (TQLRAT), implicit QL eigenvalues with block index
// (IMTQLV) and Sturm-sequence bisection over an interval (BISECT).
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "crystlib/eigen/eispack_internal.h"
#include "crystlib/eigen/zorl_eispack.h"

namespace zorl {

using eispack_detail::Eps;
using eispack_detail::Mat;
using eispack_detail::sign_of;
using eispack_detail::Vec;

void TQL2(int32_t n, double* d_, double* e_, double* z_, int32_t& ierr) {
  ierr = 0;
  if (n <= 1) return;
  const Vec<double> d{d_, n}, e{e_, n};
  const Mat<double> z{z_, n, n};
  const int32_t limit = eispack_detail::Iteration_Limit;
  for (int32_t i = 2; i <= n; ++i) e(i - 1) = e(i);
  e(n) = 0.0;
  double f = 0.0, tst1 = 0.0;
  for (int32_t l = 1; l <= n; ++l) {
    int32_t j = 0;
    double h = std::fabs(d(l)) + std::fabs(e(l));
    if (tst1 < h) tst1 = h;
    // Look for a small subdiagonal element; e(n) = 0 ends the search.
    int32_t m = l;
    for (; m < n; ++m) {
      if (tst1 + std::fabs(e(m)) == tst1) break;
    }
    if (m != l) {
      do {
        if (j == limit) {
          ierr = l;
          return;
        }
        ++j;
        const int32_t l1 = l + 1;
        const int32_t l2 = l1 + 1;
        double g = d(l);
        double p = (d(l1) - g) / (2.0 * e(l));
        double r = SAFE_HYPOT(p, 1.0);
        d(l) = e(l) / (p + sign_of(r, p));
        d(l1) = e(l) * (p + sign_of(r, p));
        const double dl1 = d(l1);
        h = g - d(l);
        for (int32_t i = l2; i <= n; ++i) d(i) -= h;
        f += h;
        // QL transformation.
        p = d(m);
        double c = 1.0, c2 = 1.0, c3 = 1.0;
        const double el1 = e(l1);
        double s = 0.0, s2 = 0.0;
        for (int32_t i = m - 1; i >= l; --i) {
          c3 = c2;
          c2 = c;
          s2 = s;
          g = c * e(i);
          h = c * p;
          r = SAFE_HYPOT(p, e(i));
          e(i + 1) = s * r;
          s = e(i) / r;
          c = p / r;
          p = c * d(i) - s * g;
          d(i + 1) = h + s * (c * g + s * d(i));
          double* zi = &z(1, i);
          double* zi1 = &z(1, i + 1);
          for (int32_t k = 0; k < n; ++k) {
            const double y = zi1[k];
            zi1[k] = s * zi[k] + c * y;
            zi[k] = c * zi[k] - s * y;
          }
        }
        p = -s * s2 * c3 * el1 * e(l) / dl1;
        e(l) = s * p;
        d(l) = c * p;
      } while (tst1 + std::fabs(e(l)) > tst1);
    }
    d(l) += f;
  }
  // Order eigenvalues and eigenvectors.
  for (int32_t ii = 2; ii <= n; ++ii) {
    const int32_t i = ii - 1;
    int32_t k = i;
    double p = d(i);
    for (int32_t j = ii; j <= n; ++j) {
      if (d(j) >= p) continue;
      k = j;
      p = d(j);
    }
    if (k == i) continue;
    d(k) = d(i);
    d(i) = p;
    double* zi = &z(1, i);
    double* zk = &z(1, k);
    for (int32_t j = 0; j < n; ++j) std::swap(zi[j], zk[j]);
  }
}

void TQLRAT(int32_t n, double* d_, double* e2_, int32_t& ierr) {
  ierr = 0;
  if (n <= 1) return;
  const Vec<double> d{d_, n}, e2{e2_, n};
  const int32_t limit = eispack_detail::Iteration_Limit;
  for (int32_t i = 2; i <= n; ++i) e2(i - 1) = e2(i);
  e2(n) = 0.0;
  double f = 0.0, t = 0.0, b = 0.0, c = 0.0;
  for (int32_t l = 1; l <= n; ++l) {
    int32_t j = 0;
    double h = std::fabs(d(l)) + std::sqrt(e2(l));
    if (t <= h) {
      t = h;
      b = Eps * t;
      c = b * b;
    }
    // Look for a small squared subdiagonal element; e2(n) = 0 ends the search.
    int32_t m = l;
    for (; m < n; ++m) {
      if (e2(m) <= c) break;
    }
    if (m != l) {
      for (;;) {
        if (j == limit) {
          ierr = l;
          return;
        }
        ++j;
        const int32_t l1 = l + 1;
        double s = std::sqrt(e2(l));
        double g = d(l);
        double p = (d(l1) - g) / (2.0 * s);
        double r = SAFE_HYPOT(p, 1.0);
        d(l) = s / (p + sign_of(r, p));
        h = g - d(l);
        for (int32_t i = l1; i <= n; ++i) d(i) -= h;
        f += h;
        // Rational QL transformation.
        g = d(m);
        if (g == 0.0) g = b;
        h = g;
        s = 0.0;
        for (int32_t i = m - 1; i >= l; --i) {
          p = g * h;
          r = p + e2(i);
          e2(i + 1) = s * r;
          s = e2(i) / r;
          d(i + 1) = h + s * (h + d(i));
          g = d(i) - e2(i) / g;
          if (g == 0.0) g = b;
          h = g * p / r;
        }
        e2(l) = s * g;
        d(l) = h;
        // Convergence test, guarded against underflow.
        if (h == 0.0) break;
        if (std::fabs(e2(l)) <= std::fabs(c / h)) break;
        e2(l) = h * e2(l);
        if (e2(l) == 0.0) break;
      }
    }
    // Insert the eigenvalue into the ascending list d(1..l).
    const double p = d(l) + f;
    int32_t i = l;
    for (; i >= 2; --i) {
      if (p >= d(i - 1)) break;
      d(i) = d(i - 1);
    }
    d(i) = p;
  }
}

void IMTQLV(int32_t n, const double* d_, const double* e_, double* e2_, double* w_,
            int32_t* ind_, int32_t& ierr) {
  ierr = 0;
  if (n < 1) return;
  const Vec<const double> d{d_, n}, e{e_, n};
  const Vec<double> e2{e2_, n}, w{w_, n};
  const Vec<int32_t> ind{ind_, n};
  std::vector<double> rv1_store(n);
  const Vec<double> rv1{rv1_store.data(), n};
  const int32_t limit = eispack_detail::Iteration_Limit;
  int32_t k = 0, tag = 0;
  for (int32_t i = 1; i <= n; ++i) w(i) = d(i);
  for (int32_t i = 2; i <= n; ++i) rv1(i - 1) = e(i);
  e2(1) = 0.0;
  rv1(n) = 0.0;
  for (int32_t l = 1; l <= n; ++l) {
    int32_t j = 0;
    double p = 0.0;
    for (;;) {
      // Look for a small subdiagonal element.
      int32_t m = l;
      bool underflow_split = false;
      for (;; ++m) {
        if (m == n) break;
        const double tst1 = std::fabs(w(m)) + std::fabs(w(m + 1));
        const double tst2 = tst1 + std::fabs(rv1(m));
        if (tst2 == tst1) break;
        if (e2(m + 1) == 0.0) {
          underflow_split = true;
          break;
        }
      }
      if (underflow_split) {
        k = m;
        ++tag;
      } else if (m > k) {
        if (m != n) e2(m + 1) = 0.0;
        k = m;
        ++tag;
      }
      p = w(l);
      if (m == l) break;
      if (j == limit) {
        ierr = l;
        return;
      }
      ++j;
      // Form the shift.
      double g = (w(l + 1) - p) / (2.0 * rv1(l));
      double r = SAFE_HYPOT(g, 1.0);
      g = w(m) - p + rv1(l) / (g + sign_of(r, g));
      double s = 1.0, c = 1.0;
      p = 0.0;
      bool restarted = false;
      for (int32_t i = m - 1; i >= l; --i) {
        const double f = s * rv1(i);
        const double b = c * rv1(i);
        r = SAFE_HYPOT(f, g);
        rv1(i + 1) = r;
        if (r == 0.0) {
          // Recover from underflow.
          w(i + 1) -= p;
          rv1(m) = 0.0;
          restarted = true;
          break;
        }
        s = f / r;
        c = g / r;
        g = w(i + 1) - p;
        r = (w(i) - g) * s + 2.0 * c * b;
        p = s * r;
        w(i + 1) = g + p;
        g = c * r - b;
      }
      if (restarted) continue;
      w(l) -= p;
      rv1(l) = g;
      rv1(m) = 0.0;
    }
    // Order eigenvalues and their block indices.
    int32_t i = l;
    for (; i >= 2; --i) {
      if (p >= w(i - 1)) break;
      w(i) = w(i - 1);
      ind(i) = ind(i - 1);
    }
    w(i) = p;
    ind(i) = tag;
  }
}

namespace {

// Sturm count for the rows p..q: p - 1 plus the number of negative pivots of
// the shifted matrix.
int32_t sturm_count(double x, int32_t p, int32_t q, const Vec<const double>& d,
                    const Vec<const double>& e, const Vec<double>& e2) {
  int32_t s = p - 1;
  double u = 1.0;
  for (int32_t i = p; i <= q; ++i) {
    double v;
    if (u != 0.0) {
      v = e2(i) / u;
    } else {
      v = e2(i) != 0.0 ? std::fabs(e(i)) * 4503599627370496.0 : 0.0;  // |e(i)| / 2^-52
    }
    u = d(i) - x - v;
    if (u < 0.0) ++s;
  }
  return s;
}

}  // namespace

void BISECT(int32_t n, double& eps1, const double* d_, const double* e_, double* e2_, double lb,
            double ub, int32_t mm, int32_t& m, double* w_, int32_t* ind_, int32_t& ierr) {
  ierr = 0;
  if (n < 1) {
    m = 0;
    return;
  }
  const Vec<const double> d{d_, n}, e{e_, n};
  const Vec<double> e2{e2_, n};
  const Vec<double> w{w_, std::max(mm, 1)};
  const Vec<int32_t> ind{ind_, std::max(mm, 1)};
  std::vector<double> lo_store(n), hi_store(n);
  const Vec<double> lo{lo_store.data(), n}, hi{hi_store.data(), n};

  // Split at negligible subdiagonal elements.
  e2(1) = 0.0;
  for (int32_t i = 2; i <= n; ++i) {
    const double tst1 = std::fabs(d(i - 1)) + std::fabs(d(i));
    if (!(tst1 + std::fabs(e(i)) > tst1)) e2(i) = 0.0;
  }
  m = sturm_count(ub, 1, n, d, e, e2) - sturm_count(lb, 1, n, d, e, e2);
  if (m > mm) {
    ierr = 3 * n + 1;
    return;
  }
  int32_t r = 0, tag = 0, q = 0;
  while (r != m && q < n) {
    ++tag;
    const int32_t p = q + 1;
    // Gerschgorin bounds of the submatrix.
    double xu = d(p), x0 = d(p), t = 0.0;
    for (q = p;; ++q) {
      const double a = t;
      double v = 0.0;
      if (q < n) {
        t = std::fabs(e(q + 1));
        v = e2(q + 1);
      } else {
        t = 0.0;
      }
      xu = std::min(xu, d(q) - a - t);
      x0 = std::max(x0, a + t + d(q));
      if (v == 0.0) break;
    }
    double x1 = Eps * std::max(std::fabs(xu), std::fabs(x0));
    if (eps1 <= 0.0) eps1 = -x1;
    int32_t m1, m2;
    if (p == q) {
      if (!(lb <= d(p) && d(p) < ub)) continue;
      m1 = m2 = p;
      hi(p) = d(p);
    } else {
      x1 *= (q - p + 1);
      const double lo0 = std::max(lb, xu - x1);
      const double hi0 = std::min(ub, x0 + x1);
      m1 = sturm_count(lo0, p, q, d, e, e2) + 1;
      m2 = sturm_count(hi0, p, q, d, e, e2);
      if (m1 > m2) continue;
      for (int32_t i = m1; i <= m2; ++i) {
        hi(i) = hi0;
        lo(i) = lo0;
      }
      x0 = hi0;
      for (int32_t k = m2; k >= m1; --k) {
        xu = lo0;
        for (int32_t i = k; i >= m1; --i) {
          if (lo(i) > lo0) {
            xu = lo(i);
            break;
          }
        }
        x0 = std::min(x0, hi(k));
        for (;;) {
          x1 = (xu + x0) * 0.5;
          if (x0 - xu <= std::fabs(eps1)) break;
          const double tst1 = 2.0 * (std::fabs(xu) + std::fabs(x0));
          if (tst1 + (x0 - xu) == tst1) break;
          const int32_t s = sturm_count(x1, p, q, d, e, e2);
          if (s < k) {
            xu = x1;
            if (s < m1) {
              lo(m1) = x1;
            } else {
              lo(s + 1) = x1;
              hi(s) = std::min(hi(s), x1);
            }
          } else {
            x0 = x1;
          }
        }
        hi(k) = x1;
      }
    }
    // Merge hi(m1..m2) into w(1..r), keeping w ascending; equal values that
    // are already there stay in front.
    const int32_t s = r;
    r = r + m2 - m1 + 1;
    int32_t j = 1, k = m1;
    for (int32_t l = 1; l <= r; ++l) {
      if (j <= s) {
        if (k > m2) break;
        if (hi(k) >= w(l)) {
          ++j;
          continue;
        }
        for (int32_t i = l + s - j; i >= l; --i) {
          w(i + 1) = w(i);
          ind(i + 1) = ind(i);
        }
      }
      w(l) = hi(k);
      ind(l) = tag;
      ++k;
    }
  }
}

}  // namespace zorl
