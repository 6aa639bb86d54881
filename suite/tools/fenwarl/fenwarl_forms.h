// Fenwarl's main window TForm1 over the band state of fenwarl.h: the tool
// panel with the energy window and the output and graph switches, the band
// chart, the m* memos, the band-crossing panel with the derivative chart,
// the menu and eight status panels; the command line at the first paint.
#pragma once
#include <string>
#include <vector>

#include "suite/tools/fenwarl/fenwarl.h"
#include "suite/ui/chart.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace fenwarl {

class TForm1 : public ui::TForm {
  Q_OBJECT
public:
  explicit TForm1(const std::vector<std::string>& args);
  ~TForm1() override;
  Fenwarl state;
  QWidget *Panel1, *PanelBandCross;
  QPushButton *btnExit, *btnRead, *btnClearLastMstar, *btnBandCrosShow;
  QLineEdit *EditEmin, *EditEmax, *EditEfShift;
  QCheckBox *cbMemo2, *cbDebug, *cbDebugParab, *cbPoints, *cbSerMstar, *cbSerParab, *cbSerKpoints, *cbSerFermiZero;
  ui::TSpinEdit* seMstarNk;
  ui::TChart* Chart1;
  ui::TChart* Chart2;
  ui::TMemo *Memo1, *Memo2, *Memo3, *Memo4;
  QPushButton *btnBandCross, *btnBandCrossAccept, *btnBandCrossDiscard, *btnCheckLGL, *btnSort, *btnSaveBands,
      *btnDeriv, *btnZoomkp;
  ui::TSpinEdit *seBandSort, *BandCrossSpinEdit1, *seDebugCross;
  QLineEdit* BandCrossEdit1;
  QCheckBox *cbDerivation, *cbBandCrossAve, *cbBZcross;
  QListWidget *ListBox1, *ListBox2;
  ui::TStatusBar* StatusBar1;
  bool ClosedByCommandLine = false;

  void StartUp();           // the first paint's work
  void Read();              // READ
  void ReadFile(bool energySettings);
  void ToggleBandCross();
  void EnableMainControls(bool on);
  void EnableFileControls(bool on);
  void Refresh();           // state -> charts, memos, panels
  void CopyGraph();
  void ShowEnergyWindow();

private:
  void BuildMenus();
  void BuildPanels();
  void SyncChart1();
  void SyncChart2();
  void ReadCrossControls();
  void LegendClicked();
  std::vector<std::string> args_;
  int mstarSeries_ = -1, parabolaSeries_ = -1, kpointSeries_ = -1, fermiSeries_ = -1;
};

}  // namespace fenwarl
