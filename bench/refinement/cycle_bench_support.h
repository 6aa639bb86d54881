// What the cycle benchmarks share: a run folder of their own, a job read as
// the engine reads it before its first cycle, the thread counts of a sweep,
// the normal-matrix bound of a cycle's weighted derivative block, and how
// much slower private work runs with every thread at work.
#pragma once

#include <benchmark/benchmark.h>
#include <omp.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <cblas.h>

#include "bench/bench_timing.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "engine/input/control_file_reader.h"
#include "engine/input/intensity_corrections.h"
#include "engine/listing/listing_writer.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/refinement/cycle_background.h"
#include "engine/refinement/end_of_cycle.h"
#include "engine/refinement/refinement_cycle.h"
#include "engine/refinement/solution_step.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace cycle_bench {

namespace fs = std::filesystem;
using namespace brovenix;

// Reads the job <code> in the current folder as the engine does before its
// first cycle: control file, listing and summary, and the listing stage
// (data, reflections, background). False with the run's message on a stop.
inline bool Read_Job(const std::string& code, std::string& why) {
  try {
    rt::close_all_units();
    rt::open(Log_Unit, rt::Open{.file = code + ".bench.log", .status = rt::Status::Replace});
    Message_Unit = Log_Unit;
    JOB_NAMES.CODFIL = rt::fit(code, Name_Length);
    JOB_NAMES.DATA_FILE(1) = rt::fit(code, Name_Length);
    JOB_NAMES.DATA_EXT(1) = rt::fit("", Extension_Length);
    OPEN_JOB_FILES(Open_Control_File, 1, 1);
    OPEN_JOB_FILES(Open_Listing_And_Summary, 1, 1);
    READ_PCR();
    if (zorl::Line_Reader_State.status != 0) {
      why = "the control file " + code + ".pcr could not be read";
      return false;
    }
    WRITE_OUT();
    // The hooks through which the profiles reach the intensity corrections,
    // as the cycle driver sets them.
    PROFILE_SERVICES.Pref_Orient = PREF_ORIENT;
    PROFILE_SERVICES.Pref_Orient_ED = PREF_ORIENT_ED;
    PROFILE_SERVICES.Pref_Orient_TOF = PREF_ORIENT_TOF;
    PATTERN_SETTINGS.NCY = 1000000;  // no cycle is the last: no final writes
    // What the cycle driver sets before its first cycle: without the
    // background model the points that no reflection reaches would be left
    // out of the normal equations.
    for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p) {
      PROFILE_LOOP_STATE.BKG_MODEL(p) = Background_Model_Flag(p);
      PATTERN_SETTINGS.BKG_TRANSFORM(p) = PATTERN_SETTINGS.Nba(p) == 1 && PATTERN_SETTINGS.Nba_Sign(p) == 1;
    }
    return true;
  } catch (const rt::Stop& s) {
    why = "the engine stopped: " + rt::trim(s.text);
    return false;
  }
}

// The weighted derivative block of one cycle, a row per point (or
// observation) that the cycle adds to the normal equations, in their order
// (row k, parameter j at k * P + j - 1).
struct Derivative_Block {
  std::vector<double> a;
  int32_t rows = 0, np = 0;
};

// Seconds of the block's product with itself (the upper triangle of the
// P x P matrix) through OpenBLAS on one thread.
inline double Rank_K_Bound(const Derivative_Block& b) {
  if (b.rows == 0 || b.np == 0) return 0.0;
  openblas_set_num_threads(1);
  std::vector<double> c(static_cast<size_t>(b.np) * static_cast<size_t>(b.np));
  const double t = bench::seconds_per_call([&] {
    cblas_dsyrk(CblasColMajor, CblasUpper, CblasNoTrans, b.np, b.rows, 1.0, b.a.data(), b.np, 0.0, c.data(), b.np);
    benchmark::DoNotOptimize(c.data());
  });
  return t;
}

