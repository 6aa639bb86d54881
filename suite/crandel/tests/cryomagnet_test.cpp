// The CS-4 and TM-600 on the bench: the field routine's exact commands, the
// warm-magnet refusal (also when the monitor does not answer), the simulated
// supply's sweep in clock time, the monitor's readings and the rate dialog.
#include <gtest/gtest.h>

#include "suite/crandel/instruments/cryomagnet.h"
#include "suite/crandel/tests/bench.h"

namespace crandel {
namespace {

class Cryomagnet_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(cs4, nullptr);
    ASSERT_NE(tm600, nullptr);
    ASSERT_TRUE(IeeeOpen(4, CryoMagnet.CS4.Handle));
    ASSERT_TRUE(IeeeOpen(1, CryoMagnet.TM600.Handle));
  }
  CrandelBench bench{{"-magnet"}};
  SimulatedCS4* cs4 = dynamic_cast<SimulatedCS4*>(bench.Sim->At(4));
  SimulatedTM600* tm600 = dynamic_cast<SimulatedTM600*>(bench.Sim->At(1));
};

TEST_F(Cryomagnet_Test, SetFieldSendsTheLimitsAndTheSweep) {
  using V = std::vector<std::string>;
  struct Case {
    double field;
    V commands;
  };
  for (const Case& c : {
           Case{0.8, {"ULIM?", "LLIM?", "IOUT?", "ULIM 0.8000", "LLIM 0.0000", "SWEEP UP FAST", "ULIM?", "LLIM?"}},
           Case{0.2, {"ULIM?", "LLIM?", "IOUT?", "ULIM 1.0000", "LLIM 0.2000", "SWEEP DOWN FAST", "ULIM?", "LLIM?"}},
           Case{5.0, {"ULIM?", "LLIM?", "IOUT?", "ULIM 4.6000", "LLIM 0.0000", "SWEEP UP FAST", "ULIM?", "LLIM?"}},
           Case{-7, {"ULIM?", "LLIM?", "IOUT?", "ULIM 1.0000", "LLIM -4.6000", "SWEEP DOWN FAST", "ULIM?", "LLIM?"}},
       }) {
    cs4->UpperLimit = 1.0;
    cs4->LowerLimit = 0.0;
    cs4->SweepMode = "PAUSE";
    cs4->SetOutput(0.5);
    cs4->Transcript.clear();
    tm600->Transcript.clear();
    CS4SetField(c.field);
    EXPECT_EQ(cs4->Transcript, c.commands) << c.field;
    EXPECT_EQ(tm600->Transcript, (V{"MEAS? 1", "MEAS? 2"}));
  }
  EXPECT_NEAR(CryoMagnet.TM600Temperatures[2], 3.05, 1e-9);
}

TEST_F(Cryomagnet_Test, WarmOrSilentMagnetOnlyPauses) {
  using V = std::vector<std::string>;
  tm600->WarmUp(1.05);  // channel 2 at 4.1 K, above 3.7 K
  CS4SetField(1.0);
  EXPECT_EQ(cs4->Transcript, V{"SWEEP ZERO PAUSE"});
  EXPECT_TRUE(morvelan::PendingMessages().empty());
  // An open monitor that does not answer counts as warm.
  tm600->WarmUp(0);
  tm600->Silent = true;
  cs4->Transcript.clear();
  CS4SetField(1.0);
  EXPECT_EQ(cs4->Transcript, V{"SWEEP ZERO PAUSE"});
  EXPECT_EQ(morvelan::PendingMessages().size(), 1u);
  // A monitor that is not open: temperatures 0, the field is set.
  IeeeClose(CryoMagnet.TM600.Handle);
  cs4->Transcript.clear();
  CS4SetField(1.0);
  EXPECT_EQ(CryoMagnet.TM600Temperatures[2], 0);
  ASSERT_GE(cs4->Transcript.size(), 6u);
  EXPECT_EQ(cs4->Transcript[5], "SWEEP UP FAST");
}

TEST_F(Cryomagnet_Test, SimulatedSupplySweepsAtItsFastRateAndStops) {
  CS4SetField(1.0);  // from 0 at 0.2 A/s x 0.0612 T/A: 81.7 s
  bench.Clock.Advance(60000);
  EXPECT_LT(cs4->Output(), 1.0);
  EXPECT_GT(cs4->Output(), 0.7);
  bench.Clock.Advance(25000);
  EXPECT_DOUBLE_EQ(cs4->Output(), 1.0);
  bench.Clock.Advance(600000);
  EXPECT_DOUBLE_EQ(cs4->Output(), 1.0);
  EXPECT_DOUBLE_EQ(bench.Model().Field(), 1.0);
  std::string reply;
  ASSERT_TRUE(CS4Send("IOUT?"));
  ASSERT_TRUE(CS4Read(reply));
  EXPECT_EQ(reply, "1.0000 T");
}

TEST_F(Cryomagnet_Test, MonitorReadingsAndRates) {
  tm600->WarmUp(1.235);  // channel 1: "  4.235 K"
  EXPECT_DOUBLE_EQ(TM600ReadChannel1(), 4.235);
  tm600->FailNextRead = SimulatedInstrument::Failure::Garbled;
  EXPECT_EQ(TM600ReadChannel1(), -1);
  EXPECT_EQ(CS4SendRateFast("-0.05"), "0.01224");
  EXPECT_EQ(cs4->Transcript[cs4->Transcript.size() - 6], "RATE 3 0.2000");
  EXPECT_EQ(CryoMagnet.lbRates1, "[0]0.00306 [1]0.00612 T/s");
  EXPECT_EQ(CryoMagnet.lbRates2, "[2]0.00918 [3]0.01224 T/s");
  EXPECT_EQ(CryoMagnet.lbRateA, "0.2000 A/s");
  // Limits outside 4.6 T or crossed are not sent, but read back.
  cs4->Transcript.clear();
  CS4SendLimits("5", "0");
  CS4SendLimits("1", "2");
  EXPECT_EQ(cs4->Transcript, (std::vector<std::string>{"ULIM?", "LLIM?", "ULIM?", "LLIM?"}));
  // The command memo waits for reading to stop and asks for a new initialisation.
  bench.State().DevicesInitialized = true;
  bench.State().ReadingOn = true;
  EXPECT_FALSE(CS4CommandMemoAllowed());
  EXPECT_TRUE(bench.State().DevicesInitialized);
  bench.State().ReadingOn = false;
  EXPECT_TRUE(CS4CommandMemoAllowed());
  EXPECT_FALSE(bench.State().DevicesInitialized);
}

}  // namespace
}  // namespace crandel
