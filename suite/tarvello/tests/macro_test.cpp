// The macro language: the commands with their exact log lines, comments,
// short and unknown words, parameter errors, slot numbers that name no
// diffractogram, and macro files.
#include <fstream>

#include "suite/tarvello/batchcmds.h"
#include "suite/tarvello/macrou.h"
#include "suite/tarvello/tests/tarvello_test_helpers.h"

namespace tarvello_test {
namespace {

using V = std::vector<std::string>;

// The macro log and editor are global, so they are reset before and after each test. The scripted
// prompter supplies the typed inputs and records the messages shown.
class MacroTest : public TarvelloTest {
protected:
  void SetUp() override {
    TarvelloTest::SetUp();
    Macro.reset();
    SetPrompter(&p_);
  }
  void TearDown() override {
    // Detached before the fixture and its p_ are destroyed, so that no pointer to a dead prompter
    // remains.
    SetPrompter(nullptr);
    Macro.reset();
    TarvelloTest::TearDown();
  }
  ScriptedPrompter p_;
};

TEST_F(MacroTest, CommandsAndTheirLogLines) {
  StoreXrd("s1", {10, 11, 12}, {1, 2, 3});
  StoreXrd("s2", {10, 11, 12}, {10, 20, 30});
  StoreXrd("s3", {10, 11, 12}, {2, 4, 6});
  // Each case lists the log lines and dialogs of one command exactly. Some errors appear in the
  // log alone, an unknown word in a dialog alone, and a bad slot number in both; a two-letter word
  // is passed over silently.
  struct Case {
    std::string line;
    V log;       // log lines added
    V shown;     // message dialogs
  } cases[] = {
      {"Times 3 2,5", {"[3]s3 x 2.5"}, {}},
      {"TIMES 3 10/4   ; comment", {"[3]s3 x 2.5"}, {}},
      {"times 2 0 # zero counts as one", {"[2]s2 x 0"}, {}},
      {"# times 1 5", {}, {}},
      {"ab 1 2", {}, {}},
      {"abc 1 2", {}, {"Unknown command \"abc\""}},
      {MacroTemplateMerge, {"Parameters error in command \"Merge da db\""}, {}},
      {"nameextend", {"Parameters error in command \"nameextend\""}, {}},
      {"times 150 2", {"Parameters error in command \"times 150 2\""}, {"Diffractogram 150 out of range"}},
      {"copydisp 1 7", {"Parameters error in command \"copydisp 1 7\""}, {"Diffractogram 7 out of range"}},
      // A factor too large for the intensities changes nothing.
      {"times 2 1E307", {"Parameters error in command \"times 2 1E307\""}, {"s2: intensities out of range, left unchanged"}},
  };
  for (const Case& c : cases) {
    // Log and dialogs are cleared for each case, but the intensities are not reset, so the factors
    // build up over the table.
    Macro.Log.clear();
    p_.calls.clear();
    MacroCommand(c.line);
    EXPECT_EQ(Macro.Log, c.log) << c.line;
    EXPECT_EQ(p_.Messages(), c.shown) << c.line;
  }
  // "2,5" and "10/4" both mean 2.5, so the first value goes from 2 to 5 to 12.5.
  EXPECT_EQ(Tarvello.Slots.Series[3].YValues(), (std::vector<double>{12.5, 25, 37.5}));
  // The factor 0 counted as one, and 1E307 was refused because 30 times it exceeds the largest
  // double, so s2 is as it was stored.
  EXPECT_EQ(Tarvello.Slots.Series[2].YValues(), (std::vector<double>{10, 20, 30}));
}

TEST_F(MacroTest, NameExtendSetFocusAndCopyDisp) {
  int a = StoreXrd("s1", {10, 11, 12}, {1, 2, 3});
  int b = StoreXrd("calc", {10, 11, 12}, {1, 2, 3});
  // This makes a the leader and b its calculated member, which decides where "setfocus 2" ends up.
  GroupXrdPair(a, b);
  TTarvelloForm::NastavFokusXrd(a);
  MacroCommand("nameextend T300");
  EXPECT_EQ(Macro.Log.back(), "[1]s1_T300");
  EXPECT_EQ(Tarvello.Slots.XrdSlots[a].Name, "s1_T300");
  MacroCommand("setfocus 2");
  EXPECT_EQ(Macro.Log.back(), "[2]calc set focus");
  EXPECT_EQ(Tarvello.Slots.FocusXrd, a) << "a calculated member focuses its leader";
  Tarvello.Slots.XrdSlots[b].Displacement = 0.25;
  // The source comes first and the target second, as the arrow in the log line shows.
  MacroCommand("copydisp 2 1");
  EXPECT_EQ(Macro.Log.back(), "[2]calc -> [1]s1_T300 DISP:0.250");
  EXPECT_DOUBLE_EQ(Tarvello.Slots.XrdSlots[a].Displacement, 0.25);
  // No slot number is given, so the command works on the focused diffractogram, which is still the
  // leader.
  MacroCommand("changestep 0.5");
  EXPECT_EQ(Macro.Log.back(), "[1]s1_T300 step:0.500");
}

// A name extension after a command that loaded another diffractogram into
// the working record (copydisp loads its target) extends the focused
// diffractogram's own name, not the other one's.
TEST_F(MacroTest, NameExtendAfterCopyDispKeepsTheFocusedName) {
  StoreXrd("s1", {10, 11, 12}, {1, 2, 3});
  StoreXrd("s2", {10, 11, 12}, {1, 2, 3});
  StoreXrd("s3", {10, 11, 12}, {1, 2, 3});
  MacroCommand("setfocus 2");
  MacroCommand("copydisp 1 3");
  MacroCommand("nameextend z");
  EXPECT_EQ(Macro.Log.back(), "[2]s2_z");
  EXPECT_EQ(XrdNames(), (std::vector<std::string>{"s1", "s2_z", "s3"}));
}

TEST_F(MacroTest, MergeLineWithCommentBehavesAsWithout) {
  StoreXrd("a", {10, 11}, {1, 2});
  StoreXrd("b", {12, 13}, {3, 4});
  MacroCommand("merge 1 2   # join them");
  EXPECT_EQ(Macro.Log, (V{"[1]a + [2]b"}));
  // The points of b are added to slot 1, 2 + 2 = 4.
  EXPECT_EQ(Tarvello.Slots.Series[1].Count(), 4);
}

TEST_F(MacroTest, LoadMacroFileSkipsBlankLinesIndentationAndStopsAtCtrlZ) {
  const auto dir = TestFolder("macro");
  const std::string path = (dir / "job.tarvellomac").string();
  // Binary mode keeps the mixed line ends and the control byte exactly as written. Loading drops
  // blank lines and indentation and ends at \x1a, so "junk" and "more" never arrive. The trailing
  // "; x" stays in the editor, since comments are removed when a command runs.
  std::ofstream(path, std::ios::binary) << "\r\n  times 1 2\r\n\t\tsetfocus 1\n   \n\nmerge 1 2 ; x\r\n\x1ajunk\nmore\n";
  LoadMacroFile(path);
  EXPECT_EQ(Macro.Editor, (V{"times 1 2", "setfocus 1", "merge 1 2 ; x"}));
  // A file that does not exist leaves the three loaded lines in place and raises no message.
  LoadMacroFile((dir / "missing.tarvellomac").string());
  EXPECT_EQ(Macro.Editor.size(), 3u);
  EXPECT_TRUE(PendingMessages().empty());
  // The start-up entry loads the file without running it.
  Macro.Editor.clear();
  Call(Tarvello.Ops.LoadMacroFile, path);
  EXPECT_EQ(Macro.Editor.size(), 3u);
  EXPECT_TRUE(Macro.Log.empty());
}

TEST_F(MacroTest, CorrectionPrompts) {
  int s = StoreXrd("a", {20, 30}, {1, 2});
  Tarvello.Slots.XrdSlots[s].Displacement = 0;
  p_.inputs = {{true, "0.1"}};
  ZeroCorrectionCommand();
  ASSERT_EQ(p_.calls.size(), 1u);
  // rfind with position 0 tests for a prefix, so the rest of the prompt's wording is left open.
  EXPECT_EQ(p_.calls[0].text.rfind("Current ZERO=0 ", 0), 0u) << p_.calls[0].text;
  // The entered zero is subtracted from the angles: 20 - 0.1 = 19.9.
  EXPECT_NEAR(Tarvello.Slots.Series[s].X(0), 19.9, 1e-12);
  p_.inputs = {{true, "2"}};  // outside -1..1: refused
  DispCorrectionCommand();
  EXPECT_DOUBLE_EQ(Tarvello.Slots.XrdSlots[s].Displacement, 0);
  p_.inputs = {{true, "0.5"}};
  DispCorrectionCommand();
  EXPECT_EQ(p_.calls.back().text.rfind("Current DISP=0.0000 ", 0), 0u) << p_.calls.back().text;
  EXPECT_DOUBLE_EQ(Tarvello.Slots.XrdSlots[s].Displacement, 0.5);
}

}  // namespace
}  // namespace tarvello_test
