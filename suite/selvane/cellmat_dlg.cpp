// The cell-transformation matrix dialog.
#include "suite/selvane/cellmat_dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/cell_commands.h"
#include "suite/selvane/form_helpers.h"
#include "suite/selvane/main_form.h"
#include "suite/selvane/picture_dlg.h"
#include "suite/selvane/picture_model.h"
#include "suite/selvane/space_group_commands.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/vze_file.h"
#include "suite/structure/vzd_record.h"

namespace morvelan::selvane {

namespace {

// Turns the texts of the matrix grid into a new cell and keeps what depends on it in step. Edits,
// loaded files, inversions and chosen list rows end in Det1, which stores the matrix in PictState
// and the Cartesian vectors in CellMatState, then refreshes the labels and the hkl/uvw table. List
// rows hold numbers into the shared CellVectorTable, so rows and table have to come from the same
// search. ZrusTransCellMat switches to the list mode and PripravTransCellMat to the hkl/uvw mode.
// OKClick applies the matrix to slot 0 for good, while SearchListedCell borrows the slot and puts
// it back.
double CellNumber(const ui::TStringGrid* g, int c, int r) {
  double x = 0;
  return StrToRealOk(g->Cell(c, r), x) ? x : 0;
}

// The matrix of the grid: cell (column j + 1, row i + 1) is M[i][j].
Mat3 GridMatrix(const ui::TStringGrid* g) {
  // An empty or half-typed cell counts as 0 through CellNumber, so the matrix can be read while
  // the user is still typing.
  Mat3 m{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) m[i][j] = CellNumber(g, static_cast<int>(j) + 1, static_cast<int>(i) + 1);
  return m;
}

double AngleAtOrigin(const Vec3& a, const Vec3& b) { return VectorAngle(Vec3{}, a, b); }

const char* kMatFilter = "Matrix 3x3 (*.mat33)|*.mat33|All files(*.*)|*.*|";
const char* kHklFilter = "hkl for Matrix 3x3 (*.mat33hkl)|*.mat33hkl|All files(*.*)|*.*|";

}  // namespace

// Builds and fills the controls first, connects the handlers next and sets the mode last, because
// the handlers use labels, grids and menus that must exist by then. The newest dialog also becomes
// CellMatDlgInstance and the target of the "Reduce cell" hook.
TCellMatDlg::TCellMatDlg(QWidget* parent) : ui::TForm(parent, "CellMatDlg") {
  SetStayOnTop(true);
  resize(500, 520);
  auto grid = [this](const char* name, int cols, int rows) {
    auto* g = new ui::TStringGrid(this, name);
    g->SetColCount(cols);
    g->SetRowCount(rows);
    g->SetFixedRows(1);
    return g;
  };
  sGridMat = grid("sGridMat", 4, 4);
  sGridMat->SetEditable(true);
  const char* heads[3] = {"a", "b", "c"};
  const char* rowHeads[3] = {"a,t=", "b,t=", "c,t="};
  for (int k = 0; k < 3; ++k) {
    sGridMat->SetCell(k + 1, 0, heads[k]);
    sGridMat->SetCell(0, k + 1, rowHeads[k]);
    // Starts with the unit matrix, so the new cell equals the old one and the determinant is 1.
    for (int j = 0; j < 3; ++j) sGridMat->SetCell(j + 1, k + 1, j == k ? "1" : "0");
  }
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  auto label = [this](const char* name) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    return l;
  };
  LabelDet = label("LabelDet");
  Labelas = label("Labelas");
  Labelbs = label("Labelbs");
  Labelcs = label("Labelcs");
  Labelau = label("Labelau");
  Labelbu = label("Labelbu");
  Labelcu = label("Labelcu");
  Label1 = label("Label1");
  Label3 = label("Label3");
  sGridList = grid("sGridList", 10, 2);
  sGridList->SetFixedCols(0);
  sGridList->setSelectionBehavior(QAbstractItemView::SelectRows);
  const char* listHeads[10] = {"v1", "v2", "v3", "Determinant", "Volume", "alpha", "beta", "gamma", "M", "Space group"};
  const int listWidths[10] = {16, 16, 16, 32, 48, 40, 40, 40, 16, 48};
  for (int c = 0; c < 10; ++c) {
    sGridList->SetCell(c, 0, listHeads[c]);
    sGridList->SetColWidth(c, listWidths[c]);
  }
  sGridListBad = grid("sGridListBad", 10, 2);
  sGridListBad->hide();
  sghkl1 = grid("sghkl1", 7, 16);
  sghkl1->SetFixedCols(0);
  sghkl1->SetEditable(true);
  const int hklWidths[7] = {32, 32, 32, 38, 38, 38, 52};
  for (int c = 0; c < 7; ++c) sghkl1->SetColWidth(c, hklWidths[c]);
  const char* defaults[7] = {"100", "010", "001", "011", "101", "110", "111"};
  // Each text is split by character into the first three columns: "011" gives h1 = 0, k1 = 1, l1 =
  // 1. Seven of the 15 data rows are filled this way.
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 3; ++c) sghkl1->SetCell(c, r + 1, std::string(1, defaults[r][c]));
  rgHklUvw = new QGroupBox(this);
  rgHklUvw->setObjectName("rgHklUvw");
  RadioHkl = new QRadioButton("hkl", rgHklUvw);
  RadioHkl->setObjectName("RadioHkl");
  RadioUvw = new QRadioButton("uvw", rgHklUvw);
  RadioUvw->setObjectName("RadioUvw");
  auto* kinds = new QHBoxLayout(rgHklUvw);
  kinds->setContentsMargins(4, 0, 4, 0);
  kinds->addWidget(RadioHkl);
  kinds->addWidget(RadioUvw);
  RadioHkl->setChecked(true);
  cbPicture = new QCheckBox("Picture", this);
  cbPicture->setObjectName("cbPicture");
  auto button = [this](const char* name, const char* caption) { return NewButton(this, name, caption); };
  btnPict = button("btnPict", "Picture");
  OKBtn = button("OKBtn", "OK");
  CancelBtn = button("CancelBtn", "Cancel");

  auto* top = new QHBoxLayout();
  auto* matrix = new QVBoxLayout();
  matrix->addWidget(Edit1);
  matrix->addWidget(sGridMat);
  top->addLayout(matrix, 1);
  auto* cell = new QVBoxLayout();
  for (QLabel* l : {LabelDet, Labelas, Labelbs, Labelcs, Labelau, Labelbu, Labelcu}) cell->addWidget(l);
  top->addLayout(cell);
  Layout()->addLayout(top);
  auto* radios = new QHBoxLayout();
  radios->addWidget(rgHklUvw);
  radios->addWidget(cbPicture);
  radios->addWidget(Label1, 1);
  radios->addWidget(Label3);
  Layout()->addLayout(radios);
  Layout()->addWidget(sGridList, 1);
  Layout()->addWidget(sghkl1, 1);
  auto* bottom = new QHBoxLayout();
  bottom->addWidget(btnPict);
  bottom->addStretch(1);
  bottom->addWidget(OKBtn);
  bottom->addWidget(CancelBtn);
  Layout()->addLayout(bottom);
  BuildMenus();
  SetHklHeadings();

  // Connected only after the starting texts are in place, so filling the grids above cannot run
  // Det1 on a half-built dialog.
  sGridMat->OnSetEditText = [this](int, int) { Det1(); };
  sghkl1->OnSetEditText = [this](int, int) { UpdateHklTransform(); };
  sGridList->OnSelectCell = [this](int, int) { LoadCellFromList(); };
  connect(sGridList->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { SortListBy(c); });
  for (QRadioButton* r : {RadioHkl, RadioUvw})
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      // A change of kind toggles both buttons, one off and one on; only the one switched on does
      // the work, so the table is recalculated once.
      if (!on) return;
      SetHklHeadings();
      sghkl1->setFocus();
      UpdateHklTransform();
    });
  connect(btnPict, &QPushButton::clicked, this, [this] { CellMatPict(); });
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
  OnShow = [this] { FormShow(); };
  OnClose = [this] { FormClose(); };
  ZrusTransCellMat();
  CellMatState.CellListSelection = {};
  PictState.CellMatPictureOn = false;
  CellMatDlgInstance = this;
  // The hook holds a raw pointer to this dialog, so it must not outlive it; the destructor clears
  // it.
  CellVectorTable.ShowCellMatDialog = [this] {
    ZrusTransCellMat();
    // The rows "Reduce cell" found.
    const auto& rows = CellVectorTable.CellList;
    // Row 0 holds the headings and one data row stays even for an empty list: 5 cells give 6 rows,
    // none give 2. Row 1 is cleared so that an empty list doesn't show the text of an earlier one.
    sGridList->SetRowCount(std::max<int>(2, static_cast<int>(rows.size()) + 1));
    ui::GridClearRow(sGridList, 1);
    for (size_t r = 0; r < rows.size(); ++r)
      sGridList->SetRowTexts(static_cast<int>(r) + 1, std::vector<std::string>(rows[r].begin(), rows[r].end()));
    show();
    FormShow();
  };
}

