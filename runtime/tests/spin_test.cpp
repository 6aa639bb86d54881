// A waiting thread spins while the run's processors are free and gives its
// processor back when they are not.
#include "runtime/spin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
// than 0.3 ms. A spin of a few pauses would nap at once.
TEST(Spin_Wait, AWaitSpinsAboutHalfAMillisecondFirst) {
  const Published none(0);
  rt::Spin_Wait wait;
  const auto start = Clock::now();
  while (wait.naps() == 0) wait.pause();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const double nap = std::chrono::duration<double, std::milli>(rt::Spin_Wait::Nap).count();
  EXPECT_GE(ms - nap, 0.3);
  EXPECT_LT(ms, 50.0);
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

// A nap lasts about what it asks: groups of naps past the spin take, in
// their median, under three naps' time a nap (at the default timer slack a
// nap of 20 us took some 88 us here, four naps' time).
TEST(Spin_Wait, ANapLastsAboutWhatItAsks) {
  const Published none(0);
  rt::Spin_Wait wait;
  for (int i = 0; i < rt::Spin_Wait::Spin_Pauses; ++i) wait.pause();
  ASSERT_EQ(wait.naps(), 0);
  constexpr int groups = 7, naps = 10;
  std::vector<double> each;
  for (int g = 0; g < groups; ++g) {
    const auto start = Clock::now();
    for (int i = 0; i < naps; ++i) wait.pause();
    each.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / naps);
  }
  EXPECT_EQ(wait.naps(), groups * naps);
  std::sort(each.begin(), each.end());
  const double nap = std::chrono::duration<double, std::micro>(rt::Spin_Wait::Nap).count();
  EXPECT_GE(each.front(), nap);
  EXPECT_LT(each[groups / 2], 3.0 * nap) << "microseconds a nap, in the median group";
}

}  // namespace
