// Singular value decomposition against LAPACK (dgesvd, sgesvd), its edge
// cases and errors, the numerical rank, and the linear-dependence tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "crystlib/math/tests/lapack_reference.h"
#include "crystlib/math/zorl_math_general.h"

namespace zorl {
namespace {

using C = std::complex<float>;
using FV = std::vector<float>;
using DV = std::vector<double>;

// Checks the decomposition by rebuilding each random input from its factors and comparing the
// singular values with LAPACK's, then pins exact results for small hand-worked matrices. Matrices
// are flat column-major buffers wrapped in views, except where a nested std::array, which is
// row-major, is passed directly. The routines report failure through the global Math_Error_State,
// so the fixture resets it before each test, and later expectations in a test see what the latest
// call left there. The rank and linear-dependence tests use cases whose answer follows from simple
// arithmetic.
class SVD : public ::testing::Test {
 protected:
  void SetUp() override { Math_Error_State.reset(); }
};

// Expected messages must match the full 150 characters that set() stores. The text may not exceed
// 150 characters, because the unsigned subtraction would wrap to a huge count.
std::string padded(const std::string& s) { return s + std::string(150 - s.size(), ' '); }

// The fixed seed makes a failing size repeatable. Values are drawn in double and then narrowed, so
// the float matrix is the rounded form of the double one for the same seed.
template <class Real>
std::vector<Real> random_matrix(int m, int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<Real> a(static_cast<size_t>(m * n));
  for (auto& x : a) x = static_cast<Real>(u(gen));
  return a;
}

// The matrix is taken by value because gesvd overwrites its input, and the caller still needs the
// original. Job "N" twice asks for no vectors, which is why one dummy element with leading
// dimension 1 can stand for both U and VT.
template <class Real>
std::vector<Real> lapack_singular_values(std::vector<Real> a, int m, int n) {
  std::vector<Real> s(static_cast<size_t>(std::min(m, n)));
  // gesvd needs at least max(3*min(m,n) + max(m,n), 5*min(m,n)) work elements. For 20 x 7 that is
  // 41, and this formula gives 334.
  int info = 0, lwork = 10 * (m + n) + 64, one = 1;
  std::vector<Real> work(static_cast<size_t>(lwork));
  Real dummy = 0;
  if constexpr (std::is_same_v<Real, double>)
    dgesvd_("N", "N", &m, &n, a.data(), &m, s.data(), &dummy, &one, &dummy, &one, work.data(), &lwork, &info, 1, 1);
  else
    sgesvd_("N", "N", &m, &n, a.data(), &m, s.data(), &dummy, &one, &dummy, &one, work.data(), &lwork, &info, 1, 1);
  EXPECT_EQ(info, 0);
  return s;
}

// Works on a copy, u, because the routine replaces its input by U, while the untouched a serves
// both the LAPACK reference and the reconstruction. w has n elements and v is n x n even when m <
// n.
template <class Real>
void check_against_lapack(int m, int n, Real tol, void (*svd)(Matrix_View<Real>, Vector_View<Real>, Matrix_View<Real>)) {
  // The seed depends on the shape, so 6 x 4 (190) and 4 x 6 (128) get different numbers.
  const auto a = random_matrix<Real>(m, n, 31 * m + n);
  auto u = a;
  std::vector<Real> w(static_cast<size_t>(n)), v(static_cast<size_t>(n * n));
  svd(Matrix_View<Real>::column_major(u.data(), m, n), w, Matrix_View<Real>::column_major(v.data(), n, n));
  // A fatal failure leaves this helper only; the caller's loop still goes on to the next size.
  ASSERT_FALSE(Math_Error_State.error) << Math_Error_State.message;
  for (Real x : w) EXPECT_GE(x, Real(0));
  auto sorted = w;
  // LAPACK returns descending values, while the routine promises no order. Only the copy is
  // sorted, since w(k) must stay paired with column k of u and v for the reconstruction.
  std::sort(sorted.begin(), sorted.end(), std::greater<Real>());
  const auto ref = lapack_singular_values(a, m, n);
  for (size_t k = 0; k < ref.size(); ++k) EXPECT_NEAR(sorted[k], ref[k], tol) << m << "x" << n << " k=" << k;
  // With m < n LAPACK gives only m values. For 4 x 6 the two smallest of the six must therefore
  // vanish; for m >= n this loop does nothing.
  for (size_t k = ref.size(); k < sorted.size(); ++k) EXPECT_NEAR(sorted[k], Real(0), tol);
  // A = U diag(w) V^T, and V is orthogonal.
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      Real s = 0;
      // In column-major storage u[k * m + i] is U(i,k) and v[k * n + j] is V(j,k), so the second
      // factor is already the transposed one.
      for (int k = 0; k < n; ++k) s += u[k * m + i] * w[k] * v[k * n + j];
      EXPECT_NEAR(s, a[j * m + i], tol);
    }
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q) {
      Real s = 0;
      // This is the dot product of columns p and q of V, which must be 1 on the diagonal and 0
      // elsewhere.
      for (int k = 0; k < n; ++k) s += v[p * n + k] * v[q * n + k];
      EXPECT_NEAR(s, p == q ? Real(1) : Real(0), tol);
    }
}

