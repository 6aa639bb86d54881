// The octahedron local rotation matrix dialog.
#include "suite/selvane/rotokt_dlg.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/distance_listings.h"
#include "suite/selvane/form_helpers.h"
#include "suite/selvane/main_form.h"
#include "suite/selvane/picture_dlg.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/vzd_record.h"
#include "suite/structure/wien2k_struct.h"

namespace morvelan::selvane {

namespace {

// Neighbours are numbered 1 to 6 throughout, like the rows of the grid, while the array starts at
// 0; hence the s - 1 here and below.
std::string NeighbourName(int s) {
  const TDistEntry& e = OctahedronState.OctahedronBonds[static_cast<size_t>(s - 1)];
  return DelBlanks(FormatText("%s,%d", vzdp[0].Label[e.Neighbour].str(), e.Oper));
}

Vec3 BondCart(int s) { return OctahedronState.OctahedronBonds[static_cast<size_t>(s - 1)].NeighbourCart; }

// The angle in degrees at the central atom between neighbours s and t. It uses the real positions,
// so the projection setting has no influence on it.
double BondAngle(int s, int t) {
  return VectorAngle(OctahedronState.OctahedronCentreCart, BondCart(s), BondCart(t));
}

Vec3 Unit(const Vec3& d) {
  const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // A vector of zero length is returned as it is, to avoid dividing by zero.
  return l > 0 ? Vec3{d[0] / l, d[1] / l, d[2] / l} : d;
}

double Det3(const Mat3& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

Vec3 Times(const Mat3& m, const Vec3& f) {
  Vec3 r{};
  // Rows of the matrix times the vector: the columns of the matrix are the cell vectors and f
  // holds the fractions along them.
  for (size_t i = 0; i < 3; ++i) r[i] = m[i][0] * f[0] + m[i][1] * f[1] + m[i][2] * f[2];
  return r;
}

}  // namespace

// Fills BondAxisAngles, from which ChooseOctahedronAxes picks the axes, so it has to run first.
void OctahedronAngleTable(bool projection, int along) {
  OctahedronStateType& o = OctahedronState;
  const Vec3& c = o.OctahedronCentreCart;
  for (int s = 1; s <= 6; ++s) {
    Vec3 p = BondCart(s);
    // Giving the end point the centre's coordinate flattens the bond into the plane across that
    // axis. A bond along (1, 1, 1) makes 54.74 degrees with each axis; projected along z it makes
    // 45, 45 and 90.
    if (projection && along >= 0 && along < 3) p[static_cast<size_t>(along)] = c[static_cast<size_t>(along)];
    for (size_t q = 0; q < 3; ++q) {
      // VectorAngle works on points, not directions, so each axis is given as the point one unit
      // from the centre along it.
      Vec3 e = c;
      e[q] += 1;
      o.BondAxisAngles[static_cast<size_t>(s - 1)][q] = VectorAngle(c, p, e);
    }
  }
}

// Chooses one axis after the other: c nearest to z, then a nearest to x, then b nearest to y, each
// among the neighbours still allowed. On equal angles the lower number wins, because the
// comparison is strict.
void ChooseOctahedronAxes() {
  OctahedronStateType& o = OctahedronState;
  o.OctahedronAxes = {-1, -1, -1};
  o.OctahedronAxisAngles = {180, 180, 180};
  auto angle = [&o](int s, int q) { return o.BondAxisAngles[static_cast<size_t>(s - 1)][static_cast<size_t>(q)]; };
  auto near90 = [](double a, double t) { return std::fabs(a - 90) <= t; };
  for (int s = 1; s <= 6; ++s)
    if (angle(s, 2) < o.OctahedronAxisAngles[2]) o.OctahedronAxisAngles[2] = angle(s, 2), o.OctahedronAxes[2] = s;
  const int c = o.OctahedronAxes[2];
  // Stops with the remaining axes at -1; AxesChanged and OctahedronMatrixText take that as an
  // incomplete choice.
  if (c < 0) return;
  // Only a neighbour within 30 degrees of a right angle to c can become a. This rules out the one
  // opposite c: at about 180 degrees it is 90 away from the right angle.
  for (int s = 1; s <= 6; ++s)
    if (s != c && near90(BondAngle(s, c), 30) && angle(s, 0) < o.OctahedronAxisAngles[0])
      o.OctahedronAxisAngles[0] = angle(s, 0), o.OctahedronAxes[0] = s;
  const int a = o.OctahedronAxes[0];
  if (a < 0) return;
  // b must be roughly square to both c and a, but 45 degrees are allowed here, so a distorted
  // octahedron still finds its third axis.
  for (int s = 1; s <= 6; ++s)
    if (s != a && s != c && near90(BondAngle(s, c), 45) && near90(BondAngle(s, a), 45) &&
        angle(s, 1) < o.OctahedronAxisAngles[1])
      o.OctahedronAxisAngles[1] = angle(s, 1), o.OctahedronAxes[1] = s;
}

std::string LocalRotMatrixText(const Vec3& ua, const Vec3& ub, const Vec3& uc) {
  std::string text;
  // Row r holds component r of a, b and c, so the three axes stand in the columns of the matrix.
  // The heading and the indent of the other rows are both 21 characters wide, which lines up the
  // columns.
  for (size_t r = 0; r < 3; ++r) {
    std::string row = r == 0 ? "LOCAL ROT MATRIX:    " : std::string(21, ' ');
    for (const Vec3* u : {&ua, &ub, &uc}) {
      std::string e = FormatText("%9.7f ", (*u)[r]);
      // Dropping the zero makes room for the minus sign: -0.7071068 becomes -.7071068, nine
      // characters just like 0.7071068.
      const size_t p = e.find("-0.");
      if (p != std::string::npos) e.replace(p, 3, "-.");
      row += e;
    }
    text += row + "     " + (r < 2 ? "\r\n" : "");
  }
  return text;
}

std::string OctahedronMatrixText() {
  const OctahedronStateType& o = OctahedronState;
  // An axis without a neighbour gives an empty text, which Matrix takes as the sign to change
  // nothing.
  for (int k : o.OctahedronAxes)
    if (k < 1 || k > 6) return std::string();
  auto u = [&o](int axis) {
    const Vec3 p = BondCart(o.OctahedronAxes[static_cast<size_t>(axis)]);
    const Vec3& c = o.OctahedronCentreCart;
    return Unit(Vec3{p[0] - c[0], p[1] - c[1], p[2] - c[2]});
  };
  return LocalRotMatrixText(u(0), u(1), u(2));
}

// ---------------------------------------------------------------- dialog

TRotOktDlg::TRotOktDlg(QWidget* parent) : ui::TForm(parent, "RotOktDlg") {
  SetCaption("Wien2k - Local Rotation Matrix");
  SetStayOnTop(true);
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  StringGrid1 = new ui::TStringGrid(this, "StringGrid1");
  StringGrid1->SetColCount(6);
  // One heading row and six neighbours, so the row number is the neighbour number; SetAxis and the
  // marks depend on that. Columns 2 to 4 hold the angles and column 5 the axis letters.
  StringGrid1->SetRowCount(7);
  StringGrid1->SetFixedRows(1);
  StringGrid1->SetFixedCols(2);
  StringGrid1->setFont(fixed);
  StringGrid1->SetCell(2, 0, "  a");
  StringGrid1->SetCell(3, 0, "  b");
  StringGrid1->SetCell(4, 0, "  c");
  StringGrid1->SetColWidth(5, 24);
  auto memo = [this, &fixed](const char* name) {
    auto* m = new ui::TMemo(this, name);
    m->SetReadOnly(true);
    m->setFont(fixed);
    return m;
  };
  MemoUhly = memo("MemoUhly");
  MemoLocRotMat = memo("MemoLocRotMat");
  MemoGrid1 = memo("MemoGrid1");
  // Never shown: it holds the angle table with tabs between the columns for the upper "Copy"
  // button.
  MemoGrid1->hide();
  auto button = [this](const char* name, const char* caption) { return NewButton(this, name, caption); };
  BtnReset = button("BtnReset", "Reset");
  ButtonA = button("ButtonA", "a");
  ButtonB = button("ButtonB", "b");
  ButtonC = button("ButtonC", "c");
  Button1 = button("Button1", "a <-> b");
  Button2 = button("Button2", "a -> b -> c");
  Button3 = button("Button3", "Copy");
  Button5 = button("Button5", "Copy");
  Button4 = button("Button4", "Clear");
  btnPict = button("btnPict", "Picture");
  OKBtn = button("OKBtn", "OK");
  cbProjection = new QCheckBox("Projection", this);
  cbProjection->setObjectName("cbProjection");
  auto* group = new QGroupBox(" Projection ", this);
  group->setObjectName("RadioGroup1");
  auto* radios = new QHBoxLayout(group);
  RadioX = new QRadioButton("along x", group);
  RadioY = new QRadioButton("along y", group);
  RadioZ = new QRadioButton("along z", group);
  for (QRadioButton* r : {RadioX, RadioY, RadioZ}) radios->addWidget(r);
  // Set before the signals are connected, so it does not start a table while there is no
  // octahedron yet.
  RadioZ->setChecked(true);
  group->setEnabled(false);

  auto* top = new QHBoxLayout();
  top->addWidget(StringGrid1, 1);
  auto* side = new QVBoxLayout();
  for (QWidget* w : {static_cast<QWidget*>(Button5), static_cast<QWidget*>(BtnReset), static_cast<QWidget*>(ButtonA),
                     static_cast<QWidget*>(ButtonB), static_cast<QWidget*>(ButtonC), static_cast<QWidget*>(Button1),
                     static_cast<QWidget*>(Button2)})
    side->addWidget(w);
  top->addLayout(side);
  Layout()->addLayout(top, 1);
  Layout()->addWidget(cbProjection);
  Layout()->addWidget(group);
  Layout()->addWidget(MemoUhly);
  Layout()->addWidget(MemoLocRotMat);
  Layout()->addWidget(MemoGrid1);
  auto* bottom = new QHBoxLayout();
  for (QWidget* w : {static_cast<QWidget*>(Button3), static_cast<QWidget*>(Button4), static_cast<QWidget*>(btnPict),
                     static_cast<QWidget*>(OKBtn)})
    bottom->addWidget(w);
  Layout()->addLayout(bottom);

  connect(cbProjection, &QCheckBox::toggled, this, [this, group](bool on) {
    group->setEnabled(on);
    ShowAngleTable();
  });
  for (QRadioButton* r : {RadioX, RadioY, RadioZ})
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      // Changing the direction toggles two buttons, one off and one on; reacting to the second
      // alone writes the table once.
      if (on) ShowAngleTable();
    });
  connect(BtnReset, &QPushButton::clicked, this, [this] { ResetAxes(); });
  connect(ButtonA, &QPushButton::clicked, this, [this] { SetAxis(0); });
  connect(ButtonB, &QPushButton::clicked, this, [this] { SetAxis(1); });
  connect(ButtonC, &QPushButton::clicked, this, [this] { SetAxis(2); });
  connect(Button1, &QPushButton::clicked, this, [this] { SwapAB(); });
  connect(Button2, &QPushButton::clicked, this, [this] { RotateABC(); });
  connect(Button3, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(QString::fromStdString(MemoLocRotMat->Lines.Text())); });
  connect(Button5, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(QString::fromStdString(MemoGrid1->Lines.Text())); });
  connect(Button4, &QPushButton::clicked, this, [this] { ClearMatrix(); });
  connect(btnPict, &QPushButton::clicked, this, [this] {
    if (!PictDlgInstance) return;
    PictDlgInstance->show();
    // The picture asks for the marks through this callback, which reads the last grid column. It
    // holds a pointer to this dialog, so the destructor has to remove it.
    PictDlgInstance->OctahedronMark = [this](int row) { return StringGrid1->Cell(5, row); };
    PictDlgInstance->RotOktPictStart();
  });
  connect(OKBtn, &QPushButton::clicked, this, [this] { close(); });
  OnClose = [this] { FormClose(); };
  RotOktDlgInstance = this;
  SelvaneHooks.CloseOctahedronDialog = [this] {
    if (isVisible()) close();
  };
}