TCellMatDlg::~TCellMatDlg() {
  // A dialog created later has taken over the pointer and the hook, and then the older one must
  // leave both alone when it is destroyed.
  if (CellMatDlgInstance == this) {
    CellMatDlgInstance = nullptr;
    CellVectorTable.ShowCellMatDialog = nullptr;
  }
  View = nullptr;
}

QAction* TCellMatDlg::Item(const std::string& name) const {
  return ui::FindMenuItem(const_cast<TCellMatDlg*>(this), name);
}

void TCellMatDlg::BuildMenus() {
  auto row = [](int level, const char* name, const char* caption, std::function<void()> action = {}) {
    return ui::MenuItemDef{level, name, caption, std::move(action), "", 0};
  };
  ui::BuildMenuBar(MenuBar(), {
                                  row(0, "File1", "File"),
                                  row(1, "miLoadMat", "Open Matrix", [this] { FileCommand(false, false); }),
                                  row(1, "miLoadMatrixMorvelan1", "Open Matrix Morvelan",
                                      [this] { FileCommand(false, false, true); }),
                                  row(1, "miSaveMat", "Save Matrix", [this] { FileCommand(true, false); }),
                                  row(1, "miOpenhkl1", "Open hkl", [this] { FileCommand(false, true); }),
                                  row(1, "miSavehkl1", "Save hkl", [this] { FileCommand(true, true); }),
                                  row(1, "Exit1", "Exit", [this] { close(); }),
                                  row(0, "miSpacegroup1", "Space group"),
                                  row(1, "miSearch1", "Search", [this] { SearchListedCell(); }),
                                  row(0, "miMatrix1", "Matrix"),
                                  row(1, "miMatrixInversion1", "Inversion", [this] { MatrixInversion(); }),
                                  row(0, "miSlab1", "Slab"),
                                  row(1, "micortho1", "along &c", [this] { LattVekt(2); }),
                                  row(1, "miaortho1", "along &a", [this] { LattVekt(0); }),
                                  row(1, "mibortho1", "along &b", [this] { LattVekt(1); }),
                              });
}

