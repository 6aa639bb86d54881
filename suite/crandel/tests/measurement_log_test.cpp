// The measurement log: one entry per call in the data folder, the pending
// warnings as one entry of several lines, the settings folder's log when the
// data folder cannot take it, and the warnings cleared either way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "suite/common/messages.h"
#include "suite/common/suite_clock.h"
#include "suite/common/system_helpers.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/files/measurement_log.h"

namespace crandel {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the "\r\n" line ends that the tests compare. A file that cannot be opened
// gives an empty string, so a missing log shows up as a failed comparison.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test its own folder tree, named by process id and test name so that parallel runs do
// not collide. The global state is redirected into that tree for the test; SysVar is put back from
// a copy, while the program state and the log are reset.
class Measurement_Log_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("crandel_log_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "data");
    fs::create_directories(root_ / "settings");
    // The copy has to be taken before WinDir is redirected, or TearDown would restore the
    // temporary path.
    saved_ = morvelan::SysVar;
    morvelan::SysVar.WinDir = (root_ / "settings").string();
    Program_State.reset();
    Program_State.DataDirectory = (root_ / "data").string();
    MeasurementLog.reset();
    morvelan::ClearMessages();
  }
  void TearDown() override {
    morvelan::ClearMessages();
    MeasurementLog.reset();
    Program_State.reset();
    morvelan::SysVar = saved_;
    fs::remove_all(root_);
  }
  void two_warnings() {
    morvelan::AddMessage("Range changed on the nanovoltmeter");
    morvelan::AddMessage("Overflow on channel 3");
  }
  fs::path root_;
  morvelan::TSysVar saved_;
  // Declared before the scope that refers to it: members are built in this order and destroyed in
  // reverse, so the clock outlives its scope.
  morvelan::VirtualClock clock{1};
  morvelan::ClockScope scope{clock};
};

TEST_F(Measurement_Log_Test, PendingWarningsGiveOneEntry) {
  SetLogRoutine("MerOdpor");
  two_warnings();
  LogWarnings();
  EXPECT_TRUE(morvelan::PendingMessages().empty());
  std::ifstream golden(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/measurement_log.txt", std::ios::binary);
  std::ostringstream want;
  want << golden.rdbuf();
  EXPECT_EQ(read_file(root_ / "data" / "Crandel.log"), want.str());
  // Appended, never truncated; nothing pending writes nothing.
  LogWarnings();
  SetLogRoutine("MereniSeebeckH");
  EXPECT_TRUE(WriteLog("second"));
  const std::string log = read_file(root_ / "data" / "Crandel.log");
  // The first entry must still stand unchanged at the start, which shows that the second was
  // appended.
  EXPECT_EQ(log.substr(0, want.str().size()), want.str());
  EXPECT_TRUE(log.ends_with(": second [MereniSeebeckH]\r\n")) << log;
  EXPECT_FALSE(fs::exists(root_ / "settings" / "Crandel.log"));
}

TEST_F(Measurement_Log_Test, UnwritableDataFolderFallsBackToSettingsFolder) {
  // SetUp does not create this folder, so a log file cannot be opened in it.
  Program_State.DataDirectory = (root_ / "missing").string();
  two_warnings();
  LogWarnings();
  EXPECT_TRUE(morvelan::PendingMessages().empty());
  // The brackets are empty because no routine was set after the reset in SetUp.
  EXPECT_NE(read_file(root_ / "settings" / "Crandel.log").find("Overflow on channel 3 []\r\n"), std::string::npos);
  // Neither folder writable: the entry is lost, the warnings still cleared.
  morvelan::SysVar.WinDir = (root_ / "missing_too").string();
  two_warnings();
  EXPECT_FALSE(WriteLog("lost"));
  LogWarnings();
  EXPECT_TRUE(morvelan::PendingMessages().empty());
  // The failed writes must not have created the data folder.
  EXPECT_FALSE(fs::exists(root_ / "missing"));
}

}  // namespace
}  // namespace crandel
