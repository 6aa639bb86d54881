// Integer echelon reduction with and without transform, and the diagonal
// form D = P A Q with unimodular P and Q.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "crystlib/math/zorl_math_general.h"

namespace zorl {
namespace {

using IM = rt::Array<int32_t, 2>;

// Fills a matrix with 1-based indices from nested lists. The column count comes from the first
// row, so the other rows must have the same length.
IM M(std::initializer_list<std::initializer_list<int32_t>> rows) {
  const int32_t r = static_cast<int32_t>(rows.size());
  const int32_t c = r ? static_cast<int32_t>(rows.begin()->size()) : 0;
  IM m(r, c);
  int32_t i = 1;
  for (const auto& row : rows) {
    int32_t j = 1;
    for (int32_t x : row) m(i, j++) = x;
    ++i;
  }
  return m;
}

// Product formed in 64 bits; an entry beyond 32 bits fails the comparison.
IM product(const IM& a, const IM& b) {
  IM c(a.size(1), b.size(2));
  for (int32_t i = 1; i <= a.size(1); ++i)
    for (int32_t j = 1; j <= b.size(2); ++j) {
      int64_t s = 0;
      // Widening one factor first makes the multiplication itself run in 64 bits; widening the
      // finished product would be too late.
      for (int32_t k = 1; k <= a.size(2); ++k) s += int64_t{a(i, k)} * b(k, j);
      c(i, j) = (s > INT32_MAX || s < INT32_MIN) ? INT32_MIN : static_cast<int32_t>(s);
    }
  return c;
}

// Determinant of a small integer matrix by expansion (for |det| = 1 checks).
int64_t det(const IM& a) {
  // Expands along row 1, leaving out column j for each minor. Counting from 1, odd columns carry
  // the plus sign. The work grows as n!, which is acceptable for the orders up to 5 used here.
  const int32_t n = a.size(1);
  if (n == 1) return a(1, 1);
  int64_t s = 0;
  for (int32_t j = 1; j <= n; ++j) {
    IM m(n - 1, n - 1);
    for (int32_t r = 2; r <= n; ++r)
      for (int32_t c = 1, cc = 1; c <= n; ++c)
        if (c != j) m(r - 1, cc++) = a(r, c);
    s += (j % 2 ? 1 : -1) * int64_t{a(1, j)} * det(m);
  }
  return s;
}

TEST(IntegerEchelon, Examples) {
  struct Case { IM in, out; };
  // In turn: the gcd of 4 and 6 becomes the pivot, a zero pivot forces a row exchange, a negative
  // pivot negates its row, and an empty column is passed over. In the last case the 12 above the
  // third pivot 12 remains, so entries above pivots are not reduced.
  const Case cases[] = {{M({{4}, {6}}), M({{2}, {0}})},
                        {M({{0, 1}, {1, 0}}), M({{1, 0}, {0, 1}})},
                        {M({{-3, 1}}), M({{3, -1}})},
                        {M({{0, 2}, {0, 3}}), M({{0, 1}, {0, 0}})},
                        {M({{2, 4, 4}, {-6, 6, 12}, {10, -4, -16}}), M({{2, 4, 4}, {0, 6, 12}, {0, 0, 12}})}};
  for (const auto& c : cases) {
    IM a = c.in;
    Int_Echelon_Reduce(a);
    EXPECT_EQ(a, c.out);
  }
  // The transform starts as the identity and collects the row operations, so T A equals the
  // reduced matrix: -4 + 6 = 2 and 3*4 - 2*6 = 0.
  IM a = M({{4}, {6}}), t = M({{1, 0}, {0, 1}});
  Int_Echelon_With_Transform(a, t);
  EXPECT_EQ(t, M({{-1, 1}, {3, -2}}));
  EXPECT_EQ(product(t, M({{4}, {6}})), M({{2}, {0}}));
}

TEST(IntegerEchelon, DiagonalFormExamples) {
  // For an m by n input, D is m by n, P is m by m and Q is n by n.
  IM d(1, 2), p(1, 1), q(2, 2);
  Int_Diagonal_Form(M({{4, 6}}), d, p, q);
  EXPECT_EQ(d, M({{2, 0}}));
  EXPECT_EQ(p, M({{1}}));
  // Q combines the columns: -4 + 6 = 2 and 3*4 - 2*6 = 0.
  EXPECT_EQ(q, M({{-1, 3}, {1, -2}}));

  IM d2(2, 2), p2(2, 2), q2(2, 2);
  Int_Diagonal_Form(M({{2, 0}, {0, 3}}), d2, p2, q2);
  EXPECT_EQ(d2, M({{2, 0}, {0, 3}}));  // not diag(1, 6)
  EXPECT_EQ(p2, M({{1, 0}, {0, 1}}));
  EXPECT_EQ(q2, M({{1, 0}, {0, 1}}));

  // The outputs still hold the previous results and have to be overwritten completely.
  Int_Diagonal_Form(M({{5, 0}, {0, -7}}), d2, p2, q2);
  EXPECT_EQ(d2, M({{5, 0}, {0, 7}}));
  // The sign of -7 is removed by negating row 2, which is recorded in P.
  EXPECT_EQ(p2, M({{1, 0}, {0, -1}}));

  IM z(2, 3), dz(2, 3), pz(2, 2), qz(3, 3);
  Int_Diagonal_Form(z, dz, pz, qz);
  EXPECT_EQ(dz, IM(2, 3));
  // The two identities differ in size: P follows the rows, Q the columns.
  EXPECT_EQ(pz, M({{1, 0}, {0, 1}}));
  EXPECT_EQ(qz, M({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
}

// For random integer matrices of several shapes: D = P A Q diagonal, P and Q
// unimodular, and the echelon form keeps zeros below positive pivots.
TEST(IntegerEchelon, DiagonalFormIdentity) {
  // The fixed seed makes a failure repeatable with the same standard library.
  std::mt19937 gen(17);
  std::uniform_int_distribution<int32_t> val(-9, 9);
  // Square, wide and tall shapes, so pivots can run out of rows or of columns first.
  const std::pair<int32_t, int32_t> shapes[] = {{3, 3}, {2, 4}, {4, 2}, {4, 4}, {3, 5}};
  for (const auto& [m, n] : shapes)
    for (int trial = 0; trial < 20; ++trial) {
      IM a(m, n), d(m, n), p(m, m), q(n, n);
      for (auto& x : a) x = val(gen);
      Int_Diagonal_Form(a, d, p, q);
      EXPECT_EQ(product(product(p, a), q), d);
      for (int32_t j = 1; j <= n; ++j)
        for (int32_t i = 1; i <= m; ++i)
          if (i != j) {
            ASSERT_EQ(d(i, j), 0);
          }
      // A determinant of 1 or -1 means that the inverse is an integer matrix too, so the transform
      // loses nothing.
      EXPECT_EQ(std::llabs(det(p)), 1);
      EXPECT_EQ(std::llabs(det(q)), 1);

      // The reduction works in place, hence the copy.
      IM e = a;
      Int_Echelon_Reduce(e);
      int32_t last = 0;
      for (int32_t i = 1; i <= m; ++i) {
        int32_t lead = 0;
        for (int32_t j = 1; j <= n && lead == 0; ++j)
          if (e(i, j) != 0) lead = j;
        if (lead == 0) {
          // No lead can exceed n + 1, so a nonzero row after a zero row fails the check below.
          last = n + 1;  // zero rows stay at the bottom
          continue;
        }
        // Strictly growing lead columns imply zeros below every pivot.
        EXPECT_GT(lead, last);
        EXPECT_GT(e(i, lead), 0);
        last = lead;
      }
    }
}

TEST(IntegerEchelon, MismatchedArgumentsAreRefused) {
  // P and Q fit the 2 by 2 input but D does not, and that alone is enough for a refusal.
  IM d(1, 1), p(2, 2), q(2, 2);
  Int_Diagonal_Form(M({{1, 2}, {3, 4}}), d, p, q);
  EXPECT_EQ(d, M({{0}}));
  // The transform would need two rows; the matrix then stays unreduced as well.
  IM a = M({{4}, {6}}), t(1, 1);
  Int_Echelon_With_Transform(a, t);
  EXPECT_EQ(a, M({{4}, {6}}));
}

}  // namespace
}  // namespace zorl
