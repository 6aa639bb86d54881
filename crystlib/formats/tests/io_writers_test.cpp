// CFL writers: a structure written and read back by the CFL reader (cell,
// group, atoms, betas), the layouts of the atom and anisotropic lines, the
// information lines, and the molecule blocks of a molecular crystal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/formats/zorl_io_formats_cfl.h"
#include "crystlib/formats/zorl_io_formats_writers.h"
#include "crystlib/formats/tests/formats_test_support.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {
namespace {

// Lines come back without their newline, and a final newline adds no empty entry. A file that
// cannot be opened gives an empty vector, not an error, so the tests assert the line count before
// they index.
std::vector<std::string> File_Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// Names are fixed and nothing deletes the files afterwards, so a file from an earlier run may
// still be there. Each test must open with Replace or remove the file first.
std::string Temp(const std::string& name) { return (std::filesystem::temp_directory_path() / name).string(); }

TEST(CflWriter, WrittenStructureReadsBack) {
  CELL_TYPE cell;
  // Only the a axis gets a standard deviation. At four decimals 0.001 is ten units of the last
  // digit, which is why the cell line below starts with 5.0000(10).
  Cell_Metrics_Setup({5.0f, 6.0f, 7.0f}, {90.0f, 100.0f, 90.0f}, cell, std::nullopt, RealVec3{0.001f, 0, 0},
                     RealVec3{});
  SPACE_GROUP_TYPE group;
  Set_SpaceGroup("P 21/c", group);
  ATOM_LIST_TYPE atoms;
  Allocate_Atom_List(2, atoms);
  ATOM_TYPE& fe = atoms.Atoms(1);
  fe.Label = rt::fit("Fe1", Atom_Label_Length);
  fe.Chem_Symbol = "Fe";
  fe.Form_Symbol = "FE3+";
  fe.X = {0.1f, 0.2f, 0.3f};
  fe.X_Sigma = {0.0005f, 0, 0};
  fe.Occ = 1.0f;
  fe.Biso = 0.5f;
  ATOM_TYPE& o = atoms.Atoms(2);
  o.Label = rt::fit("O1", Atom_Label_Length);
  o.Chem_Symbol = "O ";
  o.X = {0.25f, 0.0f, 0.5f};
  o.Occ = 0.5f;
  // The second atom is given as u_ij so that the file holds both forms: its U_ij line and, because
  // the writer has the cell, a converted line marked !Beta.
  o.Displacement_Type = "aniso";
  o.U_Type = "u_ij";
  o.U = {0.01f, 0.02f, 0.03f, 0.0f, 0.001f, 0.0f};

  const std::string path = Temp("written.cfl");
  // An entry that begins with end_info_lines ends the block even with more text after it. It is
  // written itself and the entry after it is dropped, so it must be the last line of the file.
  const std::vector<std::string> info = {"Some information", "end_info_lines and more", "not written"};
  rt::open(42, {.file = path, .status = rt::Status::Replace});
  Write_CFL(42, cell, group, atoms, "A title", &info);
  // The writer works on a unit opened by the caller. The unit has to be closed before the file is
  // read, or buffered lines could be missing.
  rt::close(42);
  const auto lines = File_Lines(path);
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[0], "TITLE A title");
  EXPECT_EQ(lines[3].substr(0, 21), "Cell  5.0000(10)     ");
  EXPECT_EQ(lines[4], "!     Space Group #  14");
  EXPECT_EQ(rt::trim(lines[5]), "Spgr  P 21/c");
  EXPECT_EQ(lines[6].substr(0, 13), "!      Atom  ");
  EXPECT_EQ(lines[7].substr(0, 23), "Atom     Fe1  Fe    0.1");
  EXPECT_EQ(lines[9].substr(0, 10), "U_ij   0.0");
  EXPECT_EQ(lines[10].substr(0, 8), "!Beta   ");
  EXPECT_EQ(lines[lines.size() - 1], "end_info_lines and more");

