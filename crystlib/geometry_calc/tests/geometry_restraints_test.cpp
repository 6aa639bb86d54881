// The neighbour table and the restraints template run: sizing, search order
// and limits, the overflow stop, distances and angles of a real structure
// (NaCl) with their standard deviations, and the restraints and geometry CIF
// files (repeats merged, symmetry codes).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/geometry_calc/tests/geometry_test_files.h"
#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {
namespace {

using geometry_test::File_Lines;

namespace fs = std::filesystem;

bool Has(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

class Restraints_Run : public geometry_test::Scratch_Test {
 protected:
  // Cubic cell a, group symbol, atoms (label, x, y, z, sigma of x).
  void Structure(float a, const char* symbol, std::vector<std::pair<std::string, RealVec3>> list, float sx = 0.0f) {
    Cell_Metrics_Setup(RealVec3{a, a, a}, RealVec3{90, 90, 90}, cell);
    Set_SpaceGroup(symbol, group);
    Allocate_Atom_List(static_cast<int32_t>(list.size()), atoms);
    for (size_t i = 0; i < list.size(); ++i) {
      ATOM_TYPE& at = atoms.Atoms(static_cast<int32_t>(i + 1));
      at.Label = rt::fit(list[i].first, 20);
      at.X = list[i].second;
      at.X_Sigma = RealVec3{sx, 0.0f, 0.0f};
    }
  }
  CELL_TYPE cell;
  SPACE_GROUP_TYPE group;
  ATOM_LIST_TYPE atoms;
};

TEST(Coordination_Table_Sizing, LargerOfAtomsTimesOperatorsAndVolume) {
  int32_t m = 0;
  Allocate_Coordination_Table(10, 4, 3.0f, m);
  EXPECT_EQ(m, 421);
  Allocate_Coordination_Table(200, 8, 3.0f, m);
  EXPECT_EQ(m, 1600);
  EXPECT_EQ(Coordination_Table.Atoms_Count, 200);
  EXPECT_EQ(Coordination_Table.Neighbour_Shift.size(3), 200);
  Deallocate_Coordination_Table();
  EXPECT_EQ(Coordination_Table.Max_Neighbours, 0);
  EXPECT_EQ(Short_Label("O"), "  O   ");
  EXPECT_EQ(Short_Label("Fe12"), " Fe12 ");
  EXPECT_EQ(Short_Label("Abcdefgh"), "Abcdef");
}

TEST_F(Restraints_Run, OrderOfTheSearchAndItsLimits) {
  Structure(5.0f, "P 1", {{"A1", RealVec3{0, 0, 0}}});
  Write_Restraints_Template(5.01f, 0.0f, cell, group, atoms);
  ASSERT_FALSE(Geom_Error_State.error);
  EXPECT_EQ(Coordination_Table.Max_Neighbours, 1964);
  ASSERT_EQ(Coordination_Table.Neighbour_Count(1), 6);
  const float shifts[6][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
  for (int32_t n = 1; n <= 6; ++n) {
    EXPECT_FLOAT_EQ(Coordination_Table.Neighbour_Dist(n, 1), 5.0f);
    for (int32_t q = 1; q <= 3; ++q) EXPECT_FLOAT_EQ(Coordination_Table.Neighbour_Shift(q, n, 1), shifts[n - 1][q - 1]);
  }
  Write_Restraints_Template(4.99f, 0.0f, cell, group, atoms);
  EXPECT_EQ(Coordination_Table.Neighbour_Count(1), 0);

  // a = 0.5 and 0.8 A: room for 8 neighbours, the ninth stops the run.
  Structure(0.5f, "P 1", {{"Abcdefg", RealVec3{0, 0, 0}}});
  Write_Restraints_Template(0.8f, 0.0f, cell, group, atoms);
  EXPECT_TRUE(Geom_Error_State.error);
  EXPECT_EQ(rt::trim(Geom_Error_State.message), " => Too many distances around atom: Abcdef");
  EXPECT_EQ(Coordination_Table.Neighbour_Count(1), 0);
}

TEST_F(Restraints_Run, SodiumChlorideDistancesAnglesAndFiles) {
  // Na at the origin, Cl at 1/2: six Cl at a/2 = 2.82 A around each atom,
  // angles of 90 degrees between them; sigma of x of Na 0.001 (5.64e-3 A).
  Structure(5.64f, "F m -3 m", {{"Na", RealVec3{0, 0, 0}}, {"Cl", RealVec3{0.5f, 0.5f, 0.5f}}}, 0.001f);
  atoms.Atoms(2).X_Sigma = RealVec3{0, 0, 0};
  const int32_t listing = 71, restraints = 72, cif = 73;
  rt::open(listing, rt::Open{.file = path("nacl.dis"), .status = rt::Status::Replace});
  rt::open(cif, rt::Open{.file = path("nacl_dis.cif"), .status = rt::Status::Replace});
  Write_Restraints_Template(3.0f, 3.0f, cell, group, atoms, listing, restraints, cif, path("nacl.tpcr"));
  rt::close(listing);
  rt::close(cif);
  ASSERT_FALSE(Geom_Error_State.error) << Geom_Error_State.message;
  for (int32_t i = 1; i <= 2; ++i) {
    ASSERT_EQ(Coordination_Table.Neighbour_Count(i), 6) << i;
    for (int32_t n = 1; n <= 6; ++n) {
      EXPECT_NEAR(Coordination_Table.Neighbour_Dist(n, i), 2.82f, 1e-5f);
      EXPECT_EQ(Coordination_Table.Neighbour_Atom(n, i), 3 - i);
    }
  }
  // Only the distance component along the Na x sigma carries a deviation.
  float largest = 0.0f;
  for (int32_t n = 1; n <= 6; ++n) largest = std::max(largest, Coordination_Table.Neighbour_Sigma(n, 1));
  EXPECT_NEAR(largest, 0.00564f, 1e-6f);

  const auto dis = File_Lines(path("nacl.dis"));
  EXPECT_TRUE(Has(dis, "    Distances less than  3.0000  to atom:  Na     0.0000  0.0000  0.0000"));
  EXPECT_TRUE(Has(dis, "   -  Angles around atom:  Na     0.0000  0.0000  0.0000"));
  EXPECT_TRUE(Has(dis, "    ( Cl   )-( Na   )-( Cl   ): 90.0000"));
  EXPECT_TRUE(Has(dis, "    ( Cl   )-( Na   )-( Cl   ): 180.000"));  // opposite neighbours
  EXPECT_TRUE(Has(dis, "    ( Cl   )-( Na   )-( Cl   ): 90.00(11)"));  // the Na deviation counts

  const auto tpcr = File_Lines(path("nacl.tpcr"));
  ASSERT_FALSE(tpcr.empty());
  EXPECT_EQ(tpcr[0], " FILE with lines for soft distance and angle constraints (restraints).");
  // The Na-Cl distances repeat with the same printed value and sigma: one
  // line for the six around Na and one for those around Cl (sigma 0 there
  // differs from the Na side only where the Na sigma counts).
  int32_t dfix = 0;
  for (const auto& l : tpcr) dfix += l.rfind("DFIX ", 0) == 0;
  EXPECT_GE(dfix, 1);
  EXPECT_LE(dfix, 3);
  EXPECT_TRUE(Has(tpcr, "=> Total number of independent distances: "));
  EXPECT_TRUE(Has(tpcr, "=> Help for possible angle restraints around atom Na"));

  const auto cif_lines = File_Lines(path("nacl_dis.cif"));
  EXPECT_TRUE(Has(cif_lines, "_symmetry_space_group_name_H-M       'F m -3 m'"));
  EXPECT_TRUE(Has(cif_lines, "   _geom_bond_publ_flag"));
  EXPECT_TRUE(Has(cif_lines, "   _geom_angle_publ_flag"));
  // Every bond line ends with an operator, five-based shift digits and "?".
  int32_t bonds = 0;
  for (const auto& l : cif_lines)
    if (l.rfind("Na    Cl", 0) == 0) {
      ++bonds;
      EXPECT_EQ(l.substr(l.size() - 2), " ?") << l;
      EXPECT_EQ(l[l.size() - 6], '_') << l;
    }
  EXPECT_EQ(bonds, 6);
}

TEST_F(Restraints_Run, DistancesSeenFromBothEndsAreOfferedOnce) {
  // Two atoms 2 A apart along a in a large P 1 cell, no deviations.
  Structure(20.0f, "P 1", {{"A1", RealVec3{0.1f, 0, 0}}, {"B1", RealVec3{0.2f, 0, 0}}});
  Write_Restraints_Template(2.5f, 0.0f, cell, group, atoms, std::nullopt, 72, std::nullopt, path("two.tpcr"));
  const auto tpcr = File_Lines(path("two.tpcr"));
  int32_t dfix = 0;
  for (const auto& l : tpcr) dfix += l.rfind("DFIX ", 0) == 0;
  EXPECT_EQ(dfix, 1);
  EXPECT_TRUE(Has(tpcr, "DFIX   2.00000  0.00000  A1  B1"));
  EXPECT_TRUE(Has(tpcr, "  A1    B1      1   0.00000   0.00000   0.00000      2.0000 0.0000"));
  // Below the restraint limit nothing is offered.
  Write_Restraints_Template(2.5f, 0.0f, cell, group, atoms, std::nullopt, 72, std::nullopt, path("none.tpcr"), 1.9f);
  EXPECT_TRUE(Has(File_Lines(path("none.tpcr")), "=> Total number of independent distance restraints:     0"));
}

}  // namespace
}  // namespace zorl
