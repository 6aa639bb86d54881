// The one rule of the teams' sizes: the work, the pieces, the processors free.
#include "runtime/teams.h"

#include "runtime/spin.h"

#include <gtest/gtest.h>
#include <omp.h>
#include <sched.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A thread for every share of work begun, within the pieces and the free
// threads, never fewer than one; no share (a test's whole team) takes every
// thread it may.
TEST(Team_Size, AThreadForEveryShareBegunWithinThePiecesAndTheFreeProcessors) {
  struct Case {
    double work, share;
    int64_t pieces;
    int32_t free, threads;
  };
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Case c : {
           Case{0.0, 100.0, 1000, 32, 1},      // no work
           Case{100.0, 100.0, 1000, 32, 1},    // one share: a small loop on one thread
           Case{101.0, 100.0, 1000, 32, 2},    // a share begun
           Case{3150.0, 100.0, 1000, 32, 32},  // more than the threads free
           Case{3150.0, 100.0, 1000, 5, 5},    // a busy machine: a small team
           Case{3150.0, 100.0, 3, 32, 3},      // never more than the pieces
           Case{3150.0, 100.0, 0, 32, 1},      // no pieces
           Case{3150.0, 100.0, 1000, 0, 1},    // nothing free: still one
           Case{nan, 100.0, 1000, 32, 32},     // work that is no number: as the pieces and processors allow
           Case{1.0, 0.0, 1000, 12, 12},       // no share: every thread free
           Case{1.0, 0.0, 4, 12, 4},
       }) {
    SCOPED_TRACE(::testing::Message() << c.work << " of work in shares of " << c.share << ", " << c.pieces
                                      << " pieces, " << c.free << " free");
    EXPECT_EQ(rt::Team_Size(c.work, c.share, c.pieces, c.free), c.threads);
  }
}

// The threads ready to run on the machine take their processors, less this
// process's own at work; those outside the process's own set of processors
// take their share only.
TEST(Ready_Free_Processors, TheOthersReadyToRunTakeTheirProcessors) {
  struct Case {
    int32_t asked, usable, online, runnable, mine, threads;
  };
  for (const Case c : {
           Case{32, 32, 32, 1, 1, 32},    // an idle machine
           Case{32, 32, 32, 8, 1, 25},    // seven copies started beside this one
           Case{32, 32, 32, 33, 1, 1},    // as many busy as processors
           Case{32, 32, 32, 65, 1, 1},    // twice as many
           Case{32, 32, 32, 30, 30, 32},  // this run's own team at work
           Case{32, 32, 32, 30, 0, 3},    // at least the calling thread is its own
           Case{32, 32, 32, 40, 4, 1},    // eight copies of four threads
           Case{8, 32, 32, 1, 1, 8},      // never more than asked
           Case{32, 4, 32, 9, 1, 3},      // four of 32 given (taskset): the others' share of them
           Case{32, 4, 32, 0, 1, 4},      // nothing counted
       }) {
    SCOPED_TRACE(::testing::Message() << c.runnable << " ready (" << c.mine << " its own) on " << c.online << ", "
                                      << c.usable << " usable");
    EXPECT_EQ(rt::Ready_Free_Processors(c.asked, c.usable, c.online, c.runnable, c.mine), c.threads);
  }
}

