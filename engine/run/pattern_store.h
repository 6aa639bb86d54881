// PATTERN_STORE: the fixed-capacity arrays of 80 pattern slots whose last
// index is the pattern: the per-pattern settings, results and refinable values
// of PATTERN_SETTINGS, the values of every phase in the pattern
// (PHASE_PATTERN_PARAMETERS) and the scattering species of every atom in the
// pattern (ATOM_ARRAYS). The pattern operations move, copy and clear one
// pattern by walking this list; the per-phase-and-pattern values that stay
// with their phase in PHASE_SETTINGS are not members.
#pragma once

#include <string_view>
#include <vector>

#include "engine/run/store_registry.h"

namespace brovenix {

// The groups whose per-pattern arrays make up PATTERN_STORE.
constexpr std::string_view Pattern_Store_Groups[] = {"PATTERN_SETTINGS", "PHASE_PATTERN_PARAMETERS", "ATOM_ARRAYS"};

// Every member of PATTERN_STORE, in storage order (registry entries).
std::vector<const Store_Field*> PATTERN_STORE();

// The per-phase arrays of every store (a phase index among their dimensions),
// which the phase operations and the initial-value set-up walk.
std::vector<const Store_Field*> Phase_Arrays();

// Copies pattern from into pattern slot to in every member of PATTERN_STORE
// (all inner indices alike); no other store is touched.
void Copy_Pattern_Store_Slot(int32_t from, int32_t to);

}  // namespace brovenix
