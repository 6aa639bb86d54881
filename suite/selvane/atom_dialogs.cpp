// The atom editor, supercell and empty-cell dialogs.
#include "suite/selvane/atom_dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <cmath>

#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/form_helpers.h"
#include "suite/selvane/selvane_view.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/space_group_files.h"
#include "suite/structure/structure_chemistry.h"
#include "suite/structure/structure_transform.h"
#include "suite/structure/vzd_record.h"

namespace morvelan::selvane {

namespace {


// Builds three Qt dialogs that change the current structure vzdp[0]: a grid for editing atoms, a
// supercell form, and a form that adds empty space to the cell. The buttons are bound to modal
// results; the change itself is a separate method, PrectiEditGridVzd for the grid and OKClick for
// the other two. FormShow has to fill the grid from the record before it is read back. Both
// OKClick methods change the record, call StructureChanged on the view and then reset spin edits.
void OkCancelRow(ui::TForm* form, QPushButton*& ok, QPushButton*& cancel) {
  ok = NewButton(form, "OKBtn", "OK");
  cancel = NewButton(form, "CancelBtn", "Cancel");
  auto* row = new QHBoxLayout();
  row->addWidget(ok);
  row->addWidget(cancel);
  row->addStretch(1);
  form->Layout()->addLayout(row);
  form->BindModalButton(cancel, mrCancel);
}

}  // namespace

// ------------------------------------------------------------ atom editor

std::vector<std::string> EditAtomRowTexts(const tvzd& v, int i) {
  // The column order is shared with ReadEditAtomRows, which picks the cells by number. Rmt is kept
  // in Angstrom and shown in bohr, blank when it is not positive. These texts are also what is
  // read back: a coordinate of 1/3 appears, and returns, as 0.333333.
  return {std::to_string(i),
          v.Label[i].str(),
          FormatText("%8.6f", v.Xyz[i][0]),
          FormatText("%8.6f", v.Xyz[i][1]),
          FormatText("%8.6f", v.Xyz[i][2]),
          FormatText("%6.4f", v.Occupancy[i]),
          FormatText("%6.3f", v.Charge[i]),
          v.Rmt[i] > 0 ? FormatText("%6.3f", v.Rmt[i] / BohrAngstrom) : std::string()};
}

// Row r belongs to atom r, and row 0 with the headings is skipped. The number of atoms does not
// change here: surplus rows and rows with fewer than eight cells are ignored. A number is stored
// when its text parses; otherwise the atom keeps its old value.
void ReadEditAtomRows(tvzd& v, const std::vector<std::vector<std::string>>& rows) {
  for (int r = 1; r <= v.AtomCount && r < static_cast<int>(rows.size()); ++r) {
    const std::vector<std::string>& c = rows[static_cast<size_t>(r)];
    if (c.size() < 8) continue;
    std::string label = c[1];
    // A label that names another element resets NuclearCharge, so that the old element's number
    // does not stay with it: when Fe1 becomes Co1, Co differs from the stored Fe. ElementSymbol is
    // compared here but not updated.
    if (ElementFromLabel(label) != TrimRightSpaces(v.ElementSymbol[r].str())) v.NuclearCharge[r] = 0;
    // Labels are cut to four characters: Fe12a is stored as Fe12.
    v.Label[r] = c[1].substr(0, std::min<size_t>(c[1].size(), 4));
    double x = 0;
    for (size_t k = 0; k < 3; ++k)
      if (StrToRealOk(c[2 + k], x)) v.Xyz[r][k] = x;
    if (StrToRealOk(c[5], x)) v.Occupancy[r] = x;
    if (StrToRealOk(c[6], x)) v.Charge[r] = x;
    if (StrToRealOk(c[7], x)) v.Rmt[r] = x * BohrAngstrom;
  }
}

TEditAtomDlg::TEditAtomDlg(QWidget* parent) : ui::TForm(parent, "EditAtomDlg") {
  SetCaption("Edit atoms");
  EditGridVzd = new ui::TStringGrid(this, "EditGridVzd");
  EditGridVzd->SetColCount(8);
  EditGridVzd->SetRowCount(2);
  EditGridVzd->SetFixedRows(1);
  EditGridVzd->SetFixedCols(1);
  EditGridVzd->SetEditable(true);
  // A row dragged elsewhere is stored into the atom of its new row number.
  EditGridVzd->SetRowMoving(true);
  const char* headings[8] = {"Pos", "Atom", "x", "y", "z", "occupancy", "charge", "RMT(a.u.)"};
  const int widths[8] = {20, 30, 58, 58, 58, 42, 36, 42};
  for (int c = 0; c < 8; ++c) {
    EditGridVzd->SetCell(c, 0, headings[c]);
    EditGridVzd->SetColWidth(c, widths[c]);
  }
  Layout()->addWidget(EditGridVzd, 1);
  OkCancelRow(this, OKBtn, CancelBtn);
  BindModalButton(OKBtn, mrOk);  // the caller reads the grid back on OK
}

void TEditAtomDlg::FormShow(int currentRow, int atomGridHeight) {
  const tvzd& v = vzdp[0];
  EditGridVzd->SetRowCount(std::max(2, v.AtomCount + 1));
  // Needed when the structure has no atoms: one row stays below the headings, the loop writes
  // nothing, and the texts of an earlier structure would remain in it.
  ui::GridClearRow(EditGridVzd, 1);
  for (int i = 1; i <= v.AtomCount; ++i) EditGridVzd->SetRowTexts(i, EditAtomRowTexts(v, i));
  SetCaption(FormatText("Edit atoms - %s", FileNameOnly(v.FileName.str()) + ExtractFileExt(v.FileName.str())));
  if (atomGridHeight > 0) resize(width(), atomGridHeight + OKBtn->sizeHint().height() + 24);
  // Grid rows and atoms have the same numbers, so the caller's row can be selected directly; a
  // number outside the grid's data rows is ignored.
  if (currentRow >= 1 && currentRow < EditGridVzd->RowCount()) EditGridVzd->SetRow(currentRow);
}

void TEditAtomDlg::PrectiEditGridVzd() {
  std::vector<std::vector<std::string>> rows;
  // The heading row is copied too, which keeps the index equal to the atom number.
  for (int r = 0; r < EditGridVzd->RowCount(); ++r) rows.push_back(EditGridVzd->RowTexts(r));
  ReadEditAtomRows(vzdp[0], rows);
}

// ------------------------------------------------------------ supercell

TSuperCellDlg::TSuperCellDlg(QWidget* parent) : ui::TForm(parent, "SuperCellDlg") {
  SetCaption("Super Cell");
  auto* box = new QGroupBox(" Add cells ", this);
  box->setObjectName("GroupBox1");
  auto* grid = new QGridLayout(box);
  // The values are used as factors, so 1 leaves an axis as it is and 2 doubles it.
  SpinEdit1 = NewSpinEdit(box, "SpinEdit1", 1, 99, 1);
  SpinEdit2 = NewSpinEdit(box, "SpinEdit2", 1, 99, 1);
  SpinEdit3 = NewSpinEdit(box, "SpinEdit3", 1, 99, 1);
  const char* labels[3] = {"a:", "b:", "c:"};
  ui::TSpinEdit* spins[3] = {SpinEdit1, SpinEdit2, SpinEdit3};
  for (int k = 0; k < 3; ++k) {
    grid->addWidget(new QLabel(labels[k], box), k, 0);
    grid->addWidget(spins[k], k, 1);
  }
  CheckBox2 = new QCheckBox("Sort Atoms", this);
  CheckBox2->setObjectName("CheckBox2");
  CheckBox2->setChecked(true);
  CheckBox1 = new QCheckBox("Expand Lattice", this);  // always expanded
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setChecked(true);
  CheckBox1->hide();
  Layout()->addWidget(box);
  Layout()->addWidget(CheckBox2);
  OkCancelRow(this, OKBtn, CancelBtn);
  BindModalButton(OKBtn, mrOk);
}

void TSuperCellDlg::OKClick(TSelvaneView& view) {
  const std::array<int, 3> factors = {ui::SpinEditValue(SpinEdit1, 1), ui::SpinEditValue(SpinEdit2, 1),
                                      ui::SpinEditValue(SpinEdit3, 1)};
  {
    // The supercell is built in a scratch record because vzdp[0] is its source, and is then copied
    // back. The block ends the life of work before StructureChanged runs. CheckBox1 is not read;
    // the sort option is taken from CheckBox2.
    VzdSlot work;
    MakeSupercell(factors, vzdp[0], vzdgen(), work.Record(), true, CheckBox2->isChecked());
    CopyVzd(vzdp[0], work.Record());
  }
  view.StructureChanged();
  // Back to 1, so that using the dialog again does not enlarge the cell by the old factors.
  for (ui::TSpinEdit* s : {SpinEdit1, SpinEdit2, SpinEdit3}) s->SetValue(1);
}

// ------------------------------------------------------------ empty cells

void AddEmptyCells(tvzd& v, const Vec3& p, const Vec3& m) {
  // With symmetry operations, a longer axis would move the atoms relative to the symmetry
  // elements, so such a structure is left unchanged.
  if (!IsP1Symmetry(v)) return;
  Vec3 f{};
  for (size_t i = 0; i < 3; ++i) f[i] = p[i] + m[i] + 1;
  // A sum of amounts below zero would shorten an axis; the record then stays untouched on all
  // three.
  if (f[0] < 1 || f[1] < 1 || f[2] < 1) return;
  if (f[0] == 1 && f[1] == 1 && f[2] == 1) return;
  // Shifts the atoms by the space on the minus side and rescales them, which keeps their distances
  // in Angstrom. With p = 1, m = 0.5 and an axis of 4, f is 2.5 and x = 0.25 becomes 0.75 / 2.5 =
  // 0.3 of the new axis 10. That is 3 Angstrom: the former 1 plus a shift of 2.
  for (int a = 1; a <= v.AtomCount; ++a)
    for (size_t i = 0; i < 3; ++i) v.Xyz[a][i] = (v.Xyz[a][i] + m[i]) / f[i];
  for (size_t i = 0; i < 3; ++i) v.CellLen[i] *= f[i];
}

TAddCellDlg::TAddCellDlg(QWidget* parent) : ui::TForm(parent, "AddCellDlg") {
  SetCaption("Add Empty Cells");
  RadioButton1 = new QRadioButton("Number of unit cells ", this);
  RadioButton1->setObjectName("RadioButton1");
  RadioButton2 = new QRadioButton(QString::fromUtf8("Absolute (Å)"), this);
  RadioButton2->setObjectName("RadioButton2");
  GroupBox1 = new QGroupBox("(+)direction  (-)direction Cell fraction", this);
  GroupBox1->setObjectName("GroupBox1");
  GroupBox2 = new QGroupBox("(+)direction  (-)direction", this);
  GroupBox2->setObjectName("GroupBox2");
  auto* g1 = new QGridLayout(GroupBox1);
  auto* g2 = new QGridLayout(GroupBox2);
  // Pointers to the member pointers, so that one loop can create the widgets and store them in the
  // members. The rows of names follow the order plus, minus, fraction, plus edit, minus edit.
  ui::TSpinEdit** plus[3] = {&SpinEdit1, &SpinEdit2, &SpinEdit3};
  ui::TSpinEdit** minus[3] = {&SpinEdit4, &SpinEdit5, &SpinEdit6};
  ui::TSpinEdit** fraction[3] = {&SpinEdit7, &SpinEdit8, &SpinEdit9};
  QLineEdit** plusEdits[3] = {&Editap, &Editbp, &Editcp};
  QLineEdit** minusEdits[3] = {&Editam, &Editbm, &Editcm};
  const char* letters[3] = {"a:", "b:", "c:"};
  const char* names[3][5] = {{"SpinEdit1", "SpinEdit4", "SpinEdit7", "Editap", "Editam"},
                             {"SpinEdit2", "SpinEdit5", "SpinEdit8", "Editbp", "Editbm"},
                             {"SpinEdit3", "SpinEdit6", "SpinEdit9", "Editcp", "Editcm"}};
  for (int k = 0; k < 3; ++k) {
    *plus[k] = NewSpinEdit(GroupBox1, names[k][0], 0, 99, 0);
    *minus[k] = NewSpinEdit(GroupBox1, names[k][1], 0, 99, 0);
    *fraction[k] = NewSpinEdit(GroupBox1, names[k][2], 1, 99, 1);
    g1->addWidget(new QLabel(letters[k], GroupBox1), k, 0);
    g1->addWidget(*plus[k], k, 1);
    g1->addWidget(*minus[k], k, 2);
    g1->addWidget(*fraction[k], k, 3);
    *plusEdits[k] = new QLineEdit("0", GroupBox2);
    (*plusEdits[k])->setObjectName(names[k][3]);
    *minusEdits[k] = new QLineEdit("0", GroupBox2);
    (*minusEdits[k])->setObjectName(names[k][4]);
    g2->addWidget(new QLabel(letters[k], GroupBox2), k, 0);
    g2->addWidget(*plusEdits[k], k, 1);
    g2->addWidget(new QLabel(QString::fromUtf8("Å"), GroupBox2), k, 2);
    g2->addWidget(*minusEdits[k], k, 3);
  }
  Layout()->addWidget(RadioButton1);
  Layout()->addWidget(GroupBox1);
  Layout()->addWidget(RadioButton2);
  Layout()->addWidget(GroupBox2);
  OkCancelRow(this, OKBtn, CancelBtn);
  BindModalButton(OKBtn, mrOk);
  auto mode = [this] {
    GroupBox1->setEnabled(RadioButton1->isChecked());
    GroupBox2->setEnabled(RadioButton2->isChecked());
  };
  connect(RadioButton1, &QRadioButton::toggled, this, mode);
  connect(RadioButton2, &QRadioButton::toggled, this, mode);
  RadioButton1->setChecked(true);
  // Sets the starting state without relying on the toggled signal.
  mode();
}

// Gives the space to add in fractions of a cell. Lengths are divided by the diagonal element of
// OrthoMatrix: 2 Angstrom on an element of 4 is 0.5. The sign of a length is dropped, and a text
// that does not parse or a zero element gives 0. In cell mode one divisor serves both directions:
// 1 cell with fraction 2 is half a cell.
void TAddCellDlg::Amounts(const tvzd& v, Vec3& p, Vec3& m) const {
  ui::TSpinEdit* const plus[3] = {SpinEdit1, SpinEdit2, SpinEdit3};
  ui::TSpinEdit* const minus[3] = {SpinEdit4, SpinEdit5, SpinEdit6};
  ui::TSpinEdit* const fraction[3] = {SpinEdit7, SpinEdit8, SpinEdit9};
  QLineEdit* const plusEdits[3] = {Editap, Editbp, Editcp};
  QLineEdit* const minusEdits[3] = {Editam, Editbm, Editcm};
  for (size_t i = 0; i < 3; ++i) {
    double n = 1;
    if (RadioButton2->isChecked()) {
      double a = 0, b = 0;
      if (!StrToRealOk(plusEdits[i]->text().toStdString(), a)) a = 0;
      if (!StrToRealOk(minusEdits[i]->text().toStdString(), b)) b = 0;
      const double o = v.OrthoMatrix[i][i];
      p[i] = o != 0 ? std::fabs(a) / o : 0;
      m[i] = o != 0 ? std::fabs(b) / o : 0;
    } else {
      p[i] = ui::SpinEditValue(plus[i], 0);
      m[i] = ui::SpinEditValue(minus[i], 0);
      // The lower limit of 1 keeps the divisions below from dividing by zero.
      n = std::max(1, ui::SpinEditValue(fraction[i], 0));
    }
    p[i] /= n;
    m[i] /= n;
  }
}

void TAddCellDlg::OKClick(TSelvaneView& view) {
  Vec3 p{}, m{};
  Amounts(vzdp[0], p, m);
  AddEmptyCells(vzdp[0], p, m);
  // Runs even when AddEmptyCells returned early. The reset below covers the six cell counts; the
  // fractions and the Angstrom edits keep their values.
  view.StructureChanged();
  for (ui::TSpinEdit* s : {SpinEdit1, SpinEdit2, SpinEdit3, SpinEdit4, SpinEdit5, SpinEdit6}) s->SetValue(0);
}

}  // namespace morvelan::selvane
