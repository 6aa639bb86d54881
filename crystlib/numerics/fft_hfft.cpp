// HFFT: three-dimensional radix-4 transform of power-of-two grids, as the
// Fourier-density writer uses it. Radix-4 decimation in frequency along each
// dimension (one radix-2 stage first for odd exponents), twiddles chosen by
// the bit-reversed block number from one quarter-period sine table sized by
// the largest extent, and one combined bit reversal at the end.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "crystlib/numerics/zorl_fft.h"
#include "runtime/teams.h"

namespace zorl {

namespace {

// The contiguous work copy of one call, left uninitialised: every value is
// written by the copy in before it is read.
struct Work_Copy {
  explicit Work_Copy(int64_t n) : values(new float[2 * n]) {}
  Complex_Sp* data() { return reinterpret_cast<Complex_Sp*>(values.get()); }
  std::unique_ptr<float[]> values;
};

// Exponent m with 2^m = n for n = 2^3 .. 2^20; -1 otherwise.
int power_of_two_exponent(int32_t n) {
  for (int m = 3; m <= 20; ++m)
    if (n == (int32_t{1} << m)) return m;
  return -1;
}

struct Hfft_Tables {
  int c = 0;               // table order
  int nw = 0;              // table length 2^c
  std::vector<float> s;    // s[k] = sin(k pi / (2 nw)), k = 0..nw (s[0] = 0, s[nw] = 1)
  std::vector<int32_t> r;  // r[b] = b with its c bits reversed
};

Hfft_Tables build_tables(int mmax) {
  Hfft_Tables t;
  t.c = mmax - 2 > 2 ? mmax - 2 : 2;
  t.nw = 1 << t.c;
  const int nw = t.nw;
  t.s.assign(nw + 1, 0.0f);
  t.s[nw] = 1.0f;
  t.s[nw / 2] = 0.70710677f;
  float alpha = 0.7853982f;
  int y = nw / 2;
  for (int rep = 1; rep <= t.c - 1; ++rep) {
    alpha /= 2.0f;
    y /= 2;
    t.s[y] = std::sin(alpha);
    t.s[nw - y] = std::cos(alpha);
    for (int u = 3 * y; u <= nw - 3 * y; u += 2 * y) t.s[u] = t.s[nw - y] * t.s[u - y] + t.s[y] * t.s[nw - u + y];
  }
  t.r.assign(nw, 0);
  t.r[0] = 0;
  t.r[1] = nw / 2;
  for (int j = 2; j <= nw / 2; j *= 2) {
    t.r[j] = nw / (2 * j);
    for (int i = 1; i <= j - 1; ++i) t.r[j + i] = t.r[j] + t.r[i];
  }
  return t;
}

struct Pair {
  float re, im;
};

// x0 = u + v, x1 = u - v, x2 = w + i z, x3 = w - i z at value k.
inline void store_butterfly(float* p0, float* p1, float* p2, float* p3, int64_t k, Pair u, Pair v, Pair w, Pair z) {
  p0[2 * k] = u.re + v.re, p0[2 * k + 1] = u.im + v.im;
  p1[2 * k] = u.re - v.re, p1[2 * k + 1] = u.im - v.im;
  p2[2 * k] = w.re - z.im, p2[2 * k + 1] = w.im + z.re;
  p3[2 * k] = w.re + z.im, p3[2 * k + 1] = w.im - z.re;
}

// cos and sin of t pi / (2 nw) for 0 <= t < 3 nw, from the quarter table.
Complex_Sp table_rotation(const Hfft_Tables& t, int u) {
  const int a = u / t.nw;
  const int e = u % t.nw;
  const float co = t.s[t.nw - e];
  const float si = t.s[e];
  switch (a) {
    case 0:
      return {co, si};
    case 1:
      return {-si, co};
    default:
      return {-co, -si};
  }
}

// The stages of one dimension of extent n = 2^m on one slab of n * st
// values (st: spacing of the dimension's elements; the st faster indices of
// one position form a contiguous run). Doing every stage of a slab before
// the next keeps the slab in cache; the values are the same as with one
// sweep of the whole grid per stage.
void transform_slab(Complex_Sp* x, int m, int64_t st, int64_t f0, int64_t fc, const std::vector<Complex_Sp>& th) {
  const int64_t n = int64_t{1} << m;
  int64_t block = n;  // block length L
  // Interleaved real and imaginary parts: value k is f[2k], f[2k+1]. Plain
  // float arithmetic lets the loops vectorise (std::complex products would
  // also take the slow path that handles infinities).
  float* f = reinterpret_cast<float*>(x);
  if (m % 2 == 1) {
    const int64_t half = (n / 2) * st;
    for (int64_t p = 0; p < n / 2; ++p) {
      float* a = f + 2 * (p * st + f0);
      float* b = a + 2 * half;
#pragma omp simd
      for (int64_t k = 0; k < 2 * fc; ++k) {
        const float u = a[k], v = b[k];
        a[k] = u + v;
        b[k] = u - v;
      }
    }
    block = n / 2;
  }
  const float root_half = 1.4142135f;
  for (int stage = 0; stage < m / 2; ++stage) {
    const int64_t q = block / 4;
    const int64_t run = q * st;
    const int64_t nblocks = n / block;
    for (int64_t b = 0; b < nblocks; ++b)
      for (int64_t pos = 0; pos < q; ++pos) {
        float* p0 = f + 2 * (b * block * st + pos * st + f0);
        float* p1 = p0 + 2 * run;
        float* p2 = p1 + 2 * run;
        float* p3 = p2 + 2 * run;
        if (b == 0) {
#pragma omp simd
          for (int64_t k = 0; k < fc; ++k) {
            const float x0r = p0[2 * k], x0i = p0[2 * k + 1], x1r = p1[2 * k], x1i = p1[2 * k + 1];
            const float x2r = p2[2 * k], x2i = p2[2 * k + 1], x3r = p3[2 * k], x3i = p3[2 * k + 1];
            const float ur = x0r + x2r, ui = x0i + x2i, wr = x0r - x2r, wi = x0i - x2i;
            const float vr = x1r + x3r, vi = x1i + x3i, zr = x1r - x3r, zi = x1i - x3i;
            store_butterfly(p0, p1, p2, p3, k, {ur, ui}, {vr, vi}, {wr, wi}, {zr, zi});
          }
        } else if (b == 1) {
          // theta = exp(i pi/4), theta^2 = i: sums of unscaled parts, each
          // component divided once by sqrt(2).
#pragma omp simd
          for (int64_t k = 0; k < fc; ++k) {
            const float x0r = p0[2 * k], x0i = p0[2 * k + 1], x1r = p1[2 * k], x1i = p1[2 * k + 1];
            const float x2r = p2[2 * k], x2i = p2[2 * k + 1], x3r = p3[2 * k], x3i = p3[2 * k + 1];
            const float ur = x0r - x2i, ui = x0i + x2r, wr = x0r + x2i, wi = x0i - x2r;
            const float a1 = x1r - x1i, a2 = x1r + x1i, b1 = x3r + x3i, b2 = x3r - x3i;
            const float vr = (a1 - b1) / root_half, vi = (a2 + b2) / root_half;
            const float zr = (a1 + b1) / root_half, zi = (a2 - b2) / root_half;
            store_butterfly(p0, p1, p2, p3, k, {ur, ui}, {vr, vi}, {wr, wi}, {zr, zi});
          }
        } else {
          const float c1r = th[3 * b].real(), c1i = th[3 * b].imag();
          const float c2r = th[3 * b + 1].real(), c2i = th[3 * b + 1].imag();
          const float c3r = th[3 * b + 2].real(), c3i = th[3 * b + 2].imag();
#pragma omp simd
          for (int64_t k = 0; k < fc; ++k) {
            const float x0r = p0[2 * k], x0i = p0[2 * k + 1], x1r = p1[2 * k], x1i = p1[2 * k + 1];
            const float x2r = p2[2 * k], x2i = p2[2 * k + 1], x3r = p3[2 * k], x3i = p3[2 * k + 1];
            const float t1r = c1r * x1r - c1i * x1i, t1i = c1r * x1i + c1i * x1r;
            const float t2r = c2r * x2r - c2i * x2i, t2i = c2r * x2i + c2i * x2r;
            const float t3r = c3r * x3r - c3i * x3i, t3i = c3r * x3i + c3i * x3r;
            const float ur = x0r + t2r, ui = x0i + t2i, wr = x0r - t2r, wi = x0i - t2i;
            const float vr = t1r + t3r, vi = t1i + t3i, zr = t1r - t3r, zi = t1i - t3i;
            store_butterfly(p0, p1, p2, p3, k, {ur, ui}, {vr, vi}, {wr, wi}, {zr, zi});
          }
        }
      }
    block = q;
  }
}

// Transform along one dimension of extent 2^m whose elements lie st apart
// in the contiguous work copy of ntot points.
void transform_dimension(Work_Copy& w, int64_t ntot, int m, int64_t st, const Hfft_Tables& t) {
  const int64_t n = int64_t{1} << m;
  // theta, theta^2, theta^3 of every block number (bit-reversed twiddles).
  std::vector<Complex_Sp> th(3 * n / 4 + 3, Complex_Sp(1, 0));
  for (int64_t b = 2; b < n / 4; ++b) {
    const int rb = t.r[b];
    th[3 * b] = table_rotation(t, rb);
    th[3 * b + 1] = table_rotation(t, 2 * rb);
    th[3 * b + 2] = table_rotation(t, 3 * rb);
  }
  const int64_t slab = n * st;
  if (st >= 8 || ntot / n < 8) {
    // Chunks of the faster indices small enough for every stage of a chunk
    // to run in cache.
    const int64_t chunk = std::max<int64_t>(8, std::min<int64_t>(st, 8192 / n));
    for (int64_t o = 0; o < ntot; o += slab)
      for (int64_t f0 = 0; f0 < st; f0 += chunk) transform_slab(w.data() + o, m, st, f0, std::min(chunk, st - f0), th);
    return;
  }
  // Contiguous lines (first dimension): eight at a time, interleaved in a
  // small buffer so that every butterfly loop runs over eight values; each
  // value goes through the same operations as in place.
  constexpr int64_t group = 8;
  std::vector<Complex_Sp> buffer(static_cast<size_t>(n * group));
  for (int64_t o = 0; o < ntot; o += n * group) {
    Complex_Sp* lines = w.data() + o;
    for (int64_t l = 0; l < group; ++l)
      for (int64_t p = 0; p < n; ++p) buffer[p * group + l] = lines[l * n + p];
    transform_slab(buffer.data(), m, group, 0, group, th);
    for (int64_t l = 0; l < group; ++l)
      for (int64_t p = 0; p < n; ++p) lines[l * n + p] = buffer[p * group + l];
  }
}

// Reversed index of i (m bits) from the table of c bits.
int32_t reversed_index(int32_t i, int m, const Hfft_Tables& t) {
  if (m < t.c) return t.r[i] >> (t.c - m);
  const int g = 1 << (m - t.c);
  const int32_t lo = i % t.nw, hi = i / t.nw;
  return g * t.r[lo] + t.r[hi * t.nw / g];
}

}  // namespace

Complex_Grid3 Complex_Grid3::of(rt::Array<Complex_Sp, 3>& a) {
  Complex_Grid3 g;
  g.base = a.data();
  g.n[0] = static_cast<int32_t>(a.size(1));
  g.n[1] = static_cast<int32_t>(a.size(2));
  g.n[2] = static_cast<int32_t>(a.size(3));
  g.stride[0] = 1;
  g.stride[1] = g.n[0];
  g.stride[2] = static_cast<std::ptrdiff_t>(g.n[0]) * g.n[1];
  return g;
}

void HFFT(rt::Array<Complex_Sp, 3>& grid, int32_t direction, int32_t& status) {
  if (!grid.allocated()) {
    status = 1;
    return;
  }
  HFFT(Complex_Grid3::of(grid), direction, status);
}

void HFFT(Complex_Grid3 grid, int32_t direction, int32_t& status) {
  int m[3];
  for (int d = 0; d < 3; ++d) {
    m[d] = power_of_two_exponent(grid.n[d] < 1 ? 0 : grid.n[d]);
    if (m[d] < 0) {
      status = 1;
      return;
    }
  }
  const int64_t n1 = grid.n[0], n2 = grid.n[1], n3 = grid.n[2];
  const int64_t ntot = n1 * n2 * n3;
  // Counts are 32-bit in single-precision values (2N of them); a grid this
  // large, or a direction other than -1, 0, +1, is refused.
  if (ntot >= (int64_t{1} << 30) || direction < -1 || direction > 1) {
    status = 1;
    return;
  }
  status = 0;
  if (direction == 0) return;

  // The work copy; the negative direction takes the conjugate divided by N
  // on the way in (N converted to single precision first).
  // N is a power of two, so multiplying by 1/N gives exactly the quotient.
  Work_Copy w(ntot);
  const float inv_n = 1.0f / static_cast<float>(ntot);
  const float re_scale = direction < 0 ? inv_n : 1.0f, im_scale = direction < 0 ? -inv_n : 1.0f;
  Complex_Sp* dst = w.data();
  for (int64_t k = 0; k < n3; ++k)
    for (int64_t j = 0; j < n2; ++j) {
      const Complex_Sp* src = grid.base + j * grid.stride[1] + k * grid.stride[2];
      const std::ptrdiff_t s0 = grid.stride[0];
      for (int64_t i = 0; i < n1; ++i, ++dst) {
        const Complex_Sp v = src[i * s0];
        *dst = {v.real() * re_scale, v.imag() * im_scale};
      }
    }

  const int mmax = std::max({m[0], m[1], m[2]});
  const Hfft_Tables tables = build_tables(mmax);

  transform_dimension(w, ntot, m[0], 1, tables);
  transform_dimension(w, ntot, m[1], n1, tables);
  transform_dimension(w, ntot, m[2], n1 * n2, tables);

  // Combined bit reversal, folded into the copy back: grid point p receives
  // the work value at (rev_1(p1), rev_2(p2), rev_3(p3)), the value that the
  // pairwise exchange would have put at p. One plane of the third index per
  // iteration; the negative direction conjugates on the way out.
  std::vector<int32_t> r1(n1), r2(n2), r3(n3);
  for (int32_t i = 0; i < n1; ++i) r1[i] = reversed_index(i, m[0], tables);
  for (int32_t i = 0; i < n2; ++i) r2[i] = reversed_index(i, m[1], tables);
  for (int32_t i = 0; i < n3; ++i) r3[i] = reversed_index(i, m[2], tables);
  Complex_Sp* const base = grid.base;
  const Complex_Sp* const work = w.data();
  const int32_t* const rev1 = r1.data();
  const std::ptrdiff_t s0 = grid.stride[0], s1 = grid.stride[1], s2 = grid.stride[2];
  const float im_sign = direction < 0 ? -1.0f : 1.0f;
  // The copy is shared among threads only for large grids, at least 2^19
  // points per thread: a team costs more than copying a smaller grid.
  const int threads = rt::Region_Team(static_cast<double>(int64_t{n1} * n2 * n3 / (int64_t{1} << 19)), 1.0, n3);
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
  for (int64_t k = 0; k < n3; ++k)
    for (int64_t j = 0; j < n2; ++j) {
      const Complex_Sp* src = work + n1 * (r2[j] + n2 * int64_t{r3[k]});
      Complex_Sp* dst = base + j * s1 + k * s2;
      for (int64_t i = 0; i < n1; ++i) {
        const Complex_Sp v = src[rev1[i]];
        dst[i * s0] = {v.real(), im_sign * v.imag()};
      }
    }
}

}  // namespace zorl
