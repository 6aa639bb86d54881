// The solver of the normal equations against LAPACK, and its two singular
// outcomes.
#include "engine/refinement/normal_equations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/refinement/tests/refinement_test_support.h"
#include "runtime/stop.h"

extern "C" {
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work, const int* lwork, int* info);
}

namespace brovenix::testing {
namespace {

using ::testing::HasSubstr;
using Solver_Test = Refinement_Test;

// A random symmetric positive definite matrix (M M^T + n I) whose element
// (i, j) is multiplied by row_scale(i) x row_scale(j).
std::vector<double> Random_Spd(int n, std::mt19937& gen, const std::vector<double>& scale) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> m(static_cast<size_t>(n * n)), a(static_cast<size_t>(n * n));
  for (auto& x : m) x = u(gen);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = (i == j) ? n : 0.0;
      for (int k = 0; k < n; ++k) s += m[static_cast<size_t>(i + k * n)] * m[static_cast<size_t>(j + k * n)];
      a[static_cast<size_t>(i + j * n)] = s * scale[static_cast<size_t>(i)] * scale[static_cast<size_t>(j)];
    }
  return a;
}

// The equations' stores made for n parameters, past the fixture's: enough
// for the solver's team.
void Room_For(int32_t n) {
  auto& r = REFINED_PARAMETER_ARRAYS;
  r.NAMPAR.allocate(n);
  for (int32_t k = 1; k <= n; ++k) r.NAMPAR(k) = rt::fit("Par_" + std::to_string(k), 50);
  r.RJAC.allocate(n, n);
  r.VX.allocate(n);
}

double Inf_Norm(const std::vector<double>& a, int n) {
  double best = 0.0;
  for (int i = 0; i < n; ++i) {
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += std::fabs(a[static_cast<size_t>(i + j * n)]);
    best = std::max(best, s);
  }
  return best;
}

TEST_F(Solver_Test, InverseSolutionAndConditionAgreeWithLapack) {
  std::mt19937 gen(4511);
  std::uniform_real_distribution<double> exponent(-4.0, 4.0);
  auto& r = REFINED_PARAMETER_ARRAYS;
  for (int n : {2, 3, 7, 16, 33, 60}) {
    // Uniformly scaled by 1e-8, 1 and 1e+8, and rows scaled over 8 orders.
    std::vector<std::vector<double>> scalings = {std::vector<double>(static_cast<size_t>(n), 1.0e-4),
                                                 std::vector<double>(static_cast<size_t>(n), 1.0),
                                                 std::vector<double>(static_cast<size_t>(n), 1.0e4),
                                                 std::vector<double>(static_cast<size_t>(n))};
    for (auto& x : scalings.back()) x = std::pow(10.0, exponent(gen));
    for (const auto& scale : scalings) {
      SCOPED_TRACE(::testing::Message() << "order " << n << " scale[0] " << scale[0]);
      const auto a = Random_Spd(n, gen, scale);
      std::vector<double> ref(a.size()), b(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) b[static_cast<size_t>(i)] = std::sin(i + 1.0) * scale[static_cast<size_t>(i)];
      // The store is single precision: LAPACK inverts the same rounded matrix,
      // of which the solver receives the upper triangle and a garbage lower one.
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          const float f = static_cast<float>(a[static_cast<size_t>(std::min(i, j) + std::max(i, j) * n)]);
          ref[static_cast<size_t>(i + j * n)] = f;
          r.RJAC(i + 1, j + 1) = i <= j ? f : -12345.0f;
        }
      for (int i = 0; i < n; ++i) {
        b[static_cast<size_t>(i)] = static_cast<float>(b[static_cast<size_t>(i)]);
        r.VX(i + 1) = static_cast<float>(b[static_cast<size_t>(i)]);
      }
      const double norm_a = Inf_Norm(ref, n);
      std::vector<int> ipiv(static_cast<size_t>(n));
      int info = 0, lwork = 64 * n;
      std::vector<double> work(static_cast<size_t>(lwork));
      dgetrf_(&n, &n, ref.data(), &n, ipiv.data(), &info);
      ASSERT_EQ(info, 0);
      dgetri_(&n, ref.data(), &n, ipiv.data(), work.data(), &lwork, &info);
      ASSERT_EQ(info, 0);

      int32_t stopped = 0;
      SOLVE_NORMAL_EQUATIONS(r.RJAC, r.VX, n, stopped);
      ASSERT_EQ(stopped, 0);
      for (int i = 0; i < n; ++i) {
        double x = 0.0;
        for (int j = 0; j < n; ++j) x += ref[static_cast<size_t>(i + j * n)] * b[static_cast<size_t>(j)];
        const double sx = std::sqrt(ref[static_cast<size_t>(i + i * n)]);
        for (int j = 0; j < n; ++j) {
          // Error measured against the variances of the two parameters, so
          // badly scaled rows are held to the same relative accuracy.
          const double unit = sx * std::sqrt(ref[static_cast<size_t>(j + j * n)]);
          ASSERT_NEAR(r.RJAC(i + 1, j + 1) / unit, ref[static_cast<size_t>(i + j * n)] / unit, 2.0e-5)
              << "element " << i + 1 << "," << j + 1;
        }
        double bnorm = 0.0;
        for (int j = 0; j < n; ++j)
          bnorm += std::fabs(ref[static_cast<size_t>(i + j * n)] * b[static_cast<size_t>(j)]);
        ASSERT_NEAR(r.VX(i + 1), x, 2.0e-5 * bnorm) << "solution " << i + 1;
      }
      const double condition = norm_a * Inf_Norm(ref, n);
      EXPECT_NEAR(REFINEMENT_CYCLE_STATE.CONDITION_NUMBER / condition, 1.0, 1.0e-4);
    }
  }
}

