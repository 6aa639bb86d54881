// The listing writer's last checks correct starting values of an
// integrated-intensity phase whose trial ratio of observed to calculated sums
// is off by more than 50 %: its refined scale factors, or, with the scale
// fixed, the refined moments of its magnetic atoms by the square root.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/input/reflection_generation.h"
#include "engine/integrated/integrated_intensities.h"
#include "engine/integrated/tests/integrated_test_support.h"
#include "engine/listing/listing_writer.h"
#include "engine/profiles/tests/profile_test_support.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_files.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

constexpr int32_t MaxR = 10;

// the magnetic part of every reflection: 50
void Fifty(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const std::array<float, 3>&, float, float& v,
           const Mag_SF_Options&) {
  v = 50.0f;
}

class Scale_Correction : public testing::Profile_Test {
 protected:
  // the listing the checks write to, in the temporary folder rather than the
  // folder the tests are run from
  const std::string listing_ = testing::Scratch_Path("scale_correction") + ".out";

  void SetUp() override {
    Profile_Test::SetUp();
    ATOM_ARRAYS.reset();
    WRITE_OUT_MOD.reset();
    INTEGRATED_INTENSITY_SERVICES.reset();
    INTEGRATED_INTENSITY_SERVICES.magnetic = Fifty;
    problem.arrays(2 * MaxR, MaxR, 4, 3).pattern(1, 0, 1.0f);
    RUN_ARRAYS.Nph = 1;
    auto& R = REFLECTION_ARRAYS;
    PATTERN_SETTINGS.Cry = 1;
    PHASE_PATTERN_PARAMETERS.Irf(1, 1) = 4;
    PHASE_PATTERN_PARAMETERS.RMua(1, 1) = 1.0f;
    PHASE_SETTINGS.Phase_Lambda(1, 1) = 1.0f;
    for (int32_t j = 6; j <= 8; ++j) PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, j, 1) = 0.04f;
    PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 1, 1) = 2.0f;
    // one reflection observed four times its calculated value 2 x 50
    PHASE_SETTINGS.NREF_SX(1, 1) = 1;
    int32_t w = 0;
    ASSERT_TRUE(Pack_Irefs(1, 0, 0, 1, 1, w));
    R.IREFS(MaxR, 1) = w, R.ICOD(MaxR, 1) = 1, R.FOBS(MaxR, 1) = 400.0f, R.SIGM(MaxR, 1) = 1.0f;
    rt::open(Listing_Unit, rt::Open{.file = listing_, .status = rt::Status::Replace});
  }
  void TearDown() override {
    rt::close(Listing_Unit);
    std::remove(listing_.c_str());
    INTEGRATED_INTENSITY_SERVICES.reset();
    ATOM_ARRAYS.reset();
    Profile_Test::TearDown();
  }
};

TEST_F(Scale_Correction, RefinedScalesAreMultiplied) {
  auto& pp = PHASE_PATTERN_PARAMETERS;
  PHASE_SETTINGS.Jbt(1) = 10;  // crystal and magnetic, no atoms: the double's 50 only
  PHASE_SETTINGS.MagMat(1) = 1;
  pp.PHASE_PAR_NUM(1, 1, 1) = 1;
  pp.PHASE_PAR(1, 2, 1) = 3.0f;  // code 2, refined
  pp.PHASE_PAR_NUM(1, 2, 1) = 2;
  pp.PHASE_PAR(1, 3, 1) = 5.0f;  // code 3, fixed
  RUN_ARRAYS.N_Refined = 2;
  Final_Checks();
  EXPECT_FLOAT_EQ(pp.PHASE_PAR(1, 1, 1), 8.0f);
  EXPECT_FLOAT_EQ(pp.PHASE_PAR(1, 2, 1), 12.0f);
  EXPECT_FLOAT_EQ(pp.PHASE_PAR(1, 3, 1), 5.0f);
}

TEST_F(Scale_Correction, FixedScaleMovesTheRefinedMoments) {
  PHASE_SETTINGS.Jbt(1) = 1;
  PHASE_SETTINGS.Nat(1) = 1;
  auto& a = ATOM_ARRAYS;
  a.Mag(1) = 1;
  a.ATOM_PAR(1, 6) = 1.5f;
  a.ATOM_NUM(1, 6) = 1;
  a.ATOM_PAR(1, 7) = 1.0f;  // not refined
  RUN_ARRAYS.N_Refined = 1;
  Final_Checks();
  EXPECT_FLOAT_EQ(a.ATOM_PAR(1, 6), 3.0f);
  EXPECT_FLOAT_EQ(a.ATOM_PAR(1, 7), 1.0f);
  EXPECT_FLOAT_EQ(PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 1, 1), 2.0f);
}

// a ratio within 50 % changes nothing
TEST_F(Scale_Correction, SmallRatioLeavesTheScale) {
  PHASE_SETTINGS.Jbt(1) = 10;
  PHASE_SETTINGS.MagMat(1) = 1;
  PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(1, 1, 1) = 1;
  REFLECTION_ARRAYS.FOBS(MaxR, 1) = 140.0f;
  RUN_ARRAYS.N_Refined = 1;
  Final_Checks();
  EXPECT_FLOAT_EQ(PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 1, 1), 2.0f);
}

}  // namespace
}  // namespace brovenix
