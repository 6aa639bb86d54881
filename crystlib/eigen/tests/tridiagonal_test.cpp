// Real symmetric tridiagonal matrices: TQL2, TQLRAT, IMTQLV and BISECT
// against LAPACK's dstev; the symmetrisations FIGI, FIGI2 and the
// back-transformations BAKVEC and BALBAK.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "eispack_test_support.h"

using namespace zorl;
using namespace eispack_test;

namespace {

struct Tridiagonal {
  std::vector<double> d, e;  // e(1) unused
};

Tridiagonal random_tridiagonal(std::mt19937_64& rng, int n) {
  Tridiagonal t{random_vector(rng, n), random_vector(rng, n)};
  t.e[0] = 0.0;
  return t;
}

std::vector<double> squares(const std::vector<double>& e) {
  std::vector<double> e2(e.size());
  for (size_t i = 0; i < e.size(); ++i) e2[i] = e[i] * e[i];
  return e2;
}

// max ||T z - d z|| over the columns.
double tridiagonal_residual(const Tridiagonal& t, const std::vector<double>& w,
                            const std::vector<double>& z) {
  const int n = int(t.d.size());
  double worst = 0.0;
  for (int j = 0; j < n; ++j) {
    double r = 0.0;
    for (int i = 0; i < n; ++i) {
      double s = t.d[i] * z[i + size_t(j) * n];
      if (i > 0) s += t.e[i] * z[i - 1 + size_t(j) * n];
      if (i + 1 < n) s += t.e[i + 1] * z[i + 1 + size_t(j) * n];
      r += (s - w[j] * z[i + size_t(j) * n]) * (s - w[j] * z[i + size_t(j) * n]);
    }
    worst = std::max(worst, std::sqrt(r));
  }
  return worst;
}

}  // namespace

TEST(Tridiagonal, QlRoutinesAgainstLapack) {
  std::mt19937_64 rng(41);
  for (int n : Sizes) {
    const Tridiagonal t = random_tridiagonal(rng, n);
    const std::vector<double> ref = lapack_tridiagonal_eigenvalues(t.d, t.e);
    // TQL2 on the identity.
    std::vector<double> d = t.d, e = t.e, z(size_t(n) * n, 0.0);
    for (int i = 0; i < n; ++i) z[i + size_t(i) * n] = 1.0;
    int32_t ierr = -1;
    TQL2(n, d.data(), e.data(), z.data(), ierr);
    ASSERT_EQ(ierr, 0);
    // TQLRAT and IMTQLV.
    std::vector<double> d2 = t.d, e2 = squares(t.e);
    TQLRAT(n, d2.data(), e2.data(), ierr);
    ASSERT_EQ(ierr, 0);
    std::vector<double> w(n), e2b = squares(t.e);
    std::vector<int32_t> ind(n);
    IMTQLV(n, t.d.data(), t.e.data(), e2b.data(), w.data(), ind.data(), ierr);
    ASSERT_EQ(ierr, 0);
    for (int k = 0; k < n; ++k) {
      EXPECT_NEAR(d[k], ref[k], 1e-13 * n) << "TQL2 n=" << n;
      EXPECT_NEAR(d2[k], ref[k], 1e-13 * n) << "TQLRAT n=" << n;
      EXPECT_NEAR(w[k], ref[k], 1e-13 * n) << "IMTQLV n=" << n;
      EXPECT_EQ(ind[k], 1);
      if (k > 0) {
        EXPECT_LE(d[k - 1], d[k]);
      }
    }
    EXPECT_LT(tridiagonal_residual(t, d, z), 1e-14 * n + 1e-15);
    EXPECT_LT(real_orthogonality(n, n, z), 1e-14 * n + 1e-15);
    // BISECT over the whole spectrum and over a half-open part of it.
    std::vector<double> e2c = squares(t.e), wb(n);
    std::vector<int32_t> indb(n);
    double eps1 = 0.0;
    int32_t m = 0;
    BISECT(n, eps1, t.d.data(), t.e.data(), e2c.data(), -1e3, 1e3, n, m, wb.data(), indb.data(), ierr);
    ASSERT_EQ(ierr, 0);
    ASSERT_EQ(m, n);
    EXPECT_LE(eps1, 0.0);
    for (int k = 0; k < n; ++k) EXPECT_NEAR(wb[k], ref[k], 1e-13 * n) << "BISECT n=" << n;
    if (n >= 5) {
      const double lb = (ref[0] + ref[1]) / 2, ub = (ref[n - 2] + ref[n - 1]) / 2;
      BISECT(n, eps1, t.d.data(), t.e.data(), e2c.data(), lb, ub, n, m, wb.data(), indb.data(), ierr);
      ASSERT_EQ(m, n - 2);
      for (int k = 0; k < m; ++k) EXPECT_NEAR(wb[k], ref[k + 1], 1e-13 * n);
    }
  }
}

