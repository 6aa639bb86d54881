// Displacement-parameter relations of single operators (the listing's table
// where it is right, the invariance of the tensor everywhere), the common
// subgroup and the multiplication table.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "crystlib/symmetry/tests/symmetry_test_support.h"

namespace symmetry2_test {
namespace {

using Tensor = std::array<double, 6>;

// Computes R B R^T for a symmetric tensor kept as the components 11, 22, 33, 12, 13, 23. The
// rotation is indexed from 1 and the local arrays from 0. Since R enters twice, R and -R give the
// same result.
Tensor rotated(const IntMat3& r, const Tensor& b) {
  const double m[3][3] = {{b[0], b[3], b[4]}, {b[3], b[1], b[5]}, {b[4], b[5], b[2]}};
  double out[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) out[i][j] += r(i + 1, k + 1) * m[k][l] * r(j + 1, l + 1);
  return {out[0][0], out[1][1], out[2][2], out[0][1], out[0][2], out[1][2]};
}

// The tensor the relations give when each free component takes `seed`'s value.
Tensor described(const B_Codes_Type& codes, const B_Multipliers_Type& mult, const Tensor& seed) {
  Tensor b{};
  for (int j = 1; j <= 6; ++j) {
    int k = j;
    double f = 1.0;
    // Follows the codes until a component refers to itself, multiplying the factors on the way.
    // For "y,z,x", component 3 refers to 2 and 2 to 1. The step limit ends the walk if codes ever
    // refer to each other in a circle.
    for (int steps = 0; codes(k) != k && steps < 6; ++steps) {
      f *= mult(k);
      k = codes(k);
    }
    // The factor of the free component itself is applied too, so a 0 there makes it and all that
    // depend on it vanish.
    b[j - 1] = f * mult(k) * seed[k - 1];
  }
  return b;
}

// Dimension of the invariant tensors, by counting independent columns of
// R B R^T - B numerically.
int invariant_dimension(const IntMat3& r) {
  // Column j holds the change that the rotation makes to the j-th unit tensor. Invariant tensors
  // are the combinations whose change is zero, so their dimension is 6 minus the rank. For
  // "-x,-y,z" components 13 and 23 change sign, the rank is 2 and 4 remain.
  double a[6][6];
  for (int j = 0; j < 6; ++j) {
    Tensor e{};
    e[j] = 1;
    const Tensor im = rotated(r, e);
    for (int k = 0; k < 6; ++k) a[k][j] = im[k] - e[k];
  }
  int rank = 0;
  for (int c = 0; c < 6 && rank < 6; ++c) {
    int p = -1;
    // Takes the largest entry left in the column as pivot; a column with nothing above the
    // threshold adds no rank.
    for (int i = rank; i < 6; ++i)
      if (std::fabs(a[i][c]) > 1e-9 && (p < 0 || std::fabs(a[i][c]) > std::fabs(a[p][c]))) p = i;
    if (p < 0) continue;
    for (int j = 0; j < 6; ++j) std::swap(a[rank][j], a[p][j]);
    for (int i = 0; i < 6; ++i) {
      if (i == rank) continue;
      const double f = a[i][c] / a[rank][c];
      for (int j = 0; j < 6; ++j) a[i][j] -= f * a[rank][j];
    }
    ++rank;
  }
  return 6 - rank;
}

TEST(BRelations, TheTableRowsThatDescribeTheInvariantTensors) {
  // For each component, the code names the component it is taken from and the factor scales it. A
  // component that must vanish keeps its own code and has factor 0.
  struct Case {
    const char* op;
    std::array<int, 6> codes;
    std::array<float, 6> mult;
  };
  // In the row "y,x,-z", codes 1, 1 mean B22 = B11, and the last entries, code 5 with factor -1,
  // mean B23 = -B13. Codes may lead through another dependent component, as 6 to 5 to 4 does for
  // "z,x,y".
  const Case cases[] = {
      {"x,y,z", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}},
      {"-x,-y,-z", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}},
      {"-x,-y,z", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 0, 0}},
      {"x,y,-z", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 0, 0}},
      {"-x,y,-z", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 0, 1, 0}},
      {"x,-y,-z", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 0, 0, 1}},
      {"y,x,-z", {1, 1, 3, 4, 5, 5}, {1, 1, 1, 1, 1, -1}},
      {"y,x,z", {1, 1, 3, 4, 5, 5}, {1, 1, 1, 1, 1, 1}},
      {"-y,-x,-z", {1, 1, 3, 4, 5, 5}, {1, 1, 1, 1, 1, 1}},
      {"-y,-x,z", {1, 1, 3, 4, 5, 5}, {1, 1, 1, 1, 1, -1}},
      {"z,x,y", {1, 1, 1, 4, 4, 5}, {1, 1, 1, 1, 1, 1}},
      {"y,z,x", {1, 1, 2, 4, 4, 4}, {1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    B_Codes_Type codes{};
    B_Multipliers_Type mult{};
    Get_B_Relations_From_Symbol(c.op, codes, mult);
    EXPECT_FALSE(Symmetry_Error) << c.op;
    for (int j = 1; j <= 6; ++j) {
      EXPECT_EQ(codes(j), c.codes[j - 1]) << c.op << " component " << j;
      EXPECT_FLOAT_EQ(mult(j), c.mult[j - 1]) << c.op << " component " << j;
    }
  }
}

