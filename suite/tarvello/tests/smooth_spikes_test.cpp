// Savitzky-Golay smoothing and the derivative against scipy/numpy, and the
// spike comparison.
#include <cmath>
#include <fstream>
#include <sstream>

#include "suite/common/pascal_format.h"
#include "suite/tarvello/qsavgol.h"
#include "suite/tarvello/smooth.h"
#include "suite/tarvello/spikes.h"
#include "suite/tarvello/tarvello_state.h"
#include "tarvello_test_helpers.h"

namespace {

using namespace tarvello_test;

// Holds what ReadReference takes from savgol_reference.txt: two lists of coefficient tables, a
// curve, and what that curve must become after smoothing and after derivation. Nothing is checked
// while reading, so a test that relies on a filled list has to assert its size itself.
struct Reference {
  struct Coef {
    int p, left, right;
    // One value per window offset from -left to right, so offset k lies at index k + left. With
    // left 4 and right 4 there are nine values and the centre is c[4].
    std::vector<double> c;
  };
  std::vector<Coef> coefs, exact;
  std::vector<double> x, y;
  // Keyed by the pair (p, s) as the user-side setting gives it. The half-width that SmoothXrd
  // needs is derived from the pair in the test by SmoothHalfWidth.
  std::vector<std::pair<std::pair<int, int>, std::vector<double>>> smooth;
  std::vector<double> deriv;
};

Reference ReadReference() {
  Reference r;
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/savgol_reference.txt");
  std::string line;
  // The first word of a line decides where its numbers go, and a line with another first word is
  // skipped. A missing file gives no lines and so an empty Reference, not an error.
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    std::vector<double> v;
    if (kind == "coef" || kind == "exact") {
      Reference::Coef c;
      s >> c.p >> c.left >> c.right;
      // Reads numbers to the end of the line, so the table's length comes from the file and is not
      // checked against left + right + 1.
      for (double d = 0; s >> d;) c.c.push_back(d);
      (kind == "coef" ? r.coefs : r.exact).push_back(c);
    } else if (kind == "data") {
      double a = 0, b = 0;
      s >> a >> b;
      r.x.push_back(a);
      r.y.push_back(b);
    } else if (kind == "smooth") {
      int p = 0, f = 0;
      s >> p >> f;
      for (double d = 0; s >> d;) v.push_back(d);
      r.smooth.push_back({{p, f}, v});
    } else if (kind == "deriv") {
      for (double d = 0; s >> d;) v.push_back(d);
      r.deriv = v;
    }
  }
  return r;
}

class SmoothTest : public TarvelloTest {};

TEST_F(SmoothTest, CoefficientsEqualScipy) {
  const Reference r = ReadReference();
  // Without this an unreadable fixture would leave the loops below with nothing to compare, and
  // the test would pass.
  ASSERT_GT(r.coefs.size(), 30u);
  ASSERT_EQ(r.coefs.size(), r.exact.size());
  // scipy's values within 1e-9 (its own error reaches 2e-10), the exact ones within 1e-10.
  for (const auto* set : {&r.coefs, &r.exact})
    for (const auto& c : *set) {
      SCOPED_TRACE(FormatText("p %d left %d right %d", c.p, c.left, c.right));
      ASSERT_TRUE(SavGolCoefficients(c.p, c.left, c.right));
      const double tolerance = set == &r.coefs ? 1e-9 : 1e-10;
      // k starts negative, and left is added before the cast to size_t, so k = -left gives index 0
      // instead of wrapping to a huge number.
      for (int k = -c.left; k <= c.right; ++k)
        EXPECT_NEAR(Tarvello.SavGol.At(k), c.c[static_cast<size_t>(k + c.left)], tolerance);
    }
  // p 5, s 2: m 4 with the listed centre and sides.
  EXPECT_EQ(SmoothHalfWidth(5, 2), 4);
  ASSERT_TRUE(SavGolCoefficients(5, 4, 4));
  // The width of 8 pads the seven characters of 0.41725, hence the leading space in the expected
  // text.
  EXPECT_EQ(FormatText("%8.5f", Tarvello.SavGol.At(0)), " 0.41725");
  EXPECT_EQ(FormatText("%8.5f", Tarvello.SavGol.At(-4)), " 0.03497");
  // Here the five coefficients are equal, 1/5 each, which makes the smoothing a plain five-point
  // average.
  ASSERT_TRUE(SavGolCoefficients(2, 2, 2));
  for (int k = -2; k <= 2; ++k) EXPECT_NEAR(Tarvello.SavGol.At(k), 0.2, 1e-14);
  // Too small a window or too wide a side fails with a zero table.
  EXPECT_FALSE(SavGolCoefficients(5, 1, 2));
  // The centre was 0.2 after the last successful call, so a 0 shows that the failed call cleared
  // the table and did not leave the old one in use.
  EXPECT_EQ(Tarvello.SavGol.At(0), 0);
  EXPECT_FALSE(SavGolCoefficients(2, 101, 0));
}

