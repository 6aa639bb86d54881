// The fit window (fit_dlg.h).
#include "suite/crandel/measurement/fit_dlg.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPrinter>
#include <cmath>
#include <filesystem>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/control/options_dlg.h"
#include "suite/crandel/control/crandel_view.h"
#include "suite/ui/qchartu.h"
#include "suite/ui/qt_services.h"
#include "suite/ui/qt_text.h"

namespace crandel {

namespace {
// The columns the user can edit. They follow the six fixed columns set in IniGrid, so a change in
// the column layout must be made in both places.
constexpr int ColValue = 6, ColCode = 7, ColMult = 8;
}

// The window keeps the caller's pointer and works directly on that fit, so the fit must live as
// long as the window. Controls are created before the menu and the signal connections, because
// later steps here refer to them.
TFitDlg1::TFitDlg1(QWidget* parent, DiffusFit* fit) : ui::TForm(parent, "FitDlg1"), fit_(fit) {
  SetCaption("Fit");
  setMinimumSize(600, 300);
  auto* tools = new QHBoxLayout;
  Layout()->addLayout(tools);
  // Buttons appear in the toolbar in the order of these calls; the object name is set apart from
  // the visible caption.
  auto tool = [&](const char* name, const char* caption, const char* hint) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(caption);
    if (hint) b->setToolTip(hint);
    tools->addWidget(b);
    return b;
  };
  ToolButtonFit1 = tool("ToolButtonFit1", " Fit 1", "Fit 1 iteration");
  ToolButtonFit = tool("ToolButtonFit", "  Fit ", "Fit 1-9  iterations");
  SpinEditFit = new QSpinBox(this);
  SpinEditFit->setObjectName("SpinEditFit");
  SpinEditFit->setRange(1, 9);
  SpinEditFit->setValue(9);
  tools->addWidget(SpinEditFit);
  ToolButtonExit = tool("ToolButtonExit", "Exit ", nullptr);
  TrackBar1 = new QSlider(Qt::Horizontal, this);
  TrackBar1->setObjectName("TrackBar1");
  TrackBar1->setRange(-60, 17);
  tools->addWidget(TrackBar1);
  auto spin = [&](const char* name) {
    auto* s = new QSpinBox(this);
    s->setObjectName(name);
    tools->addWidget(s);
    return s;
  };
  SpinEdit1 = spin("SpinEdit1");
  SpinEdit2 = spin("SpinEdit2");
  SpinEdit3 = spin("SpinEdit3");
  lbNfit = new QLabel(this);
  lbNfit->setObjectName("lbNfit");
  Layout()->addWidget(lbNfit);
  auto* body = new QHBoxLayout;
  Layout()->addLayout(body, 1);
  DBChartFit = new ui::TChart(this, "DBChartFit");
  DBChartFit->setMinimumSize(300, 200);
  body->addWidget(DBChartFit, 1);
  StringGrid1 = new ui::TStringGrid(this, "StringGrid1");
  body->addWidget(StringGrid1);
  build_chart();
  StatusBar1 = new ui::TStatusBar(this, "StatusBar1");
  for (int w : {50, 100, 80, 50, 150, 100}) StatusBar1->AddPanel(w);
  Layout()->addWidget(StatusBar1);
  IniGrid();
  ui::BuildMenuBar(MenuBar(), {
      {0, "File1", "&File", nullptr},
      {1, "Save1", "&Save", [] {}},
      {1, "Exit1", "E&xit", [this] { close(); }},
      {0, "Calc1", "&Calc", nullptr},
      {1, "miFit", "&Fit", [this] { ToolButtonFitClick(); }},
      {1, "miFit1", "Fit &1", [this] { ToolButtonFit1Click(); }},
      {1, "miCalcCalc1", "&Calc", [this] { miCalcCalc1Click(); }},
      {0, "Tools1", "&Tools", nullptr},
      {1, "miMarqEdit1", "&Marquardt", [this] { miMarqEdit1Click(); }},
      {1, "miHardCopy1", "&Hard Copy", [this] { miHardCopy1Click(); }},
      {1, "miFixedfitrange1", "Fixed fit range", [this] { miFixedfitrange1Click(); }, "", ui::miCheckable | ui::miChecked},
      {1, "miPlot1", "Plot", [this] { miPlot1Click(); }, "", ui::miCheckable},
      {1, "miCheckOutofrange1", "Check Out of range", [this] { miCheckOutofrange1Click(); }, "",
       ui::miCheckable | ui::miChecked},
      {0, "Help1", "&Help", nullptr},
      {1, "Content1", "&Content", [] {}},
      {1, "miAbout1", "&About", [this] { miAbout1Click(); }},
  });
  FixedFitRange = true;     // checked in the form
  // Has to follow the creation of the spin boxes and the menu, since it sets the tick and enables
  // one of the two range boxes. The result is SpinEdit2 enabled and SpinEdit3 disabled.
  miFixedfitrange1Click();  // toggled once: the window starts with it off

