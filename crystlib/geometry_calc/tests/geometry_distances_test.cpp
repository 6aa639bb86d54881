// The shared neighbour search and its members: the coordination table and
// its allocation failure, Calc_Distances_Angles, Write_Distances_Symmetry,
// P1_dist, Fill_Coordination_Table and Update_Coordination_Table; the
// neighbours against cctbx's pair tables, the listings against gfortran.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/geometry_calc/tests/geometry_test_files.h"
#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "runtime/array.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {
namespace {

using geometry_test::File_Lines;

struct Structure {
  std::string name;
  CELL_TYPE cell;
  SPACE_GROUP_TYPE group;
  ATOM_LIST_TYPE atoms;
  float dmax = 0, dangl = 0;
  // Per atom label: the partner labels and distances, the angles at the atom.
  std::map<std::string, std::vector<std::pair<std::string, float>>> neighbours;
  std::map<std::string, std::vector<float>> angles;
};

void Set_Structure(Structure& s, RealVec3 lengths, RealVec3 angles, const std::string& symbol,
                   const std::vector<std::pair<std::string, RealVec3>>& atoms) {
  Cell_Metrics_Setup(lengths, angles, s.cell);
  Set_SpaceGroup(symbol, s.group);
  Allocate_Atom_List(static_cast<int32_t>(atoms.size()), s.atoms);
  for (size_t i = 0; i < atoms.size(); ++i) {
    ATOM_TYPE& a = s.atoms.Atoms(static_cast<int32_t>(i + 1));
    a.Label = rt::fit(atoms[i].first, 20);
    a.X = atoms[i].second;
  }
}

std::vector<Structure> Reference_Structures() {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/neighbour_reference.txt");
  std::vector<Structure> out;
  std::vector<std::pair<std::string, RealVec3>> atoms;
  RealVec3 lengths{}, angles{};
  std::string symbol;
  auto finish = [&]() {
    if (!out.empty() && !atoms.empty()) Set_Structure(out.back(), lengths, angles, symbol, atoms);
    atoms.clear();
  };
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line.substr(2));
    if (line[0] == 'S') {
      finish();
      out.emplace_back();
      std::string bar;
      f >> out.back().name >> bar >> lengths(1) >> lengths(2) >> lengths(3) >> angles(1) >> angles(2) >> angles(3) >> bar;
      std::getline(f, symbol, '|');
      symbol = rt::trim(rt::adjustl(symbol));
      f >> out.back().dmax >> out.back().dangl;
    } else if (line[0] == 'A') {
      std::string label;
      RealVec3 x{};
      f >> label >> x(1) >> x(2) >> x(3);
      atoms.emplace_back(label, x);
    } else if (line[0] == 'N') {
      std::string centre, partner;
      float d = 0;
      f >> centre >> partner >> d;
      out.back().neighbours[centre].emplace_back(partner, d);
    } else if (line[0] == 'G') {
      std::string centre;
      float a = 0;
      f >> centre >> a;
      out.back().angles[centre].push_back(a);
    }
  }
  finish();
  return out;
}

// The table's row of atom i as (partner label, distance), sorted.
std::vector<std::pair<std::string, float>> Row(const ATOM_LIST_TYPE& atoms, int32_t i) {
  std::vector<std::pair<std::string, float>> row;
  for (int32_t n = 1; n <= Coordination_Table.Neighbour_Count(i); ++n)
    row.emplace_back(rt::trim(atoms.Atoms(Coordination_Table.Neighbour_Atom(n, i)).Label),
                     Coordination_Table.Neighbour_Dist(n, i));
  std::sort(row.begin(), row.end());
  return row;
}

void Expect_Same_Neighbours(std::vector<std::pair<std::string, float>> ours,
                            std::vector<std::pair<std::string, float>> reference) {
  std::sort(reference.begin(), reference.end());
  ASSERT_EQ(ours.size(), reference.size());
  for (size_t n = 0; n < ours.size(); ++n) {
    EXPECT_EQ(ours[n].first, reference[n].first) << n;
    EXPECT_NEAR(ours[n].second, reference[n].second, 1e-4) << n;
  }
}

