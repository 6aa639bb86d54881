// Keyword and symmetry constraints on the code words of a control file.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/input/control_file_phase.h"
#include "engine/input/tests/input_test_support.h"
#include "engine/structure_factors/superspace_phase_records.h"
#include "engine/run/job_names.h"
#include "runtime/console.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/text.h"

namespace brovenix::testing {
namespace {

class Symmetry_Codes_Test : public Codes_Folder_Test {
 protected:
  void SetUp() override {
    Codes_Folder_Test::SetUp();
    PATTERN_SETTINGS.Aut_Flag = true;
    group("P 1", 1);
  }
  static void group(const char* symbol, int laue) {
    zorl::Set_SpaceGroup(symbol, PHASE_SETTINGS.PHASE_SPG(1));
    PHASE_SETTINGS.Laue(1) = laue;
  }
  static void name_line(const std::string& text) { PHASE_SETTINGS.PHASE_NAME(1) = rt::fit(text, 164); }
  static void commands(std::initializer_list<const char*> lines) {
    int k = 0;
    for (const char* l : lines) PHASE_SETTINGS.CMD_LINES(++k, 1) = rt::fit(l, 132);
    PHASE_SETTINGS.N_CMD_LINES(1) = k;
  }
  // Atom i: label, species, kind and position.
  static void atom(int i, const char* label, const char* species, int nt, float x, float y, float z) {
    PHASE_SETTINGS.Nat(1) = std::max(PHASE_SETTINGS.Nat(1), i);
    ATOM_ARRAYS.ATOM_LABEL(i) = rt::fit(label, 6);
    ATOM_ARRAYS.Typ(i) = rt::fit(species, 4);
    ATOM_ARRAYS.N_t(i) = nt;
    ATOM_ARRAYS.ATOM_PAR(i, 1) = x;
    ATOM_ARRAYS.ATOM_PAR(i, 2) = y;
    ATOM_ARRAYS.ATOM_PAR(i, 3) = z;
  }
};

TEST_F(Symmetry_Codes_Test, AutClearOnlyAppendsOppositeVectorsAndReadsDlim) {
  PATTERN_SETTINGS.Aut_Flag = false;
  group("P m -3 m", 14);
  name_line("Phase A  DLIM 1 1.25  VARY xyz cell");
  PHASE_SETTINGS.K_Augmented(1) = "Y";
  PHASE_SETTINGS.Nvk(1) = 1;
  PHASE_SETTINGS.PVK(1, 1, 1) = 0.5f;
  PHASE_SETTINGS.PVK_CODE(1, 1, 1) = 0.5f;  // no number handed out with Aut clear
  atom(1, "Fe1", "FE", 0, 0.1f, 0.2f, 0.3f);
  phase_code(1, 7) = 31.0f;
  rt::ConsoleCapture console;
  SYMM_CODE_CONSTRAINTS(false);
  EXPECT_EQ(PHASE_SETTINGS.Nvk(1), 2);
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.PVK(1, 2, 1), -0.5f);
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.PVK_CODE(1, 1, 1), 0.5f);
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.PVK_CODE(1, 2, 1), -0.5f);
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.dlim(1, 1), 1.25f);
  EXPECT_FLOAT_EQ(phase_code(1, 7), 31.0f);  // b not tied to a
  EXPECT_FLOAT_EQ(atom_code(1, 1), 0.0f);
  EXPECT_FLOAT_EQ(zorl::Get_Epsilon(), 1.0e-5f);
}

TEST_F(Symmetry_Codes_Test, OppositeVectorsGetNumbersWithAutSet) {
  PHASE_SETTINGS.K_Augmented(1) = "Y";
  PHASE_SETTINGS.Nvk(1) = 1;
  PHASE_SETTINGS.PVK_CODE(3, 1, 1) = -0.5f;
  pattern_code(1) = 41.0f;  // highest number 4
  SYMM_CODE_CONSTRAINTS(false);
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.PVK_CODE(3, 1, 1), -50.5f);
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.PVK_CODE(3, 2, 1), 50.5f);
  EXPECT_EQ(BROVENIX_CODES.HIGHEST_CODE_NUMBER, 5);
}

