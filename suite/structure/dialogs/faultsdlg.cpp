// The stacking-fault dialog and its keyword text.
#include "suite/structure/dialogs/faultsdlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/pcr_records.h"
#include "suite/structure/vze_file.h"
#include "suite/ui/qt_text.h"

namespace ui {

using namespace morvelan;

// Builds the keyword text of a stacking-fault input in Memo1 from the structure in vzdp[0], its
// generated symmetry copies and the instrument values in PcrState. The list picks an atom, and the
// two spin boxes cut the cell along z into n slices and choose one or all of them. CellClick
// clears the memo and its counters and so has to come before LayerClick and AtomClick, which
// append. P1fltsClick writes a whole input in one step. The memo stays editable, and BtnCopyClick
// and Uloz take its text as it then stands.
int FaultRadiation(int job) { return job >= 0 ? job % 2 : 1; }

namespace {

// Layer m (1..n) of a fractional z: (m - 1)/n <= z < m/n.
bool InLayer(double z, int m, int n) { return (m - 1.0) / n <= z && z < static_cast<double>(m) / n; }

}  // namespace

TFaultsDlg::TFaultsDlg(QWidget* parent) : TForm(parent, "FaultsDlg") {
  SetCaption("Faults");
  resize(540, 600);
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setFont(fixed);
  auto button = [this](const char* name, const char* caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    return b;
  };
  Button3 = button("Button3", "Cell");
  Button2 = button("Button2", "Layer");
  Button1 = button("Button1", "Atom");
  Button4 = button("Button4", "P1flts");
  SpinEdit1 = new TSpinEdit(this, "SpinEdit1");
  SpinEdit1->SetMinValue(0);
  SpinEdit1->SetMaxValue(10);
  SpinEdit1->SetValue(0);
  SpinEdit2 = new TSpinEdit(this, "SpinEdit2");
  SpinEdit2->SetMinValue(2);
  SpinEdit2->SetMaxValue(10);
  SpinEdit2->SetValue(2);
  cbShiftZ = new QCheckBox("z-shift", this);
  cbShiftZ->setObjectName("cbShiftZ");
  Memo1 = new TMemo(this, "Memo1");
  Memo1->setFont(fixed);
  Memo1->SetWordWrap(false);
  BtnCopy = button("BtnCopy", "Copy");
  BtnCopy->setDefault(true);
  btnSave = button("btnSave", "Save");
  btnClear = button("btnClear", "Clear");
  CancelBtn = button("CancelBtn", "Cancel");
  Label2 = new QLabel(this);
  Label2->setObjectName("Label2");

  auto* top = new QGridLayout();
  top->addWidget(ListBox1, 0, 0, 5, 1);
  top->addWidget(Button3, 0, 1);
  top->addWidget(Button2, 1, 1);
  top->addWidget(Button1, 2, 1);
  top->addWidget(Button4, 3, 1);
  auto* spins = new QHBoxLayout();
  spins->addWidget(SpinEdit1);
  spins->addWidget(SpinEdit2);
  spins->addWidget(cbShiftZ);
  top->addLayout(spins, 4, 1);
  auto* bottom = new QHBoxLayout();
  for (QWidget* w : {static_cast<QWidget*>(BtnCopy), static_cast<QWidget*>(btnSave), static_cast<QWidget*>(btnClear),
                     static_cast<QWidget*>(CancelBtn), static_cast<QWidget*>(Label2)})
    bottom->addWidget(w);
  Layout()->addLayout(top);
  Layout()->addWidget(Memo1, 1);
  Layout()->addLayout(bottom);

  // FormCreate: the first atom selected, the layer spin up to the layer count, z-shift on.
  SpinEdit1->SetMaxValue(SpinEdit2->Value());
  cbShiftZ->setChecked(true);
  connect(Button3, &QPushButton::clicked, this, [this] { CellClick(); });
  connect(Button2, &QPushButton::clicked, this, [this] { LayerClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { AtomClick(); });
  connect(Button4, &QPushButton::clicked, this, [this] { P1fltsClick(); });
  connect(BtnCopy, &QPushButton::clicked, this, [this] { BtnCopyClick(); });
  // The dialog stays open after Save: a failed write is said at once, not
  // at the program's next command that shows messages.
  connect(btnSave, &QPushButton::clicked, this, [this] {
    if (!Uloz()) ShowMessages();
  });
  connect(btnClear, &QPushButton::clicked, this, [this] { ClearFaults(); });
  BindModalButton(CancelBtn, mrCancel);
  // Every change of the layer count, also by the arrows, bounds the layer number at once.
  connect(SpinEdit2->Edit(), &QLineEdit::textChanged, this, [this] { SpinEdit2Change(); });
  // The painted_ flag makes the clearing happen once per dialog object; text built earlier is
  // still there when the same dialog is shown again.
  OnFirstPaint = [this] {
    if (!painted_) NastavDlg();
    painted_ = true;
  };
}

// The row chosen in this list is later used as an atom index into vzdp[0], so v must have the same
// atoms in the same order as that structure.
bool TFaultsDlg::Proved(const tvzd& v, const std::string& fileName) {
  FaultsFileName = fileName;
  ListAtoms(v);
  CenterOnScreen();
  return ShowModal() == mrOk;
}

void TFaultsDlg::ListAtoms(const tvzd& v) {
  ListBox1->clear();
  // Atoms are numbered from 1 and list rows from 0, so atom i stands in row i - 1; PrectiDlg adds
  // the 1 back.
  for (int i = 1; i <= v.AtomCount; ++i)
    ListBox1->addItem(Q(FormatText("%4s %8.5f %8.5f %8.5f %8.4f %4d", v.Label[i].str(), v.Xyz[i][0], v.Xyz[i][1],
                                   v.Xyz[i][2], v.Occupancy[i], v.Multiplicity[i])));
  if (ListBox1->count() > 0) ListBox1->setCurrentRow(0);
}

// The counters number the atoms and layers in the memo, so they go back to zero together with its
// text.
void TFaultsDlg::ClearFaults() {
  Memo1->Lines.Clear();
  FaultAtomCount = 0;
  FaultLayerCount = 0;
}

// Without a selection currentRow is -1 and the result 0, which LayerClick and WriteFaultAtoms turn
// away as an atom number.
int TFaultsDlg::PrectiDlg() const { return ListBox1->currentRow() + 1; }

void TFaultsDlg::BtnCopyClick() {
  // The selection just shows the user what was taken; the clipboard text itself comes from the
  // memo's lines.
  Memo1->selectAll();
  QApplication::clipboard()->setText(Q(Memo1->Lines.Text()));
}

bool TFaultsDlg::Uloz() {
  FileDialogRequest request;
  request.fileName = FaultsFileName;
  request.defaultExt = "flts1";
  request.filter = FormatText("Faults-1 files|*.%s|Faults files|*.%s|All files|*.*|", "flts1", "flts");
  request.overwritePrompt = true;
  FileDialogResult result;
  // A cancelled chooser leaves FaultsFileName as it was. Once a file is chosen its name is kept,
  // even if the write then fails, and is offered at the next save.
  if (!GetPrompter().SaveFileDialog(request, result) || result.files.empty()) return false;
  FaultsFileName = result.files.front();
  std::string text;
  for (const std::string& line : Memo1->Lines.All()) text += line + StructureFileEol;
  return SaveWholeFile(FaultsFileName, text);
}

// Runs on each change of the text, so also on half-typed numbers. On the way to 10 the box may
// read 1; returning below 2 keeps that from cutting the layer number down.
void TFaultsDlg::SpinEdit2Change() {
  const int n = SpinEditValue(SpinEdit2, 2);
  if (n < 2) return;
  SpinEdit1->SetMaxValue(n);
  // Lowering the count from 8 to 4 while layer 6 is chosen moves the choice to layer 4.
  if (SpinEditValue(SpinEdit1, 1) > n) SpinEdit1->SetValue(n);
}

void TFaultsDlg::Add(const std::string& line) { Memo1->Lines.Add(line); }

// Starts a new text with the instrument and cell blocks. Wavelengths, zero and U, V, W come from
// the control-file state in PcrState, title, space group and cell from the structure, so both have
// to be filled beforehand.
void TFaultsDlg::CellClick() {
  ClearFaults();
  const tvzd& v = vzdp[0];
  const tpcrhead& h = PcrState.PcrHeader;
  const TPcrJob& job = PcrState.PcrJob;
  // The result indexes the two names in RadiationName. Job 2 gives 0 and Job 3 gives 1; a negative
  // Job has its own branch because in C++ the remainder of -1 by 2 is -1, outside the array.
  const int r = FaultRadiation(h.Job);
  Add(" TITLE");
  Add(FormatText(" %s", v.Title.str()));
  Add("");
  Add(" INSTRUMENTAL AND SIZE BROADENING");
  Add("!Type Of Radiation");
  Add(FormatText(" Radiation      %s", RadiationName[r]));
  Add("!                  lambda1   lambda2     ratio");
  Add(FormatText(" Wavelength      %9.4f %9.4f %9.4f", h.Lambda1, h.Lambda2, h.Ratio));
  Add("!instrumental aberrations       zero     sycos     sysin");
  Add(FormatText(" Aberrations               %9.4f %9.4f %9.4f", h.Zero, h.Sycos, 0.0));
  Add(FormatText("                           %9.3f %9.3f %9.3f", 0.0, 0.0, 0.0));
  Add(FormatText("!instr. broadening     %9s %9s %9s %9s %9s %9s", "U", "V", "W", "X", "Dg", "Dl"));
  Add(FormatText(" Pseudo-Voigt          %9.4f %9.4f %9.4f %9.4f %9d %9d  Trim", job.U, job.V, job.W, 0.0, 6000, 6000));
  Add(FormatText("                       %9.3f %9.3f %9.3f %9.3f %9d %9d", 0.0, 0.0, 0.0, 0.0, 0, 0));
  Add("");
  Add(" STRUCTURAL");
  Add(FormatText(" SPGR      %s", v.GroupName.str()));
  Add("!          a         b         c          alpha     beta     gamma");
  Add(FormatText(" Avercell %9.6f %9.6f %9.6f %9.4f %9.4f %9.4f", v.CellLen[0], v.CellLen[1], v.CellLen[2],
                 v.CellAng[0], v.CellAng[1], v.CellAng[2]));
  Add("!          a         b         c          gamma");
  Add(FormatText(" Cell     %9.6f %9.6f %9.6f %9.4f", v.CellLen[0], v.CellLen[1], v.CellLen[2], v.CellAng[2]));
  Add(FormatText("         %9.3f %9.3f %9.3f %9.3f", 0.0, 0.0, 0.0, 0.0));
  Add("");
}

// The count is printed as given; the callers write the LAYER blocks that belong to it.
void TFaultsDlg::WriteLayerHeader(int count) {
  for (const std::string& line : {std::string("!Laue symmetry"), std::string(" Symm     unknown"),
                                  std::string("!number of layer types"), FormatText(" Nlayers  %d", count),
                                  std::string("!layer width"), std::string(" Lwidth   infinite"), std::string()})
    Add(line);
}

void TFaultsDlg::WriteStackingBlock() {
  for (const char* line : {" STACKING", "!stacking type", " Recursive", "!number of layers", " infinite", ""}) Add(line);
}

// Writes the copies of atom a that lie in slice m of n. With j0 = 0 every symmetry operation is
// tried and the atom's own occupancy is printed; with j0 > 0 just that one copy is written, as
// fully occupied, because its layer stands for that position being filled.
void TFaultsDlg::WriteFaultAtoms(int a, int j0, int m, int n) {
  const tvzd& v = vzdp[0];
  const tvzdgen& g = vzdgen();
  if (a < 1 || a > v.AtomCount || n <= 0 || m < 0 || m > n) return;
  const int nops = v.SymOpCount;
  const int first = j0 > 0 ? j0 : 1, last = j0 > 0 ? j0 : nops;
  const double occupancy = j0 > 0 ? 1.0 : v.Occupancy[a];
  // The second condition keeps a j0 above the number of operations from reading past the generated
  // atoms.
  for (int j = first; j <= last && j <= nops; ++j) {
    const int k = PairIndex(nops, a, j);
    const Vec3& f = g.GenFrac[k];
    // A copy marked as a duplicate is skipped, so an atom on a special position is not written
    // twice. The slice includes its lower bound and excludes its upper one: with n = 2, z = 0.5
    // belongs to layer 2 alone.
    if (g.GenDup[k] != 0 || !InLayer(f[2], m, n)) continue;
    ++FaultAtomCount;
    Add("!Atom name   number   x         y         z         Biso      Occ");
    // The shift measures z from the bottom of the slice but keeps it a fraction of the whole cell.
    // For m = 3, n = 4 and z = 0.6 it gives 0.6 - 0.5 = 0.1.
    const double z = cbShiftZ->isChecked() ? f[2] - (m - 1.0) / n : f[2];
    Add(" Atom " + FormatText("%4.4s %8d  ", v.Label[a].str(), FaultAtomCount) +
        FormatText("%9.6f ", f[0]) + FormatText("%9.6f ", f[1]) + FormatText("%9.6f ", z) +
        FormatText("%7.4f %10.6f ", v.Biso[a], occupancy));
    Add(std::string(21, ' ') + FormatText("%9.2f ", 0.0) + FormatText("%9.2f ", 0.0) + FormatText("%9.2f ", 0.0) +
        FormatText("%7.2f %10.2f ", 0.0, 0.0));
  }
}

std::vector<int> TFaultsDlg::ChosenLayers(int& n) const {
  const int m0 = SpinEditValue(SpinEdit1, 1);
  n = SpinEditValue(SpinEdit2, 2);
  std::vector<int> layers;
  // Spin values 0 and 4 give layers 1, 2, 3, 4; values 3 and 4 give layer 3 alone.
  if (m0 == 0)
    for (int m = 1; m <= n; ++m) layers.push_back(m);
  else
    layers.push_back(m0);
  return layers;
}

void TFaultsDlg::AtomClick() {
  const int a = PrectiDlg();
  int n = 2;
  // ChosenLayers runs once, before the first pass, and sets n, so the loop body already sees the
  // count from the spin box.
  for (int m : ChosenLayers(n)) WriteFaultAtoms(a, 0, m, n);
  // With the focus back in the list, the arrow keys can pick the next atom at once.
  ListBox1->setFocus();
}

// Writes one layer for each distinct copy of the selected atom in the chosen slices. With n = 2,
// all slices chosen and four copies, two in each half of the cell, slice 1 gives layers 1 and 2
// and slice 2 gives layers 3 and 4.
void TFaultsDlg::LayerClick() {
  const tvzd& v = vzdp[0];
  const tvzdgen& g = vzdgen();
  const int a = PrectiDlg();
  if (a < 1 || a > v.AtomCount) return;
  // Layer numbers restart at each press, while atom numbers run on from what the memo already
  // holds.
  FaultLayerCount = 0;
  WriteLayerHeader(v.Multiplicity[a]);
  int n = 2;
  const std::vector<int> layers = ChosenLayers(n);
  const int nops = v.SymOpCount;
  for (int m : layers)
    for (int i = 1; i <= nops; ++i) {
      const int k = PairIndex(nops, a, i);
      if (g.GenDup[k] != 0 || !InLayer(g.GenFrac[k][2], m, n)) continue;
      ++FaultLayerCount;
      Add(FormatText(" LAYER %d", FaultLayerCount));
      Add("!Layer symmetry");
      Add(" LSYM   none");
      // The selected atom goes in as copy i alone, the others with all their copies in the slice.
      // Atoms of zero occupancy are left out.
      for (int j = 1; j <= v.AtomCount; ++j)
        if (v.Occupancy[j] > 0) WriteFaultAtoms(j, j == a ? i : 0, m, n);
      Add("");
    }
  WriteStackingBlock();
}

void TFaultsDlg::P1fltsClick() {
  const tvzd& v = vzdp[0];
  // This has to come first: it empties the memo and sets both counters to zero, so the single
  // layer below becomes LAYER 1, the number the transition text names.
  CellClick();
  WriteLayerHeader(1);
  ++FaultLayerCount;
  Add(FormatText(" LAYER %d", FaultLayerCount));
  Add("!Layer symmetry");
  Add(" LSYM   none");
  // Slice 1 of 1 spans 0 <= z < 1, the whole cell, and its z-shift is zero whatever the check box
  // says.
  for (int j = 1; j <= v.AtomCount; ++j)
    if (v.Occupancy[j] > 0) WriteFaultAtoms(j, 0, 1, 1);
  Add("");
  WriteStackingBlock();
  for (const char* line : {" TRANSITIONS", "!layer  1 to layer  1", " LT   1.000000  0.000000  0.000000  1.000000",
                           "      0.000000  0.000000  0.000000  0.000000",
                           " FW       0.00      0.00      0.00      0.00      0.00      0.00",
                           "          0.00      0.00      0.00      0.00      0.00      0.00", "", " CALCULATION",
                           " Simulation", " Powder   5.0 150.0 0.02", "", " Replace_Files", ""})
    Add(line);
}

}  // namespace ui
