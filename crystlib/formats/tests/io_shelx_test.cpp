// SHELX instruction files: the instruction readers, atom lines of five to
// nine words with the continuation line, the number conventions (fixed
// values, free variables, riding hydrogen U values) and the structure read
// through Read_Structure_File with the format shx.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/formats/zorl_io_formats_shelx.h"
#include "crystlib/formats/tests/formats_damage_support.h"
#include "crystlib/formats/tests/formats_test_support.h"
#include "runtime/text.h"

namespace zorl {
namespace {

using testing::Lines;

const std::vector<std::string>& Res_File() {
  static const auto lines = Lines({"TITL test in P21/c", "CELL 0.71073 5.0 6.0 7.0 90 90 90",
                                   "ZERR 4 0.001 0.001 0.002 0 0.01 0", "LATT 1", "SYMM -X, 1/2+Y, 1/2-Z",
                                   "SFAC C H N O", "UNIT 8 16 2 4", "FVAR 1.0 0.6",
                                   "C1 1 0.1 0.2 0.3 11.00000 0.05",
                                   "C2 1 10.25 0.2 0.3 21.0 0.04 0.03 =", "   0.05 0.001 0.002 0.003",
                                   "H2 2 0.3 0.3 0.3 -21.0 -1.2", "O1 4 0.4 0.1 0.2 10.5 -1.2",
                                   "LONGNAME 3 0.1 0.1 0.1", "C9 1 0.1 0.1 0.1 11 0.02 0.02 =", "  0.02 0 0 0",
                                   "HKLF 4", "END"});
  return lines;
}

TEST(ShelxInstructions, CellContentFvarLattSymmTitle) {
  const auto& lines = Res_File();
  const int32_t n = static_cast<int32_t>(lines.size());
  RealVec6 cell{}, sig{};
  float lambda = 0;
  int32_t z = 0, first = 1;
  Read_Shelx_Cell(lines, first, n, cell, &sig, &lambda, &z);
  EXPECT_FLOAT_EQ(lambda, 0.71073f);
  EXPECT_FLOAT_EQ(cell(1), 5.0f);
  EXPECT_FLOAT_EQ(cell(6), 90.0f);
  EXPECT_EQ(z, 4);
  EXPECT_FLOAT_EQ(sig(3), 0.002f);
  EXPECT_FLOAT_EQ(sig(5), 0.01f);
  // Six numbers only: zeros; no ZERR: zero deviations and Z.
  const auto short_cell = Lines({"CELL 5 6 7 90 90 90"});
  first = 1;
  Read_Shelx_Cell(short_cell, first, 1, cell, &sig, &lambda, &z);
  EXPECT_FLOAT_EQ(cell(1), 0.0f);
  EXPECT_EQ(z, 0);

  std::vector<std::string> symbols(6, std::string(2, ' '));
  std::vector<float> amounts(15, -1.0f);
  int32_t count = 0;
  first = 1;
  Read_Shelx_Content(lines, first, n, count, symbols, Vector_View<float>(amounts));
  EXPECT_EQ(count, 4);
  EXPECT_EQ(symbols[3], "O ");
  EXPECT_FLOAT_EQ(amounts[1], 16.0f);
  EXPECT_FLOAT_EQ(amounts[4], 0.0f);

  std::vector<float> fv(15, 0.0f);
  first = 1;
  Read_Shelx_Fvar(lines, first, n, count, fv);
  EXPECT_EQ(count, 2);
  EXPECT_FLOAT_EQ(fv[1], 0.6f);
  first = 1;
  Read_Shelx_Fvar(short_cell, first, 1, count, fv);
  EXPECT_EQ(count, 1);
  EXPECT_FLOAT_EQ(fv[0], 1.0f);

  int32_t latt = 0;
  first = 1;
  Read_Shelx_Latt(lines, first, n, latt);
  EXPECT_EQ(latt, 1);
  first = 1;
  Read_Shelx_Latt(short_cell, first, 1, latt);
  EXPECT_EQ(latt, 1);

  std::vector<std::string> ops(3, std::string(20, ' '));
  first = 1;
  Read_Shelx_Symm(lines, first, n, count, ops);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(rt::trim(ops[0]), "-X, 1/2+Y, 1/2-Z");
  EXPECT_EQ(first, 6);

  std::string title(30, ' ');
  first = 1;
  Read_Shelx_Title(lines, first, n, title);
  EXPECT_EQ(rt::trim(title), "test in P21/c");
}

TEST(ShelxStructure, AtomsConventionsAndGroup) {
  const auto& lines = Res_File();
  FILE_LIST_TYPE list;
  list.Line.allocate(static_cast<int32_t>(lines.size()));
  for (size_t i = 0; i < lines.size(); ++i) list.Line(static_cast<int32_t>(i + 1)) = lines[i];
  list.Nlines = static_cast<int32_t>(lines.size());
  CELL_TYPE cell;
  SPACE_GROUP_TYPE group;
  ATOM_LIST_TYPE atoms;
  Read_Structure_File("unused", cell, group, atoms, "SHX", std::nullopt, nullptr, &list);
  ASSERT_FALSE(IO_Formats_Error) << IO_Formats_Error_Text;
  EXPECT_EQ(group.Number, 14);
  EXPECT_EQ(group.Multiplicity, 4);
  EXPECT_FLOAT_EQ(cell.Length_Sigmas(3), 0.002f);
  // The continuation lines belong to their atoms; HKLF and END are no atoms.
  ASSERT_EQ(atoms.Num_Atoms, 6);
  EXPECT_EQ(rt::trim(atoms.Atoms(6).Displacement_Type), "aniso");

  const ATOM_TYPE &c1 = atoms.Atoms(1), &c2 = atoms.Atoms(2), &h2 = atoms.Atoms(3), &o1 = atoms.Atoms(4),
                  &n1 = atoms.Atoms(5);
  EXPECT_EQ(c1.Chem_Symbol, "C ");
  EXPECT_FLOAT_EQ(c1.Occ, 1.0f);
  EXPECT_FLOAT_EQ(c1.Ueq, 0.05f);
  EXPECT_NEAR(c1.Biso, 3.9478416f, 1e-5);
  EXPECT_EQ(c1.Mult, 4);
  // A fixed coordinate, an occupation on free variable 2, U to beta.
  EXPECT_FLOAT_EQ(c2.X(1), 0.25f);
  EXPECT_FLOAT_EQ(c2.Occ, 0.6f);
  EXPECT_EQ(rt::trim(c2.Displacement_Type), "aniso");
  EXPECT_EQ(rt::trim(c2.U_Type), "beta");
  EXPECT_NEAR(c2.Ueq, 0.04f, 1e-6);  // (0.04 + 0.03 + 0.05) / 3 in an orthogonal cell
  EXPECT_NEAR(c2.U(1), 2 * M_PI * M_PI * 0.04 / 25.0, 1e-7);
  EXPECT_NEAR(c2.U(4), 2 * M_PI * M_PI * 0.003 / 30.0, 1e-8);  // U12 from the fourth continuation number
  EXPECT_NEAR(c2.U(6), 2 * M_PI * M_PI * 0.001 / 42.0, 1e-8);  // U23 from the second
  // Riding U values: 1.2 times the C2 equivalent, also past a hydrogen atom.
  EXPECT_EQ(h2.Chem_Symbol, "H ");
  EXPECT_FLOAT_EQ(h2.Occ, 0.4f);  // -21: 1 - fv(2)
  EXPECT_NEAR(h2.Ueq, 0.048f, 1e-6);
  EXPECT_NEAR(h2.Biso, 3.790f, 1e-3);
  EXPECT_FLOAT_EQ(o1.Occ, 0.5f);
  EXPECT_NEAR(o1.Ueq, 0.048f, 1e-6);
  // Five words: the label cut to four characters, SHELX's sof 11 (occupancy
  // 1) and U 0.05.
  EXPECT_EQ(rt::trim(n1.Label), "LONG");
  EXPECT_EQ(n1.Chem_Symbol, "N ");
  EXPECT_FLOAT_EQ(n1.Occ, 1.0f);
  EXPECT_FLOAT_EQ(n1.Ueq, 0.05f);
  EXPECT_NEAR(n1.Biso, 3.9478416f, 1e-5);
  EXPECT_EQ(rt::trim(n1.Displacement_Type), "isotr");
}

TEST(ShelxStructure, LatticeNumbersAndRiding) {
  struct Case {
    const char* latt;
    int32_t multiplicity, lattice_points;
  } cases[] = {{"LATT -1", 1, 1}, {"LATT 1", 2, 1}, {"LATT -7", 2, 2}, {"LATT 4", 8, 4}};
  for (const Case& c : cases) {
    const auto lines = Lines({"CELL 1 5 5 5 90 90 90", c.latt, "SFAC C", "C1 1 0.1 0.2 0.3", "END"});
    CELL_TYPE cell;
    SPACE_GROUP_TYPE group;
    ATOM_LIST_TYPE atoms;
    Reset_IO_Formats_Error();
    Read_Shelx_Structure(lines, 5, cell, group, atoms);
    ASSERT_FALSE(IO_Formats_Error) << rt::trim(IO_Formats_Error_Text);
    EXPECT_EQ(group.Multiplicity, c.multiplicity) << c.latt;
    EXPECT_EQ(group.Num_Lattice_Points, c.lattice_points) << c.latt;
    ASSERT_EQ(atoms.Num_Atoms, 1) << c.latt;
  }
  // A riding hydrogen first keeps its U; 20.25 is 0.25 times free variable 2.
  const auto lines = Lines({"SFAC H C", "H1 1 20.25 0 0 11 -1.2", "C1 2 0 0 0 11 0.05", "H2 1 0 0 0 11 -1.5"});
  CELL_TYPE cell;
  Cell_Metrics_Setup({5, 5, 5}, {90, 90, 90}, cell);
  std::vector<std::string> sfac = {"H ", "C "};
  std::vector<float> fv(15, 0.5f);
  ATOM_LIST_TYPE atoms;
  Read_Shelx_Atoms(lines, 2, 4, 2, fv, sfac, cell, atoms);
  ASSERT_EQ(atoms.Num_Atoms, 3);
  EXPECT_FLOAT_EQ(atoms.Atoms(1).X(1), 0.125f);
  EXPECT_FLOAT_EQ(atoms.Atoms(1).Ueq, -1.2f);
  EXPECT_NEAR(atoms.Atoms(3).Ueq, 0.075f, 1e-6);
}

}  // namespace
}  // namespace zorl

