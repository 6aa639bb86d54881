// Cell metric, lattice kind, cell transformations and the 3x3 helpers.
#include "suite/structure/cell_metric.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/q_numeri.h"
#include "suite/common/unit_pom.h"

namespace morvelan {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegPerRad = 57.295779513082320877;

bool Near(double x, double y, double tolerance) { return std::fabs(x - y) <= tolerance; }

// Angle between two vectors from the origin, in degrees; 0 when one is null.
double VectorAngle(const Vec3& a, const Vec3& b) {
  double la = VectorLength(a), lb = VectorLength(b);
  if (la == 0 || lb == 0) return 0;
  // Rounding can push the quotient for parallel vectors just past 1, where acos gives no number.
  double c = std::clamp(DotProduct3(a, b) / (la * lb), -1.0, 1.0);
  return std::acos(c) * kDegPerRad;
}

// A cosine beyond +-1 from rounding becomes its sign.
double CosineInRange(double c) { return std::fabs(c) > 1 ? (c > 0 ? 1.0 : -1.0) : c; }

// The rows of the primitive vectors by the group's lattice letter.
void PrimitiveRows(tvzd& v, Mat3& p) {
  const double a = v.CellLen[0], b = v.CellLen[1], c = v.CellLen[2];
  const double sg = std::sin(v.CellAngRad[2]), cg = std::cos(v.CellAngRad[2]);
  const char letter = v.SpaceGroup.empty() ? ' ' : v.SpaceGroup.str()[0];
  // A letter not handled below leaves the matrix zero.
  p = Mat3{};
  switch (letter) {
    case 'P': p = v.LatticeRows; break;
    case 'F': p = {{{a / 2, b / 2, 0}, {a / 2, 0, c / 2}, {0, b / 2, c / 2}}}; break;
    case 'I': p = {{{a / 2, -b / 2, c / 2}, {a / 2, b / 2, -c / 2}, {-a / 2, b / 2, c / 2}}}; break;
    case 'C': p = {{{a / 2, -b / 2, 0}, {a / 2, b / 2, 0}, {0, 0, c}}}; break;
    case 'A': p = {{{a, 0, 0}, {0, -b / 2, c / 2}, {0, b / 2, c / 2}}}; break;
    case 'B': p = {{{a * sg / 2, b * cg / 2, -c / 2}, {0, b, 0}, {a * sg / 2, b * cg / 2, c / 2}}}; break;
    default: break;
  }
  // Replaces the result of the switch: a cell of rhombohedral shape gets these vectors under
  // whatever group letter.
  if (letter == 'R' || v.CellLattice == 'R') {
    // The hexagonal cell of the lattice gives the rhombohedral vectors. Only
    // its a and c are needed: on rhombohedral axes the lengths of the centred
    // vectors, as CellPrimitiveToCentred(copy, 'R') would set them, without
    // copying (and clearing) a whole structure record for two numbers.
    double aH = v.CellLen[0], cH = v.CellLen[2];
    if (v.CellLattice == 'R') {
      // The first and third rows of the R matrix give a - b and a + b + c, whose lengths are the
      // hexagonal a and c.
      const Mat3 hex = MatMul3(CentringTables().Matrix[CentringIndex('R')], v.LatticeRows);
      aH = RoundDec(VectorLength(hex[0]), 8);
      cH = RoundDec(VectorLength(hex[2]), 8);
    }
    const double r3 = std::sqrt(3.0);
    // All three vectors have the squared length aH²/3 + cH²/9, and they add up to (0, 0, cH).
    p = {{{aH / (2 * r3), -aH / 2, cH / 3}, {aH / (2 * r3), aH / 2, cH / 3}, {-aH / r3, 0, cH / 3}}};
  }
}

}  // namespace

