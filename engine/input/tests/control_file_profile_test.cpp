// The profile block of a phase: the lines each model consumes (a sentinel
// line follows every block), the reader's own rules on the values and codes,
// the block's closing, special reflections and propagation vectors.
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/input/control_file_lines.h"
#include "engine/input/control_file_phase.h"
#include "engine/input/control_file_writer.h"
#include "engine/input/tests/control_file_test_support.h"
#include "engine/input/tests/input_test_support.h"
#include "engine/structure_factors/superspace_phase_records.h"
#include "runtime/console.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix::testing {
namespace {

using Lines = std::vector<std::string>;

class Profile_Block_Test : public Codes_Folder_Test {
 protected:
  void SetUp() override {
    Codes_Folder_Test::SetUp();
    zorl::reset_symmetry_module();
    Special_Reflection_Table.reset();
    PATTERN_SETTINGS.Single_Pattern_Layout = true;
    RUN_ARRAYS.NPATT = 1;
    RUN_ARRAYS.Nph = 2;
    for (int ph = 1; ph <= 2; ++ph) {
      P.Jbt(ph) = 0;
      P.Laue(ph) = 14;
      Q.Phase_Contribution(ph, 1) = 1;
      Q.Npr(ph, 1) = 5;
      Q.Irf(ph, 1) = 0;
    }
  }
  void TearDown() override {
    Special_Reflection_Table.reset();
    Codes_Folder_Test::TearDown();
  }
  // The lines of a powder block with the given strain and size models, then extra lines.
  static Lines block(int strain_model = 0, int size_model = 0, const Lines& extra = {},
                     const std::string& cell = "  4.0 4.0 4.0 90.0 90.0 90.0", const std::string& widths = "0.01") {
    Lines l = {"!  Scale  Shape1  Bov  Str1  Str2  Str3  Strain-Model",
               "  1.0 0.5 0.0 0.0 0.0 0.0 " + std::to_string(strain_model),
               "  11.0 0.0 0.0 0.0 0.0 0.0",
               "  " + widths + " 0.0 0.0 0.0 0.0 0.0 0.0 " + std::to_string(size_model),
               "  0.0 0.0 0.0 0.0 0.0 0.0 0.0",
               cell,
               "  0.0 0.0 0.0 0.0 0.0 0.0",
               "!  Pref1  Pref2  Asy1  Asy2  Asy3  Asy4",
               "  0.0 0.0 0.0 0.0 0.0 0.0",
               "  0.0 0.0 0.0 0.0 0.0 0.0"};
    l.insert(l.end(), extra.begin(), extra.end());
    return l;
  }
  void read(const Lines& lines, int32_t phase = 1) {
    Open_Control_File(lines);
    READ_PHASE_PROFILE(phase);
  }
  static int status() { return zorl::Line_Reader_State.status; }
  static std::string messages() { return Reader_Messages(); }
  static bool at_marker() { return Next_Line_Is_Marker(); }
  static std::string golden(int k) { return Golden_Line("profile_messages.txt", k); }
  float& v(int slot, int ph = 1) { return Q.PHASE_PAR(ph, slot, 1); }
  float& c(int slot, int ph = 1) { return Q.PHASE_CODE(ph, slot, 1); }
  PHASE_SETTINGS_Type& P = PHASE_SETTINGS;
  PHASE_PATTERN_PARAMETERS_Type& Q = PHASE_PATTERN_PARAMETERS;
};

Lines numbered(int count, const std::string& line) { return Lines(static_cast<size_t>(count), line); }

// Size and strain lines by Str, Size-Model and Strain-Model.
TEST_F(Profile_Block_Test, SizeAndStrainLinesByModel) {
  struct Case {
    int str, size, strain, npr, lines;
  };
  const Case cases[] = {
      {0, 0, 0, 7, 0},  {1, 0, 13, 5, 2}, {4, 0, 1, 5, 4},  {1, 0, 1, 5, 6},   {-1, 0, 3, 5, 4}, {0, -3, 0, 5, 3},
      {0, 30, 0, 5, 2}, {0, 0, 7, 5, 1},  {1, 0, 7, 5, 2},  {1, 0, 13, 7, 3},  {0, 15, 0, 5, 4}, {0, 17, 0, 5, 2},
      {3, 0, 0, 5, 6},  {1, 0, 0, 5, 4},  {2, 0, 0, 5, 2},  {0, 0, 9, 5, 2},   {4, 0, 4, 5, 4},  {1, 0, 4, 5, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.str) + " " + std::to_string(k.size) + " " + std::to_string(k.strain) + " " +
                 std::to_string(k.npr));
    P.Str(1) = k.str;
    Q.Npr(1, 1) = k.npr;
    read(block(k.strain, k.size, numbered(k.lines, "  1 2 0 0 0 0 0 0 0 0")));
    ASSERT_EQ(status(), 0) << messages();
    EXPECT_TRUE(at_marker());
  }
  // Strain-Model 13 with a line of two numbers: zeros after them.
  P.Str(1) = 1;
  Q.Npr(1, 1) = 5;
  read(block(13, 0, {"  0.3 0.4", "  0 0"}));
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_FLOAT_EQ(v(19), 0.4f);
  EXPECT_FLOAT_EQ(v(20), 0.0f);
  // Selective size: a condition with three zero reals is counted.
  P.Str(1) = 0;
  read(block(0, -2, {"  1 0 0 0.0 0.0 0.0 1.0 1.0 0.5 31.0", "  0 0 1 1.0 0.0 0.0 1.0 1.0 0.7 0.0"}));
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_EQ(P.N_SIZE_COND(1), 1);
  EXPECT_FLOAT_EQ(v(52), 0.7f);
  EXPECT_FLOAT_EQ(c(51), 31.0f);
}

