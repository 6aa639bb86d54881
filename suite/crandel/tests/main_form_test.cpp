// The main window in process on the bench (creation and start-up by the
// command line, caption, menus) and the built program started headless.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/main_form.h"
#include "suite/crandel/control/options_dlg.h"
#include "suite/crandel/control/stab_lim_dlg.h"
#include "suite/crandel/instruments/odpor.h"
#include "suite/crandel/instruments/odpor_dlg.h"
#include "suite/crandel/measurement/seebeck_dlg.h"
#include "suite/crandel/tests/bench.h"
#include "suite/crandel/windows/graphs_window.h"
#include "suite/crandel/windows/stab_window.h"
#include "suite/ui/forms.h"
#include "suite/ui/tests/ui_test_app.h"

namespace crandel {
namespace {

TEST(Crandel_Main, StartUpByCommandLine) {
  ui_test::App();
  {
    CrandelBench bench;
    TSebForm1 form({}, false);
    form.StartUp();
    EXPECT_EQ(form.ViewQt.ProgressSteps, 7);  // six instruments and the last step
    EXPECT_TRUE(bench.State().DevicesConnected);
    EXPECT_EQ(form.windowTitle().toStdString(), bench.State().WindowTitle + " [simulator]");
    EXPECT_NE(bench.State().WindowTitle.find("LT-BULK"), std::string::npos);
    EXPECT_TRUE(Readings[Ch_Tabs].Active);  // every channel with a box starts active
    EXPECT_FALSE(Readings[Ch_H].Active);
    for (const std::string& name : form.MenuNames) EXPECT_NE(ui::FindMenuItem(&form, name), nullptr) << name;
    const std::string log = form.Memo1->toPlainText().toStdString();
    EXPECT_NE(log.find("Loading TSebForm1        0.000"), std::string::npos) << log;
    EXPECT_NE(log.find("Loading TFormStab"), std::string::npos);
    // The windows are made in the program's order.
    size_t at = 0;
    for (const char* name : {"TSebForm1", "TUnitPomDlg", "TInCisloDlg", "TOtazkaDlg", "TProgresDlg", "TTermajzDlg",
                             "TIEEEComDlg", "TFormK8055", "TOptionsDlg", "TStabLimDlg", "TFitDlg1", "TZadejDlg",
                             "TAgilVoltDlg", "TVoltmDlg", "TEthermDlg", "TMagnetDlg", "TLake331Dlg", "TLake336Dlg",
                             "TMultKeitDlg", "TNanoKeitDlg", "TSourKeitDlg", "TTM600Dlg", "TSeebeckDlg", "TOdporDlg",
                             "THeaterDlg", "TRefrDlg", "TQChartuDlg", "TFormGrafy", "TFormKresd", "TFormSamp",
                             "TFormStab"}) {
      const size_t next = log.find(std::string("Loading ") + name + " ", at);
      ASSERT_NE(next, std::string::npos) << name;
      at = next + 1;
    }
    bool can_close = false;
    form.CloseQuery(can_close);
    EXPECT_TRUE(can_close);
    EXPECT_LT(Lake336.Handle, 1);
  }
  {
    CrandelBench bench({"-MeasCell_HTSebBulk", "-magnet"});
    TSebForm1 form({"-MeasCell_HTSebBulk", "-magnet"}, false);
    EXPECT_NE(form.windowTitle().toStdString().find("HT-BULK [simulator]"), std::string::npos);
    EXPECT_FALSE(bench.State().DeviceUsed[Dev_CS4]);
  }
  {
    CrandelBench bench;
    TSebForm1 form({"-jenrestart"}, false);
    form.StartUp();
    EXPECT_TRUE(form.ClosedAtStart);
  }
  {
    CrandelBench bench;
    TSebForm1 form({"-doma"}, false);
    form.StartUp();
    EXPECT_TRUE(bench.State().NoInstrumentMode);
    EXPECT_FALSE(ui::FindMenuItem(&form, "Exit1")->isEnabled());
    EXPECT_LT(Lake336.Handle, 1);
  }
}

// A second running copy: the single-instance test counts two processes of
// the name (two sleeping children here), says so and goes on without
// instruments.
TEST(Crandel_Main, SecondCopyRunsWithoutInstruments) {
  ui_test::App();
  CrandelBench bench;
  QProcess first, second;
  for (QProcess* p : {&first, &second}) {
    p->start("sleep", {"30"});
    ASSERT_TRUE(p->waitForStarted());
  }
  bench.State().InstanceName = "sleep";
  TSebForm1 form({}, false);
  form.StartUp();
  EXPECT_TRUE(bench.State().NoInstrumentMode);
  EXPECT_FALSE(bench.State().DevicesConnected);
  const auto shown = bench.Prompter.Messages();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "sleep is already running"), shown.end());
  EXPECT_LT(Lake336.Handle, 1);
  for (QProcess* p : {&first, &second}) {
    p->kill();
    p->waitForFinished();
  }
}

