// Ostrevan's main window and options dialog.
#include "suite/batch/ostrevan/ostrevan_form.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/cif_writer.h"
#include "suite/structure/dialogs/brovudlg.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/pcr_records.h"
#include "suite/structure/pcr_writer.h"
#include "suite/structure/space_group_files.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/structure_transform.h"
#include "suite/structure/vasp_box_jana.h"
#include "suite/structure/vzd_file.h"
#include "suite/structure/vzd_record.h"
#include "suite/structure/vze_file.h"
#include "suite/structure/wien2k_struct.h"
#include "suite/tools/cardbuilder/sav_pdf_dlg.h"
#include "suite/ui/dialogs.h"

namespace ostrevan {

using namespace morvelan;

namespace {

// Goes into the window title and into both About boxes, so the three places show the same date.
const char* const BuildDate = "02.07.2026";
// The testing switch of the polarisation commands: off as delivered.
constexpr bool TestingSwitch = false;

// Titles and unscaled widths of the phase list, in column order. The order is relied on by number:
// column 0 holds the phase number that the row handlers read back, column 1 the formula used in
// the distance heading, and column 19 the Col.Code that the search compares. A new column must go
// behind these, or those numbers must change too.
const std::vector<std::pair<const char*, int>> CryColumns = {
    {"#", 24},    {"Formula", 120}, {"Space group", 48}, {"inversion", 12},   {"Pearson", 40}, {"ANX", 60},
    {"Z", 20},    {"T[K]", 32},     {"p[kbar]", 32},     {"expdif", 32},      {"Pos", 20},     {"a[A]", 60},
    {"b[A]", 60}, {"c[A]", 60},     {"alfa", 32},        {"beta", 32},        {"gama", 32},    {"V/Z[A3]", 40},
    {"TF", 12},   {"Col.Code", 48}, {"Reference", 80},   {"Struct.type", 80}, {"Mineral", 80}};
// Titles and unscaled widths of the atom list. ShowPhase writes ten texts per atom in exactly this
// order, so a column added or moved here has to be matched there.
const std::vector<std::pair<const char*, int>> VzdColumns = {
    {"", 16},     {"Atom", 48},       {"x", 60},         {"y", 60},      {"z", 60},
    {"Biso", 48}, {"occ*mult/M", 60}, {"occupancy", 48}, {"charge", 48}, {"Wyckoff", 32}};

// The three helpers below set the Qt object name beside the caption or text. The parent passed in
// owns the widget, so the raw pointers kept in the forms are not deleted by hand.
QCheckBox* CheckBox(QWidget* parent, const char* name, const char* text) {
  auto* b = new QCheckBox(QString::fromUtf8(text), parent);
  b->setObjectName(name);
  return b;
}
QPushButton* Button(QWidget* parent, const char* name, const char* text) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(name);
  return b;
}
QLineEdit* Edit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}
// The shortest general number text ("%g" of up to 15 digits).
std::string ShortNumber(double x) { return FormatText("%.15g", x); }

}  // namespace

// Taken against 96 dpi and never below 1: 144 dpi gives 1.5, while 72 dpi gives 0.75 and is raised
// to 1.0, so columns never get narrower than their base widths.
double ScreenScaleOf(int dpi) { return std::max(1.0, dpi / 96.0); }

// ------------------------------------------------------------ options dialog

TOptionsDlg::TOptionsDlg(QWidget* parent) : ui::TForm(parent, "OptionsDlg") {
  setWindowFlag(Qt::Dialog);
  SetCaption("Options");
  auto* diff = new QGroupBox(" Diffractograms ", this);
  cbDelPcr = CheckBox(diff, "cbDelPcr", "Delete PCR");
  cbDelPrf = CheckBox(diff, "cbDelPrf", "Delete PRF");
  cbDelHkl = CheckBox(diff, "cbDelHkl", "Delete HKL");
  auto* dl = new QVBoxLayout(diff);
  for (QWidget* w : {static_cast<QWidget*>(cbDelPcr), static_cast<QWidget*>(cbDelPrf), static_cast<QWidget*>(cbDelHkl)})
    dl->addWidget(w);
  auto* load = new QGroupBox(" Load limits ", this);
  cbLoadLimit = CheckBox(load, "cbLoadLimit", "Use Load limits");
  Edit1 = Edit(load, "Edit1");
  Edit2 = Edit(load, "Edit2");
  Edit3 = Edit(load, "Edit3");
  Edit4 = Edit(load, "Edit4");
  cbInorg = CheckBox(load, "cbInorg", "INORG");
  auto* g = new QGridLayout(load);
  g->addWidget(cbLoadLimit, 0, 0, 1, 2);
  const char* captions[4] = {"Temperature (K) MIN", "Temperature (K) MAX", "Pressure(kbar) MIN", "Pressure(kbar) MAX"};
  QLineEdit* edits[4] = {Edit1, Edit2, Edit3, Edit4};
  // Row 0 already holds the "Use Load limits" box, so the four limits take rows 1 to 4 and the
  // INORG box follows in row 5. The order of captions and edits must stay the same, as they are
  // paired by index.
  for (int k = 0; k < 4; ++k) {
    g->addWidget(new QLabel(captions[k], load), k + 1, 0);
    g->addWidget(edits[k], k + 1, 1);
  }
  g->addWidget(cbInorg, 5, 0, 1, 2);
  OKBtn = Button(this, "OKBtn", "OK");
  OKBtn->setDefault(true);
  CancelBtn = Button(this, "CancelBtn", "Cancel");
  Button1 = Button(this, "Button1", "Save");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  buttons->addWidget(Button1);
  Layout()->addWidget(diff);
  Layout()->addWidget(load);
  Layout()->addLayout(buttons);
  BindModalButton(OKBtn, mrOk);
  BindModalButton(CancelBtn, mrCancel);
  // Save is not bound to a modal result, so the dialog stays open after it. The work is left to
  // the callback of the main window, and without a callback the button does nothing.
  connect(Button1, &QPushButton::clicked, this, [this] {
    if (OnSave) OnSave();
  });
}

// Fills the widgets from the settings before each showing, so entries dropped with Cancel the time
// before do not come back. The numbers are written with up to 15 digits, so a limit is not
// shortened to fewer digits merely by opening the dialog and confirming it.
void TOptionsDlg::FormShow(const OstrevanSettings& s) {
  cbDelPcr->setChecked(s.DelPcr);
  cbDelPrf->setChecked(s.DelPrf);
  cbDelHkl->setChecked(s.DelHkl);
  cbLoadLimit->setChecked(s.Limits.Use);
  cbInorg->setChecked(s.Limits.Inorganic);
  Edit1->setText(QString::fromStdString(ShortNumber(s.Limits.TMin)));
  Edit2->setText(QString::fromStdString(ShortNumber(s.Limits.TMax)));
  Edit3->setText(QString::fromStdString(ShortNumber(s.Limits.PMin)));
  Edit4->setText(QString::fromStdString(ShortNumber(s.Limits.PMax)));
}

// The counterpart of FormShow: reads every widget back into the settings. It writes nothing to
// disk; the caller decides whether the values hold for the session or also go to the ini file.
void TOptionsDlg::Proved(OstrevanSettings& s) const {
  s.DelPcr = cbDelPcr->isChecked();
  s.DelPrf = cbDelPrf->isChecked();
  s.DelHkl = cbDelHkl->isChecked();
  s.Limits.Use = cbLoadLimit->isChecked();
  s.Limits.Inorganic = cbInorg->isChecked();
  auto number = [](QLineEdit* e) {
    double x = 0;
    StrToRealOk(e->text().toStdString(), x);  // a text that does not parse gives 0
    return x;
  };
  s.Limits.TMin = number(Edit1);
  s.Limits.TMax = number(Edit2);
  s.Limits.PMin = number(Edit3);
  s.Limits.PMax = number(Edit4);
}

