// The tight-binding program's main window.
#include "suite/zephrane/brantel_form.h"

#include <QHeaderView>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QEvent>
#include <QScreen>
#include <QSlider>
#include <algorithm>
#include <memory>

#include "suite/common/file_io.h"
#include "suite/ui/title_font.h"
#include "suite/common/messages.h"
#include "suite/common/system_helpers.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/ui/dialogs.h"
#include "suite/ui/qchartu.h"
#include "suite/zephrane/band_dlg.h"
#include "suite/zephrane/eigen_dlg.h"
#include "suite/zephrane/fermi_dlg.h"
#include "suite/zephrane/form_parts.h"
#include "suite/zephrane/orbital_picture.h"
#include "suite/zephrane/hamiltonian.h"
#include "suite/zephrane/jacobi.h"
#include "suite/zephrane/tb_model.h"
#include "suite/zephrane/tb_model_file.h"
#include "suite/zephrane/zephrane_state.h"

namespace zephrane {

using morvelan::FormatText;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Labelled edits of an editor panel, at their grid places.
struct EditDef {
  QLineEdit** edit;
  const char* name;
  const char* caption;
  int row, col;
};
// The caption goes in column col and the edit in col + 1, so a definition takes two grid columns;
// that is why the callers below use columns 0 and 2. The new edit is stored through the address of
// the form's member, and parent owns it.
void AddEdits(QWidget* parent, QGridLayout* grid, std::initializer_list<EditDef> defs) {
  for (const EditDef& d : defs) {
    *d.edit = new QLineEdit(parent);
    (*d.edit)->setObjectName(d.name);
    grid->addWidget(new QLabel(d.caption, parent), d.row, d.col);
    grid->addWidget(*d.edit, d.row, d.col + 1);
  }
}

// Each window is made on first use by its accessor at the end. Code that must not bring a window
// into being tests the pointer itself, as in "if (bandDlg)", instead of calling BandDlg().
std::unique_ptr<TFormBrantel> formBrantel;
std::unique_ptr<TBandDlg> bandDlg;
std::unique_ptr<TEigenDlg> eigenDlg;
std::unique_ptr<TFermiDlg> fermiDlg;

// Runs an action each time the watched widget gets the focus.
class FocusHook : public QObject {
public:
  // The hook is a child of the watched widget, so Qt deletes the two together and the callers can
  // use a bare new without keeping the pointer.
  FocusHook(QObject* watched, std::function<void()> action) : QObject(watched), action_(std::move(action)) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::FocusIn) action_();
    // False passes the event on, so the edit still gets its focus in the normal way.
    return false;
  }

private:
  std::function<void()> action_;
};

// Both %s take the extension: the first is for the text the user reads, the second for the
// pattern.
const char* const kModelFilter = "Zephrane file (*.%s)|*.%s|All Files (*.*)|*.*";

}  // namespace

// Cells are addressed column first, then row, here as in the rest of the window. The grid takes
// the sizes of the source before the cells are written, within one update block.
void ShowCells(ui::TStringGrid* grid, const morvelan::TGridCells& cells) {
  grid->BeginUpdate();
  grid->SetColCount(cells.ColCount);
  grid->SetRowCount(cells.RowCount);
  for (int r = 0; r < cells.RowCount; ++r)
    for (int c = 0; c < cells.ColCount; ++c) grid->SetCell(c, r, cells.At(c, r));
  grid->EndUpdate();
}

morvelan::TGridCells CellsOf(const ui::TStringGrid* grid) {
  morvelan::TGridCells cells;
  cells.Resize(grid->ColCount(), grid->RowCount());
  for (int r = 0; r < grid->RowCount(); ++r)
    for (int c = 0; c < grid->ColCount(); ++c) cells(c, r) = grid->Cell(c, r);
  return cells;
}

