// Magnetic CIF: the completion of a group from its full operator list
// (identity first, centrings and anti-centrings, centre, reduced set,
// multiplicity check) and the reader: header items, cell, operator and
// centring loops, irreps, propagation vectors, atoms, moments, constraints
// and atom types, with its failures.
#include <gtest/gtest.h>


#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/formats/zorl_io_formats_mcif.h"
#include "crystlib/formats/tests/formats_damage_support.h"
#include "crystlib/formats/tests/formats_test_support.h"
#include "runtime/text.h"
#include "runtime/units.h"


namespace zorl {
namespace {

// The error text is a field padded with blanks to at least 150 characters, so it is trimmed before
// a comparison. Leading blanks stay, which is why expected texts below begin with " => " or "
// Warning!".
std::string Message() { return rt::trim(IO_Formats_Error_Text); }

std::string Write_File(const std::string& name, const std::string& text) {
  // The file goes straight into the shared temporary folder and is not removed afterwards. A
  // second call with the same name replaces the first file, so a test that still needs an earlier
  // file has to pick another name.
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before the path is returned to a reader.
  std::ofstream(path) << text;
  return path;
}

// A group holding the operators "x,y,z" texts with phases, as the reader fills it.
MAGNETIC_SPACE_GROUP_TYPE Group_Of(const std::vector<std::pair<const char*, int>>& ops) {
  MAGNETIC_SPACE_GROUP_TYPE g;
  const int32_t n = static_cast<int32_t>(ops.size());
  g.Multiplicity = n;
  // The symbol arrays below get their size here but no text. The symbols the tests read later,
  // such as "x,y,z" in first place, are therefore written by Set_Mcif_Operators.
  g.Ops.allocate(n);
  g.MOps.allocate(n);
  g.Op_Symbols.allocate(n);
  g.MOp_Symbols.allocate(n);
  for (int32_t k = 1; k <= n; ++k) {
    // Operators count from 1 in the group and from 0 in the vector, hence k - 1 for both the text
    // and its phase.
    Read_Symmetry_Op(ops[static_cast<size_t>(k - 1)].first, 1, g.Ops(k).Rotation, &g.Ops(k).Translation);
    const int phase = ops[static_cast<size_t>(k - 1)].second;
    // A moment is an axial vector, so its matrix is det(R) times the phase times R. For -x,-y,-z
    // with phase 1 this gives (-1)(1)(-I) = I, the moment part mx,my,mz; with phase -1 it gives
    // -I, which is -mx,-my,-mz.
    const int det = Determinant_Int3(g.Ops(k).Rotation);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) g.MOps(k).Rotation(i, j) = det * phase * g.Ops(k).Rotation(i, j);
    g.MOps(k).Phase = static_cast<float>(phase);
  }
  return g;
}

TEST(McifOperators, IdentityCentringsCentreAndChecks) {
  // Set_Mcif_Operators is called directly here, without a reader before it, so an error left by an
  // earlier test in the same process is cleared first.
  Reset_IO_Formats_Error();
  auto g = Group_Of({{"x,y,z", 1}});
  Set_Mcif_Operators(g);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  EXPECT_EQ(g.MagType, 1);
  EXPECT_EQ(g.Centred, 1);
  EXPECT_EQ(rt::trim(g.Centre), "Acentric");
  EXPECT_EQ(g.Num_Lat, 1);
  EXPECT_EQ(g.NumOps, 1);

  // Body centring listed in full with the identity last, -1 at (1/4,1/4,1/4).
  g = Group_Of({{"-x+1/2,-y+1/2,-z+1/2", 1}, {"x+1/2,y+1/2,z+1/2", 1}, {"-x,-y,-z", 1}, {"x,y,z", 1}});
  Set_Mcif_Operators(g);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  // The zero translation counts as the first lattice point, so the body centring is the second and
  // sits in column 2 of Latt. The four listed operators then come apart as 1 reduced operator x 2
  // lattice points x 2 for the centre.
  EXPECT_EQ(g.Num_Lat, 2);
  EXPECT_FLOAT_EQ(g.Latt(1, 2), 0.5f);
  EXPECT_EQ(g.NumOps, 1);  // the inversion at the origin is the centre
  EXPECT_EQ(g.Centred, 2);
  EXPECT_EQ(rt::trim(g.Op_Symbols(1)), "x,y,z");
  EXPECT_EQ(g.Multiplicity, 4);

  g = Group_Of({{"x,y,z", 1}, {"-x+1/2,-y+1/2,-z+1/2", 1}});
  Set_Mcif_Operators(g);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  // 0 marks a centre away from the origin. The inversion's translation is twice the centre's
  // position, so 1/2 gives a coordinate of 1/4. Such an inversion stays in the reduced set, which
  // therefore holds 2 operators, where a centre at the origin leaves 1.
  EXPECT_EQ(g.Centred, 0);
  EXPECT_FLOAT_EQ(g.Centre_coord(1), 0.25f);
  EXPECT_EQ(g.NumOps, 2);

  // Anti-translation: type 4; a time-reversed inversion at the origin second.
  g = Group_Of({{"x+1/2,y,z", -1}, {"x,y,z", 1}, {"-x+1/2,-y,-z", 1}, {"-x,-y,-z", -1}});
  Set_Mcif_Operators(g);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  EXPECT_EQ(g.MagType, 4);
  // Unlike Num_Lat, this count leaves out the zero translation: one anti-translation gives 1, and
  // its vector is in column 1.
  EXPECT_EQ(g.Num_aLat, 1);
  EXPECT_FLOAT_EQ(g.aLatt(1, 1), 0.5f);
  // The inversion at the origin was listed last and has to move up to second place, right after
  // the identity. Its moment part carries the time reversal: det -1 times phase -1 leaves R
  // itself, so the signs stay negative.
  EXPECT_EQ(rt::trim(g.Op_Symbols(2)), "-x,-y,-z");
  EXPECT_EQ(rt::trim(g.MOp_Symbols(2)), "-mx,-my,-mz");

  // The first two groups lack the identity, once with a single operator and once with several. The
  // third lists -x,-y,z twice: 3 operators are given, but identity and twofold axis make only 2,
  // so the multiplicity check catches the repeat.
  struct Bad {
    std::vector<std::pair<const char*, int>> ops;
    const char* message;
  } bad[] = {{{{"-x,-y,-z", 1}}, "The identity operator is not provided in the mCIF file"},
             {{{"-x,-y,-z", 1}, {"x,y+1/2,z", 1}}, "The identity operator is not provided in the mCIF file"},
             {{{"x,y,z", 1}, {"-x,-y,z", 1}, {"-x,-y,z", 1}}, " Warning! Multip=   3 Calculated Multip:    2"}};
  for (auto& b : bad) {
    // Without this reset the flag raised by one bad group would still be up for the next, and the
    // EXPECT_TRUE below would pass even if that group were accepted.
    Reset_IO_Formats_Error();
    g = Group_Of(b.ops);
    Set_Mcif_Operators(g);
    EXPECT_TRUE(IO_Formats_Error);
    EXPECT_EQ(Message(), b.message);
  }
}

// Several tests share this text and depend on its exact wording. The damage and variant cases
// replace pieces of it literally, and the CFL failure message counts its 67 lines. It mixes
// spellings on purpose of coverage: capitals in _Cell_Length_A, dots and underscores in names,
// single and double quotes, and standard uncertainties in brackets. A change here has to be
// carried into those expectations.
constexpr const char* Mcif_Text = R"(# a magnetic structure
data_test
_magnetic_space_group_standard_setting 'yes'
_parent_space_group.name_H-M_alt 'P -1'
_parent_space_group.IT_number 2
_space_group_magn.number_BNS "2.7"
_space_group.magn_name_BNS "P_C -1"
_space_group_magn.point_group '-1'
_parent_space_group.child_transform_Pp_abc 'a, b, c;0,0,0'
_Cell_Length_A 5.4321(3)
_cell_length_b 6.0
_cell_length_c 7.0
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90

loop_
_irrep_id
_irrep_dimension
_small_irrep_dimension
_irrep_direction_type
_irrep_action
mX1 2 1 (a,0) primary

loop_
_magnetic_propagation_vector_seq_id
_magnetic_propagation_vector_kxkykz
k1 [1/2,1/2,0]

loop_
_space_group_symop_magn_operation.id
_space_group_symop_magn_operation.xyz
1 x,y,z,+1 mx,my,mz
2 -x,-y,-z,+1 mx,my,mz

loop_
_space_group_symop_magn_centering.id
_space_group_symop_magn_centering.xyz
1 x,y,z,+1 mx,my,mz
2 x+1/2,y+1/2,z,-1 -mx,-my,-mz

loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_occupancy
Fe1 Fe3+ 0 0 0 1
O1 O2- 0.1 0.2 0.3 1

loop_
_atom_site_aniso_label
_atom_site_aniso_U_11
Fe1 0.01

loop_
_atom_site_moment.label
_atom_site_moment.crystalaxis_x
_atom_site_moment.crystalaxis_y
_atom_site_moment.crystalaxis_z
Fe1 1.5 0.0 2.0(1)

loop_
_magnetic_atom_site_moment_symmetry_constraints_label
_atom_site_magnetic_moment_symmetry_constraints_mxmymz
Fe1 mx,0,mz
)";

