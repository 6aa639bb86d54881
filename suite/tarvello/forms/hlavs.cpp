// The list-of-files window (hlavs.h).
#include "suite/tarvello/forms/hlavs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>

#include <cmath>

#include "suite/tarvello/fitresults.h"
#include "suite/tarvello/forms/dialog_parts.h"
#include "suite/tarvello/forms/fitdlg1.h"
#include "suite/tarvello/forms/poctydlg1.h"
#include "suite/tarvello/forms/styledlg.h"
#include "suite/tarvello/forms/subsxrddlg.h"
#include "suite/tarvello/forms/tarvelloopt.h"
#include "suite/tarvello/settings.h"
#include "suite/tarvello/statustexts.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/ui/qt_text.h"
#include "suite/ui/widgets.h"

namespace morvelan::tarvello::forms {

THlavsDlg& HlavsDlg() { return SharedDialog<THlavsDlg>::Get(); }
void DestroyHlavsDlg() { SharedDialog<THlavsDlg>::Destroy(); }

namespace {

ui::TStringGrid* MakeGrid(QWidget* parent, const char* name) {
  auto* g = new ui::TStringGrid(parent, name);
  g->SetFixedCols(2);
  g->SetFixedRows(1);
  g->SetDefaultRowHeight(16);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::ContiguousSelection);
  return g;
}

QListWidget* MakeList(QWidget* parent, const char* name) {
  auto* l = new QListWidget(parent);
  l->setObjectName(name);
  QFont f("Courier New");
  f.setPixelSize(13);
  l->setFont(f);
  l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  return l;
}

void SetColumns(ui::TStringGrid* g, const std::vector<HlavsColumn>& cols) {
  g->SetColCount(static_cast<int>(cols.size()));
  for (int c = 0; c < static_cast<int>(cols.size()); ++c) {
    g->SetCell(c, 0, cols[static_cast<size_t>(c)].Heading);
    g->SetColWidth(c, cols[static_cast<size_t>(c)].Width);
  }
}


// The main window's "Show List of files" items and its "H" button.
void ShowListCaptions(bool shown) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    for (QAction* a : w->findChildren<QAction*>("ToolsShowListoffiles"))
      a->setText(shown ? "Hide List of files" : "Show List of files");
    for (QAction* a : w->findChildren<QAction*>("ButtonToolsShowListoffiles"))
      if (a->isCheckable()) a->setChecked(shown);
  }
  Call(Tarvello.Ops.ToolButtonDown, std::string("H"), shown);
}

// The widest name of the slots, in pixels, plus 10.
template <class Headers>
int NameColumnWidth(const std::vector<int>& used, const Headers& headers) {
  int w = 0;
  for (int s : used) w = std::max(w, ui::TextWidthPx(headers[s].Name));
  return w + 10;
}

}  // namespace