TRotOktDlg::~TRotOktDlg() {
  // Another dialog may have registered itself since; the shared pointer and the hook are cleared
  // only if they still belong to this one.
  if (RotOktDlgInstance == this) {
    RotOktDlgInstance = nullptr;
    SelvaneHooks.CloseOctahedronDialog = nullptr;
  }
  if (PictDlgInstance) PictDlgInstance->OctahedronMark = nullptr;
}

int TRotOktDlg::Along() const { return RadioX->isChecked() ? 0 : RadioY->isChecked() ? 1 : 2; }

// Each failed check returns false before the dialog is shown or the main window's commands are
// disabled.
bool TRotOktDlg::RotOktaedr() {
  tvzd& v = vzdp[0];
  if (v.GroupLattice != 'P' && v.GroupLattice != 'R') {
    AddMessage("Primitive cell only supported");
    return false;
  }
  // A zero determinant means that the primitive vectors do not span a cell, so no positions could
  // be expressed in them.
  if (Det3(v.PrimitiveMatrix) == 0) {
    AddMessage("Lattice not supported by Wien2k!");
    AddMessage("Check Output | Lattice vectors");
    CheckWien2kMonoclinic(v);
    return false;
  }
  if (v.GroupLattice == 'R' && v.CellLattice != 'R') {
    AddMessage("Transform to rhombohedral setting!");
    return false;
  }
  if (!View) return false;
  const int centre = ListOneAtomDistances(*View, false);
  if (centre < 0) return false;
  OctahedronStateType& o = OctahedronState;
  o.OctahedronCentre = centre;
  const DistanceStateType& d = DistanceState;
  if (d.DistCount != 6) {
    AddMessage("Not an octahedra");
    return false;
  }
  // Positions in the primitive frame: fractional coordinates from the
  // search's Cartesian ones, then the primitive vectors.
  const Mat3 toFrac = InvertMatrix3(v.OrthoMatrix);
  // The centre and the neighbours go through the same two steps, so the bond directions taken as
  // their differences belong to one frame.
  o.OctahedronCentreCart = Times(v.PrimitiveMatrix, Times(toFrac, d.DistCentre));
  for (int s = 1; s <= 6; ++s) {
    // A copy is changed, so the distance list keeps its own coordinates. That list counts from 1,
    // the octahedron's array from 0.
    TDistEntry e = d.DistList[s];
    e.NeighbourCart = Times(v.PrimitiveMatrix, Times(toFrac, e.NeighbourCart));
    o.OctahedronBonds[static_cast<size_t>(s - 1)] = e;
  }
  SetCaption(FormatText("Wien2k Local Rotation Matrix - %s", v.Label[centre].str()));
  // Must come before ResetAxes, which chooses the axes by the angles this call computes.
  ShowAngleTable();
  ResetAxes();
  // While this is not 0, SetMarks also writes the axis letters into a drawn picture, and FormClose
  // knows that the picture has to be restored.
  PictState.PictOctahedronAtom = centre;
  // The main window's commands stay off until FormClose turns them on again, so closing the dialog
  // must always go through it.
  View->EnableMainCommands(false);
  QApplication::clipboard()->setText(QString::fromStdString(MemoLocRotMat->Lines.Text()));
  show();
  return true;
}