TEST_F(SVD, DoubleAgainstLapack) {
  // The sizes cover a single element, square, tall and wide matrices; the wide one exercises the
  // zero-value loop of the helper.
  for (auto [m, n] : {std::pair{1, 1}, {3, 3}, {6, 4}, {4, 6}, {12, 12}, {20, 7}})
    check_against_lapack<double>(m, n, 1e-12, SVDcmp_dp);
}

TEST_F(SVD, SingleAgainstLapack) {
  for (auto [m, n] : {std::pair{1, 1}, {3, 3}, {6, 4}, {4, 6}, {12, 12}, {20, 7}})
    check_against_lapack<float>(m, n, 3e-5f, SVDcmp_sp);
}

TEST_F(SVD, EdgeCases) {
  // n = 0: nothing to do, flag false.
  DV none;
  SVDcmp_dp(Matrix_View<double>::column_major(nullptr, 3, 0), none, Matrix_View<double>::column_major(nullptr, 0, 0));
  EXPECT_FALSE(Math_Error_State.error);
  // m = 0, n = 2: w zero, v the identity.
  DV w(2, 7), v(4, 7);
  SVDcmp_dp(Matrix_View<double>::column_major(nullptr, 0, 2), w, Matrix_View<double>::column_major(v.data(), 2, 2));
  EXPECT_FALSE(Math_Error_State.error);
  // w and v started as sevens, so these values prove that the call wrote them.
  EXPECT_EQ(w, (DV{0, 0}));
  EXPECT_EQ(v, (DV{1, 0, 0, 1}));
  // A zero 3 x 2 matrix: a becomes the first two columns of the identity.
  DV z(6, 0.0), zw(2), zv(4);
  SVDcmp_dp(Matrix_View<double>::column_major(z.data(), 3, 2), zw, Matrix_View<double>::column_major(zv.data(), 2, 2));
  EXPECT_EQ(zw, (DV{0, 0}));
  EXPECT_EQ(zv, (DV{1, 0, 0, 1}));
  EXPECT_EQ(z, (DV{1, 0, 0, 0, 1, 0}));
  // [-5]: a = [-1], w = [5], v = [1].
  DV a1{-5}, w1(1), v1(1);
  SVDcmp_dp(Matrix_View<double>::column_major(a1.data(), 1, 1), w1, Matrix_View<double>::column_major(v1.data(), 1, 1));
  // Singular values are non-negative, so the sign moves into U: -1 * 5 * 1 = -5.
  EXPECT_EQ(a1[0], -1.0);
  EXPECT_EQ(w1[0], 5.0);
  EXPECT_EQ(v1[0], 1.0);
  // diag(-2, 3): values in diagonal order, the sign ends in v.
  DV a2{-2, 0, 0, 3}, w2(2), v2(4);
  SVDcmp_dp(Matrix_View<double>::column_major(a2.data(), 2, 2), w2, Matrix_View<double>::column_major(v2.data(), 2, 2));
  // The values are not sorted: 2 stays ahead of 3.
  EXPECT_EQ(w2, (DV{2, 3}));
  EXPECT_EQ(a2, (DV{-1, 0, 0, -1}));
  // Element by element, -1 * 2 * 1 = -2 and -1 * 3 * -1 = 3 give back the input.
  EXPECT_EQ(v2, (DV{1, 0, 0, -1}));
}

TEST_F(SVD, MismatchedSizesLeaveEverythingUntouched) {
  // w has three elements where the matrix has two columns.
  DV a{1, 2, 3, 4}, w(3, 7), v(4, 7);
  SVDcmp_dp(Matrix_View<double>::column_major(a.data(), 2, 2), w, Matrix_View<double>::column_major(v.data(), 2, 2));
  EXPECT_TRUE(Math_Error_State.error);
  EXPECT_EQ(Math_Error_State.message, padded(" => Physical dimensions of arguments in SVDcmp_dp are not compatible "));
  EXPECT_EQ(a, (DV{1, 2, 3, 4}));
  EXPECT_EQ(w, DV(3, 7));
  // Here w fits and v is the wrong shape, 3 x 2 instead of 2 x 2.
  FV af{1, 2, 3, 4}, wf(2), vf(6);
  SVDcmp_sp(Matrix_View<float>::column_major(af.data(), 2, 2), wf, Matrix_View<float>::column_major(vf.data(), 3, 2));
  EXPECT_EQ(Math_Error_State.message, padded(" => Physical dimensions of arguments in SVDcmp_sp are not compatible "));
  // The next call resets the state.
  DV b{2}, wb(1), vb(1);
  SVDcmp_dp(Matrix_View<double>::column_major(b.data(), 1, 1), wb, Matrix_View<double>::column_major(vb.data(), 1, 1));
  EXPECT_FALSE(Math_Error_State.error);
  // A successful call leaves 150 blanks, not the empty string that reset() gives.
  EXPECT_EQ(Math_Error_State.message, std::string(150, ' '));
}

