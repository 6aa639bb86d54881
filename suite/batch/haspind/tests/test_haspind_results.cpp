// Haspind's result tables: R-factors and phase fractions from summaries
// written with the engine's marker texts, profile parameters from a control
// file, size and strain, data headers, and the merge of one run's tables.
#include <chrono>
#include <cmath>

#include "suite/batch/haspind/tests/haspind_test_support.h"
#include "suite/common/konstant.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"

using namespace haspind;
using namespace haspind::test;
using morvelan::FileExists;
using morvelan::FormatText;

namespace {

// The blocks of a summary as the engine writes them: the Rexp lines of the
// two reliability blocks and, per phase, the "=> Phase:" line followed by
// its Bragg R-factor and Rf-factor lines.
std::string RSummary(const std::vector<std::pair<double, double>>& phases) {
  // The values of the two Rexp lines differ throughout (Rwp 14.8 against 16.1, Chi2 2.21 against
  // 2.58), so a reader that mixes up the two blocks fails the value checks. They are the same in
  // every summary built here; only the per-phase lines vary.
  std::string s =
      " ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:  1\n"
      " => Cycle:   12 => MaxCycle:   20\n"
      " => Rp:  11.2     Rwp:  14.8     Rexp:   9.95     Chi2:  2.21   Bragg contrib.\n"
      " ==> RELIABILITY FACTORS FOR POINTS WITH BRAGG CONTRIBUTIONS FOR PATTERN:  1\n"
      " => Rp:  13.5     Rwp:  16.1     Rexp:  10.02     Chi2:  2.58\n";
  // Raised before it is printed, so the phases count from 1 in the order of the argument.
  int p = 0;
  for (const auto& [bragg, rf] : phases) {
    s += FormatText(" => Phase:  %d\n", ++p);
    s += FormatText(" =>     Bragg R-factor:   %4.2f       Vol:  162.123( 0.004)\n", bragg);
    s += FormatText(" =>     Rf-factor=   %4.2f            ATZ:   321.4  Brindley:  1.0000\n", rf);
  }
  return s + "\n \n              CPU Time:     0.008 seconds\n";
}

// Phase blocks of a summary: the name in characters 18 to 49, the Bragg
// R-factor in 20 to 29 and the fraction 10 characters after "Fract(%):".
std::string PhaseLine(int i, const std::string& name) {
  // The prefix with its two-digit number takes 17 characters, so the name starts at character 18
  // for phases 1 to 99. Padding it to 40 puts "P 1" at character 58, beyond the name field, where
  // it cannot be read as part of a name.
  return FormatText(" => Phase No. %2d %-40sP 1\n", i, name);
}
std::string BraggLine(double r, double q) {
  // The text up to the colon is 19 characters long and the width of 10 fills characters 20 to 29.
  // Changing either moves the R-factor out of its fixed field.
  return FormatText(" => Bragg R-factor:%10.2f  Vol:  98.765( 0.002)  Fract(%%): %7.2f( 0.31)\n", r, q);
}

// Holds the suite's clock at one moment, so the title lines of the tables can be compared as whole
// strings.
class HaspindResults : public HaspindTest {
protected:
  // Must stay in front of the scope: members are built in this order and destroyed in reverse, so
  // the clock exists for as long as the scope that was given it.
  morvelan::VirtualClock clock{1, 45000.0};  // 15.03.2023 00:00
  morvelan::ClockScope scope{clock};
};

}  // namespace

