// The resistivity measurement: the current decision as a table, the
// search's jump over small voltages, the activation energy, the results,
// the diode limits, and the source opened at level 0 on the front leads.
#include <gtest/gtest.h>

#include <cmath>

#include "suite/common/pascal_format.h"
#include "suite/crandel/instruments/odpor.h"
#include "suite/crandel/tests/bench.h"
#include "suite/crandel/windows/qt_view.h"

namespace crandel {
namespace {

TEST(Odpor, CurrentDecisionTable) {
  CrandelBench bench;
  struct Case {
    int index;
    double vplus, vminus;
    int decision;
  };
  // Voltage = (V+ - V-) / 2; the offset is (V+ + V-) / 2.
  const Case cases[] = {
      {10, 0.1e-3, -0.1e-3, 1},   // 0.1 mV: below the window
      {10, 0.5e-3, -0.5e-3, 0},   // 0.5 mV: inside
      {10, 1.6e-3, -1.4e-3, -1},  // 1.5 mV with offset 0.1 mV
      {10, 2.1, 0.05, -1},        // V+ above 2 V
      {22, 0.1e-3, -0.1e-3, 0},   // no +1 at the last index
      {0, 2.1, 0.05, 0},          // no -1 at index 0 (and the window's +1 only below 22)
  };
  for (const Case& c : cases) {
    Odpor.CurrentIndex = c.index;
    ResistivityResult.VoltagePlus = c.vplus;
    ResistivityResult.VoltageMinus = c.vminus;
    ResistivityResult.Voltage = (c.vplus - c.vminus) / 2;
    const int d = OdporCurrentDecision();
    if (c.index == 0) EXPECT_NE(d, -1);
    else EXPECT_EQ(d, c.decision) << c.index << " " << c.vplus;
  }
}

TEST(Odpor, SearchJumpsOverSmallVoltagesAndOpensAtZero) {
  CrandelBench bench({"-MeasCell_HTSebBulk"});
  CrandelState& st = bench.State();
  ASSERT_TRUE(IeeeOpen(24, SourKeit.Access.Handle));
  ASSERT_TRUE(IeeeOpen(9, HP34970A.Handle));
  st.ReadingOn = true;
  Odpor.VoltageChannel = 113;
  auto* unit = dynamic_cast<SimulatedAgilent34970A*>(bench.Sim->At(9));
  ASSERT_NE(unit, nullptr);
  auto reply = [](const std::string& v) {
    std::string r;
    for (int k = 0; k < 6; ++k) r += (k ? "," : "") + v;
    return r;
  };
  unit->Replies = {reply("-3.0E-06"), reply("+3.0E-06"), reply("-5.0E-04"), reply("+5.0E-04")};
  auto* source = bench.Sim->At(24);
  source->Transcript.clear();
  Heater.OutputOn = true;
  OdporOpen(3);
  const auto& t = source->Transcript;
  auto level = std::find_if(t.begin(), t.end(), [](const std::string& c) { return c.rfind(":SOUR:CURR", 0) == 0; });
  auto on = std::find(t.begin(), t.end(), ":OUTP ON");
  ASSERT_NE(level, t.end());
  ASSERT_NE(on, t.end());
  EXPECT_LT(level, on);  // the level is 0 before the output comes on
  EXPECT_EQ(SourKeit.Terminals, SourKeitTerminals::Front);
  EXPECT_FALSE(Heater.OutputOn);
  OdporFindCurrent();
  ASSERT_GE(Odpor.Memo.size(), 2u);
  EXPECT_EQ(Odpor.Memo[0].substr(0, 3), " 1:");
  EXPECT_EQ(Odpor.Memo[1].substr(0, 3), " 4:");
  EXPECT_NE(Odpor.Memo[0].find("uV=3.0"), std::string::npos) << Odpor.Memo[0];
  EXPECT_EQ(Odpor.CurrentIndex, 4);  // 0.5 mV lies in the window
  // The search's points (nA, uV) in the evaluation chart's first series.
  const std::vector<std::string> chart = bench.View.Texts("ChartSeb");
  EXPECT_NE(std::find(chart.begin(), chart.end(), "title 0 nA/uV"), chart.end());
  ASSERT_EQ(Odpor.SearchPoints.size(), 2u);
  EXPECT_EQ(chart.back(), "0 " + std::to_string(Odpor.SearchPoints[1].first) + " " +
                              std::to_string(Odpor.SearchPoints[1].second));
  OdporClose();
  EXPECT_EQ(SourKeit.Terminals, SourKeitTerminals::Rear);
}

TEST(Odpor, ActivationEnergyResultsAndDiode) {
  CrandelBench bench;
  double ea = 0, mid = 0;
  EXPECT_FALSE(OdporActivationEnergy(300, 1e-3, 0, ea, mid));
  EXPECT_FALSE(OdporActivationEnergy(290, 1.5e-3, 0, ea, mid));
  ASSERT_TRUE(OdporActivationEnergy(280, 2e-3, 0, ea, mid));
  EXPECT_NEAR(ea, 250.87, 0.005);
  EXPECT_DOUBLE_EQ(ea, 0.08617333262145177 * std::log(2.0) / (1 / 280.0 - 1 / 300.0));
  EXPECT_EQ(mid, 290);
  struct Case {
    double t1, t2, t3;
  };
  for (const Case& c : {Case{300, 299.95, 299.9}, Case{300, 270, 240}, Case{300, 290, 295}}) {
    OdporResetHistory();
    OdporActivationEnergy(c.t1, 1e-3, 0, ea, mid);
    OdporActivationEnergy(c.t2, 1.5e-3, 0, ea, mid);
    EXPECT_FALSE(OdporActivationEnergy(c.t3, 2e-3, 0, ea, mid)) << c.t2;
  }
  // 2 Ohm with size factor 1000 m-1: 0.002 Ohm m, 200 mOhm cm; size factor 0: the resistance.
  bench.State().Sample.Size_Factor = 1000;
  ResistivityResult.Resistance = 2;
  OdporShowResults(-1);
  EXPECT_DOUBLE_EQ(ResistivityResult.Resistivity, 0.002);
  EXPECT_DOUBLE_EQ(ResistivityResult.ResistivityMOhmCm, 200);
  bench.State().Sample.Size_Factor = 0;
  OdporShowResults(-1);
  EXPECT_DOUBLE_EQ(ResistivityResult.Resistivity, 2);
  // The diode measurement refuses index 18 and currents above 0.1 mA.
  const size_t memo = Odpor.Memo.size();
  MeasureDiodeVoltage(18);
  EXPECT_EQ(Odpor.Memo.size(), memo);
  EXPECT_FALSE(Odpor.SourceOpen);
}

}  // namespace
}  // namespace crandel