namespace zorl {
namespace {

std::vector<std::string> Written(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

TEST(ShelxTemplate, JobsLatticeNumbersAndReadBack) {
  CELL_TYPE cell;
  Cell_Metrics_Setup({5, 6, 7}, {90, 100, 90}, cell, std::nullopt, RealVec3{0.001f, 0.002f, 0.003f}, RealVec3{0, 0.01f, 0});
  SPACE_GROUP_TYPE group;
  Set_SpaceGroup("P 21/c", group);
  ATOM_LIST_TYPE atoms;
  Allocate_Atom_List(2, atoms);
  atoms.Atoms(1).Label = rt::fit("Fe1", Atom_Label_Length);
  atoms.Atoms(1).X = {0.25f, 0.125f, 0.0f};
  atoms.Atoms(1).Occ = 0.5f;
  atoms.Atoms(2).Label = rt::fit("OXYGEN1", Atom_Label_Length);
  atoms.Atoms(2).X = {0.1f, 0.2f, 0.3f};
  atoms.Atoms(2).Occ = 1.0f;
  const std::string path = (std::filesystem::temp_directory_path() / "t.ins").string();
  Write_Shelx_Template(path, 2, "test", 0.71073f, 4, cell, group, atoms);
  const auto lines = Written(path);
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[0], "TITL test");
  EXPECT_EQ(lines[1], "CELL  0.71073   5.0000   6.0000   7.0000  90.000 100.000  90.000");
  EXPECT_EQ(lines[2], "ZERR   4       0.0010  0.0020  0.0030  0.000  0.010  0.000");
  EXPECT_EQ(lines[3], "LATT  1");
  EXPECT_EQ(lines[4].substr(0, 5), "SYMM ");
  EXPECT_EQ(lines[4].size(), 55u);
  EXPECT_EQ(lines[11], "Fe1   0    0.25000    0.12500    0.00000   10.50000");
  EXPECT_EQ(lines[12].substr(0, 7), "OXYG  0");
  EXPECT_EQ(lines[14], "END ");

  // The SHELX reader takes the file back: group, positions and occupancies.
  std::vector<std::string> text;
  for (const auto& l : lines) text.push_back(rt::fit(l, 256));
  CELL_TYPE cell2;
  SPACE_GROUP_TYPE group2;
  ATOM_LIST_TYPE atoms2;
  Read_Shelx_Structure(text, static_cast<int32_t>(text.size()), cell2, group2, atoms2);
  EXPECT_EQ(group2.Number, 14);
  EXPECT_FLOAT_EQ(cell2.Angles(2), 100.0f);
  ASSERT_EQ(atoms2.Num_Atoms, 2);
  EXPECT_FLOAT_EQ(atoms2.Atoms(1).X(2), 0.125f);
  EXPECT_FLOAT_EQ(atoms2.Atoms(1).Occ, 0.5f);

  struct Case {
    const char* symbol;
    int job;
    const char* latt;
    int symm;
  } cases[] = {{"P -1", 0, "LATT  1", 0}, {"P n m a", 3, "LATT  1", 3}, {"C m c 21", 1, "LATT -7", 3},
               {"R -3 c", 3, "LATT  3", 5}};
  for (const Case& c : cases) {
    Set_SpaceGroup(c.symbol, group);
    Write_Shelx_Template(path, c.job, "", 1.0f, 1, cell, group, atoms);
    const auto l = Written(path);
    ASSERT_GE(l.size(), 6u) << c.symbol;
    EXPECT_EQ(l[0], "TITL ");
    EXPECT_EQ(l[3], c.latt) << c.symbol;
    int symm = 0;
    for (const auto& s : l) symm += s.rfind("SYMM ", 0) == 0;
    EXPECT_EQ(symm, c.symm) << c.symbol;
    const size_t unit_line = 4 + static_cast<size_t>(c.symm) + 1;
    EXPECT_EQ(l[unit_line], "UNIT ");
    EXPECT_EQ(l[unit_line + 1], c.job == 0 ? "PATT " : c.job == 1 ? "TREF " : "HKLF 4") << c.symbol;
  }
  Set_SpaceGroup("227:1", group);
  Write_Shelx_Template(path, 2, "Si", 1.0f, 8, cell, group, atoms);
  const auto l = Written(path);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[3], " ERROR: Origin not at -1 ");
}

}  // namespace
}  // namespace zorl

