// Pelmora's main window TFormSSE: the charts of the loop, the results and
// the time course, the view and results grids, the group list and the
// evaluation controls over the widget-free PelmoraModel.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "suite/pelmora/pelmora_model.h"
#include "suite/ui/forms.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;

namespace ui {
class TChart;
class TChartSeries;
class TSpinEdit;
class TStatusBar;
class TStringGrid;
}  // namespace ui

namespace pelmora {

class TFormSSE : public ui::TForm {
  Q_OBJECT
public:
  explicit TFormSSE(QWidget* parent = nullptr);

  PelmoraModel Model;
  std::string ProgramTitle;
  ui::TChart *Chart1, *Chart2, *Chart3;
  ui::TStringGrid *sg1, *sgVysl, *sgAddVysl, *sgAddSer;
  QListWidget* ListBoxTH;
  ui::TSpinEdit *SpinEdit1, *SpinEdit2, *SpinEdit3, *seHavex, *seLinReg;
  QCheckBox *cbMinus, *cbHavex, *cbSudaLicha, *cbLinReg, *cbLxLy;
  std::vector<QRadioButton*> rgSudaLicha, rgLinRegUDmin, rgLinRegUDmax, rgNormalization;
  QLabel *lbuVR, *lbHcoer, *lbEvenOdd, *lbLinReg, *lbLinReg1, *lbLinReg2, *lbTdelt, *lbLxLy;
  QLabel *Label1, *Label2, *Label3, *LabelNd;
  QLabel* lbDrift;  // names SpinEdit3 with the drift scale
  QPlainTextEdit *MemoMac, *MemoInfo;
  ui::TStatusBar* StatusBar1;
  QPushButton *btnPlotAdd, *btnClear, *btnApply2all, *btnExportAdd, *btnStop;
  // The number of series of Chart1 before the added curves.
  int BaseSeriesCount = 0;

  void FormCreate();
  // The command line, at the first paint.
  void FormPaint(const std::vector<std::string>& args);
  void OpenData(const std::string& path, int filterIndex);
  // Shows one chart page: 1 "Graph Data", 2 "Graph Results", 3 "Graph vs. Time".
  void ShowPage(int mode);
  void ToggleMemo(bool macro);
  // Widgets into the model's controls, and the model's state onto the widgets.
  void ReadControls();
  void ShowModel();
  void ControlChanged();
  void SelectEntry(int entry);
  void ClearMarkers();
  // A press on column c of sgVysl: the left button plots that column, the
  // right button plots against it.
  void ResultsColumnPressed(int c, Qt::MouseButton button);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::map<const TSeriesData*, ui::TChartSeries*> chartSeries_;
  void BuildControls(QGroupBox* box);
  ui::TChartSeries* MakeSeries(ui::TChart* chart, const TSeriesData& data, int pointer, int size, unsigned color,
                               bool lines, bool legend, bool rightAxis);
  void ShowSeries();
  // A series' title in the chart's legend.
  std::string LegendTitle(const TSeriesData& data) const;
  void WireMouse();
  // Zoom, undo-zoom, double click and the shared chart menu of one chart.
  void WireChartDialog(ui::TChart* chart);
  // The model's data behind series `index` of a chart (an added curve on Chart1).
  const TSeriesData* SeriesData(ui::TChart* chart, int index) const;
};

}  // namespace pelmora
