// The Keithley 2400 source meter and the gradient heater on the simulated
// bus: range and level commands, the heater limit, switching on and off at
// level 0, the read-back arithmetic, the terminal state the dialog's manual
// current follows, and the simulator driving the cell's heater.
#include <gtest/gtest.h>

#include "suite/crandel/instruments/keithley2400.h"
#include "suite/crandel/tests/bench.h"

namespace crandel {
namespace {

class Keithley2400_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    meter = static_cast<SimulatedKeithley2400*>(bench.Sim->Instruments[Dev_Keithley2400].get());
    ASSERT_NE(meter, nullptr);
    ASSERT_TRUE(IeeeOpen(24, SourKeit.Access.Handle));
    HeaterApplyCellDefaults(CellTypeDefaults(bench.State().CellType));
  }
  std::vector<std::string> sent() {
    std::vector<std::string> t;
    t.swap(meter->Transcript);
    return t;
  }
  CrandelBench bench;
  SimulatedKeithley2400* meter = nullptr;
};

TEST_F(Keithley2400_Test, RangeAndLevelCommands) {
  // Numbers by "%2.5g": width 2 pads a single digit, the exponent form
  // below 1e-4 and the point whatever the locale.
  struct Case {
    double ma;
    std::string range, level, label10;
  };
  for (const Case& c : {Case{0, ":SOUR:CURR:RANG  1", ":SOUR:CURR:LEV  0", "In: 0 Set: 0 Range:1000 mA"},
                        Case{1, ":SOUR:CURR:RANG 0.1", ":SOUR:CURR:LEV 0.001", "In: 1 Set: 1 Range:100 mA"},
                        Case{0.5, ":SOUR:CURR:RANG 0.01", ":SOUR:CURR:LEV 0.0005", "In:0.5 Set:0.5 Range:10 mA"},
                        Case{3e-8, ":SOUR:CURR:RANG 1E-9", ":SOUR:CURR:LEV 5E-11", "In:3E-8 Set:5E-8 Range:1E-6 mA"},
                        Case{-2500, ":SOUR:CURR:RANG  1", ":SOUR:CURR:LEV -0.9", "In:-2500 Set:-900 Range:1000 mA"}}) {
    SourKeitSetCurrent(c.ma);
    EXPECT_EQ(sent(), (std::vector<std::string>{c.range, c.level})) << c.ma;
    EXPECT_EQ(SourKeit.Labels["Label6"].Text, c.range);
    EXPECT_EQ(SourKeit.Labels["Label7"].Text, c.level);
    EXPECT_EQ(SourKeit.Labels["Label10"].Text, c.label10);
  }
  // An unopened source meter ignores everything.
  IeeeClose(SourKeit.Access.Handle);
  SourKeitSetCurrent(1);
  double ma = 7;
  EXPECT_FALSE(SourKeitReadCurrent(ma));
  EXPECT_EQ(ma, 0);
  EXPECT_TRUE(sent().empty());
}

TEST_F(Keithley2400_Test, HeaterOnAtLevelZeroLimitedAndOff) {
  ASSERT_EQ(Heater.MaxCurrent, 4);
  meter->LevelAmps = 0.003;  // left from an earlier use
  const double measured = HeaterSetCurrent(true, -7);
  EXPECT_EQ(Heater.SetCurrent, -4);
  EXPECT_EQ(sent(), (std::vector<std::string>{":ROUT:TERM REAR", ":SENS:FUNC \"VOLT:DC\"", ":SENS:VOLT:PROT 20",
                                              ":SOUR:CURR:LEV  0", ":OUTP ON", ":SOUR:CURR:RANG 0.1",
                                              ":SOUR:CURR:LEV -0.004", "READ?"}));
  EXPECT_NEAR(measured, -4, 1e-9);
  EXPECT_TRUE(Heater.OutputOn);
  EXPECT_EQ(SourKeit.Terminals, SourKeitTerminals::Rear);
  EXPECT_NEAR(bench.Model().HeaterCurrent(), -4, 1e-9);  // the simulator drives the cell
  EXPECT_EQ(Heater.Labels["Label1"].Text, " -4 mA ON ");
  EXPECT_EQ(Heater.Labels["Label1"].Background, Colour_LightGreen);
  EXPECT_EQ(bench.View.Texts("StatusPanel2").back(), "H(mA)=-4.00");
  // A second call does not switch on again.
  HeaterSetCurrent(true, 2);
  EXPECT_EQ(sent(), (std::vector<std::string>{":SOUR:CURR:RANG 0.1", ":SOUR:CURR:LEV 0.002", "READ?"}));
  HeaterOff();
  EXPECT_EQ(sent(), (std::vector<std::string>{":SOUR:CURR:LEV  0", ":OUTP OFF"}));
  EXPECT_FALSE(Heater.OutputOn);
  EXPECT_EQ(bench.Model().HeaterCurrent(), 0);
  EXPECT_EQ(meter->LevelAmps, 0);
  EXPECT_EQ(Heater.Labels["Label1"].Background, Colour_Highlight);
  EXPECT_EQ(bench.View.Texts("StatusPanel2").back(), "H(mA)=0.00");
}

