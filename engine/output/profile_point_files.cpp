// Two files of profile points: the contribution of one phase to the
// calculated profile, point by point (<code><n><s>.sub), and the
// calculated-profile file (.spr) that records, at selected points, the
// observed, calculated and background values and the contribution of each
// reflection of the pattern's profile-matching phase, which the control-file
// reader takes back for Ipr = -2.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/math/zorl_math_general.h"
#include "crystlib/numerics/zorl_tof_profiles.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "engine/input/reflection_generation.h"
#include "engine/output/output_driver.h"
#include "engine/profiles/background_point.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/profiles/profile_shapes.h"
#include "engine/profiles/tch_widths.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

namespace ps = profile_slot;
// Dividing an angle in degrees by this gives radians, so std::tan(0.5f * pos / Rad) is the tangent
// of half the scattering angle.
constexpr float Rad = zorl::Degrees_Per_Radian_F;
// Slots of a phase's profile parameters named here beside profile_slot.
constexpr int32_t Etar0_Slot = 49, Xr_Slot = 50;
// The sixth time-of-flight shape parameter (beta1, Kappa of kind 13).
constexpr int32_t Tof_Beta1_Slot = 37;
// WRITE_PHASE_CONTRIBUTION asks OPEN_JOB_FILES for this action and then writes to and closes this
// unit, so the two numbers must change together.
constexpr int32_t Sub_File_Action = 19, Sub_File_Unit = 23;
constexpr int32_t Irf_Zero_Slot = Irf_Zero_i;

PATTERN_SETTINGS_Type& S() { return PATTERN_SETTINGS; }
PHASE_SETTINGS_Type& PH() { return PHASE_SETTINGS; }
float phase_par(int32_t n, int32_t slot, int32_t p) { return PHASE_PATTERN_PARAMETERS.PHASE_PAR(n, slot, p); }

int32_t phase_of(int32_t word) {
  int32_t h = 0, k = 0, l = 0, code = 0, phase = 0;
  Unpack_Irefs(word, h, k, l, code, phase);
  return phase;
}
int32_t code_of(int32_t word) {
  int32_t h = 0, k = 0, l = 0, code = 0, phase = 0;
  Unpack_Irefs(word, h, k, l, code, phase);
  return code;
}

// First and last reflection of point i (0 when the point has none).
void point_reflections(int32_t i, int32_t p, int64_t& first, int64_t& last) {
  // KR holds both indices in one number, last * v + first. With v = 1000, the value 15012 gives
  // first = 12 and last = 15. A value equal to v would decode to first 0 and last 1, and is taken
  // as an empty point. The test on v also keeps the modulo from dividing by zero.
  const int64_t v = RUN_ARRAYS.MaxREFLX, w = POINT_ARRAYS.KR(i, p);
  first = last = 0;
  if (v <= 0 || w == v) return;
  first = w % v;
  last = (w / v) % v;
}

// The asymmetry factor of a reflection at P with offset u and width h.
float asymmetry(int32_t p, int32_t n, float pos, float u, float h, float t2) {
  const float t = std::tan(0.5f * pos / Rad);
  float fa = 0.0f, fb = 0.0f;
  // The two derivative terms depend on the offset in units of the width, so h must not be zero.
  GAUSS_DERIV_TERMS(u / h, fa, fb);
  // Asy1 and Asy2 are divided by tan(theta), Asy3 and Asy4 by t2, which both callers supply as
  // tan(2 theta).
  float a = 1.0f - (phase_par(n, ps::Asy1, p) * fa + phase_par(n, ps::Asy2, p) * fb) / t -
            (phase_par(n, ps::Asy3, p) * fa + phase_par(n, ps::Asy4, p) * fb) / t2;
  // A strong asymmetry can drive the factor to zero or below on one flank. The floor keeps the
  // reflection's term from changing sign: -0.2 becomes 0.0001.
  return a <= 0.0f ? 1.0e-4f : a;
}

// ---- per-phase contribution

