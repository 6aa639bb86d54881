// The run clock: the date and time texts, the elapsed time across midnight
// and below the clock's resolution, and the random seed.
#include "engine/run/tests/run_test_support.h"
#include "runtime/console.h"
#include "runtime/random.h"
#include "runtime/text.h"

namespace brovenix {
namespace {

using namespace std::chrono;
using testing::Lines_Of;

// clock_ switches the process to UTC when the fixture is built, and its destructor restores the
// zone and drops the set time, so the expected texts can be exact on any machine.
class Run_Clock_Test : public testing::Run_Folder_Test {
 protected:
  void SetUp() override {
    Run_Folder_Test::SetUp();
    // Set after the base SetUp, which resets Run_Clock. The time lies 9.875 s before midnight, so
    // a reading shortly after falls on the next day.
    clock_.Set_Now(2026y / December / 17, 23h + 59min + 50s + 125ms);
  }
  testing::Fixed_Clock clock_;
};

TEST_F(Run_Clock_Test, ElapsedTimeAcrossMidnightAndBelowTheResolution) {
  rt::open(Listing_Unit, {.file = "abc.out", .status = rt::Status::Replace});
  rt::open(Summary_Unit, {.file = "abc.sum", .status = rt::Status::Replace});
  // 23 blanks, then the minutes in ten characters with three decimals.
  auto minutes = [](const std::string& value) { return std::string(23 + 10 - value.size(), ' ') + value + " minutes"; };
  rt::ConsoleCapture console;
  std::string date, time;
  GET_DATE_TIME(date, time);
  EXPECT_EQ(date, "20261217  ");
  EXPECT_EQ(time, "235950.125");
  // The trim takes off the trailing blanks only: the four leading ones belong to the text, whose
  // stored width stays 70.
  EXPECT_EQ(rt::trim(Run_Clock.DATE_TIME_TEXT), "    Date: 17/12/2026  Time: 23:59:50.125");
  EXPECT_EQ(Run_Clock.DATE_TIME_TEXT.size(), 70u);
  CPU_TIMER(1);
  // From 23:59:50.125 to 00:00:10.500 is 9.875 + 10.5 = 20.375 seconds; divided by 60 that is
  // 0.3396 minutes, written as 0.340.
  clock_.Set_Now(2026y / December / 18, 10s + 500ms);
  CPU_TIMER(2);
  // This second pair starts afresh with the clock unmoved, so it must give 0.000 and not the
  // earlier 20.375 again.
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

TEST_F(Run_Clock_Test, RandomSeedFromThePairOrFromTheClock) {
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
  // A first number of 0 asks for a seed that is not repeatable. The set time does not move between
  // the two calls, so the draws must differ without its help.
  EXPECT_NE(draws(), a);
  rt::random_reset();
}

}  // namespace
}  // namespace brovenix
