// The Jacobi eigen-solver of the tight-binding program: the real symmetric
// form M (order N = 2n <= 40) of a Hermitian H is rotated to diagonal form;
// the eigenpairs are then sorted in descending order, the two copies of each
// eigenvalue paired, one kept as the eigenvector of H and its partner turned
// into the same vector (times -i). Arrays are fixed and 1-based; the state
// persists between runs until the next reset.
#pragma once
#include <functional>

namespace zephrane {

constexpr int MaxJacobiOrder = 40;
constexpr int MaxHalf = MaxJacobiOrder / 2;

struct JacobiStateType {
  int JacobiOrder = 0;  // N; 0 = no matrix
  double HamReal[MaxJacobiOrder + 1][MaxJacobiOrder + 1] = {};
  double JacobiA[MaxJacobiOrder + 1][MaxJacobiOrder + 1] = {};
  double JacobiV[MaxJacobiOrder + 1][MaxJacobiOrder + 1] = {};
  double JacobiR[MaxJacobiOrder + 1][MaxJacobiOrder + 1] = {};
  double JacobiRt[MaxJacobiOrder + 1][MaxJacobiOrder + 1] = {};
  int RotationCount = 0;
  double EigenValue[MaxJacobiOrder + 1] = {};
  int EigenIndex[MaxJacobiOrder + 1] = {};
  int EigenFlag[MaxJacobiOrder + 1] = {};
  double EigenRe[MaxJacobiOrder + 1][MaxHalf + 1] = {};
  double EigenIm[MaxJacobiOrder + 1][MaxHalf + 1] = {};
  double EigenWeight[MaxJacobiOrder + 1][MaxHalf + 1] = {};
  // The pivot of the last rotation step (0, 0 when it found none) and its
  // rotation, applied by ApplyRotation.
  int PivotP = 0, PivotQ = 0;
  double RotCos = 1, RotSin = 0;
  void reset() { *this = JacobiStateType(); }
};
inline JacobiStateType Jacobi;

// Called after each rotation step with u, p and q (the "Eigen Values"
// window shows them when it follows the steps).
inline std::function<void(double u, int p, int q)> OnRotationStep;

// V := identity of order N, A := HamReal, RotationCount := 0 (when N != 0).
void JacobiReset();
// Finds the largest off-diagonal |A[i][j]| (the first one in row-major
// order on ties) and builds the rotation that annihilates it; returns its
// angle u (0 when every off-diagonal element is 0).
double RotationStep();
// Applies the last built rotation: rows and columns p and q of A and
// columns p and q of V (the product R A R^T and V R^T restricted to what
// changes), with A[p][q] = A[q][p] = 0 afterwards.
void ApplyRotation();
// The steps after the rotations, in their order: the diagonal and the
// vectors' halves into EigenValue/EigenRe/EigenIm/EigenWeight; the
// descending sort (values within 1e-6 keep their order); the pairing of
// degenerate levels; the choice of the kept vector of each pair and the
// reorder (kept rows 1..N/2, partners times -i below).
void ExtractEigenpairs();
void SortEigenpairs();
void PairDegenerateLevels();
void ChooseEigenvectors();
// Up to max(m, 1) rotations, stopping when a step returns |u| <= stopBelow
// (0: only when nothing is left to rotate); then the eigenpairs are
// extracted, sorted, paired and chosen. Returns |u| of the last step.
double JacobiRun(int m, double stopBelow = 0);
// The diagonalisation of a k-point: reset, then rotations while |u| > 1e-20,
// at most 100 N^2 (reaching that adds one message).
double Diagonalise();

}  // namespace zephrane
