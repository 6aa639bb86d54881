// Haspind's structure-parameter and bond-distance tables.
#include <cstdlib>
#include <fstream>
#include <map>

#include "suite/batch/haspind/tests/haspind_test_support.h"
#include "suite/common/messages.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/cif_reader.h"
#include "suite/structure/vze_file.h"

namespace haspind::test {
namespace {

// Cells of a TAB-separated line.
std::vector<std::string> Cells(const std::string& line) {
  // Keeps empty cells, the last one included: "a", TAB, TAB gives three cells and an empty line
  // gives one. The column counts below rely on this.
  std::vector<std::string> cells;
  std::string cell;
  for (char c : line) {
    if (c == '\t') {
      cells.push_back(cell);
      cell.clear();
    } else {
      cell.push_back(c);
    }
  }
  // The last cell has no TAB behind it, so it is added after the loop.
  cells.push_back(cell);
  return cells;
}

// Rock salt with known distances: Na to Cl is half the cell edge, 5.6402 / 2 = 2.8201, with six
// neighbours. The distance test expects these numbers.
const std::string NaCl =
    CifText(CubicCell("5.6402"), "F m -3 m", 4, "Na1 Na1+ 0 0 0 1\nCl1 Cl1- 0.5 0.5 0.5 1\n");

// Oxygen with three iron neighbours at 2.0, 2.5 and 3.0 Angstrom.
const std::string ThreeBonds = CifText(CubicCell("10"), "P 1", 1,
                                       "O1 O2- 0 0 0 1\nFe1 Fe3+ 0.2 0 0 1\nFe1 Fe3+ 0 0.25 0 1\n"
                                       "Fe1 Fe3+ 0 0 0.3 1\n");

TEST_F(HaspindTest, LatticeTableMatchesGemmiForRealFiles) {
  const std::string real = std::string(MORVELAN_TESTDATA_DIR) + "/real";
  // Data that is absent skips the test on a developer's machine but fails it under CI, where a
  // skip could go unnoticed.
  if (!std::filesystem::exists(real + "/BaF2.cif")) {
    if (std::getenv("CI")) FAIL() << "test data not found under CI: " << real;
    GTEST_SKIP() << "test data not found: " << real;
  }
  std::map<std::string, std::vector<std::string>> reference;
  for (const std::string& line :
       SplitLines(ReadText(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/lattice_gemmi_reference.txt"))) {
    auto cells = Cells(line);
    // Keyed by file name; the rest is a, b and c, each with its error, followed by the three
    // angles.
    reference[cells[0]] = std::vector<std::string>(cells.begin() + 1, cells.end());
  }
  ASSERT_EQ(reference.size(), 4u);
  std::string list;
  for (const auto& r : reference) list += real + "/" + r.first + ".cif\n";
  Write("Haspind.in", list);
  Prepare({"-vabc"});
  ASSERT_TRUE(BuildStructureTables());
  const auto lines = SplitLines(ReadText("Haspinda.lot"));
  // One title line and one header line stand before the rows.
  ASSERT_EQ(lines.size(), 2 + reference.size());
  EXPECT_EQ(lines[1], "file\ta\tda\tb\tdb\tc\tdc\talpha\tdalpha\tbeta\tdbeta\tgamma\tdgamma\tV/Z\tdV/Z\tSPG");
  for (size_t r = 2; r < lines.size(); ++r) {
    auto cells = Cells(lines[r]);
    // The name, six cell lengths and errors, six angles and errors, V/Z with its error and the
    // space group make 16.
    ASSERT_EQ(cells.size(), 16u) << lines[r];
    const auto& want = reference.at(cells[0]);
    for (size_t k = 0; k < 6; ++k) EXPECT_EQ(cells[1 + k], want[k]) << cells[0] << " column " << k;
    // In the table each angle is followed by its error, so the angles are in cells 7, 9 and 11.
    // The reference has angles only, so their errors are not compared.
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(cells[7 + 2 * k], want[6 + k]) << cells[0] << " angle " << k;
  }
}

TEST_F(HaspindTest, BondValenceSelectorsOutsideEveryTable) {
  // "Fe1 -2147483648" (a damaged selector) ended the run in the sums on a
  // negation no int holds; a valence no table has is none.
  Write("Haspindbvs.in", "Fe1 -2147483648\nO1 2147483647\nFe1 3\nO1 -2\nFe1 9\nO1 x\n");
  Write("bvs.cif", CifText(CubicCell("4"), "P 2 2 2", 2, "O1 O2- 0.1 0.2 0.3 1\nFe1 Fe3+ 0 0 0 1\n"));
  Write("Haspind.in", "bvs.cif\n");
  Prepare({"-v"});
  SelectorsType s;
  ASSERT_TRUE(ReadSelectors(s));
  std::vector<int> valences;
  for (const SelectorEntry& e : s.Bvs) valences.push_back(e.Index);
  // Values outside the tables, the 9 and the text x all become 0, but their lines stay as entries,
  // so each selector line keeps its column.
  EXPECT_EQ(valences, (std::vector<int>{0, 0, 3, -2, 0, 0}));
  // The selectors read above are not passed on; the build works from the files in the folder.
  ASSERT_TRUE(BuildStructureTables());
  // The valence of 3 is shown in its column name, while the -2 is not.
  EXPECT_EQ(SplitLines(ReadText("Haspindbvs.lot"))[1], "file\tBVS,Fe1\tBVS,O1\tBVS,Fe1,3\tBVS,O1\tBVS,Fe1\tBVS,O1");
}

TEST_F(HaspindTest, SelectorFilesAndTheirTables) {
  // Coordinates must be separate words: "x z" gives indices 0 and 2, while "xyz" counts only by
  // its first letter.
  Write("Haspindx.in", "Fe1 xyz\nO1 x z\n");
  // Leading spaces and blank lines are ignored. Labels are four characters wide, so O1 is padded
  // and Fe1xx loses its last letter.
  Write("Haspindo.in", "  O1\n\nFe1xx\n");
  Write("Haspindb.in", "O1\n");
  // An occupancy of 0.5 on a site of multiplicity 4 with Z = 2.
  Write("occ.cif", CifText("_cell_length_a 4\n_cell_length_b 5\n_cell_length_c 6\n_cell_angle_alpha 90\n"
                           "_cell_angle_beta 90\n_cell_angle_gamma 90\n",
                           "P 2 2 2", 2, "O1 O2- 0.1 0.2 0.3 0.5\nFe1 Fe3+ 0 0 0 1\n"));
  Write("Haspind.in", "occ.cif\n");
  Prepare({"-v"});
  SelectorsType s;
  ASSERT_TRUE(ReadSelectors(s));
  ASSERT_EQ(s.Coordinate.size(), 3u);  // Fe1 xyz gives only x
  EXPECT_EQ(s.Coordinate[0].Label, "Fe1 ");
  EXPECT_EQ(s.Coordinate[0].Index, 0);
  EXPECT_EQ(s.Coordinate[2].Index, 2);
  ASSERT_EQ(s.Occupancy.size(), 2u);
  EXPECT_EQ(s.Occupancy[0].Label, "O1  ");
  EXPECT_EQ(s.Occupancy[1].Label, "Fe1x");  // cut to four characters
  EXPECT_FALSE(s.HasBvs);
  EXPECT_TRUE(ConsoleHas("Haspindx.in  NX: 3"));
  EXPECT_TRUE(ConsoleHas("Haspindbvs.in  NBVS: 0"));
  {
    // a damaged selector line of a million words is read in one pass
    std::string line = "Fe1";
    // None of these words is a coordinate, so the reader must pass over them all and still find
    // the y at the end, index 1.
    for (int k = 0; k < 1000000; ++k) line += " 9";
    Write("Haspindx.in", line + " y\n");
    SelectorsType many;
    ASSERT_TRUE(ReadSelectors(many));
    ASSERT_EQ(many.Coordinate.size(), 1u);
    EXPECT_EQ(many.Coordinate[0].Index, 1);
    // Puts the first selectors back, because the tables built next read this file again.
    Write("Haspindx.in", "Fe1 xyz\nO1 x z\n");
  }

  ASSERT_TRUE(BuildStructureTables());
  // Without a selector file for the valence sums there is no such table, not even an empty one.
  EXPECT_FALSE(std::filesystem::exists("Haspindbvs.lot"));
  auto x = SplitLines(ReadText("Haspindx.lot"));
  ASSERT_EQ(x.size(), 3u);
  EXPECT_EQ(x[1], "file\tx,Fe1\tdx,Fe1\tx,O1\tdx,O1\tz,O1\tdz,O1");
  EXPECT_EQ(x[2], "occ\t0.00000\t0.00000\t0.10000\t0.00000\t0.30000\t0.00000");
  auto o = SplitLines(ReadText("Haspindo.lot"));
  ASSERT_EQ(o.size(), 3u);
  EXPECT_EQ(o[1], "file\toc,O1\tdoc,O1\tmoc,O1\toc,Fe1x\tdoc,Fe1x\tmoc,Fe1x");
  // The 4 is the site multiplicity. No atom is labelled Fe1x, so its three cells stay empty, but
  // their TABs are written and the columns stay aligned.
  EXPECT_EQ(o[2], "occ\t0.5000\t0.0000\t4\t\t\t");
  auto b = SplitLines(ReadText("Haspindb.lot"));
  EXPECT_EQ(b[1], "file\tBiso,O1\tdBiso,O1");

  // Per formula unit: 0.5 x 4 / 2, without the multiplicity column.
  Haspind.reset();
  Haspind.Out = &out;
  Prepare({"-vO"});
  ASSERT_TRUE(BuildStructureTables());
  o = SplitLines(ReadText("Haspindo.lot"));
  EXPECT_EQ(o[1], "file\toc,O1\tdoc,O1\toc,Fe1x\tdoc,Fe1x");
  // 0.5 x 4 / 2 = 1.0000. With the multiplicity column gone, the selector without an atom leaves
  // two empty cells.
  EXPECT_EQ(o[2], "occ\t1.0000\t0.0000\t\t");
}

TEST_F(HaspindTest, NotFoundEntriesAndBlankLines) {
  std::filesystem::copy_file(std::string(MORVELAN_SOURCE_DIR) + "/suite/structure/tests/fixtures/vze_mg1_example.vze",
                             "mg1.vze");
  Write("nacl.cif", NaCl);
  // The asterisk is not an entry, so missing.vze is reported as number 3. It adds neither a row
  // nor a blank line.
  Write("Haspind.in", "mg1.vze\n*\nnacl.cif\nmissing.vze\n");
  Prepare({"-v"});
  ASSERT_TRUE(BuildStructureTables());
  auto a = SplitLines(ReadText("Haspinda.lot"));
  ASSERT_EQ(a.size(), 5u);
  EXPECT_EQ(a[0].substr(0, 10), "VzdLot[-v]");
  EXPECT_EQ(a[0].back(), '\t');
  EXPECT_EQ(a[2].substr(0, 4), "mg1\t");
  EXPECT_EQ(a[3], "");
  // The table writes the space group without the spaces of the CIF.
  EXPECT_EQ(Cells(a[4]).back(), "Fm-3m");
  EXPECT_TRUE(ConsoleHas(" 3 missing.vze    1    0"));
  EXPECT_TRUE(ConsoleHas("### Not Found: 1"));
  // There are no selector files in this folder, so the lattice table is the only one saved.
  EXPECT_EQ(Haspind.SavedList, "\nHaspinda.lot ");

  // Single-phase files have no phase 2.
  Haspind.reset();
  // Drops the console text of the first run, which also contains a not-found line.
  out.str("");
  Haspind.Out = &out;
  Prepare({"-vp2"});
  ASSERT_TRUE(BuildStructureTables());
  EXPECT_TRUE(ConsoleHas("### NOT FOUND ###"));
  EXPECT_TRUE(ConsoleHas(" 1 mg1.vze"));
  EXPECT_TRUE(ConsoleHas(" 2 nacl.cif"));
  // Two files lack phase 2 and one does not exist; both kinds go into the same count.
  EXPECT_TRUE(ConsoleHas("### Not Found: 3"));
  EXPECT_EQ(ReadText("Haspinda2.lot"), "");
}

TEST_F(HaspindTest, DistanceTableOfRockSalt) {
  Write("nacl.cif", NaCl);
  Write("Haspind.in", "nacl.cif\n");
  // The limit of 3.00 takes in the Na-Cl distance of 2.8201 but not the next one, between like
  // atoms, at 5.6402 / sqrt(2) = 3.99. One kind of pair is left.
  Prepare({"-d3"});
  ASSERT_TRUE(BuildDistanceTable());
  auto d = SplitLines(ReadText("dstlot.lot"));
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].substr(0, 20), "DstLot[-d3 Lim=3.00]");
  EXPECT_EQ(d[1], "file\tvbd,Cl1-Na1\tebd,Cl1-Na1\tnbd,Cl1-Na1\tSGRdst");
  auto cells = Cells(d[2]);
  // The name, the distance, its error, the number of neighbours and the space group.
  ASSERT_EQ(cells.size(), 5u);
  EXPECT_EQ(cells[0], "nacl");
  EXPECT_EQ(cells[1], "2.82010");
  EXPECT_EQ(cells[3], "6.00");
  EXPECT_EQ(cells[4], "Fm-3m");
  EXPECT_TRUE(ConsoleHas("Distances=1  Angles=0"));
}

TEST_F(HaspindTest, DistanceRowsMadeUniqueAndSelected) {
  Write("three.cif", ThreeBonds);
  Write("Haspind.in", "three.cif\n");
  // The limit takes in the three O-Fe distances. The irons at 2.0 and 2.5 along their axes are
  // 3.20 apart, also within it, yet the header below has no Fe-Fe column.
  Prepare({"-d3.5"});
  ASSERT_TRUE(BuildDistanceTable());
  auto d = SplitLines(ReadText("dstlot.lot"));
  ASSERT_EQ(d.size(), 3u);
  // The three irons share one label, so their columns would have the same name; each repeat gets
  // one more plus sign.
  EXPECT_EQ(d[1],
            "file\tvbd,O1-Fe1\tebd,O1-Fe1\tnbd,O1-Fe1\tvbd,O1-Fe1+\tebd,O1-Fe1+\tnbd,O1-Fe1+"
            "\tvbd,O1-Fe1++\tebd,O1-Fe1++\tnbd,O1-Fe1++\tSGRdst");
  auto cells = Cells(d[2]);
  ASSERT_EQ(cells.size(), 11u);
  std::vector<std::string> values = {cells[1], cells[4], cells[7]};
  // Sorted, because the test does not fix which of the three distances gets which suffix.
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<std::string>{"2.00000", "2.50000", "3.00000"}));

