// PATTERN_SETTINGS: the settings of the problem's patterns and its global job
// items, filled by the control-file reader. Only the global items that the run
// set-up reads are declared so far.
#pragma once

#include <cstdint>

namespace brovenix {

struct PATTERN_SETTINGS_Type {
  // Job kind: |Cry| 3 simulated annealing, 2 Monte Carlo search, any other
  // value least-squares refinement.
  int32_t Cry = 0;
  int32_t NCY = 0;  // number of refinement cycles
  int32_t Nre = 0;  // number of parameters with limits

  void reset() { *this = PATTERN_SETTINGS_Type{}; }
};
inline PATTERN_SETTINGS_Type PATTERN_SETTINGS;

}  // namespace brovenix
