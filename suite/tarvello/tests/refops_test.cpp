// Reference operations: normalisation, moves onto maxima, the d-value
// stretch, bases, conversions to diffractograms, the scalar match and the
// reference-ratio report.
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "suite/common/konstant.h"
#include "suite/common/pascal_format.h"
#include "suite/tarvello/grafkeys.h"
#include "suite/tarvello/labels.h"
#include "suite/tarvello/refops.h"
#include "suite/tarvello/tarvello_state.h"
#include "tarvello_test_helpers.h"

namespace {

using namespace tarvello_test;

// Ser, Head and PHead return references into the global store for one slot number: the drawn
// points, the data of a diffractogram and the data of a reference. Tests use them both to read
// results and to set up fields that the storing helpers do not take.
TSeries& Ser(int s) { return Tarvello.Slots.Series[s]; }
txdat& Head(int s) { return Tarvello.Slots.XrdSlots[s]; }
tpdat& PHead(int r) { return Tarvello.Slots.PntSlots[r]; }

// n points from 10 degrees in steps of 0.02 with intensities f(i).
template <class F>
int StoreGrid(const std::string& name, int n, F f) {
  std::vector<double> x, y;
  for (int i = 0; i < n; ++i) {
    x.push_back(10 + 0.02 * i);
    y.push_back(f(i));
  }
  const int s = StoreXrd(name, x, y);
  // Step and wavelength are filled in after storing. The scalar match refuses a diffractogram
  // whose step is 0, and the d-value tests compute with this same wavelength.
  Head(s).Step = 0.02;
  Head(s).Alpha1 = 1.5406;
  return s;
}
// Repeats the expression used in StoreGrid, so that a line placed with it lies on a grid point to
// the last bit and can be compared with EXPECT_DOUBLE_EQ.
double GridX(int i) { return 10 + 0.02 * i; }

// Both helpers return copies, so a result kept from before an operation is not changed by it.
std::vector<double> Xs(int s) { return Ser(s).XValues(); }
std::vector<double> Ys(int s) { return Ser(s).YValues(); }

class RefOpsTest : public TarvelloTest {};

TEST_F(RefOpsTest, NormalisationMode1ScalesStrongestLineToHeightAboveMinimum) {
  // Minimum 50, 1050 at point 20 where the strongest line (100) sits.
  const int s = StoreGrid("d", 50, [](int i) { return i == 20 ? 1050.0 : 50.0 + i % 3; });
  ASSERT_EQ(Ser(s).MinY(), 50);
  const int r = StorePnt("r", {{GridX(5), 30, "a"}, {GridX(20), 100, "b"}, {40, 500, "out"}});
  Tarvello.Slots.FocusXrd = s;
  Tarvello.Settings.NormRefToDifMax = 1;
  NormPntToXrd(r);
  // The factor is (1050 - 50) / 100 = 10. The line at 40 lies beyond the end of the grid, so its
  // 500 does not count as the strongest, but it is scaled along with the others to 5000.
  EXPECT_EQ(Ys(r), (std::vector<double>{300, 1000, 5000}));

  // Mode 2 uses the stored absolute-scale maximum and minimum; other modes
  // change nothing.
  Head(s).IntMax = 250;
  Head(s).IntMin = 50;
  Tarvello.Settings.NormRefToDifMax = 2;
  NormPntToXrd(r);
  // The height is now 250 - 50 = 200, which the strongest line within the grid takes over,
  // whatever it was scaled to before.
  EXPECT_DOUBLE_EQ(Ser(r).Y(1), 200);
  Tarvello.Settings.NormRefToDifMax = 3;
  NormPntToXrd(r);
  EXPECT_DOUBLE_EQ(Ser(r).Y(1), 200);
}

TEST_F(RefOpsTest, SourceKindOneSkipsFirstAllNormalisationAndKindTwoNever) {
  const int s = StoreGrid("d", 50, [](int i) { return i == 20 ? 1050.0 : 50.0; });
  Tarvello.Slots.FocusXrd = s;
  const int r0 = StorePnt("zero", {{GridX(20), 100, "a"}});
  const int r1 = StorePnt("one", {{GridX(20), 100, "a"}});
  const int r2 = StorePnt("two", {{GridX(20), 100, "a"}});
  PHead(r0).SourceKind = 0;
  PHead(r1).SourceKind = 1;
  PHead(r2).SourceKind = 2;
  NormAllPnt();
  EXPECT_DOUBLE_EQ(Ser(r0).Y(0), 1000);
  EXPECT_DOUBLE_EQ(Ser(r1).Y(0), 100);
  // The skipped pass sets kind 1 to 0, so the exemption is used up and the second pass scales this
  // reference from 100 to 1000 like the first one. Kind 2 stays exempt.
  EXPECT_EQ(PHead(r1).SourceKind, 0);
  NormAllPnt();
  EXPECT_DOUBLE_EQ(Ser(r1).Y(0), 1000);
  EXPECT_DOUBLE_EQ(Ser(r2).Y(0), 100);
  // The hook used by the "normalise and shift all" command is this one.
  ASSERT_TRUE(Tarvello.Ops.NormAllPnt);
}

TEST_F(RefOpsTest, ResetReturnsToStoredMaximum) {
  const int r = StorePnt("r", {{20, 50, "a"}, {21, 100, "b"}});
  Ser(r).SetY(0, 150);
  Ser(r).SetY(1, 300);
  ResetPntAbsolute(r);
  // The current maximum 300 is brought back to the stored 100, a factor of one third, so 150
  // returns to 50.
  EXPECT_EQ(Ys(r), (std::vector<double>{50, 100}));
}

TEST_F(RefOpsTest, StretchOutOfRangeCollectsMessageAndLeavesLines) {
  const int s = StoreGrid("d", 50, [](int) { return 10.0; });
  const int r = StorePnt("r", {{30, 100, "a"}, {40, 50, "b"}});
  Tarvello.Slots.FocusXrd = s;
  Tarvello.Slots.FocusPnt = r;
  // This has to equal the Alpha1 that StoreGrid sets, because the expected angles are worked out
  // with it.
  const double lambda = 1.5406;
  const std::vector<double> before = Xs(r);
  // The target angle is the one at which the first line would have 2.2 times its d-value. That
  // ratio is refused as a whole: the message quotes it, and the second line stays where it was
  // too.
  ScalePntD(0, DToTwoTheta(lambda, 2.2 * TwoThetaToD(lambda, 30)));
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"d-value change Out of Range 2.200"});
  EXPECT_EQ(Xs(r), before);

  // A ratio in range moves every line so that d scales by it.
  ClearMessages();
  const double target = DToTwoTheta(lambda, 0.9 * TwoThetaToD(lambda, 30));
  ScalePntD(0, target);
  EXPECT_TRUE(PendingMessages().empty());
  EXPECT_NEAR(Ser(r).X(0), target, 1e-9);
  // What the lines share is the factor 0.9 in d and not a common shift in angle, so the second
  // line is checked after conversion to d.
  EXPECT_NEAR(TwoThetaToD(lambda, Ser(r).X(1)), 0.9 * TwoThetaToD(lambda, 40), 1e-12);
  EXPECT_EQ(Tarvello.Nav.PntStepIndex, 0);
}

