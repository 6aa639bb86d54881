// Drossel's selection list and the multi-phase control file of a list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "suite/batch/control_list.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/common/tests/test_helpers.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/pcr_reader.h"
#include "suite/structure/vzd_record.h"

namespace drossel {
namespace {

using namespace morvelan;

TEST(DrosselList, AddRulesAtEightItemsAndListedFiles) {
  SelectionList list;
  EXPECT_FALSE(list.SaveEnabled());
  EXPECT_FALSE(list.AddEnabled("/d/notes.txt"));
  for (const char* ext : {".vzd", ".PCR", ".cif", ".Vze"}) EXPECT_TRUE(list.AddEnabled(std::string("/d/a") + ext));
  ASSERT_TRUE(list.Add("/d/a.cif"));
  EXPECT_FALSE(list.AddEnabled("/d/a.cif"));  // already listed
  EXPECT_TRUE(list.AddEnabled("/d/A.cif"));   // another path
  for (int i = 2; i <= MaxListItems; ++i) ASSERT_TRUE(list.Add("/d/p" + std::to_string(i) + ".vze"));
  EXPECT_FALSE(list.AddEnabled("/d/ninth.vze"));
  EXPECT_FALSE(list.Add("/d/ninth.vze"));
  list.Remove(0);
  list.Remove(42);
  EXPECT_EQ(list.Items.size(), 7u);
  EXPECT_TRUE(list.RemoveEnabled());
  EXPECT_EQ(ListTitle({"/x/phaseA.cif", "y/phaseB.vze"}), " phaseA+phaseB");
}

class DrosselWrite : public ::testing::Test {
protected:
  void SetUp() override {
    ResetVzdp();
    ClearMessages();
    PcrState.reset();
    SpgDir = std::string(MORVELAN_SOURCE_DIR) + "/suite/structure/data/spg";
    dir = ::testing::TempDir() + "/drossel_" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ResetPcrHeader(header, job);
    slot = std::make_unique<VzdSlot>();
  }
  void TearDown() override {
    slot.reset();
    std::filesystem::remove_all(dir);
    ResetVzdp();
    ClearMessages();
    PcrState.reset();
  }
  std::string Cif(const std::string& name, const std::string& cell, const std::string& group,
                  const std::string& atoms) {
    const std::string path = dir + "/" + name;
    std::ofstream(path) << "data_x\n" << cell << "_symmetry_space_group_name_H-M '" << group
                        << "'\nloop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                           "_atom_site_fract_y\n_atom_site_fract_z\n"
                        << atoms;
    return path;
  }
  static std::string Cell(double a, double c, double gamma) {
    std::ostringstream s;
    s << "_cell_length_a " << a << "\n_cell_length_b " << a << "\n_cell_length_c " << c
      << "\n_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma " << gamma << "\n";
    return s.str();
  }
  // Phases counted in the file: header count and the phase blocks.
  int Blocks(const std::string& path) {
    std::ifstream f(path);
    int n = 0;
    for (std::string l; std::getline(f, l);)
      if (l.find("Data for PHASE number:") != std::string::npos) ++n;
    return n;
  }
  // Reads phase `phase` of a written file back into the slot; its header into readHeader.
  bool ReadBack(const std::string& path, int& phase) {
    TPcrJob readJob;
    return ReadPcrPhase(1, path, phase, slot->Record(), readJob, readHeader) < 2;
  }
  std::string dir;
  std::unique_ptr<VzdSlot> slot;  // the read-back record
  tpcrhead readHeader;
  tpcrhead header;
  TPcrJob job;
};

TEST_F(DrosselWrite, TwoCifFilesGiveTwoPhasesThatReadBack) {
  const std::string a = Cif("nacl.cif", Cell(5.6402, 5.6402, 90), "F m -3 m", "Na1 Na1+ 0 0 0\nCl1 Cl1- 0.5 0.5 0.5\n");
  const std::string b = Cif("fe.cif", Cell(2.8665, 2.8665, 90), "I m -3 m", "Fe1 Fe 0 0 0\n");
  const std::string out = dir + "/two.pcr";
  ASSERT_EQ(WriteListPcr(out, {a, b}, header), 2);
  EXPECT_EQ(Blocks(out), 2);
  int phase = 2;
  ASSERT_TRUE(ReadBack(out, phase));
  EXPECT_EQ(phase, 2);
  EXPECT_EQ(readHeader.Nph, 2);
  EXPECT_EQ(slot->Record().AtomCount, 1);
  std::ifstream f(out);
  std::string first;
  std::getline(f, first);
  EXPECT_EQ(first, "COMM nacl+fe\r");  // the engine files keep CR LF line ends
}

// A structure that cannot be written is named with its reason before the
// file is written: with Yes the others are written (renumbered, the title
// naming only them), with No nothing is.
TEST_F(DrosselWrite, UnreadableStructureIsLeftOutAndPhasesRenumbered) {
  const std::string bad = dir + "/bad.cif";
  std::ofstream(bad) << "data_x\n_cell_length_a 5\n";
  const std::string b = Cif("nacl.cif", Cell(5.6402, 5.6402, 90), "F m -3 m", "Na1 Na1+ 0 0 0\nCl1 Cl1- 0.5 0.5 0.5\n");
  const std::string out = dir + "/one.pcr";
  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  prompter.dialogAnswers = {mrNo};
  EXPECT_EQ(WriteListPcr(out, {bad, b}, header), 0);
  EXPECT_FALSE(std::filesystem::exists(out));
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_NE(prompter.calls[0].text.find("1 of the 2 structures cannot be written"), std::string::npos);
  EXPECT_NE(prompter.calls[0].text.find("bad.cif: it could not be read as a structure"), std::string::npos)
      << prompter.calls[0].text;
  EXPECT_NE(prompter.calls[0].text.find("Write one.pcr with the other 1?"), std::string::npos);
  prompter.dialogAnswers = {mrYes};
  ASSERT_EQ(WriteListPcr(out, {bad, b}, header), 1);
  {
    std::ifstream f(out);
    std::string first;
    std::getline(f, first);
    EXPECT_EQ(first, "COMM nacl\r");
  }
  EXPECT_EQ(Blocks(out), 1);
  int phase = 1;
  ASSERT_TRUE(ReadBack(out, phase));
  EXPECT_EQ(readHeader.Nph, 1);
  EXPECT_EQ(slot->Record().AtomCount, 2);
  // Nothing readable: no file at all.
  EXPECT_EQ(WriteListPcr(dir + "/none.pcr", {bad}, header), 0);
  EXPECT_FALSE(std::filesystem::exists(dir + "/none.pcr"));
}

TEST_F(DrosselWrite, StructureWithoutAUsableCellIsLeftOutWithItsReason) {
  // A length "NaN" reads as none, 0; such a cell went into the control file.
  const std::string b = Cif("nacl.cif", Cell(5.6402, 5.6402, 90), "F m -3 m", "Na1 Na1+ 0 0 0\nCl1 Cl1- 0.5 0.5 0.5\n");
  const struct {
    std::string cell, reason;
  } cases[] = {
      // lengths that are no lengths refuse the block as it is read
      {"_cell_length_a NaN\n_cell_length_b NaN\n_cell_length_c NaN\n", "data_x: line 2: _cell_length_a 'NaN' cannot be read"},
      {Cell(-5, -5, 90), "data_x: line 2: _cell_length_a '-5' cannot be read"},
      {Cell(1e300, 1e300, 120), "no valid cell (1E300 1E300 1E300 90 90 120)"},
      {Cell(5, 5, 180), "no valid cell (5 5 5 90 90 180)"},
  };
  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.reason);
    ClearMessages();
    prompter.dialogAnswers = {mrYes};
    const std::string bad = Cif("bad.cif", k.cell, "P 1", "Fe1 Fe 0 0 0\n");
    ASSERT_EQ(WriteListPcr(dir + "/one.pcr", {bad, b}, header), 1);
    EXPECT_EQ(Blocks(dir + "/one.pcr"), 1);
    const std::vector<std::string> messages = PendingMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), bad + ": " + k.reason), messages.end())
        << ::testing::PrintToString(messages);
  }
}

