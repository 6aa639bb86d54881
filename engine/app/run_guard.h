// What keeps a run's files safe around it: the lock that lets one run of a
// job work in its folder at a time, the names of the temporary files a run
// writes before it puts them in place (and their removal when a stopped run
// left them), and the handling of the stop signals.
#pragma once

#include <string>
#include <vector>

namespace brovenix {

// The lock of a job: an advisory lock on its control file (no lock file of
// its own; the lock goes with the process, so a killed run leaves none).
// True when this process holds it (taken now or already), false when
// another run holds it. A control file that does not exist takes no lock
// (true: its opening reports it).
bool Lock_Job(const std::string& control_file);

// Stops with " => The job <code> is running in this folder ..." when
// another run holds the lock of the control file.
std::string Job_Running_Message(const std::string& control_file, const std::string& code);
void Lock_Job_Or_Stop(const std::string& control_file, const std::string& code);

// The new control file, still under its temporary name, takes the job's
// lock before it is renamed over the control file, so a run started at that
// moment finds it locked.
void Move_Job_Lock_To(const std::string& temporary);

// The part of the temporary names of the job's files that the engine
// recognises: <file>.brovenix-<code without its folder>-<job>.<6 characters>,
// where <job> (8 hexadecimal digits) stands for the job's control file by
// its whole path: a file named after a data file of another folder may be
// written by jobs of the same code in several folders, and each job knows
// its own temporaries there.
std::string Temporary_Marker(const std::string& code);

// Removes the temporary files that a run of the job stopped by a signal it
// could not handle (SIGKILL) or a crash left in the job's folder; one
// message each. Called once the job's lock is taken (no run of this job is
// then writing any).
void Remove_Stale_Temporaries(const std::string& code);
// Ends the run's hold (its temporaries not put in place are removed), then
// removes the job's stale temporaries beside each file the run wrote (those
// still held and those it put in place, `placed`), in the folders of their
// names: a file named after a data file of another folder keeps a killed
// run's temporary there. Called while the lock is held.
void End_Run_Hold(const std::string& code, const std::vector<std::string>& placed) noexcept;

// From start-up on: SIGINT, SIGTERM and SIGHUP are taken by a thread of the
// engine that removes the run's temporary files, tells the user what was
// kept and ends the process by the signal; SIGXFSZ is ignored, so a file
// that reaches the file-size limit is a failed write the engine reports;
// SIGPIPE is ignored, so a console whose reader went away (`brovenix job |
// head`, a pager quit early) ends nothing: the run goes on to its end and
// its listing says once that the console was lost. Once per process.
void Install_Stop_Signal_Handling();

// Notes in the listing, once for each listing, that the console went away
// (a listing just opened: new_listing). Nothing while the console works.
void Note_Lost_Console(bool new_listing = false) noexcept;

// The parallel run time was refused a thread for a team (by `error`): a
// process or memory limit tightened after the start beyond what the teams
// were sized to. The run's held temporaries go, the user is told why and
// what was kept, and the process ends with the fatal status; from inside
// the run time, which has no way back from a missing thread.
[[noreturn]] void Stop_For_Refused_Thread(int error) noexcept;

// A run is between its lock and the end of putting its files in place: the
// stop message says what a signal left.
void Set_Run_In_Progress(bool on);

}  // namespace brovenix
