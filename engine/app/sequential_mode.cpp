// Sequential mode: reading the command words or the console answers, naming
// the data files of the series, running each one and keeping its results.
//
// The kept files are copied and deleted with the file system's own
// operations (no command interpreter sees the names), each complete before
// the next step. The listing and summary of a run are deleted only after the
// summary has been copied; every failed copy or deletion is written to the log.
#include "engine/app/sequential_mode.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "crystlib/text/zorl_text_utilities.h"
#include "engine/listing/pattern_statistics.h"
#include "engine/run/banner.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_mode.h"
#include "engine/app/run_guard.h"
#include "engine/app/run_problem.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace fs = std::filesystem;

namespace {

const std::string Console_Dashes = "    " + std::string(78, '-');

void console_line(std::string_view line) { rt::write_line(rt::kConsoleOut, line); }


[[noreturn]] void command_line_error(const std::string& text) {
  console_line("  ==> Error in command line! cmd_line=" + rt::trim(text));
  throw rt::Stop(Fatal_Stop_Status);
}

// The command text: a blank-padded text of fixed width from which words are
// taken by position.
class Command_Text {
 public:
  Command_Text(const std::string& text, int width) : width_(width), text_(rt::fit(text, width)) {}

  const std::string& text() const { return text_; }
  bool empty() const { return rt::len_trim(text_) == 0; }

  // The characters before the first blank; the text becomes the rest from
  // that blank on without its leading blanks. False (nothing taken) when the
  // text holds no blank at all.
  bool take_word(std::string& word) {
    const int blank = rt::index(text_, " ");
    if (blank == 0) return false;
    word = rt::sub(text_, 1, blank - 1);
    rest_from(blank);
    return true;
  }

  // The first character; it and the blanks after it are dropped.
  char take_answer() {
    const char c = rt::char_at(text_, 1);
    rest_from(2);
    return c;
  }

  // Text after the first occurrence of key, without leading blanks; empty
  // when key does not occur.
  bool after(std::string_view key, std::string& value) const {
    const int k = rt::index(text_, key);
    if (k == 0) return false;
    value = rt::trim(rt::adjustl(rt::sub(text_, k + static_cast<int>(key.size()), width_)));
    return true;
  }

