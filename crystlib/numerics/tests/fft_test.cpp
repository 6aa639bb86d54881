// Every transform of ZORL_FFT against FFTW (single precision) with the
// scaling and sign conventions of each routine, plus the edge cases of their
// interfaces.
#include <fftw3.h>
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "crystlib/numerics/zorl_fft.h"
#include "crystlib/numerics/zorl_fft_internal.h"

namespace {

using namespace zorl;
using cvec = std::vector<Complex_Sp>;

cvec random_data(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  cvec v(n);
  for (auto& x : v) x = {u(gen), u(gen)};
  return v;
}

// FFTW of a column-major array with the given extents (first fastest), along
// the listed 0-based axes; sign -1 is exp(-i...), +1 exp(+i...). Unscaled.
cvec fftw_reference(const cvec& in, const std::vector<int>& extents, const std::vector<int>& axes, int sign) {
  cvec out = in;
  for (int axis : axes) {
    int before = 1, after = 1;
    for (int d = 0; d < axis; ++d) before *= extents[d];
    for (int d = axis + 1; d < static_cast<int>(extents.size()); ++d) after *= extents[d];
    const int n = extents[axis];
    // howmany = before lines per block, repeated for each of the "after" blocks.
    fftwf_iodim dim{n, before, before};
    fftwf_iodim loops[2] = {{before, 1, 1}, {after, n * before, n * before}};
    auto* data = reinterpret_cast<fftwf_complex*>(out.data());
    fftwf_plan plan = fftwf_plan_guru_dft(1, &dim, 2, loops, data, data, sign < 0 ? FFTW_FORWARD : FFTW_BACKWARD,
                                          FFTW_ESTIMATE);
    fftwf_execute(plan);
    fftwf_destroy_plan(plan);
  }
  return out;
}

double relative_error(const cvec& got, const cvec& expected) {
  double num = 0, den = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    num += std::norm(std::complex<double>(got[i]) - std::complex<double>(expected[i]));
    den += std::norm(std::complex<double>(expected[i]));
  }
  return std::sqrt(num / std::max(den, 1e-300));
}

cvec scaled(cvec v, float s) {
  for (auto& x : v) x *= s;
  return v;
}

// ------------------------------------------------------------------- HFFT

TEST(Hfft, AgainstFftw) {
  const std::vector<std::vector<int>> shapes = {{8, 8, 8},    {16, 32, 8},  {8, 8, 128},  {32, 32, 8},
                                                {64, 64, 64}, {16, 16, 16}, {128, 8, 16}, {64, 128, 32}};
  for (const auto& e : shapes) {
    SCOPED_TRACE(testing::Message() << e[0] << "x" << e[1] << "x" << e[2]);
    const size_t n = size_t(e[0]) * e[1] * e[2];
    const cvec x = random_data(n, 7);
    for (int direction : {+1, -1}) {
      rt::Array<Complex_Sp, 3> grid(e[0], e[1], e[2]);
      std::copy(x.begin(), x.end(), grid.begin());
      int32_t status = 9;
      HFFT(grid, direction, status);
      EXPECT_EQ(status, 0);
      cvec expected = fftw_reference(x, e, {0, 1, 2}, direction);
      if (direction < 0) expected = scaled(expected, 1.0f / n);
      EXPECT_LT(relative_error(cvec(grid.begin(), grid.end()), expected), 2e-6) << "direction " << direction;
    }
  }
}

