// Magnetic structure factor from Fourier coefficients: the analytic cases of a
// single moment, the atom selection, the form-factor paths, the once-per-cycle
// reduction of refined magnetic phases, the annealing form, the member
// selection, and every derivative against finite differences.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/point_arrays.h"
#include "engine/structure_factors/magnetic_structure_factors.h"
#include "engine/structure_factors/scattering_tables.h"
#include "engine/structure_factors/tests/mag_sf_test_support.h"
#include "runtime/text.h"

namespace brovenix::testing {
namespace {

class Mag_SF_Kvec : public Mag_SF_Test {
 protected:
  void SetUp() override {
    Mag_SF_Test::SetUp();
    Operators({{1, 0, 0, 0, 1, 0, 0, 0, 1}}, {{0, 0, 0}}, {1});
  }
  static void Moment(int32_t a, std::array<float, 3> re, std::array<float, 3> im = {0, 0, 0}) {
    for (int32_t c = 1; c <= 3; ++c) {
      ATOM_ARRAYS.ATOM_PAR(a, 5 + c) = re[static_cast<size_t>(c - 1)];
      ATOM_ARRAYS.ATOM_PAR(a, 8 + c) = im[static_cast<size_t>(c - 1)];
    }
  }
  static float Kvec(const std::array<float, 3>& h, int32_t cen = 1, const Mag_SF_Options& o = {}, int32_t ihkl = 0) {
    REFLECTION_ARRAYS.IHKL(Refl, Pat) = ihkl;
    float f = -1;
    MAG_SF_KVEC(Pat, Refl, Ph, PHASE_SETTINGS.Nsym(Ph), PHASE_SETTINGS.Nat(Ph), 0, cen, h, S2(h), f, o);
    return f;
  }
  static std::vector<float*> Refine(int32_t nat, const std::vector<int32_t>& slots) {
    std::vector<float*> params;
    int32_t n = 0;
    for (int32_t a = 1; a <= nat; ++a)
      for (int32_t slot : slots) {
        ATOM_ARRAYS.ATOM_NUM(a, slot) = ++n;
        ATOM_ARRAYS.ATOM_PAR_MULT(a, slot) = 1.0f;
        params.push_back(&ATOM_ARRAYS.ATOM_PAR(a, slot));
      }
    RUN_ARRAYS.N_Refined = n;
    return params;
  }
};

TEST_F(Mag_SF_Kvec, SingleMomentAlongA) {
  Moment(1, {1, 0, 0});
  const double full = C * C * 4;
  EXPECT_NEAR(Kvec({0, 0, 1}), full, 1e-6 * full);
  EXPECT_NEAR(Kvec({1, 0, 0}), 0.0, 1e-9);
  // Mhv: N times the real and imaginary components, x first.
  EXPECT_NEAR(mag_sf::Mhv_Component(Refl, Pat, 1).real(), 2 * C, 1e-6);
  EXPECT_EQ(mag_sf::Mhv_Component(Refl, Pat, 1).imag(), 0.0f);
  for (int32_t c = 2; c <= 3; ++c) EXPECT_EQ(mag_sf::Mhv_Component(Refl, Pat, c), std::complex<float>(0, 0)) << c;
  // k not equivalent to -k with propagation vectors: e = 0.5 quarters it.
  PHASE_SETTINGS.Nvk(Ph) = 1;
  PHASE_SETTINGS.K_Equiv_Minus_K(1, Ph) = 0;
  EXPECT_NEAR(Kvec({0, 0, 1}, 1, {}, 1), full / 4, 1e-6 * full);
  // ... and Hel 1 with k equivalent to -k as well; with Nvk 0 e is 1 whatever Hel.
  PHASE_SETTINGS.K_Equiv_Minus_K(1, Ph) = 1;
  PHASE_SETTINGS.Hel(Ph) = 1;
  EXPECT_NEAR(Kvec({0, 0, 1}, 1, {}, 1), full / 4, 1e-6 * full);
  PHASE_SETTINGS.Nvk(Ph) = 0;
  EXPECT_NEAR(Kvec({0, 0, 1}, 1, {}, 1), full, 1e-6 * full);
}

TEST_F(Mag_SF_Kvec, CentricTreatmentAndChirality) {
  Moment(1, {0, 1.5f, 0.3f}, {0, 0, 0});
  const std::array<float, 3> h = {1, 0, 1};
  const float plain = Kvec(h);
  EXPECT_EQ(Kvec(h, 1, {.chirality = true}), plain);  // no imaginary part: chirality changes nothing
  Moment(1, {0, 1.5f, 0.3f}, {0.7f, 0, 0.4f});
  const float with_i = Kvec(h, 2);
  Moment(1, {0, 1.5f, 0.3f}, {0, 0, 0});
  EXPECT_EQ(Kvec(h, 2), with_i);  // Cen 2 ignores I
  EXPECT_NEAR(with_i, 4 * plain, 1e-5 * plain);  // twice the cosine sums
  for (int32_t c = 1; c <= 3; ++c) EXPECT_EQ(mag_sf::Mhv_Component(Refl, Pat, c).imag(), 0.0f);
  EXPECT_NE(mag_sf::Mhv_Component(Refl, Pat, 2).real(), 0.0f);
  // A crystal-plus-magnetic phase treated as centric uses half the constant.
  PHASE_SETTINGS.Jbt(Ph) = 10;
  EXPECT_NEAR(Kvec(h, 2), plain, 1e-5 * plain);
}

TEST_F(Mag_SF_Kvec, SphericalMomentsMatchAxisMoments) {
  Moment(1, {2, 0, 0});
  const std::array<float, 3> h = {0, 1, 2};
  const float axis = Kvec(h);
  PHASE_SETTINGS.Jbt(Ph) = -1;
  Moment(1, {2, 0, 90});  // Rm, Rphi, Rtheta
  EXPECT_NEAR(Kvec(h), axis, 1e-5 * axis);
}

TEST_F(Mag_SF_Kvec, AtomSelection) {
  Atoms(2);
  Moment(1, {0, 2, 0});
  Moment(2, {0, 0, 3});
  ATOM_ARRAYS.ATOM_PAR(2, 1) = 0.25f;
  PHASE_SETTINGS.Nvk(Ph) = 4;
  const std::array<float, 3> h = {1, 0, 0};
  Atoms(1);
  const float first_only = Kvec(h, 1, {}, 1);
  Atoms(2);
  // An atom kind (N_t) 0 or 2, or a Vek of another k: the second atom adds nothing.
  for (int32_t nt : {0, 2}) {
    ATOM_ARRAYS.N_t(2) = nt;
    EXPECT_EQ(Kvec(h, 1, {}, 1), first_only);
  }
  ATOM_ARRAYS.N_t(2) = 1;
  ATOM_ARRAYS.Vek(2) = 2;
  EXPECT_EQ(Kvec(h, 1, {}, 1), first_only);
  EXPECT_GT(Kvec(h, 1, {}, 2), 0.0f);  // its own k
  // Vek -j: k j and its partner, j + 1 or j + Nvk/2 when augmented.
  ATOM_ARRAYS.Vek(2) = -1;
  EXPECT_NE(Kvec(h, 1, {}, 2), Kvec(h, 1, {.kref = 4}, 2) + 0.0f);
  EXPECT_EQ(Kvec(h, 1, {.kref = 3}, 1), first_only);
  PHASE_SETTINGS.K_Augmented(Ph) = "Y";
  EXPECT_EQ(Kvec(h, 1, {.kref = 2}, 1), first_only);
  EXPECT_NE(Kvec(h, 1, {.kref = 3}, 1), first_only);
}

TEST_F(Mag_SF_Kvec, FormFactorTableOrCoefficients) {
  // Nsc -3: species 3 is a curve looked up at 2000 s, species 4 coefficients.
  PATTERN_SETTINGS.Nsc(Pat) = -3;
  auto& t = SCATT_TABLES;
  t.CURVE_NPTS(3, Pat) = 2;
  t.CURVE_X(1, 3, Pat) = 0.0f;
  t.CURVE_X(2, 3, Pat) = 2000.0f;
  t.SCATT_DATA(1, 3, Pat) = 1.0f;
  t.SCATT_DATA(2, 3, Pat) = 0.0f;
  for (int32_t i = 1; i <= 7; ++i) t.SCATT_DATA(i, 4, Pat) = std::array<float, 7>{0.5f, 2, 0.3f, 1, 0, 0, 0.2f}[static_cast<size_t>(i - 1)];
  Moment(1, {0, 1, 0});
  const std::array<float, 3> h = {1, 0, 1};
  const double s2 = S2(h), s = std::sqrt(s2);
  ATOM_ARRAYS.ATOM_SPECIES(1, 2, Pat) = 3;
  const double f3 = 1.0 - s;  // the straight line from (0, 1) to (2000, 0) at 2000 s
  EXPECT_NEAR(Kvec(h), C * C * 4 * f3 * f3, 1e-5);
  ATOM_ARRAYS.ATOM_SPECIES(1, 2, Pat) = 4;
  const double f4 = 0.5 * std::exp(-2 * s2) + 0.3 * std::exp(-s2) + 0.2;
  EXPECT_NEAR(Kvec(h), C * C * 4 * f4 * f4, 1e-5);
  // No magnetic form factor: the run stops, never a zero form factor.
  ATOM_ARRAYS.ATOM_SPECIES(1, 2, Pat) = 0;
  EXPECT_THROW(Kvec(h), rt::Stop);
}

TEST_F(Mag_SF_Kvec, RefinedMagneticPhaseReducedOncePerCycle) {
  Atoms(2);
  ATOM_ARRAYS.ATOM_PAR(1, 12) = 1.25f;
  ATOM_ARRAYS.ATOM_PAR(2, 12) = -1.25f;
  Refine(2, {12});
  PHASE_SETTINGS.MomentsReady(Ph) = 0;
  Kvec({0, 0, 1});
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(1, 12), 0.25f);
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(2, 12), -0.25f);
  EXPECT_EQ(PHASE_SETTINGS.MomentsReady(Ph), 1);
  ATOM_ARRAYS.ATOM_PAR(1, 12) = 1.5f;
  Kvec({0, 0, 1});
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(1, 12), 1.5f);  // not again before the flag is cleared
  // An unrefined MagPh is never reduced.
  ATOM_ARRAYS.ATOM_NUM(1, 12) = 0;
  PHASE_SETTINGS.MomentsReady(Ph) = 0;
  Kvec({0, 0, 1});
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(1, 12), 1.5f);
}

