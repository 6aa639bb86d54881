// Random deviates: means and variances over large samples (what the
// algorithms give, including the Poisson approximation's bias), exact branch
// behaviour with scripted uniform draws, the error messages and the seeding
// dialogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <fstream>
#include <functional>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/numerics/zorl_random_deviates.h"
#include "runtime/console.h"
#include "runtime/random.h"
#include "runtime/text.h"

namespace {

using namespace zorl;

class RandomDeviates : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::random_reset();
    const int32_t seed[2] = {12345, 67890};
    rt::random_seed_put(seed);
    Reset_Random_Saved_State();
    random_internal::Uniform_Source = nullptr;
  }
  void TearDown() override {
    random_internal::Uniform_Source = nullptr;
    Reset_Random_Saved_State();
  }
  // Replaces the generator by the given draws and counts them.
  void script(std::vector<float> draws) {
    queue_ = std::deque<float>(draws.begin(), draws.end());
    used_ = 0;
    random_internal::Uniform_Source = [this] {
      ++used_;
      if (queue_.empty()) {
        ADD_FAILURE() << "more draws than scripted";
        return 0.5f;
      }
      const float u = queue_.front();
      queue_.pop_front();
      return u;
    };
  }
  int used_ = 0;
  std::deque<float> queue_;
};

struct Moments {
  double mean = 0, var = 0;
};

Moments moments(int n, const std::function<double()>& sample) {
  double s = 0, s2 = 0;
  for (int i = 0; i < n; ++i) {
    const double x = sample();
    s += x;
    s2 += x * x;
  }
  Moments m;
  m.mean = s / n;
  m.var = s2 / n - m.mean * m.mean;
  return m;
}

// Mean within 5 standard errors, variance within 5 percent.
void expect_moments(const Moments& m, double mean, double var, int n, const char* what) {
  EXPECT_NEAR(m.mean, mean, 5.0 * std::sqrt(var / n) + 1e-12) << what;
  EXPECT_NEAR(m.var, var, 0.05 * var) << what;
}

// ------------------------------------------------------------------ Poisson

TEST_F(RandomDeviates, PoissonMomentsPerMethod) {
  const int n = 400000;
  // Product of uniforms: exact Poisson.
  for (float mu : {0.5f, 5.0f, 29.0f})
    expect_moments(moments(n, [&] { return Random_Poisson(mu); }), mu, mu, n, "product");
  // Square-root approximation (Box-Muller below 87, ratio of uniforms up to
  // 500): E[(sqrt(mu) + z/2)^2] - 0.33 = mu - 0.08, so the counts run about
  // 0.08 low; the variance is mu + 1/8.
  for (float mu : {40.0f, 200.0f}) {
    const Moments m = moments(n, [&] { return Random_Poisson(mu); });
    expect_moments(m, mu - 0.08, mu + 0.125, n, "square-root form");
    EXPECT_LT(m.mean, mu - 0.02) << mu;  // the bias is really there
  }
  // Direct form from 500 on: unbiased, variance mu + 1/12 from the rounding.
  expect_moments(moments(n, [&] { return Random_Poisson(1000.0f); }), 1000.0, 1000.0 + 1.0 / 12, n, "direct");
}

