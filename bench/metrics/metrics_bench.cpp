// Cell set-up against a plain metric-and-inverse loop (the reference of the
// same run), and the Niggli reduction alone against the reduction with its
// transformation search. Ratios, not gates.
#include <benchmark/benchmark.h>

#include <cmath>

#include "crystlib/metrics/zorl_crystal_metrics.h"

namespace {

using namespace zorl;

const RealVec3 lengths{{5.1f, 6.3f, 7.7f}};
const RealVec3 angles{{81.0f, 97.5f, 103.2f}};

void BM_Cell_Metrics_Setup(benchmark::State& state) {
  CELL_TYPE cell;
  for (auto _ : state) {
    Cell_Metrics_Setup(lengths, angles, cell);
    benchmark::DoNotOptimize(cell.BL_M);
  }
}
BENCHMARK(BM_Cell_Metrics_Setup);

// Reference: the direct metric from the parameters and its inverse by
// cofactors, in double precision.
void BM_Plain_Metric_And_Inverse(benchmark::State& state) {
  double g[3][3], r[3][3];
  for (auto _ : state) {
    const double d2r = 3.141592653589793 / 180.0;
    const double ca = std::cos(angles(1) * d2r), cb = std::cos(angles(2) * d2r), cg = std::cos(angles(3) * d2r);
    const double a = lengths(1), b = lengths(2), c = lengths(3);
    g[0][0] = a * a, g[1][1] = b * b, g[2][2] = c * c;
    g[0][1] = g[1][0] = a * b * cg, g[0][2] = g[2][0] = a * c * cb, g[1][2] = g[2][1] = b * c * ca;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        r[j][i] = g[(i + 1) % 3][(j + 1) % 3] * g[(i + 2) % 3][(j + 2) % 3] -
                  g[(i + 1) % 3][(j + 2) % 3] * g[(i + 2) % 3][(j + 1) % 3];
    const double det = g[0][0] * r[0][0] + g[0][1] * r[1][0] + g[0][2] * r[2][0];
    for (auto& row : r)
      for (double& v : row) v /= det;
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_Plain_Metric_And_Inverse);

void BM_Niggli_Reduction(benchmark::State& state) {
  for (auto _ : state) {
    RealVec6 p{{4.0f, 11.2f, 9.5f, 63.0f, 112.0f, 71.0f}};
    Niggli_Cell_Of_Parameters(p);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_Niggli_Reduction);

void BM_Niggli_Reduction_With_Transformation(benchmark::State& state) {
  for (auto _ : state) {
    RealVec6 p{{4.0f, 11.2f, 9.5f, 63.0f, 112.0f, 71.0f}};
    CELL_TYPE cell;
    RealMat3 trans{};
    Niggli_Cell_Of_Parameters(p, nullptr, &cell, &trans);
    benchmark::DoNotOptimize(trans);
  }
}
BENCHMARK(BM_Niggli_Reduction_With_Transformation)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