TEST(BRelations, MendedRelationsOfThreeFourAndSixFoldAxesAndHexagonalTwoFolds) {
  // The one-equation reading gives B12 = -0.5 B22 with B13 free for the
  // three-fold; invariance needs B11 = B22 = 2 B12 and B13 = B23 = 0.
  struct Case {
    const char* op;
    std::array<int, 6> codes;
    std::array<float, 6> mult;
  };
  // In the last row invariance gives B12 = B22 - B12, so B12 is half of B22, and B13 = B23 - B13,
  // so B23 is twice B13.
  const Case cases[] = {
      {"-y,x-y,z", {1, 1, 3, 1, 5, 6}, {1, 1, 1, 0.5f, 0, 0}},
      {"-x+y,-x,z", {1, 1, 3, 1, 5, 6}, {1, 1, 1, 0.5f, 0, 0}},
      {"x-y,x,z", {1, 1, 3, 1, 5, 6}, {1, 1, 1, 0.5f, 0, 0}},
      {"-y,x,z", {1, 1, 3, 4, 5, 6}, {1, 1, 1, 0, 0, 0}},
      {"y,-x,-z", {1, 1, 3, 4, 5, 6}, {1, 1, 1, 0, 0, 0}},
      {"x-y,-y,-z", {1, 2, 3, 2, 5, 5}, {1, 1, 1, 0.5f, 1, 2}},
  };
  for (const Case& c : cases) {
    B_Codes_Type codes{};
    B_Multipliers_Type mult{};
    Get_B_Relations_From_Symbol(c.op, codes, mult);
    EXPECT_FALSE(Symmetry_Error) << c.op;
    for (int j = 1; j <= 6; ++j) {
      EXPECT_EQ(codes(j), c.codes[j - 1]) << c.op << " component " << j;
      EXPECT_FLOAT_EQ(mult(j), c.mult[j - 1]) << c.op << " component " << j;
    }
  }
}

TEST(BRelations, EveryPointOperationLeavesTheDescribedTensorUnchanged) {
  // Unequal, unrelated values, so that a relation missing from the codes shows up as a changed
  // tensor instead of holding by chance.
  const Tensor seed = {2.1, 1.7, 3.3, 0.41, -0.29, 0.13};
  for (int entry = 1; entry <= 36; ++entry) {
    for (int sign : {1, -1}) {
      const IntMat3 r = sign > 0 ? Holohedry_Rotations(entry) : minus(Holohedry_Rotations(entry));
      B_Codes_Type codes{};
      B_Multipliers_Type mult{};
      Get_B_Relations_From_Matrix(r, codes, mult);
      const std::string what = Op_Symbol_From_Matrix(r, RealVec3{});
      ASSERT_FALSE(Symmetry_Error) << what;
      const Tensor b = described(codes, mult, seed);
      const Tensor image = rotated(r, b);
      for (int k = 0; k < 6; ++k) EXPECT_NEAR(image[k], b[k], 1e-6) << what << " component " << k + 1;
      // Invariance alone would also be met by relations that set too much to zero. Counting the
      // components that are free and not zero against the dimension computed independently rules
      // that out.
      int free = 0;
      for (int j = 1; j <= 6; ++j) free += (codes(j) == j && mult(j) != 0.0f);
      EXPECT_EQ(free, invariant_dimension(r)) << what;
    }
  }
}

