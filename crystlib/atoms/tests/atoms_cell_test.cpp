// Atoms of a unit cell (sizes, kept and reshaped components), atoms with their
// equivalent positions, and the species-pair texts of labels.
#include <gtest/gtest.h>

#include "crystlib/atoms/zorl_atoms.h"
#include "runtime/text.h"

namespace {

using namespace zorl;

TEST(LabelPairs, PairTextTable) {
  const struct {
    const char* l1;
    const char* l2;
    const char* pair;
  } cases[] = {
      {"Fe_1", "O_12", "Fe  O   "},
      {"Fe1_3", "O2_1", "Fe1 O2  "},
      {"Mn", "O", "Mn  O   "},                  // no "_": the first 4 characters
      {"Oxygen12", "Ba", "OxygBa  "},            // cut to 4
      {"Ca2+_1", "Sr_4_5", "Ca2+Sr  "},          // the first "_" counts
      {"Sulfur_1", "_2", "Sulf    "},            // empty stem before "_"
      {"Fe1_3               ", "O_1", "Fe1 O   "},  // blank-padded field
  };
  for (const auto& c : cases) EXPECT_EQ(Label_Pair_Text(c.l1, c.l2), c.pair) << c.l1 << " " << c.l2;
}

TEST(LabelPairs, MatchTable) {
  const struct {
    const char* l1;
    const char* l2;
    const char* pair;
    bool match;
  } cases[] = {
      {"Fe_1", "O_2", "Fe  O   ", true},
      {"O_2", "Fe_1", "Fe  O   ", true},      // crosswise
      {"Fe_1", "Fe_2", "Fe  O   ", false},
      {"Fe1", "O_2", "Fe1 O   ", false},      // label 1 has no "_"
      {"Fe_1", "O2", "Fe  O2  ", false},      // label 2 has no "_"
      {"F_1", "O_2", "Fe  O   ", true},       // "F" is the start of "Fe  "
      {"Fe_1", "O_2", "F   O   ", false},     // "Fe" is not the start of "F   "
      {"Oxygen_1", "Ba_1", "OxygBa  ", true},  // a long stem matches the 4 characters its pair text keeps
      {"Ba_1", "Oxygen_1", "OxygBa  ", true},
      {"Fe_1", "O_2", "Fe  O", true},          // a short pair text is blank-padded
  };
  for (const auto& c : cases)
    EXPECT_EQ(Match_Label_Pair(c.l1, c.l2, c.pair), c.match) << c.l1 << " " << c.l2 << " '" << c.pair << "'";
  // A pair text always matches the labels it was built from.
  for (const auto& [a, b] : {std::pair{"Cu12_1", "Oxy_7"}, std::pair{"Na_1", "Cl_1"}})
    EXPECT_TRUE(Match_Label_Pair(a, b, Label_Pair_Text(a, b)));
}

TEST(AtomsCell, SizesFromAtomsMultiplicityAndDistance) {
  Init_Atoms_Error();
  ATOM_LIST_TYPE list;
  Allocate_Atom_List(2, list);
  ATOMS_CELL_TYPE cell;
  // nint(0.74048 (5.01 / 1.1)^3) = nint(69.96) = 70 > 2 x 4.
  Allocate_Atoms_Cell(list, 4, 5.01f, cell);
  EXPECT_EQ(cell.Cell_Atom_Count, 8);
  EXPECT_EQ(cell.Neighbour_Capacity, 70);
  EXPECT_EQ(cell.Cell_Labels.size(), 8);
  EXPECT_EQ(cell.Cell_Labels(8), std::string(20, ' '));
  EXPECT_EQ(cell.Cell_Coords.size(1), 3);
  EXPECT_EQ(cell.Cell_Coords.size(2), 8);
  EXPECT_EQ(cell.Cell_Charges.size(), 8);
  EXPECT_EQ(cell.Cell_Neighbour_Count.size(), 8);
  EXPECT_EQ(cell.Cell_Neighbour_Atom.size(1), 70);
  EXPECT_EQ(cell.Cell_Neighbour_Dist.size(2), 8);
  EXPECT_EQ(cell.Cell_Neighbour_Shift.size(), 3 * 70 * 8);
  EXPECT_EQ(cell.Distinct_Dist.size(), 8 * 70);
  EXPECT_EQ(cell.Distinct_Pair.size(), 8 * 70);
  EXPECT_EQ(cell.Distinct_Count, 0);
  EXPECT_FALSE(Atoms_Error_State.error);

  // A small distance limit: the capacity is the number of atoms.
  ATOMS_CELL_TYPE small;
  Allocate_Atoms_Cell(list, 3, 1.0f, small);
  EXPECT_EQ(small.Neighbour_Capacity, 6);

  // Components already allocated with the right shape keep their values; a
  // component of another shape is sized anew, so no index runs past it.
  cell.Cell_Coords(1, 2) = 0.5f;
  cell.Cell_Charges.deallocate();
  cell.Cell_Charges.allocate(3);
  Allocate_Atoms_Cell(list, 4, 5.01f, cell);
  EXPECT_EQ(cell.Cell_Coords(1, 2), 0.5f);
  EXPECT_EQ(cell.Cell_Charges.size(), 8);

  Remove_Atoms_Cell(cell);
  EXPECT_EQ(cell.Cell_Atom_Count, 0);
  EXPECT_FALSE(cell.Cell_Labels.allocated());
  EXPECT_FALSE(cell.Cell_Neighbour_Shift.allocated());
  EXPECT_FALSE(cell.Distinct_Pair.allocated());
}

TEST(AtomsCell, SizeBeyondTheRecordsCountsIsRefused) {
  Init_Atoms_Error();
  ATOM_LIST_TYPE list;
  Allocate_Atom_List(1000, list);
  ATOMS_CELL_TYPE cell;
  Allocate_Atoms_Cell(list, 192, 1000.0f, cell);
  EXPECT_TRUE(Atoms_Error_State.error);
  EXPECT_EQ(cell.Cell_Atom_Count, 0);
  EXPECT_FALSE(cell.Cell_Coords.allocated());
}

TEST(AtomEquiv, ListOfAtomsWithTheirPositions) {
  ATOM_EQUIV_LIST_TYPE list;
  Allocate_Atom_Equiv_List(2, list);
  ASSERT_EQ(list.Num_Atoms, 2);
  Allocate_Atom_Equiv(4, list.Atoms(2));
  EXPECT_EQ(list.Atoms(2).Mult, 4);
  EXPECT_EQ(list.Atoms(2).Labels(4), std::string(20, ' '));
  EXPECT_EQ(list.Atoms(2).X.size(1), 3);
  EXPECT_EQ(list.Atoms(2).X.size(2), 4);
  EXPECT_EQ(list.Atoms(1).Mult, 0);
  Remove_Atom_Equiv_List(list);
  EXPECT_EQ(list.Num_Atoms, 0);
  EXPECT_FALSE(list.Atoms.allocated());
}

}  // namespace
