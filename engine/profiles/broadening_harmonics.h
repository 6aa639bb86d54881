// Spherical and cubic harmonics of the anisotropic strain (family 4) and size
// broadening models: the unit scattering vector of a reflection and the
// function set of each Laue class, in the order of the model's coefficients.
#pragma once

#include <array>
#include <cstdint>

#include "crystlib/metrics/zorl_crystal_metrics.h"

namespace brovenix {

enum class Harmonic_Set : int32_t {
  None,
  Triclinic,        // -1
  Monoclinic_B,     // 2/m, unique axis b
  Monoclinic_C,     // 2/m, unique axis c
  Orthorhombic,     // mmm
  Tetragonal_Low,   // 4/m
  Tetragonal_High,  // 4/mmm
  Trigonal_Low,     // -3
  Trigonal_High,    // -3m
  Hexagonal_Low,    // 6/m
  Hexagonal_High,   // 6/mmm
  Cubic_Low,        // m-3
  Cubic_High,       // m-3m
};

// At most 9 functions in a set.
constexpr int32_t Max_Harmonic_Functions = 9;
using Harmonic_Values = std::array<float, Max_Harmonic_Functions>;

// The set of a family-4 strain model (1 .. 14, -2) and of a harmonic size
// model (15 .. 22); None for any other number.
Harmonic_Set Strain_Harmonic_Set(int32_t strain_model);
Harmonic_Set Size_Harmonic_Set(int32_t size_model);

// Unit vector along the reciprocal-lattice vector (h, k, l) in the Cartesian
// frame of the cell, q = 1/d^2 of the reflection (taken positive).
zorl::RealVec3 Broadening_Direction(float h, float k, float l, float q, const zorl::CELL_TYPE& cell);

// Values f_1 .. f_m of the set at the unit vector u (f[0] is f_1); returns m,
// 0 for None.
int32_t Harmonic_Functions(Harmonic_Set set, const zorl::RealVec3& u, Harmonic_Values& f);

}  // namespace brovenix
