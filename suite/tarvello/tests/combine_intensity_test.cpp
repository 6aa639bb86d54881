// Combination and ordering of diffractograms and the intensity arithmetic.
#include <cmath>
#include <fstream>

#include "suite/tarvello/combine.h"
#include "suite/tarvello/intensity.h"
#include "suite/tarvello/tarvello_state.h"
#include "tarvello_test_helpers.h"

namespace {

using namespace tarvello_test;

// Returns a reference to whatever occupies slot s at the moment of the call, so after a move,
// insertion or deletion the same number may reach a different diffractogram.
TSeries& Ser(int s) { return Tarvello.Slots.Series[s]; }
txdat& Head(int s) { return Tarvello.Slots.XrdSlots[s]; }

// A diffractogram from..to in steps of `step` with intensities f(x).
template <class F>
int StoreFn(const std::string& name, double from, double to, double step, F f, double stepTime = 1) {
  std::vector<double> x, y;
  // x is computed from the integer i instead of by repeated addition, so rounding errors don't
  // pile up. The 1e-9 slack keeps the end point when rounding lifts it slightly above to: 10 to
  // 10.4 in steps of 0.1 gives 5 points.
  for (int i = 0; from + i * step <= to + 1e-9; ++i) {
    x.push_back(from + i * step);
    y.push_back(f(x.back()));
  }
  ClearXdat();
  WorkXrd.H.StepTime = stepTime;
  const int s = StoreXrd(name, x, y);
  // The step time is written to the stored header as well as the work header, so the slot holds it
  // whatever storing does with the work header.
  Head(s).StepTime = stepTime;
  return s;
}

// Collects status messages through a hook on the global Tarvello object. Tests look at
// status.back(), so each such check must directly follow the call whose message it means. The hook
// captures this and is valid only while the fixture lives.
class CombineTest : public TarvelloTest {
protected:
  std::vector<std::string> status;
  void SetUp() override {
    TarvelloTest::SetUp();
    Tarvello.Ops.PomZpravaM = [this](const std::string& s) { status.push_back(s); };
  }
};

// Only points whose x agrees in both operands survive: 1.000000015 and 1.00000003, 1.5e-8 apart,
// count as one point, while 2 and 2.5 drop out. The intensities become 10 + 2*1 = 12 and 30 + 2*3
// = 36.
TEST_F(CombineTest, CommonPointsAndStepTimes) {
  const int a = StoreXrd("a", {1.000000015, 2, 3}, {10, 20, 30});
  const int b = StoreXrd("b", {1.00000003, 2.5, 3}, {1, 2, 3});
  // Storing rounds x to 1e-8: the values under test are put back as given.
  Ser(a).SetX(0, 1.000000015);
  Ser(b).SetX(0, 1.00000003);
  Head(a).StepTime = 1;
  Head(b).StepTime = 2;
  int r = LinearCombination(a, b, 1, 1, 2);
  // r indexes the slots below, so a refusal, reported as -1, has to end the test here.
  ASSERT_GT(r, 0);
  EXPECT_EQ(Ser(r).Count(), 2);
  EXPECT_DOUBLE_EQ(Ser(r).Y(0), 12);
  EXPECT_DOUBLE_EQ(Ser(r).Y(1), 36);
  EXPECT_EQ(status.back(), "2/1");
  EXPECT_DOUBLE_EQ(Head(r).StepTime, 1 + 2 * 2);
  EXPECT_EQ(Head(r).Title, "; a+2.0000*b");
  // With 0 as the third argument the result keeps a's step time of 1 instead of the weighted sum
  // used above.
  r = LinearCombination(a, b, 0, 1, -1);
  EXPECT_DOUBLE_EQ(Head(r).StepTime, 1);
  // 1.0 and 1.00000003 are not one point.
  const int c = StoreXrd("c", {1.0}, {5});
  const int d = StoreXrd("d", {1.00000003}, {5});
  Ser(c).SetX(0, 1.0);
  Ser(d).SetX(0, 1.00000003);
  // Taken before the refused call, to show that a combination without common points leaves no
  // extra slot behind.
  const int count = Tarvello.Slots.XrdCount;
  EXPECT_EQ(LinearCombination(c, d, 0, 1, 1), -1);
  EXPECT_EQ(status.back(), "Diffractogram was not created");
  EXPECT_EQ(Tarvello.Slots.XrdCount, count);
  EXPECT_EQ(LinearCombination(c, d, 0, 1, 0), -1);  // k = 0 does nothing
}

// The ranges 10 to 10.4 and 10.3 to 10.6 share two points, hence 5 + 4 - 2 = 7. The result
// replaces a in its own slot, and b stays stored.
TEST_F(CombineTest, MergeScalesByStepTimeAndReplacesCommonPoints) {
  const int a = StoreFn("one", 10, 10.4, 0.1, [](double) { return 100.0; }, 1);
  const int b = StoreFn("two", 10.3, 10.6, 0.1, [](double) { return 40.0; }, 2);
  // A value set on the series beforehand shows that merging exchanges the points but keeps the
  // display properties.
  Ser(a).Width = 3;
  MergeXrd(a, b, false);
  EXPECT_EQ(status.back(), "5+4-2=>7");
  ASSERT_EQ(Head(a).Name, "one");
  EXPECT_EQ(Ser(a).Count(), 7);
  EXPECT_EQ(Ser(a).Width, 3);
  EXPECT_DOUBLE_EQ(Ser(a).Y(2), 100);
  EXPECT_DOUBLE_EQ(Ser(a).Y(3), 20);  // 40 x 1 s / 2 s replaces 100
  EXPECT_DOUBLE_EQ(Ser(a).Y(6), 20);
  EXPECT_EQ(Tarvello.Slots.XrdCount, 2);
  // Refusals leave everything as it was.
  MergeXrd(a, 150, false);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"Diffractogram 150 out of range"});
  ClearMessages();
  // Any unit other than absolute counts would make the step time scaling meaningless, so the merge
  // is refused and a keeps its 7 points.
  Tarvello.Values.IntensityUnit = 1;
  MergeXrd(a, b, false);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"Merge only allowed with absolute intensity scale"});
  EXPECT_EQ(Ser(a).Count(), 7);
}

