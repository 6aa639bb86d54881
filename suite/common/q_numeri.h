// Small dense linear systems of the suite (at most 200 unknowns): Gauss-
// Jordan with full pivoting, inversion, Gauss elimination with optional
// partial pivoting, and the normal equations of weighted polynomial fits.
// Matrices are fixed tables of 8-byte reals with 1-based indices; row 0 and
// column 0 are not used. They are large (about 320 kB): keep them static or
// on the heap.
// One elimination serves every solver: the names used elsewhere in the
// suite map onto these routines (InvertMatrixFull is GaussJordan, the
// guarded SolveGauss is SolveGauss, the elimination-with-determinant solver
// is ForwardEliminate; GaussDeterminant and SolveLinearSystem run it).
#pragma once
#include <cstdint>

namespace morvelan {

constexpr int MaxUnknowns = 200;

// Up to 200 equations of 200 coefficients and a right-hand side (column n+1).
struct TAugMatrix {
  double a[MaxUnknowns + 1][MaxUnknowns + 2] = {};
  double& operator()(int i, int j) { return a[i][j]; }
  double operator()(int i, int j) const { return a[i][j]; }
};
struct TSqMatrix {
  double a[MaxUnknowns + 1][MaxUnknowns + 1] = {};
  double& operator()(int i, int j) { return a[i][j]; }
  double operator()(int i, int j) const { return a[i][j]; }
};
struct TVector {
  double v[MaxUnknowns + 1] = {};
  double& operator()(int i) { return v[i]; }
  double operator()(int i) const { return v[i]; }
};

// Partial pivoting in ForwardEliminate, on by default.
inline bool PartialPivoting = true;

// A becomes its inverse and B (m columns) A^-1 B; flag 1 when n > 200,
// m > 201 or A is singular, else 0.
void GaussJordan(TSqMatrix& A, TAugMatrix& B, int n, uint8_t& flag, int m);
// Solves the augmented system; the inverse of the coefficients is left in
// columns 1..n, the solution in column n+1 and in x.
void SolveInverse(TAugMatrix& aug, TVector& x, int n, uint8_t& flag);
void InvertMatrix(TSqMatrix& A, int n, uint8_t& flag);
// Gauss elimination to upper-triangular form over `columns` columns; the
// determinant is the product of the diagonal (row exchanges not counted).
void ForwardEliminate(TAugMatrix& aug, int n, int columns, long double& det, uint8_t& flag);
void SolveGauss(TAugMatrix& aug, TVector& x, int n, long double& det, uint8_t& flag);
// The product of the pivots of the n x n matrix (row exchanges not counted,
// so the sign may differ from the determinant's); the matrix is left
// reduced. 0 and flag 1 for a zero pivot or n outside 1..200.
double GaussDeterminant(TAugMatrix& aug, int n, uint8_t& flag);
// Flags per unknown, 1-based like TVector.
struct TFlagVector {
  uint8_t v[MaxUnknowns + 1] = {};
  uint8_t& operator()(int i) { return v[i]; }
  uint8_t operator()(int i) const { return v[i]; }
};
// Solves the augmented system (right-hand side in column n+1) by elimination
// and back substitution. An unknown whose pivot is at most 1e-50 in
// magnitude gets 0 and its flag 1 (SolveGauss gives such an unknown 1.0).
// A failed elimination or n outside 1..200: x all zeros, failed = 1.
void SolveLinearSystem(TAugMatrix& aug, TVector& x, int n, TFlagVector& flags, uint8_t& failed);
// c1 + c2 x + ... + cn x^(n-1); `c` is 1-based.
double PolyValue(const double* c, int n, double x);
// Weighted normal equations of a polynomial of m coefficients over the
// points first..last of the 1-based arrays x, y and w.
void PolyNormalEq(TAugMatrix& aug, int m, const double* x, const double* y, const double* w, int first, int last);

}  // namespace morvelan
