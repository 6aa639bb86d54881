// The background calculation against a numpy fixture, its field rules and
// the dialog's accept / delete / subtract paths.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "suite/common/pascal_format.h"
#include "suite/tarvello/dispatch.h"
#include "suite/tarvello/intensity.h"
#include "suite/tarvello/styles.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/tarvello/tarvellobg.h"
#include "tarvello_test_helpers.h"

namespace {

using namespace tarvello_test;

class BackgroundTest : public TarvelloTest {
protected:
  std::vector<double> x, y, truth;
  void LoadFixture() {
    std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/background_reference.txt");
    for (double a, b, c; in >> a >> b >> c;) {
      x.push_back(a);
      y.push_back(b);
      truth.push_back(c);
    }
    ASSERT_EQ(x.size(), 3501u);
  }
  // Runs the dialog's calculation on a fresh source; the result's slot.
  int Run(int nb, double thr) {
    Tarvello.Background.NB = nb;
    Tarvello.Background.Threshold = thr;
    EXPECT_TRUE(BackgroundProved());
    EXPECT_TRUE(BackgroundCalc()) << (PendingMessages().empty() ? "" : PendingMessages().front());
    return Tarvello.Slots.Kept.BackgroundResult;
  }
};

TEST_F(BackgroundTest, FollowsTheTrueBackgroundUnderPeaksAndNoise) {
  LoadFixture();
  const int src = StoreXrd("obs", x, y);
  double meanThr1 = 0;
  for (int nb : {3, 12}) {
    SCOPED_TRACE(nb);
    TTarvelloForm::NastavFokusXrd(src);
    const int res = Run(nb, 1);
    ASSERT_TRUE(XrdSlotUsed(res));
    const TSeries& b = Tarvello.Slots.Series[res];
    ASSERT_EQ(b.Count(), 3501);
    double worst = 0, sum = 0;
    for (int i = 0; i < b.Count(); ++i) {
      EXPECT_NEAR(b.X(i), x[static_cast<size_t>(i)], 1e-9);
      worst = std::max(worst, std::fabs(b.Y(i) - truth[static_cast<size_t>(i)]) / std::sqrt(truth[static_cast<size_t>(i)]));
      sum += b.Y(i);
    }
    EXPECT_LT(worst, 2.0);
    meanThr1 = sum / b.Count();
    const txdat& h = Tarvello.Slots.XrdSlots[res];
    EXPECT_EQ(h.Name, "bg" + std::to_string(res));
    EXPECT_EQ(h.Sample, FormatText("NB=%1d  THR=%3.2f", nb, 1.0));
    EXPECT_EQ(h.Site, "BackGround of obs");
    EXPECT_TRUE(XrdSharesGroup(src, res));
    EXPECT_EQ(Tarvello.Slots.FocusXrd, src);
    EXPECT_GT(Tarvello.Background.Iterations, 1);  // the first step changes every coefficient
    EXPECT_EQ(Tarvello.Slots.XrdSlots[src].Noise, Tarvello.Background.Noise);
    EXPECT_GT(Tarvello.Background.Noise, 0);
    const TBackground& g = Tarvello.Background;
    EXPECT_EQ(g.Below + g.Inside + g.Above, 3501);
    EXPECT_EQ(BackgroundCountText(), FormatText("%d - %d - %d", g.Below, g.Inside, g.Above));
    EXPECT_EQ(BackgroundNoiseText(), FormatText("Noise=%3.2f  Ave=%3.2f ", g.Noise, g.Average));
    EXPECT_EQ(BackgroundDetText(), FormatText("Det:%12.6e", g.Det));
  }
  // Opening the dialog again forgot the first result (it stays open); a
  // second "Calc" replaces the current one.
  EXPECT_EQ(Tarvello.Slots.XrdCount, 3);
  ASSERT_TRUE(BackgroundCalc());
  EXPECT_EQ(Tarvello.Slots.XrdCount, 3);
  // THR 0 cuts the band at the mean of the low residuals: the background drops.
  const int res0 = Run(12, 0);
  double sum0 = 0;
  for (int i = 0; i < 3501; ++i) sum0 += Tarvello.Slots.Series[res0].Y(i);
  EXPECT_LT(sum0 / 3501, meanThr1);
  EXPECT_EQ(Tarvello.Slots.XrdSlots[res0].Sample, "NB=12  THR=0.00");
}

// The real scans: a peak's tail ends the RAS file's second scan, and there a
// polynomial fitted to the band points alone ran off below zero. Wherever
// the scan goes, the background stays within the counts near its ends, and
// more coefficients than powers of the abscissa could carry still converge.
TEST_F(BackgroundTest, RealScansKeepTheBackgroundWithinTheCountsAtTheEnds) {
  const std::string real = std::string(MORVELAN_TESTDATA_DIR) + "/real/";
  struct Case {
    const char* file;
    int type;
  };
  for (const Case& c : {Case{"inas_layer_radial_002_004.ras", 5}, Case{"simpack_xrd_AlGaAs.xrdml", 8}}) {
    if (!std::ifstream(real + c.file).good()) {
      if (std::getenv("CI")) FAIL() << "no " << real << c.file;
      GTEST_SKIP() << "real instrument files not present";
    }
    ASSERT_GT(OpenXrd(c.type, real + c.file), 0) << c.file;
  }
  const std::vector<int> scans = ListUsedXrd();
  ASSERT_EQ(scans.size(), 3u);
  for (int src : scans) {
    for (int nb : {12, 24}) {
      SCOPED_TRACE(Tarvello.Slots.XrdSlots[src].Name + " NB=" + std::to_string(nb));
      TTarvelloForm::NastavFokusXrd(src);
      const int res = Run(nb, 0);
      ASSERT_TRUE(XrdSlotUsed(res));
      const std::vector<double> y = Tarvello.Slots.Series[src].YValues(), b = Tarvello.Slots.Series[res].YValues();
      ASSERT_EQ(b.size(), y.size());
      const double noise = Tarvello.Background.Noise;
      const size_t end = y.size() / 20;  // the first and the last 5 % of the points
      for (size_t lo : {size_t{0}, y.size() - end}) {
        const auto first = y.begin() + static_cast<std::ptrdiff_t>(lo), last = first + static_cast<std::ptrdiff_t>(end);
        const double ymin = *std::min_element(first, last), ymax = *std::max_element(first, last);
        for (size_t i = lo; i < lo + end; ++i) {
          ASSERT_GE(b[i], ymin - noise) << "point " << i << " of " << y.size();
          ASSERT_LE(b[i], ymax + noise) << "point " << i << " of " << y.size();
        }
      }
      EXPECT_GT(Tarvello.Background.Det, 0);
      EXPECT_LE(Tarvello.Background.Det, 1 + 1e-12);
      BackgroundDelete();
    }
  }
}

TEST_F(BackgroundTest, HoldBeyondTheOutermostWeightedPoints) {
  struct Case {
    std::vector<double> w, b, held;
  };
  const Case cases[] = {
      {{0, 1, 0, 1, 0, 0}, {5, 4, 3, 2, -1, -9}, {4, 4, 3, 2, 2, 2}},  // inner gaps keep the polynomial
      {{1, 1, 1}, {1, 2, 3}, {1, 2, 3}},
      {{0, 0, 0}, {1, 2, 3}, {1, 2, 3}},  // nothing weighted: nothing to hold to
      {{0, 0, 1}, {1, 2, 3}, {3, 3, 3}},
  };
  for (const Case& c : cases) {
    std::vector<double> b = c.b;
    HoldBeyondWeighted(c.w, b);
    EXPECT_EQ(b, c.held);
  }
}

// One coefficient is one column: its correlation determinant is 1; a
// dozen stay well away from 0, where powers of the abscissa gave a
// determinant of 1e-9 that said nothing about the counts.
TEST_F(BackgroundTest, DeterminantIsOfTheScaledEquations) {
  LoadFixture();
  StoreXrd("obs", x, y);
  Tarvello.Background.NB = 1;
  ASSERT_TRUE(BackgroundProved());
  ASSERT_TRUE(BackgroundCalc());
  EXPECT_NEAR(Tarvello.Background.Det, 1, 1e-12);
  BackgroundDelete();
  Tarvello.Background.NB = 12;
  ASSERT_TRUE(BackgroundCalc());
  EXPECT_GT(Tarvello.Background.Det, 1e-6);
  EXPECT_LT(Tarvello.Background.Det, 1);
}

TEST_F(BackgroundTest, FieldRulesAndCoefficientLimit) {
  StoreRamp("short", 30);
  ASSERT_TRUE(BackgroundProved());
  EXPECT_EQ(Tarvello.Background.NB, 11);
  EXPECT_EQ(BackgroundMaxCoefficients(300), 32);
  EXPECT_EQ(StoreBackgroundThreshold("3"), "2.000");
  EXPECT_EQ(StoreBackgroundThreshold("-1"), "0.000");
  EXPECT_EQ(StoreBackgroundThreshold("abc"), "0.000");  // unreadable: the old value
  EXPECT_EQ(StoreBackgroundThreshold("1,5"), "1.500");
  StoreBackgroundLimit("0");
  EXPECT_DOUBLE_EQ(Tarvello.Background.Limit, 0.001);
  StoreBackgroundLimit("1000");
  EXPECT_DOUBLE_EQ(Tarvello.Background.Limit, 100);
  StoreBackgroundNB(40);
  StoreBackgroundCycles(0);
  EXPECT_EQ(Tarvello.Background.NB, 32);
  EXPECT_EQ(Tarvello.Background.Cycles, 1);
  // One cycle: the limit ends the loop, marked "!!".
  ASSERT_TRUE(BackgroundCalc());
  EXPECT_EQ(BackgroundIterationText(), "1!!");
  Tarvello.Background.Seconds = 3.0456;
  EXPECT_EQ(BackgroundTimeText(), "03.046s");
}

TEST_F(BackgroundTest, ReweightingBandAndSmallestResidual) {
  EXPECT_EQ(MinResidualIndex({3, -2, 5, -2}), 1);
  EXPECT_EQ(MinResidualIndex({}), -1);
  // Residuals -2, -1, 0, 1, 2, 50 (a peak): below |r0| = 2 are -2..1,
  // mean -0.5, s = sqrt(1.5 - 0.25).
  const std::vector<double> b(6, 10.0), y{8, 9, 10, 11, 12, 60};
  std::vector<double> w;
  TBackground g;
  ReweightBackground(y, b, 1, w, g);
  const double s = std::sqrt(1.25), noise = 2.5 * s;
  EXPECT_NEAR(g.Noise, noise, 1e-12);
  EXPECT_DOUBLE_EQ(g.Average, 10);
  EXPECT_EQ(w, (std::vector<double>{1, 1, 1, 1, 1, 0}));
  EXPECT_EQ(g.Above, 1);
  ReweightBackground(y, b, 0, w, g);  // upper = mean -0.5: 0, 1, 2 and the peak out
  EXPECT_EQ(w, (std::vector<double>{1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(g.Below, 0);
  EXPECT_EQ(g.Inside, 2);
  EXPECT_EQ(g.Above, 4);
}

TEST_F(BackgroundTest, RefusalsAndClosedSource) {
  for (int i = 0; i < MaxXrdSlots; ++i) StoreRamp("p" + std::to_string(i), 10);
  ASSERT_EQ(Tarvello.Slots.XrdCount, MaxXrdSlots);
  ASSERT_TRUE(BackgroundProved());
  EXPECT_FALSE(BackgroundCalc());
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"1 Diffractogram must be closed to allow Background calculation"});
  ClearMessages();
  TTarvelloForm::DeleteSeriesXrd(Tarvello.Slots.Kept.BackgroundSource);
  EXPECT_FALSE(BackgroundCalc());
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"The diffractogram was closed"});
  EXPECT_EQ(Tarvello.Slots.Kept.BackgroundSource, -1);
}

