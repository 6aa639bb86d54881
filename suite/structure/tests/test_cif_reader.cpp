// CIF reader: the real CIFs of the test data against python3-gemmi
// (fixtures/read_cif_sites_with_gemmi.py), damaged copies of a small file,
// the legal forms of symbols, operators and rows, a block written for the
// reader's rules (symbols, uncertainties, U to B, charges, Wyckoff texts,
// defaults, pressure, text blocks, dropped rows), its limits and hostile
// files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/cif_reader.h"
#include "suite/structure/space_group_files.h"
#include "suite/structure/vzd_record.h"
#include "suite/structure/tests/structure_test_support.h"

using namespace morvelan;
using namespace morvelan::test;

namespace {

class CifReader : public StructurePoolTest {
protected:
  // Reads the first block of the file at path into slot 1 and cry with the
  // block reader alone (what it read is kept even when the block fails).
  void ReadBlock(const std::string& path) {
    TextFile f;
    ASSERT_EQ(f.Open(path), 0);
    CifBlockText block;
    ASSERT_TRUE(NextCifBlock(f, block));
    ReadCifBlock(block, vzdp[1], cry, CifReadRules());
  }
  tcry cry;
};

TEST_F(CifReader, SpaceGroupSymbols) {
  const std::pair<const char*, const char*> cases[] = {
      {"'P n m a'", "Pnma"}, {"'F d -3 m :1'", "Fd-3mS"}, {"'R -3 :H'", "R-3"},
      {"'R -3 :R'", "R-3R"}, {"'P 21/c'", "P21/c"},       {"\"P 42(1) 2\"", "P4212"},
      {"F_m_-3_m", "Fm-3m"}, {"'F d -3 m :2'", "Fd-3m"}};
  for (const auto& [value, symbol] : cases) {
    Write("g.cif", std::string("data_x\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n"
                               "_symmetry_space_group_name_H-M ") +
                       value + "\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                       "Si1 0.1 0.2 0.3\n");
    ASSERT_EQ(ReadCifFile(Path("g.cif"), vzdp[1]), 0) << value;
    EXPECT_EQ(vzdp[1].SpaceGroup.str(), symbol) << value;
    EXPECT_EQ(vzdp[1].GroupName.str(), symbol) << value;
  }
}

// The block splitter in front of the reader: each block alone, a damaged
// block refused by its name and its line in the file, the blocks after it
// read; a "data_" line inside a text field belongs to its block.
TEST_F(CifReader, BlocksOfAFileOneByOne) {
  // (an orthorhombic group: its angles are 90 degrees when left out)
  const std::string cell = "_symmetry_space_group_name_H-M 'P m m m'\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n";
  const std::string atoms = "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
  Write("m.cif", "# three blocks\ndata_a\n" + cell + atoms + "Si1 0.1 0.2 0.3\nSi2 0 0 0\n" +
                     "data_b\n" + cell + atoms + "O1 0.1 x 0.3\n" +
                     "data_c\n_publ_section_comment\n;\ndata_not_a_block\n;\n" + cell + atoms + "Fe1 0.5 0.5 0.5\n");
  TextFile f;
  ASSERT_EQ(f.Open(Path("m.cif")), 0);
  const struct {
    int atoms;
    std::string error;
  } blocks[] = {{2, ""}, {0, "data_b: line 24: _atom_site_fract_y 'x' of atom O1 cannot be read"}, {1, ""}};
  for (const auto& b : blocks) {
    SCOPED_TRACE(b.error);
    ReadCifBlockCry(f, vzdp[1], cry, CifReadRules());
    EXPECT_EQ(vzdp[1].AtomCount, b.atoms);
    EXPECT_EQ(cry.Error, b.error);
  }
  EXPECT_EQ(TrimRightSpaces(vzdp[1].Label[1].str()), "Fe1");
  EXPECT_EQ(vzdp[1].CellLen[2], 7);
  CifBlockText none;
  EXPECT_FALSE(NextCifBlock(f, none));
}

TEST_F(CifReader, OperatorTexts) {
  struct Row {
    const char* text;
    bool ok;
    Op34 op;
  };
  const Op34 none{};
  const Row rows[] = {
      {"x,y,z", true, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}}},
      {"3/4+z,3/4-x,1/4+y", true, {{{0, 0, 1, 0.75}, {-1, 0, 0, 0.75}, {0, 1, 0, 0.25}}}},
      {"-y+1/2, x , Z-0.25", true, {{{0, -1, 0, 0.5}, {1, 0, 0, 0}, {0, 0, 1, -0.25}}}},
      {"x-y,+x,-z+2/3", true, {{{1, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, -1, 2.0 / 3}}}},
      {"2*x,1/2y,z", true, {{{2, 0, 0, 0}, {0, 0.5, 0, 0}, {0, 0, 1, 0}}}},
      {"x,y", false, none},     {"x,y,z,", false, none}, {"x,,z", false, none}, {"x,y,w", false, none},
      {"x+,y,z", false, none},  {"x,1/0,z", false, none}, {"", false, none},   {"x,y,z,x", false, none},
  };
  for (const Row& r : rows) {
    Op34 op{};
    EXPECT_EQ(CifOperatorFromText(r.text, op), r.ok) << r.text;
    if (r.ok) {
      for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(op[i][k], r.op[i][k], 1e-12) << r.text << " " << i << k;
    }
  }
}

