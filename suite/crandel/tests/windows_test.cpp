// The reading and graphs windows headless: the per-cell layout of the
// channel lines, the Tabs box rule, the graph data file, the manual x range,
// the point markers, and a picture of the reading window while reading.
#include <gtest/gtest.h>

#include <QApplication>

#include "suite/common/pascal_format.h"

#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/reading_cycle.h"
#include "suite/crandel/control/reading_loop.h"
#include "suite/crandel/tests/bench.h"
#include "suite/crandel/windows/graphs_window.h"
#include "suite/crandel/windows/qt_view.h"
#include "suite/crandel/windows/stab_window.h"
#include "suite/ui/tests/ui_test_app.h"

namespace crandel {
namespace {

// Runs the reading and graphs windows without a screen and checks label positions, check box
// rules, exported text and axis ranges. Tests that let the control code reach a window install a
// QtCrandelView through SetView and put the bench's view back before their own goes out of scope,
// as SetView is given its address. The helper turns a label's pixel position back into its line
// number, with -1 for a channel without a label or with a hidden one.
int line_of(const TFormStab& form, int channel) {
  const QLabel* l = form.StabLabelOf(channel);
  return l && l->isVisibleTo(form.Lines) ? (l->y() - 2) / 16 : -1;
}

TEST(Crandel_Windows, StabilityLayoutPerCell) {
  ui_test::App();
  {
    CrandelBench bench({"-MeasCell_HTSebBulk"});
    TFormStab form;
    QtCrandelView view;
    view.Stab = &form;
    SetView(&view);
    // The layout reaches the form through the installed view, so SetView has to come first.
    LayoutStabWindow();
    EXPECT_EQ(line_of(form, Ch_Tabs), 2);
    EXPECT_EQ(line_of(form, Ch_Theat), 3);
    EXPECT_EQ(line_of(form, Ch_Tup), 4);
    EXPECT_EQ(line_of(form, Ch_Tdown), 5);
    EXPECT_EQ(line_of(form, Ch_Tsink), 6);
    EXPECT_EQ(line_of(form, Ch_H), -1);
    EXPECT_TRUE(ChannelDefs[Ch_Vsum].Stab);
    SetView(&bench.View);
  }
  {
    CrandelBench bench;  // LT-BULK without the magnet
    TFormStab form;
    QtCrandelView view;
    view.Stab = &form;
    SetView(&view);
    LayoutStabWindow();
    EXPECT_EQ(line_of(form, Ch_Theat), 3);
    EXPECT_EQ(line_of(form, Ch_H), -1);
    // Unticking Tabs outside a run unticks and disables Tup, Tdown and Theat.
    CheckAllChannels(true);
    // click() acts as the user would and emits clicked, which setChecked() does not.
    form.StabCheckBoxOf(Ch_Tabs)->click();
    for (int c : {Ch_Tup, Ch_Tdown, Ch_Theat}) {
      EXPECT_FALSE(form.StabCheckBoxOf(c)->isChecked()) << c;
      EXPECT_FALSE(form.StabCheckBoxOf(c)->isEnabled()) << c;
      EXPECT_FALSE(Readings[static_cast<size_t>(c)].Active) << c;
    }
    // Ticking Tabs again only unlocks the dependent boxes; their ticks do not come back by
    // themselves.
    form.StabCheckBoxOf(Ch_Tabs)->click();
    EXPECT_TRUE(form.StabCheckBoxOf(Ch_Tup)->isEnabled());
    EXPECT_FALSE(form.StabCheckBoxOf(Ch_Tup)->isChecked());
    SetView(&bench.View);
  }
}

TEST(Crandel_Windows, GraphsFileRangeAndPoints) {
  ui_test::App();
  CrandelBench bench;
  bench.State().Sample.Header = "sample header";
  TFormGrafy form;
  // Graphs 1 and 2 get series of different length and the other four stay empty, so the export has
  // to pad. Five data rows plus the sample header and the heading make seven lines.
  for (int k = 0; k < 3; ++k) form.Graph(1)->Series(0)->AddXY(k, 1.5 * k);
  for (int k = 0; k < 5; ++k) form.Graph(2)->Series(0)->AddXY(k, 2.0 * k);
  const auto lines = form.GraphsDataLines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "sample header");
  EXPECT_EQ(lines[1].substr(0, 23), "     time[s]    Tabs[K]");
  // The fourth data row is past the three points of graph 1, so its columns are filled with "0".
  EXPECT_EQ(lines[5].substr(0, 23), morvelan::FormatText("  %10s %10s", "0", "0"));
  // One graph takes 2 + 10 + 1 + 10 = 23 characters, so graph 2 starts at character 23; its last
  // point is x = 4, y = 2.0 * 4 = 8.
  EXPECT_EQ(lines[6].substr(23, 23), morvelan::FormatText("  %10.2f %10.4f", 4.0, 8.0));
  EXPECT_TRUE(form.ManualXRange("10"));
  for (int g = 1; g <= 6; ++g) EXPECT_EQ(form.Graph(g)->BottomAxis().Minimum(), 10) << g;
  // A maximum below the minimum is refused as a whole, and the 10 set before stays in force.
  EXPECT_FALSE(form.ManualXRange("10 5"));
  EXPECT_EQ(form.Graph(3)->BottomAxis().Minimum(), 10);
  form.tbPoints->click();
  for (int g = 1; g <= 6; ++g) EXPECT_EQ(form.Graph(g)->Series(0)->Pointer().Style, ui::psDiagCross);
  form.tbPoints->click();
  for (int g = 1; g <= 6; ++g) EXPECT_FALSE(form.Graph(g)->Series(0)->Pointer().Visible);
}

TEST(Crandel_Windows, PictureOfTheReadingWindowWhileReading) {
  ui_test::App();
  CrandelBench bench;
  TFormStab stab;
  TFormGrafy grafy;
  QtCrandelView view;
  view.Stab = &stab;
  view.Grafy = &grafy;
  SetView(&view);
  CrandelState& st = bench.State();
  st.NoInstrumentMode = true;
  st.DevicesInitialized = true;
  // A fixed seed makes the generated readings the same in each run.
  SeedReadingRandom(5);
  LayoutStabWindow();
  CheckAllChannels(true);
  ToggleFillGraphs();
  stab.show();
  int cycles = 0;
  // ReadingLoop returns only once the reading is stopped, so the stop has to come from inside it:
  // the hook runs on its message rounds and ends it after more than 14 cycles.
  morvelan::SetProcessMessagesHook([&] {
    if (ChannelStats.CycleCount > 14 && st.ReadingOn && ++cycles > 0) StopReading();
  });
  ReadingLoop();
  // The hook refers to local variables of this test and must be gone before they are.
  morvelan::SetProcessMessagesHook(nullptr);
  QApplication::processEvents();
  EXPECT_GT(stab.ChartStab->Series(0)->Count(), 1) << Readings[Ch_Tabs].N << " " << Readings[Ch_Tabs].Count << " " << ChannelStats.CycleCount << " " << Readings[Ch_Tabs].Active;
  EXPECT_FALSE(grafy.GraphsEmpty());
  EXPECT_NE(stab.StabLabelOf(Ch_Tabs)->text().toStdString().find("Tabs[K]:"), std::string::npos);
  const std::string out = (bench.Root / "stab_window.png").string();
  EXPECT_TRUE(stab.grab().save(QString::fromStdString(out)));
  // The bench's own picture lies under its Root; setting this environment variable to a directory
  // puts a second copy there for viewing.
  if (const char* keep = std::getenv("CRANDEL_KEEP_PICTURES")) stab.grab().save(QString(keep) + "/stab_window.png");
  stab.hide();
  SetView(&bench.View);
}

}  // namespace
}  // namespace crandel

