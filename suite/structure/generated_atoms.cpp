// Generation of the symmetry-equivalent positions, the cell window, the
// neighbour search with its distance and angle lists, and their sorting.
#include "suite/structure/generated_atoms.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/space_group_files.h"
#include "suite/structure/structure_chemistry.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/wyckoff_letters.h"

namespace morvelan {

namespace {

// Expands the atoms of a structure by its symmetry operators, then lists distances and angles
// around a chosen atom. GenerateNeighbours fills the per-position arrays of tvzdgen in a fixed
// order: fractional positions, duplicate marks, centring marks, Cartesian coordinates, and last
// the links between atoms on one site and the removal of repeated atoms. CalcDistances works on
// that result and moves all positions from cell to cell through SetGeneratedWindow, so tvzdgen
// changes during a search and is put back to the home cell at its end. The distance and angle
// lists, the centre and the current cell are shared through the global DistanceState, which the
// predicates and sorts read too.
constexpr double SamePositionTolerance = 5e-5;  // generated positions, per coordinate
constexpr double Pi = 3.14159265358979323846;

bool Within(double a, double b, double t) { return std::fabs(a - b) <= t; }

// Position of atom i under operator j, rounded to 8 decimals, in [0, 1).
Vec3 ApplyOperator(const Op34& op, const Vec3& x) {
  Vec3 r{};
  for (size_t k = 0; k < 3; ++k) {
    double c = op[k][0] * x[0] + op[k][1] * x[1] + op[k][2] * x[2] + op[k][3];
    // Rounding has to come before the reduction: a result of -1e-12 becomes 0 here, whereas
    // unrounded it would be wrapped to just below 1, at the far side of the cell.
    c = RoundDec(c, 8);
    ReduceCoordInPlace(c, 0);
    r[k] = c;
  }
  return r;
}

// Writes one block of SymOpCount positions per atom, starting at index 1. The operators are taken
// from v as they stand, so they must be expanded already.
void GeneratePositions(const tvzd& v, tvzdgen& g) {
  const int nops = v.SymOpCount;
  for (int i = 1; i <= v.AtomCount; ++i)
    for (int j = 1; j <= nops; ++j) g.GenFrac[PairIndex(nops, i, j)] = ApplyOperator(v.SymOp[j], v.Xyz[i]);
}

// Works in place on coordinates that may lie in another cell from an earlier call. The arrays
// therefore hold one cell at a time, the one asked for last.
void ReduceIntoWindow(const tvzd& v, tvzdgen& g, const std::array<int, 3>& w) {
  const int n = v.AtomCount * v.SymOpCount;
  for (int p = 1; p <= n; ++p)
    for (size_t k = 0; k < 3; ++k) ReduceCoordInPlace(g.GenFrac[p][k], w[k]);
}

bool SameGeneratedPosition(const Vec3& a, const Vec3& b) {
  for (size_t k = 0; k < 3; ++k) {
    const double cj = a[k], ck = b[k];
    // The two shifted tests join positions on either side of the cell border: 0.99999 and 0.00001
    // differ by 0.99998, but 0.99999 and 1.00001 by 0.00002, which is within the tolerance of
    // 0.00005.
    if (!(Within(ck, cj, SamePositionTolerance) || Within(ck, cj + 1, SamePositionTolerance) ||
          Within(ck + 1, cj, SamePositionTolerance)))
      return false;
  }
  return true;
}

// Calls f(j, pj, k, pk) for the pairs j < k (k from nops down) of positions of
// atom i that are both unique at the time of the call.
template <class F>
void ForEachUniquePair(int nops, int i, const tvzdgen& g, F&& f) {
  for (int j = 1; j < nops; ++j) {
    const int pj = PairIndex(nops, i, j);
    // The mark of j is tested once, before the inner loop. That suffices as long as f marks
    // nothing but the position k, as MarkDuplicates does.
    if (g.GenDup[pj] != 0) continue;
    for (int k = nops; k > j; --k) {
      const int pk = PairIndex(nops, i, k);
      if (g.GenDup[pk] == 0) f(j, pj, k, pk);
    }
  }
}

// GenDup becomes 0 for a position that is kept, otherwise the number of the earlier operator that
// gives the same point. With four operators where 3 repeats 1 and 4 repeats 2, the marks are 0, 0,
// 1, 2 and the multiplicity falls from 4 to 2.
void MarkDuplicates(tvzd& v, tvzdgen& g) {
  const int nops = v.SymOpCount;
  for (int i = 1; i <= v.AtomCount; ++i) {
    for (int j = 1; j <= nops; ++j) g.GenDup[PairIndex(nops, i, j)] = 0;
    v.Multiplicity[i] = nops;
    ForEachUniquePair(nops, i, g, [&](int j, int pj, int, int pk) {
      if (SameGeneratedPosition(g.GenFrac[pj], g.GenFrac[pk])) {
        g.GenDup[pk] = static_cast<int16_t>(j);
        --v.Multiplicity[i];
      }
    });
    const std::string w = v.Wyckoff[i].str();
    int given = 0;
    // A Wyckoff symbol already present is kept if its digits equal the multiplicity just counted,
    // so "4c" survives a count of 4 and is replaced at a count of 2. A symbol with "-" stands for
    // a letter that was not found, and is looked up again on each call.
    if (w.empty() || Contains(w, "-") || !StrToIntOk(DigitsOnly(w), given) || given != v.Multiplicity[i]) {
      const char letter = WyckoffLetter(v, g, i);
      v.Wyckoff[i] = letter != '\0' ? FormatText("%d%s", v.Multiplicity[i], std::string(1, letter))
                                     : FormatText("%d-", v.Multiplicity[i]);
    }
  }
}

bool IsHalf(double d) { return Within(d, 0.5, SamePositionTolerance); }
bool IsZero(double d) { return Within(d, 0, SamePositionTolerance); }
bool IsThird(double d) {
  return Within(d, 1.0 / 3.0, SamePositionTolerance) || Within(d, 2.0 / 3.0, SamePositionTolerance);
}

// Takes the absolute coordinate differences of two positions. The sign is lost, so a shift of 1/3
// can appear as 2/3 after wrapping into the cell; IsThird accepts both for this reason. Lattice R
// counts as centred only with crystal system '3'.
bool CentringPair(char lattice, char system, const Vec3& d) {
  const bool a = IsZero(d[0]) && IsHalf(d[1]) && IsHalf(d[2]);
  const bool b = IsHalf(d[0]) && IsZero(d[1]) && IsHalf(d[2]);
  const bool c = IsHalf(d[0]) && IsHalf(d[1]) && IsZero(d[2]);
  switch (lattice) {
    case 'A': return a;
    case 'B': return b;
    case 'C': return c;
    case 'I': return IsHalf(d[0]) && IsHalf(d[1]) && IsHalf(d[2]);
    case 'F': return a || b || c;
    case 'R': return system == '3' && IsThird(d[0]) && IsThird(d[1]) && IsThird(d[2]);
    default: return false;
  }
}

// Needs the marks of MarkDuplicates, because duplicates take no part. A kept position gets the
// positive number of a partner, each copy the negative number of the kept one. For F centring with
// positions 1 to 4, k runs 4, 3, 2, so position 1 ends with 2 and the others hold -1.
void MarkCentringPartners(const tvzd& v, tvzdgen& g) {
  const int nops = v.SymOpCount;
  for (int i = 1; i <= v.AtomCount; ++i) {
    for (int j = 1; j <= nops; ++j) g.GenCentring[PairIndex(nops, i, j)] = 0;
    ForEachUniquePair(nops, i, g, [&](int j, int pj, int k, int pk) {
      // A position already marked as a copy keeps the mark of its first
      // partner: its own partners are that partner's too. Otherwise the
      // later pairs of a four-fold F centring would clear the mark and the
      // writers would save centring copies.
      if (g.GenCentring[pj] < 0) return;
      Vec3 d{};
      for (size_t a = 0; a < 3; ++a) d[a] = std::fabs(g.GenFrac[pj][a] - g.GenFrac[pk][a]);
      if (CentringPair(v.GroupLattice, v.CrystalSystem, d)) {
        g.GenCentring[pj] = static_cast<int16_t>(k);
        g.GenCentring[pk] = static_cast<int16_t>(-j);
      }
    });
  }
}

// Cartesian coordinates of every position and the per-atom uncertainty of
// the Cartesian coordinates. The cell part takes the whole matrix entry
// uncertainty (a coordinate of 1): one value serves every position of the atom.
void CartesianCoordinates(const tvzd& v, tvzdgen& g) {
  const int nops = v.SymOpCount;
  const int n = v.AtomCount * nops;
  for (int p = 1; p <= n; ++p) g.GenCart[p] = MatVec3(v.OrthoMatrix, g.GenFrac[p]);
  for (int i = 1; i <= v.AtomCount; ++i)
    for (size_t j = 0; j < 3; ++j) {
      double s = 0;
      for (size_t k = 0; k < 3; ++k) {
        const double u = v.CellEsdMatrix[j][k];
        const double m = v.OrthoMatrix[j][k] * v.XyzEsd[i][k];
        // The cell and coordinate parts are added as squares, as independent errors. With no cell
        // uncertainty and a single matrix entry of 4 in the row, a coordinate uncertainty of 0.001
        // gives 0.004.
        s += u * u + m * m;
      }
      g.AtomCartEsd[i][j] = std::sqrt(s);
    }
}

// Links atoms whose first position is a generated position of an earlier
// atom: -n when they are the same kind of atom (to be removed), +n otherwise.
void FindEquivalentAtoms(tvzd& v, const tvzdgen& g) {
  const int nops = v.SymOpCount;
  // The whole array is cleared, not just the atoms in use, so that no link of an earlier, longer
  // atom list remains.
  for (int i = 1; i <= MaxAtoms; ++i) v.SiteLink[i] = 0;
  bool announced = false;
  for (int i = 2; i <= v.AtomCount; ++i)
    for (int n = i - 1; n >= 1; --n)
      for (int j = 1; j <= nops; ++j) {
        if (!SamePosition(g.GenFrac[PairIndex(nops, i, j)], g.GenFrac[PairIndex(nops, n, 1)])) continue;
        // A negative link is final, while a positive one can still be replaced as n falls. An atom
        // thus links to the nearest earlier atom of its own kind if there is one, otherwise to the
        // lowest-numbered atom on the site. For Fe, O, O on one point the links are 0, 1, -2.
        if (SameAtomType(v, i, n) && v.SiteLink[i] >= 0) {
          v.SiteLink[i] = -n;
          if (!announced) AddMessage("Equivalent atoms to be removed:");
          announced = true;
          AddMessage(FormatText("%d:%s,%d = %s", i, v.Label[i].str(), j, v.Label[n].str()));
        } else if (v.SiteLink[i] >= 0) {
          v.SiteLink[i] = n;
        }
      }
  // Counts the atoms without a link, so several atoms that share a site count once.
  v.SiteCount = 0;
  for (int i = 1; i <= v.AtomCount; ++i)
    if (v.SiteLink[i] == 0) ++v.SiteCount;
}

// Removes the atoms linked with a negative SiteLink, from the last to the
// first, with their generated positions. Links to later atoms are renumbered
// so that every remaining link still names the atom it named.
void RemoveEquivalentAtoms(tvzd& v, tvzdgen& g) {
  const int nops = v.SymOpCount;
  // Going downwards keeps the numbers of the atoms still to be visited. Because n is less than i,
  // the kept atom does not move either, and if it is itself linked to an earlier atom, the
  // occupancy it has gathered is passed on when its turn comes.
  for (int i = v.AtomCount; i >= 2; --i) {
    const int n = -v.SiteLink[i];
    if (n <= 0) continue;
    v.SiteOcc[n] += v.SiteOcc[i];
    const int total = v.AtomCount * nops;
    // Closes the gap of one block of nops positions. With 3 atoms and 4 operators, removing atom 2
    // copies positions 9 to 12 onto 5 to 8; removing the last atom copies nothing. A new
    // per-position array in tvzdgen that must follow its atom needs a move here as well.
    for (int p = PairIndex(nops, i, 1); p + nops <= total; ++p) {
      g.GenFrac[p] = g.GenFrac[p + nops];
      g.GenDup[p] = g.GenDup[p + nops];
      g.GenCentring[p] = g.GenCentring[p + nops];
      g.GenCart[p] = g.GenCart[p + nops];
    }
    for (int a = i; a < v.AtomCount; ++a) g.AtomCartEsd[a] = g.AtomCartEsd[a + 1];
    // Comes after the moves above because they take their bounds from the atom count before the
    // removal.
    DeleteAtom(v, i);
    for (int a = 1; a <= v.AtomCount; ++a) {
      // With atom 3 removed, a link to 5 becomes 4, and a link to 3 becomes the atom that took
      // over its occupancy.
      int32_t& link = v.SiteLink[a];
      if (link == i) link = n;  // the removed atom's site is the kept atom's
      else if (link > i) --link;
      else if (link < -i) ++link;
    }
  }
}

}  // namespace

// ------------------------------------------------------------- generation

void RegenerateAtoms(tvzd& v, tvzdgen& g, const std::array<int, 3>& window) {
  // Refreshes positions, duplicate marks, multiplicities and Wyckoff symbols only. Cartesian
  // coordinates, centring marks and site links keep their former values; a caller that needs them
  // must use GenerateNeighbours.
  GeneratePositions(v, g);
  ReduceIntoWindow(v, g, window);
  MarkDuplicates(v, g);
}

void SetGeneratedWindow(const tvzd& v, tvzdgen& g, int x, int y, int z) {
  // CollectCellDistances copies this window into each entry it finds, so it must agree with the
  // cell the coordinates are moved to. The Cartesian coordinates are recomputed for the same
  // reason.
  DistanceState.GenWindow = {x, y, z};
  ReduceIntoWindow(v, g, {x, y, z});
  CartesianCoordinates(v, g);
}

// Prepares the positions but searches no distances. It returns false, before writing to g, if
// there are no atoms or the symmetry cannot be expanded. It can shorten the atom list of v, so
// atom numbers held by a caller may no longer fit afterwards.
bool GenerateNeighbours(tvzd& v, tvzdgen& g) {
  if (v.AtomCount <= 0) return false;
  UpdateVzd(v);
  if (!ExpandSymmetry(v) || v.SymOpCount <= 0) return false;
  GeneratePositions(v, g);
  ReduceIntoWindow(v, g, {0, 0, 0});
  MarkDuplicates(v, g);
  MarkCentringPartners(v, g);
  CartesianCoordinates(v, g);
  // Linking compares the reduced fractional positions, and the removal shifts all the arrays
  // filled above, so these two steps have to follow them. The occupancy mode is then applied to
  // the atoms that remain.
  FindEquivalentAtoms(v, g);
  RemoveEquivalentAtoms(v, g);
  ApplyOccupancyMode(v, v.Multiplicity);
  if (v.AtomCount > 0) return true;
  AddMessage(FormatText("Number of atoms = %d", v.AtomCount));
  return false;
}

// ---------------------------------------------------------------- formulas

double Distance3(const Vec3& p, const Vec3& q) {
  return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

bool IsZeroIntVector3(const std::array<int, 3>& n) { return n[0] == 0 && n[1] == 0 && n[2] == 0; }

// Projects the uncertainties of both ends on the line between them. For points 2 apart along x
// with uncertainties 0.003 and 0.004 in x, the result is sqrt(0.000025 * 4) / 2 = 0.005.
double DistanceEsd(const Vec3& p, const Vec3& q, const Vec3& esdP, const Vec3& esdQ) {
  const double d = Distance3(p, q);
  if (d == 0) return 0;  // no direction: no uncertainty along it
  double s = 0;
  for (size_t k = 0; k < 3; ++k) s += (esdP[k] * esdP[k] + esdQ[k] * esdQ[k]) * (p[k] - q[k]) * (p[k] - q[k]);
  return std::sqrt(s) / d;
}

double VectorAngle(const Vec3& centre, const Vec3& p, const Vec3& q) {
  Vec3 u{}, w{};
  for (size_t k = 0; k < 3; ++k) {
    u[k] = p[k] - centre[k];
    w[k] = q[k] - centre[k];
  }
  const double lu = VectorLength(u), lw = VectorLength(w);
  // A neighbour that coincides with the centre has no direction; the cosine 1 gives it the angle
  // 0, which BuildAngleList drops.
  double c = lu * lw == 0 ? 1 : DotProduct3(u, w) / (lu * lw);
  // Rounding errors can give a cosine such as 1.0000000000000002, for which acos returns NaN.
  // Rounding brings it back to 1 or -1.
  if (c > 1 || c < -1) c = std::round(c);
  return std::acos(c) * 180 / Pi;
}

// The uncertainty of q comes before that of p, the reverse of the order of the points, so take
// care when adding a call. Each term is a length divided by a distance, hence in radians: 0.01 for
// p at distance 2, with the others zero, gives 0.005, or about 0.286 degrees.
double AngleEsd(const Vec3& centre, const Vec3& p, const Vec3& q, const Vec3& esdQ, const Vec3& esdP,
                const Vec3& esdCentre) {
  const double d1 = Distance3(centre, p), d2 = Distance3(centre, q), d12 = Distance3(p, q);
  if (d1 == 0 || d2 == 0) return 0;  // no angle: no uncertainty
  const double a = VectorLength(esdP) / d1, b = VectorLength(esdQ) / d2, c = VectorLength(esdCentre) * d12 / (d1 * d2);
  return std::sqrt(a * a + b * b + c * c) * 180 / Pi;
}

namespace {
// Moves a copy of the position into the given cell, so the generated arrays and the current window
// stay unchanged.
Vec3 PlacedCart(const tvzd& v, const tvzdgen& g, int atom, int oper, const std::array<int, 3>& cell) {
  Vec3 f = g.GenFrac[PairIndex(v.SymOpCount, atom, oper)];
  for (size_t k = 0; k < 3; ++k) f[k] = ReduceToCell(cell[k], f[k]);
  return MatVec3(v.OrthoMatrix, f);
}
}  // namespace

double AtomPairDistance(const tvzd& v, const tvzdgen& g, int atom1, int oper1, int atom2, int oper2,
                        const std::array<int, 3>& cell) {
  // The first atom is taken from GenCart, in whatever window was set last; only the second is
  // placed by the argument. The result refers to the home cell as long as the window is 0, 0, 0,
  // as CalcDistances leaves it.
  return Distance3(g.GenCart[PairIndex(v.SymOpCount, atom1, oper1)], PlacedCart(v, g, atom2, oper2, cell));
}

double AtomTripleAngle(const tvzd& v, const tvzdgen& g, int centreAtom, int centreOper, int atom1, int oper1,
                       int atom2, int oper2, const std::array<int, 3>& cell1, const std::array<int, 3>& cell2) {
  return VectorAngle(g.GenCart[PairIndex(v.SymOpCount, centreAtom, centreOper)],
                     PlacedCart(v, g, atom1, oper1, cell1), PlacedCart(v, g, atom2, oper2, cell2));
}

// -------------------------------------------------------------- predicates

bool SameDistanceAsNext(int i) {
  const DistanceStateType& s = DistanceState;
  // The last entry has no successor and gives false. Since only adjacent entries are compared,
  // equal distances are recognised only where the list order brings them together.
  if (i < 1 || i >= s.DistCount) return false;
  return s.DistList[i].Neighbour == s.DistList[i + 1].Neighbour &&
         Within(s.DistList[i].Dist, s.DistList[i + 1].Dist, 1e-4);
}

bool EqualDistanceEntries(int i, int j) {
  const DistanceStateType& s = DistanceState;
  if (i < 1 || j < 1 || i > s.DistCount || j > s.DistCount) return false;
  // Unlike SameDistanceAsNext, this ignores which atom the neighbour is and takes its tolerance
  // from the options.
  return Within(s.DistList[i].Dist, s.DistList[j].Dist, Options.StepYdist);
}

bool SameAngleAsNext(int i) {
  const DistanceStateType& s = DistanceState;
  if (i < 1 || i >= s.AngleCount) return false;
  const TAngleEntry &a = s.AngleList[i], &b = s.AngleList[i + 1];
  // Dist1 and Dist2 are indices into the distance list, not atom numbers. An index outside the
  // list counts as neighbour 0.
  auto neighbour = [&s](int d) { return d >= 1 && d <= s.DistCount ? s.DistList[d].Neighbour : 0; };
  return neighbour(a.Dist1) == neighbour(b.Dist1) && neighbour(a.Dist2) == neighbour(b.Dist2) &&
         Within(a.Angle, b.Angle, 0.001);
}

// ----------------------------------------------------------------- sorting

namespace {
// Exchanges adjacent entries while the first is greater; each pass ends at
// the last exchange of the one before, so equal keys keep their order.
template <class A, class Greater>
void BubbleSort(A& list, int count, Greater greater) {
  // Lists start at index 1. After a pass over 1, 3, 2, 4, 5 the last exchange was at 2, so the
  // next pass stops at 1; a pass without exchange gives -1 and ends the sort. The comparison must
  // be strict, or equal entries would change places.
  int upper = count - 1;
  while (upper >= 1) {
    int last = 0;
    for (int e = 1; e <= upper; ++e)
      if (greater(list[e], list[e + 1])) {
        std::swap(list[e], list[e + 1]);
        last = e;
      }
    upper = last - 1;
  }
}
}  // namespace

void SortDistList() {
  DistanceStateType& s = DistanceState;
  // Equivalent neighbours can differ in the last digits. Rounded to 6 decimals, 2.0000001 and
  // 2.0000004 become equal, and the neighbour number decides their order instead of rounding
  // noise.
  if (s.DistCount >= 2)
    for (int i = 1; i <= s.DistCount; ++i) s.DistList[i].Dist = RoundDec(s.DistList[i].Dist, 6);
  if (Options.SortDistances == 1)
    BubbleSort(s.DistList, s.DistCount, [](const TDistEntry& a, const TDistEntry& b) {
      return a.Dist != b.Dist ? a.Dist > b.Dist : a.Neighbour > b.Neighbour;
    });
  else if (Options.SortDistances == 2)
    BubbleSort(s.DistList, s.DistCount, [](const TDistEntry& a, const TDistEntry& b) {
      // Entries with the same neighbour and operator but from different cells keep the order in
      // which the search found them. Values of the option other than 1 and 2 leave the whole list
      // in search order.
      return a.Neighbour != b.Neighbour ? a.Neighbour > b.Neighbour : a.Oper > b.Oper;
    });
}

// Reads neighbours through the distance list, which therefore must not be reordered once the
// angles are built.
void SortAngleList() {
  DistanceStateType& s = DistanceState;
  auto neighbour = [&s](int d) { return d >= 1 && d <= s.DistCount ? s.DistList[d].Neighbour : 0; };
  if (Options.SortDistances == 1)
    BubbleSort(s.AngleList, s.AngleCount, [&](const TAngleEntry& a, const TAngleEntry& b) {
      if (a.Angle != b.Angle) return a.Angle > b.Angle;
      if (neighbour(a.Dist1) != neighbour(b.Dist1)) return neighbour(a.Dist1) > neighbour(b.Dist1);
      return neighbour(a.Dist2) > neighbour(b.Dist2);
    });
  else if (Options.SortDistances == 2)
    BubbleSort(s.AngleList, s.AngleCount, [&](const TAngleEntry& a, const TAngleEntry& b) {
      if (neighbour(a.Dist1) != neighbour(b.Dist1)) return neighbour(a.Dist1) > neighbour(b.Dist1);
      return neighbour(a.Dist2) > neighbour(b.Dist2);
    });
}

// ---------------------------------------------------------- distance search

namespace {

// Widens the window [-1, 1]^3 until it holds the sphere of the limit around
// the centre, sampled on a 17 x 17 grid of both hemispheres (a limit longer
// than an axis reaches cells below the centre as well as above it).
CellWindow SphereWindow(const tvzd& v, const Vec3& centre, double limit) {
  CellWindow w{-1, 1, -1, 1, -1, 1};
  const Mat3 toFrac = InvertMatrix3(v.OrthoMatrix);
  for (int i = -8; i <= 8; ++i)
    for (int j = -8; j <= 8; ++j) {
      const double dx = limit * i / 8, dy = limit * j / 8;
      // On the rim of the sphere the difference should be exactly zero but may come out slightly
      // negative. Rounding keeps such points, which carry the largest reach in x and y.
      const double dz2 = RoundDec(limit * limit - dx * dx - dy * dy, 8);
      if (dz2 < 0) continue;
      for (double sign : {1.0, -1.0}) {
        const Vec3 p{centre[0] + dx, centre[1] + dy, centre[2] + sign * std::sqrt(dz2)};
        const Vec3 f = MatVec3(toFrac, p);
        for (size_t k = 0; k < 3; ++k) {
          // A damaged cell (an axis of 1E-4 A, or 1E30 A that leaves the
          // others no digits) asks for millions of cells or none that an
          // int holds; the window stops at MaxWindowReach cells.
          const double lo = std::isnan(f[k]) ? -MaxWindowReach : std::clamp(std::floor(f[k]), -1.0 * MaxWindowReach, 0.0);
          const double hi = std::isnan(f[k]) ? MaxWindowReach : std::clamp(std::ceil(f[k]), 0.0, 1.0 * MaxWindowReach);
          // The window holds a low and a high bound per axis. A centre at 0.5 with a reach of 1.7
          // axis lengths spans -1.2 to 2.2 and gives -2 to 3. The cast follows the clamp because
          // converting a double beyond the range of int is undefined.
          w[2 * k] = std::min(w[2 * k], static_cast<int>(lo));
          w[2 * k + 1] = std::max(w[2 * k + 1], static_cast<int>(hi));
        }
      }
    }
  return w;
}

// A positive value names one atom, a negative one an element, so -26 admits all atoms of atomic
// number 26. Either choice overrides the exclusion of linked atoms, which applies only to 0.
bool IsCandidate(const tvzd& v, int i, int candidates, bool includeLinked) {
  if (candidates > 0) return i == candidates;
  if (candidates < 0) return v.AtomicNumber[i] == -candidates;
  return includeLinked || v.SiteLink[i] == 0;
}

// The neighbours found in the cell of the current window; false when the
// distance list is full.
bool CollectCellDistances(const tvzd& v, const tvzdgen& g, int central, double limit, bool includeLinked,
                          int cationAnionOnly, int candidates) {
  DistanceStateType& s = DistanceState;
  const int nops = v.SymOpCount;
  const bool chosen = candidates != 0;
  for (int i = 1; i <= v.AtomCount; ++i) {
    if (!IsCandidate(v, i, candidates, includeLinked)) continue;
    for (int j = 1; j <= nops; ++j) {
      const int p = PairIndex(nops, i, j);
      if (g.GenDup[p] != 0) continue;
      double d = 0;
      // With cationAnionOnly 1, charges of +3 and +2 give a product of 6 and d stays 0, which the
      // next test rejects for any minimum distance of zero or more. Opposite or zero charges pass,
      // a flag of 0 passes everything, and an explicit choice of candidates ignores the charges.
      if (s.DistCentreCharge * v.Charge[i] * cationAnionOnly <= 0 || chosen) d = Distance3(g.GenCart[p], s.DistCentre);
      // The factor keeps neighbours that lie on the limit: 3 admits up to 3.003. Written as a
      // negated condition, the test also rejects a NaN distance.
      if (!(d <= 1.001 * limit && d > Options.MinDistance)) continue;
      // Tested before the entry is added, so a list that is exactly full is still complete; false
      // means a further distance had no room.
      if (s.DistCount >= MaxDistances) return false;
      TDistEntry& e = s.DistList[++s.DistCount];
      e = TDistEntry();
      e.Central = central;
      e.Neighbour = i;
      e.Oper = j;
      e.Dist = d;
      e.DistEsd = DistanceEsd(g.GenCart[p], s.DistCentre, g.AtomCartEsd[i], g.AtomCartEsd[central]);
      e.NeighbourCart = g.GenCart[p];
      e.NeighbourCartEsd = g.AtomCartEsd[i];
      e.Cell = s.GenWindow;
      e.CellText = FormatText("%2d%2d%2d", s.GenWindow[0], s.GenWindow[1], s.GenWindow[2]);
    }
  }
  return true;
}

// False when the angle list is full.
bool BuildAngleList(const tvzdgen& g, int central) {
  DistanceStateType& s = DistanceState;
  // Takes each pair of distances once, so 10 distances give up to 45 angles. The entries store
  // positions in the distance list, so that list must be in its final order beforehand.
  for (int i = 1; i <= s.DistCount; ++i)
    for (int j = i + 1; j <= s.DistCount; ++j) {
      if (s.AngleCount >= MaxAngles) return false;
      const TDistEntry &a = s.DistList[i], &b = s.DistList[j];
      const double angle = VectorAngle(s.DistCentre, a.NeighbourCart, b.NeighbourCart);
      // Leaves out pairs in practically the same direction, including the angle 0 that stands for
      // an undefined one.
      if (angle <= 0.1) continue;
      TAngleEntry& e = s.AngleList[++s.AngleCount];
      e.Dist1 = i;
      e.Dist2 = j;
      e.Angle = angle;
      e.AngleEsd =
          AngleEsd(s.DistCentre, a.NeighbourCart, b.NeighbourCart, b.NeighbourCartEsd, a.NeighbourCartEsd,
                   g.AtomCartEsd[central]);
    }
  return true;
}

}  // namespace

void CalcDistances(const tvzd& v, tvzdgen& g, int centralAtom, int centralOper, double limit, bool includeLinked,
                   int cationAnionOnly, bool withAngles, int& status, bool sphereWindow, CellWindow& window,
                   int candidates) {
  DistanceStateType& s = DistanceState;
  status = 0;
  // A negative operator keeps the lists of earlier calls and appends to them; the search itself
  // then uses operator 1.
  if (centralOper >= 0) s.DistCount = s.AngleCount = 0;
  // Here status stays 0 and window is not written, so a caller cannot tell this case from a search
  // without neighbours by the status alone.
  if (centralAtom < 1 || centralAtom > v.AtomCount || v.SymOpCount <= 0) return;  // nothing to search around
  SetGeneratedWindow(v, g, 0, 0, 0);
  const int oper = centralOper <= 0 || centralOper > v.SymOpCount ? 1 : centralOper;
  // The centre is stored by value in the home cell because GenCart moves with each window of the
  // loop below.
  s.DistCentre = g.GenCart[PairIndex(v.SymOpCount, centralAtom, oper)];
  s.DistCentreCharge = v.Charge[centralAtom];
  window = sphereWindow ? SphereWindow(v, s.DistCentre, limit) : CellWindow{0, 0, 0, 0, 0, 0};
  if (sphereWindow && (*std::max_element(window.begin(), window.end()) == MaxWindowReach ||
                       *std::min_element(window.begin(), window.end()) == -MaxWindowReach)) {
    // Status 1 reports an incomplete result, but the search still runs over the shortened window.
    // Without sphereWindow just the home cell is searched.
    status = 1;
    AddMessage(FormatText("Distance limit %.2f A reaches beyond %d cells: the search stops there", limit,
                          MaxWindowReach));
  }
  bool full = false;
  for (int x = window[0]; x <= window[1] && !full; ++x)
    for (int y = window[2]; y <= window[3] && !full; ++y)
      for (int z = window[4]; z <= window[5] && !full; ++z) {
        SetGeneratedWindow(v, g, x, y, z);
        full = !CollectCellDistances(v, g, centralAtom, limit, includeLinked, cationAnionOnly, candidates);
      }
  if (full) {
    status = 1;
    AddMessage(FormatText("Too many distances, maximum is %d", MaxDistances));
  }
  SortDistList();
  // Puts the positions back in the home cell, also after an overflow, for the later users of
  // GenCart.
  SetGeneratedWindow(v, g, 0, 0, 0);
  // Angles are left out when the distance list overflowed. If the angle list overflows instead,
  // the angles found so far are kept and sorted.
  if (full || !withAngles) return;
  if (!BuildAngleList(g, centralAtom)) {
    AddMessage(FormatText("Too many angles, maximum is %d", MaxAngles));
    status = 1;
  }
  SortAngleList();
}

}  // namespace morvelan
