// Energy landscape of a K+ test ion in a KMgF3-type cell (P m -3 m, a 4.0)
// with its K-F parameters from a user line: the point energy against the
// committed reference at twenty points and against a sum over the images of every F and Mg position within Dmax made here, the
// K sites left out, a point on an atom, the 1 x 1 x 1 map in both layouts
// with the grid returned and the binary grid, statistics only with all four
// arguments, and the error for a species that is absent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bv_fixtures.h"
#include "crystlib/bondvalence/zorl_bond_valence_data.h"
#include "crystlib/bondvalence/zorl_bvs_energy_calc.h"
#include "runtime/text.h"

namespace zorl {
namespace {

namespace fs = std::filesystem;

class Bvel_Map : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_BVS_Error();
    dir = fs::temp_directory_path() / ("zorl_bvel_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    code = (dir / "kmgf3").string();
    Set_SpaceGroup("P m -3 m", spg);
    Cell_Metrics_Setup(RealVec3{4.0f, 4.0f, 4.0f}, RealVec3{90, 90, 90}, cell);
    struct Spec {
      const char *label, *form;
      float q;
      RealVec3 x;
      int32_t mult;
    } spec[3] = {{"K", "K+1", 1.0f, {0.5f, 0.5f, 0.5f}, 1},
                 {"Mg", "MG+2", 2.0f, {0, 0, 0}, 1},
                 {"F", "F-1", -1.0f, {0.5f, 0, 0}, 3}};
    Allocate_Atoms_Conf_List(3, A);
    for (int32_t i = 1; i <= 3; ++i) {
      ATOM_TYPE& a = A.Atom(i);
      a.Label = rt::fit(spec[i - 1].label, 20);
      a.Chem_Symbol = rt::fit(spec[i - 1].label, 2);
      a.Form_Symbol = rt::fit(spec[i - 1].form, 4);
      a.Charge = spec[i - 1].q;
      a.X = spec[i - 1].x;
      a.Mult = spec[i - 1].mult;
      a.Occ = 1.0f;
    }
    A.N_Atoms = 3;
    Set_Species_List(A);
    const std::vector<std::string> lines = {"K+1 F-1 6.0 1.99 6.0 0.45 2.75 1.9"};
    Set_BVEL_Table(A, 1, lines);
    ASSERT_FALSE(BVS_Error_State.error) << BVS_Error_State.message;
  }
  void TearDown() override {
    fs::remove_all(dir);
    reset_bond_valence_data();
  }
  int32_t species(const char* s) const {
    for (int32_t k = 1; k <= A.N_Species; ++k)
      if (rt::same(A.Species(k), s)) return k;
    return 0;
  }
  // The energy at p summed over every image within dmax of the three F
  // and the Mg position (no K: the test ion's own sites).
  double reference(const RealVec3& p, float dmax) const {
    const int32_t k = species("K+1"), f = species("F-1"), mg = species("MG+2");
    const double n_k = 4, n_mg = 3;  // principal quantum numbers of K and Mg
    const RealVec3 fx[3] = {{0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}};
    double sm = 0, sc = 0;
    const double rho_mg = 0.74 * (A.Radius(k) + A.Radius(mg));
    for (int u1 = -3; u1 <= 3; ++u1)
      for (int u2 = -3; u2 <= 3; ++u2)
        for (int u3 = -3; u3 <= 3; ++u3) {
          auto dist = [&](const RealVec3& x) {
            const double dx = (x(1) + u1 - p(1)) * 4.0, dy = (x(2) + u2 - p(2)) * 4.0, dz = (x(3) + u3 - p(3)) * 4.0;
            return std::max(std::sqrt(dx * dx + dy * dy + dz * dz), 1.0e-4);
          };
          for (const RealVec3& x : fx) {
            const double d = dist(x);
            if (d > dmax) continue;
            const double e = std::exp(1.9 * (2.75 - d)) - 1.0;
            sm += 0.45 * (e * e - 1.0);
          }
          const double d = dist(RealVec3{0, 0, 0});
          if (d <= dmax)
            sc += 2.0 / std::sqrt(n_k * n_mg) * (std::erfc(d / rho_mg) / d - std::erfc(dmax / rho_mg) / dmax);
        }
    EXPECT_FLOAT_EQ(BVEL_D0(k, f), 0.45f);
    return sm + 14.399645 * sc;
  }
  fs::path dir;
  std::string code;
  SPACE_GROUP_TYPE spg;
  CELL_TYPE cell;
  ATOMS_CONF_LIST_TYPE A;
};

TEST_F(Bvel_Map, PointEnergiesAgainstASumOverImages) {
  const RealVec3 points[] = {{0.5f, 0.5f, 0.5f}, {0.1f, 0.2f, 0.3f}, {0.25f, 0.75f, 0.5f}, {0.9f, 0.05f, 0.6f},
                             {0.5f, 0.0f, 0.0f}, {1.3f, -0.2f, 0.45f}};
  for (const RealVec3& p : points) {
    float e = 12345.0f;
    BVEL_Point_Energy(A, spg, cell, p(1), p(2), p(3), "k+1", 6.0f, e);
    ASSERT_FALSE(BVS_Error_State.error) << BVS_Error_State.message;
    const double want = reference(p, 6.0f);
    EXPECT_NEAR(e, want, 1.0e-4 * std::max(1.0, std::fabs(want))) << p(1) << " " << p(2) << " " << p(3);
  }
}

// Twenty points against the reference of scripts/references/make-bvel-reference
// (gemmi images, scipy erfc), with the radii it states.
TEST_F(Bvel_Map, PointEnergiesAgainstTheReference) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/bvel_points.txt");
  ASSERT_TRUE(in) << "bvel_points.txt";
  std::string word, key;
  in >> word;
  ASSERT_EQ(word, "radius");
  for (int i = 0; i < 3; ++i) {
    float r = 0;
    in >> key >> r;
    ASSERT_NE(species(key.c_str()), 0) << key;
    A.Radius(species(key.c_str())) = r;
  }
  int n = 0;
  float x, y, z;
  double want;
  while (in >> x >> y >> z >> want) {
    float e = 0;
    BVEL_Point_Energy(A, spg, cell, x, y, z, "K+1", 6.0f, e);
    ASSERT_FALSE(BVS_Error_State.error) << BVS_Error_State.message;
    EXPECT_NEAR(e, want, 1.0e-4 * std::max(1.0, std::fabs(want))) << x << " " << y << " " << z;
    ++n;
  }
  EXPECT_EQ(n, 20);
}

