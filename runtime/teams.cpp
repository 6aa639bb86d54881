// The thread teams that follow the machine's load and their work (see teams.h).
#include "runtime/teams.h"

#include "runtime/spin.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <omp.h>

namespace rt {

int32_t Free_Processors(int32_t asked, int32_t usable, double idle, double own) {
  const double free = std::min(static_cast<double>(usable), std::max(idle, 0.0) + std::max(own, 0.0));
  const double rounded = std::isfinite(free) ? std::floor(free + 0.5) : 1.0;
  return static_cast<int32_t>(std::clamp(rounded, 1.0, static_cast<double>(std::max(asked, 1))));
}

int32_t Ready_Free_Processors(int32_t asked, int32_t usable, int32_t online, int32_t runnable, int32_t mine) {
  usable = std::max(usable, 1);
  online = std::max(online, usable);
  const double others =
      std::max(runnable - std::max(mine, 1), 0) * static_cast<double>(usable) / static_cast<double>(online);
  const double free = std::floor(static_cast<double>(usable) - others + 0.5);
  return static_cast<int32_t>(std::clamp(free, 1.0, static_cast<double>(std::max(asked, 1))));
}

int32_t Team_Size(double work, double share, int64_t pieces, int32_t free) {
  const double most = static_cast<double>(std::max<int64_t>(std::min<int64_t>(pieces, std::max(free, 1)), 1));
  if (!(share > 0.0)) return static_cast<int32_t>(most);
  const double threads = std::isfinite(work) ? std::ceil(work / share) : most;
  return static_cast<int32_t>(std::clamp(threads, 1.0, most));
}

namespace {

double Process_Seconds() {
  rusage u{};
  if (getrusage(RUSAGE_SELF, &u) != 0) return 0.0;
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

}  // namespace

// Busy and idle clock ticks of each processor of `usable`, from a text in the
// form of /proc/stat (idle counts the time waiting for input or output too).
bool Parse_Processor_Ticks(const char* text, const cpu_set_t& usable, Processor_Ticks& t) {
  t.cpu.clear();
  t.busy.clear();
  t.idle.clear();
  for (const char* line = text; line != nullptr && *line != '\0';) {
    const char* end = std::strchr(line, '\n');
    if (std::strncmp(line, "cpu", 3) == 0 && line[3] >= '0' && line[3] <= '9') {
      unsigned cpu = 0;
      unsigned long long v[8] = {};
      if (std::sscanf(line + 3, "%u %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &v[0], &v[1], &v[2], &v[3],
                      &v[4], &v[5], &v[6], &v[7]) >= 5 &&
          cpu < CPU_SETSIZE && CPU_ISSET(cpu, &usable)) {
        t.cpu.push_back(static_cast<int32_t>(cpu));
        t.idle.push_back(v[3] + v[4]);
        t.busy.push_back(v[0] + v[1] + v[2] + v[5] + v[6] + v[7]);
      }
    }
    line = end == nullptr ? nullptr : end + 1;
  }
  return !t.busy.empty();
}

namespace {

bool Read_Text(const char* path, std::string& text) {
  std::FILE* f = std::fopen(path, "r");
  if (f == nullptr) return false;
  text.clear();
  char chunk[4096];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, got);
  std::fclose(f);
  return true;
}

std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = text.find(by, from)) != std::string::npos; from = at + 1) parts.push_back(text.substr(from, at - from));
  parts.push_back(text.substr(from));
  return parts;
}

bool Has_Item(const std::string& list, const char* item) {
  for (const std::string& o : Split(list, ','))
    if (o == item) return true;
  return false;
}

// A cgroup hierarchy's mount: the cgroup its folder shows (`root`), where
// it is mounted, its version and (v1) its controllers.
struct Cgroup_Mount {
  std::string root, point;
  bool v2 = false;
  std::string controllers;
};

