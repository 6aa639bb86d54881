/*
 * Shows a modal dialog that writes a structure to a pcr file, with the instrument and job values
 * taken from a section of the parameter file. Proved is the way in: it copies the structure into
 * the dialog's own record, shows the form and returns whether a file was written. Saving gathers
 * the selected section, the edited group and the switches into the shared PcrState and the copied
 * record, then hands them to SavePcrFromDialog. The memo only previews the chosen section or the
 * built-in values; nothing is read back from it.
 */
#include "suite/structure/dialogs/brovudlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "suite/common/file_io.h"
#include "suite/common/ini_file.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/pcr_writer.h"
#include "suite/ui/widgets.h"

namespace ui {

using namespace morvelan;

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, since an empty one is found at every
// position.
std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}
}  // namespace

// Each widget gets a Qt parent here or through its layout and is deleted with the dialog; BrovUVzd
// is owned separately and holds the structure being edited.
TBrovUDlg::TBrovUDlg(QWidget* parent) : TForm(parent, "BrovUDlg"), BrovUVzd(std::make_unique<tvzd>()) {
  SetCaption("Brovenix");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  const QSize designed(498, 386);
  setFixedSize(designed);
  auto* top = new QHBoxLayout();
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setFixedSize(228, 263);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  top->addWidget(ListBox1);
  top->addWidget(Memo1, 1);
  Layout()->addLayout(top);

  auto* bottom = new QHBoxLayout();
  GroupBox2 = new QGroupBox(" Parameters ", this);
  GroupBox2->setObjectName("GroupBox2");
  auto* g2 = new QVBoxLayout(GroupBox2);
  cbCodes = new QCheckBox("Parameters code", GroupBox2);
  cbCodes->setObjectName("cbCodes");
  cbPattern = new QCheckBox("Pattern calculation", GroupBox2);
  cbPattern->setObjectName("cbPattern");
  g2->addWidget(cbCodes);
  g2->addWidget(cbPattern);
  GroupBox1 = new QGroupBox(" Edit ", this);
  GroupBox1->setObjectName("GroupBox1");
  auto* g1 = new QGridLayout(GroupBox1);
  Editsg = new QLineEdit(GroupBox1);
  Editsg->setObjectName("Editsg");
  Editsg->setToolTip("Insert spaces to separate axes");
  Editsg->setMaxLength(100);
  ComboBox1 = new QComboBox(GroupBox1);
  ComboBox1->setObjectName("ComboBox1");
  LabelSg = new QLabel("Space group: ", GroupBox1);
  LabelSg->setObjectName("LabelSg");
  g1->addWidget(LabelSg, 0, 0);
  g1->addWidget(Editsg, 0, 1);
  g1->addWidget(new QLabel("Data format:", GroupBox1), 1, 0);
  g1->addWidget(ComboBox1, 1, 1);
  auto* buttons = new QVBoxLayout();
  BtnSave = new QPushButton("Save", this);
  BtnSave->setObjectName("BtnSave");
  BtnSave->setDefault(true);
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  buttons->addWidget(BtnSave);
  buttons->addWidget(CancelBtn);
  bottom->addWidget(GroupBox2);
  bottom->addWidget(GroupBox1, 1);
  bottom->addLayout(buttons);
  Layout()->addLayout(bottom);

  // Save writes the file first; the dialog then closes with OK.
  connect(BtnSave, &QPushButton::clicked, this, [this] {
    Uloz();
    // The modal result does not tell whether a file was written; Proved reports that from saved_.
    SetModalResult(mrOk);
  });
  BindModalButton(CancelBtn, mrCancel);
  connect(ListBox1, &QListWidget::itemClicked, this, [this] { ShowPcrParSection(PcrState.PcrParFile); });
  OnCreate = [this] { FormCreate(); };
  OnFirstPaint = [this] { FormPaint(); };
  DoCreate();
  // The designed size, widened where this desktop's font needs more room
  // for the texts (the data formats among them).
  setFixedSize(designed.expandedTo(layout()->totalMinimumSize()));
}

TBrovUDlg::~TBrovUDlg() = default;

