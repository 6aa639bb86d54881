// Conversions of a molecule to and from Z-matrix form (distance, bond angle
// and torsion against earlier atoms of the molecule).
#include <cmath>
#include <limits>
#include <string>

#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "crystlib/math/zorl_math_general.h"
#include "crystlib/molecules/molecules_internal.h"
#include "crystlib/molecules/zorl_molecular_crystals.h"

namespace zorl {

using namespace molecule_detail;

namespace {

// Sine of a bond angle below which the atom lies on the line of its first
// two reference atoms, so that the plane of the references does not matter.
constexpr float On_Line_Sine = 1.0e-5f;
// Squared distance of the first atom from the origin accepted without a cell.
constexpr float Origin_Tolerance2 = 1.0e-5f;

// References of atom i that name earlier atoms only.
bool references_earlier(int32_t i, int32_t a, int32_t b, int32_t c) {
  const auto earlier = [i](int32_t r) { return r >= 1 && r < i; };
  return earlier(a) && earlier(b) && earlier(c);
}

std::string label(const MOLECULE_TYPE& m, int32_t i) { return rt::fit(m.Atom_Name(i), Molecule_Atom_Name_Length); }

}  // namespace

void Zmatrix_to_Cartesian(MOLECULE_TYPE& Molecule, MOLECULE_TYPE* New_Molecule) {
  New_Molecule = start_result(Molecule, New_Molecule);
  if (!check_input(Molecule, 'Z', "Error in Zmatrix_to_Cartesian: the input molecule is not a Z-matrix",
                   "Error in Zmatrix_to_Cartesian: Not atoms are defined"))
    return;
  const int32_t n = Molecule.N_Atoms;
  // Atoms 2 and 3 are always placed: a molecule must have them.
  if (n < 3) {
    fail("Error in Zmatrix_to_Cartesian: You need at least three atoms");
    return;
  }
  MOLECULE_TYPE w = Molecule;
  auto& r = w.Ref_Atoms;
  Zmatrix_Placement<float> z;
  for (int32_t i = 1; i <= n; ++i) {
    z.Values.push_back({w.Coor(1, i), w.Coor(2, i), w.Coor(3, i)});
    z.Refs.push_back({r(1, i), r(2, i), r(3, i)});
  }
  Place_Zmatrix(z);
  for (int32_t i = 4; i <= n; ++i) {
    const Zmatrix_Placing p = z.Placing[static_cast<size_t>(i - 1)];
    if (p == Zmatrix_Placing::Reference_Not_Earlier) {
      fail("Error in Zmatrix_to_Cartesian: the reference atoms must be earlier atoms for atom: " + label(w, i));
      return;
    }
    if (p == Zmatrix_Placing::Collinear_References) {
      fail("Error in Zmatrix_to_Cartesian: the reference atoms are collinear for atom: " + label(w, i));
      return;
    }
  }
  // Atoms 1 to 3 name the references their rule takes; an atom with a
  // missing reference keeps its three numbers.
  r(1, 1) = r(2, 1) = r(3, 1) = 0;
  r(1, 2) = 1;
  r(2, 2) = r(3, 2) = 0;
  if (r(1, 3) == 1) {
    r(2, 3) = 2;
  } else {
    r(1, 3) = 2;
    r(2, 3) = 1;
  }
  r(3, 3) = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const auto& p = z.Position[static_cast<size_t>(i - 1)];
    set_atom_coor(w, i, vec(p[0], p[1], p[2]));
  }
  w.Coordinates_Type = "C";
  deliver(Molecule, New_Molecule, w);
}

