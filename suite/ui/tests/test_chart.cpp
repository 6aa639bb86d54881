// The chart: mouse zoom and undo events, clicked point index, legend check
// boxes, axis conversions, output files and a screenshot to look at.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <sys/stat.h>

#include "suite/common/tests/full_disk.h"
#include "suite/ui/pdf_output.h"
#include "suite/ui/qchartu.h"
#include "suite/ui/qt_services.h"
#include "ui_test_app.h"

using namespace ui;

namespace {

// Fixture for the chart tests. Google Test builds a new one for each TEST_F, so a test starts with
// an empty chart of its own and may change axes, handlers and series without undoing them for the
// next test.
class ChartTest : public ::testing::Test {
protected:
  // The application object must exist before the first widget is made, so App() comes first. The
  // tests send mouse events at pixel positions and grab the picture, hence the fixed size and the
  // wait until the window is exposed; a failed ASSERT here makes Google Test skip the test body.
  void SetUp() override {
    ui_test::App();
    chart = std::make_unique<TChart>(nullptr, "Chart1");
    chart->resize(640, 420);
    chart->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chart.get()));
  }
  // Adds the points (i, i * slope) for i from 0 to n - 1 and returns the new series' index. A
  // point's x equals its index, so AddRamp(skLine, 101, 1.0) spans 0 to 100 on both axes and point
  // 37 lies at (37, 37).
  int AddRamp(TSeriesKind kind, int n, double slope) {
    int s = chart->AddSeries(kind);
    std::vector<double> x, y;
    for (int i = 0; i < n; ++i) {
      x.push_back(i);
      y.push_back(i * slope);
    }
    chart->Series(s)->SetData(x, y);
    return s;
  }
  // Widget position of a point, rounded to whole pixels for the mouse functions. It follows the
  // current axis ranges and layout, so take it after the Redraw that settles them.
  QPoint Pixel(int series, int i) { return chart->Series(series)->PointPos(i).toPoint(); }
  std::unique_ptr<TChart> chart;
};

TEST_F(ChartTest, MouseZoomRectangleChangesAxesAndRaisesZoom) {
  int s = AddRamp(skLine, 101, 1.0);
  // ActiveChart is a global that outlives the fixture's chart. The test sets it back to nullptr at
  // its end so that it does not go on pointing at a destroyed chart.
  ActiveChart = chart.get();
  ResetAxes(chart.get());
  chart->Redraw();
  ASSERT_DOUBLE_EQ(chart->BottomAxis().Minimum(), 0);
  ASSERT_DOUBLE_EQ(chart->BottomAxis().Maximum(), 100);
  int zooms = 0, undos = 0;
  chart->OnZoom = [&] { ++zooms; };
  chart->OnUndoZoom = [&] { ++undos; };
  QRect plot = chart->ChartRect();
  QPoint a = plot.topLeft() + QPoint(plot.width() / 4, plot.height() / 4);
  QPoint b = plot.topLeft() + QPoint(plot.width() * 3 / 4, plot.height() * 3 / 4);
  // The axis values under the two corners are read before the drag, because the zoom changes the
  // ranges and the same pixels would then convert to other values.
  double xa = chart->BottomAxis().CalcPosPoint(a.x()), xb = chart->BottomAxis().CalcPosPoint(b.x());
  double ya = chart->LeftAxis().CalcPosPoint(a.y()), yb = chart->LeftAxis().CalcPosPoint(b.y());
  QTest::mousePress(chart.get(), Qt::LeftButton, Qt::NoModifier, a);
  QTest::mouseMove(chart.get(), (a + b) / 2);
  QTest::mouseMove(chart.get(), b);
  QTest::mouseRelease(chart.get(), Qt::LeftButton, Qt::NoModifier, b);
  EXPECT_EQ(zooms, 1);
  EXPECT_NEAR(chart->BottomAxis().Minimum(), xa, 1e-9);
  EXPECT_NEAR(chart->BottomAxis().Maximum(), xb, 1e-9);
  // Pixel y grows downwards while the axis grows upwards: the lower corner b gives the new minimum
  // and the upper corner a the new maximum.
  EXPECT_NEAR(chart->LeftAxis().Minimum(), yb, 1e-9);
  EXPECT_NEAR(chart->LeftAxis().Maximum(), ya, 1e-9);
  // The corners lie at a quarter and three quarters of a 0 to 100 axis, so the new range is about
  // 25 to 75. The bounds 20 and 80 make sure that the range really shrank, whatever the conversion
  // gave for xa and xb.
  EXPECT_GT(chart->BottomAxis().Minimum(), 20);
  EXPECT_LT(chart->BottomAxis().Maximum(), 80);
  EXPECT_FALSE(chart->BottomAxis().Automatic());
  EXPECT_EQ(ZoomUndoStack.depth, 0) << "the chart's own zoom does not push the helper's stack";
  (void)s;

  // Dragging up and to the left undoes the zoom.
  QTest::mousePress(chart.get(), Qt::LeftButton, Qt::NoModifier, b);
  QTest::mouseMove(chart.get(), a);
  QTest::mouseRelease(chart.get(), Qt::LeftButton, Qt::NoModifier, a);
  EXPECT_EQ(undos, 1);
  EXPECT_TRUE(chart->BottomAxis().Automatic());
  EXPECT_DOUBLE_EQ(chart->BottomAxis().Maximum(), 100);

  // A drag shorter than the minimum does nothing.
  QTest::mousePress(chart.get(), Qt::LeftButton, Qt::NoModifier, a);
  QTest::mouseRelease(chart.get(), Qt::LeftButton, Qt::NoModifier, a + QPoint(5, 5));
  EXPECT_EQ(zooms, 1);

  // The right button drags the view along and raises the scroll event.
  int scrolls = 0;
  chart->OnScroll = [&] { ++scrolls; };
  double width = chart->BottomAxis().Maximum() - chart->BottomAxis().Minimum();
  // Width of the drag in axis units, about 50 on the 0 to 100 range. It has to be measured before
  // the drag moves the axis.
  double shift = chart->BottomAxis().CalcPosPoint(b.x()) - chart->BottomAxis().CalcPosPoint(a.x());
  QTest::mousePress(chart.get(), Qt::RightButton, Qt::NoModifier, b);
  QTest::mouseMove(chart.get(), a);
  QTest::mouseRelease(chart.get(), Qt::RightButton, Qt::NoModifier, a);
  EXPECT_EQ(scrolls, 1);
  // Pulling the content left by the shift moves the view right by the same amount. The undo left
  // the minimum at 0, so the new minimum equals the shift itself, and the range keeps its width of
  // 100.
  EXPECT_NEAR(chart->BottomAxis().Minimum(), shift, 1e-6);
  EXPECT_NEAR(chart->BottomAxis().Maximum() - chart->BottomAxis().Minimum(), width, 1e-6);
  // Vertical panning off: the same drag leaves the intensity axis where it was.
  for (bool vertical : {false, true}) {
    chart->AllowVerticalPanning = vertical;
    // The limits are read anew in each round, since the drag of the round before has already moved
    // the bottom axis.
    const double low = chart->LeftAxis().Minimum(), high = chart->LeftAxis().Maximum();
    const double bottom = chart->BottomAxis().Minimum();
    QTest::mousePress(chart.get(), Qt::RightButton, Qt::NoModifier, b);
    QTest::mouseMove(chart.get(), a);
    QTest::mouseRelease(chart.get(), Qt::RightButton, Qt::NoModifier, a);
    EXPECT_NE(chart->BottomAxis().Minimum(), bottom) << vertical;
    // One line covers both rounds: with panning off the minimum must be unchanged, with it on it
    // must differ. The height of the range is kept either way.
    EXPECT_EQ(chart->LeftAxis().Minimum() != low, vertical);
    EXPECT_NEAR(chart->LeftAxis().Maximum() - chart->LeftAxis().Minimum(), high - low, 1e-6);
  }

  // A host that opens a popup on the press stops the mouse action.
  chart->OnMouseDown = [&](Qt::MouseButton, unsigned, int, int) { chart->CancelMouse(); };
  // The same drag from a to b zoomed at the start of the test. Now the press handler cancels it,
  // so the zoom count must stay at 1.
  QTest::mousePress(chart.get(), Qt::LeftButton, Qt::NoModifier, a);
  QTest::mouseMove(chart.get(), b);
  QTest::mouseRelease(chart.get(), Qt::LeftButton, Qt::NoModifier, b);
  EXPECT_EQ(zooms, 1);
  ActiveChart = nullptr;
}

