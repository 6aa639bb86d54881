// Row operations of a string grid's cells.
#include "suite/common/grid_cells.h"

#include <algorithm>

#include "suite/common/messages.h"

namespace morvelan {

// Never leaves fewer than one column and one row. Cells that stay inside the new size keep their
// text, new ones are empty, and Row and FixedRows are not adjusted.
void TGridCells::Resize(int cols, int rows) {
  ColCount = std::max(cols, 1);
  RowCount = std::max(rows, 1);
  Cells.resize(static_cast<size_t>(ColCount));
  for (auto& c : Cells) c.resize(static_cast<size_t>(RowCount));
}

std::string& TGridCells::operator()(int col, int row) {
  if (col >= static_cast<int>(Cells.size()) || Cells.empty() || row >= static_cast<int>(Cells[0].size()))
    Resize(std::max(col + 1, ColCount), std::max(row + 1, RowCount));
  // The test above looks at the length of column 0 only, so shorter columns are filled up here
  // before one is indexed.
  for (auto& c : Cells)
    if (static_cast<int>(c.size()) < RowCount) c.resize(static_cast<size_t>(RowCount));
  return Cells[static_cast<size_t>(col)][static_cast<size_t>(row)];
}

// Tests the column's own length and hands out one shared empty string for a cell outside, so the
// reference stays valid and the table never grows.
const std::string& TGridCells::At(int col, int row) const {
  static const std::string empty;
  if (col < 0 || row < 0 || col >= static_cast<int>(Cells.size()) ||
      row >= static_cast<int>(Cells[static_cast<size_t>(col)].size()))
    return empty;
  return Cells[static_cast<size_t>(col)][static_cast<size_t>(row)];
}

void GridClearRow(TGridCells& g, int row) {
  if (row < 0 || row >= g.RowCount) return;
  for (auto& c : g.Cells)
    if (row < static_cast<int>(c.size())) c[static_cast<size_t>(row)].clear();
}

void GridClear(TGridCells& g) {
  // The texts go first because Resize keeps the cells of the one data row that survives.
  for (int r = g.FixedRows; r < g.RowCount; ++r) GridClearRow(g, r);
  g.Resize(g.ColCount, g.FixedRows + 1);
  g.Row = g.FixedRows;
}

void GridDeleteRow(TGridCells& g, int row) {
  if (row < g.FixedRows || row >= g.RowCount) return;
  if (g.RowCount - g.FixedRows <= 1) {
    GridClearRow(g, row);
    return;
  }
  // Must be taken before Resize lowers RowCount. With 5 rows and Row 4, deleting row 2 leaves 4
  // rows and selects row 3.
  bool wasLast = g.Row == g.RowCount - 1;
  for (auto& c : g.Cells)
    if (row < static_cast<int>(c.size())) c.erase(c.begin() + row);
  g.Resize(g.ColCount, g.RowCount - 1);
  if (wasLast || g.Row >= g.RowCount) g.Row = std::max(g.FixedRows, g.Row - 1);
}

void GridInsertRow(TGridCells& g, int row, bool clear) {
  if (row < g.FixedRows || row > g.RowCount) return;
  g.Resize(g.ColCount, g.RowCount);  // every column as long as RowCount
  for (auto& c : g.Cells) {
    // Copied before the insertion moves the cells. When row equals RowCount no row stands there,
    // so the new one is empty even without `clear`.
    std::string copy = (clear || row >= static_cast<int>(c.size())) ? std::string() : c[static_cast<size_t>(row)];
    c.insert(c.begin() + row, std::move(copy));
  }
  ++g.RowCount;
}

void GridSort(TGridCells& g, int col, int first, int last, bool ascending) {
  if (first < g.FixedRows || first >= g.RowCount) first = g.FixedRows;
  if (last < g.FixedRows || last >= g.RowCount) last = g.RowCount - 1;
  if (last - first + 1 < 2) return;
  ProcessMessages();
  int end = last;
  while (end > first) {
    int lastSwap = first;
    for (int r = first; r < end; ++r) {
      const std::string& a = g.At(col, r);
      const std::string& b = g.At(col, r + 1);
      if (a == b) continue;
      bool swap = ascending ? a > b : a < b;  // std::string compares byte by byte
      if (!swap) continue;
      for (int c = 0; c < g.ColCount; ++c) std::swap(g(c, r), g(c, r + 1));
      // Pairs from the last exchange on are already in order. If it happened at r = 4, the next
      // pass ends with rows 3 and 4; a pass without an exchange sets end to first and stops. Equal
      // texts are never exchanged, so their rows keep their order.
      lastSwap = r;
    }
    end = lastSwap;
  }
}

}  // namespace morvelan
