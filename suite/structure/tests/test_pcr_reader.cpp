// Control-file and summary reader: round trip through the control-file
// writer, type-code charges, the file-date rule of the modes, multi-pattern
// files, summaries built from their markers at their columns, the phase
// choice through the list hook and the input box, and truncated and binary
// files under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/list_choice.h"
#include "suite/structure/pcr_reader.h"
#include "suite/structure/pcr_records.h"
#include "suite/structure/pcr_writer.h"
#include "suite/structure/tests/pcr_test_support.h"
#include "suite/structure/tests/structure_generation_support.h"

using namespace morvelan;
using namespace morvelan::test;

namespace {

// The "=> Phase No." line: title in columns 18..57, space group from 58.
std::string PhaseLine(int p, const std::string& title, const std::string& group) {
  return PadTo(" => Phase No. " + std::to_string(p), 17) + PadTo(title, 40) + group;
}

// A control file of one pattern written by hand: header with background
// kind 0, then phase blocks given as text.
std::string HandHeader(int nph, const std::string& secondLine = std::string()) {
  std::string h = "COMM hand made\n!\n";
  h += secondLine.empty() ? "   0   5   " + std::to_string(nph) + "   0   0   0   1   0   0   0   1   0   0   0\n"
                          : secondLine + "\n";
  h += "!\n   2   2   1   1   1   0   0   0   0   3   1   0   0   1   0   0   0\n"
       " 1.540510 1.544330  0.5000 30.0000 10.0000  1.0000  0.0000   50.00    0.0000\n"
       "  7 0.10 0.50 0.50 0.50 0.50      5.0000     0.0200   120.0000  0.000  0.000\n"
       "       7    !Number of refined parameters\n"
       "  0.0120    0.00  0.0000   11.00  0.0000    0.00 0.000000    0.00   0\n"
       "    1.000000    0.000000    0.000000    0.000000    0.000000    0.000000\n"
       "       21.00       31.00       41.00       51.00       61.00       71.00\n";
  return h;
}

// The tail of a phase block: scale, profile, cell and preferred-orientation
// lines, each followed by its codes.
std::string PhaseTail(const std::string& cell = "   5.000000   6.000000   7.000000  90.000000 100.000000  90.000000") {
  return "  0.00100000   0.50000   0.10000   0.00000   0.00000   0.00000       0\n"
         "       81.00    151.00      0.00      0.00      0.00      0.00\n"
         "   0.000000   0.000000   0.010000   0.000000   0.000000   0.000000   0.000000   0\n"
         "     121.00     111.00     101.00       0.00       0.00       0.00       0.00\n" +
         cell +
         "\n      91.00      91.00      91.00       0.00       0.00       0.00\n"
         "  1.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
         "     0.00     0.00   131.00   141.00     0.00     0.00\n";
}

// Two phases: atoms with uncertainties, anisotropic values for phase 1,
// moments for phase 2, overall factors, cells and fractions.
std::string TwoPhaseSummary() {
  std::string s;
  s += " Summary of the refinement\n";
  s += " => Number of atoms for phase:  1\n => Number of atoms for phase:  2\n";
  s += " ==> RESULTS OF REFINEMENT:\n\n";
  s += PhaseLine(1, "Hematite at room temperature", "R -3 c") + "\n";
  s += " ==> ATOM PARAMETERS:\n\n";
  s += "  Name      x     sx       y     sy       z     sz      B   sB   occ. socc.\n";
  s += "  Fe1   0.00000(  0)  0.00000(  0)  0.35530( 12)  0.451(  23)  0.33333(  0)\n";
  s += "  O1    0.30590(123)  0.00000(  0)  0.25000(  0)  0.512(  34)  0.50000( 10)\n";
  s += "\n ==> Anisotropic Betas*1E04\n\n a\n b\n c\n";
  s += "  Fe1   12.0   12.0   3.0   6.0   0.0   0.0\n        10     20     30     40     50     60\n";
  s += "  O1    15.0   14.0   4.0   7.0   1.0   2.0\n         1      2      3      4      5      6\n";
  s += " => Overall tem. factor:   0.12000   0.00200\n";
  s += " => Cell parameters      :\n";
  s += "        5.03560   0.00012\n        5.03560   0.00012\n       13.74890   0.00045\n";
  s += "       90.00000   0.00000\n       90.00000   0.00000\n      120.00000   0.00000\n";
  s += PhaseLine(2, "Magnetite", "F d -3 m") + "\n";
  s += " ==> ATOM PARAMETERS:\n";
  s += "  Name      x     sx       y     sy       z     sz      B   sB   occ. socc.\n";
  s += "  Fe1   0.12500(  0)  0.12500(  0)  0.12500(  0)  0.300(  11)  0.04167(  0)\n";
  s += "\n ==> MAGNETIC MOMENT PARAMETERS:\n a\n b\n c\n";
  s += " Fe1    3.500( 20)  0.000(  0) -1.200( 15)\n";
  s += " => Cell parameters      :\n";
  for (int k = 0; k < 3; ++k) s += "        8.39600   0.00030\n";
  for (int k = 0; k < 3; ++k) s += "       90.00000   0.00000\n";
  s += " => Phase:  1\n => Bragg R-factor:   3.1    Fract(%):   43.21(  12)\n";
  s += " => Phase:  2\n => Bragg R-factor:   4.2    Fract(%):   56.79(  12)\n";
  return s;
}

class PcrReader : public GeneratedAtomsTest {
protected:
  void SetUp() override {
    GeneratedAtomsTest::SetUp();
    PcrState.reset();
    VzdpState.LastChange.clear();
    ListChoice = nullptr;
  }
  void TearDown() override {
    ListChoice = nullptr;
    PcrState.reset();
    VzdpState.LastChange.clear();
    GeneratedAtomsTest::TearDown();
  }
  int Read(int mode, const std::string& name, int& phase) {
    return ReadPcrPhase(mode, Path(name), phase, vzdp[1], job, header);
  }
  // Rock salt (B of Na 0, of Cl 1.2) written as x.pcr with Z = 4.
  void WriteRockSalt(const std::string& name, double zValue = 4) {
    tvzd& v = Load("rocksalt", 0);
    v.Title = "Rock salt";
    v.FormulaUnits = -4;
    ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
    v.Biso[2] = 1.2;
    PcrFileWriter w;
    w.Header(Path(name), 1);
    w.Phase(Path(name), 1, v, zValue);
    written = w.header;
  }
  void SetAge(const std::string& name, std::chrono::seconds olderBy, const std::string& reference) {
    std::filesystem::last_write_time(Path(name), std::filesystem::last_write_time(Path(reference)) - olderBy);
  }
  TPcrJob job;
  tpcrhead header;
  tpcrhead written;
};

TEST_F(PcrReader, RoundTripThroughTheWriter) {
  WriteRockSalt("x.pcr");
  const tvzd& w = vzdp[0];
  int phase = 0;
  ASSERT_EQ(Read(1, "x.pcr", phase), 0);
  EXPECT_EQ(phase, 1);
  const tvzd& v = vzdp[1];
  EXPECT_EQ(v.Title.str(), "Rock salt {ATZQQ=4.000}");
  EXPECT_EQ(job.ZValue, 4);
  EXPECT_EQ(v.FormulaUnits, 4);
  EXPECT_EQ(job.ATZ, 4);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(v.CellLen[k], 5.64, 1e-9);
    EXPECT_EQ(v.CellAng[k], 90);
  }
  ASSERT_EQ(v.AtomCount, 2);
  EXPECT_EQ(v.Label[1].str(), "Na1");
  EXPECT_EQ(v.Label[2].str(), "Cl1");
  for (int i = 1; i <= 2; ++i) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v.Xyz[i][k], w.Xyz[i][k], 1e-9);
    EXPECT_NEAR(v.SiteOcc[i], w.SiteOcc[i], 5e-6);
  }
  EXPECT_NEAR(v.Biso[1], 0.8, 1e-9);  // no B: written as the start value
  EXPECT_NEAR(v.Biso[2], 1.2, 1e-9);
  EXPECT_EQ(w.GroupName.str(), "F m 3 m");  // written without the bar
  EXPECT_EQ(v.SpaceGroup.str(), "Fm-3m");
  EXPECT_EQ(v.GroupName.str(), v.SpaceGroup.str());
  EXPECT_EQ(header.Nph, 1);
  EXPECT_EQ(header.Job, written.Job);
  EXPECT_EQ(header.Nba, written.Nba);
  EXPECT_EQ(header.Lambda1, written.Lambda1);
  EXPECT_EQ(header.Lambda2, written.Lambda2);
  EXPECT_EQ(header.NCY, written.NCY);
  EXPECT_NEAR(header.Thmax, written.Thmax, 1e-9);
  EXPECT_NEAR(header.Step, written.Step, 1e-9);
  EXPECT_NEAR(job.W, 0.01, 1e-12);
  EXPECT_TRUE(StartsWith(VzdpState.LastChange.substr(8), ": 1 Loaded " + Path("x.pcr")));
  EXPECT_TRUE(PendingMessages().empty());
}