  CELL_TYPE cell2;
  SPACE_GROUP_TYPE group2;
  ATOM_LIST_TYPE atoms2;
  Read_Structure_File(path, cell2, group2, atoms2, "CFL");
  // The reader reports failure through this shared flag and text. Stopping here keeps the
  // comparisons below from running on a partly filled structure.
  ASSERT_FALSE(IO_Formats_Error) << IO_Formats_Error_Text;
  EXPECT_FLOAT_EQ(cell2.Lengths(1), 5.0f);
  EXPECT_NEAR(cell2.Length_Sigmas(1), 0.001f, 1e-6);
  EXPECT_FLOAT_EQ(cell2.Angles(2), 100.0f);
  EXPECT_EQ(group2.Number, 14);
  ASSERT_EQ(atoms2.Num_Atoms, 2);
  EXPECT_NEAR(atoms2.Atoms(1).X(1), 0.1f, 1e-6);
  EXPECT_NEAR(atoms2.Atoms(1).Biso, 0.5f, 1e-6);
  EXPECT_NEAR(atoms2.Atoms(2).Occ, 0.5f, 1e-6);
  // The reader hands back betas whatever form the file used, so the u_ij given above returns under
  // another type.
  EXPECT_EQ(rt::trim(atoms2.Atoms(2).U_Type), "beta");
  // The expected values come from the original U and the original cell, so this checks the
  // conversion as well as the text. The tolerance allows for the decimals lost in printing.
  const RealVec6 beta = Beta_From_U(o.U, cell);
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(atoms2.Atoms(2).U(i), beta(i), 2e-6) << i;
}

// Three writes go to one unit and give six lines: header, atom and Beta; then header and atom;
// then the single notice for an empty list.
TEST(CflWriter, LabelWidthsAnisotropicLinesAndEmptyLists) {
  ATOM_LIST_TYPE atoms;
  Allocate_Atom_List(1, atoms);
  ATOM_TYPE& a = atoms.Atoms(1);
  a.Label = rt::fit("ABCDEFGHIJKLM", Atom_Label_Length);  // 13 characters
  a.Chem_Symbol = "C ";
  a.Form_Symbol = "C   ";
  a.Displacement_Type = "aniso";
  a.U_Type = "beta";
  a.U = {0.001f, 0.002f, 0.003f, 0, 0, 0};
  // Too large for its output field, so the field is filled with asterisks, which the test looks
  // for in the atom line.
  a.Moment = 123456.0f;
  const std::string path = Temp("atoms.cfl");
  rt::open(43, {.file = path, .status = rt::Status::Replace});
  Write_Cfl_Atoms(atoms, 43);  // no cell: no converted line
  // This changes the atom inside the list, since a is a reference, so the next write sees b_ij.
  // The reference must not be used once the list is removed below.
  a.U_Type = "b_ij";
  // The last argument puts the form symbol in the column where the first write put the chemical
  // symbol.
  Write_Cfl_Atoms(atoms, 43, nullptr, true);
  Remove_Atom_List(atoms);
  Write_Cfl_Atoms(atoms, 43);
  rt::close(43);
  const auto lines = File_Lines(path);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].substr(0, 21), "!" + std::string(15, ' ') + "Atom ");  // five blanks and d - 3 = 10
  EXPECT_EQ(lines[1].substr(0, 27), "Atom    ABCDEFGHIJKLM  C   ");
  EXPECT_NE(lines[1].find("********"), std::string::npos);
  EXPECT_EQ(lines[2].substr(0, 8), "Beta    ");
  EXPECT_EQ(lines[4].substr(23, 4), "C   ");  // form symbol, and no line for b_ij
  EXPECT_EQ(lines[5], "!  No atoms ...");
}

