// The end of a cycle on small problems in memory: the cell rebuilt from the
// metric coefficients with its angles snapped, the guards of the profile
// slots and of the microabsorption parameters, the atom lines with sigmas of
// 1 or more, and the frame's report lines.
#include "engine/refinement/end_of_cycle.h"
#include "engine/refinement/end_of_cycle_blocks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/input/control_file_phase.h"
#include "engine/listing/listing_writer.h"
#include "engine/profiles/tch_widths.h"
#include "engine/profiles/tests/profile_test_support.h"
#include "engine/refinement/refinement_cycle_state.h"
#include "engine/refinement/shift_limits.h"
#include "engine/refinement/tests/refinement_test_support.h"
#include "engine/refinement/u_eigen_analysis.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "runtime/text.h"

namespace brovenix::testing {
namespace {

namespace ps = profile_slot;
constexpr int32_t Pat = 1, Ph = 1;

class End_Of_Cycle_Test : public Profile_Test {
 protected:
  void SetUp() override {
    Profile_Test::SetUp();
    folder_ = std::filesystem::temp_directory_path() /
              ("enginerefinement_eoc_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    REFINEMENT_CYCLE_STATE.reset();
    JOB_NAMES.reset();
    ATOM_ARRAYS.reset();
    for (int unit : {Listing_Unit, Summary_Unit, Log_Unit})
      rt::open(unit, rt::Open{.file = "job" + std::to_string(unit), .status = rt::Status::Replace});
    Message_Unit = Log_Unit;
    problem.arrays(100, 10, 10, 5).pattern(Pat, 0, 1.5406f).points(Pat, 20.0f, 0.5f, 100);
    problem.phase(Ph, {5.0f, 6.0f, 7.0f, 90, 90, 90}, 3);
    auto& s = PATTERN_SETTINGS;
    s.R_at = s.R_an = s.R_pr = s.R_gl = 1.0f;
    s.Pattern_Flag(Pat) = 1;
    PHASE_PATTERN_PARAMETERS.Phase_Contribution(Ph, Pat) = 1;
    PHASE_PATTERN_PARAMETERS.Npr(Ph, Pat) = 5;
    PHASE_SETTINGS.Jbt(Ph) = 3;
    PHASE_SETTINGS.PHASE_NAME(Ph) = "Test phase";
    Set_Metric(5.0f, 6.0f, 7.0f, 0.0f);
  }
  void TearDown() override {
    Special_Reflection_Table.reset();
    REFINEMENT_CYCLE_STATE.reset();
    JOB_NAMES.reset();
    ATOM_ARRAYS.reset();
    Profile_Test::TearDown();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }
  // Orthorhombic metric with a kl term d (D = d).
  static void Set_Metric(float a, float b, float c, float d) {
    const float m[6] = {1 / (a * a), 1 / (b * b), 1 / (c * c), d, 0, 0};
    for (int32_t j = 0; j < 6; ++j) PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, ps::Cell_A + j, Pat) = m[j];
  }
  // A second orthorhombic phase p (5 x 6 x c) in the pattern.
  void Second_Phase(int32_t p, float c) {
    problem.phase(p, {5.0f, 6.0f, c, 90, 90, 90}, 3);
    auto& pp = PHASE_PATTERN_PARAMETERS;
    const float metric[6] = {1 / 25.0f, 1 / 36.0f, 1 / (c * c), 0, 0, 0};
    for (int32_t j = 0; j < 6; ++j) pp.PHASE_PAR(p, ps::Cell_A + j, Pat) = metric[j];
    pp.Phase_Contribution(p, Pat) = 1;
    pp.Npr(p, Pat) = 5;
  }
  // Parameter n with shift vx and variance var in the solution.
  static void Solution(int32_t n, float vx, float var) {
    REFINED_PARAMETER_ARRAYS.VX(n) = vx;
    REFINED_PARAMETER_ARRAYS.RJAC(n, n) = var;
    RUN_ARRAYS.N_Refined = std::max(RUN_ARRAYS.N_Refined, n);
  }
  static std::vector<std::string> Lines(int unit) { return File_Lines("job" + std::to_string(unit)); }
  // Fresh listing and summary files.
  static void Reopen_Reports() {
    for (int unit : {Listing_Unit, Summary_Unit})
      rt::open(unit, rt::Open{.file = "job" + std::to_string(unit), .status = rt::Status::Replace});
  }
  // The pair's update with the listing and the summary, alone (a whole
  // cycle also needs the agreement factors, which integrated data lack).
  static void Update_Pair() {
    Begin_Shift_Records();
    UPDATE_PROFILE_PARAMETERS(Pat, Ph, true, true);
  }

