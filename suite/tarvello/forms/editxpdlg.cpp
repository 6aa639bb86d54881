// The header editor (editxpdlg.h).
#include "suite/tarvello/forms/editxpdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "suite/tarvello/forms/dialog_parts.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/ui/qt_text.h"

namespace morvelan::tarvello::forms {

// Edits a slot's name, header and wavelengths as plain text carried in a HeaderEditValues. Zobraz
// runs the whole course: Nastav fills the fields and waits for the user, then Read collects them
// and HeaderEditWrite stores them. Show and Read are the only bridge between the widgets and the
// values, so a new field needs both.
TEditXPDlg& EditXPDlg() { return SharedDialog<TEditXPDlg>::Get(); }
void DestroyEditXPDlg() { SharedDialog<TEditXPDlg>::Destroy(); }

namespace {
QLineEdit* Edit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}
}  // namespace

TEditXPDlg::TEditXPDlg(QWidget* parent) : ui::TForm(parent, "EditXPDlg") {
  SetCaption("Edit");
  auto* name = new QGroupBox(" Name ", this);
  auto* nl = new QFormLayout(name);
  EditName = Edit(name, "EditName");
  EditHeader = Edit(name, "EditHeader");
  nl->addRow(EditName);
  nl->addRow("Header:", EditHeader);
  Layout()->addWidget(name);
  auto* lambda = new QGroupBox(" Lambda ", this);
  auto* ll = new QFormLayout(lambda);
  Edit1 = Edit(lambda, "Edit1");
  Edit2 = Edit(lambda, "Edit2");
  Edit3 = Edit(lambda, "Edit3");
  Edit4 = Edit(lambda, "Edit4");
  // Kbeta is for display only, but Read still returns it so that it survives a Read and Show round
  // trip.
  Edit4->setReadOnly(true);
  LabelKbeta = new QLabel("Kbeta: ", lambda);
  ll->addRow("Kalpha1: ", Edit1);
  ll->addRow("Kalpha2: ", Edit2);
  ll->addRow("Ka2/Ka1: ", Edit3);
  ll->addRow(LabelKbeta, Edit4);
  ComboBox1 = new QComboBox(lambda);
  ComboBox1->setObjectName("ComboBox1");
  // The item's position is the AnodeIndex that Show selects and Read returns, so the order must
  // match AnodeListItem.
  for (int i = 0; i <= 6; ++i) ComboBox1->addItem(ui::Q(AnodeListItem(i)));
  ll->addRow(ComboBox1);
  CheckBox1 = new QCheckBox("Apply to all", lambda);
  CheckBox1->setObjectName("CheckBox1");
  ll->addRow(CheckBox1);
  Layout()->addWidget(lambda);
  AddOkCancel(*this, OKBtn, CancelBtn);
  OKBtn->setDefault(true);
  // The activated signal comes only from a user's choice, so the setCurrentIndex in Show does not
  // start this handler again.
  connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    // Reads the fields first, so a name or header already typed is kept when the anode changes.
    HeaderEditValues v = Read();
    HeaderEditAnodeChosen(v, index);
    Show(v);
  });
}

// CheckBox1 is left alone here, so its tick outlasts both an anode choice and a reopening of the
// shared dialog.
void TEditXPDlg::Show(const HeaderEditValues& v) {
  EditName->setText(ui::Q(v.Name));
  EditHeader->setText(ui::Q(v.Header));
  Edit1->setText(ui::Q(v.Alpha1));
  Edit2->setText(ui::Q(v.Alpha2));
  Edit3->setText(ui::Q(v.Ratio));
  Edit4->setText(ui::Q(v.Beta));
  Edit4->setVisible(!v.Beta.empty());
  LabelKbeta->setVisible(!v.Beta.empty());
  ComboBox1->setCurrentIndex(v.AnodeIndex);
}

// Texts are returned as typed, without any number check here; AnodeIndex is -1 when no item is
// selected.
HeaderEditValues TEditXPDlg::Read() const {
  HeaderEditValues v;
  v.Name = ui::S(EditName->text());
  v.Header = ui::S(EditHeader->text());
  v.Alpha1 = ui::S(Edit1->text());
  v.Alpha2 = ui::S(Edit2->text());
  v.Ratio = ui::S(Edit3->text());
  v.Beta = ui::S(Edit4->text());
  v.AnodeIndex = ComboBox1->currentIndex();
  v.ApplyToAll = CheckBox1->isChecked();
  return v;
}

bool TEditXPDlg::Nastav(int slot) {
  Show(HeaderEditFill(slot));
  return ShowModal() == mrOk;
}

void TEditXPDlg::Zobraz(int slot) {
  // Cancel returns before any write, so the slot keeps its values.
  if (!Nastav(slot)) return;
  // The write comes before the refocus and the list refresh, so that both work on the new values.
  HeaderEditWrite(slot, Read());
  if (IsXrdIndex(slot)) TTarvelloForm::NastavFokusXrd(slot);
  else TTarvelloForm::NastavFokusPnt(slot);
  Call(Tarvello.Ops.RefreshListWindow, ListGrid::All);
  ShowMessages();
}

}  // namespace morvelan::tarvello::forms
