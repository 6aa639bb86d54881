// Input the drivers must refuse or rescale: a NaN or infinite element gives an
// error code (never NaN eigenvalues with success), and symmetric or Hermitian
// matrices scaled far towards underflow or overflow give the eigenvalues of
// the matrix times the scale.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "eispack_test_support.h"

using namespace zorl;
using namespace eispack_test;

namespace {

// Builds a table of driver calls on order-4 data, each entry pairing a closure that spoils one
// element with the message the driver must leave. The first test runs an entry with NaN, both
// infinities and then a finite value, comparing ierr and the library's error state, which is
// global and so is reset before each run. The second test multiplies fixed matrices by factors
// from 1e-300 to 1e300 and divides the computed eigenvalues by the factor again before comparing
// them with LAPACK's.
constexpr int N = 4;
const size_t NN = size_t(N) * N;

// A driver run on valid input of order N in which the element at `poison`
// of its first array has been replaced; returns ierr.
struct Refusal_Case {
  std::string driver;
  std::string message;  // empty: the routine touches no module state
  // Each call copies its input afresh, so one case can run four times, with NaN, two infinities
  // and 0.25, and start from the same matrix each time.
  std::function<int32_t(double bad)> run;
};

// The matrices are drawn once from a fixed seed and captured by value, so the closures stay usable
// after the return. Draws follow declaration order: a new one in the middle changes the matrices
// after it.
std::vector<Refusal_Case> refusal_cases() {
  std::mt19937_64 rng(5);
  const Real_Matrix g = random_real(rng, N, N), s = random_symmetric(rng, N);
  Real_Matrix spd = random_symmetric(rng, N);
  // Adding 2N = 8 to each diagonal element moves every eigenvalue of the symmetric matrix up by 8,
  // towards the positive definite B that RSG, RSGAB and RSGBA factor.
  for (int i = 1; i <= N; ++i) spd(i, i) += 2.0 * N;
  const Complex_Matrix c = random_complex(rng, N), h = random_hermitian(rng, N);
  const std::string tail = "NaN or infinite element in the matrix";
  // Element (3, 2) lies in every part a driver reads (lower triangle, full);
  // (2, 3) in the upper triangle the generalised reductions read.
  const size_t lower = 2 + 1 * N, upper = 1 + 2 * N;
  // Output arrays shared by every case (they outlive the cases).
  static std::vector<double> w(4 * NN), z(4 * NN), z2(4 * NN);
  // The closures capture these pointers, not the vectors. W is cut into pieces of N elements where
  // a driver returns several arrays: RGG fills W, W + N and W + 2N. No case reads the results, so
  // sharing the storage works.
  double* W = w.data();
  double* Z = z.data();
  double* Z2 = z2.data();
  // Returns a spoiled copy and leaves the captured matrix as it was. The index counts down the
  // columns from zero: lower = 2 + 1 * 4 = 6 is element (3, 2), upper = 1 + 2 * 4 = 9 is element
  // (2, 3).
  auto full = [](const std::vector<double>& v, size_t at, double bad) {
    std::vector<double> copy = v;
    copy[at] = bad;
    return copy;
  };
  return {
      {"RS", " RS - Fatal error!: " + tail,
       [=](double bad) {
         auto a = full(s.v, lower, bad);
         int32_t ierr = 0;
         RS(N, a.data(), W, Eispack_True, Z, ierr);
         return ierr;
       }},
      {"RS values", " RS - Fatal error!: " + tail,
       [=](double bad) {
         auto a = full(s.v, lower, bad);
         int32_t ierr = 0;
         RS(N, a.data(), W, Eispack_False, Z, ierr);
         return ierr;
       }},
      {"RSP", " RSP - Fatal error!: " + tail,
       [=](double bad) {
         // Packed storage lists the lower triangle row by row, 1 + 2 + 3 + 4 = 10 elements, so the
         // 16 given are enough. Rows 1 to 3 take indices 0 to 5, which makes index 7 element (4,
         // 2).
         std::vector<double> a(NN, 1.0);
         a[7] = bad;
         int32_t ierr = 0;
         RSP(N, int32_t(NN), a.data(), W, Eispack_True, Z, ierr);
         return ierr;
       }},
      {"RST", " RST - Fatal error!: " + tail,
       [=](double bad) {
         // e[0] is a free slot, because the first row has no left neighbour; a bad value there
         // would prove nothing. e[2] is element (3, 2). RST has no W argument: the eigenvalues
         // replace d.
         std::vector<double> d(N, 1.0), e(N, 0.5);
         e[2] = bad;
         int32_t ierr = 0;
         RST(N, d.data(), e.data(), Eispack_True, Z, ierr);
         return ierr;
       }},
      {"RT", " RT - Fatal error!: " + tail,
       [=](double bad) {
         // The three columns hold subdiagonal, diagonal and superdiagonal, so index N + 1 = 5 is
         // the second diagonal element. The ones keep each product of paired off-diagonal elements
         // positive, which the routine needs to symmetrise the matrix.
         std::vector<double> a(3 * N, 1.0);
         a[N + 1] = bad;
         int32_t ierr = 0;
         RT(N, a.data(), W, Eispack_True, Z, ierr);
         return ierr;
       }},
      {"RSB", " RSB - Fatal error!: " + tail,
       [=](double bad) {
         std::vector<double> a(2 * N, 0.5);
         a[N + 2] = bad;  // a diagonal element
         int32_t ierr = 0;
         RSB(N, 2, a.data(), W, Eispack_True, Z, ierr);
         return ierr;
       }},
      {"RSM", " RSM - Fatal error!: " + tail,
       [=](double bad) {
         auto a = full(s.v, lower, bad);
         int32_t ierr = 0;
         RSM(N, a.data(), W, 2, Z, ierr);
         return ierr;
       }},
      {"RSPP", " RSPP - Fatal error!: " + tail,
       [=](double bad) {
         std::vector<double> a(NN, 1.0);
         a[4] = bad;
         int32_t ierr = 0;
         RSPP(N, int32_t(NN), a.data(), W, Eispack_True, Z, 2, Eispack_True, ierr);
         return ierr;
       }},
      {"CH", " CH - Fatal error!: " + tail,
       [=](double bad) {
         // Only the imaginary array is spoiled here, and only the real one in CG_QR, so a check
         // that scanned just one of the two would fail a case.
         auto ar = h.re;
         auto ai = full(h.im, lower, bad);
         int32_t ierr = 0;
         CH(N, ar.data(), ai.data(), W, Eispack_True, Z, Z2, ierr);
         return ierr;
       }},
      {"CH3", " CH3 - Fatal error!: " + tail,
       [=](double bad) {
         // CH3 keeps a Hermitian matrix in one square array, real parts in the lower triangle and
         // imaginary parts in the strict upper one, so the upper index hits an imaginary part.
         auto a = full(s.v, upper, bad);
         int32_t ierr = 0;
         CH3(N, a.data(), W, Eispack_False, Z, Z2, ierr);
         return ierr;
       }},
      {"CG_QR", " CG_QR - Fatal error!: " + tail,
       [=](double bad) {
         auto ar = full(c.re, upper, bad);
         auto ai = c.im;
         int32_t ierr = 0;
         CG_QR(N, ar.data(), ai.data(), W, W + N, Eispack_True, Z, Z2, ierr);
         return ierr;
       }},
      {"CG_LR", " CG_LR - Fatal error!: " + tail,
       [=](double bad) {
         auto ar = c.re;
         auto ai = full(c.im, lower, bad);
         int32_t ierr = 0;
         CG_LR(N, ar.data(), ai.data(), W, W + N, Eispack_False, Z, Z2, ierr);
         return ierr;
       }},
      {"RG_ORT", " RG_ORT: " + tail,
       [=](double bad) {
         auto a = full(g.v, upper, bad);
         int32_t ierr = 0;
         RG_ORT(N, a.data(), W, W + N, Eispack_True, Z, ierr);
         return ierr;
       }},
      {"RG_ELM", " RG_ELM - Fatal error!: " + tail,
       [=](double bad) {
         auto a = full(g.v, lower, bad);
         int32_t ierr = 0;
         RG_ELM(N, a.data(), W, W + N, Eispack_False, Z, ierr);
         return ierr;
       }},
      {"RGG", " RGG - Fatal error!: " + tail,
       [=](double bad) {
         auto a = g.v;
         auto b = full(spd.v, lower, bad);
         int32_t ierr = 0;
         RGG(N, a.data(), b.data(), W, W + N, W + 2 * N, Eispack_True, Z, ierr);
         return ierr;
       }},
      {"RSG", " RSG - Fatal error!: " + tail,
       [=](double bad) {
         auto a = full(s.v, upper, bad);
         auto b = spd.v;
         int32_t ierr = 0;
         RSG(N, a.data(), b.data(), W, Eispack_True, Z, ierr);
         return ierr;
       }},
      {"RSGAB", " RSGAB - Fatal error!: " + tail,
       [=](double bad) {
         auto a = s.v;
         auto b = full(spd.v, upper, bad);
         int32_t ierr = 0;
         RSGAB(N, a.data(), b.data(), W, Eispack_True, Z, ierr);
         return ierr;
       }},
      {"RSGBA", " RSGBA - Fatal error!: " + tail,
       [=](double bad) {
         auto a = full(s.v, 0, bad);
         auto b = spd.v;
         int32_t ierr = 0;
         RSGBA(N, a.data(), b.data(), W, Eispack_False, Z, ierr);
         return ierr;
       }},
      {"SVD", "",
       [=](double bad) {
         auto a = full(g.v, lower, bad);
         int32_t ierr = 0;
         SVD(N, N, a.data(), W, Eispack_True, Z, Eispack_True, Z2, ierr);
         return ierr;
       }},
      {"MINFIT", "",
       [=](double bad) {
         // The bad value goes into the right-hand sides B, not into A. The N after W is the number
         // of columns of B.
         auto a = g.v;
         auto b = full(s.v, lower, bad);
         int32_t ierr = 0;
         MINFIT(N, N, N, a.data(), W, N, b.data(), ierr);
         return ierr;
       }},
  };
}

}  // namespace

