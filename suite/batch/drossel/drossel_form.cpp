// Drossel's window.
#include "suite/batch/drossel/drossel_form.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "suite/common/file_io.h"
#include "suite/common/ini_file.h"
#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/rpa_file.h"
#include "suite/structure/vzd_record.h"

namespace drossel {

using namespace morvelan;

namespace {

// The parent passed in owns the button, so nothing here deletes it.
QPushButton* Button(QWidget* parent, const char* name, const char* text) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(name);
  return b;
}

}  // namespace

// Builds the widgets first and connects the signals last. The folder and the presets are not read
// here but in FormCreate, which is hung on OnCreate.
TForm1::TForm1(QWidget* parent) : ui::TForm(parent, "Form1") {
  setMinimumSize(540, 400);
  GroupBox1 = new QGroupBox(" File List A ", this);
  GroupBox1->setObjectName("GroupBox1");
  LabelDir = new QLabel(GroupBox1);
  LabelDir->setObjectName("LabelDir");
  DirectoryListBox1 = new QListWidget(GroupBox1);
  DirectoryListBox1->setObjectName("DirectoryListBox1");
  FilterComboBox1 = new QComboBox(GroupBox1);
  FilterComboBox1->setObjectName("FilterComboBox1");
  // The second argument is the pattern shown in EditFile. The filtering itself goes by position:
  // ChangeDirectory takes index 1 as all files, so the order of these two entries matters.
  FilterComboBox1->addItem("Structure files (pcr,vzd,cif,vze)", "*.pcr;*.vzd;*.cif;*.vze");
  FilterComboBox1->addItem("All files (*.*)", "*.*");
  EditFile = new QLineEdit(GroupBox1);
  EditFile->setObjectName("EditFile");
  EditFile->setReadOnly(true);
  // Set by hand because the combo box is not connected yet. Adding its first entry selects it, and
  // with the connection made earlier that would already list a folder while Directory is empty.
  EditFile->setText("*.pcr;*.vzd;*.cif;*.vze");
  FileListBox1 = new QListWidget(GroupBox1);
  FileListBox1->setObjectName("FileListBox1");
  FileListBox1->setToolTip("Choose structure files");
  auto* g = new QVBoxLayout(GroupBox1);
  for (QWidget* w : std::initializer_list<QWidget*>{LabelDir, DirectoryListBox1, FilterComboBox1, EditFile,
                                                    FileListBox1})
    g->addWidget(w);

  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setToolTip("Structures selected for saving to new PCR file (max. 8)");
  ListBox2 = new QListWidget(this);
  ListBox2->setObjectName("ListBox2");
  ListBox2->setToolTip("Choose diffractometer type");
  btnAdd = Button(this, "btnAdd", "Add");
  btnRemove = Button(this, "btnRemove", "Remove");
  btnSave = Button(this, "btnSave", "Save");
  btnExit = Button(this, "btnExit", "Exit");
  btnParam = Button(this, "btnParam", "pcr params.");

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(btnExit);
  buttons->addWidget(btnSave);
  buttons->addStretch();
  buttons->addWidget(btnParam);
  buttons->addWidget(btnAdd);
  buttons->addWidget(btnRemove);
  auto* top = new QHBoxLayout;
  top->addWidget(GroupBox1, 1);
  top->addLayout(buttons);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(ListBox1, 1);
  bottom->addWidget(ListBox2);
  Layout()->addLayout(top, 1);
  Layout()->addLayout(bottom, 1);

  // The entry ".." needs no special case: from /data/a the joined path is /data/a/.., which
  // ChangeDirectory resolves to /data.
  connect(DirectoryListBox1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    ChangeDirectory(JoinPath(Directory, item->text().toStdString()));
  });
  connect(FilterComboBox1, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) {
    EditFile->setText(FilterComboBox1->currentData().toString());
    ChangeDirectory(Directory);
  });
  connect(FileListBox1, &QListWidget::currentRowChanged, this, [this](int) { FileListBox1Change(); });
  connect(FileListBox1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { btnAddClick(); });
  connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
  connect(btnRemove, &QPushButton::clicked, this, [this] { btnRemoveClick(); });
  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  connect(btnExit, &QPushButton::clicked, this, [this] { close(); });
  connect(btnParam, &QPushButton::clicked, this, [this] { btnParamClick(); });
  OnCreate = [this] { FormCreate(); };
  OnFirstPaint = [this] { FormPaint(); };
  OnCloseQuery = [](bool& canClose) { canClose = true; };
}

