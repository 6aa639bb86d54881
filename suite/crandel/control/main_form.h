// The main window of Crandel (TSebForm1): its creation fixes the cell from
// the command line and writes the cell's defaults, its first paint connects
// and initialises the instruments, applies the switches and reads the
// settings; it carries the status labels, the main menu and tool bar, the
// start-up log, and the rules of closing. It owns the reading, graphs and
// dialog windows and installs the Qt view that draws the logic's calls.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <memory>
#include <string>
#include <vector>

#include "suite/crandel/bus/simulators.h"
#include "suite/crandel/windows/qt_view.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

namespace crandel {

class TFormStab;
class TFormGrafy;
class TFormKresd;
class TFormSamp;
class TStabLimDlg;
class TOptionsDlg;
class TZadejDlg;

// The view of the running program: the windows' drawing plus the main
// window's start-up log and progress.
class MainWindowView : public QtCrandelView {
 public:
  QPlainTextEdit* Memo = nullptr;
  std::string ProgressCaption;
  int ProgressSteps = 0, ProgressDone = 0;
  void LogStartup(const std::string& line) override;
  void Caption(const std::string& text) override;
  void ProgressStart(const std::string& caption, int steps) override;
  void ProgressStep(const std::string& text) override;
  void ProgressClose() override;
  void EnableMainMenus(bool on) override;
  void SetIdleControls(bool idle) override;
  void ShowMenusForMode(bool full, bool editing) override;
  void RunState(const std::string& text, Colour c) override;
  void StatusPanel(int panel, const std::string& text) override;
  void Panel5(Colour c) override;
  void SetDisplaysOff(bool off) override;
  void Write(const std::string& item, const std::string& text, Colour colour) override;
  void ShowInstrumentPage() override;
  void ReconnectVisible(bool visible) override;
  void MagnetCommandsEnabled(bool on) override;
  void StatusBar1Panel(int panel, const std::string& text) override;
  void ReadMenuState(bool startEnabled, bool stopEnabled) override;
  void ReadButtonEnabled(bool on) override;
  void ToolBtnCalibVisible(bool on) override;
  void ToolBtnESC(const std::string& caption, const std::string& hint, bool enabled) override;
  QWidget* Main = nullptr;
};

// Reads a program-and-info file; the program is ready when it passes the start checks.
void OpenProgramInfo(const std::string& path);
// "Open Data" (clear) and "Open&&Add Data" (keep): a results file chosen
// among the program's results files, by temperature or by field, is read
// into the measured-data table. Nothing while a run is on.
void OpenDataFile(bool clear);
// "Manual": Crandel.pdf of the Ini folder in the program associated with pdf.
void OpenManual();

// Where a window goes in one of the three arrangements. A width or height of
// -1 keeps the window's own size.
struct WindowPlace {
  int Left = 0, Top = 0, Width = -1, Height = -1;
  bool Minimised = false;
};
struct WindowLayout {
  WindowPlace Sample, Stab, Results, Graphs, Evaluation;
};
enum class Arrangement { Measurement, ReadingGraphs, SampleData };
// stabWidth: the stability window's width; height: the main window's client
// height left below its bars (less 8); dialogsMinimised: the evaluation
// dialog is minimised in the measurement arrangement (LT-SSE, general runs).
WindowLayout ComputeLayout(Arrangement kind, int stabWidth, int stabHeight, int clientWidth, int height,
                           int heaterDialogHeight, bool dialogsMinimised);

class TSebForm1 : public ui::TForm {
  Q_OBJECT
 public:
  // The program's arguments; `startSimulators`: the simulated instruments
  // are made here (the program; tests bring their own bench).
  TSebForm1(const std::vector<std::string>& arguments, bool startSimulators, QWidget* parent = nullptr);
  ~TSebForm1() override;

  // The first paint's start-up work (also run by tests without painting).
  void StartUp();
  void ApplySwitches();
  bool Switch(const std::string& name) const;
  void LogStartup(const std::string& text);
  void EnableMainMenus(bool on);
  void ArrangeMeasurement();
  void ArrangeReadingGraphs();
  void ArrangeSampleData();
  void Arrange(Arrangement kind);
  // The main window's client area between its bars and its status bar and
  // pages, on the screen: where the windows it opens may lie.
  QRect DeskArea() const;
  // Puts a window at the right of that area, below the bars (lowered to
  // fit above the pages where it can).
  void PlaceInDesk(QWidget* w);
  // The bus monitor, placed there when it is first shown.
  void ShowBusMonitor();
  WindowLayout LastLayout;  // the places of the last arrangement (also of windows not built here)
  Arrangement LastArrangement = Arrangement::Measurement;
  QSize ArrangedStabSize;  // the stability window's size the last arrangement placed the others by
  int ArrangeGeneration = 0;      // arrangements made, the last one's number
  int ArrangeRepeats = 0;         // times the last arrangement ran again for the frames the manager drew
  bool RepeatingArrange = false;  // set while an arrangement runs again
  bool ReadLastMeasurementInfo(std::string& infoFile, int& number);
  void CloseQuery(bool& canClose);
  // Tools / "Size factor correction": corrected dimensions, results recomputed.
  void miSizefactorCorrection1Click();
  // Tools / "Diode Calibration": the editor prepared for a calibration, then
  // the program run with the calibration flag on.
  void DiodeCalibrationClick();
  void OpenProgramInfoClick();
  // The hidden "Open&&Continue measurement": a program and its results
  // read, the editor shown, the run continued after the last measured point.
  void OpenContinueClick();
  // The creation's controls for the cell and its instruments: cooling,
  // instrument labels, device menu items, tool buttons and initialisation
  // items of the instruments in use, the HT-BULK labels, the LT-SSE
  // commands, the manual.
  void ApplyCellControls();
  // The third phase's switches ended by "-program" or a ".sebinf" argument.
  bool Phase3Ended = false;

  std::vector<std::string> Arguments;
  MainWindowView ViewQt;
  TFormStab* FormStab = nullptr;
  TFormGrafy* FormGrafy = nullptr;
  TFormKresd* FormKresd = nullptr;
  TFormSamp* FormSamp = nullptr;
  TStabLimDlg* StabLimDlg = nullptr;
  TOptionsDlg* OptionsDlg = nullptr;
  TZadejDlg* ZadejDlg = nullptr;
  std::vector<ui::TForm*> Dialogs;  // the instruments' dialogs, by component name
  QPushButton* ToolBtnESC = nullptr;
  QWidget* ToolBar1 = nullptr;
  QTabWidget* PageControl1 = nullptr;  // the status area's four pages
  QWidget* StatusBar1 = nullptr;       // the diffusivity fit's panels (hidden)
  ui::TStatusBar* StatusBar2 = nullptr;  // the run's panels and the run state
  QPushButton* ReconnectDevices = nullptr;
  void FormResize();
  void ReconnectDevicesClick();
  void paint_panel(const std::string& name, Colour colour);
  QPlainTextEdit* Memo1 = nullptr;
  std::vector<std::string> MenuNames;  // every menu item, for the menu test
  bool ClosedAtStart = false;  // "-jenrestart" without a last measurement

 private:
  ui::TForm* dialog(const std::string& name) const;
  void build_menus();
  void build_labels();
  std::unique_ptr<SimulatorSet> simulators_;
  double log_start_ = -1;
};

}  // namespace crandel
