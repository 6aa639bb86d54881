// The fixture of the least-squares cycle tests: small constant-wavelength
// and time-of-flight problems (a profile-matching cubic phase, zinc oxide
// from its atoms), the calculated profile with the windows the cycle orders,
// seeded Poisson counts, and the check of the normal equations against a
// central-difference Jacobian. Shared by the cycle and parameter-kind tests.
#pragma once

#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>
#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/numerics/zorl_random_deviates.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/run/atom_arrays.h"
#include "engine/structure_factors/object_form_factors.h"
#include "engine/structure_factors/scattering_tables.h"
#include "engine/structure_factors/superspace_phase_records.h"
#include "engine/listing/listing_writer.h"
#include "engine/refinement/end_of_cycle.h"
#include "engine/refinement/point_contributions.h"
#include "runtime/random.h"
#include "runtime/stop.h"
#include "engine/input/intensity_corrections.h"
#include "engine/input/reflection_generation.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/profiles/tch_widths.h"
#include "engine/profiles/tests/profile_test_support.h"
#include "engine/refinement/refinement_cycle_state.h"
#include "engine/refinement/tests/finite_difference_normal_equations.h"
#include "engine/refinement/tests/refinement_test_support.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/refinement/refinement_cycle.h"

namespace brovenix::testing {


namespace ps = profile_slot;
constexpr int32_t Pat = 1, Ph = 1, Points = 1500;
constexpr int32_t Long_Points = 3500;  // 20 to 90 degrees in steps of 0.02

class Cycle_Test : public Profile_Test {
 protected:
  // The stores of a cycle that the profile fixture does not reset.
  static void Reset_Cycle_Stores() {
    PROFILE_LOOP_STATE.reset();
    REFINEMENT_CYCLE_STATE.reset();
    JOB_NAMES.reset();
    ATOM_ARRAYS.reset();
    SCATT_TABLES.reset();
    Reset_Object_Cache();
  }
  void SetUp() override {
    Profile_Test::SetUp();
    folder_ = std::filesystem::temp_directory_path() / ("enginerefinement_cycle_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    Reset_Cycle_Stores();
    PROFILE_SERVICES.Pref_Orient = PREF_ORIENT;
    PROFILE_SERVICES.Pref_Orient_ED = PREF_ORIENT_ED;
    for (int unit : {Listing_Unit, Summary_Unit, Log_Unit})
      rt::open(unit, rt::Open{.file = "job" + std::to_string(unit), .status = rt::Status::Replace});
    Message_Unit = Log_Unit;
  }
  void TearDown() override {
    Reset_Cycle_Stores();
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
    const int32_t nref = PHASE_PATTERN_PARAMETERS.NREF_PHASE(Ph, Pat), npts = PATTERN_SETTINGS.NPTS(Pat);
    RUN_ARRAYS.N_Refined = 0;
    int32_t gf = 0, lf = 0;
    for (int32_t k = 1; k <= nref; ++k) REFL_PARAMS_CW(k, Pat, gf, lf);
    for (int32_t i = 1; i <= npts; ++i) {
      int32_t first = 0, last = 0;
      for (int32_t k = 1; k <= nref; ++k)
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

 protected:
  // Phase Ph of profile kind npr in pattern Pat, refined with weight 1 and a
  // background the cycle does not recompute, relaxation factors 1.
  static void Refined_Pattern_Of_One_Phase(int32_t npr) {
    auto& s = PATTERN_SETTINGS;
    PHASE_PATTERN_PARAMETERS.Phase_Contribution(Ph, Pat) = 1;
    PHASE_PATTERN_PARAMETERS.Npr(Ph, Pat) = npr;
    s.Wdt(Pat) = 10.0f;
    s.W_PAT(Pat) = 1.0f;
    s.Pattern_Flag(Pat) = 1;
    s.Job(Pat) = 0;
    s.Nba(Pat) = 2;
    s.Nba_Sign(Pat) = 1;
    s.R_at = s.R_an = s.R_pr = s.R_gl = 1.0f;
  }
  // The pattern of the synthetic tests: 20 to 90 degrees, a pseudo-Voigt of
  // U, W and eta, a zero shift, a flat background; the true values are set.
  void Long_Pattern(int32_t points = Long_Points) {
    problem.arrays(points, 40, 30, 20).pattern(Pat, 0, 1.5406f).points(Pat, 20.0f, 70.0f / static_cast<float>(points), points);
    auto& s = PATTERN_SETTINGS;
    Refined_Pattern_Of_One_Phase(5);
    s.AsyLim(Pat) = 180.0f;
    problem.value(Ph, ps::U, Pat, True_U).value(Ph, ps::W, Pat, True_W).value(Ph, ps::Shape1, Pat, True_Eta);
    s.PATTERN_PARAMS(1, Pat) = True_Zero;
    for (int32_t i = 1; i <= points; ++i) POINT_ARRAYS.BK(i, Pat) = Background;
  }
  // The reflections (h, k, l) of phase Ph, given in increasing angle, with
  // squared structure factors ff (ignored by a phase that computes them).
  void Reflections(const std::vector<std::array<int32_t, 3>>& hkl, const std::vector<float>& ff) {
    const int32_t nref = static_cast<int32_t>(hkl.size());
    PHASE_PATTERN_PARAMETERS.NREF_PHASE(Ph, Pat) = nref;
    for (int32_t k = 1; k <= nref; ++k) {
      const auto& h = hkl[static_cast<size_t>(k - 1)];
      int32_t w = 0;
      ASSERT_TRUE(Pack_Irefs(h[0], h[1], h[2], 1, Ph, w));
      REFLECTION_ARRAYS.IREFS(k, Pat) = w;
      REFLECTION_ARRAYS.REFS(k, 3, Pat) = 1.5f;
      REFLECTION_ARRAYS.FF(k, Pat) = ff.empty() ? 0.0f : ff[static_cast<size_t>(k - 1)];
    }
    PATTERN_SETTINGS.CALC_MODE(Pat) = Calc_Mode_Of_Pattern(Pat);
  }
  // A cubic phase (a = 5.43) whose squared structure factors are fixed
  // (profile matching with refined scale).
  void Build_Long(int32_t points = Long_Points) {
    Long_Pattern(points);
    problem.phase(Ph, {5.43f, 5.43f, 5.43f, 90, 90, 90}, 14);
    const Reciprocal_Metric g = Metric_Of(Ph);
    for (int32_t j = 0; j < 6; ++j) problem.value(Ph, ps::Cell_A + j, Pat, g[static_cast<size_t>(j)]);
    PHASE_SETTINGS.Jbt(Ph) = 3;
    PHASE_SETTINGS.PHASE_NAME(Ph) = "Synthetic cubic phase";
    const std::vector<float> ff = {900, 300, 700, 450, 150, 400, 250, 320, 380};
    std::vector<float> f;
    for (float v : ff) f.push_back(40.0f * v);
    Reflections({{1, 1, 1}, {2, 0, 0}, {2, 2, 0}, {3, 1, 1}, {2, 2, 2}, {4, 0, 0}, {3, 3, 1}, {4, 2, 0}, {4, 2, 2}}, f);
    problem.value(Ph, 1, Pat, True_Scale);
    Compute_Ordered();
  }
  // Zinc oxide (P 63 m c, X-rays): squared structure factors from the atoms.
  void Build_Zinc_Oxide() {
    Long_Pattern();
    problem.phase(Ph, {Zno_A, Zno_A, Zno_C, 90, 90, 120}, 12);
    const Reciprocal_Metric g = Metric_Of(Ph);
    for (int32_t j = 0; j < 6; ++j) problem.value(Ph, ps::Cell_A + j, Pat, g[static_cast<size_t>(j)]);
    auto& ph = PHASE_SETTINGS;
    ph.Jbt(Ph) = 0;
    ph.PHASE_NAME(Ph) = "Zinc oxide";
    ph.SPG_SYMBOL(Ph) = "P 63 m c";
    zorl::Set_SpaceGroup("P 63 m c", ph.PHASE_SPG(Ph));
    const zorl::SPACE_GROUP_TYPE& sg = ph.PHASE_SPG(Ph);
    ph.Nsym(Ph) = sg.Num_Reduced_Ops;
    ph.Cen(Ph) = sg.Centre_Code == 2 ? 2 : 1;
    ph.SF_FACTOR(Ph) = static_cast<float>(ph.Cen(Ph) * sg.Num_Lattice_Points);
    ph.SF_FACTOR_SQ(Ph) = ph.Cen(Ph) * sg.Num_Lattice_Points * ph.Cen(Ph) * sg.Num_Lattice_Points;
    ph.Nat(Ph) = 2;
    const char* labels[] = {"Zn", "O"};
    const float z[] = {0.0f, True_Z_O}, b[] = {True_B_Zn, True_B_O};
    for (int32_t a = 1; a <= 2; ++a) {
      ATOM_ARRAYS.ATOM_LABEL(a) = rt::fit(labels[a - 1], 6);
      ATOM_ARRAYS.Typ(a) = rt::fit(labels[a - 1], 4);
      ATOM_ARRAYS.ATOM_PAR(a, 1) = 1.0f / 3.0f;
      ATOM_ARRAYS.ATOM_PAR(a, 2) = 2.0f / 3.0f;
      ATOM_ARRAYS.ATOM_PAR(a, 3) = z[a - 1];
      ATOM_ARRAYS.ATOM_PAR(a, 4) = b[a - 1];
      ATOM_ARRAYS.ATOM_PAR(a, 5) = 2.0f / 12.0f;
    }
    PHASE_PATTERN_PARAMETERS.Jtyp(Ph, Pat) = 0;
    SET_SCATT_SPECIES(Pat, Ph, 2, 0, 3, 0);
    // Every reflection of the range, in increasing angle.
    std::vector<std::array<int32_t, 3>> hkl;
    std::vector<float> q;
    for (int32_t h = 0; h <= 4; ++h)
      for (int32_t k = 0; k <= h; ++k)
        for (int32_t l = 0; l <= 8; ++l) {
          if (h == 0 && k == 0 && l == 0) continue;
          const float v = Q_Of(g, static_cast<float>(h), static_cast<float>(k), static_cast<float>(l));
          const float s = 1.5406f * std::sqrt(v) / 2.0f;
          if (s >= 1.0f) continue;
          const float tth = 2.0f * std::asin(s) * zorl::Degrees_Per_Radian_F;
          if (tth < 21.0f || tth > 89.0f) continue;
          hkl.push_back({h, k, l});
          q.push_back(v);
        }
    std::vector<size_t> order(hkl.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return q[x] < q[y]; });
    std::vector<std::array<int32_t, 3>> sorted;
    for (size_t i : order) sorted.push_back(hkl[i]);
    Reflections(sorted, {});
    problem.value(Ph, 1, Pat, True_Scale_Zno);
    Compute_Ordered();
  }
  // The calculated profile with the windows the cycle itself orders, so that
  // the data are cut where the refined model is cut.
  // The profile driver of the pattern's abscissa kind.
  static void Profile_Driver(int32_t n, int32_t& gf, int32_t& lf) {
    if (PATTERN_SETTINGS.Uni(n) == 1) PROFILE_DRIVER_TOF(n, gf, lf);
    else if (PATTERN_SETTINGS.Uni(n) == 2) PROFILE_DRIVER_ED(n, gf, lf);
    else PROFILE_DRIVER_CW(n, gf, lf);
  }
  static void Compute_Ordered() {
    const int32_t keep = RUN_ARRAYS.N_Refined;
    RUN_ARRAYS.N_Refined = 0;
    int32_t gf = 0, lf = 0;
    const int32_t uni = PATTERN_SETTINGS.Uni(Pat);
    for (int32_t k = 1; k <= PHASE_PATTERN_PARAMETERS.NREF_PHASE(Ph, Pat); ++k) {
      if (uni == 1) REFL_PARAMS_TOF(k, Pat, gf, lf);
      else if (uni == 2) REFL_PARAMS_ED(k, Pat, gf, lf);
      else REFL_PARAMS_CW(k, Pat, gf, lf);
    }
    ORDER_POINT_CONTRIBUTIONS(Pat, PATTERN_SETTINGS.NPTS(Pat));
    Profile_Driver(Pat, gf, lf);
    RUN_ARRAYS.N_Refined = keep;
  }
  // A cubic phase (a = 8) with fixed squared structure factors on a
  // time-of-flight pattern of back-to-back exponentials (profile 9) from 9000
  // to 17000 microseconds, Dtt1 5000 microseconds per angstrom, a flat
  // background; the true values are set and the profile computed with the
  // scale that puts the tallest peak near 5000 counts, which is returned.
  static constexpr int32_t Tof_Points = 4000;
  static constexpr float Tof_Sig1 = 30.0f, Tof_Alpha1 = 0.2f, Tof_Beta0 = 0.03f, Tof_Gam1 = 1.5f, Tof_Zero = 5.0f;
  float Build_Time_Of_Flight() {
    problem.arrays(Tof_Points, 40, 30, 20).pattern(Pat, 1, 5000.0f).points(Pat, 9000.0f, 2.0f, Tof_Points);
    problem.phase(Ph, {8.0f, 8.0f, 8.0f, 90, 90, 90}, 14);
    const Reciprocal_Metric g = Metric_Of(Ph);
    for (int32_t j = 0; j < 6; ++j) problem.value(Ph, ps::Cell_A + j, Pat, g[static_cast<size_t>(j)]);
    auto& s = PATTERN_SETTINGS;
    auto& pp = PHASE_PATTERN_PARAMETERS;
    PROFILE_SERVICES.Pref_Orient_TOF = PREF_ORIENT_TOF;
    PHASE_SETTINGS.Jbt(Ph) = 3;
    PHASE_SETTINGS.PHASE_NAME(Ph) = "Synthetic cubic phase";
    Refined_Pattern_Of_One_Phase(9);
    s.PATTERN_PARAMS(9, Pat) = 2.0f * std::sin(0.5f * 2.6179939f);  // bank at 150 degrees
    s.PATTERN_PARAMS(1, Pat) = Tof_Zero;
    problem.value(Ph, 4, Pat, Tof_Sig1).value(Ph, 36, Pat, Tof_Alpha1).value(Ph, 35, Pat, Tof_Beta0);
    problem.value(Ph, 47, Pat, Tof_Gam1).value(Ph, 14, Pat, 0.01f).value(Ph, 37, Pat, 0.002f);
    // Every reflection of the range, in increasing time of flight (d).
    std::vector<std::array<int32_t, 3>> hkl;
    for (int32_t h = 0; h <= 5; ++h)
      for (int32_t k = 0; k <= h; ++k)
        for (int32_t l = 0; l <= k; ++l) {
          const float d = 8.0f / std::sqrt(static_cast<float>(h * h + k * k + l * l));
          if (h > 0 && d > 1.85f && d < 3.35f) hkl.push_back({h, k, l});
        }
    std::sort(hkl.begin(), hkl.end(), [](const auto& x, const auto& y) {
      return x[0] * x[0] + x[1] * x[1] + x[2] * x[2] > y[0] * y[0] + y[1] * y[1] + y[2] * y[2];
    });
    std::vector<float> ff;
    for (size_t k = 0; k < hkl.size(); ++k) ff.push_back(400.0f + 100.0f * static_cast<float>(k % 5));
    Reflections(hkl, ff);
    for (int32_t k = 1; k <= pp.NREF_PHASE(Ph, Pat); ++k) {
      REFLECTION_ARRAYS.REFS(k, 3, Pat) = 300.0f;
      REFLECTION_ARRAYS.CCI(k, Pat) = 0.05f;
    }
    for (int32_t i = 1; i <= Tof_Points; ++i) POINT_ARRAYS.BK(i, Pat) = Background;
    problem.value(Ph, 1, Pat, 1.0f);
    Compute_Ordered();
    float top = 0.0f;
    for (int32_t i = 1; i <= Tof_Points; ++i) top = std::max(top, POINT_ARRAYS.YC(i, Pat));
    EXPECT_GT(top, 0.0f);
    const float true_scale = top > 0.0f ? 5000.0f / top : 1.0f;
    problem.value(Ph, 1, Pat, true_scale);
    Compute_Ordered();
    return true_scale;
  }
  // A background of points (position, height) of pattern Pat: joined by
  // straight lines for a positive sign, by a cubic spline for a negative one.
  static void Background_Points(int32_t sign, const std::vector<float>& pos, const std::vector<float>& height) {
    auto& s = PATTERN_SETTINGS;
    s.Nba(Pat) = static_cast<int32_t>(pos.size());
    s.Nba_Sign(Pat) = sign;
    s.BKG_INTERPOLATED(Pat) = sign > 0;
    for (int32_t k = 1; k <= s.Nba(Pat); ++k) {
      s.BKG_POS(k, Pat) = pos[static_cast<size_t>(k - 1)];
      s.PATTERN_PARAMS(13 + k, Pat) = height[static_cast<size_t>(k - 1)];
    }
  }
  // An additional background profile (MORE 2), amplitude * cos(x/9), with
  // coefficient 1.5 at entry 391.
  static void Background_Profile(float amplitude) {
    auto& s = PATTERN_SETTINGS;
    auto& prof = POINT_ARRAYS.BKG_PROFILE;
    if (!prof.allocated()) prof.allocate(RUN_ARRAYS.MaxPOINT, 1, RUN_ARRAYS.NPATT);
    for (int32_t i = 1; i <= s.NPTS(Pat); ++i) prof(i, 1, Pat) = amplitude * std::cos(POINT_ARRAYS.TXV(i, Pat) / 9.0f);
    s.More(Pat) = 2;
    s.BKG_PROFILE_COUNT(Pat) = 1;
    s.PATTERN_PARAMS(391, Pat) = 1.5f;
  }
  // Refined: 1 scale, 2 U, 3 W, 4 the cell (three metric coefficients), 5
  // eta, 6 the zero shift.
  void Refine_Long() {
    auto& pp = PHASE_PATTERN_PARAMETERS;
    const int32_t slots[] = {1, ps::U, ps::W, ps::Cell_A, ps::Cell_A + 1, ps::Cell_A + 2, ps::Shape1};
    const int32_t numbers[] = {1, 2, 3, 4, 4, 4, 5};
    for (int32_t j = 0; j < 7; ++j) {
      problem.refine(Ph, slots[j], Pat, numbers[j]);
      pp.PHASE_PAR_MULT(Ph, slots[j], Pat) = 1.0f;
      pp.PHASE_CODE(Ph, slots[j], Pat) = 1.0f;
    }
    problem.refine_pattern(1, Pat, 6);
    PATTERN_SETTINGS.PATTERN_CODES(1, Pat) = 1.0f;
    for (int32_t n = 1; n <= 6; ++n) REFINED_PARAMETER_ARRAYS.NAMPAR(n) = rt::fit("P" + std::to_string(n), 50);
  }
  // Observed counts: Poisson deviates of the calculated profile plus the
  // background (seeded), weighted by the true variance.
  static void Add_Poisson_Noise(int32_t seed) {
    zorl::Reset_Random_Saved_State();
    const std::array<int32_t, 2> s{seed, 47};
    rt::random_seed_put(s);
    for (int32_t i = 1; i <= PATTERN_SETTINGS.NPTS(Pat); ++i) {
      const float mean = POINT_ARRAYS.YC(i, Pat) + Background;
      POINT_ARRAYS.Y(i, Pat) = static_cast<float>(zorl::Random_Poisson(mean));
      POINT_ARRAYS.VAR(i, Pat) = mean;
    }
    rt::random_reset();
  }
  void Check_Normal_Equations(int32_t npr, int32_t mode);
  // Runs the cycles on the parameters 1 .. truth.size(): they converge, and
  // every refined value lies within three standard deviations of its truth.
  static void Expect_Convergence_To(const std::vector<float>& truth) {
    const int32_t np = static_cast<int32_t>(truth.size());
    int32_t stopped = 0;
    ITER(stopped, np);
    ASSERT_EQ(stopped, 0);
    EXPECT_TRUE(Contains(File_Lines("job" + std::to_string(Log_Unit)), "Convergence reached at this CYCLE"));
    const auto& r = REFINED_PARAMETER_ARRAYS;
    for (int32_t n = 1; n <= np; ++n) {
      const float t = truth[static_cast<size_t>(n - 1)];
      EXPECT_GT(r.SVALX(n), 0.0f) << "parameter " << n;
      EXPECT_LE(std::fabs(r.VALX(n) - t), 3.0f * r.SVALX(n))
          << "parameter " << n << ": " << r.VALX(n) << " +- " << r.SVALX(n) << ", true " << t;
    }
  }
  using Parameter = testing_support::Fd_Parameter;
  static void Expect_Finite_Difference_Normal_Equations(const std::vector<Parameter>& params);
  static constexpr float True_Scale = 2.6f, True_U = 0.02f, True_W = 0.012f, True_Eta = 0.4f, True_Zero = 0.013f;
  static constexpr float Zno_A = 3.2495f, Zno_C = 5.2069f, True_Z_O = 0.3819f, True_B_Zn = 0.6f, True_B_O = 0.9f;
  static constexpr float True_Scale_Zno = 0.2f;
  static constexpr float Background = 20.0f;
};

// The right-hand side and the normal matrix the engine accumulates for the
// parameters 1 .. params.size() equal those of a central-difference Jacobian
// of the calculated profile, a step h of a parameter moving each of its
// slots by multiplier x h.
inline void Cycle_Test::Expect_Finite_Difference_Normal_Equations(const std::vector<Parameter>& params) {
  const int32_t npar = static_cast<int32_t>(params.size()), npts = PATTERN_SETTINGS.NPTS(Pat);
  RUN_ARRAYS.N_Refined = npar;
  // The windows stay as ordered once, and the point routines' own cut lies
  // beyond them: an edge that moves with a width would add its jump to the
  // difference quotients.
  Cycle_Test::Compute_Ordered();
  PATTERN_SETTINGS.Wdt(Pat) = 1000.0f;
  const auto yc = [&] {
    const int32_t keep = RUN_ARRAYS.N_Refined;
    RUN_ARRAYS.N_Refined = 0;
    int32_t gf = 0, lf = 0;
    PROFILE_DRIVER_CW(Pat, gf, lf);
    RUN_ARRAYS.N_Refined = keep;
    std::vector<double> v(static_cast<size_t>(npts));
    for (int32_t i = 1; i <= npts; ++i) v[static_cast<size_t>(i - 1)] = POINT_ARRAYS.YC(i, Pat);
    return v;
  };
  // The observed profile less the background, weighted by 1/variance.
  testing_support::Fd_Observations obs;
  for (int32_t i = 1; i <= npts; ++i) {
    obs.observed.push_back(static_cast<double>(POINT_ARRAYS.Y(i, Pat)) - POINT_ARRAYS.BK(i, Pat));
    obs.weight.push_back(1.0 / POINT_ARRAYS.VAR(i, Pat));
  }
  // The engine's own accumulation with every derivative formed.
  testing_support::Expect_Finite_Difference_Normal_Equations(params, yc, obs, [] {
    int32_t gf = 0, lf = 0;
    PROFILE_DRIVER_CW(Pat, gf, lf);
  });
}

}  // namespace brovenix::testing
