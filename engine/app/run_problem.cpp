// The problem run driver.
#include "engine/app/run_problem.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "crystlib/text/zorl_text_utilities.h"
#include "engine/annealing/monte_carlo_search.h"
#include "engine/annealing/annealing_reports.h"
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
#include "engine/run/run_clock.h"
#include "engine/run/run_mode.h"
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

}  // namespace

void Stop_On_Input_Errors(std::string_view heading, bool positive_status_only) {
  stop_on_engine_error();
  const auto& L = zorl::Line_Reader_State;
  if (positive_status_only ? L.status <= 0 : L.status == 0) return;
  WRITE_MESSAGE(heading);
  const int n = std::clamp(L.message_count, 0, static_cast<int32_t>(zorl::Line_Reader_State_Type::max_messages));
  for (int k = 1; k <= n; ++k) WRITE_MESSAGE(L.message_lines(k));
  STOP_MESSAGE(" Program interrupted", 1);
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
  // The extinction warning stays on for the rest of a problem and is repeated
  // at its end; a later problem of a sequential run must not inherit it.
  EXTINCTION_WARNING.reset();
  CPU_TIMER(1);
  OPEN_JOB_FILES(control_choice == 1 ? Open_New_Control_File : Open_Control_File, 1, 1);
  stop_on_engine_error();
  OPEN_JOB_FILES(Open_Listing_And_Summary, 1, 1);
  stop_on_engine_error();

  // Banner of the listing and the summary: the title lines without the
  // operating-system line, as 66-character lines, the last one 56.
  for (int unit : {Listing_Unit, Summary_Unit}) {
    rt::write_line(unit, "");
    rt::write_line(unit, "");
    for (std::string_view line : {Banner_Stars, Banner_Version_Line(), Banner_Stars, Banner_Title, Banner_Methods})
      rt::write_line(unit, rt::fit(line, 66));
    rt::write_line(unit, rt::fit(Banner_Data, 56));
    rt::write_line(unit, "");
    rt::write_line(unit, "");
  }
  std::string date, time;
  GET_DATE_TIME(date, time);
  for (int unit : {Listing_Unit, Summary_Unit}) {
    rt::write_line(unit, Run_Clock.DATE_TIME_TEXT);
    rt::write_line(unit, "");
  }
  WRITE_MESSAGE(" ");
  WRITE_MESSAGE(" => START Date:" + Day_Month_Year(date) + "  Time => " + Hours_Minutes_Seconds(time));
  const std::string code = rt::trim(JOB_NAMES.CODFIL);
  write_listing_and_summary(" => PCR file code: " + code);
  WRITE_MESSAGE(" => Reading control file *.PCR ... " + code);

  READ_PCR();
  // The heading names the file read (the .pcr, or the .new of a rerun), as
  // the reader's own lines name only its lines.
  const std::string read = rt::is_open(Control_File_Unit) ? rt::unit_file(Control_File_Unit)
                           : control_choice == 1          ? code + ".new"
                                                          : code + ".pcr";
  Stop_On_Input_Errors(" Error reading the PCR file: " + read, false);
  // The cycles' shift test holds for each problem until the listing of its
  // conditions meets a phase in profile matching with fixed scale.
  WRITE_OUT_MOD.NO_FIXED_SCALE_PHASE = 1;
  if (RUN_ARRAYS.NPATT > 1) OPEN_JOB_FILES(Switch_Pattern_Suffix_On, 1, 1);

  WRITE_OUT();
  Stop_On_Input_Errors(" Error during treating the content of the PCR file:", true);

  const int32_t kind = std::abs(PATTERN_SETTINGS.Cry);
  if (kind == 3) {
    ANNEALING_REPORTS.Write_Viewer_File = WRITE_ZUV;
    SIMULATED_ANNEALING(1, PATTERN_SETTINGS.Nre);
    EXPUT(16);
  } else if (kind == 2) {
    MONTE_CARLO_SEARCH(1);
    EXPUT(16);
  } else {
    int32_t stopped = 0;
    CYCLE_SERVICES.Write_Viewer_File = WRITE_ZUV;
    ITER(stopped, RUN_ARRAYS.N_Refined);
    if (stopped == 0)
      EXPUT(16);
    else
      Run_Mode.ABNORMAL_END = true;
  }
  if (EXTINCTION_WARNING.flag) WRITE_MESSAGE(EXTINCTION_WARNING.text);

  CPU_TIMER(2);
  GET_DATE_TIME(date, time);
  for (int unit : {Listing_Unit, Summary_Unit}) {
    rt::write_line(unit, "");
    rt::write_line(unit, " => Run finished at: " + Run_Clock.DATE_TIME_TEXT);
  }
  WRITE_MESSAGE(" ");
  WRITE_MESSAGE(" => END   Date:" + Day_Month_Year(date) + "  Time => " + Hours_Minutes_Seconds(time));
  rt::close(Listing_Unit);
  rt::close(Summary_Unit);
}

}  // namespace brovenix
