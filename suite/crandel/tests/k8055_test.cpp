// The K8055 board against the bench's simulated board and its call log, and
// the refrigerator's rules on the virtual clock with the recording view.
#include <gtest/gtest.h>

#include "suite/crandel/instruments/k8055.h"
#include "suite/crandel/tests/bench.h"

namespace crandel {
namespace {

TEST(K8055_Board, ConnectWritesAndAnalogOutputs) {
  CrandelBench bench;
  SimulatedBoard& board = *bench.Sim->Board;
  ASSERT_EQ(K8055.Backend, &board);
  struct Case {
    bool sk5, sk6;
    int32_t card_asked, opened;
  };
  for (const Case& c : {Case{true, false, -1, 2}, Case{false, false, -1, 3}, Case{true, true, 7, 0}}) {
    K8055.SK5 = c.sk5;
    K8055.SK6 = c.sk6;
    EXPECT_EQ(K8055Connect(c.card_asked), c.opened);
    EXPECT_EQ(board.Calls.back(), "OpenDevice " + std::to_string(c.opened));
  }
  EXPECT_EQ(K8055Connect(1), 1);
  EXPECT_FALSE(K8055.SK5);
  EXPECT_TRUE(K8055.SK6);
  EXPECT_EQ(K8055.Label12, "Card 1 connected");
  board.CardsPresent[3] = false;
  EXPECT_EQ(K8055Connect(3), -1);
  EXPECT_EQ(K8055.Label12, "Card 3 not found");

  board.Calls.clear();
  EXPECT_TRUE(K8055SetAnalogOutput(1, 200));
  EXPECT_EQ(K8055.Sliders[1], 55);
  EXPECT_EQ(board.Analog[1], 200);
  EXPECT_FALSE(K8055SetAnalogOutput(3, 10));
  EXPECT_FALSE(K8055SetAnalogOutput(1, 256));
  EXPECT_EQ(board.Calls, std::vector<std::string>{"OutputAnalogChannel 1 200"});

  board.Calls.clear();
  EXPECT_TRUE(K8055WriteDigital(5));
  EXPECT_EQ(board.Calls, std::vector<std::string>{"WriteAllDigital 5"});  // one write, no echo of the boxes
  const std::array<bool, 9> boxes{false, true, false, true, false, false, false, false, false};
  EXPECT_EQ(K8055.OutputBoxes, boxes);
  K8055.Updating = true;
  EXPECT_FALSE(K8055WriteDigital(1));
  K8055.Updating = false;
  // A click on a box writes the byte of all eight boxes.
  K8055OutputBoxClicked(8, true);
  EXPECT_EQ(board.Calls.back(), "WriteAllDigital 133");
}

TEST(K8055_Board, RunningLightNeverTouchesTheRefrigeratorRelays) {
  CrandelBench bench;
  SimulatedBoard& board = *bench.Sim->Board;
  K8055SetChannel(1);
  K8055SetChannel(2);  // the refrigerator is on
  board.Calls.clear();
  morvelan::TTimer timer2(50, [] { K8055RunningLightStep(); }, true);
  morvelan::WaitMsProcess(2000);
  timer2.SetEnabled(false);
  ASSERT_GT(board.Calls.size(), 60u);  // about 40 steps of two calls
  for (const std::string& call : board.Calls) {
    EXPECT_NE(call, "ClearDigitalChannel 1");
    EXPECT_NE(call, "ClearDigitalChannel 2");
    EXPECT_NE(call.rfind("WriteAllDigital", 0), 0u);
  }
  EXPECT_EQ(board.Outputs & 3, 3);
  EXPECT_NE(std::find(board.Calls.begin(), board.Calls.end(), "SetDigitalChannel 8"), board.Calls.end());
}

TEST(K8055_Board, Timer1ShowsTheCountersOnlyWhereMessagesFlow) {
  CrandelBench bench;
  bench.Sim->Board->VacuumReading = 77;
  morvelan::TTimer timer1(100, [] { K8055Timer1Read(); }, true);
  morvelan::WaitMs(1000);  // a busy wait: no timer
  EXPECT_EQ(K8055.Counters[1], "");
  morvelan::WaitMsProcess(1000);
  EXPECT_FALSE(K8055.Counters[1].empty());
  EXPECT_GE(std::stoi(K8055.Counters[1]), 10);
  EXPECT_EQ(K8055.AnalogLabels[2], " 77");
}

TEST(Refrigerator, RulesOfSwitchingOn) {
  CrandelBench bench;
  SimulatedBoard& board = *bench.Sim->Board;
  // NEVER ON: "ON" and RefrSwitchOn do nothing; ticking the box switches off.
  K8055SetChannel(1);
  K8055SetChannel(2);
  Refrigerator.NeverOnBox = true;
  RefrApplyNeverOn();
  EXPECT_EQ(board.Outputs & 3, 0);
  EXPECT_EQ(bench.View.Texts("LabelCooling").back(), " Cooling Mode: NEVER ON ");
  board.Calls.clear();
  RefrSwitchOn();
  RefrButtonOnClick();
  EXPECT_TRUE(board.Calls.empty());
  EXPECT_TRUE(bench.Prompter.calls.empty());
  // A field above the critical one with the magnet available: nothing, not even a question.
  Refrigerator.NeverOnBox = false;
  RefrApplyNeverOn();
  bench.State().MagnetAvailable = true;
  bench.State().Hooks.ReadMagnetChannel = [] { return -0.9; };
  RefrButtonOnClick();
  EXPECT_TRUE(bench.Prompter.calls.empty());
  EXPECT_EQ(board.Outputs & 3, 0);
  // Below it the question is asked; Yes switches on, and cooling is reported after the cell's delay.
  bench.State().Hooks.ReadMagnetChannel = [] { return 0.1; };
  bench.Prompter.dialogAnswers.push_back(morvelan::mrYes);
  RefrButtonOnClick();
  ASSERT_EQ(bench.Prompter.calls.size(), 1u);
  EXPECT_EQ(bench.Prompter.calls[0].text, "Switch ON refrigerator?");
  EXPECT_EQ(board.Outputs & 3, 3);
  EXPECT_EQ(bench.View.Texts("LabelCoolONOFF").back(), " Cooling OFF ");  // not yet cooling
  EXPECT_FALSE(Refrigerator.Label3.empty());
  bench.Clock.Advance(31000);
  RefrButtonReadClick();
  EXPECT_EQ(bench.View.Texts("LabelCoolONOFF").back(), " Cooling ON ");
  EXPECT_EQ(bench.View.Entries.back().item, "LabelCooling");
  EXPECT_EQ(Refrigerator.Caption, " Cooling ON ");
  bool green = false;
  for (const auto& e : bench.View.Entries)
    if (e.item == "LabelCoolONOFF" && e.text == " Cooling ON ") green = e.colour == 0xD9FFD9;
  EXPECT_TRUE(green);
  // Blocked by the field: nothing.
  RefrButtonOffClick();
  Refrigerator.RefrBlockedByField = true;
  board.Calls.clear();
  RefrSwitchOn();
  EXPECT_TRUE(board.Calls.empty());
}

}  // namespace
}  // namespace crandel
