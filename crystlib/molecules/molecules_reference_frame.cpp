// The reference frame of a molecule: its atoms reordered so that three
// chosen atoms lead, and its Cartesian coordinates re-expressed with the
// first at the origin, the second on +x and the third in the xy plane.
#include <algorithm>
#include <cmath>

#include "crystlib/geometry/zorl_geometry_3d.h"
#include "crystlib/molecules/molecules_internal.h"
#include "crystlib/molecules/zorl_molecular_crystals.h"
#include "runtime/text.h"

namespace zorl {

namespace {

// Relative size below which the cross product of the x axis and atom 3 is
// taken as zero: atoms 1, 2 and 3 then lie on one line (single precision).
constexpr float Collinear_Tolerance = 1.0e-5f;

using molecule_detail::fail;

// Moves the entries of atom p of a per-atom array to position k (k < p),
// the atoms k..p-1 one place on; `values` entries per atom.
template <class T>
void move_atom(T* data, int64_t values, int32_t k, int32_t p) {
  std::rotate(data + (k - 1) * values, data + (p - 1) * values, data + p * values);
}

template <class T, int Rank>
void move_atom(rt::Array<T, Rank>& a, int32_t k, int32_t p) {
  if (!a.allocated()) return;
  const int64_t values = Rank == 1 ? 1 : a.size(1);
  move_atom(a.data(), values, k, p);
}

// The move of every per-atom array of m.
void move_atom(MOLECULE_TYPE& m, int32_t k, int32_t p) {
  move_atom(m.Atom_Name, k, p);
  move_atom(m.Atom_Species, k, p);
  move_atom(m.Atom_Z, k, p);
  move_atom(m.Atom_Aux_Pair, k, p);
  move_atom(m.Coor, k, p);
  move_atom(m.Coor_Codes, k, p);
  move_atom(m.Coor_Refs, k, p);
  move_atom(m.Biso, k, p);
  move_atom(m.Biso_Codes, k, p);
  move_atom(m.Biso_Refs, k, p);
  move_atom(m.Occ, k, p);
  move_atom(m.Occ_Codes, k, p);
  move_atom(m.Occ_Refs, k, p);
  move_atom(m.Neighbour_Count, k, p);
  move_atom(m.Neighbours, k, p);
  move_atom(m.Neighbour_Data, k, p);
  move_atom(m.Ref_Atoms, k, p);
}

// The reordering into w; false (error state set) when a position is refused.
bool reorder(MOLECULE_TYPE& w, int32_t p1, int32_t p2, int32_t p3) {
  if (p2 == p1) {
    fail("The atom defining origin and X axis is the same");
    return false;
  }
  if (p3 == p1 || p3 == p2) {
    fail("The atom defining the Plane XY is equal to the origin or that define the X axis");
    return false;
  }
  // A position that moves an atom must name one: anything else would read
  // an atom that does not exist.
  int32_t target[4] = {0, p1, p2, p3};
  for (int32_t k = 1; k <= 3; ++k) {
    if (target[k] != k && (target[k] < 1 || target[k] > w.N_Atoms)) {
      fail("Error in Fix_Reference: an atom position lies outside the molecule");
      return false;
    }
  }
  for (int32_t k = 1; k <= 3; ++k) {
    const int32_t p = target[k];
    if (p == k) continue;
    move_atom(w, k, p);
    if (w.Connectivity_Ok && w.Ref_Atoms.allocated()) {
      for (int32_t& c : w.Ref_Atoms) {
        if (c == p)
          c = k;
        else if (c >= k && c < p)
          ++c;
      }
    }
    for (int32_t j = k + 1; j <= 3; ++j)
      if (target[j] < p) ++target[j];
  }
  return true;
}

}  // namespace

void Fix_Reference(MOLECULE_TYPE& Molecule, MOLECULE_TYPE* New_Molecule, std::optional<int32_t> Atom_Origin,
                   std::optional<int32_t> Atom_XAxis, std::optional<int32_t> Atom_XYPlane) {
  // The molecule itself given as the result is the in-place form (emptying
  // the result first would lose the input).
  if (New_Molecule == &Molecule) New_Molecule = nullptr;
  if (New_Molecule != nullptr) Init_Molecule(*New_Molecule);
  Reset_Molecule_Error();
  MOLECULE_TYPE w = Molecule;
  if (!reorder(w, Atom_Origin.value_or(1), Atom_XAxis.value_or(2), Atom_XYPlane.value_or(3))) return;
  if (New_Molecule != nullptr) {
    if (w.N_Atoms <= 0) {
      fail("Error in Fix_Reference: The optional variable was not dimensioned!");
      return;
    }
    *New_Molecule = std::move(w);
  } else {
    Molecule = std::move(w);
  }
}

void Fix_Orient_Cartesian(MOLECULE_TYPE& Molecule, MOLECULE_TYPE* New_Molecule, std::optional<int32_t> Atom_Origin,
                          std::optional<int32_t> Atom_XAxis, std::optional<int32_t> Atom_XYPlane,
                          rt::FArray<float, 3, 3>* Rot_Matrix) {
  if (New_Molecule == &Molecule) New_Molecule = nullptr;
  if (New_Molecule != nullptr) Init_Molecule(*New_Molecule);
  MOLECULE_TYPE w;
  Fix_Reference(Molecule, &w, Atom_Origin, Atom_XAxis, Atom_XYPlane);
  if (Molecule_Error_State.Molecule_Error_Flag) return;
  // The frame needs three atoms that span a plane; otherwise an axis has no
  // direction and the coordinates would become NaN.
  const int32_t n = w.N_Atoms;
  if (n < 3) {
    fail("Error in Fix_Orient_Cartesian: the molecule needs at least three atoms");
    return;
  }
  auto& r = w.Coor;
  for (int32_t i = 2; i <= n; ++i)
    for (int32_t d = 1; d <= 3; ++d) r(d, i) -= r(d, 1);
  for (int32_t d = 1; d <= 3; ++d) r(d, 1) = 0.0f;
  const RealVec3 r2{{r(1, 2), r(2, 2), r(3, 2)}}, r3{{r(1, 3), r(2, 3), r(3, 3)}};
  const float length2 = std::sqrt(r2(1) * r2(1) + r2(2) * r2(2) + r2(3) * r2(3));
  if (length2 == 0.0f) {
    fail("Error in Fix_Orient_Cartesian: the X-axis atom lies on the origin atom");
    return;
  }
  RealVec3 x{{r2(1) / length2, r2(2) / length2, r2(3) / length2}};
  RealVec3 z = Cross_Product_Real3(x, r3);
  const float length3 = std::sqrt(r3(1) * r3(1) + r3(2) * r3(2) + r3(3) * r3(3));
  const float lengthz = std::sqrt(z(1) * z(1) + z(2) * z(2) + z(3) * z(3));
  if (!(lengthz > Collinear_Tolerance * length3)) {
    fail("Error in Fix_Orient_Cartesian: the reference atoms are collinear");
    return;
  }
  for (int d = 1; d <= 3; ++d) z(d) /= lengthz;
  const RealVec3 y = Cross_Product_Real3(z, x);
  if (Rot_Matrix != nullptr) {
    for (int d = 1; d <= 3; ++d) {
      (*Rot_Matrix)(d, 1) = x(d);
      (*Rot_Matrix)(d, 2) = y(d);
      (*Rot_Matrix)(d, 3) = z(d);
    }
  }
  for (int32_t i = 2; i <= n; ++i) {
    const float a = r(1, i), b = r(2, i), c = r(3, i);
    r(1, i) = x(1) * a + x(2) * b + x(3) * c;
    r(2, i) = y(1) * a + y(2) * b + y(3) * c;
    r(3, i) = z(1) * a + z(2) * b + z(3) * c;
  }
  if (New_Molecule != nullptr)
    *New_Molecule = std::move(w);
  else
    Molecule = std::move(w);
}

}  // namespace zorl
