// The problem run driver and the run clock.
#include "engine/run/run_problem.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "crystlib/text/zorl_text_utilities.h"
#include "engine/annealing/structure_search.h"
#include "engine/input/control_file_reader.h"
#include "engine/input/data_input.h"
#include "engine/listing/listing_writer.h"
#include "engine/output/output_driver.h"
#include "engine/refinement/refinement_cycle.h"
#include "engine/run/banner.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/run_arrays.h"
#include "runtime/clock.h"
#include "runtime/format.h"
#include "runtime/random.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

// Both the listing and the summary receive the run's stamps.
void write_listing_and_summary(std::string_view line) {
  rt::write_line(Listing_Unit, line);
  rt::write_line(Summary_Unit, line);
}

void stop_on_engine_error() {
  if (Engine_Error_State.flag) STOP_MESSAGE(Engine_Error_State.message, 1);
}

// "dd/mm/yyyy" and "hh:mm:ss.sss" from the date and time texts.
std::string day_month_year(const std::string& date) {
  // Cuts by position, counted from 1, so the text needs its eight digits in front; trailing blanks
  // do no harm.
  return rt::sub(date, 7, 8) + "/" + rt::sub(date, 5, 6) + "/" + rt::sub(date, 1, 4);
}
std::string hours_minutes_seconds(const std::string& time) {
  return rt::sub(time, 1, 2) + ":" + rt::sub(time, 3, 4) + ":" + rt::sub(time, 5, 10);
}

// A serial day number makes dates subtractable: 1 January 2025 minus 31 December 2024 gives 1,
// which CPU_TIMER turns into 86400 seconds.
int64_t days_from_civil(int32_t y, int32_t m, int32_t d) {
  using namespace std::chrono;
  return sys_days(year_month_day(year(y), month(static_cast<unsigned>(m)), day(static_cast<unsigned>(d))))
      .time_since_epoch()
      .count();
}

}  // namespace

void Stop_On_Input_Errors(std::string_view heading, bool positive_status_only) {
  // The engine's own error comes first: when its flag is on, its message ends the run and the line
  // reader's messages are not shown.
  stop_on_engine_error();
  const auto& L = zorl::Line_Reader_State;
  // A status of -1 stops the run after the control-file reader (flag false) but passes after the
  // listing writer (flag true); 0 passes in both cases.
  if (positive_status_only ? L.status <= 0 : L.status == 0) return;
  WRITE_MESSAGE(heading);
  // The count is held between 0 and the capacity of the message store, so the loop stays within
  // it; with no messages only the heading and the closing line appear.
  const int n = std::clamp(L.message_count, 0, static_cast<int32_t>(zorl::Line_Reader_State_Type::max_messages));
  for (int k = 1; k <= n; ++k) WRITE_MESSAGE(L.message_lines(k));
  STOP_MESSAGE(" Program interrupted", 1);
}

void GET_DATE_TIME(std::string& date, std::string& time) {
  const rt::DateTime now = rt::date_and_time();
  date = rt::fit(now.date(), 10);
  time = rt::fit(now.time(), 10);
  // Besides feeding the stamp, this records the date from which CPU_TIMER(2) counts midnights.
  Run_Clock.DATE_TIME_VALUES = now.values();
  Run_Clock.DATE_TIME_TEXT =
      rt::fit("    Date: " + day_month_year(date) + "  Time: " + hours_minutes_seconds(time), 70);
}

void CPU_TIMER(int32_t mode) {
  auto& C = Run_Clock;
  // Starting stores the count and its rate but no date; the date comes from the GET_DATE_TIME call
  // that follows in RUN_PROBLEM.
  if (mode == 1) {
    const rt::ClockCount clock = rt::system_clock();
    C.RUN_CLOCK[0] = clock.count;
    C.RUN_CLOCK[1] = clock.rate;
    return;
  }
  if (mode != 2) return;
  // This has to be a copy, since the store receives the finish reading two lines below. A year of
  // 0 means that no start date was recorded, and then no days are added.
  const auto start = C.DATE_TIME_VALUES;
  const rt::DateTime now = rt::date_and_time();
  C.DATE_TIME_VALUES = now.values();
  C.RUN_CLOCK[2] = rt::system_clock().count;
  // The clock restarts each day: one day's seconds for every midnight passed
  // since the start date of the run.
  const int64_t days = start[0] > 0 ? days_from_civil(now.year, now.month, now.day) -
                                          days_from_civil(start[0], start[1], start[2])
                                    : 0;
  const float rate = C.RUN_CLOCK[1] < 2 ? 1.0f : static_cast<float>(C.RUN_CLOCK[1]);
  // The count difference turns negative when the clock has restarted, and the added days make up
  // for it: -86300 seconds over one midnight becomes 100. The result is elapsed time, not
  // processor time.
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
  const std::string minutes_line = rt::write_string("(A,F10.3,A)", std::string(23, ' '), seconds / 60.0f, " minutes");
  WRITE_MESSAGE(minutes_line);
  write_listing_and_summary(minutes_line);
}

