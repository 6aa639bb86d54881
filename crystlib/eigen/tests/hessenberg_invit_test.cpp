// Inverse iteration on a real upper Hessenberg matrix (HESSENBERG_INVIT)
// with eigenvalues from HQR; checked by residuals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "eispack_test_support.h"

using namespace zorl;
using namespace eispack_test;

namespace {

// Residual of the vectors that HESSENBERG_INVIT packed into z for the
// selected eigenvalues (after it has cleared the second of each pair).
double packed_residual(const Real_Matrix& h, const std::vector<double>& wr,
                       const std::vector<double>& wi, const std::vector<Eispack_Logical>& select,
                       const std::vector<double>& z) {
  const int n = h.rows;
  double worst = 0.0;
  int s = 0;
  for (int k = 0; k < n; ++k) {
    if (!(select[k] & 1)) continue;
    std::vector<cplx> v(n);
    if (wi[k] == 0.0) {
      for (int i = 0; i < n; ++i) v[i] = z[i + size_t(s) * n];
      s += 1;
    } else {
      for (int i = 0; i < n; ++i) v[i] = {z[i + size_t(s) * n], z[i + size_t(s + 1) * n]};
      s += 2;
    }
    const cplx lambda{wr[k], wi[k]};
    double r = 0.0, vn = 0.0;
    for (int i = 1; i <= n; ++i) {
      cplx t = 0.0;
      for (int j = 1; j <= n; ++j) t += h(i, j) * v[j - 1];
      r = std::max(r, std::abs(t - lambda * v[i - 1]));
      vn = std::max(vn, std::abs(v[i - 1]));
    }
    worst = std::max(worst, r / (vn * std::max(1.0, h.norm1())));
  }
  return worst;
}

}  // namespace

TEST(HessenbergInvit, AllVectorsOfRandomHessenbergMatrices) {
  std::mt19937_64 rng(121);
  for (int n : {1, 2, 5, 50}) {
    Real_Matrix h = random_real(rng, n, n);
    std::vector<double> ort(n);
    ORTHES(n, 1, n, h.v.data(), ort.data());
    for (int j = 1; j <= n; ++j)
      for (int i = j + 2; i <= n; ++i) h(i, j) = 0.0;
    Real_Matrix work = h;
    std::vector<double> wr(n), wi(n);
    int32_t ierr = -1;
    HQR(n, 1, n, work.v.data(), wr.data(), wi.data(), ierr);
    ASSERT_EQ(ierr, 0);
    std::vector<Eispack_Logical> select(n, Eispack_True);
    std::vector<double> z(size_t(n) * n, 5.0);
    int32_t m = -1;
    HESSENBERG_INVIT(n, h.v.data(), wr.data(), wi.data(), select.data(), n, m, z.data(), ierr);
    EXPECT_EQ(ierr, 0) << "n=" << n;
    int expected = 0;
    for (int k = 0; k < n; ++k) {
      if (wi[k] > 0.0) {
        EXPECT_EQ(select[k + 1], Eispack_False);  // one complex vector serves the pair
        expected += 2;
      } else if (wi[k] == 0.0) {
        expected += 1;
      }
    }
    EXPECT_EQ(m, expected);
    EXPECT_LT(packed_residual(h, wr, wi, select, z), 1e-12) << "n=" << n;
  }
}

TEST(HessenbergInvit, PairsCapacityAndSplitting) {
  // Rotation block (0, -1; 1, 0) and a real eigenvalue 2 below a zero
  // subdiagonal element.
  Real_Matrix h(3, 3);
  h(1, 2) = -1;
  h(2, 1) = 1;
  h(3, 3) = 2;
  h(2, 3) = 0.5;
  std::vector<double> wr{0, 0, 2}, wi{1, -1, 0};
  // Only the second of the pair: the vector of -i, in two columns.
  std::vector<Eispack_Logical> second{0, 1, 0};
  std::vector<double> z(9, 7.0);
  int32_t m = 0, ierr = -1;
  HESSENBERG_INVIT(3, h.v.data(), wr.data(), wi.data(), second.data(), 3, m, z.data(), ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(m, 2);
  EXPECT_LT(packed_residual(h, wr, wi, second, z), 1e-14);
  EXPECT_EQ(z[2], 0.0);  // zero below the leading 2 x 2 block
  EXPECT_EQ(z[5], 0.0);
  // Too few columns for everything selected.
  std::vector<double> wr2{0, 0, 2};
  std::vector<Eispack_Logical> all{1, 1, 1};
  std::vector<double> z2(3 * 2);
  HESSENBERG_INVIT(3, h.v.data(), wr2.data(), wi.data(), all.data(), 2, m, z2.data(), ierr);
  EXPECT_EQ(ierr, -(2 * 3 + 1));
  EXPECT_EQ(m, 2);
  // Nothing selected.
  std::vector<Eispack_Logical> none(3, 0);
  std::vector<double> untouched(9, 3.0);
  HESSENBERG_INVIT(3, h.v.data(), wr2.data(), wi.data(), none.data(), 3, m, untouched.data(), ierr);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(untouched, std::vector<double>(9, 3.0));
}

TEST(HessenbergInvit, ZeroMatrix) {
  // Every block ends at uk = k, norm 1, eps3 = 2^-52: WR(k) comes back as
  // (k-1) eps3 and column k holds ones in rows 1..k.
  const int n = 4;
  std::vector<double> a(16, 0.0), wr(n, 0.0), wi(n, 0.0), z(16, 9.0);
  std::vector<Eispack_Logical> select(n, Eispack_True);
  int32_t m = 0, ierr = -1;
  HESSENBERG_INVIT(n, a.data(), wr.data(), wi.data(), select.data(), n, m, z.data(), ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(m, n);
  for (int k = 0; k < n; ++k) {
    EXPECT_EQ(wr[k], k * eispack_detail::Eps);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(z[i + k * n], i <= k ? 1.0 : 0.0, 1e-15);
  }
}
