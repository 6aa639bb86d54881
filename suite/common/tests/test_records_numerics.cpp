// Diffractogram records, element and anode tables, X-ray helpers and the
// linear-system numerics.
#include <gtest/gtest.h>

#include <cmath>

#include "suite/common/ini_file.h"
#include "suite/common/konstant.h"
#include "suite/common/q_numeri.h"
#include "suite/common/xrd_file_types.h"

using namespace morvelan;

// Checks the lookups, X-ray formulas and matrix routines by calling them on small cases whose
// results can be worked out by hand. Much of the state is global: the anode table, WorkXrd,
// RangesTable, PartialPivoting and the matrices below outlive a single test. The tests therefore
// clear or refill what they use, and put back the settings they change. Arrays, matrices and table
// entries count from 1, so index 0 is left unused.
TEST(Elements, SymbolLookup) {
  struct Row { const char* text; int z; };
  // Case and a trailing blank do not matter, and a charge as in "fe2+" still gives 26. Not every
  // digit is dropped, though: "C1" gives 0, the answer for text that names no element.
  const Row rows[] = {{"Fe", 26}, {"FE", 26}, {"fe2+", 26}, {"D", 1}, {"Lw", 103}, {"Xx", 0}, {"1H", 0},
                      {"C1", 0},  {"ca", 20}, {"C", 6},     {"No", 102}, {"", 0},   {"U ", 92}};
  for (const auto& r : rows) EXPECT_EQ(ElementNo(r.text), r.z) << r.text;
}

// Settings replace the wavelengths of the table for the run; the lookups in
// both directions follow, and a reset gives back the built-in table.
TEST(Anodes, ReplacedWavelengthsServeBothLookups) {
  struct Case {
    const char* anode;
    double a1, a2, b;
    bool known;
  };
  // W is the refused row: setting it and looking it up both return false, so the loop has no
  // values to compare for it.
  const Case cases[] = {{"Cu", 1.54, 1.5444, 1.3922, true}, {"mo", 0.7093, 0.7136, 0.6323, true},
                        {"ag", 0.5594, 0.5638, 0.4971, true}, {"W", 1.4762, 0, 0, false}};
  SetDefaultAnodeRatio(0.52);
  for (const auto& c : cases) {
    EXPECT_EQ(SetAnodeWaves(c.anode, c.a1, c.a2, c.b), c.known) << c.anode;
    double a1, a2, b, r;
    EXPECT_EQ(AnodeWaves(c.anode, a1, a2, b, r), c.known) << c.anode;
    if (!c.known) continue;
    EXPECT_EQ(a1, c.a1);
    EXPECT_EQ(a2, c.a2);
    EXPECT_EQ(b, c.b);
    EXPECT_EQ(r, 0.52);
    std::string anode;
    double ratio = 0;
    WaveToAnode(anode, ratio, c.a1, c.a2);
    // SameText ignores case, since the lookup may return another spelling than the "mo" or "ag"
    // passed in.
    EXPECT_TRUE(SameText(anode, c.anode)) << anode;
    EXPECT_EQ(ratio, 0.52);
  }
  // The old Cu K-alpha1 (1.54051) is now more than 0.001 from every row.
  std::string anode = "x";
  double ratio = 0;
  // 1.5420 lies 0.0020 from the replaced Cu value 1.54, beyond the 0.001 tolerance, so the "x" is
  // replaced by an empty name.
  WaveToAnode(anode, ratio, 1.5420, 0);
  EXPECT_EQ(anode, "");
  SetWLalphaWave(1.48);
  EXPECT_EQ(AnodeWavelengths.WLalpha, 1.48);
  // The table is global. Without this reset the next test would meet 1.54 and the ratio 0.52
  // instead of 1.54051 and 0.5.
  ResetAnodeWaves();
  double a1, a2, b, r;
  EXPECT_TRUE(AnodeWaves("Cu", a1, a2, b, r));
  EXPECT_EQ(a1, 1.54051);
  EXPECT_EQ(r, 0.5);
  EXPECT_EQ(AnodeWavelengths.WLalpha, 1.4762);
  EXPECT_EQ(AnodeTable[3].Alpha1, 1.54051);
}

