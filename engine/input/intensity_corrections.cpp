// Intensity corrections of powder reflections.
//
// Lorentz-polarisation of a constant-wavelength reflection:
//   X-rays (Job 0 or 2):  Lp = (1 - K + K Cthm cos^2 2theta) / (2 sin^2 theta cos theta),
//     Cthm the factor of cos^2 2theta (cos^2 2theta_M of the monochromator, 1 without one),
//     K = Rpolarz for a synchrotron pattern (Ilo 3, or data in the synchrotron format,
//     Ins 4 or -4, whose listing gives that polarisation), else 0.5 (unpolarised tube);
//   neutrons and electrons: Lp = 1 / (2 sin^2 theta cos theta);
//   Ilo -1: Lp = 1;
//   flat plate in symmetric transmission (Ilo 2): times 1 / cos theta, the growth of the
//     irradiated volume, which does not vanish with the absorption;
//   flat plate with a position-sensitive detector at fixed incidence omega = PSD (Ilo 1):
//     times 2 sin(2theta - omega) / (sin omega + sin(2theta - omega)) (none below omega);
//   X-rays with Sent0 > 0 and Ilo 0, 3 or -1: times sin theta / sin t0 below t0 = Sent0
//     (the beam overfills the sample at low angles).
// Time of flight: d^4, times the pattern's intensity-correction curve at the
// reflection's position when its correction file gives one; energy dispersive: d^2.
// Absorption (times the factor above): see Absorption_Factor.
//
// CORR of a reflection (PREF_ORIENT and its time-of-flight and energy forms):
//   preferred orientation by the pattern's Nor (NORI):
//     0  P = G2 + (1 - G2) exp(-G1 alpha^2), alpha the acute angle between h and the axis Pr1..Pr3;
//     1  March-Dollase: P = G2 + (1 - G2) <MD(G1, alpha)>, MD = (r^2 cos^2 alpha + sin^2 alpha / r)^(-3/2)
//        averaged over the Laue-equivalent reflections; Pref2 (G2) is the untextured fraction;
//     2  multi-axial March-Dollase: P = sum_n f_n <MD(r_n, alpha_n)>, the last fraction 1 - the others;
//     3  stops the run (" P.Orient. Model not available "); others " Illegal value of NORI  ";
//   exp(-2 Bover s^2);
//   the weight of wavelength component 2 (Lambda_rat, slot 13 when refined, else Ratio);
//   surface roughness (MORE 1 or 3): P0 + Cp exp(-Tau / sin theta) (Suortti);
//   time of flight: absorption exp(-(ABSCOR1 + ABSCOR2 lambda)) when Iabscor is not 0 (a
//   wavelength-independent and a 1/v term of the attenuation), lambda = d x 2 sin theta_bank,
//   and Sabine's extinction E_L cos^2 theta + E_B sin^2 theta with x = ExtTOF (lambda F / V)^2.
// The derivatives of DERIV are those of F^2 x CORR: the structure-factor derivatives are
// multiplied by CORR (extinction taken at the current F^2) and each correction parameter adds
// its multiplier x F^2 x dCORR/dparameter.
#include "engine/input/intensity_corrections.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "crystlib/geometry/geometry_quadrature.h"
#include "crystlib/math/zorl_math_general.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/input/data_input.h"
#include "engine/profiles/profiles_internal.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace brovenix {
namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr float Deg = static_cast<float>(Pi / 180.0);

// Phase slots of the corrections.
constexpr int32_t Slot_Bover = 2, Slot_Pref1 = 12, Slot_Pref2 = 13, Slot_ExtTOF = 17, Slot_Abscor1 = 41,
                  Slot_Abscor2 = 42;
// Pattern slots: microabsorption and the ratio of the second wavelength.
constexpr int32_t Slot_P0 = 10, Slot_Cp = 11, Slot_Tau = 12, Slot_Lambda_rat = 13;

bool Xray_Job(int32_t n) {
  const int32_t job = PATTERN_SETTINGS.Job(n);
  return job == 0 || job == 2;
}

