// Instrument connection and initialisation, set-points and the reading loop
// on the bench's simulators: the initialisation commands against golden
// lists written from the sequences, the instrument labels, the connection
// edge cases, the desired-gradient law, the set-point rules and the pauses
// and stops of reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "suite/common/pascal_format.h"
#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/connection.h"
#include "suite/crandel/control/reading_cycle.h"
#include "suite/crandel/control/reading_loop.h"
#include "suite/crandel/control/setpoints.h"
#include "suite/crandel/control/stab_limits.h"
#include "suite/crandel/control/timed_question.h"
#include "suite/crandel/tests/bench.h"

namespace crandel {
namespace {

using V = std::vector<std::string>;

// Gives the golden file as one string per line, without the line ends, so it compares directly
// with a simulator's Transcript. A file that cannot be opened gives an empty list, which then
// fails against any transcript that holds commands.
V golden(const std::string& name) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/" + name);
  V lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Reads the whole log of this bench's own data directory. A log that is absent reads as an empty
// string, so the searches for its lines fail instead of throwing.
std::string log_text(CrandelBench& bench) {
  std::ifstream in(bench.Root / "data" / "Crandel.log");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Searches from the newest entry back, because a label is rewritten as the connection proceeds and
// its final state is what counts. The pointer refers into view.Entries, so use it before the view
// records more or is cleared. A nullptr means the item was never written, which the film case
// below relies on.
const RecorderView::Entry* last(const RecorderView& view, const std::string& item) {
  for (auto e = view.Entries.rbegin(); e != view.Entries.rend(); ++e)
    if (e->item == item) return &*e;
  return nullptr;
}

TEST(Connection, InitialisationCommandsPerCell) {
  {
    CrandelBench bench;
    ConnectDevices(true);
    auto* lake = bench.Sim->At(13);
    // Connecting already sends commands to the instrument; clearing here leaves only those of the
    // initialisation for the comparison.
    lake->Transcript.clear();
    EXPECT_TRUE(InitLakeShore336(false));
    EXPECT_EQ(lake->Transcript, golden("init_lakeshore336_ltbulk.txt"));
  }
  {
    CrandelBench bench({"-MeasCell_LTSSEFilm", "-ssecell2"});
    ConnectDevices(true);
    auto* lake = bench.Sim->At(13);
    lake->Transcript.clear();
    InitLakeShore336(false);
    // Only the last command is compared: with the second cell the sequence ends by assigning curve
    // 24 to input C.
    EXPECT_EQ(lake->Transcript.back(), "INCRV C,24");
  }
  {
    CrandelBench bench({"-MeasCell_HTSebBulk"});
    ConnectDevices(true);
    auto* unit = bench.Sim->At(9);
    unit->Transcript.clear();
    EXPECT_TRUE(InitAgilent34970A(false));
    // Guards the slice below, since begin() + 6 would run past the end of a shorter transcript.
    // Commands after the sixth are left unchecked.
    ASSERT_GE(unit->Transcript.size(), 6u);
    EXPECT_EQ(V(unit->Transcript.begin(), unit->Transcript.begin() + 6), golden("init_agilent34970a_htbulk.txt"));
    auto* lake = bench.Sim->At(12);
    lake->Transcript.clear();
    InitLakeShore331(false);
    // A whole-vector comparison: a missing, additional or reordered command fails, not just a
    // wrong one.
    EXPECT_EQ(lake->Transcript, (V{"CSET 2,A,1,1,2", "CMODE 2,1", "INCRV A,22", "ANALOG  0,3,1,0,0,0,0", "DISPFLD 1,1,1",
                                   "DISPFLD 2,1,2"}));
  }
}

TEST(Connection, LabelsLogAndEdgeCases) {
  CrandelBench bench;
  CrandelState& st = bench.State();
  // Has to be set before connecting. One instrument that does not answer is enough to leave
  // DevicesConnected false, while the nanovoltmeter still gets its handle.
  bench.Sim->At(16)->Silent = true;  // the 2001 does not answer
  ConnectDevices(true);
  EXPECT_FALSE(st.DevicesConnected);
  const int32_t nano = NanoKeit.Access.Handle;
  ASSERT_GT(nano, 0);
  const auto* l07 = last(bench.View, "lbGPIB07");
  ASSERT_NE(l07, nullptr);
  // The label ends with the handle, so the expected text is built from the handle just obtained;
  // the failed instrument below shows -1 in the same place.
  EXPECT_EQ(l07->text, morvelan::FormatText(" Keithley 2182A NanoVoltmeter 707: %d ", nano));
  EXPECT_EQ(l07->colour, Colour_LightGreen);
  const auto* l16 = last(bench.View, "lbGPIB16");
  ASSERT_NE(l16, nullptr);
  EXPECT_EQ(l16->text, " Keithley 2001 Multimeter 716: -1 ");
  EXPECT_EQ(l16->colour, Colour_Failed);
  EXPECT_EQ(MultKeit.Access.Handle, -1);
  const std::string log = log_text(bench);
  EXPECT_NE(log.find("GPIB: simulator"), std::string::npos) << log;
  EXPECT_NE(log.find("USB board: simulator"), std::string::npos) << log;
  // A second connection asks nobody already open again.
  auto* nano_sim = bench.Sim->At(7);
  // The count of requests is enough: a single further query to the open instrument would lengthen
  // the transcript.
  const size_t asked = nano_sim->Transcript.size();
  ConnectDevices(true);
  EXPECT_EQ(nano_sim->Transcript.size(), asked);
  EXPECT_EQ(NanoKeit.Access.Handle, nano);
  // Disconnecting closes the GPIB handles and leaves the board.
  const int32_t card = K8055.CardHandle;
  // Zero is a valid card handle, whereas an open GPIB instrument has a handle above zero.
  ASSERT_GE(card, 0);
  ConnectDevices(false);
  // Anything below 1 counts as closed, so the test does not fix which value a closed GPIB handle
  // takes.
  EXPECT_LT(NanoKeit.Access.Handle, 1);
  EXPECT_LT(Lake336.Handle, 1);
  EXPECT_LT(SourKeit.Access.Handle, 1);
  EXPECT_EQ(K8055.CardHandle, card);
  EXPECT_EQ(last(bench.View, "lbGPIB07")->colour, Colour_Failed);
}

TEST(Connection, MagnetNeedsTheMonitorAndFilmNeedsNoNanovoltmeter) {
  {
    CrandelBench bench({"-magnet"});
    bench.Sim->TM600->Silent = true;
    ConnectDevices(true);
    // The supply itself connects, yet the magnet stays unavailable and channel H is not flagged
    // for stability. A later wait therefore does not depend on a field that the monitor cannot
    // report.
    EXPECT_GT(CryoMagnet.CS4.Handle, 0);
    EXPECT_FALSE(bench.State().MagnetAvailable);
    EXPECT_EQ(last(bench.View, "lbGPIB04")->colour, Colour_Failed);
    EXPECT_FALSE(ChannelDefs[Ch_H].Stab);
  }
  {
    CrandelBench bench({"-magnet"});
    ConnectDevices(true);
    EXPECT_TRUE(bench.State().MagnetAvailable);
    EXPECT_EQ(StabLimits.LastStabilitySet, 2);
    EXPECT_TRUE(ChannelDefs[Ch_H].Stab);
  }
  {
    CrandelBench bench({"-MeasCell_LTSebFilm"});
    // Asks for the nanovoltmeter on purpose: connecting with the film cell must override it,
    // choose Channel_DeltV, and still count as fully connected although that instrument was never
    // tried.
    Settings.deltaV_measured_by_NanoVoltMeter = true;
    ConnectDevices(true);
    EXPECT_EQ(last(bench.View, "lbGPIB07"), nullptr);
    EXPECT_EQ(Settings.SeebeckVoltageChannel, Channel_DeltV);
    EXPECT_TRUE(bench.State().DevicesConnected);
  }
}

TEST(Connection, EurothermDisconnectNeverReachesTheBus) {
  CrandelBench bench({"-MeasCell_HTSebBulk", "-regetherm"});
  ConnectDevices(true);
  // This handle is positive like a GPIB one but goes with the serial port, so disconnecting must
  // close EuroPort and set the handle to -1.
  ASSERT_EQ(Eurotherm.Handle, 2);
  EXPECT_GT(Eurotherm.EuroModel, 0);
  EXPECT_TRUE(EuroPort().Connected());
  ConnectDevices(false);
  EXPECT_EQ(Eurotherm.Handle, -1);
  EXPECT_FALSE(EuroPort().Connected());
}

TEST(Connection, RangeRepliesAndInitDevicesResults) {
  EXPECT_EQ(RangeIndexOfReply("1.000000E+00", Family2182A().Ranges.data()), 3);
  // A reply that is not a number falls back to index 1 instead of failing. The index depends on
  // the family's own table, so each call must pass the matching one.
  EXPECT_EQ(RangeIndexOfReply("abc", Family2182A().Ranges.data()), 1);
  EXPECT_EQ(RangeIndexOfReply("2.000000E+01", Family2001().Ranges.data()), 4);
  {
    CrandelBench bench;
    // In this mode InitDevices succeeds without any ConnectDevices before it.
    bench.State().NoInstrumentMode = true;
    EXPECT_TRUE(InitDevices());
    EXPECT_NE(last(bench.View, "LabelR1")->text.find("Init. devices OK"), std::string::npos);
  }
  {
    CrandelBench bench;
    ConnectDevices(true);
    Connection.InitAlways = true;
    bench.Sim->At(24)->ErrorQueue = {"-113,\"Undefined header\""};
    // Answers for the dialogs that the queued instrument error brings up; how many are used is not
    // checked.
    bench.Prompter.dialogAnswers = {morvelan::mrOk, morvelan::mrOk, morvelan::mrOk};
    EXPECT_FALSE(InitDevices());
    EXPECT_NE(last(bench.View, "LabelR1")->text.find("Init. devices ERROR"), std::string::npos);
    // The flag is set even though InitDevices returned false, so it tells that initialisation was
    // run, not that it succeeded.
    EXPECT_TRUE(bench.State().DevicesInitialized);
  }
}

TEST(Connection, DesiredGradientLaw) {
  CrandelBench bench;
  Connection.GradientLow = 1.0;
  Connection.GradientHigh = 2.0;
  Connection.GradientTempLow = 3;
  Connection.GradientTempHigh = 300;
  GradientLawSetup();
  // The law is linear in the logarithm of temperature: 30 is halfway between 3 and 300 on that
  // scale, giving 1.5. A law linear in temperature would give about 1.09.
  EXPECT_NEAR(DesiredGradient(30), 1.5, 1e-12);
  EXPECT_DOUBLE_EQ(DesiredGradient(0.5), DesiredGradient(1.0));
  Connection.GradientLow = -1;
  GradientLawSetup();
  // The law itself would give -1 at its low end; the result is held at 0.1, so the gradient does
  // not turn negative.
  EXPECT_EQ(DesiredGradient(3), 0.1);
}

TEST(Setpoints, ClampsRampsAndLimits) {
  {
    CrandelBench bench;
    ApplyCellDefaults();
    ConnectDevices(true);
    auto* lake = bench.Sim->At(13);
    lake->Transcript.clear();
    SetControllerSetpoint("Ramp", 0, 400);
    // The requested 400 K is cut to 350 before it is sent, and the status panel shows the value
    // sent, not the one requested.
    EXPECT_NE(std::find(lake->Transcript.begin(), lake->Transcript.end(), "SETP 1,350.00"), lake->Transcript.end());
    EXPECT_EQ(bench.View.Texts("StatusPanel0").back(), "T(K)=350.00");
  }
  {
    CrandelBench bench({"-MeasCell_HTSebBulk"});
    ApplyCellDefaults();
    ConnectDevices(true);
    auto* lake = bench.Sim->At(12);
    lake->Transcript.clear();
    SetControllerSetpoint("", 2, 0);
    // Here the clamp works from below: a request of 0 becomes 270 K, with the ramp switched off
    // and no heater current allowed.
    EXPECT_NE(std::find(lake->Transcript.begin(), lake->Transcript.end(), "SETP 2,270.00"), lake->Transcript.end());
    EXPECT_NE(std::find(lake->Transcript.begin(), lake->Transcript.end(), "RAMP 2,0,0.0"), lake->Transcript.end());
    EXPECT_EQ(Setpoints.HeaterCurrentLimit, 0);
  }
  EXPECT_NEAR(Lake331CurrentLimit(50), 4.04, 0.005);
  // Chained to the line above: the limit for 50, about 4.04, becomes the integer 103, so a change
  // in either conversion shows here.
  EXPECT_EQ(CurrentLimitAnalogValue(Lake331CurrentLimit(50)), 103);
}

TEST(Setpoints, RampStartsJustBelowThePresentTemperature) {
  CellModelParameters model;
  model.StartTemperature = 100;
  CrandelBench bench({}, 1, model);
  ApplyCellDefaults();
  ConnectDevices(true);
  auto* lake = dynamic_cast<SimulatedLakeShore*>(bench.Sim->At(13));
  ASSERT_NE(lake, nullptr);
  // Kept well away from the 100 K of the model, so that a first step to 99.20 can only come from
  // the measured temperature and not from the old set-point.
  lake->Setpoint[1] = 200;
  lake->Transcript.clear();
  SetTemperature(300, 2);
  const V& t = lake->Transcript;
  auto step = std::find(t.begin(), t.end(), "SETP 1,99.20");
  auto target = std::find(t.begin(), t.end(), "SETP 1,300.00");
  ASSERT_NE(step, t.end());
  ASSERT_NE(target, t.end());
  // The order matters because the controller ramps from its present set-point: first the step to
  // 99.20, then the ramp at 2.0, then the target. With the target first, the ramp would have
  // nothing left to cover.
  EXPECT_LT(step, target);
  // The search stops at target and returns it when nothing is found, so this also proves that the
  // ramp command lies between the two set-points.
  EXPECT_NE(std::find(step, target, "RAMP 1,1,2.0"), target);
  // Ramp 0: nothing is read first.
  lake->Transcript.clear();
  SetTemperature(250, 0);
  // rfind with position 0 is a prefix test, so a temperature query for any input is counted.
  EXPECT_EQ(std::count_if(lake->Transcript.begin(), lake->Transcript.end(),
                          [](const std::string& c) { return c.rfind("KRDG?", 0) == 0; }),
            0);
  // A typed "300": set-point 300 K at rate 0.
  bench.Prompter.inputs = {{true, "300"}};
  lake->Transcript.clear();
  AskTemperature();
  EXPECT_NE(std::find(lake->Transcript.begin(), lake->Transcript.end(), "SETP 1,300.00"), lake->Transcript.end());
  EXPECT_NE(std::find(lake->Transcript.begin(), lake->Transcript.end(), "RAMP 1,0,0.0"), lake->Transcript.end());
}

TEST(Reading_Loop, PausesAndStops) {
  CrandelBench bench;
  CrandelState& st = bench.State();
  st.NoInstrumentMode = true;
  st.DevicesInitialized = true;
  // Interval 1000 ms: one wait, no pause text.
  st.ReadingOn = true;
  CycleState.CycleText = " cycle ";
  // Drops the texts written so far, so that the check below sees only this wait.
  bench.View.Entries.clear();
  WaitReadingInterval();
  for (const std::string& t : bench.View.Texts("LabelR2")) EXPECT_EQ(t.find("PAUSE"), std::string::npos);
  // Interval 5000 ms: the pause text, and a stop ends it within 200 ms.
  ReadingLoopState.ReadingInterval = 5000;
  double stopped_at = 0;
  int calls = 0;
  // Stopped a few rounds after the pause text is shown.
  morvelan::SetProcessMessagesHook([&] {
    const V shown = bench.View.Texts("LabelR2");
    // Rounds before the pause text appears, or after the stop, are not counted, so the stop falls
    // inside the pause.
    if (shown.empty() || shown.back().find("PAUSE") == std::string::npos || !st.ReadingOn) return;
    if (++calls == 3) {
      st.ReadingOn = false;
      stopped_at = morvelan::TimeSec();
    }
  });
  const double t0 = morvelan::TimeSec();
  WaitReadingInterval();
  const double end = morvelan::TimeSec();
  // The hook holds references to locals of this test and must not outlive them.
  morvelan::SetProcessMessagesHook(nullptr);
  const V texts = bench.View.Texts("LabelR2");
  ASSERT_GE(texts.size(), 2u);
  // 5000 ms is shown as 5.0s after the cycle text, and the plain cycle text is put back once the
  // wait ends.
  EXPECT_EQ(texts[texts.size() - 2], " cycle  PAUSE:5.0s ");
  EXPECT_EQ(texts.back(), " cycle ");
  ASSERT_GT(stopped_at, 0);
  // The 200 ms allowed for noticing a stop, plus 10 ms of margin.
  EXPECT_LT(end - stopped_at, 0.21);
  EXPECT_LT(end - t0, 5.0);
  // Start while reading returns at once; ESC while idle changes nothing.
  st.ReadingOn = true;
  // If this did not return at once, a second loop would run here with nothing left to stop it.
  ReadingLoop();
  EXPECT_TRUE(st.ReadingOn);
  st.ReadingOn = false;
  bench.View.Entries.clear();
  StopReading();
  EXPECT_FALSE(st.ReadingOn);
  EXPECT_TRUE(bench.View.Texts("LabelR1").empty());
}

TEST(Reading_Loop, StopWhileReadingAndWhileMeasuring) {
  CrandelBench bench;
  CrandelState& st = bench.State();
  st.NoInstrumentMode = true;
  st.DevicesInitialized = true;
  // A stop while only reading: no question, "WAIT", then "READ OFF".
  int calls = 0;
  morvelan::SetProcessMessagesHook([&] {
    // StopReading runs from inside the loop's own message processing, as a button press would. The
    // equality makes it fire once, even though the hook goes on being called.
    if (++calls == 30 && st.ReadingOn) StopReading();
  });
  ReadingLoop();
  morvelan::SetProcessMessagesHook(nullptr);
  EXPECT_FALSE(st.ReadingOn);
  const V r1 = bench.View.Texts("LabelR1");
  ASSERT_GE(r1.size(), 2u);
  EXPECT_NE(r1[r1.size() - 2].find("WAIT"), std::string::npos);
  EXPECT_NE(r1.back().find("READ OFF"), std::string::npos);
  EXPECT_TRUE(bench.Prompter.calls.empty());
  // While measuring the timed question asks; No leaves the run going.
  st.ReadingOn = st.MeasurementOn = true;
  // Clears any earlier answer, so that only the click from the hook below can decide the question.
  TOtazkaDlg.Answer = QuestionAnswer::None;
  // StopReading does not return until the question ends, so the click has to come from the message
  // processing during that wait.
  morvelan::SetProcessMessagesHook([&] { ButtonNoClick(); });
  StopReading();
  morvelan::SetProcessMessagesHook(nullptr);
  EXPECT_TRUE(st.ReadingOn);
  EXPECT_TRUE(st.MeasurementOn);
}

}  // namespace
}  // namespace crandel
