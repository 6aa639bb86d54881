// The suite's structure files .vze and .vzd and the CIF writer: number
// texts, golden lines written by hand from the format's layout, round trips,
// edge cases of the readers, and the written CIF read back by python3-gemmi.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "suite/common/messages.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/cif_reader.h"
#include "suite/structure/cif_writer.h"
#include "suite/structure/space_group_files.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/vzd_file.h"
#include "suite/structure/vzd_record.h"
#include "suite/structure/vze_file.h"
#include "suite/structure/tests/structure_test_support.h"

using namespace morvelan;
namespace fs = std::filesystem;

namespace {

using StructureFileFormats = test::StructurePoolTest;

using test::ReadLines;

// Adds through test::AddAtom, whose result is the index of the new atom, and uses that index to
// set Biso. The fifth argument here is therefore Biso, not the charge that test::AddAtom takes in
// the same place; charges are set by hand afterwards.
void AddAtom(tvzd& v, const std::string& label, const Vec3& xyz, double occ = 1, double biso = 0) {
  v.Biso[test::AddAtom(v, label, xyz, occ)] = biso;
}

// Fills the head only and leaves the atoms alone. The sign of formulaUnits matters: negative means
// the atoms are given by Occupancy, positive by SiteOcc. A .vzd file stores the number with the
// same sign, while a .vze file stores it reversed, so -8 here is written as 8.000 there.
void SetHead(tvzd& v, const std::string& title, const Vec3& len, const Vec3& lenEsd, const Vec3& ang,
             const Vec3& angEsd, const std::string& group, double formulaUnits) {
  v.Title = title;
  v.CellLen = len;
  v.CellLenEsd = lenEsd;
  v.CellAng = ang;
  v.CellAngEsd = angEsd;
  v.SpaceGroup = group;
  v.FormulaUnits = formulaUnits;
}


}  // namespace

TEST(NumberTexts, ValuesWithUncertaintiesAndFractions) {
  // The size of decimals is the number of places, and adding 100 drops the uncertainty: 104 turns
  // 1.23 with 0.0012 into 1.2300. Mode 1 allows fractions such as -2/3 but leaves -0.5 and 0.125
  // as decimals.
  struct Row {
    int decimals, mode;
    double value, esd;
    const char* text;
  };
  // The uncertainty decides where the value ends: 0.0012 keeps two digits and gives 1.2300(12),
  // 0.001 keeps one and gives 1.230(1). One smaller than the last allowed place is raised to 1
  // there, so 0.00001 at four places gives 2.0000(1). Without an uncertainty the negative counts
  // also lose trailing zeros, as in 90.
  for (const Row& r : {Row{-8, 1, 0.333333333, 0, "1/3"}, Row{-8, 1, -0.5, 0, "-0.5"}, Row{-4, 0, 1.23, 0.0012, "1.2300(12)"},
                       Row{-4, 0, 1.23, 0.001, "1.230(1)"}, Row{4, 0, 1.23, 0.0012, "1.2300(12)"},
                       Row{104, 0, 1.23, 0.0012, "1.2300"}, Row{4, 0, 2.0, 0.00001, "2.0000(1)"},
                       Row{-8, 0, 0.333333333, 0, "0.33333333"}, Row{-8, 1, -0.6666667, 0, "-2/3"},
                       Row{-4, 0, 90, 0, "90"}, Row{-4, 0, 10, 0, "10"}, Row{-8, 0, 5.4309, 0.0002, "5.4309(2)"},
                       Row{-108, 0, 5.4309, 0.0002, "5.4309"}, Row{-8, 1, 0.125, 0, "0.125"}}) {
    EXPECT_EQ(FormatValueEsd(r.decimals, r.mode, r.value, r.esd), r.text) << r.value << " " << r.decimals;
  }
  std::string t = "10.000";
  EXPECT_TRUE(FractionText(t, 0));
  EXPECT_EQ(t, "10     ");  // one blank longer than the text
  // A text that is already a fraction comes back unchanged, and the false result says that nothing
  // was replaced.
  t = "1/3";
  EXPECT_FALSE(FractionText(t, 1));
  EXPECT_EQ(t, "1/3");
  // Both results carry blanks, one before 5/6 and three after 2.5, so these strings pin the
  // padding as well as the value.
  EXPECT_EQ(FloatToStrTrim(4, 0.8333333), " 5/6");
  EXPECT_EQ(FloatToStrTrim(3, 2.5), "2.5   ");
}

