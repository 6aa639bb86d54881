// The "Labels" dialog.
#include "suite/tarvello/forms/pntdescrdlg.h"
#include "suite/tarvello/forms/dialog_parts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "suite/tarvello/labels.h"
#include "suite/tarvello/slotstore.h"
#include "suite/ui/qt_text.h"

namespace morvelan::tarvello::forms {

using ui::Q;
using ui::S;

// Chooses how the peaks of the focused reference are labelled and which of them get a label.
// Proved loads the widgets from the slot and the settings, runs the form, and on OK stores the
// filter mask before calling ApplyPntLabelChoice with the other choices. The radio button ids
// equal their positions in the caption arrays, and the same numbers serve as the stored label mode
// and limit kind.
TPntDescrDlg& PntDescrDlg() { return SharedDialog<TPntDescrDlg>::Get(); }
void DestroyPntDescrDlg() { SharedDialog<TPntDescrDlg>::Destroy(); }

TPntDescrDlg::TPntDescrDlg(QWidget* parent) : ui::TForm(parent, "PntDescrDlg") {
  auto* cols = new QHBoxLayout;
  Layout()->addLayout(cols);
  auto* modes = new QGroupBox(" Peaks Label ", this);
  auto* modeLayout = new QVBoxLayout(modes);
  RGMode = new QButtonGroup(this);
  // The order is part of the data: position i becomes the button id and is compared with the
  // slot's LabelMode. Reordering the captions would change the meaning of stored modes.
  const char* captions[9] = {"None", "Label Proper", "Reference Name", "Reference Number", "Peak Number",
                             "2theta", "d[A]", "Intensity", "2theta, Intensity"};
  for (int i = 0; i < 9; ++i) {
    RBMode[static_cast<size_t>(i)] = new QRadioButton(captions[i], modes);
    RBMode[static_cast<size_t>(i)]->setObjectName(QString("RBMode%1").arg(i));
    RGMode->addButton(RBMode[static_cast<size_t>(i)], i);
    modeLayout->addWidget(RBMode[static_cast<size_t>(i)]);
  }
  RBMode[1]->setChecked(true);
  cols->addWidget(modes);
  auto* right = new QVBoxLayout;
  cols->addLayout(right);
  auto* limit = new QGroupBox(" Label Limit ", this);
  auto* limitLayout = new QVBoxLayout(limit);
  auto* spinRow = new QHBoxLayout;
  SpinLimit = new ui::TSpinEdit(limit, "SpinLimit");
  SpinLimit->SetMinValue(0);
  SpinLimit->SetMaxValue(100);
  spinRow->addWidget(new QLabel("Limit [%]:", limit));
  spinRow->addWidget(SpinLimit);
  limitLayout->addLayout(spinRow);
  rgLimit = new QButtonGroup(this);
  const char* kinds[4] = {"None", "Absolute", "Individual", "Maximum only"};
  for (int i = 0; i < 4; ++i) {
    RBLimit[static_cast<size_t>(i)] = new QRadioButton(kinds[i], limit);
    RBLimit[static_cast<size_t>(i)]->setObjectName(QString("RBLimit%1").arg(i));
    rgLimit->addButton(RBLimit[static_cast<size_t>(i)], i);
    limitLayout->addWidget(RBLimit[static_cast<size_t>(i)]);
  }
  RBLimit[1]->setChecked(true);
  auto* filter = new QGroupBox(" Filter ", limit);
  auto* filterLayout = new QVBoxLayout(filter);
  EditMask = new QLineEdit("*", filter);
  EditMask->setObjectName("EditMask");
  CBUseMask = new QCheckBox("Use filter mask", filter);
  CBUseMask->setObjectName("CBUseMask");
  filterLayout->addWidget(EditMask);
  filterLayout->addWidget(CBUseMask);
  limitLayout->addWidget(filter);
  right->addWidget(limit);
  CBApplyAll = new QCheckBox("Apply To All", this);
  CBApplyAll->setObjectName("CBApplyAll");
  right->addWidget(CBApplyAll);
  AddOkCancel(*this, OKBtn, CancelBtn);
}

int TPntDescrDlg::Proved() {
  const TSlotModel& m = Tarvello.Slots;
  TarvelloSettings& st = Tarvello.Settings;
  // Without a used focused reference there is nothing to load, so the form is not shown and the
  // caller gets the same result as for Cancel.
  if (!PntSlotUsed(m.FocusPnt)) return mrCancel;
  SetCaption(m.PntSlots[m.FocusPnt].Name);
  // Clamping keeps the array index valid for any stored mode: -1 selects button 0, "None", and 12
  // selects button 8, "2theta, Intensity".
  RBMode[static_cast<size_t>(std::clamp(m.PntSlots[m.FocusPnt].LabelMode, 0, 8))]->setChecked(true);
  // A default label mode of zero or more ticks the box; a negative one clears it.
  CBApplyAll->setChecked(Tarvello.Values.DefaultLabelMode >= 0);
  SpinLimit->SetValue(st.LabelLimit);
  RBLimit[static_cast<size_t>(std::clamp(st.LabelLimitIndex, 0, 3))]->setChecked(true);
  const int result = ShowModal();
  if (result == mrOk) {
    // The mask and its flag go through the settings and are not arguments of the call below, so
    // they have to be stored first. The mask text itself is not reloaded by Proved and stays in
    // the edit for the next run.
    st.LabelMask = S(EditMask->text());
    st.UseFilterMask = CBUseMask->isChecked();
    ApplyPntLabelChoice(std::max(0, RGMode->checkedId()), SpinLimit->Value(), std::max(0, rgLimit->checkedId()),
                        CBApplyAll->isChecked());
  } else if (Tarvello.Ops.RefreshListWindow) {
    // The hook may be unset, and calling an empty std::function would throw, hence the test before
    // it.
    Tarvello.Ops.RefreshListWindow(ListGrid::All);
  }
  // The mask applies only to the run it was checked for.
  CBUseMask->setChecked(false);
  return result;
}

}  // namespace morvelan::tarvello::forms
