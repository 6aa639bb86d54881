// The peak-fit dialog (fitdlg1.h).
#include "suite/tarvello/forms/fitdlg1.h"
#include "suite/tarvello/forms/tarvellocommands.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QSlider>
#include <QToolBar>

#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/fitdialog.h"
#include "suite/tarvello/fitresults.h"
#include "suite/tarvello/forms/dialog_parts.h"
#include "suite/tarvello/forms/fitmemo.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/tarvello/tarvellofit.h"
#include "suite/ui/dialogs.h"
#include "suite/ui/qchartu.h"
#include "suite/ui/qt_text.h"
#include "suite/ui/widgets.h"

namespace morvelan::tarvello::forms {

// Lets the user fit peaks to a measured curve by working on a shared fit record in the program
// state, which the grid, chart, menus and tool bar display and change. Commands call free fit
// functions, and these reach the form through hooks that the constructor binds and the destructor
// empties. Many commands are wrapped so that AfterCommand then renews the status displays. A fit
// starts either in Proved, which shows the form modally, or in ProvedMacro, which hands over a
// port of callbacks to drive it. The flag filling_ marks changes made by the program, so that
// handlers do not mistake them for input.
TFitDlg1& FitDlg1() { return SharedDialog<TFitDlg1>::Get(); }
void DestroyFitDlg1() { SharedDialog<TFitDlg1>::Destroy(); }

namespace {

TFitWork& FW() { return Tarvello.FitWork; }

// The bytes run blue, green, red from the highest down, so 0x0000FF is red and 0xFF0000 is blue.
constexpr ui::TColor clBlack = 0x000000, clRed = 0x0000FF, clFuchsia = 0xFF00FF, clBlue = 0xFF0000,
                     clPurple = 0x800080;

// Chart series of the dialog.
enum : int { sObserved = 0, sBars = 1, sCalc = 2, sBackground = 3, sMark = 4, sFine = 5 };

}  // namespace

TFitDlg1::TFitDlg1(QWidget* parent) : ui::TForm(parent, "FitDlg1") {
  SetCaption("Fit");
  move(10, 10);
  resize(900, 560);
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName("MainMenu1");
  Layout()->setMenuBar(MainMenu1);
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName("ToolBar1");
  Layout()->addWidget(ToolBar1);

  SpinEditFit = new ui::TSpinEdit(this, "SpinEditFit");
  SpinEditFit->SetMinValue(1);
  SpinEditFit->SetMaxValue(9);
  SpinEditFit->SetValue(9);
  SpinEditBg = new ui::TSpinEdit(this, "SpinEditBg");
  ComboBoxFce = new QComboBox(this);
  ComboBoxFce->setObjectName("ComboBoxFce");
  TrackBar1 = new QSlider(Qt::Horizontal, this);
  TrackBar1->setObjectName("TrackBar1");
  // The position is ten times the decimal exponent of the Marquardt value: -60 stands for 10^-6, 0
  // for 1 and 27 for 10^2.7, about 501.
  TrackBar1->setRange(-60, 27);
  TrackBar1->setFixedWidth(120);
  lbAlf2 = new QLabel(this);
  lbAlf2->setObjectName("lbAlf2");

  // Wraps a command so that the displays are renewed after it. The inner lambda holds its own copy
  // of f, since it is called long after this constructor has returned.
  auto run = [this](auto f) {
    return [this, f] {
      f();
      AfterCommand();
    };
  };
  ui::BuildToolBar(ToolBar1, {
      {"ToolButtonFit1", " Fit 1", "Fit 1 iteration", "", run([] {
         RunFit(1);
         ShowMessages();
       })},
      {"ToolButtonFit", "  Fit ", "Fit 1-9  iterations", "", run([this] {
         RunFit(ui::SpinEditValue(SpinEditFit, 9));
         ShowMessages();
       })},
  });
  ToolBar1->addWidget(SpinEditFit);
  ui::BuildToolBar(ToolBar1, {
      {"ToolButtonSave", "Save ", "Save results in file.tarvelloit", "", run([] { SaveFit(); })},
      {"ToolButton2thpnt", "=>Ref ", "Fitted peak to Reference", "", run([] { PeaksToReference(); })},
      {"ToolButtonExit", "Exit ", "", "", [this] { close(); }},
  });
  ToolBar1->addWidget(ComboBoxFce);
  ToolBar1->addWidget(TrackBar1);
  ToolBar1->addWidget(new QLabel(" Bg: ", this));
  ToolBar1->addWidget(SpinEditBg);
  // The chart and grid used by these handlers are created further down. That works because the
  // handlers run on a click, when both exist.
  ui::BuildToolBar(ToolBar1, {
      {"ToolButtonZvyrazPik", "MP ", "Mark selected peak in graph", "", [this] { ZvyrazPik(StringGrid1->Row()); },
       ui::miCheckable},
      {"ToolButton3", "A ", "Reset graph zoom", "", [this] {
         DBChartFit->UndoZoomAll();
         DBChartFit->Redraw();
       }},
  });
  ToolBar1->addWidget(lbAlf2);

  auto* row = new QHBoxLayout;
  DBChartFit = new ui::TChart(this, "DBChartFit");
  DBChartFit->BottomAxis().SetTitle("2theta");
  DBChartFit->LeftAxis().SetTitle("Intensity");
  // Room above the strongest point for it and the label of its line.
  DBChartFit->LeftAxis().SetAutoMargins(0, 0.1);
  DBChartFit->SetLegendVisible(false);
  DBChartFit->setCursor(Qt::CrossCursor);
  StringGrid1 = new ui::TStringGrid(this, "StringGrid1");
  row->addWidget(DBChartFit, 1);
  row->addWidget(StringGrid1);
  Layout()->addLayout(row, 1);
  StatusBar1 = new ui::TStatusBar(this, "StatusBar1");
  for (int w : {50, 100, 80, 50, 150, 100, 50}) StatusBar1->AddPanel(w, "");
  Layout()->addWidget(StatusBar1);

  IniGrid();
  BuildMenus();
  // The hooks write to the grid, chart, slider and profile list, so they are bound after all of
  // these have been created.
  BindHooks();
  FW().nb = 2;
  const double scale = Tarvello.Startup.ScreenScale;
  // Only enlarges: a scale of 1.5 turns a width of 900 into 1350, while 1 or less keeps the size
  // set above.
  if (scale > 1) {
    resize(static_cast<int>(width() * scale), static_cast<int>(height() * scale));
    ui::StatusBarScale(StatusBar1, 1, scale);
  }

  // Qt emits activated for a choice by the user and not for setCurrentIndex, so IniGrid and the
  // ShowProfileKind hook do not come back as commands.
  connect(ComboBoxFce, &QComboBox::activated, this, [this](int i) {
    ChangeProfileKind(i);
    AfterCommand();
  });
  // valueChanged also fires when the program moves the slider, hence the guard. A user's move to
  // -30 sets 10^-3 = 0.001.
  connect(TrackBar1, &QSlider::valueChanged, this, [this](int p) {
    if (filling_) return;
    SetMarquardt(std::pow(10.0, p / 10.0));
    ShowStatus();
  });
  // textChanged fires for SetValue too, so filling_ holds back the program's own changes, and
  // TextValid holds back text that is not a valid number yet.
  connect(SpinEditBg->Edit(), &QLineEdit::textChanged, this, [this] {
    if (!filling_ && SpinEditBg->TextValid()) PoEditBg();
  });
  // The edit is echoed in panel 4 even while the program fills the grid; the recalculation is for
  // user edits alone.
  StringGrid1->OnSetEditText = [this](int c, int r) {
    StatusBar1->SetPanelText(4, FormatText("SetEditText R:%d C:%d V:%s", r, c, StringGrid1->Cell(c, r)));
    if (filling_) return;
    RecalcFromGrid();
    AfterCommand();
  };
  StringGrid1->OnSelectCell = [this](int c, int r) {
    StatusBar1->SetPanelText(4, FormatText("SelectCell R:%d C:%d", r, c));
    ZvyrazPik(r);
  };
  // Keeps the last mouse position in axis units, because the "Add Peak" item of the popup arrives
  // later and without coordinates.
  DBChartFit->OnMouseMove = [this](unsigned, int x, int y) {
    mouseX_ = DBChartFit->BottomAxis().CalcPosPoint(x);
    mouseY_ = DBChartFit->LeftAxis().CalcPosPoint(y);
  };
  // Records which chart the popup was opened for; the "Add Peak" handler compares it with this
  // form's chart.
  DBChartFit->OnDblClick = [this](int x, int y) {
    ui::ActiveChart = DBChartFit;
    ui::ChartPopup(DBChartFit->mapToGlobal(QPoint(x, y)).x(), DBChartFit->mapToGlobal(QPoint(x, y)).y());
  };
  // The chart popup's user item adds a peak at the mouse.
  if (QAction* user = ui::QChartuDlg().Item("UserItem")) {
    user->setText("Add Peak");
    user->setVisible(true);
    // The popup is shared with other charts, so its item can be triggered for one of them; the
    // test keeps that from adding a peak here.
    connect(user, &QAction::triggered, this, [this] {
      if (ui::ActiveChart == DBChartFit) AddPeakAtMouse();
    });
  }
  OnShow = [this] {
    if (FitMemoDlg().WasVisible) FitMemoDlg().show();
  };
  // Removing the series makes the next Redraw build them afresh, and fineSeries_ is zeroed to
  // match. The table window's visibility is read before hide(), since afterwards it would read
  // false and OnShow would not bring the window back.
  OnClose = [this] {
    for (int s = DBChartFit->SeriesCount() - 1; s >= 0; --s) DBChartFit->RemoveSeries(s);
    fineSeries_ = 0;
    FitMemoDlg().WasVisible = FitMemoDlg().isVisible();
    FitMemoDlg().hide();
  };
}

// The hooks capture this form but live in the program state, so they are replaced by empty ones
// before the form is gone.
TFitDlg1::~TFitDlg1() { FW().Hooks = FitHooks(); }

// The number that opens each entry is its depth: 0 for a menu in the bar, 1 for an item in it and
// 2 for an item of a submenu, as in Edit, Uniform, FWHM.
void TFitDlg1::BuildMenus() {
  auto cmd = [this](std::function<void()> f) {
    return [this, f] {
      f();
      AfterCommand();
    };
  };
  // The text is passed by reference: it holds the suggested value on entry and the typed one on
  // return. A false result means the caller leaves the setting as it is.
  auto ask = [](const std::string& caption, const std::string& prompt, std::string& value) {
    return GetPrompter().InputQuery(caption, prompt, value);
  };
  ui::BuildMenuBar(MainMenu1, {
      {0, "File1", "&File", nullptr},
      {1, "Save1", "Save", cmd([] { SaveFit(); })},
      {1, "SaveAs1", "Save As...", nullptr, "", ui::miDisabled},
      {1, "Print1", "Print...", [this] { TiskFit(); }},
      {1, "PrintSetup1", "Print Setup...", [] { PrinterSetup(); }},
      {1, "Exit1", "Exit", [this] { close(); }},
      {1, "ExitMacro1", "Exit Macro", [this] {
         // During a modal stop the macro is waiting in ShowModal, so the form ends with mrAbort,
         // which the port's ShowModal callback recognises. Otherwise a plain close is enough.
         FW().MacroRun = false;
         if (IsModalRunning()) SetModalResult(mrAbort);
         else close();
       }, "", ui::miDisabled},
      {0, "Edit1", "&Edit", nullptr},
      {1, "Uniform1", "Uniform", nullptr},
      {2, "UniformFWHM", "FWHM", cmd([ask] {
         // Suggests the value of peak 1, written with the decimals of its kind, and applies the
         // answer to all peaks. Eta and Asymmetry below work alike.
         std::string v = FixedText(FitRecord(fkFWHM, 1).Value, 0, FitKindDecimals(fkFWHM));
         if (ask("FWHM All peaks", "FWHM All peaks", v)) UniformValue(fkFWHM, v);
       })},
      {2, "UniformEta", "Eta", cmd([ask] {
         std::string v = FixedText(FitRecord(fkEta, 1).Value, 0, FitKindDecimals(fkEta));
         if (ask("Eta All peaks", "Eta All peaks", v)) UniformValue(fkEta, v);
       })},
      {2, "UniformAsym", "Asymmetry", cmd([ask] {
         std::string v = FixedText(FitRecord(fkAsymmetry, 1).Value, 0, FitKindDecimals(fkAsymmetry));
         if (ask("Asymmetry All peaks", "Asymmetry All peaks", v)) UniformValue(fkAsymmetry, v);
       })},
      {2, "UniformRatio", "Intensity Ratio", cmd([] { KeepIntensityRatio(); })},
      {1, "Individual1", "Individual", nullptr},
      {2, "IndividualFWHM", "FWHM", cmd([] { IndividualCodes(fkFWHM); })},
      {2, "IndividualEta", "Eta", cmd([] { IndividualCodes(fkEta); })},
      {2, "IndividualAsym", "Asymmetry", cmd([] { IndividualCodes(fkAsymmetry); })},
      {2, "IndividualInt", "Intensity", cmd([] { IndividualCodes(fkIntensity); })},
      {1, "Alpha21", "Alpha2/Alpha1", cmd([this, ask] {
         // Fine curves are switched off before the question is asked and stay off even if it is
         // cancelled.
         if (FineOn()) SetFineCurves(false);
         std::string v = GeneralText(FW().R2);
         if (ask("Alpha2/Alpha1", "Alpha2/Alpha1", v)) SetAlpha2Ratio(v);
       })},
      {1, "FwhmRange1", "FWHM range", cmd([ask] {
         std::string v = GeneralText(FW().Window);
         if (ask("FWHM range", "FWHM range", v)) SetFwhmRange(v);
       })},
      {1, "Marquardt1", "Marquardt", cmd([ask] {
         std::string v = GeneralText(FW().Marquardt);
         if (ask("Marquardt", "Marquardt", v)) SetMarquardtText(v);
       })},
      {1, "FineStep1", FormatText("%s (%d)", "Fine Step Coeff.", FW().FineStep), cmd([this, ask] {
         std::string v = std::to_string(FW().FineStep);
         if (!ask("Increase number of steps of calc. peaks", "by:", v)) return;
         // The menu caption carries the current step, so it is rewritten after a change; a step of
         // 4 reads "Fine Step Coeff. (4)".
         FW().FineStep = FineStepFromText(v);
         if (QAction* a = ui::FindMenuItem(MainMenu1, "FineStep1"))
           a->setText(ui::Q(FormatText("%s (%d)", "Fine Step Coeff.", FW().FineStep)));
       })},
      {1, "Weights1", "Weights", nullptr},
      {2, "WeightsEqual", "Equal", cmd([] { SetWeights(0); })},
      {2, "WeightsLog", "Log10", cmd([] { SetWeights(1); })},
      {0, "Calc1", "&Calc", nullptr},
      {1, "Fit2", "Fit", cmd([this] {
         RunFit(ui::SpinEditValue(SpinEditFit, 9));
         ShowMessages();
       })},
      {1, "Fit11", "Fit 1", cmd([] {
         RunFit(1);
         ShowMessages();
       })},
      {1, "CalcItem", "Calc", cmd([] { RecalcFromGrid(); })},
      {1, "MarqUp1", "Marquardt Up", cmd([] { MarquardtUp(); })},
      {1, "MarqDown1", "Marquardt Down", cmd([] { MarquardtDown(); })},
      {0, "Peak1", "&Peak", nullptr},
      {1, "AddPeak1", "Add", cmd([this] { AddPeakDialog(); })},
      {1, "RemovePeak1", "Remove", cmd([this] { RemovePeakDialog(); })},
      {0, "Background1", "&Background", nullptr},
      {1, "PolynomOrder1", "Polynom order", cmd([this] { BackgroundOrderDialog(); })},
      {1, "ShowPolynom1", "Show polynom", [] {
         // The coefficients in the shared message window, one a line.
         ui::TUnitPomDlg& w = ui::UnitPomDlg();
         const std::string text = BackgroundPolynomText();
         // Each line must end in "\r\n" to be added. For "a\r\nb\r\n" the ends are found at 1 and
         // 4, giving "a" and "b"; the search from 6 finds nothing and the loop stops.
         for (size_t from = 0, at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
           w.Memo1->Lines.Add(text.substr(from, at - from));
         w.show();
       }},
      {0, "Tools1", "&Tools", nullptr},
      {1, "ParametersTable1", "Parameters Table", [this] {
         TFitMemoDlg& m = FitMemoDlg();
         m.setVisible(!m.isVisible());
         // The tick is taken from the window itself after the switch, so the menu matches what is
         // on screen.
         if (QAction* a = ui::FindMenuItem(MainMenu1, "ParametersTable1")) a->setChecked(m.isVisible());
       }, "", ui::miCheckable},
      {1, "FinePeaks1", "Fine Peaks", cmd([this] {
         // SetFineCurves redraws only when switching off, so the recalculation is what follows up
         // on switching on.
         SetFineCurves(!FineOn());
         RecalcFromGrid();
       }), "", ui::miCheckable},
      {1, "FineCalcDiff1", "Fine Calc => Diff", cmd([] { FitCurvesToDiffractograms(0); }), "", ui::miDisabled},
      {1, "FinePeaksDiff1", "Fine Peaks => Diff", cmd([] { FitCurvesToDiffractograms(1); }), "", ui::miDisabled},
      {1, "PeakRef1", "Peak => Ref", cmd([] { PeaksToReference(); })},
      {1, "CalcDiff1", "Calc => Diff", cmd([] { CalcCurveToDiffractogram(); })},
      {1, "HardCopy1", "Hard Copy", [this] { DBChartFit->CopyToClipboard(); }},
      {0, "Help1", "&Help", nullptr},
      {1, "Content1", "Content", [] {
         ShowHelpContents();
         ShowMessages();
       }},
      {1, "About1", "About", [] { GetPrompter().ShowMessage(FitAboutText()); }},
  });
}

void TFitDlg1::BindHooks() {
  FitHooks& h = FW().Hooks;
  h.FillGrid = [this] { NaplnGrid(); };
  h.ReadGrid = [this] { PrectiGrid(); };
  h.Redraw = [this] { Redraw(); };
  h.ResultTable = [this] { MemoVypis(); };
  h.ShowProfileKind = [this](int k) { ComboBoxFce->setCurrentIndex(k); };
  // Without the guard the slider's handler would send its whole-number position back as a new
  // Marquardt value: 0.002 is nearest to position -27, which would return as about 0.001995.
  h.ShowSlider = [this](int p) {
    filling_ = true;
    TrackBar1->setValue(p);
    filling_ = false;
  };
}

void TFitDlg1::AfterCommand() {
  ShowMarquardt();
  ShowStatus();
  ShowAlf2();
}

void TFitDlg1::IniGrid() {
  ui::TStringGrid& g = *StringGrid1;
  g.SetColCount(FitGridColumns);
  g.SetFixedCols(6);
  g.SetFixedRows(1);
  g.SetEditable(true);
  const char* heads[] = {"", "", "Value", "esd", "Shift", "R", "Value", "Param", "Mult"};
  // The widths of a 96 dpi screen with the small grid font, widened by half
  // for the fonts here.
  const int widths[] = {48, 36, 72, 60, 60, 24, 72, 24, 48};
  // The loop reads both arrays up to FitGridColumns, so each needs at least that many entries; a
  // new column means a new heading and a new width.
  for (int c = 0; c < FitGridColumns; ++c) {
    g.SetColWidth(c, widths[c]);
    g.SetCell(c, 0, heads[c]);
  }
  int total = 0;
  // Adds one pixel per column to its width: the nine widths sum to 444, which makes 453, and 477
  // with the margin of 24.
  for (int w : widths) total += w + 1;
  g.setFixedWidth(total + 24);
  ComboBoxFce->clear();
  // The position in the list is passed to ChangeProfileKind as the kind itself, so the items must
  // stand in the order of the kind numbers.
  for (int k = 0; k < 5; ++k) ComboBoxFce->addItem(ProfileKindName(k));
  ComboBoxFce->setCurrentIndex(0);
}

void TFitDlg1::JednaRadka(int row, int kind, int k) {
  const FitGridRow cells = RecordGridCells(kind, k);
  for (int c = 0; c < FitGridColumns; ++c) StringGrid1->SetCell(c, row, cells[static_cast<size_t>(c)]);
}

// Reverses JednaRadka: gathers all cells of the row as text and leaves it to ReadRecordGridCells
// to take them over into the record.
void TFitDlg1::CtiJednuRadku(int row, int kind, int k) {
  FitGridRow cells;
  for (int c = 0; c < FitGridColumns; ++c) cells[static_cast<size_t>(c)] = StringGrid1->Cell(c, row);
  ReadRecordGridCells(kind, k, cells);
}

// Rebuilds the grid from the fit record. The row count is set first, since peaks may have been
// added or removed, and row 0 is skipped because it holds the headings. filling_ keeps these
// writes from being treated as edits that start a recalculation.
void TFitDlg1::NaplnGrid() {
  filling_ = true;
  StringGrid1->SetRowCount(FitGridRowCount());
  for (int r = 1; r < FitGridRowCount(); ++r) {
    int kind = 0, k = 0;
    if (FitGridRecord(r, kind, k)) JednaRadka(r, kind, k);
  }
  filling_ = false;
  CountNotConverged();
  MemoVypis();
  ShowStatus();
}

// Stops at the shorter of the grid and the record list, so no row is read that one of them lacks,
// for example before the grid has been refilled.
void TFitDlg1::PrectiGrid() {
  // Intensity rows come first: their heights are read with the etas as
  // they stand before the eta rows are read.
  for (int r = 1; r < std::min(StringGrid1->RowCount(), FitGridRowCount()); ++r) {
    int kind = 0, k = 0;
    if (FitGridRecord(r, kind, k)) CtiJednuRadku(r, kind, k);
  }
}

// Replaces the full text of the three panes, so nothing of an earlier result remains in them.
void TFitDlg1::MemoVypis() {
  TFitMemoDlg& m = FitMemoDlg();
  const auto& memo = FW().Memo;
  ui::TMemo* panes[] = {m.Memo1, m.Memo2, m.Memo3};
  for (int p = 0; p < 3; ++p) {
    std::string text;
    for (const std::string& l : memo[static_cast<size_t>(p)]) text += l + "\n";
    panes[p]->Lines.SetText(text);
  }
}

// Panel 4 also shows the echo of grid edits and selections, so an empty status text leaves it
// alone. In the other panels an empty text clears the old one.
void TFitDlg1::ShowStatus() {
  for (int i = 0; i < FitStatusPanels; ++i)
    if (!FW().Status[static_cast<size_t>(i)].empty() || i != 4)
      ui::StatusPanelFit(StatusBar1, i, FW().Status[static_cast<size_t>(i)]);
}

void TFitDlg1::ShowAlf2() { lbAlf2->setText(ui::Q(Alpha2LabelText())); }

bool TFitDlg1::FineOn() const { return FW().FineOn; }

// Keeps the flag, its tick and the two commands that need fine curves in step. Switching off
// redraws at once to remove the curves; after switching on, the caller has to bring about the
// redraw.
void TFitDlg1::SetFineCurves(bool on) {
  FW().FineOn = on;
  if (QAction* a = ui::FindMenuItem(MainMenu1, "FinePeaks1")) a->setChecked(on);
  for (const char* n : {"FineCalcDiff1", "FinePeaksDiff1"})
    if (QAction* a = ui::FindMenuItem(MainMenu1, n)) a->setEnabled(on);
  if (!on) Redraw();
}

// Brings the chart in line with the fit record. The basic series are created only when missing and
// otherwise just get new data, and the bars are refilled before the peak mark, which copies its
// points from them.
void TFitDlg1::Redraw() {
  const TFitWork& f = FW();
  ui::TChart& c = *DBChartFit;
  // Series 0..4 are made at every set-up.
  if (c.SeriesCount() < sFine) {
    // An incomplete set is removed first so that numbering starts at 0. The series must then be
    // added in the order of the enum (observed, bars, calculated, background, mark), because they
    // are addressed by those numbers.
    for (int s = c.SeriesCount() - 1; s >= 0; --s) c.RemoveSeries(s);
    const int obs = ui::AddPointLineSeries(&c, clBlack, ui::psCross, 3);
    c.Series(obs)->SetLineStyle(ui::lsNone);
    // Bars need ascending x in the chart layer; the marked peak finds its
    // bars by position.
    const int bars = c.AddSeries(ui::skBar, true);
    c.Series(bars)->SetColor(clRed);
    c.Series(bars)->BarPenColor = c.Series(bars)->BarBrushColor = clRed;
    c.Series(bars)->Marks().Visible = true;
    // Reflections at one angle (511 and 333 of a cubic cell) or a line's
    // alpha-2 twin beside the next line keep their labels apart.
    c.Series(bars)->Marks().AvoidOverlap = true;
    ui::AddLineSeries(&c, clRed);
    ui::AddLineSeries(&c, clFuchsia);
    const int mark = ui::AddPointSeries(&c, clBlack);
    c.Series(mark)->Marks().Visible = true;
    fineSeries_ = 0;
  }
  // The points are stored from index 1, so the copy starts one past begin() and takes nd values:
  // nd = 3 takes elements 1, 2 and 3. Each array therefore needs at least nd + 1 elements.
  std::vector<double> x(f.X.begin() + 1, f.X.begin() + 1 + f.nd);
  c.Series(sObserved)->SetData(x, std::vector<double>(f.Yo.begin() + 1, f.Yo.begin() + 1 + f.nd));
  c.Series(sCalc)->SetData(x, std::vector<double>(f.Yc.begin() + 1, f.Yc.begin() + 1 + f.nd));
  c.Series(sBackground)->SetData(x, std::vector<double>(f.Yb.begin() + 1, f.Yb.begin() + 1 + f.nd));
  ui::TChartSeries& bars = *c.Series(sBars);
  bars.Clear();
  for (int k = 1; k <= f.np; ++k) {
    // The bar is as high as the intensity times the shape factor of the peak's eta. The twin line,
    // drawn only if its position is valid, is scaled by R2: a bar of 200 with R2 = 0.5 has a twin
    // of 100.
    const double h = f.Params[fkIntensity][k].Value * ShapeFactor(f.Params[fkEta][k].Value);
    bars.AddXY(f.Params[fkPosition][k].Value, h, f.Params[fkPosition][k].Label);
    if (f.X2Valid[k]) bars.AddXY(f.X2[k], f.R2 * h, f.Params[fkIntensity][k].Name);
  }
  // Has to come after the bars are refilled, since the mark looks up its position and height in
  // them.
  ZvyrazPik(StringGrid1->Row());
  // Fine curves: kept while the number of curves stays, else made again.
  const std::vector<FitCurve> curves = f.FineOn ? FineCurves() : std::vector<FitCurve>{};
  if (static_cast<int>(curves.size()) != fineSeries_) {
    while (c.SeriesCount() > sFine) c.RemoveSeries(c.SeriesCount() - 1);
    for (const FitCurve& fc : curves)
      ui::AddLineSeries(&c, fc.Peak == 0 ? clRed : fc.Line == 1 ? clBlue : clPurple);
    fineSeries_ = static_cast<int>(curves.size());
  }
  // Curve i belongs to series 5 + i, right behind the five basic ones.
  for (size_t i = 0; i < curves.size(); ++i) c.Series(sFine + static_cast<int>(i))->SetData(curves[i].X, curves[i].Y);
  c.Redraw();
}

// Marks the peak of the given grid row. The old mark is cleared before the tests, so each early
// return below leaves no mark. The series count is checked because a row can be selected before
// the first Redraw has made the series.
void TFitDlg1::ZvyrazPik(int row) {
  if (DBChartFit->SeriesCount() <= sMark) return;
  ui::TChartSeries& mark = *DBChartFit->Series(sMark);
  mark.Clear();
  QAction* mp = ui::FindMenuItem(ToolBar1, "ToolButtonZvyrazPik");
  if (!mp || !mp->isChecked()) return;
  const std::string name = StringGrid1->Cell(1, row);
  int k = 0;
  // The peak number follows the first character of the name, so a letter followed by 12 gives k =
  // 12. Names that are empty, start with B or have no number from 1 to np belong to no peak.
  if (name.empty() || name[0] == 'B' || !StrToIntOk(name.substr(1), k) || k < 1 || k > FW().np) return;
  // The peak's bar and its twin's bar in series 1.
  const ui::TChartSeries& bars = *DBChartFit->Series(sBars);
  // Exact comparison of doubles works here because Redraw put these very values into the bars
  // without any arithmetic. If a position has changed since then, no bar matches and -1 is
  // returned; of two bars at one x the first is taken.
  auto barAt = [&](double x) {
    for (int i = 0; i < bars.Count(); ++i)
      if (bars.XValue(i) == x) return i;
    return -1;
  };
  const int peak = barAt(FW().Params[fkPosition][k].Value);
  if (peak < 0) return;
  mark.AddXY(bars.XValue(peak), bars.YValue(peak), bars.Label(peak));
  if (FW().X2Valid[k])
    if (int twin = barAt(FW().X2[k]); twin >= 0) mark.AddXY(bars.XValue(twin), bars.YValue(twin), " ");
}

// The limits are set before the value so that it is judged against the new range. filling_ keeps
// the change of text from starting PoEditBg.
void TFitDlg1::InicBgSpinEdit() {
  filling_ = true;
  SpinEditBg->SetMinValue(1);
  SpinEditBg->SetMaxValue(FitMaxBackground);
  SpinEditBg->SetIncrement(1);
  SpinEditBg->SetValue(FW().nb);
  filling_ = false;
}

void TFitDlg1::PoEditBg() {
  // The qualifier picks the free function; the bare name would find this method instead.
  tarvello::PoEditBg(ui::SpinEditValue(SpinEditBg, FW().nb));
  AfterCommand();
}

// Common start for a slot: on failure it returns before the form is touched. The spin box,
// fine-curve menu items and zoom are then reset, as they may still show the previous fit. Exit
// Macro is available only while a macro runs.
bool TFitDlg1::ProvedInic(int slot) {
  std::string caption;
  if (!FitProvedInic(slot, caption)) return false;
  SetCaption(caption);
  FitMemoDlg().SetCaption(caption);
  if (QAction* a = ui::FindMenuItem(MainMenu1, "ExitMacro1")) a->setEnabled(FW().MacroRun);
  InicBgSpinEdit();
  SetFineCurves(FW().FineOn);
  DBChartFit->UndoZoomAll();
  AfterCommand();
  return true;
}

bool TFitDlg1::Proved(int slot) {
  // Clears the flags an earlier macro may have left. This precedes ProvedInic, which reads
  // MacroRun to set the Exit Macro item.
  FW().MacroRun = FW().NoFiles = FW().PerPeakFiles = false;
  if (!ProvedInic(slot)) return false;
  CalcFit(true);
  AfterCommand();
  ShowModal();
  return true;
}

// Gives the macro code control of the form without knowing its class. The callbacks capture this
// form, so the port must not be used after the form is destroyed.
FitDialogPort TFitDlg1::Port() {
  FitDialogPort port;
  port.SetCaption = [this](const std::string& c) {
    SetCaption(c);
    FitMemoDlg().SetCaption(c);
    if (QAction* a = ui::FindMenuItem(MainMenu1, "ExitMacro1")) a->setEnabled(FW().MacroRun);
    InicBgSpinEdit();
  };
  port.Show = [this] {
    AfterCommand();
    show();
  };
  // The form may already be on screen from Show, so it is hidden before it comes up again as
  // modal. mrAbort is the result set by Exit Macro, and clearing MacroRun records that the macro
  // is to end.
  port.ShowModal = [this] {
    hide();
    AfterCommand();
    if (ShowModal() == mrAbort) FW().MacroRun = false;
  };
  port.Close = [this] { close(); };
  return port;
}

bool TFitDlg1::ProvedMacro(int slot, int iterations) { return tarvello::ProvedMacro(slot, iterations, Port()); }

void TFitDlg1::TiskFit() {
  PrintWithDialog([this](QPrinter& printer, const std::string&) { return PrintChartLandscape(*DBChartFit, printer, 0); });
}

// A cancelled question or text that is not a number, at either step, leaves the peaks unchanged.
// AddPeak takes the intensity first, although the angle is asked first.
void TFitDlg1::AddPeakDialog() {
  std::string t, i;
  double tv = 0, iv = 0;
  if (!GetPrompter().InputQuery("Add Peak", "2Theta:", t) || !StrToRealOk(t, tv)) return;
  if (!GetPrompter().InputQuery("Add Peak", "Intensity:", i) || !StrToRealOk(i, iv)) return;
  AddPeak(iv, tv);
}

void TFitDlg1::RemovePeakDialog() {
  // Suggests the peak of the selected row, or peak 1 if the row belongs to none.
  int start = GridRowPeak(StringGrid1->Row());
  if (start < 1) start = 1;
  // This number dialog is shared with BackgroundOrderDialog, so caption, label and limits are set
  // on each use; the upper limit is the current number of peaks.
  ui::TInCisloDlg& d = ui::InCisloDlg();
  d.SetCaption("Remove Peak");
  d.Label1->setText("Peak Number:");
  d.SpinEdit1->SetMinValue(1);
  d.SpinEdit1->SetMaxValue(FW().np);
  d.SpinEdit1->SetValue(start);
  if (d.ShowModal() != mrOk) return;
  RemovePeak(ui::SpinEditValue(d.SpinEdit1, start));
}

void TFitDlg1::BackgroundOrderDialog() {
  ui::TInCisloDlg& d = ui::InCisloDlg();
  d.SetCaption("Number of background polynom coefficients");
  // Empties the label, which may still read "Peak Number:" from the other use of this dialog.
  d.Label1->setText("");
  d.SpinEdit1->SetMinValue(1);
  d.SpinEdit1->SetMaxValue(FitMaxBackground);
  d.SpinEdit1->SetValue(FW().nb);
  if (d.ShowModal() != mrOk) return;
  FW().nb = ui::SpinEditValue(d.SpinEdit1, FW().nb);
  // The spin box takes the new count silently, then PoEditBg applies it once.
  InicBgSpinEdit();
  PoEditBg();
}

// Uses the position saved by the last mouse move over the chart, with y as the intensity and x as
// the angle. The popup item is not wrapped like the menu commands, so AfterCommand is called here.
void TFitDlg1::AddPeakAtMouse() {
  if (GetPrompter().MessageDlg(AddPeakQuestion(mouseX_, mouseY_), mtConfirmation, mbYesNo) == mrNo) return;
  AddPeak(mouseY_, mouseX_);
  AfterCommand();
}

}  // namespace morvelan::tarvello::forms
