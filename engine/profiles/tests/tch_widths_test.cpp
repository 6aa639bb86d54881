// TCH width and mixing with their derivatives, Voigt breadths, and the two
// derivative distributors against finite differences of the peak itself.
#include <cmath>

#include "engine/profiles/profile_shapes.h"
#include "engine/profiles/tch_widths.h"
#include "engine/profiles/tests/profile_test_support.h"

namespace brovenix::testing {
namespace {

TEST(Tch_Widths, EdgeValues) {
  float h = 0, eta = 0;
  TCH_PV(0.2f, 0.0f, h, eta);
  EXPECT_FLOAT_EQ(h, 0.2f);
  EXPECT_FLOAT_EQ(eta, 1e-6f);
  TCH_PV(0.0f, 0.3f, h, eta);
  EXPECT_FLOAT_EQ(h, 0.3f);
  EXPECT_NEAR(eta, 1.36603 - 0.47719 + 0.11116, 1e-6);
  TCH_PV(1.0f, 1.0f, h, eta);
  EXPECT_NEAR(h, std::pow(11.67117, 0.2), 1e-5);
  EXPECT_NEAR(h, 1.63464, 1e-5);
}

TEST(Tch_Widths, DerivativesAgreeWithFiniteDifferences) {
  for (auto [hg, hl] : {std::pair{0.1f, 0.05f}, std::pair{0.08f, 0.2f}, std::pair{0.3f, 0.3f}, std::pair{0.02f, 0.4f}}) {
    SCOPED_TRACE(::testing::Message() << hg << " " << hl);
    float h = 0, eta = 0, dh_dg = 0, dh_dl = 0, de_dg = 0, de_dl = 0;
    TCH_PV(hg, hl, h, eta);
    const float de_dq = TCH_PV_DERIV(hg, hl, h, dh_dg, dh_dl, de_dg, de_dl);
    auto width = [](const std::vector<double>& v) {
      float hh, ee;
      TCH_PV(static_cast<float>(v[0]), static_cast<float>(v[1]), hh, ee);
      return static_cast<double>(hh);
    };
    auto mixing = [](const std::vector<double>& v) {
      float hh, ee;
      TCH_PV(static_cast<float>(v[0]), static_cast<float>(v[1]), hh, ee);
      return static_cast<double>(ee);
    };
    Expect_Derivatives_Agree("dH", Derivative_Mismatches(width, {hg, hl}, {dh_dg, dh_dl}, {.abs_step = 0}));
    Expect_Derivatives_Agree("deta", Derivative_Mismatches(mixing, {hg, hl}, {de_dg, de_dl}, {.abs_step = 0}));
    // The selectors of TCH_WIDTHS give the same numbers.
    float h0 = 0, q = 0, e0 = 0, g1 = 0, l1 = 0, dq = 0;
    TCH_WIDTHS(0, hg, hl, h0, q, &e0);
    EXPECT_FLOAT_EQ(h0, h);
    EXPECT_FLOAT_EQ(e0, eta);
    EXPECT_FLOAT_EQ(q, hl / h);
    TCH_WIDTHS(1, hg, hl, h0, q, nullptr, &g1, &l1);
    EXPECT_FLOAT_EQ(g1, dh_dg);
    EXPECT_FLOAT_EQ(l1, dh_dl);
    TCH_WIDTHS(2, hg, hl, h0, q, nullptr, nullptr, nullptr, &dq);
    EXPECT_FLOAT_EQ(dq, de_dq);
    // Selector 1 with one output missing, and selector 3, change nothing.
    float keep = 5.0f, before_h = h0, before_q = q;
    TCH_WIDTHS(1, hg, hl, h0, q, nullptr, &keep, nullptr);
    TCH_WIDTHS(3, hg, hl, h0, q, &keep, &keep, &keep, &keep);
    EXPECT_EQ(keep, 5.0f);
    EXPECT_EQ(h0, before_h);
    EXPECT_EQ(q, before_q);
  }
}

TEST(Voigt_Breadths, LimitsAndRoundTrip) {
  float hg = 0, hl = 0;
  VOIGT_BREADTHS(1.0f, 1.0f, hg, hl);
  EXPECT_NEAR(hl, 0.9953, 2e-4);
  EXPECT_NEAR(hg, -0.0047, 2e-4);
  VOIGT_BREADTHS(2.0f, 0.0f, hg, hl);
  EXPECT_NEAR(hg, 2 * 1.0028, 4e-4);
  EXPECT_NEAR(hl, 2 * 0.0017, 4e-4);
  // More Lorentzian than a Lorentzian: the whole breadth is Lorentzian.
  VOIGT_BREADTHS(1.0f, 1.2f, hg, hl);
  EXPECT_EQ(hg, 0.0f);
  const float phi = 2.0f * (1.2f / 3.14159265f - 0.2f / 2.1289341f);
  EXPECT_NEAR(hl, 0.63661975f / phi, 1e-6);
  EXPECT_GT(hl, 0.0f);
  // In between, the TCH description of the breadths gives back H and eta
  // within the accuracy of the approximations (about 1 %).
  for (float eta : {0.1f, 0.4f, 0.7f}) {
    VOIGT_BREADTHS(0.25f, eta, hg, hl);
    float h = 0, e = 0;
    TCH_PV(hg, hl, h, e);
    EXPECT_NEAR(h, 0.25f, 0.01f * 0.25f) << eta;
    EXPECT_NEAR(e, eta, 0.02f) << eta;
  }
}

// The distributors: every parameter refined through one slot, its stored
// entry the derivative of the profile quantity with respect to itself, and v
// the peak value, so that DERIV must come out as the derivative of the peak
// with respect to that quantity.
class Distributors : public Profile_Test {
 protected:
  static constexpr int32_t N = 1, Ph = 1, Refl = 3, Slot = 4;
  // Parameter numbers; Spare acts on no slot.
  static constexpr int32_t U = 1, Y = 2, CellA = 3, Zero = 4, Spare = 5, SpecialHg2 = 6, SpecialShift = 7, X = 8,
                           Count = 8;

