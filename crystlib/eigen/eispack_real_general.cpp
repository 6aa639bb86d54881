// Real general matrices: balancing, the orthogonal and the elimination
// reductions to upper Hessenberg form with their accumulations and
// back-transformations, the Francis double-shift QR iteration (eigenvalues,
// and eigenvalues with eigenvectors), and the drivers RG_ORT and RG_ELM.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "crystlib/eigen/eispack_internal.h"
#include "crystlib/eigen/zorl_eispack.h"

namespace zorl {

using eispack_detail::Mat;
using eispack_detail::sign_of;
using eispack_detail::Vec;

// Treats the matrix as a list with one part for the shared balancer. low and igh come back as the
// 1-based range that the later reduction and QR steps work on.
void BALANCE_MATRIX(int32_t n, double* a, int32_t& low, int32_t& igh, double* scale) {
  const Mat<double> parts[1] = {{a, n, n}};
  eispack_detail::balance_parts(n, parts, 1, low, igh, Vec<double>{scale, n});
}

// Expects the low, igh and scale that BALANCE_MATRIX returned for the same matrix.
// real_general_solve calls it last, once HQR2 has formed the vectors of the balanced matrix.
void BALANCE_BACKTRANSFORM(int32_t n, int32_t low, int32_t igh, const double* scale, int32_t m,
                           double* z) {
  BALBAK(n, low, igh, scale, m, z);
}

namespace {

// The double-shift QR iteration shared by HQR (z == nullptr) and HQR2.
// Returns 0 or the position en whose search used up the budget of 30 n.
int32_t francis_qr(int32_t n, int32_t low, int32_t igh, const Mat<double>& h,
                   const Vec<double>& wr, const Vec<double>& wi, const Mat<double>* z,
                   double& norm) {
  // With vectors, converged diagonal entries and rotated 2 x 2 blocks are also written back to h,
  // because HQR2 back-substitutes from h afterwards.
  const bool vectors = z != nullptr;
  // Norm (sum of the moduli of all Hessenberg elements) and isolated roots.
  norm = 0.0;
  // k trails i by one, so row i is summed from column i - 1. Reflector or multiplier data that the
  // reduction left below the subdiagonal stays out of the norm.
  int32_t k = 1;
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = k; j <= n; ++j) norm += std::fabs(h(i, j));
    k = i;
    if (i >= low && i <= igh) continue;
    wr(i) = h(i, i);
    wi(i) = 0.0;
  }
  int32_t en = igh;
  // Sum of the exceptional shifts subtracted from the diagonal so far; it has to be added back to
  // each root found later.
  double t = 0.0;
  // One budget serves all eigenvalues, while its restarts at 0 for each new en and merely times
  // the exceptional shifts.
  int32_t itn = eispack_detail::Iteration_Limit * n;
  while (en >= low) {
    int32_t its = 0;
    const int32_t na = en - 1;
    const int32_t enm2 = na - 1;
    for (;;) {
      // Look for a single small subdiagonal element.
      int32_t l = en;
      for (; l > low; --l) {
        double s = std::fabs(h(l - 1, l - 1)) + std::fabs(h(l, l));
        // With two zero diagonal neighbours the test below would accept nothing but an exact zero,
        // so the norm takes over as the yardstick.
        if (s == 0.0) s = norm;
        // An element counts as zero when adding it to s changes nothing in double precision: 1 +
        // 1e-17 == 1 splits the matrix here. Without a break l ends at low.
        if (s + std::fabs(h(l, l - 1)) == s) break;
      }
      double x = h(en, en);
      if (l == en) {  // one root
        if (vectors) {
          h(en, en) = x + t;
          wr(en) = h(en, en);
        } else {
          wr(en) = x + t;
        }
        wi(en) = 0.0;
        en = na;
        break;
      }
      // Reached only with l < en, so na >= low and these reads stay inside the active block.
      double y = h(na, na);
      double w = h(en, na) * h(na, en);
      if (l == na) {  // two roots
        // p is half the difference of the diagonal entries and q the discriminant. For y = 4, x =
        // 1, w = -2: p = 1.5, q = 0.25, zz = 0.5, then zz becomes 2 and the roots are 1 + 2 = 3
        // and 1 + 2 / 2 = 2.
        double p = (y - x) * 0.5;
        double q = p * p + w;
        double zz = std::sqrt(std::fabs(q));
        if (vectors) {
          h(en, en) = x + t;
          x = h(en, en);
          h(na, na) = y + t;
        } else {
          x = x + t;
        }
        if (q >= 0.0) {
          // Real pair.
          zz = p + sign_of(zz, p);
          // zz was built from two terms of equal sign, which avoids cancellation; the second root
          // then follows from the product of the roots instead of a subtraction.
          wr(na) = x + zz;
          wr(en) = wr(na);
          if (zz != 0.0) wr(en) = x - w / zz;
          wi(na) = 0.0;
          wi(en) = 0.0;
          if (vectors) {
            // Rotate the block to triangular form.
            x = h(en, na);
            // Dividing by s first keeps the squares below from overflowing or underflowing.
            const double s = std::fabs(x) + std::fabs(zz);
            p = x / s;
            q = zz / s;
            const double r = std::sqrt(p * p + q * q);
            p /= r;
            q /= r;
            // The rotation covers columns up to n and, below, rows from 1, not just the block,
            // since HQR2 needs the whole quasi-triangular form.
            for (int32_t j = na; j <= n; ++j) {
              zz = h(na, j);
              h(na, j) = q * zz + p * h(en, j);
              h(en, j) = q * h(en, j) - p * zz;
            }
            for (int32_t i = 1; i <= en; ++i) {
              zz = h(i, na);
              h(i, na) = q * zz + p * h(i, en);
              h(i, en) = q * h(i, en) - p * zz;
            }
            for (int32_t i = low; i <= igh; ++i) {
              zz = (*z)(i, na);
              (*z)(i, na) = q * zz + p * (*z)(i, en);
              (*z)(i, en) = q * (*z)(i, en) - p * zz;
            }
          }
        } else {
          // Complex pair (also for a NaN q).
          wr(na) = x + p;
          wr(en) = x + p;
          // The positive imaginary part goes first. HQR2 relies on this order: it skips the
          // positive member and builds both columns at the negative one.
          wi(na) = zz;
          wi(en) = -zz;
        }
        en = enm2;
        break;
      }
      // On failure the roots at positions en+1..n are already stored in wr and wi; those at
      // low..en are not.
      if (itn == 0) return en;
      if (its == 10 || its == 20) {
        // Exceptional shift.
        t += x;
        // The shift covers low..en, not just l..en, because t is later added to the roots of the
        // rows above l as well.
        for (int32_t i = low; i <= en; ++i) h(i, i) -= x;
        const double s = std::fabs(h(en, na)) + std::fabs(h(na, enm2));
        x = 0.75 * s;
        y = x;
        // x, y and w now describe an invented 2 x 2 block whose shifts are the complex pair 0.75 s
        // +- 0.661 s i, which breaks a stalled pattern.
        w = -0.4375 * s * s;
      }
      ++its;
      --itn;
      // Look for two consecutive small subdiagonal elements.
      int32_t m = enm2;
      double p = 0.0, q = 0.0, r = 0.0, zz = 0.0;
      for (;; --m) {
        zz = h(m, m);
        r = x - zz;
        double s = y - zz;
        // p, q, r are proportional to the first column of the doubly shifted product. The division
        // relies on h(m + 1, m) having failed the negligibility test above, so it is not zero.
        p = (r * s - w) / h(m + 1, m) + h(m, m + 1);
        // Both forms agree in exact arithmetic but round differently; merging them could change
        // the last digits in one of the modes.
        q = vectors ? h(m + 1, m + 1) - zz - r - s : h(m + 1, m + 1) - r - s - zz;
        r = h(m + 2, m + 1);
        s = std::fabs(p) + std::fabs(q) + std::fabs(r);
        p /= s;
        q /= s;
        r /= s;
        if (m == l) break;
        const double tst1 =
            std::fabs(p) * (std::fabs(h(m - 1, m - 1)) + std::fabs(zz) + std::fabs(h(m + 1, m + 1)));
        const double tst2 = tst1 + std::fabs(h(m, m - 1)) * (std::fabs(q) + std::fabs(r));
        // Starting the step at m instead of l disturbs the element left of row m by an amount lost
        // in rounding, so the rows above can be left out of the sweep.
        if (tst2 == tst1) break;
      }
      for (int32_t i = m + 2; i <= en; ++i) {
        // The bulge travels along these two diagonals, which may still hold data from the
        // reduction or the previous sweep. The step adds to them, so they must start at zero.
        h(i, i - 2) = 0.0;
        if (i != m + 2) h(i, i - 3) = 0.0;
      }
      // Double QR step on rows l..en and columns m..en.
      for (int32_t kk = m; kk <= na; ++kk) {
        // Reflectors act on three rows, except the last one, at kk == na, where just two rows
        // remain.
        const bool notlas = kk != na;
        if (kk != m) {
          p = h(kk, kk - 1);
          q = h(kk + 1, kk - 1);
          r = notlas ? h(kk + 2, kk - 1) : 0.0;
          x = std::fabs(p) + std::fabs(q) + std::fabs(r);
          // The column is already clear, so the reflector would be the identity; skipping it also
          // avoids a division by zero.
          if (x == 0.0) continue;
          p /= x;
          q /= x;
          r /= x;
        }
        const double s = sign_of(std::sqrt(p * p + q * q + r * r), p);
        if (kk != m) {
          h(kk, kk - 1) = -s * x;
        } else if (l != m) {
          // For m > l the column left of the start holds one element worth keeping, and the
          // reflector just flips its sign.
          h(kk, kk - 1) = -h(kk, kk - 1);
        }
        // The reflector is I - (x, y, zz)^T (1, q, r). For p = 3, q = 4, r = 0: s = 5, p = 8, x =
        // 1.6, y = 0.8, q = 0.5. Applied to (3, 4) the factor is 3 + 0.5 * 4 = 5, giving 3 - 8 =
        // -5 and 4 - 4 = 0.
        p += s;
        x = p / s;
        y = q / s;
        zz = r / s;
        q /= p;
        r /= p;
        // Below row kk + 3 these columns are zero in Hessenberg form with the bulge, so the column
        // update can stop there.
        const int32_t iend = std::min(en, kk + 3);
        if (!notlas) {
          for (int32_t j = kk; j <= n; ++j) {
            p = h(kk, j) + q * h(kk + 1, j);
            h(kk, j) -= p * x;
            h(kk + 1, j) -= p * y;
          }
          for (int32_t i = 1; i <= iend; ++i) {
            p = x * h(i, kk) + y * h(i, kk + 1);
            h(i, kk) -= p;
            h(i, kk + 1) -= p * q;
          }
          if (vectors) {
            for (int32_t i = low; i <= igh; ++i) {
              p = x * (*z)(i, kk) + y * (*z)(i, kk + 1);
              (*z)(i, kk) -= p;
              (*z)(i, kk + 1) -= p * q;
            }
          }
        } else {
          for (int32_t j = kk; j <= n; ++j) {
            p = h(kk, j) + q * h(kk + 1, j) + r * h(kk + 2, j);
            h(kk, j) -= p * x;
            h(kk + 1, j) -= p * y;
            h(kk + 2, j) -= p * zz;
          }
          for (int32_t i = 1; i <= iend; ++i) {
            p = x * h(i, kk) + y * h(i, kk + 1) + zz * h(i, kk + 2);
            h(i, kk) -= p;
            h(i, kk + 1) -= p * q;
            h(i, kk + 2) -= p * r;
          }
          if (vectors) {
            for (int32_t i = low; i <= igh; ++i) {
              p = x * (*z)(i, kk) + y * (*z)(i, kk + 1) + zz * (*z)(i, kk + 2);
              (*z)(i, kk) -= p;
              (*z)(i, kk + 1) -= p * q;
              (*z)(i, kk + 2) -= p * r;
            }
          }
        }
      }
    }
  }
  return 0;
}

