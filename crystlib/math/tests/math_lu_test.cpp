// LU decomposition, determinants, inverses, back-substitution and the
// full-pivot inverse: against LAPACK on well-conditioned matrices, and the
// system's own rules on singular and ill-conditioned ones.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "crystlib/math/tests/lapack_reference.h"
#include "crystlib/math/zorl_math_general.h"

namespace zorl {
namespace {

using F2 = std::array<std::array<float, 2>, 2>;
using IV = std::vector<int32_t>;

// Diagonally dominant random matrix, column-major: well conditioned.
template <class Real>
std::vector<Real> well_conditioned(int n, unsigned seed) {
  // The float and double versions of one seed use the same draws, so they describe the same matrix
  // up to rounding.
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<Real> a(static_cast<size_t>(n * n));
  // A diagonal entry is at least n - 1, while the n - 1 others in its row sum to at most n - 1 in
  // magnitude. Such matrices stay far from the singular rules tested further down.
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) a[j * n + i] = static_cast<Real>(u(gen) + (i == j ? n : 0));
  return a;
}

// The matrix is taken by value because the LAPACK factorization overwrites it.
template <class Real>
Real lapack_determinant(std::vector<Real> a, int n) {
  std::vector<int> ipiv(static_cast<size_t>(n));
  int info = 0;
  if constexpr (std::is_same_v<Real, float>)
    sgetrf_(&n, &n, a.data(), &n, ipiv.data(), &info);
  else
    dgetrf_(&n, &n, a.data(), &n, ipiv.data(), &info);
  Real det = 1;
  // LAPACK counts pivots from 1, so ipiv[i] == i + 1 means that no rows were exchanged at step i.
  // Every real exchange flips the sign of the product of the diagonal of U.
  for (int i = 0; i < n; ++i) det *= (ipiv[i] != i + 1 ? -1 : 1) * a[i * n + i];
  return det;
}

// Inversion takes two steps in a fixed order: getri works on the factors and pivots that getrf
// left in a and ipiv.
template <class Real>
std::vector<Real> lapack_inverse(std::vector<Real> a, int n) {
  std::vector<int> ipiv(static_cast<size_t>(n));
  int info = 0, lwork = 64 * n;
  std::vector<Real> work(static_cast<size_t>(lwork));
  if constexpr (std::is_same_v<Real, float>) {
    sgetrf_(&n, &n, a.data(), &n, ipiv.data(), &info);
    sgetri_(&n, a.data(), &n, ipiv.data(), work.data(), &lwork, &info);
  } else {
    dgetrf_(&n, &n, a.data(), &n, ipiv.data(), &info);
    dgetri_(&n, a.data(), &n, ipiv.data(), work.data(), &lwork, &info);
  }
  return a;
}

TEST(LU, DeterminantsAndInversesAgainstLapack) {
  for (int n : {1, 2, 3, 5, 8, 12}) {
    const auto af = well_conditioned<float>(n, 11 + n);
    const auto ad = well_conditioned<double>(n, 11 + n);
    const auto vf = Matrix_View<const float>::column_major(af.data(), n, n);
    const auto vd = Matrix_View<const double>::column_major(ad.data(), n, n);
    float detf = 0;
    double detd = 0;
    Matrix_Determinant(vf, n, detf);
    Matrix_Determinant_dp(vd, n, detd);
    const float wantf = lapack_determinant(af, n);
    // The determinant grows roughly as n^n, about 9e12 for n = 12, so the tolerance has to be
    // relative.
    EXPECT_NEAR(detf, wantf, 1e-5f * std::fabs(wantf)) << n;
    EXPECT_NEAR(detd, lapack_determinant(ad, n), 1e-12 * std::fabs(detd)) << n;

    std::vector<float> bf(static_cast<size_t>(n * n));
    std::vector<double> bd(static_cast<size_t>(n * n));
    // Starting from true shows that the routine clears the flag itself.
    bool singular = true;
    Matrix_Inverse(vf, Matrix_View<float>::column_major(bf.data(), n, n), singular);
    EXPECT_FALSE(singular);
    const auto rf = lapack_inverse(af, n);
    for (size_t k = 0; k < bf.size(); ++k) EXPECT_NEAR(bf[k], rf[k], 2e-5f) << n;
    singular = true;
    Matrix_Inverse_dp(vd, Matrix_View<double>::column_major(bd.data(), n, n), singular);
    EXPECT_FALSE(singular);
    const auto rd = lapack_inverse(ad, n);
    for (size_t k = 0; k < bd.size(); ++k) EXPECT_NEAR(bd[k], rd[k], 1e-13) << n;

    // The factors solve A x = b for several right-hand sides.
    std::vector<float> lu = af;
    // Holds the row exchanges of the decomposition; back-substitution needs the same record to
    // reorder each right-hand side.
    std::vector<int32_t> indx(static_cast<size_t>(n));
    float d = 0;
    // The factors replace the copy of the matrix, both triangles sharing one array.
    LU_Decompose(Matrix_View<float>::column_major(lu.data(), n, n), d, singular, indx);
    EXPECT_FALSE(singular);
    for (int c = 0; c < n; ++c) {
      std::vector<float> x(static_cast<size_t>(n), 0.0f);
      // A unit vector as right-hand side makes the solution column c of the inverse, which starts
      // at rf[c * n] in column-major order.
      x[c] = 1.0f;
      LU_Back_Substitute(Matrix_View<const float>::column_major(lu.data(), n, n), indx, x);
      for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], rf[c * n + i], 2e-5f);
    }
  }
}

