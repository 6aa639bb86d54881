// Fenwarl's main window over the band state.
#include "suite/tools/fenwarl/fenwarl_forms.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <charconv>

#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/ui/dialogs.h"
#include "suite/ui/qchartu.h"
#include "suite/ui/qt_text.h"

namespace fenwarl {

using morvelan::FormatText;
using ui::Q;
using ui::S;

namespace {
// Used twice, in the program line that titles the window and in the About box through InitU, so
// both show the same date.
const char* const BuildDate = "14.04.2026";

// std::to_chars without a precision gives the fewest digits that read back to the same double,
// whatever the locale: -5.0 becomes "-5" and 0.1 stays "0.1". StartUp fills the energy edits this
// way, so a later READ gets the same limits back. Such a text is far shorter than 64 characters,
// which is why the result's error code is not looked at.
std::string Shortest(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The check state is set before BuildPanels connects its handlers, so building the window fires no
// toggled handler. The parent owns the box; the layout only places it.
QCheckBox* Box(QWidget* parent, QLayout* l, const char* name, const char* caption, const char* hint, bool on) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(name);
  c->setToolTip(hint);
  c->setChecked(on);
  l->addWidget(c);
  return c;
}
QPushButton* Button(QWidget* parent, QLayout* l, const char* name, const char* caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  l->addWidget(b);
  return b;
}
// Rewrites the memo only when its lines differ from those in the state. Refresh calls this for all
// four memos whatever the command changed, and clearing an unchanged one would drop the user's
// selection for nothing.
void SetMemo(ui::TMemo* memo, const std::vector<std::string>& lines) {
  if (memo->Lines.All() != lines) {
    memo->Lines.Clear();
    for (const auto& l : lines) memo->Lines.Add(l);
  }
}
}  // namespace

// Builds the window but reads no file yet: the arguments are kept in args_, and StartUp parses
// them at the first paint, when the window is already on screen. From then on a handler typically
// changes state through a Fenwarl method and calls Refresh, which copies the state into the
// widgets.
TForm1::TForm1(const std::vector<std::string>& args) : ui::TForm(nullptr, "Form1"), args_(args) {
  resize(1208, 863);
  // As small as a 800 x 600 screen asks for, no smaller than the window
  // was made for where the screen has the room.
  const QSize room = ui::WorkAreaClientSize(this);
  setMinimumSize(std::min(1000, room.width()), std::min(700, room.height()));
  setFont(QFont("Segoe UI"));
  // Has to be set early: it is the caption until a band file is read, and ReadBandFiles then puts
  // it in front of the file name.
  state.ProgramLine = morvelan::VersionText("Fenwarl", BuildDate, "");
  morvelan::InitMorvIni();
  SetCaption(state.ProgramLine);
  BuildMenus();
  BuildPanels();
  OnFirstPaint = [this] { StartUp(); };
}

TForm1::~TForm1() = default;

// A level 0 item opens a menu, and the level 1 items after it belong to that menu. The handlers
// run later, so they may use charts and memos that BuildPanels has yet to create. The object names
// matter: EnableMainControls, EnableFileControls and ToggleBandCross look menus and items up by
// them and pass over a name that is not found, so a renamed item would quietly stop following the
// window's state.
void TForm1::BuildMenus() {
  std::vector<ui::MenuItemDef> items = {
      {0, "miFile1", "File", nullptr},
      {1, "miOpen1", "Open",
       [this] {
         morvelan::FileDialogRequest rq;
         rq.defaultExt = "spaghettiup_ene";
         rq.filter = "Spaghetti up/dn (*.spaghetti??_ene)|*.spaghetti??_ene|VASP bands (*.vaspka_ene)|*.vaspka_ene";
         morvelan::FileDialogResult res;
         if (!morvelan::GetPrompter().OpenFileDialog(rq, res) || res.files.empty()) return;
         state.BandFile = res.files[0];
         // Open reads with the energy limits and shift already in the state. Numbers typed into
         // the edits take effect only through READ, which parses them in Read.
         ReadFile(false);
       }},
      {1, "miExit1", "Exit", [this] { close(); }},
      {0, "miMstar1", "Mstar", nullptr},
      {1, "miMstar5xRight1", "m* 5x right", [this] { state.Mstar5x(true); Refresh(); }},
      {1, "miMstar5xLeft1", "m* 5x left", [this] { state.Mstar5x(false); Refresh(); }},
      {1, "miMstarWhole1", "m* whole band", [this] { state.MstarWholeBand(); Refresh(); Memo2->selectAll(); Memo2->copy(); }},
      {1, "miClearAllMstar1", "Clear all m*", [this] { state.ClearAllMstar(); Refresh(); }},
      {1, "miCopyMemo11", "Copy Memo1", [this] { Memo1->selectAll(); Memo1->copy(); Chart1->setFocus(); }},
      {1, "miCopyMemo21", "Copy Memo2", [this] { Memo2->selectAll(); Memo2->copy(); Chart1->setFocus(); }},
      {0, "miTools1", "Tools", nullptr},
      {1, "miRead1", "Read", [this] { Read(); }},
      {1, "miCopy1", "Copy Graph", [this] { CopyGraph(); }},
      {1, "miBandCross1", "Show Band Crossing", [this] { ToggleBandCross(); }},
      {0, "miHelp1", "Help", nullptr},
      {1, "miInfo1", "Info", [this] { morvelan::GetPrompter().MessageDlg(state.InfoText(), morvelan::mtInformation, morvelan::mbOK); }},
      {1, "miAbout1", "About", [] { ui::AboutUBox().ShowModal(); }},
  };
  ui::BuildMenuBar(MenuBar(), items);
}

// Creates the widgets first and connects the button and check box handlers near the end, so the
// initial values set on the way trigger none of them. The order of the Button, Box and addWidget
// calls is the order on screen.
void TForm1::BuildPanels() {
  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  auto* row = new QHBoxLayout(Panel1);
  btnExit = Button(Panel1, row, "btnExit", "Exit");
  btnRead = Button(Panel1, row, "btnRead", "READ");
  row->addWidget(new QLabel("Emin, Emax:", Panel1));
  // Each tuple carries the address of a member pointer, so the loop can create the edit and store
  // it in the right member.
  for (auto [edit, name, hint] : {std::tuple{&EditEmin, "EditEmin", "Minimum energy limit for bands applied during READ"},
                                  std::tuple{&EditEmax, "EditEmax", "Maximum energy limit for bands applied during READ"},
                                  std::tuple{&EditEfShift, "EditEfShift", "Shift of Fermi level applied during READ"}}) {
    if (*edit == nullptr && std::string(name) == "EditEfShift") row->addWidget(new QLabel("Ef,shift", Panel1));
    *edit = new QLineEdit(Panel1);
    (*edit)->setObjectName(name);
    (*edit)->setToolTip(hint);
    (*edit)->setMaximumWidth(60);
    row->addWidget(*edit);
  }
  // The m* output boxes and the graph boxes each sit in a titled frame: both
  // groups hold a box "p" (parabola debug, parabola curve), which side by
  // side in one row could not be told apart.
  auto panel = [&](const char* name, const char* title) {
    auto* g = new QGroupBox(title, Panel1);
    g->setObjectName(name);
    g->setToolTip(title);
    auto* l = new QHBoxLayout(g);
    l->setContentsMargins(4, 0, 4, 0);
    row->addWidget(g);
    // Box needs the frame as the parent and the layout for placing, so both are handed back.
    return std::pair{g, l};
  };
  auto [panel3, output] = panel("Panel3", "Output control");
  cbMemo2 = Box(panel3, output, "cbMemo2", "mstar", "Show Memo for mstar", true);
  cbDebug = Box(panel3, output, "cbDebug", "debug", "Show more info when calculating m* by parabola fit", false);
  cbDebugParab = Box(panel3, output, "cbDebugParab", "p", "Show more info when calculating m* by parabola fit", false);
  auto [panel5, graph] = panel("Panel5", "Graph control");
  cbPoints = Box(panel5, graph, "cbPoints", "points", "Points or Line in graph", true);
  cbSerMstar = Box(panel5, graph, "cbSerMstar", "m", "Show mstar labels", true);
  cbSerParab = Box(panel5, graph, "cbSerParab", "p", "Show parabola fit", true);
  cbSerKpoints = Box(panel5, graph, "cbSerKpoints", "k", "Show k-points", true);
  cbSerFermiZero = Box(panel5, graph, "cbSerFermiZero", "f", "Show Fermi level", true);
  seMstarNk = new ui::TSpinEdit(Panel1, "seMstarNk");
  seMstarNk->setToolTip("Number of points for parabola fit");
  seMstarNk->SetMinValue(3);
  seMstarNk->SetMaxValue(9);
  // From 3 in steps of 2 the arrows give 3, 5, 7 and 9, odd counts that have a middle point.
  seMstarNk->SetIncrement(2);
  seMstarNk->SetValue(5);
  row->addWidget(seMstarNk);
  btnClearLastMstar = Button(Panel1, row, "btnClearLastMstar", "Clear m*");
  btnClearLastMstar->setToolTip("Delete last m*");
  btnBandCrosShow = Button(Panel1, row, "btnBandCrosShow", "Band Cross");
  row->addStretch(1);
  // In two rows on a screen too narrow for one.
  ui::WrapRowToWidth(Panel1, ui::WorkAreaClientSize(this).width());
  Layout()->addWidget(Panel1);

  Chart1 = new ui::TChart(this, "Chart1");
  Chart1->SetTitleText("Fenwarl");
  Chart1->SetLegendCheckBoxes(true);
  Chart1->TopAxis().SetVisible(false);
  Chart1->BottomAxis().SetTitle("k (1/\u00C5)");
  Chart1->LeftAxis().SetTitle("E (eV)");
  // Room for the band-crossing panel below it on an 800 x 600 screen.
  Chart1->setMinimumHeight(250);
  // The numbers are stretch factors. With the chart at 3 and each memo at 1, the chart gets about
  // three fifths of the spare height; with the crossing panel (2) in place of the memos it still
  // gets three fifths.
  Layout()->addWidget(Chart1, 3);
  Memo1 = new ui::TMemo(this, "Memo1");
  Memo2 = new ui::TMemo(this, "Memo2");
  for (ui::TMemo* m : {Memo1, Memo2}) {
    m->setFont(QFont("Consolas"));
    m->SetWordWrap(false);
    Layout()->addWidget(m, 1);
  }

  PanelBandCross = new QWidget(this);
  PanelBandCross->setObjectName("PanelBandCross");
  auto* grid = new QGridLayout(PanelBandCross);
  Chart2 = new ui::TChart(PanelBandCross, "Chart2");
  Chart2->SetTitleVisible(false);
  Chart2->SetLegendCheckBoxes(true);
  Chart2->TopAxis().SetVisible(false);
  Chart2->BottomAxis().SetTitle("k (1/\u00C5)");
  Chart2->LeftAxis().SetTitle("dE/dk (eV \u00C5)");
  // Tall enough for its axis labels to stand apart.
  Chart2->setMinimumHeight(150);
  // The chart spans four columns because the bottom row holds two memos and two label lists side
  // by side.
  grid->addWidget(Chart2, 0, 0, 1, 4);
  // The commands in one row, the crossing settings in a second: in one row
  // they ran off the window's right edge.
  auto* controls = new QHBoxLayout();
  auto* settingsRow = new QWidget(PanelBandCross);
  settingsRow->setObjectName("PanelCrossSettings");
  auto* settings = new QHBoxLayout(settingsRow);
  settings->setContentsMargins(0, 0, 0, 0);
  btnBandCross = Button(PanelBandCross, controls, "btnBandCross", "Band Cross");
  btnBandCrossAccept = Button(PanelBandCross, controls, "btnBandCrossAccept", "Accept");
  btnBandCrossDiscard = Button(PanelBandCross, controls, "btnBandCrossDiscard", "Discard");
  btnCheckLGL = Button(PanelBandCross, controls, "btnCheckLGL", "L-G-L");
  btnSort = Button(PanelBandCross, controls, "btnSort", "Sort");
  seBandSort = new ui::TSpinEdit(PanelBandCross, "seBandSort");
  seBandSort->SetMinValue(1);
  seBandSort->SetMaxValue(3);
  seBandSort->SetValue(1);
  controls->addWidget(seBandSort);
  btnSaveBands = Button(PanelBandCross, controls, "btnSaveBands", "Save Bands");
  btnDeriv = Button(PanelBandCross, controls, "btnDeriv", "Derivation");
  controls->addStretch(1);
  settings->addWidget(new QLabel("Energy gap:", PanelBandCross));
  BandCrossEdit1 = new QLineEdit(PanelBandCross);
  BandCrossEdit1->setObjectName("BandCrossEdit1");
  BandCrossEdit1->setToolTip("Energy difference for considering band crossing");
  // The gap's whole text (it showed ".05" without its first digit).
  BandCrossEdit1->setMinimumWidth(BandCrossEdit1->fontMetrics().horizontalAdvance("-0.00000") + 12);
  settings->addWidget(BandCrossEdit1);
  settings->addWidget(new QLabel("Points gap:", PanelBandCross));
  // Its range and value are set in StartUp, once the command line has had its chance to change the
  // points gap.
  BandCrossSpinEdit1 = new ui::TSpinEdit(PanelBandCross, "BandCrossSpinEdit1");
  settings->addWidget(BandCrossSpinEdit1);
  cbDerivation = Box(PanelBandCross, settings, "cbDerivation", "Check Derivation", "", false);
  settings->addWidget(new QLabel("Debug level:", PanelBandCross));
  seDebugCross = new ui::TSpinEdit(PanelBandCross, "seDebugCross");
  seDebugCross->SetMinValue(0);
  seDebugCross->SetMaxValue(4);
  seDebugCross->SetValue(0);
  settings->addWidget(seDebugCross);
  cbBandCrossAve = Box(PanelBandCross, settings, "cbBandCrossAve", "Interpolate at cross", "", true);
  cbBZcross = Box(PanelBandCross, settings, "cbBZcross", "No cross at BZ end", "", true);
  settings->addStretch(1);
  // The settings in as many rows as the screen asks for (on 800 px they
  // need two).
  const QMargins gridMargins = grid->contentsMargins();
  ui::WrapRowToWidth(settingsRow, ui::WorkAreaClientSize(this).width() - gridMargins.left() - gridMargins.right());
  grid->addLayout(controls, 1, 0, 1, 4);
  grid->addWidget(settingsRow, 2, 0, 1, 4);
  Memo3 = new ui::TMemo(PanelBandCross, "Memo3");
  Memo4 = new ui::TMemo(PanelBandCross, "Memo4");
  ListBox1 = new QListWidget(PanelBandCross);
  ListBox1->setObjectName("ListBox1");
  ListBox2 = new QListWidget(PanelBandCross);
  ListBox2->setObjectName("ListBox2");
  grid->addWidget(Memo3, 3, 0);
  grid->addWidget(Memo4, 3, 1);
  grid->addWidget(ListBox1, 3, 2);
  grid->addWidget(ListBox2, 3, 3);
  btnZoomkp = Button(PanelBandCross, grid, "btnZoomkp", "Zoom k-p");
  Layout()->addWidget(PanelBandCross, 2);
  // Starts hidden, so the first ToggleBandCross call shows it. While it is hidden Refresh leaves
  // Chart2 alone.
  PanelBandCross->hide();

  StatusBar1 = new ui::TStatusBar(this, "StatusBar1");
  // The index is the link to the state: Refresh copies state.Panels[i] into panel i. Panel 5 also
  // takes the mouse position straight from Chart1's handler.
  for (int i = 0; i < 8; ++i) StatusBar1->AddPanel(50);
  Layout()->addWidget(StatusBar1);

  connect(btnExit, &QPushButton::clicked, this, [this] { close(); });
  connect(btnRead, &QPushButton::clicked, this, [this] { Read(); });
  connect(btnClearLastMstar, &QPushButton::clicked, this, [this] { state.ClearLastMstar(); Refresh(); });
  connect(btnBandCrosShow, &QPushButton::clicked, this, [this] { ToggleBandCross(); });
  // The box does two things: it tells the state whether to produce the tensor output and shows or
  // hides the memo at once, without a Refresh.
  connect(cbMemo2, &QCheckBox::toggled, this, [this](bool on) { state.ShowTensor = on; Memo2->setVisible(on); });
  connect(cbDebug, &QCheckBox::toggled, this, [this](bool on) { state.MstarDebug = on; });
  connect(cbDebugParab, &QCheckBox::toggled, this, [this](bool on) { state.ParabolaDebug = on; });
  // These boxes hold no state of their own in Fenwarl. SyncChart1 reads them while it rebuilds the
  // chart, so a change needs nothing more than that call.
  for (QCheckBox* c : {cbPoints, cbSerMstar, cbSerParab, cbSerKpoints, cbSerFermiZero})
    connect(c, &QCheckBox::toggled, this, [this] { SyncChart1(); });
  // The controls must be read before the command and before Refresh. The command works from the
  // state, and Refresh writes state.BandSortK back into seBandSort, so a number just typed there
  // would otherwise be lost.
  connect(btnBandCross, &QPushButton::clicked, this, [this] {
    ReadCrossControls();
    // Off while the command runs, so that a click handled meanwhile cannot start another crossing,
    // sorting or saving command on the same bands.
    for (QPushButton* b : {btnBandCross, btnCheckLGL, btnSort, btnSaveBands}) b->setEnabled(false);
    state.BandCrossCommand();
    for (QPushButton* b : {btnBandCross, btnCheckLGL, btnSort, btnSaveBands}) b->setEnabled(true);
    Refresh();
  });
  connect(btnBandCrossAccept, &QPushButton::clicked, this, [this] { state.AcceptCommand(); Refresh(); });
  connect(btnBandCrossDiscard, &QPushButton::clicked, this, [this] { state.DiscardCommand(); Refresh(); });
  connect(btnSort, &QPushButton::clicked, this, [this] { ReadCrossControls(); state.SortCommand(false); Refresh(); });
  connect(btnCheckLGL, &QPushButton::clicked, this, [this] { ReadCrossControls(); state.SortCommand(true); Refresh(); });
  connect(btnSaveBands, &QPushButton::clicked, this, [this] { state.SaveBandsCommand(); Refresh(); });
  connect(btnDeriv, &QPushButton::clicked, this, [this] {
    btnDeriv->setEnabled(false);
    // Recomputes the derivatives from the present bands and redraws only Chart2; the memos, lists
    // and Chart1 do not depend on this step.
    state.BuildDerivativeChart();
    SyncChart2();
    btnDeriv->setEnabled(true);
  });
  // The clicked rows go into the state first and Refresh shows them from there, so whatever
  // SyncLabelSelection makes of the pair is what the lists display.
  auto sync = [this] {
    state.LabelSel1 = ListBox1->currentRow();
    state.LabelSel2 = ListBox2->currentRow();
    state.SyncLabelSelection();
    Refresh();
  };
  // itemClicked comes from the user's mouse only. A signal that follows the current row would fire
  // again when Refresh sets the selection, and call Refresh from within itself.
  connect(ListBox1, &QListWidget::itemClicked, this, sync);
  connect(ListBox2, &QListWidget::itemClicked, this, sync);
  connect(btnZoomkp, &QPushButton::clicked, this, [this] {
    int i1 = ListBox1->currentRow(), i2 = ListBox2->currentRow();
    // The second label must lie after the first, otherwise the axis range would be empty or
    // reversed. With i1 not negative and i2 above it, checking i2 against the table's size covers
    // i1 too.
    if (i1 < 0 || i2 <= i1 || i2 >= static_cast<int>(state.Labels.size())) return;
    // Both charts get the same k range, so a crossing and its derivative stay in line. With labels
    // at k = 0, 0.8 and 1.5 and rows 0 and 2 chosen, both show 0 to 1.5. Only Chart1's change is
    // pushed as a zoom step.
    for (ui::TChart* c : {Chart1, Chart2}) {
      ui::SetAxisMinMax(c->BottomAxis(), state.Labels[i1].k, state.Labels[i2].k);
      if (c == Chart1) {
        ui::SyncTopAxis(Chart1);
        ui::ActiveChart = Chart1;
        ui::PushZoom();
      }
    }
  });

  // A left click on a band point evaluates the effective mass there. The index is the point's
  // position in the series, counted from 0, whereas k-points in the energy table count from 1.
  Chart1->OnClickSeries = [this](int series, int index, Qt::MouseButton button, unsigned, int, int) {
    if (button != Qt::LeftButton) return;
    Chart1->CancelMouse();
    // The test on the series number works because SyncChart1 adds the bands first; the m* labels,
    // the parabola, the k-points and the Fermi line get higher indexes and are not evaluated.
    if (series <= state.LastBandSeries()) state.EvaluateAtPoint(index, series, Chart1->Series(series)->Title());
    Refresh();
  };
  Chart1->OnMouseMove = [this](unsigned, int x, int y) {
    if (Chart1->SeriesCount() == 0) return;
    // Any series would do here, since it only serves to turn pixels into axis values. An empty
    // chart has none, hence the check before.
    ui::TChartSeries* s = Chart1->Series(0);
    ui::StatusPanelFit(StatusBar1, 5, FormatText("X=%7.6g Y=%7.6g", s->XScreenToValue(x), s->YScreenToValue(y)));
  };
  Chart1->OnDblClick = [this](int x, int y) {
    ui::ActiveChart = Chart1;
    // The handler gets positions within the chart, while the popup menu needs screen coordinates.
    QPoint g = Chart1->mapToGlobal(QPoint(x, y));
    ui::ChartPopup(g.x(), g.y());
    ui::SyncTopAxis(Chart1);
    Chart1->CancelMouse();
    if (ui::ChartUserFlag && Chart1->SeriesCount() > 0) {
      ui::TChartSeries* s = Chart1->Series(0);
      // Adds the clicked position as X, a tab and Y, so the lines can be pasted into a table as
      // two columns.
      Memo1->Lines.Add(FormatText("%7.6g%1s%7.6g", s->XScreenToValue(x), "\t", s->YScreenToValue(y)));
    }
  };
  Chart1->OnClickLegend = [this](int, Qt::MouseButton, unsigned, int, int) { LegendClicked(); };
  Chart2->OnClickLegend = [this](int, Qt::MouseButton, unsigned, int, int) { LegendClicked(); };
  Chart1->OnZoom = [this] {
    // PushZoom takes no chart as an argument, so ActiveChart is set before it is called.
    ui::ActiveChart = Chart1;
    ui::PushZoom();
    ui::SyncTopAxis(Chart1);
  };
  Chart1->OnUndoZoom = [this] {
    ui::ActiveChart = Chart1;
    // The order matters: ResetAxes frees the axes, ShowEnergyWindow then puts the energy axis back
    // to Emin..Emax, and the top axis is matched last, when the ranges are final.
    ui::ResetAxes(Chart1);
    ShowEnergyWindow();
    ui::SyncTopAxis(Chart1);
  };
}

// The energy axis spans the window Emin..Emax that chose the bands, as the
// edits show it; a band kept for one energy inside runs on beyond it.
void TForm1::ShowEnergyWindow() {
  if (state.Loaded) ui::SetAxisMinMax(Chart1->LeftAxis(), state.Emin, state.Emax);
}

// The legend changes the series in the chart, so the result is carried back from there.
// SeriesActive has to follow, because SyncChart1 throws the series away and takes each band's
// visibility from it. Band series come first in the chart, so index i means the same band in both.
void TForm1::LegendClicked() {
  for (int i = 0; i < Chart1->SeriesCount() && i < static_cast<int>(state.SeriesActive.size()); ++i)
    state.SeriesActive[i] = Chart1->Series(i)->Active();
  // An index of -1 stands for a series that was not drawn and counts as switched off.
  auto active = [this](int i) { return i >= 0 && i < Chart1->SeriesCount() && Chart1->Series(i)->Active(); };
  // Without the blockers setChecked would emit toggled and run SyncChart1, which clears and
  // rebuilds all series of the chart while its legend click is still being handled.
  QSignalBlocker b1(cbSerMstar), b2(cbSerKpoints), b3(cbSerParab), b4(cbSerFermiZero);
  cbSerMstar->setChecked(active(mstarSeries_));
  cbSerKpoints->setChecked(active(kpointSeries_));
  cbSerParab->setChecked(active(parabolaSeries_));
  cbSerFermiZero->setChecked(active(fermiSeries_));
}

void TForm1::ReadCrossControls() {
  state.CrossGapText = S(BandCrossEdit1->text());
  state.PointsGap = ui::SpinEditValue(BandCrossSpinEdit1, 2);
  state.CheckDerivation = cbDerivation->isChecked();
  state.InterpolateAtCross = cbBandCrossAve->isChecked();
  state.NoCrossAtBzEnd = cbBZcross->isChecked();
  state.DebugCross = ui::SpinEditValue(seDebugCross, 0);
  state.BandSortK = ui::SpinEditValue(seBandSort, 1);
}

// Rebuilds the whole chart from the state instead of updating it. The bands must come first,
// because OnClickSeries and LegendClicked take a low series index for a band; the extra series
// follow, and their indexes are kept for LegendClicked. What the user switched off survives
// through SeriesActive and the check boxes.
void TForm1::SyncChart1() {
  ui::ClearChartSeries(Chart1);
  const int n = state.KPointCount;
  int counter = 0;
  for (int s = 0; s < static_cast<int>(state.SeriesY.size()); ++s) {
    ++counter;
    int i = ui::AddPointLineSeries(Chart1, Fenwarl::BandColor(counter), ui::psCircle, 2);
    ui::TChartSeries* series = Chart1->Series(i);
    // Series run from the top band down while BandNumber counts up from 1: with 8 bands, series 0
    // takes entry 8 and series 7 takes entry 1. The entry is the band's number in the file, which
    // differs from its row when the energy window has dropped lower bands.
    series->SetTitle(FormatText("band%d", state.BandNumber[state.BandCount - s]));
    series->Tag = i;
    std::vector<double> x(n), y(n);
    // Row 0 of the energy table holds the position along the k path. The table counts k-points
    // from 1, the vectors from 0.
    for (int k = 1; k <= n; ++k) x[k - 1] = state.E(0, k), y[k - 1] = state.SeriesY[s][k - 1];
    series->SetData(x, y);
    series->SetActive(state.SeriesActive[s]);
    ui::SeriesPointerStyle(Chart1, i, cbPoints->isChecked() ? 1 : 0);
  }
  auto marks = [this](const std::vector<MarkPoint>& pts, ui::TChartSeries* s) {
    for (const MarkPoint& p : pts) s->AddXY(p.x, p.y, p.text);
  };
  mstarSeries_ = ui::AddPointSeries(Chart1, ui::clBlack);
  Chart1->Series(mstarSeries_)->SetTitle("Mstar");
  Chart1->Series(mstarSeries_)->SetShowInLegend(true);
  Chart1->Series(mstarSeries_)->Marks().ArrowLength = 50;
  Chart1->Series(mstarSeries_)->Marks().BackColor = 0x00FFFF;
  marks(state.MstarMarks, Chart1->Series(mstarSeries_));
  Chart1->Series(mstarSeries_)->SetActive(cbSerMstar->isChecked());
  parabolaSeries_ = ui::AddLineSeries(Chart1, 0x00FFFF);
  Chart1->Series(parabolaSeries_)->SetTitle("Parabola");
  ui::SeriesLineWidth(Chart1, parabolaSeries_, 3);
  for (auto [x, y] : state.Parabola) Chart1->Series(parabolaSeries_)->AddXY(x, y);
  Chart1->Series(parabolaSeries_)->SetActive(cbSerParab->isChecked());
  // Reset on each rebuild, since the indexes of the last drawing would now point at other series
  // or at none.
  kpointSeries_ = fermiSeries_ = -1;
  if (!state.Labels.empty()) {
    kpointSeries_ = ui::AddPointSeries(Chart1, ui::clBlack);
    Chart1->Series(kpointSeries_)->SetTitle("k-points");
    Chart1->Series(kpointSeries_)->SetShowInLegend(true);
    Chart1->Series(kpointSeries_)->Marks().ArrowLength = -50;
    Chart1->Series(kpointSeries_)->Marks().BackColor = ui::clWhite;
    marks(state.KPointMarks, Chart1->Series(kpointSeries_));
    Chart1->Series(kpointSeries_)->SetActive(cbSerKpoints->isChecked());
    fermiSeries_ = ui::AddLineSeries(Chart1, ui::clBlack);
    Chart1->Series(fermiSeries_)->SetShowInLegend(false);
    ui::SeriesLineWidth(Chart1, fermiSeries_, 2);
    for (auto [x, y] : state.FermiLine) Chart1->Series(fermiSeries_)->AddXY(x, y);
    Chart1->Series(fermiSeries_)->SetActive(cbSerFermiZero->isChecked());
  }
  Chart1->SetTitleText(state.ChartTitle);
  Chart1->Redraw();
}

// Draws the derivatives with the same colours, titles and visibility as the bands in Chart1, so a
// curve can be matched by eye. The colour counter is s + 1 here just as it is in SyncChart1.
void TForm1::SyncChart2() {
  ui::ClearChartSeries(Chart2);
  for (int s = 0; s < static_cast<int>(state.DerivY.size()); ++s) {
    int i = ui::AddPointLineSeries(Chart2, Fenwarl::BandColor(s + 1), ui::psCircle, 2);
    Chart2->Series(i)->SetTitle(FormatText("band%d", state.BandNumber[state.BandCount - s]));
    std::vector<double> x(state.KPointCount);
    for (int k = 1; k <= state.KPointCount; ++k) x[k - 1] = state.E(0, k);
    Chart2->Series(i)->SetData(x, state.DerivY[s]);
    // The length check covers derivatives computed for more bands than SeriesActive has entries;
    // such a curve starts switched off.
    Chart2->Series(i)->SetActive(s < static_cast<int>(state.SeriesActive.size()) && state.SeriesActive[s]);
  }
  Chart2->Redraw();
}

// The way back from state to window: a command changes the state and then calls this. It rewrites
// charts, memos, lists, the sort point, the Accept and Discard buttons and the status panels, so a
// value set only in one of those widgets does not last.
void TForm1::Refresh() {
  SetCaption(state.Caption.empty() ? state.ProgramLine : state.Caption);
  SyncChart1();
  // A hidden panel is skipped to save the work; ToggleBandCross draws Chart2 itself when it opens
  // the panel.
  if (PanelBandCross->isVisible()) SyncChart2();
  SetMemo(Memo1, state.Memo1);
  SetMemo(Memo2, state.Memo2);
  SetMemo(Memo3, state.Memo3);
  SetMemo(Memo4, state.Memo4);
  const auto list = ui::ShowListItems;
  list(ListBox1, state.LabelList1, state.LabelSel1);
  list(ListBox2, state.LabelList2, state.LabelSel2);
  // The limit goes first, so that a larger BandSortK is not cut to the old maximum. Before a file
  // is read KPointCount is 0, and the 1 keeps the maximum from falling below the minimum.
  seBandSort->SetMaxValue(std::max(state.KPointCount, 1));
  seBandSort->SetValue(state.BandSortK);
  btnBandCrossAccept->setEnabled(state.AcceptEnabled);
  btnBandCrossDiscard->setEnabled(state.AcceptEnabled);
  for (int i = 0; i < static_cast<int>(state.Panels.size()); ++i) {
    // An empty text clears the panel directly. Otherwise the panel is fitted again only when its
    // text has changed; the comparison expects the shown text to have a blank on both sides.
    if (state.Panels[i].empty())
      StatusBar1->SetPanelText(i, std::string());
    else if (StatusBar1->PanelText(i) != " " + state.Panels[i] + " ")
      ui::StatusPanelFit(StatusBar1, i, state.Panels[i]);
  }
}

// Called with false before a file is read and with true after it has loaded. It switches the
// panels, the charts and all four menus together.
void TForm1::EnableMainControls(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{Panel1, Chart1, PanelBandCross}) w->setEnabled(on);
  // EnableFileControls disables the tool panel's controls one by one; they
  // come back with the panel.
  for (QWidget* w : Panel1->findChildren<QWidget*>()) w->setEnabled(on);
  for (const char* m : {"miFile1", "miHelp1", "miMstar1", "miTools1"})
    if (QMenu* menu = ui::FindSubMenu(this, m)) menu->menuAction()->setEnabled(on);
  StatusBar1->SetColor(on ? 0xF0F0F0 : 0xDDDDFF);
  // Lets the changed look reach the screen before the caller starts a long read in this same
  // thread.
  morvelan::ProcessMessages();
}

