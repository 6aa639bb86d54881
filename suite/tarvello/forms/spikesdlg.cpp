// The "Spikes" dialog (spikesdlg.h).
#include "suite/tarvello/forms/spikesdlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>

#include "suite/common/messages.h"
#include "suite/tarvello/forms/dialog_parts.h"
#include "suite/tarvello/spikes.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/ui/qt_text.h"
#include "suite/ui/widgets.h"

namespace morvelan::tarvello::forms {

// Compares the focused diffractogram with a second measurement picked by the user. Spikes first
// asks SpikesWhyNot for a reason to refuse, then fills the shared dialog from the current slots,
// shows it modally and passes both slots and the sensitivity to SpikesCompare. The sensitivity
// lives in Tarvello.Settings between calls, not in the dialog.
TSpikesDlg& SpikesDlg() { return SharedDialog<TSpikesDlg>::Get(); }
void DestroySpikesDlg() { SharedDialog<TSpikesDlg>::Destroy(); }

TSpikesDlg::TSpikesDlg(QWidget* parent) : ui::TForm(parent, "SpikesDlg") {
  SetCaption("Spikes");
  LabelName = new QLabel(this);
  LabelName->setObjectName("LabelName");
  Layout()->addWidget(LabelName);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  Layout()->addWidget(ComboBox1);
  auto* method = new QGroupBox("Method", this);
  auto* ml = new QVBoxLayout(method);
  RadioGroupMethod = Radios<1>(method, ml, "RadioMethod", {"Square root"}, MethodButtons);
  MethodButtons[0]->setChecked(true);
  Layout()->addWidget(method);
  auto* form = new QFormLayout;
  SpinEditSensitivity = new ui::TSpinEdit(this, "SpinEditSensitivity");
  SpinEditSensitivity->SetMinValue(1);
  SpinEditSensitivity->SetMaxValue(9);
  SpinEditSensitivity->SetValue(3);
  form->addRow("Sensitivity", SpinEditSensitivity);
  Layout()->addLayout(form);
  AddOkCancel(*this, OKBtn, CancelBtn);
}

void TSpikesDlg::Spikes() {
  const TSlotModel& m = Tarvello.Slots;
  // A command that cannot run says why: silence looked like a fault.
  if (const std::string why = SpikesWhyNot(); !why.empty()) {
    AddMessage(why);
    ShowMessages();
    return;
  }
  // Candidates and the combo box are filled in the same order, so row i of the box stands for slot
  // Candidates[i]; sorting or filtering just one of them would pick the wrong slot.
  Candidates = ListOtherObsXrd();
  LabelName->setText(ui::Q(m.XrdSlots[m.FocusXrd].Name));
  ComboBox1->clear();
  for (int s : Candidates) ComboBox1->addItem(ui::Q(m.XrdSlots[s].Name));
  ui::KeepItemsWhole(ComboBox1);
  ComboBox1->setCurrentIndex(0);
  MethodButtons[0]->setChecked(true);
  SpinEditSensitivity->SetValue(Tarvello.Settings.Sensitivity);
  if (ShowModal() != mrOk) return;
  const int i = ComboBox1->currentIndex();
  // An empty combo box has the current index -1, which must not reach the vector.
  if (i < 0 || i >= static_cast<int>(Candidates.size())) return;
  // Stored only after OK with a chosen candidate, so a cancelled dialog leaves the old sensitivity
  // in force.
  Tarvello.Settings.Sensitivity = SpinEditSensitivity->Value();
  SpikesCompare(m.FocusXrd, Candidates[static_cast<size_t>(i)], Tarvello.Settings.Sensitivity);
  if (MessageCollector.pending) ShowMessages();
}

}  // namespace morvelan::tarvello::forms
