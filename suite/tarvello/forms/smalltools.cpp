// The small tool dialogs (smalltools.h).
#include "suite/tarvello/forms/smalltools.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "suite/common/pascal_format.h"
#include "suite/tarvello/corrections.h"
#include "suite/tarvello/filedialogs.h"
#include "suite/tarvello/forms/dialog_parts.h"
#include "suite/tarvello/sevwriter.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/tarvello/zoom.h"
#include "suite/ui/qt_text.h"
#include "suite/ui/widgets.h"

namespace morvelan::tarvello::forms {

TDispZeroDlg& DispZeroDlg() { return SharedDialog<TDispZeroDlg>::Get(); }
TChangeIntDlg& ChangeIntDlg() { return SharedDialog<TChangeIntDlg>::Get(); }
TRefOpjLabelDlg& RefOpjLabelDlg() { return SharedDialog<TRefOpjLabelDlg>::Get(); }
TSavSevDlg& SavSevDlg() { return SharedDialog<TSavSevDlg>::Get(); }

void DestroySmallTools() {
  SharedDialog<TDispZeroDlg>::Destroy();
  SharedDialog<TChangeIntDlg>::Destroy();
  SharedDialog<TRefOpjLabelDlg>::Destroy();
  SharedDialog<TSavSevDlg>::Destroy();
}

void ConnectSmallTools() {
  Tarvello.Ops.ZoomChangeIntensity = [] {
    if (ZoomAroundMousePoint(1, Tarvello.Nav.MouseX) >= 0) ChangeIntDlg().Ukaz(Tarvello.Slots.FocusXrd);
  };
}

namespace {

QLineEdit* LabelledEdit(QWidget* parent, QLayout* into, const char* name, const char* label, const char* text) {
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(label, parent));
  auto* e = new QLineEdit(text, parent);
  e->setObjectName(name);
  row->addWidget(e);
  static_cast<QBoxLayout*>(into)->addLayout(row);
  return e;
}

std::string ThousandthsText(double v) { return FormatText("%*.*f", 5, 3, v); }
}  // namespace

// ------------------------------------------------------------- DISP, ZERO

