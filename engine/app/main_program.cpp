// The engine's main program: command line, console dialogue, banner, log
// redirection and the problem loop.
#include "engine/app/main_program.h"

#include <omp.h>
#if defined(__SSE2__)
#include <pmmintrin.h>
#include <xmmintrin.h>
#endif

#include "crystlib/text/zorl_text_utilities.h"
#include "engine/run/banner.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_mode.h"
#include "engine/run/thread_supply.h"
#include "engine/app/run_guard.h"
#include "engine/app/run_problem.h"
#include "engine/app/sequential_mode.h"
#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

// The text between the first double quote of text and the next one (leading
// blanks removed) and what follows the closing quote. Without a closing quote
// the word is empty and what follows starts after the opening quote.
void quoted_word(const std::string& text, std::string& word, std::string& rest) {
  const int open = rt::index(text, "\"");
  const std::string after = text.substr(static_cast<size_t>(open));
  const int close = rt::index(after, "\"");
  word = close > 0 ? rt::trim(rt::adjustl(after.substr(0, static_cast<size_t>(close - 1)))) : std::string();
  rest = rt::trim(rt::adjustl(after.substr(static_cast<size_t>(close))));
}

// The characters before the first blank, and what follows that blank.
void plain_word(const std::string& text, std::string& word, std::string& rest) {
  const int blank = rt::index(text, " ");
  if (blank == 0) {
    word = text;
    rest.clear();
    return;
  }
  word = text.substr(0, static_cast<size_t>(blank - 1));
  rest = rt::trim(rt::adjustl(text.substr(static_cast<size_t>(blank))));
}

void next_word(const std::string& text, std::string& word, std::string& rest) {
  if (rt::index(text, "\"") > 0)
    quoted_word(text, word, rest);
  else
    plain_word(text, word, rest);
}



const std::string_view No_Input_File = "  No input file has been provided! ";

// The floating-point control of the initial thread: results that would be
// denormal become 0, denormal inputs read as 0.
// The older build sets flush-to-zero only: denormal inputs keep their value.
void set_flush_to_zero() {
#if defined(__SSE2__)
  _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
  if (!Run_Mode.BROVENIX32) _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
#endif
}

// The older build joins its command line into 256 characters: a longer line
// is refused rather than cut, since a cut line names other files.
constexpr int Command_Line_Length_Brovenix32 = 256;

struct Main_State {
  std::string line;            // the command line (what parsing has not consumed)
  int32_t had_arguments = 0;   // length of the joined line; 0 after "a"
  char answer = 's';           // answer to the continue question
  bool naming_failure = false;
};

// The log redirection of a third word: the three file lines on the console,
// then every message into <code>.log.
void redirect_to_log(const Command_Line_Words& w) {
  const std::string log_name = Without_Extension(rt::trim(w.code)) + ".log";
  Write_Banner();
  WRITE_MESSAGE("                       PCR file: " + w.code + ".pcr");
  WRITE_MESSAGE("                       DAT file: " + w.data_file + (rt::len_trim(w.data_ext) == 0 ? ".dat" : w.data_ext));
  WRITE_MESSAGE("    Brovenix log-output in file: " + log_name);
  Message_Unit = Log_Unit;
  const int ios =
      rt::open_ios(Log_Unit, {.file = log_name, .status = rt::Status::Replace, .action = rt::Action::Write});
  if (ios != 0) rt::stop(Fatal_Stop_Status, " => Error opening the log file " + log_name + ": " + Io_Reason(ios));
  Write_Banner();
}

// A name longer than its field would be cut and name another file: refused.
void refuse_long_name(const std::string& name, std::string_view what) {
  if (static_cast<int>(name.size()) <= Name_Length) return;
  Write_Banner();
  STOP_MESSAGE("  The " + std::string(what) + " is longer than " + std::to_string(Name_Length) +
                   " characters: " + name.substr(0, 40) + "...",
               1);
}

