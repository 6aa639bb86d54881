// The background of a powder pattern at the start of a least-squares cycle:
// the analytic models (linear interpolation, polynomial, cosine Fourier
// series, Chebyshev polynomials, Debye terms, additional profiles)
// recomputed from the pattern's current background parameters.
#pragma once

#include <cstdint>

namespace brovenix {

// Set when the background of pattern p follows a model that the cycle
// recomputes: Nba 0, an interpolated background, or a negative Nba of 1, 3,
// 4 or 5. Such a pattern also sends its points without Bragg contributions
// to the least squares.
bool Background_Model_Flag(int32_t p);

// Recomputes BK(., p) from the background parameters (global slots 14 on of
// the pattern) and the background point positions BKG_POS. An interpolated
// background whose points end before Thmax gets one extra point at Thmax.
void Cycle_Background(int32_t p);

}  // namespace brovenix
