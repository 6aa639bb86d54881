// Tarvello's main window headless: the windows in their order, the chart's
// series, the status bars, the start-up with recording openers, the About
// box, scaling, and the program started as a process.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "suite/common/unit_pom.h"
#include "suite/tarvello/forms/chartview.h"
#include "suite/tarvello/forms/tarvello_forms.h"
#include "suite/tarvello/forms/tarvelloform.h"
#include "suite/ui/forms.h"
#include "suite/tarvello/forms/subsxrddlg.h"
#include "suite/tarvello/forms/manzoomdlg.h"
#include "suite/tarvello/dispatch.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/startup.h"
#include "suite/ui/dialogs.h"
#include "suite/ui/tests/qt_leak_suppressions.h"
#include "suite/ui/tests/ui_test_app.h"
#include "../../tests/tarvello_test_helpers.h"
#include "forms_fixture.h"
#include "suite/tarvello/zoom.h"

namespace {

using namespace morvelan;
using namespace morvelan::tarvello;
using forms::TTarvelloForm;
using tarvello_test::Golden;

class TarvelloFormsTest : public tarvello_forms_test::FormsFixture {};

TEST_F(TarvelloFormsTest, WindowsAreCreatedInTheirOrder) {
  const std::vector<std::string> expected = {
      "TTarvelloForm", "TUnitPomDlg",  "TQChartuDlg",   "TStyleDlg",   "TManZoomDlg",  "TPntDescrDlg", "TSeaDlg",
      "TSubsXrdDlg",   "THlavsDlg",    "TBgDlg",        "TSpikesDlg",  "TPoctyDlg1",   "TFitDlg1",     "TOptionDlg1",
      "TDlgRanges",    "TNormXDlg",    "TFitAllDlg",    "TFindPDFDlg", "THistogramDlg", "TSmoothDlg",  "TInCisloDlg",
      "TAboutUBox",    "TFitMemoDlg",  "TRemoveKDlg",   "TProgresDlg", "TSavSevDlg",   "TAliasDlg",    "TEditXPDlg",
      "TChangeIntDlg", "TRefOpjLabelDlg", "TMacroDlg",  "TDispZeroDlg"};
  std::vector<std::string> names;
  for (const auto& row : forms::TarvelloFormTable()) names.push_back(row.Name);
  EXPECT_EQ(names, expected);

  std::vector<std::string> created;
  TTarvelloForm* f = forms::CreateTarvelloForms({}, &created);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(created, (std::vector<std::string>{"TTarvelloForm", "TUnitPomDlg", "TQChartuDlg", "TStyleDlg",
                                               "TPntDescrDlg", "TSeaDlg", "THlavsDlg", "TBgDlg", "TSpikesDlg", "TPoctyDlg1", "TFitDlg1", "TOptionDlg1", "TDlgRanges", "TNormXDlg",
                                               "TFitAllDlg", "TFindPDFDlg", "THistogramDlg", "TSmoothDlg", "TInCisloDlg", "TAboutUBox",
                                               "TFitMemoDlg", "TRemoveKDlg", "TProgresDlg", "TSavSevDlg", "TAliasDlg", "TEditXPDlg",
                                               "TChangeIntDlg", "TRefOpjLabelDlg", "TMacroDlg", "TDispZeroDlg"}));
  EXPECT_EQ(f->Caption(), "");
  EXPECT_EQ(Tarvello.Startup.ProgramName, Golden("program-name")) << "named at creation";
}

TEST_F(TarvelloFormsTest, MainWindowComponents) {
  TTarvelloForm* f = forms::CreateTarvelloForms({});
  EXPECT_EQ(f->StatusBarX->PanelCount(), 8);
  EXPECT_EQ(f->StatusBarP->PanelCount(), 8);
  EXPECT_EQ(f->StatusBarMouse->PanelCount(), 11);
  EXPECT_EQ(f->StatusBarX->PanelText(0), Golden("status-x"));
  EXPECT_EQ(f->StatusBarP->PanelText(0), Golden("status-p"));
  std::string mouse;
  for (int i = 0; i < 11; ++i) mouse += (i ? "|" : "") + f->StatusBarMouse->PanelText(i);
  EXPECT_EQ(mouse, Golden("mouse-panels"));
  EXPECT_EQ(f->StatusBarX->palette().color(QPalette::Window), QColor(255, 255, 192));
  EXPECT_EQ(f->StatusBarP->palette().color(QPalette::Window), QColor(248, 248, 248));
  EXPECT_EQ(f->StatusBarMouse->palette().color(QPalette::Window), QColor(240, 255, 240));
  EXPECT_EQ(f->minimumSize(), QSize(350, 290));
  // The bars grow with the screen's resolution (the process test below runs
  // this test again at 120 dots per inch and names the factor).
  const char* scaleText = std::getenv("TARVELLO_TEST_SCALE");
  const double scale = scaleText ? std::atof(scaleText) : 1.0;
  EXPECT_DOUBLE_EQ(Tarvello.Startup.ScreenScale, scale);
  EXPECT_EQ(f->ToolBar1->height(), RoundInt(28 * scale));
  EXPECT_EQ(f->StatusBarX->height(), RoundInt(21 * scale));
  EXPECT_EQ(f->StatusBarP->height(), RoundInt(19 * scale));
  EXPECT_EQ(f->StatusBarMouse->height(), RoundInt(21 * scale));
  EXPECT_EQ(f->StatusBarMouse->PanelWidth(0), RoundInt(50 * scale));
  EXPECT_EQ(f->DBChart1->LeftAxis().Title(), Golden("left-axis"));
  EXPECT_EQ(f->DBChart1->BottomAxis().Title(), "2theta");
  EXPECT_DOUBLE_EQ(f->DBChart1->LeftAxis().Maximum(), 5000);
  EXPECT_DOUBLE_EQ(f->DBChart1->RightAxis().Maximum(), 100);

  // The message panel and the mode panel, also through the operation table.
  Tarvello.Ops.PomZpravaM("a.uxd: all data=0");
  EXPECT_EQ(f->StatusBarMouse->PanelText(10), " a.uxd: all data=0 ");
  f->PomZpravaM("");
  EXPECT_EQ(f->StatusBarMouse->PanelText(10), "");
  f->ShowModeText("mode");
  EXPECT_EQ(f->StatusBarP->PanelText(4), " mode ");
}

TEST_F(TarvelloFormsTest, SeriesOfTheChartMirrorTheStore) {
  TTarvelloForm* f = forms::CreateTarvelloForms({});
  f->InicGraf();
  ui::TChart& c = *f->DBChart1;
  ASSERT_EQ(c.SeriesCount(), forms::ChartSeriesCount);
  EXPECT_EQ(c.Series(0)->Kind(), ui::skPoint);
  EXPECT_EQ(c.Series(1)->Kind(), ui::skFastLine);
  EXPECT_EQ(c.Series(100)->Kind(), ui::skFastLine);
  EXPECT_EQ(c.Series(101)->Kind(), ui::skBar);
  EXPECT_EQ(c.Series(150)->Kind(), ui::skBar);
  EXPECT_EQ(c.Series(151)->Kind(), ui::skPoint);
  EXPECT_EQ(c.Series(152)->Kind(), ui::skLine);
  EXPECT_FALSE(c.Series(152)->AscendingX());
  EXPECT_EQ(c.Series(153)->Kind(), ui::skFastLine);
  EXPECT_EQ(c.Series(153)->VertAxis(), ui::aRightAxis);
  EXPECT_EQ(c.Series(152)->Color(), ui::clRed);
  for (int i = 0; i < SeriesCount; ++i) {
    EXPECT_EQ(c.Series(i)->Active(), i == RightAxisSeries) << i;
    EXPECT_FALSE(c.Series(i)->ShowInLegend()) << i;
  }
  EXPECT_TRUE(c.Series(101)->Marks().Visible) << "reference marks carry the labels";

  // A stored diffractogram and reference reach the chart on Sync.
  ClearXdat();
  WorkXrd.H.Name = "first";
  WorkXrd.H.N = 3;
  for (int i = 1; i <= 3; ++i) {
    WorkXrd.X[static_cast<size_t>(i)] = 10 + i;
    WorkXrd.Y[static_cast<size_t>(i)] = i;
  }
  ASSERT_EQ(morvelan::tarvello::TTarvelloForm::NovaData(""), 1);
  ClearPdat();
  WorkPnt.H.N = 1;
  WorkPnt.Pos[1] = 12;
  WorkPnt.Int[1] = 5;
  WorkPnt.Label[1] = "110";
  Tarvello.Values.DefaultLabelMode = 1;  // "Label Proper": the stored labels are shown
  ASSERT_EQ(morvelan::tarvello::TTarvelloForm::NovePnt(""), 101);
  f->SyncChart();
  EXPECT_TRUE(c.Series(1)->Active());
  EXPECT_TRUE(c.Series(1)->ShowInLegend());
  EXPECT_EQ(c.Series(1)->Title(), " 1>first: ");  // the legend entry
  ASSERT_EQ(c.Series(1)->Count(), 3);
  EXPECT_EQ(c.Series(1)->XValue(2), 13);
  EXPECT_EQ(c.Series(101)->Label(0), "110");
  // Exchanged slots are copied again.
  WorkXrd.H.Name = "second";
  morvelan::tarvello::TTarvelloForm::NovaData("");
  f->SyncChart();
  SwapXrdSlots(1, 2);
  f->SyncChart();
  EXPECT_EQ(c.Series(1)->Title(), Tarvello.Slots.Series[1].Title);
  EXPECT_NE(c.Series(1)->Title().find("second"), std::string::npos);
  EXPECT_NE(c.Series(2)->Title().find("first"), std::string::npos);
}

// Recording openers: the start-up hands its arguments to them and, with
// nothing opened, ends; with a diffractogram it focuses it.
TEST_F(TarvelloFormsTest, StartUpOpensTheArguments) {
  QTemporaryDir dir;
  std::string file = dir.path().toStdString() + "/a.xy";
  std::ofstream(file) << "10 1\n11 2\n";
  std::vector<std::string> opened;
  Tarvello.Ops.OpenXrd = [&](int code, const std::string& path) {
    opened.push_back(std::to_string(code) + " " + path);
    ClearXdat();
    WorkXrd.H.Name = "a";
    WorkXrd.H.N = 2;
    WorkXrd.X[1] = 10;
    WorkXrd.X[2] = 11;
    WorkXrd.Y[1] = 1;
    WorkXrd.Y[2] = 2;
    return morvelan::tarvello::TTarvelloForm::NovaData(path);
  };
  bool dialogAsked = false;
  Tarvello.Ops.OpenXrdDialog = [&] { dialogAsked = true; };
  TTarvelloForm* f = forms::CreateTarvelloForms({file, "missing.uxd"});
  f->Inic();
  EXPECT_EQ(opened, (std::vector<std::string>{"7 " + file}));
  EXPECT_FALSE(dialogAsked);
  EXPECT_EQ(Tarvello.Slots.FocusXrd, 1);
  EXPECT_EQ(f->Caption(), Golden("program-name") + " - a");  // the focused diffractogram follows the name
  EXPECT_TRUE(f->DBChart1->Series(1)->Active());
  EXPECT_NE(f->XrdOpenFilter.find("2column (xy)|*.xy|"), std::string::npos);
  EXPECT_EQ(f->PntOpenFilter.substr(0, 40), "Reference (uxp,uxb,pnd,hkl)|*.uxp;*.uxb;");
  EXPECT_EQ(f->PntOpenFilter.find("dif"), std::string::npos);

  forms::DestroyTarvelloForms();
  Tarvello.reset();
  Tarvello.Ops.OpenXrdDialog = [&] { dialogAsked = true; };
  f = forms::CreateTarvelloForms({});
  f->Inic();
  EXPECT_TRUE(dialogAsked) << "nothing opened: the open dialog";
  EXPECT_EQ(Tarvello.Slots.XrdCount, 0);
}

// Started in-process with a UXD file through the real openers: the chart's
// 154 series, slot 1 used, focused and drawn.
TEST_F(TarvelloFormsTest, StartsWithAUxdFile) {
  QTemporaryDir dir;
  const std::string file = dir.path().toStdString() + "/sample.uxd";
  std::vector<double> x, y;
  for (int i = 0; i < 200; ++i) {
    x.push_back(20 + 0.02 * i);
    y.push_back(100 + 900 * std::exp(-std::pow((i - 100) / 6.0, 2)));
  }
  ASSERT_TRUE(SaveXrd(tarvello_test::StoreXrd("sample", x, y), 1, file));
  Tarvello.reset();
  TTarvelloForm* f = forms::CreateTarvelloForms({file});
  f->resize(900, 600);
  f->FormCreate();
  f->show();  // the first show starts the program
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
  ASSERT_EQ(f->DBChart1->SeriesCount(), forms::ChartSeriesCount);
  EXPECT_EQ(Tarvello.Slots.XrdCount, 1);
  EXPECT_TRUE(XrdSlotUsed(1));
  EXPECT_EQ(Tarvello.Slots.FocusXrd, 1);
  EXPECT_EQ(Tarvello.Slots.XrdSlots[1].TypeCode, 1);
  EXPECT_EQ(Tarvello.Slots.XrdSlots[1].FileName, file);
  EXPECT_EQ(f->Caption(), Golden("program-name") + " - sample");
  EXPECT_TRUE(f->DBChart1->Series(1)->Active());
  EXPECT_EQ(f->DBChart1->Series(1)->Count(), 200);
  // Shown again (as after being restored from its icon): nothing reopened.
  f->hide();
  f->show();
  EXPECT_EQ(Tarvello.Slots.XrdCount, 1);
  if (const char* shot = std::getenv("TARVELLO_MAIN_SCREENSHOT")) f->grab().save(shot);
}

// The zoom state reaches the chart's axes and the mouse status bar.
TEST_F(TarvelloFormsTest, ZoomReachesTheAxesAndPanels) {
  TTarvelloForm* f = forms::CreateTarvelloForms({});
  f->resize(800, 600);
  f->show();
  ClearXdat();
  WorkXrd.H.Name = "a";
  WorkXrd.H.N = 3;
  for (int i = 1; i <= 3; ++i) {
    WorkXrd.X[i] = 10 + i;
    WorkXrd.Y[i] = 1000 * i;
  }
  morvelan::tarvello::TTarvelloForm::NovaData("");
  f->SyncChart();
  SetXYRange(10.5, 12.5, 0, 1500);
  ui::TChart& c = *f->DBChart1;
  EXPECT_EQ(c.Axis(ui::axBottom).Minimum(), 10.5);
  EXPECT_EQ(c.Axis(ui::axTop).Maximum(), 12.5);
  EXPECT_EQ(c.Axis(ui::axLeft).Maximum(), 1500);
  EXPECT_TRUE(c.Axis(ui::axRight).Visible());
  EXPECT_DOUBLE_EQ(c.Axis(ui::axRight).Maximum(), 50);
  EXPECT_GT(c.Axis(ui::axBottom).Increment(), 0);
  EXPECT_EQ(c.Axis(ui::axTop).Increment(), c.Axis(ui::axBottom).Increment());
  EXPECT_EQ(f->StatusBarMouse->PanelText(1), " T:10.50 - 12.50 ");  // the panels keep a blank each side
  EXPECT_EQ(f->StatusBarMouse->PanelText(3), " N:2 ");

  // A mouse move inside the plot fills panels 5..8; keys act only there.
  const QRect r = c.ChartRect();
  c.OnMouseMove(0, r.center().x(), r.center().y());
  EXPECT_TRUE(f->MouseInChart);
  EXPECT_EQ(f->StatusBarMouse->PanelText(5).substr(0, 4), " 2T:");
  EXPECT_EQ(f->StatusBarMouse->PanelText(8).substr(0, 6), " d[A]:");
  EXPECT_NEAR(Tarvello.Nav.MouseX, 11.5, 0.1);
  int key = Qt::Key_Left;
  f->ChartKeyDown(key, morvelan::ssCtrl);
  EXPECT_DOUBLE_EQ(Tarvello.Zoom.BottomMin, 9.5);  // doubled
  c.OnMouseMove(0, r.left() - 5, r.center().y());
  EXPECT_FALSE(f->MouseInChart);
  f->ChartKeyDown(key, morvelan::ssCtrl);
  EXPECT_DOUBLE_EQ(Tarvello.Zoom.BottomMin, 9.5);
}

// Messages of every length leave the mouse bar's rows as the window's width
// made them: a long one (a reloaded file's path) is shortened in its middle
// with its whole text in the tip, and every panel stays inside the bar,
// above the chart, at both widths.
TEST_F(TarvelloFormsTest, LongMessagesKeepTheMouseBarAboveTheChart) {
  const std::filesystem::path dir = tarvello_test::TestFolder("tarvello_long_messages");
  std::ofstream(dir / "a.xy") << "a\n10 1\n10.02 2\n10.04 3\n";
  TTarvelloForm* f = forms::CreateTarvelloForms({(dir / "a.xy").string()});
  f->show();
  ui::TStatusBar* bar = f->StatusBarMouse;
  auto settled = [] {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  };
  auto whole = [&](const std::string& when) {
    settled();
    const QRect b = bar->geometry();
    EXPECT_LE(b.bottom(), f->DBChart1->geometry().top() - 1) << when;
    for (int i = 0; i < bar->PanelCount(); ++i)
      EXPECT_TRUE(bar->rect().contains(bar->PanelLabel(i)->geometry())) << when << ": panel " << i;
    QLabel* m = bar->PanelLabel(10);
    EXPECT_GE(m->width(), m->sizeHint().width()) << when << ": the message is cut";
  };
  const std::string path = "/tmp/" + std::string(120, 'p') + "/inas_layer_radial_002_004.ras reloaded";
  for (int width : {560, 1000}) {
    f->resize(width, 500);
    f->PomZpravaM("short");
    settled();
    const int rows = bar->RowCount();
    f->PomZpravaM(path);
    whole("long message at " + std::to_string(width));
    EXPECT_EQ(bar->RowCount(), rows) << width;
    const std::string shown = bar->PanelLabel(10)->text().toStdString();
    EXPECT_EQ(bar->PanelText(10), " " + path + " ");
    EXPECT_LT(shown.size(), path.size());
    EXPECT_NE(shown.find("reloaded"), std::string::npos) << shown;  // the end is kept
    EXPECT_EQ(bar->PanelLabel(10)->toolTip().toStdString(), " " + path + " ");
    f->PomZpravaM("Reload All D:1/1 R:0/1");
    whole("short message after it at " + std::to_string(width));
    EXPECT_EQ(bar->RowCount(), rows) << width;
    EXPECT_EQ(bar->PanelText(10), " Reload All D:1/1 R:0/1 ");
    EXPECT_TRUE(bar->PanelLabel(10)->toolTip().isEmpty());
  }
}

// Every window of the program can be made small enough for an 800 x 600
// screen with the largest frame and task bar of the desktops the suite runs
// under (title bar and borders 36 px high and 16 wide, a task bar of 24):
// the window placer shrinks a window down to its minimum size, not further.
TEST_F(TarvelloFormsTest, EveryWindowFitsAnEightHundredBySixHundredScreen) {
  const std::filesystem::path dir = tarvello_test::TestFolder("tarvello_small_screen");
  std::ofstream(dir / "a_rather_long_pattern_name_of_a_radial_scan.xy") << "a\n10 1\n10.02 2\n10.04 3\n";
  TTarvelloForm* f = forms::CreateTarvelloForms({(dir / "a_rather_long_pattern_name_of_a_radial_scan.xy").string()});
  f->show();
  forms::ManZoomDlg();
  forms::SubsXrdDlg();
  const QSize room(800 - 16, 600 - 36 - 24);
  int checked = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* form = qobject_cast<ui::TForm*>(w);
    if (!form) continue;
    ++checked;
    const QSize least = form->minimumSize().expandedTo(form->minimumSizeHint());
    EXPECT_LE(least.width(), room.width()) << form->objectName().toStdString();
    EXPECT_LE(least.height(), room.height()) << form->objectName().toStdString();
  }
  EXPECT_GE(checked, 30);
}

