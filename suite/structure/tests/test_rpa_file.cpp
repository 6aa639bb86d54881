// Phase file (.rpa) reader: keyword lines of two phases, the phase list and
// its choice, the atom-count checks, lines lost after a CELL or ATOM without
// SIGM, the record's capacity, and truncated or binary files.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "suite/common/messages.h"
#include "suite/structure/list_choice.h"
#include "suite/structure/pcr_records.h"
#include "suite/structure/rpa_file.h"
#include "suite/structure/tests/structure_test_support.h"

using namespace morvelan;
using namespace morvelan::test;

namespace {

// Writes small phase files to a scratch folder and checks what the reader stores in record 1, what
// it returns and which messages it leaves. ReadRpa completes the file name and settles the phase
// number, both passed by reference, while ReadRpaPhase is called with a full path and a known
// phase. The result is 0 for a phase read and 2 for a refusal, a cancel or a missing file. The
// dialog hook and PcrState are global, so the fixture resets them on both sides of a test.
const char* const TwoPhases =
    "PHASE  Iron  oxide\n"
    "SPGR  P n m a number 62\n"
    "NATM 2\n"
    "CELL 5.0 6.0 7.0 90 91 92\n"
    "SIGM 0.001 0.002 0.003 0 0.01 0\n"
    "CELL 9 9 9 90 90 90\n"
    "ATOM Fe1 0.1 0.2 0.3 0.5 1.0\n"
    "SIGM 0.001 0.002 0.003 0.01 0.02\n"
    "COMMENT ignored\n"
    "ATOM O1 0.4 0.5 0.6 0.7 0.5\n"
    "SIGM 0.004 0.005 0.006 0.03 0.04\n"
    "PHAS second\n"
    "SPGR P_21/c\n"
    "NATM 1\n"
    "CELL 4 4 4 90 100 90\n"
    "SIGM 0 0 0 0 0 0\n"
    "ATOM Mn1 0 0 0 0.3 1\n"
    "SIGM 0 0 0 0 0\n";

class RpaFile : public StructurePoolTest {
protected:
  void SetUp() override {
    StructurePoolTest::SetUp();
    PcrState.reset();
    ListChoice = nullptr;
  }
  void TearDown() override {
    // PhaseChoice installs a hook that captures its local variables by reference. It must be
    // dropped here too, since a failed ASSERT leaves that test before its own reset.
    ListChoice = nullptr;
    PcrState.reset();
    StructurePoolTest::TearDown();
  }
  // A hook that must not be called.
  void NoDialog() {
    // With the dialog marked as ready, a reader that wanted the list would reach the hook and fail
    // the test instead of turning to the input box.
    PcrState.ListDlgReady = true;
    ListChoice = [](const std::string&, const std::vector<std::string>&, int) {
      ADD_FAILURE() << "the list was shown";
      return 0;
    };
  }
};

TEST_F(RpaFile, PhasesAndTheirKeywords) {
  Write("x.rpa", TwoPhases);
  NoDialog();
  std::string name = Path("x");
  int phase = 1;
  ASSERT_EQ(ReadRpa(name, vzdp[1], phase), 0);
  EXPECT_EQ(name, Path("x.rpa"));
  // A reference to the record, so the checks after the second read see the second phase.
  const tvzd& v = vzdp[1];
  EXPECT_EQ(v.Title.str(), "Iron oxide");
  EXPECT_EQ(v.SpaceGroup.str(), "P n m a");
  EXPECT_EQ(v.FileName.str(), Path("x.rpa"));
  EXPECT_EQ(v.FormulaUnits, 1.0);
  EXPECT_EQ(v.CellLen[2], 7.0);  // the first CELL line only
  EXPECT_EQ(v.CellAng[2], 92.0);
  EXPECT_EQ(v.CellLenEsd[1], 0.002);
  EXPECT_EQ(v.CellAngEsd[1], 0.01);
  ASSERT_EQ(v.AtomCount, 2);
  EXPECT_EQ(v.Label[2].str(), "O1");
  EXPECT_EQ(v.Xyz[2][1], 0.5);
  EXPECT_EQ(v.Biso[2], 0.7);
  EXPECT_EQ(v.SiteOcc[2], 0.5);
  EXPECT_EQ(v.XyzEsd[1][2], 0.003);
  EXPECT_EQ(v.BisoEsd[2], 0.03);
  EXPECT_EQ(v.SiteOccEsd[2], 0.04);

  // Phase -1: the last phase, without the list.
  phase = -1;
  ASSERT_EQ(ReadRpa(name, vzdp[1], phase), 0);
  // The -1 passed in is replaced by the number of the phase read. The symbol of that phase,
  // written P_21/c in the file, is stored without its underscore.
  EXPECT_EQ(phase, 2);
  EXPECT_EQ(v.SpaceGroup.str(), "P21/c");
  EXPECT_EQ(v.Title.str(), "second");
  EXPECT_EQ(v.Label[1].str(), "Mn1");

  // One phase: read without the list; a missing file: 2.
  Write("one.rpa", "PHAS only\nNATM 0\n");
  std::string one = Path("one.rpa");
  phase = 0;
  EXPECT_EQ(ReadRpa(one, vzdp[1], phase), 0);
  EXPECT_EQ(phase, 1);
  std::string missing = Path("missing");
  EXPECT_EQ(ReadRpa(missing, vzdp[1], phase), 2);
  EXPECT_EQ(missing, Path("missing.rpa"));
  EXPECT_TRUE(PendingMessages().empty());
}

TEST_F(RpaFile, PhaseChoice) {
  Write("x.rpa", TwoPhases);
  std::string name = Path("x.rpa");
  PcrState.ListDlgReady = true;
  std::vector<std::string> shown;
  std::string caption;
  // The hook captures this by reference, so setting it to 0 further down turns the same hook into
  // a cancel.
  int answer = 2;
  ListChoice = [&](const std::string& c, const std::vector<std::string>& items, int selected) {
    EXPECT_EQ(selected, 1);
    caption = c;
    shown = items;
    return answer;
  };
  int phase = 0;
  ASSERT_EQ(ReadRpa(name, vzdp[1], phase), 0);
  EXPECT_EQ(phase, 2);
  EXPECT_EQ(vzdp[1].Title.str(), "second");
  EXPECT_EQ(caption, name);
  EXPECT_EQ(shown, (std::vector<std::string>{"001:  PHASE Iron oxide", "002:  PHAS second"}));
  // Cancel reads nothing.
  ClearVzd(vzdp[1]);
  answer = 0;
  phase = 0;
  EXPECT_EQ(ReadRpa(name, vzdp[1], phase), 2);
  EXPECT_EQ(vzdp[1].AtomCount, 0);

  // Without the dialog: the input box; a number the file does not hold reads nothing.
  ListChoice = nullptr;
  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  // One answer per read: 2 picks the second phase, and 3 lies outside the range 1-2 offered by the
  // prompt.
  prompter.inputs.push_back({true, "2"});
  prompter.inputs.push_back({true, "3"});
  phase = 0;
  ASSERT_EQ(ReadRpa(name, vzdp[1], phase), 0);
  EXPECT_EQ(vzdp[1].Title.str(), "second");
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].text, "Phase Number (1-2)");
  phase = 0;
  EXPECT_EQ(ReadRpa(name, vzdp[1], phase), 2);
}

