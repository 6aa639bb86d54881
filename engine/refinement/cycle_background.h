// The background of a powder pattern at the start of a least-squares cycle:
// the analytic models (linear interpolation, polynomial, cosine Fourier
// series, Chebyshev polynomials, Debye terms, additional profiles)
// recomputed from the pattern's current background parameters.
#pragma once

#include <cstdint>

namespace brovenix {

// Set when the background of pattern p follows a model that the cycle
// recomputes: Nba 0, an interpolated background, a cubic spline through
// points (a negative Nba of 6 or more), or a negative Nba of 1, 3, 4 or 5.
// Such a pattern also sends its points without Bragg contributions to the
// least squares.
bool Background_Model_Flag(int32_t p);

// The cycle has to touch BK(., p) at its start: a model it recomputes, or
// additional profiles (MORE 2 or 3) whose coefficients may have moved.
bool Background_Recomputed(int32_t p);

// Recomputes BK(., p) from the background parameters (global slots 14 on of
// the pattern) and the background point positions BKG_POS, then adds the
// additional profiles. An interpolated or spline background whose points end
// before Thmax gets one extra point at Thmax. A background the cycle does not
// model (read from a file, Fourier-filtered) keeps its curve and takes the
// change of the profile coefficients since they were last added.
void Cycle_Background(int32_t p);

}  // namespace brovenix
