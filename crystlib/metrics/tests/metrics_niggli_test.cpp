// Niggli reduction against cctbx, its entry points and failures, two-fold
// axes, and cell transformations.
#include <gtest/gtest.h>

#include <cmath>

#include "crystlib/metrics/tests/metrics_test_support.h"
#include "runtime/text.h"

namespace {

using namespace zorl;
using namespace metrics_test;

class Niggli : public ::testing::Test {
 protected:
  void SetUp() override { Metrics_Error_State.reset(); }
};

RealMat3 rows3(std::initializer_list<std::initializer_list<float>> r) {
  RealMat3 m{};
  int i = 1;
  for (const auto& row : r) {
    int j = 1;
    for (float v : row) m(i, j++) = v;
    ++i;
  }
  return m;
}

// Rows of trans are integer combinations of the given axes, determinant 1,
// and give the reduced cell's lengths and angles.
void expect_maps_to_reduced(const CELL_TYPE& given, const RealMat3& trans, const CELL_TYPE& reduced) {
  for (float v : trans) EXPECT_EQ(v, std::round(v));
  EXPECT_NEAR(Determinant_Real3(trans), 1.0f, 1e-6);
  CELL_TYPE back;
  Transform_Cell_By_Rows(given, trans, back);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(back.Lengths(i), reduced.Lengths(i), 2e-4f * reduced.Lengths(i)) << i;
    EXPECT_NEAR(back.Angles(i), reduced.Angles(i), 2e-2) << i;
  }
}

TEST_F(Niggli, ReducedParametersAgreeWithCctbx) {
  std::vector<Reference_Cell> cells;
  std::vector<Reference_Niggli> niggli;
  read_reference(cells, niggli);
  ASSERT_EQ(niggli.size(), 7u);
  for (const auto& r : niggli) {
    SCOPED_TRACE(r.name);
    RealVec6 p{};
    for (int i = 0; i < 6; ++i) p(i + 1) = static_cast<float>(r.p[i]);
    CELL_TYPE reduced;
    RealMat3 trans{};
    NiggliPoint point{};
    Niggli_Cell_Of_Parameters(p, &point, &reduced, &trans);
    ASSERT_FALSE(Metrics_Error_State.error) << Metrics_Error_State.message;
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(p(i), r.reduced[i - 1], 2e-5 * r.reduced[i - 1]);
      EXPECT_NEAR(p(i + 3), r.reduced[i + 2], 5e-3);
      EXPECT_FLOAT_EQ(reduced.Lengths(i), p(i));
    }
    EXPECT_FLOAT_EQ(point(1), p(1) * p(1) / (p(3) * p(3)));
    // The transformation takes the given cell to the reduced one, also for
    // the skewed cell that needs an entry 3.
    expect_maps_to_reduced(make_cell(r.p[0], r.p[1], r.p[2], r.p[3], r.p[4], r.p[5]), trans, reduced);
  }
}

// A cell reduced with a fixed seed's random unimodular bases: the returned
// matrix, applied to the given cell, must give the reduced cell, and the
// reduced cell must be the same whichever basis it came from.
TEST_F(Niggli, TransformationOfRandomUnimodularBasesMapsTheGivenCellToTheReducedOne) {
  const CELL_TYPE base = make_cell(4.1, 5.3, 6.7, 83.0, 97.0, 101.0);
  CELL_TYPE first;
  Niggli_Cell_Of_Cell(const_cast<CELL_TYPE&>(base), nullptr, &first);
  ASSERT_FALSE(Metrics_Error_State.error);
  uint32_t seed = 12345;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
  };
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE(trial);
    // Shears b_i += k b_j (determinant +1) until an entry reaches 3 to 6:
    // cells a few times longer than the reduced one, within single precision.
    RealMat3 U = identity3();
    float max_entry = 0;
    while (max_entry < 3) {
      const int i = next(3) + 1, j = (i + next(2)) % 3 + 1, k = next(5) - 2;
      RealMat3 V = U;
      for (int c = 1; c <= 3; ++c) V(i, c) += static_cast<float>(k) * U(j, c);
      float m = 0;
      for (float v : V) m = std::max(m, std::fabs(v));
      if (m > 6) continue;
      U = V;
      max_entry = m;
    }
    CELL_TYPE given;
    Transform_Cell_By_Rows(base, U, given);
    ASSERT_FALSE(Metrics_Error_State.error);
    CELL_TYPE reduced;
    RealMat3 trans{};
    Niggli_Cell_Of_Cell(given, nullptr, &reduced, &trans);
    ASSERT_FALSE(Metrics_Error_State.error) << Metrics_Error_State.message;
    expect_maps_to_reduced(given, trans, reduced);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(reduced.Lengths(i), first.Lengths(i), 1e-3);
      EXPECT_NEAR(reduced.Angles(i), first.Angles(i), 2e-2);
    }
  }
}

