// The inversion of the normal matrix (row scaling, partial pivoting, the
// solution and the condition number with it) for 48 to 298 parameters: on
// one thread and on the whole team, against OpenBLAS's LU inversion of the
// same matrix in the same single precision (sgetrf and sgetri) on one
// thread and on all, the faster of the two the bound (at these sizes the
// start of its threads can cost more than they save). Every time is the
// call's alone: each side's copy of its input matrix, which every call needs
// as the inversion overwrites it, is timed apart and taken off.
// Counters: "ms_1_thread" and "ms_all_threads", "speedup" (one thread over
// the team), "team_chosen" (the threads Invert_Normal_Matrix takes at this
// size on the machine as it is) and "ms_chosen" (its time on them);
// "openblas_ms_1_thread", "openblas_ms_all_threads" and "bound_ms" (the
// faster); the headline "ratio_bound" (the engine's chosen time over the
// bound; goal "goal_ratio_bound", 1.5), with "ratio_bound_1_thread" and
// "ratio_bound_all_threads" (each of the engine's over the bound), and
// "ratio_chosen_over_1_thread" (goal "goal_ratio_chosen_over_1_thread", 1:
// the team, where it is chosen, never slower than one thread). Beside them,
// for the record, OpenBLAS's double-precision inversion on one thread
// ("openblas_double_ms_1_thread"), the bound this benchmark used before.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <type_traits>
#include <vector>

#include "bench/bench_timing.h"
#include "engine/refinement/normal_equations.h"
#include "runtime/array.h"

extern "C" {
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work, const int* lwork, int* info);
void sgetrf_(const int* m, const int* n, float* a, const int* lda, int* ipiv, int* info);
void sgetri_(const int* n, float* a, const int* lda, const int* ipiv, float* work, const int* lwork, int* info);
void openblas_set_num_threads(int);
}

namespace {

using namespace brovenix;

// A symmetric positive definite matrix (M M^T + n I) with rows and columns
// scaled over six orders, as refined parameters of different kinds give.
std::vector<double> Normal_Matrix(int n) {
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> u(-1.0, 1.0), exponent(-3.0, 3.0);
  std::vector<double> m(static_cast<size_t>(n) * n), a(static_cast<size_t>(n) * n), scale(static_cast<size_t>(n));
  for (auto& x : m) x = u(gen);
  for (auto& x : scale) x = std::pow(10.0, exponent(gen));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = i == j ? n : 0.0;
      for (int k = 0; k < n; ++k) s += m[static_cast<size_t>(i + k * n)] * m[static_cast<size_t>(j + k * n)];
      a[static_cast<size_t>(i + j * n)] = s * scale[static_cast<size_t>(i)] * scale[static_cast<size_t>(j)];
    }
  return a;
}

void Inversion(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  const std::vector<double> m = Normal_Matrix(n);
  rt::Array<float, 2> a0;
  rt::Array<float> b0;
  a0.allocate({1, n}, {1, n});
  b0.allocate({1, n});
  for (int32_t j = 1; j <= n; ++j) {
    b0(j) = std::cos(static_cast<float>(j));
    for (int32_t i = 1; i <= n; ++i) a0(i, j) = static_cast<float>(m[static_cast<size_t>(i - 1 + (j - 1) * n)]);
  }
  rt::Array<float, 2> a;
  rt::Array<float> b;
  float condition = 0.0f;
  auto ours = [&](int32_t threads) {
    return bench::seconds_per_call([&] {
      a = a0;
      b = b0;
      if (!Invert_Normal_Matrix_On_Team(a, b, n, condition, threads)) state.SkipWithError("singular");
      benchmark::DoNotOptimize(&a(1, 1));
    });
  };
  const int32_t threads = omp_get_max_threads();
  const double copies = bench::seconds_per_call([&] {
    a = a0;
    b = b0;
    benchmark::DoNotOptimize(&a(1, 1));
  });
  const double one = ours(1) - copies, all = ours(threads) - copies;
  std::vector<int> pivots(static_cast<size_t>(n));
  const int lwork = 64 * n;
  // OpenBLAS's LU inversion of `m0` (double or single) on `team` threads,
  // less the copy of its input that every call makes
  auto openblas_inversion = [&](const auto& m0, auto getrf, auto getri, int32_t team) {
    auto lu = m0;
    std::remove_cvref_t<decltype(m0)> work(static_cast<size_t>(lwork));
    const double copies = bench::seconds_per_call([&] {
      lu = m0;
      benchmark::DoNotOptimize(lu.data());
    });
    openblas_set_num_threads(team);
    return bench::seconds_per_call([&] {
      lu = m0;
      int info = 0;
      getrf(&n, &n, lu.data(), &n, pivots.data(), &info);
      getri(&n, lu.data(), &n, pivots.data(), work.data(), &lwork, &info);
      benchmark::DoNotOptimize(lu.data());
    }) - copies;
  };
  const double openblas_double_one = openblas_inversion(m, dgetrf_, dgetri_, 1);
  // the bound in the engine's own precision
  const std::vector<float> m_single(m.begin(), m.end());
  auto openblas = [&](int32_t team) { return openblas_inversion(m_single, sgetrf_, sgetri_, team); };
  const double openblas_one = openblas(1), openblas_all = openblas(threads);
  const double bound = std::min(openblas_one, openblas_all);
  // the team Invert_Normal_Matrix takes now (the processors free, the work)
  const int32_t team_chosen = Inversion_Team(n);
  const bool team = team_chosen > 1;
  const double chosen = !team ? one : team_chosen == threads ? all : ours(team_chosen) - copies;
  for (auto _ : state) {
    a = a0;
    b = b0;
    benchmark::DoNotOptimize(Invert_Normal_Matrix(a, b, n, condition));
  }
  state.counters["ms_1_thread"] = 1e3 * one;
  state.counters["ms_all_threads"] = 1e3 * all;
  state.counters["speedup"] = one / all;
  state.counters["team_chosen"] = team_chosen;
  state.counters["ms_chosen"] = 1e3 * chosen;
  state.counters["openblas_ms_1_thread"] = 1e3 * openblas_one;
  state.counters["openblas_ms_all_threads"] = 1e3 * openblas_all;
  state.counters["bound_ms"] = 1e3 * bound;
  state.counters["ratio_bound"] = chosen / bound;
  state.counters["ratio_bound_1_thread"] = one / bound;
  state.counters["ratio_bound_all_threads"] = all / bound;
  state.counters["goal_ratio_bound"] = 1.5;
  state.counters["ratio_chosen_over_1_thread"] = chosen / one;
  state.counters["goal_ratio_chosen_over_1_thread"] = 1.0;
  state.counters["openblas_double_ms_1_thread"] = 1e3 * openblas_double_one;
  state.counters["threads"] = threads;
}
BENCHMARK(Inversion)->Arg(48)->Arg(64)->Arg(96)->Arg(128)->Arg(149)->Arg(200)->Arg(298)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
