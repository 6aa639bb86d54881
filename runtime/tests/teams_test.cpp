// The one rule of the teams' sizes: the work, the pieces, the processors free.
#include "runtime/teams.h"

#include <gtest/gtest.h>
#include <omp.h>
#include <sched.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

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

// A region inside a team runs on one thread; a region the work keeps on one
// thread, or with one thread asked, takes one; while a size is held a region
// that takes several takes the held size (no team smaller than the one
// before), and one that takes one still takes one.
TEST(Region_Team, OneThreadForSmallWorkNestedRegionsAndOneAsked) {
  const int keep = omp_get_max_threads();
  omp_set_num_threads(8);
  EXPECT_EQ(rt::Region_Team(10.0, 100.0, 1000), 1);
  const int32_t large = rt::Region_Team(1.0e9, 100.0, 1000);
  EXPECT_GE(large, 1);
  EXPECT_LE(large, 8);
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
  const int32_t back = rt::Free_Processors_Now(CPU_COUNT(&all));
  EXPECT_GE(back, 1);
  EXPECT_LE(back, CPU_COUNT(&all));
}

}  // namespace
