// The peak-fit dialog "Fit": tool bar, parameter grid, fit chart, status
// bar and menus over the fit workspace (Tarvello.FitWork); the set-up, the
// edits, the result files and the non-interactive run are the library's
// (fitdialog.h, fitresults.h), which reach the dialog through FitWork.Hooks.
#pragma once
#include <string>

#include "suite/tarvello/fitresults.h"
#include "suite/ui/chart.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

class QComboBox;
class QLabel;
class QMenuBar;
class QSlider;
class QToolBar;

namespace morvelan::tarvello::forms {

class TFitDlg1 : public ui::TForm {
  Q_OBJECT
public:
  explicit TFitDlg1(QWidget* parent = nullptr);
  ~TFitDlg1() override;

  QMenuBar* MainMenu1;
  QToolBar* ToolBar1;
  ui::TSpinEdit* SpinEditFit;
  ui::TSpinEdit* SpinEditBg;
  QComboBox* ComboBoxFce;
  QSlider* TrackBar1;
  QLabel* lbAlf2;
  ui::TStringGrid* StringGrid1;
  ui::TChart* DBChartFit;
  ui::TStatusBar* StatusBar1;

  // Interactive fit of a diffractogram slot: set-up, Calc and the dialog
  // shown modally; false (messages pending) when no fit can be set up.
  bool Proved(int slot);
  bool ProvedInic(int slot);
  // The non-interactive fit of the fit-all commands, and the dialog as that
  // run uses it (shown modally, "Exit Macro" or the modal result Abort ends
  // the run).
  bool ProvedMacro(int slot, int iterations);
  FitDialogPort Port();
  void NaplnGrid();
  void IniGrid();
  void PrectiGrid();
  void JednaRadka(int row, int kind, int k);
  void CtiJednuRadku(int row, int kind, int k);
  void MemoVypis();
  void ZvyrazPik(int row);
  void PoEditBg();
  void InicBgSpinEdit();
  void TiskFit();
  // The fit chart from FitWork: observed points, bars, calculated curve,
  // background, the marked peak and the fine curves.
  void Redraw();
  // The seven status panels from FitWork.Status.
  void ShowStatus();
  void ShowAlf2();
  // Menu commands by their captions' actions.
  void AddPeakDialog();
  void RemovePeakDialog();
  void BackgroundOrderDialog();
  void AddPeakAtMouse();
  void SetFineCurves(bool on);
  bool FineOn() const;

private:
  void BuildMenus();
  void BindHooks();
  void AfterCommand();
  bool filling_ = false;
  double mouseX_ = 0, mouseY_ = 0;
  int fineSeries_ = 0;  // fine curves drawn (series from 5)
};

TFitDlg1& FitDlg1();
void DestroyFitDlg1();

}  // namespace morvelan::tarvello::forms