TFormBrantel::TFormBrantel(QWidget* parent) : TForm(parent, "FormBrantel") {
  SetCaption("Zephrane");
  // 700 x 700, or what the screen holds (an 800 x 600 screen).
  setMinimumSize(ui::MinimumWithinScreen(this, QSize(700, 700)));
  BuildMenus();
  edHeader = new QLineEdit(this);
  edHeader->setObjectName("edHeader");
  Layout()->addWidget(edHeader);
  sgInputOverlap = new ui::TStringGrid(this, "sgInputOverlap");
  Layout()->addWidget(sgInputOverlap, 1);

  auto* editors = new QHBoxLayout;
  gbInAlfa = new QGroupBox(this);
  gbInAlfa->setObjectName("gbInAlfa");
  auto* ga = new QGridLayout(gbInAlfa);
  AddEdits(gbInAlfa, ga,
           {{&Edit1, "Edit1", "Label", 0, 0}, {&EditAlfa, "EditAlfa", "Alpha", 1, 0},
            {&EditPlotX, "EditPlotX", "X", 2, 0}, {&EditPlotY, "EditPlotY", "Y", 3, 0},
            {&EditABetaPX, "EditABetaPX", "+X", 0, 2}, {&EditABetaPY, "EditABetaPY", "+Y", 1, 2},
            {&EditABetaPZ, "EditABetaPZ", "+Z", 2, 2}});
  cbOrbPlot = new QComboBox(gbInAlfa);
  cbOrbPlot->setObjectName("cbOrbPlot");
  for (const char* shape : OrbitalShapeNames) cbOrbPlot->addItem(shape);
  ga->addWidget(cbOrbPlot, 3, 2);
  cbOrbMinus = new QCheckBox("-", gbInAlfa);
  cbOrbMinus->setObjectName("cbOrbMinus");
  ga->addWidget(cbOrbMinus, 3, 3);
  btnUpdateAlpha = new QPushButton("Apply", gbInAlfa);
  btnUpdateAlpha->setObjectName("btnUpdateAlpha");
  ga->addWidget(btnUpdateAlpha, 4, 3);
  editors->addWidget(gbInAlfa);

  gbInBetaGen = new QGroupBox(this);
  gbInBetaGen->setObjectName("gbInBetaGen");
  auto* gb = new QGridLayout(gbInBetaGen);
  lbOrb1 = new QLabel(gbInBetaGen);
  lbOrb1->setObjectName("lbOrb1");
  lbOrb2 = new QLabel(gbInBetaGen);
  lbOrb2->setObjectName("lbOrb2");
  gb->addWidget(lbOrb1, 0, 0, 1, 2);
  gb->addWidget(lbOrb2, 0, 2, 1, 2);
  AddEdits(gbInBetaGen, gb,
           {{&EditGenBeta0, "EditGenBeta0", "beta0", 1, 0}, {&EditGenBetaMX, "EditGenBetaMX", "-X", 2, 0},
            {&EditGenBetaPX, "EditGenBetaPX", "+X", 2, 2}, {&EditGenBetaMY, "EditGenBetaMY", "-Y", 3, 0},
            {&EditGenBetaPY, "EditGenBetaPY", "+Y", 3, 2}, {&EditGenBetaMZ, "EditGenBetaMZ", "-Z", 4, 0},
            {&EditGenBetaPZ, "EditGenBetaPZ", "+Z", 4, 2}});
  btnUpdateBetaGen = new QPushButton("Apply", gbInBetaGen);
  btnUpdateBetaGen->setObjectName("btnUpdateBetaGen");
  gb->addWidget(btnUpdateBetaGen, 5, 3);
  editors->addWidget(gbInBetaGen);
  // Both editors stay hidden until a cell is selected; sgInputOverlapSelectCell then shows one of
  // them at most.
  gbInAlfa->hide();
  gbInBetaGen->hide();

  auto* countRow = new QVBoxLayout;
  countRow->addWidget(new QLabel("Orbitals", this));
  seNorb = AddSpin(this, countRow, "seNorb", 1, 10, 3);
  editors->addLayout(countRow);

  gbKpoint = new QGroupBox(" k point ", this);
  gbKpoint->setObjectName("gbKpoint");
  auto* gk = new QVBoxLayout(gbKpoint);
  auto* kRow = new QHBoxLayout;
  // These limits hold until KpointChanged first narrows them to plus and minus the denominator in
  // seKbodDel.
  seKbodX = AddSpin(gbKpoint, kRow, "seKbodX", -100, 100, 0);
  seKbodY = AddSpin(gbKpoint, kRow, "seKbodY", -100, 100, 0);
  seKbodZ = AddSpin(gbKpoint, kRow, "seKbodZ", -100, 100, 0);
  seKbodDel = AddSpin(gbKpoint, kRow, "seKbodDel", 10, 100, 10);
  seKbodDel->setToolTip("denominator for kx,ky,kz");
  lbkx = AddLabel(gbKpoint, kRow, "lbkx");
  lbky = AddLabel(gbKpoint, kRow, "lbky");
  lbkz = AddLabel(gbKpoint, kRow, "lbkz");
  btnCalcKpoint = AddButton(gbKpoint, kRow, "btnCalcKpoint", "Calculation");
  cbAutoCalc = new QCheckBox("Auto Calculation", gbKpoint);
  cbAutoCalc->setObjectName("cbAutoCalc");
  cbAutoCalc->setToolTip("Eigen values and vectors are calculated automatically after change of k-vector");
  kRow->addWidget(cbAutoCalc);
  gk->addLayout(kRow);
  sgHamMat = new ui::TStringGrid(gbKpoint, "sgHamMat");
  gk->addWidget(sgHamMat);
  editors->addWidget(gbKpoint, 1);
  Layout()->addLayout(editors);

  gbEigen = new QGroupBox(" EigenValues (=energy of bands), EigenVectors (square=ratio of orbitals) ", this);
  gbEigen->setObjectName("gbEigen");
  auto* ge = new QVBoxLayout(gbEigen);
  cbEigVecSq = new QCheckBox("Square", gbEigen);
  cbEigVecSq->setObjectName("cbEigVecSq");
  cbEigVecSq->setToolTip("Zobrazeni 2.mocniny vlastnich vektoru misto komplexniho cisla");
  ge->addWidget(cbEigVecSq);
  sgEigen = new ui::TStringGrid(gbEigen, "sgEigen");
  ge->addWidget(sgEigen);
  Layout()->addWidget(gbEigen, 1);

  auto* bottom = new QHBoxLayout;
  cbShowPlotOrb = new QCheckBox("Plot orbitals", this);
  cbShowPlotOrb->setObjectName("cbShowPlotOrb");
  bottom->addWidget(cbShowPlotOrb);
  PanelCells = new QWidget(this);
  PanelCells->setObjectName("PanelCells");
  auto* pc = new QHBoxLayout(PanelCells);
  pc->setContentsMargins(0, 0, 0, 0);
  Button1 = AddButton(PanelCells, pc, "Button1", "Cell0");
  Button2 = AddButton(PanelCells, pc, "Button2", "Cells");
  seCells1 = AddSpin(PanelCells, pc, "seCells1", 1, 8, 1);
  seCells2 = AddSpin(PanelCells, pc, "seCells2", 1, 8, 1);
  Edit3 = new QLineEdit("1", PanelCells);
  Edit3->setObjectName("Edit3");
  pc->addWidget(Edit3);
  btnPlotGamma3 = AddButton(PanelCells, pc, "btnPlotGamma3", "G(000) 3x3");
  bottom->addWidget(PanelCells);
  bottom->addStretch(1);
  Layout()->addLayout(bottom);

  sgInputOverlap->OnSelectCell = [this](int c, int r) { sgInputOverlapSelectCell(c, r); };
  StoredWidthEigen = sgEigen->horizontalHeader()->defaultSectionSize();
  StoredWidthOverlap = sgInputOverlap->horizontalHeader()->defaultSectionSize();
  // The inner function outlives this constructor, so it copies the grid pointer, the address of
  // the stored width and the start column. The rule applies while the "Eigen Values" window does
  // not exist yet, or when its "col. sizing" box is ticked. Column 1 is the start for sgEigen and
  // column 3 for sgInputOverlap, which leaves the heading columns out.
  auto sizing = [](ui::TStringGrid* g, int* stored, int start) {
    EnableColumnSizing(g, [g, stored, start] {
      if (!eigenDlg || eigenDlg->cbColSizing->isChecked()) ApplyColumnWidthRule(g, *stored, start);
    });
  };
  sizing(sgEigen, &StoredWidthEigen, 1);
  sizing(sgInputOverlap, &StoredWidthOverlap, 3);
  connect(btnUpdateAlpha, &QPushButton::clicked, this, [this] { btnUpdateAlphaClick(); });
  connect(btnUpdateBetaGen, &QPushButton::clicked, this, [this] { btnUpdateBetaGenClick(); });
  connect(btnCalcKpoint, &QPushButton::clicked, this, [this] { btnCalcKpointClick(); });
  connect(cbEigVecSq, &QCheckBox::clicked, this, [this] { cbEigVecSqClick(); });
  // SetOrbitalCount writes the count back into this same box. Without the settingCount_ test that
  // write would come back here and call it again.
  connect(seNorb->Edit(), &QLineEdit::textChanged, this, [this] {
    if (!settingCount_) SetOrbitalCount(ui::SpinEditValue(seNorb, 3));
  });
  for (ui::TSpinEdit* s : {seKbodX, seKbodY, seKbodZ, seKbodDel})
    connect(s->Edit(), &QLineEdit::textChanged, this, [this] {
      // SetKpointControls fills four boxes in turn; the flag stops a calculation from starting at
      // each half-set k point in between.
      if (!settingKpoint_) KpointChanged();
    });
  connect(cbShowPlotOrb, &QCheckBox::clicked, this, [this] { cbShowPlotOrbClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] {
    BandDlg().PlotCell(S(Edit3->text()), ui::SpinEditValue(seCells1, 1), ui::SpinEditValue(seCells2, 1), false);
  });
  connect(Button2, &QPushButton::clicked, this, [this] {
    BandDlg().PlotCell(S(Edit3->text()), ui::SpinEditValue(seCells1, 1), ui::SpinEditValue(seCells2, 1), true);
  });
  connect(btnPlotGamma3, &QPushButton::clicked, this, [] { BandDlg().PlotGamma33(); });
  HookHighlights();
  OnCreate = [this] { FormCreate(); };
  // Closing releases a paused band or DOS run and asks it to stop; closing
  // is always allowed.
  OnCloseQuery = [](bool& canClose) {
    if (Zephrane.Paused) {
      Zephrane.Paused = false;
      Zephrane.StopRequested = true;
    }
    canClose = true;
  };
}

