// The Qt forms of the bus layer and the timed question, headless: the bus
// monitor traces only while shown, counts slots 1..5 with " !!!" after
// errors, shows the NI error report and clears; the question form shows the
// question, counts down in its caption and takes its answer from its buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QVBoxLayout>
#include <optional>
#include <QInputDialog>
#include <QLineEdit>
#include <QWindow>
#include <QScrollBar>

#include "suite/crandel/bus/ieee_com_dlg.h"
#include "suite/crandel/control/timed_question_form.h"
#include "suite/crandel/measurement/termajz_dlg.h"
#include "suite/crandel/windows/window_stacking.h"
#include "suite/crandel/control/options_dlg.h"
#include "suite/crandel/instruments/cryomagnet.h"
#include "suite/crandel/instruments/cryomagnet_forms.h"
#include "suite/crandel/instruments/eurotherm.h"
#include "suite/crandel/instruments/eurotherm_dlg.h"
#include "suite/crandel/instruments/k8055_forms.h"
#include <algorithm>
#include "suite/common/file_io.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"

#include <fstream>
#include "suite/crandel/tests/bench.h"
#include "suite/ui/tests/qt_leak_suppressions.h"
#include "suite/ui/tests/ui_test_app.h"

namespace crandel {
namespace {

TEST(Crandel_Forms, BusMonitorTracesWhileShownAndClears) {
  ui_test::App();
  CrandelBench bench;
  TIEEEComDlg dlg;
  EXPECT_EQ(dlg.Caption(), "IEEEcom");
  dlg.show();
  QApplication::processEvents();
  EXPECT_TRUE(dlg.CheckBoxW->isChecked());
  EXPECT_TRUE(IeeeBus.TraceSend && IeeeBus.TraceRead);
  int32_t h = -1;
  ASSERT_TRUE(IeeeOpen(16, h));  // the 2001, first descriptor: slot 1
  ASSERT_EQ(h, 1);
  std::string reply;
  ASSERT_TRUE(IeeeSend(h, "*IDN?"));
  ASSERT_TRUE(IeeeRead(h, reply, 1));
  EXPECT_FALSE(IeeeRead(h, reply, 1));  // nothing pending: a time-out
  EXPECT_EQ(dlg.MemoW->Lines[0], "[716 S: 0 R: 0 A: 0] *IDN?");
  EXPECT_EQ(dlg.MemoR->Lines.Count(), 2);
  EXPECT_EQ(dlg.MemoR->Lines[1].substr(0, 20), "[716 S: 0 R: 0 A: 0]");
  EXPECT_EQ(dlg.LabelR->text().toStdString(), "[716] STATUS=106  REASON=0  ACTUAL=0");
  EXPECT_EQ(dlg.MemoErr->Lines[0], "Unable to read from device");
  const std::vector<std::string> row = {"716", "1", "1", "0", "1 !!!"};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(std::string(dlg.StringGrid1->Cells[c][1]), row[static_cast<size_t>(c)]);
  EXPECT_EQ(std::string(dlg.StringGrid1->Cells[0][0]), "ADR");
  dlg.Button1->click();
  EXPECT_EQ(std::string(dlg.StringGrid1->Cells[0][1]), "716");  // the address stays
  EXPECT_EQ(std::string(dlg.StringGrid1->Cells[4][1]), "0");
  EXPECT_EQ(dlg.MemoW->Lines.Count(), 0);
  EXPECT_EQ(dlg.MemoErr->Lines.Count(), 0);
  dlg.hide();
  QApplication::processEvents();
  EXPECT_FALSE(dlg.CheckBoxR->isChecked());
  EXPECT_FALSE(IeeeBus.TraceRead);
  ASSERT_TRUE(IeeeSend(h, "*CLS"));
  EXPECT_EQ(dlg.MemoW->Lines.Count(), 0);  // hidden: not traced
}

// The grid shows the slots opened and counted while the monitor was
// hidden, and counts transfers that are not traced; an identification
// reply wraps in its box instead of running past the right edge.
TEST(Crandel_Forms, BusMonitorShowsEverySlotItsAddressAndCounts) {
  ui_test::App();
  CrandelBench bench;
  TIEEEComDlg dlg;
  int32_t nano = -1, lake = -1;
  ASSERT_TRUE(IeeeOpen(7, nano));
  ASSERT_TRUE(IeeeOpen(13, lake));
  ASSERT_TRUE(IeeeSend(lake, "*CLS"));
  dlg.show();
  QApplication::processEvents();
  auto row = [&](int r) {
    std::vector<std::string> cells;
    for (int c = 0; c < 3; ++c) cells.push_back(dlg.StringGrid1->Cells[c][r]);
    return cells;
  };
  EXPECT_EQ(row(nano), (std::vector<std::string>{"707", "0", "0"}));
  EXPECT_EQ(row(lake), (std::vector<std::string>{"713", "1", "0"}));
  dlg.CheckBoxW->setChecked(false);
  ASSERT_TRUE(IeeeSend(nano, "*IDN?"));
  EXPECT_EQ(row(nano), (std::vector<std::string>{"707", "1", "0"}));
  std::string reply;
  ASSERT_TRUE(IeeeRead(nano, reply, 1));
  ASSERT_GT(reply.size(), 30u);
  EXPECT_EQ(row(nano), (std::vector<std::string>{"707", "1", "1"}));
  QApplication::processEvents();
  EXPECT_EQ(dlg.MemoR->horizontalScrollBar()->maximum(), 0) << dlg.MemoR->Lines[0];
  ASSERT_TRUE(IeeeClose(lake));
  EXPECT_EQ(row(2), (std::vector<std::string>{"700", "0", "0"}));
}

// The windows the main window owns (Options here) come back in front of it
// when it is activated; a prompt (modal) shown while the stay-on-top Options dialog is open stays on
// top too, so it opens above Options; without such a window, and for a
// window that is not modal, nothing changes.
TEST(Crandel_Forms, OwnedWindowsStayInFrontAndAPromptAboveOptions) {
  ui_test::App();
  CrandelBench bench;
  ui::TForm main(nullptr, "SebForm1");
  auto shown = [](QWidget& w, bool modal) {
    w.setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    w.show();
    QApplication::processEvents();
  };
  shown(main, false);
  KeepWindowsInFrontOfTheMainWindow(&main);
  auto on_top = [](QWidget& w) { return (w.windowHandle()->flags() & Qt::WindowStaysOnTopHint) != 0; };
  QInputDialog alone;
  shown(alone, true);
  EXPECT_FALSE(on_top(alone));
  alone.hide();
  TOptionsDlg options(&main);
  shown(options, false);
  // The main window activated raises the windows it owns (Options), not
  // another program window.
  QWidget other(nullptr, Qt::Window);
  shown(other, false);
  std::vector<QWidget*> raised;
  struct RaiseSpy : QObject {
    std::vector<QWidget*>* seen;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::ZOrderChange) seen->push_back(static_cast<QWidget*>(o));
      return false;
    }
  } spy;
  spy.seen = &raised;
  options.installEventFilter(&spy);
  other.installEventFilter(&spy);
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(&main, &activate);
  EXPECT_EQ(raised, std::vector<QWidget*>{&options});
  QInputDialog prompt;
  prompt.setLabelText("Temperature(K)  Ramp(K/min)");
  shown(prompt, true);
  EXPECT_TRUE(on_top(prompt));
  prompt.hide();
  QWidget tool(nullptr, Qt::Window);
  shown(tool, false);
  EXPECT_FALSE(on_top(tool));
  KeepWindowsInFrontOfTheMainWindow(nullptr);
}

