// Soft bond-valence parameters: every published pair, the key order,
// the full pattern of present pairs and their reference indices, and what
// the rows hold.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "bv_fixtures.h"
#include "crystlib/bondvalence/zorl_bond_valence_data.h"
#include "runtime/text.h"

namespace zorl {
namespace {

// Checks the 168 rows of the soft bond-valence table: their keys, the published values, which
// cation and anion pairs exist, and the reference index of each. Every test works on a freshly
// filled table that TearDown releases. Whether a pair exists is read from its reference index,
// while the knowledge mask says whether its values are held, and the tests keep these two
// questions apart. Rows run from 1 to 168 and anion columns from 1 to 14, with 0 from a look-up
// meaning not found.
class SoftBVSTable : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_bond_valence_data();
    Fill_SBVS_Param_Table();
  }
  void TearDown() override { reset_bond_valence_data(); }
  // An empty Ref_Index also compares unequal to 0, so a pair counts as absent only when a 0 is
  // really stored.
  static bool present(int i, int k) { return Soft_BVS_Table(i).Ref_Index(k) != 0; }
};

TEST_F(SoftBVSTable, KeysStandInTableOrder) {
  const auto keys = bv_test::split(bv_test::fixture_text("keys_soft.txt"), ",.\n");
  ASSERT_EQ(keys.size(), 168u);
  for (int i = 1; i <= 168; ++i) {
    // The key is compared unfitted, so the quoted fixture text must keep its blanks, as in "H+1 ".
    EXPECT_EQ(Soft_BVS_Table(i).Species, bv_test::unquote(keys[i - 1])) << i;
    EXPECT_EQ(Soft_BVS_Index(bv_test::unquote(keys[i - 1])), i);
  }
  EXPECT_EQ(Soft_BVS_Table(1).Species, "AG+1");
  EXPECT_EQ(Soft_BVS_Table(50).Species, "H+1 ");
  EXPECT_EQ(Soft_BVS_Table(168).Species, "ZR+4");
}

TEST_F(SoftBVSTable, PublishedPairsAreHeld) {
  const auto rows = bv_test::fixture_rows("soft.txt");
  ASSERT_EQ(rows.size(), 38u);
  std::map<std::string, std::set<int>> published;
  for (const auto& c : rows) {
    const int i = Soft_BVS_Index(c[0]), k = BV_Anion_Index(c[1]);
    ASSERT_NE(i, 0) << c[0];
    ASSERT_NE(k, 0) << c[1];
    published[c[0]].insert(k);
    const SOFT_BVS_PARAM_TYPE& r = Soft_BVS_Table(i);
    SCOPED_TRACE(c[0] + " " + c[1]);
    EXPECT_EQ(Soft_BVS_Knowledge(i, k), BV_Knowledge::Known);
    // An empty optional never equals a number, so a value that is not held fails here instead of
    // passing as zero.
    EXPECT_EQ(r.d0(k), bv_test::f32(c[2]));
    EXPECT_EQ(r.b0(k), bv_test::f32(c[3]));
    EXPECT_EQ(r.Coord_Num(k), bv_test::f32(c[4]));
    EXPECT_EQ(r.Cutoff(k), bv_test::f32(c[5]));
    EXPECT_EQ(r.Ref_Index(k), bv_test::i32(c[6]));
  }
  // The published records hold all their present pairs.
  for (const auto& [key, columns] : published) {
    const int i = Soft_BVS_Index(key);
    // Works in both directions: a cation named in the fixture must have all its pairs listed
    // there, or the unlisted ones fail.
    for (int k = 1; k <= 14; ++k) EXPECT_EQ(present(i, k), columns.count(k) == 1) << key << " " << k;
  }
}

