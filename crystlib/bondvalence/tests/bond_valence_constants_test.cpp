// The anion list, the anion radii and the reference texts against their
// published rows (one transcription, no second source).
#include <gtest/gtest.h>

#include <stdexcept>

#include "bv_fixtures.h"
#include "crystlib/bondvalence/zorl_bond_valence_data.h"
#include "runtime/text.h"

namespace zorl {
namespace {

using bv_test::fixture_rows;

TEST(BondValenceConstants, AnionsAndRadiiInColumnOrder) {
  const auto rows = fixture_rows("anions.txt");
  ASSERT_EQ(rows.size(), 14u);
  for (const auto& r : rows) {
    const int k = bv_test::i32(r[0]);
    const std::string symbol = bv_test::unquote(r[1]);
    ASSERT_EQ(symbol.size(), 4u);
    EXPECT_EQ(BV_Anion_Symbols(k), symbol) << k;
    EXPECT_EQ(BV_Anion_Radii(k), bv_test::f32(r[2])) << symbol;
    EXPECT_EQ(BV_Anion_Index(symbol), k) << symbol;
  }
}

TEST(BondValenceConstants, AnionSearchIgnoresTrailingBlanksOnly) {
  struct Case {
    const char* key;
    int index;
  } cases[] = {{"O-2", 1}, {"O-2 ", 1}, {"O-1", 13}, {"SE-1", 14}, {"H-1", 12},
               {"H-1      ", 12}, {"o-2", 0}, {" O-2", 0}, {"OX-2", 0},
               {"CL-2", 0}, {"O-", 0}, {"", 0}, {"SE-1X", 0}};
  for (const Case& c : cases) EXPECT_EQ(BV_Anion_Index(c.key), c.index) << '"' << c.key << '"';
}

TEST(BondValenceConstants, ReferenceZeroIsTheUserEntry) {
  EXPECT_EQ(BV_References.lbound(), 0);
  EXPECT_EQ(BV_References.ubound(), 35);
  EXPECT_EQ(BV_Reference_Text(0), "Unknown  (provided by the user)");
  const std::string line = "   => Reference: " + BV_Reference_Text(0);
  EXPECT_EQ(line.substr(line.size() - 5), "user)");
  EXPECT_EQ(BV_Reference_Text(36), BV_Reference_Text(0));
  EXPECT_EQ(BV_Reference_Text(-1), BV_Reference_Text(0));
}

TEST(BondValenceConstants, OlderBuildReferencesEndAt32) {
  EXPECT_EQ(BV_References_Brovenix32.lbound(), 0);
  EXPECT_EQ(BV_References_Brovenix32.ubound(), 32);
  EXPECT_EQ(BV_References_Brovenix32(0), "Unknown");
  for (int i = 1; i <= 32; ++i) EXPECT_EQ(BV_References_Brovenix32(i), BV_References(i)) << i;
#ifdef RT_BOUNDS_CHECK
  // Past its end the older list has no entry, though the newer one goes on.
  for (int i : {-1, 33, 35}) EXPECT_THROW(BV_References_Brovenix32(i), std::out_of_range) << i;
#endif
}

// Every published fact of a reference (year, source, volume, pages, remark)
// stands in its text, in that order; no text is longer than its field.
TEST(BondValenceConstants, ReferenceTextsCarryYearSourceVolumeAndPages) {
  const auto rows = fixture_rows("refs.txt");
  ASSERT_EQ(rows.size(), 35u);
  for (const auto& r : rows) {
    const int i = bv_test::i32(r[0]);
    const std::string text = BV_Reference_Text(i);
    EXPECT_LE(BV_References(i).size(), 80u) << i;
    EXPECT_FALSE(text.empty()) << i;
    if (r[2] == "private communication") {
      EXPECT_NE(rt::index(text, "Private communication"), 0) << text;
      continue;
    }
    std::vector<std::string> facts;
    // Two sources in one entry are written one after the other.
    auto years = bv_test::split(r[1], ";"), journals = bv_test::split(r[2], ";"),
         volumes = bv_test::split(r[3], ";"), pages = bv_test::split(r[4], ";");
    for (size_t s = 0; s < years.size(); ++s) {
      std::string journal = journals[s];
      const size_t note = journal.find(" (edited volume)");
      if (note != std::string::npos) journal.erase(note);
      facts.insert(facts.end(), {years[s], journal, volumes[s], pages[s]});
    }
    if (r[5].size() > 2 && r[5].front() == '"') facts.push_back(bv_test::unquote(r[5]));
    size_t from = 0;
    for (const std::string& fact : facts) {
      const size_t at = text.find(fact, from);
      ASSERT_NE(at, std::string::npos) << "reference " << i << " lacks \"" << fact << "\": " << text;
      from = at + fact.size();
    }
  }
}

}  // namespace
}  // namespace zorl