void INIT_RANDOM_SEED(std::span<const int32_t> seed) {
  // Falls back to the clock for an empty span, a zero first element or fewer than two elements;
  // the second element may be 0.
  if (!seed.empty() && seed[0] != 0 && seed.size() >= 2)
    rt::random_seed_put(seed.first(2));
  else
    rt::random_seed_from_clock();
}

void Run_One_Problem(int32_t control_choice) {
  if (Problem_Run_Stand_In)
    Problem_Run_Stand_In(control_choice);
  else
    RUN_PROBLEM(control_choice);
}

void RUN_PROBLEM(int32_t control_choice) {
  // Each problem starts without the pattern suffix and with the first name
  // family of reflection files: a single-pattern problem run after a
  // multi-pattern one in the same process gets its own names.
  Job_Files_State.PATTERN_SUFFIX_ON = false;
  JOB_NAMES.HKL_NAME_KIND = 0;
  // Started before the files are opened, so the reported time includes opening and reading them.
  CPU_TIMER(1);
  OPEN_JOB_FILES(control_choice == 1 ? Open_New_Control_File : Open_Control_File, 1, 1);
  stop_on_engine_error();
  OPEN_JOB_FILES(Open_Listing_And_Summary, 1, 1);
  // Checked before the banner, the first text written to these two units.
  stop_on_engine_error();

  // Banner of the listing and the summary: the title lines without the
  // operating-system line, as 66-character lines, the last one 56.
  for (int unit : {Listing_Unit, Summary_Unit}) {
    rt::write_line(unit, "");
    rt::write_line(unit, "");
    for (std::string_view line : {Banner_Stars, Banner_Version, Banner_Stars, Banner_Title, Banner_Methods})
      rt::write_line(unit, rt::fit(line, 66));
    rt::write_line(unit, rt::fit(Banner_Data, 56));
    rt::write_line(unit, "");
    rt::write_line(unit, "");
  }
  std::string date, time;
  // Must follow CPU_TIMER(1) and precede the calculation: it sets the start date of this problem.
  // Without it, a second problem in the same process would count days from the finish date of the
  // one before.
  GET_DATE_TIME(date, time);
  for (int unit : {Listing_Unit, Summary_Unit}) {
    rt::write_line(unit, Run_Clock.DATE_TIME_TEXT);
    rt::write_line(unit, "");
  }
  WRITE_MESSAGE(" ");
  WRITE_MESSAGE(" => START Date:" + day_month_year(date) + "  Time => " + hours_minutes_seconds(time));
  const std::string code = rt::trim(JOB_NAMES.CODFIL);
  write_listing_and_summary(" => PCR file code: " + code);
  WRITE_MESSAGE(" => Reading control file *.PCR ... " + code);

  READ_PCR();
  Stop_On_Input_Errors(" Error reading the PCR file:", false);
  // The number of patterns is tested only after READ_PCR and its error check; the suffix goes on
  // before WRITE_OUT and the calculation.
  if (RUN_ARRAYS.NPATT > 1) OPEN_JOB_FILES(Switch_Pattern_Suffix_On, 1, 1);

  WRITE_OUT();
  Stop_On_Input_Errors(" Error during treating the content of the PCR file:", true);

  // The sign of Cry plays no part in the choice: 3 and -3 both anneal, 2 and -2 both run the Monte
  // Carlo search, and any other value goes to the refinement cycle.
  const int32_t kind = std::abs(PATTERN_SETTINGS.Cry);
  if (kind == 3) {
    SIMULATED_ANNEALING(1, PATTERN_SETTINGS.Nre);
    EXPUT(16);
  } else if (kind == 2) {
    MONTE_CARLO_SEARCH(1);
    EXPUT(16);
  } else {
    // If this is nonzero after ITER, EXPUT is skipped, but the timing, the finish stamps and the
    // closing of the files still take place. The two searches call EXPUT unconditionally.
    int32_t stopped = 0;
    ITER(stopped, PATTERN_SETTINGS.NCY);
    if (stopped == 0) EXPUT(16);
  }
  if (EXTINCTION_WARNING.flag) WRITE_MESSAGE(EXTINCTION_WARNING.text);

  // Must come before GET_DATE_TIME, which would replace the start date with the finish date and
  // lose the midnights passed. The listing and summary must still be open, as the times are
  // written to them.
  CPU_TIMER(2);
  GET_DATE_TIME(date, time);
  for (int unit : {Listing_Unit, Summary_Unit}) {
    rt::write_line(unit, "");
    // DATE_TIME_TEXT now holds the finish stamp, renewed by the GET_DATE_TIME call just above.
    rt::write_line(unit, " => Run finished at: " + Run_Clock.DATE_TIME_TEXT);
  }
  WRITE_MESSAGE(" ");
  WRITE_MESSAGE(" => END   Date:" + day_month_year(date) + "  Time => " + hours_minutes_seconds(time));
  rt::close(Listing_Unit);
  rt::close(Summary_Unit);
}

}  // namespace brovenix
