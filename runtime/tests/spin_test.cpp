// A waiting thread spins while the run's processors are free and gives its
// processor back when they are not.
#include "runtime/spin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Sets the published free processors for a test, the old count back after.
class Published {
 public:
  explicit Published(int32_t free) : old_(rt::Published_Free_Processors()) { rt::Publish_Free_Processors(free); }
  ~Published() { rt::Publish_Free_Processors(old_); }
  Published(const Published &) = delete;
  Published &operator=(const Published &) = delete;

 private:
  const int32_t old_;
};

// The naps a wait takes in `pauses` pauses past its first spin.
int64_t Naps_Past_The_Spin(int pauses) {
  rt::Spin_Wait wait;
  while (!wait.spun()) wait.pause();
  const int64_t before = wait.naps();
  for (int i = 0; i < pauses; ++i) wait.pause();
  return wait.naps() - before;
}

// A wait first spins half a millisecond by the clock (a team's member a
// little late costs no wake-up), even with no processor free, and then
// gives the processor back: the first nap comes at the pause that finds the
// spin over, none before it. A spin of a few pauses would nap at once, one
// counted in pauses would spin less on a processor with shorter pauses, and
// one that never ended would never nap.
TEST(Spin_Wait, AWaitSpinsHalfAMillisecondFirst) {
  const Published none(0);
  rt::Spin_Wait wait;
  const auto start = Clock::now();
  while (wait.naps() == 0 && Clock::now() - start < std::chrono::seconds(60)) {
    EXPECT_FALSE(wait.spun());
    wait.pause();
  }
  const auto spent = Clock::now() - start;
  EXPECT_TRUE(wait.spun());
  EXPECT_EQ(wait.naps(), 1);
  EXPECT_GE(spent, rt::Spin_Wait::Spin_Time + rt::Spin_Wait::Nap);
}

// Past the spin a wait goes on spinning while the team's threads have
// processors free (a machine with processors to spare: no wake-ups), and
// sleeps when they have not (the member waited for may need this
// processor).
TEST(Spin_Wait, PastTheSpinItSpinsWhileTheProcessorsAreFreeAndNapsWhenNot) {
  {
    const Published plenty(64);
    EXPECT_EQ(Naps_Past_The_Spin(60000), 0);
  }
  {
    const Published none(0);
    EXPECT_EQ(Naps_Past_The_Spin(50), 50);
  }
}

// A nap asks its time with the thread's timer slack cut to a microsecond
// (at the default slack of 50 us a nap of 20 us took some 88 us here: the
// kernel groups wake-ups within the slack), and lasts no less than it asks.
// What a nap lasts on a quiet machine is the runtime benchmark's figure; a
// test of it would fail on any loaded machine.
TEST(Spin_Wait, ANapCutsTheTimerSlackAndLastsWhatItAsks) {
  std::thread napper([] {
    const Published none(0);
    // the usual default, whatever slack this thread took from the one that made
    // it
    ASSERT_EQ(prctl(PR_SET_TIMERSLACK, 50000UL, 0UL, 0UL, 0UL), 0);
    rt::Spin_Wait wait;
    while (!wait.spun()) wait.pause();
    const int64_t before = wait.naps();
    constexpr int naps = 10;
    const auto start = Clock::now();
    for (int i = 0; i < naps; ++i) wait.pause();
    const double each = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / naps;
    EXPECT_EQ(wait.naps() - before, naps);
    EXPECT_EQ(prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL), 1000) << "nanoseconds of timer slack after a nap";
    const double asked = std::chrono::duration<double, std::micro>(rt::Spin_Wait::Nap).count();
    EXPECT_GE(each, asked);
  });
  napper.join();
}

}  // namespace
