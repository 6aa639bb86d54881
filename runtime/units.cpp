// The unit table (see units.h): C stdio files behind unit numbers, one lock
// per unit, gfortran's record layouts and iostat values.
#include "runtime/units.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>

#include "runtime/console.h"
#include "runtime/held_files.h"
#include "runtime/stop.h"

namespace rt {

namespace detail {
int set_iomsg(int ios, std::string msg);
}  // namespace detail

namespace {

using detail::set_iomsg;

struct Unit {
  std::mutex m;
  int number = 0;
  std::string name;
  FILE* fp = nullptr;
  bool console = false;  // 0, 5 or 6 not connected to a file
  Form form = Form::Formatted;
  Access access = Access::Sequential;
  Action action = Action::ReadWrite;
  bool scratch = false;
  std::string whole_temp;  // written whole: the temporary file renamed over name at the close
  bool held = false;           // written under a held temporary (whole_temp) that the close keeps
  bool hold_on_write = false;  // opened on the file itself, held from its first write
  enum class Last { None, Read, Write } last = Last::None;
  bool hit_end = false;  // a read met the end of the file
  bool open_record = false;  // a non-advancing write left the record open
  char* line_buf = nullptr;  // getline's buffer
  size_t line_cap = 0;
  ~Unit() { std::free(line_buf); }
};

std::mutex g_table_mutex;
std::map<int, std::shared_ptr<Unit>>& table() {
  static std::map<int, std::shared_ptr<Unit>> t;
  return t;
}

std::shared_ptr<Unit> console_unit(int n) {
  static std::shared_ptr<Unit> units[3] = {std::make_shared<Unit>(), std::make_shared<Unit>(),
                                           std::make_shared<Unit>()};
  int k = n == kErrorUnit ? 0 : n == kConsoleIn ? 1 : 2;
  Unit& u = *units[k];
  u.number = n;
  u.console = true;
  u.action = n == kConsoleIn ? Action::Read : Action::Write;
  return units[k];
}

bool is_console_number(int n) { return n == kErrorUnit || n == kConsoleIn || n == kConsoleOut; }

std::shared_ptr<Unit> find_unit(int n) {
  std::lock_guard<std::mutex> lock(g_table_mutex);
  auto it = table().find(n);
  if (it != table().end()) return it->second;
  if (is_console_number(n)) return console_unit(n);
  return nullptr;
}

std::string describe(const Unit& u) {
  if (u.console) return "(unit = " + std::to_string(u.number) + ", console)";
  return "(unit = " + std::to_string(u.number) + ", file = '" + u.name + "')";
}

[[noreturn]] void fail(const std::string& msg) { throw Stop(2, "Fortran runtime error: " + msg); }

// ---- the last failed write ----

std::mutex g_failure_mutex;
std::optional<Write_Failure>& failure() {
  static std::optional<Write_Failure> f;
  return f;
}

void record_write_failure(const std::string& file, int e, const std::string& message) {
  std::lock_guard<std::mutex> lock(g_failure_mutex);
  failure() = Write_Failure{file, std::strerror(e), message};
}

// A write to the unit's file that failed with errno e: recorded, and the run stops.
[[noreturn]] void write_failed(const Unit& u, int e) {
  const std::string msg = std::string(std::strerror(e)) + " " + describe(u);
  record_write_failure(u.name, e, "Fortran runtime error: " + msg);
  fail(msg);
}

// ---- files held for a run ----

struct Held_Entry {
  std::string key;     // the target as an absolute, normal path
  std::string name;    // as first opened
  std::string target;  // the file the temporary replaces (a link's target)
  std::string temp;
  bool open = false;   // a unit writes it
  int unit = -1;       // that unit's number
  const void* owner = nullptr;  // and that unit
};

struct Hold_State {
  bool on = false;
  bool refused = false;  // a signal stops the run: no new temporary
  std::string marker;
  std::vector<Held_Entry> files;
  int placed = 0;
};

// Locked after a unit's own lock where both are taken.
std::mutex g_hold_mutex;
Hold_State& hold() {
  static Hold_State h;
  return h;
}

// The file a name stands for: a symbolic link followed to its target
// (relative targets from the link's folder); the name itself otherwise.
std::string link_target(const std::string& name) {
  std::string path = name;
  for (int k = 0; k < 40; ++k) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> buf(4096);
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size() - 1);
    if (n <= 0) return path;
    const std::string to(buf.data(), static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    path = to.front() == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
  }
  return path;
}

std::string hold_key(const std::string& target) {
  std::error_code ec;
  const std::filesystem::path a = std::filesystem::absolute(target, ec);
  return (ec ? std::filesystem::path(target) : a).lexically_normal().string();
}

// A signal stops the run (remove_held_temporaries): a thread that would
// make or put in place a held file waits for the end of the process, which
// the stopping thread brings, instead of going on to end it otherwise.
[[noreturn]] void wait_for_the_stop(std::unique_lock<std::mutex>& held) {
  held.unlock();
  for (;;) ::pause();
}

Held_Entry* find_held(const std::string& key) {
  for (Held_Entry& e : hold().files)
    if (e.key == key) return &e;
  return nullptr;
}

void erase_held(const std::string& temp) {
  auto& f = hold().files;
  f.erase(std::remove_if(f.begin(), f.end(), [&](const Held_Entry& e) { return e.temp == temp; }), f.end());
}

int not_connected(int n) { return set_iomsg(kIoBadUnit, "Unit " + std::to_string(n) + " is not connected to a file"); }

int open_whole_temp(const std::string& name, std::string& temp, const std::string& marker = ".");

// Writes every byte (a short write is followed by the rest): 0, or the
// errno of the write that failed (a short write is no reason of its own;
// the write after it says why, "No space left on device").
int write_all(int fd, const char* bytes, size_t n) {
  while (n > 0) {
    const ssize_t done = ::write(fd, bytes, n);
    if (done < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (done == 0) return ENOSPC;
    bytes += done;
    n -= static_cast<size_t>(done);
  }
  return 0;
}

// The first write to a file opened at its start for writing while a hold is
// on: its content is copied to a held temporary, which the unit goes on
// reading and writing at the same place; the file stays as it was.
void hold_from_first_write(Unit& u) {
  u.hold_on_write = false;
  std::fflush(u.fp);
  const off_t here = ftello(u.fp);
  const char* mode = u.action == Action::Write ? "w" : "r+";
  std::unique_lock<std::mutex> hl(g_hold_mutex);
  Hold_State& h = hold();
  if (h.on && h.refused) wait_for_the_stop(hl);
  int fd = -1;
  std::string temp;
  const std::string target = link_target(u.name);
  if (!h.on) {
    // The hold ended while the unit was open: the file is written in place.
    fd = ::open(u.name.c_str(), (u.action == Action::Write ? O_WRONLY : O_RDWR) | O_CLOEXEC);
  } else {
    fd = open_whole_temp(target, temp, h.marker);
    if (fd >= 0) {
      char block[65536];
      off_t at = 0;
      for (ssize_t n; (n = ::pread(fileno(u.fp), block, sizeof block, at)) > 0; at += n)
        if (const int e = write_all(fd, block, static_cast<size_t>(n)); e != 0) {
          ::close(fd);
          ::unlink(temp.c_str());
          fd = -1;
          errno = e;
          break;
        }
    }
  }
  FILE* fp = fd >= 0 ? ::fdopen(fd, mode) : nullptr;
  if (!fp) {
    const int e = errno ? errno : EIO;
    if (fd >= 0) ::close(fd);
    if (!temp.empty()) ::unlink(temp.c_str());
    write_failed(u, e);
  }
  std::fclose(u.fp);
  u.fp = fp;
  fseeko(u.fp, here, SEEK_SET);
  if (!temp.empty()) {
    h.files.push_back({hold_key(target), u.name, target, temp, true, u.number, &u});
    u.held = true;
    u.whole_temp = temp;
  }
}

// C stdio needs a positioning call between reading and writing.
void switch_to(Unit& u, Unit::Last op) {
  if (!u.fp || u.last == op) return;
  if (op == Unit::Last::Write && u.hold_on_write) hold_from_first_write(u);
  if (u.last != Unit::Last::None) std::fseek(u.fp, 0, SEEK_CUR);
  // A sequential write makes the record written the last one of the file.
  if (op == Unit::Last::Write && u.access == Access::Sequential) {
    std::fflush(u.fp);
    off_t here = ftello(u.fp);
    struct stat st {};
    if (here >= 0 && fstat(fileno(u.fp), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > here)
      if (ftruncate(fileno(u.fp), here) != 0) { /* reported by the write that follows */ }
  }
  u.last = op;
}

// keep_whole: a unit written whole is put in place (else its temporary file
// is removed and the target left as it was).
int close_locked(Unit& u, bool delete_file, bool keep_whole = true) {
  int ios = 0;
  if (u.fp) {
    // A file that will replace another is on the disk before its rename, so
    // that a power loss after it finds the new file whole, not empty.
    const bool kept = (u.held || !u.whole_temp.empty()) && keep_whole && !delete_file;
    if (kept && (std::fflush(u.fp) != 0 || ::fdatasync(fileno(u.fp)) != 0) && errno != EINVAL) {
      const int e = errno;
      ios = set_iomsg(e, "Cannot close file '" + u.name + "': " + std::strerror(e));
      record_write_failure(u.name, e, "Fortran runtime error: " + iomsg());
    }
    if (std::fclose(u.fp) != 0 && ios == 0) {
      const int e = errno;
      ios = set_iomsg(e, "Cannot close file '" + u.name + "': " + std::strerror(e));
      if (u.action != Action::Read) record_write_failure(u.name, e, "Fortran runtime error: " + iomsg());
    }
    u.fp = nullptr;
    if (u.held) {
      // A held file stays aside for put_held_file; a failed or dropped one goes.
      std::lock_guard<std::mutex> hl(g_hold_mutex);
      Held_Entry* e = nullptr;
      for (Held_Entry& h : hold().files)
        if (h.temp == u.whole_temp) e = &h;
      if (ios == 0 && keep_whole && !delete_file && e) {
        if (e->owner == &u) e->open = false;
      } else {
        ::unlink(u.whole_temp.c_str());
        erase_held(u.whole_temp);
      }
      u.held = false;
      u.whole_temp.clear();
    } else if (!u.whole_temp.empty()) {
      if (ios == 0 && keep_whole && !delete_file && std::rename(u.whole_temp.c_str(), u.name.c_str()) != 0) {
        const int e = errno;
        ios = set_iomsg(e, "Cannot put the file '" + u.name + "' in place: " + std::strerror(e));
        record_write_failure(u.name, e, "Fortran runtime error: " + iomsg());
      }
      if (ios != 0 || !keep_whole || delete_file) ::unlink(u.whole_temp.c_str());
      u.whole_temp.clear();
    } else if (delete_file && !u.scratch) {
      ::unlink(u.name.c_str());
    }
  }
  return ios;
}

// The name of a temporary file beside name, for mkstemp: <file><marker>XXXXXX,
// the file's own part cut where the whole would pass the folder's limit on
// a name's length (a long job code), so that a file whose own name fits
// gets a temporary; the marker and the random end, by which the temporary
// is known, stay whole.
std::string temporary_pattern(const std::string& name, const std::string& marker) {
  const size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = 255;
  const size_t room = marker.size() + 6 < static_cast<size_t>(limit) ? static_cast<size_t>(limit) - marker.size() - 6 : 1;
  if (file.size() > room) file.resize(room);
  return folder + file + marker + "XXXXXX";
}

// A temporary file beside name for a unit written whole, with the permissions
// of the file it will replace (or of a new file) and its owner and group
// where the process may give them (a run by another user, root among them,
// leaves the file its owner's); its descriptor, or -1.
int open_whole_temp(const std::string& name, std::string& temp, const std::string& marker) {
  temp = temporary_pattern(name, marker);
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return -1;
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    // The owner first: a change of owner clears the set-id bits the mode
    // then puts back. Refused (another user's file), the group alone.
    if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) && ::fchown(fd, st.st_uid, st.st_gid) != 0)
      if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) { /* the runner's group: nothing else to do */ }
    ::fchmod(fd, st.st_mode & 07777);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  return fd;
}

