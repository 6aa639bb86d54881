// Factorials, common multiples and factors, the prime table, the safe
// Euclidean norm, extreme positions, table lookup and unit-cell reduction.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "crystlib/math/zorl_math_general.h"

namespace zorl {
namespace {

using IV = std::vector<int32_t>;
using FV = std::vector<float>;

TEST(IntegerHelpers, Factorials) {
  EXPECT_EQ(Factorial(12), 479001600);
  // 13! = 6227020800 does not fit in 32 bits (12! is the last that does), and the result is 0
  // instead of a wrapped value.
  EXPECT_EQ(Factorial(13), 0);
  EXPECT_EQ(Factorial(0), 1);
  // Arguments below 1 give the empty product 1.
  EXPECT_EQ(Factorial(-4), 1);
  // 20! is exact in a double and 10! in a float, so equality can be demanded.
  EXPECT_EQ(Factorial_dp(20), 2432902008176640000.0);
  EXPECT_EQ(Factorial_sp(10), 3628800.0f);
  // 35! is about 1.03e40 and 171! about 1.24e309, each just past the range of its type.
  EXPECT_TRUE(std::isinf(Factorial_sp(35)));
  EXPECT_TRUE(std::isinf(Factorial_dp(171)));
  EXPECT_TRUE(std::isinf(Factorial_dp(2147483647)));  // at once, not after 2^31 steps
}

TEST(IntegerHelpers, LeastCommonMultipleAndEuclid) {
  struct Case { int32_t a, b, lcm; };
  // If either number is below 2 the larger one is returned: (0, 5) gives 5 and (-3, 4) gives 4.
  // std::lcm would give 0 and 12, which is why the comparison loop below starts at 2.
  const Case cases[] = {{2, 7, 14}, {4, 6, 12}, {14, 7, 14}, {1, 9, 9}, {0, 5, 5}, {-3, 4, 4},
                        {12, 18, 36}, {8, 8, 8}, {9, 49, 441}, {360, 84, 2520}};
  for (const auto& c : cases) EXPECT_EQ(Least_Common_Multiple(c.a, c.b), c.lcm) << c.a << "," << c.b;
  // Against the standard library for coprime-heavy ranges.
  for (int32_t a = 2; a < 60; ++a)
    for (int32_t b = 2; b < 60; ++b) ASSERT_EQ(Least_Common_Multiple(a, b), std::lcm(a, b)) << a << "," << b;
  EXPECT_EQ(Last_Euclid_Divisor(7, 3), 3);
  // The remainders run 5 mod 3 = 2, then 3 mod 2 = 1; the divisor that left 1 is the answer, 2.
  // For (3, 5) the first step merely exchanges the numbers.
  EXPECT_EQ(Last_Euclid_Divisor(5, 3), 2);
  EXPECT_EQ(Last_Euclid_Divisor(3, 5), 2);
  EXPECT_EQ(Last_Euclid_Divisor(6, 4), 0);  // a common factor: no divisor leaves 1
  EXPECT_EQ(Last_Euclid_Divisor(5, 0), 0);
}

TEST(IntegerHelpers, PrimeTable) {
  // Positions count from 1.
  EXPECT_EQ(Prime_Table[1], 2);
  EXPECT_EQ(Prime_Table[2], 3);
  EXPECT_EQ(Prime_Table[25], 97);
  EXPECT_EQ(Prime_Table[1000], 7919);
  for (int k = 2; k <= 1000; ++k) ASSERT_LT(Prime_Table[k - 1], Prime_Table[k]);
}

TEST(IntegerHelpers, Coprime) {
  // Each pair shares a factor, but no factor divides all three numbers.
  EXPECT_TRUE(Coprime(IV{6, 10, 15}));
  EXPECT_FALSE(Coprime(IV{6, 10, 14}));
  // Every prime divides 0, so zeros alone are not coprime; a single 1 among them is enough to
  // change that.
  EXPECT_FALSE(Coprime(IV{0, 0}));
  EXPECT_TRUE(Coprime(IV{1, 0, 0}));
  // 7919 is the last prime in the table and is still tried.
  EXPECT_FALSE(Coprime(IV{7919 * 2, 7919 * 3}));
  EXPECT_TRUE(Coprime(IV{11, 22}, 5));  // only primes up to 5 are tried
  EXPECT_FALSE(Coprime(IV{11, 22}, 11));
  EXPECT_FALSE(Coprime(IV{}));
  EXPECT_FALSE(Coprime(IV{-4, 6}));
}

TEST(IntegerHelpers, ReduceByCommonFactor) {
  struct Case { IV v, w; int32_t g; };
  // Repeated and different primes are collected, as in 12, 18 with factor 6. Zeros do not prevent
  // a reduction, signs are kept, and a vector of zeros reports factor 1.
  const Case cases[] = {{{4, 6, 8}, {2, 3, 4}, 2}, {{12, 18}, {2, 3}, 6}, {{0, 0, 6}, {0, 0, 1}, 6},
                        {{-4, 6}, {-2, 3}, 2},     {{3, 5}, {3, 5}, 1},   {{0, 0}, {0, 0}, 1},
                        {{1, -1}, {1, -1}, 1},     {{7919 * 2, 7919 * 4}, {1, 2}, 7919 * 2}};
  for (const auto& c : cases) {
    // The start values -99 and -1 appear in no expected result, so both outputs must have been
    // written.
    IV w(c.v.size(), -99);
    int32_t g = -1;
    Reduce_By_Common_Factor(c.v, w, g);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(g, c.g);
  }
}

TEST(IntegerHelpers, EuclideanNormWithoutOverflowOrUnderflow) {
  EXPECT_EQ(Euclidean_Norm(2, FV{3, 4}), 5.0f);
  // The squares would be 1e40, beyond the float range of about 3.4e38, and in the next case 1e-50,
  // which would underflow to 0.
  EXPECT_NEAR(Euclidean_Norm(2, FV{1.0e20f, 1.0e20f}), 1.4142135e20f, 1e14f);
  EXPECT_EQ(Euclidean_Norm(1, FV{1.0e-25f}), 1.0e-25f);
  // Tiny, ordinary and huge components together; only the huge one counts at this tolerance.
  EXPECT_NEAR(Euclidean_Norm(3, FV{1.0e-25f, 3.0f, 1.0e20f}), 1.0e20f, 1e14f);
  EXPECT_NEAR(Euclidean_Norm(2, FV{3.0e-21f, 4.0e-21f}), 5.0e-21f, 1e-27f);
  EXPECT_EQ(Euclidean_Norm(0, FV{1}), 0.0f);
}

TEST(IntegerHelpers, ExtremeLocations) {
  // Positions count from 1, and the first of equal extremes wins.
  EXPECT_EQ(Max_Location_Int(IV{3, 7, 7, 1}), 2);
  EXPECT_EQ(Min_Location_Int(IV{3, 1, 7, 1}), 2);
  EXPECT_EQ(Min_Location(FV{2.0f, 1.0f, 1.0f}), 2);
  EXPECT_EQ(Max_Location(FV{-INFINITY, -INFINITY}), 1);  // nothing beats the start value
  // An empty input also gives 1, so callers must check the size before using the position.
  EXPECT_EQ(Max_Location_dp(std::vector<double>{}), 1);
  EXPECT_EQ(Min_Location_dp(std::vector<double>{5, -2, 8}), 2);
}

TEST(IntegerHelpers, TableLookup) {
  const FV t{1, 2, 3, 4};
  struct Case { float x; int32_t pos; };
  // Inside the table the result p satisfies t(p) < x <= t(p+1), so 2 gives 1 and 2.5 gives 2. The
  // ends are exceptions: anything up to the first entry gives 1, and the last entry or more gives
  // the last position.
  const Case cases[] = {{0.5f, 1}, {1, 1}, {4, 4}, {9, 4}, {2.5f, 2}, {2, 1}, {3.5f, 3}};
  for (const auto& c : cases) EXPECT_EQ(Locate_In_Table(t, 4, c.x), c.pos) << c.x;
  // Among repeated entries the interval before the first of them is chosen.
  EXPECT_EQ(Locate_In_Table(FV{1, 2, 2, 2, 3}, 5, 2), 1);
  EXPECT_EQ(Locate_In_Array(t, 3.5f), 3);
  EXPECT_EQ(Locate_In_Int_Table(IV{10, 20, 30}, 3, 25), 2);
  EXPECT_EQ(Locate_In_Int_Array(IV{10, 20, 30}, 30), 3);
  EXPECT_EQ(Locate_In_Table(t, 10, 9), 4);  // a count beyond the table stays inside it
  EXPECT_EQ(Locate_In_Table(FV{}, 0, 1), 0);
}

TEST(IntegerHelpers, ReduceIntoCell) {
  // Ten is added before the whole part is cut off: -0.25 becomes 9.75, then 0.75. Below -10 the
  // sum is still negative, so -10.5 gives -0.5.
  const auto r = Reduce_Into_Cell(FV{-0.25f, 1.0f, 2.75f, -10.5f, 0.99999994f});
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0], 0.75f);
  EXPECT_EQ(r[1], 0.0f);
  EXPECT_EQ(r[2], 0.75f);
  EXPECT_EQ(r[3], -0.5f);
  EXPECT_EQ(r[4], 0.0f);  // x + 10 rounds up to 11 in single precision
}

}  // namespace
}  // namespace zorl
