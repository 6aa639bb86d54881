// Initial values of a problem and the phase initialisation of cells.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/tests/input_test_support.h"
#include "engine/run/job_names.h"
#include "engine/structure_factors/form_factor_fit.h"
#include "runtime/text.h"

namespace brovenix::testing {
namespace {

using Init_Values_Test = Codes_Test;

// Checks a first INIT_VALUES call. Settings that hold for all patterns are sampled at patterns 1,
// 2 and 80, which catches a default loop that stops at the first pattern or runs to the current
// pattern count. Settings preset for one pattern or phase only are also read at a neighbour, where
// zero is expected.
TEST_F(Init_Values_Test, DefaultsOfAFreshProblem) {
  INIT_VALUES();
  const PATTERN_SETTINGS_Type& S = PATTERN_SETTINGS;
  EXPECT_EQ(RUN_ARRAYS.Nph, 1);
  EXPECT_EQ(S.Pcr, 1);
  EXPECT_EQ(S.NCY, 1);
  EXPECT_FLOAT_EQ(S.Eps, 0.1f);
  for (float r : {S.R_at, S.R_an, S.R_pr, S.R_gl}) EXPECT_FLOAT_EQ(r, 1.0f);
  EXPECT_EQ(S.Pattern_To_Plot, 1);
  for (int n : {1, 2, 80}) {
    EXPECT_EQ(S.Job(n), 2);
    EXPECT_EQ(S.Npr(n), 7);
    EXPECT_EQ(S.Ioc(n), 1);
    EXPECT_EQ(S.Prf(n), 1);
    EXPECT_EQ(S.Iabscor(n), 2);
    EXPECT_FLOAT_EQ(S.Thmin(n), 1.0f);
    EXPECT_FLOAT_EQ(S.Step(n), 0.02f);
    EXPECT_FLOAT_EQ(S.Thmax(n), 150.0f);
    EXPECT_FLOAT_EQ(S.Cthm(n), 0.91f);
    EXPECT_FLOAT_EQ(S.Bkpos(n), 40.0f);
    EXPECT_FLOAT_EQ(S.Wdt(n), 8.0f);
    EXPECT_FLOAT_EQ(S.Cnorm(n), 1.0f);
    EXPECT_FLOAT_EQ(S.TOF_CORR_Y(150, n), 1.0f);
    EXPECT_EQ(S.Nba_Sign(n), 0);
  }
  // Only pattern 1 gets wavelengths and a ratio. The zeros at pattern 2 show that these presets do
  // not spread like the ones in the loop above.
  EXPECT_FLOAT_EQ(S.Lambda1(1), 1.54056f);
  EXPECT_FLOAT_EQ(S.Lambda2(1), 1.54439f);
  EXPECT_FLOAT_EQ(S.Ratio(1), 0.5f);
  EXPECT_FLOAT_EQ(S.Lambda1(2), 0.0f);
  EXPECT_FLOAT_EQ(S.Ratio(2), 0.0f);
  const PHASE_PATTERN_PARAMETERS_Type& P = PHASE_PATTERN_PARAMETERS;
  EXPECT_EQ(P.Jtyp(1, 1), 2);
  EXPECT_EQ(P.Jtyp(2, 1), 0);
  EXPECT_EQ(P.Jtyp(1, 2), 0);
  // Indices run phase, slot, pattern. The last two reads in this group change the pattern and then
  // the phase, so both must lie outside the preset profile values.
  EXPECT_FLOAT_EQ(P.PHASE_PAR(1, 1, 1), 0.001f);
  EXPECT_FLOAT_EQ(P.PHASE_PAR(1, 3, 1), 0.004133f);
  EXPECT_FLOAT_EQ(P.PHASE_PAR(1, 4, 1), -0.007618f);
  EXPECT_FLOAT_EQ(P.PHASE_PAR(1, 5, 1), 0.006255f);
  EXPECT_FLOAT_EQ(P.PHASE_PAR(1, 15, 1), 0.018961f);
  EXPECT_FLOAT_EQ(P.PHASE_PAR(1, 1, 2), 0.0f);
  EXPECT_FLOAT_EQ(P.PHASE_PAR(2, 1, 1), 0.0f);
  // Unlike the profile values above, these defaults hold for every sampled phase, so phase 16 must
  // match phase 1 although Nph is 1.
  for (int p : {1, 16}) {
    EXPECT_EQ(PHASE_SETTINGS.Last_Named_Slot(p), 97);
    EXPECT_EQ(PHASE_SETTINGS.HKL_PHASE(p), 1);
    EXPECT_FLOAT_EQ(PHASE_SETTINGS.BV_Max_dst(p), 2.5f);
    EXPECT_FLOAT_EQ(PHASE_SETTINGS.Max_Amplitude(p), 2.0f);
    EXPECT_FALSE(PHASE_SETTINGS.Max_Amplitude_Given(p));
    EXPECT_EQ(rt::trim(PHASE_SETTINGS.K_Augmented(p)), "");
  }
}

// Dirties the global state in groups, calls INIT_VALUES once, then checks each group: problem data
// returns to its default, values owned by earlier reading steps survive, and allocated arrays are
// cleared in place.
TEST_F(Init_Values_Test, SecondProblemFindsEverythingClearedButWhatWasReadBefore) {
  // What the first problem left, beyond the second one's counts.
  PHASE_SETTINGS.Nat(16) = 4;
  ATOM_ARRAYS.ATOM_PAR(830, 80) = 3.0f;
  ATOM_ARRAYS.ATOM_LABEL(830) = rt::fit("Fe1", 6);
  PHASE_PATTERN_PARAMETERS.PHASE_CODE(16, 1800, 80) = 21.0f;
  PATTERN_SETTINGS.Job(80) = -1;
  PHASE_SETTINGS.Laue(3) = 14;
  RUN_ARRAYS.N_Refined = 12;
  // What the head of the control file and the run set-up own.
  RUN_ARRAYS.MaxPOINT = 5000;
  RUN_ARRAYS.MaxPARAM = 100;
  RUN_ARRAYS.NPATT = 3;
  RUN_ARRAYS.ALLOCATED_MEMORY = 123456;
  JOB_NAMES.CODFIL = rt::fit("job", Name_Length);
  JOB_NAMES.DATA_FILE(2) = rt::fit("data2", Name_Length);
  JOB_NAMES.JOB_TITLE = rt::fit("The title", Title_Length);
  PATTERN_SETTINGS.Pattern_Flag(2) = 0;
  PATTERN_SETTINGS.Aut = 1;
  PATTERN_SETTINGS.Aut_Flag = true;
  PATTERN_SETTINGS.Opt = 1;
  PATTERN_SETTINGS.Single_Pattern_Layout = true;
  PATTERN_SETTINGS.W_PAT(2) = 0.75f;
  PATTERN_SETTINGS.Chi2_Previous = 12.5f;
  BROVENIX_CODES.Codes_Decoded = true;
  BROVENIX_CODES.HIGHEST_CODE_NUMBER = 9;
  ATOM_ARRAYS.ORBITAL_RECORD(50).Reals = {30.0f, 0.0f, 0.0f, 1.0f};
  ATOM_ARRAYS.ORBITAL_RECORD(50).Text = rt::fit("frame", 80);
  // Allocated arrays keep their allocation; unallocated ones are skipped.
  REFINED_PARAMETER_ARRAYS.VALX.fill(2.0f);
  REFINED_PARAMETER_ARRAYS.NAMPAR.allocate(rt::Bounds(1, 3));
  // The name takes 14 characters and six blanks, so "tail kept" starts at character 21 of 50. That
  // position matters for the check after the call.
  REFINED_PARAMETER_ARRAYS.NAMPAR(2) = rt::fit("Scale_ph1_pat1      tail kept", 50);
  // This precondition gives the last check its meaning: Y starts unallocated, so finding it
  // unallocated afterwards shows that INIT_VALUES did not create it.
  ASSERT_FALSE(POINT_ARRAYS.Y.allocated());
  // The tabulated form factor and the form-factor fit's points go; the fit's parameters stay.
  PHASE_SETTINGS.FF_TABLE_S(60, 16) = 1.1f;
  PHASE_SETTINGS.FF_TABLE_F(1, 1) = 26.0f;
  SCATT_FIT_DATA.FIT_NPTS = 12;
  SCATT_FIT_DATA.FIT_S2(12) = 1.21f;
  SCATT_FIT_DATA.FIT_FVAL(1) = 26.0f;
  SCATT_FIT_DATA.FIT_PARAMS(9) = 6.5f;

  INIT_VALUES();

  EXPECT_FLOAT_EQ(PHASE_SETTINGS.FF_TABLE_S(60, 16), 0.0f);
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.FF_TABLE_F(1, 1), 0.0f);
  EXPECT_EQ(SCATT_FIT_DATA.FIT_NPTS, 0);
  EXPECT_FLOAT_EQ(SCATT_FIT_DATA.FIT_S2(12), 0.0f);
  EXPECT_FLOAT_EQ(SCATT_FIT_DATA.FIT_FVAL(1), 0.0f);
  EXPECT_FLOAT_EQ(SCATT_FIT_DATA.FIT_PARAMS(9), 6.5f);
  // INIT_VALUES leaves FIT_PARAMS(9) at 6.5, so the global fit data is reset by hand to keep that
  // value out of later tests. The checks before it are EXPECTs, which do not end the test early,
  // so this line is still reached when one fails.
  SCATT_FIT_DATA.reset();