// Charges from the type codes (none guessed where a code gives none), the anisotropic line of an atom with two
// extra lines, the overall factor added to B, and "P -1" of one centred
// operator taken as "P 1".
TEST_F(PcrReader, HandWrittenPhaseBlock) {
  std::string atoms =
      "Cu1  CU+2  0.10000  0.20000  0.30000  0.50000  1.00000   0   0   2\n"
      "                0.00     0.00     0.00     0.00     0.00\n"
      "  0.00100  0.00200  0.00300  0.00040  0.00050  0.00060\n"
      "     0.00     0.00     0.00     0.00     0.00     0.00\n"
      "O1   O-1   0.1 0.1 0.1 0.5 1.0 0 0 0\n codes\n"
      "O2   O     0.2 0.2 0.2 0.5 1.0 0 0 0\n codes\n"
      "Fe1  FE    0.3 0.3 0.3 0.5 1.0 0 0 0\n codes\n"
      "N1   N     0.4 0.4 0.4 0.5 1.0 0 0 0\n codes\n"
      "Si1  SI    0.5 0.5 0.5 0.5 1.0 0 0 0\n codes\n";
  std::string text = HandHeader(1) + "! title follows\nCharges\n" +
                     "   6   0   0 0.0 0.0 1.0   0   0   1   0   0        2.00   0   0   0\n"
                     "P -1                     <-- space group\n"
                     "   1   1   1   0\n  1  0  0   0  1  0   0  0  1   0.0 0.0 0.0\n" +
                     atoms + PhaseTail();
  Write("h.pcr", text);
  int phase = 0;
  ASSERT_EQ(Read(1, "h.pcr", phase), 0);
  const tvzd& v = vzdp[1];
  ASSERT_EQ(v.AtomCount, 6);
  const double charges[] = {2, -1, 0, 0, 0, 0};
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(v.Charge[i], charges[i - 1]) << v.Label[i].str();
  EXPECT_EQ(v.SpaceGroup.str(), "P 1");
  EXPECT_TRUE(v.AnisoIsBeta[1]);
  EXPECT_FLOAT_EQ(v.Aniso[1][3], 0.0004f);
  EXPECT_FALSE(v.AnisoIsBeta[2]);
  EXPECT_NEAR(v.Biso[1], 0.6, 1e-12);  // 0.5 + Bov 0.1
  EXPECT_NEAR(v.Xyz[6][2], 0.5, 1e-12);
  EXPECT_EQ(v.CellAng[1], 100);
  EXPECT_EQ(v.Comment.str(), "hand made");
  EXPECT_EQ(job.ATZ, 2);
  EXPECT_EQ(v.FormulaUnits, 2);
  EXPECT_EQ(header.Zero, 0.012);
  EXPECT_EQ(header.Thmin, 5);

  // Cut among its atoms or before its cell: the file is refused with the
  // line it ends at and what it lost (its lost atoms would stand at the
  // origin of no cell).
  const std::string tail = PhaseTail();
  const std::string cellLine = tail.substr(tail.find("   5.000000"));
  const struct {
    size_t at;
    const char* message;
  } cuts[] = {
      {text.find("O2   O"), ": Error: line 23: the file ends before the line of atom 3 of phase 1"},
      {text.find(tail), ": Error: line 31: the file ends before the scale line (Scale Shape1 Bov Str1 Str2 Str3 Strain-Model) of phase 1"},
      {text.find(cellLine), ": Error: line 35: the file ends before the cell line (a b c alpha beta gamma) of phase 1"},
  };
  for (const auto& c : cuts) {
    ClearMessages();
    Write("cut.pcr", text.substr(0, c.at));
    EXPECT_EQ(Read(1, "cut.pcr", phase), 2) << c.at;
    EXPECT_EQ(PendingMessages(), std::vector<std::string>{Path("cut.pcr") + c.message});
    EXPECT_EQ(vzdp[1].AtomCount, 6) << "the structure on screen stays";
  }
  ClearMessages();
}

