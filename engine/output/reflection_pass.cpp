// The pass over the reflections of one phase in one refined pattern: the
// observed integrated intensity of each reflection (the observed profile
// shared among the reflections in proportion to their calculated
// contributions), the Bragg R sums, the records of the reflection-list files
// (<code><s>.hkl, the per-phase file of a profile-matching phase, <code>.sav)
// and the reflection table of the listing. Single precision, list order.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/math/zorl_math_general.h"
#include "engine/input/reflection_generation.h"
#include "engine/output/output_driver.h"
#include "engine/profiles/background_point.h"
#include "engine/profiles/profile_shapes.h"
#include "engine/profiles/tch_widths.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/nuclear_structure_factor.h"
#include "engine/structure_factors/superspace_structure_factor.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

namespace ps = profile_slot;
// 57.2958, not 180/pi in single precision (57.29578f): the peak-position
// formulas convert the angle with this shorter value, and the positions
// written here must be those the cycles computed.
constexpr float Rad = 57.2958f;
// These are fixed slot numbers of PHASE_PAR, used where profile_slot is not: the first two give
// the right-hand mixing value in position, the third the cosine displacement term of the phase in
// Corrected_Peak_Position.
constexpr int32_t Etar0_Slot = 49, Xr_Slot = 50, SyCos_ph_Slot = 96;

PATTERN_SETTINGS_Type& S() { return PATTERN_SETTINGS; }
PHASE_SETTINGS_Type& PH() { return PHASE_SETTINGS; }
PHASE_PATTERN_PARAMETERS_Type& PP() { return PHASE_PATTERN_PARAMETERS; }
float phase_par(int32_t n, int32_t slot, int32_t p) { return PP().PHASE_PAR(n, slot, p); }

bool data_pattern(int32_t p) { return std::abs(S().Job(p)) < 2 || S().Job(p) == 4; }

// The quantities of one reflection that the files and the listing print.
struct Reflection {
  // code and phase come packed in IREFS. Only code 1 reaches the Fourier and profile-matching
  // files, and code 2 is listed in the table only at the higher listing level.
  int32_t j = 0, h = 0, k = 0, l = 0, code = 0, ivk = 0, mult = 0;
  float hr = 0, kr = 0, lr = 0;
  float pos = 0, fwhm = 0, dhkl = 0, stl = 0, qhkl = 0, xc = 0;
  float f2 = 0, fmod = 0, i0 = 0;
  // ratio is sqrt(Icalc/Iobs), so an observed amplitude is the calculated one divided by it. It
  // starts at 1 and is never set to 0, because later steps divide by it.
  float icalc = 0, icalc_mag = 0, iobs = 0, sigma_i = 0, diff = 0, ratio = 1;
  float fobs = 0, fcalc = 0, sigma_f = 0, sigma_f2 = 0, ipm = 0, sigma_pm = 0;
  float hw_r = 0, eta_r = 0;  // right-hand FWHM and mixing value of the split profile
  float cn = 0;                // relative deviation factor of the Fourier records
  // A reflection of a superspace phase: the 3 + d indices of its list entry,
  // its contribution code im and its harmonic row iq.
  int32_t d = 0, im = 0, iq = 0;
  // Room for three additional indices. Only the first 3 + d places are filled; the rest stay 0.
  std::array<int32_t, 6> ss{};
};

// The superspace entry of reflection r (IHKL of the phase's list): indices,
// codes and the real indices h + sum m_i k_i.
void superspace_entry(int32_t p, int32_t n, Reflection& r) {
  std::array<float, 3> h{};
  // r.d is 0 on entry and gets its value from this lookup, so the lookup has to come before the
  // loop that copies 3 + d indices.
  const zorl::SREFLECT_TYPE& e = SSG_Listed_Entry(p, r.j, n, r.d);
  SSG_Scattering_Vector(p, r.j, n, h);
  for (int32_t i = 1; i <= 3 + r.d; ++i) r.ss[static_cast<size_t>(i - 1)] = e.H(i);
  r.im = e.Mag_Kind;
  r.iq = e.Harmonic;
  // The integer h, k, l unpacked by the caller stay as they are; only the real indices are
  // replaced here.
  r.hr = h[0];
  r.kr = h[1];
  r.lr = h[2];
}

// Writes the 3 + d indices of r as the first items of format fmt.
template <typename... Rest>
void write_with_indices(int32_t u, const std::string& fmt, const Reflection& r, Rest... rest) {
  const auto& H = r.ss;
  // The number of arguments must match the index count the caller built into fmt. A d other than 1
  // or 2 writes six indices, so it needs a format starting with 6I4.
  if (r.d == 1) rt::write(u, fmt, H[0], H[1], H[2], H[3], rest...);
  else if (r.d == 2) rt::write(u, fmt, H[0], H[1], H[2], H[3], H[4], rest...);
  else rt::write(u, fmt, H[0], H[1], H[2], H[3], H[4], H[5], rest...);
}
// The same after the table's number c and code column.
template <typename... Rest>
void write_numbered_with_indices(int32_t u, const std::string& fmt, int32_t c, int32_t code, const Reflection& r,
                                 Rest... rest) {
  const auto& H = r.ss;
  if (r.d == 1) rt::write(u, fmt, c, code, H[0], H[1], H[2], H[3], rest...);
  else if (r.d == 2) rt::write(u, fmt, c, code, H[0], H[1], H[2], H[3], H[4], rest...);
  else rt::write(u, fmt, c, code, H[0], H[1], H[2], H[3], H[4], H[5], rest...);
}

// The index-column heads " M", " M N", " M N P" of d additional indices.
std::string extra_heads(int32_t d) {
  static const char* const extra[3] = {"   M", "   M   N", "   M   N   P"};
  // A d outside 1 to 3 gives an empty string, so the head then shows only H, K and L and the table
  // is not read out of bounds.
  return d >= 1 && d <= 3 ? extra[d - 1] : "";
}
std::string lower_extra_heads(int32_t d) {
  static const char* const extra[3] = {"   m", "   m   n", "   m   n   p"};
  return d >= 1 && d <= 3 ? extra[d - 1] : "";
}

// Running sums of one phase.
struct Sums {
  // The members are plain sums over the reflections that position accepts: intensities, absolute
  // differences of intensities and of amplitudes, and squared weighted differences. The R-factors
  // are formed from them once, at the end of Reflection_Pass.
  float iobs = 0, di = 0, df = 0, fobs = 0, chi = 0;
};

// Number of the pattern point at abscissa x. The result may lie outside 1 to NPTS, so callers must
// clamp it before they index the point arrays.
int32_t point_of(int32_t p, float x) {
  const auto& s = S();
  if (s.CONSTANT_STEP(p) == 1) {
    // The 1.5 is 1 for counting from one plus 0.5 so that truncation rounds to the nearest point.
    // With Thmin 10 and Step 0.02, x = 10.044 gives 2.2 + 1.5 = 3.7, hence point 3 at 10.04.
    const float v = (x - s.Thmin(p)) / s.Step(p) + 1.5f;
    // The clamp comes before the cast because converting a float outside the int32_t range is
    // undefined. A zero step or a NaN position gives 0 instead.
    return std::isfinite(v) ? static_cast<int32_t>(std::clamp(v, -2.0e9f, 2.0e9f)) : 0;
  }
  const int32_t npts = s.NPTS(p);
  if (npts < 1) return 0;
  // Without a constant step the index cannot be computed from x, so the stored abscissae are
  // searched.
  return zorl::Locate_In_Table(zorl::Vector_View<const float>(&POINT_ARRAYS.TXV(1, p), npts), npts, x);
}

// Both limits of a region belong to it. At most 30 regions are read, whatever Nex says.
bool excluded(int32_t p, float x) {
  const auto& s = S();
  for (int32_t r = 1; r <= std::min(s.Nex(p), 30); ++r)
    if (s.LowT(r, p) <= x && x <= s.HighT(r, p)) return true;
  return false;
}

