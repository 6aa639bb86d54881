// Density-of-states storage, histogram and smoothing.
#include "suite/zephrane/dos.h"

#include <cmath>
#include <limits>
#include <new>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"

namespace zephrane {

// Collects the eigenvalues and orbital weights of a k-grid run and turns them into a density of
// states. Start sizes and clears the lists, then one AddPoint call per grid point appends in the
// order EnergyGrid expects. BuildDosHistogram reads the first Count values together with the Emin
// and Emax kept along the way, and GaussSmooth can then smooth a density list in place.
bool DosRunData::Start(int n, int nOrb) {
  reset();
  size_t points = static_cast<size_t>(n + 1) * static_cast<size_t>(n + 1) * static_cast<size_t>(n + 1);
  size_t values = points * static_cast<size_t>(nOrb);
  try {
    Energy.assign(values, std::numeric_limits<double>::quiet_NaN());
    Weight.assign(values * static_cast<size_t>(nOrb), 0.0);
  } catch (const std::bad_alloc&) {
    reset();
    morvelan::AddMessage(morvelan::FormatText("DOS: not enough memory for %d x %d values", static_cast<int>(values),
                                              nOrb));
    return false;
  }
  GridSize = n;
  Orbitals = nOrb;
  return true;
}

void DosRunData::AddPoint(const std::vector<double>& values, const std::vector<std::vector<double>>& weights) {
  size_t nOrb = static_cast<size_t>(Orbitals);
  for (size_t b = 0; b < nOrb; ++b) {
    size_t p = static_cast<size_t>(Count);
    // Values beyond the grid given to Start are dropped, so a surplus call cannot write past the
    // lists.
    if (p >= Energy.size()) return;
    double v = values[b];
    Energy[p] = v;
    // The first value sets both limits; starting from the initial 0 would pull 0 into the range of
    // a run lying wholly above or below it.
    if (Count == 0) {
      Emin = Emax = v;
    } else {
      if (v < Emin) Emin = v;
      if (v > Emax) Emax = v;
    }
    for (size_t o = 0; o < nOrb; ++o) Weight[p * nOrb + o] = weights[b][o];
    ++Count;
  }
}

double DosRunData::EnergyGrid(int ix, int iy, int iz, int b) const {
  size_t m = static_cast<size_t>(GridSize + 1);
  // With n = 2 and 3 orbitals, band 2 at ix 1, iy 0, iz 2 is point (2 * 3 + 0) * 3 + 1 = 19 and
  // entry 19 * 3 + 1 = 58.
  size_t point = (static_cast<size_t>(iz) * m + static_cast<size_t>(iy)) * m + static_cast<size_t>(ix);
  size_t p = point * static_cast<size_t>(Orbitals) + static_cast<size_t>(b - 1);
  return p < Energy.size() ? Energy[p] : std::numeric_limits<double>::quiet_NaN();
}

DosHistogram BuildDosHistogram(const DosRunData& run, int m) {
  DosHistogram h;
  if (run.Count <= 0 || m < 1) return h;
  double emin = run.Emin, emax = run.Emax, span = emax - emin;
  if (span > 0) {
    emax += 0.05 * span;
    emin -= 0.05 * span;
  } else {
    // One value only: the widening gives no range, the bin formula would
    // divide by zero.
    emax += 0.5;
    emin -= 0.5;
  }
  h.Emin = emin;
  h.Emax = emax;
  h.Step = (emax - emin) / m;
  size_t points = static_cast<size_t>(m) + 1, nOrb = static_cast<size_t>(run.Orbitals);
  h.Energy.resize(points);
  for (size_t j = 0; j < points; ++j) h.Energy[j] = emin + static_cast<double>(j) * h.Step;
  h.Total.assign(points, 0.0);
  h.Partial.assign(nOrb, std::vector<double>(points, 0.0));
  for (size_t p = 0; p < static_cast<size_t>(run.Count); ++p) {
    // Values from 0 to 10 with m = 110 give the range -0.5 to 10.5 and a step of 0.1, so 0 falls
    // into point 5 and 10 into point 105.
    int64_t bin = morvelan::PascalRound(m * (run.Energy[p] - emin) / (emax - emin));
    if (bin < 0 || bin > m) continue;
    size_t j = static_cast<size_t>(bin);
    h.Total[j] += 1;
    for (size_t o = 0; o < nOrb; ++o) h.Partial[o][j] += run.Weight[p * nOrb + o];
  }
  return h;
}

double GaussWeight(int k, int D) {
  double x = static_cast<double>(k) / (2.0 * D);
  return 0.9394372786996513 * std::exp(-2.772588722239781 * x * x);
}

void GaussSmooth(std::vector<double>& density, int D) {
  // This also keeps D = 0 away from the division in GaussWeight.
  if (D <= 0) return;
  int P = static_cast<int>(density.size());
  // The sums go into a second list because later points still need the unsmoothed values of
  // earlier ones.
  std::vector<double> s(density.size(), 0.0);
  for (int j = 0; j < P; ++j)
    for (int k = -3 * D; k <= 3 * D; ++k)
      if (j + k >= 0 && j + k <= P - 1)
        s[static_cast<size_t>(j)] += GaussWeight(k, D) * density[static_cast<size_t>(j + k)];
  density = std::move(s);
}

}  // namespace zephrane