TEST_F(Niggli, TransformationWithEntriesBeyondTwo) {
  // Reduces with (2a + c, b, 3a + 2c) up to the order and hand of the axes.
  RealVec6 p{{11.280f, 7.171f, 19.954f, 107.747f, 171.956f, 75.268f}};
  const CELL_TYPE given = make_cell(p(1), p(2), p(3), p(4), p(5), p(6));
  CELL_TYPE reduced;
  RealMat3 trans{};
  Niggli_Cell_Of_Parameters(p, nullptr, &reduced, &trans);
  ASSERT_FALSE(Metrics_Error_State.error);
  float max_entry = 0;
  for (float v : trans) max_entry = std::max(max_entry, std::fabs(v));
  EXPECT_EQ(max_entry, 3.0f);
  expect_maps_to_reduced(given, trans, reduced);
}

TEST_F(Niggli, CubicCellIsLeftAsGiven) {
  NiggliMat N{};
  N(1, 1) = N(1, 2) = N(1, 3) = 16;
  NiggliPoint point{};
  CELL_TYPE cell;
  RealMat3 trans{};
  Niggli_Cell_NiggliMat(N, &point, &cell, &trans);
  EXPECT_FALSE(Metrics_Error_State.error);
  EXPECT_EQ(N, (NiggliMat{{16, 0, 16, 0, 16, 0}}));
  EXPECT_EQ(point, (NiggliPoint{{1, 1, 0, 0, 0}}));
  EXPECT_EQ(trans, identity3());
  EXPECT_EQ(cell.Angles, vec3(90, 90, 90));
}

TEST_F(Niggli, EntryPoints) {
  // gamma = 60 becomes the all-obtuse form with gamma = 120.
  float a = 5, b = 5, c = 7, al = 90, be = 90, ga = 60;
  Niggli_Cell_Of_Scalars(a, b, c, al, be, ga);
  EXPECT_FALSE(Metrics_Error_State.error);
  EXPECT_NEAR(a, 5, 1e-5);
  EXPECT_NEAR(b, 5, 1e-5);
  EXPECT_NEAR(c, 7, 1e-5);
  EXPECT_NEAR(ga, 120, 1e-3);
  // With a cell output the scalars stay as they were.
  float a2 = 5, b2 = 5, c2 = 7, al2 = 90, be2 = 90, ga2 = 60;
  CELL_TYPE out;
  Niggli_Cell_Of_Scalars(a2, b2, c2, al2, be2, ga2, nullptr, &out);
  EXPECT_EQ(ga2, 60.0f);
  EXPECT_NEAR(out.Angles(3), 120, 1e-3);

  // Lengths in either order reduce to A, B, C = 9, 25, 49.
  for (float first : {7.0f, 3.0f}) {
    CELL_TYPE cell = make_cell(first, 5, 10 - first, 90, 90, 90);
    NiggliPoint point{};
    Niggli_Cell_Of_Cell(cell, &point);
    EXPECT_NEAR(cell.GD(1, 1), 9, 1e-4);
    EXPECT_NEAR(cell.GD(2, 2), 25, 1e-4);
    EXPECT_NEAR(cell.GD(3, 3), 49, 1e-4);
    EXPECT_NEAR(point(2), 25.0f / 49.0f, 1e-6);
  }
  // A new cell leaves the given one alone.
  CELL_TYPE given = make_cell(7, 5, 3, 90, 90, 90), reduced;
  Niggli_Cell_Of_Cell(given, nullptr, &reduced);
  EXPECT_EQ(given.Lengths, vec3(7, 5, 3));
  EXPECT_NEAR(reduced.Lengths(1), 3, 1e-5);

  // From Cartesian vectors: a face-centred cube a = 4 given by its face diagonals
  // and one long vector reduces to the primitive rhombohedron (2 sqrt 2, 60 degrees).
  CELL_TYPE fcc;
  Niggli_Cell_Of_Vectors(vec3(2, 2, 0), vec3(0, 2, 2), vec3(4, 4, 4), nullptr, &fcc);
  EXPECT_FALSE(Metrics_Error_State.error);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(fcc.Lengths(i), 2 * std::sqrt(2.0), 1e-5);
  EXPECT_NEAR(fcc.Volume, 16, 1e-3);
}

