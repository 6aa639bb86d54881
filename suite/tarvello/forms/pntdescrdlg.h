// The "Labels" dialog of the focused reference: label mode, intensity limit
// and its kind, the one-run filter mask, and "Apply To All".
#pragma once
#include <array>

#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace morvelan::tarvello::forms {

class TPntDescrDlg : public ui::TForm {
  Q_OBJECT
public:
  explicit TPntDescrDlg(QWidget* parent = nullptr);
  // The dialog for the focused reference; the modal result.
  int Proved();
  std::array<QRadioButton*, 9> RBMode;
  QButtonGroup* RGMode;
  ui::TSpinEdit* SpinLimit;
  std::array<QRadioButton*, 4> RBLimit;
  QButtonGroup* rgLimit;
  QLineEdit* EditMask;
  QCheckBox* CBUseMask;
  QCheckBox* CBApplyAll;
  QPushButton *OKBtn, *CancelBtn;
};

TPntDescrDlg& PntDescrDlg();
void DestroyPntDescrDlg();

}  // namespace morvelan::tarvello::forms