// One correction factor with its derivatives by its parameters (phase or pattern slots).
struct Factor {
  float value = 1.0f;
  struct Part {
    bool phase;
    int32_t slot;
    float d;  // d value / d parameter
  };
  std::vector<Part> parts;
};

// The distinct Laue-equivalent reflections of h (h and -h counted once).
std::vector<std::array<float, 3>> Laue_Equivalents(int32_t p, const std::array<float, 3>& h) {
  std::vector<std::array<float, 3>> out;
  const zorl::SPACE_GROUP_TYPE& g = PHASE_SETTINGS.PHASE_SPG(p);
  const int32_t nops = g.Ops.allocated() ? std::min<int32_t>(g.Num_Reduced_Ops, static_cast<int32_t>(g.Ops.size())) : 0;
  const auto same = [](const std::array<float, 3>& a, const std::array<float, 3>& b, float s) {
    return std::fabs(a[0] - s * b[0]) < 1e-4f && std::fabs(a[1] - s * b[1]) < 1e-4f && std::fabs(a[2] - s * b[2]) < 1e-4f;
  };
  for (int32_t k = 1; k <= std::max(nops, 1); ++k) {
    std::array<float, 3> e = h;
    if (nops > 0) {
      const auto& R = g.Ops(k).Rotation;
      for (int j = 1; j <= 3; ++j) e[j - 1] = h[0] * R(1, j) + h[1] * R(2, j) + h[2] * R(3, j);
    }
    bool seen = false;
    for (const auto& o : out) seen = seen || same(o, e, 1.0f) || same(o, e, -1.0f);
    if (!seen) out.push_back(e);
  }
  return out;
}

float Cos_To_Axis(const std::array<float, 3>& h, float q, const Reciprocal_Metric& g, int32_t p, int32_t axis,
                  int32_t n) {
  const auto& po = PHASE_PATTERN_PARAMETERS.PREF_ORIENT;
  const float c = detail_profiles::Direction_Cosine(h[0], h[1], h[2], q, g, po(p, 1, axis, n), po(p, 2, axis, n),
                                                    po(p, 3, axis, n), po(p, 4, axis, n));
  return std::clamp(std::fabs(c), 0.0f, 1.0f);
}

// The mean March-Dollase factor of h's Laue equivalents for axis `axis` and ratio r.
float Mean_March_Dollase(const std::vector<std::array<float, 3>>& eq, float q, const Reciprocal_Metric& g, int32_t p,
                         int32_t axis, int32_t n, float r, float& d_dr) {
  float sum = 0.0f, dsum = 0.0f;
  for (const auto& e : eq) {
    float d = 0.0f;
    sum += March_Dollase(r, Cos_To_Axis(e, q, g, p, axis, n), &d);
    dsum += d;
  }
  const float m = static_cast<float>(eq.size());
  d_dr = dsum / m;
  return sum / m;
}

