// Space-group symbols as users write them (compact, full, with e glides or
// underscores, Hall symbols of other programs) against spglib's operator
// sets (fixtures/symbol_reference.txt, written once by
// scripts/references/make-symbol-reference), and the symbols that must be refused.
#include "crystlib/symmetry/tests/symmetry_reference.h"
#include "crystlib/tables/zorl_spacegroup_tables.h"

namespace symmetry_test {
namespace {

struct Spglib_Setting {
  int number = 0;
  std::string hall;
  std::vector<Op_Key> ops;
};
struct Spglib_Reference {
  std::map<int, Spglib_Setting> settings;
  std::vector<std::pair<std::string, int>> symbols;
};

const Spglib_Reference& spglib_reference() {
  static const Spglib_Reference data = [] {
    Spglib_Reference r;
    read_fixture("symbol_reference.txt", [&](const std::string& kind, const std::vector<std::string>& f) {
      if (kind == "hall") {
        Spglib_Setting s;
        s.number = std::stoi(f[1]);
        s.hall = f[2];
        s.ops = read_op_keys(f[3]);
        r.settings[std::stoi(f[0])] = s;
      } else if (kind == "symbol") {
        r.symbols.emplace_back(f[0], std::stoi(f[1]));
      }
    });
    return r;
  }();
  return data;
}

class SymbolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_symmetry_module();
    Fill_Setting_Table();
    ASSERT_EQ(spglib_reference().settings.size(), 530u) << "spglib fixture missing or incomplete";
  }
  // Differences of a built group from spglib's setting h (empty when none).
  static std::string against(const SPACE_GROUP_TYPE& g, int h) {
    const Spglib_Setting& s = spglib_reference().settings.at(h);
    if (Symmetry_Error) return " error '" + rt::trim(Symmetry_Error_Message) + "'";
    std::string d;
    if (op_keys(g) != s.ops) d += " operators differ (" + std::to_string(g.Multiplicity) + " built);";
    if (g.Number != s.number) d += " number " + std::to_string(g.Number) + " != " + std::to_string(s.number) + ";";
    return d;
  }
};

// Full and compact symbols, with and without underscores, with e glides,
// with origin and axes suffixes: each names the setting spglib gives it.
TEST_F(SymbolsTest, EveryHermannMauguinSpellingGivesSpglibsGroup) {
  // Two spellings that the table does not hold as spglib does: the setting
  // of No. 66 that spglib writes "B b m b" is "B A M B" in the table, and of
  // the two settings of "B b e b" (axes bca and a-cb, origin choice 2)
  // spglib spells the first "B b c b", so its "B b e b" names the second
  // while the library takes the first.
  const std::vector<std::string> spelled_otherwise{"B 2/b 2/m 2/b", "Bbmb", "Bbeb:2"};
  int failures = 0;
  for (const auto& [text, h] : spglib_reference().symbols) {
    if (std::find(spelled_otherwise.begin(), spelled_otherwise.end(), text) != spelled_otherwise.end()) continue;
    SPACE_GROUP_TYPE g;
    Set_SpaceGroup(text, g);
    const std::string diff = against(g, h);
    if (!diff.empty() && ++failures <= 30) ADD_FAILURE() << "'" << text << "' (spglib " << h << "):" << diff;
  }
  EXPECT_EQ(failures, 0);
  EXPECT_GT(spglib_reference().symbols.size(), 1000u);
}

// spglib's Hall symbols, some spelled unlike the table's ("-I 2 2c"), give
// its operators and the table record that holds them.
TEST_F(SymbolsTest, EverySpglibHallSymbolGivesItsGroupAndRecord) {
  int failures = 0;
  for (const auto& [h, s] : spglib_reference().settings) {
    for (const bool automatic : {false, true}) {
      SPACE_GROUP_TYPE g;
      if (automatic)
        Set_SpaceGroup(s.hall, g);
      else
        Set_SpaceGroup(s.hall, g, nullptr, std::nullopt, "HAL");
      std::string diff = against(g, h);
      // In automatic mode a Hall symbol that is also a Hermann-Mauguin
      // symbol of the table ("P 4", "P 2") is read as the latter.
      if (automatic && !diff.empty()) {
        Set_SpaceGroup(s.hall, g, nullptr, std::nullopt, "HMS");
        if (!Symmetry_Error) diff.clear();
      }
      if (!diff.empty() && ++failures <= 30)
        ADD_FAILURE() << (automatic ? "automatic " : "HAL ") << "'" << s.hall << "':" << diff;
    }
  }
  EXPECT_EQ(failures, 0);
  SPACE_GROUP_TYPE g;
  Set_SpaceGroup("-I 2 2c", g);
  ASSERT_FALSE(Symmetry_Error);
  EXPECT_EQ(g.Number, 72);
  EXPECT_EQ(rt::trim(g.HM_Symbol), "I b a m");
  EXPECT_GT(g.Wyckoff_Info.Num_Orbits, 0);
}

