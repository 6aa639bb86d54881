// The setting table against the settings list and records in tests/fixtures
// (the one transcription of the published table, which the generator reads
// too; spacegroup_reference_test.cpp checks the table against spglib and
// cctbx), the invariants its callers rely on, the look-ups
// they make, and the fill/remove life cycle.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "crystlib/tables/tests/fixture_rows.h"
#include "crystlib/tables/zorl_spacegroup_tables.h"
#include "runtime/text.h"

namespace zorl {
namespace {

using test::read_fixture;

// Each test starts with the shared tables reset and only the setting table filled, and resets them
// afterwards, so nothing carries over between tests. Fixture rows check the stored fields, while
// loops over all records check the order and repetition that the searches depend on. The three
// searches scan from position 1, return the first match as a 1-based position, and give 0 when
// nothing matches. The last tests damage, refill and remove tables to check when storage is kept
// or released.
class SettingTable : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_spacegroup_tables();
    Fill_Setting_Table();
  }
  void TearDown() override { reset_spacegroup_tables(); }
};

// The three searches of the callers, as they make them.
int find_by_symbol(const std::string& request) {
  // Table symbols are blank-padded to 12 characters and compared whole, so the key needs the same
  // width: "p 21/c" becomes "P 21/C" and six blanks. Characters past the twelfth are ignored.
  const std::string key = rt::sub(rt::fit(rt::upper(request), 20), 1, 12);
  for (int i = 1; i <= Num_Setting_Records; ++i)
    if (Setting_Table(i).HM_Symbol == key) return i;
  return 0;
}

int find_by_hall(const std::string& request) {
  const std::string key = rt::sub(rt::fit(rt::upper(request), 20), 1, 16);
  // Hall symbols are stored in mixed case, such as "-P 2ybc", so the table side is raised to upper
  // case as well as the key.
  for (int i = 1; i <= Num_Setting_Records; ++i)
    if (rt::upper(Setting_Table(i).Hall_Symbol) == key) return i;
  return 0;
}

int find_by_number(int number, bool origin_choice_1 = false) {
  for (int i = 1; i <= Num_Setting_Records; ++i) {
    if (Setting_Table(i).Number != number) continue;
    // A colon in the first symbol of a group means a second choice follows directly. Group 48
    // starts at 283, so the default answer is 284 and origin_choice_1 gives 283.
    if (rt::index(Setting_Table(i).HM_Symbol, ":") > 0 && !origin_choice_1) return i + 1;
    return i;
  }
  return 0;
}

std::array<int32_t, 6> limits_of(const SETTING_RECORD_TYPE& r) {
  return {r.Asym_Limits(1, 1), r.Asym_Limits(2, 1), r.Asym_Limits(3, 1),
          r.Asym_Limits(1, 2), r.Asym_Limits(2, 2), r.Asym_Limits(3, 2)};
}

TEST_F(SettingTable, EveryPositionHasItsNumberSymbolAndCode) {
  const auto rows = read_fixture("setting_list.txt");
  ASSERT_EQ(rows.size(), 612u);
  ASSERT_EQ(Setting_Table.lbound(), 1);
  ASSERT_EQ(Setting_Table.ubound(), 612);
  for (const auto& row : rows) {
    const int pos = std::stoi(row[0]);
    SCOPED_TRACE("position " + row[0]);
    const SETTING_RECORD_TYPE& r = Setting_Table(pos);
    EXPECT_EQ(r.Number, std::stoi(row[1]));
    EXPECT_EQ(r.HM_Symbol, rt::fit(row[2], 12));
    EXPECT_EQ(r.Setting_Choice, rt::fit(row[3], 5));
    EXPECT_EQ(r.Hall_Symbol.size(), 16u);
  }
}

// Only these 63 positions have their Hall symbol text, indices and limits compared with a fixture;
// the preceding test checks just the length of the Hall symbol.
TEST_F(SettingTable, RecordsMatchInEveryField) {
  const auto rows = read_fixture("setting_records.txt");
  ASSERT_EQ(rows.size(), 63u);
  for (const auto& row : rows) {
    const int pos = std::stoi(row[1]);
    SCOPED_TRACE("position " + row[1]);
    const SETTING_RECORD_TYPE& r = Setting_Table(pos);
    EXPECT_EQ(r.Number, std::stoi(row[2]));
    EXPECT_EQ(r.HM_Symbol, rt::fit(row[3], 12));
    EXPECT_EQ(r.Hall_Symbol, rt::fit(row[4], 16));
    EXPECT_EQ(r.Laue_Index, std::stoi(row[5]));
    EXPECT_EQ(r.Point_Group_Index, std::stoi(row[6]));
    // A "-" in the fixture means that the row gives no limits, so only the other fields are
    // compared.
    if (row[7] != "-") {
      std::istringstream in(row[7]);
      std::array<int32_t, 6> want{};
      for (auto& v : want) in >> v;
      EXPECT_EQ(limits_of(r), want);
    }
    EXPECT_EQ(r.Setting_Choice, rt::fit(row[8], 5));
  }
}

