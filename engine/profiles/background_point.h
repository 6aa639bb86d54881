// Background of one profile point: the stored background, or for a
// background read from a file the stored curve stretched, shifted and scaled
// by the pattern's four refinable transformation coefficients.
#pragma once

#include <cstdint>

namespace brovenix {

// Entries of PATTERN_PARAMS holding the transformation of a background read
// from a file: y' = a * BK(x') + b, x' = (1 + c) x + d.
namespace background_slot {
constexpr int32_t Scale = 14, Offset = 15, Dilation = 16, Shift = 17;
}

// Background of point i of pattern n. Reads the point arrays and the
// pattern's settings only.
float BKG_AT_POINT(int32_t i, int32_t n);

}  // namespace brovenix