TEST(Tridiagonal, SplitMatricesAndBlockTags) {
  // e(4) = 0 splits the matrix into blocks 1..3 and 4..6; the eigenvalues
  // interleave but keep their block numbers.
  const std::vector<double> d{1, 5, 9, 2, 6, 10}, e{0, 1, 1, 0, 1, 1};
  std::vector<double> w(6), e2 = squares(e);
  std::vector<int32_t> ind(6);
  int32_t ierr = -1;
  IMTQLV(6, d.data(), e.data(), e2.data(), w.data(), ind.data(), ierr);
  ASSERT_EQ(ierr, 0);
  std::vector<double> wb(6), e2b = squares(e);
  std::vector<int32_t> indb(6);
  double eps1 = 0;
  int32_t m = 0;
  BISECT(6, eps1, d.data(), e.data(), e2b.data(), -100, 100, 6, m, wb.data(), indb.data(), ierr);
  ASSERT_EQ(m, 6);
  const std::vector<double> block1 = lapack_tridiagonal_eigenvalues({1, 5, 9}, {0, 1, 1});
  for (int k = 0; k < 6; ++k) {
    const bool first = std::fabs(w[k] - block1[0]) < 1e-12 || std::fabs(w[k] - block1[1]) < 1e-12 ||
                       std::fabs(w[k] - block1[2]) < 1e-12;
    EXPECT_EQ(ind[k], first ? 1 : 2) << w[k];
    EXPECT_EQ(indb[k], first ? 1 : 2) << wb[k];
    EXPECT_NEAR(wb[k], w[k], 1e-13);
  }
  // A negligible (not zero) subdiagonal element splits too and is zeroed in e2.
  const std::vector<double> d3{1, 1e20, 3}, e3{0, 1e-5, 1};
  std::vector<double> w3(3), e23 = squares(e3);
  std::vector<int32_t> ind3(3);
  IMTQLV(3, d3.data(), e3.data(), e23.data(), w3.data(), ind3.data(), ierr);
  EXPECT_EQ(e23[1], 0.0);
  EXPECT_EQ(e23[0], 0.0);
}

