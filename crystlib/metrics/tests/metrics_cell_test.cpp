// Cell record set-up: numbers against cctbx, the five Cartesian frames, the
// Busing-Levy matrices, sigmas, frame codes and refused parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "crystlib/metrics/tests/metrics_test_support.h"
#include "runtime/text.h"

namespace {

using namespace zorl;
using namespace metrics_test;

class CellSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    Metrics_Error_State.reset();
    read_reference(cells, niggli);
  }
  std::vector<Reference_Cell> cells;
  std::vector<Reference_Niggli> niggli;
};

TEST_F(CellSetup, MetricReciprocalCellAndVolumeAgreeWithCctbxForEveryCrystalSystem) {
  ASSERT_EQ(cells.size(), 7u);
  for (const auto& r : cells) {
    SCOPED_TRACE(r.name);
    const CELL_TYPE c = make_cell(r.p[0], r.p[1], r.p[2], r.p[3], r.p[4], r.p[5]);
    EXPECT_FALSE(Metrics_Error_State.error);
    const double g[3][3] = {{r.g[0], r.g[3], r.g[4]}, {r.g[3], r.g[1], r.g[5]}, {r.g[4], r.g[5], r.g[2]}};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(c.GD(i, j), g[i - 1][j - 1], 2e-5 * r.g[2]) << i << j;
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(c.Recip_Lengths(i), r.recip[i - 1], 2e-6 * r.recip[i - 1]);
      EXPECT_NEAR(c.Recip_Angles(i), r.recip[i + 2], 2e-3);
    }
    EXPECT_NEAR(c.Volume, r.volume, 2e-6 * r.volume);
    EXPECT_NEAR(c.Recip_Volume, 1.0 / r.volume, 2e-6 / r.volume);
    // GR is the inverse of GD.
    EXPECT_TRUE(mat_near(mul(c.GD, c.GR), identity3(), 2e-5));
  }
}

// Zero pattern of Cr_Orth_cel that fixes each frame's orientation, and the
// element that holds the length along its axis.
struct Frame_Case {
  const char* code;
  int zeros[3][2];
  int along[2];
  int length;
};

TEST_F(CellSetup, EveryFrameGivesTheMetricAndTheBusingLevyMatrixGivesTheReciprocalMetric) {
  const Frame_Case frames[] = {
      {"CA", {{1, 2}, {1, 3}, {2, 3}}, {3, 3}, 3},  // z // c, b in yz
      {"AC", {{2, 1}, {3, 1}, {3, 2}}, {1, 1}, 1},  // x // a, b in xy
      {"BC", {{1, 2}, {3, 2}, {3, 1}}, {2, 2}, 2},  // y // b, a in xy
      {"BA", {{1, 2}, {3, 2}, {1, 3}}, {2, 2}, 2},  // y // b, c in yz
      {"CB", {{1, 3}, {2, 3}, {2, 1}}, {3, 3}, 3},  // z // c, a in xz
  };
  for (const auto& r : cells) {
    for (const auto& f : frames) {
      SCOPED_TRACE(r.name + " " + f.code);
      const CELL_TYPE c = make_cell(r.p[0], r.p[1], r.p[2], r.p[3], r.p[4], r.p[5], f.code);
      ASSERT_FALSE(Metrics_Error_State.error);
      EXPECT_EQ(c.CarType, f.code);
      EXPECT_TRUE(mat_near(mul(tr(c.Cr_Orth_cel), c.Cr_Orth_cel), c.GD, 2e-6));
      EXPECT_TRUE(mat_near(mul(tr(c.BL_M), c.BL_M), c.GR, 2e-6));
      EXPECT_TRUE(mat_near(mul(c.Cr_Orth_cel, c.Orth_Cr_cel), identity3(), 2e-6));
      EXPECT_TRUE(mat_near(mul(c.BL_M, c.BL_Minv), identity3(), 2e-6));
      for (const auto& z : f.zeros) EXPECT_NEAR(c.Cr_Orth_cel(z[0], z[1]), 0.0f, 1e-5) << z[0] << z[1];
      EXPECT_FLOAT_EQ(c.Cr_Orth_cel(f.along[0], f.along[1]), c.Lengths(f.length));
      EXPECT_GT(Determinant_Real3(c.Cr_Orth_cel), 0.0f);  // right-handed
      // The Busing-Levy frame: x along a*, z along c, whatever the cell's frame.
      EXPECT_NEAR(c.BL_M(2, 1), 0.0f, 1e-6);
      EXPECT_NEAR(c.BL_M(3, 1), 0.0f, 1e-6);
      EXPECT_NEAR(c.BL_M(3, 2), 0.0f, 1e-6);
      EXPECT_NEAR(c.BL_Minv(2, 1), 0.0f, 1e-5);
      EXPECT_NEAR(c.BL_Minv(3, 1), 0.0f, 1e-5);
      EXPECT_NEAR(c.BL_Minv(3, 2), 0.0f, 1e-5);
    }
  }
}

