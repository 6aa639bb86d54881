// Space groups in new settings: non-conventional settings and similar groups
// against cctbx's change of basis (fixture written by
// scripts/references/make-symmetry-settings-reference), the generalised symbol, the
// copy to integer rotations, operator products, and magnetic groups moved to
// a new setting and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "crystlib/symmetry/tests/symmetry_test_support.h"

namespace symmetry2_test {
namespace {

// Moves space groups and magnetic groups into new axes and origins and checks the operators that
// come out. Fixture lines become reference cases, each group is built from its Hall symbol, and
// the result of the change is compared with the reference as a set of operator texts. Sets make
// the order of operators irrelevant but hide duplicates, so multiplicities are checked beside
// them. Magnetic groups take their change as a string such as "a+b,-a+b,c;1/2,0,0" and are
// compared through texts rebuilt from their matrices. The error flag and message are module state,
// which is why every test resets the module before it builds a group.
struct Reference_Case {
  std::string hall;
  // Row i holds new axis i in terms of the old axes, so a'=a+b, b'=-a+b, c'=c is stored as
  // (1,1,0), (-1,1,0), (0,0,1).
  RealMat3 rows;
  RealVec3 origin;
  // Number of operators expected in the new cell, centring copies included. It is compared with
  // Multiplicity.
  int order = 0;
  std::set<std::string> ops;
};

// Reads a whole or decimal number, or a fraction whose sign belongs to the numerator: "-1/4"
// becomes -1 / 4 = -0.25. Text that does not start with a number makes std::stof throw.
float fraction_value(const std::string& s) {
  const size_t bar = s.find('/');
  if (bar == std::string::npos) return std::stof(s);
  return std::stof(s.substr(0, bar)) / std::stof(s.substr(bar + 1));
}

// Neighbouring separators give an empty item between them, but a separator at the end adds none:
// "1;2;" yields two items. An empty string yields an empty vector.
std::vector<std::string> split(const std::string& s, char c) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string item;
  while (std::getline(in, item, c)) out.push_back(item);
  return out;
}

// Parses lines of five fields parted by '|': Hall symbol, matrix rows, origin, order and
// operators. Rows are parted by ';' and their elements by ',', as in "1,1,0;-1,1,0;0,0,1".
std::vector<Reference_Case> reference_cases() {
  std::vector<Reference_Case> cases;
  for (const std::string& line :
       read_lines(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/setting_change_reference.txt")) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = split(line, '|');
    // A malformed line is skipped without a message here. It shows up in SetUp, where the number
    // of cases must be exactly 10.
    if (f.size() != 5) continue;
    Reference_Case c;
    c.hall = rt::trim(rt::adjustl(f[0]));
    const std::vector<std::string> rows = split(rt::trim(rt::adjustl(f[1])), ';');
    for (int i = 1; i <= 3; ++i) {
      const std::vector<std::string> e = split(rows[i - 1], ',');
      for (int j = 1; j <= 3; ++j) c.rows(i, j) = fraction_value(e[j - 1]);
    }
    const std::vector<std::string> o = split(rt::trim(rt::adjustl(f[2])), ',');
    for (int i = 1; i <= 3; ++i) c.origin(i) = fraction_value(o[i - 1]);
    // Needs no trimming, since std::stoi skips leading blanks and stops at the first character
    // after the digits.
    c.order = std::stoi(f[3]);
    // Operators are parted by blanks, so an operator text must not contain one. Runs of blanks
    // give empty items, which are left out of the set.
    for (const std::string& op : split(rt::trim(rt::adjustl(f[4])), ' '))
      if (!op.empty()) c.ops.insert(op);
    cases.push_back(c);
  }
  return cases;
}

// Collects the texts of the whole group, centring copies included, and trims the blank padding so
// that they match the fixture's strings. The overload below does the same for the other group
// type, which lets the two be compared directly.
std::set<std::string> texts_of(const NS_SPACE_GROUP_TYPE& g) {
  std::set<std::string> out;
  for (int k = 1; k <= g.Multiplicity; ++k) out.insert(rt::trim(g.Operator_Texts(k)));
  return out;
}
std::set<std::string> texts_of(const SPACE_GROUP_TYPE& g) {
  std::set<std::string> out;
  for (int k = 1; k <= g.Multiplicity; ++k) out.insert(rt::trim(g.Op_Texts(k)));
  return out;
}

// Passes "HAL" so that the text is taken as a Hall symbol. A failure is recorded without stopping
// the test, because gtest's fatal assertions cannot be used in a function that returns a value.
SPACE_GROUP_TYPE from_hall(const std::string& hall) {
  SPACE_GROUP_TYPE g;
  Set_SpaceGroup(hall, g, nullptr, std::nullopt, "HAL");
  EXPECT_FALSE(Symmetry_Error) << hall << ": " << rt::trim(Symmetry_Error_Message);
  return g;
}

class SettingChangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_symmetry_module();
    cases_ = reference_cases();
    // The tests loop over the cases, so an empty list would let them pass without checking
    // anything. A fatal failure in SetUp keeps the test body from running.
    ASSERT_EQ(cases_.size(), 10u) << "fixture missing or incomplete";
  }
  std::vector<Reference_Case> cases_;
};

