// Structure factor of a rigid-body phase (Jbt 4) with the derivatives of the
// intensity with respect to the free atoms' parameters, the groups'
// translations, orientation angles and internal coordinates and the TLS
// tensors, and the reflections of a pattern's point loop computed ahead on
// the cycle's team; the same without derivatives for the annealing search;
// and the derivative helpers of the group offsets and of the TLS exponent.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <omp.h>

#include "engine/run/atom_arrays.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/object_form_factors.h"
#include "engine/structure_factors/phase_factors.h"
#include "engine/structure_factors/rigid_body.h"
#include "engine/structure_factors/scattering_tables.h"
#include "engine/structure_factors/structure_factor_internal.h"
#include "engine/run/job_names.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/units.h"
#include "runtime/teams.h"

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

// Continuing the previous call's Jacobian for an atom of an unknown KIND
// (serial code only: the calls of a team read a group stage that needs none).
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

// What the placement of a phase's group atoms depends on, value after
// value: the atoms' values P4-P16, the cell and the TLS block of the pattern.
template <class Take>
void For_Set_Up_Inputs(int32_t j, int32_t k, int32_t nat, int32_t a0, Take&& take) {
  for (int32_t w = 1; w <= nat; ++w)
    for (int32_t s = 4; s <= 16; ++s) take(ATOM_ARRAYS.ATOM_PAR(a0 + w, s));
  for (float c : PHASE_SETTINGS.PHASE_CELL(k).Cr_Orth_cel) take(c);
  const int32_t groups = RIGID_GROUP_ARRAYS.Last_Group(k) - (k > 1 ? RIGID_GROUP_ARRAYS.Last_Group(k - 1) : 0);
  const int32_t last = std::min(Max_Phase_Slots, First_TLS_Slot + 21 * std::max(groups, 0) - 1);
  for (int32_t s = First_TLS_Slot; s <= last; ++s) take(PHASE_PATTERN_PARAMETERS.PHASE_PAR(k, s, j));
}

// The inputs each phase's atoms were last placed from.
std::vector<std::vector<float>>& Set_Up_Signatures() {
  static std::vector<std::vector<float>> s(static_cast<size_t>(Phase_Dim::extent) + 1);
  return s;
}

