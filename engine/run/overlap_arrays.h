// OVERLAP_ARRAYS: indexed by the slot of a reflection that contributes to the
// current profile point (1 to MaxOVERL); allocated by ALLOC_ARRAYS.
//
// Filled by the profile-point routines of the refinement cycle. Read by the refinement cycle.
#pragma once

#include "runtime/array.h"

namespace brovenix {

struct OVERLAP_ARRAYS_Type {
  rt::Array<float> TANN;
  rt::Array<float> TANN2;
  rt::Array<float> HSS;
  rt::Array<float, 2> DERSTO;  // MaxOVERL x MaxPARAM: one derivative per slot and parameter

  void reset() { *this = OVERLAP_ARRAYS_Type{}; }
};
inline OVERLAP_ARRAYS_Type OVERLAP_ARRAYS;

}  // namespace brovenix