TEST_F(RefOpsTest, MoveToMaximumWithinLimit) {
  // Point 102 is the highest of 97..103; 105 is higher but beyond the limit.
  const int s = StoreGrid("d", 200, [](int i) { return i == 102 ? 500.0 : i == 105 ? 900.0 : i == 99 ? 300.0 : 10.0; });
  Tarvello.Slots.FocusXrd = s;
  const int r = StorePnt("r", {{GridX(100), 7, "a"}, {60, 7, "beyond"}});
  // The limit counts grid points to either side. The 300 at point 99 is also within reach but
  // lower than the 500 at 102.
  MovePntToXrdMax(r, 3);
  EXPECT_DOUBLE_EQ(Ser(r).X(0), GridX(102));
  // The line takes over the intensity of the maximum as well as its position. The second line, at
  // 60, is beyond the grid's end and keeps both values.
  EXPECT_DOUBLE_EQ(Ser(r).Y(0), 500);
  EXPECT_DOUBLE_EQ(Ser(r).X(1), 60);
  EXPECT_DOUBLE_EQ(Ser(r).Y(1), 7);
}

TEST_F(RefOpsTest, AskShiftLimitTakesDialogValueAndFallsBackToThree) {
  std::vector<std::string> asked;
  // The dialog offers 1 to 25, so a confirmed 30 is out of bounds and the default 3 is used
  // instead.
  int answer = 30;
  bool confirm = true;
  Tarvello.Ops.AskNumber = [&](const std::string& c, const std::string& l, int v, int inc, int lo, int hi, int& out) {
    asked.push_back(FormatText("%s|%s|%d|%d|%d|%d", c.c_str(), l.c_str(), v, inc, lo, hi));
    out = answer;
    return confirm;
  };
  EXPECT_EQ(AskShiftLimit(), 3);
  EXPECT_EQ(asked, std::vector<std::string>{"To Diffractogram Max.|Shift limit|3|1|1|25"});
  answer = 7;
  EXPECT_EQ(AskShiftLimit(), 7);
  confirm = false;
  // A cancelled dialog gives -1 even though the output value was set to 7, so a caller can tell it
  // from a limit.
  EXPECT_EQ(AskShiftLimit(), -1);
}