TEST_F(PcrReader, BlankTitleAndIndentedComments) {
  // A title of blanks is the phase's (empty) title; a line of blanks or an
  // indented comment among the data lines is no data line.
  Write("b.pcr", HandHeader(1) + " \n" +
                     "   1   0   0 0.0 0.0 1.0   0   0   0   0   0        1.00   0   0   0\n"
                     "   \n   ! indented comment\nP m -3 m\n"
                     "Cu1  CU  0.1 0.2 0.3 0.5 1.0 0 0 0\n codes\n" +
                     PhaseTail());
  int phase = 0;
  ASSERT_EQ(Read(1, "b.pcr", phase), 0);
  EXPECT_EQ(vzdp[1].Title.str(), "");
  EXPECT_EQ(vzdp[1].SpaceGroup.str(), "P m -3 m");
  ASSERT_EQ(vzdp[1].AtomCount, 1);
  EXPECT_NEAR(vzdp[1].Xyz[1][2], 0.3, 1e-12);
  EXPECT_EQ(vzdp[1].CellLen[0], 5);
}

// The symbol line as the control-file writer and the engine's own files
// write it. A cubic group without the bar of -3 is the engine's standard
// setting, origin choice 2 where the group has two: read back as the barred
// symbol of that listing (the bar-less stems Fd3m, Pn3n, ... have none).
// Every other symbol stays as written.
TEST_F(PcrReader, CubicSymbolWithoutTheBarNamesItsStandardListing) {
  const struct {
    const char *line, *group, *listing;
  } cases[] = {
      {"F d 3 m", "Fd-3m", "Fd-3m.spg"},        {"F d 3 c", "Fd-3c", "Fd-3c.spg"},
      {"F d 3", "Fd-3", "Fd-3.spg"},            {"P n 3 m", "Pn-3m", "Pn-3m.spg"},
      {"P n 3 n", "Pn-3n", "Pn-3n.spg"},        {"P n 3", "Pn-3", "Pn-3.spg"},
      {"I a 3 d  <-- the engine's comment", "Ia-3d", "Ia-3d.spg"},
      {"F d 3 ms", "Fd-3mS", "Fd-3mS.spg"},     {"F d -3 m", "F d -3 m", "Fd-3m.spg"},
      {"P 63/m m c", "P 63/m m c", "P63mmc.spg"}, {"P 21 3", "P 21 3", "P213.spg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Write("g.pcr", HandHeader(1) + "Phase\n" +
                       "   1   0   0 0.0 0.0 1.0   0   0   0   0   0        1.00   0   0   0\n" + c.line +
                       "\nX1   X    0 0 0 0.5 1.0 0 0 0\n codes\n" + PhaseTail());
    int phase = 0;
    ASSERT_EQ(Read(1, "g.pcr", phase), 0);
    tvzd& v = vzdp[1];
    EXPECT_EQ(v.SpaceGroup.str(), c.group);
    ClearMessages();
    EXPECT_TRUE(ReadGroupFile(v)) << ::testing::PrintToString(PendingMessages());
    EXPECT_EQ(v.SymFileName.str(), c.listing);
  }
}