// Derives everything that depends on the cell from CellLen, CellAng and their esds, so it must run
// again after any change to these. The order matters: volume, reciprocal cell, lattice rows,
// lattice kind, and the primitive vectors last.
void CalcCell(tvzd& v) {
  for (int i = 0; i < 3; ++i) {
    // An angle of 0 counts as not given and is set to 90 in the record itself.
    if (v.CellAng[i] == 0) v.CellAng[i] = 90;
    v.CellAngRad[i] = v.CellAng[i] * kPi / 180;
    v.CellAngEsdRad[i] = v.CellAngEsd[i] * kPi / 180;
  }
  const double a = v.CellLen[0], b = v.CellLen[1], c = v.CellLen[2];
  const double ca = std::cos(v.CellAngRad[0]), cb = std::cos(v.CellAngRad[1]), cg = std::cos(v.CellAngRad[2]);
  const double sa = std::sin(v.CellAngRad[0]), sb = std::sin(v.CellAngRad[1]), sg = std::sin(v.CellAngRad[2]);
  // The square of the volume of a cell with unit edges: 1 for right angles, 0.75 for 90, 90, 120.
  // Angles that cannot close a cell, such as 60, 60, 150, make it negative; after the message the
  // volume is then taken as a·b·c.
  double q = 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg;
  if (q <= 0) {
    AddMessage(FormatText("volcel %g", q));
    q = 1;
  }
  v.Volume = a * b * c * std::sqrt(q);
  // The divisions below need a volume and three sines other than 0. On this return the reciprocal
  // cell, the matrices and the lattice kind keep their former values.
  if (v.Volume == 0 || sa * sb * sg == 0) return;
  const double ea = v.CellLenEsd[0], eb = v.CellLenEsd[1], ec = v.CellLenEsd[2];
  v.VolumeEsd = std::sqrt(std::pow(ea * b * c, 2) + std::pow(a * eb * c, 2) + std::pow(a * b * ec, 2));
  const double V = v.Volume;
  const double as = b * c * sa / V, bs = c * a * sb / V, cs = a * b * sg / V;
  const double cas = CosineInRange((cb * cg - ca) / (sb * sg));
  const double cbs = CosineInRange((cg * ca - cb) / (sg * sa));
  const double cgs = CosineInRange((ca * cb - cg) / (sa * sb));
  v.RecipLen = {as, bs, cs};
  v.RecipAngDeg = {std::acos(cas) * kDegPerRad, std::acos(cbs) * kDegPerRad, std::acos(cgs) * kDegPerRad};
  // The mixed terms already contain their factor 2, so DSpacing adds each product of indices once.
  v.RecipMetric = {RoundDec(as * as, 10),          RoundDec(bs * bs, 10),          RoundDec(cs * cs, 10),
                   RoundDec(2 * bs * cs * cas, 10), RoundDec(2 * cs * as * cbs, 10), RoundDec(2 * as * bs * cgs, 10)};
  v.CellEsdMatrix = {{{ea, 0, 0}, {0, eb, 0}, {0, 0, ec}}};
  // Cartesian setting of the rows a, b, c: c lies along z, b in the yz plane, and a has the x
  // component 1/a*.
  Mat3 rows = {{{1 / as, -a * sb * cgs, a * cb}, {0, b * sa, b * ca}, {0, 0, c}}};
  // Clears the tiny remainders that cosines of 90 degrees leave, so right-angled cells get true
  // zeros.
  for (auto& r : rows)
    for (double& x : r) x = RoundDec(x, 12);
  v.LatticeRows = rows;
  v.OrthoMatrix = TransposeMatrix3(rows);
  v.LatticeRowsCopy = rows;
  v.FracMatrix = ReciprocalCell(v.OrthoMatrix);
  // Must come before PrimitiveRows, which reads CellLattice.
  SetCellLattice(v);
  v.PrimitiveMatrix = Mat3{};
  // For a triclinic cell, or a monoclinic one with the unique axis x, the primitive matrix stays
  // zero.
  if (v.CellLattice == '1' || (v.CellLattice == 'M' && v.CellAxis == 'x')) return;
  Mat3 p;
  PrimitiveRows(v, p);
  v.PrimitiveMatrix = TransposeMatrix3(p);  // the columns hold the primitive vectors
}

