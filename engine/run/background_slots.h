// Where a pattern keeps the heights of its background points.
#pragma once

#include <cstdint>

namespace brovenix {

// The background points of a pattern: their heights stand in PATTERN_PARAMS
// from slot 14 on, one slot a point, for at most 377 points (Nba's range).
inline constexpr int32_t Max_Background_Points = 377;
constexpr int32_t Background_Slot(int32_t point) { return 13 + point; }

}  // namespace brovenix