TEST(Crandel_Main, WholeProgramStartsHeadlessAndEnds) {
  QTemporaryDir dir;
  const QString root = dir.path();
  const std::string answers = (root + "/answers.txt").toStdString();
  std::ofstream(answers) << "";
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("MORVELAN_SCRIPTED_PROMPTER", QString::fromStdString(answers));
  env.insert("MORVELAN", root + "/Morvelan");
  env.insert("HOME", root);
  env.insert("TMPDIR", root);
  p.setProcessEnvironment(env);
  p.start(CRANDEL_PROGRAM, QStringList{"-jenrestart"});
  ASSERT_TRUE(p.waitForFinished(120000)) << "the program did not end";
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

}  // namespace
}  // namespace crandel

namespace crandel {
namespace {

// The three arrangements for a client 1600 wide with 900 below the bars, a
// stability window 700 x 400 and a heater dialog 150 high.
TEST(Crandel_Main, WindowArrangementsFollowTheirFormulas) {
  const WindowLayout m = ComputeLayout(Arrangement::Measurement, 700, 400, 1600, 900, 150, false);
  const WindowLayout r = ComputeLayout(Arrangement::ReadingGraphs, 700, 400, 1600, 900, 150, false);
  const WindowLayout s = ComputeLayout(Arrangement::SampleData, 700, 400, 1600, 900, 150, false);
  struct Case {
    const char* what;
    WindowPlace got, want;
  } cases[] = {
      {"M sample", m.Sample, {700, 0, 350, 900, true}},      {"M stab", m.Stab, {0, 0, -1, -1, false}},
      {"M results", m.Results, {0, 400, 700, 500, false}},   {"M graphs", m.Graphs, {708, 174, 884, 726, true}},
      {"M evaluation", m.Evaluation, {700, 0, -1, -1, false}}, {"R stab", r.Stab, {0, 0, -1, -1, false}},
      {"R graphs", r.Graphs, {0, 400, 700, 500, false}},      {"S sample", s.Sample, {0, 0, 700, 160, false}},
      {"S stab", s.Stab, {0, 0, -1, -1, true}},               {"S graphs", s.Graphs, {0, 160, 700, 740, true}},
      {"S results", s.Results, {0, 160, 700, 740, false}},    {"S evaluation", s.Evaluation, {700, 0, -1, -1, true}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got.Left, c.want.Left) << c.what;
    EXPECT_EQ(c.got.Top, c.want.Top) << c.what;
    EXPECT_EQ(c.got.Width, c.want.Width) << c.what;
    EXPECT_EQ(c.got.Height, c.want.Height) << c.what;
    EXPECT_EQ(c.got.Minimised, c.want.Minimised) << c.what;
  }
  EXPECT_TRUE(r.Results.Minimised && r.Sample.Minimised && r.Evaluation.Minimised);
  // A narrow client: the sample window never gets a negative width.
  EXPECT_EQ(ComputeLayout(Arrangement::Measurement, 700, 400, 600, 900, 150, true).Sample.Width, 0);
  EXPECT_TRUE(ComputeLayout(Arrangement::Measurement, 700, 400, 1600, 900, 150, true).Evaluation.Minimised);

  ui_test::App();
  CrandelBench bench;
  TSebForm1 form({}, false);
  form.ArrangeReadingGraphs();
  // The places are taken from the windows themselves (the platform may
  // still move a top-level window by its frame).
  EXPECT_EQ(form.LastLayout.Graphs.Left, 0);
  EXPECT_EQ(form.LastLayout.Graphs.Top, form.FormStab->frameGeometry().height());
  EXPECT_EQ(form.LastLayout.Graphs.Width, form.FormStab->frameGeometry().width());
  EXPECT_FALSE(form.FormGrafy->isMinimized());
  form.ArrangeSampleData();
  EXPECT_TRUE(form.FormStab->isMinimized());
  EXPECT_EQ(form.LastLayout.Sample.Height, 160);
}

}  // namespace
}  // namespace crandel

