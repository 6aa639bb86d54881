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

namespace {

// Rotates columns i and i+1 of z: (z_i, z_i+1) <- (c z_i - s z_i+1, s z_i + c z_i+1).
void rotate_columns(int32_t n, const Mat<double>& z, int32_t i, double c, double s) {
  double* zi = &z(1, i);
  double* zi1 = &z(1, i + 1);
  for (int32_t k = 0; k < n; ++k) {
    const double y = zi1[k];
    zi1[k] = s * zi[k] + c * y;
    zi[k] = c * zi[k] - s * y;
  }
}

// Explicit-shift QL iteration for eigenvalue l on (d, e) with e shifted down
// one place (e(i) couples rows i and i+1, e(n) = 0): f accumulates the
// shifts, tst1 is the running norm estimate; the rotations go into z when
// given. Returns false when the iteration limit was reached.
bool explicit_ql_eigenvalue(int32_t n, int32_t l, const Vec<double>& d, const Vec<double>& e,
                            const Mat<double>* z, double& f, double& tst1) {
  int32_t j = 0;
  double h = std::fabs(d(l)) + std::fabs(e(l));
  if (tst1 < h) tst1 = h;
  // Look for a small subdiagonal element; e(n) = 0 ends the search.
  int32_t m = l;
  for (; m < n; ++m)
    if (tst1 + std::fabs(e(m)) == tst1) break;
  if (m != l) {
    do {
      if (j == eispack_detail::Iteration_Limit) return false;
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
        if (z != nullptr) rotate_columns(n, *z, i, c, s);
      }
      p = -s * s2 * c3 * el1 * e(l) / dl1;
      e(l) = s * p;
      d(l) = c * p;
    } while (tst1 + std::fabs(e(l)) > tst1);
  }
  d(l) += f;
  return true;
}

// Moves e(2..n) down one place and sets e(n) = 0.
void shift_down(int32_t n, const Vec<double>& e) {
  for (int32_t i = 2; i <= n; ++i) e(i - 1) = e(i);
  e(n) = 0.0;
}

// Inserts p = d(l) into the ascending list d(1..l-1) (after equal values)
// and returns its position.
int32_t insert_ascending(int32_t l, double p, const Vec<double>& d) {
  int32_t i = l;
  for (; i >= 2; --i) {
    if (p >= d(i - 1)) break;
    d(i) = d(i - 1);
  }
  d(i) = p;
  return i;
}