// Corrected position and half-ranges; false when the reflection is skipped.
bool position(int32_t p, int32_t n, Reflection& r, float& left, float& right) {
  const auto& s = S();
  const int32_t npr = PP().Npr(n, p);
  // The window reaches Wdt widths to each side: a width of 0.1 and Wdt 4 give 0.4.
  // data_intensities turns these half-ranges into point numbers.
  left = right = r.fwhm * s.Wdt(p);
  // For Uni 1, except with shape 7, the window is widened by 5 Wdt, so even a very narrow peak
  // spans some abscissa range. The distance test in data_intensities still drops points beyond Wdt
  // widths.
  if (s.Uni(p) == 1 && npr != 7) left = right = s.Wdt(p) * (r.fwhm + 5.0f);
  if (npr == 11) {
    // For the split shape the right side has its own width and its own mixing value, linear in the
    // position. Storing SHAPE_ETA_R is a side effect that happens even when the reflection is then
    // skipped.
    r.hw_r = REFLECTION_ARRAYS.HALFL(r.j, p);
    right = s.Wdt(p) * r.hw_r;
    r.eta_r = phase_par(n, Etar0_Slot, p) + phase_par(n, Xr_Slot, p) * r.pos;
    SHAPE_ETA_R(p, n) = r.eta_r;
  }
  // xc is set before the range test, because corrected_position_of reads it for skipped
  // reflections too. r.j, r.fwhm, r.pos and r.dhkl must already be filled.
  r.xc = Corrected_Peak_Position(p, n, r.pos, r.dhkl, Reflection_List_Terms);
  // The test uses the corrected centre, not the listed position. Only the upper limit of the
  // pattern is checked here; a window reaching below the first point is cut in data_intensities.
  return !(r.xc > s.Thmax(p) || excluded(p, r.xc));
}

// The inputs of PROFILE_VALUE as the refinement sets them, and the shape
// values of the listing.
void profile_inputs(int32_t p, int32_t n, const Reflection& r) {
  // PROFILE_VALUE gets its widths and shape through shared state and not as arguments. This must
  // therefore run for the current reflection before the point loop, and the listing later reads
  // the same SHAPE_ETA, HwG and HwL.
  const auto& s = S();
  const auto& R = REFLECTION_ARRAYS;
  auto& st = PROFILE_STATE;
  auto& M = EXPUT_MOD;
  const int32_t npr = PP().Npr(n, p);
  st.PHASE_NO = n;
  st.FWHM = r.fwhm;
  st.FWHM_R = r.hw_r;
  if (npr == 12 || (npr == 7 && s.Uni(p) == 0)) {
    // The phase value and the reflection's own increment add up, so neither may be left out when
    // the asymmetry of a single reflection is wanted.
    st.SL_CUR = phase_par(n, ps::S_L, p) + R.SL_I(r.j, p);
    st.DL_CUR = phase_par(n, ps::D_L, p) + R.DL_I(r.j, p);
  }
  if (s.Uni(p) == 1) {
    st.TOF_ETA = R.GAM(r.j, p);
    // Shape 7 gets zeros for both exponentials, so values left by an earlier reflection or phase
    // cannot enter it.
    st.TOF_ALPHA = npr == 7 ? 0.0f : R.REFS(r.j, 5, p);
    st.TOF_BETA = npr == 7 ? 0.0f : R.REFS(r.j, 6, p);
  }
  if (npr == 4 && s.Uni(p) == 0 && data_pattern(p)) {
    // Tangent of half the angle: pos is in degrees, and Rad turns it into radians. For pos = 60 it
    // is tan(30 degrees) = 0.577.
    const float t = std::tan(0.5f * r.pos / Rad);
    st.TRIPLE_OFFSET = t * phase_par(n, ps::S_L, p) * zorl::Degrees_Per_Radian_F;
    st.TRIPLE_W1 = phase_par(n, ps::X, p);
    st.TRIPLE_W2 = t * phase_par(n, ps::D_L, p) + phase_par(n, ps::Y, p);
  }
  // The mixing value is linear in the position: Shape1 = 0.3 and X = 0.002 give 0.4 at pos = 50.
  if (npr == 5 || npr == 11 || npr == 12) SHAPE_ETA(p, n) = phase_par(n, ps::Shape1, p) + phase_par(n, ps::X, p) * r.pos;
  if (npr == 6) {
    // Here the shape value is a polynomial in the inverse position. At pos = 50 it is Shape1 + 2 X
    // + 4 Y, since 100/50 = 2 and 10000/2500 = 4.
    SHAPE_ETA(p, n) = phase_par(n, ps::Shape1, p) + 100.0f * phase_par(n, ps::X, p) / r.pos +
                      10000.0f * phase_par(n, ps::Y, p) / (r.pos * r.pos);
    // The norm gets only the pattern number, so the new shape value has to be stored before this
    // call.
    PEARSON7_NORM(p);
  }
  if (npr == 7 || npr == 9 || npr == 10) {
    M.HwG = R.HALFG(r.j, p);
    M.HwL = R.HALFL(r.j, p);
    SHAPE_ETA(p, n) = R.GAM(r.j, p);
  }
  // This replaces the HwG copied just above, so it has to stay after that block. A HALFG of 1
  // gives an HwG of about 2.355.
  if (s.Uni(p) == 1 && data_pattern(p)) M.HwG = std::sqrt(5.5451775f * R.HALFG(r.j, p));
}

