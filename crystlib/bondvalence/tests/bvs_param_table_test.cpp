// Bond-valence parameters R0/B: every published row, the key order,
// the rules of the data where they fix pairs, the look-up by cation and
// anion, and the knowledge mask that marks the values this build lacks.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "bv_fixtures.h"
#include "crystlib/bondvalence/zorl_bond_valence_data.h"
#include "runtime/text.h"

namespace zorl {
namespace {

struct Pair {
  float r0;
  float b;
  int ref;
};

// "O-2 2.24 / 0.37 / 2; BR-1 2.22, I-1 2.38, each / 0.37 / 2" -> anion -> pair
std::map<std::string, Pair> parse_pairs(const std::string& text) {
  std::map<std::string, Pair> pairs;
  for (const std::string& seg : bv_test::split(text, ";")) {
    const auto slash = bv_test::split(seg, "/");
    const float b = bv_test::f32(slash.at(1));
    const int ref = bv_test::i32(slash.at(2));
    for (const std::string& item : bv_test::split(slash[0], ",")) {
      const auto words = bv_test::split(item, " ");
      if (words[0] == "each") continue;
      pairs[words.at(0)] = Pair{bv_test::f32(words.at(1)), b, ref};
    }
  }
  return pairs;
}

class BVSParamTable : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_bond_valence_data();
    Fill_BVS_Param_Table();
  }
  void TearDown() override { reset_bond_valence_data(); }
  static int row(const char* key) { return BVS_Param_Index(key); }
  static bool filled(int i, int k) {
    const BV_Knowledge w = BVS_Param_Knowledge(i, k);
    return w == BV_Knowledge::Values_Unknown || w == BV_Knowledge::Filled_Unknown ||
           (w == BV_Knowledge::Known && BVS_Param_Table(i).Ref_Index(k) != 0);
  }
  static bool empty(int i, int k) {
    return BVS_Param_Knowledge(i, k) == BV_Knowledge::Known && BVS_Param_Table(i).Ref_Index(k) == 0;
  }
};

TEST_F(BVSParamTable, KeysStandInTableOrder) {
  const auto keys = bv_test::split(bv_test::fixture_text("keys_bvs.txt"), " \n");
  ASSERT_EQ(keys.size(), 247u);
  for (int i = 1; i <= 247; ++i) {
    EXPECT_EQ(BVS_Param_Table(i).Symbol, rt::fit(keys[i - 1], 4)) << i;
    EXPECT_EQ(BVS_Param_Table(i).Symbol.size(), 4u);
  }
  EXPECT_EQ(BVS_Param_Table(18).Symbol, "B+3 ");
}

TEST_F(BVSParamTable, PublishedRowsAreHeldWhole) {
  const auto rows = bv_test::fixture_rows("bvs.txt");
  ASSERT_EQ(rows.size(), 16u);
  for (const auto& c : rows) {
    const int i = bv_test::i32(c[0]);
    const BVS_PARAM_TYPE& r = BVS_Param_Table(i);
    ASSERT_EQ(rt::trim(r.Symbol), c[1]);
    const auto pairs = parse_pairs(c[2]);
    for (int k = 1; k <= 14; ++k) {
      const std::string anion = rt::trim(BV_Anion_Symbols(k));
      SCOPED_TRACE(c[1] + " " + anion);
      EXPECT_EQ(BVS_Param_Knowledge(i, k), BV_Knowledge::Known);
      const auto it = pairs.find(anion);
      const Pair want = it == pairs.end() ? Pair{0.0f, 0.37f, 0} : it->second;
      EXPECT_EQ(r.R0(k), want.r0);
      EXPECT_EQ(r.B(k), want.b);
      EXPECT_EQ(r.Ref_Index(k), want.ref);
    }
  }
}

