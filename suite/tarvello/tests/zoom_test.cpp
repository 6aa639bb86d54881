// Zoom of the chart without widgets: ranges and their update, the undo
// stack and saved zooms, shifts, the kept minimum, the percent axis, the
// label increment, zooming around a point, the manual zoom, the cross
// hair's wavelength marks and the name marks.
#include "suite/tarvello/zoom.h"

#include <cmath>

#include "suite/common/konstant.h"
#include "tarvello_test_helpers.h"

namespace tarvello_test {
namespace {

class ZoomTest : public TarvelloTest {
protected:
  void SetUp() override {
    TarvelloTest::SetUp();
    Tarvello.Ops.ZoomChanged = [this] { ++changes; };
    Tarvello.Ops.PomZpravaM = [this](const std::string& s) { messages.push_back(s); };
  }
  // A diffractogram of n points from x0 at the step, intensities 10*k.
  int Ramp(const std::string& name, int n, double x0, double step) {
    std::vector<double> x, y;
    for (int k = 0; k < n; ++k) {
      x.push_back(x0 + k * step);
      y.push_back(10.0 * k);
    }
    return StoreXrd(name, x, y);
  }
  TZoomState& z = Tarvello.Zoom;
  int changes = 0;
  std::vector<std::string> messages;
};

TEST_F(ZoomTest, EmptyOrReversedRangeChangesNothing) {
  SetXYRange(1, 2, 0, 100);
  changes = 0;
  for (auto [a, b] : {std::pair{10.0, 10.0}, std::pair{10.0, 5.0}}) {
    SetXRange(a, b);
    SetYRange(a, b);
  }
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(z.BottomMin, 1);
  EXPECT_EQ(z.BottomMax, 2);
  EXPECT_EQ(z.LeftMax, 100);
  SetXRange(3, 4);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(z.TopMin, 3);  // the top axis copies the bottom one
  EXPECT_EQ(z.TopMax, 4);
}

TEST_F(ZoomTest, UndoStackKeepsEightZooms) {
  Ramp("a", 100, 10, 0.5);
  Tarvello.Ops.ZoomAllAndPush();
  EXPECT_EQ(z.ZoomUndoCount, 0);
  EXPECT_EQ(z.BottomMin, 10);
  EXPECT_EQ(z.BottomMax, 59.5);
  // Undo right after start-up: nothing, and the command is disabled.
  UndoMainZoom();
  EXPECT_EQ(z.ZoomUndoCount, 0);
  EXPECT_EQ(z.BottomMin, 10);
  EXPECT_FALSE(z.UndoEnabled);
  EXPECT_EQ(z.UndoCaption, "&Undo  (0)");

  for (int i = 1; i <= 9; ++i) {
    SetXRange(10 + i, 30 + i);
    PushMainZoom();
  }
  EXPECT_EQ(z.ZoomUndoCount, 8);
  EXPECT_EQ(z.UndoCaption, "&Undo  (8)");
  EXPECT_EQ(z.UndoButton, "U8");
  EXPECT_TRUE(z.UndoEnabled);
  for (int i = 0; i < 8; ++i) UndoMainZoom();
  EXPECT_EQ(z.BottomMin, 11);  // the first of the nine
  EXPECT_EQ(z.BottomMax, 31);
  EXPECT_EQ(z.ZoomUndoCount, 0);
  EXPECT_FALSE(z.UndoEnabled);
  UndoMainZoom();  // the start-up zoom was pushed out
  EXPECT_EQ(z.BottomMin, 11);
}

TEST_F(ZoomTest, UndoReturnsToTheEarlierZoomNewestFirst) {
  SetXYRange(0, 10, 0, 100);
  PushMainZoom();
  SetXYRange(2, 4, 5, 50);
  PushMainZoom();
  SetXYRange(3, 3.5, 6, 7);
  PushMainZoom();
  UndoMainZoom();
  EXPECT_EQ(z.BottomMin, 2);
  EXPECT_EQ(z.LeftMax, 50);
  UndoMainZoom();
  EXPECT_EQ(z.BottomMax, 10);
  EXPECT_EQ(z.LeftMin, 0);
  EXPECT_EQ(z.UndoCaption, "&Undo  (0)");
}

TEST_F(ZoomTest, NinthSavedZoomDropsTheOldest) {
  for (int i = 1; i <= 9; ++i) {
    SetXYRange(i, i + 1.5, 0, 100 * i);
    SaveZoom();
  }
  EXPECT_EQ(z.SavedZoomCount, 8);
  EXPECT_EQ(z.SavedZoomButton, "S8");
  EXPECT_EQ(z.SavedZoomCaptions[0], "1: T= 9.00-10.50 I=900");
  EXPECT_EQ(z.SavedZoomCaptions[7], "8: T= 2.00- 3.50 I=200");
  LoadZoom(8);
  EXPECT_EQ(z.BottomMin, 2);
  EXPECT_EQ(z.LeftMax, 200);
  EXPECT_EQ(z.ZoomUndoCount, -1);  // loading pushes no undo entry
  LoadZoom(9);                      // beyond the list: nothing
  EXPECT_EQ(z.BottomMin, 2);
}

TEST_F(ZoomTest, ShiftIsHeldWithinTheFocusedDiffractogram) {
  Ramp("a", 501, 10, 0.02);  // 10 .. 20
  SetXYRange(11, 15, 0, 100);
  ShiftXRange(-0.5);
  EXPECT_EQ(messages.back(), "Start of Focused Diffractogram");
  EXPECT_EQ(z.BottomMin, 10);
  EXPECT_EQ(z.BottomMax, 14);
  SetXRange(15, 19);
  ShiftXRange(0.5);
  EXPECT_EQ(messages.back(), "End of Focused Diffractogram");
  EXPECT_DOUBLE_EQ(z.BottomMin, 16);
  EXPECT_DOUBLE_EQ(z.BottomMax, 20);
  // A range wider than the diffractogram shrinks to its width.
  SetXRange(5, 30);
  ShiftXRange(-0.1);
  EXPECT_DOUBLE_EQ(z.BottomMin, 10);
  EXPECT_DOUBLE_EQ(z.BottomMax, 20);
  messages.clear();
  SetXRange(12, 14);
  ShiftXRange(0.5);
  EXPECT_EQ(messages, std::vector<std::string>{""});
  EXPECT_EQ(z.BottomMin, 13);
}

TEST_F(ZoomTest, ScalesAndCentre) {
  SetXYRange(10, 14, 100, 200);
  DoubleXRange();
  HalveYRange();
  EXPECT_EQ(z.BottomMin, 8);
  EXPECT_EQ(z.BottomMax, 16);
  EXPECT_EQ(z.LeftMin, 125);
  EXPECT_EQ(z.LeftMax, 175);
  CenterOnMouse(20);
  EXPECT_EQ(z.BottomMin, 16);
  EXPECT_EQ(z.BottomMax, 24);
  ShiftYRange(0.2);
  EXPECT_EQ(z.LeftMin, 135);
}

TEST_F(ZoomTest, KeptMinimumOnALogarithmicAxisIsOne) {
  SetXYRange(0, 10, 0, 100);
  z.LeftLog = true;
  SetKeepIntensityMin(true);
  EXPECT_EQ(z.KeptIntensityMin, 0);
  SetYRange(0, 500);
  EXPECT_EQ(z.KeptIntensityMin, 1);
  EXPECT_EQ(z.LeftMin, 1);
  EXPECT_EQ(z.LeftMax, 500);
  // Linear with the kept minimum: the minimum is held, the maximum follows.
  z.LeftLog = false;
  SetKeepIntensityMin(true);
  SetYRange(40, 60);
  EXPECT_EQ(z.LeftMin, 1);
  EXPECT_EQ(z.LeftMax, 60);
  // Logarithmic without it: a minimum below 1 becomes 1.
  SetKeepIntensityMin(false);
  z.LeftLog = true;
  SetYRange(0.1, 1.5);
  EXPECT_EQ(z.LeftMin, 1);
  EXPECT_EQ(z.LeftMax, 2);
}

TEST_F(ZoomTest, PercentAxisFollowsTheFocusedMaximum) {
  StoreXrd("a", {1, 2, 3}, {0, 2000, 500});
  SetXYRange(0, 5, 0, 1000);
  EXPECT_EQ(z.FocusMaxIntensity, 2000);
  EXPECT_TRUE(z.RightVisible);
  EXPECT_EQ(z.RightMin, 0);
  EXPECT_EQ(z.RightMax, 50);
  EXPECT_EQ(z.ZoomPanels[0], "T:0.00 - 5.00");
  EXPECT_EQ(z.ZoomPanels[1], "I: 0 - 1000");
  EXPECT_EQ(z.ZoomPanels[2], "N:3");
  SetXRange(1.5, 5);
  EXPECT_EQ(z.ZoomPanels[2], "N:2");
  Tarvello.reset();
  SetXYRange(0, 5, 0, 1000);
  EXPECT_FALSE(z.RightVisible);  // no focused diffractogram
}

TEST_F(ZoomTest, BottomIncrementRoundsTheLabelSpan) {
  struct Case {
    double span, increment;
    int minor;
  } cases[] = {{0.37, 0.5, 4}, {1.2, 2, 1}, {7, 10, 4}, {0.0001, 0.001, 4}, {30, 50, 4}, {140, 200, 1}};
  for (const Case& c : cases) {
    double inc;
    int minor;
    BottomIncrementFor(c.span, inc, minor);
    EXPECT_NEAR(inc, c.increment, 1e-12) << c.span;
    EXPECT_EQ(minor, c.minor) << c.span;
  }
}

TEST_F(ZoomTest, ZoomAroundMousePointTakesHalfWaysBeyondTheWindow) {
  Ramp("a", 100, 10, 0.02);
  SetXYRange(10, 12, 0, 1000);
  int d = ZoomAroundMousePoint(1, 10.201);
  EXPECT_EQ(d, 10);
  EXPECT_NEAR(z.BottomMin, 10 + 8.5 * 0.02, 1e-12);
  EXPECT_NEAR(z.BottomMax, 10 + 11.5 * 0.02, 1e-12);
  EXPECT_EQ(z.ZoomUndoCount, 0);
  // At the first point the window is cut at the series' start.
  SetXRange(10, 12);
  ZoomAroundMousePoint(1, 10);
  EXPECT_NEAR(z.BottomMin, 10, 1e-12);
  EXPECT_NEAR(z.BottomMax, 10 + 1.5 * 0.02, 1e-12);
  Tarvello.reset();
  EXPECT_EQ(ZoomAroundMousePoint(1, 10), -1);  // nothing focused
}

// The first view of patterns that span four decades or more is logarithmic
// (a layer's scan: substrate peak and fringes); of others linear.
TEST_F(ZoomTest, FirstViewOfManyDecadesIsLogarithmic) {
  struct Case {
    std::vector<double> y;
    bool log;
  };
  for (const Case& c : {Case{{5, 926, 40, 30}, false}, Case{{0, 24, 5.3e8, 3000}, true},
                        Case{{10, 99990, 12, 11}, false}, Case{{10, 1e5, 12, 11}, true}, Case{{0, 0, 0, 0}, false}}) {
    Tarvello.reset();
    StoreXrd("p", {10, 11, 12, 13}, c.y);
    Tarvello.Ops.ZoomAllAndPush = nullptr;
    FillZoomOps(Tarvello.Ops);
    Tarvello.Ops.ZoomAllAndPush();
    EXPECT_EQ(z.LeftLog, c.log) << c.y[1];
    if (c.log) {
      EXPECT_GE(z.LeftMin, 1) << "a logarithmic axis starts at 1 at the least";
    }
  }
}

TEST_F(ZoomTest, FullRangesOfTheFocusAndOfAll) {
  Ramp("a", 11, 10, 1);   // 10..20, y 0..100
  Ramp("b", 11, 15, 2);   // 15..35, focused
  ZoomAllTI();
  EXPECT_EQ(z.BottomMin, 10);
  EXPECT_EQ(z.BottomMax, 35);
  // The strongest point stays below the frame: 5 % of the range above it.
  EXPECT_EQ(z.LeftMin, 0);
  EXPECT_DOUBLE_EQ(z.LeftMax, 105);
  EXPECT_EQ(z.ZoomUndoCount, -1);

  ZoomFocusT();
  EXPECT_EQ(z.BottomMin, 15);
  EXPECT_EQ(z.ZoomUndoCount, 0);
  SetXRange(15, 19);  // points 15, 17, 19 of b: 0..20
  ZoomFocusI(0.01);
  EXPECT_EQ(z.LeftMin, 0);
  EXPECT_DOUBLE_EQ(z.LeftMax, 20.2);
  SetXRange(18, 20);  // a: 80..100, b: 20
  ZoomIntensityAll(0.5);
  EXPECT_EQ(z.LeftMin, 20);
  EXPECT_EQ(z.LeftMax, 140);
  Tarvello.Settings.ZoomStart = 3;
  ZoomStart(1);
  EXPECT_EQ(z.BottomMin, 10);
  EXPECT_EQ(z.BottomMax, 13);
  // The focused pattern's whole view leaves the same room above it.
  StoreXrd("c", {40, 41, 42}, {50, 1e4, 100});
  ZoomFocusTI();
  EXPECT_EQ(z.LeftMin, 50);
  EXPECT_DOUBLE_EQ(z.LeftMax, 1e4 + 0.05 * (1e4 - 50));
  // On a logarithmic axis the same share of the decades: 1..1e4 reaches 1e4.2.
  StoreXrd("d", {40, 41, 42}, {1, 1e4, 100});
  z.LeftLog = true;
  ZoomFocusTI();
  EXPECT_NEAR(z.LeftMax, std::pow(10.0, 4.2), 1e-6);
}

TEST_F(ZoomTest, ManualZoom) {
  SetXYRange(10, 20, 0, 1000);
  ManZoomValues v = ManZoomInic();
  EXPECT_EQ(v.XMin, "10.00");
  EXPECT_EQ(v.YMax, "1000");
  v.XMax = "";
  EXPECT_FALSE(ManZoomProved(v));
  EXPECT_EQ(z.BottomMax, 20);
  EXPECT_EQ(z.ZoomUndoCount, -1);
  v = {"12", "14,5", "5", "50*2", true, true};
  EXPECT_TRUE(ManZoomProved(v));
  EXPECT_EQ(z.BottomMin, 12);
  EXPECT_EQ(z.BottomMax, 14.5);
  EXPECT_EQ(z.LeftMin, 5);
  EXPECT_EQ(z.LeftMax, 100);
  EXPECT_TRUE(z.LeftLog);
  EXPECT_TRUE(z.KeepIntensityMin);
  EXPECT_EQ(z.KeptIntensityMin, 5);
  EXPECT_EQ(z.ZoomUndoCount, 0);
}

TEST_F(ZoomTest, CrossHairWavelengthMarks) {
  SetAnodeWaves("Cu", 1.5406, 1.54439, 1.39222);
  int s = StoreXrd("a", {10, 80}, {1, 2});
  txdat& h = Tarvello.Slots.XrdSlots[s];
  h.Anode = "Cu";
  h.Alpha1 = 1.5406;
  h.Alpha2 = 1.54439;
  TarvelloSettings& st = Tarvello.Settings;
  st.CrossHairKBeta = st.CrossHairKAlpha2 = st.CrossHairWLalpha = true;
  std::vector<double> m = CrossHairWaveMarks(30);
  // Bragg's law at d = 1.5406 / (2 sin 15 degrees).
  ASSERT_EQ(m.size(), 3u);
  EXPECT_NEAR(m[0], 27.05256418041358, 1e-9);
  EXPECT_NEAR(m[1], 30.07554274944979, 1e-9);
  EXPECT_NEAR(m[2], 28.71837833835369, 1e-9);
  st.CrossHairLambda = true;
  st.LambdaImpurity = 20;  // outside 0.01..10: no mark
  EXPECT_EQ(CrossHairWaveMarks(30).size(), 3u);
  st.LambdaImpurity = 8;   // beyond 180 degrees at this d: no mark
  EXPECT_EQ(CrossHairWaveMarks(30).size(), 3u);
  EXPECT_TRUE(CrossHairWaveMarks(0).empty());
  EXPECT_TRUE(CrossHairWaveMarks(180).empty());
  Tarvello.Values.XUnit = 4;
  EXPECT_TRUE(CrossHairWaveMarks(30).empty());
  z.CrossHairX = 5;
  SetXRange(1, 2);
  EXPECT_EQ(z.CrossHairX, -1);  // every zoom forgets it
}

TEST_F(ZoomTest, NameMarksMoveWithTheRange) {
  int a = Ramp("first", 101, 10, 0.1);  // 10..20
  int b = Ramp("second", 11, 10, 1);
  Tarvello.Settings.DifLabelPosX = 50;
  Tarvello.Settings.DifLabelPosY = 7;
  z.NameMarksOn = true;
  SetXYRange(10, 20, 0, 100);
  const TSeries& ta = Tarvello.Slots.Series[a];
  EXPECT_EQ(ta.Mark(50), "first");
  EXPECT_EQ(Tarvello.Slots.Series[b].Mark(5), "second");
  EXPECT_TRUE(ta.MarksVisible);
  EXPECT_EQ(ta.MarkArrowLength, 7);
  SetXRange(12, 13.05);  // x 12.525: the point below is 12.5
  EXPECT_EQ(ta.Mark(50), " ");
  EXPECT_EQ(ta.Mark(25), "first");
  EXPECT_EQ(z.NameMarkIndex[b], 2);
  Tarvello.Ops.RedrawNameMarks();
  EXPECT_EQ(ta.Mark(25), "first");
  // A calculated member is not listed and carries no name.
  const int member = Ramp("member", 11, 10, 1);
  Tarvello.Slots.Series[member].ShowInLegend = false;
  ShowXrdNameMarks();
  EXPECT_EQ(z.NameMarkIndex[member], -1);
  z.NameMarksOn = false;
  ClearXrdMarks();
  EXPECT_EQ(ta.Mark(25), " ");
  EXPECT_FALSE(ta.MarksVisible);
  EXPECT_EQ(z.NameMarkIndex[a], -1);
}

}  // namespace
}  // namespace tarvello_test
