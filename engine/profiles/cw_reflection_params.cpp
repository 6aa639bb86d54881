// Reflection halves of the constant-wavelength profile paths: position,
// widths, structure-factor term, intensity correction and the stored
// derivative entries of one reflection, and the calculation-mode rule.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "crystlib/math/zorl_angle_constants.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/profiles/microstructure_broadening.h"
#include "engine/profiles/position_angle.h"
#include "engine/profiles/profiles_internal.h"
#include "engine/profiles/tch_widths.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/overlap_arrays.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/magnetic_structure_factor.h"
#include "engine/structure_factors/magnetic_structure_factors.h"
#include "engine/structure_factors/nuclear_structure_factor.h"
#include "engine/structure_factors/rigid_body.h"
#include "engine/structure_factors/superspace_structure_factor.h"
#include "runtime/format.h"
#include "crystlib/numerics/zorl_error_functions.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

namespace ps = profile_slot;
// 360/pi as these routines take it, radians of theta to degrees of 2theta:
// twice 180.0f / 3.1415927f (57.295776f), one float below twice the library's
// Degrees_Per_Radian_F (114.59156f). The stored 2theta of every reflection is
// made with it, and the peaks' windows and derivatives follow from there.
constexpr float Deg2 = 114.59155f;
static_assert(Deg2 == 2.0f * (180.0f / 3.1415927f) && Deg2 != 2.0f * zorl::Degrees_Per_Radian_F);
constexpr int32_t Scale_Slot = 1;

// The geometry of one reflection shared by the three routines.
struct Reflection {
  int32_t p = 0, c = 1, ih = 0, ik = 0, il = 0;
  std::array<float, 3> hkl{};
  Reciprocal_Metric metric{};
  float q = 0, lambda = 0, s = 0;
  float t = 0, theta = 0, two_theta = 0;  // tan theta, theta (rad), 2theta (deg)
  float cos_theta = 0, cos2t = 0, sin2t = 0, tan2t = 0;
  int32_t slot = 1, a0 = 0;
  bool superspace = false;     // indexed by the phase's superspace list
  std::array<int32_t, 24> m{};  // its satellite orders m_1 .. m_d
};

float& Phase_Par(int32_t p, int32_t slot, int32_t n) { return PHASE_PATTERN_PARAMETERS.PHASE_PAR(p, slot, n); }

// DERIV is 1:MaxPARAM, one block: cleared by one fill (a reflection's start,
// element by element a fifth of a small job's reflection time).
void Clear_Deriv() {
  auto& d = REFINED_PARAMETER_ARRAYS.DERIV;
  if (RUN_ARRAYS.MaxPARAM >= 1) std::fill_n(&d(1), RUN_ARRAYS.MaxPARAM, 0.0f);
}

// The scattering vector of reflection k in reciprocal-lattice units: the
// integer indices plus the propagation vector IHKL, or, for a phase indexed
// by its superspace list, (h k l) + sum m_i k_i of list entry IHKL.
void Real_Indices(int32_t k, int32_t n, Reflection& r) {
  r.hkl = {static_cast<float>(r.ih), static_cast<float>(r.ik), static_cast<float>(r.il)};
  const int32_t v = REFLECTION_ARRAYS.IHKL(k, n);
  if (PHASE_SETTINGS.SSG_INDEXED(r.p)) {
    std::array<float, 3> h{};
    // An entry outside the list keeps (h k l); its structure factor stops the run.
    if (SSG_Scattering_Vector(n, k, r.p, h, &r.m)) {
      r.hkl = h;
      r.superspace = true;
    }
    return;
  }
  if (v > 0 && v <= 24)
    for (int32_t j = 0; j < 3; ++j) r.hkl[static_cast<size_t>(j)] += PHASE_SETTINGS.PVK(j + 1, v, r.p);
}

// Of decoded reflection k of pattern n: the atoms of the phases before its
// own, its phase's metric, its real indices and 1/d^2.
void Metric_And_Q(int32_t k, int32_t n, Reflection& r) {
  for (int32_t q = 1; q < r.p; ++q) r.a0 += PHASE_SETTINGS.Nat(q);
  for (int32_t j = 0; j < 6; ++j) r.metric[static_cast<size_t>(j)] = Phase_Par(r.p, ps::Cell_A + j, n);
  Real_Indices(k, n, r);
  const auto& g = r.metric;
  const float h = r.hkl[0], kk = r.hkl[1], l = r.hkl[2];
  r.q = g[0] * h * h + g[1] * kk * kk + g[2] * l * l + g[3] * kk * l + g[4] * h * l + g[5] * h * kk;
}

// Steps shared by every reflection routine: decode, contribution, metric,
// indices, angle. False when the reflection is skipped (nothing stored).
bool Reflection_Geometry(int32_t k, int32_t n, Reflection& r) {
  int32_t code = 1;
  Decode_IREFS(REFLECTION_ARRAYS.IREFS(k, n), r.p, code, r.ih, r.ik, r.il);
  r.c = code == 2 ? 2 : 1;
  if (PHASE_PATTERN_PARAMETERS.Phase_Contribution(r.p, n) == 0) return false;
  Metric_And_Q(k, n, r);
  r.lambda = r.c == 2 ? PATTERN_SETTINGS.Lambda2(n) : PATTERN_SETTINGS.Lambda1(n);
  r.s = r.q * r.lambda * r.lambda / 4.0f;
  if (r.s > 1.0f) return false;
  r.slot = Overlap_Slot(k, RUN_ARRAYS.MaxOVERL);
  r.t = std::sqrt(r.s / (1.0f - r.s));
  r.theta = std::atan(r.t);
  r.two_theta = Deg2 * r.theta;
  r.sin2t = std::sin(2.0f * r.theta);
  r.cos2t = std::cos(2.0f * r.theta);
  r.tan2t = std::tan(2.0f * r.theta);
  r.cos_theta = std::sqrt(1.0f - r.s);
  OVERLAP_ARRAYS.TANN(r.slot) = r.t;
  OVERLAP_ARRAYS.TANN2(r.slot) = r.tan2t;
  REFLECTION_ARRAYS.REFS(k, 4, n) = 1.0f / std::sqrt(r.q);
  return true;
}

// Adds the derivative value of a phase slot at its refined-parameter number
// (0: fixed), times the slot's multiplier: the slot moves by multiplier x
// the parameter's shift, so a parameter shared by several slots takes the
// sum of multiplier x slot derivative.
void Add_Slot(int32_t p, int32_t slot, int32_t n, float value) {
  const int32_t c = PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(p, slot, n);
  if (c >= 1 && c <= RUN_ARRAYS.N_Refined)
    REFINED_PARAMETER_ARRAYS.DERIV(c) += PHASE_PATTERN_PARAMETERS.PHASE_PAR_MULT(p, slot, n) * value;
}
// The same for a global slot of the pattern (its decoded code word is its multiplier).
void Add_Pattern(int32_t slot, int32_t n, float value) {
  const int32_t c = PATTERN_SETTINGS.PATTERN_PAR_NUM(slot, n);
  if (c >= 1 && c <= RUN_ARRAYS.N_Refined)
    REFINED_PARAMETER_ARRAYS.DERIV(c) += PATTERN_SETTINGS.PATTERN_CODES(slot, n) * value;
}

void Store_Deriv(int32_t slot) {
  for (int32_t j = 1; j <= RUN_ARRAYS.N_Refined; ++j)
    OVERLAP_ARRAYS.DERSTO(slot, j) = REFINED_PARAMETER_ARRAYS.DERIV(j);
}

// The listing line of a fixed negative width: (A,F8.3,A,I4,A).
void Width_Line(const char* head, float position, int32_t p, const char* tail) {
  if (rt::is_open(Listing_Unit)) rt::write(Listing_Unit, "(A,F8.3,A,I4,A)", head, position, " for phase no. ", p, tail);
}

