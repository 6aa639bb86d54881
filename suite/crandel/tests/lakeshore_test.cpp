// The Lake Shore 336 and 331 on the bench's simulated controllers: the exact
// command texts of ramps, set points, PID and display, the sensor status
// rule of each model, averaging over readings that do not all parse, the
// heater scale, and the simulated control loop moving the cell.
#include <gtest/gtest.h>

#include "suite/crandel/instruments/lakeshore.h"
#include "suite/crandel/tests/bench.h"

namespace crandel {
namespace {

using V = std::vector<std::string>;

TEST(Lake_Shore, CommandTextsOfThe336) {
  CrandelBench bench;
  ASSERT_TRUE(IeeeOpen(13, Lake336.Handle));
  auto* sim = dynamic_cast<SimulatedLakeShore*>(bench.Sim->At(13));
  ASSERT_NE(sim, nullptr);
  struct Case {
    double rate;
    std::string sent;
  };
  for (const Case& c : {Case{0.05, "RAMP 1,0,0.0"}, Case{-12, "RAMP 1,1,10.0"}, Case{0.1, "RAMP 1,1,0.1"}}) {
    sim->Transcript.clear();
    LakeSetRamp(Lake336, 1, c.rate);
    EXPECT_EQ(sim->Transcript, V{c.sent}) << c.rate;
  }
  double p = 0, i = 2000, d = -5;
  sim->Transcript.clear();
  LakeSetPid(Lake336, 1, p, i, d);
  EXPECT_EQ(sim->Transcript, V{"PID 1,0.1,1000.0,0.0"});
  EXPECT_EQ(p, 0.1);  // the caller's values are limited too
  sim->Transcript.clear();
  Lake336SetDisplay(true, false);
  EXPECT_EQ(sim->Transcript, (V{"DISPFLD 2,2,1", "DISPFLD 3,0,3", "DISPFLD 4,0,3", "DISPLAY 4,1,1"}));
  sim->Transcript.clear();
  LakeSetRamp(Lake336, 3, 1.0);  // loops outside 1..2 do nothing
  EXPECT_TRUE(sim->Transcript.empty());
  // Status 1: sensor value 0 without "SRDG?".
  sim->Status[0] = 1;
  double sensor = -1, time = 0;
  EXPECT_EQ(LakeReadSensor(Lake336, 'A', sensor, time), 1);
  EXPECT_EQ(sensor, 0);
  EXPECT_EQ(sim->Transcript.back(), "RDGST? A");
  // Five readings of which two do not parse: the mean of the other three.
  sim->Status[0] = 0;
  sim->KelvinReplies = {"300.0", "x", "302.0", "", "304.0"};
  double mean = 0, dev = 0;
  EXPECT_EQ(Lake336ReadTemperatureAvg('A', mean, dev, time, sensor), 0);
  EXPECT_DOUBLE_EQ(mean, 302.0);
  EXPECT_NEAR(dev, std::sqrt(8.0 / 3.0), 1e-9);
  // Heater 50.0 % at range 2: 5.0.
  sim->Range[1] = 2;
  sim->HeaterPercent = 50.0;
  double heater = 0;
  int range = 0;
  LakeReadHeater(Lake336, 1, heater, range);
  EXPECT_DOUBLE_EQ(heater, 5.0);
  EXPECT_EQ(range, 2);
  // The control loop moves the cell: set point with ramp, then the ramp status.
  Lake336SetRampSetpoint(1, 2.0, 310.0);
  double setpoint = 0, rate = 0;
  LakeReadSetpointRamp(Lake336, 1, setpoint, rate, time);
  EXPECT_DOUBLE_EQ(setpoint, 310.0);
  EXPECT_DOUBLE_EQ(rate, 2.0);  // ramping
  bench.Clock.Advance(10 * 60 * 1000);
  LakeReadSetpointRamp(Lake336, 1, setpoint, rate, time);
  EXPECT_DOUBLE_EQ(rate, 0.0);  // ramp done
  // Not open: nothing is sent, values parse as 0.
  IeeeClose(Lake336.Handle);
  double kelvin = 1;
  LakeReadKelvin(Lake336, 'A', kelvin, time);
  EXPECT_EQ(kelvin, 0);
}

TEST(Lake_Shore, The331DropsFastRampsAndAlwaysAsksTheSensor) {
  CrandelBench bench({"-MeasCell_HTSebBulk"});
  ASSERT_TRUE(IeeeOpen(12, Lake331.Handle));
  auto* sim = dynamic_cast<SimulatedLakeShore*>(bench.Sim->At(12));
  ASSERT_NE(sim, nullptr);
  const int64_t start = bench.Clock.Peek();
  Lake331SetRampSetpoint(2, 15, 300);
  EXPECT_EQ(sim->Transcript.back(), "SETP 2,300.00");
  EXPECT_EQ(sim->Transcript.size(), 1u);  // no ramp command
  EXPECT_GE(bench.Clock.Peek() - start, 1100);  // the send wait, the set point's wait
  sim->Status[0] = 1;
  double sensor = 0, time = 0;
  EXPECT_EQ(LakeReadSensor(Lake331, 'A', sensor, time), 1);
  EXPECT_EQ(sim->Transcript.back(), "SRDG? A");
  EXPECT_GT(sensor, 0);
  sim->HeaterPercent = 40;
  sim->Range[2] = 3;
  double heater = 0;
  int range = 0;
  LakeReadHeater(Lake331, 2, heater, range);
  EXPECT_DOUBLE_EQ(heater, 40.0);
  EXPECT_EQ(Lake331.LastRange, 3);
  EXPECT_EQ(sim->Transcript[sim->Transcript.size() - 2], "RANGE?");
}

}  // namespace
}  // namespace crandel

