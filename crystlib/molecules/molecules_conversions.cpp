// Conversions of a whole molecule between Cartesian, fractional and
// spherical coordinates, the two-step conversions built from them, and the
// Z-matrix values of a single atom (its placement: molecules_zmatrix_placement.cpp).
#include <cmath>
#include <string>

#include "crystlib/geometry/zorl_geometry_3d.h"
#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "crystlib/math/zorl_math_general.h"
#include "crystlib/molecules/molecules_internal.h"
#include "crystlib/molecules/zorl_molecular_crystals.h"

namespace zorl {

using namespace molecule_detail;

namespace molecule_detail {

// The test matches only values next to -180, so the other angles pass unchanged: -179.9995 is
// 0.0005 away and becomes 180, while -179.99 stays. Without it, rounding could give the same flat
// trans arrangement either sign.
float zmatrix_torsion(const RealVec3& x, const RealVec3& a, const RealVec3& b, const RealVec3& c) {
  const float t = Torsion_Angle(x, a, b, c);
  return std::fabs(t + 180.0f) < 0.001f ? 180.0f : t;
}

}  // namespace molecule_detail

namespace {


// The coordinate steps on a working copy (no checks).
void spherical_to_cartesian_step(MOLECULE_TYPE& w) {
  for (int32_t i = 1; i <= w.N_Atoms; ++i) {
    // All three values are copied out first because set_atom_coor writes the result into the same
    // Coor column.
    const float r = w.Coor(1, i), theta = w.Coor(2, i), phi = w.Coor(3, i);
    const float st = Sin_Deg(theta);
    // Theta is measured from z and phi from x in the xy plane. With r = 2, theta = 90, phi = 0
    // this gives (2, 0, 0); with theta = 0 it gives (0, 0, 2) whatever phi is.
    set_atom_coor(w, i, vec(st * Cos_Deg(phi) * r, st * Sin_Deg(phi) * r, Cos_Deg(theta) * r));
  }
  // The kind has to change together with the numbers: a following conversion tests it in
  // check_input, as Cartesian_to_Fractional does in the second step of Spherical_to_Fractional.
  w.Coordinates_Type = "C";
}

void cartesian_to_spherical_step(MOLECULE_TYPE& w) {
  for (int32_t i = 1; i <= w.N_Atoms; ++i) {
    float r = 0.0f, theta = 0.0f, phi = 0.0f;
    Cartesian_To_Spherical_Coords(atom_coor(w, i), r, theta, phi, "D");
    // The reverse step passes theta and phi to Sin_Deg and Cos_Deg, so the angles stored here have
    // to be degrees.
    set_atom_coor(w, i, vec(r, theta, phi));
  }
  w.Coordinates_Type = "S";
}

// Each position is rotated by the orientation matrix, taken to cell axes by Orth_Cr_cel, and only
// then shifted by Centre. The order matters: Centre is in fractional units and must not pass
// through either matrix.
void cartesian_to_fractional_step(MOLECULE_TYPE& w, const CELL_TYPE& cell) {
  // This may also fill Euler_Matrix and set Euler_Set in w, so the delivered molecule carries the
  // matrix that was used.
  const RealMat3 e = orientation_matrix(w);
  for (int32_t i = 1; i <= w.N_Atoms; ++i)
    set_atom_coor(w, i, plus(times(cell.Orth_Cr_cel, times(e, atom_coor(w, i))), w.Centre));
  w.Coordinates_Type = "F";
}

// The frame of a molecule that is not placed: atom 1 at the origin, atom 2
// on +x, atom 3 in the xy plane. With fewer than three atoms only the atoms
// there are move; collinear reference atoms keep the crystal-frame
// coordinates and are reported through the error state.
void orient_unplaced(MOLECULE_TYPE& w) {
  if (w.N_Atoms >= 3) {
    MOLECULE_TYPE oriented;
    // The result goes to a separate molecule so that w still holds its coordinates if the call
    // reports an error.
    Fix_Orient_Cartesian(w, &oriented);
    if (!flag()) w = std::move(oriented);
    return;
  }
  // As the three-atom path, which starts by reordering (and so clears the
  // error state).
  Reset_Molecule_Error();
  // The old position of atom 1 is kept because the next statement overwrites it, and the distance
  // to atom 2 is still to be taken from it.
  const RealVec3 origin = atom_coor(w, 1);
  set_atom_coor(w, 1, vec(0.0f, 0.0f, 0.0f));
  // Only the distance survives: atoms at (1, 1, 1) and (1, 4, 5) end at (0, 0, 0) and (5, 0, 0). A
  // single atom just moves to the origin.
  if (w.N_Atoms == 2) set_atom_coor(w, 2, vec(norm(minus(atom_coor(w, 2), origin)), 0.0f, 0.0f));
}

// For a placed molecule this undoes cartesian_to_fractional_step in reverse order: subtract
// Centre, go to orthogonal axes, then apply the transpose, which is the inverse of a rotation
// matrix. A molecule without a placement has no such frame and gets one from its own atoms.
void fractional_to_cartesian_step(MOLECULE_TYPE& w, const CELL_TYPE& cell) {
  if (w.In_Crystal) {
    const RealMat3 e = orientation_matrix(w);
    for (int32_t i = 1; i <= w.N_Atoms; ++i)
      set_atom_coor(w, i, transpose_times(e, times(cell.Cr_Orth_cel, minus(atom_coor(w, i), w.Centre))));
    w.Coordinates_Type = "C";
    return;
  }
  for (int32_t i = 1; i <= w.N_Atoms; ++i) set_atom_coor(w, i, times(cell.Cr_Orth_cel, atom_coor(w, i)));
  // Set before orient_unplaced, so that Fix_Orient_Cartesian receives a molecule already marked as
  // Cartesian.
  w.Coordinates_Type = "C";
  orient_unplaced(w);
}

}  // namespace

// Written out instead of using one_step_conversion because the placement must be checked before
// any work is done. On failure the input is unchanged and a separate result is left empty. A null
// New_Molecule, or one that is the input itself, means conversion in place.
void Cartesian_to_Fractional(MOLECULE_TYPE& Molecule, const CELL_TYPE& Cell, MOLECULE_TYPE* New_Molecule) {
  New_Molecule = start_result(Molecule, New_Molecule);
  if (!check_input(Molecule, 'C', "Error in Cartesian_to_Fractional: the input molecule is not in Cartesian coordinates",
                   "Error in Cartesian_to_Fractional: No atoms are defined on molecule variable"))
    return;
  // The step needs Centre and the orientation, which describe a position only for a molecule
  // placed in the crystal.
  if (!Molecule.In_Crystal) {
    fail("Error in Cartesian_to_Fractional: the input molecule haven't crystal information");
    return;
  }
  MOLECULE_TYPE w = Molecule;
  cartesian_to_fractional_step(w, Cell);
  deliver(Molecule, New_Molecule, w);
}

// The copy is delivered even if orient_unplaced reports collinear atoms, so a set error flag does
// not mean that there is no result.
void Fractional_to_Cartesian(MOLECULE_TYPE& Molecule, const CELL_TYPE& Cell, MOLECULE_TYPE* New_Molecule) {
  one_step_conversion(Molecule, New_Molecule, 'F',
                      "Error in Fractional_to_Cartesian: the input molecule is not in fractional coordinates",
                      "Error in Fractional_to_Cartesian: No atoms are defined",
                      [&](MOLECULE_TYPE& w) { fractional_to_cartesian_step(w, Cell); });
}

void Cartesian_to_Spherical(MOLECULE_TYPE& Molecule, MOLECULE_TYPE* New_Molecule) {
  one_step_conversion(Molecule, New_Molecule, 'C',
                      "Error in Cartesian_to_Spherical: the input molecule is not in Cartesian coordinates",
                      "Error in Cartesian_to_Spherical: No atoms are defined", cartesian_to_spherical_step);
}

void Spherical_to_Cartesian(MOLECULE_TYPE& Molecule, MOLECULE_TYPE* New_Molecule) {
  one_step_conversion(Molecule, New_Molecule, 'S',
                      "Error in Spherical_to_Cartesian: the input molecule is not in Spherical coordinates",
                      "Error in Spherical_to_Cartesian: No atoms are defined", spherical_to_cartesian_step);
}

// Stricter than calling Fractional_to_Cartesian alone: an orientation error in the first step ends
// the conversion here, its message is replaced by the one marked (I), and nothing is delivered.
void Fractional_to_Spherical(MOLECULE_TYPE& Molecule, const CELL_TYPE& Cell, MOLECULE_TYPE* New_Molecule) {
  two_step_conversion(
      Molecule, New_Molecule, 'F', "Error in Fractional_to_Spherical: the input molecule is not in Fractional coordinates",
      "Error in Fractional_to_Spherical: No atoms are defined", [&](MOLECULE_TYPE& w) { Fractional_to_Cartesian(w, Cell); },
      "Error in Fractional_to_Spherical: Intermediate procedure fail (I)!",
      [](MOLECULE_TYPE& w) { Cartesian_to_Spherical(w); },
      "Error in Fractional_to_Spherical: Intermediate procedure fail (II)!");
}

// The steps set the shared error flag but do not clear it, so it must be clear on entry or the
// first step counts as failed. A molecule that is not placed fails in the second step, and an
// input converted in place then keeps its spherical coordinates.
void Spherical_to_Fractional(MOLECULE_TYPE& Molecule, const CELL_TYPE& Cell, MOLECULE_TYPE* New_Molecule) {
  two_step_conversion(
      Molecule, New_Molecule, 'S', "Error in Spherical_to_Fractional: the input molecule is not in Spherical coordinates",
      "Error in Spherical_to_Fractional: No atoms are defined", [](MOLECULE_TYPE& w) { Spherical_to_Cartesian(w); },
      "Error in Spherical_to_Fractional: Intermediate procedure fail (I)!",
      [&](MOLECULE_TYPE& w) { Cartesian_to_Fractional(w, Cell); },
      "Error in Spherical_to_Fractional: Intermediate procedure fail (II)!");
}

void ZMatrix_to_Fractional(MOLECULE_TYPE& Molecule, const CELL_TYPE& Cell, MOLECULE_TYPE* New_Molecule) {
  // Both steps run and the copy is stored whatever they report: a molecule
  // that is not placed comes back in Cartesian coordinates with the error of
  // the second step.
  one_step_conversion(Molecule, New_Molecule, 'Z',
                      "Error in Zmatrix_to_Fractional: the input molecule is not in Zmatrix coordinates",
                      "Error in Zmatrix_to_Fractional: No atoms found", [&](MOLECULE_TYPE& w) {
                        Zmatrix_to_Cartesian(w);
                        // A refusal here leaves w as the first step made it, and
                        // one_step_conversion does not look at the flag before delivering.
                        Cartesian_to_Fractional(w, Cell);
                      });
}

void Zmatrix_to_Spherical(MOLECULE_TYPE& Molecule, MOLECULE_TYPE* New_Molecule) {
  two_step_conversion(
      Molecule, New_Molecule, 'Z', "Error in Zmatrix_to_Spherical: the input molecule is not in Zmatrix coordinates",
      "Error in Zmatrix_to_Spherical: No atoms are defined", [](MOLECULE_TYPE& w) { Zmatrix_to_Cartesian(w); },
      "Error in Zmatrix_to_Spherical: Intermediate procedure fail (I)!",
      [](MOLECULE_TYPE& w) { Cartesian_to_Spherical(w); },
      "Error in Zmatrix_to_Spherical: Intermediate procedure fail (II)!");
}

void Atom_Position_From_Zmatrix(const RealVec3& Values, RealVec3& Position, const RealVec3& A, const RealVec3& B,
                                const RealVec3& C) {
  bool in_plane = false;
  // RealVec3 counts from 1 and the braced vectors from 0, so Values(1), the distance, becomes
  // element 0, followed by the bond angle and the torsion.
  const Zmatrix_Vector<float> p = Zmatrix_Atom_Position<float>({Values(1), Values(2), Values(3)}, {A(1), A(2), A(3)},
                                                              {B(1), B(2), B(3)}, {C(1), C(2), C(3)}, in_plane);
  Position = vec(p[0], p[1], p[2]);
}

void Zmatrix_Values_From_Positions(RealVec3& Values, const RealVec3& X, const RealVec3& A, const RealVec3& B,
                                   const RealVec3& C) {
  // Both vectors start at A, so the angle between them is the bond angle X-A-B. With A at the
  // origin, B = (1, 0, 0) and X = (0, 2, 0), the distance is 2 and the angle 90. C enters only
  // through the torsion.
  const RealVec3 r = minus(X, A), s = minus(B, A);
  const float d = norm(r), ls = norm(s);
  Values(1) = d;
  // Coincident points leave the angle undefined: 0, never NaN.
  Values(2) = d > 0.0f && ls > 0.0f ? Acos_Deg(dot(r, s) / d / ls) : 0.0f;
  Values(3) = zmatrix_torsion(X, A, B, C);
}

}  // namespace zorl