THlavsDlg::THlavsDlg(QWidget* parent) : ui::TForm(parent, "HlavsDlg") {
  SetCaption("List of Files");
  SetStayOnTop(true);
  const double scale = std::max(1.0, Tarvello.Startup.ScreenScale);
  resize(550, 400);
  setMinimumSize(static_cast<int>(std::lround(295 * scale)), static_cast<int>(std::lround(180 * scale)));

  QMenuBar* bar = MenuBar();
  QMenu* both = bar->addMenu("Dif/Ref");
  both->setObjectName("MenuDifRef");
  MenuDif = bar->addMenu("Dif");
  MenuDif->setObjectName("MenuDif");
  MenuRef = bar->addMenu("Ref");
  MenuRef->setObjectName("MenuRef");
  QMenu* select = bar->addMenu("Select Dif");
  select->setObjectName("MenuSelectDif");
  RefreshAction = bar->addAction("Refresh!");
  RefreshAction->setObjectName("RefreshAction");
  RefreshAction->setVisible(false);

  auto item = [this](QMenu* m, const char* name, const char* caption, std::function<void()> f) {
    QAction* a = m->addAction(caption);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, [f] { f(); });
    return a;
  };
  item(both, "ItemClose", "Close", [this] { Run(HlavsCloseFile); });
  item(both, "ItemSaveAs", "Save As", [this] { Run([](const HlavsSelection& s) { HlavsSaveFile(s, false); }); });
  item(both, "ItemBasicMath", "Basic Math", [this] { Run(HlavsPocty); });
  item(both, "ItemStyle", "Style", [this] { Run(HlavsStyle); });
  item(both, "ItemSetFocus", "Set Focus", [this] { Run(HlavsSetFocus); });
  QMenu* leg = both->addMenu("Show Legend");
  item(leg, "ItemLegShow", "Show", [this] { Run([](const HlavsSelection& s) { ShowLeg(s, 1); }); });
  item(leg, "ItemLegHide", "Hide", [this] { Run([](const HlavsSelection& s) { ShowLeg(s, 0); }); });
  item(leg, "ItemLegReset", "Reset", [this] { Run([](const HlavsSelection& s) { ShowLeg(s, 2); }); });
  item(MenuDif, "ItemSaveZoomAs", "Save Zoom As", [this] { Run([](const HlavsSelection& s) { HlavsSaveFile(s, true); }); });
  item(MenuDif, "ItemFillStep", "Fill Step", [this] { Run(HlavsFillStep); });
  item(MenuDif, "ItemFit", "Fit", [this] { Run(HlavsFitAllD); });
  QMenu* group = MenuDif->addMenu("Group with Focused Diff.");
  group->menuAction()->setVisible(false);
  item(group, "ItemDifGroupSet", "Set", [this] { Run([](const HlavsSelection& s) { HlavsXrdGroup(s, true); }); });
  item(group, "ItemDifGroupReset", "Reset", [this] { Run([](const HlavsSelection& s) { HlavsXrdGroup(s, false); }); });
  item(MenuDif, "ItemLinearCombination", "Linear combination", [this] { Run(HlavsLinearCombination); });
  item(MenuRef, "ItemNorm", "Norm to Diffractogram", [this] { Run(HlavsPntNorm); });
  item(MenuRef, "ItemToMax", "To Diffractogram max.", [this] { Run(HlavsPntToMax); });
  QMenu* rgroup = MenuRef->addMenu("Group with Focused Diff.");
  item(rgroup, "ItemRefGroupSet", "Set", [this] { Run([](const HlavsSelection& s) { HlavsPntGroup(s, true); }); });
  item(rgroup, "ItemRefGroupReset", "Reset", [this] { Run([](const HlavsSelection& s) { HlavsPntGroup(s, false); }); });
  item(MenuRef, "ItemClone", "Clone", [this] { Run(HlavsPntClone); });
  item(select, "ItemSelectMeasured", "Select Measured", [this] { SelectDif(SelectDif::Measured); });
  item(select, "ItemSelectObserved", "Select Observed", [this] { SelectDif(SelectDif::Observed); });
  item(select, "ItemSelectCalculated", "Select Calculated", [this] { SelectDif(SelectDif::Calculated); });
  item(select, "ItemSelectInvert", "Invert", [this] { SelectDif(SelectDif::Invert); });
  item(select, "ItemSelectReset", "Reset", [this] { SelectDif(SelectDif::Reset); });
  connect(RefreshAction, &QAction::triggered, this, [] {
    SetAllSlotsSelected(true);
    tarvello::NastrkejMaky();
  });

  auto* tools = new QHBoxLayout;
  CloseBtn = NamedButton(this, tools, "CloseBtn", " Close ");
  SaveBtn = NamedButton(this, tools, "SaveBtn", " Save ");
  FocusBtn = NamedButton(this, tools, "FocusBtn", "Focus");
  LRBtn = NamedButton(this, tools, "LRBtn", " LR");
  UDBtn = NamedButton(this, tools, "UDBtn", " UD");
  FormatBox = new QComboBox(this);
  FormatBox->setObjectName("FormatBox");
  tools->addWidget(FormatBox);
  CancelBtn = NamedButton(this, tools, "CancelBtn", "Cancel");
  tools->addStretch();
  Layout()->addLayout(tools);
  connect(CloseBtn, &QPushButton::clicked, this, [this] { Run(HlavsCloseFile); });
  connect(SaveBtn, &QPushButton::clicked, this,
          [this] { Run([](const HlavsSelection& s) { HlavsSaveFile(s, false); }); });
  connect(FocusBtn, &QPushButton::clicked, this, [this] { Run(HlavsSetFocus); });
  connect(LRBtn, &QPushButton::clicked, this, [this] { ToggleLR(); });
  connect(UDBtn, &QPushButton::clicked, this, [this] { ToggleUD(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
  connect(FormatBox, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    if (Hlavs.FormatKind >= 0) Hlavs.FormatEntry[Hlavs.FormatKind] = i;
  });

  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  GridXrd = MakeGrid(PageControl, "GridXrd");
  GridPnt = MakeGrid(PageControl, "GridPnt");
  GridXrd2 = MakeGrid(PageControl, "GridXrd2");
  ListXrd = MakeList(PageControl, "ListXrd");
  ListPnt = MakeList(PageControl, "ListPnt");
  PageControl->addTab(GridXrd, "Dif1");
  PageControl->addTab(GridPnt, "Ref1");
  PageControl->addTab(GridXrd2, "Dif2");
  PageControl->addTab(ListXrd, "Dif");
  PageControl->addTab(ListPnt, "Ref");
  Layout()->addWidget(PageControl);
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int p) { PageChanged(p); });

  NastavGridy();
  if (Tarvello.Startup.ScreenScale > 1)
    for (ui::TStringGrid* g : {GridXrd, GridPnt, GridXrd2}) ui::GridScale(g, 1, Tarvello.Startup.ScreenScale);
  Hlavs.FormatEntry[0] = Hlavs.FormatEntry[1] = 0;
  Hlavs.FormatKind = -1;
  PageChanged(0);

  OnFirstPaint = [this] {
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
      move(main->x() + main->width() - width() - 8, y());
    RefreshAction->setVisible(Tarvello.Settings.HlavsRefresh);
  };
  OnCloseQuery = [this](bool& canClose) {
    canClose = true;
    Skov1();
  };
}

