// The fit window TFitDlg1 ("Fit") over the diffusivity fit (diffus_fit.h):
// the parameter grid with its editable value, code and multiplier columns,
// the iteration buttons, the Marquardt factor on a logarithmic track bar,
// the fit range and six status panels.
#pragma once

#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <functional>
#include <string>

#include "suite/crandel/measurement/diffus_fit.h"
#include "suite/ui/chart.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

namespace crandel {

class TFitDlg1 : public ui::TForm {
  Q_OBJECT
 public:
  explicit TFitDlg1(QWidget* parent = nullptr, DiffusFit* fit = &FitData);
  // The evaluation's entry: caption, the run, and the window shown on request.
  void ProvedFit(const std::string& title, int multiplier, bool show, double tauLimit = 4.0);
  void NulaApafit() { fit_->NulaApafit(); }
  void IniGrid();
  void NaplnGrid();
  void JednaRadka(int row, int p);
  bool CtiJednuRadku(int row, int p);
  bool PrectiGrid();
  void ShowFitState();  // panels 0-3 and the range controls
  void ToolButtonFit1Click() { iterate(1); }
  void ToolButtonFitClick() { iterate(SpinEditFit->value()); }
  void miCalcCalc1Click() { Calculation(); }
  void Calculation();
  // The "Marquardt" answer: empty counts as 0.
  void MarquardtText(const std::string& text);
  void miMarqEdit1Click();
  void TrackBar1Change(int position);
  void ApplyFitRange();
  void miFixedfitrange1Click();
  void miPlot1Click();
  void miCheckOutofrange1Click();
  void miHardCopy1Click();  // the chart to a printer chosen in the print dialog
  void miAbout1Click();
  // The chart from the fit: data, calc, the tau construction and the
  // logarithmic distances from the asymptote (series 0-4); the points out of
  // the fit range in red in series 5 (data) and 6 (distance).
  void DrawFit();
  void StringGrid1SetEditText(int c, int r);
  std::string PanelText(int i) const { return StatusBar1->PanelText(i); }

  DiffusFit* fit_;
  ui::TStringGrid* StringGrid1;
  ui::TChart* DBChartFit;
  QToolButton *ToolButtonFit1, *ToolButtonFit, *ToolButtonExit;
  QSpinBox *SpinEditFit, *SpinEdit1, *SpinEdit2, *SpinEdit3;
  QSlider* TrackBar1;
  QLabel* lbNfit;
  ui::TStatusBar* StatusBar1;
  bool FixedFitRange = false, CheckOutOfRange = true, Plot = false;
  std::function<void()> OnFitClosed;  // the evaluation dialog's "Show Fit" caption back

 private:
  void iterate(int n);
  void build_chart();
  void panel(int i, const std::string& text);
  void show_messages();  // pending messages in panel 5, then cleared
  bool updating_ = false;
};

}  // namespace crandel

namespace crandel {
class TSeebeckDlg;
// The evaluation dialog's diffusivity buttons: "Show Fit"/"Hide Fit", "Fit
// Stab" (Tabs), "Open" and "Save As" of ".diffus" files.
void InstallDiffusivityHooks(TSeebeckDlg& dlg, TFitDlg1& fit);
// "Open": the chosen file read, evaluated with at least 20 points and a memo
// line written; the fit window shown. False when nothing was read.
bool OpenDiffusFile(TSeebeckDlg& dlg, TFitDlg1& fit, const std::string& path);
}  // namespace crandel
