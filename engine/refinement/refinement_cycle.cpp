// Entry point of the least-squares refinement while its part of the engine
// is not built: the run stops with a message that says so.
#include "engine/refinement/refinement_cycle.h"

#include "engine/run/messages.h"

namespace brovenix {

void ITER(int32_t&, int32_t) { Stop_Step_Not_Available("The least-squares refinement (ITER)"); }

}  // namespace brovenix
