// Bond-valence sum map of a Na+ test ion in rock salt (a 5.70 A, the Na-Cl
// pair derived, d0 from the table): the sums at the grid points against a
// sum made here, the accepted points and volume with a tolerance, the
// favourable positions (list frozen after ndimx entries, a candidate
// replaced within 0.8 A only by a smaller deviation) without one, the
// map file's lines, the binary grid read back, a 1 x 1 x 1 grid and the
// errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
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

class Bvs_Map : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_BVS_Error();
    dir = fs::temp_directory_path() / ("zorl_bvsmap_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Set_SpaceGroup("F m -3 m", spg);
    Cell_Metrics_Setup(RealVec3{5.70f, 5.70f, 5.70f}, RealVec3{90, 90, 90}, cell);
    Allocate_Atoms_Conf_List(2, A);
    const char* labels[2] = {"Na", "Cl"};
    for (int32_t i = 1; i <= 2; ++i) {
      ATOM_TYPE& a = A.Atom(i);
      a.Label = rt::fit(labels[i - 1], 20);
      a.Chem_Symbol = rt::fit(labels[i - 1], 2);
      a.Form_Symbol = i == 1 ? "NA+1" : "CL-1";
      a.Charge = i == 1 ? 1.0f : -1.0f;
      a.Mult = 4;
      a.Occ = 1.0f;
      a.Biso = 1.0f;
      a.X = i == 1 ? RealVec3{0, 0, 0} : RealVec3{0.5f, 0.5f, 0.5f};
    }
    A.N_Atoms = 2;
    Set_Species_List(A);
    // The maps below are laid out for a derived Na-Cl pair (d0 2.2107 by the
    // 1991 rule, B0 0.37); the built-in table now holds the published row.
    Set_BVS_Table(A, std::nullopt, {}, false, [] {
      Fill_BVS_Param_Table();
      BVS_PARAM_TYPE& na = BVS_Param_Table(BVS_Param_Index("NA+1"));
      const int cl = BV_Anion_Index("CL-1");
      na.R0(cl) = 2.2107f;
      na.B(cl) = 0.37f;
      na.Ref_Index(cl) = std::nullopt;
      na.Derived(cl) = true;
    });
    ASSERT_FALSE(BVS_Error_State.error) << BVS_Error_State.message;
    code = (dir / "nacl").string();
  }
  void TearDown() override {
    fs::remove_all(dir);
    reset_bond_valence_data();
  }
  std::vector<std::string> map_lines() const { return bv_test::file_lines(code + ".map"); }
  // The grid values of "<code>_bvs.pgrid": n1 n2 n3 at byte 162, values
  // from byte 202.
  std::vector<float> pgrid(int32_t& n1) const {
    std::ifstream in(code + "_bvs.pgrid", std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int32_t n[4] = {};
    std::memcpy(n, b.data() + 162, sizeof n);
    n1 = n[0];
    std::vector<float> v(static_cast<size_t>(n[3]));
    std::memcpy(v.data(), b.data() + 202, v.size() * sizeof(float));
    return v;
  }
  // Six Cl at a/2 around a Na site, nothing else within Dmax 3.5.
  float na_site_sum() const {
    const int32_t na = A.Atom(1).Index(1), cl = A.Atom(2).Index(1);
    return 6.0f * std::exp((BVS_D0(na, cl) - 2.85f) / BVS_B0(na, cl));
  }
  fs::path dir;
  std::string code;
  SPACE_GROUP_TYPE spg;
  CELL_TYPE cell;
  ATOMS_CONF_LIST_TYPE A;
};

TEST_F(Bvs_Map, AcceptedPointsAndTheirVolumeWithATolerance) {
  float volume = -1.0f;
  Calc_BVS_Map(A, spg, cell, code, 2, 2, 2, "na+1", 3.5f, 0.1f, &volume);
  ASSERT_FALSE(BVS_Error_State.error) << BVS_Error_State.message;
  const float s = na_site_sum();
  ASSERT_LT(std::fabs(s - 1.0f), 0.1f);
  // The four Na sites of the 2 x 2 x 2 grid are accepted; the Cl sites,
  // where the sum is far off, stay 0.
  int32_t n1 = 0;
  const auto g = pgrid(n1);
  ASSERT_EQ(n1, 2);
  ASSERT_EQ(g.size(), 8u);
  const bool na_site[8] = {true, false, false, true, false, true, true, false};  // i fastest
  for (int p = 0; p < 8; ++p) {
    if (na_site[p]) { EXPECT_NEAR(g[static_cast<size_t>(p)], s, 1.0e-4f) << p; }
    else { EXPECT_EQ(g[static_cast<size_t>(p)], 0.0f) << p; }
  }
  EXPECT_NEAR(volume, 4.0f * 2.85f * 2.85f * 2.85f, 1.0e-2f);
  const auto lines = map_lines();
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[0], "BVS Map Calculations using Velkan Program");
  EXPECT_EQ(lines[1], "BVS Map for species NA+1");
  EXPECT_EQ(lines[2], "CELL       5.7000      5.7000      5.7000     90.000  90.000  90.000");
  EXPECT_EQ(lines[3], "SPGR  F m -3 m");
  EXPECT_EQ(lines[4], " => Global distance cutoff:    3.5000 angstroms");
  char available[100];
  std::snprintf(available, sizeof available, "Available volume for ion mobility in the unit cell:%10.4f angstroms^3",
                volume);
  EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(available)), lines.end());
  EXPECT_EQ(lines.end()[-3], "GRID      2     2     2     0     1     0     1     0     1");
  EXPECT_EQ(lines.end()[-2], "DENSITY_MAP");
}

