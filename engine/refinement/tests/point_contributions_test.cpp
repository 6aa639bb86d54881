// The contributing reflections of each point: windows, excluded regions,
// the first-point rule, the overlap limit and the stops.
#include "engine/refinement/point_contributions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/refinement/tests/refinement_test_support.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/point_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/structure_factors/superspace_phase_records.h"
#include "runtime/stop.h"

namespace brovenix::testing {
namespace {

class Contributions_Test : public Refinement_Test {
 protected:
  static constexpr int32_t Points = 21;  // 2theta 10 .. 30 in steps of 1
  void SetUp() override {
    Refinement_Test::SetUp();
    POINT_ARRAYS.reset();
    REFLECTION_ARRAYS.reset();
    PHASE_PATTERN_PARAMETERS.reset();
    RUN_ARRAYS.MaxREFLX = 1000;
    RUN_ARRAYS.MaxOVERL = 2;
    RUN_ARRAYS.Nph = 1;
    POINT_ARRAYS.TXV.allocate(Points, 1);
    POINT_ARRAYS.KR.allocate(Points, 1);
    REFLECTION_ARRAYS.REFS.allocate(RUN_ARRAYS.MaxREFLX, 6, 1);
    REFLECTION_ARRAYS.IREFS.allocate(RUN_ARRAYS.MaxREFLX, 1);
    REFLECTION_ARRAYS.HALFL.allocate(RUN_ARRAYS.MaxREFLX, 1);
    auto& s = PATTERN_SETTINGS;
    s.Thmin(1) = 10.0f;
    s.Step(1) = 1.0f;
    s.Thmax(1) = 30.0f;
    s.CONSTANT_STEP(1) = 1;
    s.Wdt(1) = 2.0f;
    s.AsyLim(1) = 90.0f;
    for (int32_t i = 1; i <= Points; ++i) POINT_ARRAYS.TXV(i, 1) = 10.0f + static_cast<float>(i - 1);
  }
  void TearDown() override {
    POINT_ARRAYS.reset();
    REFLECTION_ARRAYS.reset();
    PHASE_PATTERN_PARAMETERS.reset();
    Refinement_Test::TearDown();
  }
  // Reflections of phase 1 at the given positions, all of FWHM hw.
  static void Reflections(std::initializer_list<float> positions, float hw = 0.5f) {
    int32_t f = 0;
    for (float x : positions) {
      ++f;
      REFLECTION_ARRAYS.REFS(f, 1, 1) = hw;
      REFLECTION_ARRAYS.REFS(f, 2, 1) = x;
      REFLECTION_ARRAYS.REFS(f, 4, 1) = 2.0f;
      REFLECTION_ARRAYS.IREFS(f, 1) = (1 << 27) + (128 << 16) + (128 << 8) + 129;
    }
    PHASE_PATTERN_PARAMETERS.NREF_PHASE(1, 1) = f;
  }
  static std::pair<int64_t, int64_t> Pair(int32_t j) {
    const int64_t w = POINT_ARRAYS.KR(j, 1);
    return {w % RUN_ARRAYS.MaxREFLX, w / RUN_ARRAYS.MaxREFLX};
  }
};

TEST_F(Contributions_Test, WindowsExcludedRegionsAndFirstPointRule) {
  // Window of a reflection: position -/+ 2 x 0.5, so 3 points. Reflection 1
  // lies wholly below the pattern, reflection 4 wholly above it.
  Reflections({2.0f, 15.0f, 16.0f, 40.0f});
  auto& s = PATTERN_SETTINGS;
  s.Nex(1) = 2;
  s.LowT(1, 1) = 24.4f;
  s.HighT(1, 1) = 25.6f;  // points 15 and 16 (24 and 25 ... nearest)
  s.LowT(2, 1) = 0.0f;
  s.HighT(2, 1) = 5.0f;  // wholly before the pattern: skipped
  ORDER_POINT_CONTRIBUTIONS(1, Points);
  EXPECT_EQ(Pair(4), std::make_pair(int64_t{0}, int64_t{0}));  // 13: no reflection
  EXPECT_EQ(Pair(5), std::make_pair(int64_t{1}, int64_t{2}));  // 14: first-point rule sets first = 1
  EXPECT_EQ(Pair(6), std::make_pair(int64_t{2}, int64_t{3}));  // 15: the rule acts once only
  EXPECT_EQ(Pair(7), std::make_pair(int64_t{2}, int64_t{3}));  // 16
  EXPECT_EQ(Pair(8), std::make_pair(int64_t{3}, int64_t{3}));  // 17
  EXPECT_EQ(POINT_ARRAYS.KR(15, 1), RUN_ARRAYS.MaxREFLX);     // excluded
  EXPECT_EQ(POINT_ARRAYS.KR(16, 1), RUN_ARRAYS.MaxREFLX);
  EXPECT_EQ(Pair(Points), std::make_pair(int64_t{4}, int64_t{4}));  // beyond the last point: marks it
  EXPECT_EQ(Pair(Points - 1), std::make_pair(int64_t{0}, int64_t{0}));
}

// A window sits where the point routines put the peak: the phase's own zero
// only with its Ph_Shift switch, SyCos with cos 2theta for a pattern of
// perpendicular and parallel displacement (window 2 x 0.5 on each side).
TEST_F(Contributions_Test, WindowsFollowThePeakPositionTerms) {
  Reflections({20.0f});
  auto& s = PATTERN_SETTINGS;
  auto& ph = PHASE_SETTINGS;
  PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 95, 1) = 3.0f;
  ORDER_POINT_CONTRIBUTIONS(1, Points);
  EXPECT_EQ(Pair(11), std::make_pair(int64_t{1}, int64_t{1}));  // 20: the switch is off
  EXPECT_EQ(Pair(14), std::make_pair(int64_t{0}, int64_t{0}));
  ph.Ph_Shift(1, 1) = 1;
  ORDER_POINT_CONTRIBUTIONS(1, Points);
  EXPECT_EQ(Pair(14), std::make_pair(int64_t{1}, int64_t{1}));  // 23
  EXPECT_EQ(Pair(11), std::make_pair(int64_t{0}, int64_t{0}));
  ph.Ph_Shift(1, 1) = 0;
  // SyCos 4.7: the peak at 20 + 4.7 cos(20) = 24.42 (cos theta would put it
  // at 24.63): the window's ends round to 23 .. 25 (24 .. 26 with cos theta).
  s.PATTERN_PARAMS(2, 1) = 4.7f;
  s.PERP_PAR_DISPLACEMENT(1) = true;
  ORDER_POINT_CONTRIBUTIONS(1, Points);
  EXPECT_EQ(Pair(14), std::make_pair(int64_t{1}, int64_t{1}));  // 23
  EXPECT_EQ(Pair(17), std::make_pair(int64_t{0}, int64_t{0}));  // 26
  s.PERP_PAR_DISPLACEMENT(1) = false;
  ORDER_POINT_CONTRIBUTIONS(1, Points);
  EXPECT_EQ(Pair(14), std::make_pair(int64_t{0}, int64_t{0}));
  EXPECT_EQ(Pair(17), std::make_pair(int64_t{1}, int64_t{1}));
}

TEST_F(Contributions_Test, OverlapLimitIsOnLastMinusFirst) {
  // Three reflections reach point 6 (15.0): last - first = 2 = MaxOVERL passes.
  Reflections({15.0f, 15.1f, 15.2f});
  ORDER_POINT_CONTRIBUTIONS(1, Points);
  EXPECT_EQ(Pair(6), std::make_pair(int64_t{1}, int64_t{3}));
  // Four (last - first = 3) stop the run, and the listing gives the difference.
  Reflections({15.0f, 15.1f, 15.2f, 15.3f});
  EXPECT_THROW(ORDER_POINT_CONTRIBUTIONS(1, Points), rt::Stop);
  const std::vector<std::string> expected = {
      " => Excessive peak overlap for pattern   1",
      "    at the     5th step there are     3 reflections",
      " => Solutions: ",
      "    Decrease the value of *WDT* which is now    2.000",
      "    Perhaps the FWHM parameters give too broad peaks",
      "    Change the starting values of FWHM parameters!",
      "    The maximun allowed number of reflections contributing",
      "    to a single point is:      2"};
  EXPECT_EQ(Lines(Listing_Unit, "job.out"), expected);
  EXPECT_THAT(Lines(Log_Unit, "job.log"), ::testing::Contains(::testing::HasSubstr("Excessive peak overlap! (see *.OUT)")));
  EXPECT_THAT(Lines(Log_Unit, "job.log").back(), ::testing::HasSubstr("Excessive peak overlap"));
}

TEST_F(Contributions_Test, StopsOnNoReflectionAndOnUndeterminedParameters) {
  Reflections({2.0f});
  PATTERN_SETTINGS.Nex(1) = 0;
  // The window of reflection 1 ends before the pattern: no point is reached.
  EXPECT_THROW(ORDER_POINT_CONTRIBUTIONS(1, Points), rt::Stop);
  EXPECT_THAT(Lines(Log_Unit, "job.log").back(), ::testing::HasSubstr("NO REFLECTIONS FOUND"));

  Reflections({15.0f});
  PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(1, 14, 1) = 3;
  PATTERN_SETTINGS.AsyLim(1) = 15.0f;
  EXPECT_THROW(ORDER_POINT_CONTRIBUTIONS(1, Points), rt::Stop);
  EXPECT_EQ(Lines(Listing_Unit, "job.out").back(), " => Asymmetry parameters usage invalid !!");

  PATTERN_SETTINGS.AsyLim(1) = 90.0f;
  PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(1, 13, 1) = 4;
  EXPECT_THROW(ORDER_POINT_CONTRIBUTIONS(1, Points), rt::Stop);
  EXPECT_EQ(Lines(Listing_Unit, "job.out").back(), " => Preferred orientation usage invalid !!");
  PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 12, 1) = 1.0f;  // a given Or1: no stop
  ORDER_POINT_CONTRIBUTIONS(1, Points);
}

