// Per-kind densities at single grid points, against harmonics from scipy
// (scripts/references/make-density-reference) and the radial functions checked there.
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "density_fixture.h"
#include "runtime/console.h"

namespace brovenix {
namespace {

using namespace density_test;

// Real harmonics Y(l, m, parity) of scipy at the directions of the reference.
struct Harmonics {
  std::map<std::tuple<int, int, int, int, int, int>, double> values;  // x y z (integers) l m parity
  Harmonics() {
    std::ifstream in(data_file("radial_reference.txt"));
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("Y ", 0) != 0) continue;
      std::istringstream s(line.substr(2));
      double x, y, z, v;
      int l, m, p;
      s >> x >> y >> z >> l >> m >> p >> v;
      values[{static_cast<int>(x), static_cast<int>(y), static_cast<int>(z), l, m, p}] = v;
    }
  }
  double operator()(std::array<int, 3> d, int l, int m, int p) const {
    auto it = values.find({d[0], d[1], d[2], l, m, p});
    EXPECT_NE(it, values.end()) << "no reference harmonic";
    return it == values.end() ? 0.0 : it->second;
  }
};

const Harmonics& harmonics() {
  static const Harmonics h;
  return h;
}

// A cubic 10 A cell with an 11-point grid: grid index i is i angstrom from an
// atom at the origin (indices 6..9 are the nearest images at -4..-1 A).
class DensityOrbitals : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_stores();
    set_phase(1, 10.0f, 10.0f, 10.0f, "P 1");
    grid.allocate(11, 11, 11);
    grid.fill(0.0f);
  }
  void TearDown() override { reset_stores(); }
  static int index(int d) { return d >= 0 ? d : 10 + d; }
  float at(std::array<int, 3> d) { return grid(index(d[0]) + 1, index(d[1]) + 1, index(d[2]) + 1); }
  static double length(std::array<int, 3> d) { return std::sqrt(double(d[0] * d[0] + d[1] * d[1] + d[2] * d[2])); }
  void run(void (*routine)(int32_t, int32_t, const Density_Box&, const Density_Sizes&, rt::Array<float, 3>&)) {
    routine(1, 1, box, sizes, grid);
  }
  Density_Box box{{{0.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 1.0f}}};
  Density_Sizes sizes{11, 11, 11};
  rt::Array<float, 3> grid;
  const std::array<std::array<int, 3>, 4> points{{{1, 2, 3}, {-2, 1, 1}, {3, 1, -2}, {1, -1, 0}}};
};

void expect_close(float got, double want, const std::string& what) {
  EXPECT_NEAR(got, want, 2e-5 * std::fabs(want) + 1e-9) << what;
}

// A(11+) = 1 alone: O_site Occ R^2 Y(1,1,+)^2 whatever the phases.
TEST_F(DensityOrbitals, POrbitalSingleCoefficientIgnoresPhases) {
  set_atom(1, "Co1", "DIPO", {0, 0, 0}, 0.5f, {0.8f, 1.0f, 0.0f, 37.0f, 0.0f, 110.0f, 1.3f}, {0, -1});
  run(P_ORBITAL_DENSITY);
  for (const auto& d : points) {
    const double R = Slater_Orbital(1, 1.3, length(d)), y = harmonics()(d, 1, 1, 1);
    expect_close(at(d), 0.5 * 0.8 * R * R * y * y, "point");
  }
}

// A(11+) = A(11-) = 1, Phi(11-) = 90: angular factor (Y11+^2 + Y11-^2)/2;
// radial model 2 is the hydrogen-like 2p function.
TEST_F(DensityOrbitals, POrbitalRingAroundLocalZ) {
  set_atom(1, "Co1", "DIPO", {0, 0, 0}, 1.0f, {1.0f, 1.0f, 1.0f, 90.0f, 0.0f, 0.0f, 2.0f}, {0, 2});
  run(P_ORBITAL_DENSITY);
  for (const auto& d : points) {
    const double R = HYDROGEN_RADIAL(1, 2, 2.0f, static_cast<float>(length(d)));
    const double a = harmonics()(d, 1, 1, 1), b = harmonics()(d, 1, 1, -1);
    expect_close(at(d), R * R * (a * a + b * b) / 2.0, "point");
  }
}

