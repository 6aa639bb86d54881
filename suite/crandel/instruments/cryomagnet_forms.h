// The CS-4 dialog (TMagnetDlg, caption "CS-4", stays on top) and the TM-600
// dialog (TTM600Dlg, caption "TM-600"): connection on showing, the groups of
// the supply's field, limits, sweeps and rates, the monitor's temperatures,
// and the manual command memo of each.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

namespace crandel {

class TMagnetDlg : public ui::TForm {
  Q_OBJECT
 public:
  explicit TMagnetDlg(QWidget* parent = nullptr);
  QPushButton *Button2, *Button3, *ButtonUp, *ButtonDown, *ButtonZero, *ButtonPause, *Button1, *Button5, *btnMemo,
      *CancelBtn;
  QLineEdit *EditULIM, *EditLLIM, *EditRateFast;
  QLabel *Label2, *lbULIM, *lbLLIM, *lbSweep, *lbRates1, *lbRates2, *lbRateA;
  ui::TMemo *MemoW, *MemoR;
  void Refresh();
};

class TTM600Dlg : public ui::TForm {
  Q_OBJECT
 public:
  explicit TTM600Dlg(QWidget* parent = nullptr);
  QPushButton *Button1, *btnMemo, *CancelBtn;
  QLabel *Label1, *Label2;
  ui::TMemo *MemoW, *MemoR;
};

}  // namespace crandel