// Peak-shift lines by ModS (Sol 1).
TEST_F(Profile_Block_Test, ShiftLinesByModel) {
  P.Sol(1) = 1;
  struct Case {
    int mods, lines;
  };
  for (const Case& k : std::vector<Case>{{0, 0}, {2, 0}, {50, 0}, {115, 0}, {1, 1}, {-10, 10}, {113, 4}, {101, 8},
                                          {-102, 6}, {108, 4}}) {
    SCOPED_TRACE(k.mods);
    Lines extra = {"  0.1 0.2 0.3 " + std::to_string(k.mods), "  0 0 0"};
    const Lines more = numbered(k.lines, "  1 0 0 0 0 0.25 0.0");
    extra.insert(extra.end(), more.begin(), more.end());
    read(block(0, 0, extra));
    ASSERT_EQ(status(), 0) << messages();
    EXPECT_TRUE(at_marker());
  }
  EXPECT_FLOAT_EQ(v(39), 0.2f);
  read(block(0, 0, {"  0.1 0.2 0.3 -11", "  0 0 0"}));
  EXPECT_EQ(status(), 100);
  EXPECT_EQ(messages(), golden(1));
}

TEST_F(Profile_Block_Test, ScaleAndWidthRules) {
  // Npr 5: Shape1 raised to 1.0E-5; Npr below 4: the codes of 17 to 20 are 0.
  Q.Npr(1, 1) = 5;
  Lines l = block();
  l[1] = "  1.0 -1.0 0.0 0.0 0.0 0.0 0";
  read(l);
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_FLOAT_EQ(v(17), 1.0e-5f);
  Q.Npr(1, 1) = 2;
  l[1] = "  1.0 0.5 0.0 0.1 0.2 0.3 0";
  l[2] = "  11.0 21.0 0.0 31.0 41.0 51.0";
  read(l);
  ASSERT_EQ(status(), 0) << messages();
  for (int s = 17; s <= 20; ++s) EXPECT_EQ(c(s), 0.0f) << s;
  EXPECT_FLOAT_EQ(v(20), 0.3f);
  EXPECT_FLOAT_EQ(c(1), 11.0f);
  // Zero widths without a resolution file.
  read(block(0, 0, {}, "  4.0 4.0 4.0 90.0 90.0 90.0", "0.0"));
  EXPECT_EQ(status(), 100);
  EXPECT_EQ(messages(), golden(2) + golden(3));
  PATTERN_SETTINGS.Res(1) = 1;
  read(block(0, 0, {}, "  4.0 4.0 4.0 90.0 90.0 90.0", "0.0"));
  EXPECT_EQ(status(), 0) << messages();
}

