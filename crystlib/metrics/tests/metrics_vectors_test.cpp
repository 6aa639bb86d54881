// Cartesian components, nearest lattice directions, displacement-parameter
// conversions, rotations and strain.
#include <gtest/gtest.h>

#include <cmath>

#include "crystlib/metrics/tests/metrics_test_support.h"

namespace {

using namespace zorl;
using namespace metrics_test;

void expect_vec(const RealVec3& v, double x, double y, double z, double tol = 1e-6) {
  EXPECT_NEAR(v(1), x, tol);
  EXPECT_NEAR(v(2), y, tol);
  EXPECT_NEAR(v(3), z, tol);
}

TEST(CartesianVector, ModesOfCubicAndHexagonalCells) {
  const CELL_TYPE cub = make_cell(4, 4, 4, 90, 90, 90);
  expect_vec(Cartesian_Vector("D", vec3(1, 0, 0), cub), 4, 0, 0);
  expect_vec(Cartesian_Vector("r", vec3(1, 0, 0), cub), 0.25, 0, 0);
  expect_vec(Cartesian_Vector_Cell("d  ", vec3(1, 0, 0), cub), 1, 0, 0);
  expect_vec(Cartesian_Vector_Cell("R", vec3(1, 0, 0), cub), 1, 0, 0);
  expect_vec(Cartesian_Vector_Cell("D", vec3(0, 0, 0), cub), 0, 0, 0);
  // Mixed case matches nothing.
  expect_vec(Cartesian_Vector("Bl", vec3(1, 1, 1), cub), 0, 0, 0);

  for (const char* frame : {"CA", "BA"}) {
    SCOPED_TRACE(frame);
    const CELL_TYPE hex = make_cell(3, 3, 5, 90, 90, 120, frame);
    expect_vec(Cartesian_Vector("BL", vec3(1, 0, 0), hex), 2 / (3 * std::sqrt(3.0)), 0, 0);
    expect_vec(Cartesian_Vector("bld", vec3(0, 0, 1), hex), 0, 0, 5, 2e-6);
    // A reciprocal vector h has length 1/d in every form.
    const RealVec3 h = vec3(1, 2, 3);
    const float inv_d2 = [&] {
      float s = 0;
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) s += h(i) * hex.GR(i, j) * h(j);
      return s;
    }();
    for (const char* mode : {"R", "BL"}) {
      const RealVec3 w = Cartesian_Vector(mode, h, hex);
      EXPECT_NEAR(w(1) * w(1) + w(2) * w(2) + w(3) * w(3), inv_d2, 1e-6);
    }
  }
}

TEST(NearestLatticeDirection, SearchesHalfTheSpaceAndReportsTheSenseOfU) {
  const CELL_TYPE cub = make_cell(4, 4, 4, 90, 90, 90);
  RealVec3 idx{};
  float angle = 0;
  Nearest_Lattice_Direction(vec3(0.6, 0.8, 0), cub, "D", 0, idx, angle);
  expect_vec(idx, 0, 0, 0);
  EXPECT_FLOAT_EQ(angle, 90.0f);
  Nearest_Lattice_Direction(vec3(-1, 0, 0), cub, "D", 1, idx, angle);
  expect_vec(idx, -1, 0, 0);
  EXPECT_NEAR(angle, 0.0f, 1e-3);
  Nearest_Lattice_Direction(vec3(1, 0, 0), cub, "D", -1, idx, angle);
  EXPECT_EQ(angle, 180.0f);

  // Hexagonal cell: the direct direction [1 1 0] and the reciprocal (1 1 0)
  // differ; a mode without "D" searches reciprocal directions.
  const CELL_TYPE hex = make_cell(3, 3, 5, 90, 90, 120);
  const RealVec3 u = Cartesian_Vector_Cell("R", vec3(1, 0, 0), hex);
  Nearest_Lattice_Direction(u, hex, "hkl", 2, idx, angle);
  expect_vec(idx, 1, 0, 0);
  EXPECT_NEAR(angle, 0.0f, 2e-2);
  Nearest_Lattice_Direction(u, hex, "d", 2, idx, angle);
  expect_vec(idx, 2, 1, 0);  // a* is along [2 1 0] of the direct lattice
  EXPECT_NEAR(angle, 0.0f, 2e-2);
}

