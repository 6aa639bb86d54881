// Codes on the internal coordinates of Z-matrix molecules that place no atom.
#pragma once

#include <cstdint>

namespace brovenix {

// A molecule (a rigid group of option 4) puts its first atom at its centre,
// its second on an axis from the first (its distance alone places it) and its
// third in a plane (its torsion places nothing): a code on a coordinate that
// places no atom would refine a value without derivative, and the cycle would
// stop on a singular matrix. Refuses the first such code of the phase's atoms
// with the atom, the coordinate and the reason; true when there is none.
bool Refuse_Placeless_Molecule_Codes(int32_t phase, int32_t nat, int32_t offset);

}  // namespace brovenix