TEST_F(Profile_Block_Test, PreferredOrientationByNor) {
  struct Case {
    int nor;
    const char* pref;
    const char* code;
    float expected;
  };
  for (const Case& k : std::vector<Case>{{0, "1.0", "0.0", 0.0f}, {0, "0.5", "0.0", 0.5f}, {0, "1.2", "0.0", 1.2f},
                                          {0, "1.0", "11.0", 1.0f}, {0, "0.3", "0.0", 0.3f},
                                          {1, "0.0", "0.0", 1.0f}}) {
    PATTERN_SETTINGS.Nor(1) = k.nor;
    Lines l = block();
    l[8] = std::string("  ") + k.pref + " 0 0 0 0 0";
    l[9] = std::string("  ") + k.code + " 0 0 0 0 0";
    read(l);
    ASSERT_EQ(status(), 0) << messages();
    EXPECT_FLOAT_EQ(v(12), k.expected) << k.nor << " " << k.pref << " " << k.code;
  }
  PATTERN_SETTINGS.Nor(1) = 3;
  read(block(0, 0, {"  5 0", "  1 0 0 0.0 0.0 0.2 21.0", "  0 1 0 1.1 0.0 0.2 31.0", "  0 0 1 1.2 0.0 0.2 41.0",
                    "  1 1 0 1.3 0.0 0.2 51.0", "  1 1 1 1.4 0.0 0.2 61.0"}));
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_TRUE(at_marker());
  EXPECT_EQ(P.N_Int_steps(1, 1), 20);
  EXPECT_FLOAT_EQ(v(85), 1.0f);  // MD-r 0 of axis 1
  EXPECT_FLOAT_EQ(c(88), 31.0f);
  EXPECT_FLOAT_EQ(c(94), 0.0f);  // the last fraction's code
  EXPECT_NEAR(Q.PREF_ORIENT(1, 4, 5, 1), 3.0f / 16.0f, 1.0e-6f);  // (1 1 1) in a cube of 4
  PATTERN_SETTINGS.Nor(1) = 2;
  read(block(0, 0, {"  6 0"}));
  EXPECT_EQ(status(), -2);
  EXPECT_EQ(messages(), golden(4));
}

TEST_F(Profile_Block_Test, VaryAndFixKeywords) {
  PATTERN_SETTINGS.VARY_LINE(1) = "VARY Scale_Factors Cells Ysize";
  PATTERN_SETTINGS.FIX_LINE(1) = "FIX Boveralls";
  Lines l = block();
  l[2] = "  21.0 0.0 1.0 0.0 0.0 0.0";
  read(l);
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_FLOAT_EQ(c(1), 21.0f);  // kept
  EXPECT_FLOAT_EQ(c(2), 0.0f);
  EXPECT_FLOAT_EQ(c(16), 1.0f);
  EXPECT_FLOAT_EQ(c(6), 0.0f);  // Cells on VARY needs Aut
  PATTERN_SETTINGS.Aut_Flag = true;
  PATTERN_SETTINGS.Uni(1) = 0;
  read(l);
  EXPECT_FLOAT_EQ(c(6), 1.0f);
  PATTERN_SETTINGS.FIX_LINE(1) = "FIX Cells";
  read(l);
  EXPECT_FLOAT_EQ(c(6), 0.0f);
}

