// The structure fit: convergence to known coordinates, the numerics' rules
// (codes, shared shifts, ranges, damping) and the building of data items.
#include <gtest/gtest.h>

#include <filesystem>

#include <cmath>

#include <map>
#include <tuple>

#include "suite/common/pascal_format.h"
#include "suite/selvane/fit_files.h"
#include "suite/selvane/fit_model.h"
#include "suite/selvane/tests/listing_test_support.h"

using namespace morvelan;
using namespace morvelan::selvane;
using morvelan::test::HasMessage;

namespace {

// Every test works on program-wide state: FitModel holds data items, matrix and damping, FitState
// the parameters, vzdp and vzdgen the structure and its generated neighbours. The helpers fill
// that state and the tests read it back directly. Atoms, data items and parameters count from 1,
// coordinates within a position from 0.
class FitModelTest : public selvane::test::ListingTest {
protected:
  void SetUp() override {
    ListingTest::SetUp();
    FitModel.reset();
  }
  void TearDown() override {
    // Ends a fit that a test left open, keeping the structure as it stands. It comes before the
    // reset because the backup slot it releases is recorded in FitModel.
    FitFinish(false);
    FitModel.reset();
    ListingTest::TearDown();
  }
  // A save into a folder that is gone, and onto a name a folder has: false,
  // the file named, nothing left beside it.
  void ExpectNamedFailures(bool (*save)(const std::string&), const std::string& name) {
    // A folder that bears the file's own name makes the second target impossible to replace by a
    // file, whatever rights the test runs with.
    std::filesystem::create_directories(root / "taken" / name);
    for (const std::filesystem::path& target : {root / "gone" / name, root / "taken" / name}) {
      // Both stores are emptied for each target, otherwise the text of the first failure could
      // satisfy the search made for the second.
      MessageCollector.text.clear();
      ClearMessages();
      EXPECT_FALSE(save(target.string())) << target;
      EXPECT_NE(MessageCollector.text.find("Cannot write " + target.string()), std::string::npos)
          << MessageCollector.text;
      EXPECT_FALSE(std::filesystem::exists(root / "gone"));
      EXPECT_TRUE(std::filesystem::is_directory(root / "taken" / name));
      // The count is 1 for the folder itself. A partly written or temporary file left next to it
      // would make it 2.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root / "taken"), {}), 1) << "nothing beside it";
    }
    std::filesystem::remove_all(root / "taken");
    ClearMessages();
  }
  // Appends a distance item and returns its number. The count is raised before it is used as
  // index, so the first item lands in slot 1 and the count is the number of the last item.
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
    // With a 10 A edge, 0.01 in x is 0.1 A, so a target of 2.5 A for this pair means x = 0.25. The
    // distance is linear in x, which lets the tests predict single steps exactly.
    tvzd& v = Structure("P1", 10, 10, 10);
    Atom(v, "A1", {0, 0, 0});
    Atom(v, "A2", {0.24, 0, 0});
    EXPECT_TRUE(GenerateNeighbours(v, vzdgen()));
    return v;
  }
  // Atom M1 displaced from `known`, its x, y, z free, with its distances to
  // four fixed atoms at `known` as targets.
  tvzd& Trilateration() {
    // The angle of 100 degrees makes x and z oblique, so a derivative that ignored the cell's
    // metric would not lead back to the known point.
    tvzd& v = Structure("P1", 10, 11, 12, 90, 100, 90);
    Atom(v, "O1", {0.1, 0.1, 0.1});
    Atom(v, "O2", {0.4, 0.1, 0.15});
    Atom(v, "O3", {0.15, 0.35, 0.1});
    Atom(v, "O4", {0.1, 0.12, 0.32});
    Atom(v, "M1", known);
    EXPECT_TRUE(GenerateNeighbours(v, vzdgen()));
    std::vector<double> targets;
    // The targets are measured while M1 still stands at the known point. Taken after the move
    // below, they would already be met and the fit would have nothing to do.
    for (int a = 1; a <= 4; ++a) targets.push_back(AtomPairDistance(v, vzdgen(), 5, 1, a, 1, {0, 0, 0}));
    // Displaces M1 by 0.03, -0.03 and 0.03. This precedes AddFitParam so that the parameters start
    // from the displaced position.
    v.Xyz[5] = {0.3, 0.19, 0.23};
    // Coordinates 0 to 2 get the codes 1 to 3, all different, so each moves independently.
    for (int c = 0; c < 3; ++c) AddFitParam(5, c, c + 1, 1, "M1");
    for (int a = 1; a <= 4; ++a) Distance(5, a, targets[a - 1]);
    return v;
  }
  const Vec3 known{0.27, 0.22, 0.2};
  // Runs the start residuals and then up to n iterations.
  static int Fit(int n) {
    // The order matters: renumbering settles the number of variables, the residuals give the R
    // factor that the first step is compared with, and only then can the iterations run. Damping
    // is not set here, so the value left by the reset or by the test applies.
    EXPECT_TRUE(RenumberCodes());
    EXPECT_TRUE(Reziduum());
    return Iterace(n);
  }
};

