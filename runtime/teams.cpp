// The thread teams that follow the machine's load and their work (see teams.h).
#include "runtime/teams.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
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

bool Read_Text(const char* path, std::string& text) {
  std::FILE* f = std::fopen(path, "r");
  if (f == nullptr) return false;
  text.clear();
  char chunk[4096];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, got);
  std::fclose(f);
  return true;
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

double Steady_Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A reading of the counters.
struct Load_Reading {
  double wall = 0.0, cpu = 0.0;
  Processor_Ticks ticks;
  int32_t usable = 1;
};
Load_Reading Take_Reading() {
  Load_Reading r;
  const cpu_set_t set = Team_Processors();
  r.cpu = Process_Seconds();
  const bool read = Read_Processor_Ticks(set, r.ticks);
  // Without the counters every processor of the set counts as usable.
  r.usable = read ? static_cast<int32_t>(r.ticks.busy.size()) : std::max(CPU_COUNT(&set), 1);
  r.wall = Steady_Seconds();
  return r;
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
  int32_t runnable = 0, online = 1;
};
Load_Readings& Readings() {
  static Load_Readings r = [] {
    Load_Readings first;
    first.kept.push_back(Take_Reading());
    const int32_t runnable = Runnable_Threads();
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    const int32_t usable = first.kept.back().usable;
    if (runnable > 0)
      first.start_free =
          Ready_Free_Processors(usable, usable, online > 0 ? static_cast<int32_t>(online) : usable, runnable, 1);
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

int32_t Free_Processors_Now(int32_t asked) {
  Load_Readings& r = Readings();
  if (!r.known || Steady_Seconds() - r.kept.back().wall >= Load_Reading_Interval) {
    Load_Reading next = Take_Reading();
    auto& kept = r.kept;
    if (next.ticks.cpu != kept.back().ticks.cpu) {
      // other processors: nothing known until the next reading
      kept.assign(1, std::move(next));
      r.known = false;
      r.start_free = 0;
    } else {
      size_t oldest = 0;
      while (oldest + 1 < kept.size() && next.wall - kept[oldest + 1].wall >= Load_Window) ++oldest;
      kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(oldest));
      const Load_Reading& from = kept.front();
      const double idle = Idle_Processors(from.ticks, next.ticks);
      // else too short an interval for the counters (less than a tick a
      // processor), or counters that cannot be read: the readings kept stay
      if (idle >= 0.0) {
        r.runnable = Runnable_Threads();
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        r.online = online > 0 ? static_cast<int32_t>(online) : next.usable;
        r.idle = idle;
        r.own = next.wall > from.wall ? (next.cpu - from.cpu) / (next.wall - from.wall) : 0.0;
        r.known = true;
        kept.push_back(std::move(next));
      }
    }
  }
  const int32_t usable = r.kept.back().usable;
  if (r.known) {
    const int32_t by_ticks = Free_Processors(asked, usable, r.idle, r.own);
    if (r.runnable <= 0) return by_ticks;
    // this process's own threads at work, as many as the processors it used
    const auto mine = static_cast<int32_t>(std::lround(std::max(r.own, 1.0)));
    return std::min(by_ticks, Ready_Free_Processors(asked, usable, r.online, r.runnable, mine));
  }
  const int32_t most = r.start_free > 0 ? std::min(r.start_free, usable) : usable;
  return std::clamp(asked, 1, std::max(most, 1));
}

namespace {
int32_t held_team = 0;  // set and read by serial code only
}  // namespace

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
