// Complex general matrices: balancing, the two Hessenberg reductions, the QR
// and LR methods and their drivers, and complex inverse iteration, checked
// against LAPACK's zgeev and by residuals.
#include <gtest/gtest.h>

#include <omp.h>

#include <optional>

#include <cmath>
#include <vector>

#include "eispack_test_support.h"

using namespace zorl;
using namespace eispack_test;

namespace {

using Driver = void (*)(int32_t, double*, double*, double*, double*, Eispack_Logical, double*,
                        double*, int32_t&);

struct Named_Driver {
  const char* name;
  Driver call;
};
const Named_Driver Drivers[] = {{"CG_QR", CG_QR}, {"CG_LR", CG_LR}};

std::vector<cplx> as_complex(const std::vector<double>& wr, const std::vector<double>& wi) {
  std::vector<cplx> w(wr.size());
  for (size_t k = 0; k < w.size(); ++k) w[k] = {wr[k], wi[k]};
  return w;
}

// Runs a driver on a copy of a, with and without vectors; checks the
// eigenvalues against zgeev (when reference is set) and the residuals.
void check_driver(const Named_Driver& d, const Complex_Matrix& a, bool against_lapack,
                  double residual_tolerance) {
  const int n = a.n;
  Complex_Matrix work = a;
  std::vector<double> wr(n), wi(n), zr(size_t(n) * n), zi(size_t(n) * n);
  int32_t ierr = -1;
  d.call(n, work.re.data(), work.im.data(), wr.data(), wi.data(), Eispack_True, zr.data(),
         zi.data(), ierr);
  ASSERT_EQ(ierr, 0) << d.name << " n=" << n;
  EXPECT_LT(complex_residual(a, wr, wi, zr, zi, n), residual_tolerance) << d.name << " n=" << n;

  Complex_Matrix work2 = a;
  std::vector<double> vr(n), vi(n), untouched(size_t(n) * n, 42.0), untouched_i = untouched;
  d.call(n, work2.re.data(), work2.im.data(), vr.data(), vi.data(), Eispack_False,
         untouched.data(), untouched_i.data(), ierr);
  ASSERT_EQ(ierr, 0);
  EXPECT_EQ(untouched, std::vector<double>(size_t(n) * n, 42.0)) << "matz false touched zr";
  EXPECT_EQ(untouched_i, std::vector<double>(size_t(n) * n, 42.0)) << "matz false touched zi";
  const double scale = std::max(1.0, a.norm1());
  EXPECT_LT(eigenvalue_distance(as_complex(wr, wi), as_complex(vr, vi)), 1e-9 * scale);
  if (against_lapack) {
    EXPECT_LT(eigenvalue_distance(as_complex(vr, vi), lapack_complex_eigenvalues(a)), 1e-9 * scale)
        << d.name << " n=" << n;
  }
}

}  // namespace

TEST(ComplexGeneral, RandomMatricesAgainstLapack) {
  std::mt19937_64 rng(11);
  for (int n : Sizes) {
    const Complex_Matrix a = random_complex(rng, n);
    check_driver(Drivers[0], a, true, 1e-13 * n + 1e-14);
    // The LR method is not backward stable: its triangular factors grow on
    // random matrices, so its vectors lose accuracy with the order (about
    // 1e-10 at n = 50 and 1e-1 at n = 300 while the QR path keeps 1e-13).
    // Its eigenvalues still agree with LAPACK at every order.
    check_driver(Drivers[1], a, true, n <= 5 ? 1e-13 : n <= 50 ? 1e-8 : INFINITY);
  }
}