  void SetUp() override {
    Profile_Test::SetUp();
    problem.arrays(20, 10, 12, 5).pattern(N, 0, 1.54f).phase(Ph, {4, 4, 4, 90, 90, 90}, 14);
    problem.refine(Ph, profile_slot::U, N, U)
        .refine(Ph, profile_slot::Y, N, Y)
        .refine(Ph, profile_slot::Cell_A, N, CellA)
        .refine_pattern(pattern_slot::Zero, N, Zero)
        .refine(Ph, 200, N, SpecialHg2)
        .refine(Ph, 202, N, SpecialShift)
        .refine(Ph, profile_slot::X, N, X);
    RUN_ARRAYS.N_Refined = Count;  // parameter Spare acts on no slot
    PROFILE_STATE.PHASE_NO = Ph;
    PROFILE_STATE.ASYM_ON = false;
    for (int32_t i = 1; i <= Count; ++i) OVERLAP_ARRAYS.DERSTO(Slot, i) = 1.0f;
  }

  // TCH peak of widths (hg, hl) at position pos, seen at the point x.
  static double Tch_Peak(double hg2, double hl, double pos, double x) {
    float h, eta;
    TCH_PV(static_cast<float>(std::sqrt(hg2)), static_cast<float>(hl), h, eta);
    SHAPE_ETA(N, Ph) = eta;
    PROFILE_STATE.FWHM = h;
    PROFILE_STATE.POS_PEAK = static_cast<float>(pos);
    PROFILE_STATE.POS_POINT = static_cast<float>(x);
    PROFILE_STATE.DELTA = static_cast<float>(x - pos);
    return PROFILE_VALUE(N, 7, 0.0f, static_cast<float>(pos));
  }
};

TEST_F(Distributors, TchFactorsAreTheDerivativesOfThePeak) {
  const double hg = 0.12, hl = 0.07, pos = 30.0;
  for (int32_t uni : {0, 2}) {
    PATTERN_SETTINGS.Uni(N) = uni;
    // The constant-wavelength reflection routine stores twice the position
    // derivative for the metric coefficients; energy-dispersive the derivative.
    OVERLAP_ARRAYS.DERSTO(Slot, CellA) = uni == 0 ? 2.0f : 1.0f;
    for (double x : {29.85, 29.97, 30.0, 30.06, 30.2}) {
      SCOPED_TRACE(::testing::Message() << "uni " << uni << " x " << x);
      REFLECTION_ARRAYS.HALFG(Refl, N) = static_cast<float>(hg);
      REFLECTION_ARRAYS.HALFL(Refl, N) = static_cast<float>(hl);
      const double p = Tch_Peak(hg * hg, hl, pos, x);
      REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
      TCH_DERIV_TO_PARAMS(N, Refl, Slot, 200, static_cast<float>(p), static_cast<float>(p), 0, 0, 1.0f, true);
      const auto& d = REFINED_PARAMETER_ARRAYS.DERIV;
      auto peak = [&](const std::vector<double>& v) { return Tch_Peak(v[0], v[1], v[2], x); };
      Expect_Derivatives_Agree("HG^2, HL, position",
                               Derivative_Mismatches(peak, {hg * hg, hl, pos}, {d(U), d(Y), d(Zero)},
                                                     {.rel_step = 1e-5, .abs_step = 1e-5, .rtol = 5e-3}));
      EXPECT_NEAR(d(CellA), d(Zero), 1e-6 + 1e-5 * std::fabs(d(Zero)));
      EXPECT_FLOAT_EQ(d(SpecialHg2), d(U));
      EXPECT_FLOAT_EQ(d(SpecialShift), d(Zero));
      // A parameter on no slot keeps its stored entry times v.
      EXPECT_FLOAT_EQ(d(Spare), static_cast<float>(p));
    }
  }
}

TEST_F(Distributors, PseudoVoigtFactorsAreTheDerivativesOfThePeak) {
  const double h = 0.15, eta = 0.35, pos = 42.0;
  OVERLAP_ARRAYS.DERSTO(Slot, CellA) = 2.0f;
  auto peak = [&](const std::vector<double>& v, double x) {
    SHAPE_ETA(N, Ph) = static_cast<float>(v[1]);
    PROFILE_STATE.FWHM = static_cast<float>(std::sqrt(v[0]));
    PROFILE_STATE.POS_PEAK = static_cast<float>(v[2]);
    PROFILE_STATE.POS_POINT = static_cast<float>(x);
    PROFILE_STATE.DELTA = static_cast<float>(x - v[2]);
    return static_cast<double>(PROFILE_VALUE(N, 12, 0.0f, static_cast<float>(v[2])));
  };
  for (double x : {41.8, 41.95, 42.0, 42.1}) {
    SCOPED_TRACE(x);
    const double p = peak({h * h, eta, pos}, x);
    REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
    PV_DERIV_TO_PARAMS(N, Slot, 200, static_cast<float>(p), static_cast<float>(p), 0, 0, 0, 1.0f);
    const auto& d = REFINED_PARAMETER_ARRAYS.DERIV;
    Expect_Derivatives_Agree("H^2, eta, position",
                             Derivative_Mismatches([&](const std::vector<double>& v) { return peak(v, x); },
                                                   {h * h, eta, pos}, {d(U), d(X), d(Zero)},
                                                   {.rel_step = 1e-5, .abs_step = 1e-5, .rtol = 5e-3}));
    EXPECT_NEAR(d(CellA), d(Zero), 1e-6 + 1e-5 * std::fabs(d(Zero)));
    EXPECT_FLOAT_EQ(d(Spare), static_cast<float>(p));
  }
}

// With the asymmetry on, the peak is P*A: A = 1 - z(Delta/H), z the Asy terms
// over tan(theta) and tan(2theta), P the axial-divergence pseudo-Voigt.
// Every parameter of the distributors against finite differences of P*A:
// the widths, the position, S_L, D_L and Asy1..4 (stored entries as the
// reflection routines store them: -1/tan for the Asy terms).
class Asymmetric_Distributors : public Distributors {
 protected:
  static constexpr int32_t SL = 9, DL = 10, A1 = 11, A2 = 12, A3 = 13, A4 = 14, All = 14;
  static constexpr float Tan = 0.2679f, Tan2 = 0.5774f;  // 2theta = 30 degrees

