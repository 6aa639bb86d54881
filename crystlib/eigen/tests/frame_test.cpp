// Complex division, safe hypotenuse, complex square root and the module
// error state with the drivers' failure texts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "eispack_test_support.h"

using namespace zorl;
using eispack_test::Limit_Guard;

// The expected values come from (a+bi)/(c+di) = ((ac+bd) + (bc-ad)i) / (c*c+d*d). For 1+2i over
// 3+4i that gives (3+8)/25 = 0.44 and (6-4)/25 = 0.08.
TEST(EispackFrame, ComplexDivision) {
  double cr = 0, ci = 0;
  CDIV(1, 2, 3, 4, cr, ci);
  EXPECT_NEAR(cr, 0.44, 1e-15);
  EXPECT_NEAR(ci, 0.08, 1e-15);
  CDIV(0.3, -7.25, 1, 0, cr, ci);  // divisor 1 gives the dividend exactly
  EXPECT_EQ(cr, 0.3);
  EXPECT_EQ(ci, -7.25);
  CDIV(2, 4, 0, 2, cr, ci);  // a divisor with a zero part is like any other
  EXPECT_DOUBLE_EQ(cr, 2.0);
  EXPECT_DOUBLE_EQ(ci, -1.0);
  // Outputs may be the inputs themselves.
  double xr = 1, xi = 2;
  // If the real quotient were stored in xr before the imaginary one is worked out from the old xr,
  // xi would come out wrong here.
  CDIV(xr, xi, 3, 4, xr, xi);
  EXPECT_NEAR(xr, 0.44, 1e-15);
  EXPECT_NEAR(xi, 0.08, 1e-15);
  // Extreme magnitudes: no overflow where the quotient is representable.
  CDIV(1e300, 1e300, 1e300, 1e300, cr, ci);
  // The squared modulus of this divisor is 2e600, beyond the range of a double, so a division that
  // forms it directly cannot arrive at 1.
  EXPECT_DOUBLE_EQ(cr, 1.0);
  EXPECT_EQ(ci, 0.0);
  // Division by zero raises no error, and both parts come back as NaN, not as infinity.
  CDIV(1, 0, 0, 0, cr, ci);
  EXPECT_TRUE(std::isnan(cr) && std::isnan(ci));
}