// The cgroup mounts of a text in the form of /proc/self/mountinfo
// ("37 36 0:33 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu").
std::vector<Cgroup_Mount> Parse_Cgroup_Mounts(const std::string& text) {
  std::vector<Cgroup_Mount> mounts;
  for (const std::string& line : Split(text, '\n')) {
    std::vector<std::string> f;
    for (const std::string& w : Split(line, ' '))
      if (!w.empty()) f.push_back(w);
    const auto dash = std::find(f.begin(), f.end(), "-");
    const auto at = static_cast<size_t>(dash - f.begin());
    if (at < 5 || at + 1 >= f.size()) continue;
    const std::string& type = f[at + 1];
    if (type != "cgroup" && type != "cgroup2") continue;
    mounts.push_back({f[3], f[4], type == "cgroup2", at + 3 < f.size() ? f[at + 3] : ""});
  }
  return mounts;
}

// The process's cgroup in the v2 hierarchy (controller nullptr: "0::/path")
// or in the v1 hierarchy of `controller`, from a text in the form of
// /proc/self/cgroup; empty when it is in none.
std::string Cgroup_Path(const std::string& text, const char* controller) {
  for (const std::string& line : Split(text, '\n')) {
    const size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    const std::string controllers = line.substr(a + 1, b - a - 1);
    if (controller == nullptr ? line.compare(0, a, "0") == 0 && controllers.empty() : Has_Item(controllers, controller))
      return line.substr(b + 1);
  }
  return {};
}

// The folder of cgroup `path` under a mount: its point and the path below
// the cgroup the mount shows; the mount's top when the cgroup lies outside
// what the mount shows.
std::string Cgroup_Folder(const std::string& root, const Cgroup_Mount& m, std::string path) {
  if (m.root != "/") {
    if (path.compare(0, m.root.size(), m.root) == 0 && (path.size() == m.root.size() || path[m.root.size()] == '/'))
      path.erase(0, m.root.size());
    else
      path.clear();
  }
  while (!path.empty() && path.back() == '/') path.pop_back();
  return root + m.point + path;
}

// The quota of one cgroup folder in processors; 0 when it has none.
double Folder_Quota(const std::string& folder, bool v2) {
  std::string text;
  double quota = 0.0, period = 0.0;
  if (v2) {
    char limit[32] = {};
    if (!Read_Text((folder + "/cpu.max").c_str(), text) || std::sscanf(text.c_str(), "%31s %lf", limit, &period) != 2)
      return 0.0;
    if (std::strcmp(limit, "max") == 0 || std::sscanf(limit, "%lf", &quota) != 1) return 0.0;
  } else {
    if (!Read_Text((folder + "/cpu.cfs_quota_us").c_str(), text) || std::sscanf(text.c_str(), "%lf", &quota) != 1 ||
        !Read_Text((folder + "/cpu.cfs_period_us").c_str(), text) || std::sscanf(text.c_str(), "%lf", &period) != 1)
      return 0.0;
  }
  return quota > 0.0 && period > 0.0 && std::isfinite(quota / period) ? quota / period : 0.0;
}

// The tightest quota of `folder` and of its parents up to `top` (the
// mount's folder), and the folder that sets it.
double Tightest_Quota(const std::string& top, std::string folder, bool v2, std::string& binding) {
  double tightest = 0.0;
  for (;;) {
    const double q = Folder_Quota(folder, v2);
    if (q > 0.0 && (tightest == 0.0 || q < tightest)) {
      tightest = q;
      binding = folder;
    }
    if (folder.size() <= top.size()) break;
    folder.erase(folder.rfind('/'));
  }
  return tightest;
}

bool Readable(const std::string& path) {
  std::string text;
  return !path.empty() && Read_Text(path.c_str(), text);
}