void TCellMatDlg::SetHklHeadings() {
  const bool uvw = RadioUvw->isChecked();
  const char* hkl[7] = {"h1", "k1", "l1", "h2", "k2", "l2", "d(hkl_1)"};
  const char* uvws[7] = {"u1", "v1", "w1", "u2", "v2", "w2", ""};
  for (int c = 0; c < 7; ++c) sghkl1->SetCell(c, 0, uvw ? uvws[c] : hkl[c]);
}

// Reads the grid, publishes the matrix and the new vectors, and returns the determinant, which is
// the new volume over the old one, negative if the handedness changes. Call it after any change of
// sGridMat made in code, since the picture, LattVekt and UpdateHklTransform work from the
// published values and not from the grid. For a cubic cell of 4 A and the rows 1 1 0, -1 1 0, 0 0
// 1 it gives a = b = 5.6569 A, c = 4 A and determinant 2.
double TCellMatDlg::Det1() {
  const tvzd& v = vzdp[0];
  const Mat3 m = GridMatrix(sGridMat);
  PictState.CellMatrix = m;
  PictState.CellMatPictureOn = true;
  const double det = Determinant3(m);
  LabelDet->setText(QString::fromStdString(FormatText("Determinant: %8.4f", det)));
  Mat3& w = CellMatState.CellMatVectors;
  for (size_t i = 0; i < 3; ++i)
    for (size_t k = 0; k < 3; ++k) {
      // The columns of OrthoMatrix are the old cell vectors in Cartesian axes, hence the index
      // order [k][j]; row i of the result is the i-th new vector.
      w[i][k] = 0;
      for (size_t j = 0; j < 3; ++j) w[i][k] += m[i][j] * v.OrthoMatrix[k][j];
    }
  Labelas->setText(QString::fromStdString(FormatText("a=%8.4f A", VectorLength(w[0]))));
  Labelbs->setText(QString::fromStdString(FormatText("b=%8.4f A", VectorLength(w[1]))));
  Labelcs->setText(QString::fromStdString(FormatText("c=%8.4f A", VectorLength(w[2]))));
  Labelau->setText(QString::fromStdString(FormatText("alpha=%6.2f\u00b0", AngleAtOrigin(w[1], w[2]))));
  Labelbu->setText(QString::fromStdString(FormatText(" beta=%6.2f\u00b0", AngleAtOrigin(w[2], w[0]))));
  Labelcu->setText(QString::fromStdString(FormatText("gamma=%6.2f\u00b0", AngleAtOrigin(w[0], w[1]))));
  UpdateHklTransform();
  return det;
}

