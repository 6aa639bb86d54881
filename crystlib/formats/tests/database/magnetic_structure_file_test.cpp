// Magnetic structures of CFL text with their group from a (synthetic)
// magnetic database: phase blocks, the group line with a setting in braces,
// multiplicities and occupancies in the magnetic group, moments as read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/formats/zorl_io_formats_mcif.h"
#include "crystlib/formats/tests/formats_damage_support.h"
#include "crystlib/formats/tests/database/magnetic_formats_test_support.h"
#include "crystlib/groups/tests/database/magnetic_test_support.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace {

using namespace zorl;
using namespace magdb_test;

// Puts CFL text with magnetic moments through Read_Magnetic_Structure_File against a synthetic
// database whose first group is group1, and checks what is read and what is refused. The tests set
// up that database home before any read, because the SPGR line is resolved there. The first test
// passes its lines in memory through List_Of, while the others write real files so that refusals
// can name a path and a line. Magnetic_Back, Read_Magnetic_Copy and Magnetic_Difference are the
// result type and the two callbacks that the shared damaged-copy harness needs for this reader.
class MagneticStructureFile : public Magnetic_Formats_Test {};

// Line counts from 1, hence the increment before each store. Each text is brought to the fixed
// File_List_Line_Length, and Nlines ends as the number of lines given.
FILE_LIST_TYPE List_Of(std::initializer_list<const char*> lines) {
  FILE_LIST_TYPE list;
  list.Line.allocate(static_cast<int32_t>(lines.size()));
  int32_t k = 0;
  for (const char* l : lines) list.Line(++k) = rt::fit(l, File_List_Line_Length);
  list.Nlines = k;
  return list;
}

// Group 1 of the database: P-1 with the inversion at (1/4,0,0), two operators.
constexpr const char* group1 =
    "1 1 \"1.1\" \"P-1\" 1 1 1 \"1.1.1\" \"P-1\"\n1\n2\n1 0 0 0 1 1 1 1 0 0 2 1\n3\n"
    "1 0 0 1 0 1 0 1 0 0 1 1\n1\n2 2 \"a\"\n"
    "0 0 0 1 1 0 0 0 1 0 0 0 1 1 0 0 0 1 0 0 0 1\n"
    "1 0 0 2 -1 0 0 0 -1 0 0 0 -1 1 0 0 0 1 0 0 0 1\n";

TEST_F(MagneticStructureFile, CflBlocksGroupAtomsAndMoments) {
  HomeVariable home(home_with("magnetic_structure", database_with_first_group(group1)));
  // Phase 2 differs from phase 1 in cell, group line and atom count, so a read that takes lines
  // from the wrong phase shows in the checks below.
  FILE_LIST_TYPE list = List_Of({"Title two phases", "phase_1", "Cell 4 4 4 90 90 90", "SPGR 1", "Atom X1 C 0 0 0",
                                 "phase_2", "Cell 5.0(1) 6 7 90 100 90", "SPGR P-1 {a,b,c;0,0,0}",
                                 "Atom Fe1 MFE3 0.25 0 0 0.5 0 Moment: 1.0 2.0 -3.0",
                                 "Atom Fe2 MFE3 0.3 0.2 0.1 0.5 0.4 Moment: 0 0 1.5"});
  CELL_TYPE cell;
  MAGNETIC_SPACE_GROUP_TYPE g;
  ATOM_LIST_TYPE atoms;
  // The name matches no file on purpose: the text comes from the list passed last, and 2 picks the
  // second phase block.
  Read_Magnetic_Structure_File("no such file", cell, g, atoms, std::nullopt, 2, nullptr, &list);
  ASSERT_FALSE(IO_Formats_Error) << IO_Formats_Error_Text;
  EXPECT_FLOAT_EQ(cell.Lengths(1), 5.0f);
  // The digit in parentheses counts in the last decimal place written, so 5.0(1) is 5.0 with a
  // sigma of 0.1.
  EXPECT_NEAR(cell.Length_Sigmas(1), 0.1f, 1e-6);
  EXPECT_FLOAT_EQ(cell.Angles(2), 100.0f);
  EXPECT_EQ(g.Multiplicity, 2);
  ASSERT_EQ(atoms.Num_Atoms, 2);
  // On the inversion centre: Mult 1, occupancy 1/2; general: the given one.
  EXPECT_EQ(atoms.Atoms(1).Mult, 1);
  // Fe1 gives 0 as its occupancy, so the reader fills it in from the site: the inversion takes x =
  // 0.25 to 1/2 - 0.25 = 0.25, the same point, and Mult 1 over 2 operators is 0.5. Fe2 at x = 0.3
  // goes to 0.2, a second point, so its Mult is 2 and its written 0.4 stands.
  EXPECT_FLOAT_EQ(atoms.Atoms(1).Occ, 0.5f);
  EXPECT_FLOAT_EQ(atoms.Atoms(1).Moment_Xyz(3), -3.0f);
  EXPECT_EQ(atoms.Atoms(2).Mult, 2);
  EXPECT_FLOAT_EQ(atoms.Atoms(2).Occ, 0.4f);

  // Phase 1 by its number: a 4 A cell.
  Read_Magnetic_Structure_File("no such file", cell, g, atoms, "cfl", 1, nullptr, &list);
  ASSERT_FALSE(IO_Formats_Error) << IO_Formats_Error_Text;
  EXPECT_FLOAT_EQ(cell.Lengths(1), 4.0f);
  // The same output objects are used again, so a count of 1 also shows that the two atoms of the
  // previous read are gone.
  ASSERT_EQ(atoms.Num_Atoms, 1);

  // A group line holding only a setting: the database refuses the blank text.
  FILE_LIST_TYPE bad = List_Of({"Cell 4 4 4 90 90 90", "SPGR {a,b,c;0,0,0}"});
  Read_Magnetic_Structure_File("no such file", cell, g, atoms, std::nullopt, std::nullopt, nullptr, &bad);
  EXPECT_TRUE(IO_Formats_Error);
  // The list still held the atom of phase 1 before this call; a refusal has to empty it and not
  // leave the earlier structure behind.
  EXPECT_EQ(atoms.Num_Atoms, 0);
}