void TRotOktDlg::ShowAngleTable() {
  OctahedronStateType& o = OctahedronState;
  // The projection controls can be used before an octahedron has been found; there is nothing to
  // list then.
  if (o.OctahedronCentre < 1) return;
  // Refreshes the angles but not the axes: after a change of the projection the chosen neighbours
  // stay until "Reset" chooses again.
  OctahedronAngleTable(cbProjection->isChecked(), Along());
  const tvzd& v = vzdp[0];
  if (View) {
    View->AddOutputLine(std::string(37, '-'));
    View->AddOutputLine(FormatText("%14s %6s %6s %6s", "", "a", "b", "c"));
  }
  MemoGrid1->Lines.Clear();
  for (int s = 1; s <= 6; ++s) {
    const TDistEntry& e = o.OctahedronBonds[static_cast<size_t>(s - 1)];
    const Vec3& a = o.BondAxisAngles[static_cast<size_t>(s - 1)];
    if (View)
      View->AddOutputLine(FormatText("%s,%2d [%s] %6.2f %6.2f %6.2f", v.Label[e.Neighbour].str(), e.Oper,
                                     e.CellText.str(), a[0], a[1], a[2]));
    StringGrid1->SetCell(0, s, NeighbourName(s));
    StringGrid1->SetCell(1, s, e.CellText.str());
    for (int q = 0; q < 3; ++q) StringGrid1->SetCell(2 + q, s, FormatText("%6.2f", a[static_cast<size_t>(q)]));
    MemoGrid1->Lines.Add(FormatText("%s-%s%s%s%s%s%s%s", v.Label[o.OctahedronCentre].str(), StringGrid1->Cell(0, s),
                                    "\t", StringGrid1->Cell(2, s), "\t", StringGrid1->Cell(3, s), "\t",
                                    StringGrid1->Cell(4, s)));
  }
}