TEST_F(Profile_Block_Test, ClosingGivesTheReciprocalMetric) {
  // Cubic cell: A = B = C = 1/a^2, the cross terms 0; the cell info of pattern 1.
  read(block(0, 0, {}, "  5.6402 5.6402 5.6402 90.0 90.0 90.0  # NaCl at room temperature"));
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_NEAR(v(6), 0.0314348f, 1.0e-7f);
  EXPECT_NEAR(v(8), 0.0314348f, 1.0e-7f);
  EXPECT_NEAR(v(9), 0.0f, 1.0e-9f);
  EXPECT_EQ(rt::trim(P.CELL_INFO_TEXT(1)), "# NaCl at room temperature");
  // A cell length outside its range stops the reading with the cell line.
  read(block(0, 0, {}, "  0.0 4.0 4.0 90.0 90.0 90.0"));
  EXPECT_EQ(status(), 100);
  EXPECT_NE(messages().find("in line     6"), std::string::npos) << messages();
  // A magnetic triclinic phase with a hexagonal cell and refined gamma turns hexagonal.
  P.Jbt(1) = 1;
  P.Laue(1) = 1;
  Lines l = block(0, 0, {}, "  4.0 4.0 6.0 90.0 90.0 120.0");
  l[6] = "  0 0 0 0 0 1.0";
  read(l);
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_EQ(P.Laue(1), 10);
}

TEST_F(Profile_Block_Test, CellFromTheReflectionFile) {
  P.Jbt(1) = 3;
  P.HKL_PHASE(1) = 2;
  P.HKL_FILE(1, 1) = rt::fit("phase.hkl", 512);
  for (const auto& [file_cell, expected] : std::vector<std::pair<std::string, float>>{
           {"4.9 4.0 4.0 90.0 90.0 92.0", 4.0f}, {"4.5 4.0 4.0 90.0 90.0 94.0", 4.5f}}) {
    std::ofstream("phase.hkl") << "Phase No.: 1\nCELL: 9 9 9 90 90 90\nPhase No.: 2\nCELL: " << file_cell << "\n";
    read(block());
    ASSERT_EQ(status(), 0) << messages();
    EXPECT_FLOAT_EQ(Q.CELL_PAR(1, 1, 1), expected) << file_cell;
  }
}

TEST_F(Profile_Block_Test, SpecialReflectionsFollowThoseOfEarlierPhases) {
  Q.Nsp_Ref(1, 1) = 3;
  Q.Nsp_Ref(2, 1) = 2;
  const std::string r = "  1 1 1 0  0.1 11.0 0.2 0.0 0.3 0.0 0.4 0.0 0.5 0.0";
  read(block(0, 0, numbered(3, r)), 1);
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_TRUE(at_marker());
  P.Nvk(2) = 1;  // the second phase's last reflection is H + its vector
  read(block(0, 0, {r, "  2 0 0 1  0.6 0.0 0.7 0.0 0.8 0.0 0.9 0.0 1.0 0.0", "  0.0 0.0 0.5", "  0 0 0"}), 2);
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_TRUE(at_marker());
  EXPECT_FLOAT_EQ(v(97 + 16, 2), 0.1f);  // the second phase's first reflection
  EXPECT_FLOAT_EQ(c(97 + 16, 2), 11.0f);
  EXPECT_FLOAT_EQ(v(97 + 25, 2), 1.0f);
  EXPECT_EQ(Special_Reflection_Table.Rows, 200);
  EXPECT_EQ(Special_Reflection_Table.Index[Special_Reflection_Table.at(4, 2, 2, 1)], 1);
}