int read_line_locked(Unit& u, std::string& line) {
  if (u.form != Form::Formatted) return set_iomsg(kIoBadOption, "Formatted read on unformatted unit " + describe(u));
  if (u.action == Action::Write) return set_iomsg(kIoBadAction, "Cannot read from file opened for WRITE " + describe(u));
  if (u.console) {
    if (!std::getline(console_in(), line)) return set_iomsg(kIoEnd, "End of file " + describe(u));
  } else {
    if (u.hit_end)
      return set_iomsg(kIoAfterEnd, "Sequential READ or WRITE not allowed after EOF marker, possibly use REWIND or BACKSPACE " + describe(u));
    switch_to(u, Unit::Last::Read);
    // getline: one locked call per record (large data files are read line by line).
    ssize_t n = ::getline(&u.line_buf, &u.line_cap, u.fp);
    if (n < 0) {
      if (std::ferror(u.fp)) return set_iomsg(errno ? errno : kIoCorruptFile, std::string(std::strerror(errno)) + " " + describe(u));
      u.hit_end = true;
      return set_iomsg(kIoEnd, "End of file " + describe(u));
    }
    if (n > 0 && u.line_buf[n - 1] == '\n') --n;
    line.assign(u.line_buf, static_cast<size_t>(n));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return 0;
}

// Whole records, each ended by '\n' but the last when the write does not
// advance (advance: it does), written with one call.
void write_joined_locked(Unit& u, std::string_view text, bool advance) {
  if (u.form != Form::Formatted) fail("Formatted write on unformatted unit " + describe(u));
  if (u.action == Action::Read) fail("Cannot write to file opened for READ " + describe(u));
  if (u.console) {
    std::ostream& os = u.number == kErrorUnit ? console_err() : console_out();
    if (!os.good()) return;  // a console whose reader went away: the run goes on without it
    errno = 0;
    os << text;
    os.flush();
    check_console_write(os);
    return;
  }
  // A unit closed by another thread after this one found it.
  if (!u.fp) fail("Unit " + std::to_string(u.number) + " is not connected to a file");
  switch_to(u, Unit::Last::Write);
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), u.fp);
  u.open_record = !advance;
  if (std::ferror(u.fp)) {
    int e = errno;
    std::clearerr(u.fp);
    write_failed(u, e);
  }
}