  connect(ToolButtonFit1, &QToolButton::clicked, this, [this] { ToolButtonFit1Click(); });
  connect(ToolButtonFit, &QToolButton::clicked, this, [this] { ToolButtonFitClick(); });
  connect(ToolButtonExit, &QToolButton::clicked, this, [this] { close(); });
  // updating_ is set while ShowFitState writes the controls. Without the test, those writes would
  // come back as user changes, and for the range boxes would start ApplyFitRange, which calls
  // ShowFitState again.
  connect(TrackBar1, &QSlider::valueChanged, this, [this](int v) { if (!updating_) TrackBar1Change(v); });
  for (QSpinBox* s : {SpinEdit1, SpinEdit2, SpinEdit3})
    connect(s, qOverload<int>(&QSpinBox::valueChanged), this, [this] { if (!updating_) ApplyFitRange(); });
  StringGrid1->OnSetEditText = [this](int c, int r) { StringGrid1SetEditText(c, r); };
  // OnFitClosed is looked up when the window closes, so it can be assigned after construction.
  OnClose = [this] { if (OnFitClosed) OnFitClosed(); };
}

// The order of the table fixes the series numbers, and DrawFit addresses the series by these
// numbers.
void TFitDlg1::build_chart() {
  // 0 data (crosses, no line), 1 calc, 2 the tau construction (X in its own
  // order), 3 and 4 the logarithmic distances on the right axis; 5 and 6 the
  // data and distances of the points outside the fit range in red.
  const struct {
    ui::TColor colour;
    bool crosses, ascending, right;
  } look[7] = {{0x000000, true, true, false},  {0x0000FF, false, true, false}, {0xFF0000, false, false, false},
               {0x0000FF, true, true, true},   {0x008000, false, true, true},  {0xFF0000, true, true, false},
               {0xFF0000, true, true, true}};
  for (const auto& l : look) {
    ui::TChartSeries* s = DBChartFit->Series(l.ascending ? ui::AddLineSeries(DBChartFit, l.colour)
                                                         : DBChartFit->AddSeries(ui::skLine, false));
    s->SetColor(l.colour);
    if (l.crosses) {
      s->SetLineStyle(ui::lsNone);
      s->Pointer().Visible = true;
      s->Pointer().Style = ui::psCross;
      s->Pointer().HorizSize = s->Pointer().VertSize = 3;
      s->Pointer().PenColor = l.colour;
    }
    if (l.right) s->SetVertAxis(ui::aRightAxis);
    s->SetShowInLegend(false);
  }
  AttachChartPopup(DBChartFit);
}

