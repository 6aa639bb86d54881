// The problem run driver.
#include "engine/app/run_problem.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "crystlib/text/zorl_text_utilities.h"
#include "engine/annealing/monte_carlo_search.h"
#include "engine/annealing/annealing_reports.h"
#include "engine/annealing/structure_search.h"
#include "engine/app/run_guard.h"
#include "engine/input/control_file_reader.h"
#include "engine/input/control_file_writer.h"
#include "engine/input/data_input.h"
#include "engine/listing/listing_writer.h"
#include "engine/listing/pattern_statistics.h"
#include "engine/output/output_driver.h"
#include "engine/refinement/refinement_cycle.h"
#include "engine/run/banner.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_clock.h"
#include "engine/run/run_mode.h"
#include "engine/run/sequential_settings.h"
#include "runtime/held_files.h"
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

namespace {

// Steps 4 to 16: the stamps, the reading, the listing of the conditions,
// the computation and its result files.
void run_held_problem(int32_t control_choice, const std::string& code) {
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
}

// Steps 17 to 19: the run clock and the end stamps.
void end_stamps() {
  std::string date, time;
  CPU_TIMER(2);
  GET_DATE_TIME(date, time);
  for (int unit : {Listing_Unit, Summary_Unit}) {
    rt::write_line(unit, "");
    rt::write_line(unit, " => Run finished at: " + Run_Clock.DATE_TIME_TEXT);
  }
  WRITE_MESSAGE(" ");
  WRITE_MESSAGE(" => END   Date:" + Day_Month_Year(date) + "  Time => " + Hours_Minutes_Seconds(time));
}

// A line to the message unit that cannot stop the run a second time (the
// disk that failed a write may hold the log too).
void tell(std::string_view line) noexcept {
  try {
    WRITE_MESSAGE(line);
  } catch (...) {
  }
}

// The reason a job file did not open, after its message ("Permission
// denied", "Is a directory"); a missing file says so by the message alone.
void tell_open_reason() noexcept {
  const auto& S = Job_Files_State;
  if (!Engine_Error_State.flag || S.OPEN_REASON.empty() || Engine_Error_State.message != S.FAILED_MESSAGE) return;
  if (S.OPEN_REASON == std::strerror(ENOENT)) return;
  tell(" => " + rt::trim(JOB_NAMES.OPEN_NAME) + ": " + S.OPEN_REASON);
}

// A job file of the run that did not open ends it: the message, and why.
void stop_on_open_error() {
  if (!Engine_Error_State.flag) return;
  WRITE_MESSAGE(Engine_Error_State.message);
  tell_open_reason();
  throw rt::Stop(Fatal_Stop_Status);
}

// What a run that stops keeps: every file as it was, or (when it stopped
// while putting its files in place) the control file and the files not yet
// put in place.
void tell_what_was_kept(const std::string& control, const std::vector<std::string>& placed) noexcept {
  if (placed.empty()) {
    tell(" => Nothing of this run is put in place: the control file " + control +
         " and the job's other files are kept as they were");
    return;
  }
  std::string names;
  for (const std::string& name : placed) names += (names.empty() ? "" : ", ") + name;
  tell(" => The control file " + control + " is kept as it was; put in place before the failure: " + names);
}

// The run's files, held from the opening of the listing and the summary
// (which are written in place, so a failed run keeps its account) until the
// run puts them in place; whatever is left when the run ends is removed.
// A killed run's temporaries beside files of other folders (named after a
// data file) are removed once this run's own are gone, the lock still held.
struct Held_Run_Files {
  explicit Held_Run_Files(const std::string& code) : code(code) {
    rt::clear_write_failure();
    rt::hold_written_files(Temporary_Marker(code));
    Set_Run_In_Progress(true);
  }
  ~Held_Run_Files() {
    End_Run_Hold(code, placed);
    Set_Run_In_Progress(false);
  }
  Held_Run_Files(const Held_Run_Files&) = delete;
  Held_Run_Files& operator=(const Held_Run_Files&) = delete;
  std::string code;
  std::vector<std::string> placed;
};

}  // namespace