TEST(McifReader, GroupCellAtomsMomentsAndVectors) {
  const std::string file = Write_File("fe.mcif", Mcif_Text);
  CELL_TYPE cell;
  MAGNETIC_SPACE_GROUP_TYPE g;
  ATOM_LIST_TYPE atoms;
  Read_Magnetic_Cif(file, cell, g, atoms);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  EXPECT_TRUE(g.Standard_Setting);
  EXPECT_EQ(rt::trim(g.Parent_Symbol), "P -1");
  EXPECT_EQ(g.Parent_Number, 2);
  EXPECT_EQ(rt::trim(g.BNS_Number), "2.7");
  // Blanks inside the BNS symbol and the transformation are dropped, "P_C -1" becoming "P_C-1",
  // while the parent symbol above keeps its inner blank.
  EXPECT_EQ(rt::trim(g.BNS_Symbol), "P_C-1");
  EXPECT_EQ(rt::trim(g.From_Parent), "a,b,c;0,0,0");
  EXPECT_FLOAT_EQ(cell.Lengths(1), 5.4321f);
  // The digit in brackets counts in units of the last decimal written: 5.4321(3) has four
  // decimals, so its sigma is 3 x 0.0001.
  EXPECT_NEAR(cell.Length_Sigmas(1), 0.0003f, 1e-8);
  EXPECT_FLOAT_EQ(cell.Lengths(3), 7.0f);

  // Two operators times two centrings; the anti-centring (1/2,1/2,0).
  EXPECT_EQ(g.Multiplicity, 4);
  // The centring with phase -1 makes the group type 4. The full list of 4 splits into 1 reduced
  // operator x 2 for the centre x 2 for the identity and the anti-centring.
  EXPECT_EQ(g.MagType, 4);
  EXPECT_EQ(g.Num_aLat, 1);
  EXPECT_EQ(g.Centred, 2);
  EXPECT_EQ(g.NumOps, 1);
  ASSERT_EQ(g.Num_Irreps, 1);
  EXPECT_EQ(rt::trim(g.Irrep_Id(1)), "mX1");
  EXPECT_EQ(g.Irrep_Dim(1), 2);
  EXPECT_EQ(g.Small_Irrep_Dim(1), 1);
  EXPECT_EQ(rt::trim(g.Irrep_Action(1)), "primary");
  ASSERT_EQ(g.Num_Kv, 1);
  // The first index of Kv is the component and the second the vector, so the fractions of "k1
  // [1/2,1/2,0]" lie down column 1.
  EXPECT_FLOAT_EQ(g.Kv(1, 1), 0.5f);
  EXPECT_FLOAT_EQ(g.Kv(2, 1), 0.5f);
  EXPECT_FLOAT_EQ(g.Kv(3, 1), 0.0f);

  ASSERT_EQ(atoms.Num_Atoms, 2);
  const ATOM_TYPE &fe = atoms.Atoms(1), &o = atoms.Atoms(2);
  EXPECT_EQ(fe.Chem_Symbol, "Fe");
  EXPECT_EQ(fe.Form_Symbol, "MFE3");  // the magnetic form factor's code
  EXPECT_GT(fe.Magnetic_Form_Index, 0);
  // Fe1 sits on the inversion centre at the origin, so the 4 operators give just 2 positions:
  // 0,0,0 and 1/2,1/2,0. The occupancy of 1 in the file is stored scaled by Mult/Multiplicity, 1 x
  // 2/4 = 0.5. O1 is in a general position and keeps 4 positions and 1.0.
  EXPECT_EQ(fe.Mult, 2);
  EXPECT_FLOAT_EQ(fe.Occ, 0.5f);
  EXPECT_EQ(o.Mult, 4);
  EXPECT_FLOAT_EQ(o.Occ, 1.0f);
  // The constraint mx,0,mz keeps the moment (1.5, 0, 2.0).
  EXPECT_FLOAT_EQ(fe.Moment_Xyz(1), 1.5f);
  EXPECT_FLOAT_EQ(fe.Moment_Xyz(3), 2.0f);
  // 2.0(1) has one decimal, so the 1 in brackets stands for 0.1.
  EXPECT_NEAR(fe.Moment_Xyz_Sigma(3), 0.1f, 1e-6);
  // Moment is not the length of the vector read: in this right-angled cell (1.5, 0, 2.0) would
  // have length 2.5.
  EXPECT_FLOAT_EQ(fe.Moment, 99.0f);
  EXPECT_TRUE(g.Constraints_Given);
  // The constraint row is kept whole as text, with the atom's label in front.
  EXPECT_EQ(rt::trim(fe.Info), "Fe1 mx,0,mz");
}

