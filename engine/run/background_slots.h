// Where a pattern keeps the heights of its background points, and the height
// its interpolated background takes between them.
#pragma once

#include <cmath>
#include <cstdint>

namespace brovenix {

// The background points of a pattern: their heights stand in PATTERN_PARAMS
// from slot 14 on, one slot a point, for at most 377 points (Nba's range).
inline constexpr int32_t Max_Background_Points = 377;
constexpr int32_t Background_Slot(int32_t point) { return 13 + point; }

// The linearly interpolated background at x of a list of n points (n >= 2
// unless x lies beyond the last position), positions pos(j) and heights
// h(j); k (2 .. n + 1) is the first point whose position lies beyond x. The
// segment from point k - 1 to k gives the height (flat where the two
// positions lie closer than 1E-4). A point beyond the last position (k > n
// and x past pos(n)) keeps the last height: a list of the most points a
// pattern holds has no slot for an end point at the last abscissa, and the
// derivatives give such points to the last height alone. A point at the last
// position itself takes the end of the last segment.
template <class Positions, class Heights>
float Interpolated_Background_Height(float x, int32_t k, int32_t n, const Positions& pos, const Heights& h) {
  if (k > n) {
    if (x > pos(n)) return h(n);
    k = n;
  }
  const float dx = pos(k) - pos(k - 1);
  const float slope = std::fabs(dx) > 1.0e-4f ? (h(k) - h(k - 1)) / dx : 0.0f;
  return h(k - 1) + slope * (x - pos(k - 1));
}

}  // namespace brovenix
