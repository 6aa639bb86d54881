// Generalised symmetric problems: REDUC, REDUC2, REBAK, REBAKB and the
// drivers RSG, RSGAB, RSGBA against LAPACK's dsygv (types 1, 2 and 3).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "eispack_test_support.h"

using namespace zorl;
using namespace eispack_test;

namespace {

using Driver = void (*)(int32_t, double*, double*, double*, Eispack_Logical, double*, int32_t&);

// Builds B = G G^T + shift I. Since x^T B x = |G^T x|^2 + shift |x|^2, a positive shift makes B
// positive definite and keeps its smallest eigenvalue at or above shift, up to rounding. The sums
// are added straight into b, so b has to start out as zeros.
Real_Matrix random_positive_definite(std::mt19937_64& rng, int n, double shift) {
  const Real_Matrix g = random_real(rng, n, n);
  Real_Matrix b(n, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      for (int k = 1; k <= n; ++k) b(i, j) += g(i, k) * g(j, k);
      if (i == j) b(i, j) += shift;
    }
  return b;
}

// Type 1 is A x = w B x, type 2 is A B x = w x and type 3 is B A x = w x. dsygv overwrites both
// matrices, hence the copies, and returns the eigenvalues in ascending order. The workspace of
// 3n+8 is above its minimum of 3n-1.
std::vector<double> lapack_generalised(int itype, const Real_Matrix& a, const Real_Matrix& b) {
  int n = a.rows, info = 0, lwork = 3 * n + 8;
  std::vector<double> am = a.v, bm = b.v, w(n), work(lwork);
  dsygv_(&itype, "N", "U", &n, am.data(), &n, bm.data(), &n, w.data(), work.data(), &lwork, &info);
  return w;
}

// Reads the whole matrix, both triangles, so it must be given the original matrices and not the
// copies with NAN in them. Matrix indices start at 1 and vector indices at 0.
std::vector<double> times(const Real_Matrix& m, const std::vector<double>& x) {
  std::vector<double> y(m.rows, 0.0);
  for (int i = 1; i <= m.rows; ++i)
    for (int k = 1; k <= m.cols; ++k) y[i - 1] += m(i, k) * x[k - 1];
  return y;
}

}  // namespace

TEST(GeneralisedSymmetric, DriversAgainstLapack) {
  std::mt19937_64 rng(91);
  struct Kind {
    const char* name;
    Driver call;
    int itype;
  };
  for (int n : Sizes) {
    const Real_Matrix a = random_symmetric(rng, n);
    const Real_Matrix b = random_positive_definite(rng, n, 1.0);
    for (const Kind& k : {Kind{"RSG", RSG, 1}, Kind{"RSGAB", RSGAB, 2}, Kind{"RSGBA", RSGBA, 3}}) {
      const std::vector<double> ref = lapack_generalised(k.itype, a, b);
      // The allowed error grows with the largest eigenvalue, and the floor of 1 keeps the
      // tolerance from shrinking towards zero when all eigenvalues are small.
      double scale = 1.0;
      for (double x : ref) scale = std::max(scale, std::fabs(x));
      // Only the upper triangles are read: poison the strict lower ones.
      Real_Matrix am = a, bm = b;
      // NAN spreads through arithmetic, so a single read below the diagonal would show up in the
      // results. a and b stay intact for the residuals.
      for (int j = 1; j <= n; ++j)
        for (int i = j + 1; i <= n; ++i) am(i, j) = bm(i, j) = NAN;
      std::vector<double> w(n), z(size_t(n) * n);
      int32_t ierr = -1;
      k.call(n, am.v.data(), bm.v.data(), w.data(), Eispack_True, z.data(), ierr);
      ASSERT_EQ(ierr, 0) << k.name;
      for (int i = 0; i < n; ++i) EXPECT_NEAR(w[i], ref[i], 1e-11 * n * scale) << k.name << " n=" << n;
      // Residuals of the three problems.
      double worst = 0.0;
      for (int j = 0; j < n; ++j) {
        // Vectors are stored column after column: with n = 5, vector j = 2 occupies z[10] to
        // z[14].
        std::vector<double> x(z.begin() + size_t(j) * n, z.begin() + size_t(j + 1) * n), lhs, rhs;
        if (k.itype == 1) {
          lhs = times(a, x);
          rhs = times(b, x);
          for (double& r : rhs) r *= w[j];
        } else {
          // Two matrix-vector products, applied from right to left, avoid forming A B or B A.
          lhs = k.itype == 2 ? times(a, times(b, x)) : times(b, times(a, x));
          rhs = x;
          for (double& r : rhs) r *= w[j];
        }
        // Dividing by the largest component makes the residual independent of the length of the
        // vector, which matters because RSGBA scales its vectors differently from the other two.
        double xn = 0.0;
        for (double v : x) xn = std::max(xn, std::fabs(v));
        for (int i = 0; i < n; ++i) worst = std::max(worst, std::fabs(lhs[i] - rhs[i]) / (xn * scale));
      }
      EXPECT_LT(worst, 1e-11 * n) << k.name << " n=" << n;
      // Normalisation: Z^T B Z = I for RSG and RSGAB.
      if (k.itype != 3 && n <= 50) {
        // Every pair p, q computes a full product with B, so the cost grows as n^4; that is why
        // the check stops at n = 50. RSGBA is left out because its vectors satisfy Z^T B^-1 Z = I:
        // for N = 1, z = sqrt(b) gives z*z/b = 1.
        double dev = 0.0;
        for (int p = 0; p < n; ++p)
          for (int q = 0; q < n; ++q) {
            std::vector<double> zq(z.begin() + size_t(q) * n, z.begin() + size_t(q + 1) * n);
            const std::vector<double> bz = times(b, zq);
            double s = 0.0;
            for (int i = 0; i < n; ++i) s += z[i + size_t(p) * n] * bz[i];
            dev = std::max(dev, std::fabs(s - (p == q ? 1.0 : 0.0)));
          }
        EXPECT_LT(dev, 1e-11 * n) << k.name;
      }
      // Values only.
      Real_Matrix av = a, bv = b;
      // With vectors switched off the driver must not write to z at all, so every 42 has to
      // survive.
      std::vector<double> wv(n), untouched(size_t(n) * n, 42.0);
      k.call(n, av.v.data(), bv.v.data(), wv.data(), Eispack_False, untouched.data(), ierr);
      ASSERT_EQ(ierr, 0);
      for (int i = 0; i < n; ++i) EXPECT_NEAR(wv[i], ref[i], 1e-11 * n * scale);
      EXPECT_EQ(untouched, std::vector<double>(size_t(n) * n, 42.0));
    }
  }
}