TEST_F(SVD, NonFiniteInputStops) {
  DV a{NAN, 1, 2, 3}, w(2), v(4);
  SVDcmp_dp(Matrix_View<double>::column_major(a.data(), 2, 2), w, Matrix_View<double>::column_major(v.data(), 2, 2));
  // The results are undefined, but the routine returns after at most 500
  // passes and says so.
  EXPECT_TRUE(Math_Error_State.error);
  EXPECT_EQ(Math_Error_State.message, padded(" => SVDcmp_dp: convergence not reached ! "));
  FV af{1, INFINITY, 2, 3}, wf(2), vf(4);
  // No expectation follows this call, so the test only requires that it returns.
  SVDcmp_sp(Matrix_View<float>::column_major(af.data(), 2, 2), wf, Matrix_View<float>::column_major(vf.data(), 2, 2));
  int32_t r = -1;
  Matrix_Rank_dp(std::array<std::array<double, 2>, 2>{{{NAN, 1}, {2, 3}}}, 0.0, r);
  EXPECT_EQ(r, 0);  // a failed decomposition gives rank 0
}

TEST_F(SVD, RankAndHelpers) {
  int32_t r = -1;
  // The singular values are 3 and 0. Zero does not exceed a tolerance of 0, so the rank is 1.
  Matrix_Rank_dp(std::array<std::array<double, 2>, 2>{{{3, 0}, {0, 0}}}, 0.0, r);
  EXPECT_EQ(r, 1);
  Matrix_Rank_dp(Matrix_View<const double>::column_major(nullptr, 3, 0), 0.0, r);
  EXPECT_EQ(r, 0);
  Matrix_Rank_dp(std::array<std::array<double, 2>, 2>{{{3, 0}, {0, 2}}}, 2.0, r);  // equal to tol: not counted
  EXPECT_EQ(r, 1);
  // Row 1 - 2 * row 2 + row 3 = 0, so the exact rank is 2. The tolerance absorbs whatever rounding
  // leaves in the third singular value.
  Matrix_Rank_sp(std::array<std::array<float, 3>, 3>{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}}, 1e-4f, r);
  EXPECT_EQ(r, 2);
  EXPECT_EQ(Hypotenuse_dp(3, 4), 5.0);
  EXPECT_EQ(Hypotenuse_dp(0, 0), 0.0);
  EXPECT_EQ(Hypotenuse_sp(-5, 12), 13.0f);
  // Squaring 1e300 directly would overflow a double, so the result has to come from a scaled
  // formula. The margin is about 7e-16 relative.
  EXPECT_NEAR(Hypotenuse_dp(1e300, 1e300), 1.4142135623730951e300, 1e285);
  const auto o = Outer_Product_dp(DV{1, 2}, DV{3, 4, 5});
  ASSERT_EQ(o.size(1), 2);
  ASSERT_EQ(o.size(2), 3);
  // Indices count from 1: x(2) * y(3) = 2 * 5.
  EXPECT_EQ(o(2, 3), 10.0);
  EXPECT_EQ(Outer_Product_sp(FV{2}, FV{-1})(1, 1), -2.0f);
  Math_Error_State.set("x");
  Reset_Math_Error();
  EXPECT_FALSE(Math_Error_State.error);
  EXPECT_EQ(Math_Error_State.message, std::string(150, ' '));
}