  EXPECT_EQ(PHASE_SETTINGS.Nat(16), 0);
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(830, 80), 0.0f);
  EXPECT_EQ(rt::trim(ATOM_ARRAYS.ATOM_LABEL(830)), "");
  EXPECT_FLOAT_EQ(PHASE_PATTERN_PARAMETERS.PHASE_CODE(16, 1800, 80), 0.0f);
  // Cleared means set back to the default, not to zero: Job goes from -1 to 2.
  EXPECT_EQ(PATTERN_SETTINGS.Job(80), 2);
  EXPECT_EQ(PHASE_SETTINGS.Laue(3), 0);
  EXPECT_EQ(RUN_ARRAYS.N_Refined, 0);

  EXPECT_EQ(RUN_ARRAYS.MaxPOINT, 5000);
  EXPECT_EQ(RUN_ARRAYS.MaxPARAM, 100);
  EXPECT_EQ(RUN_ARRAYS.NPATT, 3);
  EXPECT_EQ(RUN_ARRAYS.ALLOCATED_MEMORY, 123456);
  EXPECT_EQ(rt::trim(JOB_NAMES.CODFIL), "job");
  EXPECT_EQ(rt::trim(JOB_NAMES.DATA_FILE(2)), "data2");
  EXPECT_EQ(rt::trim(JOB_NAMES.JOB_TITLE), "The title");
  EXPECT_EQ(PATTERN_SETTINGS.Pattern_Flag(2), 0);
  EXPECT_EQ(PATTERN_SETTINGS.Aut, 1);
  EXPECT_TRUE(PATTERN_SETTINGS.Aut_Flag);
  EXPECT_EQ(PATTERN_SETTINGS.Opt, 1);
  EXPECT_TRUE(PATTERN_SETTINGS.Single_Pattern_Layout);
  EXPECT_FLOAT_EQ(PATTERN_SETTINGS.W_PAT(2), 0.75f);
  EXPECT_FLOAT_EQ(PATTERN_SETTINGS.Chi2_Previous, 12.5f);
  EXPECT_TRUE(BROVENIX_CODES.Codes_Decoded);
  EXPECT_EQ(BROVENIX_CODES.HIGHEST_CODE_NUMBER, 9);
  // An orbital record is only partly kept: its Reals survive while its Text is blanked.
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ORBITAL_RECORD(50).Reals(1), 30.0f);
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ORBITAL_RECORD(50).Reals(4), 1.0f);
  EXPECT_EQ(rt::trim(ATOM_ARRAYS.ORBITAL_RECORD(50).Text), "");

  // An ASSERT, because the bounds and element reads that follow need an allocated array.
  ASSERT_TRUE(REFINED_PARAMETER_ARRAYS.VALX.allocated());
  EXPECT_EQ(REFINED_PARAMETER_ARRAYS.VALX.lbound(1), 0);
  EXPECT_EQ(REFINED_PARAMETER_ARRAYS.VALX.ubound(1), 100);
  EXPECT_FLOAT_EQ(REFINED_PARAMETER_ARRAYS.VALX(0), 0.0f);
  EXPECT_FLOAT_EQ(REFINED_PARAMETER_ARRAYS.VALX(100), 0.0f);
  // Only the first 20 characters of a name are blanked; the other 30 keep their old content.
  EXPECT_EQ(REFINED_PARAMETER_ARRAYS.NAMPAR(2), std::string(20, ' ') + rt::fit("tail kept", 30));
  EXPECT_FALSE(POINT_ARRAYS.Y.allocated());
}

