// How many threads the system lets the engine run at once: a process limit
// (ulimit -u, a pids cgroup) or a memory limit may refuse threads that the
// parallel run time would otherwise ask for in the middle of a run, where it
// can only end the process.
#pragma once

#include <cstdint>
#include <string>

namespace brovenix {

struct Thread_Supply {
  int32_t given = 1;   // threads that ran at once, the calling one included
  std::string reason;  // why the next one was refused ("" when none was)
};

// Starts up to asked - 1 threads beside the calling one, all alive at once,
// then ends them: the team size the system gives now (at least 1).
Thread_Supply Threads_The_System_Gives(int32_t asked);

}  // namespace brovenix