TEST_F(Mag_SF_Kvec, NoScatteringVectorGivesZero) {
  Moment(1, {1, 0, 0});
  Refine(1, {6});
  Kvec({0, 0, 1});
  REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
  float f = -1;
  MAG_SF_KVEC(Pat, Refl, Ph, 1, 1, 0, 1, {0, 0, 0}, 0.0f, f);
  EXPECT_EQ(f, 0.0f);
  for (int32_t c = 1; c <= 3; ++c) EXPECT_EQ(mag_sf::Mhv_Component(Refl, Pat, c), std::complex<float>(0, 0));
  EXPECT_EQ(REFINED_PARAMETER_ARRAYS.DERIV(1), 0.0f);
}

// Two operators (a two-fold along c with its magnetic matrix, and a
// translation), two atoms with real and imaginary parts.
class Mag_SF_Kvec_General : public Mag_SF_Kvec {
 protected:
  void SetUp() override {
    Mag_SF_Kvec::SetUp();
    Operators({{1, 0, 0, 0, 1, 0, 0, 0, 1}, {-1, 0, 0, 0, -1, 0, 0, 0, 1}}, {{0, 0, 0}, {0.5f, 0, 0.5f}}, {1, -2});
    PHASE_SETTINGS.MagMatPhase(1, 2, Ph) = 0.1f;
    Atoms(2);
    SCATT_TABLES.SCATT_DATA(2, 1, Pat) = 0.8f;
    SCATT_TABLES.SCATT_DATA(7, 1, Pat) = 0.1f;
    const float x[2][3] = {{0.11f, 0.23f, 0.05f}, {0.37f, 0.61f, 0.29f}};
    for (int32_t a = 1; a <= 2; ++a) {
      for (int32_t c = 1; c <= 3; ++c) ATOM_ARRAYS.ATOM_PAR(a, c) = x[a - 1][c - 1];
      ATOM_ARRAYS.ATOM_PAR(a, 4) = 0.4f + 0.2f * a;
      ATOM_ARRAYS.ATOM_PAR(a, 5) = 0.9f;
      ATOM_ARRAYS.ATOM_PAR(a, 12) = 0.07f * a;
      ATOM_ARRAYS.ATOM_PAR(a, 13) = 0.002f;
      ATOM_ARRAYS.ATOM_PAR(a, 16) = 0.0005f;
    }
    ATOM_ARRAYS.Mag(2) = 2;
  }
  void Axis_Moments() {
    Moment(1, {1.2f, -2.1f, 0.7f}, {0.3f, 0.5f, -0.9f});
    Moment(2, {-0.8f, 1.9f, -1.1f}, {-0.4f, 0.2f, 0.6f});
  }
  void Spherical_Moments() {
    Moment(1, {2.4f, 35.0f, 70.0f}, {0.9f, 120.0f, 40.0f});
    Moment(2, {1.7f, 200.0f, 120.0f}, {0.6f, -30.0f, 100.0f});
  }
  void Check(const std::string& label, const std::array<float, 3>& h, int32_t cen, const Mag_SF_Options& o, int32_t ihkl) {
    const std::vector<float*> params = Refine(2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    const int32_t n = RUN_ARRAYS.N_Refined;
    REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
    PHASE_SETTINGS.MomentsReady(Ph) = 0;
    Kvec(h, cen, o, ihkl);
    std::vector<double> ana;
    for (int32_t p = 1; p <= n; ++p) ana.push_back(REFINED_PARAMETER_ARRAYS.DERIV(p));
    auto value = [&] { return Without_Derivatives([&] { return static_cast<double>(Kvec(h, cen, o, ihkl)); }); };
    Expect_Derivatives_Agree(label, Store_Derivative_Mismatches(value, params, ana,
                                                                {.rel_step = 2e-4, .abs_step = 2e-4, .rtol = 3e-3, .atol = 1e-4}));
  }
};

TEST_F(Mag_SF_Kvec_General, DerivativesAgreeWithFiniteDifferences) {
  PHASE_SETTINGS.Nvk(Ph) = 2;
  PHASE_SETTINGS.K_Equiv_Minus_K(1, Ph) = 0;
  PHASE_SETTINGS.K_Equiv_Minus_K(2, Ph) = 0;
  Mag_SF_Options domain_t{.domain_matrix = std::array<int32_t, 9>{0, 1, 0, 1, 0, 0, 0, 0, -1}, .mode = 'T'};
  Mag_SF_Options domain_n{.domain_matrix = std::array<int32_t, 9>{0, -1, 0, 1, 0, 0, 0, 0, 1}, .mode = 'N'};
  Mag_SF_Options moved{.domain_matrix = std::array<int32_t, 9>{0, 1, 0, 1, 0, 0, 0, 0, -1},
                       .domain_translation = std::array<float, 3>{0.1f, 0.25f, 0.0f}};
  for (int32_t jbt : {1, -1})
    for (int32_t cen : {1, 2})
      for (int32_t ihkl : {1, 2}) {  // sigma -1 and +1
        PHASE_SETTINGS.Jbt(Ph) = jbt;
        if (jbt == 1) Axis_Moments();
        else Spherical_Moments();
        const std::string base = "Jbt " + std::to_string(jbt) + " Cen " + std::to_string(cen) + " k " + std::to_string(ihkl);
        for (const std::array<float, 3>& h : std::vector<std::array<float, 3>>{{1, 2, 0.5f}, {0.5f, 1, 1.5f}})
          Check(base, h, cen, {}, ihkl);
        Check(base + " chirality", {1, 2, 0.5f}, cen, {.chirality = true}, ihkl);
        Check(base + " domain T", {1, 2, 0.5f}, cen, domain_t, ihkl);
        Check(base + " domain N", {1, 2, 0.5f}, cen, domain_n, ihkl);
        Check(base + " translation", {1, 2, 0.5f}, cen, moved, ihkl);
      }
}

TEST_F(Mag_SF_Kvec_General, NoDerivativesWhenNotDue) {
  Axis_Moments();
  for (int32_t which = 0; which < 3; ++which) {
    Refine(2, {1, 6, 12});
    if (which < 2) PATTERN_SETTINGS.Cry = which == 0 ? 2 : 3;
    else PHASE_SETTINGS.NO_DERIV_PHASE(Ph) = true;
    REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
    Kvec({1, 2, 0.5f});
    for (int32_t p = 1; p <= RUN_ARRAYS.N_Refined; ++p) EXPECT_EQ(REFINED_PARAMETER_ARRAYS.DERIV(p), 0.0f) << which;
    PATTERN_SETTINGS.Cry = 0;
    PHASE_SETTINGS.NO_DERIV_PHASE(Ph) = false;
  }
}

TEST_F(Mag_SF_Kvec_General, AnnealingFormMatches) {
  Axis_Moments();
  ASSERT_TRUE(POINT_ARRAYS.SF_TERMS.allocated());
  const std::array<float, 3> h = {1, 2, 0.5f};
  const int32_t pos = 3;  // the reflection's position in the table
  const float s2 = S2(h);
  const float f = std::exp(-0.8f * s2) + 0.1f;  // A = 1, a = 0.8, D = 0.1
  for (int32_t a = 1; a <= 2; ++a) POINT_ARRAYS.SF_TERMS((pos - Refl) * 2 + a, 2) = f;
  for (int32_t cen : {1, 2}) {
    const float ls = Kvec(h, cen, {.chirality = cen == 2});
    float sa = -1;
    MAG_SF_KVEC_SA(Pat, pos, Refl, Ph, 2, 2, 0, cen, h, s2, sa, {.chirality = cen == 2});
    EXPECT_NEAR(sa, ls, 1e-6 * ls);
  }
  // |Jbt| 10 with a time-reversed completing inversion: the least-squares form
  // doubles the operators and halves the coefficients, the annealing form only
  // takes Cen 1.
  PHASE_SETTINGS.Jbt(Ph) = 10;
  PHASE_SETTINGS.Time_Reversal(3, Ph) = -1;
  Operators({{1, 0, 0, 0, 1, 0, 0, 0, 1}, {-1, 0, 0, 0, -1, 0, 0, 0, 1}, {-1, 0, 0, 0, -1, 0, 0, 0, -1}, {1, 0, 0, 0, 1, 0, 0, 0, -1}},
            {{0, 0, 0}, {0.5f, 0, 0.5f}, {0, 0, 0}, {0.5f, 0, 0.5f}}, {1, -2, -1, 2});
  float sa = -1, ls = -1;
  MAG_SF_KVEC_SA(Pat, pos, Refl, Ph, 2, 2, 0, 2, h, s2, sa);
  MAG_SF_KVEC(Pat, Refl, Ph, 2, 2, 0, 2, h, s2, ls);
  float sa_acentric = -1;
  PHASE_SETTINGS.Time_Reversal(3, Ph) = 1;
  MAG_SF_KVEC_SA(Pat, pos, Refl, Ph, 2, 2, 0, 1, h, s2, sa_acentric);
  EXPECT_EQ(sa, sa_acentric);
  // Four operators at e = 0.5 against two at e = 1.
  PHASE_SETTINGS.Jbt(Ph) = 1;
  float four = -1;
  MAG_SF_KVEC(Pat, Refl, Ph, 4, 2, 0, 1, h, s2, four);
  EXPECT_NEAR(ls, four / 4, 1e-5 * four);
}

// Against the supercell sums of scripts/references/magnetic_sf_reference.py (the same
// fixtures: N = 1, Cen 1, form factor 1).
TEST_F(Mag_SF_Kvec, AgreesWithSupercellSums) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/magnetic_sf_reference.csv");
  ASSERT_TRUE(in) << "magnetic_sf_reference.csv";
  std::string line;
  std::getline(in, line);
  struct Fixture {
    std::array<float, 6> cell;
    int32_t jbt;
    float kz, phase2;
    std::array<std::array<float, 3>, 2> R, I;
    std::array<float, 2> magph;
  };
  const std::array<std::array<float, 3>, 2> R0 = {{{1, 2, 0.5f}, {0, -1.5f, 1}}}, Z = {};
  const std::map<std::string, Fixture> fixtures = {
      {"afm", {{4, 5, 6, 90, 90, 90}, 1, 0.5f, 0.0f, R0, Z, {0, 0}}},
      {"mono", {{5, 6, 7, 90, 105, 90}, -1, 0.5f, 0.0f, {{{2, 30, 60}, {1.5f, 200, 110}}}, Z, {0, 0}}},
      {"incomm", {{4, 5, 6, 90, 90, 90}, 1, 0.125f, 0.1f, R0, {{{0.4f, -0.3f, 1.1f}, {0.7f, 0.2f, 0}}}, {0.05f, -0.12f}}}};
  int rows = 0;
  while (std::getline(in, line)) {
    std::stringstream ss(line);
    std::string name, cell;
    std::getline(ss, name, ',');
    std::vector<double> v;
    while (std::getline(ss, cell, ',')) v.push_back(std::stod(cell));
    ASSERT_EQ(v.size(), 11u) << line;
    const Fixture& fx = fixtures.at(name);
    problem.phase(Ph, fx.cell, 3);
    PHASE_SETTINGS.Jbt(Ph) = fx.jbt;
    PHASE_SETTINGS.SF_FACTOR(Ph) = 1.0f;
    PHASE_SETTINGS.SF_FACTOR_SQ(Ph) = 1;
    Operators({{1, 0, 0, 0, 1, 0, 0, 0, 1}, {-1, 0, 0, 0, -1, 0, 0, 0, 1}}, {{0, 0, 0}, {0.5f, 0.5f, 0}}, {1, -2});
    PHASE_SETTINGS.MagMatIndex(2, 2, Ph) = 4;
    PHASE_SETTINGS.MagMatPhase(2, 2, Ph) = fx.phase2;
    const bool incomm = name == "incomm";
    PHASE_SETTINGS.Nvk(Ph) = incomm ? 2 : 1;
    PHASE_SETTINGS.K_Augmented(Ph) = incomm ? "Y" : "N";
    PHASE_SETTINGS.K_Equiv_Minus_K(1, Ph) = incomm ? 0 : 1;
    PHASE_SETTINGS.K_Equiv_Minus_K(2, Ph) = 0;
    Atoms(2);
    const float x[2][3] = {{0.1f, 0.2f, 0.3f}, {0.3f, 0.15f, 0.7f}};
    for (int32_t a = 1; a <= 2; ++a) {
      for (int32_t c = 1; c <= 3; ++c) ATOM_ARRAYS.ATOM_PAR(a, c) = x[a - 1][c - 1];
      Moment(a, fx.R[static_cast<size_t>(a - 1)], fx.I[static_cast<size_t>(a - 1)]);
      ATOM_ARRAYS.ATOM_PAR(a, 12) = fx.magph[static_cast<size_t>(a - 1)];
      ATOM_ARRAYS.Mag(a) = a;
    }
    const int32_t kref = static_cast<int32_t>(v[3]);
    const float sign = kref == 1 ? 1.0f : -1.0f;
    const std::array<float, 3> h = {static_cast<float>(v[0]), static_cast<float>(v[1]),
                                    static_cast<float>(v[2]) + sign * fx.kz};
    SCOPED_TRACE(line);
    const float f = Kvec(h, 1, {}, kref);
    EXPECT_NEAR(f, v[4], 1e-5 * std::max(v[4], 1e-2));
    double fmax = 0;
    for (size_t i = 5; i < 11; ++i) fmax = std::max(fmax, std::fabs(v[i]));
    for (int32_t c = 1; c <= 3; ++c) {
      const std::complex<float> m = mag_sf::Mhv_Component(Refl, Pat, c);
      EXPECT_NEAR(m.real(), v[static_cast<size_t>(3 + 2 * c)], 1e-5 * fmax) << c;
      EXPECT_NEAR(m.imag(), v[static_cast<size_t>(4 + 2 * c)], 1e-5 * fmax) << c;
    }
    ++rows;
  }
  EXPECT_EQ(rows, 20);
}

