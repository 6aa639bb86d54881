// Species property table: every published row, the key order and
// per-element lists, the rules of its columns, and the exact look-up.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "bv_fixtures.h"
#include "crystlib/bondvalence/zorl_bond_valence_data.h"
#include "runtime/text.h"

namespace zorl {
namespace {

// Checks the 183 rows of the species property table against fixture texts, literal lists and rules
// that tie its columns together. SetUp resets the module and fills this table alone, so every test
// starts from fresh rows, and TearDown releases them. Tests reach rows by number from 1 or through
// the exact look-up, where 0 means no such key. Per-element checks cut the key at its charge sign,
// so all charges of an element share one expected value.
class SpeciesInfoTable : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_bond_valence_data();
    Fill_Species_Info_Table();
  }
  void TearDown() override { reset_bond_valence_data(); }
  // The throw turns a mistyped key into a named failure, since row 0 does not exist. The reference
  // points into the module table and holds only until the next reset.
  static const SPECIES_INFO_TYPE& row(std::string_view key) {
    const int i = Species_Info_Index(key);
    if (i == 0) throw std::runtime_error("no row " + std::string(key));
    return Species_Info_Table(i);
  }
  // Element part of a key: "FE+3" -> "FE", "DU-1" -> "DU".
  static std::string element(const std::string& key) { return key.substr(0, key.find_first_of("+-")); }
};

TEST_F(SpeciesInfoTable, KeysStandInTableOrder) {
  const auto keys = bv_test::split(bv_test::fixture_text("keys_ions.txt"), ",\n");
  // Must stop the test on failure, because keys[i - 1] below relies on 183 entries.
  ASSERT_EQ(keys.size(), 183u);
  for (int i = 1; i <= 183; ++i) {
    const SPECIES_INFO_TYPE& r = Species_Info_Table(i);
    // Symbol is held 4 characters wide, so a shorter key is fitted first: "H+1" is compared as
    // "H+1 ".
    EXPECT_EQ(r.Symbol, rt::fit(keys[i - 1], 4)) << i;
    // The look-up returns the first match, so getting i back for every key also proves that no key
    // occurs twice.
    EXPECT_EQ(Species_Info_Index(keys[i - 1]), i) << keys[i - 1];
  }
}

TEST_F(SpeciesInfoTable, PublishedRowsAreHeld) {
  const auto rows = bv_test::fixture_rows("ions.txt");
  ASSERT_EQ(rows.size(), 24u);
  for (const auto& c : rows) {
    // The fixture gives the row number itself, so a row is checked in its place without help from
    // the look-up.
    const int i = bv_test::i32(c[0]);
    const SPECIES_INFO_TYPE& r = Species_Info_Table(i);
    SCOPED_TRACE(c[1]);
    EXPECT_EQ(r.Symbol, rt::fit(c[1], 4));
    EXPECT_EQ(r.Atomic_Number, bv_test::i32(c[2]));
    EXPECT_EQ(r.Charge, bv_test::i32(c[3]));
    EXPECT_EQ(r.Element_Valence, bv_test::i32(c[4]));
    // Floats are compared without tolerance: the fixture's decimal text must convert to the very
    // value in the row.
    EXPECT_EQ(r.Atomic_Mass, bv_test::f32(c[5]));
    EXPECT_EQ(r.Principal_Quantum_Number, bv_test::i32(c[6]));
    EXPECT_EQ(r.Group_Number, bv_test::i32(c[7]));
    EXPECT_EQ(r.Block, bv_test::i32(c[8]));
    EXPECT_EQ(r.Radius, bv_test::f32(c[9]));
    EXPECT_EQ(r.Softness, bv_test::f32(c[10]));
  }
}

TEST_F(SpeciesInfoTable, ElementValenceFollowsTheValenceList) {
  std::map<std::string, int> valence;
  for (const std::string& item : bv_test::split(bv_test::fixture_text("ion_valence.txt"), ",\n")) {
    const auto parts = bv_test::split(item, " ");
    ASSERT_EQ(parts.size(), 2u) << item;
    valence[parts[0]] = bv_test::i32(parts[1]);
  }
  ASSERT_EQ(valence.size(), 87u);  // 82 elements and HX, D, OX, NH, DU
  for (int i = 1; i <= 183; ++i) {
    const SPECIES_INFO_TYPE& r = Species_Info_Table(i);
    const std::string el = element(rt::trim(r.Symbol));
    // Must come before valence[el]: operator[] would insert a missing element with 0 and hide the
    // gap.
    ASSERT_EQ(valence.count(el), 1u) << el;
    EXPECT_EQ(r.Element_Valence, valence[el]) << r.Symbol;
  }
}

