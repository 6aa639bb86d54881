// Naming and opening of the job files by action code.
//
// Action table (name parts: code = CODFIL, data = DATA_FILE of the pattern,
// ext = its DATA_EXT, sfx = the pattern suffix, ph = the phase number):
//   -12 unit 12 any        code+sfx.bac, data.bac (BAC message, short form)
//    -1 unit  1 read       code.new
//     1 unit  1 read       code.pcr
//     2 units 7, 8 new     code.out (failure ends the program), code.sum
//     3 unit  3 new        code.sym          4 unit 2 append code.rpa
//     5 unit  4 read       data-file search  6 unit 15 read reflection-file search
//     7 unit  9 new (r/w)  code+sfx.msf with text, else code+sfx.fou
//     8 unit 10 new        code+sfx.hkl      9 unit 11 append code.sav
//    10 unit 16 new        code+ph+sfx.hkl, or hkl+ph+sfx.hkl after a later-name action 6
//    11 unit 17 new whole  code+sfx.prf; phase -k (k >= 2): code+sfx+k.prf
//    12 unit 12 read       background input  13 unit 13 read IRF_FILE
//    14 unit 14 new        code+sfx.sim         15 unit 18 new code+ph.sch
//    16 unit 19 new        code.new          17 unit 21 new code.ins (pattern 0), code+sfx.inp
//    18 unit 22 new        code+ph.atm       19 unit 23 new code+ph+sfx.sub
//    20 unit 24 read       code.shp, global.shp
//    21 unit 25 read       code+sfx.cor, cor+sfx.cor
//    22 unit 26 new        code+ph+sfx_cltr.int (pattern >= 2), code+ph_cltr.int
//    24 unit 29 new        code+ph+sfx.mic   25 unit 31 new code.spf
//    26 unit 32 new        edma.input      1000 switches the pattern suffix on
#include "engine/run/job_files.h"
#include "engine/run/job_title.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <initializer_list>

#include "engine/run/messages.h"
#include "engine/run/run_mode.h"
#include "runtime/format.h"
#include "runtime/held_files.h"
#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

enum class Mode {
  Read,          // must exist; reading from its start
  ReadWrite,     // must exist and be writable; reading and writing from its start
  New,           // created empty for writing (an existing file is replaced)
  NewReadWrite,  // as New, opened for reading and writing
  NewWhole,      // as New, but written under a temporary name and put in place
                 // only when the unit is closed after a successful run, so a
                 // failure never leaves a half-written control or structure file
  Append,        // existing: writing at its end; missing: created
  Any,           // reading and writing from its start; created empty when missing
};

rt::Open open_settings(const std::string& name, Mode mode) {
  switch (mode) {
    case Mode::Read: return {.file = name, .status = rt::Status::Old, .action = rt::Action::Read};
    case Mode::ReadWrite: return {.file = name, .status = rt::Status::Old, .action = rt::Action::ReadWrite};
    case Mode::New: return {.file = name, .status = rt::Status::Replace, .action = rt::Action::Write};
    case Mode::NewReadWrite: return {.file = name, .status = rt::Status::Replace, .action = rt::Action::ReadWrite};
    case Mode::NewWhole:
      return {.file = name, .status = rt::Status::Replace, .action = rt::Action::Write, .whole = true};
    case Mode::Append:
      return {.file = name, .status = rt::Status::Unknown, .position = rt::Position::Append, .action = rt::Action::Write};
    case Mode::Any:
      return {.file = name, .status = rt::Status::Unknown, .position = rt::Position::Rewind, .action = rt::Action::ReadWrite};
  }
  return {};
}

// Names are cut to 512 characters; OPEN_NAME and OPEN_UNIT record the
// attempt, OPEN_REASON why it failed.
bool try_open(const std::string& full_name, int32_t unit, Mode mode) {
  const std::string name = rt::trim(rt::fit(full_name, Name_Length));
  JOB_NAMES.OPEN_NAME = rt::fit(name, Name_Length);
  Job_Files_State.OPEN_UNIT = unit;
  // The run time would fall back to reading only; a file opened for
  // reading and writing must be writable.
  if (mode == Mode::ReadWrite && rt::file_exists(name) && ::access(name.c_str(), W_OK) != 0) {
    Job_Files_State.OPEN_REASON = std::strerror(EACCES);
    return false;
  }
  const int ios = rt::open_ios(unit, open_settings(name, mode));
  Job_Files_State.OPEN_REASON = ios == 0 ? std::string() : Io_Reason(ios);
  return ios == 0;
}

bool try_names(std::initializer_list<std::string> names, int32_t unit, Mode mode) {
  for (const std::string& name : names)
    if (try_open(name, unit, mode)) return true;
  return false;
}

