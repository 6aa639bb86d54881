// Symmetric and Hermitian eigenproblems against LAPACK (ssyev, cheev) and
// the drivers' own rules on ordering, dimensions and errors.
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
using F2 = std::array<std::array<float, 2>, 2>;
// Each component of a unit 2-vector with equal moduli, 1 / sqrt(2).
constexpr float r2 = 0.70710678f;

// Tolerances and error state are shared by the whole module, and one test leaves a negative eps_dp
// behind. Resetting both before each test keeps the results independent of the order in which
// tests run.
class Eigen : public ::testing::Test {
 protected:
  void SetUp() override {
    Math_Tolerance.reset();
    Math_Error_State.reset();
  }
};

// A fixed seed per size makes failures repeatable. Each pair is drawn once and stored on both
// sides of the diagonal, so the symmetry is exact and not merely within rounding.
std::vector<float> random_symmetric(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1, 1);
  std::vector<float> a(static_cast<size_t>(n * n));
  for (int j = 0; j < n; ++j)
    for (int i = j; i < n; ++i) a[j * n + i] = a[i * n + j] = u(gen);
  return a;
}

std::vector<C> random_hermitian(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1, 1);
  std::vector<C> a(static_cast<size_t>(n * n));
  for (int j = 0; j < n; ++j) {
    // The diagonal of a Hermitian matrix must be real; the elements off it are mirrored as
    // conjugates.
    a[j * n + j] = C(u(gen), 0);
    for (int i = j + 1; i < n; ++i) {
      a[j * n + i] = C(u(gen), u(gen));
      a[i * n + j] = std::conj(a[j * n + i]);
    }
  }
  return a;
}

TEST_F(Eigen, SymmetricAgainstLapack) {
  for (int n : {1, 2, 3, 6, 10, 25}) {
    const auto a = random_symmetric(n, 100 + n);
    FV w(n), v(n * n);
    Diagonalize_SYMM(Matrix_View<const float>::column_major(a.data(), n, n), n, w,
                     Matrix_View<float>::column_major(v.data(), n, n));
    ASSERT_FALSE(Math_Error_State.error) << Math_Error_State.message;
    // LAPACK overwrites its input, so it works on a copy and a stays intact for the residual check
    // below.
    auto ref = a;
    FV lw(n);
    int info = 0, lwork = 64 * n;
    FV work(lwork);
    // Eigenvalues only: eigenvectors are fixed merely up to sign, so they are tested through the
    // residual and not against the reference.
    ssyev_("N", "L", &n, ref.data(), &n, lw.data(), work.data(), &lwork, &info, 1, 1);
    ASSERT_EQ(info, 0);
    std::reverse(lw.begin(), lw.end());  // LAPACK ascending, the drivers descending
    for (int k = 0; k < n; ++k) EXPECT_NEAR(w[k], lw[k], 2e-5f * n) << "n=" << n << " k=" << k;
    // A v = lambda v with unit columns.
    for (int k = 0; k < n; ++k) {
      float len = 0;
      for (int i = 0; i < n; ++i) {
        float av = 0;
        // Storage is column-major: a[j * n + i] is row i, column j, and v[k * n + j] is component
        // j of eigenvector k.
        for (int j = 0; j < n; ++j) av += a[j * n + i] * v[k * n + j];
        EXPECT_NEAR(av, w[k] * v[k * n + i], 5e-5f * n);
        len += v[k * n + i] * v[k * n + i];
      }
      EXPECT_NEAR(len, 1.0f, 1e-5f);
    }
    // Without eigenvectors the same values.
    FV w2(n);
    // The overload without a vector matrix must agree with the one above.
    Diagonalize_SYMM(Matrix_View<const float>::column_major(a.data(), n, n), n, w2);
    for (int k = 0; k < n; ++k) EXPECT_NEAR(w2[k], w[k], 1e-5f);
  }
}

