// The structure program's main window: components, menu and tool-bar
// skeleton, start-up, first paint, layout and the display of slot 0.
#include "suite/selvane/main_form.h"

#include "suite/selvane/fit_dlg.h"
#include "suite/selvane/compare_structures.h"
#include "suite/selvane/macro_commands.h"
#include "suite/selvane/tab_outputs.h"
#include "suite/selvane/cellmat_dlg.h"
#include "suite/selvane/rotokt_dlg.h"
#include "suite/selvane/atom_dialogs.h"
#include "suite/selvane/cell_commands.h"
#include "suite/structure/dialogs/faultsdlg.h"
#include "suite/selvane/pattern_calc.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <cmath>
#include <map>

#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/axis_commands.h"
#include "suite/selvane/open_save.h"
#include "suite/selvane/wien2k_save.h"
#include "suite/structure/dialogs/brovudlg.h"
#include "suite/selvane/bvs_listings.h"
#include "suite/selvane/cell_commands.h"
#include "suite/selvane/distance_listings.h"
#include "suite/selvane/ewald_dlg.h"
#include "suite/selvane/fit_parameters.h"
#include "suite/selvane/hkl_dlg.h"
#include "suite/selvane/options_dlg.h"
#include "suite/selvane/output_commands.h"
#include "suite/selvane/picture_dlg.h"
#include "suite/selvane/selvane_settings.h"
#include "suite/selvane/space_group_commands.h"
#include "suite/selvane/structure_factors.h"
#include "suite/selvane/subgroups.h"
#include "suite/selvane/structure_edits.h"
#include "suite/structure/bond_valence.h"
#include "suite/structure/dialogs/listdlg.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/rpa_file.h"
#include "suite/structure/space_group_files.h"
#include "suite/structure/structure_chemistry.h"
#include "suite/structure/structure_transform.h"
#include "suite/structure/vzd_record.h"
#include "suite/structure/wien2k_struct.h"
#include <QEvent>
#include <stdexcept>
#include <filesystem>

namespace morvelan::selvane {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }



}  // namespace

// Sized in pixels, not points, so Qt does not scale the text by the screen's logical resolution.
QFont SansFont(int pixelSize) {
  QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  f.setPixelSize(pixelSize);
  return f;
}

QFont MonospaceFont(int pixelSize) {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setStyleHint(QFont::Monospace);
  f.setPixelSize(pixelSize);
  return f;
}

// Builds the window from top to bottom. The order matters: the tool-bar must exist before
// BuildTools fills it, Memo1 before the output pane wraps it, and ConnectCommands comes last
// because it looks up actions by name and uses Edit1, cbHadjust and the atom grid.
TForm1::TForm1(QWidget* parent) : ui::TForm(parent, "Form1") {
  resize(1100, 600);
  setMinimumSize(600, 300);
  setFont(SansFont(13));
  SetCaption("Selvane V3");
  BuildMenus();
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  BuildTools();
  StatusBarVzdHlav = new ui::TStatusBar(this, "StatusBarVzdHlav");
  StatusBarVzdHlav->AddPanel(-1);
  StatusBarVzd = new ui::TStatusBar(this, "StatusBarVzd");
  // Eleven panels, one for each entry of the panels array in ShowStructure; the two counts have to
  // change together.
  for (int i = 0; i < 11; ++i) StatusBarVzd->AddPanel(50);
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName("Splitter1");
  // The grids are as wide as their columns (scaled screens fix their widths
  // to them): the panel scrolls so that their last columns are reached
  // beside the output pane, which otherwise covered them.
  auto* gridScroll = new QScrollArea(Splitter1);
  gridScroll->setObjectName("ScrollBoxGrids");
  gridScroll->setWidgetResizable(true);
  gridScroll->setFrameShape(QFrame::NoFrame);
  gridScroll->setMinimumWidth(200);
  // Made without a parent; setWidget below hands it to the scroll area, which then owns and
  // deletes it.
  Panel1 = new QWidget;
  Panel1->setObjectName("Panel1");
  StringGridLatt = new ui::TStringGrid(Panel1, "StringGridLatt");
  StringGridLatt->setFrameShape(QFrame::NoFrame);
  StringGridLatt->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGridLatt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGridVzd = new ui::TStringGrid(Panel1, "StringGridVzd");
  StringGridVzd->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The lattice grid keeps four rows; the atom grid takes the rest of the panel.
  auto* panelLayout = new QVBoxLayout(Panel1);
  panelLayout->setContentsMargins(1, 1, 1, 1);
  panelLayout->setSpacing(1);
  panelLayout->addWidget(StringGridLatt);
  panelLayout->addWidget(StringGridVzd, 1);
  Memo1 = new ui::TMemo(Splitter1, "Memo1");
  Memo1->setFont(MonospaceFont(13));
  Memo1->SetWordWrap(false);
  Memo1->setMinimumWidth(100);
  // Empty at start: the pane says what it is for rather than being a blank box.
  Memo1->setPlaceholderText("Listings and messages appear here.");
  gridScroll->setWidget(Panel1);
  Splitter1->addWidget(gridScroll);
  Splitter1->addWidget(Memo1);
  Splitter1->setSizes({700, 400});
  StatusBar1 = new ui::TStatusBar(this, "StatusBar1");
  // Panels 0 and 1 take the atom count and file name in ShowStructure; the last one, index 3, is
  // where ShowStatus and ShowPendingStatus write.
  for (int i = 0; i < 4; ++i) StatusBar1->AddPanel(i == 3 ? -1 : 80);
  Layout()->addWidget(ToolBar1);
  Layout()->addWidget(StatusBarVzdHlav);
  Layout()->addWidget(StatusBarVzd);
  Layout()->addWidget(Splitter1, 1);
  Layout()->addWidget(StatusBar1);
  Output = std::make_unique<TOutputPane>(*Memo1);
  OnResize = [this] { FormResize(); };
  OnCloseQuery = [](bool& canClose) { canClose = true; };  // nothing is saved at the end
  ConnectCommands();
}