std::string unit_field(int32_t unit) { return rt::write_string("(A,I2)", " Unit:", unit); }

std::string data_file_of(int32_t pattern) {
  if (pattern < 1 || pattern > Max_Patterns) return {};
  return rt::trim(JOB_NAMES.DATA_FILE(pattern));
}

std::string data_ext_of(int32_t pattern) {
  if (pattern < 1 || pattern > Max_Patterns) return {};
  return rt::trim(JOB_NAMES.DATA_EXT(pattern));
}

void set_data_ext(int32_t pattern, const std::string& ext) {
  if (pattern >= 1 && pattern <= Max_Patterns) JOB_NAMES.DATA_EXT(pattern) = rt::fit(ext, Extension_Length);
}

// Data-file search: the stored extension (".dat" when blank), then the
// other extensions the engine knows, each stored before it is tried.
bool open_data_file(int32_t pattern, int32_t unit) {
  const std::string data = data_file_of(pattern);
  std::string first = data_ext_of(pattern);
  if (first.empty()) {
    first = ".dat";
    set_data_ext(pattern, first);
  }
  if (try_open(data + first, unit, Mode::Read)) return true;
  for (const char* ext : {".uxd", ".acq", ".csv", ".udf", ".jcp", ".xrdml"}) {
    set_data_ext(pattern, ext);
    if (try_open(data + ext, unit, Mode::Read)) return true;
  }
  return false;
}

// Reflection-file search; HKL_NAME_KIND tells action 10 which name family won.
bool open_reflection_input(int32_t pattern, const std::string& code, const std::string& phase,
                           const std::string& suffix, int32_t unit) {
  const std::string data = data_file_of(pattern);
  JOB_NAMES.HKL_NAME_KIND = 0;
  const bool integrated = pattern >= 1 && pattern <= Max_Patterns && JOB_NAMES.INT_PATTERN(pattern);
  const std::string first = integrated ? data + data_ext_of(pattern) : code + phase + suffix + ".hkl";
  // Input only: a read-only reflection file is read.
  if (try_open(first, unit, Mode::Read)) return true;
  JOB_NAMES.HKL_NAME_KIND = 1;
  if (try_names({data + suffix + ".int", Beside_Control_File("hkl" + phase + suffix + ".hkl"),
                 code + phase + suffix + ".int"},
                unit,
                Mode::Read))
    return true;
  JOB_NAMES.OPEN_NAME = rt::fit(code + phase + ".hkl," + "hkl" + phase + ".hkl," + data + suffix + ".int", Name_Length);
  return false;
}

// Background input: the first of the two names that exists.
bool open_background_input(const std::string& code, const std::string& data, const std::string& suffix,
                           int32_t unit) {
  const std::string own = code + suffix + ".bac";
  const std::string shared = data + ".bac";
  if (rt::file_exists(own)) return try_open(own, unit, Mode::Read);
  if (rt::file_exists(shared)) return try_open(shared, unit, Mode::Read);
  JOB_NAMES.OPEN_NAME = rt::fit(own, Name_Length);
  Job_Files_State.OPEN_UNIT = unit;
  Job_Files_State.OPEN_REASON = std::strerror(ENOENT);
  return false;
}

void count_lines(int32_t unit, int32_t* nlines) {
  std::string line;
  int32_t n = 0;
  while (rt::read_line(unit, line) == 0) ++n;
  *nlines = n;
  rt::rewind(unit);
}

}  // namespace

std::string Io_Reason(int ios) { return ios > 0 && ios < 4096 ? std::strerror(ios) : rt::iomsg(); }

std::string Write_Reason(const std::string& name, int ios) {
  // A write that failed on the way (a full disk, a file-size limit, a close
  // or a rename that could not finish) is recorded by the run time with the
  // system's reason; a file that did not open (a name taken by a folder, a
  // folder without room for the temporary) gives its reason by the iostat.
  const auto failure = rt::last_write_failure();
  return failure && failure->file == name ? failure->reason : Io_Reason(ios);
}

std::string Job_File_Write_Failure(const std::string& name, const std::string& reason) {
  return " => Error writing the file " + name + ": " + reason;
}

void Job_File_Write_Failed(const std::string& name, const std::string& reason) {
  STOP_MESSAGE(Job_File_Write_Failure(name, reason), 1);
  throw rt::Stop(Fatal_Stop_Status);  // STOP_MESSAGE with a non-zero stop never returns
}

void Write_Job_File_Whole(const std::string& name, const std::function<void(int unit)>& writes, rt::Open how) {
  const int ios = rt::write_file_whole(name, how, writes);
  if (ios == 0) return;
  Job_File_Write_Failed(name, Write_Reason(name, ios));
}