// What every row obeys: empty pairs are 0.0 / 0.37 / 0, filled pairs cite
// 1..34 with R0 > 0, nothing is negative, O-1 and SE-1 are filled only where
// stated, and index 0 occurs only at empty pairs.
TEST_F(BVSParamTable, RulesOfTheData) {
  const std::set<std::string> se1 = {"GA+1", "MN+9", "PR+3", "RH+9"};
  for (int i = 1; i <= 247; ++i) {
    const BVS_PARAM_TYPE& r = BVS_Param_Table(i);
    const std::string key = rt::trim(r.Symbol);
    int filled_pairs = 0;
    for (int k = 1; k <= 14; ++k) {
      SCOPED_TRACE(key + " " + std::string(BV_Anion_Symbols(k)));
      const BV_Knowledge w = BVS_Param_Knowledge(i, k);
      // The published file gives every pair the estimating rule could
      // serve, and a pair not known to be filled gets no estimate: no pair
      // of the built-in rows is derived.
      EXPECT_EQ(BVS_Param_Derivation(i, k), BV_Derivation::None);
      EXPECT_FALSE(r.Derived(k));
      // Every field of a known pair is held, nothing of a pair not known to
      // exist; a pair with unknown values holds its reference ('r') and no
      // filler for R0 or B.
      if (w == BV_Knowledge::Known) {
        ASSERT_TRUE(r.R0(k) && r.B(k) && r.Ref_Index(k));
      } else if (w == BV_Knowledge::Filling_Unknown) {
        ASSERT_FALSE(r.R0(k) || r.B(k) || r.Ref_Index(k));
      } else {
        EXPECT_EQ(r.Ref_Index(k).has_value(), w == BV_Knowledge::Values_Unknown);
        EXPECT_NE(r.R0(k), 0.0f);
        EXPECT_NE(r.B(k), 0.37f);
        EXPECT_FALSE(r.R0(k) && r.B(k) && r.Ref_Index(k)) << "every field of a pair whose values are unknown";
      }
      if (r.R0(k)) { EXPECT_GE(*r.R0(k), 0.0f); }
      if (r.B(k)) { EXPECT_GT(*r.B(k), 0.0f); }
      if (r.Ref_Index(k)) {
        EXPECT_GE(*r.Ref_Index(k), 0);
        EXPECT_LE(*r.Ref_Index(k), 34);
      }
      if (w == BV_Knowledge::Known && r.Ref_Index(k) == 0) {
        EXPECT_EQ(r.R0(k), 0.0f);
        EXPECT_EQ(r.B(k), 0.37f);
      }
      if (w == BV_Knowledge::Known && r.Ref_Index(k) != 0) { EXPECT_GT(r.R0(k), 0.0f); }
      if (w == BV_Knowledge::Values_Unknown) { EXPECT_NE(r.Ref_Index(k), 0); }
      if (filled(i, k)) ++filled_pairs;
    }
    EXPECT_EQ(filled(i, 13), key == "U+2") << key;
    EXPECT_EQ(empty(i, 13), key != "U+2") << key;
    EXPECT_EQ(filled(i, 14), se1.count(key) == 1) << key;
    EXPECT_EQ(empty(i, 14), se1.count(key) == 0) << key;
    if (se1.count(key)) { EXPECT_TRUE(empty(i, 7)) << key; }
    EXPECT_LE(filled_pairs, 12) << key;
  }
}

TEST_F(BVSParamTable, FullRowsFillColumnsOneToTwelve) {
  const char* full[] = {"AL+3", "B+3",  "BA+2", "BE+2", "CA+2", "CD+2", "CS+1", "CU+2", "K+1",
                        "LA+3", "LU+3", "MG+2", "NA+1", "PR+3", "RB+1", "SC+3", "SI+4", "SM+3",
                        "SR+2", "TB+3", "TH+4", "TM+3", "Y+3",  "YB+3", "ZN+2", "ZR+4"};
  for (const char* key : full) {
    const int i = row(key);
    ASSERT_NE(i, 0) << key;
    for (int k = 1; k <= 14; ++k) {
      const bool want = std::string(key) == "PR+3" ? (k <= 12 && k != 7) || k == 14 : k <= 12;
      EXPECT_EQ(filled(i, k), want) << key << " column " << k;
      EXPECT_EQ(empty(i, k), !want) << key << " column " << k;
    }
  }
}