TEST(EispackFrame, SafeHypotenuse) {
  // The comparison is exact, and the value lies two units in the last place above 5. A correctly
  // rounded hypotenuse of 5 would therefore fail.
  EXPECT_EQ(SAFE_HYPOT(3, 4), 5.000000000000002);
  EXPECT_EQ(SAFE_HYPOT(0, 0), 0.0);
  EXPECT_EQ(SAFE_HYPOT(-3, 4), SAFE_HYPOT(4, 3));
  // Squaring these arguments would overflow to infinity, and in the next check underflow to zero.
  // Dividing by the argument brings both results back to sqrt(2).
  EXPECT_NEAR(SAFE_HYPOT(1e300, 1e300) / 1e300, std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(SAFE_HYPOT(1e-300, 1e-300) / 1e-300, std::sqrt(2.0), 1e-15);
  // 1e-8 squared is 1e-16, less than half the gap of about 2.2e-16 between 1 and the next double,
  // so the result is exactly 1.
  EXPECT_EQ(SAFE_HYPOT(1e-8, 1), 1.0);
  for (double a : {0.5, 2.0, 17.0, 1e5, -3e-3})
    EXPECT_NEAR(SAFE_HYPOT(a, 1), std::sqrt(1 + a * a), 4e-16 * std::sqrt(1 + a * a)) << a;
  // Non-finite arguments end with a non-finite answer instead of looping.
  EXPECT_TRUE(std::isnan(SAFE_HYPOT(NAN, 1)));
  EXPECT_TRUE(std::isinf(SAFE_HYPOT(INFINITY, 1)));
}

TEST(EispackFrame, ComplexSquareRoot) {
  struct Case {
    double xr, xi, yr, yi;
  };
  // Each row expects the root with a non-negative real part, its imaginary part taking the sign of
  // xi: (3-2i) squared is 9-4-12i = 5-12i.
  for (const Case& c : std::vector<Case>{{3, 4, 2, 1}, {-4, 0, 0, 2}, {0, -2, 1, -1}, {0, 0, 0, 0},
                                         {-3, -4, 1, -2}, {5, -12, 3, -2}}) {
    // No row expects -9, so an output that is left unwritten fails, even for the root of zero.
    double yr = -9, yi = -9;
    COMPLEX_SQRT(c.xr, c.xi, yr, yi);
    EXPECT_NEAR(yr, c.yr, 1e-15) << c.xr << " " << c.xi;
    EXPECT_NEAR(yi, c.yi, 1e-15) << c.xr << " " << c.xi;
  }
  double yr = 0, yi = 0;
  COMPLEX_SQRT(-4, -0.0, yr, yi);
  EXPECT_EQ(yi, 2.0);
  EXPECT_EQ(yr, 0.0);
  // EXPECT_EQ treats 0.0 and -0.0 as equal, so the sign needs its own check. The negative zero of
  // the input ends up in the real part, while the imaginary part stays +2.
  EXPECT_TRUE(std::signbit(yr));
  // The outputs may be the inputs.
  double xr = 3, xi = 4;
  COMPLEX_SQRT(xr, xi, xr, xi);
  EXPECT_NEAR(xr, 2, 1e-15);
  EXPECT_NEAR(xi, 1, 1e-15);
}

namespace {

// A complex matrix whose QR/LR iteration needs more than one sweep.
void failing_complex(int n, std::vector<double>& ar, std::vector<double>& ai) {
  // Seeding on each call gives every driver the same matrix for a given n, whatever an earlier
  // call left in the arrays.
  std::mt19937_64 rng(7);
  ar = eispack_test::random_vector(rng, size_t(n) * n);
  ai = eispack_test::random_vector(rng, size_t(n) * n);
}

}  // namespace

TEST(EispackFrame, ErrorStateRecordsEachDriverFailure) {
  // The error state is shared by all tests in the program, so it has to be cleared before its
  // contents mean anything.
  Eispack_Error_State.reset();
  EXPECT_EQ(Eispack_Error_State.Flag, 0);
  EXPECT_EQ(Eispack_Error_State.Message, std::string(150, ' '));

  const int n = 6;
  std::vector<double> ar, ai, wr(n), wi(n), zr(n * n, 7.0), zi(n * n, 7.0), w(n);
  int32_t ierr = 0;
  Limit_Guard guard(0);  // every iterative stage fails at once

  struct Case {
    const char* text;
    size_t length;
    std::function<void()> call;
  };
  // The sixth argument of CG_QR and CG_LR counts as true when it is odd: -1 asks for vectors and
  // reaches COMLR2, while 2 does not and reaches COMLR.
  const std::vector<Case> cases{
      {" CG_QR - Fatal error!: Nonzero error return from COMQR2.", 56,
       [&] { failing_complex(n, ar, ai); CG_QR(n, ar.data(), ai.data(), wr.data(), wi.data(), 1, zr.data(), zi.data(), ierr); }},
      {" CG_QR - Fatal error!: Nonzero error return from COMQR.", 55,
       [&] { failing_complex(n, ar, ai); CG_QR(n, ar.data(), ai.data(), wr.data(), wi.data(), 0, zr.data(), zi.data(), ierr); }},
      {" CG_LR - Fatal error!: Nonzero error return from COMLR2.", 56,
       [&] { failing_complex(n, ar, ai); CG_LR(n, ar.data(), ai.data(), wr.data(), wi.data(), -1, zr.data(), zi.data(), ierr); }},
      {" CG_LR - Fatal error!: Nonzero error return from COMLR.", 55,
       [&] { failing_complex(n, ar, ai); CG_LR(n, ar.data(), ai.data(), wr.data(), wi.data(), 2, zr.data(), zi.data(), ierr); }},
      {" CH - Fatal error!: Nonzero error return from TLQRAT", 52,
       [&] { failing_complex(n, ar, ai); CH(n, ar.data(), ai.data(), w.data(), 0, zr.data(), zi.data(), ierr); }},
      {" CH - Fatal error!: Nonzero error return from TLQ2", 50,
       [&] { failing_complex(n, ar, ai); CH(n, ar.data(), ai.data(), w.data(), 1, zr.data(), zi.data(), ierr); }},
      {" CH3 - Fatal error!: Nonzero error return from TQLRAT.", 54,
       [&] { failing_complex(n, ar, ai); CH3(n, ar.data(), w.data(), 0, zr.data(), zi.data(), ierr); }},
      {" CH3 - Fatal error!: Nonzero error return from TQL2.", 52,
       [&] { failing_complex(n, ar, ai); CH3(n, ar.data(), w.data(), 1, zr.data(), zi.data(), ierr); }},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(std::string(c.text).size(), c.length);
    ierr = 0;
    c.call();
    EXPECT_GT(ierr, 0) << c.text;
    // The state is not reset between cases, so after the first one only the message check below
    // shows that this call recorded its own failure.
    EXPECT_EQ(Eispack_Error_State.Flag, -1) << c.text;
    EXPECT_EQ(Eispack_Error_State.Message, eispack_test::rt_padded(c.text));
  }
}

TEST(EispackFrame, SuccessLeavesAnEarlierFailureRecorded) {
  Eispack_Error_State.reset();
  const int n = 5;
  std::vector<double> ar, ai, wr(n), wi(n), zr(n * n), zi(n * n);
  int32_t ierr = 0;
  {
    // The limit holds only inside this block. CG_LR below must run after the guard is gone, or it
    // would fail as well.
    Limit_Guard guard(0);
    failing_complex(n, ar, ai);
    CG_QR(n, ar.data(), ai.data(), wr.data(), wi.data(), 0, zr.data(), zi.data(), ierr);
    ASSERT_NE(ierr, 0);
  }
  failing_complex(n, ar, ai);
  CG_LR(n, ar.data(), ai.data(), wr.data(), wi.data(), 1, zr.data(), zi.data(), ierr);
  EXPECT_EQ(ierr, 0);
  // A successful driver does not clear the state, so Flag alone cannot tell whether the latest
  // call worked; ierr can.
  EXPECT_EQ(Eispack_Error_State.Flag, -1);
  EXPECT_EQ(Eispack_Error_State.Message,
            eispack_test::rt_padded(" CG_QR - Fatal error!: Nonzero error return from COMQR."));
}

TEST(EispackFrame, ComputationalRoutinesLeaveTheStateAlone) {
  Eispack_Error_State.reset();
  Limit_Guard guard(0);
  std::vector<double> d{1, 2, 3}, e{0, 1, 1};
  int32_t ierr = 0;
  TQLRAT(3, d.data(), e.data(), ierr);
  // TQLRAT reports that it stopped at the first eigenvalue through ierr alone. In the tests above
  // it is the drivers that turn such a code into a message.
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(Eispack_Error_State.Flag, 0);
  EXPECT_EQ(Eispack_Error_State.Message, std::string(150, ' '));
}