// Gauss-Jordan elimination pivot after pivot over whole rows (rows scaled by
// their largest element, partial pivoting, no fused multiply-add): the order
// of operations the engine's blocked elimination keeps.
bool Unblocked_Inverse(std::vector<double> w, std::vector<double> v, int n, std::vector<float>& a,
                       std::vector<float>& b) {
  const auto N = static_cast<size_t>(n);
  auto W = [&](size_t i, size_t j) -> double& { return w[i * N + j]; };
  std::vector<double> s(N);
  std::vector<size_t> p(N);
  for (size_t i = 0; i < N; ++i) {
    double big = 0.0;
    for (size_t j = 0; j < N; ++j) big = std::max(big, std::fabs(W(i, j)));
    s[i] = big, v[i] /= big, p[i] = i;
    for (size_t j = 0; j < N; ++j) W(i, j) /= big;
  }
  for (size_t k = 0; k < N; ++k) {
    size_t best = k;
    for (size_t m = k + 1; m < N; ++m)
      if (std::fabs(W(p[m], k)) > std::fabs(W(p[best], k))) best = m;
    std::swap(p[k], p[best]);
    const size_t r = p[k];
    if (std::fabs(W(r, k)) < 1.0e-40) return false;
    const double pivot = 1.0 / W(r, k);
    v[r] *= pivot;
    for (size_t j = 0; j < N; ++j) W(r, j) = j == k ? pivot : W(r, j) * pivot;
    for (size_t q = 0; q < N; ++q) {
      if (q == r) continue;
      const double f = W(q, k);
      v[q] = v[q] - v[r] * f;
      for (size_t j = 0; j < N; ++j) W(q, j) = j == k ? -(pivot * f) : W(q, j) - W(r, j) * f;
    }
  }
  a.assign(N * N, 0.0f), b.assign(N, 0.0f);
  for (size_t i = 0; i < N; ++i) {
    b[i] = static_cast<float>(v[p[i]]);
    for (size_t m = 0; m < N; ++m) a[i + p[m] * N] = static_cast<float>(W(p[i], m) / s[p[m]]);
  }
  return true;
}