// Symbols that users type, with the table record they name.
TEST_F(SymbolsTest, CompactFullAndEGlideSymbols) {
  const std::pair<const char*, const char*> cases[] = {
      {"Fm-3m", "F M -3 M"},        {"F m -3 m", "F M -3 M"},       {"fm-3m", "F M -3 M"},
      {"P63/mmc", "P 63/M M C"},    {"P 63/m m c", "P 63/M M C"},   {"P21/c", "P 21/C"},
      {"P 2_1/c", "P 21/C"},        {"Cm", "C M"},                  {"P 2/m 2/m 2/m", "P M M M"},
      {"R -3 2/m", "R -3 M"},       {"P 4/m 2/m 2/m", "P 4/M M M"}, {"F 4_1/d -3 2/m", "F D -3 M"},
      {"Fd-3m:1", "F D -3 M:1"},    {"P 21/b 21/c 21/a", "P B C A"}, {"P-31m", "P -3 1 M"},
      {"A e m 2", "A B M 2"},       {"C m c e", "C M C A"},         {"Cmme", "C M M A"},
      {"C c c e", "C C C A"},       {"Ccce:1", "C C C A:1"},        {"A e a 2", "A B A 2"},
      {"B b e b", "B B C B"},       {"I 41/a m d:1", "I 41/A M D:1"}, {"R3:R", "R 3:R"},
  };
  for (const auto& [text, record] : cases) {
    SPACE_GROUP_TYPE g;
    Set_SpaceGroup(text, g);
    int k = 0;
    for (int r = 1; r <= Num_Setting_Records && k == 0; ++r)
      if (rt::same(Setting_Table(r).HM_Symbol, record)) k = r;
    ASSERT_GT(k, 0) << record;
    EXPECT_EQ(compare_group(g, reference().settings.at(k)), "") << text;
  }
}

// What cannot be read is an error naming the symbol, and no group.
TEST_F(SymbolsTest, SymbolsThatAreRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"P21c", " Hall symbol 'P21C': the first token is no lattice letter"},
      {"P mn m", " Hall symbol 'P MN M': 'MN' has no rotation order 1, 2, 3, 4 or 6"},
      {"P 2 2x 2z", " 'P 2 2x 2z' give no space group: repeated operators"},
      {"-P 2 -1", " Hall symbol '-P 2 -1': the inversion is given twice"},
      {"P 2 -1 2", " Hall symbol 'P 2 -1 2': '2' after the inversion token"},
      {"P 2q", " Hall symbol 'P 2Q': cannot read 'Q' in '2Q'"},
      {"P 33", " Hall symbol 'P 33': cannot read '3' in '33'"},
      {"P 3xy", " Hall symbol 'P 3XY': two axes in '3XY'"},
      {"P 2 (0 0)", " Hall symbol 'P 2 (0 0)': the origin shift '(0 0)' is not three integers (twelfths)"},
      {"P 2 (0 0 1", " Hall symbol 'P 2 (0 0 1': origin shift without ')'"},
      {"P 2 (0 0 1) 2", " Hall symbol 'P 2 (0 0 1) 2': '2' after the origin shift"},
      {"P 1a", " Hall symbol 'P 1A': a translation on the identity in '1A'"},
      {"P 6 4", " Dimension of Table exceeded (II)"},
      {"P 2 2 2 2 2", " Hall symbol 'P 2 2 2 2 2': more than four matrix tokens"},
      {"-P", " Hall symbol '-P': no matrix token"},
      {"P 2 2 2 -1n (1 1 1)", " Hall symbol 'P 2 2 2 -1N (1 1 1)': longer than 16 characters"},
  };
  for (const auto& [text, message] : cases) {
    SPACE_GROUP_TYPE g;
    Set_SpaceGroup(text, g);
    EXPECT_TRUE(Symmetry_Error) << text;
    EXPECT_EQ(rt::trim(Symmetry_Error_Message), rt::trim(message)) << text;
    EXPECT_EQ(g.Multiplicity, 0) << text;
    EXPECT_FALSE(g.Ops.allocated()) << text;
  }
}