// The last diffractogram lies at the bottom with minimum 1, and each earlier one starts at the
// maximum of the one below. The spans are 20, 50 and 100, so the minima are 1, 1 + 20 = 21 and 21
// + 50 = 71.
TEST_F(CombineTest, SuccessiveAddStacksWithoutOverlap) {
  const int s1 = StoreFn("r1", 0, 100, 1, [](double x) { return 10 + x; });
  const int s2 = StoreFn("r2", 0, 50, 1, [](double x) { return x; });
  const int s3 = StoreFn("r3", 0, 20, 1, [](double x) { return 5 + x; });
  SuccessiveAdd(0);
  EXPECT_DOUBLE_EQ(Ser(s3).MinY(), 1);
  EXPECT_DOUBLE_EQ(Ser(s2).MinY(), 21);
  EXPECT_DOUBLE_EQ(Ser(s1).MinY(), 71);
  EXPECT_DOUBLE_EQ(Ser(s1).MaxY(), 171);
  // Stacking starts afresh from the present curves, so repeating it doesn't accumulate shifts. The
  // gap of 10 is added between neighbours: 21 + 10 = 31, then 31 + 50 + 10 = 91.
  SuccessiveAdd(10);
  EXPECT_DOUBLE_EQ(Ser(s3).MinY(), 1);
  EXPECT_DOUBLE_EQ(Ser(s2).MinY(), 31);
  EXPECT_DOUBLE_EQ(Ser(s1).MinY(), 91);
}

TEST_F(CombineTest, SumIsNamedAfterTheLastWithItsRunningTitle) {
  for (const char* n : {"run1", "run2", "run3"}) StoreFn(n, 10, 10.2, 0.1, [](double) { return 1.0; }, 2);
  SumAllXrd();
  const int s = Tarvello.Slots.FocusXrd;
  EXPECT_EQ(Head(s).Name, "run");
  const std::string title = Head(s).Title;
  // The expected ending is 17 characters long; whatever precedes it in the title is not checked.
  EXPECT_EQ(title.substr(title.size() - 17), " ; run3+run2+run1");
  EXPECT_DOUBLE_EQ(Ser(s).Y(0), 3);
  EXPECT_DOUBLE_EQ(Head(s).StepTime, 6);
  // The three sources remain and the sum takes a fourth slot.
  EXPECT_EQ(Tarvello.Slots.XrdCount, 4);
}