void Cartesian_to_Zmatrix(MOLECULE_TYPE& Molecule, MOLECULE_TYPE* New_Molecule, const CELL_TYPE* Cell,
                          std::optional<float> Dmin, std::optional<float> Dmax) {
  New_Molecule = start_result(Molecule, New_Molecule);
  if (!check_input(Molecule, 'C', "Error in Cartesian_to_Zmatrix: the input molecule is not in Cartesian coordinates",
                   "Error in Cartesian_to_Zmatrix: Not atoms are defined"))
    return;
  const int32_t n = Molecule.N_Atoms;
  if (n < 3) {
    fail("Error in Cartesian_to_Zmatrix: You need at least three atoms");
    return;
  }
  // The connectivity is worked out on the molecule itself, which keeps it
  // (and any reordering) even when a later step fails.
  if (!Molecule.Connectivity_Ok) {
    Connectivity(Molecule, Dmin, Dmax);
    if (flag()) {
      fail("Error in Cartesian_to_Zmatrix: the connectivity is wrong");
      return;
    }
    Molecule.Connectivity_Ok = true;
  }
  MOLECULE_TYPE w = Molecule;
  const auto p = [&](int32_t i) { return atom_coor(Molecule, i); };
  auto& r = w.Ref_Atoms;
  set_atom_coor(w, 1, vec(0.0f, 0.0f, 0.0f));
  r(1, 1) = r(2, 1) = r(3, 1) = 0;
  set_atom_coor(w, 2, vec(norm(minus(p(2), p(1))), 0.0f, 0.0f));
  r(1, 2) = 1;
  r(2, 2) = r(3, 2) = 0;
  {
    RealVec3 v, u;
    if (r(1, 3) == 1) {
      r(2, 3) = 2;
      v = minus(p(3), p(1));
      u = minus(p(2), p(1));
    } else {
      r(1, 3) = 2;
      r(2, 3) = 1;
      v = minus(p(3), p(2));
      u = minus(p(1), p(2));
    }
    r(3, 3) = 0;
    const float lv = norm(v), lu = norm(u);
    set_atom_coor(w, 3, vec(lv, lv > 0.0f && lu > 0.0f ? Acos_Deg(dot(v, u) / lv / lu) : 0.0f, 0.0f));
  }

  if (Molecule.In_Crystal) {
    RealMat3 rot = Molecule.Euler_Matrix;
    if (!Molecule.Euler_Set)
      Set_Euler_Matrix(Molecule.Orientation_Type, Molecule.Orientation(1), Molecule.Orientation(2),
                       Molecule.Orientation(3), rot);
    RealVec3 e1, e2, e3;
    plane_frame(minus(p(2), p(1)), minus(p(3), p(1)), e1, e2, e3);
    RealMat3 rf{};
    for (int row = 1; row <= 3; ++row)
      for (int col = 1; col <= 3; ++col) {
        const RealVec3& e = col == 1 ? e1 : col == 2 ? e2 : e3;
        rf(row, col) = rot(row, 1) * e(1) + rot(row, 2) * e(2) + rot(row, 3) * e(3);
      }
    float phi = std::numeric_limits<float>::quiet_NaN(), theta = phi, chi = phi;
    Get_PhiTheChi(rf, phi, theta, chi, "D");
    if (std::isnan(phi)) {
      fail("Error in Cartesian_to_Zmatrix: the new orientation matrix is not orthogonal");
      return;
    }
    w.Euler_Matrix = rf;
    w.Euler_Set = true;
    // The angles describe the new matrix in the molecule's own kind of
    // angles: Euler angles are the polar ones with phi - 90 and chi + 90.
    if (w.Orientation_Type == "E") {
      phi -= 90.0f;
      chi += 90.0f;
    }
    w.Orientation(1) = phi;
    w.Orientation(2) = theta;
    w.Orientation(3) = chi;
    if (Cell != nullptr) {
      // The first atom becomes the origin of the molecule's frame: with the
      // orientation R F every atom keeps its place in the crystal.
      w.Centre = plus(Molecule.Centre, times(Cell->Orth_Cr_cel, times(rot, p(1))));
    } else if (dot(p(1), p(1)) > Origin_Tolerance2) {
      fail("Error in Cartesian_to_Zmatrix: First atom not at the origin => a cell has to be provided ");
      return;
    }
  }

  for (int32_t i = 4; i <= n; ++i) {
    const int32_t a = Molecule.Ref_Atoms(1, i), b = Molecule.Ref_Atoms(2, i), c = Molecule.Ref_Atoms(3, i);
    if (!references_earlier(i, a, b, c)) {
      fail("Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: " + label(Molecule, i));
      return;
    }
    const RealVec3 pi = p(i), pa = p(a), pb = p(b), pc = p(c);
    const RealVec3 ri = minus(pi, pa), rb = minus(pb, pa);
    const float d = norm(ri), lb = norm(rb);
    const float cosine = d > 0.0f && lb > 0.0f ? dot(ri, rb) / d / lb : 1.0f;
    RealVec3 e1, e2, e3;
    const bool plane = plane_frame(rb, minus(pc, pb), e1, e2, e3);
    // Off the line of its references the atom needs their plane for its torsion.
    if (!plane && d > 0.0f && (lb == 0.0f || std::sqrt(std::fabs(1.0f - cosine * cosine)) > On_Line_Sine)) {
      fail("Error in Cartesian_to_Zmatrix: the reference atoms are collinear for atom: " + label(Molecule, i));
      return;
    }
    set_atom_coor(w, i, vec(d, d > 0.0f && lb > 0.0f ? Acos_Deg(cosine) : 0.0f, zmatrix_torsion(pi, pa, pb, pc)));
  }
  w.Coordinates_Type = "Z";
  deliver(Molecule, New_Molecule, w);
}

void Fractional_to_Zmatrix(MOLECULE_TYPE& Molecule, const CELL_TYPE& Cell, MOLECULE_TYPE* New_Molecule) {
  two_step_conversion(
      Molecule, New_Molecule, 'F', "Error in Fractional_to_Zmatrix: the input molecule is not in Fractional coordinates",
      "Error in Fractional_to_Zmatrix: No atoms are defined", [&](MOLECULE_TYPE& w) { Fractional_to_Cartesian(w, Cell); },
      "Error in Fractional_to_Zmatrix: Intermediate procedure fail (I)!",
      [&](MOLECULE_TYPE& w) { Cartesian_to_Zmatrix(w, nullptr, &Cell); },
      "Error in Fractional_to_Zmatrix: Intermediate procedure fail (II)!");
}

void Spherical_to_Zmatrix(MOLECULE_TYPE& Molecule, MOLECULE_TYPE* New_Molecule, const CELL_TYPE* Cell) {
  two_step_conversion(
      Molecule, New_Molecule, 'S', "Error in Spherical_to_ZMatrix: the input molecule is not in Spherical coordinates",
      "Error in Spherical_to_ZMatrix: No atoms are defined", [](MOLECULE_TYPE& w) { Spherical_to_Cartesian(w); },
      "Error in Spherical_to_Zmatrix: Intermediate procedure fail (I)!",
      [&](MOLECULE_TYPE& w) { Cartesian_to_Zmatrix(w, nullptr, Cell); },
      "Error in Spherical_to_Zmatrix: Intermediate procedure fail (II)!");
}

}  // namespace zorl