// The term of reflection l of phase n at point i (0 out of range).
float contribution_term(int32_t p, int32_t n, int32_t l, float x, bool magnetic) {
  // The magnetic factors lie in the last MaxREFLX places of BK. With MaxPOINT = 10000 and MaxREFLX
  // = 1000, reflection 1 is read from place 9001 and reflection 1000 from place 10000.
  const float f2 = magnetic ? POINT_ARRAYS.BK(RUN_ARRAYS.MaxPOINT - RUN_ARRAYS.MaxREFLX + l, p) : REFLECTION_ARRAYS.FF(l, p);
  return Reflection_Profile_Term(p, n, l, x) * f2;
}

}  // namespace

// Gives scale x intensity factor x shape x asymmetry x correction, without the structure factor,
// which contribution_term multiplies in. The shape inputs go into PROFILE_STATE and SHAPE_ETA
// first, because PROFILE_VALUE gets just the pattern, the kind, the squared offset and the
// position as arguments. Each call overwrites that shared state.
float Reflection_Profile_Term(int32_t p, int32_t n, int32_t l, float x) {
  const auto& s = S();
  const auto& R = REFLECTION_ARRAYS;
  auto& st = PROFILE_STATE;
  const int32_t npr = PHASE_PATTERN_PARAMETERS.Npr(n, p), uni = s.Uni(p);
  st.POS_POINT = x;
  st.PHASE_NO = n;
  const float h = R.REFS(l, 1, p), pos = R.REFS(l, 2, p);
  st.FWHM = h;
  // Asymmetry applies up to and including the limit angle. Time-of-flight patterns switch it off
  // again below.
  bool asym = pos <= s.AsyLim(p);
  const float tt = std::tan(0.5f * pos / Rad);
  float hr = h;
  switch (npr) {
    case 4:
      SHAPE_ETA(p, n) = phase_par(n, ps::Shape1, p);
      st.TRIPLE_OFFSET = phase_par(n, ps::S_L, p) * Rad * tt;
      st.TRIPLE_W1 = phase_par(n, ps::X, p);
      st.TRIPLE_W2 = phase_par(n, ps::D_L, p) * tt + phase_par(n, ps::Y, p);
      break;
    case 5: SHAPE_ETA(p, n) = phase_par(n, ps::Shape1, p) + phase_par(n, ps::X, p) * pos; break;
    case 6:
      // The powers of 100 / pos keep the coefficients on one scale: at pos = 50 the X term is
      // multiplied by 2 and the Y term by 4, at pos = 100 both by 1.
      SHAPE_ETA(p, n) = phase_par(n, ps::Shape1, p) + 100.0f * phase_par(n, ps::X, p) / pos +
                        10000.0f * phase_par(n, ps::Y, p) / (pos * pos);
      PEARSON7_NORM(p);
      break;
    case 7:
    case 12:
      // Kind 7 on a time-of-flight pattern takes its width and mixing ready-made from the
      // reflection, with no exponential rise or decay. Otherwise the phase's S_L and D_L are
      // increased by the reflection's own SL_I and DL_I.
      if (npr == 7 && uni == 1) {
        SHAPE_ETA(p, n) = R.GAM(l, p);
        st.TOF_ALPHA = st.TOF_BETA = 0.0f;
        st.TOF_FWHM = h;
        st.TOF_ETA = R.GAM(l, p);
        st.TOF_KAPPA = 0.0f;
      } else {
        st.SL_CUR = phase_par(n, ps::S_L, p) + R.SL_I(l, p);
        st.DL_CUR = phase_par(n, ps::D_L, p) + R.DL_I(l, p);
        if (npr == 12) SHAPE_ETA(p, n) = phase_par(n, ps::Shape1, p) + phase_par(n, ps::X, p) * pos;
      }
      break;
    case 9:
    case 10:
    case 13:
      st.TOF_ALPHA = R.REFS(l, 5, p);
      st.TOF_BETA = R.REFS(l, 6, p);
      st.TOF_FWHM = h;
      st.TOF_ETA = R.GAM(l, p);
      st.TOF_KAPPA = Tof_Term(n, Tof_Beta1_Slot, p);
      break;
    case 11:
      // The split shape has a mixing parameter and a width for each side of the peak. HALFL
      // supplies the right-hand width, which also enters the range test below.
      SHAPE_ETA(p, n) = phase_par(n, ps::Shape1, p) + phase_par(n, ps::X, p) * pos;
      SHAPE_ETA_R(p, n) = phase_par(n, Etar0_Slot, p) + phase_par(n, Xr_Slot, p) * pos;
      hr = R.HALFL(l, p);
      st.FWHM_R = hr;
      break;
    default: break;
  }
  if (uni == 1) {
    // Slot 4 of REFS is used as the d-spacing when Uni is 1 and inverted when Uni is 2. With other
    // values of Uni, TOF_DSPACING keeps what it held before.
    st.TOF_DSPACING = R.REFS(l, 4, p);
    asym = false;
  } else if (uni == 2) {
    st.TOF_DSPACING = 1.0f / R.REFS(l, 4, p);
  }
  // The tabulated position is shifted by the pattern's corrections before the offset is taken, so
  // u is measured from where the peak really appears.
  const float xc = Corrected_Peak_Position(p, n, pos, R.REFS(l, 4, p), Phase_Contribution_Terms);
  st.POS_PEAK = xc;
  const float u = x - xc;
  st.DELTA = u;
  st.ASYM_ON = asym;
  // Points above the peak of a split profile are measured in right-hand widths. With h = 0.1, hr =
  // 0.2 and u = 0.3, q is 2.25, not 9.
  const float w = npr == 11 && u > 0.0f ? hr : h;
  const float q = u * u / (w * w);
  // Wdt is the reach of a peak in widths, compared in squares to avoid a root. With Wdt = 8 and a
  // width of 0.1, points more than 0.8 from the peak get nothing.
  if (q > s.Wdt(p) * s.Wdt(p)) return 0.0f;
  float a = 1.0f;
  if (asym) {
    const float t2 = std::abs(pos - 90.0f) < 1.0e-5f ? 1.0e37f : std::tan(pos / Rad);
    a = asymmetry(p, n, pos, u, h, t2);
  }
  const float omega = PROFILE_VALUE(p, npr, q, xc);
  return phase_par(n, 1, p) * R.REFS(l, 3, p) * omega * a * R.CORR(l, p);
}