TEST_F(PcrReader, MostNegativeCountsAreReadWithoutOverflow) {
  // Counts of -2147483648 (no positive counterpart) in the job line, the
  // More line and the operator counts: the file is read or ends, the reader
  // never negates them.
  const std::string worst = "-2147483648";
  const std::vector<std::string> jobLines = {
      "   " + worst + "   5   1   0   0   0   1   0   0   0   1   0   0   0",
      "   0   5   1   " + worst + "   0   0   1   0   0   0   1   0   0   0",
      "   0   5   1   0   0   " + worst + "   1   0   0   0   1   0   0   0",
  };
  for (const std::string& line : jobLines) {
    Write("w.pcr", HandHeader(1, line) + "T\n   1   0   0 0.0 0.0 1.0   0   0   0   0   0   1.0   0   0   0\nP 1\n" +
                       "Cu1 CU 0.1 0.2 0.3 0.5 1.0 0 0 0\n codes\n" + PhaseTail());
    int phase = 1;
    const int r = Read(1, "w.pcr", phase);
    EXPECT_TRUE(r == 0 || r == 1 || r == 2) << line;
  }
  Write("m.pcr", HandHeader(1) + "T\n   1   0   0 0.0 0.0 1.0   2   0   1   0   0   1.0   0   0   1\n" + worst +
                     " 0 0 0 0 0 1.0 1.0 1.0 1.0 0 0 0 0\nP 1\n   1   1   1 " + worst + "\nx,y,z\n" +
                     "Cu1 CU 0.1 0.2 0.3 0.5 1.0 0 0 0\n codes\n" + PhaseTail());
  int phase = 1;
  EXPECT_EQ(Read(1, "m.pcr", phase), 0) << (PendingMessages().empty() ? "" : PendingMessages().front());
  EXPECT_EQ(vzdp[1].AtomCount, 1);
  EXPECT_NEAR(vzdp[1].Xyz[1][1], 0.2, 1e-12);
  EXPECT_EQ(vzdp[1].CellLen[0], 5);
  ClearMessages();
}

// A count above the record's capacity gives the phase without atoms and the
// format's message; a negative one is no count, refused at its line.
TEST_F(PcrReader, AtomCountsOutsideTheRecordAreRefused) {
  for (const char* count : {"40000", "-3"}) {
    ClearMessages();
    const std::string phaseLine = std::string(count) + "   0   0 0.0 0.0 1.0   0   0   0   0   0   1.0   0   0   0";
    const std::string head = HandHeader(1) + "Title\n";
    Write("n.pcr", head + phaseLine + "\nP 1\n" + PhaseTail());
    int phase = 0;
    const int result = Read(1, "n.pcr", phase);
    EXPECT_EQ(vzdp[1].AtomCount, 0) << count;
    if (count[0] != '-') {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(HasMessage("Too many atoms, maximum is 38400")) << count;
      continue;
    }
    EXPECT_EQ(result, 2);
    const int line = static_cast<int>(std::count(head.begin(), head.end(), '\n')) + 1;
    bool named = false;
    for (const std::string& m : PendingMessages())
      named = named || (m.find(FormatText("n.pcr: Error: line %d: ", static_cast<int64_t>(line))) != std::string::npos &&
                        m.find(": a negative number of atoms") != std::string::npos);
    EXPECT_TRUE(named) << testing::PrintToString(PendingMessages());
  }
}

TEST_F(PcrReader, ModesAndFileDates) {
  WriteRockSalt("x.pcr");
  std::string sum = TwoPhaseSummary();
  Write("x.sum", sum);

  struct Case {
    int mode;
    int olderBy;  // seconds the summary is older than the control file
    bool summaryRead;
    bool dateStatus;
  } cases[] = {{-1, 10, false, true}, {-1, 1, true, false}, {1, 0, false, false}, {0, 10, true, false},
               {-2, 10, true, true}};
  for (const Case& c : cases) {
    SetAge("x.sum", std::chrono::seconds(c.olderBy), "x.pcr");
    VzdpState.LastChange.clear();
    int phase = 1;
    ASSERT_EQ(Read(c.mode, "x.pcr", phase), 0) << c.mode << " " << c.olderBy;
    const tvzd& v = vzdp[1];
    const std::string& status = VzdpState.LastChange;
    EXPECT_EQ(Contains(status, "PCR("), c.dateStatus) << status;
    EXPECT_EQ(Contains(status, ")<>SUM("), c.dateStatus) << status;
    // The summary's phase 1 is hexagonal, the control file's cubic.
    EXPECT_NEAR(v.CellLen[2], c.summaryRead ? 13.7489 : 5.64, 1e-9) << c.mode << " " << c.olderBy;
    if (c.summaryRead && c.mode != -2) {
      // Both files: the control file's model, the summary's values.
      EXPECT_TRUE(Contains(status, "+ x.sum")) << status;
      EXPECT_NEAR(v.SiteOcc[1], vzdp[0].SiteOcc[1], 5e-6);  // occupancy of the control file
      EXPECT_NEAR(v.SiteOccEsd[2], 0.01, 1e-12);
    }
    if (c.mode == -2) { EXPECT_TRUE(Contains(status, "Loaded " + Path("x.sum"))) << status; }
  }

  // Mode -1 without a summary reads the control file and says so.
  std::filesystem::remove(Path("x.sum"));
  int phase = 0;
  EXPECT_EQ(Read(-1, "x.pcr", phase), 0);
  EXPECT_TRUE(Contains(VzdpState.LastChange, "x.sum not found")) << VzdpState.LastChange;
  EXPECT_EQ(vzdp[1].AtomCount, 2);
  // Missing files of the modes that need them.
  ClearMessages();
  EXPECT_EQ(Read(2, "x.pcr", phase), 2);
  EXPECT_EQ(VzdpState.LastChange, "x.sum not found");
  EXPECT_TRUE(HasMessage("File " + Path("x.sum") + " not found"));
  EXPECT_EQ(Read(1, "y.pcr", phase), 2);
  EXPECT_EQ(VzdpState.LastChange, "y.pcr not found");
}

