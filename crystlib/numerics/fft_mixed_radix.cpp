// Singleton's mixed-radix transform of one dimension of an array of any
// extents: factorisation with square factors at both ends, radix 2, 3, 4, 5
// and general odd-factor passes with recurrence twiddles, then the
// reordering to natural order (square factors by exchanges, the square-free
// part along permutation cycles). Positions are 1-based as in the algorithm;
// the control flow keeps its labels so that every step can be checked.
#include <cmath>
#include <new>
#include <vector>

#include "crystlib/numerics/zorl_fft.h"
#include "crystlib/numerics/zorl_fft_internal.h"

namespace zorl {

namespace {

Complex_Sp times_i(Complex_Sp z) { return {-z.imag(), z.real()}; }

// 1-based work array of the kernel; acquisition fails (false) when the
// request exceeds the test cap or the heap refuses it.
template <class T>
bool acquire(std::vector<T>& v, int32_t count) {
  const std::size_t bytes = static_cast<std::size_t>(count + 1) * sizeof(T);
  if (bytes > fft_internal::Work_Cap_Bytes) return false;
  try {
    v.assign(static_cast<std::size_t>(count) + 1, T{});
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

struct Kernel {
  Complex_View a;
  bool inverse = false;
  int32_t n = 0;
  // Shared quantities of the three steps.
  int32_t nt = 0, nn = 0, ks = 0, kspan = 0, kspnn = 0, jc = 0;
  float radf = 0, rad = 0, c72 = 0, s72 = 0, s120 = 0;
  int32_t nfac[33] = {};  // at most 31 prime factors of a 32-bit length, plus the mark
  int32_t m = 0, kt = 0, maxf = 0, maxp = 0;
  std::vector<Complex_Sp> scratch;
  std::vector<float> sin_table, cos_table;
  std::vector<int32_t> np;

  void factorise();
  void transform_passes();
  void reorder_results();
};

void Kernel::factorise() {
  int32_t k = n;
  m = 0;
  while (k % 16 == 0) {
    nfac[++m] = 4;
    k /= 16;
  }
  int32_t j = 3;
  int64_t jj = 9;
  do {
    while (k % jj == 0) {
      nfac[++m] = j;
      k = static_cast<int32_t>(k / jj);
    }
    j += 2;
    jj = int64_t{j} * j;
  } while (jj <= k);
  if (k <= 4) {
    kt = m;
    nfac[m + 1] = k;
    if (k != 1) ++m;
  } else {
    if (k % 4 == 0) {
      nfac[++m] = 2;
      k /= 4;
    }
    kt = m;
    j = 2;
    do {
      if (k % j == 0) {
        nfac[++m] = j;
        k /= j;
      }
      j = ((j + 1) / 2) * 2 + 1;
    } while (j <= k);
  }
  for (int32_t i = kt; i >= 1; --i) nfac[++m] = nfac[i];

  maxf = 0;
  for (int32_t i = 1; i <= m; ++i) maxf = std::max(maxf, nfac[i]);
  maxp = m + 1;
  if (m > 2 * kt) {
    int32_t p = 1;
    for (int32_t i = kt + 1; i <= m - kt; ++i) p *= nfac[i];
    maxp = std::max(m + 1, p - 1);
  }
}

void Kernel::transform_passes() {
  auto& ck = cos_table;
  auto& sk = sin_table;
  auto& wt = scratch;
  int32_t i = 0, jf = 0;
  int32_t kk = 1, k1 = 0, k2 = 0, k3 = 0, k4 = 0, j = 0, jj = 0, k = 0;
  float cd = 0, sd = 0, c1 = 0, s1 = 0, c2 = 0, s2 = 0, c3 = 0, s3 = 0;

next_factor:  // B1
  {
    const float t = radf / static_cast<float>(kspan);
    const float st = std::sin(t);
    cd = 2.0f * st * st;
    sd = std::sin(t + t);
  }
  kk = 1;
  ++i;
  if (nfac[i] == 2) goto radix2;
  if (nfac[i] == 4) goto radix4;
  goto odd_factor;

radix2:  // B2
  kspan /= 2;
  k1 = kspan + 2;
r2_first:
  k2 = kk + kspan;
  {
    const Complex_Sp ak = a(k2);
    a(k2) = a(kk) - ak;
    a(kk) = a(kk) + ak;
  }
  kk = k2 + kspan;
  if (kk <= nn) goto r2_first;
  kk -= nn;
  if (kk <= jc) goto r2_first;
  if (kk > kspan) return;
r2_rotation:
  c1 = 1.0f - cd;
  s1 = sd;
r2_twiddled:
  k2 = kk + kspan;
  {
    const Complex_Sp ak = a(kk) - a(k2);
    a(kk) = a(kk) + a(k2);
    a(k2) = ak * Complex_Sp(c1, s1);
  }
  kk = k2 + kspan;
  if (kk < nt) goto r2_twiddled;
  k2 = kk - nt;
  c1 = -c1;
  kk = k1 - k2;
  if (kk > k2) goto r2_twiddled;
  {
    const float u = c1 - (cd * c1 + sd * s1);
    s1 = (sd * c1 - cd * s1) + s1;
    const float g = 2.0f - u * u - s1 * s1;
    s1 = g * s1;
    c1 = g * u;
  }
  kk += jc;
  if (kk < k2) goto r2_twiddled;
  k1 += 2;
  kk = (k1 - kspan) / 2 + jc;
  if (kk <= 2 * jc) goto r2_rotation;
  goto next_factor;

radix4:  // B3
  kspnn = kspan;
  kspan /= 4;
r4_rotation:
  c1 = 1.0f;
  s1 = 0.0f;
r4_butterfly:
  k1 = kk + kspan;
  k2 = k1 + kspan;
  k3 = k2 + kspan;
  {
    const Complex_Sp akp = a(kk) + a(k2);
    const Complex_Sp akm = a(kk) - a(k2);
    Complex_Sp ajp = a(k1) + a(k3);
    const Complex_Sp ajm = a(k1) - a(k3);
    a(kk) = akp + ajp;
    ajp = akp - ajp;
    const Complex_Sp bp = inverse ? akm + times_i(ajm) : akm - times_i(ajm);
    const Complex_Sp bm = inverse ? akm - times_i(ajm) : akm + times_i(ajm);
    if (s1 == 0.0f) {
      a(k1) = bp;
      a(k2) = ajp;
      a(k3) = bm;
    } else {
      a(k1) = bp * Complex_Sp(c1, s1);
      a(k2) = ajp * Complex_Sp(c2, s2);
      a(k3) = bm * Complex_Sp(c3, s3);
    }
  }
  kk = k3 + kspan;
  if (kk <= nt) goto r4_butterfly;
  {
    const float u = c1 - (cd * c1 + sd * s1);
    s1 = (sd * c1 - cd * s1) + s1;
    const float g = 2.0f - u * u - s1 * s1;
    s1 = g * s1;
    c1 = g * u;
    c2 = c1 * c1 - s1 * s1;
    s2 = 2.0f * c1 * s1;
    c3 = c2 * c1 - s2 * s1;
    s3 = c2 * s1 + s2 * c1;
  }
  kk = kk - nt + jc;
  if (kk <= kspan) goto r4_butterfly;
  kk = kk - kspan + 1;
  if (kk <= jc) goto r4_rotation;
  if (kspan == jc) return;
  goto next_factor;

odd_factor:  // B4
  {
    const int32_t p = nfac[i];
    kspnn = kspan;
    kspan /= p;
    if (p == 3) goto radix3;
    if (p == 5) goto radix5;
    if (p != jf) {
      jf = p;
      const float angle = rad / static_cast<float>(jf);
      const float c = std::cos(angle), s = std::sin(angle);
      ck[jf] = 1.0f;
      sk[jf] = 0.0f;
      j = 1;
      k = jf;
      do {
        ck[j] = ck[k] * c + sk[k] * s;
        sk[j] = ck[k] * s - sk[k] * c;
        --k;
        ck[k] = ck[j];
        sk[k] = -sk[j];
        ++j;
      } while (j < k);
    }
    goto general_odd;
  }

radix3:  // B5
  k1 = kk + kspan;
  k2 = k1 + kspan;
  {
    Complex_Sp ak = a(kk);
    Complex_Sp aj = a(k1) + a(k2);
    a(kk) = ak + aj;
    ak = ak - 0.5f * aj;
    aj = s120 * (a(k1) - a(k2));
    a(k1) = ak + times_i(aj);
    a(k2) = ak - times_i(aj);
  }
  kk = k2 + kspan;
  if (kk < nn) goto radix3;
  kk -= nn;
  if (kk <= kspan) goto radix3;
  goto twiddle_pass;

radix5:  // B6
  c2 = c72 * c72 - s72 * s72;
  s2 = 2.0f * c72 * s72;
r5_butterfly:
  k1 = kk + kspan;
  k2 = k1 + kspan;
  k3 = k2 + kspan;
  k4 = k3 + kspan;
  {
    const Complex_Sp akp = a(k1) + a(k4);
    const Complex_Sp akm = a(k1) - a(k4);
    const Complex_Sp ajp = a(k2) + a(k3);
    const Complex_Sp ajm = a(k2) - a(k3);
    const Complex_Sp aa = a(kk);
    a(kk) = aa + akp + ajp;
    Complex_Sp ak = c72 * akp + c2 * ajp + aa;
    Complex_Sp aj = s72 * akm + s2 * ajm;
    a(k1) = ak + times_i(aj);
    a(k4) = ak - times_i(aj);
    ak = c2 * akp + c72 * ajp + aa;
    aj = s2 * akm - s72 * ajm;
    a(k2) = ak + times_i(aj);
    a(k3) = ak - times_i(aj);
  }
  kk = k4 + kspan;
  if (kk < nn) goto r5_butterfly;
  kk -= nn;
  if (kk <= kspan) goto r5_butterfly;
  goto twiddle_pass;

general_odd:  // B7
  {
    Complex_Sp aa;
  odd_block:
    k1 = kk + kspan;
    k2 = kk + kspnn;
    aa = a(kk);
    {
      Complex_Sp ak = aa;
      j = 1;
      do {
        k2 -= kspan;
        ++j;
        wt[j] = a(k1) + a(k2);
        ak = ak + wt[j];
        ++j;
        wt[j] = a(k1) - a(k2);
        k1 += kspan;
      } while (k1 < k2);
      a(kk) = ak;
    }
    k1 = kk;
    k2 = kk + kspnn;
    j = 1;
  odd_output:
    k1 += kspan;
    k2 -= kspan;
    jj = j;
    {
      Complex_Sp ak = aa, aj(0.0f, 0.0f);
      k = 1;
      do {
        ++k;
        ak = ak + ck[jj] * wt[k];
        ++k;
        aj = aj + sk[jj] * wt[k];
        jj += j;
        if (jj > jf) jj -= jf;
      } while (k < jf);
      k = jf - j;
      a(k1) = ak + times_i(aj);
      a(k2) = ak - times_i(aj);
    }
    ++j;
    if (j < k) goto odd_output;
    kk += kspnn;
    if (kk <= nn) goto odd_block;
    kk -= nn;
    if (kk <= kspan) goto odd_block;
  }

twiddle_pass:  // B8
  if (i == m) return;
  kk = jc + 1;
tw_rotation:
  c2 = 1.0f - cd;
  s1 = sd;
tw_power:
  c1 = c2;
  s2 = s1;
  kk += kspan;
tw_apply:
  a(kk) = a(kk) * Complex_Sp(c2, s2);
  kk += kspnn;
  if (kk <= nt) goto tw_apply;
  {
    const float ak = s1 * s2;
    s2 = s1 * c2 + c1 * s2;
    c2 = c1 * c2 - ak;
  }
  kk = kk - nt + kspan;
  if (kk <= kspnn) goto tw_apply;
  {
    c2 = c1 - (cd * c1 + sd * s1);
    s1 = s1 + (sd * c1 - cd * s1);
    const float g = 2.0f - s1 * s1 - c2 * c2;
    s1 = g * s1;
    c2 = g * c2;
  }
  kk = kk - kspnn + jc;
  if (kk <= kspan) goto tw_power;
  kk = kk - kspan + jc + 1;
  if (kk <= 2 * jc) goto tw_rotation;
  goto next_factor;
}

void Kernel::reorder_results() {
  int32_t k = 0, kk = 0, k1 = 0, k2 = 0, k3 = 0, j = 0, jj = 0, ii = 0;
  auto swap_values = [&](int32_t p, int32_t q) { std::swap(a(p), a(q)); };

  np[1] = ks;
  if (kt == 0) goto square_free;
  // C2: spans of the square-factor digits.
  k = 2 * kt + 1;
  if (m < k) --k;
  np[k + 1] = jc;
  j = 1;
  do {
    np[j + 1] = np[j] / nfac[j];
    np[k] = np[k + 1] * nfac[j];
    ++j;
    --k;
  } while (j < k);
  k3 = np[k + 1];
  kspan = np[2];
  kk = jc + 1;
  k2 = kspan + 1;
  j = 1;
  if (n != nt) goto multi_exchange;

  // C3a: one-dimensional exchanges.
one_swap:
  swap_values(kk, k2);
  ++kk;
  k2 += kspan;
  if (k2 < ks) goto one_swap;
one_digit:
  k2 -= np[j];
  ++j;
  k2 = np[j + 1] + k2;
  if (k2 > np[j]) goto one_digit;
  j = 1;
one_next:
  if (kk < k2) goto one_swap;
  ++kk;
  k2 = kspan + k2;
  if (k2 < ks) goto one_next;
  if (kk < ks) goto one_digit;
  jc = k3;
  goto square_free;

  // C3b: exchanges of blocks of jc values.
multi_exchange:
  k = kk + jc;
multi_swap:
  swap_values(kk, k2);
  ++kk;
  ++k2;
  if (kk < k) goto multi_swap;
  kk = kk + ks - jc;
  k2 = k2 + ks - jc;
  if (kk < nt) goto multi_exchange;
  k2 = k2 - nt + kspan;
  kk = kk - nt + jc;
  if (k2 < ks) goto multi_exchange;
multi_digit:
  k2 -= np[j];
  ++j;
  k2 = np[j + 1] + k2;
  if (k2 > np[j]) goto multi_digit;
  j = 1;
multi_next:
  if (kk < k2) goto multi_exchange;
  kk += jc;
  k2 = kspan + k2;
  if (k2 < ks) goto multi_next;
  if (kk < ks) goto multi_digit;
  jc = k3;

square_free:  // C4
  if (2 * kt + 1 >= m) return;
  // C5: digit reversal of the square-free part.
  kspnn = np[kt + 1];
  j = m - kt;
  nfac[j + 1] = 1;
  do {
    nfac[j] = nfac[j] * nfac[j + 1];
    --j;
  } while (j != kt);
  ++kt;
  nn = nfac[kt] - 1;
  jj = 0;
  for (j = 1; j <= nn; ++j) {
    k2 = nfac[kt];
    k = kt + 1;
    kk = nfac[k];
    jj += kk;
    while (jj >= k2) {
      jj -= k2;
      k2 = kk;
      ++k;
      kk = nfac[k];
      jj += kk;
    }
    np[j] = jj;
  }
  // C6: cycles longer than 1.
  j = 0;
  for (;;) {
    ++j;
    kk = np[j];
    if (kk < 0) continue;
    if (kk != j) {
      do {
        k = kk;
        kk = np[k];
        np[k] = -kk;
      } while (kk != j);
      k3 = kk;
      continue;
    }
    np[j] = -j;
    if (j == nn) break;
  }
  // C7: move the data along the cycles in chunks of at most maxf values.
  j = k3 + 1;
  nt -= kspnn;
  ii = nt;
  while (nt >= 0) {
    do {
      do --j;
      while (np[j] < 0);
      jj = jc;
      do {
        kspan = std::min(jj, maxf);
        jj -= kspan;
        k = np[j];
        kk = jc * k + ii + jj;
        k1 = kk + kspan;
        for (int32_t t = 1; t <= kspan; ++t) scratch[t] = a(k1 - t + 1);
        do {
          k1 = kk + kspan;
          k2 = k1 - jc * (k + np[k]);
          k = -np[k];
          for (int32_t t = 0; t < kspan; ++t) a(k1 - t) = a(k2 - t);
          kk = k2 - kspan;
        } while (k != j);
        k1 = kk + kspan;
        for (int32_t t = 1; t <= kspan; ++t) a(k1 - t + 1) = scratch[t];
      } while (jj != 0);
    } while (j != 1);
    j = k3 + 1;
    nt -= kspnn;
    ii = nt;
  }
}

}  // namespace

void Fft_Mixed_Radix(Complex_View array, int32_t ntot, int32_t n, int32_t nspan, bool inverse, int32_t* status) {
  if (n < 2) return;
  Kernel kr;
  kr.a = array;
  kr.inverse = inverse;
  kr.n = n;
  kr.c72 = 0.309017f;
  kr.s72 = inverse ? 0.95105654f : -0.95105654f;
  kr.s120 = inverse ? 0.8660254f : -0.8660254f;
  kr.rad = inverse ? 6.2831855f : -6.2831855f;
  kr.nt = ntot;
  kr.ks = nspan;
  kr.kspan = nspan;
  kr.nn = ntot - 1;
  kr.jc = nspan / n;
  kr.radf = static_cast<float>(kr.jc) * (inverse ? 3.1415927f : -3.1415927f);
  kr.factorise();

  const bool acquired = acquire(kr.scratch, kr.maxf) && acquire(kr.sin_table, kr.maxf) &&
                        acquire(kr.cos_table, kr.maxf);
  if (!acquired) {
    if (status == nullptr) throw std::bad_alloc();
    *status = 1;
    return;
  }
  if (status != nullptr) *status = 0;
  kr.transform_passes();
  kr.sin_table = {};
  kr.cos_table = {};
  if (!acquire(kr.np, kr.maxp)) {
    // The data are transformed but not yet in natural order.
    if (status == nullptr) throw std::bad_alloc();
    *status = 1;
    return;
  }
  kr.reorder_results();
}

}  // namespace zorl