TEST_F(StructureFileFormats, VzeGoldenExample) {
  tvzd& v = vzdp[1];
  SetHead(v, "Spinel Mg", {8.08, 8.08, 8.08}, {0.0003, 0.0003, 0.0003}, {90, 90, 90}, {0, 0, 0}, "Fd-3mS", -8);
  AddAtom(v, "Mg1", {0.125, 0.125, 0.125}, 1, 0.5);
  v.Charge[1] = 2;
  v.Wyckoff[1] = "8a";
  // The path has no extension; the writer appends .vze, which is why the comparison opens mg.vze.
  ASSERT_TRUE(SaveVze(Path("mg"), v, -1));
  // the whole file against a golden file written by hand from the .vze layout
  auto bytes = [](const std::string& path) {
    // Binary mode keeps the line ends as they are on disk, so a changed line end or a missing last
    // newline also fails the comparison.
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  };
  const std::string golden = std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/vze_mg1_example.vze";
  EXPECT_EQ(bytes(Path("mg.vze")), bytes(golden));
  EXPECT_EQ(v.Label[1].str(), "Mg1 ");  // the writer pads the labels of the record

  // ReadVze takes the name by reference and completes it, so the caller sees the path that was
  // really opened. It must be a variable, and it is set anew before the next read.
  std::string name = Path("mg");
  tvzd& w = vzdp[2];
  ASSERT_EQ(ReadVze(name, w), 0);
  EXPECT_EQ(name, Path("mg.vze"));
  name = golden;
  // This second read goes into the slot the first one filled. The atom count of 1 further down
  // shows that a read replaces the old atoms instead of appending to them.
  ASSERT_EQ(ReadVze(name, w), 0);
  EXPECT_EQ(w.FileName.str(), name);
  EXPECT_EQ(w.Title.str(), "Spinel Mg");
  EXPECT_EQ(w.CellLen, v.CellLen);
  // The uncertainty is rebuilt from the digit in parentheses and its decimal place, (3) at the
  // fourth decimal, so it is compared within a tolerance, while the plain numbers are compared
  // exactly.
  EXPECT_NEAR(w.CellLenEsd[2], 0.0003, 1e-15);
  EXPECT_EQ(w.CellAng, (Vec3{90, 90, 90}));
  EXPECT_EQ(w.SpaceGroup.str(), "Fd-3mS");
  EXPECT_EQ(w.FormulaUnits, -8);
  ASSERT_EQ(w.AtomCount, 1);
  EXPECT_EQ(w.Label[1].str(), "Mg1");
  EXPECT_EQ(w.Xyz[1], (Vec3{0.125, 0.125, 0.125}));
  EXPECT_EQ(w.Occupancy[1], 1);
  EXPECT_EQ(w.Charge[1], 2);
  EXPECT_EQ(w.Biso[1], 0.5);
  EXPECT_EQ(w.Wyckoff[1].str(), "8a");

  // fixed decimals and no uncertainties
  Options.VzeEsd = 100;
  ASSERT_TRUE(SaveVze(Path("fixed.vze"), v, 1));
  std::vector<std::string> lines = ReadLines(Path("fixed.vze"));
  // The record still holds length uncertainties of 0.0003, yet none is printed. Lengths get eight
  // decimals and angles four, with their trailing zeros kept.
  EXPECT_EQ(lines[1], " 8.08000000 8.08000000 8.08000000 90.0000 90.0000 90.0000");
}

TEST_F(StructureFileFormats, VzeBatchOutputCompactLinesReadBack) {
  tvzd& v = vzdp[1];
  SetHead(v, "Spinel Mg", {8.08, 8.08, 8.08}, {0.0003, 0.0003, 0.0003}, {90, 90, 90}, {0, 0, 0}, "Fd-3mS", -8);
  AddAtom(v, "Mg1", {0.125, 0.125, 0.125}, 1, 0.5);
  v.Charge[1] = 2;
  v.Wyckoff[1] = "8a";
  // The second atom brings the cases the first lacks: a coordinate that is written as a fraction,
  // a negative one, a partial occupancy and no Wyckoff text, so its line simply ends one column
  // earlier.
  AddAtom(v, "O", {1.0 / 3, 0.26, -0.5}, 0.5, 0.75);
  v.Charge[2] = -2;
  Options.BatchOutput = true;
  ASSERT_TRUE(SaveVze(Path("compact"), v, -1));
  EXPECT_EQ(ReadLines(Path("compact.vze")),
            (std::vector<std::string>{"Spinel Mg", " 8.0800(3) 8.0800(3) 8.0800(3) 90 90 90", "Fd-3mS 8.000",
                                      "Mg1 0.125 0.125 0.125 1 2.00 0.5 8a", "O 1/3 0.26 -0.5 0.5 -2.00 0.75"}));
  std::string name = Path("compact.vze");
  tvzd& w = vzdp[2];
  ASSERT_EQ(ReadVze(name, w), 0);
  ASSERT_EQ(w.AtomCount, 2);
  EXPECT_EQ(w.FormulaUnits, -8);
  // The tolerance is tight enough to prove that 1/3 was stored as a fraction: the eight-decimal
  // text 0.33333333 would be off by about 3e-9.
  EXPECT_NEAR(w.Xyz[2][0], 1.0 / 3, 1e-12);
  EXPECT_EQ(w.Occupancy[2], 0.5);
  EXPECT_EQ(w.Charge[2], -2);
  EXPECT_EQ(w.Biso[2], 0.75);
  EXPECT_EQ(w.Wyckoff[1].str(), "8a");
  EXPECT_TRUE(w.Wyckoff[2].str().empty());
  // switched off, the padded layout with its column head comes back
  Options.BatchOutput = false;
  ASSERT_TRUE(SaveVze(Path("padded"), v, -1));
  EXPECT_EQ(ReadLines(Path("padded.vze"))[2], "Fd-3mS     8.000     # atom x y z occup charge Biso Wyckoff");
}

