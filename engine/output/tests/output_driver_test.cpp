// EXPUT on a small refined problem: the order of its listing blocks, the
// total calculated profile, the files of the pattern and the phase, and the
// stops: a file that cannot be opened names itself and ends the run
// non-zero, and steps not built yet stop before writing anything of theirs.
#include <filesystem>

#include "engine/output/tests/output_test_support.h"

namespace brovenix::testing {
namespace {

using Output_Driver = Output_Test;

// Index of the first line equal to text, or -1.
int Find(const std::vector<std::string>& lines, const std::string& text) {
  for (size_t k = 0; k < lines.size(); ++k)
    if (lines[k] == text) return static_cast<int>(k);
  return -1;
}

TEST_F(Output_Driver, WritesTheResultsOfARefinedPattern) {
  rt::open(Control_File_Unit, rt::Open{.file = "job.pcr", .status = rt::Status::Replace});
  EXPUT(16);
  // Units 7 and 8 stay open for the run driver; the control file is closed.
  EXPECT_TRUE(rt::is_open(Listing_Unit));
  EXPECT_TRUE(rt::is_open(Summary_Unit));
  EXPECT_FALSE(rt::is_open(Control_File_Unit));
  EXPECT_FALSE(rt::is_open(Profile_File_Unit));
  // YC holds the total profile, background included.
  EXPECT_FLOAT_EQ(POINT_ARRAYS.YC(1, 1), Background);
  EXPECT_FLOAT_EQ(POINT_ARRAYS.YC(1001, 1), POINT_ARRAYS.Y(1001, 1));
  EXPECT_FLOAT_EQ(EXPUT_MOD.Y_MIN(1), Background);
  EXPECT_GT(EXPUT_MOD.Y_MAX(1), 300.0f);
  EXPECT_NEAR(EXPUT_MOD.R_BRAGG(1, 1), 0.0f, 1.0e-3f);

  const auto out = Lines("job.out");
  const int table = Find(out, " Pattern#  1 Phase No.:   1 Phase name: Test phase                    ");
  const int summary = Find(out, "     BRAGG R-Factors and weight fractions for Pattern #  1");
  const int parameters = Find(out, "      SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS:");
  const int dimensions = Find(out, " => Dimensions of fixed arrays in this release of Brovenix:");
  EXPECT_GE(table, 0);
  EXPECT_LT(table, summary);
  EXPECT_LT(summary, parameters);
  EXPECT_LT(parameters, dimensions);
  EXPECT_GE(Find(Lines("job.sum"), "     BRAGG R-Factors and weight fractions for Pattern #  1"), 0);

  // The block profile file and the structure-viewer file of the phase.
  const auto prf = Lines("job.prf");
  ASSERT_EQ(prf.size(), 2u * ((Points + 7) / 8) + 8u);
  EXPECT_EQ(prf[1], "3111   1.0000   0.0000");
  const auto zuv = Lines("job1.zuv");
  ASSERT_EQ(zuv.size(), 5u);
  EXPECT_EQ(zuv[4], "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ");
}

TEST_F(Output_Driver, FilesThatCannotBeOpenedEndTheRunNamingThem) {
  // The structure-viewer file, opened by the driver itself.
  JOB_NAMES.CODFIL = rt::fit("missing/job", Name_Length);
  rt::Stop stop = Stopped([] { EXPUT(16); });
  EXPECT_NE(stop.status, 0);
  EXPECT_NE(stop.text.find("missing/job1.zuv"), std::string::npos) << stop.text;

  // Files of the job-file opener: the reflection file of a profile-matching
  // phase (which has no structure file), then, without contributing phases,
  // the profile file.
  PHASE_SETTINGS.Jbt(1) = 2;
  for (const char* message : {" => Error opening file: missing/job1.hkl Unit:16",
                              " => Error opening file: missing/job.prf Unit:17"}) {
    Engine_Error_State.reset();
    stop = Stopped([] { EXPUT(16); });
    EXPECT_NE(stop.status, 0);
    EXPECT_EQ(Lines("job.log").back(), message);
    PHASE_PATTERN_PARAMETERS.Phase_Contribution(1, 1) = 0;
  }
  EXPECT_FALSE(std::filesystem::exists("missing"));
}

TEST_F(Output_Driver, BackgroundFileBeforeTheProfileIsCompleted) {
  // Ppl 3: the difference is taken before the background enters YC.
  PATTERN_SETTINGS.Ppl(1) = 3;
  EXPUT(16);
  const auto bac = Lines("job.bac");
  ASSERT_EQ(bac.size(), 1u + (Points + 9) / 10);
  EXPECT_EQ(bac[1], "       0       0       0       0       0       0       0       0       0       0");
}

TEST_F(Output_Driver, StepsNotBuiltYetStopBeforeWriting) {
  struct Case {
    const char* what;
    void (*set)();
    const char* step;
  };
  const Case cases[] = {
      {"Fourier file", [] { PATTERN_SETTINGS.Fou(1) = 1; }, "The Fourier-program reflection file"},
      {"microstructure file", [] { PATTERN_SETTINGS.Res(1) = 1; }, "The microstructure analysis file"},
      {"magnetic phase", [] { PHASE_SETTINGS.Jbt(1) = 1; }, "magnetic moments"},
      {"plot files", [] { PATTERN_SETTINGS.Prf(1) = 7; }, "The Grace project file (WRITE_AGR)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.set();
    const rt::Stop stop = Stopped([] { EXPUT(16); });
    EXPECT_NE(stop.status, 0);
    const auto log = Lines("job.log");
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find(c.step), std::string::npos) << log.back();
    EXPECT_NE(log.back().find("is not yet available in this build of Brovenix"), std::string::npos);
  }
}

}  // namespace
}  // namespace brovenix::testing
