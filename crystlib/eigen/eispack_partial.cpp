// Partial spectra of symmetric tridiagonal and symmetric matrices:
// bisection by index (BISECT_BY_INDEX), bisection with inverse iteration
// (BISECT_STURM_VECTORS), the rational QR method (RATQR), tridiagonal inverse
// iteration (TINVIT) and the partial-spectrum drivers RSM and RSPP.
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

namespace eispack_detail {

namespace {

// Walks down from row p until a zero e2 ends the block, widening the Gerschgorin interval [xu, x0]
// row by row. The split is decided by e2 alone while the radii come from e, so a coupling whose
// square was zeroed still widens the bound of the last row. At row n the missing coupling counts
// as zero, which ends the loop.
void submatrix_bounds(int32_t n, const double* d_, const double* e_, const double* e2_, int32_t p,
                      int32_t& q, double& xu, double& x0, bool grouped) {
  const Vec<const double> d{d_, n}, e{e_, n}, e2{e2_, n};
  xu = d(p);
  x0 = d(p);
  double t = 0.0;
  for (q = p;; ++q) {
    const double a = t;
    double v = 0.0;
    if (q < n) {
      t = std::fabs(e(q + 1));
      v = e2(q + 1);
    } else {
      t = 0.0;
    }
    if (grouped) {
      xu = std::min(xu, d(q) - (a + t));
      x0 = std::max(x0, d(q) + (a + t));
    } else {
      xu = std::min(xu, d(q) - a - t);
      x0 = std::max(x0, a + t + d(q));
    }
    if (v == 0.0) break;
  }
}

}  // namespace

// Solves for the largest index first. The Sturm counts made for index k also narrow the intervals
// of the lower indices through lo and hi, so later searches start from smaller brackets.
void bisect_submatrix(int32_t n, const double* d, const double* e, const double* e2, int32_t p,
                      int32_t q, int32_t m1, int32_t m2, double lb, double ub, double eps1,
                      const Vec<double>& lo, const Vec<double>& hi) {
  for (int32_t i = m1; i <= m2; ++i) {
    hi(i) = ub;
    lo(i) = lb;
  }
  double x0 = ub;
  for (int32_t k = m2; k >= m1; --k) {
    // The best lower bound found so far for index k.
    double xu = lb;
    // A lower bound recorded for a smaller index also holds for k, because the eigenvalues are
    // numbered in ascending order.
    for (int32_t i = k; i >= m1; --i) {
      if (lo(i) > lb) {
        xu = lo(i);
        break;
      }
    }
    // x0 is carried over from index k + 1, whose upper bound also limits eigenvalue k.
    x0 = std::min(x0, hi(k));
    double x1 = 0.0;
    for (;;) {
      x1 = (xu + x0) * 0.5;
      // eps1 may be negative, which marks a default tolerance, so its modulus is used. The next
      // test ends the bisection when the interval is lost in rounding against its end points, even
      // if eps1 is smaller than that.
      if (x0 - xu <= std::fabs(eps1)) break;
      const double tst1 = 2.0 * (std::fabs(xu) + std::fabs(x0));
      if (tst1 + (x0 - xu) == tst1) break;
      const int32_t s = STURM_COUNT(d, e, e2, n, p, q, x1);
      if (s < k) {
        // The count also bounds the lower eigenvalues.
        xu = x1;
        if (s < m1) {
          lo(m1) = x1;
        } else {
          // With m1 = 1, k = 3 and a count of 1 at x1 = 0, eigenvalue 1 lies below 0 and
          // eigenvalue 2 does not: lo(2) becomes 0 and hi(1) is at most 0.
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

void submatrix_eigenvalues(int32_t n, const double* d_, const double* e_, const double* e2_,
                           int32_t p, int32_t& q, double lb, double ub, double& eps1, bool grouped,
                           const Vec<double>& lo, const Vec<double>& hi, int32_t& m1, int32_t& m2) {
  const Vec<const double> d{d_, n};
  double xu = 0.0, x0 = 0.0;
  submatrix_bounds(n, d_, e_, e2_, p, q, xu, x0, grouped);
  double x1 = Eps * std::max(std::fabs(xu), std::fabs(x0));
  // The default is stored with a minus sign, so the next submatrix again sees a non-positive eps1
  // and derives its own default. A positive eps1 of the caller stays as it is.
  if (eps1 <= 0.0) eps1 = -x1;
  m1 = 0;
  m2 = -1;
  if (p == q) {
    // An isolated root.
    if (lb <= d(p) && d(p) < ub) {
      m1 = m2 = p;
      hi(p) = d(p);
    }
    return;
  }
  // The Gerschgorin bounds are widened by the order of the block times the rounding unit, so an
  // eigenvalue on their edge is not lost. The search interval is their intersection with [lb, ub).
  x1 *= (q - p + 1);
  const double lbs = std::max(lb, xu - x1);
  const double ubs = std::min(ub, x0 + x1);
  m1 = STURM_COUNT(d_, e_, e2_, n, p, q, lbs) + 1;
  m2 = STURM_COUNT(d_, e_, e2_, n, p, q, ubs);
  if (m1 <= m2) bisect_submatrix(n, d_, e_, e2_, p, q, m1, m2, lbs, ubs, eps1, lo, hi);
}

// Merges in place: l is the position being filled, j counts the old values and k the new ones.
// With w = {1, 4} and hi = {2, 5}, 1 stays, 4 moves to position 3 to make room for 2, and 5 is
// appended, giving {1, 2, 4, 5}. w and ind need room for the grown r.
void merge_eigenvalues(const Vec<double>& w, const Vec<int32_t>& ind, int32_t& r, int32_t m1,
                       int32_t m2, const Vec<double>& hi, int32_t tag) {
  const int32_t s = r;
  r = r + m2 - m1 + 1;
  int32_t j = 1, k = m1;
  for (int32_t l = 1; l <= r; ++l) {
    if (j <= s) {
      // The new values are used up, and the old ones that remain already stand in their final
      // places.
      if (k > m2) break;
      if (hi(k) >= w(l)) {
        ++j;
        continue;
      }
      // Moves the old values not yet passed, l to l + s - j, up by one. Running downwards keeps
      // each value from being overwritten before it is copied.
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

}  // namespace eispack_detail

// Turns the index range m11..m11+m-1 into an interval [t1, t2) that holds exactly these
// eigenvalues, then solves block by block and merges into one ascending list. The interval is
// returned in lb and ub, and e2 is changed: its first element and the squares of negligible
// couplings become zero.
void BISECT_BY_INDEX(int32_t n, double& eps1, const double* d_, const double* e_, double* e2_,
                     double& lb, double& ub, int32_t m11, int32_t m, double* w_, int32_t* ind_,
                     int32_t& ierr) {
  ierr = 0;
  if (n < 1) return;
  const Vec<const double> d{d_, n}, e{e_, n};
  const Vec<double> e2{e2_, n};
  std::vector<double> rv4_store(n), rv5_store(n);
  const Vec<double> rv4{rv4_store.data(), n}, rv5{rv5_store.data(), n};
  // Splitting and bounds of the whole matrix.
  e2(1) = 0.0;
  double xu = d(1), x0 = d(1), u = 0.0;
  for (int32_t i = 1; i <= n; ++i) {
    const double a = u;
    u = i < n ? std::fabs(e(i + 1)) : 0.0;
    xu = std::min(xu, d(i) - (a + u));
    x0 = std::max(x0, d(i) + (a + u));
    if (i >= 2) {
      const double tst1 = std::fabs(d(i - 1)) + std::fabs(d(i));
      if (tst1 + std::fabs(e(i)) <= tst1) e2(i) = 0.0;
    }
  }
  // Rounding allowance for the bounds. x1 then also serves as the previous midpoint in the first
  // search.
  double x1 = (n * Eps) * std::max(std::fabs(xu), std::fabs(x0));
  xu -= x1;
  x0 += x1;
  double t1 = xu, t2 = x0;
  // Interval search by index: bisect on the count of the whole matrix.
  const auto search = [&](int32_t target, int32_t code) {
    for (;;) {
      const double v = x1;
      x1 = (x0 - xu) * 0.5 + xu;
      // The midpoint no longer moves, so no point separates eigenvalue target from the next one,
      // as happens when the two coincide. The code tells which end failed: for n = 5, ierr is 16
      // for the lower end and 17 for the upper.
      if (x1 == v) {
        ierr = 3 * n + code;
        return false;
      }
      const int32_t s = STURM_COUNT(d_, e_, e2_, n, 1, n, x1);
      if (s < target) {
        xu = x1;
      } else if (s > target) {
        x0 = x1;
      } else {
        return true;
      }
    }
  };
  // Number of eigenvalues that must lie below the interval. For m11 = 2 and m = 3 the lower end
  // needs a count of 1 and the upper end a count of 4, which leaves eigenvalues 2, 3 and 4. An end
  // that coincides with an end of the spectrum needs no search.
  const int32_t m1_all = m11 - 1;
  const int32_t m22 = m11 + m - 1;
  bool found = true;
  if (m1_all != 0) {
    found = search(m1_all, 1);
    if (found) {
      xu = x1;
      t1 = x1;
    }
  }
  if (found && m22 != n) {
    x0 = t2;
    found = search(m22, 2);
    if (found) t2 = x1;
  }
  if (!found) {
    lb = t1;
    ub = t2;
    return;
  }
  // Submatrices.
  const Vec<double> w{w_, std::max(m, 1)};
  const Vec<int32_t> ind{ind_, std::max(m, 1)};
  int32_t q = 0, r = 0, tag = 0;
  while (r != m) {
    // The tag advances for a block without wanted eigenvalues too, so it stays the block number
    // that TINVIT finds by counting the zeros of e2.
    ++tag;
    const int32_t p = q + 1;
    int32_t m1 = 0, m2 = -1;
    eispack_detail::submatrix_eigenvalues(n, d_, e_, e2_, p, q, t1, t2, eps1, true, rv4, rv5, m1, m2);
    if (m1 <= m2) eispack_detail::merge_eigenvalues(w, ind, r, m1, m2, rv5, tag);
    // Ends the loop after the last row even if fewer than m values were collected.
    if (q >= n) break;
  }
  lb = t1;
  ub = t2;
}

namespace {

// Gaussian elimination with interchanges of T - x1 I on rows p..q, building
// the starting vector uk at the same time (multipliers in rv4, pivots in
// rv1, superdiagonals in rv2 and rv3). u and v are left for the first back
// substitution.
void factor_shifted(int32_t p, int32_t q, double x1, const Vec<const double>& d,
                    const Vec<const double>& e, double uk, double eps3, const Vec<double>& rv1,
                    const Vec<double>& rv2, const Vec<double>& rv3, const Vec<double>& rv4,
                    const Vec<double>& rv6, double& u, double& v) {
  v = 0.0;
  for (int32_t i = p; i <= q; ++i) {
    // This first right-hand side is used as if the elimination had already been applied to it;
    // only restart_vector applies the row operations explicitly.
    rv6(i) = uk;
    if (i == p) {
      u = d(p) - x1;
      if (p != q) v = e(p + 1);
    } else if (std::fabs(e(i)) >= std::fabs(u)) {
      // Row interchange.
      const double xu = u / e(i);
      rv4(i) = xu;
      rv1(i - 1) = e(i);
      rv2(i - 1) = d(i) - x1;
      rv3(i - 1) = i != q ? e(i + 1) : 0.0;
      u = v - xu * rv2(i - 1);
      v = -xu * rv3(i - 1);
    } else {
      const double xu = e(i) / u;
      rv4(i) = xu;
      rv1(i - 1) = u;
      rv2(i - 1) = v;
      rv3(i - 1) = 0.0;
      u = (d(i) - x1) - xu * v;
      if (i != q) v = e(i + 1);
    }
  }
  // A shift equal to an eigenvalue can make the last pivot vanish; eps3 keeps the back
  // substitution finite and still gives a large growth.
  if (u == 0.0) u = eps3;
  rv1(q) = u;
  // The zeros cancel whatever u and v hold when a back substitution starts at row q, so these need
  // no reset between solves.
  rv2(q) = 0.0;
  rv3(q) = 0.0;
}

// Back substitution with the factor of factor_shifted.
void solve_shifted(int32_t p, int32_t q, const Vec<double>& rv1, const Vec<double>& rv2,
                   const Vec<double>& rv3, const Vec<double>& rv6, double& u, double& v) {
  for (int32_t i = q; i >= p; --i) {
    rv6(i) = (rv6(i) - u * rv2(i) - v * rv3(i)) / rv1(i);
    // u and v hold the solution at rows i + 1 and i + 2 for the next row up, matching the two
    // superdiagonals that interchanges create.
    v = u;
    u = rv6(i);
  }
}

// A new starting vector: rescaled to eps4 in total, or a single eps4 at
// position s (cycling through p..q) when the vector vanished; then the
// elimination operations are applied to it.
void restart_vector(int32_t p, int32_t q, double sum, double eps4, int32_t& s,
                    const Vec<const double>& e, const Vec<double>& rv1, const Vec<double>& rv4,
                    const Vec<double>& rv6) {
  if (sum == 0.0) {
    rv6(s) = eps4;
    ++s;
    // Each vanished vector moves the single nonzero element to another row, so repeated restarts
    // do not try the same start again.
    if (s > q) s = p;
  } else {
    const double xu = eps4 / sum;
    for (int32_t i = p; i <= q; ++i) rv6(i) *= xu;
  }
  for (int32_t i = p + 1; i <= q; ++i) {
    double u = rv6(i);
    // The interchange is recognised by exact comparison: factor_shifted stores e(i) itself as the
    // pivot when it interchanges, and otherwise a u strictly larger in modulus. Changing the tie
    // rule there would break this test.
    if (rv1(i - 1) == e(i)) {
      // The row interchange of the factorisation was taken at i.
      u = rv6(i - 1);
      rv6(i - 1) = rv6(i);
    }
    rv6(i) = u - rv4(i) * rv6(i - 1);
  }
}

// Stores the normalised vector of rows p..q in column r of z (zero outside).
void store_unit_vector(int32_t n, int32_t p, int32_t q, const Vec<double>& rv6,
                       const Mat<double>& z, int32_t r) {
  double u = 0.0;
  // The vector must not be zero, as its length is divided by below. Callers pass either an
  // accepted iterate, whose absolute sum is at least 1, or a single 1.
  for (int32_t i = p; i <= q; ++i) u = SAFE_HYPOT(u, rv6(i));
  const double xu = 1.0 / u;
  for (int32_t i = 1; i <= n; ++i) z(i, r) = 0.0;
  for (int32_t i = p; i <= q; ++i) z(i, r) = rv6(i) * xu;
}

}  // namespace

// Counts the eigenvalues in [lb, ub) first, then handles each block completely: bisection into
// rv5, followed by inverse iteration for each value found. Results are stored in block order and
// not merged across blocks. Negligible couplings are zeroed in e2.
void BISECT_STURM_VECTORS(int32_t n, double& eps1, const double* d_, const double* e_, double* e2_,
                          double lb, double ub, int32_t mm, int32_t& m, double* w_, double* z_,
                          int32_t& ierr) {
  ierr = 0;
  if (n < 1) {
    m = 0;
    return;
  }
  const Vec<const double> d{d_, n}, e{e_, n};
  const Vec<double> e2{e2_, n};
  std::vector<double> store(6 * static_cast<size_t>(n));
  const Vec<double> rv1{&store[0], n}, rv2{&store[n], n}, rv3{&store[2 * n], n},
      rv4{&store[3 * n], n}, rv5{&store[4 * n], n}, rv6{&store[5 * n], n};
  const double t1 = lb, t2 = ub;
  e2(1) = 0.0;
  for (int32_t i = 2; i <= n; ++i) {
    const double tst1 = std::fabs(d(i)) + std::fabs(d(i - 1));
    if (tst1 + std::fabs(e(i)) <= tst1) e2(i) = 0.0;
  }
  m = STURM_COUNT(d_, e_, e2_, n, 1, n, t2) - STURM_COUNT(d_, e_, e2_, n, 1, n, t1);
  // m keeps the number of eigenvalues found, so the caller can see how much room is needed; w and
  // z have not been written.
  if (m > mm) {
    ierr = 3 * n + 1;
    return;
  }
  const Vec<double> w{w_, std::max(mm, 1)};
  const Mat<double> z{z_, n, std::max(mm, 1)};
  int32_t q = 0, r = 0;
  while (r != m) {
    const int32_t p = q + 1;
    int32_t m1 = 0, m2 = -1;
    eispack_detail::submatrix_eigenvalues(n, d_, e_, e2_, p, q, t1, t2, eps1, true, rv4, rv5, m1, m2);
    if (p == q) {
      if (m1 <= m2) {
        ++r;
        for (int32_t i = 1; i <= n; ++i) z(i, r) = 0.0;
        w(r) = d(p);
        z(p, r) = 1.0;
      }
    } else if (m1 <= m2) {
      {
        // Inverse iteration for the eigenvalues m1..m2 of this submatrix.
        double norm = std::fabs(d(p));
        for (int32_t i = p + 1; i <= q; ++i) norm = std::max(norm, std::fabs(d(i)) + std::fabs(e(i)));
        // Four scales follow from the norm of the block: eps2 is the gap below which vectors are
        // orthogonalised, eps3 separates equal shifts and replaces a zero pivot, eps4 is the size
        // of a restart vector, and uk is the element of the first one. For a block of order 4,
        // eps4 = 4 eps3 and uk = 2 eps3, so that vector has Euclidean length eps4.
        const double eps2 = 1.0e-3 * norm;
        const double eps3 = Eps * std::fabs(norm);
        double uk = q - p + 1;
        const double eps4 = uk * eps3;
        uk = eps4 / std::sqrt(uk);
        int32_t group = 0, s = p;
        double x0v = 0.0;
        // The bisection results stay in rv5; rv4 is reused for the
        // multipliers of the factorisation.
        for (int32_t k = m1; k <= m2; ++k) {
          ++r;
          int32_t its = 1;
          w(r) = rv5(k);
          double xv = rv5(k);
          if (k != m1) {
            // group is the number of columns just before r to orthogonalise against. A wide gap
            // sets -1 so that the increment gives 0. With eps2 = 0.002, the values 1, 1.001 and
            // 1.5 get groups 0, 1 and 0.
            if (xv - x0v >= eps2) group = -1;
            ++group;
            // Equal shifts would give the same vector again. x0v is the previous shift after its
            // own displacement, so three equal values use x, x + eps3 and x + 2 eps3, while w(r)
            // keeps the unshifted result.
            if (xv <= x0v) xv = x0v + eps3;
          }
          double u = 0.0, v = 0.0;
          factor_shifted(p, q, xv, d, e, uk, eps3, rv1, rv2, rv3, rv4, rv6, u, v);
          for (;;) {
            solve_shifted(p, q, rv1, rv2, rv3, rv6, u, v);
            for (int32_t j = r - group; j <= r - 1; ++j) {
              double xo = 0.0;
              for (int32_t i = p; i <= q; ++i) xo += rv6(i) * z(i, j);
              for (int32_t i = p; i <= q; ++i) rv6(i) -= xo * z(i, j);
            }
            double sum = 0.0;
            for (int32_t i = p; i <= q; ++i) sum += std::fabs(rv6(i));
            // The start was of order eps4, so an absolute sum of 1 shows that the solve amplified
            // it strongly, as it does for a shift close to an eigenvalue. The sum is taken after
            // the orthogonalisation, which may have removed most of the vector.
            if (sum >= 1.0) break;
            if (its == 5) {
              // The fifth solve was too small as well. The call ends here, and only the columns
              // before r hold vectors.
              ierr = 4 * n + r;
              return;
            }
            restart_vector(p, q, sum, eps4, s, e, rv1, rv4, rv6);
            ++its;
          }
          store_unit_vector(n, p, q, rv6, z, r);
          x0v = xv;
        }
      }
    }
    if (q >= n) break;
  }
}

// Finds the m smallest eigenvalues one after another by shifted rational QR sweeps on the diagonal
// w and the squared couplings bd, removing each from the working matrix. The largest ones come
// from the negated diagonal; squared couplings do not change under negation. ind receives block
// numbers for TINVIT, bd the accumulated error bounds, and m must not exceed n.
void RATQR(int32_t n, double& eps1, const double* d_, const double* e_, double* e2_, int32_t m,
           double* w_, int32_t* ind_, double* bd_, Eispack_Logical type_, int32_t idef,
           int32_t& ierr) {
  ierr = 0;
  if (n < 1) return;
  const bool type = eispack_detail::is_true(type_);
  const Vec<const double> d{d_, n}, e{e_, n};
  const Vec<double> e2{e2_, n}, w{w_, n}, bd{bd_, n};
  const Vec<int32_t> ind{ind_, n};
  int32_t jdef = idef;
  for (int32_t i = 1; i <= n; ++i) w(i) = d(i);
  if (!type) {
    // The largest eigenvalues are the smallest of the negated matrix.
    for (int32_t i = 1; i <= n; ++i) w(i) = -w(i);
    jdef = -jdef;
  }
  double err = 0.0, s = 0.0, tot = w(1), q = 0.0;
  int32_t j = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const double p = q;
    // Row 1 is tested first because d(0) does not exist. Every zero in e2 starts a new block,
    // numbered in ind.
    if (i == 1 || p <= Eps * (std::fabs(d(i)) + std::fabs(d(i - 1)))) e2(i) = 0.0;
    bd(i) = e2(i);
    if (e2(i) == 0.0) ++j;
    ind(i) = j;
    q = i < n ? std::fabs(e(i + 1)) : 0.0;
    tot = std::min((w(i) - p) - q, tot);
  }
  // A matrix declared positive definite needs no shift below zero, so its Gerschgorin bound is
  // raised to 0. Otherwise subtracting the bound makes the spectrum non-negative up to rounding.
  if (jdef == 1 && tot < 0.0) {
    tot = 0.0;
  } else {
    for (int32_t i = 1; i <= n; ++i) w(i) -= tot;
  }
  for (int32_t k = 1; k <= m; ++k) {
    int32_t i = n;
    double delta = 0.0, f = 0.0, qp = 0.0;
    // Next QR transformation until an eigenvalue converges at row i.
    for (;;) {
      // tot collects all shifts, and w holds the diagonal relative to it, so tot itself is the
      // eigenvalue at convergence.
      tot += s;
      delta = w(n) - s;
      i = n;
      f = Eps * std::fabs(tot);
      if (eps1 < f) eps1 = f;
      if (delta <= eps1) {
        // Clearly negative, so the shift lies above the smallest eigenvalue. With n = 1, d = -2,
        // eps1 = 0 and idef = 1 for the smallest values, tot is raised to 0, delta is -2 and ierr
        // becomes 7.
        if (delta < -eps1) {
          ierr = 6 * n + 1;
          return;
        }
        break;
      }
      // Replace small subdiagonal squares by zero against underflow.
      for (int32_t jj = k + 1; jj <= n; ++jj) {
        const double t = Eps * (w(jj) + w(jj - 1));
        if (bd(jj) <= t * t) bd(jj) = 0.0;
      }
      f = bd(n) / delta;
      qp = delta + f;
      double p = 1.0;
      bool converged = false;
      for (i = n - 1; i >= k; --i) {
        const double qq = w(i) - s - f;
        const double r = qq / qp;
        p = p * r + 1.0;
        const double ep = f * r;
        w(i + 1) = qp + ep;
        delta = qq - ep;
        if (delta <= eps1) {
          if (delta < -eps1) {
            ierr = 6 * n + 1;
            return;
          }
          converged = true;
          break;
        }
        f = bd(i) / qq;
        qp = delta + f;
        bd(i + 1) = qp * ep;
      }
      if (converged) break;
      w(k) = qp;
      s = qp / p;
      // The sweep is repeated only while the new shift still changes tot in floating point.
      if (tot + s > tot) continue;
      // Irregular end of the iteration: deflate the minimum diagonal element.
      ierr = 5 * n + k;
      // The last sweep already accounts for the shift contained in tot, so nothing more may be
      // subtracted from w when the rows are moved below. The search for further eigenvalues goes
      // on, and ierr keeps the latest index k that ended this way.
      s = 0.0;
      delta = qp;
      for (int32_t jj = k; jj <= n; ++jj) {
        if (w(jj) > delta) continue;
        i = jj;
        delta = w(jj);
      }
      break;
    }
    // Convergence at row i.
    if (i < n) bd(i + 1) = bd(i) * f / qp;
    const int32_t ii = ind(i);
    // Rows k..i-1 move down by one to close the gap at row i and free position k for the result.
    // For k = 1 and i = 3, w(2) goes to 3 and w(1) to 2, each reduced by s; the block number of
    // row 3 goes to position 1.
    for (int32_t jj = i - 1; jj >= k; --jj) {
      w(jj + 1) = w(jj) - s;
      bd(jj + 1) = bd(jj);
      ind(jj + 1) = ind(jj);
    }
    w(k) = tot;
    // The bound is cumulative, since an error made in removing one eigenvalue carries over to the
    // later ones.
    err += std::fabs(delta);
    bd(k) = err;
    ind(k) = ii;
  }
  if (!type) {
    e2(1) = 2.0;  // order marker for TINVIT: descending
    for (int32_t i = 1; i <= n; ++i) w(i) = -w(i);
  }
}

// Finds the blocks again from the zeros of e2(2..n) and, for each, scans ind for its eigenvalues.
// These must be ordered within a block, ascending when e2(1) is 0 and descending when it is 2, and
// ind must number the blocks in the same way.
void TINVIT(int32_t n, const double* d_, const double* e_, const double* e2_, int32_t m,
            const double* w_, const int32_t* ind_, double* z_, int32_t& ierr) {
  ierr = 0;
  if (m <= 0 || n < 1) return;
  const Vec<const double> d{d_, n}, e{e_, n}, e2{e2_, n}, w{w_, m};
  const Vec<const int32_t> ind{ind_, m};
  const Mat<double> z{z_, n, m};
  std::vector<double> store(5 * static_cast<size_t>(n));
  const Vec<double> rv1{&store[0], n}, rv2{&store[n], n}, rv3{&store[2 * n], n},
      rv4{&store[3 * n], n}, rv6{&store[4 * n], n};
  // Gives 1 for ascending and -1 for descending eigenvalues.
  const double order = 1.0 - e2(1);
  int32_t tag = 0, q = 0;
  double x0 = 0.0, eps2 = 0.0, eps3 = 0.0, eps4 = 0.0, uk = 0.0;
  while (q < n) {
    const int32_t p = q + 1;
    for (q = p; q < n; ++q)
      if (e2(q + 1) == 0.0) break;
    ++tag;
    int32_t s = 0, group = 0;
    for (int32_t r = 1; r <= m; ++r) {
      if (ind(r) != tag) continue;
      int32_t its = 1;
      double x1 = w(r);
      bool unit = false;
      // s is also the mark that the scales of this block are set: it is at least p once they are.
      // A block of order 1 leaves it 0 and needs no scales.
      if (s == 0) {
        // First vector of the block.
        if (p == q) {
          rv6(p) = 1.0;
          unit = true;
        } else {
          double norm = std::fabs(d(p));
          for (int32_t i = p + 1; i <= q; ++i) norm = std::max(norm, std::fabs(d(i)) + std::fabs(e(i)));
          eps2 = 1.0e-3 * norm;
          eps3 = Eps * std::fabs(norm);
          uk = q - p + 1;
          eps4 = uk * eps3;
          uk = eps4 / std::sqrt(uk);
          s = p;
          group = 0;
        }
      } else if (std::fabs(x1 - x0) >= eps2) {
        group = 0;
      } else {
        // Close or coincident eigenvalues.
        ++group;
        // A shift that does not advance past the previous one is moved on in the direction of the
        // ordering: for descending values x0 = x1 = 5 it becomes 5 - eps3.
        if (order * (x1 - x0) <= 0.0) x1 = x0 + order * eps3;
      }
      bool failed = false;
      if (!unit) {
        double u = 0.0, v = 0.0;
        factor_shifted(p, q, x1, d, e, uk, eps3, rv1, rv2, rv3, rv4, rv6, u, v);
        for (;;) {
          solve_shifted(p, q, rv1, rv2, rv3, rv6, u, v);
          // Orthogonalise against the earlier members of the group.
          int32_t j = r;
          for (int32_t g = 0; g < group; ++g) {
            // Columns of other blocks may lie between the members of a group, so they are skipped
            // by tag. With tags 1, 2, 1 and r = 3, the partner is column 1.
            do {
              --j;
            } while (ind(j) != tag);
            double xu = 0.0;
            for (int32_t i = p; i <= q; ++i) xu += rv6(i) * z(i, j);
            for (int32_t i = p; i <= q; ++i) rv6(i) -= xu * z(i, j);
          }
          double sum = 0.0;
          for (int32_t i = p; i <= q; ++i) sum += std::fabs(rv6(i));
          if (sum >= 1.0) break;
          if (its == 5) {
            // Unlike BISECT_STURM_VECTORS, the routine goes on after a failure: the column is set
            // to zero, and ierr names the last one that failed. A zero column does not affect
            // later orthogonalisations.
            ierr = -r;
            failed = true;
            break;
          }
          restart_vector(p, q, sum, eps4, s, e, rv1, rv4, rv6);
          ++its;
        }
      }
      if (failed) {
        for (int32_t i = 1; i <= n; ++i) z(i, r) = 0.0;
      } else {
        store_unit_vector(n, p, q, rv6, z, r);
      }
      x0 = x1;
    }
  }
}

// With m <= 0 only the eigenvalues are computed. Otherwise w receives all n eigenvalues, while z
// receives vectors for the first m, so w needs n elements in both cases.
void RSM(int32_t n, double* a, double* w, int32_t m, double* z, int32_t& ierr) {
  ierr = 0;
  if (n < 1) return;
  double largest = 0.0;
  // Only the lower triangle is scanned; a NaN above the diagonal is not reported.
  const bool finite = eispack_detail::scan_finite(a, n, n, eispack_detail::Lower_Rows{n}, largest);
  if (eispack_detail::refuse_nonfinite(finite, " RSM - Fatal error!: NaN or infinite element in the matrix", ierr)) return;
  std::vector<double> d(n), e(n), e2(n);
  std::vector<int32_t> ind(n);
  if (m <= 0) {
    HOUSE_TRIDIAG(n, a, w, e.data(), e2.data());
    TQLRAT(n, w, e2.data(), ierr);
    if (ierr != 0) eispack_detail::record_failure(" RS - Fatal error!: Error return from TQLRAT");
    return;
  }
  // a and e carry the reduction to the back-transformation at the end, so they must stay unchanged
  // in between.
  HOUSE_TRIDIAG(n, a, d.data(), e.data(), e2.data());
  IMTQLV(n, d.data(), e.data(), e2.data(), w, ind.data(), ierr);
  if (ierr != 0) {
    eispack_detail::record_failure(" RSM - Fatal error!: Error return from IMTQLV");
    return;
  }
  TINVIT(n, d.data(), e.data(), e2.data(), m, w, ind.data(), z, ierr);
  // On this return z holds vectors of the tridiagonal matrix, not of the original one, because the
  // back-transformation is skipped.
  if (ierr != 0) {
    eispack_detail::record_failure(" RSM - Fatal error!: Error return from TINVIT");
    return;
  }
  TRIDIAG_BACKTRANSFORM(n, a, e.data(), m, z);
}

void RSPP(int32_t n, int32_t nv, double* a, double* w, Eispack_Logical matz, double* z,
          int32_t m, Eispack_Logical type, int32_t& ierr) {
  ierr = 0;
  if (n < 1) return;
  // The packed lower triangle, as far as NV reaches.
  const auto count = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(n) * (n + 1) / 2, std::max(nv, 0)));
  double largest = 0.0;
  const bool finite = eispack_detail::scan_finite(a, count, 1, eispack_detail::All_Rows{count}, largest);
  if (eispack_detail::refuse_nonfinite(finite, " RSPP - Fatal error!: NaN or infinite element in the matrix", ierr)) return;
  std::vector<double> d(n), e(n), e2(n), bd(n);
  std::vector<int32_t> ind(n);
  HOUSE_TRIDIAG_PACKED(n, nv, a, d.data(), e.data(), e2.data());
  // Zero lets RATQR raise the tolerance to the rounding level of the accumulated shift. The 0
  // passed for idef makes no claim of definiteness.
  double eps1 = 0.0;
  RATQR(n, eps1, d.data(), e.data(), e2.data(), m, w, ind.data(), bd.data(), type, 0, ierr);
  if (ierr != 0) {
    eispack_detail::record_failure(" RSPP - Fatal error!: Error return from RATQR");
    return;
  }
  if (!eispack_detail::is_true(matz)) return;
  // Relies on what RATQR left behind: the zeros in e2 and the numbers in ind describe the blocks,
  // and e2(1) tells the order of w.
  TINVIT(n, d.data(), e.data(), e2.data(), m, w, ind.data(), z, ierr);
  if (ierr != 0) {
    eispack_detail::record_failure(" RSPP - Fatal error!: Error return from TINVIT");
    return;
  }
  TRIDIAG_BACKTRANSFORM_PACKED(n, nv, a, m, z);
}

}  // namespace zorl
