// The "Remove K" dialog: K-alpha-2, W L-alpha, K-beta and an impurity line
// chosen with their wavelengths and reciprocal intensity ratios.
#pragma once
#include "suite/ui/forms.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace morvelan::tarvello::forms {

class TRemoveKDlg : public ui::TForm {
public:
  explicit TRemoveKDlg(QWidget* parent = nullptr);
  QCheckBox *CheckAlpha2, *CheckWLalpha, *CheckKbeta, *CheckLambda;
  QLineEdit *EditLambdaAlpha2, *EditLambdaWLalpha, *EditLambdaKbeta, *EditLambda;
  QLineEdit *EditRatioAlpha2, *EditRatioWLalpha, *EditRatioKbeta, *EditRatioLambda;
  QPushButton *OKBtn, *CancelBtn;
  int Slot = -1;
  // Fills the dialog for the focused diffractogram (when shown).
  void Fill();
  // OK only while a line is checked.
  void OKbtnEnabl();
  void OKClick();
  static void SetEditReadOnly(QLineEdit* edit, bool readOnly);
};

TRemoveKDlg& RemoveKDlg();
void DestroyRemoveKDlg();

}  // namespace morvelan::tarvello::forms
