// Out-of-line error paths of rt::Array (kept out of the inlined index code).
#include "runtime/array.h"

namespace rt::detail {

void array_index_error(int dim, index_t index, index_t lo, index_t hi) {
  throw std::out_of_range("rt::Array: index " + std::to_string(index) + " of dimension " + std::to_string(dim) +
                          " is outside its bounds " + std::to_string(lo) + ":" + std::to_string(hi));
}

void array_unallocated_error() { throw std::out_of_range("rt::Array: use of an unallocated array"); }

}  // namespace rt::detail
