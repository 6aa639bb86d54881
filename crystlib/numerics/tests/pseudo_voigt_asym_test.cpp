// Pseudo-Voigt with axial-divergence asymmetry: quadrature tables, unit area,
// the normalisation against a direct integral of the weight, the profile
// against a direct numerical convolution, and derivatives.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "crystlib/numerics/zorl_pseudo_voigt_asym.h"

namespace {

using namespace zorl;

class PseudoVoigtAsym : public ::testing::Test {
 protected:
  void SetUp() override {
    Init_Asym_Quadrature();
    Asym_Setup = {};
  }
};

struct Out {
  float dpos, dh, deta, dr, ds, p;
};

Out pv(float eta, float h, float r, float s, float x, float tth, int on = 1, int sw = 0) {
  Out o{};
  Pseudo_Voigt_Asym(eta, h, r, s, x, tth, o.dpos, o.dh, o.deta, o.dr, o.ds, o.p, on, sw);
  return o;
}

TEST_F(PseudoVoigtAsym, QuadratureTables) {
  EXPECT_TRUE(Quadrature_Ready);
  EXPECT_EQ(Gauss_Legendre_Nodes[0], 0.0f);
  const float n6[] = {0.23861919f, 0.66120940f, 0.93246949f};
  const float w6[] = {0.46791390f, 0.36076161f, 0.17132451f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(Gauss_Legendre_Nodes[1 + i], n6[i], 1e-7f);
    EXPECT_NEAR(Gauss_Legendre_Weights[1 + i], w6[i], 1e-7f);
  }
  EXPECT_NEAR(Gauss_Legendre_Nodes[4], 0.14887430f, 1e-7f);
  EXPECT_NEAR(Gauss_Legendre_Weights[4], 0.29552421f, 1e-7f);
  EXPECT_NEAR(Gauss_Legendre_Nodes[1883], 0.99999708f, 1e-7f);
  EXPECT_NEAR(Gauss_Legendre_Weights[1883], 0.0000074133f, 1e-10f);
  for (int i = 0; i < 14; ++i) {
    double sum = 0;
    for (int k = 1; k <= Rule_Sizes[i] / 2; ++k) {
      sum += Gauss_Legendre_Weights[Rule_Starts[i] + k];
      if (k > 1) {
        EXPECT_GT(Gauss_Legendre_Nodes[Rule_Starts[i] + k], Gauss_Legendre_Nodes[Rule_Starts[i] + k - 1]);
      }
    }
    EXPECT_NEAR(sum, 1.0, 2e-6) << Rule_Sizes[i];
    if (i > 0) {
      EXPECT_EQ(Rule_Starts[i], Rule_Starts[i - 1] + Rule_Sizes[i - 1] / 2);
    }
  }
}

TEST_F(PseudoVoigtAsym, PlainPseudoVoigtWhenOffOrNear90) {
  for (auto [on, tth] : {std::pair{0, 40.0f}, std::pair{1, 90.3f}}) {
    const Out o = pv(0.3f, 0.2f, 0.02f, 0.03f, tth + 0.05f, tth, on);
    float d1, d2, d3, p;
    Pseudo_Voigt_With_Derivatives(tth + 0.05f, tth, 0.3f, 0.2f, d1, d2, d3, p);
    EXPECT_EQ(o.p, p);
    EXPECT_EQ(o.dpos, d1);
    EXPECT_EQ(o.dh, d2);
    EXPECT_EQ(o.deta, d3);
    EXPECT_EQ(o.dr, 0.0f);
    EXPECT_EQ(o.ds, 0.0f);
  }
  // Beyond 6 FWHM the Gaussian is cut: the value is eta L exactly.
  const Out far = pv(0.3f, 0.2f, 0, 0, 41.5f, 40.0f, 0);
  float dl1, dl2, l;
  Lorentzian_With_Derivatives(41.5f, 40.0f, 0.2f, dl1, dl2, l);
  EXPECT_EQ(far.p, 0.3f * l);
}

double integrate_over_x(float eta, float h, float r, float s, float tth, double from, double to, double step) {
  double sum = 0;
  const long n = static_cast<long>((to - from) / step);
  for (long i = 0; i <= n; ++i) {
    const float x = static_cast<float>(from + i * step);
    sum += (i == 0 || i == n ? 0.5 : 1.0) * pv(eta, h, r, s, x, tth).p;
  }
  return sum * step;
}

TEST_F(PseudoVoigtAsym, UnitArea) {
  // Gaussian: the whole area lies within the window.
  EXPECT_NEAR(integrate_over_x(0.0f, 0.1f, 0.03f, 0.02f, 20.0f, 17.0, 21.0, 0.0005), 1.0, 1e-3);
  EXPECT_NEAR(integrate_over_x(0.0f, 0.1f, 0.03f, 0.02f, 150.0f, 149.0, 153.0, 0.0005), 1.0, 1e-3);
  // Pseudo-Voigt: add the Lorentzian tails beyond the window (eta H / (pi d)
  // for both sides at distance d).
  const double d = 30.0;
  EXPECT_NEAR(integrate_over_x(0.5f, 0.1f, 0.03f, 0.02f, 60.0f, 60.0 - d, 60.0 + d, 0.0005) + 0.5 * 0.1 / (M_PI * d),
              1.0, 2e-3);
}

// The weight g of the quadrature over the asymmetric range, written from
// its definition in double precision; guarded drops the singular part within
// c^2 - cos^2(2theta) <= 1e-5 as the quadrature does.
double rho_of(double two_phi_deg, const Asym_Setup_Type& a, bool guarded = true) {
  const double c = std::cos(two_phi_deg * M_PI / 180.0);
  const double c2 = a.Cos_TwoTheta;
  const double diff = c * c - c2 * c2;
  return diff > (guarded ? 1e-5 : 0.0) ? std::abs(c2) / std::sqrt(diff) : 0.0;
}

bool on_plateau(double two_phi_deg, const Asym_Setup_Type& a) {
  return std::abs(two_phi_deg - a.TwoPhi_M) > std::abs(a.TwoPhi_I - a.TwoPhi_M);
}

double weight(double two_phi_deg, const Asym_Setup_Type& a, bool guarded = true) {
  const double c = std::cos(two_phi_deg * M_PI / 180.0);
  const double rho = rho_of(two_phi_deg, a, guarded);
  if (on_plateau(two_phi_deg, a)) return 2.0 * std::min(a.Se, a.De) * rho / std::abs(c);
  return std::abs((a.Sum * rho - 1.0) / c);
}

TEST_F(PseudoVoigtAsym, NormalisationAndItsDerivatives) {
  struct Case {
    float tth, r, s;
  } cases[] = {{25.0f, 0.03f, 0.015f}, {10.0f, 0.01f, 0.015f}, {12.0f, 0.02f, 0.02f}, {35.0f, 0.01f, 0.04f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tth << " " << c.r << " " << c.s);
    pv(0.3f, 0.1f, c.r, c.s, c.tth, c.tth);
    const Asym_Setup_Type a = Asym_Setup;
    // N is the integral of the (unguarded) weight over [2phi_m, 2theta_B] in
    // radians divided by 2 D_e; 2phi = 2theta_B - u^2 removes the 1/sqrt
    // singularity at the peak. Single-precision set-up: within 2 percent.
    const int n = 400000;
    const double top = std::sqrt(c.tth - a.TwoPhi_M);
    double sum = 0;
    for (int i = 0; i < n; ++i) {
      const double u = (i + 0.5) * top / n;
      sum += weight(c.tth - u * u, a, false) * 2.0 * u;
    }
    const double integral = sum * top / n * M_PI / 180.0 / (2.0 * a.De);
    EXPECT_NEAR(a.Norm, integral, 2e-2 * integral);
    // dN/dS_e and dN/dD_e against finite differences of N (S_e = r, D_e = s).
    if (std::abs(c.r - c.s) < 1e-3f) continue;  // the formula switches at S_e = D_e
    auto norm_at = [&](float r, float s) {
      pv(0.3f, 0.1f, r, s, c.tth, c.tth);
      return double(Asym_Setup.Norm);
    };
    const float e = 1e-4f;
    const double d_se = (norm_at(c.r + e, c.s) - norm_at(c.r - e, c.s)) / (2.0 * e);
    const double d_de = (norm_at(c.r, c.s + e) - norm_at(c.r, c.s - e)) / (2.0 * e);
    EXPECT_NEAR(a.dNorm_dSe, d_se, 1e-2 * std::abs(d_se) + 2e-2);
    EXPECT_NEAR(a.dNorm_dDe, d_de, 1e-2 * std::abs(d_de) + 2e-2);
  }
}

// Direct convolution: the weight times the pseudo-Voigt, integrated with a
// fine midpoint rule over the asymmetric range and divided by the integral of
// the weight.
double direct_profile(float eta, float h, float x, const Asym_Setup_Type& a, float tth) {
  const int n = 200000;
  const double lo = a.TwoPhi_M, hi = tth;
  double num = 0, den = 0;
  for (int i = 0; i < n; ++i) {
    const double phi = lo + (i + 0.5) * (hi - lo) / n;
    const double g = weight(phi, a);
    const double dx = x - phi;
    const double u = std::pow(1.6651092223 * dx / h, 2);
    const double gauss = std::abs(dx) / h > 6 ? 0.0 : 0.9394372787 * std::exp(-u) / h;
    const double lor = 0.6366197724 * h / (h * h + 4 * dx * dx);
    num += g * ((1 - eta) * gauss + eta * lor);
    den += g;
  }
  return num / den;
}

TEST_F(PseudoVoigtAsym, AgainstDirectConvolution) {
  const float tth = 25.0f, h = 0.12f, eta = 0.4f, r = 0.03f, s = 0.015f;
  pv(eta, h, r, s, tth, tth);
  const Asym_Setup_Type a = Asym_Setup;
  ASSERT_GT(a.N_Rule, 100);
  double peak = 0;
  for (float x = tth - 1.2f; x <= tth + 0.5f; x += 0.05f) peak = std::max(peak, direct_profile(eta, h, x, a, tth));
  for (float x = tth - 1.2f; x <= tth + 0.5f; x += 0.05f) {
    const double expected = direct_profile(eta, h, x, a, tth);
    EXPECT_NEAR(pv(eta, h, r, s, x, tth).p, expected, 2e-3 * peak) << x;
  }
}

TEST_F(PseudoVoigtAsym, RuleSizeFollowsTheRange) {
  // Choose the sum of the effective parameters so that 2theta_B - 2phi_m is
  // the wanted number of degrees (with s = 0 and the switch set, S_e = D_e =
  // r/2).
  auto rule_for = [](float tth, double range_deg) {
    const double c2 = std::cos(tth * M_PI / 180.0);
    const double cm = std::cos((tth - range_deg) * M_PI / 180.0);
    const double sum = std::sqrt((cm / c2) * (cm / c2) - 1.0);
    Asym_Setup = {};
    pv(0.5f, 0.1f, static_cast<float>(sum), 0.0f, tth, tth, 1, 1);
    return Asym_Setup.N_Rule;
  };
  EXPECT_EQ(rule_for(40.0f, 0.0065), 6);
  EXPECT_EQ(rule_for(40.0f, 0.0071), 10);
  EXPECT_EQ(rule_for(40.0f, 0.7995), 800);
  EXPECT_EQ(rule_for(40.0f, 0.8015), 1000);
  // Above 90 degrees the range is negative: the 6-point rule.
  Asym_Setup = {};
  pv(0.5f, 0.1f, 0.03f, 0.02f, 120.0f, 120.0f);
  EXPECT_LT(Asym_Setup.TwoPhi_M, 360.0f);
  EXPECT_EQ(Asym_Setup.N_Rule, 6);
}

TEST_F(PseudoVoigtAsym, EffectiveParametersAndCache) {
  // Switch set and s = 0: both effective parameters are r/2, no plateau.
  Out o = pv(0.5f, 0.1f, 0.04f, 0.0f, 30.0f, 30.0f, 1, 1);
  EXPECT_FLOAT_EQ(Asym_Setup.Se, 0.02f);
  EXPECT_FLOAT_EQ(Asym_Setup.De, 0.02f);
  EXPECT_EQ(Asym_Setup.TwoPhi_I, 30.0f);
  (void)o;
  // Either parameter within 1e-6 of 0: no plateau either.
  pv(0.5f, 0.1f, 0.04f, 0.04f, 30.5f, 30.5f, 1, 1);  // S_e = 0
  EXPECT_EQ(Asym_Setup.TwoPhi_I, 30.5f);
  // A second call with the same inputs and another switch reuses the set-up.
  pv(0.5f, 0.1f, 0.03f, 0.01f, 31.0f, 31.0f, 1, 0);
  const float se = Asym_Setup.Se;
  pv(0.5f, 0.1f, 0.03f, 0.01f, 31.0f, 31.0f, 1, 1);
  EXPECT_EQ(Asym_Setup.Se, se);
  EXPECT_FLOAT_EQ(se, 0.03f);
}

TEST_F(PseudoVoigtAsym, Derivatives) {
  const float tth = 25.0f, h = 0.12f, eta = 0.4f;
  for (auto [r, s, sw] : {std::tuple{0.03f, 0.015f, 0}, std::tuple{0.01f, 0.015f, 0}, std::tuple{0.04f, 0.0f, 1}})
    for (float x : {24.3f, 24.8f, 24.95f, 25.02f, 25.1f}) {
      SCOPED_TRACE(testing::Message() << "r " << r << " s " << s << " x " << x);
      const Out o = pv(eta, h, r, s, x, tth, 1, sw);
      auto fd = [&](auto f, float step) { return (double(f(step)) - double(f(-step))) / (2.0 * step); };
      // FWHM and eta against finite differences.
      const double d_h = fd([&](float e) { return pv(eta, h + e, r, s, x, tth, 1, sw).p; }, 1e-3f);
      const double d_eta = fd([&](float e) { return pv(eta + e, h, r, s, x, tth, 1, sw).p; }, 1e-2f);
      EXPECT_NEAR(o.dh, d_h, 2e-3 * std::abs(d_h) + 2e-2);
      EXPECT_NEAR(o.deta, d_eta, 2e-3 * std::abs(d_eta) + 1e-3);
      // The position derivative is the weighted mean of the component
      // derivatives (the weights' own dependence on 2theta_B is not
      // differentiated): minus the derivative with respect to x.
      const double d_x = fd([&](float e) { return pv(eta, h, r, s, x + e, tth, 1, sw).p; }, 1e-3f);
      EXPECT_NEAR(o.dpos, -d_x, 2e-3 * std::abs(d_x) + 5e-2);
    }
}

// The asymmetry derivatives are those of the value the routine returns:
// central differences of P itself. P carries single-precision noise of a few
// 1e-5 relative (sums over nodes next to the singular end of the weight), so
// the step is the largest of 1e-3, 5e-4, 2.5e-4 that keeps the quadrature rule
// on both sides (a rule change is a step in P, not a slope). Both orders of
// the parameters, so the larger one is checked in either slot, with and
// without the half-sum form, below the plateau, on it and past the peak.
TEST_F(PseudoVoigtAsym, AsymmetryDerivativesAgainstFiniteDifferences) {
  // Beyond 90 degrees the asymmetric side is the high-angle one (cos 2phi < 0).
  for (const float tth : {25.0f, 110.0f, 135.0f}) {
    const float h = 0.12f, eta = 0.4f, side = tth > 90.0f ? -1.0f : 1.0f;
    struct Case {
      float r, s;
      int sw;
    };
    const std::vector<Case> low = {{0.03f, 0.015f, 0}, {0.015f, 0.03f, 0}, {0.01f, 0.015f, 0}, {0.052f, 0.02f, 0},
                                   {0.02f, 0.052f, 0}, {0.04f, 0.0f, 1},   {0.06f, 0.02f, 1},  {0.035f, 1.0e-4f, 0}};
    // Beyond 90 degrees the range holds a few nodes only: where S_e and D_e
    // are close, the plateau edge sits next to a node whose weight is cut
    // (c^2 - cos^2(2theta) <= 1e-5), and a step across that edge is a jump of
    // the value, not a slope; those cases are left to the low angle.
    const std::vector<Case> high = {{0.03f, 0.015f, 0}, {0.015f, 0.03f, 0}, {0.052f, 0.02f, 0},
                                    {0.02f, 0.052f, 0}, {0.03f, 0.01f, 0},  {0.06f, 0.02f, 1}};
    for (const auto& c : tth > 90.0f ? high : low)
      for (float offset : {-0.7f, -0.2f, -0.05f, 0.02f, 0.1f}) {
        const float x = tth + side * offset;
        SCOPED_TRACE(testing::Message() << "2theta " << tth << " r " << c.r << " s " << c.s << " sw " << c.sw << " x "
                                        << x);
        const Out o = pv(eta, h, c.r, c.s, x, tth, 1, c.sw);
        const int rule = Asym_Setup.N_Rule;
        // Central difference along (dr, ds), or NaN when every step changes the
        // rule.
        auto slope = [&](float dr, float ds) {
          for (float e : {1e-3f, 5e-4f, 2.5e-4f}) {
            const float hi = pv(eta, h, c.r + e * dr, std::max(0.0f, c.s + e * ds), x, tth, 1, c.sw).p;
            const int rule_hi = Asym_Setup.N_Rule;
            const float lo = pv(eta, h, c.r - e * dr, std::max(0.0f, c.s - e * ds), x, tth, 1, c.sw).p;
            if (rule_hi == rule && Asym_Setup.N_Rule == rule) return (double(hi) - double(lo)) / (2.0 * e);
          }
          return std::nan("");
        };
        const double d_r = slope(1, 0);
        // s = 1e-4 sits in the half-sum form; a step in s must not leave it.
        const double d_s =
            c.s < 2e-4f
                ? (pv(eta, h, c.r, 1.9e-4f, x, tth, 1, c.sw).p - pv(eta, h, c.r, 1e-5f, x, tth, 1, c.sw).p) / 1.8e-4
                : slope(0, 1);
        ASSERT_FALSE(std::isnan(d_r) || std::isnan(d_s));
        const double scale = std::abs(d_r) + std::abs(d_s) + o.p;
        EXPECT_NEAR(o.dr, d_r, 3e-2 * scale);
        EXPECT_NEAR(o.ds, d_s, 3e-2 * scale);
      }
  }
}

// Beyond 90 degrees, with both the plateau and the part below it in the
// range, the weights of the two parts once had opposite signs: the profile
// went negative and jumped with every small change of D_L.
TEST_F(PseudoVoigtAsym, HighAngleProfileIsPositiveAndSmoothInDL) {
  const float tth = 110.05f;
  std::vector<float> before;
  for (const float d_l : {0.010f, 0.011f, 0.012f}) {
    pv(0.3f, 0.15f, 0.03f, d_l, tth, tth);
    ASSERT_GT(Asym_Setup.TwoPhi_M,
              Asym_Setup.TwoPhi_I);  // a plateau and a part below it
    std::vector<float> now;
    for (float x = tth - 0.15f; x < tth + 0.2f; x += 0.04f) {
      const float p = pv(0.3f, 0.15f, 0.03f, d_l, x, tth).p;
      EXPECT_GT(p, 0.0f) << d_l << " " << x;
      now.push_back(p);
    }
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(now[i], before[i], 0.02f * before[i] + 0.01f) << d_l;
    before = now;
  }
  EXPECT_NEAR(integrate_over_x(0.0f, 0.15f, 0.03f, 0.01f, tth, tth - 2.0, tth + 2.0, 0.0005), 1.0, 2e-3);
}

TEST_F(PseudoVoigtAsym, ArrayFormGivesTheSameValues) {
  std::vector<float> x, p(41);
  for (int i = 0; i <= 40; ++i) x.push_back(24.0f + 0.03f * i);
  Pseudo_Voigt_Asym_Array(x, p, 25.0f, 0.4f, 0.12f, 0.03f, 0.015f);
  for (int i = 0; i <= 40; ++i) EXPECT_FLOAT_EQ(p[i], pv(0.4f, 0.12f, 0.03f, 0.015f, x[i], 25.0f).p) << i;
  // Strided: every other element of both arrays; the others stay.
  std::vector<float> xs(82, -1.0f), ps(82, -2.0f);
  for (int i = 0; i <= 40; ++i) xs[2 * i] = x[i];
  Pseudo_Voigt_Asym_Array(xs.data(), 2, ps.data(), 2, 41, 25.0f, 0.4f, 0.12f, 0.03f, 0.015f);
  for (int i = 0; i <= 40; ++i) {
    EXPECT_EQ(ps[2 * i], p[i]) << i;
    EXPECT_EQ(ps[2 * i + 1], -2.0f) << i;
  }
  // Asymmetry off when both parameters are below 1e-5 in sum.
  Pseudo_Voigt_Asym_Array(x, p, 25.0f, 0.4f, 0.12f, 0.0f, 0.0f);
  for (int i = 0; i <= 40; ++i) EXPECT_FLOAT_EQ(p[i], pv(0.4f, 0.12f, 0, 0, x[i], 25.0f, 0).p) << i;
}

}  // namespace