// A window left open beside the main window goes below the main window's
// title, menu and button rows when it would lie over them, shorter where
// the work area asks for it but never below its least height.
TEST(Crandel_Forms, WindowsOverTheMainWindowsBarsGoBelowThem) {
  const QRect bars(0, 0, 1280, 60), area(0, 0, 1280, 1004);
  struct Case {
    QRect frame;
    int least;
    std::optional<QRect> placed;
  };
  const Case cases[] = {
      {{0, 38, 855, 797}, 300, QRect(0, 60, 855, 797)},     // Options under fluxbox: moved, as high
      {{100, 59, 400, 300}, 100, QRect(100, 60, 400, 300)},  // one pixel over the button row
      {{0, 60, 855, 797}, 300, std::nullopt},                // clear of the bars
      {{0, 38, 600, 980}, 300, QRect(0, 60, 600, 944)},     // shorter to stay on the work area
      {{0, 38, 600, 980}, 950, std::nullopt},                // no room for its least height: kept
      {{1300, 10, 200, 200}, 50, std::nullopt},              // beside the main window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame.y());
    EXPECT_EQ(FrameBelowBars(c.frame, bars, area, c.least), c.placed);
  }
  // A window shown over a main window's row of buttons (a panel, not a
  // tool bar of the window) opens below the row; one the arrangements
  // place stays where they put it.
  ui_test::App();
  CrandelBench bench;
  ui::TForm main(nullptr, "SebForm1");
  main.MenuBar()->addMenu("File");
  auto* buttons = new QWidget(&main);
  buttons->setObjectName("ToolBar1");
  buttons->setMinimumHeight(40);
  main.Layout()->insertWidget(0, buttons);
  main.Layout()->addStretch(1);
  main.setGeometry(0, 0, 800, 580);
  main.show();
  QApplication::processEvents();
  KeepWindowsInFrontOfTheMainWindow(&main);
  const int row_bottom = buttons->mapToGlobal(QPoint(0, buttons->height() - 1)).y();
  ui::TForm dialog(&main, "StabLimDlg"), arranged(&main, "FormStab");
  MarkArranged(&arranged);
  for (ui::TForm* w : {&dialog, &arranged}) {
    w->setWindowFlag(Qt::Window);
    w->resize(300, 200);
    w->move(main.geometry().topLeft() + QPoint(0, 10));
    w->show();
  }
  QApplication::processEvents();
  EXPECT_EQ(ui::ExpectedFrameGeometry(&dialog).top(), row_bottom + 1);
  EXPECT_EQ(dialog.height(), 200);
  EXPECT_EQ(arranged.pos(), main.geometry().topLeft() + QPoint(0, 10));
  KeepWindowsInFrontOfTheMainWindow(nullptr);
}