TEST_F(Contributions_Test, ReflectionAndPointLists) {
  Reflections({15.0f, 16.0f});
  REFLECTION_ARRAYS.IREFS(2, 1) = (1 << 27) + (1 << 24) + (130 << 16) + (127 << 8) + 131;  // (2 -1 3), column 1
  REFLECTION_ARRAYS.REFS(1, 3, 1) = 12.25f;
  auto& s = PATTERN_SETTINGS;
  s.Ls3(1) = 1;
  s.Ls2(1) = 1;
  POINT_ARRAYS.Y.allocate(Points, 1);
  POINT_ARRAYS.VAR.allocate(Points, 1);
  POINT_ARRAYS.BK.allocate(Points, 1);
  for (int32_t i = 1; i <= Points; ++i) {
    POINT_ARRAYS.Y(i, 1) = 100.0f + static_cast<float>(i);
    POINT_ARRAYS.VAR(i, 1) = 50.0f;
    POINT_ARRAYS.BK(i, 1) = 40.0f;
  }
  ORDER_POINT_CONTRIBUTIONS(1, Points);
  const auto out = Lines(Listing_Unit, "job.out");
  ASSERT_EQ(out.size(), 4u + 3u + Points);
  EXPECT_EQ(out[0],
            "   No.  Code       H   K   L  Phase      Hw           2THETA/TOF    jLpAbs  d-spacing   tof_alfa  tof_beta");
  EXPECT_EQ(out[1], "");
  EXPECT_EQ(out[2], "      1     0      0   0   1     1       0.500      15.000      12.250       2.000       0.000       0.000");
  EXPECT_EQ(out[3], "      2     1      2  -1   3     1       0.500      16.000       0.000       2.000       0.000       0.000");
  EXPECT_EQ(out[4], "");
  EXPECT_EQ(out[5], " Pattern from       10.000000 to      30.000000 in steps of    1.000000   2theta  ");
  EXPECT_EQ(out[6], "     2theta         Ytotal         Backg         Ynet      Variance    K11    K21 ");
  EXPECT_EQ(out[7 + 5], "       15.000        106.00         40.00         66.00      50.000      1      2");
  EXPECT_EQ(out[7 + 0], "       10.000        101.00         40.00         61.00      50.000      0      0");
}