// However many lines the readers queue, the warning after a save keeps the
// first ones and counts the rest: it fits the screen.
TEST_F(DrosselWrite, WarningAfterASaveKeepsItsFirstLines) {
  const std::string a = Cif("nacl.cif", Cell(5.6402, 5.6402, 90), "F m -3 m", "Na1 Na1+ 0 0 0\nCl1 Cl1- 0.5 0.5 0.5\n");
  for (int i = 1; i <= 30; ++i) AddMessage("line " + std::to_string(i));
  ASSERT_EQ(WriteListPcr(dir + "/m.pcr", {a}, header), 1);
  const std::vector<std::string> m = PendingMessages();
  ASSERT_EQ(m.size(), MaxShownMessages + 1);
  EXPECT_EQ(m.front(), "line 1");
  EXPECT_EQ(m[MaxShownMessages - 1], "line 20");
  EXPECT_EQ(m.back(), "... and 10 further messages");
}

TEST_F(DrosselWrite, PatternCalculationRaisesTheWrittenJobOnly) {
  const std::string a = Cif("nacl.cif", Cell(5.6402, 5.6402, 90), "F m -3 m", "Na1 Na1+ 0 0 0\nCl1 Cl1- 0.5 0.5 0.5\n");
  PcrState.PatternCalculation = true;
  const int job0 = header.Job;
  ASSERT_EQ(WriteListPcr(dir + "/p.pcr", {a}, header), 1);
  ASSERT_EQ(WriteListPcr(dir + "/p.pcr", {a}, header), 1);
  EXPECT_EQ(header.Job, job0);
  int phase = 1;
  ASSERT_TRUE(ReadBack(dir + "/p.pcr", phase));
  EXPECT_EQ(readHeader.Job, job0 + 2);
}