TEST_F(CellSetup, ZeroAnglesBecomeRightAnglesAndTheThresholdIsStrict) {
  const CELL_TYPE c = make_cell(5, 6, 7, 0, 0, 0);
  EXPECT_EQ(c.Angles, vec3(90, 90, 90));
  EXPECT_FLOAT_EQ(c.Volume, 210.0f);
  EXPECT_EQ(c.CarType, "CA");
  for (const RealMat3* m : {&c.GD, &c.GR, &c.Cr_Orth_cel, &c.Orth_Cr_cel, &c.BL_M, &c.BL_Minv})
    EXPECT_TRUE(Is_Diagonal_Matrix(*m));
  EXPECT_FLOAT_EQ(c.Cr_Orth_cel(1, 1), 5.0f);

  CELL_TYPE t;
  Cell_Metrics_Setup(vec3(5, 6, 7), RealVec3{{1.0E-5f, 0.9E-5f, 90.0f}}, t);
  EXPECT_EQ(t.Angles(1), 1.0E-5f);
  EXPECT_EQ(t.Angles(2), 90.0f);
}

TEST_F(CellSetup, VolumeSigma) {
  // No sigmas: sigmas, flags and the volume sigma are zero.
  CELL_TYPE c;
  c.Length_Flags = IntVec3{{1, 2, 3}};
  c.Angle_Sigmas = vec3(1, 1, 1);
  Cell_Metrics_Setup(vec3(10, 11, 12), vec3(90, 95, 90), c, "CA", vec3(0.1, 0.1, 0.1));  // one triple only
  EXPECT_EQ(c.Length_Flags, IntVec3{});
  EXPECT_EQ(c.Length_Sigmas, RealVec3{});
  EXPECT_EQ(c.Angle_Sigmas, RealVec3{});
  EXPECT_EQ(c.Volume_Sigma, 0.0f);

  // A length sigma alone: relative volume error = relative length error.
  Cell_Metrics_Setup(vec3(10, 11, 12), vec3(90, 95, 90), c, "CA", vec3(0.01, 0, 0), vec3(0, 0, 0));
  EXPECT_NEAR(c.Volume_Sigma, 0.001f * c.Volume, 1e-6 * c.Volume);
  EXPECT_FLOAT_EQ(Get_Volume_Sigma(c), c.Volume_Sigma);

  // Cubic cell: the angle terms vanish.
  Cell_Metrics_Setup(vec3(4, 4, 4), vec3(90, 90, 90), c, "CA", vec3(0, 0, 0), vec3(0.1, 0.1, 0.1));
  EXPECT_NEAR(c.Volume_Sigma, 0.0f, 1e-9f * c.Volume);

  // Monoclinic beta: the angle term is (sigma r)^2 sin^2(beta) cos^2(beta) / D
  // with D = sin^2(beta), divided by D once as the system does.
  Cell_Metrics_Setup(vec3(9.2, 5.4, 7.1), vec3(90, 112.4, 90), c, "CA", vec3(0, 0, 0), vec3(0, 0.05, 0));
  const double r = 0.05 * M_PI / 180.0, cb = std::cos(112.4 * M_PI / 180.0);
  EXPECT_NEAR(c.Volume_Sigma, std::sqrt(r * r * cb * cb) * c.Volume, 1e-5 * c.Volume);
}

