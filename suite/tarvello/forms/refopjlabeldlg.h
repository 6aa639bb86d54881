// "Labels for OPJ": a new reference of the focused one's labelled lines,
// crowded labels spread apart for plotting.
#pragma once
#include "suite/ui/forms.h"

class QLineEdit;
class QPushButton;

namespace morvelan::tarvello::forms {

class TRefOpjLabelDlg : public ui::TForm {
public:
  explicit TRefOpjLabelDlg(QWidget* parent = nullptr);
  QLineEdit *EditWidth, *EditIntShift, *EditThetaShift;
  QPushButton *OKBtn, *CancelBtn;
  void Proved();
};
TRefOpjLabelDlg& RefOpjLabelDlg();

}  // namespace morvelan::tarvello::forms