void TCellMatDlg::UpdateHklTransform() {
  // In list mode the table is hidden, and Det1 can call this without checking the mode.
  if (!CellMatState.CellMatHklMode) return;
  const bool uvw = RadioUvw->isChecked();
  const Mat3 m = PictState.CellMatrix;
  // Plane indices transform like the cell vectors, with M itself, whereas direction indices need
  // the inverse transpose. With the rows 1 1 0, -1 1 0, 0 0 1 the plane 1 0 0 becomes 1 -1 0, but
  // the direction 1 0 0 becomes 0.5 -0.5 0.
  const Mat3 q = uvw ? InverseTranspose3(m) : m;
  for (int r = 1; r < sghkl1->RowCount(); ++r) {
    bool any = false;
    Vec3 old{};
    for (int c = 0; c < 3; ++c) {
      double x = 0;
      if (StrToRealOk(sghkl1->Cell(c, r), x)) {
        old[static_cast<size_t>(c)] = x;
        any = true;
      }
    }
    // A row with no number in its first three columns is passed over; if at least one is given,
    // the missing indices count as 0.
    if (!any) continue;
    const Vec3 now = MatVec3(q, old);
    for (int c = 0; c < 3; ++c) sghkl1->SetCell(3 + c, r, FloatToStrTrim(5, now[static_cast<size_t>(c)]));
    // The spacing is taken from the old indices in the old cell, as a change of axes doesn't alter
    // the distance between planes. Directions have none.
    sghkl1->SetCell(6, r, uvw ? std::string() : FormatText("%6.5f", DSpacing(vzdp[0], old)));
  }
}

// Enters the hkl/uvw mode. The list is disabled as well as hidden, because LoadCellFromList and
// FormShow test isEnabled before they let a list row overwrite the matrix.
void TCellMatDlg::PripravTransCellMat() {
  for (QWidget* w : {static_cast<QWidget*>(sGridList), static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label3),
                     static_cast<QWidget*>(cbPicture)}) {
    w->hide();
    w->setEnabled(false);
  }
  cbPicture->setChecked(false);
  if (QMenu* m = ui::FindSubMenu(this, "miSpacegroup1")) {
    m->menuAction()->setVisible(false);
    m->setEnabled(false);
  }
  sghkl1->show();
  sghkl1->setEnabled(true);
  rgHklUvw->show();
  resize(600, height());
  CellMatState.CellMatHklMode = true;
  CellVectorTable.CellVectorCount = 0;
}

// Returns to the list mode by undoing what PripravTransCellMat hid or disabled. It can be called
// when the list mode is already on, as the constructor and LattVekt do.
void TCellMatDlg::ZrusTransCellMat() {
  for (QWidget* w : {static_cast<QWidget*>(sGridList), static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label3),
                     static_cast<QWidget*>(cbPicture)}) {
    w->show();
    w->setEnabled(true);
  }
  if (QMenu* m = ui::FindSubMenu(this, "miSpacegroup1")) {
    m->menuAction()->setVisible(true);
    m->setEnabled(true);
  }
  sghkl1->hide();
  sghkl1->setEnabled(false);
  rgHklUvw->hide();
  resize(500, height());
  CellMatState.CellMatHklMode = false;
}

void TCellMatDlg::CellMatPict() {
  // Det1 runs first so that the picture gets the matrix now in the grid. A nearly flat cell is
  // refused at 0.01, the same limit ApplyCellMatrix uses.
  if (std::fabs(Det1()) < 0.01) return;
  // Showing the picture window can take the focus, so it is handed back afterwards and the user
  // can go on typing or moving through the list.
  QWidget* focus = focusWidget();
  if (PictDlgInstance) {
    PictDlgInstance->show();
    PictDlgInstance->PrepocetBunky1();
  }
  if (focus) focus->setFocus();
}

