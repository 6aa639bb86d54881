// The picture window's controls: the rotation, zoom, cell-range and bond
// boxes, the menus and the atom popup, the mouse, the bonds drawn as
// half-arrows, the coupling with the main window and the octahedron view.
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QListWidgetItem>
#include <QMenuBar>
#include <QVBoxLayout>
#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/main_form.h"
#include "suite/selvane/picture_bonds.h"
#include "suite/selvane/picture_dlg.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/vzd_record.h"
#include "suite/ui/qchartu.h"
#include "suite/ui/qt_text.h"

namespace morvelan::selvane {

namespace {

// Pixel widths at a scale of 1. LayoutPictDlg enlarges them on a bigger scale but does not shrink
// them. MousePosLabel writes the text of the atom under the mouse into panel 2, the widest, and
// its hit numbers into panel 3.
constexpr int kPanelWidths[4] = {80, 80, 200, 50};

QLineEdit* RangeEdit(QWidget* parent, const char* name, const char* text) {
  auto* e = new QLineEdit(QString::fromLatin1(text), parent);
  e->setObjectName(QString::fromLatin1(name));
  return e;
}

QLabel* BoxLabel(QWidget* parent, const char* text) { return new QLabel(QString::fromUtf8(text), parent); }

// Text that does not parse as a number counts as 0, so a half-typed box never stops the arrow
// buttons: stepping "abc" up by 0.1 gives 0.1.
double EditNumber(const QLineEdit* edit) {
  double x = 0;
  if (!StrToRealOk(edit->text().toStdString(), x)) x = 0;
  return x;
}

// Writes the text only when it differs, so an unchanged range does not
// count as an edit.
void SetEditText(QLineEdit* edit, const std::string& text) {
  if (edit->text().toStdString() != text) edit->setText(QString::fromStdString(text));
}

}  // namespace

// A pair of small stacked arrows that reports just the direction, +1 or -1; the handler multiplies
// it by its own step. OnClick is looked up at the click, so it can be assigned after construction,
// and without a handler the arrows do nothing.
TSpinButton::TSpinButton(QWidget* parent, const std::string& name) : QWidget(parent) {
  setObjectName(QString::fromStdString(name));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  Up = new QToolButton(this);
  Up->setObjectName("Up");
  Up->setArrowType(Qt::UpArrow);
  Down = new QToolButton(this);
  Down->setObjectName("Down");
  Down->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {Up, Down}) {
    b->setFixedSize(16, 11);
    l->addWidget(b);
  }
  connect(Up, &QToolButton::clicked, this, [this] {
    if (OnClick) OnClick(1);
  });
  connect(Down, &QToolButton::clicked, this, [this] {
    if (OnClick) OnClick(-1);
  });
}

// ---------------------------------------------------------------- controls