TEST_F(CifReader, OperatorLoops) {
  const std::string atoms =
      "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nSi1 0.1 0.2 0.3\n";
  struct Row {
    const char* loop;
    size_t count;
  };
  for (const Row& r : {Row{"loop_\n_space_group_symop_id\n_space_group_symop_operation_xyz\n1 'x, y, z'\n2 '-x, -y, -z'\n", 2},
                       Row{"loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n-x+1/2,y,-z\n-x,-y,-z\n", 3},
                       // one operator that cannot be read leaves none; a second loop of the
                       // same operators is the same group
                       Row{"loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n'-x,q,z'\n", 0},
                       Row{"loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\nloop_\n_space_group_symop_operation_xyz\nx,y,z\n", 1},
                       Row{"loop_\n_space_group_symop_id\n_space_group_symop_operation_xyz\n1\n", 0}}) {
    Write("o.cif", std::string("data_x\n_symmetry_space_group_name_H-M 'P -1'\n") + r.loop + atoms);
    ReadBlock(Path("o.cif"));
    EXPECT_EQ(cry.Operators.size(), r.count) << r.loop;
    EXPECT_EQ(vzdp[1].AtomCount, 1) << r.loop;
  }
  Write("o.cif", "data_x\nloop_\n_symmetry_equiv_pos_as_xyz\n'1/2+x, -y, z'\n" + atoms);
  ReadBlock(Path("o.cif"));
  ASSERT_EQ(cry.Operators.size(), 1u);
  EXPECT_EQ(cry.Operators[0], (Op34{{{1, 0, 0, 0.5}, {0, -1, 0, 0}, {0, 0, 1, 0}}}));
}