// Level 0 opens a menu in the bar and level 1 adds an entry to it. SetRunning finds "File1" and
// "PlotOrb1" by these names to disable them during a run, so a rename here must be made there too.
void TFormBrantel::BuildMenus() {
  ui::BuildMenuBar(MenuBar(), {
      {0, "File1", "&File", nullptr, "", 0},
      {1, "miOpen1", "&Open", [this] { miOpen1Click(); }, "", 0},
      {1, "miSave1", "&Save As", [this] { miSave1Click(); }, "", 0},
      {1, "miNew1", "New", [this] { miNew1Click(); }, "", 0},
      {1, "Exit1", "E&xit", [this] { close(); }, "", 0},
      {0, "Tools1", "Tools", nullptr, "", 0},
      // The band, DOS and Fermi windows are built with their own parts.
      {1, "miShowBandDOS1", "Show Bands&&DOS", [this] {
         ui::ShowBeside(&BandDlg(), this);
         ShowBandsInFront(BandDlg());
       }, "", 0},
      {1, "miShowFermi1", "Show Fermi surface",
       [] {
         // Both counts must be above zero, so a DOS and a band result have to be present. NewModel
         // sets both to zero, which closes this way again after New or after another model file is
         // opened.
         if (Zephrane.DosPointCount > 0 && Zephrane.BandPointCount > 0) FermiDlg().show();
         else morvelan::GetPrompter().MessageDlg(FermiSurfaceNeeds(), morvelan::mtInformation, morvelan::mbOK);
       },
       "", 0},
      {1, "miShowJacobi1", "Show Jacobi", [this] { miShowJacobi1Click(); }, "", 0},
      {1, "miCopyBrantel1", "Copy Main Form", [this] { miCopyBrantel1Click(); }, "", 0},
      {1, "miCopyBandDOSForm1", "Copy Band&&DOS Form",
       [] { QApplication::clipboard()->setPixmap(BandDlg().grab()); }, "", 0},
      {1, "miCopyFermiSurfaceForm", "Copy Fermi Surface Form",
       [] { QApplication::clipboard()->setPixmap(FermiDlg().grab()); }, "", 0},
      {1, "miPrintBandDOSForm1", "Print Band&&DOS Form", nullptr, "", 0},
      {0, "PlotOrb1", "PlotOrb", nullptr, "", 0},
      {1, "miPlotOrbGamma33", "G(000) 3\u00d73", [] { BandDlg().PlotGamma33(); }, "", 0},
      {1, "miPlotOrbGamma1", "G(000) 2x2", [] { BandDlg().Plot2x2(0); }, "", 0},
      {1, "miPlotOrbX1", "X(100)  2x2", [] { BandDlg().Plot2x2(1); }, "", 0},
      {1, "miPlotOrbY1", "Y(010) 2x2", [] { BandDlg().Plot2x2(2); }, "", 0},
      {1, "miPlotOrbM1", "M(110) 2x2", [] { BandDlg().Plot2x2(3); }, "", 0},
      {0, "Help1", "Help", nullptr, "", 0},
      {1, "miManual1", "Manual", nullptr, "", 0},
      {1, "miAbout1", "About", [] { ui::AboutUBox().ShowModal(); }, "", 0},
  });
}

void TFormBrantel::FormCreate() {
  // ProgramLine is set first because the captions of FormPaint, ReadModel and SaveModel are built
  // from it.
  Zephrane.ProgramLine = morvelan::VersionText("Zephrane", ZephraneBuildDate, ZephraneSuffix);
  morvelan::InitMorvIni();
  selRow_ = selCol_ = -1;
  // The check boxes are wired to clicked, which setChecked does not emit, so these two lines start
  // no calculation and no redraw. FormPaint calls cbEigVecSqClick itself to bring the eigen grid
  // in line with its box.
  cbAutoCalc->setChecked(true);
  cbEigVecSq->setChecked(true);
  gbInAlfa->setTitle(Q(FormatText(" %s ", "Edit Alpha and Beta for one orbital")));
  gbInBetaGen->setTitle(Q(FormatText(" %s ", "Edit Beta between 2 orbitals")));
  ClearModel(Model);
}

