// The small dialog of the pattern operations: a diffractogram chosen in
// "y2: " and a factor typed in "k:" (the combination operations fill and
// read it), a check box they may show, OK and Cancel.
#pragma once
#include "suite/ui/forms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace morvelan::tarvello::forms {

class TSubsXrdDlg : public ui::TForm {
public:
  explicit TSubsXrdDlg(QWidget* parent = nullptr);
  QComboBox* ComboBox1;  // "y2: "
  QLineEdit* Edit1;      // "k:"
  QLabel* LabelK;
  QCheckBox* CheckBox1;  // hidden until an operation needs it
  QPushButton *OKBtn, *CancelBtn;
};

TSubsXrdDlg& SubsXrdDlg();
// The "Linear Combination" question: y2 among the other (listKind 0) or
// all (1) used diffractograms and k; false when cancelled or k unreadable.
bool AskLinearCombination(int listKind, int& slot2, double& k);
// "Linear Combination": y = focused + k y2 into a new slot.
void LinearCombinationDialog();
// "Merge": another observed diffractogram merged into the focused one.
void MergeXrdDialog();
void DestroySubsXrdDlg();

}  // namespace morvelan::tarvello::forms
