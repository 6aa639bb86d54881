// Anomalous-dispersion comparison files: the sin(theta)/lambda graphics file
// against a file printed by gfortran (golden/anomalous_pgf.f90 recomputes
// the corrections, the normalisation and the resampling on its own); the
// resampling rules.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

#include "engine/output/anomalous_files.h"
#include "engine/output/tests/output_test_support.h"

namespace brovenix::testing {
namespace {

using Anomalous_Files = Output_Test;

std::string Golden(const char* name) {
  return Read_File(std::filesystem::path(MORVELAN_TEST_SOURCE_DIR) / "golden" / name);
}

void Set_Pattern(int32_t p, const std::vector<float>& t, const std::vector<float>& y, const std::vector<float>& yc,
                 const std::vector<float>& bk, float zero, float pol, const char* name) {
  auto& s = PATTERN_SETTINGS;
  auto& P = POINT_ARRAYS;
  s.NPTS(p) = static_cast<int32_t>(t.size());
  s.PATTERN_PARAMS(1, p) = zero;
  s.Rpolarz(p) = pol;
  s.Lambda1(p) = 1.54056f;
  JOB_NAMES.DATA_FILE(p) = rt::fit(name, Name_Length);
  for (size_t i = 0; i < t.size(); ++i) {
    const auto k = static_cast<int32_t>(i + 1);
    P.TXV(k, p) = t[i];
    P.Y(k, p) = y[i];
    P.YC(k, p) = yc[i];
    P.BK(k, p) = bk[i];
  }
}

// Drops the date line (third line) and returns it.
std::string Without_Date(std::string& text) {
  size_t a = text.find('\n');
  a = text.find('\n', a + 1);
  const size_t b = text.find('\n', a + 1);
  std::string date = text.substr(a + 1, b - a - 1);
  text.erase(a + 1, b - a);
  return date;
}

TEST_F(Anomalous_Files, SinThetaOverLambdaFileMatchesTheGoldenFile) {
  Reset_Output_Problem();
  Small_Problem(2);
  JOB_NAMES.JOB_TITLE = rt::fit("COMM anomalous test", Title_Length);
  Set_Pattern(1, {20, 22, 24, 26, 28, 30}, {15, 40, 120, 60, 25, 18}, {4, 28, 105, 52, 14, 7},
              {10, 10.5f, 11, 11.5f, 12, 12.5f}, 0.05f, 0.8f, "resonant");
  Set_Pattern(2, {21, 23, 25, 27, 29}, {30, 90, 140, 50, 20}, {19, 78, 126, 41, 9}, {9, 9, 9.5f, 9.5f, 10}, -0.02f,
              0.5f, "reference");
  WRITE_PGF_SINTL(1, 2, 6, 5);
  std::string text = Read_File("job_12.pgf");
  const std::string date = Without_Date(text);
  // "# dd-mm-yyyy  at hh:mm:ss"
  const std::string shape = "# 99-99-9999  at 99:99:99";
  ASSERT_EQ(date.size(), shape.size()) << date;
  for (size_t k = 0; k < shape.size(); ++k)
    EXPECT_TRUE(shape[k] == '9' ? std::isdigit(static_cast<unsigned char>(date[k])) != 0 : date[k] == shape[k]) << date;
  EXPECT_EQ(text, Golden("anomalous_pgf.txt"));
}

TEST_F(Anomalous_Files, ResamplingFollowsTheIntervalsAndZeroesTheRest) {
  struct Case {
    const char* what;
    std::vector<float> x, y;
    float x0, dx;
    int32_t nout;
    std::vector<float> want;
  };
  const Case cases[] = {
      {"inside the intervals, a search resumed in the same interval", {0, 1, 2, 4}, {0, 10, 20, 0}, 0.5f, 1.0f, 4, {5, 15, 15, 5}},
      {"fewer grid points than elements: the rest is zero", {0, 1, 2, 3}, {1, 2, 3, 4}, 0, 1, 2, {1, 2, 0, 0}},
      {"two coinciding abscissae keep the first value", {0, 1, 1, 2}, {0, 4, 8, 8}, 1, 0.5f, 3, {4, 8, 8, 0}},
      {"a grid beyond the last node takes the last value", {0, 1, 2}, {3, 5, 7}, 1.5f, 1, 3, {6, 7, 7}},
  };
  for (const auto& c : cases) {
    std::vector<float> y = c.y;
    RESAMPLE_ON_GRID(static_cast<int32_t>(c.x.size()), c.x, y, c.x0, c.dx, c.nout);
    for (size_t k = 0; k < c.want.size(); ++k) EXPECT_FLOAT_EQ(y[k], c.want[k]) << c.what << " point " << k + 1;
  }
}

// The output driver writes the file for every pattern with Anm 1 once a
// pattern with Anm -1 is met; two equal patterns differ by nothing.
TEST_F(Anomalous_Files, OutputDriverWritesTheGraphicsFileOfEachResonantPattern) {
  Reset_Output_Problem();
  Small_Problem(2);
  PATTERN_SETTINGS.Anm(1) = 1;
  PATTERN_SETTINGS.Anm(2) = -1;
  EXPUT(16);
  const auto lines = Lines("job_12.pgf");
  ASSERT_EQ(lines.size(), 25u + 3u * (11u + Points) + 1u);
  EXPECT_EQ(lines[25 + 4], "#  NUMBER OF POINTS :       2001");
  const size_t first_calculated = 25 + (11 + Points) + 11;
  for (size_t k = first_calculated; k < first_calculated + Points; ++k) {
    std::istringstream in(lines[k]);
    float x = 0, y = 1;
    in >> x >> y;
    ASSERT_EQ(y, 0.0f) << lines[k];
  }
  bool reported = false;
  for (const auto& l : Lines("job.log")) reported |= l.find("Calculating Anomalous_Difference_Patterns") != std::string::npos;
  EXPECT_TRUE(reported);
}

// The reference's squared structure factors replace those of r: equal
// factors give back the calculated profile, half the factor half of it, a
// reflection without partner nothing.
TEST_F(Anomalous_Files, NonResonantProfileUsesTheReferenceStructureFactors) {
  Reset_Output_Problem();
  Small_Problem(2);
  struct Case {
    const char* what;
    float ff;
    bool partner;
    float factor;
  };
  const Case cases[] = {{"same factor", 100.0f, true, 1.0f},
                        {"half the factor", 50.0f, true, 0.5f},
                        {"no partner", 100.0f, false, 0.0f}};
  for (const auto& c : cases) {
    REFLECTION_ARRAYS.FF(1, 2) = c.ff;
    int32_t word = 0;
    Pack_Irefs(c.partner ? 2 : 1, 1, 1, 1, 1, word);
    if (!c.partner) REFLECTION_ARRAYS.IREFS(1, 2) = word;
    std::vector<float> out(Points, -1.0f);
    ANOMALOUS_NONRES_PROFILE(1, 2, out);
    for (int32_t i = 1; i <= Points; i += 50)
      ASSERT_NEAR(out[i - 1], c.factor * POINT_ARRAYS.YC(i, 1), 1e-4f * POINT_ARRAYS.YC(1000, 1)) << c.what << " " << i;
  }
  PHASE_SETTINGS.PHASE_EXCLUDED(1) = true;  // no listed reflection: no map, nothing
  std::vector<float> out(Points, -1.0f);
  ANOMALOUS_NONRES_PROFILE(1, 2, out);
  EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.0f);
}

// Resonant pattern 1 (observed 1.5 times the peak) against a reference that
// matches the calculated profile: the calculated difference is zero, the
// highest net observed point is 100, and the two files carry their layouts.
TEST_F(Anomalous_Files, SimulatedDifferenceFilesOfTheDriver) {
  Reset_Output_Problem();
  Small_Problem(2);
  Fill_Profile(1.5f, false, 1);
  JOB_NAMES.DATA_FILE(2) = rt::fit("reference", Name_Length);
  PATTERN_SETTINGS.Anm(1) = 2;
  PATTERN_SETTINGS.Anm(2) = -1;
  EXPUT(16);
  const auto prf = Lines("job_12.prf");
  ASSERT_GE(prf.size(), 6u);
  EXPECT_EQ(prf[0], "Anomalous-Difference patterns for : Test pattern");
  EXPECT_EQ(prf[1], "3111   1.0000   0.0000");
  EXPECT_EQ(prf[2], "  40.000  20.000 0.01000       8       0");
  EXPECT_EQ(prf[3], "  1   2001   1.54056   1.54439   0.00000   0.00000   0.00000");
  EXPECT_EQ(prf[4], "    1    0");
  const size_t rows = (Points + 7) / 8;
  ASSERT_EQ(prf.size(), 5 + 2 * rows + 3);
  for (size_t k = 5 + rows; k < 5 + 2 * rows; ++k)
    for (size_t at = 0; at + 7 <= prf[k].size(); at += 8) ASSERT_EQ(std::stof(prf[k].substr(at, 7)), 0.0f) << prf[k];
  EXPECT_EQ(prf[5 + 2 * rows + 2], "       0");
  const auto pgf = Lines("job_12.pgf");
  EXPECT_EQ(pgf[5], "# MAIN LEGEND TEXT:  Test pattern");
  EXPECT_EQ(pgf[6], "# MAIN LEGEND TEXT:  Anomalous dispersion patterns for : Test pattern");
  EXPECT_EQ(pgf[7], "# X LEGEND TEXT   : 2Theta (degrees)");
  EXPECT_EQ(pgf[9].substr(0, 41), "# XMIN XMAX:      20.000000     40.000000");
  EXPECT_EQ(pgf[25], "# NUMBER OF PATTERNS:            4          ");
  // Curve 1 (observed of r, scaled): its highest point is 100 at the peak.
  float top = 0.0f, top_x = 0.0f;
  for (size_t k = 26 + 11; k < 26 + 11 + Points; ++k) {
    std::istringstream in(pgf[k]);
    float x = 0, y = 0;
    in >> x >> y;
    if (y > top) top = y, top_x = x;
  }
  EXPECT_FLOAT_EQ(top, 100.0f);
  EXPECT_FLOAT_EQ(top_x, 30.0f);
  EXPECT_EQ(pgf.back(), "# END OF FILE ");
  bool reported = false;
  for (const auto& l : Lines("job.log"))
    reported |= l.find("Calculating Anomalous_Simulated_Difference_Patterns") != std::string::npos;
  EXPECT_TRUE(reported);
}

// numpy recomputes the files of a reference whose structure factor differs
// (tests/data/check_anomalous_files.py): the non-resonant profile is the
// peak with the reference's factor, the simulated counts are whole numbers
// around it, and the differences follow.
TEST_F(Anomalous_Files, SimulatedFilesAgreeWithNumpy) {
  if (!Python({"-c", "import numpy"})) GTEST_SKIP() << "python3-numpy is not installed";
  Reset_Output_Problem();
  Small_Problem(2);
  Fill_Profile(1.5f, false, 1);
  REFLECTION_ARRAYS.FF(1, 2) = 60.0f;
  WRITE_ANOMALOUS_PRF(1, 2, Points);
  const std::string checker =
      (std::filesystem::path(MORVELAN_TEST_SOURCE_DIR) / "data" / "check_anomalous_files.py").string();
  EXPECT_TRUE(Python({checker, "job_12.prf", "job_12.pgf", "30", "0.2", "0.5", "100", "60", "1.5", "10"}));
}

TEST_F(Anomalous_Files, PatternNumbersOfTenOrMoreAreWrittenWhole) {
  EXPECT_EQ(Anomalous_File_Name(3, 1, ".pgf"), "job_31.pgf");
  EXPECT_EQ(Anomalous_File_Name(12, 1, ".prf"), "job_121.prf");
}

}  // namespace
}  // namespace brovenix::testing
