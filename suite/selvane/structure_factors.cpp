// The Cromer-Mann table, structure factors of single reflections and the
// reflection table with its reduction stages.
#include "suite/selvane/structure_factors.h"

#include <cmath>

#include "suite/common/file_io.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/vzd_record.h"

namespace morvelan::selvane {

// Computes kinematic intensities for slot 0 from a table of scattering coefficients and keeps them
// in the shared HklState, as numbers in ReflTable and as texts in Grid. The coefficients must be
// loaded before X-ray or neutron intensities are calculated, since rows not loaded scatter as 0.
// CalcReflection appends one row, CalcHklTable fills and sorts a whole box of indices, and
// ReduceReflTable then runs its stages in fixed order on that result. With n atoms, a row holds h,
// k, l, multiplicity, d and total intensity in columns 1 to 6, the atoms' own intensities in 7 to
// n + 6, then 2theta, Lp and a sign key.
void ReadCromerMann() {
  // Cleared first, so a missing file or a wrong heading leaves zeros and not the values of an
  // earlier read.
  CromerMannTable.reset();
  TextFile f;
  if (OpenTextFile(f, JoinPath(SelvaneDataDir, "CromerMann.tab")) != 0) return;
  if (f.Eof() || CompactSpaces(f.ReadLine()) != "El Z a1 a2 a3 a4 c b1 b2 b3 b4 Neutron") return;
  const std::string path = JoinPath(SelvaneDataDir, "CromerMann.tab");
  for (int line = 2; !f.Eof(); ++line) {
    std::string rest = CompactSpaces(f.ReadLine()), item;
    CutHead(rest, item, ' ');  // the symbol
    CutHead(rest, item, ' ');
    int z = 0;
    // Blank lines and rows without a usable Z are passed over silently; only rows with a valid Z
    // can give a message.
    if (!StrToIntOk(item, z) || z < 1 || z > 100) continue;
    // The nine X-ray coefficients must all be read (the neutron length may be
    // missing, it is then 0): a damaged row is named and not taken, rather
    // than read with its unreadable values as 0 or with values no element
    // has (1E200, which made every intensity infinite).
    double values[10] = {};
    bool ok = true;
    for (int k = 0; k < 10; ++k) {
      CutHead(rest, item, ' ');
      if (k == 9 && item.empty()) break;
      ok = ok && StrToRealOk(item, values[k]) && std::fabs(values[k]) <= 1000;
    }
    if (!ok || !DelBlanks(rest).empty()) {
      AddMessage(FormatText("%s: line %d (Z=%d) cannot be read: nine coefficients and a neutron length are expected",
                            path, line, z));
      continue;
    }
    CromerMannRow& row = CromerMannTable.Rows[static_cast<size_t>(z)];
    for (int i = 0; i < 4; ++i) {
      // File order is a1..a4, c, b1..b4, neutron, so the b values start at index 5 and c sits at
      // index 4.
      row.A[static_cast<size_t>(i)] = values[i];
      row.B[static_cast<size_t>(i)] = values[5 + i];
    }
    row.C = values[4];
    row.Neutron = values[9];
  }
}

double XrayFormFactor(int Z, double s) {
  if (Z < 1 || Z > 100 || s < 0) return 0;
  const CromerMannRow& r = CromerMannTable.Rows[static_cast<size_t>(Z)];
  double f = r.C;
  for (size_t i = 0; i < 4; ++i) f += r.A[i] * std::exp(-r.B[i] * s * s);
  return f;
}

// The index is clamped to 1..6 and Rows counts from 0, so index 4 reads Rows[3]. HklAnodeSymbol
// must pick its row in the same way, or the listing would name another anode than the one used.
double HklLambda() { return AnodeWavelengths.Rows[std::clamp(HklState.HklAnodeIndex, 1, 6) - 1].Alpha1; }
std::string HklAnodeSymbol() { return AnodeWavelengths.Rows[std::clamp(HklState.HklAnodeIndex, 1, 6) - 1].Symbol; }

namespace {

// The column layout follows the present atom count of slot 0, so a table can be read correctly
// only while that count is the one it was built with.
int AtomColumns() { return vzdp[0].AtomCount; }

// The scattering factor of atom j by kind, times its occupancy.
double ScatteringFactor(const tvzd& v, int j, int kind, double s) {
  // Only kind 0 depends on s. A Z outside 1..100 gives 0 for kinds 0 and 1, while kinds 2 and 3 do
  // not look at the coefficient table.
  const int z = v.AtomicNumber[j];
  double f = 1;
  switch (kind) {
    case 0: f = XrayFormFactor(z, s); break;
    case 1: f = z >= 1 && z <= 100 ? CromerMannTable.Rows[static_cast<size_t>(z)].Neutron : 0; break;
    case 2: f = z; break;
    default: f = 1; break;
  }
  return f * v.Occupancy[j];
}

// The indices are joined without separators, so (1, -1, 0) reads "1-10".
std::string IndexText(const Vec3& hkl) { return FormatText("%1.0f%1.0f%1.0f", hkl[0], hkl[1], hkl[2]); }

}  // namespace

void CalcReflection(const Vec3& hkl, int kind, std::vector<std::string>* listing) {
  const tvzd& v = vzdp[0];
  const tvzdgen& g = vzdgen();
  HklStateType& st = HklState;
  const int n = std::min(v.AtomCount, MaxHklAtoms);
  const double d = DSpacing(v, hkl);
  // By Bragg's law sin(theta)/lambda equals 1/(2d), so d = 2 gives s = 0.25 whatever the
  // wavelength.
  const double s = d > 0 ? 1 / (2 * d) : 0;
  const double twoTheta = d > 0 ? DToTwoTheta(HklLambda(), d) : 0;
  // In a full table the last row is overwritten; CalcHklTable checks the size beforehand so that
  // this does not happen there.
  if (st.ReflCount < MaxRefl) ++st.ReflCount;
  ReflRow& row = st.ReflTable[static_cast<size_t>(st.ReflCount)];
  row.fill(0);
  row[1] = hkl[0], row[2] = hkl[1], row[3] = hkl[2], row[5] = d;
  int cellAtoms = 0;
  for (int j = 1; j <= v.AtomCount; ++j) cellAtoms += v.Multiplicity[j];
  // Amplitudes are divided by the number of atoms in the cell, so intensities change with the
  // square of K. The lower bound of 1 avoids a division by zero.
  const double K = (kind == 1 || kind == 3 ? 10000.0 : 100.0) / std::max(1, cellAtoms);
  double A = 0, B = 0;
  const int nops = v.SymOpCount;
  std::vector<std::string> atomLines;
  for (int j = 1; j <= n; ++j) {
    double Aj = 0, Bj = 0, f = 0;
    int m = 0;
    for (int p = 1; p <= nops; ++p) {
      const int index = PairIndex(nops, j, p);
      // Operators that map an atom onto a position already generated are skipped, so an atom on a
      // special position counts once per distinct site; m is the number of those sites.
      if (g.GenDup[index] != 0) continue;
      ++m;
      const Vec3& x = g.GenFrac[index];
      const double phi = hkl[0] * x[0] + hkl[1] * x[1] + hkl[2] * x[2];
      f = ScatteringFactor(v, j, kind, s);
      Aj += f * std::cos(2 * M_PI * phi);
      Bj += f * std::sin(2 * M_PI * phi);
    }
    Aj *= K;
    Bj *= K;
    // This is the intensity the atom would give alone. The total in column 6 squares the summed
    // amplitudes, so because of interference it is not the sum of these columns.
    row[static_cast<size_t>(6 + j)] = Aj * Aj + Bj * Bj;
    A += Aj;
    B += Bj;
    if (listing)
      atomLines.push_back(FormatText("%4s [%5.3f %5.3f %5.3f %4.2f] (%2d %5.2f): %12.2f [%10.2f +i%10.2f]",
                                     v.Label[j].str(), v.Xyz[j][0], v.Xyz[j][1], v.Xyz[j][2], v.Occupancy[j], m, f,
                                     Aj * Aj + Bj * Bj, Aj, Bj));
  }
  row[6] = A * A + B * B;
  row[static_cast<size_t>(n + 7)] = twoTheta;
  row[static_cast<size_t>(n + 8)] = LpFactor(kind, twoTheta);
  // The sign key is 0 for h, k >= 0, 1 for negative k, 2 for negative h and 3 for both.
  // CalcHklTable sorts by it first.
  row[static_cast<size_t>(n + 9)] = (hkl[1] < 0 ? 1 : 0) + (hkl[0] < 0 ? 2 : 0);
  // The box holds only l >= 0, so a row with l above 0 also stands for its Friedel mate. With l =
  // 0 both mates are in the box and count 1 each.
  row[4] = hkl[2] != 0 ? 2 : 1;
  if (!listing) return;
  listing->push_back(FormatText("%s d(%s)=%8.6f --- 2th(%s)=%6.2f %s", std::string(5, '-'), IndexText(hkl), d,
                                HklAnodeSymbol(), twoTheta, std::string(33, '-')));
  listing->push_back(FormatText("%4s  %5s %5s %5s %4s   %2s %5s   %12s  %10s +i%10s ", "atom", "x", "y", "z", "occ",
                                "m", "fn*oc", "Intensity", "Freal", "Fimag"));
  listing->insert(listing->end(), atomLines.begin(), atomLines.end());
  listing->push_back(FormatText("%s%37s: %12.2f [%10.2f +i%10.2f]", "Tot", " ", A * A + B * B, A, B));
  // What the numbers are: F scaled to the cell's atom count, with no
  // displacement (temperature) factor.
  listing->push_back(FormatText("F scaled by %g / %d (atoms in the cell); no displacement factor",
                                kind == 1 || kind == 3 ? 10000.0 : 100.0, std::max(1, cellAtoms)));
  // Listing mode leaves no table behind. ReflStage keeps its value, but ReduceReflTable and
  // HeadingSort refuse an empty table.
  st.ReflCount = 0;
  st.Grid.assign(1, {});
}

std::vector<std::string> SingleReflectionListing(const std::array<Vec3, 5>& triples, int kind) {
  const tvzd& v = vzdp[0];
  const Mat3& Bmat = v.FracMatrix;
  std::vector<std::string> lines;
  // A singular matrix means there is no usable cell, so no lines are produced.
  if (std::fabs(Determinant3(Bmat)) < 1e-10) return lines;
  std::array<Vec3, 5> G{};
  for (size_t p = 0; p < 5; ++p) {
    G[p] = MatVec3(Bmat, triples[p]);
    std::string components;
    for (double x : G[p]) components += FormatText(" %10.6f", x);
    lines.push_back(FormatText("%s: %s  (d=%9.6f)", IndexText(triples[p]), components, DSpacing(v, triples[p])));
  }
  const double d0 = DSpacing(v, triples[0]);
  const double theta0 = (d0 > 0 ? DToTwoTheta(HklLambda(), d0) : 0) / 2;
  for (size_t p = 1; p < 5; ++p) {
    const double angle = VectorAngle(Vec3{}, G[0], G[p]);
    // The bracket holds theta of the first reflection minus and plus the angle: theta 20 with
    // angle 35 prints -15 and 55.
    lines.push_back(FormatText("Angle(%s,%s): %9.3f (%8.3f %8.3f)", IndexText(triples[0]), IndexText(triples[p]), angle,
                               theta0 - angle, theta0 + angle));
  }
  CalcReflection(triples[0], kind, &lines);
  return lines;
}

// Only l runs over one sign, and 000 is taken off: H = K = L = 2 gives 5 * 5 * 3 - 1 = 74.
int HklTableSize(int H, int K, int L) { return (2 * H + 1) * (2 * K + 1) * (L + 1) - 1; }

namespace {

void GridHeadings() {
  const tvzd& v = vzdp[0];
  const int n = AtomColumns();
  std::vector<std::string> head = {"", "h", "k", "l", "mult", "d(hkl)", "I(hkl)"};
  for (int j = 1; j <= n; ++j) head.push_back(FormatText("I(%s)", v.Label[j].str()));
  head.push_back("2th");
  head.push_back("Lp");
  head.push_back("");
  HklState.Grid.assign(1, head);
}

void ShowAllRows() {
  HklState.Grid.resize(1);
  for (int r = 1; r <= HklState.ReflCount; ++r) ShowReflRow(r, r);
}

}  // namespace

bool CalcHklTable(int H, int K, int L, int kind, const std::function<void(const std::string&)>& progress) {
  HklStateType& st = HklState;
  const int size = HklTableSize(H, K, L);
  if (size > MaxRefl) {
    AddMessage(FormatText("Too many hkl: %d, maximum is: %d", size, MaxRefl));
    return false;
  }
  if (vzdp[0].AtomCount > MaxHklAtoms) {
    AddMessage(FormatText("Too many atoms, maximum is %d", MaxHklAtoms));
    return false;
  }
  // CalcReflection appends behind ReflCount, so the count has to restart at 0 here.
  st.ReflCount = 0;
  for (int h = H; h >= -H; --h)
    for (int k = K; k >= -K; --k)
      for (int l = L; l >= 0; --l) {
        if (h == 0 && k == 0 && l == 0) continue;
        CalcReflection({double(h), double(k), double(l)}, kind, nullptr);
        if (progress && k == 0 && l == 0) progress(FormatText("%3d%3d%3d", h, k, l));
      }
  const int n = AtomColumns();
  if (progress) progress(FormatText("SORT%d%s", 1, "hk"));
  // Sign groups are sorted first and d second. As the sort is stable, rows of equal d stay ordered
  // by sign key, and equivalents come close together for the first reduction stage.
  SortReflTable(-1, 0, n + 9, 0, true);
  if (progress) progress(FormatText("SORT%d%s", 3, "d"));
  SortReflTable(-1, 0, 5, 1e-6, false);
  // The headings come before the rows because ShowAllRows keeps grid row 0 and rebuilds the rest.
  GridHeadings();
  ShowAllRows();
  st.ReflStage = 1;
  return true;
}

void SortReflTable(int first, int last, int column, double tolerance, bool ascending) {
  HklStateType& st = HklState;
  if (first < 0) {
    first = 1;
    last = st.ReflCount;
  }
  auto same = [tolerance](double a, double b) {
    const double t = tolerance > 0 ? tolerance : 1e-12 * std::min(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) <= t;
  };
  for (int upper = last - 1; upper >= first;) {
    int lastSwap = first - 1;
    for (int r = first; r <= upper; ++r) {
      const double a = st.ReflTable[static_cast<size_t>(r)][static_cast<size_t>(column)];
      const double b = st.ReflTable[static_cast<size_t>(r + 1)][static_cast<size_t>(column)];
      // Equal values are never exchanged, which keeps the sort stable.
      if (same(a, b) || (ascending ? !(a > b) : !(a < b))) continue;
      std::swap(st.ReflTable[static_cast<size_t>(r)], st.ReflTable[static_cast<size_t>(r + 1)]);
      lastSwap = r;
    }
    // Everything beyond the last exchange is already in place, so the next pass stops before it. A
    // pass without any exchange sets upper below first and ends the loop.
    upper = lastSwap - 1;
  }
}

// Later rows move up by one and the grid is left alone, so the caller has to show the rows again
// afterwards.
void DeleteReflRow(int r) {
  HklStateType& st = HklState;
  if (r < 1 || r > st.ReflCount) return;
  for (int i = r; i < st.ReflCount; ++i) st.ReflTable[static_cast<size_t>(i)] = st.ReflTable[static_cast<size_t>(i + 1)];
  --st.ReflCount;
}

void ShowReflRow(int r, int g) {
  HklStateType& st = HklState;
  const int n = AtomColumns();
  if (static_cast<int>(st.Grid.size()) <= g) st.Grid.resize(static_cast<size_t>(g + 1));
  const ReflRow& row = st.ReflTable[static_cast<size_t>(r)];
  std::vector<std::string> cells(static_cast<size_t>(n + 10));
  cells[0] = FormatText("%5d", g);
  for (int c = 1; c <= 4; ++c) cells[static_cast<size_t>(c)] = FormatText("%3.0f", row[static_cast<size_t>(c)]);
  cells[5] = FormatText("%9.6f", row[5]);
  for (int c = 6; c <= n + 9; ++c) cells[static_cast<size_t>(c)] = FormatText("%9.2f", row[static_cast<size_t>(c)]);
  st.Grid[static_cast<size_t>(g)] = cells;
}

namespace {

// A missing cell or one that is not a number counts as 0.
double Cell(const std::vector<std::string>& row, int c) {
  double x = 0;
  return c < static_cast<int>(row.size()) && StrToRealOk(row[static_cast<size_t>(c)], x) ? x : 0;
}

}  // namespace

bool HeadingSort(int column, int first, int last) {
  HklStateType& st = HklState;
  // Stage 1 compares neighbouring rows and stage 2 merges a marked row into the one above it, so
  // the order must not change until both have run.
  if (st.ReflStage == 1 || st.ReflStage == 2) return false;
  if (column < 1 || column > AtomColumns() + 9 || st.ReflCount < 1) return false;
  bool& ascending = st.SortAscending[static_cast<size_t>(column)];
  ascending = !ascending;
  // An unusable range, or one of a single row, means the whole table.
  if (first < 0 || first >= last || first < 1 || last > st.ReflCount) {
    first = 1;
    last = st.ReflCount;
  }
  SortReflTable(first, last, column, 0, ascending);
  ShowAllRows();
  return true;
}

bool ReduceReflTable() {
  HklStateType& st = HklState;
  const int n = AtomColumns();
  // Two rows are the least that can be compared, and the grid needs them plus its headings.
  if (st.ReflStage == 0 || st.ReflCount < 2 || static_cast<int>(st.Grid.size()) < 3) return false;
  if (st.ReflStage == 1) {
    // Going upwards, each row is compared with the one directly above it. Row 1 is never marked,
    // so every group has an unmarked first row.
    for (int r = st.ReflCount; r >= 2; --r) {
      const ReflRow &a = st.ReflTable[static_cast<size_t>(r)], &b = st.ReflTable[static_cast<size_t>(r - 1)];
      bool equal = std::fabs(std::fabs(a[5]) - std::fabs(b[5])) <= 1e-6;
      // The total and every atom's intensity must agree, not only d. In a cubic cell 333 and 511
      // have the same d, yet they stay apart when their intensities differ.
      for (int c = 6; c <= n + 6 && equal; ++c)
        equal = std::fabs(a[static_cast<size_t>(c)] - b[static_cast<size_t>(c)]) <= 0.01;
      if (!equal) continue;
      // A negative d is the mark of an equivalent. It goes into the number, which stage 2 tests,
      // and into the grid text, where it becomes visible.
      st.ReflTable[static_cast<size_t>(r)][5] = -std::fabs(a[5]);
      st.Grid[static_cast<size_t>(r)][5] = FormatText("%9.6f", st.ReflTable[static_cast<size_t>(r)][5]);
    }
  } else if (st.ReflStage == 2) {
    std::vector<std::vector<std::string>> grid(1, st.Grid[0]);
    for (int r = 1; r <= st.ReflCount; ++r) {
      const std::vector<std::string>& source = st.Grid[static_cast<size_t>(r)];
      if (st.ReflTable[static_cast<size_t>(r)][5] > 0 || grid.size() == 1) {
        grid.push_back(source);
        continue;
      }
      // The group keeps the indices, d, 2theta and Lp of its first row; multiplicities and
      // intensities are added up. Two rows of multiplicity 2 become one of 4.
      std::vector<std::string>& kept = grid.back();
      kept[4] = FormatText("%3.0f", Cell(kept, 4) + Cell(source, 4));
      for (int c = 6; c <= n + 6; ++c) kept[static_cast<size_t>(c)] = GeneralText(Cell(kept, c) + Cell(source, c));
    }
    st.Grid = grid;
    st.ReflCount = static_cast<int>(grid.size()) - 1;
    // Starting at 1 avoids a division by zero. The strongest line then becomes 1000, unless no
    // total reaches 1.
    double imax = 1;
    for (int r = 1; r <= st.ReflCount; ++r) {
      ReflRow& row = st.ReflTable[static_cast<size_t>(r)];
      // The numbers are read back from the merged texts, so from here on the table has the
      // precision of the grid.
      for (int c = 1; c <= n + 9; ++c) row[static_cast<size_t>(c)] = Cell(grid[static_cast<size_t>(r)], c);
      imax = std::max(imax, row[6]);
    }
    // The atoms' columns take the same factor as the total: with imax = 250 an entry of 50 becomes
    // 200.
    for (int r = 1; r <= st.ReflCount; ++r)
      for (int c = 6; c <= n + 6; ++c) st.ReflTable[static_cast<size_t>(r)][static_cast<size_t>(c)] *= 1000 / imax;
    ShowAllRows();
  } else {
    // Deleting from the end means the rows that move up have already been tested.
    for (int r = st.ReflCount; r >= 1; --r)
      if (st.ReflTable[static_cast<size_t>(r)][6] < 0.01) DeleteReflRow(r);
    ShowAllRows();
  }
  // Stages run 1, 2, 3 and then 0, after which nothing is left to do until a new table is
  // calculated.
  st.ReflStage = st.ReflStage >= 3 ? 0 : st.ReflStage + 1;
  return true;
}

std::vector<std::string> ReflTabLines() {
  std::vector<std::string> lines;
  const int last = AtomColumns() + 9;
  for (const auto& row : HklState.Grid) {
    std::string line;
    // Column 0, the row number, is left out, and rows shorter than the layout simply end early.
    for (int c = 1; c <= last && c < static_cast<int>(row.size()); ++c) line += row[static_cast<size_t>(c)] + "\t";
    lines.push_back(line);
  }
  return lines;
}

void FillWorkPntFromTable() {
  const HklStateType& st = HklState;
  const int n = AtomColumns();
  WorkPnt.H.N = st.ReflCount;
  WorkPnt.H.Header.clear();
  for (int r = 1; r <= st.ReflCount && r <= MaxPntLines; ++r) {
    const ReflRow& row = st.ReflTable[static_cast<size_t>(r)];
    WorkPnt.Pos[static_cast<size_t>(r)] = DToTwoTheta(HklLambda(), row[5]);
    // Column n + 8 is Lp, so the pattern gets corrected intensities while the table keeps them
    // without Lp.
    WorkPnt.Int[static_cast<size_t>(r)] = row[6] * row[static_cast<size_t>(n + 8)];
    // The label joins indices and multiplicity: 1, 1, 1 with multiplicity 8 gives "111m8".
    WorkPnt.Label[static_cast<size_t>(r)] =
        FormatText("%1.0f%1.0f%1.0fm%1.0f", row[1], row[2], row[3], row[4]).substr(0, 20);
  }
}

}  // namespace morvelan::selvane