// "H, HX, D 0.37; ...; N 0.74 (1.32); ...; DU (0)": the cation radius, and
// the anion rows' own radius in parentheses.
TEST_F(SpeciesInfoTable, RadiusFollowsTheRadiusList) {
  std::map<std::string, float> cation, anion;
  for (const std::string& seg : bv_test::split(bv_test::fixture_text("ion_radius.txt"), ";\n")) {
    // The names end at the first digit or parenthesis. "N 0.74 (1.32)" gives the name N and the
    // values "0.74 (1.32)"; in "DU (0)" the values begin with the parenthesis.
    const size_t digit = seg.find_first_of("0123456789(");
    ASSERT_NE(digit, std::string::npos) << seg;
    const auto names = bv_test::split(seg.substr(0, digit), ", ");
    const std::string values = seg.substr(digit);
    const size_t paren = values.find('(');
    for (const std::string& n : names) {
      // A parenthesis at position 0 means that there is no cation radius, as for DU. Without one,
      // paren is npos and substr takes the whole text, so "0.37" goes to the cation list only.
      if (paren != 0) cation[n] = bv_test::f32(values.substr(0, paren));
      if (paren != std::string::npos) anion[n] = bv_test::f32(values.substr(paren + 1));
    }
  }
  ASSERT_EQ(anion.size(), 11u);  // N O S SE TE CL BR I, and OX, F, DU
  for (int i = 1; i <= 183; ++i) {
    const SPECIES_INFO_TYPE& r = Species_Info_Table(i);
    const std::string el = element(rt::trim(r.Symbol));
    // The charge picks the list, not the element: O-2 takes the anion radius and O+6 the cation
    // radius. AR-0 has charge 0 and so uses the cation list.
    const auto& list = r.Charge < 0 ? anion : cation;
    ASSERT_EQ(list.count(el), 1u) << r.Symbol;
    EXPECT_EQ(r.Radius, list.at(el)) << r.Symbol;
  }
}

TEST_F(SpeciesInfoTable, ColumnsFollowTheirRules) {
  std::map<int, int> charges, blocks;
  for (int i = 1; i <= 183; ++i) {
    const SPECIES_INFO_TYPE& r = Species_Info_Table(i);
    // Trailing blanks must go first because the charge is read from the end: the last character of
    // "O-2 " is a blank, not the digit.
    const std::string key = rt::trim(r.Symbol);
    SCOPED_TRACE(key);
    // Charge is the signed digit of the key.
    const char sign = key[key.size() - 2];
    const int digit = key.back() - '0';
    // For AR-0 and KR-0 this gives -0, which is plain 0 in an integer.
    EXPECT_EQ(r.Charge, sign == '+' ? digit : -digit);
    ++charges[r.Charge];
    ++blocks[r.Block];
    // Rows stand in order of atomic number, equal numbers allowed. Rows 182 and 183, NH+1 and
    // DU-1, hold -1 and are left out.
    if (i > 1 && i <= 181) { EXPECT_GE(r.Atomic_Number, Species_Info_Table(i - 1).Atomic_Number); }
    // 0.99999 marks a softness that is not available, so it is allowed outside the range of real
    // values.
    EXPECT_TRUE(r.Softness == 0.99999f || (r.Softness >= 0.0f && r.Softness <= 0.32162f));
    if (r.Softness != 0.0f && r.Softness != 0.99999f) { EXPECT_GE(r.Softness, 0.00333f); }
  }
  // Comparing whole maps also fails on a charge that is not listed. The counts add up to 183, as
  // do those of the blocks below.
  EXPECT_EQ(charges, (std::map<int, int>{{-3, 1}, {-2, 5}, {-1, 5}, {0, 2}, {1, 17}, {2, 32},
                                         {3, 47}, {4, 33}, {5, 20}, {6, 13}, {7, 7}, {8, 1}}));
  EXPECT_EQ(blocks, (std::map<int, int>{{0, 5}, {1, 67}, {2, 92}, {3, 19}}));
}

