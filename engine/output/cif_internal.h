// Pieces that the simple and the full CIF writers share: the line writer,
// value texts with standard deviations, the cell items, the atom lines and
// the anisotropic rows of a phase, and the fixed texts that open and close
// every CIF of the family.
#pragma once

#include <cstdint>
#include <string>

#include "crystlib/metrics/zorl_crystal_metrics.h"

namespace brovenix::cif {

// "#" and 77 "=".
extern const std::string Rule;

// One text line on the shared CIF unit.
void Line(const std::string& text);
// The data name padded to 37 characters followed by "?".
void Unknown37(const std::string& name);
// The data name padded to 34 characters followed by "?".
void Unknown34(const std::string& name);
// Several lines, one per text.
void Lines(std::initializer_list<const char*> texts);

// Closes whatever the shared unit holds and opens file on it, replacing it.
void Open_Replace(const std::string& file);

// The value text of v with standard deviation s (40 characters; one leading
// blank unless it begins with "-"), without trailing blanks.
// width 0: the build's own width (40 characters, 30 in the older build).
std::string Value_Text(float v, float s, int32_t width = 0);
// The standard deviation of refined-parameter number k (0 for k = 0).
float Sigma_Of(int32_t k);
// Symmetry-mode phase n: the standard deviation of coordinate c of atom k
// from the refined amplitudes of the vector modes naming it, and that of its
// occupancy from the occupational modes (before the conversion by the site
// fraction and the normaliser).
float mode_coordinate_sigma(int32_t n, int32_t k, int32_t c);
float mode_occupancy_sigma(int32_t n, int32_t k);

// The part of DATE_TIME_TEXT between "Date:" and "Time:".
std::string Audit_Date();
// "_audit_creation_date ..." and "_audit_creation_method ..." lines.
void Audit_Lines();
// "data_" and the first word of the phase name (its blank included).
std::string Data_Name(int32_t n);

// U values and deviations (11, 22, 33, 12, 13, 23) of anisotropic atom k of phase n.
void aniso_u(int32_t n, int32_t k, zorl::RealVec6& u, zorl::RealVec6& su);
// The type symbol of atom k of phase n in an atom-site loop (a magnetic
// form-factor name gives its element: MFE3 -> Fe).
std::string type_symbol(int32_t n, int32_t k);

// The crystal system, the two space-group symbols and the operator loop;
// magnetic: the operators of the magnetic group when the phase has one.
void Symmetry_Items(int32_t n, bool magnetic_operators);
// The six cell lines and the volume line of phase n for pattern p.
void Cell_Items(int32_t n, int32_t p);

// The atom-site loop rows of phase n: bov is added to a fixed Biso; modes
// takes the standard deviations of a symmetry-mode phase from its modes.
void Atom_Rows(int32_t n, int32_t p, bool full);
// The anisotropic loop (head and rows) when the phase has anisotropic atoms.
void Aniso_Loop(int32_t n);

// The end of a phase block: rules and the "Additional structures" lines.
void Block_End();

// The four comment lines that test the character set, after a blank line.
void Character_Set_Trailer();

}  // namespace brovenix::cif