TEST_F(StructureFileFormats, VzeReaderCases) {
  // One text gathers the irregular input: repeated blanks, CR LF line ends, a tab, both comment
  // signs, comments between the other lines, an empty line among the atoms, a surplus word after
  // the group and atom lines that stop early. The expectations below take these up one by one.
  const std::string text =
      "  Test   structure  \r\n"
      ";a\r\n"
      "#b\r\n"
      "5.43\r\n"
      "; before the group\r\n"
      "P1  -2  extra\r\n"
      "Fe1 0 0 0 0.5\r\n"
      "\r\n"
      "Ox12345 1/3 2/3 0.25(2)\r\n"
      ";between\r\n"
      "Mn1\t0.1 0.2 0.3 1 3 0.7(1) -\r\n"
      "Mn2 0.1 0.2 0.3 1 3 0.7 a\r\n"
      "Mn3 0.1 0.2 0.3 1(2) -1.5 0.7 4a\r\n";
  Write("t.vze", text);
  std::string commas = text;
  // Builds the same file with decimal commas, which has to give the same record. The inner loop
  // ends because each replacement removes one occurrence of the dotted form and never creates a
  // new one.
  for (const char* p : {"0.5", "0.25", "0.1", "0.2", "0.3", "0.7", "1.5"}) {
    std::string dot = p, comma = dot;
    comma[comma.find('.')] = ',';
    for (size_t q; (q = commas.find(dot)) != std::string::npos;) commas.replace(q, dot.size(), comma);
  }
  commas.replace(commas.find("5.43"), 4, "5,43");
  Write("c.vze", commas);
  for (const char* file : {"t", "c.vze"}) {
    std::string name = Path(file);
    tvzd& v = vzdp[1];
    ASSERT_EQ(ReadVze(name, v), 0) << file;
    EXPECT_EQ(v.Title.str(), "Test structure");
    // Comment lines are joined with ";|" after their sign is taken off. The rest of the line stays
    // as it is, so the blank before "before the group" survives, but the carriage return does not.
    EXPECT_EQ(v.Comment.str(), "a;|b;| before the group;|between");
    // A single length stands for all three axes, and angles that are not given become 90.
    EXPECT_EQ(v.CellLen, (Vec3{5.43, 5.43, 5.43}));
    EXPECT_EQ(v.CellAng, (Vec3{90, 90, 90}));
    EXPECT_EQ(v.SpaceGroup.str(), "P1");
    // The file says -2 and the record holds 2, because the sign is reversed on reading. Positive
    // means the fourth number of an atom line went to SiteOcc, so Occupancy keeps its default of
    // 1.
    EXPECT_EQ(v.FormulaUnits, 2);
    ASSERT_EQ(v.AtomCount, 5);
    EXPECT_EQ(v.SiteOcc[1], 0.5);  // Z < 0: the column holds occupancy x multiplicity / operators
    EXPECT_EQ(v.Occupancy[1], 1);
    // Labels are cut to four characters, here from Ox12345.
    EXPECT_EQ(v.Label[2].str(), "Ox12");
    EXPECT_EQ(v.Xyz[2], (Vec3{1.0 / 3, 2.0 / 3, 0.25}));
    EXPECT_NEAR(v.XyzEsd[2][2], 0.02, 1e-15);
    EXPECT_EQ(v.Occupancy[2], 1);
    EXPECT_EQ(v.Charge[2], 0);
    EXPECT_EQ(v.Biso[2], 0);
    EXPECT_EQ(v.Charge[3], 3);
    EXPECT_EQ(v.Biso[3], 0.7);
    EXPECT_NEAR(v.BisoEsd[3], 0.1, 1e-15);
    EXPECT_EQ(v.Wyckoff[3].str(), "");  // "-"
    EXPECT_EQ(v.Wyckoff[4].str(), "");  // one letter
    EXPECT_EQ(v.Wyckoff[5].str(), "4a");
    EXPECT_EQ(v.SiteOcc[5], 1);
    // The digits in parentheses count in the last place of the number before them: 1(2) has no
    // decimals and gives 2, whereas 0.25(2) above gives 0.02.
    EXPECT_EQ(v.SiteOccEsd[5], 2);
    EXPECT_EQ(v.Charge[5], -1.5);
  }
  // the comments written back one per line
  tvzd& v = vzdp[1];
  std::string name = Path("t");
  ASSERT_EQ(ReadVze(name, v), 0);
  ASSERT_TRUE(SaveVze(Path("back"), v, -1));
  std::vector<std::string> lines = ReadLines(Path("back.vze"));
  // Guards the iterator range below, which would run past the end if fewer than five lines had
  // been written.
  ASSERT_GE(lines.size(), 5u);
  // The stored text is split again at ";|", and the comments go directly below the title. The
  // second one began with # in the source and comes back with a semicolon, so the kind of sign is
  // not kept.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 5),
            (std::vector<std::string>{";a", ";b", "; before the group", ";between"}));

  // a missing file, a file ending in a comment, an unreadable cell
  name = Path("none");
  EXPECT_EQ(ReadVze(name, v), 2);
  EXPECT_EQ(name, Path("none.vze"));
  // (a cell length that is no number is refused with its line: read as 0,
  // it left a cell of no volume)
  Write("end.vze", "T\nx 6 7\nFm-3m\nNa 0 0 0\n;last");
  name = Path("end.vze");
  // The next check compares the whole message list, so anything queued by the earlier reads has to
  // go first.
  ClearMessages();
  EXPECT_EQ(ReadVze(name, v), 2);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{name + ": ERROR line 2: x 6 7: x is no cell length"});
  ClearMessages();
  Write("end.vze", "T\n6 6 7\nFm-3m\nNa 0 0 0\n;last");
  ASSERT_EQ(ReadVze(name, v), 0);
  EXPECT_EQ(v.CellLen, (Vec3{6, 6, 7}));
  // A group line without a number counts as Z = 1 with the occupancy column, hence -1.
  EXPECT_EQ(v.FormulaUnits, -1);
  EXPECT_EQ(v.AtomCount, 1);
  EXPECT_EQ(v.Comment.str(), "last");
}