// The Caglioti triple of the reflection's wavelength: its first slot (43
// for the second wavelength with UVW_LAMBDA2_ON, else 3) and U, V, W.
struct Caglioti {
  int32_t slot;
  float u, v, w;
};
Caglioti Caglioti_Of(const Reflection& r, int32_t n) {
  const int32_t su = r.c == 2 && PATTERN_SETTINGS.UVW_LAMBDA2_ON(n) ? profile_slot::U_Lam2 : profile_slot::U;
  return {su, Phase_Par(r.p, su, n), Phase_Par(r.p, su + 1, n), Phase_Par(r.p, su + 2, n)};
}

// HALFG of reflection k from H_G^2; a negative square is fixed to 1.0e-10,
// flagged and listed with the routine's own tail.
float Store_Gaussian_Width(float hg2, float pos, int32_t p, int32_t k, int32_t n, int32_t& flag, const char* tail) {
  float hg = 1.0e-10f;
  if (hg2 >= 0.0f) {
    hg = std::sqrt(hg2);
  } else {
    flag = -1;
    Width_Line(" => Square of FWHM(G) < 0 at 2theta: ", pos, p, tail);
  }
  REFLECTION_ARRAYS.HALFG(k, n) = hg;
  return hg;
}

// HALFL from H_L, fixed likewise when negative.
float Store_Lorentzian_Width(float hl, float pos, int32_t p, int32_t k, int32_t n, int32_t& flag, const char* head,
                             const char* tail) {
  if (hl < 0.0f) {
    hl = 1.0e-10f;
    flag = -1;
    Width_Line(head, pos, p, tail);
  }
  REFLECTION_ARRAYS.HALFL(k, n) = hl;
  return hl;
}

// The entries of the propagation-vector components of reflection k: the
// three sums times each component's code multiplier and g a.
// A satellite of a superspace phase moves with every vector i by m_i.
void Add_Propagation_Entries(const Reflection& r, int32_t k, int32_t n, float ga) {
  const int32_t v = REFLECTION_ARRAYS.IHKL(k, n);
  if (!r.superspace && (PHASE_SETTINGS.SSG_INDEXED(r.p) || v <= 0 || v > 24)) return;
  const auto& g = r.metric;
  const float h = r.hkl[0], kk = r.hkl[1], l = r.hkl[2];
  const std::array<float, 3> sums{g[4] * l + g[5] * kk + 2 * g[0] * h, g[3] * l + 2 * g[1] * kk + g[5] * h,
                                  2 * g[2] * l + g[3] * kk + g[4] * h};
  const int32_t first = r.superspace ? 1 : v, last = r.superspace ? std::min(PHASE_SETTINGS.Nvk(r.p), 24) : v;
  for (int32_t i = first; i <= last; ++i) {
    const float order = r.superspace ? static_cast<float>(r.m[static_cast<size_t>(i - 1)]) : 1.0f;
    if (order == 0.0f) continue;
    for (int32_t j = 1; j <= 3; ++j) {
      const int32_t c = PHASE_SETTINGS.PVK_PARNUM(j, i, r.p);
      if (c < 1 || c > RUN_ARRAYS.N_Refined) continue;
      // The decoded code word of a component is its multiplier.
      const float mult = PHASE_SETTINGS.PVK_CODE(j, i, r.p);
      REFINED_PARAMETER_ARRAYS.DERIV(c) += sums[static_cast<size_t>(j - 1)] * mult * ga * order;
    }
  }
}

// The five corrections of a special reflection (zeros for an ordinary one).
std::array<float, 5> Special_Values(int32_t p, int32_t icod, int32_t n) {
  std::array<float, 5> v{};
  if (icod > 0)
    for (int32_t j = 0; j < 5; ++j) v[static_cast<size_t>(j)] = Phase_Par(p, icod + j, n);
  return v;
}

// Entries shared by the general and TCH routines: cell (and propagation
// vector) terms, the Caglioti triple from slot su, G-Size, the special
// reflection's five corrections and the four asymmetry terms.
void Add_Cell_Entries(const Reflection& r, int32_t k, int32_t n, float ga) {
  const float hh = r.hkl[0], kk = r.hkl[1], ll = r.hkl[2];
  const std::array<float, 6> mono{hh * hh, kk * kk, ll * ll, kk * ll, hh * ll, hh * kk};
  for (int32_t j = 0; j < 6; ++j) Add_Slot(r.p, profile_slot::Cell_A + j, n, ga * mono[static_cast<size_t>(j)]);
  Add_Propagation_Entries(r, k, n, ga);
}
void Add_Width_Entries(const Reflection& r, int32_t su, int32_t n, float a) {
  Add_Slot(r.p, su, n, a * r.t * r.t);
  Add_Slot(r.p, su + 1, n, a * r.t);
  Add_Slot(r.p, su + 2, n, a);
  Add_Slot(r.p, profile_slot::GauSiz, n, a / (1.0f - r.s));
}
void Add_Special_Entries(const Reflection& r, int32_t icod, int32_t n, float a) {
  if (icod <= 0) return;
  const std::array<float, 5> e{a, a, a, a * r.t * r.t, a / r.cos_theta};
  for (int32_t j = 0; j < 5; ++j) Add_Slot(r.p, icod + j, n, e[static_cast<size_t>(j)]);
}
void Add_Asymmetry_Entries(const Reflection& r, int32_t n, float a) {
  Add_Slot(r.p, profile_slot::Asy1, n, -a / r.t);
  Add_Slot(r.p, profile_slot::Asy2, n, -a / r.t);
  Add_Slot(r.p, profile_slot::Asy3, n, -a / r.tan2t);
  Add_Slot(r.p, profile_slot::Asy4, n, -a / r.tan2t);
}

// The pattern's position entries of the two modes (the angle of SySin
// taken from the stored position, with the modes' degree constant).
void Add_Mode_Position_Entries(const Reflection& r, int32_t n, float pos, float a) {
  Add_Pattern(pattern_slot::Zero, n, a);
  Add_Pattern(pattern_slot::SyCos, n, a * (PATTERN_SETTINGS.PERP_PAR_DISPLACEMENT(n) ? r.cos2t : r.cos_theta));
  Add_Pattern(pattern_slot::SySin, n, a * std::sin(pos / Position_Degrees_Per_Radian));
  Add_Pattern(pattern_slot::Lambda, n, Deg2 * a * r.t / PATTERN_SETTINGS.Lambda1(n));
}

// The intensity correction through the service the cycle handed over.
void Intensity_Correction(const Reflection& r, int32_t k, int32_t n, float& f2) {
  if (!PROFILE_SERVICES.Pref_Orient) {
    STOP_MESSAGE("intensity corrections not handed to the profile calculation", 1);
    return;
  }
  PROFILE_SERVICES.Pref_Orient(n, r.c, k, r.p, r.q, r.q / 4.0f, r.hkl, r.metric, r.s, f2, RUN_ARRAYS.N_Refined != 0);
}

// Stores the squared structure factor f, applies the correction and, when
// parameters are refined, gives the corrected term a and adds the Scale
// entry (false when nothing is refined).
bool Corrected_Term(const Reflection& r, int32_t k, int32_t n, float f, float& a) {
  REFLECTION_ARRAYS.FF(k, n) = f;
  Intensity_Correction(r, k, n, f);
  if (RUN_ARRAYS.N_Refined == 0) return false;
  a = f;
  Add_Slot(r.p, Scale_Slot, n, a / Phase_Par(r.p, Scale_Slot, n));
  return true;
}

// Decoded reflection k of pattern n with its real indices, metric, 1/d^2
// and ring slot; c is the packed component field.
void Reflection_Head(int32_t k, int32_t n, Reflection& r) {
  Decode_IREFS(REFLECTION_ARRAYS.IREFS(k, n), r.p, r.c, r.ih, r.ik, r.il);
  Metric_And_Q(k, n, r);
  r.slot = Overlap_Slot(k, RUN_ARRAYS.MaxOVERL);
}

