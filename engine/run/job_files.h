// The job files: every file of a job that the engine opens on a fixed unit is
// named from JOB_NAMES and opened by OPEN_JOB_FILES, by action code. Failures
// are left in Engine_Error_State for the caller to report.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/run/engine_error_state.h"
#include "engine/run/job_names.h"
#include "runtime/units.h"

namespace brovenix {

// Fixed units of the job files the run driver opens.
constexpr int32_t Control_File_Unit = 1;
constexpr int32_t Listing_Unit = 7;
constexpr int32_t Summary_Unit = 8;

// Action codes with a name of their own.
constexpr int32_t Open_New_Control_File = -1;  // <code>.new read as the control file
constexpr int32_t Open_Control_File = 1;       // <code>.pcr
constexpr int32_t Open_Listing_And_Summary = 2;
constexpr int32_t Open_Data_File = 5;
constexpr int32_t Open_Reflection_Input = 6;
constexpr int32_t Switch_Pattern_Suffix_On = 1000;

// Module state of the opener.
struct Job_Files_State_Type {
  bool PATTERN_SUFFIX_ON = false;   // switched on by action 1000; nothing switches it off
  std::string PATTERN_SUFFIX;       // "_<pattern>" while the switch is on, else empty
  int32_t OPEN_UNIT = 0;            // unit of the file being opened
  // Why the last name tried did not open (the system's text: "Permission
  // denied", "Is a directory"), and the failure message that call left in
  // Engine_Error_State, so the run can add the reason to that message.
  std::string OPEN_REASON;
  std::string FAILED_MESSAGE;

  void reset() { *this = Job_Files_State_Type{}; }
};
inline Job_Files_State_Type Job_Files_State;

// Opens the file of action nopf for the pattern and phase (see the action
// table in job_files.cpp). text: its presence alone chooses the ".msf" name of
// action 7. nlines (actions 5, 6, 12, 13, 20, 21): the number of lines of the
// file just opened, which is positioned at its start again; unchanged when
// nothing was opened. On failure the flag of Engine_Error_State is on and its
// message filled; the routine never stops the program (except that a
// listing which cannot be created ends it, as any failed creation of the
// listing does).
void OPEN_JOB_FILES(int32_t nopf, int32_t pattern, int32_t phase,
                    std::optional<std::string_view> text = std::nullopt, int32_t* nlines = nullptr);

// " => Error opening file: " + OPEN_NAME + " Unit:" + unit (I2) into
// Engine_Error_State, flag on. Prints nothing, does not stop.
void OPEN_FILE_ERROR(int32_t unit);

// Why an open or a write that returned the iostat failed: the system's
// text ("Is a directory") where the iostat is an error number, else the
// run time's message.
std::string Io_Reason(int ios);

// Why a whole-file write of name (rt::write_file_whole) that returned ios
// failed, in the system's words: the reason the run time recorded for the
// failed write of that file, else the iostat's.
std::string Write_Reason(const std::string& name, int ios);

// " => Error writing the file <name>: <reason>", the line of a job file that
// could not be written; Job_File_Write_Failed writes it and ends the run
// (exit 1), the run driver then saying what was kept.
std::string Job_File_Write_Failure(const std::string& name, const std::string& reason);
[[noreturn]] void Job_File_Write_Failed(const std::string& name, const std::string& reason);

// Writes a result file of the job whole (under a temporary name, put in
// place only when every write succeeded). A failure ends the run as a
// failed write of any job file does: " => Error writing the file <name>:
// <reason>", then the run driver says what was kept, exit 1.
void Write_Job_File_Whole(const std::string& name, const std::function<void(int unit)>& writes,
                          rt::Open how = {.action = rt::Action::Write});

// A scratch file that could not be made (open_ios returned ios): the run
// stops with the temporary folder's name (TMPDIR) and the reason, never
// blaming a file of the job.
// The same where the scratch file was made and a write to it failed
// (a full folder): the reason in the system's words.
[[noreturn]] void Stop_On_Temporary_Folder(int ios);
[[noreturn]] void Stop_On_Temporary_Folder(const std::string& reason);
// At a run's start, before it changes any file: a scratch file made in the
// temporary folder and a block written to it, or the stop of
// Stop_On_Temporary_Folder. A missing or full folder was found only when
// the run wrote its new control text, after every cycle.
void Check_Temporary_Folder();

// Why the control file may not be replaced by a new one ("" when it may):
// the run may not write it (its mode, another user's file), or it has other
// names (hard links) that a new file in its place would leave with the old
// values. The new values then go to <code>.new.
std::string Control_File_Kept_Reason(const std::string& control_file);

// Names the control file gives (data files, resolution files) are the
// control file's folder's, wherever the run is started from: a job run as
// `brovenix job/nacl` reads what `brovenix nacl` inside job/ reads and
// writes names that run reads. Beside_Control_File gives the name as the
// run opens it (the folder of the job code put before a relative name);
// As_Named_In_Control_File the name as the control file holds it (relative
// to that folder; an absolute name outside it stays absolute).
std::string Beside_Control_File(const std::string& name);
std::string As_Named_In_Control_File(const std::string& name);

}  // namespace brovenix