void TPictDlg::BuildControls() {
  // The spin edits, chart, lists, radio buttons, memos and status bar are placed here but not
  // created here, so they must exist before this runs.
  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  Panel1->setAutoFillBackground(true);
  QPalette pal = Panel1->palette();
  // The value in the trailing comment is written blue first, the QColor red first; both are the
  // same light blue.
  pal.setColor(QPalette::Window, QColor(0xD0, 0xD0, 0xFF));  // $FFD0D0
  Panel1->setPalette(pal);
  auto* panel = new QHBoxLayout(Panel1);
  panel->setContentsMargins(2, 2, 2, 2);
  auto box = [this](const char* name, const char* caption) {
    auto* g = new QGroupBox(QString::fromUtf8(caption), Panel1);
    g->setObjectName(name);
    return g;
  };

  GroupBox1 = box("GroupBox1", " Rotation ");
  auto* rot = new QGridLayout(GroupBox1);
  SpinButtonRX = new TSpinButton(GroupBox1, "SpinButtonRX");
  SpinButtonRY = new TSpinButton(GroupBox1, "SpinButtonRY");
  SpinButtonRZ = new TSpinButton(GroupBox1, "SpinButtonRZ");
  const char* axes[3] = {"X", "Y", "Z"};
  ui::TSpinEdit* spins[3] = {SpinEditRota, SpinEditRotb, SpinEditRotc};
  TSpinButton* rotButtons[3] = {SpinButtonRX, SpinButtonRY, SpinButtonRZ};
  for (int k = 0; k < 3; ++k) {
    rot->addWidget(BoxLabel(GroupBox1, axes[k]), k, 0);
    rot->addWidget(spins[k], k, 1);
    rot->addWidget(rotButtons[k], k, 2);
    // RotStep is read at the click, not now, so a new step works at once without connecting the
    // buttons again. With a step of 5 the down arrow of Y calls SpinRot(1, -5).
    rotButtons[k]->OnClick = [this, k](int d) { SpinRot(k, d * PictRotation.RotStep); };
  }
  rot->addWidget(BoxLabel(GroupBox1, "Step"), 3, 0);
  rot->addWidget(SpinEditRotStep, 3, 1);

  GroupBox2 = box("GroupBox2", " Zoom ");
  auto* zoom = new QGridLayout(GroupBox2);
  ButtonZoomIn = new QPushButton("+", GroupBox2);
  ButtonZoomIn->setObjectName("ButtonZoomIn");
  ButtonZoomOut = new QPushButton(QString::fromUtf8("—"), GroupBox2);
  ButtonZoomOut->setObjectName("ButtonZoomOut");
  zoom->addWidget(ButtonZoomIn, 0, 0);
  zoom->addWidget(ButtonZoomOut, 0, 1);
  zoom->addWidget(BoxLabel(GroupBox2, "Step"), 1, 0);
  zoom->addWidget(SpinEditZoomStep, 1, 1);
  connect(ButtonZoomIn, &QPushButton::clicked, this, [this] { ZoomButton(true); });
  connect(ButtonZoomOut, &QPushButton::clicked, this, [this] { ZoomButton(false); });

  GroupBox3 = box("GroupBox3", "------------- Cell range ");
  auto* range = new QGridLayout(GroupBox3);
  LEdita = RangeEdit(GroupBox3, "LEdita", "0");
  LEditb = RangeEdit(GroupBox3, "LEditb", "0");
  LEditc = RangeEdit(GroupBox3, "LEditc", "0");
  Edita = RangeEdit(GroupBox3, "Edita", "1");
  Editb = RangeEdit(GroupBox3, "Editb", "1");
  Editc = RangeEdit(GroupBox3, "Editc", "1");
  LSpinButton1 = new TSpinButton(GroupBox3, "LSpinButton1");
  LSpinButton2 = new TSpinButton(GroupBox3, "LSpinButton2");
  LSpinButton3 = new TSpinButton(GroupBox3, "LSpinButton3");
  SpinButton1 = new TSpinButton(GroupBox3, "SpinButton1");
  SpinButton2 = new TSpinButton(GroupBox3, "SpinButton2");
  SpinButton3 = new TSpinButton(GroupBox3, "SpinButton3");
  SpinButtonShift1 = new TSpinButton(GroupBox3, "SpinButtonShift1");
  SpinButtonShift2 = new TSpinButton(GroupBox3, "SpinButtonShift2");
  SpinButtonShift3 = new TSpinButton(GroupBox3, "SpinButtonShift3");
  SpinButtonShiftAll = new TSpinButton(GroupBox3, "SpinButtonShiftAll");
  SpinButtonSize1 = new TSpinButton(GroupBox3, "SpinButtonSize1");
  SpinButtonSize2 = new TSpinButton(GroupBox3, "SpinButtonSize2");
  SpinButtonSize3 = new TSpinButton(GroupBox3, "SpinButtonSize3");
  SpinButtonSizeAll = new TSpinButton(GroupBox3, "SpinButtonSizeAll");
  ButtonCalcCell = new QPushButton("Calc", GroupBox3);
  ButtonCalcCell->setObjectName("ButtonCalcCell");
  // The enabled state of this button doubles as the flag for a range that still has to be applied:
  // CalcBond tests it to decide whether the cells must be recalculated first.
  ButtonCalcCell->setEnabled(false);
  cbCalcAuto = new QCheckBox("C", GroupBox3);
  cbCalcAuto->setObjectName("cbCalcAuto");
  // The heads name the edits below them: "shift" the lower ends of the
  // range, "expand" the upper ends, each over its edit and up/down button.
  QLabel* shiftHead = BoxLabel(GroupBox3, "shift");
  QLabel* expandHead = BoxLabel(GroupBox3, "expand");
  shiftHead->setObjectName("LabelShift");
  expandHead->setObjectName("LabelExpand");
  range->addWidget(shiftHead, 0, 2, 1, 2);
  range->addWidget(expandHead, 0, 4, 1, 2);
  QLineEdit* from[3] = {LEdita, LEditb, LEditc};
  QLineEdit* to[3] = {Edita, Editb, Editc};
  TSpinButton* fromButtons[3] = {LSpinButton1, LSpinButton2, LSpinButton3};
  TSpinButton* toButtons[3] = {SpinButton1, SpinButton2, SpinButton3};
  TSpinButton* shiftButtons[3] = {SpinButtonShift1, SpinButtonShift2, SpinButtonShift3};
  TSpinButton* sizeButtons[3] = {SpinButtonSize1, SpinButtonSize2, SpinButtonSize3};
  const char* letters[3] = {"a", "b", "c"};
  for (int k = 0; k < 3; ++k) {
    range->addWidget(shiftButtons[k], k + 1, 0);
    range->addWidget(BoxLabel(GroupBox3, letters[k]), k + 1, 1);
    range->addWidget(from[k], k + 1, 2);
    range->addWidget(fromButtons[k], k + 1, 3);
    range->addWidget(to[k], k + 1, 4);
    range->addWidget(toButtons[k], k + 1, 5);
    range->addWidget(sizeButtons[k], k + 1, 6);
    // The edit's pointer is copied into the handler, because the local arrays are gone by the time
    // a button is clicked.
    fromButtons[k]->OnClick = [this, e = from[k]](int d) { StepEdit(e, 0.1 * d); };
    toButtons[k]->OnClick = [this, e = to[k]](int d) { StepEdit(e, 0.1 * d); };
    shiftButtons[k]->OnClick = [this, k](int d) { ShiftRange(k, d); };
    sizeButtons[k]->OnClick = [this, k](int d) { SizeRange(k, d); };
    // Connected after the starting texts 0 and 1 were set, so building the window does not mark
    // the range as changed. Later changes do, whether typed or set by StepEdit or Prectipxcel.
    for (QLineEdit* e : {from[k], to[k]})
      connect(e, &QLineEdit::textChanged, this, [this] { ButtonCalcCell->setEnabled(true); });
  }
  range->addWidget(SpinButtonShiftAll, 4, 0);
  range->addWidget(ButtonCalcCell, 4, 2);
  range->addWidget(cbCalcAuto, 4, 4);
  range->addWidget(SpinButtonSizeAll, 4, 6);
  // An axis of -1 stands for a, b and c together.
  SpinButtonShiftAll->OnClick = [this](int d) { ShiftRange(-1, d); };
  SpinButtonSizeAll->OnClick = [this](int d) { SizeRange(-1, d); };
  connect(ButtonCalcCell, &QPushButton::clicked, this, [this] { RecalcCellRange(); });

  GroupBox4 = box("GroupBox4", " Bonds ");
  auto* bonds = new QGridLayout(GroupBox4);
  EditBondsM = RangeEdit(GroupBox4, "EditBondsM", "");
  EditBondsX = RangeEdit(GroupBox4, "EditBondsX", "");
  // The boxes start from the program's options but are not tied to them afterwards: CalcBond reads
  // their text on each run and leaves the options as they were.
  EditBondsM->setText(QString::fromStdString(FormatText("%4.2f", Options.MinDistance)));
  EditBondsX->setText(QString::fromStdString(FormatText("%4.2f", Options.LimitDistances)));
  ButtonCalcBond = new QPushButton("Calc", GroupBox4);
  ButtonCalcBond->setObjectName("ButtonCalcBond");
  cbBondAuto = new QCheckBox("A", GroupBox4);
  cbBondAuto->setObjectName("cbBondAuto");
  bonds->addWidget(BoxLabel(GroupBox4, "From"), 0, 0);
  bonds->addWidget(EditBondsM, 0, 1);
  bonds->addWidget(BoxLabel(GroupBox4, "To"), 1, 0);
  bonds->addWidget(EditBondsX, 1, 1);
  bonds->addWidget(ButtonCalcBond, 2, 0);
  bonds->addWidget(cbBondAuto, 2, 1);
  connect(ButtonCalcBond, &QPushButton::clicked, this, [this] { CalcBond(); });

  auto* zoomAndBonds = new QVBoxLayout();
  zoomAndBonds->addWidget(GroupBox2);
  zoomAndBonds->addWidget(GroupBox4, 1);
  panel->addWidget(GroupBox1);
  panel->addLayout(zoomAndBonds);
  panel->addWidget(GroupBox3);
  panel->addStretch(1);

  connect(SpinEditRotStep, &ui::TSpinEdit::editingFinished, this, [this] {
    PictRotation.RotStep = ui::SpinEditValue(SpinEditRotStep, 1);
    // The rotation boxes step by whole degrees, so a fraction in the step is dropped for them,
    // while the arrow buttons beside them use RotStep as it is.
    for (ui::TSpinEdit* s : {SpinEditRota, SpinEditRotb, SpinEditRotc})
      s->SetIncrement(static_cast<int>(PictRotation.RotStep));
  });
  connect(SpinEditZoomStep, &ui::TSpinEdit::editingFinished, this,
          [this] { PictRotation.RotStep = ui::SpinEditValue(SpinEditRotStep, 1); });

  // The chart and the lists between the status bar and the panel.
  auto* body = new QHBoxLayout();
  auto* lists = new QVBoxLayout();
  auto* radios = new QHBoxLayout();
  radios->addWidget(RadioAtom);
  radios->addWidget(RadioType);
  lists->addLayout(radios);
  lists->addWidget(CheckListBox1);
  lists->addWidget(CheckListBox2);
  auto* left = new QVBoxLayout();
  left->addWidget(Chart1, 1);
  left->addWidget(Memo1);
  left->addWidget(Memo2);
  body->addLayout(left, 1);
  body->addLayout(lists);
  Layout()->addWidget(StatusBar1);
  Layout()->addLayout(body, 1);
  Layout()->addWidget(Panel1);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  QAction* centre = PopupMenu1->addAction("Centr");
  centre->setObjectName("Centr1");
  // PopupItem is read when the entry is chosen; ClickSeries sets it before it opens the menu.
  connect(centre, &QAction::triggered, this, [this] { StredDoAtomu(PopupItem); });
  PopupMenu1->addSeparator();
  // A disabled entry that serves as a heading: ClickSeries writes the label and number of the
  // clicked atom into it.
  QAction* atom = PopupMenu1->addAction("");
  atom->setObjectName("PopupAtom1");
  atom->setEnabled(false);
  PopupMenu1->addSeparator();
  QAction* type = PopupMenu1->addAction("Atom type");
  type->setObjectName("Atomtype1");
  connect(type, &QAction::triggered, this, [this] { EditAtomType(); });
  QAction* colour = PopupMenu1->addAction("Color");
  colour->setObjectName("PopupColor1");
  connect(colour, &QAction::triggered, this, [this] { ChooseAtomColor(); });
}

