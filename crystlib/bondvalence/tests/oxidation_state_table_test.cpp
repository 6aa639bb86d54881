// Usual and reported oxidation states and electronegativities of Z = 1..108
// of the published oxidation-state and electronegativity table.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "bv_fixtures.h"
#include "crystlib/bondvalence/zorl_bond_valence_data.h"

namespace zorl {
namespace {

class OxidationStateTables : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_bond_valence_data();
    Fill_Oxidation_States_8();
    Fill_Oxidation_States_11();
    Fill_Electronegativity_Table();
  }
  void TearDown() override { reset_bond_valence_data(); }
};

std::vector<int> states(const std::string& cell) {
  std::vector<int> out;
  if (cell == "none") return out;
  for (const std::string& w : bv_test::split(cell, " ")) out.push_back(bv_test::i32(w));
  return out;
}

TEST_F(OxidationStateTables, EveryRowHoldsItsStatesWithTrailingZeros) {
  const auto rows = bv_test::fixture_rows("oxid.txt");
  ASSERT_EQ(rows.size(), 108u);
  for (const auto& c : rows) {
    const int z = bv_test::i32(c[0]);
    SCOPED_TRACE("Z=" + c[0] + " " + c[1]);
    const auto usual = states(c[2]), reported = states(c[3]);
    for (int i = 1; i <= 8; ++i)
      EXPECT_EQ(Usual_Oxidation_States(i, z), i <= static_cast<int>(usual.size()) ? usual[i - 1] : 0) << i;
    for (int i = 1; i <= 11; ++i)
      EXPECT_EQ(Reported_Oxidation_States(i, z), i <= static_cast<int>(reported.size()) ? reported[i - 1] : 0)
          << i;
    EXPECT_EQ(Electronegativity_Table(z), std::strtod(c[4].c_str(), nullptr));
  }
}

TEST_F(OxidationStateTables, EdgeCases) {
  for (int z : {2, 10, 18}) {
    EXPECT_EQ(Usual_Oxidation_States(1, z), 0);
    EXPECT_EQ(Reported_Oxidation_States(1, z), 0);
    EXPECT_EQ(Electronegativity_Table(z), 0.0);
  }
  EXPECT_EQ(Usual_Oxidation_States(1, 54), 0);
  EXPECT_EQ(Reported_Oxidation_States(4, 54), 8);
  EXPECT_EQ(Electronegativity_Table(54), 2.60);
  for (int z : {76, 77})
    for (int i = 1; i <= 11; ++i) EXPECT_NE(Reported_Oxidation_States(i, z), 0) << z << " " << i;
  for (int z = 104; z <= 108; ++z) {
    EXPECT_EQ(Usual_Oxidation_States(1, z), z - 100);
    EXPECT_EQ(Reported_Oxidation_States(1, z), z - 100);
    EXPECT_EQ(Usual_Oxidation_States(2, z), 0);
    EXPECT_EQ(Electronegativity_Table(z), 0.0);
  }
  for (int z = 97; z <= 103; ++z) EXPECT_EQ(Electronegativity_Table(z), 1.30);
  // The states of one element lie together in storage (column-major).
  EXPECT_EQ(&Reported_Oxidation_States(2, 26) - &Reported_Oxidation_States(1, 26), 1);
}

TEST_F(OxidationStateTables, UsualStatesAreReportedStates) {
  for (int z = 1; z <= 108; ++z) {
    for (int i = 1; i <= 8 && Usual_Oxidation_States(i, z) != 0; ++i) {
      bool found = false;
      for (int j = 1; j <= 11 && Reported_Oxidation_States(j, z) != 0; ++j)
        found = found || Reported_Oxidation_States(j, z) == Usual_Oxidation_States(i, z);
      EXPECT_TRUE(found) << "Z=" << z << " state " << Usual_Oxidation_States(i, z);
    }
  }
}

}  // namespace
}  // namespace zorl

namespace zorl {
namespace {

// The element tables against python3-pymatgen (data/pymatgen_elements.txt,
// written by scripts/references/make-bond-valence-reference): the usual states against
// pymatgen's common oxidation states, the electronegativities against its
// Pauling values. The two sources differ, by choice of the table's source,
// only in the elements listed here; every other element must agree.
TEST_F(OxidationStateTables, AgreeWithPymatgenOutsideTheListedDifferences) {
  // Z -> what the table holds and pymatgen does not (or the reverse).
  const std::map<int, std::string> state_differences = {
      {4, "Be+1 also usual"}, {5, "B+1 also usual"}, {6, "C: every state from -4 to 4 usual"},
      {26, "Fe+6 also usual"}, {35, "Br+7 not usual"}, {36, "Kr+2 usual"}, {86, "Rn+2 usual"},
      {102, "No+2 usual where pymatgen has No+3"}, {104, "Rf+4 usual"}, {105, "Db+5 usual"},
      {106, "Sg+6 usual"}, {107, "Bh+7 usual"}, {108, "Hs+8 usual"}};
  // Pb: the Pauling value of Pb(II), pymatgen gives that of Pb(IV), 2.33;
  // Am and Cm: 1.13 and 1.28, pymatgen gives 1.3 to both.
  const std::set<int> electronegativity_differences = {82, 95, 96};
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/pymatgen_elements.txt");
  ASSERT_TRUE(in) << "missing data/pymatgen_elements.txt";
  std::string line;
  int compared = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto cells = bv_test::split(line, "|");
    ASSERT_EQ(cells.size(), 3u) << line;
    const int z = bv_test::i32(cells[0]);
    ASSERT_GE(z, 1);
    ASSERT_LE(z, 108);
    std::vector<int> ours;
    for (int i = 1; i <= 8 && Usual_Oxidation_States(i, z) != 0; ++i) ours.push_back(Usual_Oxidation_States(i, z));
    std::sort(ours.begin(), ours.end());
    const bool same_states = ours == states(cells[1]);
    EXPECT_EQ(same_states, state_differences.count(z) == 0)
        << line << (same_states ? ": listed as a difference but agrees" : ": usual states differ");
    const double theirs = cells[2] == "none" ? 0.0 : std::strtod(cells[2].c_str(), nullptr);
    const bool same_x = Electronegativity_Table(z) == theirs;
    EXPECT_EQ(same_x, electronegativity_differences.count(z) == 0)
        << line << ": table " << Electronegativity_Table(z);
    ++compared;
  }
  EXPECT_EQ(compared, 108);
}

}  // namespace
}  // namespace zorl
