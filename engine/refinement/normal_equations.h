// Solution of the normal equations of a least-squares cycle: the symmetric
// fill, the diagonal test and the Gauss-Jordan inversion with row scaling
// and partial pivoting, in double precision over the single-precision store.
#pragma once

#include <cstdint>
#include <functional>

#include "runtime/array.h"

namespace brovenix {

// Inverts the leading n x n block of a in place and replaces b(1..n) by the
// solution of a x = b. Rows are scaled by their largest element first, so a
// badly scaled matrix keeps its accuracy; the pivot on ties is the earliest
// row of the pivot order. Returns false (a and b left as they were) when
// a pivot falls below 1.0e-40. condition receives the infinity-norm
// condition number of the unscaled matrix.
// Outside a parallel region and from Inversion_Team's size on, the
// elimination runs on the team (Invert_Normal_Matrix_On_Team).
bool Invert_Normal_Matrix(rt::Array<float, 2>& a, rt::Array<float>& b, int32_t n, float& condition);

// The same on a team of `threads` (on the calling thread alone below 2):
// the same bits whatever the team.
bool Invert_Normal_Matrix_On_Team(rt::Array<float, 2>& a, rt::Array<float>& b, int32_t n, float& condition,
                                  int32_t threads);

// The team Invert_Normal_Matrix takes for n parameters here: 1 inside a
// parallel region and for matrices too small to be worth a team, else the
// whole team of the next region.
int32_t Inversion_Team(int32_t n);

// Columns c0..c1 of an n x n block handed to each member of the team the
// solution takes (Inversion_Team), in the shares its steps take them, so
// that each member finds its columns in its own caches from step to step;
// on the calling thread, work(1, n), where no team pays. work writes only
// within its columns.
void For_Solution_Columns(int32_t n, const std::function<void(int32_t c0, int32_t c1)>& work);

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
// the same cycle, or on the team before them. Writes nothing and does not stop; safe beside any work
// that leaves a and b alone.
void Invert_Ahead(const rt::Array<float, 2>& a, const rt::Array<float>& b, int32_t n);

// The same on the threads of a team while another thread sums: Prepare
// makes every store the elimination needs, for teams of up to `most`
// members (false, nothing held, for n < 2 or when memory runs out); then
// each member of the team calls Team_Inversion_Ahead once, at the same time
// (they wait for one another). The members take the equations from a and b
// as they start: a and b must stay as they are until every member has
// returned.
bool Prepare_Team_Inversion_Ahead(const rt::Array<float, 2>& a, const rt::Array<float>& b, int32_t n, int32_t most);
void Team_Inversion_Ahead(int32_t member, int32_t members);

}  // namespace brovenix