TEST_F(RefOpsTest, BaseOnDiffractogramRaisesBarsAndGroupsThenReturns) {
  const int s = StoreGrid("d", 20, [](int i) { return 40.0 + i; });
  const int r = StorePnt("r", {{10.1, 100, "a"}, {10.2, 60, "b"}});
  SetPntBase(r, s);
  // The lowest intensity of the diffractogram is 40, at its first point. Both lines are raised by
  // it, 100 to 140 and 60 to 100, and the bars start from 40 instead of 0.
  EXPECT_EQ(Ys(r), (std::vector<double>{140, 100}));
  EXPECT_DOUBLE_EQ(Ser(r).BarBase, 40);
  EXPECT_DOUBLE_EQ(PHead(r).IntShift, 40);
  // The diffractogram becomes the leader of a group, with a negative number, and the reference
  // joins under the same number without the sign. XrdOfPntGroup finds the way back from that.
  EXPECT_LT(Head(s).Group, 0);
  EXPECT_EQ(PHead(r).Group, -Head(s).Group);
  EXPECT_EQ(XrdOfPntGroup(r), s);
  // The line intensity above the base is unchanged.
  EXPECT_DOUBLE_EQ(PntLineIntensity(r, 0), 100);
  // Base 0 undoes everything: the shift is taken off the lines again, the bars start at 0 and the
  // reference leaves the group.
  SetPntBase(r, 0);
  EXPECT_EQ(Ys(r), (std::vector<double>{100, 60}));
  EXPECT_EQ(PHead(r).Group, 0);
  EXPECT_DOUBLE_EQ(Ser(r).BarBase, 0);
}