TEST_F(SettingChangeTest, NonConventionalSettingsAgreeWithCctbx) {
  for (const Reference_Case& c : cases_) {
    const SPACE_GROUP_TYPE g = from_hall(c.hall);
    NS_SPACE_GROUP_TYPE ns;
    Setting_Change_NonConv(c.rows, c.origin, g, ns);
    ASSERT_FALSE(Symmetry_Error) << c.hall;
    // Equal counts and equal sets together rule out repeated operators, which the set alone would
    // swallow.
    EXPECT_EQ(ns.Multiplicity, c.order) << c.hall;
    EXPECT_EQ(texts_of(ns), c.ops) << c.hall << " " << rt::trim(ns.Setting_Type);
    // Copied back to integer rotations, the operators stay the same.
    SPACE_GROUP_TYPE copy;
    Copy_NS_SpaceGroup(ns, copy);
    ASSERT_FALSE(Symmetry_Error) << c.hall;
    std::set<std::string> rewritten;
    for (int k = 1; k <= copy.Multiplicity; ++k)
      rewritten.insert(Op_Symbol_From_Matrix(copy.Ops(k).Rotation, copy.Ops(k).Translation));
    EXPECT_EQ(rewritten, c.ops) << c.hall;
  }
}

TEST_F(SettingChangeTest, ToTheNewSettingAndBackGivesTheOriginalOperators) {
  for (const Reference_Case& c : cases_) {
    const SPACE_GROUP_TYPE g = from_hall(c.hall);
    NS_SPACE_GROUP_TYPE there, back;
    Setting_Change_NonConv(c.rows, c.origin, g, there);
    SPACE_GROUP_TYPE moved;
    // The change of setting takes an ordinary group as input, so its non-conventional result has
    // to be copied into one before it can be sent back.
    Copy_NS_SpaceGroup(there, moved);
    ASSERT_FALSE(Symmetry_Error) << c.hall;
    // The way back: rows of the inverse matrix, origin -P^-1 p in new fractions.
    RealMat3 inverse{};
    int32_t ifail = 0;
    Invert_Real_Matrix3(c.rows, inverse, ifail);
    ASSERT_EQ(ifail, 0);
    // Starts at zero because the loop subtracts into it. The inverse is indexed (k, i) since the
    // matrices hold axes as rows. For a+b,-a+b,c with origin (0,1/2,0), row 2 of the inverse is
    // (1/2,1/2,0), which gives a way-back origin of (-1/4,-1/4,0).
    RealVec3 origin_back{};
    for (int i = 1; i <= 3; ++i)
      for (int k = 1; k <= 3; ++k) origin_back(i) -= inverse(k, i) * c.origin(k);
    Setting_Change_NonConv(inverse, origin_back, moved, back);
    ASSERT_FALSE(Symmetry_Error) << c.hall;
    EXPECT_EQ(texts_of(back), texts_of(g)) << c.hall;
  }
}