// Does the part of the start that needs the command line and the other windows. It runs once; the
// flag is set before the work, so a paint that arrives while it is still busy returns at once.
void TFormBrantel::FormPaint(const std::vector<std::string>& args) {
  if (Zephrane.FirstPaintDone) return;
  Zephrane.FirstPaintDone = true;
  // Raises the limit of 10 given in the constructor, and does so before a model file is read, so
  // counts of 11 to 20 do not set off the warning in SetOrbitalCount.
  seNorb->SetMaxValue(20);
  sgInputOverlap->SetFixedRows(1);
  sgInputOverlap->SetFixedCols(1);
  sgInputOverlap->SetCell(0, 0, "  Hij");
  sgInputOverlap->SetCell(1, 0, "orbital");
  sgInputOverlap->SetCell(2, 0, "alpha");
  sgInputOverlap->SetColWidth(1, 70);
  sgInputOverlap->SetColWidth(2, 40);
  sgHamMat->SetCell(0, 0, "  I\\R ");
  sgEigen->SetColWidth(0, 80);
  ui::AboutUBox().InitU(Zephrane.ProgramLine, ZephraneBuildDate);
  bool modelRead = false;
  for (const CommandLineFile& f : CommandLineFiles(args)) {
    // ReadModel stands on the left of the "or" so that it runs for each model file; with the sides
    // swapped, one success would skip the files after it. Files of another kind are taken as
    // k-point lists.
    if (f.kind == "tba")
      modelRead = ReadModel(f.path) || modelRead;
    else
      BandDlg().OpenKpoints(f.path, 1);
  }
  KpointChanged();
  // ReadModel has already put the count of a file into seNorb, so reading the box back keeps it.
  // Without a file the value in the box gives the starting size.
  SetOrbitalCount(ui::SpinEditValue(seNorb, 3));
  OrbitalOutlines();
  Zephrane.CellSizeDivisor = 4;
  TBandDlg& band = BandDlg();
  // The position is taken before the range is set: narrowing the range
  // moves the bar, which changes the cell size.
  int position = morvelan::RoundInt(4 * Zephrane.CellSize);
  // The bar counts quarters of a cell size: a CellSize of 1 puts it at 4, and the range 1 to 16
  // stands for sizes 0.25 to 4.
  band.TrackBar1->setRange(1, 16);
  band.TrackBar1->setTickInterval(4);
  band.TrackBar1->setValue(position);
  // Sets the column widths and writes the eigen values again, since SetOrbitalCount above has just
  // emptied their rows.
  cbEigVecSqClick();
  // "Bands&DOS" is kept in front of the main window by the window manager
  // (transient for it); without a manager by the order of the raises: the
  // main window first, "Bands&DOS" last, when it is placed.
  ShowBandsInFront(band);
  if (QScreen* sc = screen()) move(sc->availableGeometry().topLeft());
  raise();
  // Placed once the window manager has framed both windows: the main
  // window's menu and tool bar lie where its frame puts them, and the frame
  // of "Bands&DOS" takes its room.
  TBandDlg* bandWindow = &band;
  // The two waits are nested because PlaceStartWindows measures the frames of both windows, so it
  // may run only when the second of them has its frame as well.
  ui::WhenFramed(this, [this, bandWindow] {
    ui::WhenFramed(bandWindow, [this, bandWindow] { PlaceStartWindows(*bandWindow); });
  });
  if (modelRead) {
    band.PlotGamma33(false);
    morvelan::ProcessMessages();
  }
  // ReadModel leaves its messages pending, so they are shown here, after the start work.
  morvelan::ShowMessages();
}

// ---------------------------------------------------------------- grid

void TFormBrantel::PlaceStartWindows(TBandDlg& band) {
  // The main window at the top left, "Bands&DOS" beside it (where the
  // screen is too narrow for both, in the work area's bottom right corner,
  // where it leaves the main window's k-point controls and Calculation
  // button free, and never over the main window's menu), the "Eigen
  // Values" window (hidden) at
  // the top with its right edge on the work area's. Frames (title bars)
  // count.
  QScreen* sc = screen();
  if (!sc) return;
  const QRect work = sc->availableGeometry();
  const int mainWidth = ui::ExpectedFrameGeometry(this).width();
  const int bandWidth = ui::ExpectedFrameGeometry(&band).width();
  // QRect::right() is the last pixel inside the area, hence the + 1. In a work area 1024 wide from
  // 0, right() is 1023, and a frame 700 wide goes to x = 324.
  EigenDlg().move(work.right() + 1 - ui::ExpectedFrameGeometry(&EigenDlg()).width(), work.top());
  // Equality still fits: frames of 700 and 324 fill a width of 1024 exactly. If they do not fit
  // and PlaceBeside finds no place either, the corner is used. Its top is the lowest of three
  // limits, so for a tall window staying clear of the main window's menu counts more than keeping
  // the bottom edge on the screen.
  if (work.left() + mainWidth + bandWidth <= work.right() + 1)
    ui::MoveFrameTo(&band, QPoint(work.left() + mainWidth, work.top()));
  else if (!ui::PlaceBeside(&band, this))
    ui::MoveFrameTo(&band, QPoint(work.right() + 1 - bandWidth,
                                  std::max({work.top(), ui::BarsBottom(this) + 1,
                                            work.bottom() + 1 - ui::ExpectedFrameGeometry(&band).height()})));
  // Over the main window where the two share the screen: under it, its
  // BANDS button and step box were hidden by the main window.
  band.raise();
}

void TFormBrantel::ShowBandsInFront(TBandDlg& band) {
  // After the show: showing a window without a parent widget clears the
  // mark on the X server, so a mark set before it was lost and the window
  // manager kept no order (fluxbox then let the main window cover it).
  band.show();
  ui::SetTransientFor(&band, this);
}