TEST_F(FitModelTest, OneDistanceConvergesToItsTarget) {
  // Mult scales the shift applied to the value, not the place of the minimum. With 0.2 each step
  // is a fifth as long, and the same coordinate must still be reached.
  for (double mult : {1.0, 0.2}) {
    SCOPED_TRACE(mult);
    // Both resets are needed on the second pass, else a second parameter and a second data item
    // would join those of the first.
    FitState.reset();
    FitModel.reset();
    Pair();
    AddFitParam(2, 0, 1, mult, "A2,x");
    Distance(1, 2, 2.5);
    Fit(200);
    EXPECT_NEAR(FitModel.FitData[1].Calc, 2.5, 1e-6);
    // The two tolerances agree: 1e-7 of the 10 A edge is 1e-6 A.
    EXPECT_NEAR(vzdp[0].Xyz[2][0], 0.25, 1e-7);
    EXPECT_LT(FitModel.RFactor, 1e-10);
    EXPECT_GT(FitModel.IterationTotal, 0);
    EXPECT_EQ(DistanceState.DistCount, 0);
  }
}

// An atom displaced from the point whose distances to four fixed atoms are
// given: the three coordinates come back to that point.
TEST_F(FitModelTest, FourDistancesFindTheDisplacedAtom) {
  tvzd& v = Trilateration();
  Fit(100);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(v.Xyz[5][c], known[c], 1e-7) << c;
  EXPECT_LT(FitModel.RFactor, 1e-10);
  // Four distances for three unknowns: three spheres generally meet in two points, and the fourth
  // distance picks one of them.
  EXPECT_EQ(FitModel.WeightedDataCount, 4);
  EXPECT_EQ(FitModel.FitVarCount, 3);
}

