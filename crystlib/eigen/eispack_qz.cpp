// The QZ method for the real generalised problem A x = lambda B x: the
// Hessenberg-triangular reduction (QZHES), the QZ iteration (QZIT), the
// eigenvalues (QZ_VALUES) and eigenvectors (QZ_VECTORS), and the driver RGG.
// QZIT leaves the negligibility threshold of B in B(n, 1) for the later steps.
#include <algorithm>
#include <cmath>

#include "crystlib/eigen/eispack_internal.h"
#include "crystlib/eigen/zorl_eispack.h"

namespace zorl {

using eispack_detail::Eps;
using eispack_detail::Mat;
using eispack_detail::sign_of;
using eispack_detail::Vec;

namespace {

// A two- or three-element reflector built on (x1, x2[, x3]); the first
// element keeps the norm, the others are annihilated.
struct Reflector {
  // Selects whether rows() and columns() touch the third index. A two-element build resets it to
  // 2, so one object can serve first as a three-element and then as a two-element reflector.
  int32_t size = 2;
  double u2 = 0.0, u3 = 0.0, v1 = 0.0, v2 = 0.0, v3 = 0.0;

  // Returns false (and builds nothing) when check_zero is set and the sum
  // of magnitudes is exactly 0.
  bool build(double x1, double x2, bool check_zero) {
    // The type of the last argument picks the overload: a bool gives the two-element reflector, a
    // double the three-element one. For (3, 4), s = 7 and r = 5/7, so v1 = -1.6, v2 = -0.8 and u2
    // = 0.5. Applying it gives t = 3 + 0.5 * 4 = 5, which turns the pair into (-5, 0): the kept
    // norm has the sign opposite to x1.
    size = 2;
    const double s = std::fabs(x1) + std::fabs(x2);
    if (check_zero && s == 0.0) return false;
    const double w1 = x1 / s, w2 = x2 / s;
    // Giving r the sign of w1 makes w1 + r a sum of like signs, so no digits cancel and v1, the
    // divisor of u2, stays away from zero.
    const double r = sign_of(std::sqrt(w1 * w1 + w2 * w2), w1);
    v1 = -(w1 + r) / r;
    v2 = -w2 / r;
    u2 = v2 / v1;
    return true;
  }
  bool build(double x1, double x2, double x3) {
    size = 3;
    const double s = std::fabs(x1) + std::fabs(x2) + std::fabs(x3);
    // On false the coefficients still hold whatever an earlier build left, so callers must skip
    // rows() and columns().
    if (s == 0.0) return false;
    const double w1 = x1 / s, w2 = x2 / s, w3 = x3 / s;
    const double r = sign_of(std::sqrt(w1 * w1 + w2 * w2 + w3 * w3), w1);
    v1 = -(w1 + r) / r;
    v2 = -w2 / r;
    v3 = -w3 / r;
    u2 = v2 / v1;
    u3 = v3 / v1;
    return true;
  }
  // Rows p, q[, r] of x over the columns j0..j1.
  void rows(const Mat<double>& x, int32_t p, int32_t q, int32_t r, int32_t j0, int32_t j1) const {
    for (int32_t j = j0; j <= j1; ++j) {
      double t = x(p, j) + u2 * x(q, j);
      if (size == 3) t += u3 * x(r, j);
      x(p, j) += t * v1;
      x(q, j) += t * v2;
      if (size == 3) x(r, j) += t * v3;
    }
  }
  // Columns p, q[, r] of x over the rows i0..i1.
  void columns(const Mat<double>& x, int32_t p, int32_t q, int32_t r, int32_t i0,
               int32_t i1) const {
    for (int32_t i = i0; i <= i1; ++i) {
      double t = x(i, p) + u2 * x(i, q);
      if (size == 3) t += u3 * x(i, r);
      x(i, p) += t * v1;
      x(i, q) += t * v2;
      if (size == 3) x(i, r) += t * v3;
    }
  }
};

}  // namespace

void QZHES(int32_t n, double* a_, double* b_, Eispack_Logical matz_, double* z_) {
  const bool matz = eispack_detail::is_true(matz_);
  if (n < 1) return;
  // Without vectors z gets zero columns, and each later use of it is guarded by matz.
  const Mat<double> a{a_, n, n}, b{b_, n, n}, z{z_, n, matz ? n : 0};
  if (matz) {
    for (int32_t j = 1; j <= n; ++j) {
      for (int32_t i = 1; i <= n; ++i) z(i, j) = 0.0;
      z(j, j) = 1.0;
    }
  }
  if (n <= 1) return;
  // Reduce B to upper triangular form, applying the reflections to A too.
  for (int32_t l = 1; l <= n - 1; ++l) {
    double s = 0.0;
    // The diagonal is left out of this first sum, so a column that is already zero below it is
    // skipped without a reflection.
    for (int32_t i = l + 1; i <= n; ++i) s += std::fabs(b(i, l));
    if (s == 0.0) continue;
    s += std::fabs(b(l, l));
    double r = 0.0;
    // Column l of B now becomes the scaled Householder vector itself. It has to stay there until
    // the later columns of B and the whole of A have been updated.
    for (int32_t i = l; i <= n; ++i) {
      b(i, l) /= s;
      r += b(i, l) * b(i, l);
    }
    r = sign_of(std::sqrt(r), b(l, l));
    b(l, l) += r;
    // This is half the squared length of the vector, which is why the updates below divide by rho
    // with no factor of 2.
    const double rho = r * b(l, l);
    // Each column by one thread.
#pragma omp parallel for schedule(static) num_threads(eispack_detail::loop_threads(n - l, 2.0 * (n - l + 1)))
    for (int32_t j = l + 1; j <= n; ++j) {
      double t = 0.0;
      for (int32_t i = l; i <= n; ++i) t += b(i, l) * b(i, j);
      for (int32_t i = l; i <= n; ++i) b(i, j) -= t * b(i, l) / rho;
    }
#pragma omp parallel for schedule(static) num_threads(eispack_detail::loop_threads(n, 2.0 * (n - l + 1)))
    // Threads share column l of B for reading and each writes its own column of A, so no locking
    // is needed.
    for (int32_t j = 1; j <= n; ++j) {
      double t = 0.0;
      for (int32_t i = l; i <= n; ++i) t += b(i, l) * a(i, j);
      for (int32_t i = l; i <= n; ++i) a(i, j) -= t * b(i, l) / rho;
    }
    // The vector is no longer needed: the diagonal takes the reflected value with the scaling
    // undone, and exact zeros go below it. A column (3, 4) ends as (-5, 0).
    b(l, l) = -s * r;
    for (int32_t i = l + 1; i <= n; ++i) b(i, l) = 0.0;
  }
  if (n == 2) return;
  // Reduce A to upper Hessenberg form while keeping B triangular.
  for (int32_t k = 1; k <= n - 2; ++k) {
    // Works upwards from the bottom of column k. Each row reflection that clears a(l+1, k) fills
    // in b(l+1, l), and a column reflection removes that fill at once, before the next pair of
    // rows is combined.
    for (int32_t l = n - 1; l >= k + 1; --l) {
      const int32_t l1 = l + 1;
      Reflector h;
      if (!h.build(a(l, k), a(l1, k), true)) continue;
      // Starting at column k is enough, because both rows already hold zeros to its left.
      h.rows(a, l, l1, 0, k, n);
      a(l1, k) = 0.0;
      h.rows(b, l, l1, 0, l, n);
      // The larger index comes first, so the reflector keeps b(l+1, l+1) and annihilates b(l+1,
      // l). The matching columns() calls must use the same order.
      if (!h.build(b(l1, l1), b(l1, l), true)) continue;
      h.columns(b, l1, l, 0, 1, l1);
      b(l1, l) = 0.0;
      // Columns l and l+1 both lie right of k, so the zero just made in column k of A survives.
      h.columns(a, l1, l, 0, 1, n);
      if (matz) h.columns(z, l1, l, 0, 1, n);
    }
  }
}

void QZIT(int32_t n, double* a_, double* b_, double eps1, Eispack_Logical matz_, double* z_,
          int32_t& ierr) {
  ierr = 0;
  if (n < 1) return;
  const bool matz = eispack_detail::is_true(matz_);
  const Mat<double> a{a_, n, n}, b{b_, n, n}, z{z_, n, matz ? n : 0};
  double anorm = 0.0, bnorm = 0.0;
  for (int32_t i = 1; i <= n; ++i) {
    // A is upper Hessenberg, so its row sum includes one element left of the diagonal. B is
    // triangular and needs none.
    double ani = i != 1 ? std::fabs(a(i, i - 1)) : 0.0;
    double bni = 0.0;
    for (int32_t j = i; j <= n; ++j) {
      ani += std::fabs(a(i, j));
      bni += std::fabs(b(i, j));
    }
    anorm = std::max(anorm, ani);
    bnorm = std::max(bnorm, bni);
  }
  // A zero matrix gets norm 1, so that the thresholds derived from it stay positive.
  if (anorm == 0.0) anorm = 1.0;
  if (bnorm == 0.0) bnorm = 1.0;
  // A zero or negative eps1 selects the default precision; RGG passes 0.0 for this.
  const double ep = eps1 > 0.0 ? eps1 : Eps;
  const double epsa = ep * anorm;
  const double epsb = ep * bnorm;
  const auto finish = [&] {
    // B(n, 1) lies below the diagonal when n > 1 and is free to carry the threshold. For n = 1 it
    // is the diagonal element itself and must be left alone.
    if (n > 1) b(n, 1) = epsb;
  };
  int32_t lor1 = 1, enorn = n, en = n;
  // One budget is shared by the whole matrix, whereas its restarts whenever en moves.
  int32_t itn = eispack_detail::Iteration_Limit * n;
  // A leading block of order 2 or less is left for QZ_VALUES, which splits it directly.
  while (en > 2) {
    // When no vectors are wanted, updates can stop at the active block: enorn bounds the columns
    // and lor1, set before the sweep, the rows. With vectors the full triangles are needed, so
    // both keep their full range.
    if (!matz) enorn = en;
    int32_t its = 0;
    const int32_t na = en - 1;
    const int32_t enm2 = na - 1;
    bool deflated = false;
    while (!deflated) {
      int32_t ish = 2;
      // Check for convergence or reducibility.
      int32_t l = en;
      // Finds the start l of the lowest unreduced block. Reaching l = 1 means that nothing splits;
      // l = en or l = na means that the last one or two rows have separated and en can drop to l -
      // 1.
      for (; l >= 2; --l)
        if (std::fabs(a(l, l - 1)) <= epsa) break;
      if (l < 2) l = 1;
      if (l >= 2) {
        a(l, l - 1) = 0.0;
        if (l >= na) {
          en = l - 1;
          break;
        }
      }
      int32_t ld = l;
      double sh = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
      // Steps 7 to 12: may loop back to 7 from the single-shift search.
      for (;;) {
        const int32_t l1 = l + 1;
        const double b11 = b(l, l);
        // With b(l, l) set to zero, the row reflection that clears a(l+1, l) creates no fill in B.
        // Row l then splits off, and the search goes on from l + 1 within the same pass.
        if (std::fabs(b11) <= epsb) {
          // Small top of B: split A by a row reflector.
          b(l, l) = 0.0;
          Reflector h;
          h.build(a(l, l), a(l1, l), false);
          h.rows(a, l, l1, 0, l, enorn);
          h.rows(b, l, l1, 0, l, enorn);
          // The reflection began at column l, so the element to its left is handled separately, by
          // a change of sign.
          if (l != 1) a(l, l - 1) = -a(l, l - 1);
          l = l1;
          a(l, l - 1) = 0.0;
          if (l >= na) {
            en = l - 1;
            deflated = true;
            break;
          }
          ld = l;
          continue;
        }
        const double a11 = a(l, l) / b11;
        const double a21 = a(l1, l) / b11;
        // Reached after the single-shift search has moved l and gone round again. The shift sh is
        // kept and just the first column is recomputed at the new l.
        if (ish == 1) {
          a1 = a11 - sh;
          a2 = a21;
          if (l != ld) a(l, l - 1) = -a(l, l - 1);
          break;
        }
        if (itn == 0) {
          // Reports the index at which the iteration stalled. The threshold is still stored before
          // returning.
          ierr = en;
          finish();
          return;
        }
        if (its == 10) {
          // Ad hoc shift.
          a1 = 0.0;
          a2 = 1.0;
          a3 = 1.1605;
          break;
        }
        // Type of shift.
        double b22 = b(l1, l1);
        // Negligible diagonal elements of B are replaced by the threshold, since they are divisors
        // in the shift formulas.
        if (std::fabs(b22) < epsb) b22 = epsb;
        double b33 = b(na, na);
        if (std::fabs(b33) < epsb) b33 = epsb;
        double b44 = b(en, en);
        if (std::fabs(b44) < epsb) b44 = epsb;
        const double a33 = a(na, na) / b33;
        const double a34 = a(na, en) / b44;
        const double a43 = a(en, na) / b33;
        const double a44 = a(en, en) / b44;
        const double b34 = b(na, en) / b44;
        // The trailing 2 x 2 block of A times the inverse of B has the eigenvalues -t + sqrt(r)
        // and -t - sqrt(r); a negative r means a complex pair. With a33 = 4, a34 = 2, a43 = 1, a44
        // = 5 and b34 = 0, t = -4.5 and r = 2.25, so the roots are 6 and 3. The single shift takes
        // 6, the one nearer to a44.
        double t = 0.5 * (a43 * b34 - a33 - a44);
        double r = t * t + a34 * a43 - a33 * a44;
        if (r < 0.0) {
          // Double shift.
          const double a12 = a(l, l1) / b22;
          const double a22 = a(l1, l1) / b22;
          const double b12 = b(l, l1) / b22;
          // a1, a2 and a3 are the first column of the double-shift product up to a common factor.
          // Both complex shifts enter together, so the arithmetic stays real.
          a1 = ((a33 - a11) * (a44 - a11) - a34 * a43 + a43 * b34 * a11) / a21 + a12 - a11 * b12;
          a2 = (a22 - a11) - a21 * b12 - (a33 - a11) - (a44 - a11) + a43 * b34;
          a3 = a(l1 + 1, l1) / b22;
          break;
        }
        // Single shift; look for two consecutive small subdiagonal elements.
        ish = 1;
        r = std::sqrt(r);
        sh = -t + r;
        const double s = -t - r;
        if (std::fabs(s - a44) < std::fabs(sh - a44)) sh = s;
        bool restart = false;
        // Looks from the bottom up for a place where two small subdiagonal elements in a row let
        // the sweep start below ld. On a hit the outer loop repeats, so that b(l, l) at the new l
        // is checked before it is divided by.
        for (l = enm2; l >= ld + 1; --l) {
          t = a(l, l);
          if (std::fabs(b(l, l)) > epsb) t -= sh * b(l, l);
          if (std::fabs(a(l, l - 1)) <= std::fabs(t / a(l + 1, l)) * epsa) {
            restart = true;
            break;
          }
        }
        if (restart) continue;
        l = ld;
        const double a11l = a(l, l) / b(l, l);
        a1 = a11l - sh;
        a2 = a(l + 1, l) / b(l, l);
        if (l != ld) a(l, l - 1) = -a(l, l - 1);
        break;
      }
      if (deflated) break;
      ++its;
      --itn;
      if (!matz) lor1 = ld;
      // The QZ sweep.
      for (int32_t k = l; k <= na; ++k) {
        const bool notlas = k != na && ish == 2;
        const int32_t k1 = k + 1, k2 = k + 2;
        const int32_t km1 = std::max(k - 1, l);
        // Last row that the column operations can fill: k + 3 for a double shift, k + 2 for a
        // single one, cut off at en.
        const int32_t ll = std::min(en, k1 + ish);
        Reflector h;
        if (notlas) {
          if (k != l) {
            a1 = a(k, km1);
            a2 = a(k1, km1);
            a3 = a(k2, km1);
          }
          if (!h.build(a1, a2, a3)) continue;
          h.rows(a, k, k1, k2, km1, enorn);
          h.rows(b, k, k1, k2, km1, enorn);
          if (k != l) {
            a(k1, km1) = 0.0;
            a(k2, km1) = 0.0;
          }
          // Row k+2 of B is cleared from the right, with column k+2 keeping the norm. If that row
          // is already zero, the step falls through to the clearing of b(k+1, k).
          if (h.build(b(k2, k2), b(k2, k1), b(k2, k))) {
            h.columns(a, k2, k1, k, lor1, ll);
            h.columns(b, k2, k1, k, lor1, ll);
            b(k2, k) = 0.0;
            b(k2, k1) = 0.0;
            if (matz) h.columns(z, k2, k1, k, 1, n);
          }
        } else {
          if (k != l) {
            a1 = a(k, km1);
            a2 = a(k1, km1);
          }
          // Ends this sweep only; the enclosing loop then tests for convergence again with a fresh
          // shift.
          if (!h.build(a1, a2, true)) break;  // abandon the sweep
          h.rows(a, k, k1, 0, km1, enorn);
          h.rows(b, k, k1, 0, km1, enorn);
          if (k != l) a(k1, km1) = 0.0;
        }
        // Zero b(k+1, k).
        if (!h.build(b(k1, k1), b(k1, k), true)) continue;
        h.columns(a, k1, k, 0, lor1, ll);
        h.columns(b, k1, k, 0, lor1, ll);
        b(k1, k) = 0.0;
        if (matz) h.columns(z, k1, k, 0, 1, n);
      }
    }
  }
  finish();
}

void QZ_VALUES(int32_t n, double* a_, double* b_, double* alfr_, double* alfi_, double* beta_,
               Eispack_Logical matz_, double* z_) {
  if (n < 1) return;
  const bool matz = eispack_detail::is_true(matz_);
  const Mat<double> a{a_, n, n}, b{b_, n, n}, z{z_, n, matz ? n : 0};
  const Vec<double> alfr{alfr_, n}, alfi{alfi_, n}, beta{beta_, n};
  // For n = 1 this reads the diagonal element, not a threshold. It does no harm: en = 1 goes
  // straight to real_root, and the final store writes the same value back.
  const double epsb = b(n, 1);
  const auto real_root = [&](int32_t k) {
    // The sign moves into alfr so that beta is not negative, and the ratio is unchanged: a = 6
    // with b = -2 gives alfr = -6 and beta = 2. The matrices themselves are not altered.
    alfr(k) = b(k, k) < 0.0 ? -a(k, k) : a(k, k);
    beta(k) = std::fabs(b(k, k));
    alfi(k) = 0.0;
  };
  for (int32_t en = n; en >= 1; --en) {
    const int32_t na = en - 1;
    // An exact comparison works because QZIT stores true zeros where it splits the matrix.
    if (en == 1 || a(en, na) == 0.0) {
      real_root(en);
      continue;
    }
    // A 2 x 2 block in rows na, en; position na is done with it.
    double a1 = 0.0, a2 = 0.0, an = 0.0, bn = 0.0, e = 0.0;
    bool apply_q = true, use_a_for_q = true;
    // Column na of B is negligible in this block, so one row reflection that clears a(en, na) is
    // enough and no Z step is needed.
    if (std::fabs(b(na, na)) <= epsb) {
      a1 = a(na, na);
      a2 = a(en, na);
      apply_q = true;
      use_a_for_q = true;
      // Only the Q reflection.
      Reflector h;
      if (h.build(a1, a2, true)) {
        h.rows(a, na, en, 0, na, n);
        h.rows(b, na, en, 0, na, n);
      }
    } else {
      bool real_pair = true;
      double a11 = 0, a12 = 0, a21 = 0, a22 = 0, b11 = 0, b12 = 0, b22 = 0, c = 0, d = 0;
      if (std::fabs(b(en, en)) <= epsb) {
        a1 = a(en, en);
        a2 = a(en, na);
        // A zero bn tells the code after the Z step to skip Q: Z has already cleared a(en, na),
        // and b(en, en) is negligible.
        bn = 0.0;
      } else {
        an = std::fabs(a(na, na)) + std::fabs(a(na, en)) + std::fabs(a(en, na)) + std::fabs(a(en, en));
        bn = std::fabs(b(na, na)) + std::fabs(b(na, en)) + std::fabs(b(en, en));
        a11 = a(na, na) / an;
        a12 = a(na, en) / an;
        a21 = a(en, na) / an;
        a22 = a(en, en) / an;
        b11 = b(na, na) / bn;
        b12 = b(na, en) / bn;
        b22 = b(en, en) / bn;
        // The smaller of the two diagonal quotients serves as origin e, and the roots are found as
        // offsets c plus or minus sqrt(d) from it. For A = (4 2; 1 5) and B = I, an = 12 and bn =
        // 2, so e = 2/3, c = 1/12 and d = 1/16. The root taken is 2/3 + 1/12 + 1/4 = 1, which the
        // factor an / bn turns into 6.
        e = a11 / b11;
        double ei = a22 / b22;
        const double s = a21 / (b11 * b22);
        double t = (a22 - e * b22) / b22;
        if (std::fabs(e) > std::fabs(ei)) {
          e = ei;
          t = (a11 - e * b11) / b11;
        }
        c = 0.5 * (t - s * b12);
        d = c * c + s * (a12 - e * b12);
        if (d < 0.0) {
          real_pair = false;
          // Two complex roots.
          e = e + c;
          ei = std::sqrt(-d);
          const double a11r = a11 - e * b11, a11i = ei * b11;
          const double a12r = a12 - e * b12, a12i = ei * b12;
          const double a22r = a22 - e * b22, a22i = ei * b22;
          double a1i, a2i;
          // Builds Z from whichever row of the shifted block has the larger entries, as the two
          // rows are dependent and the smaller one carries more relative rounding error.
          if (std::fabs(a11r) + std::fabs(a11i) + std::fabs(a12r) + std::fabs(a12i) <
              std::fabs(a21) + std::fabs(a22r) + std::fabs(a22i)) {
            a1 = a22r;
            a1i = a22i;
            a2 = -a21;
            a2i = 0.0;
          } else {
            a1 = a12r;
            a1i = a12i;
            a2 = -a11r;
            a2i = -a11i;
          }
          // Complex Z.
          double cz = std::sqrt(a1 * a1 + a1i * a1i), szr = 1.0, szi = 0.0;
          if (cz != 0.0) {
            szr = (a1 * a2 + a1i * a2i) / cz;
            szi = (a1 * a2i - a1i * a2) / cz;
            const double r = std::sqrt(cz * cz + szr * szr + szi * szi);
            cz /= r;
            szr /= r;
            szi /= r;
          }
          // Q is taken from A or from B, whichever is larger in relation to the eigenvalue.
          if (an < (std::fabs(e) + ei) * bn) {
            a1 = cz * a11 + szr * a12;
            a1i = szi * a12;
            a2 = cz * a21 + szr * a22;
            a2i = szi * a22;
          } else {
            a1 = cz * b11 + szr * b12;
            a1i = szi * b12;
            a2 = szr * b22;
            a2i = szi * b22;
          }
          // Complex Q.
          double cq = std::sqrt(a1 * a1 + a1i * a1i), sqr = 1.0, sqi = 0.0;
          if (cq != 0.0) {
            sqr = (a1 * a2 + a1i * a2i) / cq;
            sqi = (a1 * a2i - a1i * a2) / cq;
            const double r = std::sqrt(cq * cq + sqr * sqr + sqi * sqi);
            cq /= r;
            sqr /= r;
            sqi /= r;
          }
          // The diagonal elements the transformations would produce.
          const double ssr = sqr * szr + sqi * szi;
          const double ssi = sqr * szi - sqi * szr;
          for (int32_t which = 1; which <= 2; ++which) {
            double tr, ti, dr, di;
            if (which == 1) {
              tr = cq * cz * a11 + cq * szr * a12 + sqr * cz * a21 + ssr * a22;
              ti = cq * szi * a12 - sqi * cz * a21 + ssi * a22;
              dr = cq * cz * b11 + cq * szr * b12 + ssr * b22;
              di = cq * szi * b12 + ssi * b22;
            } else {
              tr = ssr * a11 - sqr * cz * a12 - cq * szr * a21 + cq * cz * a22;
              ti = -ssi * a11 - sqi * cz * a12 + cq * szi * a21;
              dr = ssr * b11 - sqr * cz * b12 + cq * cz * b22;
              di = -ssi * b11 - sqi * cz * b12;
            }
            // tt has the sign of the imaginary part of the quotient. A negative one goes to en,
            // any other to na, so the member with the positive imaginary part comes first.
            // Multiplying by the conjugate of the denominator makes beta real.
            const double tt = ti * dr - tr * di;
            const int32_t j = tt < 0.0 ? en : na;
            const double r = std::sqrt(dr * dr + di * di);
            beta(j) = bn * r;
            alfr(j) = an * (tr * dr + ti * di) / r;
            alfi(j) = an * tt / r;
          }
        } else {
          // Two real roots: zero both a(en, na) and b(en, na).
          e = e + (c + sign_of(std::sqrt(d), c));
          a11 -= e * b11;
          a12 -= e * b12;
          a22 -= e * b22;
          if (std::fabs(a11) + std::fabs(a12) < std::fabs(a21) + std::fabs(a22)) {
            a1 = a22;
            a2 = a21;
          } else {
            a1 = a12;
            a2 = a11;
          }
        }
      }
      if (real_pair) {
        // Choose and apply the real Z reflection.
        Reflector h;
        h.build(a1, a2, false);
        h.columns(a, en, na, 0, 1, en);
        h.columns(b, en, na, 0, 1, en);
        if (matz) h.columns(z, en, na, 0, 1, n);
        // After the Z step the first columns of the A and B blocks are proportional, so a single Q
        // can clear both subdiagonal elements. It is built from the one with the larger scale.
        apply_q = bn != 0.0;
        if (apply_q) {
          use_a_for_q = an < std::fabs(e) * bn;
          a1 = use_a_for_q ? a(na, na) : b(na, na);
          a2 = use_a_for_q ? a(en, na) : b(en, na);
          if (h.build(a1, a2, true)) {
            h.rows(a, na, en, 0, na, n);
            h.rows(b, na, en, 0, na, n);
          }
        }
      } else {
        // Together with the loop's own decrement this passes over both rows. The block stays in A
        // as it is, and QZ_VECTORS needs its nonzero a(en, na).
        --en;  // the pair is complete
        continue;
      }
    }
    a(en, na) = 0.0;
    b(en, na) = 0.0;
    real_root(na);
    real_root(en);
    --en;  // position na is done with this block
  }
  // For n = 2 the block step sets b(2, 1) to zero, so the threshold is put back for QZ_VECTORS.
  b(n, 1) = epsb;
}

void QZ_VECTORS(int32_t n, const double* a_, double* b_, const double* alfr_, const double* alfi_,
                const double* beta_, double* z_) {
  if (n < 1) return;
  const Mat<const double> a{a_, n, n};
  const Mat<double> b{b_, n, n}, z{z_, n, n};
  const Vec<const double> alfr{alfr_, n}, alfi{alfi_, n}, beta{beta_, n};
  // Must be read first, as B is overwritten with the vectors from here on.
  const double epsb = b(n, 1);
  int32_t isw = 1;
  // Going down from n, column en of B is replaced by its vector while the columns to its left
  // still hold the triangular matrix that later vectors need.
  for (int32_t en = n; en >= 1; --en) {
    const int32_t na = en - 1;
    if (isw == 2) {
      isw = 1;
      continue;
    }
    if (alfi(en) == 0.0) {
      // Real vector.
      int32_t m = en;
      b(en, en) = 1.0;
      if (na == 0) continue;
      const double alfm = alfr(m), betm = beta(m);
      double zz = 0.0, s = 0.0;
      for (int32_t i = na; i >= 1; --i) {
        const double w = betm * a(i, i) - alfm * b(i, i);
        double r = 0.0;
        for (int32_t j = m; j <= en; ++j) r += (betm * a(i, j) - alfm * b(i, j)) * b(j, en);
        // Row i is the lower row of a 2 x 2 block. Its diagonal and right side are saved, and the
        // two unknowns are solved together when the upper row is reached.
        if (i != 1 && isw != 2 && betm * a(i, i - 1) != 0.0) {
          zz = w;
          s = r;
          isw = 2;
          continue;
        }
        m = i;
        if (isw != 2) {
          // A zero pivot, as with a repeated root, is replaced by the threshold so that the
          // division can go on.
          const double t = w != 0.0 ? w : epsb;
          b(i, en) = -r / t;
          continue;
        }
        const double x = betm * a(i, i + 1) - alfm * b(i, i + 1);
        const double y = betm * a(i + 1, i);
        const double q = w * zz - x * y;
        const double t = (x * s - zz * r) / q;
        b(i, en) = t;
        // Uses the equation with the larger coefficient as divisor.
        b(i + 1, en) = std::fabs(x) <= std::fabs(zz) ? (-s - y * t) / zz : (-r - w * t) / x;
        isw = 1;
      }
      continue;
    }
    // Complex vector of the pair (na, en): real parts in column na,
    // imaginary parts in column en.
    int32_t m = na;
    const double almr = alfr(m), almi = alfi(m), betm = beta(m);
    double y = betm * a(en, na);
    b(na, na) = -almi * b(en, en) / y;
    b(na, en) = (almr * b(en, en) - betm * a(en, en)) / y;
    // The last component is chosen purely imaginary, 0 + 1i. With this zero the array of vectors
    // stays upper triangular, which the back transformation relies on.
    b(en, na) = 0.0;
    b(en, en) = 1.0;
    // (t1, t2) = (tr, ti) / (dr, di).
    const auto divide = [](double tr, double ti, double dr, double di, double& t1, double& t2) {
      // Dividing by the larger part first avoids squaring the denominator. For (1 + 2i) / (3 +
      // 4i), rr = 0.75 and d = 6.25, which gives 0.44 + 0.08i.
      if (std::fabs(di) > std::fabs(dr)) {
        const double rr = dr / di;
        const double d = dr * rr + di;
        t1 = (tr * rr + ti) / d;
        t2 = (ti * rr - tr) / d;
      } else {
        const double rr = di / dr;
        const double d = dr + di * rr;
        t1 = (tr + ti * rr) / d;
        t2 = (ti - tr * rr) / d;
      }
    };
    double zz = 0.0, z1 = 0.0, r = 0.0, s = 0.0;
    for (int32_t i = na - 1; i >= 1; --i) {
      const double w = betm * a(i, i) - almr * b(i, i);
      const double w1 = -almi * b(i, i);
      double ra = 0.0, sa = 0.0;
      for (int32_t j = m; j <= en; ++j) {
        const double x = betm * a(i, j) - almr * b(i, j);
        const double x1 = -almi * b(i, j);
        ra += x * b(j, na) - x1 * b(j, en);
        sa += x * b(j, en) + x1 * b(j, na);
      }
      if (i != 1 && isw != 2 && betm * a(i, i - 1) != 0.0) {
        zz = w;
        z1 = w1;
        r = ra;
        s = sa;
        isw = 2;
        continue;
      }
      m = i;
      double t1 = 0.0, t2 = 0.0;
      if (isw != 2) {
        divide(-ra, -sa, w, w1, t1, t2);
      } else {
        const double x = betm * a(i, i + 1) - almr * b(i, i + 1);
        const double x1 = -almi * b(i, i + 1);
        y = betm * a(i + 1, i);
        const double tr = y * ra - w * r + w1 * s;
        const double ti = y * sa - w * s - w1 * r;
        double dr = w * zz - w1 * z1 - x * y;
        const double di = w * z1 + w1 * zz - x1 * y;
        if (dr == 0.0 && di == 0.0) dr = epsb;
        divide(tr, ti, dr, di, t1, t2);
        // Component i + 1 is found first, and component i then follows from whichever row has the
        // larger divisor.
        b(i + 1, na) = t1;
        b(i + 1, en) = t2;
        isw = 1;
        if (std::fabs(y) > std::fabs(w) + std::fabs(w1)) {
          t1 = (-r - zz * b(i + 1, na) + z1 * b(i + 1, en)) / y;
          t2 = (-s - zz * b(i + 1, en) - z1 * b(i + 1, na)) / y;
        } else {
          divide(-ra - x * b(i + 1, na) + x1 * b(i + 1, en),
                 -sa - x * b(i + 1, en) - x1 * b(i + 1, na), w, w1, t1, t2);
        }
      }
      b(i, na) = t1;
      b(i, en) = t2;
    }
    isw = 2;  // position na belongs to this pair
  }
  // Transform to the original coordinate system.
  for (int32_t j = n; j >= 1; --j) {
    // Works in place: column j of the result needs the old columns 1 to j of Z, so j must run
    // downwards.
    for (int32_t i = 1; i <= n; ++i) {
      double zz = 0.0;
      for (int32_t k = 1; k <= j; ++k) zz += z(i, k) * b(k, j);
      z(i, j) = zz;
    }
  }
  // Normalise so that the largest component of each vector has modulus 1.
  isw = 1;
  for (int32_t j = 1; j <= n; ++j) {
    double d = 0.0;
    if (isw == 2) {
      for (int32_t i = 1; i <= n; ++i) {
        double r = std::fabs(z(i, j - 1)) + std::fabs(z(i, j));
        // Scaling by the sum of magnitudes keeps the squares in range: parts 3 and 4 give r = 7
        // and then a modulus of 5.
        if (r != 0.0) {
          const double p = z(i, j - 1) / r, q = z(i, j) / r;
          r = r * std::sqrt(p * p + q * q);
        }
        d = std::max(d, r);
      }
      for (int32_t i = 1; i <= n; ++i) {
        z(i, j - 1) /= d;
        z(i, j) /= d;
      }
      isw = 1;
    } else if (alfi(j) != 0.0) {
      // First column of a complex pair: nothing is scaled until the next column, its imaginary
      // part, is at hand, because both must be divided by the same d.
      isw = 2;
    } else {
      for (int32_t i = 1; i <= n; ++i) d = std::max(d, std::fabs(z(i, j)));
      for (int32_t i = 1; i <= n; ++i) z(i, j) /= d;
    }
  }
}

void RGG(int32_t n, double* a, double* b, double* alfr, double* alfi, double* beta,
         Eispack_Logical matz, double* z, int32_t& ierr) {
  ierr = 0;
  if (n < 1) return;
  double largest = 0.0;
  // Both matrices are checked before the reduction starts to overwrite them.
  const bool finite = eispack_detail::scan_finite(a, n, n, eispack_detail::All_Rows{n}, largest) &&
      eispack_detail::scan_finite(b, n, n, eispack_detail::All_Rows{n}, largest);
  if (eispack_detail::refuse_nonfinite(finite, " RGG - Fatal error!: NaN or infinite element in the matrix", ierr)) return;
  QZHES(n, a, b, matz, z);
  QZIT(n, a, b, 0.0, matz, z, ierr);
  // After a failure alfr, alfi and beta are not filled in, while a and b have already been
  // overwritten.
  if (ierr != 0) {
    eispack_detail::record_failure(" RGG - Fatal error!: Error return from QZIT");
    return;
  }
  QZ_VALUES(n, a, b, alfr, alfi, beta, matz, z);
  // Must follow QZ_VALUES, which supplies the eigenvalues, finishes the triangular form and leaves
  // the threshold in B(n, 1).
  if (eispack_detail::is_true(matz)) QZ_VECTORS(n, a, b, alfr, alfi, beta, z);
}

}  // namespace zorl
