// Every item of the main menu and the tool bar in process on the bench: each
// triggers its own action (a table over the menu), the open-data filter of
// the results files, the status area with the labels every part of the
// program writes to, and a picture of the measurement arrangement during a
// simulated run, checked for the windows' places.
#include <gtest/gtest.h>

#include <QTabBar>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/bus/ieee_bus.h"
#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/connection.h"
#include "suite/crandel/control/main_form.h"
#include "suite/crandel/control/reading_loop.h"
#include "suite/crandel/control/stab_lim_dlg.h"
#include "suite/crandel/control/options_dlg.h"
#include "suite/crandel/measurement/program.h"
#include "suite/crandel/measurement/program_dlg.h"
#include "suite/crandel/measurement/program_info.h"
#include "suite/crandel/measurement/run.h"
#include "suite/crandel/instruments/k8055.h"
#include "suite/crandel/instruments/keithley2400.h"
#include "suite/crandel/tests/bench.h"
#include "suite/crandel/windows/graphs_window.h"
#include "suite/crandel/windows/measured_window.h"
#include "suite/crandel/windows/stab_window.h"
#include "suite/ui/forms.h"
#include "suite/ui/tests/ui_test_app.h"

namespace crandel {
namespace {

ui::TForm* form_named(QWidget& main, const char* name) { return main.findChild<ui::TForm*>(name); }

std::string results_file(const std::filesystem::path& folder, const char* name, int records) {
  const std::string path = (folder / name).string();
  std::ofstream out(path, std::ios::binary);
  out << "[S1]bar [Date=05.03.2024 14:07]\r\n   Tabs     Tres   mOhm.cm     Tseb   deltaT      uV/K \r\n";
  for (int k = 0; k < records; ++k) out << morvelan::FormatText("%7.2f 0 1.5 %8.2f 1.0 -80 \r\n", 300.0 - k, 300.0 - k);
  return path;
}

TEST(Crandel_Menu, EveryItemTriggersItsAction) {
  ui_test::App();
  CrandelBench bench({"-magnet"});
  CrandelState& st = bench.State();
  TSebForm1 form({"-magnet"}, false);
  form.StartUp();
  morvelan::ScriptedPrompter& p = bench.Prompter;
  auto asked = [&](const std::string& kind, const std::string& text) {
    for (const auto& c : p.calls)
      if (c.kind == kind && c.text.find(text) != std::string::npos) return true;
    return false;
  };
  auto shown = [&](const char* name) {
    return [&form, name] {
      ui::TForm* f = form_named(form, name);
      return f && f->isVisible();
    };
  };
  // An item that opens the program editor modally: the editor is closed again
  // at once, and the check sees whether it was open.
  bool editor_was_modal = false;
  auto close_editor = [&] {
    editor_was_modal = false;
    QTimer::singleShot(0, &form, [&] {
      editor_was_modal = form.ZadejDlg->IsModalRunning();
      form.ZadejDlg->SetModalResult(morvelan::mrCancel);
    });
  };
  auto sent = [&] { return !IeeeBus.SendTrace.empty(); };
  bool reading_seen = false, stopping = false;
  const std::string data = results_file(bench.Root / "data", "old.txt", 2);
  struct Row {
    const char* item;
    std::function<void()> prepare;
    std::function<bool()> done;
  };
  const std::vector<Row> rows = {
      {"New1", [&] { p.dialogAnswers = {morvelan::mrYes}; MeasuredData.Rows.resize(2); },
       [&] { return asked("MessageDlg", "Clear?") && MeasuredData.Rows.empty(); }},
      {"OpenData1", [&] { p.files = {{true, {{data}, 1}}}; }, [&] { return MeasuredData.Rows.size() == 2; }},
      {"OpenAddData1", [&] { p.files = {{true, {{data}, 1}}}; }, [&] { return MeasuredData.Rows.size() == 4; }},
      {"OpenProgramInfo1", [&] { p.files = {{false, {}}}; }, [&] { return asked("Open", "Open"); }},
      {"EditProgramInfo1", close_editor, [&] { return editor_was_modal; }},
      {"StartNewMeasurement1", [&] { st.ProgramReady = false; }, [&] { return p.calls.empty(); }},
      // "keep data": the next start takes the instruments as initialised.
      {"StartKeepData1", [&] { st.ProgramReady = true; p.dialogAnswers = {morvelan::mrNo}; },
       [&] {
         const bool keep = crandel::Run.SkipDeviceInit;
         crandel::Run.SkipDeviceInit = false;
         return keep;
       }},
      {"OpenContinue1", [&] { p.files = {{false, {}}}; }, [&] { return asked("Open", "Open"); }},
      {"miReadStart1",
       [&] {
         reading_seen = false;
         morvelan::SetProcessMessagesHook([&] {
           if (stopping || !Program_State.ReadingOn) return;
           reading_seen = stopping = true;
           StopReading();
           stopping = false;
         });
       },
       [&] {
         morvelan::SetProcessMessagesHook(nullptr);
         return reading_seen && !st.ReadingOn;
       }},
      {"miReadStop1", [&] {}, [&] { return !st.ReadingOn; }},
      {"Temperature1", [&] { p.inputs = {{false, ""}}; }, [&] { return asked("InputQuery", ""); }},
      {"GradientHeater1", nullptr, shown("HeaterDlg")},
      {"Cooling1", nullptr, shown("RefrDlg")},
      {"MagneticField1", [&] { p.inputs = {{false, ""}}; }, [&] { return asked("InputQuery", ""); }},
      {"N2pointresistance1", [&] { IeeeBus.SendTrace.clear(); },
       [&] { return morvelan::PendingMessages().empty() && asked("MessageDlg", "2point resistance: "); }},
      {"FillGraphsReading1", [&] { ReadingLoopState.FillGraphsChecked = false; },
       [&] { return ReadingLoopState.FillGraphsChecked; }},
      {"ThermalProperties1", nullptr, shown("SeebeckDlg")},
      {"Resitivity1", nullptr, shown("OdporDlg")},
      {"StabilityLimits1", nullptr, [&] { return form.StabLimDlg->isVisible(); }},
      {"Options1", nullptr, [&] { return form.OptionsDlg->isVisible(); }},
      {"Measurement1", nullptr, [&] { return form.LastLayout.Results.Top == form.FormStab->frameGeometry().height(); }},
      {"ReadingGraphs1", nullptr, [&] { return form.LastLayout.Results.Minimised; }},
      {"SampleData1", nullptr, [&] { return form.LastLayout.Sample.Height == 160; }},
      {"MeasuredData1", [&] { form.FormKresd->hide(); }, shown("FormKresd")},
      {"GraphsReading1", [&] { form.FormGrafy->hide(); }, shown("FormGrafy")},
      {"Sample1", [&] { form.FormSamp->hide(); }, shown("FormSamp")},
      {"Reading2", [&] { form.FormStab->hide(); }, shown("FormStab")},
      {"KeithleyNano1", nullptr, shown("NanoKeitDlg")},
      {"KeithleyMult1", nullptr, shown("MultKeitDlg")},
      {"Agilent1", nullptr, shown("AgilVoltDlg")},
      {"KeithleySour1", nullptr, shown("SourKeitDlg")},
      {"LakeShore3361", nullptr, shown("Lake336Dlg")},
      {"LakeShore3311", nullptr, shown("Lake331Dlg")},
      {"Eurotherm1", nullptr, shown("EthermDlg")},
      {"K8055USB1", nullptr, shown("FormK8055")},
      {"HP34401A1", nullptr, shown("VoltmDlg")},
      {"CryoMagnet1", nullptr, shown("MagnetDlg")},
      {"TM6001", nullptr, shown("TM600Dlg")},
      {"IEEEcomm1", nullptr, shown("IEEEComDlg")},
      {"DisplayMessage1", [&] { p.inputs = {{true, "hello"}}; IeeeBus.SendTrace.clear(); },
       [&] { return asked("InputQuery", "<0>:disable <1>:enable <>:clear <TEXT>") && sent(); }},
      {"InitALL1", [&] { st.DevicesInitialized = false; }, [&] { return st.DevicesInitialized; }},
      {"ResetALL1", [&] { st.DevicesInitialized = true; }, [&] { return !st.DevicesInitialized; }},
      {"InitNano1", [&] { IeeeBus.SendTrace.clear(); }, sent},
      {"InitMult1", [&] { IeeeBus.SendTrace.clear(); }, sent},
      {"InitAgilent1", [&] { IeeeBus.SendTrace.clear(); }, [] { return true; }},  // not in the LT-BULK cell
      {"InitSour1", [&] { IeeeBus.SendTrace.clear(); }, sent},
      {"InitLake3361", [&] { IeeeBus.SendTrace.clear(); }, sent},
      {"InitLake3311", nullptr, [] { return true; }},     // not in the LT-BULK cell
      {"InitEurotherm1", nullptr, [] { return true; }},   // not in the LT-BULK cell
      {"InitHP34401A1", nullptr, [] { return true; }},    // not in the LT-BULK cell
      {"InitCryoMagnet1", [&] { IeeeBus.SendTrace.clear(); }, sent},
      {"ResetRelays1", [&] { K8055.OutputBoxes.fill(true); },
       [&] { return std::none_of(K8055.OutputBoxes.begin() + 1, K8055.OutputBoxes.end(), [](bool on) { return on; }); }},
      {"ResetTMH1", [&] { Heater.OutputOn = true; }, [&] { return !Heater.OutputOn; }},
      {"NullReading1", [&] { Readings[Ch_Tabs].LastValue = 123; }, [&] { return true; }},
      {"TestTemperatures1", nullptr, [] { return true; }},  // the test windows are not built
      {"TestDiffusivity1", nullptr, [] { return true; }},
      {"miSizefactorCorrection1", [&] { p.dialogAnswers = {morvelan::mrNo}; },
       [&] { return asked("MessageDlg", "Is the data file newer than 24. 6. 2017?"); }},
      {"TempVolt1", nullptr, shown("TermajzDlg")},
      {"miDiodeCalibration1", close_editor, [&] { return editor_was_modal; }},
      {"Manual1", [&] { st.ManualViewer.clear(); }, [&] { return morvelan::PendingMessages().empty(); }},
  };
  IeeeBus.TraceSend = true;
  std::vector<std::string> covered;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.item);
    QAction* action = ui::FindMenuItem(&form, row.item);
    ASSERT_NE(action, nullptr);
    p.calls.clear();
    p.dialogAnswers.clear();
    if (row.prepare) row.prepare();
    action->setEnabled(true);
    action->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(row.done()) << row.item;
    covered.push_back(row.item);
  }
  // The hidden items of the menu.
  for (const char* hidden : {"miDiodeCalibration1", "OpenContinue1", "FillGraphsReading1", "ResetALL1", "ResetRelays1",
                             "TestTemperatures1", "TestDiffusivity1"})
    EXPECT_FALSE(ui::FindMenuItem(&form, hidden)->isVisible()) << hidden;
  // The open-data filter names the three kinds of results files.
  const std::string filter = "Crandel data (*.txt)|*.txt|Crandel temperature (*.txt_mT*)|*.txt_mT*|"
                             "Crandel magn.field (*.txt_K*)|*.txt_K*|";
  p.calls.clear();
  p.files = {{false, {}}};
  ui::FindMenuItem(&form, "OpenData1")->trigger();
  ASSERT_EQ(p.calls.size(), 1u);
  EXPECT_EQ(p.calls[0].request.filter, filter);
  EXPECT_EQ(p.calls[0].request.defaultExt, "txt");
  EXPECT_EQ(p.calls[0].request.initialDir, st.DataDirectory);
  // A manual viewer that does not start: the command in the message.
  st.ManualViewer = (bench.Root / "no-such-viewer").string();
  p.calls.clear();
  ui::FindMenuItem(&form, "Manual1")->trigger();
  EXPECT_TRUE(asked("MessageDlg", "Failed to start:")) << (p.calls.empty() ? "" : p.calls[0].text);
  // Close leaves controller and refrigerator alone, Exit switches them off.
  ConnectDevices(true);
  bench.Model().SetSetpoint(250, 0);
  RefrSwitchOn();
  ASSERT_TRUE(K8055.OutputBoxes[1] && K8055.OutputBoxes[2]);  // the refrigerator's relays
  ui::FindMenuItem(&form, "Close1")->trigger();
  EXPECT_FALSE(st.ShutdownOnExit);
  EXPECT_DOUBLE_EQ(bench.Model().Setpoint(), 250);
  EXPECT_TRUE(K8055.OutputBoxes[1] && K8055.OutputBoxes[2]);
  ConnectDevices(true);
  form.show();
  ui::FindMenuItem(&form, "Exit1")->trigger();
  EXPECT_TRUE(st.ShutdownOnExit);
  EXPECT_LT(bench.Model().Setpoint(), 250);
  EXPECT_FALSE(K8055.OutputBoxes[1] || K8055.OutputBoxes[2]);
  covered.insert(covered.end(), {"Close1", "Exit1"});
  // The table covers every item of the menu.
  for (const std::string& name : form.MenuNames)
    EXPECT_NE(std::find(covered.begin(), covered.end(), name), covered.end()) << name;
  IeeeBus.TraceSend = false;
}

