// The writers of the output stage on a small refined problem: the reflection
// pass (observed intensities shared from the profile, Bragg R sums, listing
// table, reflection files), weight fractions and the R-factor summary,
// correlations and the parameter table, the dimension report, background and
// difference files, the structure-viewer file and the profile file layouts.
#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "engine/run/atom_arrays.h"
#include "engine/output/tests/output_test_support.h"
#include "engine/structure_factors/superspace_phase_records.h"
#include "runtime/format.h"

namespace brovenix::testing {
namespace {

using Output_Writers = Output_Test;

TEST_F(Output_Writers, ReflectionPassSharesTheObservedProfile) {
  // Observed peak twice the calculated one: Iobs = 2 Icalc, so the Bragg
  // R-factor is 50 % and the RF-factor 100 (1 - 1/sqrt 2) %.
  Fill_Profile(2.0f, true);
  Reflection_Pass(1, 1);
  const auto& M = EXPUT_MOD;
  EXPECT_NEAR(M.R_BRAGG(1, 1), 50.0f, 1.0e-3f);
  EXPECT_NEAR(M.R_F(1, 1), 100.0f * (1.0f - 1.0f / std::sqrt(2.0f)), 1.0e-3f);
  EXPECT_FLOAT_EQ(PHASE_PATTERN_PARAMETERS.R_BRAGG(1, 1), M.R_BRAGG(1, 1));
  // The profile covers nearly the whole peak area: Iobs close to 2 I0.
  EXPECT_NEAR(M.SUM_IOBS(1, 1), 200.0f, 10.0f);
  EXPECT_GT(M.CHI2_BRAGG(1, 1), 0.0f);
  // FOBS receives F2 / Ratio, Ratio = sqrt(Icalc / Iobs).
  EXPECT_NEAR(REFLECTION_ARRAYS.FOBS(1, 1), 100.0f * std::sqrt(2.0f), 1.0e-2f);

  // An exact fit gives R = 0.
  EXPUT_MOD.reset();
  Fill_Profile(1.0f, true);
  Reflection_Pass(1, 1);
  EXPECT_NEAR(EXPUT_MOD.R_BRAGG(1, 1), 0.0f, 1.0e-4f);
  EXPECT_NEAR(EXPUT_MOD.R_F(1, 1), 0.0f, 1.0e-4f);

  // A scale factor of 0 (a scale line left at 0) gives no |F|: the
  // RF-factor is 0, not NaN.
  EXPUT_MOD.reset();
  Fill_Profile(2.0f, true);
  PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 1, 1) = 0.0f;
  Reflection_Pass(1, 1);
  EXPECT_EQ(EXPUT_MOD.R_F(1, 1), 0.0f);
}

// Points that the variance corrections left without weight carry an
// infinite variance as their mark: the reflection's sigma and the Bragg
// chi-square come from the weighted points, never Infinity.
TEST_F(Output_Writers, PointsWithoutWeightLeaveTheSigmaFinite) {
  Fill_Profile(2.0f, true);
  for (int32_t i = 990; i <= 1010; ++i) POINT_ARRAYS.VAR(i, 1) = std::numeric_limits<float>::infinity();
  Reflection_Pass(1, 1);
  EXPECT_TRUE(std::isfinite(EXPUT_MOD.CHI2_BRAGG(1, 1)));
  EXPECT_GT(EXPUT_MOD.CHI2_BRAGG(1, 1), 0.0f);
  for (const std::string& line : Lines("job.out")) EXPECT_EQ(line.find("Infinity"), std::string::npos) << line;
}

TEST_F(Output_Writers, ReflectionTableOfTheListing) {
  Reflection_Pass(1, 1);
  const auto out = Lines("job.out");
  const std::string dashes = " " + std::string(110, '-');
  ASSERT_GE(out.size(), 7u);
  EXPECT_EQ(out[0], "");
  EXPECT_EQ(out[1], dashes);
  EXPECT_EQ(out[2], " Pattern#  1 Phase No.:   1 Phase name: Test phase                    ");
  EXPECT_EQ(out[3], dashes);
  EXPECT_EQ(out[4], "");
  EXPECT_EQ(out[5], "   No.  Code     H   K   L  Mult      Hw      ETA/M    2theta/TOF     Icalc       Iobs      "
                    "Sigma     StrFactor^2    d-hkl       CORR");
  EXPECT_EQ(out[6], "");
  // No., code, indices, multiplicity, FWHM, eta = Shape1 + X Pos, position, ...
  ASSERT_GE(out.size(), 8u);
  EXPECT_EQ(out[7].substr(0, 52), "      1   1      2   0   0     6  0.200000  0.500000");
  EXPECT_NE(out[7].find("        100.0000  2.820100      1.000000"), std::string::npos) << out[7];
}

TEST_F(Output_Writers, ListingCountsAndReflectionsOfTheSecondWavelength) {
  // Three reflections: code 1, code 2 (second wavelength), code 1.
  auto& r = REFLECTION_ARRAYS;
  for (int32_t j = 2; j <= 3; ++j) {
    int32_t word = 0;
    Pack_Irefs(j == 2 ? 2 : 2, 2, 0, j == 2 ? 2 : 1, 1, word);
    r.IREFS(j, 1) = word;
    r.MLT(j, 1) = 12;
    r.REFS(j, 1, 1) = 0.2f;
    r.REFS(j, 2, 1) = j == 2 ? 30.1f : 35.0f;
    r.REFS(j, 3, 1) = 1.0f;
    r.REFS(j, 4, 1) = 2.0f;
    r.FF(j, 1) = 10.0f;
    r.CORR(j, 1) = 1.0f;
  }
  PHASE_PATTERN_PARAMETERS.NREF_PHASE(1, 1) = 3;
  auto numbers = [] {
    std::vector<std::string> first;
    for (const auto& l : Lines("job.out"))
      if (l.size() > 12 && l[1] == ' ' && std::isdigit(static_cast<unsigned char>(l[6]))) first.push_back(l.substr(0, 11));
    return first;
  };
  Reflection_Pass(1, 1);
  EXPECT_EQ(numbers(), (std::vector<std::string>{"      1   1", "      2   1"}));
  rt::close(Listing_Unit);
  rt::open(Listing_Unit, rt::Open{.file = "job.out", .status = rt::Status::Replace});
  PATTERN_SETTINGS.Ioc(1) = 2;
  Reflection_Pass(1, 1);
  EXPECT_EQ(numbers(), (std::vector<std::string>{"      1   1", "      2   2", "      3   1"}));
  rt::close(Listing_Unit);
  rt::open(Listing_Unit, rt::Open{.file = "job.out", .status = rt::Status::Replace});
  PATTERN_SETTINGS.Ioc(1) = 0;  // the phase head alone
  Reflection_Pass(1, 1);
  EXPECT_EQ(Lines("job.out").size(), 4u);
}

TEST_F(Output_Writers, ReflectionsOutsideThePatternOrExcludedAreSkipped) {
  PATTERN_SETTINGS.Nex(1) = 1;
  PATTERN_SETTINGS.LowT(1, 1) = 29.0f;
  PATTERN_SETTINGS.HighT(1, 1) = 30.0f;  // the position lies on the high limit
  Reflection_Pass(1, 1);
  const auto log = Lines("job.log");
  EXPECT_TRUE(Has_Line(log, " => Sum(Iobs)=0 for one of the phases: have you really reflections?"));
  EXPECT_EQ(EXPUT_MOD.SUM_IOBS(1, 1), 1.0f);
  EXPECT_EQ(EXPUT_MOD.R_BRAGG(1, 1), 0.0f);
}

TEST_F(Output_Writers, PatternCalculationSetsTheSums) {
  PATTERN_SETTINGS.Job(1) = 2;
  Reflection_Pass(1, 1);
  EXPECT_EQ(EXPUT_MOD.R_BRAGG(1, 1), 0.0f);
  EXPECT_EQ(EXPUT_MOD.R_F(1, 1), 0.0f);
  EXPECT_EQ(EXPUT_MOD.SUM_IOBS(1, 1), 1.0f);
}

TEST_F(Output_Writers, ReflectionListFileHeadAndRecords) {
  PATTERN_SETTINGS.Hkl(1) = 5;
  PHASE_SETTINGS.ATZ(1) = 233.8f;
  rt::open(Reflection_File_Unit, rt::Open{.file = "job.hkl", .status = rt::Status::Replace});
  Reflection_Pass(1, 1);
  rt::close(Reflection_File_Unit);
  const auto hkl = Lines("job.hkl");
  ASSERT_EQ(hkl.size(), 4u);
  EXPECT_EQ(hkl[0], " Pattern#  1 Phase No.:  1 Test phase           1 reflections, N&T:        0    0.00"
                    "    (The # of eff. reflections may be lower)");
  EXPECT_EQ(hkl[1], "!  SPGR: F m -3 m;  CELL:      5.64020     5.64020     5.64020    90.00000    90.00000    90.00000");
  EXPECT_EQ(hkl[2], "   h   k   l  Mult     S.Factor        2T             D(A)        Q(A-1)         F^2    ATZ:"
                    "       233.8000");
  EXPECT_EQ(hkl[3], "   2   0   0    6      10.00000       30.0000      2.820100      2.228001     100.00000");
}

TEST_F(Output_Writers, ProfileMatchingFilesFloorTheExtractedValues) {
  PHASE_SETTINGS.Jbt(1) = 2;
  PATTERN_SETTINGS.Rpa = 2;
  REFLECTION_ARRAYS.FF(1, 1) = 0.0f;  // nothing calculated: the floors show
  rt::open(Phase_Reflection_Unit, rt::Open{.file = "job1.hkl", .status = rt::Status::Replace});
  rt::open(Sav_File_Unit, rt::Open{.file = "job.sav", .status = rt::Status::Replace});
  Write_Phase_Hkl_Head(1, 1);
  Reflection_Pass(1, 1);
  rt::close(Phase_Reflection_Unit);
  rt::close(Sav_File_Unit);
  const auto phase = Lines("job1.hkl");
  ASSERT_EQ(phase.size(), 3u);
  EXPECT_EQ(phase[2], "   2   0   0    6          0.001          0.002      30.0000       0.2000");
  const auto sav = Lines("job.sav");
  ASSERT_EQ(sav.size(), 1u);
  EXPECT_EQ(sav[0], "   2   0   0   6         0.001     30.0000    2.820100");
}

TEST_F(Output_Writers, WeightFractionsOfOneAndTwoPhases) {
  auto& pp = PHASE_PATTERN_PARAMETERS;
  auto& ph = PHASE_SETTINGS;
  // Scale 2 (+/- 0.2), volume 100 (+/- 5): V = 0.01 + 0.0025.
  pp.PHASE_PAR(1, 1, 1) = 2.0f;
  pp.CELL_VOLUME(3, 1, 1) = 0.04f;
  pp.CELL_VOLUME(1, 1, 1) = 100.0f;
  pp.CELL_VOLUME(2, 1, 1) = 25.0f;
  ph.ATZ(1) = 50.0f;
  pp.Brind(1, 1) = 0.0f;
  EXPECT_EQ(Weight_Fractions(1), 1);
  EXPECT_FLOAT_EQ(EXPUT_MOD.WEIGHT_FRACTION(1), 100.0f);
  EXPECT_NEAR(EXPUT_MOD.WEIGHT_FRACTION_SIGMA(1), 100.0f * std::sqrt(2.0f * 0.0125f), 1.0e-3f);
  EXPECT_EQ(pp.Brind(1, 1), 1.0f);  // a zero Brindley coefficient is stored as 1

  // A second phase of three times the weight term, without deviations.
  RUN_ARRAYS.Nph = 2;
  pp.Phase_Contribution(2, 1) = 1;
  pp.PHASE_PAR(2, 1, 1) = 1.0f;
  pp.CELL_VOLUME(1, 2, 1) = 300.0f;
  ph.ATZ(2) = 100.0f;
  pp.Brind(2, 1) = 1.0f;
  pp.NREF_PHASE(2, 1) = 4;
  EXPECT_EQ(Weight_Fractions(1), 5);
  EXPECT_FLOAT_EQ(EXPUT_MOD.WEIGHT_FRACTION(1), 25.0f);
  EXPECT_FLOAT_EQ(EXPUT_MOD.WEIGHT_FRACTION(2), 75.0f);
  // Q / T^2 = 0.0125 / 16.
  EXPECT_NEAR(EXPUT_MOD.WEIGHT_FRACTION_SIGMA(2), 75.0f * std::sqrt(0.0125f / 16.0f), 1.0e-4f);

  // A phase of scale 0 weighs nothing and leaves the deviations numbers.
  pp.PHASE_PAR(2, 1, 1) = 0.0f;
  pp.CELL_VOLUME(3, 2, 1) = 0.01f;
  Weight_Fractions(1);
  EXPECT_FLOAT_EQ(EXPUT_MOD.WEIGHT_FRACTION(1), 100.0f);
  EXPECT_NEAR(EXPUT_MOD.WEIGHT_FRACTION_SIGMA(1), 100.0f * std::sqrt(2.0f * 0.0125f), 1.0e-3f);
  EXPECT_EQ(EXPUT_MOD.WEIGHT_FRACTION_SIGMA(2), 0.0f);

  // A magnetic phase and a profile-matching phase get no fraction.
  ph.Jbt(2) = 1;
  Weight_Fractions(1);
  EXPECT_FLOAT_EQ(EXPUT_MOD.WEIGHT_FRACTION(1), 100.0f);
  EXPECT_EQ(EXPUT_MOD.WEIGHT_FRACTION(2), 0.0f);
  ph.Jbt(1) = 2;
  Weight_Fractions(1);
  EXPECT_EQ(EXPUT_MOD.WEIGHT_FRACTION(1), 0.0f);
}

TEST_F(Output_Writers, BraggSummaryOnListingSummaryAndParameterFile) {
  PATTERN_SETTINGS.Rpa = 1;
  rt::open(Rpa_File_Unit, rt::Open{.file = "job.rpa", .status = rt::Status::Replace});
  EXPUT_MOD.R_BRAGG(1, 1) = 3.25f;
  EXPUT_MOD.R_F(1, 1) = 2.5f;
  PHASE_SETTINGS.ATZ(1) = 233.8f;
  PHASE_PATTERN_PARAMETERS.Brind(1, 1) = 1.0f;
  PHASE_PATTERN_PARAMETERS.CELL_VOLUME(1, 1, 1) = 179.425f;
  PHASE_PATTERN_PARAMETERS.CELL_VOLUME(2, 1, 1) = 0.0144f;  // sigma 0.12
  Weight_Fractions(1);
  Write_Bragg_Summary(1);
  rt::close(Rpa_File_Unit);
  const std::vector<std::string> block = {
      "",
      "     -----------------------------------------------------",
      "     BRAGG R-Factors and weight fractions for Pattern #  1",
      "     -----------------------------------------------------",
      "",
      " => Phase:  1     Test phase",
      " => Bragg R-factor:   3.25       Vol:  179.425( 0.120)  Fract(%):  100.00( 0.09)",
      " => Rf-factor=  2.50             ATZ:         233.800   Brindley:  1.0000",
  };
  EXPECT_EQ(Lines("job.out"), block);
  EXPECT_EQ(Lines("job.sum"), block);
  EXPECT_EQ(Lines("job.rpa"), (std::vector<std::string>{"BRAG1    3.250    2.500     179.425     100.000     233.800"
                                                        "       1.000"}));
}

TEST_F(Output_Writers, CorrelationsAboveFiftyPercent) {
  auto& r = REFINED_PARAMETER_ARRAYS;
  RUN_ARRAYS.N_Refined = 4;
  PATTERN_SETTINGS.Mat = 1;
  for (int32_t i = 1; i <= 4; ++i) {
    r.NAMPAR(i) = rt::fit("Par" + std::to_string(i), 50);
    r.RJAC(i, i) = 200.0f;
  }
  r.RJAC(1, 2) = 101.0f;   // 50.5 % rounds to 51: listed
  r.RJAC(1, 3) = 100.98f;  // 50.49 % rounds to 50: not listed
  r.RJAC(2, 3) = -180.0f;  // negative: not listed
  r.RJAC(4, 4) = -200.0f;  // a negative diagonal product turns the sign
  r.RJAC(1, 4) = -160.0f;
  Write_Correlations();
  const auto out = Lines("job.out");
  const std::string pad(50 - 4, ' ');
  EXPECT_EQ(out, (std::vector<std::string>{
                     "", "", " => Parameters with Correlation greater that 50% ==>",
                     " -> Correlation of parameter: Par1" + pad + "      with: Par2" + pad + "  ->   51%",
                     " -> Correlation of parameter: Par1" + pad + "      with: Par4" + pad + "  ->   80%"}));
}

TEST_F(Output_Writers, InverseMatrixRowsAndFinalParameterTable) {
  auto& r = REFINED_PARAMETER_ARRAYS;
  RUN_ARRAYS.N_Refined = 2;
  PATTERN_SETTINGS.Mat = 3;
  r.NAMPAR(1) = rt::fit("Scale_ph1_pat1", 50);
  r.NAMPAR(2) = rt::fit("Zero_pat1", 50);
  r.RJAC(1, 1) = 1.0f;
  r.RJAC(2, 2) = 4.0f;
  r.VX(1) = 0.5f;
  r.VALX(1) = 1.25f;
  r.SVALX(1) = 0.015625f;
  Write_Correlations();
  Write_Final_Parameters();
  const auto out = Lines("job.out");
  ASSERT_GE(out.size(), 6u);
  EXPECT_EQ(out[1], " ==> Inverse of the LSQ matrix and final list of shifts:");
  EXPECT_EQ(out[3], "              1          2");
  EXPECT_EQ(out[4], "   1   1.00       0.00         0.500    ");
  EXPECT_TRUE(Has_Line(out, "      SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS:"));
  EXPECT_TRUE(Has_Line(out, "      ->  Parameter number    1 : Scale_ph1_pat1" + std::string(36, ' ') +
                                "     1.2500000    ( +/-    0.15625000E-01 )"));
}

// Angles of rigid groups are held in radians; the final table lists them in
// the unit of the control file: degrees for a group with DEG 1 (orientation
// and internal spherical angles), radians for a group with DEG 0; lengths
// and the translation as they are.
TEST_F(Output_Writers, FinalTableListsRigidGroupAnglesInTheControlFileUnit) {
  auto& r = REFINED_PARAMETER_ARRAYS;
  auto& at = ATOM_ARRAYS;
  at.reset();
  RUN_ARRAYS.Nph = 1;
  PHASE_SETTINGS.Jbt(1) = 4;
  PHASE_SETTINGS.Nat(1) = 3;
  struct Refined_Slot {
    int32_t atom, slot, deg, kind;
    float value, sigma;
    std::string expected;
  };
  const float rad = 0.5f;  // 28.647890 degrees
  const std::vector<Refined_Slot> slots = {
      {1, 7, 1, 0, rad, 0.01f, "     28.647890    ( +/-    0.57295781     )"},   // theta of a group in degrees
      {1, 12, 1, 0, 0.25f, 0.001f, "    0.25000000    ( +/-    0.10000000E-02 )"},  // its X0
      {2, 9, 1, 0, 1.47f, 0.002f, "     1.4700000    ( +/-    0.20000001E-02 )"},   // an internal distance
      {2, 11, 1, 0, rad, 0.01f, "     28.647890    ( +/-    0.57295781     )"},  // an internal azimuth
      {3, 15, 0, 0, rad, 0.01f, "    0.50000000    ( +/-    0.99999998E-02 )"},  // chi of a group in radians
  };
  RUN_ARRAYS.N_Refined = static_cast<int32_t>(slots.size());
  for (size_t j = 0; j < slots.size(); ++j) {
    const Refined_Slot& t = slots[j];
    const int32_t n = static_cast<int32_t>(j) + 1;
    at.Vek(t.atom) = t.deg, at.Mag(t.atom) = t.kind;
    at.ATOM_NUM(t.atom, t.slot) = n;
    r.NAMPAR(n) = rt::fit("P" + std::to_string(n), 50);
    r.VALX(n) = t.value, r.SVALX(n) = t.sigma;
  }
  Write_Final_Parameters();
  const auto out = Lines("job.out");
  for (size_t j = 0; j < slots.size(); ++j) {
    const std::string n = std::to_string(j + 1);
    EXPECT_TRUE(Has_Line(out, "      ->  Parameter number    " + n + " : P" + n + std::string(48, ' ') + slots[j].expected))
        << "parameter " << n;
  }
  at.reset();
}

TEST_F(Output_Writers, DimensionReport) {
  RUN_ARRAYS.MaxPOINT = 70000;
  RUN_ARRAYS.MaxREFLX = 20000;
  RUN_ARRAYS.MaxPARAM = 800;
  RUN_ARRAYS.MaxOVERL = 2024;
  WRITE_DIMENSIONS(Listing_Unit);
  auto out = Lines("job.out");
  ASSERT_EQ(out.size(), 38u);
  EXPECT_EQ(out[0], "");
  EXPECT_EQ(out[1], " " + std::string(66, '-'));
  EXPECT_EQ(out[2], " => Number of bytes for floating point variables: 4");
  EXPECT_EQ(out[8], "    MaxPOINT=    70000 Max.num. of points(+int. Inten.)/diffraction pattern       ");
  EXPECT_EQ(out[11], "    MaxOVERL=     2024 Max.num. of overlapping reflections                       ");
  EXPECT_EQ(out[13], " " + std::string(58, '-'));
  EXPECT_EQ(out[18], "    NPATT   =       80 Max.num. of powder diffraction patterns                    ");
  EXPECT_EQ(out[27], "    N_EQ    =      384 Max.num. of user-supplied symmetry operators/propagation vectors");
  EXPECT_EQ(out[37], "    NSOL    =       10 Max.num. of solutions to be stored in Montecarlo searchs   ");
  rt::close(Listing_Unit);
  rt::open(Listing_Unit, rt::Open{.file = "job.out", .status = rt::Status::Replace});
  RUN_ARRAYS.MaxPOINT = 100000000;
  WRITE_DIMENSIONS(Listing_Unit);
  EXPECT_EQ(Lines("job.out")[8].substr(0, 22), "    MaxPOINT= ********");
}

TEST_F(Output_Writers, BackgroundAndDifferenceFiles) {
  auto& s = PATTERN_SETTINGS;
  auto& P = POINT_ARRAYS;
  s.NPTS(1) = 3;
  s.Thmax(1) = 20.02f;
  for (int32_t i = 1; i <= 3; ++i) {
    P.YC(i, 1) = 0.0f;
    P.Y(i, 1) = Background;
  }
  P.Y(2, 1) = Background - 2.5f;  // nint(-2.5) = -3
  s.Ppl(1) = 3;
  Write_Background_File(1);
  const std::string code = rt::fit("job", Name_Length);
  EXPECT_EQ(Lines("job.bac"), (std::vector<std::string>{"       20.000000        0.010000       20.020000  Difference of: " +
                                                            code,
                                                        "       0      -3       0"}));
  s.Ppl(1) = 2;
  s.CONSTANT_STEP(1) = 0;  // variable step: the two-column form
  Write_Background_File(1);
  EXPECT_EQ(Lines("job.bac"), (std::vector<std::string>{"!  Background of: " + rt::fit("pattern", Name_Length),
                                                        "       20.0000       10.0000", "       20.0100       10.0000",
                                                        "       20.0200       10.0000"}));
  // Values beyond the fields' width widen them: the background reader takes
  // the file back number for number.
  P.Y(2, 1) = Background + 3.0e9f;
  s.Ppl(1) = 3;
  s.CONSTANT_STEP(1) = 1;
  Write_Background_File(1);
  EXPECT_EQ(Lines("job.bac")[1], "          0 2147483647          0");
  s.CONSTANT_STEP(1) = 0;
  Write_Background_File(1);
  EXPECT_EQ(Lines("job.bac")[2], "       20.0100  3.000000E+09");
}

TEST_F(Output_Writers, StructureViewerFileOfACrystalStructure) {
  auto& ph = PHASE_SETTINGS;
  auto& A = ATOM_ARRAYS;
  ph.PHASE_NAME(1) = rt::fit("NaCl VIEW 1 0 0 BKG WHITE", 164);
  ph.CELL_INFO_TEXT(1) = rt::fit("# BOX -0.1 1.1 -0.1 1.1 -0.1 1.1 MULTCELL 2 2 1", 80);
  ph.Nat(1) = 2;
  A.ATOM_LABEL(1) = rt::fit("Na", 6);
  A.Typ(1) = rt::fit("NA+1", 4);
  A.ATOM_INFO_TEXT(1) = rt::fit("# RADIUS 1.0 COLOR red BOND Na Cl 2.0 3.0", 80);
  A.ATOM_LABEL(2) = rt::fit("Cl", 6);
  A.Typ(2) = rt::fit("CL-1", 4);
  A.ATOM_PAR(2, 1) = A.ATOM_PAR(2, 2) = A.ATOM_PAR(2, 3) = 0.5f;
  A.ATOM_INFO_TEXT(2) = rt::fit("# COLOR RED 2", 80);
  rt::open(131, rt::Open{.file = "job1.zuv", .status = rt::Status::Replace});
  WRITE_ZUV(1, 0, 131, 0);
  rt::close(131);
  const auto zuv = Lines("job1.zuv");
  ASSERT_EQ(zuv.size(), 10u);
  EXPECT_EQ(zuv[0], "!   FILE for Brovenix Studio: generated automatically by Brovenix ");
  EXPECT_EQ(zuv[1], "!Title: " + rt::fit("NaCl VIEW 1 0 0 BKG WHITE", 164));
  EXPECT_EQ(zuv[2], "SPACEG F m -3 m            ");
  EXPECT_EQ(zuv[3], "CELL     5.640200    5.640200    5.640200  90.0000  90.0000  90.0000   ");
  EXPECT_EQ(zuv[4], "BOX -0.1 1.1 -0.1 1.1 -0.1 1.1 ");
  EXPECT_EQ(zuv[5], "VIEW 1 0 0");
  EXPECT_EQ(zuv[6], "BKG  1.00 1.00 1.00 1.00");
  EXPECT_EQ(zuv[7], "ATOM Na      Na       0.00000   0.00000   0.00000   RADIUS 1.0 COLOR  1.00 0.00 0.00 1.00");
  EXPECT_EQ(zuv[8], "ATOM Cl      Cl       0.50000   0.50000   0.50000   COLOR RED 2");
  EXPECT_EQ(zuv[9], rt::fit("BOND Na Cl 2.0 3.0", 57));
}

// A magnetic symmetry-mode phase draws its crystal structure with the atoms
// moved by the displacive modes (two records on O1 add); the moments come
// from the magnetic block.
TEST_F(Output_Writers, StructureViewerFileOfAMagneticModePhase) {
  auto& ph = PHASE_SETTINGS;
  auto& A = ATOM_ARRAYS;
  ph.PHASE_NAME(1) = rt::fit("MnO modes", 164);
  ph.Jbt(1) = -6;
  ph.Nat(1) = 2;
  A.ATOM_LABEL(1) = rt::fit("Mn", 6);
  A.Typ(1) = rt::fit("MMN2", 4);
  A.N_type(1) = A.N_t(1) = 1;
  A.ATOM_LABEL(2) = rt::fit("O1", 6);
  A.Typ(2) = rt::fit("O", 4);
  A.ATOM_PAR(2, 3) = 0.25f;
  ph.N_amplitudes(1) = 2;
  ph.N_vector_modes(1) = 2;
  ph.VECTOR_MODES.allocate(2, 1);
  for (int32_t i = 1; i <= 2; ++i) {
    Vector_Mode_Record& r = ph.VECTOR_MODES(i, 1);
    r.Nm = i;
    r.Atm = rt::fit("O1", 6);
    r.Coeff = i == 1 ? 1.0f : 0.5f;
    r.Vector(i == 1 ? 3 : 1) = 0.1f;
  }
  ph.Mode_Amplitude(1, 1) = 0.2f;   // z + 0.02
  ph.Mode_Amplitude(2, 1) = -0.4f;  // x - 0.02
  Zuv_Stand_Ins.magnetic_block = [](int32_t, int32_t, int32_t unit, int32_t) { rt::write_line(unit, "{ moments }"); };
  rt::open(131, rt::Open{.file = "job1.zuv", .status = rt::Status::Replace});
  WRITE_ZUV(1, 0, 131, -10);
  rt::close(131);
  const auto zuv = Lines("job1.zuv");
  ASSERT_GE(zuv.size(), 3u);
  EXPECT_EQ(zuv[zuv.size() - 3], "ATOM Mn      Mn       0.00000   0.00000   0.00000  ");
  EXPECT_EQ(zuv[zuv.size() - 2], "ATOM O1      O       -0.02000   0.00000   0.27000  ");
  EXPECT_EQ(zuv.back(), "{ moments }");
  // The stored parent positions are left as they are.
  EXPECT_EQ(A.ATOM_PAR(2, 1), 0.0f);
  EXPECT_EQ(A.ATOM_PAR(2, 3), 0.25f);
  ph.VECTOR_MODES.deallocate();
}

TEST_F(Output_Writers, StructureViewerFileOfMagneticModes) {
  auto& ph = PHASE_SETTINGS;
  auto& A = ATOM_ARRAYS;
  ph.PHASE_NAME(1) = rt::fit("Fe magnetic", 164);
  ph.SPG_SYMBOL(1) = rt::fit("C 2/c", 20);
  ph.Cen(1) = 1;
  ph.Nat(1) = 1;
  A.ATOM_LABEL(1) = rt::fit("Fe1", 6);
  A.Typ(1) = rt::fit("MFE3", 4);
  A.N_type(1) = 1;
  Zuv_Stand_Ins.magnetic_block = [](int32_t, int32_t, int32_t unit, int32_t mode) {
    rt::write_line(unit, "{ block of mode " + std::to_string(mode) + " }");
  };
  struct Case {
    int32_t mode, isy;
    std::vector<std::string> heads;  // lines 2 and 3
    size_t lines;
  };
  const std::vector<Case> cases = {
      // A magnetic structure alone: the lattice letter and " 1", no atoms.
      {-1, 0, {"!Title: " + rt::fit("Fe magnetic", 164), "SPACEG C 1"}, 6},
      // Crystal and magnetic structure: generators of a C lattice, the
      // magnetic atom's symbol from its form-factor code.
      {-10, -1, {"!Title: Fe magnetic", "GENR -x,y,-z+1/2"}, 8},
      {2, 0, {}, 1},
  };
  ph.N_SYM_LINES(1) = 2;
  ph.SYM_LINES(1, 1) = rt::fit("  SYMM  -x, y, -z+1/2", 256);
  ph.SYM_LINES(2, 1) = rt::fit("MSYM u,v,w,0.0", 256);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ph.Isy(1) = c.isy;
    rt::open(131, rt::Open{.file = "job1.zuv", .status = rt::Status::Replace});
    WRITE_ZUV(1, 0, 131, c.mode);
    rt::close(131);
    const auto zuv = Lines("job1.zuv");
    ASSERT_EQ(zuv.size(), c.lines);
    EXPECT_EQ(zuv.back(), "{ block of mode " + std::to_string(c.mode) + " }");
    if (c.heads.empty()) continue;
    EXPECT_EQ(zuv[1], c.heads[0]);
    EXPECT_EQ(zuv[2], c.heads[1]);
    if (c.mode == -10) {
      EXPECT_EQ(zuv[3], "GENR x+1/2,y+1/2,z");
      EXPECT_EQ(zuv[6], "ATOM Fe1     Fe       0.00000   0.00000   0.00000  ");
    }
  }
  // The engine's own magnetic block: a phase with one propagation vector
  // and its operators given as lines, moments as Fourier components.
  Zuv_Stand_Ins.reset();
  ph.Jbt(1) = 1;
  ph.Isy(1) = -1;
  ph.Nvk(1) = 1;
  ph.PVK(3, 1, 1) = 0.5f;
  A.N_t(1) = 1;
  A.Vek(1) = 1;
  A.Mag(1) = 1;
  for (int32_t s = 6; s <= 8; ++s) A.ATOM_PAR(1, s) = static_cast<float>(s - 5);
  A.ATOM_PAR(1, 12) = 0.25f;
  rt::open(131, rt::Open{.file = "job1.zuv", .status = rt::Status::Replace});
  WRITE_ZUV(1, 0, 131, -1);
  rt::close(131);
  const auto zuv = Lines("job1.zuv");
  const std::vector<std::string> block = {
      "",  // the block's introduction, one blank
      "{",
      "LATTICE C",
      "K     0.00000   0.00000   0.50000",
      "SYMM -x,y,-z+1/2",
      "MSYM u,v,w,0.0",
      "MATOM Fe1     Fe       0.00000   0.00000   0.00000  SCALE 1.0 GROUP",
      "SKP           1  1   1.00000   2.00000   3.00000     0.00000   0.00000   0.00000    0.25000",
      "}"};
  ASSERT_GE(zuv.size(), block.size());
  for (size_t i = 0; i < block.size(); ++i)
    EXPECT_EQ(rt::trim(zuv[zuv.size() - block.size() + i]), block[i]) << "block line " << i + 1;
}

