// The integrated data of a cycle: raw single-crystal intensities of a crystal
// with domains take one scale times the domain fractions (the last one
// dependent) into the normal equations, with a lambda/2 fraction the
// harmonic 2H of each included observation in its own domain.
#include "engine/refinement/integrated_cycle.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/input/reflection_generation.h"
#include "engine/integrated/integrated_intensities.h"
#include "engine/integrated/integrated_statistics.h"
#include "engine/integrated/laue_reflections.h"
#include "engine/integrated/tests/integrated_test_support.h"
#include "engine/refinement/tests/finite_difference_normal_equations.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"

namespace brovenix {
namespace {

constexpr int32_t MaxR = 10;

// F^2 = 100 / (1 + |H|^2) for the purely magnetic phase of the test.
void Magnetic_Double(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const std::array<float, 3>& H, float,
                     float& v, const Mag_SF_Options&) {
  v = 100.0f / (1.0f + H[0] * H[0] + H[1] * H[1] + H[2] * H[2]);
}

class Raw_Intensities_With_Domains : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::Reset_Integrated_Arrays(MaxR);
    INTEGRATED_INTENSITY_SERVICES.reset();
    INTEGRATED_INTENSITY_SERVICES.magnetic = Magnetic_Double;
    RUN_ARRAYS.NPATT = 1;
    RUN_ARRAYS.Domains_Present = true;
    POINT_ARRAYS.IWW.allocate(MaxR, 1);
    POINT_ARRAYS.IWW.fill(1);  // the file of each observation
    auto& P = REFINED_PARAMETER_ARRAYS;
    P.DERIV.allocate(2);
    P.VX.allocate(2);
    P.RJAC.allocate(2, 2);
    P.VX.fill(0.0f);
    P.RJAC.fill(0.0f);
    RUN_ARRAYS.WGHT.allocate(1);
    auto& s = PATTERN_SETTINGS;
    s.Uni(1) = 10;
    s.Pattern_Flag(1) = 1;
    s.W_PAT(1) = 1.0f;
    PHASE_SETTINGS.Jbt(1) = 1;
    PHASE_SETTINGS.N_Domains(1) = 2;
    PHASE_SETTINGS.Phase_Lambda(1, 1) = 1.0f;
    auto& Q = PHASE_PATTERN_PARAMETERS;
    Q.Phase_Contribution(1, 1) = 1;
    Q.Irf(1, 1) = 4;
    Q.RMua(1, 1) = 1.0f;
    for (int32_t j = 6; j <= 8; ++j) Q.PHASE_PAR(1, j, 1) = 0.04f;  // cubic a = 5
    Refined(1, 2.0f, 1);                                              // scale
    Refined(2, 0.3f, 2);                                              // fraction of domain 1
  }
  void TearDown() override {
    INTEGRATED_INTENSITY_SERVICES.reset();
    REFLECTION_ARRAYS.reset();
    POINT_ARRAYS.reset();
    REFINED_PARAMETER_ARRAYS.reset();
  }
  static void Three_Parameters() {
    auto& P = REFINED_PARAMETER_ARRAYS;
    P.DERIV.allocate(3);
    P.VX.allocate(3);
    P.RJAC.allocate(3, 3);
  }
  // The reflection listing exports the calculated value of each group.
  static void Export_Groups() {
    auto& s = PATTERN_SETTINGS;
    s.Ls2(1) = 4, s.Ipr(1) = 0, s.Pattern_To_Plot = 0;
    auto& pts = POINT_ARRAYS;
    for (auto* a : {&pts.Y, &pts.YC, &pts.TXV}) a->allocate(MaxR, 1);
    INTEGRATED_STATISTICS.reset();
  }
  // The listing's values of the first two groups after the cycle's
  // calculation without derivatives.
  static std::vector<double> Listed_Groups() {
    Integrated_Data_Of_Cycle(0);
    List(1);
    return {POINT_ARRAYS.YC(1, 1), POINT_ARRAYS.YC(2, 1)};
  }
  // The cycle's listing of the phase: raw intensities (Uni 10) or
  // integrated data.
  static void List(int32_t phase) {
    if (PATTERN_SETTINGS.Uni(1) == 10) WRITE_SX_REFLECTIONS(1, phase, 2, 0);
    else WRITE_REFLECTIONS(1, phase, 2, 0);
  }
  static void Refined(int32_t slot, float value, int32_t number) {
    PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, slot, 1) = value;
    PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(1, slot, 1) = number;
    PHASE_PATTERN_PARAMETERS.PHASE_PAR_MULT(1, slot, 1) = 1.0f;
  }
  // (h, k, l), domain, observed value and sigma, from the top slot down.
  struct Obs {
    std::array<int32_t, 3> hkl;
    int32_t domain;
    float iobs, sigma;
  };
  static void Observations(const std::vector<Obs>& obs) {
    PHASE_SETTINGS.NREF_SX(1, 1) = static_cast<int32_t>(obs.size());
    int32_t r = MaxR;
    for (const Obs& o : obs) {
      int32_t w = 0;
      ASSERT_TRUE(Pack_Irefs(o.hkl[0], o.hkl[1], o.hkl[2], 1, 1, w));
      auto& R = REFLECTION_ARRAYS;
      R.IREFS(r, 1) = w, R.ICOD(r, 1) = o.domain, R.FOBS(r, 1) = o.iobs, R.SIGM(r, 1) = o.sigma;
      --r;
    }
  }
};

