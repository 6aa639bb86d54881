// Wall time of least-squares cycles of single-crystal jobs read by the
// engine from their control files, against the least any engine must do in
// a cycle: the normal matrix, the product of the cycle's own weighted
// derivative block with itself; and how the cycle scales with the threads.
//
// Jobs: thpp (../shared/testdata/bench-jobs/thpp: 3,089 merged reflections
// of published data, P 1 21/n 1, 18 anisotropic atoms, 149 parameters;
// skipped when the folder is missing), and a synthetic monoclinic job
// written here (P 1 21/c 1, 33 anisotropic atoms of C, N and O, about 50,000
// reflections to sin(theta)/lambda 0.87, scale, coordinates and betas: 298
// parameters) whose observations the engine simulates: its calculated
// intensities become the observations, so that its cycles stay at the
// minimum. A cycle is what the cycle driver does in every cycle: the
// reflections' intensities and derivatives with the normal equations, the
// chi-square with the reflections' statistics, the solution and the end of
// the cycle. Each time is the median of at least ten cycles, the thread
// counts taking turns.
//
// Counters, on 1, 2, 4, 8, ... threads up to all threads (OMP_NUM_THREADS,
// else every processor): "cycle_ms_<T>t" and "speedup_<T>t"; with all
// threads "speedup" and "speedup_whole_team" (the teams kept whole however
// busy the machine is; they otherwise size themselves to the free
// processors); the parts of the cycle on one and on all threads
// ("intensities_ms_*": structure factors, derivatives and normal equations;
// "chi2_ms_*", "solution_ms_*", "end_of_cycle_ms_*"; the normal equations
// are inverted in the chi-square's part, beside its statistics with two
// threads or more, and the solution takes that inversion).
//
// The bound: every observation the cycle adds to the normal equations, its
// derivatives times the square root of its weight (copied out in one cycle
// through INTEGRATED_ROW_WATCH), through OpenBLAS's tuned symmetric rank-k
// update (dsyrk, double precision, one thread): "bound_ms_1_thread", and
// that over the thread count, "bound_ms_all_threads"; "ratio_bound_1_thread"
// and "ratio_bound_all_threads" are the cycle over them, "bound_rows" the
// observations. "private_work_slowdown_all_threads" is how much slower a
// thread's own work, sharing nothing, runs with all threads at work than
// alone (Private_Work_Slowdown), "speedup_ceiling_all_threads" the thread
// count over it (what a cycle that lost nothing to its team would reach),
// and "ratio_adjusted_bound_all_threads" the all-thread cycle over the bound
// over the threads times that slowdown ("adjusted_bound_ms_all_threads").
// "normal_rows_ms_1_thread" is the engine's own normal-matrix kernel over
// the same rows on one thread (Engine_Kernel_Seconds), and
// "ratio_normal_rows_bound_1_thread" that over the bound: the part of
// "ratio_bound_1_thread" the kernel alone takes.
// "normal_rows_peak_ms_1_thread" is the least any kernel with the same
// arithmetic could take over those rows on this processor (each term's
// instructions with their operands in registers, Kernel_Peak_Seconds), and
// "ratio_normal_rows_peak_bound_1_thread" that over the bound: the least
// "ratio_bound_1_thread" can be while the results stay the same bits,
// before anything but the matrix is counted.
// Goals (idle machine): the thpp cycle within 1.5 of the bound on one
// thread; the synthetic job at least 10 times faster on 32 threads than on
// one.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/refinement/cycle_bench_support.h"
#include "engine/integrated/integrated_intensities.h"
#include "engine/integrated/integrated_normal_rows.h"
#include "engine/refinement/end_of_cycle.h"
#include "engine/refinement/integrated_cycle.h"
#include "engine/refinement/refinement_cycle.h"
#include "engine/refinement/solution_step.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/reflection_arrays.h"

#ifndef MORVELAN_TESTDATA_DIR
#error "MORVELAN_TESTDATA_DIR must name the test-data folder"
#endif

