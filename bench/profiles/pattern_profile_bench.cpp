// One evaluation of a constant-wavelength pattern (10,000 points, 500
// pseudo-Voigt reflections) by the cycle's point loop, without and with
// derivatives, against a plain loop that sums the same pseudo-Voigts over
// the same reflection ranges; the counter "vs_plain" is the ratio of the
// loop's time per call to the plain loop's.
#include <benchmark/benchmark.h>

#include "bench/bench_timing.h"
#include "bench/profiles/cw_bench_phase.h"

#include <chrono>
#include <cmath>
#include <vector>

#include "engine/input/intensity_corrections.h"
#include "engine/input/reflection_generation.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/profiles/profile_shapes.h"
#include "engine/profiles/tch_widths.h"
#include "engine/run/overlap_arrays.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"

namespace {

using namespace brovenix;
constexpr int32_t Points = 10000, Reflections = 500, N = 1, P = 1;

using bench::seconds_per_call;

// A cubic phase of profile kind 5 with 500 reflections between 10 and 150
// degrees (indices chosen along one axis family so every d is distinct).
void Set_Up() {
  RUN_ARRAYS.MaxPOINT = Points;
  RUN_ARRAYS.MaxREFLX = Reflections + 10;
  RUN_ARRAYS.MaxPARAM = 20;
  RUN_ARRAYS.MaxOVERL = 200;
  RUN_ARRAYS.NPATT = 1;
  RUN_ARRAYS.Nph = 1;
  ALLOC_ARRAYS();
  PROFILE_SERVICES.Pref_Orient = PREF_ORIENT;
  auto& st = PATTERN_SETTINGS;
  st.Lambda1(N) = st.Lambda2(N) = 1.5406f;
  st.NPTS(N) = Points;
  st.Wdt(N) = 10.0f;
  st.W_PAT(N) = 1.0f;
  for (int32_t i = 1; i <= Points; ++i) {
    POINT_ARRAYS.TXV(i, N) = 10.0f + 0.014f * static_cast<float>(i - 1);
    POINT_ARRAYS.Y(i, N) = POINT_ARRAYS.VAR(i, N) = 100.0f;
  }
  bench::Cw_Bench_Phase(Reflections);
  for (int32_t i = 1; i <= Points; ++i) {
    const float x = POINT_ARRAYS.TXV(i, N);
    int32_t first = 0, last = 0;
    for (int32_t k = 1; k <= Reflections; ++k)
      if (std::fabs(x - REFLECTION_ARRAYS.REFS(k, 2, N)) <= 10.0f * REFLECTION_ARRAYS.REFS(k, 1, N)) {
        if (first == 0) first = k;
        last = k;
      }
    POINT_ARRAYS.KR(i, N) = Pack_KR(first, last, RUN_ARRAYS.MaxREFLX);
  }
}

// The same pseudo-Voigts summed directly, no derivatives, no state.
void Plain_Loop(std::vector<float>& yc) {
  const int64_t maxr = RUN_ARRAYS.MaxREFLX;
  const float eta = 0.4f;
  for (int32_t i = 1; i <= Points; ++i) {
    const float x = POINT_ARRAYS.TXV(i, N);
    const int64_t w = POINT_ARRAYS.KR(i, N);
    const int32_t first = static_cast<int32_t>(KR_First(w, maxr)), last = static_cast<int32_t>(KR_Last(w, maxr));
    float y = 0.0f;
    for (int32_t k = first; first > 0 && k <= last; ++k) {
      const float h = REFLECTION_ARRAYS.REFS(k, 1, N), d = x - REFLECTION_ARRAYS.REFS(k, 2, N);
      const float u = d * d / (h * h);
      if (u > 100.0f) continue;
      y += REFLECTION_ARRAYS.FF(k, N) * REFLECTION_ARRAYS.CORR(k, N) * REFLECTION_ARRAYS.REFS(k, 3, N) *
           PV_VALUE(eta, u) / h;
    }
    yc[static_cast<size_t>(i - 1)] = y;
  }
}

void Profile_Loop(benchmark::State& state) {
  Set_Up();
  RUN_ARRAYS.N_Refined = static_cast<int32_t>(state.range(0));
  for (int32_t j = 1; j <= RUN_ARRAYS.N_Refined && j <= 6; ++j)
    PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(P, std::array<int32_t, 6>{1, 3, 4, 5, 6, 17}[static_cast<size_t>(j - 1)], N) = j;
  auto ours = [] {
    int32_t gf = 0, lf = 0;
    PROFILE_DRIVER_CW(N, gf, lf);
  };
  std::vector<float> yc(Points);
  const double plain = seconds_per_call([&] { Plain_Loop(yc); });
  for (auto _ : state) ours();
  state.counters["vs_plain"] = seconds_per_call(ours) / plain;
}
BENCHMARK(Profile_Loop)->Arg(0)->Arg(6)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
