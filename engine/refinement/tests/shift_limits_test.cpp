// The shift rule of every refined quantity, the box limits and their report,
// and the solution step around the solver (restraints, scaling, damping,
// divergence).
#include "engine/refinement/shift_limits.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/listing/listing_writer.h"
#include "engine/refinement/solution_step.h"
#include "engine/refinement/tests/refinement_test_support.h"

namespace brovenix::testing {
namespace {

using Shift_Test = Refinement_Test;

TEST_F(Shift_Test, ShiftInLimitsClipsTheFirstQuantityOnly) {
  auto& r = REFINED_PARAMETER_ARRAYS;
  r.NUMPAR(4) = 1;
  r.VLIM1(4) = 0.0f;
  r.VLIM2(4) = 1.0f;
  struct Case {
    float value, shift;
    float expected;
    int32_t jpout;  // 0: not clipped
  };
  const Case cases[] = {
      {0.5f, 0.25f, 0.75f, 0},   // inside
      {0.5f, 0.5f, 1.0f, 0},     // exactly on the upper limit: inside
      {0.5f, -0.5f, 0.0f, 0},    // exactly on the lower limit: inside
      {0.5f, 0.75f, 1.0f, 4},    // above
      {0.5f, -0.75f, 0.0f, -4},  // below
      {-0.2f, 0.0f, 0.0f, -4},   // below before the cycle, zero shift
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.value << " + " << c.shift);
    r.IANA(4) = 0;
    int32_t count = 0;
    float v = c.value;
    SHIFT_IN_LIMITS(v, c.shift, 1.0f, 4, count);
    EXPECT_FLOAT_EQ(v, c.expected);
    EXPECT_EQ(count, c.jpout != 0 ? 1 : 0);
    if (c.jpout != 0) { EXPECT_EQ(r.JPOUT(1), c.jpout); }
    EXPECT_FLOAT_EQ(r.SHF(4), c.expected - c.value);
    EXPECT_EQ(r.IANA(4), 1);
  }
  // A second quantity of the clipped parameter moves by the applied shift
  // times its multiplier, untested against the limits.
  float second = 3.0f;
  int32_t count = 0;
  SHIFT_IN_LIMITS(second, 99.0f, -1.0f, 4, count);
  EXPECT_FLOAT_EQ(second, 2.8f);  // the last case applied +0.2
  EXPECT_EQ(count, 0);
  // A parameter without limits is a plain addition.
  float free = 1.0f;
  SHIFT_IN_LIMITS(free, 5.0f, 1.0f, 5, count);
  EXPECT_EQ(free, 6.0f);
  EXPECT_EQ(r.IANA(5), 0);
}

TEST_F(Shift_Test, CommonStepRecordsTheFirstPositiveQuantity) {
  auto& r = REFINED_PARAMETER_ARRAYS;
  auto& st = REFINEMENT_CYCLE_STATE;
  RUN_ARRAYS.N_Refined = 3;
  PATTERN_SETTINGS.Nre = 1;
  r.NUMPAR(1) = 1;
  r.VLIM1(1) = 0.0f;
  r.VLIM2(1) = 2.0f;
  r.IANA(1) = 1;  // left over from the previous cycle: cleared at the start
  r.VX(1) = 4.0f;
  r.RJAC(1, 1) = 0.04f;
  r.VX(2) = 1.0f;
  r.RJAC(2, 2) = 0.25f;
  r.VALX(3) = 7.0f;
  r.SVALX(3) = 8.0f;
  r.DVX(3) = 9.0f;
  r.VX(3) = 1.0f;
  Begin_Shift_Records();
  EXPECT_EQ(r.IANA(1), 0);

  float a = 1.0f, sigma = 0.0f, shift = 0.0f;
  EXPECT_FALSE(Apply_Refined_Shift(a, 1, 1.0f, 0.5f, sigma, shift));  // through the limits
  EXPECT_FLOAT_EQ(a, 2.0f);  // 1 + 0.5 x 4 = 3, clipped
  EXPECT_FLOAT_EQ(sigma, 0.2f);
  EXPECT_FLOAT_EQ(shift, 2.0f);
  EXPECT_FLOAT_EQ(r.VALX(1), 2.0f);   // clipped value
  EXPECT_FLOAT_EQ(r.DVX(1), 2.0f);    // computed shift
  EXPECT_EQ(st.N_OUT_LIMITS, 1);

  // A shared parameter: the second quantity (multiplier -1) moves by minus
  // the applied shift and is not recorded over the first.
  float b = 5.0f;
  Apply_Refined_Shift(b, 1, -1.0f, 0.5f, sigma, shift);
  EXPECT_FLOAT_EQ(b, 4.0f);
  EXPECT_FLOAT_EQ(r.VALX(1), 2.0f);

  // Without limits: plain addition, the group's guard branch.
  float c = 1.0f;
  EXPECT_TRUE(Apply_Refined_Shift(c, 2, 2.0f, 1.0f, sigma, shift) == false);  // Nre != 0: limits branch
  PATTERN_SETTINGS.Nre = 0;
  c = 1.0f;
  EXPECT_TRUE(Apply_Refined_Shift(c, 2, 2.0f, 1.0f, sigma, shift));
  EXPECT_FLOAT_EQ(c, 3.0f);
  EXPECT_FLOAT_EQ(sigma, 1.0f);

  // Only negative multipliers: nothing recorded.
  float d = 0.0f;
  Apply_Refined_Shift(d, 3, -1.0f, 1.0f, sigma, shift);
  EXPECT_EQ(r.VALX(3), 7.0f);
  EXPECT_EQ(r.SVALX(3), 8.0f);
  EXPECT_EQ(r.DVX(3), 9.0f);

  // Parameter 0: nothing moves.
  float e = 5.0f;
  Apply_Refined_Shift(e, 0, 1.0f, 1.0f, sigma, shift);
  EXPECT_EQ(e, 5.0f);
  EXPECT_EQ(sigma, 0.0f);
  EXPECT_EQ(shift, 0.0f);
}

TEST_F(Shift_Test, ParameterAboveTheRefinedCountIsNeverLimited) {
  auto& r = REFINED_PARAMETER_ARRAYS;
  RUN_ARRAYS.N_Refined = 2;
  PATTERN_SETTINGS.Nre = 1;
  r.NUMPAR(3) = 1;
  r.VLIM1(3) = 0.0f;
  r.VLIM2(3) = 1.0f;
  r.VX(3) = 10.0f;
  Begin_Shift_Records();
  float v = 0.0f, sigma = 0.0f, shift = 0.0f;
  EXPECT_TRUE(Apply_Refined_Shift(v, 3, 1.0f, 1.0f, sigma, shift));
  EXPECT_EQ(v, 10.0f);
  EXPECT_EQ(REFINEMENT_CYCLE_STATE.N_OUT_LIMITS, 0);
}

// A dimension file may allow more parameters than the 1800 recorded flags:
// every refined parameter still records its value, sigma and shift once.
TEST_F(Shift_Test, ParameterAboveEighteenHundredIsRecordedOnce) {
  constexpr int32_t n = 2500;
  auto& r = REFINED_PARAMETER_ARRAYS;
  r.VALX.allocate(rt::Bounds(0, n));
  r.SVALX.allocate(rt::Bounds(0, n));
  r.DVX.allocate(n);
  RUN_ARRAYS.N_Refined = n;
  Begin_Shift_Records();
  EXPECT_TRUE(Record_Refined_Shift(n, 1.0f, 3.0f, 0.5f, 0.25f));
  EXPECT_FALSE(Record_Refined_Shift(n, 1.0f, 9.0f, 9.0f, 9.0f));  // the first quantity decides
  EXPECT_EQ(r.VALX(n), 3.0f);
  EXPECT_EQ(r.SVALX(n), 0.5f);
  EXPECT_EQ(r.DVX(n), 0.25f);
  EXPECT_FALSE(Record_Refined_Shift(n + 1, 1.0f, 1.0f, 1.0f, 1.0f));  // beyond the refined parameters
  Begin_Shift_Records();  // the next end of cycle records it again
  EXPECT_TRUE(Record_Refined_Shift(n, 1.0f, 4.0f, 0.5f, 1.0f));
  EXPECT_EQ(r.VALX(n), 4.0f);
}

TEST_F(Shift_Test, OutOfLimitsReport) {
  auto& r = REFINED_PARAMETER_ARRAYS;
  r.VLIM1(7) = -1.5f;
  r.VLIM2(12) = 2.25f;
  r.JPOUT(1) = -7;
  r.JPOUT(2) = 12;
  WRITE_OUT_OF_LIMITS(1, 2);
  const std::vector<std::string> expected = {"",
                                             " => WARNING!! the following parameters have gone out of limits!",
                                             "",
                                             "  -> Parameter no.:   7 Fixed to:    -1.5000",
                                             "  -> Parameter no.:  12 Fixed to:     2.2500",
                                             " "};
  EXPECT_EQ(Lines(Listing_Unit, "job.out"), expected);
  EXPECT_EQ(Lines(Summary_Unit, "job.sum"), expected);
  WRITE_OUT_OF_LIMITS(0, 1);
  EXPECT_EQ(Lines(Summary_Unit, "job.sum"), expected);  // the summary is left alone
  EXPECT_EQ(Lines(Listing_Unit, "job.out").size(), 11u);
}

TEST_F(Shift_Test, ParameterNumberAboveNineHundredNinetyNineShowsAsterisks) {
  auto& r = REFINED_PARAMETER_ARRAYS;
  r.VLIM2(1) = 1.0f;
  r.JPOUT(1) = 1000;  // JPOUT entries are read by their magnitude only
  r.VLIM2.allocate(1000);
  r.VLIM2(1000) = 1.0f;
  WRITE_OUT_OF_LIMITS(0, 1);
  EXPECT_EQ(Lines(Listing_Unit, "job.out")[3], "  -> Parameter no.: *** Fixed to:     1.0000");
}

TEST_F(Shift_Test, DampingHalvesShiftsThatTurnBack) {
  auto& vx = REFINED_PARAMETER_ARRAYS.VX;
  // Remembered shifts: 0 counts as positive.
  std::vector<float> remembered = {0.0f, 0.0f, 1.0f, 1.0f, -2.0f};
  const float shifts[] = {-1.0f, 2.0f, -0.5f, -0.8f, 3.0f};
  for (int i = 0; i < 5; ++i) vx(i + 1) = shifts[i];
  Damp_Shifts(5, remembered);
  const float expected[] = {-0.5f, 2.0f, -0.5f, -0.4f, 1.5f};
  const float kept[] = {0.0f, 2.0f, -0.5f, 1.0f, -2.0f};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(vx(i + 1), expected[i]) << i + 1;
    EXPECT_EQ(remembered[static_cast<size_t>(i)], kept[i]) << i + 1;
  }
}