// Without the spg folder the start is given up; for the selvane folder the result of the check is
// ignored and the start goes on.
void TForm1::FormCreate() {
  const std::string caption = VersionText("Drossel", "30.08.2016", "");
  InitMorvIni();
  SpgPath = JoinPath(SuitePaths.SuiteRoot, "spg");
  SelvanePath = JoinPath(SuitePaths.SuiteRoot, "selvane");
  PcrParPath = JoinPath(SelvanePath, "PcrPar.ini");
  SpgDir = SpgPath;
  SelvaneDataDir = SelvanePath;
  if (DirExistsWarn(SpgPath)) {
    DirExistsWarn(SelvanePath);
    SetCaption(caption);
    Knofliky();
    // These values stay in force for a save when no diffractometer type is selected, since Uloz
    // loads presets only for a selected one.
    InitPcrHeader(PcrJob, PcrHeader);
    ResetPcrHeader(PcrHeader, PcrJob);
    ListBox2->clear();
    if (FileExists(PcrParPath)) {
      std::vector<std::string> sections;
      TIniFile(PcrParPath).ReadSections(sections);
      for (const std::string& s : sections) ListBox2->addItem(QString::fromStdString(s));
      // Selecting the first section means a save uses a preset even if the user never touches this
      // list.
      if (ListBox2->count() > 0) ListBox2->setCurrentRow(0);
    }
    std::error_code ec;
    ChangeDirectory(std::filesystem::current_path(ec).string());
    // The dialog lists the same presets; its switches start from the
    // program's flags even when it is never shown.
    PcrState.PcrParFile = PcrParPath;
    BrovUDlg = std::make_unique<ui::TBrovUDlg>(this);
    BrovUDlg->NastavDlg();
  } else {
    AddMessage("!! DROSSEL CANNOT START !!");
    // Only noted here; FormPaint closes the window later. BrovUDlg stays null on this path, which
    // is why btnParamClick and Uloz test it.
    StartFailed = true;
  }
  ShowMessages();
}

void TForm1::FormPaint() {
  if (StartFailed) close();
}

void TForm1::ChangeDirectory(const std::string& dir) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::weakly_canonical(dir, ec);
  // A path that cannot be resolved is kept as given, so the label still shows what was asked for.
  Directory = ec ? dir : p.string();
  LabelDir->setText(QString::fromStdString(Directory));
  DirectoryListBox1->clear();
  FileListBox1->clear();
  DirectoryListBox1->addItem("..");
  std::vector<std::string> dirs, files;
  // With ec a folder that cannot be opened gives no entries instead of an exception, and the list
  // then holds only "..".
  for (const auto& e : std::filesystem::directory_iterator(Directory, ec)) {
    const std::string name = e.path().filename().string();
    // Folders are tested first, so a folder named x.cif is listed as a folder. Under "All files"
    // other names are shown too, but Add stays disabled for them because AddEnabled checks the
    // extension.
    if (e.is_directory(ec))
      dirs.push_back(name);
    else if (FilterComboBox1->currentIndex() == 1 || IsStructureFileName(name))
      files.push_back(name);
  }
  // The directory iterator gives entries in no defined order.
  std::sort(dirs.begin(), dirs.end());
  std::sort(files.begin(), files.end());
  for (const std::string& d : dirs) DirectoryListBox1->addItem(QString::fromStdString(d));
  for (const std::string& f : files) FileListBox1->addItem(QString::fromStdString(f));
  // Called directly because clearing a list that had no current row need not signal a change. It
  // empties cursorFile_, so Add cannot act on a file of the previous folder.
  FileListBox1Change();
}

