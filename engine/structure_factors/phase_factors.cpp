// Sin_Cos_All and Exp_All (see phase_factors.h).
//
// The C library's single-precision sine, cosine and exponential work in
// double precision: a reduction of the argument, a short polynomial and one
// rounding to single precision at the end. With AVX2 and FMA it runs the
// same steps compiled with fused multiply-adds, and the routines below take
// those steps for four values at once, with the same coefficients and the
// same fused and separate operations in the same order, so that every
// result is the same bits. A value outside the main paths (zero, denormal,
// infinite or not a number; an exponential that may overflow or underflow)
// sends its group of four to the C library. Before the first use the steps
// are compared with the C library over a spread of values through every
// path; should any differ (a C library whose routines are not these) the
// C library is called for every value.
#include "engine/structure_factors/phase_factors.h"

#include <immintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace brovenix {
namespace {

// The sine and cosine: the quadrant's sign, 2/pi times 2^24 and pi/2, the
// cosine's polynomial c0 .. c4 and the sine's s1 .. s3 (in the first
// quadrant's table; the other table negates the cosine's coefficients,
// which negates its result exactly).
constexpr double Hpi_Inv = 0x1.45f306dc9c883p+23, Hpi = 0x1.921fb54442d18p+0;
constexpr double C0 = 0x1.0000000000000p+0, C1 = -0x1.ffffffd0c621cp-2, C2 = 0x1.55553e1068f19p-5,
                 C3 = -0x1.6c087e89a359dp-10, C4 = 0x1.99343027bf8c3p-16;
constexpr double S1 = -0x1.555545995a603p-3, S2 = 0x1.1107605230bc4p-7, S3 = -0x1.994eb3774cf24p-13;
// pi / 2^62, and the bits of 2/pi in overlapping words for arguments of 120
// and more
constexpr double Pi63 = 0x1.921fb54442d18p-62;
alignas(16) constexpr uint32_t Inv_Pio4[24] = {
    0xa2,       0xa2f9,     0xa2f983,   0xa2f9836e, 0xf9836e4e, 0x836e4e44, 0x6e4e4415, 0x4e441529,
    0x441529fc, 0x1529fc27, 0x29fc2757, 0xfc2757d1, 0x2757d1f5, 0x57d1f534, 0xd1f534dd, 0xf534ddc0,
    0x34ddc0db, 0xddc0db62, 0xc0db6295, 0xdb629599, 0x6295993c, 0x95993c43, 0x993c4390, 0x3c439041};

// The exponential: 32/ln 2, the polynomial's three coefficients, the
// rounding shift 1.5 * 2^52 and 2^(i/32) for i < 32 with i * 2^47 taken out
// of its bits (the exponent's part is added back from the rounded value).
constexpr double Inv_Ln2_N = 0x1.71547652b82fep+5, E0 = 0x1.c6af84b912394p-20, E1 = 0x1.ebfce50fac4f3p-13,
                 E2 = 0x1.62e42ff0c52d6p-6, Shift = 0x1.8p+52;
alignas(32) constexpr uint64_t Exp2_Table[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51, 0x3fef72b83c7d517b,
    0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1, 0x3fef06fe0a31b715, 0x3feef1a7373aa9cb,
    0x3feedea64c123422, 0x3feece086061892d, 0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429,
    0x3feea47eb03a5585, 0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d, 0x3feee89f995ad3ad,
    0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069, 0x3fef5818dcfba487, 0x3fef7c97337b9b5f,
    0x3fefa4afa2a490da, 0x3fefd0765b6e4540};

// The exponent field and the top of the mantissa of a float (its top 12
// bits without the sign), as the routines test their paths by it.
inline uint32_t Top12(float x) { return (std::bit_cast<uint32_t>(x) >> 20) & 0x7ff; }

// Groups that the four-at-a-time steps cannot take: a sine's argument of
// zero, denormal or below 2^-12 in size (the sine is then the argument and
// the cosine 1, which the C library makes with its own care for the
// underflow), or not finite; an exponential of an argument of 88 or more in
// size, where the C library checks for overflow and underflow.
constexpr uint32_t Sin_Tiny_Top = 0x397, Sin_Finite_Top = 0x7f7, Sin_Small_Top = 0x3f3, Sin_Fast_Top = 0x42e;
constexpr uint32_t Exp_Top = 0x42a;

// Top12 of four floats at once.
[[gnu::target("avx2,fma")]] inline __m128i Top12_4(__m128i bits) {
  return _mm_and_si128(_mm_srli_epi32(bits, 20), _mm_set1_epi32(0x7ff));
}

// Inv_Pio4[idx + k] by lane for idx < 16 (upper: idx of 8 or more), from two
// registers of eight words each (a gather is slower here).
[[gnu::target("avx2,fma")]] inline __m128i Words_At(int k, __m256i idx8, __m128i upper) {
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Inv_Pio4 + k));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Inv_Pio4 + k + 8));
  return _mm_blendv_epi8(_mm256_castsi256_si128(_mm256_permutevar8x32_epi32(low, idx8)),
                         _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(high, idx8)), upper);
}

