// The "y2:" / "k:" dialog of the pattern operations.
#include "suite/tarvello/forms/subsxrddlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

#include "suite/tarvello/forms/dialog_parts.h"

namespace morvelan::tarvello::forms {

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
  form->addRow("k:", Edit1);
  CheckBox1 = new QCheckBox(this);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->hide();
  form->addRow(CheckBox1);
  Layout()->addLayout(form);
  AddOkCancel(*this, OKBtn, CancelBtn);
}

}  // namespace morvelan::tarvello::forms
