// 3-D vectors, 3x3 determinants, inverse, integer systems, diagonalisation
// and coordinate conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "crystlib/geometry/zorl_geometry_3d.h"

namespace zorl {
namespace {

class Geometry3D : public ::testing::Test {
 protected:
  void SetUp() override {
    Math_Tolerance.reset();
    Geometry_3D_Error_State.reset();
    Geometry_3D_Work.reset();
  }
};

// A matrix from its rows, as written on paper.
template <class M, class T>
M from_rows(std::initializer_list<std::initializer_list<T>> rows) {
  M m{};
  int i = 1;
  for (auto r : rows) {
    int j = 1;
    for (T v : r) m(i, j++) = v;
    ++i;
  }
  return m;
}
RealMat3 real_rows(std::initializer_list<std::initializer_list<float>> rows) { return from_rows<RealMat3>(rows); }
IntMat3 int_rows(std::initializer_list<std::initializer_list<int32_t>> rows) { return from_rows<IntMat3>(rows); }
const float nan_f = std::numeric_limits<float>::quiet_NaN();
std::string padded(const std::string& s) { return s + std::string(150 - s.size(), ' '); }

TEST_F(Geometry3D, ProductsAndDeterminants) {
  const RealVec3 p{{1, 2, 3}}, q{{-4, 5, 0.5f}}, r{{2, -1, 7}};
  const RealVec3 c = Cross_Product_Real3(p, q);
  EXPECT_EQ(c, (RealVec3{{2 * 0.5f - 3 * 5, 3 * -4 - 1 * 0.5f, 1 * 5 - 2 * -4}}));
  // The cross product is perpendicular to both and p x p = 0.
  EXPECT_FLOAT_EQ(c(1) * p(1) + c(2) * p(2) + c(3) * p(3), 0.0f);
  EXPECT_EQ(Cross_Product_Real3(p, p), RealVec3{});
  // u.(v x w) is the determinant of the rows u, v, w.
  const RealMat3 m = real_rows({{1, 2, 3}, {-4, 5, 0.5f}, {2, -1, 7}});
  EXPECT_FLOAT_EQ(Triple_Product_Real3(p, q, r), Determinant_Real3(m));
  EXPECT_FLOAT_EQ(Determinant_Real3(m), 1 * (35 + 0.5f) - 2 * (-28 - 1) + 3 * (4 - 10));
  EXPECT_EQ(Triple_Product_Int3(IntVec3{{1, 0, 0}}, IntVec3{{0, 1, 0}}, IntVec3{{0, 0, 1}}), 1);
  EXPECT_EQ(Triple_Product_Int3(IntVec3{{0, 1, 0}}, IntVec3{{1, 0, 0}}, IntVec3{{0, 0, 1}}), -1);
  struct Case {
    IntMat3 a;
    int32_t det;
  };
  const std::vector<Case> cases = {
      {int_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), 1},
      {int_rows({{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}), 1},    // three-fold axis, hexagonal axes
      {int_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}), -1},  // inversion
      {int_rows({{2, 1, 3}, {0, -1, 4}, {5, 2, 1}}), 2 * (-1 - 8) - 0 + 5 * (4 + 3)},
      {int_rows({{1, 2, 3}, {2, 4, 6}, {7, 8, 9}}), 0},
      // 2^32 does not fit: the 32-bit result wraps to 0 instead of overflowing.
      {int_rows({{65536, 0, 0}, {0, 65536, 0}, {0, 0, 1}}), 0},
  };
  for (const auto& cs : cases) EXPECT_EQ(Determinant_Int3(cs.a), cs.det);
}

