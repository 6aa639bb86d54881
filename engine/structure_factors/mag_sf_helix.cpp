// Magnetic structure factor of multi-helices (Hel 2): each magnetic atom
// carries the amplitudes Mr and Mi of two perpendicular moment components
// along the first two axes u, v of the frame Rz(Phi) Ry(Theta) Rz(Chi), and
// its Fourier coefficient is 1/2 (Mr u + i Mi v) exp(-2 pi i MagPh).
#include <cmath>
#include <vector>

#include "crystlib/math/zorl_angle_constants.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_names.h"
#include "engine/run/phase_settings.h"
#include "engine/structure_factors/magnetic_descriptions.h"
#include "engine/structure_factors/magnetic_structure_factors.h"

namespace brovenix {

namespace {

using mag_sf::Mat3;
using mag_sf::Vec3;
constexpr double Deg = zorl::Radians_Per_Degree;

// A Cartesian vector in components along unit vectors of a, b, c of the
// pattern's cell: a_i (Orth_Cr_cel v)_i.
Vec3 Cell_Axes(const mag_sf::Reflection& r, const Vec3& v) {
  const auto& o = PHASE_SETTINGS.PHASE_CELL(r.phase).Orth_Cr_cel;
  Vec3 out{};
  for (int i = 1; i <= 3; ++i)
    out[static_cast<size_t>(i - 1)] = r.len[static_cast<size_t>(i - 1)] * (o(i, 1) * v[0] + o(i, 2) * v[1] + o(i, 3) * v[2]);
  return out;
}

// The helix vectors of an atom, their unit directions (the derivatives by Mr
// and Mi, defined at zero amplitude too) and their derivatives by Chi, Phi
// and Theta per degree, all in cell-axis components.
struct Helix {
  Vec3 re{}, im{}, u{}, v{};
  std::array<Vec3, 3> d_re{}, d_im{};  // by Chi, Phi, Theta (slots 8, 9, 10)
};

Helix Helix_Of(const mag_sf::Reflection& r, int32_t a) {
  const double mr = ATOM_ARRAYS.ATOM_PAR(a, 6), mi = ATOM_ARRAYS.ATOM_PAR(a, 7);
  const double chi = ATOM_ARRAYS.ATOM_PAR(a, 8) * Deg, phi = ATOM_ARRAYS.ATOM_PAR(a, 9) * Deg,
               th = ATOM_ARRAYS.ATOM_PAR(a, 10) * Deg;
  const double cf = std::cos(phi), sf = std::sin(phi), ct = std::cos(th), st = std::sin(th), cc = std::cos(chi),
               sc = std::sin(chi);
  const Vec3 u{cf * ct * cc - sf * sc, sf * ct * cc + cf * sc, -st * cc};
  const Vec3 v{-cf * ct * sc - sf * cc, -sf * ct * sc + cf * cc, st * sc};
  Helix h;
  h.u = Cell_Axes(r, u);
  h.v = Cell_Axes(r, v);
  for (size_t i = 0; i < 3; ++i) {
    h.re[i] = mr * h.u[i];
    h.im[i] = mi * h.v[i];
  }
  const Vec3 du_chi{-cf * ct * sc - sf * cc, -sf * ct * sc + cf * cc, st * sc};
  const Vec3 dv_chi{-cf * ct * cc + sf * sc, -sf * ct * cc - cf * sc, st * cc};
  const Vec3 du_phi{-u[1], u[0], 0.0}, dv_phi{-v[1], v[0], 0.0};
  const Vec3 du_th{-cf * st * cc, -sf * st * cc, -ct * cc}, dv_th{cf * st * sc, sf * st * sc, ct * sc};
  const std::array<const Vec3*, 3> du{&du_chi, &du_phi, &du_th}, dv{&dv_chi, &dv_phi, &dv_th};
  for (size_t k = 0; k < 3; ++k) {
    Vec3 a{}, b{};
    for (size_t i = 0; i < 3; ++i) {
      a[i] = mr * Deg * (*du[k])[i];
      b[i] = mi * Deg * (*dv[k])[i];
    }
    h.d_re[k] = Cell_Axes(r, a);
    h.d_im[k] = Cell_Axes(r, b);
  }
  return h;
}

// The helix vectors of every atom of the global atom list (index atom - 1),
// built once per evaluation of a phase, with the cell of the pattern whose
// call came first after the phase's MomentsReady was cleared: every later
// call, whatever its pattern, reuses them. Sized once, so a fill of one phase
// never moves the entries another thread reads.
std::vector<Helix>& Helix_Cache() {
  static std::vector<Helix> cache(static_cast<size_t>(Atom_Dim::extent));
  return cache;
}

void Build_Helices(const mag_sf::Reflection& r) {
  auto& cache = Helix_Cache();
  for (int32_t j = 1; j <= r.nat; ++j) {
    const int32_t a = r.a0 + j;
    if (a >= 1 && a <= Atom_Dim::extent) cache[static_cast<size_t>(a - 1)] = Helix_Of(r, a);
  }
}

// The interaction vector of the stored structure-factor vector M' = N MagSF:
// with the unit scattering vector h^ = H / (2 sqrt s2) and u = GR h^ (along
// a, b, c), M_perp_i = M'_i - a_i (sum_j h^_j M'_j / a_j) u_i, real and
// imaginary parts alike; the lengths and metric of the phase's cell.
void Interaction_Vector_Of(const mag_sf::Reflection& r, std::array<float, 6>& out) {
  const auto& cell = PHASE_SETTINGS.PHASE_CELL(r.phase);
  const double d = 1.0 / (2.0 * std::sqrt(r.s2));
  Vec3 hu{}, u{};
  for (size_t i = 0; i < 3; ++i) hu[i] = d * r.h[i];
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t j = 1; j <= 3; ++j) u[static_cast<size_t>(i - 1)] += cell.GR(i, j) * hu[static_cast<size_t>(j - 1)];
  for (int32_t part = 0; part < 2; ++part) {
    Vec3 m{};
    double p = 0.0;
    for (int32_t i = 1; i <= 3; ++i) {
      m[static_cast<size_t>(i - 1)] = Mhv_Value(2 * i - 1 + part, r.refl, r.pattern);
      p += hu[static_cast<size_t>(i - 1)] * m[static_cast<size_t>(i - 1)] / cell.Lengths(i);
    }
    for (int32_t i = 1; i <= 3; ++i)
      out[static_cast<size_t>(2 * (i - 1) + part)] =
          static_cast<float>(m[static_cast<size_t>(i - 1)] - cell.Lengths(i) * p * u[static_cast<size_t>(i - 1)]);
  }
}

}  // namespace