void TBrovUDlg::FormCreate() {
  std::error_code ec;
  // With the error code, a failing current_path gives an empty path instead of throwing, and the
  // file dialog then gets an empty start folder.
  SaveInitialDir = std::filesystem::current_path(ec).string();
  FillPcrParSections(PcrState.PcrParFile);
  // The row must be selected before the preview is filled, because ShowPcrParSection asks
  // SelectedSection what to show.
  if (ListBox1->count() > 0) ListBox1->setCurrentRow(0);
  ShowPcrParSection(PcrState.PcrParFile);
  ComboBox1->clear();
  ComboBox1->addItem(Q(FormatText("%d %s", 1, "Old D1A (DAT)")));
  ComboBox1->addItem(Q(FormatText("%d %s", 9, "Socabim-Bruker (UXD)")));
  // Index 1 is the second entry, so format 9 is preselected.
  ComboBox1->setCurrentIndex(1);
  KeepItemsWhole(ComboBox1);
}

void TBrovUDlg::FormPaint() {
  // The switches start from the program's flags once per run; later showings
  // keep what the user left.
  if (firstPaintDone_) return;
  firstPaintDone_ = true;
  NastavDlg();
}

void TBrovUDlg::NastavDlg() {
  cbCodes->setChecked(PcrState.ParametersCode);
  // Pattern calculation starts off whatever PcrState.PatternCalculation holds; only the parameters
  // code is taken over from the state.
  cbPattern->setChecked(false);
}

// A list can have a current item that is not selected; that counts as no section, as does an empty
// list, and gives an empty name.
std::string TBrovUDlg::SelectedSection() const {
  QListWidgetItem* item = ListBox1->currentItem();
  return item && item->isSelected() ? item->text().toStdString() : std::string();
}

void TBrovUDlg::FillPcrParSections(const std::string& file) {
  ListBox1->clear();
  // A missing file leaves the list empty, which ShowPcrParSection answers with the built-in
  // values.
  if (!FileExists(file)) return;
  TIniFile ini(file);
  std::vector<std::string> sections;
  ini.ReadSections(sections);
  for (const std::string& s : sections) ListBox1->addItem(Q(s));
}

void TBrovUDlg::ShowPcrParSection(const std::string& file) {
  const std::string section = SelectedSection();
  const bool exists = FileExists(file);
  if (!exists || ListBox1->count() == 0) {
    ShowBuiltInValues(FormatText(exists ? "No sections in %s" : "No parameter file %s", file));
    return;
  }
  // With sections present but none selected, the memo keeps its text.
  if (section.empty()) return;
  Memo1->clear();
  TIniFile ini(file);
  // ShowSectionChain reads through this pointer to a local object, so it is cleared again before
  // the function returns. The depth restarts at 0 for each preview.
  chainIni_ = &ini;
  chainDepth_ = 0;
  ShowSectionChain(section);
  chainIni_ = nullptr;
  Memo1->moveCursor(QTextCursor::Start);
  Memo1->ensureCursorVisible();
}

// Fills fresh records for the display, so the header and job in PcrState stay as they are.
void TBrovUDlg::ShowBuiltInValues(const std::string& reason) {
  auto header = std::make_unique<tpcrhead>();
  auto job = std::make_unique<TPcrJob>();
  // The job is set up first because InitPcrHeader receives it.
  InitPcrJob(*job);
  InitPcrHeader(*job, *header);
  const tpcrhead& h = *header;
  const TPcrJob& j = *job;
  auto real = [](double x) { return GeneralText(x); };
  auto whole = [](int x) { return std::to_string(x); };
  const std::vector<std::pair<const char*, std::string>> keys = {
      {"Lambda1", real(h.Lambda1)}, {"Lambda2", real(h.Lambda2)}, {"Ratio", real(h.Ratio)},
      {"Bkpos", real(h.Bkpos)},     {"Wdt", real(h.Wdt)},         {"Cthm", real(h.Cthm)},
      {"AsyLim", real(h.AsyLim)},   {"Rpolarz", real(h.Rpolarz)}, {"Job", whole(h.Job)},
      {"Npr", whole(h.Npr)},        {"Nba", whole(h.Nba)},        {"Nor", whole(h.Nor)},
      {"Ilo", whole(h.Ilo)},        {"Ias", whole(h.Ias)},        {"Res", whole(h.Res)},
      {"Resolution_file", h.ResolutionFile}, {"PSD", real(h.PSD)}, {"Sent0", real(h.Sent0)},
      {"U", real(j.U)},             {"V", real(j.V)},             {"W", real(j.W)},
      {"Asy1", real(j.Asy1)},       {"Asy2", real(j.Asy2)},       {"Asy3", real(j.Asy3)},
      {"Asy4", real(j.Asy4)}};
  Memo1->clear();
  Memo1->appendPlainText(Q(reason));
  Memo1->appendPlainText("The control file gets the built-in values:");
  for (const auto& [key, value] : keys) Memo1->appendPlainText(Q(FormatText("%s=%s", key, value)));
  Memo1->moveCursor(QTextCursor::Start);
  Memo1->ensureCursorVisible();
}

