// Out-of-line error paths of rt::Array (kept out of the inlined index code).
#include "runtime/array.h"

#include <atomic>

#include "runtime/stop.h"

namespace rt {

namespace {
std::atomic<size_t> g_cap{SIZE_MAX};
}  // namespace

void set_allocation_cap(size_t bytes) { g_cap.store(bytes); }
size_t allocation_cap() { return g_cap.load(); }

}  // namespace rt

namespace rt::detail {

void array_index_error(int dim, index_t index, index_t lo, index_t hi) {
  throw std::out_of_range("rt::Array: index " + std::to_string(index) + " of dimension " + std::to_string(dim) +
                          " is outside its bounds " + std::to_string(lo) + ":" + std::to_string(hi));
}

void array_unallocated_error() { throw std::out_of_range("rt::Array: use of an unallocated array"); }

void allocation_failed(size_t, size_t) {
  // gfortran's words and status for a failed ALLOCATE without STAT=.
  throw Stop(1, "Operating system error: Cannot allocate memory\nAllocation would exceed memory limit");
}

}  // namespace rt::detail
