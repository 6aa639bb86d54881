#include "engine/input/instrumental_resolution.h"

#include <string>

#include "engine/run/engine_error_state.h"
#include "engine/run/job_names.h"
#include "runtime/text.h"

namespace brovenix {

void READ_IRF(int32_t pattern) {
  if (pattern < 1 || pattern > Max_Patterns) {
    Engine_Error_State.set("The external instrumental function can be given only for 80 patterns!");
    return;
  }
  Engine_Error_State.set(" The resolution file " + rt::trim(JOB_NAMES.IRF_FILE(pattern)) +
                         " cannot be loaded: reading instrumental resolution files is not yet available in this build of Brovenix");
}

}  // namespace brovenix
