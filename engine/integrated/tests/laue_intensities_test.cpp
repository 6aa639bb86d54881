// Laue patterns: the correction factor of one observation (the Lorentz-type
// factor, extinction, incident spectrum and detector efficiency) with
// its relative derivatives against finite differences, the curve models by
// themselves, and the agreement, listing and correction file of a phase whose
// calculated values are set directly.
#include "engine/integrated/laue_intensities.h"
#include "engine/integrated/laue_reflections.h"
#include "engine/integrated/reflection_merging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/input/data_input.h"
#include "engine/input/laue_data.h"
#include "engine/input/reflection_generation.h"
#include "engine/integrated/integrated_intensities.h"
#include "engine/integrated/integrated_reflection_files.h"
#include "engine/integrated/integrated_statistics.h"
#include "engine/integrated/tests/integrated_test_support.h"
#include "engine/refinement/tests/finite_difference_normal_equations.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/console.h"
#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

constexpr int32_t MaxR = 20;
constexpr int32_t Slot = MaxR;  // the observation of the correction tests

class Laue_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::Reset_Integrated_Arrays(MaxR);
    INTEGRATED_STATISTICS.reset();
    EXTINCTION_WARNING.reset();
    LAUE_DATA.reset();
    RUN_ARRAYS.NPATT = 1;
    auto& R = REFLECTION_ARRAYS;
    R.BETI.allocate(MaxR, 1);
    POINT_ARRAYS.KR.allocate(MaxR, 1);
    RUN_ARRAYS.WGHT.allocate(1);
    REFINED_PARAMETER_ARRAYS.DERIV.allocate(10);
    REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
    RUN_ARRAYS.N_Refined = 10;
    auto& s = PATTERN_SETTINGS;
    s.Uni(1) = 10;
    s.Lambda_min(1) = 0.8f;
    s.Lambda_max(1) = 3.2f;
    s.Lambda_norm(1) = 1.5f;
    R.REFS(Slot, 3, 1) = 7.0f;  // 4 (d/lambda)^2
    R.BETI(Slot, 1) = 60.0f;    // cos(nu) = 0.5
  }
  void TearDown() override {
    rt::close_all_units();
    REFLECTION_ARRAYS.reset();
    POINT_ARRAYS.reset();
    REFINED_PARAMETER_ARRAYS.reset();
    LAUE_DATA.reset();
  }
  static float& Deriv(int32_t i) { return REFINED_PARAMETER_ARRAYS.DERIV(i); }
  static void Clear_Deriv() { REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f); }
  // Pattern slot s refined as parameter number (multiplier 1).
  static void Refine_Pattern(int32_t s, int32_t number) {
    PATTERN_SETTINGS.PATTERN_PAR_NUM(s, 1) = number;
    PATTERN_SETTINGS.PATTERN_CODES(s, 1) = 1.0f;
  }
  static float Corr(const std::array<float, 3>& H = {1, 1, 0}, float s = 0.2f, float lambda = 2.0f, float F2 = 50.0f) {
    Clear_Deriv();
    Incident_Spectrum_Interpolate(1, Slot, 1, H, s, lambda, F2, 1);
    return REFLECTION_ARRAYS.CORR(Slot, 1);
  }
  // The relative derivative of CORR by a value against a central difference.
  static void Check_Relative_Derivative(float& value, int32_t number, float step) {
    Corr();
    const float analytic = Deriv(number);
    const float v = value;
    value = v + step;
    const float up = Corr();
    value = v - step;
    const float down = Corr();
    value = v;
    const float corr = Corr();
    EXPECT_NEAR(analytic, (up - down) / (2.0f * step) / corr, 2e-3f * (1.0f + std::fabs(analytic))) << number;
  }
};

TEST_F(Laue_Test, CorrectionFactorByModel) {
  auto& s = PATTERN_SETTINGS;
  auto& ph = PHASE_SETTINGS;
  // no model at all: the extinction factor alone (no Lorentz-type or obliquity factor)
  EXPECT_FLOAT_EQ(Corr(), 1.0f);
  ph.Ext_Model(1) = 1;
  PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 13, 1) = 2.0f;
  const float sin_t = 0.2f * 2.0f;
  const float Y = 0.001f * 50.0f * 8.0f / std::sin(2.0f * std::asin(sin_t));
  const float y = 1.0f / std::sqrt(1.0f + 2.0f * Y);
  EXPECT_NEAR(Corr(), y, 1e-6f);
  // an absorption model alone brings the Lorentz-type factor and 1/cos(nu)
  s.Abs_Model(1) = 2;
  EXPECT_NEAR(Corr(), 7.0f * y / 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(LAUE_DATA.Corrections.at(0).efficiency, 2.0f);
  EXPECT_FLOAT_EQ(LAUE_DATA.Corrections.at(0).absorption, 1.0f);
  EXPECT_NEAR(LAUE_DATA.Corrections.at(0).extinction, y, 1e-6f);
  EXPECT_EQ(LAUE_DATA.Corrections.at(0).hkl, (std::array<int32_t, 3>{1, 1, 0}));
  // H = 0: the Lorentz-type factor and nothing else
  EXPECT_FLOAT_EQ(Corr({0, 0, 0}), 7.0f);
  // a negative isotropic parameter becomes 1.0E-5 and stays so
  PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 13, 1) = -0.1f;
  Corr();
  EXPECT_FLOAT_EQ(PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 13, 1), 1.0e-5f);
  // sin(theta) > 1: extinction fixed to 1 with the warning; the anisotropic
  // model stops the correction there
  EXPECT_NEAR(Corr({1, 1, 0}, 0.6f, 2.0f), 7.0f / 0.5f, 1e-5f);
  EXPECT_TRUE(EXTINCTION_WARNING.flag);
  EXPECT_NE(EXTINCTION_WARNING.text.find("Extinction correction fixed to 1.0 for reflection:"), std::string::npos);
  ph.Ext_Model(1) = 4;
  EXPECT_FLOAT_EQ(Corr({1, 1, 0}, 0.6f, 2.0f), 7.0f);
  // anisotropic extinction: X-rays use a factor 1000 times smaller than neutrons
  for (int32_t j = 13; j <= 18; ++j) PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, j, 1) = 0.0f;
  PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 13, 1) = 100.0f;
  s.Abs_Model(1) = 0;
  PHASE_PATTERN_PARAMETERS.Jtyp(1, 1) = 1;
  const float neutron = Corr({1, 0, 0}, 0.2f);
  PHASE_PATTERN_PARAMETERS.Jtyp(1, 1) = 0;
  const float xray = Corr({1, 0, 0}, 0.2f);
  const float Yn = 0.001f * 50.0f * 8.0f / std::sin(2.0f * std::asin(sin_t)) * 0.25f / 0.04f * 100.0f;
  EXPECT_NEAR(neutron, 1.0f / std::sqrt(1.0f + Yn), 1e-5f);
  EXPECT_NEAR(xray, 1.0f / std::sqrt(1.0f + Yn / 1000.0f), 1e-6f);
}