void TRotOktDlg::ResetAxes() {
  ChooseOctahedronAxes();
  const OctahedronStateType& o = OctahedronState;
  if (View) {
    View->AddOutputLine(std::string(37, '-'));
    std::string names;
    // An axis that found no neighbour is printed as blanks, so the others stay in their columns.
    for (int k : o.OctahedronAxes) names += FormatText("%6s ", k > 0 ? NeighbourName(k) : std::string());
    View->AddOutputLine(FormatText("%16s %s", "", names));
    View->AddOutputLine(FormatText("%16s %6.2f %6.2f %6.2f", "", o.OctahedronAxisAngles[0], o.OctahedronAxisAngles[1],
                                   o.OctahedronAxisAngles[2]));
  }
  AxesChanged();
}

void TRotOktDlg::SetMarks() {
  const OctahedronStateType& o = OctahedronState;
  for (int r = 1; r <= 6; ++r) StringGrid1->SetCell(5, r, "");
  const char* letters[3] = {"a", "b", "c"};
  for (int k = 0; k < 3; ++k) {
    const int s = o.OctahedronAxes[static_cast<size_t>(k)];
    // The letter is appended, so a neighbour chosen for two axes shows both, for example "ab".
    // This needs the clearing loop above, or old letters would pile up.
    if (s >= 1 && s <= 6) StringGrid1->SetCell(5, s, StringGrid1->Cell(5, s) + letters[k]);
  }
  if (PictDlgInstance && PictState.PictureDrawn && PictState.PictOctahedronAtom != 0) PictDlgInstance->LabelRotOkt();
}

