// Intensity of a series or a diffractogram slot at any x by linear
// interpolation between neighbouring points (extrapolating at both ends).
#pragma once

namespace morvelan::tarvello {

// 0 for a series of fewer than 2 points. Otherwise j is the first point
// with x(j) >= x (the last point when none, the second when it is the
// first); y(j) when x equals x(j), else the line through points j-1 and j.
double SeriesIntensityAt(int series, double x);
double XrdIntensityAt(int slot, double x);

}  // namespace morvelan::tarvello
