// Moment constraints of magnetic atoms from a magnetic space group and the
// site stabilizer and moment constraints of superspace phases, through the
// crystallographic library. Nothing changes when every code word is below
// 1.0E-6 in magnitude.
#pragma once

#include <cstdint>
#include <vector>

#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/input/brovenix_codes.h"
#include "runtime/array.h"

namespace brovenix {

void Get_Moment_Constraints(const zorl::RealVec3& position, zorl::RealVec3& moment,
                            const zorl::MAGNETIC_SPACE_GROUP_TYPE& group, int32_t& highest, zorl::RealVec3& codes,
                            const Site_Stabilizer_List* stabilizer = nullptr, int32_t debug_unit = 0);

// The superspace site stabilizer of a point (phase's superspace group).
void SSG_OPER_REAL(const zorl::RealVec3& position, int32_t phase, Site_Stabilizer_List& stabilizer);

void SSG_MOMENT_CONSTRAINTS(const zorl::RealVec3& position, zorl::RealVec3& moment, zorl::RealVec3& codes,
                            int32_t phase, int32_t& highest, const Site_Stabilizer_List& stabilizer,
                            int32_t debug_unit = 0);

// values and codes: 6 x harmonic count entries (cosine x y z, sine x y z per wave).
void SSG_FOURIER_CONSTRAINTS(const zorl::RealVec3& position, int32_t phase, std::vector<float>& values,
                             std::vector<float>& codes, int32_t& highest, const Site_Stabilizer_List& stabilizer,
                             int32_t debug_unit = 0);

}  // namespace brovenix
