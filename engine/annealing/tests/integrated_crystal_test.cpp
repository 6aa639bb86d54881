// Integrated intensities of a real crystal phase (NaCl, neutrons) with
// lambda/2 harmonics: the harmonics' squared structure factors against the
// direct summation of python3-cctbx (the reference of the nuclear structure
// factor, engine/structure_factors/tests/data/structure_factor_reference.csv),
// and the agreement statistics pairing each reflection with its harmonic as
// the normal equations do.
#include <gtest/gtest.h>

#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/annealing/integrated_intensities.h"
#include "engine/annealing/integrated_statistics.h"
#include "engine/input/reflection_generation.h"
#include "engine/profiles/tests/profile_test_support.h"
#include "engine/run/atom_arrays.h"
#include "engine/structure_factors/scattering_tables.h"
#include "runtime/text.h"

namespace brovenix::testing {
namespace {

// |F|^2 of the reference (NaCl, a = 5.64, B(Na) 1.2, B(Cl) 1.0, neutrons)
constexpr float F2_111 = 5.42909056f, F2_200 = 26.1170942f, F2_222 = 22.8738011f, F2_400 = 21.4069735f;
constexpr int32_t MaxR = 40;

class Integrated_Crystal : public Profile_Test {
 protected:
  void SetUp() override {
    Profile_Test::SetUp();
    ATOM_ARRAYS.reset();
    SCATT_TABLES.reset();
    INTEGRATED_STATISTICS.reset();
    problem.arrays(60, MaxR, 5, 3).pattern(1, 0, 1.0f).phase(1, {5.64f, 5.64f, 5.64f, 90, 90, 90}, 14);
    auto& ps = PHASE_SETTINGS;
    zorl::Set_SpaceGroup("F m -3 m", ps.PHASE_SPG(1));
    const zorl::SPACE_GROUP_TYPE& g = ps.PHASE_SPG(1);
    ps.Nsym(1) = g.Num_Reduced_Ops;
    ps.Cen(1) = g.Centre_Code == 2 ? 2 : 1;
    ps.SF_FACTOR(1) = static_cast<float>(ps.Cen(1) * g.Num_Lattice_Points);
    ps.SF_FACTOR_SQ(1) = ps.Cen(1) * g.Num_Lattice_Points * ps.Cen(1) * g.Num_Lattice_Points;
    ps.Nat(1) = 2;
    const char* labels[2] = {"Na", "Cl"};
    const float b[2] = {1.2f, 1.0f};
    for (int32_t a = 1; a <= 2; ++a) {
      ATOM_ARRAYS.ATOM_LABEL(a) = rt::fit(labels[a - 1], 6);
      ATOM_ARRAYS.Typ(a) = rt::fit(labels[a - 1], 4);
      for (int32_t c = 1; c <= 3; ++c) ATOM_ARRAYS.ATOM_PAR(a, c) = a == 1 ? 0.0f : 0.5f;
      ATOM_ARRAYS.ATOM_PAR(a, 4) = b[a - 1];
      ATOM_ARRAYS.ATOM_PAR(a, 5) = 4.0f / 192;
      ATOM_ARRAYS.N_t(a) = 2;
    }
    auto& pp = PHASE_PATTERN_PARAMETERS;
    pp.Jtyp(1, 1) = 1;
    SET_SCATT_SPECIES(1, 1, 2, 0, 3, 1);
    pp.Irf(1, 1) = 4;
    pp.RMua(1, 1) = 1.0f;
    ps.Phase_Lambda(1, 1) = 1.0f;
    const Reciprocal_Metric m = Metric_Of(1);
    for (int32_t j = 0; j < 6; ++j) pp.PHASE_PAR(1, 6 + j, 1) = m[static_cast<size_t>(j)];
    pp.PHASE_PAR(1, 1, 1) = 2.0f;                 // scale
    pp.PHASE_PAR(1, Lambda_Half_Slot, 1) = 0.1f;  // lambda/2 fraction
    PATTERN_SETTINGS.W_PAT(1) = 1.0f;
  }
  // (1 1 1) and (2 0 0) in file order, each with a harmonic of code 1.
  void Reflections(float g111, float g200) {
    PHASE_SETTINGS.NREF_SX(1, 1) = 2;
    const int32_t hkl[2][3] = {{1, 1, 1}, {2, 0, 0}};
    const float gobs[2] = {g111, g200};
    auto& R = REFLECTION_ARRAYS;
    for (int32_t i = 0; i < 2; ++i) {
      const int32_t r = MaxR - i;
      int32_t w = 0;
      ASSERT_TRUE(Pack_Irefs(hkl[i][0], hkl[i][1], hkl[i][2], 1, 1, w));
      R.IREFS(r, 1) = w, R.ICOD(r, 1) = 1, R.FOBS(r, 1) = gobs[i], R.SIGM(r, 1) = 1.0f;
      POINT_ARRAYS.IWW(r, 1) = 1;
    }
  }
};

TEST_F(Integrated_Crystal, HarmonicsAgreeWithCctbx) {
  Reflections(10.0f, 10.0f);
  CALC_INTEGRATED_INT(1, 0);
  const auto& R = REFLECTION_ARRAYS;
  EXPECT_NEAR(R.FF(MaxR, 1), F2_111, 2e-5f * F2_111);
  EXPECT_NEAR(R.FF(MaxR - 1, 1), F2_200, 2e-5f * F2_200);
  // the harmonics below the block (two rows), in the order of the walk
  EXPECT_NEAR(R.FF(MaxR - 3, 1), F2_222, 2e-5f * F2_222);
  EXPECT_NEAR(R.FF(MaxR - 4, 1), F2_400, 2e-5f * F2_400);
}

// Observations one sigma above scale * (F^2 + x F^2(2h)): the statistics
// find each reflection's own harmonic, so the chi-square is 2 / 2.
TEST_F(Integrated_Crystal, StatisticsPairEachReflectionWithItsHarmonic) {
  Reflections(2.0f * (F2_111 + 0.1f * F2_222) + 1.0f, 2.0f * (F2_200 + 0.1f * F2_400) - 1.0f);
  PHASE_SETTINGS.Nobserv(1, 1) = 2;
  CALC_INTEGRATED_INT(1, 0);
  WRITE_REFLECTIONS(1, 1, 2, 1);
  EXPECT_NEAR(PHASE_SETTINGS.Chi2_Intens(1, 1), 1.0f, 1e-3f);
  EXPECT_EQ(INTEGRATED_STATISTICS.N_eff, 2);
}

}  // namespace
}  // namespace brovenix::testing