// The records of a write are built in a text of this thread's, kept from
// write to write (a file is mostly written a line at a time): empty.
std::string& write_text() {
  thread_local std::string text;
  text.clear();
  if (text.capacity() > (size_t{1} << 20)) text.shrink_to_fit();
  return text;
}

// The unit a write goes to, or the run stops.
std::shared_ptr<Unit> unit_to_write(int n) {
  auto u = find_unit(n);
  if (!u) fail("Unit " + std::to_string(n) + " is not connected to a file");
  return u;
}

}  // namespace

// ---------------- open / close / inquire ----------------

namespace {

// While a hold is on: opens a held name's temporary, or a new held
// temporary for a file opened to be written from its start (fd set, the unit
// held), or marks a unit to be held from its first write. 0, or the iostat of
// a failure (a name taken by a folder, a folder where no file can be made).
int open_held(const Open& how, Unit& u, int& fd) {
  std::unique_lock<std::mutex> hl(g_hold_mutex);
  Hold_State& h = hold();
  if (!h.on) return 0;
  if (h.refused) wait_for_the_stop(hl);
  const bool writes = how.action != Action::Read;
  const std::string target = link_target(how.file);
  const std::string key = hold_key(target);
  const auto refuse = [&](int e) { return set_iomsg(e, "Cannot open file '" + how.file + "': " + std::strerror(e)); };
  if (Held_Entry* e = find_held(key)) {
    // Opened again on the unit that writes it: the unit's new connection.
    if (e->open && writes && e->unit != u.number)
      return set_iomsg(kIoAlreadyOpen, "File '" + how.file + "' already opened in another unit");
    if (how.status == Status::New) return refuse(EEXIST);
    int flags = how.action == Action::Read ? O_RDONLY : how.action == Action::Write ? O_WRONLY : O_RDWR;
    if (how.status == Status::Replace || how.whole) flags |= O_TRUNC;
    fd = ::open(e->temp.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return refuse(errno);
    if (writes) {
      e->open = true;
      e->unit = u.number;
      e->owner = &u;
      u.held = true;
      u.whole_temp = e->temp;
    }
    return 0;
  }
  if (!writes) return 0;
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return refuse(EISDIR);
  const bool fresh = how.whole || how.status == Status::New || how.status == Status::Replace || !exists;
  if (!fresh) {
    u.hold_on_write = true;
    return 0;
  }
  if (how.status == Status::New && exists) return refuse(EEXIST);
  std::string temp;
  fd = open_whole_temp(target, temp, h.marker);
  if (fd < 0) return refuse(errno);
  h.files.push_back({key, how.file, target, temp, true, u.number, &u});
  u.held = true;
  u.whole_temp = temp;
  return 0;
}

}  // namespace

int open_ios(int n, const Open& how) {
  detail::set_iomsg(0, "");
  if (n < 0) return set_iomsg(kIoBadUnit, "Bad unit number " + std::to_string(n) + " in OPEN");
  auto u = std::make_shared<Unit>();
  u->number = n;
  u->form = how.form;
  u->access = how.access;
  u->action = how.action;
  int fd = -1;
  if (how.status == Status::Scratch) {
    std::string templ = temporary_folder() + "/rt_scratch_XXXXXX";
    fd = ::mkstemp(templ.data());
    if (fd < 0) {
      const int e = errno;
      return set_iomsg(e, "Cannot open a scratch file in the temporary folder " + temporary_folder() + ": " +
                              std::strerror(e));
    }
    ::unlink(templ.c_str());  // gone when closed, even if the run dies
    u->name = templ;
    u->scratch = true;
    u->action = Action::ReadWrite;
  } else {
    if (how.file.empty()) return set_iomsg(kIoBadOption, "No file name given in OPEN of unit " + std::to_string(n));
    u->name = how.file;
    // The same file may not be connected to two units.
    int other = unit_of_file(how.file);
    if (other >= 0 && other != n)
      return set_iomsg(kIoAlreadyOpen, "File '" + how.file + "' already opened in another unit (" + std::to_string(other) + ")");
    if (int held = open_held(how, *u, fd); held != 0) return held;
    if (how.whole && fd < 0) {
      if (how.status == Status::Old || how.action == Action::Read || how.position == Position::Append)
        return set_iomsg(kIoBadOption, "A file written whole is a new file open for writing: '" + how.file + "'");
      if (how.status == Status::New && ::access(how.file.c_str(), F_OK) == 0)
        return set_iomsg(EEXIST, "Cannot open file '" + how.file + "': " + std::strerror(EEXIST));
      fd = open_whole_temp(how.file, u->whole_temp);
      if (fd < 0) {
        const int e = errno;
        u->whole_temp.clear();
        return set_iomsg(e, "Cannot open file '" + how.file + "': " + std::strerror(e));
      }
    }
    int create = 0;
    switch (how.status) {
      case Status::Old: break;
      case Status::New: create = O_CREAT | O_EXCL; break;
      case Status::Replace: create = O_CREAT | O_TRUNC; break;
      default: create = O_CREAT; break;
    }
    int mode = how.action == Action::Read ? O_RDONLY : how.action == Action::Write ? O_WRONLY : O_RDWR;
    // A file held from its first write is read until then, writable or not.
    if (u->hold_on_write) mode = O_RDONLY;
    if (fd < 0) fd = ::open(how.file.c_str(), mode | create | O_CLOEXEC, 0666);
    if (fd < 0 && how.action == Action::ReadWrite && (errno == EACCES || errno == EROFS || errno == EISDIR)) {
      fd = ::open(how.file.c_str(), O_RDONLY | (create & ~O_TRUNC) | O_CLOEXEC, 0666);
      if (fd >= 0) u->action = Action::Read;
    }
    if (fd < 0) return set_iomsg(errno, "Cannot open file '" + how.file + "': " + std::strerror(errno));
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      return set_iomsg(EISDIR, "Cannot open file '" + how.file + "': " + std::strerror(EISDIR));
    }
  }
  const char* fmode = u->action == Action::Read || u->hold_on_write ? "r" : u->action == Action::Write ? "w" : "r+";
  u->fp = ::fdopen(fd, fmode);
  if (!u->fp) {
    int e = errno;
    ::close(fd);
    if (u->held) {
      std::lock_guard<std::mutex> hl(g_hold_mutex);
      erase_held(u->whole_temp);
    }
    if (!u->whole_temp.empty()) ::unlink(u->whole_temp.c_str());
    return set_iomsg(e, "Cannot open file '" + u->name + "': " + std::strerror(e));
  }
  if (how.position == Position::Append) std::fseek(u->fp, 0, SEEK_END);
  std::shared_ptr<Unit> old;
  {
    std::lock_guard<std::mutex> lock(g_table_mutex);
    auto it = table().find(n);
    if (it != table().end()) old = it->second;
    table()[n] = u;
  }
  if (old) {
    std::lock_guard<std::mutex> lock(old->m);
    close_locked(*old, false);
  }
  return 0;
}