void TPictDlg::BuildMenus() {
  using ui::MenuItemDef;
  // Level 0 starts a menu and level 1 adds an entry to it, so the order of the rows below is the
  // structure of the menu bar.
  auto row = [](int level, const char* name, const char* caption, std::function<void()> action = {},
                unsigned flags = 0) { return MenuItemDef{level, name, caption, std::move(action), "", flags}; };
  const unsigned check = ui::miCheckable, checked = ui::miCheckable | ui::miChecked;
  // The rows of the list carry the numbers of the chart series, so series ranges can be passed on
  // as row ranges. BondSeriesEnd is one past the last bond series: with BondSeriesFirst 12 and
  // BondSeriesEnd 14 rows 12 and 13 change. Without bonds both are equal and the range would run
  // backwards, hence the test. The limits are read at the click because redrawing bonds moves
  // them.
  auto listRange = [this](ui::TCheckBoxState state, bool bonds) {
    if (bonds) {
      if (BondSeriesEnd > BondSeriesFirst) SetListRange(state, BondSeriesFirst, BondSeriesEnd - 1);
    } else {
      SetListRange(state, AtomSeriesBase + 1, BondSeriesFirst - 1);
    }
  };
  std::vector<MenuItemDef> items = {
      row(0, "Picture1", "Picture"),
      row(1, "HardCopy1", "Hard Copy", [this] { HardCopy(); }),
      row(1, "HideSelvane1", "Hide Selvane", [this] { SkovMainForm(Item("HideSelvane1")->isChecked()); }, check),
      row(1, "ClosePicture1", "Close Picture", [this] { hide(); }),
      row(1, "ExitSelvane1", "Exit Selvane",
          [this] {
            if (MainForm) MainForm->close();
          }),
      row(0, "Rotation1", "Rotation"),
      row(1, "Resetcenter1", "Reset center", [this] { ResetCenter(); }),
      row(1, "Resetrotation1", "Reset rotation", [this] { ResetPict(); }),
      row(1, "ShowMatrix1", "Show Matrix", [this] { Memo1->setVisible(Item("ShowMatrix1")->isChecked()); }, check),
      row(0, "Label1", "Label"),
      row(1, "None1", "None", [this] { SetLabelMode(0); }, check),
      row(1, "Atom1", "Atom", [this] { SetLabelMode(1); }, checked),
      row(1, "AtomEq1", "Atom,Eq", [this] { SetLabelMode(2); }, check),
      row(1, "AtomCharge1", "Atom,Charge", [this] { SetLabelMode(6); }, check),
      row(1, "Atomz1", "Atom,z", [this] { SetLabelMode(3); }, check),
      row(1, "Atomx1", "Atom,x", [this] { SetLabelMode(4); }, check),
      row(1, "Atomy1", "Atom,y", [this] { SetLabelMode(5); }, check),
      row(0, "Style1", "Style"),
      row(1, "Color1", "Color", [this] { SetStyleMode(0); }, checked),
      row(1, "Point1", "Point", [this] { SetStyleMode(1); }, check),
      row(1, "Both1", "Both", [this] { SetStyleMode(2); }, check),
      row(1, "SameAtomtypes1", "Same Atom types",
          [this] {
            SameAtomTypes = Item("SameAtomtypes1")->isChecked();
            SetAtomSeriesLook();
            Chart1->Invalidate();
          },
          checked),
      row(0, "List1", "List"),
      row(1, "Checkasatomtype1", "Check as atom type", [this] { SetListSameElement(CheckListBox1->currentRow()); },
          ui::miHidden),
      row(1, "Checkallatoms1", "Check all atoms", [listRange] { listRange(ui::cbChecked, false); }),
      row(1, "Grayallatoms1", "Gray all atoms", [listRange] { listRange(ui::cbGrayed, false); }),
      row(1, "Uncheckallatoms1", "Uncheck all atoms", [listRange] { listRange(ui::cbUnchecked, false); }),
      row(1, "Checkallbonds1", "Check all bonds", [listRange] { listRange(ui::cbChecked, true); }),
      row(1, "Grayallbonds1", "Gray all bonds", [listRange] { listRange(ui::cbGrayed, true); }),
      row(1, "Uncheckallbonds1", "Uncheck all bonds", [listRange] { listRange(ui::cbUnchecked, true); }),
      row(0, "Graph1", "Graph"),
      row(1, "Title1", "Title",
          [this] {
            Chart1->SetTitleVisible(Item("Title1")->isChecked());
            Chart1->Redraw();
            EqualAxisScale();
          },
          check),
      row(1, "Legend1", "Legend", [this] { Chart1->SetLegendVisible(Item("Legend1")->isChecked()); }, checked),
      row(1, "MajorGrid1", "Major Grid",
          [this] {
            for (ui::TChartAxis* a : {&Chart1->BottomAxis(), &Chart1->LeftAxis()})
              a->SetGridVisible(Item("MajorGrid1")->isChecked());
          },
          check),
      row(1, "MinorGrid1", "Minor Grid",
          [this] {
            for (ui::TChartAxis* a : {&Chart1->BottomAxis(), &Chart1->LeftAxis()})
              a->SetMinorGridVisible(Item("MinorGrid1")->isChecked());
          },
          check),
  };
  ui::BuildMenuBar(MenuBar(), items);
  // Takes the starting value from the check mark, so the flag and the menu cannot begin in
  // disagreement. Item finds nothing before BuildMenuBar has run.
  SameAtomTypes = Item("SameAtomtypes1")->isChecked();
}