void THlavsDlg::NastavGridy() {
  SetColumns(GridXrd, XrdGridColumns());
  SetColumns(GridXrd2, XrdDetailColumns());
  SetColumns(GridPnt, PntGridColumns());
  Hlavs.Shown = false;
}

void THlavsDlg::Ukaz() {
  show();
  Hlavs.Shown = true;
  ShowListCaptions(true);
  tarvello::NastrkejMaky();
}

void THlavsDlg::Skov1() {
  Hlavs.Shown = false;
  ShowListCaptions(false);
}

void THlavsDlg::NastrkejMaky() {
  const std::vector<int>& xs = Hlavs.XrdRowSlot;
  const std::vector<int>& ps = Hlavs.PntRowSlot;
  GridPnt->BeginUpdate();
  GridPnt->SetColWidth(1, NameColumnWidth(ps, Tarvello.Slots.PntSlots));
  if (ps.empty()) {
    GridPnt->SetRowCount(2);
    for (int c = 0; c < GridPnt->ColCount(); ++c) GridPnt->SetCell(c, 1, c == 0 ? "1" : "");
  } else {
    GridPnt->SetRowCount(static_cast<int>(ps.size()) + 1);
    for (size_t r = 0; r < ps.size(); ++r)
      GridPnt->SetRowTexts(static_cast<int>(r + 1), PntGridRow(static_cast<int>(r + 1), ps[r]));
  }
  GridPnt->EndUpdate();
  for (ui::TStringGrid* g : {GridXrd, GridXrd2}) {
    g->BeginUpdate();
    g->SetRowCount(std::max(static_cast<int>(xs.size()) + 1, 2));
    g->SetColWidth(1, NameColumnWidth(xs, Tarvello.Slots.XrdSlots));
    for (size_t r = 0; r < xs.size(); ++r) {
      const int row = static_cast<int>(r + 1);
      g->SetRowTexts(row, g == GridXrd ? XrdGridRow(row, xs[r]) : XrdDetailRow(row, xs[r]));
    }
    g->EndUpdate();
  }
  NastrkejMakyRef();
  NastrkejMakyDif();
}

void THlavsDlg::NastrkejMakyDif() {
  SetAllSlotsSelected(true);
  const int index = ListXrd->currentRow();
  ListXrd->clear();
  for (int s : ListUsedXrd()) ListXrd->addItem(ui::Q(HlavXrd(s)));
  if (index < ListXrd->count()) ListXrd->setCurrentRow(index, QItemSelectionModel::NoUpdate);
}

void THlavsDlg::NastrkejMakyRef() {
  SetAllSlotsSelected(true);
  const int index = ListPnt->currentRow();
  ListPnt->clear();
  for (int r : ListUsedPnt()) ListPnt->addItem(ui::Q(HlavPnt(r)));
  if (index < ListPnt->count()) ListPnt->setCurrentRow(index, QItemSelectionModel::NoUpdate);
}