TEST_F(ChartTest, ClickOnSeriesReportsPointIndex) {
  int line = AddRamp(skLine, 101, 1.0);
  int bars = AddRamp(skBar, 11, 5.0);
  // Replaces the ramp with three sticks at half-integer x, between the line's points. The second
  // one, at 20.5 with height 60, has its middle at y 30, well above the line's 20.5 there, so a
  // click on it cannot be taken for a click on the line.
  chart->Series(bars)->SetData(std::vector<double>{5.5, 20.5, 40.5}, std::vector<double>{30, 60, 90});
  chart->Series(bars)->Marks().Visible = false;
  chart->Redraw();
  int clickedSeries = -1, clickedIndex = -1;
  chart->OnClickSeries = [&](int s, int i, Qt::MouseButton, unsigned, int, int) {
    clickedSeries = s;
    clickedIndex = i;
  };
  QTest::mouseClick(chart.get(), Qt::LeftButton, Qt::NoModifier, Pixel(line, 37));
  EXPECT_EQ(clickedSeries, line);
  EXPECT_EQ(clickedIndex, 37);
  // Clicked is also asked directly, one pixel below the point, to show that a hit does not need
  // the exact pixel.
  EXPECT_EQ(chart->Series(line)->Clicked(Pixel(line, 62).x(), Pixel(line, 62).y() + 1), 62);

  // Halfway up the second stick.
  QPoint top = Pixel(bars, 1);
  // Foot of the stick: the same pixel column at the height of y = 0. The midpoint of top and base
  // is therefore on the stick but far from its data point, so the hit must come from the stick's
  // body.
  QPoint base(top.x(), static_cast<int>(chart->LeftAxis().CalcPosValue(0)));
  clickedSeries = clickedIndex = -1;
  QTest::mouseClick(chart.get(), Qt::LeftButton, Qt::NoModifier, (top + base) / 2);
  EXPECT_EQ(clickedSeries, bars);
  EXPECT_EQ(clickedIndex, 1);

  // Far from every series: no event.
  clickedSeries = -1;
  // Takes x from point 80 and y from point 10, which is the place (80, 10). The line passes at y
  // 80 there and the last stick stands at 40.5, so nothing is near; Clicked answers -1 for such a
  // miss.
  QPoint away(Pixel(line, 80).x(), Pixel(line, 10).y());
  QTest::mouseClick(chart.get(), Qt::LeftButton, Qt::NoModifier, away);
  EXPECT_EQ(clickedSeries, -1);
  EXPECT_EQ(chart->Series(line)->Clicked(away.x(), away.y()), -1);
}

