// The list programs' CIF reading: block end, items read, symbol rules and
// a block without atoms.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "suite/batch/list_cif.h"
#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/structure/vzd_record.h"

namespace morvelan {
namespace {

// Checks how CifListSymbol and ReadListCif turn CIF text into a structure record under the rules
// of two list programs, which differ here in the underscores of the space-group symbol. The
// fixture's tests write their text to a file, read it into the global slot vzdp[0] or a tcry and
// compare the fields. SetUp and TearDown reset the slots, so nothing read by one test reaches the
// next.
struct SymbolCase {
  const char* value;
  const char* haspind;
  const char* drossel;
};

TEST(ListCif, SpaceGroupSymbolRules) {
  // A suffix :1 becomes a trailing S and :R a trailing R, while :H and :2 are dropped. Only
  // P21_1_1 tells the two programs apart.
  const SymbolCase cases[] = {
      {"'P 21/c:1'", "P 21/cS", "P 21/cS"}, {"P21_1_1", "P2111", "P21_1_1"}, {"'R -3 m:R'", "R -3 mR", "R -3 mR"},
      {"'R -3 m:H'", "R -3 m", "R -3 m"},   {"'F d -3 m:2'", "F d -3 m", "F d -3 m"},
      {"'P 4(2)/n'", "P 4(2)/n", "P 4(2)/n"},
  };
  for (const SymbolCase& c : cases) {
    EXPECT_EQ(CifListSymbol(c.value, ListCifRules(ListProgram::Haspind).RemoveUnderscores), c.haspind) << c.value;
    EXPECT_EQ(CifListSymbol(c.value, ListCifRules(ListProgram::Drossel).RemoveUnderscores), c.drossel) << c.value;
  }
}

class ListCifFile : public ::testing::Test {
protected:
  void SetUp() override {
    ResetVzdp();
    path = ::testing::TempDir() + "/list_cif_" + std::to_string(::getpid()) + ".cif";
  }
  void TearDown() override {
    std::filesystem::remove(path);
    ResetVzdp();
  }
  // The stream is a temporary, so the file is flushed and closed before a reader opens it. Each
  // call replaces the earlier text.
  void Write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  std::string path;
};

// Ends after a complete row without closing the loop, so a test can append further atoms in the
// same four columns.
const char* const Atoms =
    "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
    "Si1 0 0 0\n";

TEST_F(ListCifFile, FormulaItemsAndBlockEnd) {
  // Stopping at the first #End would miss the atoms, and running on into data_y would meet a third
  // one; a count of 2 rules out both.
  Write(std::string("data_x\n_database_code_ICSD 1234\n_chemical_formula_moiety 'Si'\n_cell_length_a 5.43\n"
                    "_cell_length_b 5.43\n_cell_length_c 5.43\n_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
                    "_symmetry_space_group_name_H-M 'P21_1_1'\n#End\n") +  // (a monoclinic cell gives its angles)
        Atoms + "Si2 0.5 0.5 0.5\n#End of data\ndata_y\n" + Atoms);
  tvzd& v = vzdp[0];
  ASSERT_EQ(ReadListCif(path, v, ListProgram::Haspind), 0);
  EXPECT_EQ(v.AtomCount, 2);  // the block ends at the next block; comment lines end nothing
  EXPECT_EQ(v.Title.str(), "  ICSD:001234");  // no formula: the moiety is not read
  EXPECT_EQ(v.SpaceGroup.str(), "P2111");
  ASSERT_EQ(ReadListCif(path, v, ListProgram::Drossel), 0);
  EXPECT_EQ(v.SpaceGroup.str(), "P21_1_1");

  // With both formulas present the structural one becomes the title, not the sum.
  Write(std::string("data_x\n_chemical_formula_sum 'Si'\n_chemical_formula_structural 'Si2'\n_cell_length_a 5.43\n"
                    "_cell_length_b 5.43\n_cell_length_c 5.43\n") + Atoms);
  ASSERT_EQ(ReadListCif(path, v, ListProgram::Drossel), 0);
  EXPECT_EQ(v.Title.str(), "Si2");
}

TEST_F(ListCifFile, BlockWithoutAtomsLeavesTheStructureCleared) {
  Write("data_x\n_chemical_formula_sum 'Si'\n_cell_length_a 5.43\n_cell_formula_units_Z 8\n"
        "_symmetry_space_group_name_H-M 'F d -3 m'\n");
  tvzd& v = vzdp[0];
  // Stale values: a reader that left the record alone would still show 9 and 3 below.
  v.CellLen[0] = 9;
  v.AtomCount = 3;
  EXPECT_EQ(ReadListCif(path, v, ListProgram::Haspind), 2);
  EXPECT_EQ(v.AtomCount, 0);
  EXPECT_EQ(v.CellLen[0], 5.43);  // read before the block ended; nothing transferred
  EXPECT_EQ(v.Title.str(), "");
  EXPECT_EQ(v.SpaceGroup.str(), "");
}

// A damaged block is refused by its name and line.
TEST_F(ListCifFile, DamagedBlockRefusedByNameAndLine) {
  Write(std::string("data_bad\n_cell_length_a 5.43\n_cell_length_b 5.43\n_cell_length_c 5.43\n") + Atoms +
        "Si2 0.5 x 0.5\n");
  // The whole queue is compared below and SetUp does not empty it, so messages of earlier tests
  // must go first.
  ClearMessages();
  EXPECT_EQ(ReadListCif(path, vzdp[0], ListProgram::Drossel), 2);
  EXPECT_EQ(vzdp[0].AtomCount, 0);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{path + ": data_bad: line 11: _atom_site_fract_y 'x' of atom Si2 "
                                                               "cannot be read"});
  ClearMessages();
}

TEST_F(ListCifFile, QuestionMarkNameKept) {
  Write(std::string("data_x\n_chemical_name_systematic ?\n_chemical_name_common 'quartz'\n") + Atoms);
  TextFile f;
  ASSERT_EQ(f.Open(path), 0);
  auto cry = std::make_unique<tcry>();
  ReadCifBlockCry(f, vzdp[0], *cry, ListCifRules(ListProgram::Drossel));
  EXPECT_EQ(cry->ChemName.str(), "?");
  f.Close();
  // Reopened to read the block from its start again. Under the default rules the later common name
  // replaces the question mark.
  ASSERT_EQ(f.Open(path), 0);
  ReadCifBlockCry(f, vzdp[0], *cry, CifReadRules());
  EXPECT_EQ(cry->ChemName.str(), "quartz");
}

}  // namespace
}  // namespace morvelan
