// The main window of Pelmora: every control writes the model's controls and
// re-evaluates the selected group; the model's tables, series and read-outs
// are then shown on the widgets.
#include "suite/pelmora/pelmora_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>

#include "suite/common/ini_file.h"
#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/ui/chart.h"
#include "suite/ui/qchartu.h"
#include "suite/ui/widgets.h"

namespace pelmora {
using namespace morvelan;

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The colour is packed with red in the lowest byte, so the bytes are written out from low to high:
// 0x0080FF becomes #ff8000. The window colour clears the style instead, and the label follows the
// palette again.
void SetLabel(QLabel* l, const TLabelData& d) {
  l->setText(Q(d.Caption));
  if (d.Color == clWindow) l->setStyleSheet(QString());
  else
    l->setStyleSheet(QString("background-color: #%1%2%3")
                         .arg(d.Color & 0xFF, 2, 16, QChar('0'))
                         .arg((d.Color >> 8) & 0xFF, 2, 16, QChar('0'))
                         .arg((d.Color >> 16) & 0xFF, 2, 16, QChar('0')));
}

// At least two rows are shown, a header and one line below it, even when the model's grid has
// fewer; the loop then asks the model for cells past its own last row.
void ShowGrid(ui::TStringGrid* g, const TGridCells& cells) {
  g->BeginUpdate();
  g->SetColCount(cells.ColCount);
  g->SetRowCount(std::max(cells.RowCount, 2));
  for (int r = 0; r < g->RowCount(); ++r)
    for (int c = 0; c < cells.ColCount; ++c) g->SetCell(c, r, cells.At(c, r));
  g->EndUpdate();
}

// A non-empty Pelmora.ini in the suite's own directory wins over the one in WinDir. The directory
// has to be known first, so InitMorvIni is called before this.
std::string IniPath() {
  const std::string inIni = JoinPath(MorvIni.MorvIniDir, "Pelmora.ini");
  if (!MorvIni.MorvIniDir.empty() && FileSizeBytes(inIni) > 0) return inIni;
  return JoinPath(SuitePaths.WinDir, "Pelmora.ini");
}
}  // namespace