// First power-of-0.01 multiple of ref that is negligible against ref.
double negligible_part(double ref) {
  // For ref = 1 the loop stops at about 1e-16, the first value that no longer changes the sum. A
  // zero ref would return zero, which is no usable divisor; HQR2 leaves early on a zero norm.
  double d = ref;
  do {
    d = 0.01 * d;
  } while (ref + d > ref);
  return d;
}

}  // namespace

// h is overwritten. A nonzero ierr is the position where the iteration gave up; the values at
// ierr+1..n are usable.
void HQR(int32_t n, int32_t low, int32_t igh, double* h_, double* wr_, double* wi_,
         int32_t& ierr) {
  const Mat<double> h{h_, n, n};
  const Vec<double> wr{wr_, n}, wi{wi_, n};
  double norm = 0.0;
  ierr = francis_qr(n, low, igh, h, wr, wi, nullptr, norm);
}

// On entry z must hold the transformation that reduced the matrix to h, from ORTH_ACCUMULATE or
// ELIM_ACCUMULATE, or the identity. On success its columns become the vectors, not normalised; a
// complex pair takes two columns.
void HQR2(int32_t n, int32_t low, int32_t igh, double* h_, double* wr_, double* wi_, double* z_,
          int32_t& ierr) {
  const Mat<double> h{h_, n, n}, z{z_, n, n};
  const Vec<double> wr{wr_, n}, wi{wi_, n};
  double norm = 0.0;
  ierr = francis_qr(n, low, igh, h, wr, wi, &z, norm);
  // After a failure z holds a partial product, not vectors. For a zero norm h is zero, and the
  // columns of z already serve as vectors.
  if (ierr != 0 || norm == 0.0) return;
  // Back-substitute for the vectors of the quasi-triangular form.
  for (int32_t en = n; en >= 1; --en) {
    // Each vector overwrites column en of h, so en has to run downwards: the vectors still to come
    // read only columns up to their own en. The eigenvalue is taken from wr and wi, as the
    // diagonal gets overwritten.
    double p = wr(en), q = wi(en);
    const int32_t na = en - 1;
    if (q > 0.0) continue;
    if (q == 0.0) {
      // Real vector.
      int32_t m = en;
      h(en, en) = 1.0;
      double zz = 0.0, s = 0.0;
      for (int32_t i = en - 1; i >= 1; --i) {
        const double w = h(i, i) - p;
        double r = 0.0;
        // m is the first row already solved, so for the upper row of a 2 x 2 block the sum leaves
        // out the unknown of row i + 1.
        for (int32_t j = m; j <= en; ++j) r += h(i, j) * h(j, en);
        // Lower row of a 2 x 2 block: its diagonal and sum are kept in zz and s until row i - 1
        // supplies the second equation.
        if (wi(i) < 0.0) {
          zz = w;
          s = r;
          continue;
        }
        m = i;
        if (wi(i) == 0.0) {
          // w is zero for a repeated eigenvalue; a tiny substitute relative to the norm stands in
          // for the zero divisor.
          const double t = w != 0.0 ? w : negligible_part(norm);
          h(i, en) = -r / t;
        } else {
          // Solve the real equations of a 2 x 2 block.
          const double x = h(i, i + 1);
          const double y = h(i + 1, i);
          // qq is the determinant of the block after subtracting p from its diagonal.
          const double qq = (wr(i) - p) * (wr(i) - p) + wi(i) * wi(i);
          const double t = (x * s - zz * r) / qq;
          h(i, en) = t;
          // The second unknown comes from whichever row has the larger divisor, which limits
          // rounding error.
          h(i + 1, en) = std::fabs(x) > std::fabs(zz) ? (-r - w * t) / x : (-s - y * t) / zz;
        }
        // Overflow control.
        const double t = std::fabs(h(i, en));
        if (t == 0.0) continue;
        // False once 1/t is lost against t, near 1e8: t = 1000 passes on, t = 1e9 triggers the
        // scaling. An eigenvector may be scaled freely, provided the whole column i..en is
        // divided.
        if (t + 1.0 / t > t) continue;
        for (int32_t j = i; j <= en; ++j) h(j, en) /= t;
      }
    } else {
      // Complex vector: real part in column na, imaginary part in column en.
      int32_t m = na;
      // The last component is fixed at 0 + 1i. As q < 0, the vector belongs to p - q i, the member
      // with positive imaginary part. The larger off-diagonal element decides which row gives the
      // other component.
      if (std::fabs(h(en, na)) > std::fabs(h(na, en))) {
        h(na, na) = q / h(en, na);
        h(na, en) = -(h(en, en) - p) / h(en, na);
      } else {
        CDIV(0.0, -h(na, en), h(na, na) - p, q, h(na, na), h(na, en));
      }
      h(en, na) = 0.0;
      h(en, en) = 1.0;
      double zz = 0.0, r = 0.0, s = 0.0;
      for (int32_t i = na - 1; i >= 1; --i) {
        const double w = h(i, i) - p;
        double ra = 0.0, sa = 0.0;
        for (int32_t j = m; j <= en; ++j) {
          ra += h(i, j) * h(j, na);
          sa += h(i, j) * h(j, en);
        }
        if (wi(i) < 0.0) {
          zz = w;
          r = ra;
          s = sa;
          continue;
        }
        m = i;
        if (wi(i) == 0.0) {
          // The divisor w + q i cannot vanish because q is nonzero, so no substitute is needed
          // here as it was for real vectors.
          CDIV(-ra, -sa, w, q, h(i, na), h(i, en));
        } else {
          // Solve the complex equations of a 2 x 2 block.
          const double x = h(i, i + 1);
          const double y = h(i + 1, i);
          double vr = (wr(i) - p) * (wr(i) - p) + wi(i) * wi(i) - q * q;
          const double vi = (wr(i) - p) * 2.0 * q;
          // Both parts vanish when this block has the same eigenvalue pair as the vector being
          // built.
          if (vr == 0.0 && vi == 0.0) {
            const double tst1 =
                norm * (std::fabs(w) + std::fabs(q) + std::fabs(x) + std::fabs(y) + std::fabs(zz));
            vr = negligible_part(tst1);
          }
          CDIV(x * r - zz * ra + q * sa, x * s - zz * sa - q * ra, vr, vi, h(i, na), h(i, en));
          if (std::fabs(x) > std::fabs(zz) + std::fabs(q)) {
            h(i + 1, na) = (-ra - w * h(i, na) + q * h(i, en)) / x;
            h(i + 1, en) = (-sa - w * h(i, en) - q * h(i, na)) / x;
          } else {
            CDIV(-r - y * h(i, na), -s - y * h(i, en), zz, q, h(i + 1, na), h(i + 1, en));
          }
        }
        // Both columns share one divisor; scaling the real and imaginary parts separately would
        // destroy the vector.
        const double t = std::max(std::fabs(h(i, na)), std::fabs(h(i, en)));
        if (t == 0.0) continue;
        if (t + 1.0 / t > t) continue;
        for (int32_t j = i; j <= en; ++j) {
          h(j, na) /= t;
          h(j, en) /= t;
        }
      }
    }
  }
  // Vectors of isolated roots.
  for (int32_t i = 1; i <= n; ++i) {
    // The accumulated transformation is the identity outside low..igh, so those components are
    // copied unchanged.
    if (i >= low && i <= igh) continue;
    for (int32_t j = i; j <= n; ++j) z(i, j) = h(i, j);
  }
  // Multiply by the transformation matrix to give vectors of the original.
  for (int32_t j = n; j >= low; --j) {
    // The product is formed in place. Column j needs columns low..m of the old z with m <= j, so j
    // must run downwards. Beyond igh the rows low..igh of z are zero.
    const int32_t m = std::min(j, igh);
    for (int32_t i = low; i <= igh; ++i) {
      double zz = 0.0;
      for (int32_t k = low; k <= m; ++k) zz += z(i, k) * h(k, j);
      z(i, j) = zz;
    }
  }
}

