// Adding lines one by one to a memo, as the programs write their listings:
// the time per line at 100,000 lines reported against the time per line at
// 10,000 measured in the same run. A memo that recounts its whole text at
// every line shows a ratio near 10; adding in linear time keeps it near 1.
// Runs headless (offscreen platform).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/suite_ui/offscreen_bench_main.h"
#include "suite/ui/widgets.h"

namespace {

double perLineAtTenThousand = 0;  // seconds per line

void AddLines(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  double total = 0;
  long iterations = 0;
  for (auto _ : state) {
    ui::TMemo memo;
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < lines; ++i) memo.Lines.Add(std::to_string(i));
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    ++iterations;
    if (memo.Lines.Count() != lines) state.SkipWithError("a line was lost");
  }
  const double perLine = total / static_cast<double>(iterations) / lines;
  if (lines == 10000) perLineAtTenThousand = perLine;
  else if (perLineAtTenThousand > 0)
    state.counters["ratio_per_line_vs_10k_lines"] = perLine / perLineAtTenThousand;
}
BENCHMARK(AddLines)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return RunOffscreenBenchmarks(argc, argv); }
