// Simulation of single-crystal intensities: NaCl against the python3-cctbx
// reference, the phases that take part (|Irf| 4, or every phase under Cry 4),
// and the untouched values of a phase that does not.
#include "engine/refinement/single_crystal_simulation.h"

#include "engine/integrated/tests/nacl_crystal_test_support.h"

namespace brovenix::testing {
namespace {

using Simulation = Nacl_Crystal_Test;

TEST_F(Simulation, ValuesAgreeWithCctbxAndOnlyIntegratedPhasesTakePart) {
  const float ref[4] = {F2_111, F2_200, F2_222, F2_400};
  struct Case {
    int32_t irf, cry;
    bool simulated;
  } cases[] = {{4, 0, true}, {0, 4, true}, {0, 0, false}, {2, 1, false}};
  for (const Case& c : cases) {
    Reflections({{1, 1, 1, 0, 1}, {2, 0, 0, 0, 1}, {2, 2, 2, 0, 1}, {4, 0, 0, 0, 1}});
    for (int32_t j = 0; j < 4; ++j) REFLECTION_ARRAYS.FF(MaxR - j, 1) = -1.0f, REFLECTION_ARRAYS.CORR(MaxR - j, 1) = 0.5f;
    PHASE_PATTERN_PARAMETERS.Irf(1, 1) = c.irf;
    PATTERN_SETTINGS.Cry = c.cry;
    SIMUL_SX_INTENSITIES(1);
    for (int32_t j = 0; j < 4; ++j) {
      const int32_t r = MaxR - j;
      if (c.simulated) {
        EXPECT_NEAR(REFLECTION_ARRAYS.FF(r, 1), ref[j], 2e-5f * ref[j]) << c.irf << " " << c.cry << " " << j;
        EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.CORR(r, 1), 1.0f);  // no extinction refined
      } else {
        EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.FF(r, 1), -1.0f);
        EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.CORR(r, 1), 0.5f);
      }
    }
  }
}

}  // namespace
}  // namespace brovenix::testing
