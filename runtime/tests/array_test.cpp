// rt::Array, rt::FixedArray and rt::OnDemandArray: bounds, storage order,
// value semantics, checks.
#include "runtime/array.h"
#include "runtime/stop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// Drives the three array types through their public calls and compares the results with values
// worked out by hand. The Array tests cover allocation, element access, copying, moving, release
// and the refusal of oversized requests. The FixedArray test pins down the layout of in-place
// storage, and the OnDemandArray tests separate const reads, answered without storage, from
// writes, which create it. One test lowers rt's allocation cap and lifts it again before its
// overflow checks. The index-check tests are compiled only where RT_BOUNDS_CHECK is defined.
TEST(Array, LowerBoundsAndColumnMajorOrder) {
  rt::Array<int, 2> a;
  EXPECT_FALSE(a.allocated());
  a.allocate(3, {0, 2});  // a(1:3, 0:2)
  ASSERT_TRUE(a.allocated());
  EXPECT_EQ(a.lbound(1), 1);
  EXPECT_EQ(a.ubound(1), 3);
  EXPECT_EQ(a.lbound(2), 0);
  EXPECT_EQ(a.ubound(2), 2);
  EXPECT_EQ(a.size(2), 3);
  EXPECT_EQ(a.size(), 9);
  for (int v : a) EXPECT_EQ(v, 0);  // fresh storage is zero
  for (int j = 0; j <= 2; ++j)
    for (int i = 1; i <= 3; ++i) a(i, j) = 10 * i + j;
  // The first index varies fastest in storage.
  const int expected[] = {10, 20, 30, 11, 21, 31, 12, 22, 32};
  // Element (i, j) sits at offset (i - 1) + 3 * j: a(2, 1) is at 1 + 3 = 4, where the expected
  // list holds 21.
  EXPECT_TRUE(std::equal(a.begin(), a.end(), expected));
  // The argument is a subscript within the bounds 0:2, not a count from one, so 1 picks the middle
  // column: 11, 21, 31.
  auto col = a.column(1);
  ASSERT_EQ(col.size(), 3u);
  EXPECT_EQ(col[0], 11);
  EXPECT_EQ(col[2], 31);
}

TEST(Array, NegativeBoundsAndHigherRank) {
  rt::Array<double, 3> a({-2, 2}, {5, 6}, 2);
  a(-2, 5, 1) = 1.5;
  a(2, 6, 2) = 2.5;
  EXPECT_EQ(a.data()[0], 1.5);
  EXPECT_EQ(a.data()[a.size() - 1], 2.5);
  // Extent zero still counts as allocated; the bounds are 1:0, which is why the upper bound is 0.
  rt::Array<int, 1> empty(0);
  EXPECT_TRUE(empty.allocated());
  EXPECT_EQ(empty.size(), 0);
  EXPECT_EQ(empty.ubound(1), 0);
}

TEST(Array, CopiesAreDeepAndMovesEmptyTheSource) {
  rt::Array<int, 1> a({0, 4});
  a = 7;
  rt::Array<int, 1> b = a;
  b(0) = 1;
  EXPECT_EQ(a(0), 7);
  EXPECT_EQ(b.lbound(), 0);
  EXPECT_FALSE(a == b);
  b(0) = 7;
  EXPECT_TRUE(a == b);
  rt::Array<int, 1> c = std::move(b);
  EXPECT_FALSE(b.allocated());
  EXPECT_EQ(c(4), 7);
  rt::Array<int, 1> unallocated;
  c = unallocated;
  EXPECT_FALSE(c.allocated());
  a.deallocate();
  EXPECT_FALSE(a.allocated());
  EXPECT_EQ(a.size(), 0);
}

TEST(Array, LogicalArraysHoldRealBools) {
  rt::Array<bool, 1> flags(3);
  flags(2) = true;
  // Taking a plain bool* compiles only if the elements are real bool objects; the proxy of
  // std::vector<bool> would not convert.
  bool* p = &flags(2);
  EXPECT_TRUE(*p);
  EXPECT_FALSE(flags(1));
}

