// The "Fermi surface" window TFermiDlg: planar cuts through the Fermi
// surface from the energy grid of the last DOS run (electron side black,
// hole side red, one plane shown at a time) and the Fermi level drawn across
// the band chart.
#pragma once
#include "suite/ui/chart.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"
#include "suite/zephrane/fermi_cuts.h"

class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace zephrane {

// FermiLevel, EpsE and EpsH of the program (0, 0.2 and 0.2 at start).
struct FermiStateType {
  double FermiLevel = 0, EpsE = 0.2, EpsH = 0.2;
  void reset() { *this = FermiStateType(); }
};
inline FermiStateType FermiState;

class TFermiDlg : public ui::TForm {
  Q_OBJECT
public:
  explicit TFermiDlg(QWidget* parent = nullptr);

  QDoubleSpinBox *seFerLevFloat, *seFerEpsEfloat, *seFerEpsHfloat;
  ui::TSpinEdit *sekfx, *sekfy, *sekfz, *SpinEdit1;
  QLabel *lbndos, *lbnban, *LabelEpsE, *LabelEpsH;
  QPushButton *Button1, *CancelBtn;
  ui::TChart* Chart4;

  void FormCreate();
  // Empties the cuts and fills them again from the last DOS run (nothing
  // unless both a DOS and a band run were made); shows the Fermi line.
  void Recompute();
  void SpinEdit1Change();
  // The hole series follow the visibility of the electron series.
  void Chart4ClickLegend(int row);
  // Shows the plane of one electron series (0 XY, 1 YZ, 2 ZX) and its holes.
  void ShowPlane(int plane);
  void RefreshCounters();
  void SetPlaneMaximum(int n);
  // Series: 0..2 electron cuts, 3..5 hole cuts, 6..8 the frame.
  ui::TChartSeries* ElectronSeries(int plane) const { return Chart4->Series(plane); }
  ui::TChartSeries* HoleSeries(int plane) const { return Chart4->Series(3 + plane); }

private:
  bool creating_ = false;
};

TFermiDlg& FermiDlg();
bool FermiDlgExists();

}  // namespace zephrane