HlavsSelection THlavsDlg::Selection() const {
  HlavsSelection s;
  s.Page = PageControl->currentIndex();
  if (s.Page == PageDif || s.Page == PageRef) {
    QListWidget* l = s.Page == PageDif ? ListXrd : ListPnt;
    for (int k = 0; k < l->count(); ++k) s.Items.push_back(l->item(k)->isSelected());
    s.ItemIndex = l->currentRow();
    return s;
  }
  const ui::TStringGrid* g = s.Page == PageDif1 ? GridXrd : s.Page == PageRef1 ? GridPnt : GridXrd2;
  int top = 0, bottom = 0;
  for (const QModelIndex& i : g->selectionModel()->selectedRows()) {
    top = top == 0 ? i.row() : std::min(top, i.row());
    bottom = std::max(bottom, i.row());
  }
  if (top == 0 && bottom == 0 && g->Row() >= 1) top = bottom = g->Row();
  s.Top = top;
  s.Bottom = bottom;
  s.CurrentRow = std::max(0, g->Row());
  return s;
}

void THlavsDlg::PageChanged(int page) {
  const int kind = HlavsPageKind(page);
  if (Hlavs.FormatKind >= 0) Hlavs.FormatEntry[Hlavs.FormatKind] = std::max(0, FormatBox->currentIndex());
  FormatBox->clear();
  for (const HlavsFormat& f : HlavsFormats(kind)) FormatBox->addItem(ui::Q(f.Text));
  FormatBox->setCurrentIndex(Hlavs.FormatEntry[kind]);
  ui::KeepItemsWhole(FormatBox);
  // The window never narrower than its row of buttons and format box (its
  // own minimum would let the row lie over itself).
  setMinimumWidth(std::max(minimumWidth(), layout()->totalMinimumSize().width()));
  Hlavs.FormatKind = kind;
  MenuDif->setEnabled(kind == 0);
  MenuRef->setEnabled(kind == 1);
}

void THlavsDlg::SelectDif(tarvello::SelectDif what) {
  PageControl->setCurrentIndex(PageDif);
  std::vector<bool> items;
  for (int k = 0; k < ListXrd->count(); ++k) items.push_back(ListXrd->item(k)->isSelected());
  SelectDifItems(what, items);
  for (int k = 0; k < ListXrd->count(); ++k) ListXrd->item(k)->setSelected(items[static_cast<size_t>(k)]);
}

void THlavsDlg::ToggleLR() {
  const QRect g = geometry();
  int x = g.x(), w = g.width();
  QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
  ToggleSpan(Hlavs.SavedLeft, Hlavs.SavedWidth, x, w, main ? main->geometry().x() : x, main ? main->width() : w);
  setGeometry(x, g.y(), w, g.height());
}

void THlavsDlg::ToggleUD() {
  const QRect g = geometry();
  int y = g.y(), h = g.height();
  QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
  ToggleSpan(Hlavs.SavedTop, Hlavs.SavedHeight, y, h, main ? main->geometry().y() : y, main ? main->height() : h);
  setGeometry(g.x(), y, g.width(), h);
}

void THlavsDlg::Run(const std::function<void(const HlavsSelection&)>& command, bool messages) {
  command(Selection());
  SetAllSlotsSelected(true);
  if (messages) ShowMessages();
}

void ConnectHlavsDlg() {
  Hlavs.ViewRefill = [] {
    if (SharedDialog<THlavsDlg>::Instance()) HlavsDlg().NastrkejMaky();
  };
  Hlavs.ViewSelection = [] {
    return SharedDialog<THlavsDlg>::Instance() ? HlavsDlg().Selection() : HlavsSelection{};
  };
  Hlavs.BasicMathDialog = [](int kind) {
    TPoctyDlg1& d = PoctyDlg1();
    const bool was = d.CheckBoxAll->isChecked();
    d.CheckBoxAll->setChecked(true);
    d.CheckBoxAll->setEnabled(false);
    const TSlotModel& m = Tarvello.Slots;
    if (kind == 0) d.BasicMathXrdDialog(m.FocusXrd);
    else d.BasicMathPntDialog(m.FocusPnt);
    d.CheckBoxAll->setChecked(was);
    d.CheckBoxAll->setEnabled(true);
  };
  Hlavs.StyleDialog = [](int slot) {
    if (IsXrdIndex(slot)) StyleDlg().StyleXrd(slot);
    else StyleDlg().StylePnt(slot);
  };
  Hlavs.FitAllOptions = [] { return CreateOptionDlg1().ProvedFitAll() == mrOk; };
  Hlavs.FitMacro = [](int slot) { ProvedMacro(slot, 20, FitDlg1().Port()); };
  Hlavs.AskLinearCombination = [](const std::vector<int>&, int& y2, double& k) {
    return AskLinearCombination(1, y2, k);
  };
}

}  // namespace morvelan::tarvello::forms