// Intensities of a reflection of a data pattern, sums included.
void data_intensities(int32_t p, int32_t n, Reflection& r, float left, float right, Sums& sums) {
  const auto& s = S();
  const auto& R = REFLECTION_ARRAYS;
  const auto& P = POINT_ARRAYS;
  const int32_t npts = s.NPTS(p), npr = PP().Npr(n, p);
  // Slot 1 of the phase parameters is the scale factor. Together with refs3 and corr it converts
  // between F squared and intensity throughout this function.
  const float scale = phase_par(n, 1, p), refs3 = R.REFS(r.j, 3, p), corr = R.CORR(r.j, p);
  const int64_t max_reflx = RUN_ARRAYS.MaxREFLX;
  int32_t first = point_of(p, r.xc - left), last = point_of(p, r.xc + right);
  // first is held within 1 to NPTS, while last is only held from above. A window that ends before
  // the pattern leaves last below first, the loop does not run, and the floors after it take over.
  first = std::min(npts, std::max(first, 1));
  last = std::min(npts, last);
  // The limit is compared with the uncorrected position, and the choice holds for the whole
  // reflection, not point by point.
  const bool asym = r.pos <= s.AsyLim(p);
  const float wdt2 = s.Wdt(p) * s.Wdt(p);
  float sw = 0, sr = 0, sv = 0;
  for (int32_t i = first; i <= last; ++i) {
    const int64_t kr = P.KR(i, p);
    // Points whose KR holds 0 or the largest reflection number contribute to neither sum, so
    // calculated and observed intensity are cut in the same way.
    if (kr == 0 || kr == max_reflx) continue;
    const float u = P.TXV(i, p) - r.xc;
    // Right of the centre the split shape uses its right-hand width; all other shapes use one
    // width on both sides.
    const float hw = npr == 11 && u > 0.0f ? r.hw_r : r.fwhm;
    // x is the squared distance in units of the width and is therefore compared with Wdt squared.
    // A width of 0.1 and Wdt 4 keep the points within 0.4 of the centre. The test is needed
    // because the index range is rounded and sometimes widened.
    const float x = u * u / (hw * hw);
    if (x > wdt2) continue;
    // These three fields must be set before each call of PROFILE_VALUE, since the function is not
    // handed the signed distance or the point's abscissa.
    PROFILE_STATE.DELTA = u;
    PROFILE_STATE.POS_POINT = P.TXV(i, p);
    PROFILE_STATE.POS_PEAK = r.xc;
    float omega = PROFILE_VALUE(p, npr, x, r.xc);
    if (asym) {
      float fa = 0, fb = 0;
      GAUSS_DERIV_TERMS(u / hw, fa, fb);
      const float t = r.pos / Rad;
      // The first two asymmetry parameters are divided by the tangent of half the angle, the other
      // two by the tangent of the full angle. All four at 0 leave the factor at 1.
      float a = 1.0f - (fa * phase_par(n, ps::Asy1, p) + fb * phase_par(n, ps::Asy2, p)) / std::tan(0.5f * t) -
                (fa * phase_par(n, ps::Asy3, p) + fb * phase_par(n, ps::Asy4, p)) / std::tan(t);
      // Strong asymmetry can drive the factor to zero or below far from the centre. The floor
      // keeps it positive, so it cannot turn the sign of the profile.
      if (a <= 0.0f) a = 0.0001f;
      omega *= a;
    }
    // The last point has no next one: its width is that of the interval
    // before it (the next abscissa lies outside the pattern).
    const float dx = i < npts ? P.TXV(i + 1, p) - P.TXV(i, p) : (i > 1 ? P.TXV(i, p) - P.TXV(i - 1, p) : 0.0f);
    const float w = omega * dx;
    sw += w;
    const float b = BKG_AT_POINT(i, p);
    // The background is taken off both profiles, because only the net counts are shared among the
    // reflections.
    const float nc = P.YC(i, p) - b, no = P.Y(i, p) - b;
    float g = w;
    if (std::abs(nc) >= 1.0e-6f * s.Ymax(p)) {
      // The point's share of the net observed counts is the reflection's part of the net
      // calculated ones. With w = 0.2, a net calculated value of 50 and a net observed one of 60,
      // sw grows by 0.2 and sr by 0.2 * 60 / 50 = 0.24. g is the derivative of sr with respect to
      // the observed value, used below for the variance.
      g = w / nc;
      sr += w * no / nc;
    } else {
      // Where the net calculated profile is negligible against the pattern's maximum, the quotient
      // would blow up, so the division is left out for both sr and g.
      sr += w * no;
    }
    // A point left without weight (no positive variance after the variance
    // corrections) holds an infinite variance as its mark: it tells nothing
    // of the reflection's uncertainty and would make every sigma infinite.
    if (std::isfinite(P.VAR(i, p))) sv += g * g * P.VAR(i, p);
  }
  // The floor keeps the later quotients sr / c3 and c3 / sr finite when no point contributed.
  const float c3 = sw < 1.0e-8f ? 1.0e-8f : sw;
  // The scale factor's squared relative deviation enters only for
  // maximum-entropy patterns (abs(Fou) = 6), when the scale is refined.
  float beta = 0.0f;
  if (std::abs(s.Fou(p)) == 6) {
    const int32_t q = PP().PHASE_PAR_NUM(n, 1, p);
    const auto& X = REFINED_PARAMETER_ARRAYS;
    // A parameter number outside 1 to MaxPARAM has no entry in the refined arrays. beta then stays
    // 0, as it does for a zero value, which could not be divided by.
    if (q >= 1 && q <= RUN_ARRAYS.MaxPARAM && X.VALX(q) != 0.0f) beta = (X.SVALX(q) / X.VALX(q)) * (X.SVALX(q) / X.VALX(q));
  }
  // No observed intensity, or a negative one after background subtraction. The ratio becomes 1
  // because it is a divisor later, and sr gets a small positive floor.
  if (sr <= 1.0e-8f) {
    r.ratio = 1.0f;
    r.cn = std::sqrt(std::abs(sv));
    sr = 1.0e-8f;
  } else {
    // Continuing the numbers above, sw = 0.20 and sr = 0.24 give sqrt(0.20 / 0.24) = 0.913.
    // Dividing a calculated amplitude by it multiplies that amplitude by sqrt(1.2).
    r.ratio = std::sqrt(c3 / sr);
    // The factor 0.5 appears because an amplitude goes with the square root of an intensity, which
    // halves the relative deviation.
    r.cn = 0.5f * std::sqrt(std::abs(sv) + beta * sr / c3);
  }
  // An SF_FACTOR of 0 or less means no normalisation; 1 stands in so the divisions stay valid.
  // write_fourier_record uses the same rule, and the two must agree for the files to be on one
  // scale.
  const float k_norm = PH().SF_FACTOR(n) > 0.0f ? PH().SF_FACTOR(n) : 1.0f;
  // The calculated intensity is multiplied by the profile area actually summed, so it loses the
  // same tails as the observed one. If the window holds 0.98 of the profile, icalc is 0.98 i0.
  r.icalc = c3 * r.i0;
  r.icalc_mag = c3 * refs3 * scale * R.FMAG(r.j, p) * corr;
  r.iobs = r.i0 > 1.0e-6f ? sr * r.i0 : 1.0e-8f;
  // Two independent contributions are added as squares: the scale factor's relative deviation and
  // the counting variance. The first vanishes unless beta was set above.
  r.sigma_i = std::sqrt(beta * sr * sr + std::abs(sv) * r.icalc * r.icalc);
  // |F| of an intensity: none where the scale factor or the reflection's
  // factor is 0 (a scale line left at 0), which would give NaN R-factors.
  const auto amplitude = [&](float i) {
    const float q = std::abs(i / refs3 / scale);
    return refs3 != 0.0f && scale != 0.0f && std::isfinite(q) ? std::sqrt(q) / k_norm : 0.0f;
  };
  r.fobs = amplitude(r.iobs);
  r.fcalc = amplitude(r.icalc);
  r.sigma_f = refs3 != 0.0f && scale != 0.0f
                  ? (std::sqrt(std::abs(std::abs(sv) / refs3 / scale + r.fcalc * r.fcalc)) - r.fcalc) / k_norm
                  : 0.0f;
  r.diff = r.iobs - r.icalc;
  sums.iobs += r.iobs;
  sums.di += std::abs(r.diff);
  sums.df += std::abs(r.fobs - r.fcalc);
  sums.fobs += r.fobs;
  // A vanishing sigma would make the term unbounded, so such a reflection adds nothing to chi but
  // still counts in the R sums.
  if (r.sigma_i > 1.0e-6f) sums.chi += (r.diff / r.sigma_i) * (r.diff / r.sigma_i);
}

// Intensities of a reflection of a pattern-calculation pattern: the sums
// are set, not accumulated.
void calculated_intensities(int32_t p, int32_t n, Reflection& r, Sums& sums) {
  const auto& R = REFLECTION_ARRAYS;
  const float scale = phase_par(n, 1, p), refs3 = R.REFS(r.j, 3, p), corr = R.CORR(r.j, p);
  // With no observed profile to share out, the observed intensity is set equal to the calculated
  // one, and difference and sigma are 0.
  r.icalc = r.iobs = corr * scale * refs3 * r.f2;
  r.icalc_mag = corr * scale * R.FMAG(r.j, p) * refs3;
  r.ratio = 1.0f;
  r.fobs = r.fcalc = r.f2;
  r.sigma_f = 0.5f * std::sqrt(std::abs(r.f2));
  r.cn = 0.5f * std::sqrt(std::abs(r.icalc));
  r.sigma_i = 0.0f;
  r.diff = 0.0f;
  // Unit denominators with zero differences make both R-factors come out as 0 and keep the message
  // about a zero intensity sum from appearing. chi is carried over unchanged.
  sums = Sums{1.0f, 0.0f, 0.0f, 1.0f, sums.chi};
}

// ---- Fourier-program records (unit 9) and maximum-entropy lines

