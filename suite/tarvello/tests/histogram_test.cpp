// The intensity histogram against numpy and its edge cases.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "suite/common/pascal_format.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/tarvello/tarvellohist.h"
#include "tarvello_test_helpers.h"

namespace {

using namespace tarvello_test;

class HistogramTest : public TarvelloTest {};

TEST_F(HistogramTest, CountsEqualNumpyAndTheMaximumFindsTheBackground) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/histogram_reference.txt");
  std::vector<double> x, y;
  std::vector<std::pair<int, std::vector<int>>> counts;
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    if (kind == "data") {
      double a = 0, b = 0;
      s >> a >> b;
      x.push_back(a);
      y.push_back(b);
    } else {
      int n = 0;
      s >> n;
      std::vector<int> h;
      for (int v = 0; s >> v;) h.push_back(v);
      counts.push_back({n, h});
    }
  }
  const int slot = StoreXrd("noise", x, y);
  ASSERT_EQ(counts.size(), 2u);
  THistogram& g = Tarvello.Histogram;
  for (const auto& [n, h] : counts) {
    SCOPED_TRACE(n);
    g.N = n;
    ASSERT_TRUE(CalcHistogram(slot));
    ASSERT_EQ(h.size(), static_cast<size_t>(n + 1));
    for (int i = 0; i <= n; ++i) EXPECT_EQ(g.H[static_cast<size_t>(i)], h[static_cast<size_t>(i)]) << i;
    EXPECT_GE(g.H[static_cast<size_t>(n)], 1);  // the largest intensity is in the last bin
    EXPECT_NEAR(g.M, 100, 2 * std::max(g.W, 1.0));
  }
  // sigma 10: the half width at half maximum is about 1.18 sigma.
  EXPECT_NEAR(g.D, 11.8, 3);
  const auto memo = HistogramMemoLines(slot);
  ASSERT_EQ(memo.size(), 6u);
  EXPECT_EQ(memo[0], "noise");
  EXPECT_EQ(memo[1], "Histogram with n: 2000");
  EXPECT_EQ(memo[2], FormatText("Maximum: %5.1f", g.M));
  EXPECT_EQ(memo[3], FormatText("Noise Limit: %5.1f", g.M + 1.9 * g.D));
  EXPECT_EQ(memo[4], FormatText("Noise FWHM: %5.1f", 2 * g.D));
  PlotHistogram(slot, false, true);
  EXPECT_FALSE(Tarvello.Slots.Series[HistogramSeries].Active);
  // Each limit a horizontal line of its own in the order M, M + 1.9 d,
  // M - 1.9 d, M + d, M - d, from the first to the last 2theta.
  const double levels[] = {g.M, g.M + 1.9 * g.D, g.M - 1.9 * g.D, g.M + g.D, g.M - g.D};
  for (int i = 0; i < HistogramLimitCount; ++i) {
    SCOPED_TRACE(i);
    const TSeries& line = Tarvello.Slots.HistogramLimits[static_cast<size_t>(i)];
    EXPECT_TRUE(line.Active);
    ASSERT_EQ(line.Count(), 2);
    EXPECT_DOUBLE_EQ(line.X(0), x.front());
    EXPECT_DOUBLE_EQ(line.X(1), x.back());
    EXPECT_DOUBLE_EQ(line.Y(0), levels[i]);
    EXPECT_DOUBLE_EQ(line.Y(1), levels[i]);
  }
  PlotHistogram(slot, true, false);
  int filled = 0;
  for (int i = 0; i <= g.N; ++i) filled += g.H[static_cast<size_t>(i)] > 0;
  EXPECT_EQ(Tarvello.Slots.Series[HistogramSeries].Count(), filled);
  for (const TSeries& line : Tarvello.Slots.HistogramLimits) {
    EXPECT_FALSE(line.Active);
    EXPECT_EQ(line.Count(), 0);
  }
  PlotHistogram(slot, false, false);
  EXPECT_FALSE(Tarvello.Slots.Series[HistogramSeries].Active);
  EXPECT_EQ(Tarvello.Slots.Series[HistogramSeries].Count(), 0);
}

// Whole counts (a detector's counts, as in the engine's data files) with a
// range below n: one bin a count, so the half width measures the noise.
// Poisson-like counts about 26 (sigma about 5): the FWHM of the background
// is near 2.35 sigma, not the half count a 0.46-count bin gives.
TEST_F(HistogramTest, WholeCountsGetOneBinACount) {
  std::vector<double> x, y;
  uint32_t r = 12345;
  for (int i = 0; i < 4000; ++i) {
    double sum = 0;  // twelve uniform draws: a normal deviate
    for (int k = 0; k < 12; ++k) {
      r = r * 1664525u + 1013904223u;
      sum += r / 4294967296.0;
    }
    x.push_back(20 + 0.02 * i);
    y.push_back(std::round(26 + 5 * (sum - 6)));
  }
  y[2000] = 926;  // the strongest peak sets the range
  const int slot = StoreXrd("counts", x, y);
  THistogram& g = Tarvello.Histogram;
  g.N = 2000;
  ASSERT_TRUE(CalcHistogram(slot));
  EXPECT_EQ(g.N, 926 - static_cast<int>(*std::min_element(y.begin(), y.end())));
  EXPECT_NEAR(g.W, 1, 1e-12);
  EXPECT_NEAR(g.M, 26, 2);
  EXPECT_NEAR(2 * g.D, 2.35 * 5, 3);
  EXPECT_EQ(HistogramMemoLines(slot)[1], FormatText("Histogram with n: %d", g.N));
}

TEST_F(HistogramTest, EdgeCases) {
  THistogram& g = Tarvello.Histogram;
  g.N = 100;
  EXPECT_FALSE(CalcHistogram(StoreXrd("flat", {1, 2, 3}, {7, 7, 7})));
  // Most points at the minimum: bin 0 is never the maximum.
  EXPECT_TRUE(CalcHistogram(StoreXrd("low", {1, 2, 3, 4, 5, 6}, {0, 0, 0, 0, 50, 100})));
  EXPECT_NE(g.Peak, 0);
  // The peak bin in the upper half (the right count stops at bin n) and
  // equal neighbours at the half maximum end without reading past the bins.
  EXPECT_TRUE(CalcHistogram(StoreXrd("upper", {1, 2, 3, 4, 5}, {0, 90, 90, 90, 100})));
  EXPECT_EQ(g.Peak, 90);
  EXPECT_EQ(g.RoughRight, 1);
  EXPECT_TRUE(CalcHistogram(StoreXrd("equal", {1, 2, 3, 4, 5, 6}, {0, 0, 1, 1, 1, 100})));
  EXPECT_TRUE(std::isfinite(g.D));
}

}  // namespace