// -------------------------------------------------------------- main window

TForm1::TForm1(QWidget* parent) : ui::TForm(parent, "Form1"), Cry(std::make_unique<tcry>()) {
  setMinimumSize(400, 350);
  // The leading number is the level: 0 opens a menu, 1 is a command in it. The names are more than
  // labels: the tool bar, EnableMenus, EnablePhaseCommands and HandleCommandLine look the entries
  // up by them, so a renamed entry must be renamed there as well. The "All" commands start at row
  // 1 because row 0 of the list holds the column titles.
  std::vector<ui::MenuItemDef> menu = {
      {0, "File1", "File", nullptr, "", 0},
      {1, "miOpen1", "Open", [this] { miOpen1Click(); }, "", 0},
      {1, "miExit1", "Exit", [this] { close(); }, "", 0},
      {0, "Save1", "Save", nullptr, "", 0},
      {1, "miSaveVZE1", "VZE", [this] { SaveCurrent(0); }, "", 0},
      {1, "miSaveBrovenixPCR1", "Brovenix PCR", [this] { SavePcrDialog(); }, "", 0},
      {1, "miSaveAsCif1", "CIF", [this] { SaveCurrent(1); }, "", 0},
      {1, "miSaveWien2kstruct1", "Wien2k struct", [this] { SaveCurrent(4); }, "", 0},
      {1, "miSaveVASP", "VASP", [this] { SaveCurrent(5); }, "", 0},
      {1, "miSaveVZDobsaz1", "VZD (occ)", [this] { SaveCurrent(2); }, "", ui::miHidden},
      {1, "miSaveVZDocc1", "VZD (occ*mult/M,sg)", [this] { SaveCurrent(3); }, "", ui::miHidden},
      {1, "miSelectedVZE1", "Selected VZE", [this] { OnSelection([this](int a, int b) { SaveVzeRows(a, b, false); }); },
       "", 0},
      {1, "miSaveAllVze1", "All VZE", [this] { SaveVzeRows(1, StringGridCry->RowCount() - 1, true); }, "", 0},
      {1, "miSaveListLattice1", "Save List Lattice", [this] { miSaveListLattice1Click(); }, "", 0},
      {0, "Run1", "Run", nullptr, "", 0},
      {1, "miSelvanew1", "Selvane", [this] { RunSelvane(false); }, "", 0},
      {1, "miRunPicture1", "Picture", [this] { RunSelvane(true); }, "", 0},
      {1, "miDiffractogram1", "Diffractogram", [this] { miDiffractogram1Click(); }, "", 0},
      {1, "miDiffractogramAll1", "Diffractogram All", [this] { CalcPatterns(1, State.PhaseCount, 2); }, "", 0},
      {1, "miDiffractogramSelected1", "Diffractogram Selected",
       [this] { OnSelection([this](int a, int b) { CalcPatterns(a, b, 2); }); }, "", 0},
      {1, "miCreatePDFAll1", "Create PDF All", [this] { CreateCatalogue(1, StringGridCry->RowCount() - 1); }, "", 0},
      {1, "miCreatePDFSelected1", "Create PDF Selected",
       [this] { OnSelection([this](int a, int b) { CreateCatalogue(a, b); }); }, "", 0},
      {1, "miCreatePNDAll1", "Create PND128 All", [this] { CreateCards(1, StringGridCry->RowCount() - 1, 1); }, "",
       ui::miHidden},
      {1, "miCreatePNDSelected1", "Create PND128 Selected",
       [this] { OnSelection([this](int a, int b) { CreateCards(a, b, 1); }); }, "", ui::miHidden},
      {1, "miCreatePND2All1", "Create PND2 All", [this] { CreateCards(1, StringGridCry->RowCount() - 1, 2); }, "", 0},
      {1, "miCreatePND2Selected1", "Create PND2 Selected",
       [this] { OnSelection([this](int a, int b) { CreateCards(a, b, 2); }); }, "", 0},
      {0, "Calculate1", "Calculate", nullptr, "", 0},
      {1, "miDistances1", "Distances", [this] { miDistances1Click(); }, "", 0},
      {1, "miPolarisation1", "Polarisation", [this] { miPolarisation1Click(); }, "", TestingSwitch ? 0u : ui::miHidden},
      {1, "miPolarisationAll1", "Polarisation All", [this] { miPolarisationAll1Click(); }, "",
       TestingSwitch ? 0u : ui::miHidden},
      {1, "miClearMemo1", "Clear Memo", [this] { miClearMemo1Click(); }, "", 0},
      {0, "Tools1", "Tools", nullptr, "", 0},
      {1, "miFindColCode1", "Find Col.Code", [this] { miFindColCode1Click(); }, "", 0},
      {1, "miOptions1", "Options", [this] { miOptions1Click(); }, "", 0},
      {1, "miSaveFormsize1", "Save Form size", [this] { miSaveFormsize1Click(); }, "", 0},
      {0, "Help1", "Help", nullptr, "", 0},
      {1, "miHelpContents1", "Contents", [this] { miHelpContents1Click(); }, "", 0},
      {1, "miAbout1", "About", [this] { miAbout1Click(); }, "", 0},
  };
  // The menu bar is built before the tool bar, because the tool buttons carry the names of menu
  // items such as "miOpen1" and no handler of their own.
  ui::BuildMenuBar(MenuBar(), menu);

  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName("ToolBar1");
  ui::BuildToolBar(ToolBar1,
                   {{"ToolButton1", "OF", "File / Open", "miOpen1", nullptr, 0},
                    {"ToolButton2", "Ex", "Exit", "miExit1", nullptr, 0},
                    {"", "-", "", "", nullptr, 0},
                    {"ToolButton3", "SE", "Save VZE", "miSaveVZE1", nullptr, 0},
                    {"ToolButton4", "SF", "Save Brovenix PCR", "miSaveBrovenixPCR1", nullptr, 0},
                    {"ToolButton5", "SC", "Save cif", "miSaveAsCif1", nullptr, 0},
                    {"ToolButton6", "SW", "Save Wien2k", "miSaveWien2kstruct1", nullptr, 0},
                    {"", "-", "", "", nullptr, 0},
                    {"ToolButton7", "SV", "Run Selvane", "miSelvanew1", nullptr, 0},
                    {"ToolButton8", "Pic", "Picture", "miRunPicture1", nullptr, 0},
                    {"ToolButton9", "Dif", "", "miDiffractogram1", nullptr, 0},
                    {"", "-", "", "", nullptr, 0},
                    {"ToolButton10", "D", "Calculate Distances", "miDistances1", nullptr, 0}},
                   this);
  EditD = new QLineEdit(ToolBar1);
  EditD->setObjectName("EditD");
  EditD->setToolTip("Distance limit [A]");
  EditD->setMaximumWidth(60);
  ToolBar1->addWidget(EditD);
  SpinButton1Up = new QToolButton(ToolBar1);
  SpinButton1Up->setObjectName("SpinButton1Up");
  SpinButton1Up->setArrowType(Qt::UpArrow);
  SpinButton1Down = new QToolButton(ToolBar1);
  SpinButton1Down->setObjectName("SpinButton1Down");
  SpinButton1Down->setArrowType(Qt::DownArrow);
  ToolBar1->addWidget(SpinButton1Up);
  ToolBar1->addWidget(SpinButton1Down);
  CheckBox1 = CheckBox(ToolBar1, "CheckBox1", "Ref/Exp");
  ToolBar1->addWidget(CheckBox1);
  connect(SpinButton1Up, &QToolButton::clicked, this, [this] { SpinButton1Click(true); });
  connect(SpinButton1Down, &QToolButton::clicked, this, [this] { SpinButton1Click(false); });
  // The clicked signal comes from the user and not from setChecked, so setting the box in
  // FormCreate does not run the handler.
  connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });

  StringGridCry = new ui::TStringGrid(this, "StringGridCry");
  // Whole rows in one unbroken block: SelectedRows reduces a selection to its first and last row,
  // which is exact only when there are no gaps between them.
  StringGridCry->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGridCry->setSelectionMode(QAbstractItemView::ContiguousSelection);
  StringGridCry->SetFixedCols(0);
  StringGridVzd = new ui::TStringGrid(this, "StringGridVzd");
  StringGridVzd->SetFixedCols(0);
  Memo1 = new ui::TMemo(this, "Memo1");
  Memo1->SetWordWrap(false);
  Splitter2 = new QSplitter(Qt::Horizontal, this);
  Splitter2->addWidget(StringGridVzd);
  Splitter2->addWidget(Memo1);
  StringGridVzd->setMinimumWidth(200);
  Splitter1 = new QSplitter(Qt::Vertical, this);
  Splitter1->addWidget(StringGridCry);
  Splitter1->addWidget(Splitter2);
  StringGridCry->setMinimumHeight(160);
  StatusBarRef = new ui::TStatusBar(this, "StatusBarRef");
  StatusBarRef->AddPanel(0);
  StatusBarVzd = new ui::TStatusBar(this, "StatusBarVzd");
  // Nine panels for the nine texts that ShowPhase sets by index.
  for (int k = 0; k < 9; ++k) StatusBarVzd->AddPanel(60);
  StatusBar1 = new ui::TStatusBar(this, "StatusBar1");
  for (int w : {90, 180, 200, 0}) StatusBar1->AddPanel(w);
  Layout()->addWidget(ToolBar1);
  Layout()->addWidget(Splitter1, 1);
  Layout()->addWidget(StatusBarRef);
  Layout()->addWidget(StatusBarVzd);
  Layout()->addWidget(StatusBar1);
  SavPdfDlg = new TSavPdfDlg(this);
  SavPdfDlg->setWindowFlag(Qt::Window);
  CryLotDlg = new TCryLotDlg(this);
  CryLotDlg->setWindowFlag(Qt::Window);
  // The dialog borrows the window's phase store and does not own it. Its Execute button does
  // nothing while this pointer is null.
  CryLotDlg->Store = &Store;
  AboutBox = new TAboutBox(this);
  AboutBox->setWindowFlag(Qt::Window);
  OptionsDlg = new TOptionsDlg(this);
  OptionsDlg->setWindowFlag(Qt::Window);
  // Save in the options dialog takes the entries over into Settings at once, before writing them.
  // A Cancel afterwards therefore closes the dialog but does not bring the earlier values back.
  OptionsDlg->OnSave = [this] {
    OptionsDlg->Proved(Settings);
    ShareLoadLimits(Settings);
    if (SaveOptions(Settings)) SetStatus(3, FormatText("Ini file saved in %s", SettingsSavePath()));
    else SettingsNotSaved();
  };

  // The phase number is read from column 0 and not taken from the row, since sorting moves the
  // rows. The phase count is 0 while a file is being loaded, so selection changes caused by
  // filling the grid show nothing.
  StringGridCry->OnSelectCell = [this](int, int r) {
    if (State.PhaseCount < 1 || r < 1) return;
    int n = 0;
    if (StrToIntOk(DelBlanks(StringGridCry->Cell(0, r)), n)) ShowPhase(n);
  };
  // The column titles are row 0 of the grid's own model, so a click on a title arrives here as a
  // press on row 0 and starts the sort.
  connect(StringGridCry, &QAbstractItemView::pressed, this, [this](const QModelIndex& i) {
    if (i.isValid() && i.row() == 0) SortByColumn(i.column());
  });
  // FormCreate prepares paths, settings and grids; FormPaint follows at the first painting and
  // works through the command line. The program's main function must therefore fill in Arguments
  // before it shows the form.
  OnCreate = [this] { FormCreate(); };
  OnFirstPaint = [this] { FormPaint(); };
  OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
}