// Groups are those of the short periodic table, so s,p and d elements share numbers: K+1 and CU+1
// are both period 4, group 1, and only Block (1 and 2) tells them apart. The f rows hold group 0,
// as LA+3 does, while LU+3 stands in group 3 of block 2.
TEST_F(SpeciesInfoTable, PeriodGroupAndBlockRules) {
  // Principal quantum number: the period, except LI+1 and B+3.
  struct { const char* key; int n, group, block; } cases[] = {
      {"LI+1", 1, 1, 1}, {"B+3", 1, 3, 1}, {"BE+2", 2, 2, 1}, {"C+4", 2, 4, 1}, {"C+2", 2, 4, 1},
      {"F-1", 2, 7, 1},  {"NA+1", 3, 1, 1}, {"AR-0", 3, 8, 1}, {"K+1", 4, 1, 1}, {"SC+3", 4, 3, 2},
      {"MN+7", 4, 7, 2}, {"NI+2", 4, 8, 2}, {"CU+1", 4, 1, 2}, {"ZN+2", 4, 2, 2}, {"GA+3", 4, 3, 1},
      {"BR-1", 4, 7, 1}, {"RB+1", 5, 1, 1}, {"TC+7", 5, 7, 2}, {"PD+4", 5, 8, 2}, {"AG+1", 5, 1, 2},
      {"CD+2", 5, 2, 2}, {"I-1", 5, 7, 1}, {"XE+2", 5, 8, 1}, {"CS+1", 6, 1, 1}, {"LA+3", 6, 0, 3},
      {"YB+2", 6, 0, 3}, {"LU+3", 6, 3, 2}, {"RE+3", 6, 7, 2}, {"PT+2", 6, 8, 2}, {"AU+1", 6, 1, 2},
      {"HG+1", 6, 2, 2}, {"TL+1", 6, 3, 1}, {"BI+5", 6, 5, 1}, {"TH+4", 7, 0, 3}, {"U+6", 7, 0, 3},
      {"H+1", 1, 1, 0}, {"HX+1", 1, 1, 0}, {"D+1", 1, 1, 0}, {"NH+1", 4, 1, 0}, {"DU-1", 1, 1, 0},
  };
  for (const auto& c : cases) {
    const SPECIES_INFO_TYPE& r = row(c.key);
    EXPECT_EQ(r.Principal_Quantum_Number, c.n) << c.key;
    EXPECT_EQ(r.Group_Number, c.group) << c.key;
    EXPECT_EQ(r.Block, c.block) << c.key;
  }
}

TEST_F(SpeciesInfoTable, AtomicMassesHoldInEveryRowOfTheElement) {
  const std::map<std::string, float> mass = {
      {"H", 1.0079f},  {"LI", 6.941f},   {"C", 12.0107f},   {"O", 15.9994f}, {"CL", 35.4527f},
      {"FE", 55.845f}, {"ZN", 65.39f},   {"GE", 72.61f},    {"YB", 173.0545f}, {"U", 238.03f},
      {"TC", 98.0f},   {"D", 2.0141f},   {"HX", 1.008f},    {"NH", 18.04f},  {"DU", 1.0079f}};
  int seen = 0;
  for (int i = 1; i <= 183; ++i) {
    const SPECIES_INFO_TYPE& r = Species_Info_Table(i);
    const auto it = mass.find(element(rt::trim(r.Symbol)));
    if (it == mass.end()) {
      // Elements without a listed mass get only this lower bound, which still catches a mass left
      // at 0. OX-2 lands here, since its element part is OX and not O.
      EXPECT_GT(r.Atomic_Mass, 6.0f) << r.Symbol;
      continue;
    }
    EXPECT_EQ(r.Atomic_Mass, it->second) << r.Symbol;
    ++seen;
  }
  // Guards the loop itself: a listed element that no row matched would otherwise go unnoticed.
  EXPECT_EQ(seen, 25);  // H 1, LI 1, C 2, O 2, CL 4, FE 3, ZN 1, GE 2, YB 2, U 1, TC 2, D, HX, NH, DU
}

