// Removal of K-alpha-2 and other tube lines.
#include <cmath>

#include "suite/common/konstant.h"
#include "suite/common/pascal_format.h"
#include "suite/tarvello/removek.h"
#include "suite/tarvello/tarvello_state.h"
#include "tarvello_test_helpers.h"

namespace {

using namespace tarvello_test;

// Fixture that keeps the latest status text, so a test can compare the message a removal reports
// with the line count it returns.
class RemoveKTest : public TarvelloTest {
protected:
  std::string status;
  // The base set-up runs first so that the hook below is put on the state the test will use. The
  // hook overwrites the text at each call, so the last message is the one kept.
  void SetUp() override {
    TarvelloTest::SetUp();
    Tarvello.Ops.PomZpravaM = [this](const std::string& s) { status = s; };
  }
};

// A line of height 1000 centred at c. The 0.04 is the half width at 1/e of the height, not at half
// height: at x = c + 0.04 the value is 1000/e, about 368.
double Gauss(double x, double c) { return 1000 * std::exp(-std::pow((x - c) / 0.04, 2)); }

TEST_F(RemoveKTest, CuDoubletsLoseTheirAlpha2) {
  double a1 = 0, a2 = 0, beta = 0, ratio = 0;
  ASSERT_TRUE(AnodeWaves("Cu", a1, a2, beta, ratio));
  // The K-alpha-2 partner of a line has the same d-spacing: the angle goes to d with a1 and back
  // to an angle with a2.
  auto twin = [&](double c) { return DToTwoTheta(a2, TwoThetaToD(a1, c)); };
  std::vector<double> x, y, alpha1;
  for (int i = 0; i <= 2000; ++i) {
    x.push_back(30 + 0.01 * i);
    double v1 = 0, v2 = 0;
    for (double c : {35.0, 44.0}) {
      v1 += Gauss(x.back(), c);
      v2 += 0.5 * Gauss(x.back(), twin(c));
    }
    alpha1.push_back(v1);
    y.push_back(v1 + v2);
  }
  ClearXdat();
  const int s = StoreXrd("cu", x, y);
  txdat& h = Tarvello.Slots.XrdSlots[s];
  h.Anode = "Cu";
  h.Alpha1 = a1;
  h.Alpha2 = a2;
  h.Ratio = 0.5;
  h.Title = "t";
  // The ratio argument is the inverse of the slot's Ratio: 1 / 0.5 = 2, which is the R2.00 the
  // title shows below.
  const int n = RemoveKLine(s, "Kalpha2", false, 1 / 0.5, a2);
  EXPECT_GT(n, 0);
  const TSeries& t = Tarvello.Slots.Series[s];
  double before = 0, after = 0, excess = 0;
  for (int i = 0; i < t.Count(); ++i) {
    before += y[static_cast<size_t>(i)] - alpha1[static_cast<size_t>(i)];
    excess += t.Y(i) - alpha1[static_cast<size_t>(i)];
    after += t.Y(i);
    EXPECT_GE(t.Y(i), 0);
  }
  // The differences are summed with their signs, so local over- and undershoots cancel. What is
  // left may be at most 5 % of the K-alpha-2 intensity that was added.
  EXPECT_LT(std::fabs(excess), 0.05 * before);
  EXPECT_EQ(h.Title, FormatText("t Removed Kalpha2=%6.5fR2.00", a2));
  EXPECT_EQ(status, FormatText("Removed Kalpha2=%6.5f, %d data", a2, n));
  EXPECT_EQ(FocusAnodeLambda(), beta);
}

TEST_F(RemoveKTest, RefusalsAndEdges) {
  const int s = StoreXrd("s", {20, 20.5, 21, 60}, {100, 100, 100, 100});
  txdat& h = Tarvello.Slots.XrdSlots[s];
  h.Alpha1 = 1.5406;
  h.Alpha2 = 1.5444;
  h.Ratio = 0.5;
  EXPECT_EQ(RemoveKLine(s, "K_beta", true, 0, 1.3922), -1);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"Error for K_beta: intensity ratio must be > 0"});
  // K-alpha-1 positions below the first 2-theta leave the first points as they are.
  RemoveKLine(s, "Lambda", false, 4, 1.7);
  EXPECT_EQ(Tarvello.Slots.Series[s].Y(0), 100);
  EXPECT_EQ(Tarvello.Slots.Series[s].Y(1), 100);
  EXPECT_EQ(RemoveKLine(150, "x", false, 1, 1), -1);
}

}  // namespace
