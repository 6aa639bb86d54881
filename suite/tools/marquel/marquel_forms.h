// Marquel's main window TForm1 over the program logic (marquel.h): the
// catalogue summary, the card text, the search results, the bars of the
// lines, the anode list and the line list; the menus "&File", "Find",
// "PDF1AT" and "&Help". The forms are made in the program's order.
#pragma once
#include <string>
#include <vector>

#include "suite/ui/chart.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace marquel {

class TForm1 : public ui::TForm {
public:
  explicit TForm1(const std::vector<std::string>& args, QWidget* parent = nullptr);
  ui::TSpinEdit* SpinEdit2;
  QPushButton* btnOpenStruct;
  ui::TMemo *Memo1, *Memo2, *Memo4;
  QListWidget* ListBox1;
  ui::TChart* Chart1;
  QComboBox* ComboBoxAnoda;
  QLabel *LabelAnoda, *Label4;
  QAction *OpenStructItem;
  // The model into the widgets.
  void Refresh();
  void OpenClick();
  void CardNumberClick();
  void ElementsClick();
  void OpenStructureClick();
  void CreateClick();
  void AboutClick();

private:
  bool refreshing_ = false;
};

// The start switches' calls into the card-database builder and the windows.
struct SwitchHooks;
SwitchHooks BuilderSwitchHooks(TForm1* form);

// Creates the forms in their order (TForm1, TFindPDFDlg, TSavPdfDlg, the
// about boxes, TUnitPomDlg, TQChartuDlg) and returns the main window.
TForm1* CreateMarquelForms(const std::vector<std::string>& args);
void DestroyMarquelForms();

}  // namespace marquel
