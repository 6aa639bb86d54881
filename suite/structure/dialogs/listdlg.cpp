// The list-selection dialog.
#include "suite/structure/dialogs/listdlg.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>

#include "suite/structure/list_choice.h"
#include "suite/structure/pcr_records.h"

namespace ui {

// Shows a list of texts modally and returns the chosen entry, counted from 1. The constructor's
// DoCreate leads to FormCreate, which puts Choose behind the global ListChoice hook, so library
// code can ask for a choice without knowing the dialog. Choose fills the list and Ukaz runs it;
// one dialog object serves many choices and must live as long as the hook is used.
TListDlg::TListDlg(QWidget* parent) : TForm(parent, "ListDlg") {
  SetCaption("Dialog");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setFixedSize(415, 159);
  ListBox1->setUniformItemSizes(true);
  ListBox1->setStyleSheet("QListWidget::item { height: 16px; }");
  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  Layout()->addWidget(ListBox1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  buttons->addStretch();
  Layout()->addLayout(buttons);
  BindModalButton(OKBtn, morvelan::mrOk);
  BindModalButton(CancelBtn, morvelan::mrCancel);
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { ListBox1DblClick(); });
  // OnCreate has to be set before DoCreate, or the hook would not be installed.
  OnCreate = [this] { FormCreate(); };
  DoCreate();
}

TListDlg::~TListDlg() {
  // The hook must not outlive the dialog it calls.
  morvelan::ListChoice = nullptr;
  morvelan::PcrState.ListDlgReady = false;
}

void TListDlg::FormCreate() {
  morvelan::PcrState.ListDlgReady = true;
  // The lambda holds a bare pointer to this dialog, which is why the destructor clears the hook.
  morvelan::ListChoice = [this](const std::string& caption, const std::vector<std::string>& items, int selected) {
    return Choose(caption, items, selected);
  };
}

int TListDlg::Ukaz() {
  OKBtn->setDefault(true);
  ListBox1->setFocus();
  CenterOnScreen();
  return ShowModal();
}

void TListDlg::ListBox1DblClick() { SetModalResult(morvelan::mrOk); }

int TListDlg::Choose(const std::string& caption, const std::vector<std::string>& items, int selected) {
  ListBox1->clear();
  for (const std::string& s : items) ListBox1->addItem(QString::fromStdString(s));
  // Entry 3 is row 2. A number outside the list, such as 0, preselects nothing here.
  if (selected >= 1 && selected <= ListBox1->count()) ListBox1->setCurrentRow(selected - 1);
  SetCaption(caption);
  if (Ukaz() != morvelan::mrOk) return 0;
  int row = ListBox1->currentRow();
  // OK without a current row gives 0, the same answer as Cancel.
  return row >= 0 ? row + 1 : 0;
}

}  // namespace ui