TEST_F(RefOpsTest, LocalPolyInterpolatesThroughWindowOfNearestLines) {
  // Lines on a cubic: 3..5 coefficients through as many points reproduce it.
  auto cubic = [](double x) { return 2 - 0.5 * x + 0.25 * x * x - 0.01 * x * x * x; };
  const int r = StorePnt("r", {{1, cubic(1), "a"}, {2, cubic(2), "b"}, {4, cubic(4), "c"}, {7, cubic(7), "d"},
                               {8, cubic(8), "e"}, {11, cubic(11), "f"}});
  // Four coefficients fix a cubic completely and five leave the highest one at zero. The result
  // must therefore equal the cubic whichever lines the window takes, even at 0.5 and 12, beyond
  // the outermost lines.
  for (int n = 4; n <= 5; ++n)
    for (double x : {0.5, 3.0, 7.5, 12.0}) EXPECT_NEAR(LocalPolyAt(r, n, n, x), cubic(x), 1e-9) << n << " " << x;
  // n = 1: the nearest line; n = 2: the line through the window j..j+1.
  EXPECT_DOUBLE_EQ(LocalPolyAt(r, 1, 1, 6.0), cubic(7));
  // For 5 the window holds the lines at 4 and 7, so the value lies a third of the way from one to
  // the other.
  const double y4 = cubic(4), y7 = cubic(7);
  EXPECT_NEAR(LocalPolyAt(r, 2, 2, 5.0), y4 + (y7 - y4) / 3, 1e-12);
  // Three coefficients through three lines: the Lagrange parabola of the
  // window starting at max(0, min(5, j + 1) - 2) for j the line at or below x.
  auto lagrange = [&](double x, std::vector<double> xs) {
    double v = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
      double l = cubic(xs[i]);
      for (size_t k = 0; k < xs.size(); ++k)
        if (k != i) l *= (x - xs[k]) / (xs[i] - xs[k]);
      v += l;
    }
    return v;
  };
  // The line at or below 5 is the one at 4, with index 2, so the window starts at min(5, 3) - 2 =
  // 1 and holds 2, 4 and 7. For 10 the index is 4 and the start 3; for 0 the start is held at 0.
  EXPECT_NEAR(LocalPolyAt(r, 3, 3, 5.0), lagrange(5.0, {2, 4, 7}), 1e-9);
  EXPECT_NEAR(LocalPolyAt(r, 3, 3, 10.0), lagrange(10.0, {7, 8, 11}), 1e-9);
  EXPECT_NEAR(LocalPolyAt(r, 3, 3, 0.0), lagrange(0.0, {1, 2, 4}), 1e-9);
  // A least-squares line through three points of a parabola y = x^2 at
  // 1, 2, 4: slope 17/7 * ... checked against the closed form.
  const int p = StorePnt("p", {{1, 1, "a"}, {2, 4, "b"}, {4, 16, "c"}});
  // Sums: n 3, Sx 7, Sxx 21, Sy 21, Sxy 73 -> b = (3*73 - 7*21)/(3*21 - 49) = 72/14, a = (21 - 7b)/3.
  const double b = 72.0 / 14, a = (21 - 7 * b) / 3;
  // Here a is -5 and b about 5.143, giving about 10.43 at 3 where the parabola itself has 9: with
  // more points than coefficients the result is a fit and need not pass through the lines.
  EXPECT_NEAR(LocalPolyAt(p, 2, 3, 3.0), a + b * 3, 1e-9);
  EXPECT_EQ(LocalPolyAt(p, 2, 4, 3.0), 0);  // more points than the series has
}

TEST_F(RefOpsTest, ProfileShapesOnFocusedGrid) {
  const int s = StoreGrid("d", 101, [](int) { return 1.0; });
  Head(s).Alpha1 = 0;  // no K-alpha-2
  Head(s).Alpha2 = 0;
  Head(s).Ratio = 0;
  Tarvello.Slots.FocusXrd = s;
  const int r = StorePnt("r", {{10.5, 100, "a"}, {11.0, 40, "b"}});
  PHead(r).Header = "ref header";
  Tarvello.FitWork.Window = 3;
  PntToProfile(r, 3, 2, 0.11);  // triangle into WorkPnt: points of positive intensity only
  // With a half-width of 0.11 and a step of 0.02, the points from -0.10 to 0.10 around a line get
  // a share, eleven in all.
  ASSERT_EQ(WorkPnt.H.N, 22);    // 11 points with a share per line
  // WorkPnt counts from 1, so the sixth of the eleven points is the centre of the first line, and
  // 11 + 6 = 17 that of the second.
  EXPECT_NEAR(WorkPnt.Pos[6], 10.5, 1e-12);
  EXPECT_NEAR(WorkPnt.Int[6], 100, 1e-9);
  EXPECT_NEAR(WorkPnt.Int[5], 100 * (1 - 0.02 / 0.11), 1e-9);
  EXPECT_NEAR(WorkPnt.Int[17], 40, 1e-9);
  EXPECT_DOUBLE_EQ(Tarvello.FitWork.Window, 3);  // only the pseudo-Voigt sets it

  PntToProfile(r, 2, 2, 0.1);  // box: |d| < 0.05, five points per line
  EXPECT_EQ(WorkPnt.H.N, 10);
  EXPECT_DOUBLE_EQ(WorkPnt.Int[1], 100);

  const int before = static_cast<int>(ListUsedXrd().size());
  // The third argument selects the destination: 2 above filled WorkPnt, and 1 stores a new
  // diffractogram, described by the reference's name and header.
  PntToProfile(r, 1, 1, 0.1);
  EXPECT_DOUBLE_EQ(Tarvello.FitWork.Window, 15);
  ASSERT_EQ(static_cast<int>(ListUsedXrd().size()), before + 1);
  const int n = ListUsedXrd().back();
  EXPECT_EQ(Head(n).Name, "r");
  EXPECT_EQ(Head(n).Sample, "ref header");
  EXPECT_EQ(Head(n).Site, "Calculated from Reference");
  EXPECT_EQ(Head(n).Group, 0);
  // Height at the line: I times the pseudo-Voigt shape factor.
  const double h = 0.25 * 2 * std::sqrt(std::log(2.0) / M_PI) + 0.75 * 2 / M_PI;
  // Point 25 is the line at 10.5. The shape factor is about 0.712, so the height is about 71.2;
  // the line at 11.0 is 0.5 away, more than three widths of 0.1, and adds nothing.
  EXPECT_NEAR(Ser(n).Y(25), 100 * h, 1e-9);
  // Outside 3 widths of every line: nothing.
  EXPECT_EQ(Ser(n).Y(0), 0);
}

