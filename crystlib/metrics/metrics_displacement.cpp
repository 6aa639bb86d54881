// Displacement-parameter conversions (B, U, beta), the equivalent isotropic
// U, rotations about an axis, and strain between two Cartesian frames.
#include <cmath>

#include "crystlib/metrics/metrics_internal.h"

namespace zorl {

using namespace metrics_detail;

namespace {

// Single-precision constants as the system holds them.
constexpr float eight_pi2 = 78.95683f;
constexpr float two_pi2 = 19.739208f;

// The index pairs of the six tensor components 11, 22, 33, 12, 13, 23.
constexpr int pair_i[6] = {1, 2, 3, 1, 1, 2};
constexpr int pair_j[6] = {1, 2, 3, 2, 3, 3};

// a*_i^2 from the diagonal of GR, a*_i a*_j from the reciprocal lengths.
float recip_product(const CELL_TYPE& cell, int n) {
  // n counts from 0; n = 4 is the pair (1, 3), the fifth component.
  const int i = pair_i[n], j = pair_j[n];
  return i == j ? cell.GR(i, i) : cell.Recip_Lengths(i) * cell.Recip_Lengths(j);
}

template <class F>
RealVec6 each_component(F f) {
  // f receives n from 0 to 5 while the tensors count from 1, which is why the callers read element
  // n + 1.
  RealVec6 r{};
  for (int n = 0; n < 6; ++n) r(n + 1) = f(n);
  return r;
}

RealMat3 inverse_unchecked(const RealMat3& m) {
  RealMat3 inv{};
  bool singular = false;
  Matrix_Inverse(m, inv, singular);  // the flag is not consulted, as the system does
  return inv;
}

// The sum is not halved, so a diagonal element is twice that of f; callers divide by 2 where they
// need the mean.
RealMat3 sym_part(const RealMat3& f) {
  RealMat3 s{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) s(i, j) = f(i, j) + f(j, i);
  return s;
}

}  // namespace

RealVec6 B_To_Beta(const RealVec6& B, const CELL_TYPE& cell) {
  // The factor 1/4 is 2 pi^2 / 8 pi^2, which keeps this in agreement with going through U.
  return each_component([&](int n) { return B(n + 1) * recip_product(cell, n) / 4.0f; });
}

RealVec6 Beta_To_B(const RealVec6& beta, const CELL_TYPE& cell) {
  return each_component([&](int n) { return 4.0f * beta(n + 1) / recip_product(cell, n); });
}

RealVec6 U_From_B(const RealVec6& B) {
  return each_component([&](int n) { return B(n + 1) / eight_pi2; });
}

RealVec6 B_From_U(const RealVec6& U) {
  return each_component([&](int n) { return eight_pi2 * U(n + 1); });
}

RealVec6 U_From_Beta(const RealVec6& beta, const CELL_TYPE& cell) {
  return each_component([&](int n) { return beta(n + 1) / (two_pi2 * recip_product(cell, n)); });
}

RealVec6 Beta_From_U(const RealVec6& U, const CELL_TYPE& cell) {
  return each_component([&](int n) { return two_pi2 * U(n + 1) * recip_product(cell, n); });
}

RealVec6 Beta_From_Biso(float B, const CELL_TYPE& cell) {
  // Uses the dot products of the rows of Orth_Cr_cel, so the off-diagonal terms depend on the
  // angles between those rows and not just on lengths, as in recip_product.
  const RealMat3 g = matmul(cell.Orth_Cr_cel, transpose(cell.Orth_Cr_cel));
  return each_component([&](int n) { return B / 4.0f * g(pair_i[n], pair_j[n]); });
}

float U_Equivalent(const CELL_TYPE& cell, const RealVec6& U) {
  const RealVec3& l = cell.Lengths;
  const RealVec3& r = cell.Recip_Lengths;
  // Each factor is 1 when all cell angles are 90 degrees. The cosines then vanish and the result
  // is the mean of the first three components: 0.01, 0.02, 0.03 give 0.02.
  const float aa = l(1) * r(1), bb = l(2) * r(2), cc = l(3) * r(3);
  const float s = U(1) * aa * aa + U(2) * bb * bb + U(3) * cc * cc + 2.0f * U(4) * aa * bb * Cos_Deg(cell.Angles(3)) +
                  2.0f * U(5) * aa * cc * Cos_Deg(cell.Angles(2)) + 2.0f * U(6) * bb * cc * Cos_Deg(cell.Angles(1));
  return 0.33333334f * s;
}

RealMat3 Rotation_Matrix_Axis_Angle(const RealVec3& axis, float angle, const CELL_TYPE* cell) {
  // With a cell the axis is given in cell components and converted first; without one it is taken
  // as Cartesian.
  RealVec3 u = cell ? matvec(cell->Cr_Orth_cel, axis) : axis;
  const float n = norm(u);
  if (n < 1.1754944E-38f) {
    // An axis of no length has no direction, so z is used instead of dividing by zero.
    u = RealVec3{{0.0f, 0.0f, 1.0f}};
  } else {
    for (int i = 1; i <= 3; ++i) u(i) /= n;
  }
  // For column vectors a positive angle turns counterclockwise about the axis: z and 90 degrees
  // give R(2, 1) = 1, which takes x to y.
  const float c = Cos_Deg(angle), s = Sin_Deg(angle), t = 1.0f - c;
  RealMat3 R{};
  for (int i = 1; i <= 3; ++i) R(i, i) = t * u(i) * u(i) + c;
  R(1, 2) = t * u(1) * u(2) - s * u(3);
  R(2, 1) = t * u(1) * u(2) + s * u(3);
  R(1, 3) = t * u(1) * u(3) + s * u(2);
  R(3, 1) = t * u(1) * u(3) - s * u(2);
  R(2, 3) = t * u(2) * u(3) - s * u(1);
  R(3, 2) = t * u(2) * u(3) + s * u(1);
  return R;
}

RealMat3 Strain_From_Frames(int32_t kind, const RealMat3& M1, const RealMat3& M2) {
  RealMat3 e{};
  for (int i = 1; i <= 3; ++i) e(i, i) = 0.1f;
  // An unknown kind returns the starting value, 0.1 on the diagonal.
  if (kind < 1 || kind > 4) return e;
  const RealMat3 A = transpose(M1), B = transpose(M2);
  // Kinds 1 and 2 relate the frames in the opposite sense to kinds 3 and 4, so exchanging M1 and
  // M2 is not a mere change of sign.
  const RealMat3 F = kind <= 2 ? matmul(inverse_unchecked(B), A) : matmul(inverse_unchecked(A), B);
  const RealMat3 FFt = matmul(F, transpose(F));
  const RealMat3 S = sym_part(F);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      const float delta = i == j ? 1.0f : 0.0f;
      // Each formula gives zero for identical frames, where F is the unit matrix and S is twice
      // that. For F = 1.1 on the diagonal, kind 3 gives 0.105 and kind 4 gives 0.1.
      switch (kind) {
        case 1: e(i, j) = 0.5f * FFt(i, j) - S(i, j) + 1.5f * delta; break;
        case 2: e(i, j) = delta - S(i, j) / 2.0f; break;
        case 3: e(i, j) = 0.5f * (FFt(i, j) - delta); break;
        default: e(i, j) = S(i, j) / 2.0f - delta; break;
      }
    }
  return e;
}