TEST_F(Profile_Block_Test, PropagationVectorsAndChirality) {
  P.Jbt(1) = 1;
  P.PHASE_SPG(1).Lattice_Letter = "P";
  P.Nvk(1) = 1;
  // k equivalent to -k: no look-ahead; Irf 0 becomes -1.
  read(block(0, 0, {"  0.0 0.0 0.5", "  0 0 0"}));
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_TRUE(at_marker());
  EXPECT_EQ(Q.Irf(1, 1), -1);
  // Not equivalent, Nvk given as -1: the chiral line when the marker comment follows.
  P.K_Augmented(1) = "Y";
  read(block(0, 0, {"  0.1 0.0 0.0", "  0 0 0", "! Chiral fraction + code", "  0.6 71.0"}));
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_TRUE(at_marker());
  EXPECT_FLOAT_EQ(v(39), 0.6f);
  EXPECT_FLOAT_EQ(c(39), 71.0f);
  read(block(0, 0, {"  0.1 0.0 0.0", "  0 0 0"}));
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_TRUE(at_marker());  // the look-ahead line is read again
  P.K_Augmented(1) = "N";
  read(block(0, 0, {"  0.1 0.0 0.0", "  0 0 0"}));
  EXPECT_EQ(status(), -2);
  EXPECT_EQ(messages(), golden(5));
  // A nuclear phase with two vectors keeps Irf.
  P.Jbt(1) = 0;
  P.Nvk(1) = 2;
  Q.Irf(1, 1) = 0;
  read(block(0, 0, {"  0.1 0 0", "  0 0 0", "  0 0.2 0", "  0 0 0"}));
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_TRUE(at_marker());
  EXPECT_FLOAT_EQ(P.PVK(2, 2, 1), 0.2f);
  EXPECT_EQ(Q.Irf(1, 1), 0);
}

// Modulation vectors of a superspace phase: vector lines with harmonics and
// limits, the Q coefficients from the command lines, all in the phase's record.
TEST_F(Profile_Block_Test, ModulationVectorsOfSuperspacePhase) {
  Superspace_Phase_Store.reset();
  P.Jbt(1) = 7;
  P.SUPERSPACE_PHASE(1) = true;
  P.Nvk(1) = 2;
  auto commands = [&](const Lines& lines) {
    P.N_CMD_LINES(1) = static_cast<int32_t>(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) P.CMD_LINES(static_cast<int32_t>(i + 1), 1) = lines[i];
  };
  const Lines vectors = {"  0.0 0.0 0.31 2 0.45  <-- Propagation Vector, nharm, sintl_lim ", "  0 0 11.0 0 0",
                         "  0.5 0.0 0.0 1 0.6", "  0 0 0 0 0"};
  commands({"SSG_STRFAC", "N_QC 2", "Q_COEFF", "1 0", "0 1"});
  read(block(0, 0, vectors));
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_TRUE(at_marker());
  const KVECT_INFO_TYPE& k = Superspace_Phase_Store.Kinfo[0];
  ASSERT_EQ(P.PHASE_KVECT(1), &k);
  ASSERT_EQ(k.N_Kv, 2);
  ASSERT_EQ(k.N_Qc, 2);
  EXPECT_EQ(k.Q_Coeff(1, 1), 1);
  EXPECT_EQ(k.Q_Coeff(2, 1), 0);
  EXPECT_EQ(k.Q_Coeff(1, 2), 0);
  EXPECT_EQ(k.Q_Coeff(2, 2), 1);
  EXPECT_FLOAT_EQ(k.Kv(3, 1), 0.31f);
  EXPECT_FLOAT_EQ(k.Kv(1, 2), 0.5f);
  EXPECT_EQ(k.Nharm(1), 2);
  EXPECT_EQ(k.Nharm(2), 1);
  EXPECT_FLOAT_EQ(k.Sintl_Max(1), 0.45f);
  EXPECT_FLOAT_EQ(P.PVK_CODE(3, 1, 1), 11.0f);
  EXPECT_EQ(Q.Irf(1, 1), 0);  // no magnetic Irf adjustment for superspace phases

  // "n_qc=" and a column per line: the second column (-1, 2) lands in column 2.
  commands({"n_qc=2", "q_coeff", "1 1", "-1 2"});
  read(block(0, 0, vectors));
  ASSERT_EQ(status(), 0) << messages();
  EXPECT_EQ(k.Q_Coeff(1, 2), -1);
  EXPECT_EQ(k.Q_Coeff(2, 2), 2);

  // Missing count, missing or short coefficient lines, unreadable coefficients: clear errors.
  const Lines bad[] = {{"SSG_STRFAC"}, {"N_QC 2"}, {"N_QC 2", "Q_COEFF", "1 0"}, {"N_QC 1", "Q_COEFF", "1 x"}};
  for (const Lines& c : bad) {
    commands(c);
    read(block(0, 0, vectors));
    EXPECT_NE(status(), 0) << c.back();
    EXPECT_NE(messages().find("superspace phase"), std::string::npos) << messages();
  }
}