// One undamped step of the same problem against numpy's normal matrix and
// solution; the .hessian written, read back and solved gives that solution.
TEST_F(FitModelTest, StepAgreesWithNumpyAndTheHessianFile) {
  std::map<std::string, double> ref;
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/fit_step_reference.txt");
  // Each entry is a kind, its index or indices and a value. Only H has a second index, and j is
  // cleared for the others so that the keys read H12, g1 or x1.
  for (std::string kind, i, j; in >> kind >> i;) {
    if (kind == "H") in >> j;
    else j.clear();
    in >> ref[kind + i + j];
  }
  // Nine matrix elements, three right-hand sides and three solutions. The check also stops a
  // missing fixture here, before the lookups below would create zeros for absent keys.
  ASSERT_EQ(ref.size(), 15u);
  Trilateration();
  ASSERT_TRUE(RenumberCodes());
  ASSERT_TRUE(Reziduum());
  // The reference is the plain normal equations, so the damping of 10 that the reset leaves has to
  // be switched off before the step.
  SetMarquardt(0);
  int bad = 0;
  ASSERT_TRUE(NRM(bad));
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j)
      EXPECT_NEAR(FitModel.HessianCopy(i, j), ref["H" + std::to_string(i) + std::to_string(j)], 1e-7) << i << j;
    EXPECT_NEAR(FitModel.Solution(i), ref["x" + std::to_string(i)], 1e-9) << i;
  }
  const std::string path = (root / "x.hessian").string();
  ASSERT_TRUE(SaveHessian(path));
  const std::vector<std::string> lines = morvelan::test::ReadLines(path);
  // The order of the matrix on the first line, then one line for each of the 3 x 3 elements.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "3");
  EXPECT_EQ(lines[1], FormatText("  1   1   %18.10f", FitModel.HessianCopy(1, 1)));
  TAugMatrix a;
  ASSERT_EQ(ReadHessian(path, a), 3);
  // The file holds only the matrix, so the right-hand side comes from the reference. It goes into
  // column n + 1 of the augmented matrix, here 4.
  for (int i = 1; i <= 3; ++i) a(i, 4) = ref["g" + std::to_string(i)];
  TVector x;
  // Starts at 1 so that the 0 expected below can only have been set by the solver.
  uint8_t flag = 1;
  SolveInverse(a, x, 3, flag);
  ASSERT_EQ(flag, 0);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(x(i), ref["x" + std::to_string(i)], 1e-9) << i;
  ExpectNamedFailures(SaveHessian, "x.hessian");
}

