// Real symmetric band matrices: BANDR (with TQL2/TQLRAT), the BQR series and
// BANDV inverse iteration and linear systems, against LAPACK's dsbev.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "eispack_test_support.h"

using namespace zorl;
using namespace eispack_test;

namespace {

// A random symmetric band matrix of order n and half band width mb, in the
// module's band storage and as a dense matrix.
struct Band {
  int n, mb;
  std::vector<double> a;      // n x mb
  std::vector<double> dense;  // n x n
  double& at(int i, int c) { return a[size_t(i - 1) + size_t(c - 1) * n]; }
  double full(int i, int j) const { return dense[size_t(i - 1) + size_t(j - 1) * n]; }
};

Band random_band(std::mt19937_64& rng, int n, int mb) {
  Band b{n, mb, std::vector<double>(size_t(n) * mb, NAN), std::vector<double>(size_t(n) * n, 0.0)};
  std::normal_distribution<double> g(0.0, 1.0);
  for (int i = 1; i <= n; ++i)
    for (int j = std::max(1, i - mb + 1); j <= i; ++j) {
      const double v = g(rng);
      b.at(i, mb - i + j) = v;
      b.dense[size_t(i - 1) + size_t(j - 1) * n] = v;
      b.dense[size_t(j - 1) + size_t(i - 1) * n] = v;
    }
  // Positions outside the matrix hold NaN: they must never be read.
  return b;
}

std::vector<double> lapack_band_eigenvalues(const Band& b) {
  int n = b.n, kd = std::min(b.mb, b.n) - 1, ldab = kd + 1, one = 1, info = 0;
  std::vector<double> ab(size_t(ldab) * n, 0.0), w(n), work(3 * n), z(1);
  for (int j = 1; j <= n; ++j)
    for (int i = j; i <= std::min(n, j + kd); ++i) ab[size_t(i - j) + size_t(j - 1) * ldab] = b.full(i, j);
  dsbev_("N", "L", &n, &kd, ab.data(), &ldab, w.data(), z.data(), &one, work.data(), &info);
  return w;
}

double dense_residual(const Band& b, const std::vector<double>& w, const std::vector<double>& z,
                      int cols) {
  const int n = b.n;
  double worst = 0.0;
  for (int j = 0; j < cols; ++j) {
    double r = 0.0;
    for (int i = 1; i <= n; ++i) {
      double s = 0.0;
      for (int k = 1; k <= n; ++k) s += b.full(i, k) * z[size_t(k - 1) + size_t(j) * n];
      s -= w[j] * z[size_t(i - 1) + size_t(j) * n];
      r += s * s;
    }
    worst = std::max(worst, std::sqrt(r));
  }
  return worst;
}

}  // namespace

