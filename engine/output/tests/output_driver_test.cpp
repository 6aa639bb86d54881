// EXPUT on a small refined problem: the order of its listing blocks, the
// total calculated profile, the files of the pattern and the phase, and the
// stops: a file that cannot be opened names itself and ends the run
// non-zero. On the NaCl job: the new control file, held until the results
// are judged, and what a stopped write or a stopped problem leaves of it.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <ostream>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/input/control_file_reader.h"
#include "engine/input/control_file_writer.h"
#include "engine/run/run_mode.h"
#include "engine/structure_factors/scattering_tables.h"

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

TEST_F(Output_Driver, TwoPatternsGetFilesOfTheirOwn) {
  Reset_Output_Problem();
  Small_Problem(2);
  OPEN_JOB_FILES(Switch_Pattern_Suffix_On, 1, 1);
  PATTERN_SETTINGS.Hkl(1) = PATTERN_SETTINGS.Hkl(2) = 5;
  PATTERN_SETTINGS.Prf(2) = 3;
  POINT_ARRAYS.Y(1001, 2) += 50.0f;  // pattern 2 observes more at the peak
  EXPUT(16);
  for (const char* name : {"job_1.prf", "job_2.prf", "job_1.hkl", "job_2.hkl", "job1.zuv"})
    EXPECT_TRUE(std::filesystem::exists(name)) << name;
  EXPECT_EQ(Lines("job_1.prf")[1], "3111   1.0000   0.0000");  // block layout
  EXPECT_EQ(Lines("job_2.prf")[3].substr(0, 7), " 2Theta");   // tab layout
  EXPECT_EQ(Lines("job_2.hkl")[0].substr(0, 12), " Pattern#  2");
  EXPECT_NEAR(EXPUT_MOD.R_BRAGG(1, 1), 0.0f, 1.0e-3f);
  EXPECT_GT(EXPUT_MOD.R_BRAGG(2, 1), 0.1f);
  const auto out = Lines("job.out");
  EXPECT_TRUE(Has_Line(out, "     BRAGG R-Factors and weight fractions for Pattern #  2"));
  EXPECT_FALSE(rt::is_open(Reflection_File_Unit));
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

// An annealing run on profile points writes its profile file even with Prf 0:
// the points and the run's reflections, the intensity bound from the points.
TEST_F(Output_Driver, AnnealingRunOnProfilePointsWritesItsProfileFile) {
  PATTERN_SETTINGS.Prf(1) = 0;
  PATTERN_SETTINGS.Ipr(1) = -2;
  PATTERN_SETTINGS.Cry = 3;
  auto& P = POINT_ARRAYS;
  P.PROFILE_POINTS.allocate(1);
  P.NPROFILE_POINTS = 1;
  P.PROFILE_POINTS(1).Pos = 20.0f, P.PROFILE_POINTS(1).Yobs = 40.0f, P.PROFILE_POINTS(1).Ycalc = 30.0f;
  P.PROFILE_POINTS(1).Bck = 10.0f;
  EXPUT(16);
  EXPECT_EQ(PATTERN_SETTINGS.Prf(1), 3);
  const auto prf = Lines("job.prf");
  ASSERT_GE(prf.size(), 5u);
  // bound 50: scale 1, difference offset 12.5
  EXPECT_NE(std::find(prf.begin(), prf.end(), "     20.0000\t 50.0000\t 40.0000\t -2.5000\t 10.0000"), prf.end());
}

// The annealing profile file ends the pattern loop: a second pattern gets no
// files of its own, and the first no column plot after its profile file.
TEST_F(Output_Driver, AnnealingProfileFileEndsThePatternLoop) {
  Reset_Output_Problem();
  Small_Problem(2);
  OPEN_JOB_FILES(Switch_Pattern_Suffix_On, 1, 1);
  for (int32_t p = 1; p <= 2; ++p) PATTERN_SETTINGS.Prf(p) = 0, PATTERN_SETTINGS.Ipr(p) = -2, PATTERN_SETTINGS.Hkl(p) = 5;
  PATTERN_SETTINGS.Cry = 3;
  auto& P = POINT_ARRAYS;
  P.PROFILE_POINTS.allocate(1);
  P.NPROFILE_POINTS = 1;
  P.PROFILE_POINTS(1).Pos = 20.0f, P.PROFILE_POINTS(1).Yobs = 40.0f;
  EXPUT(16);
  EXPECT_TRUE(std::filesystem::exists("job_1.prf"));
  EXPECT_TRUE(std::filesystem::exists("job_1.hkl"));
  EXPECT_FALSE(std::filesystem::exists("job_2.prf"));
  EXPECT_FALSE(std::filesystem::exists("job_2.hkl"));
}

// A phase of integrated intensities gets the phase head of its reflection
// listing before its reflections, as a profile phase does.
TEST_F(Output_Driver, IntegratedIntensityPhaseListingHasItsPhaseHead) {
  PHASE_PATTERN_PARAMETERS.Irf(1, 1) = 4;
  PATTERN_SETTINGS.Cry = 1;
  EXPUT(16);
  const auto out = Lines("job.out");
  const auto head = std::find(out.begin(), out.end(), " Pattern#  1 Phase No.:   1 Phase name: Test phase                    ");
  ASSERT_NE(head, out.end());
  EXPECT_EQ(head[-1], " " + std::string(110, '-'));
  const auto banner = std::find(out.begin(), out.end(), "     R-Factors and Chi2 for Integrated Intensity Pattern #  1");
  ASSERT_NE(banner, out.end());
  EXPECT_LT(head, banner);
}

}  // namespace
}  // namespace brovenix::testing

