// A waiting thread spins first and then gives its processor back.
#include "runtime/spin.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// The first Spin_Pauses pauses spin (far quicker than as many naps); every
// pause after them sleeps at least a nap, so that a thread that waits long
// for one that lost its processor leaves the processor to it.
TEST(Spin_Wait, SpinsFirstThenSleeps) {
  using clock = std::chrono::steady_clock;
  rt::Spin_Wait wait;
  const auto start = clock::now();
  for (int i = 0; i < rt::Spin_Wait::Spin_Pauses; ++i) wait.pause();
  const auto spun = clock::now() - start;
  EXPECT_LT(spun, rt::Spin_Wait::Spin_Pauses * rt::Spin_Wait::Nap / 4);
  constexpr int naps = 10;
  const auto asleep = clock::now();
  for (int i = 0; i < naps; ++i) wait.pause();
  EXPECT_GE(clock::now() - asleep, naps * rt::Spin_Wait::Nap);
}

}  // namespace