TEST_F(RandomDeviates, PoissonMethodChoiceAndEdges) {
  // Negative means: INT(mu) without a draw; zero gives zero.
  script({});
  EXPECT_EQ(Random_Poisson(-0.7f), 0);
  EXPECT_EQ(Random_Poisson(-3.6f), -3);
  EXPECT_EQ(used_, 0);
  script({0.3f});
  EXPECT_EQ(Random_Poisson(0.0f), 0);  // exp(0) = 1 > a
  EXPECT_EQ(used_, 1);
  // Product of uniforms at 29.99: exp(-29.99) ~ 9.5e-14.
  script({0.5f, 1e-7f, 1e-7f});
  EXPECT_EQ(Random_Poisson(29.99f), 2);
  // Box-Muller at 30 and 86.9: two draws, z = sqrt(-2 ln u1) cos(2 pi u2).
  auto box_muller = [](float u1, float u2) { return std::sqrt(-2.0f * std::log(u1)) * std::cos(6.2831855f * u2); };
  for (float mu : {30.0f, 86.9f}) {
    script({0.3f, 0.1f});
    const float z = box_muller(0.3f, 0.1f);
    const float t = std::sqrt(mu) + z / 2.0f;
    EXPECT_EQ(Random_Poisson(mu), static_cast<int>(std::lround(t * t - 0.33f))) << mu;
    EXPECT_EQ(used_, 2);
  }
  // Ratio of uniforms at 87 and 499.9: v = (2 u2 - 1) sqrt(2/e), accepted
  // when -ln u1 >= v^2/(4 u1^2); the first pair here is rejected.
  for (float mu : {87.0f, 499.9f}) {
    script({0.05f, 0.99f, 0.8f, 0.6f});
    const float v = ((0.6f - 1.0f) + 0.6f) * 0.8577639f;
    const float z = v / 0.8f;
    const float t = std::sqrt(mu) + z / 2.0f;
    EXPECT_EQ(Random_Poisson(mu), static_cast<int>(std::lround(t * t - 0.33f))) << mu;
    EXPECT_EQ(used_, 4);
  }
  // Direct form at 500 with Box-Muller.
  script({0.3f, 0.1f});
  EXPECT_EQ(Random_Poisson(500.0f), static_cast<int>(std::lround(500.0f + std::sqrt(500.0f) * box_muller(0.3f, 0.1f))));
  // The square-root form never goes negative; halves round away from zero.
  script({1e-30f, 0.5f});  // z = -sqrt(-2 ln 1e-30) = -11.75
  EXPECT_EQ(Random_Poisson_Normal_Approx(31.0f, 2, 1), 0);
  script({});
  EXPECT_EQ(Random_Poisson_Normal_Approx(2.5f, 0, 0), 3);  // no draw: z = 0
  EXPECT_EQ(Random_Poisson_Normal_Approx(-4.0f, 0, 1), 0);
  float z = 42.0f;
  Random_Normal_By_Method(1, z);
  EXPECT_EQ(z, 42.0f);
  EXPECT_EQ(used_, 0);
}

// ------------------------------------------------------- binomial and friends

TEST_F(RandomDeviates, LogGammaAndBinomialProbability) {
  EXPECT_NEAR(Log_Gamma(1.0), 0.0, 1e-12);
  EXPECT_NEAR(Log_Gamma(2.0), 0.0, 1e-12);
  EXPECT_EQ(Log_Gamma(0.0), 0.0);
  EXPECT_EQ(Log_Gamma(-3.0), 0.0);
  EXPECT_TRUE(std::isnan(Log_Gamma(-0.5)));
  EXPECT_TRUE(std::isnan(Log_Gamma(-2.3)));  // sin(pi x) < 0: the reflection has no real logarithm
  for (double x : {0.1, 0.5, 1.5, 3.7, 10.0, 11.5, 57.3, 1e4, -1.5, -3.3, -5.9})
    EXPECT_NEAR(Log_Gamma(x), std::lgamma(x), 1e-10 * std::max(1.0, std::abs(std::lgamma(x)))) << x;
  for (auto [n, p, r] : {std::tuple{10, 0.3f, 3}, std::tuple{50, 0.5f, 25}, std::tuple{7, 0.9f, 7}}) {
    const double exact = std::exp(std::lgamma(n + 1.0) - std::lgamma(r + 1.0) - std::lgamma(n - r + 1.0)) *
                         std::pow(double(p), r) * std::pow(1.0 - p, n - r);
    EXPECT_NEAR(Binomial_Probability(n, p, r), exact, 1e-5 * exact) << n << " " << r;
  }
}