// The free count from what the readings found: before the ticks tell, the
// start estimate (the threads ready as the process started), else the
// processors the run may use, never all of the machine's; after, the fewest
// of the ticks' count, the processors the others' ready threads leave (the
// ticks lag: eight copies started at once each count their teams' shared
// time as their own) and, inside a quota, what its usage leaves.
TEST(Free_Processors_Of, TheStartEstimateThenTheFewestOfTicksReadyThreadsAndQuota) {
  struct Case {
    const char* what;
    rt::Load_Figures f;
    int32_t free;
  };
  auto figures = [](int32_t affinity, int32_t usable, bool known, double idle, double own, int32_t runnable,
                    int32_t start_free, int32_t quota_free, int32_t own_ready = 0) {
    rt::Load_Figures f;
    f.affinity = affinity;
    f.usable = usable;
    f.known = known;
    f.idle = idle;
    f.own = own;
    f.runnable = runnable;
    f.own_ready = own_ready;
    f.online = 32;
    f.start_free = start_free;
    f.quota_free = quota_free;
    return f;
  };
  for (const Case& c : {
           Case{"before the ticks: the start estimate", figures(32, 32, false, 0, 0, 0, 5, 0), 5},
           Case{"before the ticks, nothing read: the usable count", figures(32, 32, false, 0, 0, 0, 0, 0), 32},
           Case{"before the ticks inside a quota of two", figures(32, 2, false, 0, 0, 0, 25, 0), 2},
           Case{"before the ticks, the quota's usage known", figures(32, 2, false, 0, 0, 0, 25, 1), 1},
           Case{"an idle machine", figures(32, 32, true, 31.5, 0.1, 1, 32, 0), 32},
           Case{"ticks that lag behind the threads ready", figures(32, 32, true, 30.0, 1.0, 33, 32, 0), 1},
           Case{"eight copies of four threads", figures(32, 32, true, 26.0, 1.0, 32, 25, 0), 1},
           Case{"eight copies of four threads, its own four counted ready", figures(32, 32, true, 26.0, 1.0, 32, 25, 0, 4),
                4},
           // a team of 32 after a window of smaller ones: its processor time
           // is the window's average, its spinning threads all ready now
           Case{"its own team ready, the window's time less", figures(32, 32, true, 22.0, 10.0, 25, 32, 0, 25), 32},
           Case{"its own ready fewer than its time", figures(32, 32, true, 20.0, 12.0, 14, 32, 0, 2), 30},
           Case{"no ready count: the ticks", figures(32, 32, true, 10.0, 2.0, 0, 0, 0), 12},
           Case{"inside a quota of two, the machine idle", figures(32, 2, true, 31.0, 0.0, 1, 32, 0), 2},
           Case{"inside a quota of two spent by others", figures(32, 2, true, 31.0, 0.2, 3, 32, 1), 1},
           Case{"a busy machine inside a quota of eight", figures(32, 8, true, 3.0, 1.0, 30, 32, 8), 3},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(rt::Free_Processors_Of(c.f), c.free);
  }
}

// A thread's state is the field after the last parenthesis of its stat
// line: its name may hold blanks and parentheses of its own.
TEST(Thread_Ready, TheStateAfterTheNameWhateverTheNameHolds) {
  struct Case {
    const char* stat;
    bool ready;
  };
  for (const Case c : {
           Case{"4711 (brovenix) R 1 4711 4711 0 -1", true},
           Case{"4711 (brovenix) S 1 4711 4711 0 -1", false},
           Case{"4711 (brovenix) D 1", false},
           Case{"4711 (a) b) R 1", true},
           Case{"4711 (x ) R ( y) S 1", false},  // the name is "x ) R ( y"
           Case{"4711 (R) S 1", false},
           Case{"4711 (name)  R 1", true},
           Case{"4711 (name)", false},
           Case{"", false},
           Case{"no parenthesis R", false},
       }) {
    SCOPED_TRACE(c.stat);
    EXPECT_EQ(rt::Thread_Ready(c.stat), c.ready);
  }
  EXPECT_FALSE(rt::Thread_Ready(nullptr));
}

// Threads that spin are ready to run whether or not they hold a processor
// now (a loaded machine leaves them waiting in the queue, still ready): with
// three spinning beside the caller, at least four of the process's threads
// count ready. Threads of earlier tests may be ready too; none is counted
// that is not.
TEST(Own_Ready_Threads, SpinningThreadsCountReady) {
  if (!std::filesystem::exists("/proc/self/task")) GTEST_SKIP() << "SKIPPED: no /proc/self/task";
  std::atomic<bool> stop{false};
  std::atomic<int> started{0};
  std::vector<std::thread> spinning;
  for (int k = 0; k < 3; ++k)
    spinning.emplace_back([&] {
      started.fetch_add(1);
      while (!stop.load(std::memory_order_relaxed)) rt::spin_pause();
    });
  while (started.load() < 3) std::this_thread::yield();
  const int32_t ready = rt::Own_Ready_Threads();
  stop.store(true);
  for (std::thread& t : spinning) t.join();
  EXPECT_GE(ready, 4);
  EXPECT_GE(rt::Own_Ready_Threads(), 1);  // the caller, alone again
}

// A region inside a team runs on one thread; a region the work keeps on one
// thread, or with one thread asked, takes one; while a size is held a region
// that takes several takes the held size (no team smaller than the one
// before), and one that takes one still takes one.
TEST(Region_Team, OneThreadForSmallWorkNestedRegionsAndOneAsked) {
  const int keep = omp_get_max_threads();
  omp_set_num_threads(8);
  EXPECT_EQ(rt::Region_Team(10.0, 100.0, 1000), 1);
  // much work: the processors the reading it took found free, within those asked
  const int32_t large = rt::Region_Team(1.0e9, 100.0, 1000);
  EXPECT_EQ(large, std::clamp(rt::Published_Free_Processors(), 1, 8));
  EXPECT_EQ(rt::Region_Team(1.0e9, 100.0, 1), 1);
  int32_t nested = -1;
#pragma omp parallel num_threads(2)
  {
#pragma omp single
    nested = rt::Region_Team(1.0e9, 100.0, 1000);
  }
  EXPECT_EQ(nested, 1);
  rt::Hold_Team(6);
  EXPECT_EQ(rt::Held_Team(), 6);
  EXPECT_EQ(rt::Region_Team(1.0e9, 100.0, 1000), 6);
  EXPECT_EQ(rt::Region_Team(250.0, 100.0, 1000), 6);  // three threads' work: the held six
  EXPECT_EQ(rt::Region_Team(10.0, 100.0, 1000), 1);
  rt::Hold_Team(0);
  EXPECT_EQ(rt::Held_Team(), 0);
  omp_set_num_threads(1);
  EXPECT_EQ(rt::Region_Team(1.0e9, 100.0, 1000), 1);
  omp_set_num_threads(keep);
}

// The free processors are counted within the processors the process may run
// on (taskset, a cgroup's set), not the machine's: given one, a team takes
// one, whatever the machine has free, and so does a region of much work.
TEST(Free_Processors_Now, CountsOnlyTheProcessorsTheRunWasGiven) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  int first = 0;
  while (first < CPU_SETSIZE && !CPU_ISSET(first, &all)) ++first;
  ASSERT_LT(first, CPU_SETSIZE);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  // past the interval of a reading an earlier call may have taken
  std::this_thread::sleep_for(std::chrono::duration<double>(1.5 * rt::Load_Reading_Interval));
  for (int call = 0; call < 2; ++call) EXPECT_EQ(rt::Free_Processors_Now(8), 1);
  const int keep = omp_get_max_threads();
  omp_set_num_threads(8);
  EXPECT_EQ(rt::Region_Team(1.0e9, 100.0, 1000), 1);  // a region's team too
  omp_set_num_threads(keep);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  // given other processors, nothing counted yet: every processor it may use
  std::this_thread::sleep_for(std::chrono::duration<double>(1.5 * rt::Load_Reading_Interval));
  const int32_t n = CPU_COUNT(&all);
  EXPECT_EQ(rt::Free_Processors_Now(n), rt::Usable_Processors(n, rt::Read_Processor_Quota().processors, n));
}