TEST_F(Raw_Intensities_With_Domains, ScaleAndDependentFractionInTheNormalEquations) {
  Observations({{{1, 0, 0}, 1, 60.0f, 2.0f}, {{1, 1, 0}, 2, 40.0f, 2.0f}});
  Integrated_Data_Of_Cycle(2);
  const double f1 = 50.0, f2 = 100.0 / 3.0, w = 0.25;
  // domain 1: 2 x 0.3 x F^2, derivatives 0.3 F^2 (scale) and 2 F^2 (fraction);
  // domain 2: 2 x 0.7 x F^2, derivatives 0.7 F^2 and -2 F^2
  const std::array<double, 2> j1{0.3 * f1, 2.0 * f1}, j2{0.7 * f2, -2.0 * f2};
  const double d1 = 60.0 - 0.6 * f1, d2 = 40.0 - 1.4 * f2;
  const auto& P = REFINED_PARAMETER_ARRAYS;
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(P.VX(i + 1), w * (d1 * j1[i] + d2 * j2[i]), 1e-2) << i;
    for (int32_t k = i; k < 2; ++k) EXPECT_NEAR(P.RJAC(i + 1, k + 1), w * (j1[i] * j1[k] + j2[i] * j2[k]), 1e-1) << i << k;
  }
  EXPECT_FLOAT_EQ(P.RJAC(2, 1), 0.0f);  // only the upper triangle
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.FF(MaxR - 1, 1), static_cast<float>(f2));
}

// Ical = scale x fraction(d) x (F^2(H) + x F^2(2H)) for an included
// observation of domain d, x the refined lambda/2 fraction; an excluded one
// has no harmonic. The listing's calculated values against that formula, the
// normal equations against central differences of them.
TEST_F(Raw_Intensities_With_Domains, LambdaHalfHarmonicOfEachObservationInItsDomain) {
  Three_Parameters();
  Refined(Lambda_Half_Slot, 0.1f, 3);
  Observations({{{1, 0, 0}, 1, 60.0f, 2.0f}, {{2, 0, 0}, 0, 30.0f, 1.0f}, {{1, 1, 0}, 2, 40.0f, 2.0f}});
  Export_Groups();
  const auto calculated = Listed_Groups;
  const auto& Q = PHASE_PATTERN_PARAMETERS;
  const auto formula = [&](int32_t d, double f2, double f2_half) {
    const double x1 = Q.PHASE_PAR(1, 2, 1), fraction = d == 1 ? x1 : 1.0 - x1;
    return Q.PHASE_PAR(1, 1, 1) * fraction * (f2 + Q.PHASE_PAR(1, Lambda_Half_Slot, 1) * f2_half);
  };
  const std::vector<double> y = calculated();
  EXPECT_NEAR(y[0], formula(1, 50.0, 20.0), 1e-4);               // (1 0 0) and (2 0 0)
  EXPECT_NEAR(y[1], formula(2, 100.0 / 3.0, 100.0 / 9.0), 1e-4);  // (1 1 0) and (2 2 0)
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.FF(MaxR - 1, 1), 0.0f);      // the excluded observation
  std::vector<testing_support::Fd_Parameter> params(3);
  auto& Qm = PHASE_PATTERN_PARAMETERS;
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t slot = i == 0 ? 1 : i == 1 ? 2 : Lambda_Half_Slot;
    params[static_cast<size_t>(i)].slots.push_back({&Qm.PHASE_PAR(1, slot, 1), 1.0f});
    params[static_cast<size_t>(i)].least_step = 1.0e-3f;
  }
  const testing_support::Fd_Observations o{{60.0, 40.0}, {0.25, 0.25}};
  testing_support::Expect_Finite_Difference_Normal_Equations(params, calculated, o, [] { Integrated_Data_Of_Cycle(3); },
                                                             2.0e-3);
}