void TRotOktDlg::AxisAngles() {
  const OctahedronStateType& o = OctahedronState;
  MemoUhly->Lines.Clear();
  const tvzd& v = vzdp[0];
  // In the order b-c, c-a, a-b, the usual one for the cell angles alpha, beta and gamma.
  // AxesChanged has checked that the three neighbours exist, since they are used as indices here.
  const std::pair<int, int> pairs[3] = {{1, 2}, {2, 0}, {0, 1}};
  for (const auto& [p, q] : pairs) {
    const int s = o.OctahedronAxes[static_cast<size_t>(p)], t = o.OctahedronAxes[static_cast<size_t>(q)];
    const TDistEntry& es = o.OctahedronBonds[static_cast<size_t>(s - 1)];
    const TDistEntry& et = o.OctahedronBonds[static_cast<size_t>(t - 1)];
    MemoUhly->Lines.Add(FormatText("%s,%d- %s -%s,%d = %6.2f", v.Label[es.Neighbour].str(), es.Oper,
                                   v.Label[o.OctahedronCentre].str(), v.Label[et.Neighbour].str(), et.Oper,
                                   BondAngle(s, t)));
  }
}

void TRotOktDlg::Matrix() {
  const std::string text = OctahedronMatrixText();
  if (text.empty()) return;
  MemoLocRotMat->Lines.SetText(text);
  // DecimalPoint works on this copy; the memo, and so the text copied from it, keeps the form in
  // which it was built.
  std::string stored = text;
  DecimalPoint(stored);
  const int centre = OctahedronState.OctahedronCentre;
  if (centre >= 1 && centre <= vzdp[0].AtomCount) vzdp[0].LocalRot[centre] = stored;
}

void TRotOktDlg::AxesChanged() {
  // The marks come before the check, so the grid shows an incomplete choice as well. The two calls
  // after it need all three axes.
  SetMarks();
  for (int k : OctahedronState.OctahedronAxes)
    if (k < 1 || k > 6) return;  // an axis without a neighbour: LocalRot stays
  AxisAngles();
  Matrix();
}

void TRotOktDlg::SetAxis(int axis) {
  const int r = StringGrid1->Row();
  // Row 0 is the heading and does not stand for a neighbour.
  if (r < 1 || r > 6 || axis < 0 || axis > 2) return;
  OctahedronState.OctahedronAxes[static_cast<size_t>(axis)] = r;
  AxesChanged();
}

void TRotOktDlg::SwapAB() {
  std::array<int, 3>& x = OctahedronState.OctahedronAxes;
  // Exchanging two columns reverses the sign of the matrix's determinant, so this button switches
  // between a left-handed and a right-handed set.
  std::swap(x[0], x[1]);
  AxesChanged();
}

void TRotOktDlg::RotateABC() {
  std::array<int, 3>& x = OctahedronState.OctahedronAxes;
  // Neighbours 1, 2, 3 become 3, 1, 2. A cyclic change keeps the handedness of the axes, unlike
  // SwapAB.
  x = {x[2], x[0], x[1]};  // a's neighbour to b, b's to c, c's to a
  AxesChanged();
}

void TRotOktDlg::ClearMatrix() {
  // Clears the shown and the stored matrix but not the chosen axes, so the next change of an axis
  // writes both again.
  MemoLocRotMat->Lines.Clear();
  const int centre = OctahedronState.OctahedronCentre;
  if (centre >= 1 && centre <= vzdp[0].AtomCount) vzdp[0].LocalRot[centre].clear();
}

void TRotOktDlg::FormClose() {
  // Tested before the reset below, because it tells whether the picture must leave the octahedron
  // view. The reset is still needed when there is no picture window to do it.
  if (PictDlgInstance && PictState.PictOctahedronAtom != 0) PictDlgInstance->RotOktPictFini();
  PictState.PictOctahedronAtom = 0;
  QApplication::clipboard()->setText(QString::fromStdString(MemoLocRotMat->Lines.Text()));
  if (View) View->EnableMainCommands(true);
}

}  // namespace morvelan::selvane