void command_line_run(Main_State& m) {
  const Command_Line_Words w = Parse_Command_Line(m.line);
  // A code that names no file (an unmatched quote, only an extension, a
  // folder) is refused as a blank code at the console is.
  if (No_File_Name(w.code)) {
    Write_Banner();
    STOP_MESSAGE(No_Input_File, 1);
  }
  refuse_long_name(w.code, "job code");
  refuse_long_name(w.data_file, "data-file name");
  JOB_NAMES.CODFIL = rt::fit(w.code, Name_Length);
  JOB_NAMES.DATA_FILE(1) = rt::fit(w.data_file, Name_Length);
  JOB_NAMES.DATA_EXT(1) = rt::fit(w.data_ext, Extension_Length);
  m.line = w.rest;
  if (rt::len_trim(w.rest) > 0) {
    if (rt::trim(w.rest) == "lprompt") {
      Run_Mode.END_PROMPT = true;
    } else {
      // The job's log belongs to the run that holds the job: a second run
      // is refused before it replaces the log.
      const std::string control = rt::trim(w.code) + ".pcr";
      if (!Lock_Job(control)) {
        Write_Banner();
        Lock_Job_Or_Stop(control, rt::trim(w.code));
      }
      redirect_to_log(w);
    }
  }
  if (Message_Unit == Console_Unit) Write_Banner();
}

void console_dialogue() {
  Write_Banner();
  Console_Prompt("  ==> Give the code of the files (xx for xx.pcr): ");
  JOB_NAMES.CODFIL = rt::fit(Console_Answer(), Name_Length);
  if (rt::len_trim(JOB_NAMES.CODFIL) == 0) STOP_MESSAGE(No_Input_File, 1);
  JOB_NAMES.DATA_FILE(1) = std::string(Name_Length, ' ');
  JOB_NAMES.DATA_EXT(1) = std::string(Extension_Length, ' ');
}

bool sequential_word(std::string_view text) {
  const std::string head = zorl::Lower_Case(rt::sub(text, 1, 3));
  return head == "seq" || head == "cyc";
}

void report_problem() {
  WRITE_MESSAGE(" ");
  WRITE_MESSAGE(" => Data Files : ");
  for (int32_t k = 1; k <= std::clamp(RUN_ARRAYS.NPATT, 0, Max_Patterns); ++k)
    WRITE_MESSAGE("            - " + rt::trim(JOB_NAMES.DATA_FILE(k)) + rt::trim(JOB_NAMES.DATA_EXT(k)));
  WRITE_MESSAGE(" => PCR  File  : " + rt::trim(JOB_NAMES.CODFIL));
}

// The problem loop from its head; false when sequential mode took over.
bool problem_loop(Main_State& m) {
  while (true) {
    // The older build enters sequential mode only from the command line.
    if (!Run_Mode.BROVENIX32 && sequential_word(JOB_NAMES.CODFIL)) {
      Run_Mode.SEQ_MODE = 1;
      Run_Mode.END_PROMPT = false;
      std::string rest = m.line;
      const int nowait = rt::index(rest, "nowait");
      if (nowait > 0) {
        rest = rest.substr(0, static_cast<size_t>(nowait - 1));
        Run_Mode.END_PROMPT = true;
      }
      if (rt::index(rest, "multi_pattern") > 0) Run_Mode.MULTI_PATTERN = true;
      const int width = std::max(Command_Line_Length, static_cast<int>(rest.size()));
      m.naming_failure = SEQUENTIAL_RUN(rest, width) == Sequential_End::Naming_Failure;
      return false;
    }
    Run_Mode.SEQ_MODE = 0;
    SEQUENTIAL_SETTINGS.N_PROCESSED = 0;
    while (m.answer == 's' || m.answer == 'S') {
      Run_One_Problem(0);
      report_problem();
      if (m.had_arguments != 0) {
        m.answer = 'q';
        break;
      }
      rt::write_line(rt::kConsoleOut, " => Do you want to continue (<cr>=N)? ");
      Console_Prompt("         (s:same, a:another problem): ");
      m.answer = rt::char_at(Console_Answer(), 1);
    }
    if (m.answer != 'a' && m.answer != 'A') return true;
    m.answer = 's';
    m.line.clear();
    m.had_arguments = 0;
    console_dialogue();
  }
}

}  // namespace

std::string Join_Arguments(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    std::string word = rt::trim(argument);
    if (word.find(' ') != std::string::npos) word = "\"" + word + "\"";
    line = rt::trim(rt::adjustl(rt::trim(line) + " " + word));
  }
  return line;
}