TEST_F(CifReader, BlockValues) {
  Write("b.cif",
        "# leading comment\n"
        "data_first\n"
        "_database_code_ICSD 1234\n"
        "_chemical_name_common\n"
        ";\n"
        "  iron   oxide\n"
        " 'alpha phase'\n"
        ";\n"
        "_chemical_name_mineral 'Hematite'\n"
        "_chemical_formula_sum 'Fe2 O3'\n"
        "_cell_measurement_pressure 101.3\n"
        "_journal_name_full 'Z. Kristallogr.'\n"
        "_journal_volume 12\n"
        "_journal_page_first 345\n"
        "_journal_year 1999\n"
        "loop_\n_publ_author_name\n'Smith, J.'\n'Doe, A.'\n"
        "_cell_length_a 5.4307(2)\n"
        "_cell_length_b    6.1\n"
        "_cell_length_c 7.25(12)\n"
        "_cell_angle_alpha 90\n_cell_angle_beta 101.5(3)\n_cell_angle_gamma 90\n"
        "_cell_formula_units_Z 4\n"
        "_symmetry_space_group_name_H-M 'P 1 21/c 1'\n"
        "loop_\n"
        "_atom_site_label\n_atom_site_type_symbol\n_atom_site_symmetry_multiplicity\n_atom_site_Wyckoff_symbol\n"
        "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_occupancy\n"
        "_atom_site_U_iso_or_equiv\n"
        "Fe1 Fe3+ 4 e 0.1(1) 0.2 0.3 1.0 0.01\n"
        "O1 O2- 2 a 0 0 0 0.5(1) 0.02(1)\n"
        "Na1 Na+ 4 e 0.5 0.5 0.5 1 0.01\n"
        "Cl1 Cl1- 4 ? 0.5 0.5 0 1 0.01\n"
        "Wat12 O 4 e 0.3 0.3 0.3 1 0.01\n"
        "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\nFe1 0.01\n"
        "#End of data\n"
        "data_second\n_cell_length_a 1\n");
  ReadBlock(Path("b.cif"));
  const tvzd& v = vzdp[1];
  ASSERT_EQ(v.AtomCount, 5);  // a "?" in a column not used keeps the row
  EXPECT_EQ(v.CellLen[0], 5.4307);
  EXPECT_NEAR(v.CellLenEsd[0], 0.0002, 1e-12);
  EXPECT_NEAR(v.CellLenEsd[2], 0.12, 1e-12);
  EXPECT_NEAR(v.CellAngEsd[1], 0.3, 1e-12);
  EXPECT_EQ(v.CellLen[1], 6.1);
  EXPECT_EQ(v.FormulaUnits, -4);
  EXPECT_EQ(v.SpaceGroup.str(), "P121/c1");
  EXPECT_NEAR(v.Biso[1], 0.7896, 5e-5);
  EXPECT_NEAR(v.BisoEsd[2], 0.7896, 5e-5);
  EXPECT_EQ(v.Charge[1], 3);
  EXPECT_EQ(v.Charge[2], -2);
  EXPECT_EQ(v.Charge[3], 0);
  EXPECT_EQ(v.Wyckoff[1].str(), "4e");
  EXPECT_EQ(v.Wyckoff[2].str(), "2a");
  EXPECT_EQ(v.Label[1].str(), "Fe1 ");
  EXPECT_EQ(v.Wyckoff[4].str(), "");
  EXPECT_EQ(v.Label[5].str(), "O12 ");
  EXPECT_NEAR(v.XyzEsd[1][0], 0.1, 1e-12);
  EXPECT_EQ(v.Occupancy[2], 0.5);
  EXPECT_NEAR(v.OccupancyEsd[2], 0.1, 1e-12);
  EXPECT_EQ(cry.Mult[2], 2);
  EXPECT_EQ(cry.DispKind, 'U');
  EXPECT_EQ(cry.ChemName.str(), "iron oxide alpha phase");
  EXPECT_EQ(cry.Formula.str(), "Fe2O3");
  EXPECT_EQ(cry.Pressure, 0);  // ambient
  EXPECT_EQ(cry.Temperature, 293.15);
  EXPECT_EQ(cry.Journal.str(), "Z. Kristallogr. 12, 345 (1999)");
  EXPECT_EQ(cry.Authors.str(), "Smith, J.; Doe, A.;");
  EXPECT_EQ(cry.Code, 1234);
  EXPECT_EQ(v.Title.str(), "Fe2O3  ICSD:001234  Hematite");
  EXPECT_TRUE(PendingMessages().empty());

  // Wyckoff before the multiplicity: the previous row's multiplicity; no
  // displacement column: B 0.8; a pressure and a temperature kept.
  Write("w.cif",
        "data_w\n_diffrn_ambient_temperature 120\n_cell_measurement_pressure 200000\n"
        "loop_\n_atom_site_label\n_atom_site_Wyckoff_symbol\n_atom_site_symmetry_multiplicity\n"
        "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
        "Fe1 a 2 0.1 0.2 0.3\nFe2 b 4 0.4 0.5 0.6\n");
  ReadBlock(Path("w.cif"));
  ASSERT_EQ(v.AtomCount, 2);
  EXPECT_EQ(v.Wyckoff[1].str(), "a");
  EXPECT_EQ(v.Wyckoff[2].str(), "2b");
  EXPECT_EQ(v.Biso[2], 0.8);
  EXPECT_EQ(cry.Temperature, 120);
  EXPECT_EQ(cry.Pressure, 2);
  EXPECT_EQ(v.FormulaUnits, -1);
}

// The structure program's reading with the space-group listings in place.
class CifWithListings : public CifReader {
protected:
  void SetUp() override {
    CifReader::SetUp();
    SpgDir = std::string(MORVELAN_SOURCE_DIR) + "/suite/structure/data/spg";
  }
  void TearDown() override {
    SpgDir.clear();
    CifReader::TearDown();
  }
  // The operators of a listing, written as a CIF writes them.
  static std::string OperatorLoop(const std::string& stem, bool quoted) {
    auto group = std::make_unique<tvzd>();
    EXPECT_EQ(ReadSpgFile(SpgDir + "/" + stem + ".spg", *group), 0) << stem;
    std::string loop = "loop_\n_space_group_symop_operation_xyz\n";
    for (int n = 1; n <= group->SymOpCount; ++n) {
      std::string text;
      for (int r = 0; r < 3; ++r) {
        std::string row;
        for (int c = 0; c < 3; ++c) {
          const double x = group->SymOp[n][r][c];
          if (x != 0) row += std::string(x > 0 ? "+" : "-") + "xyz"[c];
        }
        const double t = group->SymOp[n][r][3];
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%+.6f", t);
        if (t != 0) row += buffer;
        if (row[0] == '+') row.erase(0, 1);
        text += (r ? "," : "") + row;
      }
      loop += (quoted ? "'" + text + "'" : text) + "\n";
    }
    return loop;
  }
  // The group as the structure program loads it after a read.
  int Load(tvzd& v) {
    UpdateVzd(v);
    return LoadSymmetry(v);
  }
};

const std::string CellLines =
    "_cell_length_a 5.3\n_cell_length_b 5.3\n_cell_length_c 5.3\n"
    "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n";