TEST_F(Output_Writers, ColourNamesAreMatchedWithTheirPadding) {
  size_t position = 0;
  EXPECT_EQ(Find_Colour(rt::fit("COLOR DARKGREEN", 30), position), 11);
  EXPECT_EQ(position, 7u);
  EXPECT_EQ(Find_Colour(rt::fit("COLOR DEEPPINK", 30), position), 16);
  EXPECT_EQ(Find_Colour("COLOR RED 2          ", position), 0);
  EXPECT_EQ(Colour_Fields(10), " 0.54 0.27 0.07 1.00");

  // Options texts with the whole table (20 down) and with the search that
  // leaves SKYBLUE out (19 down: superspace, domain and mode files): there a
  // trailing SKYBLUE stays as written instead of being read as BLUE.
  struct Case {
    const char* text;
    int32_t highest;
    const char* options;
  };
  const Case cases[] = {
      {"COLOR SKYBLUE", 20, "COLOR  0.00 1.00 1.00 1.00"},
      {"COLOR SKYBLUE", 19, "COLOR SKYBLUE"},
      {"COLOR skyblue", 19, "COLOR skyblue"},
      {"COLOR BLUE", 19, "COLOR  0.00 0.00 1.00 1.00"},
      {"COLOR SKYBLUE    BLUE", 19, "COLOR SKYBLUE     0.00 0.00 1.00 1.00"},
      {"RADIUS 0.4 COLOR SKYBLUE    RED", 19, "RADIUS 0.4 COLOR SKYBLUE     1.00 0.00 0.00 1.00"},
      {"COLOR DARKGREEN", 19, "COLOR  0.00 0.39 0.00 1.00"},
      {"COLOR DEEPPINK", 19, "COLOR  1.00 0.08 0.57 1.00"},
      {"COLOR GOLD", 19, "COLOR  1.00 0.84 0.00 1.00"},
      {"COLOR RED", 19, "COLOR  1.00 0.00 0.00 1.00"},
      {"COLOR RED 2", 19, "COLOR RED 2"},
      {"COLOR BLUEISH", 19, "COLOR BLUEISH"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rt::trim(Drawing_Options(c.text, c.highest)), c.options) << c.text << " " << c.highest;
}

// Profile file, block layout: header lines, intensities eight to a line.
TEST_F(Output_Writers, ProfileFileBlockLayout) {
  auto& s = PATTERN_SETTINGS;
  auto& P = POINT_ARRAYS;
  s.NPTS(1) = 17;
  s.Thmax(1) = 20.16f;
  for (int32_t i = 1; i <= 17; ++i) {
    P.Y(i, 1) = 99.9f;
    P.YC(i, 1) = 1.5f;
  }
  rt::open(Profile_File_Unit, rt::Open{.file = "job.prf", .status = rt::Status::Replace});
  WRITE_PRF_BLOCK(1, 0, 1, 0.01f, 99.9f);
  rt::close(Profile_File_Unit);
  const auto prf = Lines("job.prf");
  ASSERT_EQ(prf.size(), 14u);
  EXPECT_EQ(prf[0], "Test pattern    CELL:    5.64020   5.64020   5.64020   90.0000   90.0000   90.0000   SPGR: F m -3 m" +
                        std::string(15, ' ') + "TEMP:      0.00");
  EXPECT_EQ(prf[1], "3111   1.0000   0.0100");
  EXPECT_EQ(prf[2], "  20.160  20.000 0.01000       8       0");
  EXPECT_EQ(prf[3], "  1     17   1.54056   1.54439   0.00000   0.00000   0.00000");
  EXPECT_EQ(prf[4], "    1    0");
  // The blank after the last value of a line is only a move: not written.
  EXPECT_EQ(prf[5], "99.9000 99.9000 99.9000 99.9000 99.9000 99.9000 99.9000 99.9000");
  EXPECT_EQ(prf[7], "99.9000");
  EXPECT_EQ(prf[10], " 1.5000");
  EXPECT_EQ(prf[11], rt::write_string("(I10)", REFLECTION_ARRAYS.IREFS(1, 1)));
  EXPECT_EQ(prf[12], "  30.000");
  EXPECT_EQ(prf[13], "       0");
}

// Profile file, tab-separated layout 3: scale 1 below 10^6, four decimals
// below 100, row height 3 and difference offset 12.5 for Ymax = 50.
TEST_F(Output_Writers, ProfileFileTabLayout) {
  auto& s = PATTERN_SETTINGS;
  auto& P = POINT_ARRAYS;
  s.Prf(1) = 3;
  s.NPTS(1) = 3;
  s.Nex(1) = 1;
  s.LowT(1, 1) = 20.02f;
  s.HighT(1, 1) = 21.0f;
  for (int32_t i = 1; i <= 3; ++i) {
    P.Y(i, 1) = 30.0f;
    P.YC(i, 1) = 20.0f;
  }
  // A second reflection of phase 9 (negative word): tick 3 (1 - 9) = -24.
  int32_t word = 0;
  Pack_Irefs(1, 1, 1, 1, 9, word);
  REFLECTION_ARRAYS.IREFS(2, 1) = word;
  REFLECTION_ARRAYS.REFS(2, 2, 1) = 25.0f;
  PHASE_PATTERN_PARAMETERS.NREF_PHASE(9, 1) = 1;
  rt::open(Profile_File_Unit, rt::Open{.file = "job.prf", .status = rt::Status::Replace});
  WRITE_PRF(1, 2, 0, 10.0f, 50.0f);
  rt::close(Profile_File_Unit);
  const auto prf = Lines("job.prf");
  ASSERT_EQ(prf.size(), 10u);
  EXPECT_EQ(prf[0].substr(0, 22), "Test pattern   Chi2:  ");
  EXPECT_EQ(prf[1], "  1      3     1.54056     1.54439     0.00000     0.00000     0.00000    0");
  EXPECT_EQ(prf[2], "     1     0     1");
  EXPECT_EQ(prf[3], "      20.02000      21.00000");
  EXPECT_EQ(prf[4], " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK");
  EXPECT_EQ(prf[5], "     20.0000\t 30.0000\t 20.0000\t -2.5000\t  7.5000");
  EXPECT_EQ(prf[7], "     20.0200\t 30.0000\t 20.0000\t-12.5000\t  7.5000");  // excluded: no difference
  const std::string b8 = "\t        ";
  EXPECT_EQ(prf[8], "     30.0000" + b8 + b8 + b8 + b8 + "\t       0\t(  2  0  0)\t  0  1 :  1");
  EXPECT_EQ(prf[9], "     25.0000" + b8 + b8 + b8 + b8 + "\t     -24\t(  1  1  1)\t  0  1 :  9");
}

// The annealing run's two reflection positions (31.5 and 27.25), then the
// profile file of pattern 1 with two reflections.
void Write_Annealing_Profile_File() {
  auto& P = POINT_ARRAYS;
  if (!P.SA_REFLECTION_POSITIONS.allocated()) P.SA_REFLECTION_POSITIONS.allocate(2);
  P.SA_REFLECTION_POSITIONS(1) = 31.5f;
  P.SA_REFLECTION_POSITIONS(2) = 27.25f;
  rt::open(Profile_File_Unit, rt::Open{.file = "job.prf", .status = rt::Status::Replace});
  WRITE_PRF(1, 2, 0, 0.0f, 50.0f);
  rt::close(Profile_File_Unit);
}

// An annealing run on profile points: layout 3 whatever Prf says, the points
// with their backgrounds added back, and the run's reflections from the top
// of the arrays down at their stored positions, without wavelength number.
TEST_F(Output_Writers, ProfileFileOfAnAnnealingRunOnProfilePoints) {
  auto& s = PATTERN_SETTINGS;
  auto& P = POINT_ARRAYS;
  s.Prf(1) = 0;
  s.Ipr(1) = -2;
  s.Cry = 3;
  P.PROFILE_POINTS.allocate(2);
  P.NPROFILE_POINTS = 2;
  for (int32_t i = 1; i <= 2; ++i) {
    PROFILE_POINT_TYPE& q = P.PROFILE_POINTS(i);
    q.Pos = 19.0f + static_cast<float>(i), q.Yobs = 30.0f, q.Ycalc = 20.0f, q.Bck = 5.0f;
  }
  PHASE_SETTINGS.SA_NREF_PHASE(1, 1) = 2;
  const int32_t mx = RUN_ARRAYS.MaxREFLX;
  int32_t word = 0;
  Pack_Irefs(2, 0, 0, 1, 1, word);
  REFLECTION_ARRAYS.IREFS(mx, 1) = word;
  Pack_Irefs(1, 1, 1, 1, 1, word);
  REFLECTION_ARRAYS.IREFS(mx - 1, 1) = word;
  Write_Annealing_Profile_File();
  EXPECT_EQ(s.Prf(1), 3);
  const auto prf = Lines("job.prf");
  ASSERT_EQ(prf.size(), 8u);
  EXPECT_EQ(prf[3], " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK");
  // scale 1, difference offset 50 / 4, no background offset
  EXPECT_EQ(prf[4], "     20.0000\t 35.0000\t 25.0000\t -2.5000\t  5.0000");
  const std::string b8 = "\t        ";
  EXPECT_EQ(prf[6], "     31.5000" + b8 + b8 + b8 + b8 + "\t       0\t(  2  0  0)\t  0  1");
  EXPECT_EQ(prf[7], "     27.2500" + b8 + b8 + b8 + b8 + "\t       0\t(  1  1  1)\t  0  1");
}

// An annealing run with a superspace phase: the reflection lines are the
// records of the first phase's superspace list, without tabs.
TEST_F(Output_Writers, ProfileFileOfAnAnnealingRunWithASuperspacePhase) {
  auto& s = PATTERN_SETTINGS;
  auto& P = POINT_ARRAYS;
  s.Ipr(1) = -2;
  s.Cry = 3;
  P.NPROFILE_POINTS = 0;
  PHASE_SETTINGS.SUPERSPACE_PHASE(1) = true;
  auto& list = Superspace_Phase_Store.Reflections[0];
  const std::vector<std::vector<int32_t>> rows = {{1, 0, 0, 1, -1}, {0, 2, 1, 0, 1}};
  for (const auto& h : rows) {
    zorl::SREFLECT_TYPE e;
    e.H.allocate(5);
    for (int32_t c = 1; c <= 5; ++c) e.H(c) = h[static_cast<size_t>(c - 1)];
    e.Mag_Kind = 2;
    list.Ref.push_back(e);
  }
  list.NRef = 2;
  Write_Annealing_Profile_File();
  PHASE_SETTINGS.SUPERSPACE_PHASE(1) = false;
  list = SREFLECT_LIST_TYPE{};
  const auto prf = Lines("job.prf");
  ASSERT_GE(prf.size(), 2u);
  EXPECT_EQ(prf[prf.size() - 3], " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl...)\tMag\tK");
  EXPECT_EQ(prf[prf.size() - 2], "     31.5000         0(   1   0   0   1  -1)   2   1 :  1");
  EXPECT_EQ(prf.back(), "     27.2500         0(   0   2   1   0   1)   2   1 :  1");
}

// The older build: cell and space group alone on the title line, and
// reflection lines of layout 3 that end after w; the block layout's title
// the same way.
TEST_F(Output_Writers, ProfileFileOlderBuildLayouts) {
  Run_Mode.BROVENIX32 = true;
  auto& s = PATTERN_SETTINGS;
  s.Prf(1) = 3;
  s.NPTS(1) = 3;
  rt::open(Profile_File_Unit, rt::Open{.file = "job.prf", .status = rt::Status::Replace});
  WRITE_PRF(1, 1, 0, 10.0f, 50.0f);
  rt::close(Profile_File_Unit);
  const std::string title =
      "Test pattern    CELL:    5.64020   5.64020   5.64020   90.0000   90.0000   90.0000   SPGR: F m -3 m";
  auto prf = Lines("job.prf");
  ASSERT_GE(prf.size(), 2u);
  EXPECT_EQ(prf[0], title);
  const std::string b8 = "\t        ";
  EXPECT_EQ(prf.back(), "     30.0000" + b8 + b8 + b8 + b8 + "\t       0\t(  2  0  0)\t  0  1");

  s.Prf(1) = 1;
  rt::open(Profile_File_Unit, rt::Open{.file = "job.prf", .status = rt::Status::Replace});
  WRITE_PRF_BLOCK(1, 0, 1, 0.01f, 99.9f);
  rt::close(Profile_File_Unit);
  prf = Lines("job.prf");
  ASSERT_FALSE(prf.empty());
  EXPECT_EQ(prf[0], title);
}

TEST_F(Output_Writers, ProfileFileCombinedLayoutAndItsSwitch) {
  auto& s = PATTERN_SETTINGS;
  s.Prf(1) = -3;
  s.NPTS(1) = 2;
  rt::open(Profile_File_Unit, rt::Open{.file = "job.prf", .status = rt::Status::Replace});
  WRITE_PRF(1, 1, 0, 10.0f, 50.0f);
  rt::close(Profile_File_Unit);
  auto prf = Lines("job.prf");
  ASSERT_EQ(prf.size(), 6u);
  EXPECT_EQ(prf[0].substr(0, 22), "Test pattern    CELL: ");
  EXPECT_EQ(prf[2], "    1    0    0");
  EXPECT_EQ(prf[3], " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)\tK");
  const std::string tick = "\t     30.0000\t       0\t(  2  0  0)\t  0  1";
  ASSERT_GT(prf[4].size(), tick.size());
  EXPECT_EQ(prf[4].substr(prf[4].size() - tick.size()), tick);
  EXPECT_EQ(std::count(prf[5].begin(), prf[5].end(), '\t'), 4);
  // More reflections than points: layout 3, and Prf stays 3.
  s.NPTS(1) = 0;
  rt::open(Profile_File_Unit, rt::Open{.file = "job.prf", .status = rt::Status::Replace});
  WRITE_PRF(1, 1, 0, 10.0f, 50.0f);
  rt::close(Profile_File_Unit);
  EXPECT_EQ(s.Prf(1), 3);
  prf = Lines("job.prf");
  EXPECT_EQ(prf.back().substr(prf.back().size() - 4), ":  1");
}

}  // namespace
}  // namespace brovenix::testing

