// The evaluation of a Seebeck and thermal-conductivity point: the high
// step chosen by its current, S from the step differences with the wire
// correction, and the loss terms and conductivity against a reference
// written by scripts/references/make-crandel-seebeck-reference.
#include <gtest/gtest.h>

#include <fstream>

#include "suite/crandel/measurement/seebeck.h"
#include "suite/crandel/tests/bench.h"

namespace crandel {
namespace {

void set_steps(int high, double highCurrent, double lowCurrent) {
  SeebeckStep low{}, hot{};
  low.Tab = 100, low.Tup = 0.01, low.Tdn = 0, low.Tht = 0.02, low.dV = 0.3, low.Current = lowCurrent, low.Done = true;
  hot.Tab = 100, hot.Tup = 1.21, hot.Tdn = 0.2, hot.Tht = 2.5, hot.dV = -85.55, hot.Current = highCurrent, hot.Done = true;
  Seebeck.Steps[static_cast<size_t>(high)] = hot;
  Seebeck.Steps[static_cast<size_t>(1 - high)] = low;
}

TEST(Seebeck_Evaluation, HighStepSignAndReference) {
  CrandelBench bench;
  tSample& s = bench.State().Sample;
  s.Width_mm = 1.5, s.Thickness_mm = 1, s.Length_mm = 5, s.Contact_Dist_mm = 2;
  s.Size_Factor = (2e-3) / (1.5e-3) / (1e-3);
  Heater.Current = 2;
  Heater.CorrResistance = 8070;
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/seebeck_point.txt");
  double praw = 0, prad_s = 0, prad_h = 0, pwire = 0, pcor = 0, pnet = 0, lraw = 0, l = 0;
  ASSERT_TRUE(in >> praw >> prad_s >> prad_h >> pwire >> pcor >> pnet >> lraw >> l);
  // The heated step first (heater first) or second: the same S and L.
  struct Case {
    int high;
    double highCurrent, lowCurrent;
  };
  for (const Case& c : {Case{1, 2, 0}, Case{0, 2, 0}, Case{0, 2, 2}}) {
    set_steps(c.high, c.highCurrent, c.lowCurrent);
    EvaluatePoint(true, true);
    const SeebeckResults& r = Seebeck.R;
    SCOPED_TRACE(c.high);
    EXPECT_NEAR(r.dV, -85.85, 1e-12);
    EXPECT_NEAR(r.dT, 1.0, 1e-12);
    EXPECT_NEAR(r.Tabs, 100.7, 1e-12);  // (1.21 + 0.2) / 2 + 100 - (0.01 + 0) / 2
    EXPECT_NEAR(r.S, 85.85 + TcWireSeebeckE(100.7), 1e-9);
    EXPECT_NEAR(r.Praw, praw, 1e-15);
    EXPECT_NEAR(r.PradSample, prad_s, 1e-15);
    EXPECT_NEAR(r.PradHeater, prad_h, 1e-15);
    EXPECT_NEAR(r.Pwire, pwire, 1e-15);
    EXPECT_NEAR(r.Pcor, pcor, 1e-15);
    EXPECT_NEAR(r.Lraw, lraw, 1e-9);
    EXPECT_NEAR(r.L, l, 1e-9);
    EXPECT_GT(r.S, 0);
  }
  // A point without the conductivity keeps no L line and the powers as they were.
  PrepareSeebeckPoint();
  set_steps(1, 2, 0);
  EvaluatePoint(false, true);
  EXPECT_EQ(Seebeck.R.L, 0);
  EXPECT_TRUE(Seebeck.Status[6].empty());
  EXPECT_NE(Seebeck.Status[5].find(" S(uV/K): "), std::string::npos);
  // Zero difference: S is 0, the correction still given.
  double cor = 0;
  EXPECT_EQ(SeebeckFromRatio(5, 0, 300, cor), 0);
  EXPECT_NE(cor, 0);
}

}  // namespace
}  // namespace crandel

#include <QApplication>

#include "suite/crandel/measurement/seebeck_dlg.h"
#include "suite/ui/tests/ui_test_app.h"

namespace crandel {
namespace {

TEST(Seebeck_Evaluation, ManualStartFromTheDialog) {
  ui_test::App();
  CrandelBench bench({}, 5);
  CrandelState& st = bench.State();
  st.NoInstrumentMode = true;
  SeedReadingRandom(21);
  ChannelStats.Maximum_Cycles = 2;
  TSeebeckDlg dlg;
  struct Case {
    std::string typed, written;
    bool box, fast;
  };
  for (const Case& c : {Case{"1200", "800", true, true}, Case{"-5", "0", true, false}, Case{"x", "0", true, false}}) {
    std::string fast = c.typed;
    EXPECT_TRUE(SeebeckManualStart("0.5", fast, c.box, 2)) << c.typed;
    EXPECT_EQ(fast, c.written);
    EXPECT_EQ(Seebeck.FastReading, c.fast);
  }
  std::string fast = "10";
  EXPECT_FALSE(SeebeckManualStart("0", fast, false, 0));  // no current: nothing runs
  dlg.EditH->setText("1.5");
  dlg.btnStartSeb1->click();
  EXPECT_FALSE(st.ReadingOn);
  EXPECT_TRUE(Seebeck.Steps[0].Done && Seebeck.Steps[1].Done);
  EXPECT_FALSE(dlg.StaticText[1]->text().isEmpty());
  EXPECT_NE(dlg.StaticText[5]->text().toStdString().find(" S(uV/K): "), std::string::npos);
}

}  // namespace
}  // namespace crandel
