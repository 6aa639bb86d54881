// Molecules of rigid-body phases (groups of option 4): the Z-matrix of every
// molecule turned into Cartesian coordinates, rotated by the group's angles
// and placed at its centre, once per phase and cycle; the molecules'
// connectivity and their Z-matrix, Cartesian and fractional forms.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/math/zorl_math_general.h"
#include "crystlib/molecules/zorl_molecular_crystals.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_files.h"
#include "engine/run/run_arrays.h"
#include "engine/run/phase_settings.h"
#include "engine/structure_factors/rigid_body.h"
#include "runtime/text.h"

namespace brovenix {

namespace {

using V3 = zorl::RealVec3;

V3 Minus(const V3& a, const V3& b) { return V3{a(1) - b(1), a(2) - b(2), a(3) - b(3)}; }
float Norm(const V3& a) { return std::sqrt(a(1) * a(1) + a(2) * a(2) + a(3) * a(3)); }
// Divides by the length, so the vector must not be zero.
V3 Unit(const V3& a) {
  const float n = Norm(a);
  return V3{a(1) / n, a(2) / n, a(3) / n};
}
// Atoms are numbered from 1 while I_Coor is indexed from 0; Set_Atom uses the same shift.
V3 Atom(const SIMPLE_MOLECULE& m, int32_t i) {
  const auto& c = m.I_Coor[static_cast<size_t>(i - 1)];
  return V3{c[0], c[1], c[2]};
}
void Set_Atom(SIMPLE_MOLECULE& m, int32_t i, const V3& v) { m.I_Coor[static_cast<size_t>(i - 1)] = {v(1), v(2), v(3)}; }
V3 Times(const zorl::RealMat3& a, const V3& v) {
  V3 w{};
  for (int i = 1; i <= 3; ++i) w(i) = a(i, 1) * v(1) + a(i, 2) * v(2) + a(i, 3) * v(3);
  return w;
}
// The bond angle (i, j, k) at j, degrees.
float Bond_Angle(const V3& pi, const V3& pj, const V3& pk) {
  // Both vectors start at j, so a straight chain gives 180 and not 0: points at x = 0, 1, 2 give a
  // = (-1, 0, 0), b = (1, 0, 0) and a cosine of -1.
  const V3 a = Minus(pi, pj), b = Minus(pk, pj);
  return zorl::Acos_Deg((a(1) * b(1) + a(2) * b(2) + a(3) * b(3)) / (Norm(a) * Norm(b)));
}

// The placement of a molecule's Z-matrix (in double precision, so that its
// derivatives are exact to the single precision the run keeps).
zorl::Zmatrix_Placement<double> Placement_Of(const SIMPLE_MOLECULE& m) {
  // I_Coor must hold the Z-matrix form here, a distance and two angles in degrees, with Conn
  // naming the reference atoms.
  zorl::Zmatrix_Placement<double> z;
  for (size_t i = 0; i < m.I_Coor.size(); ++i) {
    z.Values.push_back({m.I_Coor[i][0], m.I_Coor[i][1], m.I_Coor[i][2]});
    z.Refs.push_back(m.Conn[i]);
  }
  zorl::Place_Zmatrix(z);
  return z;
}

// The molecule in the Cartesian coordinates of its placement (one or two
// atoms stay as they are).
void Set_Cartesian(SIMPLE_MOLECULE& m, const zorl::Zmatrix_Placement<double>& z) {
  const int32_t n = m.Natoms;
  // Leaving here also keeps Coor_Type and Conn as they were. A second atom stored as (distance, 0,
  // 0) already reads as a Cartesian point on x.
  if (n < 3 || z.Position.size() < static_cast<size_t>(n)) return;
  for (int32_t i = 1; i <= n; ++i) {
    const auto& p = z.Position[static_cast<size_t>(i - 1)];
    Set_Atom(m, i, V3{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
  }
  m.Conn[0] = {0, 0, 0};
  m.Conn[1] = {1, 0, 0};
  // Atom 3 hangs either on atom 1, with its angle taken towards 2, or on atom 2, with its angle
  // towards 1; a first reference other than 1 becomes the second case.
  m.Conn[2] = m.Conn[2][0] == 1 ? std::array<int32_t, 3>{1, 2, 0} : std::array<int32_t, 3>{2, 1, 0};
  m.Coor_Type = "C";
}

// The moves of a molecule's atoms for its refined internal coordinates (per
// angstrom or radian), from the derivatives of its placement, rotated by the
// molecule's orientation.
void Set_Z_Moves(const SIMPLE_MOLECULE& mol, int32_t f, const zorl::Zmatrix_Placement<double>& z) {
  auto& d = RIGID_GROUP_ARRAYS;
  const auto& at = ATOM_ARRAYS;
  const int32_t n = mol.Natoms;
  // A phase can be set up many times in a run, and the structure factor adds up the entries it
  // finds for a phase's atoms, so the old ones of this molecule must go first. With f = 5 and n =
  // 4 the entries of atoms 5 to 8 are dropped and other molecules keep theirs.
  std::erase_if(d.Z_Moves, [&](const RIGID_GROUP_ARRAYS_Type::Z_Move& m) { return m.atom >= f && m.atom < f + n; });
  std::vector<zorl::Zmatrix_Vector<double>> move;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t q = 0; q < 3; ++q) {
      // A coordinate without a parameter number is not refined and gets no entry.
      if (at.ATOM_NUM(f + i, 9 + q) == 0) continue;
      zorl::Zmatrix_Position_Derivatives(z, i + 1, q + 1, move);
      // The molecule's first atom is stored with the entry because move[m] belongs to atom f + m.
      RIGID_GROUP_ARRAYS_Type::Z_Move m{f + i, 9 + q, f, {}};
      for (const auto& du : move) {
        // Only the rotation applies to a displacement, not the centre. This matches Offset in
        // SET_MOLECULES, which is also the rotated vector without the centre.
        const V3 w = Times(mol.Euler, V3{static_cast<float>(du[0]), static_cast<float>(du[1]), static_cast<float>(du[2])});
        m.move.push_back({w(1), w(2), w(3)});
      }
      d.Z_Moves.push_back(std::move(m));
    }
}

void Set_Error(const std::string& text) {
  // The flag is only raised here; a caller that wants to test it must clear it beforehand, as
  // Cartesian_to_Zmatrix does.
  RIGID_BODY_ERROR.Err_Rigid = true;
  RIGID_BODY_ERROR.Err_Rigid_Mess = rt::fit(text, 132);
}

}  // namespace

void INIT_SIMPLE_MOLECULE(SIMPLE_MOLECULE& m, int32_t natoms) {
  // Resets the whole record, name, centre and orientation included, whereas
  // ALLOCATE_SIMPLE_MOLECULE replaces just the atom count and the per-atom arrays.
  m = SIMPLE_MOLECULE{};
  ALLOCATE_SIMPLE_MOLECULE(m, natoms);
}

void ALLOCATE_SIMPLE_MOLECULE(SIMPLE_MOLECULE& m, int32_t natoms) {
  // A negative count gives an empty molecule.
  const size_t n = static_cast<size_t>(std::max(natoms, 0));
  m.Natoms = static_cast<int32_t>(n);
  m.AtName.assign(n, std::string(6, ' '));
  m.AtSymb.assign(n, std::string(4, ' '));
  m.I_Coor.assign(n, {0, 0, 0});
  m.Biso.assign(n, 0.0f);
  m.Occ.assign(n, 0.0f);
  m.Conn.assign(n, {0, 0, 0});
}

// Reads the refined values from ATOM_PAR and writes back fractional positions (slots 1 to 3),
// Offset, Spherical and Z_Moves, which the derivatives use later. The record in RIGID_MOLECULES
// keeps the Z-matrix form.
void SET_MOLECULES(int32_t phase) {
  auto& d = RIGID_GROUP_ARRAYS;
  auto& at = ATOM_ARRAYS;
  constexpr float deg = zorl::Degrees_Per_Radian_F;
  const zorl::CELL_TYPE& cell = PHASE_SETTINGS.PHASE_CELL(phase);
  size_t m = 0;
  // Molecules are stored phase after phase, so the first index is the sum of the earlier counts:
  // with 2, 1 and 3 molecules, phase 3 covers indices 3 to 5.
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
    mol.In_Crystal = mol.Is_Connect = true;
    mol.Coor_Type = "Z";
    mol.Therm_Type = "ISO";
    for (int i = 1; i <= 3; ++i) mol.Xcentre(i) = at.ATOM_PAR(f, 11 + i);
    // The first atom carries the molecule's angles, in radians, in the slots where later atoms
    // hold reference numbers (7 and 8).
    const float phi = at.ATOM_PAR(f, 8), theta = at.ATOM_PAR(f, 7), chi = at.ATOM_PAR(f, 15);
    // Orient is kept in degrees, while the matrix below is built from the radians.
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
    // The loop has rounded the first atom's theta and phi as if they were atom numbers, for
    // example 1.57 to 2; the first atom has no references, so they are cleared.
    if (n >= 1) mol.Conn[0] = {0, 0, 0};
    // The first cycle lists the molecule as Z-matrix, Cartesian and fractional.
    const bool listed = RUN_ARRAYS.Current_Cycle == 1;
    if (listed) WRITE_SIMPLE_MOLECULE(mol, Listing_Unit);
    const zorl::Zmatrix_Placement<double> placement = Placement_Of(mol);
    // Set_Cartesian overwrites coordinates and connectivity, so it works on a copy and mol stays a
    // Z-matrix.
    SIMPLE_MOLECULE cart = mol;
    Set_Cartesian(cart, placement);
    Set_Z_Moves(mol, f, placement);
    if (listed) {
      WRITE_SIMPLE_MOLECULE(cart, Listing_Unit);
      SIMPLE_MOLECULE frac = cart;
      Simple_Cartesian_to_Fractional(frac, cell);
      WRITE_SIMPLE_MOLECULE(frac, Listing_Unit);
    }
    for (int32_t i = 0; i < n; ++i) {
      const int32_t a = f + i;
      const V3 u = Atom(cart, i + 1);
      // The internal spherical coordinates are those of the unrotated
      // position, so that the group's rotation derivatives apply to them.
      zorl::Cartesian_To_Spherical_Coords(u, d.Spherical(1, a), d.Spherical(2, a), d.Spherical(3, a));
      const V3 c = Times(mol.Euler, u);
      for (int r = 1; r <= 3; ++r) {
        d.Offset(r, a) = c(r);
        // The centre is fractional and c Cartesian, so c passes through the cell matrix first. In
        // a cubic cell of edge 10, c = (1, 0, 0) moves a centre at x = 0.25 to 0.35.
        at.ATOM_PAR(a, r) = mol.Xcentre(r) + cell.Orth_Cr_cel(r, 1) * c(1) + cell.Orth_Cr_cel(r, 2) * c(2) +
                            cell.Orth_Cr_cel(r, 3) * c(3);
      }
    }
  }
}

void Zmatrix_Atom_to_Cartesian(const zorl::RealVec3& dat, zorl::RealVec3& pos, const zorl::RealVec3& p1,
                               const zorl::RealVec3& p2, const zorl::RealVec3& p3) {
  zorl::Atom_Position_From_Zmatrix(dat, pos, p1, p2, p3);
}

void Cartesian_Atom_to_Zmatrix(zorl::RealVec3& dat, const zorl::RealVec3& pos, const zorl::RealVec3& p1,
                               const zorl::RealVec3& p2, const zorl::RealVec3& p3) {
  // The three references have fixed roles: distance to p1, angle at p1 towards p2, torsion through
  // p1, p2 and p3. Angles are in degrees.
  dat(1) = Norm(Minus(pos, p1));
  dat(2) = Bond_Angle(pos, p1, p2);
  dat(3) = zorl::Torsion_Angle(pos, p1, p2, p3);
  // -180 and 180 are the same torsion; values such as -179.9995 are written as 180 so that one
  // form is kept.
  if (std::fabs(dat(3) + 180.0f) <= 0.001f) dat(3) = 180.0f;
}

// Gives each atom references among lower-numbered atoms only, so that a molecule can be built in
// atom order. Expects Cartesian coordinates, overwrites Conn and leaves Is_Connect to the caller.
void Connectivity(SIMPLE_MOLECULE& m, float dmin, float dmax) {
  const int32_t n = m.Natoms;
  // bond(i, j): the lower atom number of a bonded pair, 0 otherwise; dist its distance.
  std::vector<int32_t> bond(static_cast<size_t>(n * n), 0);
  std::vector<float> dist(static_cast<size_t>(n * n), 0.0f);
  auto at = [n](int32_t i, int32_t j) { return static_cast<size_t>((i - 1) * n + (j - 1)); };
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = i + 1; j <= n; ++j) {
      const float d = zorl::Distance_Coord_Type(Atom(m, i), Atom(m, j));
      // Matches the bare name H only; a pair with a numbered name such as H1 is still tested by
      // distance.
      const bool hydrogens = rt::fit(m.AtName[static_cast<size_t>(i - 1)], 6) == "H     " &&
                             rt::fit(m.AtName[static_cast<size_t>(j - 1)], 6) == "H     ";
      // Both limits are inclusive.
      if (d < dmin || d > dmax || hydrogens) continue;
      bond[at(i, j)] = bond[at(j, i)] = i;
      dist[at(i, j)] = dist[at(j, i)] = d;
    }
  // The bonded atoms of k numbered below limit, in increasing order.
  auto earlier = [&](int32_t k, int32_t limit) {
    std::vector<int32_t> b;
    for (int32_t j = 1; j < limit && j <= n; ++j)
      if (j != k && bond[at(k, j)] != 0) b.push_back(j);
    return b;
  };
  // Returns 0 when the list offers nothing else; passing the same atom twice excludes just that
  // one.
  auto lowest_other = [](const std::vector<int32_t>& list, int32_t x, int32_t y) {
    for (int32_t v : list)
      if (v != x && v != y) return v;
    return 0;
  };
  for (int32_t i = 1; i <= n; ++i) m.Conn[static_cast<size_t>(i - 1)] = {0, 0, 0};
  for (int32_t i = 2; i <= n; ++i) {
    int32_t n1 = 0;
    float best = 0.0f;
    // The nearest bonded earlier atom wins, and the strict comparison leaves a tie to the lower
    // number. An atom with no such bond hangs on atom 1.
    for (int32_t j = 1; j < i; ++j)
      if (bond[at(i, j)] != 0 && (n1 == 0 || dist[at(i, j)] < best)) n1 = j, best = dist[at(i, j)];
    if (n1 == 0) n1 = 1;
    int32_t n2 = 0, n3 = 0;
    if (i >= 3) {
      // Neighbours of n1 come first so that the angle follows real bonds, then another neighbour
      // of i, then atom 1 or 2.
      n2 = lowest_other(earlier(n1, i), n1, n1);
      if (n2 == 0) n2 = lowest_other(earlier(i, i), n1, n1);
      if (n2 == 0) n2 = n1 == 1 ? 2 : 1;
    }
    if (i >= 4) {
      // In a chain 1-2-3-4, atom 4 gets n1 = 3, n2 = 2 and, from the neighbours of 2, n3 = 1. The
      // last resort is the lowest unused earlier atom, which exists from atom 4 on.
      n3 = lowest_other(earlier(n2, i), n1, n2);
      if (n3 == 0) n3 = lowest_other(earlier(n1, i), n1, n2);
      if (n3 == 0) n3 = lowest_other(earlier(i, i), n1, n2);
      for (int32_t j = 1; j < i && n3 == 0; ++j)
        if (j != n1 && j != n2) n3 = j;
    }
    m.Conn[static_cast<size_t>(i - 1)] = {n1, n2, n3};
  }
  bool zero = false;
  for (int32_t i = 2; i <= n; ++i) {
    const auto& c = m.Conn[static_cast<size_t>(i - 1)];
    if (c[0] == 0 || (i >= 3 && c[1] == 0) || (i >= 4 && c[2] == 0)) zero = true;
  }
  if (zero) Set_Error("Error in Connectivity: Some Index are zeros");
}

