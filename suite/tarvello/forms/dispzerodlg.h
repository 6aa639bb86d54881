// The correction dialog "Displacement, Zero": the displacement and zero of
// the focused diffractogram in thousandths of a degree, each applied to it
// and its group by its own "Apply".
#pragma once
#include <string>

#include "suite/ui/forms.h"

class QLabel;
class QPushButton;

namespace ui {
class TSpinEdit;
}

namespace morvelan::tarvello::forms {

class TDispZeroDlg : public ui::TForm {
public:
  explicit TDispZeroDlg(QWidget* parent = nullptr);
  ui::TSpinEdit *seDisp, *seZero;
  QLabel *lbDisp, *lbZero;
  QPushButton *btnApplDisp, *btnApplZero, *CancelBtn;
  double PendingDisp = 0, PendingZero = 0;
  void FormShow();
  void seDispChange();
  void seZeroChange();
  void btnApplDispClick();
  void btnApplZeroClick();
};
TDispZeroDlg& DispZeroDlg();

}  // namespace morvelan::tarvello::forms