// Four sines and cosines; false, with nothing written, when an argument is
// below 2^-12 in size or not finite.
[[gnu::target("avx2,fma")]] bool Sin_Cos_4(const float* xp, float* sp, float* cp) {
  const __m128 xf = _mm_loadu_ps(xp);
  const __m128i bits = _mm_castps_si128(xf);
  const __m128i top = Top12_4(bits);
  const __m128i out = _mm_or_si128(_mm_cmpgt_epi32(_mm_set1_epi32(Sin_Tiny_Top + 1), top),
                                   _mm_cmpgt_epi32(top, _mm_set1_epi32(Sin_Finite_Top)));
  if (!_mm_testz_si128(out, out)) return false;
  const __m256d x = _mm256_cvtps_pd(xf);
  const __m128i small = _mm_cmpgt_epi32(_mm_set1_epi32(Sin_Small_Top + 1), top);
  const __m128i large = _mm_cmpgt_epi32(top, _mm_set1_epi32(Sin_Fast_Top));

  // below 120: n = x 2/pi rounded (in 2^24 steps, as the routine rounds),
  // x - n pi/2 in one fused step
  __m128i n = _mm256_cvttpd_epi32(_mm256_mul_pd(x, _mm256_set1_pd(Hpi_Inv)));
  n = _mm_srai_epi32(_mm_add_epi32(n, _mm_set1_epi32(0x800000)), 24);
  __m256d r = _mm256_fnmadd_pd(_mm256_cvtepi32_pd(n), _mm256_set1_pd(Hpi), x);
  __m128i q = n;  // the quadrant of the signs and the table

  if (!_mm_testz_si128(large, large)) {
    // 120 and more: the argument's mantissa times the bits of 2/pi at its
    // exponent, in 64-bit integers
    const __m128i idx = _mm_and_si128(_mm_srli_epi32(bits, 26), _mm_set1_epi32(15));
    const __m128i shift = _mm_and_si128(_mm_srli_epi32(bits, 23), _mm_set1_epi32(7));
    const __m128i m = _mm_sllv_epi32(
        _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x7fffff)), _mm_set1_epi32(0x800000)), shift);
    const __m256i idx8 = _mm256_castsi128_si256(idx);
    const __m128i upper = _mm_cmpgt_epi32(idx, _mm_set1_epi32(7));
    const __m128i a0 = Words_At(0, idx8, upper), a4 = Words_At(4, idx8, upper), a8 = Words_At(8, idx8, upper);
    const __m256i m64 = _mm256_cvtepu32_epi64(m);
    const __m256i lo0 = _mm256_cvtepu32_epi64(_mm_mullo_epi32(m, a0));
    const __m256i res1 = _mm256_mul_epu32(m64, _mm256_cvtepu32_epi64(a4));
    const __m256i res2 = _mm256_mul_epu32(m64, _mm256_cvtepu32_epi64(a8));
    __m256i res0 = _mm256_or_si256(_mm256_srli_epi64(res2, 32), _mm256_slli_epi64(lo0, 32));
    res0 = _mm256_add_epi64(res0, res1);
    const __m256i nl = _mm256_srli_epi64(_mm256_add_epi64(res0, _mm256_set1_epi64x(int64_t{1} << 61)), 62);
    res0 = _mm256_sub_epi64(res0, _mm256_slli_epi64(nl, 62));
    // the signed 64-bit remainder as a double, rounded once: its high half
    // times 2^32 and its low half are exact, so their sum rounds as a
    // conversion of the whole does
    const __m256i halves = _mm256_permutevar8x32_epi32(res0, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
    const __m128i lo = _mm256_castsi256_si128(halves), hi = _mm256_extracti128_si256(halves, 1);
    const __m256d lo_d = _mm256_add_pd(_mm256_cvtepi32_pd(_mm_xor_si128(lo, _mm_set1_epi32(INT32_MIN))),
                                       _mm256_set1_pd(2147483648.0));
    const __m256d whole = _mm256_fmadd_pd(_mm256_cvtepi32_pd(hi), _mm256_set1_pd(4294967296.0), lo_d);
    const __m256d rl = _mm256_mul_pd(whole, _mm256_set1_pd(Pi63));
    const __m128i nl32 =
        _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(nl, _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0)));
    // the quadrant's signs take the argument's own sign in
    const __m128i ql = _mm_add_epi32(nl32, _mm_srli_epi32(bits, 31));
    const __m256d large_d = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(large));
    r = _mm256_blendv_pd(r, rl, large_d);
    n = _mm_blendv_epi8(n, nl32, large);
    q = _mm_blendv_epi8(q, ql, large);
  }
  // below pi/4: the argument itself, quadrant 0
  const __m256d small_d = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(small));
  r = _mm256_blendv_pd(r, x, small_d);
  n = _mm_andnot_si128(small, n);
  q = _mm_andnot_si128(small, q);

  // the sine's sign: negative in quadrants 1 and 2
  const __m128i negative = _mm_and_si128(_mm_xor_si128(q, _mm_srli_epi32(q, 1)), _mm_set1_epi32(1));
  const __m256d sign = _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_cvtepu32_epi64(negative), 63));
  const __m256d xs = _mm256_xor_pd(r, sign);
  const __m256d x2 = _mm256_mul_pd(r, r);
  const __m256d b = _mm256_fmadd_pd(x2, _mm256_set1_pd(S3), _mm256_set1_pd(S2));
  const __m256d cc = _mm256_fmadd_pd(x2, _mm256_set1_pd(C4), _mm256_set1_pd(C3));
  const __m256d x3 = _mm256_mul_pd(x2, xs), x4 = _mm256_mul_pd(x2, x2);
  const __m256d x5 = _mm256_mul_pd(x2, x3), x6 = _mm256_mul_pd(x2, x4);
  const __m256d a = _mm256_fmadd_pd(x2, _mm256_set1_pd(C1), _mm256_set1_pd(C0));
  const __m256d s = _mm256_fmadd_pd(x3, _mm256_set1_pd(S1), xs);
  const __m256d c = _mm256_fmadd_pd(x4, _mm256_set1_pd(C2), a);
  const __m256d sin_poly = _mm256_fmadd_pd(b, x5, s);
  __m256d cos_poly = _mm256_fmadd_pd(cc, x6, c);
  // quadrants 2 and 3 take the other table: the cosine's polynomial negated
  const __m256d other = _mm256_castsi256_pd(_mm256_slli_epi64(
      _mm256_cvtepu32_epi64(_mm_and_si128(_mm_srli_epi32(q, 1), _mm_set1_epi32(1))), 63));
  cos_poly = _mm256_xor_pd(cos_poly, other);
  const __m128 sf = _mm256_cvtpd_ps(sin_poly), cf = _mm256_cvtpd_ps(cos_poly);
  // odd quadrants swap the two
  const __m128 odd = _mm_castsi128_ps(_mm_slli_epi32(n, 31));
  _mm_storeu_ps(sp, _mm_blendv_ps(sf, cf, odd));
  _mm_storeu_ps(cp, _mm_blendv_ps(cf, sf, odd));
  return true;
}

