// The intensity histogram of a diffractogram: its most frequent intensity
// (the background level), the half-width of that maximum and the noise
// limit 1.9 half-widths away, and the histogram drawn on its side into the
// chart's histogram series.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace morvelan::tarvello {

constexpr int HistogramMaxBins = 5000;

struct THistogram {
  int N = 2000;                              // bins 0..N
  std::array<int, HistogramMaxBins + 1> H{};
  double W = 0, YMin = 0;                    // bin width, smallest intensity
  int Peak = 0;                              // b
  double M = 0, D = 0;                       // maximum position, half width at half maximum
  int RoughLeft = 0, RoughRight = 0;
  bool Valid = false;
};

// False (nothing computed) for n 0 or an intensity range that is not positive.
bool CalcHistogram(int slot);
// The bin among 1..N with the largest count (the first of equal ones).
int HistogramPeakBin();
// Series 152: the histogram on its side, visible while it is asked for; the
// limit lines: TSlotModel::HistogramLimits, M, M +- 1.9 d and M +- d from the
// first to the last 2theta, each a line of its own, shown while asked for.
void PlotHistogram(int slot, bool histogram, bool limits);
// The memo: name, "Histogram with n: %d", "Maximum: %5.1f", "Noise Limit:
// %5.1f", "Noise FWHM: %5.1f", "%d %d".
std::vector<std::string> HistogramMemoLines(int slot);

}  // namespace morvelan::tarvello
