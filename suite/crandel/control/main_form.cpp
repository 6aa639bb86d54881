// The main window of Crandel (main_form.h).
#include "suite/crandel/control/main_form.h"

#include <QTabBar>
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/bus/ieee_bus.h"
#include "suite/crandel/bus/ieee_com_dlg.h"
#include "suite/crandel/bus/ni_library.h"
#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/connection.h"
#include "suite/crandel/control/crandel_settings.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/control/options_dlg.h"
#include "suite/crandel/control/reading_cycle.h"
#include "suite/crandel/control/reading_loop.h"
#include "suite/crandel/control/setpoints.h"
#include "suite/crandel/control/stab_lim_dlg.h"
#include "suite/ui/widgets.h"
#include "suite/crandel/control/stab_limits.h"
#include "suite/crandel/control/timed_question_form.h"
#include "suite/crandel/files/data_files.h"
#include "suite/crandel/files/size_factor.h"
#include "suite/crandel/windows/window_stacking.h"
#include "suite/crandel/instruments/cryomagnet_forms.h"
#include "suite/crandel/instruments/eurotherm_dlg.h"
#include "suite/crandel/instruments/k8055.h"
#include "suite/crandel/instruments/k8055_forms.h"
#include "suite/crandel/instruments/keithley2400.h"
#include "suite/crandel/instruments/lakeshore.h"
#include "suite/crandel/instruments/lakeshore_dlg.h"
#include "suite/crandel/instruments/odpor.h"
#include "suite/crandel/instruments/odpor_dlg.h"
#include "suite/crandel/instruments/voltmeter_dlg.h"
#include "suite/crandel/measurement/program.h"
#include "suite/crandel/measurement/program_dlg.h"
#include "suite/crandel/measurement/program_info.h"
#include "suite/crandel/measurement/run.h"
#include "suite/crandel/measurement/diffusivity_run.h"
#include "suite/crandel/measurement/fit_dlg.h"
#include "suite/crandel/measurement/seebeck.h"
#include "suite/crandel/measurement/seebeck_dlg.h"
#include "suite/crandel/measurement/termajz_dlg.h"
#include "suite/crandel/measurement/thermocouple_tables.h"
#include "suite/crandel/windows/graphs_window.h"
#include "suite/crandel/windows/measured_points.h"
#include "suite/crandel/windows/measured_window.h"
#include "suite/crandel/windows/stab_window.h"
#include "suite/ui/dialogs.h"
#include "suite/ui/qchartu.h"
#include "suite/ui/qt_text.h"

