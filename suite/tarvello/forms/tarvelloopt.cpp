// Tarvello's options dialog.
#include "suite/tarvello/forms/tarvelloopt.h"
#include "suite/tarvello/forms/dialog_parts.h"

#include <QButtonGroup>
#include <algorithm>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/common/xrd_file_types.h"
#include "suite/tarvello/settings.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/styles.h"
#include "suite/ui/colors.h"
#include "suite/ui/qt_text.h"

namespace morvelan::tarvello::forms {

using ui::Q;
using ui::S;

namespace {

// The parent passed in is provisional. When the layout already belongs to a group box, addWidget
// moves the check box under that group, so callers can pass the page even for controls that end up
// inside a group.
QCheckBox* Check(QWidget* parent, QLayout* layout, const char* name, const char* caption) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(name);
  layout->addWidget(c);
  return c;
}

// Makes the field but places it nowhere. The caller has to add it to a layout, which lets it sit
// beside a check box or between radio buttons.
QLineEdit* Edit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

// As with Edit, the caller adds the result to a layout. Both limits are inclusive settings of the
// control itself, so a range that Precti relies on starts here.
ui::TSpinEdit* Spin(QWidget* parent, const char* name, int lo, int hi, int step) {
  auto* s = new ui::TSpinEdit(parent, name);
  s->SetMinValue(lo);
  s->SetMaxValue(hi);
  s->SetIncrement(step);
  return s;
}

// Installs inner on the new box, which then owns it, so inner must be a fresh layout that no other
// widget uses. Callers install it first and add controls afterwards, and those controls then
// become children of the box.
QGroupBox* Group(QWidget* parent, QLayout* into, const char* caption, QLayout* inner) {
  auto* g = new QGroupBox(caption, parent);
  g->setLayout(inner);
  into->addWidget(g);
  return g;
}

// A page of two columns of controls.
void TwoColumns(QWidget* page, QVBoxLayout*& left, QVBoxLayout*& right) {
  // Constructing the layout with page as its parent installs it there, so page must not have a
  // layout yet. Both pointers are output parameters, and the columns belong to the outer layout
  // once added.
  auto* cols = new QHBoxLayout(page);
  left = new QVBoxLayout;
  right = new QVBoxLayout;
  cols->addLayout(left);
  cols->addLayout(right);
}

// Five decimals in a field at least seven wide, with a blank on both sides: 1.5 gives " 1.50000 A
// " and an unknown wavelength of 0 gives " 0.00000 A ".
std::string WaveText(double w) { return FormatText(" %7.5f A ", w); }

}  // namespace

// Gives null once the shared dialog has been destroyed, because the destructor clears the pointer
// returned here. Callers must test it before use.
TOptionDlg1* OptionDlg1() { return SharedDialog<TOptionDlg1>::Instance(); }
TOptionDlg1& CreateOptionDlg1() { return SharedDialog<TOptionDlg1>::Get(); }
void DestroyOptionDlg1() { SharedDialog<TOptionDlg1>::Destroy(); }