// Orbitals count from 1 and index 0 holds the headings. The overlap grid has three leading columns
// (label, orbital, alpha), so orbital i has its matrix column at i + 2: orbital 2 is in row 2 and
// column 4. The H(k) and eigen grids have one leading column and use i itself.
void TFormBrantel::WriteLabelEverywhere(int i) {
  std::string label = Model.OrbitalLabel[static_cast<size_t>(i)];
  sgInputOverlap->SetCell(0, i, label);
  sgInputOverlap->SetCell(1, i, label);
  sgInputOverlap->SetCell(i + 2, 0, label);
  sgHamMat->SetCell(0, i, label);
  sgHamMat->SetCell(i, 0, label);
  sgEigen->SetCell(i, 0, label);
  // The Jacobi grid has two blocks of n rows with the same labels: with n = 3, orbital 2 labels
  // rows 2 and 5. Model.OrbitalCount must therefore be final before labels are written.
  if (eigenDlg) {
    int n = Model.OrbitalCount;
    eigenDlg->sgJacobiR2->SetCell(0, i, label);
    eigenDlg->sgJacobiR2->SetCell(0, i + n, label);
  }
}

// Fills both the row and the matrix column of orbital i, because a changed orbital shows in the
// cells of its partners too. For i = 1 and j = 3 these are column 5 of row 1 and column 3 of row
// 3.
void TFormBrantel::WriteOrbitalCells(int i) {
  sgInputOverlap->SetCell(2, i, AlphaCellText(Model, i));
  sgInputOverlap->SetCell(i + 2, i, DiagonalCellText(Model, i));
  for (int j = 1; j <= Model.OrbitalCount; ++j)
    if (j != i) {
      sgInputOverlap->SetCell(j + 2, i, PairCellText(Model, i, j));
      sgInputOverlap->SetCell(i + 2, j, PairCellText(Model, j, i));
    }
}

void TFormBrantel::FillOneOrbitalEditor(int i) {
  OneOrbitalEdits e = OneOrbitalFields(Model, i);
  gbInAlfa->setTitle(Q(FormatText(" %s [%s] ", "Edit Alpha and Beta for one orbital", e.label)));
  // Label and alpha come from the grid cells, the other fields from the model, so the cells of row
  // i must be up to date before this editor is filled.
  Edit1->setText(Q(sgInputOverlap->Cell(1, i)));
  EditAlfa->setText(Q(sgInputOverlap->Cell(2, i)));
  EditPlotX->setText(Q(e.plotX));
  EditPlotY->setText(Q(e.plotY));
  EditABetaPX->setText(Q(e.betaPX));
  EditABetaPY->setText(Q(e.betaPY));
  EditABetaPZ->setText(Q(e.betaPZ));
  // The combo box gets an index from 0 to 10; a shape outside that range selects the first entry.
  cbOrbPlot->setCurrentIndex(e.shapeIndex >= 0 && e.shapeIndex < 11 ? e.shapeIndex : 0);
  cbOrbMinus->setChecked(e.minus);
}

// Takes its values from the model alone, so btnUpdateBetaGenClick can call it after a change to
// show what was really stored.
void TFormBrantel::FillPairEditor(int i, int j) {
  PairEdits e = PairFields(Model, i, j);
  gbInBetaGen->setTitle(Q(FormatText(" %s [%s <=> %s] ", "Edit Beta between 2 orbitals",
                                     Model.OrbitalLabel[static_cast<size_t>(i)], Model.OrbitalLabel[static_cast<size_t>(j)])));
  EditGenBeta0->setText(Q(e.beta0));
  EditGenBetaMX->setText(Q(e.mx));
  EditGenBetaPX->setText(Q(e.px));
  EditGenBetaMY->setText(Q(e.my));
  EditGenBetaPY->setText(Q(e.py));
  EditGenBetaMZ->setText(Q(e.mz));
  EditGenBetaPZ->setText(Q(e.pz));
  lbOrb1->setText(Q(OrbitalPlaceText(Model, i)));
  lbOrb2->setText(Q(OrbitalPlaceText(Model, j)));
}

// Turns a cell into an orbital or a pair. With 3 orbitals, in row 2 the columns 0 to 2 and the
// diagonal column 4 open the one-orbital editor, while columns 3 and 5 open the pair editor for 2
// with 1 and 2 with 3. The two tests exclude each other; the heading row and cells past the count
// hide both editors.
void TFormBrantel::sgInputOverlapSelectCell(int c, int r) {
  // The selection is kept even when it names no orbital, so code that uses it later has to check
  // the range, as both Apply handlers do.
  selRow_ = r;
  selCol_ = c;
  int n = Model.OrbitalCount;
  bool rowOk = r >= 1 && r <= n;
  bool one = rowOk && (c <= 2 || c == r + 2);
  bool pair = rowOk && c > 2 && c != r + 2 && c - 2 <= n;
  // Each editor is filled before it is shown, so it does not appear with the values of the former
  // cell.
  if (one) FillOneOrbitalEditor(r);
  gbInAlfa->setVisible(one);
  if (pair) FillPairEditor(r, c - 2);
  gbInBetaGen->setVisible(pair);
  if (bandDlg) bandDlg->RemoveHighlight();
  if (one) ShowSelectedOrbitals(r, r);
  if (pair) ShowSelectedOrbitals(r, c - 2);
}

void TFormBrantel::ShowSelectedOrbitals(int a, int b) {
  if (cbShowPlotOrb->isChecked()) BandDlg().ShowOnlyOrbitals(a, b);
}

void TFormBrantel::cbShowPlotOrbClick() {
  // Unticking brings all series back at once. Ticking changes nothing yet: the picture is narrowed
  // at the next cell selection or Apply for one orbital.
  if (!cbShowPlotOrb->isChecked()) BandDlg().ShowAllPictureSeries();
}

