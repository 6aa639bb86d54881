// Generated atoms: multiplicities and orbits against python3-cctbx, Wyckoff
// letters, the
// duplicate tolerance across the cell edge, removal of equivalent atoms, the
// atom limit; the distance search against a brute-force search over cells
// (both in fixtures/structure_generation_reference.txt), its capacities,
// limits, charge rule and angles; the distance and angle formulas, sorting
// and the list predicates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/cif_reader.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/structure_chemistry.h"
#include "suite/structure/vasp_box_jana.h"
#include "suite/structure/vzd_file.h"
#include "suite/structure/vze_file.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/tests/structure_generation_support.h"
#include "suite/structure/wyckoff_letters.h"

using namespace morvelan;
using namespace morvelan::test;

namespace {

class Generated : public GeneratedAtomsTest {};

TEST_F(Generated, MultiplicitiesAndOrbitsMatchCctbx) {
  // The Wyckoff letters of the International Tables for these sites.
  const std::map<std::string, std::string> letters = {
      {"rocksalt Na1", "4a"},  {"rocksalt Cl1", "4b"}, {"rutile Ti1", "2a"},    {"rutile O1", "4f"},
      {"spinel2 Mg1", "8a"},   {"spinel2 Al1", "16d"}, {"spinel2 O1", "32e"},   {"spinel1 Mg1", "8a"},
      {"spinel1 Al1", "16d"},  {"spinel1 O1", "32e"},  {"corundum Al1", "12c"}, {"corundum O1", "18e"},
      {"p21c C1", "4e"},       {"p21c N1", "2a"},      {"p21c O1", "2d"},       {"triclinic Si1", "2i"},
      {"triclinic O1", "2i"},  {"triclinic O2", "2i"}};
  for (const char* name : {"rocksalt", "rutile", "spinel2", "spinel1", "corundum", "p21c", "triclinic"}) {
    SCOPED_TRACE(name);
    const RefStructure& r = Reference().at(name);
    tvzd& v = Load(name);
    ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
    ASSERT_EQ(v.AtomCount, static_cast<int>(r.Atoms.size()));
    for (int i = 1; i <= v.AtomCount; ++i) {
      const RefAtom& a = r.Atoms[static_cast<size_t>(i - 1)];
      EXPECT_EQ(v.Multiplicity[i], a.Multiplicity) << a.Label;
      EXPECT_EQ(v.Wyckoff[i].str(), letters.at(std::string(name) + " " + a.Label)) << a.Label;
      EXPECT_TRUE(OrbitIs(v, vzdgen(), i, r.Orbits.at(a.Label)));
      EXPECT_NEAR(v.SiteOcc[i], double(a.Multiplicity) / v.SymOpCount, 1e-12) << a.Label;
    }
  }
}

TEST_F(Generated, WyckoffTextKeptOnlyWhenItHoldsTheMultiplicity) {
  const struct {
    const char* given;
    const char* expected;
  } cases[] = {{"4a", "4a"}, {"4b", "4b"}, {"8a", "4a"}, {"", "4a"}, {"4-", "4a"}, {"a", "4a"}};
  for (const auto& c : cases) {
    tvzd& v = Load("rocksalt");
    v.Wyckoff[1] = c.given;
    ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
    EXPECT_EQ(v.Wyckoff[1].str(), c.expected) << c.given;
  }
}

TEST_F(Generated, WyckoffLettersOfEveryTableRowAndSetting) {
  // Every row's representatives are read and take their own points (a free
  // parameter at a general value), and every row names a committed listing.
  for (const WyckoffRow& r : WyckoffRows()) {
    SCOPED_TRACE(r.Stem);
    EXPECT_EQ(WyckoffRowOf(r.Stem), &r);
    bool listed = false;
    for (const auto& e : std::filesystem::directory_iterator(std::string(MORVELAN_TEST_SOURCE_DIR) + "/../data/spg"))
      listed = listed || UpperCase(e.path().stem().string()) == r.Stem;
    EXPECT_TRUE(listed);
    for (const char* p : r.Positions) {
      Op34 op{};
      EXPECT_TRUE(CifOperatorFromText(p, op)) << p;
    }
  }
  EXPECT_EQ(WyckoffRowOf("Fm3m.spg"), WyckoffRowOf("Fm-3m"));
  EXPECT_EQ(WyckoffRowOf("Pbnm.spg"), nullptr);
  // Silicon in both origins, calcite's sites, a free parameter at a value of
  // more symmetry (x,x,x at 0 is 8a), and a setting the table lacks.
  const struct {
    const char* group;
    Vec3 at;
    const char* expected;
  } cases[] = {{"Fd-3mS", {0, 0, 0}, "8a"},      {"Fd-3m", {0.125, 0.125, 0.125}, "8a"},
               {"Fd-3m", {0.375, 0.375, 0.375}, "8b"}, {"Fd-3mS", {0, 0, 0.0}, "8a"},
               {"R-3c", {0, 0, 0}, "6b"},        {"R-3c", {0, 0, 0.25}, "6a"},
               {"R-3c", {0.2578, 0, 0.25}, "18e"}, {"R-3c", {0.1, 0.2, 0.3}, "36f"},
               {"Pbnm", {0.1, 0.2, 0.25}, "4-"}};
  for (const auto& c : cases) {
    tvzd& v = vzdp[0];
    ClearVzd(v);
    v.SpaceGroup = c.group;
    v.CellLen = {5, 5, 13};
    v.CellAng = {90, 90, std::string(c.group)[0] == 'R' ? 120.0 : 90.0};
    if (std::string(c.group)[0] == 'F') v.CellLen = {5.43, 5.43, 5.43};
    AddAtom(v, "X1", c.at);
    ASSERT_TRUE(GenerateNeighbours(v, vzdgen())) << c.group;
    EXPECT_EQ(v.Wyckoff[1].str(), c.expected) << c.group << " " << c.at[0] << " " << c.at[2];
  }
}

TEST_F(Generated, PositionsWithinFiveHundredThousandthsAcrossTheCellEdgeAreOne) {
  // Two operators: the identity and a translation along x. 0.99998 moved by
  // 0.00003 is 0.00001, the same position; moved by 0.00007 it is not.
  const struct {
    double t;
    int multiplicity;
  } cases[] = {{0.00003, 1}, {0.00007, 2}, {-0.00004, 1}, {0.5, 2}};
  for (const auto& c : cases) {
    tvzd& v = vzdp[0];
    ClearVzd(v);
    v.SymOpCount = 2;
    v.SymOp[1] = Op34{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    v.SymOp[2] = Op34{{{1, 0, 0, c.t}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    AddAtom(v, "O1", {0.99998, 0.5, 0.5});
    RegenerateAtoms(v, vzdgen(), {0, 0, 0});
    EXPECT_EQ(v.Multiplicity[1], c.multiplicity) << c.t;
    EXPECT_EQ(vzdgen().GenDup[2], c.multiplicity == 1 ? 1 : 0) << c.t;
  }
}

TEST_F(Generated, CentringPartnersOfAnFCentredAtom) {
  tvzd& v = Load("rocksalt");
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  const tvzdgen& g = vzdgen();
  const int n = v.SymOpCount;
  // Every unique position of Na is marked; a mark +k or -k names a unique
  // position that differs from it by a centring vector of F.
  for (int j = 1; j <= n; ++j) {
    const int c = g.GenCentring[PairIndex(n, 1, j)];
    if (g.GenDup[PairIndex(n, 1, j)] != 0) {
      EXPECT_EQ(c, 0);
      continue;
    }
    ASSERT_NE(c, 0) << j;
    const int k = std::abs(c);
    EXPECT_EQ(g.GenDup[PairIndex(n, 1, k)], 0);
    EXPECT_EQ(c > 0, k > j) << j;
    Vec3 d{};
    for (size_t a = 0; a < 3; ++a) d[a] = std::fabs(g.GenFrac[PairIndex(n, 1, j)][a] - g.GenFrac[PairIndex(n, 1, k)][a]);
    std::sort(d.begin(), d.end());
    EXPECT_NEAR(d[0], 0, 1e-9);
    EXPECT_NEAR(d[1], 0.5, 1e-9);
    EXPECT_NEAR(d[2], 0.5, 1e-9);
  }
  // One position in four is not a centring copy: the primitive cell's share.
  int kept = 0;
  for (int j = 1; j <= n; ++j)
    if (g.GenDup[PairIndex(n, 1, j)] == 0 && g.GenCentring[PairIndex(n, 1, j)] >= 0) ++kept;
  EXPECT_EQ(kept * 4, v.Multiplicity[1]);
  // P-1 has no centring.
  tvzd& t = Load("triclinic");
  ASSERT_TRUE(GenerateNeighbours(t, vzdgen()));
  for (int p = 1; p <= t.AtomCount * t.SymOpCount; ++p) EXPECT_EQ(vzdgen().GenCentring[p], 0);
}

TEST_F(Generated, EquivalentAtomIsRemovedAndItsSiteOccupancyAdded) {
  tvzd& v = Load("triclinic");
  // O3 is the inversion image of O1 (operator 2 of P-1); N1 the image of O2
  // but another element: it stays, linked to O2.
  AddAtom(v, "O3", {0.65, 0.9, 0.2});
  AddAtom(v, "N1", {0.3, 0.4, 0.85});
  v.FormulaUnits = 1;  // site fractions given
  for (int i = 1; i <= v.AtomCount; ++i) v.SiteOcc[i] = 0.5;
  v.SiteOcc[4] = 0.25;
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  EXPECT_EQ(PendingMessages(), (std::vector<std::string>{"Equivalent atoms to be removed:", "4:O3  ,2 = O1  "}));
  ASSERT_EQ(v.AtomCount, 4);
  EXPECT_EQ(v.Label[4].str(), "N1  ");
  EXPECT_DOUBLE_EQ(v.SiteOcc[2], 0.75);
  EXPECT_EQ(v.SiteLink[4], 3);
  EXPECT_EQ(v.SiteCount, 3);
  // The generated positions of N1 moved down with it.
  EXPECT_TRUE(SameSite(vzdgen().GenFrac[PairIndex(2, 4, 1)], {0.3, 0.4, 0.85}));
}

TEST_F(Generated, AtomsTimesOperatorsBeyondTheCapacityAreRefused) {
  tvzd& v = Load("rocksalt");
  v.AtomCount = 0;
  for (int i = 1; i <= 201; ++i) AddAtom(v, "O" + std::to_string(i), {0.001 * i, 0.13, 0.27});
  EXPECT_FALSE(GenerateNeighbours(v, vzdgen()));
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{v.GroupShortName.str() +
                                                        ": Too many atoms*eq.positions (201*192=38592), maximum is 38400"});
  EXPECT_EQ(v.GroupShortName.str(), "Fm-3m");
}

TEST_F(Generated, EmptyStructureGivesFalse) {
  EXPECT_FALSE(GenerateNeighbours(vzdp[0], vzdgen()));
  EXPECT_TRUE(PendingMessages().empty());
}

// ------------------------------------------------------------ distances

using Found = std::tuple<double, std::string, int, int, int>;

std::vector<Found> FoundDistances(const tvzd& v) {
  std::vector<Found> r;
  for (int i = 1; i <= DistanceState.DistCount; ++i) {
    const TDistEntry& e = DistanceState.DistList[i];
    r.emplace_back(e.Dist, TrimRightSpaces(v.Label[e.Neighbour].str()), e.Cell[0], e.Cell[1], e.Cell[2]);
  }
  return r;
}

TEST_F(Generated, DistancesMatchABruteForceSearch) {
  for (const char* name : {"rutile", "triclinic"}) {
    SCOPED_TRACE(name);
    const RefStructure& r = Reference().at(name);
    tvzd& v = Load(name);
    ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
    int centre = 0;
    for (int i = 1; i <= v.AtomCount; ++i)
      if (TrimRightSpaces(v.Label[i].str()) == r.Centre) centre = i;
    int status = -1;
    CellWindow window{};
    // 41 neighbours of the triclinic Si1 give more than 500 angles: none asked for
    const bool angles = std::string(name) == "rutile";
    CalcDistances(v, vzdgen(), centre, 0, r.Limit, false, 0, angles, status, true, window, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(DistanceState.AngleCount, angles ? 28 : 0);
    EXPECT_EQ(DistanceState.GenWindow, (std::array<int32_t, 3>{0, 0, 0}));
    ASSERT_EQ(DistanceState.DistCount, static_cast<int>(r.Distances.size()));
    // sorted by distance
    for (int i = 2; i <= DistanceState.DistCount; ++i)
      EXPECT_LE(DistanceState.DistList[i - 1].Dist, DistanceState.DistList[i].Dist);
    std::vector<Found> mine = FoundDistances(v);
    std::sort(mine.begin(), mine.end());
    for (size_t k = 0; k < mine.size(); ++k) {
      const RefDistance& d = r.Distances[k];
      EXPECT_NEAR(std::get<0>(mine[k]), d.Dist, 1.01e-6) << k;
      EXPECT_EQ(std::get<1>(mine[k]), d.Label) << k;
      EXPECT_EQ((std::array<int, 3>{std::get<2>(mine[k]), std::get<3>(mine[k]), std::get<4>(mine[k])}), d.Cell) << k;
    }
    for (int i = 1; i <= DistanceState.DistCount; ++i) {
      const TDistEntry& e = DistanceState.DistList[i];
      EXPECT_EQ(e.CellText.str(), FormatText("%2d%2d%2d", e.Cell[0], e.Cell[1], e.Cell[2]));
      EXPECT_EQ(e.Central, centre);
    }
  }
}

TEST_F(Generated, WithoutTheSphereWindowOnlyTheHomeCellIsSearched) {
  tvzd& v = Load("rutile");
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  int status = -1;
  CellWindow window{9, 9, 9, 9, 9, 9};
  CalcDistances(v, vzdgen(), 1, 0, 3.0, false, 0, false, status, false, window, 0);
  EXPECT_EQ(window, (CellWindow{0, 0, 0, 0, 0, 0}));
  ASSERT_EQ(DistanceState.DistCount, 1);  // the apical O in the home cell
  EXPECT_NEAR(DistanceState.DistList[1].Dist, 1.980775, 1e-6);
}

// Cells damaged in one number: a lattice vector with a component of 1E30
// (the other axes lose their digits beside it, so the fractional coordinates
// of a sphere of 3 A run to 1E11; the VASP reader now refuses such a file,
// so the cell is set from the vectors after the read) and a cell of 1E-4 A
// that the limit spans millions of times. The search visits at most MaxWindowReach cells along an
// axis and says so, instead of a window no int holds or a search of hours.
TEST_F(Generated, DamagedCellsBoundTheDistanceSearch) {
  const struct {
    const char* file;
    const char* text;
  } cases[] = {
      {"huge.vaspin", "t\n 4.99\n 0.57735027 0 1.13971276\n -0.28867513 0.5 1.13971276\n"
                      " -0.28867513 -0.5 1.13971276\n Ca C O\n 2 2 6\nDirect\n 0 0 0\n 0.5 0.5 0.5\n"
                      " 0.25 0.25 0.25\n 0.75 0.75 0.75\n 0.5078 0.9922 0.25\n 0.25 0.5078 0.9922\n"
                      " 0.9922 0.25 0.5078\n 0.4922 0.0078 0.75\n 0.75 0.4922 0.0078\n 0.0078 0.75 0.4922\n"},
      {"tiny.vaspin", "t\n 1.0\n 0.0001 0 0\n 0 0.002 0\n 0 0 0.03\n Ca F\n 1 1\nDirect\n 0 0 0\n 0.5 0.5 0.5\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Write(c.file, c.text);
    tvzd& v = vzdp[0];
    ASSERT_EQ(ReadVasp(Path(c.file), v), 0);
    if (std::string(c.file) == "huge.vaspin") {
      const Mat3 damaged = {{{4.99 * 0.57735027, 0, 4.99 * 1.13971276},
                             {4.99 * -0.28867513, 4.99 * -1E30, 4.99 * 1.13971276},
                             {4.99 * -0.28867513, 4.99 * -0.5, 4.99 * 1.13971276}}};
      CellFromVectors(v, damaged, Mat3{});
    }
    ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
    ClearMessages();
    int stopped = 0;
    for (int atom = 1; atom <= v.AtomCount; ++atom) {
      int status = 0;
      CellWindow window{};
      CalcDistances(v, vzdgen(), atom, 0, 3.0, false, 0, false, status, true, window, 0);
      stopped += status;
      for (int w : window) EXPECT_LE(std::abs(w), MaxWindowReach) << atom;
    }
    EXPECT_GT(stopped, 0);
    EXPECT_TRUE(HasMessage(FormatText("Distance limit 3.00 A reaches beyond %d cells: the search stops there",
                                      MaxWindowReach)));
  }
}

// An occupancy of 1E30 (or a Jana site occupancy of 3E38) is larger than
// any 64-bit integer: the occupancies are divided by it, as every occupancy
// above 2 is, and stay numbers, as do the formula and its charge.
TEST_F(Generated, OccupancyBeyondTheIntegersIsDividedByItself) {
  Write("j.m50", "title\nncomp 1\ncell 5 5 5 90 90 90\nspgroup P1\nlambda 1.54\n");
  const struct {
    const char* file;
    const char* text;
    double occupancy;
  } cases[] = {
      {"o.vze", "t\n 5 5 5 90 90 90\nP1 1\nBa 0 0 0 1E30 2\nF 0.5 0.5 0.5 1 -1\n", 1e30},
      {"j.m40", "  2  0\na\nb\nc\nd\nBa1  1  1  3E38 0 0 0\n0.01\nF1  1  1  1 0.5 0.5 0.5\n0.01\n", 3e38},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Write(c.file, c.text);
    tvzd& v = vzdp[0];
    std::string name = Path(c.file);
    int component = 0;
    ASSERT_EQ(std::string(c.file) == "o.vze" ? ReadVze(name, v) : ReadJana(name, v, component), 0);
    ClearMessages();
    ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
    ASSERT_EQ(v.AtomCount, 2);
    EXPECT_EQ(v.Occupancy[1], 1);
    EXPECT_EQ(v.Occupancy[2], 0);
    EXPECT_TRUE(std::isfinite(CalcFormulaCharge(v)));
    EXPECT_EQ(v.Formula.str().find("INF"), std::string::npos) << v.Formula.str();
    EXPECT_EQ(PendingMessages(), std::vector<std::string>{FormatText("Occupation divided by %1.0f", c.occupancy)});
  }
}

// A Jana atom whose kind (1 isotropic, 2 anisotropic) is damaged into 1E30
// is refused with its line, not cast into an int.
TEST_F(Generated, JanaAtomOfADamagedKind) {
  Write("k.m50", "title\nncomp 1\ncell 5 5 5 90 90 90\nspgroup P1\nlambda 1.54\n");
  Write("k.m40", "  1  0\na\nb\nc\nd\nC1  1  1E30  0.5 0.1 0.2 0.3\n0.01\n");
  int component = 0;
  ClearMessages();
  ASSERT_EQ(ReadJana(Path("k.m40"), vzdp[1], component), 2);
  EXPECT_EQ(PendingMessages(),
            std::vector<std::string>{Path("k.m40") + ": ERROR line 6: C1 1 1E30 0.5 0.1 0.2 0.3: atom 1 of 1: 1E30 is no "
                                                     "whole number"});
  ClearMessages();
}

// A P1 structure in a 10 A cube with the central atom Na1 at the cube's
// centre and the given neighbours (label, position, charge).
struct Neighbour {
  const char* label;
  Vec3 xyz;
  double charge;
};
tvzd& CubeWith(const std::vector<Neighbour>& atoms, const Vec3& centre = {0.5, 0.5, 0.5}) {
  tvzd& v = P1Cube("cube");
  AddAtom(v, "Na1", centre, 1, 1);
  for (const Neighbour& a : atoms) AddAtom(v, a.label, a.xyz, 1, a.charge);
  return v;
}

TEST_F(Generated, DistanceListCapacity) {
  // Neighbours on a grid of 1 A around the centre, all within 3 A.
  std::vector<Vec3> grid;
  for (int i = -2; i <= 2; ++i)
    for (int j = -2; j <= 2; ++j)
      for (int k = -2; k <= 2; ++k)
        if (i * i + j * j + k * k != 0 && i * i + j * j + k * k <= 9)
          grid.push_back({0.5 + 0.1 * i, 0.5 + 0.1 * j, 0.5 + 0.1 * k});
  ASSERT_GE(grid.size(), 101u);
  const struct {
    int neighbours;
    bool angles;
    int status, distCount, angleCount;
    std::vector<std::string> messages;
  } cases[] = {
      {100, false, 0, 100, 0, {}},
      {101, true, 1, 100, 0, {"Too many distances, maximum is 100"}},
      {40, true, 1, 40, 500, {"Too many angles, maximum is 500"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.neighbours);
    ClearMessages();
    std::vector<std::string> labels;
    std::vector<Neighbour> atoms;
    for (int n = 0; n < c.neighbours; ++n) labels.push_back("O" + std::to_string(n + 1));
    for (int n = 0; n < c.neighbours; ++n) atoms.push_back({labels[static_cast<size_t>(n)].c_str(), grid[static_cast<size_t>(n)], -2});
    tvzd& v = CubeWith(atoms);
    ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
    int status = -1;
    CellWindow window{};
    CalcDistances(v, vzdgen(), 1, 0, 3.0, false, 1, c.angles, status, true, window, 0);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(DistanceState.DistCount, c.distCount);
    EXPECT_EQ(DistanceState.AngleCount, c.angleCount);
    EXPECT_EQ(PendingMessages(), c.messages);
  }
}

TEST_F(Generated, LimitFactorAndMinimumDistance) {
  Options.MinDistance = 0.5;
  tvzd& v = CubeWith({{"O1", {0.75020, 0.5, 0.5}, -2},   // 2.5020 A: within 1.001 x 2.5
                      {"O2", {0.5, 0.75026, 0.5}, -2},   // 2.5026 A: beyond
                      {"O3", {0.5, 0.5, 0.549}, -2},     // 0.49 A: not beyond MinDistance
                      {"O4", {0.5, 0.5, 0.2}, -2}});     // 3 A
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  int status = -1;
  CellWindow window{};
  CalcDistances(v, vzdgen(), 1, 0, 2.5, false, 0, false, status, true, window, 0);
  ASSERT_EQ(DistanceState.DistCount, 1);
  EXPECT_EQ(DistanceState.DistList[1].Neighbour, 2);
  EXPECT_NEAR(DistanceState.DistList[1].Dist, 2.502, 1e-9);
}

TEST_F(Generated, CationAnionRule) {
  const std::vector<Neighbour> atoms = {{"Na2", {0.7, 0.5, 0.5}, 1}, {"Cl1", {0.5, 0.75, 0.5}, -1},
                                        {"Ar1", {0.5, 0.5, 0.72}, 0}};
  const struct {
    int cationAnionOnly, candidates;
    std::vector<int> neighbours;  // sorted by distance
  } cases[] = {
      {1, 0, {4, 3}},     // Na2 skipped; Ar1 (charge 0) is everyone's neighbour
      {0, 0, {2, 4, 3}},  // all
      {1, 2, {2}},        // a single atom asked for is found whatever its charge
      {1, -11, {2}},      // so is an element (sodium; Na1 itself is at 0 A)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.candidates);
    tvzd& v = CubeWith(atoms);
    ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
    int status = -1;
    CellWindow window{};
    CalcDistances(v, vzdgen(), 1, 0, 3.0, false, c.cationAnionOnly, false, status, true, window, c.candidates);
    std::vector<int> found;
    for (int i = 1; i <= DistanceState.DistCount; ++i) found.push_back(DistanceState.DistList[i].Neighbour);
    EXPECT_EQ(found, c.neighbours);
  }
}

TEST_F(Generated, AnglesBetweenNeighbours) {
  tvzd& v = CubeWith({{"O1", {0.7, 0.5, 0.5}, -2},
                      {"O2", {0.3, 0.5, 0.5}, -2},
                      {"O3", {0.5, 0.7, 0.5}, -2},
                      {"O4", {0.75, 0.5002, 0.5}, -2}});  // 0.046 degrees from O1 seen from Na1
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  int status = -1;
  CellWindow window{};
  CalcDistances(v, vzdgen(), 1, 0, 3.0, false, 1, true, status, true, window, 0);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(DistanceState.DistCount, 4);
  ASSERT_EQ(DistanceState.AngleCount, 5);  // 6 pairs, O1-O4 left out
  std::vector<double> angles;
  for (int i = 1; i <= DistanceState.AngleCount; ++i) angles.push_back(DistanceState.AngleList[i].Angle);
  EXPECT_TRUE(std::is_sorted(angles.begin(), angles.end()));
  EXPECT_LT(angles[0], 90);  // O3-Na1-O4
  EXPECT_NEAR(angles[1], 90, 1e-9);
  EXPECT_NEAR(angles[2], 90, 1e-9);
  EXPECT_NEAR(angles[4], 180, 1e-9);  // O1-Na1-O2
  for (double a : angles) EXPECT_GT(a, 0.1);
  // Cross-check one entry through AtomTripleAngle.
  const TAngleEntry& last = DistanceState.AngleList[5];
  const TDistEntry &a = DistanceState.DistList[last.Dist1], &b = DistanceState.DistList[last.Dist2];
  EXPECT_NEAR(AtomTripleAngle(v, vzdgen(), 1, 1, a.Neighbour, a.Oper, b.Neighbour, b.Oper, {0, 0, 0}, {0, 0, 0}), 180,
              1e-9);
}

TEST_F(Generated, EqualDistancesSortByNeighbourWhateverTheCellOrder) {
  // Seen from Na1 at x = 0.9, O1 (x = 0.1) lies in the next cell and O2
  // (x = 0.7) in the home cell, both 2 A away: the search meets O2 first.
  for (int mode : {1, 2}) {
    Options.SortDistances = mode;
    tvzd& v = CubeWith({{"O1", {0.1, 0.5, 0.5}, -2}, {"O2", {0.7, 0.5, 0.5}, -2}}, {0.9, 0.5, 0.5});
    ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
    int status = -1;
    CellWindow window{};
    CalcDistances(v, vzdgen(), 1, 0, 2.5, false, 1, false, status, true, window, 0);
    ASSERT_EQ(DistanceState.DistCount, 2);
    EXPECT_EQ(DistanceState.DistList[1].Neighbour, 2);
    EXPECT_EQ(DistanceState.DistList[1].Cell, (std::array<int32_t, 3>{1, 0, 0}));
    EXPECT_EQ(DistanceState.DistList[1].CellText.str(), " 1 0 0");
    EXPECT_EQ(DistanceState.DistList[2].Neighbour, 3);
    EXPECT_NEAR(AtomPairDistance(v, vzdgen(), 1, 1, 2, 1, {1, 0, 0}), 2, 1e-9);
  }
}

TEST(DistanceFormulas, HandCases) {
  EXPECT_NEAR(DistanceEsd({1, 0, 0}, {0, 0, 0}, {0.01, 0.02, 0.03}, {0.04, 0, 0}), std::sqrt(17e-4), 1e-15);
  EXPECT_NEAR(DistanceEsd({3, 4, 0}, {0, 0, 0}, {0.1, 0.1, 0}, {0, 0, 0}), 0.1, 1e-15);
  EXPECT_EQ(DistanceEsd({1, 1, 1}, {1, 1, 1}, {0.1, 0.1, 0.1}, {0.1, 0.1, 0.1}), 0);
  EXPECT_NEAR(VectorAngle({0, 0, 0}, {1, 0, 0}, {-2, 0, 0}), 180, 1e-12);
  EXPECT_NEAR(VectorAngle({1, 1, 1}, {2, 1, 1}, {1, 3, 1}), 90, 1e-12);
  EXPECT_EQ(VectorAngle({1, 1, 1}, {1, 1, 1}, {2, 1, 1}), 0);
  const double deg = 180 / 3.14159265358979323846;
  EXPECT_NEAR(AngleEsd({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0.02, 0}, {0.01, 0, 0}, {0, 0, 0}),
              std::sqrt(1e-4 + 4e-4) * deg, 1e-12);
  EXPECT_NEAR(AngleEsd({0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0.03}),
              0.03 * std::sqrt(5.0) / 2 * deg, 1e-12);
  EXPECT_NEAR(Distance3({1, 2, 3}, {4, 6, 3}), 5, 1e-15);
  EXPECT_TRUE(IsZeroIntVector3({0, 0, 0}));
  EXPECT_FALSE(IsZeroIntVector3({0, 0, -1}));
  EXPECT_EQ(PairIndex(4, 3, 2), 10);
}

TEST(DistancePredicates, ConsecutiveEntries) {
  DistanceState.reset();
  Options.reset();
  const struct {
    int neighbour;
    double dist;
  } rows[] = {{2, 1.9}, {2, 1.90009}, {3, 1.90009}, {3, 1.95}, {3, 2.1}};
  for (const auto& r : rows) {
    TDistEntry& e = DistanceState.DistList[++DistanceState.DistCount];
    e.Neighbour = r.neighbour;
    e.Dist = r.dist;
  }
  EXPECT_TRUE(SameDistanceAsNext(1));
  EXPECT_FALSE(SameDistanceAsNext(2));  // other atom
  EXPECT_FALSE(SameDistanceAsNext(3));  // 0.05 apart
  EXPECT_FALSE(SameDistanceAsNext(5));  // the last has no next
  EXPECT_TRUE(EqualDistanceEntries(1, 4));   // within StepYdist 0.1
  EXPECT_FALSE(EqualDistanceEntries(1, 5));
  EXPECT_FALSE(EqualDistanceEntries(1, 6));  // beyond the count
  // entries of neighbours (2, 3) each time
  const TAngleEntry angles[] = {{1, 4, 90, 0}, {2, 4, 90.0009, 0}, {1, 5, 90.0009, 0}};
  for (const TAngleEntry& a : angles) DistanceState.AngleList[++DistanceState.AngleCount] = a;
  EXPECT_TRUE(SameAngleAsNext(1));   // neighbours 2 and 3 both times
  EXPECT_TRUE(SameAngleAsNext(2));
  EXPECT_FALSE(SameAngleAsNext(3));
  DistanceState.AngleList[2].Angle = 90.0011;
  EXPECT_FALSE(SameAngleAsNext(1));
  DistanceState.reset();
}

TEST(DistanceSorting, StableByModeWithDistancesRoundedFirst) {
  DistanceState.reset();
  Options.reset();
  const struct {
    int neighbour, oper;
    double dist;
  } rows[] = {{3, 1, 2.0000004}, {2, 2, 2.0}, {2, 1, 1.5}, {3, 2, 2.0000001}};
  for (const auto& r : rows) {
    TDistEntry& e = DistanceState.DistList[++DistanceState.DistCount];
    e.Neighbour = r.neighbour;
    e.Oper = r.oper;
    e.Dist = r.dist;
  }
  SortDistList();  // mode 1: 2.0000004 and 2.0000001 round to 2: then by neighbour, stable
  std::vector<std::pair<int, int>> order;
  for (int i = 1; i <= 4; ++i) order.emplace_back(DistanceState.DistList[i].Neighbour, DistanceState.DistList[i].Oper);
  EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{2, 1}, {2, 2}, {3, 1}, {3, 2}}));
  EXPECT_EQ(DistanceState.DistList[3].Dist, 2.0);
  Options.SortDistances = 2;
  std::swap(DistanceState.DistList[1], DistanceState.DistList[4]);
  SortDistList();
  order.clear();
  for (int i = 1; i <= 4; ++i) order.emplace_back(DistanceState.DistList[i].Neighbour, DistanceState.DistList[i].Oper);
  EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{2, 1}, {2, 2}, {3, 1}, {3, 2}}));
  DistanceState.reset();
  Options.reset();
}

}  // namespace