TEST_F(Shift_Test, LinearRestraintPullsTowardsTheCurrentValueOfAParameter) {
  auto& s = PATTERN_SETTINGS;
  auto& r = REFINED_PARAMETER_ARRAYS;
  RUN_ARRAYS.N_Refined = 3;
  s.NLI = 1;
  s.LinRestr_Target(1) = 1000003.0f;
  s.LinRestr_Sigma(1) = 0.5f;
  s.LinRestr_NCoeff(1) = 2;
  s.LinRestr_Coeff(1, 1) = 1.0f;
  s.LinRestr_ParNum(1, 1) = 1;
  s.LinRestr_Coeff(2, 1) = 2.0f;
  s.LinRestr_ParNum(2, 1) = 2;
  r.VALX(1) = 1.0f;
  r.VALX(2) = 2.0f;
  r.VALX(3) = 4.0f;
  // A second restraint on the same parameters, switched off by its
  // temperature condition: it adds nothing.
  s.NLI = 2;
  s.LinRestr_Target(2) = 100.0f;
  s.LinRestr_Sigma(2) = 0.01f;
  s.LinRestr_NCoeff(2) = 1;
  s.LinRestr_Coeff(1, 2) = 1.0f;
  s.LinRestr_ParNum(1, 2) = 1;
  WRITE_OUT_MOD.LINREST_NOT_APPLIED(2) = -1;
  LINEAR_RESTRAINTS(2.0f);
  WRITE_OUT_MOD.reset();
  EXPECT_EQ(s.LinRestr_Calc(2), 0.0f);
  // v = 1 + 4 = 5, target 4, w = 2 / 0.25 = 8
  EXPECT_FLOAT_EQ(s.LinRestr_Calc(1), 5.0f);
  EXPECT_FLOAT_EQ(REFINEMENT_CYCLE_STATE.Linear_Restraint_Sum, 8.0f);
  EXPECT_FLOAT_EQ(r.VX(1), -8.0f);
  EXPECT_FLOAT_EQ(r.VX(2), -16.0f);
  EXPECT_FLOAT_EQ(r.RJAC(1, 1), 8.0f);
  EXPECT_FLOAT_EQ(r.RJAC(1, 2), 16.0f);
  EXPECT_FLOAT_EQ(r.RJAC(2, 2), 32.0f);
  EXPECT_EQ(r.RJAC(2, 1), 0.0f);  // upper triangle only
}

