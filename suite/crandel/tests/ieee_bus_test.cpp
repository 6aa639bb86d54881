// The instrument bus layer through a fake backend that records every library
// call: handle slots and counters, reply trimming under either library, NI
// timeouts, re-opening, the no-instrument mode, the NI error report and the
// refused over-long command.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "suite/common/morv_ini.h"
#include "suite/common/suite_clock.h"
#include "suite/common/system_helpers.h"
#include "suite/crandel/bus/ieee_bus.h"
#include "suite/crandel/control/crandel_state.h"

namespace crandel {
namespace {

class Fake_Backend : public GpibBackend {
 public:
  int32_t iopen(const std::string& address) override { return log("iopen " + address), next_id; }
  int32_t itimeout(int32_t id, int32_t ms) override { return log("itimeout " + n(id) + " " + n(ms)), 0; }
  int32_t iwrite(int32_t id, const char*, int32_t length, int32_t, int32_t& actual) override {
    log("iwrite " + n(id));
    actual = length;
    return write_status;
  }
  int32_t iread(int32_t id, char* buffer, int32_t size, int32_t& reason, int32_t& actual) override {
    log("iread " + n(id));
    actual = static_cast<int32_t>(std::min<size_t>(reply.size(), static_cast<size_t>(size)));
    std::copy(reply.begin(), reply.begin() + actual, buffer);
    reason = 4;
    return 0;
  }
  int32_t iclose(int32_t id) override { return log("iclose " + n(id)), 0; }
  void siclcleanup() override { log("siclcleanup"); }
  int32_t ibdev(int32_t, int32_t pad, int32_t, int32_t tmo, int32_t, int32_t) override {
    log("ibdev " + n(pad) + " " + n(tmo));
    sta = fail_next ? 0x8000 : 0;
    fail_next = false;
    return next_ud;
  }
  int32_t ibclr(int32_t ud) override { return log("ibclr " + n(ud)), sta = 0; }
  int32_t ibwrt(int32_t ud, const char*, int32_t count) override {
    log("ibwrt " + n(ud));
    cnt = count;
    return sta = 0;
  }
  int32_t ibrd(int32_t ud, char* buffer, int32_t count) override {
    log("ibrd " + n(ud));
    cnt = static_cast<int32_t>(std::min<size_t>(reply.size(), static_cast<size_t>(count)));
    std::copy(reply.begin(), reply.begin() + cnt, buffer);
    return sta = 0;
  }
  int32_t ibonl(int32_t ud, int32_t v) override { return log("ibonl " + n(ud) + " " + n(v)), 0; }
  int32_t user_ibsta() override { return sta; }
  int32_t user_iberr() override { return err; }
  int32_t user_ibcnt() override { return cnt; }
  void nifree() override { log("nifree"); }

  static std::string n(int32_t v) { return std::to_string(v); }
  void log(const std::string& s) { calls.push_back(s); }
  std::vector<std::string> calls;
  std::string reply;
  int32_t next_id = 31256, next_ud = 3, write_status = 0, sta = 0, err = 0, cnt = 0;
  bool fail_next = false;
};

class Ieee_Bus_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    IeeeBus.reset();
    Program_State.reset();
    IeeeBus.Backend = &fake;
  }
  void TearDown() override {
    IeeeBus.reset();
    Program_State.reset();
  }
  morvelan::VirtualClock clock{1};
  morvelan::ClockScope scope{clock};
  Fake_Backend fake;
};

