// Real symmetric band matrices (band storage: element (i, j), i - mb < j <= i,
// at a(i, mb - i + j), column mb the diagonal): reduction to tridiagonal form
// by fast Givens rotations (BANDR), one eigenvalue per call by shifted QR
// (BQR), eigenvectors by inverse iteration or band linear systems (BANDV).
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "crystlib/eigen/eispack_internal.h"
#include "crystlib/eigen/zorl_eispack.h"

namespace zorl {

using eispack_detail::Eps;
using eispack_detail::Mat;
using eispack_detail::Vec;

void BANDR(int32_t n, int32_t mb, double* a_, double* d_, double* e_, double* e2_,
           Eispack_Logical matz_, double* z_) {
  if (n < 1 || mb < 1) return;
  const bool matz = eispack_detail::is_true(matz_);
  const Mat<double> a{a_, n, mb};
  const Vec<double> d{d_, n}, e{e_, n}, e2{e2_, n};
  const Mat<double> z{z_, n, matz ? n : 0};
  // Rescaling constants: d(j) below 2^-52 is multiplied by 2^52, the stored
  // elements of its row and column by 2^-26, so the represented matrix stays.
  constexpr double dmin = Eps;
  constexpr double dminrt = 1.4901161193847656e-08;  // 2^-26
  constexpr double dmin_inverse = 4503599627370496.0;  // 2^52

  for (int32_t j = 1; j <= n; ++j) d(j) = 1.0;
  if (matz) {
    for (int32_t k = 1; k <= n; ++k) {
      for (int32_t j = 1; j <= n; ++j) z(j, k) = 0.0;
      z(k, k) = 1.0;
    }
  }
  const int32_t m1 = mb - 1;
  if (m1 < 1) {
    for (int32_t j = 1; j <= n; ++j) {
      d(j) = a(j, mb);
      e(j) = 0.0;
      e2(j) = 0.0;
    }
    return;
  }
  if (m1 > 1) {
    for (int32_t k = 1; k <= n - 2; ++k) {
      const int32_t maxr = std::min(m1, n - k);
      for (int32_t r = maxr; r >= 2; --r) {
        const int32_t kr = k + r;
        const int32_t mr = mb - r;
        double g = a(kr, mr);
        a(kr - 1, 1) = a(kr - 1, mr + 1);
        int32_t ugl = k;
        for (int32_t j = kr; j <= n; j += m1) {
          const int32_t j1 = j - 1;
          const int32_t j2 = j1 - 1;
          if (g == 0.0) break;
          double b1 = a(j1, 1) / g;
          double b2 = b1 * d(j1) / d(j);
          const double s2 = 1.0 / (1.0 + b1 * b2);
          if (s2 < 0.5) {
            // Plain variant.
            b1 = g / a(j1, 1);
            b2 = b1 * d(j) / d(j1);
            const double c2 = 1.0 - s2;
            d(j1) = c2 * d(j1);
            d(j) = c2 * d(j);
            const double f1 = 2.0 * a(j, m1);
            const double f2 = b1 * a(j1, mb);
            a(j, m1) = -b2 * (b1 * a(j, m1) - a(j, mb)) - f2 + a(j, m1);
            a(j1, mb) = b2 * (b2 * a(j, mb) + f1) + a(j1, mb);
            a(j, mb) = b1 * (f2 - f1) + a(j, mb);
            for (int32_t l = ugl; l <= j2; ++l) {
              const int32_t i2 = mb - j + l;
              const double u = a(j1, i2 + 1) + b2 * a(j, i2);
              a(j, i2) = -b1 * a(j1, i2 + 1) + a(j, i2);
              a(j1, i2 + 1) = u;
            }
            ugl = j;
            a(j1, 1) = a(j1, 1) + b2 * g;
            if (j != n) {
              const int32_t maxl = std::min(m1, n - j1);
              for (int32_t l = 2; l <= maxl; ++l) {
                const int32_t i1 = j1 + l;
                const int32_t i2 = mb - l;
                const double u = a(i1, i2) + b2 * a(i1, i2 + 1);
                a(i1, i2 + 1) = -b1 * a(i1, i2) + a(i1, i2 + 1);
                a(i1, i2) = u;
              }
              const int32_t i1 = j + m1;
              if (i1 <= n) g = b2 * a(i1, 1);
            }
            if (matz) {
              double* zj1 = &z(1, j1);
              double* zj = &z(1, j);
              for (int32_t l = 0; l < n; ++l) {
                const double u = zj1[l] + b2 * zj[l];
                zj[l] = -b1 * zj1[l] + zj[l];
                zj1[l] = u;
              }
            }
          } else {
            // Exchanging variant.
            const double u0 = d(j1);
            d(j1) = s2 * d(j);
            d(j) = s2 * u0;
            const double f1 = 2.0 * a(j, m1);
            const double f2 = b1 * a(j, mb);
            const double u1 = b1 * (f2 - f1) + a(j1, mb);
            a(j, m1) = b2 * (b1 * a(j, m1) - a(j1, mb)) + f2 - a(j, m1);
            a(j1, mb) = b2 * (b2 * a(j1, mb) + f1) + a(j, mb);
            a(j, mb) = u1;
            for (int32_t l = ugl; l <= j2; ++l) {
              const int32_t i2 = mb - j + l;
              const double u = b2 * a(j1, i2 + 1) + a(j, i2);
              a(j, i2) = b1 * a(j, i2) - a(j1, i2 + 1);
              a(j1, i2 + 1) = u;
            }
            ugl = j;
            a(j1, 1) = b2 * a(j1, 1) + g;
            if (j != n) {
              const int32_t maxl = std::min(m1, n - j1);
              for (int32_t l = 2; l <= maxl; ++l) {
                const int32_t i1 = j1 + l;
                const int32_t i2 = mb - l;
                const double u = b2 * a(i1, i2) + a(i1, i2 + 1);
                a(i1, i2 + 1) = b1 * a(i1, i2 + 1) - a(i1, i2);
                a(i1, i2) = u;
              }
              const int32_t i1 = j + m1;
              if (i1 <= n) {
                g = a(i1, 1);
                a(i1, 1) = b1 * a(i1, 1);
              }
            }
            if (matz) {
              double* zj1 = &z(1, j1);
              double* zj = &z(1, j);
              for (int32_t l = 0; l < n; ++l) {
                const double u = b2 * zj1[l] + zj[l];
                zj[l] = b1 * zj[l] - zj1[l];
                zj1[l] = u;
              }
            }
          }
        }
      }
      if (k % 64 != 0) continue;
      // Rescale to avoid underflow or overflow of the scaling matrix.
      for (int32_t j = k; j <= n; ++j) {
        if (d(j) >= dmin) continue;
        for (int32_t l = std::max(1, mb + 1 - j); l <= m1; ++l) a(j, l) *= dminrt;
        if (j != n) {
          const int32_t maxl = std::min(m1, n - j);
          for (int32_t l = 1; l <= maxl; ++l) a(j + l, mb - l) *= dminrt;
        }
        if (matz)
          for (int32_t l = 1; l <= n; ++l) z(l, j) *= dminrt;
        a(j, mb) *= dmin;
        d(j) *= dmin_inverse;
      }
    }
  }
  // Form the square root of the scaling matrix and remove it.
  for (int32_t j = 2; j <= n; ++j) e(j) = std::sqrt(d(j));
  if (matz)
    for (int32_t k = 2; k <= n; ++k)
      for (int32_t j = 1; j <= n; ++j) z(j, k) *= e(k);
  double u = 1.0;
  for (int32_t j = 2; j <= n; ++j) {
    a(j, m1) = u * e(j) * a(j, m1);
    u = e(j);
    e2(j) = a(j, m1) * a(j, m1);
    a(j, mb) = d(j) * a(j, mb);
    d(j) = a(j, mb);
    e(j) = a(j, m1);
  }
  d(1) = a(1, mb);
  e(1) = 0.0;
  e2(1) = 0.0;
}

namespace {

// The Householder reflections of one band QR step: the 2m + 1 most recent,
// kept in a ring indexed by the column that made them. u holds m + 1
// components acting on rows (or columns) col..col+m; h = 0 is the identity.
struct Band_Reflections {
  int32_t m1;
  int32_t slots;
  std::vector<double> h;
  std::vector<double> u;
  Band_Reflections(int32_t m1_, int32_t slots_)
      : m1(m1_), slots(slots_), h(slots_, 0.0), u(static_cast<size_t>(slots_) * m1_, 0.0) {}
  int32_t slot(int32_t col) const { return (col - 1) % slots; }
  double* vector(int32_t col) { return &u[static_cast<size_t>(slot(col)) * m1]; }
  // y = y - ((u . y) / h) u on the m1 elements y[0..m1-1].
  void apply(int32_t col, double* y) {
    const double hc = h[slot(col)];
    if (hc == 0.0) return;
    const double* uc = vector(col);
    double s = 0.0;
    for (int32_t k = 0; k < m1; ++k) s += uc[k] * y[k];
    s /= hc;
    for (int32_t k = 0; k < m1; ++k) y[k] -= s * uc[k];
  }
};

// One QR step B = Q R, B <- R Q on the band matrix of order n with m
// subdiagonals held in the columns mz+1..mb of a.
void band_qr_step(int32_t n, int32_t mb, int32_t m, const Mat<double>& a) {
  const int32_t m1 = m + 1;
  const int32_t mz = mb - m1;
  Band_Reflections refl(m1, 2 * m + 1);
  // b covers the rows ii-2m..ii+m of the column being reduced.
  std::vector<double> b(3 * static_cast<size_t>(m) + 1);
  std::vector<double> row(2 * static_cast<size_t>(m) + 1);
  auto element = [&](int32_t i, int32_t j) -> double {  // B(i, j), |i - j| <= m
    return i >= j ? a(i, mb - i + j) : a(j, mb - j + i);
  };
  for (int32_t ii = 1; ii <= n + m; ++ii) {
    if (ii <= n) {
      const int32_t base = ii - 2 * m;  // row held in b[0]
      std::fill(b.begin(), b.end(), 0.0);
      for (int32_t r = std::max(1, ii - m); r <= std::min(n, ii + m); ++r) b[r - base] = element(r, ii);
      for (int32_t j = std::max(1, ii - 2 * m); j <= ii - 1; ++j) refl.apply(j, &b[j - base]);
      // Reflection of column ii from x = b(ii..ii+m).
      double* x = &b[ii - base];
      double* u = refl.vector(ii);
      double scale = 0.0;
      for (int32_t k = 0; k < m1; ++k) scale += std::fabs(x[k]);
      double hh = 0.0;
      if (scale != 0.0) {
        double s = 0.0;
        for (int32_t k = 0; k < m1; ++k) {
          const double q = x[k] / scale;
          s += q * q;
        }
        s = scale * scale * s;
        const double f = x[0];
        const double g = f < 0.0 ? std::sqrt(s) : -std::sqrt(s);
        hh = s - f * g;
        u[0] = f - g;
        for (int32_t k = 1; k < m1; ++k) u[k] = x[k];
        x[0] = g;
      }
      refl.h[refl.slot(ii)] = hh;
      // Column ii of R, rows ii-m..ii, into band row ii.
      for (int32_t k = std::max(1, m + 2 - ii); k <= m1; ++k) a(ii, mz + k) = b[ii - m1 + k - base];
    }
    const int32_t i = ii - m;
    if (i < 1) continue;
    // Row i of R Q: R(i, i..i+m) times the reflections of columns i-m..i.
    const int32_t rbase = i - m;  // column held in row[0]
    std::fill(row.begin(), row.end(), 0.0);
    for (int32_t c = 0; c <= m && i + c <= n; ++c) row[i + c - rbase] = a(i + c, mz + m1 - c);
    for (int32_t j = std::max(1, i - m); j <= i; ++j) refl.apply(j, &row[j - rbase]);
    for (int32_t k = std::max(1, m1 + 1 - i); k <= m1; ++k) a(i, mz + k) = row[i - m1 + k - rbase];
  }
}

}  // namespace

void BQR(int32_t nm, int32_t n, int32_t mb, double* a_, double& t, double& r, int32_t& ierr) {
  ierr = 0;
  if (n < 1 || mb < 1) return;
  const Mat<double> a{a_, nm, mb};
  const int32_t m1 = std::min(mb, n);
  const int32_t m = m1 - 1;
  const int32_t mz = mb - m1;
  int32_t its = 0;
  double g = 0.0;
  for (;;) {
    g = a(n, mb);
    if (m == 0) break;
    double f = 0.0;
    for (int32_t k = 1; k <= m; ++k) f += std::fabs(a(n, mz + k));
    if (its == 0 && f > r) r = f;
    if (r + f <= r) break;
    if (its == eispack_detail::Iteration_Limit) {
      ierr = n;
      return;
    }
    ++its;
    if (f <= 0.25 * r || its >= 5) {
      // Shift: the eigenvalue of the trailing 2 x 2 block nearer to its last
      // diagonal element.
      f = a(n, mb - 1);
      if (f != 0.0) {
        const double q = (a(n - 1, mb) - g) / (f + f);
        const double s = SAFE_HYPOT(q, 1.0);
        g = g - f / (q + eispack_detail::sign_of(s, q));
      }
      t += g;
      for (int32_t i = 1; i <= n; ++i) a(i, mb) -= g;
    }
    band_qr_step(n, mb, m, a);
  }
  t += g;
  for (int32_t i = 1; i <= n; ++i) a(i, mb) -= g;
  for (int32_t k = 1; k <= m1; ++k) a(n, mz + k) = 0.0;
}

void BANDV(int32_t n, int32_t mbw, const double* a_, double e21, int32_t m, const double* w_,
           double* z_, int32_t& ierr) {
  ierr = 0;
  if (m <= 0 || n < 1 || mbw < 1) return;
  const Mat<const double> a{a_, n, mbw};
  const Vec<const double> w{w_, m};
  const Mat<double> z{z_, n, m};
  const bool symmetric = !(e21 < 0.0);
  const int32_t mb = symmetric ? mbw : (mbw + 1) / 2;
  const int32_t m1 = mb - 1;
  const int32_t m21 = 2 * mb - 1;
  const double order = 1.0 - std::fabs(e21);
  const bool linear = order == 0.0;
  // Work rows of the factor: row i holds its elements from its first
  // possibly non-zero column on (left-justified), m21 of them.
  std::vector<double> work(static_cast<size_t>(n) * m21);
  auto U = [&](int32_t i, int32_t c) -> double& { return work[static_cast<size_t>(i - 1) * m21 + (c - 1)]; };
  std::vector<double> rv_store(n);
  const Vec<double> rv{rv_store.data(), n};

  // Element (i, j) of the matrix, |i - j| <= m1.
  auto element = [&](int32_t i, int32_t j) -> double {
    if (j <= i) return a(i, mb - i + j);
    return symmetric ? a(j, mb - (j - i)) : a(i, mb + (j - i));
  };

  double eps2 = 0.0, eps3 = 0.0, eps4 = 0.0, uk = 0.0, x0 = 0.0;
  int32_t group = 0;
  for (int32_t r = 1; r <= m; ++r) {
    int32_t its = 1;
    double x1 = w(r);
    if (r == 1) {
      double norm = 0.0;
      for (int32_t delta = 0; delta <= m1; ++delta) {
        const int32_t j = mb - delta;
        double v = 0.0;
        for (int32_t i = mb - j + 1; i <= n; ++i) v += std::fabs(a(i, j));
        if (!symmetric) {
          for (int32_t i = 1; i <= n - delta; ++i) v += std::fabs(a(i, mb + delta));
          v *= 0.5;
        }
        norm = std::max(norm, v);
      }
      if (norm == 0.0) norm = 1.0;
      eps2 = 1.0e-3 * std::fabs(order) * norm;
      eps3 = Eps * std::fabs(norm);
      uk = std::sqrt(static_cast<double>(n));
      eps4 = uk * eps3;
      group = 0;
    } else if (std::fabs(x1 - x0) >= eps2) {
      group = 0;
    } else {
      ++group;
      if (order * (x1 - x0) <= 0.0) x1 = x0 + order * eps3;
    }
    // Expand A - x1 I into the work rows, left-justified.
    for (int32_t i = 1; i <= n; ++i) {
      const int32_t first = std::max(1, i - m1);
      for (int32_t c = 1; c <= m21; ++c) {
        const int32_t j = first + c - 1;
        double v = 0.0;
        if (j <= n && std::abs(j - i) <= m1) v = element(i, j);
        if (j == i) v -= x1;
        U(i, c) = v;
      }
      rv(i) = linear ? z(i, r) : eps4;
    }
    // Gaussian elimination with partial pivoting; ties go to the later row.
    if (m1 > 0) {
      for (int32_t i = 1; i <= n - 1; ++i) {
        const int32_t last = std::min(i + m1, n);
        int32_t piv = i;
        double best = 0.0;
        for (int32_t k = i; k <= last; ++k) {
          if (std::fabs(U(k, 1)) < best) continue;
          best = std::fabs(U(k, 1));
          piv = k;
        }
        if (piv != i) {
          for (int32_t c = 1; c <= m21; ++c) std::swap(U(i, c), U(piv, c));
          if (linear) std::swap(rv(i), rv(piv));
        }
        const double pivot = U(i, 1);
        for (int32_t k = i + 1; k <= last; ++k) {
          if (pivot != 0.0) {
            const double mult = U(k, 1) / pivot;
            for (int32_t c = 2; c <= m21; ++c) U(k, c) -= mult * U(i, c);
            if (linear) rv(k) -= mult * rv(i);
          }
          // The row now starts one column further right.
          for (int32_t c = 1; c < m21; ++c) U(k, c) = U(k, c + 1);
          U(k, m21) = 0.0;
        }
      }
    }
    for (;;) {
      // Back substitution with U(i, i..i+m21-1) held in U(i, 1..m21).
      for (int32_t i = n; i >= 1; --i) {
        double x = rv(i);
        const int32_t cmax = std::min(m21, n - i + 1);
        for (int32_t c = 2; c <= cmax; ++c) x -= U(i, c) * rv(i + c - 1);
        double v = U(i, 1);
        if (std::fabs(v) < eps3) {
          v = v >= 0.0 ? eps3 : -eps3;
          if (linear) ierr = -r;
        }
        rv(i) = x / v;
      }
      if (linear) break;
      // Orthogonalise against the earlier vectors of the group.
      for (int32_t j = r - group; j <= r - 1; ++j) {
        double xu = 0.0;
        for (int32_t i = 1; i <= n; ++i) xu += rv(i) * z(i, j);
        for (int32_t i = 1; i <= n; ++i) rv(i) -= xu * z(i, j);
      }
      double growth = 0.0;
      for (int32_t i = 1; i <= n; ++i) growth += std::fabs(rv(i));
      if (growth >= 0.1) break;
      if (its >= n) {
        ierr = -r;
        for (int32_t i = 1; i <= n; ++i) rv(i) = 0.0;
        break;
      }
      ++its;
      rv(1) = eps4;
      for (int32_t i = 2; i <= n; ++i) rv(i) = eps4 / (uk + 1.0);
      rv(its) -= eps4 * uk;
    }
    if (linear) {
      for (int32_t i = 1; i <= n; ++i) z(i, r) = rv(i);
    } else {
      double len = 0.0;
      for (int32_t i = 1; i <= n; ++i) len = SAFE_HYPOT(len, rv(i));
      const double inv = len == 0.0 ? 0.0 : 1.0 / len;
      for (int32_t i = 1; i <= n; ++i) z(i, r) = rv(i) * inv;
    }
    x0 = x1;
  }
}

}  // namespace zorl