// Energy-dispersive and time-of-flight patterns: stores the squared
// structure factor f, applies the kind's correction (f becomes the corrected
// term) and adds the Scale entry; false when nothing is refined.
bool Corrected_Term_Of_Kind(PROFILE_SERVICES_Type::Pref_Orient_ED_Fn correction, const Reflection& r, int32_t k,
                            int32_t n, float& f) {
  REFLECTION_ARRAYS.FF(k, n) = f;
  if (!correction) {
    STOP_MESSAGE("intensity corrections not handed to the profile calculation", 1);
    return false;
  }
  const int32_t npar = RUN_ARRAYS.N_Refined;
  correction(n, k, r.p, r.q, r.q / 4.0f, r.hkl, r.metric, f, npar != 0);
  if (npar == 0) return false;
  Add_Slot(r.p, Scale_Slot, n, f / Phase_Par(r.p, Scale_Slot, n));
  return true;
}

// The hkl-shift model's entries of a phase with one, at the slots the model
// reads: the uniaxial and the tabulated-coefficient shifts (ModS +-1, 2) move
// the peak by Shift1 alone, the Laue-class forms and the condition models by
// slots 64-84. A slot the model does not read takes no derivative (it would
// be a column of the normal matrix that stands for nothing).
void Add_Shift_Model_Entries(int32_t p, int32_t n, float a, const Broadening_Derivs& dt) {
  const int32_t mods = PHASE_SETTINGS.ModS(p);
  if (mods == 0) return;
  if (Shift_Model_Reads_Shift1(mods)) {
    Add_Slot(p, ps::Shift1, n, a * dt[0]);
    return;
  }
  for (int32_t j = 0; j < 21; ++j) Add_Slot(p, ps::Shift_Model1 + j, n, a * dt[static_cast<size_t>(j)]);
}

[[noreturn]] void Structure_Factor_Not_Available(int32_t jbt) {
  STOP_MESSAGE("structure factor for Jbt " + std::to_string(jbt) + " not available", 1);
  throw rt::Stop{Fatal_Stop_Status, "structure factor not available"};  // not reached: STOP_MESSAGE throws
}

// Squared structure factor of reflection k by the phase's Jbt (general and
// TCH routines); stores the magnetic part in FMAG where the routine gives one.
float Structure_Factor(const Reflection& r, int32_t k, int32_t n) {
  const int32_t p = r.p, jbt = PHASE_SETTINGS.Jbt(p);
  const int32_t nat = PHASE_SETTINGS.Nat(p), nsym = PHASE_SETTINGS.Nsym(p), cen = PHASE_SETTINGS.Cen(p);
  const float s2 = r.q / 4.0f;
  float f = REFLECTION_ARRAYS.FF(k, n);
  switch (jbt) {
    case 0:
      NUC_SF(n, k, p, nsym, nat, r.a0, cen, r.hkl, s2, f);
      return f;
    case 2: case 3: case -2: case -3:
      return f;
    case 6:
      NUC_SF_MODES(n, k, p, nsym, nat, r.a0, cen, r.hkl, s2, f);
      return f;
    case 10: case -10:
      if (PHASE_SETTINGS.Isy(p) == 2) {
        float fn = 0.0f, fm = 0.0f;
        NUC_SF_AB(n, k, p, nat, r.a0, cen, r.hkl, s2, fn, fm);
        REFLECTION_ARRAYS.FMAG(k, n) = fm;
        return fn + fm;
      }
      if (REFLECTION_ARRAYS.IHKL(k, n) != 0) {
        Magnetic_Structure_Factor(n, k, p, nsym, nat, r.a0, cen, r.hkl, s2, f);
        return f;
      }
      NUC_SF(n, k, p, nsym, nat, r.a0, cen, r.hkl, s2, f);
      if (PHASE_SETTINGS.MagMat(p) >= 1 && PHASE_SETTINGS.Nvk(p) == 0) {
        float fm = 0.0f;
        Magnetic_Structure_Factor(n, k, p, nsym, nat, r.a0, cen, r.hkl, s2, fm);
        REFLECTION_ARRAYS.FMAG(k, n) = fm;
        return f + fm;
      }
      return f;
    case 1: case -1: case 5: case -5: case -6:
      Magnetic_Structure_Factor(n, k, p, nsym, nat, r.a0, cen, r.hkl, s2, f);
      return f;
    case 4:
      RIGID_BODY_STRFAC(n, k, p, nsym, nat, r.a0, cen, r.hkl, s2, f);
      return f;
    case 7: case -7:
      return SSG_Reflection_Intensity(n, k, p, nat, r.a0, cen);
    default:
      return f;  // any other kind keeps the stored intensity
  }
}

}  // namespace

void Decode_IREFS(int32_t w, int32_t& p, int32_t& c, int32_t& h, int32_t& k, int32_t& l) {
  const int32_t r = w / (1 << 27);
  p = r >= 0 ? r : 8 - r;
  // |w| stays below 2^31: the top field holds at most 8.
  const uint32_t a = static_cast<uint32_t>(w < 0 ? -static_cast<int64_t>(w) : w);
  c = static_cast<int32_t>((a >> 24) & 7u);
  h = static_cast<int32_t>((a >> 16) & 255u) - 128;
  k = static_cast<int32_t>((a >> 8) & 255u) - 128;
  l = static_cast<int32_t>(a & 255u) - 128;
}

bool Rigid_Body_Arguments(int32_t k, int32_t n, Rigid_Reflection_Arguments& a) {
  Reflection r;
  int32_t code = 1;
  Decode_IREFS(REFLECTION_ARRAYS.IREFS(k, n), r.p, code, r.ih, r.ik, r.il);
  if (r.p < 1 || r.p > std::min(RUN_ARRAYS.Nph, Max_Phases) || PHASE_SETTINGS.Jbt(r.p) != 4 ||
      PHASE_SETTINGS.SSG_INDEXED(r.p) || PHASE_PATTERN_PARAMETERS.Phase_Contribution(r.p, n) == 0)
    return false;
  Metric_And_Q(k, n, r);
  a = {r.p, PHASE_SETTINGS.Nsym(r.p), PHASE_SETTINGS.Nat(r.p), r.a0, PHASE_SETTINGS.Cen(r.p), r.hkl, r.q / 4.0f};
  return true;
}

std::string Calc_Mode_Name(int32_t mode) {
  static const char* const names[19] = {
      "CM_GENERAL",      "CM_NEUTRONS_N",  "CM_NEUTRONS_NM",  "CM_NEUTRONS_MIC", "CM_NEUTRONS_RB",
      "CM_XRAYS",        "CM_XRAYS_MIC",   "CM_XRAYS_RB",     "CM_PROFILEMATCH", "CM_GENERAL",
      "CM_PSEUDO_VOIGT", "PV_NEUTRONS_N",  "PV_NEUTRONS_NM",  "PV_NEUTRONS_MIC", "PV_NEUTRONS_RB",
      "PV_XRAYS",        "PV_XRAYS_MIC",   "PV_XRAYS_RB",     "PV_PROFILEMATCH"};
  std::string s = mode >= 0 && mode <= 18 ? names[mode] : "";
  s.resize(15, ' ');
  return s;
}

