// Real symmetric matrices: Householder tridiagonalisation in full, accumulated
// and packed form, the back-transformations, the QL variants and the drivers
// RS, RSP, RST, RT and RSB, against LAPACK's dsyev and dsbev.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "eispack_test_support.h"

using namespace zorl;
using namespace eispack_test;

namespace {

// Reference eigenvalues from dsyev in ascending order. It reads the lower triangle and destroys
// its input, hence the copy.
std::vector<double> lapack_symmetric_eigenvalues(const Real_Matrix& a) {
  int n = a.rows, info = 0, lwork = 3 * n + 8;
  std::vector<double> m = a.v, w(n), work(lwork);
  dsyev_("N", "L", &n, m.data(), &n, w.data(), work.data(), &lwork, &info);
  return w;
}

// Packs the lower triangle row by row: a11, a21, a22, a31 and so on. Entry (i, j) lands at
// position i(i-1)/2 + j counted from 1, and the length is n(n+1)/2, or 21 for n = 6.
std::vector<double> packed_lower(const Real_Matrix& a) {
  std::vector<double> p;
  for (int i = 1; i <= a.rows; ++i)
    for (int j = 1; j <= i; ++j) p.push_back(a(i, j));
  return p;
}

// Largest 2-norm of A z - w z over the first cols columns, relative to the 1-norm of A but not to
// a value below 1. The vectors are not normalised here, and a zero column would give residual 0,
// so a caller needs the orthogonality check as well.
double symmetric_residual(const Real_Matrix& a, const std::vector<double>& w,
                          const std::vector<double>& z, int cols) {
  const int n = a.rows;
  double worst = 0.0;
  for (int j = 0; j < cols; ++j) {
    double r = 0.0;
    for (int i = 1; i <= n; ++i) {
      double s = -w[j] * z[i - 1 + size_t(j) * n];
      for (int k = 1; k <= n; ++k) s += a(i, k) * z[k - 1 + size_t(j) * n];
      r += s * s;
    }
    worst = std::max(worst, std::sqrt(r));
  }
  return worst / std::max(1.0, a.norm1());
}

}  // namespace

TEST(Symmetric, DriversAgainstLapack) {
  std::mt19937_64 rng(71);
  for (int n : Sizes) {
    const Real_Matrix a = random_symmetric(rng, n);
    const std::vector<double> ref = lapack_symmetric_eigenvalues(a);
    const double tol = 1e-13 * n * std::max(1.0, a.norm1());
    for (Eispack_Logical matz : {Eispack_True, Eispack_False}) {
      // RS on a copy whose strict upper triangle is poisoned: never read.
      Real_Matrix work = a;
      // NAN spreads through arithmetic and fails every EXPECT_NEAR, so a use of these entries
      // would show in the eigenvalues.
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i < j; ++i) work(i, j) = NAN;
      std::vector<double> w(n), z(size_t(n) * n, 42.0);
      int32_t ierr = -1;
      RS(n, work.v.data(), w.data(), matz, z.data(), ierr);
      ASSERT_EQ(ierr, 0);
      // Entries can be compared index by index because the driver, like dsyev, returns the values
      // in ascending order.
      for (int k = 0; k < n; ++k) EXPECT_NEAR(w[k], ref[k], tol) << "RS n=" << n;
      std::vector<double> p = packed_lower(a), wp(n), zp(size_t(n) * n, 42.0);
      // The second argument is the length of the packed array, here exactly n(n+1)/2.
      RSP(n, int32_t(p.size()), p.data(), wp.data(), matz, zp.data(), ierr);
      ASSERT_EQ(ierr, 0);
      for (int k = 0; k < n; ++k) EXPECT_NEAR(wp[k], ref[k], tol) << "RSP n=" << n;
      if (matz) {
        EXPECT_LT(symmetric_residual(a, w, z, n), 1e-14 * n + 1e-15);
        EXPECT_LT(real_orthogonality(n, n, z), 1e-14 * n + 1e-15);
        EXPECT_LT(symmetric_residual(a, wp, zp, n), 1e-14 * n + 1e-15);
        EXPECT_LT(real_orthogonality(n, n, zp), 1e-14 * n + 1e-15);
      } else {
        // Without vectors z must keep its fill value; the values above are checked in both modes
        // because each mode uses a different QL routine.
        EXPECT_EQ(z, std::vector<double>(size_t(n) * n, 42.0));
        EXPECT_EQ(zp, std::vector<double>(size_t(n) * n, 42.0));
      }
    }
  }
}

