// Exact scalar rationals: normal form, conversions, arithmetic identities,
// comparisons and text form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "crystlib/rational/zorl_rational_arithmetic.h"
#include "runtime/text.h"

using namespace zorl;

namespace {

// Checks scalar rational operations mostly through tables of inputs and the exact fields expected
// back. Operands are built without reduction, so forms such as 2/4 or 1/-2 reach the routines as
// written, and results are compared by numerator and denominator, not by value. There is no
// fixture here: tests that read the shared Rational_Error_State reset it themselves before the
// calls they judge. Seeded random values and operands near the 64-bit limits complete the tables.
RATIONAL Q(int64_t n, int64_t d = 1) { return RATIONAL{n, d}; }

// Field-by-field equality: the tests care about how a value is stored.
::testing::AssertionResult Stored(const RATIONAL& r, int64_t n, int64_t d) {
  // 2/4 does not pass for 1/2 here, so the helper also checks reduction and the place of the sign.
  if (r.numerator == n && r.denominator == d) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << r.numerator << "/" << r.denominator << ", want "
                                       << n << "/" << d;
}

}  // namespace

TEST(RationalScalar, SimplifyGivesNormalFormAndKeepsZeroDenominators) {
  // n/d is the input and wn/wd the stored result wanted.
  struct Case { int64_t n, d, wn, wd; };
  // The divisor carries the sign of the denominator: 3/-6 divided by -3 gives -1/2. With a zero
  // denominator the sign is lost, as -5/0 and 5/0 both become 1/0, while 0/0 stays as it is.
  const Case cases[] = {{4, 6, 2, 3},  {3, -6, -1, 2}, {-12, -8, 3, 2}, {0, -5, 0, 1},
                        {7, 1, 7, 1},  {-5, 0, 1, 0},  {5, 0, 1, 0},    {0, 0, 0, 0},
                        {-4, 6, -2, 3}};
  for (const auto& c : cases) EXPECT_TRUE(Stored(Rational_Simplify(Q(c.n, c.d)), c.wn, c.wd)) << c.n << "/" << c.d;
  EXPECT_EQ(Rational_Gcd(12, -8), -4);  // sign of the second argument
  EXPECT_EQ(Rational_Gcd(-12, 8), 4);
  EXPECT_EQ(Rational_Gcd(7, 0), 7);
}

TEST(RationalScalar, ConstructorsAndIntegerAssignmentStoreUnchanged) {
  // 2/4 stays 2/4: construction does not reduce, so code that needs the normal form has to
  // simplify first.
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
  // The float nearest 0.001 lies slightly above it, so its reciprocal is just below 1000 and the
  // integer part 999 is still an allowed denominator, giving 1/999.
  const Case single[] = {{0.5, 1, 2},   {-0.75, -3, 4}, {0.1, 1, 10},      {1.25, 5, 4}, {2.0, 2, 1},
                         {0.0, 0, 1},   {0.3333333, 1, 3}, {M_PI, 355, 113}, {0.001, 1, 999}};
  for (const auto& c : single)
    EXPECT_TRUE(Stored(Rational_From_Real(static_cast<float>(c.x)), c.n, c.d)) << c.x;
  // In double precision 1/0.001 comes out as 1000, which exceeds the limit of 999, so the
  // expansion falls back to the previous convergent 0/1. For pi the convergent after 355/113 has
  // denominator 33102, so both precisions stop there.
  const Case dbl[] = {{0.5, 1, 2}, {-0.75, -3, 4}, {M_PI, 355, 113}, {0.001, 0, 1}, {-0.0, 0, 1}};
  for (const auto& c : dbl) EXPECT_TRUE(Stored(Rational_From_Double(c.x), c.n, c.d)) << c.x;
  RATIONAL r;
  r = 0.25;
  EXPECT_TRUE(Stored(r, 1, 4));
  r = -1.5f;
  EXPECT_TRUE(Stored(r, -3, 2));
}

