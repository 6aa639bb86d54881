// The resistivity dialog TOdporDlg ("Resistivity"): the current and window
// choices, Start (automatic point), Ohm (one step), Open / Meas / Close of
// the source by hand, Reset of the current search, and the memo.
#pragma once

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "suite/ui/forms.h"

namespace crandel {

// Reading on for a dialog command (instruments initialised first).
bool OdporBegin();
void OdporEnd();

class TOdporDlg : public ui::TForm {
  Q_OBJECT
 public:
  explicit TOdporDlg(QWidget* parent = nullptr);
  void ShowMemo();
  void btnStartClick();
  void btnOhmClick();

  QComboBox *ComboBox1, *ComboBox2;
  QPushButton *btnStart, *btnOhm, *Button4, *Button5, *Button6, *Button1, *CancelBtn;
  QPlainTextEdit* Memo1;
};

}  // namespace crandel