TEST(LU, PermutationMatrix) {
  // The zero in the corner makes an exchange unavoidable.
  F2 a{{{0, 1}, {1, 0}}};
  float d = 0;
  bool singular = true;
  IV indx(2);
  LU_Decompose(a, d, singular, indx);
  // Entry k names the row exchanged with row k at step k: row 1 with row 2, then row 2 with
  // itself. It is not the final row order, which would be {2, 1}.
  EXPECT_EQ(indx, (IV{2, 2}));
  // One exchange, so the parity is -1; the determinant below takes its sign from it.
  EXPECT_EQ(d, -1.0f);
  EXPECT_FALSE(singular);
  EXPECT_EQ(a, (F2{{{1, 0}, {0, 1}}}));
  float det = 0;
  Matrix_Determinant(F2{{{0, 1}, {1, 0}}}, 2, det);
  EXPECT_EQ(det, -1.0f);
  F2 b{};
  IV perm(2);
  Matrix_Inverse(F2{{{0, 1}, {1, 0}}}, b, singular, perm);
  EXPECT_FALSE(singular);
  EXPECT_EQ(b, (F2{{{0, 1}, {1, 0}}}));
  EXPECT_EQ(perm, (IV{2, 2}));
}

TEST(LU, ScaledPivotChoosesTheRelativelyLargest) {
  // Rows are compared after division by their largest element: 3/1000 = 0.003 against 2/2 = 1. Row
  // 2 is chosen although 3 is larger than 2.
  F2 a{{{3, 1000}, {2, 1}}};
  float d = 0;
  bool singular = true;
  IV indx(2);
  LU_Decompose(a, d, singular, indx);
  EXPECT_EQ(indx, (IV{2, 2}));
  EXPECT_EQ(d, -1.0f);
  // After the exchange the multiplier is 3/2 = 1.5, stored below the diagonal, and the last pivot
  // is 1000 - 1.5 * 1 = 998.5.
  EXPECT_EQ(a, (F2{{{2, 1}, {1.5f, 998.5f}}}));
  float det = 0;
  Matrix_Determinant(F2{{{3, 1000}, {2, 1}}}, 2, det);
  // Parity times pivots: -1 * 2 * 998.5 = -1997.
  EXPECT_NEAR(det, -1997.0f, 1e-3f);
}