void TCellMatDlg::LoadCellFromList() {
  // SortListBy disables the grid while rows move, which keeps a changing selection from loading
  // cells halfway through the sort.
  if (!sGridList->isEnabled()) return;
  const int r = sGridList->Row();
  if (r < 1 || r >= sGridList->RowCount()) return;
  std::array<int, 3>& sel = CellMatState.CellListSelection;
  // The first three columns hold vector numbers, not coordinates. A text that is no number becomes
  // 0, which the loop below treats as no vector.
  for (int k = 0; k < 3; ++k)
    if (!StrToIntOk(TrimRightSpaces(sGridList->Cell(k, r)), sel[static_cast<size_t>(k)]))
      sel[static_cast<size_t>(k)] = 0;
  Label3->setText(QString::number(r));
  const CellVectorTableType& t = CellVectorTable;
  for (int i = 0; i < 3; ++i) {
    // Vector numbers start at 1. A number out of range leaves that row of the matrix as it was. A
    // list row with 3, 2, 1 puts vector 3 into the a row, vector 2 into b and vector 1 into c.
    const int n = sel[static_cast<size_t>(i)];
    if (n < 1 || n > MaxCellVectors) continue;
    for (int j = 0; j < 3; ++j) sGridMat->SetCell(j + 1, i + 1, FormatText("%6.5f", t.CellVectorCoef[n][static_cast<size_t>(j)]));
  }
  Det1();
  if (cbPicture->isChecked()) CellMatPict();
}

// Replaces the matrix by its inverse, which describes the way back from the new cell to the old
// one: a row 2 0 0 beside unit rows turns into 0.5 0 0. The result passes through the grid as
// text, so it carries the rounding of that text.
void TCellMatDlg::MatrixInversion() {
  const Mat3 m = GridMatrix(sGridMat);
  if (Determinant3(m) == 0) {
    AddMessage("Determinant = 0");
    ShowMessages();
    return;
  }
  const Mat3 inv = InvertMatrix3(m);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      sGridMat->SetCell(j + 1, i + 1, FloatToStrTrim(5, inv[static_cast<size_t>(i)][static_cast<size_t>(j)]));
  Det1();
}

void TCellMatDlg::SearchListedCell() {
  if (!View) return;
  // The selected row only receives the result; the cell that is searched is the one now in the
  // matrix grid, including changes typed after the row was chosen.
  const int r = sGridList->Row();
  if (r < 1 || r >= sGridList->RowCount()) return;
  QMenu* menu = ui::FindSubMenu(this, "miSpacegroup1");
  if (menu) menu->setEnabled(false);
  SpaceGroupSearchResult found;
  {
    VzdSlot saved;
    // The structure and its generated atoms are saved as a pair, since the search needs both
    // rebuilt for the trial cell and the rest of the program expects them to belong together.
    CopyVzd(saved.Record(), vzdp[0]);
    auto atoms = std::make_unique<tvzdgen>(vzdgen());
    ApplyCellMatrix(*View, GridMatrix(sGridMat));
    // The generated atoms still describe the old cell after ApplyCellMatrix and have to be made
    // anew before the search reads them.
    GenerateNeighbours(vzdp[0], vzdgen());
    found = SearchSpaceGroups(*View, vzdp[0], true);
    CopyVzd(vzdp[0], saved.Record());
    vzdgen() = *atoms;
  }
  if (menu) menu->setEnabled(true);
  // The multiplicity replaces the lattice letter in column 8, and the group file name, cut to 100
  // characters, replaces the rank in column 9.
  sGridList->SetCell(8, r, FormatText("%d", found.Multiplicity));
  sGridList->SetCell(9, r, found.GroupFile.substr(0, 100));
  activateWindow();
}

void TCellMatDlg::SortListBy(int column) {
  const std::string heading = sGridList->Cell(column, 0);
  Label1->setText(QString::fromStdString(FormatText("Sorting: %s", heading)));
  // Disabled during the sort so that LoadCellFromList ignores row changes; it is enabled again
  // below, and the matrix keeps its values.
  sGridList->setEnabled(false);
  ProcessMessages();
  // These starting values form an impossible range, which stays so when nothing is selected and
  // then leads to a sort of the whole list.
  int first = sGridList->RowCount(), last = -1;
  if (QItemSelectionModel* s = sGridList->selectionModel())
    for (const QModelIndex& i : s->selectedRows()) {
      first = std::min(first, i.row());
      last = std::max(last, i.row());
    }
  // Only a selection over more than one row limits the sort. Selecting rows 3 and 7 sorts 3 to 7
  // including those between, while a single selected row means all data rows.
  if (!(ui::GridRowRange(sGridList, first, last) && last > first)) first = 1, last = sGridList->RowCount() - 1;
  ui::GridSort(sGridList, column, first, last, true);
  sGridList->setEnabled(true);
  Label1->setText(QString::fromStdString(FormatText("Sorted: %s", heading)));
}

// ---------------------------------------------------------------- slab search

