// The Fourier filter of the background against FFTW, its identity window and
// its capacity stop.
#include "engine/refinement/background_filter.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/refinement/tests/refinement_test_support.h"
#include "engine/run/point_arrays.h"
#include "runtime/stop.h"

namespace brovenix::testing {
namespace {

using Filter_Test = Refinement_Test;

// The filter's half series by FFTW: real transform of the first L = m/2
// elements, the window of weights, the inverse scaled by 1/(2L).
std::vector<double> Reference(const std::vector<float>& y, int n, float w) {
  // m is the smallest power of two that reaches n + 2w, so with n = 2 np the half length L = m/2
  // covers the np points and about w zeros behind them. For np = 300 and w = 20 the sum is 640, m
  // is 1024 and L is 512.
  int m = 2;
  while (m < static_cast<int>(static_cast<float>(n) + 2.0f * w)) m *= 2;
  const int L = m / 2;
  std::vector<float> in(static_cast<size_t>(L), 0.0f), out(static_cast<size_t>(L));
  for (int k = 0; k < L && k < n; ++k) in[static_cast<size_t>(k)] = y[static_cast<size_t>(k)];
  std::vector<fftwf_complex> spec(static_cast<size_t>(L / 2 + 1));
  fftwf_plan fwd = fftwf_plan_dft_r2c_1d(L, in.data(), spec.data(), FFTW_ESTIMATE);
  fftwf_execute(fwd);
  fftwf_destroy_plan(fwd);
  // The weight falls as j grows, so once it is negligible the later harmonics are zeroed outright.
  // With w = 20 and m = 1024 it is 0.0078 at j = 51 and zero from 52. The loop starts at 1, which
  // leaves the mean term alone.
  bool cut = false;
  for (int j = 1; j < L / 2; ++j) {
    float f = 0.0f;
    if (!cut) {
      f = std::max(0.0f, 1.0f - (w / m) * (w / m) * static_cast<float>(j * j));
      if (f / static_cast<float>(L) <= 1.0e-8f) cut = true;
    }
    spec[static_cast<size_t>(j)][0] *= f;
    spec[static_cast<size_t>(j)][1] *= f;
  }
  // The last harmonic takes its own weight, 1 - w^2/4: 1 at w = 0, 0.4375 at 1.5 and 0 from 2
  // upwards, a range the windows of the test cover.
  const float nyquist = std::max(0.0f, 1.0f - 0.25f * w * w);
  spec[static_cast<size_t>(L / 2)][0] *= nyquist;
  spec[static_cast<size_t>(L / 2)][1] *= nyquist;
  fftwf_plan inv = fftwf_plan_dft_c2r_1d(L, spec.data(), out.data(), FFTW_ESTIMATE);
  fftwf_execute(inv);
  fftwf_destroy_plan(inv);
  std::vector<double> half(static_cast<size_t>(L));
  // FFTW does not normalise: forward and inverse together multiply by L. Dividing by 2L undoes
  // that and leaves half of the smoothed series.
  for (int k = 0; k < L; ++k) half[static_cast<size_t>(k)] = out[static_cast<size_t>(k)] / (2.0 * L);
  return half;
}

TEST_F(Filter_Test, AgreesWithFftw) {
  std::mt19937 gen(47);
  std::normal_distribution<float> noise(0.0f, 5.0f);
  for (int np : {7, 300, 1000}) {
    for (float w : {0.0f, 1.5f, 2.0f, 20.0f, 150.0f}) {
      SCOPED_TRACE(::testing::Message() << np << " points, window " << w);
      // m stays below twice n + 2w, that is below 4 (np + w), so this capacity is enough for each
      // case here.
      const int size = 4 * (np + static_cast<int>(std::lround(w)));
      std::vector<float> y(static_cast<size_t>(size), 0.0f);
      for (int k = 0; k < np; ++k) y[static_cast<size_t>(k)] = 100.0f * std::sin(0.01f * k) + noise(gen);
      // The reference has to be taken before the filter overwrites y in place.
      const auto ref = Reference(y, 2 * np, w);
      const auto input = y;
      FOURIER_FILTER(y, 2 * np, w, size);
      for (size_t k = 0; k < ref.size(); ++k) ASSERT_NEAR(y[k], ref[k], 2.0e-3) << k;
      if (w == 0.0f) {  // every weight 1: half of the input itself
        for (int k = 0; k < np; ++k) ASSERT_NEAR(2.0f * y[static_cast<size_t>(k)], input[static_cast<size_t>(k)], 2.0e-3f);
      }
    }
  }
}

TEST_F(Filter_Test, TooManyPointsStops) {
  std::vector<float> y(64, 1.0f);
  EXPECT_THROW(FOURIER_FILTER(y, 40, 20.0f, 64), rt::Stop);  // m = 128 > 64
  EXPECT_NE(Lines(Log_Unit, "job.log").back().find("=> Too many points for Fourier filtering!"), std::string::npos);
}

}  // namespace
}  // namespace brovenix::testing

namespace brovenix::testing {
namespace {

TEST_F(Filter_Test, WholeWindowMovesTheResidualIntoTheBackgroundOutsideExcludedRegions) {
  constexpr int32_t np = 20;
  auto& s = PATTERN_SETTINGS;
  auto& pt = POINT_ARRAYS;
  pt.reset();
  for (auto* a : {&pt.TXV, &pt.Y, &pt.YC, &pt.BK}) a->allocate(np, 1);
  s.NPTS(1) = np;
  s.Thmin(1) = 10.0f;
  s.Step(1) = 1.0f;
  s.CONSTANT_STEP(1) = 1;
  s.Fourier_Window(1) = 0.0f;
  s.Nex(1) = 1;
  s.LowT(1, 1) = 14.0f;
  s.HighT(1, 1) = 16.0f;  // points 5 .. 7
  for (int32_t i = 1; i <= np; ++i) {
    pt.TXV(i, 1) = 10.0f + static_cast<float>(i - 1);
    pt.Y(i, 1) = 100.0f + 3.0f * static_cast<float>(i);
    pt.YC(i, 1) = 30.0f;
    pt.BK(i, 1) = 50.0f;
  }
  // At point 1, Y = 103, YC = 30 and BK = 50 leave a residual of 23, so the background there
  // becomes 73, while points 5 to 7 keep 50.
  FOURIER_FILTER_BKG(1, 4 * np);
  for (int32_t i = 1; i <= np; ++i) {
    const bool excluded = i >= 5 && i <= 7;
    EXPECT_NEAR(pt.BK(i, 1), excluded ? 50.0f : pt.Y(i, 1) - 30.0f, 1.0e-3f) << i;
  }
  pt.reset();
}

}  // namespace
}  // namespace brovenix::testing