 private:
  std::filesystem::path folder_, previous_;
};

TEST_F(End_Of_Cycle_Test, CellAnglesSnapOnlyWithinTheTolerance) {
  // A hexagonal metric (F = A) whose hk term is off by a relative e: in
  // single precision -5e-7 gives gamma = 119.99998, snapped to 120, and
  // 4.6e-7 gives 120.00002, which stays; the lengths come back unchanged.
  struct Case {
    float e;
    bool snapped;
  };
  for (const Case& c : {Case{-5.0e-7f, true}, Case{4.6e-7f, false}}) {
    const float a = 3.25f, A = 4.0f / (3.0f * a * a);
    const float m[6] = {A, A, 1 / 27.0f, 0, 0, A * (1 + c.e)};
    for (int32_t j = 0; j < 6; ++j) PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, ps::Cell_A + j, Pat) = m[j];
    UPDATE_PROFILE_PARAMETERS(Pat, Ph, false, false);
    const float gamma = PHASE_PATTERN_PARAMETERS.CELL_PAR(Ph, 6, Pat);
    if (c.snapped) {
      EXPECT_EQ(gamma, 120.0f);
      EXPECT_EQ(PHASE_SETTINGS.PHASE_CELL(Ph).Angles(3), 120.0f);
    } else {
      EXPECT_NE(gamma, 120.0f);
      EXPECT_NEAR(gamma, 120.0f, 1.0e-4f);
    }
    EXPECT_EQ(PHASE_PATTERN_PARAMETERS.CELL_PAR(Ph, 4, Pat), 90.0f);
    EXPECT_NEAR(PHASE_PATTERN_PARAMETERS.CELL_PAR(Ph, 1, Pat), a, 1.0e-4f);
    EXPECT_NEAR(PHASE_PATTERN_PARAMETERS.CELL_PAR(Ph, 3, Pat), std::sqrt(27.0f), 1.0e-4f);
  }
  // An orthorhombic metric: the volume record follows the new cell.
  Set_Metric(5.0f, 6.0f, 7.0f, 0.0f);
  UPDATE_PROFILE_PARAMETERS(Pat, Ph, false, false);
  EXPECT_NEAR(PHASE_PATTERN_PARAMETERS.CELL_VOLUME(1, Ph, Pat), 210.0f, 0.05f);
}

TEST_F(End_Of_Cycle_Test, ProfileGuardsHalveTheMultiplier) {
  auto& pp = PHASE_PATTERN_PARAMETERS;
  // Scale (parameter 1) driven below zero; X of profile 7 (parameter 2) too;
  // a fixed preferred-orientation fraction above 1.
  pp.Npr(Ph, Pat) = 7;
  problem.refine(Ph, 1, Pat, 1).refine(Ph, ps::X, Pat, 2);
  pp.PHASE_PAR(Ph, 1, Pat) = 0.5f;
  pp.PHASE_PAR_MULT(Ph, 1, Pat) = pp.PHASE_CODE(Ph, 1, Pat) = 1.0f;
  pp.PHASE_PAR(Ph, ps::X, Pat) = 0.1f;
  pp.PHASE_PAR_MULT(Ph, ps::X, Pat) = pp.PHASE_CODE(Ph, ps::X, Pat) = 1.0f;
  pp.PHASE_PAR(Ph, 13, Pat) = 1.5f;
  Solution(1, -0.8f, 0.01f);
  Solution(2, -0.6f, 0.0004f);
  UPDATE_PROFILE_PARAMETERS(Pat, Ph, false, false);
  EXPECT_FLOAT_EQ(pp.PHASE_PAR(Ph, 1, Pat), 1.0e-10f);
  EXPECT_FLOAT_EQ(pp.PHASE_PAR_MULT(Ph, 1, Pat), 0.5f);
  EXPECT_FLOAT_EQ(pp.PHASE_PAR(Ph, ps::X, Pat), 0.0001f);
  EXPECT_FLOAT_EQ(pp.PHASE_PAR_MULT(Ph, ps::X, Pat), 0.5f);
  EXPECT_FLOAT_EQ(pp.PHASE_CODE(Ph, ps::X, Pat), 0.5f);
  // The slot-loop guard sets the sigma to 1, which is recorded.
  EXPECT_FLOAT_EQ(REFINED_PARAMETER_ARRAYS.SVALX(2), 1.0f);
  // The scale's guard comes after the loop: its recorded value is the unguarded one.
  EXPECT_NEAR(REFINED_PARAMETER_ARRAYS.VALX(1), -0.3f, 1.0e-6f);
  EXPECT_FLOAT_EQ(pp.PHASE_PAR(Ph, 13, Pat), 1.0f);
  // Guard lines reach the listing although the report is off.
  const auto out = Lines(Listing_Unit);
  EXPECT_TRUE(Contains(out, " WARNING, Scale factor <0, fixed to 1.E-10: Multiplier divided by 2"));
  EXPECT_TRUE(Contains(out, " WARNING, parameter X < 0, fixed to 0.0001: Multiplier divided by 2"));
  EXPECT_TRUE(Contains(out, " WARNING, Fraction Pref. Or. parameter > 1, fixed to 1.0: Multiplier divided by 2"));
  EXPECT_FALSE(Contains(out, " ==> PROFILE PARAMETERS FOR PATTERN#"));
}

TEST_F(End_Of_Cycle_Test, AtomSigmaOfOneOrMoreIsListedAsOne) {
  // One atom whose x has sigma 2 and whose B has sigma 0.0625, in a final report.
  auto& a = ATOM_ARRAYS;
  auto& s = PATTERN_SETTINGS;
  PHASE_SETTINGS.Jbt(Ph) = 0;
  PHASE_SETTINGS.Nat(Ph) = 1;
  a.ATOM_LABEL(1) = "O1    ";
  a.ATOM_PAR(1, 1) = 0.25f;
  a.ATOM_PAR(1, 4) = 0.5f;
  a.ATOM_PAR(1, 5) = 1.0f;
  a.SITE_MULT(1) = 4;
  a.ATOM_NUM(1, 1) = 1;
  a.ATOM_PAR_MULT(1, 1) = 1.0f;
  a.ATOM_NUM(1, 4) = 2;
  a.ATOM_PAR_MULT(1, 4) = 1.0f;
  Solution(1, 0.01f, 4.0f);
  Solution(2, 0.1f, 0.00390625f);
  s.NCY = 3;
  END_OF_CYCLE(3, 0);
  EXPECT_FLOAT_EQ(a.ATOM_PAR(1, 1), 0.26f);
  EXPECT_FLOAT_EQ(a.ATOM_PAR(1, 4), 0.6f);
  EXPECT_FLOAT_EQ(REFINED_PARAMETER_ARRAYS.SVALX(1), 2.0f);  // the true sigma is kept
  const auto out = Lines(Listing_Unit);
  EXPECT_TRUE(Contains(out, " O1       0.26000 0.01000 1.00000  0.00000 0.00000 0.00000  0.00000 0.00000 0.00000  "
                            "0.60000 0.10000 0.06250  1.00000 0.00000 0.00000"));
  EXPECT_TRUE(Contains(out, " => CYCLE No.:    3"));
  const auto sum = Lines(Summary_Unit);
  EXPECT_TRUE(Contains(sum, " O1      0.26000(****)  0.00000(   0)  0.00000(   0)  0.600( 62)  1.000(  0)    4"));
  EXPECT_TRUE(Contains(sum, " ==> RESULTS OF REFINEMENT:"));
  EXPECT_TRUE(Contains(sum, " => Phase No.  1 Test phase"));
}

TEST_F(End_Of_Cycle_Test, MicroabsorptionGuardsAndWavelength) {
  auto& s = PATTERN_SETTINGS;
  s.More(Pat) = 1;
  // P0 rises above 1 and Cp falls below 0 in the same cycle; the wavelength
  // is refined to a positive value.
  const int32_t slots[] = {9, 10, 11};
  for (int32_t j = 0; j < 3; ++j) {
    problem.refine_pattern(slots[j], Pat, j + 1);
    s.PATTERN_CODES(slots[j], Pat) = 1.0f;
  }
  s.PATTERN_PARAMS(9, Pat) = 1.5406f;
  s.PATTERN_PARAMS(10, Pat) = 0.9f;
  s.PATTERN_PARAMS(11, Pat) = 0.05f;
  Solution(1, 0.001f, 1.0e-8f);
  Solution(2, 0.2f, 0.01f);
  Solution(3, -0.1f, 0.01f);
  UPDATE_PATTERN_GLOBALS(1, true, false);
  EXPECT_FLOAT_EQ(s.PATTERN_PARAMS(10, Pat), 0.9f);
  EXPECT_FLOAT_EQ(s.PATTERN_CODES(10, Pat), 0.5f);
  EXPECT_FLOAT_EQ(s.PATTERN_PARAMS(11, Pat), 0.05f);
  EXPECT_FLOAT_EQ(s.PATTERN_CODES(11, Pat), 0.5f);
  EXPECT_FLOAT_EQ(s.Lambda1(Pat), 1.5416f);
  EXPECT_FLOAT_EQ(s.Lambda2(Pat), 1.5416f);
  const auto out = Lines(Listing_Unit);
  EXPECT_TRUE(Contains(out, " ----> Warning! Microabsorption parameter P0 >1 !"));
  EXPECT_TRUE(Contains(out, " ----> Warning! Some microabsorption parameter is negative!"));
  EXPECT_TRUE(Contains(out, " => Refined wavelength:   1.541600  0.001000  0.000100"));
}

TEST_F(End_Of_Cycle_Test, FinalReportWritesTheRefinedParameterFile) {
  // A final report with Rpa 1: one atom, the profile block, a polynomial
  // background with its first coefficient refined.
  auto& s = PATTERN_SETTINGS;
  auto& a = ATOM_ARRAYS;
  s.Rpa = 1;
  s.NCY = 5;
  rt::open(Rpa_Unit, rt::Open{.file = "job.rpa", .status = rt::Status::Replace});
  PHASE_SETTINGS.Jbt(Ph) = 0;
  PHASE_SETTINGS.Nat(Ph) = 1;
  PHASE_SETTINGS.SPG_SYMBOL(Ph) = "P m m m";
  a.ATOM_LABEL(1) = "Fe1   ";
  a.ATOM_PAR(1, 5) = 1.0f;
  a.SITE_MULT(1) = 1;
  PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, 1, Pat) = 0.25f;
  s.Nba(Pat) = 0;
  s.PATTERN_PARAMS(14, Pat) = 100.0f;
  problem.refine_pattern(14, Pat, 1);
  s.PATTERN_CODES(14, Pat) = 1.0f;
  Solution(1, 5.0f, 4.0f);
  END_OF_CYCLE(2, 123);
  EXPECT_FLOAT_EQ(s.PATTERN_PARAMS(14, Pat), 105.0f);
  rt::close(Rpa_Unit);
  const auto lines = File_Lines("job.rpa");
  const std::vector<std::string> expected = {
      "PHAS1 Test phase",
      "SPGR P m m m",
      "NATM    1",
      "COND    0   0   0   0",
      "ATOM Fe1      0.00000   0.00000   0.00000   0.00000   1.00000  0  0    0",
      "SIGM        0.00000   0.00000   0.00000   0.00000   0.00000",
      "CELL    5.00000   6.00000   7.00000  90.00000  90.00000  90.00000",
      "SIGM    0.00000   0.00000   0.00000   0.00000   0.00000   0.00000",
      "NNVK     0",
      "SCAL    0.250000000   0.000000000",
      "ZERO    0.00000   0.00000",
      "BACK    105.0       0.000       0.000       0.000       0.000       0.000    ",
      "SIGM    2.000       0.000       0.000       0.000       0.000       0.000    "};
  for (const auto& e : expected) EXPECT_TRUE(Contains(lines, e)) << e;
  const auto out = Lines(Listing_Unit);
  EXPECT_TRUE(Contains(out, " =>  Convergence reached at this CYCLE !!!!"));
  EXPECT_TRUE(Contains(out, " => Background Polynomial Parameters ==>"));
  EXPECT_TRUE(Contains(out, "       105.00      5.0000      2.0000    "));
  const auto sum = Lines(Summary_Unit);
  EXPECT_TRUE(Contains(sum, " => Background Polynomial Parameters ==>"));
  EXPECT_TRUE(Contains(sum, " =>  No. of reflections for pattern#:   1:     0  "));
}

TEST_F(End_Of_Cycle_Test, TransformingCoefficientsOutOfRangeAreReset) {
  auto& s = PATTERN_SETTINGS;
  s.Nba(Pat) = 1;
  s.Nba_Sign(Pat) = 1;
  // c = 0.15 refined is reset; d = 5 not refined stays; the recorded value
  // keeps the unchecked one.
  s.PATTERN_PARAMS(16, Pat) = 0.15f;
  s.PATTERN_PARAMS(17, Pat) = 5.0f;
  problem.refine_pattern(16, Pat, 1);
  s.PATTERN_CODES(16, Pat) = 1.0f;
  Solution(1, 0.0f, 1.0e-4f);
  UPDATE_PATTERN_GLOBALS(1, true, false);
  EXPECT_EQ(s.PATTERN_PARAMS(16, Pat), 0.0f);
  EXPECT_EQ(s.PATTERN_PARAMS(17, Pat), 5.0f);
  EXPECT_FLOAT_EQ(REFINED_PARAMETER_ARRAYS.VALX(1), 0.15f);
  EXPECT_FLOAT_EQ(REFINEMENT_CYCLE_STATE.SHIFT_WORK(2, 16), 0.9999f);
  const auto out = Lines(Listing_Unit);
  EXPECT_TRUE(Contains(out, " => Background transforming coefficients ==>"));
  EXPECT_TRUE(Contains(out, "                  0.000000        0.000000        0.999900"));
}