namespace {

// ---- calculated-profile file

// The corrected position of reflection m of phase g for the point list.
float listed_position(int32_t p, int32_t g, int32_t m) {
  // The point selection, the printed positions and the angle terms all use this position, so they
  // agree with each other. It applies Profile_Points_Terms, whereas Reflection_Profile_Term
  // applies Phase_Contribution_Terms.
  const auto& R = REFLECTION_ARRAYS;
  return Corrected_Peak_Position(p, g, R.REFS(m, 2, p), R.REFS(m, 4, p), Profile_Points_Terms);
}

bool excluded(int32_t p, float x) {
  // At most 30 regions are examined. Both limits belong to the region: 20 to 21 excludes 20.0 and
  // 21.0 themselves.
  for (int32_t r = 1; r <= std::min(S().Nex(p), 30); ++r)
    if (S().LowT(r, p) <= x && x <= S().HighT(r, p)) return true;
  return false;
}

}  // namespace

// Returns the term and also stores it in c. Unlike Reflection_Profile_Term it leaves out the phase
// scale and applies no range cut. WRITE_PROFILE_POINTS brings in the scale and FF when it sums the
// terms.
float PROFILE_POINT_TERM_ANGLE(int32_t i, int32_t m, int32_t p, float& c) {
  const auto& s = S();
  const auto& R = REFLECTION_ARRAYS;
  auto& st = PROFILE_STATE;
  const int32_t g = phase_of(R.IREFS(m, p));
  const float x = POINT_ARRAYS.TXV(i, p);
  st.POS_POINT = x;
  st.PHASE_NO = g;
  const float pos = R.REFS(m, 2, p), h = R.REFS(m, 1, p);
  st.ASYM_ON = pos <= s.AsyLim(p);
  st.FWHM = h;
  const float xc = listed_position(p, g, m);
  st.POS_PEAK = xc;
  const float u = x - xc;
  st.DELTA = u;
  // The mixing comes from the value stored with the reflection, whatever the profile kind, rather
  // than being rebuilt from the phase parameters.
  SHAPE_ETA(p, g) = R.GAM(m, p);
  st.SL_CUR = phase_par(g, ps::S_L, p) + R.SL_I(m, p);
  st.DL_CUR = phase_par(g, ps::D_L, p) + R.DL_I(m, p);
  float a = 1.0f;
  if (st.ASYM_ON) {
    // t is tan(theta), and doubling its arctangent gives 2 theta in radians, hence tan(2 theta)
    // for the asymmetry.
    const float t = zorl::Sin_Deg(0.5f * pos) / zorl::Cos_Deg(0.5f * pos);
    a = asymmetry(p, g, pos, u, h, std::tan(2.0f * std::atan(t)));
  }
  const float omega = PROFILE_VALUE(p, PHASE_PATTERN_PARAMETERS.Npr(g, p), u * u / (h * h), xc);
  c = omega * a * R.REFS(m, 3, p) * R.CORR(m, p);
  return c;
}