// Covers a window destroyed without a close query. After a normal close FormCloseQuery has already
// made the same call, so CloseTempFiles has to bear being called twice.
TForm1::~TForm1() { Store.CloseTempFiles(); }

// Use of the panels: 0 the accepted and read counts, 1 the load times or the number of remarks, 2
// the load limits, 3 progress and results of commands.
void TForm1::SetStatus(int panel, const std::string& text) { ui::StatusPanelFit(StatusBar1, panel, text); }

void TForm1::InitGrids(double scale) {
  StringGridCry->SetColCount(static_cast<int>(CryColumns.size()));
  StringGridCry->SetFixedRows(1);
  for (size_t c = 0; c < CryColumns.size(); ++c) {
    StringGridCry->SetCell(static_cast<int>(c), 0, CryColumns[c].first);
    StringGridCry->SetColWidth(static_cast<int>(c), CryColumns[c].second);
  }
  StringGridVzd->SetColCount(static_cast<int>(VzdColumns.size()));
  StringGridVzd->SetRowCount(3);
  // Two fixed rows: row 0 takes the cell data of the shown phase and row 1 the column titles.
  // Atoms start in row 2, so atom i stands in row i + 1, which ShowPhase and miDistances1Click
  // both count on.
  StringGridVzd->SetFixedRows(2);
  for (size_t c = 0; c < VzdColumns.size(); ++c) {
    StringGridVzd->SetCell(static_cast<int>(c), 1, VzdColumns[c].first);
    StringGridVzd->SetColWidth(static_cast<int>(c), VzdColumns[c].second);
  }
  // Narrow columns stay as narrow as their base width says.
  for (ui::TStringGrid* g : {StringGridCry, StringGridVzd}) g->horizontalHeader()->setMinimumSectionSize(1);
  // Scaling comes after the base widths are set, since it works on them: at 144 dpi the factor is
  // 1.5.
  ui::GridScale(StringGridCry, 0, scale);
  ui::GridScale(StringGridVzd, 0, scale);
}

void TForm1::FormCreate() {
  State.ProgramTitle = VersionText("Ostrevan", BuildDate, "");
  // The size from the form's construction is stored as the default before the settings are loaded,
  // so it stays in force where LoadSettings supplies no other size.
  State.DesignWidth = width();
  State.DesignHeight = height();
  Settings.Width = State.DesignWidth;
  Settings.Height = State.DesignHeight;
  InitMorvIni();
  LoadSettings(Settings);
  ShareLoadLimits(Settings);
  const std::string root = SuitePaths.SuiteRoot;
  State.SpgPath = JoinPath(root, "spg");
  State.SelvanePath = JoinPath(root, "selvane");
  State.PcrParPath = JoinPath(State.SelvanePath, "PcrPar.ini");
  State.HelpFile = JoinPath(State.SelvanePath, "ostrevan.hlp");
  SpgDir = State.SpgPath;
  SelvaneDataDir = State.SelvanePath;
  // The control-file dialog lists the presets of this file: it read a path
  // only the structure programs set, and said "No parameter file".
  PcrState.PcrParFile = State.PcrParPath;
  // A LapwPar.ini in the folder the program was started from replaces the preset path. The test is
  // made once, before the command line can change the current folder, and the error code keeps an
  // unreadable folder from throwing.
  std::error_code ec;
  const auto here = std::filesystem::current_path(ec) / "LapwPar.ini";
  if (!ec && std::filesystem::is_regular_file(here, ec)) State.LapwParPath = here.string();
  if (Settings.Width > 0 && Settings.Height > 0) resize(Settings.Width, Settings.Height);
  CenterOnScreen();
  // Without the symmetry folder the start is given up before the grids and the temporary folder
  // are set up. The window is not closed here but in FormPaint, which looks at StartFailed. The
  // second folder, checked below, does not stop the start.
  if (!CheckDirectory(State.SpgPath)) {
    State.StartFailed = true;
    AddMessage("!! OSTREVAN CANNOT START !!");
    ShowMessages();
    return;
  }
  CheckDirectory(State.SelvanePath);
  SetCaption(State.ProgramTitle);
  InitGrids(ScreenScaleOf(logicalDpiX()));
  State.PhaseCount = 0;
  State.ShownPhase = 0;
  State.DistDecimals = 3;
  State.AngleDecimals = 1;
  EditD->setText(QString::fromStdString(FormatText("%g", State.DistLimit)));
  // The temporary folder must be open before the next line, which places the file for Selvane
  // inside it.
  Store.OpenTempFolder(SysVar.TempDir);
  State.TempVze = JoinPath(Store.TempFolder(), "temp.vze");
  ShowMessages();
  State.CardWave = 1.54051;
  State.CardAnode = "Cu";
  CheckBox1->setChecked(State.NotesView == 0);
  // No phase is shown yet. ShowPhase turns these commands on once a phase with usable symmetry and
  // cell is there.
  EnablePhaseCommands(false);
}