TEST_F(End_Of_Cycle_Test, ShapeAndSecondWavelengthBlocksByPatternKind) {
  // Profile 7 with its own second-wavelength widths: the listing names S_L
  // and D_L, the summary the additional shape parameters; on a time-of-flight
  // pattern both name the absorption parameters.
  auto& pp = PHASE_PATTERN_PARAMETERS;
  pp.Npr(Ph, Pat) = 7;
  PATTERN_SETTINGS.UVW_LAMBDA2_ON(Pat) = true;
  pp.PHASE_PAR(Ph, 41, Pat) = 0.025f;
  pp.PHASE_PAR(Ph, 43, Pat) = 0.5f;
  UPDATE_PROFILE_PARAMETERS(Pat, Ph, true, true);
  auto out = Lines(Listing_Unit), sum = Lines(Summary_Unit);
  EXPECT_TRUE(Contains(out, " ==> PROFILE PARAMETERS FOR PATTERN#  1"));
  EXPECT_TRUE(Contains(out, " => Further shape parameters (S_L and D_L): "));
  EXPECT_TRUE(Contains(out, "      0.025000  0.000000  0.000000"));
  EXPECT_TRUE(Contains(out, " => U,V,W for Lambda(2): "));
  EXPECT_TRUE(Contains(out, "      0.50000 0.00000 0.00000"));
  EXPECT_TRUE(Contains(sum, " => Add. shape parameters: "));
  EXPECT_TRUE(Contains(sum, " => U,V,W for Lambda(2)  : "));
  EXPECT_TRUE(Contains(sum, " => Cell parameters      :"));
  EXPECT_TRUE(Contains(sum, "                              5.00000   0.00000"));
  EXPECT_FALSE(Contains(out, " => Absorption parameters: "));

  PATTERN_SETTINGS.Uni(Pat) = 1;
  pp.Npr(Ph, Pat) = 9;
  UPDATE_PROFILE_PARAMETERS(Pat, Ph, true, true);
  out = Lines(Listing_Unit);
  sum = Lines(Summary_Unit);
  EXPECT_TRUE(Contains(out, " => Absorption parameters: "));
  EXPECT_TRUE(Contains(out, " => T.O.F. Peak shape parameter a0,b0,a1,b1/kappa: "));
  EXPECT_TRUE(Contains(sum, " => Absorption parameters: "));
  EXPECT_TRUE(Contains(sum, " => T.O.F. Peak shape parameter alpha0,beta0,beta1,alphaQ,betaQ: "));
}

// A phase of integrated intensities in the pattern (Irf 4 or -4) has
// neither the second-wavelength widths nor the shape block.
TEST_F(End_Of_Cycle_Test, IntegratedIntensityPhaseHasNoShapeOrSecondWavelengthBlock) {
  auto& pp = PHASE_PATTERN_PARAMETERS;
  pp.Npr(Ph, Pat) = 7;
  pp.Irf(Ph, Pat) = -4;
  PATTERN_SETTINGS.UVW_LAMBDA2_ON(Pat) = true;
  UPDATE_PROFILE_PARAMETERS(Pat, Ph, true, true);
  const auto out = Lines(Listing_Unit), sum = Lines(Summary_Unit);
  for (const char* head : {" => U,V,W for Lambda(2): ", " => Further shape parameters (S_L and D_L): "})
    EXPECT_FALSE(Contains(out, head)) << head;
  for (const char* head : {" => U,V,W for Lambda(2)  : ", " => Add. shape parameters: "})
    EXPECT_FALSE(Contains(sum, head)) << head;
}

TEST_F(End_Of_Cycle_Test, ModeAmplitudesMoveAndStopAtTheirBounds) {
  // Two displacive amplitudes bounded by 0.5 and one magnetic amplitude
  // bounded by 0.1, all refined (parameters 1 to 3).
  auto& pp = PHASE_PATTERN_PARAMETERS;
  auto& ph = PHASE_SETTINGS;
  ph.Jbt(Ph) = 6;
  ph.Furth(Ph) = 3;
  ph.N_amplitudes(Ph) = 2;
  ph.Max_Amplitude(Ph) = 0.5f;
  ph.Max_Amplitude_Given(Ph) = true;
  ph.Max_Mag_Amplitude(Ph) = 0.1f;
  ph.Max_Mag_Amplitude_Given(Ph) = true;
  ph.ModesApplied(Ph) = 1;
  const char* names[] = {"GM1_A1", "GM4_B2", "mGM2_M"};
  const float start[] = {0.3f, -0.2f, 0.05f}, vx[] = {0.4f, -0.01f, 0.1f}, var[] = {0.0004f, 0.0009f, 0.0001f};
  for (int32_t m = 1; m <= 3; ++m) {
    problem.refine(Ph, 97 + m, Pat, m);
    pp.PHASE_PAR(Ph, 97 + m, Pat) = start[m - 1];
    pp.PHASE_PAR_MULT(Ph, 97 + m, Pat) = pp.PHASE_CODE(Ph, 97 + m, Pat) = 1.0f;
    ph.PAR_NAMES(97 + m, Ph) = rt::fit(names[m - 1], 14);
    Solution(m, vx[m - 1], var[m - 1]);
  }
  Update_Pair();
  // 0.7 is held at +0.5, 0.15 at +0.1; -0.21 is within its bound. The
  // recorded value stays the unclamped one, the multiplier is untouched.
  const float expected[] = {0.5f, -0.21f, 0.1f};
  for (int32_t m = 1; m <= 3; ++m) {
    EXPECT_FLOAT_EQ(pp.PHASE_PAR(Ph, 97 + m, Pat), expected[m - 1]) << m;
    EXPECT_FLOAT_EQ(ph.Mode_Amplitude(m, Ph), expected[m - 1]) << m;
    EXPECT_FLOAT_EQ(pp.PHASE_PAR_MULT(Ph, 97 + m, Pat), 1.0f) << m;
  }
  EXPECT_NEAR(REFINED_PARAMETER_ARRAYS.VALX(1), 0.7f, 1e-6f);
  EXPECT_NEAR(REFINED_PARAMETER_ARRAYS.VALX(3), 0.15f, 1e-6f);
  EXPECT_EQ(ph.ModesApplied(Ph), 0);
  const auto out = Lines(Listing_Unit), sum = Lines(Summary_Unit);
  // Listing: header, two displacive lines, the magnetic header, then the magnetic line.
  auto at = [](const std::vector<std::string>& v, const std::string& t) {
    return std::find_if(v.begin(), v.end(), [&](const std::string& l) { return l.find(t) != std::string::npos; }) - v.begin();
  };
  EXPECT_TRUE(Contains(out, "    GM1_A1              0.500000      0.400000      0.020000"));
  EXPECT_TRUE(Contains(out, "    GM4_B2             -0.210000     -0.010000      0.030000"));
  EXPECT_LT(at(out, " => Amplitudes of symmetry modes ==>"), at(out, "GM1_A1"));
  EXPECT_LT(at(out, "GM4_B2"), at(out, " => Amplitudes of magnetic symmetry modes ==>"));
  EXPECT_LT(at(out, " => Amplitudes of magnetic symmetry modes ==>"), at(out, "mGM2_M"));
  EXPECT_LT(at(out, "mGM2_M"), at(out, " ==> PROFILE PARAMETERS FOR PATTERN#"));
  EXPECT_TRUE(Contains(sum, " => Amplitudes of symmetry modes  ==>"));
  EXPECT_TRUE(Contains(sum, "     GM1_A1              0.500000      0.020000"));
  // Ratio sigma/|value| = 0.03/0.21 stays below 1.2: no comment.
  EXPECT_FALSE(Contains(sum, "GM4_B2             -0.210000      0.030000 => Amplitude"));

  // A ratio sigma/|value| of 1.5 is flagged in the summary.
  Reopen_Reports();
  pp.PHASE_PAR(Ph, 99, Pat) = 0.02f;
  Solution(1, 0.0f, 0.0f);
  Solution(2, 0.0f, 0.0009f);
  Solution(3, 0.0f, 0.0f);
  Update_Pair();
  EXPECT_TRUE(Contains(Lines(Summary_Unit),
                       "     GM4_B2              0.020000      0.030000 => Amplitude candidate to be nullified"));

  // A rigid-body phase lists its TLS parameters under their own header; no
  // bound holds them and no magnetic header comes.
  Reopen_Reports();
  ph.Jbt(Ph) = 4;
  ph.N_amplitudes(Ph) = 0;
  pp.PHASE_PAR(Ph, 98, Pat) = 0.7f;
  Solution(1, 0.1f, 0.0004f);
  Update_Pair();
  EXPECT_NEAR(pp.PHASE_PAR(Ph, 98, Pat), 0.8f, 1e-6f);
  const auto tls = Lines(Listing_Unit);
  EXPECT_TRUE(Contains(tls, " => TLS parameters ==>"));
  EXPECT_FALSE(Contains(tls, "magnetic symmetry modes"));
  EXPECT_TRUE(Contains(Lines(Summary_Unit), " => TLS parameters  ==>"));
}