// Each Householder vector is left in a below the subdiagonal, with its first component in ort(m).
// The accumulation and the back-transformation need both arrays.
void ORTHES(int32_t n, int32_t low, int32_t igh, double* a_, double* ort_) {
  if (igh - 1 < low + 1) return;
  const Mat<double> a{a_, n, n};
  const Vec<double> ort{ort_, n};
  for (int32_t m = low + 1; m <= igh - 1; ++m) {
    ort(m) = 0.0;
    double scale = 0.0;
    for (int32_t i = m; i <= igh; ++i) scale += std::fabs(a(i, m - 1));
    // The column is already zero. a(m, m - 1) stays zero, which is how apply_orthes_steps knows to
    // skip this step.
    if (scale == 0.0) continue;
    double h = 0.0;
    for (int32_t i = igh; i >= m; --i) {
      ort(i) = a(i, m - 1) / scale;
      h += ort(i) * ort(i);
    }
    // g takes the sign opposite to ort(m), so the subtraction cannot cancel, and h becomes half of
    // u^T u. For the column (3, 4): scale = 7, g = -5/7, ort(m) = 8/7, h = 40/49; stored are
    // ort(m) = 8 and the subdiagonal element -5.
    const double g = -sign_of(std::sqrt(h), ort(m));
    h -= ort(m) * g;
    ort(m) -= g;
    // (I - u u^T / h) A, column by column.
    for (int32_t j = m; j <= n; ++j) {
      double f = 0.0;
      for (int32_t i = igh; i >= m; --i) f += ort(i) * a(i, j);
      f /= h;
      for (int32_t i = m; i <= igh; ++i) a(i, j) -= ort(i) * f;
    }
    // A (I - u u^T / h), each row on its own.
#pragma omp parallel for schedule(static) num_threads(eispack_detail::loop_threads(igh, 2.0 * (igh - m + 1)))
    for (int32_t i = 1; i <= igh; ++i) {
      double f = 0.0;
      for (int32_t j = igh; j >= m; --j) f += ort(j) * a(i, j);
      for (int32_t j = m; j <= igh; ++j) a(i, j) -= (f * ort(j)) / h;
    }
    ort(m) *= scale;
    a(m, m - 1) = scale * g;
  }
}

