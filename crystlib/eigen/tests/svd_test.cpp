// Singular value decomposition and MINFIT, against LAPACK's dgesvd and by
// reconstruction and orthogonality.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "eispack_test_support.h"

using namespace zorl;
using namespace eispack_test;

namespace {

// Reference values from dgesvd, with both jobs "N" so that no vectors are formed and the dummy
// arrays are not referenced. The routine destroys its input and therefore works on a copy. The
// result has min(m, n) entries in descending order.
std::vector<double> lapack_singular_values(const Real_Matrix& a) {
  int m = a.rows, n = a.cols, info = 0, one = 1, lwork = 8 * (m + n) + 64;
  std::vector<double> c = a.v, s(std::min(m, n)), work(lwork), dummy(1);
  dgesvd_("N", "N", &m, &n, c.data(), &m, s.data(), dummy.data(), &one, dummy.data(), &one,
          work.data(), &lwork, &info);
  return s;
}

// max |A - U diag(w) V^T|.
double reconstruction_error(const Real_Matrix& a, const std::vector<double>& w,
                            const std::vector<double>& u, const std::vector<double>& v) {
  const int m = a.rows, n = a.cols;
  double worst = 0.0;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      // The sum runs over all n columns even if m < n; the surplus values of w are then close to
      // zero and add almost nothing. The vectors are stored by columns from index 0, while a(i, j)
      // counts from 1.
      for (int k = 0; k < n; ++k) s += u[i + size_t(k) * m] * w[k] * v[j + size_t(k) * n];
      worst = std::max(worst, std::fabs(s - a(i + 1, j + 1)));
    }
  return worst;
}

}  // namespace

// Covers square, tall and wide shapes. Besides the values, it checks that the factors multiply
// back to A, because singular vectors are not unique in sign and cannot be compared directly.
TEST(Svd, AgainstLapackWithReconstruction) {
  std::mt19937_64 rng(81);
  struct Shape {
    int m, n;
  };
  for (Shape sh : {Shape{1, 1}, Shape{2, 2}, Shape{5, 5}, Shape{50, 50}, Shape{300, 300},
                   Shape{7, 4}, Shape{4, 7}, Shape{120, 30}}) {
    const Real_Matrix a = random_real(rng, sh.m, sh.n);
    std::vector<double> w(sh.n), u(size_t(sh.m) * sh.n), v(size_t(sh.n) * sh.n);
    int32_t ierr = -1;
    SVD(sh.m, sh.n, a.v.data(), w.data(), 1, u.data(), 1, v.data(), ierr);
    ASSERT_EQ(ierr, 0);
    // w itself keeps its order, since w[k] belongs to column k of u and v; a copy is sorted for
    // the comparison.
    std::vector<double> sorted = w;
    // Sorting through reverse iterators gives descending order, the order of the LAPACK values.
    std::sort(sorted.rbegin(), sorted.rend());
    const std::vector<double> ref = lapack_singular_values(a);
    // ref[0] is the largest singular value, so the tolerance follows the size of the matrix as
    // well as its larger dimension.
    const double tol = 1e-13 * std::max(sh.m, sh.n) * std::max(1.0, ref[0]);
    for (size_t k = 0; k < ref.size(); ++k) EXPECT_NEAR(sorted[k], ref[k], tol);
    // For the 4 x 7 matrix LAPACK returns 4 values and SVD 7; the three left over must vanish.
    for (size_t k = ref.size(); k < sorted.size(); ++k) EXPECT_NEAR(sorted[k], 0.0, tol);
    for (double x : w) EXPECT_GE(x, 0.0);
    EXPECT_LT(reconstruction_error(a, w, u, v), tol);
    EXPECT_LT(real_orthogonality(sh.n, sh.n, v), 1e-13 * sh.n);
    // With m < n the columns of u cannot all be orthonormal: seven vectors of length 4 are
    // linearly dependent.
    if (sh.m >= sh.n) {
      EXPECT_LT(real_orthogonality(sh.m, sh.n, u), 1e-13 * sh.m);
    }
    // Values only, in place (U the same storage as A).
    std::vector<double> inplace = a.v, w2(sh.n);
    // With both flags 0, v may be null. The result is compared with w entry by entry and unsorted,
    // so the two modes must also agree in the order of the values.
    SVD(sh.m, sh.n, inplace.data(), w2.data(), 0, inplace.data(), 0, nullptr, ierr);
    ASSERT_EQ(ierr, 0);
    for (int k = 0; k < sh.n; ++k) EXPECT_NEAR(w2[k], w[k], tol);
  }
}