TEST_F(ChartTest, MousePositionsInAxisUnits) {
  AddRamp(skLine, 11, 2.0);
  chart->BottomAxis().SetMinMax(0, 10);
  chart->LeftAxis().SetMinMax(-5, 25);
  chart->Redraw();
  double px = chart->BottomAxis().CalcPosValue(7.5);
  EXPECT_NEAR(chart->BottomAxis().CalcPosPoint(px), 7.5, 1e-9);
  EXPECT_EQ(static_cast<int>(chart->BottomAxis().CalcPosValue(0)), chart->ChartRect().left());
  int resized = 0;
  chart->OnResize = [&] { ++resized; };
  chart->resize(700, 450);
  EXPECT_EQ(resized, 1);
  chart->Redraw();
  // The resize changed the number of pixels per axis unit, so the position computed before it no
  // longer stands for 7.5.
  px = chart->BottomAxis().CalcPosValue(7.5);
  std::vector<std::pair<int, int>> moves;
  chart->OnMouseMove = [&](unsigned, int x, int y) { moves.emplace_back(x, y); };
  QPoint p(static_cast<int>(px), static_cast<int>(chart->LeftAxis().CalcPosValue(10)));
  QTest::mouseMove(chart.get(), p);
  QApplication::processEvents();
  // An ASSERT, because moves.back() below is undefined on an empty vector.
  ASSERT_FALSE(moves.empty());
  // The position was cut to whole pixels before the move, so the value comes back only roughly.
  // Ten units over less than 700 pixels are at least 0.014 a pixel, and thirty units over less
  // than 450 pixels at least 0.067, which is why the second tolerance is wider.
  EXPECT_NEAR(chart->BottomAxis().CalcPosPoint(moves.back().first), 7.5, 0.05);
  EXPECT_NEAR(chart->LeftAxis().CalcPosPoint(moves.back().second), 10, 0.2);
}

TEST_F(ChartTest, SeriesDataKeepAscendingOrderWithLabels) {
  int s = chart->AddSeries(skPoint);
  TChartSeries* ser = chart->Series(s);
  // AddXY returns the index at which the point was put. 5 goes to 0, then 1 goes before it and
  // also gets 0, then 3 goes between them and gets 1, which leaves the order 1, 3, 5.
  EXPECT_EQ(ser->AddXY(5, 50, "five"), 0);
  EXPECT_EQ(ser->AddXY(1, 10, "one"), 0);
  EXPECT_EQ(ser->AddXY(3, 30), 1);
  ASSERT_EQ(ser->Count(), 3);
  EXPECT_EQ(ser->Label(0), "one");
  EXPECT_EQ(ser->Label(1), "");
  EXPECT_EQ(ser->Label(2), "five");
  // The point at x 1 becomes (4, 40) and the order turns from 1, 3, 5 into 3, 4, 5. Its index
  // changes from 0 to 1, so an index held across SetXY may name another point afterwards.
  ser->SetXY(0, 4, 40);  // moves to its place with its label
  EXPECT_EQ(ser->XValue(1), 4);
  EXPECT_EQ(ser->Label(1), "one");
  ser->Delete(1);
  EXPECT_EQ(ser->Count(), 2);
  EXPECT_EQ(ser->Label(1), "five");
  EXPECT_EQ(ser->MaxYValue(), 50);
  int first = 0, last = 0;
  // Finds the indexes of the points whose x lies between the two limits. With 3 and 5 left, 2 to
  // 10 gives 0 and 1; 6 to 10 holds no point, which is reported as first greater than last, so a
  // loop from first to last runs zero times.
  ser->IndexRange(2, 10, first, last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 1);
  ser->IndexRange(6, 10, first, last);
  EXPECT_GT(first, last);
  // Automatic limits follow new data before any redraw.
  ser->AddXY(9, 95);
  EXPECT_DOUBLE_EQ(chart->BottomAxis().Maximum(), 9);
  EXPECT_DOUBLE_EQ(chart->LeftAxis().Maximum(), 95);
  // A series kept in the order added (a field loop goes up and down).
  int loop = chart->AddSeries(skLine, false);
  TChartSeries* l = chart->Series(loop);
  // Sorted, these x values would read 0, 0, 1, 1, 2. Index 3 is 1 in both orders, so it is the
  // check of index 4 (0 here, 2 when sorted) that proves the order of adding was kept.
  for (double x : {0.0, 1.0, 2.0, 1.0, 0.0}) l->AddXY(x, x * x);
  EXPECT_FALSE(l->AscendingX());
  EXPECT_EQ(l->XValue(3), 1.0);
  EXPECT_EQ(l->XValue(4), 0.0);
}

TEST_F(ChartTest, LegendCheckBoxesSwitchSeries) {
  int a = AddRamp(skLine, 11, 1.0);
  int b = AddRamp(skLine, 11, 2.0);
  chart->Series(a)->SetTitle("first");
  chart->Series(b)->SetTitle("second");
  chart->SetLegendCheckBoxes(true);
  chart->Redraw();
  ASSERT_EQ(chart->LegendSeries(1), b);
  int row = -1;
  chart->OnClickLegend = [&](int r, Qt::MouseButton, unsigned, int, int) { row = r; };
  // The row's rectangle is valid only after the Redraw that lays out the legend. It is used for
  // both clicks, the first switching the series off and the second switching it on again.
  QRect r = chart->legend->item(1)->outerRect();
  QTest::mouseClick(chart.get(), Qt::LeftButton, Qt::NoModifier, r.center());
  EXPECT_EQ(row, 1);
  // The second ramp reaches 20 and the first only 10, so with the second switched off the
  // automatic left axis has to fall back to 10.
  EXPECT_FALSE(chart->Series(b)->Active());
  EXPECT_TRUE(chart->Series(a)->Active());
  // The automatic axis no longer takes the switched-off series.
  EXPECT_DOUBLE_EQ(chart->LeftAxis().Maximum(), 10);
  QTest::mouseClick(chart.get(), Qt::LeftButton, Qt::NoModifier, r.center());
  EXPECT_TRUE(chart->Series(b)->Active());
}

