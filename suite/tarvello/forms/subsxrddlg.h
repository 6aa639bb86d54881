// The small dialog of the pattern operations: a diffractogram chosen in
// "y2: " and a factor typed in "k:" (the combination operations fill and
// read it), a check box they may show, OK and Cancel.
#pragma once
#include "suite/ui/forms.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace morvelan::tarvello::forms {

class TSubsXrdDlg : public ui::TForm {
public:
  explicit TSubsXrdDlg(QWidget* parent = nullptr);
  QComboBox* ComboBox1;  // "y2: "
  QLineEdit* Edit1;      // "k:"
  QCheckBox* CheckBox1;  // hidden until an operation needs it
  QPushButton *OKBtn, *CancelBtn;
};

TSubsXrdDlg& SubsXrdDlg();
void DestroySubsXrdDlg();

}  // namespace morvelan::tarvello::forms