TEST_F(Niggli, Failures) {
  float a = 5, b = 5, c = 5, al = 60, be = 60, ga = 121;
  Niggli_Cell_Of_Scalars(a, b, c, al, be, ga);
  EXPECT_EQ(Metrics_Error_State.message, rt::fit(" The provided angles cannot set a unit cell!", 150));
  EXPECT_EQ(ga, 121.0f);

  CELL_TYPE untouched = make_cell(1, 2, 3, 90, 90, 90);
  Niggli_Cell_Of_Vectors(vec3(1, 0, 0), vec3(1, 0, 0), vec3(0, 0, 1), nullptr, &untouched);
  EXPECT_EQ(Metrics_Error_State.message, rt::fit(" The three input vectors are nor linearly independent!", 150));
  EXPECT_EQ(untouched.Lengths, vec3(1, 2, 3));

  // Angles that pass the one-degree test but cannot form a cell.
  float a3 = 5, b3 = 5, c3 = 5, al3 = 170, be3 = 170, ga3 = 170;
  Niggli_Cell_Of_Scalars(a3, b3, c3, al3, be3, ga3);
  EXPECT_EQ(Metrics_Error_State.message, rt::fit(" Bad cell parameters ", 150));
  EXPECT_EQ(al3, 170.0f);

  // A matrix that is no metric is refused before the reduction.
  NiggliMat N{{-4, 0, 9, 0, 16, 0}};
  NiggliPoint point{{7, 7, 7, 7, 7}};
  Niggli_Cell_NiggliMat(N, &point);
  EXPECT_EQ(Metrics_Error_State.message, rt::fit(" Bad cell parameters ", 150));
  EXPECT_EQ(point, (NiggliPoint{{7, 7, 7, 7, 7}}));
  // Parameters that the set-up refuses are refused here too, untouched.
  const RealVec6 refused[] = {RealVec6{{5, 5, 5, 170, 170, 170}}, RealVec6{{-5, 6, 7, 90, 90, 90}},
                              RealVec6{{5, 6, 7, 190, 90, 90}}, RealVec6{{5, 6, 7, 90, -90, 90}},
                              RealVec6{{1e13f, 1e13f, 1e13f, 90, 90, 90}}};
  for (const RealVec6& bad : refused) {
    RealVec6 q = bad;
    Niggli_Cell_Of_Parameters(q, &point);
    EXPECT_EQ(Metrics_Error_State.message, rt::fit(" Bad cell parameters ", 150)) << testing::PrintToString(bad);
    EXPECT_EQ(q, bad);
  }
}

struct Axes_Case {
  const char* name;
  double p[6];
  int n;
};