Command_Line_Words Parse_Command_Line(const std::string& line) {
  Command_Line_Words w;
  std::string rest;
  next_word(rt::trim(rt::adjustl(line)), w.code, rest);
  std::string data;
  next_word(rest, data, w.rest);
  w.code = Without_Extension(w.code);
  if (data.empty()) {
    w.data_file = w.code;
  } else {
    const int dot = Extension_Dot(data);
    if (dot > 0) {
      w.data_ext = rt::fit(data.substr(static_cast<size_t>(dot - 1)), Extension_Length);
      w.data_file = data.substr(0, static_cast<size_t>(dot - 1));
    } else {
      w.data_file = data;
    }
  }
  w.data_ext = rt::fit(w.data_ext, Extension_Length);
  return w;
}

void MAIN__(const std::vector<std::string>& arguments) {
  // Before the parallel run time starts its threads, which inherit the
  // blocked stop signals.
  Install_Stop_Signal_Handling();
  set_flush_to_zero();
  std::string thread_note;
  // A region inside another's team starts threads of its own (the run
  // time keeps none waiting below the first level), beyond those the start
  // counted: whatever OMP_MAX_ACTIVE_LEVELS or OMP_NESTED say, the engine's
  // regions inside a team run on the thread that meets them.
  omp_set_max_active_levels(1);
  if (Run_Mode.BROVENIX32) {
    omp_set_num_threads(1);  // the older build runs every loop in one thread
  } else {
    // The parallel run time ends the process when a team's thread is
    // refused (a process or memory limit): its teams get no more threads
    // than the system gives now.
    const int32_t asked = omp_get_max_threads();
    const Thread_Supply supply = Threads_For_Run(asked);
    if (supply.given < asked) {
      omp_set_num_threads(supply.given);
      thread_note = " => The system gives the engine " + std::to_string(supply.given) + " of the " +
                    std::to_string(asked) + " threads asked (" + supply.reason + "): the run goes on with " +
                    (supply.given == 1 ? std::string("one thread") : std::to_string(supply.given));
    }
  }
  Main_State m;
  m.line = Join_Arguments(arguments);
  if (Run_Mode.BROVENIX32 && static_cast<int>(m.line.size()) > Command_Line_Length_Brovenix32) {
    Message_Unit = Console_Unit;
    Write_Banner();
    STOP_MESSAGE("  The command line is longer than " + std::to_string(Command_Line_Length_Brovenix32) +
                     " characters: " + m.line.substr(0, 40) + "...",
                 1);
  }
  m.had_arguments = rt::len_trim(m.line);
  Message_Unit = Console_Unit;
  Run_Mode.OS_TAG = "LIN";
  if (!thread_note.empty()) WRITE_MESSAGE(thread_note);

  bool run_loop = true;
  if (m.had_arguments == 0) {
    console_dialogue();
  } else if (sequential_word(m.line)) {
    Run_Mode.SEQ_MODE = 1;
    Run_Mode.END_PROMPT = false;
    Run_Mode.MULTI_PATTERN = !Run_Mode.BROVENIX32 && rt::index(m.line, "multi_pattern") > 0;
    // The words after "seq" and its blank: at least 508 characters, the
    // whole line when it is longer.
    const int width = std::max(Command_Line_Length, static_cast<int>(m.line.size()));
    m.naming_failure =
        SEQUENTIAL_RUN(rt::sub(rt::fit(m.line, width), 5, width), width - 4) == Sequential_End::Naming_Failure;
    run_loop = false;
  } else {
    command_line_run(m);
  }
  if (run_loop) problem_loop(m);

  if (Run_Mode.END_PROMPT) {
    Console_Prompt("  ==> Please press <Enter> to finish ...  ");
    Console_Answer();
  }
  const bool failed = m.naming_failure || Run_Mode.ABNORMAL_END;
  STOP_MESSAGE(Run_Mode.BROVENIX32 ? " END " : "END ", 1, failed ? Fatal_Stop_Status : Normal_End_Status);
  throw rt::Stop(Fatal_Stop_Status);  // not reached
}

}  // namespace brovenix