// Runs at the first painting, so that a long load from the command line happens with the window
// already on the screen. If the start failed it only closes the window, and neither the About
// boxes nor the arguments are touched.
void TForm1::FormPaint() {
  if (State.StartFailed) {
    close();
    return;
  }
  // There are two About boxes: the shared one, which Help / About opens, and the form's own. Both
  // get the program title, the build date and the capacity lines.
  ui::TAboutUBox& about = ui::AboutUBox();
  about.InitU(State.ProgramTitle, BuildDate);
  for (const std::string& line : AboutLines()) about.Memo2->Lines.Add(line);
  AboutBox->InitU(State.ProgramTitle, BuildDate);
  AboutBox->Init();
  ProcessMessages();
  HandleCommandLine(Arguments);
}

std::vector<std::string> AboutLines() {
  return {FormatText("Max.Phases: %d", MaxPhases), FormatText("at:%d at*ek:%d", MemoryPhases, MaxPhaseAtoms)};
}

TAboutBox::TAboutBox(QWidget* parent) : ui::TAboutUBox(parent) { setObjectName("AboutBox"); }

void TAboutBox::Init() {
  for (const std::string& line : AboutLines()) Memo2->Lines.Add(line);
}

// Files are loaded as they are met, while the three bulk commands are only noted and run after the
// loop. Each load replaces the list, so with several files the bulk commands work on the last one
// loaded. Options that are not known are passed over without a message.
void TForm1::HandleCommandLine(const std::vector<std::string>& args) {
  bool vzeAll = false, pndAll = false, pnd2All = false;
  for (size_t k = 0; k < args.size(); ++k) {
    const std::string& a = args[k];
    // The code applies to files named after it: in "a.cif -colcode 1234 b.cif" the first file is
    // loaded without it. The word after the option is used up even when it is not a positive
    // number, so it is not taken for a file name. As the last argument the option has no effect.
    if (a == "-colcode") {
      if (k + 1 < args.size()) {
        int code = 0;
        if (StrToIntOk(args[k + 1], code) && code > 0) State.ColCode = code;
        ++k;
      }
    } else if (a == "-pndall") {
      pndAll = true;
    } else if (a == "-pnd2all") {
      pnd2All = true;
    } else if (a == "-vzeall") {
      vzeAll = true;
      // bulk output from here on: compact .vze lines, missing symmetry files logged
      Options.BatchOutput = true;
    } else if (!StartsWith(a, "-")) {
      LoadPhaseFile(a);
      // The folder is worked out before the current folder changes. Afterwards files written under
      // a bare name land beside the loaded file, and a later relative argument is resolved from
      // there: in "data/a.cif b.cif" the second file is looked for in data.
      const std::string dir = ParentFolder(ExpandFileName(a));
      std::error_code ec;
      if (!dir.empty() && std::filesystem::is_directory(dir, ec)) std::filesystem::current_path(dir, ec);
    }
  }
  // The code counts for the command line only, so a file opened later from the menu is loaded
  // without it.
  State.ColCode = 0;
  StringGridCry->setFocus();
  // Bulk commands go through the menu item, so they run with the same row range as a click. Hidden
  // items must stay in the menu table for this: "-pndall" needs miCreatePNDAll1, which the user
  // does not see.
  auto run = [this](const char* item) {
    if (QAction* a = ui::FindMenuItem(this, item)) a->trigger();
  };
  if (vzeAll) run("miSaveAllVze1");
  if (pndAll) run("miCreatePNDAll1");
  if (pnd2All) run("miCreatePND2All1");
  // After bulk work the window closes by itself, so such a call can stand in a script. Without a
  // bulk option it stays open with the loaded list.
  if (vzeAll || pndAll || pnd2All) close();
}

// Switches the menu titles and the tool bar together. LoadPhaseFile holds them off while the list
// is being filled, so no command can start on a half-built list.
void TForm1::EnableMenus(bool on) {
  for (const char* m : {"File1", "Save1", "Run1", "Calculate1", "Tools1", "Help1"})
    if (QMenu* menu = ui::FindSubMenu(this, m)) menu->menuAction()->setEnabled(on);
  ToolBar1->setEnabled(on);
}

// Switches what needs a usable symmetry and cell. Two entries of the Save menu are in the list as
// well, while the rest of that menu, such as VZE and CIF, stays available for an incomplete phase.
void TForm1::EnablePhaseCommands(bool on) {
  for (const char* m : {"Run1", "Calculate1"})
    if (QMenu* menu = ui::FindSubMenu(this, m)) menu->setEnabled(on);
  for (const char* item : {"miSaveBrovenixPCR1", "miSelvanew1", "miRunPicture1", "miDistances1", "miDiffractogram1",
                           "miSaveWien2kstruct1"})
    if (QAction* a = ui::FindMenuItem(this, item)) a->setEnabled(on);
}

void TForm1::LoadPhaseFile(const std::string& fileName) {
  // An unknown kind of file or a missing file ends here without a message and before anything is
  // cleared, so the list loaded earlier stays usable.
  const PhaseFileKind kind = PhaseFileKindOf(fileName);
  std::error_code ec;
  if (kind == PhaseFileKind::None || !std::filesystem::is_regular_file(fileName, ec)) return;
  SetCaption(State.ProgramTitle + " - " + fileName);
  LoadedFile = fileName;
  const LoadLimits& l = Settings.Limits;
  // The text stays empty when no limit is in use. With limits of 0 to 300 K and 0 to 10 kbar it
  // reads "T(K)=0-300 p(kbar)=0-10", followed by INORG when that box is on.
  std::string limits = l.Use ? FormatText("T(K)=%1.0f-%1.0f p(kbar)=%1.0f-%1.0f", l.TMin, l.TMax, l.PMin, l.PMax) : "";
  if (l.Inorganic) limits = FormatText("%s INORG", limits);
  SetStatus(2, limits);
  StringGridCry->hide();
  // Both numbers must be reset before the grid changes. A count of 0 keeps the selection handler
  // quiet during the load, and ShownPhase 0 makes ShowPhase read phase 1 of the new file instead
  // of taking it for phase 1 of the old one, which it would skip as already shown.
  State.PhaseCount = 0;
  State.ShownPhase = 0;
  EnableMenus(false);
  // The title row and one blank row: the first accepted phase fills the blank row, and with no
  // phases it stays as the empty list.
  StringGridCry->SetRowCount(2);
  ui::GridClearRow(StringGridCry, 1);
  LoadEvents events;
  int rows = 1;
  // The grid grows only when its last row is in use. The first phase finds row 1 empty and goes
  // there without a new row; the second finds rows at 2, adds row 2 and fills that, and so on.
  events.Accepted = [this, &rows](const std::vector<std::string>& row, int) {
    if (rows > 1 || !StringGridCry->Cell(0, 1).empty()) StringGridCry->SetRowCount(StringGridCry->RowCount() + 1);
    StringGridCry->SetRowTexts(StringGridCry->RowCount() - 1, row);
    ++rows;
  };
  events.Rejected = [this](const std::string& line) { Memo1->Lines.Add(line); };
  events.Progress = [this](int accepted, int read) { SetStatus(0, FormatText("%d (%d)", accepted, read)); };
  StringGridCry->BeginUpdate();
  const LoadResult r = LoadPhases(kind, fileName, Store, l, State.ColCode, events);
  StringGridCry->EndUpdate();
  SetStatus(1, FormatText("%s: %s + %s", DurationSecondsText(r.Times.Total), DurationSecondsText(r.Times.Reading),
                          DurationSecondsText(r.Times.Storing)));
  StringGridCry->show();
  // Set before SelectRow, because SelectRow and ShowPhase show nothing while the count is 0.
  State.PhaseCount = r.Phases;
  if (r.Phases < 1) ui::GridClearRow(StringGridCry, 1);
  SelectRow(r.Phases > 0 ? r.SelectRow : 1);
  SetStatus(0, FormatText("%d (%d)", r.Phases, r.Read));
  // These messages go to the memo after the row was selected, since showing a phase can clear the
  // memo for its notes. They are then removed from the collector, so a later ShowMessages does not
  // repeat them.
  if (MessageCollector.pending || !MessageCollector.text.empty()) {
    for (const std::string& line : PendingMessages()) Memo1->Lines.Add(line);
    ClearMessages();
  }
  EnableMenus(true);
}

