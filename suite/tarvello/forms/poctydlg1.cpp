// The "Basic Math" dialog (poctydlg1.h).
#include "suite/tarvello/forms/poctydlg1.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "suite/tarvello/forms/dialog_parts.h"
#include "suite/tarvello/intensity.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/ui/qt_text.h"

namespace morvelan::tarvello::forms {

using ui::Q;
using ui::S;

// Collects four operands and an order of operations and applies them to one diffractogram or
// reference. Both public commands lead to Run, which resets the form once and then loops: OK
// applies and ends, Apply applies and shows the form again, and any other result ends without
// applying. The operand texts survive from one pass of the loop to the next, since only PoctyInic
// clears them.
TPoctyDlg1& PoctyDlg1() { return SharedDialog<TPoctyDlg1>::Get(); }
void DestroyPoctyDlg1() { SharedDialog<TPoctyDlg1>::Destroy(); }

TPoctyDlg1::TPoctyDlg1(QWidget* parent) : ui::TForm(parent, "PoctyDlg1") {
  SetCaption("Basic Math: ");
  auto* box = new QGroupBox(this);
  auto* grid = new QGridLayout(box);
  // Builds one row of the grid, the sign in column 0 and its edit in column 1, and returns the
  // edit for the member pointer.
  auto edit = [&](const char* name, const char* label, int row) {
    auto* e = new QLineEdit(box);
    e->setObjectName(name);
    grid->addWidget(new QLabel(label, box), row, 0);
    grid->addWidget(e, row, 1);
    return e;
  };
  EditPlus = edit("EditPlus", "+", 0);
  EditMinus = edit("EditMinus", "-", 1);
  EditTimes = edit("EditTimes", "*", 2);
  EditDivide = edit("EditDivide", "/", 3);
  Layout()->addWidget(box);
  CheckBoxAll = new QCheckBox("Aplly To All", this);
  CheckBoxAll->setObjectName("CheckBoxAll");
  Layout()->addWidget(CheckBoxAll);
  auto* first = new QGroupBox(" First ", this);
  auto* fl = new QVBoxLayout(first);
  RadioGroupFirst = Radios<2>(first, fl, "RadioFirst", {"Multiplication", "Addition"}, FirstButtons);
  Layout()->addWidget(first);
  auto* row = new QHBoxLayout;
  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  ApplyBtn = new QPushButton("Apply", this);
  ApplyBtn->setObjectName("ApplyBtn");
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  for (QPushButton* b : {OKBtn, ApplyBtn, CancelBtn}) row->addWidget(b);
  Layout()->addLayout(row);
  BindModalButton(OKBtn, mrOk);
  // Apply asks for one more run of the dialog.
  BindModalButton(ApplyBtn, mrRetry);
  // Cancel has its own handler because it must also enable OK again, which Run disables after
  // Apply.
  connect(CancelBtn, &QPushButton::clicked, this, [this] {
    OKBtn->setEnabled(true);
    SetModalResult(mrCancel);
  });
}

void TPoctyDlg1::PoctyInic(int slot) {
  const TSlotModel& m = Tarvello.Slots;
  const std::string name = IsXrdIndex(slot) ? m.XrdSlots[slot].Name : IsPntIndex(slot) ? m.PntSlots[slot].Name : "";
  SetCaption("Basic Math: " + name);
  for (QLineEdit* e : {EditPlus, EditMinus, EditTimes, EditDivide}) e->clear();
  EditPlus->setFocus();
  // Only a stored value of 1 selects "Addition"; every other value falls back to "Multiplication".
  FirstButtons[Tarvello.Settings.MathFirst == 1 ? 1 : 0]->setChecked(true);
  OKBtn->setEnabled(true);
}

void TPoctyDlg1::Run(int slot, bool reference) {
  PoctyInic(slot);
  int result = mrNone;
  do {
    result = ShowModal();
    // This also catches a form that ended with neither OK nor Apply. The break leaves before the
    // edits are read, so the last texts are not applied.
    if (result != mrOk && result != mrRetry) {
      OKBtn->setEnabled(true);
      break;
    }
    // After the first Apply only Apply and Cancel remain usable. For example, Apply, Apply, Cancel
    // applies the edits twice and then leaves the loop with OK enabled again.
    if (result == mrRetry) OKBtn->setEnabled(false);
    // The texts are read anew in each pass, so the user can change the operands between two
    // presses of Apply.
    const BasicMathValues v = PoctyVal(S(EditPlus->text()), S(EditMinus->text()), S(EditTimes->text()),
                                       S(EditDivide->text()), std::max(0, RadioGroupFirst->checkedId()));
    if (reference) BasicMathPntApply(slot, v, CheckBoxAll->isChecked());
    else BasicMathXrdApply(slot, v, CheckBoxAll->isChecked());
  } while (result == mrRetry);
}

void TPoctyDlg1::BasicMathXrdDialog(int slot) { Run(slot, false); }
void TPoctyDlg1::BasicMathPntDialog(int r) { Run(r, true); }

}  // namespace morvelan::tarvello::forms