TEST_F(RandomDeviates, BinomialMoments) {
  const int samples = 200000;
  struct Case {
    int n;
    float p;
  } cases[] = {{120, 0.25f}, {124, 0.25f}, {1000, 0.7f}, {200, 0.15f}, {40, 0.5f}, {5000, 0.02f}};
  for (const auto& c : cases) {
    bool first = true;
    int highest = 0;
    const Moments m = moments(samples, [&] {
      const int v = Random_Binomial(c.n, c.p, first);
      first = false;
      highest = std::max(highest, v);
      return v;
    });
    expect_moments(m, c.n * c.p, c.n * c.p * (1.0 - c.p), samples, "binomial");
    EXPECT_LE(highest, c.n);
    if (c.n * std::min(c.p, 1 - c.p) <= 30) {
      EXPECT_LE(highest, 110);
    }
    first = true;
    const Moments ms = moments(samples, [&] {
      const int v = Random_Binomial_Mode_Search(c.n, c.p, first);
      first = false;
      return v;
    });
    expect_moments(ms, c.n * c.p, c.n * c.p * (1.0 - c.p), samples, "mode search");
  }
  EXPECT_EQ(Random_Binomial(17, 0.0f, true), 0);
  EXPECT_EQ(Random_Binomial(17, 1.0f, true), 17);
  // p = 0.7 draws with 0.3 and returns n minus the draw: scripted inversion.
  script({0.0f});
  EXPECT_EQ(Random_Binomial(10, 0.7f, true), 10);  // u = 0 < q^n: ix = 0
}

TEST_F(RandomDeviates, NegativeBinomial) {
  struct Bad {
    float sk, p;
  } bad[] = {{0.0f, 0.5f}, {2.0f, 0.0f}, {2.0f, 1.0f}, {-1.0f, 0.5f}};
  for (const auto& b : bad) {
    int32_t count = -9;
    Random_Negative_Binomial(b.sk, b.p, count);
    EXPECT_TRUE(Random_Error);
    EXPECT_EQ(Random_Error_Message, rt::fit("impermissible distribution parameter values", 150));
    EXPECT_EQ(count, -9);
  }
  int32_t count = -9;
  Random_Negative_Binomial(1000.0f, 0.2f, count);  // 0.8^1000 is no normal single
  EXPECT_TRUE(Random_Error);
  EXPECT_EQ(rt::trim(Random_Error_Message), " P Is Too Large For This Value Of Sk");
  EXPECT_EQ(count, -9);
  const int n = 200000;
  for (auto [sk, p] : {std::pair{2.5f, 0.4f}, std::pair{3.3f, 0.8f}, std::pair{3.0f, 0.8f}}) {
    const Moments m = moments(n, [&] {
      int32_t c = 0;
      Random_Negative_Binomial(sk, p, c);
      return c;
    });
    EXPECT_FALSE(Random_Error);
    // Above p = 0.7 each whole success adds INT(ln u / ln p), the floor of a
    // continuous exponential count: a geometric count with the same law.
    expect_moments(m, sk * p / (1 - p), sk * p / ((1 - p) * (1 - p)), n, "negative binomial");
  }
}

TEST_F(RandomDeviates, Permutation) {
  std::vector<int32_t> order = {7, 7, 7};
  Random_Permutation(order, 0);
  EXPECT_EQ(order, (std::vector<int32_t>{7, 7, 7}));
  Random_Permutation(order, 1);
  EXPECT_EQ(order[0], 1);
  std::vector<int> where(10, 0);
  std::vector<int32_t> p(10);
  for (int t = 0; t < 50000; ++t) {
    Random_Permutation(p, 10);
    std::vector<int32_t> sorted = p;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    ++where[std::find(p.begin(), p.end(), 1) - p.begin()];
  }
  for (int c : where) EXPECT_NEAR(c, 5000, 350);
}

// ----------------------------------------------------------------- seeding

TEST_F(RandomDeviates, SeedingDialogue) {
  std::ifstream golden(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/read_random_seeds.txt");
  ASSERT_TRUE(golden);
  std::stringstream expected;
  expected << golden.rdbuf();
  std::string out;
  std::vector<float> after;
  {
    rt::ConsoleCapture console("123, 456\n");
    Read_Random_Seeds();
    out = console.out();
    for (int i = 0; i < 5; ++i) after.push_back(rt::random_uniform());
  }
  EXPECT_EQ(out, expected.str());
  const int32_t seed[2] = {123, 456};
  rt::random_seed_put(seed);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rt::random_uniform(), after[i]) << i;
}

// -------------------------------------------------------------- continuous