void TForm1::BuildMenus() {
  std::vector<ui::MenuItemDef> rows;
  for (const SelvaneCommandRow& c : SelvaneCommandRows()) {
    ui::MenuItemDef d;
    d.level = c.level;
    d.name = c.name;
    d.caption = c.caption;
    d.shortcut = c.shortcut;
    d.flags = c.flags;
    rows.push_back(std::move(d));
  }
  ui::BuildMenuBar(MenuBar(), rows);
}

// Collects consecutive buttons and hands them over in one go when a widget row comes, so the bar
// keeps the order of the table. Rows button, button, Edit1, button give a group of two, the edit
// box, then a group of one.
void TForm1::BuildTools() {
  std::vector<ui::ToolButtonDef> buttons;
  for (const SelvaneToolRow& t : SelvaneToolRows()) {
    if (t.kind == ToolKind::Button) {
      ui::ToolButtonDef d;
      d.name = t.name;
      d.caption = t.caption;
      d.hint = t.hint;
      d.flags = t.flags;
      buttons.push_back(std::move(d));
      continue;
    }
    ui::BuildToolBar(ToolBar1, buttons);
    // The buttons handed over must leave the list, or the next group would add them to the bar
    // again.
    buttons.clear();
    AddToolWidget(t);
  }
  // Adds the buttons after the last widget row, which no further widget would flush.
  ui::BuildToolBar(ToolBar1, buttons);
}

// Creates the widget for one table row by its name and stores it in the matching member. A widget
// row with a name not handled here throws logic_error, so a new row in the table needs a branch
// here as well.
void TForm1::AddToolWidget(const SelvaneToolRow& row) {
  const std::string name = row.name;
  QWidget* w = nullptr;
  if (name == "Edit1") {
    Edit1 = new QLineEdit(row.caption, ToolBar1);
    Edit1->setMaximumWidth(50);
    w = Edit1;
  } else if (name == "SpinButton1") {
    SpinButton1 = new QSpinBox(ToolBar1);
    SpinButton1->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    SpinButton1->setMaximumWidth(20);
    // Only the arrows count: each step moves the limit box by 0.1.
    SpinButton1->setRange(-1000000, 1000000);
    // The box's own number serves just to tell the direction: the lambda keeps the previous value
    // in last. Going from 0 to 1 calls SpinLimitUp, and back from 1 to 0 calls SpinLimitDown, both
    // on the text now in Edit1, which the user may have typed over in between.
    connect(SpinButton1, &QSpinBox::valueChanged, this, [this, last = 0](int value) mutable {
      std::string text = Edit1->text().toStdString();
      Edit1->setText(Q(value > last ? SpinLimitUp(text) : SpinLimitDown(text)));
      last = value;
    });
    w = SpinButton1;
  } else if (name == "cbHadjust") {
    cbHadjust = new QCheckBox(row.caption, ToolBar1);
    cbHadjust->setChecked(true);
    w = cbHadjust;
  } else if (name == "btnCancel") {
    btnCancel = new QToolButton(ToolBar1);
    btnCancel->setText(row.caption);
    QFont bold = btnCancel->font();
    bold.setBold(true);
    btnCancel->setFont(bold);
    connect(btnCancel, &QToolButton::clicked, this, [] { SelvaneState.CancelRequested = true; });
    w = btnCancel;
  } else {
    throw std::logic_error("No tool widget named " + name);
  }
  w->setObjectName(row.name);
  // The hint is a C string that must not be null; an empty one begins with the end mark and sets
  // no tool tip.
  if (*row.hint) w->setToolTip(row.hint);
  QAction* a = ToolBar1->addWidget(w);
  // A widget on a QToolBar is shown and hidden through the action that addWidget returns, not by
  // the widget itself. ShowCancelButton finds that action by this suffixed name, while the plain
  // name stays with the widget for SetToolEnabled.
  a->setObjectName(name + "_Action");
  // Cancel shows only while a search runs.
  if (w == btnCancel) a->setVisible(false);
}

// The common path of menu and tool-button commands. The guard is tested before anything is
// touched, so a blocked command leaves the menus and messages as they were. With menusOff the
// commands are disabled while the action runs, which keeps a second one from starting if the
// action lets events through.
void TForm1::RunCommand(CommandGuard guard, CommandAction action, bool thenMessages, bool menusOff) {
  if (GuardBlocks(guard, vzdp[0])) return;
  if (menusOff) EnableMainCommands(false);
  action(*this);
  if (menusOff) EnableMainCommands(true);
  if (thenMessages) ShowMessages();
}

