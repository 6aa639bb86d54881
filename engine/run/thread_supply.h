// How many threads the system lets the engine run at once: a process limit
// (ulimit -u, a pids cgroup) or a memory limit may refuse threads that the
// parallel run time would otherwise ask for in the middle of a run, where it
// can only end the process.
#pragma once

#include <sys/resource.h>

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

// The limits of the process itself that count its threads: the user's
// processes (ulimit -u), its address space and its data (a thread's stack
// counts in both); RLIM_INFINITY where there is none.
struct Process_Thread_Limits {
  rlim_t processes = RLIM_INFINITY, address_space = RLIM_INFINITY, data = RLIM_INFINITY;
};
Process_Thread_Limits Current_Process_Thread_Limits();

// How many more threads no limit can refuse now, by the limits' own
// readings: the least room that the user's process limit leaves (counted
// against every task of the machine, which the user's own are among), the
// machine's thread and process-number limits, and the pids and memory
// cgroups of the process and each of their parents (a thread's kernel
// share of memory taken at 64 KiB). 0 when a limit cannot be judged so:
// one on the address space or the data (what a thread's stack costs there
// depends on the run time that makes it), memory committed strictly
// (vm.overcommit_memory 2), or a reading missing. The files are read under
// `root` (/proc and /sys/fs/cgroup; "" is the machine's), so a test writes
// a tree of its own.
int64_t Threads_No_Limit_Refuses(const Process_Thread_Limits& limits, const std::string& root = "");

// The team size for a run that asks for `asked` threads: `asked` itself
// when the run takes one thread or no limit can refuse the others
// (Threads_No_Limit_Refuses), else what the probe (Threads_The_System_Gives)
// finds. The probe costs some milliseconds at every start on a busy
// machine (1.4 to 4.9 ms for 32 threads), most of a small job's run.
Thread_Supply Threads_For_Run(int32_t asked);

// Held while the engine starts a thread of its own that may be refused (the
// probe's, the signal thread): a refusal then goes back to the caller. Any
// other thread refused is one of the parallel run time's teams, which can
// only end the process (see the engine executables' thread start).
struct Own_Thread_Start {
  Own_Thread_Start() { ++depth; }
  ~Own_Thread_Start() { --depth; }
  Own_Thread_Start(const Own_Thread_Start&) = delete;
  Own_Thread_Start& operator=(const Own_Thread_Start&) = delete;
  static inline thread_local int32_t depth = 0;
};

}  // namespace brovenix
