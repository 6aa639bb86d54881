// Split-radix transform of power-of-two lengths (decimation in frequency on
// separate real and imaginary arrays, twiddle factors from a table per
// length evaluated in double precision) and the convolution of two sampled
// functions built on it.
#include <cmath>
#include <numbers>
#include <utility>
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

// The plan of one length, kept per thread for the last length used, with
// the work arrays of its calls. Twiddle factors of every L-shaped pass: for
// the pass of span n2 (n2 = n, n/2, ... 4), cos and sin of a and of 3a with
// a = 2 pi (j - 1) / n2, j = 1..n2/4, evaluated in double precision and
// rounded once.
struct Split_Radix_Plan {
  int32_t n = 0;
  std::vector<std::size_t> offset;  // per pass k = 1..m-1, at offset[k]
  std::vector<float> c1, s1, c3, s3;
  // The bit reversal: position k (1-based) receives the value at reversed[k].
  std::vector<int32_t> reversed;
  // Work: the real and imaginary parts, 1-based (index 0 unused).
  std::vector<float> xr, xi;
};

Split_Radix_Plan& split_radix_plan(int32_t n, int m) {
  thread_local Split_Radix_Plan t;
  if (t.n == n) return t;
  t = Split_Radix_Plan{};
  t.offset.assign(m + 1, 0);
  int32_t n2 = 2 * n;
  for (int k = 1; k <= m - 1; ++k) {
    n2 /= 2;
    t.offset[k] = t.c1.size();
    for (int32_t j = 0; j < n2 / 4; ++j) {
      const double a = 2.0 * std::numbers::pi * j / n2;
      t.c1.push_back(static_cast<float>(std::cos(a)));
      t.s1.push_back(static_cast<float>(std::sin(a)));
      t.c3.push_back(static_cast<float>(std::cos(3.0 * a)));
      t.s3.push_back(static_cast<float>(std::sin(3.0 * a)));
    }
  }
  t.reversed.resize(n + 1);
  for (int32_t i = 0; i <= n; ++i) t.reversed[i] = i;
  int32_t j = 1;
  for (int32_t i = 1; i <= n - 1; ++i) {
    if (i < j) std::swap(t.reversed[i], t.reversed[j]);
    int32_t k = n / 2;
    while (k < j) {
      j -= k;
      k /= 2;
    }
    j += k;
  }
  t.xr.resize(n + 1);
  t.xi.resize(n + 1);
  t.n = n;
  return t;
}

// The L-shaped butterflies of one block: positions j, j + n4, j + 2 n4 and
// j + 3 n4 (j = 0..n4-1) read by load(p) as {real, imaginary} and written
// to xr and xi, with the twiddles of index j. The four quarters never
// overlap, so the sweep runs as one vector loop.
template <class Load>
__attribute__((always_inline)) inline void l_butterflies(const Load& load, float* xr, float* xi, int32_t n4,
                                                          const float* __restrict c1, const float* __restrict s1,
                                                          const float* __restrict c3, const float* __restrict s3) {
#pragma omp simd
  for (int32_t j = 0; j < n4; ++j) {
    const auto [x0, y0] = load(j);
    const auto [x1, y1] = load(j + n4);
    const auto [x2, y2] = load(j + 2 * n4);
    const auto [x3, y3] = load(j + 3 * n4);
    float r1 = x0 - x2;
    float r2 = x1 - x3;
    const float d1 = y0 - y2;
    float d2 = y1 - y3;
    xr[j] = x0 + x2;
    xr[j + n4] = x1 + x3;
    xi[j] = y0 + y2;
    xi[j + n4] = y1 + y3;
    const float d3 = r1 - d2;
    r1 += d2;
    d2 = r2 - d1;
    r2 += d1;
    xr[j + 2 * n4] = r1 * c1[j] - d2 * s1[j];
    xi[j + 2 * n4] = -d2 * c1[j] - r1 * s1[j];
    xr[j + 3 * n4] = d3 * c3[j] + r2 * s3[j];
    xi[j + 3 * n4] = r2 * c3[j] - d3 * s3[j];
  }
}

// The same in place.
__attribute__((always_inline)) inline void l_butterflies(float* xr, float* xi, int32_t n4, const float* c1,
                                                          const float* s1, const float* c3, const float* s3) {
  const auto in_place = [xr, xi](int32_t p) __attribute__((always_inline)) {
    return std::pair<float, float>(xr[p], xi[p]);
  };
  l_butterflies(in_place, xr, xi, n4, c1, s1, c3, s3);
}

