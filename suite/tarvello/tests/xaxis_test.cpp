// Step and x-axis conversions, and the interpolated intensity they use.
#include <cmath>

#include "suite/tarvello/interp.h"
#include "suite/tarvello/xaxis.h"
#include "tarvello_test_helpers.h"

namespace tarvello_test {
namespace {

using XAxisTest = TarvelloTest;

// Slots are numbered from 1, so the first stored pattern is XH(1). The reference lets a test
// change the stored header directly.
txdat& XH(int s) { return Tarvello.Slots.XrdSlots[s]; }
TSeries& Ser(int s) { return Tarvello.Slots.Series[s]; }
// Gives a copy of the x values, which a test can keep and compare after the slot has been
// converted.
std::vector<double> Xs(int s) { return Ser(s).XValues(); }

// Empties the message list after copying it, so each check sees only the messages since the last
// one.
std::vector<std::string> TakeMessages() {
  auto m = PendingMessages();
  ClearMessages();
  return m;
}

TEST_F(XAxisTest, IntensityAtInterpolatesAndExtrapolates) {
  int s = StoreXrd("v", {1, 2, 4}, {10, 20, 0});
  struct Case {
    double x, y;
  };
  // Between points the value is linear: x = 3 lies halfway from 20 to 0 and gives 10. Outside the
  // range the end segment is continued: its slope of -10 gives -10 at x = 5, so results are not
  // held at zero.
  for (const Case& c : std::vector<Case>{{0, 0}, {0.5, 5}, {1, 10}, {1.5, 15}, {2, 20}, {3, 10}, {4, 0}, {5, -10}})
    EXPECT_DOUBLE_EQ(XrdIntensityAt(s, c.x), c.y) << c.x;
  int one = StoreXrd("one", {3}, {7});
  EXPECT_EQ(XrdIntensityAt(one, 3), 0) << "one point gives 0";
  // A slot number with no pattern gives 0 too.
  EXPECT_EQ(XrdIntensityAt(120, 3), 0);
}

TEST_F(XAxisTest, FillStepInsertsMissingGridPoints) {
  // The spacings 0.02 and 0.06 differ, so the stored step is 0, which FillStep requires. It works
  // at 0.02 and adds 10.04 and 10.06, with intensities 4 and 6 on the line from 2 to 8.
  int s = StoreXrd("gaps", {10.00, 10.02, 10.08}, {1, 2, 8});
  ASSERT_EQ(XH(s).Step, 0);
  FillStep(s);
  EXPECT_TRUE(PendingMessages().empty());
  ASSERT_EQ(Ser(s).Count(), 5);
  EXPECT_NEAR(Ser(s).X(2), 10.04, 1e-12);
  EXPECT_NEAR(Ser(s).X(3), 10.06, 1e-12);
  EXPECT_NEAR(Ser(s).Y(2), 4, 1e-9);
  EXPECT_NEAR(Ser(s).Y(3), 6, 1e-9);
  EXPECT_EQ(XH(s).N, 5);
  EXPECT_DOUBLE_EQ(XH(s).Step, 0.02);

  // Refusals leave the slot as it is.
  struct Case {
    std::vector<double> x;
    std::vector<std::string> messages;
  };
  // The grid consists of whole multiples of the step, not of offsets from the first point: with
  // 0.02, -0.05 is -2.5 steps, so even the first point misfits. The list of misfits stops after
  // nine values, here out of twelve. 1, 2, 3 already has a constant step and is refused for that.
  std::vector<Case> cases = {
      {{10.00, 10.02, 10.05}, {Golden("misfit-count"), Golden("misfit-list")}},
      {{0.0, 0.02, 0.051, 0.071, 0.091, 0.111, 0.131, 0.151, 0.171, 0.191, 0.211, 0.231, 0.251, 0.271},
       {"12 data do not fit 2Theta Step 0.020", "0.051 0.071 0.091 0.111 0.131 0.151 0.171 0.191 0.211 ..."}},
      {{1, 2, 3}, {"name" + Golden("step-not-zero")}},
      // Negative x off the grid do not fit either.
      {{-0.05, -0.03, 0.03}, {"3 data do not fit 2Theta Step 0.020", "-0.05 -0.03 0.03 "}},
      {{10.00, 10.02, 10.02 + 0.02 * 1e9}, {Golden("too-many")}},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty program, so neither slots nor settings of the case before
    // play a part.
    Tarvello.reset();
    s = StoreXrd("name", c.x, std::vector<double>(c.x.size(), 1.0));
    FillStep(s);
    EXPECT_EQ(TakeMessages(), c.messages);
    ASSERT_EQ(Xs(s).size(), c.x.size());
    for (size_t k = 0; k < c.x.size(); ++k) EXPECT_NEAR(Xs(s)[k], c.x[k], 1e-12) << c.messages.front();
  }
  Tarvello.reset();
  s = StoreXrd("two", {1, 2}, {1, 1});
  // Two points have a constant spacing, so the step is set to 0 by hand to get past that refusal
  // and reach the one for too few points.
  XH(s).Step = 0;
  FillStep(s);
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{"two" + Golden("too-few")}));
}