// A superspace phase lists the 3+d indices of its superspace list entry
// (IHKL), with the header of its d; a phase with d = 2 beside it.
TEST_F(Contributions_Test, ReflectionListOfSuperspacePhases) {
  Reflections({15.0f, 18.0f, 21.0f});
  RUN_ARRAYS.Nph = 2;
  auto& r = REFLECTION_ARRAYS;
  r.IHKL.allocate(RUN_ARRAYS.MaxREFLX, 1);
  r.IREFS(3, 1) = (2 << 27) + (128 << 16) + (128 << 8) + 128;  // phase 2
  r.IHKL(1, 1) = 2;
  r.IHKL(2, 1) = 1;
  r.IHKL(3, 1) = 1;
  PHASE_PATTERN_PARAMETERS.NREF_PHASE(1, 1) = 2;
  PHASE_PATTERN_PARAMETERS.NREF_PHASE(2, 1) = 1;
  const auto entry = [](std::initializer_list<int32_t> h) {
    zorl::SREFLECT_TYPE e;
    e.H.allocate(static_cast<int32_t>(h.size()));
    int32_t i = 0;
    for (int32_t v : h) e.H(++i) = v;
    return e;
  };
  auto& ssg = Superspace_Phase_Store.Reflections;
  ssg[0].Ref = {entry({1, 0, 2, -1}), entry({0, 0, 1, 1})};
  ssg[1].Ref = {entry({2, -1, 0, 1, -2})};
  for (int32_t ph : {1, 2}) {
    PHASE_SETTINGS.SUPERSPACE_PHASE(ph) = true;
    PHASE_SETTINGS.Nvk(ph) = ph;
  }
  PATTERN_SETTINGS.Ls3(1) = 1;
  ORDER_POINT_CONTRIBUTIONS(1, Points);
  const auto out = Lines(Listing_Unit, "job.out");
  ASSERT_GE(out.size(), 5u);
  EXPECT_EQ(out[0], "   No.  Code       H   K   L   M    Phase      Hw           2THETA/TOF    jLpAbs  d-spacing   "
                    "tof_alfa  tof_beta");
  EXPECT_EQ(out[1], "");
  EXPECT_EQ(out[2], "      1     0      0   0   1   1       1       0.500      15.000       0.000       2.000       "
                    "0.000       0.000");
  EXPECT_EQ(out[3], "      2     0      1   0   2  -1       1       0.500      18.000       0.000       2.000       "
                    "0.000       0.000");
  EXPECT_EQ(out[4], "      3     0      2  -1   0   1  -2       2       0.500      21.000       0.000       2.000"
                    "       0.000       0.000");
  // An entry outside the list stops the run with the reflection's number.
  r.IHKL(2, 1) = 7;
  EXPECT_THROW(ORDER_POINT_CONTRIBUTIONS(1, Points), rt::Stop);
  for (auto& list : ssg) list = SREFLECT_LIST_TYPE{};
  for (int32_t ph : {1, 2}) PHASE_SETTINGS.SUPERSPACE_PHASE(ph) = false;
}