void TPictDlg::LayoutPictDlg() {
  // A scale of zero or less counts as 1. Panel widths grow above 1 but never shrink, while the
  // heights follow the scale both ways: at 1.2 a panel of 80 becomes 96 and a box of 22 becomes
  // 26, at 0.8 the panel stays 80 and the box becomes 18.
  const double s = SelvaneState.ScreenScale > 0 ? SelvaneState.ScreenScale : 1.0;
  for (int k = 0; k < 4; ++k)
    StatusBar1->SetPanelWidth(k, s > 1 ? static_cast<int>(std::lround(kPanelWidths[k] * s)) : kPanelWidths[k]);
  // Has to follow the loop, which would otherwise put the fixed width back.
  BondStatus();  // the bond count keeps the width its text needs
  for (ui::TSpinEdit* e : {SpinEditRota, SpinEditRotb, SpinEditRotc, SpinEditRotStep})
    e->setFixedHeight(static_cast<int>(std::lround(22 * s)));
  for (QLineEdit* e : {LEdita, LEditb, LEditc, Edita, Editb, Editc})
    e->setFixedHeight(static_cast<int>(std::lround(21 * s)));
  // The minimum width below comes from the panel's size hint, so the heights of the boxes are
  // fixed before the panel is measured.
  Panel1->adjustSize();
  // Scaled, but no more than the screen holds (an 800 x 600 screen at 120 %
  // asked for 600 px).
  wantedMinimum_ = QSize(Panel1->sizeHint().width() + 16, static_cast<int>(std::lround(500 * s)));
  // wantedMinimum_ keeps the size before it is cut to the screen, so FormShow can fit it again
  // when the main window is open beside this one.
  setMinimumSize(ui::MinimumWithinScreen(this, wantedMinimum_));
}

