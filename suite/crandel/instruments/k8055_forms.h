// The board form (TFormK8055, caption "K8055 USB Experiment Interface
// Board") and the refrigerator dialog (TRefrDlg, caption " Cooling  "): Qt
// views of the board and refrigerator state, their controls calling the
// driver. Timer1 (100 ms) and Timer2 (50 ms, the output test) are suite
// timers, so they fire only where window messages are processed.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <array>

#include "suite/common/suite_timers.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

namespace crandel {

class TFormK8055 : public ui::TForm {
  Q_OBJECT
 public:
  explicit TFormK8055(QWidget* parent = nullptr);

  QPushButton *Button3, *Button4, *Button6, *Button5, *Button7, *Button8, *SpeedButton1, *SpeedButton2;
  QCheckBox *SK5, *SK6;
  QLabel* Label12;
  std::array<QCheckBox*, 9> Outputs{};  // CheckBox6..CheckBox13, outputs 1..8
  std::array<QCheckBox*, 6> Inputs{};   // CheckBox1..CheckBox5
  std::array<QSlider*, 3> TrackBars{};  // 1, 2
  std::array<QLabel*, 3> AnalogLabels{}, SliderLabels{};
  QLineEdit *Edit1, *Edit2;
  QPushButton *Button2, *Button1;  // "Reset" of counter 1, 2
  // RadioGroup1, RadioGroup2: "0ms", "2ms", "10ms", "1000ms" of counter 1, 2.
  std::array<std::array<QRadioButton*, 4>, 3> Debounce{};
  // " Test Digital".
  ui::TSpinEdit *SpinEdit1, *SpinEdit2;
  QPushButton *Button9, *Button13, *Button10, *Button11, *Button12;
  QLabel* Label1;
  morvelan::TTimer Timer1, Timer2;

  // Shows the board state (boxes, sliders, labels) without writing to the board.
  void Refresh();

 private:
  bool refreshing_ = false;
};

class TRefrDlg : public ui::TForm {
  Q_OBJECT
 public:
  explicit TRefrDlg(QWidget* parent = nullptr);
  QPushButton *Button4, *Button5, *Button1, *CancelBtn;
  QCheckBox* CheckBox1;
  QLabel *LabelMode, *Label3, *Label4, *LabelCoolMag;
  void Refresh();
};

}  // namespace crandel