// One record of a reflection with Code 1 in the layout Fou chooses.
void write_fourier_record(int32_t p, int32_t n, const Reflection& r) {
  const auto& s = S();
  auto& R = REFLECTION_ARRAYS;
  const int32_t fou = s.Fou(p), u = Fourier_File_Unit;
  const float k_norm = PH().SF_FACTOR(n) > 0.0f ? PH().SF_FACTOR(n) : 1.0f;
  if (fou == 6) {
    // The structure factor again, for its phase angle, without derivatives.
    const std::array<float, 3> h{r.hr, r.kr, r.lr};
    int32_t a0 = 0;
    // a0 is the number of atoms in the phases before n, that is, the offset of this phase in the
    // common atom list. With 4 and 6 atoms in phases 1 and 2, phase 3 starts after atom 10.
    for (int32_t q = 1; q < n; ++q) a0 += PH().Nat(q);
    float intensity = 0.0f;
    NUC_SF(p, r.j, n, PH().Nsym(n), PH().Nat(n), a0, PH().Cen(n), h, r.stl * r.stl, intensity, true);
  }
  float a = 0.0f, b = 0.0f, fc = 0.0f, fo = 0.0f, sigma = 0.0f;
  // For these phase types ASFA and BSFA are not used. a and b stay 0, and the amplitude is taken
  // from F squared alone.
  if (std::abs(PH().Jbt(n)) == 2 || std::abs(PH().Jbt(n)) == 3) {
    fo = fc = std::sqrt(std::abs(r.f2 / r.ratio)) / k_norm;
  } else if (PH().itypd(n, p) == 2) {
    a = R.ASFA(r.j, p);
    b = R.BSFA(r.j, p);
    fc = std::sqrt(a * a + b * b);
    fo = fc / r.ratio;
    if (fou == 6) {
      const float beti = R.BETI(r.j, p);
      // A usable stored value is kept. A tiny one is replaced by 1 only when the amplitude is tiny
      // as well.
      sigma = beti >= 0.01f ? beti : (fo < 0.01f ? 1.0f : beti);
    }
  } else {
    b = R.BSFA(r.j, p) / k_norm;
    a = R.ASFA(r.j, p) / k_norm;
    // Parts too small to show in the four printed decimals are set to exact zero before the
    // amplitude is formed.
    if (std::abs(b) < 1.0e-5f) b = 0.0f;
    if (std::abs(a) < 1.0e-5f) a = 0.0f;
    fc = std::sqrt(a * a + b * b);
    sigma = r.cn * fc;
    // The amplitude is taken back from calculated to observed through ratio: fc = 10 and ratio =
    // 0.913 give about 10.95.
    fo = fc / r.ratio;
  }
  // A reflection with practically no amplitude and no deviation is written with unit sigma, so the
  // record does not carry a zero there.
  if (sigma < 0.01f && fo < 0.01f) sigma = 1.0f;
  // This must be read after the call of NUC_SF above. The angle is in radians, as the cosine, the
  // sine and the conversion to degrees below require.
  const float phi = R.FHASEN(r.j, p);
  switch (fou) {
    // For 1 and 2 the sign of Fou picks the source: positive writes the amplitudes derived from
    // the intensities, negative those from the structure factor parts computed here.
    case 1: rt::write(u, "(3I5,4F10.4)", r.h, r.k, r.l, r.fcalc, phi, r.fobs, r.sigma_f); break;
    case -1: rt::write(u, "(3I5,4F10.4)", r.h, r.k, r.l, fc, phi, fo, sigma); break;
    case 2:
    case 7: rt::write(u, "(3I4,2F8.2)", r.h, r.k, r.l, r.fobs, r.sigma_f); break;
    case -2: rt::write(u, "(3I4,2F8.2)", r.h, r.k, r.l, fo, sigma); break;
    case 3:
    case -3: rt::write(u, "(3I4,3F12.4,F8.5)", r.h, r.k, r.l, a, b, fo, r.stl); break;
    case 4:
    case -4:
    case -6: rt::write(u, "(3I4,3F12.4)", r.h, r.k, r.l, fo, fc, phi * zorl::Degrees_Per_Radian_F); break;
    case 6: {
      // The observed amplitude is combined with the calculated phase. For fo = 10 and phi = 60
      // degrees the parts are 5 and 8.66. The second file gets the same numbers with more decimals
      // when its unit is set.
      float fa = fo * std::cos(phi), fb = fo * std::sin(phi);
      if (std::abs(fa) < 1.0e-4f) fa = 0.0f;
      if (std::abs(fb) < 1.0e-4f) fb = 0.0f;
      rt::write(u, "(3I4,3F12.4)", r.h, r.k, r.l, fa, fb, sigma);
      if (EXPUT_MOD.Mem_Unit > 0) rt::write(EXPUT_MOD.Mem_Unit, "(3I4,3F14.6)", r.h, r.k, r.l, fa, fb, sigma);
      break;
    }
    default: break;
  }
}

// ---- <code><s>.hkl records

void write_hkl_record(int32_t p, int32_t n, const Reflection& r) {
  const auto& s = S();
  const int32_t u = Reflection_File_Unit, hkl = s.Hkl(p), nvk = PH().Nvk(n);
  // The layouts below write code 1 only, except the first one for a data pattern, which lists
  // other codes too. A reader must not expect equal record counts across layouts.
  const bool code1 = r.code == 1;
  switch (hkl) {
    case 1:
      if (!data_pattern(p)) {
        if (code1)
          rt::write(u, "(3I4,I5,F13.2,F12.4,F12.4,2F10.6)", r.h, r.k, r.l, r.mult, r.icalc, r.fmod, r.pos, r.dhkl,
                    r.qhkl);
      } else if (nvk != 0) {
        // With propagation vectors the first column holds the vector number and the indices are
        // real; without them it holds the code and the indices are integers.
        rt::write(u, s.Uni(p) == 1 ? "(I3,3F8.4,I8,F9.5,2F10.3,2F9.2)" : "(I3,3F8.4,I8,F9.5,F10.3,F10.6,2F9.2)", r.ivk,
                  r.hr, r.kr, r.lr, r.mult, r.dhkl, r.pos, r.fwhm, r.iobs, r.icalc);
      } else {
        rt::write(u, s.Uni(p) == 1 ? "(I3,3I4,I6,F10.6,2F10.3,3F9.1)" : "(I3,3I4,I6,F10.6,F10.3,F10.6,3F12.1)", r.code,
                  r.h, r.k, r.l, r.mult, r.dhkl, r.pos, r.fwhm, r.iobs, r.icalc, r.diff);
      }
      break;
    case 2:
      if (code1)
        rt::write(u, "(3I4,I8,F10.5,F10.4,F10.5,F12.3,F12.3)", r.h, r.k, r.l, r.mult, r.stl, r.pos, r.fwhm, r.f2,
                  r.sigma_f2);
      break;
    case -2:
      if (code1) rt::write(u, "(3I4,F15.6,F15.4)", r.h, r.k, r.l, r.fwhm, r.f2);
      break;
    case 3:
    case -3:
      if (code1)
        rt::write(u, "(3I4,I8,3F12.4,F16.4,I5)", r.h, r.k, r.l, r.mult, REFLECTION_ARRAYS.ASFA(r.j, p),
                  REFLECTION_ARRAYS.BSFA(r.j, p), r.pos, r.icalc, REFLECTION_ARRAYS.ICOD(r.j, p));
      break;
    case 4:
      if (!code1) break;
      if (nvk != 0)
        rt::write(u, "(4I4,2F14.4,A)", r.h, r.k, r.l, r.ivk, r.f2, r.sigma_f2, "   1");
      else
        rt::write(u, "(3I4,2F14.4,A)", r.h, r.k, r.l, r.f2, r.sigma_f2, "   1");
      break;
    case 5:
      if (!code1) break;
      // r.d is above 0 only for reflections that went through superspace_entry, so ordinary phases
      // with propagation vectors take the next branch, with ivk as the fourth index.
      if (nvk != 0 && r.d > 0)
        write_with_indices(u, "(" + std::to_string(3 + r.d) + "I4,I5,2I3,2F14.5,F14.4,2F14.5,F14.5)", r, r.mult, r.im,
                           r.iq, r.stl, r.fmod, r.pos, r.dhkl, r.qhkl, r.f2);
      else if (nvk != 0)
        rt::write(u, "(4I4,I5,F14.5,F14.4,2F14.5,F14.5)", r.h, r.k, r.l, r.ivk, r.mult, r.fmod, r.pos, r.dhkl, r.qhkl,
                  r.f2);
      else
        rt::write(u, "(3I4,I5,F14.5,F14.4,2F14.6,F14.5)", r.h, r.k, r.l, r.mult, r.fmod, r.pos, r.dhkl, r.qhkl, r.f2);
      break;
    default: break;
  }
}

// ---- the reflection table of the listing

enum class Table { T1, T2, T3, T4, T5, T6, S1, S2, S3, O1, O2, O3, O4 };

// The order of the tests matters: a superspace phase also has propagation vectors, so it must be
// asked about before nvk alone. Shape 11 is decided before that and prints such a phase in the
// table with ivk. The result depends only on pattern and phase, so one choice serves the whole
// pass.
Table table_of(int32_t p, int32_t n) {
  const int32_t npr = PP().Npr(n, p), nvk = PH().Nvk(n), jbt = PH().Jbt(n);
  const bool superspace = PH().SUPERSPACE_PHASE(n) && nvk != 0;
  if (npr == 7 || npr == 9 || npr == 10 || npr == 13) {
    if (superspace) return Table::T1;
    if (nvk != 0) return Table::T2;
    if (std::abs(jbt) == 10 || jbt == -6 || std::abs(jbt) == 7) return Table::T3;
    if (S().Uni(p) != 1) return Table::T4;
    return npr == 7 ? Table::T6 : Table::T5;
  }
  if (npr == 11) return nvk != 0 ? Table::S1 : std::abs(jbt) == 10 ? Table::S2 : Table::S3;
  if (superspace) return Table::O3;
  return nvk != 0 ? Table::O4 : std::abs(jbt) == 10 ? Table::O1 : Table::O2;
}

