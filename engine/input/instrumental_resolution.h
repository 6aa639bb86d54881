// The instrumental-resolution file of a pattern. Its reader is not built yet:
// READ_IRF reports that the file cannot be loaded, through Engine_Error_State,
// so the run driver ends the run with that message instead of running without
// the instrument's resolution.
#pragma once

#include <cstdint>

namespace brovenix {

void READ_IRF(int32_t pattern);

}  // namespace brovenix