void TFormBrantel::HookHighlights() {
  // Entering a hopping edit shows its bond; the label, energy and position
  // edits take the highlight away.
  struct Bond {
    QLineEdit* edit;
    bool one;
    int dx, dy;
  };
  for (const Bond& b : std::initializer_list<Bond>{{EditABetaPX, true, 1, 0}, {EditABetaPY, true, 0, 1},
                                                  {EditABetaPZ, true, 0, 0}, {EditGenBeta0, false, 0, 0},
                                                  {EditGenBetaPX, false, 1, 0}, {EditGenBetaMX, false, -1, 0},
                                                  {EditGenBetaPY, false, 0, 1}, {EditGenBetaMY, false, 0, -1},
                                                  {EditGenBetaPZ, false, 0, 0}, {EditGenBetaMZ, false, 0, 0}})
    new FocusHook(b.edit, [this, b] {
      // The selection is read when the edit gets the focus, not when the hook is made, so one hook
      // serves all cells. The one-orbital edits pair the orbital with itself: "+X" on orbital 2
      // gives BondHighlight(2, 2, 1, 0). The Z edits pass 0, 0, as they have no shift in the plane
      // of the picture.
      int i = selRow_, j = b.one ? selRow_ : selCol_ - 2;
      if (bandDlg) bandDlg->BondHighlight(i, j, b.dx, b.dy);
    });
  for (QLineEdit* e : {Edit1, EditAlfa, EditPlotX})
    new FocusHook(e, [this] {
      if (bandDlg) bandDlg->RemoveHighlight();
    });
}

void TFormBrantel::btnUpdateAlphaClick() {
  int i = selRow_;
  // The row is -1 before the first selection and can lie past the end after the count was lowered.
  if (i < 1 || i > Model.OrbitalCount) return;
  sgInputOverlap->SetCell(1, i, S(Edit1->text()));
  sgInputOverlap->SetCell(2, i, S(EditAlfa->text()));
  OneOrbitalEdits e;
  e.label = sgInputOverlap->Cell(1, i);
  e.alpha = S(EditAlfa->text());
  e.betaPX = S(EditABetaPX->text());
  e.betaPY = S(EditABetaPY->text());
  e.betaPZ = S(EditABetaPZ->text());
  e.plotX = S(EditPlotX->text());
  e.plotY = S(EditPlotY->text());
  e.shapeIndex = cbOrbPlot->currentIndex();
  e.minus = cbOrbMinus->isChecked();
  // The model is changed first and the cells are then written again from it, so the grid shows the
  // values as the model holds them and not the typed text. WriteLabelEverywhere reads the label
  // from the model and must come after this.
  ApplyOneOrbital(Model, i, e);
  WriteLabelEverywhere(i);
  sgInputOverlap->SetCell(2, i, AlphaCellText(Model, i));
  sgInputOverlap->SetCell(i + 2, i, DiagonalCellText(Model, i));
  ShowSelectedOrbitals(i, i);
  sgInputOverlap->setFocus();
}

void TFormBrantel::btnUpdateBetaGenClick() {
  int i = selRow_, j = selCol_ - 2;
  // Besides the range, i == j is refused: a diagonal cell belongs to the one-orbital editor.
  if (i < 1 || i > Model.OrbitalCount || j < 1 || j > Model.OrbitalCount || i == j) return;
  PairEdits e;
  e.beta0 = S(EditGenBeta0->text());
  e.mx = S(EditGenBetaMX->text());
  e.px = S(EditGenBetaPX->text());
  e.my = S(EditGenBetaMY->text());
  e.py = S(EditGenBetaPY->text());
  e.mz = S(EditGenBetaMZ->text());
  e.pz = S(EditGenBetaPZ->text());
  ApplyPair(Model, i, j, e);
  // A pair shows in two cells, (i, j) and (j, i), and both are written from the model so that they
  // agree. For i = 1 and j = 3 these are column 5 of row 1 and column 3 of row 3.
  sgInputOverlap->SetCell(j + 2, i, PairCellText(Model, i, j));
  sgInputOverlap->SetCell(i + 2, j, PairCellText(Model, j, i));
  FillPairEditor(i, j);
  sgInputOverlap->setFocus();
}

// The one place that changes the count together with the grids that depend on it. With n = 3 the
// overlap grid gets 4 rows and 6 columns, the H(k) grid 4 by 4 and the eigen grid 5 by 5, its last
// row and column being extra to the orbitals. A count of zero or less is ignored and the old size
// stays.
void TFormBrantel::SetOrbitalCount(int n) {
  if (n <= 0) return;
  Model.OrbitalCount = n;
  settingCount_ = true;
  seNorb->SetValue(n);
  // A model file may bring a count outside the range of the box; it is still used, and the box is
  // marked.
  seNorb->SetWarning(n < seNorb->MinValue() || n > seNorb->MaxValue());
  settingCount_ = false;
  sgInputOverlap->SetRowCount(n + 1);
  sgInputOverlap->SetColCount(n + 3);
  sgHamMat->SetRowCount(n + 1);
  sgHamMat->SetColCount(n + 1);
  sgEigen->SetRowCount(n + 2);
  sgEigen->SetColCount(n + 2);
  // Old eigen values do not belong to the new size, so all rows below the headings are emptied.
  for (int r = 1; r < sgEigen->RowCount(); ++r)
    for (int c = 0; c < sgEigen->ColCount(); ++c) sgEigen->SetCell(c, r, "");
  // The heading moves with the count: going from 3 to 5 orbitals it passes from column 4 to column
  // 6, and without this loop column 4 would keep the old one.
  for (int c = 0; c < sgEigen->ColCount(); ++c)
    if (sgEigen->Cell(c, 0) == "checksum") sgEigen->SetCell(c, 0, "");
  sgEigen->SetCell(n + 1, 0, "checksum");
}

