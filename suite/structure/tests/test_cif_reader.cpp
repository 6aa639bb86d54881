// CIF reader: the real CIFs of the test data against python3-gemmi
// (fixtures/read_cif_sites_with_gemmi.py), a block written for the reader's
// rules (symbols, uncertainties, U to B, charges, Wyckoff texts, defaults,
// pressure, text blocks, dropped rows), its limits and hostile files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/cif_reader.h"
#include "suite/structure/tests/structure_test_support.h"

using namespace morvelan;
using namespace morvelan::test;

namespace {

class CifReader : public StructurePoolTest {
protected:
  // Reads one block of the file at path into slot 1 and cry.
  void ReadBlock(const std::string& path) {
    TextFile f;
    ASSERT_EQ(f.Open(path), 0);
    ReadCifBlockCry(f, vzdp[1], cry);
  }
  tcry cry;
};

TEST_F(CifReader, SpaceGroupSymbols) {
  const std::pair<const char*, const char*> cases[] = {
      {"'P n m a'", "Pnma"}, {"'F d -3 m :1'", "Fd-3mS"}, {"'R -3 :H'", "R-3"},
      {"'R -3 :R'", "R-3R"}, {"'P 21/c'", "P21/c"},       {"\"P 42(1) 2\"", "P4212"},
      {"F_m_-3_m", "Fm-3m"}, {"'F d -3 m :2'", "Fd-3m"}};
  for (const auto& [value, symbol] : cases) {
    Write("g.cif", std::string("data_x\n_symmetry_space_group_name_H-M ") + value +
                       "\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                       "Si1 0.1 0.2 0.3\n");
    ASSERT_EQ(ReadCifFile(Path("g.cif"), vzdp[1]), 0) << value;
    EXPECT_EQ(vzdp[1].SpaceGroup.str(), symbol) << value;
    EXPECT_EQ(vzdp[1].GroupName.str(), symbol) << value;
  }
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
                       // one operator that cannot be read leaves none, as does a second loop
                       Row{"loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n'-x,q,z'\n", 0},
                       Row{"loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\nloop_\n_space_group_symop_operation_xyz\nx,y,z\n", 0},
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
  ASSERT_EQ(v.AtomCount, 4);  // the "?" row is dropped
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
  EXPECT_EQ(v.Label[4].str(), "O12 ");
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

TEST_F(CifReader, RealFilesAgainstGemmi) {
  const std::string dataDir = std::string(MORVELAN_TESTDATA_DIR) + "/real";
  std::vector<std::string> files;
  if (DirectoryExists(dataDir))
    for (const auto& e : std::filesystem::directory_iterator(dataDir))
      if (LowerCase(e.path().extension().string()) == ".cif") files.push_back(e.path().string());
  if (files.empty()) {
    if (std::getenv("CI")) FAIL() << "no CIF in " << dataDir;
    GTEST_SKIP() << "no test data in " << dataDir;
  }
  const std::string script = std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/read_cif_sites_with_gemmi.py";
  for (const std::string& file : files) {
    int code = -1;
    ASSERT_EQ(StartProgram("/usr/bin/python3", {script, file, Path("gemmi.txt")}, true, &code, nullptr), 0);
    if (code != 0 && !std::getenv("CI")) GTEST_SKIP() << "python3-gemmi not installed";
    ASSERT_EQ(code, 0) << file;
    std::vector<std::string> ref = ReadLines(Path("gemmi.txt"));
    ASSERT_FALSE(ref.empty()) << file;
    const tvzd& v = vzdp[1];
    ASSERT_EQ(ReadCifFile(file, vzdp[1]), 0) << file;
    std::istringstream cell(ref[0].substr(5));
    for (int k = 0; k < 6; ++k) {
      double x = 0;
      cell >> x;
      EXPECT_NEAR(k < 3 ? v.CellLen[k] : v.CellAng[k - 3], x, 1e-6) << file;
    }
    // gemmi's rows of the first block are the reader's first atoms (a block
    // without an end marker lets the reader read on).
    ASSERT_GE(v.AtomCount, static_cast<int>(ref.size()) - 1) << file;
    for (size_t r = 1; r < ref.size(); ++r) {
      std::istringstream in(ref[r]);
      std::string kind, label;
      double x = 0, y = 0, z = 0, occ = 0;
      in >> kind >> label >> x >> y >> z >> occ;
      const int i = static_cast<int>(r);
      EXPECT_EQ(TrimRightSpaces(v.Label[i].str()), label) << file;
      EXPECT_NEAR(v.Xyz[i][0], x, 1e-6) << file << " " << label;
      EXPECT_NEAR(v.Xyz[i][1], y, 1e-6) << file << " " << label;
      EXPECT_NEAR(v.Xyz[i][2], z, 1e-6) << file << " " << label;
      EXPECT_NEAR(v.Occupancy[i], occ, 1e-6) << file << " " << label;
    }
    EXPECT_EQ(v.FileName.str(), ExpandFileName(file));
  }
}

TEST_F(CifReader, LimitsAndRefusals) {
  // More rows than the record holds: one message, the rest dropped.
  std::string rows = "data_big\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
  for (int i = 0; i < MaxAtoms + 3; ++i) rows += "C1 0.1 0.2 0.3\n";
  Write("big.cif", rows);
  ASSERT_EQ(ReadCifFile(Path("big.cif"), vzdp[1]), 0);
  EXPECT_EQ(vzdp[1].AtomCount, MaxAtoms);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"0. Phase: too many atoms, maximum is 38400"});
  ClearMessages();

  // More than 100 atom-site headers in a loop.
  std::string wide = "data_w\n_database_code_ICSD 77\nloop_\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
  for (int i = 0; i < 98; ++i) wide += "_atom_site_extra_" + std::to_string(i) + "\n";
  Write("wide.cif", wide + "C1 0.1 0.2\n");
  EXPECT_EQ(ReadCifFile(Path("wide.cif"), vzdp[1]), 0);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"qcifat: 77 _atom_site_extra_97"});
  ClearMessages();

  // No data_ line, no atoms, a missing file.
  Write("none.cif", "_cell_length_a 5\n");
  EXPECT_EQ(ReadCifFile(Path("none.cif"), vzdp[1]), 2);
  EXPECT_EQ(ReadCifFile(Path("missing.cif"), vzdp[1]), 2);
  EXPECT_FALSE(PendingMessages().empty());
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