TEST(Anodes, WavelengthsAndReverseLookup) {
  double a1, a2, b, r;
  EXPECT_TRUE(AnodeWaves("cu", a1, a2, b, r));
  EXPECT_EQ(a1, 1.54051);
  EXPECT_EQ(a2, 1.54433);
  EXPECT_EQ(b, 1.39222);
  EXPECT_EQ(r, 0.5);
  EXPECT_TRUE(AnodeWaves("MO", a1, a2, b, r));
  EXPECT_EQ(a1, 0.70926);
  EXPECT_FALSE(AnodeWaves("W", a1, a2, b, r));
  // The four outputs still hold the Mo values from the call before, so a zero sum shows that a
  // failed lookup clears them.
  EXPECT_EQ(a1 + a2 + b + r, 0);
  std::string anode;
  double ratio = 0;
  // 1.5406 is only 0.00009 from the table's 1.54051, so it counts as Cu. The ratio is filled in
  // here because a second wavelength is given; with 0 for it, as in the Co case below, the ratio
  // stays 0.
  WaveToAnode(anode, ratio, 1.5406, 1.5444);
  EXPECT_EQ(anode, "Cu");
  EXPECT_EQ(ratio, 0.5);
  ratio = 0;
  WaveToAnode(anode, ratio, 1.52, 0);
  EXPECT_EQ(anode, "");
  WaveToAnode(anode, ratio, 1.7881, 0);
  EXPECT_EQ(anode, "Co");
  EXPECT_EQ(ratio, 0);
}

TEST(XrayHelpers, BraggAndLp) {
  // The sine of 0 would be a divisor of zero; the function returns 0 instead.
  EXPECT_EQ(TwoThetaToD(1.54051, 0), 0);
  // Angles past 180 count as 180: the sine of 90 degrees is 1, which leaves half the wavelength,
  // 0.770255.
  EXPECT_DOUBLE_EQ(TwoThetaToD(1.54051, 200), 0.770255);
  EXPECT_NEAR(TwoThetaToD(1.54051, 28.442), 3.135417, 1e-6);
  // A spacing of 0.5 would need a sine of 1.54051 / (2 * 0.5) = 1.54, so the angle is held at 180.
  EXPECT_EQ(DToTwoTheta(1.54051, 0.5), 180);
  EXPECT_EQ(DToTwoTheta(1.54051, 0), 0);
  EXPECT_NEAR(DToTwoTheta(1.54051, TwoThetaToD(1.54051, 47.3)), 47.3, 1e-12);
  // At 180 degrees cos(theta) in the denominator is 0, and the factor is given as 0.
  EXPECT_EQ(LpFactor(0, 180), 0);
  EXPECT_EQ(LpFactor(2, 40), 1);
  EXPECT_EQ(LpFactor(7, 40), 0);
  double th = 20 * M_PI / 180;
  EXPECT_NEAR(LpFactor(0, 40), (1 + std::pow(std::cos(2 * th), 2)) / (2 * std::pow(std::sin(th), 2) * std::cos(th)),
              1e-12);
}

TEST(XrayHelpers, ZeroAndDisplacement) {
  ClearXdat();
  WorkXrd.H.N = 3;
  for (int i = 1; i <= 3; ++i) WorkXrd.X[i] = 10.123456789 * i;
  ZeroDispShift(3, 0.1, 0);
  EXPECT_EQ(WorkXrd.X[2], 10.123456789 * 2 + 0.1);  // added exactly, not rounded
  // shifting with a displacement and taking the header's own correction
  // out again restores the values
  for (int i = 1; i <= 3; ++i) WorkXrd.X[i] = 20.0 * i;
  ZeroDispShift(3, 0.05, 0.1);
  // each shifted value e solves e = (x + zero) + displacement cos(e/2), to the 1e-8 it is rounded to
  for (int i = 1; i <= 3; ++i) {
    const double e = WorkXrd.X[i];
    // Rounding to 1e-8 moves a value by at most 5e-9, so 6e-9 leaves a little room for
    // floating-point error.
    EXPECT_NEAR(e - 0.1 * std::cos(e / 2 * M_PI / 180), 20.0 * i + 0.05, 6e-9) << i;
    EXPECT_NEAR(e * 1e8, std::round(e * 1e8), 1e-3) << i;
  }
  // This takes the cosine at the unshifted half angle, 10.025 instead of about 10.074 degrees. The
  // difference is about 1.5e-5 degrees, hence the wider tolerance.
  EXPECT_NEAR(WorkXrd.X[1], 20.05 + 0.1 * std::cos(10.025 * M_PI / 180), 2e-5);
  // ZeroDispUnshift takes its corrections from the header, so they must match the shift made
  // above. The nonzero step is there to show that it gets cleared.
  WorkXrd.H.Zero = 0.05;
  WorkXrd.H.Displacement = 0.1;
  WorkXrd.H.Step = 20;
  ZeroDispUnshift();
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(WorkXrd.X[i], 20.0 * i, 1e-8);
  EXPECT_EQ(WorkXrd.H.Step, 0);
  EXPECT_EQ(WorkXrd.H.First2Theta, WorkXrd.X[1]);
  EXPECT_EQ(WorkXrd.H.Zero, 0.05);  // the header's fields stay
  ClearXdat();
  EXPECT_EQ(WorkXrd.H.StepMode, 1);
  EXPECT_EQ(WorkXrd.H.SavedLineStyle, -1);
}

