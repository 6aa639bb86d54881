// The "Ranges" window (dlgranges.h).
#include "suite/tarvello/forms/dlgranges.h"

#include <QToolBar>

#include "suite/tarvello/dispatch.h"
#include "suite/tarvello/filedialogs.h"
#include "suite/tarvello/forms/dialog_parts.h"
#include "suite/tarvello/ranges.h"
#include "suite/tarvello/tarvello_state.h"

namespace morvelan::tarvello::forms {

// Shows RangesList in an editable grid and passes the toolbar's commands to the range functions.
// The list is the master copy: typed cells are written straight into it, and Refresh copies it
// back into the grid whenever Ops.RangesChanged is called. Grid row r stands for list entry r - 1,
// between the header and one empty last row. Opening and closing keep RangesList.Shown and tool
// button "R" in step.
TDlgRanges& DlgRanges() { return SharedDialog<TDlgRanges>::Get(); }
void DestroyDlgRanges() {
  // The hook captures the window, so it is cleared before the delete; a later call would otherwise
  // reach a destroyed object.
  Tarvello.Ops.RangesChanged = nullptr;
  SharedDialog<TDlgRanges>::Destroy();
}

TDlgRanges::TDlgRanges(QWidget* parent) : ui::TForm(parent, "DlgRanges") {
  SetCaption("Ranges");
  SetStayOnTop(true);
  setMinimumSize(410, 200);
  RangesStringGrid1 = new ui::TStringGrid(this, "RangesStringGrid1");
  RangesStringGrid1->SetColCount(5);
  RangesStringGrid1->SetFixedCols(1);
  RangesStringGrid1->SetFixedRows(1);
  RangesStringGrid1->SetEditable(true);
  Layout()->addWidget(RangesStringGrid1);
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName("ToolBar1");
  ui::BuildToolBar(ToolBar1, {{"ToolButtonOK", "OK", "", "", [this] { close(); }},
                              {"ToolButtonZoom", "Zoom", "", "", [this] { ZoomClick(); }},
                              {"ToolButtonAreas", "Areas", "", "", [this] { AreasClick(); }}});
  // The toolbar is built in two parts so that this field stands between Areas and Save.
  SpinEdit1 = new ui::TSpinEdit(this, "SpinEdit1");
  SpinEdit1->SetMinValue(0);
  SpinEdit1->SetMaxValue(15);
  SpinEdit1->SetValue(5);
  ToolBar1->addWidget(SpinEdit1);
  ui::BuildToolBar(ToolBar1, {{"ToolButtonSave", "Save", "", "", [this] { SaveClick(); }},
                              {"ToolButtonOpen", "Open", "", "", [this] { OpenClick(); }},
                              {"ToolButtonAdd", "Add", "", "", [this] { AddClick(); }},
                              {"ToolButtonDel", "Del", "", "", [this] { DelClick(); }},
                              {"ToolButtonReplace", "Replace", "", "", [this] { ReplaceClick(); }}});
  Layout()->addWidget(ToolBar1);
  // A typed cell goes into the list at once.
  RangesStringGrid1->OnSetEditText = [this](int c, int r) {
    // With three ranges, rows 1 to 3 are stored as entries 0 to 2; text typed in the empty row 4
    // is not stored here.
    if (r >= 1 && r <= static_cast<int>(RangesList.Rows.size()) && c >= 0 && c < 5)
      RangesList.Rows[static_cast<size_t>(r - 1)][static_cast<size_t>(c)] = RangesStringGrid1->Cell(c, r);
  };
  OnClose = [this] { Skov1(); };
  // Set only after the grid exists, since Refresh writes into it.
  Tarvello.Ops.RangesChanged = [this] { Refresh(); };
  NastavGridy();
  Refresh();
}

void TDlgRanges::NastavGridy() {
  // Headers start at column 1; the corner cell above the file names is filled by Refresh with the
  // list's own file name.
  const char* headers[] = {"2t,low", "2t,high", "Area", "2t,grav"};
  for (int c = 1; c <= 4; ++c) RangesStringGrid1->SetCell(c, 0, headers[c - 1]);
  RangesList.Shown = false;
}

void TDlgRanges::Refresh() {
  const auto& rows = RangesList.Rows;
  RangesStringGrid1->BeginUpdate();
  // Header, ranges and the empty row: three ranges make five rows, an empty list two.
  RangesStringGrid1->SetRowCount(static_cast<int>(rows.size()) + 2);
  RangesStringGrid1->SetCell(0, 0, RangesList.FileName);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r)
    for (int c = 0; c < 5; ++c) RangesStringGrid1->SetCell(c, r + 1, rows[static_cast<size_t>(r)][static_cast<size_t>(c)]);
  // Cleared explicitly, since after a deletion this row may still hold the text of the former last
  // range.
  for (int c = 0; c < 5; ++c) RangesStringGrid1->SetCell(c, static_cast<int>(rows.size()) + 1, "");
  RangesStringGrid1->EndUpdate();
  // An empty caption leaves the window's present title standing.
  if (!RangesList.Caption.empty()) SetCaption(RangesList.Caption);
}

void TDlgRanges::Ukaz() {
  show();
  RangesList.Shown = true;
  Call(Tarvello.Ops.ToolButtonDown, std::string("R"), true);
}

// Runs from OnClose, so it records the hidden state and releases the button but does not close the
// window itself.
void TDlgRanges::Skov1() {
  RangesList.Shown = false;
  Call(Tarvello.Ops.ToolButtonDown, std::string("R"), false);
}

int TDlgRanges::CurrentRange() const {
  const int r = RangesStringGrid1->Row();
  // The result counts from 1, which leaves 0 free to mean the header or the empty last row;
  // callers must test for it before using it as a range.
  return r >= 1 && r <= static_cast<int>(RangesList.Rows.size()) ? r : 0;
}

void TDlgRanges::ZoomClick() {
  if (NoRanges() || CurrentRange() == 0) return;
  // Messages are shown only when the zoom reports failure, whereas AreasClick shows them after
  // each run.
  if (!RangeZoom(CurrentRange())) ShowMessages();
}

void TDlgRanges::AreasClick() {
  RangeAreas(ui::SpinEditValue(SpinEdit1, 5));
  ShowMessages();
}

void TDlgRanges::SaveClick() {
  if (NoRanges()) return;
  FileDialogRequest r = SetSaveDialog("Ranges", ".ran");
  FileDialogResult result;
  // A cancelled dialog or an empty choice ends here, before anything is written.
  if (!GetPrompter().SaveFileDialog(r, result) || result.files.empty()) return;
  WriteRanFile(result.files.front());
  ShowMessages();
}

void TDlgRanges::OpenClick() {
  FileDialogRequest r;
  r.filter = "Ranges (*.ran)|*.ran|All Files |*.*";
  r.fileMustExist = true;
  FileDialogResult result;
  if (!GetPrompter().OpenFileDialog(r, result) || result.files.empty()) return;
  ReadRanFile(result.files.front());
  ShowMessages();
}

void TDlgRanges::AddClick() { AddRange(); }

void TDlgRanges::DelClick() {
  const int row = CurrentRange();
  if (row == 0) return;
  // DeleteRange runs first and its return value becomes the selected row, so the selection is set
  // after the list has changed.
  RangesStringGrid1->SetRow(DeleteRange(row));
}

void TDlgRanges::ReplaceClick() {
  if (CurrentRange() != 0) ReplaceRange(CurrentRange());
}

}  // namespace morvelan::tarvello::forms