TEST_F(RefOpsTest, ScalarMatchOfOwnPointsAndNonConstantStep) {
  const int s = StoreGrid("d", 60, [](int i) { return 20 + 100 * std::exp(-0.05 * (i - 30) * (i - 30)); });
  std::vector<Line> own;
  // The reference is made of the diffractogram's own points, so the two agree completely and the
  // results must be the ideal ones: a mismatch of 0 and a match of 1.
  for (int i = 0; i < 60; ++i) own.push_back({Ser(s).X(i), Ser(s).Y(i), " "});
  const int r = StorePnt("own", own);
  Tarvello.Slots.FocusXrd = s;
  double m1 = 0, m2 = 0;
  ScalarMismatch(s, r, 0, m1, m2);
  EXPECT_NEAR(m2, 0, 1e-12);
  // A value of -1 reports failure, so anything above it shows that the mismatch was really
  // computed.
  EXPECT_GT(m1, -1);
  ScalarMatch(s, r, 0, m1, m2);
  EXPECT_NEAR(m2, 1, 1e-12);

  Head(s).Step = 0;
  ScalarMatch(s, r, 0, m1, m2);
  EXPECT_EQ(m1, -1);
  // Both outputs are overwritten with -1, so nothing from the successful call before can be
  // mistaken for a result.
  EXPECT_EQ(m2, -1);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"Diffractogram to be matched must have constant 2theta step"});
}

TEST_F(RefOpsTest, RefRatioReportText) {
  const int s = StoreGrid("sample01", 5, [](int) { return 1.0; });
  Head(s).Sample = "Mixture";
  Tarvello.Slots.FocusXrd = s;
  const int a = StorePnt("Quartz", {{20, 1000, "a"}});
  const int b = StorePnt("Calcite", {{21, 500, "b"}});
  StorePnt("Other", {{22, 80, "c"}});
  // Two of the three references get an IIc; the third is left without one while the report is
  // made.
  PHead(a).IIc = 2;
  PHead(b).IIc = 1;
  std::string clip;
  Tarvello.Ops.CopyToClipboard = [&](const std::string& t) { clip = t; };
  ScriptedPrompter p;
  SetPrompter(&p);
  RefRatioReport();
  // The prompter is a local object known to the program by its address, so it is taken out again
  // before it goes out of scope.
  SetPrompter(nullptr);
  std::ifstream f(std::string(MORVELAN_SOURCE_DIR) + "/suite/tarvello/tests/fixtures/ref_ratio.txt",
                  std::ios::binary);
  std::stringstream golden;
  golden << f.rdbuf();
  EXPECT_EQ(clip, golden.str());
  // The same text goes to the clipboard and into exactly one dialog.
  ASSERT_EQ(p.calls.size(), 1u);
  EXPECT_EQ(p.calls[0].text, golden.str());
}