TEST(CflWriter, MolecularCrystal) {
  MOLECULAR_CRYSTAL_TYPE c;
  // No free atoms and one molecule.
  Init_Molecular_Crystal(c, 0, 1);
  Cell_Metrics_Setup({10, 10, 10}, {90, 90, 90}, c.Crystal_Cell);
  Set_SpaceGroup("P 1", c.Space_Group);
  MOLECULE_TYPE& m = c.Molecules(1);
  Init_Molecule(m, 2);
  m.Molecule_Name = rt::fit("water", Molecule_Name_Length);
  m.N_Atoms = 2;
  m.Coordinates_Type = "f";
  m.Orientation_Type = "E";
  // Three blanks select none of the tensors, so the atom table ends the file: header at index 11,
  // then the two atoms at 12 and 13.
  m.TLS_Type = "   ";
  m.Centre = {0.5f, 0.5f, 0.5f};
  m.Atom_Name(1) = rt::fit("O1", 20);
  m.Atom_Species(1) = "O   ";
  // The first index is the coordinate and the second the atom, so this sets x of atom 2. The rest
  // of that atom stays as Init_Molecule left it, yet it still gets its line.
  m.Coor(1, 2) = 0.1f;
  m.Biso(1) = 1.0f;
  m.Occ(1) = 1.0f;
  const std::string path = Temp("molecule.cfl");
  rt::open(44, {.file = path, .status = rt::Status::Replace});
  Write_CFL_Molecular(44, c, "water");
  rt::close(44);
  const auto lines = File_Lines(path);
  ASSERT_EQ(lines.size(), 14u);
  // No free atom: no free-atom block; the molecule block follows the group.
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[7], "MOLEX    2  water  f");
  // Each centre coordinate takes eleven columns with five decimals, so three of them fill 33.
  EXPECT_EQ(lines[9].substr(0, 33), "    0.50000    0.50000    0.50000");
  EXPECT_EQ(lines[11], "!Atom   Type        X           Y           Z     N1  N2  N3      Biso        Occ ");
  EXPECT_EQ(lines[12].substr(0, 26), "O1                    O   ");
}