TEST_F(DrosselWrite, RhombohedralStructureWrittenInHexagonalAxes) {
  std::ostringstream cell;
  cell << "_cell_length_a 5.0\n_cell_length_b 5.0\n_cell_length_c 5.0\n_cell_angle_alpha 60\n"
          "_cell_angle_beta 60\n_cell_angle_gamma 60\n";
  const std::string r = Cif("rh.cif", cell.str(), "R -3 m:R", "Bi1 Bi 0 0 0\n");
  const std::string out = dir + "/rh.pcr";
  ASSERT_EQ(WriteListPcr(out, {r}, header), 1);
  // The check's own warning, then what was done about it.
  EXPECT_EQ(PendingMessages(), (std::vector<std::string>{
                                   "rh.cif: Transform rhombohedral lattice for BROVENIX",
                                   "rh.cif: written in hexagonal axes (the rhombohedral cell transformed)"}));
  int phase = 1;
  ASSERT_TRUE(ReadBack(out, phase));
  EXPECT_NEAR(slot->Record().CellAng[2], 120.0, 1e-3);
  EXPECT_NEAR(slot->Record().CellAng[0], 90.0, 1e-3);
}

// Atoms of the cell of a CIF as python3-gemmi counts them, scaled to a
// cell of the given volume (a rhombohedral cell written in hexagonal axes
// holds three times its atoms); -1 when gemmi is not there.
int GemmiCellAtoms(const std::string& cif, const std::string& out, double writtenVolume) {
  const std::string script = std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/cell_atoms_with_gemmi.py";
  int code = -1;
  if (StartProgram("/usr/bin/python3", {script, cif, out}, true, &code, nullptr) != 0 || code != 0) return -1;
  std::ifstream f(out);
  int atoms = 0;
  double volume = 0;
  if (!(f >> atoms >> volume) || volume <= 0) return -1;
  return static_cast<int>(std::lround(atoms * writtenVolume / volume));
}

// Atoms of the cell of the phase read back: the unique generated positions.
int CellAtomsRead(tvzd& v, tvzdgen& g) {
  const bool generated = GenerateNeighbours(v, g) && v.SymOpCount > 0;
  if (!generated) return -1;
  int n = 0;
  for (int i = 1; i <= v.AtomCount; ++i)
    for (int o = 1; o <= v.SymOpCount; ++o)
      if (g.GenDup[PairIndex(v.SymOpCount, i, o)] == 0) ++n;
  return n;
}

