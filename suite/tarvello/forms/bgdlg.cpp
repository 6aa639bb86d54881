// The "BackGround" window (bgdlg.h).
#include "suite/tarvello/forms/bgdlg.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/tarvello/forms/dialog_parts.h"
#include "suite/tarvello/forms/tarvello_forms.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/tarvello/tarvellobg.h"

namespace morvelan::tarvello::forms {

// Drives the polynomial background calculation: the window edits the settings in
// Tarvello.Background, while the Background... functions do the work and supply the result texts.
// Proved takes a source and fills the fields, showing the window runs CalcClick, and the buttons
// then keep, delete or subtract the result. The shared state is Tarvello.Background and
// Kept.BackgroundSource, where a negative source means there is none. Handlers that change the
// result end by refreshing the buttons and the chart. The constructor also installs the
// BackgroundAndSubtract hook, which runs the whole sequence in one call.
TBgDlg& BgDlg() { return SharedDialog<TBgDlg>::Get(); }
void DestroyBgDlg() {
  // The hook's lambda holds the window's this pointer, so it has to go before the window does.
  Tarvello.Ops.BackgroundAndSubtract = nullptr;
  SharedDialog<TBgDlg>::Destroy();
}

namespace {
QLabel* NamedLabel(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}
QPushButton* NamedButton(QWidget* parent, const char* name, const char* text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  return b;
}
}  // namespace

TBgDlg::TBgDlg(QWidget* parent) : ui::TForm(parent, "BgDlg") {
  SetCaption("BackGround");
  SetStayOnTop(true);
  auto* form = new QFormLayout;
  SpinEditNB = new ui::TSpinEdit(this, "SpinEditNB");
  EditThreshold = new QLineEdit(this);
  EditThreshold->setObjectName("EditThreshold");
  EditLimit = new QLineEdit(this);
  EditLimit->setObjectName("EditLimit");
  SpinEditCycles = new ui::TSpinEdit(this, "SpinEditCycles");
  form->addRow("Polynom coefficients:", SpinEditNB);
  form->addRow("Threshold:", EditThreshold);
  form->addRow("Convergence limit [%]:", EditLimit);
  form->addRow("Iteration cycles:", SpinEditCycles);
  LabelDet = NamedLabel(this, "LabelDet", "");
  LabelIter = NamedLabel(this, "LabelIter", "0");
  LabelTime = NamedLabel(this, "LabelTime", "0:000s");
  LabelNoise = NamedLabel(this, "LabelNoise", "=====");
  LabelCount = NamedLabel(this, "LabelCount", "=====");
  // Each result is shown beside the quantity it is: the count line is the
  // points below the noise band, inside it and above it.
  form->addRow(LabelDet);
  form->addRow("Iterations:", LabelIter);
  form->addRow("Time:", LabelTime);
  form->addRow(LabelNoise);
  form->addRow("Points below - in - above the band:", LabelCount);
  Layout()->addLayout(form);
  auto* row = new QHBoxLayout;
  CalcBtn = NamedButton(this, "CalcBtn", "Calc");
  AcceptBtn = NamedButton(this, "AcceptBtn", "Accept");
  DeleteBtn = NamedButton(this, "DeleteBtn", "Delete");
  SubtractBtn = NamedButton(this, "SubtractBtn", "Subtract Bg");
  CancelBtn = NamedButton(this, "CancelBtn", "Cancel");
  for (QPushButton* b : {CalcBtn, AcceptBtn, DeleteBtn, SubtractBtn, CancelBtn}) row->addWidget(b);
  Layout()->addLayout(row);
  // Leaving a field stores it (and rewrites the clamped value).
  for (QLineEdit* e : {EditThreshold, EditLimit, SpinEditNB->Edit(), SpinEditCycles->Edit()})
    connect(e, &QLineEdit::editingFinished, this, [this] { StoreFields(); });
  connect(CalcBtn, &QPushButton::clicked, this, [this] { CalcClick(); });
  connect(AcceptBtn, &QPushButton::clicked, this, [this] { AcceptClick(); });
  connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteClick(); });
  connect(SubtractBtn, &QPushButton::clicked, this, [this] { SubtractClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelClick(); });
  // Because showing the window calculates at once, the fields and limits must already be set when
  // show() is called; Proved keeps to that order.
  OnShow = [this] { CalcClick(); };
  // Closed by its frame, the window ends as by "Cancel".
  OnClose = [this] {
    // With neither a result nor a source there is nothing left to cancel, so a close that follows
    // a completed cancel does not run the steps twice.
    if (!BackgroundHasResult() && Tarvello.Slots.Kept.BackgroundSource < 0) return;
    BackgroundCancel();
    Knofliky();
    ShowChartChanges();
  };
  Tarvello.Ops.BackgroundAndSubtract = [this] {
    // Proved has already run the calculation when it returns true, either directly or by showing
    // the window, so SubtractClick can use the result at once. If the calculation gave none,
    // SubtractClick returns without changing anything.
    if (Proved()) SubtractClick();
  };
  SpinMinMax();
  Knofliky();
}

