// Operator texts, rotation classifiers, lattice centring and the
// construction routines' own results on the cases worked out by hand.
#include <gtest/gtest.h>

#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "runtime/text.h"

namespace {

using namespace zorl;

// Reads the rotation part alone: no translation is asked for and the operator check is off. That
// lets the tests below build singular matrices such as x,y,-x on purpose.
IntMat3 R(const char* text) {
  IntMat3 r{};
  Read_Symmetry_Op(text, 1, r, nullptr, false);
  return r;
}

// The module reports through shared globals: the error flag and message, Current_Lattice and
// Current_Hexagonal. They are reset before each test, but within a test the calls follow one
// another on the same state, so the order of lines matters. Leading blanks in the messages belong
// to the expected text.
class OperatorsTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_symmetry_module(); }
  std::string message() const { return rt::trim(Symmetry_Error_Message); }
};

TEST_F(OperatorsTest, ReadSymmetryOp) {
  // rows holds the matrix row by row, so r(i, j) is rows[3 * (i - 1) + j - 1]; r(2, 1) is rows[3].
  struct Case {
    const char* text;
    int rows[9];
    float t[3];
  } cases[] = {
      {"-x+1/2,y,z", {-1, 0, 0, 0, 1, 0, 0, 0, 1}, {0.5f, 0, 0}},
      {"x-y,x,z+1/6", {1, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 1.0f / 6}},
      {"1/2-x,y,z", {-1, 0, 0, 0, 1, 0, 0, 0, 1}, {0.5f, 0, 0}},
      {"-1/2+x,y,z", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {-0.5f, 0, 0}},
      {"2x,y,z", {2, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}},
      {"x,y,z+0.25", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0.25f}},
      {"X, Y ,Z+1/12", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 1.0f / 12}},
  };
  for (const Case& c : cases) {
    IntMat3 r{};
    RealVec3 t{};
    // The check is on by default here, yet 2x,y,z with determinant 2 passes. It is a zero
    // determinant that the check turns away below, not one different from +-1.
    Read_Symmetry_Op(c.text, 1, r, &t);
    EXPECT_FALSE(Symmetry_Error) << c.text;
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) EXPECT_EQ(r(i, j), c.rows[3 * (i - 1) + j - 1]) << c.text;
      EXPECT_FLOAT_EQ(t(i), c.t[i - 1]) << c.text;
    }
  }
  IntMat3 r{};
  RealVec3 t{};
  // The missing third component is filled from the second, so r(3, 2) becomes 1. Two equal rows
  // make the matrix singular, and that is what the check reports.
  Read_Symmetry_Op("x,y", 1, r, &t);
  EXPECT_EQ(r(3, 2), 1);
  EXPECT_EQ(message(), " The above operator is wrong: x,y");
  Read_Symmetry_Op("x,y,w", 1, r, &t);
  EXPECT_EQ(message(), " Invalid character... w in operator string");
  Read_Symmetry_Op("x,,z", 1, r, &t);
  EXPECT_EQ(message(), " Blank operator field");
  Read_Symmetry_Op("", 1, r, &t);
  EXPECT_EQ(message(), " Blank operator field");
  Read_Symmetry_Op("0,0,0", 1, r, &t);
  EXPECT_EQ(message(), " The above operator is wrong: 0,0,0");
  // Without the check an all-zero matrix is accepted, so such callers have to deal with singular
  // matrices themselves.
  Read_Symmetry_Op("0,0,0", 1, r, &t, false);
  EXPECT_FALSE(Symmetry_Error);
  // Texts that are no operator, whatever the check option.
  const std::pair<const char*, const char*> refused[] = {
      {"x,y,z,w", " More than three components in operator string"},
      {"x,y,z,x", " More than three components in operator string"},
      {"xx,y,z", " Repeated letter x in operator string"},
      {"x-x,y,z", " Repeated letter x in operator string"},
      {"x,y,z+1/0", " Zero denominator in operator string"},
      {"x,y,z+1/", " Zero denominator in operator string"},
  };
  for (const auto& [text, why] : refused)
    for (const bool check : {true, false}) {
      Read_Symmetry_Op(text, 1, r, &t, check);
      EXPECT_TRUE(Symmetry_Error) << text;
      EXPECT_EQ(rt::trim(Symmetry_Error_Message), rt::trim(why)) << text;
    }
  Read_Symmetry_Op("x,y,z, ", 1, r, &t);
  EXPECT_FALSE(Symmetry_Error) << "a trailing separator adds no component";
}

// A list of operators or generators with one that reads as a singular
// matrix (a sign or letter lost: x,y,x) builds no group.
TEST_F(OperatorsTest, GroupFromOperatorsRefusesASingularOne) {
  for (const char* mode : {"FIX", "GEN"}) {
    const std::vector<std::string> texts = {"x,y,z", "-x,-y,z", "x,y,x"};
    SPACE_GROUP_TYPE g;
    // The blank symbol leaves the operator list as the source of the group. Rows 1 and 3 of x,y,x
    // are equal, so its determinant is 0.
    Set_SpaceGroup(" ", g, &texts, static_cast<int32_t>(texts.size()), mode);
    EXPECT_TRUE(Symmetry_Error) << mode;
    // These four operators are already closed under multiplication, so the list taken as it stands
    // and the list taken as generators both give multiplicity 4. Reusing g and the module after
    // the refusal shows that neither is left blocked.
    const std::vector<std::string> sound = {"x,y,z", "-x,-y,z", "x,y,-z", "-x,-y,-z"};
    Set_SpaceGroup(" ", g, &sound, static_cast<int32_t>(sound.size()), mode);
    EXPECT_FALSE(Symmetry_Error) << mode << message();
    EXPECT_EQ(g.Multiplicity, 4) << mode;
  }
}