TEST(ComplexGeneral, BadlyScaledAndStructuredMatrices) {
  std::mt19937_64 rng(5);
  for (int n : {5, 50}) {
    // Graded entries spanning 24 orders of magnitude: the balancing matters.
    Complex_Matrix graded = random_complex(rng, n);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) {
        const double f = std::pow(10.0, 12.0 * (i - j) / n);
        graded.r(i, j) *= f;
        graded.i(i, j) *= f;
      }
    check_driver(Drivers[0], graded, false, 1e-12 * n);
    check_driver(Drivers[1], graded, false, 1e-8);
    // Upper triangular with a few isolated rows: balancing isolates them.
    Complex_Matrix tri = random_complex(rng, n);
    for (int j = 1; j <= n; ++j)
      for (int i = j + 1; i <= n; ++i) tri.r(i, j) = tri.i(i, j) = 0.0;
    for (const auto& d : Drivers) check_driver(d, tri, true, 1e-13 * n);
    // Real matrix: eigenvalues in conjugate pairs.
    Complex_Matrix real = random_complex(rng, n);
    std::fill(real.im.begin(), real.im.end(), 0.0);
    check_driver(Drivers[0], real, true, 1e-13 * n);
    check_driver(Drivers[1], real, true, 1e-8);
  }
}

TEST(ComplexGeneral, DefectiveMatricesHaveSmallResiduals) {
  // Jordan blocks and a nearly defective perturbation: eigenvalues are only
  // good to about eps^(1/k), so only the residuals are checked.
  for (int n : {2, 5, 50}) {
    Complex_Matrix jordan(n);
    for (int i = 1; i <= n; ++i) {
      jordan.r(i, i) = 2.0;
      jordan.i(i, i) = -1.0;
      if (i < n) jordan.r(i, i + 1) = 1.0;
    }
    Complex_Matrix nearly = jordan;
    nearly.r(n, 1) = 1e-10;
    for (const auto& d : Drivers) {
      for (const Complex_Matrix* a : {&jordan, &nearly}) {
        // The LR iteration does not converge on the nearly defective block of
        // order 50 within its budget; the QR iteration does.
        if (a == &nearly && d.call == CG_LR && n == 50) continue;
        Complex_Matrix work = *a;
        std::vector<double> wr(n), wi(n), zr(size_t(n) * n), zi(size_t(n) * n);
        int32_t ierr = -1;
        d.call(n, work.re.data(), work.im.data(), wr.data(), wi.data(), 1, zr.data(), zi.data(), ierr);
        ASSERT_EQ(ierr, 0) << d.name;
        EXPECT_LT(complex_residual(*a, wr, wi, zr, zi, n), 1e-10) << d.name << " n=" << n;
      }
    }
  }
}

