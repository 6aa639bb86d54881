// The problem run driver and the run clock: the stamps of the listing and
// summary, the start line, the stop at a step not yet built, the elapsed
// time across midnight and the random seed.
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "engine/run/tests/run_test_support.h"
#include "runtime/clock.h"
#include "runtime/console.h"
#include "runtime/random.h"
#include "runtime/text.h"

namespace brovenix {
namespace {

using namespace std::chrono;
using testing::Golden;
using testing::Lines_Of;
using testing::Run_Folder_Test;
using testing::Stop_Status_Of;

// Runs RUN_PROBLEM and the clock routines for a job named abc at a set time. The fixture handles
// the time zone and time source itself, in SetUp and TearDown, because both are process-wide and
// would otherwise leak into later tests.
class Run_Problem : public Run_Folder_Test {
 protected:
  void SetUp() override {
    Run_Folder_Test::SetUp();
    const char* tz = std::getenv("TZ");
    // Copied into a string before setenv runs, since the pointer from getenv may no longer hold
    // the old value afterwards.
    old_tz_ = tz ? tz : "";
    // Kept apart from the text because an unset TZ and an empty one both give an empty old_tz_,
    // yet TearDown must unset the first and restore the second.
    had_tz_ = tz != nullptr;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    Set_Now(2026y / December / 17, 23h + 59min + 50s + 125ms);
    // Must follow the base SetUp, which resets JOB_NAMES. The name is blank-filled to the fixed
    // length of the field.
    JOB_NAMES.CODFIL = rt::fit("abc", Name_Length);
  }
  void TearDown() override {
    rt::set_now_source(nullptr);
    if (had_tz_)
      ::setenv("TZ", old_tz_.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
    Run_Folder_Test::TearDown();
  }
  static void Set_Now(year_month_day day, milliseconds time) {
    const system_clock::time_point t = sys_days(day) + time;
    // The lambda holds its own copy of t, as the source is called long after Set_Now has returned.
    // Each reading gives the same instant until the next Set_Now.
    rt::set_now_source([t] { return t; });
  }
  std::string old_tz_;
  bool had_tz_ = false;
};

TEST_F(Run_Problem, StampsListingAndSummaryThenStopsAtTheControlFileReader) {
  Write_File("abc.pcr", "COMM test\n");
  rt::ConsoleCapture console;
  // The run ends by throwing rt::Stop, which the helper catches, so the console text and files
  // written before the stop can still be checked.
  EXPECT_EQ(Stop_Status_Of([] { RUN_PROBLEM(0); }), 1);
  EXPECT_EQ(console.out(),
            "  \n"
            " => START Date:17/12/2026  Time => 23:59:50.125\n"
            " => Reading control file *.PCR ... abc\n"
            " => Reading the control file (READ_PCR) is not yet available in this build of Brovenix: the run stops "
            "here.\n");
  // The units are closed first so that everything written to them is in the files when they are
  // read back.
  rt::close_all_units();
  EXPECT_EQ(Read_File("abc.out"), Golden("listing_head.txt"));
  // Compared with the same golden file as the listing: up to this stop both files hold identical
  // text.
  EXPECT_EQ(Read_File("abc.sum"), Golden("listing_head.txt"));
  EXPECT_EQ(rt::trim(Run_Clock.DATE_TIME_TEXT), "    Date: 17/12/2026  Time: 23:59:50.125");
  EXPECT_EQ(Run_Clock.DATE_TIME_TEXT.size(), 70u);
}

TEST_F(Run_Problem, ControlChoiceOneReadsTheNewControlFile) {
  Write_File("abc.pcr", "COMM test\n");
  rt::ConsoleCapture console;
  EXPECT_EQ(Stop_Status_Of([] { RUN_PROBLEM(1); }), 1);
  // Choice 1 looks for abc.new, and only abc.pcr exists here. The open error is the sole console
  // line, so the run stops before the start line is written.
  EXPECT_EQ(Lines_Of(console.out()), (std::vector<std::string>{" => Error opening file: abc.new Unit: 1"}));
  // A failed open of the control file must leave no listing behind.
  EXPECT_FALSE(Exists("abc.out"));
}

TEST_F(Run_Problem, ElapsedTimeAcrossMidnightAndBelowTheResolution) {
  rt::open(Listing_Unit, {.file = "abc.out", .status = rt::Status::Replace});
  rt::open(Summary_Unit, {.file = "abc.sum", .status = rt::Status::Replace});
  // 23 blanks, then the minutes in ten characters with three decimals.
  auto minutes = [](const std::string& value) { return std::string(23 + 10 - value.size(), ' ') + value + " minutes"; };
  rt::ConsoleCapture console;
  std::string date, time;
  GET_DATE_TIME(date, time);
  EXPECT_EQ(date, "20261217  ");
  EXPECT_EQ(time, "235950.125");
  CPU_TIMER(1);
  // Moves past midnight to a smaller time of day; a plain difference of the two times of day would
  // be negative, while the expected result is 20.375 seconds.
  Set_Now(2026y / December / 18, 10s + 500ms);
  CPU_TIMER(2);
  CPU_TIMER(1);
  CPU_TIMER(2);
  CPU_TIMER(3);  // nothing
  EXPECT_EQ(Lines_Of(console.out()), (std::vector<std::string>{
                                         "  ",
                                         "  ",
                                         " =>               CPU Time:    20.375 seconds",
                                         " => " + minutes("0.340"),
                                         "  ",
                                         "  ",
                                         " =>               CPU Time:     0.000 seconds",
                                         " => " + minutes("0.000"),
                                     }));
  rt::close_all_units();
  // The files get the same figures as the console but without the " => " prefix, and their blank
  // lines differ in width.
  EXPECT_EQ(Lines_Of(Read_File("abc.out")), (std::vector<std::string>{
                                                "",
                                                " ",
                                                "              CPU Time:    20.375 seconds",
                                                minutes("0.340"),
                                                "",
                                                " ",
                                                "              CPU Time:     0.000 seconds",
                                                minutes("0.000"),
                                            }));
  EXPECT_EQ(Read_File("abc.sum"), Read_File("abc.out"));
}

TEST_F(Run_Problem, RandomSeedFromThePairOrFromTheClock) {
  auto draws = [] {
    std::vector<float> v(5);
    for (float& x : v) x = rt::random_uniform();
    return v;
  };
  const int32_t pair[2] = {12345, 678};
  INIT_RANDOM_SEED(pair);
  const auto first = draws();
  INIT_RANDOM_SEED(pair);
  EXPECT_EQ(draws(), first);
  const int32_t clock[2] = {0, 678};
  INIT_RANDOM_SEED(clock);
  const auto a = draws();
  INIT_RANDOM_SEED(clock);
  // Vectors are unequal as soon as one of the five values differs, so a chance match of single
  // draws does no harm.
  EXPECT_NE(draws(), a);
  // The generator is not among the states that the fixture resets, so the test resets it itself.
  rt::random_reset();
}

}  // namespace
}  // namespace brovenix

namespace brovenix {
namespace {

// Needs only the fresh folder and reset state; it sets no time, so its tests must not check date
// or time texts.
class Run_Problem_Errors : public testing::Run_Folder_Test {};

TEST_F(Run_Problem_Errors, InputErrorsOfTheReaderAndOfTheListingWriter) {
  auto& L = zorl::Line_Reader_State;
  L.status = 3;
  L.message_count = 2;
  // Message lines count from 1 and are 132 characters wide; the expected output shows them without
  // their trailing blanks. They carry their own " => ", whereas the title gets it added in front
  // of its leading blank, hence the two blanks there.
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
  // With true, a negative status lets the call return. The -1 expected here is the helper's value
  // for "no stop", not the reader's status, which happens to be -1 too.
  EXPECT_EQ(testing::Stop_Status_Of([] { Stop_On_Input_Errors(" Error during treating the content of the PCR file:", true); }), -1);
  EXPECT_EQ(testing::Stop_Status_Of([] { Stop_On_Input_Errors(" Error reading the PCR file:", false); }), 1);
  // The engine's error flag comes first, with its message alone.
  Engine_Error_State.set(" The IRF file: x.irf does not exist! -> Pattern#1");
  // A second capture, because the first already holds the output of the stops above.
  rt::ConsoleCapture console2;
  EXPECT_EQ(testing::Stop_Status_Of([] { Stop_On_Input_Errors(" Error reading the PCR file:", false); }), 1);
  // The reader's status is still -1 and its two messages are still stored, yet neither they nor
  // the title appear.
  EXPECT_EQ(console2.out(), " =>  The IRF file: x.irf does not exist! -> Pattern#1\n");
}

TEST_F(Run_Problem_Errors, EachProblemStartsWithoutThePatternSuffix) {
  JOB_NAMES.CODFIL = rt::fit("abc", Name_Length);
  Write_File("abc.pcr", "COMM\n");
  // Together with the name kind below, this leaves state as an earlier problem might, for
  // RUN_PROBLEM to clear.
  OPEN_JOB_FILES(Switch_Pattern_Suffix_On, 1, 1);
  JOB_NAMES.HKL_NAME_KIND = 1;
  rt::ConsoleCapture console;
  EXPECT_EQ(testing::Stop_Status_Of([] { RUN_PROBLEM(0); }), 1);
  // Both values are read after the stop, so they show that the clearing comes before the point
  // where the run ends.
  EXPECT_FALSE(Job_Files_State.PATTERN_SUFFIX_ON);
  EXPECT_EQ(JOB_NAMES.HKL_NAME_KIND, 0);
}

}  // namespace
}  // namespace brovenix