void TForm1::SelectRow(int row) {
  if (row < 1 || row >= StringGridCry->RowCount()) return;
  StringGridCry->selectRow(row);
  StringGridCry->SetRow(row);
  if (State.PhaseCount > 0) {
    // Moving to the row may already have shown the phase through the grid's selection handler. The
    // call after this is then harmless, as ShowPhase returns at once for the phase already shown.
    int n = 0;
    if (StrToIntOk(DelBlanks(StringGridCry->Cell(0, row)), n)) ShowPhase(n);
  }
}

// Makes phase n the current one: it is read into vzdp[0] and Cry, which the save, run and
// calculate commands for a single phase use directly. Bulk commands must therefore read into
// records of their own. The early return for the number already shown saves a second reading and
// keeps the memo as it is.
void TForm1::ShowPhase(int n) {
  if (State.PhaseCount < 1 || n == State.ShownPhase) return;
  tvzd& v = vzdp[0];
  tcry& c = *Cry;
  if (!Store.GetPhase(n, v, c)) return;
  v.FileName = c.Formula.str();
  // The atoms generated here belong to the current phase. SaveCurrent, miDiffractogram1Click and
  // miDistances1Click hand them on without generating them again, so this step cannot be left out
  // even though the window itself does not show them.
  GenerateNeighbours(v, vzdgen());
  if (!MessageCollector.text.empty()) SetStatus(3, MessageCollector.text);
  // The messages have just been put into the status line, so they are dropped here and do not pop
  // up with the next command.
  ClearMessages();
  const std::vector<std::string> panels = {ShownSymbol(c.SpaceGroup.str()),
                                           ShownSymbol(v.SpaceGroup.str()),
                                           ShownGroupName(v),
                                           ShownSymbol(v.GroupShortName.str()),
                                           FormatText("%d", v.SymOpCount),
                                           v.Centrosymmetric ? "i" : "--",
                                           v.CrystalSystemText.str(),
                                           c.Mineral.str(),
                                           v.Formula.str()};
  for (int k = 0; k < 9; ++k) ui::StatusPanelFit(StatusBarVzd, k, panels[static_cast<size_t>(k)]);
  StatusBarRef->SetPanelText(0, FormatText("%s %s", c.Authors.str(), c.Journal.str()));
  if (!State.ListingMode) ShowPhaseNotes();  // "Ref/Exp" is enabled outside listings

  ui::TStringGrid* g = StringGridVzd;
  g->BeginUpdate();
  // Two title rows plus one row per atom: 5 atoms give 7 rows. Without atoms the grid keeps 3
  // rows, and the third is blanked below.
  g->SetRowCount(std::max(3, v.AtomCount + 2));
  ui::GridClearRow(g, 0);
  // Row 0 sums up the cell above the atom titles: the symbol in column 1, the lengths in 2 to 4,
  // the angles in 5 to 7 and Z in column 8, where the sign of FormulaUnits is left out.
  g->SetCell(1, 0, ShownSymbol(c.SpaceGroup.str()));
  for (int k = 0; k < 3; ++k) g->SetCell(2 + k, 0, ValueEsdText(3, v.CellLenEsd[k], v.CellLen[k]));
  for (int k = 0; k < 3; ++k) g->SetCell(5 + k, 0, FormatText("%6.1f", v.CellAng[k]));
  g->SetCell(8, 0, FormatText(" Z=%1.0f", std::fabs(v.FormulaUnits)));
  if (v.AtomCount < 1) ui::GridClearRow(g, 2);
  // Atoms count from 1, and atom i goes to row i + 1 beneath the two title rows.
  for (int i = 1; i <= v.AtomCount; ++i) {
    g->SetRowTexts(i + 1, {FormatText("%d", i), v.Label[i].str(), ValueEsdText(4, v.XyzEsd[i][0], v.Xyz[i][0]),
                           ValueEsdText(4, v.XyzEsd[i][1], v.Xyz[i][1]), ValueEsdText(4, v.XyzEsd[i][2], v.Xyz[i][2]),
                           ValueEsdText(2, v.BisoEsd[i], v.Biso[i]), ValueEsdText(4, v.SiteOccEsd[i], v.SiteOcc[i]),
                           ValueEsdText(2, v.OccupancyEsd[i], v.Occupancy[i]), FormatText("%6.*f", 2, v.Charge[i]),
                           v.Wyckoff[i].str()});
  }
  g->EndUpdate();
  // Set only after the phase was read and laid out, so a number that could not be read is tried
  // again at the next selection.
  State.ShownPhase = n;
  // A phase without symmetry operations or with no cell volume can be looked at, but not
  // calculated or run.
  EnablePhaseCommands(v.SymOpCount >= 1 && v.Volume > 0);
}

void TForm1::ShowPhaseNotes() {
  const tcry& c = *Cry;
  Memo1->Lines.Clear();
  // View 0 is the bibliographic reference and ends here. The other view lists the measuring
  // conditions, followed by the remarks.
  if (State.NotesView == 0) {
    Memo1->Lines.Add(c.Authors.str());
    Memo1->Lines.Add(c.CitationTitle);
    Memo1->Lines.Add(c.Journal.str());
    return;
  }
  std::string text;
  // Remarks count from 1, and no more than four are shown; the status panel gives the full number,
  // which may be larger.
  for (int k = 1; k <= c.RemarkCount && k <= 4; ++k) {
    std::string r = c.Remark[k].str();
    // Puts each part of a remark on its own line: "a; b; c" becomes three lines. The search goes
    // on one place after the break just set, so it does not look at the replaced text again.
    for (size_t p = r.find("; "); p != std::string::npos; p = r.find("; ", p + 1)) r.replace(p, 2, "\n");
    text += r;
  }
  SetStatus(1, FormatText("nrem:%d", c.RemarkCount));
  std::vector<std::string> head;
  // A temperature or pressure of 0 counts as not given and gets no line.
  if (c.Temperature != 0) head.push_back(FormatText("=> T=%1.0f", c.Temperature));
  if (c.Pressure != 0) head.push_back(FormatText("=> p=%5.3f", c.Pressure));
  if (!c.Experiment.empty()) head.push_back(FormatText("=> %s", c.Experiment.str()));
  if (!c.StructureType.empty()) head.push_back(FormatText("=> %s", c.StructureType.str()));
  std::string all;
  for (const std::string& h : head) all += h + "\n";
  Memo1->Lines.SetText(all + text);
  // Puts the cursor back to the top, so that the conditions are in sight and not the end of long
  // remarks.
  Memo1->moveCursor(QTextCursor::Start);
}

