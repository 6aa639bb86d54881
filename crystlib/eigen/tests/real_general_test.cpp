// Real general matrices: balancing, the orthogonal and elimination
// reductions, the double-shift QR iteration and the drivers RG_ORT and
// RG_ELM, against LAPACK's dgeev and by residuals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "eispack_test_support.h"

using namespace zorl;
using namespace eispack_test;

namespace {

using Driver = void (*)(int32_t, double*, double*, double*, Eispack_Logical, double*, int32_t&);
// Pairs an entry point with the name printed in failure messages, so that one loop can run the
// same checks on both drivers through their common signature.
struct Named_Driver {
  const char* name;
  Driver call;
};
const Named_Driver Drivers[] = {{"RG_ORT", RG_ORT}, {"RG_ELM", RG_ELM}};

// Zips the separate real and imaginary arrays into one complex list. The length comes from wr, so
// wi must be at least as long.
std::vector<cplx> as_complex(const std::vector<double>& wr, const std::vector<double>& wi) {
  std::vector<cplx> w(wr.size());
  for (size_t k = 0; k < w.size(); ++k) w[k] = {wr[k], wi[k]};
  return w;
}

// Runs one driver twice on the same matrix, with and without eigenvectors, and ties the two runs
// together. An ASSERT here returns from this helper alone; the calling test goes on with its next
// matrix.
void check_driver(const Named_Driver& d, const Real_Matrix& a, bool against_lapack,
                  double tolerance) {
  const int n = a.rows;
  // The driver gets a writable copy, because a itself is needed unchanged for the residual and for
  // the second run.
  Real_Matrix work = a;
  std::vector<double> wr(n), wi(n), z(size_t(n) * n);
  // Starting at -1 makes the check for 0 fail if the driver does not set ierr at all.
  int32_t ierr = -1;
  d.call(n, work.v.data(), wr.data(), wi.data(), Eispack_True, z.data(), ierr);
  ASSERT_EQ(ierr, 0) << d.name << " n=" << n;
  EXPECT_LT(real_pair_residual(a, wr, wi, z), tolerance) << d.name << " n=" << n;
  // Conjugate pairs: consecutive, positive imaginary part first.
  for (int j = 0; j < n; ++j) {
    // A positive imaginary part opens a pair, and the inner ++j steps over its partner. With wi =
    // (0, 2, -2), j = 0 takes the else branch and j = 1 checks entry 2 and skips it; without the
    // skip, -2 would reach the else branch and fail.
    if (wi[j] > 0.0) {
      // Must come first: it keeps the reads of entry j + 1 inside the arrays.
      ASSERT_LT(j + 1, n);
      EXPECT_EQ(wr[j + 1], wr[j]);
      EXPECT_EQ(wi[j + 1], -wi[j]);
      ++j;
    } else {
      EXPECT_EQ(wi[j], 0.0);
    }
  }
  Real_Matrix work2 = a;
  // The fill value 42 shows below that z is left alone when no vectors are requested.
  std::vector<double> vr(n), vi(n), untouched(size_t(n) * n, 42.0);
  d.call(n, work2.v.data(), vr.data(), vi.data(), Eispack_False, untouched.data(), ierr);
  ASSERT_EQ(ierr, 0);
  EXPECT_EQ(untouched, std::vector<double>(size_t(n) * n, 42.0));
  const double scale = std::max(1.0, a.norm1());
  // The bound is looser than the one for the residual, since eigenvalues of a nonsymmetric matrix
  // can move much further than the rounding error that causes the move. It scales with the 1-norm
  // but does not drop below 1e-9.
  EXPECT_LT(eigenvalue_distance(as_complex(vr, vi), as_complex(wr, wi)), 1e-9 * scale);
  if (against_lapack) {
    EXPECT_LT(eigenvalue_distance(as_complex(vr, vi), lapack_real_eigenvalues(a)), 1e-9 * scale)
        << d.name << " n=" << n;
  }
}

}  // namespace

TEST(RealGeneral, RandomMatricesAgainstLapack) {
  std::mt19937_64 rng(61);
  for (int n : Sizes) {
    const Real_Matrix a = random_real(rng, n, n);
    for (const auto& d : Drivers) check_driver(d, a, true, 1e-13 * n + 1e-15);
  }
}