TEST(Crandel_Forms, QuestionFormCountsDownAndTakesItsButtons) {
  ui_test::App();
  CrandelBench bench;
  TOtazkaDlgForm form;
  EXPECT_EQ(form.Caption(), "Otazka");
  std::vector<std::string> captions;
  bool visible_while_asking = false;
  morvelan::SetProcessMessagesHook([&] {
    QApplication::processEvents();
    visible_while_asking = visible_while_asking || form.isVisible();
    if (captions.empty() || captions.back() != form.Caption()) captions.push_back(form.Caption());
    if (bench.Clock.Peek() >= 10000 && form.isVisible()) form.ButtonYes->click();
  });
  const bool yes = Proved("Pause Measurement?");
  morvelan::SetProcessMessagesHook(nullptr);
  EXPECT_TRUE(yes);
  EXPECT_TRUE(visible_while_asking);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.Memo1->Lines[1], "Pause Measurement?");
  ASSERT_FALSE(captions.empty());
  EXPECT_EQ(captions.front(), "      Left 60 s to answer");
  EXPECT_EQ(captions.back(), "      Left 50 s to answer");
  EXPECT_NEAR(bench.Clock.Peek(), 10000, 20);
}

TEST(Crandel_Forms, TablesDialogListsTheTablePointsInTheRange) {
  ui_test::App();
  CrandelBench bench;  // LT-BULK: the synthetic type E table
  TepVoltLoadAll();
  TTermajzDlg dlg;
  dlg.show();
  QApplication::processEvents();
  EXPECT_EQ(dlg.LabelTCP->text().toStdString(), "P(3):");
  EXPECT_EQ(dlg.LabelTCN->text().toStdString(), "N(8):");
  EXPECT_EQ(dlg.EditTCN->text().toStdString(), "2");
  EXPECT_EQ(dlg.ComboBox1->currentText().toStdString(), "Dioda0");
  dlg.Edit1->setText("290");
  dlg.Edit2->setText("300");
  dlg.Button3->click();
  std::ifstream golden(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/termajz_t_to_uv_titles.txt");
  std::string titles;
  std::getline(golden, titles);
  EXPECT_EQ(dlg.Label2->text().toStdString(), titles);
  // Table points 16.85 .. 26.85 degC lie in 290 .. 300 K.
  ASSERT_EQ(dlg.Memo1->Lines.Count(), 10);
  const double u = SyntheticThermocoupleVoltage(2, 290.15);
  EXPECT_EQ(dlg.Memo1->Lines[0], morvelan::FormatText("%6.2f %9.2f %8.2f %9.2f %8.2f %8.2f", 290.15, u,
                                                      SyntheticThermocoupleSensitivity(2, 290.15), u,
                                                      SyntheticThermocoupleSensitivity(2, 290.15), 0.0));
  // From not below To: nothing listed.
  dlg.Edit1->setText("300");
  dlg.Edit2->setText("300");
  dlg.Button3->click();
  EXPECT_EQ(dlg.Memo1->Lines.Count(), 0);
  // P and N are taken from their edits; a value that does not parse keeps the setting.
  dlg.EditTCN->setText("3");
  dlg.EditTCP->setText("x");
  dlg.Button5->click();
  EXPECT_EQ(Thermocouples.TcPoints, 3);
  EXPECT_EQ(Thermocouples.TcOrder, 2);
  ASSERT_EQ(dlg.Chart2->SeriesCount(), 2);
  // 0 .. 10 K by 0.2 K: 51 points and the window start of each.
  EXPECT_EQ(dlg.Chart2->Series(0)->Count(), 51);
  EXPECT_EQ(dlg.Chart2->Series(1)->Count(), 51);
  EXPECT_NEAR(dlg.Chart2->Series(0)->YValue(25), SyntheticThermocoupleVoltage(2, 5.0), 0.5);
}

}  // namespace
}  // namespace crandel