// Box checked means the reference view, unchecked the conditions and remarks. While the memo holds
// listings the click is ignored, and with no phase shown the choice is just remembered for the
// next one.
void TForm1::CheckBox1Click() {
  if (State.ListingMode) return;
  State.NotesView = CheckBox1->isChecked() ? 0 : 1;
  if (State.ShownPhase > 0) ShowPhaseNotes();
}

// Runs a command on the selected block of rows. A range that touches the title row 0, or no
// current row at all, runs nothing.
void TForm1::OnSelection(const std::function<void(int first, int last)>& command) {
  int a = 0, b = 0;
  SelectedRows(a, b);
  if (a > 0 && b > 0) command(a, b);
}

void TForm1::miSaveListLattice1Click() {
  // The name is handed over at each opening, because another file may have been loaded since the
  // last time.
  CryLotDlg->LoadedFile = LoadedFile;
  CryLotDlg->FormShow();
  CryLotDlg->ShowModal();
}

void TForm1::SelectedRows(int& first, int& last) const {
  // Starts from the current row and widens to the selected rows. With nothing selected the result
  // is the current row alone; with rows 5 to 8 selected and the cursor in row 5 it is 5 and 8.
  first = last = StringGridCry->Row();
  const QModelIndexList rows = StringGridCry->selectionModel()->selectedRows();
  for (const QModelIndex& i : rows) {
    first = std::min(first, i.row());
    last = std::max(last, i.row());
  }
}

void TForm1::SortByColumn(int col) {
  if (State.PhaseCount < 1 || col < 0 || col >= StringGridCry->ColCount()) return;
  const std::string header = StringGridCry->Cell(col, 0);
  SetStatus(3, FormatText("Sorting: %s", header));
  // The whole list is sorted unless at least two rows are selected; then only that block is, and
  // the rows around it stay in place. With rows 5 to 8 selected b - a is 3, so first and last
  // become 5 and 8.
  int first = 1, last = StringGridCry->RowCount() - 1, a = 0, b = 0;
  SelectedRows(a, b);
  if (a >= 1 && b <= StringGridCry->RowCount() - 1 && b - a >= 1) {
    first = a;
    last = b;
  }
  ui::GridSort(StringGridCry, col, first, last, true);
  SetStatus(3, FormatText("Sorted: %s", header));
  // The current row may hold another phase after the sort, so the details below are brought in
  // line with it, again by the number in column 0.
  int n = 0;
  const int row = std::max(1, StringGridCry->Row());
  if (StrToIntOk(DelBlanks(StringGridCry->Cell(0, row)), n)) ShowPhase(n);
}

void TForm1::SpinButton1Click(bool up) {
  double x = 0;
  StrToRealOk(EditD->text().toStdString(), x);
  if (up) {
    // Steps of 0.1 with 0.1 as the lowest value reached by stepping down: 0.2 goes to 0.1 and
    // stays there. Small or missing values count as 0.1 on the way up, so 0 goes to 0.2. The bound
    // of 0.15 leaves room for rounding errors around 0.1.
    if (x <= 0.15) x = 0.1;
    x += 0.1;
  } else if (x > 0.15) {
    x -= 0.1;
  }
  // Repeated steps of 0.1 pile up binary rounding errors; rounding to six decimals keeps the
  // stored limit equal to the number shown.
  x = RoundDec(x, 6);
  State.DistLimit = x;
  EditD->setText(QString::fromStdString(FormatText("%g", x)));
}

void TForm1::miOpen1Click() {
  FileDialogRequest request;
  request.initialDir = std::filesystem::current_path().string();
  request.filter = "CIF files (cif)|*.cif|Long files (txt,cxt)|*.txt;*.cxt|Crystin files (cry)|*.cry";
  request.defaultExt = "cry";
  FileDialogResult result;
  if (!GetPrompter().OpenFileDialog(request, result) || result.files.empty()) return;
  LoadPhaseFile(result.files.front());
  ShowMessages();
}

// Undoes EnterListingMode: the usual font, the notes allowed again and the Ref/Exp box usable. The
// memo stays empty until another phase is shown or the box is clicked.
void TForm1::miClearMemo1Click() {
  Memo1->Lines.Clear();
  Memo1->setFont(QFont("Tahoma"));
  State.ListingMode = false;
  CheckBox1->setEnabled(true);
}

void TForm1::miFindColCode1Click() {
  std::string text;
  if (!GetPrompter().InputQuery("Find Collection Code", "Col.Code", text)) return;
  int code = 0;
  if (!StrToIntOk(text, code)) return;
  for (int r = 1; r < StringGridCry->RowCount(); ++r) {
    int x = 0;
    // Column 19 is Col.Code in the list of columns. Cells without a number are passed over, and
    // the first match in the present sort order is selected.
    if (StrToIntOk(DelBlanks(StringGridCry->Cell(19, r)), x) && x == code) {
      SelectRow(r);
      return;
    }
  }
  GetPrompter().ShowMessage(FormatText("Collection Code %d not found", code));
}

void TForm1::miOptions1Click() {
  OptionsDlg->FormShow(Settings);
  if (OptionsDlg->ShowModal() != mrOk) return;
  // OK keeps the values for this session; writing them to the ini file is left to the dialog's
  // Save button. New load limits take effect with the next file, as the list already loaded is not
  // filtered again.
  OptionsDlg->Proved(Settings);
  ShareLoadLimits(Settings);
}

void TForm1::miSaveFormsize1Click() {
  Settings.Width = width();
  Settings.Height = height();
  if (SaveFormSize(Settings.Width, Settings.Height))
    SetStatus(3, FormatText("Form size saved in %s", SettingsSavePath()));
  else
    SettingsNotSaved();
}

void TForm1::SettingsNotSaved() {
  // No "saved" left from an earlier save; the message names the file.
  SetStatus(3, "");
  ShowMessages();
}

void TForm1::miHelpContents1Click() {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(State.HelpFile)));
}

void TForm1::miAbout1Click() { ui::AboutUBox().ShowModal(); }

void TForm1::FormCloseQuery(bool& canClose) {
  // The store lets go of its files before the file for Selvane is removed. The error code makes a
  // missing file no obstacle, and the window may close in every case.
  Store.CloseTempFiles();
  std::error_code ec;
  if (!State.TempVze.empty()) std::filesystem::remove(State.TempVze, ec);
  canClose = true;
}

// ---------------------------------------------------- patterns and cards

PatternOptions TForm1::PatternSettings() {
  // Collected anew for each run, so changed options hold from the next run on. The two callbacks
  // keep a pointer to this window, and a run that uses them must not outlive it; the callers here
  // hold it as a local object.
  PatternOptions o;
  o.DelPcr = Settings.DelPcr;
  o.DelHkl = Settings.DelHkl;
  o.DelPrf = Settings.DelPrf;
  o.ExeDir = MorvIni.ExeDir;
  o.Status = [this](const std::string& s) { SetStatus(3, s); };
  o.MemoLine = [this](const std::string& s) { Memo1->Lines.Add(s); };
  return o;
}

void TForm1::miDiffractogram1Click() {
  if (State.PhaseCount < 1 || State.ShownPhase < 1) return;
  PatternRun run(PatternSettings());
  std::string job;
  run.CalcPattern(vzdp[0], vzdgen(), *Cry, job, 2, 0);
  ShowMessages();
}

