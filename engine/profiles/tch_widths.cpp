// TCH width and mixing, Voigt breadths and the derivative distributors of the
// TCH and pseudo-Voigt pattern modes.
#include "engine/profiles/tch_widths.h"

#include <cmath>
#include <vector>

#include "engine/profiles/profile_shapes.h"
#include "engine/profiles/profiles_internal.h"
#include "engine/run/overlap_arrays.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"

namespace brovenix {

using detail_profiles::Add_Point_Derivatives;
using detail_profiles::Asymmetry_Relative_Slopes;
using detail_profiles::Asymmetry_Slopes;
using detail_profiles::Factor_Setter;
using detail_profiles::Factor_Work;

namespace {

// Converts Gaussian and Lorentzian widths to the width H and mixing eta of a pseudo-Voigt and
// back, and spreads a profile point's derivatives over the refined parameters. H is the fifth root
// of the polynomial here, and eta a cubic in hl/H. For a TCH point, Tch_Class_Values chains the
// shape's slopes through these conversions into relative factors, and Add_Tch_Derivatives hands
// them on to the slots; PV_DERIV_TO_PARAMS does both steps for the plain pseudo-Voigt. The
// distributors read PROFILE_STATE, which must already describe the current point.
float Width_Polynomial(float a, float b) {
  const float a2 = a * a, b2 = b * b;
  return a2 * a2 * a + 2.69269f * a2 * a2 * b + 2.42843f * a2 * a * b2 + 4.47163f * a2 * b2 * b +
         0.07842f * a * b2 * b2 + b2 * b2 * b;
}

// The coefficients add up to 1, so a pure Lorentzian, q = 1, has eta = 1. The floor keeps eta
// above 0 for a pure Gaussian, and since fmax prefers a number to a NaN it also catches 0/0.
float Eta_Of_Ratio(float q) { return std::fmax(1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q, 1e-6f); }

// Derivative of the cubic alone, without the floor: 1.36603 at q = 0, 0.74513 at q = 1.
float Deta_Dq(float q) { return 1.36603f - (0.95438f - 0.33348f * q) * q; }

// Implicit derivative of H^5 = P(a, b): dH/da = (dP/da)/(5 H^4), hence the 0.2 / h4. H must be the
// non-zero width belonging to a and b. For b = 0 and H = a, dH/da = 1 and dH/db = 0.2 * 2.69269 =
// 0.5385.
void Dh_Dwidths(float a, float b, float h, float& dh_da, float& dh_db) {
  const float a2 = a * a, b2 = b * b;
  const float h4 = h * h * h * h;
  dh_da = 0.2f / h4 * (5.0f * a2 * a2 + 10.77076f * a2 * a * b + 7.28529f * a2 * b2 + 8.94326f * a * b2 * b +
                       0.07842f * b2 * b2);
  dh_db = 0.2f / h4 * (2.69269f * a2 * a2 + 4.85686f * a2 * a * b + 13.41489f * a2 * b2 + 0.31368f * a * b2 * b +
                       5.0f * b2 * b2);
}

}  // namespace

namespace detail_profiles {

// Slopes of the asymmetry factor A = 1 - z relative to A, for a shift of the peak position and a
// change of its width. The early returns hand back r as constructed when asymmetry is off or a
// width or factor is not positive.
Asymmetry_Slopes Asymmetry_Relative_Slopes(int32_t n, int32_t slot, float a) {
  namespace ps = profile_slot;
  const PROFILE_STATE_Type& s = PROFILE_STATE;
  Asymmetry_Slopes r;
  if (!s.ASYM_ON || s.FWHM <= 0.0f || a <= 0.0f) return r;
  const int32_t p = s.PHASE_NO;
  const auto par = [&](int32_t slot_no) { return PHASE_PATTERN_PARAMETERS.PHASE_PAR(p, slot_no, n); };
  const float x = s.DELTA / s.FWHM;
  float fa, fb;
  GAUSS_DERIV_TERMS(x, fa, fb);
  const float t = OVERLAP_ARRAYS.TANN(slot), t2 = OVERLAP_ARRAYS.TANN2(slot);
  const float z = (par(ps::Asy1) * fa + par(ps::Asy2) * fb) / t + (par(ps::Asy3) * fa + par(ps::Asy4) * fb) / t2;
  if (1.0f - z <= 0.0f) return r;
  // d fa/dx and d fb/dx of fa = 2x exp(-x^2), fb = fa (4x^2 - 3).
  const float dfa = 2.0f * std::exp(-x * x) * (1.0f - 2.0f * x * x);
  // Product rule on fb = fa (4x^2 - 3); the second part is fa times 8x.
  const float dfb = dfa * (4.0f * x * x - 3.0f) + 8.0f * x * fa;
  const float dz = (par(ps::Asy1) * dfa + par(ps::Asy2) * dfb) / t + (par(ps::Asy3) * dfa + par(ps::Asy4) * dfb) / t2;
  // x = (point - position)/H: dx/dpos = -1/H, dx/dH = -x/H; dA = -dz dx.
  r.position = dz / (s.FWHM * a);
  // Both slopes share dz/(H A), so width is x times position: dz = 0.2, x = 0.5, H = 2 and A = 1
  // give 0.1 and 0.05.
  r.width = dz * x / (s.FWHM * a);
  return r;
}

}  // namespace detail_profiles

void TCH_PV(float hg, float hl, float& h, float& eta) {
  // For hg = hl = 1 the polynomial is 11.67, so H = 1.635, q = 0.612 and eta = 0.683. With both
  // widths 0, H is 0 and eta falls to the floor.
  h = std::pow(Width_Polynomial(hg, hl), 0.2f);
  eta = Eta_Of_Ratio(hl / h);
}

void TCH_WIDTHS(int32_t selector, float hg, float hl, float& h, float& q, float* eta, float* dh_dhg, float* dh_dhl,
                float* deta_dq) {
  switch (selector) {
    case 0:
      // Unlike TCH_PV this takes the absolute value, so a negative width still gives a real root.
      h = std::pow(std::fabs(Width_Polynomial(hg, hl)), 0.2f);
      q = hl / h;
      if (eta) *eta = Eta_Of_Ratio(q);
      break;
    case 1:
      // h is read here, not computed: it must come from an earlier call with selector 0 and the
      // same widths.
      if (dh_dhg && dh_dhl) Dh_Dwidths(hg, hl, h, *dh_dhg, *dh_dhl);
      break;
    case 2:
      if (deta_dq) *deta_dq = Deta_Dq(q);
      break;
    default:
      break;
  }
}

float TCH_PV_DERIV(float hg, float hl, float h, float& dh_dhg, float& dh_dhl, float& deta_dhg, float& deta_dhl) {
  Dh_Dwidths(hg, hl, h, dh_dhg, dh_dhl);
  const float q = hl / h;
  const float dq = Deta_Dq(q);
  // hg acts on q = hl/H through H alone, so a wider Gaussian part lowers q and with it eta.
  deta_dhg = -q * dq * dh_dhg / h;
  // hl acts twice, directly and through H, hence 1 - q dH/dhl. For hl = 0 and H = 1 the result is
  // 1.36603.
  deta_dhl = dq * (1.0f - q * dh_dhl) / h;
  return dq;
}

void VOIGT_BREADTHS(float h, float eta, float& hg, float& hl) {
  constexpr float Root_Pi_Over_Ln2 = 2.1289341f;
  constexpr float Two_Over_Pi = 0.63661975f;
  // phi is H over the integral breadth: 0.939 for eta = 0, falling to 2/pi = 0.637 at eta = 1.
  const float phi = 2.0f * (eta / 3.14159265f + (1.0f - eta) / Root_Pi_Over_Ln2);
  const float beta = h / phi;
  // The square root below needs phi to be at least 2/pi, which the test ensures.
  if (phi >= Two_Over_Pi) {
    const float beta_g = beta * (0.642f + 1.4187f * std::sqrt(phi - Two_Over_Pi) - 2.2043f * phi + 1.8706f * phi * phi);
    const float beta_l = beta * (2.0207f - 0.4803f * phi - 1.7756f * phi * phi);
    // Breadths back to FWHMs: a Gaussian's is 2 sqrt(ln2/pi) times its breadth, a Lorentzian's
    // 2/pi times. The fits are approximate: eta = 0 returns hg of about 1.003 h and hl of about
    // 0.002 h.
    hg = 2.0f * beta_g / Root_Pi_Over_Ln2;
    hl = Two_Over_Pi * beta_l;
  } else {
    // Past the pure Lorentzian (eta above 1) the approximations do not hold;
    // the breadth is all Lorentzian, not all Gaussian.
    hg = 0.0f;
    hl = Two_Over_Pi * beta;
  }
}

namespace detail_profiles {

bool Tch_Class_Values(int32_t n, int32_t reflection, int32_t slot, float p, float fa, float fb, float a,
                      Factor_Classes<float>& c) {
  namespace ps = profile_slot;
  const PROFILE_STATE_Type& s = PROFILE_STATE;
  const int32_t ph = s.PHASE_NO;
  // v is the peak P*A (times scale and intensity): a factor is the relative
  // derivative, so the shape's derivatives are divided by P alone, and the
  // asymmetry factor's own dependence on position and width is added.
  if (p * a <= 1e-6f) return false;  // every factor is 0: nothing is added

  const float hg = REFLECTION_ARRAYS.HALFG(reflection, n);
  const float hl = REFLECTION_ARRAYS.HALFL(reflection, n);
  float dh_dg, dh_dl, de_dg, de_dl;
  TCH_PV_DERIV(hg, hl, s.FWHM, dh_dg, dh_dl, de_dg, de_dl);
  const Asymmetry_Slopes as = Asymmetry_Relative_Slopes(n, slot, a);
  // A width change moves both the shape and the asymmetry factor, so their relative slopes are
  // added.
  const float d_eta = s.DP_DETA / p, d_h = s.DP_DFWHM / p + as.width;
  // Chain rule to hg, and below to hl: either width reaches the peak through both eta and H.
  const float g1 = de_dg * d_eta + dh_dg * d_h;
  const float l1 = de_dl * d_eta + dh_dl * d_h;
  const float hss = OVERLAP_ARRAYS.HSS(slot);
  // Dividing by hg turns the slope by hg into twice the slope by hg^2, which Tch_Gauss halves: g1
  // = 0.6, hg = 2 gives 0.3, then 0.15. A zero width gives 0 instead of a division by zero.
  const float big_i = hg > 0.0f ? g1 / hg : 0.0f;
  const float big_j = l1;
  const float big_k = hss > 0.0f ? l1 / hss : 0.0f;
  const float w = s.DP_DPOS / p + as.position;
  const float xi = PHASE_PATTERN_PARAMETERS.PHASE_PAR(ph, ps::LorStr, n);
  const float t = OVERLAP_ARRAYS.TANN(slot);
  c = {};
  c[Tch_One] = 1.0f;
  c[Tch_Gauss] = big_i / 2;
  // xi shares the strain out: at 1 it acts on the Lorentzian width alone, at 0 on the Gaussian
  // alone. The Gaussian weight is squared because that part adds to hg^2.
  c[Tch_Strain] = xi * big_k + (1.0f - xi) * (1.0f - xi) * big_i * t;
  c[Tch_X] = big_j * t;
  c[Tch_Lorentz] = big_j;
  // The constant-wavelength reflection routine of the TCH mode stores its
  // metric entries with twice the derivative of 2theta (as the general point
  // routine expects); energy-dispersive entries carry the derivative itself.
  c[Tch_Metric] = PATTERN_SETTINGS.Uni(n) == 0 ? 0.5f * w : w;
  c[Tch_Position] = w;
  // xi - 1 is half the derivative of (1 - xi)^2, so raising xi from below 1 shrinks the Gaussian
  // part while big_j widens the Lorentzian.
  c[Tch_LorStr] = (xi - 1.0f) * hss * big_i * t + big_j;
  if (s.ASYM_ON) {
    c[Tch_SL] = s.DP_DSL / p;
    c[Tch_DL] = s.DP_DDL / p;
    // a cannot be 0 here, since p * a passed the threshold at the top.
    c[Tch_Asy_A] = fa / a;
    c[Tch_Asy_B] = fb / a;
  }
  return true;
}

void Add_Tch_Derivatives(int32_t n, int32_t slot, int32_t special_slot, bool no_size_model,
                         const Factor_Classes<float>& c, float v) {
  const int32_t npar = RUN_ARRAYS.N_Refined;
  std::vector<float>& f = Factor_Work(npar);
  const Factor_Setter set{f, npar, PROFILE_STATE.PHASE_NO, n};
  Tch_Factor_Slots(set, c, special_slot, no_size_model, PROFILE_STATE.ASYM_ON);
  Add_Point_Derivatives(f, npar, slot, v);
}

}  // namespace detail_profiles

void TCH_DERIV_TO_PARAMS(int32_t n, int32_t reflection, int32_t slot, int32_t special_slot, float v, float p,
                         float fa, float fb, float a, bool no_size_model) {
  if (RUN_ARRAYS.N_Refined <= 0) return;
  detail_profiles::Factor_Classes<float> c;
  // False means the peak is too small at this point, and DERIV is left as it was.
  if (!detail_profiles::Tch_Class_Values(n, reflection, slot, p, fa, fb, a, c)) return;
  detail_profiles::Add_Tch_Derivatives(n, slot, special_slot, no_size_model, c, v);
}

void PV_DERIV_TO_PARAMS(int32_t n, int32_t slot, int32_t special_slot, float v, float p, float fa, float fb, float /*z*/,
                        float a) {
  namespace ps = profile_slot;
  const int32_t npar = RUN_ARRAYS.N_Refined;
  if (npar <= 0) return;
  const PROFILE_STATE_Type& s = PROFILE_STATE;
  // The cut-off is lower than the 1e-6 of the TCH distributor; it also keeps p and a from being 0
  // in the divisions below.
  if (p * a <= 1e-10f) return;
  std::vector<float>& f = Factor_Work(npar);

  // Relative derivatives of the peak P*A, as in the TCH distributor.
  const Asymmetry_Slopes as = Asymmetry_Relative_Slopes(n, slot, a);
  // dH^2 = 2 H dH: a relative slope of 0.4 at H = 2 becomes 0.1.
  const float width = (s.DP_DFWHM / p + as.width) / (2.0f * s.FWHM);  // derivative with respect to H^2
  const float mixing = s.DP_DETA / p;
  const float position = s.DP_DPOS / p + as.position;

  const Factor_Setter set{f, npar, s.PHASE_NO, n};
  set.slots(ps::U, ps::W, width);
  set.slots(ps::Strain1, ps::Strain15, width);
  set.slots(ps::U_Lam2, ps::W_Lam2, width);
  set.slot(ps::GauSiz, width);
  // Half the position slope, as for the constant-wavelength metric entries of the TCH mode; the
  // shift models take it whole.
  set.slots(ps::Cell_A, ps::Cell_F, position / 2.0f);
  set.slots(ps::Shift_Model1, ps::Shift_Model21, position);
  // In this mode X, Shape1 and LorStr act on eta itself, not on a Lorentzian width.
  set.slot(ps::X, mixing);
  set.slot(ps::Shape1, mixing);
  set.slot(ps::LorStr, mixing);
  set.pattern_positions(position);
  set.special(special_slot, width, mixing, position);
  set.asymmetry(p, fa, fb, a);
  Add_Point_Derivatives(f, npar, slot, v);
}

}  // namespace brovenix