TEST_F(RandomDeviates, ContinuousMoments) {
  const int n = 200000;
  expect_moments(moments(n, [] { return Random_Normal(); }), 0.0, 1.0, n, "normal");
  expect_moments(moments(n, [] { return Random_Exponential(); }), 1.0, 1.0, n, "exponential");
  expect_moments(moments(n, [] { return Random_Weibull(2.0f); }), std::tgamma(1.5),
                 1.0 - std::tgamma(1.5) * std::tgamma(1.5), n, "Weibull");
  for (float s : {2.5f, 0.4f, 1.0f, 7.0f}) {
    bool first = true;
    expect_moments(moments(n,
                           [&] {
                             float g = 0;
                             Random_Gamma(s, first, g);
                             first = false;
                             return g;
                           }),
                   s, s, n, "gamma");
  }
  for (int ndf : {1, 2, 5}) {
    bool first = true;
    expect_moments(moments(n,
                           [&] {
                             float c = 0;
                             Random_Chi_Square(ndf, first, c);
                             first = false;
                             return c;
                           }),
                   ndf, 2.0 * ndf, n, "chi-square");
  }
  for (auto [a, b] : {std::pair{2.0f, 5.0f}, std::pair{0.5f, 0.5f}, std::pair{3.0f, 1.5f}, std::pair{1.0f, 0.01f}}) {
    bool first = true;
    const double mean = a / (a + b), var = a * b / ((a + b) * (a + b) * (a + b + 1));
    expect_moments(moments(n,
                           [&] {
                             float x = 0;
                             Random_Beta(a, b, first, x);
                             first = false;
                             return x;
                           }),
                   mean, var, n, "beta");
  }
  expect_moments(moments(n,
                         [] {
                           float t = 0;
                           Random_Student_T(5, t);
                           return t;
                         }),
                 0.0, 5.0 / 3.0, n, "Student t");
  // Cauchy: half of the values lie within (-1, 1).
  int inside = 0;
  for (int i = 0; i < n; ++i) inside += std::abs(Random_Cauchy()) < 1.0f;
  EXPECT_NEAR(inside / double(n), 0.5, 0.005);
}

TEST_F(RandomDeviates, BetaBranches) {
  // aa = 1, bb = 0.01: t is about 0.7 and values of exactly 1 occur.
  bool first = true;
  int ones = 0;
  for (int i = 0; i < 20000; ++i) {
    float x = 0;
    Random_Beta(1.0f, 0.01f, first, x);
    first = false;
    ones += x == 1.0f;
  }
  EXPECT_GT(ones, 0);
  // aa = bb = 0.5: every value from the y/(1+y) branch, within [0, 1].
  first = true;
  for (int i = 0; i < 20000; ++i) {
    float x = 0;
    Random_Beta(0.5f, 0.5f, first, x);
    first = false;
    ASSERT_LE(x, 1.0f);
    ASSERT_GE(x, 0.0f);
  }
}

// Density x^(h-1) exp(-(b/2)(x + 1/x)): mean by numerical integration.
double gig_mean(double h, double b) {
  double num = 0, den = 0;
  for (int i = 1; i < 400000; ++i) {
    const double x = i * 1e-4;
    const double f = std::pow(x, h - 1) * std::exp(-(b / 2) * (x + 1 / x));
    num += x * f;
    den += f;
  }
  return num / den;
}