TEST_F(SmoothTest, SmoothedCopyEqualsSavgolFilterAndDerivative) {
  const Reference r = ReadReference();
  const int src = StoreXrd("noisy", r.x, r.y);
  // StoreXrd has no title argument, so the title is put into the stored slot. It has to be there
  // before the smoothing, whose copy extends it.
  Tarvello.Slots.XrdSlots[src].Title = "t";
  for (const auto& [ps, expected] : r.smooth) {
    const auto [p, s] = ps;
    SCOPED_TRACE(FormatText("p %d s %d", p, s));
    const int out = SmoothXrd(src, p, SmoothHalfWidth(p, s));
    ASSERT_GT(out, 0);
    const TSeries& t = Tarvello.Slots.Series[out];
    ASSERT_EQ(t.Count(), static_cast<int>(expected.size()));
    for (int i = 0; i < t.Count(); ++i) {
      const double e = expected[static_cast<size_t>(i)];
      // The tolerance is relative for values above 1 in size and stays at 1e-9 below that, so
      // points near zero do not demand an impossible precision.
      EXPECT_NEAR(t.Y(i), e, 1e-9 * std::max(1.0, std::fabs(e))) << i;
    }
    // The name carries p and s, not the half-width that was passed in. s is padded to two digits:
    // p 5 and s 2 give noisy_sm502, while the title shows the same pair as 5/2.
    EXPECT_EQ(Tarvello.Slots.XrdSlots[out].Name, FormatText("noisy_sm%d%2.2d", p, s));
    EXPECT_EQ(Tarvello.Slots.XrdSlots[out].Title, FormatText("t Smooth:%d/%d", p, s));
    // Removes the copy so that the slots do not fill up over the list of settings. t refers to the
    // slot's series, so this comes after its last use.
    TTarvelloForm::DeleteSeriesXrd(out);
  }
  const int d = DerivateXrd(src);
  ASSERT_GT(d, 0);
  const TSeries& t = Tarvello.Slots.Series[d];
  // The derivative has no value at the first and last point. It is therefore two points shorter,
  // and its first x is the second x of the source, as checked at the end.
  ASSERT_EQ(t.Count(), static_cast<int>(r.x.size()) - 2);
  for (int i = 0; i < t.Count(); ++i) EXPECT_NEAR(t.Y(i), r.deriv[static_cast<size_t>(i)], 1e-6);
  EXPECT_EQ(Tarvello.Slots.XrdSlots[d].Name, "noisy_der");
  EXPECT_DOUBLE_EQ(t.X(0), r.x[1]);
}

TEST_F(SmoothTest, MemoListing) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/savgol_memo_p5s2.txt");
  std::vector<std::string> golden;
  for (std::string line; std::getline(in, line);) golden.push_back(line);
  // Compares the listing line by line with the stored text, so a change of spacing or digits fails
  // as well as a change of value.
  EXPECT_EQ(SavGolMemoLines(5, 2), golden);
  EXPECT_EQ(SavGolMemoLines(2, 1).size(), 5u);
}

TEST_F(SmoothTest, RefusalsAndShortData) {
  const int six = StoreXrd("six", {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6});
  // A half-width of 4 spans 2 x 4 + 1 = 9 points, more than the 6 stored, so no slot is made and
  // -1 comes back.
  EXPECT_EQ(SmoothXrd(six, 5, 4), -1);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"Too little data for smoothing"});
  // PendingMessages is compared as a whole list, so an earlier refusal must be cleared before the
  // next one is provoked.
  ClearMessages();
  const int four = StoreXrd("four", {1, 2, 3, 4}, {1, 2, 3, 4});
  EXPECT_FALSE(SmoothAllowed(four));
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"Too little data for smoothing"});
  ClearMessages();
  // As many points as the series accepted below, but with steps of 1 and 2 mixed. The refusal can
  // therefore come from the uneven step alone.
  const int uneven = StoreXrd("uneven", {1, 2, 4, 5, 7, 9}, {1, 2, 3, 4, 5, 6});
  EXPECT_FALSE(SmoothAllowed(uneven));
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"Smooth is only possible for constant 2theta step (Ts>0)"});
  EXPECT_TRUE(SmoothAllowed(six));
  // A straight line stays straight.
  const int line = SmoothXrd(StoreXrd("line", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23}), 2, 3);
  ASSERT_GT(line, 0);
  // Runs over all 11 points, including the three at either end where a window of 3 points to both
  // sides does not fit inside the data.
  for (int i = 0; i < 11; ++i) EXPECT_NEAR(Tarvello.Slots.Series[line].Y(i), 3 + 2 * i, 1e-9);
}

