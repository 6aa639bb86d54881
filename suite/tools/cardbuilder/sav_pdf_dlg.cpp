// The card-database builder dialog: controls, handlers and the two-way copy
// between the controls and the builder's state.
#include "suite/tools/cardbuilder/sav_pdf_dlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "suite/common/messages.h"
#include "suite/common/system_helpers.h"
#include "suite/common/pdf_writer.h"
#include "suite/common/unit_pom.h"
#include "suite/ui/qt_text.h"

namespace morvelan {

namespace {

// Builds the dialog's widgets in code and connects them to Builder, which holds the settings and
// does the card work. ReadControls copies widget values into Builder and ShowState copies
// Builder's state back; Proved and saving read first, let Builder work and then show the result.
// List changes pass the chosen files or folder to Builder and redraw the grid and memo. While a
// database is being written, EnableBuilderControls locks the buttons and both groups.
QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  return b;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* caption) {
  auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
  c->setObjectName(name);
  return c;
}

}  // namespace

TSavPdfDlg::TSavPdfDlg(QWidget* parent) : ui::TForm(parent, "SavPdfDlg") {
  SetCaption("Create PDF1 - Diffrac AT");
  resize(778, 582);

  GroupBoxPnd = new QGroupBox(" PND Files ", this);
  GroupBoxPnd->setObjectName("GroupBoxPnd");
  btnPndFiles = Button(GroupBoxPnd, "btnPndFiles", "Open");
  btnOpenDir = Button(GroupBoxPnd, "btnOpenDir", "Open Dir.");
  btnOpenDir->setToolTip("Open all files from a directory");
  Button1 = Button(GroupBoxPnd, "Button1", "Clear");
  StringGridPnd = new ui::TStringGrid(GroupBoxPnd, "StringGridPnd");
  StringGridPnd->SetColCount(3);
  StringGridPnd->SetFixedCols(0);
  StringGridPnd->SetFixedRows(1);
  // One fixed heading row plus one empty row; ShowState keeps this minimum of two when no cards
  // are listed.
  StringGridPnd->SetRowCount(2);
  auto* pndButtons = new QHBoxLayout;
  pndButtons->addWidget(btnPndFiles);
  pndButtons->addWidget(btnOpenDir);
  pndButtons->addWidget(Button1);
  pndButtons->addStretch();
  auto* pndLayout = new QVBoxLayout(GroupBoxPnd);
  pndLayout->addLayout(pndButtons);
  pndLayout->addWidget(StringGridPnd);

  GroupBoxPDF = new QGroupBox(" PDF ", this);
  GroupBoxPDF->setObjectName("GroupBoxPDF");
  rgSubFile = new QGroupBox(" SubFile ", GroupBoxPDF);
  rgSubFile->setObjectName("rgSubFile");
  auto* subLayout = new QVBoxLayout(rgSubFile);
  // The order matters: a button's position is the number that ReadControls stores in
  // Builder.SubFile and ShowState uses to check it again.
  const char* items[] = {"All", "Inorganic", "PND only"};
  for (int i = 0; i < 3; ++i) {
    // The shared parent makes the three radio buttons exclusive, so checking one unchecks the
    // others.
    rgSubFileItems[static_cast<size_t>(i)] = new QRadioButton(items[i], rgSubFile);
    subLayout->addWidget(rgSubFileItems[static_cast<size_t>(i)]);
  }
  rgSubFileItems[1]->setChecked(true);
  Label1 = new QLabel("Quality limit (including):", GroupBoxPDF);
  Label1->setObjectName("Label1");
  ComboBoxQuality = new QComboBox(GroupBoxPDF);
  ComboBoxQuality->setObjectName("ComboBoxQuality");
  GroupBox1 = new QGroupBox(" Index ", GroupBoxPDF);
  GroupBox1->setObjectName("GroupBox1");
  SpinEdit1 = new ui::TSpinEdit(GroupBox1, "SpinEdit1");
  SpinEdit2 = new ui::TSpinEdit(GroupBox1, "SpinEdit2");
  CheckBox1 = Check(GroupBox1, "CheckBox1", "");
  auto* indexLayout = new QHBoxLayout(GroupBox1);
  indexLayout->addWidget(CheckBox1);
  indexLayout->addWidget(SpinEdit1);
  indexLayout->addWidget(SpinEdit2);
  auto* pdfLayout = new QVBoxLayout(GroupBoxPDF);
  pdfLayout->addWidget(rgSubFile);
  pdfLayout->addWidget(Label1);
  pdfLayout->addWidget(ComboBoxQuality);
  pdfLayout->addWidget(GroupBox1);
  pdfLayout->addStretch();

  cbExpandFileName = Check(this, "cbExpandFileName", "Expand File Name");
  cbUpravaForm = Check(this, "cbUpravaForm", "Change Formula");
  cbUseLoadLimitTemp = Check(this, "cbUseLoadLimitTemp", "Limit Temperature");
  cbUseLoadLimitPres = Check(this, "cbUseLoadLimitPres", "Limit Pressure");
  Memo1 = new ui::TMemo(this, "Memo1");
  Memo1->SetReadOnly(true);
  OKBtn = Button(this, "OKBtn", "Save");
  OKBtn->setDefault(true);
  CancelBtn = Button(this, "CancelBtn", "Cancel");

  auto* grid = new QGridLayout;
  grid->addWidget(GroupBoxPnd, 0, 0, 1, 2);
  grid->addWidget(GroupBoxPDF, 1, 0);
  auto* right = new QVBoxLayout;
  right->addWidget(cbExpandFileName);
  right->addWidget(cbUpravaForm);
  right->addWidget(cbUseLoadLimitTemp);
  right->addWidget(cbUseLoadLimitPres);
  right->addWidget(Memo1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  right->addLayout(buttons);
  grid->addLayout(right, 1, 1);
  Layout()->addLayout(grid);

  connect(OKBtn, &QPushButton::clicked, this, [this] { SaveClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
  connect(btnPndFiles, &QPushButton::clicked, this, [this] { PndFilesClick(); });
  connect(btnOpenDir, &QPushButton::clicked, this, [this] { OpenDirClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { ClearPndList(); });
  // The two index limits can be edited only while the box is checked. The signal comes only on a
  // change of state, so the starting state has to be set by hand further down.
  connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
    SpinEdit1->setEnabled(on);
    SpinEdit2->setEnabled(on);
  });
  // Drops the card list on closing, so a dialog opened again does not start with the previous
  // files.
  OnClose = [this] { ClearPndList(); };

  // Form created.
  Builder.FormCreated();
  StringGridPnd->SetColWidth(0, 24);
  StringGridPnd->SetColWidth(1, 40);
  // The last column takes what the first two and a margin of 30 leave, but at least 40: a grid 400
  // wide gives 306.
  StringGridPnd->SetColWidth(2, std::max(40, StringGridPnd->width() - 24 - 40 - 30));
  CheckBox1->setChecked(false);
  // Unchecking a box that is already unchecked sends no signal, so the spin edits are disabled
  // directly.
  SpinEdit1->setEnabled(false);
  SpinEdit2->setEnabled(false);
  // Comes last because it needs all widgets to exist and replaces their provisional values, such
  // as the radio button checked above, with Builder's own.
  ShowState();
}

void TSavPdfDlg::ReadControls() {
  for (int i = 0; i < 3; ++i)
    if (rgSubFileItems[static_cast<size_t>(i)]->isChecked()) Builder.SubFile = i;
  // The index is -1 when the list is empty, and it is passed on as it is.
  Builder.QualityItem = ComboBoxQuality->currentIndex();
  Builder.IndexChecked = CheckBox1->isChecked();
  Builder.Spin1Value = SpinEdit1->Value();
  Builder.Spin2Value = SpinEdit2->Value();
  Builder.ExpandFileNameOn = cbExpandFileName->isChecked();
  Builder.ChangeFormulaOn = cbUpravaForm->isChecked();
  Builder.LimitTemperature = cbUseLoadLimitTemp->isChecked();
  Builder.LimitPressure = cbUseLoadLimitPres->isChecked();
}

void TSavPdfDlg::ShowState() {
  const CardDatabaseBuilder& b = Builder;
  GroupBoxPDF->setEnabled(b.PdfGroupEnabled);
  // The clamp keeps a number outside 0..2 from indexing past the three buttons: 5 would check the
  // last one.
  rgSubFileItems[static_cast<size_t>(std::clamp(b.SubFile, 0, 2))]->setChecked(true);
  // The list is refilled only when its length differs, so replacing texts without changing their
  // number would not show here.
  if (ComboBoxQuality->count() != static_cast<int>(b.QualityItems.size())) {
    ComboBoxQuality->clear();
    for (const std::string& item : b.QualityItems) ComboBoxQuality->addItem(ui::Q(item));
  }
  ComboBoxQuality->setCurrentIndex(b.QualityItem);
  // The limits go in before the value, so the value is set against the new range and not the old
  // one.
  SpinEdit1->SetMinValue(b.Spin1Min);
  SpinEdit1->SetMaxValue(b.Spin1Max);
  SpinEdit1->SetValue(b.Spin1Value);
  SpinEdit2->SetMinValue(b.Spin2Min);
  SpinEdit2->SetMaxValue(b.Spin2Max);
  SpinEdit2->SetValue(b.Spin2Value);
  cbExpandFileName->setChecked(b.ExpandFileNameOn);
  cbUpravaForm->setChecked(b.ChangeFormulaOn);
  GroupBoxPnd->setTitle(ui::Q(b.PndCaption));
  StringGridPnd->BeginUpdate();
  StringGridPnd->SetRowCount(std::max(2, b.Grid.RowCount));
  // Row 0 is always written blank, whatever Builder's grid holds there. Row 1 is read even when
  // RowCount is below 2, so Grid.At has to accept it.
  for (int r = 0; r < std::max(2, b.Grid.RowCount); ++r)
    for (int c = 0; c < 3; ++c) StringGridPnd->SetCell(c, r, r == 0 ? std::string() : b.Grid.At(c, r));
  StringGridPnd->EndUpdate();
  Memo1->Lines.BeginUpdate();
  Memo1->Lines.Clear();
  for (const std::string& line : b.Memo) Memo1->Lines.Add(line);
  Memo1->Lines.EndUpdate();
}

void TSavPdfDlg::Proved() {
  // Has to come first: ShowState writes Builder's fields back into the widgets and would otherwise
  // undo what the user has set. SelectionPDFAT keeps the same order.
  ReadControls();
  Builder.Proved();
  ShowState();
  // The dialog is shown without blocking, so the caller goes on while it is open.
  show();
}

void TSavPdfDlg::SelectionPDFAT(const std::string& target) {
  ReadControls();
  Builder.SelectionPDFAT(target);
  ShowState();
}

void TSavPdfDlg::ListPndDir(const std::string& folder) {
  Builder.ListPndDir(folder);
  ShowState();
}

void TSavPdfDlg::ListPndFiles(const std::vector<std::string>& files) {
  Builder.ListPndFiles(files);
  ShowState();
}

void TSavPdfDlg::ClearPndList() {
  Builder.ClearPndList();
  ShowState();
}

void TSavPdfDlg::EnableBuilderControls(bool on) {
  // Disabling a group already blocks its children, but the buttons are also switched one by one,
  // so the same list must be used to turn them on again. The spin edits are not in it: Qt leaves a
  // child that was disabled on its own disabled when its group is enabled.
  for (QWidget* w : std::initializer_list<QWidget*>{OKBtn, CancelBtn, btnPndFiles, btnOpenDir, Button1, GroupBoxPnd,
                                                    GroupBoxPDF})
    w->setEnabled(on);
  // The loop has just enabled the PDF group regardless, so Builder's own decision about it is
  // applied again.
  if (on) GroupBoxPDF->setEnabled(Builder.PdfGroupEnabled);
  Builder.ControlsEnabled = on;
}

void TSavPdfDlg::SaveClick() {
  // SaveNeedsTarget decides from Builder's fields, so they must match the widgets first. When it
  // returns false, no file dialog opens and nothing is written from here.
  ReadControls();
  if (!Builder.SaveNeedsTarget()) return;
  FileDialogRequest request;
  request.filter = "PDF1 Diffrac AT (*.cat)|*.cat";
  request.defaultExt = "cat";
  request.initialDir = PdfFolder;
  request.overwritePrompt = true;
  FileDialogResult result;
  // A cancelled dialog leaves before anything is locked, so this return needs no unlocking.
  if (!GetPrompter().SaveFileDialog(request, result) || result.files.empty()) return;
  // Keeps the user from changing the list, starting a second save or pressing Cancel while the
  // file is written. The matching call below must follow on each path from here.
  EnableBuilderControls(false);
  SelectionPDFAT(result.files.front());
  EnableBuilderControls(true);
}

namespace {

bool ChooseCardFiles(const std::string& folder, FileDialogResult& result) {
  FileDialogRequest request;
  request.filter = "PDF card files (*.pnd)|*.pnd";
  request.initialDir = folder;
  request.multiSelect = true;
  // Cancelling and an empty selection both give false, so callers may take files.front() after
  // true without another check.
  return GetPrompter().OpenFileDialog(request, result) && !result.files.empty();
}

}  // namespace

void TSavPdfDlg::PndFilesClick() {
  FileDialogResult result;
  if (ChooseCardFiles(PndFolder, result)) ListPndFiles(result.files);
}

void TSavPdfDlg::OpenDirClick() {
  FileDialogResult result;
  // The folder is chosen by picking a file in it: only the first file's parent folder is used, so
  // selecting cards/a.pnd lists the folder cards and the rest of the selection has no effect.
  if (ChooseCardFiles(PndFolder, result)) ListPndDir(ParentFolder(result.files.front()));
}

}  // namespace morvelan