int32_t Calc_Mode_Of_Pattern(int32_t n) {
  const auto& pp = PHASE_PATTERN_PARAMETERS;
  const auto& st = PHASE_SETTINGS;
  auto& cls = PROFILE_LOOP_STATE.PHASE_CALC_CLASS;
  const int32_t nph = RUN_ARRAYS.Nph;
  bool all_tch = true;
  for (int32_t i = 1; i <= nph; ++i)
    if (pp.Phase_Contribution(i, n) == 1 && pp.Npr(i, n) != 7) all_tch = false;

  int32_t mode = all_tch ? 10 : 0;
  for (int32_t i = 1; i <= nph; ++i) {
    if (pp.Phase_Contribution(i, n) != 1) continue;
    const int32_t npr = pp.Npr(i, n), jtyp = pp.Jtyp(i, n), jbt = st.Jbt(i);
    const bool simple = st.Size_Model(i) == 0 && st.Str(i) == 0 && st.Strain_Model(i) == 0 &&
                        (npr == 5 || npr == 12 || (npr == 7 && PATTERN_SETTINGS.Uni(n) == 0));
    int32_t c = 0;
    if (jbt == 4) {
      c = (jtyp == 0 || jtyp == 2) ? 7 : (std::abs(jtyp) == 1 || std::abs(jtyp) == 3) ? 4 : 0;
    } else if (jbt == 0 || std::abs(jbt) == 2 || std::abs(jbt) == 3) {
      if (jtyp == 0 || jtyp == 2) c = simple ? 5 : 6;
      else if (jtyp == 1 || jtyp == 3) c = simple ? 1 : 3;
    } else if (std::abs(jbt) == 1) {
      c = 2;
    }
    cls(i) = c;
  }
  bool all1 = nph >= 1, all5 = nph >= 1;
  for (int32_t i = 1; i <= nph; ++i) {
    all1 = all1 && cls(i) == 1;
    all5 = all5 && cls(i) == 5;
  }
  if (all1) mode += 1;
  else if (all5) mode += 5;
  // The fast routines have no phase zero or displacement terms: a pattern in
  // which a contributing phase has them switched on takes the general ones.
  for (int32_t i = 1; i <= nph; ++i)
    if (pp.Phase_Contribution(i, n) == 1 && st.Ph_Shift(i, n) != 0) return 0;
  // Nor have the fast pseudo-Voigt routines (modes 1 and 5) a mixing that
  // follows the width (LorStr of kind 5), an hkl-dependent shift or special
  // reflections: a phase that sets or refines the one or has the others
  // takes the general ones too.
  if (mode == 1 || mode == 5)
    for (int32_t i = 1; i <= nph; ++i) {
      if (pp.Phase_Contribution(i, n) != 1) continue;
      if (st.ModS(i) != 0 || pp.Nsp_Ref(i, n) > 0) return 0;
      if (pp.Npr(i, n) == 5 &&
          (pp.PHASE_PAR(i, profile_slot::LorStr, n) != 0.0f || pp.PHASE_PAR_NUM(i, profile_slot::LorStr, n) != 0))
        return 0;
    }
  return mode;
}

void REFL_PARAMS_CW(int32_t k, int32_t n, int32_t& gauss_flag, int32_t& lorentz_flag) {
  Clear_Deriv();
  Reflection r;
  if (!Reflection_Geometry(k, n, r)) return;
  const int32_t p = r.p, npr = PHASE_PATTERN_PARAMETERS.Npr(p, n), s = r.slot;
  const auto& R = REFLECTION_ARRAYS;
  const auto [su, u, v, w] = Caglioti_Of(r, n);
  const float ig = Phase_Par(p, ps::GauSiz, n);
  const int32_t icod = R.SPEC_REF(k, n) ? R.ICOD(k, n) : 0;
  const auto [dhg2, dhl, dpos, du, dy] = Special_Values(p, icod, n);
  // Layer broadening along the phase's layer axis.
  float layer_t = 0.0f;
  const int32_t axis = PHASE_SETTINGS.LAYER_AXIS(p);
  if (axis >= 1 && axis <= 3) {
    const int32_t rh = static_cast<int32_t>(std::lround(r.hkl[0])), rk = static_cast<int32_t>(std::lround(r.hkl[1])),
                  rl = static_cast<int32_t>(std::lround(r.hkl[2]));
    const float rs = PHASE_SETTINGS.PHASE_CELL(p).Recip_Lengths(axis);
    const bool others = axis == 1 ? (rk != 0 || rl != 0) : axis == 2 ? (rh != 0 || rl != 0) : (rh != 0 || rk != 0);
    if (others) layer_t = r.hkl[static_cast<size_t>(axis - 1)] * rs * rs / std::sqrt(r.q);
  }
  const float g_layer = Deg2 * r.lambda * layer_t / r.cos_theta;

  float strain = 0.0f, size = 0.0f, shift = 0.0f;
  Broadening_Derivs ds{}, dz{}, dt{};
  STRAIN(n, k, r.hkl[0], r.hkl[1], r.hkl[2], p, strain, r.q, r.metric, &ds);
  SIZE_BROADENING(n, k, r.c, r.hkl[0], r.hkl[1], r.hkl[2], p, size, r.q, r.metric, &dz);
  const float xi = Phase_Par(p, ps::LorStr, n);
  float x_eff = 0, y_eff = 0, u_eff = u + strain;
  if (npr == 7) {
    OVERLAP_ARRAYS.HSS(s) = std::sqrt(std::fabs(strain));
    x_eff = Phase_Par(p, ps::X, n) + xi * std::sqrt(std::fabs(strain));
    y_eff = Phase_Par(p, ps::Y, n) + size + dy;
    u_eff = u + du + (1.0f - xi) * (1.0f - xi) * strain;
  }
  PEAK_SHIFT(n, k, r.c, r.hkl[0], r.hkl[1], r.hkl[2], p, r.t, shift, r.q, r.metric, &dt);
  const float pos = dpos + shift + Deg2 * r.theta;
  REFLECTION_ARRAYS.REFS(k, 2, n) = pos;
  const bool asym = pos <= PATTERN_SETTINGS.AsyLim(n);
  const float cos2 = 1.0f - r.s;
  float hg2 = w + R.GGI(k, n) + dhg2 + ig / cos2 + g_layer * g_layer + (v + u_eff * r.t) * r.t;
  const bool perp = PATTERN_SETTINGS.PERP_PAR_DISPLACEMENT(n);
  const float cs = perp ? r.cos2t : r.cos_theta;
  const float p2t = pos + PATTERN_SETTINGS.PATTERN_PARAMS(pattern_slot::SyCos, n) * cs +
                    PATTERN_SETTINGS.PATTERN_PARAMS(pattern_slot::SySin, n) * r.sin2t;
  if (npr == 11 && p2t <= 90.0f) hg2 += Phase_Par(p, ps::S_L, n) / (r.t * r.t);
  float h = Store_Gaussian_Width(hg2, pos, p, k, n, gauss_flag, " -> Fixing to HG=1.0e-10");
  if (npr == 7) {
    const float hl = Store_Lorentzian_Width(dhl + R.CCI(k, n) + y_eff / r.cos_theta + x_eff * r.t, pos, p, k, n,
                                            lorentz_flag, " => Lorentzian FWHM < 0 at 2theta: ", " -> Fixing to HL=1.0e-10");
    float eta = 0.0f;
    TCH_PV(REFLECTION_ARRAYS.HALFG(k, n), hl, h, eta);
    REFLECTION_ARRAYS.GAM(k, n) = eta;
  }
  if (npr == 11) {
    float hr2 = ig / cos2 + Phase_Par(p, 48, n) +
                ((strain + Phase_Par(p, 46, n)) * r.t + Phase_Par(p, 47, n)) * r.t;
    if (p2t > 90.0f) hr2 += Phase_Par(p, ps::D_L, n) / (r.t * r.t);
    REFLECTION_ARRAYS.HALFL(k, n) = hr2 >= 0.0f ? std::sqrt(hr2) : 1.0e-10f;
  }
  REFLECTION_ARRAYS.REFS(k, 1, n) = h;

  float a = 0.0f;
  if (!Corrected_Term(r, k, n, Structure_Factor(r, k, n), a)) return;
  const float g = Deg2 * (r.lambda * r.lambda / 4.0f) / std::sqrt(r.s * (1.0f - r.s));
  const float t2t = pos;
  Add_Shift_Model_Entries(p, n, a, dt);
  Add_Cell_Entries(r, k, n, g * a);
  Add_Width_Entries(r, su, n, a);
  const bool tch = npr == 7;
  for (int32_t j = 0; j < 15; ++j)
    Add_Slot(p, ps::Strain1 + j, n,
             tch ? 0.5f * a * r.t * ds[static_cast<size_t>(j)] : a * r.t * r.t * ds[static_cast<size_t>(j)]);
  Add_Slot(p, ps::LorStr, n, tch ? OVERLAP_ARRAYS.HSS(s) * a * r.t : a * h);
  if (tch || npr == 4) Add_Slot(p, ps::X, n, a);
  else if (npr == 5 || npr == 11 || npr == 12) Add_Slot(p, ps::X, n, a * t2t);
  else if (npr == 6) Add_Slot(p, ps::X, n, 100.0f * a / t2t);
  if (tch) Add_Slot(p, ps::Y, n, a / r.cos_theta);
  else if (npr == 4) Add_Slot(p, ps::Y, n, a);
  else if (npr == 6) Add_Slot(p, ps::Y, n, 10000.0f * a / (t2t * t2t));
  if (npr == 4 || npr == 5 || npr == 6 || npr == 11 || npr == 12) Add_Slot(p, ps::Shape1, n, a);
  const int32_t str = PHASE_SETTINGS.Str(p);
  if (tch && (PHASE_SETTINGS.Size_Model(p) != 0 || str == 2 || str == 3))
    for (int32_t j = 0; j < 9; ++j) Add_Slot(p, ps::Size1 + j, n, a * dz[static_cast<size_t>(j)] / r.cos_theta);
  if ((tch || npr == 12) && asym) {
    Add_Slot(p, ps::S_L, n, a);
    Add_Slot(p, ps::D_L, n, a);
  } else if (npr == 4) {
    Add_Slot(p, ps::S_L, n, a);
    Add_Slot(p, ps::D_L, n, a);
  } else if (npr == 11) {
    Add_Slot(p, ps::S_L, n, a / (r.t * r.t));
    Add_Slot(p, ps::D_L, n, a / (r.t * r.t));
  }
  if (npr == 11) {
    Add_Slot(p, 46, n, a * r.t * r.t);
    Add_Slot(p, 47, n, a * r.t);
    Add_Slot(p, 48, n, a);
    Add_Slot(p, 49, n, a);
    Add_Slot(p, 50, n, a * t2t);
  }
  Add_Special_Entries(r, icod, n, a);
  Add_Pattern(pattern_slot::Zero, n, a);
  Add_Pattern(pattern_slot::SyCos, n, a * cs);
  Add_Pattern(pattern_slot::SySin, n, a * r.sin2t);
  Add_Pattern(pattern_slot::Lambda, n, a * Deg2 * r.t / PATTERN_SETTINGS.Lambda1(n));
  if (PHASE_SETTINGS.Ph_Shift(p, n) != 0) {
    Add_Slot(p, ps::Zero_ph, n, a);
    Add_Slot(p, ps::Zero_ph + 1, n, a * cs);
    Add_Slot(p, ps::SySin_ph, n, a * r.sin2t);
  }
  if (asym) {
    Add_Asymmetry_Entries(r, n, a);
  }
  Store_Deriv(s);
}

