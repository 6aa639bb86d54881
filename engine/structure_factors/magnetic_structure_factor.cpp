// Crystal and magnetic structure factor with derivatives.
#include "engine/structure_factors/magnetic_structure_factor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "crystlib/math/zorl_angle_constants.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/magnetic_structure_factors.h"
#include "engine/structure_factors/nuclear_structure_factor.h"
#include "engine/structure_factors/scattering_tables.h"
#include "engine/structure_factors/structure_factor_internal.h"

namespace brovenix {

namespace {

using detail_sf::Two_Pi;
constexpr float Deg = zorl::Radians_Per_Degree_F;
constexpr double Magnetic_Constant = 0.26954200863838196;

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<std::array<double, 3>, 3>;

bool Magnetic_Atom(int32_t a) { return ATOM_ARRAYS.N_t(a) == 1 || ATOM_ARRAYS.N_t(a) == 3; }

// The cell of phase k in pattern j: a, b, c and the cosines of the angles.
void Prepare_Cell(int32_t j, int32_t k) {
  MAGNETIC_MOMENT_TABLES_Type& t = MAGNETIC_MOMENT_TABLES;
  const auto& cell = PHASE_PATTERN_PARAMETERS.CELL_PAR;
  for (int32_t i = 1; i <= 3; ++i) t.CELL(i, k) = cell(k, i, j);
  for (int32_t i = 4; i <= 6; ++i) t.CELL(i, k) = std::cos(cell(k, i, j) * Deg);
}

// A moment given as modulus (slot 6), phi and theta (slots 7, 8, degrees):
// its axis components diag(a, b, c) Orth_Cr_cel u and the per-degree
// derivatives of the Cartesian u.
void Spherical_Moment(int32_t k, int32_t a) {
  MAGNETIC_MOMENT_TABLES_Type& t = MAGNETIC_MOMENT_TABLES;
  const auto& x = PHASE_SETTINGS.CART_TO_CRYST;
  const float m = ATOM_ARRAYS.ATOM_PAR(a, 6), phi = ATOM_ARRAYS.ATOM_PAR(a, 7) * Deg,
              th = ATOM_ARRAYS.ATOM_PAR(a, 8) * Deg;
  const float u[3] = {m * std::sin(th) * std::cos(phi), m * std::sin(th) * std::sin(phi), m * std::cos(th)};
  for (int32_t i = 1; i <= 3; ++i)
    t.MOMENT(i, a) = t.CELL(i, k) * (x(i, 1, k) * u[0] + x(i, 2, k) * u[1] + x(i, 3, k) * u[2]);
  const float dphi[3] = {-m * std::sin(th) * std::sin(phi), m * std::sin(th) * std::cos(phi), 0.0f};
  const float dth[3] = {m * std::cos(th) * std::cos(phi), m * std::cos(th) * std::sin(phi), -m * std::sin(th)};
  for (int32_t i = 1; i <= 3; ++i) {
    t.DU_DPHI(i, a) = Deg * dphi[i - 1];
    t.DU_DTHETA(i, a) = Deg * dth[i - 1];
  }
}

// A moment of a symmetry-mode phase is spherical when its MagPh exceeds 1;
// one of a crystal and magnetic phase when Jbt is negative.
bool Spherical(int32_t k, int32_t a, bool modes) {
  return modes ? ATOM_ARRAYS.ATOM_PAR(a, 12) > 1.0f : PHASE_SETTINGS.Jbt(k) < 1;
}

// The moments and cell of phase k from the current parameters.
void Prepare_Moments(int32_t j, int32_t k, int32_t nat, int32_t a0) {
  Prepare_Cell(j, k);
  for (int32_t w = 1; w <= nat; ++w) {
    const int32_t a = a0 + w;
    if (!Magnetic_Atom(a)) continue;
    if (Spherical(k, a, false)) Spherical_Moment(k, a);
    else
      for (int32_t i = 1; i <= 3; ++i) MAGNETIC_MOMENT_TABLES.MOMENT(i, a) = ATOM_ARRAYS.ATOM_PAR(a, 5 + i);
  }
  PHASE_SETTINGS.MomentsReady(k) = 1;
}

// The moments of symmetry-mode phase k: Rx Ry Rz of the atom plus, for each
// magnetic-mode record naming it, A Coeff L_c M_c, L the reference cell's
// lengths when one was given, else the lengths of the current cell (the mode
// vectors are in units of the cell axes); a spherical moment takes no mode.
void Prepare_Mode_Moments(int32_t j, int32_t k, int32_t nat, int32_t a0) {
  MAGNETIC_MOMENT_TABLES_Type& t = MAGNETIC_MOMENT_TABLES;
  const PHASE_SETTINGS_Type& ps = PHASE_SETTINGS;
  Prepare_Cell(j, k);
  float len[3];
  for (int32_t i = 1; i <= 3; ++i) len[i - 1] = ps.Reference_Cell_Given(k) ? ps.Reference_Cell(i, k) : t.CELL(i, k);
  const auto& table = ps.MAG_VECTOR_MODES;
  const bool held = table.allocated() && k >= table.lbound(2) && k <= table.ubound(2);
  const int32_t records = held ? std::clamp(ps.N_mag_vector_modes(k), 0, static_cast<int32_t>(table.ubound(1))) : 0;
  const int32_t first = ps.N_amplitudes(k);
  for (int32_t w = 1; w <= nat; ++w) {
    const int32_t a = a0 + w;
    auto& steps = t.MOMENT_STEPS[static_cast<size_t>(a - 1)];
    steps.clear();
    if (!Magnetic_Atom(a)) continue;
    if (Spherical(k, a, true)) {
      Spherical_Moment(k, a);
      continue;
    }
    for (int32_t c = 1; c <= 3; ++c) t.MOMENT(c, a) = ATOM_ARRAYS.ATOM_PAR(a, 5 + c);
    for (int32_t i = 1; i <= records; ++i) {
      const Vector_Mode_Record& rec = table(i, k);
      const int32_t m = first + rec.Nm;
      if (!Names_Atom(rec.Atm, a) || rec.Nm < 1 || m > Max_Phase_Slots) continue;
      for (int32_t c = 1; c <= 3; ++c) {
        const float wgt = len[c - 1] * rec.Coeff * rec.Vector(c);
        t.MOMENT(c, a) += ps.Mode_Amplitude(m, k) * wgt;
        if (ps.Mode_Amplitude_Code(m, k) != 0) steps.push_back({m, c, wgt});
      }
    }
  }
  PHASE_SETTINGS.MomentsReady(k) = 1;
}

// L o (M . (m / L)): the axis components of a moment turned by M.
Vec3 Turn(const Mat3& m, const Vec3& v, const Vec3& len) {
  Vec3 out{};
  for (int i = 0; i < 3; ++i) {
    double s = 0;
    for (int c = 0; c < 3; ++c) s += m[i][c] * v[c] / len[c];
    out[i] = len[i] * s;
  }
  return out;
}

struct Atom_Terms {
  double c = 0, s = 0, fk = 0, gk = 0, f = 0, fpp = 0, tiso = 0, pk = 0, pk_occ = 0;
  Mat3 cq{}, sq{};
  std::array<double, 19> dc{}, ds{};      // nuclear derivative sums by slot (1-3, 13-18)
  std::array<Vec3, 3> pos_re{}, pos_im{};  // magnetic position changes per coordinate (without pk)
};

// How one call sums. modes: positions, occupancies and moments from the
// symmetry-mode tables, and a value whose slot is not refined passes its
// derivative to the refined amplitudes that move it; turn_moments: the
// magnetic matrices become Q_j Md under a domain that does not act on the
// indices; table_pos: f and <j0> from the annealing table of scattering terms
// (no f'', no phase angle stored).
struct Sum_Options {
  bool no_deriv = false;
  bool allow_derivs = true;
  const Magnetic_Domain* domain = nullptr;
  bool modes = false;
  bool turn_moments = false;
  std::optional<int32_t> table_pos{};
};

void Crystal_And_Magnetic(int32_t j, int32_t r, int32_t k, int32_t nat, int32_t a0, int32_t cen,
                          const std::array<float, 3>& h_in, float s2, float& in, float& im, const Sum_Options& o) {
  const ATOM_ARRAYS_Type& at = ATOM_ARRAYS;
  const PHASE_SETTINGS_Type& ps = PHASE_SETTINGS;
  const Magnetic_Domain* domain = o.domain;
  const bool derivs = o.allow_derivs && !o.no_deriv && RUN_ARRAYS.N_Refined != 0 &&
                      std::abs(PATTERN_SETTINGS.Cry) < 2 && !ps.NO_DERIV_PHASE(k);
  if (o.modes) {
    if (ps.ModesApplied(k) == 0) Prepare_Mode_Positions(k, nat, a0);
    if (ps.MomentsReady(k) == 0) Prepare_Mode_Moments(j, k, nat, a0);
  } else if (ps.MomentsReady(k) == 0) {
    Prepare_Moments(j, k, nat, a0);
  }
  const MODE_POSITION_TABLES_Type& mp = MODE_POSITION_TABLES;
  // Indices turned by a domain acting on them: h'' = h Md.
  std::array<float, 3> h = h_in;
  if (domain && domain->on_indices)
    for (int i = 1; i <= 3; ++i)
      h[static_cast<size_t>(i - 1)] = h_in[0] * (*domain)(1, i) + h_in[1] * (*domain)(2, i) + h_in[2] * (*domain)(3, i);
  const bool moved = domain && domain->td.has_value();
  const bool turned = o.turn_moments && domain && !domain->on_indices;
  const MAGNETIC_MOMENT_TABLES_Type& mt = MAGNETIC_MOMENT_TABLES;
  const Vec3 len = {mt.CELL(1, k), mt.CELL(2, k), mt.CELL(3, k)};
  const double cos_a = mt.CELL(4, k), cos_b = mt.CELL(5, k), cos_g = mt.CELL(6, k);
  const int32_t ihkl = REFLECTION_ARRAYS.IHKL(r, j);
  const bool nuclear = (ihkl == 0 || ihkl == 2) && !ps.MAG_ONLY(k);
  const bool magnetic = ihkl != 0;
  const bool acentric = cen == 1;
  const zorl::MAGNETIC_SPACE_GROUP_TYPE& g = ps.PHASE_MAG_GROUP(k);
  // Every operator of the group, never past either list.
  const int32_t nop = std::min({g.Multiplicity, static_cast<int32_t>(g.Ops.allocated() ? g.Ops.ubound(1) : 0),
                                static_cast<int32_t>(g.MOps.allocated() ? g.MOps.ubound(1) : 0)});

  std::vector<Atom_Terms> terms(static_cast<size_t>(std::max(nat, 0)));
  double ac = 0, as = 0, bc = 0, bs = 0;
  Vec3 re_m{}, im_m{};
  for (int32_t w = 1; w <= nat; ++w) {
    const int32_t a = a0 + w;
    Atom_Terms& tk = terms[static_cast<size_t>(w - 1)];
    const float occ = o.modes ? mp.OCCUPANCY(a) : at.ATOM_PAR(a, 5);
    tk.tiso = std::exp(-at.ATOM_PAR(a, 4) * s2);
    const bool mag_atom = magnetic && Magnetic_Atom(a);
    double j0 = 0.0;
    if (o.table_pos) {
      tk.f = mag_sf::Table_Term(*o.table_pos, r, nat, w, 1);
      if (mag_atom) j0 = mag_sf::Table_Term(*o.table_pos, r, nat, w, 2);
    } else {
      const int32_t l = at.ATOM_SPECIES(a, 1, j);
      tk.f = l >= 1 ? detail_sf::Species_Factor(l, j, s2) : 0.0;
      tk.fpp = (l >= 1 && !o.no_deriv) ? SCATT_TABLES.DFPP(l, j) : 0.0;
      // A user-refinable magnetic form factor (negative index) keeps its <j0> set too.
      const int32_t lm = std::abs(at.ATOM_SPECIES(a, 2, j));
      if (mag_atom && lm >= 1) j0 = detail_sf::J0_Factor(lm, j, s2);
    }
    if (mag_atom) {
      tk.pk_occ = static_cast<float>(Magnetic_Constant * tk.tiso * j0);
      tk.pk = static_cast<float>(occ * Magnetic_Constant * tk.tiso * j0);
    }
    const Vec3 mom = {mt.MOMENT(1, a), mt.MOMENT(2, a), mt.MOMENT(3, a)};
    float x[3];
    for (int c = 1; c <= 3; ++c) x[c - 1] = o.modes ? mp.POSITION(c, a) : at.ATOM_PAR(a, c);
    if (moved) {  // r' = Md r + td
      const float r0[3] = {x[0], x[1], x[2]};
      for (int i = 1; i <= 3; ++i)
        x[i - 1] = (*domain)(i, 1) * r0[0] + (*domain)(i, 2) * r0[1] + (*domain)(i, 3) * r0[2] + (*domain->td)[static_cast<size_t>(i - 1)];
    }
    const float b11 = at.ATOM_PAR(a, 13), b22 = at.ATOM_PAR(a, 14), b33 = at.ATOM_PAR(a, 15);
    const float b12 = at.ATOM_PAR(a, 16), b13 = at.ATOM_PAR(a, 17), b23 = at.ATOM_PAR(a, 18);
    for (int32_t op = 1; op <= nop; ++op) {
      const auto& R = g.Ops(op).Rotation;
      const auto& t = g.Ops(op).Translation;
      float hp[3];
      for (int c = 1; c <= 3; ++c) hp[c - 1] = h[0] * R(1, c) + h[1] * R(2, c) + h[2] * R(3, c);
      const float ta = std::exp(-(b11 * hp[0] * hp[0] + b22 * hp[1] * hp[1] + b33 * hp[2] * hp[2] +
                                  2 * b12 * hp[0] * hp[1] + 2 * b13 * hp[0] * hp[2] + 2 * b23 * hp[1] * hp[2]));
      const float phi = Two_Pi * (h[0] * t(1) + h[1] * t(2) + h[2] * t(3) + hp[0] * x[0] + hp[1] * x[1] + hp[2] * x[2]);
      const double tc = ta * std::cos(phi), tsn = ta * std::sin(phi);
      // d(phi)/d(stored coordinate) / 2 pi: h' itself, or h' Md for moved positions.
      float hd[3] = {hp[0], hp[1], hp[2]};
      if (moved)
        for (int c = 1; c <= 3; ++c)
          hd[c - 1] = hp[0] * (*domain)(1, c) + hp[1] * (*domain)(2, c) + hp[2] * (*domain)(3, c);
      tk.c += tc;
      if (acentric) tk.s += tsn;
      if (mag_atom) {
        const auto& q = g.MOps(op).Rotation;
        Mat3 qm{};
        for (int i = 0; i < 3; ++i)
          for (int c = 0; c < 3; ++c)
            if (turned)
              for (int l = 1; l <= 3; ++l) qm[i][c] += q(i + 1, l) * (*domain)(l, c + 1);
            else
              qm[i][c] = q(i + 1, c + 1);
        for (size_t i = 0; i < 3; ++i)
          for (size_t c = 0; c < 3; ++c) {
            tk.cq[i][c] += tc * qm[i][c];
            tk.sq[i][c] += tsn * qm[i][c];
          }
        if (derivs) {
          const Vec3 turned_m = Turn(qm, mom, len);
          for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 3; ++i) {
              tk.pos_re[static_cast<size_t>(c)][static_cast<size_t>(i)] -= Two_Pi * tsn * hd[c] * turned_m[static_cast<size_t>(i)];
              tk.pos_im[static_cast<size_t>(c)][static_cast<size_t>(i)] += Two_Pi * tc * hd[c] * turned_m[static_cast<size_t>(i)];
            }
        }
      }
      if (derivs && nuclear) {
        for (int c = 0; c < 3; ++c) {
          tk.dc[static_cast<size_t>(c + 1)] -= Two_Pi * tsn * hd[c];
          if (acentric) tk.ds[static_cast<size_t>(c + 1)] += Two_Pi * tc * hd[c];
        }
        const double q6[6] = {hp[0] * hp[0],     hp[1] * hp[1],     hp[2] * hp[2],
                              2 * hp[0] * hp[1], 2 * hp[0] * hp[2], 2 * hp[1] * hp[2]};
        for (int m = 0; m < 6; ++m) {
          tk.dc[static_cast<size_t>(13 + m)] -= tc * q6[m];
          if (acentric) tk.ds[static_cast<size_t>(13 + m)] -= tsn * q6[m];
        }
      }
    }
    tk.fk = tk.f * occ * tk.tiso;
    tk.gk = tk.fpp * occ * tk.tiso;
    ac += tk.fk * tk.c;
    as += tk.fk * tk.s;
    bc += tk.gk * tk.c;
    bs += tk.gk * tk.s;
    if (mag_atom) {
      const Vec3 cre = Turn(tk.cq, mom, len), cim = Turn(tk.sq, mom, len);
      for (size_t i = 0; i < 3; ++i) {
        re_m[i] += tk.pk * cre[i];
        im_m[i] += tk.pk * cim[i];
      }
    }
  }