TEST(RangesTable, AddRangeRules) {
  ClearXdat();
  WorkXrd.H.StepTime = 2;
  WorkXrd.H.KV = 40;
  AddRange(3);
  AddRange(1);  // empties the table first
  EXPECT_EQ(RangesTable.Count, 1);
  EXPECT_EQ(RangesTable.R[1].KV, 40);
  // The table holds 100 entries, so k = 101 has no place of its own and lands in entry 100.
  for (int k = 2; k <= 101; ++k) {
    WorkXrd.H.First2Theta = k;
    AddRange(k);
  }
  EXPECT_EQ(RangesTable.Count, 100);
  EXPECT_EQ(RangesTable.R[100].First2Theta, 101);  // the last entry overwritten
  // The counter is global and may have been advanced already, so only the increase by one is
  // checked.
  int32_t g = GroupCounter;
  EXPECT_EQ(NewGroup(), g + 1);
  EXPECT_EQ(TypeExtension(8), ".xrdml");
  EXPECT_EQ(TypeExtension(-1), ".xrd");
  EXPECT_EQ(TypeExtension(23), "");
  EXPECT_EQ(RefSaveExtension(1), "uxp");
  EXPECT_EQ(RefSaveExtension(5), "dif");
}

namespace {
// Shared work space: SolveInverse and InvertMatrix write their results into the matrix passed in,
// so refill it before each use.
TAugMatrix aug;
TSqMatrix sq, sq2;
TVector x;
}  // namespace

