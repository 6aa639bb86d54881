// Wyckoff letters: an atom's orbit against the representatives of the
// setting's special positions.
#include "suite/structure/wyckoff_letters.h"

#include <cmath>

#include "suite/common/unit_pom.h"
#include "suite/structure/cif_reader.h"

namespace morvelan {

namespace {

constexpr double Tolerance = 1e-4;  // per coordinate, as coordinates are given to four decimals
constexpr const char* Letters = "abcdefghijklmnopqrstuvwxyz";

bool NearInteger(double d) { return std::fabs(d - std::round(d)) <= Tolerance; }

bool SameModuloCell(const Vec3& a, const Vec3& b) {
  for (int c = 0; c < 3; ++c)
    if (!NearInteger(a[c] - b[c])) return false;
  return true;
}

Vec3 Apply(const Op34& op, const Vec3& p) {
  Vec3 r{};
  for (int c = 0; c < 3; ++c) r[c] = op[c][0] * p[0] + op[c][1] * p[1] + op[c][2] * p[2] + op[c][3];
  return r;
}

// Whether the representative takes the position e for some values of its
// free parameters. Each parameter is taken from a coordinate that holds it
// alone (x = e - t, or the |k| values of k x = e - t modulo 1); the
// coordinates are then compared modulo the cell.
bool Takes(const Op34& rep, const Vec3& e) {
  std::vector<std::vector<double>> choices(3);
  for (int var = 0; var < 3; ++var) {
    bool used = false;
    for (int c = 0; c < 3; ++c) used = used || rep[c][var] != 0;
    if (!used) {
      choices[var] = {0};
      continue;
    }
    for (int c = 0; c < 3 && choices[var].empty(); ++c) {
      const double k = rep[c][var];
      if (k == 0 || rep[c][(var + 1) % 3] != 0 || rep[c][(var + 2) % 3] != 0) continue;
      const int n = static_cast<int>(std::lround(std::fabs(k)));
      for (int m = 0; m < std::max(n, 1); ++m) choices[var].push_back((e[c] - rep[c][3] + m) / k);
    }
    if (choices[var].empty()) return false;  // no coordinate holds it alone
  }
  for (double x : choices[0])
    for (double y : choices[1])
      for (double z : choices[2])
        if (SameModuloCell(Apply(rep, {x, y, z}), e)) return true;
  return false;
}

// The number of distinct images of p under the structure's operators.
int OrbitSize(const tvzd& v, const Vec3& p) {
  std::vector<Vec3> seen;
  for (int j = 1; j <= v.SymOpCount; ++j) {
    const Vec3 q = Apply(v.SymOp[j], p);
    bool known = false;
    for (const Vec3& s : seen) known = known || SameModuloCell(s, q);
    if (!known) seen.push_back(q);
  }
  return static_cast<int>(seen.size());
}

std::string Key(std::string stem) {
  if (stem.size() > 4 && LowerCase(stem.substr(stem.size() - 4)) == ".spg") stem.resize(stem.size() - 4);
  return UpperCase(stem);
}

}  // namespace

const WyckoffRow* WyckoffRowOf(const std::string& stem) {
  const std::string key = Key(stem);
  for (const WyckoffRow& r : WyckoffRows())
    if (key == r.Stem) return &r;
  // The bar-less cubic listings ("Fm3m") of the groups with one origin.
  if (Contains(key, "3") && !Contains(key, "-"))
    for (const WyckoffRow& r : WyckoffRows()) {
      std::string s = r.Stem;
      const size_t bar = s.find("-3");
      if (bar != std::string::npos && bar >= 2) s.erase(bar, 1);  // cubic: "-3" after the first symbol
      if (key == s) return &r;
    }
  return nullptr;
}

char WyckoffLetter(const tvzd& v, const tvzdgen& g, int i) {
  const WyckoffRow* row = WyckoffRowOf(v.SymFileName.str());
  const int nops = v.SymOpCount;
  if (row == nullptr || nops <= 0 || row->Positions.size() >= 26) return '\0';
  const int multiplicity = v.Multiplicity[i];
  for (size_t k = 0; k < row->Positions.size(); ++k) {
    Op34 rep{};
    if (!CifOperatorFromText(row->Positions[k], rep)) continue;
    bool taken = false;
    for (int j = 1; j <= nops && !taken; ++j) taken = Takes(rep, g.GenFrac[PairIndex(nops, i, j)]);
    // A free parameter at a value of more symmetry is the earlier letter.
    if (taken && OrbitSize(v, Apply(rep, {0.0731, 0.1597, 0.2443})) == multiplicity) return Letters[k];
  }
  return multiplicity == OrbitSize(v, {0.0731, 0.1597, 0.2443}) ? Letters[row->Positions.size()] : '\0';
}

}  // namespace morvelan
