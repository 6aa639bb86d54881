// The job's lock, the temporary names of its files and the stop signals.
#include "engine/app/run_guard.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/thread_supply.h"
#include "runtime/console.h"
#include "runtime/held_files.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

struct Job_Lock_State {
  int fd = -1;  // open on the locked control file
  dev_t dev = 0;
  ino_t ino = 0;
};

Job_Lock_State& job_lock() {
  static Job_Lock_State lock;
  return lock;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Holds the lock on fd's file from now on, in place of any earlier one.
void keep_lock(int fd, const struct stat& st) {
  Job_Lock_State& lock = job_lock();
  if (lock.fd >= 0) ::close(lock.fd);
  lock = {fd, st.st_dev, st.st_ino};
}

std::atomic<bool> Run_In_Progress{false};
// The unit of the run's messages (the console or the log) when it began:
// the reader of a new control file sends its own to a scratch unit.
std::atomic<int32_t> Run_Message_Unit{Console_Unit};

void tell_stop(std::string_view text) {
  const std::string line = Message_Line(text);
  const int32_t unit = Run_Message_Unit.load();
  rt::write_line(unit, line);
  if (unit != Listing_Unit && rt::is_open(Listing_Unit)) rt::write_line(Listing_Unit, line);
}

std::string signal_name(int sig) {
  switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(sig);
  }
}

// The stop by a signal, on the engine's own thread (not in a signal
// handler): the held temporaries go first, then the message, then the
// process ends by the signal itself, as the shell expects of an interrupted
// program.
// Removes the held temporaries and, for a run in progress (or `always`),
// says why the run stops (`why`) and what it left (`before`: what came
// before the stop, as the user knows it).
void stop_the_run(const std::string& why, const std::string& before, bool always) noexcept {
  const int placed = rt::remove_held_temporaries();
  const bool in_progress = Run_In_Progress.load();
  if (!in_progress && !always) return;
  try {
    tell_stop(why);
    if (in_progress)
      tell_stop(placed == 0 ? " => No file of the run was put in place: the control file and the job's "
                              "other files are kept as they were"
                            : " => It had put its files in place before " + before +
                                  ": the control file and the job's other files are the new ones");
    rt::flush(Listing_Unit);
    rt::flush(Summary_Unit);
  } catch (...) {
    // a message that cannot be written (a full disk) does not keep the process alive
  }
}

[[noreturn]] void stop_by_signal(int sig) {
  stop_the_run(" => The run was stopped by " + signal_name(sig) + ".", "the signal", false);
  ::signal(sig, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);
}

}  // namespace

bool Lock_Job(const std::string& control_file) {
  struct stat st {};
  if (::stat(control_file.c_str(), &st) != 0) return true;
  const Job_Lock_State& lock = job_lock();
  if (lock.fd >= 0 && lock.dev == st.st_dev && lock.ino == st.st_ino) return true;
  // The lock is taken on the file open now; a control file renamed over
  // meanwhile by the run that held it is locked again as the new file.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = ::open(control_file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;  // the control file's opening reports why
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int e = errno;
      ::close(fd);
      if (e == EWOULDBLOCK) return false;
      return true;  // a file system without locks: nothing to refuse on
    }
    struct stat held {}, now {};
    if (::fstat(fd, &held) == 0 && ::stat(control_file.c_str(), &now) == 0 && same_file(held, now)) {
      keep_lock(fd, held);
      return true;
    }
    ::close(fd);
  }
  return true;
}

std::string Job_Running_Message(const std::string& control_file, const std::string& code) {
  return " => The job " + code + " is running in this folder (" + control_file +
         " is locked by that run): this run is refused and changes no file";
}

void Lock_Job_Or_Stop(const std::string& control_file, const std::string& code) {
  if (!Lock_Job(control_file)) STOP_MESSAGE(Job_Running_Message(control_file, code), 1);
}

void Move_Job_Lock_To(const std::string& temporary) {
  const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0) {
    ::close(fd);
    return;
  }
  keep_lock(fd, st);
}

std::string Temporary_Marker(const std::string& code) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path job = fs::absolute(code, ec);
  if (const fs::path real = fs::weakly_canonical(job, ec); !ec) job = real;
  // FNV-1a of the path, 32 bits (unsigned: its overflow is the hash).
  uint32_t hash = 2166136261u;
  for (const unsigned char c : job.string()) hash = (hash ^ c) * 16777619u;
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(hash));
  // The code's first 64 characters (the hash tells jobs apart), so that a
  // long code leaves room in a temporary's name for the file's own.
  return ".brovenix-" + fs::path(code).filename().string().substr(0, 64) + "-" + digits + ".";
}

