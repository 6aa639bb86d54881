// CIF items and the CIF structure reader: item defaults, quotes, next-line
// values and setting suffixes; the atom-site and anisotropic loops; data
// blocks, groups from symbols or operators, occupancies and betas; and the
// real CIFs of the test data read as python3-gemmi reads them.
#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/formats/zorl_io_formats_cif.h"
#include "crystlib/formats/tests/formats_damage_support.h"
#include "crystlib/formats/tests/formats_test_support.h"
#include "runtime/text.h"


namespace zorl {
namespace {

using testing::Lines;
std::string Message() { return rt::trim(IO_Formats_Error_Text); }

TEST(CifItems, CellWithDeviationsDefaultsAndSearchStart) {
  const auto lines = Lines({"data_x", "_cell_length_a 5.4321(3)", "_cell_length_b ?", "_cell_length_c",
                            "  7.5", "_cell_angle_alpha 90", "_cell_angle_beta 90", "_cell_angle_gamma 120.5(2)"});
  RealVec3 l{}, a{}, ls{}, as{};
  int32_t first = 1;
  Get_Cif_Cell(lines, first, 8, l, a, &ls, &as);
  EXPECT_FLOAT_EQ(l(1), 5.4321f);
  EXPECT_NEAR(ls(1), 0.0003f, 1e-8);
  EXPECT_FLOAT_EQ(l(2), 1.0f);  // "?"
  EXPECT_FLOAT_EQ(l(3), 1.0f);  // a value alone on the next line is not read
  EXPECT_FLOAT_EQ(a(2), 90.0f);
  EXPECT_FLOAT_EQ(as(2), 0.0f);
  EXPECT_FLOAT_EQ(a(3), 120.5f);
  EXPECT_NEAR(as(3), 0.2f, 1e-6);
  EXPECT_EQ(first, 8);

  // Without gamma: 90 and the first line unchanged.
  first = 2;
  Get_Cif_Cell(lines, first, 7, l, a, &ls, &as);
  EXPECT_FLOAT_EQ(a(3), 90.0f);
  EXPECT_EQ(first, 2);
}

TEST(CifItems, SpaceGroupSymbolsQuotesAndNextLine) {
  struct Case {
    std::vector<std::string> lines;
    const char* hm;
    const char* hall;
  } cases[] = {
      {Lines({"_symmetry_space_group_name_H-M 'P 21/c'", "_symmetry_space_group_name_Hall '-P 2ybc'"}), "P 21/c",
       "-P 2ybc"},
      {Lines({"_symmetry_space_group_name_H-M P 21/c", "x"}), "", ""},
      {Lines({"_space_group_name_H-M_alt", "'C 2/c'", "_symmetry_space_group_name_Hall ?",
              "_space_group_name_Hall '-C 2yc'"}),
       "C 2/c", "-C 2yc"},
      {Lines({"_symmetry_space_group_name_H-M '?'", "_symmetry_space_group_name_H-M_junk"}), "", ""},
      {Lines({"_symmetry_space_group_name_H-M ?", "'P 1'"}), "", ""},
      {Lines({"_symmetry_space_group_name_H-M 'a very long symbol beyond twenty'"}), "", ""},
  };
  for (const Case& c : cases) {
    std::string hm(20, ' '), hall(16, ' ');
    int32_t first = 1;
    Get_Cif_HM_Symbol(c.lines, first, 10, hm);
    first = 1;
    Get_Cif_Hall_Symbol(c.lines, first, 10, hall);
    EXPECT_EQ(rt::trim(hm), c.hm) << c.lines[0];
    EXPECT_EQ(hm.size(), 20u);
    EXPECT_EQ(rt::trim(hall), c.hall) << c.lines[0];
  }
}

TEST(CifItems, SettingSuffixes) {
  const std::pair<const char*, const char*> cases[] = {
      {"R -3 m H", "R -3 m "}, {"R -3 m:H", "R -3 m"},   {"R 3 R", "R 3 :R"},     {"F d -3 m Z", "F d -3 m "},
      {"F d -3 m S1", "F d -3 m :1"}, {"P 21/c", "P 21/c"}, {"P 1", "P 1"},       {"R -3 HR", "R -3 "},
      {"F d -3 m RS", "F d -3 m :R"}, {"F d -3 m:HZ", "F d -3 m:"}, {"R -3 m:R", "R -3 m:R"}};
  for (const auto& [in, out] : cases) {
    std::string s = Normalise_HM_Setting(rt::fit(in, 20));
    EXPECT_EQ(rt::trim(s), rt::trim(out)) << in;
    EXPECT_EQ(s.substr(0, std::string(out).size()), out) << in;
  }
  // Through the reader, as the file writes it.
  const auto lines = Lines({"_symmetry_space_group_name_H-M 'R 3 R'"});
  std::string hm(20, ' ');
  int32_t first = 1;
  Get_Cif_HM_Symbol(lines, first, 1, hm);
  EXPECT_EQ(rt::trim(hm), "R 3 :R");
}

TEST(CifItems, OperatorsFormulaNamesAndConditions) {
  const auto lines = Lines({"_chemical_name_common 'Sucrose sugar'", "_chemical_formula_sum 'C12 H22 O11 Fe Fe2 H2.5'",
                            "_publ_section_title", ";", " A title without quotes", ";",
                            "_diffrn_ambient_pressure 101.3", "_diffrn_radiation_wavelength 1.5406(1)",
                            "_cell_formula_units_Z 4", "loop_", "_symmetry_equiv_pos_as_xyz", "'x, y, z'",
                            "# comment", "x,y,z", "'-x, y+1/2, -z+1/2'", "", "'1/2+x,y,z'"});
  const int32_t n = static_cast<int32_t>(lines.size());
  int32_t first = 1, count = 0;
  std::vector<std::string> ops(4, std::string(40, ' '));
  Get_Cif_Operators(lines, first, n, count, ops);
  // Quoted or bare; a blank line does not end a loop.
  ASSERT_EQ(count, 4);
  EXPECT_EQ(rt::trim(ops[0]), "x, y, z");
  EXPECT_EQ(rt::trim(ops[1]), "x,y,z");
  EXPECT_EQ(rt::trim(ops[2]), "-x, y+1/2, -z+1/2");
  EXPECT_EQ(rt::trim(ops[3]), "1/2+x,y,z");
  EXPECT_EQ(first, 18);  // past the last one
  // An array with room for one keeps one.
  std::vector<std::string> one(1, std::string(40, ' '));
  first = 1;
  Get_Cif_Operators(lines, first, n, count, one);
  EXPECT_EQ(count, 1);

  std::vector<std::string> symbols(8, std::string(2, ' '));
  std::vector<float> amounts(8, -1.0f);
  first = 1;
  Get_Cif_Formula(lines, first, n, count, symbols, Vector_View<float>(amounts));
  ASSERT_EQ(count, 6);
  const char* sym[] = {"C", "H", "O", "Fe", "Fe", "H"};
  const float amt[] = {12, 22, 11, 1, 2, 2.5};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(rt::trim(symbols[k]), sym[k]) << k;
    EXPECT_FLOAT_EQ(amounts[k], amt[k]) << k;
  }
  const auto unquoted = Lines({"_chemical_formula_sum C12H22O11"});
  first = 1;
  Get_Cif_Formula(unquoted, first, 1, count, symbols, Vector_View<float>(amounts));
  EXPECT_EQ(count, 0);