// The state after a failed read: the File and Help menus stay usable so another file can be
// chosen, while the tool panel's controls go off one by one.
void TForm1::EnableFileControls(bool on) {
  for (const char* m : {"miFile1", "miHelp1"})
    if (QMenu* menu = ui::FindSubMenu(this, m)) menu->menuAction()->setEnabled(on);
  // In Qt a child of a disabled widget stays disabled, so the panel itself must be on before one
  // of its buttons can be.
  Panel1->setEnabled(true);
  for (QWidget* w : Panel1->findChildren<QWidget*>()) w->setEnabled(on && w == btnExit);
}

// Reads state.BandFile and shows the result; Open and READ both end here. Whoever calls it sets
// the file name, limits and shift in the state first.
void TForm1::ReadFile(bool energySettings) {
  (void)energySettings;
  state.MstarPoints = ui::SpinEditValue(seMstarNk, 3);
  // The read calls ProcessMessages after each band, so clicks are handled while the tables are
  // half filled. Locking the controls keeps their handlers from running in between.
  EnableMainControls(false);
  state.ReadBandFiles();
  seBandSort->SetMaxValue(std::max(state.KPointCount, 1));
  if (state.Loaded) {
    EnableMainControls(true);
    ShowEnergyWindow();
  } else {
    EnableFileControls(true);
    if (QMenu* menu = ui::FindSubMenu(this, "miHelp1")) menu->menuAction()->setEnabled(false);
    btnExit->setEnabled(false);
  }
  Refresh();
}