TEST(RationalScalar, LimitDenominatorGivesOnlyConvergents) {
  // 355/113 expands to the convergents 3/1, 22/7 and 355/113; the bound 10 admits the second.
  EXPECT_TRUE(Stored(Rational_Limit_Denominator(Q(355, 113), 10), 22, 7));
  // Fractions between convergents are not tried: 311/99 would be closer and is within the bound,
  // yet 22/7 is returned.
  EXPECT_TRUE(Stored(Rational_Limit_Denominator(Q(355, 113), 100), 22, 7));
  // A bound of 0 rejects even the denominator 1, which leaves the starting value 1/0, with the
  // sign of the input.
  EXPECT_TRUE(Stored(Rational_Limit_Denominator(Q(355, 113), 0), 1, 0));
  EXPECT_TRUE(Stored(Rational_Limit_Denominator(Q(-355, 113), 0), -1, 0));
  // The convergents of 2/3 are 0/1, 1/1 and 2/3, so the bound 2 gives 1/1 although 1/2 is nearer.
  EXPECT_TRUE(Stored(Rational_Limit_Denominator(Q(2, 3), 2), 1, 1));
  EXPECT_EQ(Max_Denominator, 999);  // the argument bound leaves it alone
}

TEST(RationalScalar, RealsOutsideTheContract) {
  // Integer part beyond 32 bits: kept exactly in 64 bits.
  Rational_Error_State.reset();
  EXPECT_TRUE(Stored(Rational_From_Double(-1.0e12), -1000000000000, 1));
  // 3000000000.5 is exact in a double, and its integer part already exceeds the 32-bit range.
  EXPECT_TRUE(Stored(Rational_From_Double(3.0e9 + 0.5), 6000000001, 2));
  EXPECT_FALSE(Rational_Error_State.error);
  // Not finite, or beyond 64 bits: 0/1 and the error, naming the routine.
  const struct {
    double x;
    // Selects the float or the double entry point; the expected message names the one that was
    // called.
    bool single;
    const char* message;
  } refused[] = {{std::nan(""), false, "Rational_From_Double: the value is not a finite number"},
                 {INFINITY, false, "Rational_From_Double: the value is not a finite number"},
                 {-INFINITY, true, "Rational_From_Real: the value is not a finite number"},
                 {1e30, false, "Rational_From_Double: the value does not fit in 64-bit integers"},
                 {-1e19, true, "Rational_From_Real: the value does not fit in 64-bit integers"}};
  for (const auto& c : refused) {
    // Reset per case, or the flag left by the previous one would satisfy the check even if this
    // call raised nothing.
    Rational_Error_State.reset();
    const RATIONAL r = c.single ? Rational_From_Real(static_cast<float>(c.x)) : Rational_From_Double(c.x);
    EXPECT_TRUE(Stored(r, 0, 1)) << c.x;
    EXPECT_TRUE(Rational_Error_State.error) << c.x;
    EXPECT_EQ(Rational_Error_State.message, std::string(c.message) + std::string(132 - std::string(c.message).size(), ' '));
  }
  // The last case leaves the flag set, and no fixture clears it for the tests that follow.
  Rational_Error_State.reset();
}