Factor Preferred_Orientation(int32_t n, int32_t p, float q, const std::array<float, 3>& h,
                             const Reciprocal_Metric& g) {
  const auto& P = PHASE_PATTERN_PARAMETERS;
  Factor f;
  const int32_t nori = PATTERN_SETTINGS.Nor(n);
  const float g1 = P.PHASE_PAR(p, Slot_Pref1, n), g2 = P.PHASE_PAR(p, Slot_Pref2, n);
  switch (nori) {
    case 0: {
      const float a = std::acos(Cos_To_Axis(h, q, g, p, 1, n));
      const float e = std::exp(-g1 * a * a);
      f.value = g2 + (1.0f - g2) * e;
      f.parts = {{true, Slot_Pref1, -(1.0f - g2) * a * a * e}, {true, Slot_Pref2, 1.0f - e}};
      return f;
    }
    case 1: {
      float dmd = 0.0f;
      const float md = Mean_March_Dollase(Laue_Equivalents(p, h), q, g, p, 1, n, g1, dmd);
      f.value = g2 + (1.0f - g2) * md;
      f.parts = {{true, Slot_Pref1, (1.0f - g2) * dmd}, {true, Slot_Pref2, 1.0f - md}};
      return f;
    }
    case 2: {
      const int32_t naxes = std::clamp(PHASE_SETTINGS.naxes(p, n), 1, 5);
      const auto eq = Laue_Equivalents(p, h);
      std::array<float, 5> md{}, dmd{}, frac{};
      float rest = 1.0f;
      for (int32_t a = 1; a <= naxes; ++a) {
        md[a - 1] = Mean_March_Dollase(eq, q, g, p, a, n, P.PHASE_PAR(p, 83 + 2 * a, n), dmd[a - 1]);
        frac[a - 1] = a < naxes ? P.PHASE_PAR(p, 84 + 2 * a, n) : rest;
        if (a < naxes) rest -= frac[a - 1];
      }
      f.value = 0.0f;
      for (int32_t a = 1; a <= naxes; ++a) {
        f.value += frac[a - 1] * md[a - 1];
        f.parts.push_back({true, 83 + 2 * a, frac[a - 1] * dmd[a - 1]});
        if (a < naxes) f.parts.push_back({true, 84 + 2 * a, md[a - 1] - md[naxes - 1]});
      }
      return f;
    }
    case 3:
      STOP_MESSAGE(" P.Orient. Model not available ", 1);
      return f;
    default:
      STOP_MESSAGE(" Illegal value of NORI  ", 1);
      return f;
  }
}

// CORR = product of the factors; F2 and DERIV updated.
void Apply(int32_t n, int32_t i, int32_t p, const std::vector<Factor>& factors, float& F2, bool derivs) {
  float corr = 1.0f;
  for (const Factor& f : factors) corr *= f.value;
  REFLECTION_ARRAYS.CORR(i, n) = corr;
  const float f2 = F2;
  F2 = f2 * corr;
  const int32_t npar = RUN_ARRAYS.N_Refined;
  if (!derivs || npar == 0) return;
  auto& deriv = REFINED_PARAMETER_ARRAYS.DERIV;
  for (int32_t k = 1; k <= npar; ++k) deriv(k) *= corr;
  for (size_t a = 0; a < factors.size(); ++a) {
    float others = 1.0f;
    for (size_t b = 0; b < factors.size(); ++b)
      if (b != a) others *= factors[b].value;
    for (const Factor::Part& part : factors[a].parts) {
      const float v = f2 * others * part.d;
      if (part.phase)
        Add_Phase_Deriv(p, part.slot, n, v);
      else
        Add_Pattern_Deriv(part.slot, n, v);
    }
  }
}

Factor Temperature(int32_t n, int32_t p, float s2) {
  const float b = PHASE_PATTERN_PARAMETERS.PHASE_PAR(p, Slot_Bover, n);
  Factor f;
  f.value = std::exp(-2.0f * b * s2);
  f.parts = {{true, Slot_Bover, -2.0f * s2 * f.value}};
  return f;
}

}  // namespace

float March_Dollase(float r, float cos_a, float* d_dr) {
  if (std::fabs(r) < 1.0e-5f) r = 1.0f;
  const float c2 = cos_a * cos_a, s2 = std::max(0.0f, 1.0f - c2);
  const float base = r * r * c2 + s2 / r;
  const float v = std::pow(base, -1.5f);
  if (d_dr) *d_dr = -1.5f * v / base * (2.0f * r * c2 - s2 / (r * r));
  return v;
}

double Cylinder_Transmission(double muR, double theta) {
  // Polar quadrature over the unit disc: Gauss-Legendre in the radius, the
  // periodic trapezoid rule in the angle. The beam runs along +x; the
  // diffracted ray leaves at 2theta.
  static const std::vector<std::pair<double, double>> rule = zorl::Gauss_Legendre_Rule(64);
  constexpr int Angles = 128;
  const double ux = std::cos(2.0 * theta), uy = std::sin(2.0 * theta);
  double sum = 0.0;
  for (const auto& [node, weight] : rule) {
    const double rho = 0.5 * (node + 1.0), wr = 0.5 * weight * rho;
    for (int k = 0; k < Angles; ++k) {
      const double phi = 2.0 * Pi * k / Angles;
      const double x = rho * std::cos(phi), y = rho * std::sin(phi);
      const double l_in = x + std::sqrt(std::max(0.0, 1.0 - y * y));
      const double pu = x * ux + y * uy;
      const double l_out = -pu + std::sqrt(std::max(0.0, pu * pu - (rho * rho - 1.0)));
      sum += wr * std::exp(-muR * (l_in + l_out));
    }
  }
  return sum * (2.0 * Pi / Angles) / Pi;
}

