// Zeroing by pages: the range asked for reads zero afterwards and nothing
// beside it changes, whether the memory is adopted zero pages, plain memory,
// or a block forgotten again; adopted whole pages are handed back.
#include "runtime/pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr size_t Bytes = (size_t{1} << 20) + 123;  // a block that ends inside a page

// Fills the block with a pattern that no byte of which is zero.
void Scribble(unsigned char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(1 + i % 251);
}

// Checks that [from, to) reads zero and every other byte of the block still
// holds the pattern.
void Expect_Zeroed_Only(const unsigned char* p, size_t n, size_t from, size_t to) {
  size_t wrong = 0, first = n;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char want = (i >= from && i < to) ? 0 : static_cast<unsigned char>(1 + i % 251);
    if (p[i] != want) {
      ++wrong;
      if (first == n) first = i;
    }
  }
  EXPECT_EQ(wrong, 0u) << "first wrong byte at " << first << " (range " << from << " to " << to << ")";
}

// The resident pages among the whole pages of [p, p + n).
size_t Resident_Pages(const unsigned char* p, size_t n) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  const uintptr_t first = (a + page - 1) / page * page, last = (a + n) / page * page;
  if (first >= last) return 0;
  std::vector<unsigned char> in((last - first) / page);
  if (mincore(reinterpret_cast<void*>(first), last - first, in.data()) != 0) return SIZE_MAX;
  size_t count = 0;
  for (unsigned char c : in) count += c & 1u;
  return count;
}

TEST(Pages, ZeroFillClearsExactlyTheRangeOfAnyMemory) {
  // Ranges that start and end inside pages, cover whole pages only, lie in
  // one page, reach the block's ends, or are empty.
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const struct {
    size_t from, to;
  } ranges[] = {{7, Bytes - 5}, {page, 9 * page}, {100, 200}, {0, Bytes}, {3 * page + 1, 3 * page + 1}};
  for (int kind = 0; kind < 3; ++kind) {
    auto* p = static_cast<unsigned char*>(std::calloc(1, Bytes));
    ASSERT_NE(p, nullptr);
    const bool adopted = kind != 1 && rt::adopt_zero_pages(p, Bytes);
    if (kind == 0) {
      EXPECT_TRUE(adopted) << "a calloc block of a megabyte has whole pages to adopt";
    }
    if (kind == 2) rt::forget_zero_pages(p);  // freed pages must not be handed back later
    for (const auto& r : ranges) {
      Scribble(p, Bytes);
      rt::zero_fill(p + r.from, r.to - r.from);
      Expect_Zeroed_Only(p, Bytes, r.from, r.to);
    }
    if (kind == 0 && adopted) {
      // A clear of the whole block hands its whole pages back: none stays
      // resident, and they read as zero.
      Scribble(p, Bytes);
      ASSERT_GT(Resident_Pages(p, Bytes), 0u);
      rt::zero_fill(p, Bytes);
      EXPECT_EQ(Resident_Pages(p, Bytes), 0u);
      Expect_Zeroed_Only(p, Bytes, 0, Bytes);
      rt::forget_zero_pages(p);
    }
    std::free(p);
  }
}

TEST(Pages, ZeroIntoFreshPagesClearsABlockThatHeldOtherData) {
  // Blocks that start and end inside pages, one shorter than a page, and
  // a block whose bytes were written before (memory an allocator hands out
  // again holds what it held): all read zero afterwards, and their whole
  // pages take no memory until touched.
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  for (const size_t offset : {size_t{0}, size_t{8}, page - 24}) {
    for (const size_t n : {Bytes, size_t{100}, 3 * page}) {
      const size_t whole = (n + offset + page + page - 1) / page * page;  // aligned_alloc takes whole pages
      auto* base = static_cast<unsigned char*>(std::aligned_alloc(page, whole));
      ASSERT_NE(base, nullptr);
      unsigned char* p = base + offset;
      Scribble(base, n + offset + page);
      const bool adopted = rt::zero_into_fresh_pages(p, n);
      EXPECT_EQ(adopted, Resident_Pages(p, n) == 0 && n >= 2 * page) << "offset " << offset << ", " << n << " bytes";
      if (n >= 2 * page) {
        EXPECT_TRUE(adopted) << "a block of whole pages has pages to adopt";
      }
      // Nothing before or after the block changes.
      size_t wrong = 0;
      for (size_t i = 0; i < n + offset + page; ++i) {
        const bool inside = i >= offset && i < offset + n;
        wrong += base[i] != (inside ? 0 : static_cast<unsigned char>(1 + i % 251));
      }
      EXPECT_EQ(wrong, 0u) << "offset " << offset << ", " << n << " bytes";
      if (adopted) rt::forget_zero_pages(p);
      std::free(base);
    }
  }
  EXPECT_FALSE(rt::zero_into_fresh_pages(nullptr, 10));
}

TEST(Pages, LargePageStorageIsAlignedAndUsable) {
  const size_t n = (size_t{5} << 20) + 17;
  auto* p = static_cast<unsigned char*>(rt::allocate_large_pages(n));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (uintptr_t{2} << 20), 0u);
  std::memset(p, 0x5a, n);
  EXPECT_EQ(p[0], 0x5a);
  EXPECT_EQ(p[n - 1], 0x5a);
  std::free(p);
  EXPECT_EQ(rt::allocate_large_pages(SIZE_MAX - 1), nullptr);
}

// Lasting blocks follow one another in one region, each at its alignment,
// and every byte of each is usable; a block larger than the region gets
// storage of its own.
TEST(Pages, LastingLargePageBlocksFollowOneAnotherInOneRegion) {
  const size_t first_bytes = (size_t{1} << 20) + 3, second_bytes = 5000;
  auto* a = static_cast<unsigned char*>(rt::allocate_lasting_large_pages(first_bytes, 8));
  auto* b = static_cast<unsigned char*>(rt::allocate_lasting_large_pages(second_bytes, 64));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
  EXPECT_GE(b, a + first_bytes);
  EXPECT_LT(b, a + first_bytes + 64);
  std::memset(a, 0x11, first_bytes);
  std::memset(b, 0x22, second_bytes);
  EXPECT_EQ(a[first_bytes - 1], 0x11);
  EXPECT_EQ(b[0], 0x22);
  const size_t huge = size_t{40} << 20;
  auto* c = static_cast<unsigned char*>(rt::allocate_lasting_large_pages(huge, 16));
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c + huge <= a || c >= b + second_bytes);
  c[0] = c[huge - 1] = 0x33;
  EXPECT_EQ(a[first_bytes - 1], 0x11);
  EXPECT_EQ(b[second_bytes - 1], 0x22);
  std::free(c);  // larger than the region: allocate_large_pages's storage, which std::free frees
  EXPECT_EQ(rt::allocate_lasting_large_pages(16, 3), nullptr);
  EXPECT_EQ(rt::allocate_lasting_large_pages(SIZE_MAX - 1, 8), nullptr);
}

}  // namespace
