// The sample window TFormSamp (caption " Sample": the sample information,
// read-only) and the measured-data window TFormKresd (caption " Measured
// data"): the table of measured points and the charts of one chosen result
// quantity against temperature or field, with a temperature window over the
// visible charts, an axis memory per quantity and a highlight of the
// selected point.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <string>
#include <vector>

#include "suite/ui/chart.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

namespace crandel {

class TFormSamp : public ui::TForm {
  Q_OBJECT
 public:
  explicit TFormSamp(QWidget* parent = nullptr);
  QPlainTextEdit* Memo1 = nullptr;
};

// Series of the four charts, in this order.
enum MeasuredSeries {
  Ms_Seb = 0, Ms_Res = 1, Ms_Thc = 2, Ms_Dif = 3, Ms_Cp = 4, Ms_Ea = 5, Ms_Zvyrazni = 6, Ms_ThcRaw = 7, Ms_ThcWF = 8,
  Measured_Series = 9
};

class TFormKresd : public ui::TForm {
  Q_OBJECT
 public:
  explicit TFormKresd(QWidget* parent = nullptr);

  struct AxisState {
    double Minimum = 0, Maximum = 1;
    bool Logarithmic = false, Automatic = false, AutomaticMaximum = true;
  };
  struct TRange {
    int From = 0, To = 320;
    bool On = false;
  };

  void AddMeasuredPoint(int n);
  void AddPointToCharts(int series, double value, double kelvin);
  void HighlightPoint(int i);
  void ShowMeasuredQuantity();
  void RefilterMeasuredCharts();
  void LayoutMeasuredWindow();
  // Every series of the four charts and the table emptied, caption " Measured data ".
  void ClearMeasuredData();
  // A run's start: rows first.. emptied with point number, T and M.
  void PrepareResultRows(int first, int rows, const std::vector<std::array<std::string, 3>>& cells);
  void AddCalibrationPoint(double kelvin, double diodeVolt, const std::array<double, 4>& inputs);
  // The titles of QuantityTitles into the series, the charts and the table.
  void ApplyTitles();
  // A legend click (radio-style) or the choice of a test: quantity q shown.
  void ChooseQuantity(int q);
  // A click on point `index` of series `series` of a chart (left button).
  void ClickChartPoint(ui::TChart* chart, int series, int index);
  // The table's selected row highlighted.
  void TableClicked();

  // Colour number (1..60) of point i of a series of a chart.
  int PointColorOf(const ui::TChart* chart, int series, int i) const;

  ui::TChart* Chart(int k) const { return charts_[static_cast<size_t>(k)]; }  // 1..4
  ui::TStringGrid* Grid1 = nullptr;
  QGroupBox* GroupRange = nullptr;
  QGroupBox* RadioGroup1 = nullptr;
  QRadioButton *RadioT = nullptr, *RadioM = nullptr;
  ui::TSpinEdit *SpinFrom = nullptr, *SpinTo = nullptr;
  QCheckBox* CheckBoth = nullptr;
  QPushButton* ButtonReset = nullptr;
  QWidget* Client = nullptr;

  int MeasuredQuantity = 0;
  std::array<AxisState, 6> QuantityAxisState{};
  TRange MeasuredTRange;

 private:
  void setup_chart(ui::TChart* chart);
  void add_point(ui::TChart* chart, int series, double x, double value, int color, const std::string& label);
  void clear_series(ui::TChart* chart, int series);
  void range_changed(bool from);
  void sync_axes(ui::TChart* chart);
  ui::TChart* visible_chart() const;
  std::array<ui::TChart*, 5> charts_{};
  // The colour numbers of the points, per chart (1..4) and series.
  std::array<std::array<std::vector<int>, Measured_Series>, 5> colors_{};
  bool adding_ = false;
  bool following_ = false;     // one spin box moves the other ("Both")
  bool sync_toggle_ = false;   // the visible charts take each other's axes every second draw
  int point_ = 0, color_ = 1;  // the point being added
  double field_ = 0;
};

}  // namespace crandel