// Builds the window from top to bottom: tool bar, charts and grids beside the control panel,
// results grids, status bar, menu. FormCreate comes last because it attaches the series and shows
// the model on widgets that must exist by then.
TFormSSE::TFormSSE(QWidget* parent) : ui::TForm(parent, "FormSSE") {
  // The window's least size, 1000 x 740, or the screen's work area less a
  // frame where the screen is smaller (the tool bar then wraps and the
  // controls scroll).
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen the work area is taken as 1000 x 740.
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1000, 740);
  setMinimumSize(std::min(1000, area.width() - 10), std::min(740, area.height() - 40));
  auto* top = new QWidget(this);
  top->setObjectName("Panel1");
  auto* tools = new QHBoxLayout(top);
  // The object name is more than a label: the menu and ToggleMemo find buttons by it, so renaming
  // one here breaks those look-ups.
  auto button = [&](const char* name, const char* caption, std::function<void()> f) {
    auto* b = new QPushButton(caption, top);
    b->setObjectName(name);
    ui::KeepCaptionWhole(b);
    tools->addWidget(b);
    connect(b, &QPushButton::clicked, this, [f] { f(); });
    return b;
  };
  // Two of the filters share the extension .dat, so the index of the chosen filter is handed on
  // with the file name to tell Nernst from Hall data.
  button("btnOpen", "Open", [this] {
    FileDialogRequest req;
    req.title = "Open SSE-data";
    req.filter = "SSE-data (ssedat)|*.ssedat|SSE-data (merstab)|*.merstab|PPMS-data Nernst (dat)|*.dat|"
                 "PPMS-data Hall (dat)|*.dat|Pelmora (pelmora)|*.pelmora?|";
    req.defaultExt = "ssedat";
    req.initialDir = Model.InitialDir;
    FileDialogResult res;
    if (GetPrompter().OpenFileDialog(req, res) && !res.files.empty()) OpenData(res.files[0], res.filterIndex);
    ShowMessages();
  });
  button("btnSave", "Save", [this] {
    Model.SaveEvaluationFile();
    ShowModel();
    ShowMessages();
  });
  btnPlotAdd = button("btnPlotAdd", "Add", [this] {
    Model.PlotAdd();
    ShowModel();
    ShowMessages();
  });
  btnClear = button("btnClear", "Clear", [this] {
    Model.ClearAdded();
    ShowModel();
  });
  // The panel is read first, so the curves are converted to the unit that is selected at this
  // moment.
  btnApply2all = button("btnApply2all", "Apply to Added", [this] {
    ReadControls();
    Model.ApplyNormToAdded();
    ShowModel();
  });
  btnExportAdd = button("btnExportAdd", "Export Add", [this] {
    FileDialogRequest req;
    req.title = "Export Added plots";
    req.fileName = ChangeFileExt(Model.DataPath, ".dat");
    FileDialogResult res;
    // With no curves the dialog would be pointless, so the export is called without a path just
    // for its message.
    if (Model.Added.empty()) Model.ExportAdded(std::string());
    else if (GetPrompter().SaveFileDialog(req, res) && !res.files.empty()) Model.ExportAdded(res.files[0]);
    ShowMessages();
  });
  button("btnExportVis", "Export Vis.", [this] {
    FileDialogRequest req;
    req.title = "Export Visible Data";
    req.fileName = Model.ExportVisibleName();
    FileDialogResult res;
    if (GetPrompter().SaveFileDialog(req, res) && !res.files.empty()) Model.ExportVisible(res.files[0]);
    ShowMessages();
  });
  button("GDat", "GDat", [this] { ShowPage(1); });
  button("GvsT", "GvsT", [this] { ShowPage(3); });
  button("GRes", "GRes", [this] { ShowPage(2); });
  button("btnShowMac", "Show Mac", [this] { ToggleMemo(true); });
  // Sets a flag in the model and does nothing else. The button is enabled by OpenData for the time
  // of a load, and ShowModel sets it from the controls afterwards.
  btnStop = button("btnStop", "STOP", [this] { Model.StopFlag = true; });
  btnStop->setEnabled(false);
  tools->addStretch();
  // A row of buttons wider than the window can be wraps.
  ui::WrapRowToWidth(top, minimumWidth() - 20, ui::RowFit::Least);
  Layout()->addWidget(top);

  auto* middle = new QHBoxLayout;
  auto* charts = new QVBoxLayout;
  Chart1 = new ui::TChart(this, "Chart1");
  Chart2 = new ui::TChart(this, "Chart2");
  Chart3 = new ui::TChart(this, "Chart3");
  MemoMac = new QPlainTextEdit(this);
  MemoMac->setObjectName("MemoMac");
  MemoInfo = new QPlainTextEdit(this);
  MemoInfo->setObjectName("MemoInfo");
  MemoInfo->setReadOnly(true);
  MemoInfo->setStyleSheet("background-color: #FFFBF0");
  // Charts and memos are stacked in one column. ShowPage leaves one chart visible and ToggleMemo
  // at most one memo; hidden widgets take no room in the layout.
  for (QWidget* w : {static_cast<QWidget*>(Chart1), static_cast<QWidget*>(Chart2), static_cast<QWidget*>(Chart3),
                     static_cast<QWidget*>(MemoMac), static_cast<QWidget*>(MemoInfo)})
    charts->addWidget(w, 3);
  // Tall enough for the legend's entries when the window is short: the
  // grids below give up rows first.
  for (ui::TChart* c : {Chart1, Chart2, Chart3}) c->setMinimumHeight(200);
  sg1 = new ui::TStringGrid(this, "sg1");
  sgAddSer = new ui::TStringGrid(this, "sgAddSer");
  for (ui::TStringGrid* g : {sg1, sgAddSer}) {
    g->setMinimumHeight(50);
    charts->addWidget(g, 1);
  }
  middle->addLayout(charts, 1);
  auto* box = new QGroupBox(" Control ", this);
  box->setObjectName("GroupBox1");
  // The panel has to be filled before its size hint is taken below, or the scroll area would get
  // the width of an empty box.
  BuildControls(box);
  // The controls scroll when the window is lower than they are.
  auto* scroll = new QScrollArea(this);
  scroll->setWidget(box);
  scroll->setWidgetResizable(true);
  scroll->setMinimumWidth(box->sizeHint().width() + 20);
  middle->addWidget(scroll);
  Layout()->addLayout(middle, 1);
  sgVysl = new ui::TStringGrid(this, "sgVysl");
  sgAddVysl = new ui::TStringGrid(this, "sgAddVysl");
  for (ui::TStringGrid* g : {sgVysl, sgAddVysl}) {
    // On a screen with a work area 1040 high, each of the two grids gets at most 104 pixels; from
    // 1300 on the limit is 130.
    g->setMaximumHeight(std::min(130, area.height() / 10));
    Layout()->addWidget(g);
  }
  StatusBar1 = new ui::TStatusBar(this, "StatusBar1");
  // Six panels, matching the six texts that ShowModel copies from StatusPanels.
  for (int i = 0; i < 6; ++i) StatusBar1->AddPanel(150);
  Layout()->addWidget(StatusBar1);

  // Many items click the matching button rather than repeat its code. A disabled button ignores
  // click(), so such an item cannot start what its button refuses at that moment. The names in the
  // second field are looked up later to change captions and to enable items.
  std::vector<ui::MenuItemDef> menu = {
      {0, "File1", "File", nullptr, "", 0},
      {1, "OpenSSEdata", "Open SSE-data", [this] { findChild<QPushButton*>("btnOpen")->click(); }, "Ctrl+O", 0},
      {1, "ExportAdded", "Export Added plots", [this] { btnExportAdd->click(); }, "", 0},
      {1, "ExportVisible", "Export Visible Data", [this] { findChild<QPushButton*>("btnExportVis")->click(); }, "", 0},
      {1, "Exit1", "Exit", [this] { close(); }, "", 0},
      {0, "DataList1", "Data List", nullptr, "", 0},
      {1, "SavePelmora", "Save Pelmora", [this] { findChild<QPushButton*>("btnSave")->click(); }, "", 0},
      {1, "Split1", "Split", [this] { Model.SplitGroup(Model.ListIndex); ShowModel(); }, "", 0},
      {1, "Duplicate1", "Duplicate", [this] { Model.DuplicateGroup(Model.ListIndex); ShowModel(); }, "", 0},
      {1, "OpenPelmora", "Open Pelmora",
       [this] {
         // Reading the file restores the list and the settings; the evaluation then has to run
         // over the whole list before the tables are shown.
         Model.OpenEvaluationFile();
         Model.EvaluateAll();
         ShowModel();
         ShowMessages();
       },
       "", 0},
      {1, "Reset1", "Reset",
       [this] {
         // Rebuilding discards the edits made to the list, hence the question first.
         if (GetPrompter().MessageDlg("Reset Data List?", mtConfirmation, mbOKCancel) != mrOk) return;
         Model.BuildGroupList();
         Model.EvaluateAll();
         ShowModel();
       },
       "", 0},
      {0, "Results1", "Results", nullptr, "", 0},
      {1, "CopyOpen", "Copy Open", [this] { Model.CopyResults(false); ShowModel(); }, "", 0},
      {1, "CopyAdd", "Copy Add", [this] { Model.CopyResults(true); ShowModel(); }, "", 0},
      {0, "Plot1", "Plot", nullptr, "", 0},
      {1, "PlotAdd1", "Add", [this] { btnPlotAdd->click(); }, "", 0},
      {1, "PlotClear1", "Clear", [this] { btnClear->click(); }, "", 0},
      {1, "ApplyNorm1", "Apply uV norm to all", [this] { btnApply2all->click(); }, "", 0},
      {1, "ShowAddedGrid1", "Show Added Grid",
       [this] {
         Model.ShowAddedGrids(!Model.AddedGridsVisible);
         ShowModel();
       },
       "", 0},
      {1, "GraphData1", "Graph Data", [this] { ShowPage(1); }, "", 0},
      {1, "GraphTime1", "Graph vs. Time", [this] { ShowPage(3); }, "", 0},
      {1, "GraphResults1", "Graph Results", [this] { ShowPage(2); }, "", 0},
      {0, "Macro1", "Macro", nullptr, "", 0},
      {1, "OpenMacro1", "Open Macro",
       [this] {
         FileDialogRequest req;
         req.title = "Open Macro";
         req.filter = "SSE macro (ssemac)|*.ssemac|";
         req.defaultExt = "ssemac";
         FileDialogResult res;
         if (!GetPrompter().OpenFileDialog(req, res) || res.files.empty()) return;
         Model.ShowAddedGrids(!Model.AddedGridsVisible);
         Model.RunMacro(res.files[0]);
         ShowModel();
         ShowMessages();
       },
       "", 0},
      {1, "SaveMacro1", "Save Macro",
       [this] {
         FileDialogRequest req;
         req.title = "Save Macro";
         req.filter = "SSE macro (ssemac)|*.ssemac|";
         req.defaultExt = "ssemac";
         FileDialogResult res;
         if (GetPrompter().SaveFileDialog(req, res) && !res.files.empty()) Model.SaveMacro(res.files[0]);
         ShowMessages();
       },
       "", 0},
      {1, "ShowMacro1", "Show Macro", [this] { ToggleMemo(true); }, "", 0},
      {0, "Tools1", "Tools", nullptr, "", 0},
      {1, "ShowDataInfo1", "Show Data Info", [this] { ToggleMemo(false); }, "", 0},
      {1, "CopyGraph1", "Copy graph",
       [this] {
         // The charts share one column, so the one on view is the one meant; Chart1 is the
         // fallback.
         ui::TChart* c = Chart2->isVisible() ? Chart2 : Chart3->isVisible() ? Chart3 : Chart1;
         c->CopyToClipboard();
       },
       "", 0},
  };
  ui::BuildMenuBar(MenuBar(), menu);
  OnKeyDown = [this](int& key, unsigned) {
    if (key == Qt::Key_Escape) ClearMarkers();
  };
  // Needs the widgets built above, and shows the model for the first time.
  FormCreate();
}

