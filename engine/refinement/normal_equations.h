// Solution of the normal equations of a least-squares cycle: the symmetric
// fill, the diagonal test and the Gauss-Jordan inversion with row scaling
// and partial pivoting, in double precision over the single-precision store.
#pragma once

#include <cstdint>

#include "runtime/array.h"

namespace brovenix {

// Inverts the leading n x n block of a in place and replaces b(1..n) by the
// solution of a x = b. Rows are scaled by their largest element first, so a
// badly scaled matrix keeps its accuracy; the pivot on ties is the earliest
// row of the pivot order. Returns false (a and b left as they were) when
// a pivot falls below 1.0e-40. condition receives the infinity-norm
// condition number of the unscaled matrix.
bool Invert_Normal_Matrix(rt::Array<float, 2>& a, rt::Array<float>& b, int32_t n, float& condition);

// SOLVE_NORMAL_EQUATIONS on RJAC, VX and np >= 1: mirrors the upper
// triangle, tests the diagonal (an element below 1.0e-30, or one that is not
// a finite number, names its parameter, sets stopped = 1 and returns without
// inverting), then inverts and sets CONDITION_NUMBER. A singular pivot ends
// the run through STOP_MESSAGE. The inversion is the one Invert_Ahead worked
// out when the equations are still those it took.
void SOLVE_NORMAL_EQUATIONS(rt::Array<float, 2>& a, rt::Array<float>& b, int32_t np, int32_t& stopped);

// Works out the inversion of the leading n x n block of a (its upper
// triangle mirrored, as SOLVE_NORMAL_EQUATIONS mirrors it) with b on copies,
// and keeps it with the equations it took: SOLVE_NORMAL_EQUATIONS takes
// that result instead of inverting again when it is given the same
// equations, bit for bit (a restraint added since makes them differ). Lets
// the inversion run on one thread while the others sum the chi-square of
// the same cycle. Writes nothing and does not stop; safe beside any work
// that leaves a and b alone.
void Invert_Ahead(const rt::Array<float, 2>& a, const rt::Array<float>& b, int32_t n);

}  // namespace brovenix