TEST(InputChecks, NonFiniteElementsAreRefusedByEveryDriver) {
  const double inf = std::numeric_limits<double>::infinity();
  for (const auto& c : refusal_cases()) {
    // All three values are needed: a test such as x != x finds NaN but lets both infinities
    // through.
    for (double bad : {std::nan(""), inf, -inf}) {
      SCOPED_TRACE(c.driver + " with " + std::to_string(bad));
      // Without the reset, a flag and message left by the previous run could pass for those of a
      // driver that reported nothing.
      Eispack_Error_State.reset();
      EXPECT_EQ(c.run(bad), eispack_detail::Nonfinite_Input);
      if (c.message.empty()) {
        EXPECT_EQ(Eispack_Error_State.Flag, Eispack_False);
      } else {
        EXPECT_EQ(Eispack_Error_State.Flag, Eispack_True);
        EXPECT_EQ(Eispack_Error_State.Message, rt_padded(c.message));
      }
    }
    // The same input with a finite element is solved.
    SCOPED_TRACE(c.driver);
    Eispack_Error_State.reset();
    // Success with 0.25 in the same place shows that the refusals came from the value and not from
    // a wrong dimension or argument in the closure.
    EXPECT_EQ(c.run(0.25), 0);
    EXPECT_EQ(Eispack_Error_State.Flag, Eispack_False);
  }
  Eispack_Error_State.reset();
}

