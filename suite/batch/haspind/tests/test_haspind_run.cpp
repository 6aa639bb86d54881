// Haspind's options, usage text, input list and the deletion of old tables.
#include <fstream>

#include "suite/batch/haspind/tests/haspind_test_support.h"

namespace haspind::test {
namespace {

// One option text with the state it must leave behind. A limit of 2.2 means the default was kept.
struct OptionCase {
  const char* text;
  int phase;
  bool distance, angles;
  double limit;
};

TEST_F(HaspindTest, OptionLettersGivePhaseLimitAndTables) {
  // The digit after p is the phase, and 0 or 9 falls back to 1. The number after d is the limit,
  // with 0 keeping 2.2. The letter u turns on distances as well as angles, and z turns on
  // distances with a limit of 0.1 unless d brings its own, as in "-zd2.5". The leading minus may
  // be absent.
  const OptionCase cases[] = {
      {"-p9", 1, false, false, 2.2},   {"-p0", 1, false, false, 2.2},  {"-pd", 1, true, false, 2.2},
      {"-p3v", 3, false, false, 2.2},  {"-vd", 1, true, false, 2.2},   {"-d0", 1, true, false, 2.2},
      {"-d1.8u", 1, true, true, 1.8},  {"-z", 1, true, false, 0.1},    {"-zd2.5", 1, true, false, 2.5},
      {"fd2.2u", 1, true, true, 2.2},  {"-u", 1, true, true, 2.2},
  };
  for (const OptionCase& c : cases) {
    // The options live in one shared state, so each case starts from a reset, with the output
    // pointed at the test's stream again.
    Haspind.reset();
    Haspind.Out = &out;
    EXPECT_EQ(ParseOptions({c.text}), c.phase) << c.text;
    EXPECT_EQ(Haspind.RequestedPhase, c.phase) << c.text;
    EXPECT_EQ(Haspind.OptionFlags.Distance, c.distance) << c.text;
    EXPECT_EQ(Haspind.OptionFlags.Angles, c.angles) << c.text;
    EXPECT_DOUBLE_EQ(Haspind.DistanceLimit, c.limit) << c.text;
  }
}

TEST_F(HaspindTest, OptionFlagsMergeAndSelection) {
  ParseOptions({"-Mu"});
  EXPECT_TRUE(Haspind.OptionFlags.MergeDistance);  // the absent "d" counts as position 0
  Haspind.reset();
  // The place of the M decides: r stands before it and is merged, f stands after it, so that table
  // is built but not merged.
  ParseOptions({"-rMf"});
  EXPECT_TRUE(Haspind.OptionFlags.MergeRFactor);
  EXPECT_FALSE(Haspind.OptionFlags.MergeProfile);
  EXPECT_TRUE(Haspind.OptionFlags.Profile);
  Haspind.reset();
  ParseOptions({"-ud"});
  EXPECT_FALSE(Haspind.OptionFlags.MergeDistance);  // no "M": nothing merged
  Haspind.reset();
  // The small e turns off the error columns and the capital E the wait for Enter, so letter case
  // matters. A second argument names the selection file, which also ends the selection of all
  // bonds.
  ParseOptions({"-vabeOAnE", "sel.txt"});
  const OptionFlagsType& o = Haspind.OptionFlags;
  EXPECT_TRUE(o.Structure && o.Alpha && o.Beta && !o.Gamma && o.OccPerFormula && o.FullPath);
  EXPECT_FALSE(o.EsdStructure || o.EsdDistance || o.WaitEnter);
  EXPECT_EQ(Haspind.CentralAtomMode, 0);
  EXPECT_EQ(Haspind.NeighbourSignFilter, 0);
  EXPECT_EQ(Haspind.SelectionFile, "sel.txt");
  EXPECT_FALSE(Haspind.SelectAllBonds);
  Haspind.reset();
  ParseOptions({"-abc"});
  EXPECT_FALSE(Haspind.OptionFlags.Alpha);  // angle columns need the structure table
  // These letters only change how tables are made or how the run ends; none asks for a table by
  // itself.
  for (const char* noTable : {"", "-n", "-E", "-MOA"}) {
    Haspind.reset();
    ParseOptions({noTable});
    EXPECT_FALSE(TableRequested()) << noTable;
  }
}

TEST_F(HaspindTest, UsageTextIsTheProgramsLines) {
  ShowUsage();
  const auto golden = SplitLines(ReadText(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/usage.txt"));
  // Without this, an empty golden text would match a program that printed nothing.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(Console(), golden);
}

TEST_F(HaspindTest, InputListPathsRunFoldersDuplicatesAndFlags) {
  // Eleven lines give five entries. The first asterisk has no entry to mark; the second marks
  // data\run1. Backslashes become slashes, names without an extension become a folder and a file
  // of that name, and spaces inside a name are dropped. The remark, the blank line and the line
  // starting with a minus give no entry.
  Write("Haspind.in",
        "* flag before any name\n"
        "..\\run1\\run1.pcr\n"
        "  run1\n"
        "\n"
        "data\\run1\n"
        "*\n"
        "# a remark\n"
        "my run.pcr\n"
        "..\\RUN1\\Run1.PCR\n"
        "-option\n"
        "\tcif/a.cif\n");
  ASSERT_TRUE(ReadInputList());
  const auto& e = Haspind.ListEntries;
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[0].Path, "../run1/run1.pcr");
  EXPECT_EQ(e[0].Name, "run1");
  EXPECT_EQ(e[1].Path, "../run1/run1");
  EXPECT_EQ(e[2].Path, "data/run1/run1");
  EXPECT_EQ(e[3].Path, "myrun.pcr");
  EXPECT_EQ(e[3].Name, "myrun");
  EXPECT_EQ(e[4].Path, "cif/a.cif");
  EXPECT_EQ(e[0].BlankLine, 0);
  EXPECT_EQ(e[2].BlankLine, 1);
  EXPECT_EQ(e[3].BlankLine, 0);
  // The fifth file line repeats entry 1 in other letter case.
  EXPECT_TRUE(ConsoleHas("Duplicate[ 1, 5]: ../RUN1/Run1.PCR "));
  // A duplicate is reported and left out, but it is no failure.
  EXPECT_EQ(Haspind.ErrorCode, 0);
}

TEST_F(HaspindTest, InputListMissingAndTooLong) {
  // A missing list returns false without an error code, unlike the list that is too long below.
  EXPECT_FALSE(ReadInputList());
  EXPECT_TRUE(ConsoleHas("File Haspind.in not found"));
  EXPECT_EQ(Haspind.ErrorCode, 0);

  std::ofstream f("Haspind.in");
  // One name more than allowed: the first 500 are kept, but the call still fails with code 1.
  for (int i = 1; i <= MaxListEntries + 1; ++i) f << "f" << i << ".cif\n";
  // Closed before the reading, so that buffered names are in the file.
  f.close();
  Haspind.reset();
  Haspind.Out = &out;
  EXPECT_FALSE(ReadInputList());
  EXPECT_TRUE(ConsoleHas("Too many filenames, maximum is 500"));
  EXPECT_EQ(Haspind.ErrorCode, 1);
  EXPECT_EQ(Haspind.ListEntries.size(), 500u);
}

TEST_F(HaspindTest, MergeDeletesOnlyThisProgramsTables) {
  // Names with a phase number belong to the program as well, but not for each table: dstlot2.lot
  // goes, while faqlot2.lot in the next list stays.
  const char* ours[] = {"Haspinda.lot", "Haspinda2.lot", "Haspindx.lot", "Haspindbvs3.lot", "dstlot.lot",
                        "dstlot2.lot",  "rflot.lot",     "faqlot.lot",   "pcrlot.lot",      "miclot.lot",
                        "maglot.lot",   "datlot.lot"};
  const char* theirs[] = {"notes.lot", "faqlot2.lot", "other.lot", "dstlot.txt", "Haspind.in"};
  for (const char* n : ours) Write(n, "x");
  for (const char* n : theirs) Write(n, "x");
  DeleteOldTables();
  for (const char* n : ours) EXPECT_FALSE(std::filesystem::exists(n)) << n;
  for (const char* n : theirs) EXPECT_TRUE(std::filesystem::exists(n)) << n;
}

}  // namespace
}  // namespace haspind::test
