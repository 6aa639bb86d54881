// The structure fit: convergence to known coordinates, the numerics' rules
// (codes, shared shifts, ranges, damping) and the building of data items.
#include <gtest/gtest.h>

#include <cmath>

#include "suite/selvane/fit_model.h"
#include "suite/selvane/tests/listing_test_support.h"

using namespace morvelan;
using namespace morvelan::selvane;
using morvelan::test::HasMessage;

namespace {

class FitModelTest : public selvane::test::ListingTest {
protected:
  void SetUp() override {
    ListingTest::SetUp();
    FitModel.reset();
  }
  void TearDown() override {
    FitFinish(false);
    FitModel.reset();
    ListingTest::TearDown();
  }
  // A free coordinate of an atom.
  static int Param(int atom, int component, int code, double mult, const std::string& name) {
    FitStateType& f = FitState;
    TFitParam& p = f.FitParams[++f.FitParamCount];
    p.Kind = atom;
    p.Component = static_cast<uint8_t>(component);
    p.Code = code;
    p.Mult = mult;
    p.Value = p.PrevValue = p.InitValue = vzdp[0].Xyz[atom][component];
    p.Step = 0.0001;
    p.MinValue = -1.5;
    p.MaxValue = 1.5;
    p.Name = name;
    return f.FitParamCount;
  }
  static int Distance(int central, int neighbour, double target) {
    TFitData d;
    d.Central = central;
    d.Atom1 = neighbour;
    d.Oper1 = 1;
    d.Obs = target;
    d.Weight = 1;
    FitModel.FitData[++FitModel.FitDataCount] = d;
    return FitModel.FitDataCount;
  }
  // A 10 A P1 cube: atom 1 at the origin, atom 2 on x at 2.400 A.
  static tvzd& Pair() {
    tvzd& v = Structure("P1", 10, 10, 10);
    Atom(v, "A1", {0, 0, 0});
    Atom(v, "A2", {0.24, 0, 0});
    EXPECT_TRUE(GenerateNeighbours(v, vzdgen()));
    return v;
  }
  // Runs the start residuals and then up to n iterations.
  static int Fit(int n) {
    EXPECT_TRUE(RenumberCodes());
    EXPECT_TRUE(Reziduum());
    return Iterace(n);
  }
};

TEST_F(FitModelTest, OneDistanceConvergesToItsTarget) {
  for (double mult : {1.0, 0.2}) {
    SCOPED_TRACE(mult);
    FitState.reset();
    FitModel.reset();
    Pair();
    Param(2, 0, 1, mult, "A2,x");
    Distance(1, 2, 2.5);
    Fit(200);
    EXPECT_NEAR(FitModel.FitData[1].Calc, 2.5, 1e-6);
    EXPECT_NEAR(vzdp[0].Xyz[2][0], 0.25, 1e-7);
    EXPECT_LT(FitModel.RFactor, 1e-10);
    EXPECT_GT(FitModel.IterationTotal, 0);
    EXPECT_EQ(DistanceState.DistCount, 0);
  }
}

// An atom displaced from the point whose distances to three fixed atoms are
// given: the three coordinates come back to that point.
TEST_F(FitModelTest, ThreeDistancesFindTheDisplacedAtom) {
  tvzd& v = Structure("P1", 10, 11, 12, 90, 100, 90);
  Atom(v, "O1", {0.1, 0.1, 0.1});
  Atom(v, "O2", {0.4, 0.1, 0.15});
  Atom(v, "O3", {0.15, 0.35, 0.1});
  Atom(v, "O4", {0.1, 0.12, 0.32});
  const Vec3 known{0.27, 0.22, 0.2};
  Atom(v, "M1", known);
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  std::vector<double> targets;
  for (int a = 1; a <= 4; ++a) targets.push_back(AtomPairDistance(v, vzdgen(), 5, 1, a, 1, {0, 0, 0}));
  v.Xyz[5] = {0.3, 0.19, 0.23};
  for (int c = 0; c < 3; ++c) Param(5, c, c + 1, 1, "M1");
  for (int a = 1; a <= 4; ++a) Distance(5, a, targets[a - 1]);
  Fit(100);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(v.Xyz[5][c], known[c], 1e-7) << c;
  EXPECT_LT(FitModel.RFactor, 1e-10);
  // Four items, three variables: the uncertainties come from s^2 C(k,k).
  EXPECT_EQ(FitModel.WeightedDataCount, 4);
  EXPECT_EQ(FitModel.FitVarCount, 3);
}

TEST_F(FitModelTest, CodesBecomeConsecutive) {
  for (int code : {0, 2, 5, 5, 7}) FitState.FitParams[++FitState.FitParamCount].Code = code;
  ASSERT_TRUE(RenumberCodes());
  std::vector<int> got;
  for (int j = 1; j <= FitState.FitParamCount; ++j) got.push_back(FitState.FitParams[j].Code);
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 2, 3}));
  EXPECT_EQ(FitModel.FitVarCount, 3);
  FitState.FitParamCount = 201;
  for (int j = 1; j <= 201; ++j) FitState.FitParams[j].Code = 2 * j;
  EXPECT_FALSE(RenumberCodes());
  EXPECT_EQ(FitState.FitParams[201].Code, 201);
  EXPECT_TRUE(HasMessage("Too many variables: 201, maximum is 200"));
}