// Four exponentials; false, with nothing written, when an argument is 88
// or more in size.
[[gnu::target("avx2,fma")]] bool Exp_4(const float* xp, float* yp) {
  const __m128 xf = _mm_loadu_ps(xp);
  const __m128i out = _mm_cmpgt_epi32(Top12_4(_mm_castps_si128(xf)), _mm_set1_epi32(Exp_Top));
  if (!_mm_testz_si128(out, out)) return false;
  const __m256d x = _mm256_cvtps_pd(xf);
  const __m256d inv = _mm256_set1_pd(Inv_Ln2_N), shift = _mm256_set1_pd(Shift);
  const __m256d z = _mm256_fmadd_pd(inv, x, shift);
  const __m256i ki = _mm256_castpd_si256(z);
  const __m256d kd = _mm256_sub_pd(z, shift);
  const __m256d r = _mm256_fmsub_pd(inv, x, kd);
  alignas(32) uint64_t k[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(k), ki);
  const __m256i t = _mm256_add_epi64(
      _mm256_setr_epi64x(static_cast<int64_t>(Exp2_Table[k[0] & 31]), static_cast<int64_t>(Exp2_Table[k[1] & 31]),
                         static_cast<int64_t>(Exp2_Table[k[2] & 31]), static_cast<int64_t>(Exp2_Table[k[3] & 31])),
      _mm256_slli_epi64(ki, 47));
  const __m256d z0 = _mm256_fmadd_pd(r, _mm256_set1_pd(E0), _mm256_set1_pd(E1));
  const __m256d r2 = _mm256_mul_pd(r, r);
  const __m256d y1 = _mm256_fmadd_pd(r, _mm256_set1_pd(E2), _mm256_set1_pd(1.0));
  const __m256d y = _mm256_mul_pd(_mm256_fmadd_pd(z0, r2, y1), _mm256_castsi256_pd(t));
  _mm_storeu_ps(yp, _mm256_cvtpd_ps(y));
  return true;
}