// Sorts the points into the seven series in one pass and then writes the series. Points with zero
// weight go to the red series 5 and 6, the others to 0 and 3. The logarithmic distances and the
// tau construction need the four parameters tau, Tx, start time and start value, so a smaller
// model shows only data and calculated curve.
void TFitDlg1::DrawFit() {
  const DiffusFit& f = *fit_;
  const int n = f.N();
  std::vector<double> x[7], y[7];
  const bool model = f.NPar >= 4;
  const double tau = f.P[1].Value, tx = f.P[2].Value, time0 = f.P[3].Value, t0 = f.P[4].Value;
  // For a falling transient the sign turns the distance to the asymptote positive. With t0 = 1 and
  // tx = -2 the asymptote is -1, and a point at 0 gives -1 * (-1 - 0) = 1.
  const double sign = tx < 0 ? -1 : 1, asymptote = t0 + tx;
  auto add = [&](int series, double px, double py) {
    x[series].push_back(px);
    y[series].push_back(py);
  };
  for (int k = 1; k <= n; ++k) {
    const auto i = static_cast<size_t>(k);
    const bool in = f.W[i] > 0;
    add(in ? 0 : 5, f.X[i], f.Y[i]);
    // Calc can be shorter than the data, so its size is tested before each use.
    if (i < f.Calc.size()) add(1, f.X[i], f.Calc[i]);
    if (!model) continue;
    // Points on or beyond the asymptote have no logarithm and are left out. For an exponential
    // approach the remaining distances lie on a straight line with slope -1/tau, which makes
    // deviations easy to see.
    if (sign * (asymptote - f.Y[i]) > 0) add(in ? 3 : 6, f.X[i], std::log(sign * (asymptote - f.Y[i])));
    if (i < f.Calc.size() && sign * (asymptote - f.Calc[i]) > 0)
      add(4, f.X[i], std::log(sign * (asymptote - f.Calc[i])));
  }
  if (model && n >= 1) {
    // The fraction 1 - 1/e of the step, reached one tau after the start: t0 = 1 and tx = 2 give a
    // level of about 2.264.
    const double level = t0 + 0.6321205588 * tx;
    // Drawn as one line: along the level to time0 + tau, down to t0, back to time0, up to the
    // asymptote and on to the last X. X runs backwards on the way, so the points must keep this
    // order.
    const double corner[6][2] = {{time0, level}, {time0 + tau, level}, {time0 + tau, t0},
                                 {time0, t0},    {time0, asymptote},   {f.X[static_cast<size_t>(n)], asymptote}};
    for (const auto& c : corner) add(2, c[0], c[1]);
  }
  for (int s = 0; s < 7; ++s) {
    ui::TChartSeries* series = DBChartFit->Series(s);
    if (s == 2) {
      // Cleared even when no construction was made, so that the lines of an earlier model do not
      // remain.
      series->Clear();
      for (size_t k = 0; k < x[s].size(); ++k) series->AddXY(x[s][k], y[s][k]);
    } else {
      series->SetData(x[s], y[s]);
    }
  }
}

// The switch only takes effect in ApplyFitRange, where it adds tau and Tx to the chart of the main
// view.
void TFitDlg1::miPlot1Click() {
  Plot = !Plot;
  if (QAction* a = ui::FindMenuItem(this, "miPlot1")) a->setChecked(Plot);
}

void TFitDlg1::miCheckOutofrange1Click() {
  CheckOutOfRange = !CheckOutOfRange;
  // Passed on at once, and again before each fit or iteration, so the fit follows the menu tick.
  fit_->CheckRange = CheckOutOfRange;
  if (QAction* a = ui::FindMenuItem(this, "miCheckOutofrange1")) a->setChecked(CheckOutOfRange);
}

void TFitDlg1::miHardCopy1Click() {
  std::string printer_name;
  int copies = 1;
  if (!morvelan::GetPrompter().PrintDialog(printer_name, copies)) return;
  // An empty text means the chart was printed; otherwise the text is the failure shown to the
  // user. A cancelled print dialog has already returned.
  const std::string failure =
      ui::PrintToChoice(printer_name, copies, nullptr, [this](QPrinter& printer) { return DBChartFit->Print(printer); });
  if (!failure.empty()) morvelan::GetPrompter().ShowMessage(failure);
}