// The elimination takes its pivots in blocks, the columns outside a block
// a group at a time: every size around the blocks' edges, matrices whose
// pivots change rows, give the bits of pivot after pivot over whole rows,
// alone and on teams of fewer threads than groups of columns and of more.
// The teams grow from case to case, not shrink: a smaller team makes the
// runtime end the threads left over.
TEST_F(Solver_Test, BlockedEliminationGivesTheBitsOfPivotAfterPivot) {
  std::mt19937 gen(9);
  std::uniform_real_distribution<double> u(-1.0, 1.0), exponent(-4.0, 4.0);
  struct Case {
    std::string name;
    int n;
    rt::Array<float, 2> a;
    rt::Array<float> b;
    std::vector<float> want_a, want_b;
    float condition = 0.0f;  // alone
  };
  std::vector<Case> cases;
  for (const int n : {2, 7, 8, 9, 15, 16, 17, 64, 149})
    for (const bool definite : {true, false}) {
      Case& c = cases.emplace_back();
      c.name = std::to_string(n) + (definite ? " parameters, definite" : " parameters, indefinite");
      c.n = n;
      std::vector<double> scale(static_cast<size_t>(n));
      for (auto& x : scale) x = std::pow(10.0, exponent(gen));
      std::vector<double> m = Random_Spd(n, gen, scale);
      // symmetric but indefinite: the largest element of a column is seldom
      // on the diagonal, so the pivots change rows
      if (!definite)
        for (int i = 0; i < n; ++i)
          for (int j = 0; j <= i; ++j)
            m[static_cast<size_t>(i + j * n)] = m[static_cast<size_t>(j + i * n)] = u(gen) * scale[static_cast<size_t>(i)];
      c.a.allocate({1, n}, {1, n});
      c.b.allocate({1, n});
      std::vector<double> rows(static_cast<size_t>(n * n)), v(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        c.b(i + 1) = static_cast<float>(u(gen));
        v[static_cast<size_t>(i)] = c.b(i + 1);
        for (int j = 0; j < n; ++j) {
          c.a(i + 1, j + 1) = static_cast<float>(m[static_cast<size_t>(i + j * n)]);
          rows[static_cast<size_t>(i * n + j)] = c.a(i + 1, j + 1);
        }
      }
      ASSERT_TRUE(Unblocked_Inverse(rows, v, n, c.want_a, c.want_b)) << c.name;
    }
  for (const int32_t threads : {1, 2, 3, 8, 31})
    for (Case& c : cases) {
      SCOPED_TRACE(c.name + ", " + std::to_string(threads) + " threads");
      const int n = c.n;
      rt::Array<float, 2> inverse = c.a;
      rt::Array<float> solution = c.b;
      float condition = 0.0f;
      ASSERT_TRUE(Invert_Normal_Matrix_On_Team(inverse, solution, n, condition, threads));
      bool same = true;
      for (int i = 0; i < n; ++i) {
        same = same && std::memcmp(&solution(i + 1), &c.want_b[static_cast<size_t>(i)], sizeof(float)) == 0;
        for (int j = 0; j < n; ++j)
          same = same &&
                 std::memcmp(&inverse(i + 1, j + 1), &c.want_a[static_cast<size_t>(i + j * n)], sizeof(float)) == 0;
      }
      EXPECT_TRUE(same);
      if (threads == 1) c.condition = condition;
      EXPECT_EQ(std::memcmp(&condition, &c.condition, sizeof condition), 0);
    }
}

// The elimination asked for a team of 8 inside another region gets fewer:
// one thread where the nesting setting allows no second level, and what the
// run time spares where it allows two (two eliminations side by side). The
// inverse, solution and condition are the bits of the one-thread run.
TEST_F(Solver_Test, ATeamSmallerThanAskedGivesTheSameInverse) {
  constexpr int n = 149;
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const std::vector<double> m = Random_Spd(n, gen, std::vector<double>(static_cast<size_t>(n), 10.0));
  rt::Array<float, 2> a;
  rt::Array<float> b;
  a.allocate({1, n}, {1, n});
  b.allocate({1, n});
  for (int i = 1; i <= n; ++i) {
    b(i) = static_cast<float>(u(gen));
    for (int j = 1; j <= n; ++j) a(i, j) = static_cast<float>(m[static_cast<size_t>((i - 1) + (j - 1) * n)]);
  }
  rt::Array<float, 2> want_a = a;
  rt::Array<float> want_b = b;
  float want_condition = 0.0f;
  ASSERT_TRUE(Invert_Normal_Matrix_On_Team(want_a, want_b, n, want_condition, 1));
  struct Levels_Restored {  // also when an assertion ends the test
    int before = omp_get_max_active_levels();
    ~Levels_Restored() { omp_set_max_active_levels(before); }
  } restored;
  for (const int levels : {1, 2}) {
    SCOPED_TRACE(std::to_string(levels) + " active levels");
    omp_set_max_active_levels(levels);
    struct Outcome {
      rt::Array<float, 2> a;
      rt::Array<float> b;
      float condition = 0.0f;
      bool ran = false, inverted = false;
      int inner_team = 0;  // what a region asking for 8 got beside it
    };
    std::vector<Outcome> outcomes(2);
#pragma omp parallel num_threads(2)
    {
      Outcome& o = outcomes[static_cast<size_t>(omp_get_thread_num())];
#pragma omp parallel num_threads(8)
#pragma omp single
      o.inner_team = omp_get_num_threads();
      o.a = a;
      o.b = b;
      o.inverted = Invert_Normal_Matrix_On_Team(o.a, o.b, n, o.condition, 8);
      o.ran = true;
    }
    ASSERT_TRUE(outcomes[0].ran);
    for (const Outcome& o : outcomes) {
      if (!o.ran) continue;  // an outer team the run time made smaller
      if (levels == 1) {
        EXPECT_EQ(o.inner_team, 1);
      }
      EXPECT_LE(o.inner_team, 8);
      ASSERT_TRUE(o.inverted);
      EXPECT_EQ(std::memcmp(&o.a(1, 1), &want_a(1, 1), sizeof(float) * n * n), 0);
      EXPECT_EQ(std::memcmp(&o.b(1), &want_b(1), sizeof(float) * n), 0);
      EXPECT_EQ(std::memcmp(&o.condition, &want_condition, sizeof(float)), 0);
    }
  }
}