// Time-of-flight windows are wider on the right (Hw + 6) than on the left
// (Hw + 5) before the Wdt factor; an abscissa maps to the nearest point.
TEST_F(Contributions_Test, TimeOfFlightWindowsAndNearestPoint) {
  EXPECT_EQ(Point_Index(1, Points, 10.49f), 1);
  EXPECT_EQ(Point_Index(1, Points, 10.51f), 2);
  Reflections({15.0f});
  PATTERN_SETTINGS.Uni(1) = 1;
  // From 15 - 2 x 5.5 = 4 (below the first point) to 15 + 2 x 6.5 = 28.
  ORDER_POINT_CONTRIBUTIONS(1, Points);
  EXPECT_EQ(Pair(1), std::make_pair(int64_t{1}, int64_t{1}));
  EXPECT_EQ(Pair(19), std::make_pair(int64_t{1}, int64_t{1}));
  EXPECT_EQ(Pair(20), std::make_pair(int64_t{0}, int64_t{0}));
}

TEST_F(Contributions_Test, PhaseOfPackedCode) {
  EXPECT_EQ(Reflection_Code_Phase(3 * (1 << 27) + 12345), 3);
  EXPECT_EQ(Reflection_Code_Phase(-(2 * (1 << 27) + 12345)), 10);
}

}  // namespace
}  // namespace brovenix::testing
