// Tarvello's main window: creation, start-up, first paint and the panels.
#include "suite/tarvello/forms/tarvelloform.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/size_mic_summary.h"
#include "suite/structure/vzd_record.h"
#include "suite/tarvello/forms/exitall.h"
#include "suite/tarvello/forms/tarvellocommands.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/startup.h"
#include "suite/tarvello/statustexts.h"
#include "suite/tarvello/styles.h"
#include "suite/tarvello/toolrun.h"
#include "suite/ui/colors.h"
#include "suite/ui/dialogs.h"
#include "suite/ui/qt_services.h"
#include "suite/ui/qt_text.h"
#include "suite/ui/widgets.h"

namespace morvelan::tarvello::forms {

namespace {

namespace logic = morvelan::tarvello::TTarvelloForm;

// Builds the main window, hands the slot logic callbacks into it and runs the start-up in a fixed
// order. The constructor creates the bars and the chart, then FillWindowOps fills Tarvello.Ops,
// through which code outside the window reaches its widgets; the destructor empties the
// window-bound entries again. FormCreate scales the bars, the first FormShow runs Inic, and
// FormFirstPaint tiles the window or closes it when no diffractogram is open. State is shared
// through the global Tarvello, and the chart follows it through view_->Sync.
constexpr int MessagePanel = 10;  // of StatusBarMouse
// Counted from 0. LabelPntProc writes this same panel for i = 4, so a mode text and the reference
// texts share one place.
constexpr int ModePanel = 4;      // of StatusBarP

// The order of `panels` fixes the panel numbers the label methods use, so a panel inserted in the
// middle shifts the later ones. The parent widget owns the bar.
ui::TStatusBar* MakeStatusBar(QWidget* parent, const char* name, const std::vector<std::pair<int, std::string>>& panels,
                              int height, ui::TColor color) {
  auto* bar = new ui::TStatusBar(parent, name);
  for (const auto& [width, text] : panels) bar->AddPanel(width, text);
  bar->setFixedHeight(height);
  bar->SetColor(color);
  return bar;
}

// An empty text stays empty instead of becoming two blanks, so clearing a panel leaves it really
// empty; "abc" becomes " abc ".
std::string PanelText(const std::string& text) { return text.empty() ? std::string() : " " + text + " "; }

}  // namespace

// The widgets come first, because FillWindowOps, BindChartEvents and BuildTarvelloCommands at the
// end work on them.
TTarvelloForm::TTarvelloForm(std::vector<std::string> args, QWidget* parent)
    : ui::TForm(parent, "TarvelloForm"), args_(std::move(args)) {
  setMinimumSize(350, 290);
  QFont f = font();
  f.setFamily("Segoe UI");
  setFont(f);

  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName("MainMenu1");
  Layout()->setMenuBar(MainMenu1);
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setFixedHeight(28);
  StatusBarX = MakeStatusBar(this, "StatusBarX",
                             {{30, "D"}, {60, ""}, {200, ""}, {120, ""}, {120, ""}, {120, ""}, {120, ""}, {120, ""}},
                             21, 0xC0FFFF);
  StatusBarP = MakeStatusBar(this, "StatusBarP",
                             {{30, "R"}, {60, ""}, {200, ""}, {120, ""}, {120, ""}, {120, ""}, {120, ""}, {120, ""}},
                             19, 0xF8F8F8);
  // The numbers are used elsewhere: 1 to 3 for the zoom texts, 5 to 8 for the mouse position, 10
  // for messages.
  StatusBarMouse = MakeStatusBar(this, "StatusBarMouse",
                                 {{50, "Zoom:"},
                                  {90, "ZT1-T2"},
                                  {90, "ZI1-I2"},
                                  {40, "Zn"},
                                  {60, "+:"},
                                  {70, "2th"},
                                  {70, "Int"},
                                  {60, "I,rel"},
                                  {70, "d[A]"},
                                  {40, ""},
                                  {200, " --- "}},
                                 21, 0xF0FFF0);
  DBChart1 = new ui::TChart(this, "DBChart1");
  Layout()->addWidget(ToolBar1);
  Layout()->addWidget(StatusBarX);
  Layout()->addWidget(StatusBarP);
  Layout()->addWidget(StatusBarMouse);
  // The stretch of 1 gives the chart the height that the fixed-height bars above leave over.
  Layout()->addWidget(DBChart1, 1);
  // Has to exist before any callback runs: ZoomChanged, SyncChart and the overlay code dereference
  // view_ without a test.
  view_ = std::make_unique<ChartView>(DBChart1);

  // Chart: all four axes manual, titles, no grid, zoom rectangle both ways.
  ui::TChart& c = *DBChart1;
  for (ui::TChartAxisKind k : {ui::axLeft, ui::axBottom, ui::axRight, ui::axTop}) c.Axis(k).SetGridVisible(false);
  // Starting ranges, in force until a zoom or the user sets others.
  c.BottomAxis().SetMinMax(0, 100);
  c.BottomAxis().SetTitle(Tarvello.BottomAxisTitle);
  c.LeftAxis().SetMinMax(0, 5000);
  c.LeftAxis().SetTitle("Intensity");
  c.RightAxis().SetMinMax(0, 100);
  c.TopAxis().SetMinMax(0, 100);
  c.TopAxis().SetTitle("");
  c.AllowZoom = true;
  c.SetTitleVisible(false);
  c.setCursor(Qt::CrossCursor);

  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
  // Closing gives up a waiting tool run, closes the catalogue and the manual.
  OnCloseQuery = [](bool& canClose) {
    CloseQueryCleanup();
    canClose = true;
  };
  OnFirstPaint = [this] { FormFirstPaint(); };
  FillWindowOps();
  BindChartEvents();
  BuildTarvelloCommands(*this);
  // The listener gets the caption as a function, so it can read the current one at any time;
  // ExitAll relies on this when it clears the caption.
  exitAll_ = std::make_unique<ExitAllListener>([this] { return Caption(); }, [this] { close(); });
}

int TTarvelloForm::ExitAll() {
  // Taken before the caption is cleared, since the others are looked up by it. With the caption
  // empty, this window's own listener no longer answers to the former name.
  const std::string former = Caption();
  SetCaption("");
  const int n = ExitAllOthers(former, exitAll_->SocketPath());
  close();
  return n;
}

std::string TTarvelloForm::ExitAllSocket() const { return exitAll_->SocketPath(); }

TTarvelloForm::~TTarvelloForm() {
  // The operation table must not call into a destroyed window.
  TarvelloOps& o = Tarvello.Ops;
  // Each entry emptied here captures `this` in FillWindowOps. The progress, number, summary,
  // clipboard and help entries capture nothing and may stay; a new entry that captures `this`
  // needs its line here too.
  o.PomZpravaM = nullptr;
  o.PntStatusPanel = nullptr;
  o.ApplyChartSettings = nullptr;
  o.HlavXrdLabel = nullptr;
  o.HlavPntLabel = nullptr;
  o.ZoomChanged = nullptr;
  o.LeftAxisPixel = nullptr;
  o.ChartTitleChanged = nullptr;
  o.ToolButtonDown = nullptr;
  o.ToolMenuCaption = nullptr;
  o.PlaceLegend = nullptr;
}

// Runs once from the constructor. Entries with `this` in their capture live no longer than the
// window.
void TTarvelloForm::FillWindowOps() {
  TarvelloOps& o = Tarvello.Ops;
  o.PomZpravaM = [this](const std::string& t) { PomZpravaM(t); };
  o.PntStatusPanel = [this](int panel, const std::string& t) {
    // A panel number outside the bar is ignored.
    if (panel >= 0 && panel < StatusBarP->PanelCount()) StatusBarP->SetPanelText(panel, t);
  };
  o.ApplyChartSettings = [this] { ApplyChartSettings(); };
  o.HlavXrdLabel = [this] { HlavXrdLabel(); };
  o.HlavPntLabel = [this] { LabelPntProc(Tarvello.Slots.FocusPnt); };
  o.ProgressStart = [](const std::string& text, int steps) { ui::ProgresDlg().Zacni(text, steps); };
  o.ProgressStep = [] { ui::ProgresDlg().Postup(); };
  o.ProgressEnd = [] { ui::ProgresDlg().Skonci(); };
  o.ZoomChanged = [this] {
    view_->ApplyZoom();
    // Mouse status panels 1..3: x range, intensity range, point count.
    for (int i = 0; i < 3; ++i)
      ui::StatusPanelGrow(StatusBarMouse, i + 1, Tarvello.Zoom.ZoomPanels[static_cast<size_t>(i)]);
  };
  // The cast drops the fraction: a position of 120.9 gives pixel 120.
  o.LeftAxisPixel = [this](double y) { return static_cast<int>(DBChart1->LeftAxis().CalcPosValue(y)); };
  o.AskNumber = [](const std::string& caption, const std::string& label, int value, int increment, int lo, int hi,
                   int& result) {
    ui::TInCisloDlg& d = ui::InCisloDlg();
    d.SetCaption(caption);
    // The limits are set before the value, so that the value is not held against limits left from
    // an earlier question.
    d.SpinEdit1->SetMinValue(lo);
    d.SpinEdit1->SetMaxValue(hi);
    d.SpinEdit1->SetIncrement(increment);
    d.SpinEdit1->SetValue(value);
    d.Label1->setText(ui::Q(label));
    // On any answer but OK `result` keeps what the caller had in it.
    if (d.ShowModal() != mrOk) return false;
    result = ui::SpinEditValue(d.SpinEdit1, value);
    return true;
  };
  o.PhaseSummary = [](const std::string& pcr) {
    std::string text;
    SizeMicSummary(pcr, text);
    return text;
  };
  o.ChartTitleChanged = [this] {
    std::string text;
    // Line ends go between the lines and not after the last: "A" and "B" give two lines without a
    // trailing empty one.
    for (const std::string& line : Tarvello.ChartTitle) text += (text.empty() ? "" : "\n") + line;
    DBChart1->SetTitleText(text);
    DBChart1->SetTitleVisible(Tarvello.ChartTitleVisible);
  };
  o.CopyToClipboard = [](const std::string& text) { QGuiApplication::clipboard()->setText(ui::Q(text)); };
  // A setting changed elsewhere moves its tool button (no click is run).
  o.ToolButtonDown = [this](const std::string& caption, bool down) {
    for (QAction* a : ToolBar1->actions())
      if (a->isCheckable() && a->text().toStdString() == caption) {
        // The former blocking state is put back rather than simply switched off, so a block set by
        // a caller survives.
        const bool blocked = a->blockSignals(true);
        a->setChecked(down);
        a->blockSignals(blocked);
      }
  };
  o.ToolMenuCaption = [this](int n, const std::string& caption) {
    // Menu items are found by object name: n = 3 looks for "Run3". A number without an item
    // changes nothing.
    if (QAction* a = ui::FindMenuItem(MainMenu1, FormatText("Run%d", n))) a->setText(ui::Q(caption));
  };
  // The legend inside the chart sits at the plot's top, below the title and
  // the top axis: the place the top position computed here describes.
  o.PlaceLegend = [this] {
    if (DBChart1->LegendVisible()) PlaceLegendTop(DBChart1->ChartRect().top(), DBChart1->height(), DBChart1->TitleVisible());
  };
  // The manual opens in the desktop's own browser, which this program
  // neither owns nor closes: nothing to end at exit.
  o.QuitHelp = [] {};
}

// Writes the eight texts of slot `s` into the diffractogram bar. Panels 1 to 4 go through
// StatusPanelGrow, the rest through StatusPanelFit.
void TTarvelloForm::LabelXrdProc(int s) {
  const std::array<std::string, 8> p = XrdStatusTexts(s);
  for (int i = 0; i < 8; ++i) {
    if (i >= 1 && i <= 4) {
      // Grown panels keep the reference bar in the same columns.
      if (int w = ui::StatusPanelGrow(StatusBarX, i, p[static_cast<size_t>(i)]); w > 0)
        StatusBarP->SetPanelWidth(i, StatusBarX->PanelWidth(i));
    } else {
      ui::StatusPanelFit(StatusBarX, i, p[static_cast<size_t>(i)]);
    }
  }
  // The last text is also the bar's tip, where it can be read whole if its panel is too narrow.
  StatusBarX->setToolTip(ui::Q(p[7]));
}

// Stops at panel 6, so the text for panel 7 is not written here. Widths pass from the
// diffractogram bar to this one and not back.
void TTarvelloForm::LabelPntProc(int r) {
  const std::array<std::string, 8> p = PntStatusTexts(r);
  for (int i = 0; i <= 6; ++i) {
    if (i >= 1 && i <= 4) ui::StatusPanelGrow(StatusBarP, i, p[static_cast<size_t>(i)]);
    else ui::StatusPanelFit(StatusBarP, i, p[static_cast<size_t>(i)]);
  }
}

void TTarvelloForm::HlavXrdLabel() {
  const TSlotModel& m = Tarvello.Slots;
  // With no used slot in focus the name is empty and the caption ends after the dash.
  SetCaption(FormatText("%s - %s", Tarvello.Startup.ProgramName,
                        XrdSlotUsed(m.FocusXrd) ? m.XrdSlots[m.FocusXrd].Name : std::string()));
  LabelXrdProc(m.FocusXrd);
  UpdateCommandStates(*this);
}

// Copies the settings to the chart and changes none of them, so it can be repeated after any
// change of a setting.
void TTarvelloForm::ApplyChartSettings() {
  const TarvelloSettings& st = Tarvello.Settings;
  DBChart1->SetColor(Tarvello.Values.PaperColor);
  DBChart1->LeftAxis().SetTitle(Tarvello.LeftAxisTitle);
  // The setting names follow the axis and not the lines: GridHorizontal switches the grid of the
  // bottom axis, whose lines stand upright.
  DBChart1->BottomAxis().SetGridVisible(st.GridHorizontal);
  DBChart1->LeftAxis().SetGridVisible(st.GridVertical);
  DBChart1->RightAxis().SetGridVisible(st.GridRight);
  // "Vertical Scroll": the right-button drag pans both directions, or along 2theta only.
  DBChart1->AllowVerticalPanning = st.VerticalScroll;
  // Mode 2 hides the legend; TileWindow uses it to give a small window to the plot. Mode 0 picks
  // the inside font below.
  DBChart1->SetLegendVisible(st.LegendMode != 2);
  // Legend texts: the inside or beside style's font, in the series colours
  // when "Legend color" is on, else in the text colour of the axes.
  DBChart1->SetLegendFontName(LegendFontName(st.LegendMode == 0));
  DBChart1->SetLegendTextColor(st.AxisTextColor);
  DBChart1->SetLegendSeriesColors(st.LegendColor);
  DBChart1->legend->setBrush(QBrush(ui::ToQColor(Tarvello.Values.PaperColor)));
  // Axis lines, ticks, titles and labels in the text colour that contrasts with the paper.
  const QColor text = ui::ToQColor(st.AxisTextColor);
  for (ui::TChartAxisKind k : {ui::axLeft, ui::axBottom, ui::axRight, ui::axTop}) {
    QCPAxis* a = DBChart1->Axis(k).Axis();
    // The three pens have setters of the same signature, so one loop over member pointers gives
    // base line, ticks and sub-ticks the same colour.
    for (auto setPen : {&QCPAxis::setBasePen, &QCPAxis::setTickPen, &QCPAxis::setSubTickPen}) (a->*setPen)(QPen(text));
    a->setLabelColor(text);
    a->setTickLabelColor(text);
  }
  view_->Sync();
}

// Pending events run before this returns, so other handlers may change the slots or the zoom
// meanwhile. Callers should have their own state complete before they call.
void TTarvelloForm::PomZpravaM(const std::string& text) {
  const std::string shown = PanelText(text);
  // The message panel is the bar's last: a message longer than its room is
  // shown shortened (whole in its tip) and never changes the bar's rows.
  StatusBarMouse->SetPanelText(MessagePanel, shown);
  ProcessMessages();
}

void TTarvelloForm::ShowModeText(const std::string& text) {
  StatusBarP->SetPanelText(ModePanel, PanelText(text));
  ProcessMessages();
}

void TTarvelloForm::FormCreate() {
  StartupValues& st = Tarvello.Startup;
  MakeProgramName();
  std::string joined = JoinStartArguments(args_);
  if (st.LogToFile) {
    WriteLogLine(std::string(40, '*'));
    WriteLogLine(joined);
    WriteLogLine("FormCreate start");
  }
  setWindowState(windowState() | Qt::WindowMaximized);
  // 96 dpi counts as scale 1. At 120 dpi the scale is 1.25 and the tool bar grows from 28 to 35
  // pixels; a scale of 1 or less leaves the bars as they are.
  st.ScreenScale = logicalDpiX() / 96.0;
  if (st.ScreenScale > 1) {
    ToolBar1->setFixedHeight(RoundInt(ToolBar1->height() * st.ScreenScale));
    for (ui::TStatusBar* bar : {StatusBarX, StatusBarP, StatusBarMouse}) ui::StatusBarScale(bar, 1, st.ScreenScale);
  }
  st.BottomMouseBar = false;
  DBChart1->TopAxis().SetVisible(true);
  if (st.LogToFile) WriteLogLine("FormCreate end");
}

// The common last step of the mouse and key handlers: they change the slot store or the zoom, and
// this brings chart and zoom items into line.
void TTarvelloForm::SyncChart() {
  view_->Sync();
  UpdateZoomCommands(*this);
}

void TTarvelloForm::FormShow() {
  // Only the first show starts the program: a window restored from its
  // icon is shown again and must not open its files a second time.
  if (started_) return;
  // Set before Inic, which opens dialogs and lets events run; a second show arriving meanwhile
  // then returns at once.
  started_ = true;
  Inic();
  // Nothing opened: the program ends (after the show event has finished).
  if (Tarvello.Slots.XrdCount == 0) QTimer::singleShot(0, this, [this] { close(); });
}

// The series are made once; with series present a repeated call does nothing.
void TTarvelloForm::InicGraf() {
  if (DBChart1->SeriesCount() == 0) view_->InicGraf();
}

// The order matters: defaults, then settings, then the chart's series, then the files of the
// command line, and focus and labels last, when there are slots to point at.
void TTarvelloForm::Inic() {
  TarvelloOps& o = Tarvello.Ops;
  TSlotModel& m = Tarvello.Slots;
  WriteLogLine("Inic start");
  SetCaption(Tarvello.Startup.ProgramName);
  XrdOpenFilter = DiffractogramOpenFilter();
  PntOpenFilter = ReferenceOpenFilter();

  GroupCounter = 0;
  // These defaults stand before ReadSettings, because run after it they would overwrite anything
  // it stored in the same fields.
  Tarvello.Values.HighlightFocused = false;
  Tarvello.CanOpenXrd = Tarvello.CanOpenPnt = true;
  // -1 means no slot, here and for the reserved slots below.
  m.Kept.BackgroundSource = m.Kept.BackgroundResult = -1;
  Tarvello.Values.ChosenWavelength = 1.54051;
  Tarvello.Values.XUnit = 0;
  m.ReservedXrdSlot = m.ReservedCalcSlot = m.ReservedPntSlot = -1;
  SetAllSlotsSelected(true);

  WriteLogLine("Inic - ini files");
  InitMorvIni();
  Call(o.ReadSettings);
  SpgDirectory();
  Call(o.OpenDefaultCatalogue);
  Call(o.ApplyIntensityScale);

  // Puts font size and height of the bars and the left axis into the message panel, as "name:
  // points/height", after the screen scale.
  if (Tarvello.Values.FontRatioYellowLabel) {
    auto pair = [](const char* name, const QWidget* w) {
      return FormatText("%s: %d/%d", name, w->font().pointSize(), w->height());
    };
    QFont axisFont = DBChart1->LeftAxis().Axis()->tickLabelFont();
    PomZpravaM(FormatText("%s %s %s %s %s %s", FormatText("Font ratio: %3.2f", Tarvello.Startup.ScreenScale),
                          pair("ToolBar1", ToolBar1), pair("StatusBarM", StatusBarMouse), pair("StatusBarD", StatusBarX),
                          pair("StatusBarR", StatusBarP),
                          FormatText("LeftAxis: %d/%d", axisFont.pointSize(), QFontMetrics(axisFont).height())));
  }

  // Comes before the files are opened, since the chart's series are addressed by slot number.
  InicGraf();
  Call(o.LoadCardAliases);

  // args_ lacks the program name, so a fixed word fills place 0 and two arguments give a count of
  // 3. The pointers refer into args_, which must not change until PripravPzRadku is done.
  std::vector<const char*> argv{"tarvello"};
  for (const std::string& a : args_) argv.push_back(a.c_str());
  std::vector<std::string> list = logic::PripravPzRadku(static_cast<int>(argv.size()), argv.data());
  WriteLogLine("Inic - pz radka start");
  logic::PzRadka(list);
  // Messages collected while loading are either shown or dropped here, so they do not turn up
  // again at the end.
  if (Tarvello.Values.ShowLoadError) ShowMessages();
  else ClearMessages();
  WriteLogLine("Inic - pz radka end");

  // The dialog is offered when the command line opened nothing. The count is tested again because
  // the user may cancel; FormShow then closes the window.
  if (m.XrdCount == 0) Call(o.OpenXrdDialog);
  if (m.XrdCount == 0) {
    view_->Sync();
    return;
  }
  Call(o.ZoomAllAndPush);
  // The last opened diffractogram and the first reference slot get the focus, before the labels
  // and the list are refreshed from it.
  logic::FokusXrdPosledni();
  logic::NastavFokusPnt(FirstPntSlot);
  Call(o.RefreshReferenceLabels);
  Call(o.InicObsCalc);
  logic::CheckOpenEnable();
  Call(o.RefreshListWindow, ListGrid::All);
  view_->Sync();
  WriteLogLine("Inic end");
  ShowMessages();
}

void TTarvelloForm::FormFirstPaint() {
  // The first paint can come before the close that FormShow queued. Returning keeps tiling and the
  // other steps away from a window that is going.
  if (Tarvello.Slots.XrdCount == 0) {
    close();
    return;
  }
  if (!Tarvello.Startup.TileSwitch.empty()) TileWindow();
  if (Tarvello.Startup.LegendCheckBoxes) DBChart1->SetLegendCheckBoxes(true);
  // Fonts of 10 pixels or less become 11 pixels high.
  QFont f = font();
  // Qt reports a pixel size of -1 for a font set in points; the test above 0 leaves such fonts
  // alone.
  if (f.pixelSize() > 0 && f.pixelSize() <= 10) {
    f.setPixelSize(11);
    setFont(f);
  }
  ui::TAboutUBox& about = ui::AboutUBox();
  about.InitU(Tarvello.Startup.ProgramName, BuildDate);
  about.Memo2->Lines.Add(TarvelloFitLine);
}

// Places the window by the start-up tile switch.
void TTarvelloForm::TileWindow() {
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // The area may start away from 0,0 because of a task bar or a second screen, so its left and top
  // are passed along with its size.
  QRect area = screen->availableGeometry();
  TileRect r;
  // A switch that gives no rectangle leaves the window maximized and the legend as it was.
  if (!TileRectangle(Tarvello.Startup.TileSwitch, area.left(), area.top(), area.width(), area.height(), r)) return;
  // FormCreate maximized the window; it must be back in the normal state before the geometry is
  // set.
  setWindowState(Qt::WindowNoState);
  setGeometry(r.Left, r.Top, r.Width, r.Height);
  Call(Tarvello.Ops.SetLegendMode, 2);
}

}  // namespace morvelan::tarvello::forms
