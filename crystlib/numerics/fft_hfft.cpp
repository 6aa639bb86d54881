// HFFT: three-dimensional radix-4 transform of power-of-two grids, as the
// Fourier-density writer uses it. Radix-4 decimation in frequency along each
// dimension (one radix-2 stage first for odd exponents), twiddles chosen by
// the bit-reversed block number from one quarter-period sine table sized by
// the largest extent, and one combined bit reversal at the end.
#include <cmath>
#include <cstring>
#include <vector>

#include "crystlib/numerics/zorl_fft.h"

namespace zorl {

namespace {

// Exponent m with 2^m = n for n = 2^3 .. 2^20; -1 otherwise.
int power_of_two_exponent(int32_t n) {
  for (int m = 3; m <= 20; ++m)
    if (n == (int32_t{1} << m)) return m;
  return -1;
}

struct Hfft_Tables {
  int c = 0;    // table order
  int nw = 0;   // table length 2^c
  std::vector<float> s;      // s[k] = sin(k pi / (2 nw)), k = 0..nw (s[0] = 0, s[nw] = 1)
  std::vector<int32_t> r;    // r[b] = b with its c bits reversed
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
    for (int u = 3 * y; u <= nw - 3 * y; u += 2 * y)
      t.s[u] = t.s[nw - y] * t.s[u - y] + t.s[y] * t.s[nw - u + y];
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

// cos and sin of t pi / (2 nw) for 0 <= t < 3 nw, from the quarter table.
Complex_Sp table_rotation(const Hfft_Tables& t, int u) {
  const int a = u / t.nw;
  const int e = u % t.nw;
  const float co = t.s[t.nw - e];
  const float si = t.s[e];
  switch (a) {
    case 0: return {co, si};
    case 1: return {-si, co};
    default: return {-co, -si};
  }
}

// Transform along one dimension of extent n = 2^m whose elements lie st
// apart in the contiguous work copy of total points ntot.
void transform_dimension(std::vector<Complex_Sp>& w, int64_t ntot, int m, int64_t st, const Hfft_Tables& t) {
  const int64_t n = int64_t{1} << m;
  const int64_t line_span = n * st;
  Complex_Sp* x = w.data();
  int64_t block = n;  // block length L
  if (m % 2 == 1) {
    const int64_t half = (n / 2) * st;
    for (int64_t o = 0; o < ntot; o += line_span)
      for (int64_t k = 0; k < half; ++k) {
        const Complex_Sp a = x[o + k], b = x[o + k + half];
        x[o + k] = a + b;
        x[o + k + half] = a - b;
      }
    block = n / 2;
  }
  const float root_half = 1.4142135f;
  for (int stage = 0; stage < m / 2; ++stage) {
    const int64_t q = block / 4;
    const int64_t run = q * st;  // contiguous run: first quarter times the faster indices
    const int64_t nblocks = n / block;
    for (int64_t b = 0; b < nblocks; ++b) {
      Complex_Sp th1(1, 0), th2(1, 0), th3(1, 0);
      if (b >= 2) {
        const int rb = t.r[b];
        th1 = table_rotation(t, rb);
        th2 = table_rotation(t, 2 * rb);
        th3 = table_rotation(t, 3 * rb);
      }
      for (int64_t o = 0; o < ntot; o += line_span) {
        Complex_Sp* p0 = x + o + b * block * st;
        Complex_Sp* p1 = p0 + run;
        Complex_Sp* p2 = p1 + run;
        Complex_Sp* p3 = p2 + run;
        for (int64_t k = 0; k < run; ++k) {
          const Complex_Sp x0 = p0[k], x1 = p1[k], x2 = p2[k], x3 = p3[k];
          Complex_Sp u, v, wv, z;
          if (b == 0) {
            u = x0 + x2;
            wv = x0 - x2;
            v = x1 + x3;
            z = x1 - x3;
          } else if (b == 1) {
            // theta = exp(i pi/4), theta^2 = i: sums of unscaled parts, each
            // component divided once by sqrt(2).
            u = {x0.real() - x2.imag(), x0.imag() + x2.real()};
            wv = {x0.real() + x2.imag(), x0.imag() - x2.real()};
            const float a1 = x1.real() - x1.imag(), a2 = x1.real() + x1.imag();
            const float b1 = x3.real() + x3.imag(), b2 = x3.real() - x3.imag();
            v = {(a1 - b1) / root_half, (a2 + b2) / root_half};
            z = {(a1 + b1) / root_half, (a2 - b2) / root_half};
          } else {
            const Complex_Sp t2 = th2 * x2;
            const Complex_Sp t1 = th1 * x1;
            const Complex_Sp t3 = th3 * x3;
            u = x0 + t2;
            wv = x0 - t2;
            v = t1 + t3;
            z = t1 - t3;
          }
          p0[k] = u + v;
          p1[k] = u - v;
          p2[k] = {wv.real() - z.imag(), wv.imag() + z.real()};
          p3[k] = {wv.real() + z.imag(), wv.imag() - z.real()};
        }
      }
    }
    block = q;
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

  std::vector<Complex_Sp> w(static_cast<size_t>(ntot));
  for (int64_t k = 0; k < n3; ++k)
    for (int64_t j = 0; j < n2; ++j)
      for (int64_t i = 0; i < n1; ++i)
        w[i + n1 * (j + n2 * k)] = grid.base[i * grid.stride[0] + j * grid.stride[1] + k * grid.stride[2]];

  const int mmax = std::max({m[0], m[1], m[2]});
  const Hfft_Tables tables = build_tables(mmax);

  if (direction < 0) {
    const float nf = static_cast<float>(ntot);
    for (auto& v : w) v = {v.real() / nf, -v.imag() / nf};
  }
  transform_dimension(w, ntot, m[0], 1, tables);
  transform_dimension(w, ntot, m[1], n1, tables);
  transform_dimension(w, ntot, m[2], n1 * n2, tables);

  // Combined bit reversal: each pair exchanged once, in place.
  std::vector<int32_t> r1(n1), r2(n2), r3(n3);
  for (int32_t i = 0; i < n1; ++i) r1[i] = reversed_index(i, m[0], tables);
  for (int32_t i = 0; i < n2; ++i) r2[i] = reversed_index(i, m[1], tables);
  for (int32_t i = 0; i < n3; ++i) r3[i] = reversed_index(i, m[2], tables);
  for (int64_t k = 0; k < n3; ++k)
    for (int64_t j = 0; j < n2; ++j)
      for (int64_t i = 0; i < n1; ++i) {
        const int64_t here = i + n1 * (j + n2 * k);
        const int64_t there = r1[i] + n1 * (r2[j] + n2 * int64_t{r3[k]});
        if (here < there) std::swap(w[here], w[there]);
      }

  if (direction < 0)
    for (auto& v : w) v = std::conj(v);

  // Copy back, one plane of the third index per iteration.
  Complex_Sp* const base = grid.base;
  const std::ptrdiff_t s0 = grid.stride[0], s1 = grid.stride[1], s2 = grid.stride[2];
#pragma omp parallel for schedule(static)
  for (int64_t k = 0; k < n3; ++k)
    for (int64_t j = 0; j < n2; ++j)
      for (int64_t i = 0; i < n1; ++i) base[i * s0 + j * s1 + k * s2] = w[i + n1 * (j + n2 * k)];
}

}  // namespace zorl
