// Partial spectra: STURM_COUNT, BISECT_BY_INDEX, BISECT_STURM_VECTORS,
// RATQR, TINVIT and the drivers RSM and RSPP, against LAPACK.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "eispack_test_support.h"

using namespace zorl;
using namespace eispack_test;

namespace {

// Computes selected eigenvalues and vectors of random tridiagonal and full symmetric matrices and
// checks them by position against LAPACK's ascending list, by residuals and by orthogonality.
// Small matrices with known answers then pin down interval ends, block numbers and error codes.
// Tri carries the diagonal, the subdiagonal and its squares, which have to agree with each other.
// The routines work in sequence: TINVIT needs the eigenvalues, block numbers and squares as RATQR
// or IMTQLV left them, so the same arrays are handed on.
struct Tri {
  std::vector<double> d, e, e2;
};

Tri random_tri(std::mt19937_64& rng, int n) {
  Tri t{random_vector(rng, n), random_vector(rng, n), {}};
  // Row 1 has no left neighbour, so this slot is cleared. It has to happen before the squares are
  // formed, so that e2[0] is zero too.
  t.e[0] = 0.0;
  t.e2.resize(n);
  for (int i = 0; i < n; ++i) t.e2[i] = t.e[i] * t.e[i];
  return t;
}

// Largest 2-norm over the columns of (T - w I) z. It is not divided by the size of T or z, so the
// callers' limits are absolute and suit matrices of moderate size.
double tri_residual(const Tri& t, const std::vector<double>& w, const std::vector<double>& z,
                    int cols) {
  const int n = int(t.d.size());
  double worst = 0.0;
  for (int j = 0; j < cols; ++j) {
    double r = 0.0;
    for (int i = 0; i < n; ++i) {
      double s = (t.d[i] - w[j]) * z[i + size_t(j) * n];
      // e[i] links row i to the row above and e[i + 1] to the row below; the first and last rows
      // have only one of these terms.
      if (i > 0) s += t.e[i] * z[i - 1 + size_t(j) * n];
      if (i + 1 < n) s += t.e[i + 1] * z[i + 1 + size_t(j) * n];
      r += s * s;
    }
    worst = std::max(worst, std::sqrt(r));
  }
  return worst;
}

std::vector<double> lapack_sym(const Real_Matrix& a) {
  int n = a.rows, info = 0, lwork = 3 * n + 8;
  std::vector<double> m = a.v, w(n), work(lwork);
  dsyev_("N", "L", &n, m.data(), &n, w.data(), work.data(), &lwork, &info);
  return w;
}

}  // namespace

TEST(Partial, SturmCount) {
  // The matrix has ones in all four places and eigenvalues 0 and 2. The count is of eigenvalues
  // below the last argument: one below 1, both below 10, none below -10.
  const std::vector<double> d{1, 1}, e{0, 1}, e2{0, 1};
  // Zero first pivot: the second becomes (1 - 1) - |e(2)| 2^52.
  EXPECT_EQ(STURM_COUNT(d.data(), e.data(), e2.data(), 2, 1, 2, 1.0), 1);
  EXPECT_EQ(STURM_COUNT(d.data(), e.data(), e2.data(), 2, 2, 1, 1.0), 1);  // P > Q: P - 1
  EXPECT_EQ(STURM_COUNT(d.data(), e.data(), e2.data(), 2, 1, 2, 10.0), 2);
  EXPECT_EQ(STURM_COUNT(d.data(), e.data(), e2.data(), 2, 1, 2, -10.0), 0);
}

