// One least-squares cycle of ITER on a small constant-wavelength problem:
// the shifts it solves for equal the Gauss-Newton step computed here from a
// finite-difference Jacobian of the same profile (LAPACK for the solution).
#include "engine/refinement/refinement_cycle.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "engine/input/intensity_corrections.h"
#include "engine/input/reflection_generation.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/profiles/tch_widths.h"
#include "engine/profiles/tests/profile_test_support.h"
#include "engine/refinement/refinement_cycle_state.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"

extern "C" void dposv_(const char* uplo, const int* n, const int* nrhs, double* a, const int* lda, double* b,
                       const int* ldb, int* info, std::size_t);

namespace brovenix::testing {
namespace {

namespace ps = profile_slot;
constexpr int32_t Pat = 1, Ph = 1, Points = 1500;

class Cycle_Test : public Profile_Test {
 protected:
  void SetUp() override {
    Profile_Test::SetUp();
    folder_ = std::filesystem::temp_directory_path() / ("enginerefinement_cycle_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    PROFILE_LOOP_STATE.reset();
    REFINEMENT_CYCLE_STATE.reset();
    JOB_NAMES.reset();
    PROFILE_SERVICES.Pref_Orient = PREF_ORIENT;
    PROFILE_SERVICES.Pref_Orient_ED = PREF_ORIENT_ED;
    for (int unit : {Listing_Unit, Summary_Unit, Log_Unit})
      rt::open(unit, rt::Open{.file = "job" + std::to_string(unit), .status = rt::Status::Replace});
    Message_Unit = Log_Unit;
  }
  void TearDown() override {
    PROFILE_LOOP_STATE.reset();
    REFINEMENT_CYCLE_STATE.reset();
    JOB_NAMES.reset();
    Profile_Test::TearDown();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }

  // A cubic phase in profile matching with three reflections; scale (slot 1)
  // and W refined as parameters 1 and 2; observed counts from other values.
  void Build() {
    problem.arrays(Points, 40, 30, 20).pattern(Pat, 0, 1.5406f).points(Pat, 20.0f, 0.02f, Points);
    problem.phase(Ph, {5.43f, 5.43f, 5.43f, 90, 90, 90}, 14);
    const Reciprocal_Metric g = Metric_Of(Ph);
    for (int32_t j = 0; j < 6; ++j) problem.value(Ph, ps::Cell_A + j, Pat, g[static_cast<size_t>(j)]);
    auto& s = PATTERN_SETTINGS;
    PHASE_SETTINGS.Jbt(Ph) = 2;
    PHASE_PATTERN_PARAMETERS.Phase_Contribution(Ph, Pat) = 1;
    PHASE_PATTERN_PARAMETERS.Npr(Ph, Pat) = 5;
    PHASE_PATTERN_PARAMETERS.NREF_PHASE(Ph, Pat) = 3;
    s.Wdt(Pat) = 10.0f;
    s.W_PAT(Pat) = 1.0f;
    s.Pattern_Flag(Pat) = 1;
    s.Job(Pat) = 0;
    s.Nba(Pat) = 2;  // a background the cycle does not recompute
    s.Nba_Sign(Pat) = 1;
    s.AsyLim(Pat) = 180.0f;
    s.NCY = 1;
    s.Eps = 0.1f;
    const int32_t hkl[3][3] = {{1, 1, 1}, {2, 0, 0}, {2, 2, 0}};
    for (int32_t k = 1; k <= 3; ++k) {
      int32_t w = 0;
      ASSERT_TRUE(Pack_Irefs(hkl[k - 1][0], hkl[k - 1][1], hkl[k - 1][2], 1, Ph, w));
      REFLECTION_ARRAYS.IREFS(k, Pat) = w;
      REFLECTION_ARRAYS.REFS(k, 3, Pat) = 1.5f;
      REFLECTION_ARRAYS.FF(k, Pat) = 500.0f * static_cast<float>(k);
    }
    s.CALC_MODE(Pat) = Calc_Mode_Of_Pattern(Pat);
    // The "true" model: scale 2.6, W 0.05.
    problem.value(Ph, 1, Pat, 2.6f).value(Ph, ps::W, Pat, 0.05f).value(Ph, ps::Shape1, Pat, 0.4f);
    Compute();
    for (int32_t i = 1; i <= Points; ++i) {
      POINT_ARRAYS.BK(i, Pat) = 20.0f;
      POINT_ARRAYS.Y(i, Pat) = POINT_ARRAYS.YC(i, Pat) + 20.0f;
      POINT_ARRAYS.VAR(i, Pat) = POINT_ARRAYS.Y(i, Pat);
    }
    // The starting model.
    problem.value(Ph, 1, Pat, 2.0f).value(Ph, ps::W, Pat, 0.04f);
    problem.refine(Ph, 1, Pat, 1).refine(Ph, ps::W, Pat, 2);
    PHASE_PATTERN_PARAMETERS.PHASE_PAR_MULT(Ph, 1, Pat) = 1.0f;
    PHASE_PATTERN_PARAMETERS.PHASE_PAR_MULT(Ph, ps::W, Pat) = 1.0f;
    for (int32_t n = 1; n <= 2; ++n) REFINED_PARAMETER_ARRAYS.NAMPAR(n) = rt::fit("P" + std::to_string(n), 50);
  }

  // The calculated profile of the current values, without derivatives.
  static void Compute() {
    const int32_t keep = RUN_ARRAYS.N_Refined;
    RUN_ARRAYS.N_Refined = 0;
    int32_t gf = 0, lf = 0;
    for (int32_t k = 1; k <= 3; ++k) REFL_PARAMS_CW(k, Pat, gf, lf);
    for (int32_t i = 1; i <= Points; ++i) {
      int32_t first = 0, last = 0;
      for (int32_t k = 1; k <= 3; ++k)
        if (std::fabs(POINT_ARRAYS.TXV(i, Pat) - REFLECTION_ARRAYS.REFS(k, 2, Pat)) <=
            10.0f * REFLECTION_ARRAYS.REFS(k, 1, Pat)) {
          if (first == 0) first = k;
          last = k;
        }
      POINT_ARRAYS.KR(i, Pat) = Pack_KR(first, last, RUN_ARRAYS.MaxREFLX);
    }
    PROFILE_DRIVER_CW(Pat, gf, lf);
    RUN_ARRAYS.N_Refined = keep;
  }

 private:
  std::filesystem::path folder_, previous_;
};

TEST_F(Cycle_Test, OneCycleSolvesTheGaussNewtonStep) {
  Build();
  // Reference: Jacobian of the calculated profile by central differences.
  float* params[2] = {&PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, 1, Pat), &PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, ps::W, Pat)};
  std::vector<double> jac(2 * static_cast<size_t>(Points)), resid(Points);
  Compute();
  for (int32_t i = 1; i <= Points; ++i)
    resid[static_cast<size_t>(i - 1)] = POINT_ARRAYS.Y(i, Pat) - POINT_ARRAYS.YC(i, Pat) - POINT_ARRAYS.BK(i, Pat);
  for (int j = 0; j < 2; ++j) {
    const float x = *params[j], h = 1.0e-3f * x;
    std::vector<double> plus(Points);
    *params[j] = x + h;
    Compute();
    for (int32_t i = 1; i <= Points; ++i) plus[static_cast<size_t>(i - 1)] = POINT_ARRAYS.YC(i, Pat);
    *params[j] = x - h;
    Compute();
    for (int32_t i = 1; i <= Points; ++i)
      jac[static_cast<size_t>(i - 1) + static_cast<size_t>(j) * Points] =
          (plus[static_cast<size_t>(i - 1)] - POINT_ARRAYS.YC(i, Pat)) / (2.0 * h);
    *params[j] = x;
  }
  double a[4] = {}, b[2] = {};
  for (int32_t i = 0; i < Points; ++i) {
    const double w = 1.0 / POINT_ARRAYS.VAR(i + 1, Pat);
    for (int j = 0; j < 2; ++j) {
      b[j] += w * jac[static_cast<size_t>(i) + static_cast<size_t>(j) * Points] * resid[static_cast<size_t>(i)];
      for (int k = 0; k < 2; ++k)
        a[j + 2 * k] += w * jac[static_cast<size_t>(i) + static_cast<size_t>(j) * Points] *
                        jac[static_cast<size_t>(i) + static_cast<size_t>(k) * Points];
    }
  }
  const int n = 2, one = 1;
  int info = 0;
  dposv_("U", &n, &one, a, &n, b, &n, &info, 1);
  ASSERT_EQ(info, 0);
  ASSERT_GT(b[0], 0.0);  // both shifts positive: the first cycle keeps them whole
  ASSERT_GT(b[1], 0.0);

  Compute();  // the windows the cycle orders need the reflections' widths
  int32_t stopped = 0;
  PATTERN_SETTINGS.R_pr = 1.0f;
  const float scale = PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, 1, Pat), w = PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, ps::W, Pat);
  ITER(stopped, 2);
  EXPECT_EQ(stopped, 0);
  // The end of the cycle moved both parameters by the solved shifts.
  auto& r = REFINED_PARAMETER_ARRAYS;
  EXPECT_NEAR(r.DVX(1), b[0], 1.0e-2 * std::fabs(b[0]));
  EXPECT_NEAR(r.DVX(2), b[1], 1.0e-2 * std::fabs(b[1]));
  EXPECT_FLOAT_EQ(PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, 1, Pat), scale + r.DVX(1));
  EXPECT_FLOAT_EQ(PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, ps::W, Pat), w + r.DVX(2));
  EXPECT_GT(REFINEMENT_CYCLE_STATE.Current_Chi2, 0.0f);
  EXPECT_GT(REFINEMENT_CYCLE_STATE.CONDITION_NUMBER, 1.0f);
}

}  // namespace
}  // namespace brovenix::testing