// The cells are emptied while the grids still have their old size, so none of the old text is left
// in them when SetOrbitalCount(3) resizes at the end. The first three headings of the overlap grid
// are kept, as FormPaint writes them only once.
void TFormBrantel::NewModel() {
  ClearModel(Model);
  for (int r = 1; r < sgInputOverlap->RowCount(); ++r)
    for (int c = 0; c < sgInputOverlap->ColCount(); ++c) sgInputOverlap->SetCell(c, r, "");
  for (int c = 3; c < sgInputOverlap->ColCount(); ++c) sgInputOverlap->SetCell(c, 0, "");
  for (ui::TStringGrid* g : {sgHamMat, sgEigen})
    for (int r = 0; r < g->RowCount(); ++r)
      for (int c = 0; c < g->ColCount(); ++c) g->SetCell(c, r, "");
  gbInAlfa->hide();
  gbInBetaGen->hide();
  SetOrbitalCount(3);
  Zephrane.DosPointCount = 0;
  Zephrane.BandPointCount = 0;
  // With no band window there is nothing to clear, and an empty model is no reason to create one.
  // Chart3 gets automatic axes again, so the next picture is not held to the old scale.
  if (bandDlg) {
    ui::ClearChartSeries(bandDlg->Chart1);
    ui::ClearChartSeries(bandDlg->Chart2);
    bandDlg->ClearPicture();
    bandDlg->Chart3->LeftAxis().SetAutomatic(true);
    bandDlg->Chart3->BottomAxis().SetAutomatic(true);
  }
}

bool TFormBrantel::ReadModel(const std::string& path) {
  morvelan::TextFile probe;
  // The file is opened once as a test before anything is cleared, so a wrong path leaves the
  // present model as it was.
  if (morvelan::OpenTextFile(probe, path, 1) != 0) return false;
  probe.Close();
  // From here on the old model is gone, also when ReadModelFile then reports an error.
  NewModel();
  SetCaption(FormatText("%s - %s", Zephrane.ProgramLine, path));
  std::string header;
  if (ReadModelFile(Model, header, path) != 0) return false;
  edHeader->setText(Q(header));
  Zephrane.ModelFileName = path;
  int n = Model.OrbitalCount;
  // The grids must have their new size before the loop below writes labels and cells into them.
  SetOrbitalCount(n);
  for (int i = 1; i <= n; ++i) {
    WriteLabelEverywhere(i);
    WriteOrbitalCells(i);
  }
  if (n > 0) {
    if (bandDlg) bandDlg->PlotGamma33(false);
    // Selects the same cell again, because NewModel has hidden the editors and their edits still
    // hold values of the old model.
    if (selRow_ >= 0) sgInputOverlapSelectCell(selCol_, selRow_);
  }
  morvelan::ProcessMessages();
  return true;
}

bool TFormBrantel::SaveModel(const std::string& path) {
  // File name and caption change only after a successful write, so a failed save keeps the former
  // name.
  if (!WriteModelFile(Model, S(edHeader->text()), path)) return false;
  Zephrane.ModelFileName = path;
  SetCaption(FormatText("%s - %s", Zephrane.ProgramLine, path));
  return true;
}

// ------------------------------------------------------------ k-point

void TFormBrantel::SpoctiKpoint() {
  SpoctiKpointAt(ui::SpinEditValue(seKbodX, 0), ui::SpinEditValue(seKbodY, 0), ui::SpinEditValue(seKbodZ, 0),
                 ui::SpinEditValue(seKbodDel, 10));
}

void TFormBrantel::SetKpointControls(int kx, int ky, int kz, int d) {
  // While the flag is set, KpointChanged does not run, so these values neither start a calculation
  // nor move the limits of the k boxes.
  settingKpoint_ = true;
  seKbodDel->SetValue(d);
  seKbodX->SetValue(kx);
  seKbodY->SetValue(ky);
  seKbodZ->SetValue(kz);
  settingKpoint_ = false;
}

// Works from its arguments and leaves the k-point boxes alone. ProcessMessages then lets waiting
// events run, so other handlers of the program may be called before this returns.
void TFormBrantel::CalculateAt(int kx, int ky, int kz, int d) {
  if (Model.OrbitalCount == 0) return;
  SpoctiKpointAt(kx, ky, kz, d);
  SpoctiEigen();
  morvelan::ProcessMessages();
}

// Events are still handled during a run, so the commands that would start another calculation,
// apply an edit or open a file are disabled here.
void TFormBrantel::SetRunning(bool running, bool dos) {
  for (QWidget* w : std::initializer_list<QWidget*>{gbKpoint, btnCalcKpoint, btnUpdateAlpha, btnUpdateBetaGen})
    w->setEnabled(!running);
  for (const char* name : {"File1", "PlotOrb1"})
    if (QAction* a = ui::FindMenuItem(MenuBar(), name)) a->setEnabled(!running);
  for (QWidget* w : std::initializer_list<QWidget*>{sgHamMat, PanelCells, seKbodX, seKbodY, seKbodZ})
    w->setVisible(!running);
  // A band run keeps the three k labels in view, and a DOS run hides them. The call that ends a
  // run must pass the same dos value as the one that began it, or the labels stay hidden.
  if (dos)
    for (QLabel* l : {lbkx, lbky, lbkz}) l->setVisible(!running);
}

// Carries out the first half of a calculation: the k vector from the numerators and d, the labels,
// then H(k). HamCellText takes no model, it reads the matrix that BuildHamiltonian has just made,
// so the grid can be filled only after that call.
void TFormBrantel::SpoctiKpointAt(int kxNum, int kyNum, int kzNum, int d) {
  int n = Model.OrbitalCount;
  if (n == 0) return;
  double kx = 0, ky = 0, kz = 0;
  KVector(kxNum, kyNum, kzNum, d, kx, ky, kz);
  lbkx->setText(Q(KLabelText("kx", kx)));
  lbky->setText(Q(KLabelText("ky", ky)));
  lbkz->setText(Q(KLabelText("kz", kz)));
  BuildHamiltonian(Model, kx, ky, kz);
  sgHamMat->SetCell(0, 0, "  I\\R ");
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) sgHamMat->SetCell(j, i, HamCellText(i, j));
  // Resets the solver once the new H(k) exists; SpoctiEigen relies on this having been done for
  // the current k point.
  JacobiReset();
  if (Zephrane.ShowSteps) EigenDlg().ShowInput();
}