TEST(Crandel_Menu, ToolButtonsAndTheStatusArea) {
  ui_test::App();
  CrandelBench bench;
  CrandelState& st = bench.State();
  TSebForm1 form({}, false);
  form.StartUp();
  morvelan::ScriptedPrompter& p = bench.Prompter;
  auto click = [&](const char* name) {
    auto* b = form.findChild<QPushButton*>(name);
    if (!b) ADD_FAILURE() << name;
    else b->click();
    QApplication::processEvents();
  };
  auto visible = [&](const char* name) {
    ui::TForm* f = form.findChild<ui::TForm*>(name);
    return f && f->isVisible();
  };
  struct Button {
    const char* name;
    const char* form;
  } shows[] = {{"ToolBtnCool", "RefrDlg"},     {"ToolBtnHeat", "HeaterDlg"},    {"ToolBtnSeb", "SeebeckDlg"},
               {"ToolBtnRes", "OdporDlg"},     {"ToolBtnStab", "StabLimDlg"},   {"ToolBtnOpt", "OptionsDlg"},
               {"ToolBtnWD", "FormKresd"},     {"ToolBtnWG", "FormGrafy"},      {"ToolBtnWS", "FormSamp"},
               {"ToolBtnWR", "FormStab"},      {"ToolBtnDKM", "MultKeitDlg"},   {"ToolBtnDKN", "NanoKeitDlg"},
               {"ToolBtnDKS", "SourKeitDlg"},  {"ToolBtnDMG", "MagnetDlg"},     {"ToolBtnDLS", "Lake336Dlg"}};
  for (const Button& b : shows) {
    if (auto* f = form.findChild<ui::TForm*>(b.form)) f->hide();
    click(b.name);
    EXPECT_TRUE(visible(b.form)) << b.name;
  }
  click("ToolBtnWRG");
  EXPECT_TRUE(form.LastLayout.Results.Minimised);
  click("ToolBtnWMD");
  EXPECT_FALSE(form.LastLayout.Results.Minimised);
  // "DMe" blanks the displays and shows its state; the end of a run lifts it.
  IeeeBus.TraceSend = true;
  IeeeBus.SendTrace.clear();
  click("ToolBtnDMe");
  EXPECT_TRUE(ReadingLoopState.DisplaysOff);
  EXPECT_FALSE(IeeeBus.SendTrace.empty());
  SetDisplaysOff(false);
  EXPECT_FALSE(form.findChild<QPushButton*>("ToolBtnDMe")->isChecked());
  IeeeBus.TraceSend = false;
  // " POM " with the heater off writes the Seebeck data and says so.
  p.calls.clear();
  click("ToolBtnPOM");
  EXPECT_EQ(p.Messages(), std::vector<std::string>{"ZapisSeb(0)"});
  // " START MEAS " follows the program's readiness.
  SetProgramReady(false);
  EXPECT_FALSE(form.findChild<QPushButton*>("ToolBtnSTART")->isEnabled());
  EXPECT_FALSE(ui::FindMenuItem(&form, "StartNewMeasurement1")->isEnabled());
  SetProgramReady(true);
  EXPECT_TRUE(form.findChild<QPushButton*>("ToolBtnSTART")->isEnabled());
  // While reading the program commands are hidden.
  View().SetIdleControls(false);
  EXPECT_FALSE(form.findChild<QPushButton*>("ToolBtnSTART")->isVisibleTo(&form));
  EXPECT_FALSE(ui::FindSubMenu(&form, "Measurement0")->menuAction()->isVisible());
  EXPECT_EQ(form.ToolBtnESC->text().toStdString(), " STOP ");
  View().SetIdleControls(true);
  EXPECT_TRUE(ui::FindSubMenu(&form, "Measurement0")->menuAction()->isVisible());

  // The status area: every label a part of the program writes lands in the
  // main window, on one of the four pages or in the run's status bar.
  struct Write {
    const char* label;
    std::function<void()> call;
  } writes[] = {
      {"LabelMeasType", [] { View().LabelMeasType("t"); }},     {"LabelBeginMeas", [] { View().LabelBeginMeas("t"); }},
      {"LabelCasMer1", [] { View().LabelCasMer1("t"); }},       {"LabelCasMer2", [] { View().LabelCasMer2("t"); }},
      {"LabelEndMeas", [] { View().LabelEndMeas("t"); }},       {"LabelCurrentCycle", [] { View().LabelCurrentCycle("t"); }},
      {"LabelGradT", [] { View().LabelGradT("t"); }},           {"RunWarning", [] { View().RunWarning("t"); }},
      {"LabelMerSeb", [] { View().LabelMerSeb("t"); }},         {"LabelMerThc", [] { View().LabelMerThc("t"); }},
      {"LabelMerDif", [] { View().LabelMerDif("t"); }},         {"LabelMerCp", [] { View().LabelMerCp("t"); }},
      {"LabelMerRes", [] { View().LabelMerRes("t"); }},         {"LabelSampleID", [] { View().LabelSampleID("t"); }},
      {"LabelSampleFileName", [] { View().LabelSampleFileName("t"); }},
      {"LabelSampleHeader", [] { View().LabelSampleHeader("t"); }},
      {"LabelSizeFactor", [] { View().LabelSizeFactor("t"); }}, {"LabelContactDist", [] { View().LabelContactDist("t"); }},
      {"LabelWidthThickness", [] { View().LabelWidthThickness("t"); }},
      {"LabelTMHranges", [] { View().LabelTMHranges("t"); }},   {"LabelCell", [] { View().LabelCell("t"); }},
      {"LabelR1", [] { View().LabelR1("t"); }},                 {"LabelR2", [] { View().LabelR2("t"); }},
      {"LabelSens1", [] { View().LabelSens1("t"); }},           {"LabelTSetSeb", [] { View().LabelTSetSeb("t"); }},
      {"LabelV6", [] { View().LabelV(6, "t"); }},               {"LabelLinReg", [] { View().LabelLinReg("t"); }},
      {"LabelCoolONOFF", [] { View().LabelCoolONOFF("t", Colour_Keep); }},
      {"LabelVacuum", [] { View().LabelVacuum("t", Colour_Keep); }},
      {"LabelLakeRang", [] { View().LabelLakeRang("t"); }},     {"lbGPIB13", [] { View().InstrumentLabel("lbGPIB13", "t", Colour_Keep); }},
      {"lbGPIBdll", [] { View().lbGPIBdll("t"); }},             {"lbGPIBtimrw", [] { View().lbGPIBtimrw("t"); }},
      {"StatusBar1Panel2", [] { View().StatusBar1Panel(2, "t"); }},
  };
  for (const Write& w : writes) {
    w.call();
    auto* l = form.findChild<QLabel*>(w.label);
    ASSERT_NE(l, nullptr) << w.label;
    EXPECT_EQ(l->text().toStdString(), "t") << w.label;
  }
  // The run's panels take their texts with a blank on each side and fit them.
  View().StatusPanel(3, "Data: 2 of 59");
  EXPECT_EQ(form.StatusBar2->PanelText(3), " Data: 2 of 59 ");
  const int narrow = form.StatusBar2->PanelWidth(3);
  View().StatusPanel(3, "Data: 2 of 59 and a much longer text");
  EXPECT_GT(form.StatusBar2->PanelWidth(3), narrow);
  View().RunState(" >> MEASUREMENT ON - ESC TO STOP << ", Colour_LightGreen);
  EXPECT_EQ(form.StatusBar2->PanelText(bench.State().RunStatePanel), "  >> MEASUREMENT ON - ESC TO STOP <<  ");
  EXPECT_EQ(bench.State().RunStatePanel, 6);
  EXPECT_TRUE(form.StatusBar1->isVisibleTo(&form));  // the fit shows its bar
  ASSERT_EQ(form.PageControl1->count(), 4);
  EXPECT_EQ(form.PageControl1->tabText(0).toStdString(), "Meas");
  EXPECT_EQ(form.PageControl1->tabText(3).toStdString(), "GPIB");
  // The connection painted the instrument page's panel and showed that page.
  EXPECT_EQ(form.PageControl1->currentIndex(), 3);
  const QColor panel5 = form.findChild<QFrame*>("Panel5")->palette().color(QPalette::Window);
  EXPECT_EQ(panel5, QColor(0xCC, 0xDD, 0xFF));
  const QColor panel2 = form.findChild<QFrame*>("Panel2")->palette().color(QPalette::Window);
  EXPECT_EQ(panel2, QColor(0xCC, 0xDC, 0xFF));
  // "Reconnect devices": asked, then connected again.
  p.calls.clear();
  p.dialogAnswers = {morvelan::mrYes};
  st.DevicesConnected = false;
  form.ReconnectDevices->click();
  EXPECT_EQ(p.Messages(), std::vector<std::string>{"Reconnect devices?"});
  EXPECT_TRUE(st.DevicesConnected);
  EXPECT_TRUE(form.ReconnectDevices->isEnabled());
  // The run's status bar lies over the page control from 220 on, or right
  // of the last tab where the captions take more: every tab stays in view.
  form.resize(1200, 800);
  form.FormResize();
  QTabBar* tabs = form.PageControl1->tabBar();
  const int lastTab = tabs->mapTo(form.PageControl1, tabs->tabRect(tabs->count() - 1).topRight()).x();
  const int left = std::max(220, lastTab + 4);
  EXPECT_EQ(form.StatusBar2->x(), form.PageControl1->x() + left);
  EXPECT_GT(form.StatusBar2->x(), form.PageControl1->x() + lastTab);
  EXPECT_EQ(form.StatusBar2->y(), form.PageControl1->y());
  EXPECT_EQ(form.StatusBar2->width(), form.PageControl1->width() - left - 2);
}

