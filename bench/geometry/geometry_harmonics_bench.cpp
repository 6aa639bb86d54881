// Each benchmark times ours and a reference on the same inputs and reports
// ratio = (our time) / (reference time); the iteration time is ours.
//   Diagonalize_Sym3 vs LAPACK ssyev on 3x3 symmetric matrices;
//   Real_Harmonic_Vector vs std::sph_legendre times cos(m phi) (l <= 10);
//   Spherical_Bessel_Values vs std::sph_bessel for every order 0..L.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "crystlib/geometry/zorl_geometry_3d.h"
#include "crystlib/geometry/zorl_spherical_harmonics.h"
#include "crystlib/math/tests/lapack_reference.h"

namespace {

using clock_type = std::chrono::steady_clock;

// A template rather than std::function lets the compiler inline the timed body, which matters for
// work as short as this.
template <class F>
double seconds(F&& f) {
  const auto t0 = clock_type::now();
  f();
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

// One evaluation is too short to time against the cost of reading the clock, so each iteration
// handles 1000 inputs: a reported 1 ms means 1 us per input.
constexpr int batch = 1000;

// Three independent normal deviates, scaled to length 1, give directions spread evenly over the
// sphere; uniform coordinates would crowd towards the corners of a cube.
std::vector<zorl::RealVec3> random_directions() {
  std::mt19937 gen(7);
  std::normal_distribution<float> g;
  std::vector<zorl::RealVec3> v(batch);
  for (auto& d : v) {
    d = zorl::RealVec3{{g(gen), g(gen), g(gen)}};
    const float r = std::sqrt(d(1) * d(1) + d(2) * d(2) + d(3) * d(3));
    for (int i = 1; i <= 3; ++i) d(i) /= r;
  }
  return v;
}

void BM_Diagonalize_Sym3_vs_ssyev(benchmark::State& state) {
  std::mt19937 gen(42);
  std::uniform_real_distribution<float> u(-1, 1);
  // Six numbers are drawn for each matrix, for i >= j, and mirrored, so every matrix is exactly
  // symmetric.
  std::vector<zorl::RealMat3> mats(batch);
  for (auto& m : mats)
    for (int j = 1; j <= 3; ++j)
      for (int i = j; i <= 3; ++i) m(i, j) = m(j, i) = u(gen);
  zorl::RealVec3 w{};
  zorl::RealMat3 v{};
  int n = 3, lwork = 64, info = 0;
  std::vector<float> work(lwork), a(9), lw(3);
  double ours = 0, ref = 0;
  for (auto _ : state) {
    const double t = seconds([&] {
      for (const auto& m : mats) {
        zorl::Diagonalize_Sym3(m, w, v);
        benchmark::DoNotOptimize(w);
      }
    });
    ours += t;
    state.SetIterationTime(t);
    ref += seconds([&] {
      for (const auto& m : mats) {
        // ssyev replaces its input with the eigenvectors, so each matrix is copied first, within
        // the reference time. The storage order of m does not matter because m is symmetric.
        std::copy(m.begin(), m.end(), a.begin());
        // The two trailing ones are the lengths of the character arguments, which Fortran
        // compilers pass as hidden values at the end.
        ssyev_("V", "U", &n, a.data(), &n, lw.data(), work.data(), &lwork, &info, 1, 1);
        benchmark::DoNotOptimize(lw.data());
      }
    });
  }
  state.counters["ratio"] = ours / ref;
}

void BM_Real_Harmonic_Vector_vs_sph_legendre(benchmark::State& state) {
  const auto dirs = random_directions();
  // The orders 2, 6 and 10 give m = 1, 3 and 5, so m is never zero and the sqrt(2) cos(m phi) form
  // of the reference applies.
  const int l = static_cast<int>(state.range(0)), m = l / 2;
  double ours = 0, ref = 0;
  for (auto _ : state) {
    const double t = seconds([&] {
      for (const auto& d : dirs) benchmark::DoNotOptimize(zorl::Real_Harmonic_Vector(l, m, 1, d));
    });
    ours += t;
    state.SetIterationTime(t);
    ref += seconds([&] {
      for (const auto& d : dirs) {
        // acos(d(3)) is the polar angle only because the directions have unit length. Finding both
        // angles is part of the reference time.
        const double theta = std::acos(d(3)), phi = std::atan2(d(2), d(1));
        benchmark::DoNotOptimize(std::sph_legendre(l, m, theta) * std::sqrt(2.0) * std::cos(m * phi));
      }
    });
  }
  state.counters["ratio"] = ours / ref;
}

void BM_Spherical_Bessel_Values_vs_sph_bessel(benchmark::State& state) {
  const int L = static_cast<int>(state.range(0));
  std::vector<double> xs(batch), j, dj, jr(L + 1);
  // Starting from i + 1 keeps x = 0 out of the inputs.
  for (int i = 0; i < batch; ++i) xs[i] = 0.02 * (i + 1);  // 0.02 .. 20: both recurrences
  int lmax = 0;
  double ours = 0, ref = 0;
  for (auto _ : state) {
    const double t = seconds([&] {
      for (double x : xs) {
        zorl::Spherical_Bessel_Values(L, x, lmax, j, dj);
        benchmark::DoNotOptimize(j.data());
      }
    });
    ours += t;
    state.SetIterationTime(t);
    ref += seconds([&] {
      for (double x : xs) {
        // The reference computes each order on its own: L = 12 takes 13 calls for each x, against
        // one call of ours.
        for (int l = 0; l <= L; ++l) jr[l] = std::sph_bessel(l, x);
        benchmark::DoNotOptimize(jr.data());
      }
    });
  }
  state.counters["ratio"] = ours / ref;
}

}  // namespace

BENCHMARK(BM_Diagonalize_Sym3_vs_ssyev)->UseManualTime();
BENCHMARK(BM_Real_Harmonic_Vector_vs_sph_legendre)->Arg(2)->Arg(6)->Arg(10)->UseManualTime();
BENCHMARK(BM_Spherical_Bessel_Values_vs_sph_bessel)->Arg(2)->Arg(6)->Arg(12)->UseManualTime();

BENCHMARK_MAIN();
