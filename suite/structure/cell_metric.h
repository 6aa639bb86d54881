// Cell metric of a structure record: volume, reciprocal cell, the
// orthogonalisation matrix (c along z, b in the y-z plane), the primitive
// vectors, the lattice kind from the cell constants, cell transformations by
// 3x3 matrices (centred to primitive and back) and the small vector and
// matrix routines of the structure units. Vectors and matrices are 0-based
// (Vec3, Mat3: three rows).
#pragma once
#include <array>
#include <string>

#include "suite/structure/structure_arrays.h"
#include "suite/structure/vzd_record.h"

namespace morvelan {

// Fills the derived metric from CellLen, CellAng and their uncertainties and
// sets CellLattice and CellAxis. Angles of exactly 0 become 90. A cell whose
// angles give no volume is reported ("volcel %g") and computed with q = 1.
void CalcCell(tvzd& v);
// d of the reflection hkl from RecipMetric, rounded to 10 decimals; 0 when
// 1/d^2 is not positive.
double DSpacing(const tvzd& v, const Vec3& hkl);
// '1', 'M' (axis 'x', 'y' or 'z'), 'O', 'T', 'H', 'R' or 'C' from the cell
// constants (angles within 0.001, lengths within 1e-5).
char LatticeFromCell(char& axis, double a, double b, double c, double alpha, double beta, double gamma);
void SetCellLattice(tvzd& v);
std::string CrystalSystemName(char code);
bool IsRhombohedralAxes(const tvzd& v);

// The cell whose vector i is sum_k M[i][k] old vector k; atoms stay.
// LatticeRows keeps the old frame's orientation of the new vectors.
void TransformCell(tvzd& v, const Mat3& M);
void CellCentredToPrimitive(tvzd& v);
void CellPrimitiveToCentred(tvzd& v, char letter);
void CellFromVectors(tvzd& v, const Mat3& vec, const Mat3& vecEsd);

// The centring matrices (centred vectors from primitive ones, rows) of A, B,
// C, I, F, R and the other rhombohedral setting, with their inverses (primitive
// from centred), inverse transposes and transposes.
struct CentringTablesType {
  static constexpr const char* Letters = "ABCIFR";  // index 6: the second R setting
  std::array<Mat3, 7> Matrix{}, Inverse{}, InverseTranspose{}, Transpose{};
};
const CentringTablesType& CentringTables();
// Index of a lattice letter in the tables, -1 when none.
int CentringIndex(char letter);
// Uncertainties of a transformation matrix; no operation sets them.
inline Mat3 TransformEsd{};

// ---- vectors and matrices
double VectorLength(const Vec3& x);
double DotProduct3(const Vec3& a, const Vec3& b);
Vec3 CrossProduct3(const Vec3& a, const Vec3& b);
double DotProductEsd(const Vec3& x, const Vec3& sx, const Vec3& y, const Vec3& sy);
double Determinant3(const Mat3& m);
Mat3 MatMul3(const Mat3& a, const Mat3& b);
Mat4 MatMul4(const Mat4& a, const Mat4& b);
Vec3 MatVec3(const Mat3& m, const Vec3& v);
// Through the suite's general inversion; a singular matrix is not reported.
Mat3 InvertMatrix3(const Mat3& m);
Mat3 TransposeMatrix3(const Mat3& m);
Mat3 InverseTranspose3(const Mat3& m);
// Columns: the cross products of the input's columns over its determinant (a
// determinant that is not positive counts as 1).
Mat3 ReciprocalCell(const Mat3& m);
// N = M L and S[i][j] = sqrt(sum_k (M[i][k] E[k][j])^2 + (T[i][k] L[k][j])^2).
void LatticeVectorEsd(const Mat3& M, const Mat3& L, const Mat3& E, const Mat3& T, Mat3& N, Mat3& S);
double ReduceToCell(double x0, double x);  // into [x0, x0 + 1)
void ReduceCoordInPlace(double& x, double x0);
// Adds the shift to every atom and brings each coordinate into [0, 1).
void ShiftAtoms(tvzd& v, const Vec3& shift);

}  // namespace morvelan
