// The microstructure analysis file <code><n><s>.mic of a phase in a pattern
// with a resolution function: the observed widths of each listed reflection
// split into instrumental and sample parts, integral breadths, apparent size
// (Scherrer) and maximum strain, and the phase's averages at the end. The
// suite's programs read this file back. Single precision throughout, as the
// widths are stored.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/math/zorl_math_general.h"
#include "engine/input/reflection_generation.h"
#include "engine/output/output_driver.h"
#include "engine/profiles/microstructure_broadening.h"
#include "engine/profiles/tch_widths.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_clock.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

namespace ps = profile_slot;
// The opening, line and closing functions here share this one unit, so only one microstructure
// file can be open at a time.
constexpr int32_t u = Microstructure_Unit;

// sqrt(pi / ln 2): the ratio of the Gaussian integral breadth to its FWHM
// over one half.
constexpr float Sqrt_Pi_Ln2 = 2.1289341f;
constexpr float Pi = 3.14159265f;
// Two-theta degrees to reciprocal units: (pi/180) sqrt(pi/ln 2)/2 for the
// Gaussian and (pi/180) pi/2 for the Lorentzian breadth.
constexpr float Gauss_Breadth = 0.018578455f, Lorentz_Breadth = 0.027415568f;
// FWHM of a Gaussian of unit variance.
constexpr float Fwhm_Of_Sigma = 2.35482f;
// Resolution-file slots of the time-of-flight instrumental widths:
// sigma^2 = Sig2 d^4 + Sig1 d^2 + Sig0, gamma = Gam2 d^2 + Gam1 d + Gam0.
constexpr int32_t Irf_Sig2 = 1, Irf_Sig1 = 2, Irf_Sig0 = 3, Irf_Gam2 = 5, Irf_Gam1 = 6, Irf_Gam0 = 7;
// A special reflection's own parameters, counted from the first of its five:
// the Gaussian strain term added to U and the Lorentzian size term added to Y.
constexpr int32_t Special_Del_U = 3, Special_Del_Y = 4;

// Integral breadth in the units of h, by mixing the two shapes with eta. A pure Gaussian (eta 0)
// gives 0.5 * 2.1289 = 1.0645 h, and a pure Lorentzian (eta 1) gives 0.5 * pi = 1.5708 h.
float pseudo_voigt_breadth(float h, float eta) { return 0.5f * h / (eta / Pi + (1.0f - eta) / Sqrt_Pi_Ln2); }

// (H, eta) of the pseudo-Voigt of widths hg and hl; (0, 0) for no width.
void width_pair(float hg, float hl, float& h, float& eta) {
  // Widths that are practically zero never reach TCH_PV. The (0, 0) left behind gives a breadth of
  // 0, which WRITE_MIC_LINE then takes as no size or no strain broadening.
  h = eta = 0.0f;
  if (std::abs(hl) + std::abs(hg) >= 1.0e-6f) TCH_PV(hg, hl, h, eta);
}

// Only the second reason differs between size and strain, so the caller supplies it with its own
// numbering and indent.
void write_reasons(const char* second) {
  rt::write(u, "(A)", "  Possible reasons: (1) The broadening of reflections is resolution limited");
  rt::write(u, "(A)", second);
  rt::write(u, "(A)", "                    (3) The resolution function is not properly given");
}

}  // namespace

