// The type symbols of a phase (Pearson symbol, ANX formula type) derived
// from its structure, and the shown form of a group symbol.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "crystlib/bondvalence/bond_valence_table_rows.h"
#include "suite/batch/ostrevan/phase_store.h"
namespace ostrevan {

std::string PearsonSymbol(const tvzd& v) {
  // Without a listing of the group its system and lattice are not known.
  if (v.SymOpCount < 1 || v.AtomCount < 1 || v.GroupLattice == ' ') return "";
  double cellAtoms = 0;
  for (int i = 1; i <= v.AtomCount; ++i) cellAtoms += v.SiteOcc[i];
  cellAtoms *= v.SymOpCount;
  char family = ' ';
  switch (v.CrystalSystem) {
    case '1': family = 'a'; break;
    case 'M': family = 'm'; break;
    case 'O': family = 'o'; break;
    case 'T': family = 't'; break;
    case 'H': case '3': case 'R': family = 'h'; break;
    case 'C': family = 'c'; break;
    default: return "";
  }
  char lattice = v.GroupLattice;
  if (family == 'a') lattice = 'P';
  if (lattice == 'A' || lattice == 'B' || lattice == 'C') lattice = 'S';
  if (std::string("PSIFR").find(lattice) == std::string::npos) return "";
  // A rhombohedral group on hexagonal axes has three lattice points a cell.
  if (lattice == 'R' && v.CrystalSystem != 'R') cellAtoms /= 3;
  const long n = std::lround(cellAtoms);
  if (n < 1) return "";
  return std::string(1, family) + std::string(1, lattice) + std::to_string(n);
}

std::string AnxFormula(const tvzd& v) {
  struct Part {
    int kind;  // 0 cation, 1 without charge, 2 anion
    double amount;
    long count;
    int element;  // atomic number
  };
  std::vector<Part> parts;
  for (int k = 1; k <= v.FormulaCount; ++k) {
    if (!(v.FormulaAmount[k] > 0)) continue;
    double charge = 0;
    for (int i = 1; i <= v.AtomCount; ++i)
      if (std::abs(v.AtomicNumber[i]) == std::abs(v.FormulaElement[k])) charge += v.SiteOcc[i] * v.Charge[i];
    parts.push_back({charge > 1e-6 ? 0 : charge < -1e-6 ? 2 : 1, v.FormulaAmount[k], 0, v.FormulaElement[k]});
  }
  if (parts.empty()) return "";
  // A file without charges (a CIF's bare type symbols): in a compound the
  // most electronegative element is the anion where it is one that forms
  // anions (carbides to fluorides, pnictides, chalcogenides, halides), the
  // others cations; an element or an intermetallic compound stays neutral.
  const bool charged = std::any_of(parts.begin(), parts.end(), [](const Part& p) { return p.kind != 1; });
  if (!charged && parts.size() > 1) {
    static const std::set<int> anionFormers = {6, 7, 8, 9, 15, 16, 17, 33, 34, 35, 52, 53};
    size_t most = 0;
    double highest = -1;
    for (size_t i = 0; i < parts.size(); ++i) {
      const int z = std::abs(parts[i].element);
      const double en = z >= 1 && z <= zorl::Oxidation_Elements ? zorl::bv_rows::Oxidation_Rows[z - 1].electronegativity : 0;
      if (en > highest) highest = en, most = i;
    }
    if (anionFormers.count(std::abs(parts[most].element)))
      for (size_t i = 0; i < parts.size(); ++i) parts[i].kind = i == most ? 2 : 0;
  }
  // The least multiple that makes every amount whole (a formula of half
  // occupancies doubles); amounts that stay fractional are rounded.
  int multiple = 0;
  for (int m = 1; m <= 24 && multiple == 0; ++m)
    if (std::all_of(parts.begin(), parts.end(),
                    [m](const Part& p) { return std::fabs(m * p.amount - std::round(m * p.amount)) < 0.01; }))
      multiple = m;
  long divisor = 0;
  for (Part& p : parts) {
    p.count = std::max(1L, std::lround((multiple == 0 ? 1 : multiple) * p.amount));
    divisor = std::gcd(divisor, p.count);
  }
  std::stable_sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) {
    return a.kind != b.kind ? a.kind < b.kind : a.count < b.count;
  });
  static const std::string letters[3] = {"ABCDEFGHIJKLM", "NOPQRST", "XYZWVU"};
  size_t used[3] = {0, 0, 0};
  std::string text;
  for (const Part& p : parts) {
    const std::string& row = letters[p.kind];
    if (used[p.kind] >= row.size()) return "";
    text += row[used[p.kind]++];
    const long n = p.count / divisor;
    if (n > 1) text += std::to_string(n);
  }
  return text.size() <= 20 ? text : std::string();
}

std::string ShownSymbol(const std::string& symbol) {
  if (symbol.size() < 3) return symbol;
  const char last = symbol.back();
  if (last == 'S' || (last == 'R' && symbol[0] == 'R'))
    return symbol.substr(0, symbol.size() - 1) + (last == 'S' ? " :1" : " :R");
  return symbol;
}

}  // namespace ostrevan