// Prints one section, then follows its Default key to the next until the key is missing or empty.
// At most nine sections are printed per preview: one whose Default names itself appears nine
// times.
void TBrovUDlg::ShowSectionChain(const std::string& section) {
  // A Default that names an earlier section would go round forever.
  if (++chainDepth_ > 9 || !chainIni_) return;
  Memo1->appendPlainText(Q(FormatText("+++++ [%s] +++++", section)));
  std::vector<std::string> lines;
  chainIni_->ReadSectionValues(section, lines);
  for (const std::string& line : lines) Memo1->appendPlainText(Q(line));
  const std::string next = chainIni_->ReadString(section, "Default", "");
  if (!next.empty()) ShowSectionChain(next);
}

// The switches come after the parameter file, so the data format chosen in the dialog is the last
// value written to Ins.
void TBrovUDlg::PrectiDlg(tpcrhead& header, TPcrJob& job) {
  LoadPcrPar(PcrState.PcrParFile, header, job, SelectedSection());
  PrectiSwitches(header);
}

void TBrovUDlg::PrectiSwitches(tpcrhead& header) {
  // The edit field limits characters, but UTF-8 may need several bytes for one, hence the second
  // cut at 100 bytes.
  BrovUVzd->GroupName = Editsg->text().toStdString().substr(0, 100);
  std::string format = CompactSpaces(ComboBox1->currentText().toStdString());
  const std::size_t blank = format.find(' ');
  // Only the leading number is kept: "9 Socabim-Bruker (UXD)" becomes "9" and sets Ins to 9. Text
  // that is no number leaves Ins unchanged.
  if (blank != std::string::npos) format.resize(blank);
  int ins = 0;
  if (StrToIntOk(format, ins)) header.Ins = ins;
  PcrState.ParametersCode = cbCodes->isChecked();
  PcrState.PatternCalculation = cbPattern->isChecked();
}

bool TBrovUDlg::Uloz() {
  FileDialogRequest request;
  request.fileName = BrovUFileName;
  request.initialDir = SaveInitialDir;
  request.defaultExt = "pcr";
  request.filter = "pcr file (*.pcr)|*.pcr";
  request.overwritePrompt = true;
  FileDialogResult result;
  // Cancelling leaves the file name, PcrState and saved_ untouched.
  if (!GetPrompter().SaveFileDialog(request, result) || result.files.empty()) return false;
  BrovUFileName = result.files.front();
  // Must precede the save, which takes the header, job and group name filled in here.
  PrectiDlg(PcrState.PcrHeader, PcrState.PcrJob);
  saved_ = SavePcrFromDialog(BrovUFileName, *BrovUVzd, PcrState.PcrJob, PcrState.PcrHeader);
  return saved_;
}

bool TBrovUDlg::Proved(const tvzd& v, const std::string& fileName) {
  *BrovUVzd = v;
  SetCaption(BrovUVzd->Title.str());
  std::string group = BrovUVzd->GroupName.str();
  // A cubic group is shown without the bar of -3, so "Fm-3m" appears as "Fm3m"; CubicGroupSymbol
  // maps such spellings the other way. Other crystal systems keep their symbol, where -3 and 3 are
  // different axes.
  if (BrovUVzd->CrystalSystem == 'C') group = ReplaceAll(group, "-3", "3");
  Editsg->setText(Q(group));
  BrovUFileName = fileName;
  // Reset for each showing, so an earlier save is not reported again after a cancel.
  saved_ = false;
  CenterOnScreen();
  ShowModal();
  return saved_;
}

}  // namespace ui