  // Nuclear results.
  in = 0.0f;
  const double a_part = ac - bs, b_part = as + bc;
  const bool exact = std::abs(PHASE_PATTERN_PARAMETERS.Irf(k, j)) == 4 && std::abs(ps.INT_DATA_KIND(k, j)) < 2;
  if (nuclear) {
    REFLECTION_ARRAYS.ASFA(r, j) = static_cast<float>(a_part);
    REFLECTION_ARRAYS.BSFA(r, j) = static_cast<float>(b_part);
    const int32_t rpa = PATTERN_SETTINGS.Rpa;
    if (!o.table_pos && (PATTERN_SETTINGS.Fou(j) != 0 || rpa == -5 || rpa == -4 || rpa == -1)) {
      float phase = static_cast<float>(std::atan2(b_part, a_part));
      if (phase < 0.0f) phase += Two_Pi;
      REFLECTION_ARRAYS.FHASEN(r, j) = phase;
    }
    in = static_cast<float>(exact ? a_part * a_part + b_part * b_part : ac * ac + as * as + bc * bc + bs * bs);
  }

  // Magnetic results: |M|^2 under the cell metric less the square of the
  // projection on the scattering vector (of length 2 sqrt(s2); none at s2 = 0).
  auto norm = [&](const Vec3& v) {
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + 2 * v[0] * v[1] * cos_g + 2 * v[0] * v[2] * cos_b +
           2 * v[1] * v[2] * cos_a;
  };
  auto proj = [&](const Vec3& v) { return h[0] * v[0] / len[0] + h[1] * v[1] / len[1] + h[2] * v[2] / len[2]; };
  const double inv4s2 = s2 > 0.0f ? 0.25 / s2 : 0.0;
  im = 0.0f;
  if (!magnetic) {
    for (int32_t i = 1; i <= 6; ++i) Set_Mhv_Value(i, r, j, 0.0f);
  } else {
    for (int32_t i = 1; i <= 3; ++i) {
      Set_Mhv_Value(2 * i - 1, r, j, static_cast<float>(ps.SF_FACTOR(k) * re_m[static_cast<size_t>(i - 1)]));
      Set_Mhv_Value(2 * i, r, j, static_cast<float>(ps.SF_FACTOR(k) * im_m[static_cast<size_t>(i - 1)]));
    }
    double v = norm(re_m) - proj(re_m) * proj(re_m) * inv4s2;
    if (acentric) v += norm(im_m) - proj(im_m) * proj(im_m) * inv4s2;
    im = static_cast<float>(v);
  }
  if (!derivs) return;

