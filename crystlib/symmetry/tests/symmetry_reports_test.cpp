// The listing's accounts of space groups and magnetic space groups against
// golden listings, the Wyckoff table on its own, and the operator line of
// the point-operation tables.
#include <gtest/gtest.h>

#include "crystlib/symmetry/tests/symmetry_test_support.h"
#include "crystlib/tables/zorl_spacegroup_tables.h"

namespace symmetry2_test {
namespace {

// Runs the listing writers on a capture unit and compares the text they produce with golden files
// or literal lines. Space groups are set up from a symbol, while magnetic groups and Wyckoff
// tables are filled in by hand, so those tests need no lookup. Some tests then alter fields of a
// finished group to reach branches that its symbol alone would not give. The error flag and the
// hexagonal switch are module state shared between tests, so the module has to be reset before a
// group is built or an operator line is written.
class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_symmetry_module(); }
  // Uses EXPECT rather than ASSERT because gtest's fatal assertions need a function returning
  // void. After a failed lookup the test therefore goes on with whatever Set_SpaceGroup left in g.
  SPACE_GROUP_TYPE group(const char* symbol) {
    SPACE_GROUP_TYPE g;
    Set_SpaceGroup(symbol, g);
    EXPECT_FALSE(Symmetry_Error) << symbol << ": " << rt::trim(Symmetry_Error_Message);
    return g;
  }
};

TEST_F(ReportTest, FullReportOfP21cWithItsWyckoffTable) {
  const SPACE_GROUP_TYPE g = group("P 21/c");
  expect_lines(captured_lines([&](int unit) { Write_SpaceGroup_Info(g, unit, true); }),
               golden_lines("p21c_full.txt"), "P 21/c");
}

TEST_F(ReportTest, ShortAndFullReportsOfFd3mOrigin2AndR3mHexagonal) {
  struct Case {
    const char* symbol;
    const char* short_golden;
    const char* full_head_golden;
  };
  for (const Case& c : {Case{"F d -3 m:2", "fd3m_short.txt", "fd3m_full_head.txt"},
                        Case{"R -3 m", "r3m_short.txt", "r3m_full_head.txt"}}) {
    const SPACE_GROUP_TYPE g = group(c.symbol);
    expect_lines(captured_lines([&](int unit) { Write_SpaceGroup_Info(g, unit); }),
                 golden_lines(c.short_golden), c.symbol);
    // The full form: head and centring block, then the operator heading.
    std::vector<std::string> full = captured_lines([&](int unit) { Write_SpaceGroup_Info(g, unit, false); });
    const std::vector<std::string> head = golden_lines(c.full_head_golden);
    // The operator list must add at least one line per operator after the golden head. The check
    // also keeps the resize below a true cut, since resizing a shorter listing would pad it with
    // empty strings.
    ASSERT_GE(full.size(), head.size() + static_cast<size_t>(g.Multiplicity)) << c.symbol;
    full.resize(head.size());
    expect_lines(full, head, c.symbol);
  }
}

TEST_F(ReportTest, CentringBlockCentreLineAndOptionalHeadLines) {
  // I-centred: one line; the centre line only for a centre off the origin.
  SPACE_GROUP_TYPE g = group("I 41/a m d:1");
  std::vector<std::string> lines = captured_lines([&](int unit) { Write_SpaceGroup_Info(g, unit, true); });
  // Returns the index of the first line that begins with the given text, or -1 when there is none.
  // It captures lines by reference, so after lines is reassigned further down it searches the new
  // listing.
  const auto at = [&](const std::string& start) {
    for (size_t k = 0; k < lines.size(); ++k)
      if (lines[k].rfind(start, 0) == 0) return static_cast<int>(k);
    return -1;
  };
  // Stops the test if the heading is missing. Otherwise -1 + 1 would give index 0, and the next
  // check would compare the first line of the report.
  ASSERT_GE(at(" => Centring vectors:  1"), 0);
  // Vectors are printed in cells of 50 columns, two to a line. A lone vector still fills a line of
  // 100, hence the padding.
  EXPECT_EQ(lines[at(" => Centring vectors:  1") + 1], rt::fit(" => Latt( 1): (1/2,1/2,1/2)", 100));
  EXPECT_EQ(lines[at(" => Centring vectors:  1") + 2], "");
  ASSERT_GE(at(" =>               Centre at: "), 0);
  EXPECT_EQ(lines[at(" =>               Centre at: ")], " =>               Centre at: (0,1/4,1/8)");

  // Lattice Z prints its block without the full flag, counting the null vector;
  // a one-character setting code and generalised symbol print no line.
  g.Lattice_Letter = "Z";
  g.Setting_Choice = "1    ";
  g.Gen_Hall_Symbol = rt::fit("P", 90);
  lines = captured_lines([&](int unit) { Write_SpaceGroup_Info(g, unit); });
  EXPECT_GE(at(" => Non-conventional Centring vectors:  2"), 0);
  EXPECT_EQ(at(" =>    Table Setting Choice:"), -1);
  EXPECT_EQ(at(" => Generalized Hall Symbol:"), -1);
  g.Gen_Hall_Symbol = rt::fit("-I 4bd 2", 90);
  lines = captured_lines([&](int unit) { Write_SpaceGroup_Info(g, unit); });
  EXPECT_EQ(lines[at(" => Generalized Hall Symbol:")], " => Generalized Hall Symbol: -I 4bd 2");
}

