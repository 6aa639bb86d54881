// Tolerant comparisons, tolerance accessors and the module's error state.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "crystlib/math/zorl_math_general.h"

namespace zorl {
namespace {

// Pins the limits of the tolerant comparisons: values exactly at a tolerance, just beyond it, NaN,
// empty input and counts that do not fit. The comparisons read the global Math_Tolerance, which
// several tests change, so the fixture restores it before and after each test. Some predicates use
// fixed limits instead, and their test sets misleading tolerances to show it. Matrices come in as
// C arrays, nested std::array or column-major views, which also exercises the view conversions.
class MathTolerance : public ::testing::Test {
 protected:
  // reset() restores both tolerances and leaves the message empty, whereas clear() would fill it
  // with blanks.
  void SetUp() override {
    Math_Tolerance.reset();
    Math_Error_State.reset();
  }
  // The tolerances are process-wide, so a changed value would otherwise reach tests of other
  // fixtures run later.
  void TearDown() override { Math_Tolerance.reset(); }
};

using I3 = std::array<std::array<int32_t, 3>, 3>;
using F3 = std::array<std::array<float, 3>, 3>;

TEST_F(MathTolerance, AccessorsStartValuesAndIndependence) {
  EXPECT_EQ(Get_Epsilon(), 1.0E-5f);
  // Widening the float shows its real value, slightly below 1e-5; comparisons at the limit depend
  // on this.
  EXPECT_EQ(static_cast<double>(Get_Epsilon()), 9.999999747378752e-06);
  EXPECT_EQ(Get_Epsilon_dp(), 1.0E-12);
  std::vector<float> a{1.0f}, b{1.05f};
  Set_Epsilon(0.1f);
  // The difference is about 0.05, inside 0.1 but far outside the default 1e-5 restored below.
  EXPECT_TRUE(Equal_Real_Vectors(a, b, 1));
  EXPECT_EQ(Get_Epsilon_dp(), 1.0E-12);  // the double tolerance is untouched
  Set_Epsilon_dp(1.0E-3);
  EXPECT_EQ(Get_Epsilon(), 0.1f);
  Reset_Epsilon();
  EXPECT_FALSE(Equal_Real_Vectors(a, b, 1));
  EXPECT_EQ(Get_Epsilon_dp(), 1.0E-3);  // no reset of the double tolerance
}

TEST_F(MathTolerance, ErrorStateClearAndSet) {
  EXPECT_FALSE(Math_Error_State.error);
  EXPECT_EQ(Math_Error_State.message, "");
  Math_Error_State.set("Bad matrix");
  EXPECT_TRUE(Math_Error_State.error);
  ASSERT_EQ(Math_Error_State.message.size(), 150u);
  // The ten characters of the text are followed by blank padding, so the eleventh is a blank.
  EXPECT_EQ(Math_Error_State.message.substr(0, 11), "Bad matrix ");
  Math_Error_State.set(std::string(200, 'x'));
  EXPECT_EQ(Math_Error_State.message, std::string(150, 'x'));
  Math_Error_State.clear();
  EXPECT_FALSE(Math_Error_State.error);
  EXPECT_EQ(Math_Error_State.message, std::string(150, ' '));
}

TEST_F(MathTolerance, CountedFormsAreTrueForNonPositiveCounts) {
  F3 a{}, b{};
  b[0][0] = 5;
  EXPECT_TRUE(Equal_Real_Matrices(a, b, 0));
  // A count of 1 compares the leading 1 x 1 block, which holds the differing 5.
  EXPECT_FALSE(Equal_Real_Matrices(a, b, 1));
  std::vector<int32_t> x{1, 2}, y{3, 4};
  EXPECT_TRUE(Equal_Int_Vectors_N(x, y, -1));
  EXPECT_FALSE(Equal_Int_Vectors_N(x, y, 1));
  I3 m{}, n{};
  EXPECT_TRUE(Equal_Int_Matrices(m, n, 3));
  // This is row 3, column 2: inside the leading 3 x 3 block but outside the 2 x 2 one, so the
  // count decides the result.
  n[2][1] = 1;
  EXPECT_FALSE(Equal_Int_Matrices(m, n, 3));
  EXPECT_TRUE(Equal_Int_Matrices(m, n, 2));
  // A count beyond the vectors passed is a mismatch, not a read past them.
  EXPECT_FALSE(Equal_Real_Vectors(std::vector<float>{1}, std::vector<float>{1}, 2));
}

TEST_F(MathTolerance, FullFormsCompareSizeAndShape) {
  std::vector<int32_t> a{1, 2, 3}, b{1, 2, 3, 4};
  EXPECT_FALSE(Equal_Int_Vectors(a, b));
  EXPECT_TRUE(Equal_Int_Vectors(std::vector<int32_t>{}, std::vector<int32_t>{}));
  // The difference is about 1e-6, below the default tolerance, and the sizes agree.
  EXPECT_TRUE(Equal_Real_Vectors_Full(std::vector<float>{1, 2}, std::vector<float>{1, 2.000001f}));
  EXPECT_FALSE(Equal_Real_Vectors_Full(std::vector<float>{1, 2}, std::vector<float>{1, 2, 3}));
  // Over the shape of a; b larger is allowed.
  int32_t small[2][2] = {{1, 0}, {0, 1}};
  int32_t big[3][3] = {{1, 0, 7}, {0, 1, 7}, {7, 7, 7}};
  // Only the 2 x 2 shape of the first argument is compared, so the sevens in the outer row and
  // column do not count.
  EXPECT_TRUE(Equal_Int_Matrices_Full(small, big));
  EXPECT_FALSE(Equal_Int_Matrices_Full(big, small));  // b smaller: refused, not read past
  float fa[2][2] = {{1, 0}, {0, 1}};
  // The last element is off by about 2e-5, which fails at 1e-5 and passes once the tolerance is
  // 1e-4.
  float fb[2][2] = {{1, 0}, {0, 1.00002f}};
  EXPECT_FALSE(Equal_Real_Matrices_Full(fa, fb));
  Set_Epsilon(1.0E-4f);
  EXPECT_TRUE(Equal_Real_Matrices_Full(fa, fb));
}

TEST_F(MathTolerance, DifferenceExactlyAtToleranceAndNaN) {
  // 0.5, 1.0 and 1.5 are exact in binary, so the difference equals the tolerance with no rounding.
  // Equality passes because only a larger difference fails.
  Set_Epsilon(0.5f);
  EXPECT_TRUE(Equal_Real_Vectors(std::vector<float>{1.0f}, std::vector<float>{1.5f}, 1));
  EXPECT_TRUE(Is_Zero_Value(-0.5f));
  EXPECT_FALSE(Is_Zero_Value(0.5000001f));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A NaN difference never fails a tolerant test ...
  EXPECT_TRUE(Equal_Real_Vectors(std::vector<float>{nan}, std::vector<float>{1.0f}, 1));
  // ... but fails the bounds test.
  float lim[2][1] = {{0}, {10}};
  // Comparisons with NaN are false, so a test that requires low <= v <= high rejects it, while one
  // that looks for a difference above the tolerance lets it through.
  EXPECT_FALSE(In_Limits(1, lim, std::vector<float>{nan}));
  double limd[2][1] = {{0}, {10}};
  EXPECT_FALSE(In_Limits_dp(1, limd, std::vector<double>{nan}));
  EXPECT_TRUE(In_Limits_dp(1, limd, std::vector<double>{10.0}));
}

TEST_F(MathTolerance, IntegralValues) {
  EXPECT_TRUE(Is_Integral_Value(2.000005f));
  // The float nearest to 2.00001 lies about 1.00136e-5 above 2, just over the tolerance.
  EXPECT_FALSE(Is_Integral_Value(2.00001f));
  EXPECT_FALSE(Is_Integral_Value(2.5f));
  EXPECT_EQ(nint(-2.5f), -3);
  EXPECT_EQ(nint(2.5), 3);
  EXPECT_TRUE(Is_Integral_Value(-3.000004f));
  // A NaN does not count as integral, unlike in the vector comparison, where it passes.
  EXPECT_FALSE(Is_Integral_Value(std::numeric_limits<float>::quiet_NaN()));
  // Huge values saturate instead of overflowing.
  EXPECT_EQ(nint(3.0e9f), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(nint(-3.0e9), std::numeric_limits<int32_t>::min());
  // The integer part truncates toward zero and saturates the same way.
  EXPECT_EQ(int_part(2.9), 2);
  EXPECT_EQ(int_part(-2.9), -2);
  EXPECT_EQ(int_part(5.0e10), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(int_part(-9.7e15), std::numeric_limits<int32_t>::min());
  // NaN has no integer part and gives the lowest value, as does a large negative number.
  EXPECT_EQ(int_part(std::numeric_limits<double>::quiet_NaN()), std::numeric_limits<int32_t>::min());

  EXPECT_TRUE(Is_Integral_Value_dp(7.0 + 1e-13));
  EXPECT_FALSE(Is_Integral_Value_dp(7.0 + 1e-11));
  // 16777216 is 2^24, which single precision still holds exactly.
  EXPECT_TRUE(Is_Integral_Value_dp(16777216.0));
  // 16777217 becomes 16777216 in single precision, a difference of 1 against a tolerance of 1e-12.
  EXPECT_FALSE(Is_Integral_Value_dp(16777217.0));  // nearest integer passes through single
  EXPECT_FALSE(Is_Integral_Value_dp(-2.5));

  EXPECT_TRUE(Is_Integral_Vector(std::vector<float>{}));
  EXPECT_TRUE(Is_Integral_Vector(std::vector<float>{1, -2, 3.000001f}));
  EXPECT_FALSE(Is_Integral_Vector(std::vector<float>{1, 0.5f}));
  EXPECT_FALSE(Is_Integral_Vector_dp(std::vector<double>{1, 16777217.0}));
  // The excess of 1e-9 is too much for the default 1e-12 but fits the 1e-6 set below.
  double md[2][2] = {{1, 2}, {3, 4 + 1e-9}};
  EXPECT_FALSE(Is_Integral_Matrix_dp(md));
  Set_Epsilon_dp(1e-6);
  EXPECT_TRUE(Is_Integral_Matrix_dp(md));
  F3 mf{{{1, 0, 0}, {0, 1, 0}, {0, 0, 0.5f}}};
  EXPECT_FALSE(Is_Integral_Matrix(mf));
  mf[2][2] = -1.0f;
  EXPECT_TRUE(Is_Integral_Matrix(mf));
}

TEST_F(MathTolerance, NullAndDiagonalUseFixedLimits) {
  // The tolerances are set to mislead: if these predicates read them, 0.00001f would fail against
  // 1e-9 and 1.0E-7 would pass against 1.0.
  Set_Epsilon(1.0E-9f);
  Set_Epsilon_dp(1.0);
  EXPECT_TRUE(Is_Null_Vector(std::vector<float>{0.00001f, 0.0f}));
  EXPECT_FALSE(Is_Null_Vector(std::vector<float>{0.00002f}));
  EXPECT_FALSE(Is_Null_Vector_dp(std::vector<double>{1.0E-7}));
  // -1.0E-8 sits at the limit in magnitude and still passes.
  EXPECT_TRUE(Is_Null_Vector_dp(std::vector<double>{1.0E-9, -1.0E-8}));
  EXPECT_TRUE(Is_Null_Vector(std::vector<float>{}));
  EXPECT_TRUE(Is_Null_Int_Vector(std::vector<int32_t>{0, 0}));
  EXPECT_FALSE(Is_Null_Int_Vector(std::vector<int32_t>{0, 1}));

  // The matrix need not be square; the third column is wholly off the diagonal, so the 1 stored
  // there next breaks the property.
  int32_t m23[2][3] = {{4, 0, 0}, {0, 5, 0}};
  EXPECT_TRUE(Is_Diagonal_Int_Matrix(m23));
  m23[1][2] = 1;
  EXPECT_FALSE(Is_Diagonal_Int_Matrix(m23));
  float f[2][2] = {{3, 0.00001f}, {-0.00001f, 3}};
  EXPECT_TRUE(Is_Diagonal_Matrix(f));
  f[0][1] = 0.00002f;
  EXPECT_FALSE(Is_Diagonal_Matrix(f));
  double d[2][2] = {{3, 1e-8}, {0, 3}};
  EXPECT_TRUE(Is_Diagonal_Matrix_dp(d));
  d[1][0] = 2e-8;
  EXPECT_FALSE(Is_Diagonal_Matrix_dp(d));
}

TEST_F(MathTolerance, LimitsAreInclusiveAndColumnsAreItems) {
  // limits(1,i) low, limits(2,i) high: columns (0,10) and (0,10).
  int32_t lim[2][2] = {{0, 0}, {10, 10}};
  EXPECT_TRUE(In_Limits_Int(2, lim, std::vector<int32_t>{10, 0}));
  EXPECT_FALSE(In_Limits_Int(2, lim, std::vector<int32_t>{11, 0}));
  EXPECT_FALSE(In_Limits_Int(2, lim, std::vector<int32_t>{0, -1}));
  // With no items to check, nothing can be out of bounds.
  EXPECT_TRUE(In_Limits_Int(0, lim, std::vector<int32_t>{}));
  // Column-major storage, as an rt::Array(2, n) holds it.
  std::vector<float> cm{-1, 1, 5, 6};  // (1,1)=-1 (2,1)=1 (1,2)=5 (2,2)=6
  auto v = Matrix_View<const float>::column_major(cm.data(), 2, 2);
  EXPECT_TRUE(In_Limits(2, v, std::vector<float>{0.5f, 5.5f}));
  // The second item must lie in 5..6. Read as row-major, the same buffer would give 1..6 and
  // accept 4.5, so this case catches swapped strides.
  EXPECT_FALSE(In_Limits(2, v, std::vector<float>{0.5f, 4.5f}));
}

TEST_F(MathTolerance, Collinearity) {
  using V = std::vector<int32_t>;
  // The first pair is 0 and 0, so the factor 2 has to come from a later element.
  EXPECT_TRUE(Int_Vectors_Collinear(V{0, 2, 4}, V{0, 1, 2}, 3));
  EXPECT_FALSE(Int_Vectors_Collinear(V{0, 2, 4}, V{1, 1, 2}, 3));
  EXPECT_TRUE(Int_Vectors_Collinear(V{0, 0}, V{0, 0}, 2));
  // 2 * 5 = 10 differs from 3 * 4 = 12, so the ratios disagree.
  EXPECT_FALSE(Int_Vectors_Collinear(V{2, 3}, V{4, 5}, 2));
  // A null vector counts as collinear only with another null vector, although 0 * b would equal a.
  EXPECT_FALSE(Int_Vectors_Collinear(V{0, 0}, V{0, 1}, 2));
  EXPECT_TRUE(Int_Vectors_Collinear(V{-3, 6, 9}, V{1, -2, -3}, 3));
  EXPECT_TRUE(Int_Vectors_Collinear(V{1, 2, 3}, V{1, 2, 99}, 2));  // only n elements

  using F = std::vector<float>;
  // 0.000001 is below the tolerance and counts as zero; the other two pairs both have the ratio 3.
  EXPECT_TRUE(Real_Vectors_Collinear(F{0.000001f, 1.5f, 3}, F{0, 0.5f, 1}, 3));
  EXPECT_FALSE(Real_Vectors_Collinear(F{0, 1.5f, 3.1f}, F{0, 0.5f, 1}, 3));
  EXPECT_TRUE(Real_Vectors_Collinear(F{0, 0}, F{0.000001f, 0}, 2));

  using C = std::complex<float>;
  using CV = std::vector<C>;
  const C i(0, 1);
  // i * (-i) = 1 and i * 2 = 2i, which gives back a.
  EXPECT_TRUE(Complex_Vectors_Collinear(CV{C(1, 0), C(0, 2)}, CV{-i, C(2, 0)}, 2));   // a = i*b
  EXPECT_FALSE(Complex_Vectors_Collinear(CV{C(1, 0), C(0, 2)}, CV{-i, C(-2, 0)}, 2));
  EXPECT_FALSE(Complex_Vectors_Collinear(CV{C(0, 0), C(1, 0)}, CV{C(1, 0), C(1, 0)}, 2));
  // The modulus decides: sqrt(36 + 49) = 9.2, in units of 1e-6, is below the tolerance of 10,
  // while sqrt(64 + 49) = 10.6 below is not, though both of its parts are.
  EXPECT_TRUE(Is_Zero_Complex(C(6e-6f, 7e-6f)));
  EXPECT_FALSE(Is_Zero_Complex(C(8e-6f, 7e-6f)));
}

TEST_F(MathTolerance, ViewsAddressStridedBlocks) {
  // Every second element of a buffer, and the rows and columns of a matrix.
  std::vector<int32_t> buf{1, 9, 2, 9, 3};
  // Three elements at stride 2 use offsets 0, 2 and 4, the last one in the buffer, and skip the
  // nines.
  Vector_View<const int32_t> strided(buf.data(), 3, 2);
  EXPECT_TRUE(Equal_Int_Vectors(strided, std::vector<int32_t>{1, 2, 3}));
  I3 m{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
  Matrix_View<const int32_t> mv(m);
  // Row-major offset (2 - 1) * 3 + (3 - 1) = 5 holds the 6.
  EXPECT_EQ(mv(2, 3), 6);
  // A column of a row-major matrix is itself a strided view: offsets 1, 4 and 7.
  EXPECT_TRUE(Equal_Int_Vectors(mv.column(2), std::vector<int32_t>{2, 5, 8}));
  EXPECT_TRUE(Equal_Int_Vectors(mv.row(3), std::vector<int32_t>{7, 8, 9}));
}

}  // namespace
}  // namespace zorl
