// The Lake Shore dialogs, headless on the bench's simulated controllers: the
// 336's groups and menu (autotune behind its question, the sensor queries),
// the command list with its pause, the curve number edit of each model, and
// the 331's per-button locking and its labels.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <fstream>

#include "suite/crandel/instruments/lakeshore_dlg.h"
#include "suite/crandel/instruments/lakeshore_zones.h"
#include "suite/crandel/tests/bench.h"
#include "suite/ui/qt_text.h"
#include "suite/ui/tests/ui_test_app.h"

namespace crandel {
namespace {

using V = std::vector<std::string>;

// One dialog runs through the test, so later checks build on earlier clicks: the range sent by
// btnRange is the one the heater label scales by, and each transcript check depends on where the
// list was last cleared.
TEST(Lake_Dialogs, The336GroupsAndMenu) {
  ui_test::App();
  CrandelBench bench;
  auto* sim = dynamic_cast<SimulatedLakeShore*>(bench.Sim->At(13));
  ASSERT_NE(sim, nullptr);
  TLake336Dlg dlg;
  EXPECT_EQ(dlg.Caption(), "LakeShore 336");
  EXPECT_EQ(dlg.ComboBox5->count(), 6);
  EXPECT_EQ(dlg.SpinEditTcurve->MaxValue(), 59);
  // Set before the first show because the dialog takes the menu item's state from this flag when
  // it is shown; changing it later takes effect only after the hide and show further down.
  Lake336.AutoTuneAllowed = false;
  dlg.show();
  QApplication::processEvents();
  EXPECT_GT(Lake336.Handle, 0);  // connected on showing
  // The second line of the memo must begin with "713: ": its position has to equal that of the
  // first line break plus one.
  EXPECT_EQ(ui::S(dlg.MemoR->toPlainText()).find("713: "), ui::S(dlg.MemoR->toPlainText()).find('\n') + 1);
  EXPECT_FALSE(dlg.MenuItem("MenuAutotune")->isEnabled());

  sim->Transcript.clear();
  dlg.SpinEditSETP->SetValue(1);
  dlg.Edit1->setText("280");
  // The ramp rate loses its sign and is capped at 10, so -12 goes out as 10.0, and the ramp
  // command precedes the set point.
  dlg.Edit2->setText("-12");
  dlg.btnSetT->click();
  EXPECT_EQ(sim->Transcript, (V{"RAMP 1,1,10.0", "SETP 1,280.00"}));
  dlg.ComboBox1->setCurrentIndex(2);
  dlg.btnRange->click();
  EXPECT_EQ(sim->Transcript.back(), "RANGE 1,2");
  // At range 2 the 336's percentage is scaled by a tenth: 50 % shows as 5.00.
  sim->HeaterPercent = 50;
  dlg.btnPower->click();
  EXPECT_EQ(ui::S(dlg.Label1->text()), "OP=5.00  Range=2");
  // Each field breaks its limit differently: P 0 is raised to 0.1, I 2000 is cut to 1000.0, and D,
  // which is no number, counts as 0.0. The limited values also return to the edit boxes. One more
  // command follows the PID, hence the last but one entry.
  dlg.EditP->setText("0");
  dlg.EditI->setText("2000");
  dlg.EditD->setText("x");
  dlg.btnPidSet->click();
  EXPECT_EQ(sim->Transcript[sim->Transcript.size() - 2], "PID 1,0.1,1000.0,0.0");
  EXPECT_EQ(ui::S(dlg.LabelI->text()), " I=1000.0");
  EXPECT_EQ(ui::S(dlg.EditP->text()), "0.1");
  dlg.ComboBox4->setCurrentIndex(2);
  dlg.ComboBox5->setCurrentIndex(5);
  dlg.btnInput->click();
  EXPECT_EQ(sim->Transcript.back(), "INCRV C,25");
  EXPECT_EQ(Lake336.SendWait, 20);
  // Status counts inputs from 0, so index 3 is input D, matching the combo box. A range status
  // makes the temperature show as 0.00 with the reason in the second label.
  sim->Status[3] = 16;
  dlg.ComboBox2->setCurrentIndex(3);
  dlg.btnReadT->click();
  EXPECT_EQ(ui::S(dlg.LabelT->text()), "TD=0.00");
  EXPECT_NE(ui::S(dlg.LabelS->text()).find(": Temp. underrange]"), std::string::npos);

  dlg.MenuItem("MenuIncrv")->trigger();
  // One line per input A to D, so index 2 is C.
  EXPECT_EQ(dlg.MemoR->Lines.Count(), 4);
  EXPECT_EQ(dlg.MemoR->Lines[2].substr(0, 9), "INCRV? C:");
  // Autotune: asked, and sent only for Yes.
  Lake336.AutoTuneAllowed = true;
  dlg.hide();
  dlg.show();
  EXPECT_TRUE(dlg.MenuItem("MenuAutotune")->isEnabled());
  bench.Prompter.dialogAnswers = {morvelan::mrYes};
  dlg.MenuItem("MenuAtunePi")->trigger();
  // ATUNE is last but one because the tuning status query "TUNEST?" follows it and fills the
  // label.
  EXPECT_EQ(sim->Transcript[sim->Transcript.size() - 2], "ATUNE 1,1");
  EXPECT_EQ(ui::S(dlg.LabelAtune->text()), "1,1,0,0");
  dlg.btnOutmode->click();
  EXPECT_EQ(ui::S(dlg.LabelOutmode->text()), "1,1,1");
  sim->Transcript.clear();
  dlg.btnDisplay->click();
  EXPECT_EQ(sim->Transcript, (V{"DISPFLD 2,2,1", "DISPFLD 3,0,3", "DISPFLD 4,0,3", "DISPLAY 4,1,1"}));
}

TEST(Lake_Dialogs, CommandListAndCurveNumber) {
  ui_test::App();
  CrandelBench bench;
  auto* sim = dynamic_cast<SimulatedLakeShore*>(bench.Sim->At(13));
  TLake336Dlg dlg;
  dlg.show();
  QApplication::processEvents();
  // Text after "#" is cut off before sending, and a line that starts with "#" ends the run, so
  // "RANGE 1,3" is never sent.
  dlg.MemoW->Lines.SetText("RANGE 1,1\nRANGE? 1 # which\n#end\nRANGE 1,3");
  dlg.MemoW->moveCursor(QTextCursor::Start);
  dlg.SpinEditPaus->SetValue(500);
  sim->Transcript.clear();
  const int64_t start = bench.Clock.Peek();
  dlg.btnMemo->click();
  EXPECT_EQ(sim->Transcript, (V{"RANGE 1,1", "RANGE? 1"}));
  // Two sends and one reply are each followed by the pause: at least 1500 ms on the bench's clock.
  EXPECT_GE(bench.Clock.Peek() - start, 3 * 500);
  EXPECT_EQ(dlg.MemoR->Lines[0], "1");
  EXPECT_EQ(dlg.MemoR->Lines[1].substr(0, 6), "= (1) ");
  EXPECT_TRUE(dlg.GroupMeas->isEnabled());
  // While a measurement runs the list does nothing.
  Program_State.MeasurementOn = true;
  sim->Transcript.clear();
  dlg.btnRow->click();
  EXPECT_TRUE(sim->Transcript.empty());
  Program_State.MeasurementOn = false;

  // Curve numbers up to 20 are not writable, so 20 locks the button and 59, the 336's maximum,
  // frees it.
  dlg.SpinEditTcurve->SetText("20");
  EXPECT_FALSE(dlg.btnCurveWrite->isEnabled());
  EXPECT_TRUE(dlg.SpinEditTcurve->Warning());
  dlg.SpinEditTcurve->SetText("59");
  EXPECT_TRUE(dlg.btnCurveWrite->isEnabled());
  EXPECT_FALSE(dlg.SpinEditTcurve->Warning());
}

TEST(Lake_Dialogs, The331) {
  ui_test::App();
  CrandelBench bench({"-MeasCell_HTSebBulk"});
  auto* sim = dynamic_cast<SimulatedLakeShore*>(bench.Sim->At(12));
  ASSERT_NE(sim, nullptr);
  TLake331Dlg dlg;
  EXPECT_EQ(dlg.Caption(), "LakeShore 331");
  EXPECT_EQ(ui::S(dlg.Label2->text()), "LOOP: 2");
  EXPECT_EQ(dlg.ComboBoxTcurve->count(), 2);
  dlg.show();
  QApplication::processEvents();
  EXPECT_GT(Lake331.Handle, 0);
  dlg.SpinEditTcurve->SetText("41");
  EXPECT_FALSE(dlg.SpinEditTcurve->Warning());
  dlg.SpinEditTcurve->SetText("42");
  EXPECT_TRUE(dlg.SpinEditTcurve->Warning());  // refused: the default 21 is used
  EXPECT_TRUE(dlg.btnCurveWrite->isEnabled());
  sim->Transcript.clear();
  dlg.Edit1->setText("300");
  dlg.Edit2->setText("15");
  dlg.btnSetT->click();
  // A rate of 15 is too fast for the 331, which drops the ramp command instead of limiting it as
  // the 336 does.
  EXPECT_EQ(sim->Transcript, V{"SETP 2,300.00"});
  dlg.Edit3->setText("2");
  dlg.btnRange->click();
  EXPECT_EQ(sim->Transcript.back(), "RANGE 2");
  dlg.btnPower->click();
  EXPECT_EQ(ui::S(dlg.Label1->text()).substr(ui::S(dlg.Label1->text()).find("Range")), "Range=2");
  // The replies are used up in order, the first for input A and the second for B.
  sim->KelvinReplies = {"310.5", "77.25"};
  dlg.btnReadT->click();
  const std::string a = ui::S(dlg.LabelTA->text()), b = ui::S(dlg.LabelTB->text());
  EXPECT_EQ(a.substr(a.find(": T=")), ": T=310.50");
  EXPECT_EQ(b.substr(b.find(": T=")), ": T=77.25");
  EXPECT_TRUE(dlg.btnReadT->isEnabled());
  dlg.btnPidRead->click();
  EXPECT_EQ(sim->Transcript.back(), "PID? 2");
  EXPECT_EQ(ui::S(dlg.LabelP->text()), "P=50.0");
  // The zone "Read" asks with the 331's loop.
  bench.Prompter.dialogAnswers = {morvelan::mrNo};
  dlg.btnZoneRead->click();
  EXPECT_EQ(bench.Prompter.calls.back().text, "Read zones for loop 2 from LakeShore to file?");
  EXPECT_TRUE(dlg.CancelBtn->isEnabled());
}

TEST(Lake_Dialogs, CurveButtonsShowProgressAndTheGroupsLock) {
  ui_test::App();
  CrandelBench bench;
  auto* sim = dynamic_cast<SimulatedLakeShore*>(bench.Sim->At(13));
  TLake336Dlg dlg;
  dlg.show();
  QApplication::processEvents();
  const std::string path = (bench.Root / "c.laketsc").string();
  {
    // The inner block closes the stream, so the whole file is on disk before the dialog reads it.
    std::ofstream out(path, std::ios::binary);
    out << "Probe7 calibrated\r\n";
    // The sensor value falls from 1.49 to 1.20 while the temperature rises from 10 to 300.
    for (int i = 1; i <= 30; ++i) out << 1.5 - 0.01 * i << "  " << 10.0 * i << "\r\n";
  }
  bench.Prompter.files.push_back({true, morvelan::FileDialogResult{{path}, 1}});
  bench.Prompter.dialogAnswers = {morvelan::mrYes};
  std::vector<bool> locked;
  // The hook samples the locks each time the upload lets messages through, which is the only
  // chance to see them while the click is still running.
  morvelan::SetProcessMessagesHook([&] {
    locked.push_back(!dlg.GroupPid->isEnabled() && !dlg.GroupTcurve->isEnabled() && !dlg.MenuItem("MenuSensor")->isEnabled());
  });
  dlg.ComboBoxTcurve->setCurrentIndex(1);
  dlg.btnCurveWrite->click();
  // The hook holds references to locals of this test, so it must be removed before they go out of
  // scope.
  morvelan::SetProcessMessagesHook(nullptr);
  // Without a sample the count of unlocked moments below would be zero and pass for nothing.
  ASSERT_FALSE(locked.empty());
  EXPECT_EQ(std::count(locked.begin(), locked.end(), false), 0);
  EXPECT_TRUE(dlg.GroupPid->isEnabled());
  // The upload fills all 200 places: 30 points from the file, then 170 zeros.
  ASSERT_EQ(dlg.CurveProgress.size(), 200u);
  EXPECT_EQ(dlg.CurveProgress.front(), "1");
  EXPECT_EQ(dlg.CurveProgress.back(), "200");
  EXPECT_EQ(ui::S(dlg.btnCurveWrite->text()), "Write");
  // The limit 310.0 is the last temperature, 300, plus 10; the final 1 is the coefficient for a
  // sensor value falling with temperature.
  EXPECT_EQ(ui::S(dlg.LabelCRVHDR->text()), "CRVHDR 21,Probe7,0001,4,310.0,1");
  EXPECT_EQ(sim->Transcript.back(), "INCRV B,21");

  EXPECT_EQ(sim->InputCurve[1], 21);
  // Reading back: the 30 points with their temperatures, then empty points
  // not written; the file loads again as the same curve.
  dlg.CurveProgress.clear();
  bench.Prompter.dialogAnswers = {morvelan::mrYes, morvelan::mrOk};
  dlg.btnCurveRead->click();
  ASSERT_EQ(dlg.CurveProgress.size(), 199u);
  EXPECT_EQ(dlg.CurveProgress.front(), "1 10.00");
  // Progress entries count from 0 and points from 1, so index 29 is point 30, the last real one.
  EXPECT_EQ(dlg.CurveProgress[29], "30 300.00");
  EXPECT_EQ(dlg.CurveProgress[30], "31 ---");
  EXPECT_EQ(ui::S(dlg.btnCurveRead->text()), "Read");
  bench.Prompter.dialogAnswers = {morvelan::mrYes};
  std::string header;
  ASSERT_TRUE(ReadCurveFile(Program_State.DataDirectory + "/Lake336Tcurve21.laketsc", header));
  EXPECT_EQ(LakeZones.CurveCount, 30);
  // The curve arrays count from 1: point 30 is 1.5 - 0.01 * 30 = 1.2 at 300.
  EXPECT_DOUBLE_EQ(LakeZones.CurveS[30], 1.2);
  EXPECT_DOUBLE_EQ(LakeZones.CurveT[30], 300.0);
  // Zones read back to their file as they were sent.
  Lake336SetZone(1, 3, 40, 10, 2, 2, 1.0, 120);
  bench.Prompter.dialogAnswers = {morvelan::mrYes, morvelan::mrOk};
  dlg.SpinEditZone->SetValue(1);
  dlg.btnZoneRead->click();
  EXPECT_EQ(LakeZones.Zones[3].Bound, 120);
  EXPECT_EQ(LakeZones.Zones[3].Range, 2);
  EXPECT_EQ(LakeZones.Zones[3].P, 40);
  // Rest keeps the end of the ZONE text after the range, with the ramp rate 1.0 last.
  EXPECT_EQ(LakeZones.Zones[3].Rest, "1,1.0");
}

}  // namespace
}  // namespace crandel
