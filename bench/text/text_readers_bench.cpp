// The free-format line reader and GETNUM against a plain strtof scan of the
// same line (the reference measured in the same run): the ratio shows what the
// item checks and the format text cost per control-file line.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/text/zorl_text_utilities.h"

namespace {

const std::string kLine = "  12   0.50000   1.2345E-02  -3.75 Fe1  0.125 0.250 0.375 1.0 0.5";

void Reference_Strtof(benchmark::State& state) {
  for (auto _ : state) {
    const char* p = kLine.c_str();
    float sum = 0;
    for (int i = 0; i < 12; ++i) {
      char* end = nullptr;
      const float v = std::strtof(p, &end);
      if (end == p) {
        while (*p && *p != ' ') ++p;
        continue;
      }
      sum += v;
      p = end;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(Reference_Strtof);

void Read_Line_Items_Scan(benchmark::State& state) {
  std::string fmt(132, ' ');
  for (auto _ : state) {
    std::string line = kLine;
    zorl::Read_Line_Items(0, line, "IFFF4FFFFF", fmt);
    benchmark::DoNotOptimize(fmt.data());
  }
}
BENCHMARK(Read_Line_Items_Scan);

void GETNUM_Line(benchmark::State& state) {
  std::vector<float> r(20);
  std::vector<int32_t> k(20);
  const std::string numbers = "12 0.50000 1.2345E-02 -3.75 0.125 0.250 0.375 1.0 0.5";
  for (auto _ : state) {
    int32_t n = 0;
    zorl::GETNUM(numbers, r, k, n);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(GETNUM_Line);

}  // namespace

BENCHMARK_MAIN();