TEST_F(Mag_SF_Kvec, SelectionStopsForKindsWithoutMember) {
  for (int32_t jbt : {0, 6, 7}) {
    PHASE_SETTINGS.Jbt(Ph) = jbt;
    float f = 0;
    EXPECT_THROW(Magnetic_Structure_Factor(Pat, Refl, Ph, 1, 1, 0, 1, {0, 0, 1}, 0.01f, f), rt::Stop) << jbt;
  }
  PHASE_SETTINGS.Jbt(Ph) = 1;
  float f = 0;
  // Hel 2 goes to the multi-helix member: Mr 2 along u = a (all angles 0)
  // with its factor 1/2 gives the moment (1, 0, 0).
  PHASE_SETTINGS.Hel(Ph) = 2;
  Moment(1, {2, 0, 0});
  Magnetic_Structure_Factor(Pat, Refl, Ph, 1, 1, 0, 1, {0, 0, 1}, S2({0, 0, 1}), f);
  const float helix = f;
  // Isy -2 goes to the basis-vector member: one vector along a with C1 = 1.
  PHASE_SETTINGS.Hel(Ph) = 0;
  PHASE_SETTINGS.Isy(Ph) = -2;
  PHASE_SETTINGS.N_Bas(Ph) = 1;
  PHASE_SETTINGS.BASR(1, 1, 1, 1) = 1.0f;
  Moment(1, {1, 0, 0});
  Magnetic_Structure_Factor(Pat, Refl, Ph, 1, 1, 0, 1, {0, 0, 1}, S2({0, 0, 1}), f);
  const float basis = f;
  PHASE_SETTINGS.Isy(Ph) = 0;
  Magnetic_Structure_Factor(Pat, Refl, Ph, 1, 1, 0, 1, {0, 0, 1}, S2({0, 0, 1}), f);
  EXPECT_EQ(f, Kvec({0, 0, 1}));
  EXPECT_NEAR(basis, f, 1e-6f * f);
  EXPECT_NEAR(helix, f, 1e-6f * f);
}