void TFitDlg1::miAbout1Click() {
  morvelan::GetPrompter().ShowMessage(
      "Newton-Raphson-Marquardt" + morvelan::LineBreak +
      morvelan::FormatText("===========================\r\nMaximum: \r\nData: %d\r\nParameters: %d", DiffusFit::MaxPoints,
                           DiffusFit::MaxParams));
}

// Messages are processed after each text so the panel is repainted during longer calculations.
// Other window events can therefore also run at this point.
void TFitDlg1::panel(int i, const std::string& text) {
  ui::StatusPanelFit(StatusBar1, i, text);
  morvelan::ProcessMessages();
}

// Moves the pending messages into the last panel, joined as "first; second", with a red
// background. Clearing the queue keeps them from showing up again later; with none pending, the
// panel loses its text and colour.
void TFitDlg1::show_messages() {
  std::vector<std::string> lines = morvelan::PendingMessages();
  std::string text;
  for (const std::string& l : lines) text += (text.empty() ? "" : "; ") + l;
  panel(5, text);
  StatusBar1->PanelLabel(5)->setStyleSheet(text.empty() ? "" : "background-color: #FFAAAA");
  morvelan::ClearMessages();
}

void TFitDlg1::IniGrid() {
  StringGrid1->SetColCount(9);
  StringGrid1->SetFixedCols(6);
  StringGrid1->SetFixedRows(1);
  StringGrid1->SetEditable(true);
  const char* heads[9] = {"", "", "Value", "esd", "Shift", "R", "Value", "Param", "Mult"};
  const int widths[9] = {32, 24, 48, 40, 40, 16, 48, 16, 32};
  // Keeps one row below the fixed heading even when there are no parameters.
  if (StringGrid1->RowCount() < 2) StringGrid1->SetRowCount(2);
  for (int c = 0; c < 9; ++c) {
    StringGrid1->Cells[c][0] = heads[c];
    StringGrid1->SetColWidth(c, widths[c]);
  }
}

// The value appears twice: column 2 is the fixed display, column 6 the copy the user edits and
// CtiJednuRadku reads back. Both carry q.Decimals decimals. Shift is the change against OldValue.
void TFitDlg1::JednaRadka(int row, int p) {
  const FitParam& q = fit_->P[static_cast<size_t>(p)];
  auto fixed = [&](double v) { return morvelan::FormatText("%.*f", q.Decimals, v); };
  StringGrid1->Cells[0][row] = q.Name;
  StringGrid1->Cells[1][row] = q.Unit;
  StringGrid1->Cells[2][row] = fixed(q.Value);
  StringGrid1->Cells[3][row] = fixed(q.Esd);
  StringGrid1->Cells[4][row] = fixed(q.Value - q.OldValue);
  StringGrid1->Cells[5][row] = fit_->NotRefined(p) ? "X" : "";
  StringGrid1->Cells[ColValue][row] = fixed(q.Value);
  StringGrid1->Cells[ColCode][row] = std::to_string(q.Code);
  StringGrid1->Cells[ColMult][row] = morvelan::FormatText("%.3f", q.Mult);
}

// Parameter p goes to row p, as row 0 holds the headings. The unrefined parameters are counted
// afresh before their number is shown.
void TFitDlg1::NaplnGrid() {
  StringGrid1->SetRowCount(std::max(2, fit_->NPar + 1));
  IniGrid();
  for (int p = 1; p <= fit_->NPar; ++p) JednaRadka(p, p);
  fit_->CountUnrefined();
  panel(3, "NR: " + std::to_string(fit_->Unrefined));
}

bool TFitDlg1::CtiJednuRadku(int row, int p) {
  return fit_->ReadRow(p, StringGrid1->Cell(ColValue, row), StringGrid1->Cell(ColCode, row),
                       StringGrid1->Cell(ColMult, row));
}

bool TFitDlg1::PrectiGrid() {
  bool ok = true;
  // The row is read before ok is tested, so one bad row does not keep the following rows from
  // being read. With the operands swapped, reading would stop at the first error.
  for (int p = 1; p <= fit_->NPar; ++p) ok = CtiJednuRadku(p, p) && ok;
  fit_->RenumberCodes();
  // Only queued here; the callers display it through show_messages.
  if (!ok) morvelan::AddMessage("Some parameter is not a number");
  return ok;
}