// Selection sort of d with the columns of z; among equal smallest values the
// lowest index wins.
void sort_with_vectors(int32_t n, const Vec<double>& d, const Mat<double>& z) {
  for (int32_t i = 1; i <= n - 1; ++i) {
    int32_t k = i;
    double p = d(i);
    for (int32_t j = i + 1; j <= n; ++j) {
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

// Implicit-shift QL iteration for eigenvalue l on (d, e) with e shifted down;
// find_m(l) is the splitting search. On return p holds the converged value
// d(l). Returns false when the iteration limit was reached.
template <class FindM>
bool implicit_ql_eigenvalue(int32_t n, int32_t l, const Vec<double>& d, const Vec<double>& e,
                            const Mat<double>* z, const FindM& find_m, double& p) {
  int32_t j = 0;
  for (;;) {
    const int32_t m = find_m(l);
    p = d(l);
    if (m == l) return true;
    if (j == eispack_detail::Iteration_Limit) return false;
    ++j;
    // Form the shift.
    double g = (d(l + 1) - p) / (2.0 * e(l));
    double r = SAFE_HYPOT(g, 1.0);
    g = d(m) - p + e(l) / (g + sign_of(r, g));
    double s = 1.0, c = 1.0;
    p = 0.0;
    bool underflow = false;
    for (int32_t i = m - 1; i >= l; --i) {
      const double f = s * e(i);
      const double b = c * e(i);
      r = SAFE_HYPOT(f, g);
      e(i + 1) = r;
      if (r == 0.0) {
        // Recover from underflow: abandon the sweep and search again.
        d(i + 1) -= p;
        e(m) = 0.0;
        underflow = true;
        break;
      }
      s = f / r;
      c = g / r;
      g = d(i + 1) - p;
      r = (d(i) - g) * s + 2.0 * c * b;
      p = s * r;
      d(i + 1) = g + p;
      g = c * r - b;
      if (z != nullptr) rotate_columns(n, *z, i, c, s);
    }
    if (underflow) continue;
    d(l) -= p;
    e(l) = g;
    e(m) = 0.0;
  }
}

// The splitting search of the implicit QL routines: the first m in l..n-1
// with |d(m)| + |d(m+1)| + |e(m)| == |d(m)| + |d(m+1)|, else n.
int32_t implicit_split(int32_t n, int32_t l, const Vec<double>& d, const Vec<double>& e) {
  int32_t m = l;
  for (; m < n; ++m) {
    const double tst1 = std::fabs(d(m)) + std::fabs(d(m + 1));
    if (tst1 + std::fabs(e(m)) == tst1) break;
  }
  return m;
}

}  // namespace

namespace {

// The QL drivers of (d, e): all eigenvalues, sorted with the vectors by
// selection when z is given, else each inserted into order as it converges.
// Returns 0 or the index of the eigenvalue that did not converge.
int32_t ql_all(int32_t n, double* d_, double* e_, double* z_, bool implicit) {
  if (n <= 1) return 0;
  const Vec<double> d{d_, n}, e{e_, n};
  const Mat<double> zm{z_, n, z_ != nullptr ? n : 0};
  const Mat<double>* z = z_ != nullptr ? &zm : nullptr;
  shift_down(n, e);
  double f = 0.0, tst1 = 0.0;
  const auto find_m = [&](int32_t l) { return implicit_split(n, l, d, e); };
  for (int32_t l = 1; l <= n; ++l) {
    double p = 0.0;
    const bool converged = implicit ? implicit_ql_eigenvalue(n, l, d, e, z, find_m, p)
                                    : explicit_ql_eigenvalue(n, l, d, e, z, f, tst1);
    if (!converged) return l;
    if (z == nullptr) insert_ascending(l, implicit ? p : d(l), d);
  }
  if (z != nullptr) sort_with_vectors(n, d, *z);
  return 0;
}

}  // namespace

void TQL2(int32_t n, double* d, double* e, double* z, int32_t& ierr) {
  ierr = ql_all(n, d, e, z, false);
}

void TQL_VALUES(int32_t n, double* d, double* e, int32_t& ierr) {
  ierr = ql_all(n, d, e, nullptr, false);
}

void IMTQL1(int32_t n, double* d, double* e, int32_t& ierr) {
  ierr = ql_all(n, d, e, nullptr, true);
}

void IMTQL2(int32_t n, double* d, double* e, double* z, int32_t& ierr) {
  ierr = ql_all(n, d, e, z, true);
}

void TQLRAT(int32_t n, double* d_, double* e2_, int32_t& ierr) {
  ierr = 0;
  if (n <= 1) return;
  const Vec<double> d{d_, n}, e2{e2_, n};
  const int32_t limit = eispack_detail::Iteration_Limit;
  shift_down(n, e2);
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
    insert_ascending(l, d(l) + f, d);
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
  int32_t k = 0, tag = 0;
  for (int32_t i = 1; i <= n; ++i) w(i) = d(i);
  for (int32_t i = 2; i <= n; ++i) rv1(i - 1) = e(i);
  e2(1) = 0.0;
  rv1(n) = 0.0;
  // The splitting search records the blocks: a negligible element is zeroed
  // in e2, and an underflowed square in e2 splits the matrix as well.
  const auto find_m = [&](int32_t l) {
    int32_t m = l;
    for (;; ++m) {
      if (m == n) break;
      const double tst1 = std::fabs(w(m)) + std::fabs(w(m + 1));
      if (tst1 + std::fabs(rv1(m)) == tst1) break;
      if (e2(m + 1) == 0.0) {
        k = m;
        ++tag;
        return m;
      }
    }
    if (m > k) {
      if (m != n) e2(m + 1) = 0.0;
      k = m;
      ++tag;
    }
    return m;
  };
  for (int32_t l = 1; l <= n; ++l) {
    double p = 0.0;
    if (!implicit_ql_eigenvalue(n, l, w, rv1, nullptr, find_m, p)) {
      ierr = l;
      return;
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

int32_t STURM_COUNT(const double* d_, const double* e_, const double* e2_, int32_t n, int32_t p,
                    int32_t q, double x1) {
  const Vec<const double> d{d_, n}, e{e_, n}, e2{e2_, n};
  int32_t s = p - 1;
  double u = 1.0;
  for (int32_t i = p; i <= q; ++i) {
    double v;
    if (u != 0.0) {
      v = e2(i) / u;
    } else {
      v = e2(i) != 0.0 ? std::fabs(e(i)) * 4503599627370496.0 : 0.0;  // |e(i)| / 2^-52
    }
    u = (d(i) - x1) - v;
    if (u < 0.0) ++s;
  }
  return s;
}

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
  m = STURM_COUNT(d_, e_, e2_, n, 1, n, ub) - STURM_COUNT(d_, e_, e2_, n, 1, n, lb);
  if (m > mm) {
    ierr = 3 * n + 1;
    return;
  }
  int32_t r = 0, tag = 0, q = 0;
  while (r != m && q < n) {
    ++tag;
    const int32_t p = q + 1;
    int32_t m1 = 0, m2 = -1;
    eispack_detail::submatrix_eigenvalues(n, d_, e_, e2_, p, q, lb, ub, eps1, false, lo, hi, m1, m2);
    if (m1 > m2) continue;
    eispack_detail::merge_eigenvalues(w, ind, r, m1, m2, hi, tag);
  }
}

}  // namespace zorl
