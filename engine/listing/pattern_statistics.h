// PATTERN_STATISTICS: the agreement factors and goodness of fit of each
// pattern (80 slots), filled by GOF_STATISTICS after each cycle.
#pragma once

#include "runtime/array.h"

namespace brovenix {

struct PATTERN_STATISTICS_Type {
  // Reduced chi-square (Rwp/Rexp)^2 over all non-excluded points, the value
  // of " Chi2:" in the pattern's R-factors line.
  rt::FixedArray<float, rt::Dim<1, 80>> Chi2{};

  void reset() { *this = PATTERN_STATISTICS_Type{}; }
};
inline PATTERN_STATISTICS_Type PATTERN_STATISTICS;

}  // namespace brovenix