TEST_F(XAxisTest, ChangeStepResamplesAtARoundedSpacing) {
  int s = StoreRamp("ramp", 11);  // 10.00 .. 10.20, y = 100 + 50 (x - 10)
  XH(s).Zero = 0.1;
  // The spacing is rounded to three decimals, 0.013, but the ends are snapped to multiples of the
  // step as given: 794 * 0.0126 = 10.0044 and 810 * 0.0126 = 10.206. The distance 0.2016 is 15.5
  // spacings, rounded to 16, which makes 17 points. The last lies at 10.2124, past the source
  // data, and is extrapolated.
  ChangeStep(s, 0.0126);
  ASSERT_EQ(Tarvello.Slots.XrdCount, 2);
  const TSeries& t = Ser(2);
  double first = std::nearbyint(10.0 / 0.0126) * 0.0126;
  double last = std::nearbyint(10.2 / 0.0126) * 0.0126;
  ASSERT_EQ(t.Count(), static_cast<int>(std::nearbyint((last - first) / 0.013)) + 1);
  EXPECT_NEAR(t.X(0), first, 1e-8);
  for (int k = 0; k < t.Count(); ++k) {
    EXPECT_NEAR(t.X(k) - t.X(0), 0.013 * k, 2e-8);
    EXPECT_NEAR(t.Y(k), 100 + 50 * (t.X(k) - 10), 1e-6) << "interpolated and extrapolated linearly";
  }
  EXPECT_DOUBLE_EQ(XH(2).Step, 0.013);
  // The zero shift of 0.1 is neither copied nor applied to x, as the first point above shows.
  EXPECT_EQ(XH(2).Zero, 0);
  EXPECT_EQ(XH(2).Name, "ramp");
  EXPECT_EQ(Tarvello.Slots.FocusXrd, s) << "the source is focused again";

  // Step 0 asks; a cancel stores nothing.
  ScriptedPrompter p;
  PrompterScope scope(p);
  p.inputs.push_back({true, "0.05"});
  p.inputs.push_back({false, ""});
  ChangeStep(s, 0);
  ASSERT_EQ(p.calls.size(), 1u);
  EXPECT_EQ(p.calls[0].text.rfind(Golden("change-step-prompt"), 0), 0u);
  // From 10.00 to 10.20 at 0.05 there are four spacings and so five points.
  EXPECT_EQ(Ser(3).Count(), 5);
  ChangeStep(s, 0);
  EXPECT_EQ(Tarvello.Slots.XrdCount, 3);

  // A range that would need 10^9 points.
  int wide = StoreXrd("wide", {0, 1e6}, {1, 1});
  ChangeStep(wide, 0.001);
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Golden("out-of-range")}));
  // The fourth slot is the source "wide" itself; the refused change added none.
  EXPECT_EQ(Tarvello.Slots.XrdCount, 4);
  // A step that rounds to no spacing makes nothing and says so.
  ChangeStep(s, 0.0004);
  EXPECT_EQ(TakeMessages(),
            (std::vector<std::string>{"ramp: step 0.0004 gives no point spacing (0.001 at least), no new diffractogram"}));
  EXPECT_EQ(Tarvello.Slots.XrdCount, 4);
}

TEST_F(XAxisTest, DoubleStepSumsPairs) {
  int s = StoreXrd("five", {10, 10.02, 10.04, 10.06, 10.08}, {1, 2, 3, 4, 5});
  XH(s).StepTime = 2.5;
  // Each pair becomes one point at its mean x with the summed intensity: 10 and 10.02 with 1 and 2
  // give 10.01 with 3. The step time doubles along with it, from 2.5 to 5.
  DoubleStep(s);
  ASSERT_EQ(Tarvello.Slots.XrdCount, 2);
  EXPECT_EQ(Ser(2).Count(), 2) << "the fifth point is dropped";
  EXPECT_NEAR(Ser(2).X(0), 10.01, 1e-12);
  EXPECT_NEAR(Ser(2).X(1), 10.05, 1e-12);
  EXPECT_EQ(Ser(2).Y(0), 3);
  EXPECT_EQ(Ser(2).Y(1), 7);
  EXPECT_EQ(XH(2).Name, "five" + Golden("double-step-suffix"));
  EXPECT_EQ(XH(2).StepTime, 5.0);
  EXPECT_NEAR(XH(2).Step, 0.04, 1e-12);

  // A leader's copy is not a second leader of the group.
  XH(s).Group = -GroupCounter - 1;
  DoubleStep(s);
  EXPECT_EQ(XH(3).Group, 0);

  int uneven = StoreXrd("uneven", {1, 2, 4}, {1, 1, 1});
  DoubleStep(uneven);
  EXPECT_EQ(Tarvello.Slots.XrdCount, 4) << "only a constant step is doubled";
}

