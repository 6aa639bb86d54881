// The installer's window.
#include "suite/tools/setupmorvelan/setup_form.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <filesystem>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/ui/dialogs.h"

namespace setupmorvelan {

using morvelan::FormatText;

namespace {

// The parent owns the button and deletes it; the layout only places it. The object name makes it
// possible to find the button by name.
QPushButton* Button(QWidget* parent, QLayout* l, const char* name, const char* caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  l->addWidget(b);
  return b;
}

// Reads the string as UTF-8, which is how fromStdString takes its bytes.
QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Builds the widgets and connects them, but knows no paths yet. FormCreate has to run before the
// window is used, because the handlers work on Paths and Home.
TForm1::TForm1(QWidget* parent) : TForm(parent, "Form1") {
  SetCaption(SetupCaption);
  auto* buttons = new QHBoxLayout;
  Button1 = Button(this, buttons, "Button1", "SETUP");
  QFont bold = Button1->font();
  bold.setBold(true);
  Button1->setFont(bold);
  Button6 = Button(this, buttons, "Button6", "About");
  Button3 = Button(this, buttons, "Button3", "Uninstall");
  Button4 = Button(this, buttons, "Button4", "Exit");
  Layout()->addLayout(buttons);

  GroupBox2 = new QGroupBox("  1. Program Folder  ", this);
  GroupBox2->setObjectName("GroupBox2");
  auto* g2 = new QHBoxLayout(GroupBox2);
  Button2 = Button(GroupBox2, g2, "Button2", "...");
  Label4 = new QLabel(GroupBox2);
  Label4->setObjectName("Label4");
  // The stretch of 1 gives the label the width the two buttons leave over.
  g2->addWidget(Label4, 1);
  Button5 = Button(GroupBox2, g2, "Button5", "...");
  Layout()->addWidget(GroupBox2);

  GroupBox1 = new QGroupBox("  2. Extensions association  ", this);
  GroupBox1->setObjectName("GroupBox1");
  auto* g1 = new QGridLayout(GroupBox1);
  // The index k ties the table row, the list box and the entry in the CheckLists value together.
  // The click rules below rely on it: list 1 has the Selvane rule and list 2 the Ostrevan rule.
  for (size_t k = 0; k < 3; ++k) {
    const ProgramRow& row = ProgramTable()[k];
    g1->addWidget(new QLabel(row.Label, GroupBox1), 0, static_cast<int>(k));
    CheckLists[k] = new ui::TCheckListBox(GroupBox1, row.ListName);
    // Ticked until FormCreate loads the stored state. The order of the items here is the order
    // ReadLists and ShowLists go by.
    for (const char* e : row.Extensions) CheckLists[k]->AddItem(e, ui::cbChecked);
    g1->addWidget(CheckLists[k], 1, static_cast<int>(k));
  }
  Layout()->addWidget(GroupBox1);

  GroupBox3 = new QGroupBox(" 3. Powder diffraction file (PDF) ", this);
  GroupBox3->setObjectName("GroupBox3");
  auto* g3 = new QHBoxLayout(GroupBox3);
  Label5 = new QLabel("*.cat ", GroupBox3);
  Label5->setObjectName("Label5");
  g3->addWidget(Label5, 1);
  Button7 = Button(GroupBox3, g3, "Button7", "...");
  cbPDF = new QCheckBox("PDF in Morvelan directory", GroupBox3);
  cbPDF->setObjectName("cbPDF");
  g3->addWidget(cbPDF);
  Layout()->addWidget(GroupBox3);

  Memo1 = new ui::TMemo(this, "Memo1");
  Memo1->SetReadOnly(true);
  for (const char* line :
       {"Morvelan registers the suite of programs of the laboratory:",
        "Selvane - crystal-structure files,", "Ostrevan - export files of a structure database,",
        "Tarvello - powder-diffraction files."})
    Memo1->Lines.Add(line);
  Layout()->addWidget(Memo1);
  Memo2 = new ui::TMemo(this, "Memo2");
  Memo2->SetReadOnly(true);
  Layout()->addWidget(Memo2, 1);

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { close(); });
  connect(Button6, &QPushButton::clicked, this, [] { ui::AboutUBox().ShowModal(); });
  // The two folder buttons differ only in the dialog's title: 2 gives one, 1 leaves it empty.
  connect(Button2, &QPushButton::clicked, this, [this] { ChooseProgramFolder(2); });
  connect(Button5, &QPushButton::clicked, this, [this] { ChooseProgramFolder(1); });
  connect(cbPDF, &QCheckBox::clicked, this, [this] { cbPDFClick(); });
  connect(Button7, &QPushButton::clicked, this, [this] {
    morvelan::FileDialogRequest rq;
    rq.filter = "PDF (cat)|*.cat";
    rq.defaultExt = "cat";
    rq.fileMustExist = true;
    morvelan::FileDialogResult res;
    // A cancelled dialog or an empty choice leaves the catalogue path as it was.
    if (morvelan::GetPrompter().OpenFileDialog(rq, res) && !res.files.empty()) SetPdfCatalogue(res.files[0]);
  });
  // Takes the state of all three lists, lets the rule adjust it and shows the result, since a tick
  // in one list can affect the others. A call arriving while ShowLists sets the boxes is dropped,
  // or the handler could start itself again.
  CheckLists[1]->OnClickCheck = [this](int) {
    if (settingLists_) return;
    ::setupmorvelan::CheckLists l = ReadLists();
    CifRuleSelvane(l);
    ShowLists(l);
  };
  CheckLists[2]->OnClickCheck = [this](int) {
    if (settingLists_) return;
    ::setupmorvelan::CheckLists l = ReadLists();
    CifRuleOstrevan(l);
    ShowLists(l);
  };
  // The About box gets its caption and build date with the first paint, not during construction.
  OnFirstPaint = [] {
    ui::AboutUBox().InitU(SetupCaption, SetupBuildDate, ui::avSetup);
  };
}

::setupmorvelan::CheckLists TForm1::ReadLists() const {
  ::setupmorvelan::CheckLists l;
  // The states are cast by number here and back in ShowLists, so CheckState and ui::TCheckBoxState
  // must keep the same values in the same order.
  for (size_t k = 0; k < 3; ++k)
    for (int i = 0; i < CheckLists[k]->Count(); ++i)
      l[k].push_back({CheckLists[k]->ItemText(i), static_cast<CheckState>(CheckLists[k]->State(i))});
  return l;
}

// Sets states by position and ignores texts, so the value should come from ReadLists. Both sizes
// are checked, so a shorter or longer list does no harm. The flag stays up for the whole loop to
// silence the click rules.
void TForm1::ShowLists(const ::setupmorvelan::CheckLists& l) {
  settingLists_ = true;
  for (size_t k = 0; k < 3; ++k)
    for (size_t i = 0; i < l[k].size() && static_cast<int>(i) < CheckLists[k]->Count(); ++i)
      CheckLists[k]->SetState(static_cast<int>(i), static_cast<ui::TCheckBoxState>(l[k][i].State));
  settingLists_ = false;
}

void TForm1::FormCreate(const std::vector<std::string>& args, const std::string& workingDir,
                        const std::string& homeDir) {
  std::string os;
  int major = 0, minor = 0, build = 0;
  morvelan::WindowsVersion(os, major, minor, build);
  SetCaption(SetupCaption);
  Home = SessionFolders();
  // The order matters: the start paths come first, the derived ones are built from them, and the
  // association file, the ini test and the catalogue search below then use the result.
  Paths = StartPaths(args, workingDir, homeDir);
  DeriveSetupPaths();
  ::setupmorvelan::CheckLists l = ReadLists();
  LoadAssociationState(Paths.fnameassocext, l);
  ShowLists(l);
  // With an ini file present the catalogue box is hidden and its step left out.
  const bool tarvelloIni = morvelan::FileExists(Paths.TarvelloIni);
  if (tarvelloIni) GroupBox3->hide();
  const std::vector<std::string> cats = morvelan::FindFiles(morvelan::JoinPath(Paths.morvdir, "PDF/*.cat"));
  // The first catalogue found becomes the preset; the user can still choose another.
  if (!cats.empty()) SetPdfCatalogue(cats.front());
  const char* engine = std::getenv("BROVENIX");
  Memo2->Lines.Clear();
  const std::string rule(15, '=');
  Memo2->Lines.Add(FormatText("%s SETUP %s", rule, rule));
  // Counted while writing, so the steps stay numbered without a gap: SETUP is step 4 with the
  // catalogue step and step 3 without it.
  int step = 0;
  Memo2->Lines.Add(FormatText("%d. Choose program folder.", ++step));
  Memo2->Lines.Add(FormatText("%d. Select extensions association.", ++step));
  if (!tarvelloIni) Memo2->Lines.Add(FormatText("%d. Set path and filename of PDF.", ++step));
  Memo2->Lines.Add(FormatText("%d. Click SETUP button to finish setup.", ++step));
  Memo2->Lines.Add(std::string(40, '_'));
  Memo2->Lines.Add(FormatText("Windows version: %d.%d %s", major, minor, os));
  Memo2->Lines.Add(FormatText("BROVENIX: %s", ::setupmorvelan::EngineReport(Paths, engine)));
  Memo2->Lines.Add(FormatText("TOTALCMD: %s", ::setupmorvelan::FileManagerReport(std::getenv("PATH"))));
}

// Shares its name with the free function it calls; the full qualification is what keeps it from
// calling itself. Used after each change of ProgDir, so that the label always follows the derived
// folder.
void TForm1::DeriveSetupPaths() {
  ::setupmorvelan::DeriveSetupPaths(Paths);
  Label4->setText(Q(FormatText(" %s ", Paths.morvdir)));
  Label4->setToolTip(Label4->text());
}

void TForm1::ChooseProgramFolder(int kind) {
  // Serves as the dialog's starting folder and as its result. On cancel, nothing has been changed
  // yet.
  std::string dir = Paths.ProgDir;
  if (!morvelan::GetPrompter().SelectDirectory(kind == 2 ? "Select program folder" : "", dir)) return;
  Paths.ProgDir = dir;
  DeriveSetupPaths();
  // The catalogue folder lies under the program folder, so with the box ticked its path has to be
  // set anew.
  cbPDFClick();
}

void TForm1::SetPdfCatalogue(const std::string& path) {
  Paths.PdfCatalogue = morvelan::ExpandFileName(path);
  Label5->setText(Q(FormatText(" %s ", Paths.PdfCatalogue)));
}

// Ticked, the path is the "PDF" folder itself, not a ".cat" file, and the browse button is locked.
// Unticking frees the button but keeps the last path.
void TForm1::cbPDFClick() {
  if (cbPDF->isChecked()) SetPdfCatalogue(morvelan::JoinPath(Paths.morvdir, "PDF"));
  Button7->setEnabled(!cbPDF->isChecked());
}

// The work runs in the window's own thread and handles events in between, so the controls are
// locked first; otherwise a click during the copying could start a second job.
void TForm1::BeginSetupWork() {
  Memo1->hide();
  for (QWidget* w : std::initializer_list<QWidget*>{Button1, Button4, Button3, Button6, Button7, GroupBox1, GroupBox2})
    w->setEnabled(false);
  Memo2->Lines.Clear();
  // Lets the locked controls and the emptied memo be drawn before the long work begins.
  morvelan::ProcessMessages();
}

// Only Exit and About are given back. SETUP, Uninstall and the first two boxes stay locked, so a
// further job needs a new start of the program.
void TForm1::EndSetupWork() {
  Button4->setEnabled(true);
  Button6->setEnabled(true);
}

void TForm1::ShowLog(const LogState& log) {
  Memo2->Lines.BeginUpdate();
  Memo2->Lines.Clear();
  // An empty log line is added as one blank.
  for (const std::string& l : log.Lines) Memo2->Lines.Add(l.empty() ? " " : l);
  Memo2->Lines.EndUpdate();
  QPalette pal = Memo2->palette();
  // Colour and weight apply to the whole memo, not to single lines; black is set explicitly so
  // that an earlier red does not stay.
  pal.setColor(QPalette::Text, log.Red ? Qt::red : Qt::black);
  Memo2->setPalette(pal);
  QFont f = Memo2->font();
  f.setBold(log.Bold);
  Memo2->setFont(f);
}

void TForm1::Button1Click() {
  BeginSetupWork();
  Memo2->Lines.Add("=> Copy files ... please wait");
  morvelan::ProcessMessages();
  LogState log;
  // Called back with a relative path during the installation. The folder label doubles as the
  // progress display, and without handling events here the window would not be redrawn until the
  // end.
  RunInstallation(Paths, ReadLists(), Home, log, [this](const std::string& relative) {
    Label4->setText(Q(FormatText(" %s ", relative)));
    morvelan::ProcessMessages();
  });
  // Puts the program folder back in place of the last progress text.
  Label4->setText(Q(FormatText(" %s ", Paths.morvdir)));
  ShowLog(log);
  EndSetupWork();
}

void TForm1::Button3Click() {
  // Anything but OK leaves before the controls are locked, so the window stays usable.
  if (morvelan::GetPrompter().MessageDlg("Uninstall Morvelan?", morvelan::mtWarning,
                                         morvelan::mbOK | morvelan::mbCancel, "") != morvelan::mrOk)
    return;
  BeginSetupWork();
  ::setupmorvelan::CheckLists l = ReadLists();
  LogState log;
  RunUninstallation(Paths, l, Home, log);
  // Shows the states as they stand in l after the uninstallation.
  ShowLists(l);
  log.Red = false;  // the uninstallation does not colour its log
  ShowLog(log);
  EndSetupWork();
}

}  // namespace setupmorvelan
