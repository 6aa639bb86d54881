// Structure factor of a modulated magnetic phase (Jbt +-7): the nuclear part
// of the unmodulated average structure and the magnetic part of moments
// modulated by up to six Fourier waves, one per column of the phase's Q_Coeff.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <vector>

#include "crystlib/superspace/zorl_superspacegroups.h"
#include "engine/run/job_names.h"

namespace brovenix {

// Per atom over all phases (1 .. Max_Atoms): M_0 (real) and M_1 .. M_6,
// M_n = (C_n + i S_n)/2 along a, b, c; for spherical moments (Jbt -7) the
// derivatives of M_0 by its three parameters (9 values) and of the
// components C_n, S_n of each wave by its six parameters (18 values, in the
// order GET_MOMENT_COMPONENTS gives). Made whole with the store and never
// resized (a reset clears it in place), so that filling it never moves what
// another thread may read.
struct SSG_MOMENT_STORE_Type {
  using C3 = std::array<std::complex<double>, 3>;
  std::vector<std::array<C3, 7>> M;
  std::vector<std::array<double, 9>> D0;
  std::vector<std::array<std::array<float, 18>, 6>> DW;
  SSG_MOMENT_STORE_Type() { reset(); }
  void reset() {
    const size_t atoms = static_cast<size_t>(Max_Atoms) + 1;
    M.assign(atoms, {});
    D0.assign(atoms, {});
    DW.assign(atoms, {});
  }
};
inline SSG_MOMENT_STORE_Type SSG_MOMENT_STORE;

// One reflection of a pattern: nuclear intensity and magnetic intensity
// |M_perp|^2; ASFA, BSFA (main reflections), FHASEN, Mhv and, when the cycle
// wants them, the derivatives in DERIV. h: the scattering vector (h + sum m k).
// order 2 evaluates the lambda/2 harmonic of the listed reflection: its
// integer indices doubled (h, s2 are then those of the harmonic).
void SSG_STRFAC(int32_t pattern, int32_t refl, int32_t phase, int32_t nat, int32_t a0, int32_t cen,
                const std::array<float, 3>& h, float s2, float& nuclear, float& magnetic, int32_t order = 1);

// Entry IHKL(refl) of the phase's superspace reflection list (null when
// IHKL lies outside the list) and, when found, its scattering vector
// (h k l) + sum m_i k_i in h and its satellite orders m_1 .. m_d in m
// (zeros past d).
const zorl::SREFLECT_TYPE* SSG_Scattering_Vector(int32_t pattern, int32_t refl, int32_t phase, std::array<float, 3>& h,
                                                 std::array<int32_t, 24>* m = nullptr);

// Entry IHKL(refl) of the phase's superspace list for the output and
// listing writers, with its number d of additional indices (1 to 3); the run
// stops naming the reflection when there is no such entry.
const zorl::SREFLECT_TYPE& SSG_Listed_Entry(int32_t pattern, int32_t refl, int32_t phase, int32_t& d);

// The number of additional indices of the phase's superspace list (0 when
// the list is empty).
int32_t SSG_Index_Count(int32_t phase);

// Reflection refl of a pattern as the profile and intensity loops call it:
// the scattering vector (h k l) + sum m_i k_i and s^2 from the phase's
// superspace list (entry IHKL), then SSG_STRFAC. Returns the nuclear plus the
// magnetic intensity and keeps the magnetic part in FMAG. order 2: the
// lambda/2 harmonic of the listed reflection (indices, vector and s doubled).
float SSG_Reflection_Intensity(int32_t pattern, int32_t refl, int32_t phase, int32_t nat, int32_t a0, int32_t cen,
                               int32_t order = 1);

// The annealing form: no derivatives, no anomalous dispersion; the scattering
// factor f and <j0> of atom j come from SF_TERMS row nat (pos - refl) + j.
void SSG_STRFAC_SA(int32_t pattern, int32_t pos, int32_t refl, int32_t phase, int32_t nat, int32_t a0, int32_t cen,
                   const std::array<float, 3>& h, float s2, float& nuclear, float& magnetic);

}  // namespace brovenix
