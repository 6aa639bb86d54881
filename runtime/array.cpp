// Out-of-line error paths of rt::Array (kept out of the inlined index code).
#include "runtime/array.h"

#include <atomic>
#include <cstdio>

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

void allocation_failed(size_t count, size_t element_size) {
  // A failed ALLOCATE without STAT= ends the run with status 1, in the
  // program's words with the size asked for (the count times the element
  // size may pass what size_t holds: said from a double).
  const double kilobytes = static_cast<double>(count) * static_cast<double>(element_size) / 1024.0;
  char size[64];
  if (kilobytes < 1024)
    std::snprintf(size, sizeof size, "%.0f KB", kilobytes < 1 ? 1.0 : kilobytes);
  else
    std::snprintf(size, sizeof size, "%.0f MB", kilobytes / 1024.0);
  throw Stop(1, std::string(" => There is not enough memory for an array of ") + size +
                    ": the run stops, and its files are kept as they were");
}

}  // namespace rt::detail