void REFL_PARAMS_CW_PV(int32_t k, int32_t n, int32_t& gauss_flag, int32_t& lorentz_flag) {
  Clear_Deriv();
  Reflection r;
  if (!Reflection_Geometry(k, n, r)) return;
  const int32_t p = r.p, npr = PHASE_PATTERN_PARAMETERS.Npr(p, n), s = r.slot;
  const float pos = Deg2 * r.theta;
  REFLECTION_ARRAYS.REFS(k, 2, n) = pos;
  const bool asym = PATTERN_SETTINGS.AsyLim(n) >= pos;
  const auto [su, u, v, w] = Caglioti_Of(r, n);
  const float ig = Phase_Par(p, ps::GauSiz, n), cos2 = 1.0f - r.s;
  // The instrumental term GGI belongs to H_G^2 here as in the general path:
  // without it a resolution file would give this mode narrower peaks.
  const float hg2 = w + REFLECTION_ARRAYS.GGI(k, n) + ig / cos2 + (v + u * r.t) * r.t;
  const float hg = Store_Gaussian_Width(hg2, pos, p, k, n, gauss_flag, "  Fixing to HG=1.0e-10");
  float h = hg, hl = 0.0f, q = 0.0f;
  if (npr == 7) {
    hl = Store_Lorentzian_Width(Phase_Par(p, ps::X, n) * r.t + REFLECTION_ARRAYS.CCI(k, n) +
                                    Phase_Par(p, ps::Y, n) * std::sqrt(1.0f + r.t * r.t),
                                pos, p, k, n, lorentz_flag, " => Lorentzian FWHM <0 at 2theta: ", "  Fixing to HL=1.0e-10");
    float eta = 0.0f;
    TCH_WIDTHS(0, hg, hl, h, q, &eta);
    REFLECTION_ARRAYS.GAM(k, n) = eta;
  }
  REFLECTION_ARRAYS.REFS(k, 1, n) = h;
  float f = REFLECTION_ARRAYS.FF(k, n);
  if (PHASE_SETTINGS.Jbt(p) == 0)
    NUC_SF_PV(n, k, p, PHASE_SETTINGS.Nsym(p), PHASE_SETTINGS.Nat(p), r.a0, PHASE_SETTINGS.Cen(p), r.hkl, r.q / 4.0f, f);
  float a = 0.0f;
  if (!Corrected_Term(r, k, n, f, a)) return;
  const float d0 = 0.25f * r.lambda * r.lambda * Deg2 * a / (std::sin(r.theta) * r.cos_theta);
  Add_Cell_Entries(r, k, n, d0);
  Add_Mode_Position_Entries(r, n, pos, a);
  if (asym) {
    Add_Asymmetry_Entries(r, n, a);
    Add_Slot(p, ps::S_L, n, a);
    Add_Slot(p, ps::D_L, n, a);
  }
  if (npr == 7) {
    float dh_dg = 0.0f, dh_dl = 0.0f;
    TCH_WIDTHS(1, hg, hl, h, q, nullptr, &dh_dg, &dh_dl);
    Add_Slot(p, su, n, a * dh_dg * r.t * r.t);
    Add_Slot(p, su + 1, n, a * dh_dg * r.t);
    Add_Slot(p, su + 2, n, a * dh_dg);
    Add_Slot(p, ps::GauSiz, n, a * dh_dg / cos2);
    Add_Slot(p, ps::X, n, 2.0f * a * dh_dl * r.t);
    Add_Slot(p, ps::Y, n, 2.0f * a * dh_dl / r.cos_theta);
  } else {
    Add_Width_Entries(r, su, n, a);
    Add_Slot(p, ps::Shape1, n, a);
    Add_Slot(p, ps::X, n, a * pos);
  }
  Store_Deriv(s);
}

