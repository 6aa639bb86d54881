// The structure searches: simulated annealing and the Monte Carlo search.
#pragma once

#include <cstdint>

namespace brovenix {

// Simulated annealing over the parameters with limits; Nre sizes its work arrays.
void SIMULATED_ANNEALING(int32_t pattern, int32_t Nre);
// Monte Carlo or grid search for starting configurations.
void MONTE_CARLO_SEARCH(int32_t pattern);

}  // namespace brovenix