  auto& deriv = REFINED_PARAMETER_ARRAYS.DERIV;
  auto add = [&](int32_t par, double value) {
    if (par >= 1 && par <= deriv.ubound(1)) deriv(par) += static_cast<float>(value);
  };
  // Gradients of the magnetic intensity with respect to ReM and ImM.
  auto gradient = [&](const Vec3& v) {
    const double p = proj(v);
    return Vec3{2 * (v[0] + cos_g * v[1] + cos_b * v[2] - p * h[0] / len[0] * inv4s2),
                2 * (cos_g * v[0] + v[1] + cos_a * v[2] - p * h[1] / len[1] * inv4s2),
                2 * (cos_b * v[0] + cos_a * v[1] + v[2] - p * h[2] / len[2] * inv4s2)};
  };
  const Vec3 g_re = gradient(re_m), g_im = acentric ? gradient(im_m) : Vec3{};

  for (int32_t w = 1; w <= nat; ++w) {
    const int32_t a = a0 + w;
    const Atom_Terms& tk = terms[static_cast<size_t>(w - 1)];
    const bool mag_atom = magnetic && Magnetic_Atom(a);
    const bool spherical = mag_atom && Spherical(k, a, o.modes);
    const Vec3 mom = {mt.MOMENT(1, a), mt.MOMENT(2, a), mt.MOMENT(3, a)};
    const Vec3 cre = Turn(tk.cq, mom, len), cim = Turn(tk.sq, mom, len);
    for (int32_t slot = 1; slot <= 18; ++slot) {
      if (slot > 8 && slot < 13) continue;
      const int32_t par = at.ATOM_NUM(a, slot);
      // The value's path to the amplitudes when its slot is not refined.
      const std::vector<Mode_Displacement>* steps = nullptr;
      int32_t component = slot;
      if (par == 0 && o.modes) {
        const size_t ai = static_cast<size_t>(a - 1);
        if (slot <= 3) steps = &mp.DISPLACEMENTS[ai];
        else if (slot == 5 && ps.Has_Occupational_Modes(k)) steps = &mp.OCCUPANCY_STEPS[ai], component = 0;
        else if (slot >= 6 && slot <= 8 && mag_atom && !spherical) steps = &mt.MOMENT_STEPS[ai], component = slot - 5;
      }
      if (par == 0 && (!steps || steps->empty())) continue;
      // The nuclear intensity's derivative.
      double dn = 0;
      if (nuclear && (slot <= 5 || (slot >= 13 && at.N_t(a) >= 2))) {
        const size_t si = static_cast<size_t>(slot);
        double dfk = 0, dgk = 0;
        if (slot == 4) {
          dfk = -s2 * tk.fk;
          dgk = -s2 * tk.gk;
        } else if (slot == 5) {
          dfk = tk.f * tk.tiso;
          dgk = tk.fpp * tk.tiso;
        }
        if (exact) {
          const double da = tk.fk * tk.dc[si] - tk.gk * tk.ds[si] + dfk * tk.c - dgk * tk.s;
          const double db = tk.fk * tk.ds[si] + tk.gk * tk.dc[si] + dfk * tk.s + dgk * tk.c;
          dn = 2 * (a_part * da + b_part * db);
        } else {
          dn = 2 * (tk.fk * (ac * tk.dc[si] + as * tk.ds[si]) + tk.gk * (bc * tk.dc[si] + bs * tk.ds[si]) +
                    dfk * (ac * tk.c + as * tk.s) + dgk * (bc * tk.c + bs * tk.s));
        }
      }
      // The magnetic intensity's derivative.
      double dm = 0;
      if (mag_atom && slot <= 8) {
        Vec3 d_re{}, d_im{};
        if (slot <= 3) {
          for (size_t i = 0; i < 3; ++i) {
            d_re[i] = tk.pk * tk.pos_re[static_cast<size_t>(slot - 1)][i];
            d_im[i] = tk.pk * tk.pos_im[static_cast<size_t>(slot - 1)][i];
          }
        } else if (slot == 4) {
          for (size_t i = 0; i < 3; ++i) {
            d_re[i] = -s2 * tk.pk * cre[i];
            d_im[i] = -s2 * tk.pk * cim[i];
          }
        } else if (slot == 5) {
          for (size_t i = 0; i < 3; ++i) {
            d_re[i] = tk.pk_occ * cre[i];
            d_im[i] = tk.pk_occ * cim[i];
          }
        } else {
          Vec3 dmom{};
          if (!spherical) {
            dmom[static_cast<size_t>(slot - 6)] = 1.0;
          } else if (slot == 6) {
            const double m = at.ATOM_PAR(a, 6);
            if (m != 0.0)
              for (size_t i = 0; i < 3; ++i) dmom[i] = mom[i] / m;
          } else {
            const auto& du = slot == 7 ? mt.DU_DPHI : mt.DU_DTHETA;
            const auto& x = ps.CART_TO_CRYST;
            for (int32_t i = 1; i <= 3; ++i)
              dmom[static_cast<size_t>(i - 1)] =
                  len[static_cast<size_t>(i - 1)] * (x(i, 1, k) * du(1, a) + x(i, 2, k) * du(2, a) + x(i, 3, k) * du(3, a));
          }
          const Vec3 dre = Turn(tk.cq, dmom, len), dim = Turn(tk.sq, dmom, len);
          for (size_t i = 0; i < 3; ++i) {
            d_re[i] = tk.pk * dre[i];
            d_im[i] = tk.pk * dim[i];
          }
        }
        for (size_t i = 0; i < 3; ++i) dm += g_re[i] * d_re[i] + g_im[i] * d_im[i];
      }
      if (par != 0) {
        // The slot moves by multiplier x the parameter's shift, nuclear and
        // magnetic parts alike.
        add(par, at.ATOM_PAR_MULT(a, slot) * (dn + dm));
      } else {
        Pass_To_Mode_Amplitudes(k, *steps, component, dn + dm);
      }
    }
  }
}

}  // namespace