// A legend keeps to its plot area: in one column where it has the room, in
// columns where the plot is too low, and where even the columns are too wide
// it keeps the first entries in their order and its last cell counts those
// it leaves out (a click there names no series); they come back with the
// room.
TEST_F(ChartTest, LegendKeepsToItsPlotArea) {
  std::vector<std::string> titles;
  for (int i = 0; i < 8; ++i) {
    const int s = AddRamp(skLine, 5, i + 1.0);
    titles.push_back(" " + std::to_string(i + 1) + " inas_layer_radial_002_004_R" + std::to_string(i) + ": ");
    chart->Series(s)->SetTitle(titles.back());
  }
  int clicked = -1;
  chart->OnClickLegend = [&](int r, Qt::MouseButton, unsigned, int, int) { clicked = r; };
  struct Case {
    QSize size;
    bool columns, leftOut;
  };
  // The sizes run from roomy to too low to too small in both directions, and then return to the
  // first one, to show that a legend once cut short gets its entries back.
  for (const Case& c : {Case{{640, 420}, false, false}, Case{{900, 140}, true, false}, Case{{500, 121}, true, true},
                        Case{{640, 420}, false, false}}) {
    SCOPED_TRACE(std::to_string(c.size.width()) + " x " + std::to_string(c.size.height()));
    chart->resize(c.size);
    for (int i = 0; i < 3; ++i) {
      chart->replot();
      QApplication::processEvents();
    }
    const QRect plot = chart->axisRect()->rect();
    int entries = 0, last = -1;
    for (int r = 0; r < chart->legend->itemCount(); ++r) {
      const QCPAbstractLegendItem* item = chart->legend->item(r);
      // In QCustomPlot a wrapped legend is a grid, and itemCount counts its cells. A last column
      // that is not full has empty cells, for which item() gives null.
      if (!item) continue;
      EXPECT_TRUE(plot.contains(item->outerRect())) << chart->LegendText(r);
      // A cell that belongs to a series must carry the next title in the order of adding; counting
      // entries along the way checks that the kept ones are the first ones without gaps. A cell
      // with no series can only be the one that counts the rest.
      if (chart->LegendSeries(r) >= 0) {
        EXPECT_EQ(chart->LegendText(r), titles[static_cast<size_t>(entries)]);
        ++entries;
      } else {
        last = r;
      }
    }
    EXPECT_EQ(chart->legend->wrap() > 0, c.columns);
    EXPECT_EQ(chart->LegendEntriesLeftOut() > 0, c.leftOut);
    // Shown and left-out entries must add up to the eight series. With five shown, for example,
    // three are left out and the last cell reads "+3 more".
    EXPECT_EQ(entries + chart->LegendEntriesLeftOut(), 8);
    if (!c.leftOut) {
      EXPECT_EQ(last, -1);
      continue;
    }
    ASSERT_GE(last, 0);
    EXPECT_EQ(chart->LegendText(last), "+" + std::to_string(chart->LegendEntriesLeftOut()) + " more");
    clicked = -1;
    QTest::mouseClick(chart.get(), Qt::LeftButton, Qt::NoModifier, chart->legend->item(last)->outerRect().center());
    EXPECT_EQ(clicked, -1);
  }
}

// Counts exact matches only. Pixels blended with the background by antialiasing do not count, so
// the callers compare with a low bound rather than with an expected area.
int CountColour(const QImage& img, QColor c) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y) == c) ++n;
  return n;
}

// Pixels of one colour in the text part of a legend row (right of the
// colour sample).
int LegendTextPixels(TChart& chart, int row, QColor c) {
  // The legend's rectangle is in widget coordinates and is used directly as image coordinates,
  // which holds at a device pixel ratio of 1. The 24 pixels cut from the left keep the series'
  // colour sample out of the count.
  const QImage img = chart.grab().toImage();
  const QRect r = chart.legend->item(row)->outerRect().adjusted(24, 0, 0, 0);
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (img.pixelColor(x, y) == c) ++n;
  return n;
}

TEST_F(ChartTest, LegendFontAndTextColours) {
  int a = AddRamp(skLine, 11, 1.0);
  chart->Series(a)->SetColor(clRed);
  chart->Series(a)->SetTitle("WWWWWW");
  chart->SetLegendFontName("DejaVu Serif");
  chart->Redraw();
  EXPECT_EQ(chart->LegendFontName(), "DejaVu Serif");
  EXPECT_EQ(chart->legend->item(0)->font().family().toStdString(), "DejaVu Serif");
  // Black texts by default, then the chosen text colour, then the series colour.
  EXPECT_GT(LegendTextPixels(*chart, 0, Qt::black), 0);
  // The series is red and so is its sample. Finding no red here shows both that the sample is
  // outside the counted part and that the text does not take the series colour yet.
  EXPECT_EQ(LegendTextPixels(*chart, 0, Qt::red), 0);
  chart->SetLegendTextColor(clLime);
  chart->Redraw();
  EXPECT_EQ(chart->LegendTextColor(), clLime);
  EXPECT_GT(LegendTextPixels(*chart, 0, Qt::green), 0);
  EXPECT_EQ(LegendTextPixels(*chart, 0, Qt::black), 0);
  // The series colour takes precedence over the chosen text colour: the lime set above must vanish
  // from the text although it was not reset.
  chart->SetLegendSeriesColors(true);
  chart->Redraw();
  EXPECT_GT(LegendTextPixels(*chart, 0, Qt::red), 0);
  EXPECT_EQ(LegendTextPixels(*chart, 0, Qt::green), 0);
  // A switched-off series stays grey whatever the colours.
  chart->Series(a)->SetActive(false);
  chart->Redraw();
  EXPECT_EQ(LegendTextPixels(*chart, 0, Qt::red), 0);
}

