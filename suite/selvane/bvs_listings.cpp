// Bond-valence listings: sums stored in the structure on screen, the bond
// lines of one atom with runs of equal bonds merged, and the all-atoms table.
#include "suite/selvane/bvs_listings.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/distance_listings.h"
#include "suite/structure/bond_valence.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/structure_chemistry.h"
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

// Why an atom has no sum against the anion of the table: a cation whose
// element has no row at any valence, or whose rows find no anion within
// their cut-off; the anion, when no cation within the search limit has a
// row. One cause holds, and it is the one named.
std::string NoSumCause(tvzd& v, int atom, int kind) {
  const BvsAnion& a = BvsAnionOf(kind);
  const std::string table = FormatText("BVS%2.2d.tab", a.AtomicNumber);
  if (v.AtomicNumber[atom] == a.AtomicNumber)
    return FormatText("no cation within the search limit of %4.2f A has a row in %s", Options.LimitBvs, table);
  const std::string element = ElementSymbolOf(v.AtomicNumber[atom]);
  double cutOff = 0;
  for (int valence = 1; valence <= MaxBvsValence; ++valence) {
    double B = 0, Dlim = 0;
    if (FindBvsParams(v, atom, valence, kind, B, Dlim) > 0) cutOff = std::max(cutOff, Dlim);
  }
  if (!(cutOff > 0)) return FormatText("%s has no row for %s", table, element.empty() ? "its element" : element);
  return FormatText("no %s lies within the cut-off of %4.2f A of %s's rows in %s", a.Symbol, cutOff, element, table);
}

// Atoms left without a sum are named with their cause, so an empty cell is
// not read as a valence of 0; atoms of one cause share a line.
void NoteAtomsWithoutSum(tvzd& v, int first, int last, int kind) {
  std::vector<std::pair<std::string, std::string>> causes;  // cause, labels
  for (int i = first; i <= last; ++i) {
    if (v.Bvs[i] != 0) continue;
    const std::string cause = NoSumCause(v, i, kind), label = TrimRightSpaces(v.Label[i].str());
    auto it = std::find_if(causes.begin(), causes.end(), [&](const auto& c) { return c.first == cause; });
    if (it == causes.end())
      causes.push_back({cause, label});
    else
      it->second += ", " + label;
  }
  for (const auto& c : causes)
    AddMessage(FormatText("No bond-valence sum against %s for %s: %s", BvsAnionOf(kind).Symbol, c.second, c.first));
}

// A sum as the grid shows it: empty for an atom without one.
std::string SumText(double sum) { return sum != 0 ? FormatText("%6.2f", sum) : std::string(); }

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
  view.AddOutputLine(TrimRightSpaces("BVS: " + SumText(v.Bvs[atom])));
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
    std::string line = TrimRightSpaces(FormatText("%s %s", v.Label[i].str(), SumText(v.Bvs[i])));
    if (v.Bvs[i] > 0)
      line += FormatText("    (%6.3f %6.3f %2d %6.3f)", v.BvsR0[i], v.BvsB[i], v.BvsCharge[i], v.BvsDlim[i]);
    view.AddOutputLine(line);
  }
  view.EndOutput();
}

}  // namespace morvelan::selvane
