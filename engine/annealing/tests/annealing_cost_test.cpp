// The cost of a trial configuration: R-factor and reduced chi-square against
// NaCl intensities whose calculated values are the python3-cctbx reference,
// overlap groups, unused reflections, the analytic scale and the plot layout.
#include "engine/annealing/annealing_cost.h"

#include <cmath>

#include "engine/annealing/annealing_tables.h"
#include "engine/integrated/tests/nacl_crystal_test_support.h"
#include "engine/structure_factors/magnetic_structure_factors.h"

namespace brovenix::testing {

class Cost : public Nacl_Crystal_Test {
 protected:
  float Evaluate(float sum_obs, bool plot = false) {
    SETUP_SF_TABLES(1, 1, 0, MaxR, First(), SA_Phase_Metric(1, 1));
    float cost = -1.0f;
    SA_COST(1, 1, 0, MaxR, First(), sum_obs, cost, plot);
    return cost;
  }
};

namespace {

TEST_F(Cost, RFactorAgainstTheReference) {
  PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 1, 1) = 2.0f;
  Reflections({{1, 1, 1, 12.0f, 1}, {2, 0, 0, 50.0f, 1}, {2, 2, 2, 46.0f, 1}});
  const float obs = 12.0f + 50.0f + 46.0f;
  const float expected =
      100.0f * (std::fabs(12.0f - 2 * F2_111) + std::fabs(50.0f - 2 * F2_200) + std::fabs(46.0f - 2 * F2_222)) / obs;
  EXPECT_NEAR(Evaluate(obs), expected, 1e-3f);
  EXPECT_NEAR(REFLECTION_ARRAYS.FF(MaxR - 1, 1), F2_200, 2e-5f * F2_200);
  // the observed values of the true structure give 0
  Reflections({{1, 1, 1, 2 * F2_111, 1}, {2, 0, 0, 2 * F2_200, 1}});
  EXPECT_NEAR(Evaluate(2 * (F2_111 + F2_200)), 0.0f, 1e-3f);
}

// A rigid-body phase whose atoms are all free is scored like the crystal
// phase: the cost dispatches it to the rigid-body structure factor.
TEST_F(Cost, RigidBodyPhaseOfFreeAtoms) {
  PHASE_SETTINGS.Jbt(1) = 4;
  Reflections({{1, 1, 1, F2_111, 1}, {2, 0, 0, F2_200, 1}});
  EXPECT_NEAR(Evaluate(F2_111 + F2_200), 0.0f, 1e-2f);
  EXPECT_NEAR(REFLECTION_ARRAYS.FF(MaxR - 1, 1), F2_200, 1e-4f * F2_200);
}

// A magnetic phase (Jbt 1): the cost takes the annealing form of the
// Fourier-coefficient member with the form factors of the table, which must
// give the value of the least-squares member.
TEST_F(Cost, MagneticPhaseMatchesTheLeastSquaresMember) {
  auto& ps = PHASE_SETTINGS;
  ps.Jbt(1) = 1;
  for (int32_t o = 1; o <= ps.Nsym(1); ++o) ps.MagMatIndex(1, o, 1) = 1;  // every operator keeps the moment
  SCATT_TABLES.SCATT_DATA(1, 3, 1) = 0.9f, SCATT_TABLES.SCATT_DATA(2, 3, 1) = 0.5f;  // <j0> = 0.9 exp(-0.5 s2) + 0.1
  SCATT_TABLES.SCATT_DATA(7, 3, 1) = 0.1f;
  ATOM_ARRAYS.ATOM_SPECIES(1, 2, 1) = 3;
  ATOM_ARRAYS.N_t(1) = 1, ATOM_ARRAYS.Mag(1) = 1;
  ATOM_ARRAYS.ATOM_PAR(1, 8) = 2.0f;  // moment along c
  ps.Nat(1) = 1;                       // Na alone
  Reflections({{1, 1, 0, 1.0f, 1}, {2, 1, 0, 1.0f, 1}});
  Evaluate(1.0f);
  for (int32_t j : {MaxR, MaxR - 1}) {
    const auto H = SA_Scattering_Vector(1, j, 1);
    const float u = REFLECTION_ARRAYS.REFS(j, 4, 1);
    float ls = -1.0f;
    MAG_SF_KVEC(1, j, 1, ps.Nsym(1), 1, 0, ps.Cen(1), H, u * u, ls);
    EXPECT_GT(ls, 0.0f);
    EXPECT_NEAR(REFLECTION_ARRAYS.FF(j, 1), ls, 1e-5f * ls) << j;
    EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.FMAG(j, 1), REFLECTION_ARRAYS.FF(j, 1));
  }
}

TEST_F(Cost, GroupsUnusedAndTrailingReflections) {
  // (111) passes its value to (200) (one group); (222) is not used; the
  // trailing (400) group never closes
  Reflections({{1, 1, 1, -1.0f, 1}, {2, 0, 0, 40.0f, 1}, {2, 2, 2, 5.0f, 1, 0}, {4, 0, 0, -1.0f, 1}});
  EXPECT_NEAR(Evaluate(40.0f), 100.0f * std::fabs(40.0f - F2_111 - F2_200) / 40.0f, 1e-3f);
  // an unused reflection inside a group is left out of its sum
  Reflections({{1, 1, 1, -1.0f, 1}, {2, 2, 2, -1.0f, 1, 0}, {2, 0, 0, 40.0f, 1}});
  EXPECT_NEAR(Evaluate(40.0f), 100.0f * std::fabs(40.0f - F2_111 - F2_200) / 40.0f, 1e-3f);
}