namespace {

// Applies the stored Householder steps mp = igh-1 .. low+1 of ORTHES to the
// columns j0..j1 of z (rows mp..igh); ort is scratch.
void apply_orthes_steps(int32_t low, int32_t igh, const Mat<const double>& a,
                        const Vec<double>& ort, const Mat<double>& z, int32_t j0_from_mp,
                        int32_t j1) {
  // The steps run backwards, because the product of the reflectors is applied from its last factor
  // to its first.
  for (int32_t mp = igh - 1; mp >= low + 1; --mp) {
    if (a(mp, mp - 1) == 0.0) continue;
    // ort(mp) still has the value from ORTHES, but the entries above it were overwritten by
    // earlier passes and are reloaded from a. Afterwards ort may no longer suit a second call.
    for (int32_t i = mp + 1; i <= igh; ++i) ort(i) = a(i, mp - 1);
    // Zero selects the start at mp, which is valid only when z began as the identity; a positive
    // value updates full columns.
    const int32_t j0 = j0_from_mp > 0 ? j0_from_mp : mp;
    for (int32_t j = j0; j <= j1; ++j) {
      double g = 0.0;
      for (int32_t i = mp; i <= igh; ++i) g += ort(i) * z(i, j);
      // Two divisions: the divisor is minus h, split to avoid underflow.
      g = (g / ort(mp)) / a(mp, mp - 1);
      for (int32_t i = mp; i <= igh; ++i) z(i, j) += g * ort(i);
    }
  }
}

}  // namespace

