// The chart helper: zoom-undo stack, manual axis limits, logarithmic axes,
// series defaults and the popup menu, the further helpers (point-line
// series, nice increments, top axis, clearing) and the landed variants' corners.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <cmath>

#include "suite/common/messages.h"
#include "suite/ui/qchartu.h"
#include "ui_test_app.h"

using namespace ui;
using morvelan::PrompterScope;
using morvelan::ScriptedPrompter;

namespace {

// Drives the chart helper's free functions against one real chart and checks the axes, series,
// menu and undo stack they leave behind. The fixture builds a 600 by 400 chart with one red line,
// x from 0 to 100 and y from 1 to 51, and makes it the active chart, which calls without a chart
// argument such as PushZoom, UndoZoom and ChartPopup work on. The undo stack and the menu are
// shared between tests, so each test starts from ResetAxes, which empties the stack and makes the
// axes automatic. Prompts are answered by a scripted prompter.
class QChartUTest : public ::testing::Test {
protected:
  void SetUp() override {
    ui_test::App();
    chart = std::make_unique<TChart>();
    chart->resize(600, 400);
    int s = AddLineSeries(chart.get(), clRed);
    // The values 1 + i * 0.5 are all above zero, so the left axis can be made logarithmic; several
    // tests count on the limits 0 to 100 and 1 to 51.
    std::vector<double> x, y;
    for (int i = 0; i <= 100; ++i) {
      x.push_back(i);
      y.push_back(1 + i * 0.5);
    }
    chart->Series(s)->SetData(x, y);
    chart->Redraw();
    ActiveChart = chart.get();
    ResetAxes(chart.get());
  }
  // Runs before the chart member is destroyed, so the global pointer never outlives the chart it
  // points to. ResetAxes has to accept null for this.
  void TearDown() override {
    ActiveChart = nullptr;
    ResetAxes(nullptr);
  }
  std::unique_ptr<TChart> chart;
};

TEST_F(QChartUTest, ElevenPushesKeepTenAndTenUndosEndAutomatic) {
  // The limits are set before each push, so an entry holds the view on display and not the one
  // before it. Push 11 finds ten entries and drops the oldest, view 1.
  for (int k = 1; k <= 11; ++k) {
    SetAxisMinMax(chart->LeftAxis(), k, 100 + k);
    SetAxisMinMax(chart->BottomAxis(), 2 * k, 200 + k);
    PushZoom();
  }
  EXPECT_EQ(ZoomUndoStack.depth, 10);
  QAction* undo = QChartuDlg().Item("UndoZoomItem");
  EXPECT_EQ(undo->text().toStdString(), "Undo Zoom (10)");
  EXPECT_TRUE(undo->isEnabled());
  // The newest entry is view 11; the oldest kept is view 2.
  EXPECT_EQ(ZoomUndoStack.entries[0].LeftMin, 11);
  EXPECT_EQ(ZoomUndoStack.entries[9].LeftMin, 2);

  // The top entry is the current view, so an undo drops it and applies the one below: view 11
  // goes, and view 10 has left limits 10 to 110 and bottom limits 2 * 10 to 200 + 10.
  UndoZoom();  // back to view 10
  EXPECT_EQ(ZoomUndoStack.depth, 9);
  EXPECT_DOUBLE_EQ(chart->LeftAxis().Minimum(), 10);
  EXPECT_DOUBLE_EQ(chart->LeftAxis().Maximum(), 110);
  EXPECT_DOUBLE_EQ(chart->BottomAxis().Minimum(), 20);
  EXPECT_DOUBLE_EQ(chart->BottomAxis().Maximum(), 210);
  // Eight more undos walk from view 10 to view 2, the last entry left, whose limits are still
  // fixed.
  for (int k = 0; k < 8; ++k) UndoZoom();
  EXPECT_EQ(ZoomUndoStack.depth, 1);
  EXPECT_DOUBLE_EQ(chart->LeftAxis().Minimum(), 2);
  EXPECT_FALSE(chart->LeftAxis().Automatic());
  // The one entry left is the view already shown, so there is no earlier view to apply and the
  // axes become automatic instead.
  UndoZoom();  // the tenth: all axes automatic, stack empty
  EXPECT_EQ(ZoomUndoStack.depth, 0);
  for (TChartAxisKind k : {axLeft, axBottom, axRight, axTop}) EXPECT_TRUE(chart->Axis(k).Automatic());
  EXPECT_EQ(undo->text().toStdString(), "Undo Zoom (0)");
  EXPECT_FALSE(undo->isEnabled());
  chart->Redraw();  // automatic limits follow the data again
  EXPECT_DOUBLE_EQ(chart->BottomAxis().Minimum(), 0);
  EXPECT_DOUBLE_EQ(chart->BottomAxis().Maximum(), 100);
  UndoZoom();  // at depth 0 nothing happens
  EXPECT_EQ(ZoomUndoStack.depth, 0);
}

// One reply to the limits prompt and the state it must leave. The expected limits are compared
// only where expectAutomatic is false; for an automatic axis the zeros are fillers. The depth is 1
// just where the reply changed the limits to numbers.
struct ManualCase {
  const char* name;
  bool confirmed;
  const char* answer;
  double expectMin, expectMax;
  bool expectAutoMax, expectAutomatic;
  int expectDepth;
};

// Each reply meets an axis fixed at 0 to 5. A lone "10" sets the minimum and frees the maximum,
// which moves to 11 because 5 is no longer above 10. With "1,5 x" the minimum becomes 1.5 and the
// old maximum 5 can stay. A refused or cancelled reply leaves 0 to 5 and pushes nothing, while an
// empty or blank one makes the axis automatic.
TEST_F(QChartUTest, ManualAxisAnswers) {
  const ManualCase cases[] = {
      {"one number above the maximum", true, "10", 10, 11, true, false, 1},
      {"maximum not above minimum", true, "5 3", 0, 5, false, false, 0},
      {"empty answer", true, "", 0, 0, true, true, 0},
      {"blank answer", true, "   ", 0, 0, true, true, 0},
      {"bad first number", true, "abc 7", 0, 5, false, false, 0},
      {"two numbers", true, "2 8", 2, 8, false, false, 1},
      {"decimal comma and bad second", true, "1,5 x", 1.5, 5, true, false, 1},
      {"cancelled", false, "", 0, 5, false, false, 0},
  };
  // The right axis carries no series here, so an automatic maximum has no
  // data to follow and the limits set stay visible.
  TChartAxis& axis = chart->RightAxis();
  for (const ManualCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the entry and the automatic flags left by the previous case; without it the expected
    // depths would add up from row to row.
    ResetAxes(chart.get());
    axis.SetMinMax(0, 5);
    ScriptedPrompter prompter;
    prompter.inputs.emplace_back(c.confirmed, c.answer);
    // The scope is declared after the prompter, so it ends first and the prompter is still alive
    // for as long as it is installed.
    PrompterScope scope(prompter);
    ManualAxis(axis);
    // Stops the test here if no prompt was made, since the next line reads calls[0].
    ASSERT_EQ(prompter.calls.size(), 1u);
    EXPECT_EQ(prompter.calls[0].text, "Minimum Maximum");
    EXPECT_EQ(axis.AutomaticMaximum(), c.expectAutoMax);
    EXPECT_EQ(axis.Automatic(), c.expectAutomatic);
    if (!c.expectAutomatic) {
      EXPECT_DOUBLE_EQ(axis.Minimum(), c.expectMin);
      EXPECT_DOUBLE_EQ(axis.Maximum(), c.expectMax);
    }
    EXPECT_EQ(ZoomUndoStack.depth, c.expectDepth);
  }
  // With data on the axis the automatic maximum follows the data.
  ScriptedPrompter prompter;
  prompter.inputs.emplace_back(true, "10");
  PrompterScope scope(prompter);
  // The red line lies on this axis, so the same reply "10" now gives a maximum of 100, the largest
  // x, and not 11.
  chart->BottomAxis().SetMinMax(0, 5);
  ManualAxis(chart->BottomAxis());
  EXPECT_DOUBLE_EQ(chart->BottomAxis().Minimum(), 10);
  EXPECT_DOUBLE_EQ(chart->BottomAxis().Maximum(), 100);
  // The entry holds the new minimum 10 and not the former 0: ManualAxis pushes after it has
  // changed the limits.
  EXPECT_DOUBLE_EQ(ZoomUndoStack.entries[0].BottomMin, 10);
}

// The box shows the current limits as "%g %g" under its caption.
class CaptureCaption : public ScriptedPrompter {
public:
  std::string caption, shown;
  // On entry value holds the text the box would show. It is copied before the base class is
  // called, because that call can write the scripted reply into the same string.
  bool InputQuery(const std::string& c, const std::string& prompt, std::string& value) override {
    caption = c;
    shown = value;
    return ScriptedPrompter::InputQuery(c, prompt, value);
  }
};

TEST_F(QChartUTest, ManualAxisShowsCurrentLimits) {
  // A fraction and a large whole number show that the text carries no padding zeros, as "%f" would
  // give.
  chart->LeftAxis().SetMinMax(0.25, 1500);
  CaptureCaption prompter;
  PrompterScope scope(prompter);
  ManualAxis(chart->LeftAxis());
  EXPECT_EQ(prompter.caption, "Set axis minimum and maximum");
  EXPECT_EQ(prompter.shown, "0.25 1500");
}

// Zero has no logarithm, so the toggle works only when the minimum is above zero, and a
// logarithmic axis keeps its old limits when offered -1. A small positive minimum such as 0.1 is
// accepted.
TEST_F(QChartUTest, LogarithmicToggleAndLimits) {
  chart->LeftAxis().SetMinMax(0, 10);
  ToggleLogAxis(chart->LeftAxis());
  EXPECT_FALSE(chart->LeftAxis().Logarithmic()) << "minimum 0 stays linear";
  chart->LeftAxis().SetMinMax(1, 10);
  ToggleLogAxis(chart->LeftAxis());
  EXPECT_TRUE(chart->LeftAxis().Logarithmic());
  SetAxisMinMax(chart->LeftAxis(), -1, 10);  // refused on a logarithmic axis
  EXPECT_DOUBLE_EQ(chart->LeftAxis().Minimum(), 1);
  SetAxisMinMax(chart->LeftAxis(), 0.1, 1000);
  EXPECT_DOUBLE_EQ(chart->LeftAxis().Minimum(), 0.1);
  ToggleLogAxis(chart->LeftAxis());
  EXPECT_FALSE(chart->LeftAxis().Logarithmic());
  // An automatic logarithmic axis takes its limits from the positive values.
  chart->Series(0)->AddXY(101, -5);
  chart->Series(0)->AddXY(102, 0);
  // Positive limits have to be in place before the toggle, or it would be refused as above; only
  // then is the axis made automatic and redrawn.
  chart->LeftAxis().SetMinMax(1, 10);
  ToggleLogAxis(chart->LeftAxis());
  AxisAutomatic(chart->LeftAxis());
  chart->Redraw();
  EXPECT_DOUBLE_EQ(chart->LeftAxis().Minimum(), 1);
  EXPECT_DOUBLE_EQ(chart->LeftAxis().Maximum(), 51);
}

// The centre of 2 to 4 is 3 and the span 2 becomes 4, which gives 1 to 5. The entry pushed holds
// these new limits. AxisAutoMax and SetAxisMinimum each end with a fixed minimum and an automatic
// maximum.
TEST_F(QChartUTest, ZoomOutDoublesAroundCentreAndPushes) {
  chart->BottomAxis().SetMinMax(2, 4);
  AxisZoomOut(chart->BottomAxis());
  EXPECT_DOUBLE_EQ(chart->BottomAxis().Minimum(), 1);
  EXPECT_DOUBLE_EQ(chart->BottomAxis().Maximum(), 5);
  EXPECT_EQ(ZoomUndoStack.depth, 1);
  EXPECT_DOUBLE_EQ(ZoomUndoStack.entries[0].BottomMin, 1);
  AxisAutoMax(chart->BottomAxis());
  EXPECT_FALSE(chart->BottomAxis().AutomaticMinimum());
  EXPECT_TRUE(chart->BottomAxis().AutomaticMaximum());
  SetAxisMinimum(chart->LeftAxis(), 7);
  EXPECT_DOUBLE_EQ(chart->LeftAxis().Minimum(), 7);
  EXPECT_TRUE(chart->LeftAxis().AutomaticMaximum());
}

TEST_F(QChartUTest, SeriesDefaults) {
  int line = 0;
  // This pointer is used again after a bar and a point series have been added, so adding series
  // must not move the existing ones.
  TChartSeries* l = chart->Series(line);
  EXPECT_EQ(l->HorizAxis(), aBothHorizAxis);
  EXPECT_EQ(l->VertAxis(), aLeftAxis);
  EXPECT_TRUE(l->ShowInLegend());
  EXPECT_FALSE(l->Marks().Visible);
  EXPECT_EQ(l->Marks().ArrowLength, 5);
  EXPECT_EQ(l->Marks().FontColor, clRed);

  int bar = AddBarSeries(chart.get(), clBlue);
  EXPECT_EQ(bar, 1);
  TChartSeries* b = chart->Series(bar);
  EXPECT_EQ(b->Kind(), skBar);
  EXPECT_TRUE(b->Marks().Visible);
  EXPECT_EQ(b->Marks().ArrowLength, 2);
  EXPECT_EQ(b->BarWidth(), 1);
  EXPECT_EQ(b->BarPenColor, clBlue);

  // The point series serves mainly to carry marks: its pointer starts hidden, it stays out of the
  // legend and it is drawn against the top axis.
  int pt = AddPointSeries(chart.get(), clGreen);
  TChartSeries* p = chart->Series(pt);
  EXPECT_FALSE(p->ShowInLegend());
  EXPECT_EQ(p->HorizAxis(), aTopAxis);
  EXPECT_EQ(p->Marks().BackColor, 0xBBFFFFu);
  EXPECT_FALSE(p->Marks().Transparent);
  EXPECT_EQ(p->Marks().ArrowLength, 20);
  EXPECT_EQ(p->Marks().ArrowStyle, lsDot);
  EXPECT_EQ(p->Marks().FrameColor, clGreen);
  EXPECT_FALSE(p->Pointer().Visible);
  EXPECT_EQ(p->Pointer().BrushColor, clYellow);

  SeriesColor(chart.get(), 99, clBlack);  // outside: ignored, no crash
  SeriesColor(chart.get(), line, clBlue);
  EXPECT_EQ(l->Color(), clBlue);
  // SeriesColor has to recolour the pointer's outline along with the line, or the two would drift
  // apart.
  EXPECT_EQ(l->Pointer().PenColor, clBlue);
  // A number from 1 to 11 picks a style and also makes the pointer visible; 0 only hides it. A
  // number out of range leaves the style set before, which is why psDownTriangle is expected again
  // after 12.
  SeriesPointerStyle(chart.get(), line, 3);
  EXPECT_TRUE(l->Pointer().Visible);
  EXPECT_EQ(l->Pointer().Style, psDownTriangle);
  SeriesPointerStyle(chart.get(), line, 12);  // beyond 11: nothing
  EXPECT_EQ(l->Pointer().Style, psDownTriangle);
  SeriesPointerStyle(chart.get(), line, 0);
  EXPECT_FALSE(l->Pointer().Visible);
  SeriesPointerStyle(chart.get(), bar, 2);  // not for bars
  EXPECT_FALSE(b->Pointer().Visible);
  SeriesLineStyle(chart.get(), line, 2);
  EXPECT_EQ(l->LineStyle(), lsDash);
  // For a bar series the width call changes the bar width, which starts at 1, where a line series
  // has a line width.
  SeriesLineWidth(chart.get(), bar, 3);
  EXPECT_EQ(b->BarWidth(), 3);
  EXPECT_STREQ(PointStyleNames[7], "Diag.Cross");
  EXPECT_STREQ(LineStyleNames[5], "DashDotDot");
  EXPECT_EQ(SeriesColorTable[7], 0xF0CAA6u);
}

// Lists the entries in menu order, with a submenu appearing under its title. Hidden entries are
// included too: "User" is in the expected list although its item is not visible.
std::vector<std::string> Captions(QMenu* m) {
  std::vector<std::string> v;
  for (QAction* a : m->actions()) v.push_back(a->text().toStdString());
  return v;
}

TEST_F(QChartUTest, MenuItemsInOrder) {
  TQChartuDlg& dlg = QChartuDlg();
  const std::vector<std::string> top = {"User",      "Undo Zoom (0)", "Reset axes",  "Manual X",
                                        "Manual Y",  "Manual Y2",     "Manual X2",   "Bottom - X",
                                        "Left - Y",  "Right - Y2",    "Top - X2"};
  EXPECT_EQ(Captions(dlg.QChartMenu), top);
  EXPECT_EQ(Captions(dlg.SubMenu("BottomMenu")),
            (std::vector<std::string>{"Reset X", "Manual X", "Reset Maximum X", "Double X", "Logarithmic X"}));
  EXPECT_EQ(Captions(dlg.SubMenu("LeftMenu")),
            (std::vector<std::string>{"Reset Y", "Manual Y", "Reset Maximum Y", "Double Y", "Logarithmic Y"}));
  EXPECT_EQ(Captions(dlg.SubMenu("RightMenu")), (std::vector<std::string>{"Reset Y2", "Manual Y2", "Reset Maximum Y2",
                                                                          "Double Y2", "Logarithmic Y2"}));
  // The top axis has a shorter submenu, without the manual and doubling entries. The captions are
  // compared exactly, so the two blanks in the last one count.
  EXPECT_EQ(Captions(dlg.SubMenu("TopMenu")),
            (std::vector<std::string>{"Reset X2", "Reset Maximum X2", "Logarithmic  X2"}));
  EXPECT_FALSE(dlg.Item("UserItem")->isVisible());
}

// Opening the popup brings the menu up to date with the active chart: it clears the user flag,
// copies each axis's logarithmic state to the check marks and shows the right axis's submenu only
// if a series uses that axis.
TEST_F(QChartUTest, PopupSetsRightMenuChecksAndUserFlag) {
  TQChartuDlg& dlg = QChartuDlg();
  dlg.Item("UserItem")->trigger();
  EXPECT_TRUE(ChartUserFlag);
  chart->LeftAxis().SetMinMax(1, 10);
  chart->LeftAxis().SetLogarithmic(true);
  ChartPopup(10, 10);
  EXPECT_FALSE(ChartUserFlag);
  EXPECT_FALSE(dlg.SubMenu("RightMenu")->menuAction()->isVisible());
  EXPECT_TRUE(dlg.Item("LogYItem")->isChecked());
  EXPECT_FALSE(dlg.Item("LogXItem")->isChecked());
  // ChartPopup returns while the menu is still open, so the test closes it before changing the
  // chart and opening it again.
  dlg.QChartMenu->hide();

  int s = AddLineSeries(chart.get(), clBlue);
  chart->Series(s)->SetVertAxis(aRightAxis);
  ChartPopup(10, 10);
  EXPECT_TRUE(dlg.SubMenu("RightMenu")->menuAction()->isVisible());
  dlg.QChartMenu->hide();

  // A logarithmic toggle from the menu shows the new state of its axis.
  chart->BottomAxis().SetMinMax(1, 100);
  dlg.Item("LogXItem")->trigger();
  EXPECT_TRUE(chart->BottomAxis().Logarithmic());
  EXPECT_TRUE(dlg.Item("LogXItem")->isChecked());
  dlg.Item("DoubleXItem")->trigger();
  EXPECT_EQ(ZoomUndoStack.depth, 1);
  // SetMinMax and the toggle pushed nothing, so the doubled view is the only entry, and undoing it
  // makes the axes automatic rather than bringing back 1 to 100.
  dlg.Item("UndoZoomItem")->trigger();
  EXPECT_EQ(ZoomUndoStack.depth, 0);
  EXPECT_TRUE(chart->BottomAxis().Automatic());
}

// ---- point-line series, asked limits, nice increments, top axis, clearing

TEST_F(QChartUTest, PointLineSeriesClearAndTopAxis) {
  int i = AddPointLineSeries(chart.get(), clBlue, psCircle, 3);
  EXPECT_EQ(i, 1);
  TChartSeries* s = chart->Series(i);
  EXPECT_EQ(s->Kind(), skLine);
  EXPECT_EQ(s->HorizAxis(), aBothHorizAxis) << "the line series' defaults";
  EXPECT_EQ(s->Color(), clBlue);
  EXPECT_TRUE(s->Pointer().Visible);
  EXPECT_EQ(s->Pointer().Style, psCircle);
  EXPECT_EQ(s->Pointer().HorizSize, 3);
  EXPECT_EQ(s->Pointer().VertSize, 3);

  chart->BottomAxis().SetMinMax(3, 77);
  // The top axis gets the bottom axis's limits as fixed ones, so it does not go back to following
  // its own data.
  SyncTopAxis(chart.get());
  EXPECT_DOUBLE_EQ(chart->TopAxis().Minimum(), 3);
  EXPECT_DOUBLE_EQ(chart->TopAxis().Maximum(), 77);
  EXPECT_FALSE(chart->TopAxis().Automatic());

  AddBarSeries(chart.get(), clGreen);
  ASSERT_EQ(chart->SeriesCount(), 3);
  ClearChartSeries(chart.get());
  EXPECT_EQ(chart->SeriesCount(), 0);
  chart->Redraw();  // an empty chart still draws
  ClearChartSeries(nullptr);
}

// AskAxisMinMax reads a reply by the same rules as ManualAxis but leaves the stack to its caller.
// It returns true only when numbers were set; an empty reply returns false even though it does
// change the axis, to automatic.
TEST_F(QChartUTest, AskAxisMinMaxFollowsManualAxisWithoutPushing) {
  const struct {
    const char* answer;
    bool set, automatic, autoMax;
    double min, max;
  } cases[] = {
      {"", false, true, true, 0, 0},
      {"10", true, false, true, 10, 11},
      {"5 3", false, false, false, 0, 5},
      {"1 100", true, false, false, 1, 100},
  };
  TChartAxis& axis = chart->RightAxis();  // no series: the limits set stay
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("answer \"") + c.answer + "\"");
    ResetAxes(chart.get());
    axis.SetMinMax(0, 5);
    // Starting from depth 1 and not 0 lets the check at the end catch a cleared stack as well as
    // an extra push.
    PushZoom();
    ScriptedPrompter prompter;
    prompter.inputs.emplace_back(true, c.answer);
    PrompterScope scope(prompter);
    EXPECT_EQ(AskAxisMinMax(axis), c.set);
    ASSERT_EQ(prompter.calls.size(), 1u);
    EXPECT_EQ(prompter.calls[0].text, "Minimum Maximum");
    EXPECT_EQ(axis.Automatic(), c.automatic);
    EXPECT_EQ(axis.AutomaticMaximum(), c.autoMax);
    if (!c.automatic) {
      EXPECT_DOUBLE_EQ(axis.Minimum(), c.min);
      EXPECT_DOUBLE_EQ(axis.Maximum(), c.max);
    }
    EXPECT_EQ(ZoomUndoStack.depth, 1);
  }
}