TEST_F(Init_Values_Test, ClearsThePhaseInitialisationWorkValues) {
  BROVENIX_INIT.Work_Cell(1) = 4.0f;
  BROVENIX_INIT.Quadratic_Form(1, 1) = 0.5f;
  INIT_VALUES();
  EXPECT_FLOAT_EQ(BROVENIX_INIT.Work_Cell(1), 0.0f);
  EXPECT_FLOAT_EQ(BROVENIX_INIT.Quadratic_Form(1, 1), 0.0f);
}

// ---- INIT_PHASE ---------------------------------------------------------

class Init_Phase_Test : public Codes_Test {
 protected:
  // Writes the six cell values and their codes to slots 6 to 11 of a phase and pattern.
  // Init_Phase_Cell_Slots replaces the values in those PHASE_PAR slots with metric coefficients,
  // so the cell has to be set again before another initialisation of the same pattern. A list
  // shorter than six leaves the remaining slots as they were.
  static void set_cell(int phase, int pattern, std::initializer_list<float> cell, std::initializer_list<float> codes) {
    int k = 6;
    for (float v : cell) PHASE_PATTERN_PARAMETERS.PHASE_PAR(phase, k++, pattern) = v;
    k = 6;
    for (float c : codes) PHASE_PATTERN_PARAMETERS.PHASE_CODE(phase, k++, pattern) = c;
  }
  // Reads CELL_PAR because after initialisation the PHASE_PAR slots no longer hold lengths and
  // angles.
  static float cell(int phase, int k, int pattern = 1) { return PHASE_PATTERN_PARAMETERS.CELL_PAR(phase, k, pattern); }
  // Maps k from 1 to 6 onto slots 6 to 11, so k = 4, the first angle, reads slot 9.
  static float code(int phase, int k, int pattern = 1) {
    return PHASE_PATTERN_PARAMETERS.PHASE_CODE(phase, 5 + k, pattern);
  }
};