TEST(IntersectionAndTable, CommonSubgroupOfP2mAndP21m) {
  reset_symmetry_module();
  SPACE_GROUP_TYPE a, b, common;
  Set_SpaceGroup("P 1 2/m 1", a);
  Set_SpaceGroup("P 1 21/m 1", b);
  Get_Intersection_SpaceGroup({a, b}, common);
  ASSERT_FALSE(Symmetry_Error) << rt::trim(Symmetry_Error_Message);
  // The two-fold axes and the mirrors of the two groups differ by half a cell along b, so the
  // identity and the inversion are what they share.
  ASSERT_EQ(common.Multiplicity, 2);
  EXPECT_EQ(rt::trim(common.Op_Texts(2)), "-x,-y,-z");
  // A list of one group must give that whole group back.
  Get_Intersection_SpaceGroup({a}, common);
  EXPECT_EQ(common.Multiplicity, a.Multiplicity);
}

// Builds a group straight from operator texts, without Set_SpaceGroup, so the operators keep the
// given numbering and the list need not be closed under multiplication. Texts are counted from 0
// and operators from 1.
SPACE_GROUP_TYPE listed_group(const std::vector<std::string>& texts, const char* letter, int32_t reduced) {
  SPACE_GROUP_TYPE g;
  g.HM_Symbol = rt::fit("Test", 20);
  g.Lattice_Letter = letter;
  g.Centre_Code = 1;
  g.Num_Reduced_Ops = reduced;
  g.Multiplicity = static_cast<int32_t>(texts.size());
  g.Ops.allocate(g.Multiplicity);
  g.Op_Texts.allocate(g.Multiplicity);
  for (int32_t k = 1; k <= g.Multiplicity; ++k) {
    Read_Symmetry_Op(texts[k - 1], 1, g.Ops(k).Rotation, &g.Ops(k).Translation, false);
    g.Op_Texts(k) = rt::fit(texts[k - 1], 50);
  }
  return g;
}

TEST(IntersectionAndTable, MultiplicationTableOfP3m1AndCentringCases) {
  reset_symmetry_module();
  const SPACE_GROUP_TYPE g =
      listed_group({"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-y,-x,z", "-x+y,y,z", "x,x-y,z"}, "P", 6);
  rt::Array<int32_t, 2> table;
  Group_Multiplication_Table(g, table);
  ASSERT_FALSE(Symmetry_Error);
  // Entry (i, j) is the operator that results from applying j first and then i. Operator 4 gives
  // (-y,-x), and operator 2 turns that into (x,x-y), number 6; the other way round the result is
  // number 5. The table therefore fixes the order of the factors.
  const int expected[6][6] = {{1, 2, 3, 4, 5, 6}, {2, 3, 1, 6, 4, 5}, {3, 1, 2, 5, 6, 4},
                              {4, 5, 6, 1, 2, 3}, {5, 6, 4, 3, 1, 2}, {6, 4, 5, 2, 3, 1}};
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) EXPECT_EQ(table(i, j), expected[i - 1][j - 1]) << i << "," << j;

  // C-centred list: every product matches the first of the two copies; with
  // letter P the same list fails and names the group.
  SPACE_GROUP_TYPE c = listed_group({"x,y,z", "-x,-y,z", "x+1/2,y+1/2,z", "-x+1/2,-y+1/2,z"}, "C", 4);
  Group_Multiplication_Table(c, table);
  EXPECT_FALSE(Symmetry_Error);
  // Applying the centring twice moves by a full cell, (1,1,0), which is the identity again.
  EXPECT_EQ(table(3, 3), 1);
  EXPECT_EQ(table(4, 3), 2);
  Group_Multiplication_Table(c, table, true);
  EXPECT_FALSE(Symmetry_Error);
  EXPECT_EQ(table(3, 3), 1);
  EXPECT_EQ(table(4, 3), 2);
  // With the last argument true the centring copies are told apart: operator 3 after operator 2
  // gives -x+1/2,-y+1/2,z, which is number 4 and not its first copy, number 2.
  EXPECT_EQ(table(3, 2), 4);
  // The square of the four-fold rotation is "-x,-y,z", which this list lacks. That entry must be 0
  // with the error set, while the products that were found stay in the table.
  SPACE_GROUP_TYPE open = listed_group({"x,y,z", "-y,x,z"}, "P", 2);
  Group_Multiplication_Table(open, table);
  EXPECT_TRUE(Symmetry_Error);
  // The expected text keeps its leading blank, because trim removes blanks at the end alone.
  EXPECT_EQ(rt::trim(Symmetry_Error_Message),
            " Problems constructing the multiplication Table of the space group: Test");
  EXPECT_EQ(table(1, 1), 1);
  EXPECT_EQ(table(2, 2), 0);
}

}  // namespace
}  // namespace symmetry2_test