const std::string AtomLoop =
    "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
    "_atom_site_fract_z\n_atom_site_occupancy\n_atom_site_U_iso_or_equiv\n"
    "Fe1 Fe 0.1 0.2 0.3 1 0.01\nO1 O 0.4 0.5 0.6 1 0.02\n";

// Damaged copies of one small file: each is refused with a message that
// names the file, the line and the item (lines: 1 data_, 2-7 cell, 8 symbol,
// 9-12 operators, 13-20 atom header, 21 Fe1, 22 O1).
TEST_F(CifWithListings, DamagedFilesAreRefusedWithTheLine) {
  const std::string good = "data_d\n" + CellLines + "_symmetry_space_group_name_H-M 'P -1'\n" +
                           "loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n-x,-y,-z\n" + AtomLoop;
  Write("d.cif", good);
  ASSERT_EQ(ReadCifFile(Path("d.cif"), vzdp[1]), 0);
  ASSERT_EQ(vzdp[1].AtomCount, 2);
  EXPECT_TRUE(PendingMessages().empty());
  struct Row {
    const char* from;
    const char* to;
    const char* message;
  };
  const Row rows[] = {
      {"_cell_length_a 5.3", "_cell_length_a ?", "line 2: _cell_length_a '?' cannot be read"},
      {"_cell_length_b 5.3", "_cell_length_b 5.x3", "line 3: _cell_length_b '5.x3' cannot be read"},
      {"_cell_length_c 5.3\n", "", "_cell_length_c missing"},
      {"_cell_angle_beta 90", "_cell_angle_beta", "line 7: _cell_angle_beta '_cell_angle_gamma' cannot be read"},
      {"0.2 0.3 1", "0.2 ? 1", "line 21: _atom_site_fract_z '?' of atom Fe1 cannot be read"},
      {"0.4 0.5", "0.13x029 0.5", "line 22: _atom_site_fract_x '0.13x029' of atom O1 cannot be read"},
      {"0.3 1 0.01", "0.3 ? 0.01", "line 21: _atom_site_occupancy '?' of atom Fe1 cannot be read"},
      {"0.6 1 0.02", "0.6 1 abc", "line 22: _atom_site_U_iso_or_equiv 'abc' of atom O1 cannot be read"},
      {"Fe1 Fe", "? Fe", "line 21: atom label '?' cannot be used"},
      // a value missing shifts the rest: the row that took another's value, or the loop's end
      {"O1 O 0.4 0.5 0.6", "O1 O 0.4 0.5", "line 22: the loop of _atom_site_label ends inside a row: 6 values for 7 columns"},
      {"Fe1 Fe 0.1 0.2 0.3 1 0.01", "Fe1 Fe 0.1 0.2 0.3 0.01",
       "line 21: _atom_site_U_iso_or_equiv 'O1' of atom Fe1 cannot be read"},
      {"O1 O 0.4 0.5 0.6 1 0.02\n", "O1 O 0.4 0.5", "line 22: the loop of _atom_site_label ends inside a row"},
      {"-x,-y,-z", "-x,-q,-z", "line 12: symmetry operator '-x,-q,-z' cannot be read"},
      {"-x,-y,-z", "-x,-y,z+1/3", "the symmetry operators do not form a group"},
      {"x,y,z\n-x,-y,-z\n", "x,y,z\n-x,-y,-z\nloop_\n_space_group_symop_operation_xyz\nx,y,z\n",
       "two symmetry-operator loops give different operators"},
      {"'P -1'\nloop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n-x,-y,-z\n", "'X 9 9'\n",
       "space group X 9 9: no listing of this symbol"},
      {"_atom_site_U_iso_or_equiv\n", "_atom_site_U_iso_or_equiv\n_atom_site_extra\n",
       "line 22: the loop of _atom_site_label ends inside a row: 6 values for 8 columns"},
      // the same loop name twice: which loop is meant cannot be told
      {"x,y,z\n-x,-y,-z\n", "x,y,z\n-x,-y,-z\nloop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n",
       "line 14: _symmetry_equiv_pos_as_xyz is given twice (lines 10 and 14)"},
      // an item of two values, a quote left open, a control byte read as a blank
      {"_cell_length_b 5.3", "_cell_length_b 5.3 697462", "line 3: _cell_length_b holds 2 values: 5.3 697462"},
      {"_cell_angle_gamma 90", "\"cell_angle_gamma 90", "line 7: a quote that is not closed: \"cell_angle_gamma 90"},
      {"O1 O 0.4", "O1 'O 0.4", "line 22: a quote that is not closed"},
      {"O1 O 0.4", "O1 \x03O 0.4", "line 22: a control byte (code 3): O1 O 0.4"},
      // no symbol and no operators: no group, as the library says
      {"_symmetry_space_group_name_H-M 'P -1'\nloop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n-x,-y,-z\n", "",
       "No Space Group/No Symmetry information in this file"},
  };
  for (const Row& r : rows) {
    std::string text = good;
    const size_t p = text.find(r.from);
    ASSERT_NE(p, std::string::npos) << r.from;
    text.replace(p, std::strlen(r.from), r.to);
    Write("d.cif", text);
    ClearMessages();
    EXPECT_EQ(ReadCifFile(Path("d.cif"), vzdp[1]), 2) << r.to;
    EXPECT_EQ(vzdp[1].AtomCount, 0) << r.to;
    const std::vector<std::string> m = PendingMessages();
    ASSERT_EQ(m.size(), 1u) << r.to;
    EXPECT_EQ(m[0].rfind(Path("d.cif") + ": ", 0), 0u) << m[0];
    EXPECT_NE(m[0].find(r.message), std::string::npos) << m[0];
  }
}