RealMat3 Metric_Of_Product(const RealMat3& A, const RealMat3& B) {
  // The order matters: for column vectors A acts first, then B.
  const RealMat3 p = matmul(B, A);
  return matmul(transpose(p), p);
}

RealMat3 Relative_Frame_Matrix(const RealMat3& M1, const RealMat3& M2) {
  RealMat3 inv{};
  bool singular = false;
  Matrix_Inverse(M1, inv, singular);
  // A singular M1 gives the unit matrix; otherwise the result R satisfies R M1 = M2.
  if (singular) {
    RealMat3 id{};
    id(1, 1) = id(2, 2) = id(3, 3) = 1.0f;
    return id;
  }
  return matmul(M2, inv);
}

void Order_Columns_By_Dominance(IntVec3& labels, RealMat3& M) {
  // Copies are needed because columns are overwritten while later rows still have to be read.
  const RealMat3 m0 = M;
  const IntVec3 l0 = labels;
  for (int i = 1; i <= 3; ++i) {
    const float a1 = std::fabs(m0(i, 1)), a2 = std::fabs(m0(i, 2)), a3 = std::fabs(m0(i, 3));
    // Column 3 must be strictly the largest, and column 1 wins a tie with column 2. For a first
    // row of (0.1, -0.9, 0.2), column 2 is moved to column 1 with its sign changed, which makes
    // the diagonal element 0.9. The result is a reordering of the columns when each row picks a
    // different one.
    const int c = (a3 > a1 && a3 > a2) ? 3 : (a1 < a2 ? 2 : 1);
    const float sign = m0(i, c) < 0.0f ? -1.0f : 1.0f;
    for (int r = 1; r <= 3; ++r) M(r, i) = sign * m0(r, c);
    labels(i) = l0(c);
  }
}

}  // namespace zorl