namespace crandel {
namespace {

// ESC in the graphs and the stability window stops the reading; idle it does nothing.
TEST(Crandel_Windows, EscapeStopsTheReading) {
  ui_test::App();
  CrandelBench bench;
  TFormGrafy grafy;
  TFormStab stab;
  for (ui::TForm* form : std::initializer_list<ui::TForm*>{&grafy, &stab}) {
    bench.State().ReadingOn = true;
    int key = Qt::Key_Escape;
    form->OnKeyDown(key, 0);
    EXPECT_FALSE(bench.State().ReadingOn) << form->objectName().toStdString();
    form->OnKeyDown(key, 0);  // idle: nothing asked, nothing changed
    EXPECT_FALSE(bench.State().ReadingOn);
  }
  // Neither the stop nor the idle key press may ask for confirmation.
  EXPECT_TRUE(bench.Prompter.calls.empty());
}

}  // namespace
}  // namespace crandel

namespace crandel {
namespace {

// A screen scale above 1 scales the reading window's line sizes (row top 2,
// row height 16, box left 6, label left 26), rounded.
TEST(Crandel_Windows, ScreenScaleScalesTheLines) {
  ui_test::App();
  CrandelBench bench;
  InstallCellChannels(bench.State().CellType);
  TFormStab plain;
  plain.LayoutLines();
  const int row = ChannelDefs[Ch_Tabs].Row;
  // With a row of 0 the line height would drop out of the expected positions and go untested.
  ASSERT_GE(row, 1);
  EXPECT_EQ(plain.StabLabelOf(Ch_Tabs)->pos(), QPoint(26, 16 * row + 2));
  bench.State().ScreenScale = 1.5;
  TFormStab large;
  large.LayoutLines();
  // At 1.5 the sizes 26, 16 and 2 become 39, 24 and 3, and the box left of 6 becomes 9.
  EXPECT_EQ(large.StabLabelOf(Ch_Tabs)->pos(), QPoint(39, 24 * row + 3));
  EXPECT_EQ(large.StabCheckBoxOf(Ch_Tabs)->pos(), QPoint(9, 24 * row + 3));
}

}  // namespace
}  // namespace crandel