// The cgroup mounts of the machine's own root, read again only when the
// process's cgroups change: the mount table is the costly file of a load
// reading (some 30 us of its 100 here, at every reading of a 1 ms cycle's
// teams), and the cgroup file systems are mounted before a run starts.
bool Machine_Cgroup_Mounts(const std::string& groups, std::vector<Cgroup_Mount>& mounts) {
  static std::mutex lock;
  static std::string read_for;  // the cgroups the mounts were read with
  static std::vector<Cgroup_Mount> kept;
  static bool have = false;
  const std::lock_guard<std::mutex> hold(lock);
  if (!have || groups != read_for) {
    std::string mountinfo;
    if (!Read_Text("/proc/self/mountinfo", mountinfo)) return have = false;
    kept = Parse_Cgroup_Mounts(mountinfo);
    read_for = groups;
    have = true;
  }
  mounts = kept;
  return true;
}

}  // namespace

std::vector<Cgroup_Place> Processor_Quota_Places(const std::string& root) {
  std::string groups, mountinfo;
  std::vector<Cgroup_Mount> mounts;
  bool have_mounts = false;
  if (Read_Text((root + "/proc/self/cgroup").c_str(), groups)) {
    if (root.empty()) {
      have_mounts = Machine_Cgroup_Mounts(groups, mounts);
    } else if (Read_Text((root + "/proc/self/mountinfo").c_str(), mountinfo)) {
      mounts = Parse_Cgroup_Mounts(mountinfo);
      have_mounts = true;
    }
  }
  if (!have_mounts) {
    // /proc masked: the usual mounts, the process's cgroup their top
    groups = "0::/\n1:cpu,cpuacct:/\n";
    mounts = {{"/", "/sys/fs/cgroup", true, ""},
              {"/", "/sys/fs/cgroup/cpu,cpuacct", false, "cpu,cpuacct"},
              {"/", "/sys/fs/cgroup/cpu", false, "cpu,cpuacct"}};
  }
  std::vector<Cgroup_Place> places;
  for (const Cgroup_Mount& m : mounts) {
    if (!m.v2 && !Has_Item(m.controllers, "cpu")) continue;
    const std::string path = Cgroup_Path(groups, m.v2 ? nullptr : "cpu");
    if (path.empty()) continue;
    Cgroup_Place p{root + m.point, Cgroup_Folder(root, m, path), m.v2, ""};
    // v1: the usage of the same cgroup, in its own folder where the
    // accounting controller shares the hierarchy, else in the accounting
    // hierarchy's folder of the same name when the process is in the same
    // cgroup there
    if (!m.v2 && Has_Item(m.controllers, "cpuacct")) {
      p.usage_top = p.top;
    } else if (!m.v2 && Cgroup_Path(groups, "cpuacct") == path) {
      for (const Cgroup_Mount& a : mounts)
        if (!a.v2 && a.root == m.root && Has_Item(a.controllers, "cpuacct")) p.usage_top = root + a.point;
    }
    places.push_back(std::move(p));
  }
  return places;
}

Processor_Quota Read_Processor_Quota(const std::string& root) {
  Processor_Quota best;
  for (const Cgroup_Place& p : Processor_Quota_Places(root)) {
    std::string binding;
    const double q = Tightest_Quota(p.top, p.folder, p.v2, binding);
    if (q <= 0.0 || (best.processors > 0.0 && q >= best.processors)) continue;
    std::string usage = p.v2 ? binding + "/cpu.stat"
                       : p.usage_top.empty() ? ""
                                             : p.usage_top + binding.substr(p.top.size()) + "/cpuacct.usage";
    best = {q, Readable(usage) ? std::move(usage) : "", p.v2};
  }
  return best;
}

double Quota_Used_Seconds(const Processor_Quota& quota) {
  std::string text;
  if (quota.usage_file.empty() || !Read_Text(quota.usage_file.c_str(), text)) return -1.0;
  if (!quota.usage_in_cpu_stat) {
    unsigned long long ns = 0;
    return std::sscanf(text.c_str(), "%llu", &ns) == 1 ? 1e-9 * static_cast<double>(ns) : -1.0;
  }
  for (const std::string& line : Split(text, '\n')) {
    unsigned long long us = 0;
    if (std::sscanf(line.c_str(), "usage_usec %llu", &us) == 1) return 1e-6 * static_cast<double>(us);
  }
  return -1.0;
}

