// Ewald point-charge energy: the cubic cases worked in closed form (CsCl
// arrangement and rock salt), zero and doubled charges, no sites, and three
// ionic structures and a cell taller than the real-space cut-off against pymatgen's EwaldSummation (committed reference
// written by scripts/references/make-bond-valence-pymatgen-reference).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/bondvalence/zorl_bvs_energy_calc.h"
#include "crystlib/metrics/zorl_crystal_metrics.h"

namespace zorl {
namespace {

struct Site {
  float x, y, z, q;
};

double energy_of(const RealVec3& lengths, const RealVec3& angles, const std::vector<Site>& sites, float scale = 1.0f) {
  CELL_TYPE cell;
  Cell_Metrics_Setup(lengths, angles, cell);
  ATOMS_CELL_TYPE s;
  const int32_t n = static_cast<int32_t>(sites.size());
  s.Cell_Atom_Count = n;
  s.Cell_Coords.allocate(3, std::max(n, 1));
  s.Cell_Charges.allocate(std::max(n, 1));
  for (int32_t i = 1; i <= n; ++i) {
    const Site& t = sites[static_cast<size_t>(i - 1)];
    s.Cell_Coords(1, i) = t.x;
    s.Cell_Coords(2, i) = t.y;
    s.Cell_Coords(3, i) = t.z;
    s.Cell_Charges(i) = t.q * scale;
  }
  double e = 99.0;
  Ewald_Energy(cell.Cr_Orth_cel, cell.Volume, s, e);
  return e;
}

const RealVec3 Right{90.0f, 90.0f, 90.0f};

std::vector<Site> rock_salt() {
  return {{0, 0, 0, 1},     {0.5f, 0.5f, 0, 1}, {0.5f, 0, 0.5f, 1}, {0, 0.5f, 0.5f, 1},
          {0.5f, 0, 0, -1}, {0, 0.5f, 0, -1},   {0, 0, 0.5f, -1},   {0.5f, 0.5f, 0.5f, -1}};
}

TEST(Ewald_Energy, CubicArrangementsOfTheirMadelungEnergies) {
  const std::vector<Site> cscl = {{0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, -1}};
  EXPECT_NEAR(energy_of({4.0f, 4.0f, 4.0f}, Right, cscl), -3.6636, 5.0e-5);
  EXPECT_NEAR(energy_of({5.64f, 5.64f, 5.64f}, Right, rock_salt()), -4.4618, 5.0e-5);
  // Zero charges give nothing, doubled charges four times the energy.
  EXPECT_EQ(energy_of({5.64f, 5.64f, 5.64f}, Right, rock_salt(), 0.0f), 0.0);
  EXPECT_NEAR(energy_of({5.64f, 5.64f, 5.64f}, Right, rock_salt(), 2.0f), 4.0 * -4.4618, 4.0 * 5.0e-5);
  // No sites: 0 (no division by the count).
  EXPECT_EQ(energy_of({5.64f, 5.64f, 5.64f}, Right, {}), 0.0);
}

TEST(Ewald_Energy, IonicStructuresAgainstPymatgen) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/pymatgen_ewald.txt");
  ASSERT_TRUE(in) << "pymatgen_ewald.txt";
  std::string line;
  int structures = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream head(line);
    std::string name;
    RealVec3 lengths{}, angles{};
    int n = 0;
    double want = 0;
    head >> name >> lengths(1) >> lengths(2) >> lengths(3) >> angles(1) >> angles(2) >> angles(3) >> n >> want;
    std::vector<Site> sites;
    for (int i = 0; i < n && std::getline(in, line); ++i) {
      std::istringstream w(line);
      Site s{};
      w >> s.x >> s.y >> s.z >> s.q;
      sites.push_back(s);
    }
    ASSERT_EQ(static_cast<int>(sites.size()), n) << name;
    EXPECT_NEAR(energy_of(lengths, angles, sites), want, 1.0e-3) << name;
    ++structures;
  }
  EXPECT_EQ(structures, 4);
}

}  // namespace
}  // namespace zorl
