// The "Remove K" dialog (removekdlg.h).
#include "suite/tarvello/forms/removekdlg.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QStyle>

#include "suite/common/pascal_format.h"
#include "suite/tarvello/forms/dialog_parts.h"
#include "suite/tarvello/removek.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/ui/qt_text.h"

namespace morvelan::tarvello::forms {

using ui::Q;
using ui::S;

// Selects the spectral lines to be removed from the focused diffractogram and starts the removal.
// Fill runs at each showing, remembers the focused slot in Slot and loads the fields; clicks on
// the check boxes then decide whether OK is enabled. OKClick gathers the choice, applies it to the
// remembered slot and only then closes the form.
TRemoveKDlg& RemoveKDlg() { return SharedDialog<TRemoveKDlg>::Get(); }
void DestroyRemoveKDlg() { SharedDialog<TRemoveKDlg>::Destroy(); }

TRemoveKDlg::TRemoveKDlg(QWidget* parent) : ui::TForm(parent, "RemoveKDlg") {
  SetCaption("Remove K");
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Lambda (A)", this), 0, 1);
  grid->addWidget(new QLabel("Intenstity Ka1/Lambda", this), 0, 2);
  // Creates one line of the table and stores the three widgets through the reference parameters,
  // so each call fills its own member pointers.
  auto row = [&](int r, const char* check, const char* caption, const char* lambda, const char* ratio, QCheckBox*& c,
                 QLineEdit*& l, QLineEdit*& q) {
    c = new QCheckBox(caption, this);
    c->setObjectName(check);
    l = new QLineEdit(this);
    l->setObjectName(lambda);
    q = new QLineEdit(this);
    q->setObjectName(ratio);
    grid->addWidget(c, r, 0);
    grid->addWidget(l, r, 1);
    grid->addWidget(q, r, 2);
    // clicked reports user clicks only, not setChecked. Fill therefore calls OKbtnEnabl itself
    // after clearing the boxes.
    connect(c, &QCheckBox::clicked, this, [this] { OKbtnEnabl(); });
  };
  row(1, "CheckAlpha2", "Cu K alpha2:", "EditLambdaAlpha2", "EditRatioAlpha2", CheckAlpha2, EditLambdaAlpha2, EditRatioAlpha2);
  row(2, "CheckWLalpha", "W L alpha:", "EditLambdaWLalpha", "EditRatioWLalpha", CheckWLalpha, EditLambdaWLalpha, EditRatioWLalpha);
  row(3, "CheckKbeta", "Cu K beta:", "EditLambdaKbeta", "EditRatioKbeta", CheckKbeta, EditLambdaKbeta, EditRatioKbeta);
  row(4, "CheckLambda", "Lambda:", "EditLambda", "EditRatioLambda", CheckLambda, EditLambda, EditRatioLambda);
  Layout()->addLayout(grid);
  AddOkCancel(*this, OKBtn, CancelBtn);
  // OK runs the removal before the form closes.
  disconnect(OKBtn, nullptr, this, nullptr);
  // With the connections to this form dropped above, OKClick alone decides when the form ends, and
  // it sets mrOk after RemoveKApply has returned.
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKClick(); });
  OnShow = [this] { Fill(); };
}

// Read-only edits take the button colour as their background. Both colours come from the style's
// standard palette, not from the edit, so the call can be reversed.
void TRemoveKDlg::SetEditReadOnly(QLineEdit* edit, bool readOnly) {
  edit->setReadOnly(readOnly);
  QPalette p = edit->palette();
  p.setColor(QPalette::Base, edit->style()->standardPalette().color(readOnly ? QPalette::Button : QPalette::Base));
  edit->setPalette(p);
}

void TRemoveKDlg::Fill() {
  const TSlotModel& m = Tarvello.Slots;
  Slot = m.FocusXrd;
  if (!XrdSlotUsed(Slot)) return;
  const txdat& h = m.XrdSlots[Slot];
  const TarvelloSettings& st = Tarvello.Settings;
  const double beta = FocusAnodeLambda();
  SetCaption(FormatText("Remove K - %s", h.Name));
  for (QCheckBox* c : {CheckAlpha2, CheckWLalpha, CheckKbeta, CheckLambda}) c->setChecked(false);
  // Alpha2 is offered only if it has not been removed yet and the ratio is not zero. The field
  // below shows the reciprocal: a Ratio of 0.5 appears as 2.0000, and 0 appears as 0.0000 without
  // a division.
  CheckAlpha2->setEnabled(h.Ka2Removed == 0 && h.Ratio != 0);
  CheckKbeta->setEnabled(beta > 0);
  EditLambdaAlpha2->setText(Q(FormatText("%6.5f", h.Alpha2)));
  EditLambdaWLalpha->setText(Q(FormatText("%6.5f", AnodeWavelengths.WLalpha)));
  EditLambdaKbeta->setText(Q(FormatText("%6.5f", beta)));
  EditLambda->setText(Q(FormatText("%6.5f", st.LambdaImpurity)));
  // These three wavelengths are for display only. The impurity wavelength is the one the user may
  // type, and the only one OKClick passes on.
  for (QLineEdit* e : {EditLambdaAlpha2, EditLambdaWLalpha, EditLambdaKbeta}) SetEditReadOnly(e, true);
  SetEditReadOnly(EditLambda, false);
  // The removal uses the diffractogram's own ratio: its field only shows it.
  EditRatioAlpha2->setText(Q(FormatText("%5.4f", h.Ratio != 0 ? 1 / h.Ratio : 0.0)));
  SetEditReadOnly(EditRatioAlpha2, true);
  EditRatioWLalpha->setText(Q(GeneralText(st.WLalphaReciprocalRatio)));
  EditRatioKbeta->setText(Q(GeneralText(st.KbetaReciprocalRatio)));
  EditRatioLambda->setText(Q(GeneralText(st.ImpurityRatio)));
  OKbtnEnabl();
}

void TRemoveKDlg::OKbtnEnabl() {
  OKBtn->setEnabled(CheckAlpha2->isChecked() || CheckWLalpha->isChecked() || CheckKbeta->isChecked() ||
                    CheckLambda->isChecked());
}

void TRemoveKDlg::OKClick() {
  // Both buttons are disabled before processEvents, because that call also delivers waiting clicks
  // and a second OK would start the removal again from inside this one.
  OKBtn->setEnabled(false);
  CancelBtn->setEnabled(false);
  SetCaption(Caption() + " - Calculating");
  // Lets the new caption be painted before the calculation blocks the event loop. Fill sets the
  // plain caption again at the next showing.
  QCoreApplication::processEvents();
  RemoveKChoice c;
  // A box counts only when it is enabled as well as checked, so a line that Fill ruled out is not
  // requested.
  c.Alpha2 = CheckAlpha2->isChecked() && CheckAlpha2->isEnabled();
  c.WLalpha = CheckWLalpha->isChecked();
  c.Kbeta = CheckKbeta->isChecked() && CheckKbeta->isEnabled();
  c.Lambda = CheckLambda->isChecked();
  c.WLalphaRatio = S(EditRatioWLalpha->text());
  c.KbetaRatio = S(EditRatioKbeta->text());
  c.LambdaRatio = S(EditRatioLambda->text());
  c.LambdaWave = S(EditLambda->text());
  RemoveKApply(Slot, c);
  OKBtn->setEnabled(true);
  CancelBtn->setEnabled(true);
  SetModalResult(mrOk);
  close();
}

}  // namespace morvelan::tarvello::forms