#ifdef RT_BOUNDS_CHECK
TEST(Array, IndexChecksNameTheDimension) {
  rt::Array<int, 2> a(3, {0, 2});
  // a(4, 0) would have offset 3, inside the nine elements, so a check on the offset alone would
  // miss it: each subscript is held to its own bounds.
  EXPECT_THROW(a(4, 0), std::out_of_range);
  EXPECT_THROW(a(1, -1), std::out_of_range);
  try {
    a(1, 3);
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_NE(std::strstr(e.what(), "dimension 2"), nullptr) << e.what();
    EXPECT_NE(std::strstr(e.what(), "0:2"), nullptr) << e.what();
  }
  rt::Array<int, 1> none;
  EXPECT_THROW(none(1), std::out_of_range);
  rt::FArray<int, 3, 3> m{};
  EXPECT_THROW(m(0, 1), std::out_of_range);
  EXPECT_THROW(m(1, 4), std::out_of_range);
}
#endif

TEST(Array, FailedAllocationsStopOrReportAndNeverWrap) {
  rt::set_allocation_cap(1000 * sizeof(double));
  rt::Array<double, 2> a(10, 10);
  // The cap is 8000 bytes. The 10 by 10 array takes 800, while 100 by 100 would take 80000 and is
  // refused by a status instead of an exception.
  EXPECT_EQ(a.allocate_stat({rt::Bounds(100), rt::Bounds(100)}), rt::kAllocationFailed);
  EXPECT_EQ(a.size(), 100);  // left as it was
  try {
    // 2000 doubles are 16000 bytes, which the message gives as 16 KB, counting 1000 bytes to the
    // KB.
    a.allocate(1000, 2);
    FAIL();
  } catch (const rt::Stop& s) {
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.text,
              " => There is not enough memory for an array of 16 KB: the run stops, and its files are kept as they were");
  }
  rt::set_allocation_cap(SIZE_MAX);
  // Extents whose product overflows are refused rather than wrapped round.
  rt::Array<double, 3> huge;
  // 2^40 * 2^40 * 16 is 2^84, which wraps to 0 in 64 bits; an unchecked product would look like a
  // tiny request.
  EXPECT_EQ(huge.allocate_stat({rt::Bounds(int64_t{1} << 40), rt::Bounds(int64_t{1} << 40), rt::Bounds(16)}),
            rt::kAllocationFailed);
  EXPECT_FALSE(huge.allocated());
  EXPECT_EQ(huge.allocate_stat({rt::Bounds(2), rt::Bounds(3), rt::Bounds(4)}), 0);
  EXPECT_EQ(huge.size(), 24);
}

TEST(FixedArray, RecordMatrixIsPlainColumnMajorStorage) {
  rt::FArray<int, 3, 3> m{{1, 2, 3, 4, 5, 6, 7, 8, 9}};
  EXPECT_EQ(m(1, 1), 1);
  EXPECT_EQ(m(2, 1), 2);  // first index fastest
  EXPECT_EQ(m(1, 2), 4);
  EXPECT_EQ(m(3, 3), 9);
  static_assert(std::is_trivially_copyable_v<rt::FArray<int, 3, 3>>);
  static_assert(sizeof(rt::FArray<float, 3>) == 3 * sizeof(float));
  rt::FixedArray<double, rt::Dim<0, 10>> w{};
  w(0) = 1;
  w(10) = 2;
  EXPECT_EQ(w.lbound(), 0);
  EXPECT_EQ(w.ubound(), 10);
  EXPECT_EQ(w.size(), 11);
  EXPECT_EQ(w.data()[10], 2);
  auto copy = m;
  copy(2, 2) = 0;
  EXPECT_EQ(m(2, 2), 5);
  EXPECT_FALSE(copy == m);
}

