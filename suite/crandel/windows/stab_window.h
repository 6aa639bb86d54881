// The reading/stability window TFormStab (caption " READING"): one line per
// channel with its check box, the radio group that chooses the channel of
// the stability chart ChartStab, the temperature-profile chart chgt and the
// set-point, ramp, PID and stability labels.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <array>
#include <vector>

#include "suite/crandel/control/channels.h"
#include "suite/ui/chart.h"
#include "suite/ui/forms.h"

namespace crandel {

class TFormStab : public ui::TForm {
  Q_OBJECT
 public:
  explicit TFormStab(QWidget* parent = nullptr);

  QLabel* StabLabelOf(int channel) const;        // nullptr: none
  QCheckBox* StabCheckBoxOf(int channel) const;  // nullptr: none

  // The per-cell-type layout of the lines, boxes and radio items.
  void LayoutLines();
  void StabChannelFromRadio(int item);
  void ShowChart();
  void ShowProfile(bool voltages);
  void BoxClicked(int channel);

  QLabel *lbStabHead, *LabelStab, *LabelWSP, *LabelSetpRamp, *LabelPID, *lbRS;
  QCheckBox *FitTV, *BoxA;
  QProgressBar* GaugeSegDat;  // the run's point within the program
  ui::TChart *ChartStab, *chgt;
  QWidget* Lines;
  QButtonGroup* RadioGroup;
  std::vector<QRadioButton*> RadioItems;

 private:
  std::array<QLabel*, Reading_Channels> labels_{};
  std::array<QCheckBox*, Reading_Channels> boxes_{};
};

}  // namespace crandel
