// Helpers shared by the two halves of the random-deviate module.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "crystlib/numerics/zorl_random_deviates.h"
#include "runtime/random.h"
#include "runtime/text.h"

namespace zorl::random_internal {

inline float draw() { return Uniform_Source ? Uniform_Source() : rt::random_uniform(); }

inline void set_error(std::string_view message) {
  Random_Error = true;
  Random_Error_Message = rt::fit(message, 150);
}

constexpr float Tiny = 1.1754944e-38f;  // smallest normal single
constexpr float Huge = 3.4028235e38f;   // largest single

// INT and NINT on a value that may lie outside the 32-bit range or be NaN
// (an infinite normal deviate from a zero draw): clamped, NaN gives 0, so
// the conversion is always defined.
inline int32_t clamp_to_int(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}
inline int32_t int_trunc(float x) { return clamp_to_int(std::trunc(double(x))); }
inline int32_t nint(float x) { return clamp_to_int(std::round(double(x))); }  // halves away from zero

}  // namespace zorl::random_internal