std::string temporary_folder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

void open(int unit, const Open& how) {
  int ios = open_ios(unit, how);
  if (ios == 0) return;
  // A file that cannot be made or written (a folder in its place, a name
  // too long) is a failed write of that file, which its caller reports.
  if (how.action != Action::Read && how.status != Status::Old && how.status != Status::Scratch && ios > 0 &&
      ios < kIoAfterEnd)
    record_write_failure(how.file, ios, "Fortran runtime error: " + iomsg());
  fail(iomsg());
}

void close(int n, bool delete_file) {
  std::shared_ptr<Unit> u;
  {
    std::lock_guard<std::mutex> lock(g_table_mutex);
    auto it = table().find(n);
    if (it == table().end()) return;
    u = it->second;
    table().erase(it);
  }
  std::lock_guard<std::mutex> lock(u->m);
  if (close_locked(*u, delete_file)) fail(iomsg());
}

void close_all_units_except(std::initializer_list<int> kept, bool keep_whole_files) noexcept {
  std::map<int, std::shared_ptr<Unit>> closing;
  {
    std::lock_guard<std::mutex> lock(g_table_mutex);
    for (auto it = table().begin(); it != table().end();) {
      if (std::find(kept.begin(), kept.end(), it->first) != kept.end()) {
        ++it;
      } else {
        closing.insert(*it);
        it = table().erase(it);
      }
    }
  }
  for (auto& [n, u] : closing) {
    std::lock_guard<std::mutex> lock(u->m);
    close_locked(*u, false, keep_whole_files);
  }
  console_out().flush();
  console_err().flush();
}

