// The output driver: EXPUT writes every result file of the run after the last
// cycle or after a structure search.
#pragma once

#include <cstdint>

namespace brovenix {

// n sizes two integer work arrays (the run driver passes 16, the maximum
// number of phases).
void EXPUT(int32_t n);

}  // namespace brovenix