TEST_F(Keithley2400_Test, ReadBackArithmetic) {
  meter->Replies = {"+2.000000E+00,+2.400000E-04,+9.910000E+37,+1.0E+00,+0.0E+00"};
  HeaterReadPower();
  EXPECT_NEAR(Heater.RawResistance, 8333.333333, 1e-5);
  EXPECT_NEAR(Heater.CorrResistance, 8233.333333, 1e-5);
  EXPECT_NEAR(Heater.Power, 0.485830, 1e-6);
  EXPECT_NEAR(Heater.PowerVI, 0.48, 1e-12);
  EXPECT_EQ(Heater.Labels["Label3"].Text, " R,Heater,raw(Ohm)=8333.33 ");
  EXPECT_EQ(Heater.Labels["Label6"].Text, " P,Heater(mW)=0.486 / 0.480 ");
  EXPECT_EQ(bench.View.Texts("LabelRHeater").back(), " R(Ohm)=8333.3 P(mW)=0.486");
  EXPECT_EQ(bench.View.Texts("LabelHeater").back(), " I,Heater(mA)=0.24 ON ");
  // No current: no resistance, no power, no "ON".
  bench.View.Entries.clear();
  meter->Replies = {"+1.000000E-03,+5.000000E-07,+9.91E+37,+1.0E+00,+0.0E+00"};
  HeaterReadPower();
  EXPECT_EQ(Heater.CorrResistance, 0);
  EXPECT_EQ(Heater.Power, 0);
  EXPECT_TRUE(bench.View.Texts("LabelHeater").empty());
  // Implausible or broken read-backs change nothing.
  for (const char* bad : {"+1.5E+02,+1.0E-03,0,0,0", "x,1E-3,0,0,0", "1.0"}) {
    meter->Replies = {bad};
    HeaterReadPower();
    EXPECT_EQ(Heater.Voltage, 1e-3) << bad;
  }
  double ma = 0;
  meter->Replies = {"+1.0E+00,+2.5E-03,0,0,0"};
  EXPECT_TRUE(SourKeitReadCurrent(ma));
  EXPECT_NEAR(ma, 2.5, 1e-12);
}

TEST_F(Keithley2400_Test, DialogCurrentFollowsTerminalState) {
  SourKeitSelectTerminals(false);
  EXPECT_EQ(SourKeit.Labels["GroupFrontRear"].Text, " FRONT ");
  sent();
  ASSERT_TRUE(SourKeitDlgSourceCurrent(10));
  EXPECT_EQ(sent(), (std::vector<std::string>{":SOUR:CURR:RANG  1", ":SOUR:CURR:LEV 0.01"}));
  SourKeitSelectTerminals(true);
  EXPECT_EQ(SourKeit.Labels["GroupFrontRear"].Text, " REAR  ");
  sent();
  ASSERT_TRUE(SourKeitDlgSourceCurrent(10));
  EXPECT_EQ(sent(), (std::vector<std::string>{":SOUR:CURR:RANG 0.1", ":SOUR:CURR:LEV 0.004"}));
  // Whoever selects the terminals, the driver knows it.
  SourKeitSend(":rout:term   front");
  EXPECT_EQ(SourKeit.Terminals, SourKeitTerminals::Front);
  bench.State().MeasurementOn = true;
  EXPECT_FALSE(SourKeitDlgSourceCurrent(1));
  EXPECT_FALSE(SourKeitDlgCompliance(5));
  bench.State().MeasurementOn = false;
  EXPECT_FALSE(SourKeitDlgCompliance(21.5));
  sent();
  EXPECT_TRUE(SourKeitDlgCompliance(12.5));
  EXPECT_EQ(sent(), (std::vector<std::string>{":SENS:VOLT:PROT 12.500000", ":SENS:VOLT:PROT?"}));
  EXPECT_EQ(SourKeit.Labels["Label12"].Text, "Compliance(V): +1.250000E+01");
}

TEST_F(Keithley2400_Test, DialogReadOutputAndErrors) {
  meter->Replies = {"+1.000000E+00,+2.000000E-03,+9.91E+37,+1.2E+01,+1.0E+00"};
  SourKeitDlgRead();
  EXPECT_EQ(SourKeit.Labels["Label11"].Text, " OUTPUT ON  ");
  EXPECT_EQ(SourKeit.Labels["Label1"].Text, "V=+1.000000E+00");
  EXPECT_EQ(SourKeit.Labels["Label5"].Text, "S=+1.0E+00");
  EXPECT_EQ(SourKeit.Labels["Label8"].Text, "R=500");
  EXPECT_EQ(SourKeit.Labels["Label9"].Text, "W=0.002");
  meter->Replies = {"+1.0E+00,+0.0E+00,0,0,0"};
  SourKeitDlgRead();
  EXPECT_EQ(SourKeit.Labels["Label8"].Text, "R");
  EXPECT_FALSE(SourKeitSetOutput(false));
  EXPECT_EQ(SourKeit.Labels["Label11"].Text, " OUTPUT OFF ");
  meter->ErrorQueue = {"-113,\"Undefined header\""};
  EXPECT_TRUE(SourKeitReadErrors());
  EXPECT_EQ(morvelan::PendingMessages().back(), "SourKeit2400: -113,\"Undefined header\"");
  morvelan::ClearMessages();
  EXPECT_FALSE(SourKeitReadErrors());
}

TEST_F(Keithley2400_Test, CellDefaults) {
  bench.State().CellType = Cell_HT_Bulk;
  HeaterApplyCellDefaults(CellTypeDefaults(Cell_HT_Bulk));
  EXPECT_EQ(Heater.MaxCurrent, 500);
  EXPECT_EQ(Heater.Compliance, 12);
  EXPECT_EQ(Heater.CorrResistance, 12);
  HeaterApplyCellDefaults(CellTypeDefaults(Cell_LT_Bulk));
  EXPECT_EQ(Heater.CorrResistance, 8070);
}

}  // namespace
}  // namespace crandel
