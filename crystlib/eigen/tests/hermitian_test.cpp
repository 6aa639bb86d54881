// Complex Hermitian matrices: the reductions to tridiagonal form, the
// back-transformations and the drivers CH and CH3, against LAPACK's zheev.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "eispack_test_support.h"

using namespace zorl;
using namespace eispack_test;

namespace {

// zheev destroys its input, so the matrix is first copied column by column into m. Only
// eigenvalues are requested, and they come back in ascending order, the order in which the tests
// compare them.
std::vector<double> lapack_hermitian_eigenvalues(const Complex_Matrix& a) {
  int n = a.n, info = 0, lwork = 4 * n + 8;
  std::vector<cplx> m(size_t(n) * n), work(lwork);
  std::vector<double> w(n), rwork(3 * n + 3);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) m[size_t(i - 1) + size_t(j - 1) * n] = a.at(i, j);
  zheev_("N", "L", &n, m.data(), &n, w.data(), work.data(), &lwork, rwork.data(), &info);
  return w;
}

// The one-array form of CH3: real parts in the lower triangle, imaginary
// parts of the strict lower triangle in the transposed positions.
std::vector<double> packed(const Complex_Matrix& a) {
  // With n = 3, element (3,1) puts its real part in p[2] and its imaginary part in p[6]. The
  // diagonal has no slot for an imaginary part, which is zero in a Hermitian matrix.
  const int n = a.n;
  std::vector<double> p(size_t(n) * n);
  for (int j = 1; j <= n; ++j)
    for (int i = j; i <= n; ++i) {
      p[size_t(i - 1) + size_t(j - 1) * n] = a.at(i, j).real();
      if (i > j) p[size_t(j - 1) + size_t(i - 1) * n] = a.at(i, j).imag();
    }
  return p;
}

// ierr starts at -1, so a zero found later must have been written by the driver.
struct Result {
  std::vector<double> w, zr, zi;
  int32_t ierr = -1;
};

// Both forms work on copies, so the caller can run the same matrix several times and still use it
// for the residual.
Result run(bool packed_form, const Complex_Matrix& a, Eispack_Logical matz) {
  const int n = a.n;
  Result r;
  r.w.resize(n);
  r.zr.assign(size_t(n) * n, 0.0);
  r.zi.assign(size_t(n) * n, 0.0);
  if (packed_form) {
    std::vector<double> p = packed(a);
    CH3(n, p.data(), r.w.data(), matz, r.zr.data(), r.zi.data(), r.ierr);
  } else {
    Complex_Matrix work = a;
    // The strict upper triangle is never read: poison it.
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i < j; ++i) work.r(i, j) = work.i(i, j) = NAN;
    CH(n, work.re.data(), work.im.data(), r.w.data(), matz, r.zr.data(), r.zi.data(), r.ierr);
  }
  return r;
}

}  // namespace

TEST(Hermitian, DriversAgainstLapack) {
  std::mt19937_64 rng(31);
  for (int n : Sizes) {
    const Complex_Matrix a = random_hermitian(rng, n);
    const std::vector<double> ref = lapack_hermitian_eigenvalues(a);
    // No eigenvalue is larger in size than the one-norm, so it is a fitting measure for the error,
    // with 1 as its floor.
    const double scale = std::max(1.0, a.norm1());
    for (bool packed_form : {false, true}) {
      const Result values = run(packed_form, a, Eispack_False);
      const Result vectors = run(packed_form, a, Eispack_True);
      ASSERT_EQ(values.ierr, 0);
      ASSERT_EQ(vectors.ierr, 0);
      for (int k = 0; k < n; ++k) {
        EXPECT_NEAR(values.w[k], ref[k], 1e-12 * scale) << "packed=" << packed_form << " n=" << n;
        EXPECT_NEAR(vectors.w[k], ref[k], 1e-12 * scale);
      }
      // Hermitian eigenvalues are real, so the residual helper receives zeros for their imaginary
      // parts.
      EXPECT_LT(complex_residual(a, vectors.w, std::vector<double>(n, 0.0), vectors.zr, vectors.zi, n),
                1e-14 * n + 1e-15);
      EXPECT_LT(complex_orthogonality(n, vectors.zr, vectors.zi), 1e-13 * n);
      // An eigenvector is fixed only up to a complex factor of modulus 1. The back-transformation
      // settles it by leaving the last component real.
      for (int j = 0; j < n; ++j) EXPECT_EQ(vectors.zi[size_t(n - 1) + size_t(j) * n], 0.0);
    }
  }
}

