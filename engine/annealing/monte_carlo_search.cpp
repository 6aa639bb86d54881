// The Monte Carlo (or grid) search for starting configurations.
#include "engine/annealing/monte_carlo_search.h"

#include "engine/run/messages.h"

namespace brovenix {

void MONTE_CARLO_SEARCH(int32_t) { Stop_Step_Not_Available("The Monte Carlo search (MONTE_CARLO_SEARCH)"); }

}  // namespace brovenix