TEST_F(TarvelloFormsTest, FirstPaintFillsTheAboutBoxAndTiles) {
  TTarvelloForm* f = forms::CreateTarvelloForms({"-g2121"});
  f->InicGraf();
  morvelan::tarvello::TTarvelloForm::PzRadka({"-g2121"});
  ClearXdat();
  WorkXrd.H.N = 1;
  WorkXrd.Y[1] = 1;
  morvelan::tarvello::TTarvelloForm::NovaData("");
  int legendMode = -1;
  Tarvello.Ops.SetLegendMode = [&](int m) { legendMode = m; };
  f->FormFirstPaint();
  auto lines = ui::AboutUBox().Memo2->Lines.All();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), Golden("fit-line"));
  QRect area = f->screen()->availableGeometry();
  EXPECT_EQ(f->width(), area.width() / 2);
  EXPECT_EQ(f->height(), area.height() / 2);
  EXPECT_EQ(legendMode, 2);
}

QProcessEnvironment HeadlessEnvironment() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("LANG", "C.UTF-8");
  return env;
}

// Starts the program offscreen in `dir` under the answers file.
void StartTarvello(QProcess& p, const QString& dir, const std::string& answers, const QStringList& args) {
  QProcessEnvironment env = HeadlessEnvironment();
  env.insert("MORVELAN_SCRIPTED_PROMPTER", QString::fromStdString(answers));
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(dir);
  p.start(TARVELLO_EXE, args);
}