float PROFILE_POINT_TERM_TOF(int32_t i, int32_t m, int32_t p, float& c) {
  const auto& s = S();
  const auto& R = REFLECTION_ARRAYS;
  const int32_t g = phase_of(R.IREFS(m, p));
  const float x = POINT_ARRAYS.TXV(i, p), d = R.REFS(m, 4, p), pos = R.REFS(m, 2, p);
  const float z = s.PATTERN_PARAMS(1, p), zero_i = s.IRF_PARAMS(Irf_Zero_Slot, p);
  // This switch is a global of the profile library, so it must be set for each reflection before
  // the shape functions run. It stays as the last reflection left it.
  zorl::Lorentzian_Part_On = R.HALFL(m, p) > 0.001f;
  const float alpha = R.REFS(m, 5, p), beta = R.REFS(m, 6, p), h = R.REFS(m, 1, p), eta = R.GAM(m, p);
  float omega = 0.0f;
  // The kinds differ in what still has to be added to pos. Kind 10 uses it as it is; kind 9 adds
  // the two zeros and the d squared term; kind 14 also adds the 1/d term. With pos = 10000, zeros
  // 5 and 0, Dtt2 = 2 and d = 1.5, the kind 9 peak lies at 10009.5.
  switch (PHASE_PATTERN_PARAMETERS.Npr(g, p)) {
    case 10: zorl::Back_To_Back_Pseudo_Voigt(x - pos, alpha, beta, h, eta, omega); break;
    case 9: zorl::Back_To_Back_Pseudo_Voigt(x - z - zero_i - pos - s.EFFECTIVE_DTT(2, p) * d * d, alpha, beta, h, eta, omega); break;
    case 14:
      zorl::Back_To_Back_Pseudo_Voigt(x - z - zero_i - pos - s.EFFECTIVE_DTT(2, p) * d * d - s.EFFECTIVE_DTT(3, p) / d,
                                      alpha, beta, h, eta, omega);
      break;
    case 13:
      zorl::Ikeda_Carpenter_Pseudo_Voigt(x - z - zero_i - pos - s.EFFECTIVE_DTT(2, p) * d * d, d, alpha, beta, h, eta,
                                         Tof_Term(g, Tof_Beta1_Slot, p), s.TOF_2THETA(p), omega);
      break;
    // Other kinds have no time-of-flight shape here: no contribution.
    default: break;
  }
  c = omega * R.CORR(m, p) * R.REFS(m, 3, p);
  return c;
}