void Cartesian_to_Zmatrix(SIMPLE_MOLECULE& m, const zorl::CELL_TYPE& cell, float dmin, float dmax) {
  const int32_t n = m.Natoms;
  if (n < 3) return;
  // All results go into z and m is replaced only at the end, so an error return leaves the
  // caller's molecule unchanged.
  SIMPLE_MOLECULE z = m;
  if (!z.Is_Connect) {
    // An error left from earlier work would otherwise be taken for a failure of Connectivity.
    RIGID_BODY_ERROR.Err_Rigid = false;
    Connectivity(z, dmin, dmax);
    if (RIGID_BODY_ERROR.Err_Rigid) {
      Set_Error("Error in Cartesian_to_Zmatrix: the connectivity is wrong");
      return;
    }
    z.Is_Connect = true;
  }
  const V3 p1 = Atom(m, 1), p2 = Atom(m, 2), p3 = Atom(m, 3);
  Set_Atom(z, 1, V3{});
  z.Conn[0] = {0, 0, 0};
  Set_Atom(z, 2, V3{Norm(Minus(p2, p1)), 0.0f, 0.0f});
  z.Conn[1] = {1, 0, 0};
  if (z.Conn[2][0] == 1) {
    Set_Atom(z, 3, V3{Norm(Minus(p3, p1)), Bond_Angle(p3, p1, p2), 0.0f});
    z.Conn[2] = {1, 2, 0};
  } else {
    Set_Atom(z, 3, V3{Norm(Minus(p3, p2)), Bond_Angle(p3, p2, p1), 0.0f});
    z.Conn[2] = {2, 1, 0};
  }
  // The new frame: atom 1 the origin, atom 2 on x, atom 3 in the xy plane;
  // orientation and centre follow so the crystal positions stay.
  const V3 e1 = Unit(Minus(p2, p1));
  // The normal of the plane through the first three atoms, which therefore must not lie on one
  // line.
  const V3 e3 = Unit(zorl::Cross_Product_Real3(e1, Minus(p3, p1)));
  // Already of unit length, since e3 and e1 are perpendicular unit vectors.
  const V3 e2 = zorl::Cross_Product_Real3(e3, e1);
  zorl::RealMat3 f{}, e = m.Euler;
  // A molecule without an orientation stands in the Cartesian frame itself.
  bool empty = true;
  // An all-zero matrix counts as no orientation and is replaced by the identity.
  for (float v : e) empty = empty && v == 0.0f;
  if (empty)
    for (int i = 1; i <= 3; ++i) e(i, i) = 1.0f;
  // The columns of f are the new axes seen in the old frame, so an old position is p1 + f u, and e
  // f becomes the new orientation.
  for (int i = 1; i <= 3; ++i) f(i, 1) = e1(i), f(i, 2) = e2(i), f(i, 3) = e3(i);
  zorl::RealMat3 ef{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) ef(i, j) = e(i, 1) * f(1, j) + e(i, 2) * f(2, j) + e(i, 3) * f(3, j);
  z.Euler = ef;
  float phi = 0, theta = 0, chi = 0;
  zorl::Get_PhiTheChi(ef, phi, theta, chi, "D");
  z.Orient = V3{phi, theta, chi};
  // Moving the origin to atom 1 must be made up by the centre: p1 is turned by the old orientation
  // e, not by ef, and then made fractional.
  const V3 shift = Times(cell.Orth_Cr_cel, Times(e, p1));
  for (int i = 1; i <= 3; ++i) z.Xcentre(i) = m.Xcentre(i) + shift(i);
  for (int32_t i = 4; i <= n; ++i) {
    const auto& c = z.Conn[static_cast<size_t>(i - 1)];
    if (c[0] == 0 || c[1] == 0 || c[2] == 0) {
      Set_Error("Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: " +
                rt::fit(m.AtName[static_cast<size_t>(i - 1)], 6));
      return;
    }
    V3 dat{};
    // Positions come from m because z already holds distances and angles for the atoms done so
    // far.
    Cartesian_Atom_to_Zmatrix(dat, Atom(m, i), Atom(m, c[0]), Atom(m, c[1]), Atom(m, c[2]));
    Set_Atom(z, i, dat);
  }
  z.Coor_Type = "Z";
  m = z;
}

// The molecule must be in Z-matrix form; with fewer than three atoms it comes back unchanged.
void Simple_Zmatrix_to_Cartesian(SIMPLE_MOLECULE& m) { Set_Cartesian(m, Placement_Of(m)); }

void Simple_Cartesian_to_Fractional(SIMPLE_MOLECULE& m, const zorl::CELL_TYPE& cell) {
  SIMPLE_MOLECULE f = m;
  for (int32_t i = 1; i <= m.Natoms; ++i) {
    // Rotation first, then the cell matrix, then the centre, the same order as in SET_MOLECULES.
    // Euler is used as it stands, without the identity that Cartesian_to_Zmatrix puts in for a
    // zero matrix.
    const V3 x = Times(cell.Orth_Cr_cel, Times(m.Euler, Atom(m, i)));
    Set_Atom(f, i, V3{m.Xcentre(1) + x(1), m.Xcentre(2) + x(2), m.Xcentre(3) + x(3)});
  }
  f.Coor_Type = "F";
  m = f;
}

}  // namespace brovenix