void ABS_CYL_COEFFS(float muR) {
  ABS_CYL_STATE_Type& s = ABS_CYL_STATE;
  if (s.muR == muR) return;
  for (int32_t k = 0; k < ABS_CYL_STATE_Type::Points; ++k)
    s.transmission[static_cast<size_t>(k)] = static_cast<float>(Cylinder_Transmission(muR, 0.5 * k * Pi / 180.0));
  s.muR = muR;
}

float Absorption_Factor(int32_t iabscor, float muR, float theta) {
  if (muR <= 1.0e-6f) return 1.0f;
  switch (iabscor) {
    case 1: {
      const float c = std::cos(theta);
      return c > 1.0e-6f ? std::exp(-muR * (1.0f / c - 1.0f)) : 0.0f;
    }
    case 2: {
      // Hewat's fit to the cylinder transmission, meant for muR up to about 1.
      const float s2 = std::sin(theta) * std::sin(theta);
      return std::exp(-(1.7133f - 0.0368f * s2) * muR + (0.0927f + 0.375f * s2) * muR * muR);
    }
    case 4: {
      ABS_CYL_COEFFS(muR);
      const float x = std::clamp(theta / Deg, 0.0f, 90.0f) * 2.0f;
      const int32_t k = std::min(static_cast<int32_t>(x), ABS_CYL_STATE_Type::Points - 2);
      const float f = x - static_cast<float>(k);
      const auto& t = ABS_CYL_STATE.transmission;
      return t[static_cast<size_t>(k)] + f * (t[static_cast<size_t>(k + 1)] - t[static_cast<size_t>(k)]);
    }
    default:
      return 1.0f;
  }
}

float TOF_LORENTZ_CURVE(int32_t pattern, float x) {
  const auto& s = PATTERN_SETTINGS;
  const int32_t n = std::clamp(s.TOF_CORR_NPTS(pattern), 0, 150);
  if (n == 0) return 0.0f;
  if (s.TOF_CORR_TABLE(pattern)) {
    const float* t = &s.TOF_CORR_X(1, pattern);
    const float* y = &s.TOF_CORR_Y(1, pattern);
    const int32_t i = std::max(zorl::Locate_In_Table(zorl::Vector_View<const float>(t, n), n, x), 1);
    if (i >= n || x >= t[n - 1]) return y[n - 1];
    const float dx = t[i] - t[i - 1];
    return dx != 0.0f ? y[i - 1] + (x - t[i - 1]) * (y[i] - y[i - 1]) / dx : y[i - 1];
  }
  float value = 0.0f, power = 1.0f;
  for (int32_t k = 1; k <= n; ++k) {
    value += s.TOF_CORR_Y(k, pattern) * power;
    power *= x;
  }
  return value;
}