// The pages are built before the signals are connected, because the connections need SpinShift and
// GraphColorBtn, which BuildMiscPage makes. The settings are not loaded into the controls here;
// Proved calls Nastav for that before the dialog is shown.
TOptionDlg1::TOptionDlg1(QWidget* parent) : ui::TForm(parent, "OptionDlg1") {
  SetCaption("Options");
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  auto* graph = new QWidget;
  auto* misc = new QWidget;
  auto* fitAll = new QWidget;
  BuildGraphPage(graph);
  BuildMiscPage(misc);
  BuildFitAllPage(fitAll);
  // The Graph page alone is 550 px high: each page scrolls when the screen
  // is smaller than the dialog (800 x 600 under a title bar).
  PageControl1->addTab(new WholePageScrollArea(graph), "Graph");
  PageControl1->addTab(new WholePageScrollArea(misc), "Misc");
  // This page has to stay at index 2. The currentChanged handler and ProvedFitAll both address it
  // by that number, so a tab inserted before it would lock fit-all mode onto the wrong page.
  PageControl1->addTab(new WholePageScrollArea(fitAll), "Fit All");
  Layout()->addWidget(PageControl1);

  auto* buttons = new QHBoxLayout;
  // Captures by reference, which is enough because the lambda is called only while the constructor
  // runs. Buttons appear from left to right in the order of the calls.
  auto button = [&](const char* name, const char* caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    buttons->addWidget(b);
    return b;
  };
  OKBtn = button("OKBtn", "OK");
  CancelBtn = button("CancelBtn", "Cancel");
  ApplyBtn = button("ApplyBtn", "Apply");
  SaveGlobalBtn = button("SaveGlobalBtn", "Save Global");
  SaveLocalBtn = button("SaveLocalBtn", "Save Local All");
  SaveLocalDiffBtn = button("SaveLocalDiffBtn", "Save Local Diff.");
  Layout()->addLayout(buttons);
  // OK and Cancel end the modal loop with these codes. Proved compares the result with mrOk to
  // decide whether the controls are written back.
  BindModalButton(OKBtn, mrOk);
  BindModalButton(CancelBtn, mrCancel);
  // Stores the controls while the dialog stays open. A Cancel afterwards does not take back what
  // was applied, since Proved merely skips its own call of Precti.
  connect(ApplyBtn, &QPushButton::clicked, this, [this] {
    Precti();
    ShowMessages();
  });
  connect(SaveGlobalBtn, &QPushButton::clicked, this, [] { SaveGlobalIni(); });
  connect(SaveLocalBtn, &QPushButton::clicked, this, [] { SaveLocalIni(); });
  connect(SaveLocalDiffBtn, &QPushButton::clicked, this, [] { SaveLocalIniDiff(); });
  // In fit-all mode no other page may be chosen.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
    // setCurrentIndex emits currentChanged again, but that nested call arrives with page equal to
    // 2 and stops here, so there is no endless loop.
    if (fitAllMode_ && page != 2) PageControl1->setCurrentIndex(2);
  });
  // The shift takes effect when editing of the field ends, without waiting for OK or Apply. The
  // setting is stored first, then the series colours are rebuilt, and the palette rows are redrawn
  // last so that they show the palettes as they stand after both steps.
  connect(SpinShift, &QAbstractSpinBox::editingFinished, this, [this] {
    Tarvello.Settings.ColorShiftDifRef = SpinShift->Value();
    BuildSeriesColors();
    ShowPaletteCharts();
  });
  // The chosen colour is only held in chartColor_ and shown in the swatch. It reaches the chart
  // when Precti passes it to SetChartColor, so Cancel drops it. Dismissing the chooser leaves the
  // swatch as it was.
  connect(GraphColorBtn, &QPushButton::clicked, this, [this] {
    unsigned c = chartColor_;
    if (GetPrompter().ChooseColor(c)) SetSwatch(c);
  });
  // When the dialog is made, the tool buttons follow the jump and highlight settings again.
  SetIntensityFixJump(Tarvello.Settings.IntensityFixedWhenJump);
  SetThetaFixJump(Tarvello.Settings.ThetaFixedWhenJump);
  SetHighlightFocus(Tarvello.Values.HighlightFocused);
  SpinBackground->SetMaxValue(32);
  // Both hooks capture this dialog, so they are valid only while it exists. The destructor has to
  // clear them, or a later call would run on a destroyed object.
  Tarvello.Ops.ShowPaletteCharts = [this] { ShowPaletteCharts(); };
  Tarvello.Ops.OptionDlgPrecti = [this] { Precti(); };
}

TOptionDlg1::~TOptionDlg1() {
  Tarvello.Ops.ShowPaletteCharts = nullptr;
  Tarvello.Ops.OptionDlgPrecti = nullptr;
  // The shared pointer is cleared only if it refers to this object, so destroying another instance
  // does not make the shared one unreachable.
  if (SharedDialog<TOptionDlg1>::Instance() == this) SharedDialog<TOptionDlg1>::Instance() = nullptr;
}

