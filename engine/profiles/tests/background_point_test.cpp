// Background at a profile point: the stored value, and the transformed
// background read from a file on equal and unequal steps.
#include "engine/profiles/background_point.h"
#include "engine/profiles/tests/profile_test_support.h"

namespace brovenix::testing {
namespace {

class Background : public Profile_Test {
 protected:
  static constexpr int32_t N = 1;
  void SetUp() override {
    Profile_Test::SetUp();
    problem.arrays(10, 5, 3, 3).pattern(N, 0, 1.54f).points(N, 10.0f, 0.5f, 6);
    // BK(i) = 100 + 10 i: a straight line, so extrapolation is exact too.
    for (int32_t i = 1; i <= 6; ++i) POINT_ARRAYS.BK(i, N) = 100.0f + 10.0f * static_cast<float>(i);
    Transform(1, 0, 0, 0);
  }
  static void Transform(float a, float b, float c, float d) {
    auto& pp = PATTERN_SETTINGS.PATTERN_PARAMS;
    pp(background_slot::Scale, N) = a;
    pp(background_slot::Offset, N) = b;
    pp(background_slot::Dilation, N) = c;
    pp(background_slot::Shift, N) = d;
  }
  static void From_File(bool on) {
    PATTERN_SETTINGS.Nba(N) = 1;
    PATTERN_SETTINGS.BKG_FROM_FILE(N) = on;
  }
};

TEST_F(Background, StoredValueUnlessTransformedFromAFile) {
  Transform(2, 7, 0.1f, 0.5f);
  for (auto [nba, file] : {std::pair{0, true}, std::pair{2, true}, std::pair{1, false}}) {
    PATTERN_SETTINGS.Nba(N) = nba;
    PATTERN_SETTINGS.BKG_FROM_FILE(N) = file;
    for (int32_t i = 1; i <= 6; ++i) EXPECT_EQ(BKG_AT_POINT(i, N), POINT_ARRAYS.BK(i, N)) << nba << file << i;
  }
}

TEST_F(Background, EqualStepsFollowTheTransformedAbscissa) {
  From_File(true);
  for (int32_t i = 1; i <= 6; ++i) EXPECT_FLOAT_EQ(BKG_AT_POINT(i, N), POINT_ARRAYS.BK(i, N)) << i;
  // A shift of one step reads the next point, scaled and offset.
  Transform(2, 7, 0, 0.5f);
  for (int32_t i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(BKG_AT_POINT(i, N), 2 * POINT_ARRAYS.BK(i + 1, N) + 7) << i;
  // Beyond the last point the last interval is extended: BK(7) would be 170.
  EXPECT_FLOAT_EQ(BKG_AT_POINT(6, N), 2 * 170.0f + 7);
  // Before the first point the first interval is extended.
  Transform(1, 0, 0, -1.0f);
  EXPECT_FLOAT_EQ(BKG_AT_POINT(1, N), 90.0f);
  // Half a step in between.
  Transform(1, 0, 0, 0.25f);
  EXPECT_FLOAT_EQ(BKG_AT_POINT(3, N), 135.0f);
  // A dilation stretches about the origin of the abscissa: x' = 1.02 x.
  Transform(1, 0, 0.02f, 0);
  const float x = POINT_ARRAYS.TXV(4, N), r = 1 + (1.02f * x - 10.0f) / 0.5f;
  EXPECT_NEAR(BKG_AT_POINT(4, N), 100 + 10 * r, 1e-3);
}

TEST_F(Background, UnequalStepsScaleByThePointsOwnDistance) {
  From_File(true);
  PATTERN_SETTINGS.CONSTANT_STEP(N) = 0;
  const float xs[] = {10.0f, 10.4f, 11.0f, 11.9f, 13.0f, 14.5f};
  for (int32_t i = 1; i <= 6; ++i) POINT_ARRAYS.TXV(i, N) = xs[i - 1];
  Transform(3, 1, 0.1f, 0.7f);
  // The first point always takes the first stored value.
  EXPECT_FLOAT_EQ(BKG_AT_POINT(1, N), 3 * 110.0f + 1);
  // r = 1 + (i - 1)(x' - x1)/(x - x1) with x' = 1.1 x + 0.7.
  for (int32_t i = 2; i <= 6; ++i) {
    const float x = xs[i - 1];
    const float r = 1 + static_cast<float>(i - 1) * (1.1f * x + 0.7f - 10.0f) / (x - 10.0f);
    EXPECT_NEAR(BKG_AT_POINT(i, N), 3 * (100 + 10 * r) + 1, 1e-3) << i;
  }
}

TEST_F(Background, DegenerateGridsGiveAValueWithoutLeavingTheArrays) {
  From_File(true);
  PATTERN_SETTINGS.Step(N) = 0.0f;  // no position on the grid: the point's own
  EXPECT_FLOAT_EQ(BKG_AT_POINT(3, N), 130.0f);
  PATTERN_SETTINGS.NPTS(N) = 1;  // one point: no interval to follow
  EXPECT_FLOAT_EQ(BKG_AT_POINT(1, N), 110.0f);
}

}  // namespace
}  // namespace brovenix::testing
