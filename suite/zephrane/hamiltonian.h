// H(k) of the model at a k-point: the complex Hermitian matrix of order n
// packed into one real square (upper triangle real parts, lower triangle
// imaginary parts), its real symmetric form M = [[A, B], [-B, A]] of order
// 2n handed to the Jacobi solver, and the texts of the k-point and eigen
// grids. k is in units of the zone boundary: the phase towards the
// neighbour at R is pi k.R.
#pragma once
#include <string>
#include <vector>

#include "suite/zephrane/tb_model.h"

namespace zephrane {

struct HamiltonianType {
  double HamPacked[MaxOrbitals + 1][MaxOrbitals + 1] = {};
  double kx = 0, ky = 0, kz = 0;
  void reset() { *this = HamiltonianType(); }
};
inline HamiltonianType Hamiltonian;

// The k-vector from the spin edits: components / denominator (a
// denominator below 1 counts as 10).
void KVector(int kxNum, int kyNum, int kzNum, int denominator, double& kx, double& ky, double& kz);
// "kx=%4.2f" and the like.
std::string KLabelText(const char* name, double k);
// H_ij = sum over R = 0, -x, +x, -y, +y, -z, +z of Beta[i][j][R] e^(i pi k.R)
// for i <= j (the diagonal keeps the real part); fills HamPacked, then
// JacobiOrder = 2n and HamReal of the solver. Nothing while n = 0.
void BuildHamiltonian(const TbModelType& m, double kx, double ky, double kz);
// The k-point grid text of HamPacked[i][j] ("%8.3f").
std::string HamCellText(int i, int j);

// The eigen grid after a diagonalisation: row r (1..n) is eigenstate r
// (descending energy), column c (1..n) orbital c; column 0 the eigenvalue,
// column n+1 and row n+1 the sums. `square` chooses weights or complex
// components. cells[r][c] for r, c = 0..n+1 (row 0 and cell (0, 0) empty).
std::vector<std::vector<std::string>> EigenGridTexts(int n, bool square);

}  // namespace zephrane