TEST(Tridiagonal, BisectionCountsAndCapacity) {
  const std::vector<double> d{1, 2, 3, 4}, e{0, 0, 0, 0};  // diagonal: one-row submatrices
  std::vector<double> e2(4), w(4);
  std::vector<int32_t> ind(4);
  double eps1 = 0;
  int32_t m = 0, ierr = -1;
  BISECT(4, eps1, d.data(), e.data(), e2.data(), 2, 4, 4, m, w.data(), ind.data(), ierr);
  EXPECT_EQ(ierr, 0);
  ASSERT_EQ(m, 2);  // 2 in, 4 out
  EXPECT_EQ(w[0], 2.0);
  EXPECT_EQ(w[1], 3.0);
  EXPECT_EQ(ind[0], 2);
  EXPECT_EQ(ind[1], 3);
  std::vector<double> untouched(1, -7.0);
  std::vector<int32_t> iu(1, -7);
  BISECT(4, eps1, d.data(), e.data(), e2.data(), 0, 10, 1, m, untouched.data(), iu.data(), ierr);
  EXPECT_EQ(ierr, 13);
  EXPECT_EQ(m, 4);
  EXPECT_EQ(untouched[0], -7.0);
  BISECT(4, eps1, d.data(), e.data(), e2.data(), 5, 1, 4, m, w.data(), ind.data(), ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_LE(m, 0);
}

TEST(Tridiagonal, OrderOneDiagonalAndOrdering) {
  double d = 3, e = 9, z = 1, e2 = 9;
  int32_t ierr = -1;
  TQL2(1, &d, &e, &z, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(d, 3);
  EXPECT_EQ(e, 9);
  TQLRAT(1, &d, &e2, ierr);
  EXPECT_EQ(e2, 9);
  // Diagonal with equal values: TQL2 moves the lowest index first.
  std::vector<double> dd{2, 1, 1}, ee(3, 0.0), zz{1, 0, 0, 0, 1, 0, 0, 0, 1};
  TQL2(3, dd.data(), ee.data(), zz.data(), ierr);
  EXPECT_EQ(dd, (std::vector<double>{1, 1, 2}));
  // (2 <-> 1 first: the lowest index of the equal smallest values, then 3.)
  EXPECT_EQ(zz, (std::vector<double>{0, 1, 0, 0, 0, 1, 1, 0, 0}));
}

TEST(Tridiagonal, NonConvergenceThroughTheIterationLimit) {
  std::mt19937_64 rng(2);
  const Tridiagonal t = random_tridiagonal(rng, 10);
  Limit_Guard guard(2);
  std::vector<double> d = t.d, e = t.e, z(100, 0.0), e2 = squares(t.e), w(10);
  std::vector<int32_t> ind(10);
  int32_t ierr = 0;
  TQL2(10, d.data(), e.data(), z.data(), ierr);
  EXPECT_GE(ierr, 1);
  d = t.d;
  TQLRAT(10, d.data(), e2.data(), ierr);
  EXPECT_GE(ierr, 1);
  e2 = squares(t.e);
  IMTQLV(10, t.d.data(), t.e.data(), e2.data(), w.data(), ind.data(), ierr);
  EXPECT_GE(ierr, 1);
}

TEST(Symmetrisation, FigiFigi2AndBakvec) {
  // T with positive pair products: FIGI2's diagonal similarity symmetrises
  // it, and BAKVEC carries eigenvectors of the symmetric matrix back.
  const int n = 5;
  std::mt19937_64 rng(6);
  std::vector<double> t(size_t(n) * 3);
  auto T = [&](int i, int c) -> double& { return t[size_t(i - 1) + size_t(c - 1) * n]; };
  for (int i = 1; i <= n; ++i) {
    T(i, 2) = random_vector(rng, 1)[0];
    if (i < n) T(i, 3) = 0.5 + i;
    if (i > 1) T(i, 1) = 2.0 / i;
  }
  std::vector<double> d(n), e(n), e2(n), z(size_t(n) * n);
  int32_t ierr = -1;
  FIGI(n, t.data(), d.data(), e.data(), e2.data(), ierr);
  ASSERT_EQ(ierr, 0);
  for (int i = 2; i <= n; ++i) EXPECT_DOUBLE_EQ(e2[i - 1], T(i, 1) * T(i - 1, 3));
  std::vector<double> d2(n), ez(n);
  FIGI2(n, t.data(), d2.data(), ez.data(), z.data(), ierr);
  ASSERT_EQ(ierr, 0);
  EXPECT_EQ(d, d2);
  // Eigenvectors of the symmetric matrix, then back to T.
  std::vector<double> dv = d, ev = e, zv(size_t(n) * n, 0.0);
  for (int i = 0; i < n; ++i) zv[i + size_t(i) * n] = 1.0;
  TQL2(n, dv.data(), ev.data(), zv.data(), ierr);
  ASSERT_EQ(ierr, 0);
  std::vector<double> eb = e;
  BAKVEC(n, t.data(), eb.data(), n, zv.data(), ierr);
  ASSERT_EQ(ierr, 0);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(eb[i], z[i + size_t(i) * n], 1e-14 * std::fabs(eb[i]));
  for (int j = 0; j < n; ++j)
    for (int i = 1; i <= n; ++i) {
      double s = T(i, 2) * zv[i - 1 + size_t(j) * n];
      if (i > 1) s += T(i, 1) * zv[i - 2 + size_t(j) * n];
      if (i < n) s += T(i, 3) * zv[i + size_t(j) * n];
      EXPECT_NEAR(s, dv[j] * zv[i - 1 + size_t(j) * n], 1e-12);
    }
  // E and E2 as one array: it ends holding E.
  std::vector<double> shared(n);
  FIGI(n, t.data(), d.data(), shared.data(), shared.data(), ierr);
  EXPECT_EQ(shared, e);
}

TEST(Symmetrisation, ErrorCodes) {
  const int n = 4;
  std::vector<double> t(size_t(n) * 3, 1.0), d(n, -9), e(n), e2(n), z(size_t(n) * n);
  auto T = [&](int i, int c) -> double& { return t[size_t(i - 1) + size_t(c - 1) * n]; };
  int32_t ierr = 0;
  T(3, 1) = -1.0;  // negative product at row 3
  T(4, 1) = -2.0;  // and at row 4: row 3 is named
  FIGI(n, t.data(), d.data(), e.data(), e2.data(), ierr);
  EXPECT_EQ(ierr, n + 3);
  FIGI2(n, t.data(), d.data(), e.data(), z.data(), ierr);
  EXPECT_EQ(ierr, n + 3);
  T(3, 1) = 0.0;  // zero product with one factor non-zero
  T(4, 1) = 1.0;
  std::fill(d.begin(), d.end(), -9.0);
  FIGI(n, t.data(), d.data(), e.data(), e2.data(), ierr);
  EXPECT_EQ(ierr, -(3 * n + 3));
  EXPECT_EQ(d[2], -9.0);
  FIGI2(n, t.data(), d.data(), e.data(), z.data(), ierr);
  EXPECT_EQ(ierr, 2 * n + 3);
  T(2, 3) = 0.0;  // both zero: the matrix splits, scaling restarts at 1
  FIGI2(n, t.data(), d.data(), e.data(), z.data(), ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(z[2 + 2 * n], 1.0);
  // BAKVEC: m = 0 leaves e alone; a zero e(i) with a non-zero pair fails.
  std::vector<double> eb{5, 0, 1, 1};
  BAKVEC(n, t.data(), eb.data(), 0, z.data(), ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(eb[0], 5);
  T(2, 3) = 1.0;
  T(3, 1) = 1.0;
  BAKVEC(n, t.data(), eb.data(), 1, z.data(), ierr);
  EXPECT_EQ(ierr, 2 * n + 2);
}

TEST(Symmetrisation, BalbakExchangesAndScaling) {
  // Rows 1 and 4 isolated (exchanged with 3 and 2), rows 2..3 scaled.
  const int n = 4;
  std::vector<double> scale{3, 2, 4, 2};  // low = 2, igh = 3
  std::vector<double> z{1, 2, 3, 4, 10, 20, 30, 40};
  BALBAK(n, 2, 3, scale.data(), 2, z.data());
  // Scaling: row 2 *2, row 3 *4 -> {1,4,12,4}; then i = 1: swap 1,3 ->
  // {12,4,1,4}; i = 4: swap 4,2 -> {12,4,1,4}.
  EXPECT_EQ(z, (std::vector<double>{12, 4, 1, 4, 120, 40, 10, 40}));
  std::vector<double> keep = z;
  BALBAK(n, 2, 3, scale.data(), 0, z.data());
  EXPECT_EQ(z, keep);
}