namespace crandel {
namespace {

TEST(Crandel_Forms, OptionsDialogChecksWhatIsTyped) {
  ui_test::App();
  CrandelBench bench;
  Settings.reset();
  ApplyCellDefaults();
  Program_State.DataDirectory += "/thermopower of skutterudite films";
  {
    TOptionsDlg dlg;
    dlg.show();
    QApplication::processEvents();
    EXPECT_EQ(dlg.Box("Critical temperature[K]")->text().toStdString(), "3.7");
    EXPECT_EQ(std::string(dlg.GridBands->Cells[1][1]), "1.00E+004");
    EXPECT_EQ(std::string(dlg.GridBands->Cells[0][2]), "1.00E+004");  // the next band's From
    EXPECT_TRUE(dlg.Group("Refrigerator")->isVisible());
    // The folders are shown whole: moving the caret from the start to the
    // end does not scroll the text.
    for (const char* key : {"Data_directory", "Parameters_directory"}) {
      QLineEdit* e = dlg.Box(key);
      SCOPED_TRACE(e->text().toStdString());
      ASSERT_GT(e->text().size(), 20);
      // The box scrolls its text when it paints.
      auto caret = [e] {
        e->repaint();
        return e->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
      };
      e->home(false);
      const int start = caret();
      e->end(false);
      EXPECT_NEAR(caret() - start, e->fontMetrics().horizontalAdvance(e->text()), 1);  // 1: rounded positions
    }
    EXPECT_EQ(dlg.Check("Save_all_measuread_values")->text().toStdString(), "Save all measured values (file.mertep)");
    EXPECT_EQ(dlg.Check("Save_diffusivity")->text().toStdString(), "Save diffusivity (Diffusivity_Data/file.diffus*)");
    dlg.Box("Critical temperature[K]")->setText("2");
    dlg.Box("Minimum_time_between[sec]")->setText("0");
    dlg.Box("Critical_Magnetic_Field[T]")->setText("-0.5");
    dlg.Box("Minimal_Gradient[K]")->setText("x");
    dlg.GridBands->Cells[2][3] = std::string("9");
    dlg.GridBands->Cells[1][2] = std::string("2e5");
    dlg.ButtonApply->click();
    EXPECT_EQ(Settings.Critical_Temperature, 3.7);
    EXPECT_EQ(Settings.Minimum_time_between, 0);
    EXPECT_EQ(Settings.Critical_Magnetic_Field, 0.5);
    EXPECT_EQ(Settings.Minimal_Gradient, 0.1);
    EXPECT_EQ(Settings.ResBands[3].Range, 3);
    EXPECT_EQ(Settings.ResBands[2].UpperOhm, 2e5);
    EXPECT_EQ(std::string(dlg.GridBands->Cells[0][3]), "2e5");
    EXPECT_EQ(bench.View.Texts("LabelCoolMag").back(), " Refrigerator Max.Mag.Field[T]: 0.50");
    // "Calibrate LakeShore sensors" shows or hides the tool button "Calib".
    for (bool on : {true, false}) {
      dlg.Check("Calibrate LakeShore sensors")->setChecked(on);
      dlg.ButtonApply->click();
      EXPECT_EQ(bench.View.Texts("ToolBtnCalibVisible").back(), on ? "1" : "0");
    }
    // Open and Save As start in the Ini folder with the ini filter.
    bench.Prompter.files.push_back({false, {}});
    bench.Prompter.files.push_back({false, {}});
    dlg.ButtonOpen->click();
    dlg.ButtonSaveAs->click();
    ASSERT_EQ(bench.Prompter.calls.size(), 2u);
    for (const auto& call : bench.Prompter.calls) {
      EXPECT_EQ(call.request.initialDir, morvelan::MorvIni.MorvIniDir);
      EXPECT_EQ(call.request.filter, "INI file (*.ini)|*.ini");
      EXPECT_EQ(call.request.defaultExt, "ini");
    }
    EXPECT_EQ(bench.Prompter.calls[0].kind, "Open");
    EXPECT_EQ(bench.Prompter.calls[1].kind, "Save");
    // "Save" asks first; Yes writes the file.
    bench.Prompter.dialogAnswers.push_back(morvelan::mrYes);
    dlg.ButtonSave->click();
    EXPECT_EQ(bench.Prompter.calls.back().text, "Save Ini File: " + Settings.OptionsFile);
    EXPECT_TRUE(morvelan::FileExists(Settings.OptionsFile));
    EXPECT_EQ(dlg.Caption(), "Options - " + Settings.OptionsFile);
  }
  Settings.reset();
}

TEST(Crandel_Forms, OptionsDialogOfHtBulkHidesRefrigeratorAndMagnet) {
  ui_test::App();
  CrandelBench bench({"-MeasCell_HTSebBulk"});
  Settings.reset();
  ApplyCellDefaults();
  TOptionsDlg dlg;
  dlg.show();
  QApplication::processEvents();
  EXPECT_FALSE(dlg.Group("Refrigerator")->isVisible());
  EXPECT_FALSE(dlg.Group("CryoMagnet")->isVisible());
  EXPECT_FALSE(dlg.Check("deltaV_measured_by_NanoVoltMeter")->isVisible());
  EXPECT_FALSE(dlg.Check("Diffusivity_First_Enabled")->isEnabled());
  EXPECT_FALSE(dlg.Check("Diffusivity_First_Enabled")->isChecked());
  EXPECT_EQ(dlg.Box("Measurement_temperature_Maximum[K]")->text().toStdString(), "1000");
  // The 2001's burst time: 142 ms a reading at NPLC 2, 35 ms at NPLC 1.
  dlg.Box("Diffusivity_Fast_NPLC")->setText("2");
  dlg.Box("Diffusivity_Fast_NTRIG")->setText("100");
  EXPECT_EQ(dlg.LabelFastDuration->text().toStdString(), "14.2s");
  dlg.Box("Diffusivity_First_NPLC")->setText("1");
  dlg.Box("Diffusivity_First_NTRIG")->setText("40");
  EXPECT_EQ(dlg.LabelFirstDuration->text().toStdString(), "1.4s");
  dlg.Box("Diffusivity_Fast_NPLC")->setText("11");
  EXPECT_EQ(dlg.LabelFastDuration->text().toStdString(), "xxx");
  EXPECT_TRUE(bench.View.Texts("LabelCoolMag").empty());
  Settings.reset();
}

}  // namespace
}  // namespace crandel