namespace crandel {
namespace {

TEST(Lake_Shore, AutotuneAsksAndWaitsForTheReadingsToStop) {
  CrandelBench bench;
  ASSERT_TRUE(IeeeOpen(13, Lake336.Handle));
  auto* sim = dynamic_cast<SimulatedLakeShore*>(bench.Sim->At(13));
  std::string tune = "untouched";
  Program_State.ReadingOn = true;
  EXPECT_FALSE(Lake336AutoTune(2, tune));
  EXPECT_TRUE(bench.Prompter.calls.empty());  // not even asked while reading
  Program_State.ReadingOn = false;
  bench.Prompter.dialogAnswers = {morvelan::mrNo};
  EXPECT_FALSE(Lake336AutoTune(2, tune));
  EXPECT_TRUE(sim->Transcript.empty());
  ASSERT_EQ(bench.Prompter.calls.size(), 1u);
  EXPECT_EQ(bench.Prompter.calls[0].text, "AUTOTUNE?");
  EXPECT_EQ(tune, "untouched");
  bench.Prompter.dialogAnswers = {morvelan::mrYes};
  const int64_t start = bench.Clock.Peek();
  EXPECT_TRUE(Lake336AutoTune(1, tune));
  EXPECT_GE(bench.Clock.Peek() - start, 1000);
  EXPECT_EQ(sim->Transcript, (V{"OUTMODE 1,1,1,1", "ATUNE 1,1", "TUNEST?"}));
  EXPECT_EQ(tune, "1,1,0,0");
}

TEST(Lake_Shore, ReadTemperatureTextsNameTheRangeStatus) {
  CrandelBench bench;
  ASSERT_TRUE(IeeeOpen(13, Lake336.Handle));
  auto* sim = dynamic_cast<SimulatedLakeShore*>(bench.Sim->At(13));
  std::string t, s;
  sim->Status[1] = 32;
  Lake336ReadTemperatureTexts('B', t, s);
  EXPECT_EQ(t, "TB=0.00");
  EXPECT_EQ(s.substr(s.find("  [")), "  [32: Temp. overrange]");
  EXPECT_EQ(sim->Transcript.back(), "SRDG? B");  // no temperature asked
  sim->Status[1] = 16;
  Lake336ReadTemperatureTexts('B', t, s);
  EXPECT_EQ(s.substr(s.find("  [")), "  [16: Temp. underrange]");
  sim->Status[1] = 0;
  sim->KelvinReplies = {"77.3456"};
  Lake336ReadTemperatureTexts('B', t, s);
  EXPECT_EQ(t, "TB=77.35");
  EXPECT_EQ(s.substr(0, 3), "SB=");
  EXPECT_EQ(s.substr(s.find("  [")), "  [0]");
}

TEST(Lake_Shore, CommandListCommentsPausesAndMeasurementGuard) {
  CrandelBench bench({"-MeasCell_HTSebBulk"});
  ASSERT_TRUE(IeeeOpen(12, Lake331.Handle));
  auto* sim = dynamic_cast<SimulatedLakeShore*>(bench.Sim->At(12));
  V box{"SETP   2,250  # cold", "", "SETP? 2 #ask", "#stop", "RANGE 3"}, replies{"old"};
  Program_State.MeasurementOn = true;
  EXPECT_FALSE(LakeRunCommands(Lake331, box, 0, false, 200, replies));
  EXPECT_TRUE(sim->Transcript.empty());
  Program_State.MeasurementOn = false;
  Program_State.DevicesInitialized = true;
  const int64_t start = bench.Clock.Peek();
  EXPECT_TRUE(LakeRunCommands(Lake331, box, 0, false, 200, replies));
  EXPECT_FALSE(Program_State.DevicesInitialized);
  EXPECT_EQ(sim->Transcript, (V{"SETP 2,250", "SETP? 2"}));
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0], "+250.000");
  EXPECT_EQ(replies[1].substr(0, 5), "= (1)");
  // Two sends and one reply, each followed by the pause, plus the 331's waits.
  EXPECT_GE(bench.Clock.Peek() - start, 3 * 200 + 2 * 100 + 100);
  EXPECT_EQ(box[0], "SETP   2,250  # cold");  // the box keeps its text
  sim->Transcript.clear();
  LakeRunCommands(Lake331, box, 4, true, 0, replies);
  EXPECT_EQ(sim->Transcript, V{"RANGE 3"});
  EXPECT_TRUE(replies.empty());
}

}  // namespace
}  // namespace crandel
