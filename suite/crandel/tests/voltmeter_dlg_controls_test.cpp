// The voltmeter dialogs' measuring controls, headless on the simulator bench:
// range group and "Set range", the defaults with "SET" and the expected
// burst time, the timeout, the single measurement with its read-backs and
// colours, the burst chart, "Reading Overflow", the 2001's channel and
// two-wire resistance; the 2400's command terminal and "MV"/"MA"; the heater
// dialog's first placement; the 34970A's unit list and "Open".
#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>
#include <algorithm>

#include "suite/crandel/instruments/agilent34970a.h"
#include "suite/crandel/instruments/keithley2400.h"
#include "suite/crandel/instruments/voltmeter_dlg.h"
#include "suite/crandel/tests/bench.h"
#include "suite/ui/tests/ui_test_app.h"

namespace crandel {
namespace {

bool Sent(const SimulatedInstrument* sim, const std::string& command) {
  return std::find(sim->Transcript.begin(), sim->Transcript.end(), command) != sim->Transcript.end();
}

std::string Text(QLabel* l) { return l->text().toStdString(); }

TEST(Crandel_VoltmeterControls, NanoRangeDefaultsAndTimeout) {
  ui_test::App();
  CrandelBench bench;
  auto* sim = bench.Sim->Instruments[Dev_Keithley2182A].get();
  TNanoKeitDlg dlg;
  dlg.show();
  QApplication::processEvents();
  // "Auto" and the five ranges, three to a row.
  std::vector<std::string> items;
  for (int k = 0; k <= 5; ++k) items.push_back(dlg.rgRange->button(k)->text().toStdString());
  EXPECT_EQ(items, (std::vector<std::string>{"Auto", "0.01", "0.1", "1", "10", "100"}));
  EXPECT_FALSE(dlg.btnSetRange->isEnabled());
  dlg.rgRange->button(2)->click();
  EXPECT_TRUE(dlg.btnSetRange->isEnabled());
  dlg.btnSetRange->click();
  EXPECT_EQ(sim->Transcript.back(), ":SENS:VOLT:CHAN1:RANG 0.1");
  EXPECT_EQ(NanoKeit.RangeIndex, 2);
  EXPECT_EQ(NanoKeit.DefaultRange, 2);
  EXPECT_FALSE(dlg.btnSetRange->isEnabled());
  dlg.rgRange->button(2)->click();  // the range in force: nothing to set
  EXPECT_FALSE(dlg.btnSetRange->isEnabled());

  // Defaults: the expected time follows the boxes, "SET" applies them.
  EXPECT_FALSE(dlg.Button1->isEnabled());
  dlg.seDefTrig->SetText("800");
  dlg.seDefNplc->SetText("50");
  EXPECT_TRUE(dlg.Button1->isEnabled());
  EXPECT_EQ(Text(dlg.Label("lbTim")), "3334.4s");
  dlg.Button1->click();
  EXPECT_FALSE(dlg.Button1->isEnabled());
  EXPECT_EQ(NanoKeit.DefaultTrig, 800);
  EXPECT_EQ(NanoKeit.BurstNplc, 50);
  EXPECT_EQ(bench.View.Texts("LabelNanoTrigNplc").back(), " Nano  T:800 N:50 R:2/2");
  // A box that is not a valid number keeps the old default.
  dlg.seDefTrig->SetText("x");
  dlg.seDefNplc->SetText("3");
  dlg.Button1->click();
  EXPECT_EQ(NanoKeit.DefaultTrig, 800);
  EXPECT_EQ(NanoKeit.DefaultNplc, 3);

  // The timeout: shown at opening, set by "Send", not while reading.
  EXPECT_EQ(Text(dlg.Label("lbTimeOut")), "3000 ms");
  // The bus takes timeouts in steps: 5000 ms becomes 10 s, and the label
  // shows the value in effect.
  dlg.Edit2->setText("5000");
  dlg.Button2->click();
  EXPECT_EQ(Text(dlg.Label("lbTimeOut")), "10000 ms");
  EXPECT_EQ(NanoKeit.Access.TimeoutMs, 10000);
  Program_State.ReadingOn = true;
  dlg.Edit2->setText("1000");
  dlg.Button2->click();
  EXPECT_EQ(NanoKeit.Access.TimeoutMs, 10000);
  Program_State.ReadingOn = false;
  EXPECT_TRUE(dlg.CheckBoxSTB->isChecked());
  EXPECT_FALSE(dlg.CheckBoxSTB->isEnabled());
  dlg.hide();
  QApplication::processEvents();
}

TEST(Crandel_VoltmeterControls, NanoSingleMeasurementChartAndOverflow) {
  ui_test::App();
  CrandelBench bench;
  auto* sim = static_cast<SimulatedBufferedVoltmeter*>(bench.Sim->Instruments[Dev_Keithley2182A].get());
  TNanoKeitDlg dlg;
  dlg.show();
  QApplication::processEvents();
  sim->Volts = [] { return 2.5e-6; };
  dlg.seDefTrig->SetText("12");
  dlg.seDefNplc->SetText("1");
  dlg.btnMeasVolt->click();
  // The "SET" values applied first, then the burst and the four read-backs.
  EXPECT_TRUE(Sent(sim, ":trig:coun 12; :data:poin 12"));
  const std::vector<std::string> tail(sim->Transcript.end() - 4, sim->Transcript.end());
  EXPECT_EQ(tail, (std::vector<std::string>{":SENS:VOLT:NPLC?", ":TRIG:COUN?", ":SENS:VOLT:CHAN1:RANG?", ":SYST:ERR?"}));
  EXPECT_EQ(Text(dlg.Label("Label10")), "NPLC:1");
  EXPECT_EQ(Text(dlg.Label("Label9")), "TRIG:12");
  EXPECT_EQ(Text(dlg.Label("Label6")), "+0,\"No error\"");
  EXPECT_NE(dlg.Label("lbNanoN")->styleSheet().toLower().indexOf("c0dcc0"), -1);  // money green
  // The chart: series 0 "uV / sec" with one point per valid reading.
  ASSERT_EQ(dlg.Chart->Series(0)->Count(), 12);
  EXPECT_EQ(dlg.Chart->Series(0)->Title(), "uV / sec");
  EXPECT_NEAR(dlg.Chart->Series(0)->YValue(5), 2.5, 1e-9);
  EXPECT_EQ(dlg.Chart->Series(1)->Count(), 0);
  EXPECT_TRUE(static_cast<bool>(dlg.Chart->OnDblClick));
  EXPECT_EQ(Text(dlg.Label("lbOverflow")), "");

  // An all-overflow burst with the overflow bit of the measurement register.
  sim->Volts = [] { return 9.9e37; };
  sim->MeasEvent = 512 + 1;
  dlg.btnMeasVolt->click();
  EXPECT_NE(dlg.Label("lbNanoN")->styleSheet().toLower().indexOf("ffdddd"), -1);
  EXPECT_EQ(Text(dlg.Label("lbOverflow")), "Reading Overflow");
  EXPECT_EQ(dlg.Chart->Series(0)->Count(), 0);

  // Refused while a measurement runs: nothing is sent.
  const size_t sent = sim->Transcript.size();
  Program_State.MeasurementOn = true;
  dlg.btnMeasVolt->click();
  EXPECT_EQ(sim->Transcript.size(), sent);
  Program_State.MeasurementOn = false;
  (void)morvelan::PendingMessages();
  morvelan::ClearMessages();
  dlg.hide();
  QApplication::processEvents();
}

TEST(Crandel_VoltmeterControls, MultimeterChannelResistanceAndRanges) {
  ui_test::App();
  CrandelBench bench;
  auto* sim = static_cast<SimulatedBufferedVoltmeter*>(bench.Sim->Instruments[Dev_Keithley2001].get());
  TMultKeitDlg dlg;
  dlg.show();
  QApplication::processEvents();
  std::vector<std::string> items;
  for (int k = 0; k <= 5; ++k) items.push_back(dlg.rgRange->button(k)->text().toStdString());
  EXPECT_EQ(items, (std::vector<std::string>{"Auto", "0.2", "0.2", "2", "20", "200"}));
  EXPECT_EQ(dlg.seDefNplc->MaxValue(), 10);
  EXPECT_EQ(dlg.seChan->Value(), 1);
  sim->Volts = [] { return 1234.5; };
  dlg.seChan->SetText("3");
  dlg.Button2pres->click();
  EXPECT_TRUE(Sent(sim, "ROUT:CLOS (@3)"));
  EXPECT_TRUE(Sent(sim, ":SENS:FUNC \"RES\""));
  EXPECT_EQ(sim->Transcript.back(), ":SENS:FUNC \"VOLT:DC\"");
  ASSERT_EQ(dlg.MemoR->Lines.Count(), 1);
  EXPECT_EQ(dlg.MemoR->Lines[0], " 3:    1234.5");  // "%2d: %9.6g"
  // The single measurement on channel 5 with the 2001's read-back commands.
  // A burst of 6.38 s (NPLC 10) also shows its poll in the evaluation
  // dialog's progress label, yellow, which gets its face colour back after.
  sim->Volts = [] { return 0.25; };
  dlg.seChan->SetText("5");
  dlg.seDefNplc->SetText("10");
  dlg.btnMeasVolt->click();
  EXPECT_TRUE(Sent(sim, "ROUT:CLOS (@5)"));
  std::vector<Colour> progress;
  for (const RecorderView::Entry& e : bench.View.Entries)
    if (e.item == "lbProg") progress.push_back(e.colour);
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(progress.front(), Colour_Yellow);
  EXPECT_EQ(progress.back(), Colour_Face);
  const std::vector<std::string> tail(sim->Transcript.end() - 4, sim->Transcript.end());
  EXPECT_EQ(tail, (std::vector<std::string>{":VOLT:DC:NPLC?", ":TRIG:COUN?", ":VOLT:RANG:UPP?", ":SYST:ERR?"}));
  EXPECT_EQ(Text(dlg.Label("Label2")).substr(0, 5), "uV = ");
  // A box outside 1..10 is invalid and counts as channel 1.
  dlg.seChan->SetText("11");
  dlg.btnMeasVolt->click();
  EXPECT_TRUE(Sent(sim, "ROUT:CLOS (@1)"));
  EXPECT_FALSE(Sent(sim, "ROUT:CLOS (@11)"));
  (void)morvelan::PendingMessages();
  morvelan::ClearMessages();
  dlg.hide();
  QApplication::processEvents();
}

TEST(Crandel_VoltmeterControls, SourceMeterTerminalAndSenseFunction) {
  ui_test::App();
  CrandelBench bench;
  auto* sim = bench.Sim->Instruments[Dev_Keithley2400].get();
  TSourKeitDlg dlg;
  dlg.show();
  QApplication::processEvents();
  EXPECT_EQ(dlg.MemoR->Lines[dlg.MemoR->Lines.Count() - 1].substr(0, 5), "724: ");
  dlg.btnMV->click();
  EXPECT_EQ(sim->Transcript.back(), ":SENS:FUNC \"VOLT\"");
  dlg.btnMA->click();
  EXPECT_EQ(sim->Transcript.back(), ":SENS:FUNC \"CURR\"");

  Program_State.DevicesInitialized = true;
  dlg.SpinEditPaus->SetText("0");
  dlg.MemoW->Lines.SetText("*IDN?\n\n:OUTP   ON # switch on\n#\n:OUTP OFF");
  dlg.MemoW->moveCursor(QTextCursor::Start);
  const size_t before = sim->Transcript.size();
  dlg.btnMemoPzy->click();
  EXPECT_EQ(std::vector<std::string>(sim->Transcript.begin() + static_cast<long>(before), sim->Transcript.end()),
            (std::vector<std::string>{"*IDN?", ":OUTP ON"}));
  EXPECT_FALSE(Program_State.DevicesInitialized);
  ASSERT_EQ(dlg.MemoR->Lines.Count(), 2);
  EXPECT_EQ(dlg.MemoR->Lines[0].substr(0, 19), "KEITHLEY INSTRUMENT");
  EXPECT_EQ(dlg.MemoR->Lines[1].substr(0, 4), "= (1");
  EXPECT_EQ(dlg.MemoR->Lines[1].substr(dlg.MemoR->Lines[1].size() - 7), "s =====");
  EXPECT_EQ(dlg.MemoW->Lines[2], ":OUTP   ON # switch on");  // the row text comes back

  // "Curr Row": the caret's row only.
  QTextCursor c = dlg.MemoW->textCursor();
  c.movePosition(QTextCursor::Start);
  c.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, 4);
  dlg.MemoW->setTextCursor(c);
  dlg.btnMemoPz1->click();
  EXPECT_EQ(sim->Transcript.back(), ":OUTP OFF");
  EXPECT_EQ(dlg.MemoR->Lines.Count(), 0);