// Rows of charge digit 9: the nine-pair block BR-1 .. H-1 with B 0.37 and
// reference 2, and the twelve stated variants.
TEST_F(BVSParamTable, ChargeNineRows) {
  const std::vector<int> block = {4, 5, 6, 7, 8, 9, 10, 11, 12};
  int nine_rows = 0;
  for (int i = 1; i <= 247; ++i) {
    const std::string key = rt::trim(BVS_Param_Table(i).Symbol);
    if (key.substr(key.size() - 2) != "+9") continue;
    ++nine_rows;
    std::map<int, std::pair<float, int>> want;  // column -> (B or 0 when not stated, ref)
    for (int k : block) want[k] = {0.37f, 2};
    if (key == "AG+9") want.erase(6);
    if (key == "SE+9") want.erase(9);
    if (key == "CE+9") want[3] = {0.0f, -1};
    if (key == "CO+9") want[1] = {0.42f, 15}, want[5] = {0.35f, 2};
    if (key == "CR+9" || key == "V+9") want[1] = {0.34f, 15};
    if (key == "FE+9") want[1] = {0.38f, 15};
    if (key == "MN+9") want[1] = {0.0f, 7}, want.erase(7), want[14] = {0.37f, 2};
    if (key == "RH+9") want.erase(7), want[14] = {0.37f, 2};
    if (key == "MO+9") want[1] = {0.30f, 26};
    if (key == "TI+9") want[1] = {0.0f, 11}, want[3] = {0.0f, 11};
    if (key == "SN+9") want[6] = {0.0f, 27}, want[9] = {0.0f, 27};
    const BVS_PARAM_TYPE& r = BVS_Param_Table(i);
    int filled_pairs = 0;
    for (int k = 1; k <= 14; ++k) filled_pairs += filled(i, k);
    EXPECT_EQ(filled_pairs, static_cast<int>(want.size())) << key;  // TI+9 has 11
    for (int k = 1; k <= 14; ++k) {
      SCOPED_TRACE(key + " column " + std::to_string(k));
      const auto it = want.find(k);
      if (it == want.end()) {
        EXPECT_TRUE(empty(i, k));
        continue;
      }
      EXPECT_TRUE(filled(i, k));
      if (it->second.second > 0) { EXPECT_EQ(r.Ref_Index(k), it->second.second); }
      if (it->second.first > 0 && BVS_Param_Knowledge(i, k) == BV_Knowledge::Known) {
        EXPECT_EQ(r.B(k), it->second.first);
      }
    }
  }
  EXPECT_EQ(nine_rows, 41);
}

// The pairs whose source the table names.
TEST_F(BVSParamTable, NamedSources) {
  const std::tuple<const char*, const char*, int> sources[] = {
      {"SB+3", "N-3", 4},  {"SN+2", "BR-1", 4}, {"MN+9", "O-2", 7},  {"CO+3", "O-2", 9},
      {"CU+2", "N-3", 10}, {"V+4", "S-2", 10},  {"MO+5", "O-2", 10}, {"TI+9", "CL-1", 11},
      {"CU+1", "AS-3", 12}, {"CU+3", "N-3", 12}, {"MO+3", "O-2", 13}, {"RU+5", "O-2", 15},
      {"PB+2", "O-2", 17}, {"U+6", "O-2", 18},  {"NH+1", "CL-1", 19}, {"CU+3", "O-2", 20},
      {"CR+5", "O-2", 23}, {"MO+9", "O-2", 26}, {"SN+9", "N-3", 27}, {"NI+3", "O-2", 32},
      {"H+1", "F-1", 34}};
  for (const auto& [cation, anion, ref] : sources) {
    const int i = row(cation), k = BV_Anion_Index(anion);
    ASSERT_NE(i, 0);
    EXPECT_TRUE(filled(i, k)) << cation << " " << anion;
    EXPECT_EQ(BVS_Param_Table(i).Ref_Index(k), ref) << cation << " " << anion;
  }
  // Both fully known: the block gives B and source, the extreme gives R0.
  EXPECT_EQ(BVS_Param_Knowledge(row("SB+9"), 12), BV_Knowledge::Known);
  EXPECT_EQ(BVS_Param_Knowledge(row("MN+9"), 14), BV_Knowledge::Known);
}