namespace crandel {


// ---- the view of the main window

void MainWindowView::LogStartup(const std::string& line) {
  if (Memo) Memo->appendPlainText(ui::Q(line));
}

// Every caption ends with the bus backend in use.
void MainWindowView::Caption(const std::string& text) {
  if (Main) Main->setWindowTitle(ui::Q(morvelan::FormatText("%s [%s]", text, IeeeBus.BackendName)));
}

// The progress window of the suite (Zacni, PostupStr, Skonci), its steps
// also in the status area's LabelProgress.
void MainWindowView::ProgressStart(const std::string& caption, int steps) {
  ProgressCaption = caption;
  ProgressSteps = steps;
  ProgressDone = 0;
  Write("LabelProgress", caption, Colour_Keep);
  if (Main) ui::ProgresDlg().Zacni(caption, steps);
}

void MainWindowView::ProgressStep(const std::string& text) {
  ++ProgressDone;
  Write("LabelProgress", morvelan::FormatText("%s %d/%d %s", ProgressCaption, ProgressDone, ProgressSteps, text),
        Colour_Keep);
  if (Main) ui::ProgresDlg().PostupStr(text);
  else morvelan::ProcessMessages();
}

void MainWindowView::ProgressClose() {
  Write("LabelProgress", "", Colour_Keep);
  if (Main) ui::ProgresDlg().Skonci();
}

void MainWindowView::EnableMainMenus(bool on) {
  if (!Main) return;
  if (auto* bar = Main->findChild<QMenuBar*>()) bar->setEnabled(on);
  if (auto* tools = Main->findChild<QWidget*>("ToolBar1")) tools->setEnabled(on);
}

void MainWindowView::ShowMenusForMode(bool full, bool editing) {
  if (!Main) return;
  if (auto* w = Main->findChild<QWidget*>("StatusBar1")) w->hide();
  auto menu = [this](const char* name, bool on) {
    if (QMenu* m = ui::FindSubMenu(Main, name)) m->menuAction()->setVisible(on);
  };
  auto button = [this](const char* name, bool on) {
    if (auto* b = Main->findChild<QPushButton*>(name)) b->setVisible(on);
  };
  for (const char* b : {"ToolBtnEdit", "ToolBtnOpen", "ToolBtnSTART"}) button(b, editing);
  for (const char* m : {"File1", "Reading1", "Measurement0", "Tools1"}) menu(m, editing);
  const bool idle = !Program_State.MeasurementOn;
  button("ToolBtnTemp", idle);
  button("ToolBtnMagF", idle);
  for (const char* m : {"Window1", "Application1", "Device1"}) menu(m, full);
  if (QMenu* help = ui::FindSubMenu(Main, "Help1")) help->menuAction()->setEnabled(full);
  if (auto* b = Main->findChild<QPushButton*>("btReconnect")) b->setEnabled(full);
  Program_State.StartupBusy = false;
}

void MainWindowView::SetIdleControls(bool idle) {
  if (!Main) return;
  ShowMenusForMode(idle, idle && !Program_State.MeasurementOn);
  if (auto* b = Main->findChild<QPushButton*>("ToolBtnESC")) {
    b->setText(idle ? " READ " : " STOP ");
    b->setToolTip(idle ? "Reading / Start" : "Reading / Stop");
  }
  if (auto* seeb = Main->findChild<TSeebeckDlg*>()) {
    seeb->GroupBox1->setEnabled(idle);
    seeb->RadioGroup1->setEnabled(idle);
    seeb->btnStartSeb1->setEnabled(idle);
  }
  if (auto* odpor = Main->findChild<TOdporDlg*>()) odpor->EnableControls(!Program_State.MeasurementOn);
  morvelan::ProcessMessages();
}

void MainWindowView::RunState(const std::string& text, Colour c) {
  auto* bar = Main ? Main->findChild<ui::TStatusBar*>("StatusBar2") : nullptr;
  if (bar) ui::StatusPanelFit(bar, Program_State.RunStatePanel, text);
  if (bar) {
    QPalette p = bar->palette();
    p.setColor(QPalette::Window, QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
    bar->setPalette(p);
  }
}

void MainWindowView::SetDisplaysOff(bool off) {
  if (auto* b = Main ? Main->findChild<QPushButton*>("ToolBtnDMe") : nullptr) b->setChecked(off);
}

void MainWindowView::Write(const std::string& item, const std::string& text, Colour colour) {
  if (item == "ProgramReady" && Main) {
    const bool ready = text == "1";
    for (const char* name : {"StartNewMeasurement1", "StartKeepData1"})
      if (QAction* a = ui::FindMenuItem(Main, name)) a->setEnabled(ready);
    if (auto* b = Main->findChild<QPushButton*>("ToolBtnSTART")) b->setEnabled(ready);
    return;
  }
  QtCrandelView::Write(item, text, colour);
}

void MainWindowView::ReadMenuState(bool startEnabled, bool stopEnabled) {
  if (!Main) return;
  if (QAction* a = ui::FindMenuItem(Main, "miReadStart1")) a->setEnabled(startEnabled);
  if (QAction* a = ui::FindMenuItem(Main, "miReadStop1")) a->setEnabled(stopEnabled);
}

void MainWindowView::ReadButtonEnabled(bool on) {
  if (auto* b = Main ? Main->findChild<QPushButton*>("ToolBtnESC") : nullptr) b->setEnabled(on);
}

void MainWindowView::ToolBtnCalibVisible(bool on) {
  if (auto* b = Main ? Main->findChild<QPushButton*>("ToolBtnCalib") : nullptr) b->setVisible(on);
}

void MainWindowView::ToolBtnESC(const std::string& caption, const std::string& hint, bool enabled) {
  auto* b = Main ? Main->findChild<QPushButton*>("ToolBtnESC") : nullptr;
  if (!b) return;
  b->setText(ui::Q(caption));
  b->setToolTip(ui::Q(hint));
  b->setEnabled(enabled);
}

void MainWindowView::Panel5(Colour c) {
  if (auto* form = dynamic_cast<TSebForm1*>(Main)) form->paint_panel("Panel5", c);
}

void MainWindowView::ShowInstrumentPage() {
  if (auto* pages = Main ? Main->findChild<QTabWidget*>("PageControl1") : nullptr) pages->setCurrentIndex(pages->count() - 1);
}

void MainWindowView::ReconnectVisible(bool visible) {
  if (auto* b = Main ? Main->findChild<QPushButton*>("btReconnect") : nullptr) b->setVisible(visible);
}

void MainWindowView::MagnetCommandsEnabled(bool on) {
  if (!Main) return;
  if (QAction* a = ui::FindMenuItem(Main, "MagneticField1")) a->setEnabled(on);
  if (auto* b = Main->findChild<QPushButton*>("ToolBtnMagF")) b->setEnabled(on);
}

void MainWindowView::StatusBar1Panel(int panel, const std::string& text) {
  Write(morvelan::FormatText("StatusBar1Panel%d", panel), text, Colour_Keep);
  if (auto* bar = Main ? Main->findChild<QWidget*>("StatusBar1") : nullptr) bar->setVisible(true);
}

void MainWindowView::StatusPanel(int panel, const std::string& text) {
  if (auto* bar = Main ? Main->findChild<ui::TStatusBar*>("StatusBar2") : nullptr) ui::StatusPanelFit(bar, panel, text);
}

// ---- the window

void OpenProgramInfo(const std::string& path) {
  if (!OpenInfoFile(path, 0)) return;
  SetProgramReady(CheckStart());
}

namespace {

std::string lowered(const std::string& s) { return morvelan::LowerCase(s); }

// The status area: four pages of labels, each page on a light-blue panel
// (the last, "GPIB", holds the instruments and "Reconnect devices"), with
// the run's status bar over its right part and the fit's bar below.
struct StatusPage {
  const char* caption;
  const char* panel;
  std::vector<const char*> labels;
};
const StatusPage Status_Pages[] = {
    {"Meas", "Panel2",
     {"LabelMeasType", "LabelBeginMeas", "LabelCasMer1", "LabelCasMer2", "LabelEndMeas", "LabelCurrentCycle",
      "LabelGradT", "LabelMerSeb", "LabelMerThc", "LabelMerDif", "LabelMerCp", "LabelMerRes", "LabelProgress",
      "RunWarning"}},
    {"Sample", "Panel3",
     {"LabelSampleID", "LabelSampleFileName", "LabelSampleHeader", "LabelSizeFactor", "LabelContactDist",
      "LabelWidthThickness", "LabelTMHranges"}},
    {"Reading", "Panel4",
     {"LabelCell", "LabelTimer", "LabelR1", "LabelR2", "LabelV1", "LabelV2", "LabelV3", "LabelV4", "LabelV5",
      "LabelV6", "LabelSens1", "LabelSens2", "LabelTSetSeb", "LabelChannel", "LabelLinReg", "LabelMagSweep",
      "LabelMagTemp", "LabelMagON", "LabelCoolMag", "LabelCoolONOFF", "LabelCooling", "LabelVacuum", "LabelWater",
      "Label2pOdpor", "LabelLakeRang", "LabelExp1", "LabelMultTrigNplc", "LabelNanoTrigNplc"}},
    {"GPIB", "Panel5",
     {"lbGPIB00", "lbGPIB01", "lbGPIB04", "lbGPIB07", "lbGPIB13", "lbGPIB14", "lbGPIB16", "lbGPIB24", "lbGPIBdll",
      "lbGPIBcard", "lbGPIBtimrw"}},
};

}  // namespace

TSebForm1::TSebForm1(const std::vector<std::string>& arguments, bool startSimulators, QWidget* parent)
    : ui::TForm(parent, "SebForm1"), Arguments(arguments) {
  CrandelState& st = Program_State;
  ViewQt.Main = this;
  ViewQt.Roots.push_back(this);
  SetView(&ViewQt);
  ConfigureCell(st, arguments);
  if (startSimulators) {
    // The data folder of the Windows build ("d:\SebData") is "SebData" in the home folder.
    const char* home = std::getenv("HOME");
    st.DataDirectory = morvelan::JoinPath(home && *home ? home : morvelan::SysVar.TempDir, "SebData");
    std::error_code ec;
    std::filesystem::create_directories(st.DataDirectory, ec);
    simulators_ = InstallSimulators(st, CellModelParameters{});
    if (!IeeeStartup(&simulators_->Bus)) ClosedAtStart = true;
  }
  ApplyCellDefaults();
  HeaterApplyCellDefaults(st.Defaults);
  Connection.GradientTempLow = st.Defaults.GradientRefLow;
  Connection.GradientTempHigh = st.Defaults.GradientRefHigh;
  build_labels();
  build_menus();
  ApplyCellControls();
  KeepWindowsInFrontOfTheMainWindow(this);
  LogStartup("TSebForm1");
  EnableMainMenus(false);
  View().LabelCell(morvelan::FormatText(" %s ", st.CellLabel));
  View().LabelTimer(morvelan::FormatText(" %s ", TcTypeTexts[static_cast<size_t>(std::clamp(st.ThermocoupleType, 0, 2))]));
  if (!st.DeviceUsed[Dev_Keithley2001]) View().LabelMultTrigNplc("");
  if (!st.DeviceUsed[Dev_Keithley2182A]) View().LabelNanoTrigNplc("");
  View().Caption(st.WindowTitle);
  // The screen's scale (pixels per inch over 96): the reading window's line sizes follow it.
  st.ScreenScale = logicalDpiX() / 96.0;
  st.ManualViewer = morvelan::AssocProgram("pdf");
  if (QAction* a = ui::FindMenuItem(this, "Manual1")) a->setEnabled(!st.ManualViewer.empty());
  IeeeRegisterProgram(Program_Name);
  K8055WriteIniSetting(Program_Name, K8055.K8055Card);
  // The other windows, in the program's order (the suite's shared dialogs
  // are made here, before they are first needed).
  ui::UnitPomDlg();
  LogStartup("TUnitPomDlg");
  morvelan::ProcessMessages();
  ui::InCisloDlg();
  LogStartup("TInCisloDlg");
  morvelan::ProcessMessages();
  auto* question = new TOtazkaDlgForm(this);
  TOtazkaDlg.Form = question;
  LogStartup("TOtazkaDlg");
  morvelan::ProcessMessages();
  ui::ProgresDlg();
  LogStartup("TProgresDlg");
  morvelan::ProcessMessages();
  auto add = [this](ui::TForm* form, const char* name) {
    form->setWindowFlag(Qt::Window, true);
    ScrollWhenLargerThanScreen(form);
    Dialogs.push_back(form);
    LogStartup(name);
    morvelan::ProcessMessages();
  };
  add(new TTermajzDlg(this), "TTermajzDlg");
  add(new TIEEEComDlg(this), "TIEEEComDlg");
  add(new TFormK8055(this), "TFormK8055");
  OptionsDlg = new TOptionsDlg(this);
  add(OptionsDlg, "TOptionsDlg");
  StabLimDlg = new TStabLimDlg(this);
  add(StabLimDlg, "TStabLimDlg");
  auto* fit_dlg = new TFitDlg1(this);
  add(fit_dlg, "TFitDlg1");
  ZadejDlg = new TZadejDlg(this);
  add(ZadejDlg, "TZadejDlg");
  add(new TAgilVoltDlg(this), "TAgilVoltDlg");
  add(new TVoltmDlg(this), "TVoltmDlg");
  add(new TEthermDlg(this), "TEthermDlg");
  add(new TMagnetDlg(this), "TMagnetDlg");
  add(new TLake331Dlg(this), "TLake331Dlg");
  add(new TLake336Dlg(this), "TLake336Dlg");
  add(new TMultKeitDlg(this), "TMultKeitDlg");
  add(new TNanoKeitDlg(this), "TNanoKeitDlg");
  add(new TSourKeitDlg(this), "TSourKeitDlg");
  add(new TTM600Dlg(this), "TTM600Dlg");
  auto* seebeck_dlg = new TSeebeckDlg(this);
  add(seebeck_dlg, "TSeebeckDlg");
  ViewQt.Seeb = seebeck_dlg;
  InstallDiffusivityHooks(*seebeck_dlg, *fit_dlg);
  InstallDiffusivityMeasurement();
  auto* odpor_dlg = new TOdporDlg(this);
  add(odpor_dlg, "TOdporDlg");
  ViewQt.OdporDialog = odpor_dlg;
  add(new THeaterDlg(this), "THeaterDlg");
  add(new TRefrDlg(this), "TRefrDlg");
  ui::QChartuDlg();
  LogStartup("TQChartuDlg");
  FormGrafy = new TFormGrafy(this);
  FormGrafy->setWindowFlag(Qt::Window, true);
  ViewQt.Grafy = FormGrafy;
  LogStartup("TFormGrafy");
  FormKresd = new TFormKresd(this);
  FormKresd->setWindowFlag(Qt::Window, true);
  ViewQt.Kresd = FormKresd;
  LogStartup("TFormKresd");
  FormSamp = new TFormSamp(this);
  FormSamp->setWindowFlag(Qt::Window, true);
  ViewQt.Samp = FormSamp;
  LogStartup("TFormSamp");
  FormStab = new TFormStab(this);
  FormStab->setWindowFlag(Qt::Window, true);
  ScrollWhenLargerThanScreen(FormStab);
  ViewQt.Stab = FormStab;
  LogStartup("TFormStab");
  st.Hooks.OpenProgramEditor = [this] { return ZadejDlg->ShowModal() == morvelan::mrOk; };
  OnFirstPaint = [this] { StartUp(); };
  OnCloseQuery = [this](bool& canClose) { CloseQuery(canClose); };
  OnKeyDown = [](int& key, unsigned) {
    if (key == Qt::Key_Escape && Program_State.ReadingOn) StopReading();
  };
}

TSebForm1::~TSebForm1() {
  TOtazkaDlg.Form = nullptr;
  SetView(nullptr);
  if (simulators_) UninstallSimulators(*simulators_);
}

void TSebForm1::build_labels() {
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  for (const StatusPage& page : Status_Pages) {
    auto* sheet = new QWidget;
    auto* box = new QVBoxLayout(sheet);
    box->setContentsMargins(2, 2, 2, 2);
    auto* panel = new QFrame(sheet);
    panel->setObjectName(page.panel);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAutoFillBackground(true);
    box->addWidget(panel);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 2, 4, 2);
    int k = 0;
    for (const char* name : page.labels) {
      auto* l = new QLabel(panel);
      l->setObjectName(name);
      grid->addWidget(l, k % 7, k / 7);
      ++k;
    }
    if (std::string(page.caption) == "GPIB") {
      ReconnectDevices = new QPushButton("Reconnect devices", panel);
      ReconnectDevices->setObjectName("btReconnect");
      grid->addWidget(ReconnectDevices, k % 7, k / 7);
      connect(ReconnectDevices, &QPushButton::clicked, this, [this] { ReconnectDevicesClick(); });
    }
    PageControl1->addTab(sheet, page.caption);
  }
  // The four panels light blue; the first page shown.
  for (const StatusPage& page : Status_Pages) paint_panel(page.panel, Colour_LightBlue);
  PageControl1->setCurrentIndex(0);
  auto bar = [this](const char* name, std::vector<std::string> panels) {
    auto* w = new QWidget(this);
    w->setObjectName(name);
    w->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    for (const std::string& p : panels) {
      auto* l = new QLabel(w);
      l->setObjectName(ui::Q(p));
      l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      row->addWidget(l, p == "RunStatePanel" ? 3 : 1);
    }
    return w;
  };
  // The run's panels: set temperature, field, heater, data, segment, step
  // and the run state; each fitted to its text when written.
  StatusBar2 = new ui::TStatusBar(this, "StatusBar2");
  StatusBar2->setAutoFillBackground(true);
  for (const char* name : {"StatusPanel0", "StatusPanel1", "StatusPanel2", "StatusPanel3", "StatusPanel4",
                           "StatusPanel5", "RunStatePanel"})
    StatusBar2->PanelLabel(StatusBar2->AddPanel(60))->setObjectName(name);
  Program_State.RunStatePanel = StatusBar2->PanelCount() - 1;
  StatusBar1 = bar("StatusBar1", {"StatusBar1Panel0", "StatusBar1Panel1", "StatusBar1Panel2", "StatusBar1Panel3",
                                  "StatusBar1Panel4", "StatusBar1Panel5"});
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Layout()->addWidget(Memo1, 1);
  // The client area above the status area is where the windows go; the
  // status pages keep their own height at the bottom.
  Layout()->addStretch(1);
  Layout()->addWidget(StatusBar1);
  PageControl1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  Layout()->addWidget(PageControl1);
  StatusBar1->hide();
  ViewQt.Memo = Memo1;
  OnResize = [this] { FormResize(); };
}

void TSebForm1::paint_panel(const std::string& name, Colour colour) {
  auto* panel = findChild<QFrame*>(ui::Q(name));
  if (!panel) return;
  QPalette p = panel->palette();
  p.setColor(QPalette::Window, QColor((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
  panel->setPalette(p);
}

// The run's status bar over the right part of the page control, from x 220.
void TSebForm1::FormResize() {
  if (!PageControl1 || !StatusBar2) return;
  const QRect pc = PageControl1->geometry();
  // From x 220, or right of the last tab where the captions need more.
  int left = 220;
  if (QTabBar* tabs = PageControl1->tabBar(); tabs && tabs->count() > 0)
    left = std::max(left, tabs->mapTo(PageControl1, tabs->tabRect(tabs->count() - 1).topRight()).x() + 4);
  StatusBar2->setGeometry(pc.left() + left, pc.top(), std::max(0, pc.width() - left - 2),
                          StatusBar2->sizeHint().height());
  StatusBar2->raise();
}

void TSebForm1::ReconnectDevicesClick() {
  if (morvelan::GetPrompter().MessageDlg("Reconnect devices?", morvelan::mtConfirmation, morvelan::mbYesNo) !=
      morvelan::mrYes)
    return;
  ReconnectDevices->setEnabled(false);
  ConnectDevices(false);
  ConnectDevices(true);
  ReconnectDevices->setEnabled(true);
}

ui::TForm* TSebForm1::dialog(const std::string& name) const {
  for (ui::TForm* f : Dialogs)
    if (f->objectName().toStdString() == name) return f;
  return nullptr;
}

void TSebForm1::build_menus() {
  auto show = [this](const std::string& name) {
    return [this, name] {
      if (ui::TForm* f = dialog(name)) {
        f->showNormal();
        f->raise();
      }
    };
  };
  // The windows are made after the menus: looked up when the item runs.
  auto show_window = [this](const char* name) {
    return [this, name] {
      if (auto* w = findChild<ui::TForm*>(name)) {
        w->showNormal();
        w->raise();
      }
    };
  };
  auto idle = [](std::function<void()> f) {
    return [f] {
      if (!Program_State.MeasurementOn) f();
    };
  };
  // A run from point 1 of the accepted program; "keep data" takes the
  // instruments as initialised.
  auto start_run = [idle](bool keep) {
    return idle([keep] {
      if (!Program_State.ProgramReady) return;
      if (keep) Run.SkipDeviceInit = true;
      StartMeasurementAt(1, true);
      morvelan::ShowMessages();
    });
  };
  // One instrument's initialisation inside a two-step progress window.
  auto init = [](bool (*what)(bool)) {
    return [what] {
      View().ProgressStart("", 2);
      what(true);
      View().ProgressClose();
      morvelan::ShowMessages();
    };
  };
  const std::vector<ui::MenuItemDef> items = {
      {0, "File1", "File", nullptr, "", 0},
      {1, "New1", "New",
       [] {
         if (morvelan::GetPrompter().MessageDlg("Clear?", morvelan::mtConfirmation, morvelan::mbYesNo) == morvelan::mrYes)
           ClearAllDisplays();
       },
       "", 0},
      {1, "OpenData1", "Open Data", [] { OpenDataFile(true); }, "", 0},
      {1, "OpenAddData1", "Open&&Add Data  ", [] { OpenDataFile(false); }, "", 0},
      {1, "Close1", "Close", [this] { Program_State.ShutdownOnExit = false; close(); }, "", 0},
      {1, "Exit1", "Exit", [this] { Program_State.ShutdownOnExit = true; close(); }, "", 0},
      {0, "Measurement0", ">>&MEASUREMENT<<", nullptr, "", 0},
      {1, "OpenProgramInfo1", "Open Program&&Info ", idle([this] { OpenProgramInfoClick(); }), "Ctrl+F", 0},
      {1, "EditProgramInfo1", "Edit Program&&Info ", idle([] { OpenProgramEditor(); }), "Ctrl+P", 0},
      {1, "StartNewMeasurement1", "START New measurement", start_run(false), "Ctrl+G", 0},
      {1, "StartKeepData1", "Start measurement, keep data", start_run(true), "", 0},
      {1, "OpenContinue1", "Open&&Continue measurement", idle([this] { OpenContinueClick(); }), "", 0},
      {0, "Reading1", "Reading", nullptr, "", 0},
      {1, "miReadStart1", "Start", idle(ReadingLoop), "Ctrl+A", 0},
      {1, "miReadStop1", "Stop", idle(StopReading), "Ctrl+E", 0},
      {1, "Temperature1", "Temperature", idle(AskTemperature), "Ctrl+T", 0},
      {1, "GradientHeater1", "Gradient Heater", show("HeaterDlg"), "Ctrl+H", 0},
      {1, "Cooling1", "Cooling", show("RefrDlg"), "Ctrl+J", 0},
      {1, "MagneticField1", "Magnetic Field", idle(AskMagneticField), "", 0},
      {1, "N2pointresistance1", "2point resistance",
       idle([] {
         if (!Program_State.DevicesInitialized) InitDevices();
         if (!Program_State.DevicesInitialized) return;
         View().ProgressStart("2point resistance", 2);
         const double r = MerOdpor2p(Settings.ResBands[1].Range > 0 ? Program_State.Defaults.ResistivityChannel : 6);
         View().ProgressClose();
         morvelan::AddMessage(morvelan::FormatText("2point resistance: %3.6g Ohm", r));
         morvelan::ShowMessages();
       }),
       "", 0},
      {1, "FillGraphsReading1", "Fill Graphs Reading", [] { ToggleFillGraphs(); }, "", 0},
      {0, "Application1", "Application", nullptr, "", 0},
      {1, "ThermalProperties1", "Thermal properties", show("SeebeckDlg"), "Ctrl+S", 0},
      {1, "Resitivity1", "Resitivity", show("OdporDlg"), "Ctrl+R", 0},
      {1, "StabilityLimits1", "Stability Limits",
       [this] {
         FillLimitsGrid();
         StabLimDlg->show();
       },
       "Ctrl+B", 0},
      {1, "Options1", "Options", [this] { OptionsDlg->show(); }, "Ctrl+O", 0},
      {0, "Window1", "Window", nullptr, "", 0},
      {1, "Measurement1", "Measurement", [this] { ArrangeMeasurement(); }, "", 0},
      {1, "ReadingGraphs1", "Reading+Graphs", [this] { ArrangeReadingGraphs(); }, "", 0},
      {1, "SampleData1", "Sample+Data", [this] { ArrangeSampleData(); }, "", 0},
      {1, "MeasuredData1", "Measured Data", show_window("FormKresd"), "", 0},
      {1, "GraphsReading1", "Graphs Reading", show_window("FormGrafy"), "", 0},
      {1, "Sample1", "Sample", show_window("FormSamp"), "", 0},
      {1, "Reading2", "Reading", show_window("FormStab"), "", 0},
      {0, "Device1", "Device", nullptr, "", 0},
      {1, "KeithleyNano1", "Keithley 2182A NanoVoltmeter", show("NanoKeitDlg"), "Ctrl+N", 0},
      {1, "KeithleyMult1", "Keithley 2001 Multimeter", show("MultKeitDlg"), "Ctrl+U", 0},
      {1, "Agilent1", "Agilent 34970A Voltmeter", show("AgilVoltDlg"), "", 0},
      {1, "KeithleySour1", "Keithley 2400 SourceMeter", show("SourKeitDlg"), "Ctrl+K", 0},
      {1, "LakeShore3361", "LakeShore 336 Temperature Controller", show("Lake336Dlg"), "Ctrl+L", 0},
      {1, "LakeShore3311", "LakeShore 331 Temperature Controller", show("Lake331Dlg"), "", 0},
      {1, "Eurotherm1", "Eurotherm Temperature Controller", show("EthermDlg"), "", 0},
      {1, "K8055USB1", "K8055 USB interface", show("FormK8055"), "", 0},
      {1, "HP34401A1", "HP 34401A Voltmeter", show("VoltmDlg"), "", 0},
      {1, "CryoMagnet1", "CryoMagnet CS-4", show("MagnetDlg"), "Ctrl+M", 0},
      {1, "TM6001", "TM-600", show("TM600Dlg"), "", 0},
      {1, "IEEEcomm1", "IEEE comm.", [this] { ShowBusMonitor(); }, "Ctrl+I", 0},
      {1, "DisplayMessage1", "Display Message",
       [] {
         std::string answer;
         if (!morvelan::GetPrompter().InputQuery("Device Message", "<0>:disable <1>:enable <>:clear <TEXT>", answer))
           return;
         answer = morvelan::UpperCase(answer);
         if (answer == "0" || answer == "1") DisplayEnable(answer == "1");
         else DisplayText(answer);
       },
       "", 0},
      {0, "Tools1", "Tools", nullptr, "", 0},
      {1, "Initialization1", "Initialization", nullptr, "", 0},
      {2, "InitALL1", "Init ALL",
       [] {
         if (!Program_State.ReadingOn) InitDevices();
       },
       "", 0},
      {2, "ResetALL1", "Reset ALL",
       [] {
         if (!Program_State.ReadingOn) ResetDevices();
       },
       "", 0},
      {2, "InitNano1", "Init Keithley 2182A", init(InitVoltsNanoKeit), "", 0},
      {2, "InitMult1", "Init Keithley 2001", init(InitVoltsMultKeit), "", 0},
      {2, "InitAgilent1", "Init Agilent 34970A", init(InitAgilent34970A), "", 0},
      {2, "InitSour1", "Init Keithley 2400", init(InitKeithley2400), "", 0},
      {2, "InitLake3361", "Init LakeShore 336", init(InitLakeShore336), "", 0},
      {2, "InitLake3311", "Init LakeShore 331", init(InitLakeShore331), "", 0},
      {2, "InitEurotherm1", "Init Eurotherm", init(InitEurotherm), "", 0},
      {2, "InitHP34401A1", "Init HP34401A", init(InitHP34401A), "", 0},
      {2, "InitCryoMagnet1", "Init CryoMagnet", init(InitCryoMagnet), "", 0},
      {2, "ResetRelays1", "Reset Relays", [] { K8055WriteDigital(0); }, "", 0},
      {1, "ResetTMH1", "Reset TMH",
       [] {
         View().ProgressStart("Reset Mag,Temp,Heat", 2);
         if (Program_State.MagnetAvailable) SetMagneticField(0);
         if (Program_State.CellType != Cell_HT_Bulk) RefrSwitchOff();
         SetControllerSetpoint("", 0, 0);
         OdporClose();
         HeaterOff();
         View().ProgressClose();
         morvelan::ShowMessages();
       },
       "", 0},
      {1, "NullReading1", "Null Reading",
       [] {
         for (int c = 0; c < Reading_Channels; ++c) ClearChannelLine(c, ChannelDefs[static_cast<size_t>(c)].Decimals);
         morvelan::ShowMessages();
       },
       "", 0},
      // The test windows exist only as designs: their items stay hidden.
      {1, "TestTemperatures1", "Test Temperatures", [] {}, "", 0},
      {1, "TestDiffusivity1", "Test Diffusivity", [] {}, "", 0},
      {1, "miSizefactorCorrection1", "Size factor correction", idle([this] { miSizefactorCorrection1Click(); }), "",
       0},
      {1, "TempVolt1", "Temp.-Volt", show("TermajzDlg"), "", 0},
      {1, "miDiodeCalibration1", "Diode Calibration", idle([this] { DiodeCalibrationClick(); }), "", 0},
      {0, "Help1", "Help", nullptr, "", 0},
      {1, "Manual1", "Manual", [] { OpenManual(); }, "F1", 0},
  };
  ui::BuildMenuBar(MenuBar(), items);
  for (const char* hidden : {"miDiodeCalibration1", "OpenContinue1", "FillGraphsReading1", "ResetALL1", "ResetRelays1",
                             "TestTemperatures1", "TestDiffusivity1"})
    if (QAction* a = ui::FindMenuItem(this, hidden)) a->setVisible(false);
  for (const ui::MenuItemDef& item : items)
    if (item.level >= 1 && item.action) MenuNames.push_back(item.name);

  // The tool bar: most buttons run a menu item's action.
  ToolBar1 = new QWidget(this);
  ToolBar1->setObjectName("ToolBar1");
  auto* bar = new QHBoxLayout(ToolBar1);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->setSpacing(1);
  Layout()->insertWidget(0, ToolBar1);
  auto tool = [&](const char* name, const char* caption, const char* hint, std::function<void()> action) {
    auto* b = new QPushButton(caption, ToolBar1);
    b->setObjectName(name);
    b->setToolTip(hint);
    ui::KeepCaptionWhole(b, true);
    bar->addWidget(b);
    connect(b, &QPushButton::clicked, this, [action] { action(); });
    return b;
  };
  auto item = [this](const char* name) {
    return [this, name] {
      if (QAction* a = ui::FindMenuItem(this, name)) a->trigger();
    };
  };
  ToolBtnESC = tool("ToolBtnESC", " READ ", "Reading / Start", ReadButtonClick);
  tool("ToolBtnOpen", " Open Pg&&Inf ", "Open Program&Info", item("OpenProgramInfo1"));
  tool("ToolBtnEdit", " Edit Pg&&Inf ", "Edit Program&Info", item("EditProgramInfo1"));
  tool("ToolBtnSTART", " START MEAS ", "START New measurement", item("StartNewMeasurement1"));
  tool("ToolBtnTemp", "Temp", "Temperature", item("Temperature1"));
  tool("ToolBtnMagF", " MagF ", "Magnetic Field", item("MagneticField1"));
  tool("ToolBtnCool", " Cool ", "Cooling", item("Cooling1"));
  tool("ToolBtnHeat", "Heat", "Gradient Heater", item("GradientHeater1"));
  tool("ToolBtnSeb", " Seb ", "Thermal properties", item("ThermalProperties1"));
  tool("ToolBtnRes", " Res ", "Resitivity", item("Resitivity1"));
  tool("ToolBtnStab", " Stab ", "Stability Limits", item("StabilityLimits1"));
  tool("ToolBtnOpt", " Opt ", "Options", item("Options1"));
  tool("ToolBtnWMD", "WMD", "Window Measurement", item("Measurement1"));
  tool("ToolBtnWRG", "WRG", "Window Reading+Graphs", item("ReadingGraphs1"));
  tool("ToolBtnWD", "WD", "Measured Data", item("MeasuredData1"));
  tool("ToolBtnWG", "WG", "Graphs Reading", item("GraphsReading1"));
  tool("ToolBtnWS", "WS", "Sample", item("Sample1"));
  tool("ToolBtnWR", "WR", "Reading", item("Reading2"));
  tool("ToolBtnDKM", "DKM", "Multimeter", [this] {
    ui::TForm* f = dialog(Program_State.DeviceUsed[Dev_Keithley2001] ? "MultKeitDlg" : "AgilVoltDlg");
    if (f) f->showNormal(), f->raise();
  });
  tool("ToolBtnDKN", "DKN", "Keithley 2182A NanoVoltmeter", item("KeithleyNano1"));
  tool("ToolBtnDKS", "DKS", "Keithley 2400 SourceMeter", item("KeithleySour1"));
  tool("ToolBtnDMG", "DMG", "CryoMagnet CS-4", item("CryoMagnet1"));
  tool(Program_State.CellType == Cell_HT_Bulk ? "ToolBtnDET" : "ToolBtnDLS",
       Program_State.CellType == Cell_HT_Bulk ? "DET" : "DLS", "Temperature controller", [this] {
         const auto& used = Program_State.DeviceUsed;
         ui::TForm* f = dialog(used[Dev_LakeShore336] ? "Lake336Dlg" : used[Dev_LakeShore331] ? "Lake331Dlg" : "EthermDlg");
         if (f) f->showNormal(), f->raise();
       });
  QPushButton* dme = tool("ToolBtnDMe", "DMe", "Turn off/on displays of devices", [] {});
  dme->setCheckable(true);
  connect(dme, &QPushButton::clicked, this, [](bool down) { SetDisplaysOff(down); });
  // The next reading cycle of a calibration writes its line at once.
  tool("ToolBtnCalib", "Calib", "", [] { Program_State.LastCalibrationTemperature = -100; })->hide();
  tool("ToolBtnPOM", " POM ", "", [] {
    if (!Heater.OutputOn) {
      ZapisSeb(0);
      morvelan::GetPrompter().ShowMessage("ZapisSeb(0)");
    } else {
      ZapisSeb(1);
      WriteRawLine();
      morvelan::GetPrompter().ShowMessage("ZapisSeb(1),UlozRaw");
    }
  })->hide();  // a test aid ("-laddiffus", "-ladici")
  bar->addStretch(1);
  // On a screen narrower than the row the buttons wrap.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    ui::WrapRowToWidth(ToolBar1, screen->availableGeometry().width() - 12, ui::RowFit::Least);
}

void TSebForm1::ApplyCellControls() {
  const CrandelState& st = Program_State;
  const auto& used = st.DeviceUsed;
  const bool ht = st.CellType == Cell_HT_Bulk;
  auto menu_visible = [this](const char* name, bool on) {
    if (QAction* a = ui::FindMenuItem(this, name)) a->setVisible(on);
  };
  auto menu_enabled = [this](const char* name, bool on) {
    if (QAction* a = ui::FindMenuItem(this, name)) a->setEnabled(on);
  };
  auto button_visible = [this](const char* name, bool on) {
    if (auto* b = findChild<QPushButton*>(name)) b->setVisible(on);
  };
  auto button_enabled = [this](const char* name, bool on) {
    if (auto* b = findChild<QPushButton*>(name)) b->setEnabled(on);
  };
  auto label_visible = [this](const char* name, bool on) {
    if (auto* l = findChild<QLabel*>(name)) l->setVisible(on);
  };
  // Cooling only for the low-temperature cells.
  menu_enabled("Cooling1", !ht);
  button_enabled("ToolBtnCool", !ht);
  // The instruments of the "GPIB" page.
  const bool controller = used[Dev_LakeShore336] || used[Dev_LakeShore331] || used[Dev_Eurotherm];
  label_visible("lbGPIB07", used[Dev_Keithley2182A] || used[Dev_Agilent34970A]);
  label_visible("lbGPIB16", used[Dev_Keithley2001]);
  label_visible("lbGPIB24", used[Dev_Keithley2400]);
  label_visible("lbGPIB13", controller);
  label_visible("lbGPIB14", used[Dev_HP34401A]);
  label_visible("lbGPIB04", used[Dev_CS4]);
  label_visible("lbGPIB00", used[Dev_K8055]);
  label_visible("lbGPIB01", used[Dev_Deditec]);
  // The controller's and the voltmeter's tool buttons name the instrument in use.
  if (auto* b = findChild<QPushButton*>(ht ? "ToolBtnDET" : "ToolBtnDLS")) {
    if (used[Dev_Eurotherm]) b->setText("DET"), b->setToolTip("Device / Eurotherm Temperature Controller");
    else if (used[Dev_LakeShore331])
      b->setText("DLS"), b->setToolTip("Device / LakeShore 331 Temperature Controller");
    else b->setText("DLS"), b->setToolTip("Device / LakeShore 336 Temperature Controller");
  }
  if (auto* b = findChild<QPushButton*>("ToolBtnDKM")) {
    if (used[Dev_Keithley2001]) b->setToolTip("Device / Keithley 2001 Multimeter");
    if (used[Dev_Agilent34970A]) b->setText("DAV"), b->setToolTip("Device / Agilent 34970A Voltmeter");
    b->setVisible(used[Dev_Keithley2001] || used[Dev_Agilent34970A]);
  }
  // Each instrument's Device item, initialisation item and tool button.
  const struct {
    int device;
    const char *item, *init, *button;
  } per_device[] = {
      {Dev_Keithley2182A, "KeithleyNano1", "InitNano1", "ToolBtnDKN"},
      {Dev_Keithley2001, "KeithleyMult1", "InitMult1", nullptr},
      {Dev_Agilent34970A, "Agilent1", "InitAgilent1", nullptr},
      {Dev_Keithley2400, "KeithleySour1", "InitSour1", "ToolBtnDKS"},
      {Dev_LakeShore336, "LakeShore3361", "InitLake3361", nullptr},
      {Dev_LakeShore331, "LakeShore3311", "InitLake3311", nullptr},
      {Dev_Eurotherm, "Eurotherm1", "InitEurotherm1", nullptr},
      {Dev_K8055, "K8055USB1", nullptr, nullptr},
      {Dev_HP34401A, "HP34401A1", "InitHP34401A1", nullptr},
      {Dev_CS4, "CryoMagnet1", "InitCryoMagnet1", "ToolBtnDMG"},
      {Dev_CS4, "TM6001", nullptr, nullptr},
  };
  for (const auto& d : per_device) {
    const bool on = used[static_cast<size_t>(d.device)];
    menu_visible(d.item, on);
    if (d.init) menu_visible(d.init, on);
    if (d.button) button_visible(d.button, on);
  }
  // HT-BULK: no cooling or magnet labels; the vacuum, water and spare
  // labels emptied.
  if (ht) {
    for (const char* name : {"LabelCoolONOFF", "LabelCooling", "LabelCoolMag", "LabelMagSweep", "LabelMagON", "LabelMagTemp"})
      label_visible(name, false);
    for (const char* name : {"LabelVacuum", "LabelWater", "LabelExp1"})
      if (auto* l = findChild<QLabel*>(name)) l->clear();
  }
  // LT-SSE measures no thermal properties, resistivity or results files.
  if (st.CellType == Cell_LT_SSE) {
    for (const char* name : {"ThermalProperties1", "Resitivity1", "OpenData1", "OpenAddData1"}) menu_enabled(name, false);
    button_enabled("ToolBtnSeb", false);
    button_enabled("ToolBtnRes", false);
  }
}

namespace {

// Asks for a program-and-info file in the data folder; "" when none was chosen.
std::string ask_info_file() {
  morvelan::FileDialogRequest r;
  r.title = "Open";
  r.filter = "Info file (*.sebinf)|*.sebinf";
  r.defaultExt = "sebinf";
  r.initialDir = Program_State.DataDirectory;
  r.fileMustExist = true;
  morvelan::FileDialogResult result;
  if (!morvelan::GetPrompter().OpenFileDialog(r, result) || result.files.empty()) return "";
  return result.files.front();
}

}  // namespace

void TSebForm1::OpenProgramInfoClick() {
  const std::string path = ask_info_file();
  if (!path.empty()) {
    OpenProgramInfo(path);
    ZadejDlg->ShowProgramInEditor();
    OpenProgramEditor();
  }
  morvelan::ShowMessages();
}

void TSebForm1::OpenContinueClick() {
  const std::string path = ask_info_file();
  if (path.empty()) return;
  if (!OpenInfoFile(path, 0)) {
    morvelan::ShowMessages();
    return;
  }
  const std::string data = Program_State.Methods.DataFile;
  if (morvelan::FileExists(data)) ReadResultsFile(data, true);
  ZadejDlg->ShowProgramInEditor();
  // The last measured point selected in the program's point list.
  ZadejDlg->SelectedPoint = ProgramModel.PointsDone;
  if (ZadejDlg->ShowModal() == morvelan::mrOk && morvelan::FileExists(data)) {
    ReadResultsFile(data, true);
    SetProgramReady(true);
    StartMeasurementAt(ProgramModel.PointsDone + 1, true);
  }
  morvelan::ShowMessages();
}

void OpenDataFile(bool clear) {
  if (Program_State.MeasurementOn) return;
  const std::string name = "Crandel";
  morvelan::FileDialogRequest r;
  r.title = "Open";
  r.filter = morvelan::FormatText("%s data (*%s)|*%s|", name, ".txt", ".txt") +
             morvelan::FormatText("%s temperature (*%s*)|*%s*|", name, ".txt_mT", ".txt_mT") +
             morvelan::FormatText("%s magn.field (*%s*)|*%s*|", name, ".txt_K", ".txt_K");
  r.defaultExt = "txt";
  r.initialDir = Program_State.DataDirectory;
  r.fileMustExist = true;
  morvelan::FileDialogResult result;
  if (morvelan::GetPrompter().OpenFileDialog(r, result) && !result.files.empty())
    ReadResultsFile(result.files.front(), clear);
  morvelan::ShowMessages();
}

void OpenManual() {
  const std::string viewer = Program_State.ManualViewer;
  if (viewer.empty()) return;
  const std::string manual = morvelan::JoinPath(morvelan::MorvIni.MorvIniDir, "Crandel.pdf");
  if (morvelan::StartProgram(viewer, {manual}, false) < 32)
    morvelan::AddMessage(morvelan::FormatText("Failed to start:%s %s", "\r\n", "\"" + viewer + "\" " + manual));
  morvelan::ShowMessages();
}

void TSebForm1::DiodeCalibrationClick() {
  CrandelState& st = Program_State;
  SetCalibrationMode(false);
  ZadejDlg->ShowProgramInEditor();
  const bool accepted = ZadejDlg->ShowModal() == morvelan::mrOk &&
                        morvelan::GetPrompter().MessageDlg("Start Calibration?", morvelan::mtConfirmation,
                                                           morvelan::mbYesNo) == morvelan::mrYes;
  if (accepted && st.ProgramReady) {
    st.DiodeCalibrationOn = true;
    st.LastCalibrationTemperature = -100;
    StartMeasurementAt(1, true);
    st.DiodeCalibrationOn = false;
  }
  SetCalibrationMode(true);
  morvelan::ShowMessages();
}

void TSebForm1::LogStartup(const std::string& text) {
  const double now = morvelan::TimeSec();
  if (log_start_ < 0) log_start_ = now;
  View().LogStartup(morvelan::FormatText("Loading%1s%s%1s%12.3f", " ", text, " ", now - log_start_));
}

void TSebForm1::EnableMainMenus(bool on) { View().EnableMainMenus(on); }

bool TSebForm1::Switch(const std::string& name) const {
  for (const std::string& a : Arguments)
    if (lowered(a) == lowered(name)) return true;
  return false;
}

bool TSebForm1::ReadLastMeasurementInfo(std::string& infoFile, int& number) {
  infoFile.clear();
  number = -1;
  std::ifstream in(morvelan::JoinPath(morvelan::SysVar.TempDir, Measurement_Marker_Name));
  if (!in) return false;
  std::string data, second;
  std::getline(in, data);
  std::getline(in, second);
  if (!data.empty() && data.back() == '\r') data.pop_back();
  if (!morvelan::StrToIntOk(morvelan::DelBlanks(second), number)) number = -1;
  infoFile = morvelan::ChangeFileExt(data, ".sebinf");
  std::error_code ec;
  return !data.empty() && std::filesystem::is_regular_file(infoFile, ec);
}

WindowLayout ComputeLayout(Arrangement kind, int W, int stabHeight, int clientWidth, int H, int heaterDialogHeight,
                           bool dialogsMinimised) {
  WindowLayout l;
  auto reaching = [H](int left, int top, int width, bool minimised) {
    return WindowPlace{left, top, width, std::max(0, H - top), minimised};
  };
  switch (kind) {
    case Arrangement::Measurement: {
      l.Sample = {W, 0, std::max(0, std::min(350, clientWidth - W)), H, true};
      l.Stab = {0, 0, -1, -1, false};
      l.Results = reaching(0, stabHeight, W, false);
      l.Graphs = reaching(W + 8, heaterDialogHeight + 24, std::max(0, clientWidth - W - 16), true);
      l.Evaluation = {W, 0, -1, -1, dialogsMinimised};
      break;
    }
    case Arrangement::ReadingGraphs:
      l.Stab = {0, 0, -1, -1, false};
      l.Graphs = reaching(0, stabHeight, W, false);
      l.Results.Minimised = l.Sample.Minimised = l.Evaluation.Minimised = true;
      l.Results.Left = -1, l.Sample.Left = -1, l.Evaluation.Left = -1;  // not moved
      break;
    case Arrangement::SampleData:
      l.Sample = {0, 0, W, 160, false};
      l.Stab = {0, 0, -1, -1, true};
      l.Graphs = reaching(0, 160, W, true);
      l.Results = reaching(0, 160, W, false);
      l.Evaluation = {W, 0, -1, -1, true};
      break;
  }
  return l;
}

namespace {

// A window's size made final before it is placed: a layout that grew (a
// minimum raised since) is laid out now, and a window never sized yet gets
// the size it would get when shown.
void FixWindowSize(QWidget* w) {
  if (!w) return;
  w->ensurePolished();
  if (QLayout* l = w->layout()) l->activate();
  if (!w->isVisible() && !w->testAttribute(Qt::WA_Resized)) w->adjustSize();
}

// The windows an arrangement moved and showed, each with its frame's
// corner on the screen.
using PlacedWindows = std::vector<std::pair<QPointer<QWidget>, QPoint>>;

// The arrangement's places are those of the windows' frames inside the main
// window's client area below its bars (`origin` on the screen); its sizes
// are frame sizes, less the frame (`frame`: the title bar and borders) for
// the window itself. The windows moved and shown are added to `placed`.
void place(QWidget* w, const WindowPlace& p, QPoint origin, QSize frame, PlacedWindows& placed) {
  if (!w) return;
  MarkArranged(w);
  if (p.Left >= 0) {
    // The frame at the place: a window shown but not framed yet is put
    // with its client area at a point it is moved to, its title bar then
    // over the main window's row of buttons.
    ui::MoveFrameTo(w, origin + QPoint(p.Left, p.Top));
    if (p.Width >= 0 && p.Height >= 0)
      w->resize(std::max(0, p.Width - frame.width()), std::max(0, p.Height - frame.height()));
    // A window shown already is kept on the screen here, as a show does (a
    // place whose room is lower than the window's least height).
    if (w->isVisible()) ui::KeepOnScreen(w);
    if (!p.Minimised) placed.emplace_back(w, origin + QPoint(p.Left, p.Top));
  }
  if (p.Minimised) ui::MinimiseWindow(w);
  else w->showNormal();
}

}  // namespace

void TSebForm1::Arrange(Arrangement kind) {
  // The places below depend on the stability window's size: its final one
  // now (a layout asked for again, the first size a shown window gets),
  // and the window is moved before it is shown, so that the window manager
  // keeps it where it is put instead of placing it itself.
  FixWindowSize(FormStab);
  QWidget* heater = dialog("HeaterDlg");
  // The client height less the menu, the tool bar, the fit's status bar and
  // the status pages.
  // The menu and the row of buttons: on a narrow screen the buttons wrap to
  // rows their size hint does not count (the windows then opened over the
  // last row), so the row's laid-out bottom where it is shown.
  const int topBars = std::max((MenuBar() ? MenuBar()->sizeHint().height() : 0) + ToolBar1->sizeHint().height(),
                               ToolBar1->isVisible() ? ToolBar1->mapTo(this, QPoint(0, ToolBar1->height())).y() : 0);
  const int bars = topBars + (StatusBar1->isVisible() ? StatusBar1->sizeHint().height() : 0) +
                   PageControl1->sizeHint().height();
  // A maximise just asked for may not have reached the window yet: the
  // client size of a maximised window is the screen's less the frame.
  const QMargins ownFrame = ui::ExpectedFrame(this);
  QSize client = size();
  QPoint clientCorner = geometry().topLeft();
  if ((windowState() & Qt::WindowMaximized) && screen()) {
    const QRect area = screen()->availableGeometry();
    client = area.size() - QSize(ownFrame.left() + ownFrame.right(), ownFrame.top() + ownFrame.bottom());
    clientCorner = area.topLeft() + QPoint(ownFrame.left(), ownFrame.top());
  }
  // The windows open below the menu and the tool bar, each with its frame.
  const QPoint origin = clientCorner + QPoint(0, topBars);
  const QMargins m = ui::ExpectedFrame(FormStab);
  const QSize frame(m.left() + m.right(), m.top() + m.bottom());
  const int H = std::max(0, client.height() - Layout()->contentsMargins().top() - bars - 8);
  const bool minimised = Program_State.CellType == Cell_LT_SSE || Program_State.Methods.Measure_General;
  // On a short screen the measured data keep the height their chart needs
  // for its legend: the stability window (which then scrolls) and the
  // sample window give it up.
  constexpr int Measured_Least_Height = 250;
  if (kind == Arrangement::Measurement && FormStab->height() + frame.height() > H - Measured_Least_Height) {
    const int least = FormStab->minimumSizeHint().expandedTo(FormStab->minimumSize()).height();
    FormStab->resize(FormStab->width(), std::max(least, H - Measured_Least_Height - frame.height()));
  }
  WindowLayout l =
      ComputeLayout(kind, FormStab->width() + frame.width(), FormStab->height() + frame.height(), client.width(), H,
                    heater ? heater->height() + frame.height() : 0, minimised);
  if (kind == Arrangement::SampleData && l.Results.Height < Measured_Least_Height) {
    const int top = std::max(0, H - Measured_Least_Height);
    l.Sample.Height = top;
    l.Results.Top = l.Graphs.Top = top;
    l.Results.Height = l.Graphs.Height = H - top;
  }
  // A repeat of an arrangement counts its repeats; any other starts afresh.
  ArrangeRepeats = RepeatingArrange ? ArrangeRepeats + 1 : 0;
  RepeatingArrange = false;
  PlacedWindows placed;
  place(FormStab, l.Stab, origin, frame, placed);
  place(FormGrafy, l.Graphs, origin, frame, placed);
  place(FormSamp, l.Sample, origin, frame, placed);
  place(FormKresd, l.Results, origin, frame, placed);
  // The evaluation dialog takes the column right of the stability window,
  // its title whole (which the window manager would elide in a narrower
  // column): where its least width or its title's has no room there, it
  // starts hidden instead of covering the stability window (Thermal
  // properties shows it). Decided before it is shown: one shown and hidden
  // at once could stay shown where the manager took the show last.
  ui::TForm* evaluation = dialog("SeebeckDlg");
  if (evaluation && !l.Evaluation.Minimised && l.Evaluation.Left >= 0) {
    FixWindowSize(evaluation);
    const int room = client.width() - l.Evaluation.Left;
    const int least = std::max(ui::FrameWidthForTitle(evaluation), evaluation->minimumSizeHint().width() + frame.width());
    if (least > room) l.Evaluation.Minimised = true;
    else if (evaluation->width() + frame.width() > room) evaluation->resize(room - frame.width(), evaluation->height());
  }
  place(evaluation, l.Evaluation, origin, frame, placed);
  // The resistivity dialog sits right of the stability window, its bottom
  // at the measured-data window's; it follows the evaluation dialog's state.
  // It is narrowed to the column right of the stability window; where that
  // column is narrower than the dialog can be, or the screen leaves it no
  // room beside the evaluation dialog, it starts hidden instead of covering
  // the other windows (Resitivity shows it).
  if (auto* odpor = findChild<TOdporDlg*>()) {
    FixWindowSize(odpor);
    const int left = ui::ExpectedFrameGeometry(FormStab).right() + 1;
    const int room = clientCorner.x() + client.width() - left - frame.width();
    const bool fits = room >= odpor->minimumSizeHint().width();
    if (fits && odpor->width() > room) odpor->resize(room, odpor->height());
    bool hidden = l.Evaluation.Minimised;
    if (kind != Arrangement::ReadingGraphs) {
      if (fits) odpor->OdporPlaceWindow(left, ui::ExpectedFrameGeometry(FormKresd).bottom());
      hidden = hidden || !fits ||
               (evaluation && ui::ExpectedFrameGeometry(odpor).intersects(ui::ExpectedFrameGeometry(evaluation)));
    }
    place(odpor, WindowPlace{-1, 0, -1, -1, hidden}, origin, frame, placed);
  }
  LastLayout = l;
  LastArrangement = kind;
  ArrangedStabSize = FormStab->size();
  // Laid out with the frame expected before the window manager had framed
  // the stability window (none, or another window's, which a dialog's may
  // not be), or a window moved before it was framed and put with its client
  // area at its place (its frame a title bar higher, over the window above
  // it): once every window placed is framed, the arrangement runs once more
  // when the stability window's frame differs from the one used or a
  // window's client area lies at its frame's place; twice at most, and not
  // after a later arrangement. (A window the form layer moved onto the
  // screen, one whose least height the room below the others lacks, stays
  // where it was moved.)
  const int generation = ++ArrangeGeneration;
  auto waiting = std::make_shared<size_t>(placed.size());
  for (const auto& [w, corner] : placed)
    ui::WhenFramed(w, [this, kind, generation, waiting, placed, used = m] {
      if (--*waiting > 0 || generation != ArrangeGeneration || ArrangeRepeats >= 2) return;
      const QMargins got = ui::ExpectedFrame(FormStab);
      bool off = FormStab->isVisible() && !got.isNull() && got != used;
      for (const auto& [shown, corner] : placed)
        off = off || (shown && shown->isVisible() && shown->geometry().topLeft() == corner &&
                      !ui::ExpectedFrame(shown).isNull());
      if (!off) return;
      RepeatingArrange = true;
      Arrange(kind);
    });
}

QRect TSebForm1::DeskArea() const {
  const QRect client(mapToGlobal(QPoint(0, 0)), size());
  int bottom = client.bottom();
  for (const QWidget* c : {static_cast<const QWidget*>(StatusBar1), static_cast<const QWidget*>(PageControl1)})
    if (c->isVisible()) bottom = std::min(bottom, c->mapToGlobal(QPoint(0, 0)).y() - 1);
  // The tool bar is a row of buttons, not one of the window's tool bars.
  const int top = std::max(ui::BarsBottom(this), ToolBar1->mapToGlobal(QPoint(0, ToolBar1->height() - 1)).y()) + 1;
  return QRect(QPoint(client.left(), top), QPoint(client.right(), bottom));
}

void TSebForm1::PlaceInDesk(QWidget* w) {
  FixWindowSize(w);
  const QRect desk = DeskArea();
  const QMargins m = ui::ExpectedFrame(w);
  const int least = w->minimumSizeHint().expandedTo(w->minimumSize()).height();
  const int h = std::max(least, std::min(w->height(), desk.height() - m.top() - m.bottom()));
  if (h != w->height()) w->resize(w->width(), h);
  ui::MoveFrameTo(w, QPoint(desk.right() + 1 - w->width() - m.left() - m.right(), desk.top()));
}

void TSebForm1::ShowBusMonitor() {
  ui::TForm* monitor = dialog("IEEEComDlg");
  if (!monitor) return;
  // Placed before it is first shown, so that neither the window manager nor
  // the rule that keeps windows off the main window's bars puts it
  // elsewhere; later it opens where the user left it.
  if (!monitor->testAttribute(Qt::WA_Moved) && isVisible()) PlaceInDesk(monitor);
  monitor->showNormal();
  monitor->raise();
}

void TSebForm1::ArrangeMeasurement() {
  showMaximized();
  Arrange(Arrangement::Measurement);
  FormStab->raise();
  FormKresd->raise();
}

void TSebForm1::ArrangeReadingGraphs() {
  showMaximized();
  Arrange(Arrangement::ReadingGraphs);
}

void TSebForm1::ArrangeSampleData() { Arrange(Arrangement::SampleData); }

void TSebForm1::ApplySwitches() {
  for (const std::string& a : Arguments) {
    const std::string s = lowered(a);
    if (s == "-winrgr") ArrangeReadingGraphs();
    else if (s == "-initalways") Connection.InitAlways = true;
    else if (s == "-autotune") Lake336.AutoTuneAllowed = true;
    else if (s == "-ieeecom") ShowBusMonitor();
    else if (s == "-lakeshore") dialog("Lake336Dlg")->show();
    else if (s == "-cryomagnet") dialog("MagnetDlg")->show();
    else if (s == "-keithley2400") dialog("SourKeitDlg")->show();
    else if (s == "-keithley2001") dialog("MultKeitDlg")->show();
    else if (s == "-keithley2182") dialog("NanoKeitDlg")->show();
    else if (s == "-hp34401a") dialog("VoltmDlg")->show();
    else if (s == "-seebeck") dialog("SeebeckDlg")->showNormal();
    else if (s == "-resistivity") dialog("OdporDlg")->showNormal();
    else if (s == "-laddiffus" || s == "-ladici") {
      // Test aids: the diffusivity file commands and " POM ", or " POM "
      // and the stability window's Tabs box.
      if (auto* seeb = ViewQt.Seeb; seeb && s == "-laddiffus") seeb->btnOpen->show(), seeb->btnFitStab->show();
      if (auto* pom = findChild<QPushButton*>("ToolBtnPOM")) pom->show();
      if (s == "-ladici")
        if (QCheckBox* tabs = FormStab->StabCheckBoxOf(Ch_Tabs)) tabs->setEnabled(true);
    } else if (morvelan::LowerCase(morvelan::ExtractFileExt(a)) == ".ini") {
      StabLimits.StabLimFile = StabLimPath(a);
      LoadStabLimits(StabLimits.StabLimFile);
    } else if (morvelan::LowerCase(morvelan::ExtractFileExt(a)) == ".txt") {
      // A data file: one without a folder that is not found is looked for
      // in the data folder; an existing one replaces the data.
      std::string path = a;
      if (!morvelan::FileExists(path) && a.find('/') == std::string::npos)
        path = morvelan::JoinPath(Program_State.DataDirectory, a);
      if (morvelan::FileExists(path)) ReadResultsFile(path, true);
    }
  }
  if (Switch("-initdevices")) InitDevices();
  // The settings files, then the dialogs that show them.
  LoadOptions(OptionsPath(Options_File_Name));
  ReloadStabLimits();
  TcLoadTable();
  DiodeLoadTables();
  InitProgramEditor();
  if (Switch("-stablim")) {
    FillLimitsGrid();
    StabLimDlg->show();
  }
  if (Switch("-options")) OptionsDlg->show();
  Phase3Ended = false;
  if (Switch("-program")) {
    OpenProgramEditor();
    Phase3Ended = true;
    return;
  }
  // The first existing program-and-info file of the arguments, in the editor.
  for (const std::string& a : Arguments) {
    if (morvelan::LowerCase(morvelan::ExtractFileExt(a)) != ".sebinf") continue;
    std::string path = a;
    if (!morvelan::FileExists(path) && a.find('/') == std::string::npos)
      path = morvelan::JoinPath(Program_State.DataDirectory, a);
    if (!morvelan::FileExists(path)) continue;
    OpenProgramInfo(path);
    ZadejDlg->ShowProgramInEditor();
    OpenProgramEditor();
    Phase3Ended = true;
    return;
  }
}

void TSebForm1::StartUp() {
  CrandelState& st = Program_State;
  if (st.FirstPaintDone) return;
  st.FirstPaintDone = true;
  st.StartupBusy = true;
  StatusBar1->hide();
  {
    QPalette p = StatusBar1->palette();
    p.setColor(QPalette::Window, QColor(0xD9, 0xFF, 0xD9));
    StatusBar1->setPalette(p);
  }
  EnableMainMenus(false);
  ToolBar1->setEnabled(false);
  SetMeasuredTitlesForCell(st.CellType);
  FormKresd->ApplyTitles();
  FormKresd->ShowMeasuredQuantity();
  ArrangeMeasurement();
  {
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    const int widest = shown ? shown->availableGeometry().width() : FormStab->width() + 8;
    setMinimumWidth(std::min(FormStab->width() + 8, widest));
  }
  if (Switch("-jenrestart")) {
    std::string info;
    int number = 0;
    if (!ReadLastMeasurementInfo(info, number)) {
      st.ShutdownOnExit = false;
      ClosedAtStart = true;
      close();
      return;
    }
  }
  if (Switch("-doma") || Switch("-sebfit")) st.NoInstrumentMode = true;
  if (Switch("-doma")) ArrangeSampleData();
  if (Switch("-sebfit")) {
    for (QWidget* w : {static_cast<QWidget*>(FormStab), static_cast<QWidget*>(FormSamp),
                       static_cast<QWidget*>(FormKresd), static_cast<QWidget*>(dialog("OdporDlg"))})
      if (w) ui::MinimiseWindow(w);
    if (ui::TForm* seeb = dialog("SeebeckDlg")) seeb->showNormal();
  }
  if (!st.NoInstrumentMode && morvelan::IsAlreadyRunning(st.InstanceName)) {
    morvelan::ShowMessages();
    st.NoInstrumentMode = true;
  }
  if (st.NoInstrumentMode) {
    st.DevicesConnected = false;
    EnableMainMenus(true);
    if (QAction* exit = ui::FindMenuItem(this, "Exit1")) exit->setEnabled(false);
    View().ReconnectVisible(false);
  } else {
    ConnectDevices(true);
  }
  if (Lake331.Handle > 0) InitLakeShore331(false);
  if (Lake336.Handle > 0) InitLakeShore336(false);
  ApplySwitches();
  EnableMainMenus(true);
  ToolBar1->setEnabled(true);
  // The settings and the stability limits once more, then the reading
  // window for the cell.
  LoadOptions(OptionsPath(Options_File_Name));
  ReloadStabLimits();
  LayoutStabWindow();
  // The cell's channel lines may have made the stability window taller
  // than it was arranged with: the windows below and beside it follow.
  FixWindowSize(FormStab);
  if (FormStab->size() != ArrangedStabSize) Arrange(LastArrangement);
  CheckAllChannels(true);
  if (TSeebeckDlg* seeb = ViewQt.Seeb) {
    if (st.NoInstrumentMode) seeb->btnOpen->show();
    // The fast reading: for the low-temperature cells only.
    seeb->cbSebUFast->setChecked(false);
    seeb->cbSebUFast->setEnabled(st.CellType != Cell_HT_Bulk);
  }
  Seebeck.FastReading = false;
  if (st.CellType == Cell_LT_SSE) {
    FormStab->chgt->hide();
    FormGrafy->showNormal();
  }
  FormStab->showNormal();
  if (st.NoInstrumentMode) SeedReadingRandom(static_cast<uint32_t>(morvelan::TickCount()));
  st.StartupBusy = false;
  morvelan::ShowMessages();
  LogStartup("TSebForm1 Paint-End");
  Memo1->hide();
  if (Switch("-reading") && st.DevicesConnected) ReadingLoop();
}

void TSebForm1::miSizefactorCorrection1Click() {
  morvelan::Prompter& p = morvelan::GetPrompter();
  if (p.MessageDlg("Is the data file newer than 24. 6. 2017?", morvelan::mtConfirmation, morvelan::mbYesNo) !=
      morvelan::mrYes)
    return;
  morvelan::FileDialogRequest r;
  r.filter = morvelan::FormatText("%s raw (*%s)|*%s|", "Crandel", ".raw", ".raw");
  r.filterIndex = 1;
  r.defaultExt = "raw";
  r.initialDir = Program_State.DataDirectory;
  r.fileMustExist = true;
  morvelan::FileDialogResult chosen;
  if (p.OpenFileDialog(r, chosen) && !chosen.files.empty()) {
    const std::string base = morvelan::ChangeFileExt(chosen.files.front(), "");
    if (BackupOriginalData(base)) {
      ZadejDlg->EnableProgramEditorParts(false);
      if (OpenInfoFile(base + Info_Extension, 0)) {
        ZadejDlg->ShowProgramInEditor();
        if (ZadejDlg->ShowModal() == morvelan::mrOk) {
          const Recalculation done = RecalculateFromRaw(base);
          if (done.Done) {
            std::string report;
            for (const std::string& line : done.Report) report += line + "\r\n";
            p.ShowMessage(report);
            morvelan::AddMessage(RecalculationMessage(base, done.Saved));
          }
        }
      } else {
        morvelan::AddMessage(morvelan::FormatText("Error opening %s", base + Info_Extension));
      }
      ZadejDlg->EnableProgramEditorParts(true);
    }
  }
  morvelan::ShowMessages();
}

void TSebForm1::CloseQuery(bool& canClose) {
  CrandelState& st = Program_State;
  if (st.ReadingOn) {
    StopReading();
    canClose = false;
    return;
  }
  if (st.ShutdownOnExit) {
    OdporClose();
    SetControllerSetpoint("", 0, 0);
    RefrSwitchOff();
  }
  if (st.DevicesConnected && st.FirstPaintDone) {
    ConnectDevices(false);
    IeeeCleanup();
  }
  DeleteMeasurementInfo();
  for (ui::TForm* f : Dialogs) f->close();
  FormStab->close();
  FormGrafy->close();
  FormKresd->close();
  FormSamp->close();
  canClose = true;
}

}  // namespace crandel
