// The control-file reader: READ_PCR reads the control file open on unit 1
// into the engine's problem data (sizing the run-time arrays on the way).
#pragma once

namespace brovenix {

// Always returns; errors are left in Engine_Error_State or as collected
// messages of the line reader for the run driver to report.
void READ_PCR();

}  // namespace brovenix