TEST_F(FitModelTest, SharedCodeMovesEachByItsOwnMult) {
  tvzd& v = Structure("P1", 10, 10, 10);
  Atom(v, "A1", {0, 0, 0});
  Atom(v, "A2", {0.24, 0, 0});
  Atom(v, "A3", {0, 0.3, 0});
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  Param(2, 0, 1, 1.0, "A2,x");
  Param(3, 1, 1, 0.5, "A3,y");
  Param(1, 2, -3, 1.0, "A1,z");  // a negative code is fixed
  Distance(1, 2, 2.5);
  Distance(1, 3, 3.1);
  ASSERT_TRUE(RenumberCodes());
  EXPECT_EQ(FitModel.FitVarCount, 1);
  ASSERT_TRUE(Reziduum());
  SetMarquardt(0);
  int bad = -1;
  ASSERT_TRUE(NRM(bad));
  EXPECT_EQ(bad, 0);
  const double s = FitModel.Solution(1);
  EXPECT_GT(std::abs(s), 1e-4);
  EXPECT_NEAR(FitState.FitParams[1].Value - 0.24, s, 1e-12);
  EXPECT_NEAR(FitState.FitParams[2].Value - 0.3, 0.5 * s, 1e-12);
  EXPECT_DOUBLE_EQ(FitState.FitParams[3].Value, 0);
}

TEST_F(FitModelTest, ShiftOutOfRangeIsUndone) {
  Pair();
  Param(2, 0, 1, 2000, "A2,x");
  Distance(1, 2, 2.5);
  ASSERT_TRUE(RenumberCodes());
  ASSERT_TRUE(Reziduum());
  SetMarquardt(0);
  EXPECT_EQ(Iterace(5), 0);
  EXPECT_DOUBLE_EQ(FitState.FitParams[1].Value, 0.24);
  const std::vector<std::string> msgs = PendingMessages();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].rfind("A2,x: 20.2", 0), 0u) << msgs[0];
  EXPECT_EQ(msgs[1], "Parameters out of range");
  EXPECT_FALSE(FitModel.ShiftAccepted);
  // Residuals asked for while a value lies outside: nothing computed.
  ClearMessages();
  FitState.FitParams[1].Value = 1.6;
  FitModel.FitData[1].Calc = -7;
  EXPECT_FALSE(Reziduum());
  EXPECT_EQ(FitModel.Status, "Out of range: A2,x: 1.6");
  EXPECT_DOUBLE_EQ(FitModel.FitData[1].Calc, -7);
  EXPECT_TRUE(PendingMessages().empty());
}

TEST_F(FitModelTest, WorseStepRaisesLambdaAndRepeatsFromPreviousValues) {
  Pair();
  Param(2, 0, 1, 30, "A2,x");
  Distance(1, 2, 2.5);
  ASSERT_TRUE(RenumberCodes());
  ASSERT_TRUE(Reziduum());
  ASSERT_DOUBLE_EQ(FitModel.MarquardtLambda, 10);
  EXPECT_EQ(Iterace(1), 1);
  EXPECT_DOUBLE_EQ(FitModel.MarquardtLambda, 50);
  // The repeated step starts from 0.24: 30 x 0.01 / 51 with the undamped
  // Gauss-Newton shift 0.01 of this linear distance.
  EXPECT_NEAR(FitState.FitParams[1].PrevValue, 0.24, 1e-12);
  EXPECT_NEAR(FitState.FitParams[1].Value, 0.24 + 0.3 / 51, 1e-8);
  EXPECT_EQ(ConvergenceMark(1), "X");
}

