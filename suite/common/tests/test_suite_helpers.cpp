// Interval timers on the suite clock, the determinant and linear-system
// helpers against numpy, the short text helpers and the grid row insert.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "suite/common/grid_cells.h"
#include "suite/common/messages.h"
#include "suite/common/q_numeri.h"
#include "suite/common/suite_clock.h"
#include "suite/common/suite_timers.h"
#include "suite/common/unit_pom.h"

using namespace morvelan;

// ------------------------------------------------------------------ timers

TEST(Timers, FireInVirtualTimeOnlyWhereMessagesAreProcessed) {
  // The timers below run on this clock, which moves when the test waits or calls Advance, so the
  // expected counts do not depend on the speed of the machine.
  VirtualClock vc;
  ClockScope scope(vc);
  int fired = 0;
  TTimer timer(100, [&] { ++fired; }, true);
  // 1050 ms hold ten full periods of 100 ms. The spare 50 ms keep the last expected firing, at
  // 1000 ms, clear of the end of the wait.
  WaitMsProcess(1050);
  EXPECT_EQ(fired, 10);

  fired = 0;
  timer.SetEnabled(false);
  timer.SetEnabled(true);
  // Ten periods pass in this busy wait, yet the next ProcessMessages fires once. Missed periods
  // are not made up, and the next firing needs a further 100 ms.
  WaitMs(1000);
  for (int i = 0; i < 2000; ++i) (void)TimeSec();
  EXPECT_EQ(fired, 0) << "busy waits and clock reads fire nothing";
  ProcessMessages();
  EXPECT_EQ(fired, 1) << "an overdue timer fires once";
  ProcessMessages();
  EXPECT_EQ(fired, 1);
  vc.Advance(100);
  // The timer is due again after the Advance above, so a count still at 1 shows that the zero wait
  // did not process messages.
  WaitSec(0.0);  // waits of zero length process nothing
  EXPECT_EQ(fired, 1);
  ProcessMessages();
  EXPECT_EQ(fired, 2);

  // Disabled, without interval or without callback: nothing fires or breaks.
  timer.SetEnabled(false);
  vc.Advance(1000);
  ProcessMessages();
  // An interval of 0 must mean that the timer does not fire, even though it is created enabled.
  TTimer idle(0, [&] { ++fired; }, true);
  TTimer silent(10, nullptr, true);
  vc.Advance(1000);
  ProcessMessages();
  EXPECT_EQ(fired, 2);
}

TEST(Timers, CallbacksMayStopWaitOrDestroyTimers) {
  VirtualClock vc;
  ClockScope scope(vc);
  // Stopped inside its own callback: fires no more.
  int stopped = 0;
  // Created without a callback and given one afterwards, because the lambda has to name the timer
  // it stops.
  TTimer once(50, nullptr, true);
  once.OnTimer = [&] {
    ++stopped;
    once.SetEnabled(false);
  };
  // A callback that waits with message processing is not re-entered, while
  // the other timers keep firing inside its wait.
  int depth = 0, maxDepth = 0, slowFired = 0, fastFired = 0;
  TTimer slow(100, nullptr, true);
  slow.OnTimer = [&] {
    ++slowFired;
    // The depth is raised before it is compared, so a nested entry would leave maxDepth at 2.
    maxDepth = std::max(maxDepth, ++depth);
    // The wait spans three of this timer's own 100 ms periods, so it falls due again while its
    // callback is still running.
    WaitMsProcess(300);
    --depth;
  };
  TTimer fast(20, [&] { ++fastFired; }, true);
  WaitMsProcess(1000);
  EXPECT_EQ(stopped, 1);
  EXPECT_EQ(maxDepth, 1);
  // The callback starts at about 100 ms and waits until 400 ms. Even a full new period after that
  // starts the second call by 500 ms, well inside the 1000 ms.
  EXPECT_GE(slowFired, 2);
  // 1000 ms hold 50 periods of 20 ms. The bound of 40 leaves room for firings shifted by the
  // nested waits.
  EXPECT_GE(fastFired, 40);

  // A timer destroyed inside its own callback, and one destroyed by another.
  auto self = std::make_unique<TTimer>(10, nullptr, true);
  // Both timers have the same interval and fall due together, so victim is destroyed when its own
  // firing is already pending.
  auto victim = std::make_unique<TTimer>(10, nullptr, true);
  int selfFired = 0, victimFired = 0;
  self->OnTimer = [&] {
    ++selfFired;
    victim.reset();
    // This must stay the last statement: it destroys the timer whose callback is running, and
    // nothing captured is used after it.
    self.reset();
  };
  victim->OnTimer = [&] { ++victimFired; };
  // Switched off so that its 300 ms nested wait does not stretch the short wait below.
  slow.SetEnabled(false);
  WaitMsProcess(100);
  EXPECT_EQ(selfFired, 1);
  EXPECT_EQ(victimFired, 0);
  EXPECT_FALSE(self);
}