TEST_F(ChartTest, ScreenshotAndOutputFiles) {
  ActiveChart = chart.get();
  int line = AddLineSeries(chart.get(), clBlue);
  int bars = AddBarSeries(chart.get(), clRed);
  int marks = AddPointSeries(chart.get(), clGreen);
  int arrows = chart->AddSeries(skArrow);
  std::vector<double> x, y;
  // 401 points from 10 to 50 in steps of 0.1, a background of 100 with two peaks. The tops are 100
  // + 800 = 900 at 30 and 100 + 400 = 500 at 42, which is where the two marks are placed further
  // down.
  for (int i = 0; i <= 400; ++i) {
    double t = 10 + i * 0.1;
    x.push_back(t);
    y.push_back(100 + 800 * std::exp(-(t - 30) * (t - 30) / 0.5) + 400 * std::exp(-(t - 42) * (t - 42) / 0.8));
  }
  chart->Series(line)->SetData(x, y);
  chart->Series(line)->SetTitle("sample.uxd");
  for (auto [pos, h, lbl] : {std::tuple{30.0, 100.0, "(110)"}, {42.0, 50.0, "(200)"}, {20.0, 20.0, "(111)"}})
    chart->Series(bars)->AddXY(pos, h * 8, lbl);
  chart->Series(bars)->SetTitle("reference");
  chart->Series(marks)->AddXY(30, 900, "peak 1");
  chart->Series(marks)->AddXY(42, 500, "peak 2");
  chart->Series(arrows)->AddArrow(15, 700, 20, 300);
  chart->Series(arrows)->SetColor(clFuchsia);
  chart->Series(arrows)->SetShowInLegend(false);
  chart->SetTitleText("Chart helper screenshot");
  chart->LeftAxis().SetTitle("Intensity");
  chart->BottomAxis().SetTitle("2Theta");
  chart->Redraw();
  QImage img = chart->Screenshot();
  // The counts are lower bounds for pure colours. They only show that each kind of series reached
  // the picture, so small changes of layout or fonts do not break them.
  EXPECT_GT(CountColour(img, QColor(0, 0, 255)), 200) << "the blue line is drawn";
  EXPECT_GT(CountColour(img, QColor(255, 0, 0)), 50) << "the red sticks are drawn";
  EXPECT_GT(CountColour(img, QColor(255, 255, 187)), 100) << "the mark backgrounds are drawn";
  EXPECT_GT(CountColour(img, QColor(255, 0, 255)), 20) << "the arrow is drawn";
  // Kept in the build folder to be looked at.
  std::string shot = "suite_ui_chart_screenshot.png";
  ASSERT_TRUE(chart->SaveToPng(shot));
  EXPECT_FALSE(QImage(QString::fromStdString(shot)).isNull());

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  std::string svg = dir.filePath("c.svg").toStdString(), pdf = dir.filePath("c.pdf").toStdString();
  ASSERT_TRUE(chart->SaveToSvg(svg));
  QFile fs(QString::fromStdString(svg));
  ASSERT_TRUE(fs.open(QIODevice::ReadOnly));
  EXPECT_TRUE(fs.readAll().contains("<svg"));
  // a file of the user's beside the target is not touched; an earlier PDF
  // is replaced whole and keeps its permissions; no temporary file remains
  const QString qpdf = QString::fromStdString(pdf);
  // Puts text both at the target and at the target's name with ".part", a likely name for a
  // temporary file. The first must be replaced by the export, the second must survive it
  // unchanged.
  for (const QString& name : {qpdf, qpdf + ".part"}) {
    QFile own(name);
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("the user's own text");
  }
  // Owner-only permissions differ from what a newly created file usually gets, so the later check
  // can tell kept permissions from default ones.
  chmod(pdf.c_str(), 0600);
  ASSERT_TRUE(chart->PrintToPdf(pdf));
  QFile fp(qpdf);
  ASSERT_TRUE(fp.open(QIODevice::ReadOnly));
  EXPECT_TRUE(fp.read(5).startsWith("%PDF"));
  struct stat st {};
  ASSERT_EQ(stat(pdf.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  QFile part(qpdf + ".part");
  ASSERT_TRUE(part.open(QIODevice::ReadOnly));
  EXPECT_EQ(part.readAll(), QByteArray("the user's own text"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), (QStringList{"c.pdf", "c.pdf.part", "c.svg"}));
  EXPECT_FALSE(chart->PrintToPdf(dir.filePath("missing/folder/c.pdf").toStdString()));
  EXPECT_FALSE(chart->SaveToPng(dir.filePath("missing/folder/c.png").toStdString()));

  chart->CopyToClipboard();
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  // The escape \x89 ends before the P because P is not a hexadecimal digit; a letter from A to F
  // there would be read as part of the escape.
  EXPECT_TRUE(mime->data("image/png").startsWith("\x89PNG"));
  EXPECT_TRUE(mime->data("image/svg+xml").contains("<svg"));
  ActiveChart = nullptr;
}

// A print to a PDF file and the chart's PDF export on a full disk: the
// user's PDF stays byte for byte, no temporary file is left, and the print
// says why. With room again the same print writes a whole PDF.
TEST_F(ChartTest, PdfWritersOnAFullDiskKeepTheUserFile) {
  AddRamp(skLine, 2001, 0.5);
  chart->Redraw();
  // Gives both ways of writing a PDF one signature, so that the loop puts them through the same
  // steps. PrintToPdf only tells success or failure, so its wrapper supplies a fixed text.
  struct Writer {
    const char* name;
    std::function<std::string(const std::string&)> write;  // what was said, empty when written
  };
  const Writer writers[] = {
      {"PrintToChoice",
       [&](const std::string& f) {
         // The path from the temporary folder contains a '/', which makes PrintToChoice treat it
         // as a PDF file and not as a printer name. No setup is needed, so that argument is null.
         return PrintToChoice(f, 1, nullptr, [&](QPrinter& p) { return chart->Print(p); });
       }},
      {"PrintToPdf", [&](const std::string& f) { return chart->PrintToPdf(f) ? std::string() : "not written"; }},
  };
  for (const Writer& w : writers) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string user = dir.filePath("user.pdf").toStdString();
    const QByteArray old(300000, 'u');
    std::string said;
    QStringList left;
    {
      // The full disk lasts only for this inner block. The variables said and left are declared
      // outside it because they are checked after it ends, when the same write is tried again with
      // room.
      testfiles::FullDisk disk(dir.path().toStdString());
      QFile own(QString::fromStdString(user));
      ASSERT_TRUE(own.open(QIODevice::WriteOnly));
      own.write(old);
      own.close();
      disk.Fill(4096);
      said = w.write(user);
      // The exact message is compared only when the small disk could be mounted, and only for
      // PrintToChoice, since the other writer gives no reason. That something was said is checked
      // for both below.
      if (disk.Mounted() && std::string(w.name) == "PrintToChoice") {
        EXPECT_EQ(said, "Cannot print to " + user + ": " + disk.Reason());
      }
      QFile kept(QString::fromStdString(user));
      ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
      // Compared inside EXPECT_TRUE, so a failure prints the short message and not two arrays of
      // 300000 bytes.
      EXPECT_TRUE(kept.readAll() == old) << w.name << ": the user's PDF is changed";
      left = QDir(dir.path()).entryList(QDir::Files);
      left.removeAll("filler");
    }
    EXPECT_FALSE(said.empty()) << w.name;
    EXPECT_EQ(left, QStringList{"user.pdf"}) << w.name;
    EXPECT_EQ(w.write(user), "") << w.name;
    QFile made(QString::fromStdString(user));
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    const QByteArray pdf = made.readAll();
    EXPECT_EQ(PdfFault(std::string_view(pdf.constData(), static_cast<size_t>(pdf.size()))), "") << w.name;
  }
}

// The check that stands between Qt's PDF writer and the user's file: a whole
// PDF passes, every cut or damaged one is named.
TEST_F(ChartTest, PdfFaultFindsCutAndDamagedFiles) {
  AddRamp(skLine, 11, 1.0);
  QTemporaryDir dir;
  const std::string f = dir.filePath("whole.pdf").toStdString();
  ASSERT_TRUE(chart->PrintToPdf(f));
  QFile in(QString::fromStdString(f));
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const std::string pdf = in.readAll().toStdString();
  ASSERT_EQ(PdfFault(pdf), "");
  // Searches from the end because a PDF may hold several startxref entries and a reader starts
  // from the last one.
  const size_t xref = pdf.rfind("startxref");
  ASSERT_NE(xref, std::string::npos);
  // the offset one byte on: it points into the cross-reference, not at it
  const size_t digits = pdf.find_first_of("0123456789", xref);
  const size_t digitsEnd = pdf.find_first_not_of("0123456789", digits);
  std::string badOffset = pdf;
  // Only the number is changed, for example 12345 to 12346, and the rest of the file stays whole.
  // The case fails the check only if PdfFault follows the offset and looks at what stands there.
  badOffset.replace(digits, digitsEnd - digits, std::to_string(std::stoull(pdf.substr(digits, digitsEnd - digits)) + 1));
  // Each case has one kind of damage made from the same good file, which passed the check above,
  // so a reported fault comes from that damage alone.
  const struct {
    const char* what;
    std::string pdf;
  } cases[] = {
      {"empty", ""},
      {"half", pdf.substr(0, pdf.size() / 2)},
      {"trailer cut", pdf.substr(0, pdf.size() - 7)},
      {"no startxref", pdf.substr(0, xref) + "%%EOF\n"},
      {"not a PDF", "%!PS" + pdf.substr(4)},
      {"offset off", badOffset},
  };
  for (const auto& c : cases) EXPECT_NE(PdfFault(c.pdf), "") << c.what;
}

TEST_F(ChartTest, AfterDrawOverlayAndPrinting) {
  AddRamp(skLine, 11, 1.0);
  QPoint cross;
  // The handler holds cross by reference and reads it at each drawing. Changing the variable and
  // calling RedrawOverlay is therefore enough to move the line, without a full Redraw.
  chart->OnAfterDraw = [&](QPainter& p) {
    p.setPen(QColor(0, 200, 0));
    QRect r = chart->ChartRect();
    p.drawLine(cross.x(), r.top(), cross.x(), r.bottom());
  };
  chart->Redraw();
  // The plot's rectangle is asked for after the Redraw has laid out the chart. Until then cross is
  // the null point, so the line of the first drawing is not in the column examined below.
  cross = chart->ChartRect().center();
  chart->RedrawOverlay();
  QImage shown = chart->grab().toImage();
  int column = 0;
  for (int y = 0; y < shown.height(); ++y)
    if (shown.pixelColor(cross.x(), y) == QColor(0, 200, 0)) ++column;
  EXPECT_GT(column, chart->ChartRect().height() / 2);

  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("printed.pdf"));
  chart->Print(printer);
  QFile f(dir.filePath("printed.pdf"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.read(5).startsWith("%PDF"));
  EXPECT_GT(f.size(), 1000);
}

TEST_F(ChartTest, FootLineTakesItsRowOnlyWhileVisible) {
  AddRamp(skLine, 11, 1.0);
  chart->Redraw();
  // Height of the plot without title or foot line. The test ends by hiding both and expecting
  // exactly this height, so neither may leave an empty row behind.
  const int plain = chart->ChartRect().height();
  chart->SetFootText("Tarvello 18.12.2026 10:00 Res:-50 [/tmp]");
  chart->Redraw();
  EXPECT_EQ(chart->ChartRect().height(), plain) << "hidden until made visible";
  chart->SetFootVisible(true);
  chart->Redraw();
  EXPECT_LT(chart->ChartRect().height(), plain);
  EXPECT_TRUE(chart->SvgBytes().contains("Res:-50"));
  chart->SetTitleText("title above");  // the title row goes above, the foot stays below
  chart->Redraw();
  EXPECT_TRUE(chart->SvgBytes().contains("Res:-50"));
  chart->SetFootVisible(false);
  chart->SetTitleVisible(false);
  chart->Redraw();
  EXPECT_EQ(chart->ChartRect().height(), plain);
  EXPECT_FALSE(chart->SvgBytes().contains("Res:-50"));
}

// Labels of sticks that stand close: without overlap avoidance they cover
// one another; with it the stronger stick's label keeps its place, a weaker
// one goes a row higher or is left out, and no two drawn labels overlap.
TEST_F(ChartTest, MarksAvoidingOverlapNeverCoverOneAnother) {
  chart->BottomAxis().SetMinMax(0, 100);
  chart->LeftAxis().SetMinMax(0, 120);
  const int s = chart->AddSeries(skBar);
  TChartSeries& bars = *chart->Series(s);
  // 511 and 333 at one angle, 331 and 420 a pixel apart, 111 alone.
  bars.AddXY(20, 40, "111");
  bars.AddXY(60, 50, "331");
  bars.AddXY(60.3, 52, "420");
  bars.AddXY(80, 30, "511");
  bars.AddXY(80, 30, "333");
  bars.AddXY(80.2, 10, "I5");
  bars.Marks().Visible = true;
  // Compares each pair of drawn labels once, as j starts after i; six labels make 15 pairs. Every
  // intersecting pair adds 1.
  auto overlaps = [&bars] {
    const auto& m = bars.DrawnMarks();
    int n = 0;
    for (size_t i = 0; i < m.size(); ++i)
      for (size_t j = i + 1; j < m.size(); ++j) n += m[i].Box.intersects(m[j].Box);
    return n;
  };
  chart->Redraw();
  chart->grab();
  EXPECT_EQ(bars.DrawnMarks().size(), 6u);
  EXPECT_GT(overlaps(), 0) << "the fixture's labels must collide";
  bars.Marks().AvoidOverlap = true;
  chart->Redraw();
  chart->grab();
  EXPECT_EQ(overlaps(), 0);
  // The sticks stand in three places far apart, near 20, 60 and 80, so at least one label for each
  // place must be drawn however many are left out.
  ASSERT_GE(bars.DrawnMarks().size(), 3u);
  // At 60.3 the stick of height 52 beats its neighbour of height 50, and it is the highest of all.
  // Sorted by x it has index 2, which is why its place is taken from PointPos(2) below.
  EXPECT_EQ(bars.DrawnMarks()[0].Text, "420");  // the strongest first, in its place
  EXPECT_NEAR(bars.DrawnMarks()[0].Box.bottom(), bars.PointPos(2).y() - bars.Marks().ArrowLength, 1);
}

TEST_F(ChartTest, PixelOffsetShiftsOnlyTheDrawing) {
  chart->BottomAxis().SetMinMax(-1, 11);
  chart->LeftAxis().SetMinMax(-1, 11);
  const int s = AddRamp(skLine, 11, 1.0);
  // Colours are written as 0xBBGGRR, so this value is red; the loop below looks for QColor(255, 0,
  // 0).
  chart->Series(s)->SetColor(0x0000FF);
  chart->Redraw();
  const QImage plain = chart->grab().toImage();
  // The line between x 1 and 9, away from its ends and the plot's edges.
  const QRect r(QPoint(int(chart->BottomAxis().CalcPosValue(1)), chart->ChartRect().top() + 12),
                QPoint(int(chart->BottomAxis().CalcPosValue(9)), chart->ChartRect().bottom() - 2));
  // A negative y offset moves up, as pixel rows count downwards. The examined rectangle starts 12
  // pixels below the plot's top, so the shifted pixels are still inside the plot and not clipped.
  chart->Series(s)->SetPixelOffset(10, -10);
  chart->Redraw();
  const QImage shifted = chart->grab().toImage();
  // Inside the plot, every red pixel of the shifted drawing is the unshifted
  // one moved 10 right and 10 up.
  int red = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (plain.pixelColor(x, y) == QColor(255, 0, 0)) {
        ++red;
        EXPECT_EQ(shifted.pixelColor(x + 10, y - 10), QColor(255, 0, 0)) << x << "," << y;
      }
  // Without this the loop would also pass when no red pixel had been found at all.
  EXPECT_GT(red, 100);
  EXPECT_EQ(chart->Series(s)->PixelOffset(), QPoint(10, -10));
  // A click on the drawn line finds the point; the axis value is the undrawn one.
  const QPointF p5 = chart->Series(s)->PointPos(5);
  // Clicked works with the place where the line is drawn, while PointPos keeps giving the place
  // that matches the axes. Code that uses PointPos to find the drawn point has to add the offset
  // itself.
  EXPECT_EQ(chart->Series(s)->Clicked(int(p5.x()) + 10, int(p5.y()) - 10), 5);
  EXPECT_NEAR(chart->BottomAxis().CalcPosPoint(p5.x()), 5, 0.05);
  chart->Series(s)->ClearPixelOffset();
  chart->Redraw();
  EXPECT_EQ(chart->grab().toImage(), plain);
}

TEST(ChartPrint, LayoutFollowsPrintResolution) {
  // A 10 x 5 inch page at 96 dpi is 960 x 480 chart pixels; the window is 400 x 300.
  struct Case { int resolution; double w, h; } cases[] = {
      {0, 960, 480}, {-100, 400, 300}, {-50, 680, 390}, {-150, 400, 300}, {20, 960, 480}};
  // 0 lays out the whole page and -100 the window's size, with a straight blend between: -50 gives
  // (960 + 400) / 2 = 680 by (480 + 300) / 2 = 390. Values outside that range act like the nearer
  // end, so -150 equals -100 and 20 equals 0.
  for (const Case& c : cases) {
    QSizeF s = TChart::PrintLayoutSize(QSizeF(10, 5), QSize(400, 300), 96, c.resolution);
    EXPECT_DOUBLE_EQ(s.width(), c.w) << c.resolution;
    EXPECT_DOUBLE_EQ(s.height(), c.h) << c.resolution;
  }
}

TEST_F(ChartTest, PrintAtFullPrinterResolution) {
  AddRamp(skLine, 11, 1.0);
  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("full.pdf"));
  // Resolution 0 lays the chart out for the whole page, the first case of the layout test above.
  chart->Print(printer, 0);
  QFile f(dir.filePath("full.pdf"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.read(5).startsWith("%PDF"));
  EXPECT_GT(f.size(), 1000);
}

TEST_F(ChartTest, AxisIncrementDatesAndGrids) {
  int s = chart->AddSeries(skLine);
  // Ten minutes of readings from 17.12.2026 12:00 (days since 30.12.1899).
  const double start = 46373.5;
  // One reading a second, as 1/86400 of a day is one second. The 601 values rise from 20 to 26, so
  // an increment of 0.5 gives about 13 ticks, and 12:05 falls in the middle of the time axis.
  for (int i = 0; i <= 600; ++i) chart->Series(s)->AddXY(start + i / 86400.0, 20 + i * 0.01);
  chart->LeftAxis().SetIncrement(0.5);
  chart->BottomAxis().SetDateTimeFormat("hh:nn");
  chart->BottomAxis().SetGridVisible(false);
  chart->LeftAxis().SetMinorGridVisible(true);
  chart->Redraw();
  QVector<double> ticks = chart->yAxis->tickVector();
  ASSERT_GE(ticks.size(), 10);
  EXPECT_NEAR(ticks[1] - ticks[0], 0.5, 1e-12);
  QVector<QString> labels = chart->xAxis->tickVectorLabels();
  ASSERT_FALSE(labels.isEmpty());
  EXPECT_TRUE(labels.contains("12:05")) << labels.join(' ').toStdString();
  EXPECT_FALSE(chart->BottomAxis().GridVisible());
  EXPECT_TRUE(chart->LeftAxis().MinorGridVisible());
  chart->LeftAxis().SetIncrement(1e-9);  // would give millions of ticks: chosen by the axis
  chart->Redraw();
  EXPECT_LT(chart->yAxis->tickVector().size(), 100);
}

TEST_F(ChartTest, LogarithmicAxisDrawsAndRightAxisFollowsItsSeries) {
  int s = AddRamp(skLine, 50, 3.0);
  int r = AddRamp(skLine, 50, -1.0);
  chart->Series(r)->SetVertAxis(aRightAxis);
  // A logarithmic axis cannot show zero or less, and the ramp starts at 0. The positive limits are
  // therefore set before the scale is switched.
  chart->LeftAxis().SetMinMax(1, 200);
  chart->LeftAxis().SetLogarithmic(true);
  chart->Redraw();
  EXPECT_TRUE(chart->AxisInUse(axRight));
  EXPECT_TRUE(chart->yAxis2->visible());
  // The series on the right axis runs from 0 down to -49, the other from 0 up to 147. These limits
  // show that the right axis takes only its own series into account.
  EXPECT_DOUBLE_EQ(chart->RightAxis().Minimum(), -49);
  EXPECT_DOUBLE_EQ(chart->RightAxis().Maximum(), 0);
  EXPECT_EQ(chart->yAxis->scaleType(), QCPAxis::stLogarithmic);
  // Positions on a logarithmic axis: 10 lies halfway between 1 and 100.
  double p1 = chart->LeftAxis().CalcPosValue(1), p10 = chart->LeftAxis().CalcPosValue(10),
         p100 = chart->LeftAxis().CalcPosValue(100);
  EXPECT_NEAR(p10 - p1, p100 - p10, 1.0);
  (void)s;
}

}  // namespace