// The pattern of present pairs names every cation once, with exactly its columns.
TEST_F(SoftBVSTable, PresentPairsFollowTheCationPattern) {
  std::set<std::string> seen;
  int pairs = 0;
  for (const auto& c : bv_test::fixture_rows("softpattern.txt")) {
    std::set<int> columns;
    for (const std::string& a : bv_test::split(c[0], " ")) columns.insert(BV_Anion_Index(a));
    // An unknown anion name gives column 0, which would otherwise slip through, as the loop below
    // starts at 1.
    ASSERT_EQ(columns.count(0), 0u) << c[0];
    for (const std::string& cation : bv_test::split(c[1], " ")) {
      // insert reports false for a cation that an earlier line already named.
      EXPECT_TRUE(seen.insert(cation).second) << cation;
      const int i = Soft_BVS_Index(cation);
      ASSERT_NE(i, 0) << cation;
      for (int k = 1; k <= 14; ++k) EXPECT_EQ(present(i, k), columns.count(k) == 1) << cation << " " << k;
      // Each cation of the line has all the line's anions: 3 anions and 5 cations would add 15
      // pairs.
      pairs += static_cast<int>(columns.size());
    }
  }
  EXPECT_EQ(seen.size(), 168u);
  EXPECT_EQ(pairs, 649);
  // Pairs per anion column, from O-2 to SE-1; they add up to the 649 above. The last five columns
  // have none.
  const int per_column[14] = {148, 103, 92, 54, 47, 88, 55, 41, 21, 0, 0, 0, 0, 0};
  for (int k = 1; k <= 14; ++k) {
    int n = 0;
    for (int i = 1; i <= 168; ++i) n += present(i, k);
    EXPECT_EQ(n, per_column[k - 1]) << BV_Anion_Symbols(k);
  }
}

TEST_F(SoftBVSTable, ReferenceIndicesFollowTheRules) {
  const std::set<std::pair<std::string, std::string>> ref35 = {
      {"H+1", "F-1"}, {"H+1", "S-2"}, {"MO+2", "CL-1"}, {"MO+2", "S-2"}, {"MO+3", "F-1"},
      {"MO+3", "CL-1"}, {"MO+3", "BR-1"}, {"MO+3", "S-2"}, {"MO+4", "CL-1"}};
  const std::set<std::string> oxide34 = {
      "AG+2", "BR+7", "CE+4", "CO+1", "CR+5", "CU+3", "D+1",  "FE+4", "HX+1", "I+7",  "LU+3", "OS+4",
      "OS+6", "OS+7", "OS+8", "PT+3", "RH+3", "RH+4", "RU+3", "S+4",  "SB+5", "SI+4", "TA+4", "TB+3",
      "TB+4", "TC+7", "TE+2", "TE+6", "TM+3", "U+6",  "V+2",  "V+4",  "W+5",  "YB+2"};
  for (int i = 1; i <= 168; ++i) {
    const std::string key = rt::trim(Soft_BVS_Table(i).Species);
    for (int k = 1; k <= 14; ++k) {
      if (!present(i, k)) continue;
      const std::string anion = rt::trim(BV_Anion_Symbols(k));
      // 34 is the default for anions other than O-2, while an oxide pair is 33 unless its cation
      // is in oxide34. So AG+1 with O-2 wants 33, AG+2 with O-2 wants 34, and H+1 with S-2 is
      // caught first by ref35.
      int want = 34;
      if (ref35.count({key, anion})) want = 35;
      else if (anion == "O-2") want = oxide34.count(key) ? 34 : 33;
      else if ((key == "B+3" && anion == "BR-1") || (key == "SB+5" && anion == "S-2")) want = 33;
      // This holds for every present pair, including those whose values are not held, so their
      // index must still be stored.
      EXPECT_EQ(Soft_BVS_Table(i).Ref_Index(k), want) << key << " " << anion;
    }
  }
}

