// The Qt view of Crandel: draws the view calls of the logic in the reading
// and graphs windows (and, through the named-label fallback, in any window
// registered with it: a label found by its component name takes the text
// and colour of every other call).
#pragma once

#include <QWidget>
#include <vector>

#include "suite/crandel/control/crandel_view.h"

namespace crandel {

class TFormStab;
class TFormGrafy;
class TFormKresd;
class TFormSamp;
class TSeebeckDlg;
class TOdporDlg;

class QtCrandelView : public CrandelView {
 public:
  TFormStab* Stab = nullptr;
  TFormGrafy* Grafy = nullptr;
  TFormKresd* Kresd = nullptr;
  TFormSamp* Samp = nullptr;
  TSeebeckDlg* Seeb = nullptr;
  TOdporDlg* OdporDialog = nullptr;
  std::vector<QWidget*> Roots;  // searched by component name

  void Write(const std::string& item, const std::string& text, Colour colour) override;
  void ShowChannelLine(int channel, const std::string& text, Colour font) override;
  void SetChannelMark(int channel, char mark) override;
  void SetChannelBox(int channel, bool checked, bool enabled) override;
  void SelectStabChannel(int channel) override;
  void ShowStabilityWindow() override;
  void TemperatureProfile(bool voltages) override;
  void AddGraphPoint(int graph, double x, double value) override;
  void LayoutStabWindow() override;
  void ClearGraphs() override;
  bool GraphsEmpty() override;
  void SelectGraphQuantity(int graph, int row) override;
  void GraphsFill(bool on) override;
  void AddMeasuredPoint(int point) override;
  void LayoutMeasuredWindow() override;
  void ClearMeasuredData() override;
  void PrepareResultRows(int first, int rows, const std::vector<std::array<std::string, 3>>& cells) override;
  void SegmentProgress(int n, int of) override;
  void FitTVBox(bool checked, bool enabled) override;
  void GraphsPauseEnabled(bool on) override;
  void FastReadingBox(bool checked) override;
  void SeebeckParameters(const std::string& current, const std::string& fastCount) override;
  void SeebeckBusy(bool busy) override;
  void SeebeckControls(bool on) override;
  void OdporSource(bool open) override;
  void OdporControls(bool on) override;
  void lbProudMer(const std::string& text) override;
  void AddCalibrationPoint(double kelvin, double diodeVolt, const std::array<double, 4>& inputs) override;
  void SampleCaption(const std::string& text) override;
  void ClearSampleMemo() override;
  void SampleMemoLine(const std::string& line) override;
  void DiffusChartClear(int chart, int series) override;
  void DiffusChartPoint(int chart, int series, double x, double y) override;
  void DiffusChartTitle(int chart, int series, const std::string& title) override;
};

}  // namespace crandel
