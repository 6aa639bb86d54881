// The pattern operations on a problem held in memory: the allocatable
// per-pattern arrays lose the slice of one pattern or gain one slice
// (DECREASE_PATTERNS, INCREASE_PATTERNS), and a whole pattern is removed from
// or duplicated into every per-pattern store (DELETE_PATTERN, COPY_PATTERN).
// None of them changes NPATT: the caller lowers or raises it by one when the
// operation reports success. A refusal or failure is one message line through
// WRITE_MESSAGE, and the problem is then as it was.
#pragma once

#include <cstdint>

namespace brovenix {

// Gives every allocatable array sized by the pattern count (PATTERN_ARRAYS,
// with WGHT, Mhv and the additional background profiles) NPATT - 1 slices
// without the slice of pattern n; later slices move down by one. false, with
// its message and nothing changed, when the problem has one pattern, n is not
// one of its patterns or the memory for the new arrays cannot be had.
bool DECREASE_PATTERNS(int32_t n);

// The same arrays get NPATT + 1 slices, the new last slice zero; false, with
// its message and nothing changed, at 80 patterns or without the memory.
bool INCREASE_PATTERNS();

// Removes pattern n: the later patterns move down by one in every
// per-pattern store and array, and the slot NPATT left over returns to its
// initial values. false (nothing changed) when DECREASE_PATTERNS refuses or
// n is not a pattern of the problem.
bool DELETE_PATTERN(int32_t n);

// Copies pattern ipat into slot NPATT + 1 of every per-pattern store and,
// once the arrays have grown by one slice, into their new last slice. false
// (nothing changed) at 80 patterns, for a number that is not a pattern of the
// problem, or when the arrays cannot grow.
bool COPY_PATTERN(int32_t ipat);

}  // namespace brovenix
