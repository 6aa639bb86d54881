// The space-group constructor fills the setting and Wyckoff tables before
// every look-up, so a refill of loaded tables must stay cheap: it writes the
// records in place. Each benchmark reports ratio = (refill time) / (time of
// the same fill after removing the tables, which allocates them anew).
#include <benchmark/benchmark.h>

#include <chrono>

#include "crystlib/tables/zorl_spacegroup_tables.h"

namespace {

using clock_type = std::chrono::steady_clock;

template <class F>
double seconds(F&& f) {
  const auto t0 = clock_type::now();
  f();
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

constexpr int batch = 200;

template <class Fill, class Remove>
void refill_vs_fresh(benchmark::State& state, Fill fill, Remove remove) {
  double ours = 0, reference = 0;
  fill();
  for (auto _ : state) {
    const double t = seconds([&] {
      for (int i = 0; i < batch; ++i) fill();
    });
    ours += t;
    reference += seconds([&] {
      for (int i = 0; i < batch; ++i) {
        remove();
        fill();
      }
    });
    state.SetIterationTime(t);
  }
  state.counters["ratio"] = ours / reference;
}

void BM_Fill_Setting_Table_refill_vs_fresh(benchmark::State& state) {
  refill_vs_fresh(state, zorl::Fill_Setting_Table, zorl::Remove_Setting_Table);
}
BENCHMARK(BM_Fill_Setting_Table_refill_vs_fresh)->UseManualTime();

void BM_Fill_Wyckoff_Table_refill_vs_fresh(benchmark::State& state) {
  refill_vs_fresh(state, zorl::Fill_Wyckoff_Table, zorl::Remove_Wyckoff_Table);
}
BENCHMARK(BM_Fill_Wyckoff_Table_refill_vs_fresh)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
