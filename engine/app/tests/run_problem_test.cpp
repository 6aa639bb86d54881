// The problem run driver: the stamps of the listing and summary, the start
// line, the stop at a step not yet built and the input-error stops.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/app/tests/driver_test_support.h"
#include "runtime/console.h"
#include "runtime/text.h"

namespace brovenix {
namespace {

using namespace std::chrono;
using testing::Golden;
using testing::Lines_Of;
using testing::Driver_Folder_Test;
using testing::Stop_Status_Of;

class Run_Problem : public Driver_Folder_Test {
 protected:
  void SetUp() override {
    Driver_Folder_Test::SetUp();
    clock_.Set_Now(2026y / December / 17, 23h + 59min + 50s + 125ms);
    JOB_NAMES.CODFIL = rt::fit("abc", Name_Length);
  }
  testing::Fixed_Clock clock_;
};

TEST_F(Run_Problem, StampsListingAndSummaryThenStopsAtTheControlFileReader) {
  Write_File("abc.pcr", "COMM test\n");
  rt::ConsoleCapture console;
  EXPECT_EQ(Stop_Status_Of([] { RUN_PROBLEM(0); }), 1);
  EXPECT_EQ(console.out(),
            "  \n"
            " => START Date:17/12/2026  Time => 23:59:50.125\n"
            " => Reading control file *.PCR ... abc\n"
            " =>  Error reading the PCR file: abc.pcr\n"
            " =>  Error reading the PCR file: it ends before the job line\n"
            " =>  Program interrupted\n");
  rt::close_all_units();
  EXPECT_EQ(Read_File("abc.out"), Golden("listing_head.txt"));
  EXPECT_EQ(Read_File("abc.sum"), Golden("listing_head.txt"));
  EXPECT_EQ(rt::trim(Run_Clock.DATE_TIME_TEXT), "    Date: 17/12/2026  Time: 23:59:50.125");
  EXPECT_EQ(Run_Clock.DATE_TIME_TEXT.size(), 70u);
}

TEST_F(Run_Problem, ControlChoiceOneReadsTheNewControlFile) {
  Write_File("abc.pcr", "COMM test\n");
  rt::ConsoleCapture console;
  EXPECT_EQ(Stop_Status_Of([] { RUN_PROBLEM(1); }), 1);
  EXPECT_EQ(Lines_Of(console.out()), (std::vector<std::string>{" => Error opening file: abc.new Unit: 1"}));
  EXPECT_FALSE(Exists("abc.out"));
}

}  // namespace
}  // namespace brovenix