void TForm1::FileListBox1Change() {
  QListWidgetItem* item = FileListBox1->currentItem();
  cursorFile_ = item ? JoinPath(Directory, item->text().toStdString()) : std::string();
  Knofliky();
}

// Has to run after every change of list_ or cursorFile_, as the buttons do not follow them by
// themselves.
void TForm1::Knofliky() {
  btnRemove->setEnabled(list_.RemoveEnabled());
  btnSave->setEnabled(list_.SaveEnabled());
  btnAdd->setEnabled(!cursorFile_.empty() && list_.AddEnabled(cursorFile_));
}

void TForm1::btnAddClick() {
  // A double click in the file list also lands here and bypasses the disabled button, so the state
  // is tested again.
  if (!btnAdd->isEnabled()) return;
  // A file that cannot go into the control file is named with the reason
  // now, not first when the list is saved.
  const std::string why = WhyNotWritable(cursorFile_);
  if (!why.empty()) {
    AddMessage(FormatText("%s: %s", cursorFile_, why));
    ShowMessages();
    return;
  }
  // The row is added only when list_ took the file. This keeps row n of ListBox1 equal to item n
  // of list_, which btnRemoveClick relies on.
  if (!list_.Add(cursorFile_)) return;
  ListBox1->addItem(QString::fromStdString(cursorFile_));
  FileListBox1->setFocus();
  Knofliky();
}

void TForm1::btnRemoveClick() {
  const int row = ListBox1->currentRow();
  if (row >= 0) {
    list_.Remove(row);
    // takeItem hands the item over to the caller, so it must be deleted here. Both lists drop the
    // same row to stay in step.
    delete ListBox1->takeItem(row);
  }
  Knofliky();
  ListBox1->setFocus();
}

void TForm1::btnSaveClick() {
  Uloz();
  ShowMessages();
}

void TForm1::btnParamClick() {
  if (!BrovUDlg) return;
  auto scratch = std::make_unique<VzdSlot>();
  // The dialog is given an empty record that lives only for this call, so no listed structure is
  // touched by it.
  ClearVzd(scratch->Record());
  BrovUDlg->Editsg->hide();
  BrovUDlg->LabelSg->hide();
  BrovUDlg->BtnSave->hide();
  BrovUDlg->CancelBtn->setText("Close");
  BrovUDlg->Proved(scratch->Record(), "");
}

// Returns the number of phases written, or 0 when the list is empty, the file dialog is cancelled
// or WriteListPcr writes nothing.
int TForm1::Uloz() {
  if (list_.Items.empty()) return 0;
  FileDialogRequest request;
  request.filter = "PCR file (*.pcr)|*.pcr";
  request.defaultExt = "pcr";
  request.initialDir = Directory;
  request.overwritePrompt = true;
  FileDialogResult result;
  if (!GetPrompter().SaveFileDialog(request, result) || result.files.empty()) return 0;
  // The presets are loaded afresh for each save and before the dialog's switches, which
  // WriteListPcr applies ahead of each phase; where both set a value, the switches win.
  if (QListWidgetItem* type = ListBox2->currentItem())
    LoadPcrDefaults(PcrParPath, PcrHeader, PcrJob, type->text().toStdString());
  DialogSettings dialog;
  if (BrovUDlg) dialog = [this](tpcrhead& header, TPcrJob&) { BrovUDlg->PrectiSwitches(header); };
  // PcrHeader is passed by reference and comes back with the new title, phase count and code
  // numbers, so it carries them into the next save.
  return WriteListPcr(result.files.front(), list_.Items, PcrHeader, dialog);
}

}  // namespace drossel