TEST_F(RefOpsTest, MouseSnapsIgnoreReentry) {
  const int s = StoreGrid("d", 200, [](int i) { return i == 102 ? 900.0 : 10.0; });
  const int r = StorePnt("r", {{GridX(100), 100, "a"}});
  Tarvello.Slots.FocusXrd = s;
  Tarvello.Slots.FocusPnt = r;
  Tarvello.Zoom.BottomMin = 9;
  Tarvello.Zoom.BottomMax = 15;
  Tarvello.Nav.MouseX = GridX(99);
  LabelPnt(r, LabelIntensity);  // intensity labels: the stretch's normalisation rewrites them
  int inner = 0;
  // The hook is called in the middle of the running snap and tries to start another one with the
  // mouse at point 150. If that were let through, the line would end up there instead of at the
  // maximum at point 102.
  Tarvello.Ops.LabelPnt = [&](int, int) {
    ++inner;
    Tarvello.Nav.MouseX = GridX(150);
    Tarvello.Ops.SnapMouseLineToCursor();  // would move the line to point 150
  };
  inner = 0;
  Tarvello.Ops.SnapMouseLineToMax();
  // Without this check the test would also pass if the hook had never been called and no nested
  // snap had been tried.
  EXPECT_GT(inner, 0);
  EXPECT_NEAR(Ser(r).X(0), GridX(102), 1e-9);
  // Outside a running snap the cursor snap works.
  Tarvello.Ops.LabelPnt = nullptr;
  // The hook is gone by now; it would otherwise move the mouse position again during this snap.
  Tarvello.Nav.MouseX = GridX(110);
  Tarvello.Ops.SnapMouseLineToCursor();
  EXPECT_NEAR(Ser(r).X(0), GridX(110), 1e-9);
}

TEST_F(RefOpsTest, BackgroundFromLinesOffersAtMostLineCountParameters) {
  const int s = StoreGrid("d", 30, [](int) { return 5.0; });
  Tarvello.Slots.FocusXrd = s;
  auto quad = [](double x) { return 3 + 2 * (x - 10) * (x - 10); };
  const int r = StorePnt("bgref", {{10, quad(10), "a"}, {10.2, quad(10.2), "b"}, {10.4, quad(10.4), "c"},
                                   {10.5, quad(10.5), "d"}});
  PHead(r).Header = "lines";
  int maxOffered = 0;
  Tarvello.Ops.AskNumber = [&](const std::string& c, const std::string& l, int v, int, int, int hi, int& out) {
    EXPECT_EQ(c, "Reference => Diffractogram");
    EXPECT_EQ(l, "Polynom parameters");
    EXPECT_EQ(v, 3);
    maxOffered = hi;
    out = 3;
    return true;
  };
  PntToBackground(r);
  // The reference has four lines, and no more coefficients than that can be determined. The value
  // also proves that the dialog was reached, since the checks inside the hook run only when it is
  // called.
  EXPECT_EQ(maxOffered, 4);
  const int n = ListUsedXrd().back();
  ASSERT_NE(n, s);
  EXPECT_EQ(Head(n).Sample, "lines; Pol:3 Dat:3");
  EXPECT_EQ(Head(n).Site, "Transformed from PNT");
  // Three coefficients fix the parabola, so the new diffractogram follows it at each grid point,
  // including those after the last line at 10.5.
  for (int i = 0; i < 30; ++i) EXPECT_NEAR(Ser(n).Y(i), quad(GridX(i)), 1e-7) << i;
}

}  // namespace

