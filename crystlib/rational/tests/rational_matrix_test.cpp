// Rational vectors and matrices: products, tests, determinant, inverses,
// echelon form, rank and the diagonal form D = P M Q.
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <vector>

#include "crystlib/rational/zorl_rational_arithmetic.h"
#include "runtime/text.h"

using namespace zorl;

namespace {

// Runs the rational matrix routines on small literal matrices and on seeded random ones, checking
// results either by value or field by field, where 2/4 and 1/2 differ. Inputs are written as rows
// and turned into matrices with indices from 1. The routines report failure through the shared
// Rational_Error_State, which the fixture clears before each test but not between calls inside
// one. Routines that return results through arguments get matrices the test has already sized.
RATIONAL Q(int64_t n, int64_t d = 1) { return RATIONAL{n, d}; }

using Mat = rt::Array<RATIONAL, 2>;

// Matrix from rows.
Mat M(std::initializer_list<std::initializer_list<RATIONAL>> rows) {
  // The first row fixes the column count and the fill loop does not check the others, so rows must
  // have equal length; a longer one would push j past c.
  const int32_t r = static_cast<int32_t>(rows.size());
  // An empty list has no first row to read, so it becomes a 0 by 0 matrix.
  const int32_t c = r ? static_cast<int32_t>(rows.begin()->size()) : 0;
  Mat m(r, c);
  int32_t i = 1;
  for (const auto& row : rows) {
    int32_t j = 1;
    for (const auto& x : row) m(i, j++) = x;
    ++i;
  }
  return m;
}

// Every element stored exactly as expected (fields, not values).
::testing::AssertionResult SameFields(const Mat& a, const Mat& b) {
  // Shapes are compared first because the loops below take their bounds from a and use them to
  // index b as well.
  if (a.size(1) != b.size(1) || a.size(2) != b.size(2)) return ::testing::AssertionFailure() << "shapes differ";
  // Columns form the outer loop, so the mismatch reported is the first in column order: (2,1)
  // comes before (1,2).
  for (int32_t j = 1; j <= a.size(2); ++j)
    for (int32_t i = 1; i <= a.size(1); ++i)
      if (a(i, j).numerator != b(i, j).numerator || a(i, j).denominator != b(i, j).denominator)
        return ::testing::AssertionFailure() << "element (" << i << "," << j << ") is " << a(i, j).numerator << "/"
                                             << a(i, j).denominator << ", want " << b(i, j).numerator << "/"
                                             << b(i, j).denominator;
  // Two empty matrices of the same shape also end here, with no element compared.
  return ::testing::AssertionSuccess();
}

class RationalMatrix : public ::testing::Test {
 protected:
  // The error state outlives a test. TraceAndItsError ends with the flag set, which would fail the
  // next test that expects it clear.
  void SetUp() override { Rational_Error_State.reset(); }
};

}  // namespace

TEST_F(RationalMatrix, ProductsAndSums) {
  const std::vector<RATIONAL> a{Q(1, 2), Q(1, 3)}, b{Q(2), Q(3)};
  // 1/2 * 2 + 1/3 * 3 = 1 + 1 = 2.
  EXPECT_TRUE(Rational_Equal_Int(Rational_Dot_Product(a, b), 2));
  const std::vector<RATIONAL> c{Q(1), Q(2), Q(3)}, d{Q(1), Q(1)}, none;
  // With lengths 3 and 2 just the common part counts: 1*1 + 2*1 = 3, and the third element of c is
  // ignored.
  EXPECT_TRUE(Rational_Equal_Int(Rational_Dot_Product(c, d), 3));
  EXPECT_TRUE(Rational_Equal_Int(Rational_Dot_Product(none, none), 0));
  // The diagonal left factor scales rows: (2, 1) by 1/2 gives (1, 1/2), and (3, 3) by 1/3 gives
  // (1, 1). SameFields also requires these to be stored reduced, as 1/1 and not 3/3.
  EXPECT_TRUE(SameFields(Rational_Matrix_Product(M({{Q(1, 2), Q(0)}, {Q(0), Q(1, 3)}}), M({{Q(2), Q(1)}, {Q(3), Q(3)}})),
                         M({{Q(1), Q(1, 2)}, {Q(1), Q(1)}})));
  const Mat r = M({{Q(1), Q(2)}, {Q(3), Q(4)}});
  const std::vector<RATIONAL> v{Q(1, 2), Q(-1)};
  // Row one gives 1*1/2 - 2 = -3/2 and row two 3*1/2 - 4 = -5/2. The result is indexed from 1,
  // unlike the std::vector passed in.
  const auto mv = Rational_Matrix_Vector_Product(r, v);
  EXPECT_TRUE(Rational_Equal(mv(1), Q(-3, 2)));
  EXPECT_TRUE(Rational_Equal(mv(2), Q(-5, 2)));
  EXPECT_TRUE(Rational_Equal(Rational_Sum(std::vector<RATIONAL>{Q(1, 2), Q(1, 3), Q(1, 6)}), Q(1)));
}

