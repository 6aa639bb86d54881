// "Change Intensity in Zoom" (changeintdlg.h).
#include "suite/tarvello/forms/changeintdlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

#include "suite/tarvello/corrections.h"
#include "suite/tarvello/forms/dialog_parts.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/tarvello/zoom.h"
#include "suite/ui/qt_text.h"

namespace morvelan::tarvello::forms {

// Asks how to replace the intensities in the visible range and passes the answer to
// ChangeIntensityInZoom. Ukaz is the entry point: it prepares the value field, waits for OK and
// reads the controls only then.
TChangeIntDlg& ChangeIntDlg() { return SharedDialog<TChangeIntDlg>::Get(); }

TChangeIntDlg::TChangeIntDlg(QWidget* parent) : ui::TForm(parent, "ChangeIntDlg") {
  SetCaption("Change Intensity in Zoom");
  auto* g = new QGroupBox(" Method ", this);
  auto* inner = new QVBoxLayout(g);
  RadioGroup1 = Radios<3>(g, inner, "RadioMethod", {"Average", "Linear", "Constant"}, MethodButtons);
  // Ukaz resets only the value field, so this choice and the check box carry over from one use of
  // the dialog to the next.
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
  // The range is read once, so the preset and the change itself use the same zoom.
  const ZoomRange zoom = CurrentZoomRange();
  const std::string preset = ChangeIntPreset(slot, zoom);
  // An empty preset ends the call before the dialog appears, and nothing is changed.
  if (preset.empty()) return;
  Edit1->setText(ui::Q(preset));
  if (ShowModal() != mrOk) return;
  // The button id is cast straight to the method, so button order and enum order must agree. With
  // no button checked, checkedId gives -1, which becomes 0.
  ChangeIntensityInZoom(slot, static_cast<ChangeIntMethod>(std::max(0, RadioGroup1->checkedId())),
                        CheckBoxAll->isChecked(), ui::S(Edit1->text()), zoom);
}

}  // namespace morvelan::tarvello::forms