// The full heading is written only for unit 0. Unit 1 gets a single notice, and any other unit
// leaves the file without a heading.
void WRITE_MIC_HEADER(int32_t n, int32_t p) {
  const int32_t uni = PATTERN_SETTINGS.Uni(p);
  if (uni == 1) {
    rt::write(u, "(A)", "!   Microstructural analysis not available at present for T.O.F.");
    return;
  }
  if (uni != 0) return;
  const auto line = [](const std::string& text) { rt::write(u, "(A)", text); };
  line("!  MICRO-STRUCTURAL ANALYSIS FROM BROVENIX (still under development!)");
  line("!  ==================================================================");
  rt::write(u, "(2(A,I3),1X,A30)", "!  Pattern No:", p, " Phase No.: ", n, rt::fit(PHASE_SETTINGS.PHASE_NAME(n), 30));
  rt::write(u, "(A,A)", "!  Code of PCR-file: ", rt::fit(JOB_NAMES.CODFIL, 512));
  rt::write(u, "(A,A)", "!  Date and Time   : ", rt::fit(Run_Clock.DATE_TIME_TEXT, 70));
  line("!  Micro-structural analysis based in the parameters used in the input control file PCR");
  line("!  The values are given for each individual reflection in order to take into account"
       " eventual anisotropic broadening");
  line("!  In some cases the comment \"<- Resolution limited\" appears, this means that the "
       "reflection is not broadened");
  line("!  In such a case the items are: s, HGo, HGi, HLo, HLi, HG^2, HL, h, k, l, ivk");
  line("!  If negative values for HG^2 or HL are calculated, the resolution may be wrong");
  line("!   ");
  line("!  A summary of Micro-structural model is given at the end of the file.");
  line("!  FWHM (HG, HL, ...) are given in the same unit as that of the scattering variable");
  line("!  Integral breadths (Beta) are given in reciprocal lattice units (1/angstroms) x 1000");
  line("!  Apparent sizes are given in the same units as lambda (angstroms) (Scherrer Formula)");
  line("!  Strains are given in %% (x 10000) (Strain= e = 1/2 * beta * d)");
  line("!  The strain here correspond to 1/4 of the apparent strain defined by Stokes and Wilson");
  line("!  It is the so-called Maximum (upper limit) strain, related by a constant factor to the ");
  line("!  root-mean-square-strain (RMSS). In case of Gaussian distribution; e(RMS)=SQRT(2/pi) e ");
  line("!");
  line("!  An apparent size equal to 99999 means no size broadening");
  line("!  The following items are output:");
  line("!     s=1/d : reciprocal distance,   HGo, HGi: observed and instrumental Gaussian FWHM    ");
  line("!                                    HLo, HLi: observed and instrumental Lorentzian FWHM    ");
  line("!     betaG, betaL, beta: Gaussian, Lorentzian and total Sample Integral Breadth   ");
  line("!      ");
  line("!     \"beta\" is calculated using the De Keijser formula (J.Appl.Cryst. 1982, 15, 308-31)  ");
  line("!     For internal calculations we use beta_TCH  (see below)  ");
  line("!      ");
  line("!     betaVo, HpVo,  eta: Integral Breadth, FWHM and eta values of the total observed"
       " pseudo-Voigt profile ");
  line("!      ");
  line("!     The apparent sizes/strains are calculated for each reflection using the formula:  ");
  line("!      ");
  line("!      App-size (Angstroms) =  1/(Beta-size)");
  line("!      Max-strain (%%) =  1/2 (Beta-strain) * d(hkl) = 1/4 eta(app-strain Stokes-Wilson)");
  line("!      ");
  line("!      (Beta-size) is obtained from the size parameters contributing to the FWHM:");
  line("!              FWHM^2 (G-size) = Hgz^2 = IG/cos^2(theta)");
  line("!              FWHM   (L-size) = Hlz   = ( Y + F(Sz))/cos(theta) ");
  line("!     (Beta-strain) is obtained from the strain parameters contributing to the FWHM: ");
  line("!              FWHM^2 (G-strain) = Hgs^2 =   = (U+[(1-z)DST]^2) tan^2(theta) ");
  line("!              FWHM   (L-strain) = Hls   = (X+ z DST) tan(theta) ");
  line("!      ");
  line("!       In both cases (H,eta) are calculated from TCH formula and then Beta-pV is calculated");
  line("!                beta-pV= 0.5*H/( eta/pi+(1.0-eta)/sqrt(pi/Ln2))");
  line("!      ");
  line("!      The standard deviations appearing in the global average apparent size and strain is");
  line("!      calculated using the different reciprocal lattice directions. ");
  line("!      It is a measure of the degree of anisotropy, not of the estimated error!");
  line("!      ");
  // These column titles follow the order and widths of the two long formats in WRITE_MIC_LINE. A
  // column added or moved in one place must be changed in the other, and in whatever reads the
  // file back.
  rt::write(u, "(A,A)",
            "!    s=1/d     HGo       HGi       HLo       HLi       betaG     betaL      beta    betaVo",
            "  App-size Max-strain    h     k     l     twtet/TOF       HpVo     eta     Icalc     Iobs   Beta_TCH");
}

