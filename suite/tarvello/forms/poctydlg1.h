// The "Basic Math" dialog: the four numbers "+", "-", "*", "/", the order
// of the two steps and "Aplly To All"; Apply repeats the dialog.
#pragma once
#include <array>

#include "suite/ui/forms.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace morvelan::tarvello::forms {

class TPoctyDlg1 : public ui::TForm {
public:
  explicit TPoctyDlg1(QWidget* parent = nullptr);
  QLineEdit *EditPlus, *EditMinus, *EditTimes, *EditDivide;
  QCheckBox* CheckBoxAll;  // "Aplly To All"
  QButtonGroup* RadioGroupFirst;
  std::array<QRadioButton*, 2> FirstButtons{};
  QPushButton *OKBtn, *ApplyBtn, *CancelBtn;
  // Caption, emptied edits, the remembered order, OK enabled.
  void PoctyInic(int slot);
  // The Basic Math commands of a diffractogram and of a reference: the
  // dialog shown again as long as Apply is pressed.
  void BasicMathXrdDialog(int slot);
  void BasicMathPntDialog(int r);

private:
  void Run(int slot, bool reference);
};

TPoctyDlg1& PoctyDlg1();
void DestroyPoctyDlg1();

}  // namespace morvelan::tarvello::forms