TEST_F(Laue_Test, IncidentIntensityCurves) {
  auto& s = PATTERN_SETTINGS;
  s.Inc_Spect(1) = 1;
  // Chebyshev coefficients 0.5, 0, 0.2: only the first is taken
  s.PATTERN_PARAMS(41, 1) = 0.5f;
  s.PATTERN_PARAMS(43, 1) = 0.2f;
  const double x = 2.0 * (2.0 - 2.0) / 2.4, x0 = 2.0 * (1.5 - 2.0) / 2.4;
  EXPECT_NEAR(Corr() * 0.5f / 7.0f, std::exp(-0.5 * (x - x0)), 1e-5);
  EXPECT_NEAR(LAUE_DATA.Corrections.at(0).flux, std::exp(-0.5 * (x - x0)), 1e-5);
  // at the normalising wavelength every term vanishes: flux 1, no derivative
  Refine_Pattern(41, 1);
  EXPECT_NEAR(Corr({1, 1, 0}, 0.2f, 1.5f) * 0.5f / 7.0f, 1.0f, 1e-6f);
  EXPECT_NEAR(Deriv(1), 0.0f, 1e-7f);
  // a refined coefficient that starts at 0 takes part (else it could never move)
  Refine_Pattern(43, 3);
  Corr();
  const double t3 = (4 * x * x * x - 3 * x) - (4 * x0 * x0 * x0 - 3 * x0);
  EXPECT_NEAR(Deriv(3), -t3, 1e-5);
  float S = 0.0f;
  std::vector<float> t;
  Chebyshev_Series(1, 2.0f, 3, {0.5f, 0.0f, 0.2f}, S, &t);
  EXPECT_NEAR(S, 0.5 * (x - x0) + 0.2 * t3, 1e-6);
  float phi = 0.0f;
  std::vector<float> dphi;
  Incident_Spectrum_Chebyshev(1, 2.0f, 0, {0.5f}, phi, &dphi);
  EXPECT_FLOAT_EQ(phi, 1.0f);

  // a refinable histogram of nodes 0.8, 1.2, 1.6 A with fluxes 1, 2, 4
  s.Inc_Spect(1) = 3;
  for (int32_t i = 1; i <= 3; ++i) {
    s.BKG_POS(i, 1) = 0.4f + 0.4f * static_cast<float>(i);
    s.PATTERN_PARAMS(40 + i, 1) = static_cast<float>(1 << (i - 1));
    Refine_Pattern(40 + i, i);
  }
  EXPECT_NEAR(Corr({1, 1, 0}, 0.2f, 1.4f) * 0.5f / 7.0f, 3.0f, 1e-5f);
  EXPECT_NEAR(Deriv(1), 0.0f, 1e-7f);
  EXPECT_NEAR(Deriv(2), 0.5f / 3.0f, 1e-6f);
  EXPECT_NEAR(Deriv(3), 0.5f / 3.0f, 1e-6f);
  int32_t c1 = -1, c2 = -1;
  float w1 = -1, w2 = -1;
  bool inside = true;
  Incident_Spectrum_Histogram(1, 2.0f, phi, c1, w1, c2, w2, inside);
  EXPECT_FALSE(inside);
  EXPECT_FLOAT_EQ(phi, 1.0f);
  EXPECT_EQ(c1, -1);  // left as they were
  {
    rt::ConsoleCapture console;
    EXPECT_NEAR(Corr({1, 1, 0}, 0.2f, 2.0f) * 0.5f / 7.0f, 1.0f, 1e-6f);
    EXPECT_NE(console.out().find("  Error in Incident_Spectrum_Interpolate"), std::string::npos);
  }

  // the fixed table: linear between its points, its end values beyond
  s.Inc_Spect(1) = 2;
  LAUE_DATA.Hist_Lambda[0] = {1.0f, 2.0f, 3.0f};
  LAUE_DATA.Hist_Flux[0] = {10.0f, 20.0f, 40.0f};
  EXPECT_NEAR(Corr({1, 1, 0}, 0.2f, 2.5f) * 0.5f / 7.0f, 30.0f, 1e-4f);
  EXPECT_NEAR(Corr({1, 1, 0}, 0.2f, 0.5f) * 0.5f / 7.0f, 10.0f, 1e-4f);
  EXPECT_NEAR(Corr({1, 1, 0}, 0.2f, 3.5f) * 0.5f / 7.0f, 40.0f, 1e-4f);
}

