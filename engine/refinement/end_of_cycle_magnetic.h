// MAG_WRITE, the magnetic step of the end of a least-squares cycle: the
// moment parameters of the magnetic atoms of one phase are moved, guarded
// and constrained, then listed (listing, summary and .rpa), with the modulus
// of each moment and the magnetization of the cell.
#pragma once

#include <cstdint>

#include "engine/run/job_names.h"
#include "runtime/array.h"

namespace brovenix {

// Kept between calls: the shifts and sigmas of the value slots of the atom
// being processed (entries 1..3 also hold the sigmas of the crystal
// components of a spherical moment). The moments of the magnetic atoms met,
// with their sigmas, go to the phase's Mom_Cryst list.
struct MAG_WRITE_TABLES_Type {
  rt::FixedArray<float, rt::Dim<1, 1800>> MAG_SHIFT{};
  rt::FixedArray<float, rt::Dim<1, 1800>> MAG_SIGMA{};
  // Shift and sigma of the population of each magnetic domain (1) and of
  // its chirality partner (2) in the current call.
  rt::FixedArray<float, rt::Dim<1, 2>, rt::Dim<1, 24>> DOMAIN_SHIFT{};
  rt::FixedArray<float, rt::Dim<1, 2>, rt::Dim<1, 24>> DOMAIN_SIGMA{};
  void reset() { *this = MAG_WRITE_TABLES_Type{}; }
};
inline MAG_WRITE_TABLES_Type& MAG_WRITE_TABLES = *new MAG_WRITE_TABLES_Type();

// nat atoms of phase `phase` follow atom_offset in the atom arrays; spherical
// is 1 when the moments are refined as modulus and two angles. report: the
// listing lines of this cycle; final_flag: the summary and .rpa lines too.
void MAG_WRITE(int32_t nat, int32_t phase, int32_t atom_offset, int32_t spherical, bool report, bool final_flag);

// The homogeneous moment (slots 6-8) and the moment waves (slots 21-80) of
// the atoms of a modulated magnetic phase (|Jbt| 7): moved with R_at, to
// the listing when report is set and to the summary when final_flag is set.
// Atoms with N_type 0 or 2 carry no moment and are passed over.
void MODULATED_MOMENT_UPDATE(int32_t nat, int32_t jbt, int32_t atom_offset, bool report, bool final_flag);

}  // namespace brovenix