TEST_F(Eigen, HermitianAgainstLapack) {
  for (int n : {1, 2, 4, 9}) {
    const auto a = random_hermitian(n, 200 + n);
    FV w(n);
    std::vector<C> v(n * n);
    Diagonalize_HERM(Matrix_View<const C>::column_major(a.data(), n, n), n, w,
                     Matrix_View<C>::column_major(v.data(), n, n));
    ASSERT_FALSE(Math_Error_State.error);
    auto ref = a;
    FV lw(n), rwork(3 * n);
    int info = 0, lwork = 64 * n;
    std::vector<C> work(lwork);
    cheev_("N", "L", &n, ref.data(), &n, lw.data(), work.data(), &lwork, rwork.data(), &info, 1, 1);
    ASSERT_EQ(info, 0);
    std::reverse(lw.begin(), lw.end());
    for (int k = 0; k < n; ++k) EXPECT_NEAR(w[k], lw[k], 3e-5f * n) << "n=" << n;
    for (int k = 0; k < n; ++k)
      for (int i = 0; i < n; ++i) {
        C av = 0;
        for (int j = 0; j < n; ++j) av += a[j * n + i] * v[k * n + j];
        // The residual does not depend on the arbitrary phase of a complex eigenvector.
        EXPECT_NEAR(std::abs(av - w[k] * v[k * n + i]), 0.0f, 5e-5f * n);
      }
  }
}

TEST_F(Eigen, SmallCasesOrderAndVectors) {
  FV w(1);
  std::array<std::array<float, 1>, 1> v1{};
  Diagonalize_SYMM(std::array<std::array<float, 1>, 1>{{{7}}}, 1, w, v1);
  EXPECT_EQ(w[0], 7.0f);
  EXPECT_EQ(v1[0][0], 1.0f);

  std::array<std::array<C, 1>, 1> h1{};
  Diagonalize_HERM(std::array<std::array<C, 1>, 1>{{{C(5, 0)}}}, 1, w, h1);
  EXPECT_EQ(w[0], 5.0f);
  // A modulus of 1 is all that a unit eigenvector needs here, so i is as valid as 1.
  EXPECT_EQ(h1[0][0], C(0, 1));  // the sort exchanges the two copies

  FV w2(2);
  F2 v{};
  // Equal eigenvalues are still exchanged by the sort, which swaps the columns of the identity.
  Diagonalize_SYMM(F2{{{1, 0}, {0, 1}}}, 2, w2, v);
  EXPECT_EQ(w2, (FV{1, 1}));
  EXPECT_EQ(v, (F2{{{0, 1}, {1, 0}}}));
  // Passing the argument at all switches the sorting off, even with the value false.
  Diagonalize_SYMM(F2{{{1, 0}, {0, 1}}}, 2, w2, v, false);  // keep_order present
  EXPECT_EQ(v, (F2{{{1, 0}, {0, 1}}}));

  Diagonalize_SYMM(F2{{{1, 0}, {0, 3}}}, 2, w2, v);
  EXPECT_EQ(w2, (FV{3, 1}));
  EXPECT_EQ(v, (F2{{{0, 1}, {1, 0}}}));
  // With sorting off the values stay in diagonal order, 1 before 3.
  Diagonalize_SYMM(F2{{{1, 0}, {0, 3}}}, 2, w2, v, true);
  EXPECT_EQ(w2, (FV{1, 3}));
  EXPECT_EQ(v, (F2{{{1, 0}, {0, 1}}}));

  Diagonalize_SYMM(F2{{{2, 1}, {1, 2}}}, 2, w2, v);
  EXPECT_NEAR(w2[0], 3.0f, 1e-6f);
  EXPECT_NEAR(w2[1], 1.0f, 1e-6f);
  // Columns (r2, r2) and (r2, -r2), up to the sign each column carries.
  EXPECT_NEAR(std::fabs(v[0][0]), r2, 1e-6f);
  // The product of a column's two components is the same for either sign: r2 * r2 = 0.5, and -0.5
  // for the other column.
  EXPECT_NEAR(v[0][0] * v[1][0], 0.5f, 1e-6f);
  EXPECT_NEAR(v[0][1] * v[1][1], -0.5f, 1e-6f);

  FV wh(2);
  std::array<std::array<C, 2>, 2> hv{};
  Diagonalize_HERM(std::array<std::array<C, 2>, 2>{{{C(2, 0), C(0, 1)}, {C(0, -1), C(2, 0)}}}, 2, wh, hv);
  EXPECT_NEAR(wh[0], 3.0f, 1e-6f);
  EXPECT_NEAR(wh[1], 1.0f, 1e-6f);
  // Eigenvector of 3 is proportional to (1, -i), of 1 to (1, i).
  EXPECT_NEAR(std::abs(hv[1][0] / hv[0][0] - C(0, -1)), 0.0f, 1e-5f);
  // Dividing the components cancels the free phase. For (1, i) the first row gives 2 + i * i = 1,
  // the eigenvalue.
  EXPECT_NEAR(std::abs(hv[1][1] / hv[0][1] - C(0, 1)), 0.0f, 1e-5f);
  EXPECT_NEAR(std::abs(hv[0][0]), r2, 1e-6f);
}