TEST_F(StructureFileFormats, VzeKeepsAtMost38400AtomsAndSaysSo) {
  std::string text = "T\n5 5 5\nP1 1\n";
  // (distinct lines: a line given again is refused)
  for (int i = 0; i < MaxAtoms + 2; ++i) text += "C" + std::to_string(i) + " 0.1 0.2 0.3\n";
  // Two atoms lie beyond the limit, yet just one message is expected, and the read still returns 0
  // with the first MaxAtoms atoms kept.
  Write("big.vze", text);
  std::string name = Path("big.vze");
  tvzd& v = vzdp[1];
  ASSERT_EQ(ReadVze(name, v), 0);
  EXPECT_EQ(v.AtomCount, MaxAtoms);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"Too many atoms, maximum is 38400"});
}

TEST_F(StructureFileFormats, VzdVariantsAndCases) {
  tvzd& v = vzdp[1];
  SetHead(v, "Two sites", {5.1, 5.2, 5.3}, {0.001, 0, 0.0002}, {90, 101.5, 90}, {0, 0.02, 0}, "P21/c", -4);
  AddAtom(v, "Fe1", {0.1, 0.2, 0.3}, 0.5, 0.4);
  v.SiteOcc[1] = 0.125;
  v.XyzEsd[1] = {0.0001, 0.0002, 0.0003};
  v.BisoEsd[1] = 0.01;
  v.OccupancyEsd[1] = 0.02;
  v.SiteOccEsd[1] = 0.005;
  v.Charge[1] = 3;
  v.Wyckoff[1] = "4e";
  AddAtom(v, "O", {0.5, 0, 0.25}, 1, 0.6);
  v.SiteOcc[2] = 0.25;
  v.Wyckoff[2] = "a";
  // With true the file holds Occupancy and a negative Z, with false SiteOcc and a positive Z. The
  // sign written in the count line is what tells the reader which column it has, so column and
  // sign must change together.
  for (bool occupancyColumn : {true, false}) {
    SCOPED_TRACE(occupancyColumn);
    ASSERT_TRUE(SaveVzd(Path("s"), v, occupancyColumn));
    std::vector<std::string> lines = ReadLines(Path("s.vzd"));
    // Title, three cell lines, group, count line, two atoms, a blank line and one uncertainty line
    // make ten.
    ASSERT_EQ(lines.size(), 10u);  // one uncertainty line: O has none
    EXPECT_EQ(lines[1], "   5.100000  0.001000   90.0000  0.0000");
    EXPECT_EQ(lines[2], "   5.200000  0.000000  101.5000  0.0200");
    std::string t = occupancyColumn ? "2   -4" : "2    4";
    EXPECT_EQ(lines[5], t + " " + std::string(7, ' ') + "x" + std::string(10, ' ') + "y" + std::string(10, ' ') + "z" +
                            "    Biso" + " " + (occupancyColumn ? "  occup" : "    occup") + " charge");
    EXPECT_EQ(lines[6].substr(0, 4), "Fe1 ");
    EXPECT_NE(lines[6].find("   4e"), std::string::npos);
    EXPECT_EQ(lines[7].find(" a"), std::string::npos) << "a one-character Wyckoff text is not written";
    EXPECT_EQ(lines[8], "");
    EXPECT_EQ(lines[9].substr(0, 4), "Fe1 ");
    std::string name = Path("s");
    tvzd& w = vzdp[2];
    ASSERT_EQ(ReadVzd(name, w), 0);
    EXPECT_EQ(name, Path("s.vzd"));
    EXPECT_EQ(w.Title.str(), "Two sites");
    // Exact comparison works because the values chosen fit the written decimals, six for lengths
    // and four for angles.
    EXPECT_EQ(w.CellLen, v.CellLen);
    EXPECT_EQ(w.CellLenEsd, v.CellLenEsd);
    EXPECT_EQ(w.CellAng, v.CellAng);
    EXPECT_EQ(w.CellAngEsd, v.CellAngEsd);
    EXPECT_EQ(w.SpaceGroup.str(), "P21/c");
    EXPECT_EQ(w.FormulaUnits, occupancyColumn ? -4 : 4);
    ASSERT_EQ(w.AtomCount, 2);
    EXPECT_EQ(w.Xyz[1], v.Xyz[1]);
    EXPECT_EQ(w.XyzEsd[1], v.XyzEsd[1]);
    EXPECT_EQ(w.Biso[1], 0.4);
    EXPECT_EQ(w.BisoEsd[1], 0.01);
    EXPECT_EQ(w.Charge[1], 3);
    EXPECT_EQ(w.Wyckoff[1].str(), "4e");
    EXPECT_EQ(w.Wyckoff[2].str(), "");
    // The column that was not written falls back to its default on reading: SiteOcc to 0,
    // Occupancy to 1. The other one is expected back with its uncertainty.
    if (occupancyColumn) {
      EXPECT_EQ(w.Occupancy[1], 0.5);
      EXPECT_EQ(w.OccupancyEsd[1], 0.02);
      EXPECT_EQ(w.SiteOcc[1], 0);
    } else {
      EXPECT_EQ(w.SiteOcc[1], 0.125);
      EXPECT_EQ(w.SiteOccEsd[1], 0.005);
      EXPECT_EQ(w.SiteOcc[2], 0.25);
      EXPECT_EQ(w.Occupancy[1], 1);
    }
    EXPECT_EQ(w.XyzEsd[2], (Vec3{0, 0, 0}));
  }

  tvzd& w = vzdp[2];
  const std::string head = "T\n 5.0\n5 0.1 80\n5\nP1\n";
  std::string eight = "C 0.1 0.2 0.3 1 0.25\n";  // (distinct atoms: a line given again is refused)
  for (int k = 1; k < 8; ++k) eight += "C 0 0 0." + std::to_string(k) + "\n";
  // a file that ends before the atoms its count declares is refused: read,
  // it passed for a smaller structure
  Write("short.vzd", head + "10 4\n" + eight);
  std::string name = Path("short.vzd");
  EXPECT_EQ(ReadVzd(name, w), 2);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{name + ": ERROR line 14: the file ends after 8 of its 10 atoms"});
  ClearMessages();
  Write("short.vzd", head + "8 4\n" + eight);
  ASSERT_EQ(ReadVzd(name, w), 0);
  EXPECT_EQ(w.AtomCount, 8);
  EXPECT_TRUE(PendingMessages().empty());
  EXPECT_EQ(w.SiteOcc[1], 0.25);  // Z > 0: occupancy x multiplicity / operators
  EXPECT_EQ(w.CellLen, (Vec3{5, 5, 5}));
  EXPECT_EQ(w.CellLenEsd, (Vec3{0, 0.1, 0}));
  EXPECT_EQ(w.CellAng, (Vec3{90, 80, 90}));
  // the uncertainty block: the last atom of a label takes the line, unknown labels are passed over
  Write("esd.vzd", head + "2 -4\nC 0 0 0\nC 0.5 0.5 0.5\n\nX 1 1 1\nC 0.001 0.002 0.003 0.04 0.05\n");
  name = Path("esd.vzd");
  ASSERT_EQ(ReadVzd(name, w), 0);
  EXPECT_EQ(w.XyzEsd[1], (Vec3{0, 0, 0}));
  EXPECT_EQ(w.XyzEsd[2], (Vec3{0.001, 0.002, 0.003}));
  EXPECT_EQ(w.BisoEsd[2], 0.04);
  EXPECT_EQ(w.OccupancyEsd[2], 0.05);
  // One count is above MaxAtoms, the other below zero. The slot still holds the two atoms of the
  // previous read, so an AtomCount of 0 shows that a refused file does not leave old atoms behind.
  for (const char* count : {"40000 4", "-3 4"}) {
    ClearMessages();
    Write("bad.vzd", head + count + "\nC 0 0 0\n");
    name = Path("bad.vzd");
    EXPECT_EQ(ReadVzd(name, w), 2) << count;
    EXPECT_EQ(w.AtomCount, 0);
    if (count[0] == '4') {
      EXPECT_EQ(w.Title.str(), "T");  // too many keeps the head
    }
    EXPECT_EQ(PendingMessages().size(), 1u);
  }
  // a negative count is no count, refused at its line
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{name + ": ERROR line 6: -3 4: no count of atoms"});
  name = Path("missing");
  EXPECT_EQ(ReadVzd(name, w), 2);
}