TEST_F(XAxisTest, ChangeDSpacingScalesEveryD) {
  int s = StoreXrd("cu", {30, 60, 90}, {1, 2, 3});  // Cu K-alpha1 1.54051
  ASSERT_TRUE(ChangeDSpacing(s, 1.01));
  // At 60 degrees d equals lambda, so the new angle is 2 asin(1 / 2.02).
  EXPECT_NEAR(Ser(s).X(1), 2 * std::asin(1 / 2.02) * 180 / M_PI, 1e-10);
  EXPECT_LT(Ser(s).X(0), 30);
  // The points move by different amounts, so the constant spacing of 30 is lost.
  EXPECT_EQ(XH(s).Step, 0);
  EXPECT_DOUBLE_EQ(XH(s).First2Theta, Ser(s).X(0));

  // An angle of 0 has no finite d. One such point refuses the whole call, and the good point at 60
  // stays unchanged too.
  int bad = StoreXrd("bad", {0, 60}, {1, 2});
  EXPECT_FALSE(ChangeDSpacing(bad, 1.01));
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Golden("out-of-range")}));
  EXPECT_EQ(Xs(bad), (std::vector<double>{0, 60}));
}

struct XAxisRow {
  double twoTheta, d, q, chosen;
};

// Reading ends at the first row that does not parse, and a missing file gives no rows. The caller
// therefore checks the row count before using them.
std::vector<XAxisRow> ReadXAxisReference() {
  std::ifstream f(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/xaxis_reference.txt");
  std::vector<XAxisRow> rows;
  XAxisRow r;
  while (f >> r.twoTheta >> r.d >> r.q >> r.chosen) rows.push_back(r);
  return rows;
}

void ExpectXs(int s, const std::vector<double>& expected, double tol, const std::string& what) {
  std::vector<double> x = Xs(s);
  // A failed ASSERT leaves only this helper, not the calling test, but it keeps the loop from
  // indexing past the shorter list.
  ASSERT_EQ(x.size(), expected.size()) << what;
  for (size_t k = 0; k < x.size(); ++k) EXPECT_NEAR(x[k], expected[k], tol) << what << " point " << k;
}

TEST_F(XAxisTest, UnitChainReturnsEveryPatternToItsX) {
  auto rows = ReadXAxisReference();
  ASSERT_EQ(rows.size(), 9u);
  std::vector<double> tt, d, q, chosen;
  for (const XAxisRow& r : rows) {
    tt.push_back(r.twoTheta);
    d.insert(d.begin(), r.d);  // d falls as 2theta rises: the series is sorted again
    q.push_back(r.q);
    chosen.push_back(r.chosen);
  }
  int cu = StoreXrd("cu", tt, std::vector<double>(tt.size(), 5.0));
  ClearXdat();
  WorkXrd.H.Anode = "Co";
  WorkXrd.H.Name = "co";
  WorkXrd.H.N = 3;
  for (int i = 1; i <= 3; ++i) {
    WorkXrd.X[static_cast<size_t>(i)] = 30.0 + i;
    WorkXrd.Y[static_cast<size_t>(i)] = 1;
  }
  int co = TTarvelloForm::NovaData("");
  int ref = StorePnt("ref", {{40, 10, "a"}, {20, 5, "b"}});
  TTarvelloForm::NastavFokusXrd(cu);
  Tarvello.Values.ChosenWavelength = 0.7093;
  // These copies are taken before the first unit change and serve as the targets for the way back.
  const std::vector<double> coX = Xs(co), refX = Xs(ref);

  SetXUnit(3);
  ExpectXs(cu, d, 1e-9, "d");
  EXPECT_EQ(Tarvello.BottomAxisTitle, Golden("title-3"));
  // A d value depends on no wavelength, so the current one is cleared. FirstAlpha1 keeps the
  // original for the return to unit 0.
  EXPECT_EQ(XH(cu).Alpha1, 0);
  EXPECT_EQ(XH(cu).Step, 0);
  // The reference came without a wavelength and took the focused (Co) one.
  EXPECT_NEAR(Ser(ref).X(0), 1.78892 / (2 * std::sin(10 * M_PI / 180)), 1e-9) << "lines convert in place";
  SetXUnit(4);
  ExpectXs(cu, q, 1e-9, "Q");
  EXPECT_EQ(Tarvello.BottomAxisTitle, Golden("title-4"));
  SetXUnit(1);
  ExpectXs(cu, tt, 1e-8, "2theta at the focused anode");
  // Unit 1 puts the patterns on the wavelength of the focused one, so the Co pattern carries the
  // Cu anode until unit 0 restores its own.
  EXPECT_EQ(XH(co).Anode, "Cu");
  EXPECT_EQ(Tarvello.BottomAxisTitle, Golden("title-1"));
  SetXUnit(2);
  ExpectXs(cu, chosen, 1e-8, "2theta at the chosen wavelength");
  EXPECT_EQ(Tarvello.BottomAxisTitle, Golden("title-2"));
  EXPECT_EQ(XH(cu).Anode, "");
  SetXUnit(0);
  ExpectXs(cu, tt, 1e-8, "back");
  ExpectXs(co, coX, 1e-8, "back");
  ExpectXs(ref, refX, 1e-8, "back");
  EXPECT_EQ(XH(co).Anode, "Co");
  EXPECT_EQ(XH(cu).Alpha1, XH(cu).FirstAlpha1);
  EXPECT_DOUBLE_EQ(XH(cu).Step, 10);
  EXPECT_EQ(Tarvello.BottomAxisTitle, Golden("title-0"));
  EXPECT_EQ(Tarvello.Slots.PntLabels.Get(ref, 0), "b") << "labels stay with their lines";
}

TEST_F(XAxisTest, UnitChangesReportToTheViewOnlyWhenTheUnitChanges) {
  std::vector<std::string> calls;
  Tarvello.Ops.ZoomToAllXrd = [&] { calls.push_back("zoom"); };
  Tarvello.Ops.RefreshListWindow = [&](ListGrid) { calls.push_back("list"); };
  int s = StoreXrd("cu", {20, 40}, {1, 1});
  // Storing the pattern may have called the hooks, so the record is cleared to count only the unit
  // changes.
  calls.clear();
  SetXUnit(3);
  SetXUnit(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"zoom", "list"}));

  // A slot stored while the unit is 3 is converted at once.
  int t = StoreXrd("new", {20, 40}, {1, 1});
  EXPECT_EQ(XH(t).Alpha1, 0);
  // Both patterns have the same angles and anode, so the late one must land on the same d values
  // as the one converted by SetXUnit.
  EXPECT_NEAR(Ser(t).X(1), Ser(s).X(1), 1e-12);

  // 4 -> 3 passes through 2theta: two unit changes reported.
  SetXUnit(4);
  calls.clear();
  SetXUnit(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"zoom", "list", "zoom", "list"}));
  // The order is reversed in d: the point at 20 degrees has the largest d and is now at index 1,
  // hence the sine of 10 degrees.
  EXPECT_NEAR(Ser(s).X(1), 1.54051 / (2 * std::sin(10 * M_PI / 180)), 1e-9);

  // A first K-alpha1 outside 0.01..10 stays where it is.
  XH(s).FirstAlpha1 = 20;
  double dBefore = Ser(s).X(0);
  SetXUnit(0);
  EXPECT_EQ(Ser(s).X(0), dBefore);
  EXPECT_NEAR(Ser(t).X(0), 20, 1e-8);
}

TEST_F(XAxisTest, FocusedWavelengthTitleWithoutAnode) {
  ClearXdat();
  WorkXrd.H.Alpha1 = 1.54056;
  WorkXrd.H.N = 2;
  WorkXrd.X[1] = 20;
  WorkXrd.X[2] = 30;
  WorkXrd.Y[1] = WorkXrd.Y[2] = 1;
  int s = TTarvelloForm::NovaData("");
  // Cleared after storing, so the slot has a wavelength but no anode name, and the title must fall
  // back to the wavelength.
  XH(s).Anode = "";
  SetXUnit(1);
  EXPECT_EQ(Tarvello.BottomAxisTitle, Golden("title-1-lambda"));
  LambdaRangeError();
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Golden("lambda-range")}));
}

}  // namespace
}  // namespace tarvello_test
