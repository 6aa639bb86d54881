// Object form factors: shells, spheres, refinable anomalous atoms and
// harmonic shells.
#include "engine/structure_factors/object_form_factors.h"

#include <cmath>
#include <complex>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/atoms/zorl_reflections.h"
#include "crystlib/geometry/zorl_spherical_harmonics.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/scattering_tables.h"
#include "runtime/text.h"

namespace brovenix {

namespace {

constexpr float Mott_Bethe = 0.023934f;

bool Derivatives_Wanted(int32_t k) {
  return RUN_ARRAYS.N_Refined != 0 && std::abs(PATTERN_SETTINGS.Cry) < 2 && !PHASE_SETTINGS.NO_DERIV_PHASE(k);
}

bool Refined(int32_t a, int32_t slot) { return ATOM_ARRAYS.ATOM_NUM(a, slot) != 0; }

// fx(s) of species l: sum a_i exp(-b_i s2) + c.
float Xray_Part(int32_t l, int32_t p, float s2) {
  const auto& d = SCATT_TABLES.SCATT_DATA;
  float f = d(9, l, p);
  for (int32_t i = 0; i < 4; ++i) f += d(2 * i + 1, l, p) * std::exp(-d(2 * i + 2, l, p) * s2);
  return f;
}

// f' + fx(s) of the associated species, turned into the electron factor for
// electrons (the forward limit at s2 = 0, as for the atoms).
float Associated_Factor(int32_t l, int32_t p, int32_t k, float s2) {
  float f = SCATT_TABLES.DFP(l, p) + Xray_Part(l, p, s2);
  if (std::abs(PHASE_PATTERN_PARAMETERS.Jtyp(k, p)) == 4) {
    const auto& d = SCATT_TABLES.SCATT_DATA;
    f = s2 > 1e-10f ? (d(11, l, p) - f) * Mott_Bethe / s2
                    : Mott_Bethe * (d(1, l, p) * d(2, l, p) + d(3, l, p) * d(4, l, p) + d(5, l, p) * d(6, l, p) +
                                    d(7, l, p) * d(8, l, p));
  }
  return f;
}

// sin x / x and its derivative, 1 and 0 at x = 0.
void Sinc(double x, double& v, double& dv) {
  if (std::fabs(x) <= 1e-8) {
    v = 1.0;
    dv = 0.0;
    return;
  }
  v = std::sin(x) / x;
  dv = (std::cos(x) - v) / x;
}

// Sphere profiles n = 1 (homogeneous) and 2, with their derivatives; both 1
// at x = 0 (series below x = 1e-3, where the closed forms cancel).
void Sphere_Profile(int32_t n, double x, double& g, double& dg) {
  const double x2 = x * x;
  if (n == 1) {
    if (std::fabs(x) < 1e-3) {
      g = 1.0 - x2 / 10.0;
      dg = -x / 5.0;
      return;
    }
    g = 3.0 * (std::sin(x) - x * std::cos(x)) / (x2 * x);
    dg = 3.0 * std::sin(x) / x2 - 3.0 * g / x;
    return;
  }
  if (std::fabs(x) < 1e-2) {
    g = 1.0 - x2 / 14.0;
    dg = -x / 7.0;
    return;
  }
  const double x5 = x2 * x2 * x;
  g = 60.0 * (2 * x + x * std::cos(x) - 3 * std::sin(x)) / x5;
  dg = 60.0 * (2 - 2 * std::cos(x) - x * std::sin(x)) / x5 - 5.0 * g / x;
}

}  // namespace

void OBJECT_FORM_FACTOR(int32_t p, int32_t k, int32_t species, int32_t a, float s2, const std::array<float, 3>& hp,
                        float& re, float& im, Object_Derivs* d_re, Object_Derivs* d_im) {
  (void)hp;
  if (d_re) d_re->fill(0.0f);
  if (d_im) d_im->fill(0.0f);
  re = 1.0f;
  im = 0.0f;
  const int32_t l = std::abs(species);
  const std::string typ = rt::upper(rt::fit(ATOM_ARRAYS.Typ(a), 4));
  const bool derivs = Derivatives_Wanted(k);
  const auto& par = ATOM_ARRAYS.ATOM_PAR;
  const double q = 4.0 * 3.14159265358979 * std::sqrt(static_cast<double>(s2));
  if (typ == "SPHS") {
    const float f = Associated_Factor(l, p, k, s2);
    const float fpp = SCATT_TABLES.DFPP(l, p);
    const double r = par(a, 19), s = par(a, 20);
    double sinc, dsinc;
    Sinc(q * r, sinc, dsinc);
    re = static_cast<float>(f * s * sinc);
    im = static_cast<float>(fpp * s * sinc);
    if (derivs && d_re && Refined(a, 19)) (*d_re)[19] = static_cast<float>(f * s * q * dsinc);
    if (derivs && d_im && Refined(a, 19)) (*d_im)[19] = static_cast<float>(fpp * s * q * dsinc);
    if (derivs && d_re && Refined(a, 20)) (*d_re)[20] = static_cast<float>(f * sinc);
    if (derivs && d_im && Refined(a, 20)) (*d_im)[20] = static_cast<float>(fpp * sinc);
    return;
  }
  if (typ == "SPHE") {
    const int32_t n = static_cast<int32_t>(par(a, 21));
    if (n != 1 && n != 2) return;
    const double r = par(a, 19), s = par(a, 20);
    double g, dg;
    Sphere_Profile(n, q * r, g, dg);
    re = static_cast<float>(s * g);
    if (derivs && d_re && Refined(a, 19)) (*d_re)[19] = static_cast<float>(s * q * dg);
    if (derivs && d_re && Refined(a, 20)) (*d_re)[20] = static_cast<float>(g);
    return;
  }
  if (typ == "ANOM") {
    re = par(a, 19) + Xray_Part(l, p, s2);
    im = par(a, 20);
    if (derivs && d_re && Refined(a, 19)) (*d_re)[19] = 1.0f;
    if (derivs && d_im && Refined(a, 20)) (*d_im)[20] = 1.0f;
    return;
  }
  for (const char* magnetic : {"MPOL", "DIPO", "QUAD", "HXAP", "OCTU", "DISP", "MULT"})
    if (typ == magnetic) return;
  Stop_Step_Not_Available("The form factor of a shaped scattering object (" + typ + ")");
}

void OBJECT_HARMONIC_FF(int32_t p, int32_t k, int32_t species, int32_t a, float s2, const std::array<float, 3>& hp,
                        float& re, float& im, Object_Derivs* d_re, Object_Derivs* d_im) {
  if (d_re) d_re->fill(0.0f);
  if (d_im) d_im->fill(0.0f);
  re = 1.0f;
  im = 0.0f;
  const int32_t l = std::abs(species);
  const auto& par = ATOM_ARRAYS.ATOM_PAR;
  const int32_t set_no = ATOM_ARRAYS.Spc(a);
  // An atom whose set number is not one of the sets read has no harmonics.
  if (set_no < 1 || set_no > ATOM_ARRAYS.HARMONIC_SET.ubound(1)) return;
  const HARMONIC_SET_Record& set = ATOM_ARRAYS.HARMONIC_SET(set_no);
  const int32_t terms = std::min(std::max(set.N_Terms, 0), 12);
  if (terms == 0) return;
  const double q = 4.0 * 3.14159265358979 * std::sqrt(static_cast<double>(s2));
  const float f = Associated_Factor(l, p, k, s2), fpp = SCATT_TABLES.DFPP(l, p);
  const float s = par(a, 20);
  const float fr = 3.5449078f * s * f, fi = 3.5449078f * s * fpp;
  const double x = q * par(a, 19);
  zorl::RealVec3 h{};
  for (int32_t c = 1; c <= 3; ++c) h(c) = hp[static_cast<size_t>(c - 1)];
  const zorl::RealVec3 u = zorl::Hkl_Unit_Cartesian(h, PHASE_SETTINGS.PHASE_CELL(k));
  zorl::RealVec3 v{};
  for (int32_t i = 1; i <= 3; ++i) v(i) = set.Frame(i, 1) * u(1) + set.Frame(i, 2) * u(2) + set.Frame(i, 3) * u(3);
  const bool ylm = rt::trim(set.Kind) == "ylmp";
  const int32_t top = std::max(0, set.Terms(1, terms));
  static thread_local std::vector<double> jl, djl;
  int32_t lmax = 0;
  zorl::Spherical_Bessel_Values(top, x, lmax, jl, djl);
  std::complex<float> sum{}, dsum{};
  std::array<std::complex<double>, 12> unit_term{};  // i^l j_l Y_j per term
  for (int32_t j = 1; j <= terms; ++j) {
    const int32_t lj = set.Terms(1, j);
    const float y = ylm ? zorl::Real_Harmonic_Vector(lj, set.Terms(2, j), set.Terms(3, j), v)
                        : zorl::Cubic_Harmonic(lj, set.Terms(2, j), v);
    const bool known = lj >= 0 && lj <= lmax;
    const double bessel = known ? jl[static_cast<size_t>(lj)] : 0.0, dbessel = known ? djl[static_cast<size_t>(lj)] : 0.0;
    const std::complex<double> il = std::pow(std::complex<double>(0, 1), lj % 4 < 0 ? 0 : lj % 4);
    const double c = par(a, 20 + j);
    unit_term[static_cast<size_t>(j - 1)] = il * bessel * static_cast<double>(y);
    sum += std::complex<float>(il * bessel * static_cast<double>(y) * c);
    dsum += std::complex<float>(il * dbessel * static_cast<double>(y) * c);
  }
  const std::complex<float> factor(fr, fi);
  const std::complex<float> value = sum * factor;
  re = value.real();
  im = value.imag();
  if (!(Derivatives_Wanted(k) && d_re && d_im)) return;
  if (Refined(a, 19)) {
    const std::complex<float> d = static_cast<float>(q) * dsum * factor;
    (*d_re)[19] = d.real();
    (*d_im)[19] = d.imag();
  }
  if (Refined(a, 20)) {
    const std::complex<float> d = sum * std::complex<float>(3.5449078f * f, 3.5449078f * fpp);
    (*d_re)[20] = d.real();
    (*d_im)[20] = d.imag();
  }
  for (int32_t j = 1; j <= terms && 20 + j <= 80; ++j) {
    if (!Refined(a, 20 + j)) continue;
    const std::complex<float> d = std::complex<float>(unit_term[static_cast<size_t>(j - 1)]) * factor;
    (*d_re)[static_cast<size_t>(20 + j)] = d.real();
    (*d_im)[static_cast<size_t>(20 + j)] = d.imag();
  }
}

}  // namespace brovenix
