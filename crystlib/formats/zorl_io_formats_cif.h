// The CIF part of ZORL_IO_FORMATS: readers of single CIF items (cell,
// names, formula, space-group symbols, operators, conditions of the
// experiment) over a file held in memory, and the CIF structure reader with
// its atom-site loops. The item readers never fail and never touch the
// module's error state: a missing or unreadable item keeps its default.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "crystlib/atoms/zorl_atoms.h"
#include "crystlib/formats/zorl_io_formats_cfl.h"
#include "crystlib/math/zorl_array_views.h"
#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"

namespace zorl {

// ===========================================================================
// CIF items (io_cif_items.cpp). Each reader searches lines first..last
// (1-based, never past the lines held), ignoring case, and may move first to
// the line where its item was found. Text results keep the length the
// caller gave them (an empty text takes the whole value).
// ===========================================================================

// _cell_length_a .. _cell_angle_gamma, each taken only when exactly one
// number (with an optional deviation in parentheses) follows its name.
// Defaults 1, 1, 1, 90, 90, 90 with deviations 0.
void Get_Cif_Cell(Text_Lines lines, int32_t& first, int32_t last, RealVec3& lengths, RealVec3& angles,
                  RealVec3* length_sigmas = nullptr, RealVec3* angle_sigmas = nullptr);
// _chemical_name_common, then _chemical_name_systematic; "; ?" and "#" give
// blank; a quoted value gives the text in quotes.
void Get_Cif_Chemical_Name(Text_Lines lines, int32_t& first, int32_t last, std::string& name);
// _chemical_formula_sum in apostrophes: species symbols and amounts (C12
// gives C and 12, Fe gives Fe and 1). At most as many species as the room
// of the caller's symbols (and amounts) and never more than 15 words.
void Get_Cif_Formula(Text_Lines lines, int32_t& first, int32_t last, int32_t& count, Vector_View<std::string> symbols,
                     std::optional<Vector_View<float>> amounts = std::nullopt);
// _symmetry_space_group_name_Hall, then _space_group_name_Hall; quotes
// required; "?" and "#" give blank.
void Get_Cif_Hall_Symbol(Text_Lines lines, int32_t& first, int32_t last, std::string& hall);
// _symmetry_space_group_name_H-M, then _space_group_name_H-M_alt (its value
// may stand on the next line); quotes required; the setting suffix (H, R,
// S, Z, S1, Z1) is turned into the library's form.
void Get_Cif_HM_Symbol(Text_Lines lines, int32_t& first, int32_t last, std::string& symbol);
// _diffrn_radiation_wavelength as a plain number; 0.71073 without.
void Get_Cif_Wavelength(Text_Lines lines, int32_t& first, int32_t last, float& lambda);
// _diffrn_ambient_pressure in kPa, returned in GPa; 0 and 1.0E-5 without.
void Get_Cif_Pressure(Text_Lines lines, int32_t& first, int32_t last, float& pressure, float& sigma);
// _diffrn_ambient_temperature in K; 298 and 1 without.
void Get_Cif_Temperature(Text_Lines lines, int32_t& first, int32_t last, float& temperature, float& sigma);
// The operators of the loop (or item) _symmetry_equiv_pos_as_xyz or
// _space_group_symop_operation_xyz, quoted or bare (first then points past
// the last). Operators beyond the room of the caller's array are not kept;
// a loop with a short row gives none.
void Get_Cif_Operators(Text_Lines lines, int32_t& first, int32_t last, int32_t& count,
                       Vector_View<std::string> operators);
// _publ_section_title, also as a ";" text field.
void Get_Cif_Title(Text_Lines lines, int32_t& first, int32_t last, std::string& title);
// _cell_formula_units_Z; 0 without.
void Get_Cif_Z(Text_Lines lines, int32_t& first, int32_t last, int32_t& z);

// The setting suffix of a Hermann-Mauguin symbol as the symmetry module
// names it: "R -3 m H" -> "R -3 m", "R 3 R" -> "R 3 :R", "F d -3 m S1" ->
// "F d -3 m :1". A symbol that already ends in ":R" is kept as it is.
std::string Normalise_HM_Setting(std::string_view symbol);

// ===========================================================================
// CIF structure (io_cif_structure.cpp)
// ===========================================================================

// The atom-site loop (label, type symbol, fractional coordinates, occupancy,
// U or B iso) and the anisotropic loop (U_ij or B_ij) of lines first..last.
// The species comes from the type symbol, else from the label's leading
// letters. Sets the error state on failure and does not clear it first:
// " Error reading atoms" when x, y or z is missing; a coordinate,
// occupancy or displacement that is "?" or no number, or a loop row short
// of values, is refused with the data name and the line. Occupancies come out divided by the
// largest one and the first atom of full occupancy is moved to the front.
// first ends at the furthest line the loops reached.
void Get_Cif_Atoms(Text_Lines lines, int32_t& first, int32_t last, int32_t& count, ATOM_LIST_TYPE& atoms);

// Cell, space group and atoms of data block `phase` (1 when absent; a first
// data_global block is skipped) of a CIF held in memory. The group comes from
// the H-M symbol, else the Hall symbol, else the operators as generators;
// listed operators that are not the symbol's (nor those of another setting
// of its number) make the group, said in IO_Formats_Notice. A symbol or
// operators that build no group, operators that are no group, and a cell
// length missing, "?" or no number are refused with the line.
// Occupancies become Mult x Occ / general multiplicity, anisotropic values
// betas. Does not clear the error state; sets it on failure.
void Read_Cif_Structure(Text_Lines lines, int32_t nlines, CELL_TYPE& cell, SPACE_GROUP_TYPE& group,
                        ATOM_LIST_TYPE& atoms, std::optional<std::string_view> frame = std::nullopt,
                        std::optional<int32_t> phase = std::nullopt);

// ===========================================================================
// CIF submission template (io_writers_cif_template.cpp)
// ===========================================================================

// Writes file_name (replaced; a unit holding it is closed and reused, else
// unit 61) as a CIF report: form 0 the single-crystal submission form, 1 the
// powder form, 2 or more the structural data only; the symbols, operators,
// cell, volume, atom sites (occupancies per site, the first site full) and
// U values are filled in, every other item is "?".
void Write_Cif_Submission_Template(std::string_view file_name, int32_t form, std::string_view block_name,
                                   const CELL_TYPE& cell, const SPACE_GROUP_TYPE& group, const ATOM_LIST_TYPE& atoms);

}  // namespace zorl
