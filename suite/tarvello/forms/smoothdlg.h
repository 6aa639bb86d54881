// The "Smooth" dialog: polynomial coefficients and smooth factor, the
// window's size, the coefficient memo, "Calc" for a smoothed copy and the
// hidden "Derivation".
#pragma once
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

class QLineEdit;
class QPushButton;

namespace morvelan::tarvello::forms {

class TSmoothDlg : public ui::TForm {
public:
  explicit TSmoothDlg(QWidget* parent = nullptr);
  ui::TSpinEdit *SpinEditPolynom, *SpinEditSmooth;
  QLineEdit* EditData;  // "Data: ", read only
  ui::TMemo* Memo1;
  QPushButton *CalcBtn, *CancelBtn, *DerivationBtn;
  // Refusals as collected messages; otherwise the dialog for the slot.
  void Proved(int slot);
  // p, s and m from the spin edits (invalid texts give 5 and 2); "Data: ".
  void CalcNdat(int& p, int& s, int& m);
  void CalcSavGolKoef();
  void CalcClick();
};

TSmoothDlg& SmoothDlg();
void DestroySmoothDlg();

}  // namespace morvelan::tarvello::forms
