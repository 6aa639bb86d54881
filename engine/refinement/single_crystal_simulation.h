// Simulation of the integrated intensities of a single-crystal pattern (Cry 4,
// data that are not flipping ratios): the value of every reflection of every
// phase that contributes, without refining.
#pragma once

#include <cstdint>

namespace brovenix {

// FF (and the magnetic part in FMAG) of every reflection of the phases with
// |Irf| 4 (every phase under Cry 4), with CORR from the extinction model;
// the extinction warning, when one was raised, once at the end.
void SIMUL_SX_INTENSITIES(int32_t pattern);

}  // namespace brovenix