// Checks the reader alone first and then the table built on it, so a failure shows which of the
// two went wrong.
TEST_F(HaspindResults, RFactorValuesAndTable) {
  Write("run1.sum", RSummary({{5.21, 3.14}, {7.5, 6.25}}));
  Write("run2.sum", RSummary({{4.4, 2.2}}));
  // The third case asks run2 for a phase it lacks: RBrag and Rf must come back as 0, while the six
  // values for the whole pattern are still read.
  struct Case {
    const char* file;
    int phase;
    double rbrag, rf;
  } cases[] = {{"run1.sum", 1, 5.21, 3.14}, {"run1.sum", 2, 7.5, 6.25}, {"run2.sum", 2, 0, 0}};
  for (const Case& c : cases) {
    RFactorRecord r = ReadRFactors(c.file, c.phase);
    EXPECT_DOUBLE_EQ(r.RpAll, 11.2) << c.file;
    EXPECT_DOUBLE_EQ(r.RwpAll, 14.8);
    EXPECT_DOUBLE_EQ(r.ChiAll, 2.21);
    EXPECT_DOUBLE_EQ(r.RpBrag, 13.5);
    EXPECT_DOUBLE_EQ(r.RwpBrag, 16.1);
    EXPECT_DOUBLE_EQ(r.ChiBrag, 2.58);
    EXPECT_DOUBLE_EQ(r.RBrag, c.rbrag) << c.file << " phase " << c.phase;
    EXPECT_DOUBLE_EQ(r.Rf, c.rf);
  }
  // The list names run1 by its control file, yet the table reads run1.sum. The asterisk asks for a
  // blank line after run1, and gone.sum is not there, so it adds to the not-found count and gives
  // no row.
  Write("Haspind.in", "run1.pcr\n*\nrun2.sum\ngone.sum\n");
  Prepare({"-rp2"});
  ASSERT_TRUE(BuildRFactorTable());
  std::vector<std::string> t = SplitLines(ReadText("rflot2.lot"));
  // Title, header, run1, blank line and run2 make five. The ASSERT stops the test here, before the
  // indexing below could run past the end.
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0], "RfLot 15.03.2023 00:00");
  EXPECT_EQ(t[1], "file\tRpAll\tRwpAll\tChiAll\tRpBrag\tRwpBrag\tChiBrag\tP2_RBrag\tP2_Rf");
  EXPECT_EQ(t[2], "run1\t11.20\t14.80\t2.21\t13.50\t16.10\t2.58\t7.50\t6.25");
  EXPECT_EQ(t[3], "") << "the blank-line flag of run1";
  EXPECT_EQ(t[4], "run2\t11.20\t14.80\t2.21\t13.50\t16.10\t2.58\t0.00\t0.00");
  EXPECT_TRUE(ConsoleHas("=====> RFLOT - R-factors"));
  EXPECT_TRUE(ConsoleHas(" 1 run1.sum"));
  EXPECT_TRUE(ConsoleHas("### Not Found: 1"));
  // Each saved table adds its name and a space to this list. The 2 in the name is the requested
  // phase.
  EXPECT_EQ(Haspind.SavedList, "rflot2.lot ");
}

TEST_F(HaspindResults, RFactorLinesOfAMillionSeparatorsReadInLinearTime) {
  // A damaged summary: the Rexp line and the Rf-factor line end in half a
  // million ": " or "= " pairs. Each replacement copied the rest of the
  // line, minutes per line; the values in front are still read.
  std::string pairs[2];
  // Each string comes to a million characters, since a pair is two characters long.
  for (int i = 0; i < 500000; ++i) pairs[0] += ": ", pairs[1] += "= ";
  std::string text = RSummary({{5.21, 3.14}});
  // The 14 is the length of "Bragg contrib.", so the pairs land between the last text of the line
  // and its line break. The search stops at the first reliability block, because the title of the
  // second is in capitals.
  text.insert(text.find("Bragg contrib.") + 14, pairs[0]);
  // The same for the Rf-factor line, where "Brindley:  1.0000" is 17 characters long.
  text.insert(text.find("Brindley:  1.0000") + 17, pairs[1]);
  Write("long.sum", text);
  const auto begin = std::chrono::steady_clock::now();
  const RFactorRecord r = ReadRFactors("long.sum", 1);
  // A wide limit, meant to part a single pass from quadratic copying and not to measure speed. It
  // uses real elapsed time, not the fixture's fixed clock.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(), 10.0);
  EXPECT_DOUBLE_EQ(r.RpAll, 11.2);
  EXPECT_DOUBLE_EQ(r.ChiAll, 2.21);
  EXPECT_DOUBLE_EQ(r.RBrag, 5.21);
  EXPECT_DOUBLE_EQ(r.Rf, 3.14);
}