// Items are found by their name at run time. A row renamed in BuildMenus must be renamed in the
// handlers, SetLabelMode, SetStyleMode and SkovMainForm too; the compiler does not notice a
// mismatch.
QAction* TPictDlg::Item(const std::string& name) const { return ui::FindMenuItem(const_cast<TPictDlg*>(this), name); }

void TPictDlg::SetLabelMode(int mode) {
  // The modes do not follow the order of the menu: the charge label is 6 although it stands third
  // among the labels.
  const std::pair<const char*, int> items[] = {{"None1", 0},  {"Atom1", 1},  {"AtomEq1", 2}, {"AtomCharge1", 6},
                                               {"Atomz1", 3}, {"Atomx1", 4}, {"Atomy1", 5}};
  // Makes the check marks behave as a radio group. Clicking the entry that is already checked
  // would clear its mark; this loop sets it again.
  for (const auto& [name, m] : items) Item(name)->setChecked(m == mode);
  SetAtomLabels(mode);
  Chart1->Invalidate();
}

void TPictDlg::SetStyleMode(int mode) {
  const std::pair<const char*, int> items[] = {{"Color1", 0}, {"Point1", 1}, {"Both1", 2}};
  // The same radio group as for the labels: one mark is on, and choosing the current style again
  // keeps it.
  for (const auto& [name, m] : items) Item(name)->setChecked(m == mode);
  PictStyleMode = mode;
  SetAtomSeriesLook();
  Chart1->Invalidate();
}

// ---------------------------------------------------------------- bonds

void TPictDlg::CalcBond() {
  double to = 0, from = 0;
  // A limit that is not a number, or an upper limit below the smallest distance of the options,
  // leaves the bonds on the chart as they are.
  if (!StrToRealOk(EditBondsX->text().toStdString(), to) || !StrToRealOk(EditBondsM->text().toStdString(), from) ||
      to < Options.MinDistance)
    return;
  if (!PictState.PictureDrawn) return;
  ButtonCalcBond->setEnabled(false);
  // Bonds are searched among the items of the current range, so a changed range is applied first;
  // otherwise the new list would belong to the old cells.
  if (ButtonCalcCell->isEnabled()) PrepocetBunky();
  // CalcBondList receives the upper limit as an argument, but the lower one reaches it through
  // Options.MinDistance. The option is therefore replaced for this one call and put back at once,
  // so the typed limit does not spread to other users of the options.
  const double keep = Options.MinDistance;
  Options.MinDistance = from;
  CalcBondList(vzdp[0], PictModel, to);
  Options.MinDistance = keep;
  DrawBonds();
  ButtonCalcBond->setEnabled(true);
  // Left enabled on purpose of the flag it carries: the next CalcBond goes through PrepocetBunky
  // again, on which AutoRecalc relies.
  ButtonCalcCell->setEnabled(true);
  RefreshPictLists();
}

void TPictDlg::RemoveBondSeries() {
  // Counts down because removing a series moves the later ones forward. It runs to the end of the
  // chart, not just to BondSeriesEnd, so the highlight series behind the bonds goes too; that is
  // why SeriesHighlight is reset below. The list is cut to the same length, which keeps its rows
  // equal to the series numbers.
  for (int i = Chart1->SeriesCount() - 1; i >= BondSeriesFirst; --i) Chart1->RemoveSeries(i);
  while (CheckListBox1->Count() > BondSeriesFirst) delete CheckListBox1->takeItem(CheckListBox1->Count() - 1);
  // First and end being equal is the form an empty bond range takes everywhere in this window.
  BondSeriesEnd = BondSeriesFirst;
  SeriesHighlight = -1;
}

void TPictDlg::DrawBonds() {
  RemoveBondSeries();
  PictBondsType& bonds = PictBonds;
  // The list counts from 1. Sorting must come before the series are made, because the first bond
  // met of a pair gives the list entry its length: from 1.95, 2.05 and 2.80 the entry shows 1.950.
  SortBondList(1, bonds.BondCount);
  const tvzd& v = vzdp[0];
  const TPictModel& m = PictModel;
  const int decimals = Options.DecimalsDistances;
  for (int k = 1; k <= bonds.BondCount; ++k) {
    TPictBond& b = bonds.BondList[k];
    const int d = m.ItemKind[b.Item1], e = m.ItemKind[b.Item2];
    // All bonds between the same two atom kinds share one series, and the tag made from the kinds
    // finds it again. The scan can run to the end of the chart because RemoveBondSeries has just
    // taken the highlight series away.
    const int32_t tag = BondSeriesTag(d, e);
    int series = -1;
    for (int s = BondSeriesFirst; s < Chart1->SeriesCount(); ++s)
      if (Chart1->Series(s)->Tag == tag) series = s;
    if (series < 0) {
      // The bonds take the colour of the pair's first atom kind, or black if that kind has no
      // series.
      const ui::TChartSeries* atom = Chart1->Series(AtomSeriesBase + d);
      const ui::TColor colour = atom ? atom->Color() : ui::clBlack;
      // A new series and its row in CheckListBox1 are added together; adding one without the other
      // would shift the check boxes against the bonds.
      series = AddLineSeries(colour, 0, false);
      ui::TChartSeries* s = Chart1->Series(series);
      s->Tag = tag;
      s->Pointer().PenColor = colour;
      const std::string name = BondPairName(v, d, e);
      s->SetTitle(name);
      s->SetShowInLegend(true);
      s->Marks().Visible = false;
      // Bonds come shortest first: the entry shows the pair's shortest bond.
      CheckListBox1->AddItem(FormatText("%s %5.3f", name, b.Length), ui::cbGrayed);
    }
    ui::TChartSeries* s = Chart1->Series(series);
    const double mx = (m.ViewX[b.Item1] + m.ViewX[b.Item2]) / 2, my = (m.ViewY[b.Item1] + m.ViewY[b.Item2]) / 2;
    // A bond is two arrows from its middle out to the atoms: for atoms at (0, 0) and (2, 1) both
    // start at (1, 0.5). Each arrow is one point of the series. The first is labelled with a blank
    // and the second with the length, so the number appears once.
    s->AddArrow(mx, my, m.ViewX[b.Item1], m.ViewY[b.Item1], " ");
    // Point remembers the second arrow; the first is always at Point - 1, and MoveBonds depends on
    // the two being added one after the other. With 3 decimals a length of 1.95 is written 1.950.
    b.Point = s->AddArrow(mx, my, m.ViewX[b.Item2], m.ViewY[b.Item2],
                          FormatText("%*.*f", decimals + 2, decimals, b.Length));
    b.Series = series;
  }
  // Taken before CreateHighlightSeries adds its series, so the highlight stays outside the bond
  // range and is not treated as a bond by the mouse or the list commands.
  BondSeriesEnd = Chart1->SeriesCount();
  bondsCalculated_ = true;
  PictStatusCounts();
  CreateHighlightSeries();
}

