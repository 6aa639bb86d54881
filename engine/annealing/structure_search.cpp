// Entry points of the structure searches while their part of the engine is
// not built: the run stops with a message that says so.
#include "engine/annealing/structure_search.h"

#include "engine/run/messages.h"

namespace brovenix {

void SIMULATED_ANNEALING(int32_t, int32_t) { Stop_Step_Not_Available("The simulated-annealing search (SIMULATED_ANNEALING)"); }

}  // namespace brovenix