TEST_F(CombineTest, MovingAndReversing) {
  for (const char* n : {"A", "B", "C", "D"}) StoreFn(n, 10, 10.2, 0.1, [](double) { return 1.0; });
  // A step of 1 moves towards slot 1 and -1 towards the end. Moves beyond either end return -1 and
  // change nothing; otherwise the new position is returned.
  EXPECT_EQ(MoveXrdPosition(1, 1), -1);
  EXPECT_EQ(MoveXrdPosition(4, -1), -1);
  EXPECT_EQ(XrdNames(), (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(MoveXrdPosition(3, 1), 2);
  EXPECT_EQ(XrdNames(), (std::vector<std::string>{"A", "C", "B", "D"}));
  ReverseXrdOrder();
  EXPECT_EQ(XrdNames(), (std::vector<std::string>{"D", "B", "C", "A"}));
  // A leader moving up takes its calculated member along.
  SetXrdGroup(3, 2);  // C joins B's new group
  // A leader carries the negative group number and its members the same number with a positive
  // sign; 0 means no group.
  EXPECT_LT(Head(2).Group, 0);
  EXPECT_EQ(Head(3).Group, -Head(2).Group);
  EXPECT_EQ(MoveXrdPosition(2, 1), 1);
  EXPECT_EQ(XrdNames(), (std::vector<std::string>{"B", "C", "D", "A"}));
  // Moving the leader to the end takes the whole group along, with the leader still ahead of its
  // member.
  MoveXrdLast(1);
  EXPECT_EQ(XrdNames(), (std::vector<std::string>{"D", "A", "B", "C"}));
  SetXrdGroup(4, 0);
  EXPECT_EQ(Head(4).Group, 0);
}

TEST_F(CombineTest, ObservedMinusCalculatedAgainstNumpy) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/obs_calc_reference.txt");
  std::vector<double> x, obs, calc, diff;
  double a = 0, b = 0, c = 0, d = 0;
  while (in >> a >> b >> c >> d) {
    x.push_back(a);
    obs.push_back(b);
    calc.push_back(c);
    diff.push_back(d);
  }
  // A missing or malformed fixture file merely ends the read loop early, so the row count is what
  // catches it.
  ASSERT_EQ(x.size(), 40u);
  const int leader = StoreXrd("obs", x, obs);
  const int member = StoreXrd("calc", x, calc);
  // Stored after the group so that the difference has to be inserted before it, which pushes it
  // from slot 3 to slot 4.
  StoreXrd("other", x, obs);
  SetXrdGroup(member, leader);
  Tarvello.Settings.ObsCalcDivSqrtObs = true;
  Tarvello.Settings.ObsCalcShift = false;
  const int s = ObsMinusCalc(leader);
  EXPECT_EQ(s, 3);  // right after the last member
  EXPECT_EQ(Head(s).Name, "obs_s");
  EXPECT_EQ(Head(s).Group, -Head(leader).Group);
  EXPECT_FALSE(Ser(s).ShowInLegend);
  EXPECT_EQ(Head(4).Name, "other");
  EXPECT_EQ(Tarvello.Slots.FocusXrd, leader);
  // The tolerance has a relative part for large differences and an absolute part for those near
  // zero.
  for (size_t k = 0; k < x.size(); ++k) EXPECT_NEAR(Ser(s).Y(static_cast<int>(k)), diff[k], 1e-9 * std::fabs(diff[k]) + 1e-9);
  EXPECT_EQ(ObsMinusCalc(member), -1);  // not a leader
}

// ---------------------------------------------------------------- intensity

TEST_F(CombineTest, BasicMathOrdersAndEdits) {
  struct Case {
    std::string plus, minus, times, divide;
    int order;
    double expected;  // for y = 10
  };
  // Order 0 scales first, 10 * 3/4 + (5 - 2) = 10.5; order 1 shifts first, (10 + 3) * 3/4 = 9.75.
  // Empty or unreadable text, including a decimal comma, counts as no change, as does a divisor of
  // 0; surrounding blanks are ignored.
  const Case cases[] = {
      {"5", "2", "3", "4", 0, 10 * 0.75 + 3}, {"5", "2", "3", "4", 1, (10 + 3) * 0.75},
      {"", "", "", "", 0, 10},                {"abc", "", "2", "", 0, 20},
      {" 1.5 ", "", "", "0", 1, 11.5},        {"1,5", "", "", "", 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plus + "|" + c.minus + "|" + c.times + "|" + c.divide);
    const int s = StoreXrd("m", {1, 2}, {10, 10});
    BasicMathXrdApply(s, PoctyVal(c.plus, c.minus, c.times, c.divide, c.order), false);
    EXPECT_DOUBLE_EQ(Ser(s).Y(0), c.expected);
    EXPECT_EQ(Tarvello.Settings.MathFirst, c.order);
    TTarvelloForm::DeleteSeriesXrd(s);
  }
  const int s = StoreXrd("m", {1, 2}, {10, 10});
  EXPECT_FALSE(BasicMath(s, 2, 1, 5, 0, 0));  // no such order
  EXPECT_DOUBLE_EQ(Ser(s).Y(0), 10);
}

// A step that would carry an intensity past the range of a double (a
// factor repeated, one power too large) leaves every point as it was and
// names the diffractogram or reference; the reference keeps its base.
TEST_F(CombineTest, BasicMathRefusesResultsBeyondTheRangeOfADouble) {
  struct Case {
    double divisor, multiplier, addend;
    int order;
  } cases[] = {{1, 1e300, 0, 0}, {1e-300, 1, 0, 1}, {1, 1, 1e308, 0}, {1, -1e300, 1e300, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.divisor << " " << c.multiplier << " " << c.addend);
    ClearMessages();
    const int s = StoreXrd("big", {1, 2, 3}, {10, 1e10, 1.5e308});
    EXPECT_FALSE(BasicMath(s, c.order, c.divisor, c.multiplier, 0, c.addend));
    EXPECT_EQ(Ser(s).YValues(), (std::vector<double>{10, 1e10, 1.5e308}));
    EXPECT_EQ(PendingMessages(), std::vector<std::string>{"big: intensities out of range, left unchanged"});
    TTarvelloForm::DeleteSeriesXrd(s);
  }
  ClearMessages();
  const int r = StorePnt("ref", {{1.5, 1e300, "x"}});
  SetPntOrigin(r, 100);
  BasicMathPntGroup(r, 0, 1, 1e10, 0, 0);
  EXPECT_DOUBLE_EQ(Ser(r).Y(0), 1e300);
  EXPECT_DOUBLE_EQ(Tarvello.Slots.PntSlots[r].IntShift, 100);
  EXPECT_DOUBLE_EQ(Ser(r).BarBase, 100);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"ref: intensities out of range, left unchanged"});
}

