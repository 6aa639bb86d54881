// The "Smooth" dialog (smoothdlg.h).
#include "suite/tarvello/forms/smoothdlg.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QLineEdit>

#include "suite/common/pascal_format.h"
#include "suite/tarvello/forms/dialog_parts.h"
#include "suite/tarvello/forms/tarvello_forms.h"
#include "suite/tarvello/forms/tarvelloform.h"
#include "suite/tarvello/qsavgol.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/smooth.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/ui/qt_text.h"

namespace morvelan::tarvello::forms {

// Lets the user pick polynomial coefficients and a smooth factor, previews the Savitzky-Golay
// coefficients and runs the smoothing on one diffractogram. Proved puts the slot into
// Tarvello.Slots.Kept.SmoothSource, and both calculating buttons read it back from there, so it
// must be set before either is clicked. Editing a spin edit refreshes the window size and the memo
// at once, but the pattern is only smoothed by CalcClick.
TSmoothDlg& SmoothDlg() { return SharedDialog<TSmoothDlg>::Get(); }
void DestroySmoothDlg() { SharedDialog<TSmoothDlg>::Destroy(); }

TSmoothDlg::TSmoothDlg(QWidget* parent) : ui::TForm(parent, "SmoothDlg") {
  SetCaption("Smooth");
  auto* form = new QFormLayout;
  SpinEditPolynom = new ui::TSpinEdit(this, "SpinEditPolynom");
  SpinEditPolynom->SetMinValue(2);
  SpinEditPolynom->SetMaxValue(7);
  SpinEditPolynom->SetValue(5);
  form->addRow(ui::Q(FormatText("Polynom coefficients (%d-%d): ", 2, 7)), SpinEditPolynom);
  SpinEditSmooth = new ui::TSpinEdit(this, "SpinEditSmooth");
  SpinEditSmooth->SetMinValue(1);
  SpinEditSmooth->SetMaxValue(45);
  SpinEditSmooth->SetValue(2);
  form->addRow(ui::Q(FormatText("Smooth factor (%d-%d): ", 1, 45)), SpinEditSmooth);
  EditData = new QLineEdit(this);
  EditData->setObjectName("EditData");
  EditData->setReadOnly(true);
  form->addRow("Data: ", EditData);
  Layout()->addLayout(form);
  Memo1 = new ui::TMemo(this, "Memo1");
  Memo1->SetReadOnly(true);
  Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  Memo1->Lines.Add("SAVITZKY - GOLAY COEFFICIENTS:");
  Layout()->addWidget(Memo1);
  auto* row = new QHBoxLayout;
  CalcBtn = new QPushButton("Calc", this);
  CalcBtn->setObjectName("CalcBtn");
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  DerivationBtn = new QPushButton("Derivation", this);
  DerivationBtn->setObjectName("DerivationBtn");
  DerivationBtn->hide();
  for (QPushButton* b : {CalcBtn, CancelBtn, DerivationBtn}) row->addWidget(b);
  Layout()->addLayout(row);
  connect(CalcBtn, &QPushButton::clicked, this, [this] { CalcClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] {
    Tarvello.Slots.Kept.SmoothSource = -1;
    SetModalResult(mrCancel);
  });
  connect(DerivationBtn, &QPushButton::clicked, this, [] { DerivateXrd(Tarvello.Slots.Kept.SmoothSource); });
  // These handlers are connected after the defaults were set, so the defaults trigger nothing and
  // the direct CalcSavGolKoef call at the end makes the first fill.
  for (ui::TSpinEdit* e : {SpinEditPolynom, SpinEditSmooth})
    connect(e->Edit(), &QLineEdit::textChanged, this, [this] {
      CalcBtn->setEnabled(true);
      CalcSavGolKoef();
    });
  CalcSavGolKoef();
}

void TSmoothDlg::Proved(int slot) {
  if (!SmoothAllowed(slot)) return;
  Tarvello.Slots.Kept.SmoothSource = slot;
  SetCaption("Smooth " + Tarvello.Slots.XrdSlots[slot].Name);
  // The dialog is shared and CalcClick leaves the button disabled, so it is enabled again for each
  // newly opened pattern.
  CalcBtn->setEnabled(true);
  ShowModal();
}

// m is the half width, the points on either side of the centre, so the whole window has 2m + 1
// points: m = 7 shows as "7 (15)".
void TSmoothDlg::CalcNdat(int& p, int& s, int& m) {
  p = SpinEditPolynom->TextValid() ? SpinEditPolynom->Value() : 5;
  s = SpinEditSmooth->TextValid() ? SpinEditSmooth->Value() : 2;
  m = SmoothHalfWidth(p, s);
  EditData->setText(ui::Q(FormatText("%d (%d)", m, 2 * m + 1)));
}

void TSmoothDlg::CalcSavGolKoef() {
  int p = 0, s = 0, m = 0;
  CalcNdat(p, s, m);
  Memo1->Lines.Clear();
  for (const std::string& line : SavGolMemoLines(p, s)) Memo1->Lines.Add(line);
}

void TSmoothDlg::CalcClick() {
  // Stays disabled until a spin edit's text changes or Proved opens the dialog again, so a second
  // click can't repeat the same smoothing.
  CalcBtn->setEnabled(false);
  CalcSavGolKoef();
  int p = 0, s = 0, m = 0;
  CalcNdat(p, s, m);
  const int slot = Tarvello.Slots.Kept.SmoothSource;
  // The focus is read before smoothing and set again afterwards, so the user stays on the same
  // diffractogram whatever SmoothXrd does to it.
  const int focused = Tarvello.Slots.FocusXrd;
  if (XrdSlotUsed(slot) && Tarvello.Slots.Series[slot].Count() >= m && Tarvello.SavGol.Ok) SmoothXrd(slot, p, m);
  tarvello::TTarvelloForm::NastavFokusXrd(focused);
  // The smoothed pattern shows at once, not only when the dialog closes.
  ShowChartChanges();
  ShowMessages();
}

}  // namespace morvelan::tarvello::forms