TEST_F(FitModelTest, DataFileRoundTripAndRefusals) {
  Trilateration();
  // A negative cell shift, a fractional weight, an angle and a spread item together put all the
  // columns of the format to use.
  FitModel.FitData[2].Cell1 = {1, -1, 0};
  FitModel.FitData[3].Weight = 0.25;
  TFitData angle;
  angle.Central = 5;
  angle.Atom1 = 1;
  angle.Oper1 = 1;
  angle.Atom2 = 2;
  angle.Oper2 = 1;
  angle.Cell2 = {0, 0, -1};
  angle.Obs = 101.5;
  angle.Weight = 0.2;
  FitModel.FitData[++FitModel.FitDataCount] = angle;
  TFitData spread;
  spread.Central = 5;
  // Negative numbers are not atoms but a range of data items: -1 and -4 make this the spread of
  // items 1 to 4, written as "M1,1-4".
  spread.Atom1 = -1;
  spread.Atom2 = -4;
  spread.Weight = 3;
  FitModel.FitData[++FitModel.FitDataCount] = spread;
  const std::string path = (root / "x.selvanefit2").string();
  ExpectNamedFailures(SaveFitData, "x.selvanefit2");
  ASSERT_TRUE(SaveFitData(path));
  const std::vector<std::string> lines = morvelan::test::ReadLines(path);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "test");
  EXPECT_EQ(lines[5], "  5   5  101.5000 0.200     1   1  0  0  0     2   1  0  0 -1   O2-M1-O1");
  EXPECT_EQ(lines[6], "  6   5    0.0000 3.000    -1   0  0  0  0    -4   0  0  0  0   M1,1-4");

  // A copy by value, since loading overwrites the table the items are compared with.
  const Array1<TFitData, MaxFitData> saved = FitModel.FitData;
  FitModel.FitDataCount = 0;
  ASSERT_TRUE(LoadFitData(path));
  ASSERT_EQ(FitModel.FitDataCount, 6);
  for (int i = 1; i <= 6; ++i) {
    const TFitData &a = FitModel.FitData[i], &b = saved[i];
    EXPECT_EQ(a.Central, b.Central);
    // Targets are written with four decimals, so rounding may move them by half of the last one.
    // The weights used here fit into three decimals and must come back exactly.
    EXPECT_NEAR(a.Obs, b.Obs, 5e-5);
    EXPECT_EQ(a.Weight, b.Weight);
    EXPECT_EQ(std::make_tuple(a.Atom1, a.Oper1, a.Cell1, a.Atom2, a.Oper2, a.Cell2),
              std::make_tuple(b.Atom1, b.Oper1, b.Cell1, b.Atom2, b.Oper2, b.Cell2))
        << i;
  }
  EXPECT_EQ(FitModel.WeightedDataCount, 6);

  // A short line ends the data.
  std::string text = "t\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n\r\n" + lines[3] + "\r\n";
  WriteData("short.selvanefit2", text);
  ASSERT_TRUE(LoadFitData((root / "selvane" / "short.selvanefit2").string()));
  // The empty line stands after two items, so the third, though well formed, is not read.
  EXPECT_EQ(FitModel.FitDataCount, 2);

  // Numbers outside the structure or the table are refused, nothing changes.
  struct Bad { std::string line; std::string fault; };
  // The structure has five atoms and P1 has a single operator, which puts atoms 77 and 9999 and
  // operator 2 outside. The spread ranges fail because no item has been read before them.
  const Bad bad[] = {
      {"  1   5    2.0000 1.000  9999   1  0  0  0     0   0  0  0  0   x", "neighbour atom outside the structure"},
      {"  1  77    2.0000 1.000     1   1  0  0  0     0   0  0  0  0   x", "central atom outside the structure"},
      {"  1   5    2.0000 1.000     1   2  0  0  0     0   0  0  0  0   x", "operator outside the structure"},
      {"  1   5    0.0000 1.000    -1   0  0  0  0    -3   0  0  0  0   x", "spread range outside the items read"},
      // the most negative integers have no positive counterpart to compare
      {"  1   5    0.0000 1.000 -2147483648   0  0  0  0    -1   0  0  0  0   x", "spread range outside the items read"},
      {"  1   5    0.0000 1.000    -1   0  0  0  0 -2147483648   0  0  0  0   x", "spread range outside the items read"},
      // values no distance, angle or valence can have overflowed the fit into NaN
      {"  1   5    1e200 1.000     1   1  0  0  0     0   0  0  0  0   x", "observed value or weight beyond 1E6"},
      {"  1   5    2.0000 -1e300     1   1  0  0  0     0   0  0  0  0   x", "observed value or weight beyond 1E6"},
  };
  for (const Bad& b : bad) {
    ClearMessages();
    WriteData("bad.selvanefit2", "t\r\n" + b.line + "\r\n");
    EXPECT_FALSE(LoadFitData((root / "selvane" / "bad.selvanefit2").string()));
    // Still the two items of the short file: a refused file leaves the loaded data alone.
    EXPECT_EQ(FitModel.FitDataCount, 2);
    const std::vector<std::string> msgs = PendingMessages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].rfind("Line 2: " + b.fault + ": ", 0), 0u) << msgs[0];
  }
  // A bond-valence item may have central atom 0.
  WriteData("bvs.selvanefit2", "t\r\n  1   0    2.0000 1.000     0   0  0  0  0     0   0  0  0  0   x\r\n");
  EXPECT_TRUE(LoadFitData((root / "selvane" / "bvs.selvanefit2").string()));

  // 501 lines: 500 items and the message.
  ClearMessages();
  std::string many = "t\r\n";
  for (int i = 0; i < 501; ++i) many += lines[1] + "\r\n";
  WriteData("many.selvanefit2", many);
  const std::string manyPath = (root / "selvane" / "many.selvanefit2").string();
  // Too many lines are no refusal: the load succeeds with the first 500 items and only reports the
  // rest.
  EXPECT_TRUE(LoadFitData(manyPath));
  EXPECT_EQ(FitModel.FitDataCount, 500);
  EXPECT_TRUE(HasMessage(manyPath + ": Too many data, maximum is 500"));
}