// Fills the control panel from top to bottom. The helpers share the counter row, so the order of
// the calls is the order on the screen. Starting values are set before the signals of check boxes
// and radio buttons are connected, so building the panel does not start an evaluation.
void TFormSSE::BuildControls(QGroupBox* box) {
  auto* g = new QGridLayout(box);
  int row = 0;
  ListBoxTH = new QListWidget(box);
  ListBoxTH->setObjectName("ListBoxTH");
  ListBoxTH->setFont(QFont("Lucida Console"));
  // Short enough that the controls below it keep their height when the
  // window is short (a check box was cut after Copy Add).
  ListBoxTH->setMinimumHeight(60);
  g->addWidget(ListBoxTH, row++, 0, 1, 3);
  // ShowModel clears and refills this list, which emits the same signal. Without the test of
  // EventsEnabled, SelectEntry would call ShowModel again from within itself; the test of r passes
  // over the -1 of an empty list.
  connect(ListBoxTH, &QListWidget::currentRowChanged, this, [this](int r) {
    if (Model.EventsEnabled && r >= 0) SelectEntry(r);
  });
  auto spin = [&](const char* name, int lo, int hi, int value) {
    auto* s = new ui::TSpinEdit(box, name);
    s->SetMinValue(lo);
    s->SetMaxValue(hi);
    s->SetValue(value);
    // The signal comes when the user finishes typing, by Enter or by leaving the field, so a
    // half-typed number is not evaluated. Setting the value from code does not emit it.
    connect(s, &QAbstractSpinBox::editingFinished, this, [this] { ControlChanged(); });
    return s;
  };
  // The range 1 to 1 is a start value; ShowModel sets the real upper limits from the model.
  SpinEdit1 = spin("SpinEdit1", 1, 1, 1);
  SpinEdit2 = spin("SpinEdit2", 1, 1, 1);
  auto* all1 = new QPushButton("All", box);
  auto* all2 = new QPushButton("All", box);
  // The panel is read first so that a number just entered is the one applied to the list.
  connect(all1, &QPushButton::clicked, this, [this] { ReadControls(); Model.ApplyFirstToAll(); });
  connect(all2, &QPushButton::clicked, this, [this] { ReadControls(); Model.ApplyLastToAll(); });
  // Each number of the panel is named beside it: the rows of the loop, the
  // drift (per minute, times the drift scale), Havex and the points of the
  // line fits.
  auto name = [&](const char* object, int column) {
    auto* l = new QLabel(box);
    l->setObjectName(object);
    g->addWidget(l, row, column, 1, 3 - column);
    return l;
  };
  g->addWidget(SpinEdit1, row, 0);
  g->addWidget(all1, row, 1);
  name("lbFirstRow", 2)->setText("first row");
  ++row;
  g->addWidget(SpinEdit2, row, 0);
  g->addWidget(all2, row, 1);
  name("lbLastRow", 2)->setText("last row");
  ++row;
  // The drift is edited as an integer, multiplied by the model's DriftScale; ShowModel writes that
  // scale into the label beside it.
  SpinEdit3 = spin("SpinEdit3", -100000000, 100000000, 0);
  g->addWidget(SpinEdit3, row, 0);
  lbDrift = name("lbDrift", 1);
  ++row;
  // Zero is the sole value allowed until ShowModel sets the upper limit from the model.
  seHavex = spin("seHavex", 0, 0, 0);
  seHavex->SetIncrement(100);
  g->addWidget(seHavex, row, 0);
  name("lbHavex", 1)->setText("Havex (Oe)");
  ++row;
  seLinReg = spin("seLinReg", 2, 99, 3);
  g->addWidget(seLinReg, row, 0);
  name("lbLinRegPoints", 1)->setText("LinReg points");
  ++row;
  auto check = [&](const char* name, const char* caption, bool on) {
    auto* c = new QCheckBox(caption, box);
    c->setObjectName(name);
    c->setChecked(on);
    connect(c, &QCheckBox::toggled, this, [this] { ControlChanged(); });
    g->addWidget(c, row++, 0, 1, 3);
    return c;
  };
  // The caption is an en dash followed by 1. The literal is split because 1 is itself a
  // hexadecimal digit and would otherwise be read as part of the escape before it.
  cbMinus = check("cbMinus", "\xE2\x80\x93" "1", false);
  cbHavex = check("cbHavex", "Havex", true);
  cbSudaLicha = check("cbSudaLicha", "Even/Odd", false);
  cbLinReg = check("cbLinReg", "LinReg(uV/K)", true);
  cbLxLy = check("cbLxLy", "LxLy", true);
  // Builds a group of radio buttons and returns them in the order of the items, so that a button's
  // position is the value it stands for. The list must not be empty, and index has to lie within
  // it.
  auto radio = [&](const char* name, const char* title, std::vector<std::string> items, int index) {
    auto* gb = new QGroupBox(title, box);
    gb->setObjectName(name);
    // Up to three items in a row, more in two columns (the panel stays
    // narrow beside the charts).
    auto* l = new QGridLayout(gb);
    // Four items give two columns, so item 3 lands in row 1, column 1; three items share a single
    // row.
    const int columns = items.size() > 3 ? 2 : static_cast<int>(items.size());
    auto* group = new QButtonGroup(gb);
    std::vector<QRadioButton*> buttons;
    for (const std::string& it : items) {
      auto* b = new QRadioButton(Q(it), gb);
      group->addButton(b);
      const int k = static_cast<int>(buttons.size());
      l->addWidget(b, k / columns, k % columns);
      buttons.push_back(b);
    }
    buttons[static_cast<size_t>(index)]->setChecked(true);
    // One change toggles two buttons, the old one off and the new one on. Reacting to the second
    // alone gives one evaluation instead of two.
    connect(group, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool on) {
      if (on) ControlChanged();
    });
    g->addWidget(gb, row++, 0, 1, 3);
    return buttons;
  };
  // The captions are the modes themselves, with 4 first; ReadControls and ShowModel both count on
  // button 0 meaning mode 4.
  rgSudaLicha = radio("rgSudaLicha", "", {"4", "2"}, 1);
  // The positions 0, 1 and 2 are the codes kept in UDMinus and UDPlus and written to the
  // evaluation file.
  rgLinRegUDmin = radio("rgLinRegUDmin", " H minus ", {"ud", "up", "dn"}, 0);
  rgLinRegUDmax = radio("rgLinRegUDmax", " H plus ", {"ud", "up", "dn"}, 0);
  // Captions come from the model's own list, which keeps the button positions equal to the
  // normalisation numbers.
  std::vector<std::string> norms(PelmoraModel::kNormCaptions, PelmoraModel::kNormCaptions + 4);
  rgNormalization = radio("rgNormalization", " Normalization ", norms, 2);
  for (QLabel** l : {&lbuVR, &lbHcoer, &lbEvenOdd, &lbLinReg, &lbLinReg1, &lbLinReg2, &lbTdelt, &lbLxLy, &Label1,
                     &Label2, &Label3, &LabelNd}) {
    *l = new QLabel(box);
    g->addWidget(*l, row++, 0, 1, 3);
  }
  // These names are paired by position with the labels in the loop below, so both lists must keep
  // the same order.
  const char* names[] = {"lbuVR", "lbHcoer", "lbEvenOdd", "lbLinReg", "lbLinReg1", "lbLinReg2",
                         "lbTdelt", "lbLxLy", "Label1", "Label2", "Label3", "LabelNd"};
  int i = 0;
  for (QLabel* l : {lbuVR, lbHcoer, lbEvenOdd, lbLinReg, lbLinReg1, lbLinReg2, lbTdelt, lbLxLy, Label1, Label2,
                    Label3, LabelNd})
    l->setObjectName(names[i++]);
}

