// Set_SpaceGroup: the routes, the record it fills, and its error messages
// for every mode.
#include <gtest/gtest.h>

#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "crystlib/tables/zorl_spacegroup_tables.h"
#include "runtime/text.h"

namespace {

using namespace zorl;

// Drives Set_SpaceGroup from symbols, numbers, Hall texts, generators and fixed operator lists to
// the filled record, and GET_T_SUBGROUPS from one built group. Results arrive both in the record
// and in module globals such as Symmetry_Error and Current_Hexagonal, which outlive a test, so
// SetUp resets the module before each test body. googletest makes a new fixture, and so a new g,
// for each test. Within a test, g and the globals are reused from call to call, which also checks
// that a build leaves nothing behind for the next one.
class ConstructionTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_symmetry_module(); }
  SPACE_GROUP_TYPE g;
  // The trim leaves leading blanks in place, so the expected messages below keep the blank they
  // start with.
  std::string message() const { return rt::trim(Symmetry_Error_Message); }
};

// State of a record before any build: operators unallocated, the symbol filled with 20 blanks
// rather than empty, and the orbit storage already indexable.
TEST_F(ConstructionTest, EmptyRecord) {
  EXPECT_EQ(g.Multiplicity, 0);
  EXPECT_FALSE(g.Ops.allocated());
  EXPECT_EQ(g.HM_Symbol, std::string(20, ' '));
  EXPECT_EQ(g.Wyckoff_Info.Num_Orbits, 0);
  EXPECT_TRUE(g.Wyckoff_Info.Orbits(1).Positions(1).empty());
}

// The reference case for the Hermann-Mauguin route, checked field by field. The multiplicity of 4
// is 2 reduced operators, doubled by the inversion at the origin, on a primitive lattice.
TEST_F(ConstructionTest, P21cFromItsSymbol) {
  Set_SpaceGroup("P 21/c", g);
  ASSERT_FALSE(Symmetry_Error);
  EXPECT_EQ(g.Number, 14);
  EXPECT_EQ(rt::trim(g.HM_Symbol), "P 21/c");
  EXPECT_EQ(rt::trim(g.Hall_Symbol), "-P 2ybc");
  EXPECT_EQ(rt::trim(g.Setting_Type), "IT (Generated from Hermann-Mauguin symbol)");
  EXPECT_EQ(g.Num_Generators, 1);
  EXPECT_EQ(g.Multiplicity, 4);
  EXPECT_EQ(g.Num_Reduced_Ops, 2);
  EXPECT_EQ(g.Centre_Code, 2);
  EXPECT_EQ(rt::trim(g.Centrosymmetry), "Centric (-1 at origin)");
  EXPECT_EQ(g.Lattice_Symbol, "mP");
  // Compared untrimmed, so the padding to the fixed width is part of the expectation.
  EXPECT_EQ(g.Bravais_Text, rt::fit("  P: { 000 }", 51));
  EXPECT_EQ(rt::trim(g.Crystal_System), "Monoclinic");
  EXPECT_EQ(rt::trim(g.Laue_Class), "2/m");
  EXPECT_EQ(rt::trim(g.Point_Group), "2/m");
  // The reduced operators come first, then their products with the inversion in the same order.
  // Negating the second gives x,-y-1/2,z-1/2, which is the fourth after reduction to translations
  // in [0,1).
  const char* texts[4] = {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"};
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(rt::trim(g.Op_Texts(k)), texts[k - 1]);
  // An assertion rather than an expectation, so the loop below does not index orbits that were not
  // filled.
  ASSERT_EQ(g.Wyckoff_Info.Num_Orbits, 4);
  const char* first[4] = {"0,0,0", "1/2,0,0", "0,0,1/2", "1/2,0,1/2"};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(rt::trim(g.Wyckoff_Info.Orbits(i).Positions(1)), first[i - 1]);
    EXPECT_EQ(g.Wyckoff_Info.Orbits(i).Num_Positions, 2);
    // Each of these points is an inversion centre, so the 4 operators yield 4/2 = 2 distinct
    // positions.
    EXPECT_EQ(g.Wyckoff_Info.Orbits(i).Orbit_Multiplicity, 2);
  }
  // The second operator, -x,y+1/2,-z+1/2, applied to 0,0,0.
  EXPECT_EQ(rt::trim(g.Wyckoff_Info.Orbits(1).Positions(2)), "0,1/2,1/2");
  EXPECT_FLOAT_EQ(g.Asym_Unit(2, 2), 0.25f);
}

