// The main window in process on the bench (creation and start-up by the
// command line, caption, menus) and the built program started headless.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>

#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/main_form.h"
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
  EXPECT_EQ(form.LastLayout.Graphs.Top, form.FormStab->height());
  EXPECT_EQ(form.LastLayout.Graphs.Width, form.FormStab->width());
  EXPECT_FALSE(form.FormGrafy->isMinimized());
  form.ArrangeSampleData();
  EXPECT_TRUE(form.FormStab->isMinimized());
  EXPECT_EQ(form.LastLayout.Sample.Height, 160);
}

}  // namespace
}  // namespace crandel