// The 36 rotations the magnetic matrices point into, entry by entry, against
// the matrices cctbx builds from the table's images of (x, y, z) (each half
// checked by the generating script to be the rotation group of P 4 3 2 or
// P 6 2 2); a magnetic matrix is the signed entry.
TEST(Magnetic_Rotation_Table, EntriesAgreeWithCctbx) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/holohedry_rotations.csv");
  ASSERT_TRUE(in) << "run scripts/references/make-holohedry-rotations-reference";
  std::string line;
  int32_t rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::replace(line.begin(), line.end(), ',', ' ');
    std::istringstream s(line);
    int32_t n = 0;
    s >> n;
    ASSERT_TRUE(n >= 1 && n <= 36) << line;
    for (int32_t i = 1; i <= 3; ++i)
      for (int32_t j = 1; j <= 3; ++j) {
        int32_t v = 99;
        s >> v;
        EXPECT_EQ(zorl::Holohedry_Rotations(n)(i, j), v) << "entry " << n << " (" << i << "," << j << ")";
      }
    ++rows;
  }
  EXPECT_EQ(rows, 36);
}


// Multi-helices: amplitudes along the frame's u and v, the factor 1/2, and
// every derivative against finite differences.
class Mag_SF_Helix : public Mag_SF_Kvec_General {
 protected:
  void SetUp() override {
    Mag_SF_Kvec_General::SetUp();
    PHASE_SETTINGS.Hel(Ph) = 2;
    // Mr, Mi, Chi, Phi, Theta
    const float v[2][5] = {{1.8f, 1.1f, 25.0f, 40.0f, 70.0f}, {2.2f, 0.6f, -50.0f, 130.0f, 110.0f}};
    for (int32_t a = 1; a <= 2; ++a)
      for (int32_t k = 0; k < 5; ++k) ATOM_ARRAYS.ATOM_PAR(a, 6 + k) = v[a - 1][k];
  }
  // One evaluation: the helix vectors are rebuilt from the current values.
  static float Helix(const std::array<float, 3>& h, int32_t cen = 1, const Mag_SF_Options& o = {}) {
    PHASE_SETTINGS.MomentsReady(Ph) = 0;
    return Helix_Of_Pattern(Pat, h, cen, o);
  }
  // A call within the current evaluation (MomentsReady as it stands).
  static float Helix_Of_Pattern(int32_t pattern, const std::array<float, 3>& h, int32_t cen = 1,
                                const Mag_SF_Options& o = {}) {
    REFLECTION_ARRAYS.IHKL(Refl, pattern) = 1;
    float f = -1;
    MAG_SF_HELIX(pattern, Refl, Ph, PHASE_SETTINGS.Nsym(Ph), PHASE_SETTINGS.Nat(Ph), 0, cen, h, S2(h), f, o);
    return f;
  }
};

