// The data-file reader: one small file of each layout read into the point
// arrays with the pattern's range and statistics, the scaling and reduction
// of the points, and the damaged files every layout refuses.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "engine/input/pattern_reader.h"
#include "engine/run/job_names.h"
#include "engine/run/run_arrays.h"
#include "engine/run/tests/run_test_support.h"
#include "runtime/console.h"

namespace brovenix {
namespace {

using testing::Lines_Of;
using testing::Stop_Status_Of;

const std::string Fixtures = std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/patterns/";

class Pattern_Reader : public testing::Run_Folder_Test {
 protected:
  void SetUp() override {
    Run_Folder_Test::SetUp();
    RUN_ARRAYS.MaxPOINT = 40;
    RUN_ARRAYS.MaxREFLX = 10;
    RUN_ARRAYS.MaxPARAM = 10;
    RUN_ARRAYS.MaxOVERL = 10;
    RUN_ARRAYS.NPATT = 1;
    ALLOC_ARRAYS();
    PATTERN_SETTINGS.Cnorm(1) = 1.0f;
  }
  // Reads the named file (copied from the fixtures when one of that name
  // exists) as pattern 1 with the instrument code and abscissa kind given;
  // returns the stop status (-1: read without a stop) and keeps the console.
  int Read(const std::string& file, int32_t ins, int32_t uni = 0) {
    if (std::filesystem::exists(Fixtures + file))
      std::filesystem::copy_file(Fixtures + file, file, std::filesystem::copy_options::overwrite_existing);
    const size_t dot = file.rfind('.');
    JOB_NAMES.DATA_FILE(1) = rt::fit(file.substr(0, dot), Name_Length);
    JOB_NAMES.DATA_EXT(1) = rt::fit(file.substr(dot), Extension_Length);
    PATTERN_SETTINGS.Ins(1) = ins;
    PATTERN_SETTINGS.Uni(1) = uni;
    rt::ConsoleCapture console;
    const int status = Stop_Status_Of([] { READ_PATTERN(1); });
    console_ = console.out();
    return status;
  }
  static float X(int i) { return POINT_ARRAYS.TXV(i, 1); }
  static float Y(int i) { return POINT_ARRAYS.Y(i, 1); }
  static float V(int i) { return POINT_ARRAYS.VAR(i, 1); }
  std::string console_;
};

struct Expected_Pattern {
  std::string file;
  int32_t ins, uni;
  int32_t npts;
  double thmin, step, thmax;
  int32_t constant_step;
  float ymax;
  std::vector<std::array<double, 4>> points;  // point number, x, y, VAR
};

TEST_F(Pattern_Reader, OneFileOfEachLayout) {
  const std::vector<Expected_Pattern> cases = {
      // Free format: 9 intensities from 10.00 in steps of 0.05.
      {"free.dat", 0, 0, 9, 10.0, 0.05, 10.4, 1, 260, {{1, 10.0, 100, 100}, {6, 10.25, 200, 200}, {9, 10.4, 260, 260}}},
      // x y [sigma]: a missing sigma, a sigma of 0 and an intensity below 1
      // take max(Y, 1); the steps differ.
      {"xysig.dat", 10, 0, 5, 20.0, 0.125, 20.5, 0, 50,
       {{1, 20.0, 10, 4}, {2, 20.1, 20, 20}, {3, 20.2, 30, 30}, {4, 20.35, 0.4f, 1}, {5, 20.5, 50, 25}}},
      {"pattern.csv", 0, 0, 5, 5.0, 0.5, 7.0, 1, 49, {{1, 5.0, 12, 9}, {3, 6.0, 25, 25}, {5, 7.0, 49, 49}}},
      // GSAS CONST bins in centidegrees; STD: counts over their counters.
      {"gsas_cw_std.gsa", 12, 0, 12, 10.0, 0.05, 10.55, 1, 210,
       {{1, 10.0, 100, 100}, {5, 10.2, 140, 70}, {11, 10.5, 200, 200}, {12, 10.55, 210, 210}}},
      {"gsas_cw_esd.gsa", 12, 0, 7, 10.0, 0.05, 10.3, 1, 56,
       {{1, 10.0, 50, 0.25}, {4, 10.15, 53, 53}, {7, 10.3, 56, 1.1 * 1.1}}},
      // Only the first bank of a two-bank file; ALT abscissae are times 32.
      {"gsas_tof_2bank.gsa", 12, 1, 6, 2000.0, 2.5, 2012.5, 1, 15, {{1, 2000.0, 10, 2.25}, {6, 2012.5, 15, 2.25}}},
      // LOG bins: each time 1.001 times the one before.
      // UXD: the first range's counts from _START in steps of _STEPSIZE.
      {"scan.uxd", 9, 0, 7, 30.0, 0.02, 30.12, 1, 40, {{1, 30.0, 15, 15}, {5, 30.08, 40, 40}, {7, 30.12, 20, 20}}},
      // XRDML: the 2Theta positions (not Omega); an attenuation factor
      // multiplies the count and its sigma; a count of 0 has variance 1.
      {"scan.xrdml", 0, 0, 5, 10.0, 0.1, 10.4, 1, 200,
       {{1, 10.0, 5, 5}, {3, 10.2, 200, 400}, {4, 10.3, 0, 1}, {5, 10.4, 4, 4}}},
      {"scan.udf", 0, 0, 7, 20.0, 0.05, 20.3, 1, 30, {{1, 20.0, 10, 10}, {4, 20.15, 30, 30}, {7, 20.3, 11, 11}}},
      // JCAMP-DX: ordinates times YFACTOR, abscissae from FIRSTX to LASTX.
      {"scan.jcp", 0, 0, 7, 15.0, 0.1, 15.6, 1, 80, {{1, 15.0, 50, 50}, {5, 15.4, 70, 70}, {7, 15.6, 80, 80}}},
      {"gsas_tof_log.gsa", 12, 1, 8, 1000.0, (1000.0 * std::pow(1.001, 7) - 1000.0) / 7, 1000.0 * std::pow(1.001, 7), 0,
       34, {{1, 1000.0, 20, 4}, {2, 1001.0, 22, 4}, {8, 1000.0 * std::pow(1.001, 7), 34, 4}}},
  };
  for (const Expected_Pattern& c : cases) {
    // The bank angle the control file would give: the two-bank file's header agrees.
    PATTERN_SETTINGS.TOF_2THETA(1) = 145.0f;
    EXPECT_EQ(Read(c.file, c.ins, c.uni), -1) << c.file << "\n" << console_;
    const auto& S = PATTERN_SETTINGS;
    EXPECT_EQ(S.NPTS(1), c.npts) << c.file;
    EXPECT_NEAR(S.Thmin(1), c.thmin, 1e-4 * std::abs(c.thmin)) << c.file;
    EXPECT_NEAR(S.Step(1), c.step, 1e-3 * c.step) << c.file;
    EXPECT_NEAR(S.Thmax(1), c.thmax, 1e-4 * std::abs(c.thmax)) << c.file;
    EXPECT_EQ(S.CONSTANT_STEP(1), c.constant_step) << c.file;
    EXPECT_FLOAT_EQ(S.Ymax(1), c.ymax) << c.file;
    for (const auto& p : c.points) {
      const int i = static_cast<int>(p[0]);
      EXPECT_NEAR(X(i), p[1], 1e-5 * std::abs(p[1])) << c.file << " point " << i;
      EXPECT_FLOAT_EQ(Y(i), static_cast<float>(p[2])) << c.file << " point " << i;
      EXPECT_NEAR(V(i), p[3], 1e-5 * p[3]) << c.file << " point " << i;
    }
    EXPECT_EQ(console_, "") << c.file;
  }
}

TEST_F(Pattern_Reader, SampleTemperatureAndRunNumberFromTheHeader) {
  ASSERT_EQ(Read("free.dat", 0), -1);
  EXPECT_FLOAT_EQ(PATTERN_SETTINGS.TSample(1), 295.5f);
  EXPECT_EQ(PATTERN_SETTINGS.Numor(1), 4711);
  ASSERT_EQ(Read("xysig.dat", 10), -1);
  EXPECT_FLOAT_EQ(PATTERN_SETTINGS.TSample(1), 12.5f);
  EXPECT_EQ(PATTERN_SETTINGS.Numor(1), 815);
  EXPECT_EQ(PATTERN_SETTINGS.TOF_2THETA(1), 0.0f);
  EXPECT_EQ(console_, "");
  // The detector angle of a time-of-flight bank is the control file's: a
  // header angle that differs from it is named and not taken (the new
  // control file would otherwise carry an angle the run never used).
  std::ofstream("tof_far.dat") << "! 2THETA 1E9\n 1000.0 10.0 1020.0\n 5 6 7\n";
  struct Angle_Case {
    std::string file;
    int32_t ins;
    float control;         // the bank angle the control file gave
    std::string message;   // "" when the header agrees
  };
  const Angle_Case angles[] = {
      {"gsas_tof_2bank.gsa", 12, 145.0f, ""},
      {"gsas_tof_2bank.gsa", 12, 150.0f,
       "gsas_tof_2bank.gsa, line 3: the header angle 145.000 is not taken: the run uses the bank angle   150.000"},
      {"tof_far.dat", 0, 150.0f, "tof_far.dat, line 1: the header angle 0.100000E+10 is no detector angle (0 to 180"},
  };
  for (const Angle_Case& a : angles) {
    PATTERN_SETTINGS.TOF_2THETA(1) = a.control;
    ASSERT_EQ(Read(a.file, a.ins, 1), -1) << console_;
    EXPECT_FLOAT_EQ(PATTERN_SETTINGS.TOF_2THETA(1), a.control) << a.file;
    if (a.message.empty()) {
      EXPECT_EQ(console_, "");
    } else {
      EXPECT_NE(console_.find(a.message), std::string::npos) << console_;
    }
  }
  EXPECT_FLOAT_EQ(PATTERN_SETTINGS.TSample(1), 10.5f);
  EXPECT_EQ(PATTERN_SETTINGS.Numor(1), 31415);
}

TEST_F(Pattern_Reader, NormalisationScalesIntensitiesAndVariances) {
  PATTERN_SETTINGS.Cnorm(1) = 2.0f;
  ASSERT_EQ(Read("xysig.dat", 10), -1);
  EXPECT_FLOAT_EQ(Y(1), 20.0f);
  EXPECT_FLOAT_EQ(V(1), 16.0f);   // sigma 2 scaled to 4
  EXPECT_FLOAT_EQ(Y(2), 40.0f);
  EXPECT_FLOAT_EQ(V(2), 80.0f);   // counting variance 20 scaled by 4
  EXPECT_FLOAT_EQ(V(4), 4.0f);    // max(0.4, 1) scaled by 4
  EXPECT_FLOAT_EQ(PATTERN_SETTINGS.Ymax(1), 100.0f);
}

TEST_F(Pattern_Reader, SteAveragesConsecutivePoints) {
  PATTERN_SETTINGS.Ste(1) = 2;
  ASSERT_EQ(Read("free.dat", 0), -1);
  // Nine points become four pairs and the last point alone.
  EXPECT_EQ(PATTERN_SETTINGS.NPTS(1), 5);
  EXPECT_NEAR(X(1), 10.025, 1e-5);
  EXPECT_FLOAT_EQ(Y(1), 110.0f);
  EXPECT_FLOAT_EQ(V(1), (100.0f + 120.0f) / 4);
  EXPECT_NEAR(X(5), 10.4, 1e-5);
  EXPECT_FLOAT_EQ(Y(5), 260.0f);
  EXPECT_NEAR(PATTERN_SETTINGS.Step(1), 0.09375, 1e-5);  // (10.4 - 10.025) / 4
  EXPECT_EQ(PATTERN_SETTINGS.CONSTANT_STEP(1), 0);        // the last step is shorter
}

// A reduction that leaves no more points than refined parameters is refused
// with Ste and the control file named, one that leaves fewer than two points
// as a data file of fewer than two; one that leaves a point more reads.
TEST_F(Pattern_Reader, SteThatLeavesTooFewPointsForTheRefinementIsRefused) {
  JOB_NAMES.CODFIL = rt::fit("job", Name_Length);
  struct Case {
    int32_t ste, refined;
    const char* message;  // "" when the pattern reads
  };
  const Case cases[] = {
      {2, 5, "The reduction of pattern 1 by Ste 2 (the job line of job.pcr) leaves 5 of its 9 points, "
             "not more than the 5 refined parameters"},
      {2, 4, ""},
      {501, 0, "Error reading the data file free.dat, line 6: fewer than two points after the reduction by Ste"},
      {5, 1, ""},
  };
  for (const Case& c : cases) {
    PATTERN_SETTINGS.Ste(1) = c.ste;
    RUN_ARRAYS.N_Refined = c.refined;
    const int status = Read("free.dat", 0);
    if (*c.message == '\0') {
      EXPECT_EQ(status, -1) << c.ste << " " << console_;
    } else {
      EXPECT_EQ(status, 1) << c.ste;
      EXPECT_EQ(Lines_Of(console_), (std::vector<std::string>{std::string(" => ") + c.message})) << c.ste;
    }
  }
}

TEST_F(Pattern_Reader, DamagedFilesAndUnknownLayoutsAreRefused) {
  struct Case {
    std::string file, text;
    int32_t ins;
    std::string message;  // the stop line (after " => ")
  };
  const std::vector<Case> cases = {
      {"cut.dat", "! title\n 10 0.5 12\n 1 2 3\n", 0, "Error reading the data file cut.dat, line 3: the file ends after 3 of 5 intensities"},
      {"word.dat", " 10 0.5 12\n 1 2 x3 4\n", 0, "Error reading the data file word.dat, line 2: the line is not a line of numbers: value 3 (\"x3\") is not a number"},
      {"range.dat", " 10 0 12\n 1\n", 0, "Error reading the data file range.dat, line 1: the step must be positive and Thmax not below Thmin"},
      {"norange.dat", "! only a title\n", 0, "Error reading the data file norange.dat, line 1: the file ends before the line Thmin Step Thmax"},
      {"big.dat", " 0 0.01 100\n 1 2 3\n", 0, "Error reading the data file big.dat, line 1: more than 40 points (10001); raise MaxPOINT in brovenix.dim"},
      {"down.dat", "1\n2\n3\n4\n5\n6\n 20 1\n 19 2\n", 10, "Error reading the data file down.dat, line 8: the abscissa of point 2 does not increase"},
      {"short.dat", "1\n2\n3\n", 10, "Error reading the data file short.dat, line 3: the file ends within its six header lines"},
      {"one.dat", "1\n2\n3\n4\n5\n6\n 20 1\n", 10, "Error reading the data file one.dat, line 7: fewer than two points"},
      {"nan.dat", "1\n2\n3\n4\n5\n6\n 20 nan\n 21 1\n", 10, "Error reading the data file nan.dat, line 7: the line is not a point of the layout x y [sigma]: value 2 (\"nan\") is not a finite number"},
      {"nobank.gsa", "title\n# no bank\n", 12, "Error reading the data file nobank.gsa, line 2: no BANK line"},
      {"cutbank.gsa", "title\nBANK 1 12 2 CONST 1000 5 0 0 STD\n 1   100 1   110\n", 12,
       "Error reading the data file cutbank.gsa, line 3: the line holds 2 of the 10 STD fields of its layout, and the bank has 12 points to come"},
      {"ralf.gsa", "title\nBANK 1 12 2 RALF 1000 5 0 0 ALT\n", 12, "Error reading the data file ralf.gsa, line 2: bin type RALF is not read by this engine"},
      {"nocount.uxd", "_START=10\n_STEPSIZE=0.1\n", 9, "Error reading the data file nocount.uxd, line 2: no _COUNT or _2THETACOUNTS data block"},
      {"nostep.uxd", "_START=10\n_COUNT\n 1 2 3\n", 9, "Error reading the data file nostep.uxd, line 2: a _COUNT block needs _START and a positive _STEPSIZE"},
      {"bad.uxd", "_START=10\n_STEPSIZE=0.1\n_COUNT\n 1 2 x 3\n", 9, "Error reading the data file bad.uxd, line 4: the line is not a line of numbers: value 3 (\"x\") is not a number"},
      {"omega.xrdml", "<dataPoints><positions axis=\"Omega\"><startPosition>1</startPosition><endPosition>2</endPosition></positions><counts>1 2</counts></dataPoints>\n",
       0, "Error reading the data file omega.xrdml, line 1: no 2Theta <positions> element"},
      {"list.xrdml", "<dataPoints><positions axis=\"2Theta\"><listPositions>1 2 3</listPositions></positions><intensities>1 2</intensities></dataPoints>\n",
       0, "Error reading the data file list.xrdml, line 1: the positions do not match the counts"},
      {"cut.xrdml", "<dataPoints><positions axis=\"2Theta\"><startPosition>1</startPosition>\n", 0,
       "Error reading the data file cut.xrdml, line 1: no <dataPoints> element"},
      {"noraw.udf", "DataAngleRange, 1, 2,/\n", 0, "Error reading the data file noraw.udf, line 1: no RawScan line"},
      {"packed.jcp", "##FIRSTX=1\n##LASTX=2\n##NPOINTS=3\n##XYDATA=(X++(Y..Y))\n1 A2j3\n", 0,
       "Error reading the data file packed.jcp, line 5: the line is not an abscissa and its ordinates: value 2 (\"A2j3\") is not a number (compressed data are not read)"},
      {"short.jcp", "##FIRSTX=1\n##LASTX=2\n##NPOINTS=3\n##XYDATA=(X++(Y..Y))\n1 5 6\n##END=\n", 0,
       "Error reading the data file short.jcp, line 6: the data end after 2 of 3 points"},
      // Intensities beyond Thmax on the last line or after it.
      {"extra.dat", " 10 0.5 11\n 1 2\n 3 4\n", 0,
       "Error reading the data file extra.dat, line 3: more intensities than the 3 that Thmin, Step and Thmax announce"},
      {"after.dat", " 10 0.5 11\n 1 2 3\n\n! end\n 4\n", 0,
       "Error reading the data file after.dat, line 5: more intensities than the 3 that Thmin, Step and Thmax announce"},
      // A line of separators alone within the data.
      {"sep.csv", "2theta,counts\n5,12\n,\n6,13\n", 0,
       "Error reading the data file sep.csv, line 3: the line holds 1 field, not the abscissa, the intensity and maybe its sigma"},
      // Counts no detector reaches: a typed -1E15, a file whose numbers ran away.
      {"away.dat", " 10 0.5 11\n 1 -1E15 3\n", 0,
       "Error reading the data file away.dat, line 2: the count -0.100000E+16 of point 2 lies beyond +/-1E12"},
      {"away.csv", "2theta,counts\n5,12\n6,2.5E12\n", 0,
       "Error reading the data file away.csv, line 3: the count 0.250000E+13 of point 2 lies beyond +/-1E12"},
      {"other.dat", " 10 0.5 12\n", 3, "Error reading the data file other.dat: data format not available (Ins = 3)"},
      {"data.acq", "x\n", 0, "Error reading the data file data.acq: data format not available (.acq)"},
  };
  for (const Case& c : cases) {
    Write_File(c.file, c.text);
    POINT_ARRAYS.TXV(1, 1) = -7.0f;  // shows whether anything was stored
    EXPECT_EQ(Read(c.file, c.ins), 1) << c.file;
    EXPECT_EQ(Lines_Of(console_), (std::vector<std::string>{" => " + c.message})) << c.file;
    if (c.file == "big.dat") {
      EXPECT_EQ(X(1), -7.0f);  // refused before any point was written
    }
  }
}

TEST_F(Pattern_Reader, SeparatorLinesBeforeTheDataAndTextAfterFreeFormatDataAreNoData) {
  Write_File("head.csv", ",\n;;\n5,12\n5.5,13\n");
  ASSERT_EQ(Read("head.csv", 0), -1) << console_;
  EXPECT_EQ(PATTERN_SETTINGS.NPTS(1), 2);
  EXPECT_FLOAT_EQ(Y(2), 13.0f);
  Write_File("footer.dat", " 10 0.5 11\n 1 2 3\n\n! end of scan\n");
  ASSERT_EQ(Read("footer.dat", 0), -1) << console_;
  EXPECT_EQ(PATTERN_SETTINGS.NPTS(1), 3);
}

TEST_F(Pattern_Reader, UxdPairBlockEndsAtTheNextKeyLine) {
  Write_File("pairs.uxd", "; pairs\n_2THETACOUNTS\n 10.00 5\n 10.05 6 extra\n 10.15 7\n_2THETACOUNTS\n 20 9\n");
  ASSERT_EQ(Read("pairs.uxd", 0), -1) << console_;
  EXPECT_EQ(PATTERN_SETTINGS.NPTS(1), 3);
  EXPECT_NEAR(X(3), 10.15, 1e-5);
  EXPECT_FLOAT_EQ(Y(3), 7.0f);
  EXPECT_EQ(PATTERN_SETTINGS.CONSTANT_STEP(1), 0);
  Write_File("single.uxd", "_2THETACOUNTS\n 10.00 5\n 10.05\n");
  EXPECT_EQ(Read("single.uxd", 0), 1);
  EXPECT_EQ(Lines_Of(console_).at(0),
            " => Error reading the data file single.uxd, line 3: the line is not a _2THETACOUNTS line of a 2-theta and a count: the line holds 1 number, not the 2 of its layout");
}

TEST_F(Pattern_Reader, BinaryAndEmptyFilesAreRefusedByEveryLayout) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919 + 13) % 256);
  const std::vector<std::pair<std::string, int32_t>> layouts = {
      {"b.dat", 0}, {"b.dat", 10}, {"b.gsa", 12}, {"b.csv", 0}, {"b.uxd", 9}, {"b.xrdml", 0}, {"b.udf", 0}, {"b.jcp", 0}};
  for (const std::string& content : {binary, std::string()}) {
    for (const auto& [file, ins] : layouts) {
      Write_File(file, content);
      EXPECT_EQ(Read(file, ins), 1) << file << " " << content.size();
      EXPECT_EQ(console_.rfind(" => Error reading the data file " + file, 0), 0u) << console_;
    }
  }
}

