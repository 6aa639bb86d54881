// Zero and displacement corrections, "Change Intensity in Zoom" and the
// spreading of crowded reference labels.
#include <cmath>
#include <fstream>
#include <sstream>

#include "suite/tarvello/corrections.h"
#include "suite/tarvello/tests/tarvello_test_helpers.h"

namespace tarvello_test {
namespace {

// These tests store small patterns in slots, run the correction and zoom commands on them, and
// read the result back from the shared Tarvello.Slots through Xs and Ys. The angles in a slot are
// already corrected, so a new correction has to undo the one recorded in the slot header before it
// applies its own. The label tests do the same with a reference slot, whose spread copy goes into
// a further slot.
class Corrections : public TarvelloTest {};

std::vector<double> Xs(int s) { return Tarvello.Slots.Series[s].XValues(); }
std::vector<double> Ys(int s) { return Tarvello.Slots.Series[s].YValues(); }

TEST_F(Corrections, ZeroThenDisplacementThenNoDisplacementGivesRawMinusZero) {
  const std::vector<double> raw{10, 25.5, 40.02, 80, 140};
  int s = StoreXrd("a", raw, {1, 2, 3, 4, 5});
  ApplyZero(s, 0.05);
  for (size_t k = 0; k < raw.size(); ++k) EXPECT_NEAR(Xs(s)[k], raw[k] - 0.05, 1e-12);
  const std::vector<double> once = Xs(s);
  // The argument is the total zero and not an increment, so the exact comparison below fails if
  // 0.05 is subtracted twice.
  ApplyZero(s, 0.05);  // the same zero again changes nothing
  EXPECT_EQ(Xs(s), once);

  ApplyDisplacement(s, 0.1);
  EXPECT_DOUBLE_EQ(Tarvello.Slots.XrdSlots[s].Displacement, 0.1);
  // For raw 80 and displacement 0.1 the shift is 0.1 * cos(40 deg) = 0.0766, and with the zero the
  // angle becomes 79.8734.
  for (size_t k = 0; k < raw.size(); ++k)
    EXPECT_NEAR(Xs(s)[k], raw[k] - 0.1 * std::cos(raw[k] / 2 * M_PI / 180) - 0.05, 2e-6);
  ApplyDisplacement(s, 0);
  for (size_t k = 0; k < raw.size(); ++k) EXPECT_NEAR(Xs(s)[k], raw[k] - 0.05, 1e-8);
  const txdat& h = Tarvello.Slots.XrdSlots[s];
  // The header repeats the ends of the series, so a correction that moves the points has to renew
  // both fields.
  EXPECT_DOUBLE_EQ(h.First2Theta, Xs(s).front());
  EXPECT_DOUBLE_EQ(h.Last2Theta, Xs(s).back());
  EXPECT_DOUBLE_EQ(h.Zero, 0.05);
}

// Undoing a correction against an independent replica of the three
// fixed-point steps and against the true root (scripts/references/make-tarvello-displacement-reference).
TEST_F(Corrections, UndoMatchesFixedPointStepsAndRootTable) {
  std::ifstream f(std::string(MORVELAN_SOURCE_DIR) + "/suite/tarvello/tests/fixtures/displacement.txt");
  ASSERT_TRUE(f);
  std::string line;
  int rows = 0;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    double x, d, z, fixed, root;
    in >> x >> d >> z >> fixed >> root;
    // The table has more than 100 rows and only 100 diffractograms fit, so each row starts with
    // empty slots.
    Tarvello.reset();
    int s = StoreXrd("t", {x}, {1});
    // Writing the fields directly marks x as already corrected without moving it, so the call
    // below does nothing but undo.
    Tarvello.Slots.XrdSlots[s].Zero = z;
    Tarvello.Slots.XrdSlots[s].Displacement = d;
    ApplyDisplacement(s, 0);
    // Only the displacement was undone; the zero is still subtracted and is added back here.
    const double got = Xs(s)[0] + z;  // the raw angle
    EXPECT_NEAR(got, fixed, 1.1e-8) << line;
    if (std::fabs(d) <= 1) { EXPECT_NEAR(got, root, 1e-6) << line; }
    ++rows;
  }
  // An empty or cut fixture would otherwise pass without a comparison.
  EXPECT_GT(rows, 100);
}

TEST_F(Corrections, GroupLeaderCarriesBothCorrectionsToItsMembers) {
  // A negative group number marks the leader and the same number positive its member; "other" has
  // none and must stay as stored.
  int a = StoreXrd("obs", {20, 30}, {1, 2}, -1);
  int b = StoreXrd("calc", {20, 30}, {1, 2}, 1);
  int c = StoreXrd("other", {20, 30}, {1, 2});
  ApplyZeroGroup(a, 0.2);
  ApplyDisplacementGroup(a, 0.3);
  for (int s : {a, b}) {
    EXPECT_DOUBLE_EQ(Tarvello.Slots.XrdSlots[s].Zero, 0.2);
    EXPECT_DOUBLE_EQ(Tarvello.Slots.XrdSlots[s].Displacement, 0.3);
    EXPECT_NEAR(Xs(s)[0], 20 - 0.3 * std::cos(10 * M_PI / 180) - 0.2, 2e-6);
  }
  EXPECT_EQ(Xs(c), (std::vector<double>{20, 30}));
  // A member does not carry its correction to the leader.
  ApplyZeroGroup(b, 0);
  EXPECT_DOUBLE_EQ(Tarvello.Slots.XrdSlots[a].Zero, 0.2);
  EXPECT_DOUBLE_EQ(Tarvello.Slots.XrdSlots[b].Zero, 0);
}

TEST_F(Corrections, ChangeIntensityMethods) {
  const std::vector<double> x{10, 11, 12, 13, 14, 15};
  const ZoomRange zoom{10.5, 14.5};  // visible points 11..14
  struct Case {
    ChangeIntMethod m;
    std::string value;
    std::vector<double> want;
  } cases[] = {
      {ChangeIntMethod::Average, "", {5, 10, 25, 25, 40, 9}},
      {ChangeIntMethod::Linear, "", {5, 10, 20, 30, 40, 9}},
      {ChangeIntMethod::Constant, "7,5", {5, 7.5, 7.5, 7.5, 7.5, 9}},
      {ChangeIntMethod::Constant, "x", {5, 10, 99, 1, 40, 9}},
  };
  // Average and Linear keep the outer visible points 10 and 40 and replace those between: by their
  // mean 25, or by 20 and 30 on the line. Constant overwrites all four and accepts a decimal
  // comma; an unreadable value changes nothing, yet the call returns true.
  for (const Case& c : cases) {
    Tarvello.reset();
    int s = StoreXrd("a", x, {5, 10, 99, 1, 40, 9});
    EXPECT_EQ(ChangeIntPreset(s, zoom), "25.00");
    EXPECT_TRUE(ChangeIntensityInZoom(s, c.m, false, c.value, zoom));
    EXPECT_EQ(Ys(s), c.want) << static_cast<int>(c.m) << " " << c.value;
  }
  // "Apply to all" uses each diffractogram's own visible points.
  Tarvello.reset();
  int a = StoreXrd("a", x, {5, 10, 99, 1, 40, 9});
  int b = StoreXrd("b", {10.2, 11.5, 12.5, 13.5}, {1, 2, 50, 6});
  int outside = StoreXrd("c", {20, 21, 22}, {1, 2, 3});
  EXPECT_TRUE(ChangeIntensityInZoom(a, ChangeIntMethod::Linear, true, "", zoom));
  EXPECT_EQ(Ys(a), (std::vector<double>{5, 10, 20, 30, 40, 9}));
  // Visible here are 11.5 to 13.5 with ends 2 and 6, so the middle 50 becomes 4.
  EXPECT_EQ(Ys(b), (std::vector<double>{1, 2, 4, 6}));
  EXPECT_EQ(Ys(outside), (std::vector<double>{1, 2, 3}));
  // No visible point: nothing.
  EXPECT_FALSE(ChangeIntensityInZoom(outside, ChangeIntMethod::Average, false, "", zoom));
  EXPECT_EQ(ChangeIntPreset(outside, zoom), "");
}

TEST_F(Corrections, LabelsForOpjSpreadsClusters) {
  std::string status;
  Tarvello.Ops.PomZpravaM = [&](const std::string& t) { status = t; };
  int r = StorePnt("ref", {{20.0, 100, "a"}, {20.5, 300, "b"}, {21.0, 50, " "}, {22.0, 80, "c"}});
  Tarvello.Slots.FocusPnt = r;
  int n = LabelsForOpj("1", "15000", "0.01");
  ASSERT_GT(n, r);
  EXPECT_EQ(status, " 2 1");
  const TSeries& t = Tarvello.Slots.Series[n];
  ASSERT_EQ(t.Count(), 3);
  EXPECT_NEAR(t.X(0), 20.25, 1e-12);
  EXPECT_NEAR(t.X(1), 20.26, 1e-12);
  EXPECT_DOUBLE_EQ(t.X(2), 22.0);
  EXPECT_DOUBLE_EQ(t.Y(0), 300);
  EXPECT_DOUBLE_EQ(t.Y(1), 15300);
  EXPECT_DOUBLE_EQ(t.Y(2), 80);
  EXPECT_EQ(Tarvello.Slots.PntLabels.Get(n, 1), "b");
  const tpdat& h = Tarvello.Slots.PntSlots[n];
  EXPECT_EQ(h.Group, 0);
  EXPECT_EQ(h.FileName, "");
  // Unreadable texts end the command.
  EXPECT_EQ(LabelsForOpj("1", "x", "0.01"), -1);
}

TEST_F(Corrections, LabelsForOpjWithFiftyReferencesDoesNothing) {
  for (int k = 0; k < MaxPntSlots; ++k) StorePnt("r" + std::to_string(k), {{20.0 + k, 10, "a"}});
  ASSERT_EQ(Tarvello.Slots.PntCount, 50);
  // With a reference focused, the refusal can only come from the full table.
  Tarvello.Slots.FocusPnt = FirstPntSlot;
  EXPECT_EQ(LabelsForOpj("1", "15000", "0.01"), -1);
  EXPECT_EQ(Tarvello.Slots.PntCount, 50);
}

}  // namespace
}  // namespace tarvello_test