void OPEN_FILE_ERROR(int32_t unit) {
  Engine_Error_State.set(" => Error opening file: " + rt::trim(JOB_NAMES.OPEN_NAME) + unit_field(unit));
}

void OPEN_JOB_FILES(int32_t nopf, int32_t pattern, int32_t phase, std::optional<std::string_view> text,
                    int32_t* nlines) {
  auto& S = Job_Files_State;
  if (nopf == Switch_Pattern_Suffix_On) {
    S.PATTERN_SUFFIX_ON = true;
    return;
  }
  S.PATTERN_SUFFIX.clear();
  S.OPEN_REASON.clear();
  if (S.PATTERN_SUFFIX_ON) S.PATTERN_SUFFIX = rt::trim(rt::fit(pattern < 1 ? "_" : "_" + std::to_string(pattern), 4));
  const std::string code = rt::trim(JOB_NAMES.CODFIL);
  const std::string data = data_file_of(pattern);
  const std::string& sfx = S.PATTERN_SUFFIX;
  const std::string ph = std::to_string(phase);

  bool opened = false;
  int32_t unit = 0;
  // Failure message other than the standard one of OPEN_FILE_ERROR.
  std::string failure;
  switch (nopf) {
    case -12:
      unit = 12;
      opened = try_names({code + sfx + ".bac", data + ".bac"}, unit, Mode::Any);
      failure = " => Error opening a BAC-file: " + data + ".bac";
      break;
    // The control file is input: only read (its new text is written under
    // another name and put in place), so a read-only file or folder is read.
    case -1: opened = try_open(code + ".new", unit = 1, Mode::Read); break;
    case 1: opened = try_open(code + ".pcr", unit = 1, Mode::Read); break;
    case 2:
      // The listing has no recovery path: a listing that cannot be created
      // ends the program with the input/output error.
      if (!try_open(code + ".out", Listing_Unit, Mode::New))
        rt::stop(1, " => Error opening file: " + code + ".out Unit: 7\n => " + S.OPEN_REASON +
                        ": no file of the job is changed");
      opened = try_open(code + ".sum", unit = Summary_Unit, Mode::New);
      break;
    case 3: opened = try_open(code + ".sym", unit = 3, Mode::New); break;
    case 4: opened = try_open(code + ".rpa", unit = 2, Mode::Append); break;
    case 5:
      opened = open_data_file(pattern, unit = 4);
      failure = " ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=" + data + unit_field(unit);
      break;
    case 6:
      opened = open_reflection_input(pattern, code, ph, sfx, unit = 15);
      if (!opened) failure = " => Error opening a (hkl)-file: " + rt::trim(JOB_NAMES.OPEN_NAME) + unit_field(unit);
      break;
    case 7:  // the older build always writes the .fou name
      opened = try_open(code + sfx + (text && !Run_Mode.BROVENIX32 ? ".msf" : ".fou"), unit = 9, Mode::NewReadWrite);
      break;
    case 8: opened = try_open(code + sfx + ".hkl", unit = 10, Mode::New); break;
    case 9: opened = try_open(code + ".sav", unit = 11, Mode::Append); break;
    case 10:
      // The older build's second name is hkl_out<n>: the reflections read
      // from hkl<n>.hkl stay as they were.
      opened = try_open(JOB_NAMES.HKL_NAME_KIND == 0
                            ? code + ph + sfx + ".hkl"
                            : Beside_Control_File((Run_Mode.BROVENIX32 ? "hkl_out" : "hkl") + ph + sfx + ".hkl"),
                        unit = 16, Mode::New);
      break;
    case 11: {
      const std::string numbered = phase <= -2 ? std::to_string(-phase) : std::string();
      opened = try_open(code + sfx + numbered + ".prf", unit = 17, Mode::NewWhole);
      break;
    }
    case 12:
      opened = open_background_input(code, data, sfx, unit = 12);
      failure = " => Error opening a BAC-file: " + code + sfx + ".bac   - or - " + data + ".bac";
      break;
    case 13: {
      const std::string irf = pattern >= 1 && pattern <= Max_Patterns ? rt::trim(JOB_NAMES.IRF_FILE(pattern)) : "";
      opened = try_open(irf, unit = 13, Mode::Read);
      failure = "Error opening Instrumental Resolution File: " + irf;
      break;
    }
    case 14: opened = try_open(code + sfx + ".sim", unit = 14, Mode::New); break;
    case 15: opened = try_open(code + ph + ".sch", unit = 18, Mode::New); break;
    case 16: opened = try_open(code + ".new", unit = 19, Mode::NewWhole); break;
    case 17: opened = try_open(pattern == 0 ? code + ".ins" : code + sfx + ".inp", unit = 21, Mode::NewWhole); break;
    case 18: opened = try_open(code + ph + ".atm", unit = 22, Mode::New); break;
    case 19: opened = try_open(code + ph + sfx + ".sub", unit = 23, Mode::New); break;
    case 20: opened = try_names({code + ".shp", Beside_Control_File("global.shp")}, unit = 24, Mode::Read); break;
    case 21: opened = try_names({code + sfx + ".cor", Beside_Control_File("cor" + sfx + ".cor")}, unit = 25, Mode::Read); break;
    case 22:
      opened = try_open(pattern >= 2 ? code + ph + sfx + "_cltr.int" : code + ph + "_cltr.int", unit = 26, Mode::New);
      break;
    case 24: opened = try_open(code + ph + sfx + ".mic", unit = 29, Mode::New); break;
    case 25: opened = try_open(code + ".spf", unit = 31, Mode::New); break;
    case 26: opened = try_open(Beside_Control_File("edma.input"), unit = 32, Mode::New); break;
    default:
      Engine_Error_State.set(" => Illegal option nopf:" + std::to_string(nopf));
      return;
  }
  if (!opened) {
    if (failure.empty())
      OPEN_FILE_ERROR(S.OPEN_UNIT);
    else
      Engine_Error_State.set(failure);
    S.FAILED_MESSAGE = Engine_Error_State.message;
    return;
  }
  const bool counts_lines = nopf == 5 || nopf == 6 || nopf == 12 || nopf == 13 || nopf == 20 || nopf == 21;
  if (nlines && counts_lines) count_lines(unit, nlines);
}

