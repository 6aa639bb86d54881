// Jadrimo's main window over the transport state.
#include "suite/tools/jadrimo/jadrimo_forms.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/ui/dialogs.h"
#include "suite/ui/qchartu.h"
#include "suite/ui/qt_text.h"

namespace jadrimo {

using morvelan::FormatText;
using ui::Q;
using ui::S;

namespace {
// Shows the transport state in a window and turns menu, button and chart events into calls on it.
// The constructor builds the controls, and the command line is worked through only at the first
// paint. Handlers change the state first and then call Refresh, which rebuilds the chart and
// status bar from it, so the state is what counts and the chart is a copy. The doping spin box
// holds hundredths of N0; the search for the Fermi level drives that box step by step and
// recalculates at each value.
QPushButton* Button(QWidget* p, QLayout* l, const char* name, const char* caption, const char* hint) {
  auto* b = new QPushButton(caption, p);
  b->setObjectName(name);
  b->setToolTip(hint);
  l->addWidget(b);
  return b;
}
// Each kind adds a label and a pattern, both closed by a bar: "BoltzTrap trace
// (*.trace)|*.trace|".
std::string TransportFilter() {
  std::string f;
  for (const char* ext : {"trace", "condtens", "halltens", "invmass"}) {
    std::string label = FormatText(std::string(ext) == "invmass" ? "Quenlad %s" : "BoltzTrap %s", ext);
    f += FormatText("%s (*.%s)|*.%s|", label, ext, ext);
  }
  return f;
}
std::string DatFilter(const char* label) {
  // The label is formatted first and then put into the pattern: "Observed data %s" ends as
  // "Observed data dat (*.dat)|*.dat|", followed by the entry for all files.
  return FormatText("%s (*.%s)|*.%s|", FormatText(label, "dat"), "dat", "dat") + "All files (*)|*|";
}
}  // namespace

TForm1::TForm1(const std::vector<std::string>& args) : ui::TForm(nullptr, "Form1"), args_(args) {
  resize(1000, 673);
  setMinimumSize(700, 400);
  setFont(QFont("Segoe UI"));
  SetCaption(Jadrimo::VersionLine);
  morvelan::InitMorvIni();
  BuildMenus();
  BuildPanel();
  Chart1 = new ui::TChart(this, "Chart1");
  Chart1->SetLegendCheckBoxes(true);
  Chart1->TopAxis().SetVisible(false);
  Chart1->RightAxis().SetGridVisible(false);
  // The largest value of a curve stays below the frame, on either axis.
  Chart1->LeftAxis().SetAutoMargins(0, 0.05);
  Chart1->RightAxis().SetAutoMargins(0, 0.05);
  Layout()->addWidget(Chart1, 1);
  StatusBar1 = new ui::TStatusBar(this, "StatusBar1");
  // Eight panels, one for each entry of state.Panels; Refresh matches them by index.
  for (int w : {100, 100, 100, 50, 50, 120, 50, 50}) StatusBar1->AddPanel(w);
  Layout()->addWidget(StatusBar1);
  // The legend changes the chart's own series, so their visibility is copied back to the state
  // before Refresh rebuilds them. The indexes agree because Refresh adds the series in the order
  // of state.series.
  Chart1->OnClickLegend = [this](int, Qt::MouseButton, unsigned, int, int) {
    for (int i = 0; i < Chart1->SeriesCount() && i < static_cast<int>(state.series.size()); ++i)
      state.series[i].visible = Chart1->Series(i)->Active();
    state.ApplyLegendChecks();
    Refresh();
  };
  Chart1->OnClickSeries = [this](int series, int index, Qt::MouseButton, unsigned, int, int) {
    ui::TChartSeries* s = Chart1->Series(series);
    state.Panels[7] = FormatText("D=%d X=%4.2f Y=%8.6f", index, s->XValue(index), s->YValue(index));
    ui::StatusPanelFit(StatusBar1, 7, state.Panels[7]);
  };
  Chart1->OnZoom = [this] {
    // PushZoom takes no chart, so the active one has to be set first; the same holds for
    // ChartPopup below.
    ui::ActiveChart = Chart1;
    ui::PushZoom();
  };
  Chart1->OnUndoZoom = [this] { ui::ResetAxes(Chart1); };
  Chart1->OnDblClick = [this](int x, int y) {
    ui::ActiveChart = Chart1;
    QPoint g = Chart1->mapToGlobal(QPoint(x, y));
    ui::ChartPopup(g.x(), g.y());
  };
  ui::CenterForm(this);
  // Reading waits for the first paint, so the window is already on screen when messages or
  // progress appear.
  OnFirstPaint = [this] { StartUp(); };
}

void TForm1::BuildMenus() {
  std::vector<ui::MenuItemDef> items = {
      {0, "miFile", "File", nullptr},
      {1, "miOpen", "Open",
       [this] {
         morvelan::FileDialogRequest rq;
         rq.filter = TransportFilter();
         rq.defaultExt = "trace";
         morvelan::FileDialogResult res;
         if (!morvelan::GetPrompter().OpenFileDialog(rq, res) || res.files.empty()) return;
         EnableCommands(false);
         // False means a fatal error, and the window closes with its commands still disabled. A
         // file that cannot be opened gives true and leaves the window in use.
         if (!state.OpenTransportFile(res.files[0])) {
           close();
           return;
         }
         EnableCommands(true);
         Refresh();
       }},
      {1, "miOpenObserved1", "Open Observed",
       [this] {
         morvelan::FileDialogRequest rq;
         rq.filter = DatFilter("Observed data %s");
         rq.defaultExt = "dat";
         morvelan::FileDialogResult res;
         if (morvelan::GetPrompter().OpenFileDialog(rq, res) && !res.files.empty()) state.ReadObserved(res.files[0]);
         Refresh();
       }},
      {1, "", "-", nullptr},
      {1, "miExit", "Exit", [this] { close(); }},
      {0, "miExport", "Export", nullptr},
      {1, "miSaveZT", "Save ZT", [this] { btnSaveZT->click(); }},
      {1, "miUpDn", "Up&&Down", [this] { state.CombineSpinChannels(); morvelan::ShowMessages(); Refresh(); }},
      {1, "", "-", nullptr},
      {1, "miSavechecked1", "Save checked",
       [this] {
         morvelan::FileDialogRequest rq;
         rq.filter = DatFilter("Export data %s");
         rq.defaultExt = "dat";
         rq.overwritePrompt = true;
         rq.fileName = morvelan::ChangeFileExt(state.FileName, ".dat");
         morvelan::FileDialogResult res;
         if (morvelan::GetPrompter().SaveFileDialog(rq, res) && !res.files.empty()) state.SaveTable(res.files[0]);
         morvelan::ShowMessages();
         Refresh();
       }},
      {0, "miTools", "Tools", nullptr},
      {1, "miEFplus", "EF+", [this] { SearchFermiLevel(1); }},
      {1, "miEFminus", "EF-", [this] { SearchFermiLevel(-1); }},
      {1, "miZTchecked1", "ZT checked", [this] { state.SelectZtColumns(); Refresh(); }},
      {1, "", "-", nullptr},
      {1, "miCopy1", "Copy", [this] { Chart1->CopyToClipboard(); }},
      {1, "", "-", nullptr},
      {1, "miAbout1", "About", [] { ui::AboutUBox().show(); }},
  };
  ui::BuildMenuBar(MenuBar(), items);
}

void TForm1::BuildPanel() {
  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  auto* row = new QHBoxLayout(Panel1);
  btnExit = Button(Panel1, row, "btnExit", "Exit", "Exit program");
  btnPlotN = Button(Panel1, row, "btnPlotN", "Plot", "Plot the temperature dependence");
  seNe = new ui::TSpinEdit(Panel1, "seNe");
  seNe->SetMinValue(-10000);
  seNe->SetMaxValue(10000);
  seNe->SetValue(0);
  seNe->setToolTip("Hole(+) or Electron(-) doping \u00D7100");
  row->addWidget(seNe);
  Label1 = new QLabel("  e-h  ", Panel1);
  Label1->setObjectName("Label1");
  row->addWidget(Label1);
  cbCalc = new QCheckBox("Calc", Panel1);
  cbCalc->setObjectName("cbCalc");
  cbCalc->setChecked(true);
  cbCalc->setToolTip("Automatic calculation after change  of doping");
  row->addWidget(cbCalc);
  btnSaveZT = Button(Panel1, row, "btnSaveZT", "SaveZT", "Export data for ZT");
  btnUD = Button(Panel1, row, "btnUD", "UpDn", "Calculate weighted sum of spin up&&down");
  btnPlotT = Button(Panel1, row, "btnPlotT", "Plot", "Plot the dependence on chemical potential (Ef)");
  seTK = new ui::TSpinEdit(Panel1, "seTK");
  seTK->SetMinValue(1);
  seTK->SetMaxValue(MaxTemperatures);
  seTK->SetValue(1);
  seTK->setToolTip("Temperature(K) \u00D710");
  row->addWidget(seTK);
  Label3 = new QLabel(" T[K]   ", Panel1);
  Label3->setObjectName("Label3");
  row->addWidget(Label3);
  // Builds a button that stays down when clicked; the handlers below copy its position into the
  // state.
  auto toggle = [&](const char* name, const char* caption, const char* hint) {
    auto* b = new QToolButton(Panel1);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setCheckable(true);
    row->addWidget(b);
    return b;
  };
  sbtnEN = toggle("sbtnEN", "E/N", "Switch between plotting in dependence on chemical potential (E) or doping (N)");
  Button1 = Button(Panel1, row, "Button1", "E+", "");
  Button2 = Button(Panel1, row, "Button2", "E-", "");
  btnStop = Button(Panel1, row, "btnStop", "STOP", "Stop Ef searching");
  sbtnYR = toggle("sbtnYR", "YR", "Next checked data will be displayed with Y-axis right");
  row->addStretch(1);
  // The labels as wide as their widest texts (doping " e100.00 ", a
  // temperature " T[K]:-100 "): the controls in as many rows as the screen
  // asks for (on 800 px one row squeezed the spin boxes and labels).
  Label1->setMinimumWidth(Label1->fontMetrics().horizontalAdvance(" e100.00 ") + 4);
  Label3->setMinimumWidth(Label3->fontMetrics().horizontalAdvance(" T[K]:-100 ") + 4);
  ui::WrapRowToWidth(Panel1, ui::WorkAreaClientSize(this).width());
  Layout()->addWidget(Panel1);

  connect(btnExit, &QPushButton::clicked, this, [this] { close(); });
  connect(btnPlotN, &QPushButton::clicked, this, [this] {
    RecalcDoping();
    morvelan::ShowMessages();
  });
  // With "Calc" off the new doping only reaches N0 and the label; the table keeps its old doping
  // level until "Plot" is pressed.
  connect(seNe, &QAbstractSpinBox::editingFinished, this, [this] {
    if (cbCalc->isChecked()) {
      RecalcDoping();
      morvelan::ShowMessages();
    } else {
      ReadDoping();
    }
    morvelan::ProcessMessages();
  });
  // Qt emits clicked for a user's click or a call of click(), but not for setChecked.
  // SearchFermiLevel relies on this to switch the box off without starting a calculation.
  connect(cbCalc, &QCheckBox::clicked, this, [this](bool on) {
    if (on) btnPlotN->click();
  });
  connect(btnSaveZT, &QPushButton::clicked, this, [this] {
    // The order matters: the ZT columns are selected for the export, the table is saved, and then
    // the user's own selection is brought back.
    state.SelectZtColumns();
    state.SaveTable("");
    state.RestoreChecked();
    btnUD->setEnabled(true);
    morvelan::ShowMessages();
    Refresh();
  });
  connect(btnUD, &QPushButton::clicked, this, [this] {
    state.CombineSpinChannels();
    morvelan::ShowMessages();
    Refresh();
  });
  connect(btnPlotT, &QPushButton::clicked, this, [this] { PlotTemperatureSpin(); });
  connect(seTK, &QAbstractSpinBox::editingFinished, this, [this] { PlotTemperatureSpin(); });
  // Only the flag and the hint change here; the curves keep their points until the next plot.
  connect(sbtnEN, &QToolButton::toggled, this, [this](bool down) {
    state.ENDown = down;
    btnPlotT->setToolTip(down ? "Plot the dependence on the doping" : "Plot the dependence on chemical potential (Ef)");
  });
  connect(sbtnYR, &QToolButton::toggled, this, [this](bool down) {
    state.YRDown = down;
    sbtnYR->setToolTip(down ? "Next checked data will be displayed with Y-axis right"
                            : "Next checked data will be displayed with Y-axis left");
  });
  connect(Button1, &QPushButton::clicked, this, [this] { SearchFermiLevel(1); });
  connect(Button2, &QPushButton::clicked, this, [this] { SearchFermiLevel(-1); });
  // Only raises a flag, which StepToFermiLevel checks before each step, so the step in progress is
  // finished first.
  connect(btnStop, &QPushButton::clicked, this, [this] { StopFlag = true; });
}

// The STOP button is not in these lists, so it can still be used during a search. The ZT and
// observed-data commands also need the derived columns that only a "trace" file brings.
void TForm1::EnableCommands(bool on) {
  for (const char* name : {"miOpen", "miExit", "miUpDn", "miSavechecked1", "miEFplus", "miEFminus", "miCopy1", "miAbout1"})
    if (QAction* a = ui::FindMenuItem(this, name)) a->setEnabled(on);
  for (QWidget* w : std::initializer_list<QWidget*>{btnExit, btnPlotN, btnPlotT, btnUD, cbCalc, sbtnEN, sbtnYR, Chart1})
    w->setEnabled(on);
  const bool zt = on && state.DerivedTracePresent;
  for (const char* name : {"miOpenObserved1", "miSaveZT", "miZTchecked1"})
    if (QAction* a = ui::FindMenuItem(this, name)) a->setEnabled(zt);
  btnSaveZT->setEnabled(zt);
}

bool TForm1::ReadDoping() {
  int v = 0;
  // Text that is no whole number, such as a lone "-", leaves N0 and the label as they were.
  if (!morvelan::StrToIntOk(seNe->Text(), v)) return false;
  state.DopingSpin = ui::SpinEditValue(seNe, 0);
  // The box counts hundredths: 250 gives N0 = 2.5 and the label " h2.50 ", -50 gives -0.5 and "
  // e0.50 ".
  state.N0 = state.DopingSpin / 100.0;
  const double n0 = state.N0;
  Label1->setText(Q(n0 < 0 ? FormatText(" e%3.2f ", std::fabs(n0)) : n0 > 0 ? FormatText(" h%3.2f ", n0)
                                                                           : FormatText("  %3.2f ", n0)));
  return true;
}

void TForm1::RecalcDoping() {
  if (!ReadDoping()) return;
  EnableCommands(false);
  state.SelectedTemperature = ui::SpinEditValue(seTK, 1);
  state.ComputeDopingLevel();
  EnableCommands(true);
  Refresh();
}

// Moves the doping by step until FermiEnergy - ComparedEF changes sign or reaches zero, then goes
// back one step, so that the crossing lies just ahead. If the difference changes sign between 30
// and 40, steps of 10 end at 30. Returns false when the limit is reached without a crossing or
// STOP was pressed; the box then stays at the last value tried.
bool TForm1::StepToFermiLevel(int step) {
  const int limit = seNe->MaxValue();
  int v = ui::SpinEditValue(seNe, 0);
  // Taken once before the loop, because each RecalcDoping changes ComparedEF and the sign must be
  // compared with the starting point.
  const double d0 = state.FermiEnergy - state.ComparedEF;
  while (!StopFlag) {
    v += step;
    bool found = false;
    if (std::abs(v) <= limit) {
      seNe->SetValue(v);
      ReadDoping();
      // Lets a click on STOP be handled while the loop runs.
      morvelan::ProcessMessages();
      RecalcDoping();
      found = d0 * (state.FermiEnergy - state.ComparedEF) <= 0;
    }
    if (std::abs(v) >= limit || found) {
      if (found) {
        v -= step;
        seNe->SetValue(v);
        RecalcDoping();
      }
      return found;
    }
  }
  return false;
}

void TForm1::SearchFermiLevel(int sign) {
  EnableCommands(false);
  // The chart stays hidden during the search, since each step ends in a Refresh that rebuilds it.
  Chart1->hide();
  const bool calc = cbCalc->isChecked();
  cbCalc->setChecked(false);
  StopFlag = false;
  // A coarse pass in steps of 10 finds the interval and a pass in single steps narrows it; without
  // a crossing in the first pass the second is left out.
  if (StepToFermiLevel(10 * sign)) StepToFermiLevel(sign);
  // click() and not setChecked(true), because only click() emits the signal that starts the
  // recalculation.
  if (calc) cbCalc->click();
  EnableCommands(true);
  Chart1->show();
}

void TForm1::PlotTemperatureSpin() {
  const int i = ui::SpinEditValue(seTK, 1);
  state.SelectedTemperature = i;
  // The choice is stored even when the table has no such temperature; only the plot is left out.
  // This also covers an empty table.
  if (i < 1 || i > state.nT()) return;
  // T is negative where no doping level was found, so the label can read " T[K]:-100 ".
  Label3->setText(Q(FormatText(" T[K]:%1.0f ", state.temps[i - 1].T)));
  state.PlotAgainstEnergy(i);
  Refresh();
}

void TForm1::Refresh() {
  // Changes made to the controls below could lead back here, so a nested call returns at once.
  if (syncing_) return;
  syncing_ = true;
  Chart1->RemoveAllSeries();
  for (size_t i = 0; i < state.series.size(); ++i) {
    const PlotSeriesData& d = state.series[i];
    // The first two series are not column curves and are drawn as plain lines; the column series
    // get circles.
    int k = i < 2 ? ui::AddLineSeries(Chart1, d.color) : ui::AddPointLineSeries(Chart1, d.color, ui::psCircle, 3);
    ui::TChartSeries* s = Chart1->Series(k);
    s->SetTitle(d.title);
    s->SetVertAxis(d.right ? ui::aRightAxis : ui::aLeftAxis);
    if (i == 0) ui::SeriesLineWidth(Chart1, k, 2);
    if (i >= 2) ui::SetPointerHollow(Chart1, k, d.hollow);
    std::vector<double> x, y;
    for (auto [px, py] : d.points) x.push_back(px), y.push_back(py);
    s->SetData(x, y);
    s->SetActive(d.visible);
  }
  Chart1->SetTitleText(state.ChartTitle);
  Chart1->BottomAxis().SetTitle(state.PlotMode == 2 ? "Temperature (K)"
                                : state.ENDown      ? "electrons(-) < doping > holes(+)"
                                                    : "Energy (eV)");
  Chart1->Redraw();
  // The upper limit follows the table but never falls below 1, the lower limit of the box.
  seTK->SetMaxValue(std::max(state.nT(), 1));
  btnUD->setEnabled(state.UpDnEnabled);
  for (int i = 0; i < 8; ++i)
    if (!state.Panels[i].empty() && StatusBar1->PanelText(i) != " " + state.Panels[i] + " ")
      ui::StatusPanelFit(StatusBar1, i, state.Panels[i]);
  StatusBar1->SetColor(state.StatusColor ? state.StatusColor : 0xF0F0F0);
  syncing_ = false;
}

void TForm1::StartUp() {
  ui::AboutUBox().InitU(Jadrimo::VersionLine, "15.05.2025");
  const bool close_ = state.StartUp(args_);
  // The box must take over the doping from the command line before ReadDoping runs, or ReadDoping
  // would set N0 back to the box's old value.
  seNe->SetValue(state.DopingSpin);
  ReadDoping();
  EnableCommands(true);
  Refresh();
  // The zero timer puts off closing until control is back in the event loop, as this runs from
  // inside the first paint.
  if (close_) QTimer::singleShot(0, this, [this] { close(); });
}

}  // namespace jadrimo
