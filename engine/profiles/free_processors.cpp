// The thread team that follows the machine's load (see cw_pattern_profile.h).
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <omp.h>

#include "engine/profiles/cw_pattern_profile.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/run_arrays.h"

namespace brovenix {

int32_t Free_Processors(int32_t asked, int32_t usable, double idle, double own) {
  const double free = std::min(static_cast<double>(usable), std::max(idle, 0.0) + std::max(own, 0.0));
  const double rounded = std::isfinite(free) ? std::floor(free + 0.5) : 1.0;
  return static_cast<int32_t>(std::clamp(rounded, 1.0, static_cast<double>(std::max(asked, 1))));
}

namespace {

double Process_Seconds() {
  rusage u{};
  if (getrusage(RUSAGE_SELF, &u) != 0) return 0.0;
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// Busy and idle clock ticks of each processor this process may run on, from
// /proc/stat (idle counts the time waiting for input or output too). False
// when the file cannot be read.
struct Processor_Ticks {
  std::vector<unsigned long long> busy, idle;
};
bool Read_Processor_Ticks(const cpu_set_t& usable, Processor_Ticks& t) {
  std::FILE* f = std::fopen("/proc/stat", "r");
  if (f == nullptr) return false;
  t.busy.clear();
  t.idle.clear();
  char line[512];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, "cpu", 3) != 0 || line[3] < '0' || line[3] > '9') continue;
    unsigned cpu = 0;
    unsigned long long v[8] = {};
    if (std::sscanf(line + 3, "%u %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &v[0], &v[1], &v[2], &v[3], &v[4],
                    &v[5], &v[6], &v[7]) < 5)
      continue;
    if (cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &usable)) continue;
    t.idle.push_back(v[3] + v[4]);
    t.busy.push_back(v[0] + v[1] + v[2] + v[5] + v[6] + v[7]);
  }
  std::fclose(f);
  return !t.busy.empty();
}

// The processors the team may run on: those of the OpenMP places when the
// threads are bound to places (the calling thread's own affinity is then its
// place alone), else the calling thread's affinity.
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

}  // namespace

int32_t Free_Processors_Now(int32_t asked) {
  // The last reading and its answer; touched from serial code only, as the
  // module data is. The first call, with nothing to compare with, and a
  // machine whose counters cannot be read give the team every thread asked
  // that has a processor it may run on.
  static struct {
    double wall = -1.0, cpu = 0.0;
    Processor_Ticks ticks;
    int32_t usable = 1;
    double idle = 0.0, own = 0.0;
    bool known = false;
  } r;
  const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  if (r.wall < 0.0 || now - r.wall >= 0.5) {
    const cpu_set_t set = Team_Processors();
    Processor_Ticks ticks;
    const double cpu = Process_Seconds();
    const bool read = Read_Processor_Ticks(set, ticks);
    r.known = false;
    if (read && r.wall >= 0.0 && ticks.busy.size() == r.ticks.busy.size()) {
      // Idle processors over the interval: each processor's idle share of its ticks.
      double idle = 0.0;
      for (size_t c = 0; c < ticks.busy.size(); ++c) {
        const double di = static_cast<double>(ticks.idle[c] - r.ticks.idle[c]);
        const double db = static_cast<double>(ticks.busy[c] - r.ticks.busy[c]);
        if (di + db > 0.0) idle += di / (di + db);
      }
      r.idle = idle;
      r.own = (cpu - r.cpu) / (now - r.wall);
      r.known = true;
    }
    // Without the counters every processor of the set counts as usable.
    r.usable = read ? static_cast<int32_t>(ticks.busy.size()) : std::max(CPU_COUNT(&set), 1);
    r.wall = now;
    r.cpu = cpu;
    r.ticks = std::move(ticks);
  }
  return r.known ? Free_Processors(asked, r.usable, r.idle, r.own) : std::clamp(asked, 1, std::max(r.usable, 1));
}

int32_t Team_For_Work(double work, int32_t asked) {
  const double threads = std::isfinite(work) ? std::ceil(work / Point_Work_Per_Thread) : 1.0;
  return static_cast<int32_t>(std::clamp(threads, 1.0, static_cast<double>(std::max(asked, 1))));
}

void Grow_Cycle_Team() {
  auto& st = PROFILE_LOOP_STATE;
  if (st.CYCLE_TEAM == 0 || st.CYCLE_TEAM_LIMIT <= st.CYCLE_TEAM) return;
  const int32_t size = Team_For_Work(st.POINT_WORK, st.CYCLE_TEAM_LIMIT);
  if (size <= st.CYCLE_TEAM) return;
  omp_set_num_threads(size);
  st.CYCLE_TEAM = size;
}

double Cycle_Point_Work() {
  if (PROFILE_LOOP_STATE.POINT_WORK > 0.0) return PROFILE_LOOP_STATE.POINT_WORK;
  const double per_point = Point_Matrix_Work(std::max(RUN_ARRAYS.N_Refined, 0));
  double work = 0.0;
  for (int32_t p = 1; p <= std::min(RUN_ARRAYS.NPATT, Max_Patterns); ++p)
    if (const int32_t npts = PATTERN_SETTINGS.NPTS(p); npts >= 2 * Point_Chunk_Points)
      work += static_cast<double>(npts) * per_point;
  return work;
}

}  // namespace brovenix