// ------------------------------------------------- determinant and solver

namespace {

// One block of the reference file. Each row holds n + 1 numbers, and the determinant is stored
// without its sign.
struct ReferenceSystem {
  int n = 0;
  std::vector<std::vector<double>> rows;  // n coefficients and the right-hand side
  double absDet = 0;
  std::vector<double> solution;
};

// Reads blocks of the form "system" n, n rows of n + 1 numbers, "absdet" value, "solution" n
// numbers. The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
// A file that cannot be opened gives an empty list, which the caller's size check catches.
std::vector<ReferenceSystem> ReadReferenceSystems() {
  std::ifstream f(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/linear_systems_reference.txt");
  std::vector<ReferenceSystem> out;
  std::string word;
  while (f >> word) {
    ReferenceSystem s;
    EXPECT_EQ(word, "system");
    f >> s.n;
    s.rows.assign(static_cast<size_t>(s.n), std::vector<double>(static_cast<size_t>(s.n + 1)));
    for (auto& r : s.rows)
      for (double& v : r) f >> v;
    f >> word >> s.absDet;
    EXPECT_EQ(word, "absdet");
    f >> word;
    EXPECT_EQ(word, "solution");
    s.solution.resize(static_cast<size_t>(s.n));
    for (double& v : s.solution) f >> v;
    out.push_back(s);
  }
  return out;
}

// Moves the zero-based rows into the one-based matrix, so rows[0][n], the first right-hand side,
// lands in aug(1, n + 1). Starting from a new matrix leaves no cells of a larger earlier system
// behind.
void Load(TAugMatrix& aug, const ReferenceSystem& s) {
  aug = TAugMatrix();
  for (int i = 1; i <= s.n; ++i)
    for (int j = 1; j <= s.n + 1; ++j) aug(i, j) = s.rows[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)];
}

// Shared by the tests below, so each test has to set the cells it relies on before a call.
TAugMatrix matrix;
TVector solution;
TFlagVector flags;

}  // namespace

TEST(LinearSystems, DeterminantAndSolutionAgreeWithNumpy) {
  std::vector<ReferenceSystem> systems = ReadReferenceSystems();
  ASSERT_GE(systems.size(), 30u);
  for (const ReferenceSystem& s : systems) {
    SCOPED_TRACE("order " + std::to_string(s.n));
    // Starts at a value that is neither success nor failure, so the check for 0 proves that the
    // flag was written.
    uint8_t flag = 9;
    Load(matrix, s);
    double det = GaussDeterminant(matrix, s.n, flag);
    EXPECT_EQ(flag, 0);
    EXPECT_NEAR(std::fabs(det), s.absDet, 1e-10 * s.absDet);
    // Loaded again so that the solver gets the original coefficients, whatever the elimination
    // left in the matrix.
    Load(matrix, s);
    SolveLinearSystem(matrix, solution, s.n, flags, flag);
    EXPECT_EQ(flag, 0);
    for (int i = 1; i <= s.n; ++i) {
      // The tolerance is absolute near zero and relative for large values: about 1e-9 for 0 and
      // 1e-6 for 1000.
      EXPECT_NEAR(solution(i), s.solution[static_cast<size_t>(i - 1)], 1e-9 * (1 + std::fabs(solution(i))));
      EXPECT_EQ(flags(i), 0);
    }
  }
}