void REFL_PARAMS_CW_TCH(int32_t k, int32_t n, int32_t& gauss_flag, int32_t& lorentz_flag) {
  Clear_Deriv();
  Reflection r;
  if (!Reflection_Geometry(k, n, r)) return;
  const int32_t p = r.p, s = r.slot;
  const auto& R = REFLECTION_ARRAYS;
  float strain = 0.0f, size = 0.0f, shift = 0.0f;
  Broadening_Derivs ds{}, dz{}, dt{};
  STRAIN(n, k, r.hkl[0], r.hkl[1], r.hkl[2], p, strain, r.q, r.metric, &ds);
  SIZE_BROADENING(n, k, r.c, r.hkl[0], r.hkl[1], r.hkl[2], p, size, r.q, r.metric, &dz);
  const float hss = std::sqrt(std::fabs(strain));
  OVERLAP_ARRAYS.HSS(s) = hss;
  const float xi = Phase_Par(p, ps::LorStr, n);
  PEAK_SHIFT(n, k, r.c, r.hkl[0], r.hkl[1], r.hkl[2], p, r.t, shift, r.q, r.metric, &dt);
  const int32_t icod = R.SPEC_REF(k, n) ? R.ICOD(k, n) : 0;
  const auto [dhg2, dhl, dpos, du, dy] = Special_Values(p, icod, n);
  const float pos = dpos + shift + Deg2 * r.theta;
  REFLECTION_ARRAYS.REFS(k, 2, n) = pos;
  const bool asym = PATTERN_SETTINGS.AsyLim(n) >= pos;
  const auto [su, u, v, w] = Caglioti_Of(r, n);
  const float ig = Phase_Par(p, ps::GauSiz, n), cos2 = 1.0f - r.s;
  const float hg2 = w + R.GGI(k, n) + dhg2 + ig / cos2 + (v + (u + du + (1.0f - xi) * (1.0f - xi) * strain) * r.t) * r.t;
  const float hg = Store_Gaussian_Width(hg2, pos, p, k, n, gauss_flag, " -> Fixing to HG=1.0e-10");
  const float hl = Store_Lorentzian_Width(
      dhl + R.CCI(k, n) + (dy + size + Phase_Par(p, ps::Y, n)) / r.cos_theta + (Phase_Par(p, ps::X, n) + xi * hss) * r.t,
      pos, p, k, n, lorentz_flag, " => Lorentzian FWHM < 0 at 2theta: ", " -> Fixing to HL=1.0e-10");
  float h = 0.0f, eta = 0.0f;
  TCH_PV(hg, hl, h, eta);
  REFLECTION_ARRAYS.GAM(k, n) = eta;
  REFLECTION_ARRAYS.REFS(k, 1, n) = h;
  float a = 0.0f;
  if (!Corrected_Term(r, k, n, Structure_Factor(r, k, n), a)) return;
  const float g = Deg2 * (r.lambda * r.lambda / 4.0f) / (std::sin(r.theta) * r.cos_theta);
  Add_Shift_Model_Entries(p, n, a, dt);
  Add_Cell_Entries(r, k, n, g * a);
  Add_Width_Entries(r, su, n, a);
  for (int32_t j = 0; j < 15; ++j) Add_Slot(p, ps::Strain1 + j, n, 0.5f * a * r.t * ds[static_cast<size_t>(j)]);
  Add_Slot(p, ps::LorStr, n, hss * a * r.t);
  Add_Slot(p, ps::X, n, a);
  Add_Slot(p, ps::Y, n, a / r.cos_theta);
  if (PHASE_SETTINGS.Size_Model(p) != 0 || PHASE_SETTINGS.Str(p) >= 2)
    for (int32_t j = 0; j < 9; ++j) Add_Slot(p, ps::Size1 + j, n, a * dz[static_cast<size_t>(j)] / r.cos_theta);
  Add_Special_Entries(r, icod, n, a);
  Add_Mode_Position_Entries(r, n, pos, a);
  if (asym) {
    Add_Slot(p, ps::S_L, n, a);
    Add_Slot(p, ps::D_L, n, a);
    Add_Asymmetry_Entries(r, n, a);
  }
  Store_Deriv(s);
}

void REFL_PARAMS_ED(int32_t k, int32_t n, int32_t& gauss_flag, int32_t& lorentz_flag) {
  Clear_Deriv();
  Reflection r;
  Reflection_Head(k, n, r);
  const int32_t p = r.p;
  if (PHASE_PATTERN_PARAMETERS.Phase_Contribution(p, n) == 0) return;
  const float h = r.hkl[0], kk = r.hkl[1], l = r.hkl[2];
  const float s = std::sqrt(r.q);
  const float ste1 = PATTERN_SETTINGS.EFFECTIVE_DTT(1, n), ste2 = PATTERN_SETTINGS.EFFECTIVE_DTT(2, n);
  const float e0 = ste1 * s;
  OVERLAP_ARRAYS.TANN(r.slot) = e0;
  const int32_t npr = PHASE_PATTERN_PARAMETERS.Npr(p, n);
  float strain = 0.0f, size = 0.0f, shift = 0.0f;
  Broadening_Derivs ds{}, dz{}, dt{};
  STRAIN(n, k, h, kk, l, p, strain, r.q, r.metric, &ds);
  SIZE_BROADENING(n, k, r.c, h, kk, l, p, size, r.q, r.metric, &dz);
  PEAK_SHIFT(n, k, r.c, h, kk, l, p, s, shift, r.q, r.metric, &dt);
  const float xi = Phase_Par(p, ps::LorStr, n), hss = std::sqrt(std::fabs(strain));
  const bool tch = npr == 7;
  float s_eff = strain, l0 = 0.0f, lx = 0.0f;
  if (tch) {
    s_eff = (1.0f - xi) * (1.0f - xi) * strain;
    l0 = size + Phase_Par(p, ps::Y, n);
    OVERLAP_ARRAYS.HSS(r.slot) = hss;
    lx = Phase_Par(p, ps::X, n) + xi * hss;
  }
  const float pos = shift + e0;
  REFLECTION_ARRAYS.REFS(k, 2, n) = pos;
  REFLECTION_ARRAYS.REFS(k, 4, n) = 1.0f / s;
  const float hg2 = REFLECTION_ARRAYS.GGI(k, n) + Phase_Par(p, ps::W, n) + Phase_Par(p, ps::GauSiz, n) +
                    Phase_Par(p, ps::V, n) * e0 + (Phase_Par(p, ps::U, n) + s_eff) * e0 * e0;
  float hh = Store_Gaussian_Width(hg2, pos, p, k, n, gauss_flag, " -> Fixing to HG=1.0e-10");
  if (tch) {
    const float hl = Store_Lorentzian_Width(lx * e0 + REFLECTION_ARRAYS.CCI(k, n) + l0, pos, p, k, n, lorentz_flag,
                                            " => Lorentzian FWHM < 0 at Energy: ", " -> Fixing to HL=1.0e-10");
    float eta = 0.0f;
    TCH_PV(hh, hl, hh, eta);
    REFLECTION_ARRAYS.GAM(k, n) = eta;
  }
  REFLECTION_ARRAYS.REFS(k, 1, n) = hh;
  const int32_t jbt = PHASE_SETTINGS.Jbt(p);
  float f = REFLECTION_ARRAYS.FF(k, n);
  if (jbt == 0) NUC_SF(n, k, p, PHASE_SETTINGS.Nsym(p), PHASE_SETTINGS.Nat(p), r.a0, PHASE_SETTINGS.Cen(p), r.hkl, r.q / 4.0f, f);
  else if (jbt == 4)
    RIGID_BODY_STRFAC(n, k, p, PHASE_SETTINGS.Nsym(p), PHASE_SETTINGS.Nat(p), r.a0, PHASE_SETTINGS.Cen(p), r.hkl, r.q / 4.0f, f);
  else if (std::abs(jbt) != 2 && std::abs(jbt) != 3) Structure_Factor_Not_Available(jbt);
  if (!Corrected_Term_Of_Kind(PROFILE_SERVICES.Pref_Orient_ED, r, k, n, f)) return;
  const float a = f;
  Add_Shift_Model_Entries(p, n, a, dt);
  Add_Slot(p, ps::U, n, a * e0 * e0);
  Add_Slot(p, ps::V, n, a * e0);
  Add_Slot(p, ps::W, n, a);
  Add_Slot(p, ps::GauSiz, n, a);
  for (int32_t j = 0; j < 15; ++j)
    Add_Slot(p, ps::Strain1 + j, n, (tch ? 0.5f * e0 : e0 * e0) * a * ds[static_cast<size_t>(j)]);
  // Y is a Lorentzian width term: the pseudo-Voigt of kind 5 has none, so
  // it takes no entry there.
  if (tch) {
    Add_Slot(p, ps::LorStr, n, hss * e0 * a);
    Add_Slot(p, ps::X, n, a);
    Add_Slot(p, ps::Y, n, a);
  } else {
    Add_Slot(p, ps::X, n, a * e0);
    Add_Slot(p, ps::Shape1, n, a);
  }
  const int32_t str = PHASE_SETTINGS.Str(p);
  if (tch && (PHASE_SETTINGS.Size_Model(p) != 0 || str == 2 || str == 3))
    for (int32_t j = 0; j < 9; ++j) Add_Slot(p, ps::Size1 + j, n, a * dz[static_cast<size_t>(j)]);
  Add_Pattern(pattern_slot::Zero, n, a);
  Add_Pattern(2, n, a * s);
  Add_Pattern(3, n, a * s * s);
  Add_Cell_Entries(r, k, n, a * (ste1 / (2.0f * s) + ste2));
  Store_Deriv(r.slot);
}