TEST_F(CombineTest, ReferenceBaseValuesAndGroups) {
  const int a = StoreXrd("a", {1, 2}, {10, 20});
  const int m = StoreXrd("m", {1, 2}, {1, 2});
  SetXrdGroup(m, a);
  const int r = StorePnt("ref", {{1.5, 300, "x"}});
  SetPntOrigin(r, 100);
  // Applied to the reference alone, the factor acts on the height above the base: 100 + (300 -
  // 100) * 2 = 500, and the base stays. The group form below scales the base too, giving 500 * 2 =
  // 1000 over 200.
  BasicMathPnt(r, 0, 1, 2, 0, 0);
  EXPECT_DOUBLE_EQ(Ser(r).Y(0), 500);
  EXPECT_DOUBLE_EQ(Tarvello.Slots.PntSlots[r].IntShift, 100);
  BasicMathPntGroup(r, 0, 1, 2, 0, 0);
  EXPECT_DOUBLE_EQ(Ser(r).Y(0), 1000);
  EXPECT_DOUBLE_EQ(Tarvello.Slots.PntSlots[r].IntShift, 200);
  EXPECT_DOUBLE_EQ(Ser(r).BarBase, 200);
  // A group change reaches the members and the group's references.
  Tarvello.Slots.PntSlots[r].Group = -Head(a).Group;
  BasicMathGroup(a, 1, 1, 1, 0, 5);
  EXPECT_DOUBLE_EQ(Ser(a).Y(0), 15);
  EXPECT_DOUBLE_EQ(Ser(m).Y(0), 6);
  EXPECT_DOUBLE_EQ(Ser(r).Y(0), 1005);
  EXPECT_DOUBLE_EQ(Tarvello.Slots.PntSlots[r].IntShift, 205);
}

