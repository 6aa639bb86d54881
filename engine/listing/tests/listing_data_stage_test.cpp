// The data stage beyond the NaCl golden: excluded regions fixing background
// heights, supplied scattering data, the intensity corrections of a .cor
// file, the variance-correction file, the external temperature file and the
// weight of points left without a usable variance.
#include <cmath>

#include "engine/input/laue_data.h"
#include "engine/listing/tests/listing_test_support.h"
#include "engine/run/point_arrays.h"

namespace brovenix::testing {
namespace {

// Twelve points from 10 to 15.5 degrees, each with intensity 100 and sigma 10
// (the variance-correction table holds at most as many lines as points).
void Twelve_Point_Data() {
  std::string t = "twelve points\n!\n!\n!\n!\n!\n";
  for (int i = 0; i < 12; ++i) t += std::to_string(10.0 + 0.5 * i) + " 100.0 10.0\n";
  std::ofstream("NaCl.dat", std::ios::binary) << t;
}

TEST_F(Listing_Test, RefinedBackgroundPointsInsideExcludedRegionsAreFixed) {
  auto& s = PATTERN_SETTINGS;
  s.Nba(1) = 6;
  s.BKG_REFINED(1) = true;
  const float pos[6] = {5.0f, 10.0f, 30.0f, 60.0f, 90.0f, 118.0f};
  for (int32_t i = 1; i <= 6; ++i) {
    s.BKG_POS(i, 1) = pos[i - 1];
    s.PATTERN_PARAMS(13 + i, 1) = 100.0f + static_cast<float>(i);
    s.PATTERN_CODES(13 + i, 1) = 10.0f * static_cast<float>(i) + 1.0f;
  }
  s.Nex(1) = 2;
  s.LowT(2, 1) = 115.0f;
  s.HighT(2, 1) = 120.0f;
  Write_Pattern_Conditions();
  Write_Data_Stage();
  // The point on the region's upper limit (10.0) counts as inside.
  EXPECT_EQ(s.PATTERN_CODES(14, 1), 0.0f);
  EXPECT_EQ(s.PATTERN_CODES(15, 1), 0.0f);
  EXPECT_EQ(s.PATTERN_CODES(16, 1), 31.0f);
  EXPECT_EQ(s.PATTERN_CODES(19, 1), 0.0f);
  const auto out = Lines("job.out");
  EXPECT_TRUE(Has_Line(out, " => Background height fixed to      102.00 at point (in excluded region):        10.00"));
  EXPECT_TRUE(Has_Line(out, " => Background ==> "));
  EXPECT_TRUE(Has_Line(out, "       30.00      103.00       31.00"));
  EXPECT_TRUE(Has_Line(out, "    115.0000    120.0000"));
}

TEST_F(Listing_Test, SuppliedScatteringDataAreListedByKind) {
  auto& s = PATTERN_SETTINGS;
  // Neutrons, every species of kind 0: scattering lengths, coefficients cleared.
  s.Job(1) = 1;
  s.Nsc(1) = 1;
  s.ADD_SCATT_NAME(1, 1) = "NA  ";
  s.SPECIES_SCAT_REAL(1, 1) = 0.363f;
  s.SPECIES_XRAY_COEFF(1, 1, 1) = 5.0f;
  s.Cry = 1;
  Write_Data_Stage();
  auto out = Lines("job.out");
  EXPECT_TRUE(Has_Line(out, " => Scattering lengths (real & imaginary parts) ==>"));
  EXPECT_TRUE(Has_Line(out, "    For NA     0.363000  0.000000"));
  EXPECT_EQ(SCATT_TABLES.SCATT_DATA(1, 1, 1), 0.0f);

  // X-rays: a symbol of kind 0 in capitals is stored and listed in lower case.
  Reset_Listing_Problem();
  Nacl_Pattern();
  s.Nsc(1) = 1;
  s.Cry = 1;
  s.ADD_SCATT_NAME(1, 1) = "CL  ";
  s.SPECIES_SCAT_REAL(1, 1) = 0.348f;
  s.SPECIES_SCAT_IMAG(1, 1) = 0.702f;
  for (int k = 1; k <= 9; ++k) s.SPECIES_XRAY_COEFF(k, 1, 1) = static_cast<float>(k);
  Write_Data_Stage();
  out = Lines("job.out");
  EXPECT_TRUE(Has_Line(out, " => Scattering factors ==>"));
  EXPECT_TRUE(Has_Line(out, " -> For cl   Dfp=  0.348000 Dfpp=  0.702000"));
  EXPECT_TRUE(Has_Line(out, "    Coefficients:   1.000000  2.000000  3.000000  4.000000  5.000000  6.000000  7.000000"
                            "  8.000000  9.000000"));
  EXPECT_EQ(rt::trim(SCATT_TABLES.SPECIES_SYMBOL(1, 1)), "cl");
}

TEST_F(Listing_Test, CorrectionFileDividesIntensitiesAndPropagatesVariances) {
  auto& s = PATTERN_SETTINGS;
  s.Cor(1) = 2;
  // Kind 2, option 1 (power series), two coefficients with their deviations.
  Write_File("job.cor", "header\n2 1 2\n2.0 0.1\n0.01 0.001\n");
  Write_Pattern_Conditions();
  EXPECT_EQ(WRITE_OUT_MOD.CORR_KIND(1), 2);
  EXPECT_EQ(WRITE_OUT_MOD.CORR_OPTION(1), 1);
  EXPECT_TRUE(Has_Line(Lines("job.out"), " => Intensities corrections in file *.cor"));
  s.Nex(1) = 0;
  Read_Pattern_Data(1);
  const float x = 11.0f, r = 2.0f + 0.01f * x;
  const float sv = 0.1f * 0.1f + 0.001f * 0.001f * x * x;
  EXPECT_NEAR(POINT_ARRAYS.Y(3, 1), 400.0f / r, 1e-3f);
  EXPECT_NEAR(POINT_ARRAYS.VAR(3, 1), 400.0f / (r * r) + sv / 400.0f, 1e-3f);
}

TEST_F(Listing_Test, VarianceFileNeedsSixLinesAndLowersTheVariances) {
  auto& s = PATTERN_SETTINGS;
  s.Iwg(1) = 3;
  auto table = [](int lines) {
    std::string t = "header line\n0 1.0\n";
    for (int k = 0; k < lines; ++k) t += std::to_string(8.0 + k) + " 2.0\n";
    return t;
  };
  Write_File("corr_var.wgt", table(6));
  Write_File("NaCl.wgt", table(5));  // the data file's own file wins
  Read_Pattern_Data(1);
  EXPECT_TRUE(Has_Line(Lines("job.out"), " => WARNING: too small number of points in file => NaCl.wgt"));
  EXPECT_FLOAT_EQ(POINT_ARRAYS.VAR(1, 1), 100.0f);

  Reset_Listing_Problem();
  Nacl_Pattern();
  s.Iwg(1) = 3;
  Write_File("NaCl.wgt", table(6));  // pairs 8..12 used, the 6th line never
  Twelve_Point_Data();
  Read_Pattern_Data(1);
  const auto out = Lines("job.out");
  EXPECT_TRUE(Has_Line(out, " => File for modifying variances => NaCl.wgt"));
  EXPECT_TRUE(Has_Line(out, " => Header: header line"));
  EXPECT_TRUE(Has_Line(out, "    Scattering variable: 2Theta "));
  // corr = 2^2 for the points inside 8..12, nothing beyond the table.
  EXPECT_FLOAT_EQ(POINT_ARRAYS.VAR(1, 1), 96.0f);
  EXPECT_FLOAT_EQ(POINT_ARRAYS.VAR(5, 1), 96.0f);
  EXPECT_FLOAT_EQ(POINT_ARRAYS.VAR(6, 1), 100.0f);
  EXPECT_EQ(Lines("test_var.xy").size(), 12u);
  EXPECT_EQ(Lines("test_var2.xy").size(), 5u);
}

// Only the end of the file or the count of the pattern's points ends the
// table: before, a damaged line ended it and left the points beyond it with
// their uncorrected variances (or, below six lines, every point).
TEST_F(Listing_Test, VarianceTableLinesThatCannotBeReadStopTheRun) {
  PATTERN_SETTINGS.Iwg(1) = 3;
  Twelve_Point_Data();
  const std::string head = "header\n0 1.0\n8 2\n9 2\n";
  const struct {
    std::string table;
    const char* message;
  } refused[] = {
      {head + "10 two\n11 2\n12 2\n13 2\n", "line 5: the line is not the scattering variable and the correction: value 2 (\"two\") is not a number"},
      {head + "10 2\n\n11,5 2\n12 2\n13 2\n", "line 7: the line is not the scattering variable and the correction: value 1 (\"11,5\") holds a decimal comma"},
      {head + "10 2\n11 nan\n12 2\n13 2\n", "line 6: the line is not the scattering variable and the correction: value 2 (\"nan\") is not a finite number"},
      {head + "10 2 3\n11 2\n12 2\n13 2\n", "line 5: the line is not the scattering variable and the correction: more numbers than the 2"},
      {head + "10 2\n11\t\x01\n12 2\n13 2\n", "line 6: the line is not the scattering variable and the correction: a control character (code 1)"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.message);
    Write_File("NaCl.wgt", c.table);
    Expect_Stop_With([] { Read_Pattern_Data(1); }, std::string("Error reading the variance-correction file NaCl.wgt: ") + c.message);
  }
  // Blank lines hold no record, before the table's end or after it; a factor
  // that is not finite is a factor line that cannot serve.
  Write_File("NaCl.wgt", head + "\n10 2\n11 2\n12 2\n13 2\n\n\n");
  Read_Pattern_Data(1);
  EXPECT_FLOAT_EQ(POINT_ARRAYS.VAR(1, 1), 96.0f);
  EXPECT_FLOAT_EQ(POINT_ARRAYS.VAR(5, 1), 96.0f);
  EXPECT_FLOAT_EQ(POINT_ARRAYS.VAR(6, 1), 100.0f);
  Write_File("NaCl.wgt", "header\n0 inf\n8 2\n9 2\n10 2\n11 2\n12 2\n13 2\n");
  Read_Pattern_Data(1);
  EXPECT_TRUE(Has_Line(Lines("job.out"), " => WARNING: error reading file => NaCl.wgt"));
  EXPECT_FLOAT_EQ(POINT_ARRAYS.VAR(1, 1), 100.0f);
}

TEST_F(Listing_Test, PointsLeftWithoutAPositiveVarianceGetWeightZeroWithOneWarning) {
  auto& s = PATTERN_SETTINGS;
  s.Iwg(1) = 3;
  // A factor of 25 takes 100 off the variance of the points from 10 to 12:
  // five points end at 0 and cannot be weighted; the others keep theirs.
  Write_File("NaCl.wgt", "h\n0 25.0\n8 2\n9 2\n10 2\n11 2\n12 2\n13 2\n");
  Twelve_Point_Data();
  Read_Pattern_Data(1);
  EXPECT_TRUE(std::isinf(POINT_ARRAYS.VAR(1, 1)));
  EXPECT_TRUE(std::isinf(POINT_ARRAYS.VAR(5, 1)));
  EXPECT_FLOAT_EQ(POINT_ARRAYS.VAR(6, 1), 100.0f);
  const std::string warning =
      " => WARNING:       5 points of pattern   1 have no positive variance after the corrections: they get weight 0";
  int count = 0;
  for (const auto& l : Lines("job.out")) count += l == warning;
  EXPECT_EQ(count, 1);
}

TEST_F(Listing_Test, ExternalTemperatureFileGivesThePatternTemperature) {
  SEQUENTIAL_SETTINGS.TEMP_FILE_GIVEN = true;
  SEQUENTIAL_SETTINGS.TEMP_FILE = rt::fit("temps.txt", 512);
  Write_File("temps.txt", "other.dat TSAMP 10.0\nNACL.DAT   tsamp 20.0\nNACL.DAT    TSAMP 295.3\n");
  Read_Pattern_Data(1);
  EXPECT_FLOAT_EQ(PATTERN_SETTINGS.TSample(1), 295.3f);
  EXPECT_TRUE(Has_Line(Lines("job.out"), " => The temperature of pattern   1 is   295.30"));

  Write_File("temps.txt", "NaCl.dat TSAMP warm\nNaCl.dat TSAMP 300\n");
  PATTERN_SETTINGS.TSample(1) = 0.0f;
  READ_EXTERNAL_TEMPERATURE(1);
  EXPECT_EQ(PATTERN_SETTINGS.TSample(1), 0.0f);
  EXPECT_TRUE(Has_Line(Lines("job.out"), " => Unable to read the temperature of pattern   1:  temps.txt"));
}

}  // namespace
}  // namespace brovenix::testing