TEST_F(SettingChangeTest, SimilarGroupsAgreeWithCctbxWhereTheWindowsKeepEveryGenerator) {
  // Where the windows and the letter test keep every generator the similar
  // group is cctbx's group in the new setting; where they drop some (axes
  // off the new cell's axes, translations outside the window, centrings of
  // no conventional letter) it is one of its subgroups.
  std::set<std::string> complete;
  for (const Reference_Case& c : cases_) {
    const SPACE_GROUP_TYPE g = from_hall(c.hall);
    SPACE_GROUP_TYPE similar;
    similar_SG(c.rows, c.origin, g, similar);
    std::string expected_setting;
    Setting_Change_Text(c.rows, c.origin, expected_setting);
    EXPECT_EQ(rt::trim(similar.Setting_Type), expected_setting) << c.hall;
    // Also protects the modulo on the next line from a zero divisor.
    ASSERT_GE(similar.Multiplicity, 1) << c.hall;
    // The order of a subgroup divides the order of the group. With the membership test on the next
    // line this accepts a smaller group but no foreign operator.
    EXPECT_EQ(c.order % similar.Multiplicity, 0) << c.hall;
    for (const std::string& op : texts_of(similar)) EXPECT_TRUE(c.ops.count(op)) << c.hall << ": " << op;
    // The setting is part of the key because one Hall symbol can occur with several settings, as
    // -P 2ybc does below.
    if (similar.Multiplicity == c.order) complete.insert(c.hall + " " + expected_setting);
  }
  // Comparing the exact list catches a change either way: a case that starts to lose generators
  // and one that starts to keep them all.
  const std::set<std::string> expected = {
      "-P 2ybc a'=a, b'=b, c'=c  -> Origin: (1/4,0,0)",
      "-P 2ybc a'=c, b'=b, c'=-a-c  -> Origin: (0,0,0)",
      "-F 4vw 2vw 3 a'=b/2+c/2, b'=a/2+c/2, c'=a/2+b/2  -> Origin: (0,0,0)",
      "-F 4vw 2vw 3 a'=a, b'=b, c'=c  -> Origin: (1/8,1/8,1/8)",
      "-P 4 2 a'=a+b, b'=-a+b, c'=c  -> Origin: (0,1/2,0)"};
  EXPECT_EQ(complete, expected);
}

