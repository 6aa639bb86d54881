// Supercells, P1 expansion, rhombohedral/hexagonal and centred/primitive
// cells, supergroups with an origin shift and off-origin settings.
#include "suite/structure/structure_transform.h"

#include <cctype>
#include <cmath>
#include <memory>
#include <vector>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/space_group_files.h"
#include "suite/structure/structure_chemistry.h"
#include "suite/structure/structure_options.h"

namespace morvelan {

namespace {

// Copies what a supercell atom takes over from its source atom.
void CopySupercellAtom(const tvzd& s, int i, tvzd& t, int n) {
  t.Label[n] = s.Label[i];
  t.AtomicNumber[n] = s.AtomicNumber[i];
  t.Occupancy[n] = s.Occupancy[i];
  t.Biso[n] = s.Biso[i];
  t.Charge[n] = s.Charge[i];
  t.Moment[n] = s.Moment[i];
  t.Bvs[n] = s.Bvs[i];
  t.BvsR0[n] = s.BvsR0[i];
  t.BvsB[n] = s.BvsB[i];
  t.BvsDlim[n] = s.BvsDlim[i];
  t.BvsCharge[n] = s.BvsCharge[i];
  t.Rmt[n] = s.Rmt[i];
  t.NuclearCharge[n] = s.NuclearCharge[i];
  t.LocalRot[n] = s.LocalRot[i];
  if (n <= MaxSymOps && i <= MaxSymOps) t.AtomOperator[n] = s.AtomOperator[i];
  t.Wyckoff[n] = "1-";
}

// The unique positions of source atom i moved by (j, k, l); false when the
// target is full.
bool AddTranslatedAtom(const tvzd& s, const tvzdgen& g, int i, const std::array<int, 3>& f, int j, int k, int l,
                       bool scaleCell, tvzd& t) {
  const int nops = s.SymOpCount;
  const int shift[3] = {j, k, l};
  for (int o = 1; o <= nops; ++o) {
    const int p = PairIndex(nops, i, o);
    // A nonzero GenDup marks a position that repeats another one, so an atom on a special position
    // yields one atom per distinct position, not one per operator.
    if (g.GenDup[p] != 0) continue;
    if (t.AtomCount >= MaxAtoms) {
      AddMessage(FormatText("Too many generated atoms, maximum is %d", MaxAtoms));
      return false;
    }
    const int n = ++t.AtomCount;
    for (size_t a = 0; a < 3; ++a) {
      double x = g.GenFrac[p][a] + shift[a];
      // With factor 2, x = 0.25 in the second cell becomes (0.25 + 1) / 2 = 0.625; without
      // scaleCell it stays 1.25, outside the unchanged cell.
      if (scaleCell) x /= f[a];
      t.Xyz[n][a] = x;
    }
    CopySupercellAtom(s, i, t, n);
  }
  return true;
}

bool SameCoordinate(double a, double b, double tol) {
  // equal modulo a cell translation
  const double d = std::fabs(a - b);
  return d <= tol || std::fabs(d - 1) <= tol;
}

// Inversion centres of a lattice repeat every half cell, so the midpoint is folded into the first
// half: 0.9 and 0.3 give 0.6, then 0.1.
double Midpoint(double a, double b) {
  double m = (ReduceToCell(0, a) + ReduceToCell(0, b)) / 2;
  if (m >= 0.5) m -= 0.5;
  return m;
}

bool SameCentreCoordinate(double m, double c, double tol) {
  return std::fabs(m - c) <= tol || std::fabs(m - c + 0.5) <= tol || std::fabs(m - c - 0.5) <= tol;
}

}  // namespace

void MakeSupercell(const std::array<int, 3>& f, const tvzd& source, const tvzdgen& sourceGen, tvzd& target,
                   bool scaleCell, bool perAtom) {
  if (f[0] < 1 || f[1] < 1 || f[2] < 1) return;
  ClearVzd(target);
  target.FileName = source.FileName;
  target.Title = source.Title;
  bool room = true;
  // Per atom keeps the copies of one atom in a row; otherwise the whole content of one cell comes
  // before the next. A false room ends all four loops.
  if (perAtom) {
    for (int i = 1; i <= source.AtomCount && room; ++i)
      for (int j = 0; j < f[0] && room; ++j)
        for (int k = 0; k < f[1] && room; ++k)
          for (int l = 0; l < f[2] && room; ++l)
            room = AddTranslatedAtom(source, sourceGen, i, f, j, k, l, scaleCell, target);
  } else {
    for (int j = 0; j < f[0] && room; ++j)
      for (int k = 0; k < f[1] && room; ++k)
        for (int l = 0; l < f[2] && room; ++l)
          for (int i = 1; i <= source.AtomCount && room; ++i)
            room = AddTranslatedAtom(source, sourceGen, i, f, j, k, l, scaleCell, target);
  }
  target.CellLen = source.CellLen;
  target.CellAng = source.CellAng;
  if (scaleCell)
    for (size_t a = 0; a < 3; ++a) target.CellLen[a] *= f[a];
  CalcCell(target);
  target.FormulaUnits = scaleCell ? f[0] * f[1] * f[2] * source.FormulaUnits : source.FormulaUnits;
  target.SpaceGroup = "P1";
}

bool ExpandToP1() {
  {
    // MakeSupercell clears its target before it reads the source atoms, so slot 0 cannot be its
    // own target and goes through a work record. vzdgen() must already hold the generated
    // positions of slot 0.
    VzdSlot work;
    MakeSupercell({1, 1, 1}, vzdp[0], vzdgen(), work.Record(), false, false);
    CopyVzd(vzdp[0], work.Record());
  }
  return GenerateNeighbours(vzdp[0], vzdgen());
}

// "R-3mR" gives -1 and "R-3m" gives 1; a bare "R" also gives 1, since its single letter is the
// lattice and not the suffix.
int RhombohedralSetting(const tvzd& v) {
  const std::string sg = v.SpaceGroup.str();
  if (sg.empty() || std::toupper(static_cast<unsigned char>(sg.front())) != 'R') return 0;
  return std::toupper(static_cast<unsigned char>(sg.back())) == 'R' && sg.size() > 1 ? -1 : 1;
}

void ConvertRhombohedralAxes(tvzd& v, tvzdgen& g) {
  const int s = RhombohedralSetting(v);
  if (s == 0) return;
  ClearVzdSymmetry(v);
  std::string sg = v.SpaceGroup.str();
  if (s == -1) {
    CellPrimitiveToCentred(v, 'R');
    AtomsPrimitiveToCentred(v, g, 'R');
    sg.pop_back();
  } else {
    CellCentredToPrimitive(v);
    AtomsCentredToPrimitive(v, g);
    sg += "R";
  }
  v.SpaceGroup = sg;
  ClearVzdSymmetry(v);
  GenerateNeighbours(v, g);
}

void TransformAtoms(tvzd& v, tvzdgen& g, const Mat3& T) {
  auto transform = [&T](Vec3& x) {
    x = MatVec3(T, x);
    for (double& c : x) ReduceCoordInPlace(c, 0);
  };
  for (int i = 1; i <= v.AtomCount; ++i) transform(v.Xyz[i]);
  // One entry per pair of atom and operator, counted from 1. They are transformed along with the
  // atoms so that both lists refer to the same axes; only the atoms are snapped.
  const int n = v.AtomCount * v.SymOpCount;
  for (int p = 1; p <= n; ++p) transform(g.GenFrac[p]);
  SnapCoordinates(v);
}

namespace {
// Lattice points per centred cell, which is also its volume in primitive cells; 0 makes both
// callers leave the structure as it is.
int CentringOrder(char letter) {
  switch (letter) {
    case 'A': case 'B': case 'C': case 'I': return 2;
    case 'F': return 4;
    case 'R': return 3;
    default: return 0;
  }
}
}  // namespace

void AtomsCentredToPrimitive(tvzd& v, tvzdgen& g) {
  const char letter = v.SpaceGroup.empty() ? ' ' : v.SpaceGroup.str()[0];
  const int order = CentringOrder(letter);
  if (order == 0) return;
  TransformAtoms(v, g, CentringTables().Transpose[static_cast<size_t>(CentringIndex(letter))]);
  for (int i = 1; i <= v.AtomCount; ++i) v.Multiplicity[i] /= order;
  v.FormulaUnits /= order;
  // An F cell with Z = 4 gives 1, but one with Z = 2 would fall below one formula unit and is
  // stored as -1.
  if (std::fabs(v.FormulaUnits) < 1) v.FormulaUnits = -1;
}

void AtomsPrimitiveToCentred(tvzd& v, tvzdgen& g, char letter) {
  if (!v.SpaceGroup.empty() && v.SpaceGroup.str()[0] == 'R') letter = 'R';
  const int order = CentringOrder(letter);
  if (order == 0) return;
  TransformAtoms(v, g, CentringTables().InverseTranspose[static_cast<size_t>(CentringIndex(letter))]);
  v.FormulaUnits *= order;
}

bool CheckStoichiometry(const std::string& before) {
  const std::string now = vzdp[0].Formula.str();
  if (before == now) return true;
  AddMessage(FormatText("ERROR: Stoichiometry has changed %s=>%s", before, now));
  return false;
}

double CoordTolerance() { return Options.CoordTolerance > 0 ? Options.CoordTolerance : 0.0001; }

// Works on v in place: the atoms stay shifted and marked, so the callers pass a copy. The group
// holds only if every distinct image of an unmarked atom lands on an atom of the same type. In
// P-1, two equal atoms at 0.1 and 0.9 on all axes are images of each other; the second is marked
// and the result is 1.
int TestGroupWithShift(tvzd& v, const Vec3& shift) {
  if (MatchGroupToLattice(v) < 0) return -1;
  const double tol = CoordTolerance();
  ShiftAtoms(v, shift);
  auto g = std::make_unique<tvzdgen>();
  RegenerateAtoms(v, *g, {0, 0, 0});
  const int nops = v.SymOpCount;
  for (int s = 1; s <= v.AtomCount; ++s) {
    if (v.AtomicNumber[s] < 0) continue;
    for (int o = 1; o <= nops; ++o) {
      const int p = PairIndex(nops, s, o);
      if (g->GenDup[p] != 0) continue;
      bool found = false;
      for (int j = 1; j <= v.AtomCount; ++j) {
        if (!SameAtomType(v, s, j)) continue;
        const Vec3& a = g->GenFrac[p];
        const Vec3& b = g->GenFrac[PairIndex(nops, j, 1)];
        if (!(SameCoordinate(a[0], b[0], tol) && SameCoordinate(a[1], b[1], tol) && SameCoordinate(a[2], b[2], tol)))
          continue;
        found = true;
        // An atom that falls on itself stays the representative of its orbit. The loop does not
        // stop at the first match, so all matching atoms on that position are marked.
        if (j != s && v.AtomicNumber[j] > 0) v.AtomicNumber[j] = -v.AtomicNumber[j];
      }
      if (!found) return -1;
    }
  }
  int kept = 0;
  for (int s = 1; s <= v.AtomCount; ++s)
    if (v.AtomicNumber[s] >= 0) ++kept;
  return kept;
}

int FindInversionCentre(const tvzd& v, InversionShifts& shifts) {
  const double tol = CoordTolerance();
  VzdSlot work;
  tvzd& copy = work.Record();
  std::vector<int> candidates;
  // An inversion must send atom 1 to an atom of its own type, so the midpoints of atom 1 with
  // these atoms, itself included, are the only centres to try. v has to list the whole cell, as it
  // does after ExpandToP1.
  for (int q = 1; q <= v.AtomCount; ++q)
    if (SameAtomType(v, q, 1)) candidates.push_back(q);
  int count = 0;
  for (int q : candidates) {
    Vec3 c{};
    for (size_t a = 0; a < 3; ++a) c[a] = Midpoint(v.Xyz[q][a], v.Xyz[1][a]);
    bool survives = true;
    // A filter ahead of the full test: every candidate needs a partner whose midpoint with it is
    // c. Atoms of other types are checked only by the P-1 test below.
    for (int p : candidates) {
      bool paired = false;
      for (int r : candidates) {
        bool all = true;
        for (size_t a = 0; a < 3 && all; ++a) all = SameCentreCoordinate(Midpoint(v.Xyz[r][a], v.Xyz[p][a]), c[a], tol);
        if (all) {
          paired = true;
          break;
        }
      }
      if (!paired) {
        survives = false;
        break;
      }
    }
    if (!survives) continue;
    Vec3 shift{};
    // The shift is the negated centre: a centre at 0.25 gives -0.25.
    for (size_t a = 0; a < 3; ++a) shift[a] = -(c[a] >= 0.5 ? c[a] - 0.5 : c[a]);
    CopyVzd(copy, v);
    // The copy's own operators would be kept by the loading: the test is
    // against the operators of P-1.
    ClearSpaceGroup(copy);
    copy.SpaceGroup = "P-1";
    if (LoadSymmetry(copy) != 0 || TestGroupWithShift(copy, shift) <= 0) continue;
    if (count < MaxInversionShifts) ++count;
    shifts[count] = shift;
  }
  return count;
}

void ChangeSpaceGroup(const std::string& text) {
  VzdSlot work1, work2;  // the second slot is kept free for the loading of the group
  ExpandToP1();
  const std::string compact = CompactSpaces(text);
  std::string rest = compact, symbol, item;
  CutHead(rest, symbol, ' ');
  Vec3 shift{};
  for (double& x : shift) {
    CutHead(rest, item, ' ');
    // A missing or unreadable shift counts as 0, so a bare symbol changes the group without moving
    // the origin.
    if (!StrToRealOk(item, x)) x = 0;
  }
  tvzd& w = work1.Record();
  CopyVzd(w, vzdp[0]);
  ClearSpaceGroup(w);
  w.SpaceGroup = symbol;
  const int r = LoadSymmetry(w);
  if (r == -2) {
    AddMessage(FormatText("Space group %s: does not match lattice", w.SpaceGroup.str()));
    return;
  }
  if (r != 0) {
    AddMessage(FormatText("Space group %s: not found", w.SpaceGroup.str()));
    return;
  }
  if (TestGroupWithShift(w, shift) <= 0) {
    AddMessage(FormatText("%s: is not Supergroup", compact));
    return;
  }
  // Runs backwards so that a removal does not renumber atoms still to be visited; one
  // representative of each orbit remains.
  for (int i = w.AtomCount; i >= 1; --i)
    if (w.AtomicNumber[i] < 0) DeleteAtom(w, i);
  // This is the formula of the P1 expansion, so it has to be read before slot 0 is overwritten.
  const std::string formula = vzdp[0].Formula.str();
  CopyVzd(vzdp[0], w);
  GenerateNeighbours(vzdp[0], vzdgen());
  CheckStoichiometry(formula);
}

void TransformOffOrigin() {
  tvzd& v = vzdp[0];
  // Copied before ExpandToP1 replaces the symbol by P1; without its final S it names the group to
  // change to.
  const std::string sg = v.SpaceGroup.str();
  if (!v.InversionOffOrigin || sg.empty() || sg.back() != 'S') return;
  ExpandToP1();
  InversionShifts shifts;
  const int found = FindInversionCentre(vzdp[0], shifts);
  if (found < 1) return;
  // A centre of the atoms need not be one of the group: the atoms of one
  // site at the origin of origin choice 1 (Pn-3m, Pn-3n, Fd-3c) have centres
  // of their own between them. The first centre under which the group of
  // origin choice 2 holds the atoms is taken; without one the first, which
  // is refused as the single centre was.
  const std::string group = sg.substr(0, sg.size() - 1);
  int chosen = 1;
  {
    const MessageCollectorType before = MessageCollector;  // the trials report nothing
    VzdSlot work;
    tvzd& w = work.Record();
    for (int k = 1; k <= found; ++k) {
      // Each trial needs a fresh copy because TestGroupWithShift moves and marks the atoms.
      CopyVzd(w, vzdp[0]);
      ClearSpaceGroup(w);
      w.SpaceGroup = group;
      if (LoadSymmetry(w) == 0 && TestGroupWithShift(w, shifts[k]) > 0) {
        chosen = k;
        break;
      }
    }
    MessageCollector = before;
  }
  // The shift travels as text with six significant digits: 1/3 becomes 0.333333, well within the
  // default tolerance of 1e-4.
  ChangeSpaceGroup(
      FormatText("%s %g %g %g", group, shifts[chosen][0], shifts[chosen][1], shifts[chosen][2]));
}

}  // namespace morvelan
