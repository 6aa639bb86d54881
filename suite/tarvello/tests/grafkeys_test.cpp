// Peak mark and keyboard navigation: mark texts by x unit, recentring and
// clamping of the jump, rank stepping, stepping to the ends, label search
// and the line edits at the mouse.
#include "suite/tarvello/grafkeys.h"

#include "suite/tarvello/labels.h"
#include "suite/tarvello/zoom.h"
#include "tarvello_test_helpers.h"

namespace tarvello_test {
namespace {

// Keeps short names for the shared zoom and navigation state and for the mark's series. Panel
// messages go to `panel`, while dialogs and questions go to the scripted prompter, so a test can
// tell which way a text was reported.
class GrafKeysTest : public TarvelloTest {
protected:
  void SetUp() override {
    TarvelloTest::SetUp();
    Tarvello.Ops.PomZpravaM = [this](const std::string& s) { panel = s; };
  }
  const TSeries& Mark() { return Tarvello.Slots.Series[MarkSeries]; }
  // A reference, like `nav` below, so changes made by the code under test are seen at once and
  // assignments in a test reach the program's state.
  TZoomState& z = Tarvello.Zoom;
  TPeakNavigation& nav = Tarvello.Nav;
  std::string panel;
  ScriptedPrompter prompter;
  // Must follow `prompter`: it is built from it and has to be destroyed before it.
  PrompterScope scope{prompter};
};

TEST_F(GrafKeysTest, MarkTextByXUnit) {
  int s = StoreXrd("xrd", {-1, 2, 30}, {5, 10, 1234.4});
  Tarvello.Slots.XrdSlots[s].Alpha1 = 1.5406;
  // 2theta: d from Bragg's law, 1.5406 / (2 sin 15 degrees) = 2.976214.
  EXPECT_EQ(PeakMarkText(s, 2), "xrd\r2T=30.000 I=1234 d[A]=2.97621");
  Tarvello.Values.XUnit = 3;
  // With unit 3 the x value is itself the spacing, so x = 2 is shown as d = 2.
  EXPECT_EQ(PeakMarkText(s, 1), "xrd\r I=10 d[A]=2.00000");
  Tarvello.Values.XUnit = 4;
  // With unit 4 the spacing is one over the root of x: 1 / sqrt(2) = 0.70711. A negative x has no
  // root, and the next check expects d to be 0.
  EXPECT_EQ(PeakMarkText(s, 1), "xrd\rQ=2.00000 I=10 d[A]=0.70711");
  EXPECT_EQ(PeakMarkText(s, 0), "xrd\rQ=-1.00000 I=5 d[A]=0.00000");
  int r = StorePnt("ref", {{20, 100, "a"}, {30, 40, "(110)"}}, "", 1.5406);
  // The shift is taken off the plotted height: the line stored with 40 is reported as I=30.
  Tarvello.Slots.PntSlots[r].IntShift = 10;
  Tarvello.Slots.PntSlots[r].Alpha1 = 1.5406;
  Tarvello.Slots.Series[r].SetX(1, 30);
  Tarvello.Values.XUnit = 0;
  LabelPnt(r, LabelProper);
  EXPECT_EQ(PeakMarkText(r, 1), "ref [(110)]\r2T=30.000 I=30 d[A]=2.97621");
}

TEST_F(GrafKeysTest, JumpRecentresUnlessThetaIsFixed) {
  int s = StoreRamp("a", 1001);  // 10 .. 30
  SetXYRange(10, 12, 0, 10000);
  Tarvello.Ops.LeftAxisPixel = [](double y) { return static_cast<int>(y / 10); };
  ShowPeakMark(s, 500);  // x 20, y 600
  // The zoom keeps its width of 2 and is centred on x 20.
  EXPECT_DOUBLE_EQ(z.BottomMin, 19);
  EXPECT_DOUBLE_EQ(z.BottomMax, 21);
  EXPECT_EQ(nav.MarkerSlot, s);
  EXPECT_TRUE(Mark().Active);
  ASSERT_EQ(Mark().Count(), 1);
  EXPECT_EQ(Mark().MarkArrowLength, 20);  // a third of pixel 60
  Tarvello.Settings.ThetaFixedWhenJump = true;
  // The point at x 10 is outside the present zoom of 19 to 21, but the fixed theta axis must not
  // follow it.
  ShowPeakMark(s, 0);
  EXPECT_DOUBLE_EQ(z.BottomMin, 19);
  HidePeakMark();
  EXPECT_EQ(nav.MarkerSlot, -1);
  EXPECT_FALSE(Mark().Active);
  EXPECT_EQ(Mark().Count(), 0);
  // Limited to the focused diffractogram: flush with its end.
  Tarvello.Settings.ThetaFixedWhenJump = false;
  Tarvello.Settings.LimitPeakJumpToFocus = true;
  ShowPeakMark(s, 995);  // x 29.9
  // Centring on 29.9 would give 28.9 to 30.9. The zoom is pushed back to the last point at 30 and
  // keeps its width.
  EXPECT_DOUBLE_EQ(z.BottomMin, 28);
  EXPECT_DOUBLE_EQ(z.BottomMax, 30);
}

TEST_F(GrafKeysTest, PointInTheTopFivePercentRescalesOrClamps) {
  int s = StoreXrd("a", {10, 11, 12}, {100, 970, 500});
  SetXYRange(9, 13, 0, 1000);
  Tarvello.Settings.IntensityFixedWhenJump = true;
  ShowPeakMark(s, 1);  // 970 lies above 950
  // With the intensity axis fixed, the mark is lowered to 95 percent of the range and the axis
  // stays as it was.
  EXPECT_EQ(Mark().Y(0), 950);
  EXPECT_EQ(z.LeftMax, 1000);
  Tarvello.Settings.IntensityFixedWhenJump = false;
  ShowPeakMark(s, 1);
  EXPECT_EQ(Mark().Y(0), 970);
  EXPECT_EQ(z.LeftMin, 100);
  // The axis now runs from the lowest point to the highest plus one percent of their distance:
  // (970 - 100) / 100 = 8.7.
  EXPECT_DOUBLE_EQ(z.LeftMax, 970 + 8.7);
}

TEST_F(GrafKeysTest, RankSteppingVisitsStrongestFirstAndEarlierOfEquals) {
  int r = StorePnt("ref", {{10, 50, ""}, {11, 80, ""}, {12, 80, ""}});
  SetXYRange(9, 13, 0, 1000);
  std::vector<double> visited;
  for (int i = 0; i < 3; ++i) {
    StepRankedPeak();
    visited.push_back(Mark().X(0));
  }
  EXPECT_EQ(visited, (std::vector<double>{11, 12, 10}));
  // The weakest line comes last; its relative intensity is 50 / 80 = 0.625.
  EXPECT_EQ(panel, "3 of 3; 10.000; I/Io=0.625");
  EXPECT_EQ(nav.RankCounter, 3);
  // A step past the last rank shows a message and sets the counter back to 0, so the next step
  // starts at the strongest line again.
  StepRankedPeak();
  EXPECT_EQ(prompter.Messages(), std::vector<std::string>{"ref: Min. peak"});
  EXPECT_EQ(nav.RankCounter, 0);
  // Focusing a reference starts the ranks again.
  nav.RankCounter = 2;
  TTarvelloForm::NastavFokusPnt(r);
  EXPECT_EQ(nav.RankCounter, 0);
}

TEST_F(GrafKeysTest, SteppingReferenceLinesStopsAtTheEnds) {
  StorePnt("ref", {{10, 50, ""}, {11, 80, ""}, {12, 70, ""}});
  SetXYRange(9, 13, 0, 1000);
  // While no step index is held, the mouse is the starting point: the first line to the right of
  // 10.5 is index 1.
  nav.MouseX = 10.5;
  StepPntPeak(+1);
  EXPECT_EQ(nav.PntStepIndex, 1);
  EXPECT_EQ(panel, "");
  StepPntPeak(+1);
  StepPntPeak(+1);
  EXPECT_EQ(panel, "ref: Last peak");
  EXPECT_EQ(nav.PntStepIndex, 2);
  EXPECT_EQ(Mark().X(0), 12);  // the mark stays on the last line
  // An index of -1 makes the next step start from the mouse again. Left of all lines there is
  // nothing to step to, so the index stays -1.
  nav.PntStepIndex = -1;
  nav.MouseX = 9;
  StepPntPeak(-1);
  EXPECT_EQ(panel, "ref: First peak");
  EXPECT_EQ(nav.PntStepIndex, -1);
}

TEST_F(GrafKeysTest, SteppingDiffractogramPoints) {
  int s = StoreRamp("a", 5);  // 10.00 .. 10.08
  SetXYRange(9, 11, 0, 1000);
  // Lies between the points at 10.02 and 10.04, so a step down lands on index 1. The third step
  // finds no earlier point and stays on 0.
  nav.MouseX = 10.03;
  StepXrdPoint(-1);
  EXPECT_EQ(nav.XrdStepIndex, 1);
  StepXrdPoint(-1);
  StepXrdPoint(-1);
  EXPECT_EQ(nav.XrdStepIndex, 0);
  EXPECT_EQ(Mark().X(0), 10);
  TTarvelloForm::NastavFokusXrd(s);
  EXPECT_EQ(nav.XrdStepIndex, -1);
}

TEST_F(GrafKeysTest, FindLabelAndStrongest) {
  StorePnt("ref", {{10, 50, "a"}, {11, 80, "b"}, {12, 70, "a"}});
  int r = Tarvello.Slots.FocusPnt;
  LabelPnt(r, LabelProper);
  SetXYRange(9, 13, 0, 1000);
  // Answers are used in order, one for each search: "a" matches two lines, "zz" none.
  prompter.inputs = {{true, "a"}, {true, "zz"}};
  FindPeakLabel();
  EXPECT_EQ(Mark().X(0), 12);  // the highest matching line
  FindPeakLabel();
  EXPECT_EQ(panel, "zz not found");
  ShowStrongestPeak();
  EXPECT_EQ(Mark().X(0), 11);
}

TEST_F(GrafKeysTest, LineEditsAtTheMouse) {
  // Insert with no reference open creates one.
  SetXYRange(9, 13, 0, 1000);
  nav.MouseX = 11;
  nav.MouseY = 300;
  // The insertion asks for the label; position and height come from the mouse.
  prompter.inputs = {{true, "new"}};
  InsertPeakAtMouse();
  int r = Tarvello.Slots.FocusPnt;
  ASSERT_TRUE(PntSlotUsed(r));
  ASSERT_EQ(Tarvello.Slots.Series[r].Count(), 1);
  EXPECT_EQ(Tarvello.Slots.PntLabels.Get(r, 0), "new");
  EXPECT_EQ(Tarvello.Slots.Series[r].Y(0), 300);
  // An empty label answer stores one blank.
  prompter.inputs = {{true, ""}};
  EditPeakLabel();
  EXPECT_EQ(Tarvello.Slots.PntLabels.Get(r, 0), " ");
  prompter.inputs = {{true, "12345678901234567890xyz"}};
  EditPeakLabel();
  // Labels are cut to 20 characters, so the last three are lost.
  EXPECT_EQ(Tarvello.Slots.PntLabels.Get(r, 0), "12345678901234567890");
  DeletePeakAtMouse();
  // The slot outlives its last line, as the insertion at the end goes into the same reference `r`.
  EXPECT_EQ(Tarvello.Slots.Series[r].Count(), 0);
  // The intensity of the diffractogram point nearest the mouse.
  int s = StoreXrd("a", {10, 11, 12}, {1, 2, 3});
  // The mouse is still at x 11, so both edits go to the middle point, index 1. The second answer
  // is no number and has to leave the 77 in place.
  prompter.inputs = {{true, "77"}, {true, "x"}};
  EditPointIntensity();
  EXPECT_EQ(Tarvello.Slots.Series[s].Y(1), 77);
  EditPointIntensity();  // not a number: unchanged
  EXPECT_EQ(Tarvello.Slots.Series[s].Y(1), 77);
  // Insert at a mark shown on a diffractogram.
  ShowPeakMark(s, 2);
  prompter.inputs = {{true, "m"}};
  InsertPeakAtMark();
  ASSERT_EQ(Tarvello.Slots.Series[r].Count(), 1);
  // The position comes from the mark at 12, not from the mouse at 11.
  EXPECT_EQ(Tarvello.Slots.Series[r].X(0), 12);
}

// The key tables: Ctrl before Shift, the stepping resets and the
// character commands.
TEST_F(GrafKeysTest, KeyDownTable) {
  StoreRamp("a", 1001);  // 10 .. 30
  // Expected zooms after one key, starting from 14 to 18 and 0 to 1000. Ctrl doubles or halves the
  // range about its centre. Shift moves by a tenth of the width (0.4) or a twentieth of the height
  // (50); the plain key moves by half the width (2) or a fifth of the height (200).
  struct Case {
    ChartKey key;
    bool ctrl, shift;
    double xmin, xmax, ymin, ymax;
  } cases[] = {
      {ChartKey::Left, true, true, 12, 20, 0, 1000},     // Ctrl wins: doubled
      {ChartKey::Right, true, false, 15, 17, 0, 1000},   // halved
      {ChartKey::Right, false, true, 14.4, 18.4, 0, 1000},
      {ChartKey::Left, false, false, 12, 16, 0, 1000},
      {ChartKey::Up, true, false, 14, 18, 250, 750},
      {ChartKey::Down, true, false, 14, 18, -500, 1500},
      {ChartKey::Up, false, true, 14, 18, -50, 950},
      {ChartKey::Down, false, false, 14, 18, 200, 1200},
  };
  for (const Case& c : cases) {
    // Restored for every case, so that the expected numbers do not depend on the keys before.
    SetXYRange(14, 18, 0, 1000);
    ChartKeyDown(c.key, c.ctrl, c.shift);
    EXPECT_DOUBLE_EQ(z.BottomMin, c.xmin) << static_cast<int>(c.key) << c.ctrl << c.shift;
    EXPECT_DOUBLE_EQ(z.BottomMax, c.xmax) << static_cast<int>(c.key) << c.ctrl << c.shift;
    EXPECT_DOUBLE_EQ(z.LeftMin, c.ymin) << static_cast<int>(c.key) << c.ctrl << c.shift;
    EXPECT_DOUBLE_EQ(z.LeftMax, c.ymax) << static_cast<int>(c.key) << c.ctrl << c.shift;
  }
  // Set by hand to tell apart what a key keeps and what it clears: PageUp steps the first from 5
  // to 6 and resets the second, while Home resets the first too.
  nav.XrdStepIndex = 5;
  nav.PntStepIndex = 3;
  ChartKeyDown(ChartKey::PageUp, false, false);  // keeps the diffractogram index
  EXPECT_EQ(nav.XrdStepIndex, 6);
  EXPECT_EQ(nav.PntStepIndex, -1);
  ChartKeyDown(ChartKey::Home, false, false);
  EXPECT_EQ(nav.XrdStepIndex, -1);
}

TEST_F(GrafKeysTest, KeyPressTable) {
  StoreRamp("a", 5);
  StorePnt("ref", {{10, 50, ""}, {11, 80, ""}});
  SetXYRange(9, 13, 0, 1000);
  std::vector<std::string> ran;
  Tarvello.Ops.SnapMouseLineToMax = [&] { ran.push_back("d"); };
  Tarvello.Ops.SnapMouseLineToCursor = [&] { ran.push_back("s"); };
  Tarvello.Ops.ZoomChangeIntensity = [&] { ran.push_back("k"); };
  // Capital and small letters run the same command, and 'x' belongs to none, so three entries are
  // expected for four keys.
  for (char c : {'D', 's', 'k', 'x'}) ChartKeyPress(c);
  EXPECT_EQ(ran, (std::vector<std::string>{"d", "s", "k"}));
  ChartKeyPress('M');
  EXPECT_EQ(nav.RankCounter, 1);
  EXPECT_EQ(Mark().X(0), 11);
  // Hiding the mark must not reset the rank counter, or this press would show the line at 11 again
  // instead of 10.
  ChartKeyPress('m');  // every key first hides the mark
  EXPECT_EQ(nav.RankCounter, 2);
  EXPECT_EQ(Mark().X(0), 10);
  ChartKeyPress('z');
  EXPECT_EQ(nav.RankCounter, 0);
  EXPECT_FALSE(Mark().Active);
  nav.MouseX = 13;
  // Centres the zoom on the mouse and keeps its width of 4: 13 - 2 = 11 and 13 + 2 = 15.
  ChartKeyPress('c');
  EXPECT_EQ(z.BottomMin, 11);
  EXPECT_EQ(z.BottomMax, 15);
}

}  // namespace
}  // namespace tarvello_test
