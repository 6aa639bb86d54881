// The QZ method for A x = lambda B x: QZHES, QZIT, QZ_VALUES, QZ_VECTORS and
// the driver RGG, against LAPACK's dggev and by residuals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "eispack_test_support.h"

using namespace zorl;
using namespace eispack_test;

namespace {

// Solves pencils with RGG, or with its stages called one by one, and judges the results by
// residuals and by LAPACK's eigenvalues. An eigenvalue stays a pair of numerator and denominator;
// finite divides only where the denominator is above a threshold, and pencil_residual does not
// divide by it at all, so infinite eigenvalues can be tested too. The stages have to run in the
// order QZHES, QZIT, QZ_VALUES, since each continues in the arrays the one before has changed.
struct Lapack_Pencil {
  std::vector<double> alphar, alphai, beta;
};

Lapack_Pencil lapack_pencil(const Real_Matrix& a, const Real_Matrix& b) {
  int n = a.rows, info = 0, one = 1, lwork = 8 * n + 64;
  std::vector<double> am = a.v, bm = b.v, work(lwork), dummy(1);
  Lapack_Pencil p{std::vector<double>(n), std::vector<double>(n), std::vector<double>(n)};
  // No vectors are requested, so the one-element dummy stands for both vector arrays with leading
  // dimension 1. The workspace of 8n + 64 is above the 8n that dggev needs.
  dggev_("N", "N", &n, am.data(), &n, bm.data(), &n, p.alphar.data(), p.alphai.data(),
         p.beta.data(), dummy.data(), &one, dummy.data(), &one, work.data(), &lwork, &info);
  return p;
}

// max |beta A v - alpha B v| / ((|beta| ||A|| + |alpha| ||B||) ||v||) over
// the eigenvectors (complex pairs as real and imaginary columns).
double pencil_residual(const Real_Matrix& a, const Real_Matrix& b, const std::vector<double>& alfr,
                       const std::vector<double>& alfi, const std::vector<double>& beta,
                       const std::vector<double>& z) {
  const int n = a.rows;
  double worst = 0.0;
  for (int j = 0; j < n; ++j) {
    std::vector<cplx> v(n);
    cplx alpha{alfr[j], alfi[j]};
    if (alfi[j] == 0.0) {
      for (int i = 0; i < n; ++i) v[i] = z[i + size_t(j) * n];
    } else if (alfi[j] > 0.0) {
      for (int i = 0; i < n; ++i) v[i] = {z[i + size_t(j) * n], z[i + size_t(j + 1) * n]};
    } else {
      // A complex pair shares two columns, real part first. The member with negative imaginary
      // part is the conjugate, so it takes its real part from the column before; the pair must
      // therefore be adjacent with the positive member first.
      for (int i = 0; i < n; ++i) v[i] = {z[i + size_t(j - 1) * n], -z[i + size_t(j) * n]};
    }
    double rn = 0.0, vn = 0.0;
    for (int i = 1; i <= n; ++i) {
      cplx av = 0.0, bv = 0.0;
      for (int k = 1; k <= n; ++k) {
        av += a(i, k) * v[k - 1];
        bv += b(i, k) * v[k - 1];
      }
      // The cross-multiplied form has no quotient alpha / beta, so it also holds for beta = 0,
      // where it asks that B v vanish.
      rn = std::max(rn, std::abs(beta[j] * av - alpha * bv));
      vn = std::max(vn, std::abs(v[i - 1]));
    }
    const double scale = (std::fabs(beta[j]) * a.norm1() + std::abs(alpha) * b.norm1()) * vn;
    worst = std::max(worst, rn / scale);
  }
  return worst;
}

// Finite eigenvalues as complex numbers (beta above a relative threshold).
std::vector<cplx> finite(const std::vector<double>& ar, const std::vector<double>& ai,
                         const std::vector<double>& beta, double threshold) {
  std::vector<cplx> w;
  // The comparison is strict: with threshold 0 only denominators that are exactly zero are left
  // out. A numerator of 3 and denominator of 2 give 1.5.
  for (size_t k = 0; k < ar.size(); ++k)
    if (std::fabs(beta[k]) > threshold) w.push_back(cplx(ar[k], ai[k]) / beta[k]);
  return w;
}

}  // namespace

