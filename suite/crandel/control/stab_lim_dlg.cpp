// The stability-limits dialog (stab_lim_dlg.h).
#include "suite/crandel/control/stab_lim_dlg.h"

#include "suite/crandel/control/options_dlg.h"

#include <QHBoxLayout>

#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/ui/qt_text.h"

namespace crandel {

// Edits the stability limits through two grids that mirror the texts held in StabLimits.
// FillLimitsGrid builds those texts from the stability sets and ShowGrids puts them in the
// widgets; on the way back TakeGrids collects the cells and ApplyLimitsGrid parses them into the
// sets. Apply and the save buttons run the full circle, so an entry that was refused is replaced
// by the value still in force. The rows on screen and the rows in StabLimits must keep the same
// order between ShowGrids and TakeGrids.
TStabLimDlg::TStabLimDlg(QWidget* parent) : ui::TForm(parent, "StabLimDlg") {
  SetCaption("Stability limits");
  SetStayOnTop(true);
  auto label = [this](const char* name) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    Layout()->addWidget(l);
    return l;
  };
  LabelRule1 = label("LabelRule1");
  LabelRule2 = label("LabelRule2");
  LabelRule3 = label("LabelRule3");
  GridLimits = new ui::TStringGrid(this, "GridLimits");
  GridParameters = new ui::TStringGrid(this, "GridParameters");
  Layout()->addWidget(GridLimits);
  Layout()->addWidget(GridParameters);
  const SettingsButtons b = AddSettingsButtons(this);
  ButtonOpen = b.Open, ButtonSave = b.Save, ButtonSaveAs = b.SaveAs;
  ButtonApply = b.Apply, ButtonOK = b.OK, ButtonCancel = b.Cancel;
  ButtonApply->setEnabled(false);
  // Comes before the dataChanged connections, so the titles written here do not enable Apply.
  SetupLimitsGrids();
  connect(ButtonApply, &QPushButton::clicked, this, [this] { ButtonApplyClick(); });
  connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { close(); });
  connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
  connect(ButtonSaveAs, &QPushButton::clicked, this, [this] { ButtonSaveAsClick(); });
  connect(ButtonOpen, &QPushButton::clicked, this, [this] { ButtonOpenClick(); });
  for (ui::TStringGrid* g : {GridLimits, GridParameters})
    connect(g->model(), &QAbstractItemModel::dataChanged, this, [this] {
      // ShowGrids changes cells too; filling_ keeps those changes from counting as edits.
      if (!filling_) ButtonApply->setEnabled(true);
    });
  // Refilling on show drops edits left unapplied when the dialog was last closed.
  OnShow = [this] {
    FillLimitsGrid();
    ShowGrids();
  };
}

void TStabLimDlg::SetupLimitsGrids() {
  GridLimits->SetColCount(7);
  GridLimits->SetRowCount(2);
  GridLimits->SetFixedRows(1);
  // The two fixed columns are the channel and the set name, which tell rows of different sets
  // apart.
  GridLimits->SetFixedCols(2);
  GridLimits->SetEditable(true);
  GridLimits->SetRowTexts(0, {" ", " ", "LimAbs", "LimRel", "LimTabs", "LimN", "At Tabs=3,100,300"});
  const int widths[7] = {80, 56, 42, 42, 42, 32, 100};
  for (int c = 0; c < 7; ++c) GridLimits->SetColWidth(c, widths[c]);
  GridLimits->SetDefaultRowHeight(18);
  GridParameters->SetColCount(2);
  GridParameters->SetRowCount(4);
  GridParameters->SetFixedRows(1);
  GridParameters->SetFixedCols(1);
  GridParameters->SetEditable(true);
  GridParameters->SetColWidth(0, 120);
  const char* titles[4] = {"", "Maximum_Cycles", "StdActual_weight", "Slope_weight"};
  for (int r = 0; r < 4; ++r) GridParameters->SetCell(0, r, titles[r]);
  const auto rules = LimitRuleTexts();
  LabelRule1->setText(ui::Q(rules[0]));
  LabelRule2->setText(ui::Q(rules[1]));
  LabelRule3->setText(ui::Q(rules[2]));
}