// Follows a change of the view coordinates by moving the existing arrows, without searching,
// sorting or creating series again. It relies on the Series and Point that DrawBonds stored in
// each bond.
void TPictDlg::MoveBonds() {
  const TPictModel& m = PictModel;
  for (int k = 1; k <= PictBonds.BondCount; ++k) {
    const TPictBond& b = PictBonds.BondList[k];
    // Skips a bond whose stored series no longer lies in the bond range, as after
    // RemoveBondSeries, when the range is empty but the list may still hold bonds.
    if (b.Series < BondSeriesFirst || b.Series >= BondSeriesEnd) continue;
    ui::TChartSeries* s = Chart1->Series(b.Series);
    // Point must be at least 1, because the bond's first arrow is the point before it.
    if (!s || b.Point < 1 || b.Point >= s->Count()) continue;
    const double mx = (m.ViewX[b.Item1] + m.ViewX[b.Item2]) / 2, my = (m.ViewY[b.Item1] + m.ViewY[b.Item2]) / 2;
    s->SetXY(b.Point - 1, mx, my);
    s->SetArrowEnd(b.Point - 1, m.ViewX[b.Item1], m.ViewY[b.Item1]);
    s->SetXY(b.Point, mx, my);
    s->SetArrowEnd(b.Point, m.ViewX[b.Item2], m.ViewY[b.Item2]);
  }
}

// ---------------------------------------------------------------- cell range

void TPictDlg::Prectipxcel() {
  // Reads the six range boxes into PictState, corrects them and writes the result back, so the
  // boxes show the range that is really used.
  QLineEdit* from[3] = {LEdita, LEditb, LEditc};
  QLineEdit* to[3] = {Edita, Editb, Editc};
  PictStateType& p = PictState;
  for (int k = 0; k < 3; ++k) {
    p.CellRangeFrom[k] = EditNumber(from[k]);
    p.CellRangeTo[k] = EditNumber(to[k]);
    // An empty or reversed range becomes one whole cell from its lower end: 0.5 to 0.2 turns into
    // 0.5 to 1.5. A part of a cell, such as 0 to 0.5, is kept.
    if (p.CellRangeTo[k] - p.CellRangeFrom[k] < 0.01) p.CellRangeTo[k] = p.CellRangeFrom[k] + 1;
    // At most nine cells along each axis, counted from the lower end: 0 to 12 becomes 0 to 9.
    if (p.CellRangeTo[k] - p.CellRangeFrom[k] > 9) p.CellRangeTo[k] = p.CellRangeFrom[k] + 9;
    SetEditText(from[k], GeneralText(p.CellRangeFrom[k]));
    SetEditText(to[k], GeneralText(p.CellRangeTo[k]));
  }
}

void TPictDlg::RecalcCellRange() {
  PrepocetBunky();
  RefreshPictLists();
}

void TPictDlg::StepEdit(QLineEdit* edit, double step) {
  // Rounding to four decimals keeps repeated steps of 0.1 from gathering binary remainders: 0.1 +
  // 0.2 would otherwise come out as 0.30000000000000004. The new text also enables the range's
  // "Calc" through textChanged.
  edit->setText(QString::fromStdString(GeneralText(RoundDec(EditNumber(edit) + step, 4))));
}

void TPictDlg::ShiftRange(int axis, int direction) {
  QLineEdit* from[3] = {LEdita, LEditb, LEditc};
  QLineEdit* to[3] = {Edita, Editb, Editc};
  for (int k = 0; k < 3; ++k) {
    if (axis >= 0 && k != axis) continue;
    // Both ends move by the same amount, so the width stays: 0 to 1 becomes 0.1 to 1.1.
    StepEdit(from[k], 0.1 * direction);
    StepEdit(to[k], 0.1 * direction);
  }
  // After the loop, so that shifting all three axes costs one recalculation instead of three.
  AutoRecalc();
}