TEST_F(Ieee_Bus_Test, SiclSlotsCountersAndReplies) {
  IeeeBus.GpibProtocol = Gpib_Agilent;
  int32_t h = -1;
  ASSERT_TRUE(IeeeOpen(16, h));
  EXPECT_EQ(h, 31256);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"iopen gpib0,16", "itimeout 31256 2000"}));
  EXPECT_EQ(IeeeBus.Slots[1].Address, 16);
  EXPECT_TRUE(IeeeOpen(16, h));  // already open: no new iopen
  EXPECT_EQ(fake.calls.size(), 2u);
  IeeeBus.TraceSend = IeeeBus.TraceRead = true;
  EXPECT_TRUE(IeeeSend(h, "*IDN?"));
  EXPECT_EQ(IeeeBus.SendTrace.front(), "[716 S: 0 R: 0 A: 5] *IDN?");
  std::string reply;
  struct Case {
    std::string raw, want;
  };
  for (const Case& c : {Case{"KEITHLEY\r\n", "KEITHLEY"}, Case{std::string("AB\0CD\n", 6), "AB"}, Case{"X\n", "X"},
                        Case{std::string(20000, 'a'), std::string(19999, 'a')}}) {
    fake.reply = c.raw;
    EXPECT_TRUE(IeeeRead(h, reply, 1));
    EXPECT_EQ(reply, c.want);
  }
  EXPECT_EQ(IeeeBus.ReadTrace.front().substr(0, 26), "[716 S: 0 R: 4 A:20000] aa");
  EXPECT_EQ(IeeeBus.Slots[1].WriteOk, 1);
  EXPECT_EQ(IeeeBus.Slots[1].ReadOk, 4);
  fake.write_status = 5;
  EXPECT_FALSE(IeeeSend(h, "BAD"));
  EXPECT_EQ(IeeeBus.Slots[1].WriteErr, 1);
  // A handle whose slot lies beyond 100 is transferred but not counted.
  EXPECT_TRUE(IeeeRead(31255 + 700, reply, 1));
  EXPECT_EQ(IeeeBus.ReadTrace.front().substr(0, 5), "[700 ");
  EXPECT_TRUE(IeeeClose(h));
  EXPECT_EQ(h, -1);
  EXPECT_EQ(fake.calls.back(), "iclose 31256");
  EXPECT_EQ(IeeeBus.Slots[1].Address, 0);
  EXPECT_EQ(IeeeBus.Slots[1].ReadOk, 0);
  EXPECT_FALSE(IeeeClose(h));
  int32_t ms = 1234;
  IeeeSetTimeout(31256, ms);
  EXPECT_EQ(ms, 1234);
  EXPECT_EQ(fake.calls.back(), "itimeout 31256 1234");
}

TEST_F(Ieee_Bus_Test, NiRepliesTimeoutsAndReopening) {
  int32_t h = -1;
  ASSERT_TRUE(IeeeOpen(24, h));
  EXPECT_EQ(h, 3);
  EXPECT_EQ(IeeeBus.Slots[3].Address, 24);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"ibdev 24 12", "ibclr 3"}));
  std::string reply;
  for (auto [raw, want] : {std::pair<std::string, std::string>{"1.5\n", "1.5"}, {"OK\r\n", "OK"},
                           {std::string("V\0", 2), "V"}, {"\n", "\n"}, {"7", "7"}}) {
    fake.reply = raw;
    EXPECT_TRUE(IeeeRead(h, reply, 1));
    EXPECT_EQ(reply, want);
  }
  for (auto [in, code, out] : {std::tuple{1000, 11, 1000}, {1001, 12, 3000}, {3000, 12, 3000}, {3001, 13, 10000}}) {
    int32_t ms = in;
    IeeeSetTimeout(h, ms);
    EXPECT_EQ(ms, out);
    EXPECT_EQ(IeeeBus.NiTimeoutCode, code);
  }
  // Re-opening closes first and opens with the timeout now in force.
  fake.calls.clear();
  ASSERT_TRUE(IeeeOpen(24, h));
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"ibonl 3 0", "ibdev 24 13", "ibclr 3"}));
  // An over-long command is refused without a library call and counted.
  fake.calls.clear();
  EXPECT_TRUE(IeeeSend(h, std::string(20000, 'c')));
  EXPECT_FALSE(IeeeSend(h, std::string(20001, 'c')));
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"ibwrt 3"}));
  EXPECT_EQ(IeeeBus.Slots[3].WriteOk, 1);
  EXPECT_EQ(IeeeBus.Slots[3].WriteErr, 1);
  EXPECT_NE(IeeeBus.WriteStatus, 0);
  // A failed open reports and fails.
  fake.fail_next = true;
  fake.err = 2;
  EXPECT_FALSE(IeeeOpen(5, h));
  ASSERT_FALSE(IeeeBus.ErrorBox.empty());
  EXPECT_EQ(IeeeBus.ErrorBox.back().substr(0, 22), "Unable to open device\r");
  EXPECT_EQ(IeeeBus.NiErrorStatus, 102);
  IeeeCleanup();
  EXPECT_EQ(fake.calls.back(), "nifree");
}

