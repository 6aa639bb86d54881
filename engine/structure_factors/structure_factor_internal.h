// Helpers shared by the structure-factor routines of this folder.
#pragma once

#include <cstdint>

namespace brovenix::detail_sf {

constexpr float Two_Pi = 6.2831855f;

// Scattering factor of species l (>= 1) of pattern j at s2: its tabulated
// curve (a user-supplied species of a pattern with negative Nsc) or its
// coefficients a1 b1 .. a4 b4 c, plus f'. For a neutron species the
// coefficients are zero and this is its scattering length.
float Species_Factor(int32_t l, int32_t j, float s2);

// Scattering factor f and f'' of atom a in pattern j of phase k: 1 and 0 for
// a scattering object or dummy atom (species below 1), Mott-Bethe for
// electron patterns (Jtyp +-4); no_deriv: f'' = 0.
void Atom_Scattering_Factor(int32_t a, int32_t j, int32_t k, float s2, bool no_deriv, float& f, float& fpp);

// <j0> of magnetic species l (>= 1) of pattern j at s2 (curve or A a B b C c D).
float J0_Factor(int32_t l, int32_t j, float s2);

}  // namespace brovenix::detail_sf