TEST(LU, SingularMatricesFollowTheTinyPivotRule) {
  // Equal scaled candidates keep row 1; the second pivot 0 becomes +1.0e-7.
  F2 b{};
  bool singular = false;
  Matrix_Inverse(F2{{{1, 2}, {2, 4}}}, b, singular);
  EXPECT_TRUE(singular);
  // On a singular input the output holds the factors: multiplier 2 below the diagonal and the
  // substituted pivot, since 4 - 2 * 2 = 0.
  EXPECT_EQ(b, (F2{{{1, 2}, {2, 1.0e-7f}}}));
  float det = 1;
  Matrix_Determinant(F2{{{1, 2}, {2, 4}}}, 2, det);
  // The substituted pivot does not enter the determinant, which is exactly 0 once the matrix is
  // flagged.
  EXPECT_EQ(det, 0.0f);

  // A negative tiny pivot is replaced by the positive tiny value.
  F2 a{{{1, 1}, {1, 0.99999994f}}};
  float d = 0;
  // The second pivot is 0.99999994 - 1, about -6e-8, smaller in magnitude than 1.0e-7.
  LU_Decompose(a, d, singular);
  EXPECT_TRUE(singular);
  EXPECT_EQ(a[1][1], 1.0e-7f);

  // A row of magnitude at most 1.0e-7: flagged at once, nothing changed.
  for (float small : {0.0f, 1.0e-8f}) {
    F2 z{{{small, small}, {1, 2}}};
    // The odd start values 7 and 5 show that an early refusal still resets the record to "no
    // exchange" and the parity to 1.
    IV indx{7, 7};
    d = 5;
    LU_Decompose(z, d, singular, indx);
    EXPECT_TRUE(singular);
    EXPECT_EQ(z, (F2{{{small, small}, {1, 2}}}));
    EXPECT_EQ(d, 1.0f);
    EXPECT_EQ(indx, (IV{1, 2}));
  }
  // Double precision uses its own tiny value 1.0e-35.
  std::array<std::array<double, 2>, 2> dd{{{1.0e-30, 0}, {0, 1}}};
  double pd = 0;
  // A pivot of 1.0e-30 would count as tiny in single precision but is far above the double limit.
  LU_Decompose_dp(dd, pd, singular);
  EXPECT_FALSE(singular);
}

TEST(LU, DeterminantBoundRefusesRegularButTinyMatrices) {
  // Each pivot 0.0001 is well above the tiny value, so the decomposition accepts the matrix. The
  // determinant is 0.0001^10 = 1e-40, and the inverse is refused because of that.
  const int n = 10;
  std::vector<float> a(n * n, 0.0f), b(n * n, 0.0f);
  std::vector<double> ad(n * n, 0.0), bd(n * n, 0.0);
  for (int i = 0; i < n; ++i) {
    a[i * n + i] = 0.0001f;
    ad[i * n + i] = 0.0001;
  }
  std::vector<float> lu = a;
  float d = 0;
  bool singular = true;
  LU_Decompose(Matrix_View<float>::column_major(lu.data(), n, n), d, singular);
  EXPECT_FALSE(singular);
  Matrix_Inverse(Matrix_View<const float>::column_major(a.data(), n, n),
                 Matrix_View<float>::column_major(b.data(), n, n), singular);
  EXPECT_TRUE(singular);
  EXPECT_EQ(b, lu);  // the factors, not an inverse
  Matrix_Inverse_dp(Matrix_View<const double>::column_major(ad.data(), n, n),
                    Matrix_View<double>::column_major(bd.data(), n, n), singular);
  EXPECT_TRUE(singular);
  // A diagonal matrix is its own factorization, so the returned factors equal the input. Double
  // precision refuses too, although 1e-40 is an ordinary number there.
  EXPECT_EQ(bd, ad);
}

TEST(LU, SmallExactCases) {
  F2 b{};
  bool singular = true;
  Matrix_Inverse(F2{{{2, 0}, {0, 4}}}, b, singular);
  EXPECT_FALSE(singular);
  EXPECT_EQ(b, (F2{{{0.5f, 0}, {0, 0.25f}}}));
  float det = 0;
  Matrix_Determinant(F2{{{2, 0}, {0, 3}}}, 2, det);
  EXPECT_NEAR(det, 6.0f, 1e-5f);
  // Order 0 gives the empty product 1.
  Matrix_Determinant(F2{{{2, 0}, {0, 3}}}, 0, det);
  EXPECT_EQ(det, 1.0f);
  Matrix_Determinant(F2{{{2, 0}, {0, 3}}}, 3, det);  // larger than the matrix: refused
  EXPECT_EQ(det, 0.0f);
}

