// The phase factors taken many at a time are the C library's single-precision
// sincosf and expf of each value, bit for bit: a structure factor summed from
// them is the same as from one call for each term.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "engine/structure_factors/phase_factors.h"

namespace brovenix {
namespace {

float From_Bits(uint32_t b) { return std::bit_cast<float>(b); }
uint32_t Bits(float x) { return std::bit_cast<uint32_t>(x); }

// The first value in x whose sine, cosine or exponential differs in any bit
// from the C library's (a NaN matches a NaN), or -1.
int64_t First_Difference(const std::vector<float>& x) {
  const size_t n = x.size();
  std::vector<float> s(n), c(n), e(n);
  Sin_Cos_All(n, x.data(), s.data(), c.data());
  Exp_All(n, x.data(), e.data());
  auto same = [](float a, float b) { return Bits(a) == Bits(b) || (std::isnan(a) && std::isnan(b)); };
  for (size_t i = 0; i < n; ++i) {
    float ls, lc;
    ::sincosf(x[i], &ls, &lc);
    if (!same(s[i], ls) || !same(c[i], lc) || !same(e[i], ::expf(x[i]))) return static_cast<int64_t>(i);
  }
  return -1;
}

// Every float from 2^-12 to 2^10 in size, both signs (the phases of every
// structure factor short of indices in the hundreds, through the sine's
// three paths and each quadrant, and the exponential's main path there),
// then every 61st bit pattern of all the others; in blocks on the team.
TEST(Phase_Factors, EveryValueOfTheMainRangesIsTheCLibrarys) {
  const uint32_t lo = Bits(0x1p-12f), hi = Bits(0x1p10f);
  constexpr uint32_t Block = 1u << 16;
  std::vector<uint64_t> starts;
  for (uint64_t b = lo; b < hi; b += Block) starts.push_back(b);
  int64_t bad = -1;
  uint32_t bad_bits = 0;
#pragma omp parallel for schedule(dynamic)
  for (size_t q = 0; q < starts.size() * 2; ++q) {
    const uint64_t b0 = starts[q / 2];
    const uint32_t sign = q % 2 == 0 ? 0u : 0x80000000u;
    std::vector<float> x;
    for (uint64_t b = b0; b < std::min<uint64_t>(b0 + Block, hi); ++b)
      x.push_back(From_Bits(static_cast<uint32_t>(b) | sign));
    const int64_t i = First_Difference(x);
    if (i >= 0) {
#pragma omp critical
      bad = i, bad_bits = Bits(x[static_cast<size_t>(i)]);
    }
  }
  EXPECT_EQ(bad, -1) << "first difference at " << From_Bits(bad_bits);

  std::vector<float> rest;
  for (uint64_t b = 0; b < (uint64_t{1} << 32); b += 61) {
    const auto u = static_cast<uint32_t>(b), a = u & 0x7fffffffu;
    if (a < lo || a >= hi) rest.push_back(From_Bits(u));
  }
  const int64_t i = First_Difference(rest);
  EXPECT_EQ(i, -1) << "first difference at " << (i >= 0 ? rest[static_cast<size_t>(i)] : 0.0f);
}

// Groups of four that mix the paths, values that go to the C library (zero,
// denormals, tiny, infinite, NaN, exponentials that overflow or underflow)
// beside ones that do not, and every length's remainder.
TEST(Phase_Factors, MixedGroupsSpecialValuesAndRemainders) {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> special = {0.0f,  -0.0f,  0x1p-149f, -0x1p-130f, 0x1p-13f, 0x1.8p-12f, inf, -inf,
                                std::numeric_limits<float>::quiet_NaN(), 0.7853981f, 0.7853982f, 119.99999f,
                                120.0f, -120.0f,   88.72283f, 88.72284f, -103.97208f, -87.33655f, -104.0f, 1e30f};
  std::mt19937 gen(20270103);
  std::uniform_real_distribution<float> phase(-400.0f, 400.0f), exponent(-120.0f, 100.0f);
  std::uniform_int_distribution<uint32_t> any;
  std::vector<float> mixed;
  for (int k = 0; k < 4000; ++k) {
    switch (k % 5) {
      case 0: mixed.push_back(special[static_cast<size_t>(k / 5) % special.size()]); break;
      case 1: mixed.push_back(exponent(gen)); break;
      case 2: mixed.push_back(From_Bits(any(gen))); break;
      default: mixed.push_back(phase(gen));
    }
  }
  std::shuffle(mixed.begin(), mixed.end(), gen);
  EXPECT_EQ(First_Difference(mixed), -1);
  for (size_t n = 0; n <= 9; ++n) {
    const std::vector<float> head(mixed.begin(), mixed.begin() + static_cast<ptrdiff_t>(n));
    EXPECT_EQ(First_Difference(head), -1) << n << " values";
  }
}

// Where the processor has AVX2 and FMA the values go four at a time once
// their first use has matched the C library: without it the tests above
// would compare the C library with itself.
TEST(Phase_Factors, FourAtATimeWhereTheProcessorHasThem) {
  EXPECT_EQ(detail_sf::Phase_Factors_In_Fours(), __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"));
}

}  // namespace
}  // namespace brovenix