// Powers of [[1,1],[1,0]] hold Fibonacci numbers: F(92) is the last that
// fits in 64 bits, so the 91st power is exact and the 92nd flagged.
TEST_F(RationalMatrix, ProductsBeyondSixtyFourBitsAreFlagged) {
  const Mat f = M({{Q(1), Q(1)}, {Q(1), Q(0)}});
  Mat p = f;
  // p starts as the first power, so 90 multiplications reach the 91st.
  for (int k = 2; k <= 91; ++k) p = Rational_Matrix_Product(p, f);
  EXPECT_FALSE(Rational_Error_State.error);
  // The n-th power is [[F(n+1), F(n)], [F(n), F(n-1)]], so for n = 91 the corner holds F(92).
  EXPECT_TRUE(SameFields(p, M({{Q(7540113804746346429), Q(4660046610375530309)},
                               {Q(4660046610375530309), Q(2880067194370816120)}})));
  // The new corner is F(92) + F(91). Both products are by 1 and fit; the sum exceeds 2^63 - 1,
  // which is why the message names the addition.
  p = Rational_Matrix_Product(p, f);
  EXPECT_TRUE(Rational_Error_State.error);
  EXPECT_EQ(rt::trim(Rational_Error_State.message), "Rational_Add: the result does not fit in 64-bit integers");
  for (int32_t j = 1; j <= 2; ++j)
    for (int32_t i = 1; i <= 2; ++i) EXPECT_GE(p(i, j).numerator, 0);  // no wrapped negative entry
}

TEST_F(RationalMatrix, TraceAndItsError) {
  // 1/2 + 1/3 = 5/6. The off-diagonal 5 and 7 would show up in the result if they were summed by
  // mistake.
  const RATIONAL t = Trace(M({{Q(1, 2), Q(5)}, {Q(7), Q(1, 3)}}));
  EXPECT_EQ(t.numerator, 5);
  EXPECT_EQ(t.denominator, 6);
  EXPECT_FALSE(Rational_Error_State.error);
  Trace(Mat(2, 3));
  EXPECT_TRUE(Rational_Error_State.error);
  const std::string want = "Error in Trace: matrix is not a square matrix!";
  // The message has a fixed width of 132 characters padded with blanks, so the expected text is
  // padded before comparing.
  EXPECT_EQ(Rational_Error_State.message, want + std::string(132 - want.size(), ' '));
}