namespace crandel {
namespace {

TEST(Crandel_Forms, MagnetDialogRatesAndBoardTimer) {
  ui_test::App();
  CrandelBench bench({"-magnet"});
  {
    TMagnetDlg magnet;
    magnet.show();  // connects the supply
    QApplication::processEvents();
    EXPECT_GT(CryoMagnet.CS4.Handle, 0);
    ASSERT_GE(magnet.MemoR->Lines.Count(), 2);
    EXPECT_EQ(magnet.MemoR->Lines[1], morvelan::FormatText("704: %d", CryoMagnet.CS4.Handle));
    auto* cs4 = dynamic_cast<SimulatedCS4*>(bench.Sim->At(4));
    magnet.EditRateFast->setText("-0.05");
    magnet.Button5->click();
    EXPECT_EQ(magnet.EditRateFast->text().toStdString(), "0.01224");
    EXPECT_NE(std::find(cs4->Transcript.begin(), cs4->Transcript.end(), "RATE 3 0.2000"), cs4->Transcript.end());
    EXPECT_EQ(magnet.lbRates1->text().toStdString(), "[0]0.00306 [1]0.00612 T/s");
    EXPECT_EQ(magnet.lbRates2->text().toStdString(), "[2]0.00918 [3]0.01224 T/s");
    EXPECT_TRUE(magnet.Button5->isEnabled());
  }
  TFormK8055 board;
  board.show();
  QApplication::processEvents();
  board.SpeedButton1->setChecked(true);  // Timer1 runs
  morvelan::WaitMs(1000);
  EXPECT_TRUE(board.Edit1->text().isEmpty());  // a busy wait lets no timer fire
  morvelan::SetProcessMessagesHook([] { QApplication::processEvents(); });
  morvelan::WaitMsProcess(1000);
  morvelan::SetProcessMessagesHook(nullptr);
  EXPECT_FALSE(board.Edit1->text().isEmpty());
  EXPECT_GE(board.Edit1->text().toInt(), 10);
  EXPECT_EQ(board.AnalogLabels[2]->text().toStdString(), " 40");
  // A box ticked by hand writes the eight boxes; the board's own refresh writes nothing.
  bench.Sim->Board->Calls.clear();
  board.Outputs[3]->setChecked(true);
  EXPECT_EQ(bench.Sim->Board->Calls, std::vector<std::string>{"WriteAllDigital 4"});
  board.Refresh();
  EXPECT_EQ(bench.Sim->Board->Calls.size(), 1u);
  board.SpeedButton1->setChecked(false);
  // A picture to look at.
  const std::string shot = (std::filesystem::temp_directory_path() / "crandel_k8055_form.png").string();
  EXPECT_TRUE(board.grab().save(QString::fromStdString(shot)));
}

}  // namespace
}  // namespace crandel

