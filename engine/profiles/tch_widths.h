// Thompson-Cox-Hastings widths and Voigt breadths: (H_G, H_L) to (H, eta) and
// back, the derivatives of the conversion, and the two distributors that turn
// one reflection's stored derivative entries (DERSTO) into the derivatives of
// one profile point (DERIV). No state of its own.
#pragma once

#include <cstdint>

namespace brovenix {

// Constant-wavelength slots of a phase's profile parameters that the
// distributors, the broadening routines and their callers name.
namespace profile_slot {
constexpr int32_t U = 3, V = 4, W = 5;
constexpr int32_t Cell_A = 6, Cell_F = 11;
constexpr int32_t Asy1 = 14;
constexpr int32_t X = 15, Y = 16, Shape1 = 17;
constexpr int32_t Strain1 = 18, Strain15 = 32;
constexpr int32_t LorStr = 33, GauSiz = 34;
constexpr int32_t Asy2 = 35, Asy3 = 36, Asy4 = 37;
constexpr int32_t Shift1 = 38, Shift3 = 40;
constexpr int32_t S_L = 41, D_L = 42;
constexpr int32_t U_Lam2 = 43, W_Lam2 = 45;
constexpr int32_t Size1 = 51, Size9 = 59;
constexpr int32_t Shift_Model1 = 64, Shift_Model21 = 84;
constexpr int32_t Zero_ph = 95, SySin_ph = 97;
}  // namespace profile_slot

// Pattern parameter entries the distributors name.
namespace pattern_slot {
constexpr int32_t Zero = 1, SyCos = 2, SySin = 3, Lambda = 9;
}

// H and eta of the pseudo-Voigt that stands for the Voigt of FWHMs hg, hl.
// H is the fifth root of the width polynomial as it stands (a negative
// polynomial, reachable only with a negative width, gives no number).
void TCH_PV(float hg, float hl, float& h, float& eta);

// Selector 0: H, q = hl/H and eta (eta when given); selector 1: dH/dhg and
// dH/dhl (only when both are given; H is an input); selector 2: d eta/dq
// (when given; q is an input); any other selector: nothing.
void TCH_WIDTHS(int32_t selector, float hg, float hl, float& h, float& q, float* eta = nullptr,
                float* dh_dhg = nullptr, float* dh_dhl = nullptr, float* deta_dq = nullptr);

// Derivatives of H and eta with respect to hg and hl, H given; returns d eta/dq.
float TCH_PV_DERIV(float hg, float hl, float h, float& dh_dhg, float& dh_dhl, float& deta_dhg, float& deta_dhl);

// Gaussian and Lorentzian FWHMs of the Voigt that the pseudo-Voigt (H, eta)
// stands for (integral breadths by the de Keijser approximations). For eta
// above 1 (more Lorentzian than a Lorentzian) the whole breadth is Lorentzian.
void VOIGT_BREADTHS(float h, float eta, float& hg, float& hl);

// Adds DERSTO(slot, i) * v * f(i) to DERIV(i), i = 1 .. NPAR, f(i) the
// relative derivative of the peak P*A with respect to the profile quantity
// that parameter i acts on (TCH pattern mode and energy-dispersive patterns).
// Reads PROFILE_STATE (phase, FWHM, ASYM_ON, DP_*), the reflection's HALFG and
// HALFL, and TANN, HSS of the slot. special_slot: ICOD of a special
// reflection, 0 if none. no_size_model: the phase has no anisotropic size
// model (its Size parameters then act on nothing here).
void TCH_DERIV_TO_PARAMS(int32_t n, int32_t reflection, int32_t slot, int32_t special_slot, float v, float p,
                         float fa, float fb, float a, bool no_size_model);

// The same for the pseudo-Voigt pattern mode (profile kind 12); z is the
// asymmetry sum of the point.
void PV_DERIV_TO_PARAMS(int32_t n, int32_t slot, int32_t special_slot, float v, float p, float fa, float fb, float z,
                        float a);

}  // namespace brovenix