TEST_F(Pattern_Reader, AMissingFileEndsTheRunWithTheOpenersMessage) {
  EXPECT_EQ(Read("absent.dat", 0), 1);
  EXPECT_NE(console_.find("Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=absent"),
            std::string::npos)
      << console_;
}

// A count block whose range declares its count holds that many counts, and
// a short last line of the block is its end, not a lost count.
TEST_F(Pattern_Reader, UxdCountBlockHoldsTheCountItsRangeDeclares) {
  Write_File("steps.uxd", "_START=10\n_STEPSIZE=0.1\n_STEPCOUNT=5\n_COUNT\n 1 2 3\n 4 5\n");
  ASSERT_EQ(Read("steps.uxd", 9), -1) << console_;
  EXPECT_EQ(PATTERN_SETTINGS.NPTS(1), 5);
  EXPECT_FLOAT_EQ(POINT_ARRAYS.Y(5, 1), 5.0f);
  Write_File("steps.uxd", "_START=10\n_STEPSIZE=0.1\n_STEPCOUNT=6\n_COUNT\n 1 2 3\n 4 5\n");
  EXPECT_EQ(Read("steps.uxd", 9), 1);
  EXPECT_NE(console_.find("Error reading the data file steps.uxd, line 6: the _COUNT block holds 5 counts, not the 6 of "
                          "its _STEPCOUNT"),
            std::string::npos)
      << console_;
}

