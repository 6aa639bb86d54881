// Structure factor of a rigid-body phase (Jbt 4) with the derivatives of the
// intensity with respect to the free atoms' parameters, the groups'
// translations, orientation angles and internal coordinates and the TLS
// tensors; the same without derivatives for the annealing search; and the
// derivative helpers of the group offsets and of the TLS exponent.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/run/atom_arrays.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/object_form_factors.h"
#include "engine/structure_factors/rigid_body.h"
#include "engine/structure_factors/scattering_tables.h"
#include "engine/structure_factors/structure_factor_internal.h"
#include "engine/run/job_names.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

using detail_sf::Two_Pi;
constexpr float Pi_Squared = 9.869604f;
constexpr double Two_Pi_Squared = 19.739208802178716;

// Derivative columns of one atom: 0-2 x y z, 3-8 the betas (slots 13-18),
// 9-70 the object slots 19-80, 71-91 the 21 TLS values, 92-94 the Cartesian
// position of a TLS atom relative to the tensors' centre.
constexpr int Col_Beta = 3, Col_Object = 9, Col_TLS = 71, Col_Rho = 92, N_Cols = 95;

struct Atom_Work {
  float c = 0, cf = 0, s = 0, sf = 0;  // sums of fr T cos, fi T cos, fr T sin, fi T sin over the operators
  float f1 = 0, f2 = 0;                // f w and f'' w, w = occ exp(-Biso s2)
  float f = 0, fpp = 0, ti = 0;
  std::array<float, N_Cols> dc{}, dcf{}, ds{}, dsf{};  // the same sums differentiated by each column
  int32_t tls_group = 0;                               // the group whose TLS tensors the atom takes
};

// Continuing the previous call's Jacobian for an atom of an unknown KIND.
Offset_Derivs& Last_Kind_Derivs() {
  static Offset_Derivs d{};
  return d;
}

std::array<float, 3> Mat_Vec(const zorl::RealMat3& m, const std::array<float, 3>& v) {
  std::array<float, 3> w{};
  for (int i = 0; i < 3; ++i) w[static_cast<size_t>(i)] = m(i + 1, 1) * v[0] + m(i + 1, 2) * v[1] + m(i + 1, 3) * v[2];
  return w;
}

