// The voltmeter and source-meter dialogs, headless: the 2182A terminal and
// ACAL through their buttons, the 2001's "read,time" box, and the 2400's
// manual current following the terminals the buttons select.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>

#include "suite/crandel/instruments/agilent34970a.h"
#include "suite/crandel/instruments/hp34401a.h"
#include "suite/crandel/instruments/keithley2400.h"
#include "suite/crandel/instruments/voltmeter_dlg.h"
#include "suite/crandel/tests/bench.h"
#include "suite/ui/tests/ui_test_app.h"

namespace crandel {
namespace {

// Drives the instrument dialogs by filling their boxes and clicking their buttons, then compares
// what the simulated instruments recorded in Transcript and what the labels and memos show. Each
// test builds its own CrandelBench, which brings the simulated bus, the clock and a prompter with
// scripted answers. The dialogs work on globals such as NanoKeit, SourKeit and Program_State, so a
// test that sets MeasurementOn clears it again at its end. ui_test::App() comes first in each test
// because Qt needs its application object before a widget is created.
TEST(Crandel_VoltmeterDialogs, NanoTerminalAndAcal) {
  ui_test::App();
  CrandelBench bench;
  auto* sim = bench.Sim->Instruments[Dev_Keithley2182A].get();
  TNanoKeitDlg dlg;
  EXPECT_EQ(dlg.Caption(), "Keithley 2182A");
  dlg.show();
  QApplication::processEvents();
  EXPECT_EQ(dlg.MemoR->Lines[dlg.MemoR->Lines.Count() - 1].substr(0, 5), "707: ");
  // The "#" row ends the list, so ":TRIG:COUN?" after it must not reach the instrument; that is
  // why the NPLC command is expected last in the transcript.
  dlg.MemoW->Lines.SetText("*IDN?\n:SENS:VOLT:NPLC 2\n#\n:TRIG:COUN?");
  // Sending starts at the caret's row, so the caret is moved to the first one.
  dlg.MemoW->moveCursor(QTextCursor::Start);
  dlg.btnMemoPzy->click();
  EXPECT_EQ(sim->Transcript.back(), ":SENS:VOLT:NPLC 2");
  // The closing row stands at index 4, after four other rows, and its time is compared exactly; a
  // changed wait along this path shows up here.
  EXPECT_EQ(dlg.MemoR->Lines[4], "= (4) 0.056s =====");
  EXPECT_EQ(dlg.MemoW->Lines[0], "*IDN?");
  // The three ACAL buttons unlock one another: Button4 is dead until Button3 was clicked, and
  // Button5 needs the Yes to Button4's question.
  EXPECT_FALSE(dlg.Button4->isEnabled());
  dlg.Button3->click();
  EXPECT_TRUE(dlg.Button4->isEnabled());
  // The answer must be queued before the click, since the question is asked and answered inside
  // it.
  bench.Prompter.dialogAnswers = {morvelan::mrYes};
  dlg.Button4->click();
  EXPECT_TRUE(dlg.Button5->isEnabled());
  dlg.Button5->click();
  // Looking at the last three commands checks their order and that nothing was sent between them.
  EXPECT_EQ(std::vector<std::string>(sim->Transcript.end() - 3, sim->Transcript.end()),
            (std::vector<std::string>{":CAL:UNPR:ACAL:INIT", ":CAL:UNPR:ACAL:STEP2", ":CAL:UNPR:ACAL:DONE"}));
  dlg.hide();
  QApplication::processEvents();
  EXPECT_FALSE(NanoKeit.DialogVisible);
  TMultKeitDlg mult;
  EXPECT_EQ(mult.Caption(), "Keithley 2001");
  mult.CheckBox2->setChecked(true);
  EXPECT_TRUE(MultKeit.ReadWithTime);
}

TEST(Crandel_VoltmeterDialogs, SourceCurrentFollowsTerminals) {
  ui_test::App();
  CrandelBench bench;
  auto* sim = bench.Sim->Instruments[Dev_Keithley2400].get();
  // This dialog is never shown, so the test opens the bus address itself and hands the handle to
  // SourKeit before a button sends anything.
  ASSERT_TRUE(IeeeOpen(24, SourKeit.Access.Handle));
  TSourKeitDlg dlg;
  EXPECT_EQ(dlg.Caption(), "Keithley 2400");
  dlg.LabeledEdit1->setText("10");
  dlg.btnFront->click();
  dlg.Button2->click();
  // The box is in mA and the command in amperes: 10 becomes 0.01.
  EXPECT_EQ(sim->Transcript.back(), ":SOUR:CURR:LEV 0.01");
  dlg.btnRear->click();
  dlg.Button2->click();
  // The box still holds 10, but with the rear terminals selected the current is held to 4 mA, sent
  // as 0.004.
  EXPECT_EQ(sim->Transcript.back(), ":SOUR:CURR:LEV 0.004");
  EXPECT_EQ(dlg.GroupFrontRear->title().toStdString(), " REAR  ");
  dlg.btnFront->click();
  EXPECT_EQ(dlg.GroupFrontRear->title().toStdString(), " FRONT ");
  dlg.Button4->click();
  EXPECT_EQ(dlg.Label("Label11")->text().toStdString(), " OUTPUT ON  ");
}

// The captions of every dialog's group boxes, in the order they are laid out.
std::vector<std::string> GroupTitles(const QWidget& dlg) {
  std::vector<std::string> titles;
  // findChildren searches the whole widget tree, so a group box nested inside another widget is
  // listed too. The tests compare the order as well as the text.
  for (const QGroupBox* g : dlg.findChildren<QGroupBox*>()) titles.push_back(g->title().toStdString());
  return titles;
}

TEST(Crandel_VoltmeterDialogs, GroupCaptions) {
  ui_test::App();
  CrandelBench bench;
  TNanoKeitDlg nano;
  EXPECT_EQ(GroupTitles(nano),
            (std::vector<std::string>{" Meas ", " ACAL ", " Measure Volts ", " Set TimeOut  "}));
  TMultKeitDlg mult;
  EXPECT_EQ(GroupTitles(mult), (std::vector<std::string>{" Meas ", " Measure Volts ", " Set TimeOut  "}));
  TSourKeitDlg source;
  EXPECT_EQ(GroupTitles(source), (std::vector<std::string>{" READ? ", " Source Current ", " Front/Rear "}));
  TVoltmDlg hp;
  EXPECT_EQ(GroupTitles(hp), (std::vector<std::string>{" MeasVoltAuto ", " Meas "}));
  TAgilVoltDlg agilent;
  EXPECT_EQ(GroupTitles(agilent),
            (std::vector<std::string>{" Channel ", " MeasVoltAuto ", " Thermocouple K ", " Meas "}));
  // The buttons sit in their groups, so a group's state reaches them.
  EXPECT_EQ(nano.Button4->parentWidget(), nano.GroupAcal);
  EXPECT_EQ(nano.Button2->parentWidget(), nano.GroupTimeOut);
  EXPECT_EQ(nano.btnMeasVolt->parentWidget(), nano.GroupMeasure);
  // Qt disables a group's children together with the group; outside GroupMeas the stop button
  // stays usable while that group is disabled.
  EXPECT_NE(nano.btnMemoPzyStop->parentWidget(), nano.GroupMeas);
  EXPECT_EQ(source.btnRear->parentWidget(), source.GroupFrontRear);
  EXPECT_EQ(agilent.btnTemp->parentWidget(), agilent.GroupThermocouple);
}

TEST(Crandel_VoltmeterDialogs, HeaterSetWithinMaximum) {
  ui_test::App();
  CrandelBench bench;
  auto* sim = bench.Sim->Instruments[Dev_Keithley2400].get();
  ASSERT_TRUE(IeeeOpen(24, SourKeit.Access.Handle));
  THeaterDlg dlg;
  EXPECT_EQ(dlg.seHeaterMax->maximum(), 4);
  // isHidden reads the button's own flag. isVisible would be false for every child here, as the
  // dialog itself is not shown.
  EXPECT_TRUE(dlg.ButtonRHeat->isHidden());
  dlg.seHeaterMax->setValue(3);
  // 7 mA is asked for with the maximum at 3, so 3 is what must be set and shown.
  dlg.Edit1->setText("7");
  dlg.CheckBox1->setChecked(true);
  dlg.ButtonSet->click();
  EXPECT_EQ(Heater.SetCurrent, 3);
  EXPECT_EQ(dlg.Label("Label1")->text().toStdString(), "  3 mA ON ");  // " %2.6g mA %s "
  dlg.ButtonOFF->click();
  // The current goes to zero before the output is switched off, and the two spaces in the command
  // are part of the comparison.
  EXPECT_EQ(std::vector<std::string>(sim->Transcript.end() - 2, sim->Transcript.end()),
            (std::vector<std::string>{":SOUR:CURR:LEV  0", ":OUTP OFF"}));
}

TEST(Crandel_VoltmeterDialogs, Hp34401aReadingAndErrors) {
  ui_test::App();
  CrandelBench bench;
  SimulatedHP34401A meter;
  bench.Sim->Bus.Attach(14, &meter);  // no cell type uses it: the test attaches it
  // Two readings of 1 and 3 uV: the mean is 2 uV and each lies 1 uV from it, hence "2.000
  // (1.000)". A sample standard deviation, 1.414, would fail the check.
  meter.Replies.push_back("+1.00000000E-06,+3.00000000E-06");
  TVoltmDlg dlg;
  EXPECT_EQ(dlg.Caption(), "HP 34401A");
  dlg.show();
  QApplication::processEvents();
  EXPECT_EQ(dlg.MemoR->Lines[dlg.MemoR->Lines.Count() - 1].substr(0, 5), "714: ");
  dlg.btnMeas->click();
  EXPECT_EQ(dlg.Label1->text().toStdString(), " V = 0.000002 (0.000001)");
  EXPECT_EQ(dlg.Label2->text().toStdString(), "uV = 2.000 (1.000)");
  meter.ErrorQueue = {"-113,\"Undefined header\""};
  // The memo still holds the opening text; emptied first, it shows exactly the queued error and
  // the "+0" reply that ends the reading.
  dlg.MemoR->Lines.Clear();
  dlg.btnErrors->click();
  EXPECT_EQ(dlg.MemoR->Lines.Count(), 2);
  EXPECT_EQ(dlg.MemoR->Lines[1], "+0,\"No error\"");
  dlg.hide();
  QApplication::processEvents();
}

// The command list: "Send" from the caret's line to a "#" line, comments cut,
// the pause after each send and each reply on the suite clock; "Curr Row" the
// caret's line alone. It runs during a measurement and leaves the
// instruments' initialisation state alone.
TEST(Crandel_VoltmeterDialogs, Hp34401aCommandList) {
  ui_test::App();
  CrandelBench bench;
  SimulatedHP34401A meter;
  bench.Sim->Bus.Attach(14, &meter);
  TVoltmDlg dlg;
  dlg.show();
  QApplication::processEvents();
  EXPECT_EQ(dlg.SpinEditPaus->Value(), 200);
  // Four rows for four rules: a trailing comment is cut, repeated blanks shrink to one, "#end"
  // stops the run, and "READ?" behind it is never sent.
  dlg.MemoW->Lines.SetText("*IDN?  # who\nTRIG:SOUR   IMM\n#end\nREAD?");
  dlg.MemoW->moveCursor(QTextCursor::Start);
  dlg.SpinEditPaus->SetValue(500);
  Program_State.MeasurementOn = true;
  Program_State.DevicesInitialized = true;
  meter.Transcript.clear();
  int64_t start = bench.Clock.Peek();
  dlg.btnMemo->click();
  EXPECT_EQ(meter.Transcript, (std::vector<std::string>{"*IDN?", "TRIG:SOUR IMM"}));
  // Three pauses (two sends, one reply) and the driver's 100 ms after each send.
  EXPECT_GE(bench.Clock.Peek() - start, 3 * 500 + 2 * 100);
  ASSERT_EQ(dlg.MemoR->Lines.Count(), 2);
  EXPECT_EQ(dlg.MemoR->Lines[0], "HEWLETT-PACKARD,34401A,SIM0001,SIMULATOR");
  EXPECT_EQ(dlg.MemoR->Lines[1].substr(0, 6), "= (1) ");
  EXPECT_EQ(dlg.MemoW->Lines[0], "*IDN?  # who");  // the shown "=> %s" is put back
  EXPECT_TRUE(Program_State.DevicesInitialized);
  EXPECT_TRUE(dlg.GroupMeas->isEnabled());
  EXPECT_TRUE(dlg.GroupMeasVolt->isEnabled());

  dlg.MemoW->moveCursor(QTextCursor::Start);
  dlg.MemoW->moveCursor(QTextCursor::Down);
  // With no pause the single command must finish within 500 ms, which one leftover pause of the
  // run before would already exceed.
  dlg.SpinEditPaus->SetValue(0);
  meter.Transcript.clear();
  start = bench.Clock.Peek();
  dlg.btnRow->click();
  EXPECT_EQ(meter.Transcript, (std::vector<std::string>{"TRIG:SOUR IMM"}));
  EXPECT_LT(bench.Clock.Peek() - start, 500);
  // Two rows were left by the run before; none now means that the single-row button empties the
  // memo and adds no closing row.
  EXPECT_EQ(dlg.MemoR->Lines.Count(), 0);
  Program_State.MeasurementOn = false;
  dlg.hide();
  QApplication::processEvents();
}

TEST(Crandel_VoltmeterDialogs, Agilent34970aChannelAndVolts) {
  ui_test::App();
  CrandelBench bench;  // the low-temperature bench has no 34970A: the test attaches one
  SimulatedAgilent34970A unit;
  unit.Cell = &bench.Model();
  bench.Sim->Bus.Attach(9, &unit);
  TAgilVoltDlg dlg;
  EXPECT_EQ(dlg.Caption(), "HP34970A");
  dlg.show();
  QApplication::processEvents();
  EXPECT_EQ(dlg.MemoR->Lines[1].substr(0, 5), "709: ");
  // The message ends after the colon because the channel text is still empty; Button "Set" below
  // supplies 101, and only then does the same click measure.
  dlg.btnVolt->click();  // no channel set yet
  EXPECT_EQ(bench.Prompter.Messages().back(), "Bad channel number: ");
  dlg.btnSet->click();
  EXPECT_EQ(dlg.Label3->text().toStdString(), "101");
  dlg.btnVolt->click();
  EXPECT_EQ(dlg.Label2->text().toStdString().substr(0, 9), "chan:101 ");
  EXPECT_EQ(dlg.lbuVolt->text().toStdString().substr(0, 5), "uV = ");
  dlg.hide();
  QApplication::processEvents();
}

}  // namespace
}  // namespace crandel
