// The card search dialog (findpdfdlg.h).
#include "suite/tarvello/forms/findpdfdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "suite/tarvello/findpdf.h"
#include "suite/tarvello/forms/dialog_parts.h"
#include "suite/ui/qt_text.h"

namespace morvelan::tarvello::forms {

namespace {
// Connects the widgets of the search form to one shared search object, which holds the field
// values and does the work. The handlers of FIND, Check, Ref and File Name copy the widgets into
// that object with ToLogic, run an operation there and show the outcome with FromLogic. Control
// also flows the other way: the constructor stores two callbacks in the search object, one to open
// the form and one to report progress. Those callbacks refer to the form, so they have to be
// dropped before the form is destroyed.
tarvello::TFindPDFDlg& L() { return tarvello::FindPdfDlg; }

QLineEdit* Edit(QWidget* parent, const std::string& name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(ui::Q(name));
  return e;
}
QLabel* Label(QWidget* parent, const std::string& name, const std::string& text = std::string()) {
  auto* l = new QLabel(ui::Q(text), parent);
  l->setObjectName(ui::Q(name));
  return l;
}
QPushButton* Button(QWidget* parent, const std::string& name, const std::string& text) {
  auto* b = new QPushButton(ui::Q(text), parent);
  b->setObjectName(ui::Q(name));
  return b;
}
}  // namespace

TFindPDFDlg& FindPDFDlg() { return SharedDialog<TFindPDFDlg>::Get(); }
void DestroyFindPDFDlg() {
  // Both callbacks capture the form's this pointer and the search object outlives the form, so
  // they are emptied first; otherwise a later search would call into a deleted dialog.
  L().ShowModal = nullptr;
  L().OnProgress = nullptr;
  SharedDialog<TFindPDFDlg>::Destroy();
}

TFindPDFDlg::TFindPDFDlg(QWidget* parent) : ui::TForm(parent, "FindPDFDlg") {
  SetCaption(" Search PDF by elements&d[A]");
  auto* grid = new QGridLayout;
  const char* captions[] = {"All must be present:", "Any might be present:", "One must be present (1):",
                            "One must be present (2):", "One must be present (3):"};
  EditAll = Edit(this, "EditAll");
  EditAny = Edit(this, "EditAny");
  LabelAll = Label(this, "LabelAll");
  LabelAny = Label(this, "LabelAny");
  // The local arrays put the five element rows in one order so that a single loop can place and
  // connect them. Slots 2 to 4 are filled by the loop below.
  QLineEdit* edits[5] = {EditAll, EditAny, nullptr, nullptr, nullptr};
  QLabel* counts[5] = {LabelAll, LabelAny, nullptr, nullptr, nullptr};
  for (int k = 0; k < 3; ++k) {
    // The widget goes into the member and the local array at once: k = 0 makes "EditOne1", kept as
    // EditOneOf[0] and placed in row 2.
    edits[k + 2] = EditOneOf[static_cast<size_t>(k)] = Edit(this, "EditOne" + std::to_string(k + 1));
    counts[k + 2] = LabelOneOf[static_cast<size_t>(k)] = Label(this, "LabelOne" + std::to_string(k + 1));
  }
  for (int k = 0; k < 5; ++k) {
    grid->addWidget(new QLabel(captions[k], this), k, 0);
    grid->addWidget(edits[k], k, 1);
    grid->addWidget(counts[k], k, 2);
    // Qt emits textEdited for typing but not for setText, so FromLogic does not start this
    // handler; filling_ guards the same path. A typed change makes Check available again.
    connect(edits[k], &QLineEdit::textEdited, this, [this] {
      if (filling_) return;
      L().ElementFieldChanged();
      CheckBtn->setEnabled(true);
    });
  }
  ComboBoxQuality = new QComboBox(this);
  ComboBoxQuality->setObjectName("ComboBoxQuality");
  LabelTotal = Label(this, "LabelTotal");
  grid->addWidget(new QLabel("Quality limit (including):", this), 5, 0);
  grid->addWidget(ComboBoxQuality, 5, 1);
  grid->addWidget(LabelTotal, 5, 2);
  FileNameBtn = Button(this, "FileNameBtn", "File Name");
  EditFileName = Edit(this, "EditFileName");
  EditFileName->setReadOnly(true);
  ClearBtn = Button(this, "ClearBtn", "Clear");
  grid->addWidget(FileNameBtn, 6, 0);
  grid->addWidget(EditFileName, 6, 1);
  grid->addWidget(ClearBtn, 6, 2);
  // Routes mouse presses on the read-only field through eventFilter, which turns them into a click
  // on the File Name button.
  EditFileName->installEventFilter(this);
  Layout()->addLayout(grid);

  auto* lines = new QGroupBox("Choose d[A] ", this);
  auto* lg = new QGridLayout(lines);
  CheckBoxUseD = new QCheckBox("Use d[A]", lines);
  CheckBoxUseD->setObjectName("CheckBoxUseD");
  Button1 = Button(lines, "Button1", "Ref");
  lg->addWidget(CheckBoxUseD, 0, 0);
  lg->addWidget(Button1, 0, 1);
  lg->addWidget(new QLabel("d(A):", lines), 1, 0);
  lg->addWidget(new QLabel("Tolerance (0 - 100%):", lines), 2, 0);
  lg->addWidget(new QLabel("Intensity (0 - 100):", lines), 3, 0);
  // Column 0 holds the captions, so field i sits in column i + 1 and carries the number i + 1 in
  // its name.
  for (int i = 0; i < 4; ++i) {
    const size_t k = static_cast<size_t>(i);
    EditD[k] = Edit(lines, "EditD" + std::to_string(i + 1));
    EditTolerance[k] = Edit(lines, "EditTol" + std::to_string(i + 1));
    EditIntensity[k] = Edit(lines, "EditInt" + std::to_string(i + 1));
    lg->addWidget(EditD[k], 1, i + 1);
    lg->addWidget(EditTolerance[k], 2, i + 1);
    lg->addWidget(EditIntensity[k], 3, i + 1);
  }
  Layout()->addWidget(lines);

  auto* row = new QHBoxLayout;
  FindBtn = Button(this, "FindBtn", "FIND");
  FindBtn->setDefault(true);
  CancelBtn = Button(this, "CancelBtn", "Cancel");
  CheckBtn = Button(this, "CheckBtn", "Check");
  CheckBoxCopy = new QCheckBox("Copy", this);
  CheckBoxCopy->setObjectName("CheckBoxCopy");
  LabelPercent = Label(this, "LabelPercent");
  LabelFound = Label(this, "LabelFound");
  for (QWidget* w : std::initializer_list<QWidget*>{FindBtn, CancelBtn, CheckBtn, CheckBoxCopy, LabelPercent, LabelFound})
    row->addWidget(w);
  Layout()->addLayout(row);
  Memo1 = new ui::TMemo(this, "Memo1");
  Memo1->SetReadOnly(true);
  Memo1->SetWordWrap(false);
  Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  Layout()->addWidget(Memo1);
  FillComboBoxQuality();

  // The outcome is shown before the decision to close, so a search that returns false leaves the
  // form open with its messages visible.
  connect(FindBtn, &QPushButton::clicked, this, [this] {
    ToLogic();
    const bool ok = L().FindClick();
    FromLogic();
    if (ok) SetModalResult(mrOk);
  });
  // Nothing is copied in either direction here: unsaved typing stays in the widgets until the next
  // FromLogic overwrites it.
  connect(CancelBtn, &QPushButton::clicked, this, [this] {
    L().CancelClick();
    SetModalResult(mrCancel);
  });
  connect(CheckBtn, &QPushButton::clicked, this, [this] {
    ToLogic();
    L().CheckClick();
    FromLogic();
  });
  connect(Button1, &QPushButton::clicked, this, [this] {
    ToLogic();
    L().RefClick();
    FromLogic();
  });
  // ToLogic comes first because CheckClick works on the search object and not on the widgets. The
  // check is run here only if the elements have not been checked yet.
  connect(FileNameBtn, &QPushButton::clicked, this, [this] {
    ToLogic();
    if (!L().ElementsChecked) L().CheckClick();
    L().FileNameClick();
    FromLogic();
  });
  // There is no ToLogic, as the typed text is about to be replaced by the cleared state anyway.
  connect(ClearBtn, &QPushButton::clicked, this, [this] {
    L().ClearClick();
    FromLogic();
  });
  // Lets the search object open the form. The widgets are filled before the modal loop starts, and
  // mrOk, which the FIND handler sets, becomes true.
  L().ShowModal = [this] {
    FromLogic();
    return ShowModal() == mrOk;
  };
  // Progress renews just these two labels; a full FromLogic would rewrite every field on each
  // report.
  L().OnProgress = [this] {
    LabelPercent->setText(ui::Q(L().LabelPercent));
    LabelFound->setText(ui::Q(L().LabelFound));
  };
}

bool TFindPDFDlg::eventFilter(QObject* watched, QEvent* event) {
  // Returning true consumes the press. While the button is disabled the press goes to the base
  // class instead, so the field cannot start the command either.
  if (watched == EditFileName && event->type() == QEvent::MouseButtonPress && FileNameBtn->isEnabled()) {
    FileNameBtn->click();
    return true;
  }
  return ui::TForm::eventFilter(watched, event);
}

// The list position is what ToLogic stores as QualityIndex, so the items must keep the order of
// QualityNames. Clearing first keeps a repeated call from doubling them.
void TFindPDFDlg::FillComboBoxQuality() {
  ComboBoxQuality->clear();
  for (const char* q : QualityNames) ComboBoxQuality->addItem(q);
  ComboBoxQuality->setCurrentIndex(DefaultQualityLimit);
}

// The form is not opened here directly; the search object can do that through the ShowModal
// callback stored by the constructor.
bool TFindPDFDlg::Proved(tPDFfile& catalogue) { return L().Proved(catalogue); }

// Numbers travel as plain text and are not parsed here. The list file name, the counts and the
// result list are left out, since they flow only from the search object to the form.
void TFindPDFDlg::ToLogic() {
  tarvello::TFindPDFDlg& l = L();
  l.EditAll = ui::S(EditAll->text());
  l.EditAny = ui::S(EditAny->text());
  for (size_t k = 0; k < 3; ++k) l.EditOneOf[k] = ui::S(EditOneOf[k]->text());
  l.QualityIndex = ComboBoxQuality->currentIndex();
  l.UseD = CheckBoxUseD->isChecked();
  for (size_t i = 0; i < 4; ++i) {
    l.EditD[i] = ui::S(EditD[i]->text());
    l.EditTolerance[i] = ui::S(EditTolerance[i]->text());
    l.EditIntensity[i] = ui::S(EditIntensity[i]->text());
  }
  l.CopyChecked = CheckBoxCopy->isChecked();
}

// Overwrites every input field, so text typed since the last ToLogic is lost. filling_ stays set
// throughout to mark the changes as the program's own.
void TFindPDFDlg::FromLogic() {
  const tarvello::TFindPDFDlg& l = L();
  filling_ = true;
  SetCaption(l.Caption);
  EditAll->setText(ui::Q(l.EditAll));
  EditAny->setText(ui::Q(l.EditAny));
  for (size_t k = 0; k < 3; ++k) {
    EditOneOf[k]->setText(ui::Q(l.EditOneOf[k]));
    LabelOneOf[k]->setText(ui::Q(l.LabelOneOf[k]));
  }
  LabelAll->setText(ui::Q(l.LabelAll));
  LabelAny->setText(ui::Q(l.LabelAny));
  LabelTotal->setText(ui::Q(l.LabelTotal));
  ComboBoxQuality->setCurrentIndex(l.QualityIndex);
  CheckBoxUseD->setChecked(l.UseD);
  for (size_t i = 0; i < 4; ++i) {
    EditD[i]->setText(ui::Q(l.EditD[i]));
    EditTolerance[i]->setText(ui::Q(l.EditTolerance[i]));
    EditIntensity[i]->setText(ui::Q(l.EditIntensity[i]));
  }
  CheckBoxCopy->setChecked(l.CopyChecked);
  EditFileName->setText(ui::Q(l.ListFileName));
  LabelPercent->setText(ui::Q(l.LabelPercent));
  LabelFound->setText(ui::Q(l.LabelFound));
  std::string text;
  for (const std::string& line : l.Memo1) text += line + "\n";
  // Drops the last line break so that the list has no blank line at its end: "a" and "b" give
  // "a\nb". The test is needed because pop_back on an empty string is undefined.
  if (!text.empty()) text.pop_back();
  Memo1->Lines.SetText(text);
  for (QWidget* w : std::initializer_list<QWidget*>{FindBtn, CheckBtn, FileNameBtn, ClearBtn, Button1})
    w->setEnabled(l.SearchEnabled);
  // Must follow the loop, which has just enabled or disabled Check along with the others; here it
  // also needs CheckEnabled. Cancel is not in the loop, so it stays usable while SearchEnabled is
  // false.
  CheckBtn->setEnabled(l.SearchEnabled && l.CheckEnabled);
  Button1->setVisible(l.RefVisible);
  filling_ = false;
}

}  // namespace morvelan::tarvello::forms