// The bound's counters beside a cycle's on one thread and on all (seconds):
// "bound_rows", "bound_ms_1_thread", "bound_ms_all_threads" (over the
// threads), "adjusted_bound_ms_all_threads" (times the private work's
// slowdown) and the cycle over each, "ratio_bound_1_thread",
// "ratio_bound_all_threads" and "ratio_adjusted_bound_all_threads".
// The goals of the three ratios (a goal of 0 is not printed): those of the
// powder cycles unless a benchmark sets its own, printed beside the ratios
// as "goal_ratio_bound_1_thread", "goal_ratio_bound_all_threads" and
// "goal_ratio_adjusted_bound_all_threads".
struct Bound_Goals {
  double one_thread = 1.5, all_threads = 2.0, adjusted_all_threads = 1.3;
};
inline void Report_Bound(benchmark::State& state, int32_t rows, double bound, double one, double all, int32_t threads,
                         double slowdown, Bound_Goals goals = {}) {
  if (goals.one_thread > 0.0) state.counters["goal_ratio_bound_1_thread"] = goals.one_thread;
  if (goals.all_threads > 0.0) state.counters["goal_ratio_bound_all_threads"] = goals.all_threads;
  if (goals.adjusted_all_threads > 0.0)
    state.counters["goal_ratio_adjusted_bound_all_threads"] = goals.adjusted_all_threads;
  state.counters["bound_rows"] = rows;
  state.counters["bound_ms_1_thread"] = 1e3 * bound;
  state.counters["bound_ms_all_threads"] = 1e3 * bound / threads;
  state.counters["ratio_bound_1_thread"] = one / bound;
  state.counters["ratio_bound_all_threads"] = all / (bound / threads);
  const double adjusted = bound / threads * slowdown;
  state.counters["adjusted_bound_ms_all_threads"] = 1e3 * adjusted;
  state.counters["ratio_adjusted_bound_all_threads"] = all / adjusted;
}

// How much slower one thread's own work runs when every thread works at
// once: a normal-matrix update of the point loop's shape (the packed upper
// triangle of 61 parameters taking four points' weighted derivatives at a
// time) on arrays of each thread's own, in its own cache, sharing nothing,
// timed on one thread and on `threads` at once, each doing the same work;
// the median of seven tries of the ratio. On processors that slow down as
// more of them work (a lower clock with every core busy, or cores shared
// under the virtual machine) no loop can be faster than `threads` over this
// ratio: a bench's speedups are to be read against it.
inline double Private_Work_Slowdown(int32_t threads) {
  constexpr int32_t np = 61, tri = np * (np + 1) / 2, points = 4, repeats = 50000;
  auto run = [&](int32_t team) {
    const double start = omp_get_wtime();
#pragma omp parallel num_threads(team)
    {
      std::vector<float> matrix(static_cast<size_t>(tri)), g(static_cast<size_t>(points * np));
      for (size_t i = 0; i < g.size(); ++i) g[i] = 1e-3f * static_cast<float>(i % 97);
      for (int32_t r = 0; r < repeats; ++r) {
        const float d0 = 1e-4f * static_cast<float>(r & 7), d1 = 0.5f * d0, d2 = 0.25f * d0, d3 = 0.125f * d0;
        for (int32_t l = 1; l <= np; ++l) {
          float* __restrict column = matrix.data() + (l - 1) * l / 2;
          const float* __restrict g0 = g.data();
          const float* __restrict g1 = g0 + np;
          const float* __restrict g2 = g1 + np;
          const float* __restrict g3 = g2 + np;
#pragma omp simd
          for (int32_t j = 0; j < l; ++j) column[j] += ((g0[j] * d0 + g1[j] * d1) + g2[j] * d2) + g3[j] * d3;
        }
      }
      benchmark::DoNotOptimize(matrix.data());
    }
    return omp_get_wtime() - start;
  };
  std::vector<double> ratios;
  for (int k = 0; k < 7; ++k) {
    const double one = run(1);
    ratios.push_back(run(threads) / one);
  }
  std::nth_element(ratios.begin(), ratios.begin() + 3, ratios.end());
  return ratios[3];
}

// The thread counts of the sweep: 1, 2, 4, 8, ... below all threads, and all.
inline std::vector<int32_t> Thread_Counts(int32_t all) {
  std::vector<int32_t> counts;
  for (int32_t t = 1; t < all; t *= 2) counts.push_back(t);
  counts.push_back(all);
  return counts;
}