// The span's leading digit, after rounding, goes up to the next of 2, 5 or 10. A step of 2 gets
// one minor tick and the others four, so the minor ticks are round too: 0.2 is halved to 0.1, and
// 50 is split into five parts of 10.
TEST(NiceIncrement, StepAndMinorTicksFromTheSpan) {
  const struct {
    double span, step;
    int minor;
  } cases[] = {
      {0.0003, 0.001, 4},  // counted as 0.0005: mantissa 5 -> 10
      {0.0031, 0.005, 4},  // 3 -> 5
      {42, 50, 4},         // 4 -> 5
      {730, 1000, 4},      // 7 -> 10
      {0.0012, 0.002, 1},  // 1 -> 2
      {0.149, 0.2, 1},     // 1.49 rounds to 1 -> 2
      {1.6, 5, 4},         // 1.6 rounds to 2 -> 5
  };
  for (const auto& c : cases) {
    // No case expects -1, so a call that left the minor count unset would fail.
    int minor = -1;
    double step = NiceIncrement(c.span, minor);
    // The steps run from 0.001 to 1000, so the tolerance is taken relative to the step.
    EXPECT_NEAR(step, c.step, 1e-12 * c.step) << c.span;
    EXPECT_EQ(minor, c.minor) << c.span;
  }
}

