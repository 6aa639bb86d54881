// PHASE_SETTINGS: the settings of the problem's phases (16 slots), filled by
// the control-file reader. Only the counts that the run set-up reads are
// declared so far; the number of phases Nph is held with RUN_ARRAYS.
#pragma once

#include <cstdint>

#include "runtime/array.h"

namespace brovenix {

struct PHASE_SETTINGS_Type {
  rt::FixedArray<int32_t, rt::Dim<1, 16>> Nat{};  // atoms of each phase (830 over all phases)
  rt::FixedArray<int32_t, rt::Dim<1, 16>> Dis{};  // soft distance constraints
  rt::FixedArray<int32_t, rt::Dim<1, 16>> Ang{};  // soft angle constraints

  void reset() { *this = PHASE_SETTINGS_Type{}; }
};
inline PHASE_SETTINGS_Type PHASE_SETTINGS;

}  // namespace brovenix