TEST_F(RationalMatrix, ExtremesFirstAmongEquals) {
  // 1/2 and 2/4 are equal in value but not in fields, so the denominator of the result tells which
  // of the two was picked.
  const std::vector<RATIONAL> one{Q(1, 2)}, v{Q(1, 3), Q(1, 2), Q(2, 4)}, w{Q(-1, 2), Q(-2, 4)}, none;
  EXPECT_TRUE(Rational_Equal(Rational_Maxval_Vector(one), Q(1, 2)));
  EXPECT_EQ(Rational_Maxval_Vector(v).denominator, 2);
  EXPECT_EQ(Rational_Maxloc_Vector(v), 2);
  EXPECT_EQ(Rational_Minval_Vector(w).denominator, 2);
  EXPECT_EQ(Rational_Minloc_Vector(w), 1);
  // With no elements the maximum is -(2^63 - 1) and the minimum 2^63 - 1, the opposite ends of the
  // range.
  EXPECT_EQ(Rational_Maxval_Vector(none).numerator, -9223372036854775807LL);
  EXPECT_EQ(Rational_Minval_Vector(none).numerator, 9223372036854775807LL);
  // Positions count from 1, which leaves 0 free to mean that there is no element.
  EXPECT_EQ(Rational_Maxloc_Vector(none), 0);
  const Mat a = M({{Q(1), Q(5)}, {Q(5), Q(-2)}});  // searched column by column
  // Column order visits 1, 5, 5, -2, so the first 5 is met at (2,1) and not at (1,2).
  EXPECT_EQ(Rational_Maxloc_Matrix(a), (std::array<int64_t, 2>{2, 1}));
  EXPECT_EQ(Rational_Minloc_Matrix(a), (std::array<int64_t, 2>{2, 2}));
  EXPECT_TRUE(Rational_Equal_Int(Rational_Maxval_Matrix(a), 5));
  EXPECT_TRUE(Rational_Equal_Int(Rational_Minval_Matrix(a), -2));
}

TEST_F(RationalMatrix, EqualityAndShapeTests) {
  EXPECT_TRUE(Rational_Equal_Matrices(M({{Q(1, 2)}}), M({{Q(2, 4)}})));
  EXPECT_FALSE(Rational_Equal_Matrices(Mat(2, 2), Mat(2, 3)));
  EXPECT_TRUE(Rational_Equal_Vectors(std::vector<RATIONAL>{Q(1, -2)}, std::vector<RATIONAL>{Q(-1, 2)}));
  // A difference in length alone makes vectors unequal, even when the extra element is zero.
  EXPECT_FALSE(Rational_Equal_Vectors(std::vector<RATIONAL>{Q(1)}, std::vector<RATIONAL>{Q(1), Q(0)}));
  // 4/2 has the value 2, but the stored denominator is not 1, so it does not count as an integer.
  EXPECT_FALSE(Rational_Is_Integer_Vector(std::vector<RATIONAL>{Q(2), Q(4, 2)}));
  EXPECT_TRUE(Rational_Is_Integer_Matrix(M({{Q(1), Q(2), Q(3)}, {Q(4), Q(5), Q(6)}})));
  EXPECT_TRUE(Rational_Is_Null_Vector(std::vector<RATIONAL>{Q(0, 3), Q(0)}));
  // A diagonal matrix need not be square, and 0/5 off the diagonal counts as zero.
  EXPECT_TRUE(Rational_Is_Diagonal_Matrix(M({{Q(2), Q(0, 5), Q(0)}, {Q(0), Q(3), Q(0)}})));
  EXPECT_FALSE(Rational_Is_Diagonal_Matrix(M({{Q(2), Q(1, 5)}, {Q(0), Q(3)}})));
}

TEST_F(RationalMatrix, Collinearity) {
  using V = std::vector<RATIONAL>;
  // The first vector is half the second; the pair of zeros in third place does not spoil the
  // ratio.
  EXPECT_TRUE(Rational_Collinear(V{Q(1, 2), Q(1), Q(0)}, V{Q(1), Q(2), Q(0)}, 3));
  EXPECT_FALSE(Rational_Collinear(V{Q(1), Q(2)}, V{Q(2), Q(5)}, 2));
  EXPECT_FALSE(Rational_Collinear(V{Q(0), Q(1)}, V{Q(1), Q(0)}, 2));
  // Two null vectors count as collinear, although no ratio can be formed from them.
  EXPECT_TRUE(Rational_Collinear(V{Q(0), Q(0)}, V{Q(0), Q(0)}, 2));
}