TEST_F(QChartUTest, AxisNiceIncrementUsesFourLabelHeights) {
  TChartAxis& axis = chart->BottomAxis();
  // The label height is a divisor below, so zero must stop the test.
  ASSERT_GT(axis.LabelHeight(), 0);
  const struct {
    double span, step;
  } cases[] = {{0.0003, 0.001}, {0.0031, 0.005}, {42, 50}, {730, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.span);
    // The range whose four label heights cover the span.
    for (int pass = 0; pass < 2; ++pass) {
      // New limits can change the labels and with them the axis's length in pixels, so the second
      // pass works out the range again from the redrawn layout.
      int pixels = axis.IEndPos() - axis.IStartPos();
      // With 500 pixels and a label height of 10, for example, a span of 42 gives a range of 42 *
      // 500 / 40 = 525, so that 40 pixels, four label heights, cover 42.
      axis.SetMinMax(0, c.span * pixels / (4.0 * axis.LabelHeight()));
      chart->Redraw();
    }
    AxisNiceIncrement(chart.get());
    EXPECT_NEAR(axis.Increment(), c.step, 1e-9 * c.step);
    EXPECT_EQ(axis.MinorTickCount(), 4);
    chart->Redraw();
    // The axis's ticker draws that step with the minor ticks.
    QVector<double> ticks, minor;
    // Asks the plot's own ticker for its ticks, which shows that the increment reaches the drawing
    // and not just the axis's fields. The last argument is null because no label texts are needed.
    axis.Axis()->ticker()->generate(axis.Axis()->range(), QLocale::c(), 'g', 6, ticks, &minor, nullptr);
    ASSERT_GE(ticks.size(), 2);
    EXPECT_NEAR(ticks[1] - ticks[0], c.step, 1e-6 * c.step);
    int between = 0;
    for (double m : minor)
      if (m > ticks[0] && m < ticks[1]) ++between;
    EXPECT_EQ(between, 4);
  }
}