TEST(Hfft, RoundTripsImpulsesAndDirectionZero) {
  rt::Array<Complex_Sp, 3> grid(16, 8, 32);
  const cvec x = random_data(grid.size(), 3);
  std::copy(x.begin(), x.end(), grid.begin());
  int32_t status = 9;
  HFFT(grid, 0, status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(std::equal(x.begin(), x.end(), grid.begin()));
  HFFT(grid, +1, status);
  HFFT(grid, -1, status);
  EXPECT_LT(relative_error(cvec(grid.begin(), grid.end()), x), 1e-6);
  HFFT(grid, -1, status);
  HFFT(grid, +1, status);
  EXPECT_LT(relative_error(cvec(grid.begin(), grid.end()), x), 1e-6);

  // A 1 at (1, 0, 0) gives exp(+2 pi i p1/n1) (+1) and exp(-2 pi i p1/n1)/N (-1).
  for (int direction : {+1, -1}) {
    grid = Complex_Sp(0, 0);
    grid(2, 1, 1) = 1.0f;
    HFFT(grid, direction, status);
    const float nn = static_cast<float>(grid.size());
    for (int p3 = 1; p3 <= 32; p3 += 7)
      for (int p2 = 1; p2 <= 8; p2 += 3)
        for (int p1 = 1; p1 <= 16; ++p1) {
          const double ang = direction * 2.0 * M_PI * (p1 - 1) / 16.0;
          const Complex_Sp want = Complex_Sp(std::cos(ang), std::sin(ang)) / (direction > 0 ? 1.0f : nn);
          EXPECT_NEAR(std::abs(grid(p1, p2, p3) - want), 0.0f, 2e-6f * std::abs(want));
        }
  }
}

TEST(Hfft, RefusedExtentsLeaveTheGridUnchanged) {
  cvec buffer(64, Complex_Sp(1, 2));
  const int bad[][3] = {{4, 8, 8}, {8, 12, 8}, {8, 8, 0}, {1 << 21, 8, 8}, {8, 8, -8}};
  for (const auto& b : bad) {
    Complex_Grid3 g;
    g.base = buffer.data();
    g.n[0] = b[0];
    g.n[1] = b[1];
    g.n[2] = b[2];
    g.stride[0] = 0;  // never read: the extents are checked first
    g.stride[1] = 0;
    g.stride[2] = 0;
    int32_t status = 0;
    HFFT(g, -1, status);
    EXPECT_EQ(status, 1) << b[0] << " " << b[1] << " " << b[2];
  }
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](Complex_Sp c) { return c == Complex_Sp(1, 2); }));
  // A direction other than -1, 0, +1 is refused the same way.
  rt::Array<Complex_Sp, 3> grid(8, 8, 8);
  grid = Complex_Sp(3, 4);
  int32_t status = 0;
  HFFT(grid, 2, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(grid(5, 5, 5), Complex_Sp(3, 4));
  // A long first dimension (2^15; 2^20 would take a gigabyte here).
  rt::Array<Complex_Sp, 3> line(1 << 15, 8, 8);
  line(1, 1, 1) = 1.0f;
  HFFT(line, +1, status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(std::abs(line(12345, 3, 7) - Complex_Sp(1, 0)), 0.0f, 1e-6f);
}

TEST(Hfft, StridedSectionAndThreadCount) {
  // The grid is every other element of the first dimension and every other
  // plane of a larger array; the elements in between stay as they are.
  const int n1 = 16, n2 = 8, n3 = 32;
  cvec big(size_t(2 * n1) * n2 * (2 * n3), Complex_Sp(-7, 7));
  const cvec x = random_data(size_t(n1) * n2 * n3, 11);
  Complex_Grid3 g;
  g.base = big.data();
  g.n[0] = n1;
  g.n[1] = n2;
  g.n[2] = n3;
  g.stride[0] = 2;
  g.stride[1] = 2 * n1;
  g.stride[2] = 2 * 2 * n1 * n2;
  for (int k = 0; k < n3; ++k)
    for (int j = 0; j < n2; ++j)
      for (int i = 0; i < n1; ++i) big[i * 2 + j * g.stride[1] + k * g.stride[2]] = x[i + n1 * (j + n2 * k)];
  int32_t status = 9;
  HFFT(g, -1, status);
  rt::Array<Complex_Sp, 3> contiguous(n1, n2, n3);
  std::copy(x.begin(), x.end(), contiguous.begin());
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  HFFT(contiguous, -1, status);
  omp_set_num_threads(threads);
  size_t untouched = 0;
  for (int k = 0; k < 2 * n3; ++k)
    for (int j = 0; j < n2; ++j)
      for (int i = 0; i < 2 * n1; ++i) {
        const Complex_Sp v = big[i + j * 2 * n1 + k * 2 * n1 * n2];
        if (i % 2 == 0 && k % 2 == 0)
          EXPECT_EQ(v, contiguous(i / 2 + 1, j + 1, k / 2 + 1));  // same bits whatever the threads
        else
          untouched += (v == Complex_Sp(-7, 7));
      }
  EXPECT_EQ(untouched, big.size() - x.size());
}

// ------------------------------------------------------------ split radix

TEST(SplitRadix, AgainstFftwForEveryPowerOfTwo) {
  for (int m = 1; m <= 20; ++m) {
    const int n = 1 << m;
    const cvec x = random_data(n, m);
    cvec fwd = x;
    Fft_Split_Radix_Inplace(Complex_View::of(fwd));
    EXPECT_LT(relative_error(fwd, fftw_reference(x, {n}, {0}, -1)), 3e-6) << n;
    cvec inv = x;
    int32_t status = 9;
    Fft_Split_Radix_Inplace(Complex_View::of(inv), "INV", &status);
    EXPECT_EQ(status, 0);
    EXPECT_LT(relative_error(inv, scaled(fftw_reference(x, {n}, {0}, +1), 1.0f / n)), 3e-6) << n;
    Fft_Split_Radix_Inplace(Complex_View::of(fwd), "INV");
    EXPECT_LT(relative_error(fwd, x), 3e-6) << n;
  }
  cvec two = {{1, 2}, {3, 5}};
  Fft_Split_Radix_Inplace(Complex_View::of(two));
  EXPECT_EQ(two[0], Complex_Sp(4, 7));
  EXPECT_EQ(two[1], Complex_Sp(-2, -3));
  Fft_Split_Radix_Inplace(Complex_View::of(two), "INV");
  EXPECT_EQ(two[0], Complex_Sp(1, 2));
  EXPECT_EQ(two[1], Complex_Sp(3, 5));
}

TEST(SplitRadix, ModeStatusStrideAndFunctionForm) {
  const cvec x = random_data(16, 5);
  const cvec forward = fftw_reference(x, {16}, {0}, -1);
  struct Case {
    const char* mode;
    bool inverse;
  } modes[] = {{"INV", true}, {"INV   ", true}, {"inv", false}, {" INV", false}, {"INVERSE", false}, {"", false}};
  for (const auto& c : modes) {
    cvec v = x;
    Fft_Split_Radix_Inplace(Complex_View::of(v), c.mode);
    const cvec expected = c.inverse ? scaled(fftw_reference(x, {16}, {0}, +1), 1.0f / 16) : forward;
    EXPECT_LT(relative_error(v, expected), 3e-6) << '"' << c.mode << '"';
  }
  for (int32_t n : {0, 1, 3, 6, 12, 1 << 21}) {
    cvec v(std::max(n, 1), Complex_Sp(2, 3));
    int32_t status = 0;
    Fft_Split_Radix_Inplace({v.data(), 1, n}, "INV", &status);
    EXPECT_EQ(status, 1) << n;
    EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](Complex_Sp c) { return c == Complex_Sp(2, 3); })) << n;
  }
  // Every second element of 16 values is a sequence of 8.
  cvec interleaved(16);
  for (int i = 0; i < 16; ++i) interleaved[i] = i % 2 == 0 ? x[i / 2] : Complex_Sp(-1, -1);
  const cvec eight(x.begin(), x.begin() + 8);
  Fft_Split_Radix_Inplace({interleaved.data(), 2, 8});
  const cvec want = fftw_reference(eight, {8}, {0}, -1);
  for (int i = 0; i < 16; ++i) {
    if (i % 2)
      EXPECT_EQ(interleaved[i], Complex_Sp(-1, -1));
    else
      EXPECT_NEAR(std::abs(interleaved[i] - want[i / 2]), 0.0f, 1e-5f);
  }
  // The function form returns what the in-place form leaves, and keeps its argument.
  cvec arg = x, inplace = x;
  const cvec result = Fft_Split_Radix(Complex_View::of(arg), "INV");
  Fft_Split_Radix_Inplace(Complex_View::of(inplace), "INV");
  EXPECT_EQ(result, inplace);
  EXPECT_EQ(arg, x);
  EXPECT_TRUE(Fft_Split_Radix({nullptr, 1, 0}).empty());
}

