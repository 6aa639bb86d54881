// Bond-valence listings of the structure on screen against one anion table
// (1 oxide, 2 hydride, 3 nitride, 4 fluoride, 5 sulfide, 6 chloride,
// 7 bromide, 8 iodide): the bonds and valence table of one atom, and the
// sums of every atom, which the macro command and the structure fit also use.
#pragma once

#include "suite/selvane/selvane_view.h"

namespace morvelan::selvane {

// The selected atom's sum, its bonds and the sums at each valence.
void ListBvsOneAtom(TSelvaneView& view, int kind);
// Bvs of every atom; their table when listed.
void ListBvsAllAtoms(TSelvaneView& view, bool listed, int kind);

}  // namespace morvelan::selvane