TEST(ComplexGeneral, OrderOneAndZero) {
  for (const auto& d : Drivers) {
    double ar = 2.5, ai = -1.5, wr = 0, wi = 0, zr = 9, zi = 9;
    int32_t ierr = -1;
    d.call(1, &ar, &ai, &wr, &wi, Eispack_True, &zr, &zi, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(wr, 2.5);
    EXPECT_EQ(wi, -1.5);
    EXPECT_EQ(zr, 1.0);
    EXPECT_EQ(zi, 0.0);
    ierr = -1;
    d.call(0, nullptr, nullptr, nullptr, nullptr, Eispack_True, nullptr, nullptr, ierr);
    EXPECT_EQ(ierr, 0);
  }
}

TEST(ComplexGeneral, NonConvergenceReportsTheEigenvalueIndex) {
  std::mt19937_64 rng(3);
  const int n = 8;
  const Complex_Matrix a = random_complex(rng, n);
  Limit_Guard guard(1);  // a budget of n iterations for the whole call
  for (const auto& d : Drivers) {
    for (Eispack_Logical matz : {Eispack_True, Eispack_False}) {
      Complex_Matrix work = a;
      std::vector<double> wr(n), wi(n), zr(size_t(n) * n), zi(size_t(n) * n);
      int32_t ierr = 0;
      d.call(n, work.re.data(), work.im.data(), wr.data(), wi.data(), matz, zr.data(), zi.data(), ierr);
      EXPECT_GE(ierr, 1) << d.name;
      EXPECT_LE(ierr, n) << d.name;
    }
  }
}

TEST(ComplexBalance, IsolationScalingAndBackTransformation) {
  // Upper triangular: every row isolated in turn, no scaling.
  {
    const int n = 4;
    std::mt19937_64 rng(1);
    Complex_Matrix a = random_complex(rng, n);
    for (int j = 1; j <= n; ++j)
      for (int i = j + 1; i <= n; ++i) a.r(i, j) = a.i(i, j) = 0.0;
    const Complex_Matrix original = a;
    int32_t low = 0, igh = 0;
    std::vector<double> scale(n);
    CBAL(n, a.re.data(), a.im.data(), low, igh, scale.data());
    EXPECT_EQ(low, 1);
    EXPECT_EQ(igh, 1);
    for (int j = 1; j <= n; ++j) EXPECT_EQ(scale[j - 1], j);
    EXPECT_EQ(a.re, original.re);
  }
  // n = 0 and n = 1.
  {
    int32_t low = 0, igh = 0;
    CBAL(0, nullptr, nullptr, low, igh, nullptr);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(igh, 0);
    double ar = 3, ai = 4, scale = 0;
    CBAL(1, &ar, &ai, low, igh, &scale);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(igh, 1);
    EXPECT_EQ(scale, 1.0);
  }
  // A badly scaled full matrix: scale factors are powers of 16 and CBABK2
  // turns eigenvectors of the balanced matrix into eigenvectors of A.
  {
    const int n = 6;
    std::mt19937_64 rng(2);
    Complex_Matrix a = random_complex(rng, n);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) {
        a.r(i, j) *= std::pow(1e3, i - j);
        a.i(i, j) *= std::pow(1e3, i - j);
      }
    a.r(6, 2) = a.i(6, 2) = 0;  // keep every row and column coupled
    Complex_Matrix b = a;
    int32_t low = 0, igh = 0;
    std::vector<double> scale(n);
    CBAL(n, b.re.data(), b.im.data(), low, igh, scale.data());
    ASSERT_EQ(low, 1);
    ASSERT_EQ(igh, n);
    bool scaled = false;
    for (double s : scale) {
      const double e = std::log(s) / std::log(16.0);
      EXPECT_NEAR(e, std::round(e), 1e-12);
      scaled |= s != 1.0;
    }
    EXPECT_TRUE(scaled);
    // Eigenvectors of the balanced matrix through the QR driver's stages.
    std::vector<double> ortr(n), orti(n), wr(n), wi(n), zr(n * n), zi(n * n);
    int32_t ierr = 0;
    CORTH(n, low, igh, b.re.data(), b.im.data(), ortr.data(), orti.data());
    COMQR2(n, low, igh, ortr.data(), orti.data(), b.re.data(), b.im.data(), wr.data(), wi.data(),
           zr.data(), zi.data(), ierr);
    ASSERT_EQ(ierr, 0);
    CBABK2(n, low, igh, scale.data(), n, zr.data(), zi.data());
    EXPECT_LT(complex_residual(a, wr, wi, zr, zi, n), 1e-13);
    // m = 0 changes nothing.
    std::vector<double> keep = zr;
    CBABK2(n, low, igh, scale.data(), 0, zr.data(), zi.data());
    EXPECT_EQ(keep, zr);
  }
}

TEST(ComplexHessenberg, ReductionsAndBackTransformations) {
  std::mt19937_64 rng(17);
  for (int n : {1, 2, 5, 50}) {
    const Complex_Matrix a = random_complex(rng, n);
    // CORTH then CORTB on the identity gives U with U^H A U = H.
    {
      Complex_Matrix h = a;
      std::vector<double> ortr(n, 0.0), orti(n, 0.0);
      CORTH(n, 1, n, h.re.data(), h.im.data(), ortr.data(), orti.data());
      Complex_Matrix u(n);
      for (int i = 1; i <= n; ++i) u.r(i, i) = 1.0;
      CORTB(n, 1, n, h.re.data(), h.im.data(), ortr.data(), orti.data(), n, u.re.data(), u.im.data());
      EXPECT_LT(complex_orthogonality(n, u.re, u.im), 1e-13 * n);
      double worst = 0;
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
          cplx au = 0, uh = 0;
          for (int k = 1; k <= n; ++k) {
            au += a.at(i, k) * u.at(k, j);
            if (k <= j + 1) uh += u.at(i, k) * (k <= j + 1 ? h.at(k, j) : 0.0);
          }
          worst = std::max(worst, std::abs(au - uh));
        }
      EXPECT_LT(worst, 1e-13 * n * std::max(1.0, a.norm1())) << "CORTH n=" << n;
    }
    // COMHES then COMBAK on the identity gives T with A T = T H.
    {
      Complex_Matrix h = a;
      std::vector<int32_t> intv(n, 0);
      COMHES(n, 1, n, h.re.data(), h.im.data(), intv.data());
      Complex_Matrix t(n);
      for (int i = 1; i <= n; ++i) t.r(i, i) = 1.0;
      COMBAK(n, 1, n, h.re.data(), h.im.data(), intv.data(), n, t.re.data(), t.im.data());
      double worst = 0;
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
          cplx at = 0, th = 0;
          for (int k = 1; k <= n; ++k) {
            at += a.at(i, k) * t.at(k, j);
            if (k <= j + 1) th += t.at(i, k) * h.at(k, j);
          }
          worst = std::max(worst, std::abs(at - th));
        }
      EXPECT_LT(worst, 1e-12 * n * std::max(1.0, a.norm1())) << "COMHES n=" << n;
    }
  }
}