// Started under an answers file that cancels the open dialog, without
// arguments and with only the log switch, the program asks for a
// diffractogram, finds none and closes itself with status 0.
TEST(TarvelloProcessTest, EndsWithoutADiffractogram) {
  ui_test::App();
  for (const QStringList& args : {QStringList(), QStringList{"-logfile"}}) {
    QTemporaryDir dir;
    std::string answers = dir.path().toStdString() + "/answers.txt";
    std::ofstream(answers) << "file-cancel\n";
    QProcess p;
    StartTarvello(p, dir.path(), answers, args);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    std::ifstream log(dir.path().toStdString() + "/Tarvello.log");
    std::string first;
    std::getline(log, first);
    EXPECT_EQ(first, args.isEmpty() ? std::string() : "   0.000s: " + std::string(40, '*'));
    std::ifstream shown(answers + ".log");
    std::string kind, title;
    std::getline(shown, kind);
    std::getline(shown, title);
    EXPECT_EQ(kind, "[Open]");
    EXPECT_EQ(title, Golden("program-name") + " - Open Diffractogram");
  }
}

// "Exit All" in a window ends another instance showing the same caption.
TEST(TarvelloProcessTest, ExitAllEndsTheOtherInstanceOfTheSameCaption) {
  ui_test::App();
  Tarvello.reset();
  QTemporaryDir dir;
  const std::string name = "exitall_" + std::to_string(getpid());
  const std::string file = dir.path().toStdString() + "/" + name + ".xy";
  std::ofstream(file) << "10 1\n11 2\n12 3\n";
  std::string answers = dir.path().toStdString() + "/answers.txt";
  std::ofstream(answers) << "";
  QProcess p;
  StartTarvello(p, dir.path(), answers, {QString::fromStdString(file)});
  ASSERT_TRUE(p.waitForStarted(10000));
  TTarvelloForm* f = forms::CreateTarvelloForms({file});
  f->FormCreate();
  f->Inic();
  const std::string caption = f->Caption();
  EXPECT_EQ(caption, Golden("program-name") + " - " + name);
  ASSERT_FALSE(f->ExitAllSocket().empty());
  // The other instance listens once its window is up.
  int closed = 0;
  for (int i = 0; i < 200 && closed == 0 && p.state() == QProcess::Running; ++i) {
    f->SetCaption(caption);
    closed = f->ExitAll();
    if (closed == 0) QTest::qWait(100);
  }
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
  forms::DestroyTarvelloForms();
  Tarvello.reset();
}

// At 120 dots per inch the tool bar and the status bars grow by 1.25: the
// component test runs again in a process of its own with that resolution.
// Qt's own high-DPI scaling is switched off there: with it on, Qt keeps the
// logical resolution at 96 and scales the whole window itself.
TEST(TarvelloProcessTest, ScalesAtHigherResolution) {
  ui_test::App();
  QProcess p;
  QProcessEnvironment env = HeadlessEnvironment();
  env.insert("QT_FONT_DPI", "120");
  env.insert("QT_ENABLE_HIGHDPI_SCALING", "0");
  env.insert("TARVELLO_TEST_SCALE", "1.25");
  p.setProcessEnvironment(env);
  p.start(QCoreApplication::applicationFilePath(),
          QStringList{"--gtest_filter=TarvelloFormsTest.MainWindowComponents", "--gtest_brief=1"});
  ASSERT_TRUE(p.waitForFinished(60000));
  std::string out = p.readAllStandardOutput().toStdString();
  EXPECT_EQ(p.exitCode(), 0) << out;
  EXPECT_NE(out.find("1 test from"), std::string::npos) << out;
}

}  // namespace
