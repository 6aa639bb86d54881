// The listing writer's pattern-level sections and data stage: the NaCl
// listing and summary against golden files, the run-record echo, the stops,
// the data layout of a calculated pattern and the numerical-profile limits.
#include <cmath>

#include "engine/listing/tests/listing_test_support.h"
#include "engine/run/point_arrays.h"

namespace brovenix::testing {
namespace {

// Runs the listing writer's steps on the fixture's NaCl problem and checks what they leave in the
// files and in the global stores. The helper here calls the three settings sections and then the
// data stage, which reads NaCl.dat, lays its points out and changes some settings. The tests read
// the written files back with Lines; those that expect a stop go through Stopped and look at the
// message lines. All state is global, so a test that needs another array size or fresh files calls
// Reset_Listing_Problem and then Nacl_Pattern again before it changes any setting.
void Through_Data_Stage() {
  Write_Pattern_Conditions();
  Write_Output_Options();
  Write_Instrument_Settings();
  Write_Data_Stage();
}

TEST_F(Listing_Test, NaclListingAndSummaryMatchTheirGoldenFiles) {
  Through_Data_Stage();
  EXPECT_EQ(Lines("job.out"), Golden("nacl_conditions.out"));
  EXPECT_EQ(Lines("job.sum"), Golden("nacl_conditions.sum"));
  // Read and laid out: five points, the single-phase job lists no merged list.
  EXPECT_EQ(PATTERN_SETTINGS.NPTS(1), 5);
  // The third row after the six header lines of NaCl.dat is "11.0 400.0 20.0"; points count from
  // 1.
  EXPECT_FLOAT_EQ(POINT_ARRAYS.Y(3, 1), 400.0f);
  // Nacl_Pattern sets Ls3 to 1, so the 0 shows that the stage itself cleared it.
  EXPECT_EQ(PATTERN_SETTINGS.Ls3(1), 0);
  EXPECT_TRUE(PATTERN_SETTINGS.Xray_Data(1));
  EXPECT_TRUE(Has_Line(Lines("job.log"), " => Reading intensity file of pattern  1  NaCl.dat"));
}

// The convergence limit as the cycles use it: 0.005 is not shown as 0.0.
TEST_F(Listing_Test, EpsValueIsListedWithTheDecimalsItNeeds) {
  for (const auto& [eps, line] : {std::pair{0.2f, " => EPS-value for convergence:    0.2"},
                                  std::pair{0.005f, " => EPS-value for convergence:    0.005"}}) {
    // Closes the units of the previous pass; Nacl_Pattern then replaces job.out, so the line found
    // belongs to this value alone.
    Reset_Listing_Problem();
    Nacl_Pattern();
    PATTERN_SETTINGS.Eps = eps;
    Write_Instrument_Settings();
    rt::close(Listing_Unit);
    EXPECT_TRUE(Has_Line(Lines("job.out"), line)) << eps;
  }
}

TEST_F(Listing_Test, WriteOutComputesTheBackgroundBeforeThePhases) {
  // The phase has no space group: its symmetry report stops the run.
  auto log = Stopped([] { WRITE_OUT(); });
  EXPECT_EQ(log.back(), " =>  Space Group Symbol  is illegal: reflections cannot be generated!");
  // The polynomial background was computed before the stop.
  const float t = 10.0f / 40.0f - 1.0f;
  // The first point lies at 10.0 and Bkpos is 40, so t = -0.75 and the background is 120 + 11.25 +
  // 4.5 = 135.75.
  EXPECT_NEAR(POINT_ARRAYS.BK(1, 1), 120.0f - 15.0f * t + 8.0f * t * t, 1e-3);
  EXPECT_EQ(WRITE_OUT_MOD.ANOM_WAVE_INDEX(1), 3);
}

TEST_F(Listing_Test, RunRecordEchoesTheSettingsAndSplitsTheDataFileNames) {
  Reset_Listing_Problem();
  // 25 patterns are more than the 20 names one record takes, which forces a second record. The
  // arrays were allocated for one pattern in SetUp, hence the reset before this call.
  Nacl_Pattern(2000, 25);
  PATTERN_SETTINGS.Rpa = 1;
  PATTERN_SETTINGS.Sym = 1;
  Write_Output_Options();
  rt::close(2);
  rt::close(3);
  const auto rpa = Lines("job.rpa");
  ASSERT_GE(rpa.size(), 6u);
  EXPECT_EQ(rpa[0], "TITL NaCl X-ray test");
  EXPECT_EQ(rpa[1], "FILES => PCR-file : job");
  // 20 names of 512 characters after the text, then the other 5 alone.
  EXPECT_EQ(rpa[2].size(), 20u + 20u * 512u);
  // The heading fills 20 characters, so the first name starts right after them and four more
  // characters reach the end of "NaCl".
  EXPECT_EQ(rpa[2].substr(0, 24), "FILES => DAT-files: NaCl");
  EXPECT_EQ(rpa[3].size(), 5u * 512u);
  EXPECT_EQ(rpa[3].substr(0, 4), "NaCl");
  EXPECT_EQ(rpa[5], "REM   NPHASE    IDUM   IASG    NRELL   ICRYG ");
  // The trailing 3X of the last field writes nothing, as in any formatted record.
  EXPECT_EQ(rpa[6], "GLB1     1       0       0       0       0");
  EXPECT_EQ(rpa[8], "GLB1     0       5       0       1       0       0");
  EXPECT_EQ(Lines("job.sym"), std::vector<std::string>{" NaCl X-ray test"});
}

TEST_F(Listing_Test, SettingStopsEndTheRunWithTheirMessages) {
  struct Case {
    const char* name;
    void (*set)();
    const char* message;
  } cases[] = {
      {"jobtyp", [] { PATTERN_SETTINGS.Job(1) = 5; }, " Invalid JOBTYP "},
      {"montecarlo", [] { PATTERN_SETTINGS.Cry = 2; }, "Montecarlo search for 0 parameters???"},
      {"annealing", [] { PATTERN_SETTINGS.Cry = 3; }, "Simulated Annealing for 0 parameters???"},
  };
  // Each case changes one setting of a fresh pattern, because a stopped run leaves its stores and
  // its log behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset_Listing_Problem();
    Nacl_Pattern();
    c.set();
    auto log = Stopped([] { Write_Pattern_Conditions(); });
    ASSERT_FALSE(log.empty());
    // The message unit writes " => " before a text and drops its trailing blanks.
    EXPECT_EQ(log.back(), rt::trim(std::string(" => ") + c.message));
  }
}

TEST_F(Listing_Test, CalculatedPatternIsLaidOutFromItsRangeUpToMaxPoint) {
  auto& s = PATTERN_SETTINGS;
  s.Job(1) = 2;
  s.Thmin(1) = 10.0f;
  s.Step(1) = 0.02f;
  s.Thmax(1) = 20.0f;
  Read_Pattern_Data(1);
  // Both ends of the range count: (20 - 10) / 0.02 + 1 = 501 points.
  EXPECT_EQ(s.NPTS(1), 501);
  EXPECT_FLOAT_EQ(POINT_ARRAYS.TXV(2, 1), 10.02f);
  EXPECT_NEAR(POINT_ARRAYS.TXV(501, 1), 20.0f, 1e-4);
  EXPECT_TRUE(Lines("job.log").empty());

  Reset_Listing_Problem();
  // One point fewer than the range needs. The range is set again below because Nacl_Pattern puts
  // Job back to 0 and does not fill Thmin, Step or Thmax.
  Nacl_Pattern(500);
  s.Job(1) = 2;
  s.Thmin(1) = 10.0f;
  s.Step(1) = 0.02f;
  s.Thmax(1) = 20.0f;
  auto log = Stopped([] { Read_Pattern_Data(1); });
  EXPECT_EQ(log, (std::vector<std::string>{" =>  Too many data points NPTS>MaxPOINT!", " =>  Too many data points"}));
  EXPECT_EQ(Lines("job.out"), (std::vector<std::string>{" => Program can handle only  500 points",
                                                         "       501 points were input"}));
}

TEST_F(Listing_Test, FourierFilterLongerThanMaxPointStops) {
  Reset_Listing_Problem();
  // The 3000 points of the range fit into 8000, so the ordinary limit passes; the filter's
  // power-of-two length, 8192, does not fit and causes the stop.
  Nacl_Pattern(8000);
  auto& s = PATTERN_SETTINGS;
  s.Job(1) = 2;
  s.Thmin(1) = 1.0f;
  s.Step(1) = 1.0f;
  s.Thmax(1) = 3000.0f;
  s.Nba(1) = 2;
  s.Nba_Sign(1) = -1;
  s.Fourier_Window(1) = 100.4f;
  auto log = Stopped([] { Read_Pattern_Data(1); });
  ASSERT_EQ(log.size(), 5u);
  EXPECT_NE(log[0].find("Too many data points for Fourier filtering, NPTS="), std::string::npos);
  EXPECT_NE(log[2].find("M(2^k)=    8192"), std::string::npos);
  EXPECT_NE(log[3].find("M(2^k) should be less than") , std::string::npos) << log[3];
  EXPECT_NE(log[3].find(" 8000"), std::string::npos) << log[3];
  EXPECT_EQ(log[4], " =>  You should diminish your maximum 2Theta/TOF/En !");
}

TEST_F(Listing_Test, NumericalProfileIsReadOnceAndItsLimitsStop) {
  // Builds the text of a shape file: a title, a line with both counts and the peak positions, then
  // one row per point with its abscissa and a pair of values for each position. shp(10, 1) gives
  // 12 lines, the second being "10 1 20.0".
  auto shp = [](int npts, int npos) {
    std::string t = "title\n" + std::to_string(npts) + " " + std::to_string(npos);
    for (int k = 0; k < npos; ++k) t += " 20.0";
    t += "\n";
    for (int i = 0; i < npts; ++i) {
      t += std::to_string(-1.0 + 0.01 * i);
      for (int k = 0; k < npos; ++k) t += " 1.0 1.0";
      t += "\n";
    }
    return t;
  };
  PATTERN_SETTINGS.Npr(1) = 8;
  Write_File("job.shp", shp(10, 1));
  Write_Pattern_Conditions();
  EXPECT_TRUE(WRITE_OUT_MOD.NUM_PROFILE_READ);
  EXPECT_TRUE(Has_Line(Lines("job.out"), " => Numerical profile provided by user in file GLOBAL.SHP"));

  struct Case {
    int npts, npos;
    const char* message;
  } cases[] = {{151, 1, " => Too many points in numerical profile!"},
               {10, 26, " => Too many peak positions in numerical profile (at most 25)!"}};
  for (const auto& c : cases) {
    // Also resets WRITE_OUT_MOD, so each file meets a store in which no profile has been read yet.
    Reset_Listing_Problem();
    Nacl_Pattern();
    PATTERN_SETTINGS.Npr(1) = 8;
    Write_File("job.shp", shp(c.npts, c.npos));
    auto log = Stopped([] { Write_Pattern_Conditions(); });
    EXPECT_EQ(log.back(), c.message);
  }
}

}  // namespace
}  // namespace brovenix::testing
