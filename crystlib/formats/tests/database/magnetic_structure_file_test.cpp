// Magnetic structures of CFL text with their group from a (synthetic)
// magnetic database: phase blocks, the group line with a setting in braces,
// multiplicities and occupancies in the magnetic group, moments as read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "crystlib/formats/zorl_io_formats_mcif.h"
#include "crystlib/formats/tests/database/magnetic_formats_test_support.h"
#include "crystlib/groups/tests/database/magnetic_test_support.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace {

using namespace zorl;
using namespace magdb_test;

class MagneticStructureFile : public Magnetic_Formats_Test {};

FILE_LIST_TYPE List_Of(std::initializer_list<const char*> lines) {
  FILE_LIST_TYPE list;
  list.Line.allocate(static_cast<int32_t>(lines.size()));
  int32_t k = 0;
  for (const char* l : lines) list.Line(++k) = rt::fit(l, File_List_Line_Length);
  list.Nlines = k;
  return list;
}

TEST_F(MagneticStructureFile, CflBlocksGroupAtomsAndMoments) {
  // Group 1 of the database: P-1 with the inversion at (1/4,0,0), two operators.
  const std::string group1 =
      "1 1 \"1.1\" \"P-1\" 1 1 1 \"1.1.1\" \"P-1\"\n1\n2\n1 0 0 0 1 1 1 1 0 0 2 1\n3\n"
      "1 0 0 1 0 1 0 1 0 0 1 1\n1\n2 2 \"a\"\n"
      "0 0 0 1 1 0 0 0 1 0 0 0 1 1 0 0 0 1 0 0 0 1\n"
      "1 0 0 2 -1 0 0 0 -1 0 0 0 -1 1 0 0 0 1 0 0 0 1\n";
  HomeVariable home(home_with("magnetic_structure", database_with_first_group(group1)));
  FILE_LIST_TYPE list = List_Of({"Title two phases", "phase_1", "Cell 4 4 4 90 90 90", "SPGR 1", "Atom X1 C 0 0 0",
                                 "phase_2", "Cell 5.0(1) 6 7 90 100 90", "SPGR P-1 {a,b,c;0,0,0}",
                                 "Atom Fe1 MFE3 0.25 0 0 0.5 0 Moment: 1.0 2.0 -3.0",
                                 "Atom Fe2 MFE3 0.3 0.2 0.1 0.5 0.4 Moment: 0 0 1.5"});
  CELL_TYPE cell;
  MAGNETIC_SPACE_GROUP_TYPE g;
  ATOM_LIST_TYPE atoms;
  Read_Magnetic_Structure_File("no such file", cell, g, atoms, std::nullopt, 2, nullptr, &list);
  ASSERT_FALSE(IO_Formats_Error) << IO_Formats_Error_Text;
  EXPECT_FLOAT_EQ(cell.Lengths(1), 5.0f);
  EXPECT_NEAR(cell.Length_Sigmas(1), 0.1f, 1e-6);
  EXPECT_FLOAT_EQ(cell.Angles(2), 100.0f);
  EXPECT_EQ(g.Multiplicity, 2);
  ASSERT_EQ(atoms.Num_Atoms, 2);
  // On the inversion centre: Mult 1, occupancy 1/2; general: the given one.
  EXPECT_EQ(atoms.Atoms(1).Mult, 1);
  EXPECT_FLOAT_EQ(atoms.Atoms(1).Occ, 0.5f);
  EXPECT_FLOAT_EQ(atoms.Atoms(1).Moment_Xyz(3), -3.0f);
  EXPECT_EQ(atoms.Atoms(2).Mult, 2);
  EXPECT_FLOAT_EQ(atoms.Atoms(2).Occ, 0.4f);

  // Phase 1 by its number: a 4 A cell.
  Read_Magnetic_Structure_File("no such file", cell, g, atoms, "cfl", 1, nullptr, &list);
  ASSERT_FALSE(IO_Formats_Error) << IO_Formats_Error_Text;
  EXPECT_FLOAT_EQ(cell.Lengths(1), 4.0f);
  ASSERT_EQ(atoms.Num_Atoms, 1);

  // A group line holding only a setting: the database refuses the blank text.
  FILE_LIST_TYPE bad = List_Of({"Cell 4 4 4 90 90 90", "SPGR {a,b,c;0,0,0}"});
  Read_Magnetic_Structure_File("no such file", cell, g, atoms, std::nullopt, std::nullopt, nullptr, &bad);
  EXPECT_TRUE(IO_Formats_Error);
  EXPECT_EQ(atoms.Num_Atoms, 0);
}

}  // namespace
