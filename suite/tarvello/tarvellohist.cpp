// The intensity histogram (tarvellohist.h).
#include "suite/tarvello/tarvellohist.h"

#include <algorithm>
#include <cmath>

#include "suite/common/pascal_format.h"
#include "suite/tarvello/tarvello_state.h"

namespace morvelan::tarvello {

namespace {
THistogram& Hg() { return Tarvello.Histogram; }
}  // namespace

int HistogramPeakBin() {
  const THistogram& g = Hg();
  int b = 1;
  for (int i = 2; i <= g.N; ++i)
    if (g.H[static_cast<size_t>(i)] > g.H[static_cast<size_t>(b)]) b = i;
  return b;
}

bool CalcHistogram(int slot) {
  THistogram& g = Hg();
  g.Valid = false;
  if (g.N <= 0 || g.N > HistogramMaxBins || !XrdSlotUsed(slot)) return false;
  const TSeries& t = Tarvello.Slots.Series[slot];
  if (t.Count() == 0) return false;
  g.YMin = t.MinY();
  g.W = (t.MaxY() - g.YMin) / g.N;
  if (!(g.W > 0)) return false;
  // Counts are whole numbers: bins narrower than one count leave every other
  // bin empty, and the maximum's half width is then that of one bin, not the
  // noise's. Such a pattern gets one bin a count (n is what was used).
  bool whole = true;
  for (int k = 0; k < t.Count() && whole; ++k) whole = t.Y(k) == std::floor(t.Y(k));
  if (whole && g.W < 1) {
    g.N = std::max(1, static_cast<int>(std::floor(t.MaxY() - g.YMin)));
    g.W = (t.MaxY() - g.YMin) / g.N;
  }
  g.H.fill(0);
  for (int k = 0; k < t.Count(); ++k) {
    // Halves to the even bin, as the run time's Round does.
    const long bin = std::lrint((t.Y(k) - g.YMin) / g.W);
    ++g.H[static_cast<size_t>(std::clamp<long>(bin, 0, g.N))];
  }
  const int b = g.Peak = HistogramPeakBin();
  auto H = [&](int i) { return g.H[static_cast<size_t>(i)]; };
  g.RoughLeft = g.RoughRight = 0;
  for (int i = 1; i <= b - 1; ++i)
    if (H(i - 1) > H(i)) ++g.RoughLeft;
  // The right count stops at the last bin (2b may lie beyond it).
  for (int j = b + 2; j <= std::min(2 * b, g.N); ++j)
    if (H(j - 1) < H(j)) ++g.RoughRight;
  const double half = H(b) / 2.0;
  int k0 = 0;
  for (int k = 0; k <= b - 1; ++k)
    if (H(k) < half) k0 = k;
  // Equal neighbours have no crossing between them: the crossing is k0.
  const double x = H(k0 + 1) != H(k0) ? k0 + (half - H(k0)) / (H(k0 + 1) - H(k0)) : k0;
  g.M = g.YMin + b * g.W;
  g.D = g.M - (g.YMin + x * g.W);
  g.Valid = true;
  return true;
}

void PlotHistogram(int slot, bool histogram, bool limits) {
  TSeries& s = Tarvello.Slots.Series[HistogramSeries];
  s.Clear();
  for (TSeries& l : Tarvello.Slots.HistogramLimits) {
    l.Clear();
    l.Active = false;
  }
  const THistogram& g = Hg();
  if (g.Valid && XrdSlotUsed(slot)) {
    const txdat& h = Tarvello.Slots.XrdSlots[slot];
    std::vector<double> xs, ys;
    if (histogram)
      for (int i = g.N; i >= 0; --i)
        if (g.H[static_cast<size_t>(i)] > 0) {
          xs.push_back(h.First2Theta + g.H[static_cast<size_t>(i)] / 100.0);
          ys.push_back(g.YMin + i * g.W);
        }
    s.AddMany(xs, ys);
    if (limits) {
      const double levels[HistogramLimitCount] = {g.M, g.M + 1.9 * g.D, g.M - 1.9 * g.D, g.M + g.D, g.M - g.D};
      for (int i = 0; i < HistogramLimitCount; ++i) {
        TSeries& l = Tarvello.Slots.HistogramLimits[static_cast<size_t>(i)];
        l.AddMany(std::vector<double>{h.First2Theta, h.Last2Theta}, std::vector<double>{levels[i], levels[i]});
        l.Active = true;
      }
    }
  }
  s.Active = histogram;
}

std::vector<std::string> HistogramMemoLines(int slot) {
  const THistogram& g = Hg();
  return {XrdSlotUsed(slot) ? Tarvello.Slots.XrdSlots[slot].Name : std::string(), FormatText("Histogram with n: %d", g.N),
          FormatText("Maximum: %5.1f", g.M), FormatText("Noise Limit: %5.1f", g.M + 1.9 * g.D),
          FormatText("Noise FWHM: %5.1f", 2 * g.D), FormatText("%d %d", g.RoughLeft, g.RoughRight)};
}

}  // namespace morvelan::tarvello