namespace brovenix::testing {
namespace {

using Output_Files = Output_Test;

TEST_F(Output_Files, ZeroCorrectedDifferencePlusBackground) {
  auto& s = PATTERN_SETTINGS;
  s.NPTS(1) = 2;
  s.TSample(1) = 295.5f;
  s.PATTERN_PARAMS(1, 1) = 0.5f;  // zero shift
  POINT_ARRAYS.VAR(1, 1) = 16.0f;
  s.Ppl(1) = 4;
  Write_Background_File(1);
  const auto bac = Lines("job.bac");
  ASSERT_EQ(bac.size(), 8u);
  EXPECT_EQ(bac[0], "XYDATA");
  EXPECT_EQ(bac[1], "Zero-corrected difference pattern + background of:" + rt::fit("job", Name_Length));
  EXPECT_EQ(bac[2], "INTER   1.0  1.0  0      0.010000");
  EXPECT_EQ(bac[3], "TEMP      295.5000");
  EXPECT_EQ(bac[4], "2Theta/TOF/E(KeV)     Intensity         Sigma");
  EXPECT_EQ(bac[5], std::string(45, '-'));
  EXPECT_EQ(bac[6], "          19.5000         10.00          4.00");
}

TEST_F(Output_Files, SimulatedPatternWithCountingNoise) {
  auto& s = PATTERN_SETTINGS;
  s.Job(1) = 2;
  s.Dum = 1;
  JOB_NAMES.JOB_TITLE = rt::fit("COMM NaCl simulated", Title_Length);
  EXPUT(16);
  const auto sim = Lines("job.sim");
  ASSERT_EQ(sim.size(), 1u + (Points + 7) / 8);
  EXPECT_EQ(sim[0], "       20.000000        0.010000       40.000000   NaCl simulated");
  // The flat part holds Poisson counts around the background of 10.
  double sum = 0;
  int n = 0;
  for (size_t k = 1; k <= 60; ++k) {
    std::istringstream in(sim[k]);
    for (int v; in >> v;) {
      EXPECT_GE(v, 0);
      sum += v;
      ++n;
    }
  }
  EXPECT_EQ(n, 480);
  EXPECT_NEAR(sum / n, Background, 0.6);
  // The observed array keeps the noisy counts.
  EXPECT_EQ(POINT_ARRAYS.Y(1, 1), std::round(POINT_ARRAYS.Y(1, 1)));
}

TEST_F(Output_Files, ReflectionListOfBothWavelengths) {
  auto& r = REFLECTION_ARRAYS;
  int32_t word = 0;
  Pack_Irefs(2, 0, 0, 2, 1, word);  // the same reflection for lambda 2
  r.IREFS(2, 1) = word;
  r.MLT(2, 1) = 6;
  r.REFS(2, 1, 1) = 0.2f;
  r.REFS(2, 2, 1) = 30.08f;
  r.REFS(2, 3, 1) = 0.5f;
  r.REFS(2, 4, 1) = 2.8201f;
  r.CORR(2, 1) = 1.0f;
  PHASE_PATTERN_PARAMETERS.NREF_PHASE(1, 1) = 2;
  struct Case {
    int32_t hkl;
    std::vector<std::string> lines;
  };
  const std::string head = " Pattern#  1 Phase No.:  1 Test phase           2 reflections, N&T:        0    0.00"
                           "    (The # of eff. reflections may be lower)";
  const std::string cell = "!  SPGR: F m -3 m;  CELL:      5.64020     5.64020     5.64020    90.00000    90.00000    90.00000";
  const std::vector<Case> cases = {
      // Every reflection of a data pattern, then a line of eight blanks.
      {1, {head, cell, " Code h   k   l  Mult     D(A)      2T         HW          Iobs       Icalc     io-ic", "@1",
           "@2", "        "}},
      // Only the line head and the first-wavelength records.
      {-2, {">  h   k   l          Fwhm         F2 ", "   2   0   0       0.200000       100.0000"}},
      {4, {head, cell, "(3i4,2f12.4,i4,3f8.4)", "  1.5406   0   0", "@   2   0   0      100.0000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hkl);
    PATTERN_SETTINGS.Hkl(1) = c.hkl;
    rt::open(Reflection_File_Unit, rt::Open{.file = "job.hkl", .status = rt::Status::Replace});
    Reflection_Pass(1, 1);
    rt::close(Reflection_File_Unit);
    const auto hkl = Lines("job.hkl");
    ASSERT_EQ(hkl.size(), c.lines.size());
    for (size_t k = 0; k < hkl.size(); ++k) {
      if (c.lines[k] == "@1" || c.lines[k] == "@2") {
        EXPECT_EQ(hkl[k].substr(0, 3), "  " + c.lines[k].substr(1)) << hkl[k];
      } else if (c.lines[k][0] == '@') {
        EXPECT_EQ(hkl[k].substr(0, c.lines[k].size() - 1), c.lines[k].substr(1));
      } else {
        EXPECT_EQ(hkl[k], c.lines[k]);
      }
    }
  }
}

TEST_F(Output_Files, ColumnHeadEverySixtyListedReflections) {
  auto& r = REFLECTION_ARRAYS;
  for (int32_t j = 1; j <= 61; ++j) {
    int32_t word = 0;
    Pack_Irefs(j, 0, 0, 1, 1, word);
    r.IREFS(j, 1) = word;
    r.MLT(j, 1) = 2;
    r.REFS(j, 1, 1) = 0.2f;
    r.REFS(j, 2, 1) = 20.5f + 0.3f * static_cast<float>(j);
    r.REFS(j, 3, 1) = 1.0f;
    r.REFS(j, 4, 1) = 2.0f;
    r.CORR(j, 1) = 1.0f;
  }
  PHASE_PATTERN_PARAMETERS.NREF_PHASE(1, 1) = 61;
  Reflection_Pass(1, 1);
  const auto out = Lines("job.out");
  const std::string head = "   No.  Code     H   K   L  Mult      Hw      ETA/M    2theta/TOF     Icalc       Iobs      "
                           "Sigma     StrFactor^2    d-hkl       CORR";
  EXPECT_EQ(Count_Lines(out, head), 2);
  const int second = static_cast<int>(std::find(out.rbegin(), out.rend(), head).base() - out.begin()) - 1;
  ASSERT_LT(second + 2, static_cast<int>(out.size()));
  EXPECT_EQ(out[second + 2].substr(0, 7), "     61");
  EXPECT_EQ(out[second - 2].substr(0, 7), "     60");
}

TEST_F(Output_Files, TchTableOfAnglePatternsMultipliesTheCorrection) {
  PHASE_PATTERN_PARAMETERS.Npr(1, 1) = 7;
  REFLECTION_ARRAYS.REFS(1, 3, 1) = 2.0f;
  REFLECTION_ARRAYS.CORR(1, 1) = 1.5f;
  REFLECTION_ARRAYS.HALFG(1, 1) = 0.15f;
  REFLECTION_ARRAYS.HALFL(1, 1) = 0.1f;
  REFLECTION_ARRAYS.GAM(1, 1) = 0.4f;
  Reflection_Pass(1, 1);
  const auto out = Lines("job.out");
  ASSERT_GE(out.size(), 8u);
  EXPECT_EQ(out[5], "   No.  Code     H   K   L  Mult     Hw         2theta      Icalc       Iobs      Sigma      HwG"
                    "     HwL       ETA       d-hkl        CORR");
  // HwG, HwL, ETA = GAM, d-hkl and CORR x REFS(., 3) = 3.
  EXPECT_EQ(out[7].substr(out[7].size() - 54), "  0.150000  0.100000  0.400000  2.820100      3.000000");
}

}  // namespace
}  // namespace brovenix::testing

namespace brovenix::testing {
namespace {

TEST_F(Output_Files, MonitorRenormalisationOfDataFormatMinusEleven) {
  // Head of four lines, x1 step x2 (m = 12 points), then five pairs only.
  std::ofstream("pattern.dat") << "h\nh\nh\nh\n1.0 0.5 6.5\n"
                               << "   100        50   200        60   300        70   400        80   500        90\n";
  auto& P = POINT_ARRAYS;
  for (int32_t i = 1; i <= 12; ++i) P.YC(i, 1) = 30.0f;
  P.VAR(6, 1) = 7.0f;
  Renormalise_Monitor_Counts(1);
  EXPECT_FALSE(rt::is_open(4));
  EXPECT_EQ(P.Y(2, 1), 60.0f);
  EXPECT_EQ(P.VAR(3, 1), 300.0f);
  // Mean monitor 300 over the pairs read; the points after them unchanged.
  EXPECT_FLOAT_EQ(P.YC(1, 1), 10.0f);
  EXPECT_FLOAT_EQ(P.YC(3, 1), 30.0f);
  EXPECT_FLOAT_EQ(P.YC(5, 1), 50.0f);
  EXPECT_FLOAT_EQ(P.YC(6, 1), 30.0f);
  EXPECT_EQ(P.VAR(6, 1), 7.0f);
  // A head that gives no count reads no pair and scales nothing.
  std::ofstream("pattern.dat") << "h\nh\nh\nh\n1.0 0.0 3.0\n   100        50\n";
  Renormalise_Monitor_Counts(1);
  EXPECT_FLOAT_EQ(P.YC(1, 1), 10.0f);
}

}  // namespace
}  // namespace brovenix::testing