TEST(RealGeneral, StructuredMatrices) {
  std::mt19937_64 rng(62);
  for (int n : {5, 50}) {
    // Graded, symmetric (real spectrum), triangular, and repeated eigenvalues.
    Real_Matrix graded = random_real(rng, n, n);
    // Entry (i, j) is scaled by 10^(12(i-j)/n), which is a diagonal similarity, so the eigenvalues
    // in exact arithmetic stay those of the random matrix. For n = 5 the corner (5, 1) grows by
    // 10^9.6 and (1, 5) shrinks by the same factor, the kind of imbalance that balancing can undo.
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) graded(i, j) *= std::pow(10.0, 12.0 * (i - j) / n);
    Real_Matrix sym = random_symmetric(rng, n);
    Real_Matrix tri = random_real(rng, n, n);
    for (int j = 1; j <= n; ++j)
      for (int i = j + 1; i <= n; ++i) tri(i, j) = 0.0;
    Real_Matrix repeated(n, n);  // block diagonal with equal 2 x 2 rotation blocks
    // Each block (0, -1; 1, 0) has the eigenvalues i and -i. For n = 50 that makes 25 equal pairs;
    // for n = 5 there are two pairs and one row left over.
    for (int k = 1; k + 1 <= n; k += 2) {
      repeated(k, k + 1) = -1.0;
      repeated(k + 1, k) = 1.0;
    }
    if (n % 2) repeated(n, n) = 1.0;
    for (const auto& d : Drivers) {
      // Passing false skips the LAPACK comparison; the residual, with a bound ten times wider than
      // for the other matrices, and the agreement of the two runs are still checked.
      check_driver(d, graded, false, 1e-12 * n);
      check_driver(d, sym, true, 1e-13 * n);
      check_driver(d, tri, true, 1e-13 * n);
      check_driver(d, repeated, true, 1e-13 * n);
    }
  }
}