void close_all_units(bool keep_whole_files) noexcept {
  close_all_units_except({}, keep_whole_files);
  end_hold();  // nothing held is put in place by the program's end
}

void flush(int n) {
  auto u = find_unit(n);
  if (!u) return;
  std::lock_guard<std::mutex> lock(u->m);
  if (u->fp) std::fflush(u->fp);
  else if (u->console) (n == kErrorUnit ? console_err() : console_out()).flush();
}

void rewind(int n) {
  auto u = find_unit(n);
  if (!u || !u->fp) return;
  std::lock_guard<std::mutex> lock(u->m);
  // What was written and not yet on the file is lost when the flush fails
  // (a full disk): a failed write, not a shorter file read back unseen.
  if (std::fflush(u->fp) != 0 && u->action != Action::Read) write_failed(*u, errno);
  std::fseek(u->fp, 0, SEEK_SET);
  u->last = Unit::Last::None;
  u->hit_end = false;
}

void backspace(int n) {
  auto u = find_unit(n);
  if (!u || !u->fp) return;
  std::lock_guard<std::mutex> lock(u->m);
  if (u->hit_end) {  // back over the end-of-file condition only
    u->hit_end = false;
    return;
  }
  std::fflush(u->fp);
  off_t p = ftello(u->fp);
  if (p <= 0) return;
  if (u->form == Form::Unformatted && u->access == Access::Sequential) {
    int32_t len = 0;
    if (p >= 4 && fseeko(u->fp, p - 4, SEEK_SET) == 0 && std::fread(&len, 4, 1, u->fp) == 1 && len >= 0 &&
        p - 8 - len >= 0)
      fseeko(u->fp, p - 8 - len, SEEK_SET);
    else
      fseeko(u->fp, p, SEEK_SET);
  } else {
    // Skip the line end of the previous record, then find the one before it:
    // the bytes before it are read a block at a time and searched from
    // their end (a seek for every byte made a system call of each one on a
    // file open for writing as well). A byte that cannot be read is no
    // line end.
    off_t found = 0, end = p - 1;
    char block[4096];
    while (end > 0) {
      const off_t start = std::max<off_t>(0, end - static_cast<off_t>(sizeof block));
      if (fseeko(u->fp, start, SEEK_SET) != 0) break;
      const size_t want = static_cast<size_t>(end - start);
      const size_t got = std::fread(block, 1, want, u->fp);
      if (const void* hit = memrchr(block, '\n', got)) {
        found = start + (static_cast<const char*>(hit) - block) + 1;
        break;
      }
      std::clearerr(u->fp);
      end = start;
    }
    fseeko(u->fp, found, SEEK_SET);
  }
  u->last = Unit::Last::None;
}

void endfile(int n) {
  auto u = find_unit(n);
  if (!u || !u->fp) return;
  std::lock_guard<std::mutex> lock(u->m);
  std::fflush(u->fp);
  off_t p = ftello(u->fp);
  if (p >= 0 && ftruncate(fileno(u->fp), p) != 0) write_failed(*u, errno);
  u->last = Unit::Last::None;
}

bool is_open(int n) {
  std::lock_guard<std::mutex> lock(g_table_mutex);
  return table().count(n) > 0 || is_console_number(n);
}