std::vector<std::string> RealAndPublishedCifs() {
  std::vector<std::string> files;
  for (const std::string& folder :
       {std::string(MORVELAN_TESTDATA_DIR) + "/real", std::string(MORVELAN_PUBLISHED_CIFS_DIR)}) {
    if (!std::filesystem::is_directory(folder)) continue;
    for (const auto& e : std::filesystem::directory_iterator(folder))
      if (LowerCase(e.path().extension().string()) == ".cif") files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Every real CIF the batch programs are tried with (the test data's and the
// published structures') is written as the structure it is: the phase read
// back from the control file holds the atoms of the CIF's cell, as gemmi
// counts them. Silicon in origin choice 1 is moved to origin choice 2 with
// its 8 atoms on 8a, a rhombohedral cell is written in hexagonal axes.
TEST_F(DrosselWrite, EveryRealCifWrittenWithTheAtomsOfItsCell) {
  const std::vector<std::string> files = RealAndPublishedCifs();
  if (files.size() < 17 && std::getenv("CI")) FAIL() << "the real and published CIFs are missing";
  if (files.empty()) GTEST_SKIP() << "no real CIFs (no test data, scripts/generate.d/published-cifs not run)";
  for (const std::string& cif : files) {
    SCOPED_TRACE(cif);
    ClearMessages();
    ScriptedPrompter prompter;
    PrompterScope scope(prompter);
    const std::string out = dir + "/" + FileNameOnly(cif) + ".pcr";
    if (FileNameOnly(cif) == "Al2Si2O9H4-Kaolinite") {
      // C 1 has no listing: named, and nothing written rather than atoms
      // without symmetry.
      EXPECT_EQ(WriteListPcr(out, {cif}, header), 0);
      EXPECT_FALSE(std::filesystem::exists(out));
      const std::vector<std::string> m = PendingMessages();
      EXPECT_NE(std::find(m.begin(), m.end(),
                          "No phase could be written: Al2Si2O9H4-Kaolinite.cif: its space group C1 has no symmetry listing"),
                m.end())
          << ::testing::PrintToString(m);
      continue;
    }
    ASSERT_EQ(WriteListPcr(out, {cif}, header), 1) << ::testing::PrintToString(PendingMessages());
    EXPECT_TRUE(prompter.calls.empty());
    int phase = 1;
    ASSERT_TRUE(ReadBack(out, phase));
    tvzd& v = slot->Record();
    EXPECT_FALSE(v.InversionOffOrigin);
    EXPECT_NE(v.SpaceGroup.str(), "P1");
    const int written = CellAtomsRead(v, VzdGen(slot->Index()));
    const int expected = GemmiCellAtoms(cif, dir + "/gemmi.txt", v.Volume);
    if (expected < 0 && !std::getenv("CI")) GTEST_SKIP() << "python3-gemmi not installed";
    ASSERT_GT(expected, 0);
    EXPECT_EQ(written, expected) << v.SpaceGroup.str() << ::testing::PrintToString(PendingMessages());

  }
}

// Every cubic group of two origins, given in origin choice 1 with an atom at
// its origin (site a) and one on the general position (the 3-fold axis): the control file
// names the group without the bar of -3 ("F d 3 m"), which the engine reads
// in origin choice 2, and the suite's reader reads it back so: the barred
// symbol, the listing of origin choice 2, the first atom on site a, the
// atoms of the cell kept. Silicon is the published and the real CIF (origin
// choice 1, one Si at 0 0 0).
TEST_F(DrosselWrite, CubicGroupsOfTwoOriginsReadBackInOriginChoiceTwo) {
  struct Case {
    std::string cif, written, group, site;
    int second;  // multiplicity of the second atom; 0: no such atom
  };
  const std::string atoms = "Cu1 Cu 0 0 0\nO1 O 0.11 0.23 0.37\n";
  std::vector<Case> cases = {
      // on the 3-fold axis: the general position would take the move past
      // its atom limit
      {Cif("fd3c.cif", Cell(10, 10, 90), "F d -3 c :1", "Cu1 Cu 0 0 0\nO1 O 0.1 0.1 0.1\n"), "F d 3 c", "Fd-3c", "16a",
       64},
      {Cif("fd3m.cif", Cell(10, 10, 90), "F d -3 m :1", atoms), "F d 3 m", "Fd-3m", "8a", 192},
      {Cif("fd3.cif", Cell(10, 10, 90), "F d -3 :1", atoms), "F d 3", "Fd-3", "8a", 96},
      {Cif("pn3m.cif", Cell(5, 5, 90), "P n -3 m :1", atoms), "P n 3 m", "Pn-3m", "2a", 48},
      {Cif("pn3n.cif", Cell(5, 5, 90), "P n -3 n :1", atoms), "P n 3 n", "Pn-3n", "2a", 48},
      {Cif("pn3.cif", Cell(5, 5, 90), "P n -3 :1", atoms), "P n 3", "Pn-3", "2a", 24},
      // one site alone: its atoms have inversion centres that are not the
      // group's, and the move takes the group's
      {Cif("fd3c1.cif", Cell(10, 10, 90), "F d -3 c :1", "Cu1 Cu 0 0 0\n"), "F d 3 c", "Fd-3c", "16a", 0},
      {Cif("pn3m1.cif", Cell(5, 5, 90), "P n -3 m :1", "Cu1 Cu 0 0 0\n"), "P n 3 m", "Pn-3m", "2a", 0},
      {Cif("pn3n1.cif", Cell(5, 5, 90), "P n -3 n :1", "Cu1 Cu 0 0 0\n"), "P n 3 n", "Pn-3n", "2a", 0},
      {Cif("pn31.cif", Cell(5, 5, 90), "P n -3 :1", "Cu1 Cu 0 0 0\n"), "P n 3", "Pn-3", "2a", 0},
  };
  const std::string published = std::string(MORVELAN_PUBLISHED_CIFS_DIR) + "/Si-Silicon.cif";
  if (std::filesystem::exists(published)) cases.push_back({published, "F d 3 m", "Fd-3m", "8a", 0});
  else if (std::getenv("CI")) ADD_FAILURE() << published << " missing under CI";
  if (testfiles::HaveRealFile("Silicon.cif"))
    cases.push_back({testfiles::RealFile("Silicon.cif"), "F d 3 m", "Fd-3m", "8a", 0});
  else if (std::getenv("CI")) ADD_FAILURE() << "real Silicon.cif missing under CI";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cif);
    ClearMessages();
    const std::string out = dir + "/" + FileNameOnly(c.cif) + ".pcr";
    ASSERT_EQ(WriteListPcr(out, {c.cif}, header), 1) << ::testing::PrintToString(PendingMessages());
    // The check's own warning, then what was done about it.
    const std::string name = std::filesystem::path(c.cif).filename().string();
    const std::vector<std::string> said = PendingMessages();
    ASSERT_EQ(said.size(), 2u) << ::testing::PrintToString(said);
    EXPECT_EQ(said[0], name + ": Transform off origin setting for BROVENIX");
    EXPECT_EQ(said[1], FormatText("%s: written with the origin moved to an inversion centre (%s, %d atoms in the cell)",
                                  name, c.group, std::atoi(c.site.c_str()) + c.second));
    std::ifstream f(out);
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\n" + c.written + "\r\n"), std::string::npos) << "the symbol line as the engine reads it";
    int phase = 1;
    ASSERT_TRUE(ReadBack(out, phase));
    tvzd& v = slot->Record();
    EXPECT_EQ(v.SpaceGroup.str(), c.group);
    const int onA = std::atoi(c.site.c_str());
    EXPECT_EQ(CellAtomsRead(v, VzdGen(slot->Index())), onA + c.second) << ::testing::PrintToString(PendingMessages());
    EXPECT_EQ(v.SymFileName.str(), c.group + ".spg");
    ASSERT_EQ(v.AtomCount, c.second > 0 ? 2 : 1);
    EXPECT_EQ(v.Wyckoff[1].str(), c.site);
    if (c.second > 0) {
      EXPECT_EQ(v.Multiplicity[2], c.second);
    }
  }
}

// The README's recipe, the four CIFs of the test data in one file: four
// phases, each with the atoms of its CIF's cell.
TEST_F(DrosselWrite, FourRealStructuresGiveFourPhases) {
  std::vector<std::string> files;
  for (const char* name : {"BaF2.cif", "Calcite.cif", "Silicon.cif", "bi2te3.cif"}) {
    REQUIRE_REAL_FILE(name);
    files.push_back(testfiles::RealFile(name));
  }
  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  const std::string out = dir + "/four.pcr";
  ASSERT_EQ(WriteListPcr(out, files, header), 4) << ::testing::PrintToString(PendingMessages());
  EXPECT_TRUE(prompter.calls.empty()) << "nothing left out, nothing asked";
  EXPECT_EQ(Blocks(out), 4);
  const int expected[] = {12, 30, 8, 15};
  for (int p = 1; p <= 4; ++p) {
    SCOPED_TRACE(files[static_cast<size_t>(p - 1)]);
    int phase = p;
    ASSERT_TRUE(ReadBack(out, phase));
    EXPECT_EQ(readHeader.Nph, 4);
    tvzd& v = slot->Record();
    EXPECT_FALSE(v.InversionOffOrigin);
    EXPECT_EQ(CellAtomsRead(v, VzdGen(slot->Index())), expected[p - 1]);
    if (p == 3) {
      // Silicon on 8a of origin choice 2: one site, 1/8 1/8 1/8 or its image.
      ASSERT_EQ(v.AtomCount, 1);
      for (size_t a = 0; a < 3; ++a) EXPECT_NEAR(std::fabs(std::fmod(v.Xyz[1][a], 0.25)), 0.125, 1e-4);
    }
  }
  std::ifstream f(out);
  std::string first;
  std::getline(f, first);
  EXPECT_EQ(first, "COMM BaF2+Calcite+Silicon+bi2te3\r");
}

}  // namespace
}  // namespace drossel