// The second half, to be called after SpoctiKpointAt. With ShowSteps off, the eigen grids keep
// their old contents and just the results behind them change, which spares the grid work at each
// point.
void TFormBrantel::SpoctiEigen() {
  if (Model.OrbitalCount == 0) return;
  double u = Diagonalise();
  if (Zephrane.ShowSteps) {
    // The corner cell shows the value returned by Diagonalise and the number of rotations, divided
    // by a slash.
    sgEigen->SetCell(0, 0, FormatText("%9.6f/%d", u, Jacobi.RotationCount));
    FillEigenGrid();
    EigenDlg().RefreshGrids();
  }
  // The picture depends on its own check box and not on ShowSteps.
  if (bandDlg && bandDlg->cbCells->isChecked()) bandDlg->EigenvectorPicture();
}

void TFormBrantel::btnCalcKpointClick() {
  if (Model.OrbitalCount == 0) return;
  SpoctiKpoint();
  SpoctiEigen();
  morvelan::ProcessMessages();
}

void TFormBrantel::KpointChanged() {
  if (Model.OrbitalCount == 0) return;
  int d = ui::SpinEditValue(seKbodDel, 10);
  for (ui::TSpinEdit* s : {seKbodX, seKbodY, seKbodZ}) {
    // Limits the numerators to -d to d, so each fraction stays between -1 and 1: with d = 10 the
    // boxes run from -10 to 10.
    s->SetMinValue(-d);
    s->SetMaxValue(d);
  }
  // Without automatic calculation H(k) and the eigen grid stay at the former k point until the
  // button is pressed.
  if (cbAutoCalc->isChecked()) btnCalcKpointClick();
}

// Writes rows 1 to n + 1 and columns 0 to n + 1 from the solver's present results. The heading row
// and the bottom left cell are left as they are.
void TFormBrantel::FillEigenGrid() {
  int n = Model.OrbitalCount;
  if (n == 0) return;
  auto cells = EigenGridTexts(n, cbEigVecSq->isChecked());
  for (int r = 1; r <= n + 1; ++r)
    for (int c = 0; c <= n + 1; ++c)
      if (!(r == n + 1 && c == 0)) sgEigen->SetCell(c, r, cells[static_cast<size_t>(r)][static_cast<size_t>(c)]);
}

void TFormBrantel::cbEigVecSqClick() {
  // A complex number takes more room than a square, hence 150 against 100. The numbers are only
  // formatted anew; nothing is calculated again.
  for (int c = 1; c < sgEigen->ColCount(); ++c) sgEigen->SetColWidth(c, cbEigVecSq->isChecked() ? 100 : 150);
  FillEigenGrid();
}

// --------------------------------------------------------------- menus

void TFormBrantel::miOpen1Click() {
  morvelan::FileDialogRequest rq;
  rq.filter = FormatText(kModelFilter, "tba", "tba");
  rq.defaultExt = "tba";
  morvelan::FileDialogResult res;
  if (!morvelan::GetPrompter().OpenFileDialog(rq, res) || res.files.empty()) return;
  ReadModel(res.files[0]);
  // ReadModel leaves its messages pending and its result is not used here, so this call is what
  // tells the user of a failure.
  morvelan::ShowMessages();
}

void TFormBrantel::miSave1Click() {
  morvelan::FileDialogRequest rq;
  rq.filter = FormatText(kModelFilter, "tba", "tba");
  rq.defaultExt = "tba";
  rq.fileName = Zephrane.ModelFileName;
  rq.overwritePrompt = true;
  morvelan::FileDialogResult res;
  if (!morvelan::GetPrompter().SaveFileDialog(rq, res) || res.files.empty()) return;
  // A file that cannot be written is said at once (the message waited for
  // whatever command showed messages next).
  SaveModel(res.files[0]);
  morvelan::ShowMessages();
}

void TFormBrantel::miNew1Click() {
  // NewModel leaves the caption alone because ReadModel uses it too and sets a caption with the
  // path; here the path has to go.
  NewModel();
  SetCaption(Zephrane.ProgramLine);
}

void TFormBrantel::miShowJacobi1Click() {
  // Left open beside the main window: on a short screen it must fit below
  // the main window's menu, where the placer moves it off it.
  TEigenDlg& dlg = EigenDlg();
  dlg.setMinimumSize(ui::MinimumWithinScreen(&dlg, QSize(700, 700), this));
  dlg.show();
}

void TFormBrantel::miCopyBrantel1Click() { QApplication::clipboard()->setPixmap(grab()); }

// -------------------------------------------------------------- windows

TFormBrantel& FormBrantel() {
  // The windows are created in the program's order, main window first: the
  // "Eigen Values" window's creation empties the solver, so it must not
  // happen later, in the middle of a calculation.
  if (!formBrantel) {
    // The pointer is set before DoCreate and before the other windows are made, so a call to
    // FormBrantel from their creation gets this object. Inside the constructor of TFormBrantel the
    // pointer is still null, and such a call there would start a second window.
    formBrantel = std::make_unique<TFormBrantel>();
    formBrantel->DoCreate();
    BandDlg();
    EigenDlg();
    ui::QChartuDlg();
    FermiDlg();
  }
  return *formBrantel;
}

TBandDlg& BandDlg() {
  if (!bandDlg) {
    bandDlg = std::make_unique<TBandDlg>();
    // As with the main window, DoCreate runs after the pointer is set, so BandDlg() can be called
    // from within it.
    bandDlg->DoCreate();
  }
  return *bandDlg;
}

TFermiDlg& FermiDlg() {
  if (!fermiDlg) {
    fermiDlg = std::make_unique<TFermiDlg>();
    fermiDlg->DoCreate();
  }
  return *fermiDlg;
}

// Lets a caller ask for the window without creating it, which FermiDlg() would do.
bool FermiDlgExists() { return fermiDlg != nullptr; }

TEigenDlg& EigenDlg() {
  if (!eigenDlg) eigenDlg = std::make_unique<TEigenDlg>();
  return *eigenDlg;
}

// Runs against the order of creation, the main window last. Each reset leaves its pointer null, so
// the "if (bandDlg)" and "if (eigenDlg)" tests in the main window still hold while it is being
// destroyed. An accessor called after this would create its window anew.
void DestroyZephraneForms() {
  fermiDlg.reset();
  eigenDlg.reset();
  bandDlg.reset();
  formBrantel.reset();
}

}  // namespace zephrane
