// The alias dialog (aliasdlg.h).
#include "suite/tarvello/forms/aliasdlg.h"

#include <QListWidget>

#include <algorithm>
#include <cmath>

#include "suite/tarvello/forms/dialog_parts.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/tarvello/tarvelloalias.h"
#include "suite/ui/qt_text.h"

namespace morvelan::tarvello::forms {

// Lets the user pick card aliases from a modal multi-select list and hands that service to other
// code through the ShowAliasDialog hook. The constructor installs the hook, which forwards to
// Proved, so the hook lives exactly between construction and DestroyAliasDlg. Each Proved call
// refills the list from AliasList and returns the selected lines.
TAliasDlg& AliasDlg() { return SharedDialog<TAliasDlg>::Get(); }
void DestroyAliasDlg() {
  // The hook captured the dialog's this pointer, so it is emptied before the dialog is destroyed;
  // a call in between would reach a dead object.
  ShowAliasDialog = nullptr;
  SharedDialog<TAliasDlg>::Destroy();
}

TAliasDlg::TAliasDlg(QWidget* parent, double fontRatio) : ui::TForm(parent, "AliasDlg") {
  SetCaption("Aliases");
  ListBoxAlias = new QListWidget(this);
  ListBoxAlias->setObjectName("ListBoxAlias");
  ListBoxAlias->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Layout()->addWidget(ListBoxAlias);
  AddOkCancel(*this, OKBtn, CancelBtn);
  connect(ListBoxAlias, &QListWidget::itemDoubleClicked, this, [this] { SetModalResult(mrOk); });
  // Widened by the font ratio when that is above 1.
  const double ratio = fontRatio > 0 ? fontRatio : Tarvello.Startup.ScreenScale;
  // A ratio of 1.25 gives a width of 400, while 0.8 is raised to 1 and gives 320.
  resize(static_cast<int>(std::lround(320 * std::max(1.0, ratio))), 360);
  ShowAliasDialog = [this] { return Proved(); };
}

std::vector<std::string> TAliasDlg::Proved() {
  ListBoxAlias->clear();
  // The alias list is kept sorted, as the list box sorts it.
  for (const std::string& line : AliasList.Lines) ListBoxAlias->addItem(ui::Q(line));
  std::vector<std::string> chosen;
  // Closing without OK returns the same empty vector as OK with nothing selected, so callers
  // cannot tell the two apart.
  if (ShowModal() != mrOk) return chosen;
  for (int i = 0; i < ListBoxAlias->count(); ++i)
    if (ListBoxAlias->item(i)->isSelected()) chosen.push_back(ui::S(ListBoxAlias->item(i)->text()));
  return chosen;
}

}  // namespace morvelan::tarvello::forms