TEST(InputChecks, BadlyScaledSymmetricAndHermitianMatrices) {
  // A fixed symmetric matrix with distinct eigenvalues, and a Hermitian one
  // built on it; the references are LAPACK's eigenvalues of the unscaled
  // matrices.
  std::mt19937_64 rng(17);
  const Real_Matrix s = random_symmetric(rng, N);
  const Complex_Matrix h = random_hermitian(rng, N);
  std::vector<double> ref_s(N), ref_h(N);
  {
    // One workspace length serves both LAPACK calls: for N = 4, dsyev needs at least 3N - 1 = 11
    // and zheev 2N - 1 = 7.
    int n = N, info = 0, lwork = 64;
    std::vector<double> m = s.v, work(lwork);
    dsyev_("N", "L", &n, m.data(), &n, ref_s.data(), work.data(), &lwork, &info);
    std::vector<cplx> mh(NN), cwork(lwork);
    for (size_t k = 0; k < NN; ++k) mh[k] = {h.re[k], h.im[k]};
    std::vector<double> rwork(3 * N);
    zheev_("N", "L", &n, mh.data(), &n, ref_h.data(), cwork.data(), &lwork, rwork.data(), &info);
  }
  // Largest eigenvalue error relative to the largest reference eigenvalue. Both lists must be in
  // ascending order, since they are compared position by position.
  const auto close = [](const std::vector<double>& w, const std::vector<double>& ref,
                        double factor) {
    double worst = 0.0, size = 0.0;
    for (int i = 0; i < N; ++i) {
      worst = std::max(worst, std::fabs(w[i] / factor - ref[i]));
      size = std::max(size, std::fabs(ref[i]));
    }
    return worst / size;
  };
  // Residual |A z - z w| / |A| of the scaled real problem.
  const auto residual = [&](const std::vector<double>& a, const std::vector<double>& w,
                            const std::vector<double>& z, double factor) {
    double worst = 0.0;
    for (int j = 0; j < N; ++j)
      for (int i = 0; i < N; ++i) {
        double r = -w[j] * z[i + size_t(j) * N];
        // Reads only the lower triangle and mirrors the rest: for i = 0, k = 2 it takes a[2 + 0 *
        // N], the element at row 3, column 1.
        for (int k = 0; k < N; ++k) r += a[std::max(i, k) + size_t(std::min(i, k)) * N] * z[k + size_t(j) * N];
        worst = std::max(worst, std::fabs(r));
      }
    return worst / (factor * s.norm1());
  };
  // Squares of elements near these factors show the range: 1e-120 and 1e120 still square to normal
  // numbers, 1e-155 gives a subnormal 1e-310, 1e-300 underflows to zero, and 1e160 and 1e300
  // overflow, the limit being about 1.8e308.
  for (double factor : {1e-120, 1e-155, 1e-300, 1e120, 1e160, 1e300}) {
    SCOPED_TRACE(factor);
    std::vector<double> scaled = s.v, hr = h.re, hi = h.im;
    for (double& x : scaled) x *= factor;
    for (double& x : hr) x *= factor;
    for (double& x : hi) x *= factor;
    for (Eispack_Logical matz : {Eispack_True, Eispack_False}) {
      std::vector<double> a = scaled, w(N), z(NN);
      // Starting at -1 means that the first 0 seen below must have been written by RS.
      int32_t ierr = -1;
      RS(N, a.data(), w.data(), matz, z.data(), ierr);
      EXPECT_EQ(ierr, 0);
      EXPECT_LT(close(w, ref_s, factor), 1e-13);
      if (matz == Eispack_True) {
        EXPECT_EQ(a, scaled);  // A is not modified
        EXPECT_LT(real_orthogonality(N, N, z), 1e-13);
        EXPECT_LT(residual(scaled, w, z, factor), 1e-13);
      }
      // Packed storage.
      std::vector<double> p;
      for (int i = 0; i < N; ++i)
        for (int j = 0; j <= i; ++j) p.push_back(scaled[i + size_t(j) * N]);
      RSP(N, int32_t(p.size()), p.data(), w.data(), matz, z.data(), ierr);
      EXPECT_EQ(ierr, 0);
      EXPECT_LT(close(w, ref_s, factor), 1e-13);
      if (matz == Eispack_True) {
        EXPECT_LT(residual(scaled, w, z, factor), 1e-13);
      }
      // Hermitian.
      std::vector<double> ar = hr, ai = hi, zr(NN), zi(NN);
      CH(N, ar.data(), ai.data(), w.data(), matz, zr.data(), zi.data(), ierr);
      EXPECT_EQ(ierr, 0);
      EXPECT_LT(close(w, ref_h, factor), 1e-13);
      if (matz == Eispack_True) {
        EXPECT_LT(complex_orthogonality(N, zr, zi), 1e-13);
      }
    }
    // Tridiagonal: the diagonal and subdiagonal of the scaled matrix.
    std::vector<double> d(N), e(N, 0.0), ref_t(N), z(NN);
    for (int i = 0; i < N; ++i) d[i] = scaled[i + size_t(i) * N];
    for (int i = 1; i < N; ++i) e[i] = scaled[i + size_t(i - 1) * N];
    {
      std::vector<double> dd(N), ee(N, 0.0);
      // Dividing the factor out again gives LAPACK numbers of ordinary size, equal to the unscaled
      // ones up to rounding.
      for (int i = 0; i < N; ++i) dd[i] = d[i] / factor;
      for (int i = 1; i < N; ++i) ee[i] = e[i] / factor;
      ref_t = lapack_tridiagonal_eigenvalues(dd, ee);
    }
    int32_t ierr = -1;
    RST(N, d.data(), e.data(), Eispack_False, z.data(), ierr);
    EXPECT_EQ(ierr, 0);
    // The eigenvalues have replaced the diagonal in d, so the band matrix below is filled from
    // scaled and not from d.
    EXPECT_LT(close(d, ref_t, factor), 1e-13);
    // Band storage with two band columns: the same tridiagonal matrix.
    std::vector<double> band(2 * N, 0.0), w(N);
    for (int i = 0; i < N; ++i) {
      // Column 1 of the band holds the subdiagonal with its first slot unused, column 2 the
      // diagonal. For i = 2, band[6] is element (3, 3) and band[2] is element (3, 2).
      band[N + i] = scaled[i + size_t(i) * N];
      if (i > 0) band[i] = scaled[i + size_t(i - 1) * N];
    }
    RSB(N, 2, band.data(), w.data(), Eispack_True, z.data(), ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_LT(close(w, ref_t, factor), 1e-13);
  }
}