float Dot(const std::array<float, 3>& a, const std::array<float, 3>& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// What the placement of a phase's group atoms depends on: the atoms' values
// P4-P16, the TLS block of the pattern and the cell.
std::vector<float> Set_Up_Inputs(int32_t j, int32_t k, int32_t nat, int32_t a0) {
  std::vector<float> v;
  v.reserve(static_cast<size_t>(std::max(nat, 0)) * 13 + 9 + 21);
  for (int32_t w = 1; w <= nat; ++w)
    for (int32_t s = 4; s <= 16; ++s) v.push_back(ATOM_ARRAYS.ATOM_PAR(a0 + w, s));
  for (float c : PHASE_SETTINGS.PHASE_CELL(k).Cr_Orth_cel) v.push_back(c);
  const int32_t groups = RIGID_GROUP_ARRAYS.Last_Group(k) - (k > 1 ? RIGID_GROUP_ARRAYS.Last_Group(k - 1) : 0);
  const int32_t last = std::min(Max_Phase_Slots, First_TLS_Slot + 21 * std::max(groups, 0) - 1);
  for (int32_t s = First_TLS_Slot; s <= last; ++s) v.push_back(PHASE_PATTERN_PARAMETERS.PHASE_PAR(k, s, j));
  return v;
}

std::vector<std::vector<float>>& Set_Up_Signatures() {
  static std::vector<std::vector<float>> s(static_cast<size_t>(Phase_Dim::extent) + 1);
  return s;
}

// The set-up shared by both structure factors: once per phase and cycle, and
// again within a cycle when the values it placed the atoms from have changed
// since (the final calculations after the last cycle's shifts).
void Rigid_Set_Up(int32_t j, int32_t k, int32_t nat, int32_t a0, bool full) {
  auto& d = RIGID_GROUP_ARRAYS;
  if (d.Remembered_Cycle != RUN_ARRAYS.Current_Cycle) {
    d.Set_Up_Done.fill(0);
    d.Remembered_Cycle = RUN_ARRAYS.Current_Cycle;
  }
  auto& signature = Set_Up_Signatures()[static_cast<size_t>(k)];
  if (d.Set_Up_Done(k) == 1 && signature == Set_Up_Inputs(j, k, nat, a0)) return;
  if (full) SET_RIGID_GROUPS(j, k, nat, a0);
  else SET_RIGID_GROUPS_SA(k, nat, a0);
  if (d.N_Molecules(k) > 0) SET_MOLECULES(k);
  signature = Set_Up_Inputs(j, k, nat, a0);
}

// The Cartesian TLS position of atom a and its B = N U N^T; false when the
// atom takes no TLS tensor.
bool TLS_Tensor(int32_t a, const zorl::CELL_TYPE& cell, int32_t& tg, std::array<float, 3>& rho, zorl::RealMat3& b,
                zorl::RealMat3& l, zorl::RealMat3& s) {
  const auto& d = RIGID_GROUP_ARRAYS;
  const int32_t g = d.Atom_Group(a);
  tg = 0;
  if (g < 1) return false;
  const int32_t opt = std::abs(d.Option(g));
  if (opt == 5) tg = g;
  else if (opt == 2 && d.Ref_Group(g) >= 1 && std::abs(d.Option(d.Ref_Group(g))) == 5) tg = d.Ref_Group(g);
  if (tg == 0) return false;
  for (int i = 1; i <= 3; ++i) {
    float r = d.Offset(i, a);
    if (opt == 2 && d.Ref_Atom1(g) >= 1) r += d.Offset(i, d.Ref_Atom1(g));
    // The tensors refer to the centre of mass (zero unless the group computes it).
    rho[static_cast<size_t>(i - 1)] = r - d.Centre_Of_Mass(i, tg);
  }
  const float x = rho[0], y = rho[1], z = rho[2];
  zorl::RealMat3 t{}, am{};
  l = zorl::RealMat3{};
  s = zorl::RealMat3{};
  const int32_t ij[6][2] = {{1, 1}, {2, 2}, {3, 3}, {1, 2}, {1, 3}, {2, 3}};
  for (int m = 0; m < 6; ++m) {
    t(ij[m][0], ij[m][1]) = t(ij[m][1], ij[m][0]) = d.T(m + 1, tg);
    l(ij[m][0], ij[m][1]) = l(ij[m][1], ij[m][0]) = d.L(m + 1, tg);
  }
  s(1, 1) = d.S(1, tg), s(2, 2) = d.S(2, tg), s(3, 3) = d.S(3, tg);
  s(1, 2) = d.S(4, tg), s(1, 3) = d.S(5, tg), s(2, 3) = d.S(6, tg);
  s(2, 1) = d.S(7, tg), s(3, 1) = d.S(8, tg), s(3, 2) = d.S(9, tg);
  am(1, 2) = z, am(1, 3) = -y, am(2, 1) = -z, am(2, 3) = x, am(3, 1) = y, am(3, 2) = -x;
  zorl::RealMat3 u{};
  for (int i = 1; i <= 3; ++i)
    for (int jj = 1; jj <= 3; ++jj) {
      float v = t(i, jj);
      for (int p = 1; p <= 3; ++p) {
        v += am(i, p) * s(p, jj) + s(p, i) * am(jj, p);
        for (int q = 1; q <= 3; ++q) v += am(i, p) * l(p, q) * am(jj, q);
      }
      u(i, jj) = v;
    }
  const zorl::RealMat3& n = cell.Orth_Cr_cel;
  for (int i = 1; i <= 3; ++i)
    for (int jj = 1; jj <= 3; ++jj) {
      float v = 0;
      for (int p = 1; p <= 3; ++p)
        for (int q = 1; q <= 3; ++q) v += n(i, p) * u(p, q) * n(jj, q);
      b(i, jj) = v;
    }
  return true;
}

// Adds multiplier x v to DERIV at parameter number par.
void Add_Deriv(int32_t par, float mult, double v) {
  auto& deriv = REFINED_PARAMETER_ARRAYS.DERIV;
  if (par < 1 || par > deriv.ubound(1)) return;
  deriv(par) += mult * static_cast<float>(v);
}

// The orientation file of the run: the positions and betas (2 pi^2 B of the
// TLS motion for TLS atoms) of the free and TLS atoms of the first phase
// computed, written once; a run without a job code writes none.
int32_t Open_Orientation_File(int32_t k) {
  auto& d = RIGID_GROUP_ARRAYS;
  if (d.Orientation_File_Written) return 0;
  d.Orientation_File_Written = true;
  const std::string code = rt::trim(JOB_NAMES.CODFIL);
  if (code.empty()) return 0;
  const int32_t unit = 139 + k;
  rt::open(unit, rt::Open{.file = code + std::to_string(k) + ".ort", .status = rt::Status::Unknown});
  return unit;
}

void Write_Orientation_Records(int32_t unit, int32_t a, int32_t number, const std::array<float, 6>& beta) {
  const std::string name = rt::fit(ATOM_ARRAYS.Typ(a), 2);
  rt::write(unit, "(A,A2,I2,3F8.5,/,A,A2,I2,1X,6F8.5)", "ATOM      ", name, number, ATOM_ARRAYS.ATOM_PAR(a, 1),
            ATOM_ARRAYS.ATOM_PAR(a, 2), ATOM_ARRAYS.ATOM_PAR(a, 3), "BETA      ", name, number, beta[0], beta[1], beta[2],
            beta[3], beta[4], beta[5]);
}

}  // namespace

