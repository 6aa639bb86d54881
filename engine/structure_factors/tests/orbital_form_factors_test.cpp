// Orbital and multipole magnetic form factors: radial integrals against a
// direct numerical quadrature, normalisation at Q = 0, the pz orbital's
// closed form, and every derivative against central differences.
#include "engine/structure_factors/orbital_form_factors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/run/atom_arrays.h"
#include "engine/structure_factors/scattering_tables.h"
#include "runtime/text.h"

namespace brovenix::testing {
namespace {

// Passed to the form factor calls and used as the last index of ATOM_SPECIES and SCATT_DATA, so
// table entries and calls refer to the same set.
constexpr int32_t Pat = 1;
constexpr float C = Magnetic_Scattering_Constant;

class Orbital_Form_Factors : public ::testing::Test {
 protected:
  // Both arrays are global and the tests write into them directly. Resetting before and after
  // keeps one test's atoms and table entries out of the next.
  void SetUp() override { ATOM_ARRAYS.reset(), SCATT_TABLES.reset(); }
  void TearDown() override { ATOM_ARRAYS.reset(), SCATT_TABLES.reset(); }

  // Atom 1 of the given kind with orbital record 1, slots from 19 on, all refined.
  void Atom(const char* kind, std::vector<int32_t> ints, std::vector<float> slots) {
    auto& at = ATOM_ARRAYS;
    at.Typ(1) = rt::fit(kind, 4);
    at.ORBITAL_INDEX(1) = 1;
    // Unused integers become 0, so a second Atom call within a test inherits nothing from a longer
    // record.
    for (int32_t i = 0; i < 6; ++i) at.ORBITAL_RECORD(1).Integers(i + 1) = i < (int32_t)ints.size() ? ints[i] : 0;
    // Clearing has to precede the copy below. It also wipes the slots that an earlier kind with
    // more parameters had filled.
    for (int32_t p = 19; p <= 80; ++p) at.ATOM_PAR(1, p) = 0.0f;
    for (size_t i = 0; i < slots.size(); ++i) at.ATOM_PAR(1, 19 + (int32_t)i) = slots[i];
    // A nonzero number marks the slot as refined; the last test sets one to 0 to switch its
    // derivative off.
    for (int32_t p = 19; p <= 80; ++p) at.ATOM_NUM(1, p) = p;
  }
};

// Rows written by scripts/references/orbital_radial_reference.py (scipy quadrature of the
// squared normalised radial function times j_L). Kind S: Slater (n, zeta);
// H: hydrogen-like (n, l, Zeff); X: s-p cross <j1> (n, Zp, Zs = l/10).
struct Ref {
  // The meaning of l depends on kind: -1 is a filler for S, a quantum number for H, and ten times
  // Zs for X, so 25 stands for Zs = 2.5.
  const char* kind;
  int32_t n, l;
  float p, Q;
  int32_t L;
  double value;
};
const Ref Refs[] = {
    {"S", 2, -1, 2.5f, 3.0f, 0, -1.11260039e-02}, {"S", 2, -1, 2.5f, 3.0f, 2, 1.79634391e-01},
    {"S", 2, -1, 2.5f, 3.0f, 4, 1.09237129e-01},  {"S", 3, -1, 4.0f, 5.0f, 0, -5.19009422e-02},
    {"S", 3, -1, 4.0f, 5.0f, 2, 8.01542629e-02},  {"S", 3, -1, 4.0f, 5.0f, 4, 1.22546927e-01},
    {"S", 3, -1, 4.0f, 5.0f, 6, 6.81898642e-02},  {"S", 1, -1, 1.7f, 0.8f, 0, 7.61477049e-01},
    {"S", 1, -1, 1.7f, 0.8f, 2, 8.92573830e-02},  {"H", 3, 2, 3.0f, 4.0f, 0, -1.62865721e-02},
    {"H", 3, 2, 3.0f, 4.0f, 2, 2.39423045e-02},   {"H", 3, 2, 3.0f, 4.0f, 4, 7.36830820e-02},
    {"H", 2, 1, 2.0f, 2.0f, 0, 2.68186323e-01},   {"H", 2, 1, 2.0f, 2.0f, 2, 2.08618916e-01},
    {"H", 2, 0, 1.5f, 3.0f, 0, 7.37325362e-03},   {"H", 4, 1, 5.0f, 6.0f, 0, 1.86594448e-02},
    {"H", 4, 1, 5.0f, 6.0f, 2, 1.68741473e-03},   {"X", 2, 25, 2.0f, 3.0f, 1, -1.41703399e-01},
    {"X", 3, 30, 4.0f, 5.0f, 1, -2.54307971e-02},
    // beyond 12! in the normalisation and the sums (inf before)
    {"S", 6, -1, 4.5f, 4.0f, 0, -1.88882869e-02}, {"S", 6, -1, 4.5f, 4.0f, 4, 1.09919543e-01},
    {"S", 7, -1, 5.0f, 3.0f, 0, -1.04429570e-01}, {"S", 7, -1, 5.0f, 3.0f, 6, 5.80893500e-02},
    {"H", 7, 2, 6.0f, 4.0f, 0, 5.75921126e-04},   {"H", 7, 2, 6.0f, 4.0f, 2, 1.13027645e-02},
    {"H", 7, 2, 6.0f, 4.0f, 4, -9.10296590e-04},  {"H", 8, 3, 9.0f, 5.0f, 0, 1.60478915e-03},
    {"H", 8, 3, 9.0f, 5.0f, 6, -6.33465389e-04},  {"X", 7, 50, 6.0f, 4.0f, 1, 3.43344552e-03},
};

// Value of one reference row and its derivative by the radial parameter.
std::pair<float, float> Radial(const Ref& r, float p) {
  Radial_Values v, d;
  if (r.kind[0] == 'S') {
    SLATER_RADIAL_JL(r.n, 6, p, r.Q, v, d);
  } else if (r.kind[0] == 'H') {
    // Orders run up to 2l, the highest that the square of a function with quantum number l can
    // contain. H rows must therefore keep L at or below 2l.
    HYDROGEN_RADIAL_JL(r.n, r.l, 2 * r.l, p, r.Q, v, d);
  } else {
    float j1, dp, ds;
    HYDROGEN_SP_CROSS_J1(r.n, p, r.l / 10.0f, r.Q, j1, dp, ds);
    // The cross routine yields one value of order 1 rather than an array, hence the early return.
    // Only the derivative by Zp is passed on.
    return {j1, dp};
  }
  // The arrays hold even orders only, so L = 0, 2, 4, 6 sit at indices 0, 1, 2, 3.
  return {v[r.L / 2], d[r.L / 2]};
}

TEST_F(Orbital_Form_Factors, RadialIntegralsMatchQuadratureAndTheirDerivativesCentralDifferences) {
  for (const Ref& r : Refs) {
    SCOPED_TRACE(std::string(r.kind) + " n=" + std::to_string(r.n) + " L=" + std::to_string(r.L));
    const auto [v, d] = Radial(r, r.p);
    // The absolute part carries rows near zero, such as 5.76e-04, while the relative part matters
    // for large ones: 0.761 is allowed about 9.6e-5.
    EXPECT_NEAR(v, r.value, 2e-5 + 1e-4 * std::abs(r.value));
    const float h = 1e-2f;
    const double cd = (Radial(r, r.p + h).first - Radial(r, r.p - h).first) / (2.0 * h);
    EXPECT_NEAR(d, cd, 1e-3 + 2e-3 * std::abs(cd));
  }
  // s-p cross: derivative by Zs as well.
  float j1, dp, ds, jp, jm, x;
  HYDROGEN_SP_CROSS_J1(2, 2.0f, 2.5f, 3.0f, j1, dp, ds);
  // Both derivatives go to the same throwaway variable, as only the shifted values are needed. The
  // two Zs values lie 0.02 apart, which is the divisor below.
  HYDROGEN_SP_CROSS_J1(2, 2.0f, 2.51f, 3.0f, jp, x, x);
  HYDROGEN_SP_CROSS_J1(2, 2.0f, 2.49f, 3.0f, jm, x, x);
  EXPECT_NEAR(ds, (jp - jm) / 0.02f, 1e-3);
}

TEST_F(Orbital_Form_Factors, RadialIntegralsAreNormalisedAtZeroQ) {
  struct Case { int32_t n, l; };
  for (Case c : {Case{1, 0}, {2, 0}, {2, 1}, {3, 1}, {3, 2}, {4, 3}, {5, 2}, {6, 3}, {7, 0}, {8, 3}, {9, 2}}) {
    Radial_Values v, d;
    HYDROGEN_RADIAL_JL(c.n, c.l, 2 * c.l, 2.3f, 0.0f, v, d);
    // At Q = 0 the Bessel function j0 is 1 and the higher orders are 0, so the integral reduces to
    // the norm of the squared radial function.
    EXPECT_NEAR(v[0], 1.0f, 1e-4) << c.n << c.l;
    for (int k = 1; k < 4; ++k) EXPECT_NEAR(v[k], 0.0f, 1e-6);
  }
  for (int32_t n = 1; n <= 8; ++n) {
    Radial_Values v, d;
    SLATER_RADIAL_J0246(n, 3.1f, 0.0f, v, d);
    EXPECT_NEAR(v[0], 1.0f, 1e-4) << n;
    EXPECT_NEAR(v[1], 0.0f, 1e-6);
  }
  // A 3d hydrogen-like function is the Slater function r^2 exp(-h r / 2).
  Radial_Values vh, dh, vs, ds;
  HYDROGEN_RADIAL_JL(3, 2, 4, 3.0f, 4.0f, vh, dh);
  // The first argument is the power of r, not the principal number, so 3d maps to 2. With h = 2 *
  // 3 / (3 * 0.52917725) = 3.7795, the exponent passed is h / 2 = 1.8897.
  SLATER_RADIAL_J024(2, 2 * 3.0f / (3 * 0.52917725f) / 2, 4.0f, vs, ds);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(vh[k], vs[k], 1e-5);
  // Lmax = 0 keeps the tail of the array at zero.
  HYDROGEN_RADIAL_JL(2, 0, 0, 1.5f, 3.0f, vh, dh);
  // vh is reused on purpose: the 3d call left about 0.0239 in vh[1], so an exact zero shows that
  // the routine clears orders above Lmax.
  EXPECT_EQ(vh[1], 0.0f);
}

TEST_F(Orbital_Form_Factors, PzOrbitalFollowsItsClosedFormAlongZAndInThePlane) {
  Atom("DIPO", {0, -2}, {1.5f, 0, 0, 0, 1, 0, 2.7f});
  // s2 is the square of sin(theta)/lambda, so 0.09 gives 0.3 and Q = 4 pi * 0.3, about 3.77.
  const float s2 = 0.09f, Q = 4 * 3.14159265f * 0.3f;
  Radial_Values v, d;
  SLATER_RADIAL_J02(2, 2.7f, Q, v, d);
  float f = 0, g = 0;
  ORBITAL_FORMF_VALUE(Pat, 1, s2, {0, 0, 1}, f, g);
  // The pz density contributes j0 + (1 - 3 cos^2) j2, with the angle measured from z. Along z the
  // factor is 1 - 3 = -2, and in the plane it is 1.
  EXPECT_NEAR(f, C * 1.5f * (v[0] - 2 * v[1]), 1e-5);
  EXPECT_EQ(g, 0.0f);
  ORBITAL_FORMF_VALUE(Pat, 1, s2, {1, 1, 0}, f, g);
  EXPECT_NEAR(f, C * 1.5f * (v[0] + v[1]), 1e-5);
  // The tabulated model (n = 0) ignores the radial parameter: j0 = 0.8, s2 j2 expansion 0.5 s2.
  Atom("DIPO", {0, 0}, {1.0f, 0, 0, 0, 1, 0, 2.7f});
  // The species value -2 goes with column 2 of SCATT_DATA, which the next two lines fill.
  ATOM_ARRAYS.ATOM_SPECIES(1, 2, Pat) = -2;
  SCATT_TABLES.SCATT_DATA(7, 2, Pat) = 0.8f;
  SCATT_TABLES.SCATT_DATA(14, 2, Pat) = 0.5f;
  Form_Factor_Derivs dr{}, di{};
  ORBITAL_FORMF(Pat, 1, s2, {0, 0, 1}, f, g, &dr, &di);
  // The j2 term is 0.5 * 0.09 = 0.045, so the expected value is C * (0.8 - 0.09) = C * 0.71.
  EXPECT_NEAR(f, C * (0.8f - 2 * 0.5f * s2), 1e-6);
  EXPECT_EQ(dr[25], 0.0f);
}

// Kinds with their orbital integers and slots 19...
struct Kind_Case {
  // Entry i of slots lands in parameter 19 + i, which is also the index of its derivative.
  const char* kind;
  std::vector<int32_t> ints;
  std::vector<float> slots;
  float f0;  // real part at Q = 0 (before the scattering constant)
};
const std::vector<Kind_Case>& Kinds() {
  // A MULT row holds two populations, each followed by its exponent, then groups of 3, 5, 7 and 9
  // coefficients, each closed by an exponent. That makes 32 values in slots 19 to 50, and f0 is
  // the sum of the populations, 0.3 + 0.7.
  static const std::vector<Kind_Case> k = {
      {"DIPO", {0, -2}, {1.3f, 0.4f, 0.7f, 25, 0.5f, -40, 3.1f}, 1.3f},
      {"DIPO", {0, 3}, {0.9f, 0.2f, 0.3f, 10, 0.9f, 200, 2.4f}, 0.9f},
      {"QUAD", {0, -3}, {1.1f, 0.3f, 0.6f, 30, 0.2f, 70, 0.5f, 110, 0.4f, 300, 4.2f}, 1.1f},
      {"QUAD", {0, 4}, {0.8f, 0.5f, 0.1f, 15, 0.6f, 45, 0.3f, 80, 0.2f, 20, 5.0f}, 0.8f},
      {"HXAP", {0, -4}, {1.2f, 0.3f, 0.2f, 10, 0.5f, 20, 0.1f, 30, 0.4f, 40, 0.3f, 50, 0.6f, 60, 5.5f}, 1.2f},
      {"DISP", {2, 2, -1}, {1.0f, 0.5f, 0.3f, 20, 0.6f, 35, 0.4f, 50, 2.8f, 2.2f}, 1.0f},
      {"DISP", {2, 2, 1}, {0.7f, 0.2f, 0.6f, 60, 0.4f, 10, 0.5f, 25, 3.0f, 2.5f}, 0.7f},
      // principal numbers and radial powers whose factorials pass 12!
      {"DISP", {7, 6, -1}, {1.0f, 0.5f, 0.3f, 20, 0.6f, 35, 0.4f, 50, 4.8f, 4.2f}, 1.0f},
      {"DISP", {7, 7, 1}, {0.7f, 0.2f, 0.6f, 60, 0.4f, 10, 0.5f, 25, 9.0f, 8.5f}, 0.7f},
      {"MULT", {1, 2, 2, 3, 4, 4},
       {0.3f, 3.0f, 0.7f, 2.0f, 0.1f, 0.2f, -0.1f, 2.5f, 0.3f, -0.2f, 0.1f, 0.4f, 0.2f, 3.5f, 0.1f, 0.0f, 0.2f,
        -0.1f, 0.3f, 0.1f, 0.1f, 4.0f, 0.1f, 0.2f, 0.0f, -0.1f, 0.3f, 0.1f, 0.2f, 0.1f, 0.05f, 4.5f},
       1.0f},
      {"MULT", {12, 11, 10, 11, 12, 13},
       {0.3f, 9.0f, 0.7f, 8.0f, 0.1f, 0.2f, -0.1f, 8.5f, 0.3f, -0.2f, 0.1f, 0.4f, 0.2f, 9.5f, 0.1f, 0.0f, 0.2f,
        -0.1f, 0.3f, 0.1f, 0.1f, 10.0f, 0.1f, 0.2f, 0.0f, -0.1f, 0.3f, 0.1f, 0.2f, 0.1f, 0.05f, 10.5f},
       1.0f},
  };
  return k;
}

TEST_F(Orbital_Form_Factors, EveryKindIsNormalisedAtZeroQAndItsDerivativesMatchCentralDifferences) {
  const zorl::RealVec3 dir{0.3f, -0.5f, 0.8f};
  const float s2 = 0.06f;
  for (const Kind_Case& k : Kinds()) {
    SCOPED_TRACE(std::string(k.kind) + " n=" + std::to_string(k.ints[1]));
    Atom(k.kind, k.ints, k.slots);
    float f = 0, g = 0;
    ORBITAL_FORMF_VALUE(Pat, 1, 0.0f, dir, f, g);
    EXPECT_NEAR(f, C * k.f0, 2e-5);
    EXPECT_NEAR(g, 0.0f, 1e-6);
    // Evaluation can rewrite parameters, as the phase wrapping in the last test shows, so the
    // listed values are loaded again.
    Atom(k.kind, k.ints, k.slots);
    Form_Factor_Derivs dr{}, di{};
    ORBITAL_FORMF(Pat, 1, s2, dir, f, g, &dr, &di);
    // Without this, a routine returning zeros throughout would pass the derivative comparison.
    EXPECT_GT(std::abs(f) + std::abs(g), 1e-3f);
    for (int32_t p = 19; p < 19 + (int32_t)k.slots.size(); ++p) {
      auto& x = ATOM_ARRAYS.ATOM_PAR(1, p);
      // The step grows with the parameter so that it stays well above float rounding: a phase of
      // 200 moves by 0.2, an amplitude of 0.5 by 0.001.
      const float x0 = x, h = std::max(1e-3f, 1e-3f * std::abs(x0));
      float fp, gp, fm, gm;
      x = x0 + h, ORBITAL_FORMF_VALUE(Pat, 1, s2, dir, fp, gp);
      x = x0 - h, ORBITAL_FORMF_VALUE(Pat, 1, s2, dir, fm, gm);
      // Restored before the next slot, so each difference varies one parameter only.
      x = x0;
      EXPECT_NEAR(dr[p], (fp - fm) / (2 * h), 2e-3 + 2e-3 * std::abs(dr[p])) << "slot " << p;
      EXPECT_NEAR(di[p], (gp - gm) / (2 * h), 2e-3 + 2e-3 * std::abs(di[p])) << "slot " << p;
    }
  }
}

TEST_F(Orbital_Form_Factors, OddPartsReverseWithTheDirectionAndVanishWithoutTheirTerms) {
  const zorl::RealVec3 u{0.2f, 0.4f, 0.9f}, m{-0.2f, -0.4f, -0.9f};
  for (const char* kind : {"DISP", "MULT"}) {
    // Takes the first row of that kind. The name must exist in Kinds(), because the iterator is
    // dereferenced unchecked.
    const Kind_Case& k = *std::find_if(Kinds().begin(), Kinds().end(), [&](auto& c) { return rt::same(c.kind, kind); });
    Atom(k.kind, k.ints, k.slots);
    float f1, g1, f2, g2;
    ORBITAL_FORMF_VALUE(Pat, 1, 0.05f, u, f1, g1);
    ORBITAL_FORMF_VALUE(Pat, 1, 0.05f, m, f2, g2);
    EXPECT_NEAR(f1, f2, 1e-6) << kind;
    EXPECT_NEAR(g1, -g2, 1e-6) << kind;
    // The sign test above would also hold for g = 0, so the odd part must be clearly present.
    EXPECT_GT(std::abs(g1), 1e-4f) << kind;
  }
  // DISP without s admixture is the DIPO orbital of the same p amplitudes.
  Atom("DISP", {2, 2, -1}, {1.0f, 0.5f, 0.3f, 20, 0.6f, 35, 0.0f, 50, 2.8f, 2.2f});
  float fd, gd, fp, gp;
  ORBITAL_FORMF_VALUE(Pat, 1, 0.05f, u, fd, gd);
  Atom("DIPO", {0, -2}, {1.0f, 0.5f, 0.3f, 20, 0.6f, 35, 2.8f});
  ORBITAL_FORMF_VALUE(Pat, 1, 0.05f, u, fp, gp);
  EXPECT_NEAR(fd, fp, 1e-6);
  EXPECT_EQ(gd, 0.0f);
  // MULT with all exponents 0: nothing.
  Atom("MULT", {1, 2, 2, 3, 4, 4}, {0.3f, 0, 0.7f, 0, 0.1f, 0.2f, -0.1f, 0});
  Form_Factor_Derivs dr{}, di{};
  ORBITAL_FORMF(Pat, 1, 0.05f, u, fd, gd, &dr, &di);
  EXPECT_EQ(fd, 0.0f);
  EXPECT_EQ(gd, 0.0f);
  for (float x : dr) EXPECT_EQ(x, 0.0f);
}

TEST_F(Orbital_Form_Factors, PhasesZeroNormUnrefinedSlotsAndKindsWithoutRoutine) {
  const zorl::RealVec3 u{0.2f, 0.4f, 0.9f};
  Atom("DIPO", {0, -2}, {1.3f, 0.4f, 0.7f, 10, 0.5f, -40, 3.1f});
  float f1, g1, f2, g2;
  ORBITAL_FORMF_VALUE(Pat, 1, 0.05f, u, f1, g1);
  ATOM_ARRAYS.ATOM_PAR(1, 22) = 370;
  ORBITAL_FORMF_VALUE(Pat, 1, 0.05f, u, f2, g2);
  EXPECT_NEAR(f1, f2, 1e-6);
  // The call wraps the phase in place, 370 - 360 = 10, while -40 is already in range and is not
  // turned into 320.
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(1, 22), 10.0f);
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(1, 24), -40.0f);
  // Scaling the amplitudes changes nothing.
  for (int p : {20, 21, 23}) ATOM_ARRAYS.ATOM_PAR(1, p) *= 3;
  ORBITAL_FORMF_VALUE(Pat, 1, 0.05f, u, f2, g2);
  EXPECT_NEAR(f1, f2, 1e-6);
  // An unrefined slot 25 loses its derivative, a refined one keeps it.
  Form_Factor_Derivs dr{}, di{};
  ORBITAL_FORMF(Pat, 1, 0.05f, u, f2, g2, &dr, &di);
  EXPECT_NE(dr[25], 0.0f);
  ATOM_ARRAYS.ATOM_NUM(1, 25) = 0;
  ORBITAL_FORMF(Pat, 1, 0.05f, u, f2, g2, &dr, &di);
  // dr still held the nonzero value of the previous call, so this also shows that old derivatives
  // do not survive.
  EXPECT_EQ(dr[25], 0.0f);
  // Zero norm: message, zeros.
  for (int p : {20, 21, 23}) ATOM_ARRAYS.ATOM_PAR(1, p) = 0;
  ORBITAL_FORMF(Pat, 1, 0.05f, u, f2, g2, &dr, &di);
  EXPECT_EQ(f2, 0.0f);
  for (float x : dr) EXPECT_EQ(x, 0.0f);
  // OCTU: the caller's values, scaled.
  Atom("OCTU", {}, {1.0f});
  // f2 and g2 are inputs here as well as outputs, so they must be set before the call.
  f2 = 2.0f, g2 = 1.0f;
  ORBITAL_FORMF_VALUE(Pat, 1, 0.05f, u, f2, g2);
  EXPECT_FLOAT_EQ(f2, 2 * C);
  EXPECT_FLOAT_EQ(g2, C);
}

}  // namespace
}  // namespace brovenix::testing
