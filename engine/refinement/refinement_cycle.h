// The least-squares refinement: ITER runs the cycles of one problem.
#pragma once

#include <cstdint>

namespace brovenix {

// Runs at most NCY cycles of the problem with np refined parameters: per
// cycle the ordering of the contributing reflections, the background, the
// profile points with the normal equations, the global chi-square, the
// divergence test and the solution. stopped (0 on entry) becomes 1 when the
// refinement ends abnormally (divergence, singular diagonal); the output
// stage is then skipped.
void ITER(int32_t& stopped, int32_t np);

// The global chi-square of a cycle from the powder patterns' Bragg residual
// sums (SCOR_FACTOR); also sets the total weighted residual sum.
float Global_Chi2(int32_t cycle, int32_t end_code, int32_t np);

}  // namespace brovenix