namespace zorl {
namespace {

// A small P 21/c result file; each case below changes one line of it.
constexpr const char* Base_Res = R"(TITL t in P2(1)/c
CELL 0.71073 5 6 7 90 90 90
ZERR 4 0.001 0.001 0.001 0 0.01 0
LATT 1
SYMM -X, 1/2+Y, 1/2-Z
SFAC C O
UNIT 4 4
FVAR 1.0 0.25
C1 1 0.1 0.2 0.3 11.0 0.02
O1 2 0.2 0.3 0.4 11.0 0.03
HKLF 4
END
)";

struct Read_Result {
  CELL_TYPE cell;
  SPACE_GROUP_TYPE group;
  ATOM_LIST_TYPE atoms;
};

void Read_Res(const std::string& text, Read_Result& r) {
  const auto lines = testing::Text_Lines_Of(text);
  Reset_IO_Formats_Error();
  Read_Shelx_Structure(lines, static_cast<int32_t>(lines.size()), r.cell, r.group, r.atoms);
}

TEST(ShelxStructure, DamagedFilesAreRefusedWithTheLine) {
  struct Case {
    const char* from;
    const char* to;
    std::vector<const char*> said;
  } cases[] = {
      {"SFAC C O", "SFAC C", {"O1", "scattering type 2", "line 10"}},
      {"SFAC C O", "SFAC C Xq", {"'Xq'", "line 6"}},
      {"FVAR 1.0 0.25\nC1 1 0.1 0.2 0.3 11.0", "FVAR 1.0\nC1 1 0.1 0.2 0.3 21.0", {"Free variable 2", "line 9"}},
      {"LATT 1", "LATT 9", {"LATT", "line 4"}},
      {"LATT 1", "LATT 0", {"LATT", "line 4"}},
      {"LATT 1", "LATT -1e30", {"LATT", "line 4"}},
      {"C1 1 0.1 0.2", "C1 1 -1e30 0.2", {"C1", "line 9"}},
      {"CELL 0.71073 5 6 7 90 90 90\n", "", {"no CELL"}},
      {"CELL 0.71073 5 6 7 90 90 90", "CELL 0.71073 5 6 7 90 90", {"CELL needs 7", "line 2"}},
      {"CELL 0.71073 5 6 7", "CELL 0.71073 5 6,5 7", {"'6,5'", "line 2"}},
      {"C1 1 0.1 0.2", "C1 1 0.13x029 0.2", {"'0.13x029'", "line 9"}},
      {"O1 2 0.2 0.3 0.4 11.0 0.03", "O1 2 0.2 0.3 0.4 11.0 ?", {"'?'", "line 10"}},
      {"O1 2 0.2 0.3 0.4 11.0 0.03", "O1 2 0.2 0.3", {"O1", "4 words", "line 10"}},
      {"O1 2 0.2 0.3 0.4 11.0 0.03", "O1 2 0.2 0.3 0.4 11.0 0.03 0.01 0.02", {"9 words", "line 10"}},
      {"O1 2 0.2 0.3 0.4 11.0 0.03", "O1 2 0.2 0.3 0.4 11.0 0.03 1.5x", {"'1.5x'", "line 10"}},
      {"O1 2 0.2", "PART 1 x\nO1 2 0.2", {"'x'", "PART", "line 10"}},
      {"O1 2 0.2", "PART 1 51\nO1 2 0.2", {"Free variable 5", "line 10"}},
      {"SYMM -X, 1/2+Y, 1/2-Z", "SYMM -X, 1/2+Y, 1/2-Q", {"1/2-Q", "line 5"}},
      // The operator reader would take these as -X, Y, 1/2-Z and -X, 1/2+Y, Z.
      {"SYMM -X, 1/2+Y, 1/2-Z", "SYMM -X, /2+Y, 1/2-Z", {"'-X, /2+Y, 1/2-Z'", "line 5"}},
      {"SYMM -X, 1/2+Y, 1/2-Z", "SYMM -X, 1/2+Y, 1/2-", {"'-X, 1/2+Y, 1/2-'", "line 5"}},
      {"SYMM -X, 1/2+Y, 1/2-Z", "SYMM -X, 1/2+Y", {"'-X, 1/2+Y'", "line 5"}},
      // A flipped byte in an instruction's name: the line is no atom either.
      {"SYMM -X", "\x92YMM -X", {"begins neither", "line 5"}},
      {"SFAC C O", "SFAC C O1", {"'O1'", "line 6"}},
      {"SFAC C O", "SFAC C O\nSFAC FE 11.7 5.6 7.4 0.3 3.0 12.0 2.2 84.0 1.0 0.3 1.2 100 1.2", {"13 coefficients", "line 7"}},
      {"C1 1 0.1", "C1 1Z 0.1", {"'1Z'", "C1", "line 9"}},
      {"C1 1 0.1", "C1 1 \x1b" "0.1", {"control byte 0x1B", "line 9"}},
      {"SFAC C O", "SFAC C \x03O", {"control byte 0x03", "line 6"}},
      // A damaged continuation is named by its own line; a short one by both.
      {"O1 2 0.2 0.3 0.4 11.0 0.03", "O1 2 0.2 0.3 0.4 11.0 0.03 0.02 =\n  0.03 0.01 0.0x2 0.0", {"'0.0x2'", "O1", "line 11"}},
      {"O1 2 0.2 0.3 0.4 11.0 0.03", "O1 2 0.2 0.3 0.4 11.0 0.03 0.02 =\n  0.03 0.01 0.02", {"11 words", "lines 10 to 11"}},
      // A continuation whose "=" was lost.
      {"O1 2 0.2 0.3 0.4 11.0 0.03", "O1 2 0.2 0.3 0.4 11.0 0.03\n   0.03 0.01 0.02 0.0", {"'0.03'", "begins neither", "line 11"}},
      // Cut short: no END (nor HKLF as the last instruction).
      {"HKLF 4\nEND\n", "", {"cut short", "line 10"}},
      {"O1 2 0.2 0.3 0.4 11.0 0.03\nHKLF 4\nEND\n", "O1 2 0.2 0.3 0.4 11.0 0.03 0.02 =\n", {"cut short", "line 10"}},
  };
  for (const Case& c : cases) {
    Read_Result r;
    Read_Res(testing::Changed(Base_Res, c.from, c.to), r);
    EXPECT_TRUE(IO_Formats_Error) << c.to;
    const std::string m = rt::trim(IO_Formats_Error_Text);
    testing::Expect_Parts(m, c.said, c.to);
    EXPECT_EQ(r.atoms.Num_Atoms, 0) << c.to;
  }
}

TEST(ShelxStructure, LegalFormsReadByTheShelxRules) {
  const auto atom = [](const Read_Result& r, const char* label) -> const ATOM_TYPE* {
    for (int32_t k = 1; k <= r.atoms.Num_Atoms; ++k)
      if (rt::trim(r.atoms.Atoms(k).Label) == label) return &r.atoms.Atoms(k);
    return nullptr;
  };
  // A two-part disorder as cctbx reads it: PART 1 41 gives its atoms fv(4)
  // = 0.7 over their own occupations, PART 2 -41 gives 1 - fv(4), PART 0
  // ends it; an atom line with a peak height after U reads without it.
  const std::string disorder = testing::Changed(
      testing::Changed(Base_Res, "FVAR 1.0 0.25", "FVAR 1.0 0.25 0.5 0.7"), "O1 2 0.2 0.3 0.4 11.0 0.03\n",
      "PART 1 41\nO1 2 0.2 0.3 0.4 11.0 0.03\nO2 2 0.25 0.3 0.4 21.0 0.03\nPART 2 -41\nO3 2 0.3 0.3 0.4 11.0 0.03\n"
      "PART 0\nC2 1 0.4 0.2 0.3 10.5 0.02 1.57\nPART 3\nC3 1 0.5 0.2 0.3 11.0 0.02\n");
  struct Case {
    std::string text;
    const char* label;  // the atom looked at
    float x, occ, ueq;
    int32_t atoms, multiplicity;
    const char* element;
  } cases[] = {
      // "=" after x: the continuation carries the rest of an anisotropic atom.
      {testing::Changed(Base_Res, "C1 1 0.1 0.2 0.3 11.0 0.02", "C1 1 0.1 =\n   0.2 0.3 11.0 0.02 0.02 0.02 0 0 0"), "C1", 0.1f,
       1.0f, 0.02f, 2, 4, "C "},
      // -21 is 1 - fv(2); 31 a U tied to fv(3); 20.5 a coordinate on fv(2); 9.5 is -0.5 fixed.
      {testing::Changed(testing::Changed(Base_Res, "FVAR 1.0 0.25", "FVAR 1.0 0.25 0.04"), "O1 2 0.2 0.3 0.4 11.0 0.03",
               "O1 2 20.5 9.5 0.4 -21.0 31.0"),
       "O1", 0.125f, 0.75f, 0.04f, 2, 4, "O "},
      // FVAR over two lines; a second SFAC line with explicit coefficients.
      {testing::Changed(testing::Changed(Base_Res, "FVAR 1.0 0.25", "FVAR 1.0\nFVAR 0.25"), "UNIT 4 4",
               "SFAC FE 11.7 5.6 7.4 0.3 3.0 12.0 2.2 84.0 1.0 0.3 1.2 100 1.2 55.8\nUNIT 4 4 1\n"
               "FE1 3 0 0 0 21.0 0.01"),
       "FE1", 0.0f, 0.25f, 0.01f, 3, 4, "Fe"},
      // Comments: REM lines, text after "!", a word of an instruction later in a line.
      {testing::Changed(testing::Changed(Base_Res, "LATT 1", "LATT -1 !P, non centrosymmetric\nREM C9 1 0 0 0 11 0.05\n"
                                            "EQIV $1 -x+1, -y, -z ! define symmetry operation"),
               "SYMM -X, 1/2+Y, 1/2-Z", "SYMM -X, 1/2+Y, -Z"),
       "C1", 0.1f, 1.0f, 0.02f, 2, 2, "C "},
      // Peaks after END; tabs as blanks; what lies past column 80.
      {testing::Changed(testing::Changed(Base_Res, "END", "END\nQ1 1 0.5 0.5 0.5 11.0 0.05 1.2"), "C1 1 0.1 0.2 0.3 11.0 0.02",
               "C1\t1\t0.1 0.2 0.3 11.0 0.02" + std::string(60, ' ') + "junk beyond the line"),
       "C1", 0.1f, 1.0f, 0.02f, 2, 4, "C "},
      // A byte-order mark before the first instruction, as editors write one.
      {std::string("\xEF\xBB\xBF") + Base_Res, "C1", 0.1f, 1.0f, 0.02f, 2, 4, "C "},
      {std::string("\xEF\xBB\xBF\n") + Base_Res, "C1", 0.1f, 1.0f, 0.02f, 2, 4, "C "},
      {disorder, "O1", 0.2f, 0.7f, 0.03f, 6, 4, "O "},
      {disorder, "O2", 0.25f, 0.7f, 0.03f, 6, 4, "O "},
      {disorder, "O3", 0.3f, 0.3f, 0.03f, 6, 4, "O "},
      {disorder, "C2", 0.4f, 0.5f, 0.02f, 6, 4, "C "},
      {disorder, "C3", 0.5f, 1.0f, 0.02f, 6, 4, "C "},  // a part without sof keeps the atom's
      {testing::Changed(Base_Res, "O1 2 0.2 0.3 0.4 11.0 0.03", "O1 2 0.2 0.3 0.4 11.0 0.03 123.45"), "O1", 0.2f, 1.0f,
       0.03f, 2, 4, "O "},
      // Without sof or U: SHELX's sof 11 and U 0.05; a sof on a free variable.
      {testing::Changed(Base_Res, "O1 2 0.2 0.3 0.4 11.0 0.03", "O1 2 0.2 0.3 0.4"), "O1", 0.2f, 1.0f, 0.05f, 2, 4, "O "},
      {testing::Changed(Base_Res, "O1 2 0.2 0.3 0.4 11.0 0.03", "O1 2 0.2 0.3 0.4 21.0"), "O1", 0.2f, 0.25f, 0.05f, 2, 4,
       "O "},
      // A file that ends at HKLF is whole; so is one with an
      // ionic SFAC name and a "REM" written without its blank.
      {testing::Changed(Base_Res, "HKLF 4\nEND\n", "REM: a remark\nHKLF 4\n"), "C1", 0.1f, 1.0f,
       0.02f, 2, 4, "C "},
      {testing::Changed(Base_Res, "SFAC C O", "SFAC C O2-"), "O1", 0.2f, 1.0f, 0.03f, 2, 4, "O "},
      // A fragment's shape (FRAG to FEND) holds no atoms of the structure.
      {testing::Changed(Base_Res, "HKLF 4", "FRAG 17 1 1 1 90 90 90\nC1 1 1.2 0.7 0\nC2 1 0.0 1.4 0\nFEND\nHKLF 4"),
       "C1", 0.1f, 1.0f, 0.02f, 2, 4, "C "},
  };
  for (const Case& c : cases) {
    Read_Result r;
    Read_Res(c.text, r);
    ASSERT_FALSE(IO_Formats_Error) << rt::trim(IO_Formats_Error_Text) << "\n" << c.text;
    EXPECT_EQ(r.atoms.Num_Atoms, c.atoms) << c.text;
    EXPECT_EQ(r.group.Multiplicity, c.multiplicity) << c.text;
    const ATOM_TYPE* a = atom(r, c.label);
    ASSERT_NE(a, nullptr) << c.text;
    EXPECT_NEAR(a->X(1), c.x, 1e-6) << c.text;
    EXPECT_NEAR(a->Occ, c.occ, 1e-6) << c.text;
    EXPECT_NEAR(a->Ueq, c.ueq, 1e-5) << c.text;
    EXPECT_EQ(a->Chem_Symbol, c.element) << c.text;
  }
  // 9.5 is the fixed -0.5.
  Read_Result r;
  Read_Res(testing::Changed(Base_Res, "O1 2 0.2 0.3", "O1 2 0.2 9.5"), r);
  ASSERT_FALSE(IO_Formats_Error);
  EXPECT_FLOAT_EQ(atom(r, "O1")->X(2), -0.5f);
}

}  // namespace
}  // namespace zorl

