// Complex inverse iteration: eigenvectors of a complex upper Hessenberg
// matrix for chosen eigenvalues, each normalised so that its component of
// largest modulus is 1 + 0i.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "crystlib/eigen/eispack_internal.h"
#include "crystlib/eigen/zorl_eispack.h"

namespace zorl {

using eispack_detail::Eps;
using eispack_detail::Mat;
using eispack_detail::Vec;

void CINVIT(int32_t n, const double* ar_, const double* ai_, double* wr_, const double* wi_,
            const Eispack_Logical* select_, int32_t mm, int32_t& m, double* zr_, double* zi_,
            int32_t& ierr) {
  ierr = 0;
  if (n < 1) {
    m = 0;
    return;
  }
  const Mat<const double> ar{ar_, n, n}, ai{ai_, n, n};
  const Vec<double> wr{wr_, n};
  const Vec<const double> wi{wi_, n};
  const Vec<const Eispack_Logical> select{select_, n};
  const Mat<double> zr{zr_, n, std::max(mm, 0)}, zi{zi_, n, std::max(mm, 0)};
  // Working storage of the call: the shifted matrix and its triangular
  // factor (16 n^2 bytes) and the current vector.
  std::vector<double> rm1_store(static_cast<size_t>(n) * n), rm2_store(static_cast<size_t>(n) * n);
  std::vector<double> rv1_store(n), rv2_store(n);
  const Mat<double> rm1{rm1_store.data(), n, n}, rm2{rm2_store.data(), n, n};
  const Vec<double> rv1{rv1_store.data(), n}, rv2{rv2_store.data(), n};

  int32_t s = 1, uk = 0;
  double eps3 = 0.0, growto = 0.0, ukroot = 0.0;
  for (int32_t k = 1; k <= n; ++k) {
    if (!eispack_detail::is_true(select(k))) continue;
    if (s > mm) {
      ierr = ierr != 0 ? ierr - n : -(2 * n + 1);
      m = s - 1;
      return;
    }
    if (uk < k) {
      // A new leading block ends at the first exactly zero subdiagonal pair.
      for (uk = k; uk < n; ++uk) {
        if (ar(uk + 1, uk) == 0.0 && ai(uk + 1, uk) == 0.0) break;
      }
      // Infinity norm of the leading uk x uk block with complex moduli: each
      // row sum by one thread, the maximum merged in a critical section.
      double norm = -std::numeric_limits<double>::infinity();
      const int32_t block = uk;
#pragma omp parallel num_threads(eispack_detail::loop_threads(block, block))
      {
        double local = -std::numeric_limits<double>::infinity();
#pragma omp for schedule(static) nowait
        for (int32_t i = 1; i <= block; ++i) {
          double x = 0.0;
          for (int32_t j = std::max(1, i - 1); j <= block; ++j) x += SAFE_HYPOT(ar(i, j), ai(i, j));
          local = std::max(local, x);
        }
#pragma omp critical(eispack_cinvit_norm)
        norm = std::max(norm, local);
      }
      norm = std::max(0.0, norm);
      if (norm == 0.0) norm = 1.0;
      eps3 = Eps * norm;
      ukroot = std::sqrt(static_cast<double>(uk));
      growto = 0.1 / ukroot;
    }
    double rlambd = wr(k);
    const double ilambd = wi(k);
    if (k >= 2) {
      rlambd = eispack_detail::separate_shift(
          k, rlambd, ilambd, eps3, [&](int32_t i) { return eispack_detail::is_true(select(i)); },
          wr, wi);
      wr(k) = rlambd;
    }
    // The shifted Hessenberg block and the first right-hand side.
    for (int32_t i = 1; i <= uk; ++i) {
      for (int32_t j = 1; j <= i - 2; ++j) {
        rm1(i, j) = 0.0;
        rm2(i, j) = 0.0;
      }
      for (int32_t j = std::max(1, i - 1); j <= uk; ++j) {
        rm1(i, j) = ar(i, j);
        rm2(i, j) = ai(i, j);
      }
      rm1(i, i) -= rlambd;
      rm2(i, i) -= ilambd;
      rv1(i) = eps3;
    }
    // Triangular decomposition with interchanges; zero pivots become eps3.
    for (int32_t i = 2; i <= uk; ++i) {
      const int32_t p = i - 1;
      if (SAFE_HYPOT(rm1(i, p), rm2(i, p)) > SAFE_HYPOT(rm1(p, p), rm2(p, p))) {
        for (int32_t j = p; j <= uk; ++j) {
          std::swap(rm1(i, j), rm1(p, j));
          std::swap(rm2(i, j), rm2(p, j));
        }
      }
      if (rm1(p, p) == 0.0 && rm2(p, p) == 0.0) rm1(p, p) = eps3;
      double x, y;
      CDIV(rm1(i, p), rm2(i, p), rm1(p, p), rm2(p, p), x, y);
      if (x == 0.0 && y == 0.0) continue;
      for (int32_t j = i; j <= uk; ++j) {
        rm1(i, j) = rm1(i, j) - x * rm1(p, j) + y * rm2(p, j);
        rm2(i, j) = rm2(i, j) - x * rm2(p, j) - y * rm1(p, j);
      }
    }
    if (rm1(uk, uk) == 0.0 && rm2(uk, uk) == 0.0) rm1(uk, uk) = eps3;
    // Inverse iteration: at most uk solves with changing right-hand sides.
    for (int32_t its = 0;;) {
      for (int32_t i = uk; i >= 1; --i) {
        double x = rv1(i), y = 0.0;
        for (int32_t j = i + 1; j <= uk; ++j) {
          x = x - rm1(i, j) * rv1(j) + rm2(i, j) * rv2(j);
          y = y - rm1(i, j) * rv2(j) - rm2(i, j) * rv1(j);
        }
        CDIV(x, y, rm1(i, i), rm2(i, i), rv1(i), rv2(i));
      }
      ++its;
      double growth = 0.0, largest = 0.0;
      int32_t jmax = 1;
      for (int32_t i = 1; i <= uk; ++i) {
        const double x = SAFE_HYPOT(rv1(i), rv2(i));
        if (x > largest) {
          largest = x;
          jmax = i;
        }
        growth += x;
      }
      if (growth >= growto) {
        const double xr = rv1(jmax), xi = rv2(jmax);
        for (int32_t i = 1; i <= uk; ++i) CDIV(rv1(i), rv2(i), xr, xi, zr(i, s), zi(i, s));
        for (int32_t i = uk + 1; i <= n; ++i) {
          zr(i, s) = 0.0;
          zi(i, s) = 0.0;
        }
        break;
      }
      if (its >= uk) {
        ierr = -k;
        for (int32_t i = 1; i <= n; ++i) {
          zr(i, s) = 0.0;
          zi(i, s) = 0.0;
        }
        break;
      }
      rv1(1) = eps3;
      for (int32_t i = 2; i <= uk; ++i) rv1(i) = eps3 / (ukroot + 1.0);
      rv1(uk - its + 1) -= eps3 * ukroot;
    }
    ++s;
  }
  m = s - 1;
}

}  // namespace zorl
