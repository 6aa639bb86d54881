// The alias dialog "Aliases": the sorted, multi-select list of the card
// aliases ("alias", a tab, the card text), "OK" and "Cancel"; a double click
// in the list closes it with OK.
#pragma once
#include <string>
#include <vector>

#include "suite/ui/forms.h"

class QListWidget;
class QPushButton;

namespace morvelan::tarvello::forms {

class TAliasDlg : public ui::TForm {
public:
  // `fontRatio` 0: the program's (its screen scale).
  explicit TAliasDlg(QWidget* parent = nullptr, double fontRatio = 0);
  QListWidget* ListBoxAlias;
  QPushButton *OKBtn, *CancelBtn;
  // Fills the list from the alias list and shows the dialog modally; the
  // selected lines in list order on OK, none otherwise.
  std::vector<std::string> Proved();
};

TAliasDlg& AliasDlg();
void DestroyAliasDlg();

}  // namespace morvelan::tarvello::forms