int32_t Usable_Processors(int32_t affinity, double quota, int32_t asked) {
  int32_t most = std::max(std::min(affinity, asked), 1);
  // rounded up: a quota of 1.5 processors keeps two threads busy part time
  if (quota > 0.0 && std::isfinite(quota)) most = std::min(most, static_cast<int32_t>(std::ceil(quota - 1e-9)));
  return std::max(most, 1);
}

int32_t Quota_Free_Processors(int32_t asked, int32_t usable, double quota, double used, double own) {
  const double others = std::max(used - std::max(own, 0.0), 0.0);
  const double free = quota - others;
  const double rounded = std::isfinite(free) ? std::floor(free + 0.5) : 1.0;
  const double most = static_cast<double>(std::max(std::min(asked, usable), 1));
  return static_cast<int32_t>(std::clamp(rounded, 1.0, most));
}

namespace {

// The processors the team may run on: those of the OpenMP places when the
// threads are bound to places (the calling thread's own affinity is then its
// place alone), else the calling thread's affinity (taskset, a cgroup's
// processor set), never the machine's count.
cpu_set_t Team_Processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  const int places = omp_get_num_places();
  if (places > 0) {
    std::vector<int> ids;
    for (int p = 0; p < places; ++p) {
      ids.resize(static_cast<size_t>(std::max(omp_get_place_num_procs(p), 0)));
      if (ids.empty()) continue;
      omp_get_place_proc_ids(p, ids.data());
      for (int c : ids)
        if (c >= 0 && c < CPU_SETSIZE) CPU_SET(c, &set);
    }
    if (CPU_COUNT(&set) > 0) return set;
  }
  if (sched_getaffinity(0, sizeof set, &set) != 0)
    for (int c = 0; c < CPU_SETSIZE; ++c) CPU_SET(c, &set);
  return set;
}

bool Read_Processor_Ticks(const cpu_set_t& usable, Processor_Ticks& t) {
  std::string text;
  return Read_Text("/proc/stat", text) && Parse_Processor_Ticks(text.c_str(), usable, t);
}

// The threads ready to run on the machine now (this one included), from
// /proc/loadavg ("0.50 0.40 0.30 3/412 1234"); 0 when unknown.
int32_t Runnable_Threads() {
  std::string text;
  if (!Read_Text("/proc/loadavg", text)) return 0;
  double a = 0, b = 0, c = 0;
  int running = 0, all = 0;
  if (std::sscanf(text.c_str(), "%lf %lf %lf %d/%d", &a, &b, &c, &running, &all) != 5) return 0;
  return std::max(running, 0);
}

}  // namespace

bool Thread_Ready(const char* stat) {
  const char* close = stat == nullptr ? nullptr : std::strrchr(stat, ')');
  if (close == nullptr) return false;
  while (*++close == ' ') {
  }
  return *close == 'R';
}

int32_t Own_Ready_Threads() {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return 0;
  int32_t ready = 0;
  std::string path, text;
  for (const dirent* e; (e = readdir(tasks)) != nullptr;) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    path.assign("/proc/self/task/").append(e->d_name).append("/stat");
    if (Read_Text(path.c_str(), text) && Thread_Ready(text.c_str())) ++ready;
  }
  closedir(tasks);
  return std::max(ready, 1);  // the calling thread runs
}