TEST_F(Symmetry_Codes_Test, PhaseLineVaryMultipliersAndFixRegion) {
  struct Case {
    const char* line;
    float want_x, want_biso;
  };
  const Case cases[] = {
      {"Phase  VARY xyz 0.5", 10.5f, 0.0f},   // multiplier 0.5, then numbered by the site constraints
      {"Phase  VARY xyz", 11.0f, 0.0f},       // no number: 1.0
      {"Phase  VARY xyz b", 21.0f, 11.0f},    // b numbers Biso first, always with multiplier 1
      {"Phase  FIX b VARY xyz", 0.0f, 0.0f},  // FIX before VARY: no VARY flag, FIX takes xyz too
  };
  for (const Case& c : cases) {
    Reset_Code_State();
    Codes_Test::SetUp();
    PATTERN_SETTINGS.Aut_Flag = true;
    group("P 1", 1);
    name_line(c.line);
    atom(1, "Fe1", "FE", 0, 0.1f, 0.2f, 0.3f);
    ATOM_ARRAYS.ATOM_CODE(1, 4) = 0.0f;
    SYMM_CODE_CONSTRAINTS(false);
    EXPECT_FLOAT_EQ(atom_code(1, 1), c.want_x) << c.line;
    EXPECT_FLOAT_EQ(atom_code(1, 4), c.want_biso) << c.line;
  }
}

TEST_F(Symmetry_Codes_Test, LabelItemsOfCommandLines) {
  commands({"VARY xyz_Fe1 b_O1", "FIX y_Fe1", "VARY x_Abcdef1"});
  atom(1, "Fe1", "FE", 0, 0.1f, 0.2f, 0.3f);
  atom(2, "O1", "O", 0, 0.4f, 0.5f, 0.6f);
  atom(3, "Abcdef", "O", 0, 0.7f, 0.8f, 0.9f);
  SYMM_CODE_CONSTRAINTS(false);
  EXPECT_FLOAT_EQ(atom_code(1, 1), 21.0f);  // b_O1 took number 1 first (atom 2 comes later: numbers in atom order)
  EXPECT_FLOAT_EQ(atom_code(1, 2), 0.0f);   // FIX y_Fe1
  EXPECT_FLOAT_EQ(atom_code(1, 3), 31.0f);
  EXPECT_FLOAT_EQ(atom_code(2, 1), 0.0f);   // no VARY xyz flag
  EXPECT_FLOAT_EQ(atom_code(2, 4), 41.0f);
  // A label of six characters with no blank after it is stored blank.
  EXPECT_FLOAT_EQ(atom_code(3, 1), 0.0f);
}

TEST_F(Symmetry_Codes_Test, MixedSiteSharesCodes) {
  name_line("Phase VARY xyz b");
  atom(1, "Fe1", "FE", 0, 0.1f, 0.2f, 0.3f);
  atom(2, "Co1", "CO", 0, 0.1f, 0.2005f, 0.3f);
  atom(3, "O1", "O", 2, 0.1f, 0.2f, 0.3f);  // same place, other kind: its own codes
  SYMM_CODE_CONSTRAINTS(false);
  for (int s : {1, 2, 3, 4}) EXPECT_FLOAT_EQ(atom_code(2, s), atom_code(1, s)) << s;
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(2, 2), 0.2f);
  EXPECT_NE(atom_code(3, 1), atom_code(1, 1));
  EXPECT_NE(atom_code(3, 13), 0.0f);
}

TEST_F(Symmetry_Codes_Test, CellCodesFollowTheLaueClass) {
  group("P 6/m m m", 12);
  RUN_ARRAYS.NPATT = 2;
  name_line("Phase VARY cell");
  SYMM_CODE_CONSTRAINTS(false);
  for (int n : {1, 2}) {
    const float a = phase_code(1, 6, n);
    EXPECT_EQ(Code_Word_Number(a), n) << n;
    EXPECT_FLOAT_EQ(phase_code(1, 7, n), a);
    EXPECT_FLOAT_EQ(phase_code(1, 8, n), 1.0f);  // c: a bare multiplier for the automatic numbering
    EXPECT_FLOAT_EQ(phase_code(1, 9, n), 0.0f);
    EXPECT_FLOAT_EQ(phase_code(1, 10, n), 0.0f);
    EXPECT_FLOAT_EQ(phase_code(1, 11, n), a);
  }
}