std::vector<std::string> Read_Back_Control_File(const std::string& file) {
  if (rt::held_temporary(file).empty()) return {};
  const JOB_NAMES_Type names = JOB_NAMES;
  const int32_t npatt = RUN_ARRAYS.NPATT, nph = RUN_ARRAYS.Nph;
  const PATTERN_STATISTICS_Type statistics = PATTERN_STATISTICS;
  const Run_Mode_Type mode = Run_Mode;
  const SEQUENTIAL_SETTINGS_Type sequential = SEQUENTIAL_SETTINGS;
  const Job_Files_State_Type opener = Job_Files_State;
  const zorl::Line_Reader_State_Type line_reader = zorl::Line_Reader_State;
  const int32_t messages = Message_Unit;
  std::vector<std::string> refusal;
  const int scratch = rt::free_unit();
  if (scratch < 0) return {};
  if (const int ios = rt::open_ios(scratch, rt::Open{.status = rt::Status::Scratch}); ios != 0)
    Stop_On_Temporary_Folder(ios);
  Message_Unit = scratch;
  Engine_Error_State.reset();
  try {
    rt::open(Control_File_Unit, rt::Open{.file = file, .status = rt::Status::Old, .action = rt::Action::Read});
    READ_PCR();
    const auto& L = zorl::Line_Reader_State;
    if (Engine_Error_State.flag) {
      refusal.push_back(rt::trim(Engine_Error_State.message));
    } else if (L.status != 0) {
      refusal.push_back("Error reading the PCR file: " + file);
      const int n = std::clamp(L.message_count, 0, static_cast<int32_t>(zorl::Line_Reader_State_Type::max_messages));
      for (int k = 1; k <= n; ++k) refusal.push_back(rt::trim(L.message_lines(k)));
    }
  } catch (const rt::Stop& stop) {
    refusal.push_back(rt::len_trim(stop.text) > 0 ? rt::trim(stop.text) : " The reader stopped on " + file);
  }
  // The reader's messages could not be written to their scratch file (a
  // full temporary folder): the folder's failure, not the new file's.
  std::string scratch_failure;
  if (const auto failure = rt::last_write_failure(); failure && failure->file == rt::unit_file(scratch) &&
                                                     !refusal.empty() && refusal.back() == failure->message)
    scratch_failure = failure->reason;
  try {
    rt::close(Control_File_Unit);
    rt::close(scratch);
  } catch (const rt::Stop&) {
  }
  Message_Unit = messages;
  JOB_NAMES = names;
  RUN_ARRAYS.NPATT = npatt;
  RUN_ARRAYS.Nph = nph;
  PATTERN_STATISTICS = statistics;
  Run_Mode = mode;
  SEQUENTIAL_SETTINGS = sequential;
  Job_Files_State = opener;
  zorl::Line_Reader_State = line_reader;
  Engine_Error_State.reset();
  if (!scratch_failure.empty()) Stop_On_Temporary_Folder(scratch_failure);
  return refusal;
}

namespace {

}  // namespace

void Judge_New_Control_File(const std::string& control) {
  const std::string written = CONTROL_FILE_WRITER.Written_File;
  if (written.empty() || Run_Mode.ABNORMAL_END) return;
  const std::vector<std::string> refusal = Read_Back_Control_File(written);
  if (refusal.empty()) return;
  // Values the writer itself found the reader would not take went to
  // <code>.new on purpose, the control file kept and each value named: the
  // reader's refusal is the one foretold, said with the file, which stays
  // for the user to mend.
  if (!CONTROL_FILE_WRITER.Unfit_Values.empty()) {
    WRITE_MESSAGE_AND_LISTING(" => The next run refuses " + written + " as it stands (the values named above):");
    for (const std::string& line : refusal) WRITE_MESSAGE_AND_LISTING(line);
    return;
  }
  WRITE_MESSAGE_AND_LISTING(" => The new control file " + written + " would be refused by the next run:");
  for (const std::string& line : refusal) WRITE_MESSAGE_AND_LISTING(line);
  WRITE_MESSAGE_AND_LISTING(" => WARNING: Abnormal end: the new values are not written to " + written + "; " +
                            control + " and the job's other files are kept as they were");
  Run_Mode.ABNORMAL_END = true;
}