int write_file_whole(const std::string& name, Open how, const std::function<void(int unit)>& writes) {
  how.file = name;
  how.whole = true;
  how.status = Status::Replace;
  how.position = Position::AsIs;
  if (how.action == Action::Read) how.action = Action::Write;
  const int unit = free_unit();
  const int opened = unit < 0 ? set_iomsg(kIoBadUnit, "No free unit") : open_ios(unit, how);
  if (opened != 0) return set_iomsg(opened, "Cannot write '" + name + "': " + iomsg());
  // The temporary file goes, the old file stays (a failing close changes nothing).
  auto discard = [unit] {
    try {
      close(unit, true);
    } catch (const Stop&) {
    }
  };
  try {
    writes(unit);
    close(unit);  // puts the file in place
  } catch (const Stop& stop) {
    discard();
    return set_iomsg(stop.status != 0 ? stop.status : kIoBadUnit, "Error writing '" + name + "': " + stop.text);
  } catch (...) {
    discard();
    throw;
  }
  return 0;
}

bool file_exists(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return true;
  std::lock_guard<std::mutex> hl(g_hold_mutex);
  return hold().on && find_held(hold_key(link_target(path))) != nullptr;
}

std::string unit_file(int n) {
  std::lock_guard<std::mutex> lock(g_table_mutex);
  auto it = table().find(n);
  return it == table().end() ? std::string() : it->second->name;
}

int unit_of_file(const std::string& path) {
  struct stat want {};
  if (::stat(path.c_str(), &want) != 0) return -1;
  std::lock_guard<std::mutex> lock(g_table_mutex);
  for (auto& [n, u] : table()) {
    if (!u->fp || u->scratch) continue;
    struct stat st {};
    // A unit written whole stands for the file it will replace.
    const bool same = u->whole_temp.empty() ? fstat(fileno(u->fp), &st) == 0
                                            : ::stat(u->name.c_str(), &st) == 0;
    if (same && st.st_dev == want.st_dev && st.st_ino == want.st_ino) return n;
  }
  return -1;
}

int free_unit(int first, int last) {
  std::lock_guard<std::mutex> lock(g_table_mutex);
  for (int n = first; n <= last; ++n)
    if (!table().count(n) && !is_console_number(n)) return n;
  return -1;
}

// ---------------- formatted records ----------------

int read_line(int n, std::string& line) {
  detail::set_iomsg(0, "");
  auto u = find_unit(n);
  if (!u) return not_connected(n);
  std::lock_guard<std::mutex> lock(u->m);
  return read_line_locked(*u, line);
}

void write_line(int n, std::string_view line) {
  auto u = unit_to_write(n);
  std::string& text = write_text();
  text.append(line);
  text.push_back('\n');
  std::lock_guard<std::mutex> lock(u->m);
  write_joined_locked(*u, text, true);
}

void write_records(int n, std::string_view text) {
  auto u = unit_to_write(n);
  std::lock_guard<std::mutex> lock(u->m);
  write_joined_locked(*u, text, text.empty() ? !u->open_record : text.back() == '\n');
}

namespace detail {

namespace {
class UnitSource : public RecordSource {
 public:
  explicit UnitSource(Unit& u) : u_(u) {}
  int next(std::string& record) override { return read_line_locked(u_, record); }
  void keep_end_for_next_read() override { u_.hit_end = false; }

 private:
  Unit& u_;
};

class TextSource : public RecordSource {
 public:
  explicit TextSource(std::string_view t) : t_(t) {}
  int next(std::string& record) override {
    if (done_) return kIoEnd;
    done_ = true;
    record.assign(t_);
    return 0;
  }

 private:
  std::string_view t_;
  bool done_ = false;
};
}  // namespace

void write_unit(int n, std::string_view fmt, const OutList& items, bool advance) {
  std::string& text = write_text();
  const bool advances = format_into(text, fmt, items, advance);
  auto u = unit_to_write(n);
  std::lock_guard<std::mutex> lock(u->m);
  write_joined_locked(*u, text, advances);
}

void write_list_unit(int n, const OutList& items) {
  Records r = list_output(items);
  std::string& text = write_text();
  text.append(r.lines.front());
  text.push_back('\n');
  auto u = unit_to_write(n);
  std::lock_guard<std::mutex> lock(u->m);
  write_joined_locked(*u, text, true);
}

int read_unit(int n, std::string_view fmt, const InList& items, bool list_directed) {
  set_iomsg(0, "");
  auto u = find_unit(n);
  if (!u) return not_connected(n);
  std::lock_guard<std::mutex> lock(u->m);
  UnitSource src(*u);
  return list_directed ? list_input(src, items) : format_input(fmt, src, items);
}

int read_text(std::string_view text, std::string_view fmt, const InList& items, bool list_directed) {
  TextSource src(text);
  return list_directed ? list_input(src, items) : format_input(fmt, src, items);
}

void throw_unit_read_error(int ios, int n) {
  auto u = find_unit(n);
  std::string where = u ? describe(*u) : "(unit = " + std::to_string(n) + ")";
  std::string msg = iomsg().empty() ? "I/O error " + std::to_string(ios) : iomsg();
  if (msg.find(where) == std::string::npos) msg += " " + where;
  fail(msg);
}

void throw_text_read_error(int ios, std::string_view text) {
  std::string msg = iomsg().empty() ? "I/O error " + std::to_string(ios) : iomsg();
  fail(msg + " (internal text '" + std::string(text.substr(0, 80)) + "')");
}

// ---------------- unformatted records ----------------

void write_bytes(int n, const std::vector<char>& bytes) {
  auto u = find_unit(n);
  if (!u || u->console) fail("Unit " + std::to_string(n) + " is not connected to a file");
  std::lock_guard<std::mutex> lock(u->m);
  if (u->form != Form::Unformatted) fail("Unformatted write on formatted unit " + describe(*u));
  if (u->action == Action::Read) fail("Cannot write to file opened for READ " + describe(*u));
  if (bytes.size() > 0x7fffffffu) fail("Unformatted record too long " + describe(*u));
  switch_to(*u, Unit::Last::Write);
  bool ok = true;
  if (u->access == Access::Sequential) {
    int32_t len = static_cast<int32_t>(bytes.size());
    ok = std::fwrite(&len, 4, 1, u->fp) == 1;
    ok = ok && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), u->fp) == bytes.size());
    ok = ok && std::fwrite(&len, 4, 1, u->fp) == 1;
  } else {
    ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), u->fp) == bytes.size();
  }
  if (!ok) {
    int e = errno;
    std::clearerr(u->fp);
    write_failed(*u, e);
  }
}