void TOptionDlg1::BuildGraphPage(QWidget* page) {
  QVBoxLayout *left, *right;
  TwoColumns(page, left, right);
  CBThetaFixed = Check(page, left, "CBThetaFixed", "Theta fixed when jump");
  CBIntensityFixed = Check(page, left, "CBIntensityFixed", "Intensity fixed when jump");
  CBLimitPeakJump = Check(page, left, "CBLimitPeakJump", "Limit Peak jump to Focus. D.");
  CBVerticalScroll = Check(page, left, "CBVerticalScroll", "Vertical Scroll");
  CBMouseRead = Check(page, left, "CBMouseRead", "Mouse Read");
  CBDepthAxis = Check(page, left, "CBDepthAxis", "Depth Axis Visible");
  CBHighlight = Check(page, left, "CBHighlight", "Highlight Focused Diff.");
  CBLegendColor = Check(page, left, "CBLegendColor", "Legend color");
  CBNormRef = Check(page, left, "CBNormRef", "Norm. Ref to Diff. Max.");
  CBCountsPerSec = Check(page, left, "CBCountsPerSec", "Counts per sec at start");
  CBFocusLinked = Check(page, left, "CBFocusLinked", "Set focus for linked Dif");
  auto* grid = new QVBoxLayout;
  Group(page, right, " Grid ", grid);
  CBGrid2Theta = Check(page, grid, "CBGrid2Theta", "2Theta");
  CBGridAbs = Check(page, grid, "CBGridAbs", "Intensity Abs (left axis)");
  CBGridRel = Check(page, grid, "CBGridRel", "Intensity Rel (right axis)");
  auto* xaxis = new QVBoxLayout;
  Group(page, right, " X Axis ", xaxis);
  // The order of the captions is part of the data. Nastav picks the button by using XUnit as an
  // index, and Precti hands the checked id to ApplyXAxisChoice, so 0 is "Reset" and 2 is "=>
  // Lambda[A]:". Moving a caption would change the meaning of the numbers.
  RGXAxis = Radios<5>(page, xaxis, "RBXAxis",
                      {"Reset", "=> Focus Lambda", "=> Lambda[A]:", "=> d[A]", "=> Q=1/d^2"}, RBXAxis);
  EditLambda = Edit(page, "EditLambda");
  // Position 3 follows the buttons 0, 1 and 2, which puts the field directly under "=> Lambda[A]:"
  // and above "=> d[A]".
  xaxis->insertWidget(3, EditLambda);
  // Installed after RBXAxis is filled, because eventFilter uses RBXAxis[2] as soon as the field
  // gains focus.
  EditLambda->installEventFilter(this);
  auto* label = new QGridLayout;
  Group(page, right, " Diffractogram Label ", label);
  SpinLabelX = Spin(page, "SpinLabelX", 0, 100, 5);
  SpinLabelY = Spin(page, "SpinLabelY", -100, 500, 5);
  label->addWidget(new QLabel("Position X (%)", page), 0, 0);
  label->addWidget(SpinLabelX, 0, 1);
  label->addWidget(new QLabel("Position Y (pix)", page), 1, 0);
  label->addWidget(SpinLabelY, 1, 1);
  auto* legend = new QHBoxLayout;
  Group(page, right, " Headers - Legend ", legend);
  // The position of a caption is the value of LegendMode: 0 for "Long", 1 for "Short", 2 for
  // "None".
  RGLegend = Radios<3>(page, legend, "RBLegend", {"Long", "Short", "None"}, RBLegend);
}

