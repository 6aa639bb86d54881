// The "Spikes" dialog: the focused diffractogram compared with a chosen
// second measurement at a sensitivity.
#pragma once
#include <array>
#include <vector>

#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace morvelan::tarvello::forms {

class TSpikesDlg : public ui::TForm {
public:
  explicit TSpikesDlg(QWidget* parent = nullptr);
  QLabel* LabelName;
  QComboBox* ComboBox1;
  QButtonGroup* RadioGroupMethod;
  std::array<QRadioButton*, 1> MethodButtons{};
  ui::TSpinEdit* SpinEditSensitivity;
  QPushButton *OKBtn, *CancelBtn;
  // The command: nothing without a second candidate or with 50 references.
  void Spikes();
  std::vector<int> Candidates;
};

TSpikesDlg& SpikesDlg();
void DestroySpikesDlg();

}  // namespace morvelan::tarvello::forms