TEST(GeneralisedSymmetric, OrderOneAndBackTransformations) {
  // N = 1: RSG a/b with z = 1/sqrt(b); RSGAB a b, 1/sqrt(b); RSGBA a b, sqrt(b).
  struct Case {
    Driver call;
    double w, z;
  };
  for (const Case& c : {Case{RSG, 6.0 / 4.0, 0.5}, Case{RSGAB, 24.0, 0.5}, Case{RSGBA, 24.0, 2.0}}) {
    double a = 6, b = 4, w = 0, z = 0;
    int32_t ierr = -1;
    c.call(1, &a, &b, &w, Eispack_True, &z, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_DOUBLE_EQ(w, c.w);
    EXPECT_DOUBLE_EQ(z, c.z);
  }
  // REBAK and REBAKB on N = 2, DL = (2, 4), B(2,1) = 1, Z = (1, 4).
  std::vector<double> b{9, 1, 9, 9}, dl{2, 4}, z{1, 4};
  // Solves L^T x = z from the bottom up: x2 = 4/4 = 1, then x1 = (1 - 1*1)/2 = 0. The diagonal of
  // L comes from dl, and the 9s in b mark elements that must not be used.
  REBAK(2, b.data(), dl.data(), 1, z.data());
  EXPECT_EQ(z, (std::vector<double>{0, 1}));
  z = {1, 4};
  // Multiplies by L: x1 = 2*1 = 2 and x2 = 1*1 + 4*4 = 17. Working in place, x2 has to be formed
  // first, because with the new x1 it would be 2 + 16 = 18.
  REBAKB(2, b.data(), dl.data(), 1, z.data());
  EXPECT_EQ(z, (std::vector<double>{2, 17}));
  // A supplied factor (negative order) reproduces the first reduction.
  std::mt19937_64 rng(92);
  const Real_Matrix a = random_symmetric(rng, 5);
  Real_Matrix bm = random_positive_definite(rng, 5, 1.0);
  for (auto reduce : {REDUC, REDUC2}) {
    Real_Matrix a1 = a, a2 = a, b1 = bm;
    std::vector<double> dl1(5);
    int32_t ierr = -1;
    reduce(5, a1.v.data(), b1.v.data(), dl1.data(), ierr);
    ASSERT_EQ(ierr, 0);
    // The first call left the factor in b1 and dl1, so both must be passed on unchanged. The
    // matrix is a fresh copy, since a1 has been overwritten by its reduction.
    reduce(-5, a2.v.data(), b1.v.data(), dl1.data(), ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(a1.v, a2.v);
  }
}

TEST(GeneralisedSymmetric, FailuresComposeTheirMessages) {
  std::mt19937_64 rng(93);
  const int n = 4;
  const Real_Matrix a = random_symmetric(rng, n);
  Real_Matrix not_definite = random_positive_definite(rng, n, 1.0);
  // A zero first diagonal element makes the very first pivot fail, before anything has been
  // reduced.
  not_definite(1, 1) = 0.0;
  const std::string reduc = " REDUC - Fatal error!: The matrix is not positive definite..";
  const std::string reduc2 = " REDUC2 - Fatal error!: The matrix is not positive definite.";
  ASSERT_EQ(reduc.size(), 60u);
  ASSERT_EQ(reduc2.size(), 60u);
  struct Case {
    Driver call;
    std::string text;
  };
  // The reduction records its own message first, and the driver then puts its prefix in front of
  // it.
  for (const Case& c : {Case{RSG, " RSG - Fatal error!: Error return from REDUC: " + reduc},
                        Case{RSGAB, " RSGAB - Fatal error!: Error return from REDUC2 -> " + reduc2},
                        Case{RSGBA, " RSGBA - Fatal error!: Error return from REDUC2 -> " + reduc2}}) {
    Eispack_Error_State.reset();
    Real_Matrix am = a, bm = not_definite;
    std::vector<double> w(n, 5.0), z(n * n, 5.0);
    int32_t ierr = 0;
    c.call(n, am.v.data(), bm.v.data(), w.data(), Eispack_True, z.data(), ierr);
    // The code is 7n+1, here 7*4+1 = 29, which lies above every eigenvalue index from 1 to n.
    EXPECT_EQ(ierr, 29);
    EXPECT_EQ(Eispack_Error_State.Flag, -1);
    EXPECT_EQ(Eispack_Error_State.Message, rt_padded(c.text));
    EXPECT_EQ(am.v, a.v);
    EXPECT_EQ(w, std::vector<double>(n, 5.0));
  }
  // The prefix has 46 characters and the inner text 60, so the whole fits the 150-character
  // message without being cut.
  EXPECT_EQ((" RSG - Fatal error!: Error return from REDUC: " + reduc).size(), 106u);
  // QL failures.
  struct Ql {
    Driver call;
    Eispack_Logical matz;
    const char* text;
  };
  const Real_Matrix b = random_positive_definite(rng, n, 1.0);
  // The iteration limit does not stop the reduction, so the failure comes from the QL stage:
  // TQLRAT when only values are wanted, TQL2 with vectors.
  for (const Ql& c : {Ql{RSG, 0, " RSG - Warning!: Error return from TQLRAT"},
                      Ql{RSG, 1, " RSG - Fatal error!: Error return from TQL2"},
                      Ql{RSGAB, 0, " RSGAB - Fatal error!: Error return from TQLRAT"},
                      Ql{RSGAB, 1, " RSGAB - Fatal error!: Error return from TQL2"},
                      Ql{RSGBA, 0, " RSGBA - Fatal error!: Error return from TQLRAT"},
                      Ql{RSGBA, 1, " RSGBA - Fatal error!: Error return from TQL2"}}) {
    Eispack_Error_State.reset();
    Limit_Guard guard(0);
    Real_Matrix am = a, bm = b;
    std::vector<double> w(n), z(n * n);
    int32_t ierr = 0;
    c.call(n, am.v.data(), bm.v.data(), w.data(), c.matz, z.data(), ierr);
    EXPECT_GT(ierr, 0);
    EXPECT_EQ(Eispack_Error_State.Message, rt_padded(c.text));
  }
  // The reductions themselves: failure at the third pivot still gives 7n+1.
  Real_Matrix third = Real_Matrix(3, 3);
  third(1, 1) = 1;
  third(2, 2) = 1;
  third(3, 3) = -1;
  std::vector<double> dl(3), am(9, 0.0);
  int32_t ierr = 0;
  Eispack_Error_State.reset();
  // The pivots are 1, 1 and -1. The first two square roots are already in dl when the third fails,
  // and the code is 7*3+1 = 22.
  REDUC2(3, am.data(), third.v.data(), dl.data(), ierr);
  EXPECT_EQ(ierr, 22);
  EXPECT_EQ(dl[0], 1.0);
  EXPECT_EQ(dl[1], 1.0);
  EXPECT_EQ(Eispack_Error_State.Message, rt_padded(reduc2));
}