void TOptionDlg1::BuildMiscPage(QWidget* page) {
  QVBoxLayout *left, *right;
  TwoColumns(page, left, right);
  auto* cross = new QGridLayout;
  Group(page, left, " Cross Hair ", cross);
  const char* names[5] = {"CBCrossHair", "CBKalpha2", "CBKbeta", "CBWLalpha", "CBLambda"};
  const char* captions[5] = {"Cross Hair", "Kalpha2", "Kbeta", "W_Lalpha", "Lambda[A]"};
  // Addresses of the member pointers, so that the loop below can fill the members themselves. The
  // three arrays run in parallel and must keep the same order.
  QCheckBox** boxes[5] = {&CBCrossHair, &CBKalpha2, &CBKbeta, &CBWLalpha, &CBLambda};
  for (int i = 0; i < 5; ++i) {
    *boxes[i] = new QCheckBox(captions[i], page);
    (*boxes[i])->setObjectName(names[i]);
    cross->addWidget(*boxes[i], i, 0);
  }
  // Rows 0 to 3 get a label showing a wavelength beside the check box of the same row. Row 4 gets
  // an edit field instead, so the loop stops one short of the five check boxes.
  for (int i = 0; i < 4; ++i) {
    LabelWaves[static_cast<size_t>(i)] = new QLabel(page);
    LabelWaves[static_cast<size_t>(i)]->setObjectName(QString("LabelWave%1").arg(i));
    cross->addWidget(LabelWaves[static_cast<size_t>(i)], i, 1);
  }
  EditImpurity = Edit(page, "EditImpurity");
  cross->addWidget(EditImpurity, 4, 1);
  auto* general = new QVBoxLayout;
  Group(page, left, " General ", general);
  CBShowLoadErrors = Check(page, general, "CBShowLoadErrors", "Show Load Errors");
  CBObsCalcShift = Check(page, general, "CBObsCalcShift", "Obs-Calc shift");
  CBObsCalcSqrt = Check(page, general, "CBObsCalcSqrt", "(Obs-Calc) / sqrt(Obs)");
  SpinPrinterRes = Spin(page, "SpinPrinterRes", 0, 200, 10);
  general->addWidget(new QLabel("Printer resolution", page));
  general->addWidget(SpinPrinterRes);
  auto* ranges = new QVBoxLayout;
  Group(page, left, " Ranges normalization ", ranges);
  // The checked id is stored as RangesNormalization, so these captions stand for 0 to 3 in this
  // order.
  RGRanges = Radios<4>(page, ranges, "RBRanges", {"None", "Time", "Time*kV*mA", "Separate to files"}, RBRanges);
  auto* colors = new QGridLayout;
  Group(page, right, " Colors ", colors);
  GraphColorBtn = new QPushButton("Graph Color", page);
  GraphColorBtn->setObjectName("GraphColorBtn");
  ColorSwatch = new QLabel(page);
  ColorSwatch->setObjectName("ColorSwatch");
  ColorSwatch->setFixedSize(24, 16);
  // Needed for the swatch to show anything: SetSwatch changes only the Window colour of the
  // palette, and a plain label does not paint that unless it fills its own background.
  ColorSwatch->setAutoFillBackground(true);
  PaletteXrd = new QWidget(page);
  PaletteXrd->setObjectName("PaletteXrd");
  PalettePnt = new QWidget(page);
  PalettePnt->setObjectName("PalettePnt");
  // The two rows get empty layouts now because FillPaletteRow fetches the layout from the widget
  // and uses it without a null test.
  new QHBoxLayout(PaletteXrd);
  new QHBoxLayout(PalettePnt);
  SpinShift = Spin(page, "SpinShift", 0, 9, 1);
  colors->addWidget(GraphColorBtn, 0, 0);
  colors->addWidget(ColorSwatch, 0, 1);
  colors->addWidget(new QLabel("Diffractogram palette", page), 1, 0);
  colors->addWidget(PaletteXrd, 1, 1);
  colors->addWidget(new QLabel("Reference palette", page), 2, 0);
  colors->addWidget(PalettePnt, 2, 1);
  colors->addWidget(new QLabel("Color Shift Dif-Ref:", page), 3, 0);
  colors->addWidget(SpinShift, 3, 1);
  auto* style = new QHBoxLayout;
  Group(page, right, " Style ", style);
  SpinBarWidth = Spin(page, "SpinBarWidth", 1, 9, 1);
  style->addWidget(new QLabel("Reference bar width:", page));
  style->addWidget(SpinBarWidth);
  auto* sum = new QVBoxLayout;
  Group(page, right, " Sum diffractograms  ", sum);
  CBRemoveK = Check(page, sum, "CBRemoveK", "Remove K");
}

