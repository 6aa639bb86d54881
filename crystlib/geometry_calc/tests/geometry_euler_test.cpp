// Euler angles and orientation matrices against python3-scipy's ZYZ
// rotations, their inverses and special branches, the frame of three points
// and the rotation between two vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "runtime/text.h"

namespace {

using namespace zorl;

// Rounds each double to float before the routine sees it, so an expected value built with V
// carries the same rounding as an input built with it.
RealVec3 V(double x, double y, double z) {
  return RealVec3{{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}};
}
// Fills element (i, j) with 1-based indices, so a literal reads row by row as on paper whatever
// the storage order. Elements left out stay zero; a list may hold at most three rows of three.
RealMat3 rows(std::initializer_list<std::initializer_list<float>> r) {
  RealMat3 m{};
  int i = 1;
  for (const auto& row : r) {
    int j = 1;
    for (float v : row) m(i, j++) = v;
    ++i;
  }
  return m;
}
RealMat3 identity() { return rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}); }
// c has to start at zero because the products are accumulated into it. With column vectors, as in
// times, mul(a, b) applies b first and then a.
RealMat3 mul(const RealMat3& a, const RealMat3& b) {
  RealMat3 c{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      for (int k = 1; k <= 3; ++k) c(i, j) += a(i, k) * b(k, j);
  return c;
}
RealVec3 times(const RealMat3& m, const RealVec3& v) {
  RealVec3 w{};
  for (int i = 1; i <= 3; ++i) w(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
  return w;
}
::testing::AssertionResult Near(const RealMat3& a, const RealMat3& b, float tol) {
  // Stops at the first element out of tolerance and reports it. The negated <= also makes a NaN
  // fail, which a plain > test would let through.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (!(std::fabs(a(i, j) - b(i, j)) <= tol))
        return ::testing::AssertionFailure() << "element (" << i << "," << j << ") " << a(i, j) << " vs " << b(i, j);
  return ::testing::AssertionSuccess();
}

class Euler : public ::testing::Test {
 protected:
  // The error state is shared by the geometry routines and outlasts a call, so a refusal provoked
  // in one test must not be seen by the next.
  void SetUp() override { Reset_Geom_Error(); }
};

// Matrix_PhiTheChi equals scipy's ZYZ matrix; Get_PhiTheChi gives the angles
// back (theta in (0, 180)) or, at theta = 0 and 180, a matrix-equivalent set.
TEST_F(Euler, PhiThetaChiAgainstScipyAndBack) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/euler_reference.txt");
  ASSERT_TRUE(in) << "fixture missing";
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    double phi, theta, chi;
    std::string bar;
    RealMat3 ref{};
    // A fixture line holds phi, theta and chi in degrees, a lone bar, and then the nine matrix
    // elements row by row.
    f >> phi >> theta >> chi >> bar;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) f >> ref(i, j);
    // Stops the test when a number failed to parse or the columns are shifted, since the
    // comparisons below would then say nothing about the routines.
    ASSERT_TRUE(f && bar == "|") << line;
    SCOPED_TRACE(line);
    const RealMat3 m = Matrix_PhiTheChi(static_cast<float>(phi), static_cast<float>(theta), static_cast<float>(chi), "D");
    EXPECT_TRUE(Near(m, ref, 2e-6f));
    // Without the "D" argument the angles are read as radians, so both calls must reach the same
    // reference matrix.
    const RealMat3 mr = Matrix_PhiTheChi(static_cast<float>(phi * M_PI / 180), static_cast<float>(theta * M_PI / 180),
                                         static_cast<float>(chi * M_PI / 180));
    EXPECT_TRUE(Near(mr, ref, 2e-6f));
    float p = 0, t = 0, c = 0;
    Get_PhiTheChi(m, p, t, c, "D");
    EXPECT_FALSE(Geom_Error_State.error);
    // Close to the poles phi and chi are nearly interchangeable, so they are compared one by one
    // only away from them. The matrix comparison below covers the remaining lines.
    if (theta > 0.5 && theta < 179.5) {
      EXPECT_NEAR(p, phi, 2e-3);
      EXPECT_NEAR(t, theta, 2e-3);
      EXPECT_NEAR(c, chi, 2e-3);
    }
    EXPECT_TRUE(Near(Matrix_PhiTheChi(p, t, c, "D"), m, 5e-6f));
    ++n;
  }
  // The count catches a truncated or empty fixture, for which the loop would otherwise pass
  // without checking anything.
  EXPECT_EQ(n, 45);
}