// Phase 1 scatters 100 / (1 + |H|^2), phase 2 30 / (1 + |H|^2).
void Two_Phase_Double(int32_t, int32_t, int32_t f, int32_t, int32_t, int32_t, int32_t, const std::array<float, 3>& H,
                      float, float& v, const Mag_SF_Options&) {
  v = (f == 1 ? 100.0f : 30.0f) / (1.0f + H[0] * H[0] + H[1] * H[1] + H[2] * H[2]);
}

// Twinned crystals of two phases in one raw-intensity pattern (Multiphase):
// every observation is held by phase 1 and calculated with the phase it
// names (its structure, scale and domain fractions); an overlap group joins
// observations of both.
TEST_F(Raw_Intensities_With_Domains, SharedPatternTakesEachObservationsPhase) {
  INTEGRATED_INTENSITY_SERVICES.magnetic = Two_Phase_Double;
  Three_Parameters();
  RUN_ARRAYS.Nph = 2;
  PATTERN_SETTINGS.Multiphase(1) = true;
  auto& ps = PHASE_SETTINGS;
  ps.Jbt(2) = 1, ps.N_Domains(2) = 2, ps.Phase_Lambda(2, 1) = 1.0f;
  auto& Q = PHASE_PATTERN_PARAMETERS;
  Q.Phase_Contribution(2, 1) = 1, Q.Irf(2, 1) = 4, Q.RMua(2, 1) = 1.0f;
  for (int32_t j = 6; j <= 8; ++j) Q.PHASE_PAR(2, j, 1) = 0.04f;
  Q.PHASE_PAR(2, 1, 1) = 3.0f, Q.PHASE_PAR_NUM(2, 1, 1) = 3, Q.PHASE_PAR_MULT(2, 1, 1) = 1.0f;  // scale of phase 2
  Q.PHASE_PAR(2, 2, 1) = 0.6f;                                                              // its domain 1, fixed
  Observations({{{1, 0, 0}, 1, 60.0f, 2.0f}, {{1, 0, 0}, 2, -1.0f, 1.0f}, {{1, 1, 0}, 1, 50.0f, 2.0f}});
  auto& R = REFLECTION_ARRAYS;
  R.Code_ph.allocate(MaxR, 80);
  const int8_t owners[3] = {1, 2, 1};
  for (int32_t i = 0; i < 3; ++i) R.Code_ph(MaxR - i, 1) = owners[i];
  PHASE_SETTINGS.NREF_SX(2, 1) = 0;
  Export_Groups();
  const auto calculated = Listed_Groups;
  const std::vector<double> y = calculated();
  const double x1 = Q.PHASE_PAR(1, 2, 1);
  EXPECT_NEAR(y[0], 2.0 * x1 * 50.0, 1e-4);
  // phase 2 in its domain 2 at (1 0 0), then phase 1 in its domain 1 at (1 1 0)
  EXPECT_NEAR(y[1], 3.0 * 0.4 * 15.0 + 2.0 * x1 * 100.0 / 3.0, 1e-4);
  EXPECT_FLOAT_EQ(R.FF(MaxR - 1, 1), 15.0f);
  std::vector<testing_support::Fd_Parameter> params(3);
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t phase = i == 2 ? 2 : 1, slot = i == 1 ? 2 : 1;
    params[static_cast<size_t>(i)].slots.push_back({&Q.PHASE_PAR(phase, slot, 1), 1.0f});
    params[static_cast<size_t>(i)].least_step = 1.0e-3f;
  }
  const testing_support::Fd_Observations o{{60.0, 50.0}, {0.25, 0.25}};
  testing_support::Expect_Finite_Difference_Normal_Equations(params, calculated, o, [] { Integrated_Data_Of_Cycle(3); },
                                                             2.0e-3);
}