// Special reflections of a superspace phase carry h, k, l and one satellite
// index per modulation vector; the writer gives each phase kind its own
// columns (and the Uni 1 rows their own first pair), and what it writes
// reads back to the same indices, values and codes.
TEST_F(Profile_Block_Test, SpecialReflectionsOfSuperspacePhases) {
  Superspace_Phase_Store.reset();
  P.Jbt(1) = 7;
  P.SUPERSPACE_PHASE(1) = true;
  P.Nvk(1) = 2;
  P.N_CMD_LINES(1) = 1;
  P.CMD_LINES(1, 1) = "N_QC 0";
  P.Last_Named_Slot(1) = P.Last_Named_Slot(2) = 97;
  Q.Nsp_Ref(1, 1) = 2;
  Q.Nsp_Ref(2, 1) = 1;
  const Lines vectors = {"  0.0 0.0 0.3 1 0.5", "  0 0 0 0 0", "  0.3 0.0 0.0 1 0.5", "  0 0 0 0 0"};
  const Lines superspace = {"  1 0 0 1 -1  0.1 11.0 0.2 0.0 0.3 0.0 0.4 0.0 0.5 0.0",
                            "  0 0 2 0 1  1.5 0.0 0.7 0.0 0.8 21.0 0.9 0.0 12.5 0.0"};
  const Lines ordinary = {"  1 1 1 0  0.6 0.0 0.7 0.0 0.8 0.0 0.9 31.0 1.0 0.0"};
  const auto read_both = [&](const Lines& rows1, const Lines& rows2) {
    Special_Reflection_Table.reset();
    Lines with_vectors = rows1;
    with_vectors.insert(with_vectors.end(), vectors.begin(), vectors.end());
    read(block(0, 0, with_vectors), 1);
    ASSERT_EQ(status(), 0) << messages();
    EXPECT_TRUE(at_marker());
    read(block(0, 0, rows2), 2);
    ASSERT_EQ(status(), 0) << messages();
    EXPECT_TRUE(at_marker());
  };
  read_both(superspace, ordinary);
  if (HasFatalFailure()) return;
  const Special_Reflection_Table_Type& t = Special_Reflection_Table;
  const auto row = [&t](int32_t j, int32_t phase) {
    const int32_t* c = &t.Index[t.at(1, j, phase, 1)];
    return std::vector<int32_t>(c, c + Special_Reflection_Table_Type::Columns);
  };
  EXPECT_EQ(row(1, 1), (std::vector<int32_t>{1, 0, 0, 1, -1, 0}));
  EXPECT_EQ(row(2, 1), (std::vector<int32_t>{0, 0, 2, 0, 1, 0}));
  EXPECT_EQ(row(1, 2), (std::vector<int32_t>{1, 1, 1, 0, 0, 0}));
  EXPECT_FLOAT_EQ(v(98), 0.1f);
  EXPECT_FLOAT_EQ(c(98), 11.0f);
  EXPECT_FLOAT_EQ(v(107), 12.5f);
  EXPECT_FLOAT_EQ(c(111, 2), 31.0f);  // phase 2 after the ten slots of phase 1's reflections

  const auto written = [](int32_t uni) {
    PATTERN_SETTINGS.Uni(1) = uni;
    rt::open(30, rt::Open{.file = "special.txt", .status = rt::Status::Replace});
    Write_Pcr_Special_Reflections(30, 1, 1);
    Write_Pcr_Special_Reflections(30, 2, 1);
    rt::close(30);
    return Read_File("special.txt");
  };
  const std::string pairs1 = "     0.20000       0.000     0.30000       0.000     0.40000       0.000     0.50000       0.000\n",
                    pairs2 = "     0.70000       0.000     0.80000      21.000     0.90000       0.000    12.50000       0.000\n",
                    pairs3 = "     0.70000       0.000     0.80000       0.000     0.90000      31.000     1.00000       0.000\n";
  const std::string head = "! Special reflections: \n";
  const std::string columns = "       D-HG^2  Cod_D-HG^2      D-HL      Cod_D-HL      Shift    Cod_Shift    "
                              "Del_U/sig1      Code     Del_Y/gam2     Code\n";
  const std::string cw = written(0);
  EXPECT_EQ(cw, head + "!  h   k   l   m   n" + columns +
                    "   1   0   0   1  -1  0.10000          11.000" + pairs1 +
                    "   0   0   2   0   1   1.5000           0.000" + pairs2 +
                    head + "!  h   k   l  nvk" + columns +
                    "   1   1   1    0  0.60000           0.000" + pairs3);
  EXPECT_EQ(written(1), head + "!  h   k   l   m   n" + columns +
                            "   1   0   0   1  -1        0.100      11.000" + pairs1 +
                            "   0   0   2   0   1        1.500       0.000" + pairs2 +
                            head + "!  h   k   l  nvk" + columns +
                            "   1   1   1    0       0.600       0.000" + pairs3);

  // The constant-wavelength text read back in place of the lines given.
  PATTERN_SETTINGS.Uni(1) = 0;
  Lines lines1, lines2;
  {
    std::istringstream in(cw);
    std::string l;
    int32_t heads = 0;
    while (std::getline(in, l)) {
      heads += l == "! Special reflections: " ? 1 : 0;
      (heads == 1 ? lines1 : lines2).push_back(l);
    }
  }
  const std::vector<int32_t> r11 = row(1, 1), r21 = row(2, 1), r12 = row(1, 2);
  std::vector<float> values;
  for (int32_t s = 98; s <= 112; ++s) values.insert(values.end(), {v(s, s <= 107 ? 1 : 2), c(s, s <= 107 ? 1 : 2)});
  for (int32_t s = 98; s <= 112; ++s) v(s, s <= 107 ? 1 : 2) = c(s, s <= 107 ? 1 : 2) = 0.0f;
  read_both(lines1, lines2);
  if (HasFatalFailure()) return;
  EXPECT_EQ(row(1, 1), r11);
  EXPECT_EQ(row(2, 1), r21);
  EXPECT_EQ(row(1, 2), r12);
  std::vector<float> again;
  for (int32_t s = 98; s <= 112; ++s) again.insert(again.end(), {v(s, s <= 107 ? 1 : 2), c(s, s <= 107 ? 1 : 2)});
  EXPECT_EQ(again, values);

  // More than three modulation vectors have no layout: refused, naming the phase.
  P.Nvk(1) = 4;
  Special_Reflection_Table.reset();
  read(block(0, 0, superspace), 1);
  EXPECT_EQ(status(), 100);
  EXPECT_EQ(messages(), " Special reflections of a superspace phase need 1 to 3 modulation vectors. Phase 1 has  4\n");
  Superspace_Phase_Store.reset();
}

}  // namespace
}  // namespace brovenix::testing