// Computes the whole curve first and then writes it in one of three layouts: integers for a
// constant step, or position and value pairs for angles or times of flight.
void WRITE_PHASE_CONTRIBUTION(int32_t p, int32_t n, int32_t mag) {
  const auto& s = S();
  auto& P = POINT_ARRAYS;
  OPEN_JOB_FILES(Sub_File_Action, p, n);
  Stop_On_Open_Error();
  const int32_t u = Sub_File_Unit;
  const float z = s.PATTERN_PARAMS(1, p);
  const std::string name = rt::fit(PH().PHASE_NAME(n), 30);
  // A constant-step file carries no positions, so its first line gives the start, step and end
  // from which they follow. The zero shift is removed from both limits.
  if (s.CONSTANT_STEP(p) == 1)
    rt::write(u, "(F10.4,F10.6,F10.4,A,I3,1X,A30)", s.Thmin(p) - z, s.Step(p), s.Thmax(p) - z, "   ! Phase No: ", n, name);
  else
    rt::write(u, "(A,I3,1X,A30)", "! Phase No.: ", n, name);
  WRITE_MESSAGE_VALUES(" Contribution to Yi for phase: ", n, 0.0f, 1);
  // The lowest bit of mag selects the magnetic factors: 1 and 3 do, 0 and 2 do not.
  const bool magnetic = (mag & 1) != 0;
  const int32_t npts = s.NPTS(p);
  std::vector<float> w(static_cast<size_t>(std::max(npts, 0)));
  for (int32_t i = 1; i <= npts; ++i) {
    const float x = P.TXV(i, p);
    PROFILE_STATE.POS_POINT = x;
    int64_t first = 0, last = 0;
    point_reflections(i, p, first, last);
    float c = 0.0f;
    if (first > 0 && last > 0 && last >= first)
      for (int64_t l = first; l <= last; ++l)
        if (phase_of(REFLECTION_ARRAYS.IREFS(static_cast<int32_t>(l), p)) == n)
          c += contribution_term(p, n, static_cast<int32_t>(l), x, magnetic);
    // VAR is overwritten with the bare contribution, so its former values are gone after this
    // call. w holds what is printed, with the background added unless Ipr is 2.
    P.VAR(i, p) = c;
    w[static_cast<size_t>(i - 1)] = s.Ipr(p) == 2 ? c : BKG_AT_POINT(i, p) + c;
  }
  if (s.CONSTANT_STEP(p) == 1) {
    for (int32_t i0 = 0; i0 < npts; i0 += 10) {
      std::string line;
      for (int32_t i = i0; i < std::min(npts, i0 + 10); ++i) {
        // The limit lies just below the largest 32-bit integer, so the conversion cannot overflow.
        // NaN fails the comparison too and prints as asterisks.
        const float v = w[static_cast<size_t>(i)];
        // nint of a value beyond the integers shows as asterisks, as the field does.
        line += std::abs(v) < 2.0e9f ? rt::write_string("(I8)", static_cast<int32_t>(std::lround(v))) : "********";
      }
      rt::write(u, "(A)", line);
    }
  } else if (s.Uni(p) == 0) {
    for (int32_t i = 1; i <= npts; ++i) {
      const float x = P.TXV(i, p);
      // The cosine shift follows 2 theta or theta, depending on the displacement setting. With
      // zero 0.02, SyCos 0.01, SySin 0 and x = 60, the theta form subtracts 0.02866 and prints
      // 59.97134.
      const float c = s.PERP_PAR_DISPLACEMENT(p) ? zorl::Cos_Deg(x) : zorl::Cos_Deg(0.5f * x);
      rt::write(u, "(F14.6,F14.4)", x - (z + s.PATTERN_PARAMS(2, p) * c + s.PATTERN_PARAMS(3, p) * zorl::Sin_Deg(x)),
                w[static_cast<size_t>(i - 1)]);
    }
  } else if (s.Uni(p) == 1) {
    for (int32_t i = 1; i <= npts; ++i) rt::write(u, "(F14.6,F14.4)", P.TXV(i, p) - z, w[static_cast<size_t>(i - 1)]);
  }
  rt::close(u);
}