// Splits the widths of reflection j, writes its line and adds its size and strain to the caller's
// running sums. A flag returned as 1 means that quantity added nothing to its sum.
void WRITE_MIC_LINE(int32_t p, int32_t j, float icalc, float iobs, float& s_size, float& s_strain, float& s_size2,
                    float& s_strain2, int32_t& no_size, int32_t& no_strain) {
  const auto& s = PATTERN_SETTINGS;
  const auto& R = REFLECTION_ARRAYS;
  no_size = no_strain = 0;
  int32_t h = 0, k = 0, l = 0, code = 0, n = 0;
  // The phase number comes from the packed reflection itself and selects every phase parameter
  // used below.
  Unpack_Irefs(R.IREFS(j, p), h, k, l, code, n);
  const int32_t ivk = R.IHKL(j, p);
  float hr = static_cast<float>(h), kr = static_cast<float>(k), lr = static_cast<float>(l);
  // For a satellite the propagation vector is added to the indices: (1 0 0) with vector (0.5 0 0)
  // becomes (1.5 0 0). The integer h, k, l are kept for the lines that print whole indices. Vector
  // numbers outside 1..24 add nothing.
  if (PHASE_SETTINGS.Nvk(n) != 0 && ivk >= 1 && ivk <= 24) {
    hr += PHASE_SETTINGS.PVK(1, ivk, n);
    kr += PHASE_SETTINGS.PVK(2, ivk, n);
    lr += PHASE_SETTINGS.PVK(3, ivk, n);
  }
  const float par_u = PHASE_PATTERN_PARAMETERS.PHASE_PAR(n, ps::U, p);
  const auto par = [&](int32_t slot) { return PHASE_PATTERN_PARAMETERS.PHASE_PAR(n, slot, p); };
  const int32_t uni = s.Uni(p);
  // The spacing d must not be zero, since its reciprocal is used throughout.
  const float d = R.REFS(j, 4, p), sr = 1.0f / d;
  float hgo = R.HALFG(j, p), hgi = 0.0f, hli = 0.0f;
  const float hlo = R.HALFL(j, p);
  // For this unit HALFG holds a variance, so its root is scaled to a FWHM: 4 gives 2.35482 * 2 =
  // 4.70964. The instrumental variance is built from the resolution slots and converted the same
  // way, while the Lorentzian width is already a FWHM.
  if (uni == 1) {
    const auto irf = [&](int32_t slot) { return s.IRF_PARAMS(slot, p); };
    hgo = Fwhm_Of_Sigma * std::sqrt(R.HALFG(j, p));
    hgi = Fwhm_Of_Sigma * std::sqrt(d * d * (d * d * irf(Irf_Sig2) + irf(Irf_Sig1)) + irf(Irf_Sig0));
    hli = irf(Irf_Gam1) * d + irf(Irf_Gam0) + irf(Irf_Gam2) * d * d;
  } else if (uni == 0) {
    // GGI is stored as a squared width and needs the root; CCI is used directly.
    hgi = std::sqrt(R.GGI(j, p));
    hli = R.CCI(j, p);
  }
  // Gaussian widths subtract as squares, Lorentzian widths linearly. Observed 0.10 and
  // instrumental 0.08 leave 0.0036, a sample width of 0.06; Lorentzian 0.05 and 0.02 leave 0.03.
  const float hg2 = hgo * hgo - hgi * hgi, hl = hlo - hli;
  // A negative remainder means the reflection is narrower than the resolution allows. It gets the
  // short line and both flags, so it stays out of both averages. A remainder of exactly zero goes
  // on to the full analysis.
  if (hg2 < 0.0f || hl < 0.0f) {
    rt::write(u, "(7F8.4,3I6,I6,A)", sr, hgo, hgi, hlo, hli, hg2, hl, h, k, l, ivk, " <- Resolution limited");
    no_size = no_strain = 1;
    return;
  }
  float h_tch = 0.0f, eta_tch = 0.0f;
  TCH_PV(std::sqrt(std::abs(hg2)), hl, h_tch, eta_tch);
  float beta_tch = pseudo_voigt_breadth(h_tch, eta_tch);
  // These are the FWHM and eta of the whole observed profile, so beta_vo still contains the
  // instrumental part, unlike beta_tch.
  const float h_obs = R.REFS(j, 1, p), eta_obs = R.GAM(j, p);
  float beta_vo = pseudo_voigt_breadth(h_obs, eta_obs);

  // Sample strain and size terms of the phase's models, divided by s^4 and s^2.
  Reciprocal_Metric metric{};
  // The six cell parameters are read as consecutive slots starting at Cell_A; both model calls
  // below depend on that order.
  for (int32_t c = 0; c < 6; ++c) metric[static_cast<size_t>(c)] = par(ps::Cell_A + c);
  const float s2 = sr * sr;
  float dst2 = 0.0f, fsz = 0.0f;
  STRAIN(p, j, hr, kr, lr, n, dst2, s2, metric);
  SIZE_BROADENING(p, j, 1, hr, kr, lr, n, fsz, s2, metric);
  float sg = 0.0f, sl = 0.0f;
  // ICOD is the first slot of the reflection's own parameters, and zero or less means it has none.
  // With ICOD 40 the strain term is read from slot 43 and the size term from slot 44.
  if (R.SPEC_REF(j, p) && R.ICOD(j, p) > 0) {
    sg = par(R.ICOD(j, p) + Special_Del_U);
    sl = par(R.ICOD(j, p) + Special_Del_Y);
  }
  // What follows depends on the Bragg angle and one wavelength, so it applies only to unit 0. No
  // line is written for other units.
  if (uni != 0) return;

  const float two_theta = R.REFS(j, 2, p), theta = 0.5f * two_theta;
  const float c = zorl::Cos_Deg(theta), t = zorl::Tan_Deg(theta);
  const float z = par(ps::LorStr);
  // The fraction z of the anisotropic strain goes linearly to the Lorentzian width, the rest
  // squared to the Gaussian. With dst2 = 0.04 and z = 0.25 the Lorentzian gets 0.25 * 0.2 = 0.05
  // and the squared Gaussian gets 0.5625 * 0.04 = 0.0225. Strain widths grow with tan(theta).
  const float hls = (par(ps::X) + z * std::sqrt(std::abs(dst2))) * t;
  const float hgs = t * std::sqrt(std::abs(sg + (1.0f - z) * (1.0f - z) * dst2 + par_u));
  // Size widths grow with 1/cos(theta), which is what separates them from strain. The reflection's
  // own term, the size model and Y add up linearly.
  const float hlz = (sl + fsz + par(ps::Y)) / c;
  const float hgz = std::sqrt(std::abs(par(ps::GauSiz))) / c;
  float h_s = 0.0f, eta_s = 0.0f, h_z = 0.0f, eta_z = 0.0f;
  // Size and strain are each combined into their own pseudo-Voigt, so the breadths below do not
  // mix the two effects.
  width_pair(hgs, hls, h_s, eta_s);
  width_pair(hgz, hlz, h_z, eta_z);

  const float lambda = s.Lambda1(p);
  // Since s = 2 sin(theta)/lambda, a breadth in two-theta becomes one in s through
  // cos(theta)/lambda, with degrees turned into radians. At theta = 30 and lambda = 1.54 the
  // factor is about 0.00982, so 0.1 degrees gives 0.00098.
  const float kf = c / lambda * zorl::Radians_Per_Degree_F;
  // The early exit has already removed negative differences; the absolute value only keeps
  // rounding from putting a tiny negative number under the root.
  const float beta_g =
      c / lambda * std::sqrt(std::abs((Gauss_Breadth * hgo) * (Gauss_Breadth * hgo) - (Gauss_Breadth * hgi) * (Gauss_Breadth * hgi)));
  const float beta_l = (hlo - hli) * Lorentz_Breadth * c / lambda;
  // The Lorentzian breadth stands alone when the Gaussian one is negligible, which also avoids
  // dividing by it. At the other end, q = 0 makes the bracket 0.5 * 2 = 1, so beta equals beta_g.
  float beta = beta_l;
  if (beta_g > 1.0e-8f) {
    // De Keijser's total breadth of a Voigt from its two parts.
    const float q = std::abs(beta_l / (1.7724539f * beta_g));
    beta = beta_g / ((-0.88622695f - 0.234f * std::exp(-2.176f * q)) * q + 0.5f * std::sqrt(Pi * q * q + 4.0f));
  }
  // Both breadths were computed in degrees and must be scaled before they are printed beside the
  // reciprocal ones.
  beta_tch *= kf;
  beta_vo *= kf;
  const float beta_z = kf * pseudo_voigt_breadth(h_z, eta_z);
  // 99999 is printed when the size breadth is below 1e-5, that is for sizes beyond 100000
  // angstroms, and is not added to the sums. A breadth of 0.002 gives 500 angstroms.
  float size = 99999.0f;
  if (beta_z < 1.0e-5f) {
    no_size = 1;
  } else {
    size = 1.0f / beta_z;
    s_size += size;
    s_size2 += size * size;
  }
  // Half the breadth times d, scaled by 10000: 0.001 at d = 2 gives 10. Below the threshold the
  // line shows 0 and the sums are left alone.
  const float beta_s = kf * pseudo_voigt_breadth(h_s, eta_s);
  float strain = 0.0f;
  if (beta_s < 1.0e-5f) {
    no_strain = 1;
  } else {
    strain = 0.5f * beta_s * d * 10000.0f;
    s_strain += strain;
    s_strain2 += strain * strain;
  }
  // Satellites print fractional indices, other reflections whole ones. 3F6.2 and 3I6 both take 18
  // characters, so the columns after them stay aligned in either case.
  if (PHASE_SETTINGS.Nvk(n) != 0 && ivk != 0)
    rt::write(u, "(9F10.4,F10.2,F10.4,3F6.2,2X,3F8.4,2F10.2,F10.4)", sr, hgo, hgi, hlo, hli, 1000.0f * beta_g,
              1000.0f * beta_l, 1000.0f * beta, 1000.0f * beta_vo, size, strain, hr, kr, lr, two_theta, h_obs, eta_obs,
              icalc, iobs, 1000.0f * beta_tch);
  else
    rt::write(u, "(9F10.4,F10.2,F10.4,3I6,2X,3F8.4,2F10.2,F10.4)", sr, hgo, hgi, hlo, hli, 1000.0f * beta_g,
              1000.0f * beta_l, 1000.0f * beta, 1000.0f * beta_vo, size, strain, h, k, l, two_theta, h_obs, eta_obs,
              icalc, iobs, 1000.0f * beta_tch);
}