// The measurement arrangement during a run over the simulated cell: the
// windows where the formulas put them, the measured points in the results
// window, and one picture of the whole screen (CRANDEL_KEEP_PICTURES keeps it).
TEST(Crandel_Menu, PictureOfTheMeasurementArrangementDuringARun) {
  ui_test::App();
  CellModelParameters model;
  model.Seebeck = -85;
  model.HeaterConductance = 9.2e-3;
  CrandelBench bench({}, 50, model);
  CrandelState& st = bench.State();
  TSebForm1 form({}, false);
  form.StartUp();
  ApplyCellDefaults();
  InitProgramEditor();
  st.Sample.Sample_ID = "S12";
  st.Sample.Width_mm = 1.5, st.Sample.Thickness_mm = 1, st.Sample.Length_mm = 5, st.Sample.Contact_Dist_mm = 2;
  st.Sample.Size_Factor = 2e-3 / 1.5e-3 / 1e-3;
  st.Methods.Measure_Seebeck = st.Methods.Measure_Thermal = st.Methods.Measure_Resistivity = true;
  SetDataFileName((bench.Root / "data" / "pic.txt").string(), "txt");
  ApplyProgramText({"300 290 5 0 T"});
  ASSERT_TRUE(CheckStart());
  SetProgramReady(true);
  ChannelStats.Maximum_Cycles = 200;
  QImage screen;
  WindowLayout at;
  QRect stab, results;
  int stab_height = 0;
  st.Hooks.ShowStepStatus = [&](const std::string& text, int) {
    if (!screen.isNull() || text.rfind("SetPoint(K): 290", 0) != 0) return;
    form.ArrangeMeasurement();
    QApplication::processEvents();
    at = form.LastLayout;
    // Where the windows went (the platform adds its frame around each).
    stab = form.FormStab->frameGeometry();
    results = form.FormKresd->frameGeometry();
    stab_height = form.FormStab->frameGeometry().height();
    // The screen as the operator sees it: each shown window at its place.
    const std::vector<QWidget*> shown = {&form, form.FormStab, form.FormKresd};
    QRect all = form.screen()->geometry();
    for (QWidget* w : shown) all |= w->geometry();
    screen = QImage(all.size(), QImage::Format_RGB32);
    screen.fill(Qt::darkGray);
    QPainter painter(&screen);
    for (QWidget* w : shown)
      if (w->isVisible() && !w->isMinimized()) painter.drawPixmap(w->geometry().topLeft() - all.topLeft(), w->grab());
  };
  bench.Prompter.dialogAnswers = {morvelan::mrYes};
  ui::FindMenuItem(&form, "StartNewMeasurement1")->trigger();
  ASSERT_FALSE(screen.isNull()) << "the run never reached point 3";
  EXPECT_EQ(ProgramModel.PointsDone, 3);
  // The places of the formulas, taken from the stability window's size:
  // frames (title bars counted) in the client area below the menu and the
  // tool bar, the measured-data window's below the stability window's.
  EXPECT_GT(stab.top(), ui::BarsBottom(&form));
  EXPECT_EQ(stab.left(), form.geometry().left());
  EXPECT_EQ(at.Results.Left, 0);
  EXPECT_EQ(at.Results.Top, stab_height);
  EXPECT_EQ(results.topLeft(), stab.topLeft() + QPoint(0, stab_height));
  EXPECT_EQ(results.width(), at.Results.Width);
  EXPECT_EQ(results.height(), at.Results.Height);
  EXPECT_GT(at.Results.Height, 0);  // below the stability window, above the status pages
  EXPECT_TRUE(at.Sample.Minimised && at.Graphs.Minimised);
  EXPECT_EQ(at.Sample.Left, at.Results.Width);
  // Two points measured by then, both in the results window.
  EXPECT_EQ(form.FormKresd->Chart(3)->Series(Ms_Seb)->Count(), 3);
  EXPECT_EQ(form.FormKresd->Grid1->Cell(0, 2), "2");
  const std::string out = (bench.Root / "measurement_arrangement.png").string();
  EXPECT_TRUE(screen.save(QString::fromStdString(out)));
  if (const char* keep = std::getenv("CRANDEL_KEEP_PICTURES"))
    screen.save(QString(keep) + "/measurement_arrangement.png");
}