TEST(LinearSystems, TinyPivotZeroPivotAndTooManyUnknowns) {
  // 2x + y = 3, 1e-60 y = 7: the solver gives y 0 with its flag where the
  // guarded Gauss solver puts 1.0.
  auto tiny = [] {
    matrix = TAugMatrix();
    matrix(1, 1) = 2; matrix(1, 2) = 1; matrix(1, 3) = 3;
    matrix(2, 1) = 0; matrix(2, 2) = 1e-60; matrix(2, 3) = 7;
  };
  uint8_t failed = 9;
  tiny();
  SolveLinearSystem(matrix, solution, 2, flags, failed);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(solution(2), 0.0);
  EXPECT_EQ(flags(2), 1);
  EXPECT_EQ(flags(1), 0);
  // With y set to 0 the first row gives x = 3 / 2. In the Gauss solver below y is 1, so x = (3 -
  // 1) / 2 = 1.
  EXPECT_DOUBLE_EQ(solution(1), 1.5);
  tiny();
  long double det = 0;
  SolveGauss(matrix, solution, 2, det, failed);
  EXPECT_EQ(solution(2), 1.0);
  EXPECT_DOUBLE_EQ(solution(1), 1.0);

  // A zero pivot, with or without pivoting, and an order above 200.
  for (bool pivoting : {true, false}) {
    SCOPED_TRACE(pivoting ? "pivoting" : "no pivoting");
    // A global switch that outlives the test, which is why it is set back to true after the loop.
    PartialPivoting = pivoting;
    matrix = TAugMatrix();
    // The first column is zero in both rows, so no row exchange finds a pivot and both settings
    // must fail.
    matrix(1, 1) = 0; matrix(1, 2) = 2; matrix(1, 3) = 4;
    matrix(2, 1) = 0; matrix(2, 2) = 1; matrix(2, 3) = 5;
    EXPECT_EQ(GaussDeterminant(matrix, 2, failed), 0.0);
    EXPECT_EQ(failed, 1);
    // Now row 2 offers a pivot of 3. Exchanged, the rows give 2y = 4 and 3x + y = 5, so y = 2 and
    // x = 1. Without the exchange the first pivot is 0 and the solver fails.
    matrix(1, 1) = 0; matrix(1, 2) = 2; matrix(1, 3) = 4;
    matrix(2, 1) = 3; matrix(2, 2) = 1; matrix(2, 3) = 5;
    // Old values that a failing call must replace with zeros.
    solution(1) = solution(2) = 5;
    SolveLinearSystem(matrix, solution, 2, flags, failed);
    EXPECT_EQ(failed, pivoting ? 0 : 1);
    EXPECT_EQ(solution(1), pivoting ? 1.0 : 0.0);
  }
  PartialPivoting = true;
  matrix = TAugMatrix();
  for (int i = 1; i <= MaxUnknowns; ++i) matrix(i, i) = 1;
  // Leftovers in the solution and the flags show that a refused order still clears both.
  solution(3) = 4;
  flags(3) = 1;
  SolveLinearSystem(matrix, solution, 201, flags, failed);
  EXPECT_EQ(failed, 1);
  for (double v : solution.v) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(flags(3), 0);
  EXPECT_EQ(GaussDeterminant(matrix, 201, failed), 0.0);
  EXPECT_EQ(failed, 1);
  // Order 200 is accepted and the unit matrix gives 1, so the limit lies exactly between 200 and
  // 201.
  EXPECT_NEAR(GaussDeterminant(matrix, 200, failed), 1.0, 1e-15);
  EXPECT_EQ(failed, 0);
}

// ------------------------------------------------------------------ texts

TEST(TextHelpers, DurationDateAndZeroPadding) {
  EXPECT_EQ(DurationTextHM(1.5), "36:00");
  // Minus half an hour: the sign has to appear although the hour part is 0.
  EXPECT_EQ(DurationTextHM(-0.5 / 24), "-0:30");
  EXPECT_EQ(DurationTextHM(0), "0:00");
  // 5 March 2024 14:07:09 is day 45356 since 30.12.1899.
  EXPECT_EQ(DateTimeText(45356.0 + (14 * 3600 + 7 * 60 + 9) / 86400.0), "5.3.2024 14:07:09");
  const struct {
    const char* text;
    int length;
    const char* expect;
  } pads[] = {{"12", 4, "0012"}, {"12345", 4, "12345"}, {"", 3, "000"}, {"7", 0, "7"}, {"7", -2, "7"}};
  for (const auto& c : pads) {
    std::string s = c.text;
    // The length is a minimum. Longer texts are not cut, and a length of zero or below changes
    // nothing.
    PadZeros(s, c.length);
    EXPECT_EQ(s, c.expect) << c.text << " " << c.length;
  }
}

// ------------------------------------------------------------------- grid

TEST(GridCells, InsertRowMovesRowsDown) {
  auto fresh = [] {
    TGridCells g;
    g.Resize(2, 4);
    g.FixedRows = 1;
    for (int r = 0; r < 4; ++r) {
      g(0, r) = "a" + std::to_string(r);
      g(1, r) = "b" + std::to_string(r);
    }
    return g;
  };
  auto column = [](const TGridCells& g, int c) {
    std::string s;
    // An empty cell shows as nothing between two commas, so a cleared row 2 reads "a1,,a2".
    for (int r = 0; r < g.RowCount; ++r) s += (r ? "," : "") + g.At(c, r);
    return s;
  };
  TGridCells g = fresh();
  GridInsertRow(g, 2, true);
  EXPECT_EQ(g.RowCount, 5);
  EXPECT_EQ(column(g, 0), "a0,a1,,a2,a3");
  EXPECT_EQ(column(g, 1), "b0,b1,,b2,b3");
  g = fresh();
  // Without clearing, the new row keeps the text of the row that was moved down, so a2 appears
  // twice.
  GridInsertRow(g, 2, false);
  EXPECT_EQ(column(g, 0), "a0,a1,a2,a2,a3");
  EXPECT_EQ(column(g, 1), "b0,b1,b2,b2,b3");
  g = fresh();
  GridInsertRow(g, 4, false);  // at the row count: appends an empty row
  EXPECT_EQ(column(g, 0), "a0,a1,a2,a3,");
  // Row 0 lies below FixedRows, and 5 is one past the append position of a grid with four rows.
  for (int row : {0, 5, -1}) {  // a fixed row and rows outside: nothing
    g = fresh();
    GridInsertRow(g, row, true);
    EXPECT_EQ(column(g, 0), "a0,a1,a2,a3") << row;
  }
}