// d: the number of additional indices of the superspace tables.
void write_table_head(Table t, int32_t d) {
  // The heads are fixed text whose columns follow the formats in write_table_line. A change of
  // width or order there has to be repeated here.
  const int32_t u = Listing_Unit;
  const char* lead = "   No.  Code     H   K   L  ";
  auto head = [&](const std::string& text) { rt::write(u, "(/,A,/)", text); };
  switch (t) {
    case Table::T1:
      // For the superspace tables the index heads are inserted, so the line's length depends on d.
      // It is cut at 256 characters and its trailing blanks are dropped.
      rt::write_line(u, rt::trim(rt::fit(
                            "   No.  Code     H   K   L" + extra_heads(d) +
                                (d == 1 ? "    Mult  Hw    2theta/TOF      Icalc       Iobs      Sigma   HwG     HwL      ETA  "
                                        : "    Mult    Hw    2theta/TOF      Icalc       Iobs      Sigma   HwG     HwL      ETA  ") +
                                "    H1      H2      H3      d-hkl     CORR       Icalc(mag)",
                            256)));
      break;
    case Table::O3:
      rt::write_line(u, rt::trim(rt::fit("   No.  Code     H   K   L" + extra_heads(d) +
                                             "    Mult  FWHM          ETA     2theta/TOF    Icalc       Iobs      Sigma     "
                                             "H1        H2        H3           d-hkl           CORR",
                                         256)));
      break;
    case Table::T2:
      head(std::string(lead) + "IVK  Mult    Hw    2theta/TOF" +
           "      Icalc       Iobs      Sigma     HwG       HwL       ETA  " +
           "     H1        H2        H3        d-hkl     CORR");
      break;
    case Table::T3:
      rt::write(u, "(/,A)", "    Code=0 -> pure nuclear, Code=1 -> pure magnetic, Code=2 -> nuclear and magnetic ");
      rt::write(u, "(A,/)", std::string(lead) + "Mult     Hw     2theta/TOF" +
                               "      Icalc       Imag       Iobs      Sigma     HwG       HwL     " +
                               " ETA        d-hkl    CORR");
      break;
    case Table::T4:
      head(std::string(lead) + "Mult     Hw         2theta" +
           "      Icalc       Iobs      Sigma      HwG     HwL       ETA       d-hkl        CORR");
      break;
    case Table::T5:
      head(std::string(lead) + "Mult     Hw     2theta/TOF" +
           "      Icalc       Iobs      Sigma    HwG     HwL     ETA     d-hkl  TOF_alpha  TOF_beta     CORR");
      break;
    case Table::T6:
      head(std::string(lead) + "Mult     Hw     2theta/TOF" +
           "      Icalc       Iobs      Sigma    HwG     HwL     ETA     d-hkl     CORR");
      break;
    case Table::S1:
      head(std::string(lead) + "IVK  Mult    Hw    2theta/TOF" + "      Icalc       Iobs      Sigma    HwL     HwR     ETAL" +
           "     ETAR     H1      H2      H3      d-hkl     CORR");
      break;
    case Table::S2:
      head(std::string(lead) + "Mult    Hw    2theta/TOF" +
           "      Icalc       Imag       Iobs      Sigma    HwL     HwR     " + "ETAL     ETAR      d-hkl     CORR");
      break;
    case Table::S3:
      head(std::string(lead) + "Mult    Hw    2theta/TOF" + "      Icalc       Iobs      Sigma    HwL     HwR     ETAL" +
           "    ETAR       d-hkl     CORR");
      break;
    case Table::O1:
      head(std::string(lead) + "Mult      Hw      ETA/M    " +
           "2theta/TOF     Icalc       Imag       Iobs      Sigma      d-hkl     CORR");
      break;
    case Table::O2:
      head(std::string(lead) + "Mult      Hw      ETA/M    " +
           "2theta/TOF     Icalc       Iobs      Sigma     StrFactor^2    d-hkl       CORR");
      break;
    case Table::O4:
      head(std::string(lead) + "IVK  Mult      Hw      ETA/M    " +
           "2theta/TOF     Icalc       Iobs      Sigma      H1     H2    H3      d-hkl     CORR");
      break;
  }
}

void write_table_line(Table t, int32_t p, int32_t n, int32_t c, const Reflection& r) {
  const auto& R = REFLECTION_ARRAYS;
  const int32_t u = Listing_Unit;
  const bool tof = S().Uni(p) == 1;
  const float corr = R.CORR(r.j, p), eta = SHAPE_ETA(p, n), hwg = EXPUT_MOD.HwG, hwl = EXPUT_MOD.HwL;
  // The split shape has two widths, and the Hw column shows their mean: 0.10 on the left and 0.14
  // on the right print 0.12.
  const float hw_split = 0.5f * (R.REFS(r.j, 1, p) + r.hw_r);
  // Number of index columns put into the format. It must agree with the indices that
  // write_numbered_with_indices sends: d = 2 gives 5I4 and five values.
  const std::string k = std::to_string(3 + r.d);
  switch (t) {
    case Table::T1:
      // The code column is the entry's contribution code.
      write_numbered_with_indices(u,
                         tof ? "(1X,i6,I4,3X," + k + "I4,i6,f8.3,f12.3,2F11.1,f11.3,3F8.3,3F8.4,f10.6,f14.6,f14.3)"
                             : "(1X,i6,I4,3X," + k + "I4,i6,f10.6,f12.3,2F11.1,f11.3,3F10.6,3F10.4,f10.6,f14.6,f14.3)",
                         c, r.im, r, r.mult, r.fwhm, r.pos, r.icalc, r.iobs, r.sigma_i, hwg, hwl, eta, r.hr, r.kr, r.lr, r.dhkl,
                         corr, r.icalc_mag);
      break;
    case Table::O3:
      write_numbered_with_indices(u,
                         tof ? "(1X,i6,I4,3X," + k + "I4,i6,f8.3,2f12.3,2F11.1,f11.3,3F8.3,f14.6,f14.3)"
                             : "(1X,i6,I4,3X," + k + "I4,i6,f10.6,2f12.3,2F11.1,f11.3,3F10.6,f14.6,f14.3)",
                         c, r.im, r, r.mult, r.fwhm, eta, r.pos, r.icalc, r.iobs, r.sigma_i, r.hr, r.kr, r.lr, r.dhkl, corr);
      break;
    case Table::T2:
      rt::write(u,
                tof ? "(1X,I6,I4,3X,3I4,I5,I6,F8.3,F12.3,2F11.1,F11.3,3F8.3,3F8.4,F10.6,F14.6)"
                    : "(1X,I6,I4,3X,3I4,I5,I6,F10.6,F12.3,2F11.1,F11.3,3F10.6,3F10.4,F10.6,F14.6)",
                c, r.code, r.h, r.k, r.l, r.ivk, r.mult, r.fwhm, r.pos, r.icalc, r.iobs, r.sigma_i, hwg, hwl, eta, r.hr,
                r.kr, r.lr, r.dhkl, corr);
      break;
    case Table::T3:
      // The code column shows IHKL here instead of r.code, because the legend above this table
      // explains its values 0, 1 and 2.
      rt::write(u,
                tof ? "(1X,I6,I4,3X,3I4,I6,F10.3,F12.3,3F11.1,F11.3,3F8.3,F10.6,F14.6)"
                    : "(1X,I6,I4,3X,3I4,I6,F10.6,F12.3,3F11.1,F11.3,4F10.6,F14.6)",
                c, R.IHKL(r.j, p), r.h, r.k, r.l, r.mult, r.fwhm, r.pos, r.icalc, r.icalc_mag, r.iobs, r.sigma_i, hwg,
                hwl, eta, r.dhkl, corr);
      break;
    case Table::T4:
      // In this table the last column is the correction multiplied by the reflection's third REFS
      // factor, unlike the other tables, which print the correction alone.
      rt::write(u, "(1X,I6,I4,3X,3I4,I6,F10.6,F12.3,2F11.1,F11.3,3F10.6,F10.6,F14.6)", c, r.code, r.h, r.k, r.l, r.mult,
                r.fwhm, r.pos, r.icalc, r.iobs, r.sigma_i, hwg, hwl, eta, r.dhkl, corr * R.REFS(r.j, 3, p));
      break;
    case Table::T5:
      rt::write(u, "(1X,I6,I4,3X,3I4,I6,F10.3,F12.3,2F11.1,F11.3,3F8.3,4F10.6)", c, r.code, r.h, r.k, r.l, r.mult,
                r.fwhm, r.pos, r.icalc, r.iobs, r.sigma_i, hwg, hwl, eta, r.dhkl, R.REFS(r.j, 5, p), R.REFS(r.j, 6, p),
                corr);
      break;
    case Table::T6:
      rt::write(u, "(1X,I6,I4,3X,3I4,I6,F10.3,F12.3,2F11.1,F11.3,3F8.3,2F10.6)", c, r.code, r.h, r.k, r.l, r.mult,
                r.fwhm, r.pos, r.icalc, r.iobs, r.sigma_i, hwg, hwl, eta, r.dhkl, corr);
      break;
    case Table::S1:
      rt::write(u, "(1X,I6,I4,3X,3I4,I5,I6,F8.4,F12.3,2F11.1,F11.3,4F8.4,3F8.4,F10.6,F14.6)", c, r.code, r.h, r.k, r.l,
                r.ivk, r.mult, hw_split, r.pos, r.icalc, r.iobs, r.sigma_i, R.REFS(r.j, 1, p), r.hw_r, eta, r.eta_r,
                r.hr, r.kr, r.lr, r.dhkl, corr);
      break;
    case Table::S2:
      rt::write(u, "(1X,I6,I4,3X,3I4,I6,F8.3,F12.3,3F11.1,F11.3,4F8.3,F10.6,F14.6)", c, r.code, r.h, r.k, r.l, r.mult,
                hw_split, r.pos, r.icalc, r.icalc_mag, r.iobs, r.sigma_i, R.REFS(r.j, 1, p), r.hw_r, eta, r.eta_r,
                r.dhkl, corr);
      break;
    case Table::S3:
      rt::write(u, "(1X,I6,I4,3X,3I4,I6,F8.3,F12.3,2F11.1,F11.3,4F8.3,F10.6,F14.6)", c, r.code, r.h, r.k, r.l, r.mult,
                hw_split, r.pos, r.icalc, r.iobs, r.sigma_i, R.REFS(r.j, 1, p), r.hw_r, eta, r.eta_r, r.dhkl, corr);
      break;
    case Table::O1:
      rt::write(u, "(1X,I6,I4,3X,3I4,I6,2F10.6,F12.3,3F11.1,F11.3,F10.6,F14.6)", c, r.code, r.h, r.k, r.l, r.mult,
                r.fwhm, eta, r.pos, r.icalc, r.icalc_mag, r.iobs, r.sigma_i, r.dhkl, corr);
      break;
    case Table::O2:
      rt::write(u, "(1X,I6,I4,3X,3I4,I6,2F10.6,F12.3,2F11.1,F11.3,F16.4,F10.6,F14.6)", c, r.code, r.h, r.k, r.l, r.mult,
                r.fwhm, eta, r.pos, r.icalc, r.iobs, r.sigma_i, r.f2, r.dhkl, corr);
      break;
    case Table::O4:
      rt::write(u, "(1X,I6,I4,3X,3I4,I5,I6,2F10.6,F12.3,2F11.1,F11.3,3F8.4,F10.6,F14.6)", c, r.code, r.h, r.k, r.l,
                r.ivk, r.mult, r.fwhm, eta, r.pos, r.icalc, r.iobs, r.sigma_i, r.hr, r.kr, r.lr, r.dhkl, corr);
      break;
  }
}