TEST_F(SettingChangeTest, WorkedExampleOfPmmmInADoubledCell) {
  const SPACE_GROUP_TYPE g = from_hall("-P 2 2");
  NS_SPACE_GROUP_TYPE ns;
  Setting_Change_NonConv(real_rows({1, 1, 0, -1, 1, 0, 0, 0, 1}), vec(0, 0, 0), g, ns);
  // P m m m has 8 operators and the new cell has twice the volume, so 16 are expected. They split
  // into 4 reduced operators, times 2 for the inversion, times 2 for the C centring.
  EXPECT_EQ(ns.Multiplicity, 16);
  EXPECT_EQ(ns.Num_Reduced_Ops, 4);
  EXPECT_EQ(ns.Lattice_Symbol, "oC");
  EXPECT_EQ(rt::trim(ns.Setting_Type), "a'=a+b, b'=-a+b, c'=c  -> Origin: (0,0,0) det:   2.00");
  EXPECT_EQ(rt::trim(ns.Centre_Text), "Centric, -1 at (0,0,0)");
  EXPECT_EQ(ns.Centre_Kind, 2);
  EXPECT_EQ(rt::trim(ns.HM_Symbol), "From:P m m m");
  EXPECT_EQ(rt::trim(ns.Hall_Symbol), "From:-P 2 2");
  EXPECT_EQ(rt::trim(ns.Gen_Hall_Symbol), "-C 2 2");
  EXPECT_EQ(rt::trim(ns.Centring_Text), "  C: { 000; 1/2 1/2  0  }+");

  Setting_Change_NonConv(real_rows({1, 0, 0, 0, 1, 0, 0, 0, 1}), vec(0, 0, 0), g, ns);
  // With unchanged axes and origin the symbol carries no "From:" mark, unlike the doubled cell
  // above.
  EXPECT_EQ(rt::trim(ns.HM_Symbol), "Pmmm");
  EXPECT_EQ(texts_of(ns), texts_of(g));
  // Onto and off an inversion centre.
  const SPACE_GROUP_TYPE fd3m1 = from_hall("F 4d 2 3 -1d");
  // In this setting of F d -3 m the inversion centre lies at (1/8,1/8,1/8). Moving the origin
  // there brings the centre to (0,0,0), which is reported as kind 2.
  Setting_Change_NonConv(real_rows({1, 0, 0, 0, 1, 0, 0, 0, 1}), vec(0.125f, 0.125f, 0.125f), fd3m1, ns);
  EXPECT_EQ(ns.Centre_Kind, 2);
  // The reverse case: a centre at the old origin, seen from a new origin at (-1/8,-1/8,-1/8), has
  // the coordinates (1/8,1/8,1/8). The group is still centric, but its kind is 0.
  Setting_Change_NonConv(real_rows({1, 0, 0, 0, 1, 0, 0, 0, 1}), vec(-0.125f, -0.125f, -0.125f),
                         from_hall("-F 4vw 2vw 3"), ns);
  EXPECT_EQ(ns.Centre_Kind, 0);
  EXPECT_EQ(rt::trim(ns.Centre_Text), "Centric, -1 at (1/8,1/8,1/8)");
  Setting_Change_NonConv(real_rows({1, 0, 0, 0, 1, 0, 0, 0, 1}), vec(0, 0, 0), from_hall("P 1"), ns);
  EXPECT_EQ(rt::trim(ns.Gen_Hall_Symbol), "P");

  // Two equal rows make the determinant 0. ns still holds the P 1 result, so the zero multiplicity
  // below shows that a failure clears earlier contents.
  Setting_Change_NonConv(real_rows({1, 1, 0, 1, 1, 0, 0, 0, 1}), vec(0, 0, 0), g, ns);
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(rt::trim(Symmetry_Error_Message), "Inversion Matrix Failed on: Setting_Change_NonConv");
  EXPECT_EQ(ns.Multiplicity, 0);
  SPACE_GROUP_TYPE similar;
  // A transformation that does not multiply or divide the volume by a small
  // whole number is refused before any work (a singular one too).
  const std::string refusal =
      " similar_SG: the transformation must multiply or divide the cell volume by a whole number from 1 to 48";
  // The determinants are 0, 1e15, 1e6, 49, 0.3 and -1. The value 49 lies just beyond the limit of
  // 48, 0.3 is neither a whole number nor the inverse of one (1/3 is 0.333), and -1 has a size of
  // 1 but the wrong sign.
  for (const RealMat3& m :
       {real_rows({1, 1, 0, 1, 1, 0, 0, 0, 1}), real_rows({1.0e5f, 0, 0, 0, 1.0e5f, 0, 0, 0, 1.0e5f}),
        real_rows({100, 0, 0, 0, 100, 0, 0, 0, 100}), real_rows({7, 0, 0, 0, 7, 0, 0, 0, 1}),
        real_rows({0.3f, 0, 0, 0, 1, 0, 0, 0, 1}), real_rows({-1, 0, 0, 0, 1, 0, 0, 0, 1})}) {
    similar_SG(m, vec(0, 0, 0), g, similar);
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(rt::trim(Symmetry_Error_Message), refusal);
    EXPECT_EQ(similar.Multiplicity, 0);
  }
}

TEST_F(SettingChangeTest, SimilarGroupIdentifiesItsSettingAndHonoursTheLatticeOption) {
  const SPACE_GROUP_TYPE g = from_hall("-P 2ybc");
  SPACE_GROUP_TYPE similar;
  similar_SG(real_rows({1, 0, 0, 0, 1, 0, 0, 0, 1}), vec(0, 0, 0), g, similar);
  EXPECT_EQ(similar.Number, 14);
  EXPECT_EQ(rt::trim(similar.Setting_Type), "a'=a, b'=b, c'=c  -> Origin: (0,0,0)");
  EXPECT_EQ(texts_of(similar), texts_of(g));
  // A lattice option skips the search: "c" adds no centring generator. The
  // two-fold axes along the new diagonals fail the letter test either way.
  similar_SG(real_rows({1, 1, 0, -1, 1, 0, 0, 0, 1}), vec(0, 0, 0), from_hall("-P 2 2"), similar, std::nullopt,
             std::string_view("c"));
  EXPECT_EQ(similar.Multiplicity, 4);
  similar_SG(real_rows({1, 1, 0, -1, 1, 0, 0, 0, 1}), vec(0, 0, 0), from_hall("-P 2 2"), similar, std::nullopt,
             std::string_view("C"));
  EXPECT_EQ(similar.Multiplicity, 8);
  EXPECT_EQ(similar.Lattice_Letter, "C");
}

