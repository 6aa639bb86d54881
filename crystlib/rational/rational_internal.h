// Helpers shared by the sources of the rational module: 64-bit field
// arithmetic that wraps on overflow, as the system's arithmetic does, instead
// of the undefined behaviour of signed overflow.
#pragma once

#include <cstdint>

#include "crystlib/rational/zorl_rational_arithmetic.h"

namespace zorl::rational_detail {

inline int64_t mul(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
inline int64_t add(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline int64_t sub(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
inline int64_t neg(int64_t a) { return static_cast<int64_t>(0 - static_cast<uint64_t>(a)); }

int64_t modulo(int64_t a, int64_t b);
int64_t quotient(int64_t a, int64_t b);
template <typename Real>
RATIONAL continued_fraction(Real x, int64_t bound, Real tol);
// Continued fraction in double precision, tolerance 1.0E-8, bound Max_Denominator.
RATIONAL from_double(double x);

}  // namespace zorl::rational_detail