namespace crandel {
namespace {

// The command line's later phases and the cell's controls, as a table of
// starts on the bench (no instruments needed: "-doma" where they would answer).
TEST(Crandel_Main, SwitchesAndCellControls) {
  ui_test::App();
  namespace fs = std::filesystem;
  {
    // "-jenrestart" with the marker of a measurement and its info file starts normally.
    CrandelBench bench;
    const fs::path data = bench.Root / "data" / "last.txt";
    std::ofstream(bench.Root / "tmp" / "Crandel_Measurement.txt") << data.string() << "\r\n2\r\n";
    std::ofstream(bench.Root / "data" / "last.sebinf") << "";
    TSebForm1 form({"-jenrestart", "-doma"}, false);
    form.StartUp();
    EXPECT_FALSE(form.ClosedAtStart);
    EXPECT_TRUE(bench.State().FirstPaintDone);
  }
  {
    // Dialogs of the third phase; "-program" opens the editor and ends the phase.
    CrandelBench bench;
    TSebForm1 form({"-doma", "-stablim", "-options", "-seebeck", "-resistivity", "-program"}, false);
    int opened = 0;
    bench.State().Hooks.OpenProgramEditor = [&] { return ++opened, true; };
    form.StartUp();
    EXPECT_TRUE(form.StabLimDlg->isVisible());
    EXPECT_TRUE(form.OptionsDlg->isVisible());
    EXPECT_TRUE(form.findChild<TSeebeckDlg*>()->isVisible());
    EXPECT_TRUE(form.findChild<TOdporDlg*>()->isVisible());
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(form.Phase3Ended);
    EXPECT_TRUE(bench.State().ProgramReady);
    // Test aids stay hidden without their switches; without instruments the
    // evaluation dialog's "Open" shows.
    EXPECT_FALSE(form.findChild<QPushButton*>("ToolBtnPOM")->isVisibleTo(&form));
    EXPECT_FALSE(form.findChild<TSeebeckDlg*>()->btnFitStab->isVisibleTo(form.findChild<TSeebeckDlg*>()));
    EXPECT_TRUE(form.findChild<TSeebeckDlg*>()->btnOpen->isVisibleTo(form.findChild<TSeebeckDlg*>()));
    // Closing while reading stops the reading and stays open; the next close closes.
    bench.State().ReadingOn = true;
    bool can_close = true;
    form.CloseQuery(can_close);
    EXPECT_FALSE(can_close);
    EXPECT_FALSE(bench.State().ReadingOn);
    // "Exit" switches the sample environment off: the resistivity source too.
    Odpor.SourceOpen = true;
    bench.State().ShutdownOnExit = true;
    form.CloseQuery(can_close);
    EXPECT_TRUE(can_close);
    EXPECT_FALSE(Odpor.SourceOpen);
  }
  {
    // A ".sebinf" argument found in the data folder opens the editor; "-laddiffus" shows its aids.
    CrandelBench bench;
    std::ofstream(bench.Root / "data" / "s12.sebinf") << "";
    TSebForm1 form({"-doma", "-laddiffus", "s12.sebinf"}, false);
    int opened = 0;
    bench.State().Hooks.OpenProgramEditor = [&] { return ++opened, false; };
    form.StartUp();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(form.Phase3Ended);
    EXPECT_FALSE(bench.State().ProgramReady);  // the editor was cancelled
    EXPECT_TRUE(form.findChild<QPushButton*>("ToolBtnPOM")->isVisibleTo(&form));
    EXPECT_TRUE(form.findChild<TSeebeckDlg*>()->btnFitStab->isVisibleTo(form.findChild<TSeebeckDlg*>()));
  }
  {
    // HT-BULK: no cooling, no magnet, the Agilent in place of the 2001.
    CrandelBench bench({"-MeasCell_HTSebBulk"});
    TSebForm1 form({"-MeasCell_HTSebBulk"}, false);
    EXPECT_FALSE(ui::FindMenuItem(&form, "Cooling1")->isEnabled());
    EXPECT_FALSE(ui::FindMenuItem(&form, "CryoMagnet1")->isVisible());
    EXPECT_FALSE(ui::FindMenuItem(&form, "KeithleyMult1")->isVisible());
    EXPECT_TRUE(ui::FindMenuItem(&form, "Agilent1")->isVisible());
    EXPECT_EQ(form.findChild<QPushButton*>("ToolBtnDKM")->text(), "DAV");
    EXPECT_EQ(form.findChild<QPushButton*>("ToolBtnDLS"), nullptr);
    EXPECT_EQ(form.findChild<QPushButton*>("ToolBtnDET")->toolTip(), "Device / LakeShore 331 Temperature Controller");
    // (labels on status pages not shown: their own hidden flag)
    EXPECT_TRUE(form.findChild<QLabel*>("lbGPIB16")->isHidden());
    EXPECT_FALSE(form.findChild<QLabel*>("lbGPIB07")->isHidden());
    EXPECT_TRUE(form.findChild<QLabel*>("LabelCoolONOFF")->isHidden());
    form.StartUp();
    EXPECT_FALSE(form.findChild<TSeebeckDlg*>()->cbSebUFast->isEnabled());
  }
  {
    // LT-SSE: no thermal properties, resistivity or results files.
    CrandelBench bench({"-MeasCell_LTSSEFilm"});
    TSebForm1 form({"-MeasCell_LTSSEFilm"}, false);
    for (const char* name : {"ThermalProperties1", "Resitivity1", "OpenData1", "OpenAddData1"})
      EXPECT_FALSE(ui::FindMenuItem(&form, name)->isEnabled()) << name;
    EXPECT_FALSE(form.findChild<QPushButton*>("ToolBtnSeb")->isEnabled());
    EXPECT_TRUE(ui::FindMenuItem(&form, "CryoMagnet1")->isVisible());
  }
}

}  // namespace
}  // namespace crandel