TEST(SymbolFromGenerators, TheTabulatedSymbols) {
  reset_symmetry_module();
  struct Case {
    // The first entry is either a lattice letter, with a minus sign for a centre at the origin, or
    // an operator like the rest.
    std::vector<std::string> gen;
    const char* symbol;
  };
  // An inversion off the origin is written with its centre at half the translation, so
  // -x+1/2,-y,-z gives -1(1/4,0,0), and it comes after the rotations even when listed first. A
  // centring translation turns into the lattice letter when the list opens with x,y,z, but is
  // spelt out as t(1/2,1/2,0) when the letter P is given. The entry in capitals is not read as the
  // identity; its symbol starts with Z.
  const Case cases[] = {
      {{"-P", "-x,-y,z", "-x,y,-z"}, "-P 2 2"},
      {{"P", "-x+1/2,-y,-z", "-x,-y,z"}, "P 2 -1(1/4,0,0)"},
      {{"C", "-x,-y,z"}, "C 2"},
      {{"P", "-x,y+1/2,-z"}, "P 2(0,1/2,0)"},
      {{"x,y,z", "x+1/2,y+1/2,z", "-x,-y,-z"}, "-C"},
      {{"P"}, "P"},
      {{"-I", "-x,-y,-z", "-x,-y,z"}, "-I 2"},
      {{"x,y,z", "-x+1/2,-y,-z"}, "P -1(1/4,0,0)"},
      {{"P", "x,y,z", "x+1/2,y+1/2,z"}, "P 1 t(1/2,1/2,0)"},
      {{"P", "-x,-y,-z", "-x+1/2,-y,-z"}, "-P -1"},
      {{"X,Y,Z", "-x,-y,z"}, "Z 2"},
  };
  for (const Case& c : cases) {
    std::string symbol(90, ' ');
    Symbol_From_Generators(c.gen, static_cast<int32_t>(c.gen.size()), symbol);
    EXPECT_EQ(rt::trim(symbol), c.symbol) << c.gen[0];
  }
}

TEST(CopyAndProducts, IntegralityOfTheCopyAndProductsPerCoset) {
  reset_symmetry_module();
  NS_SPACE_GROUP_TYPE ns;
  ns.Multiplicity = 1;
  ns.Operators.allocate(1);
  // Small deviations are rounded away: 0.998 becomes 1 and 0.004 becomes 0. The diagonal element
  // 1.5 is accepted too and is stored as 2.
  ns.Operators(1).Rotation = real_rows({0.998f, 0, 0.004f, 0, -0.998f, 0, 0, 0, 1.5f});
  SPACE_GROUP_TYPE g;
  Copy_NS_SpaceGroup(ns, g);
  ASSERT_FALSE(Symmetry_Error);
  EXPECT_EQ(g.Ops(1).Rotation, rows({1, 0, 0, 0, -1, 0, 0, 0, 2}));
  // The source sets just a multiplicity and one operator, so the arrays it never allocated must
  // stay unallocated in the copy.
  EXPECT_FALSE(g.Lattice_Vectors.allocated());
  EXPECT_FALSE(g.Op_Texts.allocated());
  EXPECT_EQ(g.Num_Lattice_Points, 1);
  // A half at position (1,2) is refused. Since g still holds the earlier copy, the checks below
  // also show that a refusal empties the target and releases its operators.
  ns.Operators(1).Rotation(1, 2) = 0.5f;
  Copy_NS_SpaceGroup(ns, g);
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(rt::trim(Symmetry_Error_Message), "No copy was possible for SpgN to Spg");
  EXPECT_EQ(g.Multiplicity, 0);
  EXPECT_FALSE(g.Ops.allocated());

  std::vector<std::string> texts(8, std::string(40, ' '));
  // Starts at a value that no call should return, so a count left untouched would be noticed.
  int32_t count = -1;
  Get_Op_Product_Symbols(from_hall("P 1"), "x,y,z", count, texts);
  EXPECT_EQ(count, 1);
  Get_Op_Product_Symbols(from_hall("-P 1"), "x,y,z", count, texts);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(rt::trim(texts[0]), "x,y,z");
  EXPECT_EQ(rt::trim(texts[1]), "-x,-y,-z");
  // A blank operator gives no products and also wipes the texts, where the previous call had left
  // x,y,z in the first place.
  Get_Op_Product_Symbols(from_hall("-P 1"), "  ", count, texts);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(rt::trim(texts[0]), "");
  // In C 2/c the products are listed once per coset of the centring.
  Get_Op_Product_Symbols(from_hall("-C 2yc"), "x+1/2,y+1/2,z", count, texts);
  // C 2/c has 8 operators and its centring pairs them, which leaves 4 cosets. The first product is
  // that of the identity, so it is the given translation itself.
  EXPECT_EQ(count, 4);
  EXPECT_EQ(rt::trim(texts[0]), "x+1/2,y+1/2,z");
}

