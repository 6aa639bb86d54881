// POINT_ARRAYS: indexed by profile point (1 to MaxPOINT) and pattern;
// allocated by ALLOC_ARRAYS; with them the additional background profiles
// (allocated by the listing writer) and the profile points of an annealing
// run (read from its ".spr" file).
//
// Filled by the data readers, the profile-point routines, the listing writer (background profiles)
// and the annealing reader of profile points. Read by the refinement cycle, the listing writer and
// the output writers.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/array.h"

namespace brovenix {

// One profile point of an annealing run as its ".spr" file gives it: the
// observed and calculated intensities, background, variance and abscissa,
// and the run of contributing reflections (numbered from the top of the
// reflection arrays down: reflection n in slot MaxREFLX - n + 1) with one
// coefficient each; Coef(k) belongs to reflection first + k - 1.
struct PROFILE_POINT_TYPE {
  float Yobs = 0.0f;
  float Ycalc = 0.0f;
  float Bck = 0.0f;
  float Var = 0.0f;
  float Pos = 0.0f;
  int32_t N_contrib = 0;
  int32_t Slot_last = 0;
  int32_t Slot_first = 0;
  std::vector<float> Coef;  // N_contrib values (element 0 is Coef(1))
  friend bool operator==(const PROFILE_POINT_TYPE&, const PROFILE_POINT_TYPE&) = default;
};

struct POINT_ARRAYS_Type {
  rt::Array<float, 2> TXV;   // abscissa: 2theta, time of flight or energy
  rt::Array<float, 2> Y;     // observed intensity (MaxPOINT x 2 after ALLOC_SIMANNEAL)
  rt::Array<float, 2> VAR;   // MaxPOINT x max(2, NPATT)
  rt::Array<float, 2> YC;    // calculated intensity
  rt::Array<float, 2> BK;    // stored background
  // First and last reflection contributing to the point, packed as
  // first + MaxREFLX * last (Pack_KR / KR_First / KR_Last); 0 or exactly
  // MaxREFLX: no reflection contributes.
  rt::Array<int64_t, 2> KR;
  rt::Array<int32_t, 2> IWW;
  rt::Array<float, 3> BKG_PROFILE;  // MaxPOINT x 10 x NPATT: the additional background profiles
  rt::Array<PROFILE_POINT_TYPE> PROFILE_POINTS;  // 1 to NPROFILE_POINTS
  int32_t NPROFILE_POINTS = 0;
  rt::Array<float> SA_REFLECTION_POSITIONS;  // reflection positions of an annealing run, in list order
  // Scattering terms of the annealing structure factors, MaxPOINT x 2: per
  // reflection a block of rows, one per atom of the phase; column 1 the
  // nuclear scattering factor, column 2 the magnetic form factor <j0>.
  rt::Array<float, 2> SF_TERMS;

  void reset() { *this = POINT_ARRAYS_Type{}; }
};
inline POINT_ARRAYS_Type POINT_ARRAYS;

inline int64_t Pack_KR(int64_t first, int64_t last, int64_t max_reflx) { return first + max_reflx * last; }
inline int64_t KR_First(int64_t w, int64_t max_reflx) { return w % max_reflx; }
// The quotient is the last reflection itself in every packed word: its
// remainder is taken only when it is not (a division less per point).
inline int64_t KR_Last(int64_t w, int64_t max_reflx) {
  const int64_t q = w / max_reflx;
  return q < max_reflx && q > -max_reflx ? q : q % max_reflx;
}

}  // namespace brovenix