void RIGID_OFFSET_DERIVATIVES(float theta, float phi, float chi, float r, float ta, float pa, Offset_Derivs& d) {
  const float ct = std::cos(theta), st = std::sin(theta), cp = std::cos(phi), sp = std::sin(phi);
  const float sa = std::sin(ta), ca = std::cos(ta);
  const float cx = std::cos(pa + chi), sx = std::sin(pa + chi);
  // c = R(theta, phi) v, v = r (sin ta cos(pa + chi), sin ta sin(pa + chi), cos ta).
  const std::array<float, 3> v = {r * sa * cx, r * sa * sx, r * ca};
  auto r_times = [&](const std::array<float, 3>& w) {
    return std::array<float, 3>{ct * cp * w[0] - sp * w[1] + st * cp * w[2], ct * sp * w[0] + cp * w[1] + st * sp * w[2],
                                -st * w[0] + ct * w[2]};
  };
  d[0] = {-st * cp * v[0] + ct * cp * v[2], -st * sp * v[0] + ct * sp * v[2], -ct * v[0] - st * v[2]};
  d[1] = {-ct * sp * v[0] - cp * v[1] - st * sp * v[2], ct * cp * v[0] - sp * v[1] + st * cp * v[2], 0.0f};
  d[2] = r_times({-r * sa * sx, r * sa * cx, 0.0f});
  d[3] = r_times({sa * cx, sa * sx, ca});
  d[4] = r_times({r * ca * cx, r * ca * sx, -r * sa});
  d[5] = d[2];
}

void RIGID_OFFSET_DERIVATIVES_KIND(int32_t group, int32_t atom, Offset_Derivs& d) {
  const auto& g = RIGID_GROUP_ARRAYS;
  const auto& at = ATOM_ARRAYS;
  zorl::RealVec3 uv{};
  zorl::Spherical_Coords_To_Cartesian(g.Spherical(1, atom), g.Spherical(2, atom), g.Spherical(3, atom), uv);
  const std::array<float, 3> u = {uv(1), uv(2), uv(3)};
  d = Last_Kind_Derivs();
  d[0] = Mat_Vec(g.DM_Theta(group), u);
  d[1] = Mat_Vec(g.DM_Phi(group), u);
  d[2] = Mat_Vec(g.DM_Chi(group), u);
  std::array<std::array<float, 3>, 3> jac{};
  bool known = true;
  switch (at.Mag(atom)) {
    case 0: {
      const float r = at.ATOM_PAR(atom, 9), ta = at.ATOM_PAR(atom, 10), pa = at.ATOM_PAR(atom, 11);
      jac[0] = {std::sin(ta) * std::cos(pa), std::sin(ta) * std::sin(pa), std::cos(ta)};
      jac[1] = {r * std::cos(ta) * std::cos(pa), r * std::cos(ta) * std::sin(pa), -r * std::sin(ta)};
      jac[2] = {-r * std::sin(ta) * std::sin(pa), r * std::sin(ta) * std::cos(pa), 0.0f};
      break;
    }
    case 1: jac = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; break;
    case 2: {
      const float rho = at.ATOM_PAR(atom, 9), ph = at.ATOM_PAR(atom, 10);
      jac[0] = {std::cos(ph), std::sin(ph), 0.0f};
      jac[1] = {-rho * std::sin(ph), rho * std::cos(ph), 0.0f};
      jac[2] = {0.0f, 0.0f, 1.0f};
      break;
    }
    default: known = false; break;  // no Jacobian of its own: the previous one stays
  }
  if (known)
    for (size_t q = 0; q < 3; ++q) d[3 + q] = Mat_Vec(g.M(group), jac[q]);
  Last_Kind_Derivs() = d;
}