TEST(Qz, RandomPencilsAgainstLapack) {
  std::mt19937_64 rng(101);
  for (int n : Sizes) {
    const Real_Matrix a = random_real(rng, n, n), b = random_real(rng, n, n);
    Real_Matrix am = a, bm = b;
    std::vector<double> alfr(n), alfi(n), beta(n), z(size_t(n) * n);
    int32_t ierr = -1;
    RGG(n, am.v.data(), bm.v.data(), alfr.data(), alfi.data(), beta.data(), Eispack_True, z.data(), ierr);
    ASSERT_EQ(ierr, 0) << "n=" << n;
    // The sign of an eigenvalue is carried by the numerator, so denominators must not be negative.
    for (double x : beta) EXPECT_GE(x, 0.0);
    EXPECT_LT(pencil_residual(a, b, alfr, alfi, beta, z), 1e-13 * n + 1e-15) << "n=" << n;
    // Eigenvalues with and without vectors, and against LAPACK. Random
    // pencils have a few large eigenvalues; compare them relatively.
    Real_Matrix av = a, bv = b;
    std::vector<double> r2(n), i2(n), b2(n);
    RGG(n, av.v.data(), bv.v.data(), r2.data(), i2.data(), b2.data(), Eispack_False, nullptr, ierr);
    ASSERT_EQ(ierr, 0);
    const Lapack_Pencil ref = lapack_pencil(a, b);
    const std::vector<cplx> ours = finite(r2, i2, b2, 0.0), theirs = finite(ref.alphar, ref.alphai, ref.beta, 0.0);
    ASSERT_EQ(ours.size(), theirs.size());
    for (const cplx& x : theirs) {
      double best = INFINITY;
      // The two lists may be in different orders, so each reference looks for its nearest match.
      // Errors are absolute up to size 1 and relative above: 1000 against 1000.001 counts as 1e-6.
      for (const cplx& y : ours) best = std::min(best, std::abs(x - y) / std::max(1.0, std::abs(x)));
      EXPECT_LT(best, 1e-8) << "n=" << n << " lambda=" << x;
    }
  }
}

TEST(Qz, SingularBAndIdentityB) {
  std::mt19937_64 rng(102);
  const int n = 6;
  // B with a zero first column: one infinite eigenvalue (beta = 0).
  const Real_Matrix a = random_real(rng, n, n);
  Real_Matrix b = random_real(rng, n, n);
  // B then maps the first unit vector to zero, which makes that vector an eigenvector with beta =
  // 0.
  for (int i = 1; i <= n; ++i) b(i, 1) = 0.0;
  Real_Matrix am = a, bm = b;
  std::vector<double> alfr(n), alfi(n), beta(n), z(size_t(n) * n);
  int32_t ierr = -1;
  RGG(n, am.v.data(), bm.v.data(), alfr.data(), alfi.data(), beta.data(), Eispack_True, z.data(), ierr);
  ASSERT_EQ(ierr, 0);
  int infinite = 0;
  // Adds 1 for each denominator that is zero up to rounding.
  for (double x : beta) infinite += x < 1e-13;
  EXPECT_EQ(infinite, 1);
  EXPECT_LT(pencil_residual(a, b, alfr, alfi, beta, z), 1e-13);
  // B = identity: the quotients are the eigenvalues of A, every beta is 1.
  Real_Matrix id(n, n);
  for (int i = 1; i <= n; ++i) id(i, i) = 1.0;
  am = a;
  bm = id;
  RGG(n, am.v.data(), bm.v.data(), alfr.data(), alfi.data(), beta.data(), Eispack_False, nullptr, ierr);
  for (double x : beta) EXPECT_NEAR(x, 1.0, 1e-13);
  EXPECT_LT(eigenvalue_distance(finite(alfr, alfi, beta, 0.0), lapack_real_eigenvalues(a)), 1e-12);
  // B = 0 with n >= 3: every beta is 0.
  am = a;
  Real_Matrix zero(n, n);
  RGG(n, am.v.data(), zero.v.data(), alfr.data(), alfi.data(), beta.data(), Eispack_False, nullptr, ierr);
  EXPECT_EQ(ierr, 0);
  for (double x : beta) EXPECT_EQ(x, 0.0);
}