TEST_F(BVSParamTable, LookupByCationAndAnion) {
  struct { const char* key; int row; } rows[] = {
      {"AC+3", 1}, {"AG+1", 2}, {"AG+2", 3}, {"AG+3", 4}, {"AG+9", 5}, {"B+3", 18}, {"B+3 ", 18},
      {"CF+3", 38}, {"NH+1", 129}, {"ZR+4", 247}, {"fe+3", 0}, {"FE+5", 0}, {"NH4+1", 0}, {"AG+", 0}};
  for (const auto& c : rows) EXPECT_EQ(BVS_Param_Index(c.key), c.row) << '"' << c.key << '"';

  struct { const char* cation; const char* anion; float r0, b; int ref; } pairs[] = {
      {"CF+3", "CL-1", 2.45f, 0.37f, 2},   {"CF+3", "BR-1", 2.55f, 0.40f, 16},
      {"FE+3", "O-2", 1.759f, 0.37f, 1},   {"FE+3", "I-1", 0.0f, 0.37f, 0},
      {"PR+3", "SE-2", 0.0f, 0.37f, 0},    {"PR+3", "SE-1", 2.72f, 0.37f, 2},
      {"H+1", "O-2", 0.569f, 0.94f, 5},    {"H+1", "F-1", 0.70779f, 0.558f, 34},
      {"U+2", "O-1", 2.08f, 0.37f, 5},     {"FE+3", "O-1", 0.0f, 0.37f, 0}};
  for (const auto& p : pairs) {
    const int i = BVS_Param_Index(p.cation), k = BV_Anion_Index(p.anion);
    ASSERT_NE(i, 0);
    ASSERT_NE(k, 0);
    EXPECT_EQ(BVS_Param_Knowledge(i, k), BV_Knowledge::Known) << p.cation << " " << p.anion;
    EXPECT_EQ(BVS_Param_Table(i).R0(k), p.r0) << p.cation << " " << p.anion;
    EXPECT_EQ(BVS_Param_Table(i).B(k), p.b) << p.cation << " " << p.anion;
    EXPECT_EQ(BVS_Param_Table(i).Ref_Index(k), p.ref) << p.cation << " " << p.anion;
  }
  // Row 43, the second CF+3, is never found; its own values are those of row 38.
  EXPECT_EQ(BVS_Param_Table(43).R0(3), 2.45f);
  EXPECT_EQ(BVS_Param_Table(43).Ref_Index(1), 0);
}