TEST(SplitRadix, ConvolutionOnGrid) {
  const int n = 64;
  SAMPLING_GRID_TYPE grid{n, -3.0f, 4.0f};
  const float h = (grid.X_Last - grid.X_First) / (n - 1);
  // F is 1 at grid point m + 1 only: the result is G with half-step averaging.
  const int m = n / 2;
  auto spike = [&](float x, std::span<const float>) {
    return std::abs(x - (grid.X_First + m * h)) < 0.25f * h ? 1.0f : 0.0f;
  };
  auto g = [](float x, std::span<const float> par) { return std::exp(-par[0] * x * x) + 0.1f * x; };
  const float gpar[] = {0.7f};
  const std::vector<float> out = Convolve_On_Grid(spike, {}, g, gpar, grid);
  ASSERT_EQ(out.size(), size_t(n));
  std::vector<double> want(n);
  double sum = 0;
  for (int i = 1; i <= n; ++i) {
    const double gi = g(grid.X_First + (i - 1) * h, gpar);
    const double gprev = i > 1 ? g(grid.X_First + (i - 2) * h, gpar) : 0.0;
    want[i - 1] = i == 1 ? gi : 0.5 * (gprev + gi);
    sum += want[i - 1];
  }
  for (int i = 0; i < n; ++i) EXPECT_NEAR(out[i], want[i] / (h * sum), 1e-4 * std::abs(want[i] / (h * sum)) + 1e-5);
  // Unit area for two smooth functions, for several powers of two.
  auto gauss = [](float x, std::span<const float> par) { return std::exp(-x * x / (2 * par[0] * par[0])); };
  const float w1[] = {0.4f}, w2[] = {0.9f};
  for (int np : {2, 16, 1024, 1 << 16}) {
    SAMPLING_GRID_TYPE gr{np, -5.0f, 5.0f};
    const std::vector<float> c = Convolve_On_Grid(gauss, w1, gauss, w2, gr);
    double s = 0;
    for (float v : c) s += v;
    EXPECT_NEAR(s * (gr.X_Last - gr.X_First) / (np - 1), 1.0, 1e-4) << np;
  }
  // A count that is not a power of two gives no result (and calls nothing).
  int calls = 0;
  auto counting = [&](float, std::span<const float>) { return float(++calls); };
  EXPECT_TRUE(Convolve_On_Grid(counting, {}, counting, {}, {100, 0.0f, 1.0f}).empty());
  EXPECT_EQ(calls, 0);
}

