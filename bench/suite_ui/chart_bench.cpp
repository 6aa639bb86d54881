// Filling and redrawing the chart with 100 series of 80001 points, reported
// against one series of the same size measured in the same run: the ratio
// shows how the chart scales towards a full diffractogram program (100
// diffractogram slots). Runs headless (offscreen platform).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <vector>

#include "bench/suite_ui/offscreen_bench_main.h"
#include "suite/ui/qchartu.h"

namespace {

constexpr int kPoints = 80001;

struct Pattern {
  std::vector<double> x, y;
};

// A diffractogram-like pattern: background, a few peaks and a little noise.
const Pattern& PatternOf(int k) {
  static std::map<int, Pattern> cache;
  auto it = cache.find(k);
  if (it != cache.end()) return it->second;
  Pattern p;
  p.x.resize(kPoints);
  p.y.resize(kPoints);
  unsigned seed = 12345u + static_cast<unsigned>(k);
  for (int i = 0; i < kPoints; ++i) {
    double t = 5 + i * 0.001875;
    seed = seed * 1103515245u + 12345u;
    double noise = ((seed >> 16) & 0x7FFF) / 32768.0;
    double peaks = 0;
    for (double c : {28.4, 47.3, 56.1, 69.1, 76.4, 88.0, 94.9, 106.7}) peaks += 900 * std::exp(-(t - c) * (t - c) / 0.01);
    p.x[static_cast<size_t>(i)] = t;
    p.y[static_cast<size_t>(i)] = 100 + 5 * k + peaks + 20 * noise;
  }
  return cache.emplace(k, std::move(p)).first->second;
}

std::map<std::string, double> oneSeriesTime;  // seconds per iteration

void Report(benchmark::State& state, const std::string& kind, double seconds) {
  if (state.range(0) == 1) oneSeriesTime[kind] = seconds;
  else if (oneSeriesTime.count(kind) && oneSeriesTime[kind] > 0)
    state.counters["ratio_vs_one_series"] = seconds / oneSeriesTime[kind];
}

std::unique_ptr<ui::TChart> MakeChart() {
  auto chart = std::make_unique<ui::TChart>();
  chart->resize(1600, 900);
  return chart;
}

void FillAndRedraw(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (int k = 0; k < n; ++k) PatternOf(k);
  double total = 0;
  int64_t iterations = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    auto chart = MakeChart();
    for (int k = 0; k < n; ++k) {
      int s = ui::AddLineSeries(chart.get(), ui::SeriesColorTable[static_cast<size_t>(k % 19)]);
      chart->Series(s)->SetData(PatternOf(k).x, PatternOf(k).y);
    }
    chart->Redraw();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++iterations;
  }
  Report(state, "fill", total / static_cast<double>(iterations));
}
BENCHMARK(FillAndRedraw)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// One interactive step: the axes change (a zoom) and the chart redraws.
void ZoomRedraw(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto chart = MakeChart();
  for (int k = 0; k < n; ++k) {
    int s = ui::AddLineSeries(chart.get(), ui::SeriesColorTable[static_cast<size_t>(k % 19)]);
    chart->Series(s)->SetData(PatternOf(k).x, PatternOf(k).y);
  }
  chart->Redraw();
  double total = 0;
  int64_t iterations = 0;
  int step = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    double lo = 5 + (step % 10) * 5;
    chart->BottomAxis().SetMinMax(lo, lo + 60 - (step % 7) * 5);
    chart->Redraw();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++iterations;
    ++step;
  }
  Report(state, "zoom", total / static_cast<double>(iterations));
}
BENCHMARK(ZoomRedraw)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return RunOffscreenBenchmarks(argc, argv); }