// Connects the table rows to RunCommand. The handlers hold references to the rows, not copies, so
// the tables must stay in place as long as the form can emit these signals.
void TForm1::ConnectCommands() {
  for (const SelvaneCommandRow& r : SelvaneCommandRows())
    if (r.action)
      connect(Item(r.name), &QAction::triggered, this, [this, &r] { RunCommand(r.guard, r.action, r.thenMessages, r.menusOff); });
  for (const SelvaneToolRow& t : SelvaneToolRows()) {
    if (t.kind != ToolKind::Button) continue;
    // A button tied to a menu row takes over that row's guard, action and flags, so both entries
    // behave alike. A button with an action of its own runs unguarded and leaves the menus on; one
    // with neither is not connected here.
    if (t.row) {
      const SelvaneCommandRow& r = CommandRowOf(t.row);
      connect(Item(t.name), &QAction::triggered, this, [this, &r] { RunCommand(r.guard, r.action, r.thenMessages, r.menusOff); });
    } else if (t.action) {
      connect(Item(t.name), &QAction::triggered, this, [this, &t] { RunCommand(CommandGuard::None, t.action, t.thenMessages, false); });
    }
  }
  // A double click on the atom grid is "Edit Atoms" while the menus are on;
  // one on the header bar edits the title.
  connect(StringGridVzd, &QAbstractItemView::doubleClicked, this, [this] {
    if (MenuAction("miAllAtoms1")->isEnabled() && !IsEmptyStructure(vzdp[0])) EditAtoms(false);
  });
  // The header bar's double click is caught as a raw event in eventFilter, which calls EditHeader.
  StatusBarVzdHlav->installEventFilter(this);
  // Also fires when the program sets the text, as the spin arrows and FormCreate do, so LimitText
  // follows those changes too.
  connect(Edit1, &QLineEdit::textChanged, this, [](const QString& text) { SelvaneState.LimitText = text.toStdString(); });
  connect(cbHadjust, &QCheckBox::toggled, this, [](bool on) { SelvaneState.AdjustLimit = on; });
}

// Builds the text with CR LF line ends. The ini set-up is called first because the last line shows
// the ini folder from MorvIni.
std::string DimensionsText() {
  InitMorvIni();
  return FormatText("Max. atoms*eq.positions: %d", MaxAtoms) + "\r\n" + FormatText("at:%d at*ek:%d", 200, MaxAtoms) +
         "\r\n=== Distances ===\r\n" + FormatText("Max. bonds: %d", MaxDistances) + "\r\n" +
         FormatText("Max. angles: %d", MaxAngles) + "\r\n\r\n" + MorvIni.MorvIniDir;
}

void TForm1::SaveOutputCommand() {
  FileDialogRequest request;
  request.fileName = ChangeFileExt(vzdp[0].FileName.str(), ".dst");
  request.defaultExt = "dst";
  request.filter = "All files|*.*|";
  FileDialogResult result;
  // Both a cancelled dialog and an accepted one without a file end the command with nothing
  // written.
  if (!GetPrompter().SaveFileDialog(request, result) || result.files.empty()) return;
  const std::string& name = result.files.front();
  if (Output->SaveOutputText(name)) {
    ShowStatus(FormatText("Saved as %s", name));
    return;
  }
  // The pane's text is written whole or not at all; a failure is said at
  // once, not at the next command that shows messages.
  AddMessage(FormatText("Cannot write %s", name));
  ShowMessages();
}

void TForm1::SaveRmtCommand() {
  // The folder of the file opened last; a structure that came from no file
  // opened here is saved beside its own file name.
  std::string dir = OpenState.LastStructureDir;
  if (dir.empty()) dir = std::filesystem::path(vzdp[0].FileName.str()).parent_path().string();
  const std::string file = JoinPath(dir, "LapwPar.ini");
  // Any answer other than Yes, closing the question included, leaves before LapwPar.ini is
  // touched.
  if (GetPrompter().MessageDlg(FormatText("Save RMT in %s?", file), mtConfirmation, mbYesNo) != mrYes) return;
  std::string report;
  SaveRmtToLapwPar(file, vzdp[0], report);
  BeginOutput();
  Memo1->Lines.Add(report);
  ShowStatus(FormatText("RMT saved in %s", file));
}

void TForm1::EditHeader() {
  std::string title = vzdp[0].Title.str();
  if (!GetPrompter().InputQuery("Edit header", "", title)) return;
  // Keeps at most 255 bytes of the entry: a title of 300 bytes loses its last 45. An empty entry
  // is accepted and clears the title.
  vzdp[0].Title = title.substr(0, std::min<size_t>(title.size(), 255));
  // The title has no part in the geometry, so redrawing the display is enough and the neighbours
  // need not be generated again.
  ShowStructure();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == StatusBarVzdHlav && event->type() == QEvent::MouseButtonDblClick) {
    EditHeader();
    // Returning true ends the event here; everything else goes on to the base form.
    return true;
  }
  return ui::TForm::eventFilter(watched, event);
}

// Opens the atom editor, on column 7 for RMT. The ordinary edit moves the cursor to column 1 if it
// still stands on 7 from an RMT call and otherwise leaves it where it was. Slot 0 is regenerated
// only after OK.
void TForm1::EditAtoms(bool rmt) {
  if (!EditAtomDlg) return;
  ui::TStringGrid* g = EditAtomDlg->EditGridVzd;
  if (rmt) g->SetCol(7);
  else if (g->Col() == 7) g->SetCol(1);
  // SelectedAtom may be -1 here, when the grid's current row is not an atom.
  EditAtomDlg->FormShow(SelectedAtom(), StringGridVzd->height());
  if (EditAtomDlg->ShowModal() != mrOk) return;
  EditAtomDlg->PrectiEditGridVzd();
  StructureChanged();
}

