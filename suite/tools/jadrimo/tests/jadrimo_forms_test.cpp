// Jadrimo's main window headless: the caption, the command line at the
// first paint, a condtens file's pointers in the chart.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTest>
#include <filesystem>
#include <fstream>

#include "suite/common/messages.h"
#include "suite/tools/jadrimo/jadrimo_forms.h"
#include "suite/ui/tests/qt_leak_suppressions.h"
#include "suite/ui/tests/ui_test_app.h"

namespace {

namespace fs = std::filesystem;

class JadrimoFormsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ui_test::App();
    morvelan::ClearMessages();
    morvelan::SetPrompter(&prompter);
    dir = fs::temp_directory_path() / ("jadrimo_forms_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override {
    morvelan::SetPrompter(nullptr);
    fs::remove_all(dir);
  }
  std::unique_ptr<jadrimo::TForm1> Start(const std::vector<std::string>& args) {
    auto f = std::make_unique<jadrimo::TForm1>(args);
    f->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return f->FirstPaintDone(); }, 10000)) << "the window was never painted";
    QTest::qWait(30);
    return f;
  }
  morvelan::ScriptedPrompter prompter;
  fs::path dir;
};

TEST_F(JadrimoFormsTest, CommandLineLoadsAndSelectsZt) {
  std::string x = (dir / "X.trace").string();
  std::ofstream(x) << "h\n0.5 300 -1 1 1e-4 1e18 1e-9 1e13 1 1\n0.6 300 1 1 1e-4 1e18 1e-9 1e13 1 1\n";
  auto f = Start({x, "-ne", "0.25", "-zt"});
  EXPECT_EQ(f->Caption(), "Jadrimo V250515lamlor");
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(f->seNe->Value(), 25);
  EXPECT_EQ(f->Label1->text().toStdString(), " h0.25 ");
  EXPECT_TRUE(f->state.selected[13]);
  EXPECT_TRUE(f->btnSaveZT->isEnabled());
  EXPECT_EQ(f->Chart1->Series(0)->Count(), 1);

  auto g = Start({"-ne", "0.25", x});
  QTest::qWait(30);
  EXPECT_FALSE(g->isVisible());
  EXPECT_EQ(prompter.Messages().back(), "Error #6: Unknown file extension");
}

TEST_F(JadrimoFormsTest, CondtensConductivityHollowSeebeckFilled) {
  std::string c = (dir / "X.condtens").string();
  std::string row = "0.5 300 -1";
  for (int k = 4; k <= 21; ++k) row += " 1";
  std::ofstream(c) << "h\n" << row << "\n";
  auto f = Start({c});
  ui::TChart* chart = f->Chart1;
  ui::TChartSeries* sxx = chart->Series(f->state.seriesIndex[4]);
  ui::TChartSeries* Sxx = chart->Series(f->state.seriesIndex[13]);
  EXPECT_EQ(sxx->Color(), Sxx->Color());
  EXPECT_EQ(sxx->Pointer().BrushColor == sxx->Color(), false);  // hollow
  EXPECT_EQ(Sxx->Pointer().BrushColor, Sxx->Color());           // filled
  EXPECT_TRUE(sxx->Active());
  EXPECT_EQ(sxx->VertAxis(), ui::aRightAxis);
}

// The strongest point of every curve is drawn below the chart's frame, on
// the left and on the right axis, for the doping trace the program ships.
TEST_F(JadrimoFormsTest, TheLargestValuesStayBelowTheFrame) {
  const fs::path trace = dir / "doping.trace";
  fs::copy_file(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/doping.trace", trace);
  auto f = Start({trace.string()});
  ui::TChart* chart = f->Chart1;
  int checked = 0;
  for (int i = 0; i < chart->SeriesCount(); ++i) {
    ui::TChartSeries* s = chart->Series(i);
    if (!s->Active() || s->Count() < 2) continue;
    const ui::TChartAxis& axis = s->VertAxis() == ui::aRightAxis ? chart->RightAxis() : chart->LeftAxis();
    const double span = axis.Maximum() - axis.Minimum();
    ASSERT_GT(span, 0) << i;
    // At least 4 % of the axis above the highest point (the frame's pixel row
    // is the axis maximum).
    EXPECT_GE(axis.Maximum() - s->MaxYValue(), 0.04 * span) << "series " << i;
    EXPECT_GE(axis.CalcPosValue(s->MaxYValue()) - axis.CalcPosValue(axis.Maximum()), 10) << "series " << i;
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