void REFL_CORRECTIONS(int32_t phase, int32_t pattern, float d, float sin_theta, float cos_theta, float position,
                      float& factor, int32_t c) {
  (void)phase;
  const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  const int32_t n = pattern;
  if (s.Uni(n) == 1) {
    factor = d * d * d * d;
    if (s.TOF_CORR_TABLE(n) || s.TOF_CORR_POLY(n)) factor *= TOF_LORENTZ_CURVE(n, position);
    return;
  }
  if (s.Uni(n) == 2) {
    factor = d * d;
    return;
  }
  const float theta = std::atan2(sin_theta, cos_theta);
  const int32_t ilo = s.Ilo(n);
  const bool xray = Xray_Job(n);
  float lp = 1.0f;
  if (ilo != -1) {
    const float s2 = sin_theta * sin_theta;
    const float den = std::max(2.0f * s2 * cos_theta, 1.0e-12f);
    if (xray) {
      const bool synchrotron = ilo == 3 || std::abs(s.Ins(n)) == 4;
      const float k = synchrotron ? s.Rpolarz(n) : 0.5f;
      const float c2t = 1.0f - 2.0f * s2;
      lp = (1.0f - k + k * s.Cthm(n) * c2t * c2t) / den;
    } else {
      lp = 1.0f / den;
    }
    if (ilo == 2) lp /= std::max(cos_theta, 1.0e-6f);
    if (ilo == 1 && s.PSD(n) != 0.0f) {
      const float omega = s.PSD(n) * Deg;
      const float out = std::sin(2.0f * theta - omega);
      const float sum = std::sin(omega) + out;
      lp *= out > 0.0f && sum > 0.0f ? 2.0f * out / sum : 0.0f;
    }
  }
  if (xray && s.Sent0(n) > 0.0f && (ilo == 0 || ilo == 3 || ilo == -1) && theta < s.Sent0(n) * Deg)
    lp *= sin_theta / std::sin(s.Sent0(n) * Deg);
  const float mu = c == 2 && s.muR2(n) > 1.0e-9f ? s.muR2(n) : s.muR(n);
  factor = lp * Absorption_Factor(s.Iabscor(n), mu, theta);
}

void PREF_ORIENT(int32_t n, int32_t c, int32_t i, int32_t p, float q, float s2, const std::array<float, 3>& hkl,
                 const Reciprocal_Metric& metric, float sin2, float& F2, bool derivs) {
  const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  std::vector<Factor> fs{Preferred_Orientation(n, p, q, hkl, metric), Temperature(n, p, s2)};
  if (c == 2) {
    const bool refined = s.PATTERN_PAR_NUM(Slot_Lambda_rat, n) > 0 || s.PATTERN_PARAMS(Slot_Lambda_rat, n) != 0.0f;
    Factor w;
    w.value = refined ? s.PATTERN_PARAMS(Slot_Lambda_rat, n) : s.Ratio(n);
    if (refined) w.parts = {{false, Slot_Lambda_rat, 1.0f}};
    fs.push_back(w);
  }
  if (s.More(n) == 1 || s.More(n) == 3) {
    const float p0 = s.PATTERN_PARAMS(Slot_P0, n), cp = s.PATTERN_PARAMS(Slot_Cp, n);
    const float tau = s.PATTERN_PARAMS(Slot_Tau, n);
    const float st = std::sqrt(std::max(sin2, 1.0e-12f));
    const float e = std::exp(-tau / st);
    Factor m;
    m.value = p0 + cp * e;
    m.parts = {{false, Slot_P0, 1.0f}, {false, Slot_Cp, e}, {false, Slot_Tau, -cp * e / st}};
    fs.push_back(m);
  }
  Apply(n, i, p, fs, F2, derivs);
}

void PREF_ORIENT_TOF(int32_t n, int32_t i, int32_t p, float q, float s2, const std::array<float, 3>& hkl,
                     const Reciprocal_Metric& metric, float& F2, bool derivs) {
  const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  const auto& P = PHASE_PATTERN_PARAMETERS;
  std::vector<Factor> fs{Preferred_Orientation(n, p, q, hkl, metric), Temperature(n, p, s2)};
  const float d = q > 0.0f ? 1.0f / std::sqrt(q) : 0.0f;
  const float bank = s.PATTERN_PARAMS(9, n);  // 2 sin theta of the bank
  const float lambda = d * bank;
  if (s.Iabscor(n) != 0) {
    Factor a;
    a.value = std::exp(-(P.PHASE_PAR(p, Slot_Abscor1, n) + P.PHASE_PAR(p, Slot_Abscor2, n) * lambda));
    a.parts = {{true, Slot_Abscor1, -a.value}, {true, Slot_Abscor2, -lambda * a.value}};
    fs.push_back(a);
  }
  const float ext = P.PHASE_PAR(p, Slot_ExtTOF, n);
  if (ext != 0.0f || P.PHASE_PAR_NUM(p, Slot_ExtTOF, n) > 0) {
    const float v = P.CELL_VOLUME(1, p, n) > 0.0f ? P.CELL_VOLUME(1, p, n) : 1.0f;
    const float unit = lambda * lambda * std::max(F2, 0.0f) / (v * v);  // x per unit of ExtTOF
    float dE = 0.0f;
    Factor e;
    e.value = Sabine_Extinction(std::max(ext, 0.0f) * unit, 0.25f * bank * bank, &dE);
    e.parts = {{true, Slot_ExtTOF, ext > 0.0f ? dE * unit : 0.0f}};
    fs.push_back(e);
  }
  Apply(n, i, p, fs, F2, derivs);
}

