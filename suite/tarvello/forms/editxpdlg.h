// The header editor "Edit" of a diffractogram or reference.
#pragma once
#include "suite/tarvello/headeredit.h"
#include "suite/ui/forms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace morvelan::tarvello::forms {

class TEditXPDlg : public ui::TForm {
public:
  explicit TEditXPDlg(QWidget* parent = nullptr);
  QLineEdit *EditName, *EditHeader, *Edit1, *Edit2, *Edit3, *Edit4;
  QLabel* LabelKbeta;
  QComboBox* ComboBox1;
  QCheckBox* CheckBox1;
  QPushButton *OKBtn, *CancelBtn;
  // Fills the dialog from the slot and shows it modally; true on OK.
  bool Nastav(int slot);
  // Nastav, then the values written back; the slot refocused, the list
  // window refilled and the messages shown.
  void Zobraz(int slot);

private:
  void Show(const HeaderEditValues& v);
  HeaderEditValues Read() const;
};

TEditXPDlg& EditXPDlg();
void DestroyEditXPDlg();

}  // namespace morvelan::tarvello::forms