TEST_F(RpaFile, AtomCounts) {
  struct Case {
    std::string text;
    int result;
    std::string message;
    // Index of the last label stored, which can differ from NATM: with NATM 3 and four ATOM lines
    // all four are stored before the counts are compared, so this is 4.
    int atoms;
  } cases[] = {
      {"PHAS a\nNATM 40000\nATOM C1 0 0 0 1 1\n", 2, "Too many atoms: 40000>38400 (line 2)", 0},
      {"PHAS a\nNATM -2\n", 2, "Too many atoms: -2>38400 (line 2)", 0},
      {"PHAS a\nNATM many\n", 2, "Error: line 2: NATM many: the number of atoms is no count", 0},
      {"PHAS a\nNATM 3\nATOM C1 0 0 0 1 1\nSIGM 0 0 0 0 0\nATOM C2 0 0 0 1 1\nSIGM 0 0 0 0 0\n"
       "ATOM C3 0 0 0 1 1\nSIGM 0 0 0 0 0\nATOM C4 0 0 0 1 1\n",
       2,
       "Error in number of atoms: 3<>4 (line 2)", 4},
      // The line after a CELL without SIGM is not examined: its ATOM is lost.
      {"PHAS a\nNATM 2\nCELL 1 1 1 90 90 90\nATOM C1 0 0 0 1 1\nATOM C2 0 0 0 1 1\n", 2,
       "Error in number of atoms: 2<>1 (line 2)", 1},
      {"PHAS a\nNATM 2\nATOM C1 0 0 0 1 1\nSIGM 0 0 0 0 0\nATOM C2 0 0 0 1 1\nSIGM 0 0 0 0 0\nPHAS b\nATOM C3 0 0 0 1 1\n", 0, "", 2},
  };
  for (const Case& c : cases) {
    ClearMessages();
    Write("c.rpa", c.text);
    EXPECT_EQ(ReadRpaPhase(Path("c.rpa"), vzdp[1], 1), c.result) << c.text;
    if (!c.message.empty()) EXPECT_TRUE(HasMessage(Path("c.rpa") + ": " + c.message)) << c.text;
    else EXPECT_TRUE(PendingMessages().empty()) << c.text;
    // The ATOM lines stored: exactly c.atoms of them.
    if (c.atoms > 0) { EXPECT_FALSE(vzdp[1].Label[c.atoms].empty()) << c.text; }
    // Record 1 is not cleared between the cases, so this also needs the reader to empty it: the
    // case with four atoms is followed by one that may leave only label 1 filled.
    EXPECT_TRUE(vzdp[1].Label[c.atoms + 1].empty()) << c.text;
  }
}