TEST_F(Shift_Test, DivergenceOnGrowthOrNotFiniteChiSquare) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(Cycle_Diverged(1, 1.0e9f, 1.0f));  // never in cycle 1
  EXPECT_FALSE(Cycle_Diverged(2, 5000.0f, 1.0f));
  EXPECT_TRUE(Cycle_Diverged(2, 5001.0f, 1.0f));
  EXPECT_TRUE(Cycle_Diverged(1, nan, 1.0f));
  EXPECT_TRUE(Cycle_Diverged(3, std::numeric_limits<float>::infinity(), 1.0f));

  int32_t stopped = 0;
  Divergence_Exit(4, 6000.0f, 1.0f, stopped);
  EXPECT_EQ(stopped, 1);
  const std::vector<std::string> expected = {
      " ==> Strong DIVERGENCE!!, at cycle no.:  4",
      "  -> Please, fix some parameters in order to determine the origin of divergence",
      "  -> Check wrong box constraints, 0-initial values, etc",
      " => Chi2_Previous:       1.00    ",
      " => Chi2__Current:      0.600E+04"};
  EXPECT_EQ(Lines(Listing_Unit, "job.out"), expected);
}

// A shift or a diagonal element that is not a finite number ends the
// cycles through the divergence exit, with nothing shifted.
TEST_F(Shift_Test, NotFiniteShiftOrDiagonalIsDivergence) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    float d1, vx1;
  };
  // 1e-20 passes the diagonal test; 1e30 / 1e-20 is infinite in single precision.
  for (const Case c : {Case{1.0e-20f, 1.0e30f}, Case{nan, 1.0f}, Case{inf, 1.0f}}) {
    SCOPED_TRACE(c.d1);
    auto& r = REFINED_PARAMETER_ARRAYS;
    r.RJAC(1, 1) = c.d1;
    r.RJAC(1, 2) = 0.0f;
    r.RJAC(2, 2) = 1.0f;
    r.VX(1) = c.vx1;
    r.VX(2) = 1.0f;
    std::vector<float> remembered(2);
    int32_t stopped = 0;
    EXPECT_FALSE(Solve_Cycle(2, 2, 3.0f, 1.0f, remembered, stopped));
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(remembered, std::vector<float>(2, 0.0f));
  }
  const auto out = Lines(Listing_Unit, "job.out");
  ASSERT_EQ(out.size(), 15u);
  for (size_t i : {0u, 5u, 10u}) EXPECT_THAT(out[i], ::testing::HasSubstr("Strong DIVERGENCE!!")) << i;
}

