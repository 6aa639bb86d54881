// The structure search by simulated annealing.
#pragma once

#include <cstdint>

namespace brovenix {

// Simulated annealing over the parameters with limits; Nre sizes its work arrays.
void SIMULATED_ANNEALING(int32_t pattern, int32_t Nre);

}  // namespace brovenix