TEST_F(Symmetry_Codes_Test, RhombohedralAnglesShareAlphasNumber) {
  group("R -3 m", 7);
  phase_code(1, 6) = 21.0f;
  phase_code(1, 9) = 0.5f;
  SYMM_CODE_CONSTRAINTS(false);
  EXPECT_FLOAT_EQ(phase_code(1, 7), 21.0f);
  EXPECT_FLOAT_EQ(phase_code(1, 8), 21.0f);
  EXPECT_FLOAT_EQ(phase_code(1, 9), 31.0f);
  EXPECT_FLOAT_EQ(phase_code(1, 10), 31.0f);
  EXPECT_FLOAT_EQ(phase_code(1, 11), 31.0f);
}

TEST_F(Symmetry_Codes_Test, SameSharesBisoBySpeciesAndFixSpeciesClearsAll) {
  pattern_code(1) = 41.0f;  // N = 4
  commands({"SAME     Fe -0.6 O 0.8", "FIX_   Co"});
  atom(1, "Fe1", "Fe", 0, 0.1f, 0.2f, 0.3f);
  atom(2, "O1", "O", 0, 0.4f, 0.5f, 0.6f);
  atom(3, "Fe2", "Fe", 0, 0.7f, 0.8f, 0.9f);
  atom(4, "Co1", "Co", 0, 0.15f, 0.25f, 0.35f);
  ATOM_ARRAYS.ATOM_PAR(2, 4) = 0.3f;
  for (int s = 1; s <= 80; ++s) atom_code(4, s) = 31.0f;
  SYMM_CODE_CONSTRAINTS(false);
  for (int i : {1, 3}) {
    EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(i, 4), 0.6f);
    EXPECT_FLOAT_EQ(atom_code(i, 4), 51.0f);
  }
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(2, 4), 0.3f);
  EXPECT_FLOAT_EQ(atom_code(2, 4), 61.0f);
  EXPECT_EQ(BROVENIX_CODES.HIGHEST_CODE_NUMBER, 6);
  EXPECT_EQ(rt::trim(PHASE_SETTINGS.CMD_LINES(1, 1)), "SAME     Fe  0.6 O 0.8");
  for (int s = 1; s <= 80; ++s) EXPECT_FLOAT_EQ(atom_code(4, s), 0.0f) << s;
}

TEST_F(Symmetry_Codes_Test, OnlyNuclearAndMagneticStructurePhasesGetAtomConstraints) {
  PHASE_SETTINGS.Jbt(1) = 1;
  group("P m -3 m", 14);
  name_line("Phase VARY xyz");
  atom(1, "Fe1", "FE", 1, 0.0f, 0.0f, 0.0f);
  phase_code(1, 6) = 21.0f;
  SYMM_CODE_CONSTRAINTS(false);
  EXPECT_FLOAT_EQ(phase_code(1, 8), 21.0f);  // cell constrained
  EXPECT_FLOAT_EQ(atom_code(1, 1), 0.0f);    // atoms not touched
}

