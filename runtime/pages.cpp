#include "runtime/pages.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif
// GCC names AddressSanitizer by a macro, clang (before 16) by a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define RT_PAGES_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RT_PAGES_LEAK_CHECKED 1
#endif
#endif
#if defined(RT_PAGES_LEAK_CHECKED)
#include <sanitizer/lsan_interface.h>
#endif

namespace rt {

namespace {

// Zero into a range of any memory, writing only the blocks that hold a
// non-zero byte (a cleared problem's few set values spoil few blocks).
void compare_and_zero(unsigned char* p, size_t bytes) noexcept {
  constexpr size_t block = 65536;
  for (size_t i = 0; i < bytes; i += block) {
    const size_t m = std::min(block, bytes - i);
    unsigned char* b = p + i;
    if (b[0] != 0 || std::memcmp(b, b + 1, m - 1) != 0) std::memset(b, 0, m);
  }
}

#if defined(__linux__)

// The adopted page ranges [first, last), by the start of their block. Made
// once and never destroyed: a store that lives to the end of the program
// forgets nothing, and one freed by a static destructor must still be found.
struct Block_List {
  std::mutex lock;
  struct Block {
    uintptr_t start;  // the block as the caller gave it
    uintptr_t first;  // its whole pages
    uintptr_t last;
  };
  std::vector<Block> blocks;  // sorted by first
};

Block_List& block_list() {
  static Block_List* list = new Block_List();
  return *list;
}

uintptr_t page_bytes() noexcept {
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  return page;
}
uintptr_t page_up(uintptr_t a) noexcept { return (a + page_bytes() - 1) / page_bytes() * page_bytes(); }
uintptr_t page_down(uintptr_t a) noexcept { return a / page_bytes() * page_bytes(); }

// The adopted pages within the whole pages [first, last), or an empty range.
std::pair<uintptr_t, uintptr_t> adopted_within(uintptr_t first, uintptr_t last) noexcept {
  Block_List& list = block_list();
  std::lock_guard<std::mutex> hold(list.lock);
  auto it = std::upper_bound(list.blocks.begin(), list.blocks.end(), first,
                             [](uintptr_t a, const Block_List::Block& b) { return a < b.first; });
  if (it != list.blocks.begin()) --it;
  for (; it != list.blocks.end() && it->first < last; ++it) {
    const uintptr_t lo = std::max(first, it->first), hi = std::min(last, it->last);
    if (lo < hi) return {lo, hi};
  }
  return {0, 0};
}

#endif

// The large page of x86-64 and of most 64-bit systems.
constexpr size_t Large_Page_Bytes = size_t{2} << 20;

}  // namespace

void* allocate_large_pages(size_t bytes) noexcept {
#if defined(__linux__)
  constexpr size_t large = Large_Page_Bytes;
  if (bytes > SIZE_MAX - large) return nullptr;
  const size_t length = (bytes + large - 1) / large * large;
  void* p = std::aligned_alloc(large, length);
  if (p == nullptr) return nullptr;
  // Only advice: without large pages the storage is ordinary memory.
  madvise(p, length, MADV_HUGEPAGE);
  return p;
#else
  return std::malloc(bytes == 0 ? 1 : bytes);
#endif
}

void* allocate_lasting_large_pages(size_t bytes, size_t align) noexcept {
  if (align == 0 || (align & (align - 1)) != 0 || align > 4096) return nullptr;
#if defined(__linux__)
  constexpr size_t large = Large_Page_Bytes;
  // Address space only: a large page of it that is never written is never
  // given memory.
  constexpr size_t reserved = size_t{32} << 20;
  struct Region {
    std::mutex lock;
    unsigned char* base = nullptr;
    size_t used = 0;
    bool failed = false;
  };
  static Region* region = new Region();
  std::lock_guard<std::mutex> hold(region->lock);
  if (region->base == nullptr && !region->failed) {
    // Mapped with a large page's room to spare and cut to a large-page boundary.
    void* m = mmap(nullptr, reserved + large, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m == MAP_FAILED) {
      region->failed = true;
    } else {
      const uintptr_t a = reinterpret_cast<uintptr_t>(m), first = (a + large - 1) / large * large;
      if (first > a) munmap(m, first - a);
      munmap(reinterpret_cast<void*>(first + reserved), a + large - first);  // first - a < large: never empty
      region->base = reinterpret_cast<unsigned char*>(first);
      madvise(region->base, reserved, MADV_HUGEPAGE);  // only advice
#if defined(RT_PAGES_LEAK_CHECKED)
      // The objects here hold the program's heap blocks: the leak checker
      // must look into them as into the heap.
      __lsan_register_root_region(region->base, reserved);
#endif
    }
  }
  if (region->base != nullptr) {
    const size_t at = (region->used + align - 1) / align * align;
    if (at <= reserved && bytes <= reserved - at) {
      region->used = at + bytes;
      return region->base + at;
    }
  }
#endif
  return allocate_large_pages(bytes);
}

bool adopt_zero_pages(void* p, size_t bytes) noexcept {
#if defined(__linux__)
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  if (p == nullptr || bytes > UINTPTR_MAX - a) return false;
  const uintptr_t first = page_up(a), last = page_down(a + bytes);
  if (first >= last) return false;
  // New private anonymous pages in place of the block's own: whatever memory
  // the allocator took them from, they now read as zero once handed back.
  void* fresh = mmap(reinterpret_cast<void*>(first), last - first, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  if (fresh == MAP_FAILED) return false;
  Block_List& list = block_list();
  try {
    std::lock_guard<std::mutex> hold(list.lock);
    auto it = std::lower_bound(list.blocks.begin(), list.blocks.end(), first,
                               [](const Block_List::Block& b, uintptr_t x) { return b.first < x; });
    list.blocks.insert(it, {a, first, last});
  } catch (...) {
    return false;  // no memory for the list: the pages are plain zero memory
  }
  return true;
#else
  (void)p;
  (void)bytes;
  return false;
#endif
}

bool zero_into_fresh_pages(void* p, size_t bytes) noexcept {
  auto* c = static_cast<unsigned char*>(p);
  if (p == nullptr || bytes == 0) return false;
#if defined(__linux__)
  if (adopt_zero_pages(p, bytes)) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(c), first = page_up(a), last = page_down(a + bytes);
    std::memset(c, 0, first - a);
    std::memset(reinterpret_cast<unsigned char*>(last), 0, a + bytes - last);
    return true;
  }
#endif
  // No fresh pages (or no room to remember them): the pages may be the
  // block's own or fresh ones already, zero either way once written.
  std::memset(c, 0, bytes);
  return false;
}

void forget_zero_pages(const void* p) noexcept {
#if defined(__linux__)
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  Block_List& list = block_list();
  std::lock_guard<std::mutex> hold(list.lock);
  std::erase_if(list.blocks, [a](const Block_List::Block& b) { return b.start == a; });
#else
  (void)p;
#endif
}

void zero_fill(void* p, size_t bytes) noexcept {
  if (bytes == 0) return;
  auto* c = static_cast<unsigned char*>(p);
#if defined(__linux__)
  const uintptr_t a = reinterpret_cast<uintptr_t>(c);
  const auto [lo, hi] = adopted_within(page_up(a), page_down(a + bytes));
  if (lo < hi && madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_DONTNEED) == 0) {
    compare_and_zero(c, lo - a);
    compare_and_zero(reinterpret_cast<unsigned char*>(hi), a + bytes - hi);
    return;
  }
#endif
  compare_and_zero(c, bytes);
}

}  // namespace rt