void NUC_SF_AB(int32_t j, int32_t r, int32_t k, int32_t nat, int32_t a0, int32_t cen, const std::array<float, 3>& h,
               float s2, float& in, float& im, bool no_deriv, const Magnetic_Domain* domain) {
  Crystal_And_Magnetic(j, r, k, nat, a0, cen, h, s2, in, im, {.no_deriv = no_deriv, .domain = domain});
}

void NUC_SF_SA(int32_t j, int32_t r, int32_t k, int32_t nat, int32_t a0, int32_t cen, const std::array<float, 3>& h,
               float s2, float& in, float& im, const Magnetic_Domain* domain, bool no_fpp) {
  Crystal_And_Magnetic(j, r, k, nat, a0, cen, h, s2, in, im,
                       {.no_deriv = no_fpp, .allow_derivs = false, .domain = domain});
}

// The magnetic part of a symmetry-mode phase: the domain's matrix turns the
// magnetic matrices unless it acts on the indices; a translation alone moves
// the positions.
namespace {
Sum_Options Mode_Options(const Mag_SF_Options& opt, Magnetic_Domain& domain) {
  Sum_Options o;
  o.modes = true;
  o.turn_moments = true;
  if (opt.domain_matrix) domain.Md = *opt.domain_matrix;
  domain.td = opt.domain_translation;
  domain.on_indices = opt.domain_matrix && (opt.mode == 'T' || opt.mode == 't');
  if (opt.domain_matrix || opt.domain_translation) o.domain = &domain;
  return o;
}
}  // namespace

