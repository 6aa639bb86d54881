// The intensity histogram against numpy and its edge cases.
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
  EXPECT_EQ(Tarvello.Slots.Series[HistogramSeries].Count(), 10);
  EXPECT_TRUE(Tarvello.Slots.Series[HistogramSeries].Active);
  PlotHistogram(slot, true, false);
  int filled = 0;
  for (int i = 0; i <= g.N; ++i) filled += g.H[static_cast<size_t>(i)] > 0;
  EXPECT_EQ(Tarvello.Slots.Series[HistogramSeries].Count(), filled);
  PlotHistogram(slot, false, false);
  EXPECT_FALSE(Tarvello.Slots.Series[HistogramSeries].Active);
  EXPECT_EQ(Tarvello.Slots.Series[HistogramSeries].Count(), 0);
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