// The butterflies of a block of span S <= 16 that starts at r and q (the
// block's real and imaginary parts), pass k being that of span S: its
// L-shaped butterflies, then those of the blocks they leave, all in
// registers.
template <int S>
__attribute__((always_inline)) inline void small_block(float* r, float* q, const Split_Radix_Plan& tw, int k) {
  if constexpr (S == 2) {
    const float tr = r[0], ti = q[0];
    r[0] = tr + r[1];
    r[1] = tr - r[1];
    q[0] = ti + q[1];
    q[1] = ti - q[1];
  } else if constexpr (S == 4) {
    // The only twiddles are cos 0 = 1 and sin 0 = 0.
    const float r1 = r[0] - r[2], r2 = r[1] - r[3], d1 = q[0] - q[2], d2 = q[1] - q[3];
    r[0] += r[2];
    r[1] += r[3];
    q[0] += q[2];
    q[1] += q[3];
    r[2] = r1 + d2;
    q[2] = -(r2 - d1);
    r[3] = r1 - d2;
    q[3] = r2 + d1;
    small_block<2>(r, q, tw, k + 1);
  } else {
    const std::size_t o = tw.offset[k];
    l_butterflies(r, q, S / 4, tw.c1.data() + o, tw.s1.data() + o, tw.c3.data() + o, tw.s3.data() + o);
    small_block<S / 2>(r, q, tw, k + 1);
    small_block<S / 4>(r + S / 2, q + S / 2, tw, k + 2);
    small_block<S / 4>(r + 3 * S / 4, q + 3 * S / 4, tw, k + 2);
  }
}

// The butterflies of a block of span s that starts at r and q, pass k being
// that of span s: its L-shaped butterflies leave the even outputs in the
// first half (a block of span s/2) and the two odd quarters (blocks of span
// s/4), each transformed in turn. Every value goes through the operations of
// the pass-by-pass sweep in the same order; going depth first keeps each
// block in cache while its work lasts.
void block(float* r, float* q, int32_t s, const Split_Radix_Plan& tw, int k) {
  switch (s) {
    case 1: return;
    case 2: small_block<2>(r, q, tw, k); return;
    case 4: small_block<4>(r, q, tw, k); return;
    case 8: small_block<8>(r, q, tw, k); return;
    case 16: small_block<16>(r, q, tw, k); return;
    default: break;
  }
  const std::size_t o = tw.offset[k];
  l_butterflies(r, q, s / 4, tw.c1.data() + o, tw.s1.data() + o, tw.c3.data() + o, tw.s3.data() + o);
  block(r, q, s / 2, tw, k + 1);
  block(r + s / 2, q + s / 2, s / 4, tw, k + 2);
  block(r + 3 * s / 4, q + 3 * s / 4, s / 4, tw, k + 2);
}

// Transforms the view into out (which may be the view itself); lengths that
// are not a power of two from 2 to 2^20 leave out untouched. The inverse
// conjugates on the way in, and conjugates and divides by n on the way out;
// the bit reversal is folded into the copy out.
void transform_into(Complex_View in, Complex_View out, bool inverse) {
  const int m = split_radix_exponent(in.n);
  if (m == 0) return;
  const int32_t n = in.n;
  Split_Radix_Plan& plan = split_radix_plan(n, m);
  float* const xr = plan.xr.data();
  float* const xi = plan.xi.data();
  const int32_t* const reversed = plan.reversed.data();
  const float im_sign = inverse ? -1.0f : 1.0f;  // exact: a change of sign
  const Complex_Sp* const src = in.base;
  const std::ptrdiff_t stride = in.stride;
  // The butterflies on the split arrays (1-based positions as in the
  // algorithm; index 0 unused) leave the values in bit-reversed order. From
  // span 8 the first sweep reads the caller's values itself.
  if (n >= 8) {
    const auto from_caller = [src, stride, im_sign](int32_t p) __attribute__((always_inline)) {
      return std::pair<float, float>(src[p * stride].real(), im_sign * src[p * stride].imag());
    };
    const std::size_t o = plan.offset[1];
    l_butterflies(from_caller, xr + 1, xi + 1, n / 4, plan.c1.data() + o, plan.s1.data() + o, plan.c3.data() + o,
                  plan.s3.data() + o);
    block(xr + 1, xi + 1, n / 2, plan, 2);
    block(xr + 1 + n / 2, xi + 1 + n / 2, n / 4, plan, 3);
    block(xr + 1 + 3 * n / 4, xi + 1 + 3 * n / 4, n / 4, plan, 3);
  } else {
    for (int32_t k = 1; k <= n; ++k) {
      xr[k] = src[(k - 1) * stride].real();
      xi[k] = im_sign * src[(k - 1) * stride].imag();
    }
    block(xr + 1, xi + 1, n, plan, 1);
  }
  if (inverse) {
    const float nf = static_cast<float>(n);
    for (int32_t k = 1; k <= n; ++k) out(k) = {xr[reversed[k]] / nf, -xi[reversed[k]] / nf};
  } else {
    for (int32_t k = 1; k <= n; ++k) out(k) = {xr[reversed[k]], xi[reversed[k]]};
  }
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