TEST(Band, ReductionAndSolversAgainstLapack) {
  std::mt19937_64 rng(51);
  for (int n : Sizes) {
    for (int mb : {1, 2, 3, 7}) {
      const Band b = random_band(rng, n, mb);
      const std::vector<double> ref = lapack_band_eigenvalues(b);
      const double tol = 1e-13 * n * mb + 1e-14;
      // BANDR + TQL2 with vectors.
      Band work = b;
      std::vector<double> d(n), e(n), e2(n), z(size_t(n) * n);
      BANDR(n, mb, work.a.data(), d.data(), e.data(), e2.data(), Eispack_True, z.data());
      EXPECT_LT(real_orthogonality(n, n, z), 1e-13 * n);
      int32_t ierr = -1;
      TQL2(n, d.data(), e.data(), z.data(), ierr);
      ASSERT_EQ(ierr, 0);
      for (int k = 0; k < n; ++k) EXPECT_NEAR(d[k], ref[k], tol) << "BANDR n=" << n << " mb=" << mb;
      EXPECT_LT(dense_residual(b, d, z, n), tol);
      // BANDR without z + TQLRAT.
      Band work2 = b;
      std::vector<double> d2(n), e_2(n), e22(n);
      BANDR(n, mb, work2.a.data(), d2.data(), e_2.data(), e22.data(), Eispack_False, nullptr);
      TQLRAT(n, d2.data(), e22.data(), ierr);
      ASSERT_EQ(ierr, 0);
      for (int k = 0; k < n; ++k) EXPECT_NEAR(d2[k], ref[k], tol);
      // BQR series and BANDV vectors.
      // BQR series: one eigenvalue per call.
      Band work3 = b;
      std::vector<double> found;
      double t = 0.0, r = 0.0;
      for (int order = n; order >= 1; --order) {
        BQR(n, order, mb, work3.a.data(), t, r, ierr);
        ASSERT_EQ(ierr, 0) << "BQR order " << order;
        found.push_back(t);
      }
      std::sort(found.begin(), found.end());
      for (int k = 0; k < n; ++k) EXPECT_NEAR(found[k], ref[k], tol * 10) << "BQR n=" << n << " mb=" << mb;
      // BANDV eigenvectors for the LAPACK eigenvalues (ascending, e21 = 0).
      std::vector<double> zv(size_t(n) * n);
      BANDV(n, mb, b.a.data(), 0.0, n, ref.data(), zv.data(), ierr);
      EXPECT_EQ(ierr, 0);
      EXPECT_LT(dense_residual(b, ref, zv, n), 1e-12 * n);
      EXPECT_LT(real_orthogonality(n, n, zv), 1e-9);
      // Descending order (e21 = 2).
      const std::vector<double> down(ref.rbegin(), ref.rend());
      std::vector<double> zd(size_t(n) * n);
      BANDV(n, mb, b.a.data(), 2.0, n, down.data(), zd.data(), ierr);
      EXPECT_EQ(ierr, 0);
      EXPECT_LT(dense_residual(b, down, zd, n), 1e-12 * n);
    }
  }
}