int read_bytes(int n, const std::vector<ByteTarget>& targets) {
  set_iomsg(0, "");
  auto u = find_unit(n);
  if (!u || u->console) return not_connected(n);
  std::lock_guard<std::mutex> lock(u->m);
  if (u->form != Form::Unformatted) return set_iomsg(kIoBadOption, "Unformatted read on formatted unit " + describe(*u));
  if (u->action == Action::Write) return set_iomsg(kIoBadAction, "Cannot read from file opened for WRITE " + describe(*u));
  if (u->hit_end)
    return set_iomsg(kIoAfterEnd, "Sequential READ or WRITE not allowed after EOF marker, possibly use REWIND or BACKSPACE " + describe(*u));
  switch_to(*u, Unit::Last::Read);
  if (u->access == Access::Stream) {
    for (const ByteTarget& t : targets) {
      if (std::fread(t.p, 1, t.n, u->fp) != t.n) {
        u->hit_end = true;
        return set_iomsg(kIoEnd, "End of file " + describe(*u));
      }
    }
    return 0;
  }
  int32_t len = 0;
  size_t got = std::fread(&len, 1, 4, u->fp);
  if (got == 0) {
    u->hit_end = true;
    return set_iomsg(kIoEnd, "End of file " + describe(*u));
  }
  if (got != 4 || len < 0) return set_iomsg(kIoCorruptFile, "Unformatted file structure has been corrupted " + describe(*u));
  // The record grows as its bytes arrive: a damaged marker claiming up to
  // 2 GiB in a short file is found corrupt without reserving that memory.
  std::vector<char> rec;
  constexpr size_t Chunk = size_t{1} << 20;
  bool complete = true;
  while (rec.size() < static_cast<size_t>(len)) {
    const size_t want = std::min(Chunk, static_cast<size_t>(len) - rec.size());
    const size_t have = rec.size();
    rec.resize(have + want);
    if (std::fread(rec.data() + have, 1, want, u->fp) != want) {
      complete = false;
      break;
    }
  }
  int32_t tail = -1;
  if (!complete || std::fread(&tail, 4, 1, u->fp) != 1 || tail != len)
    return set_iomsg(kIoCorruptFile, "Unformatted file structure has been corrupted " + describe(*u));
  size_t at = 0;
  for (const ByteTarget& t : targets) {
    if (at + t.n > rec.size()) {
      // The items read so far keep their new values; this one is untouched.
      return set_iomsg(kIoShortRecord, "I/O past end of record on unformatted file " + describe(*u));
    }
    std::memcpy(t.p, rec.data() + at, t.n);
    at += t.n;
  }
  return 0;
}

}  // namespace detail
}  // namespace rt