TEST(Symmetric, ClusteredAndRepeatedEigenvalues) {
  // Q diag(1, 1, 1, 2, 2 + 1e-12, ...) Q^T: repeated and clustered values.
  std::mt19937_64 rng(72);
  const int n = 30;
  Real_Matrix q = random_real(rng, n, n);
  std::vector<double> wq(n);
  int32_t ierr = 0;
  {
    Real_Matrix s = random_symmetric(rng, n);
    std::vector<double> zq(size_t(n) * n);
    // The eigenvectors of a random symmetric matrix serve as the orthogonal factor Q; its
    // eigenvalues in wq are not used further.
    RS(n, s.v.data(), wq.data(), 1, zq.data(), ierr);
    q.v = zq;  // orthogonal
  }
  std::vector<double> lambda(n);
  // Ten values equal to 1, ten spaced 1e-12 apart just above 2, and ten from 23 to 32. They
  // ascend, so w can be compared with them index by index.
  for (int k = 0; k < n; ++k) lambda[k] = k < 10 ? 1.0 : (k < 20 ? 2.0 + 1e-12 * k : 3.0 + k);
  Real_Matrix a(n, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      double s = 0.0;
      for (int k = 1; k <= n; ++k) s += q(i, k) * lambda[k - 1] * q(j, k);
      a(i, j) = s;
    }
  Real_Matrix work = a;
  std::vector<double> w(n), z(size_t(n) * n);
  RS(n, work.v.data(), w.data(), 1, z.data(), ierr);
  ASSERT_EQ(ierr, 0);
  // The tolerance is as wide as the gaps in the cluster. Eigenvectors of a repeated value are not
  // unique, so the vectors are judged by residual and orthogonality instead of by comparison.
  for (int k = 0; k < n; ++k) EXPECT_NEAR(w[k], lambda[k], 1e-12);
  EXPECT_LT(symmetric_residual(a, w, z, n), 1e-14);
  EXPECT_LT(real_orthogonality(n, n, z), 1e-13);
}