// The sum is 1/d². For a cubic cell of 4 A and the reflection 2 0 0 it is 4 · 0.0625 = 0.25, which
// gives d = 2. Indices 0 0 0 give 0 instead of a division by zero.
double DSpacing(const tvzd& v, const Vec3& hkl) {
  const auto& g = v.RecipMetric;
  const double h = hkl[0], k = hkl[1], l = hkl[2];
  double x = h * h * g[0] + k * k * g[1] + l * l * g[2] + k * l * g[3] + h * l * g[4] + h * k * g[5];
  if (x <= 0) return 0;
  return RoundDec(std::sqrt(1 / x), 10);
}

// Judges by the numbers alone, not by the space group. The order of the tests counts: a cubic cell
// would also pass as tetragonal, and one with angles 90, 90, 120 would pass as monoclinic if 'H'
// were not tried first.
char LatticeFromCell(char& axis, double a, double b, double c, double alpha, double beta, double gamma) {
  constexpr double ta = 0.001, tl = 1e-5;
  axis = ' ';
  const bool a90 = Near(alpha, 90, ta), b90 = Near(beta, 90, ta), g90 = Near(gamma, 90, ta);
  if (a90 && b90 && g90) {
    if (Near(b, a, tl) && Near(c, a, tl)) return 'C';
    if (Near(b, a, tl)) return 'T';
    return 'O';
  }
  if (a90 && b90 && Near(gamma, 120, ta)) return 'H';
  if (Near(b, a, tl) && Near(c, a, tl) && Near(beta, alpha, ta) && Near(gamma, alpha, ta)) return 'R';
  // The negated flags add up as 0 or 1 each, so this asks for exactly one angle off 90; that angle
  // names the axis.
  if (!a90 + !b90 + !g90 == 1) {
    axis = !a90 ? 'x' : !b90 ? 'y' : 'z';
    return 'M';
  }
  return '1';
}

void SetCellLattice(tvzd& v) {
  char axis = ' ';
  v.CellLattice = LatticeFromCell(axis, v.CellLen[0], v.CellLen[1], v.CellLen[2], v.CellAng[0], v.CellAng[1],
                                  v.CellAng[2]);
  v.CellAxis = axis;
}

// Knows '3' as well, a code that LatticeFromCell does not return. Any other unknown code gives an
// empty name.
std::string CrystalSystemName(char code) {
  switch (code) {
    case '1': return "Triclinic";
    case '3': return "Trigonal";
    case 'C': return "Cubic";
    case 'H': return "Hexagonal";
    case 'M': return "Monoclinic";
    case 'O': return "Orthorhombic";
    case 'R': return "Rhombohedral";
    case 'T': return "Tetragonal";
    default: return std::string();
  }
}

// Needs both a group symbol that begins and ends with R and a cell with equal edges and equal
// angles other than 90; an R group on hexagonal axes fails on the cell.
bool IsRhombohedralAxes(const tvzd& v) {
  const std::string sg = v.SpaceGroup.str();
  if (sg.empty() || sg.front() != 'R' || sg.back() != 'R') return false;
  const double a = v.CellLen[0];
  const double al = v.CellAng[0];
  return Near(v.CellLen[1], a, 1e-4) && Near(v.CellLen[2], a, 1e-4) && Near(v.CellAng[1], al, 1e-4) &&
         Near(v.CellAng[2], al, 1e-4) && al != 90;
}