// Two patterns whose cells differ (same species and form factors): within one
// evaluation the helix vectors are those built for the pattern called first
// after MomentsReady was cleared, so the second pattern's MagSF is the first
// one's, whichever pattern comes first; a cleared flag rebuilds them.
TEST_F(Mag_SF_Helix, VectorsKeptFromTheFirstPatternOfTheEvaluation) {
  PHASE_SETTINGS.Nvk(Ph) = 1;
  constexpr int32_t Other = 2;
  problem.pattern(Other, 0, 2.4f);
  const float other_cell[6] = {4.6f, 5.0f, 5.3f, 90, 90, 90};
  for (int32_t j = 1; j <= 6; ++j) PHASE_PATTERN_PARAMETERS.CELL_PAR(Ph, j, Other) = other_cell[j - 1];
  for (int32_t k = 1; k <= 7; ++k) SCATT_TABLES.SCATT_DATA(k, 1, Other) = SCATT_TABLES.SCATT_DATA(k, 1, Pat);
  for (int32_t a = 1; a <= 2; ++a) ATOM_ARRAYS.ATOM_SPECIES(a, 2, Other) = ATOM_ARRAYS.ATOM_SPECIES(a, 2, Pat);
  const std::array<float, 3> h{1, 2, 0.5f};
  auto mhv = [](int32_t pattern) {
    std::array<std::complex<float>, 3> m{};
    for (int32_t c = 1; c <= 3; ++c) m[static_cast<size_t>(c - 1)] = mag_sf::Mhv_Component(Refl, pattern, c);
    return m;
  };
  std::array<std::array<std::complex<float>, 3>, 2> first_of_order{};
  for (const auto& [first, second] : {std::pair{Pat, Other}, std::pair{Other, Pat}}) {
    PHASE_SETTINGS.MomentsReady(Ph) = 0;
    Helix_Of_Pattern(first, h);
    Helix_Of_Pattern(second, h);
    for (int32_t c = 0; c < 3; ++c)
      EXPECT_EQ(mhv(second)[static_cast<size_t>(c)], mhv(first)[static_cast<size_t>(c)])
          << "component " << c + 1 << ", pattern " << second << " after pattern " << first;
    first_of_order[static_cast<size_t>(first - 1)] = mhv(first);
  }
  // The cells matter: each pattern called first gives vectors of its own.
  EXPECT_NE(first_of_order[0], first_of_order[1]);
}

