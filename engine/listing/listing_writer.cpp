// Entry point of the listing writer while its part of the engine is not
// built: the run stops with a message that says so.
#include "engine/listing/listing_writer.h"

#include "engine/run/messages.h"

namespace brovenix {

void WRITE_OUT() { Stop_Step_Not_Available("Writing the run's conditions and reading the data files (WRITE_OUT)"); }

}  // namespace brovenix