TEST_F(Euler, PhiThetaChiSpecialBranchesAndRefusal) {
  // Starting from 9 shows that the zeros expected below were really written.
  float p = 9, t = 9, c = 9;
  Get_PhiTheChi(identity(), p, t, c);
  EXPECT_EQ(p, 0.0f);
  EXPECT_EQ(t, 0.0f);
  EXPECT_EQ(c, 0.0f);
  // diag(-1, 1, -1) is the half turn about y, so theta is 180 and no z rotation is left for phi or
  // chi.
  Get_PhiTheChi(rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}), p, t, c, "D");
  EXPECT_EQ(p, 0.0f);
  EXPECT_NEAR(t, 180.0f, 1e-4);
  EXPECT_EQ(c, 0.0f);
  // At theta 0 only phi + chi is determined; the convention is phi = 0 with the whole turn in chi.
  // The lower-case unit letter is accepted too.
  Get_PhiTheChi(Rotation_Matrix_Z(-30, "D"), p, t, c, "d");
  EXPECT_EQ(p, 0.0f);
  EXPECT_EQ(t, 0.0f);
  EXPECT_NEAR(c, -30.0f, 1e-4);  // a z rotation keeps its sign
  // An orthogonal matrix whose elements rounding pushed past 1 gives angles,
  // not NaN.
  RealMat3 z = identity();
  // The arc cosine of a number above 1 is NaN, so an excess of 4.9e-6 has to be accepted and still
  // yield finite angles.
  z(1, 1) = 1.0000049f;
  z(3, 3) = 1.0000049f;
  Get_PhiTheChi(z, p, t, c);
  EXPECT_FALSE(Geom_Error_State.error);
  EXPECT_EQ(c, 0.0f);
  // The same excess at the theta = 180 end, where the element lies below -1.
  z(3, 3) = -1.0000049f;
  Get_PhiTheChi(z, p, t, c);
  EXPECT_FALSE(std::isnan(c));

  // Twice the identity is refused; the outputs keep their values.
  RealMat3 twice = identity();
  for (int i = 1; i <= 3; ++i) twice(i, i) = 2;
  // Three different values make an overwritten or swapped output visible after the refusal.
  p = 1, t = 2, c = 3;
  Get_PhiTheChi(twice, p, t, c);
  EXPECT_TRUE(Geom_Error_State.error);
  EXPECT_EQ(Geom_Error_State.message, rt::fit(" Error in Get_PhiTheChi ... the input matrix is not orthogonal! ", 150));
  EXPECT_EQ(p, 1.0f);
  EXPECT_EQ(t, 2.0f);
  EXPECT_EQ(c, 3.0f);
  // Clears the first refusal, so that the message checked next can only come from Get_OmegaChiPhi.
  Reset_Geom_Error();
  float o = 1, ch = 2, ph = 3;
  Get_OmegaChiPhi(twice, o, ch, ph);
  EXPECT_EQ(Geom_Error_State.message, rt::fit(" Error in Get_OmegaChiPhi ... the input matrix is not orthogonal! ", 150));
  EXPECT_EQ(o, 1.0f);
}