TEST_F(Shift_Test, CovarianceIsScaledByChiSquareAboveOne) {
  auto& r = REFINED_PARAMETER_ARRAYS;
  for (float chi2 : {0.5f, 3.0f}) {
    r.RJAC(1, 1) = 2.0f;
    r.RJAC(1, 2) = 1.0f;
    r.RJAC(2, 2) = 2.0f;
    r.VX(1) = 1.0f;
    r.VX(2) = 1.0f;
    std::vector<float> remembered(2);
    int32_t stopped = 0;
    ASSERT_TRUE(Solve_Cycle(1, 2, chi2, 1.0f, remembered, stopped));
    const float f = std::max(chi2, 1.0f);
    EXPECT_NEAR(r.RJAC(1, 1), f * 2.0f / 3.0f, 1.0e-6f);
    EXPECT_NEAR(r.RJAC(1, 2), -f / 3.0f, 1.0e-6f);
    EXPECT_NEAR(r.VX(1), 1.0f / 3.0f, 1.0e-6f);
  }
}

}  // namespace
}  // namespace brovenix::testing

namespace brovenix::testing {
namespace {

TEST_F(Shift_Test, MatrixDumpsBeforeInversion) {
  auto& r = REFINED_PARAMETER_ARRAYS;
  r.RJAC(1, 1) = 2.0f;
  r.RJAC(1, 2) = 0.5f;
  r.RJAC(2, 2) = 4.0f;
  r.VX(1) = 1.0f;
  r.VX(2) = 3.0f;
  PATTERN_SETTINGS.Mat = 2;
  std::vector<float> remembered(2);
  int32_t stopped = 0;
  ASSERT_TRUE(Solve_Cycle(3, 2, 1.0f, 1.0f, remembered, stopped));
  const std::vector<std::string> diagonal = {"", " => Diagonal of LSQ matrix before inversion at cycle:    3", "",
                                             "  1:  2.0      2:  4.0    "};
  EXPECT_EQ(Lines(Listing_Unit, "job.out"), diagonal);

  r.RJAC(1, 1) = 2.0f;
  r.RJAC(1, 2) = 0.5f;
  r.RJAC(2, 1) = 0.0f;
  r.RJAC(2, 2) = 4.0f;
  r.VX(1) = 1.0f;
  r.VX(2) = 3.0f;
  PATTERN_SETTINGS.Mat = 3;
  ASSERT_TRUE(Solve_Cycle(3, 2, 1.0f, 1.0f, remembered, stopped));
  const auto out = Lines(Listing_Unit, "job.out");
  ASSERT_EQ(out.size(), 14u);
  EXPECT_EQ(out[5], " => LSQ matrix and vector before applying restraints and inversion at cycle:    3");
  EXPECT_EQ(out[7], "  2.00     0.500          1.00    ");
  EXPECT_EQ(out[8], "  0.00      4.00          3.00    ");
  EXPECT_EQ(out[10], " => LSQ matrix and vector before inversion at cycle:    3");
}

}  // namespace
}  // namespace brovenix::testing
