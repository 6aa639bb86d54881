// Structure chemistry, the molar-weight table and element lists.
#include "suite/structure/structure_chemistry.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <numeric>

#include "suite/common/file_io.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/structure_options.h"

namespace morvelan {

// Turns the atoms of a structure record into chemistry: elements from labels, tidied positions,
// shared sites, displacement and occupancy values, and from these the formula, weight, density and
// charge. The routines change the record in place and build on each other. SetElements supplies
// the atomic numbers that LinkSharedSites compares, and the links decide which atoms the site
// counts take. ApplyOccupancyMode fills SiteOcc, the quantity that all sums over the cell use, and
// ends with CalcFormula. ReadMolWeiTab has to fill the shared MolWeiTable before
// CalcMolWeightDensity can give more than zeros.
const std::array<SimpleFraction, 17> SimpleFractions = {{
    {1.0 / 3, "1/3"},   {2.0 / 3, "2/3"},   {4.0 / 3, "4/3"},   {1.0 / 6, "1/6"},   {5.0 / 6, "5/6"},
    {7.0 / 6, "7/6"},   {1.0 / 12, "1/12"}, {5.0 / 12, "5/12"}, {7.0 / 12, "7/12"}, {11.0 / 12, "11/12"},
    {13.0 / 12, "13/12"}, {1.0 / 9, "1/9"}, {2.0 / 9, "2/9"},   {4.0 / 9, "4/9"},   {5.0 / 9, "5/9"},
    {7.0 / 9, "7/9"},   {8.0 / 9, "8/9"},
}};

namespace {

// These three know ASCII letters only, whatever the locale, so the bytes of a UTF-8 character
// never count as letters.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The four-character label of atom i without its padding.
std::string LabelOf(const tvzd& v, int i) { return v.Label[i].str(); }

// The sign of FormulaUnits is a mode, not a quantity: positive means SiteOcc is the given column,
// negative means Occupancy is. Every division by the number of formula units must therefore use
// the magnitude.
double AbsZ(const tvzd& v) { return std::fabs(v.FormulaUnits); }

}  // namespace

// ---------------------------------------------------------- labels, elements

void PadLabels(tvzd& v) {
  for (int i = 1; i <= v.AtomCount; ++i) {
    std::string s = LabelOf(v, i);
    if (s.size() < 4) v.Label[i] = PadRight(s, 4);
  }
}

// Takes at most two leading letters and corrects their case in the caller's text too: "CA1"
// returns "Ca" and becomes "Ca1". The result need not be an element; "OW1" gives "Ow". A label
// that starts with no letter is left alone and gives an empty symbol.
std::string ElementFromLabel(std::string& label) {
  if (label.empty() || !IsLetter(label[0])) return std::string();
  std::string symbol(1, Upper(label[0]));
  if (label.size() > 1 && IsLetter(label[1])) symbol += Lower(label[1]);
  // the label starts with the symbol, case aside: its letters are set in place
  for (size_t k = 0; k < symbol.size(); ++k) label[k] = symbol[k];
  return symbol;
}

void SetElements(tvzd& v) {
  for (int i = 1; i <= v.AtomCount; ++i) {
    std::string label = LabelOf(v, i);
    if (label.empty()) continue;
    std::string symbol = ElementFromLabel(label);
    // A label whose letters name no element (M1, OW1), or a label as its
    // file wrote it beside an element (Si1 typed Al), keeps the element the
    // file gave (a CIF's type symbol). A label changed since takes the
    // element its letters name.
    const std::string given = v.ElementSymbol[i].str();
    const bool asWritten =
        !v.ElementLabel[i].empty() && TrimRightSpaces(v.ElementLabel[i].str()) == TrimRightSpaces(LabelOf(v, i));
    // Forgetting the file's label makes a rename final: giving the atom its old label again later
    // does not bring back the element the file had typed.
    if (!asWritten) v.ElementLabel[i] = "";
    if ((ElementNo(symbol) == 0 || asWritten) && !given.empty() && ElementNo(given) > 0) symbol = given;
    v.ElementSymbol[i] = symbol;
    v.AtomicNumber[i] = symbol.empty() ? 0 : ElementNo(symbol);
    // Only a zero is filled in, so a nuclear charge that is already set survives a change of
    // element.
    if (v.NuclearCharge[i] == 0) v.NuclearCharge[i] = v.AtomicNumber[i];
  }
}

std::string ElementSymbolOf(int z) {
  int a = z < 0 ? -z : z;
  // The sign of the number is dropped, and this limit keeps the index inside the table, whose last
  // entry is 104.
  if (a > 104) return std::string();
  return DelBlanks(ElementSymbolTable[static_cast<size_t>(a)]);
}

// ------------------------------------------------------------ positions

void SnapFractionalValue(double& x) {
  x = Round8(x);
  // Replaces a decimal cut short by the full fraction: 0.3333 lies 0.00003 from 1/3 and becomes
  // 1/3, while 0.333 lies 0.0003 away and stays. The fractions are much further apart than the
  // tolerance, so at most one can match.
  for (const SimpleFraction& f : SimpleFractions)
    if (std::fabs(x - f.Value) <= 1e-4) x = f.Value;
  for (const SimpleFraction& f : SimpleFractions)
    if (std::fabs(x + f.Value) <= 1e-4) x = -f.Value;
}

void SnapCoordinates(tvzd& v) {
  for (int i = 1; i <= v.AtomCount; ++i)
    for (double& x : v.Xyz[i]) {
      // Snapping comes before the range test, so that 1.3333 is reduced as 4/3 and a value that
      // rounds to 1 is recognised by the exact comparison. Values strictly between -1 and 1 stay,
      // negative ones included.
      SnapFractionalValue(x);
      if (std::fabs(x) == 1 || x > 1) ReduceCoordInPlace(x, 0);
      else if (x < -1) ReduceCoordInPlace(x, -1);
    }
}

bool SamePosition(const Vec3& p, const Vec3& q) {
  for (int k = 0; k < 3; ++k) {
    double t = p[static_cast<size_t>(k)] - q[static_cast<size_t>(k)];
    // Whole cells drop out, and the remainder may lie near 0 or near 1. For 0.99995 and 0.00002
    // the difference is 0.99993, only 0.00007 from a whole cell, so the coordinates agree.
    // Symmetry operators are not applied here.
    double d = std::fabs(t - std::trunc(t));
    // Written as a negated test so that a coordinate that is not a number makes the positions
    // different.
    if (!(d <= 1e-4 || std::fabs(d - 1) <= 1e-4)) return false;
  }
  return true;
}

void LinkSharedSites(tvzd& v) {
  // The whole capacity is cleared, not just the atoms in use, so that no link of an earlier,
  // longer atom list remains.
  for (int i = 1; i <= MaxAtoms; ++i) v.SiteLink[i] = 0;
  for (int i = 2; i <= v.AtomCount; ++i)
    for (int j = i - 1; j >= 1; --j)
      if (SamePosition(v.Xyz[i], v.Xyz[j])) {
        // A negative link means the same element at the position, a positive one another element,
        // and 0 the first atom there. A same-element link wins over others, and among equals the
        // lowest index wins because j runs down. With Si, Al, Al on one position, atom 2 gets 1
        // and atom 3 gets -2; the positive test below then keeps atom 1 from replacing it.
        if (v.AtomicNumber[i] == v.AtomicNumber[j]) v.SiteLink[i] = -j;
        if (v.SiteLink[i] >= 0) v.SiteLink[i] = j;
      }
  v.SiteCount = 0;
  for (int i = 1; i <= v.AtomCount; ++i)
    if (v.SiteLink[i] == 0) ++v.SiteCount;
}

bool SameAtomType(const tvzd& v, int i, int j) {
  return std::abs(v.AtomicNumber[i]) == std::abs(v.AtomicNumber[j]) &&
         std::fabs(v.Occupancy[j] - v.Occupancy[i]) <= 1e-4 && v.Charge[i] == v.Charge[j];
}

// ------------------------------------------------- displacement, occupancy

void ConvertAniso(tvzd& v) {
  // The conversion may run only once per record, because the mean added to Biso below would
  // otherwise be added again.
  if (v.BetaConverted) return;
  const int n = std::min(v.AtomCount, MaxAnisoAtoms);
  // Index pairs of the six stored values, in the order 11, 22, 33, 12, 13, 23.
  static constexpr int P[6] = {0, 1, 2, 0, 0, 1}, Q[6] = {0, 1, 2, 1, 2, 2};
  for (int i = 1; i <= n; ++i) {
    if (!v.AnisoIsBeta[i]) continue;
    for (int k = 0; k < 6; ++k) {
      // B = 4 beta / (a*i a*j), so the reciprocal lengths must be set beforehand. With beta11 =
      // 0.01 and a* = 0.1 the result is 4 * 0.01 / 0.01 = 4. The standard deviations scale by the
      // same factor.
      const double r = v.RecipLen[static_cast<size_t>(P[k])] * v.RecipLen[static_cast<size_t>(Q[k])];
      if (r == 0) continue;  // no cell: the values stay
      v.Aniso[i][static_cast<size_t>(k)] = static_cast<float>(4 * v.Aniso[i][static_cast<size_t>(k)] / r);
      v.AnisoEsd[i][static_cast<size_t>(k)] = static_cast<float>(4 * v.AnisoEsd[i][static_cast<size_t>(k)] / r);
    }
    v.AnisoIsBeta[i] = false;
    v.AnisoIsB[i] = true;
  }
  for (int i = 1; i <= n; ++i) {
    if (!v.AnisoIsB[i]) continue;
    const AnisoValues& b = v.Aniso[i];
    const AnisoValues& s = v.AnisoEsd[i];
    // The mean of the three diagonal values is added to what Biso already holds; the mixed terms
    // take no part. The deviations are averaged likewise and combined with the existing one as a
    // root of squares.
    v.Biso[i] += (static_cast<double>(b[0]) + b[1] + b[2]) / 3;
    const double e = (static_cast<double>(s[0]) + s[1] + s[2]) / 3;
    v.BisoEsd[i] = std::sqrt(v.BisoEsd[i] * v.BisoEsd[i] + e * e);
  }
  v.BetaConverted = true;
}

void ApplyOccupancyMode(tvzd& v, const AtomArray<int32_t>& m) {
  const int M = v.SymOpCount;
  if (v.FormulaUnits == 0) v.FormulaUnits = 1;
  double s1 = 0, s2 = 0;
  for (int i = 1; i <= v.AtomCount; ++i) {
    s1 += v.SiteOcc[i];
    s2 += v.Occupancy[i];
  }
  // The mode is switched when the column it names as given is all zero, since converting from it
  // would wipe out the other column. When both are zero, the second test has the last word and the
  // mode ends negative.
  if (s2 == 0 && v.FormulaUnits < 0) v.FormulaUnits = AbsZ(v);
  if (s1 == 0 && v.FormulaUnits > 0) v.FormulaUnits = -AbsZ(v);
  for (int i = 1; i <= v.AtomCount; ++i) {
    if (M <= 0 || m[i] <= 0) continue;  // nothing to convert with
    if (v.FormulaUnits > 0) {
      // The two columns are tied by SiteOcc = m * Occupancy / M, with m the atom's entry in the
      // array passed in and M the operator count. For m = 4, M = 192 and full occupancy, SiteOcc
      // is 4/192, and M * SiteOcc gives back the 4 atoms in the cell.
      v.Occupancy[i] = M * v.SiteOcc[i] / m[i];
      v.OccupancyEsd[i] = M * v.SiteOccEsd[i] / m[i];
    } else {
      v.SiteOcc[i] = m[i] * v.Occupancy[i] / M;
      v.SiteOccEsd[i] = m[i] * v.OccupancyEsd[i] / M;
    }
  }
  // Both columns agree from here on, and the negative sign makes Occupancy the source on the next
  // call.
  v.FormulaUnits = -AbsZ(v);
  if (v.DeriveFormulaUnits && M > 0) {
    // The counts of each element in the cell; the file's formula is the
    // title's first word (the CIF readers put the formula sum there).
    std::vector<std::pair<int, double>> counts;
    for (int i = 1; i <= v.AtomCount; ++i) {
      const int z = std::abs(v.AtomicNumber[i]);
      auto it = std::find_if(counts.begin(), counts.end(), [z](const auto& c) { return c.first == z; });
      if (it == counts.end()) counts.push_back({z, 0.0}), it = counts.end() - 1;
      it->second += M * v.SiteOcc[i];
    }
    std::string title = v.Title.str(), formula;
    CutHead(title, formula, ' ');
    const int z = FormulaUnitsFromContent(counts, formula);
    if (z > 0) v.FormulaUnits = -z;
    // Cleared even when no number was found, so the derivation is tried once and a later call
    // keeps the number then in force.
    v.DeriveFormulaUnits = false;
  }
  double largest = 0;
  for (int i = 1; i <= v.AtomCount; ++i) largest = std::max(largest, v.Occupancy[i]);
  // Values up to 2 are left alone. With a largest value of 4, all atoms are divided by 4, which
  // keeps their ratios.
  if (largest > 2) {
    // Rounded in double: a damaged occupancy beyond the 64-bit range (1E30)
    // divides by itself, not by the 0 an integer rounding gives it.
    const double k = std::nearbyint(largest);
    for (int i = 1; i <= v.AtomCount; ++i) {
      v.SiteOcc[i] /= k;
      v.SiteOccEsd[i] /= k;
      v.Occupancy[i] /= k;
      v.OccupancyEsd[i] /= k;
    }
    AddMessage(FormatText("Occupation divided by %1.0f", k));
  }
  // Only Occupancy is rounded. SiteOcc keeps its full precision for the formula, which has to be
  // calculated last, after the scaling and the choice of formula units.
  for (int i = 1; i <= v.AtomCount; ++i) v.Occupancy[i] = RoundDec(v.Occupancy[i], 4);
  CalcFormula(v);
}

// Compares the cell content with the formula first and falls back on the greatest common divisor.
// For 24 C and 24 H with "C6H6" the ratio gives 4, where the divisor alone would give 24. Returns
// 0 when neither way yields a whole number.
int FormulaUnitsFromContent(const std::vector<std::pair<int, double>>& cellCounts, const std::string& formula) {
  constexpr double Whole = 0.02;  // a count within this of a whole number is whole
  auto whole = [](double x, long& n) {
    n = std::lround(x);
    return x > 0.5 && std::fabs(x - static_cast<double>(n)) <= Whole;
  };
  if (cellCounts.empty()) return 0;
  // The formula's amounts: "CaCO3", "Ca C O3" or "Ba1 F2" (the readers take
  // the blanks out): an element symbol, then an optional amount.
  std::vector<std::pair<int, double>> wanted;
  for (size_t k = 0; k < formula.size();) {
    if (!std::isupper(static_cast<unsigned char>(formula[k]))) {
      ++k;
      continue;
    }
    std::string symbol(1, formula[k++]);
    if (k < formula.size() && std::islower(static_cast<unsigned char>(formula[k]))) symbol += formula[k++];
    size_t end = k;
    while (end < formula.size() && (std::isdigit(static_cast<unsigned char>(formula[end])) || formula[end] == '.')) ++end;
    double amount = 1;
    if (end > k && !StrToRealOk(formula.substr(k, end - k), amount)) amount = 0;
    k = end;
    int z = 0;
    for (int e = 1; e <= 104 && z == 0; ++e)
      if (ElementSymbolOf(e) == symbol) z = e;
    // One unknown symbol or unusable amount discards the entire formula, so that a partly read one
    // cannot set the ratio.
    if (z == 0 || amount <= 0) {
      wanted.clear();
      break;
    }
    wanted.push_back({z, amount});
  }
  // Repeated elements are not merged: "CH3COOH" yields six entries against three elements in the
  // cell, so it goes on to the divisor.
  if (wanted.size() == cellCounts.size()) {
    double ratio = 0;
    bool same = true;
    for (const auto& c : cellCounts) {
      auto it = std::find_if(wanted.begin(), wanted.end(), [&c](const auto& w) { return w.first == c.first; });
      if (it == wanted.end()) {
        same = false;
        break;
      }
      const double r = c.second / it->second;
      if (ratio == 0) ratio = r;
      // The first element sets the ratio and the others may differ from it by 2 percent of its
      // size.
      same = same && std::fabs(r - ratio) <= Whole * ratio;
    }
    long n = 0;
    if (same && whole(ratio, n)) return static_cast<int>(n);
  }
  long divisor = 0;
  for (const auto& c : cellCounts) {
    long n = 0;
    if (!whole(c.second, n)) return 0;
    // Starting from 0 works because gcd(0, n) is n. A single fractional count has already ended
    // the search with 0.
    divisor = std::gcd(divisor, n);
  }
  return static_cast<int>(divisor);
}

void CalcFormula(tvzd& v) {
  if (v.FormulaUnits == 0) v.FormulaUnits = 1;
  const int M = v.SymOpCount;
  v.FormulaCount = 0;
  for (int i = 1; i <= v.AtomCount; ++i) {
    const int z = std::abs(v.AtomicNumber[i]);
    int entry = 0;
    for (int k = 1; k <= v.FormulaCount && entry == 0; ++k)
      if (v.FormulaElement[k] == z) entry = k;
    if (entry != 0) {
      v.FormulaAmount[entry] += M * v.SiteOcc[i];
    } else {
      entry = ++v.FormulaCount;
      v.FormulaSymbol[entry] = ElementSymbolOf(z).substr(0, 2);
      v.FormulaAmount[entry] = M * v.SiteOcc[i];
      v.FormulaElement[entry] = v.AtomicNumber[i];
    }
  }
  std::string formula;
  const int dec = Options.DecFormula;
  for (int k = 1; k <= v.FormulaCount; ++k) {
    // The amounts were summed as atoms per cell and become atoms per formula unit here; a zero
    // FormulaUnits was replaced by 1 above, so the division is defined.
    v.FormulaAmount[k] /= AbsZ(v);
    std::string amount = FormatText("%*.*f", dec + 2, dec, v.FormulaAmount[k]);
    // Trailing zeros go only behind a decimal point, so that an amount of
    // 10 written without decimals stays 10.
    if (amount.find('.') != std::string::npos) {
      while (!amount.empty() && amount.back() == '0') amount.pop_back();
      if (!amount.empty() && amount.back() == '.') amount.pop_back();
    }
    std::string part = "(" + amount + ")";
    // An amount of 1 is not written. The blanks are removed for the test because the fixed width
    // pads the number when no decimals are asked for, giving "( 1)".
    if (DelBlanks(part) == "(1)") part.clear();
    formula += v.FormulaSymbol[k].str() + part;
  }
  v.Formula = formula;
}

// ----------------------------------------------------------- molar weights

void ReadMolWeiTab() {
  // Emptied before the file is looked for, so a missing file leaves no values of an earlier table
  // behind.
  MolWeiTable.reset();
  const std::string path = JoinPath(SelvaneDataDir, "MolWei.tab");
  TextFile f;
  if (!FileExists(path) || f.Open(path) != 0) {
    AddMessage(FormatText("File %s not found", path));
    return;
  }
  std::string head = CompactSpaces(f.ReadLine()), w;
  // The first two words of the heading are passed over; the names of the four absorption columns
  // follow them.
  CutHead(head, w, ' ');
  CutHead(head, w, ' ');
  for (std::string& name : MolWeiTable.AbsorptionNames) {
    CutHead(head, w, ' ');
    name = w.substr(0, 2);
  }
  for (;;) {
    while (!f.Eof() && (f.Peek() == ' ' || f.Peek() == '\n' || f.Peek() == '\t')) f.Get();
    if (f.Eof()) break;
    std::string symbol;
    for (int k = 0; k < 2 && !f.Eof(); ++k) {
      // The symbol is read as exactly two characters, not as a word, so a one-letter symbol takes
      // the blank, tab or line end behind it as its second.
      int c = f.Get();
      symbol += c == '\n' || c == '\t' ? ' ' : static_cast<char>(c);
    }
    double values[5] = {};
    bool ok = true;
    for (double& x : values) ok = f.ReadReal(x) && ok;
    if (!ok) break;  // a damaged tail: the entries before it stand
    const int z = ElementNo(symbol);
    // The five numbers are already consumed, so skipping an unknown symbol leaves the reader at
    // the next entry.
    if (z < 1 || z > 104) continue;
    MolWeiTable.MolWeight[static_cast<size_t>(z)] = values[0];
    for (int k = 0; k < 4; ++k) MolWeiTable.MassAbsorption[static_cast<size_t>(z)][static_cast<size_t>(k)] = values[k + 1];
  }
}

void CalcMolWeightDensity(const tvzd& v, double& molWeight, double& density, double& molarVolume,
                          std::array<double, 4>& absorption) {
  molWeight = density = molarVolume = 0;
  absorption = {};
  const int M = v.SymOpCount;
  const double Z = AbsZ(v);
  if (v.AtomCount == 0 || M == 0 || Z == 0) return;
  double W = 0;
  std::array<double, 4> A{};
  std::array<bool, 4> all{true, true, true, true};
  for (int i = 1; i <= v.AtomCount; ++i) {
    const int z = std::abs(v.AtomicNumber[i]);
    const double w = z >= 1 && z <= 104 ? MolWeiTable.MolWeight[static_cast<size_t>(z)] : 0;
    if (w <= 0) return;  // an element without molar weight: nothing can be said
    W += w * v.SiteOcc[i];
    for (size_t k = 0; k < 4; ++k) {
      const double mu = MolWeiTable.MassAbsorption[static_cast<size_t>(z)][k];
      if (mu == 0) all[k] = false;
      A[k] += v.SiteOcc[i] * w * mu;
    }
  }
  // SiteOcc times the operator count gives atoms per cell, and dividing by Z gives them per
  // formula unit. For NaCl with Z = 4 and a cell volume of 179.4 this gives 58.44, a molar volume
  // of 27.0 and a density of 2.16.
  molWeight = W / Z * M;
  molarVolume = v.Volume / Z * 0.6022045;
  density = molarVolume != 0 ? molWeight / molarVolume : 0;
  // The weight-averaged mass coefficient times the density. One element without a coefficient sets
  // only that column to 0; the other columns stay valid.
  for (size_t k = 0; k < 4; ++k)
    absorption[k] = all[k] && molWeight > 0 ? A[k] * M / Z * density / molWeight : 0;
}

double CalcAtomCounts(const tvzd& v, double& atomsPerFormula, double& atomsPerCell, int& sitesPerFormula) {
  atomsPerFormula = atomsPerCell = 0;
  sitesPerFormula = 0;
  const int M = v.SymOpCount;
  const double Z = AbsZ(v);
  if (v.AtomCount == 0 || M == 0 || Z == 0) return 0;
  double occ = 0;
  int64_t sites = 0;
  for (int i = 1; i <= v.AtomCount; ++i) {
    occ += v.SiteOcc[i];
    // Atoms sharing a position count as one site, through the one with link 0, so LinkSharedSites
    // must have run. The division by Z below drops any remainder.
    if (v.SiteLink[i] == 0) sites += v.Multiplicity[i];
  }
  atomsPerCell = M * occ;
  atomsPerFormula = atomsPerCell / Z;
  const int64_t z = PascalRound(Z);
  sitesPerFormula = z > 0 ? static_cast<int>(sites / z) : 0;
  return v.Volume != 0 ? atomsPerCell / v.Volume : 0;
}

double CalcFormulaCharge(const tvzd& v) {
  const double Z = AbsZ(v);
  if (v.AtomCount == 0 || v.SymOpCount == 0 || Z == 0) return 0;
  double q = 0;
  for (int i = 1; i <= v.AtomCount; ++i) q += v.SiteOcc[i] * v.Charge[i];
  return q * v.SymOpCount / Z;
}

double SiteOccupancySum(const tvzd& v, int i) {
  double s = v.Occupancy[i];
  // Follows positive links in either direction, one step only. Atoms of the same element on the
  // position carry negative links and are not added.
  for (int j = 1; j <= v.AtomCount; ++j)
    if (j != i && (v.SiteLink[j] == i || v.SiteLink[i] == j)) s += v.Occupancy[j];
  return s;
}

// ------------------------------------------------------------ element lists

int ParseElementList(std::string& text, std::vector<std::string>& symbols, std::vector<int>& numbers, int check,
                     int capacity) {
  symbols.clear();
  numbers.clear();
  std::string s;
  for (char c : text) {
    if (!IsLetter(c)) c = ' ';
    // A capital behind a letter starts a new symbol, so "NaCl" splits into Na and Cl, and "CO" is
    // carbon and oxygen while "Co" is cobalt.
    if (c >= 'A' && c <= 'Z' && !s.empty() && IsLetter(s.back())) s += ' ';
    s += c;
  }
  s = CompactSpaces(s);
  while (!s.empty() && static_cast<int>(symbols.size()) < capacity) {
    std::string word;
    CutHead(s, word, ' ');
    if (word.empty()) continue;
    std::string symbol = word.substr(0, 2);
    symbol[0] = Upper(symbol[0]);
    // Repeats are dropped and do not use up capacity; the order of first appearance is kept.
    if (std::find(symbols.begin(), symbols.end(), symbol) != symbols.end()) continue;
    int z = 0;
    if (check == 1) {
      z = ElementNo(symbol);
      if (z == 0) continue;
    }
    symbols.push_back(symbol);
    numbers.push_back(z);
  }
  // The caller's text is replaced by the accepted symbols, each followed by a blank: "na,cl2 na"
  // becomes "Na Cl ". Without the check, unknown symbols stay in and all numbers are 0.
  text.clear();
  for (const std::string& sym : symbols) text += sym + " ";
  return static_cast<int>(symbols.size());
}

}  // namespace morvelan
