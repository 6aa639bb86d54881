// The search-match results window "PDF List" over the results logic
// (seaunit.h): the seven-column grid, "Accept", "Open Struct.", "Cancel",
// and the match group ("Shift 2th" with its shift box, "Profile FWHM" with
// its width, "Match", "Hide", "Save", "Open", "bg"). Not modal, on top.
#pragma once
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace morvelan::tarvello::forms {

class TSeaDlg : public ui::TForm {
public:
  explicit TSeaDlg(QWidget* parent = nullptr);
  ui::TStringGrid* StringGrid1;
  QPushButton *AcceptBtn, *OpenStructBtn, *CancelBtn, *MatchBtn, *SaveBtn, *OpenBtn, *BgBtn;
  QCheckBox *CheckBoxShift, *CheckBoxProfile, *CheckBoxHide;
  QComboBox* ComboBoxShift;
  QLineEdit* EditWidth;
  // The model into the widgets (grid, caption, button states).
  void Refresh();
  // The match group's widgets into the model.
  void ToModel();
  void Ukaz();

private:
  bool refreshing_ = false;
};

TSeaDlg& SeaDlg();
void DestroySeaDlg();

}  // namespace morvelan::tarvello::forms