TEST_F(StructureFileFormats, CifWriterReadByGemmi) {
  // A missing interpreter skips the test on a developer's machine but fails it under CI, so the
  // check cannot drop out there unnoticed.
  if (access("/usr/bin/python3", X_OK) != 0) {
    if (std::getenv("CI")) FAIL() << "python3 missing under CI";
    GTEST_SKIP() << "no /usr/bin/python3";
  }
  tvzd& v = vzdp[1];
  v.CellLen = {5.6402, 5.6402, 5.6402};
  v.CellLenEsd = {0.0003, 0.0003, 0.0003};
  v.CellAng = {90, 90, 90};
  v.FormulaUnits = -4;
  // The name has no bar on the 3. The file is expected to say Fm-3m, so the writer restores the
  // bar for this cubic group.
  v.GroupName = "F m 3 m";
  v.CrystalSystem = 'C';
  AddAtom(v, "Na1", {0, 0, 0}, 1, 1.2);
  v.AtomicNumber[1] = 11;
  v.BisoEsd[1] = 0.03;
  AddAtom(v, "Cl1", {0.5, 0.5, 1.0 / 3}, 0.98, 0.9);
  v.AtomicNumber[2] = 17;
  v.OccupancyEsd[2] = 0.01;
  v.XyzEsd[2] = {0, 0, 0.00012};
  ASSERT_TRUE(SaveCif(Path("my phase"), v, -1));
  ASSERT_TRUE(fs::exists(Path("my phase.cif")));
  const std::string script = std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/read_cif_with_gemmi.py";
  int code = -1;
  // Two results are checked apart: the return value for starting the program, and code for the
  // exit status of the script. The initial -1 cannot be mistaken for success.
  ASSERT_EQ(StartProgram("/usr/bin/python3", {script, Path("my phase.cif"), Path("out.txt")}, true, &code, nullptr),
            0);
  if (code != 0 && !std::getenv("CI")) GTEST_SKIP() << "python3-gemmi not installed (scripts/deps/suite-structure.txt)";
  ASSERT_EQ(code, 0);
  std::vector<std::string> out = ReadLines(Path("out.txt"));
  ASSERT_GE(out.size(), 8u);
  // The file name keeps its blank, but the block name loses it, since a CIF block name may not
  // contain one.
  EXPECT_EQ(out[0], "block myphase");
  EXPECT_EQ(out[1], "cell 5.640200 5.640200 5.640200 90.000000 90.000000 90.000000");
  EXPECT_EQ(out[2], "hm Fm-3m");
  EXPECT_EQ(out[3], "z 4");
  EXPECT_EQ(out[4], "site Na1 Na 0.0:- 0.0:- 0.0:- 1.0:- 1.2:3");
  // The number after the colon is the uncertainty in units of the last decimal: 12000 at eight
  // decimals is 0.00012, the value set above. A dash stands for none.
  EXPECT_EQ(out[5], "site Cl1 Cl 0.5:- 0.5:- 0.33333333:12000 0.98:1 0.9:-");
  EXPECT_EQ(out[6], "gemmi Na1 Na 0.000000 0.000000 0.000000 1.0000");
  EXPECT_EQ(out[7], "gemmi Cl1 Cl 0.500000 0.500000 0.333333 0.9800");
  std::vector<std::string> file = ReadLines(Path("my phase.cif"));
  EXPECT_EQ(file[1], "_cell_length_a     5.6402(3)");
  EXPECT_EQ(file[7], "_cell_formula_units_Z           4");

  // tetragonal symbol, Z 12, no uncertainties with VzeEsd 100
  v.GroupName = "I 41/a m d";
  v.CrystalSystem = 'T';
  // Z is positive here and was -4 before; the file shows 4 and 12, so only its size is written and
  // the sign stays internal.
  v.FormulaUnits = 12;
  Options.VzeEsd = 100;
  ASSERT_TRUE(SaveCif(Path("t.cif"), v, -1));
  file = ReadLines(Path("t.cif"));
  EXPECT_EQ(file[0], "data_t");
  EXPECT_EQ(file[7], "_cell_formula_units_Z          12");
  EXPECT_EQ(file[8], "_symmetry_space_group_name_H-M 'I41/amd'");
  for (const std::string& l : file) EXPECT_EQ(l.find('('), std::string::npos) << l;
}