namespace brovenix {
namespace {

class Run_Problem_Errors : public testing::Driver_Folder_Test {};

TEST_F(Run_Problem_Errors, InputErrorsOfTheReaderAndOfTheListingWriter) {
  auto& L = zorl::Line_Reader_State;
  L.status = 3;
  L.message_count = 2;
  L.message_lines(1) = rt::fit(" => Please check your input file at line: 12", 132);
  L.message_lines(2) = rt::fit(" => Integer expected", 132);
  rt::ConsoleCapture console;
  EXPECT_EQ(testing::Stop_Status_Of([] { Stop_On_Input_Errors(" Error reading the PCR file:", false); }), 1);
  EXPECT_EQ(console.out(),
            " =>  Error reading the PCR file:\n"
            " => Please check your input file at line: 12\n"
            " => Integer expected\n"
            " =>  Program interrupted\n");
  // A negative status (end of file) stops after the reader only.
  L.status = -1;
  EXPECT_EQ(testing::Stop_Status_Of([] { Stop_On_Input_Errors(" Error during treating the content of the PCR file:", true); }), -1);
  EXPECT_EQ(testing::Stop_Status_Of([] { Stop_On_Input_Errors(" Error reading the PCR file:", false); }), 1);
  // The engine's error flag comes first, with its message alone.
  Engine_Error_State.set(" The IRF file: x.irf does not exist! -> Pattern#1");
  rt::ConsoleCapture console2;
  EXPECT_EQ(testing::Stop_Status_Of([] { Stop_On_Input_Errors(" Error reading the PCR file:", false); }), 1);
  EXPECT_EQ(console2.out(), " =>  The IRF file: x.irf does not exist! -> Pattern#1\n");
}

TEST_F(Run_Problem_Errors, EachProblemStartsWithoutThePatternSuffix) {
  JOB_NAMES.CODFIL = rt::fit("abc", Name_Length);
  Write_File("abc.pcr", "COMM\n");
  OPEN_JOB_FILES(Switch_Pattern_Suffix_On, 1, 1);
  JOB_NAMES.HKL_NAME_KIND = 1;
  rt::ConsoleCapture console;
  EXPECT_EQ(testing::Stop_Status_Of([] { RUN_PROBLEM(0); }), 1);
  EXPECT_FALSE(Job_Files_State.PATTERN_SUFFIX_ON);
  EXPECT_EQ(JOB_NAMES.HKL_NAME_KIND, 0);
}

// An extinction warning of an earlier problem of a sequential run is neither
// repeated by the cycles of the next problem nor at its end.
TEST_F(Run_Problem_Errors, EachProblemStartsWithoutAnEarlierExtinctionWarning) {
  JOB_NAMES.CODFIL = rt::fit("abc", Name_Length);
  Write_File("abc.pcr", "COMM\n");
  EXTINCTION_WARNING.flag = true;
  EXTINCTION_WARNING.text = rt::fit(" ----> WARNING!: Extinction correction fixed to 1.0 for reflection: ", 120);
  rt::ConsoleCapture console;
  EXPECT_EQ(testing::Stop_Status_Of([] { RUN_PROBLEM(0); }), 1);
  EXPECT_FALSE(EXTINCTION_WARNING.flag);
  EXPECT_EQ(console.out().find("WARNING!"), std::string::npos);
}

// A later problem of the same run (the continue question's "another job")
// lists the X-ray geometry and the low-angle scale factor only when its own
// pattern is an X-ray pattern: the X-ray flag of an earlier problem is gone.
TEST_F(Run_Problem_Errors, EachProblemStartsWithNoPatternFlaggedXray) {
  std::ifstream in(std::string(MORVELAN_SOURCE_DIR) + "/engine/input/tests/fixtures/single_pattern.pcr");
  std::string pcr((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(pcr.empty());
  // Sent0 5 degrees on the cycle line; the job type is the job line's first item.
  const std::string cycle = "120.0000   0.000   0.000";
  ASSERT_NE(pcr.find(cycle), std::string::npos);
  pcr.replace(pcr.find(cycle), cycle.size(), "120.0000   0.000   5.000");
  const std::string job_line = "\n   0   7   1   3";
  ASSERT_NE(pcr.find(job_line), std::string::npos);
  const std::string geometry = "    Bragg-Brentano(X-rays) or Debye-Scherrer geometry(Neutrons)";
  const std::string low_angle = " => Low angle scale factor multiplied by sin(theta)/sin(t0), where t0=    5.00";
  struct Case {
    const char* job;
    bool xray;
  } cases[] = {{"0", true}, {"1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.job);
    std::string text = pcr;
    text.replace(text.find(job_line), job_line.size(), std::string("\n   ") + c.job + "   7   1   3");
    Write_File("abc.pcr", text);
    Write_File("abc.dat", "not a pattern\n");  // the run stops at the data, after the conditions
    JOB_NAMES.CODFIL = rt::fit("abc", Name_Length);
    JOB_NAMES.DATA_FILE(1) = rt::fit("abc", Name_Length);
    rt::ConsoleCapture console;
    EXPECT_NE(testing::Stop_Status_Of([] { RUN_PROBLEM(0); }), 0);
    rt::close_all_units();
    const std::vector<std::string> listing = testing::Lines_Of(Read_File("abc.out"));
    ASSERT_NE(std::find(listing.begin(), listing.end(), " ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  1"), listing.end());
    EXPECT_EQ(std::find(listing.begin(), listing.end(), geometry) != listing.end(), c.xray);
    EXPECT_EQ(std::find(listing.begin(), listing.end(), low_angle) != listing.end(), c.xray);
  }
}

}  // namespace
}  // namespace brovenix
