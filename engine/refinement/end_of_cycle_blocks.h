// Blocks of the end of a cycle shared between its source files: the atom
// slot groups beyond positions and occupancy, and the once-per-cycle move of
// an atom slot.
#pragma once

#include <cstdint>

namespace brovenix {

// Clears the "moved this cycle" marks of every atom slot and of the
// propagation vectors of every phase (start of END_OF_CYCLE).
void Begin_Atom_Slot_Marks();

// The mark of slot s (1..80) of atom i (1-based over all phases).
bool& Atom_Slot_Moved(int32_t i, int32_t s);

// The common update step for atom slot (i, s) with relaxation factor R: the
// first block to reach the slot in this end of cycle moves and records it;
// a later one only gets its sigma and shift for its listing.
void Move_Atom_Slot(int32_t i, int32_t s, float relaxation, float& sigma, float& shift);

// Anisotropy level 1, 3 or 4 (the phase has betas or rigid-body
// parameters), or a magnetic phase with an atom of N_t 3 among its atoms
// offset + 1 .. offset + Nat.
bool Aniso_Block_Applies(int32_t p, int32_t offset);

// Betas (slots 13-18) or, in a rigid-body phase, slots 9-15 of every atom of
// phase p (atoms offset+1 .. offset+Nat): moved with R_an, listed and summed
// up; the betas x 10000 go to U_EIGEN_ANALYSIS on the final report.
void UPDATE_ANISO_PARAMETERS(int32_t p, int32_t offset, bool report, bool final_flag);

// Slots 13-80 of the atoms of a phase of anisotropy level 3 or 4, with the
// guard against shifts above 10, the listings and the orbital moments.
void UPDATE_FORM_FACTOR_PARAMETERS(int32_t p, int32_t offset, bool report, bool final_flag);

}  // namespace brovenix

namespace brovenix {

// Scale factors or domain fractions (the last one completed so that they
// add up to 1), extinction and Lambda/2 of phase ph in pattern pat when its
// observations are integrated intensities (|Irf| 4).
void INTEGRATED_INTENSITY_REPORT(int32_t pat, int32_t ph, bool report, bool final_flag);

}  // namespace brovenix

namespace brovenix {

// The late blocks of the profile update of phase ph in pattern pat: the
// phase-dependent shifts, the multi-axial preferred orientation (checked
// and completed whatever the flags), the strain (additional, S_HKL,
// generalized, harmonics, mixing), size (reflection classes, quadratic form
// or harmonics, generalized) and additional shift blocks, each to the
// listing when report is set and to the summary (and .rpa) when final_flag
// is set.
void STRAIN_SIZE_SHIFT_REPORTS(int32_t pat, int32_t ph, bool report, bool final_flag);

}  // namespace brovenix

namespace brovenix {

// The propagation vectors of phase ph move by the solution (the first
// refined pattern of the phase in an end of cycle moves them, later ones
// only get their shifts and sigmas) ...
void UPDATE_PROPAGATION_VECTORS(int32_t ph);
// ... and their lines in the listing and in the summary (.rpa too).
void PROPAGATION_VECTORS_LISTING(int32_t ph);
void PROPAGATION_VECTORS_SUMMARY(int32_t ph);

}  // namespace brovenix