// The pairs the set fills without printing their values hold those of the
// accumulated table of 2011 (the most reliable row of a reference the set
// cites; the named one where the set names it); what no published row covers
// keeps its mask.
TEST_F(BVSParamTable, MasksMarkWhatThisBuildLacks) {
  struct Case {
    const char* cation;
    int k;
    float r0, b;
    int ref;
  };
  const Case published[] = {{"CA+2", 1, 1.967f, 0.37f, 1},  {"MG+2", 1, 1.693f, 0.37f, 1}, {"SI+4", 1, 1.624f, 0.37f, 2},
                            {"TI+4", 1, 1.815f, 0.37f, 1},  {"AL+3", 1, 1.620f, 0.37f, 5}, {"NA+1", 3, 2.15f, 0.37f, 2},
                            {"GE+9", 4, 2.30f, 0.37f, 2},   // the set names the source, the table gives R0
                            {"CS+1", 1, 2.417f, 0.37f, 1},  // R0 printed as the column's largest, source from the table
                            // pairs of the other anions, filled by the same rule
                            {"LI+1", 2, 1.36f, 0.37f, 1},   {"LI+1", 3, 1.91f, 0.37f, 2}, {"AG+1", 6, 2.119f, 0.37f, 1},
                            {"CU+1", 6, 1.898f, 0.37f, 1},  {"FE+2", 6, 2.12f, 0.37f, 5}, {"MN+2", 6, 2.22f, 0.37f, 5},
                            // a pair whose first row cites another source: the first of a cited one
                            {"CE+3", 6, 2.65f, 0.37f, 5}};
  for (const Case& c : published) {
    SCOPED_TRACE(std::string(c.cation) + " " + std::to_string(c.k));
    const int i = row(c.cation);
    EXPECT_EQ(BVS_Param_Knowledge(i, c.k), BV_Knowledge::Known);
    EXPECT_FALSE(BVS_Param_Table(i).Derived(c.k));
    EXPECT_EQ(BVS_Param_Table(i).R0(c.k), c.r0);
    EXPECT_EQ(BVS_Param_Table(i).B(c.k), c.b);
    EXPECT_EQ(BVS_Param_Table(i).Ref_Index(c.k), c.ref);
  }
  // A full row: every pair held.
  const int ca = row("CA+2");
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(BVS_Param_Knowledge(ca, k), BV_Knowledge::Known) << k;
  // No published row: the masks stay (an O-2 pair not known to be filled,
  // a pair with its source alone, a pair with its R0 alone).
  EXPECT_EQ(BVS_Param_Knowledge(row("AG+2"), 1), BV_Knowledge::Filling_Unknown);
  EXPECT_EQ(BVS_Param_Knowledge(row("CU+1"), 11), BV_Knowledge::Values_Unknown);
  EXPECT_EQ(BVS_Param_Table(row("CU+1")).Ref_Index(11), 12);
  EXPECT_EQ(BVS_Param_Knowledge(row("N+3"), 9), BV_Knowledge::Filled_Unknown);
  // Rows the file has only from sources the set does not cite at such pairs
  // (Tc7+ and W5+ with O2-), and the one whose row the stated census of B
  // rules out (Sn2+ with Cl-, 2.22 / 0.40 from the private communication).
  EXPECT_EQ(BVS_Param_Knowledge(row("TC+7"), 1), BV_Knowledge::Filling_Unknown);
  EXPECT_EQ(BVS_Param_Knowledge(row("W+5"), 1), BV_Knowledge::Filling_Unknown);
  EXPECT_EQ(BVS_Param_Knowledge(row("SN+2"), 3), BV_Knowledge::Filling_Unknown);
  // A column that holds its stated count has no pair of unknown filling left.
  EXPECT_EQ(BVS_Param_Knowledge(row("AG+2"), 5), BV_Knowledge::Known);
  EXPECT_EQ(BVS_Param_Table(row("AG+2")).Ref_Index(5), 0);
  // Out-of-range indices never read as known.
  EXPECT_EQ(BVS_Param_Knowledge(0, 1), BV_Knowledge::Filling_Unknown);
  EXPECT_EQ(BVS_Param_Knowledge(248, 1), BV_Knowledge::Filling_Unknown);
  EXPECT_EQ(BVS_Param_Knowledge(1, 15), BV_Knowledge::Filling_Unknown);
  EXPECT_EQ(BVS_Param_Knowledge(1, 0), BV_Knowledge::Filling_Unknown);
}

}  // namespace
}  // namespace zorl

namespace zorl {
namespace {

// The 32-bit engine build's table differs in the H+1 F-1 pair alone.
TEST_F(BVSParamTable, OlderBuildLacksOnlyTheHydrogenFluoridePair) {
  std::vector<BVS_PARAM_TYPE> full(BVS_Param_Table.begin(), BVS_Param_Table.end());
  Fill_BVS_Param_Table_Brovenix32();
  ASSERT_EQ(BVS_Param_Table.ubound(), 247);
  const int h = BVS_Param_Index("H+1"), f = BV_Anion_Index("F-1");
  for (int i = 1; i <= 247; ++i) {
    const BVS_PARAM_TYPE &a = BVS_Param_Table(i), &b = full[i - 1];
    EXPECT_EQ(a.Symbol, b.Symbol);
    for (int k = 1; k <= 14; ++k) {
      EXPECT_NE(a.Ref_Index(k), 34);
      if (i == h && k == f) {
        EXPECT_EQ(a.R0(k), 0.0f);
        EXPECT_EQ(a.B(k), 0.37f);
        EXPECT_EQ(a.Ref_Index(k), 0);
      } else {
        EXPECT_EQ(a.R0(k), b.R0(k));
        EXPECT_EQ(a.B(k), b.B(k));
        EXPECT_EQ(a.Ref_Index(k), b.Ref_Index(k));
      }
    }
  }
  Fill_BVS_Param_Table();  // the full build's fill restores the pair
  EXPECT_EQ(BVS_Param_Table(h).Ref_Index(f), 34);
}

}  // namespace
}  // namespace zorl

