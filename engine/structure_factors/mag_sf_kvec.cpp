// Magnetic structure factor of moments given by their Fourier coefficients:
// real and imaginary vectors R and I (along the unit cell axes, or spherical
// for negative Jbt) and a magnetic phase per atom; S = e (R - i p sigma I).
#include <cmath>
#include <cstdlib>
#include <string>

#include "crystlib/math/zorl_angle_constants.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/messages.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/structure_factors/magnetic_structure_factors.h"
#include "runtime/stop.h"

namespace brovenix {

namespace {

using mag_sf::Mat3;
using mag_sf::Contribution;
using mag_sf::Vec3;
constexpr double Deg = zorl::Radians_Per_Degree;

// A vector of the atom in crystallographic unit-axis components: the three
// values from slot `first` as they are (positive Jbt), or m (sin t cos f,
// sin t sin f, cos t) turned by diag(a, b, c) Orth_Cr_cel; with the unit
// direction and the per-degree derivatives converted the same way.
struct Moment_Vector {
  Vec3 v{}, unit{}, d_phi{}, d_theta{};
};

Vec3 To_Crystal(const mag_sf::Reflection& r, const Vec3& cart) {
  const auto& o = PHASE_SETTINGS.PHASE_CELL(r.phase).Orth_Cr_cel;
  Vec3 out{};
  for (int i = 1; i <= 3; ++i)
    out[static_cast<size_t>(i - 1)] =
        r.len[static_cast<size_t>(i - 1)] * (o(i, 1) * cart[0] + o(i, 2) * cart[1] + o(i, 3) * cart[2]);
  return out;
}

Moment_Vector Gather(const mag_sf::Reflection& r, int32_t atom, int32_t first) {
  Moment_Vector m;
  const auto& par = ATOM_ARRAYS.ATOM_PAR;
  if (r.jbt > 0) {
    for (int32_t c = 0; c < 3; ++c) m.v[static_cast<size_t>(c)] = par(atom, first + c);
    return m;
  }
  const double mod = par(atom, first), phi = par(atom, first + 1) * Deg, th = par(atom, first + 2) * Deg;
  const double st = std::sin(th), ct = std::cos(th), sp = std::sin(phi), cp = std::cos(phi);
  m.unit = To_Crystal(r, {st * cp, st * sp, ct});
  for (size_t i = 0; i < 3; ++i) m.v[i] = mod * m.unit[i];
  m.d_phi = To_Crystal(r, {-mod * Deg * st * sp, mod * Deg * st * cp, 0.0});
  m.d_theta = To_Crystal(r, {mod * Deg * ct * cp, mod * Deg * ct * sp, -mod * Deg * st});
  return m;
}

// form_factor: the member's own (curve or coefficients), or the annealing
// table's value per atom of the phase.
template <class FormFactor>
void Kvec(int32_t pattern, int32_t refl, int32_t phase, int32_t nsym, int32_t nat, int32_t a0, int32_t cen,
          const std::array<float, 3>& h, float s2, float& result, const Mag_SF_Options& opt, bool least_squares,
          const FormFactor& form_factor) {
  result = 0.0f;
  mag_sf::Reflection r;
  const bool valid = mag_sf::Setup_Reflection(r, pattern, refl, phase, nsym, nat, a0, cen, h, s2, opt, least_squares,
                                              least_squares);
  mag_sf::Prepare_Phase(phase, nat, a0);
  if (!valid) {  // s2 <= 0: no scattering vector to project on
    mag_sf::Clear_Mhv(refl, pattern);
    return;
  }
  struct Atom {
    int32_t a;
    double w0;  // W without the occupancy
    mag_sf::Operator_Sums sums;
    Moment_Vector re, im;
  };
  std::vector<Atom> atoms;
  Vec3 mr{}, mi{};
  for (int32_t j = 1; j <= nat; ++j) {
    const int32_t a = a0 + j;
    if (!mag_sf::Atom_Takes_Part(r, a)) continue;
    Atom at{a, mag_sf::Scalar_Factor_Without_Occupancy(r, a, form_factor(r, a, j)), {}, Gather(r, a, 6), Gather(r, a, 9)};
    mag_sf::Sum_Operators(r, a, ATOM_ARRAYS.ATOM_PAR(a, 12), r.derivs, at.sums);
    Vec3 cr, ci;
    Contribution(r, at.w0 * ATOM_ARRAYS.ATOM_PAR(a, 5), at.sums.A, at.sums.B, at.re.v, at.im.v, cr, ci);
    for (size_t i = 0; i < 3; ++i) {
      mr[i] += cr[i];
      mi[i] += ci[i];
    }
    if (r.derivs) atoms.push_back(at);
  }
  Vec3 g_r{}, g_i{};
  result = static_cast<float>(mag_sf::Result_And_Mhv(r, mr, mi, g_r, g_i));
  if (!r.derivs) return;

  const double ps = r.p * r.sigma;
  for (const Atom& at : atoms) {
    const int32_t a = at.a;
    const double occ = ATOM_ARRAYS.ATOM_PAR(a, 5), w = at.w0 * occ;
    const Mat3& A = at.sums.A;
    const Mat3& B = at.sums.B;
    Vec3 cr, ci;
    Contribution(r, w, A, B, at.re.v, at.im.v, cr, ci);
    auto add = [&](int32_t slot, const Vec3& dr, const Vec3& di) {
      if (ATOM_ARRAYS.ATOM_NUM(a, slot) != 0) mag_sf::Add_Derivative(r, a, slot, g_r, g_i, dr, di);
    };
    for (int32_t c = 0; c < 3; ++c) {  // x, y, z
      if (ATOM_ARRAYS.ATOM_NUM(a, c + 1) == 0) continue;
      Vec3 dr, di;
      Contribution(r, w, at.sums.dA[static_cast<size_t>(c)], at.sums.dB[static_cast<size_t>(c)], at.re.v, at.im.v, dr, di);
      add(c + 1, dr, di);
    }
    {  // Biso and Occ
      Vec3 dr, di, orr, oi;
      for (size_t i = 0; i < 3; ++i) {
        dr[i] = -r.s2 * cr[i];
        di[i] = -r.s2 * ci[i];
      }
      add(4, dr, di);
      Contribution(r, at.w0, A, B, at.re.v, at.im.v, orr, oi);
      add(5, orr, oi);
    }
    // The moment values: the real vector enters as A v, B v; the imaginary
    // one as p s B v, -p s A v.
    auto moment = [&](int32_t slot, const Vec3& v, bool imaginary) {
      const Vec3 av = mag_sf::Times(A, v), bv = mag_sf::Times(B, v);
      Vec3 dr, di;
      for (size_t i = 0; i < 3; ++i) {
        dr[i] = w * r.e * (imaginary ? ps * bv[i] : av[i]);
        di[i] = r.cen == 1 ? w * r.e * (imaginary ? -ps * av[i] : bv[i]) : 0.0;
      }
      add(slot, dr, di);
    };
    for (int32_t part = 0; part < 2; ++part) {
      const Moment_Vector& m = part == 0 ? at.re : at.im;
      const int32_t first = part == 0 ? 6 : 9;
      if (r.jbt > 0) {
        for (size_t c = 0; c < 3; ++c) {
          Vec3 e{};
          e[c] = 1.0;
          moment(first + static_cast<int32_t>(c), e, part == 1);
        }
      } else {
        moment(first, m.unit, part == 1);
        moment(first + 1, m.d_phi, part == 1);
        moment(first + 2, m.d_theta, part == 1);
      }
    }
    // MagPh: the derivative of the value as computed, whichever chirality:
    // the phase angle carries 2 pi sigma MagPh, so each operator sum turns by
    // dA = -2 pi sigma Cen S and dB = 2 pi sigma A / Cen.
    if (ATOM_ARRAYS.ATOM_NUM(a, 12) != 0) {
      Mat3 da{}, db{};
      mag_sf::Magnetic_Phase_Turn(r, at.sums, da, db);
      Vec3 dr, di;
      Contribution(r, w, da, db, at.re.v, at.im.v, dr, di);
      add(12, dr, di);
    }
  }
}

}  // namespace

void MAG_SF_KVEC(int32_t pattern, int32_t refl, int32_t phase, int32_t nsym, int32_t nat, int32_t a0, int32_t cen,
                 const std::array<float, 3>& h, float s2, float& result, const Mag_SF_Options& opt) {
  Kvec(pattern, refl, phase, nsym, nat, a0, cen, h, s2, result, opt, true,
       [](const mag_sf::Reflection& r, int32_t a, int32_t) { return mag_sf::Form_Factor(r, a); });
}

void MAG_SF_KVEC_SA(int32_t pattern, int32_t pos, int32_t refl, int32_t phase, int32_t nsym, int32_t nat, int32_t a0,
                    int32_t cen, const std::array<float, 3>& h, float s2, float& result, const Mag_SF_Options& opt) {
  Mag_SF_Options o = opt;
  o.kref.reset();  // always IHKL(reflection, pattern)
  Kvec(pattern, refl, phase, nsym, nat, a0, cen, h, s2, result, o, false,
       [pos, refl, nat](const mag_sf::Reflection&, int32_t, int32_t j) {
         return mag_sf::Table_Term(pos, refl, nat, j, 2);
       });
}

}  // namespace brovenix
