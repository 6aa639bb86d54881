// Bond-valence energy parameters against oxide: every published row, the
// key order, the rules that tie the table to the soft table's O-2
// entries, the look-up and what the rows hold.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "bv_fixtures.h"
#include "crystlib/bondvalence/zorl_bond_valence_data.h"
#include "runtime/text.h"

namespace zorl {
namespace {

class CationParamTable : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_bond_valence_data();
    Fill_Cation_Param_Table();
  }
  void TearDown() override { reset_bond_valence_data(); }
};

TEST_F(CationParamTable, KeysStandInTableOrder) {
  const auto keys = bv_test::split(bv_test::fixture_text("keys_energy.txt"), " \n");
  ASSERT_EQ(keys.size(), 132u);
  for (int i = 1; i <= 132; ++i) {
    EXPECT_EQ(Cation_Param_Table(i).Symbol, rt::fit(keys[i - 1], 5)) << i;
    EXPECT_EQ(Cation_Param_Table(i).Symbol.size(), 5u);
    EXPECT_EQ(Cation_Param_Table(i).Ref_Index, 33) << keys[i - 1];
  }
  std::map<int, int> digits;
  for (const std::string& k : keys) ++digits[k.back() - '0'];
  EXPECT_EQ(digits, (std::map<int, int>{{1, 12}, {2, 19}, {3, 40}, {4, 27}, {5, 17}, {6, 10}, {7, 6}, {8, 1}}));
  EXPECT_EQ(Cation_Param_Table(4).Symbol, "B+3  ");
  EXPECT_EQ(Cation_Param_Table(9).Symbol, "NH4+1");
}

TEST_F(CationParamTable, PublishedRowsAreHeldAndKnown) {
  const auto rows = bv_test::fixture_rows("energy.txt");
  ASSERT_EQ(rows.size(), 14u);
  for (const auto& c : rows) {
    const int i = bv_test::i32(c[0]);
    const CATION_PARAM_TYPE& r = Cation_Param_Table(i);
    SCOPED_TRACE(c[1]);
    EXPECT_EQ(rt::trim(r.Symbol), c[1]);
    EXPECT_EQ(r.Nc, bv_test::f32(c[2]));
    EXPECT_EQ(r.R0, bv_test::f32(c[3]));
    EXPECT_EQ(r.Cutoff, bv_test::f32(c[4]));
    EXPECT_EQ(r.D0, bv_test::f32(c[5]));
    EXPECT_EQ(r.Rmin, bv_test::f32(c[6]));
    EXPECT_EQ(r.Alpha, bv_test::f32(c[7]));
    EXPECT_EQ(r.Ref_Index, bv_test::i32(c[8]));
    EXPECT_TRUE(Cation_Param_Known(i));
  }
}

// Known values obey the table's rules: positive, cut-off a multiple of 0.5
// between 4.0 and 6.5, Alpha the six-decimal reciprocal of a three-decimal b.
TEST_F(CationParamTable, KnownValuesFollowTheRules) {
  int known_rows = 0;
  for (int i = 1; i <= 132; ++i) {
    const CATION_PARAM_TYPE& r = Cation_Param_Table(i);
    const std::string_view fields = Cation_Param_Known_Fields(i);
    ASSERT_EQ(fields.size(), 6u);
    SCOPED_TRACE(r.Symbol);
    const BV_Value values[6] = {r.Nc, r.R0, r.Cutoff, r.D0, r.Rmin, r.Alpha};
    for (int f = 0; f < 6; ++f) {
      if (fields[f] == '.' || (fields[f] == 'd' && (f == 3 || f == 4))) {
        ASSERT_TRUE(values[f].has_value()) << f;
        EXPECT_GT(*values[f], 0.0f) << f;
      } else {
        EXPECT_EQ(fields[f], '?');
        EXPECT_FALSE(values[f].has_value()) << f;  // not held: no value to read as zero
      }
    }
    if (fields[2] == '.') {
      EXPECT_EQ(std::fmod(*r.Cutoff, 0.5f), 0.0f);
      EXPECT_GE(*r.Cutoff, 4.0f);
      EXPECT_LE(*r.Cutoff, 6.5f);
    }
    if (fields[5] == '.') {
      const double b = std::round(1000.0 / *r.Alpha) / 1000.0;
      EXPECT_NEAR(*r.Alpha, std::round(1.0e6 / b) / 1.0e6, 1e-6);
      EXPECT_GE(b, 0.338 - 1e-9);
      EXPECT_LE(b, 0.574 + 1e-9);
    }
    if (fields[1] == '.') {
      EXPECT_GE(*r.R0, 0.87045f);
      EXPECT_LE(*r.R0, 2.25899f);
    }
    if (fields == "......") ++known_rows;
    // Every row is held whole: D0 and Rmin derived where not published.
    EXPECT_TRUE(Cation_Param_Known(i));
    EXPECT_EQ(r.Derived, fields == "...dd.");
    EXPECT_TRUE(fields == "......" || fields == "...dd.") << fields;
  }
  EXPECT_EQ(known_rows, 14);  // the fully published rows
}

