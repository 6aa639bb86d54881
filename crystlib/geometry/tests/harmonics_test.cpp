// Real, density-normalised and cubic harmonics checked by integration over
// the sphere and by closed forms; spherical Bessel functions and the radial
// integrals against closed forms and numerical integration.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "crystlib/geometry/geometry_quadrature.h"
#include "crystlib/geometry/zorl_spherical_harmonics.h"

namespace zorl {
namespace {

constexpr double pi = std::numbers::pi;

class Harmonics : public ::testing::Test {
 protected:
  void SetUp() override { Geometry_3D_Error_State.reset(); }
};

RealVec3 direction(double theta, double phi) {
  return RealVec3{{static_cast<float>(std::sin(theta) * std::cos(phi)),
                   static_cast<float>(std::sin(theta) * std::sin(phi)), static_cast<float>(std::cos(theta))}};
}

auto gauss_legendre(int n) { return Gauss_Legendre_Rule(n); }

// Product rule exact for products of harmonics up to degree 2*lmax:
// Gauss-Legendre in cos(theta), equal steps in phi.
double sphere_integral_smooth(const std::function<double(const RealVec3&)>& f) {
  static const auto gl = gauss_legendre(32);
  constexpr int nphi = 64;
  double s = 0;
  for (const auto& [x, w] : gl)
    for (int k = 0; k < nphi; ++k) s += w * (2 * pi / nphi) * f(direction(std::acos(x), 2 * pi * (k + 0.5) / nphi));
  return s;
}

struct Harm {
  int l, m, kind;
};
std::vector<Harm> harmonics_up_to(int lmax) {
  std::vector<Harm> h;
  for (int l = 0; l <= lmax; ++l) {
    h.push_back({l, 0, 1});
    for (int m = 1; m <= l; ++m) h.push_back({l, m, 1}), h.push_back({l, m, 0});
  }
  return h;
}

TEST_F(Harmonics, GaussLegendreRuleIsExactToDegree2nMinus1) {
  for (int n : {1, 6, 20, 32}) {
    const auto rule = gauss_legendre(n);
    ASSERT_EQ(rule.size(), static_cast<size_t>(n));
    for (int d = 0; d <= 2 * n - 1; ++d) {
      double s = 0;
      for (const auto& [x, w] : rule) s += w * std::pow(x, d);
      EXPECT_NEAR(s, d % 2 == 0 ? 2.0 / (d + 1) : 0.0, 1e-14) << n << " " << d;
    }
  }
}

TEST_F(Harmonics, RealHarmonicsAreOrthonormalOverTheSphere) {
  const auto hs = harmonics_up_to(7);
  for (size_t a = 0; a < hs.size(); ++a)
    for (size_t b = a; b < hs.size(); ++b) {
      const double s = sphere_integral_smooth([&](const RealVec3& v) {
        return static_cast<double>(Real_Harmonic_Vector(hs[a].l, hs[a].m, hs[a].kind, v)) *
               Real_Harmonic_Vector(hs[b].l, hs[b].m, hs[b].kind, v);
      });
      EXPECT_NEAR(s, a == b ? 1.0 : 0.0, 2e-6) << hs[a].l << hs[a].m << hs[a].kind << " " << hs[b].l << hs[b].m
                                               << hs[b].kind;
    }
}

TEST_F(Harmonics, RealHarmonicValuesAndArguments) {
  const RealVec3 ex{{1, 0, 0}}, ey{{0, 1, 0}}, ez{{0, 0, 1}};
  const double y1 = std::sqrt(3 / (4 * pi));
  EXPECT_EQ(Real_Harmonic_Vector(0, 0, 1, ex), 0.2820948f);
  EXPECT_EQ(Real_Harmonic_Vector(0, 0, 0, RealVec3{}), 0.2820948f);  // the constant needs no direction
  EXPECT_FLOAT_EQ(Real_Harmonic_Vector(1, 0, 1, ez), y1);
  // Condon-Shortley phase: the m = 1 harmonics are -sqrt(3/4pi) x and -sqrt(3/4pi) y.
  EXPECT_FLOAT_EQ(Real_Harmonic_Vector(1, 1, 1, ex), -y1);
  EXPECT_FLOAT_EQ(Real_Harmonic_Vector(1, 1, 0, ey), -y1);
  EXPECT_FLOAT_EQ(Real_Harmonic_Vector(2, 0, 1, ez), std::sqrt(5 / (4 * pi)));
  EXPECT_FLOAT_EQ(Real_Harmonic_Vector(2, 2, 1, ex), 0.25 * std::sqrt(15 / pi));
  // xyz form of the (3, 2, sin) harmonic at [111].
  const RealVec3 d111{{1, 1, 1}};
  EXPECT_FLOAT_EQ(Real_Harmonic_Vector(3, 2, 0, d111), 0.5 * std::sqrt(105 / pi) / (3 * std::sqrt(3.0)));
  // Unnormalised vectors are normalised; nearly unit ones (within 2e-5) are taken as they are.
  EXPECT_FLOAT_EQ(Real_Harmonic_Vector(4, 3, 1, RealVec3{{3, -1, 2}}),
                  Real_Harmonic_Vector(4, 3, 1, RealVec3{{3 / std::sqrt(14.f), -1 / std::sqrt(14.f), 2 / std::sqrt(14.f)}}));
  const double z = 1.000005f;
  EXPECT_FLOAT_EQ(Real_Harmonic_Vector(2, 0, 1, RealVec3{{0, 0, 1.000005f}}), std::sqrt(5 / (4 * pi)) * (3 * z * z - 1) / 2);
  // Zero and too short vectors, orders outside 0..l, the sine form of m = 0.
  EXPECT_EQ(Real_Harmonic_Vector(2, 1, 1, RealVec3{}), 0.0f);
  EXPECT_EQ(Real_Harmonic_Vector(2, 1, 1, RealVec3{{0.003f, 0, 0}}), 0.0f);
  EXPECT_NE(Real_Harmonic_Vector(2, 0, 1, RealVec3{{0, 0, 0.004f}}), 0.0f);
  EXPECT_EQ(Real_Harmonic_Vector(2, 3, 1, ex), 0.0f);
  EXPECT_EQ(Real_Harmonic_Vector(2, -1, 1, ex), 0.0f);
  EXPECT_EQ(Real_Harmonic_Vector(3, 0, 0, RealVec3{{1, 2, 3}}), 0.0f);
  // Kind: >= 1 cosine, < 1 sine (negative kinds too).
  EXPECT_FLOAT_EQ(Real_Harmonic_Vector(1, 1, 5, ex), -y1);
  EXPECT_FLOAT_EQ(Real_Harmonic_Vector(1, 1, -3, ey), -y1);
}

TEST_F(Harmonics, DensityNormalisation) {
  EXPECT_FLOAT_EQ(Real_Harmonic_Normalized(0, 0, 1, RealVec3{{0.3f, -2, 1}}), 1 / (4 * pi));
  // Closed forms: d10 = cos(theta)/pi; d20 = 3 sqrt(3)/(8 pi) (3 cos^2 - 1).
  EXPECT_FLOAT_EQ(Real_Harmonic_Normalized(1, 0, 1, RealVec3{{0, 0, 1}}), 1 / pi);
  EXPECT_FLOAT_EQ(Real_Harmonic_Normalized(1, 1, 1, RealVec3{{1, 0, 0}}), -1 / pi);  // the factor is positive
  EXPECT_FLOAT_EQ(Real_Harmonic_Normalized(2, 0, 1, RealVec3{{0, 0, 1}}), 3 * std::sqrt(3.0) / (4 * pi));
  // Integral of |d| over the sphere is 2 for every tabulated l >= 1: theta by
  // midpoints (|d| has kinks), phi by Gauss-Legendre between the zeros of
  // cos(m phi) or sin(m phi).
  static const auto gl = gauss_legendre(6);
  constexpr int ntheta = 1600;
  for (const auto& h : harmonics_up_to(10)) {
    if (h.l == 0) continue;
    const int panels = h.m == 0 ? 1 : 2 * h.m;
    const double width = 2 * pi / panels, phi0 = h.kind >= 1 && h.m > 0 ? pi / (2 * h.m) : 0.0;
    double s = 0;
    for (int i = 0; i < ntheta; ++i) {
      const double t = pi * (i + 0.5) / ntheta;
      for (int p = 0; p < panels; ++p)
        for (const auto& [z, w] : gl) {
          const double phi = phi0 + width * (p + 0.5 + 0.5 * z);
          s += (pi / ntheta) * std::sin(t) * 0.5 * width * w *
               std::fabs(Real_Harmonic_Normalized(h.l, h.m, h.kind, direction(t, phi)));
        }
    }
    EXPECT_NEAR(s, 2.0, 1e-4) << "l " << h.l << " m " << h.m << " kind " << h.kind;
  }
  // Outside the table.
  EXPECT_EQ(Real_Harmonic_Normalized(11, 0, 1, RealVec3{{0, 0, 1}}), 0.0f);
  EXPECT_EQ(Real_Harmonic_Normalized(3, 4, 1, RealVec3{{0, 0, 1}}), 0.0f);
  EXPECT_EQ(Real_Harmonic_Normalized(3, -1, 1, RealVec3{{0, 0, 1}}), 0.0f);
  EXPECT_EQ(Harmonic_Density_Factor(4, 0, 0), 0.0);
}

// Proper rotations and the inversion/mirrors of the cubic groups.
using Op = std::function<RealVec3(const RealVec3&)>;
const Op c4z = [](const RealVec3& v) { return RealVec3{{-v(2), v(1), v(3)}}; };
const Op c2z = [](const RealVec3& v) { return RealVec3{{-v(1), -v(2), v(3)}}; };
const Op c3 = [](const RealVec3& v) { return RealVec3{{v(3), v(1), v(2)}}; };
const Op inv = [](const RealVec3& v) { return RealVec3{{-v(1), -v(2), -v(3)}}; };
const Op mxy = [](const RealVec3& v) { return RealVec3{{v(2), v(1), v(3)}}; };

TEST_F(Harmonics, CubicHarmonicsInvariantAndOrthonormal) {
  struct Row {
    int l, j;
    std::vector<Op> invariant;  // generators of its group
    std::vector<Op> odd;        // operations that change its sign
  };
  const std::vector<Row> rows = {
      {0, 1, {c4z, c3, inv}, {}},       {4, 1, {c4z, c3, inv}, {}},     {6, 1, {c4z, c3, inv}, {}},
      {8, 1, {c4z, c3, inv}, {}},       {10, 1, {c4z, c3, inv}, {}},    {6, 2, {c2z, c3, inv}, {c4z}},
      {10, 2, {c2z, c3, inv}, {c4z}},   {3, 1, {c2z, c3, mxy}, {c4z}},  {7, 1, {c2z, c3, mxy}, {c4z}},
      {9, 1, {c2z, c3, mxy}, {c4z}},    {9, 2, {c4z, c3}, {mxy}},
  };
  const std::vector<RealVec3> points = {direction(0.3, 0.2), direction(1.1, -2.0), direction(2.2, 0.9),
                                        direction(1.7, 2.8)};
  for (const auto& r : rows) {
    SCOPED_TRACE("K(" + std::to_string(r.l) + "," + std::to_string(r.j) + ")");
    for (const auto& p : points) {
      const float k = Cubic_Harmonic(r.l, r.j, p);
      EXPECT_GT(std::fabs(k), 1e-4f);
      for (const auto& g : r.invariant) EXPECT_NEAR(Cubic_Harmonic(r.l, r.j, g(p)), k, 2e-6f);
      for (const auto& g : r.odd) EXPECT_NEAR(Cubic_Harmonic(r.l, r.j, g(p)), -k, 2e-6f);
    }
  }
  for (size_t a = 0; a < rows.size(); ++a)
    for (size_t b = a; b < rows.size(); ++b) {
      const double s = sphere_integral_smooth([&](const RealVec3& v) {
        return static_cast<double>(Cubic_Harmonic(rows[a].l, rows[a].j, v)) * Cubic_Harmonic(rows[b].l, rows[b].j, v);
      });
      EXPECT_NEAR(s, a == b ? 1.0 : 0.0, 2e-6);
    }
  EXPECT_FALSE(Geometry_3D_Error_State.error);
  // Closed forms: K4 is proportional to x^4 + y^4 + z^4 - 3/5, so
  // K4[111] / K4[001] = (1/3 - 3/5) / (1 - 3/5); K3 = sqrt(105/pi)/2 xyz.
  EXPECT_FLOAT_EQ(Cubic_Harmonic(4, 1, RealVec3{{1, 1, 1}}) / Cubic_Harmonic(4, 1, RealVec3{{0, 0, 1}}), -2.0f / 3);
  EXPECT_FLOAT_EQ(Cubic_Harmonic(4, 1, RealVec3{{0, 0, 1}}), std::sqrt(7.0 / 12) * std::sqrt(9 / (4 * pi)));
  EXPECT_FLOAT_EQ(Cubic_Harmonic(3, 1, RealVec3{{1, -1, 1}}), -0.5 * std::sqrt(105 / pi) / (3 * std::sqrt(3.0)));
  EXPECT_FLOAT_EQ(Cubic_Harmonic(0, 1, RealVec3{{1, -1, 1}}), 0.2820948f);
}

TEST_F(Harmonics, CubicHarmonicNotAvailable) {
  for (auto [l, j] : {std::pair{2, 1}, {5, 1}, {4, 2}, {7, 2}, {12, 1}, {-1, 1}}) {
    Geometry_3D_Error_State.reset();
    EXPECT_EQ(Cubic_Harmonic(l, j, RealVec3{{1, 2, 3}}), 0.0f);
    ASSERT_TRUE(Geometry_3D_Error_State.error);
    const std::string text = "Cubic harmonic not available: l = " + std::to_string(l) + ", j = " + std::to_string(j);
    EXPECT_EQ(Geometry_3D_Error_State.message, text + std::string(150 - text.size(), ' '));
  }
}

TEST_F(Harmonics, SphericalBesselClosedForms) {
  const std::vector<double> xs = {0.1, 0.3, 1.0, 1.7, 2.5, std::numbers::pi, 4.4934, 10.0, 37.5, -3.7, -0.6};
  for (double x : xs) {
    for (int L : {2, 3, 12}) {
      int lmax = -5;
      std::vector<double> j, dj;
      Spherical_Bessel_Values(L, x, lmax, j, dj);
      ASSERT_EQ(lmax, L);
      ASSERT_EQ(j.size(), static_cast<size_t>(L + 1));
      ASSERT_EQ(dj.size(), static_cast<size_t>(L + 1));
      const double s = std::sin(x), c = std::cos(x);
      const double j0 = s / x, j1 = s / (x * x) - c / x, j2 = (3 / (x * x) - 1) * s / x - 3 * c / (x * x);
      EXPECT_NEAR(j[0], j0, 1e-14) << x;
      EXPECT_NEAR(j[1], j1, 1e-13) << x;
      EXPECT_NEAR(j[2], j2, 1e-12) << x;
      EXPECT_NEAR(dj[0], -j1, 1e-13) << x;
      EXPECT_NEAR(dj[1], j0 - 2 * j1 / x, 1e-12) << x;
      EXPECT_NEAR(dj[2], j1 - 3 * j2 / x, 1e-11) << x;
      // Every order against the standard library's.
      for (int l = 0; l <= L; ++l) {
        const double ref = (x < 0 && l % 2 == 1 ? -1 : 1) * std::sph_bessel(l, std::fabs(x));
        EXPECT_NEAR(j[l], ref, 1e-13 + 1e-10 * std::fabs(ref)) << "x " << x << " l " << l;
      }
    }
  }
  // Small arguments: j_l(x) = x^l / (2l+1)!! (1 - x^2/(2(2l+3))) to high accuracy.
  int lmax = 0;
  std::vector<double> j, dj;
  Spherical_Bessel_Values(10, 1e-3, lmax, j, dj);
  double df = 1;
  for (int l = 0; l <= 10; ++l) {
    df *= 2 * l + 1;
    const double series = std::pow(1e-3, l) / df * (1 - 1e-6 / (2 * (2 * l + 3)));
    EXPECT_NEAR(j[l] / series, 1.0, 1e-12) << l;
  }
  EXPECT_NEAR(dj[1], 1.0 / 3, 1e-6);
}

TEST_F(Harmonics, SphericalBesselLimitsAndArguments) {
  int lmax = 0;
  std::vector<double> j, dj;
  Spherical_Bessel_Values(4, 1e-31, lmax, j, dj);
  EXPECT_EQ(j, (std::vector<double>{1, 0, 0, 0, 0}));
  EXPECT_EQ(dj, (std::vector<double>{0, 1.0 / 3, 0, 0, 0}));
  Spherical_Bessel_Values(0, -1e-30, lmax, j, dj);
  EXPECT_EQ(j, std::vector<double>{1});
  EXPECT_EQ(dj, std::vector<double>{0});
  // j_0' = -j_1 also when only order 0 is asked for.
  Spherical_Bessel_Values(0, 2.0, lmax, j, dj);
  EXPECT_NEAR(dj[0], -(std::sin(2.0) / 4 - std::cos(2.0) / 2), 1e-15);
  Spherical_Bessel_Values(-1, 2.0, lmax, j, dj);
  EXPECT_EQ(lmax, -1);
  EXPECT_TRUE(j.empty() && dj.empty());
  // Very small argument and high order: values far below the double range
  // come out as 0, never as NaN or infinity.
  Spherical_Bessel_Values(60, 1e-20, lmax, j, dj);
  EXPECT_DOUBLE_EQ(j[0], 1.0);
  EXPECT_NEAR(j[1], 1e-20 / 3, 1e-35);
  for (int l = 0; l <= 60; ++l) EXPECT_TRUE(std::isfinite(j[l]) && std::isfinite(dj[l])) << l;
  // Large argument.
  Spherical_Bessel_Values(5, 1e4, lmax, j, dj);
  EXPECT_NEAR(j[5], std::sph_bessel(5, 1e4), 1e-13);
}

// Numerical integral of r^(m+2) exp(-a r) j_L(k r) over [0, 80/a].
double radial_integral(int m, int L, double a, double k) {
  static const auto gl = gauss_legendre(16);
  const double top = 80 / a;
  constexpr int panels = 400;
  const double h = top / panels;
  double s = 0;
  for (int p = 0; p < panels; ++p)
    for (const auto& [z, w] : gl) {
      const double r = h * (p + 0.5 + 0.5 * z);
      s += 0.5 * h * w * std::pow(r, m + 2) * std::exp(-a * r) * std::sph_bessel(L, k * r);
    }
  return s;
}

TEST_F(Harmonics, HarmonicNormFactorAgainstIntegration) {
  struct Case {
    int m, L;
    float a, k;
  };
  const std::vector<Case> cases = {{-1, 0, 3.0f, 2.0f}, {0, 0, 3.0f, 2.0f}, {0, 1, 2.5f, 4.0f}, {1, 1, 2.5f, 4.0f},
                                   {2, 0, 4.0f, 1.5f},  {2, 2, 4.0f, 1.5f}, {3, 1, 6.0f, 9.0f}, {4, 2, 5.0f, 3.0f},
                                   {6, 3, 7.0f, 2.0f},  {8, 4, 9.0f, 12.0f}, {5, 0, 2.0f, 0.0f}, {3, 3, 3.0f, 0.5f},
                                   {7, 7, 8.0f, 6.0f},  {10, 6, 11.0f, 5.0f}};
  for (const auto& c : cases) {
    const double ref = radial_integral(c.m, c.L, c.a, c.k);
    EXPECT_NEAR(Harmonic_Norm_Factor(c.m, c.L, c.a, c.k), ref, 2e-6 * std::fabs(ref) + 1e-30)
        << "m " << c.m << " L " << c.L;
  }
  // Outside its domain: m < -1, L < 0, L > m + 1; a = k = 0 diverges.
  EXPECT_EQ(Harmonic_Norm_Factor(-2, 0, 1, 1), 0.0f);
  EXPECT_EQ(Harmonic_Norm_Factor(2, -1, 1, 1), 0.0f);
  EXPECT_EQ(Harmonic_Norm_Factor(2, 4, 1, 1), 0.0f);
  EXPECT_EQ(Harmonic_Norm_Factor(2, 1, 0, 0), 0.0f);
  // Orders beyond 12: L! no longer fits 32 bits but the value is right.
  const double ref = radial_integral(14, 14, 20.0, 10.0);
  EXPECT_NEAR(Harmonic_Norm_Factor(14, 14, 20.0f, 10.0f), ref, 2e-6 * ref);
}

}  // namespace
}  // namespace zorl
