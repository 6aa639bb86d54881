// The main listing writer: WRITE_OUT writes the account of the run's
// conditions into the listing and the summary, reading the data files and
// generating the reflections on the way.
#pragma once

namespace brovenix {

// Always returns; errors are left in Engine_Error_State or as collected
// messages of the line reader.
void WRITE_OUT();

}  // namespace brovenix