TEST(McifReader, Failures) {
  struct Case {
    std::string text;
    std::string message;
    std::string line;  // how the message ends: the line it names
  } cases[] = {
      {"", "", ""},  // empty file
      {"_cell_length_a 5\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nFe 0 0 0\n",
       "No symmetry operators have been provided in the MCIF file ", ""},
      {"loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n1 x,y,z\n",
       "Error reading the time inversion in line: 1 x,y,z", " (line 4)"},
      {"loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n1 x,y,z,+1\n\n"
       "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nFe 0 0 0\n\n"
       "loop_\n_atom_site_moment.label\n_atom_site_moment.crystalaxis_x\n_atom_site_moment.crystalaxis_y\n"
       "_atom_site_moment.crystalaxis_z\nFe 1 2\n",
       "Error reading magnetic moment #   1 -> 4-6 items expected in this line: 'Label mx my mz', read: Fe 1 2",
       " (line 18)"},
      {"loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\nFe 0 0\n",
       "Error reading the asymmetric unit of magnetic atoms", " (line 2)"},
      {"_cell_length_a 5.x\n", "Error reading the magnetic unit cell parameter 'a' -> ", " (line 1)"},
  };
  int k = 0;
  for (const Case& c : cases) {
    const std::string file = Write_File("bad" + std::to_string(++k) + ".mcif", c.text);
    CELL_TYPE cell;
    MAGNETIC_SPACE_GROUP_TYPE g;
    ATOM_LIST_TYPE atoms;
    Read_Magnetic_Cif(file, cell, g, atoms);
    EXPECT_TRUE(IO_Formats_Error) << k;
    // Three layouts are expected: an empty file is reported while loading, without the " => file:
    // " prefix; the second case also repeats the file's name at the end; the rest have the prefix
    // alone. The test on k ties this to the position of the cases, so a case inserted before the
    // second one shifts it.
    const std::string expected = c.text.empty() ? "The file " + file + " contains nothing"
                                 : k == 2       ? " => " + file + ": " + c.message + file
                                                : " => " + file + ": " + c.message;
    const std::string m = Message();
    // Just the beginning is compared, because some messages go on with the offending value before
    // they name the line.
    EXPECT_EQ(m.substr(0, expected.size()), expected) << k;
    // The tail is as long as the expected line text. The min keeps the start position from
    // wrapping below zero when the message is shorter, and a blank line text compares "" with "",
    // so it tests nothing for cases that name no line.
    EXPECT_EQ(m.substr(m.size() - std::min(m.size(), c.line.size())), c.line) << k << ": " << m;
  }
}

}  // namespace
}  // namespace zorl