TEST_F(RandomDeviates, GeneralisedInverseGaussianAndVonMises) {
  const int n = 200000;
  for (auto [h, b] : {std::pair{0.5f, 1.0f}, std::pair{2.0f, 3.0f}}) {
    bool first = true;
    const Moments m = moments(n, [&] {
      float x = 0;
      Random_Gen_Inverse_Gaussian(h, b, first, x);
      first = false;
      return x;
    });
    EXPECT_NEAR(m.mean, gig_mean(h, b), 0.01 * gig_mean(h, b)) << h << " " << b;
  }
  // von Mises: mean of cos x is I1(k)/I0(k); k = 0 is uniform on (-pi, pi).
  auto mean_cos = [](double k) {
    double num = 0, den = 0;
    for (int i = 0; i < 100000; ++i) {
      const double x = -M_PI + (i + 0.5) * 2 * M_PI / 100000;
      num += std::cos(x) * std::exp(k * std::cos(x));
      den += std::exp(k * std::cos(x));
    }
    return num / den;
  };
  for (float k : {0.0f, 0.5f, 2.0f, 9.99f}) {
    bool first = true;
    double c = 0, s = 0, x2 = 0;
    for (int i = 0; i < n; ++i) {
      float x = 0;
      random_von_Mises(k, first, x);
      first = false;
      ASSERT_LE(std::abs(x), 3.1415927f);
      c += std::cos(x);
      s += std::sin(x);
      x2 += x * x;
    }
    EXPECT_NEAR(c / n, mean_cos(k), 0.006) << k;
    EXPECT_NEAR(s / n, 0.0, 0.006) << k;
    if (k == 0.0f) {
      EXPECT_NEAR(x2 / n, M_PI * M_PI / 3, 0.05);
    }
  }
  float x = 5.0f;
  random_von_Mises(10.0f, true, x);
  EXPECT_TRUE(Random_Error);
  EXPECT_EQ(x, 5.0f);
}

TEST_F(RandomDeviates, MultivariateNormal) {
  // Covariance [[4, 2, 0.6], [2, 5, 1], [0.6, 1, 3]], upper triangle by columns.
  const float d[6] = {4, 2, 5, 0.6f, 1, 3};
  const float h[3] = {1, -2, 0.5f};
  float f[6] = {};
  float x[3];
  int32_t ier = -1;
  const int n = 100000;
  double sum[3] = {}, cov[3][3] = {};
  for (int t = 0; t < n; ++t) {
    Random_Multivariate_Normal(3, h, d, f, t == 0, x, ier);
    ASSERT_EQ(ier, 0);
    for (int i = 0; i < 3; ++i) {
      sum[i] += x[i];
      for (int j = 0; j < 3; ++j) cov[i][j] += double(x[i] - h[i]) * (x[j] - h[j]);
    }
  }
  const double want[3][3] = {{4, 2, 0.6}, {2, 5, 1}, {0.6, 1, 3}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(sum[i] / n, h[i], 0.02);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(cov[i][j] / n, want[i][j], 0.08) << i << j;
  }
  // The factor is L with L L^T the covariance, packed by columns.
  EXPECT_FLOAT_EQ(f[0], 2.0f);
  EXPECT_FLOAT_EQ(f[1], 1.0f);
  // n = 1: h + sqrt(d) z.
  script({0.5f, 0.5f});
  const float one_d[1] = {9}, one_h[1] = {2};
  float one_f[1], one_x[1];
  Random_Multivariate_Normal(1, one_h, one_d, one_f, true, one_x, ier);
  EXPECT_FLOAT_EQ(one_x[0], 2.0f);  // the scripted pair gives z = 0
  random_internal::Uniform_Source = nullptr;
  // A negative second pivot: ier = 1, x untouched, no module error.
  const float bad[3] = {1, 2, 1};  // [[1, 2], [2, 1]]
  float bf[3], bx[2] = {7, 7};
  const float bh[2] = {0, 0};
  Random_Multivariate_Normal(2, bh, bad, bf, true, bx, ier);
  EXPECT_EQ(ier, 1);
  EXPECT_FALSE(Random_Error);
  EXPECT_EQ(bx[0], 7.0f);
  // With first false the factor already in f is used and ier is 0.
  float given[3] = {1, 0, 1};  // identity
  Random_Multivariate_Normal(2, bh, bad, given, false, bx, ier);
  EXPECT_EQ(ier, 0);
  EXPECT_NE(bx[0], 7.0f);
}

TEST_F(RandomDeviates, SharedGammaSetUps) {
  // Random_Gamma with 2.5 and first, then Random_Gamma_Large_Shape with 4
  // and first false: the draws follow the 2.5 set-up.
  float g = 0;
  Random_Gamma(2.5f, true, g);
  const int n = 200000;
  expect_moments(moments(n,
                         [] {
                           float v = 0;
                           Random_Gamma_Large_Shape(4.0f, false, v);
                           return v;
                         }),
                 2.5, 2.5, n, "shared large set");
  // s = 1 returns an exponential deviate and leaves both sets alone.
  script({0.5f});
  Random_Gamma(1.0f, true, g);
  EXPECT_FLOAT_EQ(g, -std::log(0.5f));
  random_internal::Uniform_Source = nullptr;
  expect_moments(moments(n,
                         [] {
                           float v = 0;
                           Random_Gamma(3.0f, false, v);
                           return v;
                         }),
                 2.5, 2.5, n, "set kept");
}