TEST_F(Ieee_Bus_Test, NoInstrumentModeHasNoTraffic) {
  Program_State.NoInstrumentMode = true;
  int32_t h = 5;
  EXPECT_TRUE(IeeeOpen(16, h));
  EXPECT_EQ(h, 0);
  std::string reply = "kept";
  EXPECT_FALSE(IeeeSend(h, "*IDN?"));
  EXPECT_FALSE(IeeeRead(h, reply, 1));
  EXPECT_EQ(reply, "kept");
  EXPECT_TRUE(fake.calls.empty());
}

TEST(Ni_Error_Report, TextNamesTheBitsAndTheError) {
  std::ifstream golden(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/ni_error_report.txt");
  std::string want, line;
  for (int k = 0; std::getline(golden, line); ++k) want += (k ? "\r" : "") + line;
  EXPECT_EQ(NiErrorText("Unable to read from device", 0x8100, 6, 0), want);
  EXPECT_EQ(NiErrorText("x", 0x4000, 9, 12), "x\ribsta = $4000  < TMO >\riberr = 9  <>\ribcntl = 12");
  EXPECT_EQ(DeviceNames[11], "CryoMagnet CS-4");
  EXPECT_EQ(BusSlotOf(31256), 1);
  EXPECT_EQ(BusSlotOf(3), 3);
  EXPECT_EQ(BusSlotOf(31255 + 101), 0);
  EXPECT_EQ(BusSlotOf(-1), 0);
}

}  // namespace
}  // namespace crandel

namespace crandel {
namespace {

// QGPIB.ini: the Ini folder's file before the settings folder's; the
// protocol without regard to case; the backend kind; registration only into
// an existing Ini-folder file.
TEST(Bus_Settings, ProtocolBackendAndRegistration) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("crandel_bus_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "Ini");
  fs::create_directories(root / "settings");
  const morvelan::MorvIniType saved_ini = morvelan::MorvIni;
  const morvelan::TSysVar saved_sys = morvelan::SysVar;
  morvelan::MorvIni.MorvIniDir = (root / "Ini").string();
  morvelan::SysVar.WinDir = (root / "settings").string();
  IeeeBus.reset();
  IeeeLoadSettings();  // no file: NI on the simulator
  EXPECT_EQ(IeeeBus.GpibProtocol, Gpib_NI);
  EXPECT_EQ(IeeeBus.BackendName, "simulator");
  IeeeRegisterProgram("Crandel");  // never creates the file
  EXPECT_FALSE(fs::exists(root / "Ini" / "QGPIB.ini"));
  std::ofstream(root / "settings" / "QGPIB.ini") << "[GPIB_card]\nProtocol=AGILENT\nBackend=Hardware\n";
  IeeeLoadSettings();
  EXPECT_EQ(IeeeBus.GpibProtocol, Gpib_Agilent);
  EXPECT_EQ(IeeeBus.BackendName, "hardware");
  std::ofstream(root / "Ini" / "QGPIB.ini") << "[GPIB_card]\nProtocol=gpib-x\n";
  IeeeLoadSettings();  // the Ini folder's file wins; an unknown protocol keeps the one in use
  EXPECT_EQ(IeeeBus.GpibProtocol, Gpib_Agilent);
  EXPECT_EQ(IeeeBus.BackendName, "simulator");
  IeeeRegisterProgram("Crandel");
  std::ifstream in(root / "Ini" / "QGPIB.ini");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[Programs]"), std::string::npos) << text;
  EXPECT_NE(text.find("Crandel=1"), std::string::npos) << text;
  IeeeBus.reset();
  morvelan::MorvIni = saved_ini;
  morvelan::SysVar = saved_sys;
  fs::remove_all(root);
}

}  // namespace
}  // namespace crandel