namespace zorl {
namespace {

// The folder of SHELX files that python3-cctbx ships with its tests.
const std::string Cctbx_Files = "/usr/lib/python3/dist-packages/smtbx/regression/test_data/";

// cctbx present, else a skip (a failure under CI).
bool Cctbx_Or_Skip() {
  if (std::ifstream(Cctbx_Files + "thpp.ins").good() && testing::Python({"-c", "import iotbx.shelx"})) return true;
  if (std::getenv("CI")) ADD_FAILURE() << "python3-cctbx (and its test files) not installed";
  return false;
}

// `ours` read by this reader as `theirs` is read by cctbx: cell, group order
// and every atom with its element, position, occupancy and displacement
// (riding hydrogen U values included).
void Expect_As_Cctbx(const std::string& ours, const std::string& theirs) {
  SCOPED_TRACE(ours);
  const std::string name = std::filesystem::path(theirs).filename().string();
  const std::string out = (std::filesystem::temp_directory_path() / (name + ".cctbx")).string();
  ASSERT_TRUE(testing::Python({std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/read_shelx_with_cctbx.py", theirs, out}));
  const testing::Reference_Structure ref = testing::Read_Reference(out, 11);  // x y z occ uiso beta11..beta23
  ASSERT_GT(ref.order, 0);

  CELL_TYPE cell;
  SPACE_GROUP_TYPE group;
  ATOM_LIST_TYPE atoms;
  Reset_IO_Formats_Error();
  Read_Structure_File(ours, cell, group, atoms, "SHX");
  ASSERT_FALSE(IO_Formats_Error) << rt::trim(IO_Formats_Error_Text);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(cell.Lengths(i), ref.cell[static_cast<size_t>(i - 1)], 1e-4);
    EXPECT_NEAR(cell.Angles(i), ref.cell[static_cast<size_t>(i + 2)], 1e-4);
  }
  EXPECT_EQ(group.Multiplicity, ref.order);
  ASSERT_EQ(static_cast<size_t>(atoms.Num_Atoms), ref.labels.size());
  for (int32_t k = 1; k <= atoms.Num_Atoms; ++k) {
    const ATOM_TYPE& a = atoms.Atoms(k);
    // cctbx gives the labels in upper case, in the file's order.
    const std::string label = ref.labels[static_cast<size_t>(k - 1)];
    ASSERT_EQ(rt::upper(rt::trim(a.Label)), label);
    const auto& v = ref.sites.at(label);
    EXPECT_EQ(rt::trim(a.Chem_Symbol), ref.elements.at(label)) << label;
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a.X(i), v[static_cast<size_t>(i - 1)], 1e-5) << label;
    EXPECT_NEAR(a.Occ, v[3], 1e-5) << label;
    if (rt::trim(a.Displacement_Type) == "aniso") {
      for (int i = 1; i <= 6; ++i) EXPECT_NEAR(a.U(i), v[static_cast<size_t>(4 + i)], 1e-6) << label << " beta" << i;
    } else {
      EXPECT_NEAR(a.Ueq, v[4], 1e-5) << label;
      EXPECT_NEAR(a.Biso, 78.95683 * v[4], 1e-4) << label;
    }
  }
}

// Result and instruction files written by SHELX users that python3-cctbx
// ships with its tests, read by this reader and by cctbx.
TEST(ShelxPublishedFiles, ReadAsCctbxReadsThem) {
  if (!Cctbx_Or_Skip()) GTEST_SKIP() << "python3-cctbx not installed";
  for (const char* name : {"sucrose_p1.res", "thpp.ins"}) Expect_As_Cctbx(Cctbx_Files + name, Cctbx_Files + name);
}

}  // namespace
}  // namespace zorl

namespace zorl {
namespace {

// The shelx_* files of the damaged outside files: each refused with its
// name and line, or, for the legal lines that leave out sof or U, read as
// cctbx reads the same file with SHELX's defaults (sof 11, U 0.05) written
// out.
TEST(ShelxStructure, DamagedOutsideFilesAreRefusedOrReadRight) {
  const std::string folder = std::string(MORVELAN_TESTDATA_DIR) + "/readers-hostile/";
  if (!std::filesystem::is_directory(folder)) {
    if (std::getenv("CI")) FAIL() << "missing " << folder;
    GTEST_SKIP() << "damaged outside files not present";
  }
  struct Case {
    std::vector<const char*> said;  // empty: read right
    std::string from, to;           // the defaults written out for cctbx
  };
  const std::map<std::string, Case> cases = {
      {"shelx_aniso_cut_before_continuation.ins", {{"'0.06000' begins neither", "line 9"}, "", ""}},
      {"shelx_cut_before_atoms.ins", {{"cut short", "line 4"}, "", ""}},
      {"shelx_cut_before_latt_read_as_P-1.ins", {{"cut short", "line 2"}, "", ""}},
      {"shelx_damaged_symm_ignored.ins", {{"begins neither", "line 4"}, "", ""}},
      {"shelx_sfac_letter_atom_dropped.ins", {{"'2Z'", "N1", "line 8"}, "", ""}},
      {"shelx_symm_translation_lost.ins", {{"'-X, /2+Y, -Z'", "line 4"}, "", ""}},
      {"shelx_five_words_occ_0.ins", {{}, "0.25000\n", "0.25000 11.00000 0.05000\n"}},
      {"shelx_no_u.ins", {{}, "11.00000\n", "11.00000 0.05000\n"}},
  };
  const bool cctbx = Cctbx_Or_Skip();
  size_t seen = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("shelx_", 0) != 0) continue;
    ++seen;
    SCOPED_TRACE(name);
    ASSERT_TRUE(cases.count(name)) << "a new damaged file needs its row";
    const Case& c = cases.at(name);
    testing::Read_Back r;
    testing::Read_Structure_Copy(e.path().string(), "SHX", r);
    if (!c.said.empty()) {
      testing::Expect_Parts(r.refusal, c.said, name);
      EXPECT_NE(r.refusal.find(name), std::string::npos) << r.refusal;
      EXPECT_EQ(r.atoms.Num_Atoms, 0);
      continue;
    }
    ASSERT_TRUE(r.refusal.empty()) << r.refusal;
    if (!cctbx) continue;
    const std::string written = (std::filesystem::temp_directory_path() / ("written_" + name)).string();
    testing::Write_File(written, testing::Changed(testing::Bytes_Of(e.path().string()), c.from, c.to));
    Expect_As_Cctbx(e.path().string(), written);
  }
  EXPECT_EQ(seen, cases.size());
}

}  // namespace
}  // namespace zorl