namespace zorl {
namespace {

using testing::Python;

TEST(McifWriter, ReadsBackWithTheReaderAndWithGemmi) {
  CELL_TYPE cell;
  MAGNETIC_SPACE_GROUP_TYPE g;
  ATOM_LIST_TYPE atoms;
  Read_Magnetic_Cif(Write_File("source.mcif", Mcif_Text), cell, g, atoms);
  ASSERT_FALSE(IO_Formats_Error) << Message();

  const std::string written = (std::filesystem::temp_directory_path() / "written.mcif").string();
  rt::open(41, {.file = written, .status = rt::Status::Replace});
  Write_Magnetic_Cif(41, cell, g, atoms);
  // The unit has to be closed before the file is opened for reading, or output still held in a
  // buffer could be absent from the text.
  rt::close(41);
  std::ifstream in(written);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("_magnetic_space_group_standard_setting  'yes'"), std::string::npos);
  // The vector was read from "[1/2,1/2,0]" into reals, and the writer turns 0.5 back into the
  // fraction 1/2, quoted and without the brackets.
  EXPECT_NE(text.find("k1  '1/2,1/2,0'"), std::string::npos);
  EXPECT_NE(text.find("_space_group.magn_name_BNS  \"P_C-1\""), std::string::npos);

  CELL_TYPE cell2;
  MAGNETIC_SPACE_GROUP_TYPE g2;
  ATOM_LIST_TYPE atoms2;
  Read_Magnetic_Cif(written, cell2, g2, atoms2);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  // The loops below index both groups up to g's multiplicity, so unequal sizes have to stop the
  // test here. The same holds for the atom counts further down.
  ASSERT_EQ(g2.Multiplicity, g.Multiplicity);
  EXPECT_EQ(g2.NumOps, g.NumOps);
  EXPECT_EQ(g2.MagType, g.MagType);
  for (int32_t k = 1; k <= g.Multiplicity; ++k) {
    // Operators are compared place by place: the writer and the reader together have to keep their
    // order, not just the set.
    EXPECT_EQ(g2.Ops(k).Rotation, g.Ops(k).Rotation) << k;
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(g2.Ops(k).Translation(i), g.Ops(k).Translation(i), 1e-5) << k;
    EXPECT_EQ(g2.MOps(k).Rotation, g.MOps(k).Rotation) << k;
    EXPECT_FLOAT_EQ(g2.MOps(k).Phase, g.MOps(k).Phase) << k;
  }
  EXPECT_TRUE(g2.Constraints_Given);
  ASSERT_EQ(g2.Num_Kv, 1);
  EXPECT_FLOAT_EQ(g2.Kv(1, 1), 0.5f);
  EXPECT_EQ(rt::trim(g2.Irrep_Id(1)), "mX1");
  EXPECT_NEAR(cell2.Lengths(1), 5.4321f, 1e-5);
  EXPECT_NEAR(cell2.Length_Sigmas(1), 0.0003f, 1e-7);
  ASSERT_EQ(atoms2.Num_Atoms, atoms.Num_Atoms);
  for (int32_t k = 1; k <= atoms.Num_Atoms; ++k) {
    const ATOM_TYPE &a = atoms.Atoms(k), &b = atoms2.Atoms(k);
    EXPECT_EQ(rt::trim(a.Label), rt::trim(b.Label));
    EXPECT_EQ(a.Mult, b.Mult);
    EXPECT_NEAR(a.Occ, b.Occ, 1e-5);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(a.X(i), b.X(i), 1e-5);
      EXPECT_NEAR(a.Moment_Xyz(i), b.Moment_Xyz(i), 1e-5);
    }
  }

  // gemmi reads the block: cell, atom sites and the operator loop.
  if (!Python({"-c", "import gemmi"})) {
    // FAIL and GTEST_SKIP both return from the test. A missing gemmi therefore counts as a failure
    // where CI is set and as a skip elsewhere, and as this comes last, the checks of the round
    // trip have run in either case.
    if (std::getenv("CI")) FAIL() << "python3-gemmi is not installed";
    GTEST_SKIP() << "python3-gemmi not installed";
  }
  // The script checks what the file itself says. Fe1 is stored with 0.5 but has to be written as
  // 1.0, so the writer undoes the scaling by multiplicity. The source gave 2 operators and 2
  // centrings; the written operator loop has to list the 4 products, with the identity first.
  const std::string check = R"(
import sys, gemmi
b = gemmi.cif.read(sys.argv[1]).sole_block()
assert abs(gemmi.cif.as_number(b.find_value('_cell_length_a')) - 5.4321) < 1e-4
labels = list(b.find_values('_atom_site_label'))
assert labels == ['Fe1', 'O1'], labels
occ = [gemmi.cif.as_number(v) for v in b.find_values('_atom_site_occupancy')]
assert all(abs(o - 1.0) < 1e-4 for o in occ), occ
ops = [gemmi.cif.as_string(v) for v in b.find_values('_space_group_symop_magn_operation.xyz')]
assert len(ops) == 4 and ops[0] == 'x,y,z,+1', ops
mx = [gemmi.cif.as_number(v) for v in b.find_values('_atom_site_moment_crystalaxis_x')]
assert abs(mx[0] - 1.5) < 1e-4, mx
)";
  // With "-c" Python puts the option in sys.argv[0], so the path after the script arrives as
  // sys.argv[1].
  EXPECT_TRUE(Python({"-c", check, written}));
}

}  // namespace
}  // namespace zorl

