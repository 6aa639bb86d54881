// The console error reporter and the date-and-time line, against texts
// written from the system's own words.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "crystlib/scattering/zorl_console_messages.h"
#include "runtime/clock.h"
#include "runtime/console.h"
#include "runtime/stop.h"
#include "runtime/units.h"

namespace {

using namespace zorl;

// Reads the whole golden file through its stream buffer, line ends included, so comparisons are
// exact to the last newline. A file that cannot be opened is recorded as a failure under its name,
// but the function still returns.
std::string golden(const std::string& name) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/" + name);
  EXPECT_TRUE(in) << name;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(WriteErrorMessage, NonFatalOnTheConsole) {
  // One capture spans both calls, so the golden text must be followed directly by the line of the
  // second call.
  rt::ConsoleCapture console;
  Write_Error_Message("Unknown ion MZZ3   ", std::nullopt, "Jl_Form_Factors");
  Write_Error_Message("only the message");
  EXPECT_EQ(console.out(), golden("error_message_with_routine.txt") + " => Message Error: only the message\n");
}

TEST(WriteErrorMessage, FatalAsksForEnterAndStops) {
  // The newline stands in for the Enter key, so the fatal path can read its answer without a
  // keyboard.
  rt::ConsoleCapture console("\n");
  try {
    Write_Error_Message("Density grid too small", std::nullopt, std::nullopt, 3);
    FAIL() << "the run should have ended";
  } catch (const rt::Stop& stop) {
    EXPECT_NE(stop.status, 0);
  }
  // Compared after the catch, so the text must be complete before the Stop is thrown.
  EXPECT_EQ(console.out(), golden("error_message_fatal.txt"));
  // An even flag is not fatal.
  rt::ConsoleCapture quiet;
  EXPECT_NO_THROW(Write_Error_Message("not fatal", std::nullopt, std::nullopt, 2));
  EXPECT_EQ(quiet.out(), " => Message Error: not fatal\n");
}

TEST(WriteErrorMessage, ToAFileUnit) {
  const std::string path = ::testing::TempDir() + "error_message_unit.txt";
  // Replace discards what an earlier run left at this path; the exact comparison below would
  // otherwise see old lines.
  rt::open(17, {.file = path, .status = rt::Status::Replace});
  Write_Error_Message("Bad cell", 17, "Set_Cell");
  // Closing the unit comes before reading, so that buffered output has reached the file.
  rt::close(17);
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), " => Error in Subroutine: Set_Cell\n => Message Error: Bad cell\n");
}

TEST(WriteDateTime, LineAndTexts) {
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 2;  // March
  local.tm_mday = 7;
  local.tm_hour = 9;
  local.tm_min = 5;
  local.tm_sec = 3;
  // A negative flag lets mktime decide whether daylight saving applies, so the hour reads 09 again
  // in local time.
  local.tm_isdst = -1;
  const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local)) + std::chrono::milliseconds(42);
  // Fixes the clock for the whole process; the empty source set at the end undoes this for later
  // tests.
  rt::set_now_source([when] { return when; });
  std::string line;
  {
    rt::ConsoleCapture console;
    Write_Date_Time(6);
    line = console.out();
  }
  EXPECT_EQ(line, " => Date: 07/03/2026  Time: 09:05:03.042\n");
  // The full text has 40 characters. A 30-character string cuts it after the hour, and a
  // 180-character one gains 140 blanks; the x filling would show any position left unwritten.
  std::string text30(30, 'x'), text180(180, 'x'), text40(40, 'x');
  Write_Date_Time(std::nullopt, &text30);
  Write_Date_Time(std::nullopt, &text180);
  Write_Date_Time(std::nullopt, &text40);
  EXPECT_EQ(text40, "#   Date: 07/03/2026  Time: 09:05:03.042");
  EXPECT_EQ(text30, "#   Date: 07/03/2026  Time: 09");
  EXPECT_EQ(text180, text40 + std::string(140, ' '));
  rt::set_now_source({});
}

}  // namespace
