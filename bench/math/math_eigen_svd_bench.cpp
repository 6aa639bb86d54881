// Diagonalize_SYMM against LAPACK ssyev and SVDcmp_dp against LAPACK dgesvd
// on the same random matrices. Each benchmark times both and reports
// ratio = (our time) / (LAPACK time); the iteration time is ours.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

#include "crystlib/math/tests/lapack_reference.h"
#include "crystlib/math/zorl_math_general.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Numbers are drawn as double and then narrowed, and the generator is seeded anew on each call, so
// for a given n the float matrix is the rounded double one. Each draw fills a pair of mirrored
// elements.
template <class Real>
std::vector<Real> random_symmetric(int n) {
  std::mt19937 gen(42);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<Real> a(static_cast<size_t>(n) * n);
  for (int j = 0; j < n; ++j)
    for (int i = j; i < n; ++i) a[j * n + i] = a[i * n + j] = static_cast<Real>(u(gen));
  return a;
}

template <class F>
double seconds(F&& f) {
  const auto t0 = clock_type::now();
  f();
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

void BM_Diagonalize_SYMM_vs_ssyev(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  const auto a = random_symmetric<float>(n);
  std::vector<float> w(n), v(static_cast<size_t>(n) * n), ref(a.size()), lw(n);
  int lwork = 64 * n, info = 0;
  std::vector<float> work(lwork);
  double ours = 0, lapack = 0;
  for (auto _ : state) {
    const double t = seconds([&] {
      // The input is a const view, so a can be passed on every iteration without being restored.
      zorl::Diagonalize_SYMM(zorl::Matrix_View<const float>::column_major(a.data(), n, n), n, w,
                             zorl::Matrix_View<float>::column_major(v.data(), n, n));
    });
    ours += t;
    state.SetIterationTime(t);
    // ssyev overwrites ref with the eigenvectors. The refill stands outside the timed call, so
    // only the solver is measured.
    ref = a;
    lapack += seconds([&] { ssyev_("V", "L", &n, ref.data(), &n, lw.data(), work.data(), &lwork, &info, 1, 1); });
    benchmark::DoNotOptimize(w.data());
    benchmark::DoNotOptimize(lw.data());
  }
  state.counters["ratio"] = ours / lapack;
}

void BM_SVDcmp_dp_vs_dgesvd(benchmark::State& state) {
  int n = static_cast<int>(state.range(0)), m = n;
  const auto a = random_symmetric<double>(n);
  std::vector<double> u(a.size()), w(n), v(static_cast<size_t>(n) * n), ref(a.size()), s(n), vt(a.size());
  // For n = 6 this gives 384 doubles, above the 5n = 30 that dgesvd needs for a square matrix.
  int lwork = 64 * n, info = 0, one = 1;
  std::vector<double> work(lwork);
  double ours = 0, lapack = 0;
  for (auto _ : state) {
    // SVDcmp_dp gets a writable view of u, so the input is restored before every call, outside the
    // time measured.
    u = a;
    const double t = seconds([&] {
      zorl::SVDcmp_dp(zorl::Matrix_View<double>::column_major(u.data(), m, n), w,
                      zorl::Matrix_View<double>::column_major(v.data(), n, n));
    });
    ours += t;
    state.SetIterationTime(t);
    ref = a;
    lapack += seconds([&] {
      // "O" puts the left singular vectors into ref, so no array is given for U, only a valid
      // leading dimension of 1. "A" returns all n rows of the transposed V in vt.
      dgesvd_("O", "A", &m, &n, ref.data(), &m, s.data(), nullptr, &one, vt.data(), &n, work.data(), &lwork, &info,
              1, 1);
    });
    // These keep the compiler from dropping results that nothing else reads.
    benchmark::DoNotOptimize(w.data());
    benchmark::DoNotOptimize(s.data());
  }
  state.counters["ratio"] = ours / lapack;
}

}  // namespace

BENCHMARK(BM_Diagonalize_SYMM_vs_ssyev)->Arg(6)->Arg(32)->Arg(128)->UseManualTime();
// The sizes run from a very small matrix, where call overhead weighs most, to one where the
// arithmetic dominates.
BENCHMARK(BM_SVDcmp_dp_vs_dgesvd)->Arg(6)->Arg(32)->Arg(128)->UseManualTime();

BENCHMARK_MAIN();