TEST_F(RationalMatrix, IdentityAndDeterminant) {
  Mat id(3, 3);
  Rational_Identity(3, id);
  EXPECT_TRUE(SameFields(id, M({{Q(1), Q(0), Q(0)}, {Q(0), Q(1), Q(0)}, {Q(0), Q(0), Q(1)}})));
  // 1/2 * 1/5 - 1/3 * 1/4 = 1/10 - 1/12 = 1/60.
  const RATIONAL d = Rational_Determinant(M({{Q(1, 2), Q(1, 3)}, {Q(1, 4), Q(1, 5)}}));
  EXPECT_EQ(d.numerator, 1);
  EXPECT_EQ(d.denominator, 60);
  const RATIONAL s = Rational_Determinant(M({{Q(2, 4)}}));  // as stored
  EXPECT_EQ(s.numerator, 2);
  EXPECT_EQ(s.denominator, 4);
  // The empty matrix gives 0 here, not the 1 that the usual convention for an empty product would
  // give.
  EXPECT_TRUE(Rational_Equal_Int(Rational_Determinant(Mat(0, 0)), 0));
  // Expanding the first row: 1*(50 - 48) - 2*(40 - 42) + 3*(32 - 35) = 2 + 4 - 9 = -3.
  const RATIONAL t = Rational_Determinant(M({{Q(1), Q(2), Q(3)}, {Q(4), Q(5), Q(6)}, {Q(7), Q(8), Q(10)}}));
  EXPECT_EQ(t.numerator, -3);
  EXPECT_EQ(t.denominator, 1);
}

TEST_F(RationalMatrix, InverseThroughDoublePrecision) {
  Mat b(2, 2);
  Rational_Inverse_Matrix(M({{Q(2), Q(0)}, {Q(0), Q(4)}}), b);
  EXPECT_FALSE(Rational_Error_State.error);
  EXPECT_TRUE(SameFields(b, M({{Q(1, 2), Q(0)}, {Q(0), Q(1, 4)}})));

  // The sevens are a marker: 1*4 - 2*2 = 0 makes the input singular, and the output must then keep
  // its old contents.
  Mat kept = M({{Q(7), Q(7)}, {Q(7), Q(7)}});
  Rational_Inverse_Matrix(M({{Q(1), Q(2)}, {Q(2), Q(4)}}), kept);
  EXPECT_TRUE(Rational_Error_State.error);
  EXPECT_EQ(Rational_Error_State.message.substr(0, 17), "Singular Matrix! ");
  EXPECT_EQ(Rational_Error_State.message.size(), 132u);
  EXPECT_TRUE(SameFields(kept, M({{Q(7), Q(7)}, {Q(7), Q(7)}})));

  Mat c(2, 3);
  Rational_Inverse_Matrix(Mat(2, 3), c);
  EXPECT_TRUE(Rational_Error_State.error);
  EXPECT_EQ(rt::trim(Rational_Error_State.message), "Error: the provided matrix is not square!");

  Mat one(1, 1);
  Rational_Inverse_Matrix(M({{Q(1000)}}), one);  // 1/1000 needs a denominator above 999
  // The two calls before this one left the flag set and the test does not reset it, so a clear
  // flag here means the inverse routine clears it on entry or on success.
  EXPECT_FALSE(Rational_Error_State.error);
  EXPECT_TRUE(SameFields(one, M({{Q(0)}})));

  // A crystallographic setting change and its inverse.
  Mat p(3, 3);
  // The determinant is 3 * 3 = 9 and the upper block has determinant 3, hence the thirds, which
  // must be recovered exactly from their double approximations.
  Rational_Inverse_Matrix(M({{Q(1), Q(-1), Q(0)}, {Q(1), Q(2), Q(0)}, {Q(0), Q(0), Q(3)}}), p);
  EXPECT_TRUE(SameFields(p, M({{Q(2, 3), Q(1, 3), Q(0)}, {Q(-1, 3), Q(1, 3), Q(0)}, {Q(0), Q(0), Q(1, 3)}})));
}