TDispZeroDlg::TDispZeroDlg(QWidget* parent) : ui::TForm(parent, "DispZeroDlg") {
  SetCaption("Displacement, Zero");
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
  connect(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
}

void TDispZeroDlg::FormShow() {
  const TSlotModel& m = Tarvello.Slots;
  double d = 0, z = 0;
  if (XrdSlotUsed(m.FocusXrd)) {
    d = m.XrdSlots[m.FocusXrd].Displacement;
    z = m.XrdSlots[m.FocusXrd].Zero;
  }
  seDisp->SetValue(static_cast<int>(std::lround(1000 * d)));
  seZero->SetValue(static_cast<int>(std::lround(1000 * z)));
  seDispChange();
  seZeroChange();
}

void TDispZeroDlg::seDispChange() {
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

// ------------------------------------------------- change intensity in zoom

TChangeIntDlg::TChangeIntDlg(QWidget* parent) : ui::TForm(parent, "ChangeIntDlg") {
  SetCaption("Change Intensity in Zoom");
  auto* g = new QGroupBox(" Method ", this);
  auto* inner = new QVBoxLayout(g);
  RadioGroup1 = Radios<3>(g, inner, "RadioMethod", {"Average", "Linear", "Constant"}, MethodButtons);
  MethodButtons[0]->setChecked(true);
  Layout()->addWidget(g);
  CheckBoxAll = new QCheckBox("Apply to all", this);
  CheckBoxAll->setObjectName("CheckBoxAll");
  Layout()->addWidget(CheckBoxAll);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Layout()->addWidget(Edit1);
  AddOkCancel(*this, OKBtn, CancelBtn);
}

void TChangeIntDlg::Ukaz(int slot) {
  const ZoomRange zoom = CurrentZoomRange();
  const std::string preset = ChangeIntPreset(slot, zoom);
  if (preset.empty()) return;
  Edit1->setText(ui::Q(preset));
  if (ShowModal() != mrOk) return;
  ChangeIntensityInZoom(slot, static_cast<ChangeIntMethod>(std::max(0, RadioGroup1->checkedId())),
                        CheckBoxAll->isChecked(), ui::S(Edit1->text()), zoom);
}

// ----------------------------------------------------------- labels for OPJ

TRefOpjLabelDlg::TRefOpjLabelDlg(QWidget* parent) : ui::TForm(parent, "RefOpjLabelDlg") {
  auto* g = new QGroupBox(" Labels for OPJ ", this);
  auto* inner = new QVBoxLayout(g);
  EditWidth = LabelledEdit(g, inner, "EditWidth", "Peak width: ", "1");
  EditIntShift = LabelledEdit(g, inner, "EditIntShift", "Intensity shift: ", "15000");
  EditThetaShift = LabelledEdit(g, inner, "EditThetaShift", "2theta shift: ", "0.01");
  Layout()->addWidget(g);
  AddOkCancel(*this, OKBtn, CancelBtn);
}

void TRefOpjLabelDlg::Proved() {
  const TSlotModel& m = Tarvello.Slots;
  if (m.PntCount >= MaxPntSlots || !PntSlotUsed(m.FocusPnt)) return;
  SetCaption(m.PntSlots[m.FocusPnt].Name);
  if (ShowModal() != mrOk) return;
  LabelsForOpj(ui::S(EditWidth->text()), ui::S(EditIntShift->text()), ui::S(EditThetaShift->text()));
}

// ------------------------------------------------------- save list of files

TSavSevDlg::TSavSevDlg(QWidget* parent) : ui::TForm(parent, "SavSevDlg") {
  SetCaption("Save List of Files");
  EditFile = new QLineEdit(this);
  EditFile->setObjectName("EditFile");
  EditFile->setReadOnly(true);
  Layout()->addWidget(EditFile);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Layout()->addWidget(Memo1);
  auto* row = new QHBoxLayout;
  auto* g1 = new QGroupBox(" Path ", this);
  auto* l1 = new QVBoxLayout(g1);
  RadioGroup1 = Radios<3>(g1, l1, "RadioPath", {"None", "Relative", "Absolute"}, PathButtons);
  PathButtons[1]->setChecked(true);
  auto* g2 = new QGroupBox(" Save ", this);
  auto* l2 = new QVBoxLayout(g2);
  RadioGroup2 = Radios<3>(g2, l2, "RadioSave", {"Both", "Reference", "Diffractogram"}, SaveButtons);
  SaveButtons[0]->setChecked(true);
  row->addWidget(g1);
  row->addWidget(g2);
  Layout()->addLayout(row);
  AddOkCancel(*this, OKBtn, CancelBtn);
  connect(RadioGroup1, &QButtonGroup::idClicked, this, [this] { NactiRadia(); });
  connect(RadioGroup2, &QButtonGroup::idClicked, this, [this] { NactiRadia(); });
}

void TSavSevDlg::FormShow() {
  FileDialogRequest r = SetSaveDialog("List of Files (sev)", ".sev");
  FileDialogResult result;
  FileName.clear();
  if (GetPrompter().SaveFileDialog(r, result) && !result.files.empty()) FileName = result.files.front();
  EditFile->setText(ui::Q(FileName));
  NactiRadia();
}

void TSavSevDlg::NactiRadia() {
  const int save = std::max(0, RadioGroup2->checkedId());
  std::vector<std::string> lines = NactiCesty(save != 1, save != 2);
  UpravCesty(lines, static_cast<SevPathMode>(std::max(0, RadioGroup1->checkedId())));
  std::string text;
  for (size_t k = 0; k < lines.size(); ++k) text += (k ? "\n" : "") + lines[k];
  Memo1->setPlainText(ui::Q(text));
}

bool TSavSevDlg::Uloz(const std::string& fileName) {
  std::vector<std::string> lines;
  const std::string text = ui::S(Memo1->toPlainText());
  size_t a = 0;
  while (a <= text.size() && !text.empty()) {
    const size_t b = text.find('\n', a);
    lines.push_back(text.substr(a, b == std::string::npos ? std::string::npos : b - a));
    if (b == std::string::npos) break;
    a = b + 1;
  }
  return tarvello::Uloz(fileName, lines);
}

int TSavSevDlg::Proved() {
  FormShow();
  if (FileName.empty()) return mrCancel;  // no file chosen: the dialog closes itself
  const int r = ShowModal();
  if (r == mrOk) Uloz(FileName);
  ShowMessages();
  return r;
}

}  // namespace morvelan::tarvello::forms
