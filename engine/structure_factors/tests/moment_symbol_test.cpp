// Moment symbols of magnetic operators: proper and improper rotations with and
// without time reversal.
#include "engine/structure_factors/moment_symbol.h"

#include <gtest/gtest.h>

#include "runtime/text.h"

namespace brovenix::testing {
namespace {

// Entries are given row by row, so row i holds the coefficients of the i-th component in the
// symbol.
zorl::IntMat3 Rows(int a, int b, int c, int d, int e, int f, int g, int h, int i) {
  zorl::IntMat3 m{};
  m(1, 1) = a, m(1, 2) = b, m(1, 3) = c, m(2, 1) = d, m(2, 2) = e, m(2, 3) = f, m(3, 1) = g, m(3, 2) = h, m(3, 3) = i;
  return m;
}

TEST(Moment_Symbol, ProperAndImproperOperators) {
  struct Case {
    const char* what;
    zorl::IntMat3 r;
    int32_t t;
    const char* symbol;
  };
  // Each expected symbol is r applied to (u,v,w), times det(r), times t: for the mirror, det -1
  // and t = 1 turn (u,v,-w) into -u,-v,w. Only the four-fold matrix is not symmetric, so it alone
  // would expose swapped rows and columns, as v,-u,w.
  const Case cases[] = {
      {"identity", Rows(1, 0, 0, 0, 1, 0, 0, 0, 1), 1, "u,v,w"},
      {"identity with time reversal", Rows(1, 0, 0, 0, 1, 0, 0, 0, 1), -1, "-u,-v,-w"},
      {"inversion", Rows(-1, 0, 0, 0, -1, 0, 0, 0, -1), 1, "u,v,w"},
      {"inversion with time reversal", Rows(-1, 0, 0, 0, -1, 0, 0, 0, -1), -1, "-u,-v,-w"},
      {"two-fold along z with time reversal", Rows(-1, 0, 0, 0, -1, 0, 0, 0, 1), -1, "u,v,-w"},
      {"mirror normal to z", Rows(1, 0, 0, 0, 1, 0, 0, 0, -1), 1, "-u,-v,w"},
      {"four-fold along z", Rows(0, -1, 0, 1, 0, 0, 0, 0, 1), 1, "-v,u,w"},
  };
  for (const Case& c : cases) {
    // The call must leave the string's length at 20, so the padding is trimmed before the
    // comparison.
    std::string text(20, ' ');
    MAG_OPER_SYMBOL(c.r, c.t, text);
    EXPECT_EQ(text.size(), 20u) << c.what;
    EXPECT_EQ(rt::trim(text), c.symbol) << c.what;
  }
}

}  // namespace
}  // namespace brovenix::testing