// An x y file of another program, blank-separated, given the .csv layout.
TEST_F(Pattern_Reader, BlankSeparatedCsvOfAnotherProgram) {
  const std::string real = std::string(MORVELAN_TESTDATA_DIR) + "/readers-hostile/engine_csv_blank_separated_refused.csv";
  if (!std::filesystem::exists(real)) GTEST_SKIP() << "reader test files not found in " << MORVELAN_TESTDATA_DIR;
  std::filesystem::copy_file(real, "blanks.csv");
  std::ifstream in(real);
  std::vector<std::array<double, 2>> xy;
  for (double x, y; in >> x >> y;) xy.push_back({x, y});
  ASSERT_GE(xy.size(), 2u);
  ASSERT_EQ(Read("blanks.csv", 0), -1) << console_;
  ASSERT_EQ(PATTERN_SETTINGS.NPTS(1), static_cast<int32_t>(xy.size()));
  for (size_t i = 0; i < xy.size(); ++i) {
    EXPECT_FLOAT_EQ(POINT_ARRAYS.TXV(static_cast<int32_t>(i + 1), 1), static_cast<float>(xy[i][0])) << i;
    EXPECT_FLOAT_EQ(POINT_ARRAYS.Y(static_cast<int32_t>(i + 1), 1), static_cast<float>(xy[i][1])) << i;
  }
}

