// The "Intensity Histogram" window (not modal, on top): the bin count, the
// memo of results, and the check boxes that draw the histogram and the
// limits into the chart.
#pragma once
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

class QCheckBox;
class QPushButton;

namespace morvelan::tarvello::forms {

class THistogramDlg : public ui::TForm {
public:
  explicit THistogramDlg(QWidget* parent = nullptr);
  ui::TSpinEdit* SpinEditN;  // "Histogram n:", 100..5000 by 100
  ui::TMemo* Memo1;
  QCheckBox *CheckBoxHistogram, *CheckBoxLimits;
  QPushButton *CalcBtn, *CancelBtn;
  void CalcClick();
  void Replot();
};

THistogramDlg& HistogramDlg();
void DestroyHistogramDlg();

}  // namespace morvelan::tarvello::forms
