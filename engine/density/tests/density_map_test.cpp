// The grid rules of the map: sizes from the cell, nearest images, integer
// grid shifts, the symmetry expansion and the periodic completion.
#include <cmath>

#include <gtest/gtest.h>

#include "density_fixture.h"

namespace brovenix {
namespace {

using namespace density_test;

TEST(DensityMapGrid, SizesFromTheCell) {
  struct Case {
    float a, b, c;
    Density_Sizes want;
  };
  for (const Case& t : {Case{3.9f, 10.3f, 14.0f, {32, 51, 61}}, Case{4.0f, 10.0f, 13.0f, {32, 50, 61}},
                        Case{6.42f, 8.22f, 9.02f, {32, 41, 45}}, Case{1e30f, 12.2f, 0.1f, {61, 61, 32}}}) {
    zorl::CELL_TYPE cell;
    zorl::Cell_Metrics_Setup(vec3(t.a, t.b, t.c), vec3(90, 90, 90), cell);
    EXPECT_EQ(Density_Grid_Sizes(cell), t.want) << t.a << " " << t.b << " " << t.c;
  }
}

TEST(DensityMapGrid, ShiftsAndWrapping) {
  struct Case {
    float t;
    int32_t n;
    int64_t want;
  };
  // A half translation on an odd number of steps lands half a step short.
  for (const Case& c : {Case{0.5f, 33, 16}, Case{0.5f, 32, 15}, Case{0.25f, 33, 8}, Case{0.75f, 32, 23},
                        Case{1.0f / 3.0f, 61, 20}, Case{-0.5f, 32, -15}, Case{0.0f, 45, 0}})
    EXPECT_EQ(Density_Grid_Shift(c.t, c.n), c.want) << c.t << " " << c.n;
  EXPECT_EQ(Density_Wrap_Index(-3, 33), 29);
  EXPECT_EQ(Density_Wrap_Index(-32, 33), 0);
  EXPECT_EQ(Density_Wrap_Index(40, 33), 8);
  EXPECT_EQ(Density_Wrap_Index(31, 33), 31);
}

TEST(DensityMapGrid, AtomKinds) {
  const char* codes[] = {"DIPO", "QUAD", "HXAP", "DISP", "MULT", "OCTU", "MPOL", "FE", "dipo", "SASH"};
  const int32_t want[] = {1, 2, 3, 4, 5, 6, 6, 0, 0, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Density_Atom_Kind(codes[i]), want[i]) << codes[i];
}

class DensityMap : public ::testing::Test {
 protected:
  void SetUp() override { reset_stores(); }
  void TearDown() override { reset_stores(); }
  // The atom grid (and atom list) of phase 1's atoms 1..count.
  rt::Array<float, 3> atom_grid(const Density_Sizes& n, int32_t count, zorl::ATOM_LIST_TYPE& atoms) {
    rt::Array<float, 3> g(n[0], n[1], n[2]);
    g.fill(0.0f);
    Mag_Density_Atom_Grid(1, 0, count, box, n, g, atoms);
    return g;
  }
  Density_Box box{{{0.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 1.0f}}};
};

// Each axis brings the atom to its nearest image by one step: an atom at x
// 0.95 is 0.05 from the point 0.0 and -0.46 from 0.49 (a spherical monopole
// shows the distance).
TEST_F(DensityMap, NearestImageAlongAnAxis) {
  set_phase(1, 10.0f, 10.0f, 10.0f, "P 1");
  set_atom(1, "Fe1", "MULT", {0.95f, 0.0f, 0.0f}, 1.0f, {1.0f, 1.0f}, {2, 0, 0, 0, 0, 0});
  zorl::ATOM_LIST_TYPE atoms;
  const rt::Array<float, 3> g = atom_grid({101, 2, 2}, 1, atoms);
  auto monopole = [](double r) { return Density_Y00 * Slater_Density(2, 1.0, r); };
  EXPECT_NEAR(g(1, 1, 1), monopole(0.5), 1e-6);
  EXPECT_NEAR(g(50, 1, 1), monopole(4.6), 1e-6);
  EXPECT_NEAR(g(101, 1, 1), 0.0f, 0.0f);  // the last point is not visited
}

// In P1 the cell grid is the atom grid on the visited points, and every last
// plane a copy of the first.
TEST_F(DensityMap, P1CellGridIsTheAtomGridMadePeriodic) {
  set_phase(1, 4.1f, 5.3f, 6.0f, "P 1");
  set_atom(1, "Co1", "QUAD", {0.1f, 0.7f, 0.95f}, 1.0f, {1.0f, 1.0f, 0.5f, 30.0f, 0, 0, 0, 0, 0.2f, 0, 2.0f}, {0, -2});
  const Density_Sizes n = Density_Grid_Sizes(PHASE_SETTINGS.PHASE_CELL(1));
  zorl::ATOM_LIST_TYPE atoms;
  const rt::Array<float, 3> a = atom_grid(n, 1, atoms);
  rt::Array<float, 3> c(n[0], n[1], n[2]);
  Mag_Density_Symmetry_Expansion(PHASE_SETTINGS.PHASE_SPG(1), a, c);
  Mag_Density_Periodic_Completion(c);
  for (int k = 1; k <= n[2]; ++k)
    for (int j = 1; j <= n[1]; ++j)
      for (int i = 1; i <= n[0]; ++i) {
        const int i0 = i == n[0] ? 1 : i, j0 = j == n[1] ? 1 : j, k0 = k == n[2] ? 1 : k;
        ASSERT_EQ(c(i, j, k), a(i0, j0, k0)) << i << " " << j << " " << k;
      }
}

// The expected cell grid by fractional arithmetic: each visited point f =
// index / (N - 1) goes to R f + t, reduced into the cell; offset[q] steps
// are added along axis q before rounding down (0.5 gives the nearest point;
// 0.0 truncates an image that falls between two points).
rt::Array<float, 3> expand_by_fractions(const zorl::SPACE_GROUP_TYPE& g, const rt::Array<float, 3>& a,
                                        std::array<double, 3> offset) {
  const int n[3] = {static_cast<int>(a.size(1)), static_cast<int>(a.size(2)), static_cast<int>(a.size(3))};
  rt::Array<float, 3> c(n[0], n[1], n[2]);
  c.fill(0.0f);
  for (int op = 1; op <= g.Multiplicity; ++op)
    for (int k = 0; k < n[2] - 1; ++k)
      for (int j = 0; j < n[1] - 1; ++j)
        for (int i = 0; i < n[0] - 1; ++i) {
          const double f[3] = {double(i) / (n[0] - 1), double(j) / (n[1] - 1), double(k) / (n[2] - 1)};
          int image[3];
          for (int q = 0; q < 3; ++q) {
            double x = g.Ops(op).Translation(q + 1);
            for (int p = 0; p < 3; ++p) x += g.Ops(op).Rotation(q + 1, p + 1) * f[p];
            x -= std::floor(x);
            const int steps = n[q] - 1;
            image[q] = static_cast<int>(std::floor(x * steps + offset[q] + 1e-9)) % steps;
          }
          c(image[0] + 1, image[1] + 1, image[2] + 1) += a(i + 1, j + 1, k + 1);
        }
  return c;
}

void expect_same_visited(const rt::Array<float, 3>& got, const rt::Array<float, 3>& want) {
  double peak = 0.0;
  for (float v : want.span()) peak = std::max(peak, double(std::fabs(v)));
  ASSERT_GT(peak, 0.0);
  for (int k = 1; k < got.size(3); ++k)
    for (int j = 1; j < got.size(2); ++j)
      for (int i = 1; i < got.size(1); ++i)
        ASSERT_NEAR(got(i, j, k), want(i, j, k), 1e-6 * peak) << i << " " << j << " " << k;
}

// P2_1/c with every N - 1 even: the four images fall on grid points, each
// the atom's own density carried by its operator.
TEST_F(DensityMap, P21cImagesOnGridPoints) {
  set_phase(1, 6.62f, 8.22f, 9.02f, "P 1 21/c 1");
  ASSERT_EQ(PHASE_SETTINGS.PHASE_SPG(1).Multiplicity, 4);
  set_atom(1, "Cu1", "DIPO", {0.21f, 0.13f, 0.37f}, 1.0f, {1.0f, 0.3f, 1.0f, 45.0f, 0.5f, 0.0f, 3.0f}, {0, -1});
  const Density_Sizes n = Density_Grid_Sizes(PHASE_SETTINGS.PHASE_CELL(1));
  ASSERT_EQ(n, (Density_Sizes{33, 41, 45}));
  zorl::ATOM_LIST_TYPE atoms;
  const rt::Array<float, 3> a = atom_grid(n, 1, atoms);
  rt::Array<float, 3> c(n[0], n[1], n[2]);
  Mag_Density_Symmetry_Expansion(PHASE_SETTINGS.PHASE_SPG(1), a, c);
  expect_same_visited(c, expand_by_fractions(PHASE_SETTINGS.PHASE_SPG(1), a, {0.5, 0.5, 0.5}));
  // Nothing is lost: four copies of the atom grid.
  double sa = 0.0, sc = 0.0;
  for (float v : a.span()) sa += v;
  for (float v : c.span()) sc += v;
  EXPECT_NEAR(sc, 4.0 * sa, 1e-5 * sc);
}

// On 31 steps a half translation moves 15 steps: half a step short of the
// exact image, which the fractional image truncated down gives.
TEST_F(DensityMap, HalfTranslationOnOddStepsLandsHalfAStepShort) {
  set_phase(1, 6.42f, 8.22f, 9.02f, "P 1 21/a 1");
  ASSERT_EQ(PHASE_SETTINGS.PHASE_SPG(1).Multiplicity, 4);
  set_atom(1, "Cu1", "DIPO", {0.21f, 0.13f, 0.37f}, 1.0f, {1.0f, 0.3f, 1.0f, 45.0f, 0.5f, 0.0f, 3.0f}, {0, -1});
  const Density_Sizes n = Density_Grid_Sizes(PHASE_SETTINGS.PHASE_CELL(1));
  ASSERT_EQ(n[0], 32);
  zorl::ATOM_LIST_TYPE atoms;
  const rt::Array<float, 3> a = atom_grid(n, 1, atoms);
  rt::Array<float, 3> c(n[0], n[1], n[2]);
  Mag_Density_Symmetry_Expansion(PHASE_SETTINGS.PHASE_SPG(1), a, c);
  expect_same_visited(c, expand_by_fractions(PHASE_SETTINGS.PHASE_SPG(1), a, {0.0, 0.5, 0.5}));
}

// A broad p orbital in a 12 A cell: the grid sum times the voxel volume is
// the orbital's population on each of the four images.
TEST_F(DensityMap, GridSumIsThePopulation) {
  set_phase(1, 12.0f, 12.0f, 12.0f, "P 1 21/c 1");
  set_atom(1, "Cu1", "DIPO", {0.3f, 0.2f, 0.1f}, 0.8f, {0.9f, 1.0f, 0.4f, 60.0f, 0.7f, 10.0f, 1.5f}, {0, -1});
  const Density_Sizes n = Density_Grid_Sizes(PHASE_SETTINGS.PHASE_CELL(1));
  zorl::ATOM_LIST_TYPE atoms;
  const rt::Array<float, 3> a = atom_grid(n, 1, atoms);
  rt::Array<float, 3> c(n[0], n[1], n[2]);
  Mag_Density_Symmetry_Expansion(PHASE_SETTINGS.PHASE_SPG(1), a, c);
  double sum = 0.0;
  for (int k = 1; k < n[2]; ++k)
    for (int j = 1; j < n[1]; ++j)
      for (int i = 1; i < n[0]; ++i) sum += c(i, j, k);
  const double voxel = PHASE_SETTINGS.PHASE_CELL(1).Volume / (double(n[0] - 1) * (n[1] - 1) * (n[2] - 1));
  EXPECT_NEAR(sum * voxel, 4.0 * 0.8 * 0.9, 0.03 * 4.0 * 0.8 * 0.9);
}

}  // namespace
}  // namespace brovenix