void TStabLimDlg::ShowGrids() {
  filling_ = true;
  const auto& rows = StabLimits.LimitsGrid;
  // One row more than the model for the titles, so model row r sits in widget row r + 1.
  GridLimits->SetRowCount(static_cast<int>(rows.size()) + 1);
  for (size_t r = 0; r < rows.size(); ++r)
    for (int c = 0; c < 7; ++c) GridLimits->SetCell(c, static_cast<int>(r) + 1, rows[r].Cells[static_cast<size_t>(c)]);
  for (int r = 1; r <= 3; ++r) GridParameters->SetCell(1, r, StabLimits.ParameterGrid[static_cast<size_t>(r)]);
  // The caption names the limits file and changes when another one is loaded or saved.
  setWindowTitle(ui::Q(StabLimits.Caption));
  filling_ = false;
}

// Moves text only; nothing is checked until ApplyLimitsGrid. Columns 2 to 5 are taken, since
// column 6 is computed from them and an edit there is overwritten at the next fill.
void TStabLimDlg::TakeGrids() {
  auto& rows = StabLimits.LimitsGrid;
  // Bounded by both row counts, so a model with more rows than the widget does not read past the
  // widget's end.
  for (size_t r = 0; r < rows.size() && static_cast<int>(r) + 1 < GridLimits->RowCount(); ++r)
    for (int c = 2; c <= 5; ++c) rows[r].Cells[static_cast<size_t>(c)] = GridLimits->Cell(c, static_cast<int>(r) + 1);
  for (int r = 1; r <= 3; ++r) StabLimits.ParameterGrid[static_cast<size_t>(r)] = GridParameters->Cell(1, r);
}

void TStabLimDlg::ButtonApplyClick() {
  TakeGrids();
  ApplyLimitsGrid();
  // Shows the outcome of the parsing: a LimAbs typed as 0 is refused, and the earlier value
  // reappears.
  FillLimitsGrid();
  ShowGrids();
  ButtonApply->setEnabled(false);
}

// Changes the sets in memory but writes no file. No refill is needed because the next show does
// it.
void TStabLimDlg::ButtonOKClick() {
  TakeGrids();
  ApplyLimitsGrid();
  close();
}

void TStabLimDlg::ButtonSaveClick() {
  const int answer = morvelan::GetPrompter().MessageDlg(
      morvelan::FormatText("Save Ini File: %s", CurrentStabLimFile()), morvelan::mtConfirmation, morvelan::mbYesNo);
  // Any answer but Yes leaves the typed cells, the sets and the file as they were.
  if (answer != morvelan::mrYes) return;
  TakeGrids();
  // Needs no ApplyLimitsGrid before it, as SaveStabLimits begins with that call. TakeGrids must
  // come first, or the old texts would be saved.
  StoreStabLimits();
  FillLimitsGrid();
  ShowGrids();
}

void TStabLimDlg::ButtonSaveAsClick() {
  morvelan::FileDialogResult result;
  if (!morvelan::GetPrompter().SaveFileDialog(IniFileRequest(true), result) || result.files.empty()) return;
  // Set before storing because StoreStabLimits asks CurrentStabLimFile for its target.
  StabLimits.StabLimFile = result.files.front();
  TakeGrids();
  StoreStabLimits();
  FillLimitsGrid();
  ShowGrids();
}

void TStabLimDlg::ButtonOpenClick() {
  morvelan::FileDialogResult result;
  if (!morvelan::GetPrompter().OpenFileDialog(IniFileRequest(false), result) || result.files.empty()) return;
  // ReloadStabLimits finds the chosen file through this name.
  StabLimits.StabLimFile = result.files.front();
  // Cell edits not yet applied are dropped: the file's values are shown.
  ReloadStabLimits();
  FillLimitsGrid();
  ShowGrids();
}

}  // namespace crandel