class Distances : public geometry_test::Scratch_Test {
 protected:
  void TearDown() override {
    rt::set_allocation_cap(SIZE_MAX);
    Scratch_Test::TearDown();
  }
  int32_t Open(const std::string& name) {
    rt::open(71, rt::Open{.file = path(name), .status = rt::Status::Replace, .action = rt::Action::Write});
    return 71;
  }
  std::vector<std::string> Close(const std::string& name) {
    rt::close(71);
    return File_Lines(path(name));
  }
  static std::vector<std::string> Golden(const std::string& name) {
    return File_Lines(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/" + name);
  }
  static void Expect_Lines(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    ASSERT_FALSE(want.empty());
    for (size_t i = 0; i < std::max(got.size(), want.size()); ++i)
      EXPECT_EQ(i < got.size() ? got[i] : "<missing>", i < want.size() ? want[i] : "<none>") << "line " << i + 1;
  }
  // One atom at the origin of a cubic P 1 cell.
  void Cube(Structure& s, float a, const std::string& label) {
    Set_Structure(s, RealVec3{a, a, a}, RealVec3{90, 90, 90}, "P 1", {{label, RealVec3{}}});
  }
};

// Every atom's neighbours, by the three members that fill the table, are
// those of cctbx's pair tables (partner and distance, images at any
// translation, the atom itself and coincident sites left out).
TEST_F(Distances, NeighboursOfEveryMemberAgreeWithCctbxPairTables) {
  const std::vector<Structure> structures = Reference_Structures();
  ASSERT_EQ(structures.size(), 4u) << "fixture missing";
  for (const Structure& s : structures) {
    SCOPED_TRACE(s.name);
    const int32_t nat = s.atoms.Num_Atoms;
    for (int member = 0; member < 3; ++member) {
      SCOPED_TRACE(member);
      Reset_Geom_Error();
      if (member == 0) Calc_Distances_Angles(s.dmax, 0.0f, s.cell, s.group, s.atoms);
      if (member == 1) Write_Restraints_Template(s.dmax, 0.0f, s.cell, s.group, s.atoms);
      if (member == 2) {
        int32_t m = 0;
        Allocate_Coordination_Table(nat, s.group.Multiplicity, s.dmax, m);
        Fill_Coordination_Table(m, s.dmax, s.cell, s.group, s.atoms);
      }
      ASSERT_FALSE(Geom_Error_State.error) << Geom_Error_State.message;
      for (int32_t i = 1; i <= nat; ++i) {
        const std::string label = rt::trim(s.atoms.Atoms(i).Label);
        SCOPED_TRACE(label);
        const auto it = s.neighbours.find(label);
        Expect_Same_Neighbours(Row(s.atoms, i), it == s.neighbours.end() ? decltype(it->second){} : it->second);
        for (int32_t n = 1; n <= Coordination_Table.Neighbour_Count(i); ++n) {
          // The position of a neighbour is op(x_k) + shift, at the stored distance.
          const int32_t k = Coordination_Table.Neighbour_Atom(n, i), op = Coordination_Table.Neighbour_Op(n, i);
          if (member == 0) {
            EXPECT_EQ(op, 0);
            continue;
          }
          RealVec3 p = Apply_Real_Op(s.group.Ops(op), s.atoms.Atoms(k).X);
          for (int32_t q = 1; q <= 3; ++q) p(q) += Coordination_Table.Neighbour_Shift(q, n, i);
          EXPECT_NEAR(Cell_Distance(s.atoms.Atoms(i).X, p, s.cell), Coordination_Table.Neighbour_Dist(n, i), 1e-4);
        }
      }
    }
  }
}

// The angles listed around each atom are numpy's angles between its
// neighbour vectors, and the three angles of every triangle add up to 180.
TEST_F(Distances, AnglesOfTheListingAgreeWithNumpy) {
  const std::vector<Structure> structures = Reference_Structures();
  int checked = 0;
  for (const Structure& s : structures) {
    if (s.dangl <= 0.001f) continue;
    SCOPED_TRACE(s.name);
    const int32_t u = Open(s.name + ".dis");
    Calc_Distances_Angles(s.dmax, s.dangl, s.cell, s.group, s.atoms, u);
    ASSERT_FALSE(Geom_Error_State.error);
    const std::vector<std::string> lines = Close(s.name + ".dis");
    const std::regex vertex(R"(^    \((.{5})\)-\((.{5})\)-\((.{5})\):(.{8})$)");
    std::map<std::string, std::vector<float>> at_centre;
    std::string centre;
    for (size_t i = 0; i < lines.size(); ++i) {
      std::smatch m;
      if (lines[i].rfind("   -  Angles around atom: ", 0) == 0) centre = rt::trim(lines[i].substr(26, 5));
      if (!std::regex_match(lines[i], m, vertex)) continue;
      // Three vertex lines per triangle: at the centre, at k, at j.
      ASSERT_LT(i + 2, lines.size());
      std::smatch m2, m3;
      ASSERT_TRUE(std::regex_match(lines[i + 1], m2, vertex) && std::regex_match(lines[i + 2], m3, vertex));
      const float a1 = std::stof(m[4].str()), a2 = std::stof(m2[4].str()), a3 = std::stof(m3[4].str());
      EXPECT_NEAR(a1 + a2 + a3, 180.0f, 2e-3f);
      at_centre[centre].push_back(a1);
      i += 2;
    }
    for (auto [label, want] : s.angles) {
      SCOPED_TRACE(label);
      std::vector<float> got = at_centre[label];
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      ASSERT_EQ(got.size(), want.size());
      for (size_t n = 0; n < got.size(); ++n) EXPECT_NEAR(got[n], want[n], 2e-3f);
      checked += static_cast<int>(got.size());
    }
  }
  EXPECT_GT(checked, 30);
}

// The one-atom cube: the table's size, the six neighbours in the order of
// the loops, the limit's ends and the overflow.
TEST_F(Distances, CubeOrderLimitsAndOverflow) {
  Structure s;
  Cube(s, 5.0f, "Fe1");
  Calc_Distances_Angles(5.01f, 0.0f, s.cell, s.group, s.atoms);
  EXPECT_EQ(Coordination_Table.Max_Neighbours, 1964);
  ASSERT_EQ(Coordination_Table.Neighbour_Count(1), 6);
  const float order[6][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
  for (int32_t n = 1; n <= 6; ++n) {
    EXPECT_EQ(Coordination_Table.Neighbour_Atom(n, 1), 1);
    EXPECT_FLOAT_EQ(Coordination_Table.Neighbour_Dist(n, 1), 5.0f);
    for (int32_t q = 1; q <= 3; ++q) EXPECT_EQ(Coordination_Table.Neighbour_Shift(q, n, 1), order[n - 1][q - 1]);
  }
  EXPECT_EQ(Coordination_Table.Neighbour_Atom(7, 1), 0);
  Calc_Distances_Angles(5.0f, 0.0f, s.cell, s.group, s.atoms);
  EXPECT_EQ(Coordination_Table.Neighbour_Count(1), 6) << "an image at exactly dmax is accepted";
  Calc_Distances_Angles(4.99f, 0.0f, s.cell, s.group, s.atoms);
  EXPECT_EQ(Coordination_Table.Neighbour_Count(1), 0);

  // a = 0.5, dmax 0.8: room for 8, the ninth image overflows.
  Structure small;
  Cube(small, 0.5f, "Abcdefg");
  Calc_Distances_Angles(0.8f, 0.0f, small.cell, small.group, small.atoms);
  EXPECT_EQ(Coordination_Table.Max_Neighbours, 8);
  ASSERT_TRUE(Geom_Error_State.error);
  EXPECT_EQ(rt::trim(Geom_Error_State.message), " => Too many distances around atom: Abcde");
  EXPECT_EQ(Geom_Error_State.message.size(), 150u);
  EXPECT_EQ(Coordination_Table.Neighbour_Count(1), 0);

  // A partner 0.0009 A away passes the duplicate test (a = 0.5 cell) and
  // fails the distance test; a second atom on the site is never listed.
  Structure pair;
  Set_Structure(pair, RealVec3{0.5f, 0.5f, 0.5f}, RealVec3{90, 90, 90}, "P 1",
                {{"A", RealVec3{}}, {"B", RealVec3{0.0018f, 0, 0}}, {"C", RealVec3{}}});
  Calc_Distances_Angles(0.4f, 0.0f, pair.cell, pair.group, pair.atoms);
  ASSERT_FALSE(Geom_Error_State.error);
  for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(Coordination_Table.Neighbour_Count(i), 0) << i;
}

TEST_F(Distances, TableSizesAndTheAllocationFailure) {
  int32_t m = 0;
  // 1000 atoms of a group of 192 operators: 192000 neighbours each, about 5 GB.
  rt::set_allocation_cap(size_t{1} << 26);
  Allocate_Coordination_Table(1000, 192, 3.0f, m);
  ASSERT_TRUE(Geom_Error_State.error);
  EXPECT_NE(Geom_Error_State.message.find("Not enough memory for the coordination table of 1000 atoms x 192000"),
            std::string::npos)
      << Geom_Error_State.message;
  EXPECT_EQ(m, 0);
  EXPECT_EQ(Coordination_Table.Max_Neighbours, 0);
  EXPECT_FALSE(Coordination_Table.Neighbour_Atom.allocated());
  // A limit whose cube leaves the 32-bit range, and one that is no number.
  for (float dmax : {1.0e9f, -1.0e9f, std::nanf("")}) {
    Reset_Geom_Error();
    Allocate_Coordination_Table(2, 36, dmax, m);
    EXPECT_EQ(Geom_Error_State.error, dmax != -1.0e9f) << dmax;
    EXPECT_EQ(m, dmax == -1.0e9f ? 72 : 0) << dmax;
  }
  // Calc_Distances_Angles stops on it with the table empty.
  Structure s;
  Cube(s, 5.0f, "Fe1");
  rt::set_allocation_cap(1024);
  Calc_Distances_Angles(5.01f, 0.0f, s.cell, s.group, s.atoms);
  EXPECT_TRUE(Geom_Error_State.error);
  EXPECT_FALSE(Coordination_Table.Neighbour_Count.allocated());
  Reset_Geom_Error();
  Write_Restraints_Template(5.01f, 0.0f, s.cell, s.group, s.atoms);
  EXPECT_TRUE(Geom_Error_State.error);
}

// The symmetry listing is bounded as the table searches are: a dense cell
// stops at the bound with the error, and a limit whose bound cannot be
// counted lists nothing.
TEST_F(Distances, SymmetryListingStopsAtTheNeighbourBound) {
  Structure s;
  Cube(s, 0.5f, "Fe1");  // about 270 neighbours within 2 A; the bound is (2/0.4)^3 = 125
  Write_Distances_Symmetry(Open("dense.dis"), 2.0f, s.cell, s.group, s.atoms);
  const std::vector<std::string> dense = Close("dense.dis");
  EXPECT_TRUE(Geom_Error_State.error);
  EXPECT_EQ(rt::trim(Geom_Error_State.message), " => Too many distances around atom: Fe1");
  const auto rows = std::count_if(dense.begin(), dense.end(),
                                  [](const std::string& l) { return l.find(")-(") != std::string::npos; });
  EXPECT_EQ(rows, 125);

  for (float dmax : {1.0e9f, std::nanf("")}) {
    Reset_Geom_Error();
    Write_Distances_Symmetry(Open("far.dis"), dmax, s.cell, s.group, s.atoms);
    EXPECT_TRUE(Close("far.dis").empty()) << dmax;
    EXPECT_TRUE(Geom_Error_State.error) << dmax;
  }

  // Within the bound the listing is whole and the error state clear.
  Structure sparse;
  Cube(sparse, 5.0f, "Fe1");
  Write_Distances_Symmetry(Open("sparse.dis"), 5.01f, sparse.cell, sparse.group, sparse.atoms);
  Expect_Lines(Close("sparse.dis"), Golden("symmetry_p1_cube.txt"));
  EXPECT_FALSE(Geom_Error_State.error);
}

// The listings of the cube, line by line against the gfortran program.
TEST_F(Distances, ListingsAgainstGfortran) {
  Structure s;
  Cube(s, 5.0f, "Fe1");
  Calc_Distances_Angles(5.01f, 5.01f, s.cell, s.group, s.atoms, Open("calc.dis"));
  Expect_Lines(Close("calc.dis"), Golden("calc_p1_cube.txt"));
  Write_Distances_Symmetry(Open("sym.dis"), 5.01f, s.cell, s.group, s.atoms);
  Expect_Lines(Close("sym.dis"), Golden("symmetry_p1_cube.txt"));

  Structure cube;
  Cube(cube, 5.0f, "Fe_1");
  ATOMS_CELL_TYPE ac;
  Allocate_Atoms_Cell(cube.atoms, 1, 5.01f, ac);
  for (int32_t q = 1; q <= 3; ++q) ac.Cell_Coords(q, 1) = 0.0f;
  ac.Cell_Labels(1) = rt::fit("Fe_1", 20);
  P1_dist(5.01f, cube.cell, cube.group, ac, Open("p1.dis"));
  Expect_Lines(Close("p1.dis"), Golden("p1dist_cube.txt"));

  Structure two;
  Set_Structure(two, RealVec3{5, 5, 5}, RealVec3{90, 90, 90}, "P 1", {{"A_1", RealVec3{}}, {"B_1", RealVec3{0.5f, 0.5f, 0.5f}}});
  ATOMS_CELL_TYPE ac2;
  Allocate_Atoms_Cell(two.atoms, 1, 4.0f, ac2);
  for (int32_t i = 1; i <= 2; ++i) {
    ac2.Cell_Labels(i) = two.atoms.Atoms(i).Label;
    for (int32_t q = 1; q <= 3; ++q) ac2.Cell_Coords(q, i) = two.atoms.Atoms(i).X(q);
  }
  P1_dist(4.0f, two.cell, two.group, ac2, Open("p1e.dis"));
  Expect_Lines(Close("p1e.dis"), Golden("p1dist_empty.txt"));
  EXPECT_EQ(ac2.Cell_Neighbour_Count(1), 0);
  EXPECT_EQ(ac2.Distinct_Count, 0);
}

// The operators combined with the inversion: two to a line of 80 columns,
// odd ones in 1-34, even ones from 36, at most twelve lines.
TEST_F(Distances, InversionOperatorListing) {
  struct Case {
    const char* symbol;
    int32_t nops;
    size_t lines;  // buffer lines written
  };
  for (const Case& c : {Case{"P -3", 3, 3}, Case{"P m m m", 4, 3}, Case{"P m -3 m", 24, 12}}) {
    SCOPED_TRACE(c.symbol);
    Structure s;
    Set_Structure(s, RealVec3{5, 5, 5}, RealVec3{90, 90, c.nops == 3 ? 120.0f : 90.0f}, c.symbol, {{"Fe1", RealVec3{}}});
    ASSERT_EQ(s.group.Num_Reduced_Ops, c.nops);
    ASSERT_EQ(s.group.Centre_Code, 2);
    Calc_Distances_Angles(1.0f, 0.0f, s.cell, s.group, s.atoms, Open("ops.dis"));
    const std::vector<std::string> lines = Close("ops.dis");
    ASSERT_GE(lines.size(), c.lines + 2);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], " => Symmetry operators combined with inversion centre:");
    auto entry = [&](int32_t j, size_t width) {
      return rt::fit(rt::write_string("(A,I2,A,A)", " => SYMM(", j, "): ", rt::trim(s.group.Op_Texts(j))), width);
    };
    int32_t j = c.nops + 1;
    for (size_t l = 0; l < c.lines; ++l) {
      const std::string& line = lines[2 + l];
      ASSERT_EQ(line.size(), 80u) << l;
      const bool last_blank = c.nops < 24 && l + 1 == c.lines;
      if (last_blank) {
        EXPECT_EQ(rt::trim(line), "");
        continue;
      }
      if (j % 2 == 1) EXPECT_EQ(line.substr(0, 34), entry(j++, 34)) << l;
      else EXPECT_EQ(rt::trim(line.substr(0, 34)), "") << "odd NumOps: the first line holds only a right entry";
      EXPECT_EQ(line.substr(34, 1), " ");
      EXPECT_EQ(line.substr(35, 35), entry(j++, 35)) << l;
    }
    EXPECT_EQ(j, 2 * c.nops + 1);
    // The listing goes on with the first atom's block.
    EXPECT_EQ(lines[2 + c.lines], "");
    EXPECT_EQ(lines[4 + c.lines], "    -------------------------------------------------------------------");
  }
}