TEST_F(RationalMatrix, ExactInverse) {
  Mat b(2, 2);
  Rational_Inverse_Exact(M({{Q(2), Q(0)}, {Q(0), Q(4)}}), b);
  EXPECT_TRUE(SameFields(b, M({{Q(1, 2), Q(0)}, {Q(0), Q(1, 4)}})));
  Mat c(1, 1);
  Rational_Inverse_Exact(M({{Q(-2)}}), c);
  // The reciprocal just swaps the fields of -2/1, so the sign stays in the denominator. A
  // comparison with -1/2 by fields would fail.
  EXPECT_TRUE(SameFields(c, M({{Q(1, -2)}})));
  // A singular matrix is not detected: the zero pivot has the reciprocal
  // 0/1 and the elimination runs to its end.
  Mat s(2, 2);
  Rational_Inverse_Exact(M({{Q(1), Q(2)}, {Q(2), Q(4)}}), s);
  for (const RATIONAL& x : s) EXPECT_GT(x.denominator, 0);
  EXPECT_FALSE(Rational_Error_State.error);
  // A * A^-1 = I for random well-posed matrices, exactly.
  std::mt19937 gen(7);
  // Denominators start at 1, so no draw has a zero denominator.
  std::uniform_int_distribution<int64_t> num(-9, 9), den(1, 6);
  for (int trial = 0; trial < 40; ++trial) {
    Mat a(4, 4);
    for (int32_t j = 1; j <= 4; ++j)
      for (int32_t i = 1; i <= 4; ++i) a(i, j) = Rational_Simplify(Q(num(gen), den(gen)));
    // Singular draws are skipped because the exact inverse does not report them and the identity
    // checks below would fail.
    if (Rational_Determinant(a).numerator == 0) continue;
    Mat inv(4, 4), id(4, 4);
    Rational_Inverse_Exact(a, inv);
    Rational_Identity(4, id);
    EXPECT_TRUE(Rational_Equal_Matrices(Rational_Matrix_Product(a, inv), id));
    EXPECT_TRUE(Rational_Equal_Matrices(Rational_Matrix_Product(inv, a), id));
  }
}

TEST_F(RationalMatrix, EchelonForm) {
  struct Case { Mat in, out; };
  const Case cases[] = {
      {M({{Q(0), Q(2)}, {Q(3), Q(1)}}), M({{Q(3), Q(1)}, {Q(0), Q(2)}})},
      {M({{Q(4), Q(2)}, {Q(2), Q(3)}}), M({{Q(2), Q(3)}, {Q(0), Q(4)}})},
      {M({{Q(1, 2), Q(1)}, {Q(1, 3), Q(1)}}), M({{Q(1, 3), Q(1)}, {Q(0), Q(1, 2)}})},
  };
  for (const auto& c : cases) {
    // The reduction works in place and the table is const, so it needs a copy.
    Mat a = c.in;
    // The row with the smaller non-zero leading entry ends on top. In the second case (4, 2) -
    // 2*(2, 3) = (0, -4), and the row is expected as (0, 4), with a positive pivot.
    Rational_Echelon_Reduce(a);
    EXPECT_TRUE(SameFields(a, c.out));
  }
}

TEST_F(RationalMatrix, Rank) {
  struct Case { Mat a; int32_t rank; };
  // In the last 3 by 3 case row three is twice row two minus row one, hence rank 2. Mat(2, 3)
  // relies on new elements being zero.
  const Case cases[] = {
      {M({{Q(1), Q(2)}, {Q(2), Q(4)}}), 1},
      {M({{Q(1, 2), Q(1, 3)}, {Q(1, 4), Q(1, 6)}}), 1},
      {M({{Q(1), Q(0), Q(0)}, {Q(0), Q(1), Q(0)}, {Q(0), Q(0), Q(1)}}), 3},
      {Mat(2, 3), 0},
      {M({{Q(1), Q(0)}, {Q(0), Q(1)}, {Q(1), Q(1)}}), 2},
      {M({{Q(1), Q(2), Q(3)}, {Q(4), Q(5), Q(6)}, {Q(7), Q(8), Q(9)}}), 2},
      {Mat(0, 3), 0},
  };
  for (const auto& c : cases) {
    // -1 is not a possible rank, so an output that was never assigned shows up.
    int32_t r = -1;
    Rational_Matrix_Rank(c.a, r);
    EXPECT_EQ(r, c.rank);
  }
}