namespace zorl {
namespace {

TEST(MagneticStructureFile, FormatChoiceListsAndFailures) {
  const std::string mcif = Write_File("choice.mcif", Mcif_Text);
  CELL_TYPE cell;
  MAGNETIC_SPACE_GROUP_TYPE g;
  ATOM_LIST_TYPE atoms;
  FILE_LIST_TYPE list;
  // "Cif..." in any case reads the magnetic CIF and fills the list given.
  Read_Magnetic_Structure_File(mcif, cell, g, atoms, "CiFx", std::nullopt, nullptr, &list);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  EXPECT_EQ(g.Multiplicity, 4);
  // The caller's list is filled with the lines of the file, 67 for this text; the bound is kept
  // loose.
  EXPECT_GT(list.Nlines, 60);
  // Anything else reads CFL text, in which the magnetic CIF has no cell line.
  for (std::optional<std::string_view> format : {std::optional<std::string_view>("mcif"), std::optional<std::string_view>()}) {
    // "mcif" contains "cif" but does not begin with it, so it selects the CFL reader just as a
    // missing format does.
    Read_Magnetic_Structure_File(mcif, cell, g, atoms, format);
    EXPECT_EQ(Message(), " => " + mcif + ": Bad Cell Parameters... (no CELL line in lines 1 to 67)");
  }
  // A filled list is read as it is by the CFL reader; the CIF reader opens the file.
  FILE_LIST_TYPE cfl;
  // The lines are built the way Load_File_List leaves them: counted from 1, padded to 256
  // characters, with Nlines set by hand.
  cfl.Line.allocate(2);
  cfl.Line(1) = rt::fit("Cell 4 4 4 90 90 90", 256);
  cfl.Line(2) = rt::fit("Atom Fe Fe 0 0 0", 256);
  cfl.Nlines = 2;
  Read_Magnetic_Structure_File("missing.mcif", cell, g, atoms, std::nullopt, std::nullopt, nullptr, &cfl);
  EXPECT_EQ(Message(), " => missing.mcif: Problems reading the Space Group symbol/number (no SPGR line in lines 1 to 2)");
  // The file does not exist, so these lengths can come just from the list. They also show that the
  // cell is read before the search for the SPGR line fails.
  EXPECT_FLOAT_EQ(cell.Lengths(1), 4.0f);
  // The same filled list is passed again, yet the message is now about the missing file: the CIF
  // branch does not take its lines from the list.
  Read_Magnetic_Structure_File("missing.mcif", cell, g, atoms, "cif", std::nullopt, nullptr, &cfl);
  EXPECT_EQ(Message(), "The file missing.mcif does not exist");
  // A list without lines is no substitute for the file, so the reader goes to the file, finds it
  // empty and leaves the list empty.
  FILE_LIST_TYPE empty;
  Read_Magnetic_Structure_File(Write_File("empty.cfl", ""), cell, g, atoms, std::nullopt, std::nullopt, nullptr, &empty);
  EXPECT_TRUE(IO_Formats_Error);
  EXPECT_EQ(empty.Nlines, 0);
}

}  // namespace
}  // namespace zorl

