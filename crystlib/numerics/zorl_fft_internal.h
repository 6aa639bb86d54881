// Test hook of the transform module: a cap on the bytes one work array of
// the mixed-radix kernel may take, so that tests can make an acquisition fail
// without exhausting memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zorl::fft_internal {

inline std::size_t Work_Cap_Bytes = SIZE_MAX;

}  // namespace zorl::fft_internal