TEST_F(Eigen, OnlyTheLowerTriangleIsRead) {
  FV w(2), w2(2);
  Diagonalize_SYMM(F2{{{2, 1}, {1, 2}}}, 2, w);
  // The 99 sits at row 1, column 2, above the diagonal. The results must be identical, not just
  // close, because the same numbers are read.
  Diagonalize_SYMM(F2{{{2, 99}, {1, 2}}}, 2, w2);
  EXPECT_EQ(w, w2);
}

TEST_F(Eigen, DimensionsAndErrors) {
  // The filler 9 shows that a failed call zeroes the whole vector, also beyond n.
  FV w(5, 9.0f);
  Diagonalize_SYMM(F2{{{1, 0}, {0, 1}}}, 3, w);
  EXPECT_TRUE(Math_Error_State.error);
  const std::string msg = " Diagonalize_SYMM: Error in dimension of input matrix: A(m,m) with m < n ";
  // The message is compared at its full width of 150 characters, blanks included.
  EXPECT_EQ(Math_Error_State.message, msg + std::string(150 - msg.size(), ' '));
  EXPECT_EQ(w, FV(5, 0.0f));

  // A 3 x 2 matrix with n = 2 uses its leading block; the tail of the
  // eigenvalue vector is zeroed.
  FV w5(5, 9.0f);
  Diagonalize_SYMM(std::array<std::array<float, 2>, 3>{{{1, 0}, {0, 3}, {8, 8}}}, 2, w5);
  // The flag was set by the failed call above, so a driver call must clear it on its own.
  EXPECT_FALSE(Math_Error_State.error);
  EXPECT_EQ(w5, (FV{3, 1, 0, 0, 0}));

  std::vector<C> none(4);
  Diagonalize_HERM(Matrix_View<const C>::column_major(none.data(), 1, 1), 2, w);
  const std::string hmsg = " Diagonalize_HERM: Error in dimension of input matrix: A(m,m) with m < n ";
  EXPECT_EQ(Math_Error_State.message, hmsg + std::string(150 - hmsg.size(), ' '));

  FV w0(3, 4.0f);
  Diagonalize_SYMM(F2{}, 0, w0);
  // Order 0 is valid input: no error, and the eigenvalue vector is zeroed.
  EXPECT_FALSE(Math_Error_State.error);
  EXPECT_EQ(w0, FV(3, 0.0f));
}