TEST(Symmetric, OrderOneAndTwo) {
  // N = 2, A(2,1) = a, diagonal b, c: D = (b, c), E = (0, -a).
  const double a21 = 3.0, b = 1.0, c = 5.0;
  // The 7.0 stands in the strict upper triangle, at (1, 2). It does not match a21, so using it
  // would change the results, and it has to come back unchanged.
  std::vector<double> full{b, a21, 7.0, c}, d(2), e(2), e2(2);
  HOUSE_TRIDIAG(2, full.data(), d.data(), e.data(), e2.data());
  EXPECT_EQ(d, (std::vector<double>{b, c}));
  // The subdiagonal is stored from the second entry on; the first is set to 0. Here e = (0, -3)
  // and e2 = (0, 9).
  EXPECT_EQ(e, (std::vector<double>{0, -a21}));
  EXPECT_EQ(e2, (std::vector<double>{0, a21 * a21}));
  // The doubled entry, 6, belongs to the reflector data that TRIDIAG_BACKTRANSFORM reads below, so
  // full must not be altered in between.
  EXPECT_EQ(full, (std::vector<double>{b, 2 * a21, 7.0, c}));
  std::vector<double> full2{b, a21, 7.0, c}, z(4);
  HOUSE_TRIDIAG_ACCUM(2, full2.data(), d.data(), e.data(), z.data());
  EXPECT_EQ(e, (std::vector<double>{0, -a21}));
  // Z = diag(-1, 1) flips the sign of the off-diagonal entry, which agrees with e(2) = -a21.
  EXPECT_EQ(z, (std::vector<double>{-1, 0, 0, 1}));
  std::vector<double> packed{b, a21, c};
  HOUSE_TRIDIAG_PACKED(2, 3, packed.data(), d.data(), e.data(), e2.data());
  EXPECT_EQ(d, (std::vector<double>{b, c}));
  // A tolerance of 0.0 demands the exact value. The packed array is overwritten with what
  // TRIDIAG_BACKTRANSFORM_PACKED needs later.
  EXPECT_NEAR(packed[0], 0.0, 0.0);
  EXPECT_EQ(packed[1], 2 * a21);
  EXPECT_NEAR(packed[2], a21 * std::sqrt(2.0), 1e-15);
  // Back-transformation of N = 2: (z1, z2) -> (-z1, z2).
  std::vector<double> v{0.25, 0.75};
  // The temporary vector lives until the end of the full expression, so its pointer stays valid
  // during the call.
  TRIDIAG_BACKTRANSFORM(2, full.data(), std::vector<double>{0, -a21}.data(), 1, v.data());
  EXPECT_DOUBLE_EQ(v[0], -0.25);
  EXPECT_DOUBLE_EQ(v[1], 0.75);
  std::vector<double> vp{0.25, 0.75};
  TRIDIAG_BACKTRANSFORM_PACKED(2, 3, packed.data(), 1, vp.data());
  EXPECT_DOUBLE_EQ(vp[0], -0.25);
  EXPECT_DOUBLE_EQ(vp[1], 0.75);
  // RS and RSP on (2, 1; 1, 2).
  for (bool pk : {false, true}) {
    std::vector<double> m = pk ? std::vector<double>{2, 1, 2} : std::vector<double>{2, 1, 1, 2};
    std::vector<double> w(2), zz(4);
    int32_t ierr = -1;
    if (pk)
      RSP(2, 3, m.data(), w.data(), 1, zz.data(), ierr);
    else
      RS(2, m.data(), w.data(), 1, zz.data(), ierr);
    EXPECT_NEAR(w[0], 1.0, 1e-15);
    EXPECT_NEAR(w[1], 3.0, 1e-15);
    // The eigenvectors are multiples of (1, -1) for the value 1 and (1, 1) for 3. Testing the sum
    // and the difference of the components leaves their signs open.
    EXPECT_NEAR(std::fabs(zz[0] + zz[1]), 0.0, 1e-15);
    EXPECT_NEAR(std::fabs(zz[2] - zz[3]), 0.0, 1e-15);
  }
  // N = 1.
  double one = 4.0, w1 = 0, z1 = 0;
  int32_t ierr = -1;
  RSP(1, 1, &one, &w1, 1, &z1, ierr);
  EXPECT_EQ(w1, 4.0);
  // Even for N = 1 the packed input is overwritten, so a caller that still needs the matrix must
  // keep a copy.
  EXPECT_EQ(one, 0.0);
  EXPECT_EQ(z1, 1.0);
}