TEST_F(Geometry3D, InverseOfRegularMatrixClearsTheErrorState) {
  Geometry_3D_Error_State.set("old");
  const RealMat3 a = real_rows({{4, 1, 0.5f}, {1, 3, -1}, {0.25f, -1, 2}});
  RealMat3 b{};
  int32_t ifail = -7;
  Invert_Real_Matrix3(a, b, ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_FALSE(Geometry_3D_Error_State.error);
  EXPECT_EQ(Geometry_3D_Error_State.message, std::string(150, ' '));
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      float s = 0;
      for (int k = 1; k <= 3; ++k) s += a(i, k) * b(k, j);
      EXPECT_NEAR(s, i == j ? 1.0f : 0.0f, 1e-6f);
    }
  float det = 0;
  RealMat3 b2{};
  Invert_Real_Matrix3(a, b2, det);
  EXPECT_FLOAT_EQ(det, Determinant_Real3(a));
  EXPECT_EQ(b2, b);
  // A small but regular determinant (1e-18) is still inverted.
  const RealMat3 tiny = real_rows({{1e-6f, 0, 0}, {0, 1e-6f, 0}, {0, 0, 1e-6f}});
  Invert_Real_Matrix3(tiny, b, ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_FLOAT_EQ(b(2, 2), 1e6f);
}

TEST_F(Geometry3D, SingularInverseKeepsTheAdjugate) {
  // Rank 2: the adjugate is the outer product of the null vectors, not zero.
  const RealMat3 a = real_rows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  const RealMat3 adj = real_rows({{-3, 6, -3}, {6, -12, 6}, {-3, 6, -3}});
  RealMat3 b{};
  int32_t ifail = 0;
  Invert_Real_Matrix3(a, b, ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(b, adj);
  EXPECT_TRUE(Geometry_3D_Error_State.error);
  EXPECT_EQ(Geometry_3D_Error_State.message, padded("Singular Matrix: inversion imposible"));

  Geometry_3D_Error_State.reset();
  float det = 5;
  Invert_Real_Matrix3(a, b, det);
  EXPECT_EQ(det, 1.0E-45f);
  EXPECT_GT(det, 0.0f);
  EXPECT_EQ(b, adj);
  EXPECT_TRUE(Geometry_3D_Error_State.error);
  // Determinant 1e-21, below the limit; and NaN elements count as singular.
  const RealMat3 tiny = real_rows({{1e-7f, 0, 0}, {0, 1e-7f, 0}, {0, 0, 1e-7f}});
  Invert_Real_Matrix3(tiny, b, ifail);
  EXPECT_EQ(ifail, 1);
  RealMat3 nan = tiny;
  nan(2, 3) = std::numeric_limits<float>::quiet_NaN();
  Invert_Real_Matrix3(nan, b, ifail);
  EXPECT_EQ(ifail, 1);
}

// Checks a(x + ts * p(free)) = b for several values of the free parameters.
void expect_solutions(const IntMat3& a, const RealVec3& b, const RealVec3& x, const RealVec3& ts,
                      const IntVec3& free) {
  const double params[][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.3, -1.7, 2.9}};
  for (const auto& p : params) {
    double s[3];
    for (int i = 1; i <= 3; ++i) {
      ASSERT_GE(free(i), 0);
      ASSERT_LE(free(i), 3);
      s[i - 1] = x(i) + (free(i) == 0 ? 0.0 : ts(i) * p[free(i) - 1]);
    }
    for (int i = 1; i <= 3; ++i) {
      double row = 0;
      for (int j = 1; j <= 3; ++j) row += a(i, j) * s[j - 1];
      EXPECT_NEAR(row, b(i), 1e-5) << "row " << i;
    }
  }
}

TEST_F(Geometry3D, SolveSystemUniqueSolution) {
  const IntMat3 a = int_rows({{2, 1, 0}, {0, -1, 3}, {1, 0, 1}});
  const RealVec3 b{{0.25f, -0.5f, 1.0f}};
  RealVec3 x{}, ts{}; IntVec3 free{};
  Geometry_3D_Error_State.set("old");
  Solve_System3(a, b, x, ts, free);
  EXPECT_FALSE(Geometry_3D_Error_State.error);
  EXPECT_EQ(ts, RealVec3{});
  EXPECT_EQ(free, IntVec3{});
  expect_solutions(a, b, x, ts, free);
  // -1 on the diagonal (inversion minus identity): x = -b / 2.
  Solve_System3(int_rows({{-2, 0, 0}, {0, -2, 0}, {0, 0, -2}}), RealVec3{{0.5f, 0, -1}}, x, ts, free);
  EXPECT_EQ(x, (RealVec3{{-0.25f, 0, 0.5f}}));
}

TEST_F(Geometry3D, SolveSystemZeroMatrix) {
  RealVec3 x{{9, 9, 9}}, ts{}; IntVec3 free{{7, 7, 7}};
  Solve_System3(IntMat3{}, RealVec3{{0, 5e-6f, -9.9e-6f}}, x, ts, free);
  EXPECT_FALSE(Geometry_3D_Error_State.error);
  EXPECT_EQ(x, RealVec3{});
  EXPECT_EQ(ts, (RealVec3{{1, 1, 1}}));
  EXPECT_EQ(free, (IntVec3{{1, 2, 3}}));

  Solve_System3(IntMat3{}, RealVec3{{0, 0.5f, 0}}, x, ts, free);
  EXPECT_TRUE(Geometry_3D_Error_State.error);
  EXPECT_EQ(Geometry_3D_Error_State.message, padded("Inconsistent system (3 x 3)"));
  EXPECT_EQ(x, RealVec3{});
  EXPECT_EQ(ts, (RealVec3{{1, 1, 1}}));
  EXPECT_EQ(free, IntVec3{});
}

TEST_F(Geometry3D, SolveSystemRankOneAndTwo) {
  struct Case {
    const char* what;
    IntMat3 a;
    RealVec3 b;
    RealVec3 ts;   // expected coefficients
    IntVec3 free;  // expected parameters
  };
  const std::vector<Case> cases = {
      // Two-fold axis along z minus identity: (0, 0, z) shifted by b/(-2).
      {"2 along z", int_rows({{-2, 0, 0}, {0, -2, 0}, {0, 0, 0}}), RealVec3{{0.5f, 0, 0}},
       RealVec3{{0, 0, 1}}, IntVec3{{0, 0, 3}}},
      // Mirror x <-> y: x - y = c, z free.
      {"mirror x,y", int_rows({{-1, 1, 0}, {1, -1, 0}, {0, 0, 0}}), RealVec3{{0.5f, -0.5f, 0}},
       RealVec3{{1, 1, 1}}, IntVec3{{1, 1, 3}}},
      // Hexagonal mirror: -2x + y = 0 -> (x, 2x, z).
      {"mirror -x+y,y,z", int_rows({{-2, 1, 0}, {0, 0, 0}, {0, 0, 0}}), RealVec3{},
       RealVec3{{1, 2, 1}}, IntVec3{{1, 1, 3}}},
      // Only z fixed.
      {"mirror z", int_rows({{0, 0, 0}, {0, 0, 0}, {0, 0, -2}}), RealVec3{{0, 0, 0.5f}},
       RealVec3{{1, 1, 0}}, IntVec3{{1, 2, 0}}},
      // Three-fold along [111] minus identity: the line (x, x, x).
      {"3 along 111", int_rows({{-1, 0, 1}, {1, -1, 0}, {0, 1, -1}}), RealVec3{{0.5f, 0, -0.5f}},
       RealVec3{{1, 1, 1}}, IntVec3{{1, 1, 1}}},
      // Two-fold along [1 -1 0] minus identity: the line (x, -x, 0).
      {"2 along 1-10", int_rows({{-1, -1, 0}, {-1, -1, 0}, {0, 0, -2}}), RealVec3{{0, 0, 0.5f}},
       RealVec3{{1, -1, 0}}, IntVec3{{1, 1, 0}}},
      // Line (2y, y, z)-like: null direction (2, 1, 0) -> parameter y.
      {"line 2y,y", int_rows({{1, -2, 0}, {0, 0, 1}, {1, -2, 1}}), RealVec3{{0.25f, 0.5f, 0.75f}},
       RealVec3{{2, 1, 0}}, IntVec3{{2, 2, 0}}},
      // Null direction (2, 3, 0): no integer form; parameter x, y = 3x/2.
      {"line 2,3,0", int_rows({{3, -2, 0}, {0, 0, 1}, {0, 0, 0}}), RealVec3{{1, 0, 0}},
       RealVec3{{1, 1.5f, 0}}, IntVec3{{1, 1, 0}}},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.what);
    RealVec3 x{}, ts{}; IntVec3 free{};
    Solve_System3(cs.a, cs.b, x, ts, free);
    EXPECT_FALSE(Geometry_3D_Error_State.error);
    EXPECT_EQ(ts, cs.ts);
    EXPECT_EQ(free, cs.free);
    expect_solutions(cs.a, cs.b, x, ts, free);
    // A free component of the particular solution is 0.
    for (int i = 1; i <= 3; ++i) {
      if (free(i) == i) {
        EXPECT_EQ(x(i), 0.0f);
      }
    }
  }
}