TEST_F(End_Of_Cycle_Test, LinearRestraintReportShowsTheEquationWithPreviousValues) {
  // One restraint 1.0 p2 - 1.0 p3 + 0.5 p5 = 0.5 (sigma 0.05); the equation
  // shows each parameter's value before this cycle's shift (VALX - DVX).
  auto& s = PATTERN_SETTINGS;
  auto& r = REFINED_PARAMETER_ARRAYS;
  auto& st = REFINEMENT_CYCLE_STATE;
  s.NLI = 1;
  s.LinRestr_Name(1) = "Sum";
  s.LinRestr_NCoeff(1) = 3;
  const float coeff[] = {1.0f, -1.0f, 0.5f};
  const int32_t par[] = {2, 3, 5};
  for (int32_t j = 1; j <= 3; ++j) {
    s.LinRestr_Coeff(j, 1) = coeff[j - 1];
    s.LinRestr_ParNum(j, 1) = par[j - 1];
  }
  s.LinRestr_Target(1) = 0.5f;
  s.LinRestr_Sigma(1) = 0.05f;
  s.LinRestr_Calc(1) = 0.4f;
  r.VALX(2) = 0.5f, r.DVX(2) = 0.1f;
  r.VALX(3) = 0.3f, r.DVX(3) = 0.2f;
  r.VALX(5) = 0.25f, r.DVX(5) = 0.05f;
  st.Linear_Restraint_Sum = 8.0f;
  st.Current_Chi2 = 2.0f;
  st.Total_S2 = 100.0f;
  CLOSE_CYCLE(1, true, true);
  const auto out = Lines(Listing_Unit);
  EXPECT_TRUE(Contains(out, " ==> GENERAL LINEAR RESTRAINTS:   Val-obs  Val-calc   diff/sigm"));
  EXPECT_TRUE(Contains(out, "    Indentifier: \"Sum\"       0.50000   0.40000     2.00000"));
  EXPECT_TRUE(Contains(out, "    - Equation# 1 ->    1.00000*   0.40000+  -1.00000*   0.10000+   0.50000*   0.20000 =    "
                            "0.40000        Obs:   0.50000"));
  EXPECT_TRUE(Contains(out, "         Sum{W(Vobs-Vcal)**2}/  1 =    4.00         LR/S2 =     0.08000"));
  EXPECT_TRUE(Contains(out, " => Global user-weigthed Chi2 (Bragg contrib.):   2.00"));
  const auto sum = Lines(Summary_Unit);
  EXPECT_TRUE(Contains(sum, "    LR= Chi2*Sum{W(Vobs-Vcal)**2} =    8.00    "));
  EXPECT_FALSE(Contains(sum, "    - Equation# 1"));
}


TEST_F(End_Of_Cycle_Test, DisabledLinearRestraintIsNeitherListedNorCounted) {
  // Two restraints; the first is switched off by its temperature condition:
  // only the second is listed, and the sums count one restraint.
  auto& s = PATTERN_SETTINGS;
  auto& st = REFINEMENT_CYCLE_STATE;
  s.NLI = 2;
  for (int32_t k = 1; k <= 2; ++k) {
    s.LinRestr_Name(k) = k == 1 ? "Off" : "On";
    s.LinRestr_NCoeff(k) = 1;
    s.LinRestr_Coeff(1, k) = 1.0f;
    s.LinRestr_ParNum(1, k) = 1;
    s.LinRestr_Target(k) = 0.5f;
    s.LinRestr_Sigma(k) = 0.05f;
    s.LinRestr_Calc(k) = 0.4f;
  }
  WRITE_OUT_MOD.LINREST_NOT_APPLIED(1) = -1;
  st.Linear_Restraint_Sum = 8.0f;
  st.Current_Chi2 = 2.0f;
  st.Total_S2 = 100.0f;
  CLOSE_CYCLE(1, true, true);
  WRITE_OUT_MOD.LINREST_NOT_APPLIED(1) = 0;
  const auto out = Lines(Listing_Unit);
  EXPECT_FALSE(Contains(out, "    Indentifier: \"Off\"       0.50000   0.40000     2.00000"));
  EXPECT_TRUE(Contains(out, "    Indentifier: \"On\"       0.50000   0.40000     2.00000"));
  EXPECT_TRUE(Contains(out, "    - Equation# 2 ->    1.00000*   0.00000 =    0.40000        Obs:   0.50000"));
  EXPECT_TRUE(Contains(out, "         Sum{W(Vobs-Vcal)**2}/  1 =    4.00         LR/S2 =     0.08000"));
}

// Atom slots beyond positions and occupancy: betas, rigid-body and
// form-factor parameters.
class Atom_Slot_Blocks_Test : public End_Of_Cycle_Test {
 protected:
  void SetUp() override {
    End_Of_Cycle_Test::SetUp();
    U_EIGEN_ANALYSIS_CALLS.clear();
    PATTERN_SETTINGS.R_at = 0.75f;
    PATTERN_SETTINGS.R_an = 0.5f;
    PATTERN_SETTINGS.NCY = 10;
    PATTERN_SETTINGS.Sho = 1;
  }
  void TearDown() override {
    U_EIGEN_ANALYSIS_CALLS.clear();
    End_Of_Cycle_Test::TearDown();
  }
  static void Atom(int32_t i, const char* label, int32_t n_t, const char* species = "FE  ") {
    ATOM_ARRAYS.ATOM_LABEL(i) = label;
    ATOM_ARRAYS.Typ(i) = species;
    ATOM_ARRAYS.N_t(i) = n_t;
  }
  static void Code(int32_t i, int32_t s, int32_t n, float m) {
    ATOM_ARRAYS.ATOM_NUM(i, s) = n;
    ATOM_ARRAYS.ATOM_PAR_MULT(i, s) = m;
    RUN_ARRAYS.N_Refined = std::max(RUN_ARRAYS.N_Refined, n);
  }
  static void Phase(int32_t jbt, int32_t level, int32_t nat) {
    PHASE_SETTINGS.Jbt(Ph) = jbt;
    PHASE_SETTINGS.PHASE_ANISO_LEVEL(Ph) = level;
    PHASE_SETTINGS.Nat(Ph) = nat;
  }
};