// A file tree standing for the machine's root: /proc/self's cgroup and
// mountinfo and the cgroup folders, as a test writes them.
class Fake_Root {
 public:
  Fake_Root() {
    const char* tmp = std::getenv("TMPDIR");
    dir_ = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / ("fake-root-" + std::to_string(::getpid()) + "-" +
                                                             std::to_string(count_++));
    std::filesystem::remove_all(dir_);
  }
  ~Fake_Root() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void write(const std::string& path, const std::string& text) const {
    const auto file = dir_ / path.substr(1);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  std::string root() const { return dir_.string(); }

 private:
  static inline int count_ = 0;
  std::filesystem::path dir_;
};

const char* const V2_Mount = "30 25 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n";
const char* const V1_Separate =  // this machine's layout: the accounting controller in a hierarchy of its own
    "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "37 36 0:33 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
    "38 36 0:34 / /sys/fs/cgroup/cpuacct rw,relatime - cgroup cgroup rw,cpuacct\n"
    "39 36 0:35 / /sys/fs/cgroup/cpuset rw,relatime - cgroup cgroup rw,cpuset\n"
    "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
const char* const V1_Shared = "37 36 0:33 / /sys/fs/cgroup/cpu,cpuacct rw shared:9 - cgroup cgroup rw,cpu,cpuacct\n";

// The quota read from cgroup files of both versions: the tightest of the
// cgroup and its parents, whichever version sets it, with the usage counter
// of the cgroup that sets it; none where no level has one or the files say
// nothing readable.
TEST(Read_Processor_Quota, TheTightestOfTheCgroupAndItsParentsInEitherVersion) {
  struct Case {
    const char* what;
    std::string cgroup, mountinfo;
    std::vector<std::pair<std::string, std::string>> files;
    double processors;
    std::string usage;  // the counter file, under the root; "" none
  };
  const std::vector<Case> cases = {
      {"v2: the parent binds",
       "0::/job/step\n",
       V2_Mount,
       {{"/sys/fs/cgroup/job/cpu.max", "300000 100000\n"},
        {"/sys/fs/cgroup/job/step/cpu.max", "max 100000\n"},
        {"/sys/fs/cgroup/job/cpu.stat", "usage_usec 1\n"}},
       3.0,
       "/sys/fs/cgroup/job/cpu.stat"},
      {"v2: the child binds, in fractions",
       "0::/job/step\n",
       V2_Mount,
       {{"/sys/fs/cgroup/cpu.max", "max 100000\n"},
        {"/sys/fs/cgroup/job/cpu.max", "800000 100000\n"},
        {"/sys/fs/cgroup/job/step/cpu.max", "75000 50000\n"},
        {"/sys/fs/cgroup/job/step/cpu.stat", "usage_usec 1\n"}},
       1.5,
       "/sys/fs/cgroup/job/step/cpu.stat"},
      {"v2: no quota anywhere", "0::/job\n", V2_Mount, {{"/sys/fs/cgroup/job/cpu.max", "max 100000\n"}}, 0.0, ""},
      {"v1 sharing the accounting hierarchy",
       "12:cpu,cpuacct:/docker/abc\n11:cpuset:/docker/abc\n0::/\n",
       V1_Shared,
       {{"/sys/fs/cgroup/cpu,cpuacct/docker/cpu.cfs_quota_us", "-1\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/docker/cpu.cfs_period_us", "100000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_quota_us", "200000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_period_us", "100000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/docker/abc/cpuacct.usage", "5\n"}},
       2.0,
       "/sys/fs/cgroup/cpu,cpuacct/docker/abc/cpuacct.usage"},
      {"v1 with the accounting apart, the same cgroup in both",
       "2:cpuacct:/bench\n1:cpu:/bench\n0::/\n",
       V1_Separate,
       {{"/sys/fs/cgroup/cpu/bench/cpu.cfs_quota_us", "800000\n"},
        {"/sys/fs/cgroup/cpu/bench/cpu.cfs_period_us", "100000\n"},
        {"/sys/fs/cgroup/cpuacct/bench/cpuacct.usage", "5\n"},
        {"/sys/fs/cgroup/unified/cgroup.controllers", ""}},
       8.0,
       "/sys/fs/cgroup/cpuacct/bench/cpuacct.usage"},
      {"v1 with the accounting apart, another cgroup there: no usage",
       "2:cpuacct:/\n1:cpu:/bench\n0::/\n",
       V1_Separate,
       {{"/sys/fs/cgroup/cpu/bench/cpu.cfs_quota_us", "800000\n"},
        {"/sys/fs/cgroup/cpu/bench/cpu.cfs_period_us", "100000\n"},
        {"/sys/fs/cgroup/cpuacct/bench/cpuacct.usage", "5\n"}},
       8.0,
       ""},
      {"v1 mounted from the container's own cgroup (no namespace)",
       "4:cpu,cpuacct:/docker/abc\n",
       "37 36 0:33 /docker/abc /sys/fs/cgroup/cpu,cpuacct ro - cgroup cgroup rw,cpu,cpuacct\n",
       {{"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "50000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
       0.5,
       ""},
      {"both versions: the tighter",
       "1:cpu:/a\n0::/b\n",
       std::string(V2_Mount) + "37 36 0:33 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n",
       {{"/sys/fs/cgroup/b/cpu.max", "400000 100000\n"},
        {"/sys/fs/cgroup/cpu/a/cpu.cfs_quota_us", "600000\n"},
        {"/sys/fs/cgroup/cpu/a/cpu.cfs_period_us", "100000\n"}},
       4.0,
       ""},
      {"/proc masked: the top of the usual mounts",
       "",
       "",
       {{"/sys/fs/cgroup/cpu.max", "200000 100000\n"}, {"/sys/fs/cgroup/cpu.stat", "usage_usec 7\n"}},
       2.0,
       "/sys/fs/cgroup/cpu.stat"},
      {"files that say nothing",
       "0::/j\n1:cpu:/j\n",
       std::string(V2_Mount) + "37 36 0:33 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n",
       {{"/sys/fs/cgroup/j/cpu.max", "lots of time\n"},
        {"/sys/fs/cgroup/cpu/j/cpu.cfs_quota_us", "200000\n"},
        {"/sys/fs/cgroup/cpu/j/cpu.cfs_period_us", "0\n"}},
       0.0,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Fake_Root fake;
    if (!c.cgroup.empty()) fake.write("/proc/self/cgroup", c.cgroup);
    if (!c.mountinfo.empty()) fake.write("/proc/self/mountinfo", c.mountinfo);
    for (const auto& [path, text] : c.files) fake.write(path, text);
    const rt::Processor_Quota q = rt::Read_Processor_Quota(fake.root());
    EXPECT_DOUBLE_EQ(q.processors, c.processors);
    EXPECT_EQ(q.usage_file, c.usage.empty() ? "" : fake.root() + c.usage);
  }
}

// The usage counters of both versions in seconds; none unreadable.
TEST(Quota_Used_Seconds, TheCountersOfBothVersions) {
  const Fake_Root fake;
  fake.write("/v2/cpu.stat", "usage_usec 2500000\nuser_usec 2000000\nsystem_usec 500000\n");
  fake.write("/v1/cpuacct.usage", "1500000000\n");
  fake.write("/bad/cpu.stat", "user_usec 2000000\n");
  EXPECT_DOUBLE_EQ(rt::Quota_Used_Seconds({2.0, fake.root() + "/v2/cpu.stat", true}), 2.5);
  EXPECT_DOUBLE_EQ(rt::Quota_Used_Seconds({2.0, fake.root() + "/v1/cpuacct.usage", false}), 1.5);
  EXPECT_LT(rt::Quota_Used_Seconds({2.0, fake.root() + "/bad/cpu.stat", true}), 0.0);
  EXPECT_LT(rt::Quota_Used_Seconds({2.0, fake.root() + "/gone", false}), 0.0);
  EXPECT_LT(rt::Quota_Used_Seconds({2.0, "", false}), 0.0);
}

// The processors a run may use: the fewest of its affinity, its quota
// rounded up and the threads asked; inside a quota the others' use of it
// takes its share.
TEST(Usable_Processors, TheFewestOfAffinityQuotaAndAsked) {
  struct Case {
    int32_t affinity;
    double quota;
    int32_t asked, usable;
  };
  for (const Case c : {Case{32, 0.0, 32, 32}, Case{32, 2.0, 32, 2}, Case{32, 1.5, 32, 2}, Case{32, 0.2, 32, 1},
                       Case{4, 8.0, 32, 4}, Case{32, 8.0, 3, 3}, Case{32, 8.0000000001, 32, 8},
                       Case{0, 0.0, 0, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.affinity << " in the affinity, quota " << c.quota << ", " << c.asked
                                      << " asked");
    EXPECT_EQ(rt::Usable_Processors(c.affinity, c.quota, c.asked), c.usable);
  }
  struct Free {
    int32_t asked, usable;
    double quota, used, own;
    int32_t threads;
  };
  for (const Free c : {
           Free{32, 2, 2.0, 0.0, 0.0, 2},    // the quota idle
           Free{32, 2, 2.0, 2.0, 2.0, 2},    // used by this run alone
           Free{32, 2, 2.0, 2.0, 0.25, 1},   // eight copies inside a quota of two
           Free{32, 8, 8.0, 6.0, 1.0, 3},    // others use five of eight
           Free{32, 8, 8.0, 20.0, 0.0, 1},   // more than the quota (counted late): still one
           Free{4, 8, 8.0, 0.0, 0.0, 4},     // never more than asked
           Free{32, 2, 1.5, 0.0, 0.0, 2},    // a quota of a processor and a half
           Free{32, 8, 8.0, 1.0, 3.0, 8},    // own more than the cgroup's count (lagging): nothing taken
       }) {
    SCOPED_TRACE(::testing::Message() << "quota " << c.quota << " used " << c.used << " own " << c.own);
    EXPECT_EQ(rt::Quota_Free_Processors(c.asked, c.usable, c.quota, c.used, c.own), c.threads);
  }
}

// A cgroup of this process's own with a quota, the process moved into it
// while it lives (and its usage counter's twin where the accounting
// controller has a hierarchy of its own); made where the machine lets this
// process make one (a v1 processor hierarchy, or v2 where the process's
// cgroup hands the processor controller down).
class Quota_Cgroup {
 public:
  explicit Quota_Cgroup(int64_t quota_us) {
    for (const rt::Cgroup_Place& p : rt::Processor_Quota_Places()) {
      if (p.v2 && !Lists_Cpu(p.folder + "/cgroup.subtree_control")) continue;
      const std::string name = "/quota-test-" + std::to_string(::getpid());
      if (!Make(p.folder + name)) continue;
      made_.push_back({p.folder + name, p.folder});
      if (!p.v2 && !p.usage_top.empty() && p.usage_top != p.top) {
        const std::string twin = p.usage_top + p.folder.substr(p.top.size());
        if (!Make(twin + name)) continue;
        made_.push_back({twin + name, twin});
      }
      const bool set = p.v2 ? Put(made_[0].first + "/cpu.max", std::to_string(quota_us) + " 100000")
                            : Put(made_[0].first + "/cpu.cfs_period_us", "100000") &&
                                  Put(made_[0].first + "/cpu.cfs_quota_us", std::to_string(quota_us));
      // The cgroup's weight at its most, so that what runs inside it gets
      // the quota's processors on a loaded machine too (at the default
      // weight a cgroup beside sixty busy processes gets less than one).
      if (set) (void)Put(made_[0].first + (p.v2 ? "/cpu.weight" : "/cpu.shares"), p.v2 ? "10000" : "262144");
      bool moved = set;
      for (const auto& m : made_) moved = moved && Put(m.first + "/cgroup.procs", std::to_string(::getpid()));
      if (moved) return;
      Undo();
    }
  }
  ~Quota_Cgroup() { Undo(); }
  bool made() const { return !made_.empty(); }
  Quota_Cgroup(const Quota_Cgroup&) = delete;
  Quota_Cgroup& operator=(const Quota_Cgroup&) = delete;

 private:
  static bool Put(const std::string& file, const std::string& text) {
    std::ofstream f(file);
    f << text << std::flush;
    return f.good();
  }
  static bool Make(const std::string& folder) {
    std::error_code ec;
    return std::filesystem::create_directory(folder, ec);
  }
  static bool Lists_Cpu(const std::string& file) {
    std::ifstream f(file);
    for (std::string w; f >> w;)
      if (w == "cpu") return true;
    return false;
  }
  void Undo() {
    for (const auto& m : made_) Put(m.second + "/cgroup.procs", std::to_string(::getpid()));
    for (auto m = made_.rbegin(); m != made_.rend(); ++m) {
      std::error_code ec;
      std::filesystem::remove(m->first, ec);
    }
    made_.clear();
  }
  std::vector<std::pair<std::string, std::string>> made_;  // the cgroup made, the one it was made in
};

// Busy processes (a shell loop each) while it lives.
class Busy_Processes {
 public:
  explicit Busy_Processes(int count) {
    char sh[] = "/bin/sh", c[] = "-c", loop[] = "while :; do :; done";
    char* argv[] = {sh, c, loop, nullptr};
    for (int i = 0; i < count; ++i) {
      pid_t pid = 0;
      if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) == 0) pids_.push_back(pid);
    }
  }
  ~Busy_Processes() {
    for (const pid_t p : pids_) ::kill(p, SIGKILL);
    for (const pid_t p : pids_) ::waitpid(p, nullptr, 0);
  }
  size_t count() const { return pids_.size(); }
  Busy_Processes(const Busy_Processes&) = delete;
  Busy_Processes& operator=(const Busy_Processes&) = delete;

 private:
  std::vector<pid_t> pids_;
};

// The threads free after some readings of the load over `seconds`.
int32_t Free_After(double seconds) {
  int32_t free = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    free = rt::Free_Processors_Now(8);
    std::this_thread::sleep_for(std::chrono::duration<double>(1.2 * rt::Load_Reading_Interval));
  }
  return free;
}

// Inside a real quota of two processors (a cgroup this test makes) a team
// takes at most two threads however idle the machine's processors show,
// the quota's usage counter counts what runs inside it (throttled to two
// processors), and two busy processes inside the quota leave a team one
// thread, where the machine's ticks show the processors idle. Skipped
// where this process may make no cgroup (a container, no root), and
// outside CI where a cgroup that should be made is not.
TEST(Free_Processors_Now, InsideARealQuotaTheQuotaAndItsUseSetTheTeam) {
  Quota_Cgroup cgroup(200000);
  if (!cgroup.made()) {
    // A machine that lets root write a processor hierarchy must give the
    // case under CI; one that does not (no root, a read-only cgroup mount in
    // a container) cannot make it anywhere.
    bool expected = ::geteuid() == 0;
    if (expected) {
      expected = false;
      for (const rt::Cgroup_Place& p : rt::Processor_Quota_Places())
        expected = expected || ::access(p.folder.c_str(), W_OK) == 0;
    }
    if (std::getenv("CI") != nullptr && expected) FAIL() << "no cgroup with a processor quota could be made here";
    GTEST_SKIP() << "SKIPPED: this process may make no cgroup with a processor quota";
  }
  const rt::Processor_Quota quota = rt::Read_Processor_Quota();
  EXPECT_DOUBLE_EQ(quota.processors, 2.0);
  ASSERT_FALSE(quota.usage_file.empty());
  const int keep = omp_get_max_threads();
  omp_set_num_threads(8);
  EXPECT_LE(Free_After(0.3), 2);
  EXPECT_LE(rt::Region_Team(1.0e9, 100.0, 1000), 2);
  {
    Busy_Processes busy(3);
    ASSERT_EQ(busy.count(), 3u);
    const double used = rt::Quota_Used_Seconds(quota);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Free_After(1.5 * rt::Load_Window), 1);
    EXPECT_EQ(rt::Region_Team(1.0e9, 100.0, 1000), 1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double rate = (rt::Quota_Used_Seconds(quota) - used) / seconds;
    EXPECT_GT(rate, 1.0) << "the busy processes' time inside the quota";
    EXPECT_LT(rate, 2.3) << "throttled to the quota's two processors";
  }
  omp_set_num_threads(keep);
}

// Two processors given and both taken by busy processes (which inherit
// them): the ticks of those two show no processor free, whatever the rest of
// the machine has, and a team takes one thread.
TEST(Free_Processors_Now, TheBusyProcessorsOfTheRunLeaveOneThread) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "SKIPPED: one processor given";
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < 2; ++c)
    if (CPU_ISSET(c, &all)) {
      CPU_SET(c, &two);
      ++taken;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  int32_t free = 0;
  {
    Busy_Processes busy(2);
    ASSERT_EQ(busy.count(), 2u);
    free = Free_After(1.5 * rt::Load_Window);
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(free, 1);
}

}  // namespace
