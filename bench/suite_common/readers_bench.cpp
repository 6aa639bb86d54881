// Reading an 80001-point XY file and a RAW file with the suite's readers,
// against reading the same numbers with a plain fscanf / fread loop measured
// in the same run: the ratio shows what the readers' checks cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/xrd_files.h"

namespace {

constexpr int kPoints = 80001;

// Owns the two input files for the whole run: the constructor writes them and the destructor
// removes them. The process id in the names keeps concurrent runs apart.
struct Files {
  std::string xy, raw;
  Files() {
    const char* tmp = std::getenv("TMPDIR");
    // An unset and an empty TMPDIR both fall back to /tmp.
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp");
    xy = dir + "/suite_common_bench_" + std::to_string(getpid()) + ".xy";
    raw = dir + "/suite_common_bench_" + std::to_string(getpid()) + ".raw";
    using namespace morvelan;
    // Both writers take their data from the shared WorkXrd, so it is cleared and filled before
    // either is called.
    ClearXdat();
    WorkXrd.H.Sample = "bench";
    WorkXrd.H.N = kPoints;
    WorkXrd.H.First2Theta = 5;
    WorkXrd.H.Step = 0.001;
    WorkXrd.H.StepTime = 1;
    // Points count from 1: 2theta runs from 5 at i = 1 to 5 + 80000 * 0.001 = 85 at i = 80001.
    for (int i = 1; i <= kPoints; ++i) {
      WorkXrd.X[i] = 5 + (i - 1) * 0.001;
      WorkXrd.Y[i] = 1000 + (i % 977) * 1.25;
    }
    WriteXy(xy);
    WriteRaw(raw);
  }
  ~Files() {
    std::remove(xy.c_str());
    std::remove(raw.c_str());
  }
};

const Files& TheFiles() {
  // Built on the first call, so any one benchmark can run alone and still find its files.
  static Files f;
  return f;
}

void Reference_FscanfXy(benchmark::State& state) {
  // One extra element, because the loop stores from index 1 up to kPoints.
  std::vector<double> x(kPoints + 1), y(kPoints + 1);
  for (auto _ : state) {
    FILE* f = std::fopen(TheFiles().xy.c_str(), "r");
    char line[256];
    // Consumes the first line, so that fscanf starts at the number pairs.
    if (!std::fgets(line, sizeof line, f)) break;
    int n = 0;
    while (n < kPoints && std::fscanf(f, "%lf %lf", &x[n + 1], &y[n + 1]) == 2) ++n;
    std::fclose(f);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(Reference_FscanfXy)->Unit(benchmark::kMillisecond);

void ReadXy_80001(benchmark::State& state) {
  for (auto _ : state) {
    int r = morvelan::ReadXy(TheFiles().xy);
    benchmark::DoNotOptimize(r);
    morvelan::ClearMessages();
  }
}
BENCHMARK(ReadXy_80001)->Unit(benchmark::kMillisecond);

void Reference_FreadRaw(benchmark::State& state) {
  std::vector<float> y(kPoints);
  for (auto _ : state) {
    FILE* f = std::fopen(TheFiles().raw.c_str(), "rb");
    int32_t n = 0;
    // The 32-bit point count sits at byte 4 and the intensities start at byte 156 as 4-byte
    // floats.
    std::fseek(f, 4, SEEK_SET);
    if (std::fread(&n, 4, 1, f) != 1) break;
    std::fseek(f, 156, SEEK_SET);
    size_t got = std::fread(y.data(), 4, static_cast<size_t>(n), f);
    std::fclose(f);
    benchmark::DoNotOptimize(got);
  }
}
BENCHMARK(Reference_FreadRaw)->Unit(benchmark::kMicrosecond);

void ReadRaw_80001(benchmark::State& state) {
  for (auto _ : state) {
    int r = morvelan::ReadRaw(TheFiles().raw);
    benchmark::DoNotOptimize(r);
    // Runs inside the timed loop, so its cost counts towards the reader's figure.
    morvelan::ClearMessages();
  }
}
BENCHMARK(ReadRaw_80001)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
