// Microstructure terms of one reflection: the anisotropic strain contribution
// to the squared Gaussian width (STRAIN), the anisotropic size contribution to
// the Lorentzian width (SIZE_BROADENING) and the hkl-dependent peak shift
// (PEAK_SHIFT), each with its derivatives with respect to the phase's
// parameters of the model. The models are chosen by the phase's Str,
// Strain-Model, Size-Model and ModS.
#pragma once

#include <array>
#include <cstdint>

namespace brovenix {

// Derivative entries of one model, entry j (j = 1 .. 21) at [j - 1].
using Broadening_Derivs = std::array<float, 21>;
// The reflection's reciprocal-metric coefficients A .. F,
// 1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk.
using Reciprocal_Metric = std::array<float, 6>;

// Strain term T of reflection (h, k, l) of phase ph in pattern n, q = 1/d^2.
// A reflection number above MaxREFLX stops the run.
void STRAIN(int32_t n, int32_t reflection, float h, float k, float l, int32_t ph, float& t, float q,
            const Reciprocal_Metric& metric, Broadening_Derivs* deriv = nullptr);

// Size term L of reflection (h, k, l), wavelength component c (1 or 2).
void SIZE_BROADENING(int32_t n, int32_t reflection, int32_t c, float h, float k, float l, int32_t ph, float& size,
                     float q, const Reciprocal_Metric& metric, Broadening_Derivs* deriv = nullptr);

// Shift of the peak of reflection (h, k, l). a_factor: tan theta (constant
// wavelength), d (time of flight) or 1/d (energy dispersive).
void PEAK_SHIFT(int32_t n, int32_t reflection, int32_t c, float h, float k, float l, int32_t ph, float a_factor,
                float& shift, float q, const Reciprocal_Metric& metric, Broadening_Derivs* deriv = nullptr);

// Whether an hkl condition (n1 h + n2 k + n3 l rounded to v, modulus n4,
// remainder n5) holds: v - n5 a multiple of n4. With n4 = 0 there is no
// modulus: the condition holds only when n5 = 0 and v = 0 (v = n5 exactly).
bool Hkl_Condition_Holds(int32_t v, int32_t n4, int32_t n5);

// Quartic monomials of the Laue-class forms of strain family 1 and of the
// quartic part of the shift models, for Laue-class number laue (1 .. 14, -2
// for 2/m with unique axis c), in the order of the model's parameters; the
// -3m R class (7) takes its fourth term as h^2kl - hk^2l + h^3l/1.5 when
// r3m_form is set (shift model 107) and as the -3 R term otherwise. Returns
// the number of terms, 0 for an unknown class.
int32_t Quartic_Terms(int32_t laue, float h, float k, float l, bool r3m_form, std::array<float, 15>& m);

}  // namespace brovenix