TEST(Symmetric, DiagonalInputTakesTheZeroScaleRule) {
  std::vector<double> a{3, 0, 0, 0, 1, 0, 0, 0, 2}, d(3), e(3, 9), e2(3, 9), z(9);
  const std::vector<double> original = a;
  HOUSE_TRIDIAG(3, a.data(), d.data(), e.data(), e2.data());
  // With nothing off the diagonal no reflection is applied and a stays intact, which allows the
  // later calls to use it again.
  EXPECT_EQ(a, original);
  EXPECT_EQ(d, (std::vector<double>{3, 1, 2}));
  // e was filled with 9, so the zeros were written by the routine.
  EXPECT_EQ(e, std::vector<double>(3, 0.0));
  HOUSE_TRIDIAG_ACCUM(3, a.data(), d.data(), e.data(), z.data());
  EXPECT_EQ(z, (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  std::vector<double> w(3), zz(9);
  int32_t ierr = -1;
  RS(3, a.data(), w.data(), 1, zz.data(), ierr);
  EXPECT_EQ(w, (std::vector<double>{1, 2, 3}));
  // The columns follow the sorted eigenvalues: 1 stood at position 2, 2 at position 3 and 3 at
  // position 1, which gives the unit vectors 2, 3 and 1.
  EXPECT_EQ(zz, (std::vector<double>{0, 1, 0, 0, 0, 1, 1, 0, 0}));
}

TEST(Symmetric, TridiagonalQlVariantsAndDrivers) {
  std::mt19937_64 rng(73);
  for (int n : Sizes) {
    std::vector<double> d = random_vector(rng, n), e = random_vector(rng, n);
    // e[i] couples rows i - 1 and i, so e[0] is not an entry of the matrix.
    e[0] = 0.0;
    const std::vector<double> ref = lapack_tridiagonal_eigenvalues(d, e);
    // Each routine overwrites its arrays and gets its own copies; d and e are used again below to
    // build the input for RT.
    std::vector<double> d1 = d, e1 = e, d2 = d, e2 = e, d3 = d, e3 = e, z(size_t(n) * n, 0.0);
    // z is also an input of RST: the rotations are accumulated onto it, and starting from the
    // identity gives the eigenvectors of the tridiagonal matrix itself.
    for (int i = 0; i < n; ++i) z[i + size_t(i) * n] = 1.0;
    int32_t ierr = -1;
    TQL_VALUES(n, d1.data(), e1.data(), ierr);
    ASSERT_EQ(ierr, 0);
    IMTQL1(n, d2.data(), e2.data(), ierr);
    ASSERT_EQ(ierr, 0);
    RST(n, d3.data(), e3.data(), 1, z.data(), ierr);
    ASSERT_EQ(ierr, 0);
    for (int k = 0; k < n; ++k) {
      EXPECT_NEAR(d1[k], ref[k], 1e-13 * n);
      EXPECT_NEAR(d2[k], ref[k], 1e-13 * n);
      EXPECT_NEAR(d3[k], ref[k], 1e-13 * n);
    }
    EXPECT_LT(real_orthogonality(n, n, z), 1e-14 * n + 1e-15);
    // RT on the same matrix written nonsymmetrically: T(i,1) = c e(i),
    // T(i-1,3) = e(i) / c have the product e(i)^2; c alternates between 2
    // and 1/2 so that the diagonal similarity stays well conditioned.
    std::vector<double> t(size_t(n) * 3, 0.0), w(n), zt(size_t(n) * n);
    for (int i = 1; i <= n; ++i) {
      // t has n rows and three columns: subdiagonal, diagonal and superdiagonal. The offsets 0, n
      // and 2n select them.
      t[i - 1 + n] = d[i - 1];
      if (i > 1) {
        // For i = 2 the pair is e/2 and 2e, for i = 3 it is 2e and e/2. The product stays e^2, so
        // the eigenvalues are still those in ref.
        const double c = i % 2 ? 2.0 : 0.5;
        t[i - 1] = c * e[i - 1];
        t[i - 2 + 2 * n] = e[i - 1] / c;
      }
    }
    RT(n, t.data(), w.data(), 1, zt.data(), ierr);
    ASSERT_EQ(ierr, 0);
    for (int k = 0; k < n; ++k) EXPECT_NEAR(w[k], ref[k], 1e-13 * n);
    // Residual of the nonsymmetric tridiagonal matrix.
    double worst = 0.0;
    for (int j = 0; j < n; ++j) {
      double r = 0.0, zn = 0.0;
      for (int i = 1; i <= n; ++i) {
        // Row i of T z - w z has up to three terms; the first row has no left neighbour and the
        // last row no right one.
        double s = t[i - 1 + n] * zt[i - 1 + size_t(j) * n] - w[j] * zt[i - 1 + size_t(j) * n];
        if (i > 1) s += t[i - 1] * zt[i - 2 + size_t(j) * n];
        if (i < n) s += t[i - 1 + 2 * n] * zt[i + size_t(j) * n];
        r += s * s;
        zn += zt[i - 1 + size_t(j) * n] * zt[i - 1 + size_t(j) * n];
      }
      // Eigenvectors of a nonsymmetric matrix need not have length 1 here, so each residual is
      // divided by the length of its vector.
      worst = std::max(worst, std::sqrt(r / zn));
    }
    EXPECT_LT(worst, 1e-12 * n);
  }
  // IMTQL2 ordering: D = (2, 2, 1), Z = I gives D = (1, 2, 2) and columns 3, 2, 1.
  std::vector<double> d{2, 2, 1}, e(3, 0.0), z{1, 0, 0, 0, 1, 0, 0, 0, 1};
  int32_t ierr = -1;
  IMTQL2(3, d.data(), e.data(), z.data(), ierr);
  EXPECT_EQ(d, (std::vector<double>{1, 2, 2}));
  // Column 2 stays in place because the smallest value is exchanged with the first one. A stable
  // sort would have given the columns 3, 1, 2.
  EXPECT_EQ(z, (std::vector<double>{0, 0, 1, 0, 1, 0, 1, 0, 0}));
  // TQL_VALUES small cases.
  std::vector<double> dd{2, 2}, ee{0, 1};
  TQL_VALUES(2, dd.data(), ee.data(), ierr);
  EXPECT_NEAR(dd[0], 1.0, 1e-15);
  EXPECT_NEAR(dd[1], 3.0, 1e-15);
  std::vector<double> d3{3, 1, 2}, e3(3, 0.0);
  TQL_VALUES(3, d3.data(), e3.data(), ierr);
  // There is no coupling between the rows, so this checks the sorting alone, and the values must
  // be exact.
  EXPECT_EQ(d3, (std::vector<double>{1, 2, 3}));
}

TEST(Symmetric, BandDriverAgainstLapack) {
  std::mt19937_64 rng(74);
  for (int n : Sizes) {
    for (int mb : {1, 2, 4}) {
      // RSB rejects a band wider than the matrix, a case covered by the argument checks below.
      if (mb > n) continue;
      Real_Matrix dense(n, n);
      std::vector<double> band(size_t(n) * mb, 0.0);
      std::normal_distribution<double> g;
      for (int i = 1; i <= n; ++i)
        for (int j = std::max(1, i - mb + 1); j <= i; ++j) {
          const double v = g(rng);
          // The diagonal occupies the last of the mb columns and the subdiagonals lie to its left.
          // For mb = 2, entry (3, 2) goes to row 3 of the first column and (3, 3) to row 3 of the
          // second. Positions with no matrix entry stay 0.
          band[size_t(i - 1) + size_t(mb - i + j - 1) * n] = v;
          // Both triangles are filled because the residual below reads whole rows of dense.
          dense(i, j) = dense(j, i) = v;
        }
      const std::vector<double> ref = lapack_symmetric_eigenvalues(dense);
      std::vector<double> a = band, w(n), z(size_t(n) * n);
      int32_t ierr = -1;
      RSB(n, mb, a.data(), w.data(), 1, z.data(), ierr);
      ASSERT_EQ(ierr, 0);
      for (int k = 0; k < n; ++k) EXPECT_NEAR(w[k], ref[k], 1e-12 * n);
      EXPECT_LT(symmetric_residual(dense, w, z, n), 1e-14 * n + 1e-15);
    }
  }
}

TEST(Symmetric, DriverFailuresAndArgumentChecks) {
  // Holds a complete call as a function object, since the drivers take different argument lists,
  // with the code and message it must produce.
  struct Case {
    std::function<int32_t()> call;
    int32_t ierr;  // expected, 0 = any positive
    const char* text;
  };
  std::mt19937_64 rng(75);
  const int n = 6;
  const Real_Matrix a = random_symmetric(rng, n);
  // Scratch arrays that the lambdas capture by reference, so they have to outlive the loop over
  // the cases.
  std::vector<double> w(n), z(n * n), e(n);
  std::vector<double> tri(n * 3, 1.0);
  // Each Limit_Guard is local to its lambda and is gone when the call returns, so cases without
  // one are not affected. With n = 6, RSP needs 21 packed entries and rejects 20 with code 120. In
  // the RT cases t[2] is the subdiagonal entry of row 3, and its partner above the diagonal is 1:
  // a negative product gives 9, and a zero product gives -21 without vectors or 15 with them.
  const std::vector<Case> cases{
      {[&] { Limit_Guard g(0); Real_Matrix m = a; int32_t ierr; RS(n, m.v.data(), w.data(), 1, z.data(), ierr); return ierr; }, 0, " RS - Fatal error!: Error return from TQL2"},
      {[&] { Limit_Guard g(0); Real_Matrix m = a; int32_t ierr; RS(n, m.v.data(), w.data(), 0, z.data(), ierr); return ierr; }, 0, " RS - Fatal error!: Error return from TQLRAT"},
      {[&] { std::vector<double> p(20); int32_t ierr; RSP(n, 20, p.data(), w.data(), 1, z.data(), ierr); return ierr; }, 20 * n, " RSP - Fatal error!: NV too small"},
      {[&] { Limit_Guard g(0); std::vector<double> p = packed_lower(a); int32_t ierr; RSP(n, 21, p.data(), w.data(), 1, z.data(), ierr); return ierr; }, 0, " RSP - Fatal error!: Error return from TQL2"},
      {[&] { Limit_Guard g(0); std::vector<double> p = packed_lower(a); int32_t ierr; RSP(n, 21, p.data(), w.data(), 0, z.data(), ierr); return ierr; }, 0, " RSP - Fatal error!: Error return from TQLRAT"},
      {[&] { Limit_Guard g(0); std::vector<double> d = random_vector(rng, n); e = random_vector(rng, n); int32_t ierr; RST(n, d.data(), e.data(), 1, z.data(), ierr); return ierr; }, 0, " RST - Fatal error!: Error return from IMTQL2"},
      {[&] { Limit_Guard g(0); std::vector<double> d = random_vector(rng, n); e = random_vector(rng, n); int32_t ierr; RST(n, d.data(), e.data(), 0, z.data(), ierr); return ierr; }, 0, " RST - Fatal error!: Error return from IMTQL1"},
      {[&] { std::vector<double> t = tri; t[2] = -1; int32_t ierr; RT(n, t.data(), w.data(), 0, z.data(), ierr); return ierr; }, n + 3, " RT - Fatal error!: Error return from FIGI"},
      {[&] { std::vector<double> t = tri; t[2] = 0; int32_t ierr; RT(n, t.data(), w.data(), 0, z.data(), ierr); return ierr; }, -(3 * n + 3), " RT - Fatal error!: Error return from FIGI"},
      {[&] { std::vector<double> t = tri; t[2] = 0; int32_t ierr; RT(n, t.data(), w.data(), 1, z.data(), ierr); return ierr; }, 2 * n + 3, " RT - Fatal error!: Error return from FIGI2"},
      {[&] { Limit_Guard g(0); int32_t ierr; RT(n, tri.data(), w.data(), 0, z.data(), ierr); return ierr; }, 0, " RT - Fatal error!: Error return from IMTQL1"},
      {[&] { Limit_Guard g(0); int32_t ierr; RT(n, tri.data(), w.data(), 1, z.data(), ierr); return ierr; }, 0, " RT - Fatal error!: Error return from IMTQL2"},
      {[&] { std::vector<double> b(n); int32_t ierr; RSB(n, 0, b.data(), w.data(), 1, z.data(), ierr); return ierr; }, 12 * n, " RSB - Fatal error!: MB <= 0"},
      {[&] { std::vector<double> b(n * (n + 1)); int32_t ierr; RSB(n, n + 1, b.data(), w.data(), 1, z.data(), ierr); return ierr; }, 12 * n, " RSB - Fatal error!: N < MB"},
      {[&] { Limit_Guard g(0); std::vector<double> b = random_vector(rng, n * 3); int32_t ierr; RSB(n, 3, b.data(), w.data(), 0, z.data(), ierr); return ierr; }, 0, " RSB - Fatal error!: Error return from TQLRAT"},
      {[&] { Limit_Guard g(0); std::vector<double> b = random_vector(rng, n * 3); int32_t ierr; RSB(n, 3, b.data(), w.data(), 1, z.data(), ierr); return ierr; }, 0, " RSB - Fatal error!: Error return from TQL2"},
  };
  for (const Case& c : cases) {
    // Has to come before the call, or the flag and message of the previous case could pass for
    // those of this one.
    Eispack_Error_State.reset();
    const int32_t ierr = c.call();
    if (c.ierr == 0) {
      EXPECT_GT(ierr, 0) << c.text;
    } else {
      EXPECT_EQ(ierr, c.ierr) << c.text;
    }
    EXPECT_EQ(Eispack_Error_State.Flag, -1) << c.text;
    EXPECT_EQ(Eispack_Error_State.Message, rt_padded(c.text));
  }
  // N = 0 with MB >= 1 reports N < MB with ierr 0.
  Eispack_Error_State.reset();
  int32_t ierr = -1;
  // The code for this rejection is 12 * N, which is 0 here, so the message is what reports it. The
  // check comes before any array access, which is why null pointers can be passed.
  RSB(0, 1, nullptr, nullptr, 0, nullptr, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(Eispack_Error_State.Message, rt_padded(" RSB - Fatal error!: N < MB"));
}
