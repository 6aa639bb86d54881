// Console capture, the uniform generator's seeding, and the replaceable clock.
#include "runtime/clock.h"
#include "runtime/console.h"
#include "runtime/random.h"
#include "runtime/stop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <istream>
#include <ostream>
#include <vector>

namespace {

// Replaces shared runtime state (the console streams, the generator's seed, the clock), checks
// what comes out, and puts the normal state back. ConsoleCapture does this by scope, so the
// streams return when it is destroyed. The generator tests end with random_reset and the clock
// test clears its now source, since later tests in the same process would otherwise inherit the
// change.
TEST(Console, CaptureReplacesAndRestoresTheStreams) {
  std::ostream* before = &rt::console_out();
  {
    rt::ConsoleCapture cap("12 34\nname\n");
    int a = 0, b = 0;
    rt::console_in() >> a >> b;
    EXPECT_EQ(a + b, 46);
    rt::console_out() << "hello\n";
    EXPECT_EQ(rt::run_main([] { rt::stop(2, " => Fatal: no file"); }), 2);
    EXPECT_EQ(cap.out(), "hello\n");
    EXPECT_EQ(cap.err(), " => Fatal: no file\n");
    cap.add_input("more\n");
    std::string w1, w2;
    // The two reads at the top stopped after 34, so the unread "name" comes first and the added
    // input follows it.
    rt::console_in() >> w1 >> w2;
    EXPECT_EQ(w1, "name");
    EXPECT_EQ(w2, "more");
  }
  EXPECT_EQ(&rt::console_out(), before);
}

std::vector<float> draws(int n) {
  std::vector<float> v;
  for (int i = 0; i < n; ++i) v.push_back(rt::random_uniform());
  return v;
}

TEST(Random, SeedOfTwoIntegersReproducesTheSequence) {
  EXPECT_EQ(rt::random_seed_size(), 2);
  const int32_t seed[2] = {12345, 678};
  rt::random_seed_put(seed);
  auto a = draws(1000);
  rt::random_seed_put(seed);
  EXPECT_EQ(draws(1000), a);
  // Get/put continues the same stream.
  int32_t state[2];
  rt::random_seed_get(state);
  auto b = draws(10);
  rt::random_seed_put(state);
  EXPECT_EQ(draws(10), b);
  // A different seed gives a different stream; zero and negative seeds are valid.
  const int32_t other[2] = {-5, 0};
  rt::random_seed_put(other);
  EXPECT_NE(draws(1000), a);
  // Values lie in [0, 1) and look uniform: mean near 1/2 and every tenth filled.
  rt::random_seed_put(seed);
  auto many = draws(100000);
  double sum = 0;
  int bins[10] = {};
  for (float u : many) {
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
    sum += u;
    ++bins[static_cast<int>(u * 10)];
  }
  EXPECT_NEAR(sum / many.size(), 0.5, 0.005);
  // 100000 draws over ten bins expect 10000 each with a standard deviation near 95, so 400 allows
  // about four of them; the fixed seed makes the result repeatable.
  for (int c : bins) EXPECT_NEAR(c, 10000, 400);
  const int32_t too_short[1] = {1};
  EXPECT_THROW(rt::random_seed_put(too_short), std::invalid_argument);
  rt::random_reset();
}

TEST(Random, ClockSeedsDiffer) {
  rt::random_seed_from_clock();
  int32_t s1[2];
  rt::random_seed_get(s1);
  rt::random_seed_from_clock();
  int32_t s2[2];
  rt::random_seed_get(s2);
  EXPECT_TRUE(s1[0] != s2[0] || s1[1] != s2[1]);
  rt::random_reset();
}

TEST(Clock, TextsAndMidnightCountFollowTheReplacedNow) {
  setenv("TZ", "UTC", 1);
  // tzset makes the C library take up the changed TZ.
  tzset();
  // 2024-02-29 23:59:59.250 UTC
  auto t = std::chrono::sys_days{std::chrono::year{2024} / 2 / 29} + std::chrono::hours{23} +
           std::chrono::minutes{59} + std::chrono::seconds{59} + std::chrono::milliseconds{250};
  // The lambda holds t by reference, so adding to t moves the clock; the source must be cleared
  // before t goes out of scope.
  rt::set_now_source([&] { return std::chrono::system_clock::time_point(t); });
  rt::DateTime d = rt::date_and_time();
  EXPECT_EQ(d.date(), "20240229");
  EXPECT_EQ(d.time(), "235959.250");
  EXPECT_EQ(d.zone(), "+0000");
  EXPECT_EQ(d.values()[7], 250);
  rt::ClockCount c = rt::system_clock();
  // 23:59:59 is 86399 seconds after midnight: 86399 * 1000 + 250 ticks.
  EXPECT_EQ(c.count, 86399250);
  EXPECT_EQ(c.rate, 1000);
  t += std::chrono::seconds{1};
  EXPECT_EQ(rt::date_and_time().date(), "20240301");
  EXPECT_EQ(rt::system_clock().count, 250);  // restarts each day
  rt::set_now_source({});
  EXPECT_GE(rt::cpu_time(), 0.0);
  unsetenv("TZ");
  tzset();
}

}  // namespace