TEST_F(ConstructionTest, CentringTextOfEveryLattice) {
  const struct {
    const char* symbol;
    const char* text;
  } cases[] = {{"P 1", "  P: { 000 }"},
               {"A m m 2", "  A: { 000;  0  1/2 1/2 }+"},
               {"B 1 1 2", "  B: { 000; 1/2  0  1/2 }+"},
               {"C 2/c", "  C: { 000; 1/2 1/2  0  }+"},
               {"I 4", "  I: { 000; 1/2 1/2 1/2 }+"},
               {"R -3", "  R: { 000; 2/3 1/3 1/3; 1/3 2/3 2/3   }+"},
               {"F m -3 m", "  F: { 000;  0  1/2 1/2; 1/2  0  1/2; 1/2 1/2  0 }+"}};
  for (const auto& c : cases) {
    // A record of its own for each symbol, so no centring text can carry over from the case
    // before.
    SPACE_GROUP_TYPE group;
    Set_SpaceGroup(c.symbol, group);
    ASSERT_FALSE(Symmetry_Error) << c.symbol << ": " << message();
    EXPECT_EQ(group.Bravais_Text, rt::fit(c.text, 51)) << c.symbol;
  }
  // A quarter translation is no conventional centring: the explicit lattice.
  std::vector<std::string> generators{"x+1/4,y,z"};
  // With a generator list the symbol is blank and the count and mode are passed explicitly.
  // Repeating x+1/4 gives the translations 0, 1/4, 1/2 and 3/4 along x.
  Set_SpaceGroup(" ", g, &generators, 1, "GEN");
  ASSERT_FALSE(Symmetry_Error) << message();
  EXPECT_EQ(g.Bravais_Text, rt::fit("  Z: { 000;  Unconventional Z-centering vectors  }+", 51));
}

TEST_F(ConstructionTest, NumbersAndSuffixes) {
  // A plain number takes the Hall route: the full symbol is reported and no Wyckoff orbits are
  // filled, whereas P 21/c in the test above gets four.
  Set_SpaceGroup("14", g);
  EXPECT_EQ(rt::trim(g.HM_Symbol), "P 1 21/c 1");
  EXPECT_EQ(rt::trim(g.Setting_Type), "Generated from Hall symbol");
  EXPECT_EQ(g.Wyckoff_Info.Num_Orbits, 0);
  struct Case {
    const char* text;
    const char* hall;
  } cases[] = {{"227", "-F 4vw 2vw 3"}, {"227:1", "F 4d 2 3 -1d"}, {"146", "R 3"},
               {"146:2", "P 3*"},       {"146:R", "P 3*"},        {"146:1", "R 3"},
               {"146:H", "R 3"},        {"14:2", "-P 2ybc"},       {"1:2", "P 1"},
               {"F d -3 m:1", "F 4d 2 3 -1d"}, {"F d -3 m:2", "-F 4vw 2vw 3"},
               {"R 3:R", "P 3*"},       {"R 3:H", "R 3"}};
  // Without a suffix, 227 gives the same Hall symbol as setting 2, and 146 the same as its
  // hexagonal setting H. For 146, the suffixes 2 and R both select P 3*. Groups 14 and 1 accept
  // the suffix 2 and still give -P 2ybc and P 1.
  for (const Case& c : cases) {
    Set_SpaceGroup(c.text, g);
    EXPECT_FALSE(Symmetry_Error) << c.text;
    EXPECT_EQ(rt::trim(g.Hall_Symbol), c.hall) << c.text;
  }
  // A Hall symbol given as the text is recognized without a mode, and the Hermann-Mauguin symbol
  // is found from it.
  Set_SpaceGroup("-P 2ybc", g);
  EXPECT_EQ(rt::trim(g.HM_Symbol), "P 1 21/c 1");
  EXPECT_EQ(rt::trim(g.Setting_Type), "Generated from Hall symbol");
  Set_SpaceGroup("C 4 2 21", g);
  EXPECT_EQ(rt::trim(g.Setting_Type), "Generated from Hall symbol");
  // The final argument set to true sends a symbol that otherwise takes the Hermann-Mauguin route
  // through the Hall symbol instead.
  Set_SpaceGroup("P 21/c", g, nullptr, std::nullopt, std::nullopt, true);
  EXPECT_EQ(rt::trim(g.Setting_Type), "Generated from Hall symbol");
}

