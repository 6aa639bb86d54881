// The least-squares refinement: ITER runs every cycle of the problem.
#pragma once

#include <cstdint>

namespace brovenix {

// Runs at most NCY cycles with its own convergence test. stopped (0 on
// entry) is 1 when the refinement ended abnormally; the output driver is then
// skipped.
void ITER(int32_t& stopped, int32_t NCY);

}  // namespace brovenix