namespace rt {

// ---------------- files held for a run ----------------

namespace {

// The units open on held files, taken out of the table.
std::vector<std::shared_ptr<Unit>> take_held_units() {
  std::vector<std::shared_ptr<Unit>> held;
  std::lock_guard<std::mutex> lock(g_table_mutex);
  for (auto it = table().begin(); it != table().end();) {
    if (it->second->held) {
      held.push_back(it->second);
      it = table().erase(it);
    } else {
      ++it;
    }
  }
  return held;
}

}  // namespace

void hold_written_files(const std::string& marker) {
  end_hold();
  std::lock_guard<std::mutex> hl(g_hold_mutex);
  Hold_State& h = hold();
  h.on = true;
  h.refused = false;
  h.marker = marker;
  h.placed = 0;
}

void end_hold() noexcept {
  for (auto& u : take_held_units()) {
    std::lock_guard<std::mutex> lock(u->m);
    close_locked(*u, false, false);
  }
  std::lock_guard<std::mutex> hl(g_hold_mutex);
  Hold_State& h = hold();
  for (const Held_Entry& e : h.files) ::unlink(e.temp.c_str());
  h.files.clear();
  h.on = false;
  h.refused = false;
}

bool holding_written_files() {
  std::lock_guard<std::mutex> hl(g_hold_mutex);
  return hold().on;
}

std::vector<std::string> held_files() {
  std::lock_guard<std::mutex> hl(g_hold_mutex);
  std::vector<std::string> names;
  for (const Held_Entry& e : hold().files) names.push_back(e.name);
  return names;
}

std::string held_temporary(const std::string& name) {
  std::lock_guard<std::mutex> hl(g_hold_mutex);
  const Held_Entry* e = find_held(hold_key(link_target(name)));
  return e ? e->temp : std::string();
}

int close_held_units() {
  int first = 0;
  std::string message;
  for (auto& u : take_held_units()) {
    std::lock_guard<std::mutex> lock(u->m);
    if (const int ios = close_locked(*u, false); ios != 0 && first == 0) {
      first = ios;
      message = iomsg();
    }
  }
  if (first != 0) set_iomsg(first, message);
  return first;
}

namespace {

// A second name for the file (a hard link beside it, known by the marker as
// a temporary; a copy where the file system has no links): "" when neither
// could be made.
std::string keep_aside(const std::string& target, const std::string& marker) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string aside = temporary_pattern(target, marker);
    const int fd = ::mkstemp(aside.data());
    if (fd < 0) return {};
    ::close(fd);
    ::unlink(aside.c_str());
    if (::link(target.c_str(), aside.c_str()) == 0) return aside;
    if (errno == EEXIST) continue;
    std::error_code ec;
    if (std::filesystem::copy_file(target, aside, ec)) return aside;
    ::unlink(aside.c_str());
    return {};
  }
  return {};
}

// The folder of a file on the disk after the renames in it (a file system
// that cannot flush a folder has nothing to flush).
void flush_folder(const std::string& file) {
  const size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (::fsync(fd) != 0) { /* EINVAL: a folder this file system does not flush */ }
  ::close(fd);
}

}  // namespace

int put_held_files(const std::vector<std::string>& names, std::vector<std::string>& left_new) {
  left_new.clear();
  std::unique_lock<std::mutex> hl(g_hold_mutex);
  Hold_State& h = hold();
  if (h.refused) wait_for_the_stop(hl);
  std::vector<Held_Entry> putting;
  for (const std::string& name : names) {
    Held_Entry* e = find_held(hold_key(link_target(name)));
    if (!e) return set_iomsg(kIoBadUnit, "The file '" + name + "' is not held");
    if (e->open) return set_iomsg(kIoAlreadyOpen, "The file '" + name + "' is still open");
    putting.push_back(*e);
  }
  struct Placed {
    const Held_Entry* entry;
    std::string aside;  // the old file under a temporary name ("" when there was none)
  };
  std::vector<Placed> placed;
  const auto drop_every_temporary = [&] {
    for (const Held_Entry& e : putting) {
      ::unlink(e.temp.c_str());
      erase_held(e.temp);
    }
  };
  for (const Held_Entry& e : putting) {
    struct stat st {};
    const bool existed = ::lstat(e.target.c_str(), &st) == 0;
    const std::string aside = existed ? keep_aside(e.target, h.marker) : std::string();
    int err = existed && aside.empty() ? (errno != 0 ? errno : EIO) : 0;
    if (err == 0 && std::rename(e.temp.c_str(), e.target.c_str()) != 0) {
      err = errno;
      if (!aside.empty()) ::unlink(aside.c_str());
    }
    if (err == 0) {
      placed.push_back({&e, aside});
      continue;
    }
    // Back as it was: each file put in place gets its old self again, a
    // file that was not there goes; one that cannot be restored is named.
    for (auto p = placed.rbegin(); p != placed.rend(); ++p) {
      const bool restored = p->aside.empty() ? ::unlink(p->entry->target.c_str()) == 0
                                             : std::rename(p->aside.c_str(), p->entry->target.c_str()) == 0;
      if (!restored) {
        left_new.push_back(p->entry->name);
        if (!p->aside.empty()) ::unlink(p->aside.c_str());
      }
    }
    drop_every_temporary();
    if (!left_new.empty()) flush_folder(putting.front().target);
    h.placed = static_cast<int>(left_new.size());
    set_iomsg(err, "Cannot put the file '" + e.name + "' in place: " + std::strerror(err));
    record_write_failure(e.name, err, iomsg());
    return err;
  }
  for (const Placed& p : placed)
    if (!p.aside.empty()) ::unlink(p.aside.c_str());
  std::vector<std::string> folders;
  for (const Held_Entry& e : putting) {
    const std::string folder = e.target.substr(0, e.target.rfind('/') + 1);
    if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
    folders.push_back(folder);
    flush_folder(e.target);
  }
  h.placed += static_cast<int>(putting.size());
  drop_every_temporary();
  return 0;
}

int put_held_file(const std::string& name) {
  std::vector<std::string> left_new;
  return put_held_files({name}, left_new);
}

int remove_held_temporaries() noexcept {
  std::lock_guard<std::mutex> hl(g_hold_mutex);
  Hold_State& h = hold();
  h.refused = true;
  for (const Held_Entry& e : h.files) ::unlink(e.temp.c_str());
  h.files.clear();
  return h.placed;
}

std::optional<Write_Failure> last_write_failure() {
  std::lock_guard<std::mutex> lock(g_failure_mutex);
  return failure();
}

void clear_write_failure() {
  std::lock_guard<std::mutex> lock(g_failure_mutex);
  failure().reset();
}

}  // namespace rt