TEST_F(Laue_Test, RelativeDerivativesMatchFiniteDifferences) {
  auto& s = PATTERN_SETTINGS;
  PHASE_SETTINGS.Ext_Model(1) = 1;
  auto& ext = PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 13, 1);
  ext = 3.0f;
  PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(1, 13, 1) = 1;
  PHASE_PATTERN_PARAMETERS.PHASE_PAR_MULT(1, 13, 1) = 1.0f;
  s.Inc_Spect(1) = 1;
  s.Det_Eff(1) = 1;
  s.PATTERN_PARAMS(41, 1) = 0.4f;
  s.PATTERN_PARAMS(42, 1) = -0.2f;
  s.PATTERN_PARAMS(2, 1) = 0.1f;
  Refine_Pattern(41, 2);
  Refine_Pattern(42, 3);
  Refine_Pattern(2, 4);
  Check_Relative_Derivative(ext, 1, 0.05f);
  Check_Relative_Derivative(s.PATTERN_PARAMS(41, 1), 2, 0.01f);
  Check_Relative_Derivative(s.PATTERN_PARAMS(42, 1), 3, 0.01f);
  Check_Relative_Derivative(s.PATTERN_PARAMS(2, 1), 4, 0.01f);
}

// The intensities of a purely magnetic phase whose squared structure factor
// a double gives (100 / (1 + |H|^2)), with the scale refined: F^2 once per
// unique reflection, the overlap groups of the observations and their
// contribution to the normal equations.
int Magnetic_Calls = 0;
void Magnetic_Double(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const std::array<float, 3>& H, float,
                     float& v, const Mag_SF_Options&) {
  ++Magnetic_Calls;
  v = 100.0f / (1.0f + H[0] * H[0] + H[1] * H[1] + H[2] * H[2]);
}

// Phase 1 purely magnetic (the double gives F^2) on the Laue pattern, unit
// weights, normal equations of npar parameters cleared.
void Magnetic_Phase(int32_t npar) {
  auto& P = REFINED_PARAMETER_ARRAYS;
  P.VX.allocate(npar);
  P.RJAC.allocate(npar, npar);
  P.VX.fill(0.0f);
  P.RJAC.fill(0.0f);
  auto& R = REFLECTION_ARRAYS;
  for (auto* a : {&R.ASFA, &R.BSFA, &R.FHASEN}) a->allocate(MaxR, 1);
  PHASE_SETTINGS.Jbt(1) = 1;
  PATTERN_SETTINGS.W_PAT(1) = 1.0f;
  auto& Q = PHASE_PATTERN_PARAMETERS;
  Q.Phase_Contribution(1, 1) = 1;
  Q.Irf(1, 1) = 4;
  Q.RMua(1, 1) = 1.0f;
}

// Observations of phase 1's block from the top slot down, at 1 A: the
// unique reflection each is assigned to, its observed value and sigma, and
// (Multiphase patterns) the phase it names.
struct Laue_Obs {
  int32_t unique;
  float iobs, sigma;
  int32_t phase = 0;
};
void Store_Observations(const std::vector<Laue_Obs>& obs) {
  auto& R = REFLECTION_ARRAYS;
  if (!R.Code_ph.allocated()) R.Code_ph.allocate(MaxR, 80);
  PHASE_SETTINGS.NREF_SX(1, 1) = static_cast<int32_t>(obs.size());
  int32_t r = MaxR;
  for (const Laue_Obs& o : obs) {
    int32_t w = 0;
    ASSERT_TRUE(Pack_Irefs(1, 0, 0, 1, 1, w));
    R.IREFS(r, 1) = w, R.ICOD(r, 1) = 1, R.FOBS(r, 1) = o.iobs, R.SIGM(r, 1) = o.sigma;
    R.REFS(r, 5, 1) = 1.0f;
    R.Code_ph(r, 1) = static_cast<int8_t>(o.phase);
    POINT_ARRAYS.KR(r, 1) = o.unique;
    --r;
  }
}

TEST_F(Laue_Test, GroupsOfObservationsInTheNormalEquations) {
  INTEGRATED_INTENSITY_SERVICES.reset();
  INTEGRATED_INTENSITY_SERVICES.magnetic = Magnetic_Double;
  Magnetic_Calls = 0;
  auto& P = REFINED_PARAMETER_ARRAYS;
  P.DERIV.allocate(1);
  Magnetic_Phase(1);
  auto& R = REFLECTION_ARRAYS;
  auto& Q = PHASE_PATTERN_PARAMETERS;
  Q.RMub(1, 1) = 3.0f;
  Q.PHASE_PAR(1, 1, 1) = 2.0f;  // scale, parameter 1
  Q.PHASE_PAR_NUM(1, 1, 1) = 1;
  Q.PHASE_PAR_MULT(1, 1, 1) = 1.0f;
  LAUE_DATA.Column_Of_Phase[0] = 1;
  LAUE_DATA.Unique = {{{{1, 0, 0}, 0.1f, 0, true}, {{1, 1, 0}, 0.14f, 0, true}, {{2, 0, 0}, 0.2f, 0, false}}};
  Store_Observations({{1, -1.0f, 1.0f},  {0, 1000.0f, 1.0f},  // no unique reflection: skipped entirely
                      {2, -1.0f, 1.0f},  {1, 50.0f, 2.0f},     // closes the group of three
                      {2, 1.0f, 2.0f},   {1, -1.0f, 1.0f}});   // unobserved: dropped; open at the end: dropped
  SX_LAUE_INTENSITIES(1, 1);
  EXPECT_EQ(Magnetic_Calls, 2);  // once per observed unique reflection
  const float f1 = 50.0f, f2 = 100.0f / 3.0f;
  const float j = f1 + f2 + f1, w = 1.0f / 4.0f;
  EXPECT_NEAR(P.VX(1), w * (50.0f - 2.0f * j) * j, 1e-2f);
  EXPECT_NEAR(P.RJAC(1, 1), w * j * j, 1e-1f);
  EXPECT_FLOAT_EQ(R.FF(MaxR, 1), f1);
  EXPECT_FLOAT_EQ(R.FF(MaxR - 1, 1), 0.0f);  // the skipped observation keeps nothing
  EXPECT_FLOAT_EQ(R.FF(MaxR - 2, 1), f2);
  EXPECT_FLOAT_EQ(R.FMAG(MaxR - 3, 1), f1);
  EXPECT_EQ(LAUE_DATA.Corrections.size(), 5u);
  INTEGRATED_INTENSITY_SERVICES.reset();
}

