// ZORL_REFLECTIONS: reflection records and lists of the crystallographic
// library: REFLECTION_TYPE and REFLECTION_LIST_TYPE, the short reflection
// record, the estimate of a list's size, the unit Cartesian vector along a
// reciprocal-lattice vector, systematic absences, equivalence of reflections
// and the lists of reflections unique under a group's Laue (or point) symmetry.
//
// Reals are single precision as the system stores them; sin(theta)/lambda is
// formed in double and stored as a float. Indices are IntVec3 (1-based).
//
// Not re-entrant: the module's error state is shared; call from one thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "crystlib/geometry/zorl_geometry_3d.h"
#include "crystlib/math/zorl_math_general.h"
#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "runtime/array.h"

namespace zorl {

// The module's error flag and 150-character message.
using Reflections_Error_State_Type = Math_Error_State_Type;
inline Reflections_Error_State_Type Reflections_Error_State;
void Init_Reflections_Error();

// One reflection: indices, multiplicity, observed and calculated structure-
// factor moduli, sin(theta)/lambda, phase (degrees) and the real and imaginary
// parts A and B of the structure factor.
struct REFLECTION_TYPE {
  IntVec3 H{};
  int32_t Mult = 0;
  float Fo = 0.0f;
  float Fo_Sigma = 0.0f;
  float Fc = 0.0f;
  float S = 0.0f;  // sin(theta)/lambda = 1/(2d)
  float Weight = 0.0f;
  float Phase = 0.0f;
  float A = 0.0f;
  float B = 0.0f;
};

// A counted list: Reflections(1..Num_Reflections); the allocated size of
// Reflections is the list's capacity.
struct REFLECTION_LIST_TYPE {
  int32_t Num_Reflections = 0;
  rt::Array<REFLECTION_TYPE, 1> Reflections;
};

// The short record of Unique_Hkl_Short_List.
struct REFLECT_SHORT_TYPE {
  IntVec3 H{};
  int32_t Mult = 0;
  float S = 0.0f;
};

// The unit Cartesian vector along the reciprocal-lattice vector h of the cell:
// Cr_Orth_cel (GR h), normalised; h = 0 gives 0. Subroutine and function forms.
void Hkl_Unit_Cartesian(RealVec3& u, const RealVec3& h, const CELL_TYPE& cell);
RealVec3 Hkl_Unit_Cartesian(const RealVec3& h, const CELL_TYPE& cell);
RealVec3 Hkl_Unit_Cartesian(const IntVec3& h, const CELL_TYPE& cell);

// sin(theta)/lambda of h in the cell: sqrt(h GR h) / 2 (0 when h GR h <= 0).
float Hkl_S(const IntVec3& h, const CELL_TYPE& cell);

// An upper estimate of the number of unique reflections between smin and smax
// in a cell of volume V for a group of general multiplicity mult:
// nint((8 smax^3 1.05 - 8 smin^3) 4 pi V / 3 x 2 / max(mult, 1)); a negative
// estimate gives 0 and one beyond the 32-bit range the largest int32.
int32_t Estimate_Reflection_Count(float smax, float V, float smin, int32_t mult);

}  // namespace zorl
