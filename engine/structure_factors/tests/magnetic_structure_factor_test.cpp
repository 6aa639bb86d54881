// Crystal and magnetic structure factor: analytic cases of a two-atom
// antiferromagnet, a moment along the scattering vector, and every
// derivative against finite differences, for moments along the axes and
// spherical moments.
#include <cmath>
#include <cstring>

#include "crystlib/scattering/zorl_scattering_chemical_tables.h"
#include "engine/profiles/tests/profile_test_support.h"
#include "engine/run/atom_arrays.h"
#include "engine/structure_factors/magnetic_structure_factor.h"
#include "engine/structure_factors/magnetic_structure_factors.h"
#include "engine/structure_factors/scattering_tables.h"
#include "runtime/text.h"

namespace brovenix::testing {
namespace {

constexpr int32_t Pat = 1, Ph = 1, Refl = 1;

class Magnetic : public Profile_Test {
 protected:
  void SetUp() override {
    Profile_Test::SetUp();
    ATOM_ARRAYS.reset();
    SCATT_TABLES.reset();
    MAGNETIC_MOMENT_TABLES.reset();
    problem.arrays(10, 5, 40, 3).pattern(Pat, 0, 2.4f).phase(Ph, {4.0f, 5.0f, 6.0f, 90, 90, 90}, 3);
    // P1 with its one operator, time reversal +1.
    zorl::MAGNETIC_SPACE_GROUP_TYPE& g = PHASE_SETTINGS.PHASE_MAG_GROUP(Ph);
    g.Multiplicity = 1;
    g.Ops.allocate(1);
    g.MOps.allocate(1);
    for (int32_t i = 1; i <= 3; ++i) {
      g.Ops(1).Rotation(i, i) = 1;
      g.MOps(1).Rotation(i, i) = 1;
    }
    PHASE_SETTINGS.Jbt(Ph) = 10;
    PHASE_SETTINGS.Nat(Ph) = 2;
    const zorl::CELL_TYPE& cell = PHASE_SETTINGS.PHASE_CELL(Ph);
    for (int32_t i = 1; i <= 3; ++i)
      for (int32_t c = 1; c <= 3; ++c) PHASE_SETTINGS.CART_TO_CRYST(i, c, Ph) = cell.Orth_Cr_cel(i, c);
    const float x2[3] = {0.5f, 0.0f, 0.0f};
    for (int32_t a = 1; a <= 2; ++a) {
      ATOM_ARRAYS.ATOM_LABEL(a) = rt::fit(a == 1 ? "Fe1" : "Fe2", 6);
      ATOM_ARRAYS.Typ(a) = "MFE3";
      ATOM_ARRAYS.N_t(a) = 1;
      ATOM_ARRAYS.ATOM_PAR(a, 4) = 0.5f;
      ATOM_ARRAYS.ATOM_PAR(a, 5) = 1.0f;
      for (int32_t c = 1; c <= 3; ++c) ATOM_ARRAYS.ATOM_PAR(a, c) = a == 2 ? x2[c - 1] : 0.0f;
    }
    PHASE_PATTERN_PARAMETERS.Jtyp(Ph, Pat) = 1;
    SET_SCATT_SPECIES(Pat, Ph, 2, 0, 3, 1);
  }
  void TearDown() override {
    ATOM_ARRAYS.reset();
    SCATT_TABLES.reset();
    MAGNETIC_MOMENT_TABLES.reset();
    Profile_Test::TearDown();
  }
  static void Moments(std::array<float, 3> m1, std::array<float, 3> m2) {
    for (int32_t c = 1; c <= 3; ++c) {
      ATOM_ARRAYS.ATOM_PAR(1, 5 + c) = m1[static_cast<size_t>(c - 1)];
      ATOM_ARRAYS.ATOM_PAR(2, 5 + c) = m2[static_cast<size_t>(c - 1)];
    }
    PHASE_SETTINGS.MomentsReady(Ph) = 0;
  }
  static std::pair<float, float> Intensities(const std::array<float, 3>& h, int32_t ihkl) {
    REFLECTION_ARRAYS.IHKL(Refl, Pat) = ihkl;
    const float s2 = Q_Of(Metric_Of(Ph), h[0], h[1], h[2]) / 4.0f;
    float in = -1, im = -1;
    NUC_SF_AB(Pat, Refl, Ph, 2, 0, 1, h, s2, in, im);
    return {in, im};
  }
  // Slots 1 .. last of both atoms refined as parameters 1, 2, ... with
  // multiplier 1; their values, in parameter order.
  static std::vector<float*> Refine_Slots(int32_t last) {
    std::vector<float*> params;
    int32_t n = 0;
    for (int32_t a = 1; a <= 2; ++a)
      for (int32_t slot = 1; slot <= last; ++slot) {
        ATOM_ARRAYS.ATOM_NUM(a, slot) = ++n;
        ATOM_ARRAYS.ATOM_PAR_MULT(a, slot) = 1.0f;
        params.push_back(&ATOM_ARRAYS.ATOM_PAR(a, slot));
      }
    RUN_ARRAYS.N_Refined = n;
    return params;
  }
  // p = 0.2695 Tiso <j0>(s) of MFE3, from the library's table.
  static double Amplitude(double s2) {
    const int32_t r = zorl::Magnetic_J0_Index("MFE3");
    const auto& c = *zorl::Magnetic_J0_Table(r).Coeff;
    const double j0 = c(1) * std::exp(-c(2) * s2) + c(3) * std::exp(-c(4) * s2) + c(5) * std::exp(-c(6) * s2) + c(7);
    return 0.26954200863838196 * std::exp(-0.5 * s2) * j0;
  }
};

TEST_F(Magnetic, TwoAtomAntiferromagnet) {
  Moments({0, 3, 0}, {0, -3, 0});
  ASSERT_EQ(ATOM_ARRAYS.ATOM_SPECIES(1, 1, Pat), 1);  // FE: the nuclear species
  const double s2 = 1.0 / 64;                         // (1 0 0): 1/(4 a^2)
  auto [in, im] = Intensities({1, 0, 0}, 1);
  EXPECT_EQ(in, 0.0f);  // a magnetic reflection has no nuclear part
  const double p = Amplitude(s2);
  EXPECT_NEAR(im, std::pow(2 * 3 * p, 2), 1e-5 * std::pow(2 * 3 * p, 2));
  // The moments cancel where the atoms scatter in phase; the nuclear part adds.
  std::tie(in, im) = Intensities({2, 0, 0}, 2);
  EXPECT_NEAR(im, 0.0, 1e-10);
  const double b = SCATT_TABLES.DFP(1, Pat), t = std::exp(-0.5 * 4.0 / 64);
  EXPECT_NEAR(in, std::pow(2 * b * t, 2), 1e-5 * std::pow(2 * b * t, 2));
  // A nuclear reflection has no magnetic part.
  std::tie(in, im) = Intensities({2, 0, 0}, 0);
  EXPECT_EQ(im, 0.0f);
}

// The stored vector N (Re x, Im x, Re y, Im y, Re z, Im z) of a magnetic
// reflection, read back through the one layout the magnetic members share;
// a nuclear reflection zeroes it.
TEST_F(Magnetic, StoresTheStructureFactorVectorInMhv) {
  ASSERT_TRUE(REFLECTION_ARRAYS.Mhv.allocated());
  PHASE_SETTINGS.SF_FACTOR(Ph) = 2.0f;
  Moments({0, 3, 0}, {0, -3, 0});
  Intensities({1, 0, 0}, 1);
  const double y = 2 * 6 * Amplitude(1.0 / 64);
  const double expected[6] = {0, 0, y, 0, 0, 0};
  for (int32_t i = 1; i <= 6; ++i) EXPECT_NEAR(Mhv_Value(i, Refl, Pat), expected[i - 1], 1e-5 * y) << i;
  EXPECT_NEAR(mag_sf::Mhv_Component(Refl, Pat, 2).real(), y, 1e-5 * y);
  Intensities({2, 0, 0}, 0);
  for (int32_t i = 1; i <= 6; ++i) EXPECT_EQ(Mhv_Value(i, Refl, Pat), 0.0f) << i;
}

// The six reals lie in the store's bytes of the reflection in their order,
// two to each 8-byte element, whatever writes them.
TEST_F(Magnetic, MhvLayoutIsSixConsecutiveSinglePrecisionReals) {
  for (int32_t i = 1; i <= 6; ++i) Set_Mhv_Value(i, 2, Pat, 10.0f * static_cast<float>(i));
  float raw[6];
  std::memcpy(raw, &REFLECTION_ARRAYS.Mhv(1, 2, Pat), sizeof raw);
  for (int32_t i = 1; i <= 6; ++i) EXPECT_EQ(raw[i - 1], 10.0f * static_cast<float>(i)) << i;
  EXPECT_EQ(mag_sf::Mhv_Component(2, Pat, 3), std::complex<float>(50.0f, 60.0f));
  // Neighbouring reflections are untouched.
  for (int32_t i = 1; i <= 6; ++i) EXPECT_EQ(Mhv_Value(i, 3, Pat), 0.0f) << i;
}

TEST_F(Magnetic, MomentAlongTheScatteringVectorIsNotSeen) {
  Moments({2.5f, 0, 0}, {-2.5f, 0, 0});
  EXPECT_NEAR(Intensities({1, 0, 0}, 1).second, 0.0, 1e-6);
  // Turned to c it is seen whole.
  Moments({0, 0, 2.5f}, {0, 0, -2.5f});
  EXPECT_NEAR(Intensities({1, 0, 0}, 1).second, std::pow(5 * Amplitude(1.0 / 64), 2), 1e-5);
  // A MAG_ONLY phase has no nuclear part.
  PHASE_SETTINGS.MAG_ONLY(Ph) = true;
  EXPECT_EQ(Intensities({2, 0, 0}, 2).first, 0.0f);
}

TEST_F(Magnetic, DerivativesAgreeWithFiniteDifferences) {
  for (int32_t jbt : {10, -10}) {
    PHASE_SETTINGS.Jbt(Ph) = jbt;
    if (jbt == 10) Moments({1.2f, -2.1f, 0.7f}, {-0.8f, 1.9f, -1.1f});
    else Moments({2.4f, 35.0f, 70.0f}, {1.7f, 200.0f, 120.0f});  // M, phi, theta
    ATOM_ARRAYS.ATOM_PAR(1, 1) = 0.031f;
    ATOM_ARRAYS.ATOM_PAR(2, 2) = 0.118f;
    ATOM_ARRAYS.ATOM_PAR(2, 3) = -0.07f;
    ATOM_ARRAYS.ATOM_PAR(2, 5) = 0.9f;
    const std::vector<float*> params = Refine_Slots(8);
    const int32_t n = RUN_ARRAYS.N_Refined;
    for (const std::array<float, 3>& h : std::vector<std::array<float, 3>>{{1, 0, 0}, {1, 2, 1}, {0.5f, 1, 1.5f}}) {
      SCOPED_TRACE(::testing::Message() << "Jbt " << jbt << " hkl " << h[0] << " " << h[1] << " " << h[2]);
      REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
      PHASE_SETTINGS.MomentsReady(Ph) = 0;
      Intensities(h, 2);
      std::vector<double> ana;
      for (int32_t p = 1; p <= n; ++p) ana.push_back(REFINED_PARAMETER_ARRAYS.DERIV(p));
      auto value = [&] {
        return Without_Derivatives([&] {
          PHASE_SETTINGS.MomentsReady(Ph) = 0;
          const auto [in, im] = Intensities(h, 2);
          return static_cast<double>(in) + im;
        });
      };
      Expect_Derivatives_Agree("NUC_SF_AB", Store_Derivative_Mismatches(value, params, ana,
                                                                        {.rel_step = 1e-3, .abs_step = 1e-3, .rtol = 3e-3, .atol = 1e-4}));
    }
  }
}

// One parameter shared by slots of both atoms, magnetic and nuclear, with
// multipliers 1, -1 and 0.5: its derivative is the sum of multiplier x slot
// derivative, the central difference of the intensity when every slot moves
// by its multiplier times the step.
TEST_F(Magnetic, TiedSlotsTakeTheirMultipliers) {
  PHASE_SETTINGS.Jbt(Ph) = 10;
  Moments({1.2f, -2.1f, 0.7f}, {-0.8f, 1.9f, -1.1f});
  ATOM_ARRAYS.ATOM_PAR(2, 3) = -0.07f;
  struct Tie {
    int32_t atom, slot;
    float mult;
  };
  const Tie ties[] = {{1, 6, 1.0f}, {2, 7, -1.0f}, {2, 3, 0.5f}, {1, 4, -0.5f}};
  for (const Tie& t : ties) {
    ATOM_ARRAYS.ATOM_NUM(t.atom, t.slot) = 1;
    ATOM_ARRAYS.ATOM_PAR_MULT(t.atom, t.slot) = t.mult;
  }
  RUN_ARRAYS.N_Refined = 1;
  for (const std::array<float, 3>& h : std::vector<std::array<float, 3>>{{1, 0, 0}, {1, 2, 1}, {0.5f, 1, 1.5f}}) {
    SCOPED_TRACE(::testing::Message() << "hkl " << h[0] << " " << h[1] << " " << h[2]);
    REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
    PHASE_SETTINGS.MomentsReady(Ph) = 0;
    Intensities(h, 2);
    const double ana = REFINED_PARAMETER_ARRAYS.DERIV(1);
    auto value = [&](float t) {
      for (const Tie& s : ties) ATOM_ARRAYS.ATOM_PAR(s.atom, s.slot) += s.mult * t;
      const double v = Without_Derivatives([&] {
        PHASE_SETTINGS.MomentsReady(Ph) = 0;
        const auto [in, im] = Intensities(h, 2);
        return static_cast<double>(in) + im;
      });
      for (const Tie& s : ties) ATOM_ARRAYS.ATOM_PAR(s.atom, s.slot) -= s.mult * t;
      return v;
    };
    const float step = 1.0e-3f;
    const double fd = (value(step) - value(-step)) / (2.0 * step);
    EXPECT_NEAR(ana, fd, 3.0e-3 * std::fabs(fd) + 1.0e-3);
  }
}

TEST_F(Magnetic, TrialConfigurationsAndDomains) {
  Moments({0.4f, 3, -0.6f}, {0, -3, 0.9f});
  ATOM_ARRAYS.ATOM_PAR(2, 2) = 0.13f;
  const std::array<float, 3> h = {1, 1, 1};
  REFLECTION_ARRAYS.IHKL(Refl, Pat) = 2;
  const float s2 = Q_Of(Metric_Of(Ph), 1, 1, 1) / 4.0f;
  float in_ab, im_ab, in, im;
  NUC_SF_AB(Pat, Refl, Ph, 2, 0, 1, h, s2, in_ab, im_ab);
  RUN_ARRAYS.N_Refined = 3;
  ATOM_ARRAYS.ATOM_NUM(1, 1) = 1;
  REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
  NUC_SF_SA(Pat, Refl, Ph, 2, 0, 1, h, s2, in, im);
  EXPECT_EQ(in, in_ab);
  EXPECT_EQ(im, im_ab);
  EXPECT_EQ(REFINED_PARAMETER_ARRAYS.DERIV(1), 0.0f);  // no derivatives for a trial
  // The identity acting on the indices, and a matrix without "T" or td, change nothing.
  Magnetic_Domain identity;
  identity.on_indices = true;
  NUC_SF_SA(Pat, Refl, Ph, 2, 0, 1, h, s2, in, im, &identity);
  EXPECT_EQ(in, in_ab);
  EXPECT_EQ(im, im_ab);
  Magnetic_Domain swap;
  swap.Md = {0, 1, 0, 1, 0, 0, 0, 0, 1};
  NUC_SF_SA(Pat, Refl, Ph, 2, 0, 1, h, s2, in, im, &swap);
  EXPECT_EQ(in, in_ab);
  EXPECT_EQ(im, im_ab);
  // A lattice translation of the positions changes nothing either.
  Magnetic_Domain shifted;
  shifted.td = std::array<float, 3>{1, 0, 0};
  NUC_SF_SA(Pat, Refl, Ph, 2, 0, 1, h, s2, in, im, &shifted);
  EXPECT_NEAR(in, in_ab, 1e-4 * in_ab);
  EXPECT_NEAR(im, im_ab, 1e-4 * im_ab);
  // Moments are those prepared last until the preparation flag is cleared.
  Moments({0, 0, 0}, {0, 0, 0});
  PHASE_SETTINGS.MomentsReady(Ph) = 1;
  NUC_SF_SA(Pat, Refl, Ph, 2, 0, 1, h, s2, in, im);
  EXPECT_EQ(im, im_ab);
  PHASE_SETTINGS.MomentsReady(Ph) = 0;
  NUC_SF_SA(Pat, Refl, Ph, 2, 0, 1, h, s2, in, im);
  EXPECT_EQ(im, 0.0f);
}

TEST_F(Magnetic, DomainDerivativesAreThoseOfTheStoredParameters) {
  Moments({1.2f, -2.1f, 0.7f}, {-0.8f, 1.9f, -1.1f});
  Magnetic_Domain domain;
  domain.Md = {0, 1, 0, 1, 0, 0, 0, 0, -1};
  domain.td = std::array<float, 3>{0.1f, 0.25f, 0.0f};
  domain.on_indices = true;
  const std::vector<float*> params = Refine_Slots(3);
  const int32_t n = RUN_ARRAYS.N_Refined;
  ATOM_ARRAYS.ATOM_PAR(2, 2) = 0.17f;
  const std::array<float, 3> h = {1, 2, 1};
  REFLECTION_ARRAYS.IHKL(Refl, Pat) = 2;
  const float s2 = Q_Of(Metric_Of(Ph), 2, 1, -1) / 4.0f;
  auto both = [&] {
    float in, im;
    NUC_SF_AB(Pat, Refl, Ph, 2, 0, 1, h, s2, in, im, false, &domain);
    return static_cast<double>(in) + im;
  };
  REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
  both();
  std::vector<double> ana;
  for (int32_t p = 1; p <= n; ++p) ana.push_back(REFINED_PARAMETER_ARRAYS.DERIV(p));
  Expect_Derivatives_Agree("NUC_SF_AB with a domain",
                           Store_Derivative_Mismatches([&] { return Without_Derivatives(both); }, params, ana,
                                                       {.rel_step = 1e-3, .abs_step = 1e-3, .rtol = 3e-3, .atol = 1e-4}));
}

}  // namespace
}  // namespace brovenix::testing