TEST(Hermitian, RealSymmetricAndDiagonalInputs) {
  std::mt19937_64 rng(4);
  const int n = 6;
  Complex_Matrix a = random_hermitian(rng, n);
  // Without imaginary parts the matrix is real symmetric, so the phases are real and zi must be
  // exactly zero, not merely small.
  std::fill(a.im.begin(), a.im.end(), 0.0);
  for (bool packed_form : {false, true}) {
    const Result r = run(packed_form, a, Eispack_True);
    ASSERT_EQ(r.ierr, 0);
    for (double v : r.zi) EXPECT_EQ(v, 0.0);
  }
  // A diagonal matrix: eigenvalues sorted, zr the sorting permutation.
  Complex_Matrix d(3);
  d.r(1, 1) = 3;
  d.r(2, 2) = -1;
  d.r(3, 3) = 2;
  const Result r = run(false, d, Eispack_True);
  EXPECT_EQ(r.w, (std::vector<double>{-1, 2, 3}));
  // Read by columns: -1 belongs to row 2, 2 to row 3 and 3 to row 1. Exact equality holds because
  // a diagonal matrix needs no reflections or rotations.
  EXPECT_EQ(r.zr, (std::vector<double>{0, 1, 0, 0, 0, 1, 1, 0, 0}));
}