// Creates the chart's counterpart of one model series and records the pair in chartSeries_,
// through which ShowSeries later refreshes it. The point size is used for width and height alike,
// and psNone hides the points. The new series is returned for settings beyond these, such as
// marks.
ui::TChartSeries* TFormSSE::MakeSeries(ui::TChart* chart, const TSeriesData& data, int pointer, int size,
                                       unsigned color, bool lines, bool legend, bool rightAxis) {
  ui::TChartSeries* s = chart->Series(chart->AddSeries(lines ? ui::skLine : ui::skPoint, false));
  s->SetColor(color);
  s->Pointer().Visible = pointer != ui::psNone;
  s->Pointer().Style = static_cast<ui::TPointerStyle>(pointer);
  s->Pointer().HorizSize = s->Pointer().VertSize = size;
  s->Pointer().BrushColor = color;
  s->SetShowInLegend(legend);
  if (rightAxis) s->SetVertAxis(ui::aRightAxis);
  s->SetTitle(LegendTitle(data));
  s->SetActive(data.Visible);
  // The key is the address of the model's series, so that object must stay where it is for as long
  // as the form uses the map.
  chartSeries_[&data] = s;
  return s;
}

// Reads the settings and ties the model's series to the charts. InitMorvIni goes first because the
// path of the ini file depends on it.
void TFormSSE::FormCreate() {
  InitMorvIni();
  const TIniFile ini(IniPath());
  // The evaluation file's reader drops loops with no more rows than this, so it is set before data
  // can be opened; 20 is the default.
  Model.MinRowsPerGroup = ini.ReadInteger("Parameters", "Minimum_data_in_hyst_loop", 20);
  ProgramTitle = VersionText("Pelmora", "25.06.2026", "V3-cell3B");
  Model.ProgramTitle = ProgramTitle;
  PelmoraModel& m = Model;
  MakeSeries(Chart1, m.OddSeries, ui::psNone, 0, 0x000000, true, false, false);
  MakeSeries(Chart1, m.RawSeries, ui::psCircle, 2, 0x808080, true, true, false);
  MakeSeries(Chart1, m.WorkSeries, ui::psCircle, 3, 0x000000, true, true, false);
  MakeSeries(Chart1, m.LinRegPlus, ui::psDiagCross, 7, 0x0000FF, true, false, false);
  MakeSeries(Chart1, m.LinRegMinus, ui::psDiagCross, 7, 0x0000FF, true, false, false);
  MakeSeries(Chart1, m.Even2Series, ui::psRightTriangle, 3, 0x000000, true, false, false);
  MakeSeries(Chart1, m.Even1Series, ui::psLeftTriangle, 3, 0x000000, true, true, false);
  MakeSeries(Chart1, m.EvenSeries, ui::psNone, 0, 0x000000, true, false, true);
  MakeSeries(Chart1, m.TupSeries, ui::psTriangle, 2, 0x0080FF, true, true, true);
  MakeSeries(Chart1, m.TdnSeries, ui::psDownTriangle, 2, 0x0080FF, true, true, true);
  MakeSeries(Chart1, m.PowerSeries, ui::psRectangle, 2, 0xC0DCC0, true, true, true);
  ui::TChartSeries* marks = MakeSeries(Chart1, m.MarkerSeries, ui::psCircle, 4, 0x0000FF, false, false, false);
  marks->Marks().Visible = true;
  // Counted after the fixed series of Chart1 and before added curves exist. With the 12 series
  // above, chart index 12 is Added[0] and index 15 is Added[3]. A fixed series created on Chart1
  // after this line would be removed by ShowSeries as if it were an added curve.
  BaseSeriesCount = Chart1->SeriesCount();
  MakeSeries(Chart2, m.ResultSeries, ui::psCircle, 4, 0xFF0000, true, true, false);
  MakeSeries(Chart3, m.SignalTimeSeries, ui::psCircle, 4, 0x808080, true, true, false);
  // Marks without a name of their own: not in the legend (as Chart1's marks).
  MakeSeries(Chart3, m.TimeMarkerSeries, ui::psCircle, 4, 0x0000FF, false, false, true)->Marks().Visible = true;
  MakeSeries(Chart3, m.FieldTimeSeries, ui::psCircle, 2, 0xFF0000, true, true, true);
  for (ui::TChart* c : {Chart1, Chart2, Chart3}) c->SetLegendCheckBoxes(true);
  WireMouse();
  MemoMac->hide();
  MemoInfo->hide();
  sgAddSer->hide();
  sgAddVysl->hide();
  SetCaption(ProgramTitle);
  ShowModel();
  ShowPage(1);
}