  // Refused while a measurement runs.
  const size_t sent = sim->Transcript.size();
  Program_State.MeasurementOn = true;
  dlg.btnMemoPz1->click();
  EXPECT_EQ(sim->Transcript.size(), sent);
  Program_State.MeasurementOn = false;
  dlg.hide();
  QApplication::processEvents();
}

TEST(Crandel_VoltmeterControls, HeaterDialogFirstPlacement) {
  ui_test::App();
  CrandelBench bench;
  EXPECT_EQ(HeaterDlgPosition({300, 250, 20, 22, 30}), QPoint(254, 412));
  THeaterDlg::PlacementSource = [](HeaterPlacementInputs& in) {
    in = {200, 180, 10, 20, 25};
    return true;
  };
  {
    THeaterDlg dlg;
    dlg.show();
    for (int k = 0; k < 50 && !dlg.FirstPaintDone(); ++k) QApplication::processEvents();
    ASSERT_TRUE(dlg.FirstPaintDone());
    EXPECT_EQ(dlg.pos(), QPoint(184, 295));
    dlg.hide();
  }
  THeaterDlg::PlacementSource = nullptr;
  QApplication::processEvents();
}

TEST(Crandel_VoltmeterControls, AgilentUnitListAndOpen) {
  ui_test::App();
  CrandelBench bench;
  SimulatedAgilent34970A unit;
  unit.Cell = &bench.Model();
  {
    // Nothing at address 9: the list stays empty and the actions disabled.
    TAgilVoltDlg dlg;
    dlg.show();
    for (int k = 0; k < 50 && !dlg.FirstPaintDone(); ++k) QApplication::processEvents();
    ASSERT_TRUE(dlg.FirstPaintDone());
    EXPECT_EQ(dlg.cbHP->count(), 0);
    EXPECT_FALSE(dlg.btnVolt->isEnabled());
    EXPECT_FALSE(dlg.btnSet->isEnabled());
    dlg.hide();
    QApplication::processEvents();
  }
  bench.Sim->Bus.Attach(9, &unit);
  TAgilVoltDlg dlg;
  dlg.show();
  for (int k = 0; k < 50 && !dlg.FirstPaintDone(); ++k) QApplication::processEvents();
  ASSERT_EQ(dlg.cbHP->count(), 1);
  EXPECT_EQ(dlg.cbHP->itemText(0).toStdString(), "9");
  EXPECT_EQ(dlg.cbHP->currentIndex(), 0);
  EXPECT_TRUE(dlg.btnVolt->isEnabled());
  HP34970A.CurrentUnit = 5;
  emit dlg.cbHP->activated(0);
  EXPECT_EQ(HP34970A.CurrentUnit, 1);
  // No program is associated with ".ini" files on the bench.
  dlg.btnOpen->click();
  EXPECT_EQ(bench.Prompter.Messages().back(), "No program is associated with \"ini\" files");
  dlg.hide();
  QApplication::processEvents();
}

}  // namespace
}  // namespace crandel
