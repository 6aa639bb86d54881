// One full least-squares cycle of a constant-wavelength pattern (10,000
// points, 500 pseudo-Voigt reflections, 6 refined parameters): ordering of
// the contributing reflections, profile points with the normal equations,
// global chi-square, solution and the end of cycle (shifts, cell, agreement
// factors). Counters: "vs_profile", the cycle's time per call over one
// evaluation of the pattern by the point loop; "solver_share" and
// "end_of_cycle_share", the solution step's and the end of cycle's parts of
// the cycle.
#include <benchmark/benchmark.h>

#include "bench/bench_timing.h"
#include "bench/profiles/cw_bench_phase.h"

#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "engine/input/intensity_corrections.h"
#include "engine/input/reflection_generation.h"
#include "engine/listing/pattern_statistics.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/profiles/tch_widths.h"
#include "engine/refinement/end_of_cycle.h"
#include "engine/refinement/point_contributions.h"
#include "engine/refinement/refinement_cycle.h"
#include "engine/refinement/solution_step.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/stop.h"
#include "runtime/units.h"

namespace {

using namespace brovenix;
constexpr int32_t Points = 10000, Reflections = 500, N = 1, P = 1, Refined = 6;

void Set_Up() {
  RUN_ARRAYS.MaxPOINT = Points;
  RUN_ARRAYS.MaxREFLX = Reflections + 10;
  RUN_ARRAYS.MaxPARAM = 20;
  RUN_ARRAYS.MaxOVERL = Reflections;  // the first point starts at reflection 1, below the pattern
  RUN_ARRAYS.NPATT = 1;
  RUN_ARRAYS.Nph = 1;
  ALLOC_ARRAYS();
  // The job's files go to a scratch folder: the cycle's lines are not timed.
  for (int unit : {Log_Unit, Listing_Unit, Summary_Unit})
    rt::open(unit, rt::Open{.file = "/tmp/refinement_cycle_bench." + std::to_string(unit), .status = rt::Status::Replace});
  Message_Unit = Log_Unit;
  PROFILE_SERVICES.Pref_Orient = PREF_ORIENT;
  auto& st = PATTERN_SETTINGS;
  st.Lambda1(N) = st.Lambda2(N) = 1.5406f;
  st.NPTS(N) = Points;
  st.Thmin(N) = 10.0f;
  st.Step(N) = 0.014f;
  st.Thmax(N) = 10.0f + 0.014f * (Points - 1);
  st.CONSTANT_STEP(N) = 1;
  st.Wdt(N) = 10.0f;
  st.W_PAT(N) = 1.0f;
  st.Pattern_Flag(N) = 1;
  st.AsyLim(N) = 180.0f;
  st.NCY = 100;  // cycle 1 of many: no final-cycle writes
  st.Sho = 1;    // and no report of the cycle
  // The end of cycle does all its work with zero shifts, so the model is the
  // same from one call to the next.
  st.R_at = st.R_an = st.R_pr = st.R_gl = 0.0f;
  for (int32_t i = 1; i <= Points; ++i) POINT_ARRAYS.TXV(i, N) = 10.0f + 0.014f * static_cast<float>(i - 1);
  bench::Cw_Bench_Phase(Reflections);
  auto& pp = PHASE_PATTERN_PARAMETERS;
  pp.NREF_PHASE(P, N) = Reflections;
  RUN_ARRAYS.N_Refined = Refined;
  const std::array<int32_t, Refined> slots{1, 3, 4, 5, 6, 17};
  for (int32_t j = 1; j <= Refined; ++j) {
    pp.PHASE_PAR_NUM(P, slots[static_cast<size_t>(j - 1)], N) = j;
    pp.PHASE_PAR_MULT(P, slots[static_cast<size_t>(j - 1)], N) = 1.0f;
  }
  st.CALC_MODE(N) = Calc_Mode_Of_Pattern(N);
  // The observed counts: the profile of a slightly wider peak shape over a
  // flat background, so that the cycle has shifts to solve for but the
  // model stays near the data from call to call (profile matching extracts
  // its intensities from the data in every end of cycle).
  ORDER_POINT_CONTRIBUTIONS(N, Points);
  const float w = pp.PHASE_PAR(P, profile_slot::W, N);
  pp.PHASE_PAR(P, profile_slot::W, N) = 1.2f * w;
  RUN_ARRAYS.N_Refined = 0;
  int32_t gf = 0, lf = 0;
  PROFILE_DRIVER_CW(N, gf, lf);
  RUN_ARRAYS.N_Refined = Refined;
  pp.PHASE_PAR(P, profile_slot::W, N) = w;
  for (int32_t i = 1; i <= Points; ++i) {
    POINT_ARRAYS.BK(i, N) = 20.0f;
    POINT_ARRAYS.Y(i, N) = POINT_ARRAYS.YC(i, N) + 20.0f;
    POINT_ARRAYS.VAR(i, N) = POINT_ARRAYS.Y(i, N);
  }
}

void Clear_Normal_Equations() {
  auto& r = REFINED_PARAMETER_ARRAYS;
  for (int32_t j = 1; j <= Refined; ++j) {
    r.VX(j) = 0.0f;
    for (int32_t i = 1; i <= Refined; ++i) r.RJAC(i, j) = 0.0f;
  }
}

void Cycle(benchmark::State& state) {
  try {
    Set_Up();
  } catch (const rt::Stop&) {
    rt::close_all_units();
    state.SkipWithError("the problem could not be set up: see /tmp/refinement_cycle_bench.34");
    return;
  }
  std::vector<float> remembered(Refined);
  auto profile = [] {
    Clear_Normal_Equations();
    PROFILE_LOOP_STATE.POINTS_COUNTED(N) = PROFILE_LOOP_STATE.POINTS_WITH_REFLECTIONS(N) = 0;
    int32_t gf = 0, lf = 0;
    PROFILE_DRIVER_CW(N, gf, lf);
    // The point counts of the pattern, as the cycle driver hands them on.
    PATTERN_STATISTICS.N(N) = PROFILE_LOOP_STATE.POINTS_COUNTED(N);
    PATTERN_STATISTICS.N_B(N) = PROFILE_LOOP_STATE.POINTS_WITH_REFLECTIONS(N);
  };
  auto solve = [&] {
    int32_t stopped = 0;
    Solve_Cycle(1, Refined, 1.0f, 1.0f, remembered, stopped);
  };
  // The end of cycle is timed within whole cycles: called again and again
  // on its own, its profile matching would scale the extracted intensities
  // by the same unchanged calculated pattern every time, until the next
  // profile overflows.
  double end_seconds = 0.0;
  auto cycle = [&] {
    ORDER_POINT_CONTRIBUTIONS(N, Points);
    profile();
    const float chi2 = Global_Chi2(1, 0, Refined);
    int32_t stopped = 0;
    if (!Solve_Cycle(1, Refined, chi2, chi2, remembered, stopped)) throw rt::Stop{1, "the solution failed"};
    const auto start = std::chrono::steady_clock::now();
    END_OF_CYCLE(1, 0);
    end_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  try {
    cycle();
  } catch (const rt::Stop&) {
    rt::close_all_units();
    state.SkipWithError("the cycle stopped: see /tmp/refinement_cycle_bench.34");
    return;
  }
  const double t_profile = bench::seconds_per_call(profile);
  double t_solve = 0.0;
  {
    profile();  // a filled normal matrix for the solver alone
    auto& r = REFINED_PARAMETER_ARRAYS;
    std::vector<float> a(Refined * Refined), b(Refined);
    for (int32_t j = 1; j <= Refined; ++j) {
      b[static_cast<size_t>(j - 1)] = r.VX(j);
      for (int32_t i = 1; i <= Refined; ++i) a[static_cast<size_t>(i - 1 + (j - 1) * Refined)] = r.RJAC(i, j);
    }
    t_solve = bench::seconds_per_call([&] {
      for (int32_t j = 1; j <= Refined; ++j) {
        r.VX(j) = b[static_cast<size_t>(j - 1)];
        for (int32_t i = 1; i <= Refined; ++i) r.RJAC(i, j) = a[static_cast<size_t>(i - 1 + (j - 1) * Refined)];
      }
      solve();
    });
  }
  for (auto _ : state) cycle();
  int cycles = 0;
  end_seconds = 0.0;
  const double t_cycle = bench::seconds_per_call([&] {
    cycle();
    ++cycles;
  });
  const double t_end = end_seconds / cycles;
  state.counters["vs_profile"] = t_cycle / t_profile;
  state.counters["solver_share"] = t_solve / t_cycle;
  state.counters["end_of_cycle_share"] = t_end / t_cycle;
}
BENCHMARK(Cycle)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