namespace brovenix::testing {
namespace {

// The NaCl example read and listed in-process (no cycle): the new control
// file follows the chi-square rule.
class Nacl_Control_File : public Output_Test {
 protected:
  void SetUp() override {
    Output_Test::SetUp();
    Reset_Output_Problem();
    SCATT_TABLES.reset();
    const std::filesystem::path example = std::filesystem::path(MORVELAN_SOURCE_DIR) / "examples" / "nacl";
    for (const char* f : {"nacl.pcr", "nacl.dat"}) std::filesystem::copy_file(example / f, f);
    Read_Job_Control_File("nacl");
    original_ = Read("nacl.pcr");
  }
  static std::string Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string original_;
};

TEST_F(Nacl_Control_File, FinalChiSquareAtLeastOnePointTwoTimesTheInitialGoesToNew) {
  REFINEMENT_CYCLE_STATE.Initial_Chi2 = 10.0f;
  REFINEMENT_CYCLE_STATE.Current_Chi2 = 1.2f * 10.0f;  // equality goes to .new
  EXPUT(16);
  EXPECT_EQ(Read("nacl.pcr"), original_);
  EXPECT_TRUE(std::filesystem::exists("nacl.new"));
  EXPECT_EQ(PATTERN_SETTINGS.Pcr, 2);
  const auto log = Lines("nacl.log");
  const int warning = Find(log, " =>  W A R N I N G!");
  ASSERT_GE(warning, 0);
  EXPECT_EQ(log[static_cast<size_t>(warning) + 1],
            " =>  Current parameters not saved to the current PCR file: final(Chi2) > 1.2*initial(Chi2)");
  EXPECT_EQ(log[static_cast<size_t>(warning) + 2], " =>  Current parameters are saved in a file of extension NEW");
  EXPECT_NE(Read("nacl.new").find("! Current global Chi2 (Bragg contrib.) =      12.00"), std::string::npos);
  EXPECT_FALSE(rt::is_open(Control_File_Unit));
}

TEST_F(Nacl_Control_File, ALowerFinalChiSquareRewritesTheControlFile) {
  REFINEMENT_CYCLE_STATE.Initial_Chi2 = 10.0f;
  REFINEMENT_CYCLE_STATE.Current_Chi2 = std::nextafter(12.0f, 0.0f);
  EXPUT(16);
  EXPECT_FALSE(std::filesystem::exists("nacl.new"));
  EXPECT_NE(Read("nacl.pcr").find("! Current global Chi2 (Bragg contrib.) =      12.00"), std::string::npos);
  EXPECT_EQ(Find(Lines("nacl.log"), " =>  W A R N I N G!"), -1);
}

TEST_F(Nacl_Control_File, SequentialModeAlwaysRewritesTheControlFile) {
  Run_Mode.SEQ_MODE = 1;
  REFINEMENT_CYCLE_STATE.Initial_Chi2 = 10.0f;
  REFINEMENT_CYCLE_STATE.Current_Chi2 = 50.0f;
  EXPUT(16);
  EXPECT_FALSE(std::filesystem::exists("nacl.new"));
  EXPECT_NE(Read("nacl.pcr"), original_);
}

// A new control file that cannot be made while the driver holds it (its
// scratch file's temporary folder missing, named as such) stops the run
// with the control file as it was, and leaves the writer holding nothing: its next write, a later
// problem's or a call of its own, writes at once.
TEST_F(Nacl_Control_File, AWriteStoppedWhileHeldLeavesTheWriterNotHolding) {
  REFINEMENT_CYCLE_STATE.Initial_Chi2 = 10.0f;
  REFINEMENT_CYCLE_STATE.Current_Chi2 = 5.0f;
  const char* tmp = std::getenv("TMPDIR");
  const std::string saved = tmp ? tmp : "";
  setenv("TMPDIR", "no_such_folder", 1);
  const rt::Stop stop = Stopped([] { EXPUT(16); });
  if (tmp) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
  EXPECT_NE(stop.status, 0);
  const auto log = Lines("nacl.log");
  EXPECT_TRUE(Has_Line(log, " => The temporary folder no_such_folder (TMPDIR) cannot be used: No such file or directory"));
  EXPECT_EQ(Read("nacl.pcr"), original_);
  EXPECT_FALSE(CONTROL_FILE_WRITER.Hold);
  EXPECT_FALSE(CONTROL_FILE_WRITER.Held);
  WRITE_PCR();
  EXPECT_FALSE(CONTROL_FILE_WRITER.Held);
  EXPECT_NE(Read("nacl.pcr"), original_);
  EXPECT_EQ(CONTROL_FILE_WRITER.Written_File, "nacl.pcr");
}

// A problem of a series that stops after the writer held its new text (here
// at the structure-viewer file, a folder in its place) leaves its control
// file as it was; the next problem, which writes no control file (Pcr 0),
// never writes that text either, when its results are taken.
TEST_F(Nacl_Control_File, ATextHeldByAProblemThatStoppedIsNeverWrittenByTheNext) {
  REFINEMENT_CYCLE_STATE.Initial_Chi2 = 10.0f;
  REFINEMENT_CYCLE_STATE.Current_Chi2 = 5.0f;
  std::filesystem::create_directory("nacl1.zuv");
  const rt::Stop stop = Stopped([] { EXPUT(16); });
  EXPECT_NE(stop.text.find("nacl1.zuv"), std::string::npos) << stop.text;
  EXPECT_EQ(Read("nacl.pcr"), original_);
  ASSERT_TRUE(CONTROL_FILE_WRITER.Held) << "the stop came before the writer held the new text";
  std::filesystem::remove("nacl1.zuv");
  Engine_Error_State.reset();
  PATTERN_SETTINGS.Pcr = 0;
  EXPUT(16);
  EXPECT_FALSE(Run_Mode.ABNORMAL_END);
  EXPECT_TRUE(std::filesystem::exists("nacl1.zuv"));  // the second problem's results were written
  EXPECT_EQ(Read("nacl.pcr"), original_);
  EXPECT_FALSE(std::filesystem::exists("nacl.new"));
}

// The verdict on the results comes before the new control file: a result
// that is no number, a refined value beyond the range the control file is
// read with, or an ATZ beyond it ends the run abnormally, naming the value,
// with the control file as it was and no <code>.new (also when the
// chi-square rule would have sent the values there).
struct Verdict_Case {
  const char* what;
  std::function<void()> damage;
  std::string named;  // "" for the job as read, whose results are taken
};
void PrintTo(const Verdict_Case& c, std::ostream* os) { *os << c.what; }

class Nacl_Verdict : public Nacl_Control_File, public ::testing::WithParamInterface<Verdict_Case> {};

TEST_P(Nacl_Verdict, ResultsThatCannotBeTakenLeaveTheControlFileAsItWas) {
  const Verdict_Case& c = GetParam();
  ASSERT_GE(RUN_ARRAYS.N_Refined, 2);
  ASSERT_NE(PATTERN_SETTINGS.PATTERN_PAR_NUM(1, 1), 0);  // the zero is refined
  REFINEMENT_CYCLE_STATE.Initial_Chi2 = 10.0f;
  REFINEMENT_CYCLE_STATE.Current_Chi2 = 5.0f;
  if (c.damage) c.damage();
  EXPUT(16);
  EXPECT_FALSE(rt::is_open(Control_File_Unit));
  if (c.named.empty()) {
    EXPECT_FALSE(Run_Mode.ABNORMAL_END);
    EXPECT_NE(Read("nacl.pcr"), original_);
    return;
  }
  EXPECT_TRUE(Run_Mode.ABNORMAL_END);
  EXPECT_EQ(Read("nacl.pcr"), original_);
  EXPECT_FALSE(std::filesystem::exists("nacl.new"));
  const auto holds = [](const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  };
  const auto log = Lines("nacl.log");
  EXPECT_TRUE(holds(log, c.named)) << c.named;
  EXPECT_TRUE(holds(log, " => WARNING: Abnormal end: the results cannot be taken"));
  EXPECT_TRUE(holds(Lines("nacl.out"), c.named));
}

INSTANTIATE_TEST_SUITE_P(
    Values, Nacl_Verdict,
    ::testing::Values(
        Verdict_Case{"AsRead", nullptr, ""},
        Verdict_Case{"RefinedValueThatIsNoNumber",
                     [] { REFINED_PARAMETER_ARRAYS.VALX(1) = std::numeric_limits<float>::quiet_NaN(); },
                     "The results hold a value that is not finite: parameter 1 ("},
        Verdict_Case{"InfiniteStandardDeviation",
                     [] { REFINED_PARAMETER_ARRAYS.SVALX(2) = std::numeric_limits<float>::infinity(); },
                     "The results hold a value that is not finite: the standard deviation of parameter 2 ("},
        Verdict_Case{"RefinedZeroBeyondItsRange", [] { PATTERN_SETTINGS.PATTERN_PARAMS(1, 1) = -3.0e9f; },
                     "The Zero -0.300000E+10 of pattern 1 (refined) lies outside -1E6 to 1E6:"},
        Verdict_Case{"RefinedZeroBeyondItsRangeWithValuesBoundForNew",
                     [] {
                       PATTERN_SETTINGS.PATTERN_PARAMS(1, 1) = -3.0e9f;
                       REFINEMENT_CYCLE_STATE.Current_Chi2 = 50.0f;
                     },
                     "of pattern 1 (refined) lies outside -1E6 to 1E6:"},
        Verdict_Case{"RefinedPropagationVectorBeyondItsRange",
                     [] {
                       PHASE_SETTINGS.Nvk(1) = 1;
                       PHASE_SETTINGS.PVK(3, 1, 1) = 12.0f;
                       PHASE_SETTINGS.PVK_PARNUM(3, 1, 1) = 1;
                     },
                     "The Kz 12.0000 of propagation vector 1 of phase 1 (refined) lies outside -10 to 10:"},
        Verdict_Case{"AtzBeyondItsRange",
                     [] {
                       WRITE_OUT_MOD.ATZ_GIVEN(1) = true;
                       PHASE_SETTINGS.ATZ(1) = 1.0e13f;
                     },
                     "The ATZ 0.100000E+14 of phase 1 lies outside -1E12 to 1E12:"}),
    [](const ::testing::TestParamInfo<Verdict_Case>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace brovenix::testing
