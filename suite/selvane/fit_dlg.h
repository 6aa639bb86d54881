// The structure fit window: the parameter and data grids over the fit model,
// its commands, files and status panels, and the main window's fit mode.
#pragma once
#include <QSlider>
#include <QSpinBox>
#include <QToolBar>
#include <string>
#include <vector>

#include "suite/selvane/fit_model.h"
#include "suite/selvane/selvane_view.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

namespace morvelan::selvane {

struct FitDialogStateType {
  bool FitDiscard = true;  // the choice at closing; the last one is kept
  bool FillGrids = true;
};
inline FitDialogStateType FitDialogState;

// The About text.
std::string FitAboutText();

class TFitDlg1 : public ui::TForm {
  Q_OBJECT
public:
  // The window is scaled for the screen's pixels per inch, or for
  // `pixelsPerInch` when it is above 0.
  explicit TFitDlg1(QWidget* parent = nullptr, double pixelsPerInch = 0);
  ~TFitDlg1() override;
  ui::TStringGrid *StringGrid1, *StringGrid2;
  ui::TStatusBar* StatusBar1;
  QToolBar* ToolBar1;
  QSpinBox* SpinEditFit;
  QSlider* TrackBar1;
  TSelvaneView* View = nullptr;
  // Switches the main window's commands for the fit (on) and back (off).
  std::function<void(bool on)> SetMainFitMode;

  // Opens the window for the structure on screen (modeless).
  void Proved(const std::string& caption);
  void NaplnGrid1();
  void JednaRadka(int j);
  void PrectiGrid1();
  void FillDataGrid();
  void ReadDataGrid();
  // "Calculate", "Fit 1" and "Fit".
  void Calculation();
  void Fit(int iterations);
  void Accept();
  void Discard();
  void AddData(bool distances, bool angles, bool regular);
  void Reduce();
  void SaveData();
  void LoadData();
  void SaveHessianFile();
  void About();
  void Marquardt();
  void FitStatus(int panel, const std::string& text);
  // The text as " %s " into the panel.
  void FitStatusText(int panel, const std::string& text);
  // Grid heights and the parameter grid's width from the client size; the
  // saved normal-matrix copy is cleared.
  void FormResize();
  double Scale() const { return scale_; }
  // Types `text` into column c of every selected row of the grid (tie
  // groups follow in the parameter grid).
  void EditCells(ui::TStringGrid* grid, int c, const std::string& text);

private:
  void Busy(bool on);
  void ScaleToScreen(double pixelsPerInch);
  void PlaceTopRight();
  bool placed_ = false;
  void GridEvents(ui::TStringGrid* grid);
  double scale_ = 1;
  void ShowModelStatus();
  void Finish();
  bool closing_ = false;
};

}  // namespace morvelan::selvane