namespace {

using namespace tarvello_test;

// Holds the reference values by key: the case name with the shape number, such as "cu1", or "poly"
// with the number of coefficients, such as "poly3". If the file cannot be read the map stays
// empty, and the lookups with at() throw instead of letting a test pass unchecked.
struct RefRows {
  std::map<std::string, std::vector<std::pair<double, double>>> rows;  // key -> (x, y)
  RefRows() {
    std::ifstream f(std::string(MORVELAN_SOURCE_DIR) + "/suite/tarvello/tests/fixtures/refops_reference.txt");
    std::string kind, a, b;
    double x, y;
    // Reading goes by words, not lines: "profile" is followed by two key parts and two numbers,
    // any other first word by one key part and two numbers.
    while (f >> kind) {
      if (kind == "profile") {
        f >> a >> b >> x >> y;
        rows[a + b].push_back({x, y});
      } else {
        f >> a >> x >> y;
        rows["poly" + a].push_back({x, y});
      }
    }
  }
};

class RefOpsReferenceTest : public TarvelloTest {};

// The profiles of three lines on a 0.01-degree grid against numpy
// (scripts/references/make-tarvello-refops-reference), with and without K-alpha-2.
TEST_F(RefOpsReferenceTest, ProfilesMatchNumpy) {
  const RefRows ref;
  struct Case {
    std::string name;
    double a1, a2, ratio;
  };
  for (const Case& c : {Case{"cu", 1.540562, 1.544390, 0.5}, Case{"mono", 1.540562, 0, 0}}) {
    // The store is emptied for each wavelength case, so the profiles of the previous one are gone
    // when the grid is stored again.
    Tarvello.reset();
    std::vector<double> x, y;
    for (int i = 0; i <= 200; ++i) {
      x.push_back(20 + 0.01 * i);
      y.push_back(1);
    }
    const int s = StoreXrd("grid", x, y);
    Tarvello.Slots.XrdSlots[s].Alpha1 = c.a1;
    Tarvello.Slots.XrdSlots[s].Alpha2 = c.a2;
    Tarvello.Slots.XrdSlots[s].Ratio = c.ratio;
    Tarvello.Slots.FocusXrd = s;
    const int r = StorePnt("r", {{20.5, 100, "a"}, {21.0, 40, "b"}, {21.3, 70, "c"}});
    for (int shape = 1; shape <= 3; ++shape) {
      const auto& rows = ref.rows.at(c.name + std::to_string(shape));
      ASSERT_EQ(rows.size(), 201u);
      // Profiles are computed on the grid of the focused diffractogram. The focus is set back for
      // each shape because storing the previous profile can have moved it.
      Tarvello.Slots.FocusXrd = s;
      PntToProfile(r, shape, 1, 0.1);
      const int n = ListUsedXrd().back();
      // Had no profile been stored, the last used slot would be the grid itself, and its constant
      // intensities would be compared instead.
      ASSERT_NE(n, s);
      ASSERT_EQ(Tarvello.Slots.Series[n].Count(), 201);
      for (int i = 0; i <= 200; ++i) {
        EXPECT_NEAR(Tarvello.Slots.Series[n].X(i), rows[static_cast<size_t>(i)].first, 1e-12);
        EXPECT_NEAR(Tarvello.Slots.Series[n].Y(i), rows[static_cast<size_t>(i)].second, 1e-9)
            << c.name << " shape " << shape << " point " << i;
      }
    }
  }
}

// LocalPolyAt against numpy.polyfit over the same window, n = 1..5.
TEST_F(RefOpsReferenceTest, LocalPolyMatchesPolyfit) {
  const RefRows ref;
  const std::vector<double> px{20.1, 20.35, 20.4, 20.9, 21.25, 21.3, 21.8, 22.6};
  const std::vector<double> py{120, 95, 101, 80, 66, 70, 52, 49};
  std::vector<Line> lines;
  for (size_t i = 0; i < px.size(); ++i) lines.push_back({px[i], py[i], " "});
  const int r = StorePnt("r", lines);
  // As many lines as coefficients are used, so each value comes from a curve through its window,
  // from the nearest line alone at 1 up to five lines at 5.
  for (int n = 1; n <= 5; ++n) {
    const auto& rows = ref.rows.at("poly" + std::to_string(n));
    ASSERT_EQ(rows.size(), 6u);
    // The tolerance is relative for values above 1 and absolute below: a value of 100 may be off
    // by 0.0001.
    for (const auto& [x, v] : rows)
      EXPECT_NEAR(LocalPolyAt(r, n, n, x), v, 1e-6 * std::max(1.0, std::fabs(v))) << n << " " << x;
  }
}

}  // namespace