namespace crandel {
namespace {

TEST(Crandel_Forms, EurothermDialogTracesWhileVisible) {
  ui_test::App();
  CrandelBench bench({"-MeasCell_HTSebBulk", "-regetherm"});
  EuroPort().SetComPort(Eurotherm_Port);
  ASSERT_TRUE(EuroPort().Connect());
  auto* sim = dynamic_cast<SimulatedModbusController*>(SerialPorts.Simulated[Eurotherm_Port]);
  ASSERT_NE(sim, nullptr);
  sim->Cell = nullptr;
  sim->SetRegister(1, 300);
  TEthermDlg dlg;
  EXPECT_EQ(dlg.Caption(), "Eurotherm");
  int i = 0;
  double f = 0;
  std::string reply;
  EuroReadRegister(1, i, f, reply);  // hidden: no trace
  EXPECT_TRUE(Eurotherm.MemoCommW.empty());
  dlg.show();
  QApplication::processEvents();
  dlg.MemoW->Lines.SetText("1");
  dlg.MemoW->moveCursor(QTextCursor::Start);
  dlg.btnMemo->click();
  EXPECT_EQ(dlg.lbETP_Process_Variable->text().toStdString(), "PV:300");
  EXPECT_EQ(dlg.MemoCommW->Lines[0], "R:[8] 3 3 0 1 0 1 212 40  [1 1]");
  EXPECT_EQ(dlg.MemoCommR->Lines[0].substr(0, 15), "[7] 3 3 2 1 44 ");
  EXPECT_TRUE(dlg.MemoCommR->Lines[0].find("[0 2 300 0.000]") != std::string::npos);
  dlg.Edit1->setText("1");
  dlg.Edit2->setText("2");
  dlg.Edit3->setText("300");
  dlg.Button1->click();
  EXPECT_EQ(dlg.ScanMatches, std::vector<std::string>{"1\t300"});
  EXPECT_TRUE(dlg.Button1->isEnabled());
  dlg.hide();
  QApplication::processEvents();
  EXPECT_FALSE(Eurotherm.DialogVisible);
  // Once the connection has identified the model, caption and group name it.
  EXPECT_EQ(dlg.GroupEuro->title().toStdString(), "");
  Eurotherm.EuroModel = 2;
  dlg.show();
  QApplication::processEvents();
  EXPECT_EQ(dlg.Caption(), "Eurotherm 2404");
  EXPECT_EQ(dlg.GroupEuro->title().toStdString(), " Eurotherm 2404 ");
  dlg.hide();
  QApplication::processEvents();
}

}  // namespace
}  // namespace crandel

