// The magnetic CIF part of ZORL_IO_FORMATS: the reader of magnetic CIF files
// (group header items, cell, operator and centring loops, irreducible
// representations, propagation vectors, magnetic atoms, moments, moment
// constraints and atom types) and the completion of a magnetic group from
// its full operator list. Failures go to IO_Formats_Error_State.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "crystlib/atoms/zorl_atoms.h"
#include "crystlib/formats/zorl_io_formats.h"
#include "crystlib/formats/zorl_io_formats_cfl.h"
#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"

namespace zorl {

// Completes a group that holds every operator (Ops, MOps, Multiplicity):
// identity first (and a time-reversed inversion at the origin second),
// magnetic type, centring and anti-centring translations, centre of
// symmetry, the reduced set (NumOps), the full list rebuilt in a fixed order
// and every operator text. Fails when the identity is missing or the parts
// found do not account for Multiplicity operators.
void Set_Mcif_Operators(MAGNETIC_SPACE_GROUP_TYPE& group);

// Reads a magnetic CIF file: the group (header items, operators, centrings,
// irreducible representations, propagation vectors), the cell (changed only
// when the file gives a cell length a) and the magnetic atoms with their
// moments (components along the cell axes as written), occupancies times
// Mult / Multiplicity and magnetic form factors. Clears the error state
// first; any failure ends the reading with its message.
void Read_Magnetic_Cif(std::string_view file_name, CELL_TYPE& cell, MAGNETIC_SPACE_GROUP_TYPE& group,
                       ATOM_LIST_TYPE& atoms);

// A magnetic structure of CFL text: phase block `phase` (1 when absent) of
// the "phase_" lines, its cell (" Bad Cell Parameters..." without six
// values), its group from the magnetic database by the text after SPGR,
// SPACEG or SHUB (a setting may follow in braces), and its ATOM lines with
// their moments; multiplicities in the magnetic group, absent occupancies
// Mult / Multiplicity, anisotropic values as betas.
void Read_Cfl_Magnetic_Structure(Text_Lines lines, int32_t nlines, CELL_TYPE& cell, MAGNETIC_SPACE_GROUP_TYPE& group,
                                 ATOM_LIST_TYPE& atoms, std::optional<std::string_view> frame = std::nullopt,
                                 std::optional<int32_t> phase = std::nullopt, JOB_INFO_TYPE* job = nullptr);

// Reads a magnetic structure file: format "cif" (first three characters, any
// case) reads it as a magnetic CIF by its name; anything else as CFL text,
// from `list` when it holds lines (else from the file, filling an empty
// list given). Clears the error state first.
void Read_Magnetic_Structure_File(std::string_view file_name, CELL_TYPE& cell, MAGNETIC_SPACE_GROUP_TYPE& group,
                                  ATOM_LIST_TYPE& atoms, std::optional<std::string_view> format = std::nullopt,
                                  std::optional<int32_t> phase = std::nullopt, JOB_INFO_TYPE* job = nullptr,
                                  FILE_LIST_TYPE* list = nullptr, std::optional<std::string_view> frame = std::nullopt);

// Where the comment line of a written magnetic CIF points readers to the
// library's sources; a setting of this build.
inline std::string Mcif_Source_Address = "Zorlith crystallographic library of the Morvelan/Brovenix toolkit";

// Writes the group, irreps, cell, propagation vectors, moment constraints,
// operators (every one, in the reader's operator loop), atoms and moments as
// one magnetic CIF data block on an open unit. The cell is written when the
// group's cell is known (Cell_Known), else `other_cell` when given. The
// occupancy written is Occ x Multiplicity / Mult, which the reader undoes.
void Write_Magnetic_Cif(int32_t unit, const CELL_TYPE& cell, const MAGNETIC_SPACE_GROUP_TYPE& group,
                        const ATOM_LIST_TYPE& atoms, const CELL_TYPE* other_cell = nullptr);

}  // namespace zorl
