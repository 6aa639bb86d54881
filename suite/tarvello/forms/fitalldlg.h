// The fit-all window "Show Fit All": the seven fit-all tables on the pages
// of a notebook, with buttons to save one table or all and to sort them.
#pragma once
#include <array>

#include "suite/tarvello/fitall.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

class QTabWidget;
class QToolBar;

namespace morvelan::tarvello::forms {

class TFitAllDlg : public ui::TForm {
  Q_OBJECT
public:
  explicit TFitAllDlg(QWidget* parent = nullptr);
  QToolBar* ToolBar1;
  QTabWidget* PageControl1;
  std::array<ui::TStringGrid*, FitAllPageCount> Grids{};
  // The tables of the program state into the grids.
  void Refresh();
  // Column 1 of every grid as wide as MaxXrdNameLen (on activation).
  void FitNameColumns();
  void SaveTableClick();
  void SaveTablesAllClick();
  void SortClick();

protected:
  bool event(QEvent* e) override;
};

TFitAllDlg& FitAllDlg();
void DestroyFitAllDlg();

}  // namespace morvelan::tarvello::forms