void PREF_ORIENT_ED(int32_t n, int32_t i, int32_t p, float q, float s2, const std::array<float, 3>& hkl,
                    const Reciprocal_Metric& metric, float& F2, bool derivs) {
  Apply(n, i, p, {Preferred_Orientation(n, p, q, hkl, metric), Temperature(n, p, s2)}, F2, derivs);
}

float Sabine_Extinction(float x, float sin2_theta, float* dE_dx) {
  // Laue component E_L = exp(-x) (I0(x) + I1(x)), whose series Sabine's small-x form
  // 1 - x/2 + x^2/4 - 5x^3/48 truncates, with dE_L/dx = -exp(-x) I1(x) / x; above
  // x = 30 (where exp(-x) I(x) would lose precision) its asymptotic series.
  // Bragg component E_B = 1 / sqrt(1 + x).
  x = std::max(x, 0.0f);
  double el = 1.0, del = -0.5;
  const double xd = x;
  if (xd > 30.0) {
    const double a = std::sqrt(2.0 / (Pi * xd));
    const double poly = 1.0 - 1.0 / (8.0 * xd) - 3.0 / (128.0 * xd * xd) - 15.0 / (1024.0 * xd * xd * xd);
    const double dpoly = 1.0 / (8.0 * xd * xd) + 6.0 / (128.0 * xd * xd * xd) + 45.0 / (1024.0 * xd * xd * xd * xd);
    el = a * poly;
    del = -0.5 * a / xd * poly + a * dpoly;
  } else if (xd > 0.0) {
    const double e = std::exp(-xd), i1 = std::cyl_bessel_i(1.0, xd);
    el = e * (std::cyl_bessel_i(0.0, xd) + i1);
    del = -e * i1 / xd;
  }
  const double eb = 1.0 / std::sqrt(1.0 + xd);
  const double deb = -0.5 * eb / (1.0 + xd);
  const double c2 = 1.0 - sin2_theta;
  if (dE_dx) *dE_dx = static_cast<float>(del * c2 + deb * sin2_theta);
  return static_cast<float>(el * c2 + eb * sin2_theta);
}

void Add_Phase_Deriv(int32_t p, int32_t slot, int32_t n, float value) {
  const int32_t num = PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(p, slot, n);
  if (num > 0) REFINED_PARAMETER_ARRAYS.DERIV(num) += PHASE_PATTERN_PARAMETERS.PHASE_PAR_MULT(p, slot, n) * value;
}
void Add_Pattern_Deriv(int32_t slot, int32_t n, float value) {
  const int32_t num = PATTERN_SETTINGS.PATTERN_PAR_NUM(slot, n);
  if (num > 0) REFINED_PARAMETER_ARRAYS.DERIV(num) += PATTERN_SETTINGS.PATTERN_CODES(slot, n) * value;
}

void Warn_Extinction_Fixed(const std::array<float, 3>& H) {
  EXTINCTION_WARNING.flag = true;
  EXTINCTION_WARNING.text =
      rt::fit(" ----> WARNING!: Extinction correction fixed to 1.0 for reflection: " +
                  rt::write_string("(3F8.3)", H[0], H[1], H[2]) + "  Check cell parameters !!!",
              120);
}

