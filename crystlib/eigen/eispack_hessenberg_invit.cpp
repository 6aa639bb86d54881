// Inverse iteration on a real upper Hessenberg matrix: the eigenvectors of
// selected eigenvalues (real, or complex pairs as real and imaginary parts),
// each normalised by its component of largest modulus.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "crystlib/eigen/eispack_internal.h"
#include "crystlib/eigen/zorl_eispack.h"

namespace zorl {

using eispack_detail::Eps;
using eispack_detail::Mat;
using eispack_detail::Vec;

void HESSENBERG_INVIT(int32_t n, const double* a_, double* wr_, const double* wi_,
                      Eispack_Logical* select_, int32_t mm, int32_t& m, double* z_,
                      int32_t& ierr) {
  ierr = 0;
  if (n < 1) {
    m = 0;
    return;
  }
  const Mat<const double> a{a_, n, n};
  const Vec<double> wr{wr_, n};
  const Vec<const double> wi{wi_, n};
  const Vec<Eispack_Logical> select{select_, n};
  const Mat<double> z{z_, n, std::max(mm, 1)};
  // Work storage of the call: the transposed shifted matrix and its factor
  // (real parts), the imaginary parts of the complex factor in a matrix of
  // their own (the published routine packs them into the unused upper part
  // of the first and into two columns of z), and the iterate.
  std::vector<double> rm_store(static_cast<size_t>(n) * n), im_store(static_cast<size_t>(n) * n);
  std::vector<double> rv1_store(n), rv2_store(n);
  const Mat<double> rm1{rm_store.data(), n, n}, im{im_store.data(), n, n};
  const Vec<double> rv1{rv1_store.data(), n}, rv2{rv2_store.data(), n};
  const auto is_selected = [&](int32_t k) { return eispack_detail::is_true(select(k)); };

  int32_t ip = 0, s = 1, uk = 0;
  double eps3 = 0.0, ukroot = 0.0, growto = 0.0;
  for (int32_t k = 1; k <= n; ++k) {
    if (wi(k) != 0.0 && ip >= 0) {
      // First position of a complex pair: one vector serves both.
      ip = 1;
      if (is_selected(k) && k < n && is_selected(k + 1)) select(k + 1) = Eispack_False;
    }
    if (is_selected(k)) {
      if (wi(k) != 0.0) ++s;
      if (s > mm) {
        ierr = ierr != 0 ? ierr - n : -(2 * n + 1);
        m = s - 1 - std::abs(ip);
        return;
      }
      if (uk < k) {
        // The diagonal block that contains k.
        for (uk = k; uk < n; ++uk)
          if (a(uk + 1, uk) == 0.0) break;
        double norm = 0.0;
        for (int32_t i = 1; i <= uk; ++i) {
          double x = 0.0;
          for (int32_t j = std::max(i - 1, 1); j <= uk; ++j) x += std::fabs(a(i, j));
          norm = std::max(norm, x);
        }
        if (norm == 0.0) norm = 1.0;
        eps3 = Eps * norm;
        ukroot = std::sqrt(static_cast<double>(uk));
        growto = 0.1 / ukroot;
      }
      double rl = wr(k);
      const double il = wi(k);
      if (k > 1) {
        rl = eispack_detail::separate_shift(k, rl, il, eps3, is_selected, wr, wi);
        wr(k) = rl;
        wr(k + ip) = rl;
      }
      // The transposed shifted Hessenberg block.
      for (int32_t i = 1; i <= uk; ++i) {
        for (int32_t j = std::max(i - 1, 1); j <= uk; ++j) rm1(j, i) = a(i, j);
        rm1(i, i) -= rl;
        rv1(i) = eps3;
      }
      const bool complex = il != 0.0;
      if (!complex) {
        // Triangular decomposition with interchanges.
        for (int32_t i = 2; i <= uk; ++i) {
          const int32_t mp = i - 1;
          if (std::fabs(rm1(mp, i)) > std::fabs(rm1(mp, mp))) {
            for (int32_t j = mp; j <= uk; ++j) std::swap(rm1(j, i), rm1(j, mp));
          }
          if (rm1(mp, mp) == 0.0) rm1(mp, mp) = eps3;
          const double x = rm1(mp, i) / rm1(mp, mp);
          if (x == 0.0) continue;
          for (int32_t j = i; j <= uk; ++j) rm1(j, i) -= x * rm1(j, mp);
        }
        if (rm1(uk, uk) == 0.0) rm1(uk, uk) = eps3;
      } else {
        // The same in complex arithmetic on A - (rl + i il) I; im(r, j) is
        // the imaginary part of element (r, j) of the factor.
        im(1, 1) = -il;
        for (int32_t j = 2; j <= n; ++j) im(1, j) = 0.0;
        for (int32_t i = 2; i <= uk; ++i) {
          const int32_t mp = i - 1;
          double w = rm1(mp, i);
          double t = im(mp, mp);
          double x = rm1(mp, mp) * rm1(mp, mp) + t * t;
          if (w * w > x) {
            // Interchange rows mp and i; the new pivot is w + 0 i.
            x = rm1(mp, mp) / w;
            const double y = t / w;
            rm1(mp, mp) = w;
            im(mp, mp) = 0.0;
            for (int32_t j = i; j <= uk; ++j) {
              w = rm1(j, i);
              rm1(j, i) = rm1(j, mp) - x * w;
              rm1(j, mp) = w;
              im(i, j) = im(mp, j) - y * w;
              im(mp, j) = 0.0;
            }
            rm1(i, i) -= y * il;
            im(mp, i) = -il;
            im(i, i) += x * il;
            continue;
          }
          if (x == 0.0) {
            rm1(mp, mp) = eps3;
            im(mp, mp) = 0.0;
            t = 0.0;
            x = eps3 * eps3;
          }
          w /= x;
          x = rm1(mp, mp) * w;
          const double y = -t * w;
          for (int32_t j = i; j <= uk; ++j) {
            t = im(mp, j);
            im(i, j) = -x * t - y * rm1(j, mp);
            rm1(j, i) = rm1(j, i) - x * rm1(j, mp) + y * t;
          }
          im(i, i) -= il;
        }
        if (rm1(uk, uk) == 0.0 && im(uk, uk) == 0.0) rm1(uk, uk) = eps3;
      }
      // Inverse iteration: at most uk solves.
      bool accepted = false;
      for (int32_t its = 1;; ++its) {
        if (!complex) {
          for (int32_t i = uk; i >= 1; --i) {
            double y = rv1(i);
            for (int32_t j = i + 1; j <= uk; ++j) y -= rm1(j, i) * rv1(j);
            rv1(i) = y / rm1(i, i);
          }
        } else {
          for (int32_t i = uk; i >= 1; --i) {
            double x = rv1(i), y = 0.0;
            for (int32_t j = i + 1; j <= uk; ++j) {
              x = x - rm1(j, i) * rv1(j) + im(i, j) * rv2(j);
              y = y - rm1(j, i) * rv2(j) - im(i, j) * rv1(j);
            }
            CDIV(x, y, rm1(i, i), im(i, i), rv1(i), rv2(i));
          }
        }
        // Acceptance test: the growth of the solution.
        double sum = 0.0, largest = 0.0;
        int32_t jmax = 1;
        for (int32_t i = 1; i <= uk; ++i) {
          const double x = complex ? SAFE_HYPOT(rv1(i), rv2(i)) : std::fabs(rv1(i));
          if (largest < x) {
            largest = x;
            jmax = i;
          }
          sum += x;
        }
        if (sum >= growto) {
          if (!complex) {
            const double x = 1.0 / rv1(jmax);
            for (int32_t i = 1; i <= uk; ++i) z(i, s) = rv1(i) * x;
          } else {
            const double xr = rv1(jmax), xi = rv2(jmax);
            for (int32_t i = 1; i <= uk; ++i) CDIV(rv1(i), rv2(i), xr, xi, z(i, s - 1), z(i, s));
          }
          for (int32_t i = uk + 1; i <= n; ++i) {
            z(i, s) = 0.0;
            if (complex) z(i, s - 1) = 0.0;
          }
          accepted = true;
          break;
        }
        if (its >= uk) break;
        // A new starting vector; the decomposition is kept.
        rv1(1) = eps3;
        for (int32_t i = 2; i <= uk; ++i) rv1(i) = eps3 / (ukroot + 1.0);
        rv1(uk - its + 1) -= eps3 * ukroot;
      }
      if (!accepted) {
        ierr = -k;
        for (int32_t i = 1; i <= n; ++i) {
          z(i, s) = 0.0;
          if (complex) z(i, s - 1) = 0.0;
        }
      }
      ++s;
    }
    // Pair bookkeeping.
    if (ip == -1) {
      ip = 0;
    } else if (ip == 1) {
      ip = -1;
    }
  }
  m = s - 1 - std::abs(ip);
}

}  // namespace zorl
