// Drawing-program input files: the Schakal and STRUPLO layouts against golden
// files printed by gfortran (golden/sch_file.f90); centring lines per lattice
// letter; label splitting; a phase without atoms; the structure-file step
// writing the file in place of the viewer file.
#include <filesystem>

#include "crystlib/symmetry/zorl_crystallographic_symmetry_settings.h"
#include "engine/output/tests/output_test_support.h"

namespace brovenix::testing {
namespace {

using Sch_File = Output_Test;

std::string Golden(const char* name) {
  return Read_File(std::filesystem::path(MORVELAN_TEST_SOURCE_DIR) / "golden" / name);
}

// Phase 2 "NaCl test" after a phase of one atom: three operators written
// (the identity and two of the test's own), centric at the origin.
void Two_Phases() {
  auto& ph = PHASE_SETTINGS;
  auto& a = ATOM_ARRAYS;
  RUN_ARRAYS.Nph = 2;
  ph.Nat(1) = 1;
  a.ATOM_LABEL(1) = rt::fit("Xx1", 6);
  ph.Nat(2) = 2;
  ph.PHASE_NAME(2) = rt::fit("NaCl test", 164);
  ph.SPG_SYMBOL(2) = rt::fit("F m -3 m", 20);
  zorl::Set_SpaceGroup("F m -3 m", ph.PHASE_SPG(2));
  ph.Nsym(2) = 3;
  ph.Cen(2) = 2;
  auto& ops = ph.PHASE_SPG(2).Ops;
  ops(2) = zorl::SYM_OPER_TYPE{};
  ops(2).Rotation(1, 1) = ops(2).Rotation(2, 2) = -1;
  ops(2).Rotation(3, 3) = 1;
  ops(2).Translation = zorl::RealVec3{0.5f, 0.0f, 0.5f};
  ops(3) = zorl::SYM_OPER_TYPE{};
  ops(3).Rotation(1, 2) = ops(3).Rotation(2, 3) = ops(3).Rotation(3, 1) = 1;
  ops(3).Translation = zorl::RealVec3{0.25f, 0.75f, 0.0f};
  for (int32_t c = 1; c <= 3; ++c) PHASE_PATTERN_PARAMETERS.CELL_PAR(2, c, 1) = 5.6402f;
  for (int32_t c = 4; c <= 6; ++c) PHASE_PATTERN_PARAMETERS.CELL_PAR(2, c, 1) = 90.0f;
  a.ATOM_LABEL(2) = rt::fit("Na1", 6);
  a.ATOM_LABEL(3) = rt::fit("Cl12", 6);
  a.ATOM_PAR(3, 1) = 0.5f;
  a.ATOM_PAR(3, 2) = -0.125f;
  a.ATOM_PAR(3, 3) = 0.333333f;
}

TEST_F(Sch_File, SchakalAndStruploFilesMatchTheGoldenFiles) {
  Two_Phases();
  PHASE_SETTINGS.Jvi(2) = 1;
  WRITE_SCH_FILE(2);
  EXPECT_FALSE(rt::is_open(18));
  EXPECT_EQ(Read_File("job2.sch"), Golden("sch_schakal.txt"));
  PHASE_SETTINGS.Jvi(2) = 2;
  WRITE_SCH_FILE(2);
  EXPECT_EQ(Read_File("job2.sch"), Golden("sch_struplo.txt"));
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(Sch_File, CentringLinesFollowTheLatticeLetter) {
  Two_Phases();
  PHASE_SETTINGS.Jvi(2) = 1;
  PHASE_SETTINGS.Nsym(2) = 0;
  PHASE_SETTINGS.Cen(2) = 1;
  struct Case {
    const char* symbol;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"P 21/c", {}},
      {"I 4/m m m", {"DUPL 1/2+X, 1/2+Y, 1/2+Z\n"}},
      {"R -3 m", {"DUPL 1/3+X, 2/3+Y, 2/3+Z\n", "DUPL 2/3+X, 1/3+Y, 1/3+Z\n"}},
      {"c 2/c", {"DUPL 1/2+X, 1/2+Y, Z    \n"}},
      {" -A b a 2", {"DUPL X, 1/2+Y, 1/2+Z    \n"}},
      {"X 1", {}},
      {"Q 2", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    // A centred lattice set before must not leak into a symbol without one.
    zorl::Set_Lattice_Centring("F m -3 m");
    PHASE_SETTINGS.SPG_SYMBOL(2) = rt::fit(c.symbol, 20);
    WRITE_SCH_FILE(2);
    const std::string file = Read_File("job2.sch");
    EXPECT_EQ(Count(file, "DUPL"), static_cast<int>(c.texts.size()));
    for (const std::string& t : c.texts) EXPECT_NE(file.find(t), std::string::npos) << t;
    EXPECT_EQ(Count(file, "SYMM"), 0);
  }
}

TEST_F(Sch_File, LabelsSplitIntoElementAndNumber) {
  const std::vector<std::array<std::string, 3>> cases = {
      {"O1", "O", "1  "}, {"Fe12", "Fe", "12"}, {"Fe", "Fe", " 1"}, {"Cu1a", "Cu", "1a"}, {"O123456", "O", "123"},
      {"Mn3b5", "Mn", "3b"}};
  for (const auto& c : cases) {
    std::string element, number;
    Split_Struplo_Label(c[0], element, number);
    EXPECT_EQ(element, c[1]) << c[0];
    EXPECT_EQ(number, c[2]) << c[0];
  }
}

// A phase without atoms: one empty line before the operators (Schakal), the
// file ending with "END" (STRUPLO); two-digit phase numbers in the name.
TEST_F(Sch_File, PhaseWithoutAtomsAndTwoDigitName) {
  Two_Phases();
  RUN_ARRAYS.Nph = 12;
  PHASE_SETTINGS.Nat(12) = 0;
  PHASE_SETTINGS.SPG_SYMBOL(12) = rt::fit("P 1", 20);
  PHASE_SETTINGS.Jvi(12) = 1;
  WRITE_SCH_FILE(12);
  const std::string schakal = Read_File("job12.sch");
  EXPECT_NE(schakal.find("0.0000\n\nBOX    0.05  0.05  0.05\nADD\nEND\n"), std::string::npos) << schakal;
  PHASE_SETTINGS.Jvi(12) = 2;
  WRITE_SCH_FILE(12);
  const std::string struplo = Read_File("job12.sch");
  EXPECT_EQ(struplo.substr(struplo.size() - 27), "PARA 1 1 1 1 1 1 1 3.3\nEND\n");
  EXPECT_EQ(struplo.at(78), 'P');  // the lattice letter in column 79
}

// The structure-file step writes the drawing file in place of the viewer file.
TEST_F(Sch_File, StructureStepWritesTheDrawingFileInsteadOfTheViewerFile) {
  PHASE_SETTINGS.Jvi(1) = 2;
  Write_Structure_Files(1);
  EXPECT_TRUE(std::filesystem::exists("job1.sch"));
  EXPECT_FALSE(std::filesystem::exists("job1.zuv"));
}

}  // namespace
}  // namespace brovenix::testing