// R0, b = 1/Alpha, Nc and the cut-off equal the soft table's O-2 entries of
// the same cation, except for NH4+1 and RE+3 (which carries the S-2 numbers).
TEST_F(CationParamTable, AgreesWithTheSoftTablesOxideEntries) {
  Fill_SBVS_Param_Table();
  int compared = 0;
  for (int i = 1; i <= 132; ++i) {
    const CATION_PARAM_TYPE& e = Cation_Param_Table(i);
    const std::string key = rt::trim(e.Symbol);
    if (key == "NH4+1") {
      EXPECT_EQ(Soft_BVS_Index(key), 0);
      continue;
    }
    const int s = Soft_BVS_Index(key);
    ASSERT_NE(s, 0) << key;
    const int k = key == "RE+3" ? BV_Anion_Index("S-2") : 1;
    const SOFT_BVS_PARAM_TYPE& soft = Soft_BVS_Table(s);
    if (key == "RE+3") {
      EXPECT_EQ(soft.d0(1), 0.0f);  // RE+3 has no O-2 entry
    }
    EXPECT_NE(soft.Ref_Index(k), 0) << key;
    const bool soft_known = Soft_BVS_Knowledge(s, k) == BV_Knowledge::Known;
    const bool energy_known = Cation_Param_Known_Fields(i).substr(0, 3) == "..." &&
                              Cation_Param_Known_Fields(i)[5] == '.';
    EXPECT_EQ(soft_known, energy_known) << key;
    if (!soft_known || !energy_known) continue;
    ++compared;
    EXPECT_EQ(e.R0, soft.d0(k)) << key;
    EXPECT_EQ(e.Cutoff, soft.Cutoff(k)) << key;
    EXPECT_NEAR(1.0 / *e.Alpha, *soft.b0(k), 5e-4) << key;
    EXPECT_EQ(e.Nc, key == "RE+3" ? 6.0f : soft.Coord_Num(k)) << key;
  }
  EXPECT_EQ(compared, 131);  // every row but NH4+1
}

TEST_F(CationParamTable, LookupByCation) {
  struct { const char* key; int row; } cases[] = {
      {"LI+1", 2},  {"B+3", 4},   {"B+3 ", 4},  {"MO+6", 64}, {"MO+5", 89}, {"W+6", 132},
      {"W+4", 66},  {"TA+4", 101}, {"TA+5", 131}, {"H+1", 1},  {"RE+3", 70}, {"CS+1", 111},
      {"NH+1", 0},  {"li+1", 0},  {"FE+5", 0},  {"MN+1", 0},  {" LI+1", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(Cation_Param_Index(c.key), c.row) << '"' << c.key << '"';
  const CATION_PARAM_TYPE& li = Cation_Param_Table(Cation_Param_Index("LI+1"));
  EXPECT_EQ(li.Nc, 5.021f);
  EXPECT_EQ(li.R0, 1.17096f);
  EXPECT_EQ(li.Cutoff, 5.5f);
  EXPECT_EQ(li.D0, 0.98816f);
  EXPECT_EQ(li.Rmin, 1.94001f);
  EXPECT_EQ(li.Alpha, 1.937984f);
  EXPECT_EQ(BV_Reference_Text(li.Ref_Index), "2011, Phys. Status Solidi A 208, No. 8, 1746-1753");
}

TEST_F(CationParamTable, MissingValuesAreNamedForTheReader) {
  // A row not printed: R0, Nc, cut-off and Alpha from the soft set, D0 and
  // Rmin derived from them (with the soft set's n, block and softness; Ag+ is
  // a d-block ion).
  const int ag = Cation_Param_Index("AG+1");
  ASSERT_NE(ag, 0);
  EXPECT_EQ(Cation_Param_Known_Fields(ag), "...dd.");
  EXPECT_TRUE(Cation_Param_Known(ag));
  EXPECT_TRUE(Cation_Param_Table(ag).Derived);
  EXPECT_EQ(Cation_Param_Table(ag).R0, 1.78239f);
  EXPECT_FALSE(Cation_Param_Table(Cation_Param_Index("LI+1")).Derived);
  // Mg2+ (n 3, s block), the pair of the energy-landscape check.
  const CATION_PARAM_TYPE& mg = Cation_Param_Table(Cation_Param_Index("MG+2"));
  const double b = 1.0 / *mg.Alpha, rmin = *mg.R0 * (0.9185 + 0.2285 * std::fabs(0.03072 - 0.14752)) - b * std::log(2.0 / *mg.Nc);
  EXPECT_NEAR(*mg.Rmin, rmin, 2.0e-5);
  EXPECT_NEAR(*mg.D0, 14.4 * b * b * 2.0 * 2.0 / (2.0 * rmin * std::sqrt(3.0 * 2.0)), 2.0e-5);
  EXPECT_EQ(Cation_Param_Known_Fields(0), "??????");
  EXPECT_EQ(Cation_Param_Known_Fields(133), "??????");
  EXPECT_EQ(Missing_BV_Parameters_Message("bond-valence energy", "CA+2", "O-2 "),
            " Built-in bond-valence energy parameters of CA+2 with O-2 are not available in this build: "
            "give them in the input");
}

}  // namespace
}  // namespace zorl