// Absent pairs are 0 in all five arrays; known present pairs lie in the
// stated ranges; a present pair whose values are not held is marked.
TEST_F(SoftBVSTable, ZerosRangesAndMasks) {
  for (int i = 1; i <= 168; ++i) {
    const SOFT_BVS_PARAM_TYPE& r = Soft_BVS_Table(i);
    for (int k = 1; k <= 14; ++k) {
      SCOPED_TRACE(r.Species + " " + std::string(BV_Anion_Symbols(k)));
      const BV_Knowledge w = Soft_BVS_Knowledge(i, k);
      if (!present(i, k)) {
        // Absence is itself known: the mask marks these pairs Known, and their zeros are real
        // entries.
        EXPECT_EQ(w, BV_Knowledge::Known);
        EXPECT_EQ(r.d0(k), 0.0f);
        EXPECT_EQ(r.b0(k), 0.0f);
        EXPECT_EQ(r.Coord_Num(k), 0.0f);
        EXPECT_EQ(r.Cutoff(k), 0.0f);
      } else if (w == BV_Knowledge::Known) {
        // The lower bound also catches an empty value, because an empty optional orders below
        // every number; the upper bound alone would let it pass.
        EXPECT_GE(r.d0(k), 0.66653f);
        EXPECT_LE(r.d0(k), 2.82304f);
        EXPECT_GE(r.b0(k), 0.315f);
        EXPECT_LE(r.b0(k), 0.786f);
        EXPECT_TRUE(r.Coord_Num(k) == 0.0f || (r.Coord_Num(k) >= 1.0f && r.Coord_Num(k) <= 12.75f));
        // at most three decimals (the energy table's Nc are these numbers)
        const double thousandths = 1000.0 * static_cast<double>(*r.Coord_Num(k));
        // The float nearest to 7.544 times 1000 is not exactly 7544, hence the small tolerance.
        EXPECT_NEAR(thousandths, std::round(thousandths), 1e-3);
        EXPECT_GE(r.Cutoff(k), 4.0f);
        EXPECT_LE(r.Cutoff(k), 8.0f);
      } else {
        // Values not held: nothing to read as zero, the reference held.
        EXPECT_EQ(w, BV_Knowledge::Values_Unknown);
        // Each optional is tested for holding a value, not for being nonzero, so even a stored 0.0
        // fails here.
        EXPECT_FALSE(r.d0(k) || r.b0(k) || r.Coord_Num(k) || r.Cutoff(k));
        EXPECT_TRUE(r.Ref_Index(k).has_value());
      }
    }
    for (int k = 10; k <= 14; ++k) EXPECT_FALSE(present(i, k)) << r.Species;
  }
  const int xe = Soft_BVS_Index("XE+2"), u = Soft_BVS_Index("U+6 "), ag = Soft_BVS_Index("AG+1");
  for (int k = 1; k <= 14; ++k) {
    EXPECT_EQ(present(xe, k), k == 2);
    EXPECT_EQ(present(u, k), k == 1);
  }
  EXPECT_EQ(Soft_BVS_Table(u).Ref_Index(1), 34);
  EXPECT_TRUE(present(ag, 7));
  // AG+1 with SE-2 is present although its coordination number is 0, which means that none is
  // given; this field must not be used to test for presence.
  EXPECT_EQ(Soft_BVS_Table(ag).Coord_Num(7), 0.0f);
  // From the energy table's published rows: LI+1 O-2 and RE+3 S-2.
  const int li = Soft_BVS_Index("LI+1"), re = Soft_BVS_Index("RE+3");
  EXPECT_EQ(Soft_BVS_Knowledge(li, 1), BV_Knowledge::Known);
  EXPECT_EQ(Soft_BVS_Table(li).d0(1), 1.17096f);
  EXPECT_EQ(Soft_BVS_Table(li).b0(1), 0.516f);
  EXPECT_EQ(Soft_BVS_Table(re).d0(6), 2.2071f);
  EXPECT_EQ(Soft_BVS_Table(re).b0(6), 0.401f);
  EXPECT_EQ(Soft_BVS_Table(re).Coord_Num(6), 5.0f);
  // A pair not printed holds the soft set's values (Ca2+ with O2-); one
  // outside the ranges above (B3+ with N3-, b 0.301) is left out.
  const int ca = Soft_BVS_Index("CA+2"), b = Soft_BVS_Index("B+3");
  EXPECT_EQ(Soft_BVS_Knowledge(ca, 1), BV_Knowledge::Known);
  EXPECT_EQ(Soft_BVS_Table(ca).d0(1), 1.79519f);
  EXPECT_EQ(Soft_BVS_Table(ca).b0(1), 0.476f);
  EXPECT_EQ(Soft_BVS_Table(ca).Coord_Num(1), 7.544f);
  EXPECT_EQ(Soft_BVS_Knowledge(b, 9), BV_Knowledge::Values_Unknown);
}

TEST_F(SoftBVSTable, LookupIsExact) {
  EXPECT_EQ(Soft_BVS_Index("B+3"), 9);
  EXPECT_EQ(Soft_BVS_Index("NH+1"), Soft_BVS_Index("NH+1 "));
  EXPECT_NE(Soft_BVS_Index("HX+1"), Soft_BVS_Index("H+1"));
  // O-2 is a species key but no cation of this table, and NH4+1 is not accepted for NH+1.
  for (const char* absent : {"ag+1", "NH4+1", "FE+6", "O-2", " AG+1", ""})
    EXPECT_EQ(Soft_BVS_Index(absent), 0) << '"' << absent << '"';
}

}  // namespace
}  // namespace zorl