std::string Job_Title_Text() {
  const std::string title = rt::fit(JOB_NAMES.JOB_TITLE, Title_Length);
  return rt::trim(title.compare(0, 4, "COMM") == 0 ? title.substr(4) : title);
}

std::string Control_File_Kept_Reason(const std::string& control_file) {
  struct stat st {};
  if (::stat(control_file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  if (::access(control_file.c_str(), W_OK) != 0 && errno == EACCES)
    return "this run may not write it";
  if (st.st_nlink > 1)
    return "it has " + std::to_string(st.st_nlink) +
           " names (hard links): a new file in its place would leave the others with the old values";
  return {};
}

void Stop_On_Temporary_Folder(int ios) { Stop_On_Temporary_Folder(Io_Reason(ios)); }

void Stop_On_Temporary_Folder(const std::string& reason) {
  STOP_MESSAGE(" => The temporary folder " + rt::temporary_folder() + " (TMPDIR) cannot be used: " + reason, 1);
  throw rt::Stop(Fatal_Stop_Status);  // not reached
}

void Check_Temporary_Folder() {
  // A block of the size of a file system's page: a folder with less room
  // than that left takes no scratch file of the run. A file-size limit
  // (ulimit -f) smaller than the block is not the folder's: the run reports
  // it at the file it cuts.
  constexpr size_t Check_Bytes = 4096;
  const int unit = rt::free_unit();
  if (unit < 0) return;  // the run's own scratch files say it
  if (const int opened = rt::open_ios(unit, rt::Open{.status = rt::Status::Scratch}); opened != 0)
    Stop_On_Temporary_Folder(opened);
  const auto before = rt::last_write_failure();
  std::string reason;
  try {
    rt::write_line(unit, std::string(Check_Bytes - 1, ' '));
    rt::flush(unit);
  } catch (const rt::Stop&) {
    const auto failure = rt::last_write_failure();
    reason = failure && !(before && before->file == failure->file && before->message == failure->message)
                 ? failure->reason
                 : "a block could not be written";
  }
  try {
    rt::close(unit);
  } catch (const rt::Stop& stop) {
    if (reason.empty()) reason = rt::trim(stop.text);
  }
  if (!reason.empty() && reason != std::strerror(EFBIG)) Stop_On_Temporary_Folder(reason);
}

namespace {

// The folder of the job code ("" when it names none).
std::filesystem::path control_file_folder() {
  return std::filesystem::path(rt::trim(JOB_NAMES.CODFIL)).parent_path();
}

}  // namespace

std::string Beside_Control_File(const std::string& name) {
  const std::filesystem::path folder = control_file_folder();
  if (name.empty() || folder.empty() || name.front() == '/') return name;
  return (folder / name).lexically_normal().string();
}

std::string As_Named_In_Control_File(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path folder = control_file_folder();
  if (name.empty() || folder.empty()) return name;
  std::error_code ec;
  const fs::path absolute = fs::absolute(name, ec).lexically_normal();
  const fs::path from = fs::absolute(folder, ec).lexically_normal();
  if (ec) return name;
  const fs::path relative = absolute.lexically_relative(from);
  // An absolute name outside the folder stays as it was given.
  if (relative.empty() || (name.front() == '/' && *relative.begin() == "..")) return name;
  return relative.string();
}

}  // namespace brovenix
