// WRITE_MSTF: at the end of a run, for one magnetic phase and pattern, the
// .mstf file of the magnetic structure factors and interaction vectors (phase
// command SAVE_MAG_STRF), then the phase's magnetic reflection list with
// observed and calculated F2 of merged reflections and RF2 (not for a
// special-group phase).
#pragma once

#include <cstdint>

namespace brovenix {

void WRITE_MSTF(int32_t pattern, int32_t reflections, int32_t phase);

}  // namespace brovenix