// A Jordan block has the single eigenvalue 3 and one eigenvector direction, so tiny perturbations
// spread its computed eigenvalues widely. The test therefore asks for small residuals and does not
// compare the eigenvalues themselves.
TEST(RealGeneral, DefectiveMatricesHaveSmallResiduals) {
  for (int n : {2, 5, 50}) {
    Real_Matrix jordan(n, n);
    for (int i = 1; i <= n; ++i) {
      jordan(i, i) = 3.0;
      if (i < n) jordan(i, i + 1) = 1.0;
    }
    Real_Matrix nearly = jordan;
    // The corner entry turns the characteristic equation into (x - 3)^n = 1e-10. The eigenvalues
    // then lie on a circle around 3 of radius 1e-5 for n = 2, but about 0.63 for n = 50.
    nearly(n, 1) = 1e-10;
    for (const auto& d : Drivers)
      for (const Real_Matrix* a : {&jordan, &nearly}) {
        Real_Matrix work = *a;
        std::vector<double> wr(n), wi(n), z(size_t(n) * n);
        int32_t ierr = -1;
        d.call(n, work.v.data(), wr.data(), wi.data(), Eispack_True, z.data(), ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_LT(real_pair_residual(*a, wr, wi, z), 1e-10) << d.name << " n=" << n;
      }
  }
}

TEST(RealGeneral, SmallCasesOfTheDriver) {
  // N = 1.
  double a1 = -2.5, wr = 0, wi = 9, z = 0;
  int32_t ierr = -1;
  // wi starts at 9 and z at 0, so the expected 0 and 1 must have been written by the call.
  RG_ORT(1, &a1, &wr, &wi, Eispack_True, &z, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(wr, -2.5);
  EXPECT_EQ(wi, 0.0);
  EXPECT_EQ(z, 1.0);
  // Lower triangular (a, 0; c, d): balancing exchanges, WR = (d, a).
  std::vector<double> lower{2, 5, 0, 7}, w2r(2), w2i(2), z2(4);
  // Storage is by columns: {2, 5, 0, 7} is the matrix with rows (2, 0) and (5, 7). The eigenvalues
  // are its diagonal entries, which is why they can be compared exactly.
  RG_ORT(2, lower.data(), w2r.data(), w2i.data(), Eispack_False, z2.data(), ierr);
  EXPECT_EQ(w2r, (std::vector<double>{7, 2}));
  // Rotation by 90 degrees plus the identity in the third direction.
  std::vector<double> rot{0, 1, 0, -1, 0, 0, 0, 0, 1}, w3r(3), w3i(3), z3(9);
  RG_ORT(3, rot.data(), w3r.data(), w3i.data(), Eispack_True, z3.data(), ierr);
  ASSERT_EQ(ierr, 0);
  // Column of the eigenvalue 1, searched for because its place depends on the order in which the
  // driver finds the eigenvalues; -1 means not found and must be ruled out before it is used as an
  // index.
  int one = -1;
  for (int j = 0; j < 3; ++j)
    if (std::fabs(w3r[j] - 1.0) < 1e-12 && w3i[j] == 0.0) one = j;
  ASSERT_GE(one, 0);
  // The third component equals the length of the column when the other two vanish, so this tests
  // the direction without assuming a sign or a normalisation.
  EXPECT_NEAR(std::fabs(z3[2 + 3 * one]), std::sqrt(z3[0 + 3 * one] * z3[0 + 3 * one] +
                                                        z3[1 + 3 * one] * z3[1 + 3 * one] +
                                                        z3[2 + 3 * one] * z3[2 + 3 * one]),
              1e-14);
  // The conjugate pair is consecutive, so it starts at 1 if the real value is first and at 0 if it
  // is last.
  const int pair = one == 0 ? 1 : 0;
  EXPECT_NEAR(w3i[pair], 1.0, 1e-14);
  EXPECT_NEAR(w3i[pair + 1], -1.0, 1e-14);
}

TEST(RealGeneral, BalancingExamples) {
  // (1, 1000; 0.001, 1): row 1 scaled by 1/256, column 1 by 256.
  std::vector<double> a{1, 0.001, 1000, 1}, scale(2);
  int32_t low = 0, igh = 0;
  BALANCE_MATRIX(2, a.data(), low, igh, scale.data());
  EXPECT_EQ(low, 1);
  EXPECT_EQ(igh, 2);
  EXPECT_EQ(scale, (std::vector<double>{256, 1}));
  // 256 is a power of two, so dividing 1000 by it gives exactly 3.90625 and the results can be
  // compared without a tolerance.
  EXPECT_EQ(a, (std::vector<double>{1, 256 * 0.001, 3.90625, 1}));
  // Diagonal: every row isolated without exchange.
  std::vector<double> d{1, 0, 0, 0, 2, 0, 0, 0, 3}, s3(3);
  BALANCE_MATRIX(3, d.data(), low, igh, s3.data());
  EXPECT_EQ(low, 1);
  EXPECT_EQ(igh, 1);
  // Rows 2 and 3 lie outside low..igh = 1..1, so their entries are the numbers of the rows they
  // were exchanged with, here themselves, and not scale factors.
  EXPECT_EQ(s3, (std::vector<double>{1, 2, 3}));
  // Only row 2 zero off the diagonal: exchanged with row 3, SCALE(3) = 2.
  std::vector<double> r{1, 0, 4, 5, 2, 6, 7, 0, 3};
  BALANCE_MATRIX(3, r.data(), low, igh, s3.data());
  EXPECT_EQ(s3[2], 2.0);
  EXPECT_EQ(igh, 2);
}

TEST(RealGeneral, HqrSmallBlocksAndZeroMatrix) {
  std::vector<double> h{0, 1, -1, 0}, wr(2), wi(2);
  int32_t ierr = -1;
  // The matrix (0, -1; 1, 0) has trace 0 and determinant 1, hence the eigenvalues i and -i.
  HQR(2, 1, 2, h.data(), wr.data(), wi.data(), ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(wr, (std::vector<double>{0, 0}));
  EXPECT_EQ(wi, (std::vector<double>{1, -1}));
  std::vector<double> zero(16, 0.0), w4r(4, 7), w4i(4, 7), z(16, 3.0);
  HQR2(4, 1, 4, zero.data(), w4r.data(), w4i.data(), z.data(), ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(w4r, std::vector<double>(4, 0.0));
  EXPECT_EQ(z, std::vector<double>(16, 3.0));  // NORM = 0: Z comes back as it went in
}

TEST(RealGeneral, ReductionsAndBackTransformations) {
  std::mt19937_64 rng(63);
  for (int n : {1, 2, 5, 50}) {
    const Real_Matrix a = random_real(rng, n, n);
    // ORTHES + ORTH_ACCUMULATE: Z^T A Z = H, Z orthogonal; ORTH_BACKTRANSFORM
    // on the identity gives the same Z.
    Real_Matrix h = a;
    std::vector<double> ort(n, 0.0), z(size_t(n) * n);
    ORTHES(n, 1, n, h.v.data(), ort.data());
    // ORTH_ACCUMULATE receives ort through a writable pointer, so the back-transformation gets its
    // own copy from before that call.
    std::vector<double> ort2 = ort;
    ORTH_ACCUMULATE(n, 1, n, h.v.data(), ort.data(), z.data());
    EXPECT_LT(real_orthogonality(n, n, z), 1e-13 * n);
    std::vector<double> zb(size_t(n) * n, 0.0);
    for (int i = 0; i < n; ++i) zb[i + size_t(i) * n] = 1.0;
    ORTH_BACKTRANSFORM(n, 1, n, h.v.data(), ort2.data(), n, zb.data());
    for (size_t k = 0; k < z.size(); ++k) EXPECT_NEAR(zb[k], z[k], 1e-13);
    // ELIM_HESSENBERG + ELIM_ACCUMULATE: A T = T H.
    Real_Matrix g = a;
    std::vector<int32_t> intv(n, 99);
    ELIM_HESSENBERG(n, 1, n, g.v.data(), intv.data());
    // The fill value 99 shows that the routine sets the first and last entries to 0 itself. For n
    // = 1 both checks look at the same entry.
    EXPECT_EQ(intv[0], 0);
    EXPECT_EQ(intv[n - 1], 0);
    std::vector<double> t(size_t(n) * n);
    ELIM_ACCUMULATE(n, 1, n, g.v.data(), intv.data(), t.data());
    std::vector<double> tb(size_t(n) * n, 0.0);
    for (int i = 0; i < n; ++i) tb[i + size_t(i) * n] = 1.0;
    ELIM_BACKTRANSFORM(n, 1, n, g.v.data(), intv.data(), n, tb.data());
    // Compared exactly, whereas the two ways of forming Z may differ by 1e-13 in an entry.
    EXPECT_EQ(tb, t);
    double worst = 0.0;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        double at = 0.0, th = 0.0, zh = 0.0, az = 0.0;
        for (int k = 1; k <= n; ++k) {
          at += a(i, k) * t[k - 1 + size_t(j - 1) * n];
          az += a(i, k) * z[k - 1 + size_t(j - 1) * n];
          // Below the subdiagonal, g and h still hold the data of the reductions that the
          // back-transformations read, not the zeros of H. Those rows have to be left out: column
          // j = 1 uses k = 1 and 2.
          if (k <= j + 1) {
            th += t[i - 1 + size_t(k - 1) * n] * g(k, j);
            zh += z[i - 1 + size_t(k - 1) * n] * h(k, j);
          }
        }
        // One bound covers both identities, A T = T H and A Z = Z H, by keeping the largest entry
        // of either difference.
        worst = std::max({worst, std::fabs(at - th), std::fabs(az - zh)});
      }
    EXPECT_LT(worst, 1e-12 * n * std::max(1.0, a.norm1())) << "n=" << n;
  }
  // M = 0 changes nothing.
  std::vector<double> a{1, 2, 3, 4, 5, 6, 7, 8, 9}, ort{0, 1, 1}, z{5};
  ORTH_BACKTRANSFORM(3, 1, 3, a.data(), ort.data(), 0, z.data());
  EXPECT_EQ(z[0], 5);
}

TEST(RealGeneral, FailuresSetTheErrorState) {
  std::mt19937_64 rng(64);
  const Real_Matrix a = random_real(rng, 8, 8);
  // The guard lives to the end of the test, so all four driver calls run under the limit 0.
  Limit_Guard guard(0);
  struct Case {
    Driver call;
    Eispack_Logical matz;
    const char* text;
  };
  // The second field selects the path: 0 computes values through HQR, 1 computes vectors through
  // HQR2. The texts are matched exactly, including the different wording of the two drivers.
  for (const Case& c : {Case{RG_ORT, 0, " RG_ORT: Error return from HQR"},
                        Case{RG_ORT, 1, " RG_ORT: Error return from HQR2"},
                        Case{RG_ELM, 0, " RG_ELM - Fatal error!: Error return from HQR"},
                        Case{RG_ELM, 1, " RG_ELM - Fatal error!: Error return from HQR2"}}) {
    // Without the reset, the flag and message of the previous case could satisfy the checks of
    // this one.
    Eispack_Error_State.reset();
    Real_Matrix work = a;
    std::vector<double> wr(8), wi(8), z(64);
    int32_t ierr = 0;
    c.call(8, work.v.data(), wr.data(), wi.data(), c.matz, z.data(), ierr);
    EXPECT_GT(ierr, 0);
    EXPECT_EQ(Eispack_Error_State.Flag, -1);
    EXPECT_EQ(Eispack_Error_State.Message, rt_padded(c.text));
  }
}