// Brings all controls in line with the fit, and is the common last step of every action that
// changes it. It only reads the results, apart from the recount in NaplnGrid.
void TFitDlg1::ShowFitState() {
  updating_ = true;
  int n = fit_->N();
  // The ranges are set before the values because a spin box limits a value to its current range.
  // The first point stays below the last: 100 points allow 1 to 99 and 2 to 100, and an empty fit
  // gives 1 to 1 and 2 to 2.
  SpinEdit1->setRange(1, std::max(1, n - 1));
  SpinEdit2->setRange(2, std::max(2, n));
  SpinEdit3->setRange(2, std::max(2, n));
  SpinEdit1->setValue(fit_->FitFirst);
  SpinEdit2->setValue(fit_->FitLast);
  // Both ends count, so a range from 5 to 14 shows 10 points.
  SpinEdit3->setValue(fit_->FitLast - fit_->FitFirst + 1);
  TrackBar1->setValue(fit_->TrackPosition);
  updating_ = false;
  panel(0, morvelan::FormatText("%d - %d", fit_->Iterations, fit_->TotalIterations));
  panel(1, morvelan::FormatText("R: %8.6f, %8.6f", fit_->R, fit_->R - fit_->PrevR));
  panel(2, morvelan::FormatText("M: %7.6f", fit_->Lambda));
  int weighted = 0;
  for (int k = 1; k <= n; ++k) weighted += fit_->W[static_cast<size_t>(k)] > 0;
  double tau = fit_->P[1].Value;
  int a = fit_->FitFirst, b = fit_->FitLast;
  // Guards the indexing of X, which starts at 1; with a range outside the data the old label
  // stays. The last number tells how many tau the range covers: X from 1 to 9 with tau 2 gives
  // 4.00, and a zero tau prints 0.
  if (n >= 1 && a >= 1 && b <= n)
    lbNfit->setText(ui::Q(morvelan::FormatText("%d/%d X1[%d]=%3.1f X2[%d]=%3.1f (X2-X1)/Tau=%4.2f", n, weighted, a,
                                               fit_->X[static_cast<size_t>(a)], b, fit_->X[static_cast<size_t>(b)],
                                               tau != 0 ? (fit_->X[static_cast<size_t>(b)] - fit_->X[static_cast<size_t>(a)]) / tau : 0.0)));
  NaplnGrid();
  DrawFit();
}

void TFitDlg1::ProvedFit(const std::string& title, int multiplier, bool show, double tauLimit) {
  SetCaption(title);
  fit_->CheckRange = CheckOutOfRange;
  fit_->ProvedFit(multiplier, tauLimit);
  ShowFitState();
  show_messages();
  // The parameter hides the method of the same name, hence this->. With show false the window is
  // updated but its visibility is left alone.
  if (show) this->show();
}

// The grid is read first, so edited values, codes and multipliers enter the iterations. If any
// cell is not a number, no iteration runs and only the message appears.
void TFitDlg1::iterate(int n) {
  panel(5, "");
  if (!PrectiGrid()) {
    show_messages();
    return;
  }
  fit_->CheckRange = CheckOutOfRange;
  fit_->Iterace(n);
  ShowFitState();
  show_messages();
}

// Recalculates the curve and the residual for the edited parameters without refining them. Lambda
// is set back to 10 because the parameters may have moved away from the last fit.
void TFitDlg1::Calculation() {
  if (PrectiGrid()) {
    fit_->Reziduum();
    fit_->SetLambda(10);
    ShowFitState();
  }
  show_messages();
}

// An empty text counts as 0, while a text that is not a number leaves lambda unchanged and gives
// no message.
void TFitDlg1::MarquardtText(const std::string& text) {
  std::string t = morvelan::DelBlanks(text);
  double v = 0;
  if (t.empty()) t = "0";
  if (!morvelan::StrToRealOk(t, v)) return;
  fit_->SetLambda(v);
  ShowFitState();
}