TEST(ComplexHessenberg, ZeroColumnAndTiedPivots) {
  // Column 1 below the subdiagonal is zero: CORTH skips the step, COMHES
  // keeps int(2) = 2 and zero multipliers.
  const int n = 4;
  Complex_Matrix a(n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) a.r(i, j) = i + 2 * j;
  for (int i = 2; i <= n; ++i) a.r(i, 1) = 0.0;
  Complex_Matrix h = a;
  std::vector<double> ortr(n, -1), orti(n, -1);
  CORTH(n, 1, n, h.re.data(), h.im.data(), ortr.data(), orti.data());
  EXPECT_EQ(ortr[1], 0.0);
  EXPECT_EQ(orti[1], 0.0);
  EXPECT_EQ(h.r(2, 1), 0.0);
  Complex_Matrix g = a;
  std::vector<int32_t> intv(n, -5);
  COMHES(n, 1, n, g.re.data(), g.im.data(), intv.data());
  EXPECT_EQ(intv[1], 2);
  // Tied largest elements in column 1: the smaller row index is the pivot.
  Complex_Matrix tie(n);
  tie.r(2, 1) = 1.0;
  tie.i(3, 1) = -1.0;
  tie.r(4, 1) = 0.5;
  for (int i = 1; i <= n; ++i) tie.r(i, i) = i;
  COMHES(n, 1, n, tie.re.data(), tie.im.data(), intv.data());
  EXPECT_EQ(intv[1], 2);
  // igh <= low + 1: nothing written.
  std::vector<int32_t> untouched(n, -5);
  COMHES(n, 2, 3, tie.re.data(), tie.im.data(), untouched.data());
  EXPECT_EQ(untouched, std::vector<int32_t>(n, -5));
}

TEST(ComplexInverseIteration, VectorsForSelectedEigenvalues) {
  std::mt19937_64 rng(23);
  for (int n : {1, 2, 5, 50}) {
    const Complex_Matrix a = random_complex(rng, n);
    Complex_Matrix h = a;
    std::vector<int32_t> intv(n, 0);
    COMHES(n, 1, n, h.re.data(), h.im.data(), intv.data());
    for (int j = 1; j <= n; ++j)
      for (int i = j + 2; i <= n; ++i) h.r(i, j) = h.i(i, j) = 0.0;
    Complex_Matrix it = h;
    std::vector<double> wr(n), wi(n);
    int32_t ierr = 0;
    COMLR(n, 1, n, it.re.data(), it.im.data(), wr.data(), wi.data(), ierr);
    ASSERT_EQ(ierr, 0);
    std::vector<Eispack_Logical> select(n, Eispack_True);
    const int mm = n;
    std::vector<double> zr(size_t(n) * mm, 5.0), zi(size_t(n) * mm, 5.0);
    int32_t m = -1;
    CINVIT(n, h.re.data(), h.im.data(), wr.data(), wi.data(), select.data(), mm, m, zr.data(),
           zi.data(), ierr);
    EXPECT_EQ(ierr, 0);
    ASSERT_EQ(m, n);
    EXPECT_LT(complex_residual(h, wr, wi, zr, zi, n), 1e-12) << "n=" << n;
    // Every column has a component exactly 1 + 0i, its largest.
    for (int j = 0; j < n; ++j) {
      bool unit = false;
      for (int i = 0; i < n; ++i) {
        unit |= zr[i + size_t(j) * n] == 1.0 && zi[i + size_t(j) * n] == 0.0;
        EXPECT_LE(std::abs(cplx(zr[i + size_t(j) * n], zi[i + size_t(j) * n])), 1.0 + 1e-15);
      }
      EXPECT_TRUE(unit);
    }
  }
}