// A generated text without a letter ("4-", a setting the Wyckoff table
// lacks) is refused by the structure files: the writers leave it out, so
// every layout reads back to the same structure and generation gives the
// atom its letter.
TEST_F(Generated, CifAtomWithoutWyckoffLetterWritesFilesThatReadBack) {
  Write("nacl.cif",
        "data_nacl\n_symmetry_space_group_name_H-M 'F m -3 m'\n_cell_length_a 5.64\n_cell_length_b 5.64\n"
        "_cell_length_c 5.64\n_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
        "loop_\n_atom_site_label\n_atom_site_symmetry_multiplicity\n_atom_site_fract_x\n_atom_site_fract_y\n"
        "_atom_site_fract_z\nNa1 4 0 0 0\nCl1 4 0.5 0.5 0.5\n");
  const struct {
    const char* layout;
    bool compact;
    const char* file;
  } cases[] = {{"vze padded", false, "nacl.vze"}, {"vze compact", true, "nacl.vze"}, {"vzd", false, "nacl.vzd"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    tvzd& v = vzdp[0];
    ASSERT_EQ(ReadCifFile(Path("nacl.cif"), v), 0);
    v.Wyckoff[2] = "4b";  // a real letter is kept
    ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
    ASSERT_EQ(v.AtomCount, 2);
    ASSERT_EQ(v.Wyckoff[1].str(), "4a");
    v.Wyckoff[1] = "4-";  // as generation writes it in a setting without letters
    Options.BatchOutput = c.compact;
    std::string name = Path(c.file);
    const bool vzd = ExtractFileExt(name) == ".vzd";
    ASSERT_TRUE(vzd ? SaveVzd(name, v, true) : SaveVze(name, v, -1));
    for (const std::string& l : ReadLines(name)) EXPECT_EQ(l.find("4-"), std::string::npos) << l;
    tvzd& w = vzdp[1];
    ASSERT_EQ(vzd ? ReadVzd(name, w) : ReadVze(name, w), 0);
    EXPECT_TRUE(PendingMessages().empty());
    ASSERT_EQ(w.AtomCount, 2);
    EXPECT_EQ(w.Wyckoff[1].str(), "");
    EXPECT_EQ(w.Wyckoff[2].str(), "4b");
    ASSERT_TRUE(GenerateNeighbours(w, VzdGen(1)));
    for (int i = 1; i <= 2; ++i) {
      EXPECT_EQ(TrimRightSpaces(w.Label[i].str()), TrimRightSpaces(v.Label[i].str()));
      EXPECT_EQ(w.Xyz[i], v.Xyz[i]);
      EXPECT_EQ(w.Occupancy[i], v.Occupancy[i]);
      EXPECT_EQ(w.Biso[i], v.Biso[i]);
      EXPECT_EQ(w.Multiplicity[i], v.Multiplicity[i]);
      EXPECT_EQ(w.Wyckoff[i].str(), i == 1 ? std::string("4a") : v.Wyckoff[i].str()) << i;
    }
  }
}