TEST_F(HaspindResults, PhaseFractionColumnsRowsAndOverflow) {
  Write("run1.sum", PhaseLine(1, "Fe2O3") + BraggLine(3.45, 60) + PhaseLine(2, "Quartz") + BraggLine(4.5, 40));
  // Two name rules in one file: "Fe2 O3" keeps its space when read but must share a column with
  // "Fe2O3", and "Zero;x" is cut at the semicolon.
  Write("run2.sum", PhaseLine(1, "Fe2 O3") + BraggLine(2.0, 100) + PhaseLine(2, "Zero;x") + BraggLine(9.0, 0));
  // More fractions than names: inconsistent, no row, not missing.
  Write("run3.sum", PhaseLine(1, "Fe2O3") + BraggLine(1, 50) + BraggLine(1, 50));
  PhaseFractionRecord r;
  ASSERT_TRUE(ReadPhaseFractions("run2.sum", r));
  EXPECT_EQ(r.Name[0], "Fe2 O3");
  EXPECT_EQ(r.Name[1], "Zero");
  EXPECT_FLOAT_EQ(r.RBragg[0], 2.0f);
  EXPECT_FLOAT_EQ(r.Fraction[0], 100.0f);
  // One name against two fractions leaves no way to pair them, so the reader refuses the file as a
  // whole.
  EXPECT_FALSE(ReadPhaseFractions("run3.sum", r));
  EXPECT_FALSE(ReadPhaseFractions("none.sum", r));
  EXPECT_TRUE(ConsoleHas("File none.sum not found"));

  // run3.sum exists but cannot be used, while missing.sum does not exist. Only the second may
  // raise the not-found count.
  Write("Haspind.in", "run1.sum\nrun2.sum\n*\nrun3.sum\nmissing.sum\n");
  Prepare({"-qn"});
  ASSERT_TRUE(BuildPhaseFractionTable());
  std::vector<std::string> t = SplitLines(ReadText("faqlot.lot"));
  // Title, header, two rows, and the blank line flagged after run2, which is written although no
  // row follows it.
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0], "FaqLot 15.03.2023 00:00");
  EXPECT_EQ(t[1], "file\tQ,Fe2O3\tQ,Quartz") << "Fe2 O3 shares the column; a fraction of 0 makes none";
  EXPECT_EQ(t[2], "run1\t60.0\t40.0") << "bare names also with n";
  // run2 has no Quartz, so its cell in that column is 0.0 and not empty.
  EXPECT_EQ(t[3], "run2\t100.0\t0.0");
  EXPECT_EQ(t[4], "");
  EXPECT_TRUE(ConsoleHas(" 3 run3.sum    0"));
  EXPECT_TRUE(ConsoleHas("### Not Found: 1"));

  // Nine phases: the first eight are kept, with a line naming the file.
  std::string nine;
  // One phase more than a record holds. The reader must still succeed, flag the surplus and leave
  // P8 as the last name.
  for (int i = 1; i <= 9; ++i) nine += PhaseLine(i, "P" + std::to_string(i)) + BraggLine(1, 10);
  Write("nine.sum", nine);
  ASSERT_TRUE(ReadPhaseFractions("nine.sum", r));
  EXPECT_TRUE(r.TooMany);
  EXPECT_EQ(r.FractionCount, 8);
  EXPECT_EQ(r.Name[7], "P8");
}

