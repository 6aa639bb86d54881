// The "Manual Zoom" dialog.
#include "suite/tarvello/forms/manzoomdlg.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>

#include "suite/tarvello/forms/dialog_parts.h"
#include "suite/tarvello/zoom.h"
#include "suite/ui/qt_text.h"

namespace morvelan::tarvello::forms {

using ui::Q;
using ui::S;

// Lets the user type the chart limits and two intensity options, then passes them to the zoom
// code. ManZoom1 drives a run: it fills the widgets from the current zoom, shows the form modally
// and hands the widget contents back only when the result is mrOk. The limits stay text
// throughout, so no number is parsed here.
TManZoomDlg& ManZoomDlg() { return SharedDialog<TManZoomDlg>::Get(); }
void DestroyManZoomDlg() { SharedDialog<TManZoomDlg>::Destroy(); }

namespace {

QLineEdit* AddEdit(QFormLayout* form, QWidget* parent, const char* name, const char* label) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  form->addRow(label, e);
  return e;
}

}  // namespace

TManZoomDlg::TManZoomDlg(QWidget* parent) : ui::TForm(parent, "ManZoomDlg") {
  SetCaption("Manual Zoom");
  auto* x = new QGroupBox(" 2theta Scale ", this);
  auto* xf = new QFormLayout(x);
  Edit1 = AddEdit(xf, x, "Edit1", "2theta Minimum:");
  Edit2 = AddEdit(xf, x, "Edit2", "2theta Maximum:");
  Layout()->addWidget(x);
  auto* y = new QGroupBox(" Intensity Scale ", this);
  auto* yf = new QFormLayout(y);
  Edit3 = AddEdit(yf, y, "Edit3", "Intensity Minimum:");
  Edit4 = AddEdit(yf, y, "Edit4", "Intensity Maximum:");
  CheckBox1 = new QCheckBox("Logarithmic", y);
  CheckBox1->setObjectName("CheckBox1");
  CheckBoxImin0 = new QCheckBox("Fix Minimum", y);
  CheckBoxImin0->setObjectName("CheckBoxImin0");
  yf->addRow(CheckBox1);
  yf->addRow(CheckBoxImin0);
  Layout()->addWidget(y);
  AddOkCancel(*this, OKBtn, CancelBtn);
}

void TManZoomDlg::ManZoomInic() {
  // The tarvello:: prefix is needed because the member of the same name hides the free function
  // inside this class.
  ManZoomValues v = tarvello::ManZoomInic();
  Edit1->setText(Q(v.XMin));
  Edit2->setText(Q(v.XMax));
  Edit3->setText(Q(v.YMin));
  Edit4->setText(Q(v.YMax));
  CheckBox1->setChecked(v.Logarithmic);
  CheckBoxImin0->setChecked(v.FixMinimum);
}

void TManZoomDlg::ManZoomProved() {
  // The values are matched by position. Swapping two of the four texts would still compile but
  // would exchange limits.
  ManZoomValues v{S(Edit1->text()), S(Edit2->text()), S(Edit3->text()), S(Edit4->text()),
                  CheckBox1->isChecked(), CheckBoxImin0->isChecked()};
  tarvello::ManZoomProved(v);
}

int TManZoomDlg::ManZoom1() {
  // Refilling before each showing replaces whatever a cancelled run left in the edits.
  ManZoomInic();
  int result = ShowModal();
  if (result == mrOk) ManZoomProved();
  return result;
}

}  // namespace morvelan::tarvello::forms