// A pivot that vanishes leaves the equations as they were, alone and on a
// team, in the first block (whose panel is taken before the others) and in
// later ones (each taken while the block before is still being applied).
TEST_F(Solver_Test, SingularPivotLeavesTheEquationsAloneOnAnyTeam) {
  constexpr int n = 40;
  for (const int32_t threads : {1, 2, 5, 32})  // growing teams, as above
    for (const int twin : {0, 12, 17, 38}) {
      SCOPED_TRACE("rows " + std::to_string(twin) + " and " + std::to_string(twin + 1) + " the same, " +
                   std::to_string(threads) + " threads");
      rt::Array<float, 2> a;
      rt::Array<float> b;
      a.allocate({1, n}, {1, n});
      b.allocate({1, n});
      for (int i = 1; i <= n; ++i) {
        b(i) = 0.5f * static_cast<float>(i);
        for (int j = 1; j <= n; ++j) a(i, j) = i == j ? 2.0f : 0.0f;
      }
      for (int i : {twin + 1, twin + 2})
        for (int j : {twin + 1, twin + 2}) a(i, j) = 2.0f;
      const rt::Array<float, 2> a_before = a;
      const rt::Array<float> b_before = b;
      float condition = -1.0f;
      EXPECT_FALSE(Invert_Normal_Matrix_On_Team(a, b, n, condition, threads));
      EXPECT_EQ(std::memcmp(&a(1, 1), &a_before(1, 1), sizeof(float) * n * n), 0);
      EXPECT_EQ(std::memcmp(&b(1), &b_before(1), sizeof(float) * n), 0);
    }
}

TEST_F(Solver_Test, OneParameterAndDiagonalMatrix) {
  auto& r = REFINED_PARAMETER_ARRAYS;
  r.RJAC(1, 1) = 4.0f;
  r.VX(1) = 3.0f;
  int32_t stopped = 0;
  SOLVE_NORMAL_EQUATIONS(r.RJAC, r.VX, 1, stopped);
  EXPECT_EQ(r.RJAC(1, 1), 0.25f);
  EXPECT_EQ(r.VX(1), 0.75f);
  EXPECT_EQ(REFINEMENT_CYCLE_STATE.CONDITION_NUMBER, 1.0f);

  const float d[3] = {2.0f, 1.0e6f, 5.0e-3f};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) r.RJAC(i, j) = i == j ? d[i - 1] : 0.0f;
    r.VX(i) = 1.0f;
  }
  SOLVE_NORMAL_EQUATIONS(r.RJAC, r.VX, 3, stopped);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(r.RJAC(i, i), 1.0f / d[i - 1]);
    EXPECT_FLOAT_EQ(r.VX(i), 1.0f / d[i - 1]);
  }
  EXPECT_FLOAT_EQ(REFINEMENT_CYCLE_STATE.CONDITION_NUMBER, 1.0e6f / 5.0e-3f);
  EXPECT_EQ(stopped, 0);
}

// A condition that single precision cannot hold is listed as the largest
// float, never as an infinity.
TEST_F(Solver_Test, ConditionBeyondSinglePrecisionIsTheLargestFloat) {
  auto& r = REFINED_PARAMETER_ARRAYS;
  const float d[2] = {1.0e30f, 1.0e-20f};
  for (int i = 1; i <= 2; ++i) {
    for (int j = 1; j <= 2; ++j) r.RJAC(i, j) = i == j ? d[i - 1] : 0.0f;
    r.VX(i) = 1.0f;
  }
  int32_t stopped = 0;
  SOLVE_NORMAL_EQUATIONS(r.RJAC, r.VX, 2, stopped);
  EXPECT_EQ(stopped, 0);
  EXPECT_FLOAT_EQ(r.RJAC(2, 2), 1.0e20f);
  EXPECT_EQ(REFINEMENT_CYCLE_STATE.CONDITION_NUMBER, std::numeric_limits<float>::max());
}