TEST(Svd, RankDeficientAndIllConditioned) {
  std::mt19937_64 rng(82);
  const int m = 20, n = 8;
  // Rank 3: product of 20x3 and 3x8; and a graded matrix with condition 1e12.
  const Real_Matrix p = random_real(rng, m, 3), q = random_real(rng, 3, n);
  Real_Matrix rank3(m, n), graded = random_real(rng, m, n);
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= n; ++j) {
      // The entries accumulate from zero. With only three terms in each sum, five of the eight
      // singular values are zero up to rounding.
      for (int k = 1; k <= 3; ++k) rank3(i, j) += p(i, k) * q(k, j);
      // Column 1 keeps its size and column 8 shrinks by 1e-12, with equal ratios between
      // neighbours.
      graded(i, j) *= std::pow(10.0, -12.0 * (j - 1) / (n - 1));
    }
  for (const Real_Matrix* a : {&rank3, &graded}) {
    std::vector<double> w(n), u(size_t(m) * n), v(size_t(n) * n);
    int32_t ierr = -1;
    SVD(m, n, a->v.data(), w.data(), 1, u.data(), 1, v.data(), ierr);
    ASSERT_EQ(ierr, 0);
    std::vector<double> sorted = w;
    std::sort(sorted.rbegin(), sorted.rend());
    const std::vector<double> ref = lapack_singular_values(*a);
    // The error is measured against the largest singular value, so the tiny ones are not required
    // to have small relative errors.
    for (int k = 0; k < n; ++k) EXPECT_NEAR(sorted[k], ref[k], 1e-13 * ref[0]);
    EXPECT_LT(reconstruction_error(*a, w, u, v), 1e-13 * ref[0]);
  }
}

TEST(Svd, EdgeCases) {
  // 1 x 1: a > 0 gives W = a, U = -1, V = -1; a < 0 gives W = -a, U = -1, V = 1.
  for (double a : {2.5, -2.5}) {
    double w = 0, u = 0, v = 0;
    int32_t ierr = -1;
    SVD(1, 1, &a, &w, 1, &u, 1, &v, ierr);
    // The signs are consistent with U W V^T = a: (-1)(2.5)(-1) = 2.5 and (-1)(2.5)(1) = -2.5.
    EXPECT_EQ(w, 2.5);
    EXPECT_EQ(u, -1.0);
    EXPECT_EQ(v, a > 0 ? -1.0 : 1.0);
  }
  // The zero matrix: every w is -0.0, V = -I, U the identity columns.
  std::vector<double> zero(12, 0.0), w(3), u(12, 9), v(9, 9);
  int32_t ierr = -1;
  SVD(4, 3, zero.data(), w.data(), 1, u.data(), 1, v.data(), ierr);
  for (double x : w) {
    EXPECT_EQ(x, 0.0);
    // -0.0 compares equal to 0.0, so the sign needs a check of its own.
    EXPECT_TRUE(std::signbit(x));
  }
  EXPECT_EQ(v, (std::vector<double>{-1, 0, 0, 0, -1, 0, 0, 0, -1}));
  // u is 4 x 3 and stored by columns, which puts the ones at indices 0, 5 and 10.
  EXPECT_EQ(u, (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}));
  // M = 0 < N: w = -0.0, V = -I, U untouched.
  std::vector<double> w2(2), v2(4);
  double untouched = 7;
  // With no rows there is nothing to read from A or to write to U, so a null matrix is accepted,
  // but w and V are still set.
  SVD(0, 2, nullptr, w2.data(), 1, &untouched, 1, v2.data(), ierr);
  EXPECT_TRUE(std::signbit(w2[0]) && w2[0] == 0.0);
  EXPECT_EQ(v2, (std::vector<double>{-1, 0, 0, -1}));
  EXPECT_EQ(untouched, 7);
  // N = 0: nothing written.
  SVD(3, 0, nullptr, nullptr, 1, nullptr, 1, nullptr, ierr);
  EXPECT_EQ(ierr, 0);
}

TEST(Svd, NonConvergence) {
  std::mt19937_64 rng(83);
  const Real_Matrix a = random_real(rng, 6, 6);
  Limit_Guard guard(0);
  // MINFIT returns V in its matrix argument, so it works on a copy and a stays constant.
  std::vector<double> w(6), u(36), v(36), b(6, 1.0), copy = a.v;
  int32_t ierr = 0;
  SVD(6, 6, a.v.data(), w.data(), 1, u.data(), 1, v.data(), ierr);
  // The iteration begins with the last singular value, so when no iterations are allowed the
  // failure is reported for number 6, which is n.
  EXPECT_EQ(ierr, 6);
  MINFIT(6, 6, 6, copy.data(), w.data(), 1, b.data(), ierr);
  EXPECT_EQ(ierr, 6);
}

