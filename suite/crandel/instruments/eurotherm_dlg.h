// The Eurotherm dialog (TEthermDlg, caption "Eurotherm", stays on top): the
// role labels, the manual register lines, the frame traces while it is
// visible, and the register scan with "STOP".
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

namespace crandel {

class TEthermDlg : public ui::TForm {
  Q_OBJECT
 public:
  explicit TEthermDlg(QWidget* parent = nullptr);
  QLabel *lbETP_Process_Variable, *lbETP_Target_Setpoint, *lbETP_Working_Setpoint, *lbETP_Setpoint_Rate_Limit,
      *lbETP_confUnit, *lbETP_confDec, *lbETP_confTermajz, *Label1;
  ui::TMemo *MemoW, *MemoR, *MemoCommW, *MemoCommR;
  QLineEdit *Edit1, *Edit2, *Edit3;
  QPushButton *btnMemo, *Button1, *Button2, *Button3, *CancelBtn;
  // The readings' group, titled " Eurotherm %s " with the model once the
  // connection has identified it (the caption then reads "Eurotherm %s").
  QGroupBox* GroupEuro;
  bool StopRequested = false;
  std::vector<std::string> ScanFound, ScanMatches;  // the general text window's two boxes
  void Refresh();
  void ShowModel();

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
};

}  // namespace crandel