TEST_F(SettingTable, InvariantsTheCallersRelyOn) {
  int previous = 0;
  for (int i = 1; i <= Num_Setting_Records; ++i) {
    const SETTING_RECORD_TYPE& r = Setting_Table(i);
    SCOPED_TRACE(i);
    // Starting from 0, steps of at most one that end at 230 leave no group number out and keep the
    // records of a group together.
    EXPECT_GE(r.Number, previous);
    EXPECT_LE(r.Number, previous + 1);
    previous = r.Number;
    EXPECT_GE(r.Laue_Index, 1);
    EXPECT_LE(r.Laue_Index, 14);
    EXPECT_GE(r.Point_Group_Index, 1);
    EXPECT_LE(r.Point_Group_Index, 39);
    for (int k = 1; k <= 3; ++k) EXPECT_LT(r.Asym_Limits(k, 1), r.Asym_Limits(k, 2));
    // Laue classes 6 and 7 only on rhombohedral axes
    EXPECT_EQ(r.Laue_Index == 6 || r.Laue_Index == 7, rt::trim(r.Setting_Choice) == "R");
    // the symbol occurs once, except the repeat at position 113
    for (int j = i + 1; j <= Num_Setting_Records; ++j) {
      // Symbols must be unique because a search by symbol stops at the first match. This loop
      // permits the pair 111 and 113 but does not demand it.
      if (r.HM_Symbol == Setting_Table(j).HM_Symbol) {
        EXPECT_TRUE(i == 111 && j == 113) << j;
      }
    }
  }
  EXPECT_EQ(previous, 230);
  // positions by crystal system
  EXPECT_EQ(Setting_Table(14).Number, 2);
  EXPECT_EQ(Setting_Table(162).Number, 15);
  EXPECT_EQ(Setting_Table(409).Number, 74);
  EXPECT_EQ(Setting_Table(494).Number, 142);
  EXPECT_EQ(Setting_Table(526).Number, 167);
  EXPECT_EQ(Setting_Table(553).Number, 194);
  EXPECT_EQ(Setting_Table(554).Number, 195);
  // Here the repeat is required, and for the whole record rather than the symbol alone.
  EXPECT_EQ(Setting_Table(113), Setting_Table(111));
}

TEST_F(SettingTable, AliasRecordsRepeatTheRecordBefore) {
  // short monoclinic symbols and the cubic symbols without the bar
  int aliases = 0;
  // The loop starts at 2 because each candidate is compared with an earlier record.
  for (int i = 2; i <= Num_Setting_Records; ++i) {
    const SETTING_RECORD_TYPE& r = Setting_Table(i);
    const std::string hm = rt::trim(r.HM_Symbol);
    // One blank marks a short symbol: "P 21/C" has one, "P 1 21/C 1" has three. Positions 96, 110
    // and 128 are exempt from the rule.
    const bool short_monoclinic = r.Number >= 3 && r.Number <= 15 &&
                                  std::count(hm.begin(), hm.end(), ' ') == 1 && i != 96 && i != 110 &&
                                  i != 128;
    // The number of the record before must agree, otherwise the first record of a group would
    // count as an alias. Position 554 opens group 195 after 194 and is passed over.
    const bool old_cubic = r.Number >= 195 && hm.find('-') == std::string::npos &&
                           Setting_Table(i - 1).Number == r.Number;
    if (!short_monoclinic && !old_cubic && i != 113) continue;
    SCOPED_TRACE(i);
    ++aliases;
    SETTING_RECORD_TYPE expected = Setting_Table(i - (i == 113 ? 2 : 1));
    // With the symbol taken over, the comparison covers every other field.
    expected.HM_Symbol = r.HM_Symbol;
    EXPECT_EQ(r, expected);
  }
  // The fixed count catches a selection that silently skips aliases or takes in extra records.
  EXPECT_EQ(aliases, 53);
}