TEST(NearestLatticeDirection, FrameAxesAgainstLattice) {
  const CELL_TYPE hex = make_cell(3, 3, 5, 90, 90, 120);
  FRAME_AXES_TYPE f;
  f.Frame_Axes = identity3();
  Frame_Axes_Against_Lattice(f, hex, 2);
  EXPECT_NEAR(f.Frame_Cart_Angles(1, 1), 0.0f, 1e-3);
  EXPECT_NEAR(f.Frame_Cart_Angles(2, 1), 90.0f, 1e-3);
  // Frame "CA": x along a*, z along c.
  EXPECT_NEAR(f.Frame_Recip_Angles(1, 1), 0.0f, 2e-2);
  EXPECT_NEAR(f.Frame_Direct_Angles(3, 3), 0.0f, 2e-2);
  EXPECT_NEAR(f.Frame_Direct_Angles(2, 1), 90.0f, 2e-2);
  // Rows 1-3: reciprocal directions; rows 4-6: direct directions.
  const float rec_x[3] = {f.Frame_Nearest(1, 1), f.Frame_Nearest(1, 2), f.Frame_Nearest(1, 3)};
  const float dir_x[3] = {f.Frame_Nearest(4, 1), f.Frame_Nearest(4, 2), f.Frame_Nearest(4, 3)};
  const float dir_z[3] = {f.Frame_Nearest(6, 1), f.Frame_Nearest(6, 2), f.Frame_Nearest(6, 3)};
  EXPECT_EQ(std::vector<float>(rec_x, rec_x + 3), (std::vector<float>{1, 0, 0}));
  EXPECT_EQ(std::vector<float>(dir_x, dir_x + 3), (std::vector<float>{2, 1, 0}));
  // The first candidate in loop order wins, multiples included: k runs from
  // -2, so z is met first as -[0 0 2], reported with the sense of z.
  EXPECT_EQ(std::vector<float>(dir_z, dir_z + 3), (std::vector<float>{0, 0, 2}));
  for (int k = 1; k <= 6; ++k) EXPECT_NEAR(f.Frame_Nearest_Dev(k), 0.0f, 2e-2) << k;
}

TEST(DisplacementParameters, ConversionsAndRoundTrips) {
  const CELL_TYPE cub = make_cell(5, 5, 5, 90, 90, 90);
  const RealVec6 beta = B_To_Beta(RealVec6{{1, 1, 1, 0, 0, 0}}, cub);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(beta(i), 0.01f, 1e-8);
  EXPECT_FLOAT_EQ(U_From_B(RealVec6{{78.95683f, 0, 0, 0, 0, 0}})(1), 1.0f);

  // Round trips on a triclinic cell, all six components.
  const CELL_TYPE tri = make_cell(5.1, 6.3, 7.7, 81, 97.5, 103.2);
  const RealVec6 U{{0.012f, 0.018f, 0.025f, 0.003f, -0.004f, 0.002f}};
  const RealVec6 b1 = Beta_From_U(U, tri);
  const RealVec6 u2 = U_From_Beta(b1, tri);
  const RealVec6 B = B_From_U(U);
  const RealVec6 beta2 = B_To_Beta(B, tri);
  const RealVec6 B3 = Beta_To_B(beta2, tri);
  const RealVec6 u3 = U_From_B(B3);
  for (int n = 1; n <= 6; ++n) {
    EXPECT_NEAR(u2(n), U(n), 1e-6f * 0.03f) << n;
    EXPECT_NEAR(u3(n), U(n), 1e-6f * 0.03f) << n;
    EXPECT_NEAR(beta2(n), b1(n), 2e-6f * std::fabs(b1(n))) << n;  // B/4 a*a* = 2 pi^2 U a*a*
  }
  // beta = 2 pi^2 U_ij a*_i a*_j, checked against the cctbx reciprocal lengths.
  EXPECT_NEAR(b1(4), 19.739208 * 0.003 * 0.2023856429 * 0.1644591217, 1e-8);

  // An isotropic B: beta = B/4 GR, and U_equivalent of it is B / 8 pi^2.
  const RealVec6 bi = Beta_From_Biso(2.0f, tri);
  EXPECT_NEAR(bi(4), 0.5f * tri.GR(1, 2), 1e-7);
  EXPECT_NEAR(bi(6), 0.5f * tri.GR(2, 3), 1e-7);
  EXPECT_NEAR(U_Equivalent(tri, U_From_Beta(bi, tri)), 2.0f / 78.95683f, 1e-6);
}

