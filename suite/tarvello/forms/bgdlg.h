// The "BackGround" window (not modal, on top): the polynomial background of
// a diffractogram, with its fields, the iteration labels and the buttons
// that keep, delete or subtract the result.
#pragma once
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace morvelan::tarvello::forms {

class TBgDlg : public ui::TForm {
public:
  explicit TBgDlg(QWidget* parent = nullptr);
  ui::TSpinEdit *SpinEditNB, *SpinEditCycles;
  QLineEdit *EditThreshold, *EditLimit;
  QLabel *LabelDet, *LabelIter, *LabelTime, *LabelNoise, *LabelCount;
  QPushButton *CalcBtn, *AcceptBtn, *DeleteBtn, *SubtractBtn, *CancelBtn;
  // Takes the focused diffractogram, sets the fields and shows the window,
  // which runs "Calc". False when no diffractogram is focused.
  bool Proved();
  void SpinMinMax();
  void Knofliky();
  void CalcClick();
  void AcceptClick();
  void DeleteClick();
  void SubtractClick();
  void CancelClick();

private:
  void StoreFields();
};

TBgDlg& BgDlg();
void DestroyBgDlg();

}  // namespace morvelan::tarvello::forms
