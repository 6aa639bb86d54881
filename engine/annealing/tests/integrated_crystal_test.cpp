// Integrated intensities of a real crystal phase (NaCl, neutrons) with
// lambda/2 harmonics: the harmonics' squared structure factors against the
// direct summation of python3-cctbx (the reference of the nuclear structure
// factor, engine/structure_factors/tests/data/structure_factor_reference.csv),
// and the agreement statistics pairing each reflection with its harmonic as
// the normal equations do.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/annealing/integrated_intensities.h"
#include "engine/annealing/integrated_statistics.h"
#include "engine/annealing/tests/annealing_test_support.h"
#include "engine/input/reflection_generation.h"
#include "engine/profiles/tests/profile_test_support.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/point_arrays.h"
#include "engine/run/refined_parameter_arrays.h"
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

// The harmonic codes come from the data file: every used line carries the
// lambda/2 contamination of its own domain, a negative code marks a line seen
// only through its harmonic ((1 0 0) is forbidden in F m -3 m, (2 0 0) at
// lambda/2 is not), code 0 has neither. With x-Lambda/2 refined the normal
// equations see the harmonic of both the (1 1 1) and the (1 0 0) lines.
TEST_F(Integrated_Crystal, HarmonicCodesReadFromTheDataFileReachTheNormalEquations) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("harmonics_" + std::to_string(::getpid()) + ".int");
  const float x = 0.1f, scale = 2.0f;
  char lines[3][80];
  std::snprintf(lines[0], sizeof lines[0], "   1   1   1 %12.4f       1.0000  1\n", scale * (F2_111 + x * F2_222));
  std::snprintf(lines[1], sizeof lines[1], "   1   0   0 %12.4f       1.0000 -1\n", scale * x * F2_200 + 1.0f);
  std::snprintf(lines[2], sizeof lines[2], "   2   0   0 %12.4f       1.0000  0\n", 5.0f);
  std::ofstream(file) << "NaCl with lambda/2\n(3i4,2f13.4,i3,4f8.4)\n!  Lambda  Itypdata  iPow \n  1.0000       0       0\n"
                      << lines[0] << lines[1] << lines[2];
  PHASE_SETTINGS.HKL_FILE(1, 1) = rt::fit(file.string(), 512);
  READ_INTEGRATED(1, 1);
  std::filesystem::remove(file);
  ASSERT_EQ(PHASE_SETTINGS.NREF_SX(1, 1), 3);
  const auto& R = REFLECTION_ARRAYS;
  const int32_t icod[3] = {1, 0, 0}, iww[3] = {1, 1, 0};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(R.ICOD(MaxR - i, 1), icod[i]) << i;
    EXPECT_EQ(POINT_ARRAYS.IWW(MaxR - i, 1), iww[i]) << i;
  }
  // the only observed used reflection is (1 1 1)
  EXPECT_EQ(PHASE_SETTINGS.Nobserv(1, 1), 1);

  PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(1, Lambda_Half_Slot, 1) = 1;
  PHASE_PATTERN_PARAMETERS.PHASE_PAR_MULT(1, Lambda_Half_Slot, 1) = 1.0f;
  CALC_INTEGRATED_INT(1, 1);
  // the (1 0 0) line has no value of its own; the two harmonics lie below the block
  EXPECT_FLOAT_EQ(R.FF(MaxR - 1, 1), 0.0f);
  EXPECT_NEAR(R.FF(MaxR - 4, 1), F2_222, 2e-5f * F2_222);
  EXPECT_NEAR(R.FF(MaxR - 5, 1), F2_200, 2e-5f * F2_200);
  // d(Gcalc)/dx = scale F2(2h): (1 1 1) fits exactly, (1 0 0) is one sigma low
  const auto& rp = REFINED_PARAMETER_ARRAYS;
  EXPECT_NEAR(rp.VX(1), scale * F2_200, 1e-3f * scale * F2_200);
  const float a = scale * F2_222, b = scale * F2_200;
  EXPECT_NEAR(rp.RJAC(1, 1), a * a + b * b, 1e-4f * (a * a + b * b));
}

}  // namespace
}  // namespace brovenix::testing
