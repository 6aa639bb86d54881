// Set_SpaceGroup over every tabulated setting. Each iteration builds all 612
// groups by one route; the reference is the refill of the setting and
// Wyckoff tables that each call performs anyway, so
// ratio = (time of the 612 builds) / (time of 612 table refills), and
// "us_per_group" is the mean time of one build.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "crystlib/tables/zorl_spacegroup_tables.h"
#include "runtime/text.h"

namespace {

using namespace zorl;

double seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void run(benchmark::State& state, const std::vector<std::string>& symbols,
         std::optional<std::string_view> mode) {
  SPACE_GROUP_TYPE g;
  double ours = 0.0, reference = 0.0;
  for (auto _ : state) {
    const double t = seconds([&] {
      for (const std::string& s : symbols) Set_SpaceGroup(s, g, nullptr, std::nullopt, mode);
    });
    state.SetIterationTime(t);
    ours += t;
    reference += seconds([&] {
      for (size_t k = 0; k < symbols.size(); ++k) {
        Fill_Setting_Table();
        Fill_Wyckoff_Table();
      }
    });
    benchmark::DoNotOptimize(g.Multiplicity);
  }
  state.counters["ratio"] = ours / reference;
  state.counters["us_per_group"] = 1e6 * ours / (static_cast<double>(state.iterations()) * symbols.size());
}

std::vector<std::string> symbols(bool hall) {
  Fill_Setting_Table();
  std::vector<std::string> s;
  for (int k = 1; k <= Num_Setting_Records; ++k)
    s.push_back(rt::trim(hall ? Setting_Table(k).Hall_Symbol : Setting_Table(k).HM_Symbol));
  return s;
}

void BM_AllSettings_ByHermannMauguinSymbol(benchmark::State& state) { run(state, symbols(false), std::nullopt); }
void BM_AllSettings_ByHallSymbol(benchmark::State& state) { run(state, symbols(true), "HAL"); }
void BM_AllNumbers(benchmark::State& state) {
  std::vector<std::string> s;
  for (int n = 1; n <= 230; ++n) s.push_back(std::to_string(n));
  run(state, s, std::nullopt);
}

BENCHMARK(BM_AllSettings_ByHermannMauguinSymbol)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllSettings_ByHallSymbol)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllNumbers)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
