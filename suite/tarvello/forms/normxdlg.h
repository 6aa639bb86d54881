// The "Norm Diff. Intensity" dialog: normalisation to the focused
// diffractogram, the intensity scale reset and the minimum set to one,
// each group with its own OK.
#pragma once
#include <array>

#include "suite/ui/forms.h"

class QButtonGroup;
class QCheckBox;
class QPushButton;
class QRadioButton;

namespace morvelan::tarvello::forms {

class TNormXDlg : public ui::TForm {
public:
  explicit TNormXDlg(QWidget* parent = nullptr);
  QButtonGroup *RadioGroupMinMax, *RadioGroupNormTo, *RadioGroupIntensity;
  std::array<QRadioButton*, 2> MinMaxButtons{}, NormToButtons{};
  std::array<QRadioButton*, 3> IntensityButtons{};
  QCheckBox *CheckBoxResetAll, *CheckBoxMinAll;
  QPushButton *OKNormBtn, *OKResetBtn, *OKMinBtn, *CancelBtn;
  // Caption with the focused name, shown modally; the modal result.
  int Proved();
  void NormClick();
  void ResetClick();
  void MinOneClick();
};

TNormXDlg& NormXDlg();
void DestroyNormXDlg();

}  // namespace morvelan::tarvello::forms