TEST_F(Symmetry_Codes_Test, LimitsMessagesAndRefusals) {
  RUN_ARRAYS.NPATT = 2;
  commands({"DLIM 2 1.5 DLIM 81 0.9", "MDLI 1 x", "DLIM 0 2.0"});
  rt::ConsoleCapture console;
  SYMM_CODE_CONSTRAINTS(false);
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.dlim(1, 2), 1.5f);
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.dmin_mag(1, 1), 0.0f);
  std::ifstream golden(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/limits_messages.txt");
  std::string want((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
  EXPECT_EQ(console.out(), want);
}

TEST_F(Symmetry_Codes_Test, LabelListsHoldFortyEightLabels) {
  // 49 labels over three command lines (a stored line holds 132 characters).
  std::string lines[3] = {"VARY", "VARY", "VARY"};
  for (int k = 1; k <= 49; ++k) lines[(k - 1) / 21] += rt::write_string("(A,I2.2)", " b_A", k);
  for (int l = 1; l <= 3; ++l) PHASE_SETTINGS.CMD_LINES(l, 1) = rt::fit(lines[l - 1], 132);
  PHASE_SETTINGS.N_CMD_LINES(1) = 3;
  atom(1, "A49", "O", 0, 0.1f, 0.2f, 0.3f);
  atom(2, "A48", "O", 0, 0.4f, 0.2f, 0.3f);
  rt::ConsoleCapture console;
  SYMM_CODE_CONSTRAINTS(false);
  EXPECT_FLOAT_EQ(atom_code(1, 4), 0.0f);
  EXPECT_FLOAT_EQ(atom_code(2, 4), 11.0f);
  EXPECT_NE(console.out().find("A49"), std::string::npos);
}

TEST_F(Symmetry_Codes_Test, MomentsOfAShubnikovPhaseFollowTheirSites) {
  // P_c4/mcc of an A-type antiferromagnet in its doubled cell, read as the
  // control-file reader reads it, and the phase's space group made from it.
  std::vector<std::string> lines;
  for (const char* l : {"P_c4/mcc  number:124.360 <--Magnetic Space Group", "N_Clat", "  8  2  0  1",
                        "Anti-Centring vectors", "  0 0 0.5", " 1 x,y,z,+1", " 2 -x,-y,z,+1", " 3 -y,x,z,+1",
                        " 4 y,-x,z,+1", " 5 x,-y,-z+1/2,+1", " 6 -x,y,-z+1/2,+1", " 7 y,x,-z+1/2,+1",
                        " 8 -y,-x,-z+1/2,+1"})
    lines.push_back(rt::fit(l, 256));
  Group_Reader_State.reset();
  brovenix::Readn_Set_Magnetic_Space_Group(lines, 1, static_cast<int32_t>(lines.size()), PHASE_SETTINGS.PHASE_MAG_GROUP(1),
                                 "PCR", "uvw");
  ASSERT_FALSE(Group_Reader_State.error) << Group_Reader_State.message;
  SPG_FROM_MAGNETIC_GROUP(PHASE_SETTINGS.PHASE_MAG_GROUP(1), PHASE_SETTINGS.PHASE_SPG(1));
  EXPECT_EQ(PHASE_SETTINGS.PHASE_SPG(1).Multiplicity, 32);
  EXPECT_EQ(PHASE_SETTINGS.PHASE_SPG(1).Num_Lattice_Points, 2);
  PHASE_SETTINGS.Jbt(1) = 10;
  PHASE_SETTINGS.Isy(1) = 2;
  PHASE_SETTINGS.SYMMETRY_BLOCK(1) = true;
  name_line("Phase VARY mxmymz");
  // Mn on the fourfold axis: only the component along c; a general atom keeps all three.
  atom(1, "Mn", "MMN2", 1, 0.0f, 0.0f, 0.0f);
  atom(2, "X", "MMN2", 1, 0.11f, 0.23f, 0.37f);
  for (int i = 1; i <= 2; ++i)
    for (int s = 6; s <= 8; ++s) ATOM_ARRAYS.ATOM_PAR(i, s) = static_cast<float>(s - 5);
  SYMM_CODE_CONSTRAINTS(false);
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(1, 6), 0.0f);
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(1, 7), 0.0f);
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(1, 8), 3.0f);
  EXPECT_FLOAT_EQ(atom_code(1, 6), 0.0f);
  EXPECT_FLOAT_EQ(atom_code(1, 7), 0.0f);
  const float mz = atom_code(1, 8);
  EXPECT_GT(mz, 10.0f);
  EXPECT_FLOAT_EQ(std::fmod(mz, 10.0f), 1.0f);
  // The general atom's three moment numbers follow the Mn one.
  for (int s = 6; s <= 8; ++s) EXPECT_FLOAT_EQ(atom_code(2, s), mz + 10.0f * static_cast<float>(s - 5));
}