void TPictDlg::SizeRange(int axis, int direction) {
  QLineEdit* from[3] = {LEdita, LEditb, LEditc};
  QLineEdit* to[3] = {Edita, Editb, Editc};
  for (int k = 0; k < 3; ++k) {
    if (axis >= 0 && k != axis) continue;
    // The ends move apart or together, so the middle stays where it is: 0 to 1 becomes -0.1 to 1.1
    // and the width changes by 0.2. Shrinking may pass zero width here; Prectipxcel turns such a
    // range into one cell when it reads the boxes.
    StepEdit(from[k], -0.1 * direction);
    StepEdit(to[k], 0.1 * direction);
  }
}

void TPictDlg::AutoRecalc() {
  if (cbBondAuto->isChecked()) CalcBond();  // redraws the range first: its "Calc" is enabled
  else if (cbCalcAuto->isChecked()) RecalcCellRange();
}

// ---------------------------------------------------------------- main window

void TPictDlg::SkovMainForm(bool hide) {
  if (MainForm) MainForm->setVisible(!hide);
  // Also called from outside the menu, by the start option, by hiding this window and by the atom
  // type editor, so the check mark is set here to match.
  if (QAction* a = Item("HideSelvane1")) a->setChecked(hide);
}

void TPictDlg::FormShow() {
  // Left open beside the main window: on a short screen it fits below the
  // main window's menu and tool bar, where the placer moves it off them.
  if (MainForm && MainForm->isVisible()) setMinimumSize(ui::MinimumWithinScreen(this, wantedMinimum_, MainForm));
  // The first showing draws the picture; later ones keep the picture and the view the user left.
  if (!PictState.PictureDrawn) InicKres();
}

// The main window may have been hidden from this one. Bringing it back here prevents the program
// from running on with no window at all.
void TPictDlg::FormHide() { SkovMainForm(false); }

void TPictDlg::hideEvent(QHideEvent* e) {
  ui::TForm::hideEvent(e);
  // Only the window's own hiding, not the minimising of it.
  if (!e->spontaneous()) FormHide();
}

void TPictDlg::ObrazekHned(const std::vector<std::string>& params) {
  for (const std::string& p : params)
    if (p == "-picture") {
      // The picture is shown before the main window is hidden, so a window stays on the screen
      // throughout.
      show();
      SkovMainForm(true);
      SelvaneState.PictureAtStart = true;
      return;
    }
}

void TPictDlg::RotOktPictStart() {
  // The redraw and the bonds come first, because the list rows and the series limits used below
  // are set by them. PictOctahedronAtom must already hold the central atom.
  PrepocetBunky();
  CalcBond();
  if (CheckListBox1->Count() > SeriesCell) {
    CheckListBox1->SetState(SeriesAxesLatt, ui::cbUnchecked);
    CheckListBox1->SetState(SeriesCell, ui::cbUnchecked);
    CheckListBox1->SetState(SeriesAxesFract, ui::cbChecked);
  }
  SetListRange(ui::cbChecked, AtomSeriesBase + 1, BondSeriesFirst - 1);
  SetLabelMode(2);
  // The first atom item is the centre of the octahedron here; LabelRotOkt counts the neighbours
  // from the item after it.
  StredDoAtomu(PictModel.AtomStart);
}

void TPictDlg::RotOktPictFini() {
  // Cleared before PrepocetBunky, so that the redraw no longer sees an octahedron atom.
  PictState.PictOctahedronAtom = 0;
  PrepocetBunky();
  if (CheckListBox1->Count() > SeriesCell) {
    CheckListBox1->SetState(SeriesAxesLatt, ui::cbChecked);
    CheckListBox1->SetState(SeriesAxesFract, ui::cbUnchecked);
    CheckListBox1->SetState(SeriesCell, ui::cbGrayed);
  }
  RefreshPictLists();
  // Returns to the label mode the menu starts with; the mode in use before the octahedron view is
  // not remembered.
  SetLabelMode(1);
}

void TPictDlg::LabelRotOkt() {
  const TPictModel& m = PictModel;
  // The number of a neighbour is its place among the atom items after the central one, and
  // OctahedronMark expects it as a row of the dialog's grid. The items must therefore come in the
  // order of that grid. Items without an atom kind are passed over and take no number.
  int row = 0;
  for (int i = m.AtomStart + 1; i <= m.ItemCount; ++i) {
    if (m.ItemKind[i] <= 0) continue;
    // The text is built from ItemLabel each time, not from the label on the chart, so calling this
    // again replaces a mark instead of adding a second one, and an empty mark restores the plain
    // label.
    const std::string mark = OctahedronMark ? OctahedronMark(++row) : std::string();
    ui::TChartSeries* s = Chart1->Series(AtomSeriesBase + m.ItemKind[i]);
    if (s && m.ItemPoint[i] < s->Count())
      s->SetLabel(m.ItemPoint[i], mark.empty() ? m.ItemLabel[i] : m.ItemLabel[i] + " => " + mark);
  }
}

// ---------------------------------------------------------------- mouse

int TPictDlg::AtomItemOfPoint(int series, int point) const {
  // Turns a chart hit back into a model item: the distance from AtomSeriesBase is the atom kind,
  // and ItemPoint tells its atoms apart. Series of the axes, the cell and the bonds give -1.
  const TPictModel& m = PictModel;
  const int atom = series - AtomSeriesBase;
  if (atom < 1 || series >= BondSeriesFirst) return -1;
  for (int i = m.AtomStart; i <= m.ItemCount; ++i)
    if (m.ItemKind[i] == atom && m.ItemPoint[i] == point) return i;
  return -1;
}