TEST_F(OperatorsTest, OperatorTextsFromMatrices) {
  struct Case {
    const char* op;
    RealVec3 t;
    const char* text;
  } cases[] = {
      {"-y,x,z", {{0, 0, 0.25f}}, "-y,x,z+1/4"},
      {"x-y,x,z", {{0, 0, 1.0f / 6}}, "x-y,x,z+1/6"},
      {"-y,x-y,z", {{0, 0, 1.0f / 3}}, "-y,x-y,z+1/3"},
      {"y,-x+y,-z", {{0, 0, 0}}, "y,-x+y,-z"},
      {"-x,y,z", {{0.75f, 0.25f, 0}}, "-x+3/4,y+1/4,z"},
      {"x,y,z", {{0.125f, 0.625f, 0.875f}}, "x+1/8,y+5/8,z+7/8"},
      {"x,y,z", {{-0.5f, 1.0f, 1.5f}}, "x-1/2,y+1,z+3/2"},
      {"x,y,z", {{0.123f, -0.123f, 0.0001f}}, "x+0.1230,y-0.1230,z"},
      {"y,x,z", {{2.0f / 3, 1.0f / 3, 1.0f / 3}}, "y+2/3,x+1/3,z+1/3"},
      {"x,y,z", {{0.0003f, 0.0002f, 0}}, "x+0.0003,y,z"},
  };
  // Translations are written as given, not reduced into the cell: -1/2 and 3/2 stay. Values that
  // are no simple fraction get four decimals, and the cases place the cut-off between 0.0002,
  // which is dropped, and 0.0003, which is printed.
  for (const Case& c : cases) EXPECT_EQ(Op_Symbol_From_Matrix(R(c.op), c.t), c.text);
  IntMat3 m{};
  m(1, 1) = 2;
  m(3, 3) = 1;
  // Row 2 is all zero, so its field holds the translation alone; without a translation the field
  // is left empty. The real-matrix routine below writes 0 in that situation.
  EXPECT_EQ(Op_Symbol_From_Matrix(m, RealVec3{{0, 0.5f, 0}}), "2x,1/2,z");
  m(2, 2) = 0;
  EXPECT_EQ(Op_Symbol_From_Matrix(m, RealVec3{}), "2x,,z");
  // The form with an output string keeps the caller's length: -x,-y,z is cut to the five
  // characters there is room for.
  std::string shortfield(5, ' ');
  Op_Symbol_From_Matrix(R("-x,-y,z"), RealVec3{}, shortfield);
  EXPECT_EQ(shortfield, "-x,-y");

  RealMat3 d{};
  d(1, 1) = 1;
  d(3, 3) = 1;
  EXPECT_EQ(Op_Symbol_From_Real_Matrix(d, RealVec3{{0, 0.25f, 0}}), "x,1/4,z");
  RealMat3 row{};
  row(1, 1) = -1;
  row(1, 2) = 1;
  // Nine characters cover the first field and its comma, the only part this case is about.
  EXPECT_EQ(Op_Symbol_From_Real_Matrix(row, RealVec3{{0.5f, 0, 0}}).substr(0, 9), "-x+y+1/2,");
  EXPECT_EQ(Op_Symbol_From_Real_Matrix(RealMat3{}, RealVec3{}), "0,0,0");
  RealMat3 half{};
  half(1, 1) = 0.5f;
  half(2, 2) = -0.5f;
  half(3, 3) = 1.5f;
  // The denominator goes behind the letter and a numerator of 1 is left out, so 0.5 gives x/2 and
  // 1.5 gives 3z/2.
  EXPECT_EQ(Op_Symbol_From_Real_Matrix(half, RealVec3{}), "x/2,-y/2,3z/2");
  // A coefficient within 0.0002 of a unit is its sign alone, whatever its
  // fraction text; a numerator 11 keeps both digits before the letter.
  RealMat3 near_unit{};
  near_unit(1, 1) = 0.9999f;
  near_unit(2, 1) = 0.5f;
  near_unit(2, 2) = -1.0001f;
  near_unit(3, 2) = 1.0001f;
  near_unit(3, 3) = 5.5f;
  // Row 2 combines 0.5 and -1.0001 into x/2-y. In row 3, 5.5 is 11/2, so the field is y, then
  // 11z/2, then the translation 1/2.
  EXPECT_EQ(Op_Symbol_From_Real_Matrix(near_unit, RealVec3{{0, 0, 0.5f}}), "x,x/2-y,y+11z/2+1/2");
}