namespace crandel {
namespace {

// The board form's counter, debounce and " Test Digital" controls reach the
// simulated board through the driver.
TEST(Crandel_Forms, BoardCountersDebounceAndTestDigital) {
  ui_test::App();
  CrandelBench bench;
  SimulatedBoard& sim = *bench.Sim->Board;
  TFormK8055 board;
  board.show();
  QApplication::processEvents();
  EXPECT_TRUE(board.Debounce[1][1]->isChecked());  // "2ms" at start
  EXPECT_TRUE(board.Debounce[2][1]->isChecked());
  sim.Calls.clear();
  board.Debounce[1][3]->click();
  board.Debounce[2][0]->click();
  EXPECT_EQ(sim.Calls, (std::vector<std::string>{"SetCounterDebounceTime 1 1000", "SetCounterDebounceTime 2 0"}));
  EXPECT_EQ(sim.Debounce[1], 1000);
  EXPECT_EQ(sim.Debounce[2], 0);
  EXPECT_TRUE(board.Debounce[1][3]->isChecked());

  // The counters count tenths of seconds; "Reset" restarts one of them only.
  morvelan::WaitMs(600);
  sim.Calls.clear();
  board.Button1->click();  // counter 2
  EXPECT_EQ(sim.Calls, std::vector<std::string>{"ResetCounter 2"});
  K8055Timer1Read();
  EXPECT_GE(std::stoi(K8055.Counters[1]), 5);
  EXPECT_LE(std::stoi(K8055.Counters[2]), 1);
  board.Button2->click();
  EXPECT_EQ(sim.Calls.back(), "ResetCounter 1");

  // SpinEdit1 "Set" writes the byte at once and the output boxes follow it.
  board.SpinEdit1->SetText("12");
  sim.Calls.clear();
  board.Button9->click();
  EXPECT_EQ(sim.Calls, std::vector<std::string>{"WriteAllDigital 12"});
  EXPECT_EQ(sim.Outputs, 12);
  EXPECT_TRUE(board.Outputs[3]->isChecked());
  EXPECT_TRUE(board.Outputs[4]->isChecked());
  EXPECT_FALSE(board.Outputs[1]->isChecked());
  // SpinEdit2 sets and clears one output; "Read" shows an input in Label1.
  board.SpinEdit2->SetText("8");
  board.Button10->click();
  EXPECT_EQ(sim.Outputs, 12 | 128);
  EXPECT_TRUE(board.Outputs[8]->isChecked());
  board.SpinEdit2->SetText("3");
  board.Button11->click();
  EXPECT_EQ(sim.Outputs, 8 | 128);
  EXPECT_FALSE(board.Outputs[3]->isChecked());
  sim.WaterFault = true;  // input 1 on
  board.SpinEdit2->SetText("1");
  board.Button12->click();
  EXPECT_EQ(board.Label1->text().toStdString(), "1");
  board.SpinEdit2->SetText("2");
  board.Button12->click();
  EXPECT_EQ(board.Label1->text().toStdString(), "0");
  // SpinEdit1 "Read" shows all inputs as one number.
  board.Button13->click();
  EXPECT_EQ(board.SpinEdit1->Value(), 1);
  // A typed byte survives the timer's refreshes until "Set".
  board.SpinEdit1->SetText("200");
  board.Refresh();
  EXPECT_EQ(board.SpinEdit1->Value(), 200);
}

}  // namespace
}  // namespace crandel