// A failed opening has to be dealt with before the heading is written. The sums are cleared for
// each file because they are shared by all phases and patterns; one file must be closed before the
// next is opened.
void Open_Microstructure_File(int32_t p, int32_t n) {
  OPEN_JOB_FILES(24, p, n);
  Stop_On_Open_Error();
  EXPUT_MOD.Mic = Microstructure_Sums{};
  WRITE_MIC_HEADER(n, p);
}

void Microstructure_Reflection(int32_t p, int32_t j, float icalc, float iobs) {
  auto& m = EXPUT_MOD.Mic;
  int32_t no_size = 0, no_strain = 0;
  WRITE_MIC_LINE(p, j, icalc, iobs, m.S_size, m.S_strain, m.S_size2, m.S_strain2, no_size, no_strain);
  // Size and strain have separate counts because a reflection can give one without the other, and
  // each average needs its own divisor.
  if (no_size != 1) ++m.N_size;
  if (no_strain != 1) ++m.N_strain;
  // The limit is taken on the running sum of sizes, as the size surface
  // expects it.
  if (m.S_size < 15000.0f) m.Smax = std::max(m.Smax, m.S_size);
}

// One of the two averages: the reasons when no reflection gave a value,
// else the mean and the spread over the reflection directions.
void write_average(int32_t count, float sum, float sum2, const char* none, const char* reason, const char* format,
                   const char* text) {
  // An empty count would divide by zero below, so the possible reasons are printed in place of an
  // average.
  if (count < 1) {
    rt::write(u, "(/,A)", none);
    write_reasons(reason);
    return;
  }
  // Population deviation from the two sums: sizes 100 and 300 give mean 200, mean square 50000 and
  // deviation sqrt(50000 - 40000) = 100. The absolute value covers a difference that rounding
  // makes slightly negative, as when all values are equal.
  const float mean = sum / static_cast<float>(count);
  const float sd = std::sqrt(std::abs(sum2 / static_cast<float>(count) - mean * mean));
  // The caller's format must accept exactly these five items: text, mean, bracket, deviation,
  // bracket.
  rt::write(u, format, text, mean, " (", sd, ")");
}