TEST_F(Geometry3D, SolveSystemInconsistentOrInexpressible) {
  struct Case {
    IntMat3 a;
    RealVec3 b;
    const char* message;
  };
  const std::vector<Case> cases = {
      // Rank 1: rows x - y = 0.5 and -x + y = 0.5 contradict each other.
      {int_rows({{1, -1, 0}, {-1, 1, 0}, {0, 0, 0}}), RealVec3{{0.5f, 0.5f, 0}}, "Inconsistent system (3 x 3)"},
      // Rank 1: a zero row with a non-zero right-hand side.
      {int_rows({{0, 0, 0}, {0, 0, 2}, {0, 0, 0}}), RealVec3{{1e-4f, 0, 0}}, "Inconsistent system (3 x 3)"},
      // Rank 2: row 3 = row 1 + row 2 but b3 /= b1 + b2.
      {int_rows({{1, 0, 0}, {0, 1, 0}, {1, 1, 0}}), RealVec3{{0.25f, 0.25f, 0.25f}}, "Inconsistent system (3 x 3)"},
      // Rank 1 with x + y + z = 0.5: one component needs two parameters.
      {int_rows({{1, 1, 1}, {0, 0, 0}, {0, 0, 0}}), RealVec3{{0.5f, 0, 0}},
       "Solutions of the system (3 x 3) need two parameters in one component"},
      // A right-hand side of 1e-5 is not below the tolerance; NaN is never consistent.
      {IntMat3{}, RealVec3{{0, 0, 1e-5f}}, "Inconsistent system (3 x 3)"},
      {IntMat3{}, RealVec3{{0, nan_f, 0}}, "Inconsistent system (3 x 3)"},
      {int_rows({{1, 0, 0}, {0, 1, 0}, {1, 1, 0}}), RealVec3{{0.25f, nan_f, 0.25f}}, "Inconsistent system (3 x 3)"},
  };
  for (const auto& cs : cases) {
    RealVec3 x{{5, 5, 5}}, ts{}; IntVec3 free{{5, 5, 5}};
    Solve_System3(cs.a, cs.b, x, ts, free);
    EXPECT_TRUE(Geometry_3D_Error_State.error);
    EXPECT_EQ(Geometry_3D_Error_State.message, padded(cs.message));
    EXPECT_EQ(x, RealVec3{});
    EXPECT_EQ(ts, (RealVec3{{1, 1, 1}}));
    EXPECT_EQ(free, IntVec3{});
  }
  // Within the tolerance the rank-2 system above is consistent; the
  // tolerance is the settable one.
  RealVec3 x{}, ts{}; IntVec3 free{};
  const IntMat3 a = int_rows({{1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
  Solve_System3(a, RealVec3{{0.25f, 0.25f, 0.500005f}}, x, ts, free);
  EXPECT_FALSE(Geometry_3D_Error_State.error);
  Solve_System3(a, RealVec3{{0.25f, 0.25f, 0.51f}}, x, ts, free);
  EXPECT_TRUE(Geometry_3D_Error_State.error);
  Set_Epsilon(0.1f);
  Solve_System3(a, RealVec3{{0.25f, 0.25f, 0.51f}}, x, ts, free);
  EXPECT_FALSE(Geometry_3D_Error_State.error);
}

TEST_F(Geometry3D, SmallHelpers) {
  EXPECT_TRUE(Same_Real3(RealVec3{{0.5f, 0.25f, 0}}, RealVec3{{0.5001f, 0.2499f, -0.0001f}}));
  EXPECT_FALSE(Same_Real3(RealVec3{{0.5f, 0.25f, 0}}, RealVec3{{0.5f, 0.25f, 0.0003f}}));
  EXPECT_FALSE(Same_Real3(RealVec3{{0.5f, 0.25f, 0}}, RealVec3{{0.5f, 0.2497f, 0}}));
  EXPECT_FALSE(Same_Real3(RealVec3{{0.5f, 0.25f, 0}}, RealVec3{{0.5f, 0.25f, nan_f}}));

  // Row vector times the matrix: the transpose of r acts on v.
  const IntMat3 r = int_rows({{0, -1, 0}, {1, -1, 0}, {0, 0, 1}});
  EXPECT_EQ(Int_Matrix_Times_Real3(RealVec3{{1, 2, 3}}, r), (RealVec3{{2, -3, 3}}));

  const RealMat3 m = real_rows({{0, -1, 0}, {1, 0, 0}, {0, 0, 2}});
  EXPECT_FLOAT_EQ(Matrix_Vector_Work(m, RealVec3{{3, 4, 0}}), 5.0f);
  EXPECT_EQ(Geometry_3D_Work.vector, (RealVec3{{-4, 3, 0}}));
  EXPECT_FLOAT_EQ(Matrix_Vector_Work(m, RealVec3{{0, 0, 1.5f}}), 3.0f);
  EXPECT_EQ(Geometry_3D_Work.vector, (RealVec3{{0, 0, 3}}));
}

TEST_F(Geometry3D, DiagonalizeSymmetricMatrix) {
  const std::vector<RealMat3> cases = {
      real_rows({{4, 1, -2}, {1, 2, 0.5f}, {-2, 0.5f, 3}}),
      real_rows({{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}),     // already diagonal, degenerate
      real_rows({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}),     // eigenvalues 3, 0, 0
      real_rows({{1e-3f, 2e4f, 0}, {2e4f, -5, 7}, {0, 7, 1e5f}}),
  };
  for (const auto& a : cases) {
    RealVec3 w{};
    RealMat3 v{};
    Geometry_3D_Error_State.set("old");
    Diagonalize_Sym3(a, w, v);
    EXPECT_FALSE(Geometry_3D_Error_State.error);
    float trace = 0, scale = 0;
    for (int i = 1; i <= 3; ++i) trace += a(i, i), scale = std::max(scale, std::fabs(w(i)));
    EXPECT_NEAR(w(1) + w(2) + w(3), trace, 1e-5f * scale);
    for (int k = 1; k <= 3; ++k)
      for (int i = 1; i <= 3; ++i) {
        float av = 0;
        for (int j = 1; j <= 3; ++j) av += a(i, j) * v(j, k);
        EXPECT_NEAR(av, w(k) * v(i, k), 2e-6f * scale) << "A v = w v, column " << k;
        float dot = 0;
        for (int j = 1; j <= 3; ++j) dot += v(j, i) * v(j, k);
        EXPECT_NEAR(dot, i == k ? 1.0f : 0.0f, 1e-6f);
      }
  }
  RealMat3 bad = real_rows({{1, 0.5f, 0}, {0.5f, 1, 0}, {0, 0, 1}});
  bad(1, 2) = std::numeric_limits<float>::quiet_NaN();
  RealVec3 w{};
  RealMat3 v{};
  Diagonalize_Sym3(bad, w, v);
  EXPECT_TRUE(Geometry_3D_Error_State.error);
  EXPECT_EQ(Geometry_3D_Error_State.message, padded(" Convergence not reached in diagonalization "));
}

TEST_F(Geometry3D, CylindricalCoordinates) {
  RealVec3 v{};
  Cylindrical_To_Cartesian(2, 90, -1, v, "Degrees");
  EXPECT_NEAR(v(1), 0, 1e-7f);
  EXPECT_FLOAT_EQ(v(2), 2);
  EXPECT_FLOAT_EQ(v(3), -1);
  Cylindrical_To_Cartesian(2, std::numbers::pi_v<float>, 3, v);
  EXPECT_FLOAT_EQ(v(1), -2);
  float rho = 0, phi = 0, z = 0;
  Cartesian_To_Cylindrical(RealVec3{{-1, -1, 4}}, rho, phi, z, "d");
  EXPECT_FLOAT_EQ(rho, std::sqrt(2.0f));
  EXPECT_FLOAT_EQ(phi, -135.0f);
  EXPECT_FLOAT_EQ(z, 4);
  Cartesian_To_Cylindrical(RealVec3{{-1, -1, 4}}, rho, phi, z, "r");
  EXPECT_FLOAT_EQ(phi, -0.75f * std::numbers::pi_v<float>);
  // On the axis (within the tolerance) the angle is 0.
  Cartesian_To_Cylindrical(RealVec3{{-9e-6f, 5e-6f, 1}}, rho, phi, z);
  EXPECT_EQ(phi, 0.0f);
  EXPECT_GT(rho, 0.0f);
}

TEST_F(Geometry3D, SphericalCoordinatesRoundTripAndPoles) {
  struct Case {
    float r, theta, phi;  // degrees
  };
  const std::vector<Case> cases = {{1, 90, 0}, {2.5f, 30, 45}, {3, 150, -120}, {0.7f, 90, 180},
                                   {1, 1, 10}, {4, 179, -5}, {1, 60, 179.5f}};
  for (const auto& cs : cases) {
    RealVec3 v{};
    Spherical_Coords_To_Cartesian(cs.r, cs.theta, cs.phi, v, "D");
    float r, t, p;
    Cartesian_To_Spherical_Coords(v, r, t, p, "D");
    EXPECT_NEAR(r, cs.r, 2e-6f * cs.r);
    EXPECT_NEAR(t, cs.theta, 1e-4f);
    EXPECT_NEAR(p, cs.phi, 1e-4f);
    // The same in radians.
    RealVec3 w{};
    const float k = std::numbers::pi_v<float> / 180;
    Spherical_Coords_To_Cartesian(cs.r, cs.theta * k, cs.phi * k, w);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(w(i), v(i), 1e-6f * cs.r);
    Cartesian_To_Spherical_Coords(w, r, t, p);
    EXPECT_NEAR(t, cs.theta * k, 2e-6f);
    // phi = 180 degrees in float radians lies just beyond pi: it may come back as -pi.
    EXPECT_NEAR(std::remainder(p - cs.phi * k, 2 * std::numbers::pi), 0.0, 2e-6);
  }
  float r = -1, t = -1, p = -1;
  // The poles: phi is 0 whatever x and y were rounded to.
  Cartesian_To_Spherical_Coords(RealVec3{{0, 0, 2}}, r, t, p, "D");
  EXPECT_EQ(r, 2);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(p, 0);
  Cartesian_To_Spherical_Coords(RealVec3{{-1e-7f, -1e-7f, -3}}, r, t, p, "D");
  EXPECT_FLOAT_EQ(t, 180);
  EXPECT_EQ(p, 0);
  Cartesian_To_Spherical_Coords(RealVec3{{-1e-7f, 1e-7f, 3}}, r, t, p);
  EXPECT_EQ(p, 0);
  RealVec3 v{};
  Spherical_Coords_To_Cartesian(1, 180, 77, v, "D");
  Cartesian_To_Spherical_Coords(v, r, t, p, "D");
  EXPECT_FLOAT_EQ(t, 180);
  EXPECT_EQ(p, 0);
  // Off the pole the azimuth is kept, even close to it.
  Cartesian_To_Spherical_Coords(RealVec3{{0, 1e-3f, 1}}, r, t, p, "D");
  EXPECT_FLOAT_EQ(p, 90);
  // The origin.
  Cartesian_To_Spherical_Coords(RealVec3{}, r, t, p);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(p, 0);
}

}  // namespace
}  // namespace zorl
