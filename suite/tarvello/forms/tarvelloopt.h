// Tarvello's options dialog "Options" (pages Graph, Misc and Fit All): the
// settings shown (Nastav) and applied in their order (Precti), "Apply", the
// three save buttons, the palette squares, and the fit-all mode in which
// only the Fit All page can be used.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QHBoxLayout;

namespace morvelan::tarvello::forms {

class TOptionDlg1 : public ui::TForm {
  Q_OBJECT
public:
  explicit TOptionDlg1(QWidget* parent = nullptr);
  ~TOptionDlg1() override;
  // Nastav, modal display, Precti on OK; the modal result.
  int Proved();
  // The same in fit-all mode: the save and apply buttons hidden, only the
  // Fit All page; everything restored when the dialog closes.
  int ProvedFitAll();
  void Nastav();
  void Precti();
  // Both palettes as rows of coloured squares.
  void ShowPaletteCharts();

  QTabWidget* PageControl1;
  // Graph page.
  QCheckBox *CBThetaFixed, *CBIntensityFixed, *CBLimitPeakJump, *CBVerticalScroll, *CBMouseRead, *CBDepthAxis,
      *CBHighlight, *CBLegendColor, *CBNormRef, *CBCountsPerSec, *CBFocusLinked, *CBGrid2Theta, *CBGridAbs,
      *CBGridRel;
  std::array<QRadioButton*, 5> RBXAxis;
  QButtonGroup* RGXAxis;
  QLineEdit* EditLambda;
  ui::TSpinEdit *SpinLabelX, *SpinLabelY;
  std::array<QRadioButton*, 3> RBLegend;
  QButtonGroup* RGLegend;
  // Misc page.
  QCheckBox *CBCrossHair, *CBKalpha2, *CBKbeta, *CBWLalpha, *CBLambda;
  QLineEdit* EditImpurity;
  std::array<QLabel*, 4> LabelWaves;  // K-alpha1, K-alpha2, K-beta, W L-alpha
  QCheckBox *CBShowLoadErrors, *CBObsCalcShift, *CBObsCalcSqrt, *CBRemoveK;
  ui::TSpinEdit* SpinPrinterRes;
  std::array<QRadioButton*, 4> RBRanges;
  QButtonGroup* RGRanges;
  QPushButton* GraphColorBtn;
  QLabel* ColorSwatch;
  QWidget *PaletteXrd, *PalettePnt;
  ui::TSpinEdit *SpinShift, *SpinBarWidth;
  // Fit All page.
  QCheckBox *CBPause, *CBFixAsym, *CBFixEta, *CBFixIntRatio, *CBIndFWHM, *CBIndEta, *CBToRef, *CBFineCalc, *CBInitFWHM;
  QLineEdit *EditAsym, *EditEta, *EditAlpha2, *EditInitFWHM;
  ui::TSpinEdit* SpinBackground;
  // Buttons.
  QPushButton *OKBtn, *CancelBtn, *ApplyBtn, *SaveGlobalBtn, *SaveLocalBtn, *SaveLocalDiffBtn;

  uint32_t ChosenChartColor() const { return chartColor_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildGraphPage(QWidget* page);
  void BuildMiscPage(QWidget* page);
  void BuildFitAllPage(QWidget* page);
  void FillPaletteRow(QWidget* row, std::vector<uint32_t>& palette, const char* prefix);
  void SetSwatch(uint32_t color);
  bool fitAllMode_ = false;
  int xUnitShown_ = 0;
  uint32_t chartColor_ = 0xFFFFFF;
};

// The dialog created at start (nullptr before).
TOptionDlg1* OptionDlg1();
TOptionDlg1& CreateOptionDlg1();
void DestroyOptionDlg1();

}  // namespace morvelan::tarvello::forms