TEST_F(Solver_Test, BadDiagonalNamesTheFirstParameterAndEndsTheCycle) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  auto& r = REFINED_PARAMETER_ARRAYS;
  for (float bad : {0.0f, -2.0f, 1.0e-31f, nan, inf}) {
    SCOPED_TRACE(bad);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) r.RJAC(i, j) = i == j ? 2.0f : 0.5f;
    r.RJAC(2, 2) = bad;
    r.RJAC(3, 3) = 0.0f;  // only the first failing parameter is named
    REFINEMENT_CYCLE_STATE.CONDITION_NUMBER = 7.0f;
    int32_t stopped = 0;
    SOLVE_NORMAL_EQUATIONS(r.RJAC, r.VX, 3, stopped);
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(r.RJAC(1, 1), 2.0f);  // not inverted
    EXPECT_EQ(r.RJAC(2, 1), 0.5f);  // but mirrored
    EXPECT_EQ(REFINEMENT_CYCLE_STATE.CONDITION_NUMBER, 7.0f);
  }
  // with an inversion held for the same equations, whose diagonals a team
  // checks
  const int32_t n = 130, max_threads = omp_get_max_threads();
  Room_For(n);
  omp_set_num_threads(3);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) r.RJAC(i, j) = i == j ? 2.0f : (i < j ? 0.01f : -1.0f);
  r.RJAC(100, 100) = nan;
  Invert_Ahead(r.RJAC, r.VX, n);
  int32_t stopped = 0;
  SOLVE_NORMAL_EQUATIONS(r.RJAC, r.VX, n, stopped);
  omp_set_num_threads(max_threads);
  EXPECT_EQ(stopped, 1);
  EXPECT_EQ(r.RJAC(1, 1), 2.0f);    // not inverted
  EXPECT_EQ(r.RJAC(2, 1), 0.01f);   // but mirrored
  EXPECT_EQ(r.RJAC(130, 129), 0.01f);
  const auto out = Lines(Listing_Unit, "job.out");
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[0], " ==> Singular matrix!!, problem with parameter no.:    2 ->Par_2");
  EXPECT_EQ(out[5], " ==> Singular matrix!!, problem with parameter no.:  100 ->Par_100");
  const auto log = Lines(Log_Unit, "job.log");
  ASSERT_EQ(log.size(), 12u);
  EXPECT_THAT(log[0], HasSubstr(" ==> Singular matrix!!, problem with Par_2 no.:"));
  EXPECT_THAT(log[0], ::testing::EndsWith(" 2"));
  EXPECT_THAT(log[1], HasSubstr("Singular Matrix!!"));
}

// Inverted in its turn or worked out ahead, a singular pivot stops the run
// with the same lines.
TEST_F(Solver_Test, SingularPivotStopsTheRun) {
  auto& r = REFINED_PARAMETER_ARRAYS;
  for (bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "worked out ahead" : "inverted in its turn");
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 2; ++j) r.RJAC(i, j) = 3.0f;
    if (ahead) Invert_Ahead(r.RJAC, r.VX, 2);
    int32_t stopped = 0;
    EXPECT_THROW(SOLVE_NORMAL_EQUATIONS(r.RJAC, r.VX, 2, stopped), rt::Stop);
    EXPECT_EQ(r.RJAC(1, 1), 3.0f);  // not inverted
    const auto out = Lines(Listing_Unit, "job.out");
    ASSERT_EQ(out.size(), ahead ? 2u : 1u);
    EXPECT_EQ(out.back(), " ==> Singular matrix!!, fix some parameters!");
    const auto log = Lines(Log_Unit, "job.log");
    ASSERT_GE(log.size(), 2u);
    EXPECT_THAT(log[0], HasSubstr("Singular matrix!!, fix some parameters!"));
    EXPECT_THAT(log[1], HasSubstr("Singular Matrix!!"));
  }
}