// The limit counts distinct names over the whole run, not per file: twelve files give 96 names,
// and the fourth name of the thirteenth is the hundredth.
TEST_F(HaspindResults, HundredthPhaseEndsTheRunWithAnErrorCode) {
  std::string list;
  for (int f = 0; f < 13; ++f) {  // 104 distinct names
    std::string s;
    // Eight phases stay within the limit for one file, and a fraction above 0 is needed for a name
    // to get a column.
    for (int i = 1; i <= 8; ++i) s += PhaseLine(i, FormatText("Ph%d_%d", f, i)) + BraggLine(1, 12.5);
    Write(FormatText("r%d.sum", f), s);
    list += FormatText("r%d.sum\n", f);
  }
  Write("Haspind.in", list);
  // Goes through the whole program and not just the table builder, because the exit code is what
  // counts here. The E keeps it from waiting for Enter at the end.
  const int code = RunHaspind({"-qE"});
  EXPECT_NE(code, 0);
  EXPECT_TRUE(ConsoleHas("Too many phases, maximum is 99"));
  bool listed = false;
  // A search from position 0 that returns 0 means the line starts with this text. The list of
  // names can go on behind it, so only the start is compared.
  for (const std::string& l : Console()) listed = listed || l.rfind("(1)Ph0_1; (2)Ph0_2; ", 0) == 0;
  EXPECT_TRUE(listed);
  EXPECT_FALSE(FileExists("faqlot.lot"));
}

TEST_F(HaspindResults, ProfileAndSizeStrainTables) {
  // A run folder: the line data/run1 names data/run1/run1.<ext>.
  std::filesystem::create_directories("data/run1");
  // The extension comes from the table being built: the same list line leads to run1.pcr for the
  // profile table and to run1.mic for the size and strain table.
  std::filesystem::copy_file(std::string(MORVELAN_SOURCE_DIR) + "/examples/nacl/nacl.pcr", "data/run1/run1.pcr");
  Write("data/run1/run1.mic", " => Average apparent size  :   312.5  (  12.0)\n");
  Write("Haspind.in", "data/run1\nrun1.sum\n");
  Prepare({"-fs"});
  ASSERT_TRUE(BuildProfileTable());
  std::vector<std::string> t = SplitLines(ReadText("pcrlot.lot"));
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[1], "file\tnprof\tasym1\tasym2\teta\tU\tV\tW\tX\tY\tStr1\tIStr\tPref1\tPref2\tDISP\tZERO");
  EXPECT_EQ(t[2], "run1\t    5\t0.0000\t0.0000\t0.5000\t0.0100\t-0.0100\t0.0100\t0.0000\t0.0000\t0.0000\t0"
                  "\t0.0000\t0.0000\t0.0000\t0.0000");
  EXPECT_TRUE(ConsoleHas("### Not Found: 1")) << "run1.sum is no control file";
  ASSERT_TRUE(BuildSizeStrainTable());
  t = SplitLines(ReadText("miclot.lot"));
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[1], "file\tSize(nm)\tStrain");
  // The size of 312.5 is divided by ten for the nanometre column: 31.25, shown as 31.3.
  EXPECT_EQ(t[2], "run1\t31.3\t0.0") << "no strain line: 0";

  // Set directly, without preparing again, so the input list read above stays in use.
  Haspind.RequestedPhase = 2;
  // Empties the captured console text, so that the next check cannot be met by a line of the first
  // build.
  out.str("");
  ASSERT_TRUE(BuildProfileTable());
  EXPECT_TRUE(ConsoleHas("### Not Found Phase2: 1"));
  EXPECT_EQ(SplitLines(ReadText("pcrlot2.lot")).size(), 0u) << "no row, no header";
}