void Sin_Cos_Library(size_t n, const float* x, float* s, float* c) {
  for (size_t i = 0; i < n; ++i) ::sincosf(x[i], &s[i], &c[i]);
}

void Exp_Library(size_t n, const float* x, float* y) {
  for (size_t i = 0; i < n; ++i) y[i] = ::expf(x[i]);
}

[[gnu::target("avx2,fma")]] void Sin_Cos_Fours(size_t n, const float* x, float* s, float* c) {
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    if (!Sin_Cos_4(x + i, s + i, c + i)) Sin_Cos_Library(4, x + i, s + i, c + i);
  }
  Sin_Cos_Library(n - i, x + i, s + i, c + i);
}

[[gnu::target("avx2,fma")]] void Exp_Fours(size_t n, const float* x, float* y) {
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    if (!Exp_4(x + i, y + i)) Exp_Library(4, x + i, y + i);
  }
  Exp_Library(n - i, x + i, y + i);
}

// Values through every path of both routines: both signs, from 2^-14 to
// 2^30 in steps of some 1.2 % (below pi/4, below 120 and above, each
// quadrant), a stretch of consecutive floats either side of each path's
// bounds, and arguments of the exponential out to its limits.
bool Fours_Match_Library() {
  std::vector<float> v;
  for (float a = 0x1p-14f; a < 0x1p30f; a *= 1.0123f) v.push_back(a), v.push_back(-a);
  for (float b : {0x1p-12f, 0.785398163f, 120.0f, 0x1p-6f, 88.0f, 80.0f}) {
    float u = b, d = b;
    for (int k = 0; k < 64; ++k) {
      u = std::nextafter(u, 1e30f), d = std::nextafter(d, 0.0f);
      v.insert(v.end(), {u, -u, d, -d});
    }
  }
  std::vector<float> exp_v;
  for (float a : v)
    if (Top12(a) <= Exp_Top) exp_v.push_back(a);
  const size_t n = v.size() & ~size_t{3}, ne = exp_v.size() & ~size_t{3};
  std::vector<float> s1(n), c1(n), s2(n), c2(n), e1(ne), e2(ne);
  Sin_Cos_Fours(n, v.data(), s1.data(), c1.data());
  Sin_Cos_Library(n, v.data(), s2.data(), c2.data());
  Exp_Fours(ne, exp_v.data(), e1.data());
  Exp_Library(ne, exp_v.data(), e2.data());
  return std::memcmp(s1.data(), s2.data(), n * sizeof(float)) == 0 &&
         std::memcmp(c1.data(), c2.data(), n * sizeof(float)) == 0 &&
         std::memcmp(e1.data(), e2.data(), ne * sizeof(float)) == 0;
}

}  // namespace

namespace detail_sf {
bool Phase_Factors_In_Fours() {
  static const bool fours =
      __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && Fours_Match_Library();
  return fours;
}
}  // namespace detail_sf

void Sin_Cos_All(size_t n, const float* x, float* s, float* c) {
  if (detail_sf::Phase_Factors_In_Fours()) Sin_Cos_Fours(n, x, s, c);
  else Sin_Cos_Library(n, x, s, c);
}

void Exp_All(size_t n, const float* x, float* y) {
  if (detail_sf::Phase_Factors_In_Fours()) Exp_Fours(n, x, y);
  else Exp_Library(n, x, y);
}

}  // namespace brovenix