// ":R" and ":H" in mode ITC choose the axes of the seven rhombohedral groups.
TEST_F(SymbolsTest, RhombohedralAxesByNumberInModeItc) {
  for (int n : {146, 148, 155, 160, 161, 166, 167}) {
    int first = 0;
    for (int k = Num_Setting_Records; k >= 1; --k)
      if (Setting_Table(k).Number == n) first = k;
    for (const auto& [suffix, record] : {std::pair<std::string, int>{":R", first + 1}, {":H", first}, {"", first}}) {
      SPACE_GROUP_TYPE g;
      Set_SpaceGroup(std::to_string(n) + suffix, g, nullptr, std::nullopt, "ITC");
      EXPECT_EQ(compare_group(g, reference().settings.at(record)), "") << n << suffix;
    }
  }
}

// A fixed number of random texts over the symbols' alphabet: whatever comes
// back is an error or a closed group without repeated operators.
TEST_F(SymbolsTest, RandomSymbolsGiveAGroupOrAnError) {
  const std::string alphabet = "PABCIRF-123456/:XYZ'\"*NUVWDMCE() _";
  uint32_t state = 12345u;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (int trial = 0; trial < 3000; ++trial) {
    std::string text;
    const int length = 1 + static_cast<int>(next() % 14);
    for (int i = 0; i < length; ++i) text += alphabet[next() % alphabet.size()];
    SPACE_GROUP_TYPE g;
    Set_SpaceGroup(text, g);
    if (Symmetry_Error) {
      EXPECT_EQ(g.Multiplicity, 0) << text;
      continue;
    }
    const std::vector<Op_Key> keys = op_keys(g);
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << text;
    EXPECT_EQ(g.Multiplicity % std::max(g.Num_Lattice_Points, 1), 0) << text;
    bool closed = true;
    for (int a = 1; a <= g.Multiplicity && closed; ++a)
      for (int b = 1; b <= g.Multiplicity && closed; ++b) {
        const SYM_OPER_TYPE p = Product_Sym_Op(g.Ops(a), g.Ops(b));
        Op_Key key{};
        for (int i = 1; i <= 3; ++i)
          for (int j = 1; j <= 3; ++j) key[static_cast<size_t>(3 * (i - 1) + j - 1)] = p.Rotation(i, j);
        for (int i = 1; i <= 3; ++i) key[static_cast<size_t>(8 + i)] = ((nint(24.0f * p.Translation(i)) % 24) + 24) % 24;
        closed = std::binary_search(keys.begin(), keys.end(), key);
      }
    EXPECT_TRUE(closed) << "'" << text << "' is not closed";
  }
}

}  // namespace
}  // namespace symmetry_test

namespace symmetry_test {
namespace {

// A fixed number of random operator texts: each is refused or read into a
// rotation of integers and a finite translation; with the check on, a read
// rotation is never singular.
TEST(OperatorTextFuzz, RandomTextsAreReadOrRefused) {
  const std::string alphabet = "xyzXYZ+-/0123456789,.* w";
  uint32_t state = 777u;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  int read = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    std::string text;
    const int length = 1 + static_cast<int>(next() % 20);
    for (int i = 0; i < length; ++i) text += alphabet[next() % alphabet.size()];
    IntMat3 r{};
    RealVec3 t{};
    Read_Symmetry_Op(text, 1, r, &t);
    if (Symmetry_Error) continue;
    ++read;
    EXPECT_NE(Determinant_Int3(r), 0) << text;
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(std::isfinite(t(i))) << text;
  }
  EXPECT_GT(read, 0);
}

}  // namespace
}  // namespace symmetry_test