// The rows of M give the new axes in terms of the old ones. LatticeRows must be valid on entry, so
// CalcCell has to have run. Atom coordinates and the group symbol are left as they are.
void TransformCell(tvzd& v, const Mat3& M) {
  Mat3 N, S;
  LatticeVectorEsd(M, v.LatticeRows, v.CellEsdMatrix, TransformEsd, N, S);
  CellFromVectors(v, N, S);
  // Formed before CalcCell, which rebuilds LatticeRows in its standard setting. Putting this
  // product back afterwards keeps the new axes in the orientation of the old cell.
  const Mat3 kept = MatMul3(M, v.LatticeRows);
  v.LatticeRowsCopy = Mat3{};
  CalcCell(v);
  v.LatticeRows = kept;
  if (VzdTrace.On) {
    for (const Mat3* m : {&v.CellEsdMatrix, &S})
      for (const Vec3& row : *m) {
        std::string line;
        for (double x : row) line = FormatText("%s%9.6f ", line, x);
        VzdTraceLine(2, line);
      }
    VzdTraceShow();
  }
}

const CentringTablesType& CentringTables() {
  static const CentringTablesType tables = [] {
    CentringTablesType t;
    // Each matrix turns primitive rows into centred ones, and its determinant is the number of
    // lattice points in the centred cell: 2 for A, B, C and I, 4 for F, 3 for R. The order must
    // agree with Letters, since CentringIndex uses the position there as the index.
    t.Matrix = {{
        {{{1, 0, 0}, {0, 1, -1}, {0, 1, 1}}},    // A
        {{{1, 0, 1}, {0, 1, 0}, {-1, 0, 1}}},    // B
        {{{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}},    // C
        {{{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}},     // I
        {{{-1, 1, 1}, {1, -1, 1}, {1, 1, -1}}},  // F
        {{{1, -1, 0}, {0, 1, -1}, {1, 1, 1}}},   // R
        {{{1, 0, -1}, {-1, 1, 0}, {1, 1, 1}}},   // R, the other setting
    }};
    for (int i = 0; i < 7; ++i) {
      t.Inverse[i] = InvertMatrix3(t.Matrix[i]);
      t.InverseTranspose[i] = InverseTranspose3(t.Matrix[i]);
      t.Transpose[i] = InvertMatrix3(t.InverseTranspose[i]);
    }
    return t;
  }();
  return tables;
}

int CentringIndex(char letter) {
  // A zero character is ruled out first, because strchr would find it at the end of the string and
  // return an index past the last letter.
  const char* p = letter ? std::strchr(CentringTablesType::Letters, letter) : nullptr;
  return p ? static_cast<int>(p - CentringTablesType::Letters) : -1;
}

void CellCentredToPrimitive(tvzd& v) {
  const char letter = v.SpaceGroup.empty() ? ' ' : v.SpaceGroup.str()[0];
  int k = CentringIndex(letter);
  // A letter without a matrix, such as P, leaves the cell unchanged.
  if (k >= 0) TransformCell(v, CentringTables().Inverse[k]);
}

void CellPrimitiveToCentred(tvzd& v, char letter) {
  // An R group overrides the letter passed in.
  if (!v.SpaceGroup.empty() && v.SpaceGroup.str()[0] == 'R') letter = 'R';
  int k = CentringIndex(letter);
  if (k >= 0) TransformCell(v, CentringTables().Matrix[k]);
}

void CellFromVectors(tvzd& v, const Mat3& vec, const Mat3& vecEsd) {
  for (int i = 0; i < 3; ++i) {
    // Rounding to 8 decimals brings an angle such as 90.000000000001 back to 90 after a
    // transformation.
    v.CellLen[i] = RoundDec(VectorLength(vec[i]), 8);
    v.CellLenEsd[i] = RoundDec(VectorLength(vecEsd[i]), 8);
    v.CellAngEsd[i] = 0;
  }
  v.CellAng = {RoundDec(VectorAngle(vec[1], vec[2]), 8), RoundDec(VectorAngle(vec[2], vec[0]), 8),
               RoundDec(VectorAngle(vec[0], vec[1]), 8)};
}

// ------------------------------------------------------------------ helpers

double VectorLength(const Vec3& x) { return std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]); }

