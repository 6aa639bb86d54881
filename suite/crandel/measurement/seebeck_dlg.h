// The evaluation dialog TSeebeckDlg ("Seebeck & Thermal conductivity &
// Diffusivity"): heater current, fast reading, method, START, the status
// fields and memo of seebeck.h. The diffusivity buttons call hooks that the
// diffusivity part sets.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <functional>

#include "suite/ui/forms.h"

namespace crandel {

class TSeebeckDlg : public ui::TForm {
  Q_OBJECT
 public:
  explicit TSeebeckDlg(QWidget* parent = nullptr);
  void btnStartSeb1Click();
  void ShowStatus();  // the status fields and memo from the model

  QLineEdit *EditH, *EditFastR;
  QCheckBox* cbSebUFast;
  std::array<QRadioButton*, 3> Method{};
  QPushButton *btnStartSeb1, *CancelBtn, *btnShowFit, *btnFitStab, *btnOpen, *ButtonSave;
  std::array<QLabel*, 9> StaticText{};  // 1..8
  QPlainTextEdit* Memo2;
  std::function<void()> ShowFit, FitStab, Open, Save;  // set by the diffusivity part
};

}  // namespace crandel
