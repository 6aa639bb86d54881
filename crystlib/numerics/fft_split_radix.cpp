// Split-radix transform of power-of-two lengths (decimation in frequency on
// separate real and imaginary arrays, twiddles from two single-precision
// sine-and-cosine evaluations per pass, no tables) and the convolution of two
// sampled functions built on it.
#include <cmath>
#include <vector>

#include "crystlib/numerics/zorl_fft.h"
#include "runtime/text.h"

namespace zorl {

namespace {

// M with N = 2^M for N from 2 to 2^20; 0 otherwise.
int split_radix_exponent(int32_t n) {
  for (int m = 1; m <= 20; ++m)
    if (n == (int32_t{1} << m)) return m;
  return 0;
}

bool is_inverse(std::optional<std::string_view> mode) {
  // Whole-text comparison with blank padding, case-sensitive.
  return mode.has_value() && rt::compare(*mode, "INV") == 0;
}

// The transform on the split arrays (1-based positions as in the algorithm;
// index 0 unused).
void split_radix(std::vector<float>& xr, std::vector<float>& xi, int32_t n, int m, bool inverse) {
  if (inverse)
    for (int32_t k = 1; k <= n; ++k) xi[k] = -xi[k];

  // L-shaped butterflies.
  int32_t n2 = 2 * n;
  for (int k = 1; k <= m - 1; ++k) {
    n2 /= 2;
    const int32_t n4 = n2 / 4;
    const float e = 6.2831855f / static_cast<float>(n2);
    float a = 0.0f;
    for (int32_t j = 1; j <= n4; ++j) {
      const float ca = std::cos(a), sa = std::sin(a);
      const float a3 = 3.0f * a;
      const float c3 = std::cos(a3), s3 = std::sin(a3);
      a = static_cast<float>(j) * e;
      int32_t is = j, id = 2 * n2;
      do {
        for (int32_t i0 = is; i0 <= n - 1; i0 += id) {
          const int32_t i1 = i0 + n4, i2 = i1 + n4, i3 = i2 + n4;
          float r1 = xr[i0] - xr[i2];
          xr[i0] += xr[i2];
          float r2 = xr[i1] - xr[i3];
          xr[i1] += xr[i3];
          float d1 = xi[i0] - xi[i2];
          xi[i0] += xi[i2];
          float d2 = xi[i1] - xi[i3];
          xi[i1] += xi[i3];
          const float d3 = r1 - d2;
          r1 += d2;
          d2 = r2 - d1;
          r2 += d1;
          xr[i2] = r1 * ca - d2 * sa;
          xi[i2] = -d2 * ca - r1 * sa;
          xr[i3] = d3 * c3 + r2 * s3;
          xi[i3] = r2 * c3 - d3 * s3;
        }
        is = 2 * id - n2 + j;
        id *= 4;
      } while (is < n);
    }
  }

  // Length-two butterflies.
  {
    int32_t is = 1, id = 4;
    do {
      for (int32_t i0 = is; i0 <= n; i0 += id) {
        const float tr = xr[i0], ti = xi[i0];
        xr[i0] = tr + xr[i0 + 1];
        xr[i0 + 1] = tr - xr[i0 + 1];
        xi[i0] = ti + xi[i0 + 1];
        xi[i0 + 1] = ti - xi[i0 + 1];
      }
      is = 2 * id - 1;
      id *= 4;
    } while (is < n);
  }

  // Bit reversal.
  int32_t j = 1;
  for (int32_t i = 1; i <= n - 1; ++i) {
    if (i < j) {
      std::swap(xr[i], xr[j]);
      std::swap(xi[i], xi[j]);
    }
    int32_t k = n / 2;
    while (k < j) {
      j -= k;
      k /= 2;
    }
    j += k;
  }

  if (inverse) {
    const float nf = static_cast<float>(n);
    for (int32_t k = 1; k <= n; ++k) {
      xr[k] = xr[k] / nf;
      xi[k] = -xi[k] / nf;
    }
  }
}

// Transforms the view into out (which may be the view itself); lengths that
// are not a power of two from 2 to 2^20 leave out untouched.
void transform_into(Complex_View in, Complex_View out, bool inverse) {
  const int m = split_radix_exponent(in.n);
  if (m == 0) return;
  const int32_t n = in.n;
  std::vector<float> xr(n + 1), xi(n + 1);
  for (int32_t k = 1; k <= n; ++k) {
    xr[k] = in(k).real();
    xi[k] = in(k).imag();
  }
  split_radix(xr, xi, n, m, inverse);
  for (int32_t k = 1; k <= n; ++k) out(k) = {xr[k], xi[k]};
}

// Samples F (rotated by n/2) and G on the abscissas, multiplies their
// transforms and returns the inverse transform: the cyclic convolution.
std::vector<Complex_Sp> cyclic_convolution(const Sampled_Function& f, std::span<const float> f_par,
                                           const Sampled_Function& g, std::span<const float> g_par,
                                           const std::vector<float>& x) {
  const int32_t n = static_cast<int32_t>(x.size());
  const int32_t m = n / 2;
  std::vector<Complex_Sp> p(n), q(n), r(n);
  for (int32_t i = 1; i <= n; ++i) {
    const float fv = f(x[i - 1], f_par);
    const float gv = g(x[i - 1], g_par);
    p[(i <= m ? m + i : i - m) - 1] = {fv, 0.0f};
    q[i - 1] = {gv, 0.0f};
  }
  Fft_Split_Radix_Inplace(Complex_View::of(p));
  Fft_Split_Radix_Inplace(Complex_View::of(q));
  for (int32_t k = 0; k < n; ++k) r[k] = p[k] * q[k];
  Fft_Split_Radix_Inplace(Complex_View::of(r), "INV");
  return r;
}

}  // namespace

void Fft_Split_Radix_Inplace(Complex_View array, std::optional<std::string_view> mode, int32_t* status) {
  if (status != nullptr) {
    if (split_radix_exponent(array.n) == 0) {
      *status = 1;
      return;
    }
    *status = 0;
  }
  transform_into(array, array, is_inverse(mode));
}

std::vector<Complex_Sp> Fft_Split_Radix(Complex_View array, std::optional<std::string_view> mode) {
  std::vector<Complex_Sp> result(array.n > 0 ? array.n : 0);
  if (result.empty()) return result;
  for (int32_t k = 1; k <= array.n; ++k) result[k - 1] = array(k);
  transform_into(array, Complex_View::of(result), is_inverse(mode));
  return result;
}

std::vector<float> Convolve_On_Grid(const Sampled_Function& f, std::span<const float> f_par, const Sampled_Function& g,
                                    std::span<const float> g_par, const SAMPLING_GRID_TYPE& grid) {
  const int32_t n = grid.Npoints;
  // No transform is defined for other lengths: nothing is sampled.
  if (split_radix_exponent(n) == 0) return {};
  const float h = (grid.X_Last - grid.X_First) / static_cast<float>(n - 1);
  std::vector<float> x(n);
  for (int32_t i = 1; i <= n; ++i) x[i - 1] = grid.X_First + static_cast<float>(i - 1) * h;
  const std::vector<Complex_Sp> r = cyclic_convolution(f, f_par, g, g_par, x);
  std::vector<float> out(n);
  out[0] = r[0].real();
  for (int32_t i = 2; i <= n; ++i) out[i - 1] = (r[i - 2].real() + r[i - 1].real()) * 0.5f;
  float sum = 0.0f;
  for (float v : out) sum += v;
  const float s = h * sum;
  for (float& v : out) v /= s;
  return out;
}

std::vector<float> Convolve_Centred(const Sampled_Function& f, std::span<const float> f_par, const Sampled_Function& g,
                                    std::span<const float> g_par, float range_factor, int32_t npoints) {
  if (npoints < 1) return {};
  int32_t nin = 2;
  while (nin < npoints && nin < (int32_t{1} << 20)) nin *= 2;
  const float t = (f_par.empty() ? 0.0f : f_par[0]) * range_factor;
  const float h = 2.0f * t / static_cast<float>(nin - 1);
  std::vector<float> y(nin);
  for (int32_t i = 1; i <= nin; ++i) y[i - 1] = -t + static_cast<float>(i - 1) * h;
  const std::vector<Complex_Sp> r = cyclic_convolution(f, f_par, g, g_par, y);

  std::vector<Complex_Sp> v(nin);
  v[0] = r[0];
  for (int32_t i = 2; i <= nin; ++i) v[i - 1] = (r[i - 2] + r[i - 1]) * 0.5f;
  float sum = 0.0f;
  for (const auto& c : v) sum += c.real();
  const float s = h * sum;
  for (auto& c : v) c /= s;

  std::vector<float> result(npoints);
  if (npoints == nin) {
    for (int32_t i = 0; i < npoints; ++i) result[i] = v[i].real();
    return result;
  }
  result[npoints - 1] = v[nin - 1].real();
  const float hout = npoints > 1 ? 2.0f * t / static_cast<float>(npoints - 1) : 0.0f;
  int32_t c = 1;
  for (int32_t i = 1; i <= npoints - 1; ++i) {
    const float u = -t + static_cast<float>(i - 1) * hout;
    while (c < nin - 1 && u > y[c]) ++c;  // interval [y(c), y(c+1)] holding u
    result[i - 1] = v[c - 1].real() + (u - y[c - 1]) * (v[c].real() - v[c - 1].real()) / h;
  }
  return result;
}

}  // namespace zorl
