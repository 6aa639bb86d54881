// The hardware path: a test library exporting the NI entry points loads from
// the program folder and transfers; one without ibrd is refused with
// "GetProcAddress FAILED!" and NiLoad reports the failure to its caller
// (this process goes on); QGPIB.ini chooses the backend.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/system_helpers.h"
#include "suite/crandel/bus/ni_library.h"
#include "suite/crandel/bus/simulator_bus.h"
#include "suite/crandel/control/crandel_state.h"

namespace crandel {
namespace {

namespace fs = std::filesystem;

class Ni_Library_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("crandel_ni_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Exe");
    fs::create_directories(root / "Ini");
    saved_ini = morvelan::MorvIni;
    saved_sys = morvelan::SysVar;
    morvelan::MorvIni.derived = true;
    morvelan::MorvIni.ExeDir = (root / "Exe").string();
    morvelan::MorvIni.MorvIniDir = (root / "Ini").string();
    morvelan::SysVar.WinDir = (root / "Ini").string();
    IeeeBus.reset();
    Program_State.reset();
  }
  void TearDown() override {
    NiUnload();
    IeeeBus.reset();
    morvelan::MorvIni = saved_ini;
    morvelan::SysVar = saved_sys;
    fs::remove_all(root);
  }
  void install(const char* library) { fs::copy_file(library, root / "Exe" / Ni_Library_Name); }
  void qgpib(const std::string& text) { std::ofstream(root / "Ini" / "QGPIB.ini") << text; }

  fs::path root;
  morvelan::MorvIniType saved_ini;
  morvelan::TSysVar saved_sys;
  morvelan::ScriptedPrompter prompter;
  morvelan::PrompterScope prompter_scope{prompter};
};

TEST_F(Ni_Library_Test, LoadsAndTransfers) {
  install(CRANDEL_FAKE_NI);
  qgpib("[GPIB_card]\nProtocol=NI\nBackend=hardware\n");
  ASSERT_TRUE(IeeeStartup(nullptr));
  EXPECT_TRUE(NiLoaded());
  EXPECT_EQ(IeeeBus.NiLibraryPath, (root / "Exe" / Ni_Library_Name).string());
  int32_t h = -1;
  ASSERT_TRUE(IeeeOpen(5, h));
  EXPECT_EQ(h, 1);
  std::string reply;
  ASSERT_TRUE(IeeeSend(h, "*IDN?"));
  ASSERT_TRUE(IeeeRead(h, reply, 1));
  EXPECT_EQ(reply, "FAKE NI,5");
  EXPECT_FALSE(IeeeRead(h, reply, 1));  // nothing pending: the library's time-out
  ASSERT_FALSE(IeeeBus.ErrorBox.empty());
  EXPECT_EQ(IeeeBus.ErrorBox.back(), "Unable to read from device\ribsta = $8000  < ERR >\riberr = 6  < EABO >\ribcntl = 0");
  int32_t other = -1;
  EXPECT_FALSE(IeeeOpen(7, other));  // nobody at address 7
  IeeeCleanup();
  EXPECT_FALSE(NiLoaded());
  EXPECT_EQ(IeeeBus.Backend, nullptr);
  EXPECT_TRUE(prompter.Messages().empty());
}

TEST_F(Ni_Library_Test, FailuresReturnToTheCaller) {
  struct Case {
    const char* library;  // nullptr: no file
    std::vector<std::string> messages;
  };
  const std::string path = (root / "Exe" / Ni_Library_Name).string();
  for (const Case& c : {Case{CRANDEL_FAKE_NI_NO_IBRD, {"GetProcAddress FAILED!"}},
                        Case{nullptr, {path + " not found", "LoadLibrary [" + path + "] FAILED! [2]"}}}) {
    fs::remove(path);
    if (c.library) install(c.library);
    prompter.calls.clear();
    EXPECT_FALSE(NiLoad());
    EXPECT_FALSE(NiLoaded());
    EXPECT_EQ(prompter.Messages(), c.messages);
  }
  // The hardware backend under the SICL protocol is refused with a message.
  qgpib("[GPIB_card]\nProtocol=Agilent\nBackend=hardware\n");
  prompter.calls.clear();
  EXPECT_FALSE(IeeeStartup(nullptr));
  EXPECT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(IeeeBus.Backend, nullptr);
  // No backend named: the simulator, whatever the protocol.
  SimulatorBus simulator;
  qgpib("[GPIB_card]\nProtocol=NI\n");
  EXPECT_TRUE(IeeeStartup(&simulator));
  EXPECT_EQ(IeeeBus.Backend, &simulator);
  EXPECT_EQ(IeeeBus.BackendName, "simulator");
}

}  // namespace
}  // namespace crandel