// A magnetic group of type 3 built from P 21/c with time reversal on the
// screw axis and the glide.
MAGNETIC_SPACE_GROUP_TYPE magnetic_p21c(bool mx_form) {
  const SPACE_GROUP_TYPE g = from_hall("-P 2ybc");
  MAGNETIC_SPACE_GROUP_TYPE m;
  m.BNS_Symbol = rt::fit("P2_1'/c'", 34);
  m.MagType = 3;
  m.Mx_Form = mx_form;
  m.NumOps = 4;
  m.Multiplicity = 4;
  m.Num_Lat = 1;
  m.Latt.allocate(3, 1);
  m.Ops.allocate(4);
  m.MOps.allocate(4);
  m.Op_Symbols.allocate(4);
  m.MOp_Symbols.allocate(4);
  const float phases[4] = {1, -1, 1, -1};
  for (int k = 1; k <= 4; ++k) {
    m.Ops(k) = g.Ops(k);
    const int d = Determinant_Int3(g.Ops(k).Rotation);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) m.MOps(k).Rotation(i, j) = d * static_cast<int>(phases[k - 1]) * g.Ops(k).Rotation(i, j);
    m.MOps(k).Phase = phases[k - 1];
  }
  return m;
}

// Builds the texts from the matrices instead of reading the stored symbols, which the hand-built
// groups leave unset. The same last argument is passed for every group, so sets from different
// groups stay comparable. The moment part is included, so a lost time reversal changes the text.
std::set<std::string> magnetic_texts(const MAGNETIC_SPACE_GROUP_TYPE& m) {
  std::set<std::string> out;
  for (int k = 1; k <= m.Multiplicity; ++k) {
    std::string text;
    Mag_Op_Symbol(m.Ops(k).Rotation, m.MOps(k).Rotation, m.Ops(k).Translation, text, true);
    out.insert(text);
  }
  return out;
}

