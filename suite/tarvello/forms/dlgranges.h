// The "Ranges" window over the ranges list: five columns (file name,
// "2t,low", "2t,high", "Area", "2t,grav"), always one empty last row, and
// the buttons OK, Zoom, Areas (with the end-point count), Save, Open, Add,
// Del and Replace.
#pragma once
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

class QToolBar;

namespace morvelan::tarvello::forms {

class TDlgRanges : public ui::TForm {
  Q_OBJECT
public:
  explicit TDlgRanges(QWidget* parent = nullptr);
  ui::TStringGrid* RangesStringGrid1;
  ui::TSpinEdit* SpinEdit1;  // end points averaged for the background, 0..15
  QToolBar* ToolBar1;
  // Shown / hidden: tool button "R" and the menu caption follow, the flag too.
  void Ukaz();
  void Skov1();
  void NastavGridy();
  // The list into the grid (the caption too).
  void Refresh();
  // The current data row, 0 when the grid's row is no data row.
  int CurrentRange() const;
  void ZoomClick();
  void AreasClick();
  void SaveClick();
  void OpenClick();
  void AddClick();
  void DelClick();
  void ReplaceClick();
};

TDlgRanges& DlgRanges();
void DestroyDlgRanges();

}  // namespace morvelan::tarvello::forms