// Molecules written by the molecular-crystal writer read back through the
// molecular-crystal reader as the same molecules: with all tensors, with some,
// and with a blank thermal type and a blank angle type; refined atoms keep
// their codes.
TEST(CflWriter, MoleculesReadBackWhateverTheirTensors) {
  struct Case {
    const char* name;
    const char* coordinates;
    const char* angles;
    // Position matters: T, L and S belong at indexes 0, 1 and 2, with a blank for an absent
    // tensor. That is why the third case starts with a blank.
    const char* tls;
    const char* angles_read;  // the reader makes any letter but E polar
  };
  const Case cases[] = {
      {"all_tensors", "C", "E", "TLS", "E"},
      {"t_only", "F", "P", "T  ", "P"},
      {"l_and_s", "S", "P", " LS", "P"},
      {"no_tensors", "C", " ", "   ", "P"},
  };
  // Taken from the table, so a new case needs no other change. Molecules count from 1 and the
  // table from 0, hence cases[j - 1].
  constexpr int n_mol = sizeof(cases) / sizeof(cases[0]);
  MOLECULAR_CRYSTAL_TYPE c;
  Init_Molecular_Crystal(c, 0, n_mol);
  Cell_Metrics_Setup({10, 11, 12}, {90, 95, 90}, c.Crystal_Cell);
  Set_SpaceGroup("P 21/c", c.Space_Group);
  for (int j = 1; j <= n_mol; ++j) {
    const Case& k = cases[j - 1];
    MOLECULE_TYPE& m = c.Molecules(j);
    Init_Molecule(m, 2);
    // Scales the centre and the first angle, so that molecules read back in the wrong order would
    // show: centre x runs 0.1, 0.2, 0.3, 0.4.
    const float f = static_cast<float>(j);
    m.Molecule_Name = rt::fit(k.name, Molecule_Name_Length);
    m.Coordinates_Type = k.coordinates;
    m.Orientation_Type = k.angles;
    m.TLS_Type = k.tls;
    m.Centre = {0.1f * f, 0.2f, 0.3f};
    m.Orientation = {10.0f * f, 20.0f, -30.0f};
    m.Centre_Codes = {f, 0, 2};
    m.Orientation_Codes = {0, 3, 0};
    // All tensors are filled in every molecule, even those its thermal type leaves out. The zeros
    // expected after reading then show that the type decides what is written.
    for (int i = 1; i <= 6; ++i) {
      m.T_Tensor(i) = 0.01f * static_cast<float>(i);
      m.T_Codes(i) = static_cast<float>(10 + i);
      m.L_Tensor(i) = -0.02f * static_cast<float>(i);
      m.L_Codes(i) = static_cast<float>(20 + i);
    }
    for (int r = 1; r <= 3; ++r)
      for (int s = 1; s <= 3; ++s) {
        // Row and column both enter the value, so a transposed matrix is noticed: S(2,3) is 0.023
        // with code 39, S(3,2) is 0.032 with code 41.
        m.S_Tensor(r, s) = 0.001f * static_cast<float>(10 * r + s);
        m.S_Codes(r, s) = static_cast<float>(30 + 3 * r + s);
      }
    for (int a = 1; a <= 2; ++a) {
      m.Atom_Name(a) = rt::fit(a == 1 ? "C1" : "H1", 20);
      m.Atom_Species(a) = a == 1 ? "C   " : "H   ";
      // Multiples of 0.125 are exact in binary; atom 2 has z = 1.0 + 0.375 = 1.375.
      for (int d = 1; d <= 3; ++d) m.Coor(d, a) = 0.5f * static_cast<float>(a) + 0.125f * static_cast<float>(d);
      m.Ref_Atoms(1, a) = a - 1;
      m.Biso(a) = 0.75f * static_cast<float>(a);
      m.Occ(a) = 0.5f;
    }
    // The second atom of every molecule is refined.
    for (int d = 1; d <= 3; ++d) m.Coor_Codes(d, 2) = static_cast<float>(40 + d);
    m.Biso_Codes(2) = 44.0f;
    // A negative code checks that the sign survives the round trip.
    m.Occ_Codes(2) = -45.0f;
  }
  const std::string path = Temp("molecules_round_trip.cfl");
  rt::open(45, {.file = path, .status = rt::Status::Replace});
  Write_CFL_Molecular(45, c, "molecules");
  rt::close(45);

  MOLECULAR_CRYSTAL_TYPE back;
  Read_Molecular_Crystal_File(path, back);
  ASSERT_FALSE(IO_Formats_Error) << IO_Formats_Error_Text;
  ASSERT_EQ(back.N_Molecules, n_mol);
  const char letters[3] = {'T', 'L', 'S'};
  for (int j = 1; j <= n_mol; ++j) {
    const Case& k = cases[j - 1];
    SCOPED_TRACE(k.name);
    const MOLECULE_TYPE& w = c.Molecules(j);
    const MOLECULE_TYPE& r = back.Molecules(j);
    EXPECT_EQ(rt::trim(r.Molecule_Name), k.name);
    EXPECT_EQ(r.Coordinates_Type, k.coordinates);
    EXPECT_EQ(r.Orientation_Type, k.angles_read);
    // Compares only whether each letter is present, so the character that fills an absent position
    // is left open.
    for (int p = 0; p < 3; ++p) EXPECT_EQ(r.TLS_Type[p] == letters[p], k.tls[p] == letters[p]) << "position " << p;
    for (int d = 1; d <= 3; ++d) {
      EXPECT_NEAR(r.Centre(d), w.Centre(d), 1e-6) << d;
      // Looser than for the centre because angles reach 40, where neighbouring floats are already
      // about 4e-6 apart.
      EXPECT_NEAR(r.Orientation(d), w.Orientation(d), 1e-5) << d;
      // Codes are small whole numbers, which a float holds exactly, so they are compared without a
      // tolerance.
      EXPECT_EQ(r.Centre_Codes(d), w.Centre_Codes(d)) << d;
      EXPECT_EQ(r.Orientation_Codes(d), w.Orientation_Codes(d)) << d;
    }
    for (int i = 1; i <= 6; ++i) {
      EXPECT_NEAR(r.T_Tensor(i), k.tls[0] == 'T' ? w.T_Tensor(i) : 0.0f, 1e-6) << i;
      EXPECT_EQ(r.T_Codes(i), k.tls[0] == 'T' ? w.T_Codes(i) : 0.0f) << i;
      EXPECT_NEAR(r.L_Tensor(i), k.tls[1] == 'L' ? w.L_Tensor(i) : 0.0f, 1e-6) << i;
      EXPECT_EQ(r.L_Codes(i), k.tls[1] == 'L' ? w.L_Codes(i) : 0.0f) << i;
    }
    for (int a = 1; a <= 3; ++a)
      for (int b = 1; b <= 3; ++b) {
        EXPECT_NEAR(r.S_Tensor(a, b), k.tls[2] == 'S' ? w.S_Tensor(a, b) : 0.0f, 1e-6) << a << b;
        EXPECT_EQ(r.S_Codes(a, b), k.tls[2] == 'S' ? w.S_Codes(a, b) : 0.0f) << a << b;
      }
    ASSERT_EQ(r.N_Atoms, w.N_Atoms);
    for (int a = 1; a <= w.N_Atoms; ++a) {
      EXPECT_EQ(r.Atom_Name(a), w.Atom_Name(a));
      EXPECT_EQ(r.Atom_Species(a), w.Atom_Species(a));
      for (int d = 1; d <= 3; ++d) {
        EXPECT_NEAR(r.Coor(d, a), w.Coor(d, a), 1e-6);
        EXPECT_EQ(r.Ref_Atoms(d, a), w.Ref_Atoms(d, a));
      }
      EXPECT_NEAR(r.Biso(a), w.Biso(a), 1e-6);
      EXPECT_NEAR(r.Occ(a), w.Occ(a), 1e-6);
      for (int d = 1; d <= 3; ++d) EXPECT_EQ(r.Coor_Codes(d, a), w.Coor_Codes(d, a)) << d;
      EXPECT_EQ(r.Biso_Codes(a), w.Biso_Codes(a));
      EXPECT_EQ(r.Occ_Codes(a), w.Occ_Codes(a));
    }
  }

  // Written again, the molecules give the same text.
  const std::string again = Temp("molecules_round_trip_again.cfl");
  rt::open(45, {.file = again, .status = rt::Status::Replace});
  Write_CFL_Molecular(45, back, "molecules");
  rt::close(45);
  // The two sources differ in memory: in the last case the angle type is blank in one and P in the
  // other, and unselected tensors are filled in one and zero in the other. Equal text shows that
  // neither difference reaches the file.
  EXPECT_EQ(File_Lines(again), File_Lines(path));
}

}  // namespace
}  // namespace zorl