// Two twinned phases of one pattern of raw intensities or integrated data,
// each with its own block and lambda/2 fraction: each phase's listing adds
// the harmonics of its own observations, Ical = scale x fraction(d) x
// (F^2(H) + x F^2(2H)).
TEST_F(Raw_Intensities_With_Domains, EachPhaseListsItsOwnHarmonics) {
  for (const int32_t uni : {10, 0}) {
    SCOPED_TRACE(uni);
    PATTERN_SETTINGS.Uni(1) = uni;
    INTEGRATED_INTENSITY_SERVICES.magnetic = Two_Phase_Double;
    RUN_ARRAYS.Nph = 2;
    auto& ps = PHASE_SETTINGS;
    ps.Jbt(2) = 1, ps.N_Domains(2) = 2, ps.Phase_Lambda(2, 1) = 1.0f;
    auto& Q = PHASE_PATTERN_PARAMETERS;
    Q.Phase_Contribution(2, 1) = 1, Q.Irf(2, 1) = 4, Q.RMua(2, 1) = 1.0f;
    for (int32_t j = 6; j <= 8; ++j) Q.PHASE_PAR(2, j, 1) = 0.04f;
    Q.PHASE_PAR(2, 1, 1) = 3.0f, Q.PHASE_PAR(2, 2, 1) = 0.6f;
    Q.PHASE_PAR(1, Lambda_Half_Slot, 1) = 0.1f, Q.PHASE_PAR(2, Lambda_Half_Slot, 1) = 0.2f;
    // phase 1: (1 0 0) and (1 1 0); phase 2 below: (1 1 0) and (1 1 1)
    Observations({{{1, 0, 0}, 1, 60.0f, 2.0f},
                  {{1, 1, 0}, 2, 40.0f, 2.0f},
                  {{1, 1, 0}, 1, 30.0f, 2.0f},
                  {{1, 1, 1}, 2, 20.0f, 2.0f}});
    ps.NREF_SX(1, 1) = 2, ps.NREF_SX(2, 1) = 2;
    Export_Groups();
    Integrated_Data_Of_Cycle(0);
    struct Listed {
      int32_t phase;
      std::array<double, 2> f2, f2_half;  // of the two groups, F^2 of phase 1
    };
    const std::array<Listed, 2> table{{{1, {100.0 / 2.0, 100.0 / 3.0}, {100.0 / 5.0, 100.0 / 9.0}},
                                       {2, {100.0 / 3.0, 100.0 / 4.0}, {100.0 / 9.0, 100.0 / 13.0}}}};
    for (const Listed& t : table) {
      List(t.phase);
      const double k = t.phase == 1 ? 1.0 : 0.3, x1 = Q.PHASE_PAR(t.phase, 2, 1);
      const double scale = Q.PHASE_PAR(t.phase, 1, 1), x = Q.PHASE_PAR(t.phase, Lambda_Half_Slot, 1);
      for (size_t g = 0; g < 2; ++g) {
        const double fraction = g == 0 ? x1 : 1.0 - x1;
        const double expected = scale * fraction * k * (t.f2[g] + x * t.f2_half[g]);
        EXPECT_NEAR(POINT_ARRAYS.YC(static_cast<int32_t>(g) + 1, 1), expected, 1e-3)
            << "phase " << t.phase << " group " << g;
      }
    }
  }
}