TEST_F(Atom_Slot_Blocks_Test, EveryRefinedSlotMovesOncePerCycle) {
  // With RJAC = I and VX = e_n, one end of cycle moves each slot carrying n
  // by R x m (R_at for slots 1-8, R_an beyond) and every other slot not at
  // all, whichever blocks cover the slot.
  struct Slot {
    int32_t atom, slot, n;
    float m;
  };
  struct Case {
    const char* name;
    int32_t jbt, level;
    std::vector<std::pair<int32_t, const char*>> atoms;  // N_t, species
    std::vector<int32_t> deg, kind;
    std::vector<Slot> codes;
  };
  const std::vector<Case> cases = {
      {"level 1", 0, 1, {{2, "FE  "}, {0, "O   "}}, {}, {},
       {{1, 1, 1, 1}, {1, 13, 2, 1}, {1, 16, 3, 1}, {2, 13, 2, -1}, {2, 18, 4, 0.5f}}},
      {"level 3", 0, 3, {{4, "FE  "}, {5, "CO  "}, {4, "MULT"}}, {}, {},
       {{1, 13, 1, 1}, {1, 19, 2, 1}, {2, 14, 3, 1}, {2, 18, 1, -1}, {3, 19, 4, 1}, {3, 21, 4, 1},
        {3, 40, 5, 1}, {3, 80, 6, 2}, {1, 4, 7, 1}}},
      {"rigid level 3", 4, 3, {{4, "FE  "}, {2, "O   "}, {0, "C   "}, {4, "N   "}}, {0, 1, 1, 0}, {0, 1, 2, 3},
       {{1, 9, 1, 1}, {1, 13, 2, 1}, {1, 15, 3, 1}, {2, 10, 4, 1}, {2, 19, 5, 1}, {3, 14, 2, 1},
        {4, 13, 6, 1}, {4, 20, 7, 1}, {1, 7, 8, 1}}},
      // A magnetic phase at level 2: its atom with moment and betas (N_t 3)
      // still brings the anisotropic block in.
      {"magnetic level 2", 1, 2, {{3, "MFE3"}, {1, "MFE3"}}, {}, {}, {{1, 13, 1, 1}, {1, 16, 2, -1}}},
      // And its atom with betas but no moment (N_t 2) beside one with an
      // imaginary moment component, which makes the level 2.
      {"magnetic level 2, betas without moment", 10, 2, {{1, "MFE3"}, {2, "O   "}}, {}, {},
       {{2, 13, 1, 1}, {2, 18, 2, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ATOM_ARRAYS.reset();
    Phase(c.jbt, c.level, static_cast<int32_t>(c.atoms.size()));
    for (size_t k = 0; k < c.atoms.size(); ++k) {
      const auto i = static_cast<int32_t>(k + 1);
      Atom(i, "A", c.atoms[k].first, c.atoms[k].second);
      if (k < c.deg.size()) ATOM_ARRAYS.Vek(i) = c.deg[k], ATOM_ARRAYS.Mag(i) = c.kind[k];
    }
    int32_t top = 0;
    for (const Slot& s : c.codes) Code(s.atom, s.slot, s.n, s.m), top = std::max(top, s.n);
    for (int32_t n = 1; n <= top; ++n) {
      SCOPED_TRACE(n);
      for (int32_t j = 1; j <= top; ++j) Solution(j, j == n ? 1.0f : 0.0f, 1.0f);
      for (int32_t i = 1; i <= 4; ++i)
        for (int32_t s = 1; s <= 80; ++s) ATOM_ARRAYS.ATOM_PAR(i, s) = 0.0f;
      END_OF_CYCLE(1, 0);
      // The expected change of every slot: a slot whose (n, m) appear in
      // the table moves by R x m when its n is the driven one.
      for (int32_t i = 1; i <= static_cast<int32_t>(c.atoms.size()); ++i)
        for (int32_t s = 1; s <= 80; ++s) {
          float expected = 0.0f;
          for (const Slot& q : c.codes)
            if (q.atom == i && q.slot == s && q.n == n) expected = (s <= 8 ? 0.75f : 0.5f) * q.m;
          // An N_t 2 atom of a rigid-body phase has no form-factor slots.
          if (c.jbt == 4 && s >= 16 && ATOM_ARRAYS.N_t(i) < 4) expected = 0.0f;
          EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(i, s), expected) << "atom " << i << " slot " << s;
        }
    }
  }
}

TEST_F(Atom_Slot_Blocks_Test, CrazyFormFactorShiftIsHeld) {
  // Shifts of exactly 10 pass; 10.0001 trips the guard: value kept,
  // recorded shift and sigma 0, the warnings once per tripping slot.
  PATTERN_SETTINGS.R_an = 1.0f;
  Phase(0, 3, 1);
  Atom(1, "Fe1", 4);
  ATOM_ARRAYS.ATOM_PAR(1, 19) = ATOM_ARRAYS.ATOM_PAR(1, 20) = ATOM_ARRAYS.ATOM_PAR(1, 21) = 1.0f;
  Code(1, 19, 1, 1);
  Code(1, 20, 2, 1);
  Code(1, 21, 3, -1);
  Solution(1, 10.0f, 0.25f);
  Solution(2, 10.0001f, 0.25f);
  Solution(3, 10.0001f, 0.25f);
  END_OF_CYCLE(1, 0);
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(1, 19), 11.0f);
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(1, 20), 1.0f);
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(1, 21), 1.0f);
  EXPECT_FLOAT_EQ(REFINED_PARAMETER_ARRAYS.DVX(1), 10.0f);
  EXPECT_FLOAT_EQ(REFINED_PARAMETER_ARRAYS.SVALX(1), 0.5f);
  EXPECT_FLOAT_EQ(REFINED_PARAMETER_ARRAYS.VALX(2), 1.0f);
  EXPECT_FLOAT_EQ(REFINED_PARAMETER_ARRAYS.DVX(2), 0.0f);
  EXPECT_FLOAT_EQ(REFINED_PARAMETER_ARRAYS.SVALX(2), 0.0f);
  // The report is off (Sho 1, intermediate cycle) but the warnings appear,
  // once for each of the two slots that tripped.
  const auto out = Lines(Listing_Unit);
  const std::vector<std::string> warning = {
      "", " ----> Warning! Some form-factor parameter is undergoing a crazy variation!",
      "       Program is fixing such parameter to its previous value (s.d. unreliable)"};
  std::vector<std::string> expected;
  for (int k = 0; k < 2; ++k) expected.insert(expected.end(), warning.begin(), warning.end());
  EXPECT_EQ(out, expected);
  const auto log = Lines(Log_Unit);
  auto count = [&](const std::string& text) {
    return std::count_if(log.begin(), log.end(),
                         [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  EXPECT_EQ(count(" Warning! A form-factor parameter is undergoing a crazy variation!"), 2);
  EXPECT_EQ(count(" Program is fixing such parameter to its previous value!"), 2);
}

TEST_F(Atom_Slot_Blocks_Test, BetaRigidBodyAndMomentLines) {
  // Golden lines checked against gfortran with the same formats.
  PATTERN_SETTINGS.R_an = 1.0f;
  PATTERN_SETTINGS.NCY = 1;
  auto& a = ATOM_ARRAYS;
  // Betas: beta11 refined with sigma 2.0E-4.
  Phase(0, 1, 2);
  Atom(1, "Fe1", 2);
  Atom(2, "O1", 0);
  const float betas[6] = {0.0021f, 0.0032f, 0.0043f, 0.0001f, -0.0002f, 0.0f};
  for (int32_t s = 13; s <= 18; ++s) a.ATOM_PAR(1, s) = betas[s - 13];
  a.ATOM_PAR(2, 13) = 0.001f;
  Code(1, 13, 1, 1);
  Solution(1, 0.0001f, 4.0e-8f);
  END_OF_CYCLE(1, 0);
  auto out = Lines(Listing_Unit);
  auto sum = Lines(Summary_Unit);
  EXPECT_TRUE(Contains(out, " Atom         B11      DB11      SB11       B22      DB22      SB22       B33      DB33"
                            "      SB33"));
  EXPECT_TRUE(Contains(out, " Fe1     0.002200  0.000100  0.000200  0.003200  0.000000  0.000000  0.004300  0.000000"
                            "  0.000000"));
  EXPECT_TRUE(Contains(out, "         0.000100  0.000000  0.000000 -0.000200  0.000000  0.000000  0.000000  0.000000"
                            "  0.000000"));
  EXPECT_TRUE(Contains(sum, " =>   Anisotropic Betas*1E04"));
  EXPECT_TRUE(Contains(sum, " Fe1        22.0    32.0    43.0     1.0    -2.0     0.0"));
  EXPECT_TRUE(Contains(sum, "             2.0     0.0     0.0     0.0     0.0     0.0"));
  // Every listed atom reaches the eigen analysis, in atom order, the
  // isotropic one too.
  ASSERT_EQ(U_EIGEN_ANALYSIS_CALLS.size(), 2u);
  EXPECT_EQ(U_EIGEN_ANALYSIS_CALLS[0].phase, Ph);
  EXPECT_NEAR(U_EIGEN_ANALYSIS_CALLS[0].betas[0], 22.0f, 1e-3f);
  EXPECT_NEAR(U_EIGEN_ANALYSIS_CALLS[0].betas[4], -2.0f, 1e-4f);
  EXPECT_NEAR(U_EIGEN_ANALYSIS_CALLS[1].betas[0], 10.0f, 1e-4f);

  // Rigid body, cylindrical coordinates held in radians (KIND 2, DEG 1):
  // rho and z as stored, phi and CHI in degrees.
  std::filesystem::remove("job" + std::to_string(Listing_Unit));
  Reopen_Reports();
  ATOM_ARRAYS.reset();
  Phase(4, 1, 1);
  Atom(1, "C1", 0);
  a.Vek(1) = 1;
  a.Mag(1) = 2;
  const float rb[7] = {1.5f, 0.5236f, 0.75f, 0.1f, 0.2f, 0.3f, 1.0472f};
  for (int32_t s = 9; s <= 15; ++s) a.ATOM_PAR(1, s) = rb[s - 9];
  Code(1, 10, 1, 1);
  Solution(1, 0.01f, 1.0e-4f);
  END_OF_CYCLE(1, 0);
  out = Lines(Listing_Unit);
  sum = Lines(Summary_Unit);
  EXPECT_TRUE(Contains(out, " C1      1.500000  0.000000  0.000000    30.573     0.573     0.573     0.750     0.000"
                            "     0.000"));
  EXPECT_TRUE(Contains(out, "         0.100000  0.000000  0.000000  0.200000  0.000000  0.000000  0.300000  0.000000"
                            "  0.000000"));
  EXPECT_TRUE(Contains(out, "           60.000     0.000     0.000"));
  EXPECT_TRUE(Contains(sum, " =>  Rigid Body parameters (internal coordinates, Xo,Yo,Zo and CHI_RGB):"));
  EXPECT_TRUE(Contains(sum, " C1       1.50000   0.00000    30.573     0.573     0.750     0.000"));
  EXPECT_TRUE(Contains(sum, "          0.10000   0.00000   0.20000   0.00000   0.30000   0.00000    60.000     0.000"));
  EXPECT_TRUE(Contains(sum, "   ==> ATOM PARAMETERS (Rigid Body description) :"));

  // A "MULT" atom whose slot 19 and 21 sigmas are 0.01 and 0.02.
  Reopen_Reports();
  ATOM_ARRAYS.reset();
  Phase(0, 3, 1);
  Atom(1, "Ni1", 4, "MULT");
  a.ATOM_PAR(1, 19) = 1.2f;
  a.ATOM_PAR(1, 21) = 0.8f;
  Code(1, 19, 1, 1);
  Code(1, 21, 2, 1);
  Solution(1, 0.0f, 1.0e-4f);
  Solution(2, 0.0f, 4.0e-4f);
  END_OF_CYCLE(1, 0);
  const std::string moment = "        Magnetic Moment:     2.0000 (+/-     0.0300) Bohr magnetons";
  EXPECT_TRUE(Contains(Lines(Listing_Unit), moment));
  EXPECT_TRUE(Contains(Lines(Summary_Unit), moment));
  EXPECT_TRUE(Contains(Lines(Summary_Unit), " =>Form-Factor Parameters and ADPs:"));
}

// The golden lines of a reference file (written by gfortran from
// golden/end_of_cycle_layouts.f90) appear together, in order, in lines.
void Expect_Golden_Block(const std::vector<std::string>& lines, const std::string& golden) {
  const auto want = File_Lines(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/" + golden);
  ASSERT_FALSE(want.empty()) << golden;
  for (size_t i = 0; i + want.size() <= lines.size(); ++i)
    if (std::equal(want.begin(), want.end(), lines.begin() + static_cast<std::ptrdiff_t>(i))) return;
  std::string got;
  for (const auto& l : lines) got += l + "|\n";
  ADD_FAILURE() << "block of " << golden << " not found in:\n" << got;
}

class Integrated_Intensity_Test : public End_Of_Cycle_Test {
 protected:
  void SetUp() override {
    End_Of_Cycle_Test::SetUp();
    PHASE_SETTINGS.Jbt(Ph) = 0;
    PHASE_PATTERN_PARAMETERS.Irf(Ph, Pat) = 4;
    PATTERN_SETTINGS.NCY = 1;
  }
  static float& Slot(int32_t s) { return PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, s, Pat); }
  void Refine(int32_t s, int32_t n) {
    problem.refine(Ph, s, Pat, n);
    PHASE_PATTERN_PARAMETERS.PHASE_PAR_MULT(Ph, s, Pat) = PHASE_PATTERN_PARAMETERS.PHASE_CODE(Ph, s, Pat) = 1.0f;
  }
};

TEST_F(Integrated_Intensity_Test, DomainFractionsAreCompletedToOne) {
  // Two domains: the second is 1 - fraction 1 with its sigma.
  PHASE_SETTINGS.N_Domains(Ph) = 2;
  Slot(1) = 1.5f;
  Slot(2) = 0.3f;
  for (int32_t s = 13; s <= 19; ++s) Slot(s) = 0.01f * static_cast<float>(s - 12);
  Slot(35) = 0.05f;
  Refine(1, 1);
  Refine(2, 2);
  Solution(1, 0.1f, 1.0e-4f);
  Solution(2, 0.0f, 4.0e-4f);
  Update_Pair();
  Expect_Golden_Block(Lines(Listing_Unit), "integrated_two_domains.out");
  Expect_Golden_Block(Lines(Summary_Unit), "integrated_two_domains.sum");
  EXPECT_FLOAT_EQ(Slot(2), 0.3f);  // the completion changes no slot
  EXPECT_TRUE(Contains(Lines(Listing_Unit), " ==> SCALE, EXTINCTION, CELL PARAMETERS FOR PATTERN#  1"));
  EXPECT_FALSE(Contains(Lines(Summary_Unit), " => Cell parameters      :"));

  // One domain: the fraction is 1 with sigma 0, the five lines still there.
  struct Case {
    int32_t domains;
    std::vector<std::string> present, absent;
  };
  const std::vector<Case> cases = {
      {1,
       {" => Domain Fraction  (  1):         1.000000        0.000000", " => Domain Fractions ( 1: 5): ",
        " => Domain fraction (  1):          1.000000        0.000000"},
       {" => Domain Fractions ( 6:11): ", " => Domain fraction (  2):  "}},
      {7,
       {" => Domain Fractions ( 6:11): ", " => Domain fraction (  6):          0.200000        0.000000",
        " => Domain fraction (  7):          0.300000        0.020000"},
       {" => Domain Fractions (12:17): ", " => Domain fraction (  8):  "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.domains);
    Reopen_Reports();
    PHASE_SETTINGS.N_Domains(Ph) = c.domains;
    // Fraction 1 keeps its sigma 0.02 from above; the last domain takes it.
    const int32_t fractions[6] = {2, 3, 4, 5, 12, 20};
    for (int32_t j = 0; j < 6; ++j) Slot(fractions[j]) = j < 5 ? 0.1f : 0.2f;
    Solution(1, 0.0f, 1.0e-4f);
    Update_Pair();
    auto all = Lines(Listing_Unit);
    const auto sum = Lines(Summary_Unit);
    all.insert(all.end(), sum.begin(), sum.end());
    for (const auto& t : c.present) EXPECT_TRUE(Contains(all, t)) << t;
    for (const auto& t : c.absent) EXPECT_FALSE(Contains(all, t)) << t;
  }
  EXPECT_FLOAT_EQ(REFINEMENT_CYCLE_STATE.DOMAIN_FRACTION_TABLE.value[6], 1.0f - (0.1f * 5 + 0.2f));
}

TEST_F(Integrated_Intensity_Test, NineteenScaleFactorsWithoutLambdaHalfForSingleCrystalData) {
  // Four blocks of scale factors, the last listing slots 32-38 without 35;
  // a pattern of single-crystal files lists no Lambda/2.
  const int32_t slots[24] = {1, 2, 3, 4, 5, 12, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};
  for (int32_t j = 0; j < 24; ++j) Slot(slots[j]) = 0.5f + 0.01f * static_cast<float>(j + 1);
  Slot(35) = 9.0f;
  PHASE_SETTINGS.Num_ScaleFact(Ph, Pat) = 19;
  Update_Pair();
  auto out = Lines(Listing_Unit);
  Expect_Golden_Block(out, "integrated_scale_factors.out");
  Expect_Golden_Block(Lines(Summary_Unit), "integrated_scale_factors.sum");
  EXPECT_TRUE(Contains(out, " => Lambda/2 param: "));
  EXPECT_TRUE(Contains(Lines(Summary_Unit), " => Scale factors (13:18): "));
  Reopen_Reports();
  PATTERN_SETTINGS.Uni(Pat) = 10;
  Update_Pair();
  out = Lines(Listing_Unit);
  EXPECT_TRUE(Contains(out, " => Scale factors (19:24): "));
  EXPECT_FALSE(Contains(out, " => Lambda/2 param: "));
}

class Single_Crystal_Globals_Test : public End_Of_Cycle_Test {
 protected:
  void SetUp() override {
    End_Of_Cycle_Test::SetUp();
    PATTERN_SETTINGS.Uni(Pat) = 10;
    PATTERN_SETTINGS.NCY = 2;
    PHASE_PATTERN_PARAMETERS.Phase_Contribution(Ph, Pat) = 0;
  }
  static float& Global(int32_t s) { return PATTERN_SETTINGS.PATTERN_PARAMS(s, Pat); }
  void Run(int32_t spectrum, int32_t absorption, int32_t efficiency, int32_t job, int32_t cycle = 2) {
    Reopen_Reports();
    PATTERN_SETTINGS.Inc_Spect(Pat) = spectrum;
    PATTERN_SETTINGS.Abs_Model(Pat) = absorption;
    PATTERN_SETTINGS.Det_Eff(Pat) = efficiency;
    PATTERN_SETTINGS.Job(Pat) = job;
    END_OF_CYCLE(cycle, 0);
  }
};

TEST_F(Single_Crystal_Globals_Test, BlocksByModel) {
  const char* none = " => Information about Monochromatic multiphasic single crystals: NO GLOBAL PARAMETERS";
  Run(0, 0, 0, 0);
  auto out = Lines(Listing_Unit);
  EXPECT_TRUE(Contains(out, none));
  EXPECT_TRUE(Contains(Lines(Summary_Unit), none));
  // The pattern ends there: no zero point, no R-factors.
  EXPECT_FALSE(Contains(out, " => Zero-point:"));
  EXPECT_FALSE(Contains(out, " Laue pattern"));

  // Chebychev spectrum: 60 lines, each followed by an empty line.
  for (int32_t j = 1; j <= 60; ++j) Global(40 + j) = 0.01f * static_cast<float>(j);
  Run(1, 0, 0, 0);
  Expect_Golden_Block(Lines(Listing_Unit), "laue_incident_curve.out");
  Expect_Golden_Block(Lines(Summary_Unit), "laue_incident_curve.sum");

  // Spectrum kind 2 writes nothing of the spectrum.
  Run(2, 0, 0, 0);
  out = Lines(Listing_Unit);
  EXPECT_TRUE(Contains(out, " => Global parameters of Laue pattern"));
  EXPECT_FALSE(Contains(out, "Chebychev coefficients for modelling"));
  EXPECT_FALSE(Contains(out, "Histogram coefficients"));

  // Histogram of five points, absorption model 1, detector efficiency of an
  // X-ray pattern (the rho line), then of a neutron pattern (no rho line).
  for (int32_t j = 1; j <= 5; ++j) {
    PATTERN_SETTINGS.BKG_POS(j, Pat) = 0.5f + 0.1f * static_cast<float>(j);
    Global(40 + j) = 100.0f * static_cast<float>(j);
  }
  for (int32_t j = 1; j <= 12; ++j) Global(j) = 0.1f * static_cast<float>(j);
  for (int32_t j = 13; j <= 16; ++j) Global(j) = static_cast<float>(j - 12);
  for (int32_t j = 17; j <= 40; ++j) Global(j) = 0.001f * static_cast<float>(j);
  Run(5, 1, 1, 0);
  Expect_Golden_Block(Lines(Listing_Unit), "laue_histogram.out");
  Expect_Golden_Block(Lines(Summary_Unit), "laue_histogram.sum");
  Run(5, 2, 1, 1);
  out = Lines(Listing_Unit);
  EXPECT_TRUE(Contains(out, " -> Absorption Coefficients for pseudo-spherical correction "));
  EXPECT_TRUE(Contains(out, " Values:      1.00000     2.00000     3.00000     4.00000     0.01700     0.01800"));
  EXPECT_TRUE(Contains(out, " -> Detector Efficiency correction coefficients "));
  EXPECT_FALSE(Contains(out, "synchrotron polarisation"));

  // An intermediate cycle with Sho set writes nothing for the pattern.
  PATTERN_SETTINGS.Sho = 1;
  Run(5, 1, 1, 0, 1);
  EXPECT_TRUE(Lines(Listing_Unit).empty());
  EXPECT_TRUE(Lines(Summary_Unit).empty());
}

// Strain, size and shift listings of a powder phase: slot s holds 0.001 s
// and slot 18 moves by 0.0005 with sigma 0.0001 (the golden reference
// program uses the same values).
class Strain_Size_Shift_Test : public End_Of_Cycle_Test {
 protected:
  void SetUp() override {
    End_Of_Cycle_Test::SetUp();
    for (int32_t s = 18; s <= 97; ++s) Slot(s) = 0.001f * static_cast<float>(s);
    problem.refine(Ph, 18, Pat, 1);
    PHASE_PATTERN_PARAMETERS.PHASE_PAR_MULT(Ph, 18, Pat) = PHASE_PATTERN_PARAMETERS.PHASE_CODE(Ph, 18, Pat) = 1.0f;
    Solution(1, 0.0005f, 1.0e-8f);
  }
  static float& Slot(int32_t s) { return PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, s, Pat); }
};

TEST_F(Strain_Size_Shift_Test, TriclinicStrainWithRefinedParameterFile) {
  PHASE_SETTINGS.Str(Ph) = 1;
  PHASE_SETTINGS.Strain_Model(Ph) = 1;
  PATTERN_SETTINGS.Rpa = 1;
  rt::open(Rpa_Unit, rt::Open{.file = "job2", .status = rt::Status::Replace});
  Update_Pair();
  rt::flush(Rpa_Unit);
  Expect_Golden_Block(Lines(Listing_Unit), "strain_triclinic.out");
  Expect_Golden_Block(Lines(Summary_Unit), "strain_triclinic.sum");
  Expect_Golden_Block(File_Lines("job2"), "strain_triclinic.rpa");
  // Npr 5: no mixing parameter.
  EXPECT_FALSE(Contains(Lines(Listing_Unit), "Mixing Parameter"));
}

TEST_F(Strain_Size_Shift_Test, SizeClassesStrainAndGeneralizedSizeInOrder) {
  auto& ph = PHASE_SETTINGS;
  ph.Str(Ph) = 3;
  ph.Strain_Model(Ph) = 4;
  ph.Size_Model(Ph) = -2;
  const float conditions[2][5] = {{0, 0, 1, 2, 0}, {0, 0, 1, 2, 1}};
  for (int32_t k = 1; k <= 2; ++k)
    for (int32_t j = 1; j <= 5; ++j) ph.SIZE_COND_REAL(j, k, Ph) = conditions[k - 1][j - 1];
  PHASE_PATTERN_PARAMETERS.Npr(Ph, Pat) = 7;
  Update_Pair();
  Expect_Golden_Block(Lines(Listing_Unit), "strain_size_tetragonal.out");
  Expect_Golden_Block(Lines(Summary_Unit), "strain_size_tetragonal.sum");

  // Str 0 with Strain-Model 9: the additional strain block only.
  struct Case {
    int32_t str, strain_model, size_model;
    std::vector<std::string> present, absent;
  };
  const std::vector<Case> cases = {
      {0, 9, 0, {" => Additional strain parameters:", " => Additional strain parameters ==>"},
       {"S_HKL", " => Generalized size parameters ==>", "Size-broadening"}},
      {4, 0, 30,
       {" => Spherical harmonics strain parameters:", " => Quadratic form coefficients (size): h2  k2  l2  2hk  2hl  2kl"},
       {"Mixing Parameter", " => Generalized size parameters ==>"}},
      {2, 3, 15, {" => Generalized size parameters ==>", " => Spherical Harmonics coeff.(size):", "Mixing Parameter"},
       {"strain parameters"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.str);
    Reopen_Reports();
    ph.Str(Ph) = c.str;
    ph.Strain_Model(Ph) = c.strain_model;
    ph.Size_Model(Ph) = c.size_model;
    Update_Pair();
    auto all = Lines(Listing_Unit);
    const auto sum = Lines(Summary_Unit);
    all.insert(all.end(), sum.begin(), sum.end());
    for (const auto& t : c.present) EXPECT_TRUE(Contains(all, t)) << t;
    for (const auto& t : c.absent) EXPECT_FALSE(Contains(all, t)) << t;
  }
}

TEST_F(Strain_Size_Shift_Test, PhaseShiftsAndReflectionClasses) {
  auto& ph = PHASE_SETTINGS;
  ph.Ph_Shift(Ph, Pat) = 1;
  ph.Sol(Ph) = 1;
  ph.ModS(Ph) = -3;
  const int32_t conditions[3][5] = {{1, 0, 0, 2, 0}, {0, 1, 0, 2, 1}, {0, 0, 1, 3, 0}};
  for (int32_t k = 1; k <= 3; ++k)
    for (int32_t j = 1; j <= 5; ++j) ph.SHIFT_COND(j, k, Ph) = conditions[k - 1][j - 1];
  Update_Pair();
  Expect_Golden_Block(Lines(Listing_Unit), "shift_classes.out");
  Expect_Golden_Block(Lines(Summary_Unit), "shift_classes.sum");

  // Monoclinic D2/D4 rows in the listing; no coefficient lines in the summary.
  Reopen_Reports();
  ph.Ph_Shift(Ph, Pat) = 0;
  ph.ModS(Ph) = 102;
  Update_Pair();
  Expect_Golden_Block(Lines(Listing_Unit), "shift_monoclinic.out");
  const auto sum = Lines(Summary_Unit);
  EXPECT_TRUE(Contains(sum, " => Additional Shift Parameters"));
  EXPECT_FALSE(Contains(sum, "D2_200"));
  EXPECT_FALSE(Contains(sum, "Phase-dependent"));
}

TEST_F(End_Of_Cycle_Test, MultiAxialFractionsPutBackAndCompleted) {
  // Two axes: fraction 1 goes to 1.3 and is put back with its multiplier
  // halved, but the listing keeps 1.3, so the last fraction is -0.3 and both
  // fraction slots become 0.5. r exactly 3 is accepted.
  auto& pp = PHASE_PATTERN_PARAMETERS;
  PATTERN_SETTINGS.Nor(Pat) = 3;
  PHASE_SETTINGS.naxes(Ph, Pat) = 2;
  PHASE_SETTINGS.N_Int_steps(Ph, Pat) = 8;
  pp.PREF_ORIENT(Ph, 3, 1, Pat) = 1.0f;
  pp.PREF_ORIENT(Ph, 1, 2, Pat) = pp.PREF_ORIENT(Ph, 2, 2, Pat) = 1.0f;
  pp.PHASE_PAR(Ph, 85, Pat) = 1.2f;
  pp.PHASE_PAR(Ph, 86, Pat) = 1.0f;
  pp.PHASE_PAR(Ph, 87, Pat) = 3.0f;
  problem.refine(Ph, 86, Pat, 1);
  pp.PHASE_PAR_MULT(Ph, 86, Pat) = pp.PHASE_CODE(Ph, 86, Pat) = 1.0f;
  Solution(1, 0.3f, 1.0e-4f);
  Begin_Shift_Records();
  UPDATE_PROFILE_PARAMETERS(Pat, Ph, false, true);
  EXPECT_FLOAT_EQ(pp.PHASE_PAR_MULT(Ph, 86, Pat), 0.5f);
  EXPECT_FLOAT_EQ(pp.PHASE_PAR_MULT(Ph, 87, Pat), 0.0f);
  EXPECT_FLOAT_EQ(pp.PHASE_PAR(Ph, 86, Pat), 0.5f);
  EXPECT_FLOAT_EQ(pp.PHASE_PAR(Ph, 88, Pat), 0.5f);
  EXPECT_FLOAT_EQ(pp.PHASE_PAR(Ph, 87, Pat), 3.0f);
  // The recorded value is the generic update's.
  EXPECT_NEAR(REFINED_PARAMETER_ARRAYS.VALX(1), 1.3f, 1e-6f);
  // Only the final flag: the warnings reach the listing, the model the summary.
  EXPECT_EQ(Lines(Listing_Unit),
            (std::vector<std::string>{
                " WARNING, Multi-axial MD fraction parameter diverging, fixed to previous value: Multiplier divided by 2",
                " WARNING, Inconsistent Multi-axial MD fraction parameters, fixing all to 1.0/naxes"}));
  const auto sum = Lines(Summary_Unit);
  const std::vector<std::string> model = {
      "", "", " =>  March-Dollase multi-axial model for preferred orientation ",
      "     Number of Preferred Orientation Directions:     2",
      "     Number of Steps for Integration of cones around (hkl):     8",
      "     Pref-hkl         March-Dollase(r)          Fraction  ",
      "  0.00  0.00  1.00      1.2000   0.0000      1.3000   0.0100",
      "  1.00  1.00  0.00      3.0000   0.0000     -0.3000   0.0000"};
  EXPECT_NE(std::search(sum.begin(), sum.end(), model.begin(), model.end()), sum.end());

  // One axis: its fraction is 1 in every cycle; Nor 2 lists no steps.
  PATTERN_SETTINGS.Nor(Pat) = 2;
  PHASE_SETTINGS.naxes(Ph, Pat) = 1;
  pp.PHASE_PAR(Ph, 86, Pat) = 0.25f;
  Solution(1, 0.0f, 0.0f);
  Begin_Shift_Records();
  UPDATE_PROFILE_PARAMETERS(Pat, Ph, true, false);
  EXPECT_FLOAT_EQ(pp.PHASE_PAR(Ph, 86, Pat), 1.0f);
  const auto out = Lines(Listing_Unit);
  EXPECT_TRUE(Contains(out, "  0.00  0.00  1.00      1.2000   0.0000      1.0000   0.0000"));
  EXPECT_FALSE(Contains(out, "Number of Steps"));
}

TEST_F(End_Of_Cycle_Test, PropagationVectorsMoveOnceAndListHalfOfTheEquivalentOnes) {
  // Four vectors equivalent to their opposites: the listing shows vectors 1
  // and 2, the summary and the refined-parameter file all four. Vector 1's
  // Kx (0.5) moves by 0.01 with sigma 0.01 once, although the phase's
  // update runs for two patterns.
  auto& p = PHASE_SETTINGS;
  p.Nvk(Ph) = 4;
  const float kz[4] = {0.25f, 0.0f, 0.0f, 0.0f}, ky[4] = {0.0f, 0.5f, 0.0f, 0.5f};
  for (int32_t k = 1; k <= 4; ++k) {
    p.K_Equiv_Minus_K(k, Ph) = 1;
    p.PVK(2, k, Ph) = ky[k - 1];
    p.PVK(3, k, Ph) = kz[k - 1];
  }
  p.PVK(1, 1, Ph) = 0.5f;
  p.PVK_PARNUM(1, 1, Ph) = 1;
  p.PVK_CODE(1, 1, Ph) = 1.0f;
  Solution(1, 0.01f, 1.0e-4f);
  PATTERN_SETTINGS.Rpa = 1;
  rt::open(Rpa_Unit, rt::Open{.file = "job2", .status = rt::Status::Replace});
  Begin_Shift_Records();
  Begin_Atom_Slot_Marks();
  UPDATE_PROFILE_PARAMETERS(Pat, Ph, false, false);
  UPDATE_PROFILE_PARAMETERS(Pat, Ph, true, true);
  EXPECT_FLOAT_EQ(p.PVK(1, 1, Ph), 0.51f);
  EXPECT_FLOAT_EQ(REFINED_PARAMETER_ARRAYS.DVX(1), 0.01f);
  rt::flush(Rpa_Unit);
  const auto out = Lines(Listing_Unit);
  const std::string header =
      "                                   Kx     dKx     sKx       Ky     dKy     sKy       Kz     dKz     sKz";
  EXPECT_EQ(std::count(out.begin(), out.end(), header), 1);
  EXPECT_TRUE(Contains(out, " => Propagation Vector  1 [K]=  0.5100  0.0100  0.0100   0.0000  0.0000  0.0000   "
                            "0.2500  0.0000  0.0000  -> K equivalent to -K                            "));
  EXPECT_TRUE(Contains(out, " => Propagation Vector  2 [K]="));
  EXPECT_FALSE(Contains(out, " => Propagation Vector  3 [K]="));
  const auto sum = Lines(Summary_Unit);
  EXPECT_TRUE(Contains(sum, " => Propagation vectors [K]:"));
  EXPECT_TRUE(Contains(sum, "    4   0.00000   0.50000   0.00000 -> K equivalent to -K                               "));
  const auto rpa = File_Lines("job2");
  EXPECT_TRUE(Contains(rpa, "VECK 1   0.51000   0.00000   0.25000"));
  EXPECT_TRUE(Contains(rpa, "SIGM    0.01000   0.00000   0.00000"));
  EXPECT_TRUE(Contains(rpa, "VECK 4"));

  // A conical phase carries no equivalence comment.
  Reopen_Reports();
  p.Jbt(Ph) = -5;
  p.K_Equiv_Minus_K(1, Ph) = 0;
  Begin_Shift_Records();
  UPDATE_PROFILE_PARAMETERS(Pat, Ph, true, true);
  EXPECT_FALSE(Contains(Lines(Listing_Unit), "equivalent"));
  EXPECT_FALSE(Contains(Lines(Summary_Unit), "equivalent"));
  EXPECT_TRUE(Contains(Lines(Listing_Unit), " => Propagation Vector  1 [K]="));
}

// Special reflections: two of phase 1 and three of phase 2 in one pattern;
// phase 2's five slots per reflection follow its base and phase 1's ten.
TEST_F(End_Of_Cycle_Test, SpecialReflectionsFollowTheLowerPhases) {
  constexpr int32_t Ph2 = 2, Base2 = 110;
  Second_Phase(Ph2, 7.0f);
  auto& pp = PHASE_PATTERN_PARAMETERS;
  pp.Nsp_Ref(Ph, Pat) = 2;
  pp.Nsp_Ref(Ph2, Pat) = 3;
  PHASE_SETTINGS.Last_Named_Slot(Ph2) = Base2;
  Special_Reflection_Table_Type& t = Special_Reflection_Table;
  t.rows(3);
  const int32_t rows2[3][4] = {{1, 1, 1, 0}, {2, 0, 0, 0}, {-3, 10000, 1, 1}};
  for (int32_t k = 1; k <= 3; ++k) std::copy_n(rows2[k - 1], 4, &t.Index[t.at(1, k, Ph2, Pat)]);
  for (int32_t s = Base2 + 1; s <= Base2 + 25; ++s) pp.PHASE_PAR(Ph2, s, Pat) = 0.001f * static_cast<float>(s);
  problem.refine(Ph2, Base2 + 11, Pat, 1);
  pp.PHASE_PAR_MULT(Ph2, Base2 + 11, Pat) = pp.PHASE_CODE(Ph2, Base2 + 11, Pat) = 1.0f;
  Solution(1, 0.0005f, 1.0e-8f);
  Begin_Shift_Records();
  UPDATE_PROFILE_PARAMETERS(Pat, Ph2, true, true);
  Expect_Golden_Block(Lines(Listing_Unit), "own_profile_reflections.out");
  EXPECT_FALSE(Contains(Lines(Summary_Unit), "special reflections"));
  EXPECT_NEAR(REFINED_PARAMETER_ARRAYS.VALX(1), 0.1215f, 1e-6f);

  // Without the report flag nothing is listed, though the slots move.
  Reopen_Reports();
  Begin_Shift_Records();
  UPDATE_PROFILE_PARAMETERS(Pat, Ph2, false, false);
  EXPECT_FALSE(Contains(Lines(Listing_Unit), "special reflections"));
  EXPECT_NEAR(pp.PHASE_PAR(Ph2, Base2 + 11, Pat), 0.1220f, 1e-6f);
}

// A cell coefficient shared by two phases (c of a cell and, with multiplier
// 1/4 on the metric, 2c of its supercell): the parameter's value and sigma
// are those of the first phase, whose slot records the parameter and names
// it, not of the last cell updated.
TEST_F(End_Of_Cycle_Test, SharedCellParameterKeepsTheFirstPhasesCell) {
  constexpr int32_t Ph2 = 2;
  Second_Phase(Ph2, 14.0f);
  auto& pp = PHASE_PATTERN_PARAMETERS;
  problem.refine(Ph, ps::Cell_A + 2, Pat, 1, 1.0f).refine(Ph2, ps::Cell_A + 2, Pat, 1, 0.25f);
  const float shift = -2.0e-5f;  // on 1/c^2 of the first cell
  Solution(1, shift, 1.0e-12f);
  Begin_Shift_Records();
  UPDATE_PROFILE_PARAMETERS(Pat, Ph, false, false);
  UPDATE_PROFILE_PARAMETERS(Pat, Ph2, false, false);
  const float c1 = 1.0f / std::sqrt(1 / 49.0f + shift), c2 = 1.0f / std::sqrt(1 / 196.0f + 0.25f * shift);
  EXPECT_NEAR(pp.CELL_PAR(Ph, 3, Pat), c1, 1.0e-4f);
  EXPECT_NEAR(pp.CELL_PAR(Ph2, 3, Pat), c2, 1.0e-4f);
  EXPECT_NEAR(c2, 2.0f * c1, 1.0e-4f);
  const auto& r = REFINED_PARAMETER_ARRAYS;
  EXPECT_NEAR(r.VALX(1), c1, 1.0e-4f);
  // sigma(c) = c^3 sigma(1/c^2) / 2
  const float sigma = c1 * c1 * c1 * 1.0e-6f / 2.0f;
  EXPECT_NEAR(r.SVALX(1), sigma, 0.01f * sigma);
}

// A superspace phase with two or three modulation vectors lists the 3 + d
// indices the control file gave for each special reflection.
TEST_F(End_Of_Cycle_Test, SpecialReflectionsOfSeveralModulationVectors) {
  auto& pp = PHASE_PATTERN_PARAMETERS;
  pp.Nsp_Ref(Ph, Pat) = 1;
  PHASE_SETTINGS.SUPERSPACE_PHASE(Ph) = true;
  Special_Reflection_Table_Type& t = Special_Reflection_Table;
  t.rows(1);
  const int32_t row[6] = {1, 0, 2, -1, 1, 2};
  std::copy_n(row, 6, &t.Index[t.at(1, 1, Ph, Pat)]);
  const int32_t base = PHASE_SETTINGS.Last_Named_Slot(Ph);
  for (int32_t s = base + 1; s <= base + 5; ++s) pp.PHASE_PAR(Ph, s, Pat) = 0.01f * static_cast<float>(s - base);
  struct Case {
    int32_t d;
    const char* head;
    const char* line;
  } cases[] = {
      {2, "   h   k   l   m   n      D-HG^2      Sigma       D-HL       Sigma       Shift       Sigma     Del_U/sig1    Sigma     Del_Y/gam2    Sigma",
       "   1   0   2  -1   1     0.01000     0.00000     0.02000     0.00000     0.03000     0.00000     0.04000     0.00000     0.05000     0.00000"},
      {3, "   h   k   l   m   n   p      D-HG^2      Sigma       D-HL       Sigma       Shift       Sigma     Del_U/sig1    Sigma     Del_Y/gam2    Sigma",
       "   1   0   2  -1   1   2     0.01000     0.00000     0.02000     0.00000     0.03000     0.00000     0.04000     0.00000     0.05000     0.00000"},
  };
  for (const Case& c : cases) {
    PHASE_SETTINGS.Nvk(Ph) = c.d;
    Reopen_Reports();
    Begin_Shift_Records();
    UPDATE_PROFILE_PARAMETERS(Pat, Ph, true, false);
    const auto out = Lines(Listing_Unit);
    const auto at = std::find(out.begin(), out.end(), " => Parameters of special reflections selected by the user:");
    ASSERT_NE(at, out.end()) << c.d;
    ASSERT_LT(at + 2, out.end());
    EXPECT_EQ(*(at + 1), c.head);
    EXPECT_EQ(*(at + 2), c.line);
  }
}

TEST(Special_Reflections_Layout, SuperspaceIndicesOnATimeOfFlightPattern) {
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("special_tof_" + std::to_string(::getpid()))).string();
  rt::open(90, rt::Open{.file = file, .status = rt::Status::Replace});
  Write_Special_Reflections(90, 2, true,
                            {{{1, 0, 2, -1, 1}, {12.34567f, 0.0123f, 0.5f, 0.01f, 0.002f, 0.0001f, 0, 0, -0.25f, 0.03f}}});
  Write_Special_Reflections(90, 0, false, {});
  rt::close(90);
  Expect_Golden_Block(File_Lines(file), "own_profile_reflections_tof.out");
  EXPECT_EQ(File_Lines(file).size(), 5u);  // nothing from the empty call
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace brovenix::testing