// Has to run between ORTHES and HQR2, since the QR sweeps overwrite the vectors stored below the
// subdiagonal of a.
void ORTH_ACCUMULATE(int32_t n, int32_t low, int32_t igh, const double* a_, double* ort_,
                     double* z_) {
  const Mat<double> z{z_, n, n};
  for (int32_t j = 1; j <= n; ++j) {
    for (int32_t i = 1; i <= n; ++i) z(i, j) = 0.0;
    z(j, j) = 1.0;
  }
  if (igh - low - 1 < 1) return;
  // Columns mp..igh of the partial product are the only ones step mp changes.
  apply_orthes_steps(low, igh, Mat<const double>{a_, n, n}, Vec<double>{ort_, n}, z, 0, igh);
}

// Turns m vectors of the Hessenberg matrix, held in the columns of z, into vectors of the matrix
// given to ORTHES. ort is used as scratch and changed.
void ORTH_BACKTRANSFORM(int32_t nm, int32_t low, int32_t igh, const double* a_, double* ort_,
                        int32_t m, double* z_) {
  if (m <= 0 || igh - 1 < low + 1) return;
  apply_orthes_steps(low, igh, Mat<const double>{a_, nm, igh}, Vec<double>{ort_, igh},
                     Mat<double>{z_, nm, m}, 1, m);
}