TEST_F(ConstructionTest, InversionOffTheOriginAndHexagonalFlag) {
  // The symbol is accepted in capitals, and the suffix 1 picks the origin choice whose inversion
  // centre is off the origin.
  Set_SpaceGroup("P N N N:1", g, nullptr, std::nullopt, "HMS");
  ASSERT_FALSE(Symmetry_Error);
  // Code 0 still means a centrosymmetric group, with -1 away from the origin; P 21/c above has 2
  // for -1 at the origin.
  EXPECT_EQ(g.Centre_Code, 0);
  // The centre is the fixed point of the inversion operator listed below: x = -x+1/2 gives x =
  // 1/4.
  EXPECT_FLOAT_EQ(g.Centre_At(1), 0.25f);
  EXPECT_EQ(rt::trim(g.Centrosymmetry), "Centric (-1 not at origin)  Gen(-1):-x+1/2,-y+1/2,-z+1/2");
  Set_SpaceGroup("P 6/m m m", g);
  EXPECT_TRUE(g.Hexagonal_Axes);
  // The global follows the group built last. The cubic build afterwards checks that it is also
  // cleared again, since the table lookups choose their axes by it.
  EXPECT_TRUE(Current_Hexagonal);
  Set_SpaceGroup("P m -3 m", g);
  EXPECT_FALSE(g.Hexagonal_Axes);
  EXPECT_FALSE(Current_Hexagonal);
  // A second build into the same record keeps only its own operators.
  Set_SpaceGroup("P 1", g);
  EXPECT_EQ(g.Multiplicity, 1);
  EXPECT_EQ(g.Ops.size(), 1);
}

TEST_F(ConstructionTest, GeneratorsAndFixedOperators) {
  // The product of the two twofold rotations is x,-y,-z; with the identity that makes the
  // multiplicity of 4.
  const std::vector<std::string> gens{"-x,-y,z", "-x,y,-z"};
  Set_SpaceGroup(" ", g, &gens, 2, "GEN");
  ASSERT_FALSE(Symmetry_Error);
  EXPECT_EQ(g.Multiplicity, 4);
  EXPECT_EQ(g.Number, 16);  // identified as P 2 2 2
  EXPECT_EQ(rt::trim(g.Setting_Type), "Tabulated Setting");
  // The operators of P 21/c again, now taken as a finished list. Nothing is reduced or identified:
  // Num_Reduced_Ops is 4 instead of 2, the symbol is unknown and the crystal system is blank.
  const std::vector<std::string> ops{"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"};
  Set_SpaceGroup(" ", g, &ops, 4, "FIX");
  ASSERT_FALSE(Symmetry_Error);
  EXPECT_EQ(g.Multiplicity, 4);
  EXPECT_EQ(g.Num_Reduced_Ops, 4);
  EXPECT_EQ(rt::trim(g.Setting_Choice), "Fixed");
  EXPECT_EQ(rt::trim(g.HM_Symbol), "unknown");
  EXPECT_EQ(rt::trim(g.Lattice_Letter), "P");
  EXPECT_EQ(rt::trim(g.Crystal_System), "");
  // A fixed list with the inversion off the origin names it from the list.
  const std::vector<std::string> off{"x,y,z", "-x+1/2,-y,-z"};
  Set_SpaceGroup(" ", g, &off, 2, "FIX");
  EXPECT_EQ(rt::trim(g.Centrosymmetry), "Centric (-1 not at origin)  Gen(-1):-x+1/2,-y,-z");
}