// At and near theta 0 and 180 the angles, fed back into the matrix routine,
// give the same matrix, whatever the signs of phi and chi.
TEST_F(Euler, PhiThetaChiGiveTheMatrixBackAtAndNearThePoles) {
  // At 0.001 degrees cos theta is about 1.5e-10 below 1, which a float cannot hold, while the sine
  // elements are still 1.7e-5. Returning theta = 0 there would miss the 5e-6 matrix tolerance
  // below.
  const float thetas[] = {0.0f, 1.0e-3f, 0.05f, 0.2f, 0.25f, 179.75f, 179.9f, 179.999f, 180.0f};
  const float pairs[][2] = {{0, -30}, {0, 30}, {25, -70}, {-40, 10}, {120, 150}, {-170, -100}};
  for (const float theta : thetas)
    for (const auto& pc : pairs) {
      SCOPED_TRACE(testing::Message() << "phi " << pc[0] << " theta " << theta << " chi " << pc[1]);
      const RealMat3 m = Matrix_PhiTheChi(pc[0], theta, pc[1], "D");
      float p = 0, t = 0, c = 0;
      Get_PhiTheChi(m, p, t, c, "D");
      EXPECT_FALSE(Geom_Error_State.error);
      // Theta is checked directly, but not phi and chi: at 0 only their sum matters, at 180 only
      // their difference.
      EXPECT_NEAR(t, theta, 2e-3);
      EXPECT_TRUE(Near(Matrix_PhiTheChi(p, t, c, "D"), m, 5e-6f));
      // The radian input is rounded separately, so its round trip is compared with its own matrix
      // mr and not with m.
      const RealMat3 mr = Matrix_PhiTheChi(pc[0] * 0.017453292f, theta * 0.017453292f, pc[1] * 0.017453292f);
      Get_PhiTheChi(mr, p, t, c);
      EXPECT_TRUE(Near(Matrix_PhiTheChi(p, t, c), mr, 5e-6f));
    }
}

TEST_F(Euler, ElementaryRotationsAndDiffractometerAngles) {
  EXPECT_TRUE(Near(Rotation_Matrix_Z(90, "d"), rows({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}), 1e-6f));
  const RealVec3 y = times(Rotation_Matrix_X(static_cast<float>(M_PI / 2)), V(0, 1, 0));
  EXPECT_NEAR(y(2), 0.0f, 1e-6);
  EXPECT_NEAR(y(3), 1.0f, 1e-6);
  // Rotation_Matrix_Axis_Angle takes its angle in degrees without a unit letter, unlike the
  // elementary rotations.
  EXPECT_TRUE(Near(Rotation_Matrix_Y(40, "D"), Rotation_Matrix_Axis_Angle(V(0, 1, 0), 40), 1e-6f));
  EXPECT_TRUE(Near(Rotation_Matrix_X(-25, "D"), Rotation_Matrix_Axis_Angle(V(1, 0, 0), -25), 1e-6f));

  // Omega Chi Phi with omega 10, chi 20, phi 30: Omega and Phi are z rotations
  // by minus the angle, Chi the y rotation by chi.
  const RealMat3 M = mul(mul(Rotation_Matrix_Z(-10, "D"), Rotation_Matrix_Y(20, "D")), Rotation_Matrix_Z(-30, "D"));
  float o = 0, c = 0, p = 0;
  Get_OmegaChiPhi(M, o, c, p, "D");
  EXPECT_NEAR(o, 10.0f, 1e-3);
  EXPECT_NEAR(c, 20.0f, 1e-3);
  EXPECT_NEAR(p, 30.0f, 1e-3);
  // With chi 0 only omega + phi is determined; omega is set to 0 and phi takes the whole angle.
  Get_OmegaChiPhi(Rotation_Matrix_Z(-30, "D"), o, c, p, "D");
  EXPECT_EQ(o, 0.0f);
  EXPECT_EQ(c, 0.0f);
  EXPECT_NEAR(p, 30.0f, 1e-4);
}