void TOptionDlg1::BuildFitAllPage(QWidget* page) {
  auto* g = new QGridLayout(page);
  int row = 0;
  // Takes the member pointers by reference and by address so that it can set them. When edit is
  // given, a field goes into column 1 of the same row; editName is then needed too. The row
  // counter moves on once per call, with or without a field.
  auto check = [&](QCheckBox*& box, const char* name, const char* caption, QLineEdit** edit = nullptr,
                   const char* editName = nullptr) {
    box = new QCheckBox(caption, page);
    box->setObjectName(name);
    g->addWidget(box, row, 0);
    if (edit) {
      *edit = Edit(page, editName);
      g->addWidget(*edit, row, 1);
    }
    ++row;
  };
  check(CBPause, "CBPause", "Pause");
  check(CBFixAsym, "CBFixAsym", "Fix Asym", &EditAsym, "EditAsym");
  check(CBFixEta, "CBFixEta", "Fix Eta", &EditEta, "EditEta");
  check(CBFixIntRatio, "CBFixIntRatio", "Fix Intensity Ratio");
  g->addWidget(new QLabel("Individual", page), row++, 0);
  check(CBIndFWHM, "CBIndFWHM", "FWHM");
  check(CBIndEta, "CBIndEta", "Eta");
  check(CBToRef, "CBToRef", "2theta => Ref");
  check(CBFineCalc, "CBFineCalc", "Fine Calc => Diff");
  SpinBackground = Spin(page, "SpinBackground", 0, 32, 1);
  g->addWidget(new QLabel("Background", page), row, 0);
  // The label in the line before uses the same row, so the counter may advance only here, after
  // both cells are filled.
  g->addWidget(SpinBackground, row++, 1);
  EditAlpha2 = Edit(page, "EditAlpha2");
  g->addWidget(new QLabel("Alpha2:Alpha1", page), row, 0);
  g->addWidget(EditAlpha2, row++, 1);
  check(CBInitFWHM, "CBInitFWHM", "Init FWHM", &EditInitFWHM, "EditInitFWHM");
  // The rows keep their own height at the top of the page; the room the
  // taller pages need stays below the last one.
  g->setRowStretch(row, 1);
}

// The event is passed on to the base class after the radio button is checked, so the field still
// gets its normal focus handling. Precti later sees choice 2 and applies the text of the field.
bool TOptionDlg1::eventFilter(QObject* watched, QEvent* event) {
  // Entering the wavelength field chooses "=> Lambda[A]:".
  if (watched == EditLambda && event->type() == QEvent::FocusIn) RBXAxis[2]->setChecked(true);
  return ui::TForm::eventFilter(watched, event);
}

// Keeps chartColor_ and the visible swatch in step. Change the colour through this method, because
// Precti takes it from chartColor_ and not from the label.
void TOptionDlg1::SetSwatch(uint32_t color) {
  chartColor_ = color;
  QPalette p = ColorSwatch->palette();
  p.setColor(QPalette::Window, ui::ToQColor(color));
  ColorSwatch->setPalette(p);
}

// The click handlers keep a reference to palette, not a copy, so the vector passed in must outlive
// the buttons. ShowPaletteCharts passes the vectors held in Tarvello.Settings.
void TOptionDlg1::FillPaletteRow(QWidget* row, std::vector<uint32_t>& palette, const char* prefix) {
  QLayout* layout = row->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  layout->setSpacing(0);
  layout->setContentsMargins(0, 0, 0, 0);
  for (size_t i = 0; i < palette.size(); ++i) {
    auto* square = new QToolButton(row);
    // The name is the prefix followed by the index, so the third square of the "PaletteXrd" row is
    // "PaletteXrd2".
    square->setObjectName(QString("%1%2").arg(prefix).arg(i));
    square->setFixedSize(12, 12);
    square->setStyleSheet(QString("background-color: %1; border: none").arg(ui::ToQColor(palette[i]).name()));
    layout->addWidget(square);
    connect(square, &QToolButton::clicked, this, [this, &palette, i] {
      // The index was fixed when the row was built. If the palette has become shorter since then,
      // the click is ignored instead of reading past the end.
      if (i >= palette.size()) return;
      unsigned c = palette[i];
      if (!GetPrompter().ChooseColor(c)) return;
      palette[i] = c;
      ShowPaletteCharts();
    });
  }
}

