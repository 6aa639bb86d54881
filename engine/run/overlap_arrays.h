// OVERLAP_ARRAYS: indexed by the slot of a reflection that contributes to the
// current profile point (0 to MaxOVERL); allocated by ALLOC_ARRAYS.
//
// Filled by the profile-point routines of the refinement cycle. Read by the refinement cycle.
#pragma once

#include "runtime/array.h"

namespace brovenix {

struct OVERLAP_ARRAYS_Type {
  rt::Array<float> TANN;
  rt::Array<float> TANN2;
  rt::Array<float> HSS;
  rt::Array<float, 2> DERSTO;  // (0:MaxOVERL) x MaxPARAM: one derivative per slot and parameter

  void reset() { *this = OVERLAP_ARRAYS_Type{}; }
};
inline OVERLAP_ARRAYS_Type OVERLAP_ARRAYS;

// The ring slot of reflection k. A point may be reached by reflections first
// .. last with last - first up to MaxOVERL, that is MaxOVERL + 1 of them, so
// the ring has MaxOVERL + 1 slots, 0 .. MaxOVERL (slot 0 lies outside the
// allocation count, as element 0 of VALX does); a ring of MaxOVERL slots
// would give first and last of the widest admitted point the same slot.
inline int32_t Overlap_Slot(int32_t k, int32_t max_overl) { return k % (max_overl + 1); }

}  // namespace brovenix