void TCellMatDlg::LattVekt(int axis) {
  if (!View || axis < 0 || axis > 2) return;
  const tvzd& v = vzdp[0];
  View->BeginOutput();
  // Publishes the matrix and its Cartesian vectors, from which vector 1, the direction to be kept,
  // is taken just below.
  Det1();
  CellVectorTableType& t = CellVectorTable;
  std::vector<double> coefLength(MaxCellVectors + 1), cartLength(MaxCellVectors + 1), angle(MaxCellVectors + 1);
  const size_t ax = static_cast<size_t>(axis);
  t.CellVectorCoef[1] = PictState.CellMatrix[ax];
  t.CellVectorCart[1] = CellMatState.CellMatVectors[ax];
  t.CellVectorCount = 1;
  coefLength[1] = VectorLength(t.CellVectorCoef[1]);
  cartLength[1] = VectorLength(t.CellVectorCart[1]);
  angle[1] = 0;
  // Tries the 342 non-zero combinations of the old vectors with coefficients from -3 to 3 and
  // keeps those perpendicular to vector 1 within 0.01 degrees.
  for (int i = -3; i <= 3; ++i)
    for (int j = -3; j <= 3; ++j)
      for (int k = -3; k <= 3; ++k) {
        if (i == 0 && j == 0 && k == 0) continue;
        const Vec3 coef{double(i), double(j), double(k)};
        Vec3 cart{};
        for (size_t q = 0; q < 3; ++q) cart[q] = i * v.OrthoMatrix[q][0] + j * v.OrthoMatrix[q][1] + k * v.OrthoMatrix[q][2];
        const double a = AngleAtOrigin(t.CellVectorCart[1], cart);
        if (std::fabs(a - 90) > 0.01) continue;
        // Finds the last non-zero coefficient, so the division by it below is defined. One exists
        // because the zero vector was skipped.
        int m = 2;
        while (m >= 0 && coef[static_cast<size_t>(m)] == 0) --m;
        bool collinear = false;
        // Keeps one vector for each line through the origin, the shortest. If -2 -2 0 is stored
        // and -1 -1 0 comes, the factor is 2 and the shorter one replaces it; 1 1 0 then gives -1,
        // is no shorter and is dropped. Vector 1 is left out of the test, since a perpendicular
        // vector cannot lie along it.
        for (int e = 2; e <= t.CellVectorCount && !collinear; ++e) {
          const Vec3& old = t.CellVectorCoef[e];
          const double f = old[static_cast<size_t>(m)] / coef[static_cast<size_t>(m)];
          bool same = true;
          for (size_t q = 0; q < 3; ++q) same = same && std::fabs(old[q] - f * coef[q]) <= 1e-9;
          if (!same) continue;
          collinear = true;
          if (coefLength[e] > VectorLength(coef)) {
            t.CellVectorCoef[e] = coef;
            t.CellVectorCart[e] = cart;
            coefLength[e] = VectorLength(coef);
            cartLength[e] = VectorLength(cart);
            angle[e] = a;
          }
        }
        if (collinear) continue;
        const int n = std::min(t.CellVectorCount + 1, MaxCellVectors);
        t.CellVectorCount = n;
        t.CellVectorCoef[n] = coef;
        t.CellVectorCart[n] = cart;
        coefLength[n] = VectorLength(coef);
        cartLength[n] = VectorLength(cart);
        angle[n] = a;
      }
  for (int n = 1; n <= t.CellVectorCount; ++n) {
    std::string line = FormatText("[%2d]", n);
    for (size_t q = 0; q < 3; ++q) line += FormatText(" %3.0f", t.CellVectorCoef[n][q]);
    View->AddOutputLine(line);
  }
  std::vector<std::vector<std::string>> rows;
  for (int j = 2; j <= t.CellVectorCount; ++j)
    for (int k = j + 1; k <= t.CellVectorCount; ++k) {
      // Vector 1 stays in the place of the chosen axis and the pair j, k fills the other two.
      // Along c, the pair 2, 3 gives the cell 3, 2, 1.
      const std::array<int, 3> cell = axis == 0 ? std::array<int, 3>{1, k, j}
                                      : axis == 1 ? std::array<int, 3>{j, 1, k}
                                                  : std::array<int, 3>{k, j, 1};
      const Vec3 &c1 = t.CellVectorCart[cell[0]], &c2 = t.CellVectorCart[cell[1]], &c3 = t.CellVectorCart[cell[2]];
      const Vec3 &k1 = t.CellVectorCoef[cell[0]], &k2 = t.CellVectorCoef[cell[1]], &k3 = t.CellVectorCoef[cell[2]];
      // The triple product of the Cartesian vectors gives the volume, and that of the coefficients
      // the volume relative to the old cell. Neither vanishes for a proper vector 1, as the other
      // two are perpendicular to it and not parallel to each other.
      const double volume = DotProduct3(c1, CrossProduct3(c2, c3));
      const double det = DotProduct3(k1, CrossProduct3(k2, k3));
      const double al = AngleAtOrigin(c2, c3), be = AngleAtOrigin(c3, c1), ga = AngleAtOrigin(c1, c2);
      char latticeAxis = ' ';
      const char letter = LatticeFromCell(latticeAxis, VectorLength(c1), VectorLength(c2), VectorLength(c3), al, be, ga);
      // Ranks the lattice from 0 for C to 6 for letters not listed. Ranks from 4 up are dropped
      // below, so cells lettered M never reach the list, however close their angles are to 90.
      int code = 6;
      switch (letter) {
        case 'C': code = 0; break;
        case 'T': code = 1; break;
        case 'H':
        case 'R': code = 2; break;
        case 'O': code = 3; break;
        case 'M': code = std::fabs(al - 90) <= 10 && std::fabs(be - 90) <= 10 && std::fabs(ga - 90) <= 10 ? 4 : 5; break;
        default: code = 6;
      }
      if (code >= 4) continue;
      rows.push_back({FormatText("%2d", cell[0]), FormatText("%2d", cell[1]), FormatText("%2d", cell[2]),
                      FormatText("%6.3f", det), FormatText("%8.2f", std::fabs(volume)), FormatText("%6.2f", al),
                      FormatText("%6.2f", be), FormatText("%6.2f", ga), std::string(1, letter),
                      FormatText("%2d", code)});
    }
  if (rows.empty()) {
    AddMessage("No orthogonal or hexagonal cell found");
    ShowMessages();
    return;
  }
  // The list must be visible and enabled before the first row is loaded. This comes after the
  // empty check, so a search without a result leaves the mode alone.
  ZrusTransCellMat();
  sGridList->SetRowCount(static_cast<int>(rows.size()) + 1);
  for (size_t r = 0; r < rows.size(); ++r) sGridList->SetRowTexts(static_cast<int>(r) + 1, rows[r]);
  // Sorts by the rank in column 9, with the volume in column 4 as the second key.
  ui::GridSort2(sGridList, 9, 4, -1, -1);
  Label1->setText(QString::fromStdString(FormatText("%d cells; %d vectors", static_cast<int>(rows.size()), t.CellVectorCount)));
  sGridList->SetRow(1);
  // Called directly because row 1 may already be the current row, and then setting it need not
  // report a selection.
  LoadCellFromList();
  ShowMessages();
}