namespace {

// The QR stage and back-balancing shared by RG_ORT and RG_ELM: HQR for the
// values, or HQR2 on the accumulated transformation in z and BALBAK.
void real_general_solve(int32_t n, double* a, double* wr, double* wi, bool vectors, double* z,
                        int32_t low, int32_t igh, const double* scale, int32_t& ierr,
                        const char* hqr_message, const char* hqr2_message) {
  // Balancing is a similarity and leaves the eigenvalues unchanged, so this path needs neither
  // scale nor z.
  if (!vectors) {
    HQR(n, low, igh, a, wr, wi, ierr);
    if (ierr != 0) eispack_detail::record_failure(hqr_message);
    return;
  }
  HQR2(n, low, igh, a, wr, wi, z, ierr);
  // After a failure z is returned without back-balancing and does not hold eigenvectors.
  if (ierr != 0) {
    eispack_detail::record_failure(hqr2_message);
    return;
  }
  BALANCE_BACKTRANSFORM(n, low, igh, scale, n, z);
}

}  // namespace

// a is overwritten, and z is not written unless matz asks for vectors. n < 1 returns with ierr =
// 0.
void RG_ORT(int32_t n, double* a, double* wr, double* wi, Eispack_Logical matz, double* z,
            int32_t& ierr) {
  ierr = 0;
  if (n < 1) return;
  double largest = 0.0;
  const bool finite = eispack_detail::scan_finite(a, n, n, eispack_detail::All_Rows{n}, largest);
  // Leaves before balancing, so a refused matrix is not reduced and wr, wi and z are not written.
  if (eispack_detail::refuse_nonfinite(finite, " RG_ORT: NaN or infinite element in the matrix", ierr)) return;
  std::vector<double> scale(n), ort(n);
  int32_t low = 0, igh = 0;
  BALANCE_MATRIX(n, a, low, igh, scale.data());
  ORTHES(n, low, igh, a, ort.data());
  const bool vectors = eispack_detail::is_true(matz);
  if (vectors) ORTH_ACCUMULATE(n, low, igh, a, ort.data(), z);
  // These two texts have no "Fatal error!" part and a colon after the name.
  real_general_solve(n, a, wr, wi, vectors, z, low, igh, scale.data(), ierr,
                     " RG_ORT: Error return from HQR", " RG_ORT: Error return from HQR2");
}