 private:
  void rest_from(int position) {
    text_ = position > width_ ? std::string(width_, ' ') : rt::fit(rt::adjustl(rt::sub(text_, position, width_)), width_);
  }
  int width_;
  std::string text_;
};

struct Series {
  std::string code;       // job code without trailing blanks
  std::string data_code;  // data-file name without number and extension
  int32_t first = 0, last = 0;
  bool padded = false;    // naming mode: padded to width digits, else natural
  int32_t width = 0;
};

void read_command_words(const std::string& command, int width, Series& s) {
  auto& S = SEQUENTIAL_SETTINGS;
  Command_Text t(command, width);
  std::string code, data_word;
  if (!t.take_word(code)) command_line_error(t.text());
  if (!t.take_word(data_word)) command_line_error(t.text());
  JOB_NAMES.CODFIL = rt::fit(code, Name_Length);
  JOB_NAMES.DATA_FILE(1) = rt::fit(data_word, Name_Length);
  if (rt::read_list_ios(t.text(), s.first, s.last) != 0) command_line_error(t.text());
  // Names that their fields cannot hold would be cut silently: refused.
  if (static_cast<int>(code.size()) > Name_Length || static_cast<int>(data_word.size()) > Name_Length)
    command_line_error(t.text());
  const int dot = Extension_Dot(rt::trim(data_word));
  if (dot > 0) {
    s.data_code = rt::sub(data_word, 1, dot - 1);
    JOB_NAMES.DATA_EXT(1) = rt::fit(rt::trim(rt::sub(data_word, dot, Name_Length)), Extension_Length);
  } else {
    s.data_code = rt::trim(data_word);
    JOB_NAMES.DATA_EXT(1) = rt::fit(".dat", Extension_Length);
  }
  std::string number;
  t.take_word(number);
  if (!t.take_word(number)) return;
  bool* answers[5] = {&S.SAVE_PRF, &S.SAVE_HKL, &S.SAVE_MIC, &S.SAVE_DIS, &S.CALC_FILE};
  for (bool* setting : answers) {
    const char c = t.take_answer();
    *setting = c == 'y' || c == 'Y';
  }
  if (!t.empty()) {
    const char c = t.take_answer();
    if (c == 'n' || c == 'N') S.WAIT_AT_END = false;
  }
  if (!t.empty()) {
    int32_t count = 0;
    S.N_PROCESSED = rt::read_list_ios(t.text(), count) == 0 ? count : 0;
  }
  std::string temp_file;
  // The older build knows no file of sample temperatures.
  if (!Run_Mode.BROVENIX32 && t.after("-temp", temp_file)) {
    if (temp_file.size() > SEQUENTIAL_SETTINGS_Type::Temp_File_Length) command_line_error(t.text());
    S.TEMP_FILE = rt::fit(temp_file, SEQUENTIAL_SETTINGS_Type::Temp_File_Length);
    S.TEMP_FILE_GIVEN = true;
  }
}

int32_t console_integer(std::string_view prompt) {
  Console_Prompt(prompt);
  const std::string answer = Console_Answer();
  int32_t value = 0;
  if (rt::len_trim(answer) == 0 || rt::read_list_ios(answer, value) != 0) {
    console_line("  ==> Error reading an integer: " + rt::trim(answer));
    throw rt::Stop(Fatal_Stop_Status);
  }
  return value;
}

bool yes(const std::string& answer) { return rt::char_at(answer, 1) == 'y' || rt::char_at(answer, 1) == 'Y'; }

void console_dialogue(Series& s) {
  auto& S = SEQUENTIAL_SETTINGS;
  Console_Prompt("  ==> Code of the starting *.pcr file (xx for xx.pcr): ");
  JOB_NAMES.CODFIL = rt::fit(Console_Answer(), Name_Length);
  const std::string code = rt::trim(JOB_NAMES.CODFIL);
  console_line("  ==> Give the code of data files (yy for yynnn.dat,uxd,acq)  ");
  Console_Prompt("                               (<cr> =");
  Console_Prompt(rt::fit(code, std::max(17, static_cast<int>(code.size()))));
  Console_Prompt("): ");
  const std::string answer = Console_Answer();
  s.data_code = rt::len_trim(answer) == 0 ? code : rt::trim(answer);
  s.first = console_integer("  ==> Number of the starting *.dat file: ");
  s.last = console_integer("  ==> Number of the     last *.dat file: ");
  bool* settings[4] = {&S.SAVE_PRF, &S.SAVE_HKL, &S.SAVE_MIC, &S.SAVE_DIS};
  const char* questions[4] = {"  ==> Do you want to save PRF files (<cr>=n)?: ",
                              "  ==> Do you want to save HKL files of each phase (<cr>=n)?: ",
                              "  ==> Do you want to save MIC/STR/SIZ files of each phase (<cr>=n)?: ",
                              "  ==> Do you want to save DIS files of each phase (<cr>=n)?: "};
  for (int k = 0; k < 4; ++k) {
    Console_Prompt(questions[k]);
    *settings[k] = yes(Console_Answer());
  }
}

// A data file of the series exists. Without an extension (a data code typed
// at the console) the extensions that the data-file opener tries are tried.
bool data_file_exists(const std::string& name) {
  const std::string ext = rt::trim(JOB_NAMES.DATA_EXT(1));
  if (!ext.empty()) return rt::file_exists(name + ext);
  for (const char* e : {".dat", ".uxd", ".acq", ".csv", ".udf", ".jcp", ".xrdml"})
    if (rt::file_exists(name + e)) return true;
  return false;
}

std::string number_text(const Series& s, int32_t n) {
  if (s.padded) {
    const std::string w = std::to_string(s.width);
    return rt::write_string("(I" + w + "." + w + ")", n);
  }
  return rt::write_string(SELECT_INT_FORMAT(n), n);
}

// The naming mode, decided once from the smaller number. False: the data
// file of that number exists in no form (single-pattern series).
bool choose_naming(Series& s) {
  const int32_t probe = std::min(s.first, s.last);
  int32_t digits = 0;
  const std::string probe_text = rt::write_string(SELECT_INT_FORMAT(probe, &digits), probe);
  if (data_file_exists(s.data_code + probe_text) || Run_Mode.MULTI_PATTERN) return true;
  for (int32_t width = 8; width > digits; --width) {
    const std::string name = s.data_code + std::string(width - digits, '0') + probe_text;
    if (data_file_exists(name)) {
      s.padded = true;
      s.width = width;
      return true;
    }
  }
  return false;
}

void log_line(std::string_view line) { rt::write_line(Log_Unit, line); }

void write_log_header(const Series& s) {
  const std::string stars = "        " + std::string(58, '*');
  std::string build = rt::same(Run_Mode.OS_TAG, "WIN")   ? std::string(16, ' ') + "(WindowsConsole-version - Sequential mode)"
                      : rt::same(Run_Mode.OS_TAG, "LIN") ? std::string(17, ' ') + "(LinuxConsole-version - Sequential mode)"
                      : rt::same(Run_Mode.OS_TAG, "MAC") ? std::string(16, ' ') + "(MacOS Console-version - Sequential mode)"
                                                         : std::string(21, ' ') + "(Console-version - Sequential mode)";
  for (std::string_view line : {std::string_view(), std::string_view(), Banner_Stars, Banner_Version_Line(), Banner_Stars,
                                Banner_Title, Banner_Methods, Banner_Data})
    log_line(line);
  log_line(build);
  log_line("");
  log_line(std::string(23, ' ') + "L O G   F I L E");
  log_line("");
  log_line("");
  log_line(" => Analysis of data files of code: " + rt::trim(s.data_code));
  log_line(rt::write_string("(A,I4,A,I4)", "    between  numbers ", s.first, " and ", s.last));
  log_line(" => The code of the starting *.pcr file is:" + s.code);
}

void wait_for_enter() {
  console_line(" => Press <Enter> to close this session ....");
  Console_Answer();
}

// Copies source over target. A missing source is passed over silently when
// optional; every other failure is written to the log. True when copied.
bool keep_copy(const std::string& source, const std::string& target, bool optional) {
  std::error_code ec;
  if (!fs::exists(source, ec)) {
    if (!optional) WRITE_MESSAGE(" => Sequential mode: the file " + source + " does not exist, no copy " + target);
    return false;
  }
  if (fs::exists(target, ec) && fs::equivalent(source, target, ec)) return true;  // already under that name
  // Copied under a temporary name and renamed over the target, so a failed
  // copy never leaves a cut file in place of an earlier kept copy.
  std::string partial = target + ".partial";
  for (int k = 1; fs::exists(partial, ec); ++k) partial = target + ".partial" + std::to_string(k);
  fs::copy_file(source, partial, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(partial, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    WRITE_MESSAGE(" => Sequential mode: copy of " + source + " to " + target + " failed: " + ec.message());
    return false;
  }
  return true;
}

void remove_file(const std::string& name) {
  std::error_code ec;
  fs::remove(name, ec);
  if (ec) WRITE_MESSAGE(" => Sequential mode: deleting " + name + " failed: " + ec.message());
}

// The data-file name without its folder part.
std::string base_name(int32_t pattern) {
  const std::string name = rt::trim(JOB_NAMES.DATA_FILE(pattern));
  const std::string separator = rt::same(Run_Mode.OS_TAG, "WIN") ? "\\" : "/";
  const int k = rt::index(name, separator, true);
  return k > 0 ? name.substr(static_cast<size_t>(k)) : name;
}

void keep_results(const Series& s, int32_t number) {
  const auto& S = SEQUENTIAL_SETTINGS;
  const std::string& code = s.code;
  const std::string n = std::to_string(number);
  keep_copy(code + ".pcr", rt::trim(zorl::Remove_Blanks(code + "_" + n + ".pcr")), false);
  if (keep_copy(code + ".sum", rt::trim(zorl::Remove_Blanks(code + "_" + n + ".sum")), false)) {
    remove_file(code + ".out");
    remove_file(code + ".sum");
  } else {
    WRITE_MESSAGE(" => Sequential mode: " + code + ".out and " + code + ".sum are kept");
  }
  const int32_t phases = std::clamp(RUN_ARRAYS.Nph, 0, Max_Phases);
  const int32_t patterns = std::clamp(RUN_ARRAYS.NPATT, 1, Max_Patterns);
  const std::string base = base_name(1);
  if (S.SAVE_PRF) {
    if (!Run_Mode.MULTI_PATTERN) {
      keep_copy(code + ".prf", base + ".prf", true);
    } else {
      for (int32_t j = 1; j <= patterns; ++j) {
        const std::string numbered = code + "_" + std::to_string(j) + ".prf";
        keep_copy(rt::file_exists(numbered) ? numbered : code + ".prf", base_name(j) + ".prf", true);
      }
    }
  }
  if (S.SAVE_HKL) {
    if (!Run_Mode.MULTI_PATTERN) {
      for (int32_t i = 1; i <= phases; ++i)
        keep_copy(code + std::to_string(i) + ".hkl", base + "_" + std::to_string(i) + ".hkl", true);
    } else {
      for (int32_t j = 1; j <= patterns; ++j)
        for (int32_t i = 1; i <= phases; ++i)
          keep_copy(code + std::to_string(i) + "_" + std::to_string(j) + ".hkl",
                    base_name(j) + "_" + std::to_string(i) + ".hkl", true);
    }
  }
  if (S.SAVE_MIC) {
    for (int32_t i = 1; i <= phases; ++i) {
      const std::string p = std::to_string(i);
      keep_copy(code + p + ".mic", base + "_" + p + ".mic", true);
      keep_copy(code + "_strain_" + p + ".str", base + "_strain_" + p + ".str", true);
      keep_copy(code + "_size_" + p + ".siz", base + "_size_" + p + ".siz", true);
    }
  }
  if (S.SAVE_DIS) {
    for (int32_t i = 1; i <= phases; ++i) {
      const std::string p = std::to_string(i);
      keep_copy(code + "_" + p + ".dis", base + "_" + p + ".dis", true);
    }
  }
}

// Where the log ends now (its size once flushed): the start of the lines
// that a step writes.
std::uintmax_t log_end() {
  rt::flush(Log_Unit);
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(rt::trim(rt::unit_file(Log_Unit)), ec);
  return ec ? 0 : size;
}

// What stopped a step: the stop's own text, else the last message the step
// wrote to the log before it (the refusal of a file and line; the closing
// "Program interrupted" of a list of input errors says nothing by itself).
std::string stop_reason(const rt::Stop& stop, std::uintmax_t step_start) {
  if (rt::len_trim(stop.text) > 0) return rt::trim(rt::adjustl(stop.text));
  rt::flush(Log_Unit);
  std::ifstream log(rt::trim(rt::unit_file(Log_Unit)), std::ios::binary);
  log.seekg(static_cast<std::streamoff>(step_start));
  std::string reason;
  for (std::string line; std::getline(log, line);) {
    line = rt::trim(rt::adjustl(line));
    if (line.rfind("=>", 0) == 0) line = rt::trim(rt::adjustl(line.substr(2)));
    if (!line.empty() && line != "Program interrupted") reason = line;
  }
  return reason.empty() ? "a fatal error" : reason;
}

// A step that stopped (its data or control file refused when read) ends
// there: its listing and summary say why, and every file it opened is
// closed, files written whole left as they were, so the next data file
// starts from the same control file. The log and the console stay open.
void close_stopped_step(const std::string& reason) {
  for (int unit : {Listing_Unit, Summary_Unit})
    if (rt::is_open(unit)) rt::write_line(unit, " => Sequential mode: the run stopped: " + reason);
  rt::close_all_units_except({Log_Unit, rt::kConsoleIn, rt::kConsoleOut, rt::kErrorUnit}, false);
}

// A run that ended abnormally (the refinement diverged, or the run stopped
// on its input) has no refined result: it is reported as failed, never with
// a chi-square (that of the run before it is all there would be).
void report_failed_run(int32_t processed, const std::string& code, const std::string& failure) {
  const std::string why = ": FAILED (" + failure + "), no refined results, details in " + code + ".log";
  if (Run_Mode.MULTI_PATTERN) {
    rt::write(rt::kConsoleOut, "(T6,A,I3,A)", " ## Brovenix processing sequential multi_pattern file number: ", processed,
              why);
  } else {
    rt::write(rt::kConsoleOut, "(T6,A,A,A)", " ## Brovenix processing ",
              rt::trim(JOB_NAMES.DATA_FILE(1)) + rt::trim(JOB_NAMES.DATA_EXT(1)), why);
  }
  log_line(" => Sequential mode: the run on " + rt::trim(JOB_NAMES.DATA_FILE(1)) + rt::trim(JOB_NAMES.DATA_EXT(1)) +
           " FAILED (" + failure + "); its control file was not rewritten");
}

void report_run(int32_t processed) {
  const float chi2 = PATTERN_STATISTICS.Chi2(1);
  if (Run_Mode.MULTI_PATTERN) {
    rt::write(rt::kConsoleOut, "(T6,A,I3,T72,A,G12.3)", " ## Brovenix processing sequential multi_pattern file number: ",
              processed, ": Chi2 = ", chi2);
  } else {
    rt::write(rt::kConsoleOut, "(T6,A,A,T70,A,G12.3)", " ## Brovenix processing ",
              rt::trim(JOB_NAMES.DATA_FILE(1)) + rt::trim(JOB_NAMES.DATA_EXT(1)), ": Chi2 = ", chi2);
  }
}

}  // namespace

std::string SELECT_INT_FORMAT(int32_t value, int32_t* digits) {
  int32_t n = 9;
  if (value >= 1 && value <= 99999999) {
    n = 1;
    for (int32_t limit = 10; value >= limit && n < 8; limit *= 10) ++n;
  }
  if (digits) *digits = n;
  return "(I" + std::to_string(n) + ")";
}

Sequential_End SEQUENTIAL_RUN(const std::string& command, int width) {
  auto& S = SEQUENTIAL_SETTINGS;
  JOB_NAMES.CODFIL = std::string(Name_Length, ' ');
  Message_Unit = Log_Unit;
  JOB_NAMES.DATA_EXT(1) = std::string(Extension_Length, ' ');
  S.N_PROCESSED = 0;
  Series s;
  if (rt::len_trim(command) > 0)
    read_command_words(command, width, s);
  else
    console_dialogue(s);
  s.code = rt::trim(JOB_NAMES.CODFIL);

  const int32_t step = s.last < s.first ? -1 : 1;
  S.SEQ_ASCENDING = step == 1;
  S.SEQ_LAST = s.last;
  const int64_t runs = std::llabs(static_cast<int64_t>(s.last) - s.first) + 1;

  // The series' log belongs to the run that holds the job: a second run is
  // refused before it replaces the log.
  if (!Lock_Job(s.code + ".pcr")) {
    console_line(Job_Running_Message(s.code + ".pcr", s.code));
    throw rt::Stop(Fatal_Stop_Status);
  }
  const int log_ios =
      rt::open_ios(Log_Unit, {.file = s.code + ".log", .status = rt::Status::Replace, .action = rt::Action::Write});
  if (log_ios != 0)
    rt::stop(Fatal_Stop_Status, " => Error opening the log file " + s.code + ".log: " + Io_Reason(log_ios));
  write_log_header(s);
  console_line(" ");
  console_line("");

  if (!choose_naming(s)) {
    console_line(" => Abnormal end... Illegal format of names of data files! ");
    wait_for_enter();
    return Sequential_End::Naming_Failure;
  }

  console_line("");
  if (Run_Mode.BROVENIX32) {
    const std::string dashes = "    " + std::string(76, '-');
    console_line(dashes);
    console_line("    -- Running Brovenix (Version 0.80 - Dec2026-OXN QXV) in sequential mode ... ");
    console_line(dashes);
  } else {
    console_line(Console_Dashes);
    console_line("    -- Running Brovenix.26 (Version 1.00 - Dec2026-OXN QXV) in sequential mode ...");
    console_line(Console_Dashes);
  }
  console_line("");

  int64_t current = s.first;
  int32_t failed = 0;  // runs that ended abnormally
  for (int64_t k = 0; k < runs; ++k, current += step) {
    const int32_t number = static_cast<int32_t>(current);
    const std::string name = s.data_code + number_text(s, number);
    JOB_NAMES.DATA_FILE(1) = rt::fit(name, Name_Length);
    if (!data_file_exists(name) && !Run_Mode.MULTI_PATTERN) continue;
    // Each run tells its own abnormal end; the series keeps every one for
    // its exit status.
    const bool earlier_abnormal = Run_Mode.ABNORMAL_END;
    Run_Mode.ABNORMAL_END = false;
    std::string failure = "the refinement diverged";
    const std::uintmax_t step_start = log_end();
    try {
      Run_One_Problem(0);
    } catch (const rt::Stop& stop) {
      const std::string reason = stop_reason(stop, step_start);
      close_stopped_step(reason);
      failure = "the run stopped: " + reason;
      Run_Mode.ABNORMAL_END = true;
    }
    const bool run_failed = Run_Mode.ABNORMAL_END;
    Run_Mode.ABNORMAL_END = earlier_abnormal || run_failed;
    // The count of runs made: a 32-bit number as the engine keeps it.
    S.N_PROCESSED = static_cast<int32_t>(static_cast<uint32_t>(S.N_PROCESSED) + 1u);
    if (run_failed) {
      ++failed;
      report_failed_run(S.N_PROCESSED, s.code, failure);
    } else {
      report_run(S.N_PROCESSED);
    }
    keep_results(s, number);
    log_line(std::string(80, '-'));
  }

  console_line("");
  console_line("");
  console_line("    ");
  if (S.N_PROCESSED == 0) console_line(" => No file processed! Check the input code for data files! ");
  console_line(rt::write_string("(A,I5)", " => Number of processed files: ",
                                static_cast<int32_t>(static_cast<uint32_t>(S.N_PROCESSED) - static_cast<uint32_t>(failed))));
  if (failed > 0) {
    const std::string count = rt::write_string("(A,I5)", " => Number of failed files:    ", failed);
    console_line(count);
    log_line(count);
    console_line(" => Abnormal end: some files failed...Details in " + s.code + ".log file");
  } else {
    console_line(" => Normal end...Details in " + s.code + ".log file");
  }
  if (S.WAIT_AT_END) wait_for_enter();
  return Sequential_End::Normal;
}

}  // namespace brovenix