void TFitDlg1::miMarqEdit1Click() {
  std::string v = morvelan::FormatText("%.6f", fit_->Lambda);
  if (morvelan::GetPrompter().InputQuery("Marquardt", "Marquardt", v)) MarquardtText(v);
}

void TFitDlg1::TrackBar1Change(int position) {
  fit_->SetLambdaFromTrack(position);
  panel(2, morvelan::FormatText("M: %7.6f", fit_->Lambda));
}

// Takes the new range from the spin boxes, lets an existing fit follow it with a few iterations,
// and redraws. Which box gives the end of the range depends on the fixed range mode.
void TFitDlg1::ApplyFitRange() {
  int n = fit_->N();
  int a = SpinEdit1->value() >= 1 ? SpinEdit1->value() : 1, b = n;
  if (SpinEdit2->isEnabled()) {
    b = SpinEdit2->value() >= 1 ? SpinEdit2->value() : n;
  } else {
    // The length stays fixed and the end moves with the start: start 10 and length 20 give 10 + 20
    // - 1 = 29, limited to the last point and to at least one point after the start.
    b = morvelan::ClampIntBetween(a + 1, n, a + SpinEdit3->value() - 1);
  }
  fit_->ApplyFitRange(a, b);
  int weighted = 0;
  for (int k = 1; k <= n; ++k) weighted += fit_->W[static_cast<size_t>(k)] > 0;
  // Refits only if iterations were made before and the weighted points outnumber NRef. At most
  // five single iterations follow, ending early when no parameter is left unrefined or the fit
  // stops as singular.
  if (fit_->TotalIterations > 0 && fit_->NRef < weighted)
    for (int j = 0; j < 5 && fit_->Unrefined > 0 && !fit_->SingularStop; ++j) fit_->Iterace(1);
  // Plots tau and Tx over the end of the range, so stepping through ranges shows how much the
  // result depends on where the data are cut.
  if (Plot && b >= 1 && b <= n) {
    View().DiffusChartPoint(2, 0, fit_->X[static_cast<size_t>(b)], fit_->P[1].Value);
    View().DiffusChartPoint(2, 1, fit_->X[static_cast<size_t>(b)], fit_->P[2].Value);
  }
  ShowFitState();
  show_messages();
}

// Exactly one of the two boxes is enabled: the length in fixed mode, the last point otherwise.
// ApplyFitRange reads the mode from SpinEdit2 being enabled, so the two must change together.
void TFitDlg1::miFixedfitrange1Click() {
  FixedFitRange = !FixedFitRange;
  if (QAction* a = ui::FindMenuItem(this, "miFixedfitrange1")) a->setChecked(FixedFitRange);
  SpinEdit3->setEnabled(FixedFitRange);
  SpinEdit2->setEnabled(!FixedFitRange);
}

// Each edit recalculates the curve at once, and the grid is then rewritten from the fit.
void TFitDlg1::StringGrid1SetEditText(int c, int r) {
  panel(4, morvelan::FormatText("SetEditText R:%d C:%d V:%s", r, c, StringGrid1->Cell(c, r)));
  Calculation();
}

}  // namespace crandel

#include "suite/common/suite_clock.h"
#include "suite/crandel/control/crandel_settings.h"
#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/control/crandel_view.h"
#include "suite/crandel/measurement/diffusivity.h"
#include "suite/crandel/measurement/run.h"
#include "suite/crandel/measurement/seebeck.h"
#include "suite/crandel/measurement/seebeck_dlg.h"