// Softness belongs to the species, not the element: TB+3 has a value while TB+4 holds the marker
// 0.99999. The 0.0 of the hydrogen keys and DU-1 is a held value, not that marker.
TEST_F(SpeciesInfoTable, TabulatedSoftnessValues) {
  const std::map<std::string, float> softness = {
      {"NA+1", 0.04746f}, {"MG+2", 0.03072f}, {"TI+3", 0.12678f}, {"FE+2", 0.13832f},
      {"F-1", 0.14262f},  {"CL-1", 0.21389f}, {"BR-1", 0.23669f}, {"I-1", 0.27057f},
      {"N-3", 0.197f},    {"O-2", 0.14752f},  {"OX-2", 0.14752f}, {"S-2", 0.22433f},
      {"SE-2", 0.24167f}, {"TE-2", 0.26716f}, {"NH+1", 0.06993f}, {"AR-0", 0.99999f},
      {"KR-0", 0.99999f}, {"TB+4", 0.99999f}, {"TB+3", 0.11187f}, {"H+1", 0.0f},
      {"HX+1", 0.0f},     {"D+1", 0.0f},      {"DU-1", 0.0f},     {"RE+5", 0.13784f},
      {"OS+7", 0.13784f}, {"OS+5", 0.13784f}, {"IR+5", 0.13784f}, {"PT+4", 0.13784f},
      {"TC+4", 0.12061f}, {"RU+4", 0.12061f}, {"PD+4", 0.12061f}, {"TA+4", 0.17543f},
      {"TA+3", 0.17543f}, {"PT+3", 0.17543f}, {"RE+6", 0.14844f}, {"OS+4", 0.14844f},
      {"AU+3", 0.14844f}, {"TA+2", 0.32162f}, {"O+6", 0.00333f}};
  for (const auto& [key, value] : softness) EXPECT_EQ(row(key).Softness, value) << key;
}

TEST_F(SpeciesInfoTable, LookupIsExact) {
  EXPECT_EQ(Species_Info_Index("O-2 "), 12);
  EXPECT_EQ(Species_Info_Index("O-2"), 12);
  EXPECT_EQ(Species_Info_Index("OX-2"), 13);
  EXPECT_EQ(Species_Info_Index("NH+1"), 182);
  EXPECT_EQ(Species_Info_Index("DU-1"), 183);
  // Only trailing blanks are ignored; a leading or inner blank, lower case or another charge must
  // give 0.
  for (const char* absent : {"fe+3", "Fe+3", " FE+3", "FE +3", "FE+6", "P-3", "H-1", "HE+2", "NH4+1", ""})
    EXPECT_EQ(Species_Info_Index(absent), 0) << '"' << absent << '"';
  // OX-2 equals O-2 in every field but the key.
  const SPECIES_INFO_TYPE &o = row("O-2"), &ox = row("OX-2");
  // The fields are compared one by one, so a field added to the record needs its own line here.
  EXPECT_EQ(o.Atomic_Number, ox.Atomic_Number);
  EXPECT_EQ(o.Charge, ox.Charge);
  EXPECT_EQ(o.Element_Valence, ox.Element_Valence);
  EXPECT_EQ(o.Atomic_Mass, ox.Atomic_Mass);
  EXPECT_EQ(o.Principal_Quantum_Number, ox.Principal_Quantum_Number);
  EXPECT_EQ(o.Group_Number, ox.Group_Number);
  EXPECT_EQ(o.Block, ox.Block);
  EXPECT_EQ(o.Radius, ox.Radius);
  EXPECT_EQ(o.Softness, ox.Softness);
}

// Every cation of the soft table has a row here; the other 15 rows are the
// published list.
TEST_F(SpeciesInfoTable, CoversTheSoftTableCations) {
  // SetUp fills only the species table, so the soft table is filled here; the reset in TearDown
  // releases both.
  Fill_SBVS_Param_Table();
  std::set<std::string> soft;
  for (int i = 1; i <= 168; ++i) {
    soft.insert(rt::trim(Soft_BVS_Table(i).Species));
    EXPECT_NE(Species_Info_Index(Soft_BVS_Table(i).Species), 0) << Soft_BVS_Table(i).Species;
  }
  std::set<std::string> others;
  for (int i = 1; i <= 183; ++i)
    if (!soft.count(rt::trim(Species_Info_Table(i).Symbol))) others.insert(rt::trim(Species_Info_Table(i).Symbol));
  // Both sides are trimmed because a set compares strings exactly. The 168 soft cations and these
  // 15 keys make up the 183 rows.
  EXPECT_EQ(others, (std::set<std::string>{"N-3", "O-2", "OX-2", "F-1", "S-2", "CL-1", "SE-2", "BR-1", "TE-2",
                                           "I-1", "AR-0", "KR-0", "O+6", "BR+5", "DU-1"}));
}

}  // namespace
}  // namespace zorl