// A modulated moment at an inversion centre of the superspace group
// (-x,-y,-z,-t): the axial moment is unchanged while x4 goes to -x4, so the
// sine part of the wave must vanish; the homogeneous moment stays free.
TEST_F(Symmetry_Codes_Test, SuperspaceMomentsFollowTheSiteStabilizer) {
  Superspace_Phase_Store.reset();
  Group_Reader_State.reset();
  Readn_set_SuperSpace_Group("Databases", {"DIMD 1", "KVEC 0 0 0.31", "GENERATORS -x,-y,-z,-t,+1"}, 1);
  ASSERT_FALSE(Group_Reader_State.error) << Group_Reader_State.message;
  zorl::Init_Kvect_Info(1, 1, Superspace_Phase_Store.Kinfo[0]);
  PHASE_SETTINGS.Jbt(1) = 7;
  PHASE_SETTINGS.SUPERSPACE_PHASE(1) = true;
  PHASE_SETTINGS.SYMMETRY_BLOCK(1) = true;
  PHASE_SETTINGS.N_Harmonics(1) = 1;
  name_line("Phase VARY mxmymz McosMsin");
  atom(1, "Fe1", "FE", 1, 0.0f, 0.0f, 0.0f);
  atom(2, "Fe2", "FE", 1, 0.1f, 0.2f, 0.3f);
  // starting values: moment, then cosine and sine parts of the wave
  const float start[9] = {1.0f, 2.0f, 3.0f, 0.5f, 0.6f, 0.8f, 0.7f, 0.2f, 0.1f};
  const int slots[9] = {6, 7, 8, 21, 22, 23, 24, 25, 26};
  for (int i = 1; i <= 2; ++i)
    for (int k = 0; k < 9; ++k) ATOM_ARRAYS.ATOM_PAR(i, slots[k]) = start[k];
  SYMM_CODE_CONSTRAINTS(false);
  for (int s = 6; s <= 8; ++s) EXPECT_GT(std::fabs(atom_code(1, s)), 1.0f) << s;
  for (int s = 21; s <= 23; ++s) EXPECT_GT(std::fabs(atom_code(1, s)), 1.0f) << s;
  for (int s = 24; s <= 26; ++s) {
    EXPECT_EQ(atom_code(1, s), 0.0f) << s;
    EXPECT_EQ(ATOM_ARRAYS.ATOM_PAR(1, s), 0.0f) << s;
  }
  // the general position keeps all six wave components free, with distinct numbers
  for (int s = 21; s <= 26; ++s) EXPECT_GT(std::fabs(atom_code(2, s)), 1.0f) << s;
  EXPECT_NE(atom_code(2, 21), atom_code(2, 24));
  // the first atom keeps its cosine part; its neighbour keeps every value
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(1, 22), 0.6f);
  for (int k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(2, slots[k]), start[k]);
  Superspace_Phase_Store.reset();
  PHASE_SETTINGS.SUPERSPACE_PHASE(1) = false;
  PHASE_SETTINGS.PHASE_SSG(1) = nullptr;
}

TEST_F(Symmetry_Codes_Test, DebugFileTracesThePhase) {
  JOB_NAMES.CODFIL = rt::fit("job", Name_Length);
  group("P 4/m m m", 5);
  name_line("Phase VARY xyz");
  atom(1, "Fe1", "FE", 0, 0.0f, 0.5f, 0.3f);
  SYMM_CODE_CONSTRAINTS(true);
  const std::string text = Read_File("job_debug.inf");
  const std::string dashes = "    " + std::string(65, '-') + "\n";
  EXPECT_EQ(text.substr(0, dashes.size()), dashes);
  EXPECT_NE(text.find("    Debug symmetry constraints on PCR-file: job.pcr\n"), std::string::npos);
  EXPECT_NE(text.find("    Maximum_Lcode before CELL_const:    0\n"), std::string::npos);
  EXPECT_NE(text.find(" => Positions of VARY and FIX:   7  0  Phase VARY xyz\n"), std::string::npos);
  EXPECT_NE(text.find(" => Phase VARY xyz  5 <-- Position of xyz\n"), std::string::npos);
  EXPECT_NE(text.find("    Multiplier for      xyz:   1.0000\n"), std::string::npos);
  EXPECT_NE(text.find(" => Atom Position:"), std::string::npos);
  EXPECT_NE(text.find("    Maximum_Lcode after Get_atompos_ctr/get_atombet_ctr:    3\n"), std::string::npos);
  EXPECT_FLOAT_EQ(atom_code(1, 1), 0.0f);
  EXPECT_FLOAT_EQ(atom_code(1, 2), 0.0f);
  // z takes the number handed out third: the fixed coordinates used up 1 and 2.
  EXPECT_FLOAT_EQ(atom_code(1, 3), 31.0f);
}

}  // namespace
}  // namespace brovenix::testing