// The landed variants, corners their own tests leave out.
TEST_F(QChartUTest, LandedVariantsOnLogAxesBarsAndScreen) {
  TChartAxis& left = chart->LeftAxis();
  left.SetMinMax(1, 10);
  left.SetLogarithmic(true);
  // Only the number is refused. The call still frees the maximum, which SetMinMax had fixed at 10.
  SetAxisMinimum(left, -5);
  EXPECT_DOUBLE_EQ(left.Minimum(), 1) << "a negative minimum is refused on a logarithmic axis";
  EXPECT_FALSE(left.AutomaticMinimum());
  EXPECT_TRUE(left.AutomaticMaximum());
  left.SetLogarithmic(false);

  int bar = AddBarSeries(chart.get(), clGreen);
  TChartSeries* b = chart->Series(bar);
  // A copy, not a reference, so that it keeps the state from before the call. Asking for a hollow
  // pointer must change neither the pointer nor the fill of a bar series.
  TSeriesPointer before = b->Pointer();
  SetPointerHollow(chart.get(), bar, true);
  EXPECT_EQ(b->Pointer().BrushColor, before.BrushColor);
  EXPECT_EQ(b->BarBrushColor, clGreen);

  // Table entry 2 ($0000FF, blue byte high) draws pure red.
  ClearChartSeries(chart.get());
  int red = AddLineSeries(chart.get(), SeriesColorTable[1]);
  // Only pixels of exactly pure red or blue are counted, so blended edge pixels are missed; a wide
  // line leaves enough solid ones. Swapped colour bytes would turn the line blue and fail both
  // checks.
  chart->Series(red)->SetLineWidth(3);
  chart->Series(red)->SetData(std::vector<double>{0, 100}, std::vector<double>{0, 100});
  QImage img = chart->Screenshot();
  int redPixels = 0, bluePixels = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      QColor c = img.pixelColor(x, y);
      if (c == QColor(255, 0, 0)) ++redPixels;
      if (c == QColor(0, 0, 255)) ++bluePixels;
    }
  EXPECT_GT(redPixels, 100);
  EXPECT_EQ(bluePixels, 0);
}

}  // namespace

