// The structure fit window.
#include "suite/selvane/fit_dlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/bvs_listings.h"
#include "suite/selvane/fit_files.h"
#include "suite/selvane/main_form.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/vzd_record.h"

namespace morvelan::selvane {

namespace {

// Runs an interactive Marquardt fit of the structure from two editable grids, parameters and data
// items, over the shared FitModel and FitState. Proved opens the window and fills the grids.
// Calculation and Fit then go one way round: typed cells into the model, the calculation, the
// model back into the grids. The status texts also process pending events, so Busy switches the
// commands off meanwhile. Accept and Discard set a flag and close; closing leads to Finish, which
// ends the fit by that flag.
const char* const kBusyMenus[] = {"Finish1", "File1", "Tools1", "Calculation1"};
const char* const kBusyTools[] = {"ToolButtonFit1", "ToolButtonFit", "ToolButtonDiscard", "ToolButtonAccept"};

// The structure file's path with its extension exchanged, so the proposal stays in the same
// folder: data/quartz.abc with ".hessian" gives data/quartz.hessian. A structure without a file
// name gives an empty proposal.
std::string DefaultFileName(const char* extension) {
  const std::string name = vzdp[0].FileName.str();
  return name.empty() ? std::string() : std::filesystem::path(name).replace_extension(extension).string();
}

// Strips blanks at both ends, not tabs. An all-blank text has to return early, since substr from
// npos would throw.
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The save dialog of a fit file, named after the structure file; empty when
// cancelled.
std::string AskSaveName(const std::string& description, const std::string& extension) {
  FileDialogRequest q;
  q.filter = FormatText("%s (*.%s)|*.%s|All files|*.*|", description, extension, extension);
  q.fileName = DefaultFileName(("." + extension).c_str());
  q.defaultExt = extension;
  FileDialogResult r;
  if (!GetPrompter().SaveFileDialog(q, r) || r.files.empty()) return std::string();
  return r.files[0];
}

// The window's height at 96 pixels per inch.
constexpr int kDesignHeight = 450;

// Fixed notation with the parameter's decimals (at most 12 significant).
std::string ParamText(double x, int decimals) { return FixedText(x, 0, std::clamp(decimals, 0, 12)); }

}  // namespace

std::string FitAboutText() {
  return "SelvaneFit V2.32" + LineBreak + "===============" + LineBreak + "Maximum: " + LineBreak +
         FormatText("Data: %d", MaxFitData) + LineBreak + FormatText("Parameters: %d", MaxFitParams);
}

TFitDlg1::TFitDlg1(QWidget* parent, double pixelsPerInch) : ui::TForm(parent, "FitDlg1") {
  SetCaption("Fit");
  // The handlers use SpinEditFit and the grids when a command runs, not now, so the list can be
  // built before those widgets exist.
  std::vector<ui::MenuItemDef> menus = {
      {0, "Calculation1", "Calculation", nullptr, "", 0},
      {1, "Fit11", "Fit 1", [this] { Fit(1); }, "", 0},
      {1, "Fit2", "Fit", [this] { Fit(SpinEditFit->value()); }, "", 0},
      {1, "Calculate1", "Calculate", [this] { Calculation(); }, "", 0},
      {0, "Finish1", "Finish", nullptr, "", 0},
      {1, "Accept1", "Accept", [this] { Accept(); }, "", 0},
      {1, "Discard1", "Discard", [this] { Discard(); }, "", 0},
      {0, "File1", "File", nullptr, "", 0},
      {1, "Savedata1", "Save data", [this] { SaveData(); }, "", 0},
      {1, "Loaddata1", "Load data", [this] { LoadData(); }, "", 0},
      {1, "Saveparamaters1", "Save paramaters", nullptr, "", ui::miDisabled},
      {1, "Loadparameters1", "Load parameters", nullptr, "", ui::miDisabled},
      {0, "Tools1", "Tools", nullptr, "", 0},
      {1, "Marquardtdampingfactor1", "Marquardt damping factor", [this] { Marquardt(); }, "", 0},
      {1, "Adddistances1", "Add distances", [this] { AddData(true, false, false); }, "", 0},
      {1, "Addangles1", "Add angles", [this] { AddData(false, true, false); }, "", 0},
      {1, "Adddistancesangles1", "Add distances&&angles", [this] { AddData(true, true, false); }, "", 0},
      {1, "AddRegularPolyedra1", "Add Regular Polyedra", [this] { AddData(true, true, true); }, "", 0},
      {1, "Reducedata1", "Reduce data", [this] { Reduce(); }, "", 0},
      {1, "Fillgrids1", "Fill grids",
       [this] {
         if (QAction* a = ui::FindMenuItem(this, "Fillgrids1")) FitDialogState.FillGrids = a->isChecked();
       },
       "", ui::miCheckable | ui::miChecked},
      {1, "SaveHessian1", "Save Hessian", [this] { SaveHessianFile(); }, "", 0},
      {0, "Help1", "Help", nullptr, "", 0},
      {1, "Content1", "Content", nullptr, "", ui::miDisabled},
      {1, "About1", "About", [this] { About(); }, "", 0},
  };
  ui::BuildMenuBar(MenuBar(), menus);
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName("ToolBar1");
  // The tool bar is filled in several calls because the spin box and the slider have to stand
  // between the buttons.
  ui::BuildToolBar(ToolBar1, {{"ToolButtonFit1", " Fit 1", "Fit 1 iteration", "", [this] { Fit(1); }, 0}});
  ui::BuildToolBar(ToolBar1,
                   {{"ToolButtonFit", "  Fit ", "Fit N iterations", "", [this] { Fit(SpinEditFit->value()); }, 0}});
  SpinEditFit = new QSpinBox(ToolBar1);
  SpinEditFit->setObjectName("SpinEditFit");
  SpinEditFit->setToolTip("Number of iterations");
  SpinEditFit->setRange(1, 99);
  SpinEditFit->setValue(9);
  ToolBar1->addWidget(SpinEditFit);
  TrackBar1 = new QSlider(Qt::Horizontal, ToolBar1);
  TrackBar1->setObjectName("TrackBar1");
  TrackBar1->setToolTip("Marquardt damping factor");
  TrackBar1->setRange(-60, 17);
  TrackBar1->setTickInterval(10);
  TrackBar1->setTickPosition(QSlider::TicksBelow);
  ToolBar1->addWidget(TrackBar1);
  connect(TrackBar1, &QSlider::valueChanged, this, [this](int position) {
    // ShowModelStatus, Proved and Marquardt move the slider to match the model, which fires this
    // signal too. A position that already agrees with the model must not write the factor back, or
    // a typed value would be replaced by the slider's whole step.
    if (position == MarquardtTrackPosition()) return;
    SetMarquardtFromTrack(position);
    FitStatus(2, FitModel.Status);
  });
  // Cancel just raises a flag in the model. Its click gets through during a fit because FitStatus
  // processes pending events, and Busy enables the button for that time.
  ui::BuildToolBar(ToolBar1, {{"ToolButtonAccept", " Accept ", "Accept the fitted parameters", "",
                               [this] { Accept(); }, 0},
                              {"ToolButtonDiscard", " Discard ", "Do NOT accept the fitted parameters", "",
                               [this] { Discard(); }, 0},
                              {"ToolButtonCancel", " Cancel ", "", "", [] { FitModel.CancelRequest = true; },
                               ui::miDisabled}});
  Layout()->addWidget(ToolBar1);
  // The grids are placed by FormResize, below the tool bar.
  StringGrid2 = new ui::TStringGrid(this, "StringGrid2");
  StringGrid1 = new ui::TStringGrid(this, "StringGrid1");
  // The grids are outside the layout; the stretch fills their place and keeps the status bar at
  // the bottom.
  Layout()->addStretch(1);
  StatusBar1 = new ui::TStatusBar(this, "StatusBar1");
  // The panels, from 0: iterations, R factor, damping factor, progress or unconverged count,
  // summed change, summed shift, cell editing, and last faults and file results. Callers address
  // them by these numbers, so a new panel belongs at the end.
  for (int w : {50, 100, 80, 50, 150, 100, 50, 50}) StatusBar1->AddPanel(w);
  Layout()->addWidget(StatusBar1);

  // Narrow columns (16 and 24 pixels) are meant: no minimum from the header.
  StringGrid1->horizontalHeader()->setMinimumSectionSize(1);
  StringGrid2->horizontalHeader()->setMinimumSectionSize(1);
  StringGrid1->SetColCount(9);
  StringGrid1->SetRowCount(2);
  StringGrid1->SetFixedRows(1);
  StringGrid1->SetEditable(true);
  // Value stands twice. Column 2 is for display; columns 6, 7 and 8 are the ones EditCells and
  // PrectiGrid1 read back as value, code and multiplier. Moving a column means changing those
  // indexes and the order in JednaRadka.
  const char* heads1[] = {"PARAM", "", "Value", "Change", "Shift", "R", "Value", "Param", "Mult"};
  const int widths1[] = {48, 24, 68, 68, 68, 16, 68, 24, 40};
  for (int c = 0; c < 9; ++c) {
    StringGrid1->Cells[c][0] = heads1[c];
    StringGrid1->SetColWidth(c, widths1[c]);
  }
  StringGrid2->SetColCount(5);
  StringGrid2->SetRowCount(2);
  StringGrid2->SetFixedRows(1);
  StringGrid2->SetEditable(true);
  // The last head is a count: FillDataGrid replaces the 0 by the number of items with a weight
  // above zero.
  const char* heads2[] = {"DATA", "calc", "diff", "obs", "0"};
  for (int c = 0; c < 5; ++c) {
    StringGrid2->Cells[c][0] = heads2[c];
    StringGrid2->SetColWidth(c, c == 0 ? 80 : 60);
  }
  GridEvents(StringGrid1);
  GridEvents(StringGrid2);
  OnClose = [this] { Finish(); };
  OnResize = [this] { FormResize(); };
  // Placing is done at the first showing alone, so a window the user has moved stays where it is
  // when shown again.
  OnShow = [this] {
    if (placed_) return;
    placed_ = true;
    PlaceTopRight();
  };
  // The hook is global and holds this window's pointer, which is why the destructor clears it.
  FitProgressHook = [this](int item, int count) { FitStatus(3, FormatText("%d/%d", item, count)); };
  // Scaling comes last because it works on the finished grid columns and status panels.
  ScaleToScreen(pixelsPerInch > 0 ? pixelsPerInch : logicalDpiX());
}

TFitDlg1::~TFitDlg1() { FitProgressHook = nullptr; }

// Selecting a cell, opening its editor and typing into it are shown in
// panel 6: the typed text as it arrives, then once it went into the
// selected rows and their tie groups.
void TFitDlg1::GridEvents(ui::TStringGrid* grid) {
  grid->OnSelectCell = [this](int c, int r) { FitStatus(6, FormatText("SelectCell R:%d C:%d", r, c)); };
  grid->OnGetEditText = [this, grid](int c, int r) {
    FitStatus(6, FormatText("GetEditText R:%d C:%d V:%s", r, c, grid->Cell(c, r)));
  };
  grid->OnSetEditText = [this, grid](int c, int r) {
    FitStatus(6, FormatText("SetEditText1 R:%d C:%d V:%s", r, c, grid->Cell(c, r)));
    EditCells(grid, c, grid->Cell(c, r));
    FitStatus(6, FormatText("SetEditText2 R:%d C:%d V:%s", r, c, grid->Cell(c, r)));
  };
}

// The scale is the screen's pixels per inch over 96. Above 1 the window, its
// minimum and the status bar grow with it; the grids always get their
// columns' width plus 32 x scale. The window shows both grids side by side
// and stands at the top right of the work area.
void TFitDlg1::ScaleToScreen(double pixelsPerInch) {
  // At 144 pixels per inch the scale is 1.5: the minimum becomes 900 x 450, the height 675 and the
  // grids' extra width 48. At 72 it is 0.75: window sizes use 1 instead, while the grids still
  // take 0.75.
  scale_ = pixelsPerInch / 96;
  const double s = scale_ > 1 ? scale_ : 1.0;
  setMinimumSize(RoundInt(600 * s), RoundInt(300 * s));
  if (scale_ > 1) ui::StatusBarScale(StatusBar1, 0, scale_);
  const int widthArg = RoundInt(32 * scale_);
  ui::GridScale(StringGrid2, widthArg, scale_);
  ui::GridScale(StringGrid1, widthArg, scale_);
  const int width2 = StringGrid2->width(), width1 = StringGrid1->width();
  // The parameter grid takes the width that resizing leaves it.
  StringGrid1->setMinimumWidth(0);
  StringGrid1->setMaximumWidth(QWIDGETSIZE_MAX);
  StringGrid2->move(4, StringGrid2->y());
  StringGrid1->move(4 + width2 + 4, StringGrid1->y());
  // The 12 pixels are three gaps of 4: left of the data grid, between the grids and right of the
  // parameter grid.
  resize(width2 + width1 + 12, RoundInt(kDesignHeight * s));
  PlaceTopRight();
  // Called directly because Qt holds back the resize event of a hidden window until it is shown.
  FormResize();
}

// The frame's size is known only once the window is shown: it is placed
// again then, the first time.
void TFitDlg1::PlaceTopRight() {
  if (QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    move(area.x() + area.width() - frameGeometry().width(), area.y());
  }
}

void TFitDlg1::FormResize() {
  const int top = ToolBar1->geometry().bottom() + 1;
  const int clientHeight = height() - ToolBar1->y();  // below the menu bar
  // 30 scaled pixels are left for the status bar. With a window height of 675, the tool bar at y
  // 30 and 40 high, and scale 1.5, the grids get 645 - 45 - 40 = 560. The lower bound keeps a very
  // small window from giving a negative height.
  const int h = std::max(0, clientHeight - RoundInt(30 * scale_) - ToolBar1->height());
  StringGrid2->setGeometry(4, top, StringGrid2->width(), h);
  const int left1 = StringGrid2->x() + StringGrid2->width() + 4;
  StringGrid1->setGeometry(left1, top, std::max(0, width() - left1 - 4), h);
  TAugMatrix& hessian = FitModel.HessianCopy;
  std::fill(&hessian.a[0][0], &hessian.a[0][0] + sizeof(hessian.a) / sizeof(double), 0.0);
}

void TFitDlg1::FitStatusText(int panel, const std::string& text) { FitStatus(panel, " " + text + " "); }

// Processing messages makes the text visible during a long calculation and lets Cancel be clicked.
// It also means that other handlers can run inside this call, so callers must have the model in a
// usable state before it.
void TFitDlg1::FitStatus(int panel, const std::string& text) {
  StatusBar1->SetPanelText(panel, text);
  ProcessMessages();
}

// Grid row j is parameter j; row 0 is the header, so parameters count from 1. With start value
// 0.2500, previous value 0.2510, present value 0.2513 and 4 decimals, Value shows 0.2513, Change
// 0.0013 and Shift 0.0003. The whole row is rewritten, so typed cells have to be read first.
void TFitDlg1::JednaRadka(int j) {
  const TFitParam& p = FitState.FitParams[j];
  StringGrid1->SetRowTexts(j, {p.Name.str(), p.Relation.str(), ParamText(p.Value, p.Decimals),
                               ParamText(p.Value - p.InitValue, p.Decimals),
                               ParamText(p.Value - p.PrevValue, p.Decimals), ConvergenceMark(j),
                               ParamText(p.Value, p.Decimals), FormatText("%d", p.Code), FixedText(p.Mult, 0, 3)});
}

void TFitDlg1::NaplnGrid1() {
  const FitStateType& f = FitState;
  // One row stays below the header even without parameters; readers therefore go by FitParamCount,
  // not by the row count.
  StringGrid1->SetRowCount(std::max(2, f.FitParamCount + 1));
  double change = 0, shift = 0;
  for (int j = 1; j <= f.FitParamCount; ++j) {
    JednaRadka(j);
    change += std::pow(f.FitParams[j].Value - f.FitParams[j].InitValue, 2);
    shift += std::pow(f.FitParams[j].Value - f.FitParams[j].PrevValue, 2);
  }
  FitModel.NotConverged = CountNotConverged();
  FitStatus(3, FormatText("NR:%d", FitModel.NotConverged));
  // Sums of squares, shown times a million: a single parameter changed by 0.001 gives 1.000.
  FitStatus(4, FormatText("Cha(e6):%5.3f", 1e6 * change));
  FitStatus(5, FormatText("Shi(e6):%8.6f", 1e6 * shift));
  if (SelvaneHooks.RedrawPicture) SelvaneHooks.RedrawPicture();
}

// Takes the editable columns of all parameters into the model. A cell that is blank or not a
// number leaves the model's value as it was. The codes are renumbered once all rows are in.
void TFitDlg1::PrectiGrid1() {
  FitStateType& f = FitState;
  for (int j = 1; j <= f.FitParamCount; ++j) {
    TFitParam& p = f.FitParams[j];
    double x = 0;
    int k = 0;
    if (StrToRealOk(Trim(StringGrid1->Cell(6, j)), x)) p.Value = x;
    if (StrToIntOk(Trim(StringGrid1->Cell(7, j)), k)) p.Code = k;
    if (StrToRealOk(Trim(StringGrid1->Cell(8, j)), x)) p.Mult = x;
  }
  RenumberCodes();
}

void TFitDlg1::FillDataGrid() {
  const FitModelType& m = FitModel;
  StringGrid2->SetRowCount(std::max(2, m.FitDataCount + 1));
  int weighted = 0;
  for (int i = 1; i <= m.FitDataCount; ++i) {
    const TFitData& d = m.FitData[i];
    if (d.Weight > 0) ++weighted;
    StringGrid2->SetRowTexts(i, {FitItemName(i), FormatText("%6.3f", d.Calc), FormatText("%6.3f", d.Diff),
                                 FormatText("%6.3f", d.Obs), FormatText("%6.3f", d.Weight)});
  }
  // Items with weight 0 keep their row but are left out of this count.
  StringGrid2->Cells[4][0] = FormatText("%d", weighted);
}

// The counterpart of FillDataGrid, reading the observed value and the weight; unreadable cells
// keep the old numbers. Typing in this grid does not reach the model until this runs, so commands
// call it before they refill the grid.
void TFitDlg1::ReadDataGrid() {
  FitModelType& m = FitModel;
  for (int i = 1; i <= m.FitDataCount; ++i) {
    double x = 0;
    if (StrToRealOk(Trim(StringGrid2->Cell(3, i)), x)) m.FitData[i].Obs = x;
    if (StrToRealOk(Trim(StringGrid2->Cell(4, i)), x)) m.FitData[i].Weight = x;
  }
  // The weights may have changed, so the model's own count has to follow.
  CountWeightedData();
}

// Copies the text into the column for the selected rows, then, for the parameter grid, takes those
// rows into the model and lets tied parameters follow. The data grid stops after the copying;
// ReadDataGrid picks it up later.
void TFitDlg1::EditCells(ui::TStringGrid* grid, int c, const std::string& text) {
  // The current row is included even when nothing is selected, and the set reduces several
  // selected cells of a row to one entry.
  std::set<int> rows{grid->Row()};
  if (QItemSelectionModel* s = grid->selectionModel())
    for (const QModelIndex& i : s->selectedIndexes()) rows.insert(i.row());
  for (int r : rows)
    if (r >= 1) grid->SetCell(c, r, text);
  if (grid != StringGrid1) return;
  // The parameters as they were before the edit, for PropagateTieEdit. The dummy first element
  // makes before[j] match FitParams[j].
  std::vector<TFitParam> before(1);
  for (int j = 1; j <= FitState.FitParamCount; ++j) before.push_back(FitState.FitParams[j]);
  for (int r : rows) {
    // Skips the header and the empty row that remains when there are no parameters.
    if (r < 1 || r > FitState.FitParamCount) continue;
    TFitParam& p = FitState.FitParams[r];
    double x = 0;
    int k = 0;
    if (StrToRealOk(Trim(StringGrid1->Cell(6, r)), x)) p.Value = x;
    if (StrToIntOk(Trim(StringGrid1->Cell(7, r)), k)) p.Code = k;
    if (StrToRealOk(Trim(StringGrid1->Cell(8, r)), x)) p.Mult = x;
  }
  // Tie groups are handled in a second pass, so that the typed values of all selected rows are in
  // the model first. The rows that PropagateTieEdit names are redrawn.
  for (int r : rows) {
    if (r < 1 || r > FitState.FitParamCount) continue;
    if (FitState.FitParams[r].TieGroup == 0) break;
    for (int e : PropagateTieEdit(r, before)) JednaRadka(e);
  }
}

void TFitDlg1::ShowModelStatus() {
  FitStatus(0, FormatText("%d - %d", 0, FitModel.IterationTotal));
  // The second number is the gain against the previous R: 0.0412 after 0.0500 shows -0.008800.
  FitStatus(1, FormatText("R: %8.6f, %8.6f", FitModel.RFactor, FitModel.RFactor - FitModel.RPrevious));
  FitStatus(2, FormatText("M: %7.6f", FitModel.MarquardtLambda));
  TrackBar1->setValue(MarquardtTrackPosition());
}

// The order matters: the fit is set up and its data added before the codes are numbered and the
// parameters shown, and the residual is calculated before the data grid is filled, as that grid
// shows calculated values and differences.
void TFitDlg1::Proved(const std::string& caption) {
  SetCaption(caption);
  if (SetMainFitMode) SetMainFitMode(true);
  FitInic();
  TrackBar1->setValue(MarquardtTrackPosition());
  AddBvsData();
  RenumberCodes();
  NaplnGrid1();
  if (!Reziduum()) FitStatus(7, FitModel.Status);
  ShowModelStatus();
  FillDataGrid();
  // Finish leaves this set; clearing it lets a reopened window finish again.
  closing_ = false;
  show();
}

void TFitDlg1::Busy(bool on) {
  for (const char* m : kBusyMenus)
    if (QMenu* menu = ui::FindSubMenu(this, m)) menu->menuAction()->setEnabled(!on);
  for (const char* t : kBusyTools)
    if (QAction* a = ui::FindMenuItem(this, t)) a->setEnabled(!on);
  if (QAction* a = ui::FindMenuItem(this, "ToolButtonCancel")) a->setEnabled(on);
  // Done after the switching, because FitStatus processes events and a waiting click must find the
  // commands already off.
  if (on) FitStatus(7, "");
}

void TFitDlg1::Calculation() {
  Busy(true);
  PrectiGrid1();
  ReadDataGrid();
  // The failure text is shown before the damping factor is reset, since Status also carries the
  // damping text, as Marquardt shows.
  if (!Reziduum()) FitStatus(7, FitModel.Status);
  SetMarquardt(10);
  ShowModelStatus();
  NaplnGrid1();
  FillDataGrid();
  Busy(false);
  ShowMessages();
}

void TFitDlg1::Fit(int iterations) {
  Busy(true);
  PrectiGrid1();
  ReadDataGrid();
  // Leaves just this run's messages for ShowMessages at the end.
  ClearMessages();
  // The callback reports the progress of the run. With FillGrids off the grids are not redrawn
  // here, which saves time; they are filled after the run in either case.
  const int done = Iterace(iterations, [this] {
    FitStatus(0, FitModel.Status);
    if (FitDialogState.FillGrids) {
      NaplnGrid1();
      FillDataGrid();
    }
  });
  // rfind with position 0 tests whether the text begins with these words; other status texts do
  // not go to panel 7.
  if (FitModel.Status.rfind("Out of range: ", 0) == 0) FitStatus(7, FitModel.Status);
  ShowModelStatus();
  // ShowModelStatus has just written 0 before the total, so this must follow it: 9 iterations done
  // with a total of 12 show "9 - 12".
  FitStatus(0, FormatText("%d - %d", done, FitModel.IterationTotal));
  NaplnGrid1();
  FillDataGrid();
  Busy(false);
  ShowMessages();
}

// The flag is set before close because Finish reads it while closing. Closing by the window frame
// sets nothing and uses the last choice, which starts as discard.
void TFitDlg1::Accept() {
  FitDialogState.FitDiscard = false;
  close();
}

void TFitDlg1::Discard() {
  FitDialogState.FitDiscard = true;
  close();
}

void TFitDlg1::Finish() {
  // Does nothing without a backup slot or when already finishing. The mark is set before the work
  // below, so a second close event cannot end the fit twice.
  if (closing_ || FitModel.BackupSlot == 0) return;
  closing_ = true;
  FitFinish(FitDialogState.FitDiscard);
  // The lists and views are renewed after FitFinish, so they show the structure as it left it.
  if (View) {
    ListBvsAllAtoms(*View, true, FitState.FitAnionKind);
    View->RefreshStructureViews();
  }
  if (SetMainFitMode) SetMainFitMode(false);
}

void TFitDlg1::AddData(bool distances, bool angles, bool regular) {
  ReadDataGrid();
  // Zeroing the count of the kind not wanted leaves AddDistanceAngleData nothing of it to add:
  // "Add angles" clears the distances. DistanceState is shared, so the cleared list stays empty
  // afterwards.
  if (!distances) DistanceState.DistCount = 0;
  if (!angles) DistanceState.AngleCount = 0;
  FitModel.RegularPolyhedraRequest = regular;
  AddDistanceAngleData();
  FillDataGrid();
  ShowMessages();
}

void TFitDlg1::Reduce() {
  ReadDataGrid();
  ReduceData();
  FillDataGrid();
  ShowMessages();
}

void TFitDlg1::SaveData() {
  const std::string name = AskSaveName("Selvane Fit data", "selvanefit2");
  if (name.empty()) return;
  // Read after the dialog, so cancelling leaves the model untouched, and before saving, so the
  // file contains what was typed.
  ReadDataGrid();
  if (SaveFitData(name)) FitStatus(7, FormatText("Data saved in %s", name));
  ShowMessages();
}

void TFitDlg1::LoadData() {
  FileDialogRequest q;
  q.filter = "Selvane Fit data (*.selvanefit2)|*.selvanefit2|All files|*.*|";
  q.defaultExt = "selvanefit2";
  q.initialDir = std::filesystem::current_path().string();
  q.fileMustExist = true;
  FileDialogResult r;
  if (!GetPrompter().OpenFileDialog(q, r) || r.files.empty()) return;
  if (LoadFitData(r.files[0])) FitStatus(7, FormatText("Data loaded from %s", r.files[0]));
  // The grid is refilled from the model whether or not the file was taken; a refused file leaves
  // the items as they were.
  FillDataGrid();
  ShowMessages();
}

void TFitDlg1::SaveHessianFile() {
  const std::string name = AskSaveName("Hessian matrix", "hessian");
  if (name.empty()) return;
  if (SaveHessian(name)) FitStatus(7, FormatText("Hessian saved in %s", name));
  ShowMessages();
}

void TFitDlg1::About() { GetPrompter().ShowMessage(FitAboutText()); }

void TFitDlg1::Marquardt() {
  std::string value = FixedText(FitModel.MarquardtLambda, 0, 6);
  if (!GetPrompter().InputQuery("Marquardt", "Marquardt", value)) return;
  double x = 0;
  // An empty answer means 0, whereas text that is not a number leaves the factor alone.
  if (Trim(value).empty()) SetMarquardt(0);
  else if (StrToRealOk(Trim(value), x)) SetMarquardt(x);
  else return;
  FitStatus(2, FitModel.Status);
  TrackBar1->setValue(MarquardtTrackPosition());
}

}  // namespace morvelan::selvane
