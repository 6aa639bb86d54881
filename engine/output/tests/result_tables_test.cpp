// The intensity table of the listing, the calculated-pattern file and the
// sequential summary record against golden files that gfortran printed with
// the same FORMAT texts and values (scripts/references/make-output-table-golden).
#include <filesystem>
#include <fstream>
#include <tuple>

#include "engine/output/tests/output_test_support.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/sequential_settings.h"

namespace brovenix::testing {
namespace {

class Output_Tables : public Output_Test {
 protected:
  static std::vector<std::string> Golden(const std::string& name) {
    std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/" + name);
    EXPECT_TRUE(in.good()) << name;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static void Expect_Same(const std::vector<std::string>& got, const std::vector<std::string>& want,
                          const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << what << " line " << i + 1;
  }
  // The listing from the table on: the listing is reopened empty first.
  static std::vector<std::string> Table(int32_t uni, int32_t n, float x0, float dx, bool wide) {
    rt::close(Listing_Unit);
    rt::open(Listing_Unit, rt::Open{.file = "job.out", .status = rt::Status::Replace});
    auto& P = POINT_ARRAYS;
    PATTERN_SETTINGS.Uni(1) = uni;
    PATTERN_SETTINGS.NPTS(1) = n;
    for (int32_t i = 1; i <= n; ++i) {
      P.TXV(i, 1) = x0 + dx * static_cast<float>(i - 1);
      P.Y(i, 1) = 100.0f + 3.7f * static_cast<float>(i);
      P.YC(i, 1) = 95.0f + 3.71f * static_cast<float>(i);
      P.VAR(i, 1) = 2.0f * P.Y(i, 1);
    }
    if (wide) P.TXV(5, 1) = 1000.0f;
    WRITE_INTENSITY_TABLE(1);
    return Lines("job.out");
  }
  // 21 points from 10 in steps of 0.5, plot range 11.0 .. 18.6.
  static void Calc_Pattern(float ymax, bool constant) {
    auto& s = PATTERN_SETTINGS;
    JOB_NAMES.DATA_FILE(1) = rt::fit("data/sub/pattern", Name_Length);
    s.NPTS(1) = 21;
    s.Thmin(1) = 10.0f;
    s.Step(1) = 0.5f;
    s.Thmax(1) = 20.0f;
    s.CONSTANT_STEP(1) = constant ? 1 : 0;
    s.TSample(1) = 293.5f;
    s.PLOT_MIN(1) = 11.0f;
    s.PLOT_MAX(1) = 18.6f;
    for (int32_t i = 1; i <= 21; ++i) {
      const float r = static_cast<float>(i);
      POINT_ARRAYS.TXV(i, 1) = constant ? 10.0f + 0.5f * (r - 1.0f) : 10.0f + 0.5f * r + 0.01f * r * r;
      POINT_ARRAYS.YC(i, 1) = constant ? ymax * (0.2f + 0.8f * r / 21.0f) : 1000.0f + 17.25f * r;
    }
  }
};

TEST_F(Output_Tables, IntensityTablePagesAndRemainders) {
  const std::vector<std::tuple<std::string, int32_t, int32_t, float, float, bool>> cases = {
      {"intensity_2theta_0.txt", 0, 0, 10.0f, 0.05f, false},
      {"intensity_2theta_100.txt", 0, 100, 10.0f, 0.05f, false},
      {"intensity_2theta_240.txt", 0, 240, 10.0f, 0.05f, false},
      {"intensity_2theta_250.txt", 0, 250, 10.0f, 0.05f, false},
      {"intensity_2theta_300.txt", 0, 300, 10.0f, 0.05f, false},
      {"intensity_2theta_wide.txt", 0, 100, 10.0f, 0.05f, true},
      {"intensity_tof_100.txt", 1, 100, 5000.0f, 12.5f, false},
      {"intensity_energy_100.txt", 2, 100, 10.0f, 0.37f, false}};
  for (const auto& [golden, uni, n, x0, dx, wide] : cases) Expect_Same(Table(uni, n, x0, dx, wide), Golden(golden), golden);
  // An abscissa of 1000 does not fit F7.3 (an empty line and the heading first).
  EXPECT_EQ(Table(0, 100, 10.0f, 0.05f, true)[6].substr(0, 8), " *******");
}

TEST_F(Output_Tables, CalcFileLayoutsByLargestIntensity) {
  for (const auto& [ymax, golden] : std::vector<std::pair<float, std::string>>{{99.9f, "calc_99.9.txt"},
                                                                               {100.0f, "calc_100.txt"},
                                                                               {999.9f, "calc_999.9.txt"},
                                                                               {99999.0f, "calc_99999.txt"},
                                                                               {100000.0f, "calc_100000.txt"}}) {
    Calc_Pattern(ymax, true);
    WRITE_CALC(1, ymax);
    // The directory is dropped: the file lands in the current folder.
    Expect_Same(Lines("pattern.calc"), Golden(golden), golden);
  }
  EXPECT_FALSE(std::filesystem::exists("data/sub/pattern.calc"));
}

TEST_F(Output_Tables, CalcFileWithoutConstantStep) {
  Calc_Pattern(0.0f, false);
  PATTERN_SETTINGS.PLOT_MAX(1) = 20.0f;
  WRITE_CALC(1, 2000.0f);
  Expect_Same(Lines("pattern.calc"), Golden("calc_xy.txt"), "XYDATA");
  // A plot range between two points still writes the point below it.
  PATTERN_SETTINGS.PLOT_MIN(1) = 11.2f;
  PATTERN_SETTINGS.PLOT_MAX(1) = 12.1f;
  WRITE_CALC(1, 2000.0f);
  Expect_Same(Lines("pattern.calc"), Golden("calc_xy_one.txt"), "XYDATA one line");
}

TEST_F(Output_Tables, CalcFileRangeClampsToThePattern) {
  Calc_Pattern(50.0f, true);
  PATTERN_SETTINGS.PLOT_MIN(1) = -100.0f;
  PATTERN_SETTINGS.PLOT_MAX(1) = 1.0e30f;
  WRITE_CALC(1, 50.0f);
  const auto lines = Lines("pattern.calc");
  ASSERT_EQ(lines.size(), 3u + 3u);  // 21 values: 8, 8 and 5 to a line
  EXPECT_EQ(lines[3], rt::write_string("(8(F7.4,1X))", POINT_ARRAYS.YC(1, 1), POINT_ARRAYS.YC(2, 1),
                                       POINT_ARRAYS.YC(3, 1), POINT_ARRAYS.YC(4, 1), POINT_ARRAYS.YC(5, 1),
                                       POINT_ARRAYS.YC(6, 1), POINT_ARRAYS.YC(7, 1), POINT_ARRAYS.YC(8, 1)));
  EXPECT_EQ(lines[5].size(), 5u * 8u - 1u);  // no blank ends the line
  // A range above the pattern gives E < B: no intensity line.
  PATTERN_SETTINGS.PLOT_MIN(1) = 30.0f;
  PATTERN_SETTINGS.PLOT_MAX(1) = 25.0f;
  WRITE_CALC(1, 50.0f);
  EXPECT_EQ(Lines("pattern.calc").size(), 4u);  // B = E = 21
}

TEST_F(Output_Tables, OlderBuildKeepsTheDirectoryAndUnwritableFileStops) {
  Calc_Pattern(50.0f, true);
  std::filesystem::create_directories("data/sub");
  Run_Mode.BROVENIX32 = true;
  WRITE_CALC(1, 50.0f);
  EXPECT_TRUE(std::filesystem::exists("data/sub/pattern.calc"));
  EXPECT_FALSE(std::filesystem::exists("pattern.calc"));
  Run_Mode.BROVENIX32 = false;

  // A folder in the file's place: the run ends naming the file; an older
  // file of another pattern name stays as it was.
  std::filesystem::create_directory("pattern.calc");
  const rt::Stop stop = Stopped([] { WRITE_CALC(1, 50.0f); });
  EXPECT_NE(stop.status, 0);
  const auto log = Lines("job.log");
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("pattern.calc"), std::string::npos) << log.back();
  EXPECT_TRUE(std::filesystem::is_directory("pattern.calc"));
  EXPECT_EQ(Lines("data/sub/pattern.calc").size(), 5u);  // 16 values
}

class Sequential_Summary : public Output_Tables {
 protected:
  // One phase, two refined parameters, 30 patterns, third file of a series.
  static void Summary_Problem() {
    auto& s = PATTERN_SETTINGS;
    RUN_ARRAYS.NPATT = 30;
    RUN_ARRAYS.N_Refined = 2;
    JOB_NAMES.DATA_FILE(1) = rt::fit("data/sub/pattern", Name_Length);
    for (int32_t p = 1; p <= 30; ++p) {
      s.TSample(p) = 10.0f + 1.5f * static_cast<float>(p);
      s.Numor(p) = 1000 + p;
    }
    SEQUENTIAL_SETTINGS.N_PROCESSED = 3;
    REFINEMENT_CYCLE_STATE.Current_Chi2 = 12.3456789f;
    EXPUT_MOD.R_BRAGG(1, 1) = 4.56789f;
    EXPUT_MOD.R_F(1, 1) = 3.21f;
    PHASE_PATTERN_PARAMETERS.CELL_VOLUME(1, 1, 1) = 179.4f;
    PHASE_PATTERN_PARAMETERS.CELL_VOLUME(2, 1, 1) = 0.015625f;  // variance: sigma 0.125
    EXPUT_MOD.WEIGHT_FRACTION(1) = 100.0f;
    EXPUT_MOD.WEIGHT_FRACTION_SIGMA(1) = 0.0f;
    auto& r = REFINED_PARAMETER_ARRAYS;
    r.NAMPAR(1) = "Scale_ph1_pat1";
    r.NAMPAR(2) = "Zero_pat1";
    r.VALX(1) = 0.012345f;
    r.SVALX(1) = 0.000123f;
    r.VALX(2) = -0.0456f;
    r.SVALX(2) = 0.0012f;
  }
  static int Records(const std::vector<std::string>& lines) {
    int n = 0;
    for (const auto& l : lines) n += l.rfind("NEW_REFINEMENT", 0) == 0 ? 1 : 0;
    return n;
  }
};

TEST_F(Sequential_Summary, RecordOfThirtyPatterns) {
  Summary_Problem();
  PATTERN_SETTINGS.Rpa = -3;
  WRITE_SEQUENTIAL_SUMMARY();
  Expect_Same(Lines("job.seq"), Golden("seq_30.txt"), "seq");
  EXPECT_EQ(PATTERN_SETTINGS.Rpa, -3);  // outside sequential mode the item stays

  // No refined parameter: the header and phase lines only.
  RUN_ARRAYS.N_Refined = 0;
  WRITE_SEQUENTIAL_SUMMARY();
  const auto lines = Lines("job.seq");
  EXPECT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[1], "NUMPAR     0");
}

TEST_F(Sequential_Summary, ReplaceAppendAndTheSeriesSwitch) {
  Summary_Problem();
  PATTERN_SETTINGS.Rpa = -2;  // no file yet: a new one
  WRITE_SEQUENTIAL_SUMMARY();
  WRITE_SEQUENTIAL_SUMMARY();
  EXPECT_EQ(Records(Lines("job.seq")), 2);
  PATTERN_SETTINGS.Rpa = -5;  // starts afresh
  WRITE_SEQUENTIAL_SUMMARY();
  EXPECT_EQ(Records(Lines("job.seq")), 1);
  PATTERN_SETTINGS.Rpa = -4;
  WRITE_SEQUENTIAL_SUMMARY();
  EXPECT_EQ(Records(Lines("job.seq")), 2);

  // In sequential mode the first file starts the file and the next appends.
  Run_Mode.SEQ_MODE = 1;
  PATTERN_SETTINGS.Rpa = -5;
  WRITE_SEQUENTIAL_SUMMARY();
  EXPECT_EQ(PATTERN_SETTINGS.Rpa, -2);
  WRITE_SEQUENTIAL_SUMMARY();
  EXPECT_EQ(Records(Lines("job.seq")), 2);
}

TEST_F(Sequential_Summary, UnopenableFileStopsTheRun) {
  Summary_Problem();
  std::filesystem::create_directory("job.seq");
  PATTERN_SETTINGS.Rpa = -2;
  const rt::Stop stop = Stopped([] { WRITE_SEQUENTIAL_SUMMARY(); });
  EXPECT_NE(stop.status, 0);
  const auto log = Lines("job.log");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), " => Error opening the sequential summary file job.seq: Is a directory");
  EXPECT_TRUE(std::filesystem::is_directory("job.seq"));
}

}  // namespace
}  // namespace brovenix::testing