// An observation of code 0 that closes a group has no value of its own: the
// normal equations leave it and its members out, as the statistics do.
// The magnetic phase with its scale 2 refined as the only parameter, and two
// observed unique reflections: (1 0 0) of F^2 50 and (1 1 0) of F^2 100/3.
void Two_Unique_Scaled_Phase() {
  INTEGRATED_INTENSITY_SERVICES.reset();
  INTEGRATED_INTENSITY_SERVICES.magnetic = Magnetic_Double;
  REFINED_PARAMETER_ARRAYS.DERIV.allocate(1);
  Magnetic_Phase(1);
  auto& Q = PHASE_PATTERN_PARAMETERS;
  Q.PHASE_PAR(1, 1, 1) = 2.0f;  // scale, parameter 1
  Q.PHASE_PAR_NUM(1, 1, 1) = 1;
  Q.PHASE_PAR_MULT(1, 1, 1) = 1.0f;
  LAUE_DATA.Column_Of_Phase[0] = 1;
  LAUE_DATA.Unique = {{{{1, 0, 0}, 0.1f, 0, true}, {{1, 1, 0}, 0.14f, 0, true}}};
}

// The normal equations and the intensity chi-square (N - P = 1) of
// Two_Unique_Scaled_Phase when the observation 40 (sigma 2) of (1 0 0)
// against 2 x 50 is the only one that enters them.
void Expect_Only_The_Observation_Of_40() {
  const auto& P = REFINED_PARAMETER_ARRAYS;
  const float j = 50.0f, w = 1.0f / 4.0f;
  EXPECT_NEAR(P.VX(1), w * (40.0f - 2.0f * j) * j, 1e-2f);
  EXPECT_NEAR(P.RJAC(1, 1), w * j * j, 1e-2f);
  WRITE_SX_REFLECTIONS(1, 1, 2, 1);
  EXPECT_NEAR(PHASE_SETTINGS.Chi2_Intens(1, 1), w * 60.0f * 60.0f, 1e-2f);
}

TEST_F(Laue_Test, ExcludedObservationClosingAGroupEntersNothing) {
  Two_Unique_Scaled_Phase();
  Store_Observations({{1, -1.0f, 1.0f}, {2, 50.0f, 2.0f}, {1, 40.0f, 2.0f}});
  REFLECTION_ARRAYS.ICOD(MaxR - 1, 1) = 0;
  PHASE_SETTINGS.Nobserv(1, 1) = 1;
  SX_LAUE_INTENSITIES(1, 1);
  Expect_Only_The_Observation_Of_40();
  INTEGRATED_INTENSITY_SERVICES.reset();
}

// A pattern shared by two phases (Multiphase): every observation is held by
// phase 1 and names its phase, whose unique reflections and scale it takes;
// an overlap group joins observations of both phases. Phase 1 scatters
// 100 / (1 + |H|^2), phase 2 30 / (1 + |H|^2).
void Two_Phase_Double(int32_t, int32_t, int32_t f, int32_t, int32_t, int32_t, int32_t, const std::array<float, 3>& H,
                      float, float& v, const Mag_SF_Options&) {
  v = (f == 1 ? 100.0f : 30.0f) / (1.0f + H[0] * H[0] + H[1] * H[1] + H[2] * H[2]);
}

