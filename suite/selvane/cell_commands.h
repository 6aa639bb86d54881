// Cell transformations of the structure on screen that keep the crystal:
// the P1 expansion, origin shifts of the atoms and of the operators, the
// change to a cell given by a 3 x 3 matrix and the search for smaller cells
// whose vectors are translations of the structure ("Reduce cell").
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "suite/selvane/selvane_view.h"
#include "suite/structure/structure_arrays.h"

namespace morvelan { struct tvzd; }

namespace morvelan::selvane {

// The candidate lattice vectors of "Reduce cell" and the cells it found,
// which the cell-matrix dialog lists (until it exists, tests read them).
constexpr int MaxCellVectors = 1000;
constexpr int CellVectorLimit = 997;  // collected at most
struct CellVectorTableType {
  int32_t CellVectorCount = 0;
  Array1<Vec3, MaxCellVectors> CellVectorCoef;  // fractional coefficients
  Array1<Vec3, MaxCellVectors> CellVectorCart;  // Angstrom
  Array1<bool, MaxCellVectors> CellVectorTranslation;
  int32_t CellListTotal = 0;
  // The rows of the cell list: v1, v2, v3, det, |vol|, alpha, beta, gamma,
  // lattice letter, rank (texts as the list grid shows them).
  std::vector<std::array<std::string, 10>> CellList;
  // Shows the cell-matrix dialog with the list (installed by the dialog).
  std::function<void()> ShowCellMatDialog;
  void reset() { *this = CellVectorTableType(); }
};
inline CellVectorTableType CellVectorTable;

// "Xelim: %8.7f" with the coordinate tolerance.
std::string CoordToleranceLine();
void OutputCoordTolerance(TSelvaneView& view);

void TransformToP1(TSelvaneView& view);
// Expands slot 0 to P1; every caller then works on all atoms of the cell.
bool EnsureP1(TSelvaneView& view);
// "Shift of the atom positions": three numbers, or an atom label whose atom
// goes to the origin.
void ShiftOriginPrompt(TSelvaneView& view);
// The operators of the frame whose origin lies at s, written in the frame of
// the structure (t - Rs + s); translations come out in [-0.49, 0.51).
void ShiftOperatorOrigin(tvzd& v, const Vec3& s);
// Supercell factors of a cell matrix (rows: the new vectors in old units).
std::array<int, 3> CellMatrixFactors(const Mat3& M);
// Slot 0 in the cell whose vectors are the rows of M (entries snapped);
// nothing when |det M| < 0.01.
void ApplyCellMatrix(TSelvaneView& view, Mat3 M);
// The translation vectors of slot 0 (P1) from the reference atom, and the
// smaller cells they span, into CellVectorTable.
void ReduceCell(TSelvaneView& view, int referenceAtom);

}  // namespace morvelan::selvane