// Profile-matching records of a reflection with Code 1: the per-phase file
// and, within the plot range, the .sav file.
void write_profile_matching(int32_t p, int32_t n, const Reflection& r) {
  // Weak reflections are written with small positive floors. The comparisons are arranged so that
  // a NaN also ends up as the floor, since any comparison with NaN is false.
  const float ipm = r.ipm > 0.001f ? r.ipm : 0.001f, sigma = r.sigma_pm > 0.002f ? r.sigma_pm : 0.002f;
  if (PH().Nvk(n) == 0)
    rt::write(Phase_Reflection_Unit, "(3I4,I5,2F15.3,2(1X,F12.4))", r.h, r.k, r.l, r.mult, ipm, sigma, r.pos, r.fwhm);
  else if (r.d > 0)
    write_with_indices(Phase_Reflection_Unit, "(" + std::to_string(3 + r.d) + "I4,I5,2I3,F10.5,2F15.3,2(1X,F12.4))", r,
                       r.mult, r.im, r.iq, r.stl, ipm, sigma, r.pos, r.fwhm);
  else
    rt::write(Phase_Reflection_Unit, "(4I4,I5,2F15.3,2(1X,F12.4))", r.h, r.k, r.l, r.ivk, r.mult, ipm, sigma, r.pos,
              r.fwhm);
  const auto& s = S();
  // The plot range is tested against the uncorrected position, the same value that is written to
  // the record.
  if (s.Rpa == 2 && s.PLOT_MIN(p) <= r.pos && r.pos <= s.PLOT_MAX(p))
    rt::write(Sav_File_Unit, "(4I4,F14.3,F12.4,F12.6)", r.h, r.k, r.l, r.mult, r.iobs > 0.001f ? r.iobs : 0.001f, r.pos,
              r.dhkl);
}

// The pattern's reflection count over all phases (the pass covers them all).
int32_t pattern_reflections(int32_t p) {
  // The reflections of all phases share one list per pattern, so a pass for one phase has to walk
  // the whole list and pick by phase number. The count is capped at the size of the arrays.
  int32_t count = 0;
  for (int32_t q = 1; q <= Max_Phases; ++q) count += PP().NREF_PHASE(q, p);
  return std::min(count, RUN_ARRAYS.MaxREFLX);
}

// The records the pass writes to the per-phase file of profile-matching phase
// n: its reflections of code 1 that lie in the range. The reader of that
// file (Irf 2) takes the head's count as the number of records that follow.
int32_t profile_matching_records(int32_t p, int32_t n) {
  // The count repeats the selection made in Reflection_Pass: same phase, code 1, accepted by
  // position. If either place changes its conditions, the other must follow, or the count in the
  // file head no longer matches the records.
  const auto& R = REFLECTION_ARRAYS;
  int32_t count = 0;
  for (int32_t j = 1; j <= pattern_reflections(p); ++j) {
    Reflection r;
    r.j = j;
    int32_t phase = 0;
    Unpack_Irefs(R.IREFS(j, p), r.h, r.k, r.l, r.code, phase);
    if (phase != n || r.code != 1) continue;
    r.fwhm = R.REFS(j, 1, p);
    r.pos = R.REFS(j, 2, p);
    r.dhkl = R.REFS(j, 4, p);
    float left = 0, right = 0;
    // position reads j, fwhm, pos and dhkl, which is why just these are filled before the call.
    if (position(p, n, r, left, right)) ++count;
  }
  return count;
}

// The template list of a profile-matching phase: the reflection number and
// the observed value with its uncertainty in the form the cluster files use.
void add_to_template_list(int32_t p, int32_t n, const Reflection& r) {
  auto& R = REFLECTION_ARRAYS;
  // Entries are packed from slot 1, so t never exceeds the reflection's own number j. Writing slot
  // t therefore cannot touch the FHASEN of a later reflection, and that of the current one has
  // already been used for its Fourier record.
  const int32_t t = ++EXPUT_MOD.Template_Count;
  // The number is kept in a float array, which is exact for integers up to 16777216.
  R.FHASEN(t, p) = static_cast<float>(r.j);
  const float f2o = r.f2 / r.ratio, sf2 = r.sigma_f2, mult = static_cast<float>(r.mult);
  if (PP().Irf(n, p) == -1) {
    R.FOBS(t, p) = f2o <= 1.0e-4f ? 1.0e-4f : f2o;
    R.SIGM(t, p) = sf2 <= 2.0e-4f ? 2.0e-4f : sf2;
  } else if (PH().Jvi(n) == -11) {
    // For a modulus the deviation follows from sigma(F) = sigma(F2) / (2 F): an F squared of 100
    // with sigma 4 becomes 10 with sigma 0.2. The floor under the root keeps this division valid.
    const float f = std::sqrt(std::max(f2o, 1.0e-4f));
    R.FOBS(t, p) = f;
    R.SIGM(t, p) = std::max(sf2, 2.0e-4f) * 0.5f / f;
  } else if (std::abs(PH().Jvi(n)) == 12) {
    // Value and deviation are multiplied by the multiplicity together, so their ratio is
    // unchanged.
    R.FOBS(t, p) = std::max(f2o, 1.0e-4f) * mult;
    R.SIGM(t, p) = mult * std::max(sf2, 2.0e-4f);
  } else {
    const float i0 = r.i0 / r.ratio;
    R.FOBS(t, p) = i0 > 1.0e-4f ? i0 : 1.0e-4f;
    R.SIGM(t, p) = r.sigma_i > 2.0e-4f ? r.sigma_i : 2.0e-4f;
  }
}

