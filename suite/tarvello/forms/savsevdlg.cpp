// "Save List of Files" (savsevdlg.h).
#include "suite/tarvello/forms/savsevdlg.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

#include "suite/common/messages.h"
#include "suite/tarvello/filedialogs.h"
#include "suite/tarvello/forms/dialog_parts.h"
#include "suite/tarvello/sevwriter.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/ui/qt_text.h"

namespace morvelan::tarvello::forms {

// Shows the list of open files in an editable memo and saves it to a file chosen beforehand.
// Proved calls FormShow, which asks for the file name and fills the memo, and shows the form only
// if a name was given. The two radio groups rebuild the memo through NactiRadia; on OK, Uloz saves
// the memo's text as it stands, including manual changes.
TSavSevDlg& SavSevDlg() { return SharedDialog<TSavSevDlg>::Get(); }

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
  // idClicked is emitted only for user clicks, so the first filling comes from FormShow. Each
  // click rebuilds the memo and discards edits made in it.
  connect(RadioGroup1, &QButtonGroup::idClicked, this, [this] { NactiRadia(); });
  connect(RadioGroup2, &QButtonGroup::idClicked, this, [this] { NactiRadia(); });
}

void TSavSevDlg::FormShow() {
  FileDialogRequest r = SetSaveDialog("List of Files (sev)", ".sev");
  FileDialogResult result;
  // The name of an earlier run must be cleared, because Proved takes a non-empty name as a sign
  // that a file was chosen.
  FileName.clear();
  if (GetPrompter().SaveFileDialog(r, result) && !result.files.empty()) FileName = result.files.front();
  EditFile->setText(ui::Q(FileName));
  NactiRadia();
}

void TSavSevDlg::NactiRadia() {
  const int save = std::max(0, RadioGroup2->checkedId());
  // Id 0 sets both flags, 1 clears the first and 2 clears the second, so at least one kind is
  // always listed.
  std::vector<std::string> lines = NactiCesty(save != 1, save != 2);
  // The radio id is cast directly, so the order of the path captions has to agree with the values
  // of SevPathMode.
  UpravCesty(lines, static_cast<SevPathMode>(std::max(0, RadioGroup1->checkedId())));
  std::string text;
  for (size_t k = 0; k < lines.size(); ++k) text += (k ? "\n" : "") + lines[k];
  Memo1->setPlainText(ui::Q(text));
}

bool TSavSevDlg::Uloz(const std::string& fileName) {
  std::vector<std::string> lines;
  const std::string text = ui::S(Memo1->toPlainText());
  size_t a = 0;
  // The bound includes text.size() so that a final line break yields a last empty line: "a\n"
  // gives "a" and "". An empty memo skips the loop and gives no lines.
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
  // Runs after Cancel as well as OK, but not when the file choice was abandoned above.
  ShowMessages();
  return r;
}

}  // namespace morvelan::tarvello::forms