TEST(MagneticSettingChange, IdentityDoublingCentringAndRoundTrip) {
  reset_symmetry_module();
  const MAGNETIC_SPACE_GROUP_TYPE m = magnetic_p21c(true);
  MAGNETIC_SPACE_GROUP_TYPE out;
  Setting_Change_MagGroup("a,b,c;0,0,0", m, out);
  ASSERT_FALSE(Symmetry_Error) << rt::trim(Symmetry_Error_Message);
  EXPECT_EQ(rt::trim(out.To_Standard), "a,b,c;0,0,0 -> det:   1.0000");
  EXPECT_EQ(rt::trim(out.From_Standard), "");
  EXPECT_EQ(magnetic_texts(out), magnetic_texts(m));
  EXPECT_FALSE(out.Standard_Setting);
  EXPECT_EQ(out.Centred, 2);
  EXPECT_EQ(rt::trim(out.Centre), "Centrosymmetric, -1@the origin");
  EXPECT_EQ(rt::trim(out.Op_Symbols(2)), "-x,y+1/2,-z+1/2");
  EXPECT_EQ(rt::trim(out.MOp_Symbols(2)), "mx,-my,mz");

  // 2a,b,c: every operator a second time shifted by (1/2,0,0), lattice P.
  Setting_Change_MagGroup("2a,b,c;0,0,0", m, out, false);
  ASSERT_FALSE(Symmetry_Error) << rt::trim(Symmetry_Error_Message);
  EXPECT_EQ(out.Multiplicity, 8);
  EXPECT_EQ(out.Num_Lat, 2);
  EXPECT_EQ(rt::trim(out.Lattice_Type), "P");
  EXPECT_FLOAT_EQ(out.Latt(1, 2), 0.5f);
  EXPECT_EQ(rt::trim(out.From_Standard), "2a,b,c;0,0,0 -> det:   2.0000");
  EXPECT_EQ(rt::trim(out.To_Standard), "a/2,b,c;0,0,0 -> det:   0.5000");
  EXPECT_EQ(out.Num_aLat, 0);

  // a+b,-a+b,c with an origin shift: C lattice; back with the inverse flag.
  Setting_Change_MagGroup("a+b,-a+b,c;1/2,0,0", m, out);
  ASSERT_FALSE(Symmetry_Error) << rt::trim(Symmetry_Error_Message);
  EXPECT_EQ(rt::trim(out.To_Standard), "a/2-b/2,a/2+b/2,c;-1/4,1/4,0 -> det:   0.5000");
  EXPECT_EQ(rt::trim(out.Lattice_Type), "C");
  EXPECT_EQ(out.Multiplicity, 8);
  MAGNETIC_SPACE_GROUP_TYPE back;
  // The same text with the last flag set undoes the change. In the smaller cell the C vector
  // becomes a whole translation, so the pairs of operators coincide and 8 falls back to 4.
  Setting_Change_MagGroup("a+b,-a+b,c;1/2,0,0", out, back, true);
  ASSERT_FALSE(Symmetry_Error) << rt::trim(Symmetry_Error_Message);
  EXPECT_EQ(back.Multiplicity, 4);
  EXPECT_EQ(magnetic_texts(back), magnetic_texts(m));

  // Anti-translations: the time-reversed translation (1/2,0,0) of a type-4
  // group is one, the identity is not; they survive the round trip.
  MAGNETIC_SPACE_GROUP_TYPE anti = magnetic_p21c(true);
  const char* anti_ops[4] = {"x,y,z", "-x,-y,-z", "x+1/2,y,z", "-x+1/2,-y,-z"};
  const float anti_phases[4] = {1, 1, -1, -1};
  for (int k = 1; k <= 4; ++k) {
    Read_Symmetry_Op(anti_ops[k - 1], 1, anti.Ops(k).Rotation, &anti.Ops(k).Translation, false);
    const int d = Determinant_Int3(anti.Ops(k).Rotation);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j)
        anti.MOps(k).Rotation(i, j) = d * static_cast<int>(anti_phases[k - 1]) * anti.Ops(k).Rotation(i, j);
    anti.MOps(k).Phase = anti_phases[k - 1];
  }
  Setting_Change_MagGroup("a,b,c;0,0,0", anti, back);
  ASSERT_FALSE(Symmetry_Error);
  ASSERT_EQ(back.Num_aLat, 1);
  EXPECT_FLOAT_EQ(back.aLatt(1, 1), 0.5f);
  // Moving the origin by p changes the translation of an inversion by -2p, so -x,-y,-z gains 1/2
  // on every axis. Neither inversion then has a zero translation, and Centred drops from 2 to 1.
  Setting_Change_MagGroup("a,b,c;1/4,1/4,1/4", anti, out);
  ASSERT_FALSE(Symmetry_Error);
  EXPECT_EQ(out.Centred, 1);
  EXPECT_EQ(rt::trim(out.Centre), "Centrosymmetric, -1 not @the origin");
  Setting_Change_MagGroup("a,b,c;1/4,1/4,1/4", out, back, true);
  EXPECT_EQ(magnetic_texts(back), magnetic_texts(anti));
  EXPECT_EQ(back.Centred, 2);

  // The bracketed form fills the texts from "(x,y,z;u,v,w)".
  Setting_Change_MagGroup("a,b,c;0,0,0", magnetic_p21c(false), out);
  EXPECT_EQ(rt::trim(out.Op_Symbols(4)), "x,-y+1/2,z+1/2");
  EXPECT_EQ(rt::trim(out.MOp_Symbols(4)), "u,-v,w");
}