TEST(Hermitian, OrderOneAndTwo) {
  double ar = 4, ai = 0, w = 0, zr = 0, zi = 5;
  int32_t ierr = -1;
  CH(1, &ar, &ai, &w, Eispack_True, &zr, &zi, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(w, 4.0);
  EXPECT_EQ(ar, 4.0);
  EXPECT_EQ(zr, 1.0);
  EXPECT_EQ(zi, 0.0);
  double a = 4;
  // Null vector arrays are accepted when no vectors are wanted. CH3 leaves 0 in its only matrix
  // element, whereas CH above left ar at 4.
  CH3(1, &a, &w, Eispack_False, nullptr, nullptr, ierr);
  EXPECT_EQ(w, 4.0);
  EXPECT_EQ(a, 0.0);
  // N = 2, element (2,1) = c: D is the diagonal, E(2) = |c| and the phase of
  // row 1 is -c / |c|.
  Complex_Matrix m(2);
  m.r(1, 1) = 1;
  m.r(2, 2) = 5;
  m.r(2, 1) = 3;
  m.i(2, 1) = 4;
  std::vector<double> d(2), e(2), e2(2), tau(4);
  // Here c = 3+4i, so |c| = 5, its square is 25, and the phase of row 1 is -0.6 - 0.8i. tau stores
  // a real and an imaginary part for each row, and the last row has phase 1.
  HTRIDI(2, m.re.data(), m.im.data(), d.data(), e.data(), e2.data(), tau.data());
  EXPECT_EQ(d, (std::vector<double>{1, 5}));
  EXPECT_NEAR(e[1], 5, 1e-15);
  EXPECT_NEAR(e2[1], 25, 1e-13);
  EXPECT_NEAR(tau[0], -0.6, 1e-15);
  EXPECT_NEAR(tau[1], -0.8, 1e-15);
  EXPECT_EQ(tau[2], 1.0);
  EXPECT_EQ(tau[3], 0.0);
}

TEST(Hermitian, ZeroRowAndZeroNeighbour) {
  // Row 4 has nothing left of its diagonal (its step makes no reflection);
  // row 3 has a zero next to the diagonal but not further left (f = 0).
  Complex_Matrix full(4);
  // Writes the element and its conjugate mirror, because the residual at the end needs the full
  // matrix even though the reduction reads one triangle.
  auto set = [&](int i, int j, double re, double im) {
    full.r(i, j) = re;
    full.i(i, j) = im;
    full.r(j, i) = re;
    full.i(j, i) = -im;
  };
  for (int i = 1; i <= 4; ++i) full.r(i, i) = i;
  set(2, 1, 1, 2);
  set(3, 1, 0.5, -1);
  Complex_Matrix work = full;
  std::vector<double> d(4), e(4), e2(4), tau(8);
  // Rows are reduced from the last one upwards. Row 4 is skipped as zero, and row 3 then gives
  // E(3) = |0.5 - i| = sqrt(1.25), about 1.118.
  HTRIDI(4, work.re.data(), work.im.data(), d.data(), e.data(), e2.data(), tau.data());
  EXPECT_EQ(e[3], 0.0);
  EXPECT_EQ(work.i(4, 4), 0.0);
  EXPECT_EQ(tau[4], 1.0);  // TAU(., 3) = (1, 0)
  EXPECT_EQ(tau[5], 0.0);
  EXPECT_NEAR(work.r(3, 2), e[2], 1e-15);  // f = 0 branch: AR(i,l) ends as E(i)
  EXPECT_EQ(tau[2], -tau[4]);              // TAU(1,2) = -TAU(1,3)
  // E2 must hold the squares of E in every row, including the row without a reflection, because
  // the two are computed side by side.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(e2[i], e[i] * e[i], 1e-14);
  const Result r = run(false, full, Eispack_True);
  ASSERT_EQ(r.ierr, 0);
  EXPECT_LT(complex_residual(full, r.w, std::vector<double>(4, 0.0), r.zr, r.zi, 4), 1e-15);
}

TEST(Hermitian, BackTransformationEdgeCases) {
  // M = 0 touches nothing; N = 1 runs the phase step only.
  std::vector<double> ar{2}, ai{0}, tau{1, 0}, zr{3}, zi{7};
  HTRIBK(1, ar.data(), ai.data(), tau.data(), 0, zr.data(), zi.data());
  EXPECT_EQ(zr[0], 3);
  EXPECT_EQ(zi[0], 7);
  HTRIBK(1, ar.data(), ai.data(), tau.data(), 1, zr.data(), zi.data());
  EXPECT_EQ(zr[0], 3);
  // The incoming 7 is ignored: the routine expects real vectors and builds zi from zr and the
  // phases.
  EXPECT_EQ(zi[0], 0.0);
  // The norm of each vector is kept.
  std::mt19937_64 rng(8);
  const int n = 7;
  Complex_Matrix a = random_hermitian(rng, n);
  std::vector<double> p = packed(a), d(n), e(n), e2(n), t(2 * n);
  // The reflections are left in p and the phases in t, so both must reach HTRIB3 unchanged.
  HTRID3(n, p.data(), d.data(), e.data(), e2.data(), t.data());
  std::vector<double> vr = random_vector(rng, size_t(n) * 2), vi(size_t(n) * 2);
  // HTRIB3 works in place, so the input is saved. Reflections and phases of modulus 1 are unitary,
  // which is why the length of each vector must survive.
  const std::vector<double> in = vr;
  HTRIB3(n, p.data(), t.data(), 2, vr.data(), vi.data());
  for (int j = 0; j < 2; ++j) {
    double before = 0, after = 0;
    for (int k = 0; k < n; ++k) {
      before += in[k + j * n] * in[k + j * n];
      after += vr[k + j * n] * vr[k + j * n] + vi[k + j * n] * vi[k + j * n];
    }
    EXPECT_NEAR(after, before, 1e-13 * before);
    EXPECT_EQ(vi[size_t(n - 1) + j * n], 0.0);
  }
}

TEST(Hermitian, NonConvergenceLeavesZiAlone) {
  std::mt19937_64 rng(9);
  const int n = 5;
  Complex_Matrix a = random_hermitian(rng, n);
  // A limit of one iteration is too few for this matrix, so the QL stage gives up after the
  // reduction has been done.
  Limit_Guard guard(1);
  std::vector<double> w(n), zr(n * n), zi(n * n, 3.5);
  int32_t ierr = 0;
  CH(n, a.re.data(), a.im.data(), w.data(), Eispack_True, zr.data(), zi.data(), ierr);
  EXPECT_GT(ierr, 0);
  // The back-transformation is what fills zi, and CH returns before reaching it, so the old
  // contents remain. When ierr is positive, zi must not be used as part of the vectors.
  EXPECT_EQ(zi, std::vector<double>(n * n, 3.5));
}