  void SetUp() override {
    Distributors::SetUp();
    problem.arrays(20, 10, 16, 5);
    problem.refine(Ph, profile_slot::U, N, U)
        .refine(Ph, profile_slot::Y, N, Y)
        .refine(Ph, profile_slot::Cell_A, N, CellA)
        .refine_pattern(pattern_slot::Zero, N, Zero)
        .refine(Ph, 200, N, SpecialHg2)
        .refine(Ph, 202, N, SpecialShift)
        .refine(Ph, profile_slot::X, N, X)
        .refine(Ph, profile_slot::S_L, N, SL)
        .refine(Ph, profile_slot::D_L, N, DL)
        .refine(Ph, profile_slot::Asy1, N, A1)
        .refine(Ph, profile_slot::Asy2, N, A2)
        .refine(Ph, profile_slot::Asy3, N, A3)
        .refine(Ph, profile_slot::Asy4, N, A4);
    RUN_ARRAYS.N_Refined = All;
    PROFILE_STATE.PHASE_NO = Ph;
    PROFILE_STATE.ASYM_ON = true;
    PROFILE_STATE.ASYM_MODE = 0;
    for (int32_t i = 1; i <= All; ++i) OVERLAP_ARRAYS.DERSTO(Slot, i) = 1.0f;
    OVERLAP_ARRAYS.DERSTO(Slot, CellA) = 2.0f;
    OVERLAP_ARRAYS.DERSTO(Slot, A1) = OVERLAP_ARRAYS.DERSTO(Slot, A2) = -1.0f / Tan;
    OVERLAP_ARRAYS.DERSTO(Slot, A3) = OVERLAP_ARRAYS.DERSTO(Slot, A4) = -1.0f / Tan2;
    OVERLAP_ARRAYS.TANN(Slot) = Tan;
    OVERLAP_ARRAYS.TANN2(Slot) = Tan2;
    PATTERN_SETTINGS.Uni(N) = 0;
  }