namespace {

// The run's files put in place once the listing and the summary are closed,
// all or none: every result file first, the new control file last (holding
// the job's lock before it replaces the old one); a rename that fails puts
// back every file already replaced, inputs among them (an Nba -2
// background), so the next run starts from the old values as a whole.
void put_run_files(Held_Run_Files& held, const std::string& control) {
  const std::string written = CONTROL_FILE_WRITER.Written_File;
  if (rt::close_held_units() != 0) throw rt::Stop(2, "Fortran runtime error: " + rt::iomsg());
  std::vector<std::string> names;
  for (const std::string& name : rt::held_files())
    if (name != written) names.push_back(name);
  const bool new_control = !written.empty() && !rt::held_temporary(written).empty();
  if (new_control) {
    names.push_back(written);
    if (written == control) Move_Job_Lock_To(rt::held_temporary(written));
  }
  std::vector<std::string> left_new;
  if (rt::put_held_files(names, left_new) == 0) {
    held.placed = names;
    return;
  }
  // The old control file is back: it holds the lock again. What is in
  // place is said here; a signal from now on has nothing to add.
  if (new_control && written == control) (void)Lock_Job(control);
  Set_Run_In_Progress(false);
  held.placed = left_new;
  const auto failure = rt::last_write_failure();
  tell(" => Error writing the file " + (failure ? failure->file : control) + ": " +
       (failure ? failure->reason : rt::iomsg()));
  tell_what_was_kept(control, held.placed);
  throw rt::Stop(Fatal_Stop_Status);
}

}  // namespace

void RUN_PROBLEM(int32_t control_choice) {
  // Each problem starts without the pattern suffix and with the first name
  // family of reflection files: a single-pattern problem run after a
  // multi-pattern one in the same process gets its own names.
  Job_Files_State.PATTERN_SUFFIX_ON = false;
  JOB_NAMES.HKL_NAME_KIND = 0;
  // The extinction warning stays on for the rest of a problem and is repeated
  // at its end; a later problem of a sequential run must not inherit it.
  EXTINCTION_WARNING.reset();
  // This run's own abnormal end decides whether its files are put in place.
  const bool earlier_abnormal = Run_Mode.ABNORMAL_END;
  Run_Mode.ABNORMAL_END = false;
  CONTROL_FILE_WRITER.Written_File.clear();  // a run that writes none puts none in place
  CPU_TIMER(1);
  const std::string code = rt::trim(JOB_NAMES.CODFIL);
  OPEN_JOB_FILES(control_choice == 1 ? Open_New_Control_File : Open_Control_File, 1, 1);
  stop_on_open_error();
  // One run of a job in its folder at a time, refused before it writes
  // anything; then the temporary files a stopped run left are removed.
  const std::string control = rt::unit_file(Control_File_Unit);
  Lock_Job_Or_Stop(control, code);
  Check_Temporary_Folder();
  Set_Run_In_Progress(true);  // a signal from here on says what it left
  Remove_Stale_Temporaries(code);
  OPEN_JOB_FILES(Open_Listing_And_Summary, 1, 1);
  stop_on_open_error();
  Note_Lost_Console(true);
  Held_Run_Files held(code);
  try {
    run_held_problem(control_choice, code);
    Judge_New_Control_File(control);
    end_stamps();
    rt::close(Listing_Unit);
    rt::close(Summary_Unit);
    if (!Run_Mode.ABNORMAL_END) put_run_files(held, control);
  } catch (const rt::Stop& stop) {
    tell_open_reason();
    const auto failure = rt::last_write_failure();
    if (stop.status != 0 && failure && failure->message == stop.text) {
      // A write that failed (a full disk, a file-size limit, a name taken by
      // a folder) is the engine's failure to report, not the run time's.
      tell(" => Error writing the file " + failure->file + ": " + failure->reason);
      tell_what_was_kept(control, held.placed);
      Run_Mode.ABNORMAL_END = true;
      throw rt::Stop(Fatal_Stop_Status);
    }
    if (stop.status != 0 && !rt::held_files().empty()) tell_what_was_kept(control, held.placed);
    throw;
  }
  Run_Mode.ABNORMAL_END = earlier_abnormal || Run_Mode.ABNORMAL_END;
}

}  // namespace brovenix
