// Form factors of scattering objects that stand in for atoms: thin spherical
// shells (SPHS), spheres (SPHE), atoms with refinable anomalous scattering
// (ANOM), the magnetic keywords (a unit nuclear form factor), ellipsoids,
// hollow cylinders and pairs of boxes (ELLI, CYLI, PARA), and thin shells
// whose density is a sum of spherical or cubic harmonics (SASH), each with
// the derivatives of Re and Im with respect to the atom's object slots.
#pragma once

#include <array>
#include <cstdint>

namespace brovenix {

// Derivatives of Re or Im by the atom's slot (index = slot, 1 .. 80).
using Object_Derivs = std::array<float, 81>;

// Complex form factor of object atom a (its nuclear species index -l) of
// phase k in pattern p, for the indices h' = h W of one operator. d_re and
// d_im, when given, are cleared and receive the derivatives of refined slots.
// Shaped objects (ELLI, CYLI, PARA) read their parameters once per
// refinement cycle and list them; TORE has no shape (Re = 1). A shaped object
// on an atom above 100 (over all phases) stops the run.
void OBJECT_FORM_FACTOR(int32_t p, int32_t k, int32_t species, int32_t a, float s2, const std::array<float, 3>& hp,
                        float& re, float& im, Object_Derivs* d_re = nullptr, Object_Derivs* d_im = nullptr);

// The same for a SASH atom: shell radius (slot 19), scale (20) and the
// coefficients of the harmonic terms of its HARMONIC_SET (21 ...).
void OBJECT_HARMONIC_FF(int32_t p, int32_t k, int32_t species, int32_t a, float s2, const std::array<float, 3>& hp,
                        float& re, float& im, Object_Derivs* d_re = nullptr, Object_Derivs* d_im = nullptr);

// Clears the cache of shaped objects (their parameters are read again at the
// next call); the start of every problem and every test does it.
void Reset_Object_Cache();

}  // namespace brovenix