TEST_F(FitModelTest, CodesBecomeConsecutive) {
  for (int code : {0, 2, 5, 5, 7}) FitState.FitParams[++FitState.FitParamCount].Code = code;
  ASSERT_TRUE(RenumberCodes());
  std::vector<int> got;
  for (int j = 1; j <= FitState.FitParamCount; ++j) got.push_back(FitState.FitParams[j].Code);
  // Code 0 stays fixed, the gaps close (2, 5, 7 become 1, 2, 3) and the two parameters that shared
  // 5 still share one code.
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 2, 3}));
  EXPECT_EQ(FitModel.FitVarCount, 3);
  FitState.FitParamCount = 201;
  // The codes 2, 4 to 402 are all different, giving 201 variables. The call fails on the limit but
  // has already renumbered, so the last code reads 201 instead of 402.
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
  AddFitParam(2, 0, 1, 1.0, "A2,x");
  AddFitParam(3, 1, 1, 0.5, "A3,y");
  AddFitParam(1, 2, -3, 1.0, "A1,z");  // a negative code is fixed
  Distance(1, 2, 2.5);
  Distance(1, 3, 3.1);
  ASSERT_TRUE(RenumberCodes());
  EXPECT_EQ(FitModel.FitVarCount, 1);
  ASSERT_TRUE(Reziduum());
  SetMarquardt(0);
  // Starts at -1 so that the 0 expected below shows NRM has set it.
  int bad = -1;
  ASSERT_TRUE(NRM(bad));
  EXPECT_EQ(bad, 0);
  const double s = FitModel.Solution(1);
  // Guards the comparisons that follow: with a shift of zero they would hold even if no parameter
  // had moved.
  EXPECT_GT(std::abs(s), 1e-4);
  EXPECT_NEAR(FitState.FitParams[1].Value - 0.24, s, 1e-12);
  EXPECT_NEAR(FitState.FitParams[2].Value - 0.3, 0.5 * s, 1e-12);
  EXPECT_DOUBLE_EQ(FitState.FitParams[3].Value, 0);
}

TEST_F(FitModelTest, ShiftOutOfRangeIsUndone) {
  Pair();
  // The undamped shift is 0.01, and 2000 times that carries x from 0.24 to 20.24, far out of
  // range.
  AddFitParam(2, 0, 1, 2000, "A2,x");
  Distance(1, 2, 2.5);
  ASSERT_TRUE(RenumberCodes());
  ASSERT_TRUE(Reziduum());
  SetMarquardt(0);
  // The result counts completed iterations, so the undone one is not included.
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
  // No distance can be -7, so the value shows whether the residuals were computed after all.
  FitModel.FitData[1].Calc = -7;
  EXPECT_FALSE(Reziduum());
  EXPECT_EQ(FitModel.Status, "Out of range: A2,x: 1.6");
  EXPECT_DOUBLE_EQ(FitModel.FitData[1].Calc, -7);
  // Reziduum reports the range fault in Status alone, while the iteration above also put up
  // messages.
  EXPECT_TRUE(PendingMessages().empty());
}

TEST_F(FitModelTest, WorseStepRaisesLambdaAndRepeatsFromPreviousValues) {
  Pair();
  // With lambda 10 the first step is 30 x 0.01 / 11 = 0.0273, to x = 0.2673. The distance of 2.673
  // A is then 0.173 off its target instead of 0.1, so the step is worse and must be repeated.
  AddFitParam(2, 0, 1, 30, "A2,x");
  Distance(1, 2, 2.5);
  ASSERT_TRUE(RenumberCodes());
  ASSERT_TRUE(Reziduum());
  ASSERT_DOUBLE_EQ(FitModel.MarquardtLambda, 10);
  // The rejected attempt and its repeat count as one iteration. Lambda goes from 10 to 50, and at
  // 50 x becomes 0.2459, which is nearer to 0.25 than the start.
  EXPECT_EQ(Iterace(1), 1);
  EXPECT_DOUBLE_EQ(FitModel.MarquardtLambda, 50);
  // The repeated step starts from 0.24: 30 x 0.01 / 51 with the undamped
  // Gauss-Newton shift 0.01 of this linear distance.
  EXPECT_NEAR(FitState.FitParams[1].PrevValue, 0.24, 1e-12);
  EXPECT_NEAR(FitState.FitParams[1].Value, 0.24 + 0.3 / 51, 1e-8);
  EXPECT_EQ(ConvergenceMark(1), "X");
}

