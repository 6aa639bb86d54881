// Usual and reported oxidation states and electronegativities of Z = 1..108
// against the printed table.
#include <gtest/gtest.h>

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

TEST_F(OxidationStateTables, EveryPrintedRowReadsBackWithTrailingZeros) {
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
