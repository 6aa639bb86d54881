// Magnetic structure factor of conical spirals (Jbt 5, -5): every moment
// turns on a cone about one axis of the phase (the axis angles of its first
// atom); the component Mom cos(psi) along the axis is seen at the lattice
// reflections, the rotating one Mom sin(psi) at the satellites. No operators,
// magnetic matrices or domains: the atom list holds the whole cell apart
// from the centring copies, which enter through Centring_Factor_Sq.
#include <cmath>
#include <vector>

#include "crystlib/math/zorl_angle_constants.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/structure_factors/magnetic_structure_factors.h"

namespace brovenix {

namespace {
constexpr double Two_Pi = 6.283185307179586;
constexpr double Deg = zorl::Radians_Per_Degree;
}  // namespace

void MAG_SF_CONICAL(int32_t pattern, int32_t refl, int32_t phase, int32_t, int32_t nat, int32_t a0, int32_t,
                    const std::array<float, 3>& h, float s2, float& result, const Mag_SF_Options& opt) {
  result = 0.0f;
  const PHASE_SETTINGS_Type& ps = PHASE_SETTINGS;
  const auto& at = ATOM_ARRAYS;
  mag_sf::Reflection r;
  // No operators: the set-up gives kref, sigma and whether derivatives are due.
  Mag_SF_Options o;
  o.kref = opt.kref;
  if (!mag_sf::Setup_Reflection(r, pattern, refl, phase, 0, nat, a0, 1, h, s2, o, false, true) || nat < 1) return;
  // The phase of a cone is slot 8: a refined one is reduced to its
  // fractional part once per cycle, with the frame's reduction of slot 12.
  if (ps.MomentsReady(phase) == 0)
    for (int32_t j = 1; j <= nat; ++j) {
      float& p8 = ATOM_ARRAYS.ATOM_PAR(a0 + j, 8);
      if (at.ATOM_NUM(a0 + j, 8) != 0) p8 -= std::trunc(p8);
    }
  mag_sf::Prepare_Phase(phase, nat, a0);
  const int32_t kref = r.kref;
  const bool satellite = kref != 0;
  // H_int: the lattice vector the propagation vector displaces.
  std::array<double, 3> hint{h[0], h[1], h[2]};
  if (satellite && kref >= 1 && kref <= 24)
    for (int32_t i = 1; i <= 3; ++i) hint[static_cast<size_t>(i - 1)] -= ps.PVK(i, kref, phase);
  for (double& v : hint) v = std::round(v);
  // The cone axis from the first atom, in fractional components, and its derivatives.
  const auto& ocr = ps.PHASE_CELL(phase).Orth_Cr_cel;
  auto frac = [&](const std::array<double, 3>& c) {
    std::array<double, 3> e{};
    for (int32_t i = 1; i <= 3; ++i)
      e[static_cast<size_t>(i - 1)] = ocr(i, 1) * c[0] + ocr(i, 2) * c[1] + ocr(i, 3) * c[2];
    return e;
  };
  const double fa = at.ATOM_PAR(a0 + 1, 9) * Deg, ta = at.ATOM_PAR(a0 + 1, 10) * Deg;
  const auto e = frac({std::sin(ta) * std::cos(fa), std::sin(ta) * std::sin(fa), std::cos(ta)});
  const auto de_phi = frac({-std::sin(ta) * std::sin(fa) * Deg, std::sin(ta) * std::cos(fa) * Deg, 0.0});
  const auto de_theta = frac({std::cos(ta) * std::cos(fa) * Deg, std::cos(ta) * std::sin(fa) * Deg, -std::sin(ta) * Deg});
  const double d = 0.5 / std::sqrt(static_cast<double>(s2));
  auto h_dot = [&](const std::array<double, 3>& v) { return h[0] * v[0] + h[1] * v[1] + h[2] * v[2]; };
  const double mu = h_dot(e) * d;
  const double pol = satellite ? (1.0 + mu * mu) / 4.0 : std::fabs(1.0 - mu * mu);
  struct Atom {
    double c, s, w, cos2p, sin2p;
  };
  std::vector<Atom> atoms(static_cast<size_t>(nat));
  double fc = 0, fs = 0;
  for (int32_t j = 1; j <= nat; ++j) {
    const int32_t a = a0 + j;
    const double psi = at.ATOM_PAR(a, 7) * Deg;
    const double amp = satellite ? std::sin(psi) : std::cos(psi);
    const double offset = satellite ? r.sigma * at.ATOM_PAR(a, 8) : 0.0;
    const double p = hint[0] * at.ATOM_PAR(a, 1) + hint[1] * at.ATOM_PAR(a, 2) + hint[2] * at.ATOM_PAR(a, 3) + offset;
    // W in double precision, kept in single.
    const float w = static_cast<float>(mag_sf::C_Mag * at.ATOM_PAR(a, 5) * mag_sf::Form_Factor(r, a) *
                                       std::exp(-at.ATOM_PAR(a, 4) * static_cast<double>(s2)));
    Atom& t = atoms[static_cast<size_t>(j - 1)];
    t.w = w;
    t.cos2p = std::cos(Two_Pi * p);
    t.sin2p = std::sin(Two_Pi * p);
    t.c = w * amp * at.ATOM_PAR(a, 6) * t.cos2p;
    t.s = w * amp * at.ATOM_PAR(a, 6) * t.sin2p;
    fc += t.c;
    fs += t.s;
  }
  const double m2 = ps.SF_FACTOR_SQ(phase);
  result = static_cast<float>(pol * m2 * (fc * fc + fs * fs));
  if (!r.derivs) return;
  auto& deriv = REFINED_PARAMETER_ARRAYS.DERIV;
  auto add = [&](int32_t a, int32_t slot, double value) {
    const int32_t n = at.ATOM_NUM(a, slot);
    if (n < 1 || n > deriv.ubound(1)) return;
    deriv(n) += static_cast<float>(at.ATOM_PAR_MULT(a, slot) * value);
  };
  const double k2 = 2.0 * pol * m2;
  for (int32_t j = 1; j <= nat; ++j) {
    const int32_t a = a0 + j;
    const Atom& t = atoms[static_cast<size_t>(j - 1)];
    for (int32_t i = 0; i < 3; ++i) add(a, i + 1, k2 * Two_Pi * hint[static_cast<size_t>(i)] * (fs * t.c - fc * t.s));
    add(a, 4, -s2 * k2 * (fc * t.c + fs * t.s));
    // Per unit occupancy and per unit moment: defined at zero too.
    const double psi = at.ATOM_PAR(a, 7) * Deg;
    const double amp = satellite ? std::sin(psi) : std::cos(psi);
    const double occ = at.ATOM_PAR(a, 5), mom = at.ATOM_PAR(a, 6);
    const double per_occ = occ != 0 ? t.w / occ : mag_sf::C_Mag * mag_sf::Form_Factor(r, a) * std::exp(-at.ATOM_PAR(a, 4) * s2);
    add(a, 5, k2 * (fc * t.cos2p + fs * t.sin2p) * per_occ * amp * mom);
    add(a, 6, k2 * (fc * t.cos2p + fs * t.sin2p) * t.w * amp);
    add(a, 7, k2 * (fc * t.cos2p + fs * t.sin2p) * t.w * mom * Deg * (satellite ? std::cos(psi) : -std::sin(psi)));
    if (satellite) add(a, 8, k2 * Two_Pi * r.sigma * (fs * t.c - fc * t.s));
    if (j == 1) {
      const double dp = satellite ? mu / 2.0 : -2.0 * mu;
      const double q = m2 * (fc * fc + fs * fs);
      add(a, 9, q * dp * h_dot(de_phi) * d);
      add(a, 10, q * dp * h_dot(de_theta) * d);
    }
  }
}

}  // namespace brovenix
