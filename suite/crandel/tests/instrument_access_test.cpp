// The instrument access pattern on the simulator bus: connection lines, the
// error-queue drain and its limit, the handle threshold, the waits, and the
// command notes of Device.ini.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include "suite/common/messages.h"
#include "suite/common/suite_clock.h"
#include "suite/crandel/bus/ieee_bus.h"
#include "suite/crandel/bus/instrument_access.h"
#include "suite/crandel/bus/simulator_bus.h"
#include "suite/crandel/control/crandel_state.h"

namespace crandel {
namespace {

class Instrument_Access_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    IeeeBus.reset();
    Program_State.reset();
    morvelan::ClearMessages();
    bus.Attach(16, &meter);
    IeeeBus.Backend = &bus;
    d.Address = 16;
    d.ErrorPrefix = "K2001: ";
    d.ReadErrorText = "K2001 read error";
  }
  void TearDown() override {
    morvelan::ClearMessages();
    IeeeBus.reset();
  }
  morvelan::VirtualClock clock{1};
  morvelan::ClockScope scope{clock};
  SimulatorBus bus;
  SimulatedInstrument meter{"KEITHLEY INSTRUMENTS INC.,MODEL 2001,0,B17"};
  InstrumentAccess d;
};

TEST_F(Instrument_Access_Test, ConnectAndDrainErrors) {
  std::vector<std::string> box;
  EXPECT_FALSE(InstrumentSend(d, "*RST"));  // not open yet: no traffic
  EXPECT_TRUE(meter.Transcript.empty());
  ASSERT_TRUE(InstrumentConnect(d, box));
  EXPECT_EQ(box, (std::vector<std::string>{meter.Identity, "716: 1"}));
  for (int k = 0; k < 3; ++k) meter.ErrorQueue.push_back("-222,\"Data out of range\"");
  InstrumentErrorQueue(d);
  EXPECT_EQ(morvelan::PendingMessages().size(), 3u);
  EXPECT_EQ(morvelan::PendingMessages()[0], "K2001: -222,\"Data out of range\"");
  morvelan::ClearMessages();
  for (int k = 0; k < 12; ++k) meter.ErrorQueue.push_back("-100,\"Command error\"");
  InstrumentErrorQueue(d);
  const std::vector<std::string> pending = morvelan::PendingMessages();
  ASSERT_EQ(pending.size(), 10u);
  EXPECT_EQ(pending.back(), "Errors more than 9");
  morvelan::ClearMessages();
  meter.FailNextRead = SimulatedInstrument::Failure::NoAnswer;
  InstrumentErrorQueue(d);
  EXPECT_EQ(morvelan::PendingMessages(), (std::vector<std::string>{"K2001 read error"}));
  // The waits of the driver pass on the clock.
  d.SendWaitMs = 500;
  d.ReadWaitMs = 250;
  const int64_t before = clock.Peek();
  std::string reply;
  EXPECT_TRUE(InstrumentQuery(d, "*IDN?", reply));
  EXPECT_GE(clock.Peek() - before, 750);
  EXPECT_LE(clock.Peek() - before, 770);
}

TEST_F(Instrument_Access_Test, UnansweredConnectionClosesTheHandle) {
  std::vector<std::string> box;
  d.Address = 9;  // nobody there
  EXPECT_FALSE(InstrumentConnect(d, box));
  EXPECT_EQ(d.Handle, -1);
  ASSERT_EQ(box.size(), 1u);
  EXPECT_EQ(box[0].substr(0, 4), "709:");
  EXPECT_TRUE(box[0].ends_with(" Not Connected"));
}

// A meter whose "READ?" answer takes two lines of the reply box.
class Two_Line_Meter : public SimulatedInstrument {
 public:
  Two_Line_Meter() : SimulatedInstrument("METER") {}
  std::optional<std::string> Respond(const std::string& command) override {
    if (command == "READ?") return std::string("+1.25E-3\r\n+1.30E-3");
    return SimulatedInstrument::Respond(command);
  }
};

TEST_F(Instrument_Access_Test, ManualCommandsRunFromTheCaret) {
  Two_Line_Meter two;
  bus.Attach(9, &two);
  InstrumentAccess m;
  m.Address = 9;
  std::vector<std::string> box;
  ASSERT_TRUE(InstrumentConnect(m, box));
  m.ReadWaitMs = 10;
  std::vector<std::string> commands = {"*RST", "*CLS", "", "READ?", "*IDN?", "# stop here", "*RST"};
  std::vector<std::string> replies = {"old"};
  std::vector<std::string> shown;  // the line in handling, seen from the message loop
  morvelan::SetProcessMessagesHook([&] {
    for (const std::string& c : commands)
      if (c.rfind("=> ", 0) == 0) shown.push_back(c);
  });
  std::vector<bool> buttons;
  two.Transcript.clear();
  RunManualCommands(m, commands, 1, replies, [&](bool on) { buttons.push_back(on); });
  morvelan::SetProcessMessagesHook(nullptr);
  EXPECT_EQ(two.Transcript, (std::vector<std::string>{"*CLS", "READ?", "*IDN?"}));
  ASSERT_EQ(replies.size(), 5u);
  EXPECT_EQ(replies[0], "+1.25E-3");
  EXPECT_EQ(replies[1], "+1.30E-3");
  EXPECT_EQ(replies[2].substr(0, 6), "= (2) ");
  EXPECT_EQ(replies[3], "METER");
  EXPECT_EQ(replies[4].substr(0, 6), "= (1) ");
  // The read time, "%4.3f" seconds: the read's wait of 10 ms and a few clock steps.
  const double seconds = std::stod(replies[4].substr(6));
  EXPECT_GE(seconds, 0.010);
  EXPECT_LT(seconds, 0.020);
  EXPECT_EQ(replies[4].substr(replies[4].size() - 7), "s =====");
  // Lines are restored; the message loop ran after each line, not while it was shown.
  EXPECT_EQ(commands[3], "READ?");
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(buttons, (std::vector<bool>{false, true}));
}

TEST(Device_Notes, LinesOfTheDevicesSection) {
  const std::filesystem::path ini = std::filesystem::temp_directory_path() / ("device_" + std::to_string(::getpid()) + ".ini");
  std::ofstream(ini) << "[Keithley 2400 Current Source]\r\n:OUTP ON\r\n[Keithley 2001 Multimeter]\r\n*RST\r\n"
                     << ":SENS:FUNC 'VOLT:DC'\r\n\r\n[LakeShore 336]\r\nKRDG? A\r\n";
  EXPECT_EQ(DeviceCommandNotes(ini.string(), DeviceNames[0]),
            (std::vector<std::string>{"*RST", ":SENS:FUNC 'VOLT:DC'", ""}));
  EXPECT_TRUE(DeviceCommandNotes(ini.string(), "CryoMagnet CS-4").empty());
  std::filesystem::remove(ini);
  EXPECT_TRUE(DeviceCommandNotes(ini.string(), DeviceNames[0]).empty());
}

}  // namespace
}  // namespace crandel
