// The list-of-files writer: the lines of the open files, the path modes and
// the written file read back by the list reader's argument splitter.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "suite/tarvello/seaunit.h"
#include "suite/tarvello/sevwriter.h"
#include "suite/tarvello/tests/tarvello_test_helpers.h"

namespace tarvello_test {
namespace {

namespace fs = std::filesystem;
using V = std::vector<std::string>;

// Turns open slots into the text lines of a list file, rewrites those lines for a path mode, saves
// them and reads them back. NactiCesty builds the lines from the global slot state, UpravCesty
// edits them in place, Uloz writes them, and SevArguments or ReadSevFile takes the saved file
// apart again. The fixture makes the test folder the current directory, since bare names and
// relative paths are resolved against it, and puts the old directory back before the base teardown
// runs.
class SevWriter : public TarvelloTest {
protected:
  void SetUp() override {
    TarvelloTest::SetUp();
    dir_ = TestFolder("sevw");
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    TarvelloTest::TearDown();
  }
  fs::path dir_, old_;
};

std::string ReadAll(const fs::path& p) {
  // Binary mode keeps the line ends as they are on disk, so the comparison with "\n" also holds
  // where text mode would translate them.
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST_F(SevWriter, LinesOfOpenFilesAndPathModes) {
  const std::string d = dir_.string();
  Tarvello.Values.RefDir = "/suite/Ref";
  int obs = StoreXrd("obs", {10, 11}, {1, 2}, 0, d + "/data/obs 1.xy");
  int calc = StoreXrd("calc", {10, 11}, {1, 2}, 0, d + "/data/calc.dat");
  GroupXrdPair(obs, calc);
  // The leader holds the negative group number. The negation used for the reference further down
  // relies on this.
  ASSERT_LT(Tarvello.Slots.XrdSlots[obs].Group, 0);
  int jana = StoreXrd("jana", {10, 11}, {1, 2}, 0, d + "/jana.prf");
  Tarvello.Slots.XrdSlots[jana].TypeCode = 9;
  StoreXrd("computed", {10, 11}, {1, 2});  // no file: no line
  int hidden = StoreXrd("hidden", {10, 11}, {1, 2}, 0, d + "/hidden.xy");
  // Five diffractograms are stored but three get a line: "computed" has no file and this one is
  // not in the legend.
  Tarvello.Slots.Series[hidden].ShowInLegend = false;
  // The folder differs from RefDir in letter case, yet it is recognised and replaced by $MORVELAN;
  // the rest of the path keeps its own case.
  int ref = StorePnt("quartz", {{20, 1, "a"}}, "/SUITE/ref/Qz/quartz.pnd");
  // A leader's -1 becomes 1 here, the number a member carries, so the reference line gets
  // "setgroup obs 1".
  Tarvello.Slots.PntSlots[ref].Group = -Tarvello.Slots.XrdSlots[obs].Group;
  StorePnt("other", {{21, 1, "a"}}, d + "/my refs/other.uxp");

  // Three diffractogram lines, an empty separator and two reference lines make six. Quotes appear
  // where the path holds a blank, and type code 9 gives the "-j" switch.
  V lines = NactiCesty(true, true);
  EXPECT_EQ(lines, (V{"\"" + d + "/data/obs 1.xy\"", d + "/data/calc.dat  setgroup obs 1", "-j " + d + "/jana.prf",
                      "", "$MORVELAN\\Qz/quartz.pnd  setgroup obs 1", "\"" + d + "/my refs/other.uxp\""}));
  // With references alone there is no separator in front, and with diffractograms alone none
  // behind.
  EXPECT_EQ(NactiCesty(false, true).front(), "$MORVELAN\\Qz/quartz.pnd  setgroup obs 1");
  EXPECT_EQ(NactiCesty(true, false).size(), 3u);

  V none = lines, rel = lines, abs = lines;
  // Dropping the folder also drops the quotes of "my refs/other.uxp", whose blank was in the
  // folder name, while "obs 1.xy" still needs them. The switch, the setgroup tail and the
  // $MORVELAN line stay as they were.
  UpravCesty(none, SevPathMode::None);
  EXPECT_EQ(none, (V{"\"obs 1.xy\"", "calc.dat  setgroup obs 1", "-j jana.prf", "",
                     "$MORVELAN\\Qz/quartz.pnd  setgroup obs 1", "other.uxp"}));
  UpravCesty(rel, SevPathMode::Relative);
  EXPECT_EQ(rel, (V{"\"data/obs 1.xy\"", "data/calc.dat  setgroup obs 1", "-j jana.prf", "",
                    "$MORVELAN\\Qz/quartz.pnd  setgroup obs 1", "\"my refs/other.uxp\""}));
  UpravCesty(abs, SevPathMode::Absolute);
  EXPECT_EQ(abs, lines);
  // An entry like 46-1045 is left alone even in absolute mode, while a bare file name gets the
  // current folder in front.
  V card{"46-1045", "x.xy"};
  UpravCesty(card, SevPathMode::Absolute);
  EXPECT_EQ(card, (V{"46-1045", d + "/x.xy"}));
}

TEST_F(SevWriter, WrittenFileMatchesGoldenTextAndReadsBack) {
  V lines{"\"obs 1.xy\"", "calc.dat  setgroup obs 1", "-j jana.prf", "", "$MORVELAN\\Qz/quartz.pnd"};
  std::string shown;
  // Catches the text shown after a successful save, which names the full path although Uloz was
  // given a relative one.
  Tarvello.Ops.PomZpravaM = [&](const std::string& t) { shown = t; };
  ASSERT_TRUE(Uloz("list.sev", lines));
  EXPECT_EQ(ReadAll(dir_ / "list.sev"),
            "\"obs 1.xy\"\ncalc.dat  setgroup obs 1\n-j jana.prf\n\n$MORVELAN\\Qz/quartz.pnd\n");
  EXPECT_EQ(shown, "List of files saved to " + (dir_ / "list.sev").string());
  // The file keeps $MORVELAN unexpanded. The reader puts RefDir in its place and turns the
  // backslash into a slash, so the result depends on the value set here.
  Tarvello.Values.RefDir = "/suite/Ref";
  V args = SevArguments((dir_ / "list.sev").string());
  ASSERT_GE(args.size(), 4u);
  EXPECT_NE(std::find(args.begin(), args.end(), "-j"), args.end());
  EXPECT_NE(std::find(args.begin(), args.end(), "/suite/Ref/Qz/quartz.pnd"), args.end());
}

TEST_F(SevWriter, RoundTripThroughTheListReader) {
  const std::string xy = "10 1\n10.02 2\n10.04 3\n10.06 2\n10.08 1\n";
  // The temporary stream closes at the end of the statement, so each file is complete before it is
  // opened below.
  for (const char* n : {"obs.xy", "calc.xy", "my data.xy"}) std::ofstream(dir_ / n) << xy;
  ASSERT_GE(Tarvello.Ops.OpenXrd(7, (dir_ / "obs.xy").string()), 1);
  ASSERT_GE(Tarvello.Ops.OpenXrd(7, (dir_ / "calc.xy").string()), 1);
  ASSERT_GE(Tarvello.Ops.OpenXrd(7, (dir_ / "my data.xy").string()), 1);
  // Files opened in order take slots 1 and 2. The first argument becomes the leader, which is why
  // calc.xy carries "setgroup obs".
  GroupXrdPair(1, 2);
  V lines = NactiCesty(true, true);
  UpravCesty(lines, SevPathMode::Relative);
  EXPECT_EQ(lines, (V{"obs.xy", "calc.xy  setgroup obs", "\"my data.xy\""}));
  ASSERT_TRUE(Uloz("list.sev", lines));
  // Emptying the slots and messages first ensures that what is found below comes from reading the
  // list.
  Tarvello.reset();
  ClearMessages();
  EXPECT_EQ(ReadSevFile((dir_ / "list.sev").string()), 0);
  EXPECT_TRUE(PendingMessages().empty()) << testing::PrintToString(PendingMessages());
  ASSERT_EQ(Tarvello.Slots.XrdCount, 3);
  EXPECT_EQ(Tarvello.Slots.XrdSlots[1].FileName, (dir_ / "obs.xy").string());
  EXPECT_EQ(Tarvello.Slots.XrdSlots[3].FileName, (dir_ / "my data.xy").string());
  EXPECT_LT(Tarvello.Slots.XrdSlots[1].Group, 0);
  EXPECT_TRUE(XrdSharesGroup(1, 2));
  EXPECT_EQ(NactiCesty(true, true).size(), 3u);
}

// Files whose names begin as a comment or a switch would begin, and a
// reference-folder file whose name holds a blank, come back from the list
// the writer made: quoted, they are neither skipped nor looked for under
// "$MORVELAN" taken as a folder name.
TEST_F(SevWriter, NamesThatLookLikeCommentsOrSwitchesComeBack) {
  const std::string xy = "10 1\n10.02 2\n10.04 3\n";
  const fs::path ref = dir_ / "Ref";
  fs::create_directories(ref);
  // The reference folder lies inside the test folder, so "my ref.uxp" is written with the
  // $MORVELAN prefix even in the mode without paths.
  Tarvello.Values.RefDir = ref.string();
  // The last name is the plain case and must stay unquoted.
  const std::vector<std::string> names = {"#scan.xy", ";b.xy", "-c.xy", "$d.xy", "%e.xy", "plain.xy"};
  for (const std::string& n : names) {
    std::ofstream(dir_ / n) << xy;
    ASSERT_GE(Tarvello.Ops.OpenXrd(7, (dir_ / n).string()), 1) << n;
  }
  std::ofstream(ref / "my ref.uxp") << "lines\n 20.000  100.00  (1 0 0)\n";
  ASSERT_GE(Tarvello.Ops.OpenPnt(13, (ref / "my ref.uxp").string()), 101);
  V lines = NactiCesty(true, true);
  UpravCesty(lines, SevPathMode::None);
  EXPECT_EQ(lines, (V{"\"#scan.xy\"", "\";b.xy\"", "\"-c.xy\"", "\"$d.xy\"", "\"%e.xy\"", "plain.xy", "",
                      "\"$MORVELAN\\my ref.uxp\""}));
  ASSERT_TRUE(Uloz("list.sev", lines));
  V want;
  // The expected order is that of opening, references last. The empty separator line yields no
  // argument.
  for (const std::string& n : names) want.push_back((dir_ / n).string());
  want.push_back((ref / "my ref.uxp").string());
  EXPECT_EQ(SevArguments((dir_ / "list.sev").string()), want);
}

TEST_F(SevWriter, UnwritableFileCollectsMessageNamingIt) {
  // A folder that is a file: the temporary file cannot be created.
  std::ofstream(dir_ / "plain") << "x\n";
  EXPECT_FALSE(Uloz((dir_ / "plain" / "a.sev").string(), {"new"}));
  // The target is a folder with content: the rename fails, nothing is left behind.
  fs::create_directories(dir_ / "b.sev" / "inside");
  EXPECT_FALSE(Uloz((dir_ / "b.sev").string(), {"new"}));
  // The two entries are the file "plain" and the folder "b.sev"; a leftover temporary file would
  // make three.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2) << "no temporary file left";
  V msgs = PendingMessages();
  ASSERT_EQ(msgs.size(), 2u);
  // Searching backwards from position 0 can match at the start alone, so this checks that the
  // message begins with the file name.
  EXPECT_EQ(msgs[0].rfind((dir_ / "plain" / "a.sev").string() + ": File access error #", 0), 0u) << msgs[0];
  EXPECT_EQ(msgs[1].rfind((dir_ / "b.sev").string() + ": File access error #", 0), 0u) << msgs[1];
}

}  // namespace
}  // namespace tarvello_test