TEST(SplitRadix, ConvolutionCentred) {
  auto gauss = [](float x, std::span<const float> par) { return std::exp(-x * x / (2 * par[0] * par[0])); };
  const float f_par[] = {0.5f}, g_par[] = {0.3f};
  int calls_f = 0;
  auto counted = [&](float x, std::span<const float> par) {
    ++calls_f;
    return gauss(x, par);
  };
  // 64 points: no interpolation; the convolution of two Gaussians is the
  // Gaussian of the summed variances (the rotation of F by half the points
  // and the half-step averaging centre it on the grid).
  const float range = 8.0f;
  std::vector<float> out = Convolve_Centred(counted, f_par, gauss, g_par, range, 64);
  EXPECT_EQ(calls_f, 64);
  const float t = 0.5f * range, h = 2 * t / 63;
  const double sig = std::sqrt(0.25 + 0.09);
  for (int i = 0; i < 64; ++i) {
    const double x = -t + i * h;
    const double want = std::exp(-x * x / (2 * sig * sig)) / (sig * std::sqrt(2 * M_PI));
    EXPECT_NEAR(out[i], want, 5e-3) << i;
  }
  double s = 0;
  for (float v : out) s += v;
  EXPECT_NEAR(s * h, 1.0, 1e-4);
  // 100 points: 128 internal points, interpolated, ends taken from V(1) and V(128).
  const std::vector<float> internal = Convolve_Centred(gauss, f_par, gauss, g_par, range, 128);
  out = Convolve_Centred(gauss, f_par, gauss, g_par, range, 100);
  ASSERT_EQ(out.size(), 100u);
  EXPECT_EQ(out[0], internal[0]);
  EXPECT_EQ(out[99], internal[127]);
  const float hi = 2 * t / 127, ho = 2 * t / 99;
  for (int i = 1; i < 99; ++i) {
    const float u = -t + i * ho;
    const int c = std::min(126, static_cast<int>((u + t) / hi));
    const float lo = -t + c * hi;
    EXPECT_NEAR(out[i], internal[c] + (u - lo) * (internal[c + 1] - internal[c]) / hi, 2e-4f) << i;
  }
  // One point: the value at +t of a two-point grid.
  const std::vector<float> one = Convolve_Centred(gauss, f_par, gauss, g_par, 1.0f, 1);
  const std::vector<float> two = Convolve_Centred(gauss, f_par, gauss, g_par, 1.0f, 2);
  EXPECT_TRUE(std::isfinite(two[1]));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], two[1]);
  EXPECT_TRUE(Convolve_Centred(gauss, f_par, gauss, g_par, range, 0).empty());
}