// Every group setting of the listings, saved as CIF with an atom on a
// general position, reads back as the same listing with the same operators,
// cell and atom, here and in gemmi (fixtures/read_cif_groups_with_gemmi.py):
// gemmi finds the same setting and origin from the symbol and puts as many
// sites in the cell as the group has operators.
TEST_F(StructureFileFormats, CifOfEveryGroupSettingReadsBackAsSaved) {
  SpgDir = std::string(MORVELAN_SOURCE_DIR) + "/suite/structure/data/spg";
  const std::vector<std::string> listings = SpgFileNames();
  // Without this an empty or wrong directory would let the loop below pass with nothing checked.
  ASSERT_GT(listings.size(), 500u);
  // Keeps what the comparison with gemmi needs after v has been overwritten by later groups, so
  // that one Python run can handle all files together.
  struct Saved {
    std::string file, listing, hm;
    int ops;
  };
  std::vector<Saved> saved;
  tvzd& v = vzdp[1];
  tvzd& back = vzdp[2];
  for (const std::string& name : listings) {
    const std::string stem = name.substr(0, name.size() - 4);
    ClearVzd(v);
    v.SpaceGroup = stem;
    ASSERT_EQ(LoadSymmetry(v), 0) << name;
    ASSERT_EQ(v.SymFileName.str(), name);
    // A cell the group keeps: a triclinic metric averaged over the rotations,
    // large enough that gemmi takes no two images of the atom for one.
    const double a0[3] = {20, 24, 28}, ang0[3] = {80, 85, 95};
    // The metric tensor of the starting cell. The index 3 - i - j picks the angle between axes i
    // and j: for a and b it is 2, giving 20 * 24 * cos 95 degrees, about -41.8.
    double g0[3][3], g[3][3] = {};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        g0[i][j] = i == j ? a0[i] * a0[i] : a0[i] * a0[j] * std::cos(ang0[3 - i - j] * M_PI / 180);
    // Averages the transposed rotation times g0 times the rotation over the operators. Applying
    // one more operator merely reorders the sum, so the result fits the group. A fourfold axis
    // along c, for example, turns 400 and 576 into 488 for both a and b, a length of about 22.09.
    for (int n = 1; n <= v.SymOpCount; ++n)
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          for (int k = 0; k < 3; ++k)
            for (int l = 0; l < 3; ++l) g[i][j] += v.SymOp[n][k][i] * g0[k][l] * v.SymOp[n][l][j] / v.SymOpCount;
    for (int i = 0; i < 3; ++i) v.CellLen[static_cast<size_t>(i)] = std::sqrt(g[i][i]);
    // Angle i lies between the two other axes: for i = 0 these are b and c, which gives alpha.
    for (int i = 0; i < 3; ++i) {
      const int j = (i + 1) % 3, k = (i + 2) % 3;
      v.CellAng[static_cast<size_t>(i)] = std::acos(g[j][k] / std::sqrt(g[j][j] * g[k][k])) * 180 / M_PI;
    }
    AddAtom(v, "Fe1", {0.1234, 0.3456, 0.2345}, 1, 0);
    v.AtomicNumber[1] = 26;
    v.Biso[1] = 0.5;
    v.FormulaUnits = -1;
    const std::string file = Path(stem + ".cif");
    ASSERT_TRUE(SaveCif(file, v, -1)) << name;
    ClearVzd(back);
    // The streamed text is evaluated only when the assertion fails, so front() is not called on an
    // empty list after a good read.
    ASSERT_EQ(ReadCifFile(file, back), 0) << name << ": " << PendingMessages().front();
    ClearMessages();
    LoadSymmetry(back);
    EXPECT_EQ(back.SymFileName.str(), name);
    EXPECT_TRUE(SameOperatorsModuloCells({v.SymOp.v + 0, v.SymOp.v + v.SymOpCount},
                                         {back.SymOp.v + 0, back.SymOp.v + back.SymOpCount}))
        << name;
    // The averaged cell rarely has a short decimal form, so the written text rounds it and the
    // values can agree only within a tolerance.
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(back.CellLen[k], v.CellLen[k], 1e-4) << name;
      EXPECT_NEAR(back.CellAng[k], v.CellAng[k], 1e-3) << name;
      EXPECT_NEAR(back.Xyz[1][k], v.Xyz[1][k], 1e-6) << name;
    }
    std::string hm;
    // The searched prefix is 32 characters long including the opening quote. Taking size - 33
    // characters from there also drops the closing quote: a line of 40 characters leaves the 7 of
    // I41/amd.
    for (const std::string& l : ReadLines(file))
      if (l.rfind("_symmetry_space_group_name_H-M '", 0) == 0) hm = DelBlanks(l.substr(32, l.size() - 33));
    saved.push_back({file, name, hm, v.SymOpCount});
  }
  // Placed after the loop so that the checks with the suite's own reader run even where Python is
  // missing.
  if (access("/usr/bin/python3", X_OK) != 0) {
    if (std::getenv("CI")) FAIL() << "python3 missing under CI";
    GTEST_SKIP() << "no /usr/bin/python3";
  }
  std::vector<std::string> args = {std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/read_cif_groups_with_gemmi.py",
                                   Path("gemmi.txt")};
  for (const Saved& f : saved) args.push_back(f.file);
  int code = -1;
  ASSERT_EQ(StartProgram("/usr/bin/python3", args, true, &code, nullptr), 0);
  if (code != 0 && !std::getenv("CI")) GTEST_SKIP() << "python3-gemmi not installed (scripts/deps/suite-structure.txt)";
  ASSERT_EQ(code, 0);
  const std::vector<std::string> lines = ReadLines(Path("gemmi.txt"));
  // Lines and files are paired by position alone, so the script has to write one line per file in
  // the order of the arguments.
  ASSERT_EQ(lines.size(), saved.size());
  for (size_t n = 0; n < saved.size(); ++n) {
    std::istringstream in(lines[n]);
    std::string file, xhm, same;
    int sites = 0;
    in >> file >> xhm >> same >> sites;
    // Underscores stand for the blanks of the symbol, so that the stream reads it as one word.
    // They are turned back into blanks and then removed, since the saved symbol has none either.
    std::replace(xhm.begin(), xhm.end(), '_', ' ');
    EXPECT_EQ(DelBlanks(xhm), saved[n].hm) << saved[n].listing;
    EXPECT_EQ(same, "same") << saved[n].listing << ": gemmi's operators of " << xhm;
    // On a general position every operator gives its own site; a lower number would mean that
    // operators were lost or images merged.
    EXPECT_EQ(sites, saved[n].ops) << saved[n].listing;
  }
}

