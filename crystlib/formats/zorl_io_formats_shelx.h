// The SHELX part of ZORL_IO_FORMATS: readers of the instructions of a SHELX
// instruction or result file held in memory (TITL, CELL/ZERR, LATT, SYMM,
// SFAC/UNIT, FVAR), its atom lines, and the structure reader built on them.
// The six instruction readers report nothing: a missing instruction keeps
// its default. The atom and structure readers refuse a damaged file with the
// module's error state, naming the line.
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

// The free variables and scattering types of a file: at most 15 of each.
inline constexpr int Shelx_Max_Numbers = 15;

// CELL with exactly 7 numbers: wavelength and cell (else zeros); then ZERR
// with exactly 7 numbers: Z and the six deviations (else 0).
void Read_Shelx_Cell(Text_Lines lines, int32_t& first, int32_t last, RealVec6& cell, RealVec6* sigmas = nullptr,
                     float* lambda = nullptr, int32_t* z = nullptr);
// SFAC words into symbols (their length and room), UNIT numbers into the
// amounts (0 beyond those given).
void Read_Shelx_Content(Text_Lines lines, int32_t& first, int32_t last, int32_t& count, Vector_View<std::string> symbols,
                        std::optional<Vector_View<float>> amounts = std::nullopt);
// FVAR: count and values (count 1 and values 1.0 without).
void Read_Shelx_Fvar(Text_Lines lines, int32_t& first, int32_t last, int32_t& count, Vector_View<float> values);
// LATT with one number; 1 (P, centrosymmetric) without.
void Read_Shelx_Latt(Text_Lines lines, int32_t& first, int32_t last, int32_t& lattice);
// Every SYMM text in turn (first ends after the last one found); texts
// beyond the room of the caller's array are not kept.
void Read_Shelx_Symm(Text_Lines lines, int32_t& first, int32_t last, int32_t& count, Vector_View<std::string> operators);
// The text after TITL.
void Read_Shelx_Title(Text_Lines lines, int32_t& first, int32_t last, std::string& title);

// The atom lines of lines first..last (five to eight words, or twelve with
// a continuation after "="), with the SHELX number conventions: fixed
// coordinates and occupations (+10), occupations tied to free variables,
// riding U values of hydrogen atoms; a line without sof or U takes sof 11
// (occupancy 1) and U 0.05. Every line that is no instruction is an atom: one
// that cannot be read sets the error state with its line.
void Read_Shelx_Atoms(Text_Lines lines, int32_t first, int32_t last, int32_t nfree, Vector_View<const float> free_values,
                      Vector_View<const std::string> sfac, const CELL_TYPE& cell, ATOM_LIST_TYPE& atoms);

// Cell, group (SYMM lines with the inversion and centrings that LATT asks
// for, as generators) and atoms of a SHELX file. Occupancies stay as the file
// gives them; anisotropic values become betas. A file that does not end with
// END (or with HKLF as its last instruction) was cut short and is refused;
// so is a damaged instruction or atom line, with its line number.
void Read_Shelx_Structure(Text_Lines lines, int32_t nlines, CELL_TYPE& cell, SPACE_GROUP_TYPE& group,
                          ATOM_LIST_TYPE& atoms, std::optional<std::string_view> frame = std::nullopt);

// Writes file_name (replaced; a unit holding it is closed and reused, else
// unit 61) as the start of a SHELX instruction file: TITL, CELL, ZERR, LATT,
// the SYMM lines of the reduced set after the identity, bare SFAC and UNIT,
// the lines of job 0 (PATT), 1 (TREF) or 2 (L.S. with the atoms, occupancy
// fixed as 10 + Occ), HKLF 4 and END. A centric group with its centre off
// the origin has no lattice number: the line " ERROR: Origin not at -1 "
// follows ZERR and the file ends there.
void Write_Shelx_Template(std::string_view file_name, int32_t job, std::string_view title, float lambda, int32_t z,
                          const CELL_TYPE& cell, const SPACE_GROUP_TYPE& group, const ATOM_LIST_TYPE& atoms);

}  // namespace zorl