namespace {

// Instrumental entries of IRF_PARAMS that a time-of-flight phase slot adds to.
int32_t Tof_Irf_Entry(int32_t slot) {
  switch (slot) {
    case 3: return 1;    // Sig-2
    case 4: return 2;    // Sig-1
    case 5: return 3;    // Sig-0
    case 15: return 4;   // Sig-Q
    case 46: return 5;   // Gam-2
    case 47: return 6;   // Gam-1
    case 48: return 7;   // Gam-0
    case 14: return 8;   // alph0
    case 36: return 9;   // alph1
    case 38: return 10;  // alphQ
    case 35: return 11;  // beta0
    case 37: return 12;  // beta1 (Kappa of Npr 13)
    case 39: return 13;  // betaQ
    case 60: return 14;  // alph0t
    case 62: return 15;  // alph1t
    case 61: return 16;  // beta0t
    case 63: return 17;  // beta1t
    default: return 0;
  }
}

void Tof_Width_Line(const char* head, float value, int32_t p, float position, const char* tail) {
  if (rt::is_open(Listing_Unit))
    rt::write(Listing_Unit, "(A,F8.3,A,I4,A,F14.4,A)", head, value, " for phase no. ", p, " at TOF:", position, tail);
}

bool Tof_Quiet(float position, int32_t n) {
  const int32_t nex = std::min(PATTERN_SETTINGS.Nex(n), 30);
  for (int32_t j = 1; j <= nex; ++j)
    if (PATTERN_SETTINGS.LowT(j, n) < position && position < PATTERN_SETTINGS.HighT(j, n)) return true;
  return false;
}

}  // namespace

bool Shift_Model_Reads_Shift1(int32_t mods) { return mods == 1 || mods == -1 || mods == 2; }

float Tof_Term(int32_t p, int32_t slot, int32_t n) {
  const int32_t e = Tof_Irf_Entry(slot);
  const float instrumental = e > 0 ? PATTERN_SETTINGS.IRF_PARAMS(e, n) : 0.0f;
  if (slot == ps::Shift1 && Shift_Model_Reads_Shift1(PHASE_SETTINGS.ModS(p))) return instrumental;
  return Phase_Par(p, slot, n) + instrumental;
}

Tof_Constants Tof_Constants_Of(int32_t n) {
  const auto& st = PATTERN_SETTINGS;
  Tof_Constants c;
  c.zero = st.PATTERN_PARAMS(1, n) + st.IRF_PARAMS(18, n);
  c.dtt1 = st.EFFECTIVE_DTT(1, n);
  c.dtt2 = st.EFFECTIVE_DTT(2, n);
  c.dtt_1overd = st.EFFECTIVE_DTT(3, n);
  c.zerot = st.PATTERN_PARAMS(4, n) + st.IRF_PARAMS(19, n);
  c.dtt1t = st.EFFECTIVE_DTT(4, n);
  c.dtt2t = st.EFFECTIVE_DTT(5, n);
  c.xcross = st.PATTERN_PARAMS(7, n) + st.IRF_PARAMS(20, n);
  c.width = st.PATTERN_PARAMS(8, n) + st.IRF_PARAMS(21, n);
  c.s_bank = st.PATTERN_PARAMS(9, n);
  return c;
}

