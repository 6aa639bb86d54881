// Pattern calculation through a fake batch script in a temporary suite root:
// the script records its arguments and the control file it sees, leaves the
// job's .sev and deletes the lock file, as the installation's script does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/pattern_calc.h"
#include "suite/selvane/tests/listing_test_support.h"
#include "suite/structure/pcr_records.h"

namespace morvelan::selvane {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PatternCalc : public test::ListingTest {
protected:
  void SetUp() override {
    ListingTest::SetUp();
    PcrState.reset();
    work = root / "work";
    fs::create_directories(work);
    fs::create_directories(root / "Exe");
    char buf[4096];
    ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
    previous = buf;
    ASSERT_EQ(::chdir(work.c_str()), 0);
  }
  void TearDown() override {
    SetProcessMessagesHook(nullptr);
    EXPECT_EQ(::chdir(previous.c_str()), 0);
    PcrState.reset();
    ListingTest::TearDown();
  }
  void Script(const std::string& body, bool executable = true) {
    const fs::path p = root / "Exe" / "vexat";
    std::ofstream(p) << "#!/bin/sh\n" << body;
    fs::permissions(p, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
  }
  // The usual script: arguments and the control file recorded, .sev left, lock deleted.
  void RecordingScript() {
    Script("printf '%s\\n' \"$#\" \"$@\" > args.txt\ncp \"$1.pcr\" seen.pcr\necho run > \"$1.sev\"\n"
           "rm -f 'SelvaneRun.$$$'\n");
  }
  tvzd& NaCl() {
    tvzd& v = RockSalt();
    v.FileName = "x.vze";
    return v;
  }
  fs::path work;
  std::string previous;
  test::RecordingView view;
};

TEST_F(PatternCalc, PlainRunAndAnExistingControlFileOfTheUser) {
  RecordingScript();
  NaCl();
  CalculatePattern(view);
  EXPECT_TRUE(PendingMessages().empty());
  EXPECT_EQ(Read(work / "args.txt"), "1\nx\n");
  const std::string seen = Read(work / "seen.pcr");
  EXPECT_NE(seen.find("Na1"), std::string::npos);
  for (const char* gone : {"x.pcr", "x.sev", "SelvaneRun.$$$"}) EXPECT_FALSE(fs::exists(work / gone)) << gone;
  EXPECT_EQ(fs::canonical(root / "Exe" / "vexat").string(), fs::canonical(PatternBatchFile()).string());
  // x.pcr of the user: the job is x$$$ and x.pcr stays byte for byte.
  std::ofstream(work / "x.pcr", std::ios::binary) << "user's control file\r\n";
  CalculatePattern(view);
  EXPECT_EQ(Read(work / "args.txt"), "1\nx$$$\n");
  EXPECT_EQ(Read(work / "x.pcr"), "user's control file\r\n");
  for (const char* gone : {"x$$$.pcr", "x$$$.sev", "SelvaneRun.$$$"}) EXPECT_FALSE(fs::exists(work / gone)) << gone;
  // A .sev of the user beside the structure is kept.
  fs::remove(work / "x.pcr");
  std::ofstream(work / "x.sev") << "mine\n";
  CalculatePattern(view);
  EXPECT_TRUE(fs::exists(work / "x.sev"));  // the script wrote into it, but the file was there before the run
  EXPECT_FALSE(fs::exists(work / "x.pcr"));
}

TEST_F(PatternCalc, LockFileStartFailuresAndCancel) {
  NaCl();
  // A running calculation: refused.
  std::ofstream(work / "SelvaneRun.$$$");
  RecordingScript();
  CalculatePattern(view);
  EXPECT_TRUE(morvelan::test::HasMessage("Finish previous calculation or delete file SelvaneRun.$$$"));
  EXPECT_FALSE(fs::exists(work / "args.txt"));
  fs::remove(work / "SelvaneRun.$$$");
  ClearMessages();
  // No script, and one that may not be executed: the failure, the lock removed, the control file kept.
  const std::string command = (root / "Exe" / "vexat").string();
  fs::remove(root / "Exe" / "vexat");
  CalculatePattern(view);
  EXPECT_TRUE(morvelan::test::HasMessage("ERROR_FILE_NOT_FOUND"));
  EXPECT_TRUE(morvelan::test::HasMessage("Error while executing " + command));
  EXPECT_FALSE(fs::exists(work / "SelvaneRun.$$$"));
  EXPECT_TRUE(fs::exists(work / "x.pcr"));
  fs::remove(work / "x.pcr");
  ClearMessages();
  Script("exit 0\n", false);
  CalculatePattern(view);
  EXPECT_TRUE(morvelan::test::HasMessage("Error while executing " + command));
  EXPECT_FALSE(fs::exists(work / "SelvaneRun.$$$"));
  fs::remove(work / "x.pcr");
  ClearMessages();
  // Cancel while the script runs on: the lock and the control file go at once.
  Script("sleep 1\n");  // never deletes the lock
  int rounds = 0;
  SetProcessMessagesHook([&rounds] {
    if (++rounds == 3) SelvaneState.CancelRequested = true;
  });
  CalculatePattern(view);
  EXPECT_GE(rounds, 3);
  EXPECT_FALSE(fs::exists(work / "SelvaneRun.$$$"));
  EXPECT_FALSE(fs::exists(work / "x.pcr"));
  EXPECT_FALSE(SelvaneState.CancelRequested);
}

TEST_F(PatternCalc, TransformationsOnTheCopyOnly) {
  RecordingScript();
  // Rhombohedral axes: the control file gets the hexagonal cell, the screen keeps its own.
  tvzd& r = Structure("R-3mR", 5, 5, 5, 60, 60, 60);
  Atom(r, "Bi1", {0.1, 0.1, 0.1});
  ASSERT_TRUE(GenerateNeighbours(r, vzdgen()));
  r.FileName = "r.vze";
  const int atoms = r.AtomCount;
  CalculatePattern(view);
  EXPECT_EQ(view.status, "Rhombohedral lattice => Hexagonal");
  EXPECT_EQ(vzdp[0].CellAng, (Vec3{60, 60, 60}));
  EXPECT_EQ(vzdp[0].AtomCount, atoms);
  const std::string hex = Read(work / "seen.pcr");
  EXPECT_NE(hex.find("120.0"), std::string::npos) << hex;
  // An inversion off the origin: moved for the control file, slot 0 and its atoms unchanged.
  tvzd& s = Structure("Fd-3mS", 8.08, 8.08, 8.08);
  Atom(s, "Mg1", {0.125, 0.125, 0.125}, 2);
  Atom(s, "O1", {0.26, 0.26, 0.26}, -2);
  ASSERT_TRUE(GenerateNeighbours(s, vzdgen()));
  s.FileName = "s.vze";
  const Vec3 frac = vzdgen().GenFrac[2];
  fs::remove(work / "seen.pcr");
  CalculatePattern(view);
  EXPECT_EQ(view.status, "Off origin transformation");
  EXPECT_EQ(DelBlanks(vzdp[0].SpaceGroup.str()), "Fd-3mS");
  EXPECT_EQ(vzdp[0].Xyz[1], (Vec3{0.125, 0.125, 0.125}));
  EXPECT_EQ(vzdgen().GenFrac[2], frac);
  EXPECT_TRUE(fs::exists(work / "seen.pcr"));
  EXPECT_EQ(Read(work / "args.txt"), "1\ns\n");
}

}  // namespace
}  // namespace morvelan::selvane