#include <cstdlib>

#include "crystlib/formats/zorl_io_formats_powder.h"


namespace zorl {
namespace {

using testing::Python;

// Builds five points from 10.0 to 10.4 with points 3 and 4 excluded, so three remain to be
// written. The kind of abscissa is the only thing that varies between callers.
POWDER_PATTERN_TYPE Pattern(const char* kind) {
  POWDER_PATTERN_TYPE p;
  p.Radiation = rt::fit("x-ray", 20);
  p.Abscissa_Kind = rt::fit(kind, 20);
  p.First_X = 10.0f;
  p.Last_X = 10.4f;
  p.Step = 0.1f;
  p.Zero_Shift = 0.01f;
  p.Conversion = 1.5406f;
  p.Npts = 5;
  for (auto* a : {&p.X, &p.Y_Obs, &p.Variance, &p.Y_Calc, &p.Background}) a->allocate(5);
  p.Included.allocate(5);
  for (int32_t i = 1; i <= 5; ++i) {
    p.X(i) = 10.0f + 0.1f * static_cast<float>(i - 1);
    p.Y_Obs(i) = 1234.5f;
    // A variance of 4 is a standard deviation of 2, printed as the (2) in 1234(2).
    p.Variance(i) = 4.0f;
    p.Y_Calc(i) = 1200.0f + static_cast<float>(i);
    p.Background(i) = 100.0f;
    p.Included(i) = (i == 3 || i == 4) ? 0 : 1;
  }
  return p;
}

TEST(PowderCifWriter, BlocksAppendRowsSkipExcludedPointsAndGemmiReadsThem) {
  const std::string path = Temp("profile.cif");
  // The writer appends to an existing file, so blocks left by an earlier run would spoil the
  // counts.
  std::filesystem::remove(path);
  const float factors[4] = {10.5f, 12.25f, 8.0f, 2.3f};
  Write_Powder_Cif(path, Pattern("2theta"), factors);
  Write_Powder_Cif(path, Pattern("other"));
  // Puts everything written on disk before the file is read here and by Python.
  rt::close_all_units();
  const auto lines = File_Lines(path);
  ASSERT_GT(lines.size(), 200u);
  EXPECT_EQ(lines[0], " ");
  std::vector<std::string> rows, counts;
  for (const auto& l : lines) {
    // Picks out the rows of points 1, 2 and 5 by their six-column number, three from each block.
    // Rows for points 3 or 4 would not be caught here; the point count and the Python check cover
    // those.
    if (l.rfind("     1", 0) == 0 || l.rfind("     2", 0) == 0 || l.rfind("     5", 0) == 0) rows.push_back(l);
    if (l.rfind("_pd_proc_number_of_points", 0) == 0) counts.push_back(l);
  }
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0], "_pd_proc_number_of_points      3");
  ASSERT_EQ(rows.size(), 6u);
  // The position is written with the zero shift taken off: 10.0 - 0.01 = 9.99.
  EXPECT_EQ(rows[0].substr(0, 20), "     1     9.9900   ");
  EXPECT_EQ(rows[0].substr(20, 9), " 1234(2) ");
  // Points keep their own numbers when others are skipped, so the third row is 5, not 3.
  EXPECT_EQ(rows[2].substr(0, 6), "     5");
  EXPECT_EQ(rows[3].substr(0, 21), "     1               ");  // no abscissa for another kind

