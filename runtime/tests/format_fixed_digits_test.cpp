// The fixed-point digits of the formatted output, worked out in integers
// where they fit, against std::to_chars: exact ties, the ends of the
// integer range, subnormal and huge values, and random floats and doubles
// over every precision the integer path takes and beyond.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "runtime/format_parse.h"

namespace {

std::string reference(double x, int precision) {
  char buf[1200];
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, precision);
  return std::string(buf, r.ptr);
}

std::string ours(double x, int precision) {
  char buf[1200];
  const int n = rt::detail::print_fixed_form(buf, sizeof buf, precision, x);
  return n < 0 ? "(too small)" : std::string(buf, static_cast<size_t>(n));
}

TEST(FixedDigits, EdgeValuesAgreeWithToChars) {
  const double values[] = {0.0,
                           0.5,
                           1.5,
                           2.5,
                           0.125,
                           0.375,
                           0.625,
                           1.0 / 1024,
                           9.5,
                           99.5,
                           0.05,
                           0.15,
                           9.9999995,
                           123456.789,
                           4503599627370496.5,  // 2^52 + 0.5: no such double, the neighbour
                           9007199254740992.0,  // 2^53
                           18446744073709551616.0,
                           1.0e22,
                           1.0e30,
                           1.0e38,
                           static_cast<double>(std::numeric_limits<float>::max()),
                           static_cast<double>(std::numeric_limits<float>::min()),
                           static_cast<double>(std::numeric_limits<float>::denorm_min()),
                           std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max(),
                           std::nextafter(0.5, 0.0),
                           std::nextafter(0.5, 1.0)};
  for (double x : values)
    for (int p = 0; p <= 40; ++p) EXPECT_EQ(ours(x, p), reference(x, p)) << x << " to " << p << " digits";
}

// Halves, quarters, ... of integers are exact ties at the precision just
// short of their last binary digit: they round to the even neighbour.
TEST(FixedDigits, ExactTiesRoundToEven) {
  for (int j = 1; j <= 12; ++j)
    for (int k = 0; k < 400; ++k) {
      const double x = std::ldexp(static_cast<double>(k), -j);
      for (int p = 0; p <= j; ++p) EXPECT_EQ(ours(x, p), reference(x, p)) << k << " / 2^" << j << " to " << p;
    }
  EXPECT_EQ(ours(0.125, 2), "0.12");
  EXPECT_EQ(ours(0.375, 2), "0.38");
  EXPECT_EQ(ours(2.5, 0), "2");
  EXPECT_EQ(ours(3.5, 0), "4");
}

TEST(FixedDigits, RandomFloatsAndDoublesAgreeWithToChars) {
  std::mt19937_64 g(20270101);
  std::uniform_int_distribution<int> precision(0, 30), magnitude(-40, 40);
  std::uniform_real_distribution<double> unit(1.0, 10.0);
  for (int t = 0; t < 300000; ++t) {
    // Values of a listing (a float of some magnitude) and raw bit patterns.
    const double scaled = unit(g) * std::pow(10.0, magnitude(g));
    const float f = static_cast<float>(scaled);
    uint64_t bits = g() & ~(uint64_t{1} << 63);
    double raw = 0.0;
    std::memcpy(&raw, &bits, sizeof raw);
    const int p = precision(g);
    for (double x : {static_cast<double>(f), scaled, raw}) {
      if (!std::isfinite(x)) continue;
      ASSERT_EQ(ours(x, p), reference(x, p)) << x << " to " << p << " digits";
    }
  }
}

TEST(FixedDigits, ShortBufferIsRefused) {
  char buf[8];
  EXPECT_EQ(rt::detail::print_fixed_form(buf, sizeof buf, 6, 1.5), -1);  // "1.500000" needs nine bytes
  EXPECT_EQ(rt::detail::print_fixed_form(buf, sizeof buf, 5, 1.5), 7);
  EXPECT_STREQ(buf, "1.50000");
}

}  // namespace
