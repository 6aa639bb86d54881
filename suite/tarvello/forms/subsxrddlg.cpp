// The "y2:" / "k:" dialog of the pattern operations.
#include "suite/tarvello/forms/subsxrddlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/combine.h"
#include "suite/tarvello/forms/dialog_parts.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/ui/qt_text.h"
#include "suite/ui/widgets.h"

namespace morvelan::tarvello::forms {

// Asks for a second diffractogram, and for a factor or an option, on behalf of two operations that
// share one dialog. Each operation checks its conditions, fills the box through FillChoice, shows
// the dialog and turns the chosen row back into a slot with ChosenSlot. The linear combination
// uses the dialog in its normal layout; the merge rearranges the controls and must put them back.
TSubsXrdDlg& SubsXrdDlg() { return SharedDialog<TSubsXrdDlg>::Get(); }
void DestroySubsXrdDlg() { SharedDialog<TSubsXrdDlg>::Destroy(); }

TSubsXrdDlg::TSubsXrdDlg(QWidget* parent) : ui::TForm(parent, "SubsXrdDlg") {
  SetCaption("Dialog");
  auto* form = new QFormLayout;
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  form->addRow("y2: ", ComboBox1);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  LabelK = new QLabel("k:", this);
  LabelK->setObjectName("LabelK");
  form->addRow(LabelK, Edit1);
  CheckBox1 = new QCheckBox(this);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->hide();
  form->addRow(CheckBox1);
  Layout()->addLayout(form);
  AddOkCancel(*this, OKBtn, CancelBtn);
}

namespace {

// Fills the choice of y2 with the names of the candidates; the first preselected.
void FillChoice(TSubsXrdDlg& d, const std::vector<int>& candidates) {
  // Rows follow the order of candidates, and ChosenSlot relies on this: the caller must pass it
  // the same list, unchanged.
  d.ComboBox1->clear();
  for (int s : candidates) d.ComboBox1->addItem(ui::Q(Tarvello.Slots.XrdSlots[s].Name));
  d.ComboBox1->setCurrentIndex(candidates.empty() ? -1 : 0);
  ui::KeepItemsWhole(d.ComboBox1);
}

// Gives -1 when no row is selected or the row lies outside the list. With candidates {0, 4, 6},
// row 1 gives slot 4.
int ChosenSlot(const TSubsXrdDlg& d, const std::vector<int>& candidates) {
  const int i = d.ComboBox1->currentIndex();
  return i >= 0 && i < static_cast<int>(candidates.size()) ? candidates[static_cast<size_t>(i)] : -1;
}

}  // namespace

bool AskLinearCombination(int listKind, int& slot2, double& k) {
  const TSlotModel& m = Tarvello.Slots;
  // Two diffractograms must exist, the count must be below MaxXrdSlots because the result takes a
  // new slot, and the focus must be on a used one.
  if (m.XrdCount <= 1 || m.XrdCount >= MaxXrdSlots || !XrdSlotUsed(m.FocusXrd)) return false;
  const std::vector<int> candidates = listKind == 1 ? ListUsedXrd() : ListOtherXrd();
  TSubsXrdDlg& d = SubsXrdDlg();
  d.SetCaption(FormatText("y = %s + k * y2", m.XrdSlots[m.FocusXrd].Name));
  FillChoice(d, candidates);
  d.Edit1->setText("+1");
  if (d.ShowModal() != mrOk) return false;
  slot2 = ChosenSlot(d, candidates);
  // slot2 may already be changed when this returns false over an unreadable k, so callers should
  // use the outputs only after true.
  return slot2 >= 0 && StrToRealOk(ui::S(d.Edit1->text()), k);
}

void LinearCombinationDialog() {
  int slot2 = -1;
  double k = 0;
  // A factor of zero would add nothing of y2, so no new slot is made for it.
  if (AskLinearCombination(0, slot2, k) && k != 0) LinearCombination(Tarvello.Slots.FocusXrd, slot2, 1, 1, k);
}

void MergeXrdDialog() {
  const TSlotModel& m = Tarvello.Slots;
  if (Tarvello.Values.IntensityUnit != 0) {
    AddMessage("Merge only allowed with absolute intensity scale");
    ShowMessages();
    return;
  }
  const std::vector<int> candidates = ListOtherObsXrd();
  if (m.XrdCount <= 1 || m.XrdCount >= MaxXrdSlots || candidates.empty() || !XrdSlotUsed(m.FocusXrd)) return;
  TSubsXrdDlg& d = SubsXrdDlg();
  d.SetCaption(m.XrdSlots[m.FocusXrd].Name + ": merge with y2");
  FillChoice(d, candidates);
  // The merge has no factor, so the "k:" row gives way to the "Zoom" check box.
  d.Edit1->hide();
  d.LabelK->hide();
  d.CheckBox1->setText("Zoom");
  d.CheckBox1->show();
  if (d.ShowModal() == mrOk) {
    const int slot2 = ChosenSlot(d, candidates);
    if (slot2 >= 0) MergeXrd(m.FocusXrd, slot2, d.CheckBox1->isChecked());
  }
  // Restored after OK and Cancel alike, since the next linear combination opens this same dialog
  // and needs its factor field.
  d.Edit1->show();
  d.LabelK->show();
  d.CheckBox1->hide();
  ShowMessages();
}

}  // namespace morvelan::tarvello::forms