// Finds an action anywhere below the form by its object name. An unknown name gives a null
// pointer, and callers such as UpdateSymmetryMenu use the result unchecked, so names in the code
// and in the command tables must agree exactly.
QAction* TForm1::Item(const std::string& name) const {
  return const_cast<TForm1*>(this)->findChild<QAction*>(Q(name));
}

QAction* TForm1::MenuAction(const std::string& menuName) const { return Item(menuName + "_Menu"); }

// ------------------------------------------------------------ start-up

void TForm1::FormCreate(const std::vector<std::string>& params) {
  // Kept for FormPaint, which takes the structure file and the macros from the same parameters
  // once the window is up.
  params_ = params;
  TSelvaneState& st = SelvaneState;
  st.ProgramTitle = VersionText(st.ProgramTitle, st.BuildDate, "");
  SetCaption(st.ProgramTitle);
  Item("miPolarisation1")->setVisible(false);  // the built-in flag is off
  // These defaults are set before LoadSettings, so that loading the settings comes after them and
  // not the other way round.
  Options.DecimalsDistances = 3;
  Options.DecimalsAngles = 1;
  Options.AmongAtoms = 1;
  Options.ReducedOutput = 0;
  Options.AtomsOutput = 0;
  InitLatticeGrid();
  InitAtomGrid();
  InitMorvIni();
  LoadSettings();
  InitSettingsPaths();
  // Without the space-group folder start-up stops here. CannotStart then makes FormPaint close the
  // window at its first paint and RunSelvane return 1.
  if (!DirExistsWarn(SpgDir)) {
    st.CannotStart = true;
    AddMessage("!! SELVANE CANNOT START !!");
    ShowMessages();
    return;
  }
  // The result is not used: a missing data folder does not stop the start.
  DirExistsWarn(SelvaneDataDir);
  // The scale has to be set before the stored column widths are applied, because
  // ApplyStoredColumnWidths multiplies by it. It also sets the minimum window size, which bounds
  // the resize done from the stored form size.
  ApplyScreenScale(logicalDpiX());
  ApplyStoredFormSize();
  ApplyStoredColumnWidths();
  FormResize();
  LoadBvsTables();
  ReadMolWeiTab();
  // RunSelvane sets this hook before it calls FormCreate; hooks that it sets later are not
  // available at this point.
  if (SelvaneHooks.ReadCromerMann) SelvaneHooks.ReadCromerMann();
  Edit1->setText(Q(GeneralText(Options.LimitDistances)));
  // The button's checked state is the starting value; macro commands switch the flag off while
  // they write, so that their outputs follow one another in the pane.
  st.ClearOutput = Item("ToolButton20")->isChecked();
  ScanCommandLineSwitches(params_, st);
  if (st.ParamStr)
    for (const std::string& p : params_) Memo1->Lines.Add(p);
  if (st.VzdPomTrace) {
    // Sends the trace lines of the structure code to the helper window: memo number 2 goes to
    // Memo2, any other number to Memo1.
    VzdTrace.On = true;
    VzdTrace.Line = [](int memo, const std::string& line) {
      (memo == 2 ? ui::UnitPomDlg().Memo2 : ui::UnitPomDlg().Memo1)->Lines.Add(line);
    };
    VzdTrace.Show = [] { ui::UnitPomDlg().show(); };
  }
  Item("ToolButton22")->setVisible(st.PomToolbar);
  Item("miSitesymmetry1")->setVisible(st.Ladici);
  Item("miSiteSymmetryAll")->setVisible(st.Ladici);
}

void TForm1::FormPaint() {
  TSelvaneState& st = SelvaneState;
  if (st.FirstPaintDone) return;
  // Set before any work, because the dialogs and commands below can run events and bring another
  // paint, which would otherwise start the whole sequence again.
  st.FirstPaintDone = true;
  if (st.CannotStart) {
    close();
    return;
  }
  if (AboutBox) {
    AboutBox->InitU(st.ProgramTitle, st.BuildDate);
    for (const char* line : {"Space group SPG files:", "Space Group Info",
                             "  listings of the space-group symbols, operators and positions"})
      AboutBox->Memo2->Lines.Add(line);
  }
  // Not const, since the open hook takes the name by reference and may change it.
  std::string file = CommandLineStructureFile(params_);
  if (!file.empty() && SelvaneHooks.OpenStructureFile) {
    // A result of 2 or more skips StructureChanged, so neighbours and views are not regenerated
    // for it here.
    if (SelvaneHooks.OpenStructureFile(file, vzdp[0]) < 2) StructureChanged();
  }
  ShowMessages();
  if (SelvaneHooks.ObrazekHned) SelvaneHooks.ObrazekHned(params_);
  if (st.PictureAtStart) {
    // This paint has shown the main window: the picture stands alone again.
    if (PictDlgInstance) PictDlgInstance->SkovMainForm(true);
    st.PictureAtStart = false;
  }
  // This switch saves the P1 structure and ends the program, so macros on the same command line
  // are not reached. PomExeShow below saves the same way but carries on.
  if (st.PomExeExit) {
    if (SelvaneHooks.SaveP1Struct) SelvaneHooks.SaveP1Struct();
    close();
    return;
  }
  if (st.PomExeShow && SelvaneHooks.SaveP1Struct) SelvaneHooks.SaveP1Struct();
  if (SelvaneHooks.RunMacroCommand)
    for (const std::string& command : CommandLineMacros(params_)) SelvaneHooks.RunMacroCommand(command);
  if (st.Ladici) ui::UnitPomDlg().show();
  // Shows what the macros have collected, such as an unrecognized command; the earlier call came
  // before they ran.
  ShowMessages();
}

