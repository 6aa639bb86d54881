// Bond-valence listings: sums stored in the structure on screen, the bond
// lines of one atom with runs of equal bonds merged, and the all-atoms table.
#include "suite/selvane/bvs_listings.h"

#include <cmath>
#include <string>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/distance_listings.h"
#include "suite/structure/bond_valence.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/vzd_record.h"

namespace morvelan::selvane {

namespace {

// The valence CalcBvs starts from: 0 lets it choose.
int StartValence(const tvzd& v, int atom) {
  return Options.TestAllValencies ? 0 : static_cast<int>(PascalRound(v.Charge[atom]));
}

// The anion symbol in two characters, as the tables hold it ("O "), so the
// column heads close their bracket after the letter.
std::string AnionSymbol(int kind) { return PadTo(BvsAnionOf(kind).Symbol, 2); }

std::string CloseBracket(std::string head) {
  size_t p = head.find(" )");
  if (p != std::string::npos) head.replace(p, 2, ") ");
  return head;
}

bool ValidKind(int kind) { return kind >= 1 && kind <= BvsTableCount; }

// Atoms left without a sum are named, so an empty cell is not read as a
// valence of 0: their element has no row in the anion's table (the shipped
// tables are small; users add their own rows) or no bond within its cut-off.
void NoteAtomsWithoutSum(const tvzd& v, int first, int last, int kind) {
  std::string labels;
  for (int i = first; i <= last; ++i)
    if (v.Bvs[i] == 0) labels += (labels.empty() ? "" : ", ") + TrimRightSpaces(v.Label[i].str());
  if (labels.empty()) return;
  AddMessage(FormatText("No bond-valence sum against %s for %s: the table BVS%2.2d.tab has no parameters for the "
                        "element, or it has no bond within the cut-off",
                        BvsAnionOf(kind).Symbol, labels, BvsAnionOf(kind).AtomicNumber));
}

}  // namespace

void ListBvsOneAtom(TSelvaneView& view, int kind) {
  tvzd& v = vzdp[0];
  const int atom = view.SelectedAtom();
  if (atom < 1 || atom > v.AtomCount || !ValidKind(kind)) return;
  int valence = StartValence(v, atom);
  v.Bvs[atom] = CalcBvs(v, vzdgen(), atom, kind, valence);
  view.ShowStructure();
  view.SelectAtom(atom);
  view.BeginOutput();
  const DistanceStateType& s = DistanceState;
  const int dd = Options.DecimalsDistances;
  double occupancy = 0;
  for (int i = 1; i <= s.DistCount; ++i) occupancy += v.Occupancy[s.DistList[i].Neighbour];
  view.AddOutputLine(FormatText(" %s: %d(%4.2f) bonds", v.Label[atom].str(), s.DistCount, occupancy));
  view.AddOutputLine(CloseBracket(FormatText("%s %5s(%2s) %*s %4s %5s %6s %6s", "Atom", "BVS", AnionSymbol(kind), dd,
                                             "dist", "ro", 'B', "ch", "dlim")));
  int c = 1;
  for (int i = 1; i <= s.DistCount; ++i) {
    if (SameDistanceAsNext(i)) {
      ++c;
      continue;
    }
    const TDistEntry& e = s.DistList[i];
    view.AddOutputLine(FormatText(" %s %5.2f   %*.*f %6.3f %6.3f %2d %6.3f %d\u00D7%s", v.Label[e.Neighbour].str(),
                                  e.DistEsd, dd + 3, dd, e.Dist, e.PairR0, e.PairB, e.PairValence, e.PairDlim, c,
                                  OccupancyNote(e.Neighbour)));
    c = 1;
  }
  view.AddOutputLine(FormatText("BVS: %6.2f", v.Bvs[atom]));
  NoteAtomsWithoutSum(v, atom, atom, kind);
  if (v.AtomicNumber[atom] != BvsAnionOf(kind).AtomicNumber) {
    for (int i = 1; i <= MaxBvsValence; ++i) {
      const double sum = BvsState.BvsValenceSums[i];
      if (!(sum > 0)) continue;
      double B = 0, Dlim = 0;
      const double R0 = FindBvsParams(v, atom, i, kind, B, Dlim);
      view.AddOutputLine(FormatText("%s%d: %4.2f (%4.2f) %5.3f %5.3f %5.3f", i == valence ? "=>" : "  ", i, sum,
                                    std::fabs(sum - i), R0, B, Dlim));
    }
  }
  view.EndOutput();
}

void ListBvsAllAtoms(TSelvaneView& view, bool listed, int kind) {
  tvzd& v = vzdp[0];
  if (!ValidKind(kind)) return;
  for (int i = 1; i <= v.AtomCount; ++i) {
    int valence = StartValence(v, i);
    v.Bvs[i] = CalcBvs(v, vzdgen(), i, kind, valence);
  }
  view.ShowStructure();
  NoteAtomsWithoutSum(v, 1, v.AtomCount, kind);
  if (!listed) return;
  view.BeginOutput();
  view.AddOutputLine(CloseBracket(FormatText("%4s %5s(%2s)", "Atom", "BVS", AnionSymbol(kind))) +
                     FormatText(" (%3s %5s %6s %6s)", "ro", 'B', "ch", "dlim"));
  for (int i = 1; i <= v.AtomCount; ++i) {
    std::string line = FormatText("%s %6.2f", v.Label[i].str(), v.Bvs[i]);
    if (v.Bvs[i] > 0)
      line += FormatText("    (%6.3f %6.3f %2d %6.3f)", v.BvsR0[i], v.BvsB[i], v.BvsCharge[i], v.BvsDlim[i]);
    view.AddOutputLine(line);
  }
  view.EndOutput();
}

}  // namespace morvelan::selvane