// Moves the three edits into the state and reads the file again, because the limits decide which
// bands are kept at all. A shift that is no number does not stop the read; a limit that is no
// number ends it before the file is touched, and the bands on screen stay.
void TForm1::Read() {
  double v = 0;
  morvelan::StrToRealOk(S(EditEfShift->text()), v);
  state.EfShift = v;
  bool ok = morvelan::StrToRealOk(S(EditEmin->text()), v);
  state.Emin = v;
  if (!ok) return;
  ok = morvelan::StrToRealOk(S(EditEmax->text()), v);
  state.Emax = v;
  if (!ok) return;
  ReadFile(true);
}

// Swaps the lower half of the window between the m* memos and the band-crossing panel, and renames
// the button and menu item after what the next click will bring.
void TForm1::ToggleBandCross() {
  const bool was = PanelBandCross->isVisible();
  PanelBandCross->setVisible(!was);
  Memo1->setVisible(was);
  // Memo2 comes back only if its box is still ticked; Memo1 has no such switch.
  Memo2->setVisible(was && cbMemo2->isChecked());
  QAction* item = ui::FindMenuItem(this, "miBandCross1");
  if (item) item->setText(was ? "Show Band Crossing" : "Show Effective Mass");
  btnBandCrosShow->setText(was ? "Band Cross" : "Mass*");
  if (!was) {
    // Needed on opening, since Refresh does not draw Chart2 while the panel is hidden.
    state.BuildDerivativeChart();
    SyncChart2();
    // The window grows to hold the panel whole, as far as the screen lets.
    const QSize need = minimumSizeHint().expandedTo(minimumSize());
    if (width() < need.width() || height() < need.height()) resize(size().expandedTo(need));
    ui::KeepOnScreen(this);
  }
}