// Each row gives a full cell with distinct codes, and the crystal system decides which values
// survive. Tied lengths or angles take the value and code of the first one, and angles fixed at 90
// lose their code.
TEST_F(Init_Phase_Test, CrystalSystemsTieTheCellAndItsCodes) {
  struct Case {
    int laue;
    const char* setting;
    std::vector<float> cell, codes, want_cell, want_codes;
  };
  // In the Laue 12 row the sixth code turns from 0 into 21 although the angle is fixed at 120: the
  // mixed hk term of a hexagonal metric is tied to the first coefficient and must move with it.
  // The setting matters in the Laue 2 rows, where its axis letter selects the one free angle,
  // whatever sign or digit surrounds it; "1" names no axis and leaves all three free.
  const Case cases[] = {
      {14, "", {4, 5, 6, 80, 85, 95}, {21, 31, 41, 51, 61, 71}, {4, 4, 4, 90, 90, 90}, {21, 21, 21, 0, 0, 0}},
      {12, "", {3, 3.5, 5, 90, 90, 90}, {21, 31, 41, 51, 61, 0}, {3, 3, 5, 90, 90, 120}, {21, 21, 41, 0, 0, 21}},
      {6, "", {5, 6, 7, 60, 70, 80}, {21, 31, 41, 51, 61, 71}, {5, 5, 5, 60, 60, 60}, {21, 21, 21, 51, 51, 51}},
      {5, "", {4, 5, 6, 80, 85, 95}, {21, 31, 41, 51, 61, 71}, {4, 4, 6, 90, 90, 90}, {21, 21, 41, 0, 0, 0}},
      {3, "", {4, 5, 6, 80, 85, 95}, {21, 31, 41, 51, 61, 71}, {4, 5, 6, 90, 90, 90}, {21, 31, 41, 0, 0, 0}},
      {2, "-c", {4, 5, 6, 80, 85, 95}, {21, 31, 41, 51, 61, 71}, {4, 5, 6, 90, 90, 95}, {21, 31, 41, 0, 0, 71}},
      {2, "b1", {4, 5, 6, 80, 85, 95}, {21, 31, 41, 51, 61, 71}, {4, 5, 6, 90, 85, 90}, {21, 31, 41, 0, 61, 0}},
      {2, "a", {4, 5, 6, 80, 85, 95}, {21, 31, 41, 51, 61, 71}, {4, 5, 6, 80, 90, 90}, {21, 31, 41, 51, 0, 0}},
      {2, "1", {4, 5, 6, 80, 85, 95}, {21, 31, 41, 51, 61, 71}, {4, 5, 6, 80, 85, 95}, {21, 31, 41, 51, 61, 71}},
      {0, "", {4, 5, 6, 80, 85, 95}, {21, 31, 41, 51, 61, 71}, {4, 5, 6, 80, 85, 95}, {21, 31, 41, 51, 61, 71}},
  };
  for (const Case& c : cases) {
    // All rows reuse phase 1, so the flags are cleared to make each row start as a new phase.
    Clear_Phase_Cell_Flags();
    PHASE_SETTINGS.Laue(1) = c.laue;
    PHASE_SETTINGS.PHASE_SPG(1).Setting_Choice = rt::fit(c.setting, 5);
    for (int k = 1; k <= 6; ++k) {
      PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 5 + k, 1) = c.cell[static_cast<size_t>(k - 1)];
      PHASE_PATTERN_PARAMETERS.PHASE_CODE(1, 5 + k, 1) = c.codes[static_cast<size_t>(k - 1)];
    }
    Init_Phase_Cell_Slots(1, 1);
    for (int k = 1; k <= 6; ++k) {
      EXPECT_FLOAT_EQ(cell(1, k), c.want_cell[static_cast<size_t>(k - 1)]) << "Laue " << c.laue << " " << c.setting << " k " << k;
      EXPECT_FLOAT_EQ(code(1, k), c.want_codes[static_cast<size_t>(k - 1)]) << "Laue " << c.laue << " " << c.setting << " k " << k;
    }
  }
}