// ------------------------------------------------------------ mixed radix

// Both directions of the one-dimensional transform of length n against FFTW.
void expect_line_transform_near_fftw(int n, double tolerance) {
  const cvec x = random_data(n, n % 1000);
  for (bool inverse : {false, true}) {
    cvec v = x;
    int32_t status = 9;
    Fft_Mixed_Radix(Complex_View::of(v), n, n, n, inverse, &status);
    EXPECT_EQ(status, 0);
    EXPECT_LT(relative_error(v, fftw_reference(x, {n}, {0}, inverse ? +1 : -1)), tolerance)
        << n << (inverse ? " inverse" : " forward");
  }
}

TEST(MixedRadix, OneDimensionalLengthsAgainstFftw) {
  for (int n : {2, 3, 4, 5, 6, 7, 8, 11, 12, 16, 32, 36, 49, 64, 81, 97, 128, 200, 210, 360, 539, 720, 1000, 1024,
                2310, 4096})
    expect_line_transform_near_fftw(n, 5e-6);
  // Below 2: nothing changes and the status is not written.
  cvec one = {{1, 2}};
  int32_t status = 42;
  Fft_Mixed_Radix(Complex_View::of(one), 1, 1, 1, false, &status);
  EXPECT_EQ(one[0], Complex_Sp(1, 2));
  EXPECT_EQ(status, 42);
  Fft_Mixed_Radix(Complex_View::of(one), 1, 0, 1, false, &status);
  EXPECT_EQ(status, 42);
}

TEST(MixedRadix, LargeLengthsKeepTheirAccuracy) {
  // Powers of two up to 2^20, lengths with large prime factors (61 is the
  // largest transformed directly; above it a convolution takes over) and
  // large primes, which must also finish in O(n log n) time. Primes whose
  // predecessor has only direct factors (67, 127, 367 = 2 3 61 + 1, 65537)
  // take Rader's convolution, others (269 = 4 67 + 1, 999983) and composite
  // lengths the chirp convolution.
  for (int n : {1 << 16, 1 << 20, 61, 67, 127, 269, 367, 2 * 3 * 101, 4 * 8191, 65537, 999983})
    expect_line_transform_near_fftw(n, 1e-6);
}

TEST(MixedRadix, EveryDimensionOfAnArray) {
  // The last shape is large enough for the lines to be shared among threads.
  const std::vector<std::vector<int>> shapes = {{4, 3, 5}, {6, 36, 2}, {16, 7, 9}, {210, 2, 3}, {5, 360}, {64, 48, 45}};
  for (const auto& e : shapes) {
    int ntot = 1;
    for (int v : e) ntot *= v;
    const cvec x = random_data(ntot, ntot);
    for (size_t axis = 0; axis < e.size(); ++axis) {
      int span = 1;
      for (size_t d = 0; d <= axis; ++d) span *= e[d];
      cvec v = x;
      Fft_Mixed_Radix(Complex_View::of(v), ntot, e[axis], span, false);
      EXPECT_LT(relative_error(v, fftw_reference(x, e, {static_cast<int>(axis)}, -1)), 5e-6)
          << "axis " << axis << " of " << ntot;
    }
    // All dimensions in any order give the same; forward then inverse gives n times the input.
    cvec a = x, b = x;
    for (size_t axis = 0; axis < e.size(); ++axis) {
      int span = 1;
      for (size_t d = 0; d <= axis; ++d) span *= e[d];
      Fft_Mixed_Radix(Complex_View::of(a), ntot, e[axis], span, false);
    }
    for (size_t r = e.size(); r-- > 0;) {
      int span = 1;
      for (size_t d = 0; d <= r; ++d) span *= e[d];
      Fft_Mixed_Radix(Complex_View::of(b), ntot, e[r], span, false);
    }
    EXPECT_LT(relative_error(a, b), 5e-6);
    for (size_t axis = 0; axis < e.size(); ++axis) {
      int span = 1;
      for (size_t d = 0; d <= axis; ++d) span *= e[d];
      Fft_Mixed_Radix(Complex_View::of(a), ntot, e[axis], span, true);
    }
    EXPECT_LT(relative_error(a, scaled(x, static_cast<float>(ntot))), 5e-6);
  }
}

