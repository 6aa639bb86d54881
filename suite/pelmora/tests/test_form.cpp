// The main window headless: command-line switches and files, a macro at the
// first paint, the chart pages, the memo toggles, Escape and a screenshot.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <set>

#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/pelmora/pelmora_form.h"
#include "suite/pelmora/tests/temp_folder.h"
#include "suite/ui/chart.h"
#include "suite/ui/qchartu.h"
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
  // The window shown at 1200 x 800, started on a copy of a fixture
  // (dir/loop.ssedat).
  void ShowOpened(TFormSSE& form, const char* fixture) {
    fs::copy_file(kFixtures + fixture, dir / "loop.ssedat");
    form.resize(1200, 800);
    form.show();
    form.FormPaint({(dir / "loop.ssedat").string()});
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

// Export Vis. into a folder that does not exist tells the user so, with the
// system's reason; into a folder that exists it writes the file and says
// nothing.
TEST_F(FormTest, ExportVisibleSaysWhenTheFolderIsMissing) {
  TFormSSE form;
  ShowOpened(form, "loop_clean.ssedat");
  ASSERT_EQ(form.Model.GroupCount, 1);
  auto* button = form.findChild<QPushButton*>("btnExportVis");
  ASSERT_NE(button, nullptr);
  const std::string missing = (dir / "no such folder" / "vis.dat").string(), good = (dir / "vis.dat").string();
  morvelan::ScriptedPrompter prompter;
  morvelan::FileDialogResult answer;
  answer.files = {missing};
  prompter.files.push_back({true, answer});
  answer.files = {good};
  prompter.files.push_back({true, answer});
  morvelan::PrompterScope scope(prompter);
  button->click();
  ASSERT_EQ(prompter.Messages().size(), 1u);
  EXPECT_EQ(prompter.Messages()[0], missing + ": File access error #2 (No such file or directory)");
  EXPECT_FALSE(fs::exists(dir / "no such folder"));
  button->click();
  EXPECT_EQ(prompter.Messages().size(), 1u) << prompter.Messages().back();
  EXPECT_GT(fs::file_size(good), 0u);
}

// After opening a measurement file the data info names the file, its title
// line and its column line, and every number of the control panel has its
// name on its row.
TEST_F(FormTest, DataInfoAndTheNamesOfTheControlNumbers) {
  TFormSSE form;
  ShowOpened(form, "loop_clean.ssedat");
  ASSERT_EQ(form.Model.GroupCount, 1);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ui::FindMenuItem(&form, "ShowDataInfo1")->trigger();
  ASSERT_TRUE(form.MemoInfo->isVisibleTo(&form));
  EXPECT_EQ(form.MemoInfo->toPlainText().toStdString(),
            (dir / "loop.ssedat").string() + "\nsynthetic loop [lxly=0.500/2.000] 300K\n"
                                             "Tset Treg Tabs Tup Tdn TdnA TdnB nanoV deltV H(T) Heat_mA Heat_mW 2pRes Date");
  const std::pair<QWidget*, const char*> named[] = {{form.SpinEdit1, "first row"},
                                                    {form.SpinEdit2, "last row"},
                                                    {form.SpinEdit3, "drift/min x 100000"},
                                                    {form.seHavex, "Havex (Oe)"},
                                                    {form.seLinReg, "LinReg points"}};
  const QList<QLabel*> labels = form.findChildren<QLabel*>();
  for (const auto& [spin, text] : named) {
    SCOPED_TRACE(text);
    auto at = std::find_if(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == text; });
    ASSERT_NE(at, labels.end());
    EXPECT_TRUE((*at)->isVisibleTo(&form));
    const QRect number(spin->mapTo(&form, QPoint(0, 0)), spin->size());
    const QRect name((*at)->mapTo(&form, QPoint(0, 0)), (*at)->size());
    EXPECT_TRUE(number.top() <= name.center().y() && name.center().y() <= number.bottom());
    EXPECT_GT(name.left(), number.right());
  }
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

// The results grid's mouse buttons, the charts' zoom and undo-zoom on the
// shared chart menu's stack, and "Copy graph" of the visible chart.
TEST_F(FormTest, ResultsColumnsZoomAndCopyGraph) {
  TFormSSE form;
  ShowOpened(form, "loop_step2.ssedat");
  ASSERT_EQ(form.Model.GroupCount, 1);
  form.ShowPage(2);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  const int y0 = form.Model.ResultsY;
  auto press = [&](int c, Qt::MouseButton b) {
    const QRect cell = form.sgVysl->visualRect(form.sgVysl->model()->index(1, c));
    ASSERT_TRUE(cell.isValid()) << c;
    QTest::mouseClick(form.sgVysl->viewport(), b, {}, cell.center());
  };
  press(2, Qt::RightButton);
  EXPECT_EQ(form.Model.ResultsX, 2);
  EXPECT_EQ(form.Model.ResultsY, y0);  // the right button leaves the plotted column
  EXPECT_NE(form.Model.Chart2Title.find("vs. " + form.Model.sgVysl.At(2, 0)), std::string::npos);
  press(3, Qt::LeftButton);
  EXPECT_EQ(form.Model.ResultsY, 3);
  EXPECT_EQ(form.Model.ResultsX, 2);
  press(0, Qt::RightButton);  // the entry column is no X column
  EXPECT_EQ(form.Model.ResultsX, 2);

  // A drag down-right on the results chart zooms it and stacks the view; a
  // drag up-left returns it to automatic axes and empties the stack.
  const QRect r = form.Chart2->ChartRect();
  QTest::mousePress(form.Chart2, Qt::LeftButton, {}, r.topLeft() + QPoint(10, 10));
  QTest::mouseRelease(form.Chart2, Qt::LeftButton, {}, r.center());
  EXPECT_EQ(ui::ActiveChart, form.Chart2);
  EXPECT_EQ(ui::ZoomUndoStack.depth, 1);
  EXPECT_FALSE(form.Chart2->LeftAxis().Automatic());
  ui::ActiveChart = nullptr;
  QTest::mousePress(form.Chart2, Qt::LeftButton, {}, r.center());
  QTest::mouseRelease(form.Chart2, Qt::LeftButton, {}, r.topLeft() + QPoint(10, 10));
  EXPECT_EQ(ui::ActiveChart, form.Chart2);
  EXPECT_EQ(ui::ZoomUndoStack.depth, 0);
  EXPECT_TRUE(form.Chart2->LeftAxis().Automatic());

  // A double click on a chart opens the shared chart menu on that chart.
  form.ShowPage(3);
  QTest::mouseDClick(form.Chart3, Qt::LeftButton, {}, form.Chart3->ChartRect().center());
  EXPECT_EQ(ui::ActiveChart, form.Chart3);
  EXPECT_TRUE(ui::QChartuDlg().QChartMenu->isVisible());
  ui::QChartuDlg().QChartMenu->hide();
  form.ShowPage(2);

  // "Copy graph" copies the results chart, the one shown, as PNG and SVG.
  QGuiApplication::clipboard()->clear();
  ui::FindMenuItem(&form, "CopyGraph1")->trigger();
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(m->hasFormat("image/png"));
  ASSERT_TRUE(m->hasFormat("image/svg+xml"));
  QImage png;
  ASSERT_TRUE(png.loadFromData(m->data("image/png"), "PNG"));
  EXPECT_EQ(png.size(), form.Chart2->size() * png.devicePixelRatio());
  const std::string svg = m->data("image/svg+xml").toStdString();
  ASSERT_FALSE(form.Model.sgVysl.At(3, 0).empty());
  EXPECT_NE(svg.find(form.Model.sgVysl.At(3, 0)), std::string::npos);  // the plotted column's title
}

// Every entry of a chart's legend names its series once: the raw and the
// drift-corrected signal share the signal column's header (nanoV was listed
// twice), the exports keep that header for both.
TEST_F(FormTest, LegendEntriesAreDistinct) {
  TFormSSE form;
  ShowOpened(form, "loop_clean.ssedat");
  ASSERT_GT(form.Model.GroupCount, 0);
  for (int page : {1, 2, 3}) {
    form.ShowPage(page);
    ui::TChart* chart = page == 1 ? form.Chart1 : page == 2 ? form.Chart2 : form.Chart3;
    std::set<std::string> seen;
    for (int i = 0; i < chart->SeriesCount(); ++i) {
      const ui::TChartSeries* s = chart->Series(i);
      if (!s->ShowInLegend()) continue;
      EXPECT_FALSE(s->Title().empty()) << chart->objectName().toStdString() << " " << i;
      EXPECT_TRUE(seen.insert(s->Title()).second) << chart->objectName().toStdString() << ": " << s->Title();
    }
  }
  form.ShowPage(1);
  EXPECT_EQ(form.Chart1->Series(2)->Title(), form.Model.WorkSeries.Title);
  EXPECT_EQ(form.Chart1->Series(1)->Title(), form.Model.RawSeries.Title + " raw");
}