TEST_F(ReportTest, ShortListStopsAtTheLastPageLine) {
  SPACE_GROUP_TYPE g = group("P 1");
  // Raises the count far beyond what P 1 has, to overrun the page. Op_Texts is allocated to the
  // same length because the listing reads one text per counted operator.
  g.Num_Reduced_Ops = 400;
  g.Op_Texts.allocate(400);
  for (int i = 1; i <= 400; ++i) g.Op_Texts(i) = rt::fit("x,y,z", 50);
  const std::vector<std::string> lines = captured_lines([&](int unit) { Write_SpaceGroup_Info(g, unit); });
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "   <= Maximum number of lines exhausted!");
  // Two operators share a line, so number 382 at offset 50 is the right-hand cell of the pair
  // 381/382, the 191st pair. Operators 383 to 400 are dropped, and the message takes the place of
  // the next line.
  EXPECT_EQ(lines[lines.size() - 2].substr(50, 14), " => SYMM(382):");
}

TEST_F(ReportTest, WyckoffTableOnItsOwnSortedAndUnsorted) {
  WYCKOFF_INFO_TYPE w;
  const int counts[3] = {3, 1, 2};
  for (int o = 1; o <= 3; ++o) {
    w.Orbits(o).Num_Positions = counts[o - 1];
    // Gives orbits 1, 2 and 3 the multiplicities 6, 2 and 4. Stored order and sorted order
    // therefore differ, and the two listings below can be told apart.
    w.Orbits(o).Orbit_Multiplicity = 2 * counts[o - 1];
    // The label encodes its source: p31 is position 1 of orbit 3.
    for (int k = 1; k <= counts[o - 1]; ++k) w.Orbits(o).Positions(k) = rt::fit("p" + std::to_string(10 * o + k), 40);
  }
  w.Num_Orbits = 3;
  // Keeps the lines with a 'p' at offset 29, the column where the first position starts, which
  // drops titles and rules. The length test comes first so that the index stays within short
  // lines.
  const auto data_lines = [](const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.size() > 29 && l[29] == 'p') out.push_back(rt::trim(l));
    return out;
  };
  std::vector<std::string> sorted =
      data_lines(captured_lines([&](int unit) { Write_Wyckoff_Info(w, "X", unit, true); }));
  ASSERT_EQ(sorted.size(), 3u);  // one line per orbit
  // Sorting puts the largest multiplicity on top. Letters run upwards from the bottom line, so the
  // orbit with 2 positions in all gets a and the one with 6 gets c.
  EXPECT_EQ(sorted[0], "      6       c              p11                 p12                 p13");
  EXPECT_EQ(sorted[1], "      4       b              p31                 p32");
  EXPECT_EQ(sorted[2], "      2       a              p21");
  std::vector<std::string> unsorted =
      data_lines(captured_lines([&](int unit) { Write_Wyckoff_Info(w, "X", unit); }));
  // Unsorted, the orbits are printed from last to first: orbit 3 leads with letter c and orbit 1
  // closes with a. The letter follows the place in the listing, not the multiplicity.
  EXPECT_EQ(unsorted[0], "      4       c              p31                 p32");
  EXPECT_EQ(unsorted[2], "      6       a              p11                 p12                 p13");
  // Four positions take two lines, the second with position 4 alone.
  w.Num_Orbits = 1;
  w.Orbits(1).Num_Positions = 4;
  // Positions 1 to 3 of orbit 1 are still filled from the loop above, so just the fourth has to be
  // added.
  w.Orbits(1).Positions(4) = rt::fit("p14", 40);
  const std::vector<std::string> four = captured_lines([&](int unit) { Write_Wyckoff_Info(w, "X", unit); });
  ASSERT_EQ(four.size(), 7u);
  EXPECT_EQ(rt::trim(four[5]), std::string(29, ' ') + "p14");
  w.Num_Orbits = 0;
  // With no orbits nothing is written, not even the heading.
  EXPECT_TRUE(captured_lines([&](int unit) { Write_Wyckoff_Info(w, "X", unit); }).empty());
}