namespace zorl {
namespace {

// One read's results together, so that a case can start from fresh objects and not inherit atoms
// or operators from the case before it.
struct Mcif_Read {
  CELL_TYPE cell;
  MAGNETIC_SPACE_GROUP_TYPE g;
  ATOM_LIST_TYPE atoms;
};

// The reader over Mcif_Text with `from` changed into `to`, written as `name`.
void Read_Changed(const std::string& name, const char* from, const char* to, Mcif_Read& r) {
  Read_Magnetic_Cif(Write_File(name, testing::Changed(Mcif_Text, from, to)), r.cell, r.g, r.atoms);
}

TEST(McifReader, DamagedOperatorsVectorsAndValuesAreRefused) {
  // The operator cases break one rule each. For -x,-y,-z with +1, theta det(R) R is (+1)(-1)(-I) =
  // I, so the moment part must be mx,my,mz and -mx,-my,-mz is refused. y,-x,z is a fourfold
  // rotation whose square -x,-y,z is not listed, so the set is not closed. x,x,z has a singular
  // matrix, and a centring may not rotate.
  struct Case {
    const char* from;
    const char* to;
    // Pieces expected in the message, not the whole of it: typically the bad value as it was
    // written, with the atom or vector it belongs to, so that a user can find the row.
    std::vector<const char*> said;
  } cases[] = {
      {"2 -x,-y,-z,+1 mx,my,mz", "2 -x,-y,-z,+2 mx,my,mz", {"+1 or -1", "-x,-y,-z,+2"}},
      {"1 x,y,z,+1 mx,my,mz\n2 -x", "1 x,y,z,-1 -mx,-my,-mz\n2 -x", {"identity", "x,y,z,-1"}},
      {"2 -x,-y,-z,+1 mx,my,mz", "2 x,x,z,+1 mx,my,mz", {"'x,x,z'"}},
      {"2 -x,-y,-z,+1 mx,my,mz", "2 -x,-y,-q,+1 mx,my,mz", {"'-x,-y,-q'"}},
      {"2 -x,-y,-z,+1 mx,my,mz", "2 -x,-y,-z,+1 -mx,-my,-mz", {"theta det(R) R", "-mx,-my,-mz"}},
      {"2 -x,-y,-z,+1 mx,my,mz", "2 y,-x,z,+1 my,-mx,mz", {"form no group", "cut short"}},
      {"2 x+1/2,y+1/2,z,-1 -mx,-my,-mz", "2 -x+1/2,y+1/2,z,-1 -mx,my,mz", {"not a translation"}},
      {"1 x,y,z,+1 mx,my,mz\n2 x+1/2", "1 x+1/2,y,z,+1 mx,my,mz\n2 x+1/2", {"x,y,z,+1"}},
      {"k1 [1/2,1/2,0]", "k1 [1/2,1/2]", {"propagation vector", "k1"}},
      {"O1 O2- 0.1 0.2 0.3 1", "O1 O2- 0.1 ? 0.3 1", {"coordinate '?'", "O1"}},
      {"O1 O2- 0.1 0.2 0.3 1", "O1 O2- 0.1 0,2 0.3 1", {"'0,2'", "O1"}},
      {"O1 O2- 0.1 0.2 0.3 1", "O1 O2- 0.1 0.2 0.3", {"holds 5 values", "O1"}},
      {"Fe1 1.5 0.0 2.0(1)", "Fe1 abc 0.0 2.0(1)", {"'abc'", "Fe1"}},
      {"Fe1 1.5 0.0 2.0(1)", "Fe1 1.5 1.4x(3) 2.0(1)", {"'1.4x(3)'", "Fe1"}},
  };
  int k = 0;
  for (const Case& c : cases) {
    Mcif_Read r;
    Read_Changed("damaged" + std::to_string(++k) + ".mcif", c.from, c.to, r);
    EXPECT_TRUE(IO_Formats_Error) << c.to;
    testing::Expect_Parts(Message(), c.said, c.to);
    // The atom loop stands before the moment loop in the text, so a fault in a moment is met when
    // atoms have already been listed. A refused file still has to leave no atoms behind.
    EXPECT_EQ(r.atoms.Num_Atoms, 0) << c.to;
  }
  Mcif_Read r;
  const std::string missing = (std::filesystem::temp_directory_path() / "no-such.mcif").string();
  Read_Magnetic_Cif(missing, r.cell, r.g, r.atoms);
  EXPECT_EQ(Message(), "The file " + missing + " does not exist");
}

TEST(McifReader, LegalVectorsAndCentringOrder) {
  // The vector may come without brackets, with blanks in place of commas when quoted, as decimals,
  // or as zeros. The last case leaves the vector alone and swaps the two centrings, so its k is
  // that of the unchanged text.
  struct Case {
    const char* from;
    const char* to;
    float kx, ky, kz;
  } cases[] = {
      {"k1 [1/2,1/2,0]", "k1 1/2,1/2,1/2", 0.5f, 0.5f, 0.5f},
      {"k1 [1/2,1/2,0]", "k1 0,0,0", 0.0f, 0.0f, 0.0f},
      {"k1 [1/2,1/2,0]", "k1 '1/2 0 1/2'", 0.5f, 0.0f, 0.5f},
      {"k1 [1/2,1/2,0]", "k1 \"[0.25,0,0]\"", 0.25f, 0.0f, 0.0f},
      // The identity centring listed last.
      {"1 x,y,z,+1 mx,my,mz\n2 x+1/2,y+1/2,z,-1 -mx,-my,-mz",
       "1 x+1/2,y+1/2,z,-1 -mx,-my,-mz\n2 x,y,z,+1 mx,my,mz", 0.5f, 0.5f, 0.0f},
  };
  int k = 0;
  for (const Case& c : cases) {
    Mcif_Read r;
    Read_Changed("legal" + std::to_string(++k) + ".mcif", c.from, c.to, r);
    const MAGNETIC_SPACE_GROUP_TYPE& g = r.g;
    const ATOM_LIST_TYPE& atoms = r.atoms;
    ASSERT_FALSE(IO_Formats_Error) << Message() << " " << c.to;
    ASSERT_EQ(g.Num_Kv, 1);
    EXPECT_FLOAT_EQ(g.Kv(1, 1), c.kx) << c.to;
    EXPECT_FLOAT_EQ(g.Kv(2, 1), c.ky) << c.to;
    EXPECT_FLOAT_EQ(g.Kv(3, 1), c.kz) << c.to;
    EXPECT_EQ(g.Multiplicity, 4) << c.to;
    // With the centrings swapped the count stays 1, so the identity centring is recognised by its
    // content and not by being first.
    EXPECT_EQ(g.Num_aLat, 1) << c.to;
    EXPECT_EQ(atoms.Num_Atoms, 2) << c.to;
    EXPECT_EQ(atoms.Atoms(1).Mult, 2) << c.to;
  }
}

}  // namespace
}  // namespace zorl