TEST(Qz, OrderOneTwoAndSteps) {
  // N = 1: ALFR = A with the sign of B, BETA = |B|.
  double a = 3, b = -2, alfr = 0, alfi = 9, beta = 0, z = 0;
  int32_t ierr = -1;
  RGG(1, &a, &b, &alfr, &alfi, &beta, Eispack_True, &z, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(alfr, -3.0);
  EXPECT_EQ(alfi, 0.0);
  EXPECT_EQ(beta, 2.0);
  EXPECT_EQ(z, 1.0);
  // N = 2 complex pair: ALFI(1) > 0 > ALFI(2), B(2,1) holds EPSB again.
  std::vector<double> a2{0, 1, -1, 0}, b2{1, 0, 0, 1}, r(2), i(2), be(2), z2(4);
  QZHES(2, a2.data(), b2.data(), 1, z2.data());
  QZIT(2, a2.data(), b2.data(), 0.0, 1, z2.data(), ierr);
  EXPECT_EQ(ierr, 0);
  // QZIT leaves its tolerance, Eps times the norm 1 of B, in the corner B(n, 1), which is zero in
  // a triangular B. QZ_VALUES needs it there and must put it back for the vector stage, as checked
  // again below.
  EXPECT_EQ(b2[1], eispack_detail::Eps * 1.0);
  QZ_VALUES(2, a2.data(), b2.data(), r.data(), i.data(), be.data(), 1, z2.data());
  EXPECT_GT(i[0], 0.0);
  EXPECT_LT(i[1], 0.0);
  EXPECT_EQ(b2[1], eispack_detail::Eps * 1.0);
  EXPECT_NEAR(i[0] / be[0], 1.0, 1e-15);
  // QZHES: A Hessenberg, B triangular, exactly.
  std::mt19937_64 rng(103);
  const int n = 7;
  Real_Matrix am = random_real(rng, n, n), bm = random_real(rng, n, n);
  std::vector<double> zz(size_t(n) * n);
  QZHES(n, am.v.data(), bm.v.data(), 1, zz.data());
  for (int j = 1; j <= n; ++j)
    for (int k = j + 1; k <= n; ++k) {
      // Exact comparison: the eliminated elements have to be set to zero, not merely reduced to
      // rounding size.
      EXPECT_EQ(bm(k, j), 0.0);
      if (k > j + 1) {
        EXPECT_EQ(am(k, j), 0.0);
      }
    }
  EXPECT_LT(real_orthogonality(n, n, zz), 1e-14 * n);
  // EPS1 = 0 and EPS1 = -1 give identical results.
  Real_Matrix a3 = am, b3 = bm, a4 = am, b4 = bm;
  std::vector<double> z3 = zz, z4 = zz;
  // Both runs start from the same reduced pair and the same accumulated transformations, so any
  // difference could come only from the tolerance argument.
  QZIT(n, a3.v.data(), b3.v.data(), 0.0, 1, z3.data(), ierr);
  QZIT(n, a4.v.data(), b4.v.data(), -1.0, 1, z4.data(), ierr);
  EXPECT_EQ(a3.v, a4.v);
  EXPECT_EQ(z3, z4);
}

TEST(Qz, NonConvergenceLeavesTheEigenvaluesAlone) {
  std::mt19937_64 rng(104);
  const int n = 8;
  Real_Matrix a = random_real(rng, n, n), b = random_real(rng, n, n);
  Limit_Guard guard(0);
  Eispack_Error_State.reset();
  // The sevens show whether RGG wrote to these arrays: after QZIT fails it must return before
  // eigenvalues are extracted.
  std::vector<double> alfr(n, 7.0), alfi(n, 7.0), beta(n, 7.0), z(size_t(n) * n);
  int32_t ierr = 0;
  RGG(n, a.v.data(), b.v.data(), alfr.data(), alfi.data(), beta.data(), Eispack_True, z.data(), ierr);
  EXPECT_GT(ierr, 0);
  EXPECT_EQ(Eispack_Error_State.Message, rt_padded(" RGG - Fatal error!: Error return from QZIT"));
  EXPECT_EQ(alfr, std::vector<double>(n, 7.0));
  EXPECT_EQ(beta, std::vector<double>(n, 7.0));
}