TEST_F(RandomDeviates, ErrorMessages) {
  struct Case {
    std::function<void(float&)> call;
    const char* message;
  } cases[] = {
      {[](float& v) { Random_Gamma(0.0f, true, v); }, "Shape Parameter Value Must Be Positive"},
      {[](float& v) { Random_Chi_Square(0, true, v); }, "Shape Parameter Value Must Be Positive"},
      {[](float& v) { Random_Chi_Square(-3, true, v); }, "Shape Parameter Value Must Be Positive"},
      {[](float& v) { Random_Gamma_Large_Shape(1.0f, true, v); }, "Impermissible Shape Parameter Value"},
      {[](float& v) { Random_Gamma_Small_Shape(1.0f, true, v); }, "Shape Parameter Value Outside Permitted Range"},
      {[](float& v) { Random_Gamma_Small_Shape(0.0f, true, v); }, "Shape Parameter Value Outside Permitted Range"},
      {[](float& v) { Random_Gamma_Small_Shape(1e-39f, true, v); }, "Shape Parameter Value Too Small"},
      {[](float& v) { Random_Beta(0.0f, 1.0f, true, v); }, "Impermissible Shape Parameter Value(s)"},
      {[](float& v) { Random_Student_T(0, v); }, "Impermissible Degrees Of Freedom"},
      {[](float& v) { Random_Gen_Inverse_Gaussian(-1.0f, 1.0f, true, v); },
       "Impermissible Distribution Parameter Values"},
      {[](float& v) { Random_Gen_Inverse_Gaussian(1e20f, 1.0f, true, v); }, "The Ratio H:B Is Too Small"},
      {[](float& v) { Random_Gen_Inverse_Gaussian(0.0f, 1e-38f, true, v); }, "The Value Of B Is Too Small"},
      {[](float& v) { Random_Gen_Inverse_Gaussian(1e4f, 1e10f, true, v); }, "The Value Of H Is Too Large"},
      {[](float& v) { random_von_Mises(-1.0f, true, v); }, "Error in argument k for random_von_Mises"},
  };
  for (const auto& c : cases) {
    float v = 123.0f;
    c.call(v);
    EXPECT_TRUE(Random_Error) << c.message;
    EXPECT_EQ(Random_Error_Message, rt::fit(c.message, 150)) << c.message;
    EXPECT_EQ(v, 123.0f) << c.message;
  }
  float x[1] = {5};
  int32_t ier = 7;
  const float one[1] = {1};
  float f[1];
  Random_Multivariate_Normal(0, one, one, f, true, x, ier);
  EXPECT_EQ(rt::trim(Random_Error_Message), "Size Of Vector Is Non Positive");
  EXPECT_EQ(ier, 7);
  Reset_Random_Error();
  EXPECT_FALSE(Random_Error);
  EXPECT_EQ(Random_Error_Message, std::string(150, ' '));
}

TEST_F(RandomDeviates, IntegralExpCos) {
  EXPECT_EQ(Integral_Exp_Cos(0.7f, 0.7f, 3.0), 0.0f);
  EXPECT_NEAR(Integral_Exp_Cos(0.2f, 1.3f, 0.0), 1.1f, 1e-6f);
  // Against a fine midpoint rule on one of the von Mises intervals.
  const double k = 4.0, a = std::acos(1 - 1 / k), b = std::acos(1 - 2 / k);
  double s = 0;
  for (int i = 0; i < 100000; ++i) s += std::exp(k * std::cos(a + (i + 0.5) * (b - a) / 100000));
  EXPECT_NEAR(Integral_Exp_Cos(float(a), float(b), k), s * (b - a) / 100000, 1e-5 * s * (b - a) / 100000);
}

}  // namespace
