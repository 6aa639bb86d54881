// "Change Intensity in Zoom": the intensities inside the visible range set
// to their end points' mean, a line between them or a constant.
#pragma once
#include <array>

#include "suite/ui/forms.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace morvelan::tarvello::forms {

class TChangeIntDlg : public ui::TForm {
public:
  explicit TChangeIntDlg(QWidget* parent = nullptr);
  QButtonGroup* RadioGroup1;
  std::array<QRadioButton*, 3> MethodButtons{};
  QCheckBox* CheckBoxAll;
  QLineEdit* Edit1;
  QPushButton *OKBtn, *CancelBtn;
  // Shown modally for the slot; on OK the intensities inside the zoom change.
  void Ukaz(int slot);
};
TChangeIntDlg& ChangeIntDlg();

}  // namespace morvelan::tarvello::forms
