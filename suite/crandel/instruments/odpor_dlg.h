// The resistivity dialog TOdporDlg ("Resistivity"): the current and window
// choices, Start (automatic point), Ohm (one step), Open / Meas / Close of
// the source by hand, Reset of the current search, and the memo.
#pragma once

#include <QComboBox>
#include <QLabel>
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
  void btnVoltClick();
  // The source's state: "Open" off, "Meas" and "Close" on, Panel1 green
  // "O" while it is open; the opposite and Panel1 white "C" when closed.
  void ShowSource(bool open);
  // btnStart, btnOhm, btnVolt enabled and Panel2 shown.
  void EnableControls(bool on);
  // The frame's left edge at screen column `stabWidth` (right of the
  // stability window), its bottom row at `resultsBottom` (the measured-data
  // window's).
  void OdporPlaceWindow(int stabWidth, int resultsBottom);

  QComboBox *ComboBox1, *ComboBox2;
  QPushButton *btnStart, *btnOhm, *btnVolt, *Button4, *Button5, *Button6, *Button1, *CancelBtn;
  QLabel *Panel1, *lbProudMer;
  QWidget* Panel2;
  QPlainTextEdit* Memo1;
};

}  // namespace crandel