// Serves both the plain patterns and the making of cards. CatalogueMode, which the callers set
// around the call, decides whether the card builder is set up and the written cards are listed.
void TForm1::CalcPatterns(int first, int last, int type) {
  if (State.PhaseCount < 1 || first < 1 || last < first) return;
  PatternRun run(PatternSettings());
  CardDatabaseBuilder& builder = SavPdfDlg->Builder;
  if (CatalogueMode) {
    builder.SubFile = CardDatabaseBuilder::SubFilePndOnly;
    builder.PdfGroupEnabled = false;
  }
  // The loop reads into a record of its own, so the phase shown in the window stays in vzdp[0].
  // The reference v is tied to the slot and must not be used after it.
  VzdSlot slot;
  tvzd& v = slot.Record();
  auto c = std::make_unique<tcry>();
  auto g = std::make_unique<tvzdgen>();
  std::vector<std::string> cards;
  // Works by rows, so the phases come in the order shown. Rows without a readable number or a
  // stored phase are passed over, and the second bound guards against a last row beyond the grid.
  for (int r = first; r <= last && r < StringGridCry->RowCount(); ++r) {
    int n = 0;
    if (!StrToIntOk(DelBlanks(StringGridCry->Cell(0, r)), n) || !Store.GetPhase(n, v, *c)) continue;
    v.FileName = c->Formula.str();
    // Counts within the chosen range: for rows 5 to 8, row 6 is reported as phase 2 of 4.
    SetStatus(3, FormatText("Diffractogram phase %d. of %d (%s)", r - first + 1, last - first + 1, c->Pearson.str()));
    ProcessMessages();
    std::string job;
    // A card is listed only if the calculation succeeded and lines were really written to it. The
    // full path is stored, so the list still holds when the current folder changes later.
    if (run.CalcPattern(v, *g, *c, job, type, 1) && CatalogueMode && run.Card().WrittenLines > 0)
      cards.push_back(ExpandFileName(job + ".pnd"));
  }
  if (CatalogueMode) SavPdfDlg->ListPndFiles(cards);
  SetStatus(3, FormatText("Difractograms calculated for phases %d. - %d. (%d,%d)", first, last, builder.PndCount,
                          static_cast<int>(cards.size())));
  // Messages of a bulk run go to the memo, where they do not hold it up with a box for the user to
  // answer.
  for (const std::string& line : PendingMessages()) Memo1->Lines.Add(line);
  ClearMessages();
}

void TForm1::CreateCards(int first, int last, int type) {
  if (first < 1 || last < first) return;
  // The mode is on for this one call only. If it were left on, the next plain diffractogram run
  // would also be treated as a making of cards.
  CatalogueMode = true;
  CalcPatterns(first, last, type);
  CatalogueMode = false;
}

void TForm1::CreateCatalogue(int first, int last) {
  if (State.PhaseCount < 1 || first < 1 || last < first) return;
  // Unlike CreateCards, the mode stays on until the card dialog has been worked through, and the
  // cards are those of type 1.
  CatalogueMode = true;
  CalcPatterns(first, last, 1);
  for (const std::string& line : PendingMessages()) Memo1->Lines.Add(line);
  ClearMessages();
  // The catalogue and card-file choosers start where the cards were written.
  std::error_code ec;
  SavPdfDlg->PdfFolder = SavPdfDlg->PndFolder = std::filesystem::current_path(ec).string();
  SavPdfDlg->Builder.Memo.clear();
  SavPdfDlg->Proved();
  CatalogueMode = false;
}

// ----------------------------------------------------------- exports

std::string TForm1::SaveDialogFor(const std::string& ext, const std::string& kindName) {
  FileDialogRequest request;
  request.defaultExt = ext;
  request.filter = FormatText("%s files|*.%s|", kindName, ext);
  // The proposal comes from the current phase in Cry, so this dialog fits only the commands that
  // save the shown phase. An empty result means the user cancelled, and callers must then write
  // nothing.
  request.fileName = ProposedName(*Cry);
  std::error_code ec;
  request.initialDir = std::filesystem::current_path(ec).string();
  request.overwritePrompt = true;
  FileDialogResult result;
  if (!GetPrompter().SaveFileDialog(request, result) || result.files.empty()) return std::string();
  return result.files.front();
}

void TForm1::SaveCurrent(int kind) {
  if (State.PhaseCount < 1 || State.ShownPhase < 1) return;
  // Both tables and the switch below go by the same number, which the menu entries pass as 0 to 5.
  // There is no range check before the tables are read, so a new kind needs an entry in each of
  // the three. Kinds 2 and 3 share the extension and differ in the flag given to SaveVzd.
  static const char* const ext[] = {"vze", "cif", "vzd", "vzd", "struct", "vaspin"};
  static const char* const names[] = {"VZE", "CIF", "VZD", "VZD", "Wien2k_03 struct", "VASP"};
  const std::string file = SaveDialogFor(ext[kind], names[kind]);
  if (file.empty()) return;
  tvzd& v = vzdp[0];
  bool ok = false;
  switch (kind) {
    case 0:
      // Only the VZE kind puts the phase title into the comment of the current record before
      // writing.
      v.Comment = PhaseTitle(*Cry);
      ok = SaveVze(file, v, -1);
      break;
    case 1: ok = SaveCif(file, v, -1); break;
    case 2: ok = SaveVzd(file, v, true); break;
    case 3: ok = SaveVzd(file, v, false); break;
    case 4:
      CheckWien2kMonoclinic(v);
      ok = SaveStruct(file, v, vzdgen(), Options);
      break;
    case 5: ok = SaveVasp(file, v, vzdgen()); break;
    default: break;
  }
  if (ok)
    SetStatus(3, kind == 4
                     ? FormatText("%d.phase saved as %s using RMT from %s", State.ShownPhase, file, State.LapwParPath)
                     : FormatText("%d.phase saved as %s", State.ShownPhase, file));
  // Called after success and failure alike. On failure the status line keeps its earlier text, and
  // what the writer reported appears here.
  ShowMessages();
}

void TForm1::SavePcrDialog() {
  if (State.PhaseCount < 1 || State.ShownPhase < 1) return;
  // The shown phase stays as it is: its copy gets the equivalent atoms and,
  // for rhombohedral axes, the hexagonal setting.
  VzdSlot slot;
  tvzd& v = slot.Record();
  v = vzdp[0];
  tvzdgen& g = VzdGen(slot.Index());
  GenerateNeighbours(v, g);
  // Result 0 lets the export go on, and 1 is the case that a change of the rhombohedral axes may
  // cure. The message is kept in text before it is cleared, the axes are converted and the check
  // is repeated. Any result other than 0 after that shows the messages and ends the export.
  int warning = WarnPcrTransform(v);
  std::string text;
  if (warning == 1) {
    text = FormatText("%s: %s", MessageCollector.text, v.SpaceGroup.str());
    ClearMessages();
    ConvertRhombohedralAxes(v, g);
    warning = WarnPcrTransform(v);
    text = FormatText("%s => %s", text, v.SpaceGroup.str());
  }
  if (warning != 0) {
    ShowMessages();
    return;
  }
  SetStatus(3, text);
  // The dialog is made at the first use and then kept for the life of the window.
  if (!BrovUDlg) BrovUDlg = std::make_unique<ui::TBrovUDlg>();
  if (BrovUDlg->Proved(v, ProposedName(*Cry)))
    SetStatus(3, FormatText("%d.phase saved as %s", State.ShownPhase, BrovUDlg->BrovUFileName));
  ShowMessages();
}