  struct SelectionCase {
    const char* file;
    const char* header;
  };
  // A plain pair takes every column of that pair with its plus signs, while "O1-Fe1+" takes that
  // one column only. An empty file selects nothing and leaves just the name and the space group.
  const SelectionCase cases[] = {
      {"O1-Fe1\n",
       "file\tvbd,O1-Fe1\tnbd,O1-Fe1\tvbd,O1-Fe1+\tnbd,O1-Fe1+\tvbd,O1-Fe1++\tnbd,O1-Fe1++\tSGRdst"},
      {"O1-Fe1+ 1\n", "file\tvbd,O1-Fe1+\tnbd,O1-Fe1+\tSGRdst"},
      {"", "file\tSGRdst"},
  };
  for (const SelectionCase& c : cases) {
    Write("sel.txt", c.file);
    Haspind.reset();
    Haspind.Out = &out;
    // The e removes the ebd columns, so each bond has two columns here and not three.
    Prepare({"-d3.5e", "sel.txt"});
    ASSERT_TRUE(BuildDistanceTable());
    d = SplitLines(ReadText("dstlot.lot"));
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[1], c.header) << c.file;
    // Header and row must leave out the same columns, or the values would stand under the wrong
    // names.
    EXPECT_EQ(Cells(d[2]).size(), Cells(d[1]).size()) << c.file;
  }

  Haspind.reset();
  Haspind.Out = &out;
  Prepare({"-d3.5", "absent.txt"});
  ASSERT_TRUE(BuildDistanceTable());
  EXPECT_TRUE(ConsoleHas("Cannot open absent.txt"));
  // A selection file that cannot be opened falls back to all bonds, unlike an empty one, which
  // selects none.
  EXPECT_TRUE(Haspind.SelectAllBonds);
}

