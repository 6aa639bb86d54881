// Integrated intensities of a real crystal phase (NaCl, neutrons) with
// lambda/2 harmonics: the harmonics' squared structure factors against the
// direct summation of python3-cctbx (the reference of the nuclear structure
// factor, engine/structure_factors/tests/data/structure_factor_reference.csv),
// and the agreement statistics pairing each reflection with its harmonic as
// the normal equations do.
#include <gtest/gtest.h>

#include "engine/annealing/integrated_intensities.h"
#include "engine/annealing/integrated_statistics.h"
#include "engine/annealing/tests/annealing_test_support.h"
#include "engine/input/reflection_generation.h"
#include "engine/profiles/tests/profile_test_support.h"
#include "engine/run/atom_arrays.h"
#include "engine/structure_factors/scattering_tables.h"
#include "runtime/text.h"

namespace brovenix::testing {
namespace {

constexpr int32_t MaxR = Nacl_Search_Test::MaxR;

class Integrated_Crystal : public Nacl_Search_Test {
 protected:
  void SetUp() override {
    Nacl_Search_Test::SetUp();
    INTEGRATED_STATISTICS.reset();
    auto& pp = PHASE_PATTERN_PARAMETERS;
    pp.PHASE_PAR(1, 1, 1) = 2.0f;                 // scale
    pp.PHASE_PAR(1, Lambda_Half_Slot, 1) = 0.1f;  // lambda/2 fraction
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
