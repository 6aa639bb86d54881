// The configuration files of a structure search.
#include "engine/annealing/configuration_files.h"

#include "engine/run/messages.h"

namespace brovenix {

void WRITE_CONFIGS(int32_t) { Stop_Step_Not_Available("The configuration files of a structure search (WRITE_CONFIGS)"); }

}  // namespace brovenix