void TLS_DW_DERIVATIVES(const std::array<float, 3>& h, const zorl::RealMat3& b, float x, float y, float z,
                        std::array<float, 21>& e) {
  // s: the Cartesian reciprocal vector (B times h), w = rho x s.
  std::array<float, 3> s{};
  for (int i = 0; i < 3; ++i) s[static_cast<size_t>(i)] = b(i + 1, 1) * h[0] + b(i + 1, 2) * h[1] + b(i + 1, 3) * h[2];
  const std::array<float, 3> w = {y * s[2] - z * s[1], z * s[0] - x * s[2], x * s[1] - y * s[0]};
  const float k2 = -2.0f * Pi_Squared, k4 = -4.0f * Pi_Squared;
  const int ij[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (size_t i = 0; i < 3; ++i) {
    e[i] = k2 * s[i] * s[i];
    e[6 + i] = k2 * w[i] * w[i];
    e[3 + i] = k4 * s[static_cast<size_t>(ij[i][0])] * s[static_cast<size_t>(ij[i][1])];
    e[9 + i] = k4 * w[static_cast<size_t>(ij[i][0])] * w[static_cast<size_t>(ij[i][1])];
  }
  // S22 is held as -(S11 + S33): the values of S11 and S33 carry it, the
  // slot of S22 has none of its own.
  const float d11 = k4 * w[0] * s[0], d22 = k4 * w[1] * s[1], d33 = k4 * w[2] * s[2];
  e[12] = d11 - d22;
  e[13] = 0.0f;
  e[14] = d33 - d22;
  e[15] = k4 * w[0] * s[1];  // S12
  e[16] = k4 * w[0] * s[2];  // S13
  e[17] = k4 * w[1] * s[2];  // S23
  e[18] = k4 * w[1] * s[0];  // S21
  e[19] = k4 * w[2] * s[0];  // S31
  e[20] = k4 * w[2] * s[1];  // S32
}

void RIGID_BODY_STRFAC(int32_t j, int32_t r, int32_t k, int32_t nops, int32_t nat, int32_t a0, int32_t cen,
                       const std::array<float, 3>& h, float s2, float& intensity, bool no_deriv) {
  Rigid_Set_Up(j, k, nat, a0, true);
  const auto& ps = PHASE_SETTINGS;
  const auto& at = ATOM_ARRAYS;
  const auto& gd = RIGID_GROUP_ARRAYS;
  const zorl::CELL_TYPE& cell = ps.PHASE_CELL(k);
  const float mk = static_cast<float>(ps.SF_FACTOR_SQ(k));
  const float nk = ps.SF_FACTOR(k);
  const bool derivs = !no_deriv && RUN_ARRAYS.N_Refined != 0 && std::abs(PATTERN_SETTINGS.Cry) < 2 && !ps.NO_DERIV_PHASE(k);
  const bool acentric = cen == 1;
  const auto& ops = ps.PHASE_SPG(k).Ops;
  const int32_t last_op = std::min(nops, static_cast<int32_t>(ops.ubound(1)));
  std::vector<Atom_Work> work(static_cast<size_t>(std::max(nat, 0)));
  double p[9] = {};  // P1..P8 (index 0 unused)
  Object_Derivs obj_re{}, obj_im{};
  const int32_t ort = Open_Orientation_File(k);

  for (int32_t w = 1; w <= nat; ++w) {
    const int32_t a = a0 + w;
    Atom_Work& aw = work[static_cast<size_t>(w - 1)];
    const bool free_atom = gd.Label_Number(a) == 0;
    aw.ti = std::exp(-at.ATOM_PAR(a, 4) * s2);
    detail_sf::Atom_Scattering_Factor(a, j, k, s2, no_deriv, aw.f, aw.fpp);
    const int32_t species = at.ATOM_SPECIES(a, 1, j);
    const bool object = free_atom && species < 0;
    const bool harmonic = rt::fit(at.Typ(a), 4) == "SASH";
    std::array<float, 6> beta{};
    if (free_atom)
      for (int m = 0; m < 6; ++m) beta[static_cast<size_t>(m)] = at.ATOM_PAR(a, 13 + m);
    std::array<float, 3> rho{};
    zorl::RealMat3 btls{}, ltls{}, stls{};
    const bool tls = !free_atom && TLS_Tensor(a, cell, aw.tls_group, rho, btls, ltls, stls);
    zorl::RealMat3 nt{};
    for (int i = 1; i <= 3; ++i)
      for (int q = 1; q <= 3; ++q) nt(i, q) = cell.Orth_Cr_cel(q, i);
    const std::array<float, 3> x = {at.ATOM_PAR(a, 1), at.ATOM_PAR(a, 2), at.ATOM_PAR(a, 3)};
    if (ort != 0 && (free_atom || tls)) {
      std::array<float, 6> b6 = beta;
      if (tls)
        b6 = {static_cast<float>(Two_Pi_Squared * btls(1, 1)), static_cast<float>(Two_Pi_Squared * btls(2, 2)),
              static_cast<float>(Two_Pi_Squared * btls(3, 3)), static_cast<float>(Two_Pi_Squared * btls(1, 2)),
              static_cast<float>(Two_Pi_Squared * btls(1, 3)), static_cast<float>(Two_Pi_Squared * btls(2, 3))};
      Write_Orientation_Records(ort, a, w, b6);
    }
    for (int32_t op = 1; op <= last_op; ++op) {
      const auto& R = ops(op).Rotation;
      const auto& t = ops(op).Translation;
      std::array<float, 3> hp{};
      for (int c = 1; c <= 3; ++c) hp[static_cast<size_t>(c - 1)] = h[0] * R(1, c) + h[1] * R(2, c) + h[2] * R(3, c);
      float q = 0.0f;
      if (free_atom) {
        q = beta[0] * hp[0] * hp[0] + beta[1] * hp[1] * hp[1] + beta[2] * hp[2] * hp[2] + 2 * beta[3] * hp[0] * hp[1] +
            2 * beta[4] * hp[0] * hp[2] + 2 * beta[5] * hp[1] * hp[2];
      } else if (tls) {
        double v = 0;
        for (int i = 1; i <= 3; ++i)
          for (int c = 1; c <= 3; ++c) v += hp[static_cast<size_t>(i - 1)] * btls(i, c) * hp[static_cast<size_t>(c - 1)];
        q = static_cast<float>(Two_Pi_Squared * v);
      }
      const float tf = std::exp(-q);
      float fr = 1.0f, fi = 0.0f;
      if (object) {
        Object_Derivs* dre = derivs ? &obj_re : nullptr;
        Object_Derivs* dim = derivs ? &obj_im : nullptr;
        if (harmonic) OBJECT_HARMONIC_FF(j, k, species, a, s2, hp, fr, fi, dre, dim);
        else OBJECT_FORM_FACTOR(j, k, species, a, s2, hp, fr, fi, dre, dim);
      }
      const double arg = static_cast<double>(hp[0]) * x[0] + static_cast<double>(hp[1]) * x[1] +
                         static_cast<double>(hp[2]) * x[2] + static_cast<double>(h[0]) * t(1) +
                         static_cast<double>(h[1]) * t(2) + static_cast<double>(h[2]) * t(3);
      const float phi = static_cast<float>(6.283185307179586 * arg);
      // A centric group sums the cosines only, but the cosine sum still
      // moves with the position: its derivative takes the true sine.
      const float cp = std::cos(phi) * tf, sn = std::sin(phi) * tf, sp = acentric ? sn : 0.0f;
      aw.c += fr * cp;
      aw.cf += fi * cp;
      aw.s += fr * sp;
      aw.sf += fi * sp;
      if (!derivs) continue;
      for (size_t c = 0; c < 3; ++c) {
        aw.dc[c] -= Two_Pi * hp[c] * fr * sn;
        aw.dcf[c] -= Two_Pi * hp[c] * fi * sn;
        if (!acentric) continue;
        aw.ds[c] += Two_Pi * hp[c] * fr * cp;
        aw.dsf[c] += Two_Pi * hp[c] * fi * cp;
      }
      if (free_atom) {
        const float qm[6] = {hp[0] * hp[0], hp[1] * hp[1], hp[2] * hp[2], 2 * hp[0] * hp[1], 2 * hp[0] * hp[2], 2 * hp[1] * hp[2]};
        for (size_t m = 0; m < 6; ++m) {
          aw.dc[Col_Beta + m] -= qm[m] * fr * cp;
          aw.dcf[Col_Beta + m] -= qm[m] * fi * cp;
          aw.ds[Col_Beta + m] -= qm[m] * fr * sp;
          aw.dsf[Col_Beta + m] -= qm[m] * fi * sp;
        }
      }
      if (object && at.N_t(a) >= 2)
        for (size_t slot = 19; slot <= 80; ++slot) {
          const size_t col = Col_Object + slot - 19;
          // Parts of a vanishing form factor carry no object derivative.
          const float dr = std::fabs(fr) > 1e-6f ? obj_re[slot] : 0.0f, di = std::fabs(fi) > 1e-6f ? obj_im[slot] : 0.0f;
          aw.dc[col] += dr * cp;
          aw.dcf[col] += di * cp;
          aw.ds[col] += dr * sp;
          aw.dsf[col] += di * sp;
        }
      if (tls) {
        std::array<float, 21> e{};
        TLS_DW_DERIVATIVES(hp, nt, rho[0], rho[1], rho[2], e);
        for (size_t m = 0; m < 21; ++m) {
          aw.dc[Col_TLS + m] += e[m] * fr * cp;
          aw.dcf[Col_TLS + m] += e[m] * fi * cp;
          aw.ds[Col_TLS + m] += e[m] * fr * sp;
          aw.dsf[Col_TLS + m] += e[m] * fi * sp;
        }
        // The exponent moves with the atom: d(s.U.s)/drho = 2 s x (L w + S s), w = rho x s.
        const std::array<float, 3> sv = Mat_Vec(nt, hp);
        const std::array<float, 3> w3 = {rho[1] * sv[2] - rho[2] * sv[1], rho[2] * sv[0] - rho[0] * sv[2],
                                         rho[0] * sv[1] - rho[1] * sv[0]};
        const std::array<float, 3> lw = Mat_Vec(ltls, w3), ss = Mat_Vec(stls, sv);
        const std::array<float, 3> v3 = {lw[0] + ss[0], lw[1] + ss[1], lw[2] + ss[2]};
        const std::array<float, 3> g3 = {sv[1] * v3[2] - sv[2] * v3[1], sv[2] * v3[0] - sv[0] * v3[2], sv[0] * v3[1] - sv[1] * v3[0]};
        for (size_t c = 0; c < 3; ++c) {
          const float dq = -2.0f * static_cast<float>(Two_Pi_Squared) * g3[c];
          aw.dc[Col_Rho + c] += dq * fr * cp;
          aw.dcf[Col_Rho + c] += dq * fi * cp;
          aw.ds[Col_Rho + c] += dq * fr * sp;
          aw.dsf[Col_Rho + c] += dq * fi * sp;
        }
      }
    }
    const float wgt = at.ATOM_PAR(a, 5) * aw.ti;
    aw.f1 = aw.f * wgt;
    aw.f2 = aw.fpp * wgt;
    p[1] += aw.f1 * aw.c;
    p[2] += aw.f2 * aw.c;
    p[3] += aw.f2 * aw.cf;
    p[4] += aw.f1 * aw.cf;
    p[5] += aw.f1 * aw.sf;
    p[6] += aw.f2 * aw.s;
    p[7] += aw.f2 * aw.sf;
    p[8] += aw.f1 * aw.s;
  }

  if (ort != 0) rt::close(ort);
  double re = p[1] - p[5] - p[6] - p[3], im = p[2] - p[7] + p[8] + p[4];
  const int32_t irf = PHASE_PATTERN_PARAMETERS.Irf(k, j);
  auto& asfa = REFLECTION_ARRAYS.ASFA;
  auto& bsfa = REFLECTION_ARRAYS.BSFA;
  if (irf == 3 || irf == -4) {
    const double sa = asfa(r, j) / nk, sb = bsfa(r, j) / nk;
    re += sa, p[1] += sa;
    im += sb, p[2] += sb;
  } else {
    asfa(r, j) = static_cast<float>(nk * re);
    bsfa(r, j) = static_cast<float>(nk * im);
  }
  const bool exact = std::abs(irf) == 4 && std::abs(ps.INT_DATA_KIND(k, j)) < 2;
  double v;
  // dI/dP1..P8 (index 0 unused), the multiplier folded in.
  double gp[9] = {};
  if (exact) {
    v = re * re + im * im;
    gp[1] = 2 * re, gp[3] = gp[5] = gp[6] = -2 * re;
    gp[2] = gp[4] = gp[8] = 2 * im, gp[7] = -2 * im;
  } else {
    v = 0;
    for (int m = 1; m <= 8; ++m) v += p[m] * p[m];
    v += 2 * (p[5] * p[6] - p[7] * p[8] - p[3] * p[1] + p[4] * p[2]);
    gp[1] = 2 * (p[1] - p[3]), gp[2] = 2 * (p[2] + p[4]), gp[3] = 2 * (p[3] - p[1]), gp[4] = 2 * (p[4] + p[2]);
    gp[5] = 2 * (p[5] + p[6]), gp[6] = 2 * (p[6] + p[5]), gp[7] = 2 * (p[7] - p[8]), gp[8] = 2 * (p[8] - p[7]);
  }
  for (double& g : gp) g *= mk;
  const int32_t rpa = PATTERN_SETTINGS.Rpa;
  if (PATTERN_SETTINGS.Fou(j) != 0 || rpa == -5 || rpa == -4 || rpa == -1) {
    float phase = static_cast<float>(std::atan2(im, re));
    if (phase < 0.0f) phase += Two_Pi;
    REFLECTION_ARRAYS.FHASEN(r, j) = phase;
  }
  intensity = mk * static_cast<float>(v);
  if (!derivs) return;

  // The fractional position gradient of every atom, and the atoms' own slots.
  std::vector<std::array<float, 3>> grad(static_cast<size_t>(std::max(nat, 0)));
  std::vector<std::array<float, 3>> rho_grad(static_cast<size_t>(std::max(nat, 0)));
  for (int32_t w = 1; w <= nat; ++w) {
    const int32_t a = a0 + w;
    const Atom_Work& aw = work[static_cast<size_t>(w - 1)];
    const double gc = gp[1] * aw.f1 + gp[2] * aw.f2, gcf = gp[3] * aw.f2 + gp[4] * aw.f1;
    const double gs = gp[6] * aw.f2 + gp[8] * aw.f1, gsf = gp[5] * aw.f1 + gp[7] * aw.f2;
    const double gf1 = gp[1] * aw.c + gp[4] * aw.cf + gp[5] * aw.sf + gp[8] * aw.s;
    const double gf2 = gp[2] * aw.c + gp[3] * aw.cf + gp[6] * aw.s + gp[7] * aw.sf;
    auto column = [&](size_t col) { return gc * aw.dc[col] + gcf * aw.dcf[col] + gs * aw.ds[col] + gsf * aw.dsf[col]; };
    const bool free_atom = gd.Label_Number(a) == 0;
    auto add = [&](int32_t slot, double d) { Add_Deriv(at.ATOM_NUM(a, slot), at.ATOM_PAR_MULT(a, slot), d); };
    add(4, -s2 * (gf1 * aw.f1 + gf2 * aw.f2));
    add(5, (gf1 * aw.f + gf2 * aw.fpp) * aw.ti);
    for (size_t c = 0; c < 3; ++c) {
      grad[static_cast<size_t>(w - 1)][c] = static_cast<float>(column(c));
      rho_grad[static_cast<size_t>(w - 1)][c] = static_cast<float>(column(Col_Rho + c));
    }
    if (free_atom) {
      for (int32_t c = 1; c <= 3; ++c) add(c, column(static_cast<size_t>(c - 1)));
      if (at.N_t(a) >= 2) {
        for (int32_t m = 0; m < 6; ++m) add(13 + m, column(static_cast<size_t>(Col_Beta + m)));
        for (int32_t slot = 19; slot <= 80; ++slot) add(slot, column(static_cast<size_t>(Col_Object + slot - 19)));
      }
      continue;
    }
    // TLS values: the phase's slots of the pattern, the block of the atom's TLS group.
    if (aw.tls_group >= 1) {
      const int32_t first = gd.TLS_First_Slot(aw.tls_group);
      for (int32_t m = 0; m < 21; ++m) {
        const int32_t slot = first + m;
        if (slot < 1 || slot > Max_Phase_Slots) continue;
        Add_Deriv(PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(k, slot, j), PHASE_PATTERN_PARAMETERS.PHASE_PAR_MULT(k, slot, j),
                  column(static_cast<size_t>(Col_TLS + m)));
      }
    }
  }

  // Group parameters through the atoms' positions: x = origin + N c.
  std::vector<std::array<float, 3>> cart_grad(static_cast<size_t>(std::max(nat, 0)));
  for (int32_t w = 1; w <= nat; ++w) {
    const int32_t a = a0 + w;
    const int32_t g = gd.Atom_Group(a);
    if (gd.Label_Number(a) == 0 || g < 1) continue;
    const std::array<float, 3>& gf = grad[static_cast<size_t>(w - 1)];
    // Cartesian gradient: dI/dc = N^T dI/dx.
    // A TLS atom's exponent follows its offset from the group origin too.
    std::array<float, 3> gcart{};
    for (int i = 1; i <= 3; ++i)
      gcart[static_cast<size_t>(i - 1)] = cell.Orth_Cr_cel(1, i) * gf[0] + cell.Orth_Cr_cel(2, i) * gf[1] +
                                          cell.Orth_Cr_cel(3, i) * gf[2] + rho_grad[static_cast<size_t>(w - 1)][static_cast<size_t>(i - 1)];
    cart_grad[static_cast<size_t>(w - 1)] = gcart;
    const int32_t opt = std::abs(gd.Option(g));
    const int32_t ref = opt == 2 ? gd.Ref_Group(g) : 0;
    // The first atom of the group that holds the translation (the reference
    // group's for a satellite, whose origin is a reference-group atom).
    const int32_t tg = ref >= 1 ? ref : g;
    int32_t first = 0;
    for (int32_t b = a0 + 1; b <= a0 + nat && first == 0; ++b)
      if (gd.Atom_Group(b) == tg && gd.Label_Number(b) == 1) first = b;
    if (first == 0) continue;
    for (int32_t c = 0; c < 3; ++c)
      Add_Deriv(at.ATOM_NUM(first, 12 + c), at.ATOM_PAR_MULT(first, 12 + c), gf[static_cast<size_t>(c)]);
    zorl::RealVec3 uv{};
    zorl::Spherical_Coords_To_Cartesian(gd.Spherical(1, a), gd.Spherical(2, a), gd.Spherical(3, a), uv);
    const std::array<float, 3> u = {uv(1), uv(2), uv(3)};
    const int32_t angle_slots[3] = {7, 8, 15};
    if (ref == 0) {
      Offset_Derivs dd{};
      RIGID_OFFSET_DERIVATIVES_KIND(g, a, dd);
      for (int q = 0; q < 3; ++q)
        Add_Deriv(at.ATOM_NUM(first, angle_slots[q]), at.ATOM_PAR_MULT(first, angle_slots[q]), Dot(dd[static_cast<size_t>(q)], gcart));
      // Molecule atoms are placed by their Z-matrix, not by P9-P11 as internal coordinates.
      if (opt != 4)
        for (int q = 0; q < 3; ++q)
          Add_Deriv(at.ATOM_NUM(a, 9 + q), at.ATOM_PAR_MULT(a, 9 + q), Dot(dd[static_cast<size_t>(3 + q)], gcart));
      continue;
    }
    // Satellite: its origin is reference atom 1, moved by the reference
    // group's rotation; with a single reference atom it also takes the
    // reference group's theta and phi.
    const int32_t r1 = gd.Ref_Atom1(g);
    Offset_Derivs dref{};
    RIGID_OFFSET_DERIVATIVES_KIND(ref, r1, dref);
    // The reference atom's own internal coordinates move the satellite's origin.
    if (std::abs(gd.Option(ref)) != 4)
      for (int q = 0; q < 3; ++q)
        Add_Deriv(at.ATOM_NUM(r1, 9 + q), at.ATOM_PAR_MULT(r1, 9 + q), Dot(dref[static_cast<size_t>(3 + q)], gcart));
    const zorl::RealMat3* dsat[3] = {&gd.DM_Theta(g), &gd.DM_Phi(g), &gd.DM_Chi(g)};
    for (int q = 0; q < 3; ++q) {
      float d = Dot(dref[static_cast<size_t>(q)], gcart);
      if (q < 2 && gd.Ref_Atom2(g) == 0) d += Dot(Mat_Vec(*dsat[q], u), gcart);
      Add_Deriv(at.ATOM_NUM(first, angle_slots[q]), at.ATOM_PAR_MULT(first, angle_slots[q]), d);
    }
    int32_t own = 0;
    for (int32_t b = a0 + 1; b <= a0 + nat && own == 0; ++b)
      if (gd.Atom_Group(b) == g && gd.Label_Number(b) == 1) own = b;
    if (own >= 1) Add_Deriv(at.ATOM_NUM(own, 15), at.ATOM_PAR_MULT(own, 15), Dot(Mat_Vec(gd.DM_Chi(g), u), gcart));
    Offset_Derivs dd{};
    RIGID_OFFSET_DERIVATIVES_KIND(g, a, dd);
    for (int q = 0; q < 3; ++q)
      Add_Deriv(at.ATOM_NUM(a, 9 + q), at.ATOM_PAR_MULT(a, 9 + q), Dot(dd[static_cast<size_t>(3 + q)], gcart));
  }
  // A molecule's internal coordinate moves its atom and every atom placed
  // from it: the moves its set-up formed.
  for (const auto& z : gd.Z_Moves) {
    if (z.atom <= a0 || z.atom > a0 + nat) continue;
    double d = 0.0;
    for (size_t m = 0; m < z.move.size(); ++m) {
      const int32_t w = z.first + static_cast<int32_t>(m) - a0;
      if (w >= 1 && w <= nat) d += Dot(z.move[m], cart_grad[static_cast<size_t>(w - 1)]);
    }
    Add_Deriv(at.ATOM_NUM(z.atom, z.slot), at.ATOM_PAR_MULT(z.atom, z.slot), d);
  }
}

void RIGID_BODY_STRFAC_SA(int32_t j, int32_t r, int32_t k, int32_t nops, int32_t nat, int32_t a0, int32_t cen,
                          const std::array<float, 3>& h, float s2, float& intensity) {
  Rigid_Set_Up(j, k, nat, a0, false);
  const auto& ps = PHASE_SETTINGS;
  const auto& at = ATOM_ARRAYS;
  const auto& gd = RIGID_GROUP_ARRAYS;
  const auto& ops = ps.PHASE_SPG(k).Ops;
  const int32_t last_op = std::min(nops, static_cast<int32_t>(ops.ubound(1)));
  const bool acentric = cen == 1;
  float fa = 0, fb = 0, fa2 = 0, fb2 = 0;  // A, B, A'', B''
  for (int32_t w = 1; w <= nat; ++w) {
    const int32_t a = a0 + w;
    const bool free_atom = gd.Label_Number(a) == 0;
    float c = 0, s = 0;
    for (int32_t op = 1; op <= last_op; ++op) {
      const auto& R = ops(op).Rotation;
      const auto& t = ops(op).Translation;
      float hp[3];
      for (int q = 1; q <= 3; ++q) hp[q - 1] = h[0] * R(1, q) + h[1] * R(2, q) + h[2] * R(3, q);
      float qv = 0.0f;
      if (free_atom) {
        const auto b = [&](int32_t m) { return at.ATOM_PAR(a, 12 + m); };
        qv = b(1) * hp[0] * hp[0] + b(2) * hp[1] * hp[1] + b(3) * hp[2] * hp[2] + 2 * b(4) * hp[0] * hp[1] +
             2 * b(5) * hp[0] * hp[2] + 2 * b(6) * hp[1] * hp[2];
      }
      const float tf = std::exp(-qv);
      const double arg = static_cast<double>(hp[0]) * at.ATOM_PAR(a, 1) + static_cast<double>(hp[1]) * at.ATOM_PAR(a, 2) +
                         static_cast<double>(hp[2]) * at.ATOM_PAR(a, 3) + static_cast<double>(h[0]) * t(1) +
                         static_cast<double>(h[1]) * t(2) + static_cast<double>(h[2]) * t(3);
      const float phi = static_cast<float>(6.283185307179586 * arg);
      c += tf * std::cos(phi);
      if (acentric) s += tf * std::sin(phi);
    }
    float f = 0, fpp = 0;
    detail_sf::Atom_Scattering_Factor(a, j, k, s2, false, f, fpp);
    const float wgt = at.ATOM_PAR(a, 5) * std::exp(-at.ATOM_PAR(a, 4) * s2);
    fa += f * wgt * c;
    fa2 += fpp * wgt * c;
    fb += f * wgt * s;
    fb2 += fpp * wgt * s;
  }
  const float sc = ps.SF_FACTOR(k);
  const int32_t irf = PHASE_PATTERN_PARAMETERS.Irf(k, j);
  if (irf == 3 || irf == -4) {
    fa += REFLECTION_ARRAYS.ASFA(r, j) / sc;
    fb += REFLECTION_ARRAYS.BSFA(r, j) / sc;
  } else {
    REFLECTION_ARRAYS.ASFA(r, j) = sc * (fa - fb2);
    REFLECTION_ARRAYS.BSFA(r, j) = sc * (fa2 + fb);
  }
  float f2 = fa * fa + fb * fb + fa2 * fa2 + fb2 * fb2;
  if (std::abs(irf) == 4 && std::abs(ps.INT_DATA_KIND(k, j)) < 2) f2 += 2.0f * (fa2 * fb - fb2 * fa);
  intensity = static_cast<float>(ps.SF_FACTOR_SQ(k)) * f2;
}

}  // namespace brovenix