TEST_F(Distances, UnitCellSearchDistinctDistances) {
  for (const char* label : {"Fe_1", "Fe1"}) {
    SCOPED_TRACE(label);
    Structure s;
    Cube(s, 5.0f, label);
    ATOMS_CELL_TYPE ac;
    Allocate_Atoms_Cell(s.atoms, 1, 5.01f, ac);
    ac.Cell_Labels(1) = s.atoms.Atoms(1).Label;
    P1_dist(5.01f, s.cell, s.group, ac);
    ASSERT_FALSE(Geom_Error_State.error);
    EXPECT_EQ(ac.Cell_Neighbour_Count(1), 6);
    // Match_Label_Pair needs the "_" to recognise a known pair.
    EXPECT_EQ(ac.Distinct_Count, std::string(label) == "Fe_1" ? 1 : 6);
    EXPECT_FLOAT_EQ(ac.Distinct_Dist(1), 5.0f);
  }
  // More neighbours than the room of the record: the overflow message.
  Structure s;
  Cube(s, 0.5f, "Fe_1");
  ATOMS_CELL_TYPE ac;
  Allocate_Atoms_Cell(s.atoms, 1, 0.8f, ac);
  P1_dist(0.8f, s.cell, s.group, ac);
  ASSERT_TRUE(Geom_Error_State.error);
  EXPECT_EQ(rt::trim(Geom_Error_State.message), "Too many connected atoms! in sub. P1_dist");
  EXPECT_EQ(ac.Cell_Neighbour_Count(1), 0);
}

