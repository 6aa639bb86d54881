// The fit-all tables: seven tables (2-theta, height, FWHM, eta, asymmetry,
// integral intensity, d) with one row per fitted diffractogram and one column
// per reference line, filled by every saved fit, sorted, and saved as
// tab-separated text files. The window TFitAllDlg shows them.
#pragma once
#include <array>
#include <string>

#include "suite/common/grid_cells.h"

namespace morvelan::tarvello {

constexpr int FitAllPageCount = 7;

// One page of the notebook: caption, grid name, title (cell 1,1), file
// extension with dot and the save dialog's title.
struct FitAllPage {
  const char* Caption;
  const char* GridName;
  const char* Title;
  const char* Extension;
  const char* SaveTitle;
};
const FitAllPage& FitAllPageInfo(int page);

// The seven tables. Every grid has 2 fixed columns and 2 fixed rows: row 0
// holds the reference line index of a column, row 1 the title and the peak
// labels; column 0 the slot number of a row, column 1 the diffractogram's
// name. The last row and the last column are always empty: data rows are
// 2..RowCount-2 and data columns 2..ColCount-2.
struct TFitAllTables {
  std::array<TGridCells, FitAllPageCount> Grids;
  std::string BaseName;  // the last saved table without extension; empty at start
  bool SaveAll = false;
  int ShownPage = 0;
  TFitAllTables() { reset(); }
  void reset();
};

// Enters the current fit of FitWork: the row of its diffractogram (new or
// replaced) and a column for every peak that came from a reference line;
// status panel 5 of the fit shows "Saved FitAll r:%d c:%d".
void StoreFitAllRow();
// " Sort ": data columns by the line index in row 0, then data rows by the
// slot number in column 0, both ascending (a text that is no integer counts as 0).
void SortFitAllTables();
// Saves one table (asking for the file as the save-all flag says); false
// when cancelled or not written (a message naming the file is collected).
bool SaveFitAllTable(int page);
// " Save table": the shown page, then the pending messages are shown.
void SaveFitAllShownTable();
// "Save tables All": all seven, the file asked once for the 2-theta table.
void SaveFitAllTablesAll();
// The text of a table file: row 1, then every data row; column 1 followed by
// a tab and the cell of every data column; lines end with CR LF.
std::string FitAllTableText(int page);

}  // namespace morvelan::tarvello