TEST_F(FitModelTest, MarquardtSettingsAndTrackBar) {
  // A lambda this small counts as zero and turns damping off, which the track bar shows as its
  // lowest position, -60.
  SetMarquardt(1e-7);
  EXPECT_FALSE(FitModel.MarquardtOn);
  EXPECT_EQ(FitModel.MarquardtLambda, 0);
  EXPECT_EQ(MarquardtTrackPosition(), -60);
  // Values above 50 are cut to 50. The track position is 10 x log10(lambda), rounded: 16.99 gives
  // 17, and position 10 gives lambda 10 again.
  SetMarquardt(60);
  EXPECT_TRUE(FitModel.MarquardtOn);
  EXPECT_EQ(FitModel.MarquardtLambda, 50);
  EXPECT_EQ(MarquardtTrackPosition(), 17);
  EXPECT_EQ(FitModel.Status, "M: 50.000000");
  SetMarquardtFromTrack(-60);
  EXPECT_FALSE(FitModel.MarquardtOn);
  SetMarquardtFromTrack(10);
  EXPECT_NEAR(FitModel.MarquardtLambda, 10, 1e-12);
  // The sign is dropped, so -0.5 sets 0.5.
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
    // The direction is made a unit vector by dividing by the root of 3, then scaled to the bond
    // length and turned into a fraction of the 20 A edge.
    for (int c = 0; c < 3; ++c) p[c] = 0.5 + dir[k][c] / std::sqrt(3.0) * d[k] / 20;
    Atom(v, "O" + std::to_string(k + 1), p, -2);
  }
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  int status = 0;
  CellWindow window{};
  CalcDistances(v, vzdgen(), 1, 1, 2.0, false, 0, true, status, false, window, 0);
  ASSERT_EQ(DistanceState.DistCount, 4);
  // Four neighbours form 4 x 3 / 2 = 6 pairs, hence six angles.
  ASSERT_EQ(DistanceState.AngleCount, 6);
  FitModel.RegularPolyhedraRequest = true;
  ASSERT_TRUE(AddDistanceAngleData());
  // Four distances, the spread item that refers to them, and six angles, in this order. The index
  // ranges below rely on it.
  ASSERT_EQ(FitModel.FitDataCount, 4 + 1 + 6);
  // A regular polyhedron has equal bonds, so each target is the mean of 1.58, 1.60, 1.62 and 1.64.
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(FitModel.FitData[i].Obs, 1.61, 1e-12);
  EXPECT_EQ(FitModel.FitData[5].Atom1, -1);
  EXPECT_EQ(FitModel.FitData[5].Atom2, -4);
  EXPECT_EQ(FitModel.FitData[5].Weight, 3);
  for (int i = 6; i <= 11; ++i) {
    // The angle of a regular tetrahedron, arccos(-1/3).
    EXPECT_EQ(FitModel.FitData[i].Obs, 109.4712);
    EXPECT_EQ(FitModel.FitData[i].Weight, 0.2);
    EXPECT_GT(FitModel.FitData[i].Atom2, 0);
  }
  // The items are built from the distance list, which is then emptied, and the request holds for
  // one call only.
  EXPECT_EQ(DistanceState.DistCount, 0);
  EXPECT_FALSE(FitModel.RegularPolyhedraRequest);

  // The spread item with weight pulls the targets to the mean of the
  // distances computed in the same pass.
  for (int i = 1; i <= 4; ++i) FitModel.FitData[i].Obs = 9;
  ASSERT_TRUE(Reziduum());
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(FitModel.FitData[i].Obs, 1.61, 1e-6);
  // The deviations from 1.61 are -0.03, -0.01, 0.01 and 0.03. The root of their mean square is
  // about 0.0224.
  EXPECT_NEAR(FitModel.FitData[5].Calc, std::sqrt((0.03 * 0.03 + 0.01 * 0.01) / 2), 1e-6);
  // Without weight the spread item no longer touches the targets, so the 9 must survive the next
  // pass.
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
  // Six neighbours give 15 pairs: twelve at 90 degrees and three at 180.
  ASSERT_EQ(DistanceState.AngleCount, 15);
  FitModel.RegularPolyhedraRequest = true;
  ASSERT_TRUE(AddDistanceAngleData());
  // Of the fifteen angles four become items: the three straight ones and a single right angle.
  ASSERT_EQ(FitModel.FitDataCount, 6 + 1 + 4);
  std::vector<double> targets;
  // The angles follow the six distances and the spread item, so they start at 8. They are sorted
  // because their order does not matter here.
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
  // The refusal comes before anything is added, so no partial set of items is left.
  EXPECT_EQ(FitModel.FitDataCount, 0);
  EXPECT_TRUE(HasMessage("Polyedra with n=2,3,4,6 and 8 are allowed"));
  // Without the request the same distances are taken as they are.
  CalcDistances(vzdp[0], vzdgen(), 1, 1, 2.5, false, 0, false, status, false, window, 0);
  EXPECT_TRUE(AddDistanceAngleData());
  // Five distances and their spread, with no angles because none were calculated. Each target is
  // the present distance itself.
  EXPECT_EQ(FitModel.FitDataCount, 6);
  EXPECT_EQ(FitModel.FitData[1].Obs, FitModel.FitData[1].Calc);
}