void TForm1::CopyGraph() { Chart1->CopyToClipboard(); }

// Runs once the window is on screen. The command line goes into the state first, the controls are
// then filled from it, and only then is the file read and the crossing sequence run, because
// ReadCrossControls takes its values back out of the controls.
void TForm1::StartUp() {
  BandCrossSpinEdit1->SetMinValue(1);
  BandCrossSpinEdit1->SetMaxValue(5);
  BandCrossSpinEdit1->SetIncrement(1);
  ui::AboutUBox().InitU(state.ProgramLine, BuildDate);
  CommandLineActions act = state.ParseCommandLine(args_);
  // The range was set above, before this value, so a gap of 1 to 5 from the command line is not
  // cut.
  BandCrossSpinEdit1->SetValue(state.PointsGap);
  BandCrossEdit1->setText(Q(state.CrossGapText));
  cbDebug->setChecked(state.MstarDebug);
  cbDebugParab->setChecked(state.ParabolaDebug);
  cbDerivation->setChecked(state.CheckDerivation);
  EditEmin->setText(Q(Shortest(state.Emin)));
  EditEmax->setText(Q(Shortest(state.Emax)));
  EditEfShift->setText(Q(Shortest(state.EfShift)));
  QAction* user = ui::QChartuDlg().Item("UserItem");
  if (act.file) {
    if (user) {
      user->setText("Add point");
      user->setVisible(true);
    }
    seMstarNk->SetValue(5);
    seBandSort->SetValue(1);
    EnableMainControls(false);
    state.ReadBandFiles();
    if (state.Loaded) {
      EnableMainControls(true);
      ShowEnergyWindow();
    } else {
      EnableFileControls(true);
      if (QMenu* menu = ui::FindSubMenu(this, "miHelp1")) menu->menuAction()->setEnabled(true);
      btnExit->setEnabled(true);
    }
    Refresh();
  }
  // The panel is still hidden at this point, so toggling opens it.
  if (state.Loaded && act.show) ToggleBandCross();
  if (state.Loaded && act.run) {
    // Brings the controls' values into the state. As they were just filled from it, a gap given on
    // the command line arrives unchanged.
    ReadCrossControls();
    state.RunCrossSequence();
    Refresh();
    // Gives the results a chance to be painted before the window may close.
    morvelan::ProcessMessages();
    if (act.exit) {
      ClosedByCommandLine = true;
      // StartUp is called from the first paint, so the close waits until control is back in the
      // event loop. After a failed read this branch is not reached and the window stays open.
      QTimer::singleShot(0, this, [this] { close(); });
    }
  }
}

}  // namespace fenwarl
