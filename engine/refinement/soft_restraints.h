// Soft distance, angle and moment restraints of the phases, added once per
// cycle to the normal equations as weighted observations on the atoms'
// coordinates and moments; the calculated values and the per-phase
// statistics stay for the end-of-cycle reports.
#pragma once

#include <array>
#include <cstdint>

#include "engine/run/job_names.h"
#include "runtime/array.h"

namespace brovenix {

// Per phase and kind (1 distances, 2 angles, 3 moments): the restraints
// applied (N), the mean weighted squared deviation (Q) and the root-mean-
// square deviation (R); per restraint the calculated distance or angle
// (kept from an earlier cycle when a restraint is skipped). A moment
// restraint that does not apply at the run's temperature (the listing's
// MOMENT_NOT_APPLIED) is skipped.
struct SOFT_RESTRAINT_RESULTS_Type {
  rt::FixedArray<int32_t, rt::Dim<1, 3>, Phase_Dim> N{};
  rt::FixedArray<float, rt::Dim<1, 3>, Phase_Dim> Q{};
  rt::FixedArray<float, rt::Dim<1, 3>, Phase_Dim> R{};
  rt::FixedArray<float, rt::Dim<1, 500>, Phase_Dim> Dcalc{};
  rt::FixedArray<float, rt::Dim<1, 500>, Phase_Dim> Ang_calc{};
  void reset() { *this = SOFT_RESTRAINT_RESULTS_Type{}; }
};
inline SOFT_RESTRAINT_RESULTS_Type& SOFT_RESTRAINT_RESULTS = *new SOFT_RESTRAINT_RESULTS_Type();

using Vec3f = std::array<float, 3>;

// Distance between x1 and the image x2' = s Rot x2 + t of restraint j of
// phase k; g1 and g2 are D times the derivatives of D by x1 and by x2.
float RESTRAINT_DISTANCE(const Vec3f& x1, const Vec3f& x2, int32_t j, int32_t k, Vec3f& g1, Vec3f& g2);

// Angle at atom 2 (degrees) of restraint j of phase k, atoms 2 and 3 taken
// at their images; d1, d2, d3 its derivatives by the fractional coordinates.
float RESTRAINT_ANGLE(const Vec3f& x1, const Vec3f& x2, const Vec3f& x3, int32_t j, int32_t k, Vec3f& d1, Vec3f& d2,
                      Vec3f& d3);

// Adds every restraint of every phase to RJAC (upper and lower entries of
// the same atom's slots) and VX with the weight chi2 / sigma^2.
void ADD_SOFT_RESTRAINTS(float chi2);

// The end-of-cycle report of phase p's distance and angle restraints: each
// restraint's target, calculated value and deviation in sigmas, and the
// penalty against the profile's residual sum; to the listing with the
// report flag, to the summary with the final flag.
void RESTRAINT_REPORTS(int32_t p, bool report, bool final_flag);

}  // namespace brovenix