// ---------------------------------------------------------------- files

bool TCellMatDlg::SaveMat33(const std::string& fileName) {
  // Writes the title and three lines of three numbers with six decimals. Cells that hold no number
  // are written as 0.
  std::string text = Edit1->text().toStdString() + "\r\n";
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) text += FormatText("%9.6f  ", CellNumber(sGridMat, j, i));
    text += "\r\n";
  }
  return SaveWholeFile(fileName, text);
}

bool TCellMatDlg::LoadMat33(const std::string& fileName) {
  TextFile f;
  if (OpenTextFile(f, fileName) != 0) return false;
  Edit1->setText(QString::fromStdString(f.ReadLine()));
  for (int i = 1; i <= 3; ++i) {
    // A file that ends early supplies blank lines for the missing rows. Runs of blanks are
    // compacted first because CutHead splits at a single one.
    const std::string line = f.Eof() ? std::string() : f.ReadLine();
    std::string rest = CompactSpaces(line), word;
    for (int j = 1; j <= 3; ++j) {
      CutHead(rest, word, ' ');
      sGridMat->SetCell(j, i, word);
    }
  }
  Det1();
  return true;
}

bool TCellMatDlg::SaveMat33Hkl(const std::string& fileName) {
  std::string text = Edit1->text().toStdString() + "\r\n";
  for (int r = 1; r < sghkl1->RowCount(); ++r) {
    // Old and new indices are both written, in columns of equal width; the spacing in column 6 is
    // not.
    for (int c = 0; c < 6; ++c) text += "  " + PadLeft(sghkl1->Cell(c, r), 8);
    text += "\r\n";
  }
  return SaveWholeFile(fileName, text);
}