// A header of several patterns whose lines are those of one pattern: the
// control file is refused with its line; with the summary as the primary
// file (mode 0) the summary is read on its own.
TEST_F(PcrReader, BrokenSeveralPatternHeaderLeavesTheSummary) {
  Write("m.pcr", HandHeader(1, "NPATT 2 1 1") + "Title\n   0   0   0 0.0 0.0 1.0   0   0   0   0   0   1.0   0   0   0\n"
                                                 "P 1\n" + PhaseTail());
  int phase = 0;
  EXPECT_EQ(Read(1, "m.pcr", phase), 2);
  EXPECT_EQ(vzdp[1].AtomCount, 0);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{Path("m.pcr") + ": Error: line 5: 2 2 1 1 1 0 0 0 0 3 1 0 0 1 0 0 "
                                                                        "0: no W_PAT line"});
  Write("m.sum", TwoPhaseSummary());
  phase = 2;
  ASSERT_EQ(Read(0, "m.pcr", phase), 0);
  EXPECT_EQ(vzdp[1].Title.str(), "Magnetite");
  EXPECT_TRUE(Contains(VzdpState.LastChange, "Loaded " + Path("m.sum"))) << VzdpState.LastChange;
}

TEST_F(PcrReader, SummaryPhases) {
  Write("s.sum", TwoPhaseSummary());
  int phase = 1;
  ASSERT_EQ(Read(2, "s.sum", phase), 0);
  const tvzd& v = vzdp[1];
  EXPECT_EQ(v.Title.str(), "Hematite at room temperature");
  EXPECT_EQ(v.SpaceGroup.str(), "R -3 c");
  ASSERT_EQ(v.AtomCount, 2);
  EXPECT_EQ(v.Label[2].str(), "O1  ");
  EXPECT_NEAR(v.Xyz[1][2], 0.3553, 1e-12);
  EXPECT_NEAR(v.XyzEsd[1][2], 0.00012, 1e-12);
  EXPECT_NEAR(v.XyzEsd[2][0], 0.00123, 1e-12);
  EXPECT_NEAR(v.Biso[1], 0.451 + 0.12, 1e-12);
  EXPECT_NEAR(v.BisoEsd[2], 0.034 + 0.002, 1e-12);
  EXPECT_NEAR(v.SiteOcc[2], 0.5, 1e-12);
  EXPECT_NEAR(v.SiteOccEsd[2], 0.01, 1e-12);
  EXPECT_NEAR(v.AnisoEsd[1][5], 0.006, 1e-7);
  EXPECT_NEAR(v.AnisoEsd[2][0], 0.0001, 1e-7);
  EXPECT_NEAR(v.CellLen[2], 13.7489, 1e-12);
  EXPECT_NEAR(v.CellLenEsd[2], 0.00045, 1e-12);
  EXPECT_EQ(v.CellAng[2], 120);
  EXPECT_EQ(v.FileName.str(), Path("s"));
  EXPECT_NEAR(job.Fract, 0.4321, 1e-12);

  phase = 2;
  ASSERT_EQ(Read(2, "s.sum", phase), 0);
  EXPECT_EQ(v.SpaceGroup.str(), "F d -3 m");
  ASSERT_EQ(v.AtomCount, 1);
  EXPECT_NEAR(v.Moment[1][2], -1.2, 1e-12);
  EXPECT_NEAR(v.MomentEsd[1][0], 0.02, 1e-12);
  EXPECT_NEAR(job.Fract, 0.5679, 1e-12);
  EXPECT_TRUE(Contains(VzdpState.LastChange, "Loaded " + Path("s.sum"))) << VzdpState.LastChange;
  EXPECT_TRUE(PendingMessages().empty());
}

TEST_F(PcrReader, SummaryEdges) {
  // Twelve phases counted: eight offered.
  std::string many;
  for (int p = 1; p <= 12; ++p) many += " => Number of atoms for phase: " + std::to_string(p) + "\n";
  Write("t.sum", many + TwoPhaseSummary().substr(TwoPhaseSummary().find(" ==> RESULTS")));
  std::vector<std::string> offered;
  PcrState.ListDlgReady = true;
  ListChoice = [&](const std::string&, const std::vector<std::string>& items, int selected) {
    EXPECT_EQ(selected, 1);
    offered = items;
    return 0;
  };
  int phase = 0;
  EXPECT_EQ(Read(2, "t.sum", phase), 2);
  ASSERT_EQ(offered.size(), 8u);
  EXPECT_EQ(offered[0], "1: R-3c  Atoms=2  Z=0  Hematite at room temperature");
  EXPECT_EQ(offered[1], "2: Fd-3m  Atoms=1  Z=0  Magnetite");
  ListChoice = nullptr;

  // No results: every "for phase:" counts and the status says so.
  Write("u.sum", " => Number of atoms for phase:  1\n" + PhaseLine(1, "none", "P 1") + "\n");
  phase = 0;
  EXPECT_EQ(Read(2, "u.sum", phase), 0);
  EXPECT_TRUE(Contains(VzdpState.LastChange, " (No atoms in u.sum file) ")) << VzdpState.LastChange;
  EXPECT_EQ(vzdp[1].AtomCount, 0);

  // A summary phase without atoms keeps the control file's phase.
  WriteRockSalt("w.pcr");
  std::string sum = TwoPhaseSummary();
  size_t a = sum.find(" ==> ATOM PARAMETERS");
  sum.erase(a, sum.find(" ==> Anisotropic") - a);
  Write("w.sum", sum);
  SetAge("w.sum", std::chrono::seconds(0), "w.pcr");
  phase = 1;
  ClearMessages();
  ASSERT_EQ(Read(-1, "w.pcr", phase), 0);
  ASSERT_EQ(vzdp[1].AtomCount, 2);
  EXPECT_EQ(vzdp[1].Label[2].str(), "Cl1");
  EXPECT_NEAR(vzdp[1].CellLen[2], 5.64, 1e-9);

  // A summary cut before the cell parameters of a phase it lists: refused
  // with the line it ends at.
  std::string cut = TwoPhaseSummary().substr(0, TwoPhaseSummary().find(" => Cell parameters"));
  Write("c.sum", cut);
  phase = 1;
  ClearMessages();
  ASSERT_EQ(Read(2, "c.sum", phase), 2);
  EXPECT_EQ(PendingMessages(),
            std::vector<std::string>{FormatText("%s: Error: line %d: the file ends before the cell parameters of phase 1",
                                                Path("c.sum"), static_cast<int64_t>(std::count(cut.begin(), cut.end(), '\n')))});
}