void TOptionDlg1::ShowPaletteCharts() {
  FillPaletteRow(PaletteXrd, Tarvello.Settings.XrdPalette, "PaletteXrd");
  FillPaletteRow(PalettePnt, Tarvello.Settings.PntPalette, "PalettePnt");
}

// Loads the controls of all three pages from the current settings and is the counterpart of
// Precti. A new option needs a line in both, or else OK would store whatever the control happened
// to hold.
void TOptionDlg1::Nastav() {
  const TarvelloSettings& st = Tarvello.Settings;
  const TarvelloValues& v = Tarvello.Values;
  ShowPaletteCharts();
  CBThetaFixed->setChecked(st.ThetaFixedWhenJump);
  CBIntensityFixed->setChecked(st.IntensityFixedWhenJump);
  CBLimitPeakJump->setChecked(st.LimitPeakJumpToFocus);
  CBVerticalScroll->setChecked(st.VerticalScroll);
  CBMouseRead->setChecked(st.MouseRead);
  CBDepthAxis->setChecked(st.DepthAxisVisible);
  CBHighlight->setChecked(v.HighlightFocused);
  CBLegendColor->setChecked(st.LegendColor);
  // This setting is a number, not a flag: 2 means checked, and Precti writes 1 when the box is
  // clear.
  CBNormRef->setChecked(st.NormRefToDifMax == 2);
  CBCountsPerSec->setChecked(st.CountsPerSec == 1);
  CBFocusLinked->setChecked(v.SetFocusForLinkedDif);
  CBGrid2Theta->setChecked(st.GridHorizontal);
  CBGridAbs->setChecked(st.GridVertical);
  CBGridRel->setChecked(st.GridRight);
  // Remembers the unit in force so that Precti can tell a new choice from an untouched one.
  xUnitShown_ = v.XUnit;
  // The clamp keeps the array index valid. An XUnit of 7 checks button 4, while xUnitShown_ still
  // holds 7.
  RBXAxis[static_cast<size_t>(std::clamp(v.XUnit, 0, 4))]->setChecked(true);
  EditLambda->setText(Q(FixedText(v.ChosenWavelength, 0, 6)));
  SpinLabelX->SetValue(st.DifLabelPosX);
  SpinLabelY->SetValue(st.DifLabelPosY);
  RBLegend[static_cast<size_t>(std::clamp(st.LegendMode, 0, 2))]->setChecked(true);
  CBCrossHair->setChecked(st.CrossHair);
  CBKalpha2->setChecked(st.CrossHairKAlpha2);
  CBKbeta->setChecked(st.CrossHairKBeta);
  CBWLalpha->setChecked(st.CrossHairWLalpha);
  CBLambda->setChecked(st.CrossHairLambda);
  EditImpurity->setText(Q(GeneralText(st.LambdaImpurity)));
  // With no used slot in focus these stay 0 and the first three labels show zero wavelengths. The
  // W_Lalpha label does not depend on the focus.
  double a1 = 0, a2 = 0, beta = 0, ratio = 0;
  if (XrdSlotUsed(Tarvello.Slots.FocusXrd)) {
    const txdat& h = Tarvello.Slots.XrdSlots[Tarvello.Slots.FocusXrd];
    AnodeWaves(h.Anode, a1, a2, beta, ratio);
    // The slot's own alpha wavelengths replace those from AnodeWaves, so beta is the only result
    // of that call that is displayed.
    a1 = h.Alpha1;
    a2 = h.Alpha2;
  }
  const double waves[4] = {a1, a2, beta, AnodeWavelengths.WLalpha};
  for (int i = 0; i < 4; ++i) LabelWaves[static_cast<size_t>(i)]->setText(Q(WaveText(waves[i])));
  CBShowLoadErrors->setChecked(v.ShowLoadError);
  CBObsCalcShift->setChecked(st.ObsCalcShift);
  CBObsCalcSqrt->setChecked(st.ObsCalcDivSqrtObs);
  SpinPrinterRes->SetValue(st.PrinterResolution);
  RBRanges[static_cast<size_t>(std::clamp(st.RangesNormalization, 0, 3))]->setChecked(true);
  SetSwatch(v.PaperColor);
  SpinShift->SetValue(st.ColorShiftDifRef);
  SpinBarWidth->SetValue(v.ReferenceBarWidth);
  CBRemoveK->setChecked(st.RemoveK);
  const auto& f = st.FitAll;
  CBPause->setChecked(f.Pause);
  CBFixAsym->setChecked(f.FixAsym);
  EditAsym->setText(Q(f.AsymText));
  CBFixEta->setChecked(f.FixEta);
  EditEta->setText(Q(f.EtaText));
  CBFixIntRatio->setChecked(f.FixIntensityRatio);
  CBIndFWHM->setChecked(f.IndividualFWHM);
  CBIndEta->setChecked(f.IndividualEta);
  CBToRef->setChecked(f.TwoThetaToRef);
  CBFineCalc->setChecked(f.FineCalcToDiff);
  SpinBackground->SetValue(f.Background);
  EditAlpha2->setText(Q(f.Alpha2Text));
  CBInitFWHM->setChecked(f.InitFWHM);
  EditInitFWHM->setText(Q(GeneralText(st.DefaultFWHM)));
}