namespace {

// Removes the job's temporaries in the folder (a name's folder as given,
// "" for the working folder); one message each.
void remove_stale_in(const std::filesystem::path& folder, const std::string& marker) {
  namespace fs = std::filesystem;
  constexpr size_t Random_Part = 6;  // the characters mkstemp puts in place of XXXXXX
  std::error_code ec;
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= marker.size() + Random_Part) continue;
    const size_t at = name.size() - Random_Part - marker.size();
    if (name.compare(at, marker.size(), marker) != 0) continue;
    if (!std::all_of(name.end() - Random_Part, name.end(), [](unsigned char c) { return std::isalnum(c) != 0; }))
      continue;
    std::error_code type;
    // Named as the job names its files: in their folder as given.
    if (it->is_regular_file(type)) stale.push_back(folder / name);
  }
  for (const fs::path& p : stale) {
    std::error_code removed;
    if (fs::remove(p, removed))
      WRITE_MESSAGE(" => Removed " + p.string() + ": the temporary file of a run of the job that was stopped");
  }
}

}  // namespace

namespace {

// The folder of a file's name and, for a symbolic link, the folder of the
// file it leads to (where the run writes the file's temporaries).
std::vector<std::filesystem::path> folders_of(const std::string& file) {
  namespace fs = std::filesystem;
  std::vector<fs::path> folders = {fs::path(file).parent_path()};
  std::error_code ec;
  if (fs::is_symlink(file, ec)) {
    const fs::path target = fs::canonical(file, ec);
    if (!ec) folders.push_back(target.parent_path());
  }
  return folders;
}

bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
  namespace fs = std::filesystem;
  std::error_code ec;
  return a == b || fs::equivalent(a.empty() ? fs::path(".") : a, b.empty() ? fs::path(".") : b, ec);
}

// Removes the job's stale temporaries in each folder of the files not yet
// in folders (which it extends).
void remove_stale_beside(const std::vector<std::string>& files, const std::string& marker,
                         std::vector<std::filesystem::path>& folders) {
  for (const std::string& file : files)
    for (const std::filesystem::path& folder : folders_of(file)) {
      if (std::any_of(folders.begin(), folders.end(), [&](const auto& f) { return same_folder(f, folder); }))
        continue;
      folders.push_back(folder);
      remove_stale_in(folder, marker);
    }
}

}  // namespace

void Remove_Stale_Temporaries(const std::string& code) {
  std::vector<std::filesystem::path> folders;
  remove_stale_beside({code + ".pcr"}, Temporary_Marker(code), folders);
}

void End_Run_Hold(const std::string& code, const std::vector<std::string>& placed) noexcept {
  namespace fs = std::filesystem;
  try {
    std::vector<std::string> written = rt::held_files();
    written.insert(written.end(), placed.begin(), placed.end());
    rt::end_hold();
    // The control file's folders were cleaned at the run's start.
    std::vector<fs::path> folders = folders_of(code + ".pcr");
    remove_stale_beside(written, Temporary_Marker(code), folders);
  } catch (...) {
    // No memory for the names, or a message that cannot be written: the
    // stale files stay for the next run; this run's end is not changed.
    rt::end_hold();
  }
}

namespace {
std::atomic<bool> Lost_Console_Noted{false};  // in the listing open now
}  // namespace

void Note_Lost_Console(bool new_listing) noexcept {
  if (new_listing) Lost_Console_Noted.store(false);
  const std::string reason = rt::console_lost_reason();
  if (reason.empty() || !rt::is_open(Listing_Unit) || Lost_Console_Noted.exchange(true)) return;
  try {
    rt::write_line(Listing_Unit, " => The console went away (" + reason +
                                     "): the run goes on to its end without showing its messages");
  } catch (...) {
    // a listing that cannot be written says so at its next write
  }
}

void Install_Stop_Signal_Handling() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
  rt::set_console_lost_hook([](const std::string&) { Note_Lost_Console(); });
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal the process was started with ignored (nohup, a background
    // job) stays ignored.
    struct sigaction now {};
    if (::sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
    sigaddset(&set, sig);
  }
  // Blocked in this thread before any other starts, so every thread of the
  // process inherits it and only the waiting thread takes these signals.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  try {
    const Own_Thread_Start own;
    std::thread([set] {
      int sig = 0;
      if (sigwait(&set, &sig) == 0) stop_by_signal(sig);
    }).detach();
  } catch (const std::system_error& refused) {
    // No thread (a memory or process limit: the system says the same of
    // both): the run cannot be stopped safely, so it does not start.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    STOP_MESSAGE(" => There is not enough memory or no process left for the engine's threads (" +
                     refused.code().message() + "): the run stops before it opens any file",
                 1);
  }
}

void Stop_For_Refused_Thread(int error) noexcept {
  stop_the_run(" => The system refused a thread of the engine's team during the run (" +
                   std::string(std::strerror(error)) +
                   "): a process or memory limit tightened after the start; the run stops",
               "the refusal", true);
  ::_exit(Fatal_Stop_Status);
}

void Set_Run_In_Progress(bool on) {
  Run_Message_Unit.store(Message_Unit);
  Run_In_Progress.store(on);
}

}  // namespace brovenix