// CFL text with its group from the database takes its lines as the
// structure reader does: damage is refused naming the file and the line,
// legal forms read as the file.
TEST_F(MagneticStructureFile, DamagedLinesAreRefusedWithTheFileAndLineLegalFormsRead) {
  HomeVariable home(home_with("magnetic_structure_damage", database_with_first_group(group1)));
  const std::vector<std::string> file = {"Title iron in P-1", "Cell 5.0(1) 6 7 90 100 90", "SPGR P-1 {a,b,c;0,0,0}",
                                         "Atom Fe1 MFE3 0.25 0 0 0.5 0 Moment: 1.0 2.0 -3.0",
                                         "Atom Fe2 MFE3 0.3 0.2 0.1 0.5 0.4 Moment: 0 0 1.5"};
  const std::string path = (std::filesystem::temp_directory_path() / "magnetic_damage.cfl").string();
  // Declared anew for each read, so no value from an earlier copy can pass for one just read.
  struct Read {
    CELL_TYPE cell;
    MAGNETIC_SPACE_GROUP_TYPE g;
    ATOM_LIST_TYPE atoms;
  };
  // The stream is a temporary that closes at the end of its statement, so the bytes are on disk
  // before the reader opens the path. Binary mode keeps CR LF and control bytes as given. The
  // error state is cleared so that the flag tested afterwards belongs to this read.
  const auto read = [&](const std::string& bytes, Read& r) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    Reset_IO_Formats_Error();
    Read_Magnetic_Structure_File(path, r.cell, r.g, r.atoms);
  };
  const auto text = [&](size_t line, const std::string& changed) {
    std::string t;
    for (size_t k = 0; k < file.size(); ++k) t += (k + 1 == line ? changed : file[k]) + "\n";
    return t;
  };
  Read intact;
  read(text(0, ""), intact);
  ASSERT_FALSE(IO_Formats_Error) << IO_Formats_Error_Text;
  ASSERT_EQ(intact.atoms.Num_Atoms, 2);

  // Some literals below are split after a hex escape because the escape would otherwise take in
  // the hex digit that follows: "\x1b0" is one escape, "\x1b""0" is two characters.
  struct Damage {
    size_t line;
    const char* to;
  } damages[] = {
      {2, "Cell 5.0(1) 6 7x 90 100 90"},         {2, "Cell 5,0(1) 6 7 90 100 90"},
      {2, "Cell 5.0(1) 6 7 90 100 90 90"},       {2, "Cell 5.0(1) 6 7 9\x1b""0 100 90"},
      {3, "SPGR P-1 {a,b,c;0,0,0}\x01"},         {4, "Atom Fe1 MFE3 0.25 0 0x 0.5 0 Moment: 1.0 2.0 -3.0"},
      {4, "Atom Fe1 MFE3 0.25 0 0 0.5 0 Moment: 1.0 2.0"}, {4, "Atom Fe1 MFE3 0.25 0 Moment: 1.0 2.0 -3.0"},
      {5, "Atom Fe2 MF\xc5""3 0.3 0.2 0.1 0.5 0.4 Moment: 0 0 1.5"}, {5, "\xc1tom Fe2 MFE3 0.3 0.2 0.1 0.5 0.4 Moment: 0 0 1.5"},
  };
  for (const Damage& d : damages) {
    Read r;
    read(text(d.line, d.to), r);
    const std::string message = rt::trim(IO_Formats_Error_Text);
    EXPECT_TRUE(IO_Formats_Error) << d.to;
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find("(line " + std::to_string(d.line) + ")"), std::string::npos) << message;
    EXPECT_EQ(r.atoms.Num_Atoms, 0) << d.to;
  }

  std::string crlf, tabs, bom = "\xEF\xBB\xBF" + text(0, ""), keyword_case;
  for (const std::string& l : file) {
    crlf += l + "\r\n";
    std::string t = l;
    std::replace(t.begin(), t.end(), ' ', '\t');
    tabs += "\t" + t + "  \n";
    // Only the first word changes case. Each line of the file must hold a blank, since substr
    // throws when find returns npos.
    keyword_case += rt::upper(l.substr(0, l.find(' '))) + l.substr(l.find(' ')) + "\n";
  }
  // The last form puts a title made of keywords in front: they must count as title text, not as a
  // cell, group or atom line.
  for (const std::string& legal : {crlf, tabs, bom, keyword_case, "Title cell spgr atom\n" + text(0, "")}) {
    Read r;
    read(legal, r);
    ASSERT_FALSE(IO_Formats_Error) << IO_Formats_Error_Text;
    EXPECT_FLOAT_EQ(r.cell.Lengths(1), 5.0f);
    EXPECT_FLOAT_EQ(r.cell.Angles(2), 100.0f);
    EXPECT_EQ(r.g.Multiplicity, 2);
    ASSERT_EQ(r.atoms.Num_Atoms, 2);
    for (int32_t k = 1; k <= 2; ++k) {
      EXPECT_EQ(r.atoms.Atoms(k).Label, intact.atoms.Atoms(k).Label);
      EXPECT_FLOAT_EQ(r.atoms.Atoms(k).Occ, intact.atoms.Atoms(k).Occ);
      for (int32_t c = 1; c <= 3; ++c) {
        EXPECT_FLOAT_EQ(r.atoms.Atoms(k).X(c), intact.atoms.Atoms(k).X(c));
        EXPECT_FLOAT_EQ(r.atoms.Atoms(k).Moment_Xyz(c), intact.atoms.Atoms(k).Moment_Xyz(c));
      }
    }
  }
}

