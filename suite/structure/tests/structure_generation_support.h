// Shared set-up of the tests of generated atoms, distances, transformations
// and refinable coordinates: a suite root whose spg folder is the committed
// listings, and the python3-cctbx reference (fixtures/
// structure_generation_reference.txt, written by
// scripts/references/make-structure-generation-reference) with its structures, site
// multiplicities, orbits and brute-force distance lists.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "suite/common/morv_ini.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/space_group_files.h"
#include "suite/structure/tests/structure_test_support.h"

namespace morvelan::test {

struct RefAtom {
  std::string Label;
  Vec3 Xyz{};
  int Multiplicity = 0;
};
struct RefDistance {
  double Dist = 0;
  std::string Label;
  std::array<int, 3> Cell{};
};
struct RefStructure {
  std::string Symbol;
  std::array<double, 6> Cell{};
  std::vector<RefAtom> Atoms;
  std::map<std::string, std::vector<Vec3>> Orbits;  // by label
  std::string Centre;
  double Limit = 0;
  std::vector<RefDistance> Distances;
};

inline const std::map<std::string, RefStructure>& Reference() {
  static const std::map<std::string, RefStructure> ref = [] {
    std::map<std::string, RefStructure> r;
    std::ifstream f(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/structure_generation_reference.txt");
    for (std::string line; std::getline(f, line);) {
      std::istringstream in(line);
      std::string kind, name;
      in >> kind >> name;
      RefStructure& s = r[name];
      if (kind == "structure") {
        in >> s.Symbol;
        for (double& x : s.Cell) in >> x;
      } else if (kind == "atom") {
        RefAtom a;
        in >> a.Label >> a.Xyz[0] >> a.Xyz[1] >> a.Xyz[2] >> a.Multiplicity;
        s.Atoms.push_back(a);
      } else if (kind == "orbit") {
        std::string label;
        int n = 0;
        in >> label >> n;
        std::vector<Vec3>& o = s.Orbits[label];
        for (int k = 0; k < n; ++k) {
          Vec3 p{};
          in >> p[0] >> p[1] >> p[2];
          o.push_back(p);
        }
      } else if (kind == "dist") {
        int n = 0;
        in >> s.Centre >> s.Limit >> n;
      } else if (kind == "d") {
        RefDistance d;
        in >> d.Dist >> d.Label >> d.Cell[0] >> d.Cell[1] >> d.Cell[2];
        s.Distances.push_back(d);
      }
    }
    return r;
  }();
  return ref;
}

// The pool test with a suite root holding the committed space-group listings.
class GeneratedAtomsTest : public StructurePoolTest {
protected:
  void SetUp() override {
    StructurePoolTest::SetUp();
    DistanceState.reset();
    root = std::filesystem::path(dir) / "root";
    std::filesystem::create_directories(root);
    std::filesystem::create_directory_symlink(std::string(MORVELAN_SOURCE_DIR) + "/suite/structure/data/spg",
                                              root / "spg");
    setenv("MORVELAN", root.c_str(), 1);
    ResetSuiteRoot();
    InitMorvIni();
    SpgDirectory();
    ASSERT_FALSE(Reference().empty());
  }
  void TearDown() override {
    unsetenv("MORVELAN");
    ResetSuiteRoot();
    SpgDir.clear();
    DistanceState.reset();
    StructurePoolTest::TearDown();
  }
  // The reference structure in slot s, not yet generated.
  tvzd& Load(const std::string& name, int s = 0) {
    const RefStructure& r = Reference().at(name);
    tvzd& v = vzdp[s];
    ClearVzd(v);
    v.Title = name;
    v.SpaceGroup = r.Symbol;
    v.CellLen = {r.Cell[0], r.Cell[1], r.Cell[2]};
    v.CellAng = {r.Cell[3], r.Cell[4], r.Cell[5]};
    for (const RefAtom& a : r.Atoms) AddAtom(v, a.Label, a.Xyz);
    return v;
  }
  std::filesystem::path root;
};

// An empty P1 structure in a cube of edge a in slot 0 (atoms far from their
// images of the neighbouring cells).
inline tvzd& P1Cube(const std::string& title, double a = 10) {
  tvzd& v = vzdp[0];
  ClearVzd(v);
  v.Title = title;
  v.SpaceGroup = "P1";
  v.CellLen = {a, a, a};
  v.CellAng = {90, 90, 90};
  return v;
}

// Equal modulo whole cells within t on every axis.
inline bool SameSite(const Vec3& a, const Vec3& b, double t = 1e-5) {
  for (size_t k = 0; k < 3; ++k) {
    double d = std::fabs(a[k] - b[k]);
    d -= std::floor(d + 0.5);
    if (std::fabs(d) > t) return false;
  }
  return true;
}

// Whether the unique generated positions of atom i are the reference orbit.
inline ::testing::AssertionResult OrbitIs(const tvzd& v, const tvzdgen& g, int i, const std::vector<Vec3>& orbit) {
  std::vector<Vec3> mine;
  for (int j = 1; j <= v.SymOpCount; ++j)
    if (g.GenDup[PairIndex(v.SymOpCount, i, j)] == 0) mine.push_back(g.GenFrac[PairIndex(v.SymOpCount, i, j)]);
  if (mine.size() != orbit.size())
    return ::testing::AssertionFailure() << "atom " << i << ": " << mine.size() << " positions, reference "
                                         << orbit.size();
  for (const Vec3& p : orbit) {
    bool found = false;
    for (const Vec3& q : mine) found = found || SameSite(p, q);
    if (!found)
      return ::testing::AssertionFailure() << "atom " << i << ": no position at " << p[0] << " " << p[1] << " "
                                           << p[2];
  }
  return ::testing::AssertionSuccess();
}

}  // namespace morvelan::test