// Moving one atom and updating gives the rows of a fresh fill; rows of atoms
// never near it stay; the sigmas never change; an overfull row stops.
TEST_F(Distances, UpdateAfterAMoveEqualsAFreshFill) {
  Structure s;
  Set_Structure(s, RealVec3{20.0f, 20.0f, 20.0f}, RealVec3{90, 90, 90}, "P 1 21/c 1",
                {{"Fe1", RealVec3{0.10f, 0.12f, 0.15f}},
                 {"O1", RealVec3{0.18f, 0.12f, 0.15f}},
                 {"O2", RealVec3{0.10f, 0.20f, 0.15f}},
                 {"Far", RealVec3{0.40f, 0.62f, 0.40f}},
                 {"Far2", RealVec3{0.45f, 0.62f, 0.40f}}});
  const float dmax = 2.5f;
  int32_t m = 0;
  Allocate_Coordination_Table(s.atoms.Num_Atoms, s.group.Multiplicity, dmax, m);
  Fill_Coordination_Table(m, dmax, s.cell, s.group, s.atoms);
  ASSERT_GT(Coordination_Table.Neighbour_Count(1), 0);
  ASSERT_GT(Coordination_Table.Neighbour_Count(4), 0);
  for (int32_t i = 1; i <= s.atoms.Num_Atoms; ++i)
    for (int32_t n = 1; n <= m; ++n) Coordination_Table.Neighbour_Sigma(n, i) = 0.25f;
  const COORDINATION_TABLE_TYPE before = Coordination_Table;

  // O1 moves away from Fe1 towards O2.
  s.atoms.Atoms(2).X = RealVec3{0.10f, 0.28f, 0.15f};
  ASSERT_GT(Coordination_Table.Neighbour_Count(2), 0);
  Update_Coordination_Table(2, m, dmax, s.cell, s.group, s.atoms);
  const COORDINATION_TABLE_TYPE updated = Coordination_Table;
  Fill_Coordination_Table(m, dmax, s.cell, s.group, s.atoms);
  const COORDINATION_TABLE_TYPE& fresh = Coordination_Table;
  for (int32_t i = 1; i <= s.atoms.Num_Atoms; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(updated.Neighbour_Count(i), fresh.Neighbour_Count(i));
    for (int32_t n = 1; n <= fresh.Neighbour_Count(i); ++n) {
      EXPECT_EQ(updated.Neighbour_Atom(n, i), fresh.Neighbour_Atom(n, i));
      EXPECT_EQ(updated.Neighbour_Op(n, i), fresh.Neighbour_Op(n, i));
      EXPECT_EQ(updated.Neighbour_Dist(n, i), fresh.Neighbour_Dist(n, i));
      for (int32_t q = 1; q <= 3; ++q) EXPECT_EQ(updated.Neighbour_Shift(q, n, i), fresh.Neighbour_Shift(q, n, i));
    }
    for (int32_t n = 1; n <= m; ++n) EXPECT_EQ(updated.Neighbour_Sigma(n, i), 0.25f);
  }
  // Fe1 lost O1, which moved 3.2 A away.
  for (int32_t n = 1; n <= updated.Neighbour_Count(1); ++n) EXPECT_NE(updated.Neighbour_Atom(n, 1), 2);
  // The far pair's rows were never rewritten: equal to the first fill, slot by slot.
  for (int32_t i : {4, 5})
    for (int32_t n = 1; n <= m; ++n) {
      EXPECT_EQ(updated.Neighbour_Atom(n, i), before.Neighbour_Atom(n, i));
      EXPECT_EQ(updated.Neighbour_Dist(n, i), before.Neighbour_Dist(n, i));
    }

  // A table with room for 5 neighbours: the rows stop at 5 and the state says so.
  Allocate_Coordination_Table(s.atoms.Num_Atoms, 1, 0.5f, m);
  ASSERT_EQ(Coordination_Table.Max_Neighbours, 5);
  Reset_Geom_Error();
  Fill_Coordination_Table(m, 12.0f, s.cell, s.group, s.atoms);
  ASSERT_TRUE(Geom_Error_State.error);
  EXPECT_EQ(rt::trim(Geom_Error_State.message).rfind(" => Too many distances around atom: ", 0), 0u);
  EXPECT_EQ(Coordination_Table.Neighbour_Count(1), 5);
  // A table for fewer atoms than the list is refused.
  Allocate_Coordination_Table(2, 4, 2.5f, m);
  Reset_Geom_Error();
  Fill_Coordination_Table(m, dmax, s.cell, s.group, s.atoms);
  EXPECT_TRUE(Geom_Error_State.error);
}

}  // namespace
}  // namespace zorl