TEST_F(HaspindResults, DataHeadersDisplacementAndUnreadableFiles) {
  // Three counts from 89.98 in steps of 0.02 give 89.98, 90.00 and 90.02. The displacement of 0.1
  // then moves each point by 0.1 times the cosine of half its angle.
  Write("run1.uxd",
        "_SAMPLE=NaCl; dry\n_STEPTIME=2.6\n_QQ_DISP=0.1\n_STEPSIZE=0.02\n_START=89.98\n_COUNT\n 10 20 30\n");
  Write("run2.dat", "\x01\x02 not a data file\n");
  // The list names control files, but the data files are found by base name under their own
  // extensions. run3 has none, so it gets no row and is counted as not found.
  Write("Haspind.in", "run1.pcr\nrun2.pcr\nrun3.pcr\n");
  Prepare({"-x"});
  ASSERT_TRUE(BuildDataHeaderTable());
  const double moved = 90 - 0.1 * std::cos(45.0 * M_PI / 180.0);
  // X counts from 1, so index 2 is the middle point. The data are shared and read after the whole
  // table is built, so this also needs the failed reading of run2 to leave run1's point in place.
  EXPECT_NEAR(morvelan::WorkXrd.X[2], moved, 1e-9) << "about 89.929";
  std::vector<std::string> t = SplitLines(ReadText("datlot.lot"));
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0], "DatLot 15.03.2023 00:00");
  EXPECT_EQ(t[1], "file\tExp");
  const double first = 89.98 - 0.1 * std::cos(89.98 / 2 * M_PI / 180.0);
  const double last = 90.02 - 0.1 * std::cos(90.02 / 2 * M_PI / 180.0);
  // The step time of 2.6 rounds to 3s and the semicolon of the sample name becomes a comma; a
  // semicolon would split the cell in a merged csv file. The step cell is 0.00 for these displaced
  // points, while the undisplaced header of the next test shows 0.02.
  EXPECT_EQ(t[2], FormatText("run1\t%3.1f %3.1f 0.00 3s NaCl, dry", first, last));
  EXPECT_EQ(t[3], "run2\t") << "an unreadable file gets an empty cell, not the previous text";
  EXPECT_TRUE(ConsoleHas("### Not Found: 1"));
  std::string text = "kept";
  // A file type that is not supported must fail without touching the caller's text.
  EXPECT_FALSE(DataHeaderText("run1.xyz", text));
  EXPECT_EQ(text, "kept");
  EXPECT_TRUE(ConsoleHas("Cannot use file type: .xyz"));
}

TEST_F(HaspindResults, DataHeaderStepTimesBeyondAnInteger) {
  // A step time no int holds (a damaged header) wrapped round to a negative
  // count of seconds; the row shows the seconds the file gives.
  const struct {
    // The first case fixes the rounding: 2.5 gives 2, a half going to the even number, where the
    // 2.6 of the test before gives 3.
    const char *stepTime, *shown;
  } cases[] = {{"2.5", "2s"}, {"3E9", "3000000000s"}, {"-3E9", "-3000000000s"}, {"1E20", "100000000000000000000s"}};
  for (const auto& k : cases) {
    Write("run1.uxd", std::string("_SAMPLE=NaCl\n_STEPTIME=") + k.stepTime +
                          "\n_STEPSIZE=0.02\n_START=10\n_COUNT\n 10 20 30\n");
    std::string text;
    ASSERT_TRUE(DataHeaderText("run1.uxd", text)) << k.stepTime;
    EXPECT_EQ(text, std::string("10.0 10.0 0.02 ") + k.shown + " NaCl") << k.stepTime;
  }
}

TEST_F(HaspindResults, MergeMatchesRowsAgainstTheMaster) {
  // The first table added with data rows is the master: its lines set the order and number of the
  // merged lines.
  Write("a.lot", "A title\nfile\tx\ty\nrun1\t1\t2\n\nrun2\t3\t4\n");
  // Only run2 has a partner in the master. The row "other" has none and is left out of the result.
  Write("b.lot", "B title\nfile\tq\nrun2\t9\nother\t7\n");
  Write("empty.lot", "E title\nfile\tz\n");
  MergeState m;
  EXPECT_FALSE(AddTableToMerge(m, "empty.lot")) << "no data rows";
  EXPECT_FALSE(AddTableToMerge(m, "none.lot"));
  ASSERT_TRUE(AddTableToMerge(m, "a.lot"));
  ASSERT_TRUE(AddTableToMerge(m, "b.lot"));
  // The refused tables took no slot, so a.lot is in the first one. Its blank line is not counted
  // as a row.
  EXPECT_EQ(m.Slots[0].RowCount, 2);
  // The name column counts too: file, x and y.
  EXPECT_EQ(m.Slots[0].ColumnCount, 3);
  EXPECT_EQ(m.Slots[1].ColumnCount, 2);
  std::vector<std::string> lines = MergedLines(m, false);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "A title\tB title\tXXX");
  EXPECT_EQ(lines[1], "file\tx\ty\tfile\tq\tXXX");
  // A table without a row for run1 gets one "---" for each of its columns, the name column
  // included, so the columns stay aligned.
  EXPECT_EQ(lines[2], "run1\t1\t2\t---\t---\tXXX");
  EXPECT_EQ(lines[3], "") << "an empty master line stays empty";
  EXPECT_EQ(lines[4], "run2\t3\t4\trun2\t9\tXXX");
  std::vector<std::string> csv = MergedLines(m, true);
  EXPECT_EQ(csv[2], "run1;1;2;---;---;XXX");
}

