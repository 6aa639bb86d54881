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
  Published(const Published&) = delete;
  Published& operator=(const Published&) = delete;

 private:
  const int32_t old_;
};

// The naps of a wait of `pauses` pauses.
int64_t Naps_Of_A_Wait(int pauses) {
  rt::Spin_Wait wait;
  for (int i = 0; i < pauses; ++i) wait.pause();
  return wait.naps();
}

// A wait first spins some half a millisecond (a team's member a little late
// costs no wake-up), even with no processor free, and then gives the
// processor back: the time before the first nap is spent spinning, no less
// than 0.3 ms (a pause lasts at least its processor's pause; a loaded
// machine only makes it longer). A spin of a few pauses would nap at once,
// and one that never ended would never nap.
TEST(Spin_Wait, AWaitSpinsAboutHalfAMillisecondFirst) {
  const Published none(0);
  rt::Spin_Wait wait;
  const auto start = Clock::now();
  int64_t pauses = 0;
  while (wait.naps() == 0 && pauses <= 4 * rt::Spin_Wait::Spin_Pauses) {
    wait.pause();
    ++pauses;
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const double nap = std::chrono::duration<double, std::milli>(rt::Spin_Wait::Nap).count();
  EXPECT_EQ(pauses, rt::Spin_Wait::Spin_Pauses + 1) << "the pause that napped first";
  EXPECT_GE(ms - nap, 0.3);
}

// Past the spin a wait goes on spinning while the team's threads have
// processors free (a machine with processors to spare: no wake-ups), and
// sleeps when they have not (the member waited for may need this
// processor).
TEST(Spin_Wait, PastTheSpinItSpinsWhileTheProcessorsAreFreeAndNapsWhenNot) {
  {
    const Published plenty(64);
    EXPECT_EQ(Naps_Of_A_Wait(3 * rt::Spin_Wait::Spin_Pauses), 0);
  }
  {
    const Published none(0);
    EXPECT_EQ(Naps_Of_A_Wait(rt::Spin_Wait::Spin_Pauses + 50), 50);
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
    rt::Spin_Wait wait;
    for (int i = 0; i < rt::Spin_Wait::Spin_Pauses; ++i) wait.pause();
    ASSERT_EQ(wait.naps(), 0);
    // the usual default, whatever slack this thread took from the one that made it
    ASSERT_EQ(prctl(PR_SET_TIMERSLACK, 50000UL, 0UL, 0UL, 0UL), 0);
    constexpr int naps = 10;
    const auto start = Clock::now();
    for (int i = 0; i < naps; ++i) wait.pause();
    const double each = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / naps;
    EXPECT_EQ(wait.naps(), naps);
    EXPECT_EQ(prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL), 1000) << "nanoseconds of timer slack after a nap";
    const double asked = std::chrono::duration<double, std::micro>(rt::Spin_Wait::Nap).count();
    EXPECT_GE(each, asked);
  });
  napper.join();
}

}  // namespace
