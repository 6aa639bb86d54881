// The phase blocks of the control file: header, command block, phase lines,
// space group and operator tables, atom lines and soft constraints, each read
// from a small control file on unit 1 as the phase loop leaves it.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/input/control_file_lines.h"
#include "engine/input/control_file_phase.h"
#include "engine/input/tests/control_file_test_support.h"
#include "engine/input/tests/input_test_support.h"
#include "engine/run/messages.h"
#include "engine/structure_factors/superspace_phase_records.h"
#include "runtime/console.h"
#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix::testing {
namespace {

class Phase_Block_Test : public Codes_Folder_Test {
 protected:
  void SetUp() override {
    Codes_Folder_Test::SetUp();
    zorl::reset_symmetry_module();
    PATTERN_SETTINGS.Single_Pattern_Layout = true;
    RUN_ARRAYS.NPATT = 1;
    RUN_ARRAYS.Nph = 1;
  }
  // Header (and atoms and soft constraints when asked) of the phase; the
  // messages written go to output_.
  int32_t read(const std::vector<std::string>& lines, int32_t phase = 1, bool atoms = false) {
    Open_Control_File(lines);
    return read_open(phase, atoms);
  }
  int32_t read_open(int32_t phase, bool atoms) {
    rt::ConsoleCapture console;
    int32_t nat = -1;
    READ_PHASE_HEADER(phase, nat);
    if (atoms && status() == 0) READ_ATOMS(phase, nat);
    if (atoms && status() == 0) READ_SOFT_RESTRAINTS(phase);
    output_ = console.out();
    return nat;
  }
  static int status() { return zorl::Line_Reader_State.status; }
  static std::string messages() { return Reader_Messages(); }
  static bool at_marker() { return Next_Line_Is_Marker(); }
  // Without its line end.
  static std::string golden(int k) {
    const std::string line = Golden_Line("phase_messages.txt", k);
    return line.substr(0, line.size() - 1);
  }
  // A single-pattern phase line.
  static std::string phase_line(int nat, int jbt, int isy, int irf = 0, int dis = 0, int ang = 0, int nvk = 0,
                                int more = 0, const char* pr = "0.0 0.0 0.0") {
    return rt::write_string("(3I4)", nat, dis, ang) + " " + pr + rt::write_string("(5I4,F6.1,3I4)", jbt, irf, isy, 0, 0,
                                                                                   0.0f, nvk, 0, more);
  }
  PHASE_SETTINGS_Type& P = PHASE_SETTINGS;
  PHASE_PATTERN_PARAMETERS_Type& Q = PHASE_PATTERN_PARAMETERS;
  ATOM_ARRAYS_Type& A = ATOM_ARRAYS;
  std::string output_;
};

// Groups given by their symbol: the operator table keeps one operator of each
// centring set and, for a group centred at the origin, those without -1.
TEST_F(Phase_Block_Test, SymbolGroupsGiveTheirOperatorTablesAndMultipliers) {
  struct Case {
    const char* symbol;
    int nsym;
    float sf;
    int sf_sq;
    int first_index;
  };
  const Case cases[] = {
      {"P -1", 1, 2.0f, 4, 1},      {"P 21/c", 2, 2.0f, 4, 1},  {"P 1 21/c 1", 2, 2.0f, 4, 1},
      {"P 21 21 21", 4, 1.0f, 1, 1}, {"F m -3 m", 24, 8.0f, 64, 1}, {"P 63/m m c", 12, 2.0f, 4, 25},
      {"R -3 m", 6, 6.0f, 36, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    P.reset();
    read({"Phase", phase_line(0, 0, 0), c.symbol});
    ASSERT_EQ(status(), 0) << messages();
    EXPECT_EQ(P.Nsym(1), c.nsym);
    EXPECT_FLOAT_EQ(P.SF_FACTOR(1), c.sf);
    EXPECT_EQ(P.SF_FACTOR_SQ(1), c.sf_sq);
    EXPECT_EQ(P.SYM_ROT_INDEX(1, 1), c.first_index);
    for (int k = 1; k <= P.Nsym(1); ++k) EXPECT_GT(P.SYM_ROT_INDEX(k, 1), 0);
    EXPECT_GT(P.PHASE_SPG(1).Number, 0);
    EXPECT_TRUE(at_marker());
  }
}

// A superspace phase with Nvk 0 (or more vectors than a superspace group of
// dimension 3 + 3 holds) is refused with its phase before any array of its
// modulation vectors is sized or read.
TEST_F(Phase_Block_Test, SuperspacePhaseWithoutModulationVectorsIsRefused) {
  for (const int nvk : {0, 4, -4}) {
    SCOPED_TRACE(nvk);
    P.reset();
    Superspace_Phase_Store.reset();
    read({"Phase", phase_line(0, 7, 0, 0, 0, 0, nvk), "P -1(abg)0", "DIMD 1", "KVEC 0 0 0.3",
          "GENERATORS x1,x2,x3,x4,1;-x1,-x2,-x3,-x4,1", "!Atom   Typ  Max_Qcoeff"});
    EXPECT_EQ(status(), 100);
    EXPECT_EQ(messages(), " A superspace phase needs 1 to 3 modulation vectors (Nvk). Phase 1 has" +
                              rt::write_string("(I3)", std::abs(nvk)) + "\n");
  }
}

// A superspace phase given by generators: the symbol of its space-group line
// (blanks inside kept, with or without the "Mag" mark), its Laue class,
// centring factor, multipliers and space group from the average magnetic
// group; an "Average_SPG" line gives the space group instead.
TEST_F(Phase_Block_Test, SuperspaceGroupBlockSetsUpThePhase) {
  struct Case {
    const char* line;
    const char* symbol;
    bool magnetic;
  };
  for (const Case c : {Case{"P -1(abg)0          Magnetic symmetry below", "P -1(abg)0", true},
                       Case{"P 2/m(a0g)0s   <--Superspace group", "P 2/m(a0g)0s", false}}) {
    SCOPED_TRACE(c.line);
    P.reset();
    Superspace_Phase_Store.reset();
    read({"Phase", phase_line(0, 7, 0, 0, 0, 0, 1), c.line, "DIMD 1", "KVEC 0 0 0.3",
          "GENERATORS x1,x2,x3,x4,1;-x1,-x2,-x3,-x4,1", "!Atom   Typ  Max_Qcoeff"});
    ASSERT_EQ(status(), 0) << messages();
    ASSERT_NE(P.PHASE_SSG(1), nullptr);
    EXPECT_EQ(rt::trim(P.PHASE_SSG(1)->SSG_Symbol), c.symbol);
    EXPECT_EQ(P.MAG_GROUP_FLAG(1), c.magnetic);
    EXPECT_EQ(P.Cen(1), 2);
    EXPECT_EQ(P.Laue(1), 1);  // -1
    EXPECT_EQ(P.PHASE_SPG(1).Multiplicity, 2);
    EXPECT_FLOAT_EQ(P.SF_FACTOR(1), 2.0f);
    EXPECT_EQ(P.SF_FACTOR_SQ(1), 4);
  }
  P.reset();
  Superspace_Phase_Store.reset();
  read({"Phase", phase_line(0, 7, 0, 0, 0, 0, 1), "P -1(abg)0", "DIMD 1", "KVEC 0 0 0.3", "Average_SPG  C 1 2/m 1",
        "GENERATORS x1,x2,x3,x4,1;-x1,-x2,-x3,-x4,1", "!Atom   Typ  Max_Qcoeff"});
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_EQ(P.PHASE_SPG(1).Number, 12);
  EXPECT_FLOAT_EQ(P.SF_FACTOR(1), 2.0f * static_cast<float>(P.PHASE_SPG(1).Num_Lattice_Points));
  Superspace_Phase_Store.reset();
  // A group named by its symbol carries no generators: the average group of
  // an "Average_SPG" line serves; without that line it is refused.
  for (bool average : {true, false}) {
    SCOPED_TRACE(average);
    P.reset();
    Superspace_Phase_Store.reset();
    std::vector<std::string> lines{"Phase", phase_line(0, 7, 0, 0, 0, 0, 1), "P 21 21 21(00g)000", "DIMD 1",
                                   "KVEC 0 0 0.3", "SPGR P 21 21 21"};
    if (average) lines.push_back("Average_SPG  P 21 21 21");
    lines.push_back("!Atom   Typ  Max_Qcoeff");
    read(lines);
    if (average) {
      ASSERT_EQ(status(), 0) << messages();
      EXPECT_EQ(P.PHASE_SPG(1).Number, 19);
      EXPECT_FLOAT_EQ(P.SF_FACTOR(1), 1.0f);
    } else {
      EXPECT_EQ(status(), 100);
      EXPECT_NE(messages().find("needs the generators of its group"), std::string::npos) << messages();
    }
  }
  Superspace_Phase_Store.reset();
}

// A symbol that names no group is an error naming the symbol and its line,
// never an empty or another group.
TEST_F(Phase_Block_Test, MisspeltSymbolIsAnErrorWithItsLine) {
  for (const char* symbol : {"P 21/q", "Q 1", "P 7"}) {
    read({"Phase", phase_line(0, 0, 0), symbol});
    EXPECT_EQ(status(), 100) << symbol;
    EXPECT_NE(messages().find(std::string("\"") + symbol + "\" of phase  1 (line     3)"), std::string::npos)
        << messages();
  }
}

TEST_F(Phase_Block_Test, SpaceGroupLineForms) {
  // Lower-case hall: the Hall symbol shifted left, symbol kind 1.
  read({"Phase", phase_line(0, 0, 0), "! Space group", "hall  -P 2ybc"});
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_EQ(P.SPG_KIND(1), 1);
  EXPECT_EQ(P.PHASE_SPG(1).Number, 14);
  EXPECT_EQ(P.Nsym(1), 2);
  // A remark after "<" and double blanks inside the symbol.
  read({"Phase", phase_line(0, 0, 0), "P  21/c  <-- monoclinic"});
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_EQ(rt::trim(P.SPG_SYMBOL(1)), "P 21/c");
  EXPECT_EQ(P.SPG_KIND(1), 0);
  // The end of the file before the space-group line.
  Open_Control_File({"Phase", phase_line(0, 0, 0), "! no group"}, false);
  read_open(1, false);
  EXPECT_EQ(status(), 100);
  EXPECT_EQ(messages(), golden(1) + "\n");
}

// Isy 1: matrices with their magnetic matrices; the centred copies of an
// I-centred magnetic phase leave one operator of each pair in the table.
TEST_F(Phase_Block_Test, MatrixOperatorsDropCentringCopies) {
  read({"Phase", phase_line(0, 1, 1), "I -1", "!Nsym Cen Laue MagMat", "   4   1   1   1",
        "!S11 S12 S13     T1        S21 S22 S23     T2", "  1  0  0  0.0  0  1  0  0.0  0  0  1  0.0",
        "  1  0  0  0  1  0  0  0  1  0.0", "  -1  0  0  0.5  0 -1  0  0.5  0  0 -1  0.5",
        "  -1  0  0  0  -1  0  0  0  -1  0.0", "  1  0  0  0.5  0  1  0  0.5  0  0  1  0.5",
        "  1  0  0  0  1  0  0  0  1  0.0", "  -1  0  0  0.0  0 -1  0  0.0  0  0 -1  0.0",
        "  -1  0  0  0  -1  0  0  0  -1  0.0"});
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_TRUE(at_marker());
  EXPECT_EQ(P.Nsym(1), 2);  // x,y,z and -x+1/2,-y+1/2,-z+1/2 kept; their centred copies dropped
  EXPECT_EQ(P.SYM_ROT_INDEX(1, 1), 1);
  EXPECT_EQ(P.SYM_ROT_INDEX(2, 1), -1);
  EXPECT_FLOAT_EQ(P.SYM_TRANS(1, 2, 1), 0.5f);
  EXPECT_FLOAT_EQ(P.SF_FACTOR(1), 2.0f);  // the lattice only: the magnetic matrices carry the rest
  EXPECT_EQ(P.MagMatIndex(1, 2, 1), -1);
  EXPECT_TRUE(P.EXPLICIT_OPS(1));
  EXPECT_EQ(P.PHASE_SPG(1).Multiplicity, 4);
}

// Isy 2: Shubnikov operators; the time reversal multiplies det(R) R.
TEST_F(Phase_Block_Test, ShubnikovOperators) {
  read({"Phase", phase_line(0, 1, 2), "P -1", "!Nsym Cen Laue MagMat", "   2   1   1   1",
        "SHUB  x,y,z,+1", "SHUB  -x,-y,-z,-1 ! inversion with time reversal"});
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_TRUE(at_marker());
  EXPECT_EQ(P.Nsym(1), 2);
  EXPECT_EQ(P.MagMatIndex(1, 1, 1), 1);
  EXPECT_EQ(P.MagMatIndex(1, 2, 1), -1);  // -x,-y,-z itself
  EXPECT_EQ(P.Time_Reversal_Mode(1), 1);  // the symmetry is given with time reversal
  read({"Phase", phase_line(0, 1, 2), "P -1", "   2   1   1   1", "SHUB x,y,z +1", "SHUB -x,-y,-z +1"});
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_EQ(P.MagMatIndex(1, 2, 1), 1);  // the identity
  EXPECT_EQ(P.Time_Reversal_Mode(1), 1);
  read({"Phase", phase_line(0, 1, 2), "P -1", "   2   1   1   1", "SHUB x,y,z mx,my,mz", "SHUB -x,-y,-z -mx,-my,-mz"});
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_EQ(P.MagMatIndex(1, 2, 1), -1);
  EXPECT_EQ(P.Time_Reversal_Mode(1), 0);  // magnetic parts given as rotations
  read({"Phase", phase_line(0, 1, 2), "P -1", "   2   1   1   1", "x,y,z,+1"});
  EXPECT_EQ(status(), 100);
  EXPECT_EQ(messages(), golden(2) + "\n");
  read({"Phase", phase_line(0, 1, 2), "P -1", "   2   1   1   1", "SHUB x,y,z,+a"});
  EXPECT_EQ(status(), 100);
  EXPECT_NE(messages().find(" Error Reading the time inversion part of the operator: SHUB x,y,z,+a  for phase:  1"),
            std::string::npos);
}

TEST_F(Phase_Block_Test, SymmetryLineLimits) {
  read({"Phase", phase_line(0, 1, 1), "P 1", "   1   1   1   9"});
  EXPECT_EQ(status(), 100);
  EXPECT_NE(messages().find(" Too many magnetic rotation matrices in phase  1"), std::string::npos);
  read({"Phase", phase_line(0, 1, 1), "P 1", "   1   1   1   8", "  1  0  0  0.0  0  1  0  0.0  0  0  1  0.0",
        "  1 0 0 0 1 0 0 0 1 0.0", "  1 0 0 0 1 0 0 0 1 0.0", "  1 0 0 0 1 0 0 0 1 0.0", "  1 0 0 0 1 0 0 0 1 0.0",
        "  1 0 0 0 1 0 0 0 1 0.0", "  1 0 0 0 1 0 0 0 1 0.0", "  1 0 0 0 1 0 0 0 1 0.0", "  1 0 0 0 1 0 0 0 1 0.0"});
  EXPECT_EQ(status(), 0) << messages();
  EXPECT_TRUE(at_marker());
  // Basis functions: Ireps -2, N_Bas 3: a BASR and a BASI line per representation.
  P.N_Irreps_Total = 0;
  read({"Phase", phase_line(0, 1, -2), "P 1", "! Nsym   Cen  Laue Ireps N_Bas", "   1   1   1  -2   3",
        "   0   0   0", "SYMM  x,y,z", "BASR 1 0 0 0 1 0 0 0 1", "BASI 0 0 0 0 0 0 0 0 0.5",
        "BASR 2 0 0 0 2 0 0 0 2", "BASI 0 0 0 0 0 0 0 0 0.25"});
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_TRUE(at_marker());
  EXPECT_FLOAT_EQ(P.BASR(3, 3, 2, 1), 2.0f);
  EXPECT_FLOAT_EQ(P.BASI(3, 3, 1, 1), 0.5f);
  EXPECT_EQ(P.N_Irreps_Total, 2);
  read({"Phase", phase_line(0, 1, -2), "P 1", "   1   1   1   1   3", "   0   0   0", "SYMM  x,y,z", "BASR 1 0 0 0 1"});
  EXPECT_EQ(status(), 100);
  EXPECT_NE(messages().find(" Error Reading BASR! ...less Basis Functions than asked. Phase:  1"), std::string::npos);
  P.N_Irreps_Total = 6;
  read({"Phase", phase_line(0, 1, -2), "P 1", "   1   1   1   4   3", "   0   0   0"});
  EXPECT_EQ(status(), 100);
  EXPECT_NE(messages().find(" Too many irreducible representations. Phase:   1"), std::string::npos);
}

// Crystal and magnetic phase given by a symbol: the time-reversal line.
TEST_F(Phase_Block_Test, TimeReversalLine) {
  read({"Phase", phase_line(0, 10, 0), "P -1                 Magnetic symmetry below",
        "! Time Reversal Operations on Crystal Space Group", "  1 -1"});
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_TRUE(at_marker());
  EXPECT_EQ(P.Nsym(1), 1);
  EXPECT_EQ(P.MagMatIndex(1, 1, 1), 1);
  EXPECT_EQ(P.MagMatIndex(1, 2, 1), -1);  // the inversion's time reversal -1
  EXPECT_EQ(P.MAG_CENTRE(1), -1);            // so the magnetic structure loses the centre
  EXPECT_EQ(P.Time_Reversal_Mode(1), 1);
  read({"Phase", phase_line(0, 10, 0), "P -1                 Magnetic symmetry below",
        "! Time Reversal Operations on Crystal Space Group", "  1  1"});
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_EQ(P.MAG_CENTRE(1), 1);
  read({"Phase", phase_line(0, 10, 0), "P -1                 Magnetic symmetry below", "  1  0"});
  EXPECT_EQ(status(), 100);
  EXPECT_EQ(messages(), golden(3) + "\n");
}

TEST_F(Phase_Block_Test, CommandBlock) {
  std::vector<std::string> lines = {"Phase mag_only", "COMMANDS"};
  for (int k = 0; k < 17; ++k) lines.push_back("  remark " + std::to_string(k));
  lines.insert(lines.end(), {"NN_GRID 64 64 32", "magdomt -x,-y,-z : 0.4 21.0", "CONTENT Fe 2 O 3",
                             "END COMMANDS", phase_line(0, 0, 0), "P 1"});
  read(lines);
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_TRUE(at_marker());
  EXPECT_TRUE(P.MAG_ONLY(1));
  EXPECT_EQ(P.N_CMD_LINES(1), 20);
  EXPECT_EQ(rt::trim(P.CMD_LINES(18, 1)), "NN_GRID 64 64 32");
  EXPECT_EQ(P.DENS_GRID(3, 1), 32);
  EXPECT_EQ(P.Mag_Domain_Set(1), 1);
  EXPECT_TRUE(P.MD_Translation(1));
  EXPECT_EQ(P.MD_Matrix(1, 1, 1, 1), -1);
  EXPECT_FLOAT_EQ(P.Pop_MagD(1, 1), 0.4f);
  EXPECT_FLOAT_EQ(P.Pop_MagD_Code(1, 1), 21.0f);
  EXPECT_EQ(P.N_CONTENT(1), 2);
  EXPECT_EQ(P.CONTENT_Z(2, 1), 8);
  EXPECT_FLOAT_EQ(P.CONTENT_N(1, 1), 2.0f);

  lines.insert(lines.begin() + 2, "one more");
  read(lines);
  EXPECT_EQ(status(), 100);
  EXPECT_EQ(messages(), golden(4) + "\n");

  // MAGDOM with a chirality value needs two populations and two codes.
  read({"Phase", "COMMANDS", "MAGDOM -u,-v,-w,1.0 : 0.5 0.3 11.0 0.0", "END", phase_line(0, 1, 0), "P 1"});
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_TRUE(P.MD_Chirality(1));
  EXPECT_FLOAT_EQ(P.Pop_Chir_MagD(1, 1), 0.3f);
  read({"Phase", "COMMANDS", "NN_GRID 64 x 32", "END", phase_line(0, 0, 0), "P 1"});
  EXPECT_EQ(status(), 100);
  EXPECT_NE(messages().find(" Error reading the grid for density map in phase number:   1"), std::string::npos);
}

TEST_F(Phase_Block_Test, PhaseLineSettings) {
  PATTERN_SETTINGS.Job(1) = 2;
  read({"Phase", phase_line(0, 2, 0, 0), "P 1"});
  EXPECT_EQ(status(), 100);
  EXPECT_EQ(messages(), golden(5) + "\n" + golden(6) + "\n");
  read({"Phase", phase_line(0, 2, 0, 1), "P 1"});
  EXPECT_EQ(status(), 0) << messages();

  PATTERN_SETTINGS.Job(1) = 0;
  read({"Phase", phase_line(2, 1, 0, -4, 1, 0, -2), "P 1"});
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_FLOAT_EQ(Q.PREF_ORIENT(1, 3, 1, 1), 1.0f);  // Pr1, Pr2, Pr3 all 0
  EXPECT_EQ(P.Nvk(1), 2);
  EXPECT_EQ(P.K_Augmented(1), "Y");
  EXPECT_EQ(Q.Irf(1, 1), 4);  // Jbt 1 with Irf -4
  EXPECT_EQ(PATTERN_SETTINGS.Distance_Switch, 1);
  EXPECT_EQ(PATTERN_SETTINGS.IntInt_Switch, 1);
}

TEST_F(Phase_Block_Test, ModePhaseNameGetsFixXyz) {
  // The header only: the mode lines of the atoms are read elsewhere.
  read({"TenLetters VARY xyz", phase_line(0, 6, 0), "P 1"});
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_EQ(rt::trim(P.PHASE_NAME(1)), "TenLetters                     FIX xyz");
}

// Lines taken by a nuclear atom by N_t, and the codes of profile-matching atoms.
TEST_F(Phase_Block_Test, NuclearAtomLines) {
  const std::string atom = "O1     O     0.1 0.2 0.3 0.5 1.0 0 0 ";
  const std::string codes = "  11.0 0.0 0.0 0.0 0.0";
  const std::string six = "  0.01 0.01 0.01 0 0 0";
  const std::string seven = "  1 2 3 4 5 6 7";
  struct Case {
    const char* nt_spc;
    const char* species;
    std::vector<std::string> extra;
  };
  const Case cases[] = {
      {"0 0", "O   ", {}},
      {"1 0", "O   ", {}},
      {"2 0", "O   ", {six, six}},
      {"-4 0", "O   ", {seven, seven, seven, seven}},
      {"5 0", "SASH", {seven, seven, seven, seven, "ylmp 2 0 0 0 0 0 0 0 0 0", "1 2 3 4 5 6", six, six}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nt_spc);
    A.reset();
    P.reset();
    std::vector<std::string> lines = {"Phase", phase_line(1, -2, 0, 1), "P 1",
                                      "O1     " + std::string(c.species) + "  0.1 0.2 0.3 0.5 1.0 0 0 " + c.nt_spc,
                                      codes};
    lines.insert(lines.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(read(lines, 1, true), 1);
    ASSERT_EQ(status(), 0) << messages();
    EXPECT_TRUE(at_marker());
    EXPECT_FLOAT_EQ(A.ATOM_PAR(1, 3), 0.3f);
    for (int s = 1; s <= 80; ++s) EXPECT_EQ(A.ATOM_CODE(1, s), 0.0f);  // Jbt -2
  }
  // The SASH record: all-zero matrix becomes the unit matrix; terms by triplets.
  EXPECT_EQ(A.Spc(1), 1);
  EXPECT_EQ(rt::trim(A.HARMONIC_SET(1).Kind), "ylmp");
  EXPECT_FLOAT_EQ(A.HARMONIC_SET(1).Frame(2, 2), 1.0f);
  EXPECT_EQ(A.HARMONIC_SET(1).Terms(1, 2), 4);
  EXPECT_FLOAT_EQ(A.ATOM_PAR(1, 13), 0.01f);

  read({"Phase", phase_line(1, 0, 0, 1), "P 1", "S1 SASH 0 0 0 0 1 0 0 5 0", codes, seven, seven, seven, seven,
        "abcd 1 0 0 0 0 0 0 0 0 0"},
       1, true);
  EXPECT_EQ(status(), 100);
  EXPECT_EQ(messages(), golden(7) + "\n");
}

TEST_F(Phase_Block_Test, AtomWarningsAndInfoTexts) {
  read({"Phase", phase_line(2, 0, 0, 1), "P 1", "O1     O    1.25 1.3 0.3 -1.5 -1.5 0 0 2 0 # conn fe+3 o-2",
        "  0 0 0 0 0", "  0.5 0.51 0 0 0 0", "  0 0 0 0 0 0", "Fe1 Fe 0 0 0 0 1 0 0 0 0 # CONN O", "  0 0 0 0 0"},
       1, true);
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_TRUE(at_marker());
  const std::string expected = Message_Line(golden(8)) + "\n" + Message_Line(golden(8)) + "\n" +
                               Message_Line(golden(9)) + "\n" + Message_Line(golden(10)) + "\n" +
                               Message_Line(golden(11)) + "\n";
  EXPECT_EQ(output_, expected);
  EXPECT_EQ(rt::trim(A.ATOM_INFO_TEXT(1)), "# conn Fe   O");
  EXPECT_EQ(rt::trim(A.ATOM_INFO_TEXT(2)), "# CONN O");
  // A layered phase checks no coordinates.
  read({"Phase", "COMMANDS", "LAYER_A 2", "END", phase_line(1, 0, 0, 1), "P 1", "O1 O 1.25 0 0 0 1 0 0 0 0",
        "  0 0 0 0 0"},
       1, true);
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_EQ(output_, "");
}

// Crystal and magnetic atom lines: the lines each N_type takes, the species'
// form-factor pairs, the orbital block and its frame line.
TEST_F(Phase_Block_Test, CrystalAndMagneticAtomLines) {
  const std::string seven = "  1 2 3 4 5 6 7";
  struct Case {
    const char* typ;
    int n_type;
    int lines;  // after the atom and code lines
    const char* frame;
  };
  const Case cases[] = {
      {"Fe", 3, 4, nullptr},  {"Fe", -3, 2, nullptr}, {"Fe", 2, 2, nullptr},           {"Fe", -5, 4, nullptr},
      {"Fe", 5, 6, nullptr},  {"Fe", 4, 4, nullptr},  {"Fe", 0, 0, nullptr},           {"MULT", 4, 10, "1 2 Fe1 O1 O2 O3"},
      {"DIPO", 4, 4, "30.0 1 1 0"}, {"HXAP", 4, 6, "30.0 0 0 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typ) + " " + std::to_string(c.n_type));
    A.reset();
    P.reset();
    std::vector<std::string> lines = {"Phase", phase_line(1, 10, 0, 1), "P 1",
                                      std::string("Fe1 ") + c.typ + " 1 0 0.1 0.2 0.3 0.5 1.0 " +
                                          std::to_string(c.n_type) + " 7",
                                      "  0 0 0 0 0"};
    for (int k = 0; k < c.lines; ++k) lines.push_back(seven);
    if (c.frame) lines.insert(lines.end(), {"  1 2 3 4 5 6", c.frame});
    read(lines, 1, true);
    ASSERT_EQ(status(), 0) << messages();
    EXPECT_EQ(zorl::Line_Reader_State.line_count, static_cast<int>(lines.size()));
    EXPECT_TRUE(at_marker());
    if (!c.frame) { EXPECT_EQ(A.Spc(1), 7); }
  }
  // The last case: an axis of zeros becomes (0, 0, 1), the angle kept.
  const Orbital_Record& o = A.ORBITAL_RECORD(1);
  EXPECT_EQ(A.Spc(1), 1);
  EXPECT_FLOAT_EQ(o.Reals(1), 30.0f);
  EXPECT_FLOAT_EQ(o.Reals(4), 1.0f);
  A.reset();
  read({"Phase", phase_line(1, 10, 0, 1), "P 1", "Fe1 MULT 1 0 0 0 0 0.5 1.0 4 0", "  0 0 0 0 0", seven, seven,
        seven, seven, seven, seven, seven, seven, seven, seven, "  1 2 3 4 5 6", "1 2 Fe1 O1 O2 O3"},
       1, true);
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_EQ(A.ORBITAL_RECORD(1).Text_Flag, -1);
  EXPECT_EQ(rt::trim(A.ORBITAL_RECORD(1).Text), "1 2 Fe1 O1 O2 O3");
  EXPECT_FLOAT_EQ(A.ORBITAL_RECORD(1).Reals(4), 1.0f);
  EXPECT_FLOAT_EQ(A.ATOM_PAR(1, 53), 7.0f);  // the fifth pair of a MULT atom
  // Coordinates: always checked, with the other spelling; Occ below 0 warns.
  read({"Phase", "COMMANDS", "LAYER_A 2", "END", phase_line(1, 10, 0, 1), "P 1", "O1 O 0 0 0 0 1.5 0 -0.5 0 0",
        "  0 0 0 0 0"},
       1, true);
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_EQ(output_, Message_Line(golden(12)) + "\n" + Message_Line(golden(10)) + "\n");
}

// A crystal and magnetic mode phase (Jbt -6): coordinates kept in the cell,
// then the whole mode block with every kind of mode and amplitude.
TEST_F(Phase_Block_Test, ModePhaseReadsItsWholeModeBlock) {
  read({"Phase", phase_line(2, -6, 0, 1), "P 1", "O1 O 0 0 -0.25 1.5 0 0.5 1.0 0 0", "  0 0 0 0 0",
        "Mn1 MN 1 0 0.1 0.2 0.3 0.5 1.0 0 0", "  0 0 0 0 0",
        "V_MODES   2", "! Nm  Atm     Irrep               Vx        Vy        Vz         Coeff",
        "   1  O1      GM1+          0.100000  0.000000  0.000000    1.000000",
        "   2  O1      GM4-          0.000000  0.200000  0.000000    0.500000",
        "M_MODES   1", "   1  Mn1     mGM2+         0.000000  0.000000  1.000000    2.000000",
        "! Basis functions of Occupational Symmetry Modes for each atom ", "   O_MODES   1",
        "   1  O1      GM1+          0.250000",
        "A_MODES    2    1 0", "Max_Amplitude    0.2500",
        "      A1_GM1+              0.010000      11.00", "      A2_GM4-             -0.020000       0.00",
        "MA_MODES   1", "      MA1_mGM2+                   0.500000           21.00",
        "! Amplitudes of Occupational Symmetry Modes ", "OA_MODES   1",
        "      OA1_GM1+             0.300000       0.00"},
       1, true);
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_TRUE(at_marker());
  EXPECT_FLOAT_EQ(A.ATOM_PAR(1, 1), 0.75f);
  EXPECT_FLOAT_EQ(A.ATOM_PAR(1, 2), 0.5f);
  EXPECT_EQ(P.N_vector_modes(1), 2);
  EXPECT_EQ(P.N_mag_vector_modes(1), 1);
  EXPECT_EQ(P.N_scalar_modes(1), 1);
  const Vector_Mode_Record& v = P.VECTOR_MODES(2, 1);
  EXPECT_EQ(v.Nm, 2);
  EXPECT_EQ(v.Atm, "O1    ");
  EXPECT_EQ(rt::trim(v.Irrep), "GM4-");
  EXPECT_FLOAT_EQ(v.Vector(2), 0.2f);
  EXPECT_FLOAT_EQ(v.Coeff, 0.5f);
  EXPECT_FLOAT_EQ(P.MAG_VECTOR_MODES(1, 1).Coeff, 2.0f);
  EXPECT_FLOAT_EQ(P.SCALAR_MODES(1, 1).Occ_funct, 0.25f);
  EXPECT_EQ(P.N_amplitudes(1), 2);
  EXPECT_EQ(P.N_mag_amplitudes(1), 1);
  EXPECT_EQ(P.N_occ_amplitudes(1), 1);
  EXPECT_EQ(P.Single_Mode_Switch(1, 1), 1);
  EXPECT_EQ(P.Single_Mode_Switch(2, 1), 0);
  EXPECT_TRUE(P.Max_Amplitude_Given(1));
  EXPECT_FLOAT_EQ(P.Max_Amplitude(1), 0.25f);
  EXPECT_FALSE(P.Max_Mag_Amplitude_Given(1));
  EXPECT_TRUE(P.Mag_Amplitudes_Nonzero(1));
  EXPECT_FALSE(P.Occ_Amplitudes_Nonzero(1));  // its code is 0
  EXPECT_TRUE(P.Has_Occupational_Modes(1));
  EXPECT_TRUE(P.Modes_In_Use);
  EXPECT_TRUE(P.Occ_Modes_In_Use);
  // The amplitudes are further parameters 98 to 101 of the phase, in pattern 1.
  EXPECT_EQ(P.Furth(1), 4);
  EXPECT_EQ(P.Last_Named_Slot(1), 101);
  const char* names[] = {"A1_GM1+", "A2_GM4-", "MA1_mGM2+", "OA1_GM1+"};
  const float values[] = {0.01f, -0.02f, 0.5f, 0.3f}, codes[] = {11.0f, 0.0f, 21.0f, 0.0f};
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(rt::trim(P.PAR_NAMES(97 + k, 1)), names[k - 1]);
    EXPECT_FLOAT_EQ(Q.PHASE_PAR(1, 97 + k, 1), values[k - 1]);
    EXPECT_FLOAT_EQ(Q.PHASE_CODE(1, 97 + k, 1), codes[k - 1]);
    EXPECT_FLOAT_EQ(P.Mode_Amplitude(k, 1), values[k - 1]);
  }
}

// A magnetic group with Cen 2 and one anti-translation: the crystal and
// magnetic phase takes the centring factor Cen x (1 + 1); a mode phase sums
// over every operator itself and takes 1.
TEST_F(Phase_Block_Test, CentringFactorOfAMagneticGroupPhase) {
  for (const int jbt : {10, -6}) {
    SCOPED_TRACE(jbt);
    P.reset();
    read({"Phase", phase_line(0, jbt, 2), "P_c4/mcc number:124.360 <--Magnetic Space Group",
          "Transform to standard: a,b,c;0,0,0", "Parent Space Group: P4/mmm  IT_number:  123",
          "Transform from Parent: a,b,2c;0,0,0", "! Nsym  Cen  N_Clat  N_Anticent", "    8    2     0       1",
          "! Anti-Centring vectors", "  0.00000  0.00000  0.50000", "! Symmetry operators with their time reversal",
          "SHSYM1  x,y,z,+1", "SHSYM2  -x,-y,z,+1", "SHSYM3  -y,x,z,+1", "SHSYM4  y,-x,z,+1", "SHSYM5  x,-y,-z+1/2,+1",
          "SHSYM6  -x,y,-z+1/2,+1", "SHSYM7  y,x,-z+1/2,+1", "SHSYM8  -y,-x,-z+1/2,+1",
          "!Atom   Typ  Mag Vek    X      Y      Z       Biso    Occ   N_t Spc /Codes"});
    ASSERT_EQ(status(), 0) << messages();
    EXPECT_EQ(P.Cen(1), 2);
    EXPECT_EQ(P.PHASE_MAG_GROUP(1).Num_aLat, 1);
    EXPECT_FLOAT_EQ(P.SF_FACTOR(1), jbt == -6 ? 1.0f : 4.0f);
    EXPECT_EQ(P.SF_FACTOR_SQ(1), jbt == -6 ? 1 : 16);
  }
}

// The single-mode switch code after the amplitude count of a Jbt 6 phase.
TEST_F(Phase_Block_Test, SingleModeSwitchCodes) {
  struct Case {
    int n;
    const char* code;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {5, "", {-1, -1, -1, -1, -1}},      {5, "5", {1, 1, 1, 1, 1}},         {5, "-5", {0, 0, 0, 0, 0}},
      {5, "-3", {-1, -1, -1, -1, -1}},    {5, "-4", {-1, -1, -1, -1, -1}},   {5, "1 0 1 1 0", {1, 0, 1, 1, 0}},
      {5, "2", {2, 0, 0, 0, 0}},          {5, "3 1 -2 4", {1, 0, -1, 1, -1}}, {5, "4 1 2 3 4", {1, 1, 1, 1, -1}},
      {3, "-3", {0, 0, 0}},               {2, "2", {2, 0}},
      // Only N values follow the count; a list naming amplitudes beyond it leaves those entries alone.
      {3, "5 1 -9 40 2 0", {1, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + ": " + c.code);
    P.reset();
    std::vector<std::string> lines = {"Phase", phase_line(1, 6, 0, 1), "P 1", "O1 O 0.1 0.2 0.3 0.5 1.0 0 0 0 0",
                                      "  0 0 0 0 0", "V_MODES 1", "   1  O1   GM1+  0.1 0 0 1.0",
                                      "A_MODES " + std::to_string(c.n) + " " + c.code};
    for (int k = 1; k <= c.n; ++k) lines.push_back("  A" + std::to_string(k) + "  0.0 0.0");
    read(lines, 1, true);
    ASSERT_EQ(status(), 0) << messages();
    EXPECT_TRUE(at_marker());
    EXPECT_FALSE(P.Max_Amplitude_Given(1));
    for (int k = 1; k <= c.n; ++k) EXPECT_EQ(P.Single_Mode_Switch(k, 1), c.expected[static_cast<size_t>(k - 1)]) << k;
  }
  // A count of 0 reads no amplitude line; entry 1 becomes -3.
  read({"Phase", phase_line(1, 6, 0, 1), "P 1", "O1 O 0.1 0.2 0.3 0.5 1.0 0 0 0 0", "  0 0 0 0 0", "V_MODES 1",
        "   1  O1   GM1+  0.1 0 0 1.0", "A_MODES 0"},
       1, true);
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_TRUE(at_marker());
  EXPECT_EQ(P.Single_Mode_Switch(1, 1), -3);
  EXPECT_EQ(P.Furth(1), 0);
}

// The errors of the mode block, each with the message lines of its kind.
TEST_F(Phase_Block_Test, ModeBlockErrors) {
  const std::string atom = "O1 O 0.1 0.2 0.3 0.5 1.0 0 0 0 0", vec = "   1  O1   GM1+  0.1 0 0 1.0";
  struct Case {
    const char* name;
    std::vector<std::string> block;
    std::string expected;
  };
  const Case cases[] = {
      {"no vector", {"V_MODES 0"}, " Number of vector modes equal to ZERO !\n"},
      {"short vector list", {"V_MODES 2", vec, "A_MODES 1"}, ""},
      {"bad scalar count", {"V_MODES 1", vec, "O_MODES x"}, " Error reading he number of scalar modes     0\n"},
      {"short amplitude list", {"V_MODES 1", vec, "A_MODES 2", " A1 0.0 0.0"}, ""},
      // a mode naming an amplitude its kind does not have (it took another kind's, or none)
      {"vector beyond the amplitudes", {"V_MODES 2", vec, "   2  O1   GM1+  0.1 0 0 1.0", "A_MODES 1", " A1 0.0 0.0"},
       " The polarisation vector in line     8 names amplitude     2: the phase has     1 amplitudes of that kind\n"},
      {"vector of amplitude 0", {"V_MODES 1", "   0  O1   GM1+  0.1 0 0 1.0", "A_MODES 1", " A1 0.0 0.0"},
       " The polarisation vector in line     7 names amplitude     0: the phase has     1 amplitudes of that kind\n"},
      {"scalar function beyond the amplitudes",
       {"V_MODES 1", vec, "O_MODES 1", "   3  O1   GM1+  1.0", "A_MODES 1", " A1 0.0 0.0", "OA_MODES 2", " O1 0.0 0.0",
        " O2 0.0 0.0"},
       " The occupational basis function in line     9 names amplitude     3: the phase has     2 amplitudes of that kind\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = {"Phase", phase_line(1, 6, 0, 1), "P 1", atom, "  0 0 0 0 0"};
    lines.insert(lines.end(), c.block.begin(), c.block.end());
    read(lines, 1, true);
    EXPECT_NE(status(), 0);
    if (!c.expected.empty()) {
      EXPECT_EQ(messages(), c.expected);
    }
  }
  // A line that fails keeps the line reader's messages and adds which line it was.
  read({"Phase", phase_line(1, 6, 0, 1), "P 1", atom, "  0 0 0 0 0", "V_MODES 2", vec, "A_MODES 1"}, 1, true);
  EXPECT_NE(messages().find("Is the number of given polarisation vectors correct? Reading pol.vec. #      2\n"),
            std::string::npos)
      << messages();
  read({"Phase", phase_line(1, 6, 0, 1), "P 1", atom, "  0 0 0 0 0", "V_MODES 1", vec, "A_MODES 2", " A1 0.0 0.0"},
       1, true);
  EXPECT_NE(messages().find("Is the number of given amplitudes correct? Reading amplitude #      2\n"),
            std::string::npos)
      << messages();
  // A bound that does not read is 2.0, and given.
  read({"Phase", phase_line(1, 6, 0, 1), "P 1", atom, "  0 0 0 0 0", "V_MODES 1", vec, "A_MODES 1",
        "MAX_AMPLITUDE abc", " A1 0.0 0.0"},
       1, true);
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_TRUE(P.Max_Amplitude_Given(1));
  EXPECT_FLOAT_EQ(P.Max_Amplitude(1), 2.0f);
  // 1703 amplitudes fit; the next is refused after its line.
  for (int n : {1703, 1704}) {
    std::vector<std::string> lines = {"Phase", phase_line(1, 6, 0, 1), "P 1", atom, "  0 0 0 0 0", "V_MODES 1", vec,
                                      "A_MODES " + std::to_string(n)};
    for (int k = 1; k <= n; ++k) lines.push_back(" A 0.0 0.0");
    read(lines, 1, true);
    if (n == 1703) {
      ASSERT_EQ(status(), 0) << messages();
      EXPECT_EQ(P.Last_Named_Slot(1), 1800);
    } else {
      EXPECT_EQ(messages(), " Too many amplitudes ! Maximum number:   1703\n");
      EXPECT_EQ(zorl::Line_Reader_State.line_count, static_cast<int>(lines.size()));
    }
  }
}

// Mode phases after the first may not have more modes of a kind than the one before.
TEST_F(Phase_Block_Test, ModePhasesInOrderOfTheirModeCounts) {
  auto phase = [this](int nvec) {
    std::vector<std::string> lines = {"Phase", phase_line(1, 6, 0, 1), "P 1", "O1 O 0.1 0.2 0.3 0.5 1.0 0 0 0 0",
                                      "  0 0 0 0 0", "V_MODES " + std::to_string(nvec)};
    for (int k = 1; k <= nvec; ++k) lines.push_back("   1  O1   GM1+  0.1 0 0 1.0");
    lines.insert(lines.end(), {"A_MODES 1", " A1 0.0 0.0"});
    return lines;
  };
  RUN_ARRAYS.Nph = 2;
  read(phase(10), 1, true);
  ASSERT_EQ(status(), 0) << messages();
  P.Nat(1) = 1;
  read(phase(8), 2, true);
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_EQ(P.N_vector_modes(2), 8);
  read(phase(10), 1, true);
  ASSERT_EQ(status(), 0) << messages();
  read(phase(11), 2, true);
  EXPECT_EQ(status(), 100);
  EXPECT_EQ(messages(), " Allocation problem: The first phase must have the highest number of modes!\n"
                        " Change the order of phases in order to have N_vector_modes(Phase-1) > "
                        "N_vector_modes(Phase-n)\n");
}

// Superspace atoms, read for a phase whose header set Jbt 7: the lines each
// N_type and Max_Qcoeff take, and the harmonic slots.
TEST_F(Phase_Block_Test, SuperspaceAtomLines) {
  struct Case {
    int q, n_type;
    int lines;  // after the atom and code lines
  };
  const Case cases[] = {{2, 1, 6}, {-2, 1, 10}, {3, 0, 0}, {1, 3, 6}, {0, 2, 2}, {6, 1, 14}, {-3, -3, 14}};
  const std::string six = "  0.1 0.2 0.3 0.4 0.5 0.6";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.q) + " " + std::to_string(c.n_type));
    A.reset();
    P.reset();
    P.Jbt(1) = 7;
    std::vector<std::string> lines = {"Fe1 FE " + std::to_string(c.q) + " 0.1 0.2 0.3 0.5 1.0 " +
                                          std::to_string(c.n_type) + " 0",
                                      "  0 0 0 0 0"};
    for (int k = 0; k < c.lines; ++k) lines.push_back(k % 2 == 0 ? "   Word:" + six : six);
    Open_Control_File(lines);
    READ_ATOMS(1, 1);
    ASSERT_EQ(status(), 0) << messages();
    EXPECT_TRUE(at_marker());
    EXPECT_EQ(A.Mag(1), c.q);
    EXPECT_EQ(A.N_type(1), c.n_type);
  }
  // The last case: three moment harmonics from slot 21, then three displacement harmonics from 41.
  EXPECT_FLOAT_EQ(A.ATOM_PAR(1, 6), 0.1f);
  EXPECT_FLOAT_EQ(A.ATOM_PAR(1, 38), 0.6f);
  EXPECT_FLOAT_EQ(A.ATOM_PAR(1, 41), 0.1f);
  EXPECT_FLOAT_EQ(A.ATOM_CODE(1, 58), 0.6f);
  EXPECT_FLOAT_EQ(A.ATOM_PAR(1, 39), 0.0f);
  // Harmonics past six, or displacement harmonics that would overlap the moment slots, are refused.
  for (const char* q : {"7", "-4", "-7"}) {
    Open_Control_File({std::string("Fe1 FE ") + q + " 0.1 0.2 0.3 0.5 1.0 1 0", "  0 0 0 0 0"});
    READ_ATOMS(1, 1);
    EXPECT_EQ(status(), 100) << q;
    EXPECT_NE(messages().find(" Error in the number of harmonics for atom: Fe1, the maximum allowed"), std::string::npos);
  }
  // Checks: coordinates always, even in a layered phase; Occ below 0.
  P.LAYER_AXIS(1) = 1;
  Open_Control_File({"O1 O 0 1.3 0.2 0.3 0.5 -0.5 0 0", "  0 0 0 0 0"});
  rt::ConsoleCapture console;
  READ_ATOMS(1, 1);
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_EQ(console.out(), Message_Line(golden(12)) + "\n" + Message_Line(golden(10)) + "\n");
}

// Rigid-body atoms: the label tells the kind and the lines; internal
// coordinates converted to the system KIND asks for, radians to degrees.
TEST_F(Phase_Block_Test, RigidBodyAtomLines) {
  const std::string codes8 = "  0 0 0 0 0 0 0 0", six = "  0.01 0 0 0 0 0", seven = "  1 2 3 4 5 6 7";
  read({"Phase", phase_line(8, 4, 0, 1), "P 1",
        "O  O 0.1 0.2 0.3 0.5 1.0 1.6 0 0 0", codes8, six, six,           // plain, N_t 2
        "O0 O 0.1 0.2 0.3 0.5 1.0 -4.5 0 0 0", codes8, seven, seven, seven, seven,  // plain, N_t -5
        "Ow O 0.1 0.2 0.3 0.5 1.0 3.0 0 0 0", codes8,                     // plain, N_t 3
        "C1 C 0.1 0.2 0.3 0.5 1.0 0 0 0 0", codes8, "  2.0 90.0 0.0 0 0 0 0 0 1 -1", codes8,
        "H2 H 0 0 0 0.5 1.0 0 0 0 0", codes8, "  1.0 90.0 90.0", codes8,
        "N1 N 0.1 0.2 0.3 0.5 1.0 0 0 0 0", codes8, "  0.0 1.0 5.0 0 0 0 0 0 -1 -12", codes8,
        "C10 C 0 0 0 0.5 1.0 0 0 0 0", codes8, "  1.0 1.5708 3.1416", codes8,
        "S1 S 0.1 0.2 0.3 0.5 1.0 0 1.5708 3.1416 0", codes8, "  1.0 1.5708 3.1416 0 0 0 1.5708 0 -1 0", codes8},
       1, true);
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_TRUE(at_marker());
  EXPECT_EQ(A.N_t(1), 2);
  EXPECT_FLOAT_EQ(A.ATOM_PAR(1, 13), 0.01f);
  EXPECT_EQ(A.N_t(2), -5);
  EXPECT_EQ(A.N_t(3), 3);
  // KIND -1, DEG 1: spherical (2, 90, 0) stored as Cartesian (2, 0, 0), KIND 1; the member alike.
  EXPECT_NEAR(A.ATOM_PAR(4, 9), 2.0f, 1.0e-5f);
  EXPECT_NEAR(A.ATOM_PAR(4, 10), 0.0f, 1.0e-5f);
  EXPECT_EQ(A.Mag(4), 1);
  EXPECT_NEAR(A.ATOM_PAR(5, 10), 1.0f, 1.0e-5f);
  EXPECT_EQ(A.Mag(5), 1);
  // KIND -12, DEG -1: Cartesian (0, 1, 5) as cylindrical rho 1, phi 90 degrees, z 5; DEG stored as 1.
  EXPECT_NEAR(A.ATOM_PAR(6, 9), 1.0f, 1.0e-5f);
  EXPECT_NEAR(A.ATOM_PAR(6, 10), 90.0f, 1.0e-3f);
  EXPECT_NEAR(A.ATOM_PAR(6, 11), 5.0f, 1.0e-5f);
  EXPECT_EQ(A.Vek(6), 1);
  EXPECT_EQ(A.Mag(6), 2);
  // The member of that group takes its KIND and DEG: Cartesian (1, 1.5708, 3.1416) to cylindrical.
  EXPECT_NEAR(A.ATOM_PAR(7, 9), std::hypot(1.0f, 1.5708f), 1.0e-5f);
  EXPECT_NEAR(A.ATOM_PAR(7, 10), std::atan2(1.5708f, 1.0f) * 57.29578f, 1.0e-3f);
  // KIND 0, DEG -1: the angles in degrees, the head's THETA, PHI and CHI too.
  EXPECT_NEAR(A.ATOM_PAR(8, 10), 90.0f, 1.0e-2f);
  EXPECT_NEAR(A.ATOM_PAR(8, 11), 180.0f, 1.0e-2f);
  EXPECT_NEAR(A.ATOM_PAR(8, 7), 90.0f, 1.0e-2f);
  EXPECT_NEAR(A.ATOM_PAR(8, 15), 90.0f, 1.0e-2f);
  // A member before any head is refused.
  read({"Phase", phase_line(1, 4, 0, 1), "P 1", "C2 C 0 0 0 0.5 1.0 0 0 0 0", codes8, "  1 1 1", codes8}, 1, true);
  EXPECT_EQ(status(), 100);
  // So is a member whose connectivity is no atom number (the writer's
  // integer fields would turn it into another number).
  read({"Phase", phase_line(2, 4, 0, 1), "P 1", "C1 C 0.1 0.2 0.3 0.5 1.0 0 0 0 0", codes8,
        "  2.0 90.0 0.0 0 0 0 0 0 1 -1", codes8, "H2 H 0 0 0 0.5 1.0 1 123456789012.5 0 0", codes8, "  1.0 90.0 90.0", codes8},
       1, true);
  EXPECT_EQ(status(), 100);
  EXPECT_NE(messages().find("The connectivity of the rigid-group atom H2 is not an atom number:"), std::string::npos)
      << messages();
}

TEST_F(Phase_Block_Test, MagneticAtomLines) {
  read({"Phase", phase_line(1, 1, 1, 1), "P 1", "   1   1   1   0", "  1 0 0 0.0 0 1 0 0.0 0 0 1 0.0",
        "Mn1 MMN2 1 2 0.0 0.0 0.0 0.5 1.0 2.0 15.0 0.0", "  0 0 0 0 0 0 0 0", "  0.1 0.2 0.3 0.6 0.0 0.0 0.25",
        "  0 0 0 0 0 0 91.0"},
       1, true);
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_TRUE(at_marker());
  EXPECT_EQ(A.Vek(1), 0);  // Nvk 0
  EXPECT_EQ(A.N_t(1), 1);
  EXPECT_FLOAT_EQ(A.ATOM_PAR(1, 12), 0.25f);
  EXPECT_FLOAT_EQ(A.ATOM_PAR(1, 13), 0.6f);
  EXPECT_FLOAT_EQ(A.ATOM_CODE(1, 12), 91.0f);
  EXPECT_NE(output_.find("magnetic moment component of atom Mn1    exceeds 14 muB!"), std::string::npos);
  EXPECT_NE(output_.find("anisotropic Beta of atom Mn1    exceeds 0.5!"), std::string::npos);
}

TEST_F(Phase_Block_Test, AtomCapacityAndTransformation) {
  P.Nat(1) = 830;
  RUN_ARRAYS.Nph = 2;
  read({"Phase", phase_line(1, 0, 0, 1), "P 1", "O1 O 0 0 0 0 1 0 0 0 0", "  0 0 0 0 0"}, 2, true);
  EXPECT_EQ(status(), 100);
  EXPECT_NE(messages().find("limited to: 830"), std::string::npos) << messages();
  // A Nat at the integer limit after the atoms of phase 1: refused, where the
  // sum with the atoms before it overflowed.
  P.Nat(1) = 2;
  Open_Control_File({"O1 O 0 0 0 0 1 0 0 0 0", "  0 0 0 0 0"});
  READ_ATOMS(2, 2147483647);
  EXPECT_EQ(status(), 100);
  EXPECT_NE(messages().find("limited to: 830"), std::string::npos) << messages();

  P.reset();
  read({"Phase", phase_line(0, 0, 0, 1, 0, 0, 0, 1), "   0   2   0   0   0   0 0.0 0.0 0.0 0.0   0   0   0   0",
        "P 1", "  0 1 0 0.5", "  1 0 0 0", "  0 0 1 0"},
       1, true);
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_TRUE(at_marker());
  EXPECT_FLOAT_EQ(P.CELL_TRANSFORM(1, 2, 1), 1.0f);
  EXPECT_FLOAT_EQ(P.CELL_ORIGIN(1, 1), 0.5f);
}

// Soft constraints of phase 2, after 5 atoms of phase 1.
TEST_F(Phase_Block_Test, SoftConstraintsBindAtomsOfThePhase) {
  P.Nat(1) = 5;
  RUN_ARRAYS.Nph = 2;
  read({"Phase", phase_line(3, 0, 0, 1, 2, 1), "P 1", "A1 O 0 0 0 0 1 0 0 0 0", "  0 0 0 0 0",
        "B2 O 0 0 0 0 1 0 0 0 0", "  0 0 0 0 0", "C3 O 0 0 0 0 1 0 0 0 0", "  0 0 0 0 0",
        "! Soft distance constraints:", "A1 C3 1 0 0 0 2.5 0.0", "A1 X9 -2 0.5 0 0 2.0 0.01",
        "! Soft angle constraints:", "A1 B2 C3 1 1 0 0 0 0 0 0 109.5 0.0"},
       2, true);
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_TRUE(at_marker());
  EXPECT_EQ(P.DIST_ATOMS(1, 1, 2), 6);
  EXPECT_EQ(P.DIST_ATOMS(2, 1, 2), 8);
  EXPECT_FLOAT_EQ(P.DIST_VALUE(2, 1, 2), 1.0e-5f);
  EXPECT_EQ(P.DIST_ATOMS(1, 2, 2), 6);
  EXPECT_EQ(P.DIST_ATOMS(2, 2, 2), 0);  // misspelt
  EXPECT_EQ(P.DIST_ROT(2, 2), -2);
  EXPECT_EQ(P.ANGLE_ATOMS(3, 1, 2), 8);
  EXPECT_FLOAT_EQ(P.ANGLE_VALUE(2, 1, 2), 1.0e-4f);
  read({"Phase", phase_line(0, 0, 0, 1, 0, 1), "P 1", "ABCDE B2 C3 1 1 0 0 0 0 0 0 109.5 0.0"}, 1, true);
  EXPECT_NE(status(), 0);
}

}  // namespace
}  // namespace brovenix::testing

namespace brovenix::testing {
namespace {

TEST(Atom_Label_Tests, DigitsOfTheLabel) {
  struct Case {
    const char* label;
    bool unnumbered, first;
  };
  const Case cases[] = {
      {"      ", true, false}, {"O     ", true, false},  {"Fe    ", true, false}, {"O1    ", false, true},
      {"Fe1   ", false, true}, {"O10   ", false, false}, {"O12   ", false, false}, {"Fe11  ", false, false},
      {"O2    ", false, false}, {"O0    ", true, false}, {"O01   ", false, true},  {"Fe01  ", false, false},
      {"O1a   ", false, false}, {"Mn1,2 ", false, true}, {"11    ", false, true},  {"C_1   ", false, true},
      {"Cu_1  ", false, false}, {"O1            ", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UNNUMBERED_LABEL(c.label), c.unnumbered) << "'" << c.label << "'";
    EXPECT_EQ(FIRST_NUMBERED_LABEL(c.label), c.first) << "'" << c.label << "'";
  }
}

}  // namespace
}  // namespace brovenix::testing