TEST_F(RationalMatrix, DiagonalFormExamples) {
  Mat d(2, 2), p(2, 2), q(2, 2);
  // P M = [[2, 4], [0, 4]]; Q then subtracts twice the first column from the second, which leaves
  // diag(2, 4).
  Rational_SmithNormalForm(M({{Q(2), Q(4)}, {Q(6), Q(8)}}), 2, 2, d, p, q);
  EXPECT_TRUE(SameFields(d, M({{Q(2), Q(0)}, {Q(0), Q(4)}})));
  EXPECT_TRUE(SameFields(p, M({{Q(1), Q(0)}, {Q(3), Q(-1)}})));
  EXPECT_TRUE(SameFields(q, M({{Q(1), Q(-2)}, {Q(0), Q(1)}})));
  EXPECT_FALSE(Rational_Error_State.error);

  // The same d, p and q are passed again and must be fully overwritten. The sign of -1 moves into
  // P, so the diagonal stays non-negative.
  Rational_SmithNormalForm(M({{Q(-1), Q(0)}, {Q(0), Q(2)}}), 2, 2, d, p, q);
  EXPECT_TRUE(SameFields(d, M({{Q(1), Q(0)}, {Q(0), Q(2)}})));
  EXPECT_TRUE(SameFields(p, M({{Q(-1), Q(0)}, {Q(0), Q(1)}})));
  EXPECT_TRUE(SameFields(q, M({{Q(1), Q(0)}, {Q(0), Q(1)}})));

  // P acts on rows and is 2 by 2, Q acts on columns and is 3 by 3. A zero matrix needs no
  // operation, so both remain identities.
  Mat z(2, 3), dz(2, 3), pz(2, 2), qz(3, 3);
  Rational_SmithNormalForm(z, 2, 3, dz, pz, qz);
  EXPECT_TRUE(SameFields(dz, Mat(2, 3)));
  EXPECT_TRUE(SameFields(pz, M({{Q(1), Q(0)}, {Q(0), Q(1)}})));
  EXPECT_TRUE(SameFields(qz, M({{Q(1), Q(0), Q(0)}, {Q(0), Q(1), Q(0)}, {Q(0), Q(0), Q(1)}})));
  EXPECT_FALSE(Rational_Error_State.error);
}

// D = P M Q with D diagonal, for known and random integer matrices of
// several shapes; the rank equals the number of non-zero diagonal entries.
TEST_F(RationalMatrix, DiagonalFormIdentity) {
  // The fixed seed makes a failing matrix come up again on the next run with the same library.
  std::mt19937 gen(99);
  std::uniform_int_distribution<int64_t> val(-6, 6);
  const std::pair<int32_t, int32_t> shapes[] = {{3, 3}, {2, 4}, {4, 2}, {3, 5}, {5, 3}};
  for (const auto& [m, n] : shapes)
    for (int trial = 0; trial < 10; ++trial) {
      Mat a(m, n), d(m, n), p(m, m), q(n, n);
      for (int32_t j = 1; j <= n; ++j)
        for (int32_t i = 1; i <= m; ++i) a(i, j) = Q(val(gen));
      Rational_SmithNormalForm(a, m, n, d, p, q);
      // Stops the test at once, since the checks below mean nothing if the reduction failed.
      ASSERT_FALSE(Rational_Error_State.error);
      EXPECT_TRUE(Rational_Is_Diagonal_Matrix(d));
      EXPECT_TRUE(Rational_Equal_Matrices(Rational_Matrix_Product(Rational_Matrix_Product(p, a), q), d));
      int32_t rank = 0, nonzero = 0;
      // The rank is computed from a itself, not from d, so the comparison below checks one routine
      // against the other.
      Rational_Matrix_Rank(a, rank);
      for (int32_t i = 1; i <= std::min(m, n); ++i) {
        if (d(i, i).numerator != 0) ++nonzero;
        EXPECT_GE(d(i, i).numerator, 0);
      }
      EXPECT_EQ(rank, nonzero);
    }
}

TEST_F(RationalMatrix, DiagonalFormRefusesMismatchedArguments) {
  // d is 1 by 1 for a 2 by 2 input while p and q fit, so the wrong shape of d alone must raise the
  // error.
  Mat d(1, 1), p(2, 2), q(2, 2);
  Rational_SmithNormalForm(M({{Q(1), Q(2)}, {Q(3), Q(4)}}), 2, 2, d, p, q);
  EXPECT_TRUE(Rational_Error_State.error);
}
