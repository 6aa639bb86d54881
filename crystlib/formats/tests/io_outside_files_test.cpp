// The third round of damaged and legal outside files that concern this
// module's readers (control-file phases, CFL structures and molecules, SHELX,
// magnetic CIF): each refused naming the file and its line, or read right.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "crystlib/formats/tests/formats_damage_support.h"
#include "crystlib/formats/tests/formats_test_support.h"
#include "crystlib/formats/zorl_io_formats_cfl.h"
#include "crystlib/formats/zorl_io_formats_mcif.h"
#include "crystlib/molecules/zorl_molecular_crystals.h"
#include "runtime/text.h"

namespace zorl {
namespace {

std::string Message() { return rt::trim(IO_Formats_Error_Text); }

std::string Folder() { return std::string(MORVELAN_TESTDATA_DIR) + "/readers-hostile-3/"; }

bool Have_Folder() {
  if (std::filesystem::is_directory(Folder())) return true;
  if (std::getenv("CI")) ADD_FAILURE() << "missing " << Folder();
  return false;
}

// A structure file of the set: refused with these parts of the message (the
// file's name always among them), or read and then checked.
struct Structure_Case {
  const char* file;
  const char* format;
  std::vector<const char*> said;  // empty: read
  std::function<void(const CELL_TYPE&, const SPACE_GROUP_TYPE&, const ATOM_LIST_TYPE&)> check;
};

void Expect_Structure(const Structure_Case& c) {
  SCOPED_TRACE(c.file);
  CELL_TYPE cell;
  SPACE_GROUP_TYPE group;
  ATOM_LIST_TYPE atoms;
  Read_Structure_File(Folder() + c.file, cell, group, atoms, c.format);
  if (!c.said.empty()) {
    ASSERT_TRUE(IO_Formats_Error);
    testing::Expect_Parts(Message(), c.said, c.file);
    EXPECT_NE(Message().find(c.file), std::string::npos) << Message();
    return;
  }
  ASSERT_FALSE(IO_Formats_Error) << Message();
  c.check(cell, group, atoms);
}

void Expect_Atom(const ATOM_LIST_TYPE& atoms, int32_t k, const char* label, std::array<float, 3> x, float biso, float occ) {
  ASSERT_GE(atoms.Num_Atoms, k);
  const ATOM_TYPE& a = atoms.Atoms(k);
  EXPECT_EQ(rt::trim(a.Label), label);
  for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(a.X(i), x[static_cast<size_t>(i - 1)]) << label << " " << i;
  EXPECT_FLOAT_EQ(a.Biso, biso) << label;
  EXPECT_FLOAT_EQ(a.Occ, occ) << label;
}

TEST(OutsideFilesThirdRound, StructureFilesAreReadRightOrRefusedWithTheirLine) {
  if (!Have_Folder()) GTEST_SKIP() << "damaged outside files not present: " << Folder();
  using Cell = const CELL_TYPE&;
  using Group = const SPACE_GROUP_TYPE&;
  using Atoms = const ATOM_LIST_TYPE&;
  // The CFL NaCl with a "+" on a number: read as the intact file.
  const auto nacl_cfl = [](Cell cell, Group group, Atoms atoms) {
    EXPECT_FLOAT_EQ(cell.Lengths(1), 5.6402f);
    EXPECT_EQ(group.Number, 225);
    ASSERT_EQ(atoms.Num_Atoms, 2);
    Expect_Atom(atoms, 1, "Na", {0, 0, 0}, 1.2f, 1.0f / 48.0f);
    Expect_Atom(atoms, 2, "Cl", {0.5f, 0.5f, 0.5f}, 1.0f, 1.0f / 48.0f);
  };
  const Structure_Case cases[] = {
      // Jbt 10: "Mag Vek" before x.
      {"libpcr_magnetic_combined_atom_columns_shifted.pcr", "PCR", {},
       [](Cell cell, Group, Atoms atoms) {
         EXPECT_FLOAT_EQ(cell.Lengths(3), 4.3f);
         ASSERT_EQ(atoms.Num_Atoms, 2);
         Expect_Atom(atoms, 1, "Mn", {0, 0, 0}, 0.5f, 1.0f);
         Expect_Atom(atoms, 2, "O", {0, 0, 0.5f}, 0.5f, 1.0f);
       }},
      // Number lines ending in a note ("<- Homogeneous magnetic moment").
      {"libpcr_engine_rewritten_superspace_refused.pcr", "PCR", {},
       [](Cell cell, Group, Atoms atoms) {
         EXPECT_FLOAT_EQ(cell.Lengths(1), 5.209954f);
         ASSERT_EQ(atoms.Num_Atoms, 3);
         Expect_Atom(atoms, 1, "Cr", {0.12f, 0.25f, 0.31f}, 0.4f, 1.0f);
         Expect_Atom(atoms, 3, "O2", {0.65f, 0.4f, 0.15f}, 0.6f, 1.0f);
       }},
      {"libpcr_codes_line_repeated_empty_atom.pcr", "PCR", {"where the line of atom 2 of 2 is expected", "(line 34)"}, {}},
      {"libpcr_atom_count_digits_cut_21474_atoms.pcr", "PCR", {"atom count", "beyond its type", "(line 28)"}, {}},
      {"libpcr_plus_sign_cell_refused_engine_reads.pcr", "PCR", {},
       [](Cell cell, Group group, Atoms atoms) {
         EXPECT_FLOAT_EQ(cell.Lengths(2), 5.6402f);
         EXPECT_EQ(group.Number, 225);
         ASSERT_EQ(atoms.Num_Atoms, 2);
         Expect_Atom(atoms, 2, "Cl", {0.5f, 0.5f, 0.5f}, 1.0f, 0.02083f);
       }},
      {"cfl_intact_nacl.cfl", "CFL", {}, nacl_cfl},
      {"cfl_plus_sign_coordinate_atom_dropped.cfl", "CFL", {}, nacl_cfl},
      {"cfl_plus_sign_biso_read_as_0.cfl", "CFL", {}, nacl_cfl},
      {"cfl_plus_sign_cell_refused.cfl", "CFL", {}, nacl_cfl},
      {"cfl_repeated_symm_line_three_operators.cfl", "CFL", {"repeats an earlier one", "(line 5)"}, {}},
      // Nothing after HKLF is read: neither the atom after it nor a cut.
      {"shelx_atoms_after_hklf_read.ins", "SHX", {},
       [](Cell, Group, Atoms atoms) {
         ASSERT_EQ(atoms.Num_Atoms, 1);
         EXPECT_EQ(rt::trim(atoms.Atoms(1).Label), "C1");
       }},
      {"shelx_line_after_hklf_refused_as_cut.ins", "SHX", {},
       [](Cell, Group, Atoms atoms) {
         ASSERT_EQ(atoms.Num_Atoms, 1);
         EXPECT_EQ(rt::trim(atoms.Atoms(1).Label), "C1");
       }},
  };
  for (const Structure_Case& c : cases) Expect_Structure(c);
}

// The engine's nacl.pcr cut after any line of its phase up to the cell
// line: refused naming the line it ends at, never read with unlabelled atoms
// or a cell of zeros. Cut after the cell line it reads as the whole file.
TEST(OutsideFilesThirdRound, EngineControlFileCutInsideItsPhaseIsRefusedAtItsEnd) {
  const std::string text = testing::Bytes_Of(std::string(MORVELAN_SOURCE_DIR) + "/examples/nacl/nacl.pcr");
  const std::vector<std::string> lines = testing::Lines_Of(text);
  ASSERT_GT(lines.size(), 44u);
  ASSERT_NE(lines[43].find("5.640200"), std::string::npos) << "line 44 is the cell line";
  const std::string path = (std::filesystem::temp_directory_path() / "nacl_cut.pcr").string();
  testing::Read_Back whole;
  testing::Write_File(path, text);
  testing::Read_Structure_Copy(path, "PCR", whole);
  ASSERT_EQ(whole.refusal, "");
  for (size_t n = 25; n <= 44; ++n) {
    SCOPED_TRACE("cut after line " + std::to_string(n));
    testing::Write_File(path, testing::Joined(lines, n));
    testing::Read_Back r;
    testing::Read_Structure_Copy(path, "PCR", r);
    if (n == 44) {
      EXPECT_EQ(r.refusal, "");
      EXPECT_EQ(testing::Difference(whole, r), "");
    } else {
      const std::vector<int32_t> named = testing::Named_Lines(r.refusal);
      EXPECT_NE(std::find(named.begin(), named.end(), static_cast<int32_t>(n)), named.end()) << r.refusal;
    }
  }
}

// A molecule atom line with a letter in a number is refused at its line:
// the numbers after it never take their defaults.
TEST(OutsideFilesThirdRound, MoleculeAtomLineWithABadNumberIsRefused) {
  if (!Have_Folder()) GTEST_SKIP() << "damaged outside files not present: " << Folder();
  const std::string file = "mol_letter_in_atom_number_defaults_taken.cfl";
  MOLECULAR_CRYSTAL_TYPE crystal;
  Read_Molecular_Crystal_File(Folder() + file, crystal);
  ASSERT_TRUE(IO_Formats_Error);
  testing::Expect_Parts(Message(), {file.c_str(), "atoms in the molecule", "(line 10)"}, file);
}

// The magnetic CIF with a parent propagation vector loop reads as the file
// without it; a byte outside UTF-8 in a bibliographic value, which the
// reader does not use, reads with a notice naming its line, and in a value
// it uses is refused.
TEST(OutsideFilesThirdRound, MagneticCifParentVectorsAndAByteOutsideUtf8) {
  if (!Have_Folder()) GTEST_SKIP() << "damaged outside files not present: " << Folder();
  struct Read {
    CELL_TYPE cell;
    MAGNETIC_SPACE_GROUP_TYPE group;
    ATOM_LIST_TYPE atoms;
  };
  const auto read = [](const std::string& path, Read& r) {
    Read_Magnetic_Cif(path, r.cell, r.group, r.atoms);
    return Message();
  };
  Read intact, parent;
  ASSERT_EQ(read(Folder() + "mcif_intact_sample.mcif", intact), "");
  ASSERT_EQ(read(Folder() + "mcif_parent_propagation_vector_loop_refused.mcif", parent), "");
  EXPECT_EQ(parent.group.Num_Kv, intact.group.Num_Kv);
  EXPECT_EQ(parent.group.Multiplicity, intact.group.Multiplicity);
  ASSERT_EQ(parent.atoms.Num_Atoms, 2);
  EXPECT_FLOAT_EQ(parent.atoms.Atoms(1).Moment_Xyz(3), intact.atoms.Atoms(1).Moment_Xyz(3));

  // The sample with a journal volume in another code page (line 3), and with
  // the same byte in an atom's label.
  const std::string text = testing::Bytes_Of(Folder() + "mcif_intact_sample.mcif");
  const size_t data = text.find("data_test\n") + 10;
  const std::string path = (std::filesystem::temp_directory_path() / "mcif_code_page.mcif").string();
  testing::Write_File(path, text.substr(0, data) + "_citation_journal_volume 12\xD0\n" + text.substr(data));
  Read coded;
  EXPECT_EQ(read(path, coded), "");
  EXPECT_EQ(IO_Formats_Notice, " The value of _citation_journal_volume holds the byte 0xD0, which is no UTF-8 text (line 3)");
  EXPECT_EQ(coded.atoms.Num_Atoms, 2);
  std::string label = text;
  label.replace(label.find("Fe1 Fe3+ 0 0 0 1"), 3, "Fe\xD0");
  testing::Write_File(path, label);
  Read refused;
  EXPECT_NE(read(path, refused).find("0xD0, which is no UTF-8 text (line"), std::string::npos) << Message();
}

// The two real magnetic CIFs of these kinds that Debian ships (the test
// files of pymatgen): LaMnO3 with its loop of parent propagation vectors,
// NiO with a byte outside UTF-8 in its journal volume. Each reads whole, as
// its own lines give it.
TEST(OutsideFilesThirdRound, RealMagneticCifsWithParentVectorsAndAByteOutsideUtf8) {
  const std::string folder = "/usr/share/doc/pymatgen-test-files/examples/test_files/";
  if (!std::filesystem::is_directory(folder)) {
    if (std::getenv("CI")) FAIL() << "missing " << folder << " (Debian's pymatgen-test-files)";
    GTEST_SKIP() << "Debian's pymatgen-test-files not installed";
  }
  struct Moment {
    const char* label;
    std::array<float, 3> m;
  };
  struct Real_Case {
    const char* file;
    std::array<float, 6> cell;
    int32_t multiplicity;
    int32_t atoms;
    Moment moment;
    const char* notice;  // blank: none
  } cases[] = {
      {"LaMnO3_magnetic.mcif", {5.7461f, 7.6637f, 5.5333f, 90, 90, 90}, 8, 4, {"Mn", {3.87f, 0, 0}}, ""},
      {"magnetic.example.NiO.mcif", {8.35f, 8.35f, 8.35f, 90, 90, 90}, 4 * 32, 2, {"Ni", {1, 1, -2}},
       " The value of _citation_journal_volume holds the byte 0xD0, which is no UTF-8 text (line 28)"},
  };
  for (const Real_Case& c : cases) {
    SCOPED_TRACE(c.file);
    CELL_TYPE cell;
    MAGNETIC_SPACE_GROUP_TYPE group;
    ATOM_LIST_TYPE atoms;
    Read_Magnetic_Cif(folder + c.file, cell, group, atoms);
    ASSERT_FALSE(IO_Formats_Error) << Message();
    EXPECT_EQ(rt::trim(IO_Formats_Notice), rt::trim(c.notice));
    for (int i = 1; i <= 3; ++i) {
      EXPECT_FLOAT_EQ(cell.Lengths(i), c.cell[static_cast<size_t>(i - 1)]);
      EXPECT_FLOAT_EQ(cell.Angles(i), c.cell[static_cast<size_t>(i + 2)]);
    }
    EXPECT_EQ(group.Multiplicity, c.multiplicity);
    ASSERT_EQ(atoms.Num_Atoms, c.atoms);
    int32_t k = 1;
    while (k <= atoms.Num_Atoms && rt::trim(atoms.Atoms(k).Label) != c.moment.label) ++k;
    ASSERT_LE(k, atoms.Num_Atoms) << c.moment.label;
    for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(atoms.Atoms(k).Moment_Xyz(i), c.moment.m[static_cast<size_t>(i - 1)]) << i;
  }
  // The incommensurate Cr file is modulated: its superspace group is refused
  // in a message that says so whole, with the file's whole path and the line.
  const std::string cr = folder + "magnetic.incommensurate.example.Cr.mcif";
  CELL_TYPE cell;
  MAGNETIC_SPACE_GROUP_TYPE group;
  ATOM_LIST_TYPE atoms;
  Read_Magnetic_Cif(cr, cell, group, atoms);
  EXPECT_TRUE(IO_Formats_Error);
  EXPECT_EQ(Message(), " => " + cr +
                           ": The structure is modulated (_cell_modulation_dimension 1): its superspace group is not "
                           "read by this reader (line 72)");
}

}  // namespace
}  // namespace zorl