class SpikesTest : public TarvelloTest {
protected:
  // The last status text. A new one overwrites it, so it has to be checked before the next
  // comparison.
  std::string status;
  void SetUp() override {
    TarvelloTest::SetUp();
    // Installed after the base set-up, whose reset of the program state would otherwise come later
    // than the hook.
    Tarvello.Ops.PomZpravaM = [this](const std::string& s) { status = s; };
  }
};

TEST_F(SpikesTest, Table) {
  const int a = StoreXrd("run1", {10, 11, 12, 13}, {100, 100, 0, 50});
  const int same = StoreXrd("copy2", {10, 11, 12, 13}, {100, 100, 0, 50});
  Tarvello.Slots.XrdSlots[a].Group = 0;
  // Identical except the zero point, which is always a spike (label 0).
  int r = SpikesCompare(a, same, 3);
  ASSERT_GT(r, 0);
  // The three numbers are spikes marked, points compared and points without a partner: all four
  // positions match and one of them is marked.
  EXPECT_EQ(status, "Spikes: 1/4/0");
  EXPECT_EQ(Tarvello.Slots.PntSlots[r].Name, "Spike_run12");
  EXPECT_EQ(Tarvello.Slots.PntSlots[r].Header, "run1 / copy2");
  EXPECT_EQ(Tarvello.Slots.PntLabels.Get(r, 0), "0");
  const int b = StoreXrd("b", {10, 11, 13, 20}, {144, 100, 50, 7});
  const int pnt = Tarvello.Slots.PntCount;
  r = SpikesCompare(b, b, 3);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(status, "Spikes: 0/4/0");
  EXPECT_EQ(Tarvello.Slots.PntCount, pnt);  // the empty reference is removed
  const int c = StoreXrd("c", {10, 11, 12}, {100, 100, 100});
  EXPECT_EQ(SpikesCompare(c, b, 3), -1);
  EXPECT_EQ(status, "Spikes: 0/2/1");  // 12 has no partner
  // At x 10 the counts 100 and 144 get the label 2. That is below the threshold 3 of the call
  // before, which marked nothing, and above the threshold 1 used here. The mark stands at 144, the
  // higher of the two counts.
  r = SpikesCompare(c, b, 1);
  ASSERT_GT(r, 0);
  EXPECT_EQ(Tarvello.Slots.Series[r].Count(), 1);
  EXPECT_DOUBLE_EQ(Tarvello.Slots.Series[r].Y(0), 144);
  EXPECT_EQ(Tarvello.Slots.PntLabels.Get(r, 0), "2");
  // Counted twice as long: halved first (288 -> 144).
  const int twice = StoreXrd("twice", {10}, {288});
  Tarvello.Slots.XrdSlots[twice].StepTime = 2;
  Tarvello.Slots.XrdSlots[c].StepTime = 1;
  r = SpikesCompare(c, twice, 1);
  ASSERT_GT(r, 0);
  EXPECT_DOUBLE_EQ(Tarvello.Slots.Series[r].Y(0), 144);
}

// The command says why it cannot compare, at each of its preconditions.
TEST_F(SpikesTest, WhyTheCommandCannotCompare) {
  // The checks below follow the order in which a user meets the obstacles: no focus, no second
  // curve, a calculated curve only, and no room for the result. An empty text means that the
  // comparison can run.
  EXPECT_EQ(SpikesWhyNot(), "Spikes: no diffractogram is focused");
  const int a = StoreXrd("run1", {10, 11}, {100, 100});
  TTarvelloForm::NastavFokusXrd(a);
  EXPECT_EQ(SpikesWhyNot(),
            "Spikes compares two measurements of one sample point by point: open a second measurement of run1 to "
            "compare it with");
  // A curve calculated from the measurement is no second measurement.
  const int calc = StoreXrd("calc", {10, 11}, {90, 95});
  GroupXrdPair(a, calc);
  TTarvelloForm::NastavFokusXrd(a);
  EXPECT_EQ(SpikesWhyNot(),
            "Spikes: no other measured diffractogram to compare run1 with (a calculated one is no second measurement)");
  StoreXrd("run2", {10, 11}, {100, 100});
  // run1 is focused again after the store, so that the answer concerns run1 whatever the store did
  // to the focus.
  TTarvelloForm::NastavFokusXrd(a);
  EXPECT_EQ(SpikesWhyNot(), "");
  // Fills the reference slots to the limit. Both diffractograms are still in place, so the refusal
  // is due to the missing room for the result.
  for (int i = 0; i < MaxPntSlots; ++i) StorePnt("r" + std::to_string(i), {{10, 100, "a"}});
  EXPECT_EQ(SpikesWhyNot(), "Spikes marks the spikes as a new reference: close one of the 50 references first");
}

}  // namespace