TEST(MixedRadix, StridedViewAndFailedAcquisition) {
  const cvec x = random_data(36, 2);
  cvec spaced(108, Complex_Sp(5, 5));
  for (int i = 0; i < 36; ++i) spaced[3 * i] = x[i];
  Fft_Mixed_Radix({spaced.data(), 3, 36}, 36, 36, 36, true);
  const cvec want = fftw_reference(x, {36}, {0}, +1);
  for (int i = 0; i < 108; ++i) {
    if (i % 3)
      EXPECT_EQ(spaced[i], Complex_Sp(5, 5));
    else
      EXPECT_NEAR(std::abs(spaced[i] - want[i / 3]), 0.0f, 2e-5f);
  }
  // A work array that cannot be obtained: status non-zero, data unchanged.
  fft_internal::Work_Cap_Bytes = 16;
  cvec v = x;
  int32_t status = 0;
  Fft_Mixed_Radix(Complex_View::of(v), 36, 36, 36, false, &status);
  fft_internal::Work_Cap_Bytes = SIZE_MAX;
  EXPECT_NE(status, 0);
  EXPECT_EQ(v, x);
}

// ------------------------------------------------------- arrays of any rank

TEST(FftArrays, UnitaryScalingAndDimensionLists) {
  rt::Array<Complex_Sp, 3> a(4, 3, 5);
  const cvec x = random_data(60, 9);
  std::copy(x.begin(), x.end(), a.begin());
  Fft_Status = 0;
  // Default list: all dimensions, scale 1/sqrt(60).
  rt::Array<Complex_Sp, 3> f = Fft_Array_Rank3(a);
  EXPECT_TRUE(std::equal(x.begin(), x.end(), a.begin()));  // argument untouched
  EXPECT_LT(relative_error(cvec(f.begin(), f.end()),
                           scaled(fftw_reference(x, {4, 3, 5}, {0, 1, 2}, -1), 1.0f / std::sqrt(60.0f))),
            5e-6);
  // Dims = 3, 1: N = 20.
  const int32_t d31[] = {3, 1};
  f = Fft_Array_Rank3(a, std::span<const int32_t>(d31), true);
  EXPECT_LT(relative_error(cvec(f.begin(), f.end()),
                           scaled(fftw_reference(x, {4, 3, 5}, {2, 0}, +1), 1.0f / std::sqrt(20.0f))),
            5e-6);
  // Forward then inverse with the same list returns the input.
  rt::Array<Complex_Sp, 3> back = Fft_Array_Rank3(Fft_Array_Rank3(a, std::span<const int32_t>(d31)),
                                                  std::span<const int32_t>(d31), true);
  EXPECT_LT(relative_error(cvec(back.begin(), back.end()), x), 5e-6);
  // An empty list: N = 1, no transform.
  f = Fft_Array_Rank3(a, std::span<const int32_t>());
  EXPECT_TRUE(std::equal(x.begin(), x.end(), f.begin()));

  // Rank 2: a list longer than the rank reads 2 entries; a repeated entry
  // transforms that dimension twice (scale 1/n(1)).
  rt::Array<Complex_Sp, 2> b(6, 10);
  const cvec y = random_data(60, 4);
  std::copy(y.begin(), y.end(), b.begin());
  const int32_t d211[] = {2, 1, 1};
  rt::Array<Complex_Sp, 2> g = Fft_Array_Rank2(b, std::span<const int32_t>(d211));
  EXPECT_LT(relative_error(cvec(g.begin(), g.end()),
                           scaled(fftw_reference(y, {6, 10}, {1, 0}, -1), 1.0f / std::sqrt(60.0f))),
            5e-6);
  const int32_t d11[] = {1, 1};
  g = Fft_Array_Rank2(b, std::span<const int32_t>(d11));
  EXPECT_LT(relative_error(cvec(g.begin(), g.end()), scaled(fftw_reference(y, {6, 10}, {0, 0}, -1), 1.0f / 6.0f)),
            5e-6);
  // Rank 1 reads only the first entry.
  rt::Array<Complex_Sp, 1> c(10);
  std::copy(y.begin(), y.begin() + 10, c.begin());
  rt::Array<Complex_Sp, 1> h = Fft_Array_Rank1(c, std::span<const int32_t>(d11));
  EXPECT_LT(relative_error(cvec(h.begin(), h.end()),
                           scaled(fftw_reference(cvec(y.begin(), y.begin() + 10), {10}, {0}, -1),
                                  1.0f / std::sqrt(10.0f))),
            5e-6);
  // A length-1 array comes back unchanged.
  rt::Array<Complex_Sp, 1> single(1);
  single(1) = {3, 4};
  EXPECT_EQ(Fft_Array_Rank1(single)(1), Complex_Sp(3, 4));
}