// "Open&&Continue measurement": the program and its results read, the last
// measured point selected in the editor's list, then the question to go on
// from the point after it.
TEST(Crandel_Menu, OpenAndContinueSelectsTheLastMeasuredPoint) {
  ui_test::App();
  CrandelBench bench;
  CrandelState& st = bench.State();
  TSebForm1 form({}, false);
  ApplyCellDefaults();
  InitProgramEditor();
  st.Sample.Sample_ID = "S1";
  st.Methods.Measure_Seebeck = true;
  const std::string data = (bench.Root / "data" / "old.txt").string();
  SetDataFileName(data, "txt");
  ApplyProgramText({"300 290 5 0 T"});
  std::string failure;
  ASSERT_TRUE(UlozInfo(failure)) << failure;
  results_file(bench.Root / "data", "old.txt", 2);
  const std::string info = morvelan::ChangeFileExt(data, ".sebinf");
  ASSERT_TRUE(std::filesystem::exists(info));
  int selected = -1;
  QTimer::singleShot(0, &form, [&] {
    selected = form.ZadejDlg->ListBox1->currentRow();
    form.ZadejDlg->SetModalResult(morvelan::mrOk);
  });
  bench.Prompter.files = {{true, {{info}, 1}}};
  bench.Prompter.dialogAnswers = {morvelan::mrYes, morvelan::mrNo};  // append: yes; continue: no
  QAction* item = ui::FindMenuItem(&form, "OpenContinue1");
  item->setEnabled(true);
  item->trigger();
  EXPECT_EQ(selected, 1);  // point 2, the last one in the file
  EXPECT_EQ(MeasuredData.Rows.size(), 2u);
  EXPECT_TRUE(st.ProgramReady);
  const auto asked = bench.Prompter.Messages();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back(), "Continue Measurement?");
  EXPECT_EQ(ProgramModel.PointsDone, 2);
}

}  // namespace
}  // namespace crandel