// A phase without domains in a run where phases have them is calculated as
// a twinned one, scale x the fraction slot of each code: its listing shows
// those values, and the normal equations are their derivatives.
TEST_F(Raw_Intensities_With_Domains, PhaseWithoutDomainsListsTheCalculatedScale) {
  for (const int32_t uni : {10, 0}) {
    SCOPED_TRACE(uni);
    PATTERN_SETTINGS.Uni(1) = uni;
    PHASE_SETTINGS.N_Domains(1) = 0;
    auto& Q = PHASE_PATTERN_PARAMETERS;
    Q.PHASE_PAR(1, 3, 1) = 0.5f;  // the fraction slot of code 2
    Observations({{{1, 0, 0}, 1, 60.0f, 2.0f}, {{1, 1, 0}, 2, 40.0f, 2.0f}});
    Export_Groups();
    const std::vector<double> y = Listed_Groups();
    EXPECT_NEAR(y[0], 2.0 * 0.3 * 50.0, 1e-4);
    EXPECT_NEAR(y[1], 2.0 * 0.5 * 100.0 / 3.0, 1e-4);
    std::vector<testing_support::Fd_Parameter> params(2);
    for (int32_t i = 0; i < 2; ++i) {
      params[static_cast<size_t>(i)].slots.push_back({&Q.PHASE_PAR(1, i + 1, 1), 1.0f});
      params[static_cast<size_t>(i)].least_step = 1.0e-3f;
    }
    const testing_support::Fd_Observations o{{60.0, 40.0}, {0.25, 0.25}};
    testing_support::Expect_Finite_Difference_Normal_Equations(params, Listed_Groups, o,
                                                               [] { Integrated_Data_Of_Cycle(2); }, 2.0e-3);
  }
}

}  // namespace
}  // namespace brovenix

namespace brovenix {
namespace {

// The intensities' statistics with the cycle's inversion worked out beside
// them: the same chi-square, bit for bit, and the work beside done once,
// whether the team has two threads or one.
TEST_F(Raw_Intensities_With_Domains, StatisticsWithWorkBesideThem) {
  Observations({{{1, 0, 0}, 1, 60.0f, 2.0f}, {{1, 1, 0}, 2, 40.0f, 2.0f}});
  Integrated_Data_Of_Cycle(2);
  const float alone = Integrated_Chi2_Of_Pattern(1, 1, true);
  EXPECT_GT(alone, 0.0f);
  const int32_t threads = omp_get_max_threads();
  for (const int32_t t : {1, 4}) {
    omp_set_num_threads(t);
    int calls = 0;
    const float beside = Integrated_Chi2_Of_Pattern(1, 1, true, [&calls] { ++calls; });
    EXPECT_EQ(std::memcmp(&beside, &alone, sizeof beside), 0) << t << " threads";
    EXPECT_EQ(calls, 1) << t << " threads";
  }
  // beside on every thread of the team but the one that sums, each member
  // once; on the one thread the run time gives where no region may be active
  // (4 asked), beside as member 0 of 1 after the sums
  const int levels = omp_get_max_active_levels();
  for (const auto& [t, active] : {std::pair{1, true}, {2, true}, {4, true}, {4, false}}) {
    omp_set_num_threads(t);
    omp_set_max_active_levels(active ? levels : 0);
    std::vector<std::atomic<int>> calls(static_cast<size_t>(t));
    std::atomic<int> wrong_count{0};
    const int32_t members = active ? std::max(t - 1, 1) : 1;
    const float beside = Integrated_Chi2_Of_Pattern_Beside_Team(1, 1, true, [&](int32_t member, int32_t count) {
      if (count != members || member < 0 || member >= count) ++wrong_count;
      else ++calls[static_cast<size_t>(member)];
    });
    EXPECT_EQ(std::memcmp(&beside, &alone, sizeof beside), 0) << t << " threads";
    EXPECT_EQ(wrong_count, 0) << t << " threads";
    for (int32_t m = 0; m < members; ++m) EXPECT_EQ(calls[static_cast<size_t>(m)], 1) << t << " threads, member " << m;
  }
  omp_set_max_active_levels(levels);
  omp_set_num_threads(threads);
}

}  // namespace
}  // namespace brovenix
