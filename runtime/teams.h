// The size of every parallel region's thread team: the processors of the
// run that are free now, and the threads the region's work justifies.
#pragma once

#include <sched.h>

#include <cstdint>
#include <string>
#include <vector>

namespace rt {

// The threads a team may take on a machine that others use too: the
// processors this process may run on (`usable`) that were idle lately
// (`idle`, in processors) or busy with this process itself (`own`), never
// more than `usable` or `asked` nor fewer than one. Only the processors the
// process may run on count: a machine's load average counts the others too,
// and this process's own team, which a long run would then shrink to one
// thread.
int32_t Free_Processors(int32_t asked, int32_t usable, double idle, double own);

// Free_Processors for `asked` threads, from the processors' tick counters
// and this process's processor time over the last Load_Window seconds (from
// a reading taken as the process started, while the process is younger),
// read at most once every Load_Reading_Interval seconds, and never more than
// the threads ready to run on the machine at the last reading leave free
// (Ready_Free_Processors). A short run that kept the answer of its first
// call for half a second had its whole team wait, in every parallel region,
// for the threads that had lost their processor; the window, longer than the
// interval, keeps the answer as steady as the ticks of a half second make it
// on a machine whose load does not change. The counters alone lag: eight
// copies of the thpp job started at once each counted the time of its own
// team, which the others' teams shared, as its own and took 9 to 16
// threads, 0.23 s a run against 0.12 s held to the threads ready to run.
// Before a tick a processor has passed since the start (the first
// hundredth of a second or so) it goes by the threads that were ready to
// run on the machine as the process started. Every answer lies within the
// processors the run may use (Usable_Processors: its affinity and its
// cgroup's quota, read at every reading), and inside a quota within what the
// quota's usage leaves free (Quota_Free_Processors): inside a quota of two
// every processor of the machine shows idle, and teams of 13 threads took
// 0.75 s where two took 0.11 s. Without the counters (a container that
// masks /proc) the answer is the processors the run may use, never every
// processor of the machine.
int32_t Free_Processors_Now(int32_t asked);
// Until the counters tell (the first hundredth of a second or so), a reading
// at most every Quota_Interval_Least seconds, the least interval over which
// a quota's usage counter, brought up to date about once a tick, counts.
constexpr double Load_Reading_Interval = 0.05, Load_Window = 0.5, Quota_Interval_Least = 0.01;

// What the readings of the load found, which Free_Processors_Now goes by:
// the processors of the run's set (`affinity`) and those its quota leaves
// of them (`usable`); whether an interval's ticks are known, and then the
// processors idle over it and busy with this process (`idle`, `own`), the
// threads ready to run on the machine at the last reading (`runnable`, 0
// unknown) and this process's own among them (`own_ready`, 0 unknown), the
// machine's processors (`online`); the processors the threads ready as the
// process started left free (`start_free`) and those the quota's usage
// leaves (`quota_free`; 0: not known).
struct Load_Figures {
  int32_t affinity = 1, usable = 1;
  bool known = false;
  double idle = 0.0, own = 0.0;
  int32_t runnable = 0, own_ready = 0, online = 1, start_free = 0, quota_free = 0;
};
// The processors free by those figures, for the whole set (at least one):
// before the ticks tell, the start estimate; then the fewest of the ticks'
// count, the processors the others' ready threads leave, and the quota's.
// This process's own ready threads are the more of those it counted
// (`own_ready`) and the processors it used over the window (`own`): the
// ready count is of one moment, the processor time an average, and a team
// whose size had changed within the window (or whose threads had napped
// in part of it) had its own spinning threads counted as others': on the
// idle machine a 32-thread cycle after cycles of fewer threads took 17.
int32_t Free_Processors_Of(const Load_Figures& figures);

// Whether a thread is ready to run (state R) by a text in the form of
// /proc/<pid>/task/<tid>/stat ("1234 (name) R 1 ..."; the name may hold
// blanks and parentheses).
bool Thread_Ready(const char* stat);
// This process's threads ready to run now, the calling one included (0 when
// /proc cannot be read).
int32_t Own_Ready_Threads();

// The processors of `usable` of the `online` processors of the machine that
// the others' threads ready to run leave free: `runnable` (the fourth field
// of /proc/loadavg, this process's threads included) less `mine` (this
// process's threads at work, at least the calling one), those outside the
// usable processors taken in their share, at least one and at most `asked`.
int32_t Ready_Free_Processors(int32_t asked, int32_t usable, int32_t online, int32_t runnable, int32_t mine);

// The processor quota of the cgroup that holds this process (a container's
// `--cpus`, a batch system's limit): the tightest of its cgroup and its
// parents, in processors (quota over period), under cgroup v2 (`cpu.max`)
// and v1 (`cpu.cfs_quota_us` over `cpu.cfs_period_us`), whichever binds.
// A quota gives time, not processors: every processor may show idle in
// /proc/stat while the quota throttles a team larger than it.
struct Processor_Quota {
  double processors = 0.0;  // 0: no quota
  // The usage counter of the cgroup whose quota binds (v2 its `cpu.stat`
  // usage_usec, v1 the `cpuacct.usage` of the same cgroup), counting every
  // process inside the quota; empty when it cannot be found.
  std::string usage_file;
  bool usage_in_cpu_stat = false;  // usage_usec of cpu.stat (microseconds), else cpuacct.usage (nanoseconds)
};
// The quota as the files under `root` tell it: `root` + /proc/self/cgroup
// names the process's cgroups, `root` + /proc/self/mountinfo where their
// hierarchies are mounted (the paths it gives are read under `root` too, so
// a test points `root` at a tree of its own; "" is the machine's). Without
// those two (a container that masks /proc) the cgroup is taken to be the
// root of the usual mounts (/sys/fs/cgroup, /sys/fs/cgroup/cpu and
// /sys/fs/cgroup/cpu,cpuacct), which a container's own namespace makes its
// own cgroup. No readable quota: processors 0.
Processor_Quota Read_Processor_Quota(const std::string& root = "");
// Where the quota is looked for: each hierarchy that can hold one (v2, v1's
// processor controller), the folder of its mount (`top`) and the process's
// cgroup's folder in it (`folder`, under `top`); for v1 the folder of the
// accounting hierarchy that mirrors `top` (`usage_top`, `top` itself where
// the two share a hierarchy; empty when the process's cgroups differ there).
struct Cgroup_Place {
  std::string top, folder;
  bool v2 = false;
  std::string usage_top;
};
std::vector<Cgroup_Place> Processor_Quota_Places(const std::string& root = "");
// The processor seconds the quota's cgroup has used so far, from its usage
// counter; negative when there is none or it cannot be read.
double Quota_Used_Seconds(const Processor_Quota& quota);
// The processors a run may use: the fewest of its affinity's processors, its
// quota's rounded up (0: none), and the threads asked for; at least one.
int32_t Usable_Processors(int32_t affinity, double quota, int32_t asked);
// The threads a team may take inside a quota of `quota` processors: the
// quota less what the others inside it used lately (`used`, in processors,
// over an interval: the cgroup's usage, this process's included, less this
// process's own `own`), rounded, at least one, at most `usable` and
// `asked`. Eight copies of a job inside a quota of two each see the quota
// spent by the others, where the machine's idle ticks show every processor
// free.
int32_t Quota_Free_Processors(int32_t asked, int32_t usable, double quota, double used, double own);

// Busy and idle clock ticks of processors (in the order of `cpu`, their
// numbers), as the kernel's /proc/stat counts them.
struct Processor_Ticks {
  std::vector<int32_t> cpu;
  std::vector<unsigned long long> busy, idle;
};
// The ticks of the processors of `usable` in a text in the form of
// /proc/stat; false when it holds none of them.
bool Parse_Processor_Ticks(const char* text, const cpu_set_t& usable, Processor_Ticks& t);
// The processors idle over the interval between two readings of the same
// processors: their idle share of all the ticks that passed, times their
// number (pooled: over a few hundredths of a second each processor has
// counted a tick or two). Negative when the readings are not of the same
// processors or fewer ticks passed than there are processors.
double Idle_Processors(const Processor_Ticks& before, const Processor_Ticks& after);

// The one rule of every team's size: a thread for every `share` of `work`
// begun (in the region's own unit; a share is some tenths of a millisecond
// of one thread's work, below which a thread costs more to wake and wait
// for than it saves), at most `pieces` (the pieces the region divides its
// work into) and `free` (the threads the region may take), at least one.
// A small loop runs on one thread, a busy machine gets a small team.
int32_t Team_Size(double work, double share, int64_t pieces, int32_t free);

// Work of simple operations (a multiply-add, a comparison, a store) a
// thread of a team is worth: about a fifth of a millisecond.
constexpr double Operations_Per_Thread = 2.0e5;

// Team_Size for a region about to start, with the threads OpenMP would use
// now as they are free (Free_Processors_Now); one inside a parallel region
// (no nested teams). While a team size is held (Hold_Team) a region that
// takes more than one thread takes the held size: a team smaller than the
// one before makes the OpenMP run time end the threads left over and start
// them again for the next region (alternating regions of 32 and 2 threads
// took 3.3 ms a pair against 1.8 ms for 32 and 32, and 0.75 ms for 32 and
// one, on a busy machine), while a region of one thread leaves them waiting.
int32_t Region_Team(double work, double share, int64_t pieces);

// Holds one team size for the regions that follow (a refinement cycle's,
// chosen once as it starts), or with 0 lets each size itself again.
void Hold_Team(int32_t size);
int32_t Held_Team();

}  // namespace rt