TEST_F(SettingTable, LookupsFindTheTabulatedPositions) {
  EXPECT_EQ(find_by_symbol("P 21/C"), 126);
  EXPECT_EQ(find_by_symbol("p 21/c"), 126);
  // Blanks inside a symbol are significant, so leaving one out finds nothing.
  EXPECT_EQ(find_by_symbol("P21/C"), 0);
  SETTING_RECORD_TYPE full = Setting_Table(125);
  full.HM_Symbol = Setting_Table(126).HM_Symbol;
  EXPECT_EQ(Setting_Table(126), full);
  EXPECT_EQ(Setting_Table(126).Hall_Symbol, rt::fit("-P 2ybc", 16));

  EXPECT_EQ(find_by_number(48), 284);
  EXPECT_EQ(find_by_number(48, true), 283);
  EXPECT_EQ(find_by_number(3), 15);
  EXPECT_EQ(find_by_number(146), 498);
  EXPECT_EQ(find_by_number(227), 604);
  // Aliases stand after the full symbol, so a search by number reaches the full one first.
  EXPECT_EQ(Setting_Table(find_by_number(14)).HM_Symbol, rt::fit("P 1 21/C 1", 12));
  EXPECT_EQ(Setting_Table(find_by_number(227)).HM_Symbol, rt::fit("F D -3 M", 12));

  EXPECT_EQ(find_by_symbol("R 3:R"), 499);
  EXPECT_EQ(find_by_symbol("B A M B"), 375);
  EXPECT_EQ(find_by_symbol("B B M B"), 0);
  EXPECT_EQ(find_by_hall("-I 2 2ab"), 398);
  EXPECT_EQ(find_by_hall("-I 2 2c"), 0);
  EXPECT_EQ(find_by_hall("C 2 2 -1bc"), 382);
  EXPECT_EQ(find_by_symbol("P M 3 M"), 590);
  SETTING_RECORD_TYPE bar = Setting_Table(589);
  bar.HM_Symbol = Setting_Table(590).HM_Symbol;
  EXPECT_EQ(Setting_Table(590), bar);

  // no search stops at the repeated record 113
  EXPECT_EQ(find_by_symbol("P 1 2/C 1"), 111);
  EXPECT_EQ(find_by_hall(Setting_Table(113).Hall_Symbol), 111);
  EXPECT_EQ(find_by_number(13), 111);

  // the longest texts fill their fields exactly
  EXPECT_EQ(Setting_Table(491).HM_Symbol, "I 41/A M D:1");
  // This text has all 16 characters and needs no padding, unlike the six-character symbol checked
  // next.
  EXPECT_EQ(Setting_Table(find_by_symbol("P 32 1 2")).Hall_Symbol, "P 32 2c (0 0 -1)");
  EXPECT_EQ(Setting_Table(find_by_symbol("P 3 2 1")).Hall_Symbol, rt::fit("P 3 2\"", 16));
}

TEST_F(SettingTable, FillAllocatesOnceAndRewritesEveryRecord) {
  const SETTING_RECORD_TYPE* storage = Setting_Table.data();
  const rt::Array<SETTING_RECORD_TYPE, 1> first = Setting_Table;
  Setting_Table(347).Number = 0;
  Setting_Table(347).HM_Symbol = "garbage";
  // This is the last limit of the last record, so a refill that stops early would be noticed.
  Setting_Table(612).Asym_Limits(3, 2) = -1;
  Fill_Setting_Table();
  // An unchanged address shows that the refill wrote into the existing allocation.
  EXPECT_EQ(Setting_Table.data(), storage);
  EXPECT_EQ(Setting_Table, first);

  Remove_Setting_Table();
  EXPECT_FALSE(Setting_Table.allocated());
  Remove_Setting_Table();  // a second removal does nothing
  EXPECT_FALSE(Setting_Table.allocated());
  Fill_Setting_Table();
  EXPECT_TRUE(Setting_Table.allocated());
  // After a removal the contents must match again, but the address is not compared, since new
  // storage may lie elsewhere.
  EXPECT_EQ(Setting_Table, first);
}

TEST_F(SettingTable, RemoversOfTheOtherTables) {
  // The fixture fills only the setting table, so these two need filling before their removal can
  // show anything.
  Fill_Convention_Table();
  Fill_Wyckoff_Table();
  Remove_Convention_Table();
  Remove_Wyckoff_Table();
  EXPECT_FALSE(Convention_Table.allocated());
  EXPECT_FALSE(Wyckoff_Table.allocated());
  EXPECT_TRUE(Setting_Table.allocated());
  Remove_Convention_Table();
  Remove_Wyckoff_Table();
  EXPECT_FALSE(Convention_Table.allocated());
  EXPECT_FALSE(Wyckoff_Table.allocated());
}

}  // namespace
}  // namespace zorl
