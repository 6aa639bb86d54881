// The fit-all tables (fitall.h).
#include "suite/tarvello/fitall.h"

#include <utility>

#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/filedialogs.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/tarvello/tarvellofit.h"

namespace morvelan::tarvello {

namespace {

// The order fixes the meaning of a page number: StoreFitAllRow writes Grids[0] to Grids[6] by
// index in this same order, so a moved entry would put a title and file extension on another
// quantity's table.
const FitAllPage kPages[FitAllPageCount] = {
    {"2Theta", "StringGridFitThe", "2theta", ".xft", "Fit All Table Theta"},
    {"Intensity", "StringGridFitInt", "Intensity", ".xfi", "Fit All Table Intensity"},
    {"FWHM", "StringGridFitFWHM", "FWHM", ".xfh", "Fit All Table FWHM"},
    {"Eta", "StringGridFitEta", "Eta", ".xfe", "Fit All Table Eta"},
    {"Asym", "StringGridFitAsym", "Asym", ".xfa", "Fit All Table Asymmetry"},
    {"I,integral", "StringGridFitInteg", "I,integral", ".xfg", "Fit All Table I,integ"},
    {"dA", "StringGridFitDecko", "dA", ".xfd", "Fit All Table d[A]"},
};

TFitAllTables& FA() { return Tarvello.FitAllTables; }

int IntCell(const std::string& s) {
  int v = 0;
  return StrToIntOk(s, v) ? v : 0;
}

// A value with the display decimals of a kind, as wide as the decimals + 1.
std::string KindText(int kind, double v) {
  const int d = FitKindDecimals(kind);
  // The width d + 1 is smaller than any finite number printed with d >= 1 decimals, so nothing is
  // padded: with d = 4, 0.5 becomes "0.5000", six characters for a width of five.
  return FormatText("%*.*f", d + 1, d, v);
}

// Exchange sort of neighbouring items first..last by an integer key; each
// pass ends at the last swap of the one before.
template <class Key, class Swap>
void ExchangeSort(int first, int last, Key key, Swap swap) {
  // Keys 3, 1, 2 become 1, 2, 3 in the first pass, whose last swap is at first + 1; the second
  // pass makes no swap, so end drops to first and the loop stops. Equal keys are not swapped and
  // keep their order.
  int end = last;
  while (end > first) {
    int lastSwap = first;
    for (int i = first; i < end; ++i)
      if (key(i + 1) < key(i)) {
        swap(i, i + 1);
        lastSwap = i;
      }
    end = lastSwap;
  }
}

std::string WithoutExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder name: "run.1/table" stays whole, while
  // "run.1/a.b.xft" becomes "run.1/a.b".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

}  // namespace

const FitAllPage& FitAllPageInfo(int page) { return kPages[page]; }

void TFitAllTables::reset() {
  for (int p = 0; p < FitAllPageCount; ++p) {
    TGridCells& g = Grids[p];
    g = TGridCells();
    g.FixedCols = g.FixedRows = 2;
    // Three by three is the empty table: two fixed rows and columns plus the empty last ones, so
    // loops over 2..RowCount-2 do not run.
    g.Resize(3, 3);
    g(1, 1) = kPages[p].Title;
  }
  BaseName.clear();
  SaveAll = false;
  ShownPage = 0;
}

void StoreFitAllRow() {
  TFitAllTables& t = FA();
  const TFitWork& f = Tarvello.FitWork;
  TGridCells& the = t.Grids[0];
  const std::string slotText = std::to_string(f.XrdSlot);
  int row = -1;
  // Searching the 2-theta grid is enough because rows and columns are added to all seven grids
  // together. A row found here keeps its cells for lines outside the current fit, so fits of
  // several ranges can fill one row.
  for (int r = 2; r <= the.RowCount - 2; ++r)
    if (the.At(0, r) == slotText) row = r;  // the last matching row wins
  if (row < 0) {
    const std::string name = XrdSlotUsed(f.XrdSlot) ? Tarvello.Slots.XrdSlots[f.XrdSlot].Name : std::string();
    for (TGridCells& g : t.Grids) {
      g.Resize(g.ColCount, g.RowCount + 1);  // the new row goes in front of the empty last one
      // The first diffractogram grows the grid from 3 to 4 rows and gets row 2; row 3 stays empty.
      row = g.RowCount - 2;
      g(0, row) = slotText;
      g(1, row) = name;
    }
  }
  int col = 0;
  for (int k = 1; k <= f.np; ++k) {
    const FitParam& pT = f.Params[fkPosition][k];
    if (pT.RefLine < 0) continue;  // a peak added in the dialog
    const std::string line = std::to_string(pT.RefLine);
    col = -1;
    for (int c = 2; c <= the.ColCount - 2; ++c)
      if (the.At(c, 0) == line) {
        col = c;
        break;
      }
    // The column is added to each grid in the same place, so the single pair col, row addresses
    // all seven tables below.
    if (col < 0)
      for (TGridCells& g : t.Grids) {
        g.Resize(g.ColCount + 1, g.RowCount);
        col = g.ColCount - 2;
        g(col, 0) = line;
        g(col, 1) = pT.Label;
      }
    const double I = f.Params[fkIntensity][k].Value, xp = pT.Value, H = f.Params[fkFWHM][k].Value;
    const double eta = f.Params[fkEta][k].Value, A = f.Params[fkAsymmetry][k].Value;
    t.Grids[0](col, row) = KindText(fkPosition, xp);
    // The intensity record is not the peak height. The height is the record times
    // ShapeFactor(eta), and the integral intensity in table 5 is the record times the width.
    t.Grids[1](col, row) = KindText(fkIntensity, I * ShapeFactor(eta));
    t.Grids[2](col, row) = KindText(fkFWHM, H);
    t.Grids[3](col, row) = KindText(fkEta, eta);
    t.Grids[4](col, row) = KindText(fkAsymmetry, A);
    t.Grids[5](col, row) = FormatText("%4.2f", I * H);
    t.Grids[6](col, row) = FormatText("%11.9f", TwoThetaToD(f.Lambda1, xp));
  }
  Tarvello.FitWork.Status[5] = FormatText("Saved FitAll r:%d c:%d", row, col);
}

void SortFitAllTables() {
  for (TGridCells& g : FA().Grids) {
    // Columns are stored as whole vectors, so one swap carries the line index and label along with
    // the data. Each grid is sorted by itself, but their headings are equal and the sort is
    // stable, so a cell still means the same peak and slot in all seven.
    ExchangeSort(
        2, g.ColCount - 2, [&](int c) { return IntCell(g.At(c, 0)); },
        [&](int a, int b) { std::swap(g.Cells[static_cast<size_t>(a)], g.Cells[static_cast<size_t>(b)]); });
    ExchangeSort(
        2, g.RowCount - 2, [&](int r) { return IntCell(g.At(0, r)); },
        [&](int a, int b) {
          // Rows have no storage of their own; the two cells change places in every column,
          // including the slot number and name in the fixed ones.
          for (auto& column : g.Cells) std::swap(column[static_cast<size_t>(a)], column[static_cast<size_t>(b)]);
        });
  }
}

std::string FitAllTableText(int page) {
  const TGridCells& g = FA().Grids[page];
  std::string text;
  auto line = [&](int r) {
    text += g.At(1, r);
    for (int c = 2; c <= g.ColCount - 2; ++c) text += "\t" + g.At(c, r);
    text += "\r\n";
  };
  line(1);
  for (int r = 2; r <= g.RowCount - 2; ++r) line(r);
  return text;
}

bool SaveFitAllTable(int page) {
  TFitAllTables& t = FA();
  const FitAllPage& info = kPages[page];
  std::string file;
  // In a save-all run only page 0 asks; the others build their names from the BaseName that page
  // left behind.
  if (page == 0 || !t.SaveAll) {
    FileDialogRequest r = SetSaveDialog(info.SaveTitle, info.Extension);
    r.title = info.SaveTitle;
    if (!t.BaseName.empty()) r.fileName = t.BaseName + info.Extension;
    r.overwritePrompt = !t.SaveAll;
    FileDialogResult result;
    if (!GetPrompter().SaveFileDialog(r, result) || result.files.empty()) return false;
    file = result.files.front();
  } else {
    file = t.BaseName + info.Extension;
  }
  // Written through a temporary name; a failure collects the file's name.
  if (!SaveWholeFile(file, FitAllTableText(page))) return false;
  Call(Tarvello.Ops.PomZpravaM, FormatText("Saved in %s", file));
  // Set only after a successful write. If page 0 is saved as "run.xft", the base becomes "run" and
  // the next page goes to "run.xfi".
  t.BaseName = WithoutExtension(file);
  return true;
}

void SaveFitAllShownTable() {
  TFitAllTables& t = FA();
  t.SaveAll = false;
  SaveFitAllTable(t.ShownPage);
  ShowMessages();
}

void SaveFitAllTablesAll() {
  TFitAllTables& t = FA();
  t.SaveAll = true;
  // A cancelled question or a failed file ends the run: the other tables
  // would otherwise go to an old or empty base name.
  for (int p = 0; p < FitAllPageCount; ++p)
    if (!SaveFitAllTable(p)) break;
}

}  // namespace morvelan::tarvello
