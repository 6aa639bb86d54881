// The main window headless: command-line switches and files, a macro at the
// first paint, the chart pages, the memo toggles, Escape and a screenshot.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/pelmora/pelmora_form.h"
#include "suite/pelmora/tests/temp_folder.h"
#include "suite/ui/chart.h"
#include "suite/ui/tests/qt_leak_suppressions.h"
#include "suite/ui/tests/ui_test_app.h"

using namespace pelmora;
namespace fs = std::filesystem;

namespace {
const std::string kFixtures = std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/";

struct FormTest : pelmora_test::TempFolderTest {
  void SetUp() override {
    ui_test::App();
    TempFolderTest::SetUp();
  }
  std::string PpmsNernst() {
    return Write("n.dat", "[Header]\n[Data]\n"
                        "Comment,Time Stamp (sec),Status (code),Error (code),Magnetic Field (Oe),Sample Temp. (K),"
                        "Conductivity (W/K-m),Cond. Error,Seebeck Coef. (\xB5V/K),Seebeck Error,Resistivity (Ohm-m)\n"
                        ",1,0,0,10,300,0,0,1,0,0\n");
  }
};
}  // namespace

TEST_F(FormTest, CommandLineSwitchesChooseThePpmsReader) {
  TFormSSE nernst;
  EXPECT_EQ(nernst.Model.MinRowsPerGroup, 20);  // no Pelmora.ini
  nernst.FormPaint({"-PpmsNernst", PpmsNernst()});
  EXPECT_EQ(nernst.Model.DataKind, kKindNernst);
  TFormSSE hall;
  morvelan::ScriptedPrompter prompter;
  prompter.inputs.push_back({false, ""});
  morvelan::PrompterScope scope(prompter);
  hall.FormPaint({PpmsNernst()});
  // Read as a Hall file: the channel was asked and the Nernst head refused.
  ASSERT_FALSE(prompter.calls.empty());
  EXPECT_EQ(prompter.calls[0].kind, "InputQuery");
  EXPECT_EQ(hall.Model.DataKind, -1);
}

TEST_F(FormTest, MacroAtFirstPaintPagesMemosEscapeAndScreenshot) {
  fs::copy_file(kFixtures + "loop_step2.ssedat", dir / "loop.ssedat");
  std::ofstream(dir / "m.ssemac") << "open " << (dir / "loop.ssedat").string() << "\nadd 1\n";
  TFormSSE form;
  form.resize(1200, 800);
  form.FormPaint({(dir / "m.ssemac").string()});
  ASSERT_EQ(form.Model.GroupCount, 1);
  EXPECT_EQ(form.Model.Added.size(), 1u);
  EXPECT_EQ(form.Chart1->SeriesCount(), form.BaseSeriesCount + 1);
  EXPECT_TRUE(form.sgAddVysl->isVisibleTo(&form));  // the macro toggled the grids of added curves
  EXPECT_EQ(ui::FindMenuItem(&form, "ShowAddedGrid1")->text(), "Hide Added Grid");

  form.cbSudaLicha->setChecked(true);  // evaluates the loop again
  EXPECT_TRUE(form.Model.Controls.cbSudaLicha);
  EXPECT_GT(form.Model.Even1Series.Count(), 0);
  form.Model.Even1Series.Visible = true;
  form.ShowModel();

  form.ShowPage(2);
  EXPECT_FALSE(form.btnPlotAdd->isEnabled());
  EXPECT_FALSE(ui::FindMenuItem(&form, "PlotClear1")->isEnabled());
  EXPECT_TRUE(form.Chart2->isVisibleTo(&form));
  form.ShowPage(3);
  EXPECT_FALSE(form.btnApply2all->isEnabled());
  form.ShowPage(1);
  EXPECT_TRUE(form.btnPlotAdd->isEnabled());

  form.ToggleMemo(false);
  EXPECT_TRUE(form.MemoInfo->isVisibleTo(&form));
  form.ToggleMemo(true);
  EXPECT_TRUE(form.MemoMac->isVisibleTo(&form));
  EXPECT_FALSE(form.MemoInfo->isVisibleTo(&form));

  // A click on the third point of the work curve selects its row of sg1 and
  // marks the point; Escape clears the mark.
  form.Chart1->OnClickSeries(2, 2, Qt::LeftButton, 0, 0, 0);
  EXPECT_EQ(form.sg1->Row(), 3);
  ASSERT_EQ(form.Model.MarkerSeries.Count(), 1);
  EXPECT_EQ(form.Model.MarkerSeries.X[0], form.Model.WorkSeries.X[2]);
  form.show();
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_EQ(form.Model.MarkerSeries.Count(), 0);

  form.ToggleMemo(true);
  EXPECT_FALSE(form.grab().isNull());
  form.grab().save(QString::fromStdString((fs::temp_directory_path() / "pelmora_loop.png").string()));
}

TEST_F(FormTest, SettingsFileInTheIniFolderSetsTheRowMinimum) {
  std::filesystem::create_directories(dir / "Ini");
  Write("Ini/Pelmora.ini", "[Parameters]\nMinimum_data_in_hyst_loop=10\n");
  const char* old = std::getenv("MORVELAN");
  const std::string previous = old ? old : "";
  setenv("MORVELAN", dir.string().c_str(), 1);
  morvelan::ResetSuiteRoot();
  morvelan::MorvIni.reset();
  TFormSSE form;
  EXPECT_EQ(form.Model.MinRowsPerGroup, 10);
  if (old) setenv("MORVELAN", previous.c_str(), 1);
  else unsetenv("MORVELAN");
  morvelan::ResetSuiteRoot();
  morvelan::MorvIni.reset();
}