TEST(Numerics, GaussWithAndWithoutPivoting) {
  // 0x + 2y = 4, 3x + y = 5  ->  x = 1, y = 2
  auto fill = [] {
    aug = TAugMatrix();
    aug(1, 1) = 0; aug(1, 2) = 2; aug(1, 3) = 4;
    aug(2, 1) = 3; aug(2, 2) = 1; aug(2, 3) = 5;
  };
  long double det = 0;
  // 9 is neither success (0) nor failure (1), so a flag the solver never wrote would be noticed.
  uint8_t flag = 9;
  fill();
  SolveGauss(aug, x, 2, det, flag);
  EXPECT_EQ(flag, 0);
  EXPECT_NEAR(x(1), 1, 1e-14);
  EXPECT_NEAR(x(2), 2, 1e-14);
  // The true determinant is 0 * 1 - 2 * 3 = -6; the product of the pivots after the exchange is 3
  // * 2 = 6.
  EXPECT_NEAR(static_cast<double>(det), 6, 1e-12);  // row exchanges not counted
  fill();
  // Without row exchanges the first pivot is 0 and the solve fails. The switch is global, so it
  // goes back on before anything is checked.
  PartialPivoting = false;
  SolveGauss(aug, x, 2, det, flag);
  PartialPivoting = true;
  EXPECT_EQ(flag, 1);
  // a last pivot of 1e-60 gives that unknown 1.0 and still success
  aug = TAugMatrix();
  aug(1, 1) = 2; aug(1, 2) = 1; aug(1, 3) = 3;
  aug(2, 1) = 0; aug(2, 2) = 1e-60; aug(2, 3) = 7;
  // Plain division would give 7e60 for the second unknown. With 1.0 in its place the first becomes
  // (3 - 1) / 2 = 1.
  SolveGauss(aug, x, 2, det, flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(x(2), 1.0);
  EXPECT_NEAR(x(1), 1.0, 1e-14);
}

TEST(Numerics, InverseAndGaussJordan) {
  sq = TSqMatrix();
  const double m[3][3] = {{4, 7, 2}, {3, 6, 1}, {2, 5, 3}};
  // sq2 keeps the original, because InvertMatrix overwrites sq and the product check needs both.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) sq(i, j) = sq2(i, j) = m[i - 1][j - 1];
  uint8_t flag = 9;
  InvertMatrix(sq, 3, flag);
  ASSERT_EQ(flag, 0);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      double s = 0;
      for (int k = 1; k <= 3; ++k) s += sq2(i, k) * sq(k, j);
      EXPECT_NEAR(s, i == j ? 1 : 0, 1e-12);
    }
  // singular
  sq = TSqMatrix();
  // The second row is twice the first, so no inverse exists.
  sq(1, 1) = 1; sq(1, 2) = 2; sq(2, 1) = 2; sq(2, 2) = 4;
  InvertMatrix(sq, 2, flag);
  EXPECT_EQ(flag, 1);
  sq(1, 1) = 5;
  InvertMatrix(sq, 201, flag);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(sq(1, 1), 5);  // untouched
  // SolveInverse: solution and inverse
  aug = TAugMatrix();
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) aug(i, j) = m[i - 1][j - 1];
    // The right side is built from the solution (1, -2, 3); row 1 gives 4 - 14 + 6 = -4.
    aug(i, 4) = m[i - 1][0] * 1 + m[i - 1][1] * -2 + m[i - 1][2] * 3;
  }
  SolveInverse(aug, x, 3, flag);
  ASSERT_EQ(flag, 0);
  EXPECT_NEAR(x(1), 1, 1e-12);
  EXPECT_NEAR(x(2), -2, 1e-12);
  EXPECT_NEAR(x(3), 3, 1e-12);
  // The determinant is 9 and the cofactor of the first element 6 * 3 - 1 * 5 = 13.
  EXPECT_NEAR(aug(1, 1), 13.0 / 9, 1e-12);  // the inverse is left in columns 1..n
}

TEST(Numerics, Polynomials) {
  double c[] = {0, 5};
  EXPECT_EQ(PolyValue(c, 1, 123.0), 5);
  double c3[] = {0, 1, 2, 3};
  EXPECT_EQ(PolyValue(c3, 3, 2.0), 1 + 4 + 12);
  double xs[] = {0, 0, 1}, ys[] = {0, 1, 3}, ws[] = {0, 1, 1};
  aug = TAugMatrix();
  // Two terms, 1 and x, through the points (0, 1) and (1, 3): the sums are 2 weights, x = 1, y =
  // 4, x squared = 1 and xy = 3.
  PolyNormalEq(aug, 2, xs, ys, ws, 1, 2);
  EXPECT_EQ(aug(1, 1), 2);
  EXPECT_EQ(aug(1, 2), 1);
  EXPECT_EQ(aug(1, 3), 4);
  EXPECT_EQ(aug(2, 1), 1);
  EXPECT_EQ(aug(2, 2), 1);
  EXPECT_EQ(aug(2, 3), 3);
  PolyNormalEq(aug, 2, xs, ys, ws, 2, 1);  // empty range: zero sums
  EXPECT_EQ(aug(1, 1), 0);
  // a quadratic fitted exactly
  double X[6], Y[6], W[6];
  for (int i = 1; i <= 5; ++i) {
    X[i] = i;
    Y[i] = 2 - 3 * i + 0.5 * i * i;
    W[i] = 1;
  }
  aug = TAugMatrix();
  PolyNormalEq(aug, 3, X, Y, W, 1, 5);
  long double det;
  uint8_t flag;
  SolveGauss(aug, x, 3, det, flag);
  // Coefficients come back lowest power first, so x(1) is the constant.
  EXPECT_NEAR(x(1), 2, 1e-9);
  EXPECT_NEAR(x(2), -3, 1e-9);
  EXPECT_NEAR(x(3), 0.5, 1e-9);
}