std::string TFormSSE::LegendTitle(const TSeriesData& data) const {
  // The raw signal and the drift-corrected one share the signal column's
  // header (the exports keep it for both); the legend tells them apart.
  if (&data == &Model.RawSeries && !data.Title.empty()) return data.Title + " raw";
  return data.Title;
}

// Finds the model's series behind a chart index. Fixed series are found through the map; added
// curves are made anew by ShowSeries and are not in it, so they are found by position. An index
// that fits neither gives null.
const TSeriesData* TFormSSE::SeriesData(ui::TChart* chart, int index) const {
  if (chart == Chart1 && index >= BaseSeriesCount) {
    const size_t k = static_cast<size_t>(index - BaseSeriesCount);
    return k < Model.Added.size() ? &Model.Added[k].Series : nullptr;
  }
  const ui::TChartSeries* s = index >= 0 && index < chart->SeriesCount() ? chart->Series(index) : nullptr;
  for (const auto& [data, cs] : chartSeries_)
    if (cs == s) return data;
  return nullptr;
}

// Connects the charts and grids with the model. Most handlers change the model first and then
// redraw from it, so the widgets hold no state of their own that could drift apart from it.
void TFormSSE::WireMouse() {
  Chart1->OnClickSeries = [this](int series, int index, Qt::MouseButton button, unsigned, int, int) {
    const TSeriesData* data = SeriesData(Chart1, series);
    if (!data) return;
    // A result above 0 is a row of sg1; the grid is then moved there and the model selects the
    // same row. Other results leave the selection alone.
    const int row = Model.ClickChartPoint(*data, index, button == Qt::LeftButton);
    if (row > 0) {
      sg1->SetRow(row);
      Model.SelectViewRow(row);
    }
    Chart1->CancelMouse();
    ShowSeries();
  };
  Chart1->OnClickLegend = [this](int, Qt::MouseButton, unsigned, int, int) {
    // The legend's check boxes change the chart's series, while ShowSeries sets them from the
    // model. The states are therefore copied into the model first, or the redraw would undo the
    // click.
    Model.Even1Series.Visible = chartSeries_[&Model.Even1Series]->Active();
    // The second even branch has no legend entry of its own and follows the first.
    Model.Even2Series.Visible = Model.Even1Series.Visible;
    for (TSeriesData* d : {&Model.RawSeries, &Model.WorkSeries, &Model.TupSeries, &Model.TdnSeries, &Model.PowerSeries})
      d->Visible = chartSeries_[d]->Active();
    ShowSeries();
  };
  Chart3->OnClickSeries = [this](int, int index, Qt::MouseButton button, unsigned, int, int) {
    // Points count from 0 and row 0 of the grid is its header, so point 4 selects row 5.
    if (button == Qt::LeftButton) sg1->SetRow(index + 1);
    Chart3->CancelMouse();
  };
  Chart2->OnClickSeries = [this](int, int index, Qt::MouseButton button, unsigned, int, int) {
    Chart2->CancelMouse();
    // Here too point 0 belongs to entry 1, since entry 0 of the list is not a single loop's
    // result.
    if (button == Qt::LeftButton) SelectEntry(index + 1);
  };
  sg1->OnSelectCell = [this](int, int r) {
    Model.SelectViewRow(r);
    ShowSeries();
  };
  // A left click on a results column plots it against the chosen X column;
  // a right press (caught by eventFilter) chooses that X column.
  sgVysl->OnSelectCell = [this](int c, int) { ResultsColumnPressed(c, Qt::LeftButton); };
  // In a Qt item view the mouse presses arrive at the viewport, not at the view itself, so the
  // filter is installed there.
  sgVysl->viewport()->installEventFilter(this);
  for (ui::TChart* c : {Chart1, Chart2, Chart3}) WireChartDialog(c);
  // A press on Chart1 makes it the chart of the shared menu; on one of its
  // axes (outside the plot rectangle, beside it) the menu opens there.
  Chart1->OnMouseDown = [this](Qt::MouseButton, unsigned, int x, int y) {
    ui::ActiveChart = Chart1;
    const QRect r = Chart1->ChartRect();
    // Presses left or right of the plot at its own height, or below it within its width, count as
    // on an axis. With a plot from (60, 20) to (500, 300), the point (30, 150) opens the menu,
    // while (30, 310) in the corner and points above the plot do not.
    const bool besideY = y >= r.top() && y <= r.bottom() && (x < r.left() || x > r.right());
    const bool besideX = x >= r.left() && x <= r.right() && y > r.bottom();
    if (!besideY && !besideX) return;
    Chart1->CancelMouse();
    const QPoint g = Chart1->mapToGlobal(QPoint(x, y));
    ui::ChartPopup(g.x(), g.y());
  };
}

