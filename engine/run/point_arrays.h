// POINT_ARRAYS: indexed by profile point (1 to MaxPOINT) and pattern;
// allocated by ALLOC_ARRAYS.
#pragma once

#include <cstdint>

#include "runtime/array.h"

namespace brovenix {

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

  void reset() { *this = POINT_ARRAYS_Type{}; }
};
inline POINT_ARRAYS_Type POINT_ARRAYS;

inline int64_t Pack_KR(int64_t first, int64_t last, int64_t max_reflx) { return first + max_reflx * last; }
inline int64_t KR_First(int64_t w, int64_t max_reflx) { return w % max_reflx; }
inline int64_t KR_Last(int64_t w, int64_t max_reflx) { return (w / max_reflx) % max_reflx; }

}  // namespace brovenix