TEST(FftArrays, HigherRanksAgainstFftw) {
  rt::Array<Complex_Sp, 5> a(2, 3, 2, 5, 3);
  const cvec x = random_data(a.size(), 21);
  std::copy(x.begin(), x.end(), a.begin());
  rt::Array<Complex_Sp, 5> f = Fft_Array_Rank5(a, std::nullopt, true);
  EXPECT_LT(relative_error(cvec(f.begin(), f.end()), scaled(fftw_reference(x, {2, 3, 2, 5, 3}, {0, 1, 2, 3, 4}, +1),
                                                            1.0f / std::sqrt(180.0f))),
            5e-6);
  rt::Array<Complex_Sp, 7> b(2, 2, 3, 1, 2, 3, 2);
  const cvec y = random_data(b.size(), 22);
  std::copy(y.begin(), y.end(), b.begin());
  const int32_t dims[] = {7, 3, 4};
  rt::Array<Complex_Sp, 7> g = Fft_Array_Rank7(b, std::span<const int32_t>(dims));
  EXPECT_LT(relative_error(cvec(g.begin(), g.end()),
                           scaled(fftw_reference(y, {2, 2, 3, 1, 2, 3, 2}, {6, 2, 3}, -1), 1.0f / std::sqrt(6.0f))),
            5e-6);
}

TEST(FftArrays, FlatArrayAndKernelFailure) {
  cvec v = random_data(20, 8);
  const cvec x = v;
  const int32_t shape[] = {4, 3};
  int32_t status = 7;
  EXPECT_TRUE(Fft_Flat_Array(Complex_View::of(v), shape, std::nullopt, std::nullopt, &status));
  EXPECT_EQ(status, 0);
  EXPECT_LT(relative_error(cvec(v.begin(), v.begin() + 12),
                           scaled(fftw_reference(cvec(x.begin(), x.begin() + 12), {4, 3}, {0, 1}, -1),
                                  1.0f / std::sqrt(12.0f))),
            5e-6);
  EXPECT_TRUE(std::equal(v.begin() + 12, v.end(), x.begin() + 12));
  // Empty shape: one element multiplied by 1.
  cvec w = x;
  EXPECT_TRUE(Fft_Flat_Array(Complex_View::of(w), {}, std::nullopt, std::nullopt, nullptr));
  EXPECT_EQ(w, x);
  // Refused: an extent below 1, a dimension outside the shape, a short array.
  const int32_t zero[] = {4, 0}, big[] = {5, 5}, out_of_range[] = {3};
  EXPECT_FALSE(Fft_Flat_Array(Complex_View::of(w), zero));
  EXPECT_FALSE(Fft_Flat_Array(Complex_View::of(w), big));
  EXPECT_FALSE(Fft_Flat_Array(Complex_View::of(w), shape, std::span<const int32_t>(out_of_range)));
  EXPECT_EQ(w, x);

  // A kernel failure on the second of three dimensions: the third stays
  // untransformed, the result is still complete and Fft_Status stays set.
  rt::Array<Complex_Sp, 3> a(4, 7, 5);
  const cvec y = random_data(140, 12);
  std::copy(y.begin(), y.end(), a.begin());
  Fft_Status = 0;
  // Dimension 1 (extent 4) needs 5 complex scratch places; 7 needs more.
  fft_internal::Work_Cap_Bytes = 6 * sizeof(Complex_Sp);
  rt::Array<Complex_Sp, 3> f = Fft_Array_Rank3(a);
  fft_internal::Work_Cap_Bytes = SIZE_MAX;
  EXPECT_NE(Fft_Status, 0);
  EXPECT_EQ(f.size(), 140);
  EXPECT_LT(relative_error(cvec(f.begin(), f.end()),
                           scaled(fftw_reference(y, {4, 7, 5}, {0}, -1), 1.0f / std::sqrt(140.0f))),
            5e-6);
  Fft_Status = 0;
}

}  // namespace
