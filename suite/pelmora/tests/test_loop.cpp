// Loop evaluation against numpy's line fits of synthetic loops and the
// evaluation's edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/pelmora/pelmora_model.h"

using namespace pelmora;
using morvelan::FormatText;

namespace {
// Evaluates field loops and checks offset, amplitude, coercive fields, line fits, symmetrisation
// and point picking. The LoopTest cases open fixture files, so their data pass through reading,
// grouping and EvaluateCurrent; the expected fits come from the table that Reference loads. The
// hand-made loops skip the file: SetLoop puts a few points straight into sg1 and RawSeries, and
// EvaluateLoop runs on a given range of rows. Controls have to be set before the evaluation, whose
// results are then read from EvalResults, WorkSeries, the labels and StatusPanels.
const std::string kFixtures = std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/";

std::map<std::string, double> Reference() {
  std::map<std::string, double> ref;
  std::ifstream in(kFixtures + "loop_reference.txt");
  std::string key;
  double v;
  while (in >> key) {
    // The key has already taken the first word of a comment line; getline reads the rest into the
    // same variable, which the next pass overwrites.
    if (key[0] == '#') { std::getline(in, key); continue; }
    in >> v;
    ref[key] = v;
  }
  return ref;
}

struct LoopTest : ::testing::Test {
  PelmoraModel m;
  // A failed ASSERT leaves Open but not the test that called it. The messages are cleared first
  // because their list belongs to the program, not to the model.
  void Open(const std::string& name) {
    morvelan::ClearMessages();
    m.OpenDataFile(kFixtures + name, 1);
    ASSERT_EQ(m.GroupCount, 1);
    ASSERT_EQ(m.ListIndex, 1);
  }
};
}  // namespace

TEST_F(LoopTest, CleanLoopGivesOffsetAmplitudeCoerciveFieldsAndNumpyLines) {
  const auto ref = Reference();
  Open("loop_clean.ssedat");
  EXPECT_DOUBLE_EQ(m.LxLy, 0.25);
  EXPECT_EQ(m.Havex, 1000);
  EXPECT_EQ(m.DataKind, 7);
  m.Controls.cbSudaLicha = false;
  m.Controls.Normalization = 2;
  m.Controls.seLinReg = 3;
  m.EvaluateCurrent();
  const TEvalResults& e = m.EvalResults;
  EXPECT_NEAR(e.Offset, ref.at("offset"), 1e-9);
  EXPECT_NEAR(e.Amplitude, ref.at("amplitude"), 1e-9);
  // A coercive field is interpolated between two points of the loop, so it is compared within 2
  // Oe, while the fits must agree to 1e-9.
  EXPECT_NEAR(e.HcRaw1, -120, 2.0);
  EXPECT_NEAR(e.HcRaw2, 120, 2.0);
  EXPECT_NEAR(e.A1, ref.at("A1"), 1e-9);
  EXPECT_NEAR(e.B1, ref.at("B1"), 1e-9);
  EXPECT_NEAR(e.A2, ref.at("A2"), 1e-9);
  EXPECT_NEAR(e.B2, ref.at("B2"), 1e-9);
  EXPECT_EQ(m.lbLinReg.Caption.substr(0, 5),
            std::to_string(static_cast<int>(ref.at("N2"))) + " " + std::to_string(static_cast<int>(ref.at("N1"))) + " ");
  // The results row: amplitude per K of Tup and the weighted lines.
  EXPECT_EQ(m.sgVysl.At(12, 1), " 6.999");
  EXPECT_EQ(m.sgVysl.At(13, 1), " 3.499");
  EXPECT_EQ(m.sgVysl.At(11, 1), "1000");
  // ANE and ONE: the two lines weighted by their correlations.
  const double r1 = ref.at("R1"), r2 = ref.at("R2");
  EXPECT_NEAR(e.R1, r1, 1e-9);
  EXPECT_NEAR(e.R2, r2, 1e-9);
  // Column 20 is the mean of the two intercepts and column 21 that of the slopes, with R1 and R2
  // as weights. Slopes are per Oe, and the factor 10000 makes them per tesla. Columns 22 and 25
  // show A1 and B2 alone, without weights.
  EXPECT_EQ(m.sgVysl.At(20, 1), FormatText("%9.6f", (r1 * ref.at("A1") + r2 * ref.at("A2")) / (r1 + r2)));
  EXPECT_EQ(m.sgVysl.At(21, 1), FormatText("%9.6f", (r1 * ref.at("B1") + r2 * ref.at("B2")) / (r1 + r2) * 10000));
  EXPECT_EQ(m.sgVysl.At(22, 1), FormatText("%9.6f", ref.at("A1")));
  EXPECT_EQ(m.sgVysl.At(25, 1), FormatText("%9.6f", ref.at("B2") * 10000));
}