TEST(RationalScalar, ConversionsOut) {
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3, not the even neighbour 2.
  EXPECT_EQ(Rational_Nint(Q(5, 2)), 3);
  EXPECT_EQ(Rational_Nint(Q(-5, 2)), -3);
  EXPECT_EQ(Rational_Nint(Q(1, 3)), 0);
  EXPECT_EQ(static_cast<int32_t>(Q(5, 2)), 3);  // assignment rounds, it does not truncate
  EXPECT_EQ(Rational_Nint_Int64(Q(-7, 2)), -4);
  EXPECT_EQ(Rational_Nearest_Int64(Q(-7, 2)), -4);
  // 30000000001/2 = 15000000000.5 rounds up to a value that would not fit in 32 bits.
  EXPECT_EQ(Rational_Nearest_Int64(Q(10000000000LL * 3 + 1, 2)), 15000000001LL);
  // Truncation goes towards zero, so -3.5 gives -3 where rounding gives -4.
  EXPECT_EQ(Rational_Truncate(Q(-7, 2)), -3);
  EXPECT_FLOAT_EQ(Rational_To_Real(Q(1, 3)), 1.0f / 3.0f);
  EXPECT_DOUBLE_EQ(Rational_To_Double(Q(1, 3)), 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(Rational_Real_Value(Q(-3, 4)), -0.75);
  EXPECT_DOUBLE_EQ(static_cast<double>(Q(7, 8)), 0.875);
  // Out of range and zero denominators: saturation and 0, not a trap.
  EXPECT_EQ(Rational_Nint(Q(10000000000LL)), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(Rational_Nint(Q(0, 0)), 0);
  EXPECT_EQ(Rational_Truncate(Q(3, 0)), 0);
  Rational_Error_State.reset();
  // The exact quotient is 2^63, one more than the largest int64_t. Dividing directly would
  // overflow, so the result is the maximum together with the error.
  EXPECT_EQ(Rational_Truncate(Q(std::numeric_limits<int64_t>::min(), -1)), std::numeric_limits<int64_t>::max());
  EXPECT_TRUE(Rational_Error_State.error);
  Rational_Error_State.reset();
}

TEST(RationalScalar, ArithmeticExamples) {
  Rational_Error_State.reset();
  EXPECT_TRUE(Stored(Q(1, 6) + Q(1, 3), 1, 2));
  EXPECT_TRUE(Stored(Q(1, 2) - Q(1, 2), 0, 1));
  EXPECT_TRUE(Stored(Q(2, 3) * Q(3, 4), 1, 2));
  // The sign of the divisor ends up in the numerator: the result is stored as -3/2, not 3/-2.
  EXPECT_TRUE(Stored(Q(1, 2) / Q(-1, 3), -3, 2));
  EXPECT_TRUE(Stored(int64_t{3} / Q(2, 5), 15, 2));
  EXPECT_FALSE(Rational_Error_State.error);
  // A zero divisor (or a dividend n/0) gives 0/1 and the error.
  const RATIONAL quotients[] = {Q(1, 2) / Q(0, 1), Q(3, 4) / int64_t{0}, int64_t{3} / Q(0, 5), Q(2, 0) / Q(1, 2),
                                Rational_Modulo_Int(Q(1, 3), 0), Rational_Mod_Int(Q(1, 3), 0)};
  for (const RATIONAL& q : quotients) EXPECT_TRUE(Stored(q, 0, 1));
  // Wrapping the operations in functions delays them until the loop has reset the state, so each
  // message can be tied to one operation.
  for (const auto& [f, text] : std::vector<std::pair<std::function<RATIONAL()>, std::string>>{
           {[] { return Q(1, 2) / Q(0, 1); }, "Rational_Divide: division by zero"},
           {[] { return Q(3, 4) / int64_t{0}; }, "Rational_Divide_Int: division by zero"},
           {[] { return int64_t{3} / Q(0, 5); }, "Int_Divide_Rational: division by zero"},
           {[] { return Q(2, 0) / Q(1, 2); }, "Rational_Divide: the dividend has a zero denominator"},
           {[] { return Rational_Mod_Int(Q(1, 3), 0); }, "Rational_Mod_Int: division by zero"}}) {
    Rational_Error_State.reset();
    f();
    EXPECT_TRUE(Rational_Error_State.error) << text;
    EXPECT_EQ(rt::trim(Rational_Error_State.message), text);
  }
  // The loop above ends with the error set on purpose.
  Rational_Error_State.reset();
  EXPECT_TRUE(Stored(2 + Q(1, 4), 9, 4));
  EXPECT_TRUE(Stored(Q(1, 4) + 2, 9, 4));
  EXPECT_TRUE(Stored(2 - Q(1, 4), 7, 4));
  EXPECT_TRUE(Stored(Q(1, 4) - 2, -7, 4));
  EXPECT_TRUE(Stored(-Q(2, -4), 1, 2));
  EXPECT_TRUE(Stored(3 * Q(1, 6), 1, 2));
  EXPECT_TRUE(Stored(Q(1, 6) * -3, -1, 2));
  EXPECT_TRUE(Stored(Q(1, 6) / 2, 1, 12));
  // Addition passes a zero denominator on without the 0/1 result that division gives for the
  // dividend 2/0 above.
  EXPECT_TRUE(Stored(Q(1, 0) + Q(1, 2), 1, 0));  // a zero denominator is carried through
}

// The mission of the type is exactness: a*b/b = a, (a+b)-b = a and
// a*(1/a) = 1 for many values, all in normal form.
TEST(RationalScalar, ExactIdentities) {
  std::mt19937 gen(12345);
  std::uniform_int_distribution<int64_t> num(-999, 999), den(1, 999);
  for (int k = 0; k < 2000; ++k) {
    // a is reduced first because the results come back in normal form and are compared with its
    // fields. b stays unreduced, so common factors also enter the arithmetic.
    const RATIONAL a = Rational_Simplify(Q(num(gen), den(gen)));
    RATIONAL b = Q(num(gen), den(gen));
    // A zero b would turn a * b / b into a division by zero; 7 merely stands in as a non-zero
    // numerator.
    if (b.numerator == 0) b.numerator = 7;
    const RATIONAL p = a * b / b, s = (a + b) - b;
    EXPECT_TRUE(Stored(p, a.numerator, a.denominator));
    EXPECT_TRUE(Stored(s, a.numerator, a.denominator));
    EXPECT_GT(p.denominator, 0);
    // Zero is left out because its reciprocal is stored as 0/1, so the product could not be 1.
    if (p.numerator != 0) {
      // gcd(d, n mod d) equals gcd(n, d), so 1 means lowest terms. For a whole number d = 1 and
      // the remainder is 0, and the gcd is still 1.
      EXPECT_EQ(Rational_Gcd(p.denominator, Rational_Num_Modulo(p)), 1);
      EXPECT_TRUE(Stored(a * Rational_Reciprocal(a), 1, 1));
    }
    // Distinct fractions with denominators up to 999 differ by at least 1/998001, far more than
    // double rounding, so comparing as doubles is a valid cross-check here.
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
  // -7/-2 is 3.5, so the two signs must cancel before the comparison; the raw numerator -7 would
  // give the wrong answer.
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
  // 3/-4 is negative, and its absolute value is stored as -3/-4: the value is right, but both
  // fields are negative. Callers that read the numerator's sign need to simplify first.
  EXPECT_TRUE(Stored(Rational_Abs(Q(3, -4)), -3, -4));
  // The fields are swapped as they are, so the minus sign moves to the denominator.
  EXPECT_TRUE(Stored(Rational_Reciprocal(Q(-2, 3)), 3, -2));
  // Zero has no reciprocal; 0/1 is returned instead of a zero denominator.
  EXPECT_TRUE(Stored(Rational_Reciprocal(Q(0, 5)), 0, 1));
  EXPECT_TRUE(Rational_Is_Integer(Q(5, 1)));
  EXPECT_FALSE(Rational_Is_Integer(Q(4, 2)));
}

TEST(RationalScalar, RemaindersAndUnitInterval) {
  // Modulo rounds the quotient down, -7 = -4*2 + 1, while mod truncates it, -7 = -3*2 - 1.
  EXPECT_EQ(Rational_Num_Modulo(Q(-7, 2)), 1);
  EXPECT_EQ(Rational_Num_Mod(Q(-7, 2)), -1);
  EXPECT_TRUE(Stored(Rational_Mod_Int(Q(-7, 4), 1), -3, 4));
  EXPECT_TRUE(Stored(Rational_Modulo_Int(Q(-7, 4), 1), 1, 4));
  // -7/3 divided by 2 is -7/6. Truncated to -1 it leaves -7/3 + 2 = -1/3; rounded down to -2 it
  // leaves -7/3 + 4 = 5/3.
  EXPECT_TRUE(Stored(Rational_Mod_Int(Q(-7, 3), 2), -1, 3));
  EXPECT_TRUE(Stored(Rational_Modulo_Int(Q(-7, 3), 2), 5, 3));
  struct Case { int64_t n, d, wn, wd; };
  // The interval includes 0 but not 1, so 1/1 maps to 0/1. 2/4 is already inside and keeps its
  // fields, and 5/0 is left untouched.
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
  // The text shows the reduced form, so 6/4 prints as 3/2 and a denominator of 1 is dropped. 7/0
  // keeps its numerator, unlike Rational_Simplify, which would make it 1/0.
  const Case cases[] = {{6, 4, "3/2"}, {3, -6, "-1/2"}, {-5, 1, "-5"}, {0, 1, "0"}, {7, 0, "7/0"},
                        {std::numeric_limits<int64_t>::min() + 1, 3, "-9223372036854775807/3"}};
  for (const auto& c : cases) {
    const std::string t = Rational_To_Text(Q(c.n, c.d));
    // Checked first and fatally: the result is blank-padded to 81 characters, and the comparison
    // below builds its padding from that width.
    ASSERT_EQ(t.size(), 81u);
    EXPECT_EQ(t, std::string(c.text) + std::string(81 - std::string(c.text).size(), ' '));
  }
}

// Results that fit in 64 bits are exact however large the intermediate
// products; results that do not fit give 0/1 and the error.
TEST(RationalScalar, LargeValuesAreExactOrFlagged) {
  const int64_t MAX = std::numeric_limits<int64_t>::max(), MIN = std::numeric_limits<int64_t>::min();
  const int64_t p32 = int64_t{1} << 32, p40 = int64_t{1} << 40, p62 = int64_t{1} << 62;
  struct Case {
    const char* name;
    std::function<RATIONAL()> f;
    bool flagged;
    int64_t n, d;  // the exact result when not flagged
  };
  // For 2^62/3 * 3/2^61 the product 3 * 2^62 exceeds 64 bits though the answer is 2. Flagged cases
  // have no such way out: 1/2^32 + 1/(2^32+1) has coprime denominators whose product is above
  // 2^64. 1/MIN cannot be simplified because a positive denominator of 2^63 is one too large, yet
  // 1 / (1/MIN) is MIN itself and fits.
  const Case cases[] = {
      {"2^40/3 * 3/2^40", [=] { return Q(p40, 3) * Q(3, p40); }, false, 1, 1},
      {"2^62/3 * 3/2^61", [=] { return Q(p62, 3) * Q(3, p62 / 2); }, false, 2, 1},
      {"1/2^40 + 1/2^40", [=] { return Q(1, p40) + Q(1, p40); }, false, 1, p40 / 2},
      {"MAX/2^40 - MAX/2^40", [=] { return Q(MAX, p40) - Q(MAX, p40); }, false, 0, 1},
      {"(MAX-1)/2 + (MAX-1)/2", [=] { return Q(MAX - 1, 2) + Q(MAX - 1, 2); }, false, MAX - 1, 1},
      {"MIN + 0", [=] { return Q(MIN) + Q(0); }, false, MIN, 1},
      {"-(MIN+1)", [=] { return -Q(MIN + 1); }, false, MAX, 1},
      {"MAX * 1/MAX", [=] { return Q(MAX) * Q(1, MAX); }, false, 1, 1},
      {"MAX / MAX", [=] { return Q(MAX) / Q(MAX); }, false, 1, 1},
      {"2^40/3 * 2^40/5", [=] { return Q(p40, 3) * Q(p40, 5); }, true, 0, 0},
      {"1/2^32 + 1/(2^32+1)", [=] { return Q(1, p32) + Q(1, p32 + 1); }, true, 0, 0},
      {"MAX + 1", [=] { return Q(MAX) + 1; }, true, 0, 0},
      {"MIN - 1", [=] { return Q(MIN) - 1; }, true, 0, 0},
      {"-MIN", [=] { return -Q(MIN); }, true, 0, 0},
      {"Abs(MIN)", [=] { return Rational_Abs(Q(MIN)); }, true, 0, 0},
      {"MAX * 2", [=] { return Q(MAX) * 2; }, true, 0, 0},
      {"1 / (1/MIN)", [=] { return 1 / Q(1, MIN); }, false, MIN, 1},
      {"Simplify(1/MIN)", [=] { return Rational_Simplify(Q(1, MIN)); }, true, 0, 0},
  };
  for (const Case& c : cases) {
    Rational_Error_State.reset();
    const RATIONAL r = c.f();
    EXPECT_EQ(Rational_Error_State.error, c.flagged) << c.name;
    if (c.flagged) {
      // A flagged result is always 0/1 here; the zeros in the table's n and d are fillers that are
      // not compared.
      EXPECT_TRUE(Stored(r, 0, 1)) << c.name;
      // Searches for the common part, since the start of the message names the routine and differs
      // between cases.
      EXPECT_NE(Rational_Error_State.message.find("does not fit in 64-bit integers"), std::string::npos) << c.name;
    } else {
      EXPECT_TRUE(Stored(r, c.n, c.d)) << c.name;
    }
  }
  // Comparisons of large values are exact and never set the error.
  Rational_Error_State.reset();
  // The two sides are 1 + 1/(MAX-1) and 1 + 1/(MAX-2). As doubles both would be 1, so just an
  // exact comparison can order them.
  EXPECT_TRUE(Q(MAX, MAX - 1) < Q(MAX - 1, MAX - 2));
  EXPECT_TRUE(Q(MIN, MAX) < Q(MIN + 1, MAX));
  // MAX/3 is 3074457345618258602 and a third, so it must fall strictly between the two
  // neighbouring integers tested.
  EXPECT_TRUE(Q(MAX, 3) > int64_t{3074457345618258602});
  EXPECT_TRUE(Q(MAX, 3) < int64_t{3074457345618258603});
  EXPECT_FALSE(Q(MAX, MAX - 1) == Q(MAX - 1, MAX - 2));
  // MAX is odd: the integer division drops the half that the rational keeps.
  EXPECT_TRUE(Q(MAX, 2) != int64_t{MAX / 2});
  EXPECT_FALSE(Rational_Error_State.error);
}