TEST_F(FitModelTest, MarquardtSettingsAndTrackBar) {
  SetMarquardt(1e-7);
  EXPECT_FALSE(FitModel.MarquardtOn);
  EXPECT_EQ(FitModel.MarquardtLambda, 0);
  EXPECT_EQ(MarquardtTrackPosition(), -60);
  SetMarquardt(60);
  EXPECT_TRUE(FitModel.MarquardtOn);
  EXPECT_EQ(FitModel.MarquardtLambda, 50);
  EXPECT_EQ(MarquardtTrackPosition(), 17);
  EXPECT_EQ(FitModel.Status, "M: 50.000000");
  SetMarquardtFromTrack(-60);
  EXPECT_FALSE(FitModel.MarquardtOn);
  SetMarquardtFromTrack(10);
  EXPECT_NEAR(FitModel.MarquardtLambda, 10, 1e-12);
  SetMarquardt(-0.5);
  EXPECT_EQ(FitModel.MarquardtLambda, 0.5);
}

TEST_F(FitModelTest, TetrahedronAsRegularPolyhedron) {
  tvzd& v = Structure("P1", 20, 20, 20);
  Atom(v, "Si1", {0.5, 0.5, 0.5}, 4);
  const double d[4] = {1.58, 1.6, 1.62, 1.64};
  const Vec3 dir[4] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
  for (int k = 0; k < 4; ++k) {
    Vec3 p{};
    for (int c = 0; c < 3; ++c) p[c] = 0.5 + dir[k][c] / std::sqrt(3.0) * d[k] / 20;
    Atom(v, "O" + std::to_string(k + 1), p, -2);
  }
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  int status = 0;
  CellWindow window{};
  CalcDistances(v, vzdgen(), 1, 1, 2.0, false, 0, true, status, false, window, 0);
  ASSERT_EQ(DistanceState.DistCount, 4);
  ASSERT_EQ(DistanceState.AngleCount, 6);
  FitModel.RegularPolyhedraRequest = true;
  ASSERT_TRUE(AddDistanceAngleData());
  ASSERT_EQ(FitModel.FitDataCount, 4 + 1 + 6);
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(FitModel.FitData[i].Obs, 1.61, 1e-12);
  EXPECT_EQ(FitModel.FitData[5].Atom1, -1);
  EXPECT_EQ(FitModel.FitData[5].Atom2, -4);
  EXPECT_EQ(FitModel.FitData[5].Weight, 3);
  for (int i = 6; i <= 11; ++i) {
    EXPECT_EQ(FitModel.FitData[i].Obs, 109.4712);
    EXPECT_EQ(FitModel.FitData[i].Weight, 0.2);
    EXPECT_GT(FitModel.FitData[i].Atom2, 0);
  }
  EXPECT_EQ(DistanceState.DistCount, 0);
  EXPECT_FALSE(FitModel.RegularPolyhedraRequest);

  // The spread item with weight pulls the targets to the mean of the
  // distances computed in the same pass.
  for (int i = 1; i <= 4; ++i) FitModel.FitData[i].Obs = 9;
  ASSERT_TRUE(Reziduum());
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(FitModel.FitData[i].Obs, 1.61, 1e-6);
  EXPECT_NEAR(FitModel.FitData[5].Calc, std::sqrt((0.03 * 0.03 + 0.01 * 0.01) / 2), 1e-6);
  FitModel.FitData[5].Weight = 0;
  for (int i = 1; i <= 4; ++i) FitModel.FitData[i].Obs = 9;
  ASSERT_TRUE(Reziduum());
  EXPECT_EQ(FitModel.FitData[1].Obs, 9);
}

TEST_F(FitModelTest, OctahedronAnglesCountSupplementsOnce) {
  Shells({2, 2, 2, 2, 2, 2});
  int status = 0;
  CellWindow window{};
  CalcDistances(vzdp[0], vzdgen(), 1, 1, 2.5, false, 0, true, status, false, window, 0);
  ASSERT_EQ(DistanceState.AngleCount, 15);
  FitModel.RegularPolyhedraRequest = true;
  ASSERT_TRUE(AddDistanceAngleData());
  ASSERT_EQ(FitModel.FitDataCount, 6 + 1 + 4);
  std::vector<double> targets;
  for (int i = 8; i <= 11; ++i) targets.push_back(FitModel.FitData[i].Obs);
  std::sort(targets.begin(), targets.end());
  EXPECT_EQ(targets, (std::vector<double>{90, 180, 180, 180}));
}

