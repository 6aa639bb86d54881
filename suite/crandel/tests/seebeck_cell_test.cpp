// A Seebeck and thermal-conductivity point measured end to end over the
// simulated cell: the multimeter's scanner answers the thermocouples and the
// sample leads wired in the cell, the heater drives the gradient through the
// cell's conductance, and the dialog's START must give back the sample's
// Seebeck coefficient and the conductivity that
// scripts/references/make-crandel-seebeck-cell-reference computes from the same cell.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "suite/crandel/control/connection.h"
#include "suite/crandel/measurement/diffusivity_run.h"
#include "suite/crandel/measurement/seebeck.h"
#include "suite/crandel/measurement/seebeck_dlg.h"
#include "suite/crandel/tests/bench.h"
#include "suite/crandel/windows/qt_view.h"
#include "suite/ui/tests/ui_test_app.h"

namespace crandel {
namespace {

struct Reference {
  double S = 0, dT = 0, hot = 0, Seval = 0, Praw = 0, Pcor = 0, Lraw = 0, L = 0, Lsample = 0, dV = 0;
};

Reference reference() {
  Reference r;
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/seebeck_cell.txt");
  in >> r.S >> r.dT >> r.hot >> r.Seval >> r.Praw >> r.Pcor >> r.Lraw >> r.L >> r.Lsample >> r.dV;
  if (!in) ADD_FAILURE() << "seebeck_cell.txt unreadable";
  return r;
}

CellModelParameters cell() {
  CellModelParameters p;
  p.StartTemperature = 100;
  p.Seebeck = -85;
  p.HeaterConductance = 9.2e-3;
  p.HeaterResistance = 8170;
  return p;
}

SimulatedBufferedVoltmeter& voltmeter(CrandelBench& bench, int device) {
  return static_cast<SimulatedBufferedVoltmeter&>(*bench.Sim->Instruments[static_cast<size_t>(device)]);
}
SimulatedBufferedVoltmeter& multimeter(CrandelBench& bench) { return voltmeter(bench, Dev_Keithley2001); }

void set_sample(CrandelBench& bench) {
  tSample& s = bench.State().Sample;
  s.Width_mm = 1.5, s.Thickness_mm = 1, s.Length_mm = 5, s.Contact_Dist_mm = 2;
  s.Size_Factor = 2e-3 / 1.5e-3 / 1e-3;
  // Both voltmeters reach the sample through the same thermocouple-wire leads.
  for (int device : {Dev_Keithley2001, Dev_Keithley2182A})
    voltmeter(bench, device).Wiring.LeadSeebeck = {0.07528538, 0.1836105, -0.0005846952, 7.116645e-07};
}

TEST(Seebeck_Cell, ScannerChannelsAnswerWhatIsWiredToThem) {
  CrandelBench bench({}, 5, cell());
  set_sample(bench);
  SimulatedBufferedVoltmeter& sim = multimeter(bench);
  CellModel& m = bench.Model();
  m.P.SampleNoise = 0;
  m.SetHeaterCurrent(1.5);
  bench.Clock.Advance(600000);  // the difference settled
  const Reference r = reference();
  const double hot = m.TemperatureDifference(), block = m.BlockTemperature();
  EXPECT_NEAR(hot, r.hot, 1e-9);
  auto emf = [&](double k) { return SyntheticThermocoupleVoltage(2, k) - SyntheticThermocoupleVoltage(2, block); };
  EXPECT_NEAR(sim.ScannerVolts(4) * 1e6, emf(block + hot), 1e-9);
  EXPECT_NEAR(sim.ScannerVolts(1) * 1e6, emf(block + 0.75 * hot), 1e-9);
  EXPECT_NEAR(sim.ScannerVolts(2) * 1e6, emf(block + 0.25 * hot), 1e-9);
  EXPECT_GT(sim.ScannerVolts(4), sim.ScannerVolts(1));
  // The sample: leads minus sample over the contacts, plus the offset.
  EXPECT_NEAR(sim.ScannerVolts(6) * 1e6, r.dV + m.P.SampleOffset, 1e-9);
  EXPECT_EQ(sim.ScannerVolts(9), 0);  // nothing wired
}

// Method 0 of the dialog's START over the simulators, the low step first and
// the heated step first, the thermovoltage from the multimeter's scanner and
// from the nanovoltmeter: S and the conductivity as the cell holds them.
TEST(Seebeck_Cell, StartRecoversSeebeckAndConductivity) {
  const Reference r = reference();
  struct Case {
    bool heaterFirst;
    int voltageChannel;
  };
  for (const Case& c : {Case{false, Ch_DeltV}, Case{true, Ch_DeltV}, Case{false, Ch_NanoV}}) {
    SCOPED_TRACE(c.heaterFirst);
    SCOPED_TRACE(c.voltageChannel);
    CrandelBench bench({}, 5, cell());
    set_sample(bench);
    TcLoadTable();
    ConnectDevices(true);
    ASSERT_TRUE(InitDevices());
    if (c.heaterFirst) Seebeck.Factor = {1, 0, 0, 0};
    Settings.SeebeckVoltageChannel = c.voltageChannel;
    std::string fast = "0";
    ASSERT_TRUE(SeebeckManualStart("1.5", fast, false, 0));
    ASSERT_TRUE(Seebeck.Steps[0].Done && Seebeck.Steps[1].Done);
    const SeebeckResults& res = Seebeck.R;
    // The low step after the heated one keeps a trace of the decaying difference.
    EXPECT_NEAR(res.dT, r.dT, 0.01 * r.dT);
    EXPECT_NEAR(res.S, r.S, 0.005 * std::fabs(r.S));
    EXPECT_NEAR(res.Lraw, r.Lraw, 0.01 * r.Lraw);
    EXPECT_NEAR(res.L, r.L, 0.01 * r.L);
    EXPECT_NEAR(res.Pcor, r.Pcor, 0.01 * r.Pcor);
    // The lead resistance of the heater is the only difference from the
    // sample's own conductivity (its heat goes into the sample in the cell).
    EXPECT_NEAR(res.Lraw * 8170 / 8070, r.Lsample, 0.01 * r.Lsample);
    EXPECT_LT(res.S, 0);
    EXPECT_GT(res.L, 0);
  }
}

// The evaluation dialog after its START on the simulated cell: the step
// table, the S and L lines in its fields, and a picture of it (kept with
// CRANDEL_KEEP_PICTURES) to look at.
TEST(Seebeck_Cell, PictureOfTheEvaluationDialogAfterAPoint) {
  ui_test::App();
  CrandelBench bench({}, 5, cell());
  set_sample(bench);
  TcLoadTable();
  ConnectDevices(true);
  ASSERT_TRUE(InitDevices());
  Settings.SeebeckVoltageChannel = Ch_DeltV;
  InstallDiffusivityMeasurement();
  TSeebeckDlg dlg;
  QtCrandelView view;
  view.Seeb = &dlg;
  view.Roots.push_back(&dlg);
  SetView(&view);
  dlg.EditH->setText("1.5");
  dlg.EditFastR->setText("0");
  dlg.resize(640, 760);
  dlg.show();
  dlg.btnStartSeb1->click();
  SetView(&bench.View);
  EXPECT_TRUE(Seebeck.Steps[0].Done && Seebeck.Steps[1].Done);
  EXPECT_EQ(dlg.StaticText[5]->text().toStdString().rfind(" S(uV/K): ", 0), 0u) << dlg.StaticText[5]->text().toStdString();
  EXPECT_EQ(dlg.StaticText[6]->text().toStdString().rfind(" L(W/K/m): ", 0), 0u);
  EXPECT_NE(dlg.StaticText[4]->text().toStdString().find("1.50"), std::string::npos);  // the heated step's line
  EXPECT_TRUE(dlg.btnStartSeb1->isEnabled());  // the controls come back
  EXPECT_GT(dlg.ChartSeb->Series(0)->Count(), 10);  // the transient of the diffusivity between the steps
  QApplication::processEvents();
  const QImage shot = dlg.grab().toImage();
  EXPECT_FALSE(shot.isNull());
  const std::string out = (bench.Root / "evaluation_dialog.png").string();
  EXPECT_TRUE(shot.save(QString::fromStdString(out)));
  if (const char* keep = std::getenv("CRANDEL_KEEP_PICTURES")) shot.save(QString(keep) + "/evaluation_dialog.png");
}

}  // namespace
}  // namespace crandel