TEST_F(Bvel_Map, OnePointMapInBothLayouts) {
  rt::Array<float, 3> grid;
  float volume = -1, emin = -1;
  int32_t npix = -1;
  // Delta without Emin: no statistics.
  Calc_BVEL_Map(A, spg, cell, code, 1, 1, 1, "K+1", 6.0f, 0.5f, &volume, nullptr, &npix, true, &grid);
  ASSERT_FALSE(BVS_Error_State.error) << BVS_Error_State.message;
  EXPECT_EQ(volume, -1.0f);
  ASSERT_TRUE(grid.allocated());
  EXPECT_NEAR(grid(1, 1, 1), reference(RealVec3{0, 0, 0}, 6.0f), 1.0e-3);
  std::vector<std::string> lines;
  {
    std::ifstream in(code + ".map");
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "BVEL Map Calculations using Velkan Program");
  EXPECT_EQ(lines[1], "BVEL Map for species K+1");
  EXPECT_EQ(lines.end()[-2], "DENSITY_MAP");
  EXPECT_EQ(lines.end()[-3], "GRID      1     1     1     0     0     0     0     0     0");
  for (const auto& l : lines) EXPECT_EQ(l.find("Available volume"), std::string::npos);
  // The binary grid holds the same value.
  std::ifstream in(code + "_bvel.pgrid", std::ios::binary);
  std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(b.size(), 206u);
  float v = 0;
  std::memcpy(&v, b.data() + 202, 4);
  EXPECT_EQ(v, grid(1, 1, 1));
  // Statistics with all four; the point-per-line layout with its terms.
  Calc_BVEL_Map(A, spg, cell, code, 1, 1, 1, "K+1", 6.0f, 0.5f, &volume, &emin, &npix, false);
  EXPECT_EQ(emin, grid(1, 1, 1));
  EXPECT_EQ(npix, 1);
  EXPECT_NEAR(volume, 64.0f, 1.0e-3f);
  lines.clear();
  std::ifstream again(code + ".map");
  for (std::string l; std::getline(again, l);) lines.push_back(l);
  EXPECT_EQ(lines.end()[-2], "    X         Y         Z        Energy(eV)   #Contr.Terms");
  EXPECT_EQ(lines.back().substr(0, 30), "   0.00000   0.00000   0.00000");
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Available volume for ion mobility in the unit cell:   64.0000 angstroms^3"),
            lines.end());
}

