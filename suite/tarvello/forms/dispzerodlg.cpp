// The correction dialog "Displacement, Zero" (dispzerodlg.h).
#include "suite/tarvello/forms/dispzerodlg.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <cmath>

#include "suite/common/pascal_format.h"
#include "suite/tarvello/corrections.h"
#include "suite/tarvello/forms/dialog_parts.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/ui/qt_text.h"
#include "suite/ui/widgets.h"

namespace morvelan::tarvello::forms {

// Turns the two whole-number spin fields into corrections in degrees and applies each one
// separately. FormShow loads the fields from the focused slot, the change handlers turn them into
// PendingDisp and PendingZero and their labels, and the Apply handlers pass those pending values
// on. An Apply leaves the window open.
TDispZeroDlg& DispZeroDlg() { return SharedDialog<TDispZeroDlg>::Get(); }

namespace {
std::string ThousandthsText(double v) { return FormatText("%*.*f", 5, 3, v); }
}  // namespace

TDispZeroDlg::TDispZeroDlg(QWidget* parent) : ui::TForm(parent, "DispZeroDlg") {
  SetCaption("Displacement, Zero");
  // Takes the pointer members by reference and fills them, so both calls must run before the
  // limits and connections below use the fields.
  auto group = [this](const char* caption, const char* spin, const char* label, const char* button,
                      ui::TSpinEdit*& se, QLabel*& lb, QPushButton*& btn) {
    auto* g = new QGroupBox(caption, this);
    auto* row = new QHBoxLayout(g);
    se = new ui::TSpinEdit(g, spin);
    lb = new QLabel(g);
    lb->setObjectName(label);
    row->addWidget(se);
    row->addWidget(lb);
    btn = NamedButton(g, row, button, "Apply");
    Layout()->addWidget(g);
  };
  group(" Displacement correction ", "seDisp", "lbDisp", "btnApplDisp", seDisp, lbDisp, btnApplDisp);
  group(" Zero correction ", "seZero", "lbZero", "btnApplZero", seZero, lbZero, btnApplZero);
  CancelBtn = NamedButton(this, Layout(), "CancelBtn", "Cancel");
  seZero->SetMinValue(-10000);
  seZero->SetMaxValue(10000);
  // In thousandths, so this allows -2.000 to 2.000 and the zero field -10.000 to 10.000; one step
  // of 10 is 0.010.
  seDisp->SetMinValue(-2000);
  seDisp->SetMaxValue(2000);
  seZero->SetIncrement(10);
  seDisp->SetIncrement(10);
  OnShow = [this] { FormShow(); };
  connect(seDisp, &QAbstractSpinBox::editingFinished, this, [this] { seDispChange(); });
  connect(seZero, &QAbstractSpinBox::editingFinished, this, [this] { seZeroChange(); });
  connect(seDisp->Edit(), &QLineEdit::textChanged, this, [this] { seDispChange(); });
  connect(seZero->Edit(), &QLineEdit::textChanged, this, [this] { seZeroChange(); });
  connect(btnApplDisp, &QPushButton::clicked, this, [this] { btnApplDispClick(); });
  connect(btnApplZero, &QPushButton::clicked, this, [this] { btnApplZeroClick(); });
  // Closing drops only the pending values; a correction already applied stays.
  connect(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
}

void TDispZeroDlg::FormShow() {
  const TSlotModel& m = Tarvello.Slots;
  double d = 0, z = 0;
  // Without a used slot in focus both fields start at 0, and XrdSlots is not indexed.
  if (XrdSlotUsed(m.FocusXrd)) {
    d = m.XrdSlots[m.FocusXrd].Displacement;
    z = m.XrdSlots[m.FocusXrd].Zero;
  }
  // Rounds instead of cutting: a product just under 1005 would otherwise become 1004.
  seDisp->SetValue(static_cast<int>(std::lround(1000 * d)));
  seZero->SetValue(static_cast<int>(std::lround(1000 * z)));
  // Called directly because textChanged does not come when SetValue leaves the text as it was; the
  // label and pending value would then not be set.
  seDispChange();
  seZeroChange();
}

void TDispZeroDlg::seDispChange() {
  // A field of 250 gives 0.25, shown as "0.250".
  PendingDisp = ui::SpinEditValue(seDisp, 0) / 1000.0;
  lbDisp->setText(ui::Q(ThousandthsText(PendingDisp)));
}

void TDispZeroDlg::seZeroChange() {
  PendingZero = ui::SpinEditValue(seZero, 0) / 1000.0;
  lbZero->setText(ui::Q(ThousandthsText(PendingZero)));
}

void TDispZeroDlg::btnApplDispClick() {
  ApplyDisplacementGroup(Tarvello.Slots.FocusXrd, PendingDisp);
  Call(Tarvello.Ops.RefreshListWindow, ListGrid::All);
}

void TDispZeroDlg::btnApplZeroClick() {
  ApplyZeroGroup(Tarvello.Slots.FocusXrd, PendingZero);
  Call(Tarvello.Ops.RefreshListWindow, ListGrid::All);
}

}  // namespace morvelan::tarvello::forms