TEST_F(CombineTest, LogarithmAndScales) {
  const int s = StoreXrd("l", {1, 2, 3}, {-1000, 0, 100});
  // Mode 0 gives 1000 * log10 of the magnitude with the sign put back, so -1000 becomes -3000, and
  // 0 stays 0. Mode 1 is the inverse.
  LogPowerIntensity(s, 0);
  EXPECT_DOUBLE_EQ(Ser(s).Y(0), -3000);
  EXPECT_EQ(Ser(s).Y(1), 0);
  EXPECT_DOUBLE_EQ(Ser(s).Y(2), 2000);
  LogPowerIntensity(s, 1);
  EXPECT_NEAR(Ser(s).Y(0), -1000, 1e-9);
  EXPECT_NEAR(Ser(s).Y(2), 100, 1e-12);
  // The power of counts above 308,000 is beyond a double: nothing changes.
  ClearMessages();
  // 3000 alone would convert to 1000, but 400000 calls for 10 to the power 400, so neither point
  // changes.
  const int big = StoreXrd("counts", {1, 2}, {3000, 400000});
  LogPowerIntensity(big, 1);
  EXPECT_EQ(Ser(big).YValues(), (std::vector<double>{3000, 400000}));
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"counts: intensities out of range, left unchanged"});
  ClearMessages();

  const int p = StoreXrd("p", {1, 2, 3}, {240, 480, 2400});
  Head(p).KV = 40;
  Head(p).MA = 30;
  Head(p).StepTime = 2;
  // 40 kV * 30 mA is 1.2 kW, so 2400 counts in 2 s become 2400 / 2 / 1.2 = 1000.
  IntensityPerSecondPower(p);
  EXPECT_NEAR(Ser(p).Y(2), 1000, 1e-9);
  EXPECT_NEAR(Ser(p).Y(0), 100, 1e-9);
  // Starts from values already divided by power and still arrives at 2400 / 2 = 1200, so units can
  // be switched directly without a reset between them.
  IntensityPerSecond(p);
  EXPECT_NEAR(Ser(p).Y(2), 1200, 1e-9);
  ResetAbsoluteIntensity(p);
  EXPECT_NEAR(Ser(p).Y(0), 240, 240e-9);
  EXPECT_NEAR(Ser(p).Y(1), 480, 480e-9);
  EXPECT_NEAR(Ser(p).Y(2), 2400, 2400e-9);
  SetIntensityScale(2);
  EXPECT_EQ(Tarvello.LeftAxisTitle, "Counts / sec,kW");
  EXPECT_EQ(Tarvello.Values.IntensityUnit, 2);
  // A file stored now is converted at once.
  ClearXdat();
  WorkXrd.H.StepTime = 2;
  WorkXrd.H.KV = 40;
  WorkXrd.H.MA = 30;
  WorkXrd.H.Name = "f";
  WorkXrd.H.N = 2;
  // The work arrays are filled from index 1, whereas series points count from 0.
  WorkXrd.X[1] = 1;
  WorkXrd.X[2] = 2;
  WorkXrd.Y[1] = 2400;
  WorkXrd.Y[2] = 4800;
  const int f = TTarvelloForm::NovaData("/tmp/f.xy");
  EXPECT_NEAR(Ser(f).Y(0), 1000, 1e-9);
}

TEST_F(CombineTest, NormalisationAndMinimumOne) {
  const int ref = StoreXrd("ref", {1, 2, 3}, {100, 500, 200});
  const int big = StoreXrd("big", {1, 2, 3}, {0, 1000, 400});
  const int flat = StoreXrd("flat", {1, 2, 3}, {7, 7, 7});
  // With 1 as the last argument only the maximum is matched: big is halved and its 0 stays 0. A
  // constant curve is left alone. With 0, minimum and maximum are both fitted to the 100 to 500 of
  // ref.
  NormXrd(ref, 0, 1);
  EXPECT_DOUBLE_EQ(Ser(big).Y(1), 500);
  EXPECT_DOUBLE_EQ(Ser(big).Y(0), 0);
  EXPECT_DOUBLE_EQ(Ser(flat).Y(0), 7);
  NormXrd(ref, 0, 0);
  EXPECT_DOUBLE_EQ(Ser(big).MinY(), 100);
  EXPECT_DOUBLE_EQ(Ser(big).MaxY(), 500);
  TTarvelloForm::NastavFokusXrd(flat);
  // False treats the focused diffractogram, true all of them. The status lists the minima found
  // before the shift, in slot order, which is why flat reports 7.0 first and 1.0 afterwards.
  SetMinimumOne(false);
  EXPECT_DOUBLE_EQ(Ser(flat).Y(0), 1);
  EXPECT_EQ(status.back(), "7.0 ");
  SetMinimumOne(true);
  EXPECT_EQ(status.back(), "100.0 100.0 1.0 ");
  EXPECT_DOUBLE_EQ(Ser(ref).MinY(), 1);
}

}  // namespace
