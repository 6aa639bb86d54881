// What a waiting thread's nap lasts against what it asks: the ratio is the
// figure to watch (at the default timer slack of 50 us a nap of 20 us lasted
// some 4.4 times its time here, with the slack cut to 1 us some 1.9 times;
// the goal is under 3). A figure of the machine's wake-ups, so it is read on
// a quiet machine and never tested.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "runtime/spin.h"

namespace {

void BM_NapOverAsked(benchmark::State &state) {
  const int32_t keep = rt::Published_Free_Processors();
  rt::Publish_Free_Processors(0);  // no processor free: every pause past the spin naps
  rt::Spin_Wait wait;
  while (!wait.spun()) wait.pause();
  const double asked = std::chrono::duration<double, std::micro>(rt::Spin_Wait::Nap).count();
  std::vector<double> each;
  for (auto _ : state) {
    constexpr int naps = 10;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < naps; ++i) wait.pause();
    each.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / naps);
  }
  std::sort(each.begin(), each.end());
  state.counters["us_a_nap"] = each[each.size() / 2];
  state.counters["ratio"] = each[each.size() / 2] / asked;
  rt::Publish_Free_Processors(keep);
}
BENCHMARK(BM_NapOverAsked)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