// The map files whole against golden files laid out by gfortran with the
// map's formats (scripts/references/make-bond-valence-map-golden): the cell moved by
// (1/2, 1/2, 1/2), so that the one point of a 1 x 1 x 1 grid is the K site,
// both pairs from user lines and the radii the script states. With Dmax 6.0
// and the statistics the grid is written as a density map; with Dmax 3.0
// and alpha 0 only the twelve F ions at a/sqrt(2) reach the point, each
// adding -D0, in the point-per-line layout.
TEST_F(Bvel_Map, MapFilesAgainstGoldenFiles) {
  const RealVec3 moved[3] = {{0, 0, 0}, {0.5f, 0.5f, 0.5f}, {0, 0.5f, 0.5f}};
  for (int32_t i = 1; i <= 3; ++i) A.Atom(i).X = moved[i - 1];
  const float radius[3] = {1.64f, 0.72f, 1.19f};  // K+1, MG+2, F-1
  const char* keys[3] = {"K+1", "MG+2", "F-1"};
  for (int32_t i = 0; i < 3; ++i) A.Radius(species(keys[i])) = radius[i];
  struct Case {
    const char* golden;
    std::vector<std::string> lines;
    float dmax;
    bool density;
  };
  const Case cases[] = {
      {"bvel_map_kmgf3_density.map", {"K+1 F-1 6.0 1.99 6.0 0.45 2.75 1.9", "MG+2 F-1 6.0 1.578 5.5 0.9 2.02 1.95"}, 6.0f,
       true},
      {"bvel_map_kmgf3_points.map", {"K+1 F-1 6.0 1.99 6.0 0.5 2.75 0.0", "MG+2 F-1 6.0 1.578 5.5 0.9 2.02 1.95"}, 3.0f,
       false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    Set_BVEL_Table(A, 2, c.lines);
    ASSERT_FALSE(BVS_Error_State.error) << BVS_Error_State.message;
    float volume = -1, emin = -1;
    int32_t npix = -1;
    if (c.density) Calc_BVEL_Map(A, spg, cell, code, 1, 1, 1, "K+1", c.dmax, 0.5f, &volume, &emin, &npix, true);
    else Calc_BVEL_Map(A, spg, cell, code, 1, 1, 1, "K+1", c.dmax, std::nullopt, nullptr, nullptr, nullptr, false);
    ASSERT_FALSE(BVS_Error_State.error) << BVS_Error_State.message;
    EXPECT_EQ(bv_test::file_lines(code + ".map"), bv_test::golden_lines(c.golden));
  }
}

TEST_F(Bvel_Map, AbsentSpeciesIsNamedAndTheGridFreed) {
  rt::Array<float, 3> grid;
  grid.allocate(2, 2, 2);
  Calc_BVEL_Map(A, spg, cell, code, 1, 1, 1, "LI+1", 6.0f, std::nullopt, nullptr, nullptr, nullptr, true, &grid);
  EXPECT_TRUE(BVS_Error_State.error);
  EXPECT_EQ(rt::trim(BVS_Error_State.message), "The point atom LI+1 is not in the Species Table");
  EXPECT_FALSE(grid.allocated());
  EXPECT_FALSE(fs::exists(code + ".map"));
  float e = 7.0f;
  Reset_BVS_Error();
  BVEL_Point_Energy(A, spg, cell, 0, 0, 0, "LI+1", 6.0f, e);
  EXPECT_EQ(e, 7.0f);
}

}  // namespace
}  // namespace zorl
