// The chart helper: zoom-undo stack, manual axis limits, logarithmic axes,
// series defaults and the popup menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "suite/common/messages.h"
#include "suite/ui/qchartu.h"
#include "ui_test_app.h"

using namespace ui;
using morvelan::PrompterScope;
using morvelan::ScriptedPrompter;

namespace {

class QChartUTest : public ::testing::Test {
protected:
  void SetUp() override {
    ui_test::App();
    chart = std::make_unique<TChart>();
    chart->resize(600, 400);
    int s = AddLineSeries(chart.get(), clRed);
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
  void TearDown() override {
    ActiveChart = nullptr;
    ResetAxes(nullptr);
  }
  std::unique_ptr<TChart> chart;
};

TEST_F(QChartUTest, ElevenPushesKeepTenAndTenUndosEndAutomatic) {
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

  UndoZoom();  // back to view 10
  EXPECT_EQ(ZoomUndoStack.depth, 9);
  EXPECT_DOUBLE_EQ(chart->LeftAxis().Minimum(), 10);
  EXPECT_DOUBLE_EQ(chart->LeftAxis().Maximum(), 110);
  EXPECT_DOUBLE_EQ(chart->BottomAxis().Minimum(), 20);
  EXPECT_DOUBLE_EQ(chart->BottomAxis().Maximum(), 210);
  for (int k = 0; k < 8; ++k) UndoZoom();
  EXPECT_EQ(ZoomUndoStack.depth, 1);
  EXPECT_DOUBLE_EQ(chart->LeftAxis().Minimum(), 2);
  EXPECT_FALSE(chart->LeftAxis().Automatic());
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

struct ManualCase {
  const char* name;
  bool confirmed;
  const char* answer;
  double expectMin, expectMax;
  bool expectAutoMax, expectAutomatic;
  int expectDepth;
};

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
    ResetAxes(chart.get());
    axis.SetMinMax(0, 5);
    ScriptedPrompter prompter;
    prompter.inputs.emplace_back(c.confirmed, c.answer);
    PrompterScope scope(prompter);
    ManualAxis(axis);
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
  chart->BottomAxis().SetMinMax(0, 5);
  ManualAxis(chart->BottomAxis());
  EXPECT_DOUBLE_EQ(chart->BottomAxis().Minimum(), 10);
  EXPECT_DOUBLE_EQ(chart->BottomAxis().Maximum(), 100);
  EXPECT_DOUBLE_EQ(ZoomUndoStack.entries[0].BottomMin, 10);
}

// The box shows the current limits as "%g %g" under its caption.
class CaptureCaption : public ScriptedPrompter {
public:
  std::string caption, shown;
  bool InputQuery(const std::string& c, const std::string& prompt, std::string& value) override {
    caption = c;
    shown = value;
    return ScriptedPrompter::InputQuery(c, prompt, value);
  }
};

TEST_F(QChartUTest, ManualAxisShowsCurrentLimits) {
  chart->LeftAxis().SetMinMax(0.25, 1500);
  CaptureCaption prompter;
  PrompterScope scope(prompter);
  ManualAxis(chart->LeftAxis());
  EXPECT_EQ(prompter.caption, "Set axis minimum and maximum");
  EXPECT_EQ(prompter.shown, "0.25 1500");
}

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
  chart->LeftAxis().SetMinMax(1, 10);
  ToggleLogAxis(chart->LeftAxis());
  AxisAutomatic(chart->LeftAxis());
  chart->Redraw();
  EXPECT_DOUBLE_EQ(chart->LeftAxis().Minimum(), 1);
  EXPECT_DOUBLE_EQ(chart->LeftAxis().Maximum(), 51);
}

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
  EXPECT_EQ(l->Pointer().PenColor, clBlue);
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
  SeriesLineWidth(chart.get(), bar, 3);
  EXPECT_EQ(b->BarWidth(), 3);
  EXPECT_STREQ(PointStyleNames[7], "Diag.Cross");
  EXPECT_STREQ(LineStyleNames[5], "DashDotDot");
  EXPECT_EQ(SeriesColorTable[7], 0xF0CAA6u);
}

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
  EXPECT_EQ(Captions(dlg.SubMenu("TopMenu")),
            (std::vector<std::string>{"Reset X2", "Reset Maximum X2", "Logarithmic  X2"}));
  EXPECT_FALSE(dlg.Item("UserItem")->isVisible());
}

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
  dlg.Item("UndoZoomItem")->trigger();
  EXPECT_EQ(ZoomUndoStack.depth, 0);
  EXPECT_TRUE(chart->BottomAxis().Automatic());
}

}  // namespace