void MAG_SF_MODES(int32_t pattern, int32_t refl, int32_t phase, int32_t nat, int32_t a0, int32_t cen,
                  const std::array<float, 3>& h, float s2, float& nuclear, float& magnetic, const Mag_SF_Options& opt) {
  Magnetic_Domain domain;
  Crystal_And_Magnetic(pattern, refl, phase, nat, a0, cen, h, s2, nuclear, magnetic, Mode_Options(opt, domain));
}

void MAG_SF_MODES_SA(int32_t pattern, int32_t pos, int32_t refl, int32_t phase, int32_t nat, int32_t a0, int32_t cen,
                     const std::array<float, 3>& h, float s2, float& nuclear, float& magnetic,
                     const Mag_SF_Options& opt) {
  PHASE_SETTINGS_Type& ps = PHASE_SETTINGS;
  // The search moves the amplitudes in their phase slots 97 + m of pattern 1.
  if (ps.ModesApplied(phase) == 0 || ps.MomentsReady(phase) == 0)
    for (int32_t m = 1; m <= std::clamp(ps.Furth(phase), 0, Max_Phase_Slots - 97); ++m)
      ps.Mode_Amplitude(m, phase) = PHASE_PATTERN_PARAMETERS.PHASE_PAR(phase, 97 + m, 1);
  Magnetic_Domain domain;
  Sum_Options o = Mode_Options(opt, domain);
  o.allow_derivs = false;
  o.no_deriv = true;
  o.table_pos = pos;
  Crystal_And_Magnetic(pattern, refl, phase, nat, a0, cen, h, s2, nuclear, magnetic, o);
}

}  // namespace brovenix