// The error message of each mode for the symbols it refuses.
TEST_F(ConstructionTest, ErrorMessages) {
  // The first list has a coefficient of 1/2. In the second, x,y,z+1 has determinant 1, so the
  // refusal comes from 2x,y,z with determinant 2.
  const std::vector<std::string> bad_matrix{"x/2,y,z"}, bad_det{"x,y,z+1", "2x,y,z"};
  // A null gen stands for a call without generators, and an empty mode for one that leaves the
  // route to Set_SpaceGroup.
  struct Case {
    std::string symbol;
    std::optional<std::string> mode;
    const std::vector<std::string>* gen;
    const char* message;
  };
  // The same text can fail differently by mode: Q 1 reports IBRAVL without a mode and a wrong
  // space-group symbol under HMS. The carriage returns inside two messages are part of the
  // expected text, and the 200-letter symbol is quoted only in shortened form.
  const Case cases[] = {
      {"P 7", std::nullopt, nullptr, " Hall symbol 'P 7': '7' has no rotation order 1, 2, 3, 4 or 6"},
      {"Q 1", std::nullopt, nullptr, " IBRAVL is Equal Zero"},
      {"", std::nullopt, nullptr, " IBRAVL is Equal Zero"},
      {"231", std::nullopt, nullptr, " Number of Space Group out of limits"},
      {"0", std::string("ITC"), nullptr, " The number of the space group should be in the interval [1,230]"},
      {"P 7", std::string("ITC"), nullptr, " Problems in SpaceGroup: P 7 => the HM symbol or the number is incorrect"},
      {"P 21/c", std::string("XYZ"), nullptr, " Problems in SpaceGroup"},
      {" ", std::string("GEN"), nullptr, " Generators should be provided in GEN calling Set_SpaceGroup"},
      {" ", std::string("FIX"), nullptr, " Generators should be provided if FIX option is Used"},
      {" ", std::string("GEN"), &bad_matrix, "The matrix corresponding to a generator has non-integer values!"},
      {" ", std::string("GEN"), &bad_det,
       "The matrix corresponding to a generator has a determinant with absolute value different of 1.0"},
      {"P 5", std::string("HMS"), nullptr, " The fivefold axis is not allowed"},
      {"C m c q", std::string("HMS"), nullptr, " The symbol: Q is not allowed"},
      {"P 44", std::string("HMS"), nullptr, " The symbol: 4 has been repeated within the same symmetry direction"},
      {"P 34", std::string("HMS"), nullptr, " Screw axis: 3 4 not allowed"},
      {"P 4m m", std::string("HMS"), nullptr,
       " A rotation axis cannot be immediately followed by a plane\r within the same symmetry direction"},
      {"P m2 m", std::string("HMS"), nullptr,
       " A mirror plane cannot be immediately followed by a rotation axis\r within the same symmetry direction"},
      {"P mn m", std::string("HMS"), nullptr, " There is more than one plane within the same symmetry direction"},
      {"Q 1", std::string("HMS"), nullptr, " Wrong space-group symbol: Q 1"},
      {"G 2", std::string("HAL"), nullptr, " IBRAVL is Equal Zero"},
      {"P 2'", std::string("HAL"), nullptr, " Hall symbol 'P 2'': no rotation of order 2 about that axis in '2''"},
      {"P 4'", std::string("HAL"), nullptr, " Hall symbol 'P 4'': no rotation of order 4 about that axis in '4''"},
      {std::string(200, 'A'), std::nullopt, nullptr,
       " Hall symbol 'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA...': the first token is no lattice letter"},
      {std::string(200, 'Q'), std::nullopt, nullptr, " IBRAVL is Equal Zero"},
  };
  for (const Case& c : cases) {
    std::optional<std::string_view> mode;
    // The view points into the string held by the case, which lives until the end of the test.
    if (c.mode) mode = *c.mode;
    std::optional<int32_t> n;
    // The count is passed only together with a list; otherwise it stays unset.
    if (c.gen) n = static_cast<int32_t>(c.gen->size());
    Set_SpaceGroup(c.symbol, g, c.gen, n, mode);
    EXPECT_TRUE(Symmetry_Error) << c.symbol.substr(0, 20);
    EXPECT_EQ(message(), c.message) << c.symbol.substr(0, 20);
    // A refused symbol must leave an empty record, with no operators allocated.
    EXPECT_EQ(g.Multiplicity, 0) << c.symbol.substr(0, 20);
    EXPECT_FALSE(g.Ops.allocated());
  }
  // A long text whose first characters name a group is that group.
  Set_SpaceGroup("P 21/c" + std::string(194, ' '), g);
  EXPECT_FALSE(Symmetry_Error);
  EXPECT_EQ(g.Multiplicity, 4);
}

// The parent has four operators: identity, twofold rotation, inversion and mirror. Its subgroups
// are the identity alone, the identity with each of the other three, and the whole group, five in
// all.
TEST_F(ConstructionTest, TSubgroupsOfP2OverM) {
  SPACE_GROUP_TYPE parent;
  Set_SpaceGroup("P 1 2/m 1", parent);
  std::vector<SPACE_GROUP_TYPE> subgroups(10);
  int32_t count = 0;
  rt::Array<bool, 2> marks;
  GET_T_SUBGROUPS(parent, subgroups, count, &marks);
  // P 1, P -1, P 2, P m and P 2/m itself.
  ASSERT_EQ(count, 5);
  EXPECT_EQ(subgroups[0].Number, 1);
  EXPECT_EQ(subgroups[1].Number, 2);
  std::vector<int> numbers;
  for (int j = 0; j < count; ++j) numbers.push_back(subgroups[static_cast<size_t>(j)].Number);
  // Sorted because only the first two places are asserted in order; the order of the rest is left
  // open.
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 6, 10}));
  // marks(i, j) tells whether operator i of the parent belongs to subgroup j. Both indices start
  // at 1 while the vector starts at 0, hence j - 1. The marks in a column must add up to that
  // subgroup's multiplicity, and operator 1, the identity, is in every one.
  for (int j = 1; j <= count; ++j) {
    int members = 0;
    for (int i = 1; i <= parent.Multiplicity; ++i) members += marks(i, j) ? 1 : 0;
    EXPECT_EQ(members, subgroups[static_cast<size_t>(j - 1)].Multiplicity);
    EXPECT_TRUE(marks(1, j));
  }
  // The vector size is the capacity. With room for two of the five subgroups, the count stops at 2
  // and the marks array is left unallocated, so a caller must check it before reading.
  std::vector<SPACE_GROUP_TYPE> small(2);
  rt::Array<bool, 2> untouched;
  GET_T_SUBGROUPS(parent, small, count, &untouched);
  EXPECT_EQ(count, 2);
  EXPECT_FALSE(untouched.allocated());
}

}  // namespace