TEST_F(Euler, FrameOfThreePoints) {
  float p = 9, t = 9, c = 9;
  RealMat3 F{};
  Get_Frame_Euler_Angles(V(0, 0, 1), V(1, 0, 0), V(0, 0, 0), identity(), p, t, c, &F);
  EXPECT_TRUE(Near(F, identity(), 1e-6f));
  EXPECT_EQ(p, 0.0f);
  EXPECT_EQ(t, 0.0f);
  EXPECT_EQ(c, 0.0f);
  // The first point gives z = (1, 0, 0) and the second x = (0, 1, 0), so y = z x x = (0, 0, 1).
  // These are the columns of F.
  Get_Frame_Euler_Angles(V(1, 0, 0), V(0, 1, 0), V(0, 0, 0), identity(), p, t, c, &F, "D");
  EXPECT_TRUE(Near(F, rows({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}), 1e-6f));
  EXPECT_NEAR(p, 0.0f, 1e-5);
  EXPECT_NEAR(t, 90.0f, 1e-4);
  EXPECT_NEAR(c, 90.0f, 1e-4);
  // Crystal coordinates through a cell: the frame's z axis points from x0 to x1.
  CELL_TYPE cell;
  Cell_Metrics_Setup(V(5.1, 6.2, 7.3), V(81, 97, 104), cell);
  Get_Frame_Euler_Angles(V(0.3, 0.1, 0.2), V(0.1, 0.4, 0.2), V(0.1, 0.1, 0.1), cell.Cr_Orth_cel, p, t, c, &F);
  // The first point minus the third is (0.2, 0, 0.1) in crystal coordinates; its Cartesian
  // direction must be column 3 of F.
  RealVec3 d = times(cell.Cr_Orth_cel, V(0.2, 0, 0.1));
  const float len = std::sqrt(d(1) * d(1) + d(2) * d(2) + d(3) * d(3));
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(F(i, 3), d(i) / len, 1e-6);
  EXPECT_TRUE(Near(Matrix_PhiTheChi(p, t, c), F, 5e-6f));

  // Coincident or collinear points: the error, and nothing changed.
  for (const auto& pts : {std::array<RealVec3, 3>{V(0, 0, 0), V(1, 0, 0), V(0, 0, 0)},
                          std::array<RealVec3, 3>{V(0, 0, 1), V(0, 0, 0), V(0, 0, 0)},
                          std::array<RealVec3, 3>{V(0, 0, 1), V(0, 0, 2), V(0, 0, 0)}}) {
    // The cases are second point on origin, first point on origin, and all three on one line. The
    // reset ties each message to its own pass.
    Reset_Geom_Error();
    p = 1, t = 2, c = 3;
    RealMat3 kept = identity();
    Get_Frame_Euler_Angles(pts[0], pts[1], pts[2], identity(), p, t, c, &kept);
    EXPECT_EQ(Geom_Error_State.message,
              rt::fit("Get_Frame_Euler_Angles: the three points are coincident or collinear", 150));
    EXPECT_EQ(p, 1.0f);
    EXPECT_EQ(t, 2.0f);
    EXPECT_EQ(c, 3.0f);
    EXPECT_EQ(kept, identity());
  }
}

TEST_F(Euler, RotationBetweenVectors) {
  RealMat3 R{};
  RealVec3 axis{};
  float angle = -1;
  Rotation_Between_Vectors(V(1, 0, 0), V(0, 1, 0), R, &axis, &angle);
  EXPECT_TRUE(Near(R, rows({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}), 1e-6f));
  EXPECT_EQ(axis, V(0, 0, 1));
  EXPECT_NEAR(angle, 90.0f, 1e-4);
  // Only directions count, so the length 2 has no effect. Parallel vectors define no axis, and a
  // zero axis with angle 0 is returned.
  Rotation_Between_Vectors(V(1, 0, 0), V(2, 0, 0), R, &axis, &angle);
  EXPECT_EQ(R, identity());
  EXPECT_EQ(axis, RealVec3{});
  EXPECT_EQ(angle, 0.0f);
  Rotation_Between_Vectors(V(1, 0, 0), V(-3, 0, 0), R);
  EXPECT_TRUE(Near(R, rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}), 0.0f));

  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(-2, 2);
  for (int k = 0; k < 100; ++k) {
    const RealVec3 a = V(u(gen), u(gen), u(gen)), b = V(u(gen), u(gen), u(gen));
    Rotation_Between_Vectors(a, b, R);
    const RealVec3 ra = times(R, a);
    const float la = std::sqrt(a(1) * a(1) + a(2) * a(2) + a(3) * a(3));
    const float lb = std::sqrt(b(1) * b(1) + b(2) * b(2) + b(3) * b(3));
    // a and b differ in length, so directions are compared. Dividing R a by the length of a also
    // shows that R keeps lengths, and the determinant below rules out a reflection.
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(ra(i) / la, b(i) / lb, 2e-5) << k;
    EXPECT_NEAR(Determinant_Real3(R), 1.0f, 1e-5);
  }
}

}  // namespace
