// The CFL writers of ZORL_IO_FORMATS: a structure (cell, space group, atoms)
// or a molecular crystal (free atoms and rigid molecules) as the module's
// keyword text, in the layout the CFL readers read back. They write on an
// open unit (standard output, unit 6, where the unit is optional) and
// neither open nor close it; they never fail.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/atoms/zorl_atoms.h"
#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/molecules/zorl_molecular_crystals.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"

namespace zorl {

// A whole CFL file: TITLE (when given), the banner, Cell, Spgr, the atom
// block with the anisotropic lines converted with the cell, then the
// information lines up to the first whose first 14 characters read
// END_INFO_LINES in any case. with_form_symbols writes Form_Symbol as the
// species, else Chem_Symbol.
void Write_CFL(int32_t unit, const CELL_TYPE& cell, const SPACE_GROUP_TYPE& group, const ATOM_LIST_TYPE& atoms,
               std::optional<std::string_view> title = std::nullopt, const std::vector<std::string>* info = nullptr,
               bool with_form_symbols = false);
// The atom block: a header, one Atom line per atom and, for anisotropic
// atoms, the "Beta"/"U_ij" line and (with a cell) its converted comment line.
void Write_Cfl_Atoms(const ATOM_LIST_TYPE& atoms, std::optional<int32_t> unit = std::nullopt,
                     const CELL_TYPE* cell = nullptr, bool with_form_symbols = false);
// A molecular crystal as a CFL file, its free atoms and molecule blocks, or
// its free atoms only.
void Write_CFL_Molecular(int32_t unit, const MOLECULAR_CRYSTAL_TYPE& crystal,
                         std::optional<std::string_view> title = std::nullopt);
void Write_Cfl_Molecular_Atoms(const MOLECULAR_CRYSTAL_TYPE& crystal, std::optional<int32_t> unit = std::nullopt);
void Write_Cfl_Free_Atoms(const MOLECULAR_CRYSTAL_TYPE& crystal, std::optional<int32_t> unit = std::nullopt);

}  // namespace zorl