// Builds a type 4 group without any table lookup. Operators 3 and 4 are operators 1 and 2 combined
// with the time-reversed translation (1/2,0,0), so Multiplicity 4 is NumOps 2 times one lattice
// vector plus one anti-translation. The counts, the vectors and the operators must be kept
// consistent by hand when one of them changes.
MAGNETIC_SPACE_GROUP_TYPE hand_built_ps_1() {
  MAGNETIC_SPACE_GROUP_TYPE g;
  g.Shubnikov_Number = 7;
  g.BNS_Number = rt::fit("2.7", 15);
  g.OG_Number = rt::fit("2.4.7", 15);
  g.BNS_Symbol = rt::fit("P_S-1", 34);
  g.OG_Symbol = rt::fit("P_2s-1'", 34);
  g.Mag_Point_Group = rt::fit("-1", 34);
  g.MagType = 4;
  g.Parent_Number = 2;
  g.Parent_Symbol = rt::fit("P -1", 20);
  g.To_Parent = rt::fit("a,b,c;0,0,0", 80);
  g.From_Parent = rt::fit("a,b,c;0,0,0", 80);
  g.To_Standard = std::string(80, ' ');
  g.From_Standard = std::string(80, ' ');
  g.Crystal_System = rt::fit("Triclinic", 12);
  g.Lattice_Type = "P_S";
  g.Lattice_Symbol = "P_S ";
  g.Num_Lat = 1;
  g.Latt.allocate(3, 1);
  g.Num_aLat = 1;
  g.aLatt.allocate(3, 1);
  g.aLatt(1, 1) = 0.5f;
  g.Centre = rt::fit("Centrosymmetric, -1@the origin ", 80);
  g.Centred = 2;
  g.NumOps = 2;
  g.Multiplicity = 4;
  g.Num_Gen = 1;
  const char* texts[4] = {"x,y,z", "-x,-y,-z", "x+1/2,y,z", "-x+1/2,-y,-z"};
  const float phases[4] = {1, 1, -1, -1};
  g.Ops.allocate(4);
  g.MOps.allocate(4);
  g.Op_Symbols.allocate(4);
  g.MOp_Symbols.allocate(4);
  for (int k = 1; k <= 4; ++k) {
    Read_Symmetry_Op(texts[k - 1], 1, g.Ops(k).Rotation, &g.Ops(k).Translation, false);
    g.Op_Symbols(k) = rt::fit(texts[k - 1], 40);
    // A magnetic moment is an axial vector, so its matrix is determinant times phase times
    // rotation. For -x,-y,-z with phase 1 this gives (-1)(1)(-1) = 1 on the diagonal, and the
    // moment is unchanged. For operator 4, with phase -1, it gives (-1)(-1)(-1) = -1, and the
    // moment is reversed.
    const int d = Determinant_Int3(g.Ops(k).Rotation);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j)
        g.MOps(k).Rotation(i, j) = d * static_cast<int>(phases[k - 1]) * g.Ops(k).Rotation(i, j);
    g.MOps(k).Phase = phases[k - 1];
  }
  return g;
}

TEST(MagneticReport, FullReportOfAHandBuiltTypeFourGroup) {
  reset_symmetry_module();
  const MAGNETIC_SPACE_GROUP_TYPE g = hand_built_ps_1();
  expect_lines(captured_lines([&](int unit) { Write_Magnetic_SpaceGroup_Info(g, unit, true); }),
               golden_lines("magnetic_ps_1_full.txt"), "P_S-1");
}