// The shared zoom and menu functions take no chart as an argument but work on ui::ActiveChart, so
// each handler sets it before calling them. The lambdas keep the bare pointer, which is owned by
// the form.
void TFormSSE::WireChartDialog(ui::TChart* chart) {
  chart->OnZoom = [chart] {
    ui::ActiveChart = chart;
    ui::PushZoom();
  };
  chart->OnUndoZoom = [chart] {
    ui::ActiveChart = chart;
    ui::ResetAxes(chart);
  };
  chart->OnDblClick = [chart](int x, int y) {
    ui::ActiveChart = chart;
    chart->CancelMouse();
    const QPoint g = chart->mapToGlobal(QPoint(x, y));
    ui::ChartPopup(g.x(), g.y());
  };
}

// The left button chooses the Y column and the right one the X column; column 0 and other buttons
// are ignored. The results graph has to be worked out again before the series are shown.
void TFormSSE::ResultsColumnPressed(int c, Qt::MouseButton button) {
  if (c < 1) return;
  if (button == Qt::RightButton) Model.ResultsX = c;
  else if (button == Qt::LeftButton) Model.ResultsY = c;
  else return;
  Model.ResultsGraph();
  ShowSeries();
}

// Catches the right button over the results grid before the grid sees it. Other events go on to
// the base class.
bool TFormSSE::eventFilter(QObject* watched, QEvent* event) {
  if (watched == sgVysl->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* e = static_cast<QMouseEvent*>(event);
    if (e->button() == Qt::RightButton) {
      // The event comes from the viewport, so its position is already in the coordinates indexAt
      // expects. Beside the cells the index is invalid and no column is chosen, though the press
      // is still consumed.
      const QModelIndex at = sgVysl->indexAt(e->position().toPoint());
      if (at.isValid()) ResultsColumnPressed(at.column(), Qt::RightButton);
      return true;  // the right button leaves the current cell (and ResultsY) alone
    }
  }
  return ui::TForm::eventFilter(watched, event);
}

// Runs at the first paint, as set in main, so the window is already up when a file from the
// command line loads. The arguments are gone through completely before the file is opened: a
// switch counts even after the file name, and of several names the last one is used.
void TFormSSE::FormPaint(const std::vector<std::string>& args) {
  std::string file;
  for (const std::string& a : args) {
    if (!a.empty() && a[0] == '-') {
      const std::string sw = LowerCase(a);
      if (sw == "-ppmsnernst") Model.PpmsKind = 1;
      if (sw == "-ppmshall") Model.PpmsKind = 2;
    } else {
      file = a;
    }
  }
  if (!file.empty()) {
    // The extension decides between replaying a macro and loading data, whatever its case.
    // Evaluation files are matched by the first eight characters, so .pelmora with a further
    // letter is accepted as well; other extensions are passed over.
    const std::string ext = LowerCase(ExtractFileExt(file));
    if (ext == ".ssemac") {
      Model.ShowAddedGrids(!Model.AddedGridsVisible);
      Model.RunMacro(file);
      ShowModel();
    } else if (ext == ".ssedat" || ext == ".merstab" || ext == ".dat" || ext.compare(0, 8, ".pelmora") == 0) {
      OpenData(file, 0);
    }
  }
  ShowPage(1);
  ShowMessages();
}