TEST_F(Mag_SF_Helix, AmplitudesAnglesAndChirality) {
  PHASE_SETTINGS.Nvk(Ph) = 1;
  const std::array<float, 3> h{1, 2, 0.5f};
  const float full = Helix(h);
  EXPECT_GT(full, 0.0f);
  // The chirality switch changes the sign with which Mi enters: with Mi = 0 nothing.
  const float chiral = Helix(h, 1, {.chirality = true});
  EXPECT_NE(chiral, full);
  for (int32_t a = 1; a <= 2; ++a) ATOM_ARRAYS.ATOM_PAR(a, 7) = 0.0f;
  EXPECT_FLOAT_EQ(Helix(h, 1, {.chirality = true}), Helix(h));
  // Cen 2: Mi has no effect and the imaginary parts of Mhv are 0.
  const float centric = Helix(h, 2);
  ATOM_ARRAYS.ATOM_PAR(1, 7) = 3.0f;
  EXPECT_FLOAT_EQ(Helix(h, 2), centric);
  for (int32_t c = 1; c <= 3; ++c) EXPECT_EQ(mag_sf::Mhv_Component(Refl, Pat, c).imag(), 0.0f);
  // No amplitudes: nothing.
  for (int32_t a = 1; a <= 2; ++a) ATOM_ARRAYS.ATOM_PAR(a, 6) = ATOM_ARRAYS.ATOM_PAR(a, 7) = 0.0f;
  EXPECT_EQ(Helix(h), 0.0f);
  // One atom with Mr = Mi: Chi only turns the helix in its plane.
  PHASE_SETTINGS.Nat(Ph) = 1;
  ATOM_ARRAYS.ATOM_PAR(1, 6) = ATOM_ARRAYS.ATOM_PAR(1, 7) = 2.0f;
  const float before = Helix(h);
  ATOM_ARRAYS.ATOM_PAR(1, 8) += 33.0f;
  EXPECT_NEAR(Helix(h), before, 1e-5f * before);
}

