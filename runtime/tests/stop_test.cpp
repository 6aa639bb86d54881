// rt::Stop ends a run through main only; inside parallel regions it is carried out.
#include "runtime/stop.h"

#include "runtime/console.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace {

// A thrown rt::Stop leaves the code in two ways here. rt::run_main turns it into an exit status
// and a line of error text, while rt::ParallelStop keeps it inside an OpenMP loop, since no
// exception may cross the edge of a parallel region, and throws it again on the calling thread
// after the loop.
TEST(Stop, RunMainTurnsStopsIntoExitCodes) {
  rt::ConsoleCapture cap;
  EXPECT_EQ(rt::run_main([] {}), 0);
  EXPECT_EQ(rt::run_main([] { rt::stop(); }), 0);
  EXPECT_EQ(rt::run_main([] { throw rt::Stop{3, "bad file"}; }), 3);
  EXPECT_EQ(rt::run_main([] { rt::stop(256, "wraps"); }), 1);  // never reads as success
  EXPECT_EQ(rt::run_main([] { throw std::runtime_error("x"); }), 1);
  EXPECT_EQ(cap.err(), "bad file\nwraps\nError: x\n");
  try {
    rt::stop(2, "Error opening file: x.dat");
  } catch (const rt::Stop& s) {
    EXPECT_EQ(s.status, 2);
    EXPECT_EQ(s.text, "Error opening file: x.dat");
    EXPECT_STREQ(s.what(), "Error opening file: x.dat");
  }
}

TEST(Stop, ParallelRegionCarriesTheFirstStopOut) {
  rt::ParallelStop guard;
  std::atomic<int> done{0};
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= 200; ++i)
    guard.run([&] {
      if (i == 50) rt::stop(4, "stopped in loop");
      ++done;
    });
  EXPECT_TRUE(guard.stopped());
  // Iteration 50 throws before its increment, so at most 199 are counted however the threads
  // interleave.
  EXPECT_LT(done.load(), 200);
  try {
    guard.rethrow();
    FAIL() << "no stop rethrown";
  } catch (const rt::Stop& s) {
    EXPECT_EQ(s.status, 4);
    EXPECT_EQ(s.text, "stopped in loop");
  }
  // The rethrow empties the guard, so a second one has nothing to throw.
  EXPECT_FALSE(guard.stopped());
  EXPECT_NO_THROW(guard.rethrow());
}

}  // namespace
