// Linear interpolation of a series' intensity.
#include "suite/tarvello/interp.h"

#include <algorithm>

#include "suite/tarvello/tarvello_state.h"

namespace morvelan::tarvello {

double SeriesIntensityAt(int series, double x) {
  const TSeries& t = Tarvello.Slots.Series[series];
  int n = t.Count();
  if (n < 2) return 0;
  const std::vector<double>& xs = t.XValues();
  int j = static_cast<int>(std::lower_bound(xs.begin(), xs.end(), x) - xs.begin());
  if (j >= n) j = n - 1;
  if (j == 0) j = 1;
  if (x == t.X(j)) return t.Y(j);
  double dx = t.X(j) - t.X(j - 1);
  // Two points at one x (possible in references) give no line: take y(j).
  if (dx == 0) return t.Y(j);
  return t.Y(j - 1) + (t.Y(j) - t.Y(j - 1)) * (x - t.X(j - 1)) / dx;
}

double XrdIntensityAt(int slot, double x) {
  if (!IsXrdIndex(slot)) return 0;
  return SeriesIntensityAt(slot, x);
}

}  // namespace morvelan::tarvello
