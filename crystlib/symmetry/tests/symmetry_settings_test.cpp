// Set_SpaceGroup for every tabulated setting, built by Hermann-Mauguin
// symbol, by Hall symbol and by number, against the operator sets and
// classes cctbx gives for the same setting.
#include "crystlib/symmetry/tests/symmetry_reference.h"
#include "crystlib/tables/zorl_spacegroup_tables.h"

namespace symmetry_test {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_symmetry_module();
    Fill_Setting_Table();
    ASSERT_EQ(reference().settings.size(), 612u) << "reference fixture missing or incomplete";
  }
  // Builds every record's group through `build` and reports the records
  // whose group differs from the reference of record `expected(k)`.
  template <class Build, class Expected>
  void check_all(const char* route, Build build, Expected expected) {
    int failures = 0;
    for (int k = 1; k <= Num_Setting_Records; ++k) {
      SPACE_GROUP_TYPE g;
      build(k, g);
      const int e = expected(k);
      if (e == 0) continue;
      std::string diff = Symmetry_Error ? " error '" + rt::trim(Symmetry_Error_Message) + "'" : std::string();
      if (diff.empty()) diff = compare_group(g, reference().settings.at(e));
      if (!diff.empty() && ++failures <= 40)
        ADD_FAILURE() << route << " record " << k << " '" << rt::trim(Setting_Table(k).HM_Symbol) << "' / '"
                      << rt::trim(Setting_Table(k).Hall_Symbol) << "':" << diff;
    }
    EXPECT_EQ(failures, 0) << route;
  }
};

TEST_F(SettingsTest, EverySettingFromItsHallSymbol) {
  check_all(
      "Hall",
      [](int k, SPACE_GROUP_TYPE& g) {
        Set_SpaceGroup(rt::trim(Setting_Table(k).Hall_Symbol), g, nullptr, std::nullopt, "HAL");
      },
      [](int k) { return k; });
}

TEST_F(SettingsTest, EverySettingFromItsHallSymbolInAutomaticMode) {
  check_all(
      "Hall (automatic)",
      [](int k, SPACE_GROUP_TYPE& g) { Set_SpaceGroup(rt::trim(Setting_Table(k).Hall_Symbol), g); },
      // A Hall symbol that is also a Hermann-Mauguin symbol ("P 2") is read
      // as the latter in automatic mode.
      [](int k) {
        for (int r = 1; r <= Num_Setting_Records; ++r)
          if (rt::same(Setting_Table(r).HM_Symbol, rt::upper(Setting_Table(k).Hall_Symbol))) return 0;
        return k;
      });
}

TEST_F(SettingsTest, EverySettingFromItsHermannMauguinSymbol) {
  check_all(
      "Hermann-Mauguin",
      [](int k, SPACE_GROUP_TYPE& g) { Set_SpaceGroup(rt::trim(Setting_Table(k).HM_Symbol), g); },
      [](int k) { return k; });
}

TEST_F(SettingsTest, EverySettingFromItsHermannMauguinSymbolInHmsMode) {
  check_all(
      "Hermann-Mauguin (mode HMS)",
      [](int k, SPACE_GROUP_TYPE& g) {
        Set_SpaceGroup(rt::trim(Setting_Table(k).HM_Symbol), g, nullptr, std::nullopt, "HMS");
      },
      // Also the seven settings whose symbols the rules of the symbol
      // reader place at another origin: both modes build them through their
      // Hall symbols.
      [](int k) { return k; });
}

// A bare number gives the first record of the number, or the one after it
// when the first carries a setting suffix (origin choice 2, hexagonal axes);
// ":1" gives the first and ":2" the second of a pair.
TEST_F(SettingsTest, EveryNumberWithItsSettingSuffixes) {
  int failures = 0;
  for (int n = 1; n <= 230; ++n) {
    int first = 0;
    for (int k = Num_Setting_Records; k >= 1; --k)
      if (Setting_Table(k).Number == n) first = k;
    const bool pair = rt::index(Setting_Table(first).HM_Symbol, ":") > 0;
    std::vector<std::pair<std::string, int>> cases{{std::to_string(n), pair ? first + 1 : first}};
    if (pair) {
      cases.push_back({std::to_string(n) + ":1", first});
      cases.push_back({std::to_string(n) + ":2", first + 1});
    }
    for (const auto& [text, record] : cases) {
      SPACE_GROUP_TYPE g;
      Set_SpaceGroup(text, g);
      std::string diff = Symmetry_Error ? " error " + rt::trim(Symmetry_Error_Message) : compare_group(g, reference().settings.at(record));
      if (!Symmetry_Error && !rt::same(g.Hall_Symbol, Setting_Table(record).Hall_Symbol))
        diff += " Hall symbol " + g.Hall_Symbol;
      if (!diff.empty() && ++failures <= 20) ADD_FAILURE() << "number '" << text << "':" << diff;
    }
  }
  EXPECT_EQ(failures, 0);
}

// Mode ITC with ":1" gives origin choice 1, built from its Hall symbol.
TEST_F(SettingsTest, OriginChoiceOneByNumberInModeItc) {
  int pairs = 0;
  for (int k = 1; k < Num_Setting_Records; ++k) {
    // The first record of a number with two origin choices.
    if (rt::index(Setting_Table(k).HM_Symbol, ":1") == 0) continue;
    if (k > 1 && Setting_Table(k - 1).Number == Setting_Table(k).Number) continue;
    ++pairs;
    SPACE_GROUP_TYPE g;
    const std::string text = std::to_string(Setting_Table(k).Number) + ":1";
    Set_SpaceGroup(text, g, nullptr, std::nullopt, "ITC");
    EXPECT_EQ(compare_group(g, reference().settings.at(k)), "") << text;
    EXPECT_TRUE(rt::same(g.Hall_Symbol, Setting_Table(k).Hall_Symbol)) << text;
  }
  EXPECT_EQ(pairs, 24);
}

TEST_F(SettingsTest, EveryStandardSettingFromTheGeneratorTable) {
  int failures = 0;
  for (int n = 1; n <= 230; ++n) {
    SPACE_GROUP_TYPE g;
    Set_SpaceGroup(std::to_string(n), g, nullptr, std::nullopt, "ITC");
    // The record the number selects: the second of a pair (origin choice 2,
    // hexagonal axes), else the only one.
    int first = 0;
    for (int k = Num_Setting_Records; k >= 1; --k)
      if (Setting_Table(k).Number == n) first = k;
    const int record = rt::index(Setting_Table(first).HM_Symbol, ":") > 0 ? first + 1 : first;
    const std::string diff =
        Symmetry_Error ? " error " + rt::trim(Symmetry_Error_Message) : compare_group(g, reference().settings.at(record));
    if (!diff.empty() && ++failures <= 20) ADD_FAILURE() << "ITC " << n << ":" << diff;
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace symmetry_test
