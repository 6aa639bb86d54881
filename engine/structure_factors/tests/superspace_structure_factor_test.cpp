// Structure factor of a modulated magnetic phase: hand-checked intensities of
// one atom with one moment wave, the coefficient conjugation, the switches,
// and every derivative against finite differences.
#include <cmath>

#include "engine/profiles/tests/profile_test_support.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/point_arrays.h"
#include "engine/structure_factors/magnetic_structure_factors.h"
#include "engine/structure_factors/scattering_tables.h"
#include "engine/structure_factors/superspace_phase_records.h"
#include "engine/structure_factors/superspace_structure_factor.h"
#include "runtime/text.h"

namespace brovenix::testing {
namespace {

// Evaluates the structure factor of one atom in a 4 x 5 x 6 orthogonal cell with propagation
// vector (0, 0, 0.3), small enough to check by hand. The fixture fills the global atom, species,
// group and reflection stores; Group and Wave change the model, and Eval points a pattern row at a
// list entry and returns its nuclear and magnetic intensities. Anything prepared from the model is
// kept between calls, so SF_Ready must go back to 0 after a change and before the next evaluation.
// Later tests use the same path to check the annealing form and the derivatives.
constexpr int32_t Pat = 1, Ph = 1, Refl = 1;
constexpr double P = 0.2695420113693928;  // magnetic amplitude of one Bohr magneton, <j0> = 1

class SSG_Strfac : public Profile_Test {
 protected:
  void SetUp() override {
    Profile_Test::SetUp();
    ATOM_ARRAYS.reset();
    SCATT_TABLES.reset();
    Superspace_Phase_Store.reset();
    SSG_MOMENT_STORE.reset();
    problem.arrays(40, 5, 40, 3).pattern(Pat, 0, 2.4f).phase(Ph, {4.0f, 5.0f, 6.0f, 90, 90, 90}, 3);
    PHASE_SETTINGS.Jbt(Ph) = 7;
    // Species 1: <j0> = 1; species 2: nuclear f = 1 (the constant c).
    SCATT_TABLES.SCATT_DATA(1, 1, Pat) = 1.0f;
    SCATT_TABLES.SCATT_DATA(9, 2, Pat) = 1.0f;
    ATOM_ARRAYS.N_t(1) = 1;
    ATOM_ARRAYS.ATOM_PAR(1, 5) = 1.0f;
    // Index 1 is the nuclear species and index 2 the magnetic one, so the atom scatters with f = 1
    // and <j0> = 1 at every angle.
    ATOM_ARRAYS.ATOM_SPECIES(1, 1, Pat) = 2;
    ATOM_ARRAYS.ATOM_SPECIES(1, 2, Pat) = 1;
    auto& k = Superspace_Phase_Store.Kinfo[0];
    zorl::Init_Kvect_Info(1, 1, k);
    k.Kv(3, 1) = 0.3f;
    Group("x,y,z,t");
    // Reflections: main (1 0 0 0), satellite (0 0 0 1), satellite (1 0 0 1).
    auto& list = Superspace_Phase_Store.Reflections[0];
    for (const std::array<int32_t, 4>& h : {std::array<int32_t, 4>{1, 0, 0, 0}, {0, 0, 0, 1}, {1, 0, 0, 1}}) {
      zorl::SREFLECT_TYPE r;
      r.H.allocate(4);
      for (int32_t i = 1; i <= 4; ++i) r.H(i) = h[static_cast<size_t>(i - 1)];
      r.Mag_Kind = 2;
      list.Ref.push_back(r);
    }
    list.NRef = 3;
  }
  void TearDown() override {
    ATOM_ARRAYS.reset();
    SCATT_TABLES.reset();
    Superspace_Phase_Store.reset();
    SSG_MOMENT_STORE.reset();
    Profile_Test::TearDown();
  }
  static void Group(const std::string& generators) {
    // The error state is global; clearing it first means the check below sees only what this group
    // raised.
    zorl::SSG_Error_State.reset();
    zorl::Readn_set_SuperSpace_Group("nowhere", {"GENERATORS " + generators}, Superspace_Phase_Store.Group[0]);
    ASSERT_FALSE(zorl::SSG_Error_State.error) << zorl::SSG_Error_State.message;
    PHASE_SETTINGS.SF_Ready(Ph) = 0;
  }
  // Wave 1: cosine and sine parts along a, b, c.
  static void Wave(std::array<float, 3> c, std::array<float, 3> s) {
    for (int32_t i = 0; i < 3; ++i) {
      ATOM_ARRAYS.ATOM_PAR(1, 21 + i) = c[static_cast<size_t>(i)];
      ATOM_ARRAYS.ATOM_PAR(1, 24 + i) = s[static_cast<size_t>(i)];
    }
    PHASE_SETTINGS.SF_Ready(Ph) = 0;
  }
  // Intensities of list entry n; the scattering vector h + m k.
  static std::pair<float, float> Eval(int32_t n, int32_t cen = 1) {
    REFLECTION_ARRAYS.IHKL(Refl, Pat) = n;
    const auto& H = Superspace_Phase_Store.Reflections[0].Ref[static_cast<size_t>(n - 1)].H;
    const std::array<float, 3> h{static_cast<float>(H(1)), static_cast<float>(H(2)), H(3) + 0.3f * H(4)};
    // This is (sin theta / lambda) squared, a quarter of 1/d squared, for orthogonal axes only.
    // Entry 1 gives (1/16)/4 = 0.015625, that is s = 0.125.
    const float s2 = (h[0] * h[0] / 16 + h[1] * h[1] / 25 + h[2] * h[2] / 36) / 4;
    // Neither intensity can be negative, so a -1 that survives shows an output that was not
    // written.
    float nuc = -1, mag = -1;
    SSG_STRFAC(Pat, Refl, Ph, 1, 0, cen, h, s2, nuc, mag);
    return {nuc, mag};
  }
};

TEST_F(SSG_Strfac, OneAtomOneWaveByHand) {
  Wave({0, 2, 0}, {0, 0, 0});  // M_1 = (0, 1, 0), perpendicular to q along c
  const auto [nuc_main, mag_main] = Eval(1);
  EXPECT_NEAR(nuc_main, 1.0f, 1e-6f);  // f occ DW C = 1
  EXPECT_EQ(mag_main, 0.0f);           // M_0 = 0
  EXPECT_NEAR(REFLECTION_ARRAYS.ASFA(Refl, Pat), 1.0f, 1e-6f);
  // A marker value: it would be overwritten if the satellite stored a nuclear result.
  REFLECTION_ARRAYS.ASFA(Refl, Pat) = 7.0f;
  const auto [nuc_sat, mag_sat] = Eval(2);
  EXPECT_EQ(nuc_sat, 0.0f);
  EXPECT_EQ(REFLECTION_ARRAYS.ASFA(Refl, Pat), 7.0f);  // a satellite leaves the nuclear arrays alone
  // The whole unit moment is perpendicular to the scattering vector, so the intensity is P
  // squared, about 0.0727.
  EXPECT_NEAR(mag_sat, P * P, 1e-7);
  EXPECT_NEAR(Mhv_Value(3, Refl, Pat), P, 1e-7);  // Re F_y
  // A moment along the scattering vector (0 0 0.3) gives nothing.
  Wave({0, 0, 2}, {0, 0, 0});
  EXPECT_NEAR(Eval(2).second, 0.0f, 1e-9f);
}

TEST_F(SSG_Strfac, ReflectionOfAPatternTakesItsVectorFromTheList) {
  // (1 0 0 1): scattering vector (1, 0, 0.3) from the phase's propagation vector, s from the list.
  Wave({0, 2, 0}, {0, 0, 0});
  PHASE_SETTINGS.Nvk(Ph) = 1;
  PHASE_SETTINGS.PVK(3, 1, Ph) = 0.3f;
  auto& r = Superspace_Phase_Store.Reflections[0].Ref[2];
  // S must match the s2 that Eval works out: 0.5 sqrt(0.0625 + 0.0025) is about 0.1275.
  r.S = 0.5f * std::sqrt(1.0f / 16 + 0.09f / 36);
  const auto [nuc, mag] = Eval(3);
  ASSERT_GT(mag, 0.0f);
  // Eval has already run for this row, so the marker proves that the next call stores FMAG itself.
  REFLECTION_ARRAYS.FMAG(Refl, Pat) = -1.0f;
  PHASE_SETTINGS.SF_Ready(Ph) = 0;
  EXPECT_NEAR(SSG_Reflection_Intensity(Pat, Refl, Ph, 1, 0, 1), nuc + mag, 1e-6f);
  EXPECT_NEAR(REFLECTION_ARRAYS.FMAG(Refl, Pat), mag, 1e-7f);
  // The lambda/2 harmonic of the main reflection (1 0 0 0) is (2 0 0 0) at
  // twice s: with a temperature factor the two differ.
  ATOM_ARRAYS.ATOM_PAR(1, 4) = 0.5f;
  auto& list = Superspace_Phase_Store.Reflections[0];
  auto& main = list.Ref[0];
  main.S = 0.125f;
  zorl::SREFLECT_TYPE twice;
  twice.H.allocate(4);
  for (int32_t i = 1; i <= 4; ++i) twice.H(i) = 2 * main.H(i);
  twice.S = 2.0f * main.S;
  twice.Mag_Kind = main.Mag_Kind;
  // push_back may move the elements, so the references r and main must not be used after it. NRef
  // has to follow the new length.
  list.Ref.push_back(twice);
  list.NRef = 4;
  PHASE_SETTINGS.SF_Ready(Ph) = 0;
  const float own = Eval(1).first, harmonic = Eval(4).first;
  EXPECT_GT(std::fabs(own - harmonic), 1e-3f * own);
  // Eval(4) left the row on the harmonic's own entry. Pointing it back to entry 1 makes the last
  // argument, 2, the only source of the doubled indices.
  REFLECTION_ARRAYS.IHKL(Refl, Pat) = 1;
  PHASE_SETTINGS.SF_Ready(Ph) = 0;
  EXPECT_NEAR(SSG_Reflection_Intensity(Pat, Refl, Ph, 1, 0, 1, 2), harmonic, 1e-6f);
  ATOM_ARRAYS.ATOM_PAR(1, 4) = 0.0f;
  // A row that points outside the list stops the run.
  REFLECTION_ARRAYS.IHKL(Refl, Pat) = 9;
  EXPECT_THROW(SSG_Reflection_Intensity(Pat, Refl, Ph, 1, 0, 1), rt::Stop);
}

TEST_F(SSG_Strfac, ConjugateCoefficientForMinusQ) {
  // The inversion sends m to -m: it takes the conjugate of M_1 = (0, 1, i).
  Group("-x,-y,-z,-t");
  // The atom sits at the origin, so both positions have phase factor 1 and the coefficients simply
  // add.
  Wave({0, 2, 0}, {0, 0, 2});
  // (0 0 0 1): F = p (M_1 + conj M_1) = p (0, 2, 0); the z part cancels.
  EXPECT_NEAR(Eval(2).second, 4 * P * P, 1e-6);
  // Slot 6 is the imaginary part of F_z, where i and its conjugate -i cancel.
  EXPECT_NEAR(Mhv_Value(6, Refl, Pat), 0.0f, 1e-7f);
}

TEST_F(SSG_Strfac, SwitchesAndMagneticKind) {
  Wave({0, 2, 0}, {0, 0, 0});
  PHASE_SETTINGS.MAG_ONLY(Ph) = true;
  EXPECT_EQ(Eval(1).first, 0.0f);
  PHASE_SETTINGS.MAG_ONLY(Ph) = false;
  PHASE_SETTINGS.NUC_ONLY(Ph) = true;
  // A stale component is planted to show that switching the magnetic part off also clears the
  // stored vector.
  Set_Mhv_Value(3, Refl, Pat, 5.0f);
  EXPECT_EQ(Eval(2).second, 0.0f);
  EXPECT_EQ(Mhv_Value(3, Refl, Pat), 0.0f);
  PHASE_SETTINGS.NUC_ONLY(Ph) = false;
  // Ref[1] is the entry that Eval(2) uses. Both switches are off again, so the zero comes from
  // Mag_Kind alone.
  Superspace_Phase_Store.Reflections[0].Ref[1].Mag_Kind = 0;
  EXPECT_EQ(Eval(2).second, 0.0f);
}

TEST_F(SSG_Strfac, AnnealingFormAgrees) {
  Group("-x,-y,-z,-t");
  Wave({0.4f, 2, 0.3f}, {0.5f, 0, 1.2f});
  // Off the origin the phase factors of the two positions differ, so the comparison covers them
  // too.
  ATOM_ARRAYS.ATOM_PAR(1, 1) = 0.13f;
  ATOM_ARRAYS.ATOM_PAR(1, 2) = 0.21f;
  POINT_ARRAYS.SF_TERMS.allocate(4, 2);
  // Both terms are 1, in step with the constant nuclear f and <j0> of the fixture.
  POINT_ARRAYS.SF_TERMS(1, 1) = 1.0f;
  POINT_ARRAYS.SF_TERMS(1, 2) = 1.0f;
  for (int32_t n : {1, 3}) {
    const auto [nuc, mag] = Eval(n);
    const auto& H = Superspace_Phase_Store.Reflections[0].Ref[static_cast<size_t>(n - 1)].H;
    const std::array<float, 3> h{static_cast<float>(H(1)), static_cast<float>(H(2)), H(3) + 0.3f * H(4)};
    const float s2 = (h[0] * h[0] / 16 + h[1] * h[1] / 25 + h[2] * h[2] / 36) / 4;
    float nuc_sa = -1, mag_sa = -1;
    // Eval has left IHKL on entry n for this call; clearing the flag makes the annealing form
    // prepare its own terms.
    PHASE_SETTINGS.SF_Ready(Ph) = 0;
    SSG_STRFAC_SA(Pat, Refl, Refl, Ph, 1, 0, 1, h, s2, nuc_sa, mag_sa);
    EXPECT_NEAR(nuc_sa, nuc, 1e-5f) << n;
    EXPECT_NEAR(mag_sa, mag, 1e-5f) << n;
  }
}

TEST_F(SSG_Strfac, DerivativesAgreeWithFiniteDifferences) {
  Group("-x,-y,-z,-t+1/4");
  ATOM_ARRAYS.N_t(1) = 3;  // a moment and anisotropic betas
  // Jbt 7 reads moments as components along the axes, -7 as modulus and two angles in degrees, so
  // each needs its own chain of derivatives.
  for (const int32_t jbt : {7, -7}) {
    PHASE_SETTINGS.Jbt(Ph) = jbt;
    const float init[] = {0.13f, 0.21f, 0.34f, 0.4f, 0.9f, 0.3f, 0.2f, 0.1f};
    for (int32_t s = 1; s <= 5; ++s) ATOM_ARRAYS.ATOM_PAR(1, s) = init[s - 1];
    for (int32_t s = 13; s <= 18; ++s) ATOM_ARRAYS.ATOM_PAR(1, s) = 0.001f * static_cast<float>(s - 10);
    if (jbt == 7) {
      Wave({0.4f, 2, 0.3f}, {0.5f, -0.7f, 1.2f});
      for (int32_t s = 6; s <= 8; ++s) ATOM_ARRAYS.ATOM_PAR(1, s) = 0.3f * static_cast<float>(s - 5);
    } else {
      Wave({2.1f, 35, 70}, {1.2f, 120, 40});
      ATOM_ARRAYS.ATOM_PAR(1, 6) = 1.5f;
      ATOM_ARRAYS.ATOM_PAR(1, 7) = 20.0f;
      ATOM_ARRAYS.ATOM_PAR(1, 8) = 60.0f;
    }
    std::vector<int32_t> slots{1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 17, 18, 21, 22, 23, 24, 25, 26};
    std::vector<float*> params;
    int32_t n = 0;
    for (int32_t slot : slots) {
      // Each slot gets its own parameter number, 1 to 20, with multiplier 1, so DERIV(p) is the
      // plain derivative by that slot. The stored pointers let the finite differences step the
      // same slots, and hold only while ATOM_PAR keeps its storage.
      ATOM_ARRAYS.ATOM_NUM(1, slot) = ++n;
      ATOM_ARRAYS.ATOM_PAR_MULT(1, slot) = 1.0f;
      params.push_back(&ATOM_ARRAYS.ATOM_PAR(1, slot));
    }
    RUN_ARRAYS.N_Refined = n;
    for (int32_t refl : {1, 3})
      for (int32_t part : {0, 1}) {
        // Starting from zero leaves only this evaluation's contributions in DERIV.
        REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
        PHASE_SETTINGS.SF_Ready(Ph) = 0;
        // One intensity at a time: the other switched off.
        PHASE_SETTINGS.MAG_ONLY(Ph) = part == 1;
        PHASE_SETTINGS.NUC_ONLY(Ph) = part == 0;
        Eval(refl);
        std::vector<double> ana;
        // The analytic values are copied out before the finite differences evaluate the model
        // again.
        for (int32_t p = 1; p <= n; ++p) ana.push_back(REFINED_PARAMETER_ARRAYS.DERIV(p));
        auto value = [&] {
          return Without_Derivatives([&] {
            // Each step changes a parameter behind the engine's back, so the prepared terms have
            // to be rebuilt for every value.
            PHASE_SETTINGS.SF_Ready(Ph) = 0;
            const auto r = Eval(refl);
            return static_cast<double>(part == 0 ? r.first : r.second);
          });
        };
        Expect_Derivatives_Agree("Jbt " + std::to_string(jbt) + " reflection " + std::to_string(refl) + " part " + std::to_string(part),
                                 Store_Derivative_Mismatches(value, params, ana,
                                                             {.rel_step = 2e-4, .abs_step = 2e-4, .rtol = 3e-3, .atol = 1e-4}));
      }
    PHASE_SETTINGS.MAG_ONLY(Ph) = false;
    PHASE_SETTINGS.NUC_ONLY(Ph) = false;
  }
}

}  // namespace
}  // namespace brovenix::testing
