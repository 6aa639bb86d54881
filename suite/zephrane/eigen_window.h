// The "Eigen Values" window's work without widgets: the matrix file ".tbm"
// read into the input grid's cells and the solver, written back as the upper
// half [A | B] that the reader takes (so "Save" and "Open" are inverse), the
// eigenvector text export, the grid refresh, the residual check of each
// eigenpair and the memo table. Grid cells are TGridCells (Cells[col][row]).
#pragma once
#include <string>
#include <vector>

#include "suite/common/grid_cells.h"

namespace zephrane {

// A number with 6 decimals and its trailing zeros (and a bare point) cut:
// 1.500000 gives "1.5", 2.000000 gives "2".
std::string TrimmedNumber(double x);

// Reads a matrix file into the input grid (its first line ignored; each
// further line one row of [A | B], non-numbers skipped), completes the grid
// to [[A, B], [-B, A]] with its heads, sets JacobiOrder = 2L and HamReal
// and resets the solver. More than 20 rows are cut with a message. Returns
// the OpenTextFile result (0 when read; then nothing changed on failure).
int ReadMatrixFile(const std::string& path, morvelan::TGridCells& gridA);
// Writes an empty line and rows 1..N/2 of columns 1..N of the input grid,
// joined by tabs; false (the failure pending) when it cannot be written.
bool WriteMatrixFile(const std::string& path, const morvelan::TGridCells& gridA);
// Line 1 empty; for each kept eigenvector from the last row to the first:
// the eigenvalue and the Re parts, then "Im" and the Im parts.
bool WriteEigenvectorFile(const std::string& path);

// The input grid showing HamReal of order N (heads i and n + i both i).
void FillInputGrid(morvelan::TGridCells& gridA);
// The rotated matrix A into r1 (heads copied from the input grid) and the
// rotations V into r2 with each EigenFlag in row 0 over its EigenIndex.
void RefreshGrids(const morvelan::TGridCells& gridA, morvelan::TGridCells& r1, morvelan::TGridCells& r2);
// The last built rotation R into r1 and its transpose into r2.
void ShowRotation(morvelan::TGridCells& r1, morvelan::TGridCells& r2);
// For each k: lambda = A[k][k], det(HamReal - lambda I) into r2 row 0 and
// (HamReal - lambda I) times column k of V into column k of r1.
void ResidualCheck(morvelan::TGridCells& r1, morvelan::TGridCells& r2);
// The memo table after "Iteration": a head line, then per kept vector j
// the rows j and j + n.
std::vector<std::string> MemoTable();

}  // namespace zephrane
