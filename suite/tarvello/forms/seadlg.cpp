// The search-match results window (seadlg.h).
#include "suite/tarvello/forms/seadlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

#include "suite/common/pascal_format.h"
#include "suite/tarvello/forms/dialog_parts.h"
#include "suite/tarvello/seaunit.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/ui/chart.h"
#include "suite/ui/qt_text.h"

namespace morvelan::tarvello::forms {

namespace {
// Presents the search-match list and its controls as a view of the shared SeaWindow state. A
// button copies the inputs into SeaWindow with ToModel, runs a free function that works on that
// state, and calls Refresh to redraw the form from it. Code outside the form reaches it through
// SeaHooks, whose functions the constructor installs and DestroySeaDlg clears. Refresh also
// adjusts the chart, legend and reference status bar found in the top-level windows.
QPushButton* Button(QWidget* parent, const char* name, const char* text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  return b;
}
}  // namespace

TSeaDlg& SeaDlg() { return SharedDialog<TSeaDlg>::Get(); }
void DestroySeaDlg() {
  // The hooks hold a pointer to the form, so they are emptied before it is destroyed; a later call
  // through them would otherwise use a dead object.
  SeaHooks = SeaHooksType();
  SharedDialog<TSeaDlg>::Destroy();
}

TSeaDlg::TSeaDlg(QWidget* parent) : ui::TForm(parent, "SeaDlg") {
  SetCaption("PDF List");
  SetStayOnTop(true);
  StringGrid1 = new ui::TStringGrid(this, "StringGrid1");
  StringGrid1->SetColCount(SeaColumns);
  StringGrid1->SetFixedCols(0);
  StringGrid1->SetFixedRows(1);
  StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  // One entry per column, doubled below, so 20 becomes 40 and 120 becomes 240. If SeaColumns grew
  // without a new entry here, the extra column would get width 0.
  const int widths[SeaColumns] = {20, 48, 16, 16, 32, 32, 120};
  for (int c = 0; c < SeaColumns; ++c) StringGrid1->SetColWidth(c, widths[c] * 2);
  Layout()->addWidget(StringGrid1);
  auto* buttons = new QHBoxLayout;
  AcceptBtn = Button(this, "AcceptBtn", "Accept");
  AcceptBtn->setDefault(true);
  OpenStructBtn = Button(this, "OpenStructBtn", "Open Struct.");
  CancelBtn = Button(this, "CancelBtn", "Cancel");
  for (QPushButton* b : {AcceptBtn, OpenStructBtn, CancelBtn}) buttons->addWidget(b);
  Layout()->addLayout(buttons);
  auto* match = new QGroupBox(this);
  auto* m = new QHBoxLayout(match);
  CheckBoxShift = new QCheckBox("Shift 2th", match);
  CheckBoxShift->setObjectName("CheckBoxShift");
  ComboBoxShift = new QComboBox(match);
  ComboBoxShift->setObjectName("ComboBoxShift");
  ComboBoxShift->setEditable(true);
  // The list runs from 0.05 to 0.50 in steps of 0.05, so index 3 is 0.05 * 4. The box is editable
  // and accepts other values too.
  for (int k = 1; k <= 10; ++k) ComboBoxShift->addItem(ui::Q(FormatText("%4.2f", 0.05 * k)));
  ComboBoxShift->setCurrentIndex(3);  // "0.20"
  CheckBoxProfile = new QCheckBox("Profile FWHM", match);
  CheckBoxProfile->setObjectName("CheckBoxProfile");
  EditWidth = new QLineEdit(match);
  EditWidth->setObjectName("EditWidth");
  EditWidth->setText(ui::Q(FormatText("%4.2f", Tarvello.Settings.DefaultFWHM)));
  MatchBtn = Button(match, "MatchBtn", "Match");
  CheckBoxHide = new QCheckBox("Hide", match);
  CheckBoxHide->setObjectName("CheckBoxHide");
  SaveBtn = Button(match, "SaveBtn", "Save");
  OpenBtn = Button(match, "OpenBtn", "Open");
  BgBtn = Button(match, "BgBtn", "bg");
  for (QWidget* w : std::initializer_list<QWidget*>{CheckBoxShift, ComboBoxShift, CheckBoxProfile, EditWidth, MatchBtn,
                                                    CheckBoxHide, SaveBtn, OpenBtn, BgBtn})
    m->addWidget(w);
  Layout()->addWidget(match);
  resize(520, 480);

  // Wraps a command so that it sees the current inputs and its changes are shown afterwards. The
  // inner lambda copies f, because the parameter is gone by the time the button is clicked.
  auto act = [this](auto f) {
    return [this, f] {
      ToModel();
      f();
      Refresh();
    };
  };
  connect(StringGrid1, &QTableView::clicked, this, [this](const QModelIndex& index) {
    // Clicks that arrive while Refresh is rewriting the grid are ignored.
    if (refreshing_ || !index.isValid()) return;
    ToModel();
    // Row 0 is the fixed heading row. Data rows keep their grid number, so the first entry is
    // passed as 1, not 0.
    if (index.row() == 0) SeaHeaderClick(index.column());
    else SeaRowClick(index.row());
    Refresh();
  });
  connect(AcceptBtn, &QPushButton::clicked, this, act([] { SeaAcceptClick(); }));
  connect(OpenStructBtn, &QPushButton::clicked, this, act([] { SeaOpenStructClick(); }));
  connect(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
  // The prefix selects the class in the outer namespace; plain TSeaDlg would mean this form.
  connect(MatchBtn, &QPushButton::clicked, this, act([] { tarvello::TSeaDlg::ListMatch(); }));
  connect(SaveBtn, &QPushButton::clicked, this, act([] { SeaSaveClick(); }));
  connect(OpenBtn, &QPushButton::clicked, this, act([] { SeaOpenClick(); }));
  connect(BgBtn, &QPushButton::clicked, this, act([] { SeaBgClick(); }));
  // Stores the choice at once, so code that reads SeaWindow sees it without waiting for the next
  // button.
  connect(CheckBoxHide, &QCheckBox::toggled, this, [this] { ToModel(); });
  OnClose = [] { tarvello::TSeaDlg::FormClose(); };
  OnShow = [this] {
    StringGrid1->setFocus();
    Refresh();
  };
  SeaHooks.Show = [this] { Ukaz(); };
  SeaHooks.Refresh = [this] { Refresh(); };
}

// Shows the window without blocking. The content is brought up to date first, and raise brings a
// window that is already open to the front.
void TSeaDlg::Ukaz() {
  Refresh();
  show();
  raise();
}

// Copies the inputs only. The shift and width stay text, so their parsing is left to the code that
// uses them.
void TSeaDlg::ToModel() {
  SeaWindowType& w = SeaWindow;
  w.ShiftChecked = CheckBoxShift->isChecked();
  w.ShiftText = ui::S(ComboBoxShift->currentText());
  w.ProfileChecked = CheckBoxProfile->isChecked();
  w.WidthText = ui::S(EditWidth->text());
  w.HideChecked = CheckBoxHide->isChecked();
}

// Redraws everything from SeaWindow. Of the input fields only the shift text is written back; the
// check boxes and the width keep what the user set.
void TSeaDlg::Refresh() {
  const SeaWindowType& w = SeaWindow;
  refreshing_ = true;
  SetCaption(w.Caption);
  StringGrid1->BeginUpdate();
  StringGrid1->SetRowCount(w.Grid.RowCount);
  for (int r = 0; r < w.Grid.RowCount; ++r)
    for (int c = 0; c < SeaColumns; ++c) StringGrid1->SetCell(c, r, w.Grid.At(c, r));
  StringGrid1->EndUpdate();
  // With no entries there is no data row to select, so the stored row is left alone.
  if (w.Count > 0) StringGrid1->SetRow(w.Grid.Row);
  ComboBoxShift->setCurrentText(ui::Q(w.ShiftText));
  for (QWidget* b : std::initializer_list<QWidget*>{AcceptBtn, OpenStructBtn, CancelBtn, SaveBtn, OpenBtn, BgBtn,
                                                    CheckBoxShift, ComboBoxShift, CheckBoxProfile, EditWidth})
    b->setEnabled(w.PanelsEnabled);
  // Must follow the loop, which has just enabled Accept by the panel state alone; here the
  // command's own permission is added.
  AcceptBtn->setEnabled(w.PanelsEnabled && Tarvello.Commands.SearchAccept);
  // During a match run the main window's legend and reference status bar
  // are hidden, and with "Hide" its chart is not drawn at all.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    // The main window is not known here, so every top-level window is searched by object name and
    // those without a match are skipped. The same lines restore the chart and legend once the
    // flags are cleared, except that LegendMode 2 keeps the legend hidden.
    if (auto* chart = top->findChild<ui::TChart*>("DBChart1")) {
      chart->setVisible(!w.ChartHidden);
      chart->SetLegendVisible(!w.MatchRunning && Tarvello.Settings.LegendMode != 2);
    }
    if (QWidget* bar = top->findChild<QWidget*>("StatusBarP")) bar->setVisible(!w.MatchRunning);
  }
  MatchBtn->setText(ui::Q(w.MatchCaption));
  // The match button is left out of the loop above because it has its own flag and can stay usable
  // while the other controls are disabled.
  MatchBtn->setEnabled(w.MatchEnabled);
  refreshing_ = false;
}

}  // namespace morvelan::tarvello::forms
