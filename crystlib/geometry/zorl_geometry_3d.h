// ZORL_GEOMETRY_3D: 3-D vectors and small matrices of the crystallographic
// library (cross and triple products, 3x3 determinants, inverse and linear
// systems, Jacobi diagonalisation, cylindrical and spherical coordinates),
// with the module's error flag and 150-character message.
//
// Vectors and matrices are 1-based fixed arrays, matrices column-major:
// RealMat3 m; m(i, j) is row i, column j. Reals are single precision as the
// system stores them; sums that decide a result are formed in double.
#pragma once

#include <cstdint>
#include <string_view>

#include "crystlib/math/zorl_math_general.h"
#include "runtime/array.h"

namespace zorl {

using RealVec3 = rt::FArray<float, 3>;
using IntVec3 = rt::FArray<int32_t, 3>;
using RealMat3 = rt::FArray<float, 3, 3>;
using IntMat3 = rt::FArray<int32_t, 3, 3>;

// The module's error state: the flag and the 150-character message
// (blank-padded when set). Same layout and behaviour as the math module's.
using Geometry_3D_Error_State_Type = Math_Error_State_Type;
inline Geometry_3D_Error_State_Type Geometry_3D_Error_State;
// Flag false and message all blanks.
void Reset_Geometry_3D_Error();

// Work vector of Matrix_Vector_Work: the last product M v.
struct Geometry_3D_Work_Type {
  RealVec3 vector{};
  void reset() { *this = Geometry_3D_Work_Type{}; }
};
inline Geometry_3D_Work_Type Geometry_3D_Work;

// ---- Products and determinants (no failure) --------------------------------

// p x q = (p2 q3 - p3 q2, p3 q1 - p1 q3, p1 q2 - p2 q1).
RealVec3 Cross_Product_Real3(const RealVec3& p, const RealVec3& q);
// u . (v x w). The integer forms wrap on 32-bit overflow (two's complement)
// instead of being undefined.
int32_t Triple_Product_Int3(const IntVec3& u, const IntVec3& v, const IntVec3& w);
float Triple_Product_Real3(const RealVec3& u, const RealVec3& v, const RealVec3& w);
// Cofactor expansion along the first column.
int32_t Determinant_Int3(const IntMat3& a);
float Determinant_Real3(const RealMat3& a);

// ---- Inverse and linear systems --------------------------------------------

// Singularity limit of Invert_Real_Matrix3 on |det A|.
inline constexpr float Invert_Real_Matrix3_Singular_Limit = 1.0E-20f;

// Clears the module's error state, forms the adjugate (transposed cofactor
// matrix) of a. When |det a| < 1.0E-20: ifail = 1, b holds the undivided
// adjugate, and the error state says "Singular Matrix: inversion imposible".
// Otherwise ifail = 0 and b = adjugate / det.
void Invert_Real_Matrix3(const RealMat3& a, RealMat3& b, int32_t& ifail);
// The same, giving the determinant instead of the integer flag; a singular
// matrix gives det = 1.0E-45 (the flag is the module's error flag) and b the
// undivided adjugate, as above.
void Invert_Real_Matrix3(const RealMat3& a, RealMat3& b, float& det);

// Solves a x = b for an integer matrix a. Start: x = 0, ts = (1, 1, 1),
// free = (0, 0, 0); the module's error state is cleared on entry.
// - det a /= 0: x is the unique solution, ts = 0.
// - a = 0: free = (1, 2, 3) when every |b_i| is below the tolerance
//   (Math_Tolerance.eps), else the error "Inconsistent system (3 x 3)".
// - rank 1 or 2: x is a particular solution and every solution is
//   x_i + ts_i p(free_i), p(1..3) free parameters (written x, y, z); a
//   component with free_i = 0 is fixed (ts_i = 0). A system whose rows
//   disagree with b by the tolerance or more (or by NaN) gives the error
//   "Inconsistent system (3 x 3)" and the start values. A rank-1 row with
//   three non-zero coefficients cannot be written with one free parameter
//   per component: it gives the error
//   "Solutions of the system (3 x 3) need two parameters in one component"
//   and the start values.
void Solve_System3(const IntMat3& a, const RealVec3& b, RealVec3& x, RealVec3& ts, IntVec3& free);

// ---- Small helpers (no failure) --------------------------------------------

// True when every pair of components differs by at most 0.0002 (NaN differs).
bool Same_Real3(const RealVec3& a, const RealVec3& b);
// The row vector v times r: w_j = v_1 r(1,j) + v_2 r(2,j) + v_3 r(3,j).
RealVec3 Int_Matrix_Times_Real3(const RealVec3& v, const IntMat3& r);
// Leaves m v in Geometry_3D_Work.vector and returns its length.
float Matrix_Vector_Work(const RealMat3& m, const RealVec3& v);

// Eigenvalues and eigenvectors of a symmetric 3x3 matrix by cyclic Jacobi
// rotations; column k of eigenvectors belongs to eigenvalues(k) (the order in
// which the rotations leave them, not sorted). Clears the error state on
// entry; when 50 sweeps do not bring the off-diagonal part to zero it sets
// " Convergence not reached in diagonalization " and returns the values reached.
void Diagonalize_Sym3(const RealMat3& a, RealVec3& eigenvalues, RealMat3& eigenvectors);

// ---- Cylindrical and spherical coordinates (no failure) -------------------
// The option text: when it begins with "D" or "d" the angles taken or given
// are in degrees, otherwise (also when it is absent) in radians.

// (rho cos phi, rho sin phi, z).
void Cylindrical_To_Cartesian(float rho, float phi, float z, RealVec3& v, std::string_view option = {});
// rho = sqrt(x^2 + y^2); phi = atan2(y, x) when |x| or |y| exceeds the
// tolerance (Math_Tolerance.eps), else 0; z = z.
void Cartesian_To_Cylindrical(const RealVec3& v, float& rho, float& phi, float& z, std::string_view option = {});
// (r sin theta cos phi, r sin theta sin phi, r cos theta).
void Spherical_Coords_To_Cartesian(float r, float theta, float phi, RealVec3& v, std::string_view option = {});
// r = |v|; theta = acos(z / r) with z / r kept within [-1, 1]; phi =
// atan2(y, x) except that phi = 0 when theta lies within the tolerance
// (radians) of 0 or pi; r = 0 gives theta = phi = 0.
void Cartesian_To_Spherical_Coords(const RealVec3& v, float& r, float& theta, float& phi,
                                   std::string_view option = {});

}  // namespace zorl