TEST_F(Laue_Test, APatternSharedByPhasesSumsTheirIntensitiesInEachGroup) {
  INTEGRATED_INTENSITY_SERVICES.reset();
  INTEGRATED_INTENSITY_SERVICES.magnetic = Two_Phase_Double;
  Magnetic_Phase(2);
  RUN_ARRAYS.Nph = 2;
  auto& s = PATTERN_SETTINGS;
  s.Multiphase(1) = true;
  auto& Q = PHASE_PATTERN_PARAMETERS;
  PHASE_SETTINGS.Jbt(2) = 1;
  Q.Phase_Contribution(2, 1) = 1, Q.Irf(2, 1) = 4, Q.RMua(2, 1) = 1.0f;
  Q.RMub(1, 1) = 2.0f;
  for (int32_t f = 1; f <= 2; ++f) {
    Q.PHASE_PAR(f, 1, 1) = f == 1 ? 2.0f : 3.0f;  // scale of phase f, parameter f
    Q.PHASE_PAR_NUM(f, 1, 1) = f;
    Q.PHASE_PAR_MULT(f, 1, 1) = 1.0f;
  }
  LAUE_DATA.Column_Of_Phase = {1, 2};
  const std::vector<Laue_Unique_Reflection> uniques = {{{1, 0, 0}, 0.1f, 0, true}, {{1, 1, 0}, 0.14f, 0, true}};
  LAUE_DATA.Unique = {uniques, uniques};
  auto& R = REFLECTION_ARRAYS;
  Store_Observations({{1, -1.0f, 1.0f, 1}, {1, 80.0f, 2.0f, 2},  // one group of both phases
                      {2, 40.0f, 1.0f, 2}, {2, 60.0f, 1.0f, 1},
                      {1, 500.0f, 1.0f, 3}});  // names no phase of the run: skipped, not listed
  PHASE_SETTINGS.NREF_SX(2, 1) = 0;
  SX_LAUE_INTENSITIES(1, 2);
  // groups: weight, observed, derivatives by the two scales (F^2 of each
  // phase), calculated = S1 g1 + S2 g2
  struct Group {
    double w, io, g1, g2;
  };
  const Group groups[] = {{0.25, 80.0, 50.0, 15.0}, {1.0, 40.0, 0.0, 10.0}, {1.0, 60.0, 100.0 / 3.0, 0.0}};
  double vx1 = 0, vx2 = 0, r11 = 0, r12 = 0, r22 = 0;
  for (const Group& g : groups) {
    const double d = g.io - (2.0 * g.g1 + 3.0 * g.g2);
    vx1 += g.w * d * g.g1, vx2 += g.w * d * g.g2;
    r11 += g.w * g.g1 * g.g1, r12 += g.w * g.g1 * g.g2, r22 += g.w * g.g2 * g.g2;
  }
  const auto& P = REFINED_PARAMETER_ARRAYS;
  EXPECT_NEAR(P.VX(1), vx1, 1e-3 * std::fabs(vx1));
  EXPECT_NEAR(P.VX(2), vx2, 1e-3 * std::fabs(vx2));
  EXPECT_NEAR(P.RJAC(1, 1), r11, 1e-3 * r11);
  EXPECT_NEAR(P.RJAC(1, 2), r12, 1e-3 * r12);
  EXPECT_NEAR(P.RJAC(2, 2), r22, 1e-3 * r22);
  EXPECT_FLOAT_EQ(R.FF(MaxR - 1, 1), 15.0f);  // phase 2 at (1 0 0)
  EXPECT_FLOAT_EQ(R.FF(MaxR - 4, 1), 0.0f);
  EXPECT_EQ(LAUE_DATA.Corrections.size(), 4u);

  // The listing's calculated value of each group is the sum of those of the
  // phases computed separately (the other phase's scale 0), each phase
  // extinguished by its own parameter.
  PHASE_SETTINGS.Ext_Model(1) = PHASE_SETTINGS.Ext_Model(2) = 1;
  Q.PHASE_PAR(1, 13, 1) = 0.5f, Q.PHASE_PAR(2, 13, 1) = 2.0f;
  s.Ls2(1) = 4, s.Ipr(1) = 0, s.Pattern_To_Plot = 0;
  auto& pts = POINT_ARRAYS;
  for (auto* a : {&pts.Y, &pts.YC, &pts.TXV}) a->allocate(MaxR, 1);
  const auto group_values = [&](float s1, float s2) {
    Q.PHASE_PAR(1, 1, 1) = s1, Q.PHASE_PAR(2, 1, 1) = s2;
    pts.YC.fill(0.0f);
    SX_LAUE_INTENSITIES(1, 0);
    WRITE_SX_REFLECTIONS(1, 1, 2, 0);
    return std::vector<float>{pts.YC(1, 1), pts.YC(2, 1), pts.YC(3, 1)};
  };
  const auto both = group_values(2.0f, 3.0f), one = group_values(2.0f, 0.0f), two = group_values(0.0f, 3.0f);
  EXPECT_FLOAT_EQ(pts.YC(4, 1), 0.0f);  // the observation of no phase closes no group
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(both[i], one[i] + two[i], 1e-4f * both[i]) << i;
  EXPECT_GT(one[0], 0.0f);
  EXPECT_GT(two[0], 0.0f);
  EXPECT_FLOAT_EQ(one[1], 0.0f);  // phase 2 alone
  EXPECT_FLOAT_EQ(two[2], 0.0f);  // phase 1 alone
  // extinction of each phase's own strength: y = (1 + Ext1 0.001 F^2 lambda^3 / sin 2theta)^-1/2
  const float sin2t = std::sin(2.0f * std::asin(0.1f));
  EXPECT_NEAR(R.CORR(MaxR, 1), 1.0f / std::sqrt(1.0f + 0.5f * 0.001f * 50.0f / sin2t), 1e-5f);
  EXPECT_NEAR(R.CORR(MaxR - 1, 1), 1.0f / std::sqrt(1.0f + 2.0f * 0.001f * 15.0f / sin2t), 1e-5f);
  INTEGRATED_INTENSITY_SERVICES.reset();
}

