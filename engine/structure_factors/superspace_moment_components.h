// Components along the crystallographic axes of a complex magnetic vector
// (homogeneous moment or moment Fourier coefficient) given in spherical form.
#pragma once

#include <array>
#include <cstdint>

namespace brovenix {

// Slots k..k+5 of the atom: modulus, azimuth, polar angle (degrees) of the
// cosine part, then of the sine part. comp: (x, y, z) of each part along the
// unit vectors of a, b, c, |value| <= 1.0E-4 written as 0. deriv (per unit
// of modulus and per degree): d/dM_R, d/dM_I, d/dphi_R, d/dphi_I, d/dtheta_R,
// d/dtheta_I, 3 values each. sigma from the refined parameters' deviations.
// Atoms whose N_t is not 1 or 3 carry no moment: nothing is written.
void GET_MOMENT_COMPONENTS(int32_t phase, int32_t atom, int32_t k, std::array<float, 6>& comp,
                           std::array<float, 6>* sigma = nullptr, std::array<float, 18>* deriv = nullptr);

}  // namespace brovenix