double DotProduct3(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vec3 CrossProduct3(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Adds the contributions of the six components in quadrature, taking their errors as independent.
double DotProductEsd(const Vec3& x, const Vec3& sx, const Vec3& y, const Vec3& sy) {
  double s = 0;
  for (int i = 0; i < 3; ++i) s += std::pow(x[i] * sy[i], 2) + std::pow(sx[i] * y[i], 2);
  return std::sqrt(s);
}

double Determinant3(const Mat3& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

namespace {
template <class M>
M SquareProduct(const M& a, const M& b) {
  // Must start at zero, as the loops add to it; a separate result also lets the caller assign it
  // to one of the factors.
  M c{};
  const size_t n = a.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j)
      for (size_t k = 0; k < n; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}
}  // namespace

Mat3 MatMul3(const Mat3& a, const Mat3& b) { return SquareProduct(a, b); }

Mat4 MatMul4(const Mat4& a, const Mat4& b) { return SquareProduct(a, b); }

Vec3 MatVec3(const Mat3& m, const Vec3& v) { return {DotProduct3(m[0], v), DotProduct3(m[1], v), DotProduct3(m[2], v)}; }

Mat3 InvertMatrix3(const Mat3& m) {
  // All calls share this one buffer, so two inversions must not run at the same time. InvertMatrix
  // counts rows and columns from 1.
  static TSqMatrix work;  // 320 kB: kept off the stack
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) work(i + 1, j + 1) = m[i][j];
  uint8_t flag = 0;
  InvertMatrix(work, 3, flag);
  Mat3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = work(i + 1, j + 1);
  return r;
}

Mat3 TransposeMatrix3(const Mat3& m) {
  Mat3 t{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[i][j] = m[j][i];
  return t;
}

Mat3 InverseTranspose3(const Mat3& m) { return InvertMatrix3(TransposeMatrix3(m)); }

// Returns the inverse transposed, not the plain inverse: column i of the result times column k of
// m is 1 for i = k and 0 otherwise. Diagonal axes 2, 4, 5 have the determinant 40 and give 20/40 =
// 0.5 in the first place.
Mat3 ReciprocalCell(const Mat3& m) {
  const Mat3 cols = TransposeMatrix3(m);  // cols[i]: column i of m
  double det = Determinant3(m);
  // Written as a negation so that a determinant that is no number is caught too. In these cases
  // the cross products come out undivided.
  if (!(det > 0)) det = 1;
  const Mat3 r = {CrossProduct3(cols[1], cols[2]), CrossProduct3(cols[2], cols[0]), CrossProduct3(cols[0], cols[1])};
  Mat3 out{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[j][i] = r[i][j] / det;  // r[i] becomes column i
  return out;
}

// N receives the new vectors and S their esds, from the errors E of the old vectors and T of the
// matrix. N must be another object than L, which is still read after N is written. With T zero, a
// row 1 1 0 and errors 0.003 and 0.004 on the diagonal, S gets the row 0.003, 0.004, 0, of length
// 0.005.
void LatticeVectorEsd(const Mat3& M, const Mat3& L, const Mat3& E, const Mat3& T, Mat3& N, Mat3& S) {
  N = MatMul3(M, L);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += std::pow(M[i][k] * E[k][j], 2) + std::pow(T[i][k] * L[k][j], 2);
      S[i][j] = std::sqrt(s);
    }
}

// Shifts x by whole cells into the range from x0 up to, but not including, x0 + 1, apart from
// rounding: with x0 = 0, -0.25 becomes 0.75 and 1 becomes 0.
double ReduceToCell(double x0, double x) { return x - std::floor(x - x0); }

// Takes the coordinate first and the lower limit second, the reverse of ReduceToCell.
void ReduceCoordInPlace(double& x, double x0) { x = ReduceToCell(x0, x); }

// The shift is in fractions of the cell edges. Every atom is folded into 0 to 1, so even a zero
// shift moves atoms that lay outside.
void ShiftAtoms(tvzd& v, const Vec3& shift) {
  for (int i = 1; i <= v.AtomCount; ++i)
    for (int k = 0; k < 3; ++k) v.Xyz[i][k] = ReduceToCell(0, v.Xyz[i][k] + shift[k]);
}

}  // namespace morvelan
