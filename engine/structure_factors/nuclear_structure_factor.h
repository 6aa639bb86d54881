// Nuclear structure factor of one reflection of a phase described by atoms:
// the Friedel-averaged squared modulus, the real and imaginary parts in ASFA
// and BSFA, the phase in FHASEN when asked for, and the derivatives of the
// intensity with respect to the refined atom parameters added to DERIV.
#pragma once

#include <array>
#include <cstdint>

namespace brovenix {

// Reflection r of pattern j, phase k summed over its first nops operators
// (or each atom's In..Fin range), nat atoms after a0 atoms of the phases
// before; cen 1: acentric (sine sums formed). h: the indices as reals;
// s2 = (sin(theta)/lambda)^2. intensity = SF_FACTOR_SQ times the Friedel
// average of |F|^2 (or |F|^2 for single integrated reflections). no_deriv:
// f'' is taken as 0 and no derivatives are formed (the output driver's call).
void NUC_SF(int32_t j, int32_t r, int32_t k, int32_t nops, int32_t nat, int32_t a0, int32_t cen,
            const std::array<float, 3>& h, float s2, float& intensity, bool no_deriv = false);

}  // namespace brovenix
