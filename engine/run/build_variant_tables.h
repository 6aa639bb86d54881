// The constant tables and the asymmetric peak shape of the build that is
// running: the older build (brovenix32, Run_Mode.BROVENIX32) takes the
// library's older magnetic form-factor rows, its bond-valence table without
// the H+1 / F-1 pair and its shorter reference list, and the older form of the
// asymmetric pseudo-Voigt; brovenix takes the current ones. The engine's
// stages fill and call through these routines only, so the flag is tested in
// one place. The tables themselves live in crystlib (scattering, bondvalence).
#pragma once

#include <cstdint>
#include <string>

#include "crystlib/scattering/zorl_scattering_chemical_tables.h"

namespace brovenix {

// Fills the four magnetic form-factor tables in the running build's layout
// (119/97/97/39 rows, or 117/96/96/38 in the older build).
void Fill_Magnetic_Form_Tables_Of_Build();
// Fills them only when they are not allocated in the running build's layout
// (a table left by the other layout is filled anew).
void Ensure_Magnetic_Form_Tables_Of_Build();

// The <j0>, <j2>, <j4> and <j6> rows that belong to <j0> row j0_row in the
// running build's layout; a term the layout does not pair with that row is
// nullptr. Current layout: <j2>/<j4> row m up to 97, <j6> row m - 58 from 59.
// Older layout: <j2>/<j4> row m up to 95, <j6> row m - 57 from 58 to 95.
void Magnetic_Form_Sets_Of_Build(int32_t j0_row, const zorl::MAGNETIC_FORM_TYPE* sets[4]);

// Fills the bond-valence parameter table of the running build.
void Fill_BVS_Param_Table_Of_Build();
// Reference text i of the running build's list (0..35, or 0..32 in the older
// build). An index outside the list returns false with a message naming it.
bool BV_Reference_Of_Build(int32_t i, std::string& text, std::string& message);

// The asymmetric pseudo-Voigt of the running build: the arguments and their
// order are those of zorl::Pseudo_Voigt_Asym.
void Pseudo_Voigt_Asym_Of_Build(float eta, float fwhm, float r, float s, float x, float two_theta_b, float& dp_dpos,
                                float& dp_dfwhm, float& dp_deta, float& dp_dr, float& dp_ds, float& p,
                                int32_t asym_on, int32_t sum_diff_switch);

}  // namespace brovenix