namespace brovenix::testing {
namespace {

TEST_F(Listing_Test, GlobalParametersFollowTheModelAndAbscissa) {
  auto& s = PATTERN_SETTINGS;
  auto lines = [] {
    Write_Global_Parameters(1);
    return Lines("job.out");
  };
  // A refined wavelength replaces both wavelengths of a 2-theta pattern.
  s.PATTERN_PARAMS(9, 1) = 1.6f;
  s.PATTERN_CODES(9, 1) = 11.0f;
  s.More(1) = 3;
  s.Nba(1) = 3;
  s.Nba_Sign(1) = -1;
  s.PATTERN_PARAMS(20, 1) = 1.5f;
  s.PERP_PAR_DISPLACEMENT(1) = true;
  auto out = lines();
  EXPECT_FLOAT_EQ(s.Lambda1(1), 1.6f);
  EXPECT_FLOAT_EQ(s.Lambda2(1), 1.6f);
  EXPECT_TRUE(Has_Line(out, " => Refined Wavelength:  1.600000   11.00"));
  EXPECT_TRUE(Has_Line(out, " => Microabsorption parameters P0,Cp,Tau:   0.0000    0.00  0.0000    0.00  0.0000    0.00"));
  // G15.6: 1.5 as F11.5 and 0 with five decimals, each followed by 4 blanks.
  const std::string g156 = std::string("    1.50000    ") + [] {
    std::string rest;
    for (int k = 0; k < 5; ++k) rest += "    0.00000    ";
    return rest;
  }();
  EXPECT_TRUE(Has_Line(out, g156));
  EXPECT_TRUE(Has_Line(out, " => Perpendicular Displacement parameter and code:     0.00    0.00"));
  EXPECT_EQ(Lines("job.sum"), (std::vector<std::string>{" => Wavelength is refined", " => Microabsorption is refined"}));

  // A code of exactly 0.5 does not refine it; a time-of-flight pattern lists
  // its conversion constants instead of displacements.
  Reset_Listing_Problem();
  Nacl_Pattern();
  s.PATTERN_PARAMS(9, 1) = 1.6f;
  s.PATTERN_CODES(9, 1) = 0.5f;
  s.Uni(1) = 1;
  s.Npr(1) = 9;
  s.PATTERN_PARAMS(2, 1) = 6000.0f;
  s.TOF_2THETA(1) = 145.0f;
  out = lines();
  EXPECT_FLOAT_EQ(s.Lambda1(1), 1.54056f);
  EXPECT_TRUE(Has_Line(out, " => D-spacing to T.O.F. coefficient dtt1 and code:   6000.000     0.000"));
  EXPECT_TRUE(Has_Line(out, " => T.O.F. 2theta average detector angle      :    145.000"));
  EXPECT_TRUE(Lines("job.sum").empty());
}

TEST_F(Listing_Test, TableCorrectionFileKeepsAtMost150Entries) {
  PATTERN_SETTINGS.Cor(1) = 1;
  std::string t = "header\n";
  for (int k = 1; k <= 160; ++k) t += std::to_string(k) + ".0 " + std::to_string(1.0 + k / 1000.0) + "\n";
  Write_File("job.cor", t);
  Write_Pattern_Conditions();
  EXPECT_EQ(PATTERN_SETTINGS.TOF_CORR_NPTS(1), 150);
  EXPECT_FLOAT_EQ(PATTERN_SETTINGS.TOF_CORR_X(150, 1), 150.0f);
  Write_File("job.cor", "header only\n");
  Write_Pattern_Conditions();
  EXPECT_EQ(PATTERN_SETTINGS.TOF_CORR_NPTS(1), 0);
  // Only the end of the file ends the table: before, a pair that could not be
  // read ended it and the abscissae beyond it went uncorrected.
  const File_And_Message refused[] = {
      {"header\n1.0 1.01\n2.0 x\n3.0 1.03\n", "line 3: the line is not the abscissa and the correction: value 2 (\"x\") is not a number"},
      {"header\n1.0 1.01\n2.0 1.02\n3.0 inf\n", "line 4: the line is not the abscissa and the correction: value 2 (\"inf\") is not a finite number"},
      // before, a line that lost its second number took the abscissa of the
      // next line as its correction, and every later pair shifted by one
      {"header\n1.0 1.01\n2.0\n3.0 1.03\n4.0 1.04\n", "line 3: the line is not the abscissa and the correction: the line holds 1 number"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.message);
    Write_File("job.cor", c.file);
    Expect_Stop_With([] { Write_Pattern_Conditions(); }, std::string("Error reading the file job.cor, ") + c.message);
  }
  // A curve whose positions all lie beyond the pattern (before, it ran to an
  // Rwp of 2.85E9 and a normal end); one reaching into it at either end reads.
  PATTERN_SETTINGS.Thmin(1) = 1000.0f;
  PATTERN_SETTINGS.Thmax(1) = 20000.0f;
  const File_And_Message outside[] = {
      {"header\n0.5 1.01\n1.0 1.02\n2.5 1.03\n", "its positions, 0.50000 to 2.5000, lie outside the pattern's range, 1000.0 to 20000."},
      {"header\n20001 1.01\n30000 1.02\n", "its positions, 20001. to 30000., lie outside the pattern's range, 1000.0 to 20000."},
  };
  for (const auto& c : outside) {
    SCOPED_TRACE(c.message);
    Write_File("job.cor", c.file);
    Expect_Stop_With([] { Write_Pattern_Conditions(); }, std::string("Error reading the intensity-correction file job.cor: ") + c.message);
  }
  for (const char* file : {"header\n500 1.01\n1000 1.02\n", "header\n20000 1.01\n30000 1.02\n"}) {
    Write_File("job.cor", file);
    Write_Pattern_Conditions();
    EXPECT_EQ(PATTERN_SETTINGS.TOF_CORR_NPTS(1), 2) << file;
  }
}


TEST_F(Listing_Test, CoefficientCorrectionFileIsReadLineByLine) {
  PATTERN_SETTINGS.Cor(1) = 2;
  // Before, a file that ended early stopped the run in the run time's own
  // read (status 2, no message of the engine), and a decimal comma shifted
  // every coefficient after it.
  const File_And_Message refused[] = {
      {"poly\n1 0 4\n", "line 2: the file ends after 0 of the 4 coefficients its header announces"},
      {"poly\n", "line 1: the file ends before its line of kind, option and number of coefficients"},
      {"poly\n1 0 4\n1,0 0.5 0.25 0.1\n", "line 3: a line of the coefficients: value 1 (\"1,0\") holds a decimal comma"},
      {"poly\n1 0\n1.0 0.5 0.25 0.1\n", "line 2: the line is not the kind, the option and the number of coefficients"},
      {"poly\n2 1 2\n2.0 0.1\n0.01\n0.001\n", "line 4: a line of the coefficients: the line holds 1 number, not the 2"},
      {"poly\n1 0 2\n1.0 0.5 0.25\n", "line 3: a line of the coefficients: more numbers than the 2 of its layout"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.message);
    Write_File("job.cor", c.file);
    Expect_Stop_With([] { Write_Pattern_Conditions(); }, std::string("Error reading the file job.cor, ") + c.message);
  }
  // blank lines hold nothing; the coefficients may run over lines
  Write_File("job.cor", "poly\n\n1 0 4\n1.0 0.5\n\t\n0.25 0.125\n");
  Write_Pattern_Conditions();
  const auto& s = PATTERN_SETTINGS;
  ASSERT_EQ(s.TOF_CORR_NPTS(1), 4);
  EXPECT_EQ((std::vector<float>{s.TOF_CORR_Y(1, 1), s.TOF_CORR_Y(2, 1), s.TOF_CORR_Y(3, 1), s.TOF_CORR_Y(4, 1)}),
            (std::vector<float>{1.0f, 0.5f, 0.25f, 0.125f}));
  EXPECT_TRUE(s.TOF_CORR_POLY(1));
}

// A Laue pattern lists its files, range, incident spectrum, absorption
// and efficiency instead of global parameters and data.
class Laue_Listing_Test : public Listing_Test {
 protected:
  void SetUp() override {
    Listing_Test::SetUp();
    SetUp_Laue_Again();
  }
  static void SetUp_Laue_Again() {
    auto& s = PATTERN_SETTINGS;
    s.Uni(1) = 10;
    s.Cry = 1;
    JOB_NAMES.INT_PATTERN(1) = true;
    s.Laue_Sets(1) = 2;
    s.Intensity_Files(1, 1) = rt::fit("first.int", 80);
    s.Intensity_Files(2, 1) = rt::fit("second.int", 80);
    s.Thmin(1) = 0.05f;
    s.Thmax(1) = 0.8f;
    s.SinTL_Step(1) = 0.002f;
    for (int32_t i = 1; i <= 100; ++i) s.PATTERN_PARAMS(i, 1) = s.PATTERN_CODES(i, 1) = 0.0f;
  }
};

TEST_F(Laue_Listing_Test, ChebyshevCurveAbsorptionAndXrayEfficiency) {
  auto& s = PATTERN_SETTINGS;
  s.Inc_Spect(1) = 1;
  s.Lambda_min(1) = 0.8f;
  s.Lambda_max(1) = 3.2f;
  s.Lambda_norm(1) = 1.5f;
  s.PATTERN_PARAMS(41, 1) = 0.6f;
  s.PATTERN_CODES(41, 1) = 21.0f;
  s.PATTERN_PARAMS(100, 1) = -0.25f;
  s.Abs_Model(1) = 1;
  s.PATTERN_PARAMS(13, 1) = 1.5f;
  s.Det_Eff(1) = 1;
  s.Job(1) = 0;
  s.PATTERN_PARAMS(12, 1) = 0.125f;
  Write_Data_Stage();
  const auto out = Lines("job.out");
  for (const char* line :
       {" => Number of Integrated intensity files to be read:    2", "      -> File #   2:second.int",
        " => Calculated intensities to be generated in the sinTheta/Lambda range:   0.05000  0.80000 reciprocal angstroms",
        " => The width for indexing is Delta(sinTheta/Lambda):   0.00200 reciprocal angstroms",
        " => Modelling of incident spectrum with exponential of Chebychev polynomials",
        "           Lambda_min          Lambda_max         Lambda_norm  (in angstroms)",
        "             0.80000             3.20000             1.50000",
        " -> Chebychev coefficients and refinement codes:  ",
        "     0.60000     0.00000     0.00000     0.00000     0.00000     0.00000",
        "       21.00        0.00        0.00        0.00        0.00        0.00",
        "     0.00000     0.00000     0.00000     0.00000     0.00000    -0.25000",
        " => Coefficients for modelling the absorption correction", " -> A, B, C, D coefficients (exponential) and codes",
        "     1.50000     0.00000     0.00000     0.00000", " -> Absorption Chebychev coefficients for vertical variable ",
        " => Detector Efficiency correction coefficients and codes",
        " -> The First coefficient is the synchrotron polarisation: rho ",
        "     0.00000     0.00000     0.00000     0.00000     0.00000     0.12500"})
    EXPECT_TRUE(Has_Line(out, line)) << line;
  // all 60 coefficients with their codes, whatever the number used
  int32_t rows = 0;
  for (const auto& l : out) rows += l.size() == 72 && l.find('.') != std::string::npos ? 1 : 0;
  EXPECT_EQ(rows, 20 + 8 + 4);  // curve, absorption (4 value and 4 code rows), efficiency
  EXPECT_FALSE(Has_Line(out, " => Global parameters and codes ==>"));
}

TEST_F(Laue_Listing_Test, FixedTableLinesAndModelsWithoutLines) {
  auto& s = PATTERN_SETTINGS;
  s.Inc_Spect(1) = 2;
  s.Intensity_Curve_File(1) = rt::fit("curve.dat", 80);
  Write_File("curve.dat", "TITLE incident intensity\n  ! comment\nXY data\n0.5 10\n1.0 20\n2.0 40\n");
  s.Abs_Model(1) = 3;
  s.Det_Eff(1) = 2;
  s.Job(1) = 1;
  Write_Data_Stage();
  // the head, "XY" and comment lines are no points
  EXPECT_EQ(LAUE_DATA.Hist_Lambda[0], (std::vector<float>{0.5f, 1.0f, 2.0f}));
  EXPECT_EQ(LAUE_DATA.Hist_Flux[0], (std::vector<float>{10.0f, 20.0f, 40.0f}));
  auto out = Lines("job.out");
  EXPECT_TRUE(Has_Line(out, " => Modelling of incident spectrum with FIXED Histogram"));
  EXPECT_TRUE(Has_Line(out, "    The histogram is stored in file: curve.dat"));
  EXPECT_FALSE(Has_Line(out, " => No absorption correction (Transmission factor A=1)"));
  EXPECT_FALSE(Has_Line(out, " => No Efficiency correction (just use 1/cos(Nu))"));
  EXPECT_FALSE(Has_Line(out, " => Detector Efficiency correction coefficients and codes"));

  // A line that cannot be read stops the run with its line named. Before, it
  // was a point of zeros: first in the file it went into the spectrum as a
  // wavelength of 0 without a word, later it broke the order. Blank lines are
  // no points.
  const File_And_Message refused[] = {
      {"not a number\n0.5 10\n1.0 20\n2.0 40\n", "curve.dat, line 1: the line is not a wavelength and its flux"},
      {"0.5 10\n1.0 20\nnot a number\n2.0 40\n", "curve.dat, line 3: the line is not a wavelength and its flux"},
      {"0.5 10\n1.0 nan\n2.0 40\n", "curve.dat, line 2: the line is not a wavelength and its flux: value 2 (\"nan\") is not a finite number"},
  };
  const auto fixed_curve = [&](const char* file) {
    Reset_Listing_Problem();
    Nacl_Pattern();
    SetUp_Laue_Again();
    s.Inc_Spect(1) = 2;
    s.Intensity_Curve_File(1) = rt::fit("curve.dat", 80);
    Write_File("curve.dat", file);
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.message);
    fixed_curve(c.file);
    Expect_Stop_With([] { Write_Data_Stage(); }, std::string("Error reading the incident intensity file ") + c.message);
  }
  fixed_curve("0.5 10\n\n1.0 20\n2.0 40\n\n");
  Write_Data_Stage();
  EXPECT_EQ(LAUE_DATA.Hist_Lambda[0], (std::vector<float>{0.5f, 1.0f, 2.0f}));
}

TEST_F(Laue_Listing_Test, FixedTableInIncreasingOrderAndRefinableHistogramRange) {
  auto& s = PATTERN_SETTINGS;
  s.Inc_Spect(1) = 2;
  s.Intensity_Curve_File(1) = rt::fit("curve.dat", 80);
  Write_File("curve.dat", "TITLE\n0.5 10\n1.0 20\n2.0 40\n");
  Write_Data_Stage();
  EXPECT_FLOAT_EQ(s.Lambda_min(1), 0.5f);
  EXPECT_FLOAT_EQ(s.Lambda_max(1), 2.0f);
  EXPECT_FLOAT_EQ(s.Lambda_norm(1), 1.25f);
  auto out = Lines("job.out");
  EXPECT_TRUE(Has_Line(out, "    It contains     3 points between Lambda_min =   0.50000 and lambda_max =   2.00000 angstroms"));
  EXPECT_TRUE(Has_Line(out, " => No absorption correction (Transmission factor A=1)"));
  EXPECT_TRUE(Has_Line(out, " => No Efficiency correction (just use 1/cos(Nu))"));

  Reset_Listing_Problem();
  Nacl_Pattern();
  SetUp_Laue_Again();
  s.Inc_Spect(1) = 5;
  for (int32_t i = 1; i <= 5; ++i) {
    s.BKG_POS(i, 1) = 0.5f * static_cast<float>(i);
    s.PATTERN_PARAMS(40 + i, 1) = static_cast<float>(i);
  }
  s.PATTERN_CODES(43, 1) = 31.0f;
  s.Abs_Model(1) = 2;
  Write_Data_Stage();
  EXPECT_FLOAT_EQ(s.Lambda_min(1), 0.5f);
  EXPECT_FLOAT_EQ(s.Lambda_max(1), 2.5f);
  EXPECT_FLOAT_EQ(s.Lambda_norm(1), 1.5f);
  out = Lines("job.out");
  EXPECT_TRUE(Has_Line(out, "=> Histogram coefficients for interpolating the incident spectrum "));
  EXPECT_TRUE(Has_Line(out, "    Wavelength       Flux             Code "));
  EXPECT_TRUE(Has_Line(out, "        1.50000        3.00000          31.00"));
  EXPECT_TRUE(Has_Line(out, "        2.50000        5.00000           0.00"));
  EXPECT_TRUE(Has_Line(out, " =>  Absorption Coefficients for pseudo-spherical correction "));

  Reset_Listing_Problem();
  Nacl_Pattern();
  SetUp_Laue_Again();
  s.Inc_Spect(1) = 0;
  Write_Data_Stage();
  EXPECT_TRUE(Has_Line(Lines("job.out"), " => Incident spectrum assumed to be constant and equal to 1.0 for all wavelegths"));
}

}  // namespace
}  // namespace brovenix::testing
