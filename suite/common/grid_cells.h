// The cells of a string grid without any drawing: the row operations of the
// utility unit (clear, clear a row, delete a row, sort by a column) work on
// this model, and the Qt string grid keeps its cells in it.
#pragma once
#include <string>
#include <vector>

namespace morvelan {

struct TGridCells {
  int ColCount = 1, RowCount = 1;
  int FixedRows = 0, FixedCols = 0;
  int Row = 0;  // the current row
  // Cells[col][row], grown by Resize.
  std::vector<std::vector<std::string>> Cells;
  void Resize(int cols, int rows);
  std::string& operator()(int col, int row);  // grows the table when needed
  const std::string& At(int col, int row) const;  // empty outside the table
};

// Clears every non-fixed row, leaves exactly one empty data row and selects it.
void GridClear(TGridCells& g);
// Clears the cells of one row when 0 <= row < RowCount.
void GridClearRow(TGridCells& g, int row);
// Removes a data row (a fixed row or a row beyond the last is ignored; the
// only data row is cleared instead); the current row follows.
void GridDeleteRow(TGridCells& g, int row);
// Inserts a row at a data position up to the row count (RowCount appends);
// the rows from there move down. The new row is empty with `clear`, else a
// copy of the row that stood there. A fixed row or a row beyond the count is
// ignored; the current row stays.
void GridInsertRow(TGridCells& g, int row, bool clear);
// Exchange sort of the rows first..last (clamped to the data rows) by the
// text of a column compared byte by byte; every column moves with its row.
// ProcessMessages is called once before sorting.
void GridSort(TGridCells& g, int col, int first, int last, bool ascending);

}  // namespace morvelan