void EXTINCTION_SX(int32_t n, int32_t r, int32_t p, const std::array<float, 3>& H, float s2, float lambda,
                   Extinction_Row* into) {
  auto& R = REFLECTION_ARRAYS;
  auto& P = PHASE_PATTERN_PARAMETERS;
  const PHASE_SETTINGS_Type& ph = PHASE_SETTINGS;
  float m = 1.0f;
  if (rt::same(ph.K_Augmented(p), "Y") && ph.EFF_MOMENT(p) && R.IHKL(r, n) != 0) m *= static_cast<float>(ph.Nvk(p));
  if (P.Jtyp(p, n) == -1 && R.REFS(r, 6, n) > 0.0f) m *= R.REFS(r, 6, n);
  R.CORR(r, n) = m;
  if (std::fabs(H[0]) + std::fabs(H[1]) + std::fabs(H[2]) <= 1.0e-5f) return;
  const int32_t model = ph.Ext_Model(p);
  if (std::abs(ph.ipow(p, n)) == 2) {
    R.CORR(r, n) = m * R.REFS(r, 1, n);
    return;
  }
  if (model < 1 || model > 4) return;
  const float sin_t = std::sqrt(std::max(s2, 0.0f)) * lambda;
  if (sin_t > 1.0f) {
    if (into)
      into->warned = true;
    else
      Warn_Extinction_Fixed(H);
    return;
  }
  const float ff = R.FF(r, n);
  const float sin2t = 2.0f * sin_t * std::sqrt(std::max(0.0f, 1.0f - sin_t * sin_t));
  float y = 1.0f;
  std::array<float, 6> dy{};  // dy/d Ext1 .. Ext6
  if (model == 1 || model == 4) {
    float Y = 0.0f, q = 0.0f;
    std::array<float, 6> mono{1, 0, 0, 0, 0, 0};
    if (sin2t > 0.0f) {
      if (model == 1) {
        // a negative isotropic parameter is moved to 1.0E-5 in place: the
        // formula has no meaning for it
        if (P.PHASE_PAR(p, 13, n) < 0.0f) P.PHASE_PAR(p, 13, n) = 1.0e-5f;
        Y = 0.001f * ff * lambda * lambda * lambda / sin2t;
        q = P.PHASE_PAR(p, 13, n);
      } else {
        const int32_t jt = P.Jtyp(p, n);
        const float f = jt == 0 || jt == 2 ? 1.0e-6f : 0.001f;
        Y = f * ff * lambda * lambda * lambda / sin2t * 0.25f / s2;
        mono = {H[0] * H[0], H[1] * H[1], H[2] * H[2], H[0] * H[1], H[0] * H[2], H[1] * H[2]};
        for (int j = 0; j < 6; ++j) q += P.PHASE_PAR(p, 13 + j, n) * mono[static_cast<size_t>(j)];
      }
    }
    const float base = 1.0f + Y * q;
    y = base > 0.0f ? 1.0f / std::sqrt(base) : 1.0f;
    for (int j = 0; j < 6; ++j) dy[static_cast<size_t>(j)] = base > 0.0f ? -0.5f * Y * y * y * y * mono[static_cast<size_t>(j)] : 0.0f;
  } else if (sin2t > 0.0f) {
    const Extinction_Record rec{R.REFS(r, 1, n), lambda / sin2t, R.REFS(r, 2, n), R.REFS(r, 3, n)};
    EXTINCTION_FACTOR(ff, rec, P.PHASE_PAR(p, 13, n), P.PHASE_PAR(p, 14, n), model - 1, y, &dy[0], &dy[1]);
  }
  R.CORR(r, n) = m * y;
  if (RUN_ARRAYS.N_Refined == 0 || y < 1.0e-10f) return;
  for (int32_t j = 0; j < 6; ++j) {
    const float v = ff * dy[static_cast<size_t>(j)] / y;
    if (!into) {
      Add_Phase_Deriv(p, 13 + j, n, v);
      continue;
    }
    const int32_t num = P.PHASE_PAR_NUM(p, 13 + j, n);
    if (num > 0 && num <= into->size) into->row[num - 1] += P.PHASE_PAR_MULT(p, 13 + j, n) * v;
  }
}

}  // namespace brovenix