// The inversion worked out ahead (beside the chi-square's sums) is the
// solver's own, bit for bit: taken when the solver gets the equations it
// was worked out from, and not once they have changed (a restraint added in
// between), when the changed ones are inverted; also when the equations
// change size from one inversion ahead to the next. The team takes the
// equations a share of columns each: 5 of them over seven members leaves
// some members none. Equations enough for a team (130) are compared,
// mirrored and copied by the solver's own team too, of three members.
TEST_F(Solver_Test, AnInversionWorkedOutAheadIsTakenOnlyForTheSameEquations) {
  auto& r = REFINED_PARAMETER_ARRAYS;
  std::mt19937 gen(97);
  const int max_threads = omp_get_max_threads();
  Room_For(130);
  for (const int n : {24, 13, 30, 5, 130}) {
  const int threads = n < 8 ? 8 : 4;
  omp_set_num_threads(n >= 128 ? 3 : max_threads);
  SCOPED_TRACE("n = " + std::to_string(n));
  const auto a = Random_Spd(n, gen, std::vector<double>(static_cast<size_t>(n), 1.0e3));
  auto set = [&](float change) {
    for (int j = 1; j <= n; ++j) {
      for (int i = 1; i <= n; ++i)
        r.RJAC(i, j) = i <= j ? static_cast<float>(a[static_cast<size_t>(i - 1 + (j - 1) * n)]) : -1.0f;
      r.VX(j) = std::cos(static_cast<float>(j));
    }
    r.RJAC(3, 5) += change;
    r.VX(2) += change;
  };
  struct Solution {
    std::vector<float> a, b;
    float condition;
  };
  auto solve = [&] {
    int32_t stopped = 0;
    SOLVE_NORMAL_EQUATIONS(r.RJAC, r.VX, n, stopped);
    EXPECT_EQ(stopped, 0);
    Solution s{{}, {}, REFINEMENT_CYCLE_STATE.CONDITION_NUMBER};
    for (int j = 1; j <= n; ++j) {
      for (int i = 1; i <= n; ++i) s.a.push_back(r.RJAC(i, j));
      s.b.push_back(r.VX(j));
    }
    return s;
  };
  // worked out on one thread, or by a team beside a thread that does other
  // work
  for (const bool team : {false, true})
    for (float change : {0.0f, 250.0f}) {
      SCOPED_TRACE(std::string(team ? "team, " : "one thread, ") + std::to_string(change));
      set(change);
      const Solution in_turn = solve();
      set(0.0f);
      if (team) {
        ASSERT_TRUE(Prepare_Team_Inversion_Ahead(r.RJAC, r.VX, n, threads));
#pragma omp parallel num_threads(threads)
        if (omp_get_thread_num() > 0) Team_Inversion_Ahead(omp_get_thread_num() - 1, omp_get_num_threads() - 1);
      } else {
        Invert_Ahead(r.RJAC, r.VX, n);
      }
      set(change);  // the same equations again, or others
      const Solution ahead = solve();
      EXPECT_EQ(ahead.a, in_turn.a);
      EXPECT_EQ(ahead.b, in_turn.b);
      EXPECT_EQ(ahead.condition, in_turn.condition);
      if (change != 0.0f) {
        set(0.0f);
        EXPECT_NE(solve().b, ahead.b);  // the change moves the solution
      }
    }
  }
  omp_set_num_threads(max_threads);
}

// Every column goes to one call of the work, once, whether a team takes
// them (from 128 columns on) or the calling thread: on teams with more
// members than columns too.
TEST(Solution_Columns, EveryColumnIsHandedOutOnce) {
  const int max_threads = omp_get_max_threads();
  for (const int threads : {1, 3, 32})
    for (const int32_t n : {0, 1, 5, 127, 128, 149}) {
      SCOPED_TRACE(std::to_string(n) + " columns, " + std::to_string(threads) + " threads");
      omp_set_num_threads(threads);
      std::vector<int> handed(static_cast<size_t>(n) + 2, 0);
      std::atomic<int> calls{0};
      For_Solution_Columns(n, [&](int32_t c0, int32_t c1) {
        ++calls;
        for (int32_t c = c0; c <= c1; ++c) ++handed[static_cast<size_t>(c)];  // each its own columns
      });
      EXPECT_EQ(handed.front(), 0);
      EXPECT_EQ(handed.back(), 0);
      for (int32_t c = 1; c <= n; ++c) EXPECT_EQ(handed[static_cast<size_t>(c)], 1) << "column " << c;
      EXPECT_LE(calls.load(), n >= 128 ? threads : std::min(n, 1));
    }
  omp_set_num_threads(max_threads);
}

}  // namespace
}  // namespace brovenix::testing
