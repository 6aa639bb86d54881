// One evaluation of a structure fit: GenerateNeighbours and one CalcDistances
// with the sphere window on a 300-atom P1 structure, against a plain loop
// over the same positions and cells measured in the same run (the ratio
// shows what the generation, marking and list keeping cost).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

#include "suite/common/messages.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/space_group_files.h"
#include "suite/structure/vzd_record.h"

namespace {

using namespace morvelan;

constexpr int kAtoms = 300;
constexpr double kLimit = 3.0;

// 300 atoms spread through a 14.4 A cube by a fixed sequence (no two closer
// than the equal-site tolerance).
void FillStructure(tvzd& v) {
  ClearVzd(v);
  v.Title = "bench";
  v.SpaceGroup = "P1";
  v.CellLen = {14.4, 14.4, 14.4};
  v.CellAng = {90, 90, 90};
  for (int i = 1; i <= kAtoms; ++i) {
    v.Label[i] = i % 3 == 0 ? "Si" + std::to_string(i % 97) : "O" + std::to_string(i % 97);
    v.Xyz[i] = {std::fmod(i * 0.6180339887, 1.0), std::fmod(i * 0.7548776662, 1.0), std::fmod(i * 0.5698402910, 1.0)};
    v.Occupancy[i] = 1;
  }
  v.AtomCount = kAtoms;
}

template <class F>
double Seconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void FitEvaluation_300AtomsP1(benchmark::State& state) {
  SpgDir = MORVELAN_SPG_DIR;
  tvzd& v = vzdp[0];
  FillStructure(v);
  double ours = 0, reference = 0;
  int found = 0;
  for (auto _ : state) {
    const double t = Seconds([&] {
      FillStructure(v);
      GenerateNeighbours(v, vzdgen());
      int status = 0;
      CellWindow window{};
      CalcDistances(v, vzdgen(), 1, 0, kLimit, false, 0, false, status, true, window, 0);
      found = DistanceState.DistCount;
      ClearMessages();
    });
    ours += t;
    state.SetIterationTime(t);
    // The same distances by a plain loop over the atoms and the 27 cells
    // around the home cell.
    reference += Seconds([&] {
      const Vec3 c = MatVec3(v.OrthoMatrix, v.Xyz[1]);
      int n = 0;
      for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
          for (int z = -1; z <= 1; ++z)
            for (int i = 1; i <= v.AtomCount; ++i) {
              const Vec3 p = MatVec3(v.OrthoMatrix, {v.Xyz[i][0] + x, v.Xyz[i][1] + y, v.Xyz[i][2] + z});
              const double d = std::sqrt((p[0] - c[0]) * (p[0] - c[0]) + (p[1] - c[1]) * (p[1] - c[1]) +
                                         (p[2] - c[2]) * (p[2] - c[2]));
              if (d > 0.01 && d <= 1.001 * kLimit) ++n;
            }
      benchmark::DoNotOptimize(n);
    });
  }
  state.counters["ratio"] = ours / reference;
  state.counters["neighbours"] = found;
}
BENCHMARK(FitEvaluation_300AtomsP1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
