// "Labels for OPJ" (refopjlabeldlg.h).
#include "suite/tarvello/forms/refopjlabeldlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "suite/tarvello/corrections.h"
#include "suite/tarvello/forms/dialog_parts.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/ui/qt_text.h"

namespace morvelan::tarvello::forms {

// Asks for three spacing values and passes them as text to LabelsForOpj. Proved is the entry point
// and does nothing unless a reference slot is free and the focused reference is in use.
TRefOpjLabelDlg& RefOpjLabelDlg() { return SharedDialog<TRefOpjLabelDlg>::Get(); }

namespace {
QLineEdit* LabelledEdit(QWidget* parent, QLayout* into, const char* name, const char* label, const char* text) {
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(label, parent));
  auto* e = new QLineEdit(text, parent);
  e->setObjectName(name);
  row->addWidget(e);
  // QLayout has no addLayout, so the cast is needed. It is unchecked: the layout passed in must
  // really be a QBoxLayout, as the QVBoxLayout of the constructor is.
  static_cast<QBoxLayout*>(into)->addLayout(row);
  return e;
}

}  // namespace

TRefOpjLabelDlg::TRefOpjLabelDlg(QWidget* parent) : ui::TForm(parent, "RefOpjLabelDlg") {
  auto* g = new QGroupBox(" Labels for OPJ ", this);
  auto* inner = new QVBoxLayout(g);
  // The starting values are set only on construction, so texts typed in one run are still there in
  // the next.
  EditWidth = LabelledEdit(g, inner, "EditWidth", "Peak width: ", "1");
  EditIntShift = LabelledEdit(g, inner, "EditIntShift", "Intensity shift: ", "15000");
  EditThetaShift = LabelledEdit(g, inner, "EditThetaShift", "2theta shift: ", "0.01");
  Layout()->addWidget(g);
  AddOkCancel(*this, OKBtn, CancelBtn);
}

void TRefOpjLabelDlg::Proved() {
  const TSlotModel& m = Tarvello.Slots;
  // The result needs a slot of its own, so a full reference list stops the command before the
  // dialog appears.
  if (m.PntCount >= MaxPntSlots || !PntSlotUsed(m.FocusPnt)) return;
  SetCaption(m.PntSlots[m.FocusPnt].Name);
  if (ShowModal() != mrOk) return;
  LabelsForOpj(ui::S(EditWidth->text()), ui::S(EditIntShift->text()), ui::S(EditThetaShift->text()));
}

}  // namespace morvelan::tarvello::forms
