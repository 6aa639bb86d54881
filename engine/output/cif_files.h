// The CIF family of a job: the simple CIF of all phases, the full CIF with
// the journal's submission template (one block per phase), the powder-pattern
// CIF of a pattern, and the dispatch that the output driver runs at its end.
//   cif_files.cpp        shared helpers (value texts, cell, atom lines), simple CIF
//   cif_full.cpp         the full CIF
//   cif_powder.cpp       the powder-pattern CIF
#pragma once

#include <cstdint>
#include <string>

namespace brovenix {

// The one unit the CIF writers share: opening a file on it closes the file
// it held.
constexpr int32_t Cif_Output_Unit = 36;

struct CIF_OUTPUT_STATE_Type {
  std::string Open_Name;  // the file the powder-pattern CIF left open on the unit
  bool SPECIES_LISTED[31] = {};  // species 1..30 of the pattern already listed in this file
  void reset() { *this = CIF_OUTPUT_STATE_Type{}; }
};
inline CIF_OUTPUT_STATE_Type CIF_OUTPUT_STATE;

// The short CIF "for structure visualization and exchange": one block per
// phase 1..nph for pattern p.
void WRITE_SIMPLE_CIF(const std::string& file, int32_t nph, int32_t p);
// The full CIF: header, global block, one block per phase, for pattern p.
void WRITE_CIF_TEMPLATE(const std::string& file, int32_t nph, int32_t p);
// The powder-pattern CIF of pattern p; the file stays open on the shared
// unit (a second call for the same name appends to it).
void WRITE_POWDER_CIF(const std::string& file, int32_t p);

// The occupancy normaliser of every phase of kind 0, 4, 6, 7 or 10: the
// chemical occupancy of its first site (with the second atom's added when
// both stand at one position).
void Set_Occupancy_Normalisers();

// The CIF files of the job (Rpa -5, -4 or -1, phase 1 not MAG_ONLY).
void Write_Cif_Family();

}  // namespace brovenix
