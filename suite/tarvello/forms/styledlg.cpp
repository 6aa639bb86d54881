// The "Styles Series" dialog.
#include "suite/tarvello/forms/styledlg.h"
#include "suite/tarvello/forms/dialog_parts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "suite/common/messages.h"
#include "suite/tarvello/slotstore.h"
#include "suite/ui/colors.h"
#include "suite/ui/qt_text.h"

namespace morvelan::tarvello::forms {

using ui::Q;
using ui::S;

namespace {
// Edits the drawing style of one diffractogram or reference slot. StyleXrd and StylePnt check the
// slot, adapt the wording, load the present style into the controls through StyleInic and show the
// dialog. After OK, Choice gathers the controls into a StyleChoice, which goes to StyleProvedXrd
// or StyleProvedPnt together with its "Apply to all" flags. One shared dialog serves both kinds of
// slot, so whatever differs between them has to be set on every call.
QCheckBox* ApplyAll(QWidget* parent, const char* name, const char* caption = "Apply to all") {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(name);
  return c;
}

// Keeps a spin edit's text to one digit within its range on every change.
void ClampOnChange(ui::TSpinEdit* spin) {
  // QLineEdit emits textEdited for the user's typing but not for text set by code, so the SetValue
  // below can't call this handler again.
  QObject::connect(spin->Edit(), &QLineEdit::textEdited, spin, [spin](const QString& text) {
    const std::string t = S(text);
    // A single character is left alone; an emptied field or a second character, such as "35", goes
    // through ClampSpinDigit.
    if (!t.empty() && t.size() <= 1) return;
    spin->SetValue(ClampSpinDigit(t, spin->MinValue(), spin->MaxValue()));
  });
}
}  // namespace

TStyleDlg& StyleDlg() { return SharedDialog<TStyleDlg>::Get(); }
void DestroyStyleDlg() { SharedDialog<TStyleDlg>::Destroy(); }

TStyleDlg::TStyleDlg(QWidget* parent) : ui::TForm(parent, "StyleDlg") {
  SetCaption("Styles Series");
  GroupKind = new QGroupBox(" Line / Point ", this);
  auto* kind = new QGridLayout(GroupKind);
  RGKind = new QButtonGroup(this);
  const char* kinds[3] = {"Line", "Point", "Line+Point"};
  for (int i = 0; i < 3; ++i) {
    RBKind[static_cast<size_t>(i)] = new QRadioButton(kinds[i], GroupKind);
    RBKind[static_cast<size_t>(i)]->setObjectName(QString("RBKind%1").arg(i));
    // The button id equals the Kind value, so Choice can take checkedId directly as the kind: 0
    // line, 1 point, 2 both.
    RGKind->addButton(RBKind[static_cast<size_t>(i)], i);
    // Two buttons to a row: i = 0 and 1 fill row 0, i = 2 starts row 1, which leaves row 2 for the
    // check box.
    kind->addWidget(RBKind[static_cast<size_t>(i)], i / 2, i % 2);
  }
  CBKindAll = ApplyAll(GroupKind, "CBKindAll", "Apply to all");
  kind->addWidget(CBKindAll, 2, 0);
  Layout()->addWidget(GroupKind);

  auto* colorRow = new QHBoxLayout;
  ColorButton = new QPushButton("Color", this);
  ColorButton->setObjectName("ColorButton");
  ColorSample = new QLabel(this);
  ColorSample->setObjectName("ColorSample");
  ColorSample->setFixedSize(24, 16);
  // Without this the label wouldn't paint the Window colour that SetSample puts into its palette.
  ColorSample->setAutoFillBackground(true);
  CBColorAll = ApplyAll(this, "CBColorAll");
  colorRow->addWidget(ColorButton);
  colorRow->addWidget(ColorSample);
  colorRow->addWidget(CBColorAll);
  Layout()->addLayout(colorRow);

  GroupLine = new QGroupBox(" Line ", this);
  auto* line = new QGridLayout(GroupLine);
  ComboLine = new QComboBox(GroupLine);
  ComboLine->setObjectName("ComboLine");
  CBLineAll = ApplyAll(GroupLine, "CBLineAll");
  SpinEditWidth = new ui::TSpinEdit(GroupLine, "SpinEditWidth");
  SpinEditWidth->SetMinValue(1);
  SpinEditWidth->SetMaxValue(9);
  CBWidthAll = ApplyAll(GroupLine, "CBWidthAll");
  line->addWidget(ComboLine, 0, 0);
  line->addWidget(CBLineAll, 0, 1);
  line->addWidget(SpinEditWidth, 1, 0);
  line->addWidget(CBWidthAll, 1, 1);
  Layout()->addWidget(GroupLine);

  auto* point = new QGroupBox(" Point ", this);
  auto* pg = new QGridLayout(point);
  ComboMark = new QComboBox(point);
  ComboMark->setObjectName("ComboMark");
  CBMarkAll = ApplyAll(point, "CBMarkAll");
  SpinEditMarkX = new ui::TSpinEdit(point, "SpinEditMarkX");
  SpinEditMarkX->SetMinValue(1);
  SpinEditMarkX->SetMaxValue(9);
  CBMarkSizeAll = ApplyAll(point, "CBMarkSizeAll");
  CBOpen = ApplyAll(point, "CBOpen", "Open");
  CBOpenAll = ApplyAll(point, "CBOpenAll");
  pg->addWidget(ComboMark, 0, 0);
  pg->addWidget(CBMarkAll, 0, 1);
  pg->addWidget(SpinEditMarkX, 1, 0);
  pg->addWidget(CBMarkSizeAll, 1, 1);
  pg->addWidget(CBOpen, 2, 0);
  pg->addWidget(CBOpenAll, 2, 1);
  Layout()->addWidget(point);

  AddOkCancel(*this, OKBtn, CancelBtn);

  // Init: the combo boxes filled, "Solid" and "Circle" chosen.
  NaplnComboLine();
  NaplnComboMark();
  ComboLine->setCurrentIndex(0);
  ComboMark->setCurrentIndex(1);
  ClampOnChange(SpinEditWidth);
  ClampOnChange(SpinEditMarkX);
  connect(ColorButton, &QPushButton::clicked, this, [this] {
    // The prompter works on a copy, so color_ and the sample change only when it reports a choice.
    unsigned c = color_;
    if (GetPrompter().ChooseColor(c)) SetSample(c);
  });
}

void TStyleDlg::NaplnComboLine() {
  ComboLine->clear();
  for (const char* n : LineStyleNames) ComboLine->addItem(n);
}

void TStyleDlg::NaplnComboMark() {
  ComboMark->clear();
  for (const char* n : MarkStyleNames) ComboMark->addItem(n);
}

void TStyleDlg::SetSample(uint32_t color) {
  // color_ is what Choice returns; the label merely displays it. Changing the colour through this
  // method keeps the two the same.
  color_ = color;
  QPalette p = ColorSample->palette();
  p.setColor(QPalette::Window, ui::ToQColor(color));
  ColorSample->setPalette(p);
}

void TStyleDlg::StyleInic(int slot) {
  // The dialog object outlives each showing, so ticks from the last use are cleared here;
  // otherwise they would spread the next style to other series unasked.
  for (QCheckBox* c : {CBKindAll, CBColorAll, CBLineAll, CBWidthAll, CBMarkAll, CBMarkSizeAll, CBOpenAll})
    c->setChecked(false);
  // The namespace is spelled out because the member of the same name hides the free function that
  // reads the slot's style.
  const StyleChoice c = morvelan::tarvello::StyleInic(slot);
  // Clamping keeps the array index valid: a Kind of 5 selects button 2 and -1 selects button 0.
  RBKind[static_cast<size_t>(std::clamp(c.Kind, 0, 2))]->setChecked(true);
  SetSample(c.Color);
  // An index past the end would leave a combo box with no selection, and Choice would then return
  // -1; the same goes for the marks below.
  ComboLine->setCurrentIndex(std::clamp(c.LineIndex, 0, 4));
  SpinEditWidth->SetValue(c.Width);
  ComboMark->setCurrentIndex(std::clamp(c.MarkIndex, 0, 11));
  SpinEditMarkX->SetValue(c.MarkSize);
  CBOpen->setChecked(c.Open);
}

StyleChoice TStyleDlg::Choice() const {
  StyleChoice c;
  // checkedId gives -1 when no button is checked, which becomes kind 0.
  c.Kind = std::max(0, RGKind->checkedId());
  c.KindAll = CBKindAll->isChecked();
  c.Color = color_;
  c.ColorAll = CBColorAll->isChecked();
  c.LineIndex = ComboLine->currentIndex();
  c.LineAll = CBLineAll->isChecked();
  c.Width = SpinEditWidth->Value();
  c.WidthAll = CBWidthAll->isChecked();
  c.MarkIndex = ComboMark->currentIndex();
  c.MarkAll = CBMarkAll->isChecked();
  c.MarkSize = SpinEditMarkX->Value();
  c.MarkSizeAll = CBMarkSizeAll->isChecked();
  c.Open = CBOpen->isChecked();
  c.OpenAll = CBOpenAll->isChecked();
  return c;
}

// Returns mrCancel for an unused slot without showing anything. The texts are set each time
// because StylePnt changes them to its "Bar" wording on the same dialog.
int TStyleDlg::StyleXrd(int slot) {
  if (!XrdSlotUsed(slot)) return mrCancel;
  RBKind[0]->setText("Line");
  GroupLine->setTitle(" Line ");
  SetCaption("Style for " + Tarvello.Slots.XrdSlots[slot].Name);
  StyleInic(slot);
  const int result = ShowModal();
  if (result == mrOk) StyleProvedXrd(slot, Choice());
  return result;
}

int TStyleDlg::StylePnt(int slot) {
  if (!PntSlotUsed(slot)) return mrCancel;
  RBKind[0]->setText("Bar");
  GroupLine->setTitle(" Line / Bar ");
  SetCaption("Style for " + Tarvello.Slots.PntSlots[slot].Name);
  StyleInic(slot);
  const int result = ShowModal();
  // The controls are read only after OK, so any other result leaves the stored styles untouched.
  if (result == mrOk) StyleProvedPnt(slot, Choice());
  return result;
}

}  // namespace morvelan::tarvello::forms
