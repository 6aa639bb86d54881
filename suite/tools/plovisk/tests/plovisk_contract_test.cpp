// The graph program's reader of the engine's tab-separated profiles through
// the damaged-file contract: profiles the engine writes (one phase, the
// reflections below or behind the points; a superspace phase, whose tick
// lines hold its modulation index) and a small one of two phases with an
// excluded region, each cut at every line and damaged line by line. A copy
// reads as the intact file or is refused naming the file and the line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/testing/engine_examples.h"
#include "suite/common/messages.h"
#include "suite/common/tests/reader_contract.h"
#include "suite/common/tests/test_helpers.h"
#include "suite/tools/plovisk/plovisk.h"
#include "suite/tools/plovisk/tests/engine_profile_fixture.h"
#include "suite/ui/tests/ui_test_app.h"

namespace {

using namespace plovisk;
namespace fs = std::filesystem;

using plovisk_test::kEngineProfile;

// What a read leaves, the phase names aside (they come from beside the file).
std::string Shown(const EngineProfile& p) {
  std::ostringstream s;
  s.precision(10);
  s << p.layout << " " << p.xName << " " << p.phases << " " << p.points.size() << " points " << p.ticks.size()
    << " ticks |";
  for (const auto& q : p.points) s << q[0] << " " << q[1] << " " << q[2] << " " << q[3] << ";";
  for (const ProfileTick& t : p.ticks) {
    s << t.x << " " << t.row << " " << t.phase << " (";
    for (int i : t.index) s << " " << i;
    s << ");";
  }
  for (const auto& r : p.excluded) s << "[" << r.first << " " << r.second << "]";
  return s.str();
}

class PloviskContract : public ::testing::Test {
protected:
  void SetUp() override {
    ui_test::App();
    dir = fs::temp_directory_path() / ("plovisk_contract_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    ::setenv("BROVENIX", MORVELAN_BUILD_DIR "/brovenix-home", 1);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& content) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  // The profile the engine writes for an example job, its Prf switch set
  // to `layout` (0: as the job has it).
  std::string EngineProfileOf(const std::string& folder, const std::string& code, int layout) {
    const rt::examples::Example ex{folder, code};
    const fs::path run = dir / ("run_" + code + std::to_string(layout));
    rt::examples::Stage(ex, run);
    if (layout != 0) {
      std::vector<std::string> pcr;
      {
        std::ifstream f(run / (code + ".pcr"));
        for (std::string line; std::getline(f, line);) pcr.push_back(line);
      }
      std::ofstream out(run / (code + ".pcr"));
      for (size_t k = 0; k < pcr.size(); ++k) {
        if (k == 0 || pcr[k - 1].rfind("!Ipr", 0) != 0) {
          out << pcr[k] << "\n";
          continue;
        }
        // the switch line below "!Ipr ... Prf": its tenth number
        std::vector<std::string> w = rt::examples::Words(pcr[k]);
        if (w.size() >= 10) w[9] = std::to_string(layout);
        for (const std::string& v : w) out << "   " << v;
        out << "\n";
      }
    }
    EXPECT_EQ(rt::examples::Run_Engine(run, code), 0) << testfiles::ReadAll((run / "run.log").string());
    return testfiles::ReadAll((run / (code + ".prf")).string());
  }
  // The program's own read: the engine's profile, else the columns it
  // then falls back to; a refusal as the program says it.
  contract::Outcome Read(const std::string& path, const std::string& intact) {
    EngineProfile got;
    contract::Outcome o;
    if (ReadEngineProfile(path, got)) {
      o.shown = Shown(got);
      o.same = o.shown == intact;
      return o;
    }
    o.keptData = !got.points.empty() || !got.ticks.empty();
    o.refused = true;
    if (!got.damage.empty()) {  // (the program's message of a damaged profile)
      o.messages = {path + " cannot be plotted: it is an engine profile file, but " + got.damage + "."};
      return o;
    }
    Plovisk p;
    p.currentFile = path;
    if (p.ZobrazSoubor(false, 0, 1, 0, 1)) {
      o.refused = false;
      o.shown = "read as a file of columns";
      return o;
    }
    o.messages = {path + " cannot be plotted: " + p.lastFailure + "."};
    return o;
  }
  fs::path dir;
};

// What no reader of the profile can tell from the intact file.
const std::vector<contract::Untellable>& Untellables() {
  static const std::vector<contract::Untellable> table = {
      {"plovisk", "lines swapped", "(", "",
       "the reflections follow no fixed order (a phase's by position as its shifts leave them): two reflection lines "
       "swapped list the same reflections"},
  };
  return table;
}

TEST_F(PloviskContract, EngineTabProfilesAreReadIntactOrRefusedWithTheirLine) {
  struct Fixture {
    std::string name, text;
    size_t ticks, indices;  // the reflections and the indices each holds
  };
  const std::vector<Fixture> fixtures = {
      {"two phases", kEngineProfile, 4, 3},
      {"nacl layout 3", EngineProfileOf("nacl", "nacl", 3), 24, 3},
      {"nacl layout -3", EngineProfileOf("nacl", "nacl", -3), 24, 3},
      {"cr_helix superspace", EngineProfileOf("cr-helix", "cr_helix", 0), 453, 4},
  };
  std::vector<size_t> used(Untellables().size());
  for (const Fixture& fx : fixtures) {
    SCOPED_TRACE(fx.name);
    ASSERT_FALSE(fx.text.empty());
    EngineProfile intact;
    ASSERT_TRUE(ReadEngineProfile(Write("intact.prf", fx.text), intact)) << intact.damage;
    ASSERT_EQ(intact.ticks.size(), fx.ticks);
    for (const ProfileTick& t : intact.ticks) ASSERT_EQ(t.index.size(), fx.indices) << t.x;
    const std::string want = Shown(intact);
    for (const contract::Damaged& legal : contract::LegalVariants(fx.text, true)) {
      const contract::Outcome got = Read(Write("legal.prf", legal.text), want);
      EXPECT_TRUE(got.same) << "the legal variant " << legal.kind << " reads otherwise: " << got.shown << " "
                            << testing::PrintToString(got.messages);
    }
    const std::string path = (dir / "copy.prf").string();
    // (a title cut short, alone in the file, leaves nothing of the engine's)
    auto lacking = [](const std::vector<std::string>& m) {
      return m.size() == 1 && m[0].find("it is not a text file of lines") != std::string::npos;
    };
    contract::Rules rules{"plovisk", &Untellables(), &used, true, true, lacking, "line", true};
    const contract::Tally t = contract::RunCopies(
        contract::DamagedCopies(fx.text, 30, true, true), fx.text, path,
        [&](const contract::Damaged& d) {
          Write("copy.prf", d.text);
          return Read(path, want);
        },
        rules);
    RecordProperty(fx.name, std::to_string(t.refused) + " refused, " + std::to_string(t.same) + " as intact");
  }
  contract::ExpectEveryRowFires(Untellables(), used, true);
}

// A superspace phase's reflections: position, tick row, h k l and the
// modulation index, phase, as the engine writes them without tabs; a
// negative index touching the one before it is its own.
TEST_F(PloviskContract, SuperspaceTicksGiveTheirIndicesAndPhase) {
  std::string text = kEngineProfile;
  // phase 2 a superspace phase of one vector
  text.replace(text.find("     3     1     0     0     1\n"), 31,
               "     3     1     0     1     1\n   0.10000   0.00000   0.30000   superspace\n");
  text.replace(text.find("     30.0300\t"), std::string::npos,
               "     30.0300         0(   0   0-100   1)   2   1 :  2\n");
  EngineProfile p;
  ASSERT_TRUE(ReadEngineProfile(Write("ss.prf", text), p)) << p.damage;
  ASSERT_EQ(p.ticks.size(), 4u);
  EXPECT_EQ(p.ticks[3].x, 30.03);
  EXPECT_EQ(p.ticks[3].phase, 2);
  EXPECT_EQ(p.ticks[3].index, (std::vector<int>{0, 0, -100, 1}));
  EXPECT_EQ(p.ticks[0].index, (std::vector<int>{1, 0, 2}));
  // a superspace reflection without its modulation index, and a phase
  // beyond the file's, are refused at their line
  struct Case {
    std::string line, says;
  };
  for (const Case& c : {Case{"     30.0300         0(   0   0   1)   2   1 :  2\n", "its line 15 holds 3 indices"},
                        Case{"     30.0300         0(   0   0   0   1)   2   1 :  3\n", "its line 15 names phase 3"}}) {
    std::string bad = text;
    bad.replace(bad.find("     30.0300 "), std::string::npos, c.line);
    EngineProfile q;
    EXPECT_FALSE(ReadEngineProfile(Write("bad.prf", bad), q)) << c.line;
    EXPECT_NE(q.damage.find(c.says), std::string::npos) << q.damage;
  }
}

}  // namespace

// The reflections of each phase are as many as its count on the counts
// line: a tick moved to another phase (the total kept) is refused at the
// last reflection, not drawn in the other phase's row.
TEST_F(PloviskContract, EachPhaseHoldsTheReflectionsItsCountSays) {
  std::string text = kEngineProfile;
  const std::string third = "(  1  1  2)\t  3  2 :  1\n";
  ASSERT_NE(text.find(third), std::string::npos);
  text.replace(text.find(third), third.size(), "(  1  1  2)\t  3  2 :  2\n");
  EngineProfile p;
  EXPECT_FALSE(ReadEngineProfile(Write("moved.prf", text), p));
  EXPECT_EQ(p.damage, "its line 14 ends the reflections: 2 of phase 1, its count says 3");
  EXPECT_TRUE(p.ticks.empty());
}

// The third round's files: an IGOR point line with a word after its numbers
// is refused at its line (it was dropped), a block profile's x unit beyond
// the range of an integer is refused, never converted; the intact IGOR file
// reads its six points.
TEST_F(PloviskContract, ThirdSetProfilesReadRightOrRefusedWithTheirLine) {
  const std::string folder = std::string(MORVELAN_TESTDATA_DIR) + "/readers-hostile-3/";
  if (!fs::exists(folder + "README.md")) {
    if (std::getenv("CI")) FAIL() << folder << " missing under CI";
    GTEST_SKIP() << folder << " not found";
  }
  EngineProfile p;
  ASSERT_TRUE(ReadEngineProfile(folder + "plovisk_igor_intact_six_points.prf", p)) << p.damage;
  EXPECT_EQ(p.layout, 2);
  ASSERT_EQ(p.points.size(), 6u);
  EXPECT_EQ(p.points[2][0], 20.04);
  EXPECT_EQ(p.points[2][1], 101);
  EXPECT_TRUE(p.observed);
  const struct {
    const char* file;
    const char* damage;
  } refused[] = {
      {"plovisk_igor_point_with_word_dropped.prf", "its line 6 holds 0 numbers for its 4 waves"},
      {"plovisk_block_profile_count_beyond_int_undefined_conversion.prf",
       "its line 3 gives the x unit 4294967296 (0 2-theta, 1 time of flight, 2 energy)"},
  };
  for (const auto& c : refused) {
    EngineProfile q;
    EXPECT_FALSE(ReadEngineProfile(folder + c.file, q)) << c.file;
    EXPECT_EQ(q.damage, c.damage) << c.file;
    EXPECT_TRUE(q.points.empty()) << c.file;
  }
}
