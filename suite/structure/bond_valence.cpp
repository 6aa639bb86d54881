// Bond-valence tables (.tab and .TABO), parameter lookup and the recursive
// sums of cations and anions.
#include "suite/structure/bond_valence.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/structure_chemistry.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/vze_file.h"

namespace morvelan {

// The order fixes the table numbers, 1 for O to 8 for I. The atomic number serves both to
// recognise the anion among the atoms and to build the file name; the negative valence becomes the
// charge of an anion that has none.
const std::array<BvsAnion, BvsTableCount> BvsAnions = {{
    {"O", 8, -2, 3.5},
    {"H", 1, -1, 3.5},
    {"N", 7, -3, 3.5},
    {"F", 9, -1, 3.5},
    {"S", 16, -2, 5.0},
    {"Cl", 17, -1, 5.0},
    {"Br", 35, -1, 6.0},
    {"I", 53, -1, 6.0},
}};

const BvsAnion& BvsAnionOf(int table) { return BvsAnions[static_cast<size_t>(table - 1)]; }

// These values hold until a .tab file brings its own "B=" or "C=" line, which ReadBvsTab writes
// over them.
void BvsStateType::SetDefaults() {
  for (int t = 1; t <= BvsTableCount; ++t)
    for (int v = 1; v <= MaxBvsValence; ++v) {
      BvsDefaultB[t][v] = 0.37;
      BvsDefaultDlim[t][v] = BvsAnionOf(t).DefaultCutoff;
    }
}

namespace {

// The words of a text; blanks and control characters separate.
std::vector<std::string> Items(const std::string& s) {
  std::istringstream in(StripControlChars(s));
  std::vector<std::string> r;
  for (std::string w; in >> w;) r.push_back(w);
  return r;
}

// Up to eight numbers after a two-character head; an item that is missing
// or no number is 0.
std::array<double, MaxBvsValence + 1> ValenceItems(const std::string& line) {
  // Index 0 stays unused, so that an index is a valence: "Fe 0 1.734 1.759" gives r[2] = 1.734 and
  // r[3] = 1.759.
  std::array<double, MaxBvsValence + 1> r{};
  const std::vector<std::string> w = Items(Copy(line, 3, static_cast<int>(line.size())));
  for (size_t k = 0; k < w.size() && k < MaxBvsValence; ++k) {
    double x = 0;
    // An unreadable item still uses up its place, so the numbers after it keep their valences.
    if (StrToRealPlain(w[k], x)) r[k + 1] = x;
  }
  return r;
}

bool IsBlank(const std::string& s) { return Items(s).empty(); }

// The flag tells a file that could not be read from one that is merely empty.
std::vector<std::string> ReadAllLines(const std::string& path, bool& found) {
  std::vector<std::string> lines;
  found = false;
  if (!FileExists(path)) return lines;  // no table: empty, nothing said
  TextFile f;
  if (OpenTextFile(f, path) != 0) return lines;
  found = true;
  while (!f.Eof()) lines.push_back(f.ReadLine());
  return lines;
}

// Adds a row; false (and the message) when the table is full.
bool AddRow(int table, const TBvsParam& row) {
  std::vector<TBvsParam>& t = BvsState.Table[table];
  if (static_cast<int>(t.size()) >= MaxBvsRows) {
    AddMessage(FormatText("Too big BVS table %d, maximum is %d", static_cast<int>(t.size()), MaxBvsRows));
    return false;
  }
  t.push_back(row);
  return true;
}

// Padding turns "O" into "O ", the form FindBvsParams compares with.
std::string TwoCharacters(const std::string& s) { return PadTo(Copy(s, 1, 2), 2); }

}  // namespace

std::string BvsTabPath(int table, const char* extension) {
  return JoinPath(SelvaneDataDir, FormatText("BVS%2.2d", BvsAnionOf(table).AtomicNumber) + extension);
}

// Reads the title, optional "B=" and "C=" lines with defaults for the whole table, then one block
// per element: a line of R0 values by valence, followed by optional "B=" and "C=" lines for that
// element. Each R0 that is not 0 becomes one row.
void ReadBvsTab(int table) {
  BvsState.Table[table].clear();
  bool found = false;
  const std::vector<std::string> lines = ReadAllLines(BvsTabPath(table, ".tab"), found);
  if (!found) return;
  // References into the shared state: defaults read from this file outlast the call and are also
  // used by a later ReadBvsTabo of the same table.
  auto& defB = BvsState.BvsDefaultB[table];
  auto& defC = BvsState.BvsDefaultDlim[table];
  size_t n = 1;  // line 1 is the title
  // The line counter moves on only when the head matches, so a file without these lines goes
  // straight to its elements. An item of 0 keeps the default already set.
  auto tableDefaults = [&](const char* head, Array1<double, MaxBvsValence>& d) {
    if (n < lines.size() && StartsWith(lines[n], head)) {
      const auto items = ValenceItems(lines[n]);
      for (int v = 1; v <= MaxBvsValence; ++v)
        if (items[static_cast<size_t>(v)] != 0) d[v] = items[static_cast<size_t>(v)];
      ++n;
    }
  };
  tableDefaults("B=", defB);
  tableDefaults("C=", defC);
  auto skipBlank = [&] {
    while (n < lines.size() && IsBlank(lines[n])) ++n;
  };
  for (skipBlank(); n < lines.size(); skipBlank()) {
    const std::string symbol = TwoCharacters(lines[n]);
    const auto r0 = ValenceItems(lines[n]);
    ++n;
    std::array<double, MaxBvsValence + 1> b{}, c{};
    skipBlank();
    // The order is fixed, "B=" before "C=", with blank lines allowed between. A "C=" line met
    // first leaves b at zero, and so at the table defaults.
    if (n < lines.size() && StartsWith(lines[n], "B=")) b = ValenceItems(lines[n++]);
    skipBlank();
    if (n < lines.size() && StartsWith(lines[n], "C=")) c = ValenceItems(lines[n++]);
    bool room = true;
    for (int v = 1; v <= MaxBvsValence && room; ++v) {
      const size_t k = static_cast<size_t>(v);
      if (r0[k] == 0) continue;
      TBvsParam row;
      row.Symbol = symbol;
      row.R0 = r0[k];
      // With R0 = 1.759 in the third place and no B there, the row for valence 3 gets the table's
      // B, 0.37 unless the file changed it.
      row.B = b[k] != 0 ? b[k] : defB[v];
      row.Dlim = c[k] != 0 ? c[k] : defC[v];
      row.Valence = v;
      room = AddRow(table, row);
    }
    // A full table ends the reading at once, so the message of AddRow appears a single time.
    if (!room) break;
  }
  // The rows go out with their defaults already filled in, and LoadBvsTables takes this .TABO in
  // preference to the .tab from then on.
  if (Options.SaveBvsTables) SaveBvsTabo(table, BvsTabPath(table, ".TABO"));
}

// Each line after the title holds a symbol, valence, R0 and optionally B and cut-off. A missing
// file leaves the table empty, which makes LoadBvsTables turn to the .tab.
void ReadBvsTabo(int table) {
  BvsState.Table[table].clear();
  bool found = false;
  const std::vector<std::string> lines = ReadAllLines(BvsTabPath(table, ".TABO"), found);
  for (size_t n = 1; n < lines.size(); ++n) {
    const std::vector<std::string> w = Items(Copy(lines[n], 3, static_cast<int>(lines[n].size())));
    int valence = 0;
    double r0 = 0, b = 0, dlim = 0;
    if (w.size() < 2 || !StrToIntOk(w[0], valence) || !StrToRealPlain(w[1], r0)) continue;
    // Guards the index into the default arrays further down, which have places for 1 to 8 only.
    const bool known = valence >= 1 && valence <= MaxBvsValence;
    const bool hasB = w.size() > 2 && StrToRealPlain(w[2], b);
    const bool hasC = w.size() > 3 && StrToRealPlain(w[3], dlim);
    // A valence outside 1..8 has no table default to fall back on.
    if (!known && (!hasB || !hasC)) continue;
    TBvsParam row;
    row.Symbol = TwoCharacters(lines[n]);
    row.Valence = valence;
    row.R0 = r0;
    row.B = hasB ? b : BvsState.BvsDefaultB[table][valence];
    row.Dlim = hasC ? dlim : BvsState.BvsDefaultDlim[table][valence];
    if (!AddRow(table, row)) break;
  }
}

bool SaveBvsTabo(int table, const std::string& path) {
  const BvsAnion& a = BvsAnionOf(table);
  // The title line is needed: ReadBvsTabo skips the first line unread.
  std::string text = FormatText("BVS table for %s (Z=%2.2d)", a.Symbol, a.AtomicNumber) + StructureFileEol;
  for (const TBvsParam& r : BvsState.Table[table])
    text += FormatText("%2.2s %3d %6.3f %6.3f %6.3f", r.Symbol.str(), r.Valence, r.R0, r.B, r.Dlim) + StructureFileEol;
  return SaveWholeFile(path, text);
}

void LoadBvsTables() {
  for (int t = 1; t <= BvsTableCount; ++t) {
    ReadBvsTabo(t);
    if (BvsCount(t) == 0) ReadBvsTab(t);
  }
}

double FindBvsParams(const tvzd& v, int atom, int valence, int table, double& B, double& Dlim) {
  // Both sides are compared in upper case and padded to two characters. The sign of the atomic
  // number is dropped before the element is looked up.
  const std::string symbol = UpperCase(PadTo(ElementSymbolOf(std::abs(v.AtomicNumber[atom])), 2));
  double r0 = 0;
  B = Dlim = 0;
  for (const TBvsParam& r : BvsState.Table[table])
    if (r.Valence == valence && UpperCase(r.Symbol.str()) == symbol) {
      r0 = r.R0;
      B = r.B;
      Dlim = r.Dlim;
    }
  return r0;
}

double BondValence(double B, double d, double R0) {
  if (B == 0) return 0;  // a row without a softness gives no bond
  return std::exp((R0 - d) / B);
}

namespace {

bool IsAnion(const tvzd& v, int atom, int table) { return v.AtomicNumber[atom] == BvsAnionOf(table).AtomicNumber; }

// Keeps the entries of the distance list for which keep(entry) holds.
template <class Keep>
void FilterDistList(Keep keep) {
  // Compacts the list in place and keeps its order; n never runs ahead of i, so no entry is
  // overwritten before it was tested.
  DistanceStateType& s = DistanceState;
  int n = 0;
  for (int i = 1; i <= s.DistCount; ++i)
    if (keep(s.DistList[i])) s.DistList[++n] = s.DistList[i];
  s.DistCount = n;
}

// The cation's sum for valence val over the anion neighbours in DistList.
double CationSum(const tvzd& v, int atom, int val, int table) {
  DistanceStateType& s = DistanceState;
  double B = 0, Dlim = 0;
  const double r0 = FindBvsParams(v, atom, val, table, B, Dlim);
  // Without a row for this valence the entries keep whatever pair values they had.
  if (r0 <= 0) return 0;
  double sum = 0;
  for (int i = 1; i <= s.DistCount; ++i) {
    TDistEntry& e = s.DistList[i];
    e.PairR0 = r0;
    e.PairB = B;
    e.PairDlim = Dlim;
    e.PairValence = val;
    // DistEsd carries the bond valence here, 0 for a neighbour beyond the cut-off.
    e.DistEsd = 0;
    if (e.Dist <= Dlim) {
      // Weighted by the occupancy of the anion, so a half-occupied site adds half a bond.
      e.DistEsd = BondValence(B, e.Dist, r0) * v.Occupancy[e.Neighbour];
      sum += e.DistEsd;
    }
  }
  return sum;
}

// One distance search serves all valences: it reaches to the largest cut-off, a sum is formed for
// each valence, and the best one is then applied again to the list.
double CationBvs(tvzd& v, tvzdgen& g, int atom, int table, int& valence) {
  BvsStateType& b = BvsState;
  double limit = 0;
  for (int val = 1; val <= MaxBvsValence; ++val) {
    double B = 0, Dlim = 0;
    FindBvsParams(v, atom, val, table, B, Dlim);
    limit = std::max(limit, Dlim);
  }
  if (limit == 0) limit = Options.LimitBvs;
  b.SearchLimit = limit;
  int status = 0;
  CellWindow window{};
  CalcDistances(v, g, atom, 1, limit, true, 0, false, status, true, window, 0);
  FilterDistList([&](const TDistEntry& e) { return IsAnion(v, e.Neighbour, table); });
  // Cleared before the early return, so that an atom without anion neighbours does not show the
  // sums of the previous cation.
  for (int val = 1; val <= MaxBvsValence; ++val) b.BvsValenceSums[val] = 0;
  if (DistanceState.DistCount == 0) return 0;
  for (int val = 1; val <= MaxBvsValence; ++val) b.BvsValenceSums[val] = CationSum(v, atom, val, table);
  int chosen = 0;
  // A valence passed in is kept if it yields any bond; CalcBvs has already limited it to the range
  // of this array.
  if (valence > 0 && b.BvsValenceSums[valence] > 0) {
    chosen = valence;
  } else {
    double best = 0;
    for (int val = 1; val <= MaxBvsValence; ++val) {
      const double sum = b.BvsValenceSums[val];
      if (sum <= 0) continue;
      // Takes the valence its own sum comes closest to: sums of 2.7 for valence 2 and 2.9 for
      // valence 3 miss by 0.7 and 0.1, so 3 is chosen. On a tie the lower valence stays.
      const double miss = std::fabs(std::fabs(sum) - val);
      if (chosen == 0 || miss < best) {
        chosen = val;
        best = miss;
      }
    }
  }
  if (chosen <= 0) {
    // No valence with a bond: the neighbours searched are no bonds of the atom.
    DistanceState.DistCount = 0;
    return 0;
  }
  // Repeated because the trial loop left the parameters of the last valence with a row in the
  // entries.
  const double sum = CationSum(v, atom, chosen, table);
  // The bonds are the neighbours within the row's cut-off; those beyond it
  // were searched for the other valences only.
  FilterDistList([](const TDistEntry& e) { return e.Dist <= e.PairDlim; });
  valence = chosen;
  if (v.Charge[atom] == 0) v.Charge[atom] = chosen;
  // Entry 1 exists, as a positive sum needs at least one neighbour within the cut-off, and all
  // entries carry the same parameters.
  const TDistEntry& first = DistanceState.DistList[1];
  v.BvsR0[atom] = first.PairR0;
  v.BvsB[atom] = first.PairB;
  v.BvsDlim[atom] = first.PairDlim;
  v.BvsCharge[atom] = chosen;
  return sum;
}

// Settles the valence of each neighbouring cation by a CalcBvs call of its own, then sums the
// bonds with that cation's parameters. The recursion is one level deep, because CationBvs does not
// call back.
double AnionBvs(tvzd& v, tvzdgen& g, int atom, int table, int& valence) {
  DistanceStateType& s = DistanceState;
  int status = 0;
  CellWindow window{};
  CalcDistances(v, g, atom, 1, Options.LimitBvs, true, 0, false, status, true, window, 0);
  for (int i = 1; i <= s.DistCount; ++i) {
    const int cation = s.DistList[i].Neighbour;
    if (IsAnion(v, cation, table)) {
      // -1 marks entries for the filter after the loop; removing them here would upset the running
      // index.
      s.DistList[i].PairR0 = -1;
      continue;
    }
    // The cation's own search overwrites the list: it is kept aside.
    const double charge = v.Charge[cation];
    const auto saved = s.DistList;
    const int savedCount = s.DistCount;
    int val = 0;
    if (!Options.TestAllValencies) {
      val = RoundInt(charge);
      if (std::abs(val) > MaxBvsValence) val = 0;
    }
    CalcBvs(v, g, cation, table, val);
    s.DistList = saved;
    s.DistCount = savedCount;
    // CationBvs gives a chargeless cation the valence it chose; the former charge is put back so
    // that asking for an anion does not change it.
    v.Charge[cation] = charge;
    TDistEntry& e = s.DistList[i];
    if (val > 0) {
      e.PairR0 = FindBvsParams(v, cation, val, table, e.PairB, e.PairDlim);
      e.PairValence = val;
    } else {
      e.PairR0 = -1;
    }
  }
  FilterDistList([](const TDistEntry& e) { return e.PairR0 != -1; });
  double sum = 0;
  for (int i = 1; i <= s.DistCount; ++i) {
    TDistEntry& e = s.DistList[i];
    // An R0 of 0 means no matching row: the neighbour stays in the list but adds nothing.
    if (e.PairR0 <= 0) continue;
    const double bv = BondValence(e.PairB, e.Dist, e.PairR0);
    sum -= bv * v.Occupancy[e.Neighbour];
    e.DistEsd = -bv;
  }
  // The valence passed in is not used for an anion; the table's own is handed back.
  valence = BvsAnionOf(table).Valence;
  if (v.Charge[atom] == 0) v.Charge[atom] = valence;
  return sum;
}

}  // namespace

double CalcBvs(tvzd& v, tvzdgen& g, int atom, int table, int& valence) {
  // Emptied first, so that a rejected atom or table leaves no old neighbours behind.
  DistanceState.DistCount = 0;
  if (std::abs(valence) > MaxBvsValence) valence = 0;
  if (atom < 1 || atom > v.AtomCount || table < 1 || table > BvsTableCount) return 0;
  return IsAnion(v, atom, table) ? AnionBvs(v, g, atom, table, valence) : CationBvs(v, g, atom, table, valence);
}

}  // namespace morvelan