// The interaction vector asked for: its squared length in the metric of unit
// vectors along a, b, c is the result, and it is perpendicular to H (no
// component along the scattering vector); Cen 2 has no imaginary part.
TEST_F(Mag_SF_Helix, InteractionVectorOutput) {
  PHASE_SETTINGS.Nvk(Ph) = 1;
  const auto& cell = PHASE_SETTINGS.PHASE_CELL(Ph);
  double cosang[3][3];
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = 0; j < 3; ++j) cosang[i][j] = cell.GD(i + 1, j + 1) / (cell.Lengths(i + 1) * cell.Lengths(j + 1));
  for (int32_t cen : {1, 2}) {
    for (const std::array<float, 3>& h : {std::array<float, 3>{1, 2, 0.5f}, std::array<float, 3>{-2, 0.5f, 1}}) {
      std::array<float, 6> miv{};
      miv.fill(99.0f);
      const float result = Helix(h, cen, {.interaction_vector = &miv});
      double square = 0.0, along_h = 0.0;
      for (int32_t part = 0; part < 2; ++part) {
        for (int32_t i = 0; i < 3; ++i) {
          // h . M_perp: the reciprocal components of H against the direct ones of M_perp / a
          along_h += h[static_cast<size_t>(i)] * miv[static_cast<size_t>(2 * i + part)] / cell.Lengths(i + 1);
          for (int32_t j = 0; j < 3; ++j)
            square += miv[static_cast<size_t>(2 * i + part)] * miv[static_cast<size_t>(2 * j + part)] * cosang[i][j];
        }
      }
      EXPECT_NEAR(square, result, 2e-4 * std::max(1.0, static_cast<double>(result))) << "cen " << cen;
      EXPECT_NEAR(along_h, 0.0, 1e-4) << "cen " << cen;
      if (cen == 2) {
        for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(miv[static_cast<size_t>(2 * i + 1)], 0.0f);
      }
    }
  }
  // nothing to scatter at H = 0: the vector is cleared
  std::array<float, 6> miv{};
  miv.fill(99.0f);
  Helix({0, 0, 0}, 1, {.interaction_vector = &miv});
  for (float v : miv) EXPECT_EQ(v, 0.0f);
}

TEST_F(Mag_SF_Helix, DerivativesAgreeWithFiniteDifferences) {
  PHASE_SETTINGS.Nvk(Ph) = 1;
  PHASE_SETTINGS.K_Equiv_Minus_K(1, Ph) = 0;
  for (int32_t cen : {1, 2})
    for (const Mag_SF_Options& o : {Mag_SF_Options{}, Mag_SF_Options{.chirality = true}}) {
      const std::vector<float*> params = Refine(2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12});
      const int32_t n = RUN_ARRAYS.N_Refined;
      const std::array<float, 3> h{1, 2, 0.5f};
      REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
      PHASE_SETTINGS.MomentsReady(Ph) = 0;
      Helix(h, cen, o);
      std::vector<double> ana;
      for (int32_t p = 1; p <= n; ++p) ana.push_back(REFINED_PARAMETER_ARRAYS.DERIV(p));
      auto value = [&] { return Without_Derivatives([&] { return static_cast<double>(Helix(h, cen, o)); }); };
      Expect_Derivatives_Agree("helix Cen " + std::to_string(cen),
                               Store_Derivative_Mismatches(value, params, ana,
                                                           {.rel_step = 2e-4, .abs_step = 2e-4, .rtol = 3e-3, .atol = 1e-4}));
    }
}