// Going to a primitive cell is the merging direction. The C vector (1/2,1/2,0) equals the new axis
// b' = a/2+b/2, a whole translation, so operators that differ by it coincide and 8 become 4. The
// way back has to create them again.
TEST(MagneticSettingChange, CentredGroupToItsPrimitiveCellHalvesTheMultiplicity) {
  reset_symmetry_module();
  const SPACE_GROUP_TYPE g = from_hall("-C 2yc");
  MAGNETIC_SPACE_GROUP_TYPE m;
  m.Mx_Form = true;
  m.Multiplicity = g.Multiplicity;
  m.NumOps = g.Num_Reduced_Ops;
  m.Num_Lat = g.Num_Lattice_Points;
  m.Latt = g.Lattice_Vectors;
  m.Ops.allocate(g.Multiplicity);
  m.MOps.allocate(g.Multiplicity);
  for (int k = 1; k <= g.Multiplicity; ++k) {
    m.Ops(k) = g.Ops(k);
    const int d = Determinant_Int3(g.Ops(k).Rotation);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) m.MOps(k).Rotation(i, j) = d * g.Ops(k).Rotation(i, j);
    // A phase of 1 on every operator means that no time reversal occurs, so the moment matrices
    // above are just determinant times rotation.
    m.MOps(k).Phase = 1;
  }
  MAGNETIC_SPACE_GROUP_TYPE primitive, back;
  Setting_Change_MagGroup("a/2-b/2,a/2+b/2,c;0,0,0", m, primitive);
  ASSERT_FALSE(Symmetry_Error) << rt::trim(Symmetry_Error_Message);
  EXPECT_EQ(primitive.Multiplicity, 4);
  EXPECT_EQ(primitive.Num_Lat, 1);
  EXPECT_EQ(rt::trim(primitive.To_Standard), "a+b,-a+b,c;0,0,0 -> det:   2.0000");
  Setting_Change_MagGroup("a/2-b/2,a/2+b/2,c;0,0,0", primitive, back, true);
  ASSERT_FALSE(Symmetry_Error) << rt::trim(Symmetry_Error_Message);
  EXPECT_EQ(back.Multiplicity, 8);
  EXPECT_EQ(rt::trim(back.Lattice_Type), "C");
  EXPECT_EQ(magnetic_texts(back), magnetic_texts(m));
}

TEST(MagneticSettingChange, Failures) {
  reset_symmetry_module();
  const MAGNETIC_SPACE_GROUP_TYPE m = magnetic_p21c(true);
  MAGNETIC_SPACE_GROUP_TYPE out;
  struct Case {
    const char* text;
    const char* message;
  };
  // The determinant of -a,b,c is -1 and that of a,a,c is 0. The singular case has a message of its
  // own and is not reported as a determinant that fails to be positive.
  for (const Case& c : {Case{"   ", " => The string containing the setting change is empty!"},
                        Case{"-a,b,c;0,0,0", " => The transformation matrix should have a positive determinant!"},
                        Case{"a,a,c;0,0,0", " => Wrong setting! Inversion Matrix Failed in Setting_Change_MagGroup!"}}) {
    Setting_Change_MagGroup(c.text, m, out);
    EXPECT_TRUE(Symmetry_Error) << c.text;
    EXPECT_EQ(rt::trim(Symmetry_Error_Message), rt::trim(c.message));
    EXPECT_EQ(out.Multiplicity, 0);
  }
  // A count that cannot be recovered: a centred input whose translations do
  // not form its lattice.
  MAGNETIC_SPACE_GROUP_TYPE odd = m;
  odd.Num_Lat = 2;
  odd.Latt.allocate(3, 2);
  odd.Latt(1, 2) = 0.5f;
  odd.Latt(2, 2) = 0.5f;
  Setting_Change_MagGroup("a,b,2c;0,0,0", odd, out);
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(rt::trim(Symmetry_Error_Message), " => Error! The total multiplicity has not been recovered");
  // Unlike the failures above, this one leaves the count at 8 while the operators are not
  // allocated. A caller has to test Symmetry_Error before looping up to Multiplicity.
  EXPECT_EQ(out.Multiplicity, 8);
  EXPECT_FALSE(out.Ops.allocated());
}

}  // namespace
}  // namespace symmetry2_test