namespace crandel {
namespace {

QRect OnScreen(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// The bus monitor opens in the main window's free area: below its menu and
// tool bar, right-aligned, covering none of its controls (it went to the
// screen's top right corner, over the tool bar's end); a second opening
// keeps the place the user gave it.
TEST(Crandel_Main, BusMonitorOpensClearOfTheMainControls) {
  ui_test::App();
  CrandelBench bench;
  TSebForm1 form({}, false);
  form.show();
  form.StartUp();
  QApplication::processEvents();
  QWidget* monitor = form.findChild<QWidget*>("IEEEComDlg");
  form.ShowBusMonitor();
  QApplication::processEvents();
  ASSERT_NE(monitor, nullptr);
  ASSERT_TRUE(monitor->isVisible());
  const QRect frame = ui::ExpectedFrameGeometry(monitor);
  for (const QWidget* c : {static_cast<const QWidget*>(form.MenuBar()), static_cast<const QWidget*>(form.ToolBar1)})
    EXPECT_FALSE(frame.intersects(OnScreen(c))) << c->objectName().toStdString();
  EXPECT_GT(frame.left(), OnScreen(&form).center().x());  // at the right
  if (frame.height() < form.DeskArea().height()) {
    EXPECT_FALSE(frame.intersects(OnScreen(form.PageControl1)));
  }
  monitor->close();
  ui::MoveFrameTo(monitor, QPoint(10, 200));
  form.ShowBusMonitor();
  EXPECT_EQ(ui::ExpectedFrameGeometry(monitor).topLeft(), QPoint(10, 200));
  monitor->close();
}

}  // namespace
}  // namespace crandel

namespace crandel {
namespace {

// A dialog larger than the screen at its least scrolls inside a window the
// screen holds; one that fits is left as it is.
TEST(Crandel_Main, DialogsLargerThanTheScreenScroll) {
  ui_test::App();
  const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
  for (const bool large : {false, true}) {
    ui::TForm form(nullptr, "Big");
    auto* content = new QLabel("content", &form);
    content->setMinimumSize(large ? screen + QSize(200, 300) : QSize(100, 100));
    form.Layout()->addWidget(content);
    ScrollWhenLargerThanScreen(&form);
    form.show();
    QApplication::processEvents();
    auto* scroll = form.findChild<QScrollArea*>();
    EXPECT_EQ(scroll != nullptr, large);
    EXPECT_LE(form.frameGeometry().width(), screen.width());
    EXPECT_LE(form.frameGeometry().height(), screen.height());
    if (scroll) {
      EXPECT_TRUE(scroll->widget()->isAncestorOf(content));
      EXPECT_GE(content->width(), content->minimumWidth());
    }
  }
}

}  // namespace
}  // namespace crandel