// The engine's summary of a run that refines nothing (a simulation, a
// Monte Carlo or an annealing search): its banner, its conditions, the
// search's best configurations, the R-factors and the CPU time, but no
// results block.
std::string SearchSummary() {
  return "        ** PROGRAM Brovenix.26 (Version 1.00 - Dec2026-OXN QXV) **\n"
         " => Integrated intensities or Flipping Ratios as observations for phase:  1\n"
         " => Crystal Structure Refinement for phase: 1\n"
         "          => BEST STARTING CONFIGURATIONS FOR PHASE:  1\n\n"
         " Sol#: 1 RF2=   6.276 :: \n          1        2\n     0.3635   0.6611\n\n"
         "     R-Factors and Chi2 for Integrated Intensity Pattern #  1\n"
         " => Phase:  1\n =>    RF2 -factor :   6.28    \n"
         "              CPU Time:     1.140 seconds\n";
}

TEST_F(PcrReader, EngineSummaryWithoutResults) {
  // Its phase is the control file's beside it, read alone or with it, and
  // the status says the summary gave no atoms.
  WriteRockSalt("n.pcr");
  Write("n.sum", SearchSummary());
  SetAge("n.sum", std::chrono::seconds(0), "n.pcr");
  for (int mode : {2, -1, 0, -2}) {
    SCOPED_TRACE(mode);
    ClearMessages();
    VzdpState.LastChange.clear();
    int phase = 0;
    ASSERT_EQ(Read(mode, "n.pcr", phase), 0) << testing::PrintToString(PendingMessages());
    EXPECT_EQ(phase, 1);
    EXPECT_EQ(header.Nph, 1);
    ASSERT_EQ(vzdp[1].AtomCount, 2);
    EXPECT_EQ(vzdp[1].Label[2].str(), "Cl1");
    EXPECT_NEAR(vzdp[1].CellLen[0], 5.64, 1e-9);
    EXPECT_EQ(vzdp[1].SpaceGroup.str(), "Fm-3m");
    EXPECT_TRUE(Contains(VzdpState.LastChange, " (No atoms in n.sum file) ")) << VzdpState.LastChange;
    EXPECT_TRUE(PendingMessages().empty()) << testing::PrintToString(PendingMessages());
  }

  // Without it the summary holds no structure: refused, saying what it needs.
  Write("m.sum", SearchSummary());
  ClearMessages();
  int phase = 1;
  EXPECT_EQ(Read(2, "m.sum", phase), 2);
  EXPECT_EQ(PendingMessages(),
            std::vector<std::string>{FormatText("%s: Error: the summary holds no results of a refinement (the run "
                                                "simulated or searched); phase 1 needs its control file %s beside it",
                                                Path("m.sum"), Path("m.pcr"))});

  // A summary with its results block whose phase is cut away is still a
  // cut file, control file or not.
  std::string cut = SearchSummary();
  cut.insert(cut.find("              CPU Time:"), " ==> RESULTS OF REFINEMENT:\n");
  Write("n.sum", cut);
  SetAge("n.sum", std::chrono::seconds(0), "n.pcr");
  for (int mode : {2, -1}) {
    SCOPED_TRACE(mode);
    ClearMessages();
    phase = 1;
    EXPECT_EQ(Read(mode, "n.pcr", phase), 2);
    ASSERT_EQ(PendingMessages().size(), 1u);
    EXPECT_TRUE(Contains(PendingMessages()[0], "the file ends before the results of phase 1")) << PendingMessages()[0];
  }
}

TEST_F(PcrReader, PhaseChoice) {
  // Three phases of the same structure under three titles.
  tvzd& v = Load("rocksalt", 0);
  v.FormulaUnits = -4;
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  PcrFileWriter w;
  w.Header(Path("p.pcr"), 3);
  for (int p = 1; p <= 3; ++p) {
    v.Title = "Phase " + std::to_string(p);
    w.Phase(Path("p.pcr"), p, v);
  }

  // The list hook answers 2.
  PcrState.ListDlgReady = true;
  std::string caption;
  ListChoice = [&](const std::string& c, const std::vector<std::string>& items, int) {
    caption = c;
    EXPECT_EQ(items.size(), 3u);
    return 2;
  };
  int phase = 0;
  ASSERT_EQ(Read(1, "p.pcr", phase), 0);
  EXPECT_EQ(phase, 2);
  EXPECT_EQ(vzdp[1].Title.str(), "Phase 2");
  EXPECT_EQ(caption, Path("p.pcr"));

  // Without the dialog: the input box.
  PcrState.ListDlgReady = false;
  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  prompter.inputs.push_back({true, "2"});
  prompter.inputs.push_back({false, ""});
  prompter.inputs.push_back({true, "7"});
  phase = 0;
  ASSERT_EQ(Read(1, "p.pcr", phase), 0);
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].kind, "InputQuery");
  EXPECT_EQ(prompter.calls[0].text, "Phase Number (1-3)");
  EXPECT_EQ(vzdp[1].Title.str(), "Phase 2");
  // Cancel reads nothing: the records stay as they were.
  ClearVzd(vzdp[1]);
  vzdp[1].Title = "on screen";
  AddAtom(vzdp[1], "Kept", {0.1, 0.2, 0.3});
  header.Nph = 5;
  phase = 0;
  EXPECT_EQ(Read(1, "p.pcr", phase), 2);
  EXPECT_EQ(vzdp[1].AtomCount, 1);
  EXPECT_EQ(vzdp[1].Title.str(), "on screen");
  EXPECT_EQ(header.Nph, 5);
  // A number outside the phases reads phase 1.
  phase = 0;
  ASSERT_EQ(Read(1, "p.pcr", phase), 0);
  EXPECT_EQ(phase, 1);
  EXPECT_EQ(vzdp[1].Title.str(), "Phase 1");
}