void REFL_PARAMS_TOF(int32_t k, int32_t n, int32_t& gauss_flag, int32_t& lorentz_flag) {
  Clear_Deriv();
  Reflection r;
  Reflection_Head(k, n, r);
  const int32_t p = r.p;
  r.c = r.c == 2 ? 2 : 1;
  const auto& g = r.metric;
  const float h = r.hkl[0], kk = r.hkl[1], l = r.hkl[2];
  const float d = 1.0f / std::sqrt(r.q);
  const Tof_Constants tc = Tof_Constants_Of(n);
  // Layer broadening along the layer axis, for reflections off the axis.
  float layer = 0.0f;
  const int32_t ax = PHASE_SETTINGS.LAYER_AXIS(p);
  if (ax >= 1 && ax <= 3) {
    const float o1 = r.hkl[static_cast<size_t>(ax % 3)], o2 = r.hkl[static_cast<size_t>((ax + 1) % 3)];
    if (std::nearbyint(o1) != 0.0f || std::nearbyint(o2) != 0.0f)
      layer = tc.dtt1 * d * d * d * g[static_cast<size_t>(ax - 1)] * r.hkl[static_cast<size_t>(ax - 1)];
  }
  float strain = 0.0f, size = 0.0f, shift = 0.0f;
  Broadening_Derivs ds{}, dz{}, dt{};
  STRAIN(n, k, h, kk, l, p, strain, r.q, r.metric, &ds);
  SIZE_BROADENING(n, k, 1, h, kk, l, p, size, r.q, r.metric, &dz);
  PEAK_SHIFT(n, k, 1, h, kk, l, p, d, shift, r.q, r.metric, &dt);
  const float hss = 2.35482f * std::sqrt(std::fabs(strain));
  OVERLAP_ARRAYS.HSS(r.slot) = hss;
  const int32_t icod = REFLECTION_ARRAYS.SPEC_REF(k, n) ? REFLECTION_ARRAYS.ICOD(k, n) : 0;
  const std::array<float, 5> sp = Special_Values(p, icod, n);
  const int32_t npr = PHASE_PATTERN_PARAMETERS.Npr(p, n);
  auto term = [&](int32_t slot) { return Tof_Term(p, slot, n); };
  float alpha = 0.0f, beta = 0.0f, w = 0.0f, u = 0.0f, te = 0.0f, tt = 0.0f, dtdd = 0.0f;
  float& pos = REFLECTION_ARRAYS.REFS(k, 2, n);
  const float base = shift + REFLECTION_ARRAYS.SL_I(k, n) + sp[2] + tc.dtt1 * d;
  const float lambda = tc.s_bank * d;
  switch (npr) {
    case 10: {
      u = tc.width * (tc.xcross - 1.0f / d);
      w = 0.5f * zorl::Erfc_Approx(u);
      te = tc.zero + tc.dtt1 * d;
      tt = tc.zerot + tc.dtt1t * d - tc.dtt2t / d;
      pos = sp[2] + w * te + (1.0f - w) * tt;
      alpha = 1.0f / ((term(60) - term(62) / d) * (1.0f - w) + (term(14) + term(36) * d) * w);
      beta = 1.0f / ((term(61) - term(63) / d) * (1.0f - w) + (term(35) + term(37) * d) * w);
      const float dw_dd = 0.5f * zorl::Erfc_Derivative(u) * tc.width / (d * d);
      dtdd = w * tc.dtt1 + (1.0f - w) * (tc.dtt1t + tc.dtt2t / (d * d)) + (te - tt) * dw_dd;
      break;
    }
    case 9:
      pos = base;
      alpha = term(14) + term(36) / d + term(38) / std::sqrt(d) + REFLECTION_ARRAYS.ALFI(k, n);
      beta = term(35) + term(37) / (d * d * d * d) + term(39) / (d * d) + REFLECTION_ARRAYS.BETI(k, n);
      dtdd = tc.dtt1 + 2.0f * tc.dtt2 * d - tc.dtt_1overd / (d * d);
      break;
    case 13:
      pos = base;
      alpha = 1.0f / (term(14) + term(36) * lambda) + REFLECTION_ARRAYS.ALFI(k, n);
      beta = 1.0f / term(35) + REFLECTION_ARRAYS.BETI(k, n);
      dtdd = tc.dtt1 + 2.0f * tc.dtt2 * d;
      break;
    case 7:
      pos = base;
      dtdd = tc.dtt1 + 2.0f * tc.dtt2 * d - tc.dtt_1overd / (d * d);
      break;
    default:
      break;
  }
  REFLECTION_ARRAYS.REFS(k, 4, n) = d;
  REFLECTION_ARRAYS.REFS(k, 5, n) = alpha;
  REFLECTION_ARRAYS.REFS(k, 6, n) = beta;
  const float xi = Phase_Par(p, ps::LorStr, n);
  const float d2 = d * d, d4 = d2 * d2;
  const float sigma2 = sp[0] + REFLECTION_ARRAYS.GGI(k, n) + term(5) + term(15) / d2 + (term(4) + sp[3]) * d2 +
                       (term(3) + Phase_Par(p, ps::GauSiz, n)) * d4 + (1.0f - xi) * (1.0f - xi) * strain * d2 +
                       layer * layer / 5.5451775f;
  const float hl = sp[1] + term(48) + (term(47) + Phase_Par(p, 49, n) + xi * hss) * d +
                   (term(46) + sp[4] + size) * d2 + REFLECTION_ARRAYS.CCI(k, n);
  const bool quiet = Tof_Quiet(pos, n);
  if (sigma2 >= 0.0f) {
    REFLECTION_ARRAYS.HALFG(k, n) = sigma2;
  } else {
    REFLECTION_ARRAYS.HALFG(k, n) = 1.0e-6f;
    if (!quiet) {
      Tof_Width_Line(" => Square of Gaussian-FWHM < 0 :", sigma2, p, pos, " Fixing to HG=1.0e-6");
      gauss_flag = -1;
    }
  }
  if (hl >= 0.0f) {
    REFLECTION_ARRAYS.HALFL(k, n) = hl;
  } else {
    REFLECTION_ARRAYS.HALFL(k, n) = 1.0e-6f;
    if (!quiet) {
      Tof_Width_Line(" => Lorentzian-FWHM < 0 :", hl, p, pos, " Fixing to HL=1.0e-6");
      WRITE_MESSAGE_VALUES(" Lorentzian-FWHM < 0 at TOF:", 0, pos, 2);
      lorentz_flag = -1;
    }
  }
  const float hg = 2.35482f * std::sqrt(REFLECTION_ARRAYS.HALFG(k, n));
  float hh = hg, eta = 0.0f;
  if (REFLECTION_ARRAYS.HALFL(k, n) > 0.001f) TCH_PV(hg, REFLECTION_ARRAYS.HALFL(k, n), hh, eta);
  REFLECTION_ARRAYS.GAM(k, n) = eta;
  REFLECTION_ARRAYS.REFS(k, 1, n) = hh;
  float f = Structure_Factor(r, k, n);
  if (!Corrected_Term_Of_Kind(PROFILE_SERVICES.Pref_Orient_TOF, r, k, n, f)) return;
  const float a = f;
  // Position entries: -F dT/dq for the kinds whose shapes take x - T, +F dT/dq for kind 7.
  const float sg = npr == 7 ? 1.0f : -1.0f;
  Add_Slot(p, 3, n, a * d4);
  Add_Slot(p, ps::GauSiz, n, a * d4);
  Add_Slot(p, 4, n, a * d2);
  Add_Slot(p, 5, n, a);
  // Sig-Q widens every kind, the two-channel one too. Slot 16 (G-Str) enters
  // no width: an entry would make it a second scale factor of the fit.
  Add_Slot(p, 15, n, a / d2);
  for (int32_t j = 0; j < 15; ++j) Add_Slot(p, ps::Strain1 + j, n, a * d * ds[static_cast<size_t>(j)]);
  Add_Slot(p, ps::LorStr, n, a * d);
  Add_Slot(p, 46, n, a * d2);
  Add_Slot(p, 47, n, a * d);
  Add_Slot(p, 49, n, a * d);
  Add_Slot(p, 48, n, a);
  for (int32_t j = 0; j < 9; ++j) Add_Slot(p, ps::Size1 + j, n, a * d2 * dz[static_cast<size_t>(j)]);
  // The hkl shift is part of the peak time of kinds 7, 9 and 13 (not of the
  // two-channel kind), and its entries take the sign of the other position
  // entries: the shapes of 9 and 13 return their slope in x - T.
  if (npr != 10) Add_Shift_Model_Entries(p, n, sg * a, dt);
  if (icod > 0) {
    const std::array<float, 5> e{a, a, sg * a, a * d2, a * d2};
    for (int32_t j = 0; j < 5; ++j) Add_Slot(p, icod + j, n, e[static_cast<size_t>(j)]);
  }
  switch (npr) {
    case 9:
    case 7:
      Add_Pattern(1, n, sg * a);
      Add_Pattern(2, n, sg * a * d);
      Add_Pattern(3, n, sg * a * d2);
      Add_Pattern(4, n, sg * a / d);
      break;
    case 13:
      Add_Pattern(1, n, -a);
      Add_Pattern(2, n, -a * d);
      Add_Pattern(3, n, -a * d2);
      break;
    case 10: {
      Add_Pattern(1, n, -a * w);
      Add_Pattern(2, n, -a * w * d);
      Add_Pattern(4, n, -a * (1.0f - w));
      Add_Pattern(5, n, -a * (1.0f - w) * d);
      Add_Pattern(6, n, a * (1.0f - w) / d);
      // x-cross and Width move the channel weight w, and w moves the peak
      // time and both the rise and decay constants: the entries hold F dw/dp,
      // the point routine's class the share of all three.
      const float dw_du = 0.5f * zorl::Erfc_Derivative(u);
      Add_Pattern(7, n, a * tc.width * dw_du);
      Add_Pattern(8, n, a * (tc.xcross - 1.0f / d) * dw_du);
      break;
    }
    default:
      break;
  }
  const float gpos = -sg * a * d * d * d / 2.0f * dtdd;
  Add_Cell_Entries(r, k, n, gpos);
  switch (npr) {
    case 9:
      Add_Slot(p, 14, n, a);
      Add_Slot(p, 36, n, a / d);
      if (!Shift_Model_Reads_Shift1(PHASE_SETTINGS.ModS(p))) Add_Slot(p, 38, n, a / std::sqrt(d));
      Add_Slot(p, 35, n, a);
      Add_Slot(p, 37, n, a / d4);
      Add_Slot(p, 39, n, a / d2);
      break;
    case 13:
      Add_Slot(p, 14, n, -alpha * alpha * a);
      Add_Slot(p, 36, n, -lambda * alpha * alpha * a);
      Add_Slot(p, 35, n, -beta * beta * a);
      Add_Slot(p, 37, n, a);  // Kappa
      break;
    case 10: {
      const float a2 = alpha * alpha * a, b2 = beta * beta * a;
      Add_Slot(p, 14, n, -a2 * w);
      Add_Slot(p, 36, n, -a2 * w * d);
      Add_Slot(p, 60, n, -a2 * (1.0f - w));
      Add_Slot(p, 62, n, a2 * (1.0f - w) / d);
      Add_Slot(p, 35, n, -b2 * w);
      Add_Slot(p, 37, n, -b2 * w * d);
      Add_Slot(p, 61, n, -b2 * (1.0f - w));
      Add_Slot(p, 63, n, b2 * (1.0f - w) / d);
      break;
    }
    default:
      break;
  }
  Store_Deriv(r.slot);
}

}  // namespace brovenix