void TForm1::SaveVzeRows(int first, int last, bool all) {
  if (State.PhaseCount < 1 || first < 1 || last < first) return;
  VzdSlot slot;
  tvzd& v = slot.Record();
  auto c = std::make_unique<tcry>();
  int failed = 0;
  for (int r = first; r <= last && r < StringGridCry->RowCount(); ++r) {
    int n = 0;
    if (!StrToIntOk(DelBlanks(StringGridCry->Cell(0, r)), n) || !Store.GetPhase(n, v, *c)) continue;
    // All rows are named by collection code, padded to six digits, so code 1234 gives 001234.vze.
    // Selected rows get the name that the save dialog would propose. Neither name has a folder of
    // its own from here, and no question is asked before writing.
    const std::string file = all ? FormatText("%6.6d.vze", c->Code) : ProposedName(*c) + ".vze";
    SetStatus(3, FormatText("Save VZE phase %d. of %d (%s)", r - first + 1, last - first + 1, c->Pearson.str()));
    ProcessMessages();
    v.Comment = PhaseTitle(*c);
    if (!SaveVze(file, v, -1)) ++failed;
  }
  // Said saved only when every file was written; the failures are named in
  // the memo below.
  SetStatus(3, failed == 0 ? FormatText("VZE saved for phases %d. - %d.", first, last)
                           : FormatText("VZE of %d of the phases %d. - %d. not saved", failed, first, last));
  for (const std::string& line : PendingMessages()) Memo1->Lines.Add(line);
  ClearMessages();
}

void TForm1::RunSelvane(bool picture) {
  if (State.PhaseCount < 1 || State.ShownPhase < 1) return;
  // The structure goes into this run's private folder and the program is
  // started with the file as one argument, never through a shell.
  const std::string file = State.TempVze;
  SaveVze(file, vzdp[0], 1);
  std::vector<std::string> args;
  if (picture) args.push_back("-picture");
  args.push_back(file);
  const std::string program = MorvIni.SelvanePath;
  const int r = StartProgram(program, args, false);
  // This joined line is for the status panel only; the program itself was given the arguments one
  // by one, so spaces in the path do no harm there.
  std::string line = program;
  for (const std::string& a : args) line += " " + a;
  SetStatus(3, FormatText("Executed: %s, result: %s (%d)", line, std::string(r == 0 ? "OK" : "Failed"), r));
}

void TForm1::EnterListingMode() {
  // Only the first listing clears the memo; later ones are added below it until Clear Memo is
  // used. While the mode is on, ShowPhase leaves the memo alone, so listings of several phases can
  // be gathered. The fixed-width font keeps their columns in line.
  if (State.ListingMode) return;
  State.ListingMode = true;
  Memo1->Lines.Clear();
  Memo1->setFont(QFont("Consolas"));
  CheckBox1->setEnabled(false);
}

void TForm1::miDistances1Click() {
  if (State.PhaseCount < 1 || State.ShownPhase < 1) return;
  EnterListingMode();
  // Turns the grid row back into the atom number. The two title rows give -1 and 0, which the test
  // below refuses, so no distances are listed until an atom is chosen.
  const int atom = StringGridVzd->Row() - 1;
  tvzd& v = vzdp[0];
  if (atom >= 1 && atom <= v.AtomCount) {
    // The text is turned into a limit and written back, so the field shows the value really used.
    State.DistLimit = DistanceLimitOf(EditD->text().toStdString());
    EditD->setText(QString::fromStdString(FormatText("%g", State.DistLimit)));
    const int row = std::max(1, StringGridCry->Row());
    // Number and formula of the current list row, as in "12.NaCl".
    const std::string heading = DelBlanks(StringGridCry->Cell(0, row)) + "." + StringGridCry->Cell(1, row);
    for (const std::string& line : DistanceListing(v, vzdgen(), atom, State.DistLimit, heading)) Memo1->Lines.Add(line);
  }
  ShowMessages();
}

void TForm1::miPolarisation1Click() {
  if (State.PhaseCount < 1 || State.ShownPhase < 1) return;
  EnterListingMode();
  Memo1->Lines.Add("!!!!! UNDER TESTING !!!!!");
  for (const std::string& line : PhasePolarisation(State.ShownPhase, vzdp[0], vzdgen(), 0.1)) Memo1->Lines.Add(line);
  ShowMessages();
}

void TForm1::miPolarisationAll1Click() {
  if (State.PhaseCount < 1) return;
  EnterListingMode();
  Memo1->Lines.Add("!!!!! UNDER TESTING !!!!!");
  // Separate records again, so the shown phase is untouched while the whole list is calculated.
  VzdSlot slot;
  tvzd& v = slot.Record();
  auto c = std::make_unique<tcry>();
  auto g = std::make_unique<tvzdgen>();
  for (int r = 1; r <= State.PhaseCount && r < StringGridCry->RowCount(); ++r) {
    int n = 0;
    if (!StrToIntOk(DelBlanks(StringGridCry->Cell(0, r)), n) || !Store.GetPhase(n, v, *c)) continue;
    v.FileName = c->Formula.str();
    if (!GenerateNeighbours(v, *g)) break;
    SetStatus(3, FormatText("Calculating phase %d. of %d (%s)", n, State.PhaseCount, c->Pearson.str()));
    ProcessMessages();
    for (const std::string& line : PhasePolarisation(n, v, *g, 0.1)) Memo1->Lines.Add(line);
  }
  SetStatus(3, "");
  ClearMessages();
}

// ------------------------------------------------------------ atom table

TCryLotDlg::TCryLotDlg(QWidget* parent) : ui::TForm(parent, "CryLotDlg") {
  SetCaption("List Lattice");
  Edit1 = Edit(this, "Edit1");
  Label1 = new QLabel("0", this);
  Label1->setObjectName("Label1");
  Memo1 = new ui::TMemo(this, "Memo1");
  Memo1->SetReadOnly(true);
  btnCheck = Button(this, "btnCheck", "Check Atoms");
  btnApply = Button(this, "btnApply", "Execute");
  btnApply->setDefault(true);
  btnClose = Button(this, "btnClose", "Close");
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("Atoms:", this));
  row->addWidget(Edit1, 1);
  row->addWidget(Label1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnCheck);
  buttons->addWidget(btnApply);
  buttons->addWidget(btnClose);
  Layout()->addLayout(row);
  Layout()->addWidget(Memo1, 1);
  Layout()->addLayout(buttons);
  BindModalButton(btnClose, mrCancel);
  // An edited text no longer matches the checked elements, so Execute is locked until Check Atoms
  // has read it. The textEdited signal comes from typing and not from setText, so the text written
  // back by the check does not lock the button again.
  connect(Edit1, &QLineEdit::textEdited, this, [this] { btnApply->setEnabled(false); });
  connect(btnCheck, &QPushButton::clicked, this, [this] { btnCheckClick(); });
  connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
}

void TCryLotDlg::FormShow() {
  // Each opening starts from the default element list, and Execute can be used at once without a
  // check.
  Elements = ElementList();
  btnApply->setEnabled(true);
  Label1->setText("0");
  Memo1->Lines.Clear();
}

void TCryLotDlg::btnCheckClick() {
  std::string text = Edit1->text().toStdString();
  // The text is passed as a variable that the parser may rewrite, and it is then put back into the
  // field, so the user sees the list in the form it was understood. The label gives the number of
  // symbols and the memo their atomic numbers.
  Elements = ParseAtomList(text);
  Edit1->setText(QString::fromStdString(text));
  Label1->setText(QString::number(static_cast<int>(Elements.Symbols.size())));
  Memo1->Lines.Clear();
  std::string numbers;
  for (int z : Elements.Numbers) numbers += FormatText(" %d", z);
  Memo1->Lines.Add(numbers);
  btnApply->setEnabled(true);
}

void TCryLotDlg::btnApplyClick() {
  if (!Store) return;
  // Locked while the table is written, so the same table cannot be started a second time, and
  // released afterwards.
  btnApply->setEnabled(false);
  Memo1->Lines.Clear();
  const std::string file = FileNameOnly(LoadedFile) + ".sca";
  std::vector<std::string> memo;
  // Uses the elements of the last check or the default list, not the text in the field, and works
  // on the whole store instead of the selected rows.
  WriteAtomTable(file, Elements, *Store, memo);
  for (const std::string& line : memo) Memo1->Lines.Add(line);
  btnApply->setEnabled(true);
  ShowMessages();
}

}  // namespace ostrevan
