// Helpers shared by the implementation files of ZORL_MOLECULAR_CRYSTALS (not
// part of the module's interface).
#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "crystlib/geometry/zorl_geometry_3d.h"

#include "crystlib/molecules/zorl_molecular_crystals.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/text.h"

namespace zorl::molecule_detail {

// Sets the module's error flag and its message (padded to 150, never cut).
inline void fail(std::string_view message) {
  Molecule_Error_State.Molecule_Error_Flag = true;
  Molecule_Error_State.Molecule_Error_Message = Message_Field(message, Molecule_Message_Length);
}

inline bool flag() { return Molecule_Error_State.Molecule_Error_Flag; }

// The checks that open every conversion: the coordinate kind (upper-case
// letter only), then at least one atom. False (error set) on failure.
inline bool check_input(const MOLECULE_TYPE& m, char kind, std::string_view wrong_kind, std::string_view no_atoms) {
  if (m.Coordinates_Type != std::string(1, kind)) {
    fail(wrong_kind);
    return false;
  }
  if (m.N_Atoms < 1) {
    fail(no_atoms);
    return false;
  }
  return true;
}

// After a step of a two-step conversion: a set flag becomes the
// operation's own message.
inline bool step_failed(std::string_view message) {
  if (!flag()) return false;
  fail(message);
  return true;
}

// Small single-precision vector arithmetic of the conversions.
inline RealVec3 vec(float x, float y, float z) { return RealVec3{{x, y, z}}; }
inline RealVec3 atom_coor(const MOLECULE_TYPE& m, int32_t i) { return vec(m.Coor(1, i), m.Coor(2, i), m.Coor(3, i)); }
inline void set_atom_coor(MOLECULE_TYPE& m, int32_t i, const RealVec3& v) {
  for (int d = 1; d <= 3; ++d) m.Coor(d, i) = v(d);
}
inline RealVec3 minus(const RealVec3& a, const RealVec3& b) { return vec(a(1) - b(1), a(2) - b(2), a(3) - b(3)); }
inline RealVec3 plus(const RealVec3& a, const RealVec3& b) { return vec(a(1) + b(1), a(2) + b(2), a(3) + b(3)); }
inline RealVec3 scaled(float s, const RealVec3& a) { return vec(s * a(1), s * a(2), s * a(3)); }
inline float dot(const RealVec3& a, const RealVec3& b) { return a(1) * b(1) + a(2) * b(2) + a(3) * b(3); }
inline float norm(const RealVec3& a) { return std::sqrt(dot(a, a)); }
// m v, and the transpose of m times v.
inline RealVec3 times(const RealMat3& m, const RealVec3& v) {
  return vec(m(1, 1) * v(1) + m(1, 2) * v(2) + m(1, 3) * v(3), m(2, 1) * v(1) + m(2, 2) * v(2) + m(2, 3) * v(3),
             m(3, 1) * v(1) + m(3, 2) * v(2) + m(3, 3) * v(3));
}
inline RealVec3 transpose_times(const RealMat3& m, const RealVec3& v) {
  return vec(m(1, 1) * v(1) + m(2, 1) * v(2) + m(3, 1) * v(3), m(1, 2) * v(1) + m(2, 2) * v(2) + m(3, 2) * v(3),
             m(1, 3) * v(1) + m(2, 3) * v(2) + m(3, 3) * v(3));
}

// The first step of every conversion: a result molecule given apart from
// the input is emptied at once, so it is empty whenever the conversion
// fails. Returns the result molecule to use (nullptr: the input itself).
inline MOLECULE_TYPE* start_result(MOLECULE_TYPE& molecule, MOLECULE_TYPE* result) {
  if (result == &molecule) return nullptr;
  if (result != nullptr) Init_Molecule(*result);
  return result;
}
// The last step: the working copy goes to the result, or replaces the input.
inline void deliver(MOLECULE_TYPE& molecule, MOLECULE_TYPE* result, MOLECULE_TYPE& work) {
  if (result != nullptr)
    *result = std::move(work);
  else
    molecule = std::move(work);
}

// The frame of a conversion in one step: result emptied, input checked, the
// step run on a working copy, the copy delivered.
template <class Step>
void one_step_conversion(MOLECULE_TYPE& molecule, MOLECULE_TYPE* result, char kind, std::string_view wrong_kind,
                         std::string_view no_atoms, Step step) {
  result = start_result(molecule, result);
  if (!check_input(molecule, kind, wrong_kind, no_atoms)) return;
  MOLECULE_TYPE work = molecule;
  step(work);
  deliver(molecule, result, work);
}

// The same in two steps: a set error flag after a step ends the conversion
// with that step's message, nothing delivered.
template <class Step1, class Step2>
void two_step_conversion(MOLECULE_TYPE& molecule, MOLECULE_TYPE* result, char kind, std::string_view wrong_kind,
                         std::string_view no_atoms, Step1 first, std::string_view first_failed, Step2 second,
                         std::string_view second_failed) {
  result = start_result(molecule, result);
  if (!check_input(molecule, kind, wrong_kind, no_atoms)) return;
  MOLECULE_TYPE work = molecule;
  first(work);
  if (step_failed(first_failed)) return;
  second(work);
  if (step_failed(second_failed)) return;
  deliver(molecule, result, work);
}

// The orientation matrix of a placed molecule: the stored one, or the one of
// its angles, then stored (so the result carries it).
inline const RealMat3& orientation_matrix(MOLECULE_TYPE& m) {
  if (!m.Euler_Set) {
    Set_Euler_Matrix(m.Orientation_Type, m.Orientation(1), m.Orientation(2), m.Orientation(3), m.Euler_Matrix);
    m.Euler_Set = true;
  }
  return m.Euler_Matrix;
}

// An orthonormal frame (columns e1, e2, e3) with e1 along u and e2 in the
// plane of u and v towards v. Where u is zero or v lies along u the frame is
// not fixed by them; a fixed choice is made instead (e1 along x, e3 normal to
// e1), and false is returned so that a caller who needs the plane can refuse.
bool plane_frame(const RealVec3& u, const RealVec3& v, RealVec3& e1, RealVec3& e2, RealVec3& e3);

// The offset from reference atom A of an atom placed by the Z-matrix values
// (distance d, bond angle a, torsion t, degrees) in the frame e1, e2, e3 of
// its reference atoms: d cos a e1 + d sin a cos t e2 + d sin a |sin t| e3,
// the last term negative when t is.
RealVec3 zmatrix_offset(const RealVec3& values, const RealVec3& e1, const RealVec3& e2, const RealVec3& e3);
// The torsion X-A-B-C in (-180, 180]: -180 within 0.001 is given as 180.
float zmatrix_torsion(const RealVec3& x, const RealVec3& a, const RealVec3& b, const RealVec3& c);

}  // namespace zorl::molecule_detail
