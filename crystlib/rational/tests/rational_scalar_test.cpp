// Exact scalar rationals: normal form, conversions, arithmetic identities,
// comparisons and text form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "crystlib/rational/zorl_rational_arithmetic.h"

using namespace zorl;

namespace {

RATIONAL Q(int64_t n, int64_t d = 1) { return RATIONAL{n, d}; }

// Field-by-field equality: the tests care about how a value is stored.
::testing::AssertionResult Stored(const RATIONAL& r, int64_t n, int64_t d) {
  if (r.numerator == n && r.denominator == d) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << r.numerator << "/" << r.denominator << ", want "
                                       << n << "/" << d;
}

}  // namespace

TEST(RationalScalar, SimplifyGivesNormalFormAndKeepsZeroDenominators) {
  struct Case { int64_t n, d, wn, wd; };
  const Case cases[] = {{4, 6, 2, 3},  {3, -6, -1, 2}, {-12, -8, 3, 2}, {0, -5, 0, 1},
                        {7, 1, 7, 1},  {-5, 0, 1, 0},  {5, 0, 1, 0},    {0, 0, 0, 0},
                        {-4, 6, -2, 3}};
  for (const auto& c : cases) EXPECT_TRUE(Stored(Rational_Simplify(Q(c.n, c.d)), c.wn, c.wd)) << c.n << "/" << c.d;
  EXPECT_EQ(Rational_Gcd(12, -8), -4);  // sign of the second argument
  EXPECT_EQ(Rational_Gcd(-12, 8), 4);
  EXPECT_EQ(Rational_Gcd(7, 0), 7);
}

TEST(RationalScalar, ConstructorsAndIntegerAssignmentStoreUnchanged) {
  EXPECT_TRUE(Stored(Rational_From_Int64_Pair(2, 4), 2, 4));
  EXPECT_TRUE(Stored(Rational_From_Int_Pair(1, -2), 1, -2));
  EXPECT_TRUE(Stored(Rational_From_Int64(-7), -7, 1));
  RATIONAL r;
  r = int32_t{5};
  EXPECT_TRUE(Stored(r, 5, 1));
  r = int64_t{-9};
  EXPECT_TRUE(Stored(r, -9, 1));
}

TEST(RationalScalar, ContinuedFractionFromReals) {
  struct Case { double x; int64_t n, d; };
  const Case single[] = {{0.5, 1, 2},   {-0.75, -3, 4}, {0.1, 1, 10},      {1.25, 5, 4}, {2.0, 2, 1},
                         {0.0, 0, 1},   {0.3333333, 1, 3}, {M_PI, 355, 113}, {0.001, 1, 999}};
  for (const auto& c : single)
    EXPECT_TRUE(Stored(Rational_From_Real(static_cast<float>(c.x)), c.n, c.d)) << c.x;
  const Case dbl[] = {{0.5, 1, 2}, {-0.75, -3, 4}, {M_PI, 355, 113}, {0.001, 0, 1}, {-0.0, 0, 1}};
  for (const auto& c : dbl) EXPECT_TRUE(Stored(Rational_From_Double(c.x), c.n, c.d)) << c.x;
  RATIONAL r;
  r = 0.25;
  EXPECT_TRUE(Stored(r, 1, 4));
  r = -1.5f;
  EXPECT_TRUE(Stored(r, -3, 2));
}

TEST(RationalScalar, LimitDenominatorGivesOnlyConvergents) {
  EXPECT_TRUE(Stored(Rational_Limit_Denominator(Q(355, 113), 10), 22, 7));
  EXPECT_TRUE(Stored(Rational_Limit_Denominator(Q(355, 113), 100), 22, 7));
  EXPECT_TRUE(Stored(Rational_Limit_Denominator(Q(355, 113), 0), 1, 0));
  EXPECT_TRUE(Stored(Rational_Limit_Denominator(Q(-355, 113), 0), -1, 0));
  EXPECT_TRUE(Stored(Rational_Limit_Denominator(Q(2, 3), 2), 1, 1));
  EXPECT_EQ(Max_Denominator, 999);  // the argument bound leaves it alone
}

TEST(RationalScalar, RealsOutsideTheContract) {
  // Not finite: 0/1. Integer part beyond 32 bits: kept exactly in 64 bits.
  EXPECT_TRUE(Stored(Rational_From_Double(std::nan("")), 0, 1));
  EXPECT_TRUE(Stored(Rational_From_Double(INFINITY), 0, 1));
  EXPECT_TRUE(Stored(Rational_From_Double(-1.0e12), -1000000000000, 1));
  EXPECT_TRUE(Stored(Rational_From_Double(3.0e9 + 0.5), 6000000001, 2));
}