// The magnetic structure read back: cell, group and atoms with their moments.
struct Magnetic_Back {
  CELL_TYPE cell;
  MAGNETIC_SPACE_GROUP_TYPE g;
  ATOM_LIST_TYPE atoms;
};

// The harness takes a blank return as a successful read and any other text as the refusal, which
// it searches for the file name and line numbers.
std::string Read_Magnetic_Copy(const std::string& path, Magnetic_Back& r) {
  Reset_IO_Formats_Error();
  Read_Magnetic_Structure_File(path, r.cell, r.g, r.atoms);
  return IO_Formats_Error ? rt::trim(IO_Formats_Error_Text) : std::string();
}

// The first field in which two reads differ; blank when they are the same.
std::string Magnetic_Difference(const Magnetic_Back& a, const Magnetic_Back& b) {
  // Values are compared exactly, without a tolerance: a copy that reads as the file must yield the
  // same numbers, and a small shift is a difference to report.
  for (int i = 1; i <= 3; ++i)
    if (a.cell.Lengths(i) != b.cell.Lengths(i) || a.cell.Angles(i) != b.cell.Angles(i) ||
        a.cell.Length_Sigmas(i) != b.cell.Length_Sigmas(i) || a.cell.Angle_Sigmas(i) != b.cell.Angle_Sigmas(i))
      return "the cell";
  if (a.g.Multiplicity != b.g.Multiplicity || a.g.BNS_Number != b.g.BNS_Number) return "the group";
  // Must come before the loop, which uses the count of a to index the atoms of b.
  if (a.atoms.Num_Atoms != b.atoms.Num_Atoms) return "the number of atoms";
  for (int32_t k = 1; k <= a.atoms.Num_Atoms; ++k) {
    const ATOM_TYPE &x = a.atoms.Atoms(k), &y = b.atoms.Atoms(k);
    bool same = x.Label == y.Label && x.Chem_Symbol == y.Chem_Symbol && x.Form_Symbol == y.Form_Symbol &&
                x.Occ == y.Occ && x.Biso == y.Biso && x.Mult == y.Mult && x.Displacement_Type == y.Displacement_Type;
    for (int i = 1; i <= 3; ++i)
      same = same && x.X(i) == y.X(i) && x.X_Sigma(i) == y.X_Sigma(i) && x.Moment_Xyz(i) == y.Moment_Xyz(i);
    for (int i = 1; i <= 6; ++i) same = same && x.U(i) == y.U(i);
    if (!same) return "atom " + rt::trim(x.Label);
  }
  return std::string();
}