  // Asy1..4 into the phase and A with Fa, Fb of the point.
  static float Asymmetry(const std::vector<double>& v, float& fa, float& fb) {
    const int32_t slots[] = {profile_slot::Asy1, profile_slot::Asy2, profile_slot::Asy3, profile_slot::Asy4};
    for (size_t j = 0; j < 4; ++j) PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, slots[j], N) = static_cast<float>(v[5 + j]);
    GAUSS_DERIV_TERMS(PROFILE_STATE.DELTA / PROFILE_STATE.FWHM, fa, fb);
    const float z = (static_cast<float>(v[5]) * fa + static_cast<float>(v[6]) * fb) / Tan +
                    (static_cast<float>(v[7]) * fa + static_cast<float>(v[8]) * fb) / Tan2;
    return 1.0f - z;
  }

  // P at the point with the widths (first two entries), position, S_L, D_L.
  static double Set_Peak(int npr, const std::vector<double>& v, double x) {
    PROFILE_STATE.SL_CUR = static_cast<float>(v[3]);
    PROFILE_STATE.DL_CUR = static_cast<float>(v[4]);
    if (npr == 7) return Tch_Peak(v[0], v[1], v[2], x);
    SHAPE_ETA(N, Ph) = static_cast<float>(v[1]);
    PROFILE_STATE.FWHM = static_cast<float>(std::sqrt(v[0]));
    PROFILE_STATE.POS_PEAK = static_cast<float>(v[2]);
    PROFILE_STATE.POS_POINT = static_cast<float>(x);
    PROFILE_STATE.DELTA = static_cast<float>(x - v[2]);
    return PROFILE_VALUE(N, 12, 0.0f, static_cast<float>(v[2]));
  }

