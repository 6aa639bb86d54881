// Calculated intensities of Laue single-crystal patterns (Uni 10): the
// correction factor of one observation (Lorentz-type factor, extinction,
// incident spectrum at the observation's wavelength, detector
// efficiency) with the relative derivatives of its refinable parameters, the
// curve and efficiency models by themselves, and the pattern's contribution
// to the normal equations, F^2 computed once per unique reflection.
//
// Names and where they live:
//   incident spectrum kind (0 constant, 1 exp of a Chebyshev series,
//   2 fixed table, n >= 3 refinable histogram of n nodes) -> PATTERN_SETTINGS.Inc_Spect
//   absorption and efficiency models                 -> Abs_Model, Det_Eff
//   Chebyshev range and normalising wavelength       -> Lambda_min, Lambda_max, Lambda_norm
//   curve coefficients / node fluxes                 -> PATTERN_PARAMS 41..100 / 41..40+n
//   histogram node wavelengths                       -> BKG_POS 1..n
//   efficiency coefficients                          -> PATTERN_PARAMS 1..12
//   fixed table                                      -> LAUE_DATA.Hist_Lambda, Hist_Flux
//   extinction Ext1..Ext6                            -> phase slots 13..18
//   correction lists                                 -> LAUE_DATA.Corrections
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace brovenix {

// t_n = T_n(x) - T_n(x0), n = 1..N, with x and x0 the wavelength and
// Lambda_norm mapped onto [-1, 1] by Lambda_min..Lambda_max of pattern p (the
// polynomials are taken by their recurrence, so a wavelength outside the
// range extrapolates instead of giving no number).
std::vector<double> Chebyshev_Terms(int32_t p, float lambda, int32_t N);

// S = sum c_n t_n over the first N coefficients (0 when N < 1); t, when
// given, receives t_1..t_N.
void Chebyshev_Series(int32_t p, float lambda, int32_t N, const std::vector<float>& c, float& S,
                      std::vector<float>* t = nullptr);

// Phi = exp(-S) of the Chebyshev model (1 when N < 1); dPhi_n = -Phi t_n when
// asked for.
void Incident_Spectrum_Chebyshev(int32_t p, float lambda, int32_t N, const std::vector<float>& c, float& phi,
                                  std::vector<float>* dphi = nullptr);

// The refinable histogram of Inc_Spect nodes: Phi interpolated linearly
// between the two nodes around lambda, with the parameter numbers of the two
// nodes (0 when fixed) and the weights dPhi/d(parameter), each node's
// dPhi/d(node flux) times its multiplier. Outside the nodes
// Phi = 1, inside = false and the other outputs stay as they were.
void Incident_Spectrum_Histogram(int32_t p, float lambda, float& phi, int32_t& code1, float& w1, int32_t& code2,
                                  float& w2, bool& inside);

// The correction factor CORR(r, p) of observation slot r of phase l: L y Phi
// A (see the file's comment), with the relative derivatives of the
// extinction, curve and efficiency parameters added to DERIV; entry n of the
// correction lists filled. H: the scattering vector, s = sin(theta)/lambda,
// lambda the observation's wavelength, F2 the reflection's squared structure
// factor.
void Incident_Spectrum_Interpolate(int32_t p, int32_t r, int32_t l, const std::array<float, 3>& H, float s,
                                    float lambda, float F2, int32_t n);

// The calculated intensities of Laue pattern p (Ical = scale x CORR x F^2)
// into FF and CORR and its observations into the normal equations (npar
// refined parameters), overlapping groups summed (across phases in a
// Multiphase pattern); the correction lists hold every used observation of
// the pattern.
void SX_LAUE_INTENSITIES(int32_t p, int32_t npar);

}  // namespace brovenix