TEST_F(Bvs_Map, FavourablePositionsWithoutATolerance) {
  float volume = -1.0f;
  Calc_BVS_Map(A, spg, cell, code, 2, 2, 2, "NA+1", 3.5f, std::nullopt, &volume);
  ASSERT_FALSE(BVS_Error_State.error) << BVS_Error_State.message;
  EXPECT_EQ(volume, -1.0f);  // not set without a tolerance
  int32_t n1 = 0;
  const auto g = pgrid(n1);
  for (float v : g) EXPECT_GT(v, 0.0f);  // every point keeps its sum
  // Four Na sites qualify; the list holds ndimx = 2 of them, in grid order.
  const auto lines = map_lines();
  auto it = std::find(lines.begin(), lines.end(), "! List ot favourable positions for inserting the species NA+1");
  ASSERT_NE(it, lines.end());
  char want[2][100];
  std::snprintf(want[0], 100, "#   1  Position: (   0.00000   0.00000   0.00000)  Valence: %8.3f", na_site_sum());
  std::snprintf(want[1], 100, "#   2  Position: (   0.50000   0.50000   0.00000)  Valence: %8.3f", na_site_sum());
  EXPECT_EQ(it[1], want[0]);
  EXPECT_EQ(it[2], want[1]);
  EXPECT_EQ(it[3], "! Grid values: ndimx,ndimy,ndimz [0,ndimx-1] [0,ndimy-1] [0,ndimz-1]  ");
}

// Sixteen points along a through a Na site of rock salt: the site and the
// points 0.36 A on either side have deviations below 0.15. The point at
// x = 1/16 lies within 0.8 A of the site and takes its place only with the
// smaller deviation (a = 5.80: 0.056 against 0.069; a = 5.75: 0.127
// against 0.004 leaves the site); the point at x = 15/16 is 5 A from both
// as the distance is measured (no wrapping into the cell) and becomes a
// candidate of its own.
TEST_F(Bvs_Map, CandidatesWithin08AngstromReplacedOnlyByASmallerDeviation) {
  struct Case {
    float a;
    const char* first;   // position x, valence
    const char* second;
  };
  const Case cases[] = {{5.80f, "0.06250   0.00000   0.00000)  Valence:    1.056",
                         "0.93750   0.00000   0.00000)  Valence:    1.056"},
                        {5.75f, "0.00000   0.00000   0.00000)  Valence:    0.996",
                         "0.93750   0.00000   0.00000)  Valence:    1.127"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    Cell_Metrics_Setup(RealVec3{c.a, c.a, c.a}, RealVec3{90, 90, 90}, cell);
    Calc_BVS_Map(A, spg, cell, code, 16, 1, 1, "NA+1", 3.5f);
    ASSERT_FALSE(BVS_Error_State.error) << BVS_Error_State.message;
    const auto lines = map_lines();
    auto it = std::find(lines.begin(), lines.end(), "! List ot favourable positions for inserting the species NA+1");
    ASSERT_NE(it, lines.end());
    // The two candidates in either order (their deviations may tie).
    std::vector<std::string> got = {it[1].substr(5), it[2].substr(5)};
    std::vector<std::string> want = {std::string("  Position: (   ") + c.first,
                                     std::string("  Position: (   ") + c.second};
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(it[3], "! Grid values: ndimx,ndimy,ndimz [0,ndimx-1] [0,ndimy-1] [0,ndimz-1]  ");
  }
}

// The map files of a 1 x 1 x 1 grid whole against golden files laid out by
// gfortran with the map's formats (scripts/references/make-bond-valence-map-golden):
// the favourable position without a tolerance, the volume lines with one.
TEST_F(Bvs_Map, MapFilesAgainstGoldenFiles) {
  float volume = -1.0f;
  Calc_BVS_Map(A, spg, cell, code, 1, 1, 1, "NA+1", 3.5f);
  EXPECT_EQ(map_lines(), bv_test::golden_lines("bvs_map_nacl.map"));
  Calc_BVS_Map(A, spg, cell, code, 1, 1, 1, "NA+1", 3.5f, 0.1f, &volume);
  EXPECT_EQ(map_lines(), bv_test::golden_lines("bvs_map_nacl_delta.map"));
}

TEST_F(Bvs_Map, OnePointGridAndErrors) {
  Calc_BVS_Map(A, spg, cell, code, 1, 1, 1, "NA+1", 3.5f);
  const auto lines = map_lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.end()[-2], "DENSITY_MAP");
  // E14.5 of a value in [1, 10): "   0.ddddd" and the exponent "E+01".
  char want[20];
  std::snprintf(want, sizeof want, "%10.5fE+01", na_site_sum() / 10.0f);
  EXPECT_EQ(lines.back(), want);
  // An empty grid writes nothing; an unknown species is named.
  fs::remove(code + ".map");
  Calc_BVS_Map(A, spg, cell, code, 0, 1, 1, "NA+1", 3.5f);
  EXPECT_FALSE(fs::exists(code + ".map"));
  EXPECT_FALSE(BVS_Error_State.error);
  Calc_BVS_Map(A, spg, cell, code, 1, 1, 1, "LI+1", 3.5f);
  EXPECT_TRUE(BVS_Error_State.error);
  EXPECT_EQ(rt::trim(BVS_Error_State.message), "The point atom LI+1 is not in the Species Table");
  EXPECT_FALSE(fs::exists(code + ".map"));
}

}  // namespace
}  // namespace zorl
