// The stages reach the older build's asymmetric shape when brovenix32 runs:
// a kind-7 peak of the profile stage equals the library's older value.
#include <gtest/gtest.h>

#include "crystlib/numerics/zorl_pseudo_voigt_asym.h"
#include "engine/profiles/profile_shapes.h"
#include "engine/profiles/tests/profile_test_support.h"
#include "engine/run/run_mode.h"

namespace brovenix::testing {
namespace {

constexpr int32_t N = 1, Ph = 1;

class Older_Build_Stages : public Profile_Test {
 protected:
  // The test switches Run_Mode.BROVENIX32, a global that would otherwise carry over into later
  // tests.
  void TearDown() override {
    Run_Mode.reset();
    Profile_Test::TearDown();
  }
};

TEST_F(Older_Build_Stages, AsymmetricPeakTakesTheRunningBuildsShape) {
  // The library shapes are called directly below, before any call of PROFILE_VALUE, so their
  // quadrature must be set up here.
  if (!zorl::Quadrature_Ready) zorl::Init_Asym_Quadrature();
  PROFILE_STATE_Type& s = PROFILE_STATE;
  const float pos = 89.98f, eta = 0.4f, fwhm = 0.2f, s_l = 0.02f, d_l = 0.015f;
  bool differ = false;
  for (float delta : {-0.28f, -0.08f, 0.0f, 0.12f}) {
    SCOPED_TRACE(delta);
    // Indexed by the older flag: want[0] is the current shape and want[1] the older build's.
    float want[2] = {};
    for (bool older : {false, true}) {
      float d1, d2, d3, d4, d5;
      (older ? zorl::Pseudo_Voigt_Asym_Older_Build : zorl::Pseudo_Voigt_Asym)(
          eta, fwhm, s_l, d_l, pos + delta, pos, d1, d2, d3, d4, d5, want[older], 1, 0);
    }
    differ = differ || want[0] != want[1];
    for (bool older : {false, true}) {
      Run_Mode.BROVENIX32 = older;
      s.PHASE_NO = Ph;
      SHAPE_ETA(N, Ph) = eta;
      s.FWHM = fwhm;
      s.ASYM_ON = true;
      s.ASYM_MODE = 0;
      s.SL_CUR = s_l;
      s.DL_CUR = d_l;
      s.POS_PEAK = pos;
      s.POS_POINT = pos + delta;
      // Must equal POS_POINT minus POS_PEAK, since the state is filled by hand.
      s.DELTA = delta;
      // Exact equality is meant: the stage should reach the same function with the same arguments.
      EXPECT_EQ(PROFILE_VALUE(N, 7, 0.0f, pos), want[older]) << (older ? "brovenix32" : "brovenix");
    }
  }
  // At least one offset must separate the shapes; otherwise the checks above would pass even if
  // BROVENIX32 were ignored.
  EXPECT_TRUE(differ) << "the cases do not tell the two shapes apart";
}

}  // namespace
}  // namespace brovenix::testing