// Records the scale for later use and widens the grids only when it is above 1. The minimum size
// follows it with rounding: a scale of 1.5 turns 600 by 300 into 900 by 450.
void TForm1::ApplyScreenScale(double pixelsPerInch) {
  double scale = ScreenScaleOf(pixelsPerInch);
  SelvaneState.ScreenScale = scale;
  if (scale > 1) {
    ui::GridScale(StringGridLatt, 1, scale);
    ui::GridScale(StringGridVzd, 1, scale);
  }
  setMinimumSize(static_cast<int>(std::lround(600 * scale)), static_cast<int>(std::lround(300 * scale)));
}

// Restores width, height and the position of the output pane, where a value of 0 or less means not
// stored. The lower limits 200 and 100 equal the minimum widths the constructor gives the two
// sides of the splitter.
void TForm1::ApplyStoredFormSize() {
  if (Options.FormWidth > 0) {
    // With a stored width of 1100 and the output at 700, the grids get 700 and the output 1100 -
    // 700 - 7 = 393.
    Splitter1->setSizes({std::max(200, Options.OutputLeft), std::max(100, Options.FormWidth - Options.OutputLeft - 7)});
    resize(Options.FormWidth, height());
  }
  if (Options.FormHeight > 0) resize(width(), Options.FormHeight);
  // An output position stored without a width is applied to the window's present width.
  if (Options.OutputLeft > 0 && Options.FormWidth <= 0)
    Splitter1->setSizes({Options.OutputLeft, std::max(100, width() - Options.OutputLeft)});
}

// The stored widths are taken as unscaled and multiplied here: 80 becomes 120 at a scale of 1.5.
// The loops stop at the shorter of the grid and the stored list, so a short or empty list leaves
// the remaining columns at the widths they had.
void TForm1::ApplyStoredColumnWidths() {
  double scale = SelvaneState.ScreenScale > 1 ? SelvaneState.ScreenScale : 1.0;
  const auto& latt = SettingsState.LatticeColumnWidths;
  const auto& atoms = SettingsState.AtomColumnWidths;
  for (int c = 0; c < StringGridLatt->ColCount() && c < static_cast<int>(latt.size()); ++c)
    StringGridLatt->SetColWidth(c, static_cast<int>(std::lround(latt[c] * scale)));
  for (int c = 0; c < StringGridVzd->ColCount() && c < static_cast<int>(atoms.size()); ++c)
    StringGridVzd->SetColWidth(c, static_cast<int>(std::lround(atoms[c] * scale)));
}

// The panel's layout keeps both grids at its full width, the atom grid down
// to its bottom; the lattice grid is four rows high.
void TForm1::FormResize() { StringGridLatt->setFixedHeight(4 * StringGridLatt->DefaultRowHeight() + 8); }

// ------------------------------------------------------------ display

void TForm1::InitLatticeGrid() {
  // Sets the fixed texts; ShowStructure fills in the numbers. Cells is indexed by column first and
  // row second. The headings and the design widths both need an entry for each of the
  // LatticeGridColumns columns.
  ui::TStringGrid* g = StringGridLatt;
  g->SetColCount(LatticeGridColumns);
  g->SetRowCount(4);
  g->SetFixedRows(1);
  g->SetFixedCols(1);
  const char* heads[] = {"", "a,b,c[A]", "alp,bet,gam", "V,V/Z[A3]", "a*[A-1]", "alpha*",
                         "abc,x", "abc,y", "abc,z", " ", " "};
  std::vector<int> widths = DesignLatticeWidths();
  for (int c = 0; c < LatticeGridColumns; ++c) {
    g->Cells[c][0] = heads[c];
    g->SetColWidth(c, widths[c]);
  }
  g->Cells[0][1] = " a";
  g->Cells[0][2] = " b";
  g->Cells[0][3] = " c";
}

void TForm1::InitAtomGrid() {
  ui::TStringGrid* g = StringGridVzd;
  g->SetColCount(AtomGridColumns);
  // The heading and one blank row; ShowStructure changes the count to AtomCount + 1, so that row i
  // belongs to atom i.
  g->SetRowCount(2);
  g->SetFixedRows(1);
  const char* heads[] = {"Pos", "Atom", "Z", " ", "x", "y", "z", "Biso", "occ*mult/M,sg",
                         "occupancy", "charge", "mult", "Wyckoff", "BVS"};
  std::vector<int> widths = DesignAtomWidths();
  for (int c = 0; c < AtomGridColumns; ++c) {
    g->Cells[c][0] = heads[c];
    g->SetColWidth(c, widths[c]);
  }
}