TEST_F(PcrReader, MicrostructureFile) {
  Write("a.mic", " => Average apparent size (A) :   523.40 (  12.00)\n"
                 " => Average maximum strain (%):   12.5 ( 3.1)\n");
  Write("b.mic", "  Average apparent size:  80\n");
  struct Case {
    const char* name;
    double size, strain;
  } cases[] = {{"a.mic", 52.34, 12.5}, {"b.mic", 8, 0}, {"missing.mic", 0, 0}};
  for (const Case& c : cases) {
    double size = -1, strain = -1;
    ReadMicSizeStrain(Path(c.name), size, strain);
    EXPECT_NEAR(size, c.size, 1e-12) << c.name;
    EXPECT_NEAR(strain, c.strain, 1e-12) << c.name;
  }
  EXPECT_TRUE(PendingMessages().empty());
}

// A summary listing more atoms than the record holds: the phase is cut at
// 38400 atoms with the message, anisotropic uncertainties kept for the first
// 100 atoms only.
TEST_F(PcrReader, SummaryBeyondTheRecord) {
  std::string s = " => Number of atoms for phase:  1\n ==> RESULTS OF REFINEMENT:\n";
  s += PhaseLine(1, "big", "P 1") + "\n ==> ATOM PARAMETERS:\n  Name x sx\n";
  const int atoms = MaxAtoms + 2;
  for (int i = 1; i <= atoms; ++i) s += "  C" + std::to_string(i % 100) + "   0.10000(  1)  0.2( 0)  0.3( 0)  0.5( 1)  1.0( 0)\n";
  s += "\n ==> Anisotropic Betas*1E04\n\n a\n b\n c\n";
  for (int i = 1; i <= atoms; ++i) s += " C\n 1 2 3 4 5 6\n";
  s += " => Cell parameters      :\n";
  for (int k = 0; k < 6; ++k) s += " 10.0 0.0\n";
  Write("big.sum", s);
  int phase = 1;
  ASSERT_EQ(Read(2, "big.sum", phase), 0);
  EXPECT_EQ(vzdp[1].AtomCount, MaxAtoms);
  EXPECT_TRUE(HasMessage("Too many atoms, maximum is 38400"));
  EXPECT_NEAR(vzdp[1].AnisoEsd[MaxAnisoAtoms][5], 0.0006, 1e-7);
  EXPECT_NEAR(vzdp[1].CellLen[0], 10, 1e-12);
}