namespace {

using namespace zorl;

Out pv_older(float eta, float h, float r, float s, float x, float tth, int on = 1, int sw = 0) {
  Out o{};
  Pseudo_Voigt_Asym_Older_Build(eta, h, r, s, x, tth, o.dpos, o.dh, o.deta, o.dr, o.ds, o.p, on, sw);
  return o;
}

TEST_F(PseudoVoigtAsym, OlderBuildDifferences) {
  // Away from the differences both builds agree to single-precision rounding
  // in the value and the shape derivatives. The asymmetry derivatives differ:
  // the older build divides by the analytic normalisation, which the
  // finite-difference test above shows to be wrong for the larger parameter.
  for (float x : {24.5f, 24.9f, 25.05f}) {
    Asym_Setup = {};
    const Out a = pv(0.4f, 0.12f, 0.03f, 0.015f, x, 25.0f);
    Asym_Setup = {};
    const Out b = pv_older(0.4f, 0.12f, 0.03f, 0.015f, x, 25.0f);
    EXPECT_NEAR(a.p, b.p, 1e-4f * a.p + 1e-6f) << x;
    EXPECT_NEAR(a.dpos, b.dpos, 1e-3f * std::abs(a.dpos) + 1e-3f) << x;
    EXPECT_NEAR(a.dh, b.dh, 1e-3f * std::abs(a.dh) + 1e-3f) << x;
  }
  // No shortcut near 90 degrees.
  Asym_Setup = {};
  const Out near90 = pv_older(0.4f, 0.12f, 0.03f, 0.015f, 90.3f, 90.3f);
  float d1, d2, d3, plain;
  Pseudo_Voigt_With_Derivatives(90.3f, 90.3f, 0.4f, 0.12f, d1, d2, d3, plain);
  EXPECT_TRUE(std::isfinite(near90.p));
  EXPECT_NE(near90.p, plain);
  // s below 2e-4 with the switch off: the older build keeps S_e = r, D_e = s.
  Asym_Setup = {};
  pv_older(0.4f, 0.12f, 0.03f, 1e-4f, 30.0f, 30.0f);
  EXPECT_FLOAT_EQ(Asym_Setup.Se, 0.03f);
  Asym_Setup = {};
  pv(0.4f, 0.12f, 0.03f, 1e-4f, 30.0f, 30.0f);
  EXPECT_FLOAT_EQ(Asym_Setup.Se, (0.03f - 1e-4f) / 2);
  // S_e = 5e-7 (half-sum form): a plateau in the older build, which drops it
  // only for an exact zero; none in the newer, which drops it within 1e-6.
  Asym_Setup = {};
  pv_older(0.4f, 0.12f, 0.02f, 0.019999f, 30.0f, 30.0f, 1, 1);
  EXPECT_GT(Asym_Setup.Se, 0.0f);
  EXPECT_LT(Asym_Setup.Se, 1e-6f);
  EXPECT_NE(Asym_Setup.TwoPhi_I, 30.0f);
  Asym_Setup = {};
  pv(0.4f, 0.12f, 0.02f, 0.019999f, 30.0f, 30.0f, 1, 1);
  EXPECT_EQ(Asym_Setup.TwoPhi_I, 30.0f);
  // Unit area holds for the older form as well.
  double sum = 0;
  Asym_Setup = {};
  for (int i = 0; i <= 8000; ++i)
    sum += (i == 0 || i == 8000 ? 0.5 : 1.0) * pv_older(0.0f, 0.1f, 0.03f, 0.02f, 17.0f + i * 0.0005f, 20.0f).p;
  EXPECT_NEAR(sum * 0.0005, 1.0, 1e-3);
}

}  // namespace