  if (!Python({"-c", "import gemmi"})) {
    // Under CI a missing gemmi is a failure, so the check cannot drop out unnoticed; elsewhere the
    // test is skipped, after the text checks above have run.
    if (std::getenv("CI")) FAIL() << "python3-gemmi is not installed";
    GTEST_SKIP() << "python3-gemmi not installed";
  }
  // Python sees this text as it stands, so its lines must start in the first column. With -c, the
  // path passed after the script is sys.argv[1]. The second block must carry a name of its own,
  // here with _2 added.
  const std::string check = R"(
import sys, gemmi
d = gemmi.cif.read(sys.argv[1])
assert [b.name for b in d] == ['profile', 'profile_2'], [b.name for b in d]
b = d[0]
assert [int(v) for v in b.find_values('_pd_proc_point_id')] == [1, 2, 5]
assert abs(gemmi.cif.as_number(b.find_value('_pd_proc_ls_prof_wR_factor')) - 12.25) < 1e-4
assert abs(gemmi.cif.as_number(b.find_value('_diffrn_radiation_wavelength')) - 1.5406) < 1e-5
obs = list(b.find_values('_pd_proc_intensity_total'))
assert obs[0] == '1234(2)', obs
assert abs(gemmi.cif.as_number(list(b.find_values('_pd_proc_2theta_corrected'))[0]) - 9.99) < 1e-4
assert gemmi.cif.as_int(d[1].find_value('_pd_proc_number_of_points')) == 3
)";
  EXPECT_TRUE(Python({"-c", check, path}));
}

}  // namespace
}  // namespace zorl