TEST(RationalScalar, ConversionsOut) {
  EXPECT_EQ(Rational_Nint(Q(5, 2)), 3);
  EXPECT_EQ(Rational_Nint(Q(-5, 2)), -3);
  EXPECT_EQ(Rational_Nint(Q(1, 3)), 0);
  EXPECT_EQ(static_cast<int32_t>(Q(5, 2)), 3);  // assignment rounds, it does not truncate
  EXPECT_EQ(Rational_Nint_Int64(Q(-7, 2)), -4);
  EXPECT_EQ(Rational_Nearest_Int64(Q(-7, 2)), -4);
  EXPECT_EQ(Rational_Nearest_Int64(Q(10000000000LL * 3 + 1, 2)), 15000000001LL);
  EXPECT_EQ(Rational_Truncate(Q(-7, 2)), -3);
  EXPECT_FLOAT_EQ(Rational_To_Real(Q(1, 3)), 1.0f / 3.0f);
  EXPECT_DOUBLE_EQ(Rational_To_Double(Q(1, 3)), 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(Rational_Real_Value(Q(-3, 4)), -0.75);
  EXPECT_DOUBLE_EQ(static_cast<double>(Q(7, 8)), 0.875);
  // Out of range and zero denominators: saturation and 0, not a trap.
  EXPECT_EQ(Rational_Nint(Q(10000000000LL)), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(Rational_Nint(Q(0, 0)), 0);
  EXPECT_EQ(Rational_Truncate(Q(3, 0)), 0);
  EXPECT_EQ(Rational_Truncate(Q(std::numeric_limits<int64_t>::min(), -1)), std::numeric_limits<int64_t>::min());
}

TEST(RationalScalar, ArithmeticExamples) {
  EXPECT_TRUE(Stored(Q(1, 6) + Q(1, 3), 1, 2));
  EXPECT_TRUE(Stored(Q(1, 2) - Q(1, 2), 0, 1));
  EXPECT_TRUE(Stored(Q(2, 3) * Q(3, 4), 1, 2));
  EXPECT_TRUE(Stored(Q(1, 2) / Q(-1, 3), -3, 2));
  EXPECT_TRUE(Stored(Q(1, 2) / Q(0, 1), 0, 1));
  EXPECT_TRUE(Stored(Q(3, 4) / int64_t{0}, 0, 1));
  EXPECT_TRUE(Stored(int64_t{3} / Q(2, 5), 15, 2));
  EXPECT_TRUE(Stored(int64_t{3} / Q(0, 5), 0, 1));
  EXPECT_TRUE(Stored(Q(2, 0) / Q(1, 2), 0, 1));  // dividend with denominator 0
  EXPECT_TRUE(Stored(2 + Q(1, 4), 9, 4));
  EXPECT_TRUE(Stored(Q(1, 4) + 2, 9, 4));
  EXPECT_TRUE(Stored(2 - Q(1, 4), 7, 4));
  EXPECT_TRUE(Stored(Q(1, 4) - 2, -7, 4));
  EXPECT_TRUE(Stored(-Q(2, -4), 1, 2));
  EXPECT_TRUE(Stored(3 * Q(1, 6), 1, 2));
  EXPECT_TRUE(Stored(Q(1, 6) * -3, -1, 2));
  EXPECT_TRUE(Stored(Q(1, 6) / 2, 1, 12));
  EXPECT_TRUE(Stored(Q(1, 0) + Q(1, 2), 1, 0));  // a zero denominator is carried through
}

// The mission of the type is exactness: a*b/b = a, (a+b)-b = a and
// a*(1/a) = 1 for many values, all in normal form.
TEST(RationalScalar, ExactIdentities) {
  std::mt19937 gen(12345);
  std::uniform_int_distribution<int64_t> num(-999, 999), den(1, 999);
  for (int k = 0; k < 2000; ++k) {
    const RATIONAL a = Rational_Simplify(Q(num(gen), den(gen)));
    RATIONAL b = Q(num(gen), den(gen));
    if (b.numerator == 0) b.numerator = 7;
    const RATIONAL p = a * b / b, s = (a + b) - b;
    EXPECT_TRUE(Stored(p, a.numerator, a.denominator));
    EXPECT_TRUE(Stored(s, a.numerator, a.denominator));
    EXPECT_GT(p.denominator, 0);
    if (p.numerator != 0) {
      EXPECT_EQ(Rational_Gcd(p.denominator, Rational_Num_Modulo(p)), 1);
      EXPECT_TRUE(Stored(a * Rational_Reciprocal(a), 1, 1));
    }
    EXPECT_EQ(a < b, Rational_To_Double(a) < Rational_To_Double(b));
  }
}

TEST(RationalScalar, Comparisons) {
  EXPECT_TRUE(Q(1, -2) < Q(1, 3));  // operands normalised first
  EXPECT_TRUE(Q(1, 2) <= Q(2, 4));
  EXPECT_TRUE(Q(1, 2) >= Q(2, 4));
  EXPECT_FALSE(Q(1, 2) > Q(2, 4));
  EXPECT_TRUE(Q(7, 2) > 3);
  EXPECT_TRUE(3 < Q(7, 2));
  EXPECT_TRUE(Q(-7, -2) >= 3);
  EXPECT_FALSE(Q(7, -2) >= -3);
  EXPECT_TRUE(-4 <= Q(7, -2));
  EXPECT_TRUE(Rational_Greater_Int(Q(7, 2), 3));
  EXPECT_TRUE(Q(2, 4) == Q(1, 2));
  EXPECT_TRUE(Q(1, -2) == Q(-1, 2));
  EXPECT_TRUE(Q(1, 3) != Q(1, 2));
  // Equality with an integer looks at the stored fields: 2/2 is neither 1 nor not 1.
  EXPECT_FALSE(Q(2, 2) == 1);
  EXPECT_FALSE(Q(2, 2) != 1);
  EXPECT_FALSE(1 == Q(2, 2));
  EXPECT_FALSE(1 != Q(2, 2));
  EXPECT_TRUE(Q(1, 1) == 1);
  EXPECT_TRUE(Q(3, 1) != 1);
}

TEST(RationalScalar, AbsReciprocalAndIntegerTest) {
  EXPECT_TRUE(Stored(Rational_Abs(Q(-3, 4)), 3, 4));
  EXPECT_TRUE(Stored(Rational_Abs(Q(3, -4)), -3, -4));
  EXPECT_TRUE(Stored(Rational_Reciprocal(Q(-2, 3)), 3, -2));
  EXPECT_TRUE(Stored(Rational_Reciprocal(Q(0, 5)), 0, 1));
  EXPECT_TRUE(Rational_Is_Integer(Q(5, 1)));
  EXPECT_FALSE(Rational_Is_Integer(Q(4, 2)));
}

TEST(RationalScalar, RemaindersAndUnitInterval) {
  EXPECT_EQ(Rational_Num_Modulo(Q(-7, 2)), 1);
  EXPECT_EQ(Rational_Num_Mod(Q(-7, 2)), -1);
  EXPECT_TRUE(Stored(Rational_Mod_Int(Q(-7, 4), 1), -3, 4));
  EXPECT_TRUE(Stored(Rational_Modulo_Int(Q(-7, 4), 1), 1, 4));
  EXPECT_TRUE(Stored(Rational_Mod_Int(Q(-7, 3), 2), -1, 3));
  EXPECT_TRUE(Stored(Rational_Modulo_Int(Q(-7, 3), 2), 5, 3));
  EXPECT_TRUE(Stored(Rational_Modulo_Int(Q(1, 3), 0), 0, 1));
  struct Case { int64_t n, d, wn, wd; };
  const Case cases[] = {{-7, 4, 1, 4}, {9, 4, 1, 4},  {2, 4, 2, 4},  {1, 1, 0, 1},
                        {1, -2, 1, 2}, {-8, -3, 2, 3}, {0, 1, 0, 1}, {-3, 1, 0, 1},
                        // far from the cell: one step, not a trillion
                        {1000000000001LL, 2, 1, 2}, {5, 0, 5, 0}};
  for (const auto& c : cases) {
    RATIONAL r = Q(c.n, c.d);
    Rational_Into_Unit_Interval(r);
    EXPECT_TRUE(Stored(r, c.wn, c.wd)) << c.n << "/" << c.d;
  }
}

TEST(RationalScalar, TextForm) {
  struct Case { int64_t n, d; const char* text; };
  const Case cases[] = {{6, 4, "3/2"}, {3, -6, "-1/2"}, {-5, 1, "-5"}, {0, 1, "0"}, {7, 0, "7/0"},
                        {std::numeric_limits<int64_t>::min() + 1, 3, "-9223372036854775807/3"}};
  for (const auto& c : cases) {
    const std::string t = Rational_To_Text(Q(c.n, c.d));
    ASSERT_EQ(t.size(), 81u);
    EXPECT_EQ(t, std::string(c.text) + std::string(81 - std::string(c.text).size(), ' '));
  }
}

TEST(RationalScalar, OverflowWrapsWithoutUndefinedBehaviour) {
  // The system does not detect overflow; here it must at least be defined
  // (the sanitizer build stops on signed overflow).
  const int64_t big = std::numeric_limits<int64_t>::max();
  const RATIONAL r = Q(big, 1) * Q(big, 1);
  EXPECT_GT(r.denominator, 0);
  const RATIONAL m = Rational_Simplify(Q(std::numeric_limits<int64_t>::min(), -1));
  EXPECT_EQ(m.denominator, 1);
}
