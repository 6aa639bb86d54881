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
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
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

// ---- Absences, equivalence and unique reflections ------------------------------

// Tolerance of Hkl_Absent on the distance of h.t from an integer.
inline constexpr float Hkl_Absent_Tolerance = 2.0e-4f;

// True when some operator (R, t) of the group leaves h unchanged (h R = h)
// while h.t differs from an integer by more than 2.0E-4: h is systematically
// absent. False otherwise, and for a group without operators.
bool Hkl_Absent(const IntVec3& h, const SPACE_GROUP_TYPE& group);

// True when h2 = h1 R for a rotation R of the group's operators, or, with
// friedel, h2 = -h1 R.
bool Hkl_Equivalent(const IntVec3& h1, const IntVec3& h2, const SPACE_GROUP_TYPE& group, bool friedel = false);

// The representative of the set of reflections equivalent to h (the one
// Unique_Hkl_List keeps: the equivalent that comes first, largest h, then k,
// then l) and how h reaches it: H = Sign (h R), R the rotation of
// group.Ops(Op), or of the identity when Op is 0 (translation 0). Sign is -1
// only with friedel, when a Friedel mate comes first. A data merge uses Op to
// carry phases over: phi(h R) = phi(h) - 360 h.t, and phi(-h) = -phi(h).
// Indices must lie within +-10^6 (as read from a reflection file).
struct HKL_REPRESENTATIVE_TYPE {
  IntVec3 H{};
  int32_t Op = 0;
  int32_t Sign = 1;
};
HKL_REPRESENTATIVE_TYPE Hkl_Representative(const IntVec3& h, const SPACE_GROUP_TYPE& group, bool friedel);

// The same for a non-integral scattering vector (h + k of a propagation
// vector k): the equivalent s (h R) that comes first in the same order, two
// components counting as equal within tolerance.
RealVec3 Hkl_Representative(const RealVec3& h, const SPACE_GROUP_TYPE& group, bool friedel,
                            float tolerance = 1.0e-4f);

// The reflections with smin <= sin(theta)/lambda <= smax that are unique
// under the rotations of the group (with friedel, also their negatives: the
// Laue class), hkl = 000 and systematically absent reflections (Hkl_Absent)
// excluded, sorted by increasing sin(theta)/lambda (reflections of equal
// value in the order h, then k, then l descending). Each is the
// representative of its set of equivalents that comes first in that order
// (the largest h, then k, then l), and its multiplicity is the number of
// distinct equivalents, so the multiplicities of a shell add up to the number
// of lattice points of the shell that are not absent.
//
// The limit kind (case-insensitive) says what value1 and value2 are: "S"
// sin(theta)/lambda, "R" d-spacings in angstrom (s = 1/(2d)); the two may be
// given in either order. Another kind, a d-spacing <= 0, a limit that is not
// finite, or limits that would take more than Max_Hkl_Search_Points indices to
// search set the module's error state and give no reflections.
inline constexpr int64_t Max_Hkl_Search_Points = 400'000'000;

// count: the number of reflections found; list is allocated with the given
// capacity (when capacity > 0) and holds the first count reflections; ok is
// false when there are more reflections than the capacity (count is then the
// capacity and the list holds the capacity lowest in sin(theta)/lambda, the
// module's error state saying so) or on an error above (count 0). H, Mult and
// S are set; the other members are 0.
void Unique_Hkl_List(const CELL_TYPE& cell, const SPACE_GROUP_TYPE& group, bool friedel, float value1,
                     float value2, std::string_view code, int32_t capacity, int32_t& count,
                     REFLECTION_LIST_TYPE& list, bool& ok);

// The same with Friedel's law, into short records. An allocated list keeps its
// size, which is its capacity (more reflections: count is the capacity and the
// module's error state says so); an unallocated one is allocated for count.
void Unique_Hkl_Short_List(const CELL_TYPE& cell, const SPACE_GROUP_TYPE& group, float value1, float value2,
                           std::string_view code, int32_t& count, rt::Array<REFLECT_SHORT_TYPE, 1>& list);

}  // namespace zorl
