// The "Intensity Histogram" window (histogramdlg.h).
#include "suite/tarvello/forms/histogramdlg.h"

#include <QCheckBox>
#include <QFormLayout>

#include "suite/tarvello/forms/dialog_parts.h"
#include "suite/tarvello/forms/tarvello_forms.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/tarvello/tarvellohist.h"

namespace morvelan::tarvello::forms {

THistogramDlg& HistogramDlg() { return SharedDialog<THistogramDlg>::Get(); }
void DestroyHistogramDlg() { SharedDialog<THistogramDlg>::Destroy(); }

THistogramDlg::THistogramDlg(QWidget* parent) : ui::TForm(parent, "HistogramDlg") {
  SetCaption("Intensity Histogram");
  SetStayOnTop(true);
  auto* form = new QFormLayout;
  SpinEditN = new ui::TSpinEdit(this, "SpinEditN");
  SpinEditN->SetMinValue(100);
  SpinEditN->SetMaxValue(5000);
  SpinEditN->SetIncrement(100);
  SpinEditN->SetValue(Tarvello.Histogram.N);
  form->addRow("Histogram n:", SpinEditN);
  Layout()->addLayout(form);
  Memo1 = new ui::TMemo(this, "Memo1");
  Memo1->SetReadOnly(true);
  Layout()->addWidget(Memo1);
  CheckBoxHistogram = new QCheckBox(" Histogram plot", this);
  CheckBoxHistogram->setObjectName("CheckBoxHistogram");
  CheckBoxLimits = new QCheckBox("Limits plot", this);
  CheckBoxLimits->setObjectName("CheckBoxLimits");
  CheckBoxLimits->setChecked(true);
  Layout()->addWidget(CheckBoxHistogram);
  Layout()->addWidget(CheckBoxLimits);
  auto* row = new QHBoxLayout;
  CalcBtn = new QPushButton("Calc", this);
  CalcBtn->setObjectName("CalcBtn");
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  row->addWidget(CalcBtn);
  row->addWidget(CancelBtn);
  Layout()->addLayout(row);
  connect(CalcBtn, &QPushButton::clicked, this, [this] { CalcClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
  for (QCheckBox* b : {CheckBoxHistogram, CheckBoxLimits}) connect(b, &QCheckBox::clicked, this, [this] { Replot(); });
}

void THistogramDlg::CalcClick() {
  // An invalid text keeps the old bin count.
  if (SpinEditN->TextValid()) Tarvello.Histogram.N = SpinEditN->Value();
  const int slot = Tarvello.Slots.FocusXrd;
  const bool done = CalcHistogram(slot);
  Replot();
  if (!done) return;
  Memo1->Lines.Clear();
  for (const std::string& line : HistogramMemoLines(slot)) Memo1->Lines.Add(line);
}

void THistogramDlg::Replot() {
  PlotHistogram(Tarvello.Slots.FocusXrd, CheckBoxHistogram->isChecked(), CheckBoxLimits->isChecked());
  ShowChartChanges();
}

}  // namespace morvelan::tarvello::forms
