// The "Manual Zoom" dialog: the four limits of the chart typed in, the
// logarithmic intensity scale and the kept intensity minimum.
#pragma once
#include "suite/ui/forms.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace morvelan::tarvello::forms {

class TManZoomDlg : public ui::TForm {
public:
  explicit TManZoomDlg(QWidget* parent = nullptr);
  // Fills the edits from the current zoom.
  void ManZoomInic();
  // Applies the edits (nothing when one does not parse).
  void ManZoomProved();
  // Shows the dialog and applies it on OK; the modal result.
  int ManZoom1();
  QLineEdit *Edit1, *Edit2, *Edit3, *Edit4;
  QCheckBox *CheckBox1, *CheckBoxImin0;
  QPushButton *OKBtn, *CancelBtn;
};

TManZoomDlg& ManZoomDlg();
void DestroyManZoomDlg();

}  // namespace morvelan::tarvello::forms
