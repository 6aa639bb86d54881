// Index sorts, text sorting and partitioning, median, counting sort by key
// and the exchange family.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crystlib/math/zorl_math_general.h"

namespace zorl {
namespace {

using IV = std::vector<int32_t>;
using FV = std::vector<float>;
using SV = std::vector<std::string>;

class Sorting : public ::testing::Test {
 protected:
  // The sort routines report through the same shared error state as the Debye functions.
  void SetUp() override { Math_Error_State.reset(); }
};

// Returns 1-based positions in ascending order of value and leaves the values alone, so the k-th
// smallest is a[index[k] - 1]. The fill of -1 would show any entry that was not written.
IV sorted_index(const FV& a) {
  IV index(a.size(), -1);
  SORT(a, static_cast<int32_t>(a.size()), index);
  return index;
}

TEST_F(Sorting, IndexSortExamples) {
  EXPECT_EQ(sorted_index({3, 1, 2}), (IV{2, 3, 1}));
  EXPECT_EQ(sorted_index({5, 5, 5}), (IV{1, 2, 3}));
  // The index sort is not stable: nine equal values come back in a scrambled but fixed order, and
  // this line pins that order. Three equal values keep theirs.
  EXPECT_EQ(sorted_index(FV(9, 5.0f)), (IV{6, 5, 8, 7, 1, 2, 4, 3, 9}));
  EXPECT_EQ(sorted_index({8, 7, 6, 5, 4, 3, 2, 1}), (IV{8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(sorted_index({42}), (IV{1}));
  // A count of 0 is no error and leaves the index as it was.
  IV untouched{7, 7};
  SORT(FV{1, 2}, 0, untouched);
  EXPECT_EQ(untouched, (IV{7, 7}));
  EXPECT_FALSE(Math_Error_State.error);
}

TEST_F(Sorting, IndexSortOrdersLargeInputs) {
  std::mt19937 gen(3);
  std::uniform_int_distribution<int32_t> d(-1000, 1000);
  for (int n : {10, 100, 5000}) {
    IV a(static_cast<size_t>(n));
    for (auto& x : a) x = d(gen);
    IV index(a.size());
    SORT_I(a, n, index);
    EXPECT_FALSE(Math_Error_State.error);
    // Sorting a copy of the index must give 1 to n, each once. Order alone would not reveal a
    // repeated or lost position.
    IV seen = index;
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < n; ++i) ASSERT_EQ(seen[i], i + 1);  // a permutation
    for (int i = 1; i < n; ++i) ASSERT_LE(a[index[i - 1] - 1], a[index[i] - 1]);
  }
  // A count beyond the arrays is refused with a message.
  IV small(2);
  // Unlike the Debye functions, a sort clears the error state when it starts, so the flag
  // describes the latest call.
  SORT_I(IV{3, 1}, 5, small);
  EXPECT_TRUE(Math_Error_State.error);
  SORT_I(IV{3, 1}, 2, small);  // the next call clears it
  EXPECT_FALSE(Math_Error_State.error);
}

TEST_F(Sorting, Texts) {
  SV t{"b", "a", "c"};
  Sort_Strings(t);
  EXPECT_EQ(t, (SV{"a", "b", "c"}));
  SV u{"pear", "apple  ", "apple", "Zebra", "\xc3\xa9t\xc3\xa9", "fig"};
  Sort_Strings(u);
  // Upper case before lower case, bytes above 127 last; "apple" and
  // "apple  " are equal texts.
  EXPECT_EQ(u[0], "Zebra");
  // Trailing blanks do not count in comparisons, so either form of "apple" may come first; only
  // the first five characters are checked.
  EXPECT_EQ(u[1].substr(0, 5), "apple");
  EXPECT_EQ(u[2].substr(0, 5), "apple");
  EXPECT_EQ(u[3], "fig");
  EXPECT_EQ(u[4], "pear");
  EXPECT_EQ(u[5], "\xc3\xa9t\xc3\xa9");
}

TEST_F(Sorting, PartitionMarkers) {
  struct Case { SV in, out; int32_t marker; };
  // The marker is the 1-based start of the second part: no text before it is greater than one from
  // it on. Equal texts split near the middle, as in {b, b, b} with marker 3. For a single text the
  // marker is 2, one past the end, and the second part is empty.
  const Case cases[] = {{{"b", "a", "c"}, {"a", "b", "c"}, 2},
                        {{"a", "a"}, {"a", "a"}, 2},
                        {{"b", "b", "b"}, {"b", "b", "b"}, 3},
                        {{"x"}, {"x"}, 2}};
  for (const auto& c : cases) {
    SV a = c.in;
    int32_t marker = 0;
    Partition_Strings(a, marker);
    EXPECT_EQ(a, c.out);
    EXPECT_EQ(marker, c.marker);
  }
}

TEST_F(Sorting, Median) {
  struct Case { FV in; int32_t n; float med; FV after; };
  // The routine rearranges its input, and the last column pins how. {4, 1, 3, 2} is only split
  // into a lower and an upper half, and the median is (2 + 3) / 2 = 2.5. A count of 0 gives 0 and
  // moves nothing.
  const Case cases[] = {{{3, 1, 2}, 3, 2.0f, {1, 2, 3}},
                        {{4, 1, 3, 2}, 4, 2.5f, {2, 1, 3, 4}},
                        {{5, 5, 5, 5}, 4, 5.0f, {5, 5, 5, 5}},
                        {{7, 9}, 0, 0.0f, {7, 9}},
                        {{7, 9}, 2, 8.0f, {7, 9}},
                        {{7}, 1, 7.0f, {7}}};
  for (const auto& c : cases) {
    FV x = c.in;
    float med = -1;
    Median_Of_Values(x, c.n, med);
    EXPECT_EQ(med, c.med);
    EXPECT_EQ(x, c.after);
  }
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> d(-10, 10);
  for (int n : {5, 6, 31, 32, 101, 1000}) {
    FV x(static_cast<size_t>(n));
    for (auto& v : x) v = d(gen);
    FV s = x;
    std::sort(s.begin(), s.end());
    // An even count averages the two middle values. The same float arithmetic is used here, so the
    // result can be compared exactly.
    const float want = n % 2 ? s[n / 2] : 0.5f * (s[n / 2 - 1] + s[n / 2]);
    float med = 0;
    Median_Of_Values(x, n, med);
    EXPECT_EQ(med, want) << n;
    std::sort(x.begin(), x.end());
    EXPECT_EQ(x, s);  // a permutation of the values
  }
}

// Values that are not numbers are outside the contract of both routines;
// they must still end without running past the arrays.
TEST_F(Sorting, NotANumberDoesNotRunAway) {
  std::mt19937 gen(8);
  std::uniform_real_distribution<float> d(0, 1);
  for (int trial = 0; trial < 50; ++trial) {
    FV a(40);
    // About one value in five becomes NaN. Every comparison with NaN is false, so a scan that
    // relies on meeting a larger or smaller value may find none.
    for (auto& x : a) x = d(gen) < 0.2f ? NAN : d(gen);
    IV index(a.size());
    SORT(a, 40, index);
    IV seen = index;
    std::sort(seen.begin(), seen.end());
    // The order is undefined here, but the index must still be a permutation.
    for (int i = 0; i < 40; ++i) ASSERT_EQ(seen[i], i + 1);
    float med = 0;
    // Only the return from the call matters; the value is not checked.
    Median_Of_Values(a, 40, med);
  }
  FV x{1, NAN, 3};
  float med = 0;
  Median_Of_Values(x, 3, med);
  EXPECT_TRUE(std::isnan(med));
}

TEST_F(Sorting, CountingSortByKeyIsStable) {
  IV dst(4, 0);
  // The keys are looked up through the source entries: source value s has key number s. Both 2 and
  // 4 have key 10 and keep their order.
  Counting_Sort_By_Key(IV{30, 10, 20, 10}, 4, IV{1, 2, 3, 4}, dst);
  EXPECT_EQ(dst, (IV{2, 4, 3, 1}));
  IV two(3, 0);
  // With a count of 2 only entries 4 and 2 are taken. Their keys are equal, so they stay as given,
  // and the third place of the target is not touched.
  Counting_Sort_By_Key(IV{30, 10, 20, 10}, 2, IV{4, 2}, two);
  EXPECT_EQ(two, (IV{4, 2, 0}));
  IV neg(3, 0);
  Counting_Sort_By_Key(IV{-1, -5, 3}, 3, IV{1, 2, 3}, neg);
  EXPECT_EQ(neg, (IV{2, 1, 3}));
  IV none{9, 9};
  Counting_Sort_By_Key(IV{1, 2}, 0, IV{1, 2}, none);
  EXPECT_EQ(none, (IV{9, 9}));
  // Keys spread over the whole 32-bit range: same stable order, no huge table.
  IV wide(4, 0);
  // The difference between the largest and smallest key does not fit in 32 bits, so it cannot be
  // used as a table size in that type.
  Counting_Sort_By_Key(IV{INT32_MAX, INT32_MIN, 0, INT32_MIN}, 4, IV{1, 2, 3, 4}, wide);
  EXPECT_EQ(wide, (IV{2, 4, 3, 1}));
}

TEST_F(Sorting, Exchange) {
  const double tiny = -3.0e-300;
  double a = 0.1, b = tiny;
  Swap_Values(a, b);
  // The comparison is by bytes. The value is below the float range, so an exchange through a
  // single-precision temporary would lose it.
  EXPECT_EQ(std::memcmp(&a, &tiny, sizeof a), 0);
  EXPECT_EQ(b, 0.1);
  float x = 1, y = 2;
  Swap_Values(x, y);
  EXPECT_EQ(x, 2.0f);
  FV u{1, 2, 3}, v{4, 5, 6};
  Swap_Values(u, v);
  EXPECT_EQ(u, (FV{4, 5, 6}));
  std::array<std::array<int32_t, 2>, 2> m{{{1, 2}, {3, 4}}}, n{{{5, 6}, {7, 8}}};
  Swap_Values(m, n);
  EXPECT_EQ(m[1][0], 7);
  EXPECT_EQ(n[0][1], 2);
  const bool mask[3] = {true, false, true};
  FV p{1, 2, 3}, q{4, 5, 6};
  // Only positions 1 and 3 are exchanged; the middle elements stay in their own arrays.
  Masked_Swap_Values(p, q, mask);
  EXPECT_EQ(p, (FV{4, 2, 6}));
  EXPECT_EQ(q, (FV{1, 5, 3}));
  int32_t i = 1, j = 2;
  // For single values the mask is one flag, and false leaves both as they are.
  Masked_Swap_Values(i, j, false);
  EXPECT_EQ(i, 1);
}

}  // namespace
}  // namespace zorl