// Ordinary matrices converge: the split test must accept an e(m) that no
// longer changes |d(m)| + |d(m+1)|, whatever rounding the sum carries.
TEST_F(Eigen, ConvergesWhereTheSumRounds) {
  // e[0] is not part of the matrix; e[1] couples the two rows. The eigenvalues of [[0.3, 0.1],
  // [0.1, 0.7]] are 0.5 +/- sqrt(0.04 + 0.01).
  FV d{0.3f, 0.7f}, e{0, 0.1f};
  TQLI1(d, e, 2);
  EXPECT_FALSE(Math_Error_State.error);
  // TQLI1 promises no order, so the values are sorted before the comparison.
  std::sort(d.begin(), d.end());
  EXPECT_NEAR(d[0], 0.5f - std::sqrt(0.05f), 1e-6f);
  EXPECT_NEAR(d[1], 0.5f + std::sqrt(0.05f), 1e-6f);
}

TEST_F(Eigen, TooManyIterationsIsReported) {
  // A tolerance no sum can meet keeps the QL step from ever splitting.
  Set_Epsilon_dp(-1.0);
  FV d{1, 2, 3}, e{0, 1, 1};
  TQLI1(d, e, 3);
  EXPECT_TRUE(Math_Error_State.error);
  EXPECT_EQ(Math_Error_State.message.substr(0, 29), " Too many iterations in TQLI1");
  std::array<std::array<float, 3>, 3> z{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  FV d2{1, 2, 3}, e2{0, 1, 1};
  TQLI2(d2, e2, 3, z);
  // The state still holds the TQLI1 text until this call, so the new name proves that TQLI2
  // reported by itself.
  EXPECT_EQ(Math_Error_State.message.substr(0, 29), " Too many iterations in TQLI2");
}

TEST_F(Eigen, NonFiniteInputEndsWithTheIterationLimit) {
  FV w(2);
  F2 v{};
  // The NaN lies on the diagonal, inside the triangle that is read. Comparisons with NaN are
  // false, so the split is never accepted and only the iteration limit ends the loop.
  Diagonalize_SYMM(F2{{{NAN, 0}, {1, 2}}}, 2, w, v);
  EXPECT_TRUE(Math_Error_State.error);
  EXPECT_EQ(Math_Error_State.message.substr(0, 29), " Too many iterations in TQLI2");
}

TEST_F(Eigen, TridiagonalBuildingBlocks) {
  // Reduction then QL on a 3 x 3 matrix gives the same values as the driver.
  std::array<std::array<float, 3>, 3> a{{{4, 1, 2}, {1, 3, 0.5f}, {2, 0.5f, 5}}}, q = a;
  FV d(3), e(3);
  // Must run first: it turns q into the transformation and fills d and e, all of which TQLI2 then
  // takes over.
  TRIDIAG2(q, 3, d, e);
  TQLI2(d, e, 3, q);
  FV w(3);
  Diagonalize_SYMM(a, 3, w);
  // Descending order matches what the driver returns.
  std::sort(d.begin(), d.end(), std::greater<float>());
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(d[k], w[k], 1e-5f);
}

TEST_F(Eigen, SortEigenvalues) {
  FV d{1, 3, 2};
  // Every row is (1, 2, 3), so column k holds the number k and the row shows where each column
  // went.
  std::array<std::array<float, 3>, 3> v{{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}};
  Sort_Eigenvalues(d, v, 3, 1);
  EXPECT_EQ(d, (FV{3, 2, 1}));
  // The value 3 came from column 2, 2 from column 3 and 1 from column 1.
  EXPECT_EQ(v[0], (std::array<float, 3>{2, 3, 1}));
  FV d0{1, 3, 2};
  auto v0 = v;
  // With 0 as the last argument the values are sorted but the columns stay in place.
  Sort_Eigenvalues(d0, v0, 3, 0);
  EXPECT_EQ(d0, (FV{3, 2, 1}));
  EXPECT_EQ(v0, v);
  FV dd{2, 2};
  F2 vv{{{1, 2}, {3, 4}}};
  Sort_Eigenvalues(dd, vv, 2, 1);
  // A tie is exchanged as well, which explains the swapped identity columns in the small cases.
  EXPECT_EQ(vv, (F2{{{2, 1}, {4, 3}}}));
}

}  // namespace
}  // namespace zorl