namespace {

using namespace cycle_bench;

constexpr int32_t Synthetic_Atoms = 33;

// The synthetic job: P 1 21/c 1, a = 20, b = 21, c = 22, beta = 95, its
// independent reflections (k >= 0; h >= 0 where l = 0; the screw axis's and
// the glide's absences left out) to 1/d = 1.73.
void Write_Synthetic_Job(const fs::path& folder) {
  const double a = 20.0, b = 21.0, c = 22.0, beta = 95.0 * M_PI / 180.0, s_max = 1.73;
  // reciprocal metric of the monoclinic cell (unique axis b)
  const double sb = std::sin(beta), cb = std::cos(beta);
  const double as = 1.0 / (a * sb), bs = 1.0 / b, cs = 1.0 / (c * sb), cosbs = -cb;
  std::vector<std::array<int32_t, 3>> hkl;
  const int32_t hm = static_cast<int32_t>(s_max / as) + 1, km = static_cast<int32_t>(s_max / bs) + 1,
                lm = static_cast<int32_t>(s_max / cs) + 1;
  for (int32_t h = -hm; h <= hm; ++h)
    for (int32_t k = 0; k <= km; ++k)
      for (int32_t l = 0; l <= lm; ++l) {
        if (l == 0 && h < 0) continue;
        if (h == 0 && k == 0 && l == 0) continue;
        if (k == 0 && l % 2 != 0) continue;            // c glide: h0l with l odd
        if (h == 0 && l == 0 && k % 2 != 0) continue;  // 21 screw: 0k0 with k odd
        const double s2 = h * h * as * as + k * k * bs * bs + l * l * cs * cs + 2.0 * h * l * as * cs * cosbs;
        if (s2 <= s_max * s_max) hkl.push_back({h, k, l});
      }
  {
    std::ofstream dim(folder / "brovenix.dim");
    // the observations share the rows of the points too
    dim << "MaxPOINT = " << hkl.size() + 20000 << " !\nMaxREFLX = " << hkl.size() + 1000
        << " !\nMaxPARAM = 310 !\nMaxOVERL = 2024 !\n";
  }
  {
    std::ofstream in(folder / "mono.int");
    in << "synthetic monoclinic crystal of the integrated-cycle benchmark\n(3i4,2f16.4,i4)\n"
          "! h k l F^2 sigma(F^2) code\n! Lambda  Itypdata  iPow\n  0.71073   0   0\n";
    char line[64];
    for (const auto& r : hkl) {
      std::snprintf(line, sizeof line, "%4d%4d%4d%16.4f%16.4f%4d\n", r[0], r[1], r[2], 100.0, 10.0, 1);
      in << line;
    }
  }
  std::ofstream pcr(folder / "mono.pcr");
  pcr << "Synthetic monoclinic crystal of the integrated-cycle benchmark\n"
         "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
         "   0   0   1   0   0   3   0   0   3   0   0   0   0   0   1   0   0   0   0\n!\n"
         "WGHT  0.1000  0.0000  0.0000  0.0000  0.0000  0.33333  fixed\n"
         "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
         "   0   0   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0\n!\n"
         "!NCY  Eps  R_at  R_an  R_pr  R_gl\n 200  0.0010  1.00  1.00  1.00  1.00\n"
         "! Additional scattering factors: f0 of the engine's table (type 2)\n"
         "C       0.00000    0.00000   2\nN       0.00000    0.00000   2\nO       0.00000    0.00000   2\n!\n"
      << "   " << 1 + 9 * Synthetic_Atoms << "    !Number of refined parameters\n"
      << "!  Data for PHASE number:   1\nmono\n!\n"
         "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
      << "   " << Synthetic_Atoms << "   0   0 0.0 0.0 1.0   0   4   0   0   0         0.000   0   0   1\n"
      << "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains\n"
         "   0   0   0   0   0   0  1.0000  0.0000 -1000.0000  0.0000   0      0     0     0\n!\n"
         "P 1 21/c 1               <--Space group symbol\n"
         "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n";
  const char* species[3] = {"C", "N", "O"};
  int32_t code = 2;
  char line[160];
  for (int32_t i = 0; i < Synthetic_Atoms; ++i) {
    // positions spread over the cell by a fixed sequence (no two atoms close)
    const double x = std::fmod(0.05 + 0.6180339887 * i, 1.0), y = std::fmod(0.11 + 0.7548776662 * i, 1.0),
                 z = std::fmod(0.17 + 0.5698402910 * i, 1.0);
    const char* s = species[i % 3];
    std::snprintf(line, sizeof line, "%-6s %-4s %10.6f %10.6f %10.6f  0.00000   1.000000   0   0   2    0\n",
                  (std::string(s) + std::to_string(i + 1)).c_str(), s, x, y, z);
    pcr << line;
    std::snprintf(line, sizeof line, "           %8.2f %8.2f %8.2f     0.00       0.00\n", 10.0 * code + 1,
                  10.0 * (code + 1) + 1, 10.0 * (code + 2) + 1);
    pcr << line;
    code += 3;
    // betas of B about 3 A^2, a little anisotropic
    const double B = 2.5 + 0.05 * (i % 11);
    std::snprintf(line, sizeof line, "  %12.8f %12.8f %12.8f %12.8f %12.8f %12.8f\n", 0.25 * B * as * as,
                  0.25 * B * bs * bs * 1.1, 0.25 * B * cs * cs * 0.9, 0.00002, 0.25 * B * as * cs * cosbs, -0.00001);
    pcr << line;
    std::snprintf(line, sizeof line, "  %10.2f %10.2f %10.2f %10.2f %10.2f %10.2f\n", 10.0 * code + 1,
                  10.0 * (code + 1) + 1, 10.0 * (code + 2) + 1, 10.0 * (code + 3) + 1, 10.0 * (code + 4) + 1,
                  10.0 * (code + 5) + 1);
    pcr << line;
    code += 6;
  }
  pcr << "!-------> Profile Parameters for Pattern #  1\n"
         "!  Scale        Scale2   Scale3    Scale4    Scale5   Scale6   Nscale\n"
         "  0.100000    0.00000   0.00000   0.00000   0.00000   0.00000     1\n"
         "       11.00     0.000     0.000     0.000     0.000     0.000\n"
         "!  Ext1      Ext2      Ext3      Ext4      Ext5      Ext6      Ext7   Ext-Model\n"
         "   0.000000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000    1\n"
         "      0.00      0.000     0.000     0.000     0.000     0.000     0.000\n"
         "!     a          b         c        alpha      beta       gamma      #Cell Info\n"
         "   20.00000   21.00000   22.00000   90.00000   95.00000   90.00000\n"
         "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000\n"
         "!  Lambda/2 fraction and four further values\n"
         "  0.00000  0.00000  0.00000  0.00000  0.00000\n"
         "     0.00     0.00     0.00     0.00     0.00\n";
}

// The observations of every integrated phase made the job's own calculated
// intensities (M FF CORR), with sigma a twentieth of them plus one.
void Simulate_Observations(int32_t cycle_np) {
  Integrated_Data_Of_Cycle(cycle_np);
  auto& R = REFLECTION_ARRAYS;
  for (int32_t f = 1; f <= RUN_ARRAYS.Nph; ++f) {
    if (!Integrated_Phase(1, f)) continue;
    const Integrated_Block b = Integrated_Block_Of(1, f);
    for (int32_t r = b.first; r <= b.last; ++r) {
      if (R.ICOD(r, 1) == 0) continue;
      const float g = Observation_Multiplier(1, f, R.ICOD(r, 1)) * R.FF(r, 1) * R.CORR(r, 1);
      R.FOBS(r, 1) = g;
      R.SIGM(r, 1) = 0.05f * std::fabs(g) + 1.0f;
    }
  }
}

struct Cycle_Laps {
  double intensities = 0.0, chi2 = 0.0, solution = 0.0, end = 0.0;
  double total() const { return intensities + chi2 + solution + end; }
};
// The shifts of the last cycle, which the solution damps against.
std::vector<float> damping_memory;

// One cycle as the cycle driver makes it.
Cycle_Laps Engine_Cycle(int32_t cycle) {
  Cycle_Laps laps;
  Lap_Clock clock;
  const Cycle_Team team;
  const int32_t np = RUN_ARRAYS.N_Refined;
  for (int32_t ph = 1; ph <= RUN_ARRAYS.Nph; ++ph) {
    PHASE_SETTINGS.SF_Ready(ph) = 0;
    PHASE_SETTINGS.ModesApplied(ph) = 0;
    PHASE_SETTINGS.MomentsReady(ph) = 0;
  }
  RUN_ARRAYS.Current_Cycle = cycle;
  Clear_Normal_Equations(np);
  Integrated_Data_Of_Cycle(np);
  clock.lap(laps.intensities);
  Finish_Cycle(cycle, np, damping_memory, clock, laps.chi2, laps.solution, laps.end);
  return laps;
}

// Medians of cycles on each of the thread counts (Cycle_Rounds); the parts'
// medians are made to add up to the cycle's.
std::vector<Cycle_Laps> Measure_Cycles(const std::vector<int32_t>& counts, bool whole_team, int32_t& cycle) {
  const std::vector<std::vector<Cycle_Laps>> laps =
      Cycle_Rounds<Cycle_Laps>(counts, whole_team, [&cycle] { return Engine_Cycle(cycle++); });
  std::vector<Cycle_Laps> result;
  for (const std::vector<Cycle_Laps>& of : laps) {
    Cycle_Laps m;
    m.intensities = Median_Of(of, [](const Cycle_Laps& l) { return l.intensities; });
    m.chi2 = Median_Of(of, [](const Cycle_Laps& l) { return l.chi2; });
    m.solution = Median_Of(of, [](const Cycle_Laps& l) { return l.solution; });
    m.end = Median_Of(of, [](const Cycle_Laps& l) { return l.end; });
    m.end += Median_Of(of, [](const Cycle_Laps& l) { return l.total(); }) - m.total();
    result.push_back(m);
  }
  return result;
}

// The rows of one cycle as the engine adds them: derivatives in rows of a
// whole number of tiles (zeros past the last parameter), and each row's
// weight and difference.
struct Engine_Rows {
  std::vector<double> a, w, d;
  int32_t rows = 0, np = 0, stride = 0;
};

// The rows of one cycle as the engine takes them, through the watch.
Engine_Rows watched_rows;
void Watch_Row(const double* a, double weight, int32_t npar) {
  if (npar != watched_rows.np) return;
  watched_rows.a.insert(watched_rows.a.end(), a, a + npar);
  watched_rows.a.resize(watched_rows.a.size() + static_cast<size_t>(watched_rows.stride - npar), 0.0);
  watched_rows.w.push_back(weight);
  watched_rows.d.push_back(1.0);  // the differences do not change the kernel's time
  ++watched_rows.rows;
}
Engine_Rows Copy_Engine_Rows(int32_t& cycle) {
  watched_rows = {};
  watched_rows.np = RUN_ARRAYS.N_Refined;
  constexpr int32_t tile = Integrated_Normal_Rows::Tile;
  watched_rows.stride = (watched_rows.np + tile - 1) / tile * tile;
  With_Watch(INTEGRATED_ROW_WATCH, Integrated_Row_Watch{Watch_Row}, [&cycle] { Engine_Cycle(cycle++); });
  return std::move(watched_rows);
}

// The bound's block from those rows: each row's derivatives times the
// square root of its weight, without the padding.
Derivative_Block Weighted_Block(const Engine_Rows& r) {
  Derivative_Block b;
  b.np = r.np, b.rows = r.rows;
  b.a.reserve(static_cast<size_t>(r.rows) * static_cast<size_t>(r.np));
  for (int32_t k = 0; k < r.rows; ++k) {
    const double root = std::sqrt(std::fabs(r.w[static_cast<size_t>(k)]));
    const double* row = r.a.data() + static_cast<size_t>(k) * static_cast<size_t>(r.stride);
    for (int32_t j = 0; j < r.np; ++j) b.a.push_back(root * row[j]);
  }
  return b;
}

// Seconds of the engine's own normal-matrix kernel over the same rows on
// one thread (the layout a one-thread cycle keeps them in). Every term of
// it is two products in double precision, rounded to single, and one
// single-precision sum, which keep the cycle's sums the same bits with any
// block and any team; the bound takes one fused multiply-add a term. Their
// ratio is the least the one-thread cycle can be over the bound before its
// structure factors and derivatives are counted.
double Engine_Kernel_Seconds(const Engine_Rows& r) {
  if (r.rows == 0 || r.np == 0) return 0.0;
  std::vector<float> m(static_cast<size_t>(r.np) * static_cast<size_t>(r.np)), v(static_cast<size_t>(r.np));
  const int32_t kept = omp_get_max_threads();
  omp_set_num_threads(1);
  const double t = bench::seconds_per_call([&] {
    Add_Normal_Rows(r.a.data(), r.w.data(), r.d.data(), r.rows, r.np, r.stride, m.data(), r.np, v.data());
    benchmark::DoNotOptimize(m.data());
  });
  omp_set_num_threads(kept);
  return t;
}

// The least time any kernel of that arithmetic can take on this processor:
// the same instructions (two double-precision products, the rounding to
// single precision, one single-precision sum) on the vector width the
// engine's kernel chooses, with every operand in registers (no loads, no
// stores, six sums in flight), timed and scaled to the matrix's terms.
// The bound's one fused multiply-add a term is the other side of the ratio.
template <int W>
struct Peak_Vectors {
  typedef double Doubles __attribute__((vector_size(8 * W)));
  typedef float Floats __attribute__((vector_size(4 * W)));
};
template <int W>
[[gnu::always_inline]] inline double Term_Peak(int64_t passes) {
  using Doubles = typename Peak_Vectors<W>::Doubles;
  using Floats = typename Peak_Vectors<W>::Floats;
  // six sums in flight, each in a variable of its own so that it stays in a
  // register (an array of them is kept in memory); six fit the sixteen
  // registers of the narrower sets
  const Doubles aj = Doubles{} + 1.0001, wk = Doubles{} + 0.9999;
  Doubles x0 = Doubles{} + 1e-3, x1 = x0 + 1e-3, x2 = x1 + 1e-3, x3 = x2 + 1e-3, x4 = x3 + 1e-3, x5 = x4 + 1e-3;
  Floats t0{}, t1{}, t2{}, t3{}, t4{}, t5{};
  for (int64_t p = 0; p < passes; ++p) {
    // the row's elements change for all the compiler knows, so no product
    // is taken out of the loop
    __asm__ volatile("" : "+x"(x0), "+x"(x1), "+x"(x2), "+x"(x3), "+x"(x4), "+x"(x5));
    // (a lambda for the term would be a function outside the target's
    // instruction set)
    t0 += __builtin_convertvector(x0 * aj * wk, Floats);
    t1 += __builtin_convertvector(x1 * aj * wk, Floats);
    t2 += __builtin_convertvector(x2 * aj * wk, Floats);
    t3 += __builtin_convertvector(x3 * aj * wk, Floats);
    t4 += __builtin_convertvector(x4 * aj * wk, Floats);
    t5 += __builtin_convertvector(x5 * aj * wk, Floats);
  }
  const Floats s = t0 + t1 + t2 + t3 + t4 + t5;
  return static_cast<double>(s[0]);
}
[[gnu::target("avx512f"), gnu::noinline]] double Term_Peak_512(int64_t passes) { return Term_Peak<8>(passes); }
[[gnu::target("avx2"), gnu::noinline]] double Term_Peak_256(int64_t passes) { return Term_Peak<4>(passes); }
[[gnu::noinline]] double Term_Peak_128(int64_t passes) { return Term_Peak<2>(passes); }

double Kernel_Peak_Seconds(const Engine_Rows& r) {
  const auto [peak, width] = __builtin_cpu_supports("avx512f") ? std::pair{&Term_Peak_512, 8}
                             : __builtin_cpu_supports("avx2")  ? std::pair{&Term_Peak_256, 4}
                                                               : std::pair{&Term_Peak_128, 2};
  constexpr int64_t passes = 1 << 22;
  const double t = bench::seconds_per_call([&] { benchmark::DoNotOptimize(peak(passes)); });
  const double per_term = t / (static_cast<double>(passes) * 6 * width);  // six vectors a pass
  return per_term * static_cast<double>(r.rows) * r.np * (r.np + 1) / 2.0;
}

void Integrated_Job_Cycle(benchmark::State& state, const std::string& code) {
  const fs::path home = fs::current_path();
  const Run_Folder run("integrated_cycle_bench_" + code);
  const fs::path& folder = run.path();
  if (code == "thpp") {
    const fs::path from = fs::path(MORVELAN_TESTDATA_DIR) / "bench-jobs" / "thpp";
    if (!fs::exists(from / "thpp.pcr")) {
      state.SkipWithError(("no " + (from / "thpp.pcr").string()).c_str());
      return;
    }
    for (const char* f : {"thpp.pcr", "thpp.int"}) fs::copy_file(from / f, folder / f);
    fs::permissions(folder / "thpp.pcr", fs::perms::owner_write, fs::perm_options::add);
  } else {
    Write_Synthetic_Job(folder);
  }
  if (!Enter_And_Read(state, folder, home, code)) return;
  const int32_t threads = omp_get_max_threads();
  int32_t cycle = 1;
  damping_memory.assign(static_cast<size_t>(std::max(RUN_ARRAYS.N_Refined, 1)), 0.0f);
  std::vector<Cycle_Laps> sweep;
  std::vector<int32_t> counts = Thread_Counts(threads);
  std::vector<Cycle_Laps> whole;
  Derivative_Block block;
  Engine_Rows rows;
  try {
    if (code != "thpp") Simulate_Observations(RUN_ARRAYS.N_Refined);
    Engine_Cycle(cycle++);
    sweep = Measure_Cycles(counts, false, cycle);
    whole = Measure_Cycles({1, threads}, true, cycle);
    omp_set_num_threads(threads);
    rows = Copy_Engine_Rows(cycle);
    block = Weighted_Block(rows);
    for (auto _ : state) Engine_Cycle(cycle++);
  } catch (const rt::Stop& s) {
    Skip_For_Stop(state, home, threads, s);
    return;
  }
  const double t_bound = Rank_K_Bound(block);
  const double t_kernel = Engine_Kernel_Seconds(rows);
  const double t_peak = Kernel_Peak_Seconds(rows);
  const double slowdown = Private_Work_Slowdown(threads);
  rt::close_all_units();
  fs::current_path(home);
  const Cycle_Laps& one = sweep.front();
  const Cycle_Laps& all = sweep.back();
  state.counters["parameters"] = RUN_ARRAYS.N_Refined;
  state.counters["threads"] = threads;
  if (t_bound > 0.0) {
    Report_Bound(state, block.rows, t_bound, one.total(), all.total(), threads, slowdown, Bound_Goals{1.5, 0.0, 0.0});
    state.counters["normal_rows_ms_1_thread"] = 1e3 * t_kernel;
    state.counters["ratio_normal_rows_bound_1_thread"] = t_kernel / t_bound;
    state.counters["normal_rows_peak_ms_1_thread"] = 1e3 * t_peak;
    state.counters["ratio_normal_rows_peak_bound_1_thread"] = t_peak / t_bound;
  }
  for (size_t k = 0; k < counts.size(); ++k) {
    const std::string at = "_" + std::to_string(counts[k]) + "t";
    state.counters["cycle_ms" + at] = 1e3 * sweep[k].total();
    if (k > 0) state.counters["speedup" + at] = one.total() / sweep[k].total();
  }
  state.counters["speedup"] = one.total() / all.total();
  state.counters["private_work_slowdown_all_threads"] = slowdown;
  state.counters["speedup_ceiling_all_threads"] = threads / slowdown;
  state.counters["speedup_whole_team"] = whole.front().total() / whole.back().total();
  for (const auto& [name, laps] : {std::pair{"1_thread", one}, std::pair{"all_threads", all}}) {
    state.counters[std::string("intensities_ms_") + name] = 1e3 * laps.intensities;
    state.counters[std::string("chi2_ms_") + name] = 1e3 * laps.chi2;
    state.counters[std::string("solution_ms_") + name] = 1e3 * laps.solution;
    state.counters[std::string("end_of_cycle_ms_") + name] = 1e3 * laps.end;
  }
}

BENCHMARK_CAPTURE(Integrated_Job_Cycle, thpp_3089_reflections_149_parameters, std::string("thpp"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(Integrated_Job_Cycle, Synthetic_50k_reflections_298_parameters, std::string("mono"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