// The job's folder, of this run alone (two runs side by side would otherwise
// write and remove each other's files): made under a name nobody else holds,
// left and removed however the benchmark ends.
class Run_Folder {
 public:
  explicit Run_Folder(const std::string& name_start) : home_(fs::current_path()) {
    std::string name = (fs::temp_directory_path() / (name_start + "_XXXXXX")).string();
    if (!::mkdtemp(name.data())) throw fs::filesystem_error("cannot make a folder", name, {errno, std::generic_category()});
    path_ = name;
  }
  ~Run_Folder() {
    std::error_code ec;
    fs::current_path(home_, ec);
    fs::remove_all(path_, ec);
  }
  Run_Folder(const Run_Folder&) = delete;
  Run_Folder& operator=(const Run_Folder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path home_, path_;
};


// The laps of cycles on each of the thread counts, the counts taking turns
// round after round (five rounds; in each, one warm-up cycle and then
// cycles for at least a fifteenth of a second, at least two), so that a
// machine whose speed drifts while the benchmark runs favours none of them.
// one_cycle() runs a cycle and returns its laps (with total()). whole_team:
// the teams kept whole however busy the machine is (they otherwise size
// themselves to the free processors).
template <class Laps, class Cycle>
std::vector<std::vector<Laps>> Cycle_Rounds(const std::vector<int32_t>& counts, bool whole_team, Cycle&& one_cycle) {
  std::vector<std::vector<Laps>> laps(counts.size());
  PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = !whole_team;
  for (int round = 0; round < 5; ++round)
    for (size_t k = 0; k < counts.size(); ++k) {
      omp_set_num_threads(counts[k]);
      one_cycle();
      double spent = 0.0;
      for (int n = 0; n < 2 || spent < 0.066; ++n) {
        laps[k].push_back(one_cycle());
        spent += laps[k].back().total();
      }
    }
  PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = true;
  return laps;
}

// The median of one part of a list of laps.
template <class Laps, class Part>
double Median_Of(const std::vector<Laps>& of, Part part) {
  std::vector<double> v;
  for (const Laps& l : of) v.push_back(part(l));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// Runs f with hook set to watch, and clears the hook however f ends.
template <class Hook, class F>
void With_Watch(Hook& hook, Hook watch, F&& f) {
  hook = watch;
  try {
    f();
  } catch (...) {
    hook = nullptr;
    throw;
  }
  hook = nullptr;
}

// The rows of pattern 1 by point number while the watch of the powder point
// loop is set; each point is written by the one thread that computes it.
struct Watched_Rows {
  std::vector<double> rows;
  std::vector<char> watched;
  int32_t np = 0;
};
inline Watched_Rows watched_rows;
inline void Watch_Normal_Row(int32_t n, int32_t i, const float* d, float weight, int32_t npar) {
  Watched_Rows& w = watched_rows;
  if (n != 1 || npar != w.np || i < 1 || static_cast<size_t>(i) > w.watched.size()) return;
  const double root = std::sqrt(std::fabs(static_cast<double>(weight)));
  double* row = w.rows.data() + static_cast<size_t>(i - 1) * static_cast<size_t>(npar);
  for (int32_t j = 0; j < npar; ++j) row[j] = root * d[j];
  w.watched[static_cast<size_t>(i - 1)] = 1;
}

// Runs one powder cycle (one_cycle()) with the watch set and returns the
// block of every point its point loop added to the normal equations.
template <class Cycle>
Derivative_Block Copy_Powder_Derivative_Block(Cycle&& one_cycle) {
  Watched_Rows& w = watched_rows;
  w.np = RUN_ARRAYS.N_Refined;
  const size_t npts = static_cast<size_t>(std::max(PATTERN_SETTINGS.NPTS(1), 0));
  w.watched.assign(npts, 0);
  w.rows.assign(npts * static_cast<size_t>(std::max(w.np, 0)), 0.0);
  With_Watch(NORMAL_ROW_WATCH, Normal_Row_Watch{Watch_Normal_Row}, one_cycle);
  Derivative_Block b;
  b.np = w.np;
  for (char c : w.watched) b.rows += c;
  const size_t np = static_cast<size_t>(b.np);
  b.a.reserve(static_cast<size_t>(b.rows) * np);
  for (size_t i = 0; i < npts; ++i)
    if (w.watched[i]) b.a.insert(b.a.end(), w.rows.begin() + i * np, w.rows.begin() + (i + 1) * np);
  w = Watched_Rows{};
  return b;
}

// A benchmark whose engine stopped in a cycle: the teams and the folder put
// back, the run's message as the skip's.
inline void Skip_For_Stop(benchmark::State& state, const fs::path& home, int32_t threads, const rt::Stop& s) {
  PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = true;
  omp_set_num_threads(threads);
  fs::current_path(home);
  state.SkipWithError(("the engine stopped in a cycle: " + rt::trim(s.text)).c_str());
}


// Wall time between marks: lap(into) stores the time since the last mark.
class Lap_Clock {
 public:
  void lap(double& into) {
    const auto now = std::chrono::steady_clock::now();
    into = std::chrono::duration<double>(now - mark_).count();
    mark_ = now;
  }

 private:
  std::chrono::steady_clock::time_point mark_ = std::chrono::steady_clock::now();
};

// The normal matrix and vector of np parameters cleared, as every cycle
// starts them.
inline void Clear_Normal_Equations(int32_t np) {
  auto& r = REFINED_PARAMETER_ARRAYS;
  for (int32_t j = 1; j <= np; ++j) {
    r.VX(j) = 0.0f;
    for (int32_t i = 1; i <= np; ++i) r.RJAC(i, j) = 0.0f;
  }
}


// The rest of a cycle as the cycle driver makes it once its normal
// equations are summed: the chi-square, the solution (damped against the
// shifts of the cycle before, kept in damping) and the end of the cycle,
// each part's time into its lap.
inline void Finish_Cycle(int32_t cycle, int32_t np, std::vector<float>& damping, Lap_Clock& clock, double& chi2_lap,
                         double& solution_lap, double& end_lap) {
  const float chi2 = Global_Chi2(cycle, 0, np);
  clock.lap(chi2_lap);
  damping.resize(static_cast<size_t>(std::max(np, 1)));
  int32_t stopped = 0;
  Solve_Cycle(cycle, np, chi2, chi2, damping, stopped);
  clock.lap(solution_lap);
  END_OF_CYCLE(cycle, 0);
  clock.lap(end_lap);
}


// Wall time of the parts of a powder cycle: the background, the point loop,
// the chi-square with the R-factor sums of the points, the solution, and the
// end of the cycle (shifts, phase R-factors, reports).
struct Cycle_Laps {
  double background = 0.0, points = 0.0, chi2 = 0.0, solution = 0.0, end = 0.0;
  double team = 0.0;  // the threads of the cycle's team after its point loop
  double serial() const { return background + chi2 + solution + end; }
  double total() const { return serial() + points; }
};

// One powder cycle as the cycle driver makes it after the first, damped
// against the shifts of the cycle before (kept in damping).
inline Cycle_Laps Powder_Cycle(int32_t cycle, std::vector<float>& damping) {
  Cycle_Laps laps;
  Lap_Clock clock;
  const Cycle_Team team;
  const int32_t np = RUN_ARRAYS.N_Refined;
  for (int32_t ph = 1; ph <= RUN_ARRAYS.Nph; ++ph) PHASE_SETTINGS.SF_Ready(ph) = 0;
  RUN_ARRAYS.Current_Cycle = cycle;
  Clear_Normal_Equations(np);
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p) {
    PROFILE_LOOP_STATE.POINTS_COUNTED(p) = 0;
    PROFILE_LOOP_STATE.POINTS_WITH_REFLECTIONS(p) = 0;
    if (Background_Recomputed(p)) Cycle_Background(p);
  }
  clock.lap(laps.background);
  CALCULATE_PATTERN_PROFILES();
  clock.lap(laps.points);
  laps.team = PROFILE_LOOP_STATE.CYCLE_TEAM;
  Finish_Cycle(cycle, np, damping, clock, laps.chi2, laps.solution, laps.end);
  return laps;
}

// Medians of powder cycles on each of the thread counts (Cycle_Rounds);
// whole_team: the teams kept whole however busy the machine is.
struct Measured {
  double cycle = 0.0;  // the whole cycle
  Cycle_Laps parts;    // each part's own median
};
inline std::vector<Measured> Measure_Powder_Cycles(const std::vector<int32_t>& counts, bool whole_team, int32_t& cycle,
                                                   std::vector<float>& damping) {
  const std::vector<std::vector<Cycle_Laps>> laps =
      Cycle_Rounds<Cycle_Laps>(counts, whole_team, [&] { return Powder_Cycle(cycle++, damping); });
  std::vector<Measured> result;
  for (const std::vector<Cycle_Laps>& of : laps) {
    Measured m;
    m.cycle = Median_Of(of, [](const Cycle_Laps& l) { return l.total(); });
    m.parts.background = Median_Of(of, [](const Cycle_Laps& l) { return l.background; });
    m.parts.points = Median_Of(of, [](const Cycle_Laps& l) { return l.points; });
    m.parts.chi2 = Median_Of(of, [](const Cycle_Laps& l) { return l.chi2; });
    m.parts.solution = Median_Of(of, [](const Cycle_Laps& l) { return l.solution; });
    m.parts.end = Median_Of(of, [](const Cycle_Laps& l) { return l.end; });
    m.parts.team = Median_Of(of, [](const Cycle_Laps& l) { return l.team; });
    result.push_back(m);
  }
  return result;
}

// Goes into folder and reads the job there (Read_Job); on a failure goes back
// home and makes the benchmark a skip with the run's message.
inline bool Enter_And_Read(benchmark::State& state, const fs::path& folder, const fs::path& home,
                           const std::string& code) {
  fs::current_path(folder);
  std::string why;
  if (Read_Job(code, why)) return true;
  fs::current_path(home);
  state.SkipWithError(why.c_str());
  return false;
}

}  // namespace cycle_bench
