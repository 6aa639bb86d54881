// The Wyckoff table against the rows in tests/fixtures (symbol and number of
// orbits of all 273) and quoted orbit texts, the form of every text, the
// symbol look-up of its reader, and the fill/remove life cycle.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "crystlib/tables/tests/fixture_rows.h"
#include "crystlib/tables/zorl_spacegroup_tables.h"
#include "runtime/text.h"

namespace zorl {
namespace {

using test::read_fixture;

class WyckoffTable : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_spacegroup_tables();
    Fill_Wyckoff_Table();
  }
  void TearDown() override { reset_spacegroup_tables(); }
};

// The reader's look-up: first 12 characters of the group's symbol, case
// distinct, trailing blanks equal.
int find_row(const std::string& symbol) {
  const std::string key = rt::fit(symbol, 12);
  for (int k = 1; k <= Num_Wyckoff_Records; ++k)
    if (Wyckoff_Table(k).Symbol == key) return k;
  return 0;
}

TEST_F(WyckoffTable, EveryRowsSymbolAndOrbitCount) {
  const auto rows = read_fixture("wyckoff_rows.txt");
  ASSERT_EQ(rows.size(), 273u);
  ASSERT_EQ(Wyckoff_Table.ubound(), 273);
  Fill_Setting_Table();
  for (const auto& row : rows) {
    const int k = std::stoi(row[0]);
    SCOPED_TRACE(row[2]);
    const WYCKOFF_TABLE_TYPE& w = Wyckoff_Table(k);
    EXPECT_EQ(w.Symbol, rt::fit(row[2], 12));
    EXPECT_EQ(w.Num_Orbits, std::stoi(row[3]));
    for (int j = 1; j <= Max_Wyckoff_Orbits; ++j) {
      ASSERT_EQ(w.Orbits(j).size(), 15u);
      EXPECT_EQ(rt::len_trim(w.Orbits(j)) > 0, j <= w.Num_Orbits) << j;
    }
    // the symbol is written as the setting table writes the same setting
    bool in_setting_table = false;
    for (int i = 1; i <= Num_Setting_Records && !in_setting_table; ++i)
      in_setting_table = Setting_Table(i).HM_Symbol == w.Symbol && Setting_Table(i).Number == std::stoi(row[1]);
    EXPECT_TRUE(in_setting_table);
    EXPECT_EQ(find_row(row[2]), k);  // symbols are unique
  }
}

TEST_F(WyckoffTable, QuotedOrbitTexts) {
  int checked = 0;
  for (const auto& row : read_fixture("wyckoff_texts.txt")) {
    const int k = find_row(row[1]);
    ASSERT_GT(k, 0) << row[1];
    const WYCKOFF_TABLE_TYPE& w = Wyckoff_Table(k);
    SCOPED_TRACE(row[1]);
    if (row[0] == "FULL") {
      std::vector<std::string> texts;
      std::stringstream ss(row[2]);
      for (std::string t; std::getline(ss, t, ';');) texts.push_back(t);
      ASSERT_EQ(w.Num_Orbits, static_cast<int>(texts.size()));
      for (size_t j = 0; j < texts.size(); ++j, ++checked)
        EXPECT_EQ(w.Orbits(j + 1), rt::fit(texts[j], 15)) << "letter " << char('a' + j);
    } else if (row[0] == "AT") {
      EXPECT_EQ(w.Orbits(row[2][0] - 'a' + 1), rt::fit(row[3], 15)) << "letter " << row[2];
      ++checked;
    }
  }
  EXPECT_EQ(checked, 132);  // every quoted text of the fixture was compared
}

// A constant in lowest terms in [0,1), or one letter with an optional "-"
// or coefficient 2 and an optional "+1/2" or "+1/4".
bool canonical_component(std::string c) {
  static const std::set<std::string> constants = {"0",   "1/2", "1/3", "2/3", "1/4", "3/4",
                                                  "1/6", "5/6", "1/8", "3/8", "5/8", "7/8"};
  if (constants.count(c)) return true;
  for (const char* tail : {"+1/2", "+1/4"})
    if (c.size() > 4 && c.ends_with(tail)) c.resize(c.size() - 4);
  if (c.starts_with("-")) c.erase(0, 1);
  if (c.starts_with("2")) c.erase(0, 1);
  return c == "x" || c == "y" || c == "z";
}

TEST_F(WyckoffTable, EveryTextInTheCanonicalForm) {
  for (int k = 1; k <= Num_Wyckoff_Records; ++k) {
    const WYCKOFF_TABLE_TYPE& w = Wyckoff_Table(k);
    for (int j = 1; j <= w.Num_Orbits; ++j) {
      const std::string text = rt::trim(w.Orbits(j));
      SCOPED_TRACE(rt::trim(w.Symbol) + " " + text);
      EXPECT_LE(text.size(), 12u);
      std::vector<std::string> parts;
      std::stringstream ss(text);
      for (std::string t; std::getline(ss, t, ',');) parts.push_back(t);
      ASSERT_EQ(parts.size(), 3u);
      for (int c = 0; c < 3; ++c) {
        EXPECT_TRUE(canonical_component(parts[c])) << parts[c];
        // x anywhere, y only second or third, z only third
        if (parts[c].find('y') != std::string::npos) {
          EXPECT_GE(c, 1);
        }
        if (parts[c].find('z') != std::string::npos) {
          EXPECT_EQ(c, 2);
        }
      }
    }
  }
}

TEST_F(WyckoffTable, LookupBySymbol) {
  EXPECT_EQ(Wyckoff_Table(find_row("P 1")).Num_Orbits, 0);
  EXPECT_EQ(Wyckoff_Table(find_row("P M M M")).Num_Orbits, 26);
  const int origin1 = find_row("P 42/N B C:1");
  const int origin2 = find_row("P 42/N B C");
  ASSERT_GT(origin1, 0);
  EXPECT_EQ(origin2, origin1 + 1);
  EXPECT_EQ(Wyckoff_Table(origin1).Symbol, "P 42/N B C:1");
  EXPECT_EQ(Wyckoff_Table(origin1).Num_Orbits, 10);
  EXPECT_EQ(Wyckoff_Table(origin2).Num_Orbits, 10);
  EXPECT_EQ(Wyckoff_Table(find_row("C 2/C")).Num_Orbits, 5);
  for (const char* none : {"C 1 2/C 1", "p m m m", "P 1 2 1", "P M 3", "F D 3 M", "C 4 2 21", "F 4/M M M",
                           "P N N N:2", "R 3:H"})
    EXPECT_EQ(find_row(none), 0) << none;
}

TEST_F(WyckoffTable, FillKeepsStorageAndRemoveReleases) {
  const WYCKOFF_TABLE_TYPE* storage = Wyckoff_Table.data();
  const rt::Array<WYCKOFF_TABLE_TYPE, 1> first = Wyckoff_Table;
  Wyckoff_Table(47).Num_Orbits = 0;
  Wyckoff_Table(47).Orbits(26) = "x";
  Fill_Wyckoff_Table();
  EXPECT_EQ(Wyckoff_Table.data(), storage);
  EXPECT_EQ(Wyckoff_Table, first);
  Remove_Wyckoff_Table();
  EXPECT_FALSE(Wyckoff_Table.allocated());
  Fill_Wyckoff_Table();
  EXPECT_EQ(Wyckoff_Table, first);
}

}  // namespace
}  // namespace zorl
