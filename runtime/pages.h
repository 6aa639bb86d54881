// Memory of the large stores by its pages: storage that its constructor
// writes whole, in large pages; and zeroing that costs nothing where the
// memory is still untouched, for stores whose initial value is all zero bytes.
//
// A store allocated zeroed (calloc) has its whole pages made fresh private
// anonymous pages by adopt_zero_pages: they read as zero and take no memory
// until first touched. Zeroing whole pages of such a store hands them back to
// the system instead of reading or writing them (they read as zero again, at
// no cost until touched), so clearing a store of tens of megabytes of which a
// job used a few slots neither maps its untouched pages by reading them nor
// writes them.
#pragma once

#include <cstddef>

namespace rt {

// Storage for an object that its constructor writes whole (a store of
// megabytes): aligned to a large page and advised to be held in large pages
// where the system has them, so that the constructor's writes fault once for
// every large page instead of once for every page. Not initialised (as by
// operator new); nullptr when the system has no memory for it. Freed with
// std::free.
void* allocate_large_pages(size_t bytes) noexcept;
// Storage for such an object that lives to the end of the program, laid
// right after the storage given before it in one region of large pages:
// the engine's three written stores, of 1 to 2 MB each, then share two large
// pages instead of taking one each (a fresh large page costs the system from
// a tenth of a millisecond to several, as the moment goes). Aligned to
// `align`, a power of two of at most 4096 bytes; never freed. A block larger
// than the room left in the region is given storage of its own, as by
// allocate_large_pages (and likewise never freed). nullptr when the system
// has no memory for it.
void* allocate_lasting_large_pages(size_t bytes, size_t align) noexcept;

// The whole pages inside [p, p + bytes), a block of zeroed storage that the
// caller owns and that holds nothing but zero bytes yet, become fresh zero
// pages of their own that zero_fill may hand back. False (the block left as
// it was, still usable, zero_fill then comparing and writing in it) where the
// system offers no such pages. The block is held until forget_zero_pages.
bool adopt_zero_pages(void* p, size_t bytes) noexcept;
// Zero into [p, p + bytes) of a block that the caller owns and whose bytes
// are not set yet: its whole pages are adopted as by adopt_zero_pages (fresh
// zero pages, untouched until used), only the bytes before and after them
// written; where the system offers no such pages the whole range is written.
// True when the pages were adopted (the block is then held until
// forget_zero_pages).
bool zero_into_fresh_pages(void* p, size_t bytes) noexcept;
// Before a block of adopt_zero_pages is freed.
void forget_zero_pages(const void* p) noexcept;

// Zero into bytes [p, p + bytes) of any memory. The whole pages that lie in
// a block of adopt_zero_pages are handed back to the system; elsewhere the
// range is compared in blocks first and only a block holding a non-zero byte
// is written, so memory that is zero already is read but never written.
void zero_fill(void* p, size_t bytes) noexcept;

}  // namespace rt