TEST(CubicSymbols, BarRestoredWhateverTheCase) {
  // The bar goes in before a 3 that follows m, n, d or a, and not after 21. A symbol that already
  // has it stays as it is, a lower-case s at the end becomes S, and empty stays empty.
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"F m 3 m", "Fm-3m"}, {"F d 3 ms", "Fd-3mS"}, {"F d 3 m", "Fd-3m"}, {"P n 3 nS", "Pn-3nS"},
           {"I a 3 d", "Ia-3d"}, {"P m 3", "Pm-3"}, {"Fm-3m", "Fm-3m"}, {"P 21 3", "P213"}, {"P m 3 n", "Pm-3n"},
           {"", ""}}) {
    EXPECT_EQ(CubicGroupSymbol(in), out) << in;
  }
}

TEST_F(StructureFileFormats, DamagedFilesReadWithoutHarm) {
  std::string binary;
  // A fixed formula keeps a failure repeatable. The step is odd, so each of the 256 byte values,
  // among them zero and the line ends, occurs 16 times.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919 + 13) % 256);
  // The remaining texts are an empty file, bare line ends, one very long line of opening
  // parentheses, and numbers out of range or not finite together with a division by zero.
  for (const std::string& text : {std::string(), std::string("\n\n\n"), binary, std::string(100000, '(') + "\n",
                                  std::string("T\n1e999 -1e999 nan\nP1 1e400\nC ( ) (( 1/0\n")}) {
    for (const char* ext : {".vze", ".vzd"}) {
      Write(std::string("d") + ext, text);
      std::string name = Path(std::string("d") + ext);
      tvzd& v = vzdp[1];
      int r = std::string(ext) == ".vze" ? ReadVze(name, v) : ReadVzd(name, v);
      // Either outcome will do, read or refused. What counts is that the atom count stays within
      // the arrays, because later loops over the atoms rely on it.
      EXPECT_TRUE(r == 0 || r == 2);
      EXPECT_GE(v.AtomCount, 0);
      EXPECT_LE(v.AtomCount, MaxAtoms);
    }
  }
}