TEST_F(FitModelTest, FiveDistancesAreNoRegularPolyhedron) {
  Shells({2, 2, 2, 2, 2});
  int status = 0;
  CellWindow window{};
  CalcDistances(vzdp[0], vzdgen(), 1, 1, 2.5, false, 0, true, status, false, window, 0);
  ASSERT_EQ(DistanceState.DistCount, 5);
  FitModel.RegularPolyhedraRequest = true;
  EXPECT_FALSE(AddDistanceAngleData());
  EXPECT_EQ(FitModel.FitDataCount, 0);
  EXPECT_TRUE(HasMessage("Polyedra with n=2,3,4,6 and 8 are allowed"));
  // Without the request the same distances are taken as they are.
  CalcDistances(vzdp[0], vzdgen(), 1, 1, 2.5, false, 0, false, status, false, window, 0);
  EXPECT_TRUE(AddDistanceAngleData());
  EXPECT_EQ(FitModel.FitDataCount, 6);
  EXPECT_EQ(FitModel.FitData[1].Obs, FitModel.FitData[1].Calc);
}

TEST_F(FitModelTest, RemovedDistancesShrinkAndDropTheSpread) {
  struct Case { std::vector<int> removed; int count; int first, last; };
  const Case cases[] = {{{2}, 4, 1, 3}, {{1}, 4, 1, 3}, {{4}, 4, 1, 3}, {{1, 2}, 3, 1, 2}, {{1, 2, 3}, 1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed.size());
    FitModel.reset();
    Shells({2, 2.1, 2.2, 2.3});
    int status = 0;
    CellWindow window{};
    CalcDistances(vzdp[0], vzdgen(), 1, 1, 2.5, false, 0, false, status, false, window, 0);
    ASSERT_TRUE(AddDistanceAngleData());
    ASSERT_EQ(FitModel.FitDataCount, 5);
    for (int i : c.removed) FitModel.FitData[i].Weight = -1;
    ReduceData();
    ASSERT_EQ(FitModel.FitDataCount, c.count);
    const TFitData& last = FitModel.FitData[c.count];
    if (c.first > 0) {
      EXPECT_EQ(last.Atom1, -c.first);
      EXPECT_EQ(last.Atom2, -c.last);
    } else {
      EXPECT_GT(last.Atom1, 0);
    }
  }
}

TEST_F(FitModelTest, SharedSiteHasOneBondValenceItem) {
  tvzd& v = Structure("P1", 10, 10, 10);
  Atom(v, "Fe1", {0, 0, 0}, 2, 0.4);
  Atom(v, "Fe2", {0, 0, 0}, 3, 0.6);
  Atom(v, "O1", {0.2, 0, 0}, -2);
  v.SiteLink[2] = 1;
  v.Bvs[1] = 2.1;
  v.Bvs[2] = 2.9;
  v.Bvs[3] = -2.5;
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  AddBvsData();
  ASSERT_EQ(FitModel.FitDataCount, 2);
  EXPECT_NEAR(FitModel.FitData[1].Obs, 0.4 * 2 + 0.6 * 3, 1e-12);
  EXPECT_NEAR(FitModel.FitData[1].Calc, 0.4 * 2.1 + 0.6 * 2.9, 1e-12);
  EXPECT_EQ(FitModel.FitData[1].Atom1, 0);
  EXPECT_EQ(FitModel.FitData[2].Central, 3);
  EXPECT_EQ(FitModel.FitData[2].Obs, -2);
}

TEST_F(FitModelTest, DiscardRestoresTheStructureAndAcceptKeepsIt) {
  for (bool discard : {true, false}) {
    FitModel.reset();
    FitState.reset();
    Pair();
    vzdp[0].XyzEsd[2] = {0.01, 0.01, 0.01};
    Param(2, 0, 1, 1, "A2,x");
    FitInic();
    EXPECT_EQ(vzdp[0].XyzEsd[2][0], 0);
    EXPECT_EQ(FitModel.MarquardtLambda, 10);
    Distance(1, 2, 2.5);
    Fit(50);
    ASSERT_NEAR(vzdp[0].Xyz[2][0], 0.25, 1e-7);
    FitFinish(discard);
    EXPECT_EQ(FitModel.BackupSlot, 0);
    EXPECT_NEAR(vzdp[0].Xyz[2][0], discard ? 0.24 : 0.25, 1e-7);
    EXPECT_NEAR(vzdgen().GenFrac[PairIndex(1, 2, 1)][0], discard ? 0.24 : 0.25, 1e-7);
  }
}

}  // namespace
