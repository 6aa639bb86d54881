// The phase operations on a problem held in memory: a phase with its atoms,
// space group, cell and values in every pattern slot is duplicated into the
// next free phase slot (COPY_PHASE) or removed, the later phases and their
// atoms moving down (DELETE_PHASE). Neither changes Nph: the caller raises or
// lowers it by one when the operation reports success. A refusal is one
// message line through WRITE_MESSAGE, and the problem is then as it was.
#pragma once

#include <cstdint>

namespace brovenix {

// Copies phase iph into slot Nph + 1 of every per-phase store (space-group
// records as independent copies) and its Nat(iph) atoms into the atom slots
// after the last atom of phase Nph. false (nothing changed) at 16 phases,
// when the atoms would pass 830, or for a number that is not a phase.
bool COPY_PHASE(int32_t iph);

// Removes phase iph: the later phases move down by one in every per-phase
// store and their atoms move down over the phase's atoms; the phase slot Nph
// and the atom slots left over at the end return to their initial values.
// false (nothing changed) without phases or for a number that is not a phase.
bool DELETE_PHASE(int32_t iph);

}  // namespace brovenix
