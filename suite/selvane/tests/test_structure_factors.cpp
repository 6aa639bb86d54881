// Structure factors and hkl tables: CromerMann.tab against python3-gemmi's
// IT92 coefficients, intensities of rock salt and sphalerite against
// python3-cctbx (fixtures/fhkl_reference.txt, written by
// scripts/references/make-selvane-fhkl-reference), the exact cases of one atom, and the
// table with its order, reduction stages and outputs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "suite/common/konstant.h"
#include "suite/common/pascal_format.h"
#include "suite/selvane/structure_factors.h"
#include "suite/selvane/tests/listing_test_support.h"

using namespace morvelan;
using namespace morvelan::selvane;
using namespace morvelan::selvane::test;

namespace {

// The form factor table and the reflection table are globals that the calculations read and fill.
// The fixture empties both around each test and loads the coefficients from a copy of the table in
// the test's own folder, so a test may damage or delete that file.
class StructureFactors : public ListingTest {
protected:
  void SetUp() override {
    ListingTest::SetUp();
    CromerMannTable.reset();
    HklState.reset();
    // The base class has to run first, because the copy needs the target folder to exist.
    std::filesystem::copy_file(std::string(MORVELAN_SOURCE_DIR) + "/suite/structure/data/selvane/CromerMann.tab",
                               root / "selvane" / "CromerMann.tab");
    ReadCromerMann();
  }
  void TearDown() override {
    CromerMannTable.reset();
    HklState.reset();
    ListingTest::TearDown();
  }
  // Returns the rows of one kind, split into words. The kind stays as word 0, so the data start at
  // index 1. A file that cannot be opened gives no rows, which the callers catch by asserting the
  // count.
  static std::vector<std::vector<std::string>> Reference(const std::string& kind) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream f(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/fhkl_reference.txt");
    for (std::string line; std::getline(f, line);) {
      std::istringstream in(line);
      std::vector<std::string> words;
      for (std::string w; in >> w;) words.push_back(w);
      if (!words.empty() && words[0] == kind) rows.push_back(words);
    }
    return rows;
  }
};

TEST_F(StructureFactors, CromerMannTableAgainstGemmi) {
  const auto rows = Reference("it92");
  ASSERT_EQ(rows.size(), 98u);
  for (const auto& r : rows) {
    const int z = std::stoi(r[1]);
    const CromerMannRow& m = CromerMannTable.Rows[static_cast<size_t>(z)];
    for (int i = 0; i < 4; ++i) {
      // The reference rows hold Z in word 1, the four a in words 2 to 5, c in word 6 and the four
      // b in words 7 to 10.
      EXPECT_NEAR(m.A[static_cast<size_t>(i)], std::stod(r[static_cast<size_t>(2 + i)]), 1e-4) << z;
      EXPECT_NEAR(m.B[static_cast<size_t>(i)], std::stod(r[static_cast<size_t>(7 + i)]), 1e-4) << z;
    }
    EXPECT_NEAR(m.C, std::stod(r[6]), 1e-4) << z;
  }
  const CromerMannRow& fe = CromerMannTable.Rows[26];
  // At zero angle each exponential is 1, so the form factor is the plain sum of the a and c.
  EXPECT_NEAR(XrayFormFactor(26, 0), fe.A[0] + fe.A[1] + fe.A[2] + fe.A[3] + fe.C, 1e-12);
  // An atomic number outside the table or a negative argument gives 0 instead of a read beyond the
  // rows.
  EXPECT_EQ(XrayFormFactor(0, 0), 0);
  EXPECT_EQ(XrayFormFactor(101, 0), 0);
  EXPECT_EQ(XrayFormFactor(26, -0.1), 0);
  // A damaged row is named and not taken; the rows around it and a row
  // without its neutron length are.
  const std::string tab = (root / "selvane" / "CromerMann.tab").string();
  // The four bad rows fail in different ways: a word that is no number, a value far too large, one
  // word too many and too few coefficients.
  std::ofstream(tab) << "El Z a1 a2 a3 a4 c b1 b2 b3 b4 Neutron\n# comment\n"
                        "H 1 0.4930 0.3229 0.1402 0.0408 0.0030 10.5109 26.1257 3.1424 57.7997 -3.7390\n"
                        "He 2 0.8734 0.6309 x 0.1780 0.0064 9.1037 3.3568 22.9276 0.9821 3.2600\n"
                        "Li 3 1.1282 0.7508 0.6175 0.4653 0.0377 3.9546 1.0524 85.3905 1e200 -1.9000\n"
                        "Be 4 1.5919 1.1278 0.5391 0.7029 0.0385 43.6427 1.8623 103.483 0.5420 7.7900 9\n"
                        "B 5 2.0545 1.3326 1.0979 0.7068\n"
                        "Po 84 34.6726 15.4733 13.1138 7.0259 13.6770 0.7010 3.5508 9.5564 47.0045\n";
  ClearMessages();
  ReadCromerMann();
  EXPECT_NEAR(XrayFormFactor(1, 0), 0.4930 + 0.3229 + 0.1402 + 0.0408 + 0.0030, 1e-12);
  EXPECT_NEAR(XrayFormFactor(84, 0), 34.6726 + 15.4733 + 13.1138 + 7.0259 + 13.6770, 1e-9);
  EXPECT_EQ(CromerMannTable.Rows[84].Neutron, 0);
  // These elements were loaded by SetUp, so zeros here also show that a new read empties the table
  // first and keeps no old rows.
  for (int z : {2, 3, 4, 5}) EXPECT_EQ(XrayFormFactor(z, 0), 0) << z;
  std::vector<std::string> named;
  for (int line = 4; line <= 7; ++line)
    named.push_back(FormatText("%s: line %d (Z=%d) cannot be read: nine coefficients and a neutron length are expected",
                               tab, line, line - 2));
  EXPECT_EQ(PendingMessages(), named);
  // A missing file: the message, and no X-ray factors.
  std::filesystem::remove(root / "selvane" / "CromerMann.tab");
  ClearMessages();
  ReadCromerMann();
  EXPECT_EQ(XrayFormFactor(26, 0), 0);
  // The next line takes the first message, which must not be done on an empty list.
  ASSERT_FALSE(PendingMessages().empty());
  EXPECT_NE(PendingMessages().front().find(": not found"), std::string::npos);
}

TEST_F(StructureFactors, IntensitiesAgainstCctbx) {
  const auto rows = Reference("f");
  ASSERT_EQ(rows.size(), 48u);
  for (const char* name : {"rocksalt", "sphalerite"}) {
    const bool salt = std::string(name) == "rocksalt";
    tvzd& v = Structure(salt ? "Fm-3m" : "F-43m", salt ? 5.6402 : 5.4093, salt ? 5.6402 : 5.4093,
                        salt ? 5.6402 : 5.4093);
    Atom(v, salt ? "Na1" : "Zn1", {0, 0, 0});
    // The second atom alone separates the two structures: half the body diagonal for rock salt, a
    // quarter for sphalerite.
    Atom(v, salt ? "Cl1" : "S1", salt ? Vec3{0.5, 0.5, 0.5} : Vec3{0.25, 0.25, 0.25});
    ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
    for (const auto& r : rows) {
      if (r[1] != name) continue;
      const int kind = r[2] == "xray" ? 0 : 1;
      const int n = std::stoi(r[3]);
      // Reflections are appended, so the count goes back to 0 to put each result in row 1.
      HklState.ReflCount = 0;
      CalcReflection({std::stod(r[4]), std::stod(r[5]), std::stod(r[6])}, kind, nullptr);
      const ReflRow& row = HklState.ReflTable[1];
      // The program scales F by 100 or 10000 over the number of atoms in the cell and the
      // reference does not. The intensity goes with the square: for 8 atoms and X-rays K is 12.5
      // and the factor 156.25.
      const double K = (kind == 0 ? 100.0 : 10000.0) / n;
      const double expected = K * K * std::stod(r[8]);
      // Intensities differ widely in size, so the tolerance is a fraction of the expected value.
      EXPECT_NEAR(row[6], expected, 1e-4 * expected) << name << " " << r[2] << " " << r[4] << r[5] << r[6];
      EXPECT_NEAR(row[5], std::stod(r[7]), 1e-8);
      EXPECT_NEAR(row[9], DToTwoTheta(1.54051, std::stod(r[7])), 1e-6);  // 2theta for Cu
    }
  }
}

TEST_F(StructureFactors, OneAtomAtTheOrigin) {
  tvzd& v = Structure("P1", 3, 4, 5);
  Atom(v, "Fe1", {0, 0, 0});
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  std::vector<std::string> listing;
  // An atom at the origin has phase 1 for every hkl, so the imaginary part is 0 and the total is
  // the scaled factor itself. Here the atom counts as 1, which gives F = 10000 and an intensity of
  // 10000 squared.
  CalcReflection({1, 2, 3}, 3, &listing);
  ASSERT_EQ(listing.size(), 5u);
  EXPECT_EQ(listing[3], FormatText("%s%37s: %12.2f [%10.2f +i%10.2f]", "Tot", " ", 100000000.0, 10000.0, 0.0));
  // The listing says how its F are scaled: 10000 / 1 atom for Z, 100 / 1 for X-rays.
  EXPECT_EQ(listing[4], "F scaled by 10000 / 1 (atoms in the cell); no displacement factor");
  EXPECT_EQ(listing[3].substr(listing[3].find(':')), ": 100000000.00 [  10000.00 +i      0.00]");
  EXPECT_EQ(HklState.ReflCount, 0);  // the listing empties the table
  listing.clear();
  // This kind uses the atomic number as the factor: 26 * 100 = 2600, squared 6760000.
  CalcReflection({1, 0, 0}, 2, &listing);
  EXPECT_EQ(listing[3].substr(listing[3].find(':')), ":   6760000.00 [   2600.00 +i      0.00]");
  EXPECT_EQ(listing[0].substr(0, 17), "----- d(100)=3.00");
  EXPECT_EQ(listing[4], "F scaled by 100 / 1 (atoms in the cell); no displacement factor");
}

TEST_F(StructureFactors, TableOrderAndReduction) {
  RockSalt();
  ASSERT_TRUE(CalcHklTable(6, 6, 6, 0));
  const HklStateType& st = HklState;
  // The table covers h and k from -6 to 6 and l from 0 to 6, without 000: 13 * 13 * 7 - 1 = 1182.
  ASSERT_EQ(st.ReflCount, 1182);
  for (int r = 1; r <= st.ReflCount; ++r) {
    const ReflRow& row = st.ReflTable[static_cast<size_t>(r)];
    EXPECT_FALSE(row[1] == 0 && row[2] == 0 && row[3] == 0);
    // With l above 0 the opposite reflection is not in the table, so the row counts twice. With l
    // = 0 both are listed and each counts once.
    EXPECT_EQ(row[4], row[3] != 0 ? 2 : 1);
    if (r > 1) {
      const ReflRow& before = st.ReflTable[static_cast<size_t>(r - 1)];
      // Rows run from large to small d. The margin treats values that differ only by rounding as
      // equal, and among those column 11 must not decrease.
      EXPECT_GE(before[5] + 1e-6, row[5]) << r;
      if (std::fabs(before[5] - row[5]) <= 1e-6) { EXPECT_LE(before[11], row[11]) << r; }  // sign groups
    }
  }
  // Stage 1 marks equivalents, never the first row.
  ASSERT_TRUE(ReduceReflTable());
  // A mark is a negative d in column 5; the row itself stays until the next stage.
  EXPECT_GT(st.ReflTable[1][5], 0);
  int marked = 0;
  // The marks have to be counted now, because the next stage removes these rows and the expected
  // count depends on them.
  for (int r = 2; r <= st.ReflCount; ++r) marked += st.ReflTable[static_cast<size_t>(r)][5] < 0;
  EXPECT_GT(marked, 0);
  // Stage 2 merges them and scales the strongest to 1000.
  ASSERT_TRUE(ReduceReflTable());
  EXPECT_EQ(st.ReflCount, 1182 - marked);
  double strongest = 0;
  for (int r = 1; r <= st.ReflCount; ++r) strongest = std::max(strongest, st.ReflTable[static_cast<size_t>(r)][6]);
  EXPECT_NEAR(strongest, 1000, 1e-9);
  // Stage 3 drops the rows below 0.01 (the reflections rock salt extinguishes).
  ASSERT_TRUE(ReduceReflTable());
  for (int r = 1; r <= st.ReflCount; ++r) EXPECT_GE(st.ReflTable[static_cast<size_t>(r)][6], 0.01);
  // After the third stage the counter is back at 0, and another call is refused.
  EXPECT_EQ(st.ReflStage, 0);
  EXPECT_FALSE(ReduceReflTable());
  // The first reflection of rock salt is 111 with the 8 members of its form merged.
  EXPECT_EQ(st.Grid[1][1] + st.Grid[1][2] + st.Grid[1][3], "  1  1  1");
  // Four rows with l = 1, each counted twice, make the 8.
  EXPECT_EQ(st.Grid[1][4], "  8");
  // Save Tab: heading row, tab after every cell, no row-number column.
  const std::vector<std::string> tab = ReflTabLines();
  ASSERT_EQ(tab.size(), static_cast<size_t>(st.ReflCount) + 1);
  // The atom labels keep their padding to four characters, and the two empty cells at the end
  // still get their tabs.
  EXPECT_EQ(tab[0], "h\tk\tl\tmult\td(hkl)\tI(hkl)\tI(Na1 )\tI(Cl1 )\t2th\tLp\t\t");
  EXPECT_EQ(tab[1].substr(0, 12), "  1\t  1\t  1\t");
  FillWorkPntFromTable();
  EXPECT_EQ(WorkPnt.H.N, st.ReflCount);
  // The label joins the indices and the multiplicity, and the position is the angle for the
  // wavelength 1.54051 and the d of the same row.
  EXPECT_EQ(WorkPnt.Label[1], "111m8");
  EXPECT_NEAR(WorkPnt.Pos[1], DToTwoTheta(1.54051, st.ReflTable[1][5]), 1e-12);
}

TEST_F(StructureFactors, LimitsOfTheTable) {
  RockSalt();
  ClearMessages();
  // The size follows from the ranges alone: 41 * 41 * 21 - 1 = 35300. The table is refused as a
  // whole and not cut to the maximum.
  EXPECT_EQ(HklTableSize(20, 20, 20), 35300);
  EXPECT_FALSE(CalcHklTable(20, 20, 20, 0));
  EXPECT_EQ(PendingMessages().front(), "Too many hkl: 35300, maximum is: 9471");
  tvzd& v = Structure("P1", 30, 30, 30);
  // One atom more than allowed. Steps of 0.004 reach 0.8 at the last atom, so all lie at different
  // places within the cell, and P1 adds no copies.
  for (int i = 0; i < 201; ++i) Atom(v, "O" + std::to_string(i + 1), {0.004 * i, 0.1, 0.1});
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  ClearMessages();
  // With indices up to 1 the table has only 3 * 3 * 2 - 1 = 17 rows, so the refusal can only come
  // from the number of atoms.
  EXPECT_FALSE(CalcHklTable(1, 1, 1, 0));
  EXPECT_EQ(PendingMessages().front(), "Too many atoms, maximum is 200");
}

}  // namespace
