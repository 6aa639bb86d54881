// Magnetic structure factor from coefficients of basis vectors: the analytic
// single-moment cases, imaginary coefficients, the coefficient slots and the
// representation numbering, and every derivative against finite differences.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/run/atom_arrays.h"
#include "engine/structure_factors/magnetic_structure_factors.h"
#include "engine/structure_factors/tests/mag_sf_test_support.h"
#include "runtime/text.h"

namespace brovenix::testing {
namespace {

class Mag_SF_Basis : public Mag_SF_Test {
 protected:
  void SetUp() override {
    Mag_SF_Test::SetUp();
    auto& ps = PHASE_SETTINGS;
    ps.Isy(Ph) = -2;
    ps.MagMat(Ph) = 1;
    ps.N_Bas(Ph) = 1;
  }
  static float Basis(const std::array<float, 3>& h, int32_t cen = 1, const Mag_SF_Options& o = {}) {
    float f = -1;
    MAG_SF_BASIS(Pat, Refl, Ph, PHASE_SETTINGS.Nsym(Ph), PHASE_SETTINGS.Nat(Ph), 0, cen, h, S2(h), f, o);
    return f;
  }
  // Two operators, two atoms in two representations, real and imaginary
  // basis vectors and coefficients, a propagation vector not equivalent to -k.
  static void Two_Atoms_Two_Representations() {
    auto& ps = PHASE_SETTINGS;
    Operators({{1, 0, 0, 0, 1, 0, 0, 0, 1}, {-1, 0, 0, 0, -1, 0, 0, 0, 1}}, {{0, 0, 0}, {0.5f, 0, 0.5f}});
    ps.MagMat(Ph) = -2;
    ps.N_Bas(Ph) = 3;
    ps.Ci_Imag_Flag(2, Ph) = 1;
    ps.Nvk(Ph) = 1;
    ps.K_Equiv_Minus_K(1, Ph) = 0;
    REFLECTION_ARRAYS.IHKL(Refl, Pat) = 1;
    float v = 0.1f;
    for (int32_t rho = 1; rho <= 2; ++rho)
      for (int32_t op = 1; op <= 2; ++op)
        for (int32_t l = 1; l <= 3; ++l)
          for (int32_t c = 1; c <= 3; ++c) {
            ps.BASR(c, l, rho, op) = v;
            ps.BASI(c, l, rho, op) = 0.5f - v;
            v = std::fmod(v * 1.7f + 0.13f, 1.0f);
          }
    ps.Nat(Ph) = 2;
    const float x[2][3] = {{0.11f, 0.23f, 0.05f}, {0.37f, 0.61f, 0.29f}};
    for (int32_t a = 1; a <= 2; ++a) {
      ATOM_ARRAYS.ATOM_LABEL(a) = rt::fit("Fe" + std::to_string(a), 6);
      ATOM_ARRAYS.N_t(a) = 1;
      ATOM_ARRAYS.Mag(a) = a;
      ATOM_ARRAYS.ATOM_SPECIES(a, 2, Pat) = 1;
      for (int32_t c = 1; c <= 3; ++c) ATOM_ARRAYS.ATOM_PAR(a, c) = x[a - 1][c - 1];
      ATOM_ARRAYS.ATOM_PAR(a, 4) = 0.4f + 0.2f * a;
      ATOM_ARRAYS.ATOM_PAR(a, 5) = 0.9f;
      ATOM_ARRAYS.ATOM_PAR(a, 6) = 1.3f * a;
      ATOM_ARRAYS.ATOM_PAR(a, 7) = -0.7f;
      ATOM_ARRAYS.ATOM_PAR(a, 8) = 0.4f * a;
      ATOM_ARRAYS.ATOM_PAR(a, 12) = 0.07f * a;
    }
  }
};

TEST_F(Mag_SF_Basis, SingleBasisVectorAlongA) {
  PHASE_SETTINGS.BASR(1, 1, 1, 1) = 1.0f;
  ATOM_ARRAYS.ATOM_PAR(1, 6) = 2.0f;  // C1
  const double m = 2 * C;             // MagSF = (0.539084, 0, 0)
  EXPECT_NEAR(Basis({0, 0, 1}), m * m * 4, 1e-6);
  EXPECT_NEAR(Basis({1, 0, 0}), 0.0, 1e-9);
  EXPECT_NEAR(mag_sf::Mhv_Component(Refl, Pat, 1).real(), 2 * m, 1e-6);
  // An imaginary coefficient (sigma -1 without vectors): MR = 0, MI = (0.539084, 0, 0).
  PHASE_SETTINGS.Ci_Imag_Flag(1, Ph) = 1;
  EXPECT_NEAR(Basis({0, 0, 1}), m * m * 4, 1e-6);
  EXPECT_NEAR(mag_sf::Mhv_Component(Refl, Pat, 1).real(), 0.0, 1e-9);
  EXPECT_NEAR(mag_sf::Mhv_Component(Refl, Pat, 1).imag(), 2 * m, 1e-6);
  // Cen 2: the imaginary part does not count, Mhv still holds it.
  EXPECT_NEAR(Basis({0, 0, 1}, 2), 0.0, 1e-9);
  EXPECT_NEAR(mag_sf::Mhv_Component(Refl, Pat, 1).imag(), 2 * m, 1e-6);
  // The chirality switch reverses a basis vector given in BASI only.
  PHASE_SETTINGS.Ci_Imag_Flag(1, Ph) = 0;
  PHASE_SETTINGS.BASR(1, 1, 1, 1) = 0.0f;
  PHASE_SETTINGS.BASI(2, 1, 1, 1) = 1.0f;
  Basis({0, 0, 1});
  const float plain = mag_sf::Mhv_Component(Refl, Pat, 2).imag();
  Basis({0, 0, 1}, 1, {.chirality = true});
  EXPECT_NEAR(mag_sf::Mhv_Component(Refl, Pat, 2).imag(), -plain, 1e-6);
  EXPECT_NEAR(std::fabs(plain), 2 * m, 1e-6);
}

TEST_F(Mag_SF_Basis, CoefficientSlotsAndRepresentationNumbering) {
  // An earlier basis-function phase with two representations: this phase's
  // representation 1 is slot 3; its coefficient 7 is slot 13, not MagPh.
  RUN_ARRAYS.Nph = 2;
  auto& ps = PHASE_SETTINGS;
  ps.Jbt(2) = ps.Jbt(1);
  ps.Isy(2) = -2;
  ps.Nat(2) = 1;
  ps.N_Bas(2) = 7;
  ps.Jbt(1) = 1;
  ps.MagMat(1) = -2;
  ps.SF_FACTOR(2) = 1.0f;
  ps.SF_FACTOR_SQ(2) = 1;
  ps.PHASE_SPG(2) = ps.PHASE_SPG(1);
  ps.Nsym(2) = 1;
  for (int32_t k = 1; k <= 6; ++k) PHASE_PATTERN_PARAMETERS.CELL_PAR(2, k, Pat) = PHASE_PATTERN_PARAMETERS.CELL_PAR(1, k, Pat);
  ps.BASR(2, 7, 3, 1) = 1.0f;  // basis vector 7 of slot 3 along b
  ps.BASR(1, 7, 1, 1) = 1.0f;  // slot 1 (of phase 1) along a: not used
  ATOM_ARRAYS.ATOM_LABEL(2) = rt::fit("Fe2", 6);
  ATOM_ARRAYS.N_t(2) = 1;
  ATOM_ARRAYS.Mag(2) = 1;
  ATOM_ARRAYS.ATOM_PAR(2, 5) = 1.0f;
  ATOM_ARRAYS.ATOM_PAR(2, 12) = 0.0f;
  ATOM_ARRAYS.ATOM_PAR(2, 13) = 3.0f;  // C7
  ATOM_ARRAYS.ATOM_SPECIES(2, 2, Pat) = 1;
  float f = -1;
  const std::array<float, 3> h{0, 0, 1};
  MAG_SF_BASIS(Pat, Refl, 2, 1, 1, 1, 1, h, S2(h), f, {});
  EXPECT_NEAR(f, 3 * C * 3 * C, 1e-6);
  EXPECT_NEAR(mag_sf::Mhv_Component(Refl, Pat, 2).real(), 3 * C, 1e-6);
  EXPECT_NEAR(mag_sf::Mhv_Component(Refl, Pat, 1).real(), 0.0, 1e-9);
}

TEST_F(Mag_SF_Basis, DerivativesAgreeWithFiniteDifferences) {
  Two_Atoms_Two_Representations();
  auto& ps = PHASE_SETTINGS;
  for (int32_t cen : {1, 2})
    for (const Mag_SF_Options& o : {Mag_SF_Options{}, Mag_SF_Options{.chirality = true},
                                    Mag_SF_Options{.domain_matrix = std::array<int32_t, 9>{0, -1, 0, 1, 0, 0, 0, 0, 1}}}) {
      std::vector<float*> params;
      int32_t n = 0;
      for (int32_t a = 1; a <= 2; ++a)
        for (int32_t slot : {1, 2, 3, 4, 5, 6, 7, 8, 12}) {
          ATOM_ARRAYS.ATOM_NUM(a, slot) = ++n;
          ATOM_ARRAYS.ATOM_PAR_MULT(a, slot) = 1.0f;
          params.push_back(&ATOM_ARRAYS.ATOM_PAR(a, slot));
        }
      RUN_ARRAYS.N_Refined = n;
      const std::array<float, 3> h{1, 2, 0.5f};
      REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
      ps.MomentsReady(Ph) = 0;
      Basis(h, cen, o);
      std::vector<double> ana;
      for (int32_t p = 1; p <= n; ++p) ana.push_back(REFINED_PARAMETER_ARRAYS.DERIV(p));
      auto value = [&] { return Without_Derivatives([&] { return static_cast<double>(Basis(h, cen, o)); }); };
      Expect_Derivatives_Agree("Cen " + std::to_string(cen),
                               Store_Derivative_Mismatches(value, params, ana,
                                                           {.rel_step = 2e-4, .abs_step = 2e-4, .rtol = 3e-3, .atol = 1e-4}));
    }
}

// The annealing form: the same value as the least-squares form when the table
// holds the atoms' form factors, no derivatives; with Jbt 15 and a
// time-reversed completing inversion it takes Cen 1 (the least-squares form
// keeps Cen); a domain translation moves the positions.
TEST_F(Mag_SF_Basis, AnnealingFormMatchesAndTakesTheTranslation) {
  Two_Atoms_Two_Representations();
  auto& ps = PHASE_SETTINGS;
  ASSERT_TRUE(POINT_ARRAYS.SF_TERMS.allocated());
  const std::array<float, 3> h{1, 2, 0.5f};
  const int32_t pos = 3;
  const float s2 = S2(h);
  const float f = 1.0f;  // the fixture's form factor: A = 1 and nothing else
  for (int32_t a = 1; a <= 2; ++a) POINT_ARRAYS.SF_TERMS((pos - Refl) * 2 + a, 2) = f;
  ATOM_ARRAYS.ATOM_NUM(1, 6) = 1, ATOM_ARRAYS.ATOM_PAR_MULT(1, 6) = 1.0f;
  RUN_ARRAYS.N_Refined = 1;
  PATTERN_SETTINGS.Cry = 0;
  for (int32_t cen : {1, 2})
    for (const Mag_SF_Options& o : {Mag_SF_Options{}, Mag_SF_Options{.chirality = true}}) {
      const float ls = Basis(h, cen, o);
      REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
      float sa = -1;
      MAG_SF_BASIS_SA(Pat, pos, Refl, Ph, ps.Nsym(Ph), 2, 0, cen, h, s2, sa, o);
      EXPECT_NEAR(sa, ls, 1e-6 * std::max(1.0f, ls)) << cen;
      EXPECT_EQ(REFINED_PARAMETER_ARRAYS.DERIV(1), 0.0f);
    }
  // A translation of (0, 0, 1/2) turns the phase of every atom by pi l: with
  // l = 1 the annealing value equals that of atoms moved by hand.
  const std::array<float, 3> h1{1, 2, 1};
  float moved = -1, by_hand = -1;
  MAG_SF_BASIS_SA(Pat, pos, Refl, Ph, ps.Nsym(Ph), 2, 0, 1, h1, S2(h1), moved,
                  {.domain_translation = std::array<float, 3>{0.0f, 0.0f, 0.5f}});
  for (int32_t a = 1; a <= 2; ++a) ATOM_ARRAYS.ATOM_PAR(a, 3) += 0.5f;
  MAG_SF_BASIS_SA(Pat, pos, Refl, Ph, ps.Nsym(Ph), 2, 0, 1, h1, S2(h1), by_hand);
  EXPECT_NEAR(moved, by_hand, 1e-5 * std::max(1.0f, by_hand));
  // the least-squares form takes no translation
  const float ls_plain = Basis(h1, 1);
  EXPECT_NEAR(Basis(h1, 1, {.domain_translation = std::array<float, 3>{0.0f, 0.0f, 0.25f}}), ls_plain, 1e-6);
  // Jbt 15, completing inversion with time reversal -1: Cen 1 in the annealing form
  ps.Jbt(Ph) = 15;
  ps.Time_Reversal(ps.Nsym(Ph) + 1, Ph) = -1;
  float sa2 = -1, sa1 = -1;
  MAG_SF_BASIS_SA(Pat, pos, Refl, Ph, ps.Nsym(Ph), 2, 0, 2, h, s2, sa2);
  ps.Time_Reversal(ps.Nsym(Ph) + 1, Ph) = 1;
  MAG_SF_BASIS_SA(Pat, pos, Refl, Ph, ps.Nsym(Ph), 2, 0, 1, h, s2, sa1);
  EXPECT_EQ(sa2, sa1);
}

}  // namespace
}  // namespace brovenix::testing
