// The size of every parallel region's thread team: the processors of the
// run that are free now, and the threads the region's work justifies.
#pragma once

#include <sched.h>

#include <cstdint>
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
// run on the machine as the process started.
int32_t Free_Processors_Now(int32_t asked);
constexpr double Load_Reading_Interval = 0.05, Load_Window = 0.5;

// The processors of `usable` of the `online` processors of the machine that
// the others' threads ready to run leave free: `runnable` (the fourth field
// of /proc/loadavg, this process's threads included) less `mine` (this
// process's threads at work, at least the calling one), those outside the
// usable processors taken in their share, at least one and at most `asked`.
int32_t Ready_Free_Processors(int32_t asked, int32_t usable, int32_t online, int32_t runnable, int32_t mine);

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
