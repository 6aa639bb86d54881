// The space group of a structure's explicit operators, found among the
// listings of the space-group folder.
#pragma once

#include "suite/structure/vzd_record.h"

namespace morvelan {

// True when a listing with the same operators (exact comparison, any order)
// exists: the structure takes its symbol, file name, names and number. The
// listings are tried in name order and the first match wins. False, with
// the structure and the pool unchanged, without operators or a match.
bool SearchSpaceGroup(tvzd& v);

}  // namespace morvelan
