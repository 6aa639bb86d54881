// Structure comparison: every atom of the structure on screen against the
// closest atom of a second structure of the same group (by atom type, by
// atom position or regardless of both), over the equivalent positions and
// the neighbouring cells; the report and the aligned copy.
#pragma once
#include "suite/selvane/selvane_view.h"

namespace morvelan { struct tvzd; struct tvzdgen; }

namespace morvelan::selvane {

// Mode 1 by atom type, 2 by atom position, 3 regardless of both; the second
// structure through the open dialog.
void CompareStructures(TSelvaneView& view, int mode);
// The comparison of slot 0 with a read and generated second structure.
void CompareWith(TSelvaneView& view, const tvzd& s2, const tvzdgen& g2, int mode);

}  // namespace morvelan::selvane