  std::string name(30, ' '), title;
  first = 1;
  Get_Cif_Chemical_Name(lines, first, n, name);
  EXPECT_EQ(rt::trim(name), "Sucrose sugar");
  first = 1;
  Get_Cif_Title(lines, first, n, title);
  EXPECT_EQ(title, "A title without quotes");

  float p = 0, ps = 0, t = 0, ts = 0, lambda = 0;
  int32_t z = 0;
  first = 1;
  Get_Cif_Pressure(lines, first, n, p, ps);
  EXPECT_NEAR(p, 1.013e-4f, 1e-9);
  EXPECT_FLOAT_EQ(ps, 0.0f);
  first = 1;
  Get_Cif_Temperature(lines, first, n, t, ts);
  EXPECT_FLOAT_EQ(t, 298.0f);
  EXPECT_FLOAT_EQ(ts, 1.0f);
  first = 1;
  Get_Cif_Wavelength(lines, first, n, lambda);
  EXPECT_FLOAT_EQ(lambda, 0.71073f);  // a deviation makes it no plain number
  first = 1;
  Get_Cif_Z(lines, first, n, z);
  EXPECT_EQ(z, 4);

  const auto empty = Lines({"data_x"});
  first = 1;
  Get_Cif_Pressure(empty, first, 1, p, ps);
  EXPECT_FLOAT_EQ(p, 0.0f);
  EXPECT_FLOAT_EQ(ps, 1.0e-5f);
  first = 1;
  Get_Cif_Title(empty, first, 1, title);
  EXPECT_EQ(rt::trim(title), "");
}

TEST(CifAtoms, ColumnsSymbolsDisplacementsAndOccupancies) {
  Reset_IO_Formats_Error();
  // Seven recognised columns (adp_type is counted but not used); an
  // occupancy "." gives 0, as an occupancy not given did.
  const auto lines = Lines({"data_a", "loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
                            "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_U_iso_or_equiv",
                            "_atom_site_adp_type", "_atom_site_occupancy", "O1 O2- 0.1234(5) 0.2 0.3 0.01 Uiso 0.25",
                            "Fe1 FE3+ 0 0 0 0.02 Uani 0.5", "Fe1 FE3+ 0.5 0 0 0.02 Uani .", "loop_", "_atom_site_aniso_label", "_atom_site_aniso_U_11",
                            "_atom_site_aniso_U_22", "_atom_site_aniso_U_33", "_atom_site_aniso_U_12",
                            "_atom_site_aniso_U_13", "_atom_site_aniso_U_23", "Fe1 0.01 0.02 0.03(1) 0 0 0",
                            "Fe1 0.04 0.05 0.06 0 0 0"});
  ATOM_LIST_TYPE atoms;
  int32_t first = 1, count = 0;
  Get_Cif_Atoms(lines, first, static_cast<int32_t>(lines.size()), count, atoms);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  ASSERT_EQ(count, 3);
  ASSERT_EQ(atoms.Num_Atoms, 3);
  EXPECT_EQ(first, static_cast<int32_t>(lines.size()));
  // Occupancies over the largest (0.5); the first full one moves to the front.
  const ATOM_TYPE &fe = atoms.Atoms(1), &o = atoms.Atoms(2), &fe2 = atoms.Atoms(3);
  EXPECT_EQ(rt::trim(fe.Label), "Fe1");
  EXPECT_FLOAT_EQ(fe.Occ, 1.0f);
  EXPECT_FLOAT_EQ(o.Occ, 0.5f);
  EXPECT_FLOAT_EQ(fe2.Occ, 0.0f);
  EXPECT_EQ(fe.Chem_Symbol, "Fe");
  EXPECT_EQ(fe.Form_Symbol, "FE3+");
  EXPECT_EQ(o.Chem_Symbol, "O ");
  EXPECT_EQ(o.Form_Symbol, "O2- ");
  EXPECT_FLOAT_EQ(o.X(1), 0.1234f);
  EXPECT_NEAR(o.X_Sigma(1), 0.0005f, 1e-8);
  EXPECT_FLOAT_EQ(o.Ueq, 0.01f);
  EXPECT_NEAR(o.Biso, 0.7895683f, 1e-6);
  EXPECT_EQ(rt::trim(o.Displacement_Type), "isotr");
  EXPECT_EQ(rt::trim(o.U_Type), "u_ij");
  // The two lines of Fe1 go to the two atoms of that label in turn.
  EXPECT_EQ(rt::trim(fe.Displacement_Type), "aniso");
  EXPECT_FLOAT_EQ(fe.U(1), 0.01f);
  EXPECT_NEAR(fe.U_Sigma(3), 0.01f, 1e-7);
  EXPECT_FLOAT_EQ(fe.Biso, 0.0f);
  EXPECT_EQ(rt::trim(fe2.Displacement_Type), "aniso");
  EXPECT_FLOAT_EQ(fe2.U(1), 0.04f);
}

TEST(CifAtoms, LabelsAsSpeciesBIsoAndMissingCoordinates) {
  Reset_IO_Formats_Error();
  const auto lines = Lines({"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                            "_atom_site_fract_z", "_atom_site_B_iso_or_equiv", "Ca1 0 0 0 1.0(2)", "O12 0.5 0.5 0.5 2",
                            "# skipped", "Mg 0.1 0.1 0.1 1", ""});
  ATOM_LIST_TYPE atoms;
  int32_t first = 1, count = 0;
  Get_Cif_Atoms(lines, first, static_cast<int32_t>(lines.size()), count, atoms);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(atoms.Atoms(1).Chem_Symbol, "Ca");
  EXPECT_EQ(atoms.Atoms(1).Form_Symbol, "Ca  ");
  EXPECT_EQ(atoms.Atoms(2).Chem_Symbol, "O ");
  EXPECT_EQ(atoms.Atoms(3).Chem_Symbol, "Mg");
  EXPECT_FLOAT_EQ(atoms.Atoms(1).Biso, 1.0f);
  EXPECT_NEAR(atoms.Atoms(1).Biso_Sigma, 0.2f, 1e-6);
  EXPECT_NEAR(atoms.Atoms(1).Ueq, 0.012665f, 1e-6);
  EXPECT_FLOAT_EQ(atoms.Atoms(2).Occ, 1.0f);

  // No z column: the message and no atoms; an empty file list too.
  for (const auto& bad : {Lines({"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "Ca 0 0"}),
                          std::vector<std::string>{}}) {
    Reset_IO_Formats_Error();
    first = 1;
    Get_Cif_Atoms(bad, first, 10, count, atoms);
    EXPECT_TRUE(IO_Formats_Error);
    EXPECT_EQ(Message(), " Error reading atoms");
    EXPECT_EQ(count, 0);
    EXPECT_EQ(atoms.Num_Atoms, 0);
  }
}

// Two blocks behind a data_global one: phase 1 in P 21/c, phase 2 without a
// symbol but with its operators.
const std::vector<std::string>& Two_Phase_File() {
  static const auto lines = Lines({
      "data_global", "_publ_section_title 'two'",  // 2
      "data_phase1", "_cell_length_a 5", "_cell_length_b 6", "_cell_length_c 7", "_cell_angle_beta 100",
      "_symmetry_space_group_name_H-M 'P 21/c'", "loop_", "_atom_site_label", "_atom_site_fract_x",
      "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_occupancy", "Fe1 0 0 0 1", "O1 0.1 0.2 0.3 0",
      "C1 0.2 0.3 0.4 0.5", "loop_", "_atom_site_aniso_label", "_atom_site_aniso_U_11", "_atom_site_aniso_U_22",
      "_atom_site_aniso_U_33", "_atom_site_aniso_U_12", "_atom_site_aniso_U_13", "_atom_site_aniso_U_23",
      "C1 0.01 0.02 0.03 0 0.001 0", "",  // 27
      "data_phase2", "_cell_length_a 4", "_cell_length_b 4", "_cell_length_c 4",
      "_symmetry_space_group_name_H-M '?'", "loop_", "_symmetry_equiv_pos_as_xyz", "'x,y,z'", "'-x,-y,-z'",
      "'x+1/2,y+1/2,z+1/2'", "'-x+1/2,-y+1/2,-z+1/2'", "", "loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
      "_atom_site_fract_z", "Na 0.1 0.2 0.3"});
  return lines;
}

TEST(CifStructure, BlocksGroupsOccupanciesAndBetas) {
  const auto& lines = Two_Phase_File();
  const int32_t n = static_cast<int32_t>(lines.size());
  CELL_TYPE cell;
  SPACE_GROUP_TYPE group;
  ATOM_LIST_TYPE atoms;
  Reset_IO_Formats_Error();
  Read_Cif_Structure(lines, n, cell, group, atoms);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  EXPECT_EQ(group.Number, 14);
  EXPECT_EQ(group.Multiplicity, 4);
  EXPECT_FLOAT_EQ(cell.Lengths(3), 7.0f);
  EXPECT_FLOAT_EQ(cell.Angles(2), 100.0f);
  ASSERT_EQ(atoms.Num_Atoms, 3);
  // Fe1 at an inversion centre (2 of 4); O1 with occupancy 0 takes Mult/4.
  EXPECT_EQ(atoms.Atoms(1).Mult, 2);
  EXPECT_FLOAT_EQ(atoms.Atoms(1).Occ, 0.5f);
  EXPECT_EQ(atoms.Atoms(2).Mult, 4);
  EXPECT_FLOAT_EQ(atoms.Atoms(2).Occ, 1.0f);
  EXPECT_FLOAT_EQ(atoms.Atoms(3).Occ, 0.5f);
  // U to beta: beta11 = 2 pi^2 a*^2 U11, a* = 1 / (a sin beta).
  const ATOM_TYPE& c1 = atoms.Atoms(3);
  EXPECT_EQ(rt::trim(c1.U_Type), "beta");
  const double astar = 1.0 / (5.0 * std::sin(100.0 * M_PI / 180.0));
  EXPECT_NEAR(c1.U(1), 2 * M_PI * M_PI * astar * astar * 0.01, 1e-7);
  EXPECT_NEAR(c1.U(2), 2 * M_PI * M_PI / 36.0 * 0.02, 1e-7);
  EXPECT_NEAR(atoms.Atoms(1).Biso, 0.0f, 1e-7);

  Read_Cif_Structure(lines, n, cell, group, atoms, std::nullopt, 2);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  EXPECT_FLOAT_EQ(cell.Lengths(1), 4.0f);
  EXPECT_EQ(group.Multiplicity, 4);  // x,y,z; -x,-y,-z and the body centring
  EXPECT_EQ(group.Num_Lattice_Points, 2);
  ASSERT_EQ(atoms.Num_Atoms, 1);
  EXPECT_EQ(atoms.Atoms(1).Mult, 4);
  EXPECT_FLOAT_EQ(atoms.Atoms(1).Occ, 1.0f);
}

TEST(CifStructure, FailuresAndWholeFileBlock) {
  CELL_TYPE cell;
  SPACE_GROUP_TYPE group;
  ATOM_LIST_TYPE atoms;
  struct Case {
    std::vector<std::string> lines;
    int32_t phase;
    const char* message;
  } cases[] = {
      {Lines({"_cell_length_a 4", "loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
              "_atom_site_fract_z", "Na 0 0 0"}),
       1, " => No Space Group/No Symmetry information in this file"},
      {Lines({"data_a", "_symmetry_space_group_name_H-M 'P 1'"}), 1, " Error reading atoms"},
      {Lines({"data_a", "data_b"}), 3, " => Phase 3 is not in this file (2 data blocks)"},
      {Lines({"data_a"}), 0, " => Phase 0 is not in this file (1 data blocks)"},
  };
  for (const Case& c : cases) {
    Reset_IO_Formats_Error();
    Read_Cif_Structure(c.lines, static_cast<int32_t>(c.lines.size()), cell, group, atoms, std::nullopt, c.phase);
    EXPECT_TRUE(IO_Formats_Error) << c.message;
    EXPECT_EQ(Message(), c.message);
  }
  // The first case: cell and atoms read, group at its default.
  EXPECT_EQ(group.Multiplicity, 0);

  std::vector<std::string> many;
  for (int k = 0; k < 250; ++k) many.push_back("data_" + std::to_string(k));
  Reset_IO_Formats_Error();
  Read_Cif_Structure(many, 250, cell, group, atoms);
  EXPECT_EQ(IO_Formats_Error_Text, rt::fit(" => Too many phases in this file ", 150));
}

TEST(CifStructure, GroupFromALongOperatorListOrAgainstABareSymbol) {
  // Every operator of F d -3 m in origin choice 1: more than the generator
  // reader holds, so the whole list makes the group.
  SPACE_GROUP_TYPE fd3m;
  Set_SpaceGroup("227:1", fd3m);
  ASSERT_EQ(fd3m.Multiplicity, 192);
  for (const bool with_symbol : {false, true}) {
    std::vector<std::string> lines = Lines({"data_si", "_cell_length_a 5.4307", "_cell_length_b 5.4307",
                                            "_cell_length_c 5.4307"});
    if (with_symbol) lines.push_back(rt::fit("_symmetry_space_group_name_H-M 'F d 3 m'", 256));
    lines.push_back(rt::fit("loop_", 256));
    lines.push_back(rt::fit("_space_group_symop_operation_xyz", 256));
    for (int32_t k = 1; k <= 192; ++k) lines.push_back(rt::fit("'" + rt::trim(fd3m.Op_Texts(k)) + "'", 256));
    for (const char* l : {"", "loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                          "_atom_site_fract_z", "Si 0 0 0"})
      lines.push_back(rt::fit(l, 256));
    CELL_TYPE cell;
    SPACE_GROUP_TYPE group;
    ATOM_LIST_TYPE atoms;
    Reset_IO_Formats_Error();
    Read_Cif_Structure(lines, static_cast<int32_t>(lines.size()), cell, group, atoms);
    ASSERT_FALSE(IO_Formats_Error) << Message();
    EXPECT_EQ(group.Multiplicity, 192) << with_symbol;
    ASSERT_EQ(atoms.Num_Atoms, 1);
    // At the origin: 8a of origin choice 1 (16c in origin choice 2).
    EXPECT_EQ(atoms.Atoms(1).Mult, 8) << with_symbol;
    EXPECT_FLOAT_EQ(atoms.Atoms(1).Occ, 8.0f / 192.0f);
    if (with_symbol) {
      EXPECT_EQ(group.Number, 227);
    }
  }
}

// ---------------------------------------------------------------------------
// The real CIFs of the test data against python3-gemmi
// ---------------------------------------------------------------------------

using testing::Python;

// The file read by this reader and by gemmi: cell, group number and order,
// and every site with its element, position, multiplicity, occupancy and
// displacement.
void Expect_As_Gemmi(const std::string& file) {
  SCOPED_TRACE(file);
  const std::string name = std::filesystem::path(file).filename().string();
  const std::string out = (std::filesystem::temp_directory_path() / (name + ".gemmi")).string();
  ASSERT_TRUE(Python({std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/read_structure_with_gemmi.py", file, out}));
  const testing::Reference_Structure ref = testing::Read_Reference(out, 12);  // x y z occ mult biso beta11..beta23
  const auto& cell_ref = ref.cell;
  const int number = ref.number, order = ref.order;
  auto sites = ref.sites;
  auto elements = ref.elements;
  ASSERT_GT(number, 0);

  CELL_TYPE cell;
  SPACE_GROUP_TYPE group;
  ATOM_LIST_TYPE atoms;
  Read_Structure_File(file, cell, group, atoms, "CIF");
  ASSERT_FALSE(IO_Formats_Error) << Message();
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(cell.Lengths(i), cell_ref[static_cast<size_t>(i - 1)], 1e-4);
    EXPECT_NEAR(cell.Angles(i), cell_ref[static_cast<size_t>(i + 2)], 1e-4);
  }
  EXPECT_EQ(group.Number, number);
  EXPECT_EQ(group.Multiplicity, order);
  ASSERT_EQ(static_cast<size_t>(atoms.Num_Atoms), sites.size());
  double largest = 0;
  for (const auto& [label, v] : sites) largest = std::max(largest, v[3]);
  for (int32_t k = 1; k <= atoms.Num_Atoms; ++k) {
    const ATOM_TYPE& a = atoms.Atoms(k);
    const std::string label = rt::trim(a.Label);
    ASSERT_TRUE(sites.count(label)) << label;
    const auto& v = sites[label];
    EXPECT_EQ(rt::trim(a.Chem_Symbol), elements[label]) << label;
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a.X(i), v[static_cast<size_t>(i - 1)], 1e-5) << label;
    EXPECT_EQ(a.Mult, static_cast<int32_t>(v[4])) << label;
    // The reader gives the occupancy over the largest, times Mult / order.
    EXPECT_NEAR(a.Occ * order / a.Mult, v[3] / largest, 1e-5) << label;
    if (rt::trim(a.Displacement_Type) == "aniso") {
      for (int i = 1; i <= 6; ++i) EXPECT_NEAR(a.U(i), v[static_cast<size_t>(5 + i)], 1e-6) << label << " beta" << i;
    } else {
      EXPECT_NEAR(a.Biso, v[5], 1e-4) << label;
    }
  }
}

// gemmi present, else a skip (a failure under CI).
bool Gemmi_Or_Skip() {
  if (Python({"-c", "import gemmi"})) return true;
  if (std::getenv("CI")) ADD_FAILURE() << "python3-gemmi is not installed";
  return false;
}

class CifRealFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(CifRealFiles, SameCellGroupAndAtomsAsGemmi) {
  const std::string file = std::string(MORVELAN_TESTDATA_DIR) + "/real/" + GetParam();
  if (!std::ifstream(file).good()) {
    if (std::getenv("CI")) FAIL() << "missing " << file;
    GTEST_SKIP() << "real test files not present";
  }
  if (!Gemmi_Or_Skip()) GTEST_SKIP() << "python3-gemmi not installed";
  Expect_As_Gemmi(file);
}

// The published structures that scripts/generate.d/published-cifs unpacks
// from a Debian package into the build folder.
TEST(CifPublishedFiles, EveryFileReadsAsGemmiReadsIt) {
  const std::filesystem::path folder = MORVELAN_PUBLISHED_CIFS_DIR;
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.path().extension() == ".cif") files.push_back(e.path().string());
  if (files.empty()) {
    if (std::getenv("CI")) FAIL() << "no CIFs in " << folder << ": run scripts/generate.d/published-cifs";
    GTEST_SKIP() << "no published CIFs (scripts/generate.d/published-cifs not run)";
  }
  if (!Gemmi_Or_Skip()) GTEST_SKIP() << "python3-gemmi not installed";
  std::sort(files.begin(), files.end());
  for (const std::string& f : files) Expect_As_Gemmi(f);
}

INSTANTIATE_TEST_SUITE_P(RealCifs, CifRealFiles,
                         ::testing::Values("BaF2.cif", "Calcite.cif", "Silicon.cif", "bi2te3.cif"),
                         [](const auto& info) {
                           std::string n = info.param;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
}  // namespace zorl

namespace zorl {
namespace {

TEST(CifSubmissionTemplate, EveryFormReadsBackWithGemmiAndTheCifReader) {
  const auto& lines = Two_Phase_File();
  CELL_TYPE cell;
  SPACE_GROUP_TYPE group;
  ATOM_LIST_TYPE atoms;
  Reset_IO_Formats_Error();
  Read_Cif_Structure(lines, static_cast<int32_t>(lines.size()), cell, group, atoms);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  const bool gemmi = Python({"-c", "import gemmi"});
  for (int form : {0, 1, 2, 3}) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("report" + std::to_string(form) + ".cif")).string();
    Write_Cif_Submission_Template(path, form, form == 0 ? "  " : "fe_c_o", cell, group, atoms);
    std::ifstream in(path);
    std::vector<std::string> text;
    for (std::string l; std::getline(in, l);) text.push_back(l);
    ASSERT_GT(text.size(), 20u) << form;
    const auto has = [&](const std::string& l) { return std::find(text.begin(), text.end(), l) != text.end(); };
    EXPECT_EQ(has("data_?"), form == 0) << form;
    EXPECT_EQ(has("# 6. CRYSTAL DATA"), form == 0 || form == 2) << form;
    EXPECT_EQ(has("# 6. POWDER SPECIMEN AND CRYSTAL DATA"), form == 1) << form;
    EXPECT_EQ(has("_journal_coeditor_notes"), form < 2) << form;
    EXPECT_TRUE(has("_symmetry_space_group_name_H-M       'P 21/c'")) << form;

    // Our reader takes the structure back from the block after data_global.
    CELL_TYPE cell2;
    SPACE_GROUP_TYPE group2;
    ATOM_LIST_TYPE atoms2;
    Reset_IO_Formats_Error();
    Read_Structure_File(path, cell2, group2, atoms2, "cif");
    ASSERT_FALSE(IO_Formats_Error) << form << Message();
    EXPECT_EQ(group2.Number, 14);
    EXPECT_FLOAT_EQ(cell2.Angles(2), 100.0f);
    ASSERT_EQ(atoms2.Num_Atoms, atoms.Num_Atoms) << form;
    for (int32_t k = 1; k <= atoms.Num_Atoms; ++k) {
      const ATOM_TYPE &a = atoms.Atoms(k), &b = atoms2.Atoms(k);
      EXPECT_EQ(rt::trim(a.Label), rt::trim(b.Label));
      EXPECT_NEAR(a.Occ, b.Occ, 1e-5) << rt::trim(a.Label);
      for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a.X(i), b.X(i), 1e-5);
      if (rt::trim(a.Displacement_Type) == "aniso") {
        for (int i = 1; i <= 6; ++i) EXPECT_NEAR(a.U(i), b.U(i), 1e-6) << rt::trim(a.Label) << i;
      }
    }
    if (!gemmi) continue;
    const std::string check = R"(
import sys, gemmi
d = gemmi.cif.read(sys.argv[1])
b = d[len(d) - 1]
assert list(b.find_values('_atom_site_label')) == ['Fe1', 'O1', 'C1'], list(b.find_values('_atom_site_label'))
assert list(b.find_values('_atom_site_aniso_label')) == ['C1']
assert len(list(b.find_values('_symmetry_equiv_pos_as_xyz'))) == 4
)";
    EXPECT_TRUE(Python({"-c", check, path})) << form;
  }
  if (!gemmi && std::getenv("CI")) FAIL() << "python3-gemmi is not installed";
}

}  // namespace
}  // namespace zorl

namespace zorl {
namespace {

// A small P -1 structure; each case below changes one line of it.
constexpr const char* Base_Cif = R"(data_t
_cell_length_a 5.0
_cell_length_b 6.0
_cell_length_c 7.0
_cell_angle_alpha 90
_cell_angle_beta 100
_cell_angle_gamma 90
_symmetry_space_group_name_H-M 'P -1'
loop_
_symmetry_equiv_pos_as_xyz
x,y,z
-x,-y,-z
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_occupancy
_atom_site_U_iso_or_equiv
Fe1 Fe 0.1 0.2 0.3 1 0.01
O1 O 0.3 0.2 0.1 1 0.02
)";


const std::string Aniso_Loop =
    "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n_atom_site_aniso_U_33\n"
    "_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n_atom_site_aniso_U_23\n";

TEST(CifStructure, DamagedFilesAreRefusedWithTheItemAndLine) {
  struct Case {
    const char* from;
    std::string to;
    std::vector<const char*> said;  // parts of the message
  } cases[] = {
      {"_cell_length_a 5.0", "_cell_length_a ?", {"'?'", "_cell_length_a", "line 2"}},
      {"_cell_length_b 6.0", "_cell_length_b 13,5", {"'13,5'", "_cell_length_b", "line 3"}},
      {"_cell_length_c 7.0\n", "", {"_cell_length_c"}},
      {"_cell_angle_beta 100", "_cell_angle_beta 1OO", {"'1OO'", "_cell_angle_beta", "line 6"}},
      {"Fe1 Fe 0.1 0.2", "Fe1 Fe 0.13x029 0.2", {"'0.13x029'", "_atom_site_fract_x", "line 21"}},
      {"O1 O 0.3 0.2 0.1", "O1 O 0.3 0,5 0.1", {"'0,5'", "_atom_site_fract_y", "line 22"}},
      {"0.3 1 0.01", "? 1 0.01", {"'?'", "_atom_site_fract_z", "line 21"}},
      {"0.3 1 0.01", "0.3 ? 0.01", {"'?'", "_atom_site_occupancy", "line 21"}},
      {"0.1 1 0.02", "0.1 1 abc", {"'abc'", "_atom_site_U_iso_or_equiv", "line 22"}},
      {"0.1 1 0.02", "0.1 1 ?", {"'?'", "_atom_site_U_iso_or_equiv", "line 22"}},
      {"Fe1 Fe 0.1 0.2 0.3 1 0.01", "Fe1 Fe 0.1 0.2 1 0.01", {"fewer values", "_atom_site_label", "line 21"}},
      {"O1 O 0.3 0.2 0.1 1 0.02", "O1 O 0.3 0.2", {"fewer values", "line 22"}},
      {"-x,-y,-z", "-x,-y,-q", {"'-x,-y,-q'", "cannot be read", "line 12"}},
      {"-x,-y,-z", "x,x,z", {"'x,x,z'", "line 12"}},
      // (named at the operator in the most products the list lacks)
      {"-x,-y,-z", "-x,-y,z+1/3", {"form no group", "'-x,-y,z+1/3' times", "line 12"}},
      {"'P -1'\nloop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n-x,-y,-z", "'P 7/q'", {"'P 7/q'", "cannot be built", "line 8"}},
      {"'P -1'", "'P -1", {"not closed", "line 8"}},
      // A number split by a blank, an item given twice, control bytes.
      {"_cell_length_b 6.0", "_cell_length_b 6.0 697462", {"_cell_length_b", "more than one value", "'6.0' and '697462'", "line 3"}},
      {"_cell_length_c 7.0", "_cell_length_c 7.0\n_cell_length_c 7.5", {"_cell_length_c", "given twice", "lines 4 and 5"}},
      {"O1 O 0.3", "O1 \x03O 0.3", {"control byte 0x03", "line 22"}},
      {"'P -1'", "'P \x01-1'", {"control byte 0x01", "line 8"}},
      // A data name or loop_ damaged: values that follow no name, or a loop
      // whose rows no longer fit its names.
      {"_cell_angle_gamma 90", "\xdf" "cell_angle_gamma 90", {"'\xdf" "cell_angle_gamma' follows no data name", "line 7"}},
      {"loop_\n_atom_site_label", "lo\n_atom_site_label", {"follows no data name", "(line 22)"}},
      {"_atom_site_fract_y\n", "", {"fewer values", "line 20"}},
      {"_atom_site_label\n", "_atom_site_lab\n", {"no _atom_site_label", "line 13"}},
      {"Fe1 Fe 0.1", "Fe1 1 0.1", {"'1' of _atom_site_type_symbol names no species", "line 21"}},
      {"O1 O 0.3", "O1 \xcf 0.3", {"'\xcf' of _atom_site_type_symbol names no species", "line 22"}},
      // Anisotropic values for no atom, or short of a U.
      {"O1 O 0.3 0.2 0.1 1 0.02\n", "O1 O 0.3 0.2 0.1 1 0.02\n" + Aniso_Loop + "Xx 0.01 0.02 0.03 0 0 0\n",
       {"'Xx' belong to no atom", "line 31"}},
      {"O1 O 0.3 0.2 0.1 1 0.02\n",
       "O1 O 0.3 0.2 0.1 1 0.02\n" + testing::Changed(Aniso_Loop, "_atom_site_aniso_U_23\n", "") + "O1 0.01 0.02 0.03 0 0\n",
       {"lacks", "line 23"}},
  };
  for (const Case& c : cases) {
    const auto lines = testing::Text_Lines_Of(testing::Changed(Base_Cif, c.from, c.to));
    CELL_TYPE cell;
    SPACE_GROUP_TYPE group;
    ATOM_LIST_TYPE atoms;
    Reset_IO_Formats_Error();
    Read_Cif_Structure(lines, static_cast<int32_t>(lines.size()), cell, group, atoms);
    EXPECT_TRUE(IO_Formats_Error) << c.to;
    testing::Expect_Parts(Message(), c.said, c.to);
    EXPECT_EQ(atoms.Num_Atoms, 0) << c.to;
  }
}

TEST(CifStructure, LegalFormsReadAsWritten) {
  // The operators of I 41/a m d in origin choice 1, bare, with the bare
  // symbol: the listed setting holds (Ti at the origin is 4a, 4 of 16).
  SPACE_GROUP_TYPE origin1;
  Set_SpaceGroup("141:1", origin1);
  ASSERT_EQ(origin1.Multiplicity, 32);
  std::string anatase = testing::Changed(testing::Changed(Base_Cif, "'P -1'", "'I 41/a m d'"), "x,y,z\n-x,-y,-z\n", "");
  std::string ops;
  for (int32_t k = 1; k <= origin1.Multiplicity; ++k) ops += Remove_Blanks(rt::trim(origin1.Op_Texts(k))) + "\n";
  anatase = testing::Changed(anatase, "_symmetry_equiv_pos_as_xyz\n", "_symmetry_equiv_pos_as_xyz\n" + ops);
  anatase = testing::Changed(anatase, "Fe1 Fe 0.1 0.2 0.3", "Ti1 Ti 0 0 0");

  const std::string cubic = testing::Changed(
      testing::Changed(testing::Changed(testing::Changed(Base_Cif, "_cell_length_b 6.0", "_cell_length_b 5.0"),
                                        "_cell_length_c 7.0", "_cell_length_c 5.0"),
                       "_cell_angle_beta 100", "_cell_angle_beta 90"),
      "'P -1'", "'P 2 3'");
  const std::string p21c = testing::Changed(Base_Cif, "'P -1'", "'P 1 21/c 1'");
  auto with_ops = [](const std::string& text, const std::string& ops) {
    return testing::Changed(text, "_symmetry_equiv_pos_as_xyz\nx,y,z\n-x,-y,-z\n", "_symmetry_equiv_pos_as_xyz\n" + ops);
  };
  const std::string no_types = testing::Changed(Base_Cif, "_atom_site_type_symbol\n", "");
  struct Case {
    std::string text;
    int32_t multiplicity;
    std::vector<const char*> elements;
    int32_t first_mult;
    bool notice;
  } cases[] = {
      {anatase, 32, {"Ti", "O "}, 4, false},
      // One operator, bare, as an item; no symbol.
      {testing::Changed(testing::Changed(Base_Cif, "_symmetry_space_group_name_H-M 'P -1'\nloop_\n", ""),
               "_symmetry_equiv_pos_as_xyz\nx,y,z\n-x,-y,-z", "_symmetry_equiv_pos_as_xyz x,y,z"),
       1, {"Fe", "O "}, 1, false},
      // No type column: the element from the label's leading letters.
      {testing::Changed(testing::Changed(testing::Changed(Base_Cif, "_atom_site_type_symbol\n", ""), "Fe1 Fe 0.1", "Ca1a 0.1"), "O1 O 0.3",
               "O(1) 0.3") + "OW3 0.5 0.5 0.5 . .\n",
       2, {"Ca", "O ", "O "}, 2, false},
      // Two columns with quotes, rows over two lines, dotted names, comments.
      {testing::Changed(testing::Changed(Base_Cif, "_symmetry_equiv_pos_as_xyz\nx,y,z\n-x,-y,-z",
                       "_space_group_symop.id\n_space_group_symop.operation_xyz\n1 'x, y, z'  # identity\n2\n'-x, -y, -z'"),
               "_atom_site_fract_x", "_atom_site.fract_x"),
       2, {"Fe", "O "}, 2, false},
      // An H-M symbol no table holds, with the file's Hall symbol.
      {testing::Changed(testing::Changed(Base_Cif, "'P -1'", "'P -1 (unknown form)'\n_symmetry_space_group_name_Hall '-P 1'"),
                        "loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n-x,-y,-z\n", ""),
       2, {"Fe", "O "}, 2, false},
      // Operators that are not the symbol's make the group, and say so.
      {testing::Changed(Base_Cif, "'P -1'", "'P 1'"), 2, {"Fe", "O "}, 2, true},
      // The cell angles not given are 90 degrees; a text field is passed over.
      {testing::Changed(Base_Cif, "_cell_angle_alpha 90\n", "_publ_section_title\n;\n_cell_length_a 99 'x\n;\n"), 2,
       {"Fe", "O "}, 2, false},
      // Operator loops as programs write them: several bare operators on one
      // line are several values (a structure-solution program writes P 2 3
      // three to a line), and one operator written with blanks stays one.
      // Water labels are oxygen.
      {with_ops(cubic, "+x,+y,+z -x,-y,+z -x,+y,-z\n+x,-y,-z +z,+x,+y -z,-x,+y\n-z,+x,-y +z,-x,-y +y,+z,+x\n-y,-z,+x -y,+z,-x +y,-z,-x\n"), 12, {"Fe", "O "}, 12, false},
      {with_ops(Base_Cif, "+x,+y,+z -x,-y,-z\n"), 2, {"Fe", "O "}, 2, false},
      {with_ops(Base_Cif, "x, y, z\n-x, -y, -z\n"), 2, {"Fe", "O "}, 2, false},
      {with_ops(Base_Cif, "x, y, z -x, -y, -z\n"), 2, {"Fe", "O "}, 2, false},
      {with_ops(p21c, "x, y, z\n-x, y + 1/2, -z + 1/2\n-x, -y, -z\nx, -y + 1/2, z + 1/2\n"), 4, {"Fe", "O "}, 4, false},
      {with_ops(p21c, "x,y,z -x,y+1/2,-z+1/2\n-x,-y,-z 'x, -y+1/2, z+1/2'\n"), 4, {"Fe", "O "}, 4, false},
      {testing::Changed(testing::Changed(no_types, "Fe1 Fe 0.1", "Wat1 0.1"), "O1 O 0.3", "OW2 0.3"), 2, {"O ", "O "}, 2, false},
      {testing::Changed(testing::Changed(no_types, "Fe1 Fe 0.1", "WAT 0.1"), "O1 O 0.3", "W1 0.3"), 2, {"O ", "W "}, 2, false},
  };
  for (const Case& c : cases) {
    const auto lines = testing::Text_Lines_Of(c.text);
    CELL_TYPE cell;
    SPACE_GROUP_TYPE group;
    ATOM_LIST_TYPE atoms;
    Reset_IO_Formats_Error();
    Read_Cif_Structure(lines, static_cast<int32_t>(lines.size()), cell, group, atoms);
    ASSERT_FALSE(IO_Formats_Error) << Message() << "\n" << c.text;
    EXPECT_EQ(group.Multiplicity, c.multiplicity) << c.text;
    EXPECT_FLOAT_EQ(cell.Lengths(1), 5.0f) << c.text;
    EXPECT_FLOAT_EQ(cell.Angles(1), 90.0f) << c.text;
    ASSERT_EQ(atoms.Num_Atoms, static_cast<int32_t>(c.elements.size())) << c.text;
    for (int32_t k = 1; k <= atoms.Num_Atoms; ++k)
      EXPECT_EQ(atoms.Atoms(k).Chem_Symbol, c.elements[static_cast<size_t>(k - 1)]) << c.text;
    EXPECT_EQ(atoms.Atoms(1).Mult, c.first_mult) << c.text;
    EXPECT_EQ(!IO_Formats_Notice.empty(), c.notice) << IO_Formats_Notice;
  }
}

// A damaged outside CIF refused with its name and the parts of the message
// in `said`, or (said empty) read with this group and this many atoms.
void Expect_Outside_Cif(const std::string& folder, const char* name, const std::vector<const char*>& said,
                        int32_t number, int32_t multiplicity, int32_t atom_count) {
  const std::string file = folder + name;
  CELL_TYPE cell;
  SPACE_GROUP_TYPE group;
  ATOM_LIST_TYPE atoms;
  Read_Structure_File(file, cell, group, atoms, "CIF");
  if (said.empty()) {
    ASSERT_FALSE(IO_Formats_Error) << name << ": " << Message();
    EXPECT_EQ(group.Number, number) << name;
    if (multiplicity > 0) {
      EXPECT_EQ(group.Multiplicity, multiplicity) << name;
    }
    EXPECT_EQ(atoms.Num_Atoms, atom_count) << name;
    return;
  }
  EXPECT_TRUE(IO_Formats_Error) << name;
  testing::Expect_Parts(Message(), said, name);
  EXPECT_NE(Message().find(name), std::string::npos) << Message();
  EXPECT_EQ(atoms.Num_Atoms, 0) << name;
}

// The CIFs of the damaged outside files that concern this reader: each
// refused with the file's name and the line, or read right.
TEST(CifStructure, DamagedOutsideFilesAreRefusedOrReadRight) {
  const std::string folder = std::string(MORVELAN_TESTDATA_DIR) + "/readers-hostile/";
  if (!std::filesystem::is_directory(folder)) {
    if (std::getenv("CI")) FAIL() << "missing " << folder;
    GTEST_SKIP() << "damaged outside files not present";
  }
  struct Case {
    const char* file;
    std::vector<const char*> said;  // empty: read, with the group below
    int32_t number, multiplicity;
  } cases[] = {
      {"cif_suite_item_two_values_first_taken.cif", {"_cell_length_b", "'3.86' and '697462'", "line 4"}, 0, 0},
      {"cif_suite_control_char_element.cif", {"control byte 0x03", "line 16"}, 0, 0},
      {"cif_suite_unclosed_quote_line_skipped.cif", {"not closed", "line 8"}, 0, 0},
      {"cif_suite_no_symmetry_read_as_P1.cif", {"No Space Group/No Symmetry information"}, 0, 0},
      // The operators, each twice, are those of P 1 2/c 1 and not of the symbol's C 1 2/c 1.
      {"cif_suite_duplicate_operators_kept.cif", {}, 13, 4},
  };
  for (const Case& c : cases) Expect_Outside_Cif(folder, c.file, c.said, c.number, c.multiplicity, 1);
}

// The second round's CIFs: the legal ones read (upper-case names and
// LOOP_, the one operator of P 1 as a plain item), the damaged ones refused
// with the file and the line (a number with '*', a number as a type symbol,
// rows after data names that stand among them).
TEST(CifStructure, SecondRoundOutsideFilesAreRefusedOrReadRight) {
  const std::string folder = std::string(MORVELAN_TESTDATA_DIR) + "/readers-hostile-2/";
  if (!std::filesystem::is_directory(folder)) {
    if (std::getenv("CI")) FAIL() << "missing " << folder;
    GTEST_SKIP() << "damaged outside files not present: " << folder;
  }
  struct Case {
    const char* file;
    std::vector<const char*> said;  // empty: read, with the group below
    int32_t number, atoms;
  } cases[] = {
      {"cif_suite_one_operator_item_refused.cif", {}, 1, 2},
      {"cif_suite_upper_case_loop_refused.cif", {}, 225, 2},
      {"cif_suite_upper_case_names_refused.cif", {}, 225, 2},
      {"cif_suite_star_in_number_multiplies.cif", {"0.5*3", "line 16"}, 0, 0},
      {"cif_suite_number_as_element.cif", {"line 17"}, 0, 0},
      {"cif_suite_rows_after_stray_names_dropped.cif", {"_atom_site_fract_x", "line 16"}, 0, 0},
  };
  for (const Case& c : cases) Expect_Outside_Cif(folder, c.file, c.said, c.number, 0, c.atoms);
}

TEST(CifStructure, AMissingFileIsNamedAsMissing) {
  const std::string missing = (std::filesystem::temp_directory_path() / "no-such-structure.cif").string();
  const std::string empty = (std::filesystem::temp_directory_path() / "empty-structure.cif").string();
  std::ofstream(empty).close();
  CELL_TYPE cell;
  SPACE_GROUP_TYPE group;
  ATOM_LIST_TYPE atoms;
  Read_Structure_File(missing, cell, group, atoms, "CIF");
  EXPECT_EQ(Message(), "The file " + missing + " does not exist");
  Read_Structure_File(empty, cell, group, atoms, "CIF");
  EXPECT_EQ(Message(), "The file " + empty + " contains nothing");
}

}  // namespace
}  // namespace zorl

namespace zorl {
namespace {

// A CIF and two real ones cut after and inside every line and changed by
// each damage kind: each copy reads as the intact file or is refused naming
// the file and a line, but for the damages of the table below.
TEST(CifStructure, EveryDamagedCopyReadsAsTheFileOrIsRefusedWithItsLine) {
  std::vector<std::pair<std::string, std::string>> fixtures = {{"small_p-1.cif", Base_Cif}};
  const std::string real = std::string(MORVELAN_TESTDATA_DIR) + "/real/";
  for (const char* name : {"Calcite.cif", "bi2te3.cif"}) {
    if (std::ifstream(real + name).good()) fixtures.emplace_back(name, testing::Bytes_Of(real + name));
    else if (std::getenv("CI")) ADD_FAILURE() << "missing " << real + name;
  }
  // A loop row: no data name, no loop_.
  const auto row = [](const std::string& l) {
    const std::string a = rt::adjustl(l);
    return !a.empty() && a[0] != '_' && a[0] != '\'' && rt::lower(a).rfind("loop_", 0) != 0;
  };
  const auto name = [](const std::string& l) { return rt::adjustl(l).rfind('_', 0) == 0; };
  std::vector<testing::Unseen> unseen = {
      {"file cut after the line", [&](const std::string& l, const std::string&) { return row(l); },
       "a CIF has no end mark and its loops no count: a file cut after a row reads the rows before the cut"},
      {"line cut", [&](const std::string& l, const std::string& d) { return name(l) && name(d); },
       "a data name cut short is another name, one the reader does not know: what it named is not read (a cell "
       "angle stays 90 degrees, an atom's U 0)"},
      {"flipped byte", [&](const std::string& l, const std::string& d) { return name(l) && name(d); },
       "a data name with a byte changed is another name: what it named is not read"},
      {"flipped byte",
       [&](const std::string& l, const std::string& d) {
         const size_t a = l.find(' '), b = d.find(' ');
         return row(l) && a != std::string::npos && b != std::string::npos && l.substr(a) == d.substr(b);
       },
       "a label is a name: with a byte changed (and a type symbol to give the species) it is another name"},
      {"lines swapped", [&](const std::string& l, const std::string& d) { return name(l) && name(d); },
       "two data names of a loop's head swapped swap its columns: a legal loop of other values"},
      {"lines swapped", [&](const std::string& l, const std::string& d) { return row(l) && row(d); },
       "two rows of a loop swapped list the same atoms in another order, as legal as the first"},
      {"value 1e30", [](const std::string&, const std::string&) { return true; },
       "1e30 is a real a 4-byte real holds: a cell length or a coordinate of 1e30 reads as written (what the copy "
       "tests is that no reader converts it beyond its type, which the sanitizers stop)"},
      {"control byte", [](const std::string& l, const std::string&) { return rt::adjustl(l).rfind(';', 0) == 0; },
       "a control byte before the ';' that closes a text field leaves the field open: refused at the line that opens it"},
  };
  // Damage to a data name of a loop's head shows where the loop begins, or
  // at its first row, which no longer fills the names: refused there.
  // A text field's ';' damaged leaves the field open, or opens one: refused
  // at the line that opens it.
  const auto head = [&](const std::string& l) { return name(l) || rt::lower(rt::trim(rt::adjustl(l))) == "loop_"; };
  const auto field_mark = [](const std::string& l) { return rt::adjustl(l).rfind(';', 0) == 0; };
  for (const char* kind : {"line repeated", "lines swapped", "flipped byte", "file cut inside the line", "block repeated",
                           "file cut after the line", "line cut"}) {
    unseen.push_back({kind, [&](const std::string& l, const std::string&) { return head(l); },
                      "a loop's head damaged is refused where the loop begins or at its first row"});
  }
  for (const char* kind : {"line repeated", "flipped byte", "file cut inside the line"})
    unseen.push_back({kind, [&](const std::string& l, const std::string&) { return field_mark(l); },
                      "a text field's ';' damaged is refused at the line that opens the field"});
  unseen.push_back({"lines swapped", [&](const std::string&, const std::string& d) { return head(d); },
                    "a loop's last row swapped with the next loop's head stands among its names: refused at the first "
                    "row left without a name"});
  testing::Expect_Damaged_Copies_Refused_Or_Intact(
      fixtures, "CIF", unseen, {" Error reading atoms", "No Space Group/No Symmetry information"}, fixtures.size() == 3);
}

}  // namespace
}  // namespace zorl
