// Entry point of the control-file reader while its part of the engine is
// not built: the run stops with a message that says so.
#include "engine/input/control_file_reader.h"

#include "engine/run/messages.h"

namespace brovenix {

void READ_PCR() { Stop_Step_Not_Available("Reading the control file (READ_PCR)"); }

}  // namespace brovenix