// The parameter order of the d and f lists: A(22+) alone and A(30+) alone.
TEST_F(DensityOrbitals, DAndFOrbitalCoefficientOrder) {
  set_atom(1, "Cu1", "QUAD", {0, 0, 0}, 1.0f, {2.0f, 0, 0, 0, 0, 0, 0, 0, 0.6f, 50.0f, 3.0f}, {0, 3});
  run(D_ORBITAL_DENSITY);
  for (const auto& d : points) {
    const double R = HYDROGEN_RADIAL(2, 3, 3.0f, static_cast<float>(length(d))), y = harmonics()(d, 2, 0, 1);
    expect_close(at(d), 2.0 * R * R * y * y, "d");
  }
  grid.fill(0.0f);
  set_atom(1, "Ho1", "HXAP", {0, 0, 0}, 1.0f, {1.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f}, {0, 4});
  ATOM_ARRAYS.ATOM_PAR(1, 19 + 10) = -1.5f;  // A(31-)
  ATOM_ARRAYS.ATOM_PAR(1, 19 + 11) = 20.0f;  // its phase does not matter alone
  run(F_ORBITAL_DENSITY);
  for (const auto& d : points) {
    const double R = HYDROGEN_RADIAL(3, 4, 2.0f, static_cast<float>(length(d))), y = harmonics()(d, 3, 1, -1);
    expect_close(at(d), R * R * y * y, "f");
  }
}

// Radial models l..0 have no direct-space radial part: nothing, silently.
TEST_F(DensityOrbitals, RadialModelWithoutFunctionAddsNothingSilently) {
  struct Case {
    const char* code;
    void (*routine)(int32_t, int32_t, const Density_Box&, const Density_Sizes&, rt::Array<float, 3>&);
    int m;
  };
  for (const Case& c : {Case{"DIPO", P_ORBITAL_DENSITY, 1}, Case{"QUAD", D_ORBITAL_DENSITY, 2},
                        Case{"HXAP", F_ORBITAL_DENSITY, 3}, Case{"DIPO", P_ORBITAL_DENSITY, 0}}) {
    SetUp();
    std::vector<float> params(15, 0.0f);
    params[0] = 1.0f;
    params[1] = 1.0f;
    params[14] = params[10] = params[6] = 2.0f;
    set_atom(1, "X", c.code, {0, 0, 0}, 1.0f, params, {0, c.m});
    rt::ConsoleCapture console;
    run(c.routine);
    EXPECT_EQ(console.out(), "") << c.code;
    for (float v : grid.span()) ASSERT_EQ(v, 0.0f) << c.code << " m " << c.m;
  }
}

TEST_F(DensityOrbitals, MultipoleTermsAreSignedAndUnsquared) {
  // A(00+) = 1 and ns1 = 2: O_site Y00 D(2; Zed(s1)).
  set_atom(1, "Fe1", "MULT", {0, 0, 0}, 0.75f, {1.0f, 3.0f}, {2, 0, 0, 0, 0, 0});
  run(MULTIPOLE_DENSITY);
  for (const auto& d : points) expect_close(at(d), 0.75 * Density_Y00 * Slater_Density(2, 3.0, length(d)), "monopole");
  // A(21+) = -0.7 alone with n2 = 4 and Zed(2) = 2.5: signed, order-2 term.
  grid.fill(0.0f);
  std::vector<float> params(32, 0.0f);
  params[11] = -0.7f;  // A(21+)
  params[13] = 2.5f;   // Zed(2)
  params[7] = -3.0f;   // Zed(1) of an unused order does not matter
  set_atom(1, "Fe1", "MULT", {0, 0, 0}, 1.0f, params, {0, 0, 3, 4, 0, 0});
  rt::ConsoleCapture console;
  run(MULTIPOLE_DENSITY);
  EXPECT_EQ(console.out(), "");
  for (const auto& d : points)
    expect_close(at(d), -0.7 * Slater_Density(4, 2.5, length(d)) * harmonics()(d, 2, 1, 1), "order 2");
}

