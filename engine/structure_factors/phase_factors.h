// The phase factors and exponentials of a structure factor's terms, many at
// a time.
#pragma once

#include <cstddef>

namespace brovenix {

// s[i] = sin x[i] and c[i] = cos x[i] for i < n, and y[i] = exp x[i]: the
// C library's single-precision sincosf and expf of every value, bit for bit,
// so that a structure factor summed from them is the one the calls would
// give. On processors with AVX2 and FMA (where the C library takes its own
// FMA routines) four values go at a time through the same steps those
// routines take; elsewhere, and for values outside their main paths, the
// C library is called.
void Sin_Cos_All(size_t n, const float* x, float* s, float* c);
void Exp_All(size_t n, const float* x, float* y);

namespace detail_sf {
// Whether the four-at-a-time steps are taken (tests compare both ways).
bool Phase_Factors_In_Fours();
}  // namespace detail_sf

}  // namespace brovenix
