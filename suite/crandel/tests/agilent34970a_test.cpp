// The Agilent 34970A on the HT-BULK bench: averages (a reading of 1E+38
// fails the set, one reading has no deviation), the error queue, the
// resistance in the no-instrument mode, and the simulated unit's channels.
#include <gtest/gtest.h>

#include <cmath>

#include "suite/crandel/instruments/agilent34970a.h"
#include "suite/crandel/tests/bench.h"

namespace crandel {
namespace {

class Agilent_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(IeeeOpen(9, HP34970A.Handle));
  }
  CrandelBench bench{{"-MeasCell_HTSebBulk"}};
  SimulatedAgilent34970A* unit = dynamic_cast<SimulatedAgilent34970A*>(bench.Sim->At(9));
};

TEST_F(Agilent_Test, AveragesAndTheirLimits) {
  double mean = -1, dev = -1, time = 0;
  unit->Replies = {"+1.0E-03,+1.0E-03,+1.0E-03,+1.0E+38,+1.0E-03,+1.0E-03"};
  EXPECT_FALSE(HP34970AReadAverage(1, mean, dev, time));
  EXPECT_EQ(mean, 0);
  EXPECT_EQ(dev, 0);
  unit->Replies = {"+2.50000000E-03,x"};
  EXPECT_TRUE(HP34970AReadAverage(1, mean, dev, time));
  EXPECT_DOUBLE_EQ(mean, 2.5e-3);
  EXPECT_EQ(dev, 0);
  EXPECT_EQ(HP34970A.ReadingsUsed, 1);
  EXPECT_EQ(unit->Transcript[unit->Transcript.size() - 2], "TRIG:COUN 6");
  // Another unit than 1: no traffic.
  unit->Transcript.clear();
  std::string reply;
  EXPECT_FALSE(HP34970AQuery(2, "READ?", reply));
  EXPECT_TRUE(unit->Transcript.empty());
  // The channel reading of the simulated unit: the cell's block in degC after the thermocouple set-up.
  HP34970AConfigureThermocouple(1, 101);
  EXPECT_TRUE(HP34970AReadChannel(101, mean, dev, time));
  EXPECT_NEAR(mean, bench.Model().BlockTemperature() - 273.15, 1e-6);
  EXPECT_EQ(HP34970A.ReadingsUsed, 6);
}

TEST_F(Agilent_Test, ErrorsAndResistance) {
  EXPECT_EQ(HP34970AReadErrors(1), 0);
  EXPECT_TRUE(morvelan::PendingMessages().empty());
  unit->ErrorQueue = {"-221,\"Settings conflict\""};
  EXPECT_EQ(HP34970AReadErrors(1), 1);
  EXPECT_EQ(morvelan::PendingMessages().back(), "HP34970A(1): -221,\"Settings conflict\"");
  morvelan::ClearMessages();
  // The two-point resistance of the simulated sample, the channel a DC voltage channel again.
  const double ohms = HP34970AMeasureResistance(110);
  EXPECT_NEAR(ohms, bench.Model().SampleResistance(), 1e-6);
  EXPECT_EQ(unit->Mode, "VOLT");
  EXPECT_EQ(unit->Transcript.back(), "SENS:VOLT:NPLC 2,(@110)");
  // Without instruments: a power of ten from 1 to 1e9.
  bench.State().NoInstrumentMode = true;
  const double r = HP34970AMeasureResistance(110);
  const double exponent = std::log10(r);
  EXPECT_EQ(exponent, std::round(exponent));
  EXPECT_GE(exponent, 0);
  EXPECT_LE(exponent, 9);
}

}  // namespace
}  // namespace crandel
