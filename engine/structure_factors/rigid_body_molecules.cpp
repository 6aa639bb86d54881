// Molecules of rigid-body phases (groups of option 4): the Z-matrix of every
// molecule turned into Cartesian coordinates, rotated by the group's angles
// and placed at its centre, once per phase and cycle.
#include <cmath>
#include <cstdlib>

#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/phase_settings.h"
#include "engine/structure_factors/rigid_body.h"
#include "runtime/text.h"

namespace brovenix {

namespace {

using V3 = std::array<double, 3>;

V3 Minus(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 Cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
V3 Unit(const V3& a) {
  const double n = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  return {a[0] / n, a[1] / n, a[2] / n};
}

// Cartesian positions of the molecule's atoms from its Z-matrix (distance,
// bond angle, torsion in degrees); an atom of index 4 or more with a missing
// reference keeps its Z-matrix values as coordinates.
std::vector<V3> Zmatrix_Positions(const SIMPLE_MOLECULE& m) {
  constexpr double rad = 0.017453292519943295;
  const size_t n = static_cast<size_t>(m.Natoms);
  std::vector<V3> p(n, V3{0, 0, 0});
  if (n >= 2) p[1] = {m.I_Coor[1][0], 0, 0};
  if (n >= 3) {
    const double d = m.I_Coor[2][0], a = m.I_Coor[2][1] * rad;
    if (m.Conn[2][0] == 1) p[2] = {d * std::cos(a), d * std::sin(a), 0};
    else p[2] = {p[1][0] + d * std::cos(M_PI - a), d * std::sin(M_PI - a), 0};
  }
  for (size_t k = 3; k < n; ++k) {
    const auto& c = m.Conn[k];
    const bool placed = c[0] >= 1 && c[1] >= 1 && c[2] >= 1 && static_cast<size_t>(c[0]) <= k &&
                        static_cast<size_t>(c[1]) <= k && static_cast<size_t>(c[2]) <= k;
    if (!placed) {
      p[k] = {m.I_Coor[k][0], m.I_Coor[k][1], m.I_Coor[k][2]};
      continue;
    }
    const V3 &p1 = p[static_cast<size_t>(c[0] - 1)], &p2 = p[static_cast<size_t>(c[1] - 1)],
             &p3 = p[static_cast<size_t>(c[2] - 1)];
    const double d = m.I_Coor[k][0], ca = std::cos(m.I_Coor[k][1] * rad), t = m.I_Coor[k][2] * rad;
    const V3 e1 = Unit(Minus(p2, p1));
    const V3 nv = Unit(Cross(e1, Minus(p3, p2)));
    const V3 mv = Cross(nv, e1);
    const double sa2 = std::fabs(1.0 - ca * ca);
    const double u1 = d * ca, u2 = d * std::sqrt(sa2) * std::cos(t), u3 = d * std::sqrt(sa2) * std::sin(t);
    for (int i = 0; i < 3; ++i) p[k][static_cast<size_t>(i)] = p1[static_cast<size_t>(i)] + u1 * e1[static_cast<size_t>(i)] +
                                                                 u2 * mv[static_cast<size_t>(i)] + u3 * nv[static_cast<size_t>(i)];
  }
  return p;
}

}  // namespace

void INIT_SIMPLE_MOLECULE(SIMPLE_MOLECULE& m, int32_t natoms) {
  m = SIMPLE_MOLECULE{};
  ALLOCATE_SIMPLE_MOLECULE(m, natoms);
}

void ALLOCATE_SIMPLE_MOLECULE(SIMPLE_MOLECULE& m, int32_t natoms) {
  const size_t n = static_cast<size_t>(std::max(natoms, 0));
  m.Natoms = static_cast<int32_t>(n);
  m.AtName.assign(n, std::string(6, ' '));
  m.AtSymb.assign(n, std::string(4, ' '));
  m.I_Coor.assign(n, {0, 0, 0});
  m.Biso.assign(n, 0.0f);
  m.Occ.assign(n, 0.0f);
  m.Conn.assign(n, {0, 0, 0});
}

void SET_MOLECULES(int32_t phase) {
  auto& d = RIGID_GROUP_ARRAYS;
  auto& at = ATOM_ARRAYS;
  constexpr float deg = 57.29577951308232f;
  const zorl::CELL_TYPE& cell = PHASE_SETTINGS.PHASE_CELL(phase);
  size_t m = 0;
  for (int32_t q = 1; q < phase; ++q) m += static_cast<size_t>(d.N_Molecules(q));
  const size_t last = std::min(m + static_cast<size_t>(d.N_Molecules(phase)), d.Molecule_List.size());
  for (; m < last && m < RIGID_MOLECULES.size(); ++m) {
    const int32_t f = d.Molecule_List[m][0], n = d.Molecule_List[m][1];
    SIMPLE_MOLECULE& mol = RIGID_MOLECULES[m];
    // A record of another size (a new problem in the same run) is sized again.
    if (mol.Natoms != n) ALLOCATE_SIMPLE_MOLECULE(mol, n);
    std::string prefix;
    int32_t number = 0;
    SPLIT_GROUP_LABEL(at.ATOM_LABEL(f), prefix, number);
    mol.Name = rt::fit("RGB_" + prefix, 80);
    mol.In_Crystal = mol.Is_EulerMat = true;
    mol.Coor_Type = "Z";
    mol.Therm_Type = "ISO";
    for (int i = 1; i <= 3; ++i) mol.Xcentre(i) = at.ATOM_PAR(f, 11 + i);
    const float phi = at.ATOM_PAR(f, 8), theta = at.ATOM_PAR(f, 7), chi = at.ATOM_PAR(f, 15);
    mol.Orient = zorl::RealVec3{phi * deg, theta * deg, chi * deg};
    mol.Euler = zorl::Matrix_PhiTheChi(phi, theta, chi);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t a = f + i;
      const size_t k = static_cast<size_t>(i);
      mol.AtName[k] = rt::fit(at.ATOM_LABEL(a), 6);
      mol.AtSymb[k] = rt::fit(at.Typ(a), 4);
      mol.I_Coor[k] = {at.ATOM_PAR(a, 9), at.ATOM_PAR(a, 10) * deg, at.ATOM_PAR(a, 11) * deg};
      mol.Biso[k] = at.ATOM_PAR(a, 4);
      mol.Occ[k] = at.ATOM_PAR(a, 5);
      mol.Conn[k] = {static_cast<int32_t>(std::lround(at.ATOM_PAR(a, 6))), static_cast<int32_t>(std::lround(at.ATOM_PAR(a, 7))),
                     static_cast<int32_t>(std::lround(at.ATOM_PAR(a, 8)))};
    }
    if (n >= 1) mol.Conn[0] = {0, 0, 0};
    if (n >= 2) mol.Conn[1] = {1, 0, 0};
    if (n >= 3) mol.Conn[2] = mol.Conn[2][0] == 1 ? std::array<int32_t, 3>{1, 2, 0} : std::array<int32_t, 3>{2, 1, 0};
    const std::vector<V3> p = Zmatrix_Positions(mol);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t a = f + i;
      const V3& u = p[static_cast<size_t>(i)];
      // The internal spherical coordinates are those of the unrotated
      // position, so that the group's rotation derivatives apply to them.
      zorl::Cartesian_To_Spherical_Coords(zorl::RealVec3{static_cast<float>(u[0]), static_cast<float>(u[1]), static_cast<float>(u[2])},
                                          d.Spherical(1, a), d.Spherical(2, a), d.Spherical(3, a));
      zorl::RealVec3 c{};
      for (int r = 1; r <= 3; ++r)
        c(r) = static_cast<float>(mol.Euler(r, 1) * u[0] + mol.Euler(r, 2) * u[1] + mol.Euler(r, 3) * u[2]);
      for (int r = 1; r <= 3; ++r) {
        d.Offset(r, a) = c(r);
        at.ATOM_PAR(a, r) = mol.Xcentre(r) + cell.Orth_Cr_cel(r, 1) * c(1) + cell.Orth_Cr_cel(r, 2) * c(2) +
                            cell.Orth_Cr_cel(r, 3) * c(3);
      }
    }
  }
}

}  // namespace brovenix
