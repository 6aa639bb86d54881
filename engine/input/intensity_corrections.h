// Intensity corrections of powder reflections: the Lorentz-polarisation and
// absorption factor stored with each reflection (REFL_CORRECTIONS), the
// cylinder absorption table (ABS_CYL_COEFFS), the corrections written to CORR
// with their derivatives (PREF_ORIENT, PREF_ORIENT_TOF, PREF_ORIENT_ED:
// preferred orientation, overall temperature factor, wavelength-component
// weight, surface roughness, time-of-flight absorption and extinction) and the
// Becker-Coppens extinction factor.
#pragma once

#include "engine/structure_factors/extinction_factor.h"

#include <array>
#include <cstdint>

#include "engine/profiles/microstructure_broadening.h"

namespace brovenix {

// The module state of the cylinder absorption table: the transmission of a
// cylinder of the given muR at theta = 0, 0.5, ..., 90 degrees.
struct ABS_CYL_STATE_Type {
  static constexpr int32_t Points = 181;
  float muR = -1.0f;
  std::array<float, Points> transmission{};
  void reset() { *this = ABS_CYL_STATE_Type{}; }
};
inline ABS_CYL_STATE_Type ABS_CYL_STATE;

// Transmission factor of a cylinder (radius R, linear absorption mu) for
// Bragg angle theta (radians), relative to no absorption: the mean of
// exp(-mu (l_in + l_out)) over the cross-section, computed by quadrature.
double Cylinder_Transmission(double muR, double theta);

// Tabulates the cylinder transmission for muR (kept when muR is unchanged).
void ABS_CYL_COEFFS(float muR);

// Absorption factor of a constant-wavelength reflection at theta (radians)
// for the pattern's Iabscor and the given mu R (mu t for flat plates):
// 1 flat-plate transmission exp[-mu t (1/cos - 1)] (the 1/cos theta growth of
// the irradiated volume is part of the transmission geometry's Lorentz factor
// in REFL_CORRECTIONS, so that no absorption gives 1), 2 cylinder by
// Hewat's formula, 4 cylinder from the table of ABS_CYL_COEFFS; 1 otherwise.
float Absorption_Factor(int32_t iabscor, float muR, float theta);

// The pattern's time-of-flight correction curve y(x): table form (linear
// interpolation, the last value at and beyond the last point) when its table
// flag is set, polynomial c0 + c1 x + ... otherwise (the intensity-correction
// file of the pattern, read with the conditions of the run).
float TOF_LORENTZ_CURVE(int32_t pattern, float x);

// factor: the Lorentz-polarisation factor of the reflection times the
// pattern's absorption (see the file's comment for the geometries); c the
// wavelength component (2 takes 2nd-muR when given). A time-of-flight
// pattern with an intensity-correction curve (table or polynomial) has its
// d^4 multiplied by the curve at the reflection's position.
void REFL_CORRECTIONS(int32_t phase, int32_t pattern, float d, float sin_theta, float cos_theta, float position,
                      float& factor, int32_t c);

// The corrections of reflection i of phase p in pattern n into CORR(i, n);
// F2 is multiplied by them; with derivs and refined parameters DERIV(1..NPAR)
// too, and the derivatives of the corrections' own parameters are added.
// q = 1/d^2, s2 = (sin theta / lambda)^2, hkl the real indices, metric the
// reciprocal metric A..F of the phase in the pattern, sin2 = sin^2 theta.
// An unknown preferred-orientation model stops the run.
void PREF_ORIENT(int32_t n, int32_t c, int32_t i, int32_t p, float q, float s2, const std::array<float, 3>& hkl,
                 const Reciprocal_Metric& metric, float sin2, float& F2, bool derivs);
void PREF_ORIENT_TOF(int32_t n, int32_t i, int32_t p, float q, float s2, const std::array<float, 3>& hkl,
                     const Reciprocal_Metric& metric, float& F2, bool derivs);
void PREF_ORIENT_ED(int32_t n, int32_t i, int32_t p, float q, float s2, const std::array<float, 3>& hkl,
                    const Reciprocal_Metric& metric, float& F2, bool derivs);

// March-Dollase factor (r^2 cos^2 a + sin^2 a / r)^(-3/2) and its derivative
// by r; r below 1.0E-5 in magnitude acts as 1 (no texture).
float March_Dollase(float r, float cos_a, float* d_dr = nullptr);


// A refined parameter's derivative entry, DERIV(N) += m x value, for slot of
// phase p in pattern n, or for a global slot of pattern n (nothing when the
// slot is not refined).
void Add_Phase_Deriv(int32_t p, int32_t slot, int32_t n, float value);
void Add_Pattern_Deriv(int32_t slot, int32_t n, float value);

// Extinction of single-crystal reflection r of phase p in pattern n: CORR(r,
// n) = multiplier x y (multiplier: 1, times Nvk for a satellite of an
// effective-moment phase with K_Augmented 'Y', times REFS(r, 6, n) when Jtyp
// is -1 and that value is positive), y by the phase's Ext-Model from Ext1 ..
// Ext6 (slots 13 to 18; 1 isotropic and 4 anisotropic Shelx-like, 2 and 3
// Becker-Coppens Gaussian and Lorentzian on the reflection's FF, which the
// caller stores first; powder-type data, |iPow| 2, take y from REFS(r, 1, n)).
// DERIV of each refined extinction parameter q gets m x FF x (dy/dq) / y. H:
// the scattering vector; s2 = (sin theta / lambda)^2. When sin theta exceeds 1
// y is 1 and EXTINCTION_WARNING holds the reflection.
//
// For a reflection whose derivatives are kept in a row of its own (the
// reflections a team computes), `into` takes what would go to the run's
// shared state: the derivatives go into the row (parameter q at row[q - 1],
// q up to size; the same single-precision sums DERIV would take) and the
// warning is only flagged, for the walk that takes the reflections in order
// to raise (Warn_Extinction_Fixed). On a team the caller makes sure no
// isotropic parameter of model 1 is negative: the routine moves one to
// 1.0E-5 in place, the one write it makes beyond the reflection.
struct Extinction_Row {
  float* row = nullptr;
  int32_t size = 0;
  bool warned = false;
};
void EXTINCTION_SX(int32_t n, int32_t r, int32_t p, const std::array<float, 3>& H, float s2, float lambda,
                   Extinction_Row* into = nullptr);
// EXTINCTION_WARNING for the reflection at H, whose correction was fixed to 1.
void Warn_Extinction_Fixed(const std::array<float, 3>& H);

// Sabine's extinction factor E_L cos^2 theta + E_B sin^2 theta for x >= 0
// (negative x acts as 0) and its derivative by x.
float Sabine_Extinction(float x, float sin2_theta, float* dE_dx = nullptr);

}  // namespace brovenix
