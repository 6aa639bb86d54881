// The evaluation dialog TSeebeckDlg ("Seebeck & Thermal conductivity &
// Diffusivity"): heater current, fast reading, method, START, the status
// fields and memo of seebeck.h. The diffusivity buttons call hooks that the
// diffusivity part sets.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <functional>

#include "suite/ui/chart.h"
#include "suite/ui/forms.h"

namespace crandel {

class TSeebeckDlg : public ui::TForm {
  Q_OBJECT
 public:
  explicit TSeebeckDlg(QWidget* parent = nullptr);
  void btnStartSeb1Click();
  void ShowStatus();  // the status fields and memo from the model
  // Clear every series of ChartSeb, of ChartSeb2, or of both.
  void VymazGraf1();
  void VymazGraf2();
  void VymazGrafy();
  // A series of chart 1 (ChartSeb) or 2 (ChartSeb2), nullptr when there is none.
  ui::TChartSeries* ChartSeries(int chart, int series) const;
  // One series cleared, or every series of the chart for series -1.
  void ClearChartSeries(int chart, int series);
  // START, "Save As", the Parameters and Method groups together.
  void EnableControls(bool on);
  // Left at the stability window's width, top 0.
  void PlaceSeebeckDialog(int stabWidth);

  QLineEdit *EditH, *EditFastR;
  QCheckBox* cbSebUFast;
  QGroupBox *GroupBox1, *RadioGroup1;
  QLabel *lbProg, *lbTau, *lbNTau;
  ui::TChart *ChartSeb, *ChartSeb2;
  std::array<QRadioButton*, 3> Method{};
  QPushButton *btnStartSeb1, *CancelBtn, *btnShowFit, *btnFitStab, *btnOpen, *ButtonSave;
  std::array<QLabel*, 9> StaticText{};  // 1..8
  QPlainTextEdit* Memo2;
  std::function<void()> ShowFit, FitStab, Open, Save;  // set by the diffusivity part
};

}  // namespace crandel
