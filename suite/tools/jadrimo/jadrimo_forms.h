// Jadrimo's main window TForm1 over the transport state of jadrimo.h: the
// tool panel (doping, temperature, plots, searches, exports), the chart
// mirroring the plot series, the menu and eight status panels.
#pragma once
#include <string>
#include <vector>

#include "suite/tools/jadrimo/jadrimo.h"
#include "suite/ui/chart.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace jadrimo {

class TForm1 : public ui::TForm {
  Q_OBJECT
public:
  explicit TForm1(const std::vector<std::string>& args);
  Jadrimo state;
  QWidget* Panel1;
  QPushButton *btnExit, *btnPlotN, *btnSaveZT, *btnUD, *btnPlotT, *Button1, *Button2, *btnStop;
  ui::TSpinEdit *seNe, *seTK;
  QLabel *Label1, *Label3;
  QCheckBox* cbCalc;
  QToolButton *sbtnEN, *sbtnYR;
  ui::TChart* Chart1;
  ui::TStatusBar* StatusBar1;
  bool StopFlag = false;

  void StartUp();
  void Refresh();  // state -> chart, labels, panels, status colour
  void EnableCommands(bool on);
  bool ReadDoping();
  void RecalcDoping();
  bool StepToFermiLevel(int step);
  void SearchFermiLevel(int sign);  // "EF+" / "EF-"
  void PlotTemperatureSpin();

private:
  void BuildMenus();
  void BuildPanel();
  std::vector<std::string> args_;
  bool syncing_ = false;
};

}  // namespace jadrimo