namespace crandel {

namespace {
// The button text doubles as the state: the ShowFit hook compares it with "Show Fit" to choose
// between showing and hiding, so both texts must match there. The contents are refreshed before
// the window appears.
void show_fit(TSeebeckDlg& dlg, TFitDlg1& fit, bool on) {
  dlg.btnShowFit->setText(on ? "Hide Fit" : "Show Fit");
  if (on) {
    fit.ShowFitState();
    fit.show();
  } else {
    fit.hide();
  }
}
}  // namespace

// Loads a file into the shared DiffusSeries, replacing the series held there, and evaluates it
// with the current sample length. Returns whether the file was read, not whether the evaluation
// succeeded.
bool OpenDiffusFile(TSeebeckDlg& dlg, TFitDlg1& fit, const std::string& path) {
  DiffusSeries_Type& s = DiffusSeries;
  ClearDiffusSeries(s);
  // A file is evaluated with a minimum of 20 points. The value goes back to 40 below whether or
  // not the read succeeds, so later measurements are not affected.
  s.MinimumPoints = 20;
  s.channel = DiffusChannelFromName(path);
  bool read = ReadDiffusFile(path, s);
  if (read) {
    View().DiffusChartTitle(1, 0, ChannelDefs[static_cast<size_t>(s.channel)].Name);
    RedrawDiffusSeries(s);
    // Keep the reading's messages past the evaluation, which clears its own.
    std::vector<std::string> kept = morvelan::PendingMessages();
    DiffusEvaluate(s, FitData, true, Program_State.Sample.Length_mm, Settings.Tau_Limit_to_calculate);
    for (const std::string& m : kept) morvelan::AddMessage(m);
    Seebeck.Memo.push_back(morvelan::FormatText("%8.3f %8.3f %8.3f %8.3f %s", s.Tau, s.Fitted[2], s.Fitted[3],
                                                s.Fitted[4], path));
    dlg.ShowStatus();
    if (fit.isHidden()) show_fit(dlg, fit, true);
  }
  s.MinimumPoints = 40;
  morvelan::ShowMessages();
  return read;
}

// The hooks keep plain pointers to both windows, so neither may be destroyed while the other can
// still call them.
void InstallDiffusivityHooks(TSeebeckDlg& dlg, TFitDlg1& fit) {
  TSeebeckDlg* d = &dlg;
  TFitDlg1* f = &fit;
  dlg.ShowFit = [d, f] { show_fit(*d, *f, d->btnShowFit->text() == "Show Fit"); };
  // Closing the window by its own controls has to reset the button text too, or the next click
  // would hide a window that is already closed.
  fit.OnFitClosed = [d] { d->btnShowFit->setText("Show Fit"); };
  dlg.FitStab = [d, f] {
    FitStabilityHistory(Ch_Tabs, false);
    d->ShowStatus();
    f->ShowFitState();
  };
  dlg.Open = [d, f] {
    morvelan::FileDialogRequest req;
    req.title = "Open";
    req.filter = "Diffusivity files (*.diffus*)|*.diffus*|All files (*.*)|*.*";
    req.fileMustExist = true;
    morvelan::FileDialogResult res;
    if (morvelan::GetPrompter().OpenFileDialog(req, res) && !res.files.empty()) OpenDiffusFile(*d, *f, res.files[0]);
  };
  dlg.Save = [d] {
    if (DiffusSeries.N <= 0) return;
    morvelan::FileDialogRequest req;
    req.title = "Save As";
    req.defaultExt = "diffus";
    req.filter = "Diffusivity files (*.diffus)|*.diffus|All files (*.*)|*.*";
    req.overwritePrompt = true;
    morvelan::FileDialogResult res;
    if (morvelan::GetPrompter().SaveFileDialog(req, res) && !res.files.empty()) {
      std::string path = res.files[0];
      // The extension is added only when the name has none: "run1" becomes "run1.diffus", while
      // "run1.txt" stays as typed.
      if (std::filesystem::path(path).extension().empty()) path += ".diffus";
      if (WriteDiffusFile(path, DiffusSeries, Run.CurrentPoint, Seebeck.Steps[0].Tab,
                          morvelan::FormatDateTime("dd.mm.yyyy hh:nn:ss", morvelan::Now())))
        Seebeck.Memo.push_back(path);
      d->ShowStatus();
    }
    morvelan::ShowMessages();
  };
}

}  // namespace crandel
