// The solution step of a least-squares cycle once the normal matrix RJAC and
// vector VX hold the cycle's sums: linear restraints, solution, covariance
// scaling and the damping of oscillating shifts.
#pragma once

#include <cstdint>
#include <vector>

namespace brovenix {

// LINEAR_RESTRAINTS: adds every applied linear restraint of the control
// file (not switched off by its temperature condition) to RJAC (upper
// triangle) and VX with the weight chi2 / sigma^2, stores each such
// restraint's current value and the linear-restraint sum.
void LINEAR_RESTRAINTS(float chi2);

// Covariance from the inverse: every RJAC(i, j), i, j <= np, times
// max(chi2, 1).
void Scale_Covariance(int32_t np, float chi2);

// Halves a shift whose sign flips against the remembered shift of the
// parameter unless it is below 0.75 of it; a kept shift is remembered.
// remembered holds np values, index 0 for parameter 1.
void Damp_Shifts(int32_t np, std::vector<float>& remembered);

// Steps 5 to 10 of the solution: the matrix dumps that Mat asks for,
// linear restraints (NLI >= 1), solution
// (stopped = 1 on a failed diagonal), covariance scaling and damping.
// Returns false, with stopped = 1, when the solution failed or holds a
// shift that is not a finite number: the cycle's end is then not run.
// A diagonal element or a shift that is not finite takes the divergence
// exit (cycle, reference chi-square of cycle 1).
bool Solve_Cycle(int32_t cycle, int32_t np, float chi2, float reference_chi2, std::vector<float>& remembered,
                 int32_t& stopped);

}  // namespace brovenix

namespace brovenix {

// The divergence test of a cycle: from cycle 2 on a global chi-square above
// 5000 times that of cycle 1; in any cycle a chi-square that is not a finite
// number.
bool Cycle_Diverged(int32_t cycle, float chi2, float reference_chi2);

// The divergence exit: its lines to the listing and the console (the latter
// through the message unit), the control file closed, stopped = 1.
void Divergence_Exit(int32_t cycle, float chi2, float reference_chi2, int32_t& stopped);

}  // namespace brovenix