void TPictDlg::MousePosLabel(int x, int y) {
  const QRect r = Chart1->ChartRect();
  int series = -1, point = -1, kind = -1;
  // Outside the plot area nothing is searched, and kind stays -1, which removes the highlight
  // below.
  if (x > r.left() && x < r.right() && y > r.top() && y < r.bottom()) {
    for (int s = AtomSeriesBase + 1; s < BondSeriesFirst && s < Chart1->SeriesCount(); ++s) {
      const int p = Chart1->Series(s)->Clicked(x, y);
      if (p >= 0) series = s, point = p, kind = 1;
    }
    // Bonds are tried after atoms, so where both are hit the bond wins and no atom is reported.
    // The limit BondSeriesEnd keeps the highlight series itself from being hit.
    for (int s = BondSeriesFirst; s < BondSeriesEnd && s < Chart1->SeriesCount(); ++s) {
      const int p = Chart1->Series(s)->Clicked(x, y);
      if (p >= 0) series = s, point = p, kind = 2;
    }
  }
  ui::StatusPanelFit(StatusBar1, 3, FormatText("%d %d %d", series, point, kind));
  const int item = kind == 1 ? AtomItemOfPoint(series, point) : -1;
  if (item < 0) {
    // The highlight is removed on empty ground only; passing over a bond keeps the last atom
    // marked.
    if (kind < 0) SetHighlight(-1, "");
    return;
  }
  const TPictModel& m = PictModel;
  const int atom = m.ItemKind[item];
  const Vec3 f = m.FracCentred[item];
  const Vec3& c = PictState.PictCentre;
  // The model holds coordinates relative to the picture's centre. Adding the centre gives back
  // those of the cell: 0.25 with a centre at 0.5 is shown as 0.750.
  const std::string text =
      FormatText("%s,%d: %5.3f, %5.3f, %5.3f (%d bonds)", DelBlanks(vzdp[0].Label[atom].str()), m.ItemEq[item],
                 f[0] + c[0], f[1] + c[1], f[2] + c[2], m.ItemBonds[item]);
  ui::StatusPanelFit(StatusBar1, 2, text);
  SetHighlight(item, text);
}

void TPictDlg::ClickSeries(int series, int index, Qt::MouseButton button, int x, int y) {
  const int item = AtomItemOfPoint(series, index);
  if (item < 0 || button != Qt::RightButton) return;
  const TPictModel& m = PictModel;
  // findChild sees only the children of the menu, but an action can belong to a menu without being
  // its child; hence the second search through the actions.
  QAction* atom = PopupMenu1->findChild<QAction*>("PopupAtom1");
  if (!atom)
    for (QAction* a : PopupMenu1->actions())
      if (a->objectName() == "PopupAtom1") atom = a;
  if (atom)
    atom->setText(QString::fromStdString(
        FormatText("%s,%d", DelBlanks(vzdp[0].Label[m.ItemKind[item]].str()), m.ItemEq[item])));
  // Set before the menu opens: popup returns at once, and the entries read PopupItem later, when
  // one is chosen.
  PopupItem = item;
  Chart1->CancelMouse();
  PopupMenu1->popup(Chart1->mapToGlobal(QPoint(x + 12, y + 32)));
}

void TPictDlg::MouseWheel(int delta) {
  // The wheel shares MouseRot with the mouse movement and hands its turn over in wheelDelta_. The
  // drag position is set to -1 afterwards, so none is left over from before the turn.
  wheelDelta_ = delta;
  MouseRot();
  dragX_ = dragY_ = -1;
}

// ---------------------------------------------------------------- popup and menu commands

void TPictDlg::EditAtomType() {
  const TPictModel& m = PictModel;
  // PopupItem may be unset or left from a picture with more items, so its range and kind are
  // checked before it is used as an index.
  if (PopupItem < m.AtomStart || PopupItem > m.ItemCount || m.ItemKind[PopupItem] <= 0) return;
  tvzd& v = vzdp[0];
  const int atom = m.ItemKind[PopupItem];
  std::string text = v.Label[atom].str();
  if (!GetPrompter().InputQuery("Edit atom type", "", text)) return;
  // Longer input is cut to its first four characters: "Fe12a" is stored as "Fe12". The label
  // belongs to the atom kind, so all its equivalent atoms change with it.
  v.Label[atom] = text.substr(0, std::min<size_t>(text.size(), 4));
  v.NuclearCharge[atom] = 0;  // derived again from the new element
  ResetZoomOnDraw = false;    // the redrawing keeps the zoom
  SkovMainForm(false);
  if (MainView) MainView->StructureChanged();
  ResetZoomOnDraw = true;
  // Showing the main window above may have taken the focus; this returns it to the picture.
  activateWindow();
}

void TPictDlg::ChooseAtomColor() {
  const TPictModel& m = PictModel;
  if (PopupItem < m.AtomStart || PopupItem > m.ItemCount || m.ItemKind[PopupItem] <= 0) return;
  const int series = AtomSeriesBase + m.ItemKind[PopupItem];
  ui::TChartSeries* s = Chart1->Series(series);
  if (!s || series >= BondSeriesFirst) return;
  // ChooseColor starts from the present colour and writes the chosen one back; a cancelled choice
  // leaves the series untouched.
  unsigned colour = s->Color();
  if (!GetPrompter().ChooseColor(colour)) return;
  // The colour is kept separately for the series, its labels and its pointers, so each is set.
  // They belong to the atom kind: all its atoms change, not just the one clicked. Bonds already
  // drawn keep the colour they copied in DrawBonds.
  ui::SeriesColor(Chart1, series, colour);
  s->Marks().FontColor = colour;
  s->Pointer().PenColor = s->Pointer().BrushColor = colour;
  Chart1->Invalidate();
}

void TPictDlg::HardCopy() { Chart1->CopyToClipboard(); }

}  // namespace morvelan::selvane
