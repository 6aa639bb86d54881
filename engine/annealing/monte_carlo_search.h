// The Monte Carlo (or grid) search for starting configurations of a structure.
#pragma once

#include <cstdint>

namespace brovenix {

// Monte Carlo or grid search for starting configurations.
void MONTE_CARLO_SEARCH(int32_t pattern);

}  // namespace brovenix