#include <QApplication>

#include "suite/crandel/instruments/odpor_dlg.h"
#include "suite/ui/tests/ui_test_app.h"

namespace crandel {
namespace {

TEST(Odpor, DialogStartAndWindow) {
  ui_test::App();
  CrandelBench bench;
  CrandelState& st = bench.State();
  st.NoInstrumentMode = true;
  SeedReadingRandom(4);
  TOdporDlg dlg;
  dlg.ComboBox2->setCurrentIndex(2);
  EXPECT_DOUBLE_EQ(Odpor.Lower, 0.02);
  EXPECT_DOUBLE_EQ(Odpor.Upper, 0.1);
  dlg.btnStart->click();
  EXPECT_FALSE(st.ReadingOn);
  EXPECT_FALSE(Odpor.SourceOpen);  // the source is closed after the point
  EXPECT_FALSE(dlg.Memo1->toPlainText().isEmpty());
  // Ohm without a chosen current does nothing.
  dlg.ComboBox1->setCurrentIndex(-1);
  const QString memo = dlg.Memo1->toPlainText();
  dlg.btnOhm->click();
  EXPECT_EQ(dlg.Memo1->toPlainText(), memo);
}

// "Open" switches the source on and itself off, "Meas" and "Close" on;
// closing the source (from the dialog or elsewhere) turns them back; the
// controls follow OdporEnableControls, and a step shows its current.
TEST(Odpor, DialogSourceButtonsFollowTheSource) {
  ui_test::App();
  CrandelBench bench;
  bench.State().NoInstrumentMode = true;
  TOdporDlg dlg;
  QtCrandelView view;
  view.OdporDialog = &dlg;
  SetView(&view);
  EXPECT_TRUE(dlg.Button4->isEnabled());
  EXPECT_FALSE(dlg.Button5->isEnabled() || dlg.Button6->isEnabled());
  EXPECT_EQ(dlg.Panel1->text(), "C");
  EXPECT_FALSE(dlg.btnVolt->isVisibleTo(&dlg));  // hidden in the form
  dlg.ComboBox1->setCurrentIndex(9);
  dlg.Button4->click();
  EXPECT_FALSE(dlg.Button4->isEnabled());
  EXPECT_TRUE(dlg.Button5->isEnabled() && dlg.Button6->isEnabled());
  EXPECT_EQ(dlg.Panel1->text(), "O");
  dlg.Button5->click();
  EXPECT_EQ(dlg.lbProudMer->text().toStdString(), morvelan::FormatText(" %d: %1.3gmA ", 10, OdporCurrents[10]));
  OdporClose();
  EXPECT_TRUE(dlg.Button4->isEnabled());
  EXPECT_FALSE(dlg.Button5->isEnabled() || dlg.Button6->isEnabled());
  EXPECT_EQ(dlg.Panel1->text(), "C");
  OdporEnableControls(false);
  EXPECT_FALSE(dlg.btnStart->isEnabled() || dlg.btnOhm->isEnabled() || dlg.Panel2->isVisibleTo(&dlg));
  OdporEnableControls(true);
  EXPECT_TRUE(dlg.btnStart->isEnabled() && dlg.btnOhm->isEnabled() && dlg.Panel2->isVisibleTo(&dlg));
  SetView(nullptr);
}

}  // namespace
}  // namespace crandel