// Writes every page back, not just the visible one, so Nastav must have filled the controls
// beforehand. Options that have a setter go through it; the others are assigned directly.
void TOptionDlg1::Precti() {
  TarvelloSettings& st = Tarvello.Settings;
  TarvelloValues& v = Tarvello.Values;
  TSlotModel& m = Tarvello.Slots;
  SetThetaFixJump(CBThetaFixed->isChecked());
  SetIntensityFixJump(CBIntensityFixed->isChecked());
  v.ShowLoadError = CBShowLoadErrors->isChecked();
  st.GridHorizontal = CBGrid2Theta->isChecked();
  st.GridVertical = CBGridAbs->isChecked();
  st.GridRight = CBGridRel->isChecked();
  st.VerticalScroll = CBVerticalScroll->isChecked();
  if (PntSlotUsed(m.FocusPnt)) TTarvelloForm::NastavFokusPnt(m.FocusPnt);
  if (XrdSlotUsed(m.FocusXrd)) TTarvelloForm::NastavFokusXrd(m.FocusXrd);
  st.DepthAxisVisible = CBDepthAxis->isChecked();
  st.LegendColor = CBLegendColor->isChecked();
  // checkedId returns -1 when no button is checked, and max turns that into 0, the first mode.
  SetLegendMode(std::max(0, RGLegend->checkedId()));
  auto& f = st.FitAll;
  f.Pause = CBPause->isChecked();
  f.FixAsym = CBFixAsym->isChecked();
  f.AsymText = S(EditAsym->text());
  f.FixEta = CBFixEta->isChecked();
  f.EtaText = S(EditEta->text());
  f.FixIntensityRatio = CBFixIntRatio->isChecked();
  f.IndividualFWHM = CBIndFWHM->isChecked();
  f.IndividualEta = CBIndEta->isChecked();
  f.Background = std::clamp(SpinBackground->Value(), 0, 32);
  f.Alpha2Text = S(EditAlpha2->text());
  f.InitFWHM = CBInitFWHM->isChecked();
  f.InitFWHMText = S(EditInitFWHM->text());
  f.TwoThetaToRef = CBToRef->isChecked();
  f.FineCalcToDiff = CBFineCalc->isChecked();
  const int choice = RGXAxis->checkedId();
  // A choice equal to the unit already shown is skipped, except 2, because the wavelength text may
  // have changed while the button stayed the same. For example, 1 shown and 1 checked does
  // nothing, while 2 shown and 2 checked applies the field again. A negative id means no button is
  // checked.
  if (choice >= 0 && (choice != xUnitShown_ || choice == 2)) {
    ApplyXAxisChoice(choice, S(EditLambda->text()));
    // Takes the unit from Tarvello.Values instead of from choice, so the next Apply compares with
    // what is really in force. The field is then rewritten with six decimals from the stored
    // wavelength.
    xUnitShown_ = Tarvello.Values.XUnit;
    EditLambda->setText(Q(FixedText(v.ChosenWavelength, 0, 6)));
  }
  SetCrossHair(CBCrossHair->isChecked());
  st.CrossHairKAlpha2 = CBKalpha2->isChecked();
  st.CrossHairKBeta = CBKbeta->isChecked();
  st.CrossHairWLalpha = CBWLalpha->isChecked();
  st.CrossHairLambda = CBLambda->isChecked();
  double impurity = 0;
  // Text that is not a number, or a value outside 0.01 to 10, leaves the old setting in place
  // without a message here. Both limits are accepted: "0.01" is stored, "0" is not.
  if (StrToRealOk(S(EditImpurity->text()), impurity) && impurity >= 0.01 && impurity <= 10)
    st.LambdaImpurity = impurity;
  SetMouseRead(CBMouseRead->isChecked());
  st.LimitPeakJumpToFocus = CBLimitPeakJump->isChecked();
  SetHighlightFocus(CBHighlight->isChecked());
  st.NormRefToDifMax = CBNormRef->isChecked() ? 2 : 1;
  SetChartColor(chartColor_);
  ApplyLabelPosition(S(SpinLabelX->Edit()->text()), S(SpinLabelY->Edit()->text()));
  st.CountsPerSec = CBCountsPerSec->isChecked() ? 1 : 0;
  v.SetFocusForLinkedDif = CBFocusLinked->isChecked();
  st.RangesNormalization = std::max(0, RGRanges->checkedId());
  SetRangesNormalization(st.RangesNormalization);
  ApplyRefBarWidth(SpinBarWidth->Value());
  st.ColorShiftDifRef = SpinShift->Value();
  st.ObsCalcShift = CBObsCalcShift->isChecked();
  st.ObsCalcDivSqrtObs = CBObsCalcSqrt->isChecked();
  st.PrinterResolution = SpinPrinterRes->Value();
  // These hooks come after the assignments above so that the chart, the labels and the lists are
  // refreshed from the new values.
  Call(Tarvello.Ops.ApplyChartSettings);
  Call(Tarvello.Ops.HlavXrdLabel);
  Call(Tarvello.Ops.RefreshListWindow, ListGrid::All);
  st.RemoveK = CBRemoveK->isChecked();
}

// Reloading the controls first discards edits left over from an earlier showing that was
// cancelled. Messages are shown after either outcome, and the caller gets the modal result.
int TOptionDlg1::Proved() {
  Nastav();
  const int result = ShowModal();
  if (result == mrOk) Precti();
  ShowMessages();
  return result;
}

// Runs the same dialog held on the Fit All page, with the Apply and Save buttons hidden. Proved
// still loads and stores the controls of the other pages, so OK writes those back as well.
int TOptionDlg1::ProvedFitAll() {
  QPushButton* hidden[4] = {SaveGlobalBtn, SaveLocalBtn, ApplyBtn, SaveLocalDiffBtn};
  const int page = PageControl1->currentIndex();
  for (QPushButton* b : hidden) b->hide();
  PageControl1->setCurrentIndex(2);
  fitAllMode_ = true;
  const int result = Proved();
  // Must be cleared before the earlier page is restored, because the currentChanged handler would
  // otherwise send the tabs straight back to index 2.
  fitAllMode_ = false;
  for (QPushButton* b : hidden) b->show();
  PageControl1->setCurrentIndex(page);
  return result;
}

}  // namespace morvelan::tarvello::forms