// A phase's count goes up whenever its groups are set up again, so that
// what is derived from the set-up (Phase_Frame) knows when it is out of date.
std::vector<uint64_t>& Set_Up_Generations() {
  static std::vector<uint64_t> g(static_cast<size_t>(Phase_Dim::extent) + 1, 0);
  return g;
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
  if (d.Set_Up_Done(k) == 1) {
    size_t i = 0;
    bool same = true;
    For_Set_Up_Inputs(j, k, nat, a0, [&](float v) {
      same = same && i < signature.size() && signature[i] == v;
      ++i;
    });
    if (same && i == signature.size()) return;
  }
  if (full) SET_RIGID_GROUPS(j, k, nat, a0);
  else SET_RIGID_GROUPS_SA(k, nat, a0);
  if (d.N_Molecules(k) > 0) SET_MOLECULES(k);
  signature.clear();
  For_Set_Up_Inputs(j, k, nat, a0, [&](float v) { signature.push_back(v); });
  static uint64_t generation = 0;
  Set_Up_Generations()[static_cast<size_t>(k)] = ++generation;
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

namespace {

// Whether the structure factor of phase k forms derivatives.
bool Forms_Derivatives(int32_t k, bool no_deriv) {
  return !no_deriv && RUN_ARRAYS.N_Refined != 0 && std::abs(PATTERN_SETTINGS.Cry) < 2 && !PHASE_SETTINGS.NO_DERIV_PHASE(k);
}

// Where a call adds its derivatives: parameter i at row[i - 1], i up to top
// (DERIV itself, or a row of the reflections computed ahead).
struct Deriv_Sink {
  float* row = nullptr;
  int32_t top = 0;
  void add(int32_t par, float mult, double v) const {
    if (par < 1 || par > top) return;
    row[par - 1] += mult * static_cast<float>(v);
  }
};

// What a call writes besides DERIV, kept until it is stored.
struct Rigid_Outcome {
  float intensity = 0.0f;
  bool stores_ab = false, stores_phase = false;
  float asfa = 0.0f, bsfa = 0.0f, phase = 0.0f;
};

void Store_Outcome(const Rigid_Outcome& o, int32_t r, int32_t j, float& intensity) {
  if (o.stores_ab) {
    REFLECTION_ARRAYS.ASFA(r, j) = o.asfa;
    REFLECTION_ARRAYS.BSFA(r, j) = o.bsfa;
  }
  if (o.stores_phase) REFLECTION_ARRAYS.FHASEN(r, j) = o.phase;
  intensity = o.intensity;
}

// What the structure factor of a phase takes of its group set-up and its
// atoms that is the same for every reflection of a pattern: built once per
// set-up of the phase (serial code), then read by any thread.
struct Atom_Frame {
  bool free_atom = false, object = false, harmonic = false, tls = false;
  int32_t species = 0;  // the atom's entry in Phase_Frame::species_atom
  int32_t tls_group = 0;
  std::array<float, 3> rho{};
  zorl::RealMat3 btls{}, ltls{}, stls{};
};
// The group stage of atom w's derivatives: the atom that holds the group's
// translation and angles (0: none), the reference group and atom of a
// satellite, the satellite's own first atom, the Cartesian vector of the
// internal coordinates, the offset derivatives of the group (and of the
// reference group) and the angle derivatives of the group's matrix applied to u.
struct Group_Frame {
  int32_t w = 0, g = 0, opt = 0, ref = 0, first = 0, r1 = 0, own = 0;
  std::array<float, 3> u{};
  Offset_Derivs dd{}, dref{};
  std::array<std::array<float, 3>, 3> dm{};  // DM_Theta u, DM_Phi u, DM_Chi u
};
struct Phase_Frame {
  int32_t j = 0, nat = -1, a0 = -1;
  uint64_t generation = 0;
  std::vector<std::array<int32_t, 3>> atoms_as_built;  // each atom's KIND, label number and group
  zorl::RealMat3 nt{};         // N transposed
  std::vector<Atom_Frame> atoms;
  std::vector<int32_t> species_atom;  // the first atom of each species of the pattern
  int32_t top = 0;                    // the highest parameter number of the phase (at most DERIV's)
  bool objects = false;
  // The group stage, formed with derivatives. It holds for every call when
  // every atom it asks the offset derivatives of has a KIND of its own
  // (fixed); an atom without one continues the Jacobian of the one handled
  // before it, so the stage is then formed again at every call.
  bool group_built = false, group_fixed = true, touches_kind = false;
  std::vector<Group_Frame> groups;
  Offset_Derivs kind_after{};  // the Jacobian the stage leaves for the next call
};

std::vector<Phase_Frame>& Frames() {
  static std::vector<Phase_Frame> f(static_cast<size_t>(Phase_Dim::extent) + 1);
  return f;
}

bool Known_Kind(int32_t a) {
  const int32_t kind = ATOM_ARRAYS.Mag(a);
  return kind >= 0 && kind <= 2;
}

// The frame of phase k for pattern j, built again when the set-up, or an
// atom's KIND, label number or group, changed since.
Phase_Frame& Frame_Of(int32_t j, int32_t k, int32_t nat, int32_t a0) {
  Phase_Frame& f = Frames()[static_cast<size_t>(k)];
  const auto& at = ATOM_ARRAYS;
  const auto& gd = RIGID_GROUP_ARRAYS;
  bool same = f.generation == Set_Up_Generations()[static_cast<size_t>(k)] && f.j == j && f.nat == nat && f.a0 == a0;
  for (int32_t w = 1; same && w <= nat; ++w)
    same = f.atoms_as_built[static_cast<size_t>(w - 1)] ==
           std::array<int32_t, 3>{at.Mag(a0 + w), gd.Label_Number(a0 + w), gd.Atom_Group(a0 + w)};
  if (same) return f;
  f = Phase_Frame{};
  f.j = j, f.nat = nat, f.a0 = a0;
  f.generation = Set_Up_Generations()[static_cast<size_t>(k)];
  const zorl::CELL_TYPE& cell = PHASE_SETTINGS.PHASE_CELL(k);
  for (int i = 1; i <= 3; ++i)
    for (int q = 1; q <= 3; ++q) f.nt(i, q) = cell.Orth_Cr_cel(q, i);
  f.atoms.resize(static_cast<size_t>(std::max(nat, 0)));
  std::vector<int32_t> species_of;
  const auto& deriv = REFINED_PARAMETER_ARRAYS.DERIV;
  const int32_t deriv_top = deriv.allocated() ? static_cast<int32_t>(deriv.ubound(1)) : 0;
  for (int32_t w = 1; w <= nat; ++w) {
    const int32_t a = a0 + w;
    f.atoms_as_built.push_back({at.Mag(a), gd.Label_Number(a), gd.Atom_Group(a)});
    Atom_Frame& af = f.atoms[static_cast<size_t>(w - 1)];
    const int32_t species = at.ATOM_SPECIES(a, 1, j);
    af.free_atom = gd.Label_Number(a) == 0;
    af.object = af.free_atom && species < 0;
    af.harmonic = rt::fit(at.Typ(a), 4) == "SASH";
    f.objects = f.objects || af.object;
    if (!af.free_atom) af.tls = TLS_Tensor(a, cell, af.tls_group, af.rho, af.btls, af.ltls, af.stls);
    // One scattering factor per species of the pattern and call.
    const auto seen = std::find(species_of.begin(), species_of.end(), species);
    af.species = static_cast<int32_t>(seen - species_of.begin());
    if (seen == species_of.end()) {
      species_of.push_back(species);
      f.species_atom.push_back(a);
    }
    for (int32_t slot = 1; slot <= Max_Atom_Slots; ++slot) f.top = std::max(f.top, at.ATOM_NUM(a, slot));
  }
  for (int32_t s = First_TLS_Slot; s <= Max_Phase_Slots; ++s)
    f.top = std::max(f.top, PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(k, s, j));
  f.top = std::min(f.top, deriv_top);
  return f;
}

// The group stage of the frame (serial code), in the order and with the
// offset derivatives the derivative loop asks them; the Jacobian carried
// from call to call is left as it was (the call that uses the stage sets it).
void Build_Group_Stage(Phase_Frame& f) {
  if (f.group_built && f.group_fixed) return;
  const auto& gd = RIGID_GROUP_ARRAYS;
  const Offset_Derivs entry = Last_Kind_Derivs();
  f.groups.clear();
  f.group_fixed = true;
  f.touches_kind = false;
  const int32_t a0 = f.a0, nat = f.nat;
  for (int32_t w = 1; w <= nat; ++w) {
    const int32_t a = a0 + w;
    const int32_t g = gd.Atom_Group(a);
    if (gd.Label_Number(a) == 0 || g < 1) continue;
    Group_Frame e;
    e.w = w, e.g = g;
    e.opt = std::abs(gd.Option(g));
    e.ref = e.opt == 2 ? gd.Ref_Group(g) : 0;
    // The first atom of the group that holds the translation (the reference
    // group's for a satellite, whose origin is a reference-group atom).
    const int32_t tg = e.ref >= 1 ? e.ref : g;
    for (int32_t b = a0 + 1; b <= a0 + nat && e.first == 0; ++b)
      if (gd.Atom_Group(b) == tg && gd.Label_Number(b) == 1) e.first = b;
    if (e.first != 0) {
      zorl::RealVec3 uv{};
      zorl::Spherical_Coords_To_Cartesian(gd.Spherical(1, a), gd.Spherical(2, a), gd.Spherical(3, a), uv);
      e.u = {uv(1), uv(2), uv(3)};
      f.touches_kind = true;
      if (e.ref >= 1) {
        e.r1 = gd.Ref_Atom1(g);
        f.group_fixed = f.group_fixed && Known_Kind(e.r1);
        RIGID_OFFSET_DERIVATIVES_KIND(e.ref, e.r1, e.dref);
        e.dm = {Mat_Vec(gd.DM_Theta(g), e.u), Mat_Vec(gd.DM_Phi(g), e.u), Mat_Vec(gd.DM_Chi(g), e.u)};
        for (int32_t b = a0 + 1; b <= a0 + nat && e.own == 0; ++b)
          if (gd.Atom_Group(b) == g && gd.Label_Number(b) == 1) e.own = b;
      }
      f.group_fixed = f.group_fixed && Known_Kind(a);
      RIGID_OFFSET_DERIVATIVES_KIND(g, a, e.dd);
    }
    f.groups.push_back(e);
  }
  f.kind_after = Last_Kind_Derivs();
  Last_Kind_Derivs() = entry;
  f.group_built = true;
}

// One call's arguments.
struct Rigid_Call {
  int32_t j = 0, r = 0, k = 0, nops = 0, nat = 0, a0 = 0, cen = 0;
  std::array<float, 3> h{};
  float s2 = 0.0f;
  bool no_deriv = false;
};

// The working storage of a call, one set per thread.
struct Rigid_Work {
  std::vector<Atom_Work> atoms;
  std::vector<std::array<float, 3>> grad, rho_grad, cart_grad;
  std::vector<std::array<float, 2>> factors;  // f and f'' by species
  std::vector<std::array<float, 3>> hp;       // h R of each operator
  std::vector<std::array<double, 3>> ht;      // h_i t_i of each operator
  // each atom's terms, operator after operator: their phases with their
  // sines and cosines, and the exponents of the atoms that move by
  // themselves or with a TLS group, with their exponentials (an atom's
  // first from motion_start)
  std::vector<float> phase, sine, cosine, exponent, motion;
  std::vector<size_t> motion_start;
};
Rigid_Work& This_Thread_Work() {
  static thread_local Rigid_Work w;
  return w;
}

void Clear_Columns(Atom_Work& aw, size_t from, size_t count) {
  std::fill_n(aw.dc.begin() + static_cast<std::ptrdiff_t>(from), count, 0.0f);
  std::fill_n(aw.dcf.begin() + static_cast<std::ptrdiff_t>(from), count, 0.0f);
  std::fill_n(aw.ds.begin() + static_cast<std::ptrdiff_t>(from), count, 0.0f);
  std::fill_n(aw.dsf.begin() + static_cast<std::ptrdiff_t>(from), count, 0.0f);
}

// The structure factor of one reflection with its derivatives into the
// sink: the calculation of RIGID_BODY_STRFAC on the calling thread's own
// storage, reading the frame (and its group stage when derivatives are
// formed); ort: the orientation file's unit, 0 when none is written.
void Rigid_Sums(const Rigid_Call& call, const Phase_Frame& frame, int32_t ort, const Deriv_Sink& sink, Rigid_Outcome& out) {
  const int32_t j = call.j, r = call.r, k = call.k, nat = call.nat, a0 = call.a0;
  const float s2 = call.s2;
  const std::array<float, 3>& h = call.h;
  const bool no_deriv = call.no_deriv;
  const auto& ps = PHASE_SETTINGS;
  const auto& at = ATOM_ARRAYS;
  const auto& gd = RIGID_GROUP_ARRAYS;
  const zorl::CELL_TYPE& cell = ps.PHASE_CELL(k);
  const float mk = static_cast<float>(ps.SF_FACTOR_SQ(k));
  const float nk = ps.SF_FACTOR(k);
  const bool derivs = Forms_Derivatives(k, no_deriv);
  const bool acentric = call.cen == 1;
  const auto& ops = ps.PHASE_SPG(k).Ops;
  const int32_t last_op = std::min(call.nops, static_cast<int32_t>(ops.ubound(1)));
  Rigid_Work& rw = This_Thread_Work();
  const size_t atoms = static_cast<size_t>(std::max(nat, 0));
  if (rw.atoms.size() < atoms) rw.atoms.resize(atoms);
  rw.factors.resize(frame.species_atom.size());
  for (size_t q = 0; q < frame.species_atom.size(); ++q)
    detail_sf::Atom_Scattering_Factor(frame.species_atom[q], j, k, s2, no_deriv, rw.factors[q][0], rw.factors[q][1]);
  rw.hp.resize(static_cast<size_t>(std::max(last_op, 0)));
  rw.ht.resize(rw.hp.size());
  for (int32_t op = 1; op <= last_op; ++op) {
    const auto& R = ops(op).Rotation;
    const auto& t = ops(op).Translation;
    std::array<float, 3>& hp = rw.hp[static_cast<size_t>(op - 1)];
    for (int c = 1; c <= 3; ++c) hp[static_cast<size_t>(c - 1)] = h[0] * R(1, c) + h[1] * R(2, c) + h[2] * R(3, c);
    rw.ht[static_cast<size_t>(op - 1)] = {static_cast<double>(h[0]) * t(1), static_cast<double>(h[1]) * t(2),
                                          static_cast<double>(h[2]) * t(3)};
  }
  double p[9] = {};  // P1..P8 (index 0 unused)
  Object_Derivs obj_re{}, obj_im{};

  // The terms' phases and the exponents of their anisotropic or TLS factors
  // first, taken through their sines, cosines and exponentials all at once:
  // the same values as one call for each (nothing the sums call writes a
  // position, a beta or a group's motion).
  const size_t terms = atoms * static_cast<size_t>(std::max(last_op, 0));
  for (std::vector<float>* v : {&rw.phase, &rw.sine, &rw.cosine, &rw.exponent, &rw.motion})
    if (v->size() < terms) v->resize(terms);
  if (rw.motion_start.size() < atoms) rw.motion_start.resize(atoms);
  size_t exponents = 0;
  auto term_of = [last_op](int32_t w, int32_t op) {
    return static_cast<size_t>(w - 1) * static_cast<size_t>(last_op) + static_cast<size_t>(op - 1);
  };
  // a free atom's betas (the others' motion is the group's)
  auto betas_of = [&at](int32_t a, bool free_atom) {
    std::array<float, 6> beta{};
    if (free_atom)
      for (int m = 0; m < 6; ++m) beta[static_cast<size_t>(m)] = at.ATOM_PAR(a, 13 + m);
    return beta;
  };
  for (int32_t w = 1; w <= nat; ++w) {
    const int32_t a = a0 + w;
    const Atom_Frame& af = frame.atoms[static_cast<size_t>(w - 1)];
    const std::array<float, 6> beta = betas_of(a, af.free_atom);
    const zorl::RealMat3& btls = af.btls;
    const std::array<float, 3> x = {at.ATOM_PAR(a, 1), at.ATOM_PAR(a, 2), at.ATOM_PAR(a, 3)};
    const bool moves = af.free_atom || af.tls;
    rw.motion_start[static_cast<size_t>(w - 1)] = exponents;
    for (int32_t op = 1; op <= last_op; ++op) {
      const std::array<float, 3>& hp = rw.hp[static_cast<size_t>(op - 1)];
      const std::array<double, 3>& ht = rw.ht[static_cast<size_t>(op - 1)];
      float q = 0.0f;
      if (af.free_atom) {
        q = beta[0] * hp[0] * hp[0] + beta[1] * hp[1] * hp[1] + beta[2] * hp[2] * hp[2] + 2 * beta[3] * hp[0] * hp[1] +
            2 * beta[4] * hp[0] * hp[2] + 2 * beta[5] * hp[1] * hp[2];
      } else if (af.tls) {
        double v = 0;
        for (int i = 1; i <= 3; ++i)
          for (int c = 1; c <= 3; ++c) v += hp[static_cast<size_t>(i - 1)] * btls(i, c) * hp[static_cast<size_t>(c - 1)];
        q = static_cast<float>(Two_Pi_Squared * v);
      }
      const double arg = static_cast<double>(hp[0]) * x[0] + static_cast<double>(hp[1]) * x[1] +
                         static_cast<double>(hp[2]) * x[2] + ht[0] + ht[1] + ht[2];
      rw.phase[term_of(w, op)] = static_cast<float>(6.283185307179586 * arg);
      if (moves) rw.exponent[exponents++] = -q;
    }
  }
  Sin_Cos_All(terms, rw.phase.data(), rw.sine.data(), rw.cosine.data());
  Exp_All(exponents, rw.exponent.data(), rw.motion.data());

  for (int32_t w = 1; w <= nat; ++w) {
    const int32_t a = a0 + w;
    const Atom_Frame& af = frame.atoms[static_cast<size_t>(w - 1)];
    Atom_Work& aw = rw.atoms[static_cast<size_t>(w - 1)];
    const bool free_atom = af.free_atom, object = af.object, tls = af.tls;
    // Only the columns this atom's derivatives read are cleared.
    aw.c = aw.cf = aw.s = aw.sf = 0.0f;
    aw.tls_group = af.tls_group;
    Clear_Columns(aw, 0, Col_Object);
    Clear_Columns(aw, Col_Rho, 3);
    if (free_atom && at.N_t(a) >= 2) Clear_Columns(aw, Col_Object, Col_TLS - Col_Object);
    if (tls) Clear_Columns(aw, Col_TLS, 21);
    aw.ti = std::exp(-at.ATOM_PAR(a, 4) * s2);
    aw.f = rw.factors[static_cast<size_t>(af.species)][0];
    aw.fpp = rw.factors[static_cast<size_t>(af.species)][1];
    const int32_t species = at.ATOM_SPECIES(a, 1, j);
    const std::array<float, 3>& rho = af.rho;
    const zorl::RealMat3& btls = af.btls;
    const zorl::RealMat3& nt = frame.nt;
    if (ort != 0 && (free_atom || tls)) {
      std::array<float, 6> b6 = betas_of(a, free_atom);
      if (tls)
        b6 = {static_cast<float>(Two_Pi_Squared * btls(1, 1)), static_cast<float>(Two_Pi_Squared * btls(2, 2)),
              static_cast<float>(Two_Pi_Squared * btls(3, 3)), static_cast<float>(Two_Pi_Squared * btls(1, 2)),
              static_cast<float>(Two_Pi_Squared * btls(1, 3)), static_cast<float>(Two_Pi_Squared * btls(2, 3))};
      Write_Orientation_Records(ort, a, w, b6);
    }
    for (int32_t op = 1; op <= last_op; ++op) {
      const std::array<float, 3>& hp = rw.hp[static_cast<size_t>(op - 1)];
      const size_t term = term_of(w, op);
      // An atom without anisotropic or TLS motion has the factor 1, which
      // is also what the exponential of a zero exponent gives.
      const float tf =
          free_atom || tls ? rw.motion[rw.motion_start[static_cast<size_t>(w - 1)] + static_cast<size_t>(op - 1)] : 1.0f;
      float fr = 1.0f, fi = 0.0f;
      if (object) {
        Object_Derivs* dre = derivs ? &obj_re : nullptr;
        Object_Derivs* dim = derivs ? &obj_im : nullptr;
        if (af.harmonic) OBJECT_HARMONIC_FF(j, k, species, a, s2, hp, fr, fi, dre, dim);
        else OBJECT_FORM_FACTOR(j, k, species, a, s2, hp, fr, fi, dre, dim);
      }
      // A centric group sums the cosines only, but the cosine sum still
      // moves with the position: its derivative takes the true sine.
      const float cp = rw.cosine[term] * tf, sn = rw.sine[term] * tf, sp = acentric ? sn : 0.0f;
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
        const std::array<float, 3> lw = Mat_Vec(af.ltls, w3), ss = Mat_Vec(af.stls, sv);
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

  double re = p[1] - p[5] - p[6] - p[3], im = p[2] - p[7] + p[8] + p[4];
  const int32_t irf = PHASE_PATTERN_PARAMETERS.Irf(k, j);
  out = Rigid_Outcome{};
  if (irf == 3 || irf == -4) {
    const double sa = REFLECTION_ARRAYS.ASFA(r, j) / nk, sb = REFLECTION_ARRAYS.BSFA(r, j) / nk;
    re += sa, p[1] += sa;
    im += sb, p[2] += sb;
  } else {
    out.stores_ab = true;
    out.asfa = static_cast<float>(nk * re);
    out.bsfa = static_cast<float>(nk * im);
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
    out.stores_phase = true;
    out.phase = phase;
  }
  out.intensity = mk * static_cast<float>(v);
  if (!derivs) return;

  // The fractional position gradient of every atom, and the atoms' own slots.
  rw.grad.resize(atoms);
  rw.rho_grad.resize(atoms);
  for (int32_t w = 1; w <= nat; ++w) {
    const int32_t a = a0 + w;
    const Atom_Work& aw = rw.atoms[static_cast<size_t>(w - 1)];
    const double gc = gp[1] * aw.f1 + gp[2] * aw.f2, gcf = gp[3] * aw.f2 + gp[4] * aw.f1;
    const double gs = gp[6] * aw.f2 + gp[8] * aw.f1, gsf = gp[5] * aw.f1 + gp[7] * aw.f2;
    const double gf1 = gp[1] * aw.c + gp[4] * aw.cf + gp[5] * aw.sf + gp[8] * aw.s;
    const double gf2 = gp[2] * aw.c + gp[3] * aw.cf + gp[6] * aw.s + gp[7] * aw.sf;
    auto column = [&](size_t col) { return gc * aw.dc[col] + gcf * aw.dcf[col] + gs * aw.ds[col] + gsf * aw.dsf[col]; };
    const bool free_atom = frame.atoms[static_cast<size_t>(w - 1)].free_atom;
    auto add = [&](int32_t slot, double d) { sink.add(at.ATOM_NUM(a, slot), at.ATOM_PAR_MULT(a, slot), d); };
    add(4, -s2 * (gf1 * aw.f1 + gf2 * aw.f2));
    add(5, (gf1 * aw.f + gf2 * aw.fpp) * aw.ti);
    for (size_t c = 0; c < 3; ++c) {
      rw.grad[static_cast<size_t>(w - 1)][c] = static_cast<float>(column(c));
      rw.rho_grad[static_cast<size_t>(w - 1)][c] = static_cast<float>(column(Col_Rho + c));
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
        sink.add(PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(k, slot, j), PHASE_PATTERN_PARAMETERS.PHASE_PAR_MULT(k, slot, j),
                 column(static_cast<size_t>(Col_TLS + m)));
      }
    }
  }

  // Group parameters through the atoms' positions: x = origin + N c.
  rw.cart_grad.assign(atoms, std::array<float, 3>{});
  const int32_t angle_slots[3] = {7, 8, 15};
  for (const Group_Frame& e : frame.groups) {
    const int32_t w = e.w, a = a0 + w, g = e.g;
    const std::array<float, 3>& gf = rw.grad[static_cast<size_t>(w - 1)];
    // Cartesian gradient: dI/dc = N^T dI/dx.
    // A TLS atom's exponent follows its offset from the group origin too.
    std::array<float, 3> gcart{};
    for (int i = 1; i <= 3; ++i)
      gcart[static_cast<size_t>(i - 1)] = cell.Orth_Cr_cel(1, i) * gf[0] + cell.Orth_Cr_cel(2, i) * gf[1] +
                                          cell.Orth_Cr_cel(3, i) * gf[2] + rw.rho_grad[static_cast<size_t>(w - 1)][static_cast<size_t>(i - 1)];
    rw.cart_grad[static_cast<size_t>(w - 1)] = gcart;
    const int32_t first = e.first;
    if (first == 0) continue;
    for (int32_t c = 0; c < 3; ++c)
      sink.add(at.ATOM_NUM(first, 12 + c), at.ATOM_PAR_MULT(first, 12 + c), gf[static_cast<size_t>(c)]);
    if (e.ref == 0) {
      for (int q = 0; q < 3; ++q)
        sink.add(at.ATOM_NUM(first, angle_slots[q]), at.ATOM_PAR_MULT(first, angle_slots[q]), Dot(e.dd[static_cast<size_t>(q)], gcart));
      // Molecule atoms are placed by their Z-matrix, not by P9-P11 as internal coordinates.
      if (e.opt != 4)
        for (int q = 0; q < 3; ++q)
          sink.add(at.ATOM_NUM(a, 9 + q), at.ATOM_PAR_MULT(a, 9 + q), Dot(e.dd[static_cast<size_t>(3 + q)], gcart));
      continue;
    }
    // Satellite: its origin is reference atom 1, moved by the reference
    // group's rotation; with a single reference atom it also takes the
    // reference group's theta and phi.
    const int32_t r1 = e.r1;
    // The reference atom's own internal coordinates move the satellite's origin.
    if (std::abs(gd.Option(e.ref)) != 4)
      for (int q = 0; q < 3; ++q)
        sink.add(at.ATOM_NUM(r1, 9 + q), at.ATOM_PAR_MULT(r1, 9 + q), Dot(e.dref[static_cast<size_t>(3 + q)], gcart));
    for (int q = 0; q < 3; ++q) {
      float d = Dot(e.dref[static_cast<size_t>(q)], gcart);
      if (q < 2 && gd.Ref_Atom2(g) == 0) d += Dot(e.dm[static_cast<size_t>(q)], gcart);
      sink.add(at.ATOM_NUM(first, angle_slots[q]), at.ATOM_PAR_MULT(first, angle_slots[q]), d);
    }
    if (e.own >= 1) sink.add(at.ATOM_NUM(e.own, 15), at.ATOM_PAR_MULT(e.own, 15), Dot(e.dm[2], gcart));
    for (int q = 0; q < 3; ++q)
      sink.add(at.ATOM_NUM(a, 9 + q), at.ATOM_PAR_MULT(a, 9 + q), Dot(e.dd[static_cast<size_t>(3 + q)], gcart));
  }
  // A molecule's internal coordinate moves its atom and every atom placed
  // from it: the moves its set-up formed.
  for (const auto& z : gd.Z_Moves) {
    if (z.atom <= a0 || z.atom > a0 + nat) continue;
    double d = 0.0;
    for (size_t m = 0; m < z.move.size(); ++m) {
      const int32_t w = z.first + static_cast<int32_t>(m) - a0;
      if (w >= 1 && w <= nat) d += Dot(z.move[m], rw.cart_grad[static_cast<size_t>(w - 1)]);
    }
    sink.add(at.ATOM_NUM(z.atom, z.slot), at.ATOM_PAR_MULT(z.atom, z.slot), d);
  }
}

// The structure factors of the reflections ahead, while a
// Rigid_Body_Reflections_Ahead lives. Per phase: the reflections held
// (lo to hi; those of other phases have no entry), each computed entry
// with the arguments it was computed for, its outcome and its derivative
// row (top values, from zero as DERIV starts).
struct Ahead_Entry {
  Rigid_Call call;
  Rigid_Outcome out;
  bool computed = false, taken = false;
};
struct Phase_Ahead {
  bool eligible = false;
  int32_t lo = 1, hi = 0, top = 0;
  bool derivs = false, touches_kind = false;
  uint64_t generation = 0;  // of the set-up the entries were computed from
  Offset_Derivs kind_after{};
  std::vector<int32_t> entry_of;  // reflection - lo: entry, or -1
  std::vector<Ahead_Entry> entries;
  std::vector<float> rows;
};
// The operations of the entries held ahead: for every operator and atom a
// phase factor and its terms, and the derivatives of each.
double Ahead_Work(const Phase_Ahead& pa) {
  double work = 0.0;
  for (const Ahead_Entry& e : pa.entries)
    work += static_cast<double>(std::max(e.call.nops, 1)) * std::max(e.call.nat, 1) * (40.0 + 4.0 * pa.top);
  return work;
}
struct Ahead_State {
  int32_t j = 0;  // the pattern, 0 while none is held
  int32_t reflections = 0;
  Rigid_Arguments_Fn arguments = nullptr;
  std::vector<Phase_Ahead> phases;
};
Ahead_State& Ahead() {
  static Ahead_State s;
  return s;
}

// The derivatives held ahead for a phase at once (about 16 MB).
constexpr size_t Ahead_Derivatives = size_t{1} << 22;

bool Same_Bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

int64_t& Taken_Count() {
  static int64_t n = 0;
  return n;
}

bool Same_Call(const Rigid_Call& a, const Rigid_Call& b) {
  return a.nops == b.nops && a.nat == b.nat && a.a0 == b.a0 && a.cen == b.cen && a.no_deriv == b.no_deriv &&
         Same_Bits(a.h[0], b.h[0]) && Same_Bits(a.h[1], b.h[1]) && Same_Bits(a.h[2], b.h[2]) && Same_Bits(a.s2, b.s2);
}

// Reflection r's structure factor when it was computed ahead for these
// arguments and DERIV holds only zeros (as the reflection routines leave it
// before the structure factor): stored as the call would have stored it.
bool Take_Ahead(const Rigid_Call& c, float& intensity) {
  Ahead_State& s = Ahead();
  if (s.j == 0 || s.j != c.j || c.k < 1 || static_cast<size_t>(c.k) >= s.phases.size()) return false;
  Phase_Ahead& pa = s.phases[static_cast<size_t>(c.k)];
  if (c.r < pa.lo || c.r > pa.hi) return false;
  const int32_t i = pa.entry_of[static_cast<size_t>(c.r - pa.lo)];
  if (i < 0) return false;
  Ahead_Entry& e = pa.entries[static_cast<size_t>(i)];
  if (!e.computed || e.taken || !Same_Call(e.call, c) || pa.generation != Set_Up_Generations()[static_cast<size_t>(c.k)])
    return false;
  auto& deriv = REFINED_PARAMETER_ARRAYS.DERIV;
  float* const d = pa.top > 0 ? &deriv(1) : nullptr;
  for (int32_t q = 0; q < pa.top; ++q)
    if (!Same_Bits(d[q], 0.0f)) return false;
  e.taken = true;
  ++Taken_Count();
  std::copy_n(pa.rows.data() + static_cast<size_t>(i) * static_cast<size_t>(pa.top), pa.top, d);
  Store_Outcome(e.out, c.r, c.j, intensity);
  if (pa.derivs && pa.touches_kind) Last_Kind_Derivs() = pa.kind_after;
  return true;
}

// After reflection r of phase k was computed on this thread: the
// reflections of the phase after it, on the team, when a scope holds the
// pattern and this is serial code (a team is not started inside another).
void Start_Ahead(const Rigid_Call& c, const Phase_Frame& frame) {
  Ahead_State& s = Ahead();
  if (s.j == 0 || s.j != c.j || c.k < 1 || static_cast<size_t>(c.k) >= s.phases.size() || omp_in_parallel() ||
      omp_get_max_threads() < 2)
    return;
  Phase_Ahead& pa = s.phases[static_cast<size_t>(c.k)];
  if (!pa.eligible || (c.r >= pa.lo && c.r <= pa.hi)) return;
  const bool derivs = Forms_Derivatives(c.k, c.no_deriv);
  if (frame.objects || (derivs && !frame.group_fixed)) {
    pa.eligible = false;  // computed one at a time, as they come
    return;
  }
  pa.lo = c.r + 1;
  pa.hi = c.r;
  pa.top = derivs ? frame.top : 0;
  pa.derivs = derivs;
  pa.touches_kind = frame.touches_kind;
  pa.kind_after = frame.kind_after;
  pa.generation = frame.generation;
  pa.entries.clear();
  pa.entry_of.clear();
  const size_t most = std::max<size_t>(Ahead_Derivatives / static_cast<size_t>(std::max(pa.top, 1)), 1);
  Rigid_Reflection_Arguments a;
  for (int32_t m = c.r + 1; m <= s.reflections && pa.entries.size() < most; ++m) {
    pa.hi = m;
    pa.entry_of.push_back(-1);
    if (!s.arguments(m, c.j, a) || a.phase != c.k || a.nat != c.nat || a.a0 != c.a0) continue;
    pa.entry_of.back() = static_cast<int32_t>(pa.entries.size());
    Ahead_Entry e;
    e.call = {c.j, m, c.k, a.nops, a.nat, a.a0, a.cen, a.h, a.s2, c.no_deriv};
    pa.entries.push_back(e);
  }
  const int32_t count = static_cast<int32_t>(pa.entries.size());
  if (count < 2) return;  // nothing worth a team: those held are computed as they come
  pa.rows.assign(static_cast<size_t>(count) * static_cast<size_t>(pa.top), 0.0f);
  rt::ParallelStop guard;
  // Each reflection whole on one thread, taken a few at a time as the
  // threads come free; its sums in the order of one call.
#pragma omp parallel for schedule(dynamic, 4) num_threads(rt::Region_Team(Ahead_Work(pa), rt::Operations_Per_Thread, count))
  for (int32_t i = 0; i < count; ++i)
    guard.run([&] {
      Ahead_Entry& e = pa.entries[static_cast<size_t>(i)];
      const Deriv_Sink row{pa.top > 0 ? pa.rows.data() + static_cast<size_t>(i) * static_cast<size_t>(pa.top) : nullptr,
                           pa.top};
      Rigid_Sums(e.call, frame, 0, row, e.out);
      e.computed = true;
    });
  guard.rethrow();
}

}  // namespace

Rigid_Body_Reflections_Ahead::Rigid_Body_Reflections_Ahead(int32_t j, int32_t reflections, Rigid_Arguments_Fn arguments) {
  Ahead_State& s = Ahead();
  if (s.j != 0 || j < 1 || arguments == nullptr) return;
  const auto& ps = PHASE_SETTINGS;
  const auto& at = ATOM_ARRAYS;
  const int32_t nph = std::clamp(RUN_ARRAYS.Nph, 0, static_cast<int32_t>(Phase_Dim::extent));
  s.phases.resize(static_cast<size_t>(nph) + 1);
  bool any = false;
  int32_t a0 = 0;
  for (int32_t k = 1; k <= nph; a0 += ps.Nat(k), ++k) {
    Phase_Ahead& pa = s.phases[static_cast<size_t>(k)];
    pa = Phase_Ahead{};
    if (ps.Jbt(k) != 4 || PHASE_PATTERN_PARAMETERS.Phase_Contribution(k, j) == 0) continue;
    // Scattering objects keep module state of their own, and an atom without
    // a KIND of its own takes the Jacobian of the call before: such phases
    // are computed one reflection at a time.
    bool plain = true;
    for (int32_t w = 1; w <= ps.Nat(k) && plain; ++w) plain = at.ATOM_SPECIES(a0 + w, 1, j) >= 0 && Known_Kind(a0 + w);
    pa.eligible = plain;
    any = any || plain;
    work_ += 100.0 * std::max(ps.Nat(k), 0) * std::max(ps.Nsym(k), 1) * std::max(PHASE_PATTERN_PARAMETERS.NREF_PHASE(k, j), 0);
  }
  if (!any) {
    s.phases.clear();
    work_ = 0.0;
    return;
  }
  s.j = j;
  s.reflections = reflections;
  s.arguments = arguments;
  held_ = true;
}

Rigid_Body_Reflections_Ahead::~Rigid_Body_Reflections_Ahead() {
  if (!held_) return;
  Ahead_State& s = Ahead();
  s.j = 0;
  s.arguments = nullptr;
  s.phases.clear();
}

int64_t Rigid_Body_Reflections_Taken() { return Taken_Count(); }

int32_t Rigid_Body_Ahead_Start(int32_t j, int32_t from, int32_t to) {
  const Ahead_State& s = Ahead();
  if (s.j == 0 || s.j != j || omp_get_max_threads() < 2) return 0;
  Rigid_Reflection_Arguments a;
  for (int32_t m = std::max(from, 1); m <= std::min(to, s.reflections); ++m) {
    if (!s.arguments(m, j, a) || a.phase < 1 || static_cast<size_t>(a.phase) >= s.phases.size()) continue;
    const Phase_Ahead& pa = s.phases[static_cast<size_t>(a.phase)];
    if (pa.eligible && (m < pa.lo || m > pa.hi)) return m;
  }
  return 0;
}

void RIGID_BODY_STRFAC(int32_t j, int32_t r, int32_t k, int32_t nops, int32_t nat, int32_t a0, int32_t cen,
                       const std::array<float, 3>& h, float s2, float& intensity, bool no_deriv) {
  const Rigid_Call call{j, r, k, nops, nat, a0, cen, h, s2, no_deriv};
  if (Take_Ahead(call, intensity)) return;
  Rigid_Set_Up(j, k, nat, a0, true);
  const int32_t ort = Open_Orientation_File(k);
  Phase_Frame& frame = Frame_Of(j, k, nat, a0);
  const bool derivs = Forms_Derivatives(k, no_deriv);
  if (derivs) Build_Group_Stage(frame);
  auto& deriv = REFINED_PARAMETER_ARRAYS.DERIV;
  const Deriv_Sink sink{deriv.allocated() && deriv.ubound(1) >= 1 ? &deriv(1) : nullptr,
                        deriv.allocated() ? static_cast<int32_t>(deriv.ubound(1)) : 0};
  Rigid_Outcome out;
  Rigid_Sums(call, frame, ort, sink, out);
  if (ort != 0) rt::close(ort);
  Store_Outcome(out, r, j, intensity);
  if (derivs && frame.touches_kind) Last_Kind_Derivs() = frame.kind_after;
  Start_Ahead(call, frame);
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
