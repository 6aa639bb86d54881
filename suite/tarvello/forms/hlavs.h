// The list-of-files window "List of Files": three grids and two list boxes
// of the open diffractograms and references, a tool bar and menus whose
// commands act on the selection (the logic is in hlavs_model.h).
#pragma once
#include <array>
#include <string>

#include "suite/tarvello/hlavs_model.h"
#include "suite/ui/forms.h"

class QComboBox;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;

namespace ui {
class TStringGrid;
}

namespace morvelan::tarvello::forms {

class THlavsDlg : public ui::TForm {
public:
  explicit THlavsDlg(QWidget* parent = nullptr);
  QTabWidget* PageControl;
  ui::TStringGrid *GridXrd, *GridPnt, *GridXrd2;
  QListWidget *ListXrd, *ListPnt;
  QComboBox* FormatBox;
  QPushButton *CloseBtn, *SaveBtn, *FocusBtn, *LRBtn, *UDBtn, *CancelBtn;
  QMenu *MenuDif, *MenuRef;
  QAction* RefreshAction;
  void Ukaz();
  void Skov1();
  void NastavGridy();
  void NastrkejMaky();       // refills the widgets from the row maps
  void NastrkejMakyDif();
  void NastrkejMakyRef();
  HlavsSelection Selection() const;  // the active page's selection
  void PageChanged(int page);
  void SelectDif(SelectDif what);
  void ToggleLR();
  void ToggleUD();
  // Runs one command of the window and shows the collected messages.
  void Run(const std::function<void(const HlavsSelection&)>& command, bool messages = true);
};

THlavsDlg& HlavsDlg();
void DestroyHlavsDlg();
// Fills the window's entries of the program (refill view, selection and dialogs).
void ConnectHlavsDlg();

}  // namespace morvelan::tarvello::forms