// Writes slot 0 into the status bars and both grids and then brings the primitive-cell columns and
// symmetry menus in line. It changes no structure data. With no atoms it returns at once and
// leaves the display as it was.
void TForm1::ShowStructure() {
  tvzd& v = vzdp[0];
  if (v.AtomCount == 0) return;
  const TOptions& o = Options;
  std::string head = v.Title.str();
  if (!v.Comment.empty()) head += " | " + v.Comment.str().substr(0, 120);
  StatusBarVzdHlav->SetPanelText(0, head);
  ui::StatusPanelFit(StatusBar1, 0, FormatText("Pos: %d", v.AtomCount));
  std::string shortName = FileNameOnly(v.FileName.str()) + ExtractFileExt(v.FileName.str());
  ui::StatusPanelFit(StatusBar1, 1, shortName);
  double z = std::fabs(v.FormulaUnits);
  double atomsPerFormula = 0, atomsPerCell = 0;
  int sitesPerFormula = 0;
  // Without operators or with Z at 0 the counts are not calculated, and the panel shows zeros.
  if (v.SymOpCount > 0 && z != 0) CalcAtomCounts(v, atomsPerFormula, atomsPerCell, sitesPerFormula);
  // The order here is the order of the panels in the bar. A group number that does not come from
  // sginfo is marked with an exclamation mark, such as 62!.
  const std::string panels[11] = {
      v.SpaceGroup.str(),
      v.SymFileName.str(),
      ShownGroupName(v),
      FormatText("%d%s", v.GroupNumber, v.FromSginfo ? "" : "!"),
      v.GroupShortName.str(),
      v.GroupRest.str(),
      FormatText("M=%d P:%d", v.SymOpCount, v.PointOpCount),
      v.Centrosymmetric ? "i" : "--",
      FormatText("Z=%g", z),
      FormatText("At/Z=%d(%4.2f)", sitesPerFormula, atomsPerFormula),
      v.Formula.str()};
  for (int i = 0; i < 11; ++i) ui::StatusPanelFit(StatusBarVzd, i, panels[i]);

  ui::TStringGrid* L = StringGridLatt;
  // Axis i goes to row i + 1, below the heading. Columns 6 to 8 take OrthoMatrix[k][i] with k as
  // the column, so a row reads as the x, y and z parts of one cell axis.
  for (int i = 0; i < 3; ++i) {
    int r = i + 1;
    L->Cells[1][r] = GridValueEsd(o.DecLattParameters, v.CellLen[i], v.CellLenEsd[i]);
    L->Cells[2][r] = GridValueEsd(o.DecLattAngles, v.CellAng[i], v.CellAngEsd[i]);
    L->Cells[4][r] = FormatText("%8.*f", o.DecLattParameters, v.RecipLen[i]);
    L->Cells[5][r] = FormatText("%6.*f", o.DecLattAngles, v.RecipAngDeg[i]);
    for (int k = 0; k < 3; ++k) L->Cells[6 + k][r] = FormatText("%8.*f", o.DecLattParameters, v.OrthoMatrix[k][i]);
  }
  L->Cells[3][1] = GridValueEsd(o.DecVolume, v.Volume, v.VolumeEsd);
  // Without Z the volume per formula unit is left empty.
  L->Cells[3][2] = z != 0 ? GridValueEsd(o.DecVolume, v.Volume / z, v.VolumeEsd / z) : std::string();
  L->Cells[3][3] = "";
  for (int c = 9; c <= 10; ++c)
    for (int r = 0; r <= 3; ++r) L->Cells[c][r] = "";

  ui::TStringGrid* A = StringGridVzd;
  // The selected row is remembered before the grid is refilled and set again afterwards; if the
  // structure now has fewer atoms than that, row 1 is selected.
  int keep = A->Row();
  A->SetRowCount(v.AtomCount + 1);
  for (int i = 1; i <= v.AtomCount; ++i) {
    std::string zText = FormatText("%2d", v.AtomicNumber[i]);
    // The whole number is shown as long as the nuclear charge equals it: 8 gives 8, while a charge
    // of 7.5 is shown as 7.50.
    if (v.NuclearCharge[i] != static_cast<double>(v.AtomicNumber[i])) zText = FormatText("%4.2f", v.NuclearCharge[i]);
    // The entries must stay in the order of the headings in InitAtomGrid, since SetRowTexts gets
    // them without column numbers.
    std::vector<std::string> row = {
        std::to_string(i),
        v.Label[i].str(),
        zText,
        v.SiteLink[i] != 0 ? std::to_string(v.SiteLink[i]) : std::string(),
        GridValueEsd(o.DecCoordination, v.Xyz[i][0], v.XyzEsd[i][0]),
        GridValueEsd(o.DecCoordination, v.Xyz[i][1], v.XyzEsd[i][1]),
        GridValueEsd(o.DecCoordination, v.Xyz[i][2], v.XyzEsd[i][2]),
        GridValueEsd(o.DecBiso, v.Biso[i], v.BisoEsd[i]),
        GridValueEsd(5, v.SiteOcc[i], v.SiteOccEsd[i]),
        GridValueEsd(o.DecOccupation, v.Occupancy[i], v.OccupancyEsd[i]),
        FormatText("%6.*f", o.DecCharge, v.Charge[i]),
        std::to_string(v.Multiplicity[i]),
        v.Wyckoff[i].str(),
        // No sum (none computed, or no parameters): empty, not a valence 0.
        v.Bvs[i] != 0 ? FormatText("%6.*f", o.DecCharge, v.Bvs[i]) : std::string()};
    A->SetRowTexts(i, row);
  }
  A->SetRow(keep >= 1 && keep <= v.AtomCount ? keep : 1);
  SetCaption(FormatText("%s - %s", SelvaneState.ProgramTitle, shortName));
  A->setFocus();
  ShowPrimitiveCell();
  UpdateSymmetryMenu();
}