TEST_F(CellSetup, VolumeAndSigmaIsTheFirstOrderPropagationOfTheSigmas) {
  const RealVec3 l = vec3(5.1, 6.3, 7.7), a = vec3(81, 97.5, 103.2);
  const RealVec3 sl = vec3(0.002, 0.003, 0.001), sa = vec3(0.02, 0.05, 0.03);
  float v = 0, sv = 0;
  Volume_And_Sigma(l, a, sl, sa, v, sv);
  EXPECT_NEAR(v, 236.7399224, 2e-4);
  // Numerical derivatives of the volume in double precision.
  auto vol = [](const double p[6]) {
    const double d2r = M_PI / 180, ca = std::cos(p[3] * d2r), cb = std::cos(p[4] * d2r), cg = std::cos(p[5] * d2r);
    return p[0] * p[1] * p[2] * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
  };
  const double p0[6] = {5.1, 6.3, 7.7, 81, 97.5, 103.2};
  const double s[6] = {0.002, 0.003, 0.001, 0.02, 0.05, 0.03};
  double var = 0;
  for (int k = 0; k < 6; ++k) {
    double p1[6], p2[6];
    std::copy(p0, p0 + 6, p1);
    std::copy(p0, p0 + 6, p2);
    p1[k] += 1e-4;
    p2[k] -= 1e-4;
    const double dv = (vol(p1) - vol(p2)) / 2e-4 * s[k];
    var += dv * dv;
  }
  EXPECT_NEAR(sv, std::sqrt(var), 1e-4 * std::sqrt(var));
  Volume_And_Sigma(l, a, vec3(0, 0, 0), vec3(0, 0, 0), v, sv);
  EXPECT_EQ(sv, 0.0f);
}

TEST_F(CellSetup, FrameCodes) {
  // One letter "a": the AC matrix; the record keeps the caller's two characters.
  const CELL_TYPE ac = make_cell(5.1, 6.3, 7.7, 81, 97.5, 103.2, "AC");
  const CELL_TYPE ca = make_cell(5.1, 6.3, 7.7, 81, 97.5, 103.2);
  const CELL_TYPE a = make_cell(5.1, 6.3, 7.7, 81, 97.5, 103.2, "a");
  EXPECT_FALSE(Metrics_Error_State.error);
  EXPECT_EQ(a.CarType, "a ");
  EXPECT_EQ(a.Cr_Orth_cel, ac.Cr_Orth_cel);
  // BL_M by the explicit formula gives the numbers of the transposed CA inverse.
  EXPECT_TRUE(mat_near(a.BL_M, tr(ca.Orth_Cr_cel), 2e-6));
  EXPECT_TRUE(mat_near(a.BL_Minv, tr(ca.Cr_Orth_cel), 2e-6));

  const CELL_TYPE xy = make_cell(5.1, 6.3, 7.7, 81, 97.5, 103.2, "XY");
  EXPECT_TRUE(Metrics_Error_State.error);
  EXPECT_EQ(Metrics_Error_State.message,
            rt::fit("Invalid CarType in call to Get_Cryst_Orthog_Matrix. Reset to default", 150));
  EXPECT_EQ(xy.Cr_Orth_cel, ca.Cr_Orth_cel);
  EXPECT_EQ(xy.CarType, "XY");

  const CELL_TYPE g = make_cell(5.1, 6.3, 7.7, 81, 97.5, 103.2, "G");
  EXPECT_FALSE(Metrics_Error_State.error);
  EXPECT_EQ(g.Cr_Orth_cel, ca.Cr_Orth_cel);
  const CELL_TYPE b = make_cell(5.1, 6.3, 7.7, 81, 97.5, 103.2, " b");  // left-adjusted: "B" -> "BC"
  EXPECT_EQ(b.Cr_Orth_cel, make_cell(5.1, 6.3, 7.7, 81, 97.5, 103.2, "BC").Cr_Orth_cel);
  EXPECT_EQ(b.CarType, " b");
}