namespace zorl {
namespace {

// Counts the table states in full where the rows are fully known (keys,
// named sources) and as upper bounds where only part of the pairs is held.
TEST_F(BVSParamTable, CountsAgreeWithTheStatedTotals) {
  std::map<int, int> digits;
  std::map<int, int> refs;
  int column_filled[15] = {};
  for (int i = 1; i <= 247; ++i) {
    const std::string key = rt::trim(BVS_Param_Table(i).Symbol);
    ++digits[key.back() - '0'];
    for (int k = 1; k <= 14; ++k) {
      if (!filled(i, k)) continue;
      ++column_filled[k];
      const BV_Ref ref = BVS_Param_Table(i).Ref_Index(k);
      if (ref && *ref != 0) ++refs[*ref];
    }
  }
  EXPECT_EQ(digits, (std::map<int, int>{{1, 18}, {2, 37}, {3, 58}, {4, 41}, {5, 25}, {6, 16},
                                        {7, 9}, {8, 2}, {9, 41}}));
  const std::map<int, int> exact = {{4, 2},  {7, 1},  {9, 1},  {10, 19}, {11, 2}, {12, 7},
                                    {13, 1}, {15, 6}, {17, 1}, {18, 1},  {19, 3}, {20, 1},
                                    {23, 1}, {26, 1}, {27, 2}, {32, 1},  {34, 1}};
  // The accumulated table's most reliable rows give two pairs of Brese and
  // O'Keeffe (2) more than the set states: two of the pairs they fill cite
  // another source in the set, or are empty there; the file does not tell
  // which.
  const std::map<int, int> at_most = {{1, 131}, {2, 795 + 2}, {5, 267}, {16, 68}};
  for (const auto& [ref, n] : refs) {
    if (exact.count(ref)) {
      EXPECT_EQ(n, exact.at(ref)) << "Ref_Index " << ref;
    } else {
      ASSERT_EQ(at_most.count(ref), 1u) << "Ref_Index " << ref << " occurs at no pair";
      EXPECT_LE(n, at_most.at(ref)) << "Ref_Index " << ref;
    }
  }
  for (const auto& [ref, n] : exact) EXPECT_EQ(refs[ref], n) << "Ref_Index " << ref;
  EXPECT_EQ(refs[16], 68);
  // Every column holds its stated count, except five whose missing pairs the
  // published file does not give: there exactly the pairs of unknown filling
  // stay open, and they are enough to make up the count.
  const int per_column[15] = {0, 182, 169, 143, 125, 99, 128, 78, 70, 109, 68, 68, 68, 1, 4};
  const std::map<int, int> short_of = {{1, 3}, {3, 3}, {4, 1}, {6, 2}, {9, 1}};
  for (int k = 1; k <= 14; ++k) {
    SCOPED_TRACE(BV_Anion_Symbols(k));
    int open = 0;
    for (int i = 1; i <= 247; ++i) open += BVS_Param_Knowledge(i, k) == BV_Knowledge::Filling_Unknown;
    const int missing = short_of.count(k) ? short_of.at(k) : 0;
    EXPECT_EQ(column_filled[k], per_column[k] - missing);
    if (missing == 0) {
      EXPECT_EQ(open, 0);
    } else {
      EXPECT_GE(open, missing);
    }
  }
  // B 0.40 as stated: F-1 19, BR-1 17, CL-1 10, I-1 9, N-3 1; two of them
  // from the private communication, the rest from Zachariasen (1978).
  std::map<int, int> b040;
  int b040_private = 0;
  for (int i = 1; i <= 247; ++i)
    for (int k = 1; k <= 14; ++k)
      if (filled(i, k) && BVS_Param_Table(i).B(k) == 0.40f) {
        ++b040[k];
        const int ref = BVS_Param_Table(i).Ref_Index(k).value_or(-1);
        EXPECT_TRUE(ref == 16 || ref == 5) << BVS_Param_Table(i).Symbol << " " << k;
        b040_private += ref == 5;
      }
  EXPECT_EQ(b040, (std::map<int, int>{{2, 19}, {4, 17}, {3, 10}, {5, 9}, {9, 1}}));
  EXPECT_EQ(b040_private, 2);
}

}  // namespace
}  // namespace zorl