float corrected_position_of(int32_t p, int32_t n, int32_t j) {
  const auto& R = REFLECTION_ARRAYS;
  Reflection r;
  r.j = j;
  r.fwhm = R.REFS(j, 1, p);
  r.pos = R.REFS(j, 2, p);
  r.dhkl = R.REFS(j, 4, p);
  float left = 0, right = 0;
  // The return value is ignored on purpose: a position is wanted even for a reflection beyond the
  // range or in an excluded region.
  position(p, n, r, left, right);
  return r.xc;
}

}  // namespace

void Write_Phase_Listing_Head(int32_t p, int32_t n) {
  const std::string dashes(110, '-');
  rt::write(Listing_Unit, "(/,1X,A)", dashes);
  rt::write(Listing_Unit, "(2(A,I3),A,A30)", " Pattern#", p, " Phase No.: ", n, " Phase name: ",
            rt::fit(PH().PHASE_NAME(n), 30));
  rt::write(Listing_Unit, "(1X,A)", dashes);
}

void Write_Hkl_Phase_Head(int32_t p, int32_t n) {
  const auto& s = S();
  const int32_t u = Reflection_File_Unit, hkl = s.Hkl(p), nvk = PH().Nvk(n);
  const std::string symbol = rt::trim(PH().SPG_SYMBOL(n));
  // Layout -2 gets no title or cell line, only its line of column names.
  if (hkl != -2) {
    rt::write(u, "(2(A,I3),1X,A15,1X,I6,A,I8,F8.2,A)", " Pattern#", p, " Phase No.:", n, rt::fit(PH().PHASE_NAME(n), 15),
              PP().NREF_PHASE(n, p), " reflections, N&T: ", s.Numor(p), s.TSample(p),
              "    (The # of eff. reflections may be lower)");
    std::array<float, 6> cell{};
    for (int32_t c = 1; c <= 6; ++c) cell[static_cast<size_t>(c - 1)] = PP().CELL_PAR(n, c, p);
    rt::write(u, "(A,6F12.5)", "!  SPGR: " + symbol + ";  CELL: ", cell);
  }
  auto vectors = [&](const char* fmt) {
    // At most 24 vectors are written, matching the range of vector numbers that Reflection_Pass
    // accepts. A zero or negative nvk writes none.
    for (int32_t v = 1; v <= std::min(nvk, 24); ++v)
      rt::write(u, fmt, v, PH().PVK(1, v, n), PH().PVK(2, v, n), PH().PVK(3, v, n));
  };
  switch (hkl) {
    case 1:
      rt::write_line(u, data_pattern(p)
                            ? " Code h   k   l  Mult     D(A)      2T         HW          Iobs       Icalc     io-ic"
                            : "   h   k   l Mult    Intensity    S.Factor      2T         D(A)    Q(A-1 )");
      break;
    case 2: rt::write_line(u, "   h   k   l    Mult  sinT/lamb    2T       Fwhm         F2      sf2"); break;
    case -2: rt::write_line(u, ">  h   k   l          Fwhm         F2 "); break;
    case 3:
    case -3: rt::write_line(u, "   h   k   l    Mult    Freal       Fimag        2T            Intensity  Code"); break;
    case 4:
      rt::write_line(u, nvk != 0 ? "(4i4,2f12.4,i4,3f8.0)" : "(3i4,2f12.4,i4,3f8.4)");
      rt::write(u, "(F8.4,A)", s.Lambda1(p), "   0   0");
      if (nvk != 0) {
        rt::write(u, "(I4)", nvk);
        vectors("(I3,3F10.5)");
      }
      break;
    case 5:
      if (nvk != 0) {
        rt::write(u, "(A,I3)", " Number of propagation vectors:", nvk);
        vectors("(I3,2X,3F10.5)");
        if (PH().SUPERSPACE_PHASE(n))
          rt::write_line(u, "   h   k   l" + lower_extra_heads(SSG_Index_Count(n)) +
                                " Mult im iq  sinTheta/Lambda   S.Factor          2T           D(A)         Q(A-1)        F^2");
        else
          rt::write_line(u, "   h   k   l ivk Mult     S.Factor        2T             D(A)        Q(A-1)         F^2");
      } else {
        rt::write(u, "(A,F15.4)",
                  "   h   k   l  Mult     S.Factor        2T             D(A)        Q(A-1)         F^2    ATZ:",
                  PH().ATZ(n));
      }
      break;
    default: break;
  }
}

void Write_Phase_Hkl_Head(int32_t p, int32_t n) {
  const auto& s = S();
  const int32_t u = Phase_Reflection_Unit, nvk = PH().Nvk(n);
  std::array<float, 6> cell{};
  for (int32_t c = 1; c <= 6; ++c) cell[static_cast<size_t>(c - 1)] = PP().CELL_PAR(n, c, p);
  rt::write(u, "(2(A,I3),1X,A20,A,F9.6,A,6F10.4)", " Pattern#", p, " Phase No.: ", n, rt::fit(PH().PHASE_NAME(n), 20),
            " Lambda: ", s.Lambda1(p), " CELL: ", cell);
  // The first number counts only the records that will really follow, unlike the phase total in
  // the head of the other reflection file.
  rt::write(u, "(2I8,F8.2,3A)", profile_matching_records(p, n), s.Numor(p), s.TSample(p), "  SPGr: ", rt::trim(PH().SPG_SYMBOL(n)),
            "  <-- The number of effective reflections may be lower");
  if (nvk != 0) {
    rt::write(u, "(A,I3)", " Number of propagation vectors:", nvk);
    for (int32_t v = 1; v <= std::min(nvk, 24); ++v)
      rt::write(u, "(I3,2X,3F10.5)", v, PH().PVK(1, v, n), PH().PVK(2, v, n), PH().PVK(3, v, n));
  }
}

void Write_Sav_Head(int32_t p) {
  const auto& s = S();
  const std::string& title = JOB_NAMES.JOB_TITLE;
  // A leading COMM is removed without the blank after it: "COMM Sample" becomes " Sample". The
  // comparison ensures that the title has at least four characters before it is cut.
  rt::write_line(Sav_File_Unit, rt::sub(title, 1, 4) == "COMM" ? title.substr(4) : title);
  rt::write(Sav_File_Unit, "(2I8,F8.2)", RUN_ARRAYS.Nph, s.Numor(p), s.TSample(p));
}

float Corrected_Reflection_Position(int32_t p, int32_t n, int32_t j) { return corrected_position_of(p, n, j); }

// The shift depends on the pattern's abscissa kind, and terms lets a caller leave out single
// contributions. The sums are in single precision, so regrouping them can change the last digits
// and with them the agreement with positions computed elsewhere.
float Corrected_Peak_Position(int32_t p, int32_t n, float pos, float d, const Peak_Position_Terms& terms) {
  const auto& s = S();
  const float z = s.PATTERN_PARAMS(1, p), zero_i = s.IRF_PARAMS(Irf_Zero_i, p);
  switch (s.Uni(p)) {
    case 0: {
      const float t2 = pos / Rad;
      // The displacement term goes with the cosine of the full angle in the perpendicular case and
      // of half the angle otherwise. With pos = 60, a zero shift of 0.02, a displacement of 0.01
      // and all else 0, the result is 60 + 0.02 + 0.01 * 0.866 = 60.0287.
      const float c = s.PERP_PAR_DISPLACEMENT(p) ? std::cos(t2) : std::cos(0.5f * t2);
      return z + pos + (std::sin(t2) * (s.PATTERN_PARAMS(3, p) + phase_par(n, ps::SySin_ph, p)) +
                        phase_par(n, ps::Zero_ph, p) + c * (s.PATTERN_PARAMS(2, p) + phase_par(n, SyCos_ph_Slot, p)));
    }
    case 1:
      // Shape 10 takes the listed position as it is, without even the pattern's zero shift.
      if (PP().Npr(n, p) == 10) return pos;
      return z + pos + (s.EFFECTIVE_DTT(2, p) * d * d + (terms.tof_zero_i ? zero_i : 0.0f) +
                        (terms.tof_inverse_d ? s.EFFECTIVE_DTT(3, p) / d : 0.0f));
    case 2:
      // Here the second coefficient is divided by d squared, while for Uni 1 it is multiplied by
      // it.
      return z + pos + ((terms.ed_quadratic ? s.EFFECTIVE_DTT(2, p) / (d * d) : 0.0f) + (terms.other_zero_i ? zero_i : 0.0f));
    default: return z + pos + (terms.other_zero_i ? zero_i : 0.0f);
  }
}