TEST_F(QChartUTest, PercentageZoomAboutTheMiddleAndItsUndo) {
  chart->Redraw();
  TChartAxis &left = chart->LeftAxis(), &bottom = chart->BottomAxis();
  // The limits are kept as numbers because left and bottom are references and change with every
  // zoom. The redraw above has to come first, so that the automatic limits have been worked out
  // from the data.
  const double l0 = left.Minimum(), l1 = left.Maximum(), b0 = bottom.Minimum(), b1 = bottom.Maximum();
  for (double percent : {120.0, 85.0}) {
    ResetAxes(chart.get());
    chart->Redraw();
    ZoomPercent(percent);
    // The new span is the old one times 100 / percent. For the bottom axis 120 gives 83.33, a
    // closer view, and 85 gives 117.65, a wider one.
    EXPECT_NEAR(left.Maximum() - left.Minimum(), (l1 - l0) * 100 / percent, 1e-9) << percent;
    EXPECT_NEAR(bottom.Maximum() - bottom.Minimum(), (b1 - b0) * 100 / percent, 1e-9) << percent;
    // The sum of the limits is twice the middle, so an equal sum means that the zoom kept its
    // centre.
    EXPECT_NEAR(left.Minimum() + left.Maximum(), l0 + l1, 1e-9) << percent;
    EXPECT_NEAR(bottom.Minimum() + bottom.Maximum(), b0 + b1, 1e-9) << percent;
    UndoZoom();
    chart->Redraw();
    EXPECT_NEAR(left.Minimum(), l0, 1e-9) << percent;
    EXPECT_NEAR(left.Maximum(), l1, 1e-9) << percent;
    EXPECT_NEAR(bottom.Minimum(), b0, 1e-9) << percent;
    EXPECT_NEAR(bottom.Maximum(), b1, 1e-9) << percent;
  }
}