// Wraps the model's loading with the signs of a load in progress, then shows the result. Messages
// are left to the callers, which show them after this returns.
void TFormSSE::OpenData(const std::string& path, int filterIndex) {
  btnStop->setEnabled(true);
  // The palette is saved before the colour is changed, so that the bar can get back exactly what
  // it had.
  const QPalette windowColors = StatusBar1->palette();
  StatusBar1->SetColor(clMoneyGreen);  // while the file loads
  Model.OpenDataFile(path, filterIndex);
  StatusBar1->setPalette(windowColors);
  btnStop->setEnabled(false);
  // An empty caption means the model has nothing to show, and the window keeps its title.
  if (!Model.Caption.empty()) SetCaption(Model.Caption);
  Chart1->SetTitleText(Model.FirstLine);
  Chart3->SetTitleText(Model.FirstLine);
  ShowModel();
}

// Mode 1 is the loop, 2 the results and 3 the time course. The number is stored in the model
// because the export of visible data and its file name depend on it.
void TFormSSE::ShowPage(int mode) {
  Model.ChartMode = mode;
  Chart1->setVisible(mode == 1);
  Chart2->setVisible(mode == 2);
  Chart3->setVisible(mode == 3);
  Model.Chart3Visible = mode == 3;
  // Adding, clearing and converting belong to the loop page, so buttons and menu items are
  // switched together on the other pages.
  for (QPushButton* b : {btnPlotAdd, btnClear, btnApply2all}) b->setEnabled(mode == 1);
  for (const char* name : {"PlotAdd1", "PlotClear1", "ApplyNorm1"})
    if (QAction* a = ui::FindMenuItem(this, name)) a->setEnabled(mode == 1);
  // The results series is worked out first, so ShowModel draws the current one.
  if (mode == 2) Model.ResultsGraph();
  ShowModel();
}

// The state is read before the widgets change, and the other memo is hidden, so at most one is
// open. The captions are then taken from what is really visible, which covers the memo that was
// closed on the way.
void TFormSSE::ToggleMemo(bool macro) {
  QPlainTextEdit* memo = macro ? MemoMac : MemoInfo;
  const bool show = !memo->isVisible();
  (macro ? MemoInfo : MemoMac)->hide();
  memo->setVisible(show);
  if (QAction* a = ui::FindMenuItem(this, "ShowMacro1")) a->setText(MemoMac->isVisible() ? "Hide Macro" : "Show Macro");
  if (QAction* a = ui::FindMenuItem(this, "ShowDataInfo1"))
    a->setText(MemoInfo->isVisible() ? "Hide Info" : "Show Info");
  findChild<QPushButton*>("btnShowMac")->setText(MemoMac->isVisible() ? "Hide Mac" : "Show Mac");
}

// The counterpart of ShowModel: widgets to model. It is called before actions that use the
// settings, and it evaluates nothing itself.
void TFormSSE::ReadControls() {
  TControls& c = Model.Controls;
  c.SpinEdit1 = ui::SpinEditValue(SpinEdit1, 0);
  c.SpinEdit2 = ui::SpinEditValue(SpinEdit2, 0);
  c.SpinEdit3 = ui::SpinEditValue(SpinEdit3, 0);
  c.seHavex = ui::SpinEditValue(seHavex, 0);
  c.seLinReg = ui::SpinEditValue(seLinReg, 3);
  c.cbMinus = cbMinus->isChecked();
  c.cbHavex = cbHavex->isChecked();
  c.cbSudaLicha = cbSudaLicha->isChecked();
  c.cbLinReg = cbLinReg->isChecked();
  c.cbLxLy = cbLxLy->isChecked();
  // Button 0 carries the caption 4, button 1 the caption 2.
  c.EvenOddMode = rgSudaLicha[0]->isChecked() ? 4 : 2;
  for (int i = 0; i < 3; ++i) {
    if (rgLinRegUDmin[static_cast<size_t>(i)]->isChecked()) c.UDMinus = i;
    if (rgLinRegUDmax[static_cast<size_t>(i)]->isChecked()) c.UDPlus = i;
  }
  for (int i = 0; i < 4; ++i)
    if (rgNormalization[static_cast<size_t>(i)]->isChecked()) c.Normalization = i;
}

// The common path for a change on the panel. It returns at once while ShowModel is filling the
// widgets. Without groups the settings are still stored, so they are in place when a file is
// opened, but there is nothing to evaluate.
void TFormSSE::ControlChanged() {
  if (!Model.EventsEnabled) return;
  ReadControls();
  if (Model.GroupCount <= 0) return;
  Model.EvaluateCurrent();
  ShowModel();
}

// The entry is set before RefreshGroup, which works on the selected one, and the panel is stored
// ahead of both. The results graph is renewed only while it is on view.
void TFormSSE::SelectEntry(int entry) {
  ReadControls();
  Model.ListIndex = entry;
  Model.RefreshGroup();
  if (Chart2->isVisible()) Model.ResultsGraph();
  ShowModel();
}

void TFormSSE::ClearMarkers() {
  Model.MarkerSeries.Clear();
  ShowSeries();
}