namespace {

double Steady_Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A reading of the counters.
struct Load_Reading {
  double wall = 0.0, cpu = 0.0;
  Processor_Ticks ticks;
  int32_t affinity = 1, usable = 1;  // the processors of the set; those the quota leaves of them
  double quota = 0.0, quota_used = -1.0;  // the quota's processors (0: none) and its usage so far
};
Load_Reading Take_Reading() {
  Load_Reading r;
  const cpu_set_t set = Team_Processors();
  const Processor_Quota quota = Read_Processor_Quota();
  r.cpu = Process_Seconds();
  r.quota_used = Quota_Used_Seconds(quota);
  const bool read = Read_Processor_Ticks(set, r.ticks);
  // Without the counters every processor of the set counts as usable.
  r.affinity = read ? static_cast<int32_t>(r.ticks.busy.size()) : std::max(CPU_COUNT(&set), 1);
  r.quota = quota.processors;
  r.usable = Usable_Processors(r.affinity, r.quota, r.affinity);
  r.wall = Steady_Seconds();
  return r;
}

// The threads free inside the quota of `next` over the interval from
// `from`: 0 when there is no quota, its usage cannot be read or the
// interval is too short for its counter (which the kernel brings up to date
// about once a tick).
int32_t Quota_Free_Between(const Load_Reading& from, const Load_Reading& next, int32_t asked) {
  const double seconds = next.wall - from.wall;
  if (next.quota <= 0.0 || from.quota != next.quota || from.quota_used < 0.0 || next.quota_used < from.quota_used ||
      seconds < Quota_Interval_Least)
    return 0;
  return Quota_Free_Processors(asked, next.usable, next.quota, (next.quota_used - from.quota_used) / seconds,
                               (next.cpu - from.cpu) / seconds);
}

// The readings of the last Load_Window seconds and more (the oldest is the
// newest at least that old, or the first) and what the interval from the
// oldest to the newest gave (known: an interval long enough). The first
// reading is taken as the process starts, so that the first team, which may
// come within a few hundredths of a second, has an interval to go by, and
// with it the processors the others' ready threads leave free (start_free,
// for the teams before the counters tell), and at every reading the threads
// ready to run then. Touched from serial code only
// after that, as the module data is.
struct Load_Readings {
  std::vector<Load_Reading> kept;
  double idle = 0.0, own = 0.0;
  bool known = false;
  int32_t start_free = 0;  // 0: not known
  int32_t runnable = 0, own_ready = 0, online = 1;
  int32_t quota_free = 0;  // inside a quota, what its usage leaves free (0: not known)
};
Load_Readings& Readings() {
  static Load_Readings r = [] {
    Load_Readings first;
    first.kept.push_back(Take_Reading());
    const int32_t runnable = Runnable_Threads();
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    const int32_t affinity = first.kept.back().affinity;
    if (runnable > 0)
      first.start_free =
          Ready_Free_Processors(affinity, affinity, online > 0 ? static_cast<int32_t>(online) : affinity, runnable, 1);
    return first;
  }();
  return r;
}
[[maybe_unused]] const bool reading_at_start = (Readings(), true);

}  // namespace

double Idle_Processors(const Processor_Ticks& before, const Processor_Ticks& after) {
  if (after.busy.empty() || before.cpu != after.cpu) return -1.0;
  double idle = 0.0, all = 0.0;
  for (size_t c = 0; c < after.busy.size(); ++c) {
    // counters that went backwards (a processor taken offline and back) count nothing
    if (after.idle[c] < before.idle[c] || after.busy[c] < before.busy[c]) continue;
    const double di = static_cast<double>(after.idle[c] - before.idle[c]);
    idle += di;
    all += di + static_cast<double>(after.busy[c] - before.busy[c]);
  }
  if (all < static_cast<double>(after.busy.size())) return -1.0;
  return static_cast<double>(after.busy.size()) * idle / all;
}

// The machine's counters tell the processors of the run's set that are
// free, the quota's own usage the time it leaves (the machine's idle ticks
// show processors a quota does not give): the team is the fewer. Counted
// for every processor of the set: the whole count is what waiting threads
// go by (Publish_Free_Processors).
int32_t Free_Processors_Of(const Load_Figures& f) {
  const int32_t all = std::max(f.affinity, 1);
  const int32_t most = std::max(std::min(f.quota_free > 0 ? f.quota_free : f.usable, f.usable), 1);
  if (!f.known) return std::max(f.start_free > 0 ? std::min(f.start_free, most) : most, 1);
  const int32_t free = std::min(Free_Processors(all, all, f.idle, f.own), most);
  if (f.runnable <= 0) return free;
  // this process's own threads at work: those it counted ready, at least as
  // many as the processors it used
  const auto mine = std::max(static_cast<int32_t>(std::lround(std::max(f.own, 1.0))), f.own_ready);
  return std::min(free, Ready_Free_Processors(all, all, f.online, f.runnable, mine));
}