namespace zorl {
namespace {

// Every pair that holds an R0 (from the printed rows, the accumulated table
// of 2011 or the column extremes) lies inside its column's printed range,
// and each printed extreme is held by the rows the table names for it.
TEST_F(BVSParamTable, EveryHeldR0LiesInItsColumnsPrintedRange) {
  struct Column {
    const char* anion;
    float lo;
    std::vector<const char*> lo_rows;
    float hi;
    std::vector<const char*> hi_rows;
  };
  const Column columns[] = {
      {"O-2", 0.569f, {"H+1"}, 2.417f, {"CS+1"}},      {"F-1", 0.70779f, {"H+1"}, 2.62f, {"HF+3"}},
      {"CL-1", 1.41f, {"C+2"}, 2.791f, {"CS+1"}},      {"BR-1", 1.88f, {"B+3"}, 3.04f, {"PB+4"}},
      {"I-1", 2.1f, {"B+3", "BE+2"}, 3.18f, {"CS+1"}}, {"S-2", 1.73f, {"N+3"}, 2.89f, {"CS+1"}},
      {"SE-2", 1.9f, {"CU+1"}, 2.98f, {"CS+1"}},       {"TE-2", 2.2f, {"B+3"}, 3.16f, {"CS+1"}},
      {"N-3", 1.44f, {"N+3"}, 2.83f, {"CS+1"}},        {"P-3", 1.774f, {"CU+1"}, 2.93f, {"CS+1"}},
      {"AS-3", 1.856f, {"CU+1"}, 3.04f, {"CS+1"}},     {"H-1", 1.0f, {"CO+1"}, 2.77f, {"SB+9"}},
      {"O-1", 2.08f, {"U+2"}, 2.08f, {"U+2"}},         {"SE-1", 2.32f, {"MN+9"}, 2.72f, {"PR+3"}}};
  ASSERT_EQ(std::size(columns), 14u);
  for (int k = 1; k <= 14; ++k) {
    const Column& c = columns[k - 1];
    SCOPED_TRACE(c.anion);
    ASSERT_EQ(BV_Anion_Index(c.anion), k);
    int held = 0;
    for (int i = 1; i <= 247; ++i) {
      const BVS_PARAM_TYPE& r = BVS_Param_Table(i);
      if (!filled(i, k) || !r.R0(k)) continue;
      ++held;
      EXPECT_GE(*r.R0(k), c.lo) << r.Symbol;
      EXPECT_LE(*r.R0(k), c.hi) << r.Symbol;
    }
    EXPECT_GT(held, 0);
    for (const char* key : c.lo_rows) EXPECT_EQ(BVS_Param_Table(row(key)).R0(k), c.lo) << key;
    for (const char* key : c.hi_rows) EXPECT_EQ(BVS_Param_Table(row(key)).R0(k), c.hi) << key;
  }
  // Held values the accumulated table does not replace: the charge-9 B of
  // CR+9 with O-2 beside the R0 of the named source's row, and pairs of Pt,
  // Am and S rows.
  EXPECT_EQ(BVS_Param_Table(row("CR+9")).R0(1), 1.79f);
  EXPECT_EQ(BVS_Param_Table(row("CR+9")).B(1), 0.34f);
  EXPECT_EQ(BVS_Param_Table(row("PT+9")).R0(4), 2.18f);
  EXPECT_EQ(BVS_Param_Table(row("AM+3")).R0(1), 2.11f);
  EXPECT_EQ(BVS_Param_Table(row("S+9")).R0(6), 2.07f);
  EXPECT_FALSE(BVS_Param_Table(row("AG+2")).R0(1).has_value());
  EXPECT_FALSE(BVS_Param_Table(row("AG+2")).Ref_Index(1).has_value());
}

}  // namespace
}  // namespace zorl
