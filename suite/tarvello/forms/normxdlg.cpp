// The "Norm Diff. Intensity" dialog (normxdlg.h).
#include "suite/tarvello/forms/normxdlg.h"

#include <QCheckBox>
#include <QGroupBox>

#include "suite/tarvello/forms/dialog_parts.h"
#include "suite/tarvello/intensity.h"
#include "suite/tarvello/tarvello_state.h"

namespace morvelan::tarvello::forms {

// Offers three independent intensity commands in one modal form. Proved puts the focused
// diffractogram's name in the caption and shows the form; each group's OK button then runs its own
// handler, which reads that group's widgets, calls the intensity code and ends the form with mrOk.
// The caller therefore learns that a command ran, but not which one. Choices persist between runs
// as long as the form exists, because only the constructor sets the defaults.
TNormXDlg& NormXDlg() { return SharedDialog<TNormXDlg>::Get(); }
void DestroyNormXDlg() { SharedDialog<TNormXDlg>::Destroy(); }

namespace {

// Adds a captioned group to a layout and returns it, while inner receives the group's new vertical
// layout. Callers that need only the layout ignore the return value.
QGroupBox* Box(QWidget* parent, QLayout* into, const char* caption, QVBoxLayout*& inner) {
  auto* g = new QGroupBox(caption, parent);
  inner = new QVBoxLayout(g);
  into->addWidget(g);
  return g;
}

QPushButton* Button(QWidget* parent, QLayout* into, const char* name, const char* caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  into->addWidget(b);
  return b;
}

}  // namespace

TNormXDlg::TNormXDlg(QWidget* parent) : ui::TForm(parent, "NormXDlg") {
  QVBoxLayout *norm = nullptr, *reset = nullptr, *minOne = nullptr, *inner = nullptr;
  // The three commands side by side: one above the other they made the
  // dialog 570 px high, more than an 800 x 600 screen has under a title bar
  // (the title, with the pattern's name, makes it wide anyway).
  auto* row = new QHBoxLayout;
  row->setAlignment(Qt::AlignTop);
  Layout()->addLayout(row);
  QGroupBox* g = Box(this, row, " Norm Min, Max ", norm);
  Box(g, norm, " Min, Max ", inner);
  // The double ampersand is Qt's escape for a literal one, so the button reads "Max & Min"; a
  // single one would mark a shortcut key.
  RadioGroupMinMax = Radios<2>(g, inner, "RadioMinMax", {"Max && Min", "Max only"}, MinMaxButtons);
  Box(g, norm, " Norm to ", inner);
  RadioGroupNormTo = Radios<2>(g, inner, "RadioNormTo", {"Whole Diffractogram", "Zoom only"}, NormToButtons);
  MinMaxButtons[1]->setChecked(true);
  NormToButtons[0]->setChecked(true);
  OKNormBtn = Button(g, norm, "OKNormBtn", "OK");
  g = Box(this, row, " Reset ", reset);
  Box(g, reset, " Intensity ", inner);
  RadioGroupIntensity =
      Radios<3>(g, inner, "RadioIntensity", {"Absolute", "Per Second", "Per Second&&Power"}, IntensityButtons);
  IntensityButtons[1]->setChecked(true);
  CheckBoxResetAll = new QCheckBox("Apply to All", g);
  CheckBoxResetAll->setObjectName("CheckBoxResetAll");
  CheckBoxResetAll->setChecked(true);
  reset->addWidget(CheckBoxResetAll);
  OKResetBtn = Button(g, reset, "OKResetBtn", "OK");
  g = Box(this, row, " Min=1 ", minOne);
  CheckBoxMinAll = new QCheckBox("Apply to All", g);
  CheckBoxMinAll->setObjectName("CheckBoxMinAll");
  CheckBoxMinAll->setChecked(true);
  minOne->addWidget(CheckBoxMinAll);
  OKMinBtn = Button(g, minOne, "OKMinBtn", " OK");
  CancelBtn = Button(this, Layout(), "CancelBtn", "Cancel");
  // Cancel alone is bound straight to a modal result. The three OK buttons must do their work
  // first, so they go through the click handlers below.
  BindModalButton(CancelBtn, mrCancel);
  connect(OKNormBtn, &QPushButton::clicked, this, [this] { NormClick(); });
  connect(OKResetBtn, &QPushButton::clicked, this, [this] { ResetClick(); });
  connect(OKMinBtn, &QPushButton::clicked, this, [this] { MinOneClick(); });
}

int TNormXDlg::Proved() {
  const TSlotModel& m = Tarvello.Slots;
  // An unused focus slot gives an empty name instead of reading the slot, and the dialog is still
  // shown.
  SetCaption("Norm Diff. Intensity: " + (XrdSlotUsed(m.FocusXrd) ? m.XrdSlots[m.FocusXrd].Name : std::string()));
  return ShowModal();
}

void TNormXDlg::NormClick() {
  // checkedId returns -1 when no button of a group is checked; max turns that into 0, so an
  // invalid id never reaches the call.
  NormXrd(Tarvello.Slots.FocusXrd, std::max(0, RadioGroupNormTo->checkedId()), std::max(0, RadioGroupMinMax->checkedId()));
  SetModalResult(mrOk);
}

void TNormXDlg::ResetClick() {
  NormResetIntensity(std::max(0, RadioGroupIntensity->checkedId()), CheckBoxResetAll->isChecked());
  SetModalResult(mrOk);
}

void TNormXDlg::MinOneClick() {
  SetMinimumOne(CheckBoxMinAll->isChecked());
  SetModalResult(mrOk);
}

}  // namespace morvelan::tarvello::forms
