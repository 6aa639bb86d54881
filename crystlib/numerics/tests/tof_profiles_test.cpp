// Time-of-flight peak shapes: unit area by numerical integration, every
// derivative slot against central finite differences, the switches and guards.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "crystlib/numerics/zorl_tof_profiles.h"

namespace {

using namespace zorl;

struct LorentzSwitch {
  explicit LorentzSwitch(bool on) { Lorentzian_Part_On = on; }
  ~LorentzSwitch() { Lorentzian_Part_On = false; }
};

// Parameters of one evaluation: delta, alpha, beta, H (or sigma^2), eta,
// kappa, lambda.
struct Params {
  float delta, alpha, beta, h, eta, kappa, lambda;
};

float b2b(const Params& p, float* d = nullptr) {
  float om = 0;
  Back_To_Back_Pseudo_Voigt(p.delta, p.alpha, p.beta, p.h, p.eta, om, d);
  return om;
}
float ic(const Params& p, float* d = nullptr) {
  float om = 0;
  Ikeda_Carpenter_Pseudo_Voigt(p.delta, p.lambda, p.alpha, p.beta, p.h, p.eta, p.kappa, 1.0f, om, d);
  return om;
}
float gauss(const Params& p, float* d = nullptr) {
  float om = 0;
  Back_To_Back_Gauss(p.delta, p.alpha, p.beta, p.h, om, d);
  return om;
}

// Integral over delta by the trapezoid rule from -range to +range, plus the
// Lorentzian tails beyond (eta H / (pi R) for the two sides together).
double area(const std::function<float(const Params&, float*)>& f, Params p, double range, double step, bool lorentz) {
  double sum = 0;
  const long n = static_cast<long>(2 * range / step);
  for (long i = 0; i <= n; ++i) {
    p.delta = static_cast<float>(-range + i * step);
    sum += (i == 0 || i == n ? 0.5 : 1.0) * f(p, nullptr);
  }
  double result = sum * step;
  if (lorentz) result += p.eta * p.h / (M_PI * range);
  return result;
}

TEST(TofProfiles, UnitArea) {
  const Params p{0, 0.5f, 0.05f, 10.0f, 0.4f, 30.0f, 1.5f};
  {
    LorentzSwitch off(false);
    EXPECT_NEAR(area(b2b, p, 1500, 0.05, false), 1.0, 2e-4);
    EXPECT_NEAR(area(ic, p, 1500, 0.05, false), 1.0, 2e-3);
  }
  {
    LorentzSwitch on(true);
    EXPECT_NEAR(area(b2b, p, 2000, 0.1, true), 1.0, 1e-3);
    EXPECT_NEAR(area(ic, p, 2000, 0.1, true), 1.0, 2e-3);
  }
  // Gaussian-only form with the variance given directly.
  Params g = p;
  g.h = 18.0f;  // sigma^2
  EXPECT_NEAR(area(gauss, g, 1500, 0.05, false), 1.0, 2e-4);
}

// Central differences of f with respect to one parameter; the derivative in
// single precision is compared with a tolerance scaled by value/parameter.
void check_derivatives(const std::function<float(const Params&, float*)>& f, const Params& p, int slots,
                       const char* what) {
  std::array<float, 7> d{};
  const float value = f(p, d.data());
  EXPECT_NEAR(value, f(p, nullptr), 1e-7f * std::abs(value)) << what;
  auto field = [](Params& q, int slot) -> float& {
    switch (slot) {
      case 0: return q.alpha;
      case 1: return q.beta;
      case 2: return q.delta;
      case 3:
      case 4: return q.h;
      case 5: return q.eta;
      default: return q.kappa;
    }
  };
  for (int slot = 0; slot < slots; ++slot) {
    if (slot == 3 && slots != 5) continue;  // d/d sigma^2 is checked through slot 5
    Params lo = p, hi = p;
    const float x = field(lo, slot);
    const float h = slot == 2 ? 0.001f * p.h : std::max(1e-3f * std::abs(x), 1e-4f);
    field(lo, slot) = x - h;
    field(hi, slot) = x + h;
    const double fd = (double(f(hi, nullptr)) - double(f(lo, nullptr))) / (double(field(hi, slot)) - field(lo, slot));
    const double scale = std::abs(value) / std::max(std::abs(double(x)), 1e-2) + std::abs(fd);
    EXPECT_NEAR(d[slot], fd, 3e-3 * scale) << what << " slot " << slot + 1 << " at delta " << p.delta;
  }
}

TEST(TofProfiles, DerivativesMatchFiniteDifferences) {
  const std::vector<float> deltas = {-30.0f, -8.0f, -1.5f, 0.0f, 2.0f, 12.0f, 60.0f};
  for (bool on : {false, true}) {
    LorentzSwitch sw(on);
    for (float delta : deltas) {
      const Params p{delta, 0.5f, 0.05f, 10.0f, 0.4f, 30.0f, 1.5f};
      check_derivatives(b2b, p, 6, on ? "b2b pV" : "b2b G");
      check_derivatives(ic, p, 7, on ? "IC pV" : "IC G");
      std::array<float, 7> d{};
      const float v = on ? b2b(p, d.data()) : ic(p, d.data());
      (void)v;
      EXPECT_NEAR(d[3] * 0.36067376f * p.h, d[4], 1e-6f * std::abs(d[4]) + 1e-12f);
    }
  }
  for (float delta : deltas) {
    const Params g{delta, 0.5f, 0.05f, 18.0f, 0, 0, 0};
    std::array<float, 7> d{};
    gauss(g, d.data());
    check_derivatives(gauss, g, 4, "b2b gauss");
    // Slot 5 is d/dH for H = sqrt(8 ln 2 sigma^2).
    EXPECT_NEAR(d[4], 2.0f * d[3] * std::sqrt(18.0f * 0.18033688f), 1e-6f * std::abs(d[4]) + 1e-12f);
  }
}

TEST(TofProfiles, LorentzianSwitchAndEta) {
  const Params p{3.0f, 0.5f, 0.05f, 10.0f, 0.3f, 30.0f, 1.5f};
  std::array<float, 7> d{};
  {
    LorentzSwitch off(false);
    Params q = p;
    q.eta = 0.9f;
    EXPECT_EQ(b2b(p, d.data()), b2b(q));
    EXPECT_EQ(d[5], 0.0f);
    EXPECT_EQ(ic(p, d.data()), ic(q));
    EXPECT_EQ(d[5], 0.0f);
  }
  const Params g0{3.0f, 0.5f, 0.05f, 10.0f, 0.0f, 30.0f, 1.5f};
  float omega_g, omega_one;
  {
    LorentzSwitch off(false);
    omega_g = b2b(g0);
  }
  LorentzSwitch on(true);
  EXPECT_FLOAT_EQ(b2b(g0, d.data()), omega_g);
  Params l1 = g0;
  l1.eta = 1.0f;
  omega_one = b2b(l1);
  EXPECT_NEAR(d[5], omega_one - omega_g, 1e-6f);
}

TEST(TofProfiles, SplitCountAndGuards) {
  struct Case {
    double u;
    int n;
  } cases[] = {{199, 1}, {200, 1}, {600, 2}, {1000, 3}, {-5000, 1}, {0, 1}, {1400, 4}};
  for (const auto& c : cases) EXPECT_EQ(Exp_Split_Count(c.u), c.n) << c.u;

  // A product whose exponent alone would overflow stays finite.
  {
    const Params far{-2000.0f, 0.5f, 0.05f, 10.0f, 0, 0, 0};
    std::array<float, 7> d;
    d.fill(9.0f);
    EXPECT_EQ(b2b(far, d.data()), 0.0f);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d[i], 0.0f) << i;  // Omega_G below 1e-30, Lorentzian off
  }
  // Ikeda-Carpenter far before the peak: erfc(y) underflows, the asymptotic
  // form keeps the decay product finite and positive.
  // (sigma = 5: y >= 27 for the three alpha rates while exp(-delta^2/(2 sigma^2))
  // stays a normal single-precision number; kappa small makes R = 0, so the
  // value is the positive second difference over the rate.)
  const Params before{-55.0f, 6.0f, 0.05f, 11.774f, 0, 0.01f, 1.5f};
  const float v = ic(before);
  EXPECT_TRUE(std::isfinite(v));
  EXPECT_GT(v, 0.0f);
  // Gaussian-only form: below 1e-30 the first four slots are zeroed and the
  // fifth is left as it was.
  std::array<float, 7> d;
  d.fill(5.0f);
  gauss({-3000.0f, 0.5f, 0.05f, 4.0f, 0, 0, 0}, d.data());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(d[i], 0.0f);
  EXPECT_EQ(d[4], 5.0f);
}

}  // namespace