TEST_F(LoopTest, KnownDriftEnteredRemovesTheDrift) {
  Open("loop_clean.ssedat");
  m.Controls.cbSudaLicha = true;
  m.EvaluateCurrent();
  const TEvalResults clean = m.EvalResults;
  const std::vector<double> cleanY = m.WorkSeries.Y;
  PelmoraModel d;
  d.OpenDataFile(kFixtures + "loop_drift.ssedat", 1);
  d.Controls.cbSudaLicha = true;
  d.Controls.SpinEdit3 = -1000;  // -0.01 per minute at drift scale 100000
  d.EvaluateCurrent();
  EXPECT_NEAR(d.EvalResults.Offset, clean.Offset, 1e-6);
  EXPECT_NEAR(d.EvalResults.Amplitude, clean.Amplitude, 1e-6);
  ASSERT_EQ(d.WorkSeries.Y.size(), cleanY.size());
  for (size_t i = 0; i < cleanY.size(); i += 97) EXPECT_NEAR(d.WorkSeries.Y[i], cleanY[i], 1e-6) << i;
  // Without the correction the drift stays in the offset.
  d.Controls.SpinEdit3 = 0;
  d.EvaluateCurrent();
  // Shows that the fixture really drifts; with a flat loop the comparison above would pass without
  // any correction.
  EXPECT_GT(std::fabs(d.EvalResults.Offset - clean.Offset), 0.1);
}

TEST_F(LoopTest, NoisyLoopStillFindsOffsetAndCoerciveFields) {
  Open("loop_noise.ssedat");
  m.EvaluateCurrent();
  EXPECT_NEAR(m.EvalResults.Offset, 3.0, 0.1);
  EXPECT_NEAR(m.EvalResults.Amplitude, 7.0, 0.1);
  EXPECT_NEAR(m.EvalResults.Hcoer1, -120, 15);
  EXPECT_NEAR(m.EvalResults.Hcoer2, 120, 15);
}

TEST_F(LoopTest, SymmetrisedCleanLoopKeepsTheOddPart) {
  Open("loop_step2.ssedat");
  m.Controls.cbSudaLicha = true;
  m.Controls.EvenOddMode = 4;
  m.Controls.Normalization = 0;
  m.Controls.cbLxLy = false;
  m.EvaluateCurrent();
  // The clean loop has no even part: the even curves lie at 0 and the
  // work curve is unchanged.
  ASSERT_GT(m.Even1Series.Count(), 0);
  // The count is asserted first because this loop would also pass on an empty series.
  for (double y : m.Even1Series.Y) EXPECT_NEAR(y, 0, 1e-9);
  // The longest branch (rising, positive, with the repeated turning point)
  // holds H = 0 and the two points at 1000 Oe, which find no partner
  // within 1 Oe.
  EXPECT_EQ(m.lbEvenOdd.Caption, " 499/3 P1 ");
  EXPECT_NEAR(m.EvalResults.Hcoer1, -120, 2.0);
  EXPECT_NEAR(m.EvalResults.Hcoer2, 120, 2.0);
  m.Controls.EvenOddMode = 2;
  m.EvaluateCurrent();
  for (double y : m.Even1Series.Y) EXPECT_NEAR(y, 0, 1e-9);
  for (double y : m.Even2Series.Y) EXPECT_NEAR(y, 0, 1e-9);
}

// Small hand-made loops in sg1 for the edge cases.
namespace {
// Takes the place of reading and grouping: point i goes to index i of RawSeries and to row i + 1
// of sg1, below the heads. The equal times leave no elapsed minutes for a drift correction. v must
// be at least as long as h. ListIndex is 1 because entry 0 is neither symmetrised nor fitted, and
// seHavex is reset here, so the tests set it after this call.
void SetLoop(PelmoraModel& m, const std::vector<double>& h, const std::vector<double>& v) {
  m.sg1.Resize(kTableColumns, static_cast<int>(h.size()) + 1);
  m.RawSeries.Clear();
  for (size_t i = 0; i < h.size(); ++i) {
    m.sg1(colDate, static_cast<int>(i) + 1) = "01.01.2026 10:00:00";
    m.RawSeries.Add(h[i], v[i]);
  }
  m.GroupCount = 1;
  m.ListIndex = 1;
  m.Controls.seHavex = 0;
  m.Controls.Normalization = 0;
}
}  // namespace