// Parameters shared by several slots: two nodes of the refinable incident
// spectrum histogram (multipliers 1 and 0.5), a third node with an
// efficiency coefficient (1 and -0.5), and the scales of two codes (1 and
// 0.5). The normal equations against central differences of each
// observation's scale x CORR x F^2, a step moving each slot by its
// multiplier x the step.
TEST_F(Laue_Test, TiedParametersNormalEquationsAgreeWithFiniteDifferences) {
  INTEGRATED_INTENSITY_SERVICES.reset();
  INTEGRATED_INTENSITY_SERVICES.magnetic = Magnetic_Double;
  Magnetic_Phase(3);
  auto& R = REFLECTION_ARRAYS;
  auto& s = PATTERN_SETTINGS;
  s.Inc_Spect(1) = 3;
  s.Det_Eff(1) = 1;
  auto& Q = PHASE_PATTERN_PARAMETERS;
  std::vector<testing_support::Fd_Parameter> params(3);
  const auto global = [&](int32_t par, int32_t slot, float value, float mult) {
    s.PATTERN_PARAMS(slot, 1) = value;
    s.PATTERN_PAR_NUM(slot, 1) = par;
    s.PATTERN_CODES(slot, 1) = mult;
    params[static_cast<size_t>(par - 1)].slots.push_back({&s.PATTERN_PARAMS(slot, 1), mult});
  };
  const auto scale = [&](int32_t par, int32_t slot, float value, float mult) {
    Q.PHASE_PAR(1, slot, 1) = value;
    Q.PHASE_PAR_NUM(1, slot, 1) = par;
    Q.PHASE_PAR_MULT(1, slot, 1) = mult;
    params[static_cast<size_t>(par - 1)].slots.push_back({&Q.PHASE_PAR(1, slot, 1), mult});
  };
  for (int32_t i = 1; i <= 3; ++i) s.BKG_POS(i, 1) = 0.4f + 0.4f * static_cast<float>(i);  // nodes 0.8 .. 1.6 A
  global(1, 41, 1.0f, 1.0f), global(1, 42, 1.5f, 0.5f);
  global(2, 43, 1.2f, 1.0f), global(2, 2, 0.1f, -0.5f);
  scale(3, 1, 2.0f, 1.0f), scale(3, Scale_Slot_Of_Code(2), 1.5f, 0.5f);
  for (auto& p : params) p.least_step = 1.0e-3f;
  LAUE_DATA.Column_Of_Phase[0] = 1;
  LAUE_DATA.Unique = {{{{1, 0, 0}, 0.1f, 0, true}, {{1, 1, 0}, 0.14f, 0, true}, {{2, 1, 1}, 0.25f, 0, true}}};
  struct Obs {
    int32_t unique, code;
    float lambda, iobs, sigma;
  };
  const std::vector<Obs> obs = {{1, 1, 0.9f, 300.0f, 10.0f}, {2, 2, 1.1f, 200.0f, 8.0f}, {3, 1, 1.3f, 60.0f, 3.0f},
                                {1, 2, 1.5f, 250.0f, 9.0f},  {3, 2, 1.0f, 40.0f, 2.0f}};
  PHASE_SETTINGS.NREF_SX(1, 1) = static_cast<int32_t>(obs.size());
  testing_support::Fd_Observations o;
  int32_t r = MaxR;
  for (const Obs& x : obs) {
    int32_t w = 0;
    ASSERT_TRUE(Pack_Irefs(1, 0, 0, 1, 1, w));
    R.IREFS(r, 1) = w, R.ICOD(r, 1) = x.code, R.FOBS(r, 1) = x.iobs, R.SIGM(r, 1) = x.sigma;
    R.REFS(r, 3, 1) = 7.0f, R.REFS(r, 5, 1) = x.lambda, R.BETI(r, 1) = 30.0f;
    POINT_ARRAYS.KR(r, 1) = x.unique;
    o.observed.push_back(x.iobs), o.weight.push_back(1.0 / (x.sigma * x.sigma));
    --r;
  }
  const auto icalc = [&] {
    SX_LAUE_INTENSITIES(1, 0);
    std::vector<double> v;
    for (size_t i = 0; i < obs.size(); ++i) {
      const int32_t row = MaxR - static_cast<int32_t>(i);
      const float S = Q.PHASE_PAR(1, Scale_Slot_Of_Code(obs[i].code), 1);
      v.push_back(static_cast<double>(R.FF(row, 1)) * R.CORR(row, 1) * S);
    }
    return v;
  };
  testing_support::Expect_Finite_Difference_Normal_Equations(params, icalc, o, [] { SX_LAUE_INTENSITIES(1, 3); }, 2.0e-3);
  INTEGRATED_INTENSITY_SERVICES.reset();
}

// An observation of phase 1, in reading order from the top slot down.
struct Observation {
  std::array<int32_t, 3> hkl;
  int32_t code;
  float iobs, sigma, ff, corr, stl, lambda;
};