// Compares slots 6 to 11 after initialisation with reference coefficients, one "cell" line at a
// time. Such a line holds the Laue number, six cell values and six expected coefficients.
TEST_F(Init_Phase_Test, CoefficientsAgreeWithTheReciprocalMetricOfCctbx) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/code_constraints_reference.txt");
  ASSERT_TRUE(in) << "reference written by scripts/references/make-code-constraints-reference";
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    if (kind != "cell") continue;
    int laue = 0;
    float p[6];
    double want[6];
    s >> laue;
    for (float& v : p) s >> v;
    for (double& v : want) s >> v;
    Clear_Phase_Cell_Flags();
    PHASE_SETTINGS.Laue(1) = laue;
    PHASE_SETTINGS.PHASE_SPG(1).Setting_Choice = rt::fit("b", 5);
    // Values the crystal system overrides are given wrong on purpose.
    float given[6] = {p[0], p[1], p[2], p[3], p[4], p[5]};
    // The second length must be replaced by the first: with a first length of 4, 4.5 is passed in
    // and 4 has to be used. Laue 6 and 7 are left out here and in the next step.
    if (laue >= 4 && laue != 6 && laue != 7) given[1] = p[0] + 0.5f;
    if (laue >= 3 && laue != 6 && laue != 7) given[3] = 91.0f;
    if (laue == 12) given[5] = 90.0f;
    if (laue == 7) given[4] = given[5] = 70.0f;
    for (int k = 0; k < 6; ++k) PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 6 + k, 1) = given[k];
    Init_Phase_Cell_Slots(1, 1);
    // The tolerance grows with the first coefficient, since the results are single precision:
    // 0.0625 allows 1.25e-5, while 0.01 or less keeps the floor of 2e-6.
    for (int k = 0; k < 6; ++k)
      EXPECT_NEAR(PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 6 + k, 1), want[k], 2.0e-6 * std::max(1.0, want[0] * 100.0))
          << line << " coefficient " << k;
    ++n;
  }
  // Without this count, a file with no "cell" lines would pass unnoticed. Adding a line to the
  // reference means changing the number.
  EXPECT_EQ(n, 7);
}

// PHASE_CELL is fixed by the first initialisation after the flags are cleared, while Current_Cell
// and Quadratic_Form follow the latest call. After patterns 1 and 2 the former still has length 4,
// and the latter two describe the cell of length 5, with 1/25 as first coefficient.
TEST_F(Init_Phase_Test, ThePhaseCellIsTheOneOfItsFirstPattern) {
  PHASE_SETTINGS.Laue(1) = 14;
  set_cell(1, 1, {4, 4, 4, 90, 90, 90}, {0, 0, 0, 0, 0, 0});
  set_cell(1, 2, {5, 5, 5, 90, 90, 90}, {0, 0, 0, 0, 0, 0});
  Clear_Phase_Cell_Flags();
  Init_Phase_Cell_Slots(1, 1);
  Init_Phase_Cell_Slots(1, 2);
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.PHASE_CELL(1).Lengths(1), 4.0f);
  EXPECT_FLOAT_EQ(BROVENIX_INIT.Current_Cell.Lengths(1), 5.0f);
  EXPECT_NEAR(BROVENIX_INIT.Quadratic_Form(1, 1), 1.0f / 25.0f, 1.0e-7f);
  Clear_Phase_Cell_Flags();  // a new control file builds it again
  // The earlier call turned pattern 2's slots into coefficients, so the lengths and angles are
  // written again.
  set_cell(1, 2, {5, 5, 5, 90, 90, 90}, {0, 0, 0, 0, 0, 0});
  // Pattern 2 now comes first, so it supplies the phase cell: call order counts, not the pattern
  // number.
  Init_Phase_Cell_Slots(1, 2);
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.PHASE_CELL(1).Lengths(1), 5.0f);
}

}  // namespace
}  // namespace brovenix::testing