TEST_F(HaspindTest, SaveAsVzeKeepsVzeInputs) {
  std::filesystem::copy_file(std::string(MORVELAN_SOURCE_DIR) + "/suite/structure/tests/fixtures/vze_mg1_example.vze",
                             "mg1.vze");
  // Kept before the run, so that any change to the input file shows up in the comparison.
  const std::string original = ReadText("mg1.vze");
  Write("nacl.cif", NaCl);
  Write("Haspind.in", "mg1.vze\nnacl.cif\n");
  // z saves the structures as part of building the distance table, so no separate call is needed.
  Prepare({"-z"});
  ASSERT_TRUE(BuildDistanceTable());
  EXPECT_EQ(ReadText("mg1.vze"), original);  // not written over its own input
  ASSERT_TRUE(std::filesystem::exists("nacl.vze"));
  EXPECT_NE(ReadText("nacl.vze").find("Cl1"), std::string::npos);
  // the saved file reads back, through the suite's reader, as the CIF read
  static morvelan::tvzd saved, read;
  std::string name = "nacl.vze";
  // Pending messages are shared by the suite. Emptying them first means a failure below prints
  // only what these two readings left.
  morvelan::ClearMessages();
  ASSERT_EQ(morvelan::ReadVze(name, saved), 0) << testing::PrintToString(morvelan::PendingMessages());
  ASSERT_EQ(morvelan::ReadCifFile("nacl.cif", read), 0) << testing::PrintToString(morvelan::PendingMessages());
  // Compared without spaces, so the two files may space the symbol differently.
  EXPECT_EQ(morvelan::CompactSpaces(saved.SpaceGroup.str()), morvelan::CompactSpaces(read.SpaceGroup.str()));
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(saved.CellLen[k], read.CellLen[k], 1e-5) << k;
    EXPECT_NEAR(saved.CellAng[k], read.CellAng[k], 1e-5) << k;
  }
  // Must hold before the loop, which uses one index for the atoms of both structures.
  ASSERT_EQ(saved.AtomCount, read.AtomCount);
  // Atoms count from 1, while the coordinates of an atom count from 0.
  for (int i = 1; i <= saved.AtomCount; ++i) {
    EXPECT_EQ(morvelan::TrimRightSpaces(saved.Label[i].str()), morvelan::TrimRightSpaces(read.Label[i].str())) << i;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(saved.Xyz[i][c], read.Xyz[i][c], 1e-5) << saved.Label[i].str();
    EXPECT_NEAR(saved.SiteOcc[i], read.SiteOcc[i], 1e-5) << saved.Label[i].str();
  }
  // Leaves no messages of these readings behind for a later test in the same process.
  morvelan::ClearMessages();
}

}  // namespace
}  // namespace haspind::test
