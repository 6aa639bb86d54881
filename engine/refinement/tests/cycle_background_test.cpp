// The background models of a pattern recomputed at the start of a cycle.
#include "engine/refinement/cycle_background.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <utility>
#include <vector>

#include "engine/refinement/tests/refinement_test_support.h"
#include "engine/profiles/background_point.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/run/background_slots.h"
#include "engine/run/point_arrays.h"

namespace brovenix::testing {
namespace {

class Background_Test : public Refinement_Test {
 protected:
  static constexpr int32_t Points = 11;
  void SetUp() override {
    Refinement_Test::SetUp();
    POINT_ARRAYS.reset();
    RUN_ARRAYS.MaxPOINT = Points + 2;  // two points beyond the pattern
    POINT_ARRAYS.TXV.allocate(Points + 2, 1);
    POINT_ARRAYS.BK.allocate(Points + 2, 1);
    POINT_ARRAYS.BKG_PROFILE.allocate(Points + 2, 10, 1);
    auto& s = PATTERN_SETTINGS;
    s.NPTS(1) = Points;
    s.Thmin(1) = 10.0f;
    s.Step(1) = 1.0f;
    s.Thmax(1) = 20.0f;
    s.CONSTANT_STEP(1) = 1;
    s.Nba_Sign(1) = 1;
    s.Bkpos(1) = 15.0f;
    s.Ymax(1) = 1.0e6f;
    s.Job(1) = 0;
    s.Lambda1(1) = 1.54056f;
    for (int32_t i = 1; i <= Points; ++i) POINT_ARRAYS.TXV(i, 1) = 10.0f + static_cast<float>(i - 1);
  }
  void TearDown() override {
    POINT_ARRAYS.reset();
    Refinement_Test::TearDown();
  }
  static float& Back(int32_t k) { return PATTERN_SETTINGS.PATTERN_PARAMS(13 + k, 1); }
  static float Bk(int32_t i) { return POINT_ARRAYS.BK(i, 1); }
};

TEST_F(Background_Test, ModelFlag) {
  auto& s = PATTERN_SETTINGS;
  struct Case {
    int32_t nba, sign;
    bool interpolated, expected;
  };
  const Case cases[] = {{0, 1, false, true},  {1, -1, false, true}, {3, -1, false, true}, {4, -1, false, true},
                        {5, -1, false, true}, {2, -1, false, false}, {1, 1, false, false}, {6, 1, true, true},
                        {-2, 1, false, false}, {6, -1, false, true},  {40, -1, false, true}};
  for (const auto& c : cases) {
    s.Nba(1) = c.nba;
    s.Nba_Sign(1) = c.sign;
    s.BKG_INTERPOLATED(1) = c.interpolated;
    EXPECT_EQ(Background_Model_Flag(1), c.expected) << c.nba << " " << c.sign;
  }
}

TEST_F(Background_Test, PolynomialAndItsFloorAtPointOne) {
  auto& s = PATTERN_SETTINGS;
  s.Nba(1) = 0;
  Back(1) = 100.0f;
  Back(2) = 30.0f;   // w
  Back(3) = 20.0f;   // w^2
  Back(10) = 50.0f;  // 1/x
  Cycle_Background(1);
  for (int32_t i = 1; i <= Points; ++i) {
    const float x = POINT_ARRAYS.TXV(i, 1), w = x / 15.0f - 1.0f;
    EXPECT_NEAR(Bk(i), 100.0f + 30.0f * w + 20.0f * w * w + 50.0f / x, 1.0e-3f) << i;
  }
  POINT_ARRAYS.TXV(1, 1) = 0.0f;  // below 0.1: evaluated at 0.1
  s.Bkpos(1) = 0.1f;
  Back(2) = Back(3) = 0.0f;
  Back(10) = 1.0f;
  Cycle_Background(1);
  EXPECT_FLOAT_EQ(Bk(1), 110.0f);
}

TEST_F(Background_Test, InterpolationExtendedFlatToTheLastAbscissa) {
  auto& s = PATTERN_SETTINGS;
  s.Nba(1) = 3;
  s.BKG_INTERPOLATED(1) = true;
  const float pos[] = {12.0f, 14.0f, 14.00005f};
  const float height[] = {10.0f, 30.0f, 50.0f};
  for (int k = 0; k < 3; ++k) {
    s.BKG_POS(k + 1, 1) = pos[k];
    Back(k + 1) = height[k];
  }
  Cycle_Background(1);
  EXPECT_EQ(s.BKG_POS(4, 1), 20.0f);  // the extra point stays
  EXPECT_EQ(Back(4), 50.0f);
  // Point 5 (14.0) lies on the segment of two points closer than 1e-4:
  // flat at the height of the first. The last point (at Thmax) has no
  // position above it: it takes the last segment, so it follows the refined
  // heights like its neighbours instead of keeping its start value.
  POINT_ARRAYS.BK(11, 1) = -7.0f;
  s.Job(1) = 2;
  s.Nba(1) = 3;
  Cycle_Background(1);
  const float expected[] = {10, 10, 10, 20, 30, 50, 50, 50, 50, 50, 50};
  for (int32_t i = 1; i <= Points; ++i) EXPECT_FLOAT_EQ(Bk(i), expected[i - 1]) << i;
  Back(3) = 65.0f;
  Cycle_Background(1);
  EXPECT_FLOAT_EQ(Bk(10), 65.0f);
  EXPECT_FLOAT_EQ(Bk(11), 65.0f);
  // A last background point at Thmax itself: the last point lies on its
  // segment's end.
  s.BKG_POS(3, 1) = 20.0f;
  Cycle_Background(1);
  EXPECT_FLOAT_EQ(Bk(11), 65.0f);
  EXPECT_FLOAT_EQ(Bk(10), 30.0f + 35.0f * (19.0f - 14.0f) / (20.0f - 14.0f));
}

// A list of the most points a pattern holds (377) that ends before Thmax has
// no slot for a point at Thmax: the slot after its last height is the first
// additional background profile's scale, which stays as it is, and the points
// beyond the last position keep its height.
TEST_F(Background_Test, AFullPointListEndingBeforeTheLastAbscissaKeepsTheProfileScale) {
  auto& s = PATTERN_SETTINGS;
  s.Nba(1) = Max_Background_Points;
  s.BKG_INTERPOLATED(1) = true;
  s.More(1) = 2;
  s.BKG_PROFILE_COUNT(1) = 1;
  for (int32_t k = 1; k <= Max_Background_Points; ++k) {
    s.BKG_POS(k, 1) = 10.0f + 8.5f * static_cast<float>(k - 1) / static_cast<float>(Max_Background_Points - 1);
    Back(k) = 100.0f + static_cast<float>(k);
  }
  const float scale = 2.5f;
  Back(Max_Background_Points + 1) = scale;
  Cycle_Background(1);
  EXPECT_EQ(Back(Max_Background_Points + 1), scale);
  // 19 and 20 lie beyond the last position (18.5).
  const float last = Back(Max_Background_Points);
  EXPECT_FLOAT_EQ(Bk(10), last);
  EXPECT_FLOAT_EQ(Bk(11), last);
  // 18 lies inside the list: the heights rise with the positions, one per
  // interval, on every segment alike.
  const float step = 8.5f / static_cast<float>(Max_Background_Points - 1);
  EXPECT_NEAR(Bk(9), 101.0f + (18.0f - 10.0f) / step, 1e-2f);
}

// A large pattern is interpolated block by block on several threads: each
// point on the segment of the first position beyond it, set to zero above
// Ymax by the same threads, the same with 1, 4 and 32 threads; abscissae out
// of order send it back to one pass.
TEST_F(Background_Test, InterpolationOfALargePatternDoesNotDependOnTheThreadCount) {
  constexpr int32_t Large = 50001;
  auto& s = PATTERN_SETTINGS;
  RUN_ARRAYS.MaxPOINT = Large;
  POINT_ARRAYS.TXV.allocate(Large, 1);
  POINT_ARRAYS.BK.allocate(Large, 1);
  POINT_ARRAYS.BKG_PROFILE.allocate(Large, 10, 1);
  s.NPTS(1) = Large;
  s.Thmin(1) = 5.0f;
  s.Step(1) = 0.002f;
  s.Thmax(1) = 5.0f + 0.002f * (Large - 1);
  s.Nba(1) = 12;
  s.BKG_INTERPOLATED(1) = true;
  for (int32_t k = 1; k <= 12; ++k) {
    s.BKG_POS(k, 1) = 4.0f + 9.5f * static_cast<float>(k - 1);
    Back(k) = 100.0f + 40.0f * std::sin(static_cast<float>(k));
  }
  s.Ymax(1) = 125.0f;  // the peaks of the curve (up to 140) above it
  struct Case {
    const char* what;
    int32_t swapped;  // the point swapped with the next one (0: none)
  };
  for (const Case c : {Case{"in order", 0}, Case{"two neighbours out of order", 30000}}) {
    SCOPED_TRACE(c.what);
    for (int32_t i = 1; i <= Large; ++i) POINT_ARRAYS.TXV(i, 1) = s.Thmin(1) + s.Step(1) * static_cast<float>(i - 1);
    if (c.swapped > 0) std::swap(POINT_ARRAYS.TXV(c.swapped, 1), POINT_ARRAYS.TXV(c.swapped + 1, 1));
    const int keep = omp_get_max_threads();
    PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = false;
    std::vector<std::vector<float>> passes;
    for (int threads : {1, 4, 32}) {
      omp_set_num_threads(threads);
      s.Nba(1) = 12;  // the list is extended to Thmax each time
      Cycle_Background(1);
      passes.emplace_back(&POINT_ARRAYS.BK(1, 1), &POINT_ARRAYS.BK(1, 1) + Large);
    }
    omp_set_num_threads(keep);
    PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = true;
    for (size_t t = 1; t < passes.size(); ++t) EXPECT_EQ(passes[t], passes[0]) << "pass " << t;
    int32_t cut = 0;
    for (int32_t i = 1; i <= Large; i += 97) {
      const float x = POINT_ARRAYS.TXV(i, 1);
      int32_t k = 2;
      while (k < 13 && !(s.BKG_POS(k, 1) > x)) ++k;
      const float slope = (Back(k) - Back(k - 1)) / (s.BKG_POS(k, 1) - s.BKG_POS(k - 1, 1));
      const float value = Back(k - 1) + slope * (x - s.BKG_POS(k - 1, 1));
      cut += value > s.Ymax(1);
      EXPECT_FLOAT_EQ(passes[0][static_cast<size_t>(i - 1)], value > s.Ymax(1) ? 0.0f : value) << i;
    }
    EXPECT_GT(cut, 20);
  }
}

TEST_F(Background_Test, ChebyshevAndFourierSeries) {
  auto& s = PATTERN_SETTINGS;
  s.Nba(1) = 5;
  s.Nba_Sign(1) = -1;
  for (int32_t k = 1; k <= 24; ++k) Back(k) = 100.0f / static_cast<float>(k);
  Cycle_Background(1);
  for (int32_t i = 1; i <= Points; ++i) {
    // Chebyshev polynomials by their recurrence, not by the cosine form.
    const double xn = (POINT_ARRAYS.TXV(i, 1) - 15.0) / 5.0;
    double t0 = 1.0, t1 = xn, sum = 100.0 + 50.0 * xn;
    for (int k = 2; k <= 23; ++k) {
      const double t2 = 2.0 * xn * t1 - t0;
      sum += 100.0 / (k + 1) * t2;
      t0 = t1;
      t1 = t2;
    }
    EXPECT_NEAR(Bk(i), sum, 2.0e-3 * std::fabs(sum) + 1.0e-3) << i;
  }
  s.Nba(1) = 4;
  for (int32_t k = 1; k <= 18; ++k) Back(k) = k == 1 ? 500.0f : (k == 3 ? 40.0f : 0.0f);
  Cycle_Background(1);
  for (int32_t i = 1; i <= Points; ++i)
    EXPECT_NEAR(Bk(i), 500.0 + 40.0 * std::cos(2.0 * POINT_ARRAYS.TXV(i, 1) * M_PI / 180.0), 1.0e-3) << i;
}

TEST_F(Background_Test, DebyeTermsOnlyForKnownAbscissae) {
  auto& s = PATTERN_SETTINGS;
  s.Nba(1) = 1;
  s.Nba_Sign(1) = -1;
  s.Bkpos(1) = 15.0f;
  Back(1) = 100.0f;
  Back(13) = 60.0f;
  Back(19) = 2.5f;
  Cycle_Background(1);
  for (int32_t i = 1; i <= Points; ++i) {
    const double q = 4.0 * M_PI * std::sin(POINT_ARRAYS.TXV(i, 1) * M_PI / 360.0) / 1.54056;
    EXPECT_NEAR(Bk(i), 100.0 + 60.0 * std::sin(2.5 * q) / (2.5 * q), 1.0e-3) << i;
  }
  s.Uni(1) = 7;
  Cycle_Background(1);
  EXPECT_FLOAT_EQ(Bk(3), 100.0f);
}

TEST_F(Background_Test, RefinementClampsToZeroAndAdditionalProfilesAdd) {
  auto& s = PATTERN_SETTINGS;
  s.Nba(1) = 0;
  s.Bkpos(1) = 15.0f;
  Back(1) = 10.0f;
  Back(2) = 100.0f;  // negative below 15, above Ymax at 20
  s.Ymax(1) = 40.0f;
  s.More(1) = 2;  // the control file's MORE switches the profiles on
  s.BKG_PROFILE_COUNT(1) = 1;
  Back(378) = 2.0f;
  for (int32_t i = 1; i <= Points; ++i) POINT_ARRAYS.BKG_PROFILE(i, 1, 1) = 1.0f;
  // Beyond the pattern the column holds no background (magnetic intensities
  // sit at its top): the clamp leaves it alone.
  POINT_ARRAYS.BK(Points + 2, 1) = -5.0f;
  Cycle_Background(1);
  for (int32_t i = 1; i <= Points; ++i) {
    const float model = 10.0f + 100.0f * (POINT_ARRAYS.TXV(i, 1) / 15.0f - 1.0f) + 2.0f;
    EXPECT_NEAR(Bk(i), (model < 0.0f || model > 40.0f) ? 0.0f : model, 1.0e-4f) << i;
  }
  EXPECT_EQ(Bk(Points + 2), -5.0f);
  s.Job(1) = 2;  // a calculation keeps negative values
  Cycle_Background(1);
  EXPECT_LT(Bk(1), 0.0f);
}

// A curve the cycle does not model (read from a file, or Fourier-filtered at
// the end of each cycle) stays as it is, and the additional profiles follow
// their coefficients: each cycle adds the change since the last one.
TEST_F(Background_Test, CurveFromAFileFollowsTheProfileCoefficients) {
  auto& s = PATTERN_SETTINGS;
  struct Case {
    int32_t nba, sign;
  };
  for (const Case c : {Case{1, 1}, Case{2, -1}}) {
    SCOPED_TRACE(c.nba * c.sign);
    s.Nba(1) = c.nba;
    s.Nba_Sign(1) = c.sign;
    s.More(1) = 3;
    s.BKG_PROFILE_COUNT(1) = 2;
    PROFILE_LOOP_STATE.reset();
    for (int32_t i = 1; i <= Points; ++i) {
      POINT_ARRAYS.BKG_PROFILE(i, 1, 1) = 1.0f;
      POINT_ARRAYS.BKG_PROFILE(i, 2, 1) = static_cast<float>(i);
      POINT_ARRAYS.BK(i, 1) = 50.0f + static_cast<float>(i);  // the curve as read
    }
    EXPECT_FALSE(Background_Model_Flag(1));
    EXPECT_TRUE(Background_Recomputed(1));
    // As the data reading leaves it: the profiles added with 2 and 0.5.
    Back(378) = 2.0f;
    Back(379) = 0.5f;
    Add_Background_Profiles(1, true);
    Back(378) = 3.0f;  // the coefficients as the last cycle shifted them
    Back(379) = -1.0f;
    Cycle_Background(1);
    Cycle_Background(1);  // a cycle with nothing shifted changes nothing
    for (int32_t i = 1; i <= Points; ++i)
      EXPECT_NEAR(Bk(i), 50.0f + static_cast<float>(i) + 3.0f - static_cast<float>(i), 1.0e-4f) << i;
  }
}

// The cubic spline through refined heights is recomputed every cycle: a
// moved height moves the curve near it, and the spline of the heights is
// linear in them (its derivatives are the spline of each height alone).
TEST_F(Background_Test, SplineFollowsItsHeights) {
  auto& s = PATTERN_SETTINGS;
  s.Nba(1) = 6;
  s.Nba_Sign(1) = -1;
  const float pos[] = {11.0f, 12.5f, 14.0f, 15.5f, 17.0f, 18.5f};
  for (int32_t k = 1; k <= 6; ++k) {
    s.BKG_POS(k, 1) = pos[k - 1];
    Back(k) = 10.0f + static_cast<float>(k % 3);
  }
  ASSERT_TRUE(Background_Model_Flag(1));
  Cycle_Background(1);
  std::vector<float> before(Points + 1);
  for (int32_t i = 1; i <= Points; ++i) before[static_cast<size_t>(i)] = Bk(i);
  EXPECT_FLOAT_EQ(Bk(1), Back(1));  // before the first point: its height
  EXPECT_FLOAT_EQ(Bk(2), Back(1));  // on the first point
  EXPECT_NEAR(Bk(5), Back(3), 1.0e-4f);
  // Extended to Thmax with the last height.
  EXPECT_FLOAT_EQ(s.BKG_POS(7, 1), 20.0f);
  EXPECT_FLOAT_EQ(Back(7), Back(6));
  EXPECT_NEAR(Bk(Points), Back(6), 1.0e-4f);
  Back(3) += 4.0f;
  Cycle_Background(1);
  EXPECT_NEAR(Bk(5), before[5] + 4.0f, 1.0e-4f);
  static float d = 0.0f;  // the derivative along height 3 at the point
  for (int32_t i = 1; i <= Points; ++i) {
    d = 0.0f;
    Spline_Background_Derivatives(i, 1, POINT_ARRAYS.TXV(i, 1), [](int32_t slot, int32_t, float value) {
      if (slot == 13 + 3) d += value;
    });
    EXPECT_NEAR(Bk(i) - before[static_cast<size_t>(i)], 4.0f * d, 1.0e-3f) << i;
  }
}

}  // namespace
}  // namespace brovenix::testing