// The forms real files write: each loads the group (symbol and operator
// count as the program loads it), the atoms and their elements.
TEST_F(CifWithListings, LegalForms) {
  struct Row {
    std::string symmetry;  // the block's symmetry lines
    std::string atoms;
    const char* group;
    int operators;  // -1: not loaded (the cell does not fit the group)
    int atomCount;
    const char* elements;  // of the atoms after the update, blank-separated
  };
  const std::string types =
      "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
  const std::string labels = "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
  const std::string P1 = "_symmetry_space_group_name_H-M 'P 1'\n";
  const Row rows[] = {
      {"_symmetry_space_group_name_H-M 'P 1 21/c 1'\n", AtomLoop, "P21/c", 4, 2, "Fe O"},
      {"_symmetry_space_group_name_H-M 'C 1 2/c 1'\n", AtomLoop, "C2/c", 8, 2, "Fe O"},
      {"_symmetry_space_group_name_H-M P 1 21/c 1\n", AtomLoop, "P21/c", 4, 2, "Fe O"},
      {"_space_group_name_H-M_alt 'P 21/n'\n_space_group_name_Hall '-P 2yn'\n", AtomLoop, "P121/n1", 4, 2, "Fe O"},
      {"_symmetry_space_group_name_Hall\n'-P 2ybc'\n", AtomLoop, "P21/c", 4, 2, "Fe O"},
      {"_symmetry_space_group_name_H-M 'I -4 2 d S'\n", AtomLoop, "I-42d", 16, 2, "Fe O"},
      {"_symmetry_space_group_name_H-M 'P 4/n m m (origin choice 2)'\n", AtomLoop, "P4/nmm", 16, 2, "Fe O"},
      {"_symmetry_space_group_name_H-M 'P 4/n m m (origin choice 1)'\n", AtomLoop, "P4/nmmS", 16, 2, "Fe O"},
      {"_symmetry_space_group_name_H-M 'P 4/n m m Z'\n", AtomLoop, "P4/nmm", 16, 2, "Fe O"},
      {"_symmetry_space_group_name_H-M 'P 4/n m m S'\n", AtomLoop, "P4/nmmS", 16, 2, "Fe O"},
      {"_symmetry_space_group_name_H-M 'F d -3 m :1'\n", AtomLoop, "Fd-3mS", 192, 2, "Fe O"},
      {"_symmetry_space_group_name_H-M 'R -3 m H'\n", AtomLoop, "R-3m", -1, 2, "Fe O"},
      {"_symmetry_space_group_name_H-M 'R -3 m R'\n", AtomLoop, "R-3mR", -1, 2, "Fe O"},
      {"_symmetry_space_group_name_H-M 'R 3 c {rhombohedral axes}'\n", AtomLoop, "R3cR", -1, 2, "Fe O"},
      {"_symmetry_space_group_name_H-M 'P n m a'\n", AtomLoop, "Pnma", 8, 2, "Fe O"},
      {"_symmetry_space_group_name_H-M 'P 21/n 21/m 21/a'\n", AtomLoop, "Pnma", 8, 2, "Fe O"},
      {"_symmetry_space_group_name_H-M 'P 4/m 2/m 2/m'\n", AtomLoop, "P4/mmm", 16, 2, "Fe O"},
      {"_symmetry_space_group_name_H-M 'F 4/m -3 2/m'\n", AtomLoop, "Fm-3m", 192, 2, "Fe O"},
      // listed operators choose the setting, quoted or bare; alone they name the group
      {"_symmetry_space_group_name_H-M 'I 41/a m d'\n" + OperatorLoop("I41amdS", false), AtomLoop, "I41/amdS", 32, 2,
       "Fe O"},
      {"_symmetry_space_group_name_H-M 'P 42/n m c'\n" + OperatorLoop("P42nmcS", true), AtomLoop, "P42/nmcS", 16, 2,
       "Fe O"},
      {OperatorLoop("Pnma", false), AtomLoop, "Pnma", 8, 2, "Fe O"},
      {"loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n", AtomLoop, "P1", 1, 2, "Fe O"},
      // each operator listed twice: the group of the distinct ones
      {"loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\nx,y,z\n-x,-y,-z\n-x,-y,-z\n", AtomLoop, "P-1", 2, 2, "Fe O"},
      {"loop_\n_space_group_symop_id\n_space_group_symop_operation_xyz\n1 'x, y, z'\n2 '-x, -y, -z'\n", AtomLoop,
       "P-1", 2, 2, "Fe O"},
      // elements: the type symbol's, else the label's letters
      {P1, labels + "O(1) 0 0 0\nCa1a 0.5 0 0\nOW3 0 0.5 0\n", "P1", 1, 3, "O Ca O"},
      {P1, types + "M1 Fe2+ 0 0 0\nSi1 Al 0.5 0 0\nCA1 C 0 0.5 0\nOW3 O 0.1 0.1 0.1\n", "P1", 1, 4, "Fe Al C O"},
      // "?" in columns not used; a row over two lines, two rows on one line; comments end nothing
      {P1, types + "_atom_site_Wyckoff_symbol\n_atom_site_calc_flag\nFe1 Fe 0.1 0.2 0.3 ? ?\nO1 O\n0.4 0.5 0.6 . ?"
                   " O2 O 0.7 0.8 0.9 b d # a comment\n#END Tags that were not found in dictionaries:\n"
                   "O3 O 0 0 0 c ?\n",
       "P1", 1, 4, "Fe O O O"},
  };
  for (const Row& r : rows) {
    Write("l.cif", "data_l\n" + CellLines + r.symmetry + r.atoms);
    ClearMessages();
    tvzd& v = vzdp[1];
    ASSERT_EQ(ReadCifFile(Path("l.cif"), v), 0) << r.symmetry << r.atoms << "\n" << ::testing::PrintToString(PendingMessages());
    EXPECT_EQ(v.SpaceGroup.str(), r.group) << r.symmetry;
    EXPECT_EQ(v.AtomCount, r.atomCount) << r.symmetry << r.atoms;
    if (r.operators >= 0) {
      EXPECT_EQ(Load(v), 0) << r.symmetry;
      EXPECT_EQ(v.SymOpCount, r.operators) << r.symmetry;
    } else {
      UpdateVzd(v);
    }
    std::string elements;
    for (int i = 1; i <= v.AtomCount; ++i) elements += (i > 1 ? " " : "") + v.ElementSymbol[i].str();
    EXPECT_EQ(elements, r.elements) << r.atoms;
  }
  // The setting the operators chose is told.
  Write("l.cif", "data_l\n" + CellLines + "_symmetry_space_group_name_H-M 'P 42/n m c'\n" +
                     OperatorLoop("P42nmcS", false) + AtomLoop);
  ClearMessages();
  ASSERT_EQ(ReadCifFile(Path("l.cif"), vzdp[1]), 0);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{
                                   "space group P 42/n m c: the listed operators are those of P42/nmcS, which is loaded"});
  // One block: the second block's atoms and cell are not read.
  Write("l.cif", "data_one\n_symmetry_space_group_name_H-M 'P 1'\n" + CellLines + AtomLoop + "data_two\n_cell_length_a 9\n" + AtomLoop);
  ASSERT_EQ(ReadCifFile(Path("l.cif"), vzdp[1]), 0);
  EXPECT_EQ(vzdp[1].AtomCount, 2);
  EXPECT_EQ(vzdp[1].CellLen[0], 5.3);
  // Values on the next line, a decimal comma read as the point, a default
  // occupancy; an angle left out is 90 degrees where the group fixes it so
  // (a triclinic cell has no such default: refused, naming the angle).
  Write("l.cif", "data_n\n_symmetry_space_group_name_H-M P1\n_cell_length_a\n5,3\n_cell_length_b 6\n_cell_length_c 7\n" + labels +
                     "_atom_site_occupancy\nFe1 0,5 0.25 0 .\n");
  ClearMessages();
  EXPECT_EQ(ReadCifFile(Path("l.cif"), vzdp[1]), 2);
  EXPECT_EQ(PendingMessages(),
            std::vector<std::string>{Path("l.cif") + ": _cell_angle_alpha missing: the group does not fix it"});
  ClearMessages();
  Write("l.cif", "data_n\n_symmetry_space_group_name_H-M 'P m m m'\n_cell_length_a\n5,3\n_cell_length_b 6\n_cell_length_c 7\n" +
                     labels + "_atom_site_occupancy\nFe1 0,5 0.25 0 .\n");
  ASSERT_EQ(ReadCifFile(Path("l.cif"), vzdp[1]), 0) << testing::PrintToString(PendingMessages());
  EXPECT_EQ(vzdp[1].CellLen[0], 5.3);
  EXPECT_EQ(vzdp[1].Xyz[1][0], 0.5);
  EXPECT_EQ(vzdp[1].Occupancy[1], 1);
  EXPECT_EQ(vzdp[1].CellAng[1], 90);
  // A mixed site: the label stays as written (it became AlSi1) and the type's
  // element is carried beside it, through updates and copies; a label
  // renamed by hand takes the element it names, also when renamed back.
  Write("l.cif", "data_m\n_symmetry_space_group_name_H-M P1\n" + CellLines + types + "Si1 Al 0.5 0 0\nSi2 Si 0 0 0\nO1 O 0.5 0.5 0\n");
  ASSERT_EQ(ReadCifFile(Path("l.cif"), vzdp[1]), 0);
  tvzd& m = vzdp[1];
  UpdateVzd(m);
  auto elementsOf = [](const tvzd& w) {
    std::string t;
    for (int i = 1; i <= w.AtomCount; ++i) t += TrimRightSpaces(w.Label[i].str()) + ":" + w.ElementSymbol[i].str() + " ";
    return t;
  };
  EXPECT_EQ(elementsOf(m), "Si1:Al Si2:Si O1:O ");
  EXPECT_EQ(m.AtomicNumber[1], 13);
  CopyVzd(vzdp[2], m);
  UpdateVzd(vzdp[2]);
  EXPECT_EQ(elementsOf(vzdp[2]), "Si1:Al Si2:Si O1:O ");
  m.Label[1] = "Ge1 ";
  UpdateVzd(m);
  EXPECT_EQ(elementsOf(m), "Ge1:Ge Si2:Si O1:O ");
  m.Label[1] = "Si1 ";
  UpdateVzd(m);
  EXPECT_EQ(elementsOf(m), "Si1:Si Si2:Si O1:O ");
}

