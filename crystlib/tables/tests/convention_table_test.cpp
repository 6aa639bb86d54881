// The setting-convention table (no second source holds these transformations)
// against the transformations in tests/fixtures and the
// Schoenflies families, the placement of each text in its field, and the
// fill/remove life cycle.
#include <gtest/gtest.h>

#include <map>

#include "crystlib/tables/tests/fixture_rows.h"
#include "crystlib/tables/zorl_spacegroup_tables.h"
#include "runtime/text.h"

namespace zorl {
namespace {

using test::read_fixture;
using test::record_list;

class ConventionTable : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_spacegroup_tables();
    Fill_Convention_Table();
  }
  void TearDown() override { reset_spacegroup_tables(); }
};

std::string field(int n, Convention_Field f) {
  return rt::sub(Convention_Table(n), f.first, f.first + f.width - 1);
}

// Expected records built from the transcription: the ML text from the
// field's first character; KO, BC and ZA one blank in unless the text starts
// with "-" (the KO texts of 38 to 41 and 57 keep the blank before their minus).
std::map<int, std::string> expected_records() {
  std::map<int, std::array<std::string, 4>> texts;
  for (int n : record_list(read_fixture("convention_identity.txt").at(0).at(0)))
    texts[n] = {"x,y,z", "x,y,z", "x,y,z", "x,y,z"};
  for (const auto& row : read_fixture("convention_rows.txt")) {
    for (int n : record_list(row[0])) {
      EXPECT_EQ(texts.count(n), 0u) << "record " << n << " given twice";
      for (int k = 0; k < 4; ++k) texts[n][k] = row[k + 1].empty() ? "x,y,z" : row[k + 1];
    }
  }
  std::map<int, std::string> symbols;
  for (const auto& row : read_fixture("schoenflies_families.txt")) {
    int index = 0;
    for (int n : record_list(row[0]))
      symbols[n] = row[1] + std::to_string(++index) + (row[2].empty() ? "" : "_" + row[2]);
  }
  std::map<int, std::string> out;
  for (auto& [n, t] : texts) {
    const bool keep_blank = n == 57 || (n >= 38 && n <= 41);
    auto placed = [](const std::string& s, int width, bool blank) {
      return rt::fit(s[0] == '-' && !blank ? s : " " + s, width);
    };
    out[n] = rt::fit(symbols[n], 6) + rt::fit(t[0], 17) + placed(t[1], 18, keep_blank) +
             placed(t[2], 32, false) + placed(t[3], 18, false);
  }
  return out;
}

TEST_F(ConventionTable, EveryRecordHoldsItsTransformations) {
  const auto expected = expected_records();
  ASSERT_EQ(expected.size(), 230u);
  ASSERT_EQ(Convention_Table.lbound(), 1);
  ASSERT_EQ(Convention_Table.ubound(), 230);
  for (const auto& [n, text] : expected) {
    ASSERT_EQ(Convention_Table(n).size(), 91u);
    EXPECT_EQ(Convention_Table(n), text) << "record " << n;
  }
}

TEST_F(ConventionTable, FieldsAndSymbolsAsDescribed) {
  EXPECT_EQ(Convention_Table(1), rt::fit("C1_1", 6) + rt::fit("x,y,z", 17) + rt::fit(" x,y,z", 18) +
                                     rt::fit(" x,y,z", 32) + rt::fit(" x,y,z", 18));
  // record 70 fills every field to its last character
  for (Convention_Field f : {Convention_ML, Convention_KO, Convention_BC, Convention_ZA})
    EXPECT_NE(field(70, f).back(), ' ');
  EXPECT_EQ(field(3, Convention_KO), rt::fit("-z,x,-y", 18));
  EXPECT_EQ(field(38, Convention_KO), rt::fit(" -z,y,x", 18));
  EXPECT_EQ(field(146, Convention_ZA), rt::fit(" y,-x+y,3z", 18));
  const std::map<int, std::string> symbols = {{2, "C1_i"},   {34, "C10_2v"}, {48, "D2_2h"},
                                               {81, "S1_4"},  {173, "C6_6"},  {174, "C1_3h"},
                                               {175, "C1_6h"}, {195, "T1"},   {200, "T1_h"},
                                               {230, "O10_h"}};
  for (const auto& [n, s] : symbols) EXPECT_EQ(field(n, Convention_Schoenflies), rt::fit(s, 6)) << n;
}

TEST_F(ConventionTable, FillKeepsStorageAndRemoveReleases) {
  const std::string* storage = Convention_Table.data();
  const rt::Array<CONVENTION_RECORD_TYPE, 1> first = Convention_Table;
  Convention_Table(70) = "changed";
  Fill_Convention_Table();
  EXPECT_EQ(Convention_Table.data(), storage);
  EXPECT_EQ(Convention_Table, first);
  Remove_Convention_Table();
  EXPECT_FALSE(Convention_Table.allocated());
  Fill_Convention_Table();
  EXPECT_EQ(Convention_Table, first);
}

}  // namespace
}  // namespace zorl