// Copies the model's series to the charts. Fixed series are refreshed in place; added curves are
// thrown away and made again, which spares tracking which of them changed.
void TFormSSE::ShowSeries() {
  for (auto& [data, s] : chartSeries_) {
    s->SetData(data->X, data->Y);
    // Labels belong to points, so they are set after the data, and the loop stops at the shorter
    // of the two lists.
    for (int i = 0; i < static_cast<int>(data->Labels.size()) && i < s->Count(); ++i)
      if (!data->Labels[static_cast<size_t>(i)].empty()) s->SetLabel(i, data->Labels[static_cast<size_t>(i)]);
    s->SetTitle(LegendTitle(*data));
    s->SetActive(data->Visible);
  }
  while (Chart1->SeriesCount() > BaseSeriesCount) Chart1->RemoveSeries(Chart1->SeriesCount() - 1);
  // The curves go in by their order in Added, right after the fixed series; SeriesData depends on
  // this to find a curve from its chart index.
  for (const PelmoraModel::TAddedCurve& c : Model.Added) {
    ui::TChartSeries* s = Chart1->Series(Chart1->AddSeries(ui::skLine, false));
    s->SetColor(c.Color);
    s->Pointer().Visible = true;
    s->Pointer().Style = ui::psCircle;
    s->Pointer().HorizSize = s->Pointer().VertSize = 3;
    s->SetTitle(c.Series.Title);
    s->SetData(c.Series.X, c.Series.Y);
  }
  Chart2->SetTitleText(Model.Chart2Title);
  for (ui::TChart* c : {Chart1, Chart2, Chart3}) c->Redraw();
}

// Brings the widgets in line with the model. Setting check boxes, radio buttons and the list emits
// the signals a user's click would, so events are off meanwhile; otherwise a half-filled panel
// would be read back and evaluated.
void TFormSSE::ShowModel() {
  const bool events = Model.EventsEnabled;
  Model.EventsEnabled = false;
  const TControls& c = Model.Controls;
  ListBoxTH->clear();
  for (const std::string& s : Model.ListBoxTH) ListBoxTH->addItem(Q(s));
  ListBoxTH->setCurrentRow(Model.ListIndex);
  // Limits come before values, because a spin box cuts a value to its present range: with the
  // limit still at 1, a last row of 250 would end up as 1. The lower bound of 1 keeps the range
  // valid when no data is loaded.
  SpinEdit1->SetMaxValue(std::max(c.SpinEdit1Max, 1));
  SpinEdit2->SetMaxValue(std::max(c.SpinEdit2Max, 1));
  SpinEdit1->SetValue(c.SpinEdit1);
  SpinEdit2->SetValue(c.SpinEdit2);
  SpinEdit3->SetValue(c.SpinEdit3);
  SpinEdit3->SetIncrement(c.SpinEdit3Step);
  lbDrift->setText(Q(morvelan::FormatText("drift/min x %d", Model.DriftScale)));
  seHavex->SetMaxValue(c.seHavexMax);
  seHavex->SetValue(c.seHavex);
  // The field starts at 2 points, the least a line needs, so the upper limit must not fall below
  // that.
  seLinReg->SetMaxValue(std::max(c.seLinRegMax, 2));
  seLinReg->SetValue(c.seLinReg);
  cbMinus->setChecked(c.cbMinus);
  cbHavex->setChecked(c.cbHavex);
  cbSudaLicha->setChecked(c.cbSudaLicha);
  cbLinReg->setChecked(c.cbLinReg);
  cbLxLy->setChecked(c.cbLxLy);
  rgSudaLicha[c.EvenOddMode == 4 ? 0 : 1]->setChecked(true);
  // The number is used as an index into the buttons, so it is held within 0 to 2 first; -1 would
  // select the first button and 5 the last.
  rgLinRegUDmin[static_cast<size_t>(std::clamp(c.UDMinus, 0, 2))]->setChecked(true);
  rgLinRegUDmax[static_cast<size_t>(std::clamp(c.UDPlus, 0, 2))]->setChecked(true);
  rgNormalization[static_cast<size_t>(std::clamp(c.Normalization, 0, 3))]->setChecked(true);
  btnStop->setEnabled(c.StopEnabled);
  const std::pair<QLabel*, const TLabelData*> labels[] = {
      {lbuVR, &Model.lbuVR},         {lbHcoer, &Model.lbHcoer},     {lbEvenOdd, &Model.lbEvenOdd},
      {lbLinReg, &Model.lbLinReg},   {lbLinReg1, &Model.lbLinReg1}, {lbLinReg2, &Model.lbLinReg2},
      {lbTdelt, &Model.lbTdelt},     {lbLxLy, &Model.lbLxLy},       {Label1, &Model.Label1},
      {Label2, &Model.Label2},       {Label3, &Model.Label3},       {LabelNd, &Model.LabelNd}};
  for (const auto& [w, d] : labels) SetLabel(w, *d);
  // The index pairs panel and text, so both need six entries.
  for (int i = 0; i < 6; ++i) ui::StatusPanelFit(StatusBar1, i, Model.StatusPanels[static_cast<size_t>(i)]);
  ShowGrid(sg1, Model.sg1);
  ShowGrid(sgVysl, Model.sgVysl);
  ShowGrid(sgAddVysl, Model.sgAddVysl);
  ShowGrid(sgAddSer, Model.sgAddSer);
  sgAddVysl->setVisible(Model.AddedGridsVisible);
  sgAddSer->setVisible(Model.AddedGridsVisible);
  if (QAction* a = ui::FindMenuItem(this, "ShowAddedGrid1"))
    a->setText(Model.AddedGridsVisible ? "Hide Added Grid" : "Show Added Grid");
  btnExportAdd->setEnabled(Model.ExportAddedEnabled);
  if (QAction* a = ui::FindMenuItem(this, "ExportAdded")) a->setEnabled(Model.ExportAddedEnabled);
  QStringList mac;
  for (const std::string& l : Model.MemoMac) mac << Q(l);
  MemoMac->setPlainText(mac.join("\n"));
  QStringList info;
  for (const std::string& l : Model.MemoInfo) info << Q(l);
  MemoInfo->setPlainText(info.join("\n"));
  // Comes after the panel and tables, with events still off.
  ShowSeries();
  // The earlier state is put back rather than simply true, so a caller that had switched events
  // off keeps them off.
  Model.EventsEnabled = events;
}

}  // namespace pelmora