// Every damaged copy of a magnetic CFL file (the group from the database by
// its symbol with a setting, or by its number) reads as the file or is
// refused naming the file and the damaged line, but for the damages of the
// table below.
TEST_F(MagneticStructureFile, EveryDamagedCopyReadsAsTheFileOrIsRefusedWithItsLine) {
  HomeVariable home(home_with("magnetic_structure_contract", database_with_first_group(group1)));
  // The names matter: each is the file name the copies are written under, and each refusal must
  // contain it.
  const std::vector<std::pair<std::string, std::string>> fixtures = {
      {"iron_p-1.cfl",
       "Title iron in P-1\n"
       "! the group of the database by its symbol, in its own setting\n"
       "Cell 5.0(1) 6 7 90 100 90\n"
       "SPGR P-1 {a,b,c;0,0,0}\n"
       "Atom Fe1 MFE3 0.25 0 0 0.5 0 Moment: 1.0 2.0 -3.0\n"
       "Atom Fe2 MFE3 0.3 0.2 0.1 0.5 0.4 Moment: 0 0 1.5\n"
       "   b_ij 1 2 3 0.1 0.2 0.3\n"},
      {"carbon_number.cfl", "Title carbon\nCell 4.5 4.5 4.5 90 90 90\nSPGR 1\nAtom C1 C 0.1 0.2 0.3 0.7\n"},
  };
  using zorl::testing::Cfl_Anisotropic_Line;
  using zorl::testing::Cfl_Atom_Numbers;
  // The harness takes the first row whose kind and condition fit, and fails on a row that no copy
  // needed, so a row added here has to be used by at least one of the two fixtures.
  std::vector<zorl::testing::Unseen> unseen = zorl::testing::Cfl_Unseen();
  // For example, joining the first two numbers of Fe1 turns 0.25 0 0 0.5 0 into 0.250 0 0.5 0:
  // four numbers, still legal, but with z now 0.5.
  unseen.push_back({"fields joined", zorl::testing::Cfl_Legal_Atom_Line,
                    "an atom line holds three to seven numbers: two of them joined leave another legal line"});
  // The condition receives the original line and the one now in its place. Here the b_ij line
  // moves above Fe2 and so follows Fe1. The shared row for swapped lines does not cover this, as
  // it asks for two atom lines.
  unseen.push_back({"lines swapped",
                    [](const std::string& l, const std::string& d) { return Cfl_Atom_Numbers(l) >= 3 && Cfl_Anisotropic_Line(d); },
                    "an atom line swapped with the anisotropic line after it gives that line to the atom before: a "
                    "legal file in which the other atom is the anisotropic one"});
  // The harness makes this change only to the first or last number of a line, and only if it has
  // no decimal point: here the leading 1 of the b_ij line. The next row meets the same number as
  // -1.
  unseen.push_back({"value beyond int", [](const std::string& l, const std::string&) { return Cfl_Anisotropic_Line(l); },
                    "the anisotropic values are reals of any size, not counts: 2147483650 is one"});
  unseen.push_back({"negative count", [](const std::string& l, const std::string&) { return Cfl_Anisotropic_Line(l); },
                    "the anisotropic values are reals of either sign, not counts"});
  // A refusal holding "contains nothing" is excused from naming a line, though it must still name
  // the file.
  zorl::testing::Expect_Damaged_Copies_Read_By<Magnetic_Back>(fixtures, Read_Magnetic_Copy, Magnetic_Difference, unseen,
                                                        {"contains nothing"});
}

}  // namespace
