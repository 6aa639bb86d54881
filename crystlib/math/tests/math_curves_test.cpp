// Splines and curve helpers against analytic curves; matrix traces,
// triangles and metric products; the polynomial least-squares fit.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <vector>

#include "crystlib/math/zorl_math_general.h"

namespace zorl {
namespace {

using FV = std::vector<float>;
using IV = std::vector<int32_t>;
// Given as an end slope, it asks for a natural end, where the second derivative is zero.
constexpr float natural = 2.0e30f;

TEST(Splines, NaturalSplineExamples) {
  // Filled with -1 so that the expected zeros at both ends prove that the entries were written.
  FV y2(3, -1);
  Cubic_Spline(FV{0, 1, 2}, FV{0, 1, 0}, 3, natural, natural, y2);
  // With zero ends the middle equation is (2/3) * y2 = (0 - 1) - (1 - 0) = -2, hence -3.
  EXPECT_EQ(y2, (FV{0, -3, 0}));
  float y = 0;
  // The value comes back twice, as the result and through the last argument, and both are checked.
  EXPECT_EQ(Spline_Value(FV{0, 1, 2}, FV{0, 1, 0}, y2, 3, 1.0f, y), 1.0f);
  EXPECT_EQ(y, 1.0f);
  // Below the table the first interval is extended.
  const float below = Spline_Value(FV{0, 1, 2}, FV{0, 1, 0}, y2, 3, -1.0f, y);
  EXPECT_EQ(below, -1.0f);  // A = 2, B = -1: the cubic terms cancel at x = -1
}

TEST(Splines, ReproduceAnalyticCurves) {
  // A cubic with its exact end slopes is reproduced exactly by the spline.
  auto f = [](float x) { return 0.5f * x * x * x - x * x + 2.0f * x - 1.0f; };
  auto fp = [](float x) { return 1.5f * x * x - 2.0f * x + 2.0f; };
  FV x, y;
  for (int i = 0; i <= 10; ++i) {
    // The i % 3 term makes the steps uneven (0.39, 0.39, 0.33) while x still increases, so a
    // formula valid only for equal spacing would fail.
    x.push_back(-1.0f + 0.37f * i + 0.02f * (i % 3));
    y.push_back(f(x.back()));
  }
  const int32_t n = static_cast<int32_t>(x.size());
  FV y2(x.size());
  Cubic_Spline(x, y, n, fp(x.front()), fp(x.back()), y2);
  for (float t = x.front(); t <= x.back(); t += 0.05f) {
    float v;
    Spline_Value(x, y, y2, n, t, v);
    EXPECT_NEAR(v, f(t), 2e-4f) << t;
  }
  // sin(x) on a fine grid with natural ends: close inside the table.
  FV xs, ys;
  for (int i = 0; i <= 40; ++i) {
    xs.push_back(0.1f * i);
    ys.push_back(std::sin(xs.back()));
  }
  FV s2(xs.size());
  // The end slopes passed are the exact derivatives of the sine at 0 and 4.
  Cubic_Spline(xs, ys, 41, std::cos(0.0f), std::cos(4.0f), s2);
  // Starting at 0.05 with a step of 0.1 puts the samples midway between knots, where the
  // interpolation is really exercised.
  for (float t = 0.05f; t < 4.0f; t += 0.1f) {
    float v;
    Spline_Value(xs, ys, s2, 41, t, v);
    EXPECT_NEAR(v, std::sin(t), 5e-6f) << t;
  }
  // Its derivative is the cosine.
  FV dy(xs.size());
  Spline_Derivative(xs, ys, 41, s2, dy);
  // Only interior knots are compared; the first and last are left out.
  for (int i = 1; i < 40; ++i) EXPECT_NEAR(dy[i], std::cos(xs[i]), 2e-3f) << i;
}

TEST(Splines, ChordEndsAndDerivativeOfALine) {
  FV y2(3, -1);
  Cubic_Spline_Chord_Ends(FV{0, 1, 2}, FV{1, 3, 5}, 3, y2);
  // The chord slope is 2 in both intervals, so a straight line has no curvature to report.
  EXPECT_EQ(y2, (FV{0, 0, 0}));
  FV two(2, -1);
  // Two points are the smallest table: the chord is the whole curve and both second derivatives
  // are zero.
  Cubic_Spline_Chord_Ends(FV{0, 1}, FV{1, 4}, 2, two);
  EXPECT_EQ(two, (FV{0, 0}));
  FV dy(4, 0);
  Spline_Derivative(FV{0, 1, 2, 3}, FV{1, 3, 5, 7}, 4, FV{0, 0, 0, 0}, dy);
  EXPECT_EQ(dy, (FV{2, 2, 2, 2}));
  FV d2(2, 0);
  Spline_Derivative(FV{0, 2}, FV{1, 5}, 2, FV{0, 0}, d2);
  EXPECT_EQ(d2, (FV{2, 2}));
}

TEST(Curves, LinearInterpolation) {
  const FV x{1, 2, 3}, y{10, 20, 40};
  struct Case { float t, v; };
  // Covers a point between knots, the knots themselves and both outsides. Beyond the table the end
  // segment is extended: at 0 it gives 10 - 10 = 0, at 4 it gives 40 + 20 = 60.
  const Case cases[] = {{2.5f, 30}, {2, 20}, {0, 0}, {3, 40}, {4, 60}, {1, 10}};
  for (const auto& c : cases) {
    float v = -1;
    Linear_Interpolate(x, y, c.t, v);
    EXPECT_EQ(v, c.v) << c.t;
  }
}

TEST(Curves, NeighbourSmoothing) {
  FV flat(10, 3.5f);
  Neighbour_Smooth(flat, 10, 3);
  for (float v : flat) EXPECT_NEAR(v, 3.5f, 1e-6f);
  // 12896 is divisible by 16, 26 and 31, so the expected values 806, 2480 and 4160 are exact
  // floats and can be compared with EXPECT_EQ.
  const float h = 31.0f * 26.0f * 16.0f;
  FV spike{0, 0, 0, h, 0, 0, 0};
  FV s(7, -1);
  Neighbour_Smooth(spike, 7, 1, s);
  EXPECT_EQ(spike[3], h);  // y unchanged when s is given
  // Neighbours at distance 1, 2 and 3 weigh 10, 5 and 1, divided by the weights that exist: 16 at
  // the end, 10 + 16 = 26 next to it, then 31. The point itself has no weight, so the spike drops
  // to 0.
  EXPECT_EQ(s, (FV{h / 16, 5 * h / 26, 10 * h / 31, 0, 10 * h / 31, 5 * h / 26, h / 16}));
  FV same = spike;
  // Zero passes leave the data as they are.
  Neighbour_Smooth(same, 7, 0);
  EXPECT_EQ(same, spike);
  // Without an output vector the result replaces the input.
  Neighbour_Smooth(spike, 7, 1);
  EXPECT_EQ(spike, s);
  FV tiny{1, 5, 2};  // fewer than six points: left alone
  Neighbour_Smooth(tiny, 3, 2);
  EXPECT_EQ(tiny, (FV{1, 5, 2}));
}

TEST(Curves, SegmentPoints) {
  auto points = [](FV a, FV b, int32_t n) {
    // At least one column is kept so that n = 1 or less still has storage to inspect; the fill of
    // 9 reveals any element that is not written.
    rt::Array<float, 2> p(2, std::max(n, 1));
    p = 9.0f;
    Segment_Points(a, b, n, p);
    return p;
  };
  auto p = points({0, 0}, {3, 0}, 4);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(p(1, k), static_cast<float>(k - 1));
    EXPECT_EQ(p(2, k), 0.0f);
  }
  p = points({0, 0}, {0, -2}, 3);
  EXPECT_EQ(p(2, 2), -1.0f);
  EXPECT_EQ(p(2, 3), -2.0f);
  // The segment has length 5 and five steps, so each step moves by the unit vector (0.6, 0.8).
  p = points({0, 0}, {3, 4}, 6);
  for (int k = 2; k <= 5; ++k) {
    EXPECT_NEAR(p(1, k), 0.6f * (k - 1), 1e-5f);
    EXPECT_NEAR(p(2, k), 0.8f * (k - 1), 1e-5f);
  }
  p = points({3, 4}, {0, 0}, 6);
  for (int k = 2; k <= 5; ++k) {
    EXPECT_NEAR(p(1, k), 3.0f - 0.6f * (k - 1), 1e-5f);
    EXPECT_NEAR(p(2, k), 4.0f - 0.8f * (k - 1), 1e-5f);
  }
  // End points this close count as coincident, and all columns become zero, including the first.
  p = points({1, 1}, {1.00001f, 1}, 4);
  for (float v : p) EXPECT_EQ(v, 0.0f);
  // Fewer than two points give zeros too, not the start point.
  p = points({1, 1}, {2, 2}, 1);
  for (float v : p) EXPECT_EQ(v, 0.0f);
  p = points({1, 2}, {5, -7}, 2);
  EXPECT_EQ(p(1, 1), 1.0f);
  EXPECT_EQ(p(2, 2), -7.0f);
}

TEST(MatrixParts, TracesAndTriangles) {
  // A 2 x 3 matrix sums over its shorter side: 1 + 5 = 6.
  EXPECT_EQ(Int_Matrix_Trace(std::array<std::array<int32_t, 3>, 2>{{{1, 2, 3}, {4, 5, 6}}}), 6);
  EXPECT_EQ(Int_Matrix_Trace(rt::Array<int32_t, 2>(0, 3)), 0);
  EXPECT_EQ(Real_Matrix_Trace(std::array<std::array<float, 2>, 2>{{{1.5f, 9}, {9, 2.5f}}}), 4.0f);
  using C = std::complex<float>;
  EXPECT_EQ(Complex_Matrix_Trace(std::array<std::array<C, 2>, 2>{{{C(1, 1), C()}, {C(), C(2, -3)}}}), C(3, -2));

  const std::array<std::array<int32_t, 3>, 3> a{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
  const auto lo = Lower_Triangle_Int(a, 3);
  const int32_t want_lo[3][3] = {{1, 0, 0}, {4, 5, 0}, {7, 8, 9}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(lo(i, j), want_lo[i - 1][j - 1]);
  const auto up = Upper_Triangle_Int(a, 2);
  ASSERT_EQ(up.size(1), 2);
  EXPECT_EQ(up(1, 1), 1);
  EXPECT_EQ(up(1, 2), 2);
  EXPECT_EQ(up(2, 1), 0);
  EXPECT_EQ(up(2, 2), 5);
  const std::array<std::array<float, 3>, 3> f{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
  // An order above the matrix size pads the result with a zero row and column.
  const auto big = Lower_Triangle(f, 4);
  ASSERT_EQ(big.size(1), 4);
  EXPECT_EQ(big(3, 2), 8.0f);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(big(4, k), 0.0f);
    EXPECT_EQ(big(k, 4), 0.0f);
  }
  EXPECT_EQ(Upper_Triangle(f, 0).size(), 0);
}

TEST(MatrixParts, MetricProductsAndNorms) {
  std::array<std::array<float, 3>, 3> g{};
  g[0][0] = 25;
  EXPECT_EQ(Metric_Product_Int(IV{1, 0, 0}, IV{1, 0, 0}, g), 25.0f);
  const std::array<std::array<float, 2>, 2> g2{{{2, 1}, {1, 3}}};
  // g2 * (3, -1) is (5, 0), and its product with (1, 2) is 5.
  EXPECT_EQ(Metric_Product_Real(FV{1, 2}, FV{3, -1}, g2), 5.0f);
  EXPECT_EQ(Metric_Product_Int(IV{1, 2}, IV{3, -1}, g2), 5.0f);
  // The metric functions return this value when vector and matrix sizes do not agree.
  const float sentinel = 1.1754943508222875e-38f;
  EXPECT_EQ(Metric_Product_Real(FV{1, 2}, FV{1, 2, 3}, g), sentinel);
  EXPECT_EQ(Metric_Product_Real(FV{1, 2}, FV{1, 2}, std::array<std::array<float, 3>, 2>{}), sentinel);
  const std::array<std::array<float, 3>, 3> id{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  EXPECT_EQ(Metric_Norm_Int(IV{1, 0, 0}, id), 1.0f);
  EXPECT_EQ(Metric_Norm_Real(FV{1, 1}, id), sentinel);
  // A hexagonal metric: |a + b| = a for a = b and gamma = 120 degrees.
  const float c = std::cos(120.0f * 3.14159265f / 180.0f);
  // For (1, 1, 0) the square is 4 + 4 + 2 * 4 * (-0.5) = 4, which gives the norm 2.
  const std::array<std::array<float, 3>, 3> hex{{{4, 4 * c, 0}, {4 * c, 4, 0}, {0, 0, 9}}};
  EXPECT_NEAR(Metric_Norm_Real(FV{1, 1, 0}, hex), 2.0f, 1e-6f);
  EXPECT_NEAR(Metric_Norm_Int(IV{0, 0, 2}, hex), 6.0f, 1e-6f);
}

TEST(PolynomialFit, AnalyticCurves) {
  const FV y0{2, 4, 9};
  // Degree 0 reduces the fit to the mean, (2 + 4 + 9) / 3 = 5.
  const auto c0 = POLYNOMIAL_FIT(FV{0, 1, 2}, y0, 3, 0);
  ASSERT_EQ(c0.size(), 1u);
  EXPECT_FLOAT_EQ(c0[0], 5.0f);
  const auto c1 = POLYNOMIAL_FIT(FV{0, 1, 2}, FV{1, 3, 5}, 3, 1);
  EXPECT_NEAR(c1[0], 1.0f, 1e-5f);
  EXPECT_NEAR(c1[1], 2.0f, 1e-5f);
  // Degree 3 needs four points; with two the result keeps its four coefficients, all zero.
  EXPECT_EQ(POLYNOMIAL_FIT(FV{0, 1}, FV{1, 2}, 2, 3), (FV{0, 0, 0, 0}));
  // Exactly three points of a parabola.
  const auto c2 = POLYNOMIAL_FIT(FV{-1, 0.5f, 2}, FV{3 - 2 + 0.5f, 3 + 1 + 0.125f, 3 + 4 + 2}, 3, 2);
  EXPECT_NEAR(c2[0], 3.0f, 1e-4f);
  EXPECT_NEAR(c2[1], 2.0f, 1e-4f);
  EXPECT_NEAR(c2[2], 0.5f, 1e-4f);
  // A cubic sampled at many points.
  FV x, y;
  for (int i = 0; i < 50; ++i) {
    x.push_back(-1.0f + 0.04f * i);
    const float t = x.back();
    y.push_back(0.3f - 1.2f * t + 0.7f * t * t + 0.25f * t * t * t);
  }
  const auto c3 = POLYNOMIAL_FIT(x, y, 50, 3);
  // Coefficients are ordered from the constant term upwards.
  EXPECT_NEAR(c3[0], 0.3f, 1e-3f);
  EXPECT_NEAR(c3[1], -1.2f, 1e-3f);
  EXPECT_NEAR(c3[2], 0.7f, 1e-3f);
  EXPECT_NEAR(c3[3], 0.25f, 1e-3f);
}

}  // namespace
}  // namespace zorl