void TForm1::ShowPrimitiveCell() {
  ui::TStringGrid* L = StringGridLatt;
  for (int c = 9; c <= 10; ++c)
    for (int r = 0; r <= 3; ++r) L->Cells[c][r] = "";
  tvzd& v = vzdp[0];
  std::string sg = v.SpaceGroup.str();
  if (!sg.empty() && std::string("ABCFIR").find(sg[0]) != std::string::npos) {
    // The conversion changes the record it works on, so it is done on a copy in a working slot and
    // slot 0 keeps its cell.
    VzdSlot work;
    tvzd& w = work.Record();
    CopyVzd(w, v);
    std::string label;
    if (IsRhombohedralAxes(w)) {
      CellPrimitiveToCentred(w, 'R');
      label = "Hex";
    } else {
      CellCentredToPrimitive(w);
      label = "Prim";
    }
    L->Cells[9][0] = "a," + label;
    L->Cells[10][0] = "alpha," + label;
    for (int i = 0; i < 3; ++i) {
      L->Cells[9][i + 1] = FormatText("%8.*f", 4, w.CellLen[i]);
      L->Cells[10][i + 1] = FormatText("%8.*f", 2, w.CellAng[i]);
    }
  }
  // For these three groups a, b and c/sqrt(2) replace whatever was written above, so that the
  // three lengths can be compared directly: c = 7.778 shows as about 5.4999. Blanks are removed
  // first, so a spaced spelling matches too.
  std::string shortName = DelBlanks(v.GroupShortName.str());
  if (shortName == "Pbnm" || shortName == "Ibmm" || shortName == "I4/mmm") {
    for (int c = 9; c <= 10; ++c)
      for (int r = 0; r <= 3; ++r) L->Cells[c][r] = "";
    L->Cells[9][0] = "a,b,c/sqrt(2)";
    L->Cells[9][1] = FormatText("%8.*f", 4, v.CellLen[0]);
    L->Cells[9][2] = FormatText("%8.*f", 4, v.CellLen[1]);
    L->Cells[9][3] = FormatText("%8.*f", 4, v.CellLen[2] / std::sqrt(2.0));
  }
}

void TForm1::RefreshStructureViews() {
  ShowStructure();
  if (SelvaneHooks.CloseOctahedronDialog) SelvaneHooks.CloseOctahedronDialog();
  if (SelvaneHooks.RedrawPicture) SelvaneHooks.RedrawPicture();
}

// To be called after a change to slot 0. The views are refreshed only if the neighbours could be
// generated; the check of group against lattice runs in either case, and its lines come out with
// the other collected messages in ShowMessages.
void TForm1::StructureChanged() {
  if (GenerateNeighbours(vzdp[0], vzdgen())) RefreshStructureViews();
  CheckGroupLattice();
  ShowPendingStatus();
  ShowMessages();
}

// Like StructureChanged, but the collected messages go to the output pane and a pending status
// text is left waiting.
void TForm1::StructureChangedQuiet() {
  if (GenerateNeighbours(vzdp[0], vzdgen())) RefreshStructureViews();
  CheckGroupLattice();
  if (!MessageCollector.text.empty()) Memo1->Lines.Add(MessageCollector.text);
  // Cleared after being written, so that the next ShowMessages does not bring the same text again.
  ClearMessages();
}

// Returns no lines when the group fits the lattice, that is when the match result is 0 or more,
// and otherwise three lines naming the group's system, the lattice's system and the cell. The
// match runs first, ahead of the reading of the fields printed.
std::vector<std::string> GroupLatticeMismatchLines(tvzd& v) {
  if (MatchGroupToLattice(v) >= 0) return {};
  return {FormatText("Space group %s: %s %s", v.SpaceGroup.str(), CrystalSystemName(v.CrystalSystem), v.GroupAxis),
          FormatText("does not match lattice: %s %s", CrystalSystemName(v.CellLattice), v.CellAxis),
          FormatText("(a=%8.6f b=%8.6f c=%8.6f alpha=%4.2f beta=%4.2f gamma=%4.2f)", v.CellLen[0], v.CellLen[1],
                     v.CellLen[2], v.CellAng[0], v.CellAng[1], v.CellAng[2])};
}

void TForm1::CheckGroupLattice() {
  for (const std::string& line : GroupLatticeMismatchLines(vzdp[0])) AddMessage(line);
}

// Moving an off-centre origin and swapping the axes exclude each other: while the inversion centre
// is off the origin, the first is offered and the second is disabled.
void TForm1::UpdateSymmetryMenu() {
  const tvzd& v = vzdp[0];
  Item("miTransformR1")->setEnabled(RhombohedralSetting(v) != 0);
  Item("miTransformOffOrigin1")->setEnabled(v.InversionOffOrigin);
  MenuAction("miRotateSwapAxes1")->setEnabled(!v.InversionOffOrigin);
}

// Widget rows are looked up as widgets because their action has a suffixed name; button rows are
// looked up as actions.
void TForm1::SetToolEnabled(const SelvaneToolRow& row, bool on) {
  if (row.kind == ToolKind::Widget) findChild<QWidget*>(row.name)->setEnabled(on);
  else Item(row.name)->setEnabled(on);
}

// The state is set, not counted: a single call with true enables all marked rows, however many
// calls with false came before. Code that nests such pairs gets its commands back at the inner
// true.
void TForm1::EnableMainCommands(bool on) {
  for (const SelvaneCommandRow& r : SelvaneCommandRows())
    if (r.offWithMenus) MenuAction(r.name)->setEnabled(on);
  for (const SelvaneToolRow& t : SelvaneToolRows())
    if (t.offWithMenus) SetToolEnabled(t, on);
}

// The order matters: the first call disables the marked tools, and the loop then enables the ones
// needed during a fit. Leaving the mode enables them too, so the loop needs no test of on.
void TForm1::SetMainFitMode(bool on) {
  EnableMainCommands(!on);
  for (const SelvaneToolRow& t : SelvaneToolRows())
    if (t.onInFitMode) SetToolEnabled(t, true);
}