// Parameters that cannot form a cell: the module's error, derived fields zero
// (also when the record held a good cell before), never a NaN.
TEST_F(CellSetup, BadParametersAreRefusedBeforeAnyDivision) {
  const double nan = std::nan("");
  const struct {
    double p[6];
  } bad[] = {
      {{0, 5, 5, 90, 90, 90}},       {{5, -1, 5, 90, 90, 90}},    {{5, 5, 5, 60, 60, 120}},
      {{5, 5, 5, 170, 170, 170}},    {{5, 5, 5, 180, 90, 90}},    {{nan, 5, 5, 90, 90, 90}},
      {{5, 5, 5, 90, nan, 90}},      {{5, 5, INFINITY, 90, 90, 90}},
      {{1e-15, 1e-15, 1e-15, 90, 90, 90}},  // volume below the singular limit
      // Angles outside (0, 180) whose cosines repeat those of good angles.
      {{5, 6, 7, 190, 90, 90}},      {{5, 6, 7, 90, 270, 90}},    {{5, 6, 7, 90, 90, 450}},
      {{5, 6, 7, -90, 90, 90}},      {{5, 6, 7, 90, -1e-6, 90}},  {{5, 6, 7, 90, 90, 180.5}},
      // Derived quantities that overflow single precision.
      {{1e13, 1e13, 1e13, 90, 90, 90}},     {{1e20, 5, 5, 90, 90, 90}},
  };
  for (const auto& b : bad) {
    CELL_TYPE c = make_cell(4, 4, 4, 90, 90, 90, "BA");
    ASSERT_FALSE(Metrics_Error_State.error);
    Cell_Metrics_Setup(vec3(b.p[0], b.p[1], b.p[2]), vec3(b.p[3], b.p[4], b.p[5]), c);
    SCOPED_TRACE(testing::PrintToString(b.p));
    EXPECT_TRUE(Metrics_Error_State.error);
    EXPECT_EQ(Metrics_Error_State.message, rt::fit(" Bad cell parameters ", 150));
    EXPECT_TRUE(all_finite(c));
    EXPECT_EQ(c.Volume, 0.0f);
    EXPECT_EQ(c.Recip_Volume, 0.0f);
    EXPECT_EQ(c.GD, RealMat3{});
    EXPECT_EQ(c.Orth_Cr_cel, RealMat3{});
    EXPECT_EQ(c.BL_M, RealMat3{});
    EXPECT_EQ(c.CarType, "CA");
  }
}

TEST_F(CellSetup, BareParameterHelpersAgreeWithTheRecord) {
  for (const auto& r : cells) {
    SCOPED_TRACE(r.name);
    const RealVec3 l = vec3(r.p[0], r.p[1], r.p[2]), a = vec3(r.p[3], r.p[4], r.p[5]);
    const CELL_TYPE c = make_cell(r.p[0], r.p[1], r.p[2], r.p[3], r.p[4], r.p[5]);
    EXPECT_EQ(Metric_Tensor_Of_Cell(l, a), c.GD);
    EXPECT_NEAR(Volume_Of_Cell(l, a), r.volume, 2e-6 * r.volume);
    RealVec3 rl{}, ra{};
    float v = 0, rv = 0;
    Reciprocal_Cell_Parameters(l, a, rl, ra, v, rv);
    EXPECT_EQ(rl, c.Recip_Lengths);
    EXPECT_EQ(ra, c.Recip_Angles);
    EXPECT_EQ(v, c.Volume);
    RealVec6 p{};
    float gv = 0;
    Cell_From_Metric(c.GD, p, &gv);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(p(i), r.p[i - 1], 1e-5 * r.p[i - 1]);
      EXPECT_NEAR(p(i + 3), r.p[i + 2], 2e-3);
    }
    EXPECT_NEAR(gv, r.volume, 1e-4 * r.volume);
  }
  // The root of D itself: angles that cannot form a cell have no volume.
  EXPECT_TRUE(std::isnan(Volume_Of_Cell(vec3(5, 5, 5), vec3(170, 170, 170))));
}

}  // namespace