void Close_Microstructure_File(int32_t p, int32_t n) {
  const auto& m = EXPUT_MOD.Mic;
  // The averages are written only for profile 7; for other profiles the file ends with its
  // reflection lines.
  if (PHASE_PATTERN_PARAMETERS.Npr(n, p) == 7) {
    write_average(m.N_size, m.S_size, m.S_size2,
                  "  Average apparent size cannot be calculated (no size broadening)! ",
                  "                    (2) No size parameter has been refined", "(/,2(A,F9.2),A)",
                  "  Average apparent size   and standard deviation (anisotropy): ");
    write_average(m.N_strain, m.S_strain, m.S_strain2, "  Average apparent strain cannot be calculated! ",
                  "                    (2) No strain parameter has been refined", "(2(A,F9.4),A)",
                  "  Average maximum strain and standard deviation (anisotropy): ");
  }
  rt::close(u);
  // The sign of Jvi is ignored. The surfaces come after the file is closed and use the sums of
  // this phase, so they must run before the next opening clears them. Each is skipped when its own
  // count is zero.
  if (std::abs(PHASE_SETTINGS.Jvi(n)) == 5) {
    if (m.N_size >= 1) GEN_SIZEF(n, p, m.Smax);
    if (m.N_strain >= 1) GEN_STRAINF(n, p);
  }
}

}  // namespace brovenix
