// Distance and angle listings: the head line, the distance lines of each
// output mode, the average and the angle lines, the widening of the limit,
// the commands that choose central atoms and candidates, and the second
// coordination sphere as tab-separated records.
#include "suite/selvane/distance_listings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/selvane_state.h"
#include "suite/selvane/structure_edits.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/list_choice.h"
#include "suite/structure/structure_chemistry.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/vzd_record.h"

namespace morvelan::selvane {

namespace {

// The multiplication sign after a bond or angle count.
const char* const kTimes = "\u00D7";

// An uncertainty in units of the last of `decimals` decimals.
long long EsdUnits(double esd, int decimals) { return PascalRound(std::pow(10.0, decimals) * esd); }

// Returns an empty string for a number outside 1..AtomCount, so a listing line can be built from
// any atom number without a check of its own.
std::string LabelOf(int atom) {
  const tvzd& v = vzdp[0];
  return atom >= 1 && atom <= v.AtomCount ? v.Label[atom].str() : std::string();
}

// A fractional position as written by the full modes: kept for mode 2,
// Cartesian for mode 3.
Vec3 ListedPosition(const Vec3& frac, int mode) {
  // Callers must pass the central atom and its neighbours through the same mode; a difference of
  // the two is meaningful only when both are fractional or both Cartesian.
  return mode == 3 ? MatVec3(vzdp[0].OrthoMatrix, frac) : frac;
}

// Each pass feeds the text back in as the first argument, so the three numbers are appended one
// after the other. The width dc + 3 leaves room for a sign, one digit and the point: with dc = 4,
// "-0.1234" fills the 7 places exactly.
std::string AppendCoordinates(std::string text, const Vec3& p) {
  const int dc = Options.DecCoordination;
  for (int k = 0; k < 3; ++k) text = FormatText("%s %*.*f", text, dc + 3, dc, p[k]);
  return text;
}

// Writes the entries the last search left in DistanceState, in list order. Mode 0 merges
// neighbouring entries, mode 1 gives one line per contact, and modes 2 and 3 add the neighbour's
// position; any other mode writes nothing. The centre matters only in modes 2 and 3 and must
// already be in the basis of that mode.
void WriteDistanceLines(TSelvaneView& view, int mode, const Vec3& centre) {
  const DistanceStateType& s = DistanceState;
  const int dd = Options.DecimalsDistances;
  if (mode == 0) {
    int c = 0;
    double sumDist = 0, sumEsd = 0;
    for (int i = 1; i <= s.DistCount; ++i) {
      const TDistEntry& e = s.DistList[i];
      ++c;
      sumDist += e.Dist;
      sumEsd += e.DistEsd;
      // Only consecutive entries are merged, so equal distances must lie next to each other in the
      // list. Entries 2.10, 2.10, 2.14 with the first two alike skip the output at i = 1, write
      // 4.20 / 2 = 2.10 with count 2 at i = 2, then start afresh. The last entry has to compare as
      // different, or its group would never be written.
      if (SameDistanceAsNext(i)) continue;
      // The uncertainty shown is the plain mean of the group's uncertainties, in units of the last
      // decimal: 0.002 with three decimals prints as (2). The labels are those of the group's last
      // entry.
      view.AddOutputLine(FormatText(std::string(" %s- %s %*.*f(%d) %d") + kTimes + "%s", LabelOf(e.Central),
                                    LabelOf(e.Neighbour), dd + 3, dd, sumDist / c, EsdUnits(sumEsd / c, dd), c,
                                    SiteOccupancyNote(e.Neighbour)));
      c = 0;
      sumDist = sumEsd = 0;
    }
  } else if (mode == 1) {
    for (int i = 1; i <= s.DistCount; ++i) {
      const TDistEntry& e = s.DistList[i];
      view.AddOutputLine(FormatText(" %s- %s,%2d %*.*f(%d) %s %s", LabelOf(e.Central), LabelOf(e.Neighbour), e.Oper,
                                    dd + 3, dd, e.Dist, EsdUnits(e.DistEsd, dd), e.CellText.str(),
                                    SiteOccupancyNote(e.Neighbour)));
    }
  } else if (mode == 2 || mode == 3) {
    const tvzd& v = vzdp[0];
    const tvzdgen& g = vzdgen();
    for (int i = 1; i <= s.DistCount; ++i) {
      const TDistEntry& e = s.DistList[i];
      // GenFrac holds the position made by the symmetry operation alone; the cell shift of this
      // contact is added to reach the neighbour that was actually measured.
      Vec3 frac = g.GenFrac[PairIndex(v.SymOpCount, e.Neighbour, e.Oper)];
      for (int k = 0; k < 3; ++k) frac[k] += e.Cell[k];
      Vec3 p = ListedPosition(frac, mode);
      // Subtracted after the conversion, because centre arrives already converted by
      // ListDistances. The listed numbers then form the vector from the central atom to the
      // neighbour.
      if (Options.FullOutputXyzDiff)
        for (int k = 0; k < 3; ++k) p[k] -= centre[k];
      std::string bond = FormatText(" %s- %s,%2d %*.*f(%d)", LabelOf(e.Central), LabelOf(e.Neighbour), e.Oper,
                                    dd + 3, dd, e.Dist, EsdUnits(e.DistEsd, dd));
      view.AddOutputLine(FormatText("%s %s %s", bond, AppendCoordinates("", p),
                                    SiteOccupancyNote(e.Neighbour)));
    }
  }
}

// Mode 9: groups of distances within StepYdist of the group's first entry.
void WriteDistanceGroups(TSelvaneView& view) {
  const DistanceStateType& s = DistanceState;
  const int dd = Options.DecimalsDistances;
  int c = 0;
  double sum = 0;
  for (int i = 1; i <= s.DistCount; ++i) {
    ++c;
    sum += s.DistList[i].Dist;
    // Compares the first entry of the group with the one after i, so a slow drift cannot chain
    // entries together: with a step of 0.05, the distances 2.00, 2.04, 2.08 split before 2.08,
    // although it is only 0.04 from its predecessor. At the last entry the second index is
    // DistCount + 1, which must compare as different for the final group to be written.
    if (EqualDistanceEntries(i - c + 1, i + 1)) continue;
    view.AddOutputLine(FormatText("%*.*f %3d ", dd + 3, dd, sum / c, c));
    c = 0;
    sum = 0;
  }
}

// Mean distance weighted by each neighbour's own occupancy, so atoms sharing a site count by their
// share. Distances 2.00 with occupancy 1 and 2.30 with occupancy 0.5 give (2.00 + 1.15) / 1.5 =
// 2.10. The uncertainty is weighted in the same way.
void WriteAverage(TSelvaneView& view) {
  const DistanceStateType& s = DistanceState;
  const tvzd& v = vzdp[0];
  const int dd = Options.DecimalsDistances;
  double W = 0, D = 0, E = 0;
  for (int i = 1; i <= s.DistCount; ++i) {
    const TDistEntry& e = s.DistList[i];
    const double w = v.Occupancy[e.Neighbour];
    W += w;
    D += w * e.Dist;
    E += w * e.DistEsd;
  }
  // An empty list, or neighbours that all have zero occupancy, gives no line and no division by
  // zero.
  if (W > 0) view.AddOutputLine(FormatText("Average:    %*.*f(%d)", dd + 3, dd, D / W, EsdUnits(E / W, dd)));
}

// Each angle entry stores two indices into DistList, so the distance list must still be the one
// the angles were found with. Modes 1 and 2 write every angle with operations and cells, mode 0
// merges runs of equal angles; in other modes no angle lines appear.
void WriteAngleLines(TSelvaneView& view, int atom, int mode) {
  const DistanceStateType& s = DistanceState;
  const int da = Options.DecimalsAngles;
  // Clamps to the bounds of the array rather than to DistCount, which keeps the access inside
  // DistList whatever index the angle carries.
  auto entry = [&s](int d) -> const TDistEntry& { return s.DistList[std::clamp(d, 1, MaxDistances)]; };
  if (mode == 1 || mode == 2) {
    for (int i = 1; i <= s.AngleCount; ++i) {
      const TAngleEntry& a = s.AngleList[i];
      const TDistEntry &d1 = entry(a.Dist1), &d2 = entry(a.Dist2);
      view.AddOutputLine(FormatText(" %s,%2d- %s- %s,%2d %*.*f(%d) %s %s %s", LabelOf(d1.Neighbour), d1.Oper,
                                    LabelOf(atom), LabelOf(d2.Neighbour), d2.Oper, da + 4, da, a.Angle,
                                    EsdUnits(a.AngleEsd, da), d1.CellText.str(), d2.CellText.str(), ""));
    }
  } else if (mode == 0) {
    // Starts at 1 because the count includes the entry at hand. Unlike the merged distances, the
    // angle printed is that of the last entry of the run, not a mean.
    int c = 1;
    for (int i = 1; i <= s.AngleCount; ++i) {
      if (SameAngleAsNext(i)) {
        ++c;
        continue;
      }
      const TAngleEntry& a = s.AngleList[i];
      view.AddOutputLine(FormatText(std::string(" %s- %s- %s %*.*f(%d) %d") + kTimes,
                                    LabelOf(entry(a.Dist1).Neighbour), LabelOf(atom),
                                    LabelOf(entry(a.Dist2).Neighbour), da + 4, da, a.Angle,
                                    EsdUnits(a.AngleEsd, da), c));
      c = 1;
    }
  }
}

}  // namespace

// The margin below 1 keeps sites filled by rounded shares unmarked: three atoms of 0.333 add up to
// 0.999 and get no note, while 0.6 + 0.3 gives "(0.90)".
std::string SiteOccupancyNote(int atom) {
  const tvzd& v = vzdp[0];
  if (atom < 1 || atom > v.AtomCount) return {};
  const double s = SiteOccupancySum(v, atom);
  return s < 0.99 ? FormatText("(%4.2f)", s) : std::string();
}

// Looks at the atom alone, without the others on its site: an occupancy of 0.5 gives "(0.50)" even
// when a second atom fills the other half.
std::string OccupancyNote(int atom) {
  const tvzd& v = vzdp[0];
  if (atom < 1 || atom > v.AtomCount) return {};
  return v.Occupancy[atom] < 1 ? FormatText("(%4.2f)", v.Occupancy[atom]) : std::string();
}

// The search always runs and leaves its result in DistanceState, whether or not it is printed;
// ListDistancesAdjusted and ListSecondSphere rely on this for their silent passes. The candidates
// value is 0 when the caller names no partner, an atom number when positive, and a negated atomic
// number when negative.
void ListDistances(TSelvaneView& view, int atom, int centralOper, bool withAngles, double limit, bool print,
                   bool sphereWindow, int candidates) {
  tvzd& v = vzdp[0];
  tvzdgen& g = vzdgen();
  DistanceStateType& s = DistanceState;
  if (atom < 1 || atom > v.AtomCount) return;
  int status = 0;
  CellWindow window{};
  if (centralOper == -1) {
    // Cleared once before the loop, because the calls for the single atoms gather into the same
    // lists; clearing inside the loop would keep only the last atom's neighbours.
    s.DistCount = s.AngleCount = 0;
    for (int k = 1; k <= v.AtomCount; ++k)
      if (v.AtomicNumber[k] == v.AtomicNumber[atom])
        CalcDistances(v, g, k, -1, limit, false, Options.AmongAtoms, withAngles, status, sphereWindow, window,
                      candidates);
  } else {
    CalcDistances(v, g, atom, centralOper, limit, false, Options.AmongAtoms, withAngles, status, sphereWindow,
                  window, candidates);
  }
  // Shown before the print check, so silent passes report their cell window too.
  view.ShowStatus(FormatText("X:%d,%d Y:%d,%d Z:%d,%d ", window[0], window[1], window[2], window[3], window[4],
                             window[5]));
  if (!print) return;

  const int mode = Options.ReducedOutput;
  const int n = s.DistCount;
  double occupancy = 0;
  // Sums the filling of the neighbours' sites, which gives an effective coordination number beside
  // the plain count: six neighbours on half-filled sites appear as 6(3.00).
  for (int i = 1; i <= n; ++i) occupancy += SiteOccupancySum(v, s.DistList[i].Neighbour);
  Vec3 centre{};
  if (mode == 2 || mode == 3) {
    // A centralOper of -1 is no valid operation index, so the position is then taken from
    // operation 1.
    centre = ListedPosition(g.GenFrac[PairIndex(v.SymOpCount, atom, std::max(1, centralOper))], mode);
    // A separate copy, since centre itself is still needed as the origin for the distance lines.
    // With FullOutputXyzDiff the head line therefore shows zeros for the central atom.
    Vec3 shown = centre;
    if (Options.FullOutputXyzDiff)
      for (int k = 0; k < 3; ++k) shown[k] -= centre[k];
    view.AddOutputLine(
        AppendCoordinates(FormatText("%s: %d(%4.2f), Limit:%4.2f", LabelOf(atom), n, occupancy, limit), shown));
  } else if (mode == 9) {
    // The minus sign turns the negated atomic number in candidates back into an element.
    view.AddOutputLine(FormatText("%s-%s %d bonds, Limit:%4.2f Step:%g", LabelOf(atom), ElementSymbolOf(-candidates),
                                  n, limit, Options.StepYdist));
  } else {
    view.AddOutputLine(FormatText("%s: %d(%4.2f) bonds, Limit: %4.2f", LabelOf(atom), n, occupancy, limit));
  }
  if (mode == 9) {
    WriteDistanceGroups(view);
  } else {
    WriteDistanceLines(view, mode, centre);
    WriteAverage(view);
  }
  if (s.AngleCount > 0) WriteAngleLines(view, atom, mode);
  view.EndOutput();
}

// Searches once at the given limit, tightens the limit to the longest distance found, then
// multiplies it by LimitAdjust per round until a round finds nothing new. The last search repeats
// the chosen limit, so that the lists match it. With LimitAdjustDetailed the trial passes are
// printed and the last is silent; otherwise only the last is printed.
void ListDistancesAdjusted(TSelvaneView& view, int atom, int centralOper, bool withAngles, double limit, bool print,
                           bool sphereWindow, int candidates, bool adjust) {
  const bool detailed = Options.LimitAdjustDetailed;
  const DistanceStateType& s = DistanceState;
  // Without widening rounds the first pass is the listing (also with
  // "adjust" checked and no rounds allowed, which would otherwise list nothing).
  const bool widen = adjust && Options.LimitAdjustRepeat >= 1;
  ListDistances(view, atom, centralOper, withAngles, limit, print && (!widen || detailed), sphereWindow, candidates);
  if (!widen) return;
  double g = limit;
  if (s.DistCount > 0) {
    double longest = 0;
    for (int i = 1; i <= s.DistCount; ++i) longest = std::max(longest, s.DistList[i].Dist);
    // The added 0.01 keeps the longest neighbour inside after rounding: 2.104 becomes 2.11,
    // whereas rounding alone would give 2.10 and lose it.
    g = RoundDec(longest + 0.01, 2);
  }
  int remembered = 0, rounds = 0;
  double previous = g;
  for (int r = 1; r <= Options.LimitAdjustRepeat; ++r) {
    remembered = s.DistCount;
    previous = g;
    g = RoundDec(g * Options.LimitAdjust, 2);
    ListDistances(view, atom, centralOper, withAngles, g, print && detailed, sphereWindow, candidates);
    // An empty list does not stop the widening, so a search that started below the shortest
    // distance can still reach its first neighbours.
    if (s.DistCount > 0 && s.DistCount == remembered) break;  // the widening found nothing new
    ++rounds;
  }
  // With a start of 2.11 and a factor of 1.2, the rounds use 2.53 and 3.04. If the first finds
  // more atoms and the second no more, the result is 2.53, the smaller limit with the same
  // neighbours. If new atoms still appear when the rounds run out, the last widened limit stands.
  // If the very first round finds nothing new, the caller's limit is used unchanged.
  double finalLimit = g;
  if (s.DistCount == remembered) finalLimit = previous;
  if (rounds == 0) finalLimit = limit;
  ListDistances(view, atom, centralOper, withAngles, finalLimit, print && !detailed, sphereWindow, candidates);
}

int ListOneAtomDistances(TSelvaneView& view, bool withAngles) {
  view.BeginOutput();
  const int atom = view.SelectedAtom();
  if (atom < 1 || atom > vzdp[0].AtomCount) return -1;
  double limit = 0;
  // The limit comes back through the argument, and the return value tells whether it is to be
  // widened.
  const bool adjust = ReadDistanceLimit(limit);
  ListDistancesAdjusted(view, atom, 1, withAngles, limit, true, Options.AllCells, 0, adjust);
  return atom;
}

void ListAtomsDistances(TSelvaneView& view, int selection, bool withAngles, bool adjust, double limit) {
  const tvzd& v = vzdp[0];
  view.BeginOutput();
  for (int i = 1; i <= v.AtomCount; ++i) {
    // Atoms with a nonzero SiteLink are passed over; only those with 0 count as independent here.
    if (v.SiteLink[i] != 0) continue;
    // Each selection drops only the opposite sign, so atoms of charge 0 are listed with the
    // cations as well as with the anions.
    if ((selection == 1 && v.Charge[i] < 0) || (selection == 2 && v.Charge[i] > 0)) continue;
    ListDistancesAdjusted(view, i, 1, withAngles, limit, true, Options.AllCells, 0, adjust);
  }
}

void ListAllDistances(TSelvaneView& view, bool withAngles) {
  double limit = 0;
  // Read once, so that every atom starts from the same limit; the widening then works for each
  // atom separately.
  const bool adjust = ReadDistanceLimit(limit);
  ListAtomsDistances(view, Options.AtomsOutput, withAngles, adjust, limit);
}

int ListAtomAtomDistances(TSelvaneView& view, bool withAngles) {
  const tvzd& v = vzdp[0];
  const int atom = view.SelectedAtom();
  if (atom < 1 || atom > v.AtomCount || !ListChoice) return -1;
  std::vector<std::string> labels;
  for (int i = 1; i <= v.AtomCount; ++i) labels.push_back(v.Label[i].str());
  // The labels were added from atom 1 on, so the 1-based choice is itself the atom number. A
  // cancelled choice returns before BeginOutput.
  const int chosen = ListChoice("Choose atom", labels, atom);
  if (chosen < 1 || chosen > v.AtomCount) return -1;
  view.BeginOutput();
  double limit = 0;
  const bool adjust = ReadDistanceLimit(limit);
  ListDistancesAdjusted(view, atom, 1, withAngles, limit, true, Options.AllCells, chosen, adjust);
  return atom;
}

namespace {

// The element chosen from the structure's formula (its atomic number), 0
// when there is none or the choice is cancelled.
int ChooseElement() {
  const tvzd& v = vzdp[0];
  if (v.FormulaCount < 1 || !ListChoice) return 0;
  std::vector<std::string> symbols;
  for (int i = 1; i <= v.FormulaCount; ++i) symbols.push_back(v.FormulaSymbol[i].str());
  const int chosen = ListChoice("Choose type of atom", symbols, 1);
  if (chosen < 1 || chosen > v.FormulaCount) return 0;
  // The list follows the order of the formula, so the position chosen also indexes FormulaElement.
  return v.FormulaElement[chosen];
}

// Distances from the selected atom (centralOper 1) or from every atom of its
// element (-1) to the chosen element; in mode 9 for this listing only when
// "Output X=n Y=d" is checked.
int ListTypeDistances(TSelvaneView& view, bool withAngles, int centralOper) {
  const tvzd& v = vzdp[0];
  const int atom = view.SelectedAtom();
  if (atom < 1 || atom > v.AtomCount) return -1;
  const int element = ChooseElement();
  if (element < 1) return -1;
  view.BeginOutput();
  double limit = 0;
  const bool adjust = ReadDistanceLimit(limit);
  // Options is shared by all listings, so the mode is saved and put back after the call. The early
  // returns lie before the switch; a new one between here and the restoring line would leave mode
  // 9 set for later listings.
  const int mode = Options.ReducedOutput;
  if (SelvaneState.OutputNdist) Options.ReducedOutput = 9;
  ListDistancesAdjusted(view, atom, centralOper, withAngles, limit, true, Options.AllCells, -element, adjust);
  Options.ReducedOutput = mode;
  return atom;
}

}  // namespace

int ListAtomTypeDistances(TSelvaneView& view, bool withAngles) { return ListTypeDistances(view, withAngles, 1); }
// With -1 the selected atom supplies the element to gather around, and its label still heads the
// listing.
int ListTypeTypeDistances(TSelvaneView& view, bool withAngles) { return ListTypeDistances(view, withAngles, -1); }

namespace {

// One angle at a first-sphere neighbour N that has the central atom A in
// its own position at one end.
struct SecondSphereRecord {
  // The two ends and the middle atom, each as atom, symmetry operation and cell. All cells are
  // counted from the cell of the central atom, not from that of the middle atom.
  int Atom1, Oper1;
  std::array<int, 3> Cell1;
  int Middle, MiddleOper;
  std::array<int, 3> MiddleCell;
  int Atom2, Oper2;
  std::array<int, 3> Cell2;
  // Dist1 and Dist2 run from the middle atom to the ends; DistAB runs from the central atom to the
  // far end.
  double Angle, Dist1, Dist2, DistAB;
};
// Angles beyond this number are left out of the listing without a message.
constexpr int MaxSecondSphereRecords = 500;

// The three cell shifts follow each other without separators: atom O1, operation 3, cell 1, 0, -1
// gives "O1,3,10-1".
std::string SiteText(int atom, int oper, const std::array<int, 3>& cell) {
  return DelBlanks(FormatText("%s,%d,%d%d%d", LabelOf(atom), oper, cell[0], cell[1], cell[2]));
}

}  // namespace

// Finds the first sphere of the selected atom silently, then searches around each of those
// neighbours with angles and keeps the angles that have the selected atom at one end; the other
// end belongs to the second sphere. If there were neighbours, DistList and AngleList afterwards
// hold the search around the last one, with shifted cells.
int ListSecondSphere(TSelvaneView& view) {
  view.BeginOutput();
  const tvzd& v = vzdp[0];
  const tvzdgen& g = vzdgen();
  DistanceStateType& s = DistanceState;
  const int A = view.SelectedAtom();
  if (A < 1 || A > v.AtomCount) return -1;
  double limit = 0;
  const bool adjust = ReadDistanceLimit(limit);
  ListDistancesAdjusted(view, A, 1, false, limit, false, Options.AllCells, 0, adjust);
  const int firstCount = std::min(s.DistCount, MaxDistances);
  // A copy is needed because the searches in the loop below overwrite DistList.
  std::vector<TDistEntry> first;
  for (int i = 1; i <= firstCount; ++i) first.push_back(s.DistList[i]);

  std::vector<SecondSphereRecord> records;
  for (const TDistEntry& p : first) {
    s.DistCount = s.AngleCount = 0;
    ListDistancesAdjusted(view, p.Neighbour, p.Oper, true, limit, false, Options.AllCells, 0, adjust);
    // The search around the neighbour counts cells from its unshifted position, so the neighbour's
    // own shift is added. If it was reached in cell 1, 0, 0, the central atom appears from it in
    // cell -1, 0, 0, and the sum is 0, 0, 0. Without this step the home test below would miss it.
    for (int i = 1; i <= s.DistCount; ++i)
      for (int k = 0; k < 3; ++k) s.DistList[i].Cell[k] += p.Cell[k];
    for (int a = 1; a <= s.AngleCount; ++a) {
      const TAngleEntry& angle = s.AngleList[a];
      if (angle.Dist1 < 1 || angle.Dist1 > s.DistCount || angle.Dist2 < 1 || angle.Dist2 > s.DistCount) continue;
      const TDistEntry &e1 = s.DistList[angle.Dist1], &e2 = s.DistList[angle.Dist2];
      // Only the selected atom itself qualifies: its symmetry copies and its translated images are
      // ordinary far ends.
      auto isHome = [A](const TDistEntry& e) { return e.Neighbour == A && e.Oper == 1 && IsZeroIntVector3(e.Cell); };
      if (!isHome(e1) && !isHome(e2)) continue;
      if (static_cast<int>(records.size()) >= MaxSecondSphereRecords) continue;
      // The far end is whichever of the two is not the selected atom; its distance from there is
      // computed directly, since no search around the neighbour contains it.
      const TDistEntry& b = isHome(e1) ? e2 : e1;
      records.push_back({e1.Neighbour, e1.Oper, e1.Cell, p.Neighbour, p.Oper, p.Cell, e2.Neighbour, e2.Oper, e2.Cell,
                         angle.Angle, e1.Dist, e2.Dist, AtomPairDistance(v, g, A, 1, b.Neighbour, b.Oper, b.Cell)});
    }
  }
  const int dd = Options.DecimalsDistances, da = Options.DecimalsAngles;
  const std::string tab = "\t";
  for (const SecondSphereRecord& r : records)
    view.AddOutputLine(FormatText("%s%1s%s%1s%s%1s%*.*f%1s%*.*f%1s%*.*f%1s%*.*f", SiteText(r.Atom1, r.Oper1, r.Cell1),
                                  tab, SiteText(r.Middle, r.MiddleOper, r.MiddleCell), tab,
                                  SiteText(r.Atom2, r.Oper2, r.Cell2), tab, da + 3, da, r.Angle, tab, dd + 3, dd,
                                  r.Dist1, tab, dd + 3, dd, r.Dist2, tab, dd + 3, dd, r.DistAB));
  return A;
}

}  // namespace morvelan::selvane