void MAG_SF_HELIX(int32_t pattern, int32_t refl, int32_t phase, int32_t nsym, int32_t nat, int32_t a0, int32_t cen,
                  const std::array<float, 3>& h, float s2, float& result, const Mag_SF_Options& opt) {
  result = 0.0f;
  mag_sf::Reflection r;
  const bool valid = mag_sf::Setup_Reflection(r, pattern, refl, phase, nsym, nat, a0, cen, h, s2, opt, false, true);
  mag_sf::Prepare_Phase(phase, nat, a0, [&r] { Build_Helices(r); });
  if (opt.interaction_vector) opt.interaction_vector->fill(0.0f);
  if (!valid) {
    mag_sf::Clear_Mhv(refl, pattern);
    return;
  }
  r.e = 0.5;  // the helix always takes one half
  struct Atom {
    int32_t a;
    double w0;
    mag_sf::Operator_Sums sums;
    Helix hx;
  };
  std::vector<Atom> atoms;
  Vec3 mr{}, mi{};
  for (int32_t j = 1; j <= nat; ++j) {
    const int32_t a = a0 + j;
    if (!mag_sf::Atom_Takes_Part(r, a)) continue;
    if (a < 1 || a > Atom_Dim::extent) continue;
    Atom at{a, mag_sf::Scalar_Factor_Without_Occupancy(r, a, mag_sf::Form_Factor(r, a)), {},
            Helix_Cache()[static_cast<size_t>(a - 1)]};
    mag_sf::Sum_Operators(r, a, ATOM_ARRAYS.ATOM_PAR(a, 12), r.derivs, at.sums);
    Vec3 cr, ci;
    mag_sf::Contribution(r, at.w0 * ATOM_ARRAYS.ATOM_PAR(a, 5), at.sums.A, at.sums.B, at.hx.re, at.hx.im, cr, ci);
    for (size_t i = 0; i < 3; ++i) {
      mr[i] += cr[i];
      mi[i] += ci[i];
    }
    if (r.derivs) atoms.push_back(at);
  }
  Vec3 g_r{}, g_i{};
  result = static_cast<float>(mag_sf::Result_And_Mhv(r, mr, mi, g_r, g_i));
  if (opt.interaction_vector) Interaction_Vector_Of(r, *opt.interaction_vector);
  if (!r.derivs) return;

  for (const Atom& at : atoms) {
    const int32_t a = at.a;
    const double w = at.w0 * ATOM_ARRAYS.ATOM_PAR(a, 5);
    const Mat3& A = at.sums.A;
    const Mat3& B = at.sums.B;
    auto add = [&](int32_t slot, const Mat3& da, const Mat3& db, double weight, const Vec3& re, const Vec3& im) {
      if (ATOM_ARRAYS.ATOM_NUM(a, slot) == 0) return;
      Vec3 dr, di;
      mag_sf::Contribution(r, weight, da, db, re, im, dr, di);
      mag_sf::Add_Derivative(r, a, slot, g_r, g_i, dr, di);
    };
    const Vec3 zero{};
    for (int32_t c = 0; c < 3; ++c)
      add(c + 1, at.sums.dA[static_cast<size_t>(c)], at.sums.dB[static_cast<size_t>(c)], w, at.hx.re, at.hx.im);
    {  // Biso and Occ
      Vec3 cr, ci;
      mag_sf::Contribution(r, w, A, B, at.hx.re, at.hx.im, cr, ci);
      if (ATOM_ARRAYS.ATOM_NUM(a, 4) != 0) {
        Vec3 dr, di;
        for (size_t i = 0; i < 3; ++i) {
          dr[i] = -r.s2 * cr[i];
          di[i] = -r.s2 * ci[i];
        }
        mag_sf::Add_Derivative(r, a, 4, g_r, g_i, dr, di);
      }
      add(5, A, B, at.w0, at.hx.re, at.hx.im);
    }
    add(6, A, B, w, at.hx.u, zero);  // Mr: the unit vector u in the real part
    add(7, A, B, w, zero, at.hx.v);  // Mi: v in the imaginary part
    for (int32_t k = 0; k < 3; ++k)
      add(8 + k, A, B, w, at.hx.d_re[static_cast<size_t>(k)], at.hx.d_im[static_cast<size_t>(k)]);
    if (ATOM_ARRAYS.ATOM_NUM(a, 12) != 0) {
      Mat3 da{}, db{};
      mag_sf::Magnetic_Phase_Turn(r, at.sums, da, db);
      add(12, da, db, w, at.hx.re, at.hx.im);
    }
  }
}

}  // namespace brovenix