// Works in two passes: the first numbers the reflections of the phases with Jbt = 2 and collects
// the points nearest their positions, the second writes a line and the reflection terms for each
// listed point.
void WRITE_PROFILE_POINTS(int32_t p, int32_t npts, bool all_points) {
  const auto& s = S();
  const auto& R = REFLECTION_ARRAYS;
  const auto& P = POINT_ARRAYS;
  const int32_t uni = s.Uni(p);
  // The file: the pattern's .spr name, ".spr" added when it has no extension.
  std::string name = rt::trim(JOB_NAMES.PRF_FILE(p));
  if (name.empty()) name = rt::trim(JOB_NAMES.CODFIL);
  if (Extension_Dot(name) == 0) name += ".spr";
  int32_t u = 0;
  zorl::Get_Free_Unit(u);
  rt::open(u, rt::Open{.file = name, .status = rt::Status::Replace, .position = rt::Position::Rewind,
                       .action = rt::Action::Write});

  int32_t nr = 0;
  for (int32_t q = 1; q <= Max_Phases; ++q) nr += PHASE_PATTERN_PARAMETERS.NREF_PHASE(q, p);
  // The cap keeps the loops over nr inside the reflection arrays.
  nr = std::min(nr, RUN_ARRAYS.MaxREFLX);
  std::vector<int32_t> ordinal(static_cast<size_t>(nr) + 1, 0);
  std::vector<int32_t> list;
  int32_t g = 0;
  for (int32_t h = 1; h <= RUN_ARRAYS.Nph; ++h) {
    if (PH().Jbt(h) != 2) continue;
    // g ends as the last phase with Jbt = 2, or 0 when there is none. The writing pass uses the
    // reflections of g.
    g = h;
    int32_t counter = 0;
    for (int32_t m = 1; m <= nr; ++m) {
      if (phase_of(R.IREFS(m, p)) != h || code_of(R.IREFS(m, p)) != 1) continue;
      // The number is given before the range test, so reflections beyond Thmax or in an excluded
      // region still count and later numbers do not shift.
      ordinal[static_cast<size_t>(m)] = ++counter;
      const float xc = listed_position(p, h, m);
      if (xc > s.Thmax(p) || excluded(p, xc)) continue;
      int32_t b = 0;
      if (s.CONSTANT_STEP(p) == 1) {
        // Adds 1 because points count from 1, and 0.5 so that truncation rounds to the nearest
        // point. With Thmin = 10, step 0.02 and xc = 10.045, v is 3.75 and point 3 is taken.
        const float v = (xc - s.Thmin(p)) / s.Step(p) + 1.5f;
        // Clamping comes before the cast because converting an out-of-range float to an integer is
        // undefined. A non-finite value becomes point 0, which the writing loop skips.
        b = std::isfinite(v) ? static_cast<int32_t>(std::clamp(v, -2.0e9f, 2.0e9f)) : 0;
      } else if (npts >= 1) {
        b = zorl::Locate_In_Table(zorl::Vector_View<const float>(&P.TXV(1, p), npts), npts, xc);
      }
      // The ordinals are needed in both modes, the collected list in just one, so the loop cannot
      // be skipped as a whole.
      if (all_points) continue;
      bool present = false;
      // The backward search stops at the first smaller entry, which relies on the list rising. For
      // 3, 7, 9 and b = 7 it looks at 9 and 7 and finds the duplicate.
      for (auto e = list.rbegin(); e != list.rend() && *e >= b; ++e)
        if (*e == b) present = true;
      if (!present) list.push_back(b);
    }
  }
  if (all_points) {
    list.clear();
    for (int32_t i = 1; i <= npts; ++i) list.push_back(i);
  }
  const int32_t length = static_cast<int32_t>(list.size());
  int32_t neff = 0;
  if (all_points) {
    for (int32_t i = 1; i <= npts; ++i) {
      const int64_t v = RUN_ARRAYS.MaxREFLX;
      if (v > 0) neff = std::max<int32_t>(neff, static_cast<int32_t>((P.KR(i, p) / v) % v));
    }
  } else if (length >= 2) {
    int64_t first = 0, last = 0;
    // This is the second-to-last entry, the last one the writing loop reaches.
    const int32_t i = list[static_cast<size_t>(length - 2)];
    if (i >= 1 && i <= npts) point_reflections(i, p, first, last);
    neff = static_cast<int32_t>(last);
  }
  const int32_t npoi = length - 1;
  const float z = s.PATTERN_PARAMS(1, p);
  if (uni == 0) {
    rt::write(u, "(A)", "! Npoi  Neff x-unit        zero     SyCos     SySin");
    rt::write(u, "(3I6,3F12.5)", npoi, neff, 0, z, s.PATTERN_PARAMS(2, p), s.PATTERN_PARAMS(3, p));
  } else {
    rt::write(u, "(A)", "! Npoi  Neff x-unit        zero      Dtt1      Dtt2    dtt_1overd");
    rt::write(u, "(3I6,4F12.5)", npoi, neff, uni, z, s.EFFECTIVE_DTT(1, p), s.EFFECTIVE_DTT(2, p),
              s.EFFECTIVE_DTT(3, p));
  }
  if (uni == 0 || uni == 1) {
    rt::write(u, "(A,A)", "!    N   (i)  NRef1  NRef2   yobs(i)   sigma2(i)     ycal(i)    backg(i)      ",
              uni == 0 ? "2theta     2theta1     2theta2" : "   TOF        TOF1        TOF2");
    rt::write(u, "(A)", "!            jLPC_x_Omega(i)(Nref1:Nref2)   ->       Blocks of eight contributions");
    // In this case the first value column receives the scaled sum of the terms plus background,
    // and the third receives Y instead of YC.
    const bool summed = RUN_ARRAYS.Nph > 1 || (g >= 1 && (PH().Jvi(g) == -13 || PH().Jvi(g) == -10));
    const float scale = g >= 1 ? phase_par(g, 1, p) : 0.0f;
    int32_t nref1 = 0;
    std::vector<float> terms;
    for (int32_t k = 1; k <= length - 1; ++k) {
      const int32_t i = list[static_cast<size_t>(k - 1)];
      if (i < 1 || i > npts) continue;
      int64_t first = 0, last = 0;
      point_reflections(i, p, first, last);
      if (first <= 0 || last <= 0) continue;
      const float b = BKG_AT_POINT(i, p);
      terms.clear();
      float sum = 0.0f, pos1 = 0.0f, pos2 = 0.0f;
      // The bound nr protects ordinal, which has entries 0 to nr.
      for (int64_t m64 = first; m64 <= last && m64 <= nr; ++m64) {
        const int32_t m = static_cast<int32_t>(m64);
        if (phase_of(R.IREFS(m, p)) != g || (uni == 0 && code_of(R.IREFS(m, p)) != 1)) continue;
        if (terms.empty()) {
          nref1 = ordinal[static_cast<size_t>(m)];
          pos1 = listed_position(p, g, m);
        }
        pos2 = listed_position(p, g, m);
        float c = 0.0f;
        if (uni == 0)
          PROFILE_POINT_TERM_ANGLE(i, m, p, c);
        else
          PROFILE_POINT_TERM_TOF(i, m, p, c);
        terms.push_back(c);
        // The scale and FF enter the sum alone; the terms written to the file stay free of both.
        sum += scale * c * R.FF(m, p);
      }
      const int32_t j = static_cast<int32_t>(terms.size());
      // Counted reflections are taken to have consecutive numbers: nref1 = 5 with three terms
      // gives 7. With no terms nref1 keeps its previous value and nref2 is one less, an empty
      // range.
      const int32_t nref2 = nref1 + j - 1;
      // The last two fields: the positions of the first and last reflection
      // counted at the point (0 when none was counted).
      if (summed)
        rt::write(u, "(4I6,7F12.3)", k, i, nref1, nref2, sum + b, P.VAR(i, p), P.Y(i, p), b, P.TXV(i, p), pos1, pos2);
      else
        rt::write(u, "(4I6,7F12.3)", k, i, nref1, nref2, P.Y(i, p), P.VAR(i, p), P.YC(i, p), b, P.TXV(i, p), pos1,
                  pos2);
      // Nineteen terms give lines of 8, 8 and 3. The 24 blanks match the four I6 fields of the
      // line above, so the terms start under the first value column.
      for (size_t c0 = 0; c0 < terms.size(); c0 += 8) {
        std::string line(24, ' ');
        for (size_t c = c0; c < std::min(terms.size(), c0 + 8); ++c) line += rt::write_string("(F12.4)", terms[c]);
        rt::write(u, "(A)", line);
      }
    }
  }
  rt::close(u);
}

}  // namespace brovenix