TEST(Band, DiagonalTridiagonalAndWideBand) {
  std::mt19937_64 rng(3);
  // mb = 1: d is the diagonal, a unchanged, z the identity.
  Band diag = random_band(rng, 4, 1);
  const std::vector<double> original = diag.a;
  std::vector<double> d(4), e(4, 9), e2(4, 9), z(16, 5);
  BANDR(4, 1, diag.a.data(), d.data(), e.data(), e2.data(), Eispack_True, z.data());
  EXPECT_EQ(diag.a, original);
  EXPECT_EQ(e, std::vector<double>(4, 0.0));
  EXPECT_EQ(z, (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  // mb greater than n gives the same result as mb = n.
  Band wide = random_band(rng, 5, 8);
  Band narrow{5, 5, std::vector<double>(25, NAN), wide.dense};
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= i; ++j) narrow.at(i, 5 - i + j) = wide.full(i, j);
  std::vector<double> dw(5), ew(5), e2w(5), dn(5), en(5), e2n(5);
  BANDR(5, 8, wide.a.data(), dw.data(), ew.data(), e2w.data(), Eispack_False, nullptr);
  BANDR(5, 5, narrow.a.data(), dn.data(), en.data(), e2n.data(), Eispack_False, nullptr);
  EXPECT_EQ(dw, dn);
  EXPECT_EQ(ew, en);
  // BQR with mb = 1 or n = 1: no QR step, t picks up the diagonal element.
  std::vector<double> one{NAN, NAN, 2.5};  // 1 x 3: columns 1 and 2 lie outside
  double t = 1.0, r = 0.75;
  int32_t ierr = -1;
  BQR(1, 1, 3, one.data(), t, r, ierr);  // mb 3 > n: only column mb is used
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(t, 3.5);
  EXPECT_EQ(r, 0.75);
}

TEST(Band, RescalingAfterColumn64) {
  // Order 200 with a wide band: the fast rotations drive d(j) below 2^-52
  // and the rescaling after columns 64 and 128 must keep the results right.
  std::mt19937_64 rng(19);
  const Band b = random_band(rng, 200, 12);
  const std::vector<double> ref = lapack_band_eigenvalues(b);
  Band work = b;
  std::vector<double> d(200), e(200), e2(200), z(200 * 200);
  BANDR(200, 12, work.a.data(), d.data(), e.data(), e2.data(), Eispack_True, z.data());
  int32_t ierr = -1;
  TQL2(200, d.data(), e.data(), z.data(), ierr);
  ASSERT_EQ(ierr, 0);
  for (int k = 0; k < 200; ++k) EXPECT_NEAR(d[k], ref[k], 1e-11);
  EXPECT_LT(dense_residual(b, d, z, 200), 1e-11);
}

TEST(Band, EqualEigenvaluesAndLinearSystems) {
  // Identity plus a rank-free block: the eigenvalue 1 is repeated; BANDV
  // moves the repeats apart and orthogonalises the group.
  const int n = 4, mb = 2;
  Band b{n, mb, std::vector<double>(size_t(n) * mb, 0.0), std::vector<double>(size_t(n) * n, 0.0)};
  for (int i = 1; i <= n; ++i) {
    b.at(i, 2) = 1.0;
    b.dense[size_t(i - 1) * (n + 1)] = 1.0;
  }
  const std::vector<double> w(n, 1.0);
  std::vector<double> z(size_t(n) * n);
  int32_t ierr = -1;
  BANDV(n, mb, b.a.data(), 0.0, n, w.data(), z.data(), ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_LT(real_orthogonality(n, n, z), 1e-10);
  // Linear systems with a non-symmetric band (e21 = -1): solutions of
  // (A - w I) x = b; a nearly singular system gives ierr = -r.
  const int mbw = 3;  // mb = 2: one sub- and one superdiagonal
  std::vector<double> a(size_t(n) * mbw, 0.0);
  auto A = [&](int i, int c) -> double& { return a[size_t(i - 1) + size_t(c - 1) * n]; };
  for (int i = 1; i <= n; ++i) {
    A(i, 2) = 4.0;
    if (i > 1) A(i, 1) = 1.0;
    if (i < n) A(i, 3) = 2.0;
  }
  std::vector<double> rhs{1, 2, 3, 4, 1, 0, 0, 0}, shifts{0.0, 0.5};
  std::vector<double> x = rhs;
  BANDV(n, mbw, a.data(), -1.0, 2, shifts.data(), x.data(), ierr);
  EXPECT_EQ(ierr, 0);
  for (int r = 0; r < 2; ++r)
    for (int i = 1; i <= n; ++i) {
      double s = (4.0 - shifts[r]) * x[i - 1 + r * n];
      if (i > 1) s += 1.0 * x[i - 2 + r * n];
      if (i < n) s += 2.0 * x[i + r * n];
      EXPECT_NEAR(s, rhs[i - 1 + r * n], 1e-13);
    }
  std::vector<double> singular_shift{4.0};
  std::vector<double> diag_a(n, 0.0);
  for (int i = 0; i < n; ++i) diag_a[i] = 4.0;
  std::vector<double> y{1, 1, 1, 1};
  BANDV(n, 1, diag_a.data(), 1.0, 1, singular_shift.data(), y.data(), ierr);
  EXPECT_EQ(ierr, -1);
  // m = 0 does nothing.
  BANDV(n, 1, diag_a.data(), 0.0, 0, singular_shift.data(), y.data(), ierr);
  EXPECT_EQ(ierr, 0);
}

TEST(Band, BqrNonConvergence) {
  std::mt19937_64 rng(13);
  Band b = random_band(rng, 12, 4);
  Limit_Guard guard(1);
  double t = 0, r = 0;
  int32_t ierr = 0;
  BQR(12, 12, 4, b.a.data(), t, r, ierr);
  EXPECT_EQ(ierr, 12);
}