TEST(LU, ComplexDeterminantIsTheSquaredModulus) {
  using C = std::complex<float>;
  // The result is a real number, so the phase is lost: i and 1 both give 1, and 2i gives 4.
  float det = 0;
  Complex_Matrix_Determinant(std::array<std::array<C, 1>, 1>{{{C(0, 1)}}}, 1, det);
  EXPECT_EQ(det, 1.0f);
  Complex_Matrix_Determinant(std::array<std::array<C, 1>, 1>{{{C(0, 2)}}}, 1, det);
  EXPECT_NEAR(det, 4.0f, 1e-5f);
  Complex_Matrix_Determinant(std::array<std::array<C, 2>, 2>{}, 2, det);
  EXPECT_EQ(det, 0.0f);
  // [[1+i, 2], [3i, 4-i]]: det = (1+i)(4-i) - 6i = 5 - 3i, |det|^2 = 34.
  Complex_Matrix_Determinant(std::array<std::array<C, 2>, 2>{{{C(1, 1), C(2, 0)}, {C(0, 3), C(4, -1)}}}, 2, det);
  EXPECT_NEAR(det, 34.0f, 1e-3f);
}

TEST(LU, BackSubstitution) {
  // Identity permutation and unit L: plain back-substitution with U.
  std::array<std::array<float, 3>, 3> u{{{2, 1, 1}, {0, 4, 2}, {0, 0, 5}}};
  // The right-hand side is replaced by the solution, from the last row up: 5/5 = 1, (0 - 2*1)/4 =
  // -0.5, (0 + 0.5 - 1)/2 = -0.25.
  std::vector<float> b{0, 0, 5};
  LU_Back_Substitute(u, IV{1, 2, 3}, b);
  EXPECT_FLOAT_EQ(b[2], 1.0f);
  EXPECT_FLOAT_EQ(b[1], -0.5f);
  EXPECT_FLOAT_EQ(b[0], -0.25f);
  // Same matrix, with (8 - 2)/4 = 1.5 and (3 - 1.5 - 1)/2 = 0.25.
  std::vector<double> bd{3, 8, 5};
  LU_Back_Substitute_dp(std::array<std::array<double, 3>, 3>{{{2, 1, 1}, {0, 4, 2}, {0, 0, 5}}}, IV{1, 2, 3}, bd);
  EXPECT_DOUBLE_EQ(bd[2], 1.0);
  EXPECT_DOUBLE_EQ(bd[1], 1.5);
  EXPECT_DOUBLE_EQ(bd[0], 0.25);
  // A record pointing outside the matrix is refused, not followed.
  std::vector<float> c{1, 2, 3};
  LU_Back_Substitute(u, IV{1, 9, 3}, c);
  EXPECT_EQ(c, (std::vector<float>{1, 2, 3}));
}

TEST(LU, FullPivotInverse) {
  std::array<std::array<float, 1>, 1> one{{{4}}};
  Matrix_Inverse_Full_Pivot(one, 1);
  EXPECT_EQ(one[0][0], 0.25f);
  // No diagonal entry can serve as the first pivot, so the row and column exchanges must be undone
  // correctly at the end.
  F2 p{{{0, 1}, {1, 0}}};
  Matrix_Inverse_Full_Pivot(p, 2);
  EXPECT_EQ(p, (F2{{{0, 1}, {1, 0}}}));  // -0 compares equal to 0
  F2 d{{{2, 0}, {0, 2}}};
  Matrix_Inverse_Full_Pivot(d, 2);
  EXPECT_EQ(d, (F2{{{0.5f, 0}, {0, 0.5f}}}));
  // Only the leading block is read and changed.
  std::array<std::array<float, 3>, 3> big{{{2, 0, 7}, {0, 4, 7}, {7, 7, 7}}};
  Matrix_Inverse_Full_Pivot(big, 2);
  EXPECT_EQ(big, (std::array<std::array<float, 3>, 3>{{{0.5f, 0, 7}, {0, 0.25f, 7}, {7, 7, 7}}}));
  // A zero matrix is inverted all the same (zero pivots as divisors).
  F2 z{};
  // This routine has no singular flag; a caller sees the failure only as infinities or NaN in the
  // result.
  Matrix_Inverse_Full_Pivot(z, 2);
  EXPECT_TRUE(std::isinf(z[1][1]) || std::isnan(z[1][1]));
  // Against LAPACK.
  for (int n : {3, 6}) {
    auto a = well_conditioned<float>(n, 5 + n);
    // The reference has to be taken first, because the next call overwrites a with its inverse.
    const auto want = lapack_inverse(a, n);
    Matrix_Inverse_Full_Pivot(Matrix_View<float>::column_major(a.data(), n, n), n);
    for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], want[k], 2e-5f);
  }
}

}  // namespace
}  // namespace zorl