TEST(OnDemandArray, ReadsItsInitialValueUntilWrittenAndAgainAfterRelease) {
  rt::OnDemandArray<float, rt::Dim<1, 6>, rt::Dim<0, 2999>, rt::Dim<1, 80>> list;
  // Reads through this const reference pick the const call operator, the one that must leave the
  // array without storage.
  const auto& view = list;
  EXPECT_EQ(view(6, 2999, 80), 0.0f);
  EXPECT_FALSE(list.has_storage());  // const reads give the array no storage
  EXPECT_EQ(list.lbound(2), 0);
  EXPECT_EQ(list.ubound(2), 2999);
  EXPECT_EQ(list.size(), 6 * 3000 * 80);
  list(2, 0, 1) = 1.5f;
  ASSERT_TRUE(list.has_storage());
  EXPECT_EQ(view(2, 0, 1), 1.5f);
  EXPECT_EQ(view(6, 2999, 80), 0.0f);  // the rest of fresh storage is zero
  EXPECT_EQ(list.stored()->data()[1], 1.5f);  // the FixedArray's column-major layout
  list.release();
  EXPECT_FALSE(list.has_storage());
  EXPECT_EQ(view(2, 0, 1), 0.0f);

  // Texts read as the initial text given, and their storage starts from it.
  rt::OnDemandArray<std::string, rt::Dim<1, 3>, rt::Dim<1, 500>> labels{std::string(6, ' ')};
  EXPECT_EQ(std::as_const(labels)(3, 500), "      ");
  labels(1, 1) = "O1";
  EXPECT_EQ(std::as_const(labels)(1, 1), "O1");
  EXPECT_EQ(std::as_const(labels)(2, 1), "      ");
  EXPECT_EQ(labels.initial(), "      ");
}

TEST(OnDemandArray, CopiesAreDeepAndKeepTheInitialValue) {
  rt::OnDemandArray<std::string, rt::Dim<1, 4>> a{"----"};
  rt::OnDemandArray<std::string, rt::Dim<1, 4>> empty_copy = a;
  EXPECT_FALSE(empty_copy.has_storage());
  EXPECT_EQ(std::as_const(empty_copy)(4), "----");
  a(2) = "x";
  rt::OnDemandArray<std::string, rt::Dim<1, 4>> b = a;
  b(2) = "y";
  EXPECT_EQ(std::as_const(a)(2), "x");
  EXPECT_EQ(std::as_const(b)(2), "y");
  EXPECT_EQ(std::as_const(b)(1), "----");
  b = empty_copy;  // assigning an array without storage frees the storage
  EXPECT_FALSE(b.has_storage());
  EXPECT_EQ(std::as_const(b)(2), "----");
}

TEST(OnDemandArray, ThreadsWritingAtOnceShareOneStorage) {
  // Every thread's first write may be the one that brings the storage to
  // life: all writes must land in the one storage that wins.
  for (int round = 0; round < 20; ++round) {
    // A fresh array each round, because the race is only in the first write. Thread t writes row t
    // alone, so no two threads touch the same element.
    rt::OnDemandArray<int32_t, rt::Dim<1, 64>, rt::Dim<1, 1000>> a;
    std::vector<std::thread> team;
    for (int t = 1; t <= 64; ++t)
      team.emplace_back([&a, t] {
        for (int k = 1; k <= 1000; ++k) a(t, k) = t * k;
      });
    for (std::thread& th : team) th.join();
    const auto& view = a;
    // Each product is at least 1, so a write lost with a discarded storage would read as 0 and be
    // counted; counting gives one message instead of thousands.
    int wrong = 0;
    for (int t = 1; t <= 64; ++t)
      for (int k = 1; k <= 1000; ++k) wrong += view(t, k) != t * k;
    ASSERT_EQ(wrong, 0) << "round " << round;
  }
}

#ifdef RT_BOUNDS_CHECK
TEST(OnDemandArray, IndexOutsideItsBoundsIsCaughtWithOrWithoutStorage) {
  rt::OnDemandArray<float, rt::Dim<1, 3>, rt::Dim<1, 2>> a;
  EXPECT_THROW((void)std::as_const(a)(4, 1), std::out_of_range);
  EXPECT_FALSE(a.has_storage());
  EXPECT_THROW(a(1, 3) = 1.0f, std::out_of_range);
  a(3, 2) = 1.0f;
  // (0, 2) would have offset -1 + 3 = 2, inside the six elements, so only the check of the first
  // subscript catches it.
  EXPECT_THROW((void)std::as_const(a)(0, 2), std::out_of_range);
}
#endif

}  // namespace
