// One listing line of eight F10.4 values: the FORMAT interpreter against
// snprintf of the same line. The ratio (interpreter / snprintf) is the figure
// to watch; the target is at most 3.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "runtime/format.h"

namespace {

const double kValues[8] = {1.2345678, -23.456789, 345.67891, -0.0012345, 9999.99995, 0.5, -1234.5678, 42.0};

void BM_Snprintf(benchmark::State& state) {
  char buf[128];
  double k = 0;
  for (auto _ : state) {
    const double* v = kValues;
    std::snprintf(buf, sizeof buf, "%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f", v[0] + k, v[1], v[2], v[3],
                  v[4], v[5], v[6], v[7]);
    std::string line(buf);
    benchmark::DoNotOptimize(line);
    k += 1e-9;
  }
}
BENCHMARK(BM_Snprintf);

void BM_FormatInterpreter(benchmark::State& state) {
  double k = 0;
  for (auto _ : state) {
    const double* v = kValues;
    std::string line = rt::write_string("(8F10.4)", v[0] + k, v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    benchmark::DoNotOptimize(line);
    k += 1e-9;
  }
}
BENCHMARK(BM_FormatInterpreter);

// The ratio of the two, measured in one run so machine load cancels out.
void BM_RatioInterpreterOverSnprintf(benchmark::State& state) {
  using clock = std::chrono::steady_clock;
  double ratio = 0;
  for (auto _ : state) {
    const int n = 20000;
    char buf[128];
    auto t0 = clock::now();
    for (int i = 0; i < n; ++i) {
      const double* v = kValues;
      std::snprintf(buf, sizeof buf, "%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f", v[0] + i, v[1], v[2], v[3],
                    v[4], v[5], v[6], v[7]);
      std::string line(buf);
      benchmark::DoNotOptimize(line);
    }
    auto t1 = clock::now();
    for (int i = 0; i < n; ++i) {
      const double* v = kValues;
      std::string line = rt::write_string("(8F10.4)", v[0] + i, v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
      benchmark::DoNotOptimize(line);
    }
    auto t2 = clock::now();
    ratio = std::chrono::duration<double>(t2 - t1).count() / std::chrono::duration<double>(t1 - t0).count();
  }
  state.counters["ratio"] = ratio;
}
BENCHMARK(BM_RatioInterpreterOverSnprintf)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