bool TCellMatDlg::LoadMat33Hkl(const std::string& fileName) {
  TextFile f;
  if (OpenTextFile(f, fileName) != 0) return false;
  f.ReadLine();  // the title
  for (int r = 1; r < sghkl1->RowCount(); ++r) {
    if (f.Eof()) break;
    const std::string line = f.ReadLine();
    std::string rest = CompactSpaces(line), word;
    // The first blank line ends the table, and grid rows after it keep what they held.
    if (rest.empty()) break;
    // Only the old indices are read; the transformed ones are calculated again with the current
    // matrix by UpdateHklTransform.
    for (int c = 0; c < 3; ++c) {
      CutHead(rest, word, ' ');
      sghkl1->SetCell(c, r, word);
    }
  }
  UpdateHklTransform();
  return true;
}

void TCellMatDlg::FileCommand(bool save, bool hkl, bool morvelanFolder) {
  FileDialogRequest request;
  request.defaultExt = hkl ? "mat33hkl" : "mat33";
  request.filter = hkl ? kHklFilter : kMatFilter;
  std::error_code ec;
  if (!save && !hkl) {
    if (morvelanFolder) {
      request.initialDir = JoinPath(SuitePaths.SuiteRoot, "Mat33");
    } else {
      // Opening a matrix starts in the folder used last, or in the working directory the first
      // time. The error-code form of current_path gives an empty path on failure and doesn't
      // throw.
      if (CellMatState.MatrixFolder.empty()) CellMatState.MatrixFolder = std::filesystem::current_path(ec).string();
      request.initialDir = CellMatState.MatrixFolder;
    }
  }
  if (save) {
    request.title = hkl ? "" : "Save Matrix";
    request.overwritePrompt = true;
  }
  FileDialogResult result;
  const bool chosen = save ? GetPrompter().SaveFileDialog(request, result) : GetPrompter().OpenFileDialog(request, result);
  if (!chosen || result.files.empty()) return;
  const std::string name = result.files.front();
  if (save) hkl ? SaveMat33Hkl(name) : SaveMat33(name);
  else hkl ? LoadMat33Hkl(name) : LoadMat33(name);
  // Only an ordinary "Open Matrix" moves the remembered folder; saving, hkl files and the Mat33
  // folder of the suite leave it alone.
  if (!save && !hkl && !morvelanFolder) CellMatState.MatrixFolder = std::filesystem::path(name).parent_path().string();
  ShowMessages();
}

// ---------------------------------------------------------------- show and close

void TCellMatDlg::FormShow() {
  // The main commands stay disabled while the dialog is open; FormClose is the counterpart that
  // enables them again.
  if (View) View->EnableMainCommands(false);
  const std::string file = vzdp[0].FileName.str();
  SetCaption(FormatText("%s - Cell Transformation Matrix", FileNameOnly(file) + ExtractFileExt(file)));
  Edit1->clear();
  Label1->setText(QString::fromStdString(FormatText("of %d cells (%d); %d vectors", sGridList->RowCount() - 1,
                                                    CellVectorTable.CellListTotal, CellVectorTable.CellVectorCount)));
  if (sGridList->isEnabled() && !CellMatState.CellMatHklMode) {
    sGridList->setFocus();
    // Only lists with a total below 1000 are sorted by rank on opening; longer ones keep the order
    // in which they were filled.
    if (CellVectorTable.CellListTotal < 1000) ui::GridSort(sGridList, 9, 1, sGridList->RowCount() - 1, true);
    sGridList->SetRow(1);
    LoadCellFromList();
  }
  // Needed in hkl mode, where no list row has been loaded and labels and table would otherwise
  // stay out of date.
  Det1();
}

void TCellMatDlg::FormClose() {
  if (PictDlgInstance) PictDlgInstance->SkovMainForm(false);
  PictState.CellMatPictureOn = false;
  // Leaves the hkl mode on closing, so the next opening starts with the list unless
  // PripravTransCellMat is called again.
  if (CellMatState.CellMatHklMode) ZrusTransCellMat();
  if (View) View->EnableMainCommands(true);
}

void TCellMatDlg::OKClick() {
  // The picture is taken off the main form before slot 0 changes, since its matrix refers to the
  // old cell.
  if (PictDlgInstance) PictDlgInstance->SkovMainForm(false);
  PictState.CellMatPictureOn = false;
  if (View) {
    // With a determinant below 0.01 in size nothing is applied, but the dialog closes all the
    // same. Closing runs FormClose, which enables the main commands.
    ApplyCellMatrix(*View, GridMatrix(sGridMat));
    View->StructureChanged();
  }
  close();
}

}  // namespace morvelan::selvane