TEST_F(Cost, AnalyticScaleMultipliesEveryScaleSlot) {
  PATTERN_SETTINGS.Nscalef = 1;
  auto& pp = PHASE_PATTERN_PARAMETERS;
  pp.PHASE_PAR(1, 2, 1) = 0.5f;   // code 2
  pp.PHASE_PAR(1, 38, 1) = 0.25f; // code 24
  Reflections({{1, 1, 1, 3 * F2_111, 1}, {2, 0, 0, 3 * F2_200, 1}});
  EXPECT_NEAR(Evaluate(3 * (F2_111 + F2_200)), 0.0f, 1e-3f);
  EXPECT_NEAR(pp.PHASE_PAR(1, 1, 1), 3.0f, 1e-5f);
  EXPECT_NEAR(pp.PHASE_PAR(1, 2, 1), 1.5f, 1e-5f);
  EXPECT_NEAR(pp.PHASE_PAR(1, 38, 1), 0.75f, 1e-5f);
  EXPECT_FLOAT_EQ(pp.PHASE_PAR(1, 35, 1), 0.0f);  // the lambda/2 fraction is no scale
}

TEST_F(Cost, ReducedChiSquareByWeightingScheme) {
  PATTERN_SETTINGS.SA_PROFILE_FLAG = true;
  Reflections({{1, 1, 1, F2_111 + 2.0f, 2.0f}, {2, 0, 0, F2_200 - 3.0f, 1.0f}, {2, 2, 2, F2_222, 1.0f}});
  PHASE_SETTINGS.Npar_Phase(1) = 1;  // 3 observations - 1 parameter
  EXPECT_NEAR(Evaluate(1.0f), (1.0f + 9.0f) / 2.0f, 1e-3f);
  PATTERN_SETTINGS.Iwg(1) = 1;
  PHASE_SETTINGS.MeanVariance(1, 1) = 4.0f;
  EXPECT_NEAR(Evaluate(1.0f), (4.0f + 9.0f) / 4.0f / 2.0f, 1e-3f);
  // no reflection: 0 over the degrees of freedom
  float cost = -1.0f;
  SA_COST(1, 1, 0, MaxR - 3, MaxR, 1.0f, cost);
  EXPECT_FLOAT_EQ(cost, 0.0f);
}

// A profile point sums its reflections from the lowest slot up with the
// coefficients taken in reverse, plus its background.
TEST_F(Cost, ProfilePointsAgainstTheirReflections) {
  Reflections({{1, 1, 1, 1.0f, 1}, {2, 0, 0, 1.0f, 1}});
  PATTERN_SETTINGS.Ipr(1) = -1;
  PROFILE_POINT_TYPE p;
  p.N_contrib = 2, p.Slot_last = MaxR - 1, p.Slot_first = MaxR;
  p.Coef = {0.5f, 0.25f};  // (1 1 1) at MaxR takes 0.5, (2 0 0) at MaxR - 1 takes 0.25
  p.Bck = 3.0f, p.Pos = 12.5f;
  const float calc = 0.5f * F2_111 + 0.25f * F2_200 + 3.0f;
  p.Yobs = calc + 2.0f;
  p.Var = 4.0f;
  POINT_ARRAYS.PROFILE_POINTS.allocate(1);
  POINT_ARRAYS.PROFILE_POINTS(1) = p;
  POINT_ARRAYS.NPROFILE_POINTS = 1;
  EXPECT_NEAR(Evaluate(1.0f, true), 100.0f * 2.0f / p.Yobs, 1e-3f);
  EXPECT_NEAR(POINT_ARRAYS.PROFILE_POINTS(1).Ycalc, calc, 1e-4f);
  EXPECT_FLOAT_EQ(POINT_ARRAYS.TXV(1, 1), 12.5f);
  PATTERN_SETTINGS.SA_PROFILE_FLAG = true;
  PATTERN_SETTINGS.Nre = 0;  // 1 point, 0 parameters
  EXPECT_NEAR(Evaluate(1.0f), 4.0f / 4.0f, 1e-3f);
  // the weighting formula (b = 2, f = 1/2): a negative observation enters
  // its P as zero, so P = calc / 2 and the variance is 4 + calc
  PATTERN_SETTINGS.Iwg(1) = 3;
  RUN_ARRAYS.WGHT.allocate(1);
  RUN_ARRAYS.WGHT(1) = WGHT_Record{0, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.5f};
  POINT_ARRAYS.PROFILE_POINTS(1).Yobs = -5.0f;
  const float chi = (calc + 5.0f) * (calc + 5.0f) / (4.0f + calc);
  EXPECT_NEAR(Evaluate(1.0f), chi, 1e-4f * chi);
  RUN_ARRAYS.WGHT.deallocate();
}

TEST_F(Cost, PlotLaysOutOneValuePerGroup) {
  Reflections({{1, 1, 1, -1.0f, 1}, {2, 0, 0, 40.0f, 1}, {2, 2, 2, 20.0f, 1}});
  Evaluate(60.0f, true);
  EXPECT_EQ(PATTERN_SETTINGS.NPTS(1), 2);
  EXPECT_NEAR(POINT_ARRAYS.YC(1, 1), F2_111 + F2_200, 1e-3f);
  EXPECT_FLOAT_EQ(POINT_ARRAYS.Y(2, 1), 20.0f);
  EXPECT_FLOAT_EQ(POINT_ARRAYS.TXV(2, 1), REFLECTION_ARRAYS.REFS(MaxR - 2, 4, 1));
}

}  // namespace
}  // namespace brovenix::testing