// MINFIT replaces A by V and B by U^T B instead of returning U. The test solves least-squares
// problems from those results and from a full SVD, and expects the same solutions.
TEST(Minfit, LeastSquaresPreparation) {
  std::mt19937_64 rng(84);
  struct Shape {
    int m, n, nm;
  };
  // nm must be at least max(m, n), because the n x n matrix V comes back in the array that held
  // the m x n input. The 4 x 7 case therefore needs nm = 7, and the 6 x 6 case with nm = 8 leaves
  // two spare rows in each column.
  for (Shape sh : {Shape{30, 6, 30}, Shape{6, 6, 8}, Shape{4, 7, 7}}) {
    const Real_Matrix a = random_real(rng, sh.m, sh.n);
    const int ip = 2;
    const Real_Matrix b = random_real(rng, sh.m, ip);
    // SVD of the same matrix for reference.
    std::vector<double> w(sh.n), u(size_t(sh.m) * sh.n), v(size_t(sh.n) * sh.n);
    int32_t ierr = -1;
    SVD(sh.m, sh.n, a.v.data(), w.data(), 1, u.data(), 1, v.data(), ierr);
    ASSERT_EQ(ierr, 0);
    // MINFIT with leading dimension nm.
    std::vector<double> am(size_t(sh.nm) * sh.n, 0.0), bm(size_t(sh.nm) * ip, 0.0), wm(sh.n);
    for (int j = 0; j < sh.n; ++j)
      for (int i = 0; i < sh.m; ++i) am[i + size_t(j) * sh.nm] = a(i + 1, j + 1);
    for (int j = 0; j < ip; ++j)
      for (int i = 0; i < sh.m; ++i) bm[i + size_t(j) * sh.nm] = b(i + 1, j + 1);
    MINFIT(sh.nm, sh.m, sh.n, am.data(), wm.data(), ip, bm.data(), ierr);
    ASSERT_EQ(ierr, 0);
    // The least-squares solution from either route: x = V diag(1/w) U^T b.
    for (int r = 0; r < ip; ++r) {
      // Solutions are compared because they do not depend on the signs or the order of the
      // singular vectors, in which the two routines may differ.
      for (int j = 0; j < sh.n; ++j) {
        double x_svd = 0.0, x_minfit = 0.0;
        for (int k = 0; k < sh.n; ++k) {
          // Zero singular values are left out instead of divided by. In the 4 x 7 case this gives
          // the solution of smallest norm, which is unique and so can be compared.
          if (w[k] > 1e-12) {
            double utb = 0.0;
            for (int i = 0; i < sh.m; ++i) utb += u[i + size_t(k) * sh.m] * b(i + 1, r + 1);
            x_svd += v[j + size_t(k) * sh.n] * utb / w[k];
          }
          // wm has its own test, since position k need not hold the same singular value in both
          // results.
          if (wm[k] > 1e-12) x_minfit += am[j + size_t(k) * sh.nm] * bm[k + size_t(r) * sh.nm] / wm[k];
        }
        EXPECT_NEAR(x_minfit, x_svd, 1e-10) << sh.m << "x" << sh.n;
      }
    }
    // V in a is orthogonal.
    std::vector<double> vm(size_t(sh.n) * sh.n);
    // Copies V out of the array with leading dimension nm into a compact n x n array, the layout
    // used for v elsewhere in this test.
    for (int j = 0; j < sh.n; ++j)
      for (int i = 0; i < sh.n; ++i) vm[i + size_t(j) * sh.n] = am[i + size_t(j) * sh.nm];
    EXPECT_LT(real_orthogonality(sh.n, sh.n, vm), 1e-13 * sh.n);
  }
  // 1 x 1: a > 0 gives W = a, A = -1, B = -b; a < 0 gives W = -a, A = 1, B = -b.
  for (double a : {3.0, -3.0}) {
    double am = a, w = 0, b = 5;
    int32_t ierr = -1;
    MINFIT(1, 1, 1, &am, &w, 1, &b, ierr);
    EXPECT_EQ(w, 3.0);
    EXPECT_EQ(am, a > 0 ? -1.0 : 1.0);
    // B becomes U^T b with U = -1, so 5 turns into -5 for either sign of a.
    EXPECT_EQ(b, -5.0);
  }
  // The zero matrix: w = +0.0 (not negated), A = I, B unchanged.
  std::vector<double> zero(4, 0.0), w2(2), b2{1, 2};
  int32_t ierr = -1;
  MINFIT(2, 2, 2, zero.data(), w2.data(), 1, b2.data(), ierr);
  // Differs from SVD, which returns -0.0 for the zero matrix; the sign bit is needed to tell the
  // two apart.
  EXPECT_FALSE(std::signbit(w2[0]));
  EXPECT_EQ(zero, (std::vector<double>{1, 0, 0, 1}));
  EXPECT_EQ(b2, (std::vector<double>{1, 2}));
}