TEST(TwoFoldAxes, CountsByLattice) {
  const Axes_Case cases[] = {
      {"cubic P", {4, 4, 4, 90, 90, 90}, 9},       {"tetragonal", {3.9, 3.9, 12.7, 90, 90, 90}, 5},
      {"orthorhombic", {4.8, 7.35, 10.2, 90, 90, 90}, 3}, {"hexagonal", {3.21, 3.21, 5.21, 90, 90, 120}, 7},
      {"rhombohedral", {6.1, 6.1, 6.1, 72.5, 72.5, 72.5}, 3}, {"monoclinic", {9.2, 5.4, 7.1, 90, 103.0, 90}, 1},
      {"triclinic", {5.1, 6.3, 7.7, 81, 97.5, 103.2}, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const CELL_TYPE cell = make_cell(k.p[0], k.p[1], k.p[2], k.p[3], k.p[4], k.p[5]);
    DIAD_AXES_TYPE axes;
    Find_Two_Fold_Axes(cell, 3.0f, axes);
    EXPECT_EQ(axes.Num_Axes, k.n);
    EXPECT_EQ(axes.Angle_Tol, 3.0f);
    EXPECT_EQ(axes.Orth_Matrix, cell.Cr_Orth_cel);
    for (int j = 2; j <= axes.Num_Axes; ++j) EXPECT_LE(axes.Axis_Lengths(j - 1), axes.Axis_Lengths(j));
    for (int j = 1; j <= axes.Num_Axes; ++j) {
      const int dot = axes.Direct_Axes(1, j) * axes.Recip_Axes(1, j) + axes.Direct_Axes(2, j) * axes.Recip_Axes(2, j) +
                      axes.Direct_Axes(3, j) * axes.Recip_Axes(3, j);
      EXPECT_EQ(std::abs(dot), axes.Axis_Dots(j));
      EXPECT_LE(axes.Axis_Obliquity(j), 3.0f);
    }
  }
  // Cubic: the three shortest are of type <100>.
  DIAD_AXES_TYPE axes;
  Find_Two_Fold_Axes(make_cell(4, 4, 4, 90, 90, 90), 3.0f, axes);
  for (int j = 1; j <= 3; ++j) {
    EXPECT_NEAR(axes.Axis_Lengths(j), 4.0f, 1e-5);
    EXPECT_EQ(std::abs(axes.Direct_Axes(1, j)) + std::abs(axes.Direct_Axes(2, j)) + std::abs(axes.Direct_Axes(3, j)), 1);
  }
  EXPECT_NEAR(axes.Axis_Lengths(4), 4.0f * std::sqrt(2.0f), 1e-5);
}

TEST(CellTransformations, RowsColumnsCentringsAndSearch) {
  const CELL_TYPE cub = make_cell(4, 4, 4, 90, 90, 90);
  CELL_TYPE p;
  RealMat3 trans{};
  Primitive_From_Centred_Cell(" f", cub, p, trans);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(p.Lengths(i), 2 * std::sqrt(2.0), 1e-5);
    EXPECT_NEAR(p.Angles(i), 60, 1e-3);
  }
  EXPECT_NEAR(p.Volume, 16, 1e-3);
  const CELL_TYPE hex = make_cell(3, 3, 12, 90, 90, 120);
  Primitive_From_Centred_Cell("R", hex, p, trans);
  EXPECT_NEAR(p.Lengths(1), p.Lengths(2), 1e-5);
  EXPECT_NEAR(p.Lengths(1), p.Lengths(3), 1e-5);
  EXPECT_NEAR(p.Angles(1), p.Angles(2), 1e-3);
  EXPECT_NEAR(p.Angles(1), p.Angles(3), 1e-3);
  EXPECT_NEAR(p.Volume, hex.Volume / 3, 1e-3);
  for (const char* centring : {"A", "B", "C", "I"}) {
    Primitive_From_Centred_Cell(centring, cub, p, trans);
    EXPECT_NEAR(p.Volume, 32, 1e-3) << centring;
  }
  Primitive_From_Centred_Cell("P", hex, p, trans);
  EXPECT_EQ(p.Cr_Orth_cel, hex.Cr_Orth_cel);
  EXPECT_EQ(trans, identity3());

  // Rows versus columns ("IT" and "it" only).
  const RealMat3 m = rows3({{1, 1, 0}, {0, 1, 0}, {0, 0, 1}});
  const CELL_TYPE ort = make_cell(3, 4, 5, 90, 90, 90);
  CELL_TYPE by_rows, by_cols, mixed;
  Transform_Cell(ort, m, by_rows);
  Transform_Cell(ort, m, by_cols, "IT");
  Transform_Cell(ort, m, mixed, "It");
  EXPECT_NEAR(by_rows.Lengths(1), 5, 1e-5);  // a + b
  EXPECT_NEAR(by_rows.Lengths(2), 4, 1e-5);
  EXPECT_NEAR(by_cols.Lengths(1), 3, 1e-5);
  EXPECT_NEAR(by_cols.Lengths(2), 5, 1e-5);  // b' = a + b
  EXPECT_EQ(mixed.Lengths, by_rows.Lengths);

  // The search finds a unimodular matrix to the target, or leaves trans alone.
  bool found = false;
  RealMat3 t{};
  Find_Cell_Transformation(hex, RealVec6{{3, 3, 12, 90, 90, 60}}, t, found);
  ASSERT_TRUE(found);
  CELL_TYPE check;
  Transform_Cell_By_Rows(hex, t, check);
  EXPECT_NEAR(check.Angles(3), 60, 1e-3);
  EXPECT_NEAR(Determinant_Real3(t), 1, 1e-6);
  RealMat3 keep = identity3();
  keep(1, 2) = 7;
  Find_Cell_Transformation(hex, RealVec6{{3, 3, 7, 90, 90, 60}}, keep, found);
  EXPECT_FALSE(found);
  EXPECT_EQ(keep(1, 2), 7.0f);
}

}  // namespace