TEST(DisplacementParameters, EquivalentIsotropicU) {
  const CELL_TYPE cub = make_cell(5, 5, 5, 90, 90, 90);
  EXPECT_NEAR(U_Equivalent(cub, RealVec6{{0.02f, 0.02f, 0.02f, 0, 0, 0}}), 0.02f, 1e-7);
  const CELL_TYPE ort = make_cell(4.8, 7.35, 10.2, 90, 90, 90);
  EXPECT_NEAR(U_Equivalent(ort, RealVec6{{0.01f, 0.02f, 0.03f, 0.5f, 0.5f, 0.5f}}), 0.02f, 1e-7);
  // Monoclinic: Ueq = (U11 + U22 + U33 + 2 U13 cos(beta)) / 3 for beta the
  // only oblique angle (a a* = 1 / sin(beta) for a and c).
  const CELL_TYPE mon = make_cell(9.2, 5.4, 7.1, 90, 112.4, 90);
  const double sb = std::sin(112.4 * M_PI / 180), cb = std::cos(112.4 * M_PI / 180);
  const double expect = (0.01 / (sb * sb) + 0.02 + 0.03 / (sb * sb) + 2 * 0.004 * cb / (sb * sb)) / 3;
  EXPECT_NEAR(U_Equivalent(mon, RealVec6{{0.01f, 0.02f, 0.03f, 0, 0.004f, 0}}), expect, 1e-7);
}

TEST(Rotations, AxisAngle) {
  const RealMat3 rz = Rotation_Matrix_Axis_Angle(vec3(0, 0, 2), 90);
  const RealMat3 r0 = Rotation_Matrix_Axis_Angle(vec3(0, 0, 0), 90);
  EXPECT_EQ(rz, r0);
  EXPECT_NEAR(rz(1, 1), 0, 1e-7);
  EXPECT_NEAR(rz(2, 1), 1, 1e-7);  // (1,0,0) -> (0,1,0)
  EXPECT_NEAR(rz(1, 2), -1, 1e-7);
  // About a body diagonal by 120 degrees: the cyclic permutation x -> y -> z.
  const RealMat3 r3 = Rotation_Matrix_Axis_Angle(vec3(1, 1, 1), 120);
  RealMat3 p{};
  p(2, 1) = p(3, 2) = p(1, 3) = 1;
  EXPECT_TRUE(mat_near(r3, p, 1e-6));
  // With a hexagonal cell in frame CA, the axis c is z.
  const CELL_TYPE hex = make_cell(3, 3, 5, 90, 90, 120);
  EXPECT_TRUE(mat_near(Rotation_Matrix_Axis_Angle(vec3(0, 0, 1), 90, &hex), rz, 1e-6));
}

TEST(Strain, FramesAndHelpers) {
  const CELL_TYPE c1 = make_cell(5, 6, 7, 90, 90, 90);
  for (int kind = 1; kind <= 4; ++kind)
    EXPECT_TRUE(mat_near(Strain_From_Frames(kind, c1.Cr_Orth_cel, c1.Cr_Orth_cel), RealMat3{}, 1e-6)) << kind;
  RealMat3 tenth{};
  tenth(1, 1) = tenth(2, 2) = tenth(3, 3) = 0.1f;
  EXPECT_EQ(Strain_From_Frames(5, c1.Cr_Orth_cel, c1.Cr_Orth_cel), tenth);
  // A 1 % stretch along x of the second frame: kind 4 (linear) gives 0.01,
  // kind 3 (Green-Lagrange) gives 0.01005.
  RealMat3 m2 = c1.Cr_Orth_cel;
  m2(1, 1) *= 1.01f;
  EXPECT_NEAR(Strain_From_Frames(4, c1.Cr_Orth_cel, m2)(1, 1), 0.01f, 1e-6);
  EXPECT_NEAR(Strain_From_Frames(3, c1.Cr_Orth_cel, m2)(1, 1), 0.01005f, 1e-6);
  EXPECT_NEAR(Strain_From_Frames(4, c1.Cr_Orth_cel, m2)(2, 2), 0.0f, 1e-7);

  EXPECT_TRUE(mat_near(Metric_Of_Product(c1.Cr_Orth_cel, identity3()), c1.GD, 1e-6));
  EXPECT_EQ(Relative_Frame_Matrix(RealMat3{}, c1.Cr_Orth_cel), identity3());
  EXPECT_TRUE(mat_near(mul(Relative_Frame_Matrix(c1.Cr_Orth_cel, m2), c1.Cr_Orth_cel), m2, 1e-6));

  RealMat3 perm{};
  perm(2, 1) = 1;   // column 1 = (0, 1, 0)
  perm(1, 2) = 1;   // column 2 = (1, 0, 0)
  perm(3, 3) = -1;  // column 3 = (0, 0, -1)
  IntVec3 labels{{1, 2, 3}};
  Order_Columns_By_Dominance(labels, perm);
  EXPECT_EQ(perm, identity3());
  EXPECT_EQ(labels, (IntVec3{{2, 1, 3}}));
}

}  // namespace