class Laue_Listing_Test : public Laue_Test {
 protected:
  void SetUp() override {
    Laue_Test::SetUp();
    JOB_NAMES.reset();
    JOB_NAMES.CODFIL = rt::fit("lauejob", Name_Length);
    folder_ = std::filesystem::temp_directory_path() /
              ("lauelist_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    rt::open(Listing_Unit, {.file = "lauejob.out", .status = rt::Status::Replace});
    rt::open(Summary_Unit, {.file = "lauejob.sum", .status = rt::Status::Replace});
    PHASE_PATTERN_PARAMETERS.Irf(1, 1) = 4;
    PHASE_PATTERN_PARAMETERS.Phase_Contribution(1, 1) = 1;
    PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 1, 1) = 2.0f;  // scale
    PHASE_PATTERN_PARAMETERS.RMub(1, 1) = 2.0f;
  }
  void TearDown() override {
    rt::close_all_units();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
    JOB_NAMES.reset();
    Laue_Test::TearDown();
  }
  void Observations(const std::vector<Observation>& list) {
    auto& ph = PHASE_SETTINGS;
    ph.NREF_SX(1, 1) = static_cast<int32_t>(list.size());
    int32_t r = MaxR;
    for (const Observation& o : list) {
      int32_t w = 0;
      ASSERT_TRUE(Pack_Irefs(o.hkl[0], o.hkl[1], o.hkl[2], 1, 1, w));
      auto& R = REFLECTION_ARRAYS;
      R.IREFS(r, 1) = w, R.ICOD(r, 1) = o.code, R.FOBS(r, 1) = o.iobs, R.SIGM(r, 1) = o.sigma;
      R.FF(r, 1) = o.ff, R.CORR(r, 1) = o.corr, R.REFS(r, 4, 1) = o.stl, R.REFS(r, 5, 1) = o.lambda;
      if (o.code != 0 && o.iobs >= 2.0f * o.sigma) {
        ++ph.Nobserv(1, 1);
        ph.SumF2(1, 1) += o.iobs;
        ph.SumF(1, 1) += std::sqrt(o.iobs);
      }
      --r;
    }
  }
  static std::vector<std::string> Lines(const std::string& name) {
    rt::close(Listing_Unit);
    rt::close(Summary_Unit);
    std::ifstream in(name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::filesystem::path previous_, folder_;
};

TEST_F(Laue_Listing_Test, GroupsExclusionsRFactorsAndCorrectionFile) {
  // two members joining the observation that closes them, an excluded
  // observation closing its own group, an unobserved one, and a plain one
  Observations({{{1, 0, 0}, 1, -1.0f, 1.0f, 10.0f, 1.0f, 0.1f, 1.2f},
                {{2, 0, 0}, 1, -1.0f, 1.0f, 5.0f, 2.0f, 0.2f, 1.1f},
                {{3, 0, 0}, 1, 100.0f, 5.0f, 20.0f, 1.0f, 0.3f, 1.0f},
                {{4, 0, 0}, 0, 50.0f, 5.0f, 10.0f, 1.0f, 0.4f, 0.9f},
                {{5, 0, 0}, 1, 6.0f, 5.0f, 1.0f, 1.0f, 0.5f, 0.8f},
                {{1, 1, 0}, 1, 36.0f, 2.0f, 9.0f, 1.0f, 0.15f, 1.3f}});
  // group: 2 x (10 + 5 x 2 + 20) = 80 against 100, sigma 5 -> 4; then 36 against 18, sigma 2 -> 9
  WRITE_SX_REFLECTIONS(1, 1, 2, 1);
  const auto& ph = PHASE_SETTINGS;
  EXPECT_NEAR(ph.Chi2_Intens(1, 1), (16.0f + 81.0f) / 2.0f, 1e-4f);  // Nobserv 2, no refined parameters
  EXPECT_NEAR(ph.RF2_Intens(1, 1), 100.0f * (20.0f + 18.0f) / 136.0f, 1e-4f);
  EXPECT_NEAR(ph.SumF2w(1, 1), 400.0f + 324.0f, 1e-2f);

  LAUE_DATA.Corrections = {{{1, 0, 0}, 2.0f, 3.0f, 1.0f, 1.0f, 1.0f}, {{2, 0, 0}, 1.0f, 4.0f, 1.0f, 1.0f, 1.0f}};
  WRITE_SX_REFLECTIONS(1, 1, 1, 1);
  const auto listing = Lines("lauejob.out");
  std::vector<std::string> rows;
  bool in_list = false;
  for (const auto& line : listing) {
    if (line.rfind("   h   k   l ivk   cod", 0) == 0) in_list = true;
    else if (in_list && line.rfind("   ", 0) == 0 && line.size() > 30) rows.push_back(line);
    else if (in_list) break;
  }
  ASSERT_EQ(rows.size(), 6u);
  // members: no observed value and no difference; the closing line carries the group's difference
  EXPECT_EQ(rows[0], "   1   0   0   0     1                   20.0000        0.0000                   1.00000            0.10000       1.20000  ");
  EXPECT_EQ(rows[2], "   3   0   0   0     1     100.0000      40.0000        0.0000        4.0000     1.00000            0.30000       1.00000");
  EXPECT_EQ(rows[3], "   4   0   0   0     0      50.0000       0.0000        0.0000        0.0000     1.00000 Excl       0.40000       0.90000");
  EXPECT_EQ(rows[4], "   5   0   0   0     1       6.0000       2.0000        0.0000        0.0000     1.00000 Excl       0.50000       0.80000");
  const auto summary = Lines("lauejob.sum");
  const std::vector<std::string> block = {" => Phase:  1", " =>    RF2 -factor :   27.9    ", " =>    RF2w-factor :   36.6    ",
                                          " =>    RF  -factor :   17.6    ", " =>    Chi2(Intens):   48.5    "};
  const auto at = std::find(summary.begin(), summary.end(), block[0]);
  ASSERT_NE(at, summary.end());
  for (size_t i = 0; i < block.size(); ++i) EXPECT_EQ(at[static_cast<std::ptrdiff_t>(i)], block[i]);
  // the bad-reflection file holds the closing lines above 0.6 of the largest |difference/sigma|
  std::ifstream bad("lauejob_bad_refl.hkl");
  std::vector<std::string> bad_lines;
  for (std::string line; std::getline(bad, line);) bad_lines.push_back(line);
  ASSERT_EQ(bad_lines.size(), 6u);
  EXPECT_EQ(bad_lines[5], "   1   1   0   0     1      36.0000      18.0000        9.0000");
  // the correction file sorted by wavelength
  std::ifstream corr(Laue_Correction_File);
  std::vector<std::string> corr_lines;
  for (std::string line; std::getline(corr, line);) corr_lines.push_back(line);
  ASSERT_EQ(corr_lines.size(), 3u);
  EXPECT_EQ(corr_lines[0], "   h   k   l      Lambda        Flux   Absorption   Efficiency   Extinction");
  EXPECT_EQ(corr_lines[1], "   2   0   0     1.00000     4.00000     1.00000     1.00000     1.00000");
  EXPECT_EQ(corr_lines[2], "   1   0   0     2.00000     3.00000     1.00000     1.00000     1.00000");
}

// The data reductions follow the final listing: a magnetic phase asking for
// its merged reflections gets its merged file and the listing "<code>.mrg",
// Fou 5 in a crystal-data run has its Fourier file merged; the listing,
// R-factors and correction file stay whole and the run goes on. Fou 5
// without crystal data, or -5, merges nothing.
TEST_F(Laue_Listing_Test, MergesFollowTheFinalListing) {
  struct Case {
    int32_t jbt, fou, cry;
    bool mag_merge;
    const char* file;  // the merged file; nullptr: no merge
  };
  const Case cases[] = {{1, 0, 0, true, "lauejob_ph1_pat1_merged.int"},
                        {-5, 0, 0, true, "lauejob_ph1_pat1_merged.int"},
                        {0, 0, 0, true, nullptr},
                        {0, 5, 1, false, "lauejob.fou"},
                        {0, 5, 0, false, nullptr},
                        {0, -5, 1, false, nullptr}};
  for (auto* a : {&REFLECTION_ARRAYS.ASFA, &REFLECTION_ARRAYS.BSFA, &REFLECTION_ARRAYS.FHASEN, &REFLECTION_ARRAYS.GAM}) {
    a->allocate(MaxR, 1);
    a->fill(0.0f);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.jbt) + " " + std::to_string(c.fou) + " " + std::to_string(c.cry));
    Merge_Listing_State.reset();
    for (const char* name : {"lauejob.mrg", "lauejob_ph1_pat1_merged.int"}) std::filesystem::remove(name);
    rt::open(Listing_Unit, {.file = "lauejob.out", .status = rt::Status::Replace});
    rt::open(Summary_Unit, {.file = "lauejob.sum", .status = rt::Status::Replace});
    rt::open(9, {.file = "lauejob.fou", .status = rt::Status::Replace});
    std::filesystem::remove(Laue_Correction_File);
    PHASE_SETTINGS.Jbt(1) = c.jbt;
    PHASE_SETTINGS.MAG_MERGE(1) = c.mag_merge;
    PATTERN_SETTINGS.Fou(1) = c.fou;
    PATTERN_SETTINGS.Cry = c.cry;
    PHASE_SETTINGS.Nobserv(1, 1) = 0, PHASE_SETTINGS.SumF2(1, 1) = 0.0f, PHASE_SETTINGS.SumF(1, 1) = 0.0f;
    Observations({{{3, 0, 0}, 1, 100.0f, 5.0f, 20.0f, 1.0f, 0.3f, 1.0f}, {{1, 1, 0}, 1, 36.0f, 2.0f, 9.0f, 1.0f, 0.15f, 1.3f}});
    WRITE_SX_REFLECTIONS(1, 1, 1, 1);
    const auto listing = Lines("lauejob.out");
    EXPECT_NE(std::find(listing.begin(), listing.end(),
                        "   1   1   0   0     1      36.0000      18.0000        0.0000        9.0000     1.00000            0.15000       1.30000"),
              listing.end());
    EXPECT_NE(std::find(listing.begin(), listing.end(), " =>    Chi2(Intens):   112.    "), listing.end());  // (12^2 + 9^2) / 2
    EXPECT_TRUE(std::filesystem::exists(Laue_Correction_File));
    EXPECT_EQ(std::filesystem::exists("lauejob.mrg"), c.file != nullptr);
    if (c.file == nullptr) {
      EXPECT_FALSE(std::filesystem::exists("lauejob_ph1_pat1_merged.int"));
      rt::close_all_units();
      continue;
    }
    const auto merged = Lines(c.file);
    // the two reflections are not equivalent: both stay, with their values
    if (c.fou == 5) {
      EXPECT_FALSE(rt::is_open(9));
      ASSERT_EQ(merged.size(), 2u);
    } else {
      ASSERT_EQ(merged.size(), 7u);  // title, format line, header, its values, heading, then the two
      EXPECT_EQ(merged[2], "!  Lambda  Itypdata  iPow ");
      EXPECT_EQ(merged[5].substr(0, 30), "   3   0   0     100.0000     ");
      EXPECT_EQ(merged[6].substr(0, 30), "   1   1   0      36.0000     ");
    }
    rt::close_all_units();
  }
}