TEST_F(HaspindResults, MergedRunOfLatticeAndRFactorTables) {
  Write("run1.cif", CifText(CubicCell("5.64"), "F m -3 m", 4, "Na1 Na 0 0 0 1\nCl1 Cl 0.5 0.5 0.5 1\n"));
  Write("run1.sum", RSummary({{5.21, 3.14}}));
  Write("Haspind.in", "run1.cif\n");
  // v and r stand before the M, which makes both tables part of the merge.
  EXPECT_EQ(RunHaspind({"-vrME"}), 0);
  std::vector<std::string> asc = SplitLines(ReadText("MerLot.asc"));
  std::vector<std::string> lattice = SplitLines(ReadText("Haspinda.lot"));
  std::vector<std::string> rf = SplitLines(ReadText("rflot.lot"));
  // The lattice table is the master, so the merged file has as many lines as it has.
  ASSERT_EQ(asc.size(), lattice.size());
  ASSERT_GE(asc.size(), 3u);
  EXPECT_EQ(asc[2], lattice[2] + "\t" + rf[2] + "\tXXX") << "lattice cells, the R-factor row with its run1, XXX";
  EXPECT_EQ(asc[0], lattice[0] + "\t" + rf[0] + "\tXXX");
  std::vector<std::string> csv = SplitLines(ReadText("MerLot.csv"));
  ASSERT_EQ(csv.size(), asc.size());
  std::string expect = asc[2];
  // The csv file must hold the same cells as the asc file, with just the separator changed, so the
  // expected line is made from the asc line.
  std::replace(expect.begin(), expect.end(), '\t', ';');
  EXPECT_EQ(csv[2], expect);
  EXPECT_TRUE(ConsoleHas("Merge files saved in MerLot.asc"));
}

TEST_F(HaspindResults, MergeWithoutLatticeRowsAndFullPaths) {
  // A summary that is no structure: the lattice table has no rows, so the
  // phase-fraction table (bare names) is the master, and the R-factor rows,
  // named by their paths under option n, find no partner.
  Write("run1.sum", RSummary({{5.21, 3.14}}) + PhaseLine(1, "Fe2O3") + BraggLine(3.45, 100));
  Write("Haspind.in", "run1.sum\n");
  EXPECT_EQ(RunHaspind({"-nrqME"}), 0);
  std::vector<std::string> asc = SplitLines(ReadText("MerLot.asc"));
  ASSERT_EQ(asc.size(), 3u);
  EXPECT_EQ(asc[0], "FaqLot 15.03.2023 00:00\tRfLot 15.03.2023 00:00\tXXX");
  EXPECT_EQ(asc[1], "file\tQ,Fe2O3\tfile\tRpAll\tRwpAll\tChiAll\tRpBrag\tRwpBrag\tChiBrag\tP1_RBrag\tP1_Rf\tXXX");
  // The R-factor table has nine columns with its name column, hence nine fillers between the
  // fraction and XXX.
  EXPECT_EQ(asc[2], "run1\t100.0\t---\t---\t---\t---\t---\t---\t---\t---\t---\tXXX");
  std::vector<std::string> csv = SplitLines(ReadText("MerLot.csv"));
  ASSERT_EQ(csv.size(), 3u);
  EXPECT_EQ(csv[2], "run1;100.0;---;---;---;---;---;---;---;---;---;XXX");
  // The three numbers agree with the table's three lines, one data row and two columns.
  EXPECT_TRUE(ConsoleHas("faqlot.lot  :   3   1  2"));
}