// Gaussian elimination as a similarity: the multipliers stay in a below the subdiagonal, and
// intv(m) records the row exchanged with m.
void ELIM_HESSENBERG(int32_t n, int32_t low, int32_t igh, double* a_, int32_t* int_) {
  const Mat<double> a{a_, n, n};
  const Vec<int32_t> intv{int_, std::max(igh, 1)};
  for (int32_t i = 1; i <= igh; ++i) intv(i) = 0;
  if (igh - 1 < low + 1) return;
  for (int32_t m = low + 1; m <= igh - 1; ++m) {
    const int32_t mm1 = m - 1;
    double x = 0.0;
    int32_t i = m;
    for (int32_t j = m; j <= igh; ++j) {
      // The largest modulus becomes the pivot, so multipliers stay within 1 in modulus; on a tie
      // the first row wins. Entries 2 and 4 swap rows and give the multiplier 0.5.
      if (std::fabs(a(j, mm1)) <= std::fabs(x)) continue;
      x = a(j, mm1);
      i = j;
    }
    intv(m) = i;
    if (i != m) {
      // The swap starts at the pivot column, so multipliers from earlier columns keep their
      // places. Both transformation routines count on that by undoing the exchanges step by step.
      for (int32_t j = mm1; j <= n; ++j) std::swap(a(i, j), a(m, j));
      for (int32_t j = 1; j <= igh; ++j) std::swap(a(j, i), a(j, m));
    }
    if (x == 0.0) continue;
    for (i = m + 1; i <= igh; ++i) {
      double y = a(i, mm1);
      if (y == 0.0) continue;
      y /= x;
      a(i, mm1) = y;
      for (int32_t j = m; j <= n; ++j) a(i, j) -= y * a(m, j);
      // The column update is the inverse of the row update; without it the eigenvalues would
      // change.
      for (int32_t j = 1; j <= igh; ++j) a(j, m) += y * a(j, i);
    }
  }
}