// The real CIFs of the test data and the published structures that
// scripts/generate.d/published-cifs unpacks into the build folder read as
// python3-gemmi reads them (fixtures/read_cif_sites_with_gemmi.py): cell, the
// operators of the group as the program loads it, atoms with element,
// position, occupancy and B.
TEST_F(CifWithListings, RealFilesAgainstGemmi) {
  std::vector<std::string> files;
  for (const std::string& dir : {std::string(MORVELAN_TESTDATA_DIR) + "/real", std::string(MORVELAN_PUBLISHED_CIFS_DIR)}) {
    const size_t before = files.size();
    if (DirectoryExists(dir))
      for (const auto& e : std::filesystem::directory_iterator(dir))
        if (LowerCase(e.path().extension().string()) == ".cif") files.push_back(e.path().string());
    if (files.size() == before && std::getenv("CI"))
      FAIL() << "no CIF in " << dir << " (the published ones: run scripts/generate.d/published-cifs)";
  }
  if (files.empty()) GTEST_SKIP() << "no real CIFs (no test data, scripts/generate.d/published-cifs not run)";
  std::sort(files.begin(), files.end());
  const std::string script = std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/read_cif_sites_with_gemmi.py";
  for (const std::string& file : files) {
    int code = -1;
    ASSERT_EQ(StartProgram("/usr/bin/python3", {script, file, Path("gemmi.txt")}, true, &code, nullptr), 0);
    if (code != 0 && !std::getenv("CI")) GTEST_SKIP() << "python3-gemmi not installed";
    ASSERT_EQ(code, 0) << file;
    const std::vector<std::string> ref = ReadLines(Path("gemmi.txt"));
    ASSERT_FALSE(ref.empty()) << file;
    tvzd& v = vzdp[1];
    ClearMessages();
    ASSERT_EQ(ReadCifFile(file, v), 0) << file << " " << ::testing::PrintToString(PendingMessages());
    EXPECT_EQ(v.FileName.str(), ExpandFileName(file));
    std::istringstream cell(ref[0].substr(5));
    for (int k = 0; k < 6; ++k) {
      double x = 0;
      cell >> x;
      EXPECT_NEAR(k < 3 ? v.CellLen[k] : v.CellAng[k - 3], x, 1e-6) << file;
    }
    std::vector<Op34> ops;
    bool opsKnown = true;
    struct Site {
      std::string label, element, biso;
      double x, y, z, occ;
    };
    std::vector<Site> sites;
    for (size_t r = 1; r < ref.size(); ++r) {
      std::istringstream in(ref[r]);
      std::string kind;
      in >> kind;
      if (kind == "op") {
        std::string text;
        in >> text;
        Op34 op{};
        ASSERT_TRUE(CifOperatorFromText(text, op)) << text;
        ops.push_back(op);
      } else if (kind == "ops") {
        opsKnown = false;
      } else {
        Site s;
        in >> s.label >> s.element >> s.x >> s.y >> s.z >> s.occ >> s.biso;
        sites.push_back(s);
      }
    }
    ASSERT_EQ(v.AtomCount, static_cast<int>(sites.size())) << file;
    // Positions as read (the update snaps 0.33333 to 1/3), elements as the program takes them.
    const std::vector<Vec3> read(v.Xyz.v + 0, v.Xyz.v + v.AtomCount);
    UpdateVzd(v);
    for (int i = 1; i <= v.AtomCount; ++i) {
      const Site& s = sites[static_cast<size_t>(i - 1)];
      const Vec3& xyz = read[static_cast<size_t>(i - 1)];
      const std::string label = TrimRightSpaces(v.Label[i].str());
      EXPECT_TRUE(label == s.label.substr(0, 4) || label == (s.element + s.label).substr(0, 4)) << file << " " << label;
      // gemmi has no element for a water label (Wat1), which this reader reads as O.
      if (s.element != "X" || !StartsWith(s.label, "Wat")) {
        EXPECT_EQ(v.ElementSymbol[i].str(), s.element) << file << " " << label;
      }
      EXPECT_NEAR(xyz[0], s.x, 1e-6) << file << " " << label;
      EXPECT_NEAR(xyz[1], s.y, 1e-6) << file << " " << label;
      EXPECT_NEAR(xyz[2], s.z, 1e-6) << file << " " << label;
      EXPECT_NEAR(v.Occupancy[i], s.occ, 1e-6) << file << " " << label;
      EXPECT_NEAR(v.Biso[i], s.biso == "none" ? 0.8 : std::stod(s.biso), 1e-4) << file << " " << label;
    }
    ASSERT_EQ(LoadSymmetry(v), 0) << file << " " << ::testing::PrintToString(PendingMessages());
    if (opsKnown) {
      std::vector<Op34> loaded(v.SymOp.v + 0, v.SymOp.v + v.SymOpCount);
      EXPECT_TRUE(SameOperatorsModuloCells(loaded, ops)) << file << ": " << v.SymFileName.str();
    }
  }
}

