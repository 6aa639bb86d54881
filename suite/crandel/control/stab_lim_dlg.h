// The stability-limits dialog (TStabLimDlg, caption "Stability limits"):
// the limits grid (one row per flagged channel and stability set), the
// parameter grid, the three rule labels, and Open, Save, Save As, Apply, OK
// and Cancel over the stability sets of stab_limits.h. Shown without being
// modal; it stays on top.
#pragma once

#include <QLabel>
#include <QPushButton>

#include "suite/crandel/control/stab_limits.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

namespace crandel {

class TStabLimDlg : public ui::TForm {
  Q_OBJECT
 public:
  explicit TStabLimDlg(QWidget* parent = nullptr);

  ui::TStringGrid *GridLimits, *GridParameters;
  QLabel *LabelRule1, *LabelRule2, *LabelRule3;
  QPushButton *ButtonOpen, *ButtonSave, *ButtonSaveAs, *ButtonApply, *ButtonOK, *ButtonCancel;

  void SetupLimitsGrids();
  // The model's grids into the widgets and back.
  void ShowGrids();
  void TakeGrids();
  void ButtonApplyClick();
  void ButtonOKClick();
  void ButtonSaveClick();
  void ButtonSaveAsClick();
  void ButtonOpenClick();

 private:
  bool filling_ = false;
};

}  // namespace crandel