TEST_F(OperatorsTest, CheckGeneratorSymbol) {
  bool ok = false;
  std::string type(40, ' ');
  // The type comes from the rotation part. Here the determinant is 1 and the trace 0, so the order
  // is 3, and the text leaves open whether it is a pure rotation or a screw.
  Check_Generator_Symbol("-y,x-y,z+1/3", ok, &type);
  EXPECT_TRUE(ok);
  EXPECT_EQ(rt::trim(type), "3 or 31/32  [undet. loc.]");
  Check_Generator_Symbol("1/2-x,y,z", ok, &type);
  EXPECT_TRUE(ok);
  EXPECT_EQ(rt::trim(type), "m or g  [undet. loc.]");
  // The type text is optional. Half an x is a readable coefficient but no integer, so the symbol
  // is refused as a generator.
  Check_Generator_Symbol("x/2,y,z", ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(message(), "The matrix corresponding to a generator has non-integer values!");
}

TEST_F(OperatorsTest, RotationClassifiers) {
  struct Case {
    const char* op;
    int type;
  } cases[] = {{"x,y,z", 1}, {"-x,-y,-z", -1}, {"x,y,-z", -2}, {"-y,x-y,z", 3}, {"y,-x+y,z", 6}, {"-y,x,-z", -4}};
  // Determinant and trace settle the type: y,-x+y,z has determinant 1 and trace 2, so 6; -y,x,-z
  // has determinant -1 and trace -1, so -4. The determinant 2 of the matrix below fits no type and
  // gives 0.
  for (const Case& c : cases) EXPECT_EQ(Get_Rotation_Type(R(c.op)), c.type) << c.op;
  IntMat3 twice = R("x,y,z");
  twice(1, 1) = 2;
  EXPECT_EQ(Get_Rotation_Type(twice), 0);
  // 99 is no possible answer, so a call that did not write the index would be noticed.
  int32_t index = 99;
  Check_Op_In_Cubic_Hexagonal(R("-x,-y,-z"), 1, 24, index);
  EXPECT_EQ(index, -1);
  // A negative index means that the negated matrix is the tabulated one: -y,-x,-z is entry 14, so
  // y,x,z gives -14.
  Check_Op_In_Cubic_Hexagonal(R("y,x,z"), 1, 24, index);
  EXPECT_EQ(index, -14);
  // Only entries within the given bounds are searched. This threefold rotation is absent from 1 to
  // 24, which gives 0 and an error, but it is entry 26 once the search covers 25 to 36, and that
  // success clears the error.
  Check_Op_In_Cubic_Hexagonal(R("-y,x-y,z"), 1, 24, index);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(message(), " Try to re-write your S.O. using a rotational part identical to a S.O. of the space group P m -3 m");
  Check_Op_In_Cubic_Hexagonal(R("-y,x-y,z"), 25, 36, index);
  EXPECT_EQ(index, 26);
  EXPECT_FALSE(Symmetry_Error);
  Check_Op_In_Cubic_Hexagonal(R("-x,-y,z"), 1, 36, index);
  EXPECT_EQ(index, 2);
  // The bounds also choose the message: with the range running up to 36 it names P 6/m m m as
  // well.
  Check_Op_In_Cubic_Hexagonal(R("x,y,-x"), 1, 36, index);
  EXPECT_EQ(message(),
            " Try to re-write your S.O. using a rotational part identical to a S.O. of the space group P m -3 m or P 6/m m m");

  // Three columns suffice for the lists used here. The lambda overwrites only the first columns,
  // and the count passed along keeps left-over ones from being read.
  rt::Array<float, 2> v(3, 3);
  std::string letter(1, ' ');
  auto centring = [&](std::vector<RealVec3> list) {
    for (size_t k = 0; k < list.size(); ++k)
      for (int i = 1; i <= 3; ++i) v(i, static_cast<rt::index_t>(k + 1)) = list[k](i);
    Centring_Letter_From_Vectors(static_cast<int32_t>(list.size()), v, letter);
    return letter;
  };
  EXPECT_EQ(centring({}), "P");
  EXPECT_EQ(centring({{{0.5f, 0.5f, 0.5f}}}), "I");
  EXPECT_EQ(centring({{{0, 0.5f, 0.5f}}, {{0.5f, 0, 0.5f}}}), "F");
  EXPECT_EQ(centring({{{2.0f / 3, 1.0f / 3, 1.0f / 3}}, {{1.0f / 3, 2.0f / 3, 2.0f / 3}}}), "R");
  // Small rounding differences from 1/2 are tolerated, but the vectors are not reduced into the
  // cell first: -1/2,1/2,0 is not recognised as C and comes out as P.
  EXPECT_EQ(centring({{{0.4999f, 0.5001f, 0}}}), "C");
  EXPECT_EQ(centring({{{-0.5f, 0.5f, 0}}}), "P");
  EXPECT_EQ(centring({{{0.5f, 0.5f, 0}}, {{0.5f, 0.5f, 0.5f}}}), "I");
}

TEST_F(OperatorsTest, LatticeSetters) {
  Set_Lattice_Letter("I");
  EXPECT_EQ(Current_Lattice.Num_Vectors, 2);
  EXPECT_EQ(Current_Lattice.Index, 5);
  EXPECT_FLOAT_EQ(Current_Lattice.Vectors(3, 2), 0.5f);
  // A leading blank, a minus sign and lower case do not matter; only the letter is kept.
  Set_Lattice_Letter(" -f");
  EXPECT_EQ(Current_Lattice.Letter, "F");
  EXPECT_EQ(Current_Lattice.Num_Vectors, 4);
  Set_Lattice_Letter("R");
  EXPECT_FLOAT_EQ(Current_Lattice.Vectors(1, 2), 2.0f / 3);
  EXPECT_FLOAT_EQ(Current_Lattice.Vectors(1, 3), 1.0f / 3);
  // Z stands for a lattice given by its vectors. Without them it is an error, and the lattice is
  // left with the null vector alone.
  Set_Lattice_Letter("Z");
  EXPECT_EQ(message(), "Unconventional Lattice Symbol Z needs centring vectors");
  EXPECT_EQ(Current_Lattice.Num_Vectors, 1);
  Set_Lattice_Letter("G");
  EXPECT_EQ(message(), "Wrong Lattice Symbol G");
  rt::Array<float, 2> v(3, 2);
  v(1, 1) = 0.25f;
  v(2, 2) = 0.5f;
  Set_Lattice_Centring("Z", 2, &v);
  EXPECT_FALSE(Symmetry_Error);
  EXPECT_EQ(Current_Lattice.Num_Vectors, 3);
  EXPECT_EQ(Current_Lattice.Index, 8);
  // 1.25 differs from the first given vector, 1/4,0,0, by a whole cell, so it still counts as a
  // lattice translation.
  EXPECT_TRUE(Is_Lattice_Vector(RealVec3{{1.25f, 0, 0}}, "Z"));
}

TEST_F(OperatorsTest, LatticeOfAFixedList) {
  // The routine works on the lists it is given, so each call gets fresh ones. The tuple holds the
  // lattice letter, the lattice index, the centre code and the z coordinate of the centre.
  auto fixed = [&](std::vector<const char*> ops, std::optional<std::string_view> text) {
    Rotation_List r;
    Translation_List t;
    for (const char* op : ops) {
      r.push_back({});
      t.push_back({});
      Read_Symmetry_Op(op, 1, r.back(), &t.back(), false);
    }
    int32_t system = 0, centre = 0, index = 0;
    std::string symbol(2, ' '), letter(1, ' ');
    RealVec3 c{};
    Complete_Fixed_Group(system, centre, index, static_cast<int32_t>(ops.size()), r, t, symbol, c, letter, text);
    return std::make_tuple(letter, index, centre, c(3));
  };
  EXPECT_EQ(std::get<0>(fixed({"x,y,z", "x,y+1/2,z+1/2", "x+1/2,y,z+1/2"}, std::nullopt)), "F");
  EXPECT_EQ(std::get<0>(fixed({"x,y,z", "x+1/2,y+1/2,z+1/2"}, std::nullopt)), "I");
  // The body-centring vector decides the letter even when an A translation stands beside it.
  EXPECT_EQ(std::get<0>(fixed({"x,y,z", "x+1/2,y+1/2,z+1/2", "x,y+1/2,z+1/2"}, std::nullopt)), "I");
  EXPECT_EQ(std::get<0>(fixed({"x,y,z", "x+1/4,y+1/4,z+1/4"}, std::nullopt)), "Z");
  // The P handed in does not hide the C translation: the index is 8, the value the Z lattice has
  // in LatticeSetters.
  EXPECT_EQ(std::get<1>(fixed({"x,y,z", "x+1/2,y+1/2,z"}, "P")), 8);
  // The inversion leaves z fixed where z = -z+1/2, so at 1/4. Code 0 marks a centre away from the
  // origin, and code 2 below one at the origin.
  const auto off = fixed({"x,y,z", "-x,-y,-z+1/2"}, std::nullopt);
  EXPECT_EQ(std::get<2>(off), 0);
  EXPECT_FLOAT_EQ(std::get<3>(off), 0.25f);
  EXPECT_EQ(std::get<2>(fixed({"x,y,z", "-x,-y,-z"}, std::nullopt)), 2);
}

TEST_F(OperatorsTest, CentringVectorClosure) {
  rt::Array<float, 2> v(3, 192);
  std::string letter(1, ' ');
  // n goes in as the number of vectors given and comes back as the number after closure. Unlike
  // Num_Vectors of Current_Lattice it leaves out the null vector.
  auto close = [&](std::vector<RealVec3> list) {
    for (size_t k = 0; k < list.size(); ++k)
      for (int i = 1; i <= 3; ++i) v(i, static_cast<rt::index_t>(k + 1)) = list[k](i);
    int32_t n = static_cast<int32_t>(list.size());
    Get_Lattice_Type_From_Centring(n, v, letter);
    return std::make_pair(n, letter);
  };
  EXPECT_EQ(close({}), std::make_pair(0, std::string("P")));
  EXPECT_EQ(close({{{0.5f, 0.5f, 0.5f}}}), std::make_pair(1, std::string("I")));
  EXPECT_EQ(close({{{0.5f, 0.5f, 0}}, {{0.5f, 0.5f, 0}}}), std::make_pair(1, std::string("C")));
  // Twice the given vector is 4/3,2/3,2/3, which reduces to 1/3,2/3,2/3 and completes the R pair.
  // In the F case the sum 1/2,1,1/2 gives the third vector 1/2,0,1/2, and in the C case the
  // duplicate is dropped.
  EXPECT_EQ(close({{{2.0f / 3, 1.0f / 3, 1.0f / 3}}}), std::make_pair(2, std::string("R")));
  EXPECT_EQ(close({{{0.5f, 0.5f, 0}}, {{0, 0.5f, 0.5f}}}), std::make_pair(3, std::string("F")));
  EXPECT_EQ(close({{{1.0f / 3, 0, 0}}}), std::make_pair(2, std::string("P")));
  // Null vectors only: nothing is left, and nothing left is primitive.
  EXPECT_EQ(close({{{0, 0, 0}}}), std::make_pair(0, std::string("P")));
  // Components of this size count as zero, so rounding noise adds no centring vector.
  EXPECT_EQ(close({{{0, 0, 0}}, {{0.0001f, 0, 0.0002f}}}), std::make_pair(0, std::string("P")));
  EXPECT_EQ(close({{{0.25f, 0, 0}}, {{0, 0.5f, 0}}}).second, "Z");
  EXPECT_EQ(close({{{0.25f, 0.25f, 0.25f}}}), std::make_pair(3, std::string("P")));
  EXPECT_EQ(close({{{-0.5f, 0.5f, 0}}}), std::make_pair(2, std::string("P")));
  // Translations that are no simple fractions stop at the list's capacity.
  rt::Array<float, 2> small(3, 8);
  // Multiples of 0.013 reach a whole number only after 1000 steps, far beyond the eight columns,
  // so the closure has to stop at the array's size.
  small(1, 1) = 0.013f;
  small(2, 1) = 0.0271f;
  int32_t n = 1;
  Get_Lattice_Type_From_Centring(n, small, letter);
  EXPECT_LE(n, 8);
}

TEST_F(OperatorsTest, HallInterpreter) {
  // Centre code 1 means no centre, 2 one at the origin and 0 one elsewhere. With a centre the
  // count covers only half of the operators: F 4d 2 3 -1d has 48 without its lattice translations,
  // of which 24 are counted.
  struct Case {
    const char* hall;
    int count, centre_code;
    const char* symbol;
    float centre_x;
  } cases[] = {{"P 1", 1, 1, "aP", 0},         {"-P 1", 1, 2, "aP", 0},
               {"-P 2ybc", 2, 2, "mP", 0},     {"P 2 2 -1n", 4, 0, "oP", 0.25f},
               {"P 31 2c (0 0 1)", 6, 1, "hP", 0}, {"-R 3 2\"", 6, 2, "hR", 0},
               {"F 4d 2 3 -1d", 24, 0, "cF", 0.125f}};
  for (const Case& c : cases) {
    // The lists are sized in advance; only the first count entries belong to the group.
    Rotation_List r(384);
    Translation_List t(384);
    int32_t system = 0, centre_code = 0, lattice = 0, count = 0, ngen = 0;
    std::string symbol(2, ' ');
    RealVec3 centre{};
    Get_SO_From_Hall(system, centre_code, lattice, count, r, t, symbol, centre, ngen, c.hall);
    EXPECT_FALSE(Symmetry_Error) << c.hall;
    EXPECT_EQ(count, c.count) << c.hall;
    EXPECT_EQ(centre_code, c.centre_code) << c.hall;
    EXPECT_EQ(symbol, c.symbol) << c.hall;
    // An inversion with translation t has its centre at t/2. The n in -1n is 1/2 along x, so the
    // centre lies at 1/4; the d in -1d is 1/4, so it lies at 1/8.
    EXPECT_FLOAT_EQ(centre(1), c.centre_x) << c.hall;
    // The shift in the brackets is in twelfths. It moves the twofold axis by 1/12 along z and so
    // changes its translation by 2/12, from 1/2 to 2/3. The operator is searched for, so its
    // position does not matter.
    if (std::string(c.hall) == "P 31 2c (0 0 1)") {
      bool found = false;
      for (int k = 0; k < count; ++k)
        found = found || (Op_Symbol_From_Matrix(r[static_cast<size_t>(k)], t[static_cast<size_t>(k)]) == "-y,-x,-z+2/3");
      EXPECT_TRUE(found);
    }
  }
  // The interpreter leaves its lattice in the module state. The last case is an F lattice, so this
  // holds only while that case stays last.
  EXPECT_EQ(Current_Lattice.Num_Vectors, 4);
}

TEST_F(OperatorsTest, HermannMauguinReader) {
  // When the centre code is 2 the count leaves out the operators made by inversion: P m -3 m has
  // 48 and counts 24. An empty ops list means that only the identity, the count, the codes and the
  // translation range are checked.
  struct Case {
    const char* symbol;
    int count, centre_code;
    const char* bravais;
    std::vector<const char*> ops;  // operators 2, 3, ... as expected
  } cases[] = {
      {"p 21/c", 2, 2, "mP", {"-x,y+1/2,-z+1/2"}},
      {"P 1", 1, 1, "aP", {}},
      {"P -1", 1, 2, "aP", {}},
      {"P", 2, 1, "mP", {"x,-y,z"}},
      {"P 1 1 21/n", 2, 2, "mP", {"-x+1/2,-y+1/2,z+1/2"}},
      {"C c", 2, 1, "mC", {"x,-y,z+1/2"}},
      {"P n m a", 4, 2, "oP", {"x+1/2,-y+1/2,-z+1/2", "-x,y+1/2,-z", "-x+1/2,-y,z+1/2"}},
      {"C m c a", 4, 2, "oC", {"x+1/2,-y+1/2,-z", "-x+1/2,y,-z+1/2", "-x,-y+1/2,z+1/2"}},
      {"I m m a", 4, 2, "oI", {"x+1/2,-y+1/2,-z+1/2", "-x+1/2,y,-z+1/2", "-x,-y+1/2,z"}},
      {"P 21 21 21", 4, 1, "oP", {"x+1/2,-y+1/2,-z", "-x,y+1/2,-z+1/2", "-x+1/2,-y,z+1/2"}},
      {"P 2 21 21", 4, 1, "oP", {"x,-y,-z", "-x,y+1/2,-z+1/2", "-x,-y+1/2,z+1/2"}},
      {"P n a 21", 4, 1, "oP", {"-x+1/2,y+1/2,z+1/2", "x+1/2,-y+1/2,z", "-x,-y,z+1/2"}},
      {"P m n 21", 4, 1, "oP", {"-x,y,z", "x+1/2,-y,z+1/2", "-x+1/2,-y,z+1/2"}},
      {"F d d 2", 4, 1, "oF", {"-x+1/4,y+1/4,z+1/4", "x+1/4,-y+1/4,z+1/4", "-x,-y,z"}},
      {"P 4/n", 4, 2, "tP", {"-y+1/2,x,z"}},
      {"P 42/n", 4, 2, "tP", {"-y,x+1/2,z+1/2"}},
      {"I 41/a", 4, 2, "tI", {"-y+3/4,x+1/4,z+1/4"}},
      {"I 41/a m d", 8, 2, "tI", {"-y+1/4,x+3/4,z+1/4"}},
      {"P 4 21 2", 8, 1, "tP", {"-y+1/2,x+1/2,z"}},
      {"P 4/m m m", 8, 2, "tP", {"-y,x,z", "-x,-y,z", "y,-x,z", "-x,y,z", "y,x,z", "x,-y,z", "-y,-x,z"}},
      {"P 31 1 2", 6, 1, "hP", {"-y,x-y,z+1/3", "-x+y,-x,z+2/3", "-y,-x,-z+2/3"}},
      {"P -6 2 c", 12, 1, "hP", {"-y,x-y,z", "-x+y,-x,z", "x,y,-z+1/2"}},
      {"P 6 2 2", 12, 1, "hP", {}},
      {"R 3 m", 6, 1, "hR", {}},
      {"P m -3 m", 24, 2, "cP", {}},
      {"F d -3", 12, 2, "cF", {"x,-y+1/4,-z+1/4"}},
  };
  for (const Case& c : cases) {
    Rotation_List r(384);
    Translation_List t(384);
    int32_t system = 0, centre_code = 0, lattice = 0, count = 0;
    std::string bravais(2, ' ');
    GET_SO_FROM_HMS(system, centre_code, lattice, count, r, t, bravais, c.symbol);
    EXPECT_FALSE(Symmetry_Error) << c.symbol << message();
    EXPECT_EQ(count, c.count) << c.symbol;
    EXPECT_EQ(centre_code, c.centre_code) << c.symbol;
    EXPECT_EQ(bravais, c.bravais) << c.symbol;
    EXPECT_EQ(Op_Symbol_From_Matrix(r[0], t[0]), "x,y,z");
    // Entry 0 of the lists is the identity, hence the offset: ops[0] is compared with r[1], which
    // is operator 2.
    for (size_t k = 0; k < c.ops.size(); ++k)
      EXPECT_EQ(Op_Symbol_From_Matrix(r[k + 1], t[k + 1]), c.ops[k]) << c.symbol << " operator " << k + 2;
    for (int k = 0; k < count; ++k)
      for (int i = 1; i <= 3; ++i) {
        // Every translation has to be reduced into [0, 1), since equal operators would otherwise
        // get different texts.
        EXPECT_GE(t[static_cast<size_t>(k)](i), 0.0f) << c.symbol;
        EXPECT_LT(t[static_cast<size_t>(k)](i), 1.0f) << c.symbol;
      }
  }
  Direction_Fields_Type fields{};
  // The fields can be checked on their own: a 4 followed directly by M within one direction is
  // refused.
  fields(1) = "4M  ";
  Check_HM_Symbol(fields);
  EXPECT_TRUE(Symmetry_Error);
}

TEST_F(OperatorsTest, LaueClassesAndPointGroups) {
  std::string text = "xxxxx";
  Get_Laue_Name(15, text);
  EXPECT_EQ(text, "m3   ");
  Get_Point_Group_Name(41, text);
  EXPECT_EQ(text, "m3m  ");
  // A number out of range only sets the message. The name from the previous call stays in place,
  // so the text alone does not show the failure.
  Get_Laue_Name(17, text);
  EXPECT_EQ(message(), " Laue Number Incorrect");
  EXPECT_EQ(text, "m3m  ");
  Get_Point_Group_Name(0, text);
  EXPECT_EQ(message(), " Point Group Number Incorrect");

  // Fills only the members this test relies on: the reduced operators' rotations, their number,
  // the centre code and the axes flag. The array gets at least one element, so that the empty list
  // can be passed too.
  auto classes = [&](std::vector<const char*> ops, int centre_code, bool hexagonal = false) {
    SPACE_GROUP_TYPE g;
    g.Num_Reduced_Ops = static_cast<int32_t>(ops.size());
    g.Centre_Code = centre_code;
    g.Hexagonal_Axes = hexagonal;
    g.Ops.allocate(std::max<int32_t>(g.Num_Reduced_Ops, 1));
    for (size_t k = 0; k < ops.size(); ++k) g.Ops(static_cast<int32_t>(k + 1)).Rotation = R(ops[k]);
    std::string laue(5, ' '), pg(5, ' ');
    Get_Laue_And_Point_Group(g, laue, pg);
    return rt::trim(laue) + "|" + rt::trim(pg);
  };
  // The next three groups share the Laue class mmm and differ only in which axis is the twofold
  // one; its place in the name follows that axis.
  EXPECT_EQ(classes({"x,y,z", "-x,-y,z", "-x,y,z", "x,-y,z"}, 1), "mmm|mm2");
  EXPECT_EQ(classes({"x,y,z", "x,-y,-z", "x,-y,z", "x,y,-z"}, 1), "mmm|2mm");
  EXPECT_EQ(classes({"x,y,z", "-x,y,-z", "x,-y,z", "x,y,-z"}, 1), "mmm|m2m");
  EXPECT_EQ(classes({"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z", "-x,y,z", "y,x,z", "x,-y,z", "-y,-x,z"}, 2), "4/mmm|4/mmm");
  // Both -4 groups have the same Laue class. Mirrors across the axes, such as -x,y,z, give -4m2,
  // while diagonal mirrors such as y,x,z give -42m.
  EXPECT_EQ(classes({"x,y,z", "y,-x,-z", "-x,-y,z", "-y,x,-z", "-x,y,z", "y,x,z", "x,-y,z", "-y,-x,z"}, 1), "4/mmm|-4m2");
  EXPECT_EQ(classes({"x,y,z", "y,-x,-z", "-x,-y,z", "-y,x,-z", "-y,-x,z", "x,-y,-z", "y,x,z", "-x,y,-z"}, 1), "4/mmm|-42m");
  // With hexagonal axes the twofold directions decide: -y,-x,-z gives 312 and -31m, y,x,-z gives
  // 32 and -3m.
  EXPECT_EQ(classes({"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"}, 1, true), "-31m|312");
  EXPECT_EQ(classes({"x,y,z", "-y,x-y,z", "-x+y,-x,z", "y,x,-z", "x-y,-y,-z", "-x,-x+y,-z"}, 1, true), "-3m|32");
  // The inversion is taken from centre code 2, although the operator list holds the identity
  // alone.
  EXPECT_EQ(classes({"x,y,z"}, 2), "-1|-1");
  EXPECT_EQ(classes({}, 1), "|");
  EXPECT_EQ(message(), " No symmetry operators are given");
  // Leading blanks are skipped but capitals are not matched; an unknown name gives 0 without
  // stopping the caller.
  EXPECT_EQ(Laue_Class_Index("  4/mmm"), 5);
  EXPECT_EQ(Laue_Class_Index("m3m"), 14);
  EXPECT_EQ(Laue_Class_Index("6/MMM"), 0);
  EXPECT_EQ(Point_Group_Index("-3m1"), 23);
  EXPECT_EQ(Point_Group_Index("m3"), 36);
}

TEST_F(OperatorsTest, SymmetryElements) {
  struct Case {
    const char* op;
    const char* text;
  } cases[] = {
      {"x,y,z", "1"},
      {"x+1/2,y+1/2,z", "t (1/2,1/2,0)"},
      {"-x,-y,-z", "-1 0,0,0"},
      {"-x+1/2,-y,-z", "-1 1/4,0,0"},
      {"-x,-y,z", "2 0,0,z"},
      {"-x,-y,z+1/2", "2 (0,0,1/2) 0,0,z"},
      {"-y,x,z", "4+ 0,0,z"},
      {"y,-x,z", "4- 0,0,z"},
      {"z,x,y", "3+ x,x,x"},
      {"y,-x,-z", "-4+ 0,0,z; 0,0,0"},
      {"x,y,-z", "m x,y,0"},
      {"x,y,-z+1/2", "m x,y,1/4"},
      {"x+1/2,y,-z", "a x,y,0"},
      {"x+1/2,y+1/2,-z", "n (1/2,1/2,0) x,y,0"},
      {"x+1/4,y+1/4,-z", "d (1/4,1/4,0) x,y,0"},
      {"x-1/2,y,-z", "g (-1/2,0,0) x,y,0"},
      {"-x+1/2,y+1/2,-z+1/2", "2 (0,1/2,0) 1/4,y,1/4"},
      // Parameters take the letter of the first coordinate they run in.
      {"x,x-y,z", "m 2x,x,z"},
      {"x,x-y,-z", "2 2x,x,0"},
      {"-x+y,y,z", "m x,2x,z"},
      {"x,-z,-y", "m x,y,-y"},
      {"-x,-z+1/2,-y+1/2", "2 0,y,-y+1/2"},
  };
  // The location is the set of fixed points once the glide or screw part is split off. For
  // -x+1/2,y+1/2,-z+1/2 the part along the axis is 0,1/2,0, and x = -x+1/2 and z = -z+1/2 put the
  // axis at 1/4,y,1/4. The translation's sign is kept, so -1/2 along x is written as g and not as
  // a.
  for (const Case& c : cases) {
    IntMat3 r{};
    RealVec3 t{};
    Read_Symmetry_Op(c.op, 1, r, &t, false);
    std::string text(80, ' ');
    // The text goes into a string whose length the caller sets, so it has to be long enough for
    // the longest symbol.
    Symmetry_Element_Symbol(r, t, text);
    EXPECT_EQ(rt::trim(text), c.text) << c.op;
  }
  std::string text(60, ' ');
  Op_Symbol_To_Symmetry_Element("-y,x,z+1/4", text);
  EXPECT_EQ(rt::trim(text), "4+ (0,0,1/4) 0,0,z");
  SPACE_GROUP_TYPE g;
  Set_SpaceGroup("P 21/c", g);
  std::vector<std::string> texts;
  std::vector<int32_t> numbers;
  int32_t count = 0;
  // Only the operators behind the elements of the symbol are listed, by their numbers in the
  // group: two for P 21/c and none for P 1.
  Get_HM_Representatives(g, texts, numbers, count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(numbers[0], 2);
  EXPECT_EQ(numbers[1], 4);
  Set_SpaceGroup("P 1", g);
  Get_HM_Representatives(g, texts, numbers, count);
  EXPECT_EQ(count, 0);
  Rotation_List rots{R("x,y,z"), R("x,y,-x")};
  int32_t code = 0;
  std::string letter(1, ' ');
  // The first argument says how many rotations are looked at. With 0 the singular x,y,-x goes
  // unnoticed and the system is triclinic; with 2 it is reached and refused.
  Crystal_System_From_Rotations(0, rots, code, letter);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(letter, "a");
  Crystal_System_From_Rotations(2, rots, code, letter);
  EXPECT_EQ(message(), " Axes rotation wrong");
}

TEST_F(OperatorsTest, PointOperationTables) {
  std::string text(14, ' ');
  Op_Geometric_Symbol(R("z,x,y"), text);
  EXPECT_EQ(text, " 3+ ( x, x, x)");
  Op_Geometric_Symbol(R("-z,-x,-y"), text);
  EXPECT_EQ(text, "-3+ ( x, x, x)");
  // This module flag decides whether hexagonal operations can be named. It is set by hand here and
  // put back below, where the same -y,x-y,z then ends in an error.
  Current_Hexagonal = true;
  Op_Geometric_Symbol(R("-y,x-y,z"), text);
  EXPECT_EQ(text, " 3+ ( 0, 0, z)");
  std::string label(21, ' ');
  Op_Geometric_Symbol_Label(R("-x,-y,z"), label);
  EXPECT_EQ(label, "  2 ( 0, 0, z) ->  h4");
  // The results are padded to the length of the string handed in, so these comparisons include the
  // trailing blanks.
  std::string mag(19, ' ');
  Magnetic_Rotation_Text(R("-y,x-y,z"), mag);
  EXPECT_EQ(mag, "(   -My, Mx-My, Mz)");
  Magnetic_Rotation_Text(R("x,y,z"), mag);
  EXPECT_EQ(mag, "( Mx, My, Mz)      ");
  Current_Hexagonal = false;
  Op_Geometric_Symbol(R("-y,x-y,z"), text);
  EXPECT_TRUE(Symmetry_Error);
  Magnetic_Rotation_Text(R("-x,-y,-z"), mag);
  EXPECT_EQ(mag, "(-Mx,-My,-Mz)      ");
  std::string seitz(23, ' ');
  // Operation 2 is -x,-y,z in this numbering, whereas Db_Op_Symbol below calls the same rotation
  // 4. The two sets of numbers must not be mixed.
  Seitz_Symbol_Text(2, RealVec3{{0, 0, 0.5f}}, seitz);
  EXPECT_EQ(rt::trim(seitz), "{-x,-y, z|  0   0  1/2}");
  Seitz_Symbol_Text(2, RealVec3{{0.1f, 0, 0.5f}}, seitz);
  EXPECT_EQ(rt::trim(seitz), "{-x,-y, z|  0  1/2}");
  std::string db(30, ' ');
  Db_Op_Symbol(4, 1, RealVec3{{0, 0, 0.5f}}, db);
  EXPECT_EQ(rt::trim(db), "(2z|0,0,1/2)");
  // A second argument of -1 adds the prime at the end. Translations are not reduced into the cell,
  // so a full step is printed as 1.
  Db_Op_Symbol(26, -1, RealVec3{{0.5f, 0, 0}}, db);
  EXPECT_EQ(rt::trim(db), "(mx|1/2,0,0)'");
  Db_Op_Symbol(26, 1, RealVec3{{1, 0, 0}}, db);
  EXPECT_EQ(rt::trim(db), "(mx|1,0,0)");
}

TEST_F(OperatorsTest, OperatorHelpers) {
  SYM_OPER_TYPE a, b;
  Read_Symmetry_Op("x,y,z+1/2", 1, a.Rotation, &a.Translation);
  // A difference of 0.0001 lies within the tolerance. 1/2 and -1/2 differ by a whole cell: unequal
  // as operators, but equivalent with respect to the lattice.
  Read_Symmetry_Op("x,y,z+0.5001", 1, b.Rotation, &b.Translation);
  EXPECT_TRUE(Equal_Sym_Op(a, b));
  Read_Symmetry_Op("x,y,z-1/2", 1, b.Rotation, &b.Translation);
  EXPECT_FALSE(Equal_Sym_Op(a, b));
  EXPECT_TRUE(Equiv_Sym_Op_Lattice(a, b, "P"));
  EXPECT_FALSE(Is_New_Sym_Op(a, 1, {a}));
  SYM_OPER_TYPE s;
  Read_Symmetry_Op("-x+1/2,-y,z+1/2", 1, s.Rotation, &s.Translation);
  // Applying s twice gives -(-x+1/2)+1/2 = x and z+1/2+1/2 = z+1. The cell version drops the whole
  // step, unless its last argument is false.
  EXPECT_EQ(Op_Symbol_From_Matrix(Product_Sym_Op(s, s).Rotation, Product_Sym_Op(s, s).Translation), "x,y,z+1");
  const SYM_OPER_TYPE p = Product_Sym_Op_Cell(s, s);
  EXPECT_EQ(Op_Symbol_From_Matrix(p.Rotation, p.Translation), "x,y,z");
  const SYM_OPER_TYPE q = Product_Sym_Op_Cell(s, s, false);
  EXPECT_FLOAT_EQ(q.Translation(3), 1.0f);
  SPACE_GROUP_TYPE g1, g2;
  Set_SpaceGroup("P 21/c", g1);
  Set_SpaceGroup("-P 2ybc", g2);
  EXPECT_TRUE(Equal_Space_Groups(g1, g2));
  // The groups are compared by their operator texts, character for character: an added blank is
  // enough to make them differ, while the two different symbols above are not.
  g2.Op_Texts(2) = " -x, y+1/2,-z+1/2";
  EXPECT_FALSE(Equal_Space_Groups(g1, g2));
  EXPECT_FALSE(Equal_Space_Groups(g1, SPACE_GROUP_TYPE{}));
  // The first rotation is skipped as the place of the identity, so a hexagonal one counts only
  // from the second position on.
  EXPECT_FALSE(Has_Hexagonal_Rotations(2, {R("-y,x-y,z"), R("x,y,z")}));
  EXPECT_TRUE(Has_Hexagonal_Rotations(2, {R("x,y,z"), R("-y,x-y,z")}));
  LATTICE_CENTRING_TYPE c;
  Allocate_Lattice_Centring(c, 3, true);
  // The true argument gives each centring vector a fourth component.
  EXPECT_EQ(c.Centring_Vectors.size(1), 4);
  EXPECT_EQ(c.Num_Centring_Vectors, 3);
  // The padding leaves room for the two-character letters mx, my and mz. The flag chooses between
  // these and u, v, w, and the translation is kept in both forms.
  EXPECT_EQ(Magnetic_Symbol_From_Xyz("-x+1/2, y,z" + std::string(30, ' '), true).substr(0, 14), "-mx+1/2,my,mz ");
  EXPECT_EQ(rt::trim(Magnetic_Symbol_From_Xyz("-x+1/2, y,z" + std::string(30, ' '), false)), "-u+1/2,v,w");
  EXPECT_TRUE(Is_Digit_Char("7"));
  EXPECT_FALSE(Is_Digit_Char("a"));
  // 7 is a digit but no possible order of a symmetry axis, so the two tests are not
  // interchangeable.
  EXPECT_FALSE(Is_Axis_Order_Char("7"));
  EXPECT_TRUE(Is_Plane_Char("N"));
  EXPECT_TRUE(Is_Xyz_Char("Y"));
}

TEST_F(OperatorsTest, MagneticRecordInitialiser) {
  MAGNETIC_SPACE_GROUP_TYPE m;
  // A new record and an initialised one differ: the initialiser turns both of these flags round.
  EXPECT_TRUE(m.Cell_Known);
  EXPECT_FALSE(m.Mx_Form);
  m.Mag_Point_Group = rt::fit("m'm'm", 34);
  m.NumOps = 4;
  m.Multiplicity = 8;
  m.Num_Lat = 2;
  // The symbols and the multiplicity are cleared, but NumOps, Num_Lat and Mag_Point_Group keep
  // their values. A record used again therefore carries these over unless the caller sets them.
  Init_Magnetic_SpaceGroup(m);
  EXPECT_TRUE(m.Mx_Form);
  EXPECT_FALSE(m.Cell_Known);
  EXPECT_EQ(m.Multiplicity, 0);
  EXPECT_EQ(m.NumOps, 4);
  EXPECT_EQ(m.Num_Lat, 2);
  EXPECT_EQ(rt::trim(m.Mag_Point_Group), "m'm'm");
  EXPECT_EQ(m.BNS_Symbol, std::string(34, ' '));
}

}  // namespace