namespace zorl {
namespace {

// The words of an isotropic atom line (label, whole scattering type, then
// three to six numbers); 0 for any other line.
size_t Isotropic_Atom_Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string x; in >> x;) w.push_back(x);
  if (w.size() < 5 || w.size() > 8 || !std::isalpha(static_cast<unsigned char>(w[0][0])) ||
      w[1].find_first_not_of("0123456789") != std::string::npos)
    return 0;
  for (size_t k = 2; k < w.size(); ++k) {
    char* end = nullptr;
    std::strtod(w[k].c_str(), &end);
    if (end == w[k].c_str() || *end != '\0') return 0;
  }
  return w.size();
}

// A small structure in P 1 21 1, the intact file behind the damaged outside
// files.
constexpr const char* Small_P21 = R"(TITL t in P2(1)
CELL 0.71073 5.0 6.0 7.0 90 100 90
LATT -1
SYMM -X, 1/2+Y, -Z
SFAC C N
UNIT 2 2
C1    1     0.10000  0.24000  0.25000  11.00000  0.05233
N1    2     0.30000  0.26000  0.35000  11.00000  0.04000  0.05000 =
   0.06000  0.00100  0.00200  0.00300
HKLF 4
END
)";

// The second round's SHELX file: a byte-order mark on a line of its own
// before the instructions, read as the file without it.
TEST(ShelxStructure, SecondRoundByteOrderMarkReadsAsWithout) {
  const std::string file = std::string(MORVELAN_TESTDATA_DIR) + "/readers-hostile-2/shelx_bom_refused.ins";
  if (!std::filesystem::exists(file)) {
    if (std::getenv("CI")) FAIL() << "missing " << file;
    GTEST_SKIP() << "damaged outside files not present: " << file;
  }
  testing::Read_Back with, without;
  testing::Read_Structure_Copy(file, "SHX", with);
  ASSERT_EQ(with.refusal, "");
  EXPECT_EQ(with.atoms.Num_Atoms, 3);
  const std::string bytes = testing::Bytes_Of(file);
  const std::string plain = (std::filesystem::temp_directory_path() / "shelx_without_bom.ins").string();
  testing::Write_File(plain, bytes.substr(bytes.find('\n') + 1));
  testing::Read_Structure_Copy(plain, "SHX", without);
  ASSERT_EQ(without.refusal, "");
  EXPECT_EQ(testing::Difference(with, without), "");
}

