// Helpers shared by the sources of the rational module: exact field
// arithmetic in 128 bits, the normal form brought back to 64 bits with an
// overflow check, and the continued-fraction conversion.
#pragma once

#include <cstdint>

#include "crystlib/rational/zorl_rational_arithmetic.h"

namespace zorl::rational_detail {

// Products of two 64-bit fields, and sums of two such products formed after
// the denominators' common factor is divided out, fit in 128 bits exactly.
using wide = __int128;

// Floor remainder a - floor(a/b)*b (0 or the sign of b); b must not be 0.
int64_t modulo(int64_t a, int64_t b);

// n/d in normal form, still in 128 bits: positive denominator, coprime
// fields, zero as 0/1; n/0 becomes 1/0 and 0/0 stays 0/0.
struct Wide_Fraction {
  wide n, d;
};
Wide_Fraction wide_normal_form(wide n, wide d);

// The normal form of n/d as a RATIONAL. A result that does not fit in 64
// bits sets Rational_Error_State with a message naming the operation and
// gives 0/1.
RATIONAL fit_normal_form(wide n, wide d, const char* operation);

// Sets Rational_Error_State with "<operation>: <what>".
void rational_error(const char* operation, const char* what);

// Continued fraction of x under bound and tolerance in the precision of Real.
// A value that is not finite or whose integer part does not fit in 64 bits
// sets the error state (naming the operation) and gives 0/1.
template <typename Real>
RATIONAL continued_fraction(Real x, int64_t bound, Real tol, const char* operation);
// Continued fraction in double precision, tolerance 1.0E-8, bound Max_Denominator.
RATIONAL from_double(double x, const char* operation = "Rational_From_Double");

}  // namespace zorl::rational_detail
