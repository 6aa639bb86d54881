// The fit-all window (fitalldlg.h).
#include "suite/tarvello/forms/fitalldlg.h"

#include <QEvent>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "suite/tarvello/forms/dialog_parts.h"
#include "suite/tarvello/slots.h"
#include "suite/tarvello/tarvello_state.h"

namespace morvelan::tarvello::forms {

// Shows the fit-all tables of the program state as grids on tab pages. The grids are display
// copies: Refresh fills them when the window is shown and after a sort, while saving and sorting
// work on the state. The page in front is shared both ways, as a tab change stores its number and
// Refresh selects the stored one.
TFitAllDlg& FitAllDlg() { return SharedDialog<TFitAllDlg>::Get(); }
void DestroyFitAllDlg() { SharedDialog<TFitAllDlg>::Destroy(); }

TFitAllDlg::TFitAllDlg(QWidget* parent) : ui::TForm(parent, "FitAllDlg") {
  SetCaption("Show Fit All");
  SetStayOnTop(true);
  setMinimumSize(370, 200);
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName("ToolBar1");
  ui::BuildToolBar(ToolBar1, {
                                 {"ToolButtonSave", " Save table", "", "", [this] { SaveTableClick(); }},
                                 {"ToolButtonSaveAll", "Save tables All", "", "", [this] { SaveTablesAllClick(); }},
                                 {"ToolButtonSort", " Sort ", "", "", [this] { SortClick(); }},
                                 {"ToolButtonOK", "  OK  ", "", "", [this] { close(); }},
                             });
  Layout()->addWidget(ToolBar1);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  // Every tab caption whole in the bar: the window is at least as wide as
  // the captions, none scrolled out of sight or shortened.
  PageControl1->setUsesScrollButtons(false);
  PageControl1->setElideMode(Qt::ElideNone);
  for (int p = 0; p < FitAllPageCount; ++p) {
    const FitAllPage& info = FitAllPageInfo(p);
    auto* grid = new ui::TStringGrid(PageControl1, info.GridName);
    grid->SetFixedCols(2);
    grid->SetFixedRows(2);
    grid->SetColWidth(0, 16);
    grid->SetColWidth(1, 80);
    Grids[p] = grid;
    PageControl1->addTab(grid, info.Caption);
  }
  // Connected after the pages are added, because Qt emits currentChanged for the first page added
  // and that would overwrite the stored page number with 0.
  connect(PageControl1, &QTabWidget::currentChanged, this,
          [](int page) { Tarvello.FitAllTables.ShownPage = page; });
  Layout()->addWidget(PageControl1);
  // Measured once the tool bar and the notebook are both in the layout; the 370 set above remains
  // the lower limit.
  setMinimumWidth(std::max(minimumWidth(), Layout()->totalMinimumSize().width()));
  OnShow = [this] {
    Refresh();
    CenterOnScreen();
  };
}

void TFitAllDlg::Refresh() {
  for (int p = 0; p < FitAllPageCount; ++p) {
    const TGridCells& cells = Tarvello.FitAllTables.Grids[p];
    ui::TStringGrid* g = Grids[p];
    g->BeginUpdate();
    // The grid takes the table's size before its cells are written, so every cell written exists.
    g->SetColCount(cells.ColCount);
    g->SetRowCount(cells.RowCount);
    for (int c = 0; c < cells.ColCount; ++c)
      for (int r = 0; r < cells.RowCount; ++r) g->SetCell(c, r, cells.At(c, r));
    g->EndUpdate();
  }
  PageControl1->setCurrentIndex(Tarvello.FitAllTables.ShownPage);
}

void TFitAllDlg::FitNameColumns() {
  const int w = MaxXrdNameLen();
  for (ui::TStringGrid* g : Grids) g->SetColWidth(1, w);
}

void TFitAllDlg::SaveTableClick() {
  // SaveFitAllShownTable takes no argument, so the page in front has to be in the state before the
  // call.
  Tarvello.FitAllTables.ShownPage = PageControl1->currentIndex();
  SaveFitAllShownTable();
}

void TFitAllDlg::SaveTablesAllClick() { SaveFitAllTablesAll(); }

// The sort changes the tables in the state, and the grids show it only after they are copied
// again.
void TFitAllDlg::SortClick() {
  SortFitAllTables();
  Refresh();
}

// The event is still passed on, so the base class handles the activation as usual.
bool TFitAllDlg::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) FitNameColumns();
  return ui::TForm::event(e);
}

}  // namespace morvelan::tarvello::forms
