// Each transform of ZORL_FFT timed against FFTW (single precision, one
// thread, FFTW_ESTIMATE plans: no planning time spent measuring, as a caller
// of a one-off transform would plan) on the same data; the counter
// "vs_fftw" is the ratio of our time per call to FFTW's.
#include <benchmark/benchmark.h>

#include "bench/bench_timing.h"
#include <fftw3.h>

#include <chrono>
#include <complex>
#include <random>
#include <vector>

#include "crystlib/numerics/zorl_fft.h"

namespace {

using zorl::Complex_Sp;

// The seed is fixed, so equal lengths give equal data: our transforms and FFTW start from the same
// numbers. Braces evaluate from left to right, which fixes the real part as the first draw.
std::vector<Complex_Sp> random_data(size_t n) {
  std::mt19937 gen(1);
  std::uniform_real_distribution<float> u(-1, 1);
  std::vector<Complex_Sp> v(n);
  for (auto& x : v) x = {u(gen), u(gen)};
  return v;
}

using bench::seconds_per_call;

double fftw_seconds(int rank, const int* n_rowmajor, int sign) {
  size_t total = 1;
  // The length is the product of the dimensions: 32 x 32 x 32 gives 32768 elements.
  for (int d = 0; d < rank; ++d) total *= n_rowmajor[d];
  std::vector<Complex_Sp> data = random_data(total);
  // fftwf_complex is two floats, real part first, so this cast relies on Complex_Sp having the
  // same layout.
  auto* p = reinterpret_cast<fftwf_complex*>(data.data());
  // Passing p twice plans an in-place transform. The plan is bound to this storage, so data must
  // not be resized before the plan is destroyed.
  fftwf_plan plan = fftwf_plan_dft(rank, n_rowmajor, p, p, sign, FFTW_ESTIMATE);
  // Some FFTW planning modes overwrite the arrays; filling data after planning keeps the input
  // right whichever flag is used.
  std::vector<Complex_Sp> fresh = random_data(total);
  std::copy(fresh.begin(), fresh.end(), data.begin());
  const double t = seconds_per_call([&] { fftwf_execute(plan); });
  fftwf_destroy_plan(plan);
  return t;
}

template <class F>
void run(benchmark::State& state, double fftw, F&& ours) {
  // The loop gives the library its own time per iteration. The ratio comes from a second
  // measurement with seconds_per_call, so both sides are timed the same way: 3 ms against 2 ms
  // gives 1.5.
  for (auto _ : state) ours();
  state.counters["vs_fftw"] = seconds_per_call(ours) / fftw;
}

void BM_Hfft(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  rt::Array<Complex_Sp, 3> grid(n, n, n);
  const auto data = random_data(grid.size());
  std::copy(data.begin(), data.end(), grid.begin());
  // All three dimensions are equal, so it makes no difference that FFTW counts them in row-major
  // order.
  const int dims[3] = {n, n, n};
  const double fftw = fftw_seconds(3, dims, FFTW_FORWARD);
  int32_t status = 0;
  run(state, fftw, [&] { zorl::HFFT(grid, -1, status); });
}
BENCHMARK(BM_Hfft)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

void BM_Split_Radix(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto data = random_data(n);
  const double fftw = fftw_seconds(1, &n, FFTW_FORWARD);
  run(state, fftw, [&] { zorl::Fft_Split_Radix_Inplace(zorl::Complex_View::of(data)); });
}
// Powers of two only: 1024, 65536 and 1048576 points.
BENCHMARK(BM_Split_Radix)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void BM_Mixed_Radix(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto data = random_data(n);
  const double fftw = fftw_seconds(1, &n, FFTW_FORWARD);
  run(state, fftw, [&] { zorl::Fft_Mixed_Radix(zorl::Complex_View::of(data), n, n, n, false); });
}
// The lengths cover different factorizations: 720 = 2^4 * 3^2 * 5, 1000 = 2^3 * 5^3, 2310 = 2 * 3
// * 5 * 7 * 11, powers of two, and the primes 65537 and 999983, which cannot be split into smaller
// factors.
BENCHMARK(BM_Mixed_Radix)
    ->Arg(720)
    ->Arg(1000)
    ->Arg(2310)
    ->Arg(4096)
    ->Arg(65536)
    ->Arg(1 << 20)
    ->Arg(65537)
    ->Arg(999983)
    ->Unit(benchmark::kMicrosecond);

void BM_Fft_Array_Rank3(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  rt::Array<Complex_Sp, 3> a(n, n, n);
  const auto data = random_data(a.size());
  std::copy(data.begin(), data.end(), a.begin());
  const int dims[3] = {n, n, n};
  const double fftw = fftw_seconds(3, dims, FFTW_FORWARD);
  // The transform hands back its result, and DoNotOptimize keeps that result from being discarded
  // as unused.
  run(state, fftw, [&] { benchmark::DoNotOptimize(zorl::Fft_Array_Rank3(a)); });
}
// 60 = 2^2 * 3 * 5 has mixed factors, while the nearby 64 is a power of two, so the two cases
// differ little in size but much in factorization.
BENCHMARK(BM_Fft_Array_Rank3)->Arg(60)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