// Each accepted reflection goes through a fixed chain: position, profile inputs, intensities, then
// files and table. The later steps read shared state left by the earlier ones. The output units in
// use must be open, and the R-factors are stored only after the loop.
void Reflection_Pass(int32_t p, int32_t n) {
  // The template list belongs to this one call and is refilled from slot 1, so its users must read
  // it before the next pass.
  EXPUT_MOD.Template_Count = 0;
  const auto& s = S();
  const auto& R = REFLECTION_ARRAYS;
  auto& M = EXPUT_MOD;
  const int32_t jbt = PH().Jbt(n), nvk = PH().Nvk(n);
  const bool profile_matching = std::abs(jbt) == 2;
  const bool hkl_open = s.Hkl(p) != 0 && s.Hkl(p) != 10;
  // A starting value for shapes that profile_inputs does not cover; without it the table would
  // show the mixing value of an earlier pass.
  SHAPE_ETA(p, n) = phase_par(n, ps::Shape1, p);
  // For Fou 7 and -7 the phase line is left out of the Fourier file.
  if (s.Fou(p) != 0 && std::abs(s.Fou(p)) != 7)
    rt::write(Fourier_File_Unit, "(A,I3,1X,A30)", " Phase No.: ", n, rt::fit(PH().PHASE_NAME(n), 30));
  Write_Phase_Listing_Head(p, n);
  if (hkl_open) Write_Hkl_Phase_Head(p, n);
  const Table table = table_of(p, n);
  int32_t listed = 0;
  Sums sums;
  const float scale = phase_par(n, 1, p);
  for (int32_t j = 1; j <= pattern_reflections(p); ++j) {
    Reflection r;
    r.j = j;
    int32_t phase = 0;
    Unpack_Irefs(R.IREFS(j, p), r.h, r.k, r.l, r.code, phase);
    if (phase != n) continue;
    r.ivk = R.IHKL(j, p);
    r.hr = static_cast<float>(r.h);
    r.kr = static_cast<float>(r.k);
    r.lr = static_cast<float>(r.l);
    if (PH().SUPERSPACE_PHASE(n) && nvk != 0) {
      superspace_entry(p, n, r);
    } else if (nvk != 0 && r.ivk >= 1 && r.ivk <= 24) {
      r.hr += PH().PVK(1, r.ivk, n);
      r.kr += PH().PVK(2, r.ivk, n);
      r.lr += PH().PVK(3, r.ivk, n);
    }
    r.mult = R.MLT(j, p);
    r.fwhm = R.REFS(j, 1, p);
    r.pos = R.REFS(j, 2, p);
    r.dhkl = R.REFS(j, 4, p);
    // With d = 2 this gives 1 / (2 d) = 0.25, and the next line gives 2 pi / d = 3.1416.
    r.stl = 0.5f / r.dhkl;
    r.qhkl = 6.2831855f / r.dhkl;
    float left = 0, right = 0;
    // A skipped reflection reaches no file, no sum and no table line, and it does not advance the
    // running number.
    if (!position(p, n, r, left, right)) continue;
    r.f2 = R.FF(j, p);
    r.fmod = std::sqrt(std::abs(r.f2));
    // Intensity for a profile of unit area. The intensity step multiplies it by the summed profile
    // area.
    r.i0 = std::abs(scale * R.REFS(j, 3, p) * r.f2 * R.CORR(j, p));
    profile_inputs(p, n, r);
    if (data_pattern(p)) {
      data_intensities(p, n, r, left, right, sums);
    } else {
      calculated_intensities(p, n, r, sums);
    }
    // Undoes the factors that turned F squared into an intensity, which puts the deviation on the
    // scale of F squared.
    r.sigma_f2 = r.sigma_i / (R.REFS(j, 3, p) * scale * R.CORR(j, p));
    // Profile-matching values: an intensity for Jbt 2, a modulus for Jbt -2.
    const float a = static_cast<float>(jbt) / 4.0f, wa = 0.5f - a, wb = 0.5f + a;
    // The two weights switch between the forms: Jbt 2 gives wa = 0 and wb = 1, Jbt -2 gives wa = 1
    // and wb = 0. Other types give a mixture, but it is not written, because both users of ipm run
    // only for profile matching.
    r.ipm = std::min(wa * std::sqrt(std::abs(r.f2 / r.ratio)) + wb * std::max(r.i0 / r.ratio, 1.0e-6f), 1.0e10f);
    // The deviation is limited to twice the value, so a poorly determined reflection cannot get an
    // arbitrarily large one.
    r.sigma_pm = std::min(wa * r.sigma_f + wb * r.sigma_i, 2.0f * r.ipm);

    if (s.Fou(p) != 0 && r.code == 1) write_fourier_record(p, n, r);
    if (hkl_open) write_hkl_record(p, n, r);
    const int32_t irf = PP().Irf(n, p);
    // This overwrites BSFA with the observed F squared. The Fourier and .hkl records above still
    // need the imaginary part stored there, so they must be written first.
    if (PH().Isy(n) != 0 && irf < 1 && irf != -4)
      REFLECTION_ARRAYS.BSFA(j, p) = r.iobs / (R.REFS(j, 3, p) * scale * R.CORR(j, p));
    if (profile_matching && r.code == 1) {
      // The template list takes its entry from the unfloored values in r; the floors in
      // write_profile_matching apply only to the file.
      if (const int32_t jvi = std::abs(PH().Jvi(n)); jvi >= 10 && jvi <= 13) add_to_template_list(p, n, r);
      write_profile_matching(p, n, r);
    }
    const bool second = r.code == 2;
    // Reflections of code 2 are left out of the numbering as well as the table unless Ioc is at
    // least 2, so the numbers in the listing have no gaps.
    if (!second || s.Ioc(p) >= 2) {
      ++listed;
      if (s.Ioc(p) != 0) {
        if ((listed - 1) % 60 == 0) write_table_head(table, r.d);
        write_table_line(table, p, n, listed, r);
        // These tables belong to shapes 7, 9, 10 and 13. The superspace table of the same shapes
        // is not among them and gets no extra lines.
        if (table == Table::T2 || table == Table::T3 || table == Table::T4 || table == Table::T5 ||
            table == Table::T6)
        {
          Write_Tof_Irf_Line(p, n, j, r.xc);
          if (s.Res(p) != 0) Microstructure_Reflection(p, j, r.icalc, r.iobs);
        }
      }
    }
    // For profile matching the packed template list may occupy FOBS, and writing at index j would
    // mix the two numberings.
    if (!profile_matching) REFLECTION_ARRAYS.FOBS(j, p) = r.f2 / r.ratio;
  }
  // A line of eight blanks closes this phase's list in the first layout.
  if (hkl_open && s.Hkl(p) == 1) rt::write_line(Reflection_File_Unit, std::string(8, ' '));
  // The sum is replaced by 1 after the message, so SUM_IOBS never holds a zero that a later
  // normalisation would have to divide by.
  if (std::abs(sums.iobs) < 1.0e-6f) {
    WRITE_MESSAGE("Sum(Iobs)=0 for one of the phases: have you really reflections?");
    sums.iobs = 1.0f;
  }
  // Stored as the bare sum over the reflections; it is not divided by their number here.
  M.CHI2_BRAGG(p, n) = sums.chi;
  // Percentage with a denominator of at least 1: differences of 12 against amplitudes of 400 give
  // 3.0. An empty phase yields 0 and no division by zero.
  M.R_F(p, n) = 100.0f * sums.df / std::max(sums.fobs, 1.0f);
  M.SUM_IOBS(p, n) = sums.iobs;
  M.R_BRAGG(p, n) = 100.0f * sums.di / std::max(sums.iobs, 1.0f);
  // The same value is kept with the phase parameters, with the indices in the opposite order.
  PP().R_BRAGG(n, p) = M.R_BRAGG(p, n);
}

}  // namespace brovenix
