// The plausibility of a read structure's numbers, shared by the batch
// programs that pass structures on (the phase list of Ostrevan, the control
// file of Drossel).
#pragma once
#include <string>

#include "suite/structure/vzd_record.h"

namespace morvelan {

// What makes the numbers of a read structure unusable, empty when none: a
// cell that closes no volume (a length of 0, -5 or 1E300, angles that do
// not meet) or an atom whose position, occupancy or B is no finite number
// (a U of 1E307 converted). Such a phase would carry a volume of 0 or Inf
// and NaN into its row, exports and pattern.
std::string DamagedStructureNumbers(const tvzd& v);

}  // namespace morvelan