TEST(Partial, BisectionByIndexAgainstLapack) {
  std::mt19937_64 rng(111);
  for (int n : Sizes) {
    Tri t = random_tri(rng, n);
    const std::vector<double> ref = lapack_tridiagonal_eigenvalues(t.d, t.e);
    // Picks a middle group for larger orders: n = 10 gives m11 = 4 and m = 3, eigenvalues 4 to 6.
    // Below n = 5 it asks for all of them, so m11 + m - 1 never exceeds n.
    const int m11 = n >= 5 ? n / 3 + 1 : 1;
    const int m = n >= 5 ? n / 3 : n;
    std::vector<double> w(m), e2 = t.e2;
    std::vector<int32_t> ind(m);
    double eps1 = 0.0, lb = 0, ub = 0;
    int32_t ierr = -1;
    BISECT_BY_INDEX(n, eps1, t.d.data(), t.e.data(), e2.data(), lb, ub, m11, m, w.data(), ind.data(), ierr);
    ASSERT_EQ(ierr, 0) << "n=" << n;
    EXPECT_LE(eps1, 0.0);
    for (int k = 0; k < m; ++k) EXPECT_NEAR(w[k], ref[m11 - 1 + k], 1e-13 * n) << "n=" << n;
    // The returned interval includes lb and excludes ub, hence the two different comparisons.
    EXPECT_LE(lb, w[0]);
    EXPECT_GT(ub, w[m - 1]);
  }
  // D = (1, 2, 3), E = 0, M11 = 2, M = 1: W = 2 from the second submatrix.
  std::vector<double> d{1, 2, 3}, e(3, 0.0), e2(3, 0.0), w(1);
  std::vector<int32_t> ind(1);
  double eps1 = 0, lb = 0, ub = 0;
  int32_t ierr = -1;
  BISECT_BY_INDEX(3, eps1, d.data(), e.data(), e2.data(), lb, ub, 2, 1, w.data(), ind.data(), ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(w[0], 2.0);
  EXPECT_EQ(ind[0], 2);
  // The interval must hold eigenvalue 2 alone: lb lies above 1 and at most at 2, ub above 2 and at
  // most at 3, where 3 itself is excluded. The block number is 2 because zero off-diagonals make
  // each row its own block.
  EXPECT_GT(lb, 1.0);
  EXPECT_LE(lb, 2.0);
  EXPECT_GT(ub, 2.0);
  EXPECT_LE(ub, 3.0);
  // A double eigenvalue at indices M11-1 and M11: no point separates them.
  std::vector<double> dd{1, 1}, ed(2, 0.0), e2d(2, 0.0);
  BISECT_BY_INDEX(2, eps1, dd.data(), ed.data(), e2d.data(), lb, ub, 2, 1, w.data(), ind.data(), ierr);
  // The code is 3n + 1 = 7 for n = 2.
  EXPECT_EQ(ierr, 7);
}

TEST(Partial, BisectionWithVectors) {
  std::mt19937_64 rng(112);
  for (int n : Sizes) {
    Tri t = random_tri(rng, n);
    const std::vector<double> ref = lapack_tridiagonal_eigenvalues(t.d, t.e);
    // The interval between the eigenvalues n/4 and 3n/4 (midpoints).
    const int lo = n / 4, hi = std::max(lo + 1, 3 * n / 4);
    // Midpoints keep the ends away from eigenvalues, so rounding cannot change the count. For n =
    // 8, lo = 2 and hi = 6: the interval runs from between ref[1] and ref[2] to between ref[5] and
    // ref[6] and holds 4 values. At either end of the spectrum a margin of 1 replaces the
    // midpoint.
    const double lb = lo == 0 ? ref[0] - 1.0 : 0.5 * (ref[lo - 1] + ref[lo]);
    const double ub = hi >= n ? ref[n - 1] + 1.0 : 0.5 * (ref[hi - 1] + ref[hi]);
    const int expected = (hi >= n ? n : hi) - lo;
    std::vector<double> w(n), z(size_t(n) * n), e2 = t.e2;
    double eps1 = 0.0;
    int32_t m = -1, ierr = -1;
    BISECT_STURM_VECTORS(n, eps1, t.d.data(), t.e.data(), e2.data(), lb, ub, n, m, w.data(), z.data(), ierr);
    ASSERT_EQ(ierr, 0) << "n=" << n;
    ASSERT_EQ(m, expected);
    for (int k = 0; k < m; ++k) EXPECT_NEAR(w[k], ref[lo + k], 1e-13 * n);
    EXPECT_LT(tri_residual(t, w, z, m), 1e-13 * n);
    EXPECT_LT(real_orthogonality(n, m, z), 1e-10);
  }
  // D = (1, 2, 3), E = 0: [1.5, 3.5) gives W = (2, 3) with unit vectors; the
  // interval is half-open.
  std::vector<double> d{1, 2, 3}, e(3, 0.0), e2(3, 0.0), w(3), z(9);
  double eps1 = 0;
  int32_t m = 0, ierr = -1;
  BISECT_STURM_VECTORS(3, eps1, d.data(), e.data(), e2.data(), 1.5, 3.5, 3, m, w.data(), z.data(), ierr);
  ASSERT_EQ(m, 2);
  EXPECT_EQ(w[0], 2.0);
  EXPECT_EQ(w[1], 3.0);
  EXPECT_EQ(std::vector<double>(z.begin(), z.begin() + 6), (std::vector<double>{0, 1, 0, 0, 0, 1}));
  // With both ends exactly on eigenvalues, 2 is counted and 3 is not.
  BISECT_STURM_VECTORS(3, eps1, d.data(), e.data(), e2.data(), 2.0, 3.0, 3, m, w.data(), z.data(), ierr);
  EXPECT_EQ(m, 1);
  EXPECT_EQ(w[0], 2.0);
  // All three eigenvalues lie in the interval but there is room for two; m still reports the three
  // found.
  BISECT_STURM_VECTORS(3, eps1, d.data(), e.data(), e2.data(), 0.0, 10.0, 2, m, w.data(), z.data(), ierr);
  EXPECT_EQ(ierr, 10);  // 3n + 1
  EXPECT_EQ(m, 3);
  // D = (2, 2), E(2) = 1 on [0, 4): W = (1, 3), vectors along (1, -1), (1, 1).
  std::vector<double> d2{2, 2}, e22{0, 1}, e2b{0, 1}, w2(2), z2(4);
  BISECT_STURM_VECTORS(2, eps1, d2.data(), e22.data(), e2b.data(), 0.0, 4.0, 2, m, w2.data(), z2.data(), ierr);
  ASSERT_EQ(m, 2);
  EXPECT_NEAR(w2[0], 1.0, 1e-14);
  EXPECT_NEAR(w2[1], 3.0, 1e-14);
  // The sum and the difference vanish for either sign of the vectors, which is not fixed.
  EXPECT_NEAR(z2[0] + z2[1], 0.0, 1e-14);
  EXPECT_NEAR(z2[2] - z2[3], 0.0, 1e-14);
}

TEST(Partial, RationalQrAndInverseIteration) {
  std::mt19937_64 rng(113);
  for (int n : Sizes) {
    Tri t = random_tri(rng, n);
    const std::vector<double> ref = lapack_tridiagonal_eigenvalues(t.d, t.e);
    const int m = std::max(1, n / 5);
    for (Eispack_Logical type : {Eispack_True, Eispack_False}) {
      std::vector<double> w(n), bd(n), e2 = t.e2;
      std::vector<int32_t> ind(n);
      double eps1 = 0.0;
      int32_t ierr = -1;
      RATQR(n, eps1, t.d.data(), t.e.data(), e2.data(), m, w.data(), ind.data(), bd.data(), type, 0, ierr);
      ASSERT_EQ(ierr, 0) << "n=" << n;
      for (int k = 0; k < m; ++k) {
        // RATQR returns the smallest values in ascending order or the largest in descending order:
        // for n = 10 and k = 0 that is ref[0] or ref[9].
        const double expected = type ? ref[k] : ref[n - 1 - k];
        EXPECT_NEAR(w[k], expected, 1e-12 * n) << "n=" << n << " type=" << type;
      }
      // RATQR records the order of w here, 0 for ascending and 2 for descending, and TINVIT reads
      // it. Passing a fresh copy of the squares below would lose the mark.
      EXPECT_EQ(e2[0], type ? 0.0 : 2.0);
      // TINVIT on these eigenvalues (the order marker in e2(1)).
      std::vector<double> z(size_t(n) * m);
      TINVIT(n, t.d.data(), t.e.data(), e2.data(), m, w.data(), ind.data(), z.data(), ierr);
      EXPECT_EQ(ierr, 0);
      EXPECT_LT(tri_residual(t, w, z, m), 1e-12 * n);
      EXPECT_LT(real_orthogonality(n, m, z), 1e-10);
    }
  }
  // Diagonal D = (3, 1): each row its own block.
  std::vector<double> d{3, 1}, e(2, 0.0), e2(2, 0.0), w(2), bd(2);
  std::vector<int32_t> ind(2);
  double eps1 = 0.0;
  int32_t ierr = -1;
  RATQR(2, eps1, d.data(), e.data(), e2.data(), 2, w.data(), ind.data(), bd.data(), Eispack_True, 0, ierr);
  EXPECT_EQ(w, (std::vector<double>{1, 3}));
  // The smaller value, 1, comes from row 2, so the block numbers follow the sorted values and not
  // the rows.
  EXPECT_EQ(ind, (std::vector<int32_t>{2, 1}));
  // IDEF = 1 on an indefinite matrix.
  std::vector<double> di{1, -1}, ei{0, 0.5}, e2i{0, 0.25};
  // The determinant is -1 - 0.25 = -1.25, so one eigenvalue is negative and the claim of positive
  // definiteness made by the argument 1 is false.
  RATQR(2, eps1, di.data(), ei.data(), e2i.data(), 1, w.data(), ind.data(), bd.data(), Eispack_True, 1, ierr);
  EXPECT_EQ(ierr, 13);  // 6n + 1
}

TEST(Partial, InverseIterationBlocksAndFailure) {
  // Equal eigenvalues in two blocks: each vector on its own block.
  std::vector<double> d{2, 2, 2, 2}, e{0, 1, 0, 1}, e2{0, 1, 0, 1}, w(4);
  std::vector<int32_t> ind(4);
  int32_t ierr = -1;
  // e[2] = 0 splits the matrix into two equal blocks with eigenvalues 1 and 3. IMTQLV supplies
  // both w and the block number of each value, without which TINVIT could not tell the equal ones
  // apart.
  IMTQLV(4, d.data(), e.data(), e2.data(), w.data(), ind.data(), ierr);
  ASSERT_EQ(ierr, 0);
  std::vector<double> z(16);
  TINVIT(4, d.data(), e.data(), e2.data(), 4, w.data(), ind.data(), z.data(), ierr);
  EXPECT_EQ(ierr, 0);
  for (int j = 0; j < 4; ++j) {
    // Block 1 covers rows 0 and 1, so its vectors must be exactly zero in rows 2 and 3; for block
    // 2 it is the other way round.
    const bool first = ind[j] == 1;
    EXPECT_EQ(z[(first ? 2 : 0) + j * 4], 0.0);
    EXPECT_EQ(z[(first ? 3 : 1) + j * 4], 0.0);
  }
  EXPECT_LT(real_orthogonality(4, 4, z), 1e-14);
  // A value far from every eigenvalue of its block never grows enough.
  std::vector<double> d5(5, 0.0), e5{0, 1, 1, 1, 1}, e25{0, 1, 1, 1, 1}, far{1e6};
  // With a zero diagonal and at most two ones in a row, no eigenvalue exceeds 2 in size, so 1e6 is
  // far from all of them. The vector starts as nines to show that a failure clears it, and ierr is
  // minus the number of the failed vector.
  std::vector<int32_t> one{1};
  std::vector<double> zf(5, 9.0);
  TINVIT(5, d5.data(), e5.data(), e25.data(), 1, far.data(), one.data(), zf.data(), ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(zf, std::vector<double>(5, 0.0));
  // M = 0: nothing written.
  TINVIT(5, d5.data(), e5.data(), e25.data(), 0, far.data(), one.data(), zf.data(), ierr);
  EXPECT_EQ(ierr, 0);
}

TEST(Partial, DriversAgainstLapack) {
  std::mt19937_64 rng(114);
  for (int n : Sizes) {
    const Real_Matrix a = random_symmetric(rng, n);
    const std::vector<double> ref = lapack_sym(a);
    const int m = std::max(1, n / 3);
    // RSM: all eigenvalues, vectors of the m smallest.
    Real_Matrix am = a;
    std::vector<double> w(n), z(size_t(n) * m);
    int32_t ierr = -1;
    RSM(n, am.v.data(), w.data(), m, z.data(), ierr);
    ASSERT_EQ(ierr, 0);
    for (int k = 0; k < n; ++k) EXPECT_NEAR(w[k], ref[k], 1e-12 * n);
    double worst = 0.0;
    for (int j = 0; j < m; ++j)
      for (int i = 1; i <= n; ++i) {
        // The residual uses the untouched matrix a, because RSM was given the copy am to work in.
        double s = -w[j] * z[i - 1 + size_t(j) * n];
        for (int k = 1; k <= n; ++k) s += a(i, k) * z[k - 1 + size_t(j) * n];
        worst = std::max(worst, std::fabs(s));
      }
    EXPECT_LT(worst, 1e-12 * n);
    EXPECT_LT(real_orthogonality(n, m, z), 1e-10);
    // RSPP: the m smallest and the m largest.
    for (Eispack_Logical type : {Eispack_True, Eispack_False}) {
      std::vector<double> p;
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) p.push_back(a(i, j));
      std::vector<double> wp(n), zp(size_t(n) * m);
      RSPP(n, int32_t(p.size()), p.data(), wp.data(), Eispack_True, zp.data(), m, type, ierr);
      ASSERT_EQ(ierr, 0);
      double wz = 0.0;
      for (int j = 0; j < m; ++j) {
        EXPECT_NEAR(wp[j], type ? ref[j] : ref[n - 1 - j], 1e-12 * n);
        for (int i = 1; i <= n; ++i) {
          double s = -wp[j] * zp[i - 1 + size_t(j) * n];
          for (int k = 1; k <= n; ++k) s += a(i, k) * zp[k - 1 + size_t(j) * n];
          wz = std::max(wz, std::fabs(s));
        }
      }
      EXPECT_LT(wz, 1e-12 * n);
    }
  }
  // RSM with M = 0 takes the TQLRAT route; its failure names RS.
  std::mt19937_64 r2(5);
  Real_Matrix a = random_symmetric(r2, 6);
  std::vector<double> w(6), z(36);
  int32_t ierr = 0;
  {
    // With the limit at 0 even this ordinary matrix of order 6 must end in an error return, which
    // lets the test see which routine each value of M leads to.
    Limit_Guard guard(0);
    Eispack_Error_State.reset();
    Real_Matrix am = a;
    RSM(6, am.v.data(), w.data(), 0, z.data(), ierr);
    EXPECT_GT(ierr, 0);
    EXPECT_EQ(Eispack_Error_State.Message, rt_padded(" RS - Fatal error!: Error return from TQLRAT"));
    // The first call may have overwritten its matrix, so it is copied again. The error state is
    // not reset, so the second message has to replace the first.
    am = a;
    RSM(6, am.v.data(), w.data(), 2, z.data(), ierr);
    EXPECT_GT(ierr, 0);
    EXPECT_EQ(Eispack_Error_State.Message, rt_padded(" RSM - Fatal error!: Error return from IMTQLV"));
  }
  // RSPP with N = 1, M = 1.
  double one = 5.0, w1 = 0, z1 = 0;
  RSPP(1, 1, &one, &w1, Eispack_True, &z1, 1, Eispack_False, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(w1, 5.0);
  EXPECT_EQ(z1, 1.0);
}
