// Radial functions against scipy (scripts/references/make-density-reference) and their
// normalisation.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "density_fixture.h"
#include "engine/density/mag_density.h"

namespace brovenix {
namespace {

using density_test::data_file;

// Simpson's rule of f over [0, top] in n (even) steps.
template <class F>
double integral(F&& f, double top, int n = 20000) {
  const double h = top / n;
  double s = f(0.0) + f(top);
  for (int i = 1; i < n; ++i) s += f(i * h) * (i % 2 ? 4.0 : 2.0);
  return s * h / 3.0;
}

TEST(DensityRadial, MatchesScipyReference) {
  std::ifstream in(data_file("radial_reference.txt"));
  ASSERT_TRUE(in) << "missing reference file";
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    if (kind == "H") {
      int n, l;
      double z, r, v;
      s >> n >> l >> z >> r >> v;
      EXPECT_NEAR(HYDROGEN_RADIAL(l, n, static_cast<float>(z), static_cast<float>(r)), v, 2e-5 * std::fabs(v) + 1e-6)
          << line;
    } else if (kind == "S") {
      int N;
      double z, r, v;
      s >> N >> z >> r >> v;
      EXPECT_NEAR(Slater_Orbital(N, z, r), v, 1e-9 * std::fabs(v) + 1e-12) << line;
    } else if (kind == "D") {
      int n;
      double z, r, v;
      s >> n >> z >> r >> v;
      EXPECT_NEAR(Slater_Density(n, z, r), v, 1e-9 * std::fabs(v) + 1e-12) << line;
    } else {
      continue;
    }
    ++checked;
  }
  EXPECT_GT(checked, 200);
}

// The hydrogen-like function in atomic units: integral of H^2 x^2 dx = 1
// with x = r / a0; Slater orbitals and densities normalised over r^2 dr,
// including powers whose factorials pass 12! (N = 6 needs 14!).
TEST(DensityRadial, Normalisation) {
  const double a0 = Density_Bohr_Radius;
  for (int n = 1; n <= 6; ++n)
    for (int l = 0; l < n; ++l) {
      const double v = integral(
          [&](double x) {
            const double h = HYDROGEN_RADIAL(l, n, 1.7f, static_cast<float>(x * a0));
            return h * h * x * x;
          },
          80.0);
      EXPECT_NEAR(v, 1.0, 1e-4) << "n " << n << " l " << l;
    }
  for (int N = 1; N <= 6; ++N)
    EXPECT_NEAR(integral([&](double r) { return std::pow(Slater_Orbital(N, 2.0, r), 2) * r * r; }, 40.0), 1.0, 1e-8)
        << "N " << N;
  for (int n = 1; n <= 8; ++n)
    EXPECT_NEAR(integral([&](double r) { return Slater_Density(n, 3.0, r) * r * r; }, 40.0), 1.0, 1e-8) << "n " << n;
  EXPECT_EQ(Slater_Density(0, 3.0, 0.5), 0.0);
}

// Past 12! the 32-bit factorial is 0 and the formulas divided by it; these
// stay finite and normalised.
TEST(DensityRadial, LargeQuantumNumbersStayFinite) {
  const float h = HYDROGEN_RADIAL(5, 9, 2.0f, 1.2f);
  EXPECT_TRUE(std::isfinite(h));
  EXPECT_NE(h, 0.0f);
  const double v = integral(
      [&](double x) {
        const double f = HYDROGEN_RADIAL(5, 9, 2.0f, static_cast<float>(x * Density_Bohr_Radius));
        return f * f * x * x;
      },
      200.0, 40000);
  EXPECT_NEAR(v, 1.0, 1e-3);
  EXPECT_TRUE(std::isfinite(Slater_Orbital(8, 2.0, 1.0)));
  EXPECT_TRUE(std::isfinite(Slater_Density(12, 2.0, 1.0)));
}

TEST(DensityRadial, RadialModelTableAndInvalidInputs) {
  using K = Radial_Function::Kind;
  EXPECT_EQ(Orbital_Radial_Model(1, -1, 2.0).kind, K::Slater);
  EXPECT_NEAR(Orbital_Radial_Model(1, -1, 2.0)(0.7), Slater_Orbital(1, 2.0, 0.7), 1e-15);
  for (int l = 1; l <= 3; ++l)
    for (int m = 0; m <= l; ++m) EXPECT_EQ(Orbital_Radial_Model(l, m, 2.0).kind, K::None) << l << " " << m;
  EXPECT_EQ(Orbital_Radial_Model(2, 3, 2.0).kind, K::Hydrogen);
  EXPECT_NEAR(Orbital_Radial_Model(2, 3, 2.0)(0.7), HYDROGEN_RADIAL(2, 3, 2.0f, 0.7f), 1e-6);
  // Non-positive charges and exponents cannot be evaluated (they gave NaN).
  EXPECT_FALSE(Radial_Function::Slater(2, 0.0).valid);
  EXPECT_FALSE(Radial_Function::Slater(2, -1.0).valid);
  EXPECT_FALSE(Radial_Function::Hydrogen(3, 1, 0.0).valid);
  EXPECT_FALSE(Radial_Function::Density(2, -1.0).valid);
  EXPECT_FALSE(Radial_Function::Hydrogen(2000000000, 1, 1.0).valid);  // no endless sum either
  EXPECT_FALSE(Orbital_Radial_Model(1, INT32_MIN, 1.0).valid);
  EXPECT_EQ(Radial_Function::Slater(2, -1.0)(0.5), 0.0);
}

}  // namespace
}  // namespace brovenix