// The falling sweep has a positive and a negative branch of two points each and no rising ones,
// hence "2 2 0 0". The offset at 100 Oe is (5 - 3) / 2 = 1. Mode 2 pairs the two halves by |H|;
// mode 4 does not pair two falling branches, so it reports no pair and two points left over, and
// the curve has only its offset taken off.
TEST(LoopEdges, OneSweepPairsInMode2AndFailsInMode4) {
  PelmoraModel m;
  SetLoop(m, {100, 50, -50, -100}, {5, 3, -1, -3});
  m.Controls.seHavex = 100;
  m.Controls.cbSudaLicha = true;
  m.Controls.cbLinReg = false;
  m.Controls.EvenOddMode = 2;
  m.EvaluateLoop(0, 1, 4);
  // Offset 1 taken off; pairs (4,-4) and (2,-2) by |H|: the even part is 0.
  EXPECT_EQ(m.lbEvenOdd.Caption, " 2/0 P1 ");
  EXPECT_EQ(m.lbEvenOdd.Color, clMoneyGreen);
  EXPECT_EQ(m.Even1Series.Y, (std::vector<double>{0, 0, 0, 0}));
  EXPECT_EQ(m.WorkSeries.Y, (std::vector<double>{4, 2, -2, -4}));
  m.Controls.EvenOddMode = 4;
  m.EvaluateLoop(0, 1, 4);
  EXPECT_EQ(m.lbEvenOdd.Color, clLightRed);
  EXPECT_EQ(m.lbEvenOdd.Caption, " 0/2 P1 ");
  EXPECT_EQ(m.StatusPanels[2], "2 2 0 0 / 4");
  EXPECT_EQ(m.WorkSeries.Y, (std::vector<double>{4, 2, -2, -4}));
}

TEST(LoopEdges, EvenOddUncheckedLeavesCurveAndCountsPoints) {
  PelmoraModel m;
  SetLoop(m, {100, 50, 0, -50, -100}, {5, 4, 1, -1, -3});
  m.Controls.seHavex = 100;
  m.Controls.cbSudaLicha = false;
  // The offset (5 - 3) / 2 = 1 is still taken off, but panel 2 has no branch counts to show.
  m.EvaluateLoop(0, 1, 5);
  EXPECT_EQ(m.WorkSeries.Y, (std::vector<double>{4, 3, 0, -2, -4}));
  EXPECT_EQ(m.StatusPanels[2], " / 5");
}

TEST(LoopEdges, HavexZeroTakesOffsetAtZeroFieldFromBothSweeps) {
  PelmoraModel m;
  SetLoop(m, {-2, 0, 2, 0, -2}, {9, 4, 9, 2, 9});
  m.Controls.cbSudaLicha = false;
  // At H = 0 the two sweeps give 4 and 2: their mean 3 is the offset and half their difference, 1,
  // the amplitude. The values 9 at +-2 Oe must not enter.
  m.EvaluateLoop(0, 1, 5);
  EXPECT_DOUBLE_EQ(m.EvalResults.Offset, 3);
  EXPECT_DOUBLE_EQ(m.EvalResults.Amplitude, 1);
}

TEST(LoopEdges, MinusAndLxLyScaleAboutTheOffset) {
  PelmoraModel m;
  SetLoop(m, {100, 0, -100, 0, 100}, {10, 13, 10, 7, 10});
  m.Controls.seHavex = 100;
  m.Controls.cbSudaLicha = false;
  m.Controls.cbMinus = true;
  m.LxLy = 2;
  m.EvaluateLoop(0, 1, 5);
  // Both ends are 10, so the offset is 10. The point 13 lies 3 above it and becomes 3 * 2 * -1 =
  // -6; scaling the raw 13 would give -26.
  EXPECT_DOUBLE_EQ(m.WorkSeries.Y[1], -6);
}

TEST(LoopEdges, ZeroCrossingAtAPointGivesItsField) {
  PelmoraModel m;
  SetLoop(m, {-100, -30, 40, 100, 40, -100}, {-5, 0, 2, 5, -3, -5});
  m.Controls.seHavex = 100;
  m.Controls.cbSudaLicha = false;
  m.EvaluateLoop(0, 1, 6);
  // -30 ends one segment and starts the next (both count); 100 -> 40 gives
  // none; 100/5 -> 40/-3 crosses at (3*100 + 5*40)/8 = 62.5.
  EXPECT_DOUBLE_EQ(m.EvalResults.HcRaw1, -30);
  EXPECT_DOUBLE_EQ(m.EvalResults.HcRaw2, 62.5);
  EXPECT_EQ(m.lbHcoer.Caption, " Hcoer: -30.00 [2]   62.50 [1] ");
}