TEST_F(FitModelTest, RemovedDistancesShrinkAndDropTheSpread) {
  struct Case { std::vector<int> removed; int count; int first, last; };
  // Each case starts with four distances and a spread over 1 to 4. Removing one leaves the range 1
  // to 3 wherever it stood, and removing two leaves 1 to 2. A single distance has no spread, so
  // that item goes as well, which the zeros stand for.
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
    // A weight of -1 marks an item for removal. ReduceData then closes the gaps and renumbers the
    // range.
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
  // Links Fe2 to the site of Fe1, so the two are treated as one position with mixed occupancy.
  v.SiteLink[2] = 1;
  v.Bvs[1] = 2.1;
  v.Bvs[2] = 2.9;
  v.Bvs[3] = -2.5;
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  AddBvsData();
  ASSERT_EQ(FitModel.FitDataCount, 2);
  // Charges and sums are weighted by occupancy: the target is 0.8 + 1.8 = 2.6 and the calculated
  // sum 0.84 + 1.74 = 2.58.
  EXPECT_NEAR(FitModel.FitData[1].Obs, 0.4 * 2 + 0.6 * 3, 1e-12);
  EXPECT_NEAR(FitModel.FitData[1].Calc, 0.4 * 2.1 + 0.6 * 2.9, 1e-12);
  EXPECT_EQ(FitModel.FitData[1].Atom1, 0);
  // The second item already belongs to atom 3, as Fe2 gets none of its own.
  EXPECT_EQ(FitModel.FitData[2].Central, 3);
  EXPECT_EQ(FitModel.FitData[2].Obs, -2);
}

TEST_F(FitModelTest, DiscardRestoresTheStructureAndAcceptKeepsIt) {
  for (bool discard : {true, false}) {
    FitModel.reset();
    FitState.reset();
    Pair();
    // Deviations other than zero, so that their clearing by FitInic can be seen.
    vzdp[0].XyzEsd[2] = {0.01, 0.01, 0.01};
    AddFitParam(2, 0, 1, 1, "A2,x");
    // Must run before the fit moves anything, since a discard goes back to the structure as it is
    // here.
    FitInic();
    EXPECT_EQ(vzdp[0].XyzEsd[2][0], 0);
    EXPECT_EQ(FitModel.MarquardtLambda, 10);
    Distance(1, 2, 2.5);
    Fit(50);
    ASSERT_NEAR(vzdp[0].Xyz[2][0], 0.25, 1e-7);
    FitFinish(discard);
    EXPECT_EQ(FitModel.BackupSlot, 0);
    EXPECT_NEAR(vzdp[0].Xyz[2][0], discard ? 0.24 : 0.25, 1e-7);
    // The generated neighbour positions have to follow the structure in both cases, or later
    // distances would be calculated from stale coordinates.
    EXPECT_NEAR(vzdgen().GenFrac[PairIndex(1, 2, 1)][0], discard ? 0.24 : 0.25, 1e-7);
  }
}

}  // namespace
