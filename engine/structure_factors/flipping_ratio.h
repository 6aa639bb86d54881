// Polarised-neutron flipping ratios of crystal-and-magnetic phases (Jbt +-10),
// the magnetic structure factor of such a phase for the spin-density map, and
// the <jl> magnetic form factor of MPOL atoms.
#pragma once

#include <array>
#include <cstdint>

namespace brovenix {

// Magnetic scattering amplitude per Bohr magneton; form factors carry it.
constexpr float Magnetic_Scattering_Constant = 0.269542f;

// Derivatives of a form factor by atom slot (element p: slot p, 1..80).
using Form_Factor_Derivs = std::array<float, 81>;

// The MPOL form factor of atom `atom` with magnetic species `species` of
// pattern `pattern`: 0.269542 (c0 <j0> + c2 <j2> + c4 <j4> + c6 <j6>), the
// coefficients in slots 19-22, the four expansions (A a B b C c D) in the
// species block in the order <j0>, <j2>, <j4>, <j6>. g = 0. The derivative
// arrays, when given, are cleared and receive the slots 19-22 that are refined.
void JL_FORM_FACTORS(int32_t pattern, int32_t species, int32_t atom, float s2, float& f, float& g,
                     Form_Factor_Derivs* d_re, Form_Factor_Derivs* d_im);
void JL_FORM_FACTOR_VALUE(int32_t pattern, int32_t species, int32_t atom, float s2, float& f, float& g);

// The listing's table of the initial magnetic form factor of atom `atom`
// (kind MPOL or an orbital kind) for pattern `pattern`: its real part at sin(theta)/lambda =
// 0.01 .. 1.00, ten values a line, on unit `unit`. Orbital kinds are taken
// along the direction (1, 0, 0).
void Write_Initial_Magnetic_Form_Factor(int32_t unit, int32_t pattern, int32_t atom);

// The three extinction factors of the polarised intensities I+, I- and the
// cross term, their derivatives by the extinction parameters (phase slots
// 13-18: d_plus, d_minus, d_cross) and by Re FM, Im FM (dF: y+, y-, yc in pairs).
void FLIPPING_EXTINCTION(int32_t pattern, int32_t reflection, int32_t phase, const std::array<float, 3>& h, float s2,
                         float re_fn, float im_fn, float re_fm, float im_fm, float& y_plus, float& y_minus,
                         float& y_cross, std::array<float, 6>& d_plus, std::array<float, 6>& d_minus,
                         std::array<float, 6>& d_cross, std::array<float, 6>& dF);

// The calculated flipping ratio of one reflection of a Jbt +-10 phase with
// flipping-ratio data; derivatives into DERIV when parameters are refined.
// centric = 1: acentric sum; otherwise cosine terms only.
void F2_INTENSITY_SF(int32_t pattern, int32_t reflection, int32_t phase, int32_t nsym, int32_t natoms,
                     int32_t first_atom, int32_t centric, const std::array<float, 3>& h, float s2, float& ratio);

// The magnetic structure factor of the phase in Bohr magnetons for the
// spin-density map: modphase = (|F|, phase in [0, 2 pi)), reim = (Re F, Im F).
void SPIN_DENSITY_TERMS(int32_t pattern, int32_t phase, int32_t nsym, int32_t natoms, int32_t first_atom,
                        int32_t centric, const std::array<float, 3>& h, float s2, std::array<float, 2>& modphase,
                        std::array<float, 2>* reim = nullptr);

}  // namespace brovenix