// The warnings of missing populations and of the s-p radial models 0 and 1:
// two with Occ 0, one otherwise, and nothing added.
TEST_F(DensityOrbitals, SpHybridWarnings) {
  std::ifstream golden(data_file("warnings.txt"));
  std::string p_line, sp_line, itb_line;
  std::getline(golden, p_line);
  std::getline(golden, sp_line);
  std::getline(golden, itb_line);
  for (float occ : {0.0f, 1.0f}) {
    SetUp();
    set_atom(1, "O1", "DISP", {0, 0, 0}, 1.0f, {occ, 1, 0, 0, 0, 0, 1, 0, 2, 2}, {1, 1, 0});
    rt::ConsoleCapture console;
    run(SP_HYBRID_DENSITY);
    const std::string want = (occ == 0.0f ? sp_line + "\n" : "") + itb_line + "\n";
    EXPECT_EQ(console.out(), want);
    for (float v : grid.span()) ASSERT_EQ(v, 0.0f);
  }
  // A p orbital without population warns and still adds its (zero) density.
  SetUp();
  set_atom(1, "O1", "DIPO", {0, 0, 0}, 1.0f, {0.0f, 1, 0, 0, 0, 0, 2.0f}, {0, -1});
  rt::ConsoleCapture console;
  run(P_ORBITAL_DENSITY);
  EXPECT_EQ(console.out(), p_line + "\n");
}

// Within 0.00001 A the angular sums are Y00 (coefficients not applied); an
// s-p hybrid of Slater 1s-like shapes (powers 0) is not zero there.
TEST_F(DensityOrbitals, PointOnTheAtomUsesY00) {
  set_atom(1, "O1", "DISP", {0, 0, 0}, 0.5f, {0.9f, 0.0f, 0.0f, 0.0f, 3.0f, 0.0f, 4.0f, 0.0f, 1.5f, 2.5f}, {0, 0, -1});
  run(SP_HYBRID_DENSITY);
  const double cs = 4.0 / 5.0, rp = Slater_Orbital(0, 1.5, 0.0), rs = Slater_Orbital(0, 2.5, 0.0);
  const double re = cs * rs * Density_Y00 + rp * Density_Y00;
  expect_close(at({0, 0, 0}), 0.5 * 0.9 * re * re, "origin");
  // Away from the atom: c3 Y(1,0,+) with the s part.
  const std::array<int, 3> d{1, 2, 3};
  const double r = length(d);
  const double v = cs * Slater_Orbital(0, 2.5, r) * Density_Y00 + Slater_Orbital(0, 1.5, r) * 0.6 * harmonics()(d, 1, 0, 1);
  expect_close(at(d), 0.5 * 0.9 * v * v, "away");
}

// Non-positive charges gave NaN: the atom adds nothing and one warning names it.
TEST_F(DensityOrbitals, NonPositiveChargeAddsNothingWithOneWarning) {
  struct Case {
    const char* code;
    void (*routine)(int32_t, int32_t, const Density_Box&, const Density_Sizes&, rt::Array<float, 3>&);
    std::vector<float> params;
    std::vector<int32_t> integers;
  };
  const Case cases[] = {
      {"DIPO", P_ORBITAL_DENSITY, {1, 1, 0, 0, 0, 0, 0.0f}, {0, -1}},
      {"DIPO", P_ORBITAL_DENSITY, {1, 1, 0, 0, 0, 0, -2.0f}, {0, 3}},
      {"DISP", SP_HYBRID_DENSITY, {1, 1, 0, 0, 0, 0, 1, 0, 2.0f, -1.0f}, {1, 0, -1}},
      {"MULT", MULTIPOLE_DENSITY, {1.0f, 0.0f}, {2, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SetUp();
    set_atom(1, "Mn7", c.code, {0, 0, 0}, 1.0f, c.params, c.integers);
    rt::ConsoleCapture console;
    run(c.routine);
    EXPECT_EQ(console.out(),
              " => Message Error:     Non-positive effective charge or exponent for atom Mn7: it adds nothing to the "
              "density\n")
        << c.code;
    for (float v : grid.span()) ASSERT_EQ(v, 0.0f) << c.code;
  }
}

// The local frame turns the Cartesian vector before the harmonics: a frame
// swapping x and z makes A(10+) (along local z) point along Cartesian x.
TEST_F(DensityOrbitals, LocalFrameApplied) {
  set_atom(1, "Co1", "DIPO", {0, 0, 0}, 1.0f, {1.0f, 0, 0, 0, 1.0f, 0, 1.5f}, {0, -1}, {0, 0, 1, 0, 1, 0, 1, 0, 0});
  run(P_ORBITAL_DENSITY);
  const double R = Slater_Orbital(1, 1.5, 1.0);
  expect_close(at({1, 0, 0}), R * R * 3.0 / (4.0 * M_PI), "along x");
  EXPECT_NEAR(at({0, 0, 1}), 0.0f, 1e-9);
}

}  // namespace
}  // namespace brovenix
