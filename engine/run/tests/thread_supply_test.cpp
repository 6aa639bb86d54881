// The threads the system gives the engine: the readings of the limits that
// tell when no limit can refuse a run's threads, on trees of /proc and
// /sys/fs/cgroup written by the test, and the probe itself.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/run/thread_supply.h"

namespace brovenix {
namespace {

namespace fs = std::filesystem;

// Write_Tree compares a file's text with this marker and skips the file. Merging the changes into
// the map can add or replace an entry but not erase one, so taking a file away needs such a value.
constexpr char Absent[] = "(absent)";

// A machine of 1,000 tasks with generous limits of its own; each case adds
// or replaces files, or removes one (Absent).
std::map<std::string, std::string> Machine() {
  // Unchanged, the tree leaves room for 190000 - 1000 = 189000 threads, the least of its limits,
  // so a case about another limit has to push that one lower. The empty cgroup.procs files matter
  // by being there: cgroup_room returns -1 when the cgroup's folder lacks one.
  return {{"proc/loadavg", "0.50 0.40 0.30 2/1000 4242\n"},
          {"proc/sys/kernel/threads-max", "190000\n"},
          {"proc/sys/kernel/pid_max", "4194304\n"},
          {"proc/sys/vm/overcommit_memory", "0\n"},
          {"proc/self/cgroup", "8:pids:/job\n4:memory:/job\n0::/\n"},
          {"sys/fs/cgroup/pids/cgroup.procs", ""},
          {"sys/fs/cgroup/pids/job/cgroup.procs", ""},
          {"sys/fs/cgroup/pids/job/pids.max", "max\n"},
          {"sys/fs/cgroup/pids/job/pids.current", "3\n"},
          {"sys/fs/cgroup/memory/cgroup.procs", ""},
          {"sys/fs/cgroup/memory/job/cgroup.procs", ""},
          {"sys/fs/cgroup/memory/job/memory.limit_in_bytes", "9223372036854771712\n"},
          {"sys/fs/cgroup/memory/job/memory.usage_in_bytes", "1048576\n"}};
}

std::string Write_Tree(const std::string& name, std::map<std::string, std::string> files,
                       const std::map<std::string, std::string>& changes) {
  for (const auto& [file, text] : changes) files[file] = text;
  const fs::path root = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / ("limits-" + name);
  // A tree left by an earlier run could still hold a file that this case wants Absent.
  fs::remove_all(root);
  for (const auto& [file, text] : files) {
    if (text == Absent) continue;
    fs::create_directories((root / file).parent_path());
    // The temporary stream closes at the end of the statement, so the text is written out before
    // the limits are read.
    std::ofstream(root / file) << text;
  }
  return root.string();
}

TEST(Thread_Supply, TheRoomNoLimitCanRefuseIsTheLeastOfEveryLimit) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> changes;
    Process_Thread_Limits limits;
    int64_t room;
  };
  // Has to count as unlimited: a finite address_space or data makes the function return 0 at once,
  // whatever the tree holds.
  const Process_Thread_Limits none;
  Process_Thread_Limits processes = none, memory = none, data = none;
  processes.processes = 1010;  // against the machine's 1,000 tasks
  memory.address_space = 1ull << 40;
  data.data = 1ull << 40;
  // The room is (limit - used) / each: 1032 - 1000 = 32 process numbers, 10 - 3 = 7 pids, 20 - 18
  // = 2 in the parent although the child says max, (2097152 - 1048576) / 65536 = 16 by memory, 12
  // - 4 = 8 in v2. A room of 0 makes Threads_For_Run fall back on the probe.
  const Case cases[] = {
      {"the machine's threads", {}, none, 189000},
      {"the machine's process numbers", {{"proc/sys/kernel/pid_max", "1032\n"}}, none, 32},
      {"the user's processes", {}, processes, 10},
      {"a pids limit", {{"sys/fs/cgroup/pids/job/pids.max", "10\n"}}, none, 7},
      {"a parent's pids limit binds",
       {{"proc/self/cgroup", "8:pids:/batch/job\n4:memory:/job\n"},
        {"sys/fs/cgroup/pids/batch/cgroup.procs", ""},
        {"sys/fs/cgroup/pids/batch/pids.max", "20\n"},
        {"sys/fs/cgroup/pids/batch/pids.current", "18\n"},
        {"sys/fs/cgroup/pids/batch/job/cgroup.procs", ""},
        {"sys/fs/cgroup/pids/batch/job/pids.max", "max\n"},
        {"sys/fs/cgroup/pids/batch/job/pids.current", "3\n"}},
       none,
       2},
      {"a memory cgroup nearly full (64 KiB a thread)",
       {{"sys/fs/cgroup/memory/job/memory.limit_in_bytes", "2097152\n"}},
       none,
       16},
      {"cgroup v2 alone: pids and memory in one hierarchy",
       {{"proc/self/cgroup", "0::/job\n"},
        {"sys/fs/cgroup/cgroup.controllers", "cpu memory pids\n"},
        {"sys/fs/cgroup/cgroup.procs", ""},
        {"sys/fs/cgroup/job/cgroup.procs", ""},
        {"sys/fs/cgroup/job/pids.max", "12\n"},
        {"sys/fs/cgroup/job/pids.current", "4\n"},
        {"sys/fs/cgroup/job/memory.max", "max\n"},
        {"sys/fs/cgroup/job/memory.current", "1048576\n"}},
       none,
       8},
      {"an address-space limit cannot be judged", {}, memory, 0},
      {"a data limit cannot be judged", {}, data, 0},
      {"memory committed strictly", {{"proc/sys/vm/overcommit_memory", "2\n"}}, none, 0},
      {"the process's cgroup not where it is mounted", {{"sys/fs/cgroup/pids/job/cgroup.procs", Absent}}, none, 0},
      {"no task count (a masked /proc)", {{"proc/loadavg", Absent}}, none, 0},
      {"no cgroup list", {{"proc/self/cgroup", Absent}}, none, 0},
  };
  // Numbers the trees, so that no case writes into the folder of another.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string root = Write_Tree(std::to_string(n++), Machine(), c.changes);
    EXPECT_EQ(Threads_No_Limit_Refuses(c.limits, root), c.room);
  }
}

// A run of one thread starts none; the probe (here without any limit that
// binds) gives every thread asked.
TEST(Thread_Supply, ARunOfOneThreadIsNotProbed) {
  // Both calls return before a limit is read; std::max lifts the 0 to 1, the calling thread.
  EXPECT_EQ(Threads_For_Run(1).given, 1);
  EXPECT_EQ(Threads_For_Run(0).given, 1);
  // Calls the probe directly, because Threads_For_Run skips it when the limits leave enough room.
  // It holds two threads and counts the caller: 2 + 1 = 3.
  const Thread_Supply probed = Threads_The_System_Gives(3);
  EXPECT_EQ(probed.given, 3);
  EXPECT_EQ(probed.reason, "");
}

}  // namespace
}  // namespace brovenix