TEST_F(Pattern_Reader, TheRealXrdmlScan) {
  const std::string real = std::string(MORVELAN_TESTDATA_DIR) + "/real/simpack_xrd_AlGaAs.xrdml";
  if (!std::filesystem::exists(real)) GTEST_SKIP() << "real test files not found in " << MORVELAN_TESTDATA_DIR;
  std::filesystem::copy_file(real, "real.xrdml");
  // The counts of the file, counted here from its text.
  std::ifstream in(real);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t from = text.find("<counts unit=\"counts\">") + 22;
  std::istringstream counts(text.substr(from, text.find("</counts>") - from));
  std::vector<float> y;
  for (float v; counts >> v;) y.push_back(v);
  ASSERT_GT(y.size(), 100u);
  RUN_ARRAYS.MaxPOINT = static_cast<int32_t>(y.size());
  ALLOC_ARRAYS();
  ASSERT_EQ(Read("real.xrdml", 0), -1) << console_;
  const auto& S = PATTERN_SETTINGS;
  EXPECT_EQ(S.NPTS(1), static_cast<int32_t>(y.size()));
  EXPECT_FLOAT_EQ(S.Thmin(1), 65.46f);
  EXPECT_FLOAT_EQ(S.Thmax(1), 66.6592f);
  EXPECT_EQ(S.CONSTANT_STEP(1), 1);
  for (size_t i : {size_t{0}, y.size() / 2, y.size() - 1}) EXPECT_EQ(Y(static_cast<int>(i) + 1), y[i]) << i;
  EXPECT_EQ(S.Ymax(1), *std::max_element(y.begin(), y.end()));
}

