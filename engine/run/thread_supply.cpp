// The probe of the threads the system gives: threads started one by one and
// held until the last is refused or the count is reached; and the readings
// of the limits that tell when no probe is needed.
#include "engine/run/thread_supply.h"

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

namespace brovenix {

namespace {

constexpr int64_t Unlimited = std::numeric_limits<int64_t>::max();
// A thread's kernel memory (its kernel stack, its task), charged to the
// memory cgroup as the thread starts; its own stack is charged only as used.
constexpr int64_t Thread_Kernel_Bytes = 64 * 1024;

bool read_text(const std::string& file, std::string& text) {
  std::ifstream in(file);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return true;
}

// The first whole number of a file ("max" is Unlimited); false when the
// file is missing or holds none.
bool read_count(const std::string& file, int64_t& value) {
  std::string text;
  if (!read_text(file, text)) return false;
  std::istringstream in(text);
  std::string word;
  if (!(in >> word)) return false;
  if (word == "max") {
    value = Unlimited;
    return true;
  }
  try {
    size_t used = 0;
    value = std::stoll(word, &used);
    return used == word.size();
  } catch (const std::exception&) {
    return false;
  }
}

// The room a limit leaves: (limit - used) / each, Unlimited for no limit.
int64_t room(int64_t limit, int64_t used, int64_t each = 1) {
  if (limit == Unlimited) return Unlimited;
  return std::max<int64_t>(0, limit - used) / each;
}

// The least room of a limit file over a cgroup and its parents up to the
// hierarchy's top: `limit` and `used` name the files; a level without them
// has no limit of its own (the top cgroup has none). -1 when the cgroup's
// folder is missing (its path is not the one mounted here).
int64_t cgroup_room(const std::string& top, const std::string& path, const char* limit, const char* used,
                    int64_t each) {
  std::string folder = top + (path == "/" ? std::string() : path);
  if (std::ifstream(folder + "/cgroup.procs").fail()) return -1;
  int64_t least = Unlimited;
  while (true) {
    int64_t max = 0, now = 0;
    if (read_count(folder + "/" + limit, max) && read_count(folder + "/" + used, now))
      least = std::min(least, room(max, now, each));
    if (folder.size() <= top.size()) break;
    folder.erase(folder.rfind('/'));
  }
  return least;
}

}  // namespace

Process_Thread_Limits Current_Process_Thread_Limits() {
  Process_Thread_Limits limits;
  rlimit r{};
  if (::getrlimit(RLIMIT_NPROC, &r) == 0) limits.processes = r.rlim_cur;
  if (::getrlimit(RLIMIT_AS, &r) == 0) limits.address_space = r.rlim_cur;
  if (::getrlimit(RLIMIT_DATA, &r) == 0) limits.data = r.rlim_cur;
  return limits;
}

int64_t Threads_No_Limit_Refuses(const Process_Thread_Limits& limits, const std::string& root) {
  if (limits.address_space != RLIM_INFINITY || limits.data != RLIM_INFINITY) return 0;
  int64_t overcommit = 0;
  if (!read_count(root + "/proc/sys/vm/overcommit_memory", overcommit) || overcommit == 2) return 0;
  // Every task of the machine: the fourth field of /proc/loadavg, "ready/all".
  std::string load;
  if (!read_text(root + "/proc/loadavg", load)) return 0;
  const size_t slash = load.find('/');
  int64_t tasks = 0;
  try {
    tasks = slash == std::string::npos ? -1 : std::stoll(load.substr(slash + 1));
  } catch (const std::exception&) {
    return 0;
  }
  if (tasks < 1) return 0;
  int64_t threads_max = 0, pid_max = 0;
  if (!read_count(root + "/proc/sys/kernel/threads-max", threads_max) ||
      !read_count(root + "/proc/sys/kernel/pid_max", pid_max))
    return 0;
  int64_t least = std::min(room(threads_max, tasks), room(pid_max, tasks));
  if (limits.processes != RLIM_INFINITY)
    least = std::min(least, room(static_cast<int64_t>(std::min<rlim_t>(limits.processes, Unlimited - 1)), tasks));
  // The cgroups: "id:controllers:path" lines, v1 hierarchies by their
  // controller, the v2 one by its empty list; a controller bound to v1 is
  // not in v2.
  std::string lines;
  if (!read_text(root + "/proc/self/cgroup", lines)) return 0;
  std::string v1_pids, v1_memory, v2;
  bool has_v2 = false;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    const size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    const std::string controllers = "," + line.substr(a + 1, b - a - 1) + ",";
    const std::string path = line.substr(b + 1);
    if (controllers == ",,") {
      has_v2 = true;
      v2 = path;
    }
    if (controllers.find(",pids,") != std::string::npos) v1_pids = path;
    if (controllers.find(",memory,") != std::string::npos) v1_memory = path;
  }
  const std::string cgroup = root + "/sys/fs/cgroup";
  // The v2 hierarchy alone at /sys/fs/cgroup, or beside v1's under unified/.
  const std::string v2_top = std::ifstream(cgroup + "/cgroup.controllers") ? cgroup : cgroup + "/unified";
  struct Controller {
    const std::string& v1_path;
    std::string v1_top;
    const char *v1_limit, *v1_used, *v2_limit, *v2_used;
    int64_t each;
  };
  const Controller controllers[] = {
      {v1_pids, cgroup + "/pids", "pids.max", "pids.current", "pids.max", "pids.current", 1},
      {v1_memory, cgroup + "/memory", "memory.limit_in_bytes", "memory.usage_in_bytes", "memory.max", "memory.current",
       Thread_Kernel_Bytes},
  };
  for (const Controller& c : controllers) {
    int64_t r = Unlimited;
    if (!c.v1_path.empty()) {
      r = cgroup_room(c.v1_top, c.v1_path, c.v1_limit, c.v1_used, c.each);
    } else if (has_v2 && std::ifstream(v2_top + "/cgroup.controllers")) {
      r = cgroup_room(v2_top, v2, c.v2_limit, c.v2_used, c.each);
    }
    if (r < 0) return 0;
    least = std::min(least, r);
  }
  return least;
}

Thread_Supply Threads_For_Run(int32_t asked) {
  Thread_Supply supply;
  supply.given = std::max(asked, 1);
  if (asked <= 1 || Threads_No_Limit_Refuses(Current_Process_Thread_Limits()) >= asked - 1) return supply;
  return Threads_The_System_Gives(asked);
}

Thread_Supply Threads_The_System_Gives(int32_t asked) {
  Thread_Supply supply;
  std::mutex m;
  std::condition_variable released;
  bool release = false;
  std::vector<std::thread> held;
  try {
    held.reserve(static_cast<size_t>(asked > 1 ? asked - 1 : 0));
  } catch (const std::bad_alloc&) {
    supply.reason = "not enough memory";
    return supply;
  }
  // Each waits until all are made: a process limit counts those alive.
  for (int32_t k = 1; k < asked; ++k) {
    try {
      const Own_Thread_Start own;
      held.emplace_back([&] {
        std::unique_lock<std::mutex> lock(m);
        released.wait(lock, [&] { return release; });
      });
    } catch (const std::system_error& refused) {
      supply.reason = refused.code().message();
      break;
    }
  }
  {
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  released.notify_all();
  for (std::thread& t : held) t.join();
  supply.given = static_cast<int32_t>(held.size()) + 1;
  return supply;
}

}  // namespace brovenix
