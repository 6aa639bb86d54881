// Entry point of the output driver while its part of the engine is not
// built: the run stops with a message that says so.
#include "engine/output/output_driver.h"

#include "engine/run/messages.h"

namespace brovenix {

void EXPUT(int32_t) { Stop_Step_Not_Available("Writing the result files (EXPUT)"); }

}  // namespace brovenix