  void Check(int npr, const std::vector<double>& start, double x) {
    auto peak = [&](const std::vector<double>& v) {
      float fa, fb;
      const double p = Set_Peak(npr, v, x);
      return p * Asymmetry(v, fa, fb);
    };
    float fa, fb;
    const double p = Set_Peak(npr, start, x);
    const float a = Asymmetry(start, fa, fb);
    ASSERT_GT(a, 0.0f);
    if (npr == 7) {
      REFLECTION_ARRAYS.HALFG(Refl, N) = static_cast<float>(std::sqrt(start[0]));
      REFLECTION_ARRAYS.HALFL(Refl, N) = static_cast<float>(start[1]);
    }
    const float v = static_cast<float>(p) * a;
    REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
    if (npr == 7)
      TCH_DERIV_TO_PARAMS(N, Refl, Slot, 0, v, static_cast<float>(p), fa, fb, a, true);
    else
      PV_DERIV_TO_PARAMS(N, Slot, 0, v, static_cast<float>(p), fa, fb, 0.0f, a);
    const auto& d = REFINED_PARAMETER_ARRAYS.DERIV;
    const std::vector<double> ana{d(U), npr == 7 ? d(Y) : d(X), d(Zero), d(SL), d(DL), d(A1), d(A2), d(A3), d(A4)};
    Expect_Derivatives_Agree("HG^2 or H^2, HL or eta, position, S_L, D_L, Asy1-4",
                             Derivative_Mismatches(peak, start, ana,
                                                   {.rel_step = 1e-6, .abs_step = 2e-4, .rtol = 2e-2, .atol = 2e-3}));
    EXPECT_NEAR(d(CellA), d(Zero), 1e-5 + 1e-5 * std::fabs(d(Zero)));
  }
};

TEST_F(Asymmetric_Distributors, TchFactorsAreTheDerivativesOfThePeakTimesA) {
  for (double x : {29.8, 29.93, 29.98, 30.03, 30.12}) {
    SCOPED_TRACE(x);
    Check(7, {0.12 * 0.12, 0.07, 30.0, 0.02, 0.01, 0.03, 0.02, -0.02, 0.01}, x);
    Check(7, {0.12 * 0.12, 0.07, 30.0, 0.0, 0.0, 0.03, 0.02, -0.02, 0.01}, x);  // no axial divergence
  }
}

TEST_F(Asymmetric_Distributors, PseudoVoigtFactorsAreTheDerivativesOfThePeakTimesA) {
  for (double x : {29.8, 29.93, 29.98, 30.03, 30.12}) {
    SCOPED_TRACE(x);
    Check(12, {0.15 * 0.15, 0.35, 30.0, 0.025, 0.012, 0.03, 0.02, -0.02, 0.01}, x);
  }
}

TEST_F(Distributors, NothingIsAddedForAVanishingPeak) {
  REFLECTION_ARRAYS.HALFG(Refl, N) = 0.1f;
  REFLECTION_ARRAYS.HALFL(Refl, N) = 0.1f;
  PROFILE_STATE.FWHM = 0.16f;
  REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
  TCH_DERIV_TO_PARAMS(N, Refl, Slot, 0, 1.0f, 1e-7f, 0, 0, 1.0f, true);
  PV_DERIV_TO_PARAMS(N, Slot, 0, 1.0f, 1e-11f, 0, 0, 0, 1.0f);
  for (int32_t i = 1; i <= Count; ++i) EXPECT_EQ(REFINED_PARAMETER_ARRAYS.DERIV(i), 0.0f) << i;
}

}  // namespace
}  // namespace brovenix::testing