TEST(LoopEdges, EntryZeroIsNeverSymmetrisedOrFitted) {
  PelmoraModel m;
  SetLoop(m, {100, 50, 0, -50, -100}, {5, 3, 1, -1, -3});
  // Has to follow SetLoop, which selects entry 1. Symmetrisation and fit are both switched on, so
  // the empty labels come from the choice of entry.
  m.ListIndex = 0;
  m.Controls.seHavex = 100;
  m.Controls.cbSudaLicha = true;
  m.Controls.cbLinReg = true;
  m.EvaluateLoop(0, 1, 5);
  EXPECT_EQ(m.lbEvenOdd.Caption, " 0/0  ");
  EXPECT_EQ(m.LinRegPlus.Count(), 0);
  EXPECT_EQ(m.lbLinReg1.Caption, "  ");
}

TEST(LoopEdges, LinRegPointsAreLimitedToHalfTheLoop) {
  PelmoraModel m;
  std::vector<double> h, v;
  for (int i = 0; i < 40; ++i) { h.push_back(i < 20 ? -100 + 10 * i : 100 - 10 * (i - 20)); v.push_back(i); }
  SetLoop(m, h, v);
  m.Controls.seLinReg = 50;
  m.EvaluateLoop(0, 1, 40);
  // Half of the 40 points is 20, and the lowered number is written back to the control.
  EXPECT_EQ(m.Controls.seLinReg, 20);
}

TEST(LoopEdges, LinRegXY) {
  PelmoraModel m;
  double a, b, r;
  m.RegX = {1};
  m.RegY = {2};
  EXPECT_FALSE(m.LinRegXY(1, a, b, r));
  m.RegX = {1, 2, 3};
  m.RegY = {5, 5, 5};  // no spread in y: no line
  // A flat y still returns true, with a = 0 and r = 0 rather than a = 5, so the return value does
  // not tell it from a fitted line. With r = 0 it has no weight in a mean weighted by the
  // correlations.
  EXPECT_TRUE(m.LinRegXY(3, a, b, r));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(r, 0);
  m.RegY = {3, 5, 7};
  EXPECT_TRUE(m.LinRegXY(3, a, b, r));
  EXPECT_DOUBLE_EQ(b, 2);
  EXPECT_DOUBLE_EQ(a, 1);
  EXPECT_DOUBLE_EQ(r, 1);
}

TEST(LoopEdges, LongBranchKeepsItsFirst20000PointsWithAMessage) {
  PelmoraModel m;
  std::vector<double> h, v;
  // H runs from 100000 down to 59992, so these 20005 points form one branch, 5 over the limit. The
  // surplus is dropped from the branch only: the work curve keeps all 20015 points.
  for (int i = 0; i < 20005; ++i) { h.push_back(100000 - 2.0 * i); v.push_back(1); }  // one falling positive branch
  for (int i = 0; i < 10; ++i) { h.push_back(-10 - i); v.push_back(-1); }
  SetLoop(m, h, v);
  m.Controls.cbSudaLicha = true;
  m.Controls.cbLinReg = false;
  morvelan::ClearMessages();
  m.EvaluateLoop(0, 1, static_cast<int>(h.size()));
  EXPECT_EQ(m.StatusPanels[2].substr(0, 13), "20000 10 0 0 ");
  ASSERT_EQ(morvelan::PendingMessages().size(), 1u);
  EXPECT_EQ(m.WorkSeries.Count(), 20015);
  morvelan::ClearMessages();
}

TEST(LoopEdges, PickingRowsAndPoints) {
  PelmoraModel m;
  SetLoop(m, {100, 50, -50, -100, -50, 50}, {5, 3, -1, -3, -2, 4});
  m.Controls.seHavex = 100;
  // StartRow must equal the first row given to EvaluateLoop, because point index plus StartRow is
  // the view row: index 1 is row 3, with H = -50.
  m.StartRow = 2;
  m.EvaluateLoop(0, 2, 6);
  m.SelectViewRow(3);  // the second point of the work curve
  ASSERT_EQ(m.MarkerSeries.Count(), 1);
  EXPECT_EQ(m.MarkerSeries.Labels[0], FormatText("[2/3] -50 %6.3f", m.WorkSeries.Y[1]));
  m.SelectViewRow(1);  // before the evaluated rows
  EXPECT_EQ(m.MarkerSeries.Count(), 0);
  EXPECT_EQ(m.ClickChartPoint(m.WorkSeries, 1, true), 3);
  // A point of the Tup curve stands for no view row, hence -1; once the curve has a point, a click
  // still marks it.
  EXPECT_EQ(m.ClickChartPoint(m.TupSeries, 0, true), -1);
  m.TupSeries.Title = "Tup";
  m.TupSeries.Add(100, 0.5);
  m.ClickChartPoint(m.TupSeries, 0, true);
  EXPECT_EQ(m.MarkerSeries.Labels.at(0), "Tup [1] 100  0.500");
  m.ClickChartPoint(m.TupSeries, 0, false);
  EXPECT_EQ(m.MarkerSeries.Count(), 0);
}