TEST_F(SVD, LinearDependenceOfRealAndIntegerVectors) {
  const std::array<std::array<float, 3>, 2> b{{{1, 0, 0}, {0, 1, 0}}};
  bool info = false;
  Linear_DependentR(FV{0, 0, 1}, 3, b, 2, 3, info);
  EXPECT_FALSE(info);
  // (1, 1, 0) is the sum of the two rows.
  Linear_DependentR(FV{1, 1, 0}, 3, b, 2, 3, info);
  EXPECT_TRUE(info);
  EXPECT_FALSE(Math_Error_State.error);
  // Square b with n = m = na: too many vectors, true at once.
  Linear_DependentR(FV{0, 0, 1}, 3, std::array<std::array<float, 3>, 3>{}, 3, 3, info);
  // Four vectors in three dimensions are dependent whatever their values.
  EXPECT_TRUE(info);
  EXPECT_FALSE(Math_Error_State.error);
  // n = 0: a alone.
  for (auto [x, dep] : {std::pair{0.0f, true}, {1.0e-3f, false}, {5.0e-7f, true}}) {
    Linear_DependentR(FV{x, 0, 0}, 3, b, 0, 3, info);
    EXPECT_EQ(info, dep) << x;
  }
  // Two equal rows: dependent for every a.
  Linear_DependentR(FV{0, 0, 1}, 3, std::array<std::array<float, 3>, 2>{{{1, 2, 3}, {1, 2, 3}}}, 2, 3, info);
  // info is false only if a and the rows are independent together; here three vectors span just
  // two dimensions.
  EXPECT_TRUE(info);
  // Column test.
  const std::array<std::array<float, 1>, 3> col{{{1}, {2}, {3}}};
  // na equals the row count 3, not the column count 1, so a is compared with the columns; (2, 4,
  // 6) is twice the column.
  Linear_DependentR(FV{2, 4, 6}, 3, col, 3, 1, info);
  EXPECT_TRUE(info);
  Linear_DependentR(FV{1, 0, 0}, 3, col, 3, 1, info);
  EXPECT_FALSE(info);
  // Integers above 2^24 pass through single precision.
  const std::array<std::array<int32_t, 2>, 1> bi{{{16777217, 1}}};
  Linear_DependentI(std::vector<int32_t>{16777216, 1}, 2, bi, 1, 2, info);
  // 16777217 rounds to 16777216 as a float, which makes the two vectors equal. In exact integers
  // they are independent, with determinant 16777216 * 1 - 1 * 16777217 = -1.
  EXPECT_TRUE(info);
  Linear_DependentI(std::vector<int32_t>{0, 16777216}, 2, bi, 1, 2, info);
  EXPECT_FALSE(info);
}

TEST_F(SVD, LinearDependenceOverTheComplexNumbers) {
  const std::array<std::array<C, 2>, 1> b{{{C(1, 0), C(0, 1)}}};
  bool info = false;
  // i * (1, i) = (i, -1). No real factor links the two vectors, so the coefficients must be
  // complex.
  Linear_DependentC(std::vector<C>{C(0, 1), C(-1, 0)}, 2, b, 1, 2, info);  // i times the row
  EXPECT_TRUE(info);
  Linear_DependentC(std::vector<C>{C(1, 0), C(0, -1)}, 2, b, 1, 2, info);
  // The determinant 1 * (-i) - i * 1 = -2i is not zero.
  EXPECT_FALSE(info);
  // Column test: a column of three and a multiple of it.
  const std::array<std::array<C, 1>, 3> col{{{C(1, 1)}, {C(0, 2)}, {C(3, 0)}}};
  Linear_DependentC(std::vector<C>{C(-2, 2), C(-4, 0), C(0, 6)}, 3, col, 3, 1, info);  // 2i times
  EXPECT_TRUE(info);
  Linear_DependentC(std::vector<C>{C(1, 0), C(0, 0), C(0, 0)}, 3, col, 3, 1, info);
  EXPECT_FALSE(info);
}

TEST_F(SVD, LinearDependenceErrors) {
  bool info = false;
  Linear_DependentR(FV{1, 2}, 2, std::array<std::array<float, 4>, 3>{}, 3, 4, info);
  // Errors also give true, so a caller must read Math_Error_State to tell a refusal from real
  // dependence. Here na = 2 matches neither n = 3 nor m = 4.
  EXPECT_TRUE(info);
  EXPECT_EQ(Math_Error_State.message, padded(" Linear_DependentR: input dimension of vector incompatible with matrix"));
  // n = 4 asks for more rows than the three passed.
  Linear_DependentR(FV{1, 2, 3}, 3, std::array<std::array<float, 3>, 3>{}, 4, 3, info);
  EXPECT_TRUE(info);
  EXPECT_EQ(Math_Error_State.message, padded(" Linear_DependentR: Error in dimension of input matrix or vector"));
  // na = 2 exceeds the single element of the vector.
  Linear_DependentI(std::vector<int32_t>{1}, 2, std::array<std::array<int32_t, 2>, 1>{}, 1, 2, info);
  EXPECT_EQ(Math_Error_State.message, padded(" Linear_DependentI: Error in dimension of input matrix or vector"));
  Linear_DependentC(std::vector<C>{C()}, 1, std::array<std::array<C, 3>, 3>{}, 3, 3, info);
  EXPECT_EQ(Math_Error_State.message, padded(" Linear_DependentC: input dimension of vector incompatible with matrix"));
}

}  // namespace
}  // namespace zorl