TEST(MagneticReport, ReducedSetCentreLineParamagneticRemarkAndCentringLines) {
  reset_symmetry_module();
  MAGNETIC_SPACE_GROUP_TYPE g = hand_built_ps_1();
  g.MagType = 2;
  g.Centred = 1;
  g.Centre_coord = vec(0.25f, 0, 0);
  // The null vector takes the first column, so four lattice points are reported as three centring
  // vectors. Just the non-zero components are assigned, and the expected lines rely on the others
  // being zero.
  g.Num_Lat = 4;
  g.Latt.allocate(3, 4);
  g.Latt(2, 2) = g.Latt(3, 2) = 0.5f;
  g.Latt(1, 3) = g.Latt(3, 3) = 0.5f;
  g.Latt(1, 4) = g.Latt(2, 4) = 0.5f;
  const std::vector<std::string> lines = captured_lines([&](int unit) { Write_Magnetic_SpaceGroup_Info(g, unit); });
  const auto at = [&](const std::string& start) {
    for (size_t k = 0; k < lines.size(); ++k)
      if (lines[k].rfind(start, 0) == 0) return static_cast<int>(k);
    return -1;
  };
  const int centred = at(" =>                       Centred:   1");
  ASSERT_GE(centred, 0);
  EXPECT_EQ(lines[centred + 1], " =>                     Centre at: (1/4,0,0)");
  const int remark = at(" =>  This is a Paramagnetic Space Group");
  ASSERT_GE(remark, 0);
  EXPECT_EQ(lines[remark - 1], "");
  const int centring = at(" => Centring vectors:  3");
  // Fixes the order of the block: an empty line, the remark that MagType 2 brings, then the
  // centring heading directly below it.
  ASSERT_EQ(centring, remark + 1);
  EXPECT_EQ(lines[centring + 1], rt::fit(" => Latt( 1): (0,1/2,1/2)", 50) + rt::fit(" => Latt( 2): (1/2,0,1/2)", 50));
  EXPECT_EQ(lines[centring + 2], rt::fit(" => Latt( 3): (1/2,1/2,0)", 100));
  EXPECT_GE(at(" => Reduced set (no centring) of Symmetry Operators and Symmetry Symbols"), 0);
  // Without the full flag the list ends at NumOps, which is 2, although Multiplicity is 4 and four
  // operators are stored.
  EXPECT_EQ(lines.back().substr(0, 14), " => SYMM(  2):");
}

TEST(OpTableSymbols, CubicAndHexagonalLinesWithMagneticLine) {
  reset_symmetry_module();
  std::vector<std::string> lines = captured_lines([&](int unit) {
    // The number passed in just labels the line, while the h symbol is found from the rotation:
    // number 2 prints h4 here, and number 14 prints h15 in the hexagonal case below.
    Write_Op_Table_Symbols(unit, 2, rows({-1, 0, 0, 0, -1, 0, 0, 0, 1}), vec(0, 0, 0.5f), 0.25f, true);
  });
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "   2 ::   2 ( 0, 0, z) ::  h4 :: -x,-y,z+1/2 :: {-x,-y, z|  0   0  1/2}");
  EXPECT_EQ(lines[1], "      ( 2): (-Mx,-My, Mz) MPhas:       0.2500");
  EXPECT_FALSE(Symmetry_Error);

  // The inversion with a component that is none of the tabulated fractions.
  lines = captured_lines([&](int unit) {
    Write_Op_Table_Symbols(unit, 25, minus(identity()), vec(0.25f, -0.25f, 0.1f), 0, false);
  });
  ASSERT_EQ(lines.size(), 1u);
  // The operator text still shows 0.1 as 1/10, but the braces leave that slot blank. A zero
  // component would print as 0, as in the other lines.
  EXPECT_EQ(lines[0], "  25 ::  -1 :: h25 :: -x+1/4,-y-1/4,-z+1/10 :: {-x,-y,-z| 1/4-1/4}");

  // Module-wide switch that selects the hexagonal table. It stays set until changed, so it is put
  // back to false before the cubic failure case.
  Current_Hexagonal = true;
  lines = captured_lines([&](int unit) {
    Write_Op_Table_Symbols(unit, 14, rows({0, 1, 0, -1, 1, 0, 0, 0, -1}), vec(0, 0, 0), -0.5f, true);
  });
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "  14 :: -3+ ( 0, 0, z) :: h15 :: y,-x+y,-z :: {   y,-x+y,-z|  0   0   0 }");
  EXPECT_EQ(lines[1], "      (14): (    My,-Mx+My,-Mz) MPhas:      -0.5000");

  // A hexagonal rotation outside the cubic set: the error, a line with blank table fields.
  Current_Hexagonal = false;
  lines = captured_lines([&](int unit) {
    Write_Op_Table_Symbols(unit, 3, rows({0, -1, 0, 1, -1, 0, 0, 0, 1}), vec(0, 0, 0), 0, false);
  });
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_NE(rt::trim(Symmetry_Error_Message).find("P m -3 m"), std::string::npos);
  ASSERT_EQ(lines.size(), 1u);
  // The failure does not suppress the output: the number, the operator text and the translation
  // are still written, so a caller has to look at Symmetry_Error rather than at whether a line
  // appeared.
  EXPECT_EQ(lines[0], "   3 ::  ::  :: -y,x-y,z :: {|  0   0   0 }");
}

}  // namespace
}  // namespace symmetry2_test
