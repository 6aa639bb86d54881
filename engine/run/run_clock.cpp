// The run clock, the date and time stamps and the random seed.
#include "engine/run/run_clock.h"

#include <chrono>

#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "runtime/clock.h"
#include "runtime/format.h"
#include "runtime/random.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

// Counts days from 1970-01-01, so the difference of two results is the number of midnights between
// the dates, whatever month or year ends lie between: 1 March 2024 minus 28 February 2024 gives 2.
// The month must be 1 to 12.
int64_t days_from_civil(int32_t y, int32_t m, int32_t d) {
  using namespace std::chrono;
  return sys_days(year_month_day(year(y), month(static_cast<unsigned>(m)), day(static_cast<unsigned>(d))))
      .time_since_epoch()
      .count();
}

}  // namespace

// Positions count from 1 and include both ends: "20240315" becomes "15/03/2024".
std::string Day_Month_Year(const std::string& date) {
  return rt::sub(date, 7, 8) + "/" + rt::sub(date, 5, 6) + "/" + rt::sub(date, 1, 4);
}

std::string Hours_Minutes_Seconds(const std::string& time) {
  return rt::sub(time, 1, 2) + ":" + rt::sub(time, 3, 4) + ":" + rt::sub(time, 5, 10);
}

void GET_DATE_TIME(std::string& date, std::string& time) {
  const rt::DateTime now = rt::date_and_time();
  date = rt::fit(now.date(), 10);
  time = rt::fit(now.time(), 10);
  // CPU_TIMER(2) takes its start date from these values, so a call made while the clock runs moves
  // that date.
  Run_Clock.DATE_TIME_VALUES = now.values();
  Run_Clock.DATE_TIME_TEXT =
      rt::fit("    Date: " + Day_Month_Year(date) + "  Time: " + Hours_Minutes_Seconds(time), 70);
}

void CPU_TIMER(int32_t mode) {
  auto& C = Run_Clock;
  if (mode == 1) {
    const rt::ClockCount clock = rt::system_clock();
    C.RUN_CLOCK[0] = clock.count;
    C.RUN_CLOCK[1] = clock.rate;
    return;
  }
  if (mode != 2) return;
  // Copied before the new reading overwrites the store; otherwise the day difference would be 0 in
  // every run.
  const auto start = C.DATE_TIME_VALUES;
  const rt::DateTime now = rt::date_and_time();
  C.DATE_TIME_VALUES = now.values();
  C.RUN_CLOCK[2] = rt::system_clock().count;
  // The clock restarts each day: one day's seconds for every midnight passed
  // since the start date of the run.
  const int64_t days = start[0] > 0 ? days_from_civil(now.year, now.month, now.day) -
                                          days_from_civil(start[0], start[1], start[2])
                                    : 0;
  // A rate below 2 counts as 1, which also keeps a zero rate out of the division.
  const float rate = C.RUN_CLOCK[1] < 2 ? 1.0f : static_cast<float>(C.RUN_CLOCK[1]);
  // With 1000 counts per second, a start at 86390000 and an end at 5000 on the next day give
  // -86385 + 86400 = 15 seconds.
  const float seconds =
      static_cast<float>(C.RUN_CLOCK[2] - C.RUN_CLOCK[0]) / rate + 86400.0f * static_cast<float>(days);
  const std::string seconds_line = rt::write_string("(A,F10.3,A)", "              CPU Time:", seconds, " seconds");
  WRITE_MESSAGE(" ");
  WRITE_MESSAGE(" ");
  WRITE_MESSAGE(seconds_line);
  for (int unit : {Listing_Unit, Summary_Unit}) {
    rt::write_line(unit, "");
    rt::write_line(unit, " ");
    rt::write_line(unit, seconds_line);
  }
  // The 23 blanks match the width of the "CPU Time:" label, so both figures line up.
  const std::string minutes_line = rt::write_string("(A,F10.3,A)", std::string(23, ' '), seconds / 60.0f, " minutes");
  WRITE_MESSAGE(minutes_line);
  for (int unit : {Listing_Unit, Summary_Unit}) rt::write_line(unit, minutes_line);
}

void INIT_RANDOM_SEED(std::span<const int32_t> seed) {
  // The emptiness test must come before seed[0] is read. A single nonzero element is not enough:
  // {5} seeds from the clock, {5, 7} seeds the generator with both.
  if (!seed.empty() && seed[0] != 0 && seed.size() >= 2)
    rt::random_seed_put(seed.first(2));
  else
    rt::random_seed_from_clock();
}

}  // namespace brovenix