// Conical spirals: the cone axis of the first atom, lattice reflections and
// satellites, and every derivative against finite differences.
class Mag_SF_Conical : public Mag_SF_Kvec_General {
 protected:
  void SetUp() override {
    Mag_SF_Kvec_General::SetUp();
    PHASE_SETTINGS.Jbt(Ph) = 5;
    PHASE_SETTINGS.Nvk(Ph) = 1;
    PHASE_SETTINGS.PVK(1, 1, Ph) = 0.2f;
    PHASE_SETTINGS.PVK(3, 1, Ph) = 0.1f;
    // Mom, cone half-angle, phase, axis Phi and Theta (first atom only)
    const float v[2][5] = {{2.5f, 35.0f, 0.1f, 30.0f, 60.0f}, {1.9f, 55.0f, 0.35f, 200.0f, 10.0f}};
    for (int32_t a = 1; a <= 2; ++a)
      for (int32_t k = 0; k < 5; ++k) ATOM_ARRAYS.ATOM_PAR(a, 6 + k) = v[a - 1][k];
  }
  static float Cone(const std::array<float, 3>& h, int32_t kref) {
    REFLECTION_ARRAYS.IHKL(Refl, Pat) = kref;
    float f = -1;
    MAG_SF_CONICAL(Pat, Refl, Ph, 0, PHASE_SETTINGS.Nat(Ph), 0, 1, h, S2(h), f, {});
    return f;
  }
};

TEST_F(Mag_SF_Conical, AxisAndHalfAngle) {
  // One atom, axis along c (Theta 0): a lattice reflection along c* sees nothing,
  // the satellite result is P m^2 (W sin(psi) Mom)^2 with P = 1/2 along the axis.
  PHASE_SETTINGS.Nat(Ph) = 1;
  SCATT_TABLES.SCATT_DATA(2, 1, Pat) = 0.0f;  // <j0> = 1 again
  SCATT_TABLES.SCATT_DATA(7, 1, Pat) = 0.0f;
  ATOM_ARRAYS.ATOM_PAR(1, 10) = 0.0f;
  for (int32_t s = 1; s <= 4; ++s) ATOM_ARRAYS.ATOM_PAR(1, s) = 0.0f;
  ATOM_ARRAYS.ATOM_PAR(1, 5) = 1.0f;
  EXPECT_NEAR(Cone({0, 0, 2}, 0), 0.0, 1e-6);
  const double w = C * 2.5 * std::sin(35.0 * 3.14159265358979 / 180.0);
  EXPECT_NEAR(Cone({0, 0, 2.1f}, 1), 0.5 * 4 * w * w, 1e-5);
  // Independent of the phase for a single atom; psi 90 leaves lattice reflections empty.
  ATOM_ARRAYS.ATOM_PAR(1, 8) = 0.3f;
  EXPECT_NEAR(Cone({0, 0, 2.1f}, 1), 0.5 * 4 * w * w, 1e-5);
  ATOM_ARRAYS.ATOM_PAR(1, 7) = 90.0f;
  EXPECT_NEAR(Cone({1, 0, 0}, 0), 0.0, 1e-9);
  // The axis angles of later atoms have no effect.
  PHASE_SETTINGS.Nat(Ph) = 2;
  ATOM_ARRAYS.ATOM_PAR(1, 7) = 35.0f;
  const float before = Cone({1, 2, 0.5f}, 1);
  ATOM_ARRAYS.ATOM_PAR(2, 9) += 40.0f;
  ATOM_ARRAYS.ATOM_PAR(2, 10) += 20.0f;
  EXPECT_EQ(Cone({1, 2, 0.5f}, 1), before);
}

TEST_F(Mag_SF_Conical, DerivativesAgreeWithFiniteDifferences) {
  for (int32_t kref : {0, 1}) {
    const std::vector<float*> params = Refine(2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    const int32_t n = RUN_ARRAYS.N_Refined;
    const std::array<float, 3> h = kref == 0 ? std::array<float, 3>{1, 2, 1} : std::array<float, 3>{1.2f, 2, 1.1f};
    REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
    PHASE_SETTINGS.MomentsReady(Ph) = 0;
    Cone(h, kref);
    std::vector<double> ana;
    for (int32_t p = 1; p <= n; ++p) ana.push_back(REFINED_PARAMETER_ARRAYS.DERIV(p));
    // Slots 9 and 10 of the second atom are not used: no derivative.
    EXPECT_EQ(ana[10 + 8], 0.0);
    EXPECT_EQ(ana[10 + 9], 0.0);
    auto value = [&] { return Without_Derivatives([&] { return static_cast<double>(Cone(h, kref)); }); };
    Expect_Derivatives_Agree("cone k " + std::to_string(kref),
                             Store_Derivative_Mismatches(value, params, ana,
                                                         {.rel_step = 2e-4, .abs_step = 2e-4, .rtol = 3e-3, .atol = 1e-4}));
  }
}

}  // namespace
}  // namespace brovenix::testing