TEST_F(Pattern_Reader, APointBeyondMaxPointIsNeverWritten) {
  // A layout without a count in advance: the 41st point is refused.
  std::string text = "1\n2\n3\n4\n5\n6\n";
  for (int i = 0; i < 45; ++i) text += std::to_string(10 + i) + " 5\n";
  Write_File("long.dat", text);
  EXPECT_EQ(Read("long.dat", 10), 1);
  EXPECT_EQ(Lines_Of(console_).at(0),
            " => Error reading the data file long.dat, line 47: more than 40 points (41); raise MaxPOINT in brovenix.dim");
}

// Every layout x the damaged lines: a decimal comma, a "/" line, a line of a
// tab alone, a letter inside a number, a lost value and an extra column.
// Each damaged copy is refused naming its file and the damaged line, or (a
// blank line where the layout skips blank lines) read as the intact file.
TEST_F(Pattern_Reader, EveryLayoutRefusesItsDamagedLinesByTheirNumber) {
  struct Layout {
    std::string file;
    int32_t ins;
    std::vector<std::string> lines;  // the intact file
    size_t at;                       // the 1-based line damaged
  };
  const std::string std_line = " 1   100 1   110 2   240 1   130 1   140 1   150 1   160 1   170 1   180 1   190";
  const std::vector<Layout> layouts = {
      {"hurt_free.dat", 0, {"! title", " 10 0.5 12", " 1 2 3", " 4 5"}, 3},
      {"hurt_xy.dat", 10, {"h1", "h2", "h3", "h4", "h5", "h6", " 20.0 10 2", " 20.1 20 3", " 20.2 30 4"}, 8},
      {"hurt_spread.csv", 0, {"2theta,counts", "5.0,12", "5.5,16", "6.0,25"}, 3},
      {"hurt_bank.gsa", 12, {"title", "BANK 1 12 2 CONST 1000 5 0 0 STD", std_line, " 1   200 1   210"}, 3},
      {"hurt_esd.gsa", 12,
       {"title", "BANK 1 7 2 CONST 1000 5 0 0 ESD", "      50       1      51       1      52       1      53       1      54       1",
        "      55       1      56       1"},
       3},
      {"hurt_counts.uxd", 9, {"_START=10", "_STEPSIZE=0.1", "_COUNT", " 1 2 3", " 4 5 6", " 7 8"}, 5},
      {"hurt_pairs.uxd", 9, {"_2THETACOUNTS", " 10.00 5", " 10.05 6", " 10.10 7"}, 3},
      {"hurt_scan.udf", 0,
       {"DataAngleRange, 20.0, 20.35,/", "ScanStepSize, 0.05,/", "RawScan", " 10,   12,   15,", " 22,   14,   11,", "  9,    8/"},
       5},
      {"hurt_scan.jcp", 0, {"##FIRSTX=15.0", "##LASTX=15.6", "##NPOINTS=7", "##XYDATA=(X++(Y..Y))", "15.0 100 110 120 130", "15.4 140 150 160", "##END="}, 5},
  };
  enum class Damage { Comma, Slash, Tab, Letter, Lost, Extra, Cut, Blanks };
  struct Case {
    std::string file;
    Damage damage;
    std::string line;  // the damaged line (or the one put before the line at)
    int expected;      // the line named, 0: read as the intact file
  };
  const std::vector<Case> cases = {
      {"hurt_free.dat", Damage::Comma, " 1,5 2 3", 3},         {"hurt_free.dat", Damage::Slash, "/", 3},
      {"hurt_free.dat", Damage::Tab, "\t", 0},                 {"hurt_free.dat", Damage::Letter, " 1 2 3x", 3},
      {"hurt_free.dat", Damage::Lost, " 1 2", 4},              {"hurt_free.dat", Damage::Extra, " 1 2 3 9", 4},
      {"hurt_xy.dat", Damage::Comma, " 20,1 20 3", 8},         {"hurt_xy.dat", Damage::Slash, "/", 8},
      {"hurt_xy.dat", Damage::Tab, "\t", 0},                   {"hurt_xy.dat", Damage::Letter, " 20.1 2o 3", 8},
      {"hurt_xy.dat", Damage::Lost, " 20.1", 8},               {"hurt_xy.dat", Damage::Extra, " 20.1 20 3 7", 8},
      {"hurt_spread.csv", Damage::Comma, "551,09, 4366,0", 3}, {"hurt_spread.csv", Damage::Slash, "/", 3},
      {"hurt_spread.csv", Damage::Tab, "\t", 0},               {"hurt_spread.csv", Damage::Letter, "5.5,1x6", 3},
      {"hurt_spread.csv", Damage::Lost, "5.5", 3},             {"hurt_spread.csv", Damage::Extra, "5.5,16,4,8", 3},
      // the decimal comma of a file without blanks: 5,5,16 reads as x 5 after 5.0
      {"hurt_spread.csv", Damage::Comma, "5,5,16", 3},
      // blanks or tabs separate a line that holds no comma or semicolon; a
      // decimal comma among blanks is still refused
      {"hurt_spread.csv", Damage::Blanks, "5.5 16", 0},        {"hurt_spread.csv", Damage::Blanks, "\t5.5\t16\t", 0},
      {"hurt_spread.csv", Damage::Comma, "5,5 16", 3},         {"hurt_spread.csv", Damage::Lost, "5.5 ", 3},
      {"hurt_spread.csv", Damage::Extra, "5.5 16 4 8", 3},
      {"hurt_bank.gsa", Damage::Comma, std_line.substr(0, 8) + " 1 10,05" + std_line.substr(16), 3},
      {"hurt_bank.gsa", Damage::Slash, "/", 3},                {"hurt_bank.gsa", Damage::Tab, "\t", 3},
      {"hurt_bank.gsa", Damage::Letter, " 1   1x0" + std_line.substr(8), 3},
      {"hurt_bank.gsa", Damage::Lost, std_line.substr(0, 72), 3},
      // a record cut inside a count field: " 1" of its counter alone
      {"hurt_bank.gsa", Damage::Cut, std_line.substr(0, 74), 3},
      {"hurt_bank.gsa", Damage::Cut, std_line.substr(0, 78), 3},
      {"hurt_esd.gsa", Damage::Tab, "\t", 3},
      {"hurt_esd.gsa", Damage::Comma, "      50       1     5,1       1      52       1      53       1      54       1", 3},
      {"hurt_counts.uxd", Damage::Comma, " 4 5,5 6", 5},       {"hurt_counts.uxd", Damage::Slash, "/", 5},
      {"hurt_counts.uxd", Damage::Tab, "\t", 0},               {"hurt_counts.uxd", Damage::Letter, " 4 5 6o", 5},
      // a count line with one count fewer or more than the first, not the last
      {"hurt_counts.uxd", Damage::Lost, " 4 5", 5},            {"hurt_counts.uxd", Damage::Extra, " 4 5 6 9", 5},
      {"hurt_pairs.uxd", Damage::Comma, " 10,05 6", 3},        {"hurt_pairs.uxd", Damage::Slash, "/", 3},
      {"hurt_pairs.uxd", Damage::Tab, "\t", 0},                {"hurt_pairs.uxd", Damage::Lost, " 10.05", 3},
      {"hurt_pairs.uxd", Damage::Extra, " 10.05 6 8", 3},
      {"hurt_scan.udf", Damage::Comma, " 22,5,   14,   11,", 5}, {"hurt_scan.udf", Damage::Slash, "/", 5},
      {"hurt_scan.udf", Damage::Tab, "\t", 0},                 {"hurt_scan.udf", Damage::Extra, " 22,   14,   11,   16,", 5},
      {"hurt_scan.udf", Damage::Letter, " 22,   1x4,   11,", 5},
      // a line shorter than the first, not the last
      {"hurt_scan.udf", Damage::Lost, " 22,   11,", 5},
      {"hurt_scan.jcp", Damage::Comma, "15.0 100 11,8 120 130", 5}, {"hurt_scan.jcp", Damage::Slash, "/", 5},
      {"hurt_scan.jcp", Damage::Tab, "\t", 0},                 {"hurt_scan.jcp", Damage::Letter, "15.0 100 1l0 120 130", 5},
      // the next line's abscissa is no longer that of its first ordinate
      {"hurt_scan.jcp", Damage::Lost, "15.0 100 110 120", 6},  {"hurt_scan.jcp", Damage::Extra, "15.0 100 110 120 130 135", 6},
  };
  for (const Case& c : cases) {
    const Layout& l = *std::find_if(layouts.begin(), layouts.end(), [&](const Layout& x) { return x.file == c.file; });
    std::string intact, damaged;
    for (size_t k = 1; k <= l.lines.size(); ++k) {
      intact += l.lines[k - 1] + "\n";
      const bool inserted = c.damage == Damage::Slash || c.damage == Damage::Tab;
      if (k == l.at) damaged += c.line + "\n";
      if (k != l.at || inserted) damaged += l.lines[k - 1] + "\n";
    }
    SCOPED_TRACE(c.file + ": " + c.line);
    const auto read = [&](const std::string& text, std::string& console) {
      Write_File(c.file, text);
      const int status = Read(c.file, l.ins);
      console = console_;
      return status;
    };
    std::string console;
    ASSERT_EQ(read(intact, console), -1) << console;
    std::vector<std::array<float, 3>> points;
    for (int32_t i = 1; i <= PATTERN_SETTINGS.NPTS(1); ++i)
      points.push_back({POINT_ARRAYS.TXV(i, 1), POINT_ARRAYS.Y(i, 1), POINT_ARRAYS.VAR(i, 1)});
    const int status = read(damaged, console);
    if (c.expected == 0) {
      EXPECT_EQ(status, -1) << console;
      std::vector<std::array<float, 3>> again;
      for (int32_t i = 1; i <= PATTERN_SETTINGS.NPTS(1); ++i)
        again.push_back({POINT_ARRAYS.TXV(i, 1), POINT_ARRAYS.Y(i, 1), POINT_ARRAYS.VAR(i, 1)});
      EXPECT_EQ(again, points);
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_NE(console.find(" => Error reading the data file " + c.file + ", line " + std::to_string(c.expected) + ": "),
                std::string::npos)
          << console;
    }
  }
}

}  // namespace
}  // namespace brovenix