// The upper limit for the coefficients depends on the number of points in the source, so this must
// run again whenever the source changes. Without a used source slot the general limit
// BackgroundMaxNB applies, and the series is not indexed.
void TBgDlg::SpinMinMax() {
  const int s = Tarvello.Slots.Kept.BackgroundSource;
  SpinEditNB->SetMinValue(1);
  SpinEditNB->SetMaxValue(XrdSlotUsed(s) ? BackgroundMaxCoefficients(Tarvello.Slots.Series[s].Count())
                                         : BackgroundMaxNB);
  SpinEditCycles->SetMinValue(1);
  SpinEditCycles->SetMaxValue(30);
}

void TBgDlg::StoreFields() {
  TBackground& g = Tarvello.Background;
  // A spin field whose text is not a valid number is not stored; the last two lines of this method
  // then put the stored number back into it.
  if (SpinEditNB->TextValid()) StoreBackgroundNB(SpinEditNB->Value());
  if (SpinEditCycles->TextValid()) StoreBackgroundCycles(SpinEditCycles->Value());
  // The store functions return the text to display, so the field shows what was accepted instead
  // of what was typed.
  EditThreshold->setText(QString::fromStdString(StoreBackgroundThreshold(EditThreshold->text().toStdString())));
  EditLimit->setText(QString::fromStdString(StoreBackgroundLimit(EditLimit->text().toStdString())));
  SpinEditNB->SetValue(g.NB);
  SpinEditCycles->SetValue(g.Cycles);
}

// Subtract, Delete and Accept need a result, so they follow BackgroundHasResult; Calc and Cancel
// are left as they are.
void TBgDlg::Knofliky() {
  const bool has = BackgroundHasResult();
  for (QPushButton* b : {SubtractBtn, DeleteBtn, AcceptBtn}) b->setEnabled(has);
}

bool TBgDlg::Proved() {
  // On failure the fields, the caption and the window's visibility stay untouched. On success
  // BackgroundSource is used as a slot index for the caption below.
  if (!BackgroundProved()) return false;
  const TBackground& g = Tarvello.Background;
  // The limits are set before the values, so that SetValue works against the range of the new
  // source and not that of the previous one.
  SpinMinMax();
  SpinEditNB->SetValue(g.NB);
  SpinEditCycles->SetValue(g.Cycles);
  EditThreshold->setText(QString::fromStdString(FormatText("%5.3f", g.Threshold)));
  EditLimit->setText(QString::fromStdString(FormatText("%g", g.Limit)));
  SetCaption("BackGround of " + Tarvello.Slots.XrdSlots[Tarvello.Slots.Kept.BackgroundSource].Name);
  LabelIter->setText("0");
  LabelTime->setText("0:000s");
  LabelNoise->setText("=====");
  LabelCount->setText("=====");
  Knofliky();
  // A window that is already visible gets no new show event, so the calculation is started by hand
  // here; doing both would calculate twice.
  if (isVisible())
    CalcClick();
  else
    show();  // showing runs "Calc"
  return true;
}

void TBgDlg::CalcClick() {
  // The button is disabled for the length of the calculation, so it cannot be clicked again until
  // BackgroundCalc has returned.
  CalcBtn->setEnabled(false);
  const bool done = BackgroundCalc();
  CalcBtn->setEnabled(true);
  // A failed calculation ends the dialog only if the source was lost. If the source is still
  // there, the labels, messages and buttons below are refreshed as after a success.
  if (!done && Tarvello.Slots.Kept.BackgroundSource < 0) {
    // The source is gone: the dialog ends as by "Cancel".
    CancelClick();
    return;
  }
  LabelDet->setText(QString::fromStdString(BackgroundDetText()));
  LabelIter->setText(QString::fromStdString(BackgroundIterationText()));
  LabelTime->setText(QString::fromStdString(BackgroundTimeText()));
  LabelNoise->setText(QString::fromStdString(BackgroundNoiseText()));
  LabelCount->setText(QString::fromStdString(BackgroundCountText()));
  ShowMessages();
  Knofliky();
  ShowChartChanges();
}

void TBgDlg::AcceptClick() {
  BackgroundAccept();
  Knofliky();
  ShowChartChanges();
}

void TBgDlg::DeleteClick() {
  BackgroundDelete();
  Knofliky();
  ShowChartChanges();
}

void TBgDlg::SubtractClick() {
  // The button is disabled without a result, but the BackgroundAndSubtract hook calls this method
  // directly and relies on this check.
  if (!BackgroundHasResult()) return;
  BackgroundSubtract();
  ShowChartChanges();
  // The subtraction comes first because CancelClick ends the background run and closes the window.
  CancelClick();
}

void TBgDlg::CancelClick() {
  BackgroundCancel();
  ShowMessages();
  Knofliky();
  ShowChartChanges();
  // The window closes last, after the state is cancelled, so that the close handler can find
  // nothing left to do.
  close();
}

}  // namespace morvelan::tarvello::forms