TEST_F(QChartUTest, ArrowSeriesAndPointerSize) {
  const int arrows = AddArrowSeries(chart.get(), clBlue);
  TChartSeries* a = chart->Series(arrows);
  EXPECT_EQ(a->Kind(), skArrow);
  EXPECT_FALSE(a->AscendingX());
  EXPECT_FALSE(a->ShowInLegend());
  EXPECT_EQ(a->Color(), clBlue);
  // The larger x goes in first on purpose: a series sorted by x would return 0 at index 0.
  a->AddArrow(2, 0, 1, 1);
  a->AddArrow(0, 0, 1, 1);
  EXPECT_EQ(a->XValue(0), 2);  // in the order added
  const int points = AddPointSeries(chart.get(), clRed);
  SetPointerSize(chart.get(), points, 7);
  EXPECT_EQ(chart->Series(points)->Pointer().HorizSize, 7);
  EXPECT_EQ(chart->Series(points)->Pointer().VertSize, 7);
  const int bars = AddBarSeries(chart.get(), clRed);
  const TSeriesPointer before = chart->Series(bars)->Pointer();
  // A bar series has no use for a pointer size, so the call must leave its value as it was.
  SetPointerSize(chart.get(), bars, 9);
  EXPECT_EQ(chart->Series(bars)->Pointer().HorizSize, before.HorizSize);
  SetSeriesPenStyle(chart.get(), 0, 2);
  EXPECT_EQ(chart->Series(0)->LineStyle(), lsDash);
}