TEST_F(BackgroundTest, AcceptDeleteAndSubtract) {
  // Every slot in its palette colour, as the chart gives them at start.
  BuildSeriesColors();
  for (int i = FirstXrdSlot; i <= LastPntSlot; ++i) Tarvello.Slots.Series[i].Color = PaletteSlotColor(i);
  LoadFixture();
  const int src = StoreXrd("obs", x, y, 0, "/data/obs.raw");
  const int ref = StorePnt("ref", {{22.5, 100, "a"}, {31.8, 50, "b"}});
  SetPntOrigin(ref, 250);
  TTarvelloForm::NastavFokusXrd(src);
  int res = Run(3, 1);
  EXPECT_TRUE(BackgroundHasResult());
  BackgroundDelete();
  EXPECT_FALSE(BackgroundHasResult());
  EXPECT_EQ(Tarvello.Slots.XrdCount, 1);
  res = Run(3, 1);
  BackgroundAccept();
  EXPECT_FALSE(BackgroundHasResult());
  EXPECT_TRUE(XrdSlotUsed(res));  // kept as an ordinary diffractogram
  // drawn and listed in a colour of its own: slot 2's palette colour is the
  // first reference's
  const uint32_t bgColor = Tarvello.Slots.Series[res].Color;
  EXPECT_EQ(PaletteSlotColor(res), Tarvello.Slots.Series[ref].Color);
  for (int other : {src, ref}) EXPECT_NE(bgColor, Tarvello.Slots.Series[other].Color) << other;
  EXPECT_EQ(BackgroundSubtract(), -1);  // no current result
  TTarvelloForm::DeleteSeriesXrd(res);
  TTarvelloForm::NastavFokusXrd(src);
  res = Run(3, 1);
  std::vector<double> bg = Tarvello.Slots.Series[res].YValues();
  const int made = BackgroundSubtract();
  ASSERT_TRUE(XrdSlotUsed(made));
  EXPECT_EQ(Tarvello.Slots.XrdCount, 2);  // source and difference, the background closed
  const TSeries& d = Tarvello.Slots.Series[made];
  ASSERT_EQ(d.Count(), 3501);
  for (int i = 0; i < d.Count(); i += 97) EXPECT_NEAR(d.Y(i), y[static_cast<size_t>(i)] - bg[static_cast<size_t>(i)], 1e-9);
  EXPECT_EQ(Tarvello.Slots.XrdSlots[made].FileName, "/data/obs.raw");
  EXPECT_EQ(Tarvello.Slots.Series[ref].BarBase, 0);
  EXPECT_EQ(Tarvello.Slots.PntSlots[ref].IntShift, 0);
  EXPECT_EQ(Tarvello.Slots.Kept.BackgroundSource, -1);
}

}  // namespace
