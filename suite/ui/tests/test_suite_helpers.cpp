// The width-keeping status panel text, the grid row insert and the timer
// pump of the event loop.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <cstdlib>

#include "suite/common/messages.h"
#include "suite/common/suite_timers.h"
#include "suite/ui/qt_services.h"
#include "suite/ui/widgets.h"
#include "ui_test_app.h"

using namespace ui;

namespace {

// ------------------------------------------------------------ widgets

TEST(StatusPanelText, KeepsTheWidthWhereFitChangesIt) {
  // Qt needs its application object before the first widget is made.
  ui_test::App();
  TStatusBar bar(nullptr, "StatusBarT");
  bar.AddPanel(30);
  bar.AddPanel(40);
  // The text gets a blank at each end but the panel stays 30 wide. StatusPanelFit below, given the
  // same text, returns more than its panel's 40, so the text really is too long.
  StatusPanelText(&bar, 0, "a rather long panel text");
  EXPECT_EQ(bar.PanelText(0), " a rather long panel text ");
  EXPECT_EQ(bar.PanelWidth(0), 30);
  EXPECT_GT(StatusPanelFit(&bar, 1, "a rather long panel text"), 40);
  StatusPanelText(&bar, 5, "x");  // no such panel: nothing
  StatusPanelText(nullptr, 0, "x");
}

TEST(GridInsertRow, MovesRowsDownCopiesOrClears) {
  ui_test::App();
  auto fresh = [] {
    auto g = std::make_unique<TStringGrid>(nullptr, "Grid");
    g->SetColCount(2);
    g->SetRowCount(4);
    g->SetFixedRows(1);
    for (int r = 0; r < 4; ++r) {
      g->Cells[0][r] = "a" + std::to_string(r);
      g->Cells[1][r] = "b" + std::to_string(r);
    }
    return g;
  };
  // Joins a column with commas, so an empty cell shows as two commas in a row or one at the end.
  auto column = [](const TStringGrid& g, int c) {
    std::string s;
    for (int r = 0; r < g.RowCount(); ++r) s += (r ? "," : "") + g.Cell(c, r);
    return s;
  };
  auto g = fresh();
  GridInsertRow(g.get(), 2, true);
  EXPECT_EQ(g->RowCount(), 5);
  EXPECT_EQ(column(*g, 0), "a0,a1,,a2,a3");
  EXPECT_EQ(column(*g, 1), "b0,b1,,b2,b3");
  g = fresh();
  // Without clearing, the new row repeats the row it was put before, so b2 appears twice.
  GridInsertRow(g.get(), 2, false);
  EXPECT_EQ(column(*g, 1), "b0,b1,b2,b2,b3");
  g = fresh();
  GridInsertRow(g.get(), 4, false);  // at the row count: appends
  EXPECT_EQ(column(*g, 0), "a0,a1,a2,a3,");
  // Row 0 is the fixed heading, 5 lies beyond the row count of 4 and -1 is negative; each leaves
  // the grid unchanged.
  for (int row : {0, 5, -1}) {
    g = fresh();
    GridInsertRow(g.get(), row, true);
    EXPECT_EQ(column(*g, 0), "a0,a1,a2,a3") << row;
  }
}

// ------------------------------------------------------- timer pump

TEST(UiServices, TimersFireFromTheEventLoop) {
  ui_test::App();
  unsetenv("MORVELAN_SCRIPTED_PROMPTER");
  ASSERT_TRUE(InstallUiServices());
  int fired = 0;
  morvelan::TTimer timer(50, [&] { ++fired; }, true);
  QEventLoop loop;
  // 400 ms has room for about eight periods of 50 ms; asking for only two keeps the test steady on
  // a slow machine.
  QTimer::singleShot(400, &loop, &QEventLoop::quit);
  loop.exec();  // no ProcessMessages call anywhere
  EXPECT_GE(fired, 2);
  UninstallUiServices();
  timer.SetEnabled(false);
}

}  // namespace