// Every prefix of the fixtures, and random bytes, read without a crash.
// The examples' engine jobs of every layout: powder patterns (2theta and
// energy, bond-valence and command lines, two phases), single-crystal,
// Laue, Monte Carlo, simulated-annealing and calculated-intensity jobs. The
// first and last atom and the cell stand in each file; a kind of atom lines
// the reader does not follow is refused with its reason, never read as
// another kind.
TEST_F(PcrReader, EngineExampleJobs) {
  struct Row {
    const char* job;  // examples/*/<job>.pcr
    int atoms;
    const char *first, *last;
    Vec3 firstXyz, lastXyz;
    double a, c;
  };
  const Row read[] = {
      {"anneal_pnma", 2, "Mn", "P", {0.5, 0.25, 0.5}, {0.5, 0.25, 0.5}, 5.26, 5.92},
      {"caf2_ed", 2, "Ca", "F", {0, 0, 0}, {0.25, 0.25, 0.25}, 5.455, 5.455},
      {"catio3_bvs", 3, "Ca", "O", {0.5, 0.5, 0.5}, {0.5, 0, 0}, 3.83, 3.83},
      {"fe2o3_bvs", 2, "Fe", "O", {0, 0, 0.35}, {0.3, 0, 0.25}, 5.03, 13.74},
      {"fesi_mc", 2, "Fe", "Si", {0.25, 0.25, 0.25}, {0.75, 0.75, 0.75}, 4.489, 4.489},
      {"fesi_ref", 2, "Fe", "Si", {0.143, 0.143, 0.143}, {0.835, 0.835, 0.835}, 4.489, 4.489},
      {"fesi_sim", 2, "Fe", "Si", {0.1358, 0.1358, 0.1358}, {0.8424, 0.8424, 0.8424}, 4.489, 4.489},
      {"laue_rutile", 2, "Ti", "O", {0, 0, 0}, {0.295, 0.295, 0}, 4.5937, 2.9587},
      {"mn_af_basis", 2, "Mn", "O", {0, 0, 0}, {0, 0, 0.5}, 3.9, 4.3},
      {"mn_af_msg", 2, "Mn", "O", {0, 0, 0}, {0, 0, 0.5}, 3.9, 4.3},
      {"mn_af", 2, "Mn", "O", {0, 0, 0}, {0, 0, 0.5}, 3.9, 4.3},
      {"mn_sx_sim", 1, "Mn", "Mn", {0, 0, 0}, {0, 0, 0}, 3.9, 4.3},
      {"nacl_own_peak", 2, "Na", "Cl", {0, 0, 0}, {0.5, 0.5, 0.5}, 5.6402, 5.6402},
      {"nacl_sx_half", 2, "Na", "Cl", {0, 0, 0}, {0.5, 0.5, 0.5}, 5.6402, 5.6402},
      {"nacl_sx", 2, "Na", "Cl", {0, 0, 0}, {0.5, 0.5, 0.5}, 5.6402, 5.6402},
      {"nacl", 2, "Na", "Cl", {0, 0, 0}, {0.5, 0.5, 0.5}, 5.6402, 5.6402},
      {"oracle_baf2", 2, "Ba", "F", {0, 0, 0}, {0.25, 0.25, 0.25}, 6.2001, 6.2001},
      {"oracle_bi2te3", 3, "Bi", "Te2", {0, 0, 0.40046}, {0, 0, 0.7903}, 4.395, 30.44},
      {"oracle_calcite", 3, "Ca", "O", {0, 0, 0}, {0.2578, 0, 0.25}, 4.99, 17.0615},
      {"oracle_si", 1, "Si", "Si", {0.875, 0.875, 0.875}, {0.875, 0.875, 0.875}, 5.4307, 5.4307},
      {"sic_zn", 2, "Si", "C", {0, 0, 0}, {0.25, 0.25, 0.25}, 4.35, 4.35},
  };
  auto path = [](const std::string& job) {
    for (const auto& e : std::filesystem::directory_iterator(std::string(MORVELAN_SOURCE_DIR) + "/examples"))
      if (std::filesystem::exists(e.path() / (job + ".pcr"))) return (e.path() / (job + ".pcr")).string();
    ADD_FAILURE() << "no example " << job;
    return std::string();
  };
  for (const Row& r : read) {
    ClearMessages();
    int phase = 1;
    ASSERT_EQ(ReadPcrPhase(1, path(r.job), phase, vzdp[1], job, header), 0) << r.job;
    const tvzd& v = vzdp[1];
    ASSERT_EQ(v.AtomCount, r.atoms) << r.job;
    EXPECT_EQ(TrimRightSpaces(v.Label[1].str()), r.first) << r.job;
    EXPECT_EQ(TrimRightSpaces(v.Label[r.atoms].str()), r.last) << r.job;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(v.Xyz[1][k], r.firstXyz[k], 1e-9) << r.job;
      EXPECT_NEAR(v.Xyz[r.atoms][k], r.lastXyz[k], 1e-9) << r.job;
    }
    EXPECT_NEAR(v.CellLen[0], r.a, 1e-9) << r.job;
    EXPECT_NEAR(v.CellLen[2], r.c, 1e-9) << r.job;
    EXPECT_TRUE(PendingMessages().empty()) << r.job << ": " << PendingMessages().front();
  }
  // the second phase of a two-phase job
  int phase = 2;
  ASSERT_EQ(ReadPcrPhase(1, path("sic_zn"), phase, vzdp[1], job, header), 0);
  EXPECT_EQ(header.Nph, 2);
  ASSERT_EQ(vzdp[1].AtomCount, 1);
  EXPECT_EQ(TrimRightSpaces(vzdp[1].Label[1].str()), "Zn");
  EXPECT_NEAR(vzdp[1].Xyz[1][1], 0.66667, 1e-9);
  EXPECT_NEAR(vzdp[1].CellLen[2], 4.924, 1e-9);
  EXPECT_EQ(vzdp[1].SpaceGroup.str(), "P 63/m m c");

  struct Refused {
    const char* job;
    int jbt;
  };
  for (const Refused& r : {Refused{"bto_modes", 6}, Refused{"cr_helix_sx", 7}, Refused{"cr_helix", 7},
                           Refused{"fe_flip", 10}, Refused{"mn_af_combined", 10}, Refused{"mn_sdw_spherical", -7},
                           Refused{"mn_sdw", 7}, Refused{"rigid_so4", 4}}) {
    ClearMessages();
    int p = 1;
    EXPECT_EQ(ReadPcrPhase(1, path(r.job), p, vzdp[1], job, header), 2) << r.job;
    EXPECT_EQ(PendingMessages(),
              std::vector<std::string>{FormatText("%s: phase 1 has atoms of kind Jbt=%d, whose lines this program does "
                                                  "not read; the phase is not opened",
                                                  path(r.job), r.jbt)})
        << r.job;
  }
  ClearMessages();
}

TEST_F(PcrReader, TruncatedAndBinaryFiles) {
  WriteRockSalt("full.pcr");
  std::ifstream in(Path("full.pcr"), std::ios::binary);
  std::string pcr((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string sum = TwoPhaseSummary();
  std::mt19937 random(7);
  std::string noise(3000, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);
  std::vector<std::pair<std::string, std::string>> files;
  for (size_t n = 0; n < pcr.size(); n += pcr.size() / 40 + 1) files.push_back({pcr.substr(0, n), sum.substr(0, n * sum.size() / pcr.size())});
  files.push_back({noise, noise});
  files.push_back({pcr.substr(0, 200) + noise, sum.substr(0, 900) + noise});
  for (const auto& [p, s] : files) {
    Write("t.pcr", p);
    Write("t.sum", s);
    SetAge("t.sum", std::chrono::seconds(0), "t.pcr");
    for (int mode : {1, -1, 2, 0}) {
      int phase = 1;
      ClearMessages();
      int r = Read(mode, "t.pcr", phase);
      EXPECT_TRUE(r == 0 || r == 2 || (r == 1 && HasMessage(Path("t.pcr") + ": phase 1 ends before its cell parameters")));
      EXPECT_GE(vzdp[1].AtomCount, 0);
      EXPECT_LE(vzdp[1].AtomCount, MaxAtoms);
    }
  }
  ClearMessages();
}

}  // namespace