TEST_F(CifReader, LimitsAndRefusals) {
  // More rows than the record holds: one message, the rest dropped.
  std::string rows = "data_big\n_symmetry_space_group_name_H-M 'P m m m'\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
  for (int i = 0; i < MaxAtoms + 3; ++i) rows += "C" + std::to_string(i) + " 0.1 0.2 0.3\n";  // (labels are unique)
  Write("big.cif", rows);
  ASSERT_EQ(ReadCifFile(Path("big.cif"), vzdp[1]), 0);
  EXPECT_EQ(vzdp[1].AtomCount, MaxAtoms);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"0. Phase: too many atoms, maximum is 38400"});
  ClearMessages();

  // More than 100 atom-site headers in a loop.
  // Every header is a column of the rows: a row holds a value for each.
  std::string wide = "data_w\n_database_code_ICSD 77\n_symmetry_space_group_name_H-M 'P m m m'\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n"
                     "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
  std::string row = "C1 0.1 0.2 0.3";
  for (int i = 0; i < 97; ++i) {
    wide += "_atom_site_extra_" + std::to_string(i) + "\n";
    row += " 0";
  }
  Write("wide.cif", wide + row + "\n");
  EXPECT_EQ(ReadCifFile(Path("wide.cif"), vzdp[1]), 0);
  EXPECT_EQ(vzdp[1].Xyz[1][2], 0.3);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"qcifat: 77 _atom_site_extra_96"});
  ClearMessages();

  // No data_ line, no atoms, a missing file.
  Write("none.cif", "_cell_length_a 5\n");
  EXPECT_EQ(ReadCifFile(Path("none.cif"), vzdp[1]), 2);
  ClearMessages();
  EXPECT_EQ(ReadCifFile(Path("missing.cif"), vzdp[1]), 2);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{Path("missing.cif") + ": not found"});
  ClearMessages();
}

TEST_F(CifReader, TruncatedAndBinaryFiles) {
  const std::string text =
      "data_t\n_chemical_name_common\n;\n text\n;\n_journal_year\n"
      "_cell_length_a 5.1(1)\nloop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
      "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_B_iso_or_equiv\nFe1 Fe3+ 0.1 0.2 0.3 0.5\n";
  std::mt19937 random(9);
  std::string noise(3000, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);
  std::vector<std::string> files{noise, "data_x\n" + noise, text + noise};
  for (size_t n = 0; n <= text.size(); n += 5) files.push_back(text.substr(0, n));
  for (const std::string& t : files) {
    Write("t.cif", t);
    int r = ReadCifFile(Path("t.cif"), vzdp[1]);
    EXPECT_TRUE(r == 0 || r == 2);
    EXPECT_LE(vzdp[1].AtomCount, MaxAtoms);
  }
  ClearMessages();
}

}  // namespace