TEST_F(RpaFile, MoreAtomLinesThanTheRecordHolds) {
  std::string text = "PHAS big\nNATM 38400\n";
  for (int i = 0; i <= MaxAtoms; ++i) text += "ATOM C1 0.1 0.2 0.3 1 1\nSIGM 0 0 0 0 0\n";
  Write("big.rpa", text);
  EXPECT_EQ(ReadRpaPhase(Path("big.rpa"), vzdp[1], 1), 2);
  EXPECT_TRUE(HasMessage(Path("big.rpa") + ": Too many atoms: 38401>38400 (line 76803)"));
  // The last slot of the record is still filled before the surplus atom is refused.
  EXPECT_EQ(vzdp[1].Xyz[MaxAtoms][2], 0.3);
}

TEST_F(RpaFile, TruncatedAndBinaryFiles) {
  const std::string full = TwoPhases;
  // A fixed seed gives the same noise in each run, so a failure can be repeated.
  std::mt19937 random(11);
  std::string noise(4000, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);
  std::vector<std::string> files;
  // Steps of 7 bytes cut the text inside keywords and numbers as well as between them; the first
  // file is empty.
  for (size_t n = 0; n <= full.size(); n += 7) files.push_back(full.substr(0, n));
  files.push_back(noise);
  // The first 100 bytes end inside the first SIGM line, so the noise meets a reader that is
  // already within a phase.
  files.push_back(full.substr(0, 100) + noise);
  NoDialog();
  for (const std::string& f : files) {
    Write("t.rpa", f);
    for (int p : {1, 2, -1}) {
      std::string name = Path("t.rpa");
      int phase = p;
      int r = ReadRpa(name, vzdp[1], phase);
      // Which of the two results a damaged file gives is left open; the check is that the reader
      // returns and keeps the atom count within the record.
      EXPECT_TRUE(r == 0 || r == 2);
      EXPECT_GE(vzdp[1].AtomCount, 0);
      EXPECT_LE(vzdp[1].AtomCount, MaxAtoms);
    }
  }
  ClearMessages();
}

TEST_F(RpaFile, DirExistsWarn) {
  EXPECT_TRUE(DirExistsWarn(dir));
  EXPECT_TRUE(PendingMessages().empty());
  EXPECT_FALSE(DirExistsWarn(Path("nothing")));
  EXPECT_TRUE(HasMessage("Directory " + Path("nothing") + " not found"));
}

}  // namespace