void TForm1::ShowCancelButton(bool on) {
  if (QAction* a = Item("btnCancel_Action")) a->setVisible(on);
}

void TForm1::TraceLine(const std::string& line) { ui::UnitPomDlg().Memo1->Lines.Add(line); }

// The grid row is the atom number, as row 0 holds the headings. With 5 atoms rows 1 to 5 give
// themselves, and anything else gives -1.
int TForm1::SelectedAtom() const {
  int r = StringGridVzd->Row();
  return r >= 1 && r <= vzdp[0].AtomCount ? r : -1;
}

void TForm1::SelectAtom(int atom) {
  if (atom >= 1 && atom <= vzdp[0].AtomCount) StringGridVzd->SetRow(atom);
}

void TForm1::ShowStatus(const std::string& text) { StatusBar1->SetPanelText(3, " " + text); }
void TForm1::ClearStatus() { ui::StatusPanelFit(StatusBar1, 3, ""); }

// Shows the text of the last change once: it is cleared after display, so a later call without a
// new change leaves the panel alone.
void TForm1::ShowPendingStatus() {
  if (VzdpState.LastChange.empty()) return;
  ui::StatusPanelFit(StatusBar1, 3, VzdpState.LastChange);
  VzdpState.LastChange.clear();
}

// The clear flag is read at the moment of the call, so a caller that wants to append must switch
// it off beforehand, as RunMacroCommand does.
void TForm1::BeginOutput() { Output->BeginOutput(SelvaneState.ClearOutput, vzdp[0].FileName.str()); }
void TForm1::AddOutputLine(const std::string& line) { Memo1->Lines.Add(line); }
void TForm1::EndOutput() { Output->EndOutput(SelvaneState.ClearOutput); }

// ------------------------------------------------------------ the program

int RunSelvane(QApplication& app, const std::vector<std::string>& params) {
  // Declared first and so destroyed last: the dialogs below, several of which point to it, are
  // gone before it. The hooks in SelvaneHooks capture these local objects by reference and are
  // therefore usable only until this function returns.
  TForm1 form;
  ui::TListDlg listDlg;  // answers the atom and element choices of the listings
  TPictDlg pictDlg;      // the structure picture, redrawn after every change once drawn
  pictDlg.MainForm = &form;
  pictDlg.MainView = &form;
  // Closing the main window ends the program, also while the picture shows.
  form.OnClose = [&pictDlg] {
    // Cleared before hiding, so that nothing the hiding sets off in the picture window can reach
    // the closing main form.
    pictDlg.MainForm = nullptr;
    pictDlg.hide();
  };
  TEwaldDlg ewaldDlg;
  THklDlg hklDlg;
  hklDlg.Ewald = &ewaldDlg;
  ewaldDlg.ChangeVolume = [&form] { ChangeCellVolume(form); };
  SelvaneHooks.ShowHklDialog = [&hklDlg] {
    hklDlg.SetCaption(FormatText("F(hkl) - %s", FileNameOnly(vzdp[0].FileName.str())));
    hklDlg.show();
    hklDlg.FormShow();
  };
  ui::TAboutUBox about;
  form.AboutBox = &about;
  form.OnFirstPaint = [&form] { form.FormPaint(); };
  SelvaneHooks.OpenStructureFile = [&form](std::string& name, tvzd& v) { return OpenStructureFile(form, name, v); };
  SelvaneHooks.ReadCromerMann = ReadCromerMann;
  // Settings, folders and the screen scale are ready after this call, which is why the picture
  // layout and the dialogs further down follow it. The open hook must be in place by the first
  // paint.
  form.FormCreate(params);
  pictDlg.LayoutPictDlg();  // the screen scale is known now
  // Made once the settings named the parameter file its presets come from.
  ui::TBrovUDlg brovUDlg;
  form.BrovUDlg = &brovUDlg;
  ui::TFaultsDlg faultsDlg;
  form.FaultsDlg = &faultsDlg;
  TOptionsDlg optionsDlg;
  form.OptionsDlg = &optionsDlg;
  // EditAtoms returns without doing anything until this dialog has been handed to the form.
  TEditAtomDlg editAtomDlg;
  form.EditAtomDlg = &editAtomDlg;
  TSuperCellDlg superCellDlg;
  form.SuperCellDlg = &superCellDlg;
  TAddCellDlg addCellDlg;
  form.AddCellDlg = &addCellDlg;
  TRotOktDlg rotOktDlg;
  rotOktDlg.View = &form;
  TCellMatDlg cellMatDlg;
  cellMatDlg.View = &form;
  TFitDlg1 fitDlg;
  fitDlg.View = &form;
  fitDlg.SetMainFitMode = [&form](bool on) { form.SetMainFitMode(on); };
  SelvaneHooks.OpenFitDialog = [&fitDlg](const std::string& title) { fitDlg.Proved(title); };
  SelvaneHooks.SaveP1Struct = [&form] { SaveP1Struct(form); };
  // The command text comes from FormPaint, which runs at the first paint, so this hook has to be
  // set before the window is shown.
  SelvaneHooks.RunMacroCommand = [&form](const std::string& command) { RunMacroCommand(form, command); };
  // Shown after the dialogs and hooks are set, since the first paint opens the command-line
  // structure and runs the macros that use them.
  form.show();
  int status = app.exec();
  // A program that could not start ends with a failure status.
  return SelvaneState.CannotStart ? 1 : status;
}

}  // namespace morvelan::selvane