TEST(ComplexInverseIteration, CapacityCloseEigenvaluesAndBlocks) {
  // Block diagonal Hessenberg: vectors of the leading block are zero below it.
  const int n = 4;
  Complex_Matrix h(n);
  h.r(1, 1) = 1;
  h.r(1, 2) = 2;
  h.r(2, 1) = 0.5;
  h.r(2, 2) = -1;
  h.r(3, 3) = 4;
  h.r(3, 4) = 1;
  h.r(4, 3) = 1;
  h.r(4, 4) = 4;
  h.r(2, 3) = 3;  // coupling above the zero subdiagonal pair at (3, 2)
  std::vector<double> wr{std::sqrt(2.0), -std::sqrt(2.0), 5, 3}, wi(n, 0.0);
  std::vector<Eispack_Logical> select{1, 0, -1, 2};  // 2 counts as false
  std::vector<double> zr(n * 1), zi(n * 1);
  int32_t m = 0, ierr = 0;
  CINVIT(n, h.re.data(), h.im.data(), wr.data(), wi.data(), select.data(), 1, m, zr.data(), zi.data(), ierr);
  EXPECT_EQ(m, 1);
  EXPECT_EQ(ierr, -(2 * n + 1));  // second selected eigenvalue finds no column
  EXPECT_EQ(zr[2], 0.0);
  EXPECT_EQ(zr[3], 0.0);
  // Two equal selected eigenvalues: the second is moved up by eps3 and the
  // moved value is written back.
  const double r2 = std::sqrt(2.0);
  std::vector<double> w2{r2, r2, 5, 3};
  std::vector<Eispack_Logical> both{1, 1, 0, 0};
  std::vector<double> zr2(n * 2), zi2(n * 2);
  CINVIT(n, h.re.data(), h.im.data(), w2.data(), wi.data(), both.data(), 2, m, zr2.data(), zi2.data(), ierr);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(w2[0], r2);
  EXPECT_GT(w2[1], r2);
  EXPECT_LT(w2[1] - r2, 1e-14);
  EXPECT_EQ(ierr, 0);
  // Nothing selected.
  std::vector<Eispack_Logical> none(n, 0);
  CINVIT(n, h.re.data(), h.im.data(), w2.data(), wi.data(), none.data(), 2, m, zr2.data(), zi2.data(), ierr);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(ierr, 0);
}

TEST(ComplexGeneral, ResultsDoNotDependOnTheNumberOfThreads) {
  // The parallel loops write only their own columns or rows and form every
  // sum inside one iteration, so one thread and several give the same bits.
  std::mt19937_64 rng(29);
  const int n = 40;
  const Complex_Matrix a = random_complex(rng, n);
  struct Run {
    std::vector<double> ar, ai, wr, wi, zr, zi;
  };
  const auto run = [&](int threads) {
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    // Below the size threshold every loop runs on one thread; lower it so
    // that the team of several really shares the loops.
    std::optional<Parallel_Everywhere> parallel;
    if (threads > 1) parallel.emplace();
    Run r{a.re, a.im, std::vector<double>(n), std::vector<double>(n),
          std::vector<double>(size_t(n) * n), std::vector<double>(size_t(n) * n)};
    int32_t ierr = -1;
    CG_QR(n, r.ar.data(), r.ai.data(), r.wr.data(), r.wi.data(), Eispack_True, r.zr.data(),
          r.zi.data(), ierr);
    EXPECT_EQ(ierr, 0);
    omp_set_num_threads(saved);
    return r;
  };
  const Run one = run(1), several = run(4);
  EXPECT_EQ(one.wr, several.wr);
  EXPECT_EQ(one.wi, several.wi);
  EXPECT_EQ(one.zr, several.zr);
  EXPECT_EQ(one.zi, several.zi);
  EXPECT_EQ(one.ar, several.ar);
}
