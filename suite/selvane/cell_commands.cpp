// The P1 expansion, origin shifts, the cell-matrix transformation and the
// reduced-cell search of the structure on screen.
#include "suite/selvane/cell_commands.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/structure_chemistry.h"
#include "suite/structure/structure_transform.h"
#include "suite/structure/vzd_record.h"

namespace morvelan::selvane {

std::string CoordToleranceLine() { return FormatText("Xelim: %8.7f", CoordTolerance()); }
void OutputCoordTolerance(TSelvaneView& view) { view.AddOutputLine(CoordToleranceLine()); }

void TransformToP1(TSelvaneView& view) {
  ExpandToP1();
  view.StructureChanged();
}

// Makes no test of its own for P1: each call runs the expansion and has the view recompute. The
// result is always true.
bool EnsureP1(TSelvaneView& view) {
  TransformToP1(view);
  return true;
}

void ShiftOriginPrompt(TSelvaneView& view) {
  tvzd& v = vzdp[0];
  // The expansion comes before the prompt, so the structure stays expanded even when the prompt is
  // cancelled.
  EnsureP1(view);
  std::string answer;
  if (!GetPrompter().InputQuery("Shift of the atom positions", "OriginShift_X  Y  Z", answer) || answer.empty())
    return;
  std::string rest = CompactSpaces(answer);
  Vec3 shift{};
  std::string text;
  for (int k = 0, word = 0; word < 3 && !rest.empty(); ++word) {
    std::string item;
    CutHead(rest, item, ' ');
    double x = 0;
    // Numbers are tried before labels, so a label that reads as a number counts as a number. Words
    // fill x, y, z in order: "0.25 ? 0.5" gives 0.25, 0, 0.5 when no atom is labelled "?".
    if (StrToRealOk(item, x)) {
      shift[k++] = x;
      continue;
    }
    int atom = 0;
    for (int i = 1; i <= v.AtomCount && atom == 0; ++i)
      if (DelBlanks(v.Label[i].str()) == item) atom = i;
    if (atom == 0) {  // neither a number nor a label: this component is 0
      ++k;
      continue;
    }
    // A label sets all three components to minus the position of the first atom bearing it,
    // replacing numbers typed before it, and ends the reading.
    for (int c = 0; c < 3; ++c) shift[c] = -v.Xyz[atom][c];
    text = FormatText("%s:", item);
    break;
  }
  for (int c = 0; c < 3; ++c) text = FormatText("%s %7.5f", text, shift[c]);
  view.ShowStatus(text);
  if (shift[0] != 0 || shift[1] != 0 || shift[2] != 0) {
    ShiftAtoms(v, shift);
    view.StructureChanged();
  }
}

// Changes only the translation column; rotation parts and atoms stay, so the caller has to keep
// the atoms in step.
void ShiftOperatorOrigin(tvzd& v, const Vec3& s) {
  if ((s[0] == 0 && s[1] == 0 && s[2] == 0) || v.SymOpCount <= 0) return;
  for (int k = 1; k <= v.SymOpCount; ++k) {
    Op34& op = v.SymOp[k];
    for (int r = 0; r < 3; ++r) {
      // The operator x -> Rx + t of the frame whose origin is s, written in
      // the old frame: t - Rs + s (the identity keeps a zero translation).
      double t = op[r][3] - (op[r][0] * s[0] + op[r][1] * s[1] + op[r][2] * s[2]) + s[r];
      // Wraps into -0.49 up to but not including 0.51, so that 0.5 and -0.5 both become 0.5. An
      // inversion at zero with s = 0.25 on an axis gets 0.25 + 0.25 = 0.5 there.
      op[r][3] = t - std::floor(t + 0.49);
    }
  }
}

// Old cells to stack along each axis so the new cell finds its atoms: the larger of the spread and
// the sum of a row, rounded up. Row 1 1 0 has spread 1 and sum 2, giving 2; row 1 -1 0 has spread
// 2 and sum 0, also giving 2.
std::array<int, 3> CellMatrixFactors(const Mat3& M) {
  std::array<int, 3> n{};
  for (int i = 0; i < 3; ++i) {
    const double lo = std::min({1.0, M[i][0], M[i][1], M[i][2]});
    const double hi = std::max({0.0, M[i][0], M[i][1], M[i][2]});
    const double sum = M[i][0] + M[i][1] + M[i][2];
    n[i] = static_cast<int>(std::ceil(std::max(std::fabs(hi - lo), std::fabs(sum))));
  }
  return n;
}

void ApplyCellMatrix(TSelvaneView& view, Mat3 M) {
  EnsureP1(view);
  // Entries are snapped before the determinant and the factors use them. The rounding up is
  // sensitive to noise: a row sum of 1.0000001 would ask for 2 cells.
  for (auto& row : M)
    for (double& x : row) SnapFractionalValue(x);
  const double det = Determinant3(M);
  // A nearly singular matrix is refused because the determinant is divided by and the matrix
  // inverted below. The structure has been expanded to P1 by then.
  if (std::fabs(det) < 0.01) return;
  tvzd& v = vzdp[0];
  {
    VzdSlot work;
    MakeSupercell(CellMatrixFactors(M), v, vzdgen(), work.Record(), false, true);
    CopyVzd(v, work.Record());
  }
  TransformCell(v, M);
  TransformAtoms(v, vzdgen(), InverseTranspose3(M));
  const double inverse = 1 / det;
  if (std::fabs(inverse - std::trunc(inverse)) < 0.01) v.FormulaUnits = static_cast<double>(PascalRound(v.FormulaUnits * det));
  else v.FormulaUnits = -1;
  // A small determinant can round the number to 0: 1 times 0.25 gives 0, which is stored as -1.
  if (v.FormulaUnits == 0) v.FormulaUnits = -1;
  LinkSharedSites(v);
  // Runs downwards so that a deletion does not move atoms still to be tested.
  for (int i = v.AtomCount; i >= 1; --i)
    if (v.SiteLink[i] < 0) DeleteAtom(v, i);
  view.StructureChanged();
}

namespace {

// Equal modulo whole cells within tol on every axis.
bool SamePeriodic(const Vec3& a, const Vec3& b, double tol) {
  for (int c = 0; c < 3; ++c) {
    double d = a[c] - b[c];
    // Leaves the distance to the nearest image, between -0.5 and 0.5: 0.999 against 0.001 gives
    // 0.998 - 1 = -0.002. The tolerance is thus in fractions of the cell, not in Angstrom.
    d -= std::floor(d + 0.5);
    if (std::fabs(d) > tol) return false;
  }
  return true;
}

// The rank of a cell's lattice letter; 6 counts as triclinic.
int LatticeRank(char letter, double alpha, double beta, double gamma) {
  switch (letter) {
    case 'C': return 0;
    case 'T': return 1;
    case 'H': case 'R': return 2;
    case 'O': return 3;
    case 'M': {
      // Monoclinic cells with all angles within 10 degrees of 90 rank ahead of the others: beta 95
      // gives 4, beta 110 gives 5.
      bool near90 = std::fabs(alpha - 90) < 10 && std::fabs(beta - 90) < 10 && std::fabs(gamma - 90) < 10;
      return near90 ? 4 : 5;
    }
    default: return 6;
  }
}

}  // namespace

// Searches for smaller cells in three stages: difference vectors from atom r to atoms of its type,
// those that are translations of the whole structure, then triples of these as cell axes. It fills
// CellVectorTable and leaves applying a cell to others. r counts atoms after the P1 expansion.
void ReduceCell(TSelvaneView& view, int r) {
  CellVectorTableType& t = CellVectorTable;
  EnsureP1(view);
  tvzd& v = vzdp[0];
  if (r < 1 || r > v.AtomCount) return;
  const double tol = CoordTolerance();
  view.BeginOutput();
  OutputCoordTolerance(view);
  // The table is shared and outlives the call, so it is emptied first; an early return then leaves
  // no rows of an earlier search.
  t.CellVectorCount = 0;
  t.CellList.clear();
  t.CellListTotal = 0;
  {
    VzdSlot work;
    tvzd& w = work.Record();
    CopyVzd(w, v);
    // The window is moved on copies of the structure and its generated atoms, so slot 0 and the
    // shared generated atoms keep theirs.
    auto g = std::make_unique<tvzdgen>(vzdgen());
    const int nops = std::max(1, w.SymOpCount);
    SetGeneratedWindow(w, *g, 0, 0, 0);
    // Held by value, since each later SetGeneratedWindow works on the same g.
    const Vec3 home = g->GenFrac[PairIndex(nops, r, 1)];
    for (int i = -1; i <= 1; ++i)
      for (int j = -1; j <= 1; ++j)
        for (int k = -1; k <= 1; ++k) {
          SetGeneratedWindow(w, *g, i, j, k);
          for (int a = 1; a <= w.AtomCount; ++a) {
            if (!SameAtomType(w, a, r)) continue;
            const Vec3& p = g->GenFrac[PairIndex(nops, a, 1)];
            const Vec3 d{p[0] - home[0], p[1] - home[1], p[2] - home[2]};
            // Differences of exactly one cell stay, so whole cell edges can serve as axes next to
            // shorter vectors. The zero vector of atom r to itself is counted too.
            if (std::fabs(d[0]) > 1 || std::fabs(d[1]) > 1 || std::fabs(d[2]) > 1) continue;
            if (t.CellVectorCount >= CellVectorLimit) {
              AddMessage(FormatText("Too many vectors: %d", CellVectorLimit));
              return;
            }
            ++t.CellVectorCount;
            t.CellVectorCoef[t.CellVectorCount] = d;
            t.CellVectorTranslation[t.CellVectorCount] = false;
          }
        }
  }
  view.AddOutputLine(FormatText("All vectors %s-%s:    %d", v.Label[r].str(), v.Label[r].str(), t.CellVectorCount));
  // A vector is a translation when it carries every atom onto an atom of its
  // own type (every atom is tested, the reference type included).
  int kept = 0;
  for (int n = 1; n <= t.CellVectorCount; ++n) {
    const Vec3 d = t.CellVectorCoef[n];
    bool translation = true;
    for (int a = 1; a <= v.AtomCount && translation; ++a) {
      const Vec3 p{ReduceToCell(0, v.Xyz[a][0]) + d[0], ReduceToCell(0, v.Xyz[a][1]) + d[1],
                   ReduceToCell(0, v.Xyz[a][2]) + d[2]};
      bool found = false;
      for (int u = 1; u <= v.AtomCount && !found; ++u) found = SameAtomType(v, a, u) && SamePeriodic(p, v.Xyz[u], tol);
      translation = found;
    }
    if (!translation) continue;
    ++kept;
    // Packs the translations to the front of the same arrays; kept never passes n, so no untested
    // vector is overwritten.
    t.CellVectorCoef[kept] = d;
    t.CellVectorTranslation[kept] = true;
  }
  t.CellVectorCount = kept;
  view.AddOutputLine(FormatText("Vectors with transl.sym.: %d", kept));
  if (kept == 0) return;
  for (int n = 1; n <= kept; ++n) t.CellVectorCart[n] = MatVec3(v.OrthoMatrix, t.CellVectorCoef[n]);
  const Vec3 origin{};
  int triclinic = 0;
  for (int a = 1; a <= kept; ++a)
    for (int b = a + 1; b <= kept; ++b)
      for (int c = b + 1; c <= kept; ++c) {
        const Vec3 &A = t.CellVectorCart[a], &B = t.CellVectorCart[b], &C = t.CellVectorCart[c];
        const double vol = DotProduct3(A, CrossProduct3(B, C));
        const double det =
            DotProduct3(t.CellVectorCoef[a], CrossProduct3(t.CellVectorCoef[b], t.CellVectorCoef[c]));
        const double ratio = std::fabs(vol / v.Volume);
        // Drops flat triples, such as those with the zero vector, and cells no smaller than the
        // present one. Axes ½ ½ 0, ½ -½ 0 and 0 0 1 give a ratio of 0.5 and pass. The negated test
        // also drops a ratio that is not a number.
        if (!(ratio > 0.01 && ratio < 0.99)) continue;
        const double alpha = VectorAngle(origin, B, C), beta = VectorAngle(origin, C, A),
                     gamma = VectorAngle(origin, A, B);
        if (!(alpha > 25 && beta > 25 && gamma > 25)) continue;
        char axis = ' ';
        const char letter = LatticeFromCell(axis, VectorLength(A), VectorLength(B), VectorLength(C), alpha, beta, gamma);
        const int rank = LatticeRank(letter, alpha, beta, gamma);
        if (rank >= 6) {
          ++triclinic;
          continue;
        }
        // The first three columns are indices into the packed vector arrays, so these must stay
        // unchanged while the rows are in use. The determinant keeps its sign, the volume does
        // not.
        t.CellList.push_back({FormatText("%2d", a), FormatText("%2d", b), FormatText("%2d", c),
                              FormatText("%6.3f", det), FormatText("%8.2f", std::fabs(vol)),
                              FormatText("%6.2f", alpha), FormatText("%6.2f", beta), FormatText("%6.2f", gamma),
                              std::string(1, letter), FormatText("%8.2f", static_cast<double>(rank))});
      }
  const int rows = static_cast<int>(t.CellList.size());
  view.AddOutputLine(FormatText("Monoclinic-Cubic: %d   Triclinic: %d", rows, triclinic));
  if (rows == 0) return;
  t.CellListTotal = rows;
  // The total is set before the dialog is called, and the hook may be empty.
  if (t.ShowCellMatDialog) t.ShowCellMatDialog();
}

}  // namespace morvelan::selvane