int32_t Free_Processors_Now(int32_t asked) {
  Load_Readings& r = Readings();
  const double since = Steady_Seconds() - r.kept.back().wall;
  if (since >= Load_Reading_Interval || (!r.known && since >= Quota_Interval_Least)) {
    Load_Reading next = Take_Reading();
    auto& kept = r.kept;
    if (next.ticks.cpu != kept.back().ticks.cpu) {
      // other processors: nothing known until the next reading
      kept.assign(1, std::move(next));
      r.known = false;
      r.start_free = 0;
      r.quota_free = 0;
    } else {
      size_t oldest = 0;
      while (oldest + 1 < kept.size() && next.wall - kept[oldest + 1].wall >= Load_Window) ++oldest;
      kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(oldest));
      const Load_Reading& from = kept.front();
      r.quota_free = Quota_Free_Between(from, next, next.affinity);
      const double idle = Idle_Processors(from.ticks, next.ticks);
      // else too short an interval for the counters (less than a tick a
      // processor), or counters that cannot be read: the readings kept stay
      if (idle >= 0.0) {
        r.runnable = Runnable_Threads();
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        r.online = online > 0 ? static_cast<int32_t>(online) : next.affinity;
        r.idle = idle;
        r.own = next.wall > from.wall ? (next.cpu - from.cpu) / (next.wall - from.wall) : 0.0;
        // Its own ready threads are read only where the ready count would
        // otherwise cut the team below the ticks' count: a reading of every
        // thread's state costs some 6 us a thread.
        const int32_t all = next.affinity;
        const auto used = static_cast<int32_t>(std::lround(std::max(r.own, 1.0)));
        r.own_ready = r.runnable > 0 && Ready_Free_Processors(all, all, r.online, r.runnable, used) <
                                            Free_Processors(all, all, r.idle, r.own)
                          ? Own_Ready_Threads()
                          : 0;
        r.known = true;
        kept.push_back(std::move(next));
      } else if (next.ticks.busy.empty()) {
        kept.push_back(std::move(next));  // no ticks to wait for: the quota's counters go by the window
      }
    }
  }
  const Load_Reading& last = r.kept.back();
  Load_Figures f;
  f.affinity = last.affinity;
  f.usable = last.usable;
  f.known = r.known;
  f.idle = r.idle;
  f.own = r.own;
  f.runnable = r.runnable;
  f.own_ready = r.own_ready;
  f.online = r.online;
  f.start_free = r.start_free;
  f.quota_free = r.quota_free;
  const int32_t free = Free_Processors_Of(f);
  Publish_Free_Processors(free);
  return std::clamp(asked, 1, free);
}

namespace {
int32_t held_team = 0;  // set and read by serial code only
std::atomic<int32_t> published_free{0};
}  // namespace

void Publish_Free_Processors(int32_t free) { published_free.store(free, std::memory_order_relaxed); }
int32_t Published_Free_Processors() { return published_free.load(std::memory_order_relaxed); }

void Hold_Team(int32_t size) { held_team = std::max(size, 0); }
int32_t Held_Team() { return held_team; }

int32_t Region_Team(double work, double share, int64_t pieces) {
  if (omp_in_parallel()) return 1;
  const int32_t asked = omp_get_max_threads();
  if (asked < 2) return 1;
  // no reading for a region the work alone keeps on one thread
  if (Team_Size(work, share, pieces, asked) < 2) return 1;
  if (held_team > 0) return std::min(held_team, asked);
  return Team_Size(work, share, pieces, Free_Processors_Now(asked));
}

}  // namespace rt
