// Unit Cartesian vectors along reciprocal-lattice vectors, sin(theta)/lambda
// and the estimate of the size of a reflection list.
#include <gtest/gtest.h>

#include <cmath>

#include "crystlib/atoms/tests/atoms_test_support.h"
#include "crystlib/atoms/zorl_reflections.h"

namespace {

using namespace zorl;
using namespace atoms_test;

float dot(const RealVec3& a, const RealVec3& b) { return a(1) * b(1) + a(2) * b(2) + a(3) * b(3); }

RealVec3 column(const RealMat3& m, int j) {
  RealVec3 v{};
  for (int i = 1; i <= 3; ++i) v(i) = m(i, j);
  return v;
}

TEST(HklUnitCartesian, NormalToTheLatticePlanesInEveryForm) {
  // Triclinic cell: the reciprocal vector of (h k l) is normal to the plane
  // through a/h, b/k, c/l, so it is perpendicular to a/h - b/k and b/k - c/l.
  const CELL_TYPE cell = make_cell(5.1f, 6.3f, 7.7f, 81.0f, 97.0f, 112.0f);
  const RealVec3 a = column(cell.Cr_Orth_cel, 1), b = column(cell.Cr_Orth_cel, 2), c = column(cell.Cr_Orth_cel, 3);
  const int hkls[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}, {-2, 1, 4}};
  for (const auto& h : hkls) {
    IntVec3 hi{};
    RealVec3 hr{};
    for (int i = 1; i <= 3; ++i) hi(i) = h[i - 1], hr(i) = static_cast<float>(h[i - 1]);
    RealVec3 u{};
    Hkl_Unit_Cartesian(u, hr, cell);
    EXPECT_NEAR(dot(u, u), 1.0f, 1e-5f);
    // u . x = h_i / |h*| for each basis vector x: its components along a, b, c
    // are proportional to h, k, l.
    const float s = 2.0f * Hkl_S(hi, cell);  // |h*| = 1/d
    EXPECT_NEAR(dot(u, a), h[0] / s, 2e-4f);
    EXPECT_NEAR(dot(u, b), h[1] / s, 2e-4f);
    EXPECT_NEAR(dot(u, c), h[2] / s, 2e-4f);
    EXPECT_EQ(Hkl_Unit_Cartesian(hr, cell), u);
    EXPECT_EQ(Hkl_Unit_Cartesian(hi, cell), u);
  }
  EXPECT_EQ(Hkl_Unit_Cartesian(RealVec3{}, cell), RealVec3{});
}

TEST(HklS, HalfTheInverseSpacing) {
  const CELL_TYPE cubic = make_cell(4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f);
  IntVec3 h{};
  h(1) = 1, h(2) = 1, h(3) = 1;
  EXPECT_NEAR(Hkl_S(h, cubic), std::sqrt(3.0f) / 8.0f, 1e-7f);
  const CELL_TYPE hex = make_cell(3.0f, 3.0f, 5.0f, 90.0f, 90.0f, 120.0f);
  h(1) = 1, h(2) = 0, h(3) = 0;
  // d(100) = a sqrt(3)/2 in a hexagonal cell.
  EXPECT_NEAR(Hkl_S(h, hex), 1.0f / (2.0f * 3.0f * std::sqrt(3.0f) / 2.0f), 1e-6f);
  EXPECT_EQ(Hkl_S(IntVec3{}, hex), 0.0f);
}

TEST(EstimateReflectionCount, FormulaAndItsLimits) {
  // (8 0.125 1.05 - 0) 4 pi 100 / 3 x 2 / 4 = 219.9
  EXPECT_EQ(Estimate_Reflection_Count(0.5f, 100.0f, 0.0f, 4), 220);
  // (8 1.05 - 8 0.001) 4 pi 250 / 3 x 2 / 1 = 17576.2; multiplicity 0 counts as 1.
  EXPECT_EQ(Estimate_Reflection_Count(1.0f, 250.0f, 0.1f, 0), 17576);
  EXPECT_EQ(Estimate_Reflection_Count(1.0f, 250.0f, 0.1f, -3), 17576);
  EXPECT_EQ(Estimate_Reflection_Count(0.1f, 100.0f, 0.5f, 1), 0);  // smin above smax
  EXPECT_EQ(Estimate_Reflection_Count(1000.0f, 1.0e6f, 0.0f, 1), INT32_MAX);
}

}  // namespace