// An observation whose variance is not above zero (a zero sigma with unit
// weights here; the weighting formula can give the same) has no weight: the
// normal equations leave it out (it weighed 1e10), the statistics leave it
// out of their sums and of N - P (they gave it weight 0 but counted it), its
// line is flagged, and the listing says how many there were.
TEST_F(Laue_Listing_Test, WeightlessObservationIsLeftOutOfTheEquationsAndTheStatistics) {
  Two_Unique_Scaled_Phase();
  Store_Observations({{2, 50.0f, 0.0f}, {1, 40.0f, 2.0f}});
  PHASE_SETTINGS.Nobserv(1, 1) = 2;
  SX_LAUE_INTENSITIES(1, 1);
  Expect_Only_The_Observation_Of_40();
  WRITE_SX_REFLECTIONS(1, 1, 1, 1);
  const auto listing = Lines("lauejob.out");
  const auto has = [&](const std::string& line) { return std::find(listing.begin(), listing.end(), line) != listing.end(); };
  EXPECT_TRUE(has(" => Observations excluded from the fit, their variance being <= 0:     1"));
  EXPECT_TRUE(has("   1   0   0   0     1      50.0000      66.6667       66.6667        0.0000     1.00000 Excl       0.00000       1.00000"));
  EXPECT_TRUE(has(" =>    Chi2(Intens):   900.    "));
  INTEGRATED_INTENSITY_SERVICES.reset();
}

}  // namespace
}  // namespace brovenix