namespace zorl {
namespace {

// What the reader gives back, for the damaged-copy contract.
struct Mcif_Back {
  Mcif_Read r;
};

std::string Read_Mcif_Copy(const std::string& path, Mcif_Back& back) {
  Read_Magnetic_Cif(path, back.r.cell, back.r.g, back.r.atoms);
  // An accepted file gives a blank text and a refused one its message, which lets the callers tell
  // both from the return value alone.
  return IO_Formats_Error ? rt::trim(IO_Formats_Error_Text) : std::string();
}

// The first field in which two reads differ; blank when they are the same.
std::string Mcif_Difference(const Mcif_Back& x, const Mcif_Back& y) {
  // Reals are compared exactly, since equal digits read by the same reader give equal values.
  // Fields left out, such as Info, the moment sigmas, the parent symbol and the irrep texts, do
  // not count as a difference.
  const Mcif_Read &a = x.r, &b = y.r;
  for (int i = 1; i <= 3; ++i)
    if (a.cell.Lengths(i) != b.cell.Lengths(i) || a.cell.Angles(i) != b.cell.Angles(i) ||
        a.cell.Length_Sigmas(i) != b.cell.Length_Sigmas(i) || a.cell.Angle_Sigmas(i) != b.cell.Angle_Sigmas(i))
      return "the cell";
  if (a.g.Multiplicity != b.g.Multiplicity || a.g.MagType != b.g.MagType || a.g.Parent_Number != b.g.Parent_Number ||
      a.g.BNS_Symbol != b.g.BNS_Symbol || a.g.Standard_Setting != b.g.Standard_Setting)
    return "the group";
  // Operators are searched for and not compared by position, so a copy that lists them in another
  // order is the same group. Multiplicities were found equal above, so one direction of the search
  // is enough when no operator is repeated. The phase is compared separately from the operator.
  for (int32_t k = 1; k <= a.g.Multiplicity; ++k) {
    bool found = false;
    for (int32_t j = 1; j <= b.g.Multiplicity && !found; ++j)
      found = Equal_Sym_Op(a.g.Ops(k), b.g.Ops(j)) && a.g.MOps(k).Phase == b.g.MOps(j).Phase;
    if (!found) return "operator " + std::to_string(k);
  }
  // The counts have to agree before the loops below use a's count to index b's arrays.
  if (a.g.Num_Kv != b.g.Num_Kv || a.g.Num_Irreps != b.g.Num_Irreps) return "the vectors or irreps";
  for (int32_t k = 1; k <= a.g.Num_Kv; ++k)
    for (int i = 1; i <= 3; ++i)
      if (a.g.Kv(i, k) != b.g.Kv(i, k)) return "vector " + std::to_string(k);
  if (a.atoms.Num_Atoms != b.atoms.Num_Atoms) return "the number of atoms";
  for (int32_t k = 1; k <= a.atoms.Num_Atoms; ++k) {
    const ATOM_TYPE &p = a.atoms.Atoms(k), &q = b.atoms.Atoms(k);
    // Atoms, unlike operators, are compared by position: two swapped atom rows are reported as a
    // difference, which the damage test below has to allow for.
    bool same = p.Label == q.Label && p.Chem_Symbol == q.Chem_Symbol && p.Form_Symbol == q.Form_Symbol &&
                p.Occ == q.Occ && p.Biso == q.Biso && p.Mult == q.Mult && p.Moment == q.Moment;
    for (int i = 1; i <= 3; ++i)
      same = same && p.X(i) == q.X(i) && p.X_Sigma(i) == q.X_Sigma(i) && p.Moment_Xyz(i) == q.Moment_Xyz(i);
    if (!same) return "atom " + rt::trim(p.Label);
  }
  return std::string();
}

// The file the library's writer makes of the reader's fixture.
std::string Written_Mcif() {
  Mcif_Back b;
  Read_Mcif_Copy(Write_File("to-write.mcif", Mcif_Text), b);
  const std::string written = (std::filesystem::temp_directory_path() / "written-contract.mcif").string();
  rt::open(41, {.file = written, .status = rt::Status::Replace});
  Write_Magnetic_Cif(41, b.r.cell, b.r.g, b.r.atoms);
  // Closing the unit completes the file before its bytes are read back.
  rt::close(41);
  return testing::Bytes_Of(written);
}

// Forms of the same file every CIF reader takes: each reads as the file.
TEST(McifReaderDamage, LegalVariantsReadAsTheFile) {
  // The change works on a line without its end, and the "\n" is added afterwards. A change that
  // appends "\r" thus gives CR LF, and one that returns inner line ends inserts blank lines.
  const auto each_line = [](const std::string& text, const std::function<std::string(std::string)>& change) {
    std::string out;
    for (const std::string& l : testing::Lines_Of(text)) out += change(l) + "\n";
    return out;
  };
  const std::string text = Mcif_Text;
  const std::vector<std::pair<const char*, std::string>> variants = {
      {"CR LF", each_line(text, [](std::string l) { return l + "\r"; })},
      {"byte-order mark", "\xEF\xBB\xBF" + text},
      {"tabs for blanks", each_line(text, [](std::string l) { std::replace(l.begin(), l.end(), ' ', '\t'); return l; })},
      {"trailing blanks and tabs", each_line(text, [](std::string l) { return l + "  \t "; })},
      {"names and loop_ in upper case", each_line(text, [](std::string l) {
         // The whole line goes to upper case, values of single items included: 'yes' becomes 'YES'
         // and must still set Standard_Setting. The transformation changes too, but
         // Mcif_Difference does not look at it. Loop rows do not start with "_" and keep their
         // case.
         if (l.rfind("_", 0) == 0 || l == "loop_") std::transform(l.begin(), l.end(), l.begin(), ::toupper);
         return l;
       })},
      {"last line without its end", text.substr(0, text.size() - 1)},
      {"blank lines between a loop's names and values and between its rows", each_line(text, [](std::string l) {
         const std::string t = rt::trim(l);
         // Names, loop_, data_, comments and text field marks are left alone, so blank lines go
         // around the rows of loops. A blank line must therefore not end a loop, nor part its
         // names from its first row.
         const bool value_row = !t.empty() && t[0] != '_' && t[0] != ';' && t[0] != '#' && rt::lower(t) != "loop_" &&
                                rt::lower(t).rfind("data_", 0) != 0;
         return value_row ? "\n" + l + "\n" : l;
       })},
      {"a text field and a value on the line after its name",
       "_publ_section_title\n;\nA title with loop_ and _names in it\n;\n_journal_name_full\n'A journal'\n" + text},
  };
  Mcif_Back intact;
  // The variants are measured against this read, so the test stops here if the unchanged text is
  // refused.
  ASSERT_EQ(Read_Mcif_Copy(Write_File("intact.mcif", text), intact), "");
  for (const auto& [what, bytes] : variants) {
    // This call serves to get the path and empty the file of the previous variant; the bytes are
    // written by the next line.
    const std::string path = Write_File("variant.mcif", "");
    testing::Write_File(path, bytes);
    Mcif_Back r;
    EXPECT_EQ(Read_Mcif_Copy(path, r), "") << what;
    EXPECT_EQ(Mcif_Difference(intact, r), "") << what;
  }
}

TEST(McifReaderDamage, EveryDamagedCopyIsRefusedWithFileAndLineOrReadsAsTheFile) {
  // A predicate gets the damaged line and a second text, which for swapped lines is the other line
  // of the pair. It says whether an entry of the list below applies to that damage.
  const auto any = [](const std::string&, const std::string&) { return true; };
  const auto blank_line = [](const std::string& line, const std::string&) { return rt::trim(line).empty(); };
  const auto bns_symbol = [](const std::string& line, const std::string&) {
    return rt::lower(line).rfind("_space_group.magn_name_bns", 0) == 0;
  };
  const char* no_end = "a CIF has no end mark: a file cut after a whole line is a shorter file";
  const char* label = "the BNS symbol is a label kept as written; the group is built from its listed operators";
  const auto name = [](const std::string& l) { return rt::adjustl(l).rfind('_', 0) == 0; };
  // head, row and the entries below hold references to these local lambdas. That works because the
  // check runs at the end of this same scope.
  const auto head = [&](const std::string& l) { return name(l) || rt::lower(rt::trim(rt::adjustl(l))) == "loop_"; };
  const auto row = [&](const std::string& l) {
    const std::string a = rt::trim(rt::adjustl(l));
    return !a.empty() && !head(a) && a[0] != ';' && a[0] != '#';
  };
  const auto field_mark = [](const std::string& l) { return rt::adjustl(l).rfind(';', 0) == 0; };
  std::vector<testing::Unseen> unseen = {
      {"value 1e30", any,
       "1e30 is a real a 4-byte real holds: a cell length, coordinate or moment of 1e30 reads as written (what the "
       "copy tests is that no reader converts it beyond its type, which the sanitizers stop)"},
      {"value beyond int", [&](const std::string& l, const std::string&) { return row(l); },
       "a site's occupancy or U is a real: 2147483650 is one"},
      {"negative count", [&](const std::string& l, const std::string&) { return row(l); },
       "a site's occupancy or coordinate is a real: -1 is one"},
      {"name given twice", [&](const std::string& l, const std::string&) { return row(l); },
       "a row given again at the end joins the file's last loop, whose rows it fills"},
      {"lines swapped", [&](const std::string& l, const std::string& d) { return name(l) && name(d); },
       "two data names of a loop's head swapped swap its columns: a legal loop of other values"},
      {"lines swapped", [&](const std::string& l, const std::string& d) { return row(l) && row(d); },
       "two rows of a loop swapped list the same sites in another order, as legal as the first"},
      {"file cut after the line", any, no_end},
      {"file cut inside the line", blank_line, no_end},
      {"number dropped", bns_symbol, label},
      {"number doubled", bns_symbol, label},
      {"letter in a number", bns_symbol, label},
  };
  // Damage to a data name of a loop's head shows where the loop begins, or
  // at its first row, which no longer fills the names; a text field's ';'
  // damaged, at the line that opens the field.
  for (const char* kind : {"line repeated", "lines swapped", "file cut inside the line", "block repeated", "line cut"})
    unseen.push_back({kind, [&](const std::string& l, const std::string&) { return head(l); },
                      "a loop's head damaged is refused where the loop begins or at its first row"});
  for (const char* kind : {"line repeated", "flipped byte", "control byte"})
    unseen.push_back({kind, [&](const std::string& l, const std::string&) { return field_mark(l); },
                      "a text field's ';' damaged is refused at the line that opens the field"});
  // Both the hand-written text and the writer's own output are damaged, as they differ in layout.
  // The last list holds the message for missing operators: it names the file but no line, since
  // something absent from the whole file has no line to point to.
  testing::Expect_Damaged_Copies_Read_By<Mcif_Back>({{"fixture.mcif", Mcif_Text}, {"written.mcif", Written_Mcif()}},
                                                    Read_Mcif_Copy, Mcif_Difference, unseen,
                                                    {"No symmetry operators have been provided"});
}

}  // namespace
}  // namespace zorl