TEST(ShelxStructure, EveryDamagedCopyReadsAsTheFileOrIsRefusedWithItsLine) {
  std::vector<std::pair<std::string, std::string>> fixtures = {{"small_p21.ins", Small_P21}};
  if (Cctbx_Or_Skip())
    for (const char* name : {"thpp.ins", "sucrose_p1.res"}) fixtures.emplace_back(name, testing::Bytes_Of(Cctbx_Files + name));
  const auto starts = [](const std::string& line, const char* word) { return rt::adjustl(line).rfind(word, 0) == 0; };
  const std::vector<testing::Unseen> unseen = {
      {"number dropped", [](const std::string& l, const std::string&) { return Isotropic_Atom_Words(l) >= 6; },
       "an isotropic atom line one number short is still an atom line: sof and U have SHELX's defaults"},
      {"number doubled", [](const std::string& l, const std::string&) { return Isotropic_Atom_Words(l) >= 5; },
       "an isotropic atom line one number longer is still one: sof or U added, or a peak height after U"},
      // With fractions (1/2+Y) a dropped number leaves no operator (/2+Y).
      {"number dropped",
       [&](const std::string& l, const std::string&) { return starts(l, "SYMM") && l.find('/') == std::string::npos; },
       "a decimal translation (0.5) dropped leaves another operator"},
      {"number split", [](const std::string& l, const std::string&) { return Isotropic_Atom_Words(l) >= 5; },
       "an isotropic atom line with a number split in two is one number longer, still an atom line"},
      {"number doubled", [&](const std::string& l, const std::string&) { return starts(l, "FVAR"); },
       "FVAR holds any number of free variables"},
      {"number split", [&](const std::string& l, const std::string&) { return starts(l, "FVAR"); },
       "FVAR holds any number of free variables"},
      {"number doubled", [&](const std::string& l, const std::string&) { return starts(l, "PART"); },
       "PART n may give a sof for its atoms"},
      {"lines swapped",
       [](const std::string& l, const std::string& d) { return Isotropic_Atom_Words(l) >= 5 && Isotropic_Atom_Words(d) >= 5; },
       "two isotropic atom lines swapped list the same atoms in another order, as legal as the first"},
      {"tab inside a number", [](const std::string& l, const std::string&) { return Isotropic_Atom_Words(l) >= 5; },
       "a tab is a blank in a SHELX line: a number split by one is two numbers, as above"},
      {"tab inside a number", [&](const std::string& l, const std::string&) { return starts(l, "FVAR"); },
       "FVAR holds any number of free variables"},
      {"value 1e30", [](const std::string&, const std::string&) { return true; },
       "1e30 is a real a 4-byte real holds: a coordinate, deviation or free variable of 1e30 reads as written (what the "
       "copy tests is that no reader converts it beyond its type, which the sanitizers stop)"},
      {"value beyond int", [&](const std::string& l, const std::string&) { return starts(l, "ZERR"); },
       "ZERR's deviations are reals: 2147483650 is one"},
      {"negative count", [&](const std::string& l, const std::string&) { return starts(l, "LATT"); },
       "LATT -1 is as legal as LATT 1: the lattice without the inversion"},
      {"lines swapped", [&](const std::string&, const std::string& d) { return starts(d, "HKLF"); },
       "the last atom swapped with HKLF stands after it, where SHELX reads nothing: a legal file of one atom fewer"},
      {"line cut", [&](const std::string& l, const std::string&) { return starts(l, "SFAC") || starts(l, "FVAR"); },
       "SFAC or FVAR cut short gives fewer types or free variables: the first atom naming one beyond is refused at its "
       "line"},
      {"flipped byte", [&](const std::string& l, const std::string&) { return starts(l, "SFAC"); },
       "a letter of an SFAC element changed names no element: the first atom of that type is refused at its line"},
      {"number dropped", [&](const std::string& l, const std::string&) { return starts(l, "FVAR"); },
       "FVAR one number short gives one free variable fewer: the first atom using it is refused at its line"},
  };
  testing::Expect_Damaged_Copies_Refused_Or_Intact(fixtures, "SHX", unseen, {}, fixtures.size() == 3);
}

}  // namespace
}  // namespace zorl