void ELIM_ACCUMULATE(int32_t n, int32_t low, int32_t igh, const double* a_, const int32_t* int_,
                     double* z_) {
  const Mat<const double> a{a_, n, n};
  const Mat<double> z{z_, n, n};
  for (int32_t j = 1; j <= n; ++j) {
    for (int32_t i = 1; i <= n; ++i) z(i, j) = 0.0;
    z(j, j) = 1.0;
  }
  if (igh - low - 1 < 1) return;
  const Vec<const int32_t> intv{int_, igh};
  for (int32_t mp = igh - 1; mp >= low + 1; --mp) {
    // Column mp of z is still a unit vector here, so the multipliers can be stored directly
    // instead of being multiplied in.
    for (int32_t i = mp + 1; i <= igh; ++i) z(i, mp) = a(i, mp - 1);
    const int32_t i = intv(mp);
    if (i == mp) continue;
    // Row mp is still a unit row in these columns, so the exchange reduces to moving row i up and
    // making row i that unit row.
    for (int32_t j = mp; j <= igh; ++j) {
      z(mp, j) = z(i, j);
      z(i, j) = 0.0;
    }
    z(i, mp) = 1.0;
  }
}

void ELIM_BACKTRANSFORM(int32_t nm, int32_t low, int32_t igh, const double* a_,
                        const int32_t* int_, int32_t m, double* z_) {
  if (m <= 0 || igh - 1 < low + 1) return;
  const Mat<const double> a{a_, nm, igh};
  const Vec<const int32_t> intv{int_, igh};
  const Mat<double> z{z_, nm, m};
  // Undoes the reduction in reverse: within a step the multipliers come first and the exchange
  // second, the opposite of ELIM_HESSENBERG.
  for (int32_t mp = igh - 1; mp >= low + 1; --mp) {
    for (int32_t i = mp + 1; i <= igh; ++i) {
      const double x = a(i, mp - 1);
      if (x == 0.0) continue;
      for (int32_t j = 1; j <= m; ++j) z(i, j) += x * z(mp, j);
    }
    const int32_t i = intv(mp);
    if (i == mp) continue;
    for (int32_t j = 1; j <= m; ++j) std::swap(z(i, j), z(mp, j));
  }
}

void RG_ELM(int32_t n, double* a, double* wr, double* wi, Eispack_Logical matz, double* z,
            int32_t& ierr) {
  ierr = 0;
  if (n < 1) return;
  double largest = 0.0;
  const bool finite = eispack_detail::scan_finite(a, n, n, eispack_detail::All_Rows{n}, largest);
  if (eispack_detail::refuse_nonfinite(finite, " RG_ELM - Fatal error!: NaN or infinite element in the matrix", ierr)) return;
  std::vector<double> scale(n);
  std::vector<int32_t> intv(n, 0);
  int32_t low = 0, igh = 0;
  BALANCE_MATRIX(n, a, low, igh, scale.data());
  ELIM_HESSENBERG(n, low, igh, a, intv.data());
  const bool vectors = eispack_detail::is_true(matz);
  // The multipliers must be read before the QR stage, which overwrites a.
  if (vectors) ELIM_ACCUMULATE(n, low, igh, a, intv.data(), z);
  real_general_solve(n, a, wr, wi, vectors, z, low, igh, scale.data(), ierr,
                     " RG_ELM - Fatal error!: Error return from HQR",
                     " RG_ELM - Fatal error!: Error return from HQR2");
}

}  // namespace zorl
