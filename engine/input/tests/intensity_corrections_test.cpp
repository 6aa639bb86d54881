// Intensity corrections: Lorentz-polarisation and absorption against the
// committed numpy reference, the March-Dollase normalisation, the corrections
// written to CORR and finite-difference derivatives of every refinable one.
#include "engine/input/intensity_corrections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/tests/input_test_support.h"
#include "engine/input/data_input.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/refined_parameter_arrays.h"
#include "runtime/console.h"
#include "runtime/stop.h"

namespace brovenix {
namespace {

constexpr double Pi = 3.14159265358979323846;
float Rad(double deg) { return static_cast<float>(deg * Pi / 180.0); }

struct Reference_Line {
  std::string kind, name;
  double a = 0, theta = 0, value = 0;
};

std::vector<Reference_Line> Reference() {
  std::vector<Reference_Line> out;
  for (const std::string& line : testing::Data_Lines("intensity_corrections_reference.txt")) {
    std::istringstream s(line);
    Reference_Line r;
    s >> r.kind;
    if (r.kind == "lp")
      s >> r.name >> r.theta >> r.value;
    else
      s >> r.a >> r.theta >> r.value;
    out.push_back(r);
  }
  return out;
}

class Corrections_Test : public testing::Codes_Test {
 protected:
  void SetUp() override {
    Codes_Test::SetUp();
    ABS_CYL_STATE.reset();
    REFLECTION_ARRAYS.reset();
    REFLECTION_ARRAYS.CORR.allocate(10, 1);
    REFINED_PARAMETER_ARRAYS.DERIV.allocate(20);
    PATTERN_SETTINGS.Cthm(1) = 1.0f;
  }
  void TearDown() override {
    REFLECTION_ARRAYS.reset();
    ABS_CYL_STATE.reset();
    Codes_Test::TearDown();
  }
  static float Lp(double theta_deg, int32_t c = 1) {
    float f = 0.0f;
    const float t = Rad(theta_deg);
    REFL_CORRECTIONS(1, 1, 1.0f, std::sin(t), std::cos(t), 2.0f * static_cast<float>(theta_deg), f, c);
    return f;
  }
};

TEST_F(Corrections_Test, LorentzPolarisationOfEveryGeometryMatchesTheReference) {
  auto& s = PATTERN_SETTINGS;
  const std::vector<Reference_Line> ref = Reference();
  ASSERT_GT(ref.size(), 50u);
  int checked = 0;
  for (const Reference_Line& r : ref) {
    if (r.kind != "lp") continue;
    s.Job(1) = 0;
    s.Ilo(1) = 0;
    s.Cthm(1) = 1.0f;
    s.PSD(1) = s.Sent0(1) = 0.0f;
    if (r.name == "xray_cthm0.8") s.Cthm(1) = 0.8f;
    if (r.name == "synchrotron_p0.95") s.Ilo(1) = 3, s.Rpolarz(1) = 0.95f;
    if (r.name == "neutron") s.Job(1) = 1;
    if (r.name == "psd_omega10") s.Ilo(1) = 1, s.PSD(1) = 10.0f;
    if (r.name == "lowangle_t0_15") s.Sent0(1) = 15.0f;
    EXPECT_NEAR(Lp(r.theta), r.value, 2e-5 * std::fabs(r.value) + 1e-7) << r.name << " theta " << r.theta;
    ++checked;
  }
  EXPECT_EQ(checked, 25);
}

TEST_F(Corrections_Test, GeometryRulesOfTheLorentzFactor) {
  auto& s = PATTERN_SETTINGS;
  s.Job(1) = 0;
  s.Ilo(1) = -1;
  EXPECT_FLOAT_EQ(Lp(30.0), 1.0f);
  // the low-angle factor also applies with Ilo -1, never in transmission (Ilo 2) nor to neutrons
  s.Sent0(1) = 20.0f;
  EXPECT_NEAR(Lp(10.0), std::sin(Rad(10)) / std::sin(Rad(20)), 1e-6);
  s.Ilo(1) = 2;
  const float lp2 = Lp(10.0);
  s.Sent0(1) = 0.0f;
  EXPECT_FLOAT_EQ(lp2, Lp(10.0));
  s.Ilo(1) = 0;
  EXPECT_NEAR(lp2, Lp(10.0) / std::cos(Rad(10)), 1e-5f * lp2);  // the transmission volume factor
  s.Job(1) = 4;  // electrons: no polarisation term
  s.Ilo(1) = 0;
  EXPECT_NEAR(Lp(25.0), 1.0 / (2 * std::pow(std::sin(Rad(25)), 2) * std::cos(Rad(25))), 1e-4);
  // a PSD reflection below the incidence angle cannot leave the sample
  s.Job(1) = 0;
  s.Ilo(1) = 1;
  s.PSD(1) = 30.0f;
  EXPECT_EQ(Lp(10.0), 0.0f);
  // time of flight d^4, energy dispersive d^2
  float f = 0;
  s.Uni(1) = 1;
  REFL_CORRECTIONS(1, 1, 1.5f, 0.5f, 0.8f, 0.0f, f, 1);
  EXPECT_FLOAT_EQ(f, 1.5f * 1.5f * 1.5f * 1.5f);
  s.Uni(1) = 2;
  REFL_CORRECTIONS(1, 1, 1.5f, 0.5f, 0.8f, 0.0f, f, 1);
  EXPECT_FLOAT_EQ(f, 2.25f);
}

// The polarisation Rpolarz of a synchrotron beam enters the Lorentz-polarisation
// factor of an X-ray pattern in synchrotron geometry (Ilo 3) and of data in the
// synchrotron format (Ins 4 or -4), whose listing prints it as the one used; a
// laboratory pattern keeps the unpolarised beam (K = 0.5) whatever Rpolarz holds.
TEST_F(Corrections_Test, SynchrotronPolarisationReachesTheLorentzFactor) {
  auto& s = PATTERN_SETTINGS;
  struct Case {
    int32_t ilo, ins;
    double k;
  } const cases[] = {{3, 0, 0.95}, {0, 4, 0.95}, {0, -4, 0.95}, {2, 4, 0.95}, {0, 0, 0.5}, {0, 10, 0.5}, {2, 1, 0.5}};
  const double theta = 35.0, cthm = 0.8;
  for (const Case& c : cases) {
    s.Job(1) = 0;
    s.Ilo(1) = c.ilo;
    s.Ins(1) = c.ins;
    s.Cthm(1) = static_cast<float>(cthm);
    s.Rpolarz(1) = 0.95f;
    s.PSD(1) = s.Sent0(1) = 0.0f;
    const double sn = std::sin(Rad(theta)), cs = std::cos(Rad(theta)), c2t = std::cos(Rad(2 * theta));
    double want = (1 - c.k + c.k * cthm * c2t * c2t) / (2 * sn * sn * cs);
    if (c.ilo == 2) want /= cs;
    EXPECT_NEAR(Lp(theta), want, 2e-6 * want) << "Ilo " << c.ilo << " Ins " << c.ins;
  }
  s.Ins(1) = 0;
  s.Rpolarz(1) = 0.0f;
}

// A time-of-flight pattern with an intensity-correction file: the curve of the
// file, taken at the reflection's position, multiplies d^4; the table and the
// polynomial forms, and an energy-dispersive pattern that keeps d^2.
TEST_F(Corrections_Test, TimeOfFlightCorrectionCurveScalesTheLorentzFactor) {
  auto& s = PATTERN_SETTINGS;
  const float d = 1.5f, d4 = d * d * d * d;
  const float x[] = {1000.0f, 2000.0f, 3000.0f}, y[] = {2.0f, 4.0f, 10.0f};
  for (int32_t k = 1; k <= 3; ++k) {
    s.TOF_CORR_X(k, 1) = x[k - 1];
    s.TOF_CORR_Y(k, 1) = y[k - 1];
  }
  s.TOF_CORR_NPTS(1) = 3;
  struct Case {
    int32_t uni;
    bool table, poly;
    float position, expected;
  };
  const Case cases[] = {
      {1, true, false, 1500.0f, d4 * 3.0f},   // between the first two points of the table
      {1, true, false, 2500.0f, d4 * 7.0f},   // between the last two
      {1, true, false, 4000.0f, d4 * 10.0f},  // beyond the table: its last value
      {1, false, true, 2.0f, d4 * (2.0f + 4.0f * 2.0f + 10.0f * 4.0f)},  // c0 + c1 x + c2 x^2
      {1, false, false, 1500.0f, d4},         // no curve
      {2, true, false, 1500.0f, d * d},       // energy dispersive: no time-of-flight curve
  };
  for (const Case& c : cases) {
    s.Uni(1) = c.uni;
    s.TOF_CORR_TABLE(1) = c.table;
    s.TOF_CORR_POLY(1) = c.poly;
    float f = 0;
    REFL_CORRECTIONS(1, 1, d, 0.5f, 0.8f, c.position, f, 1);
    EXPECT_FLOAT_EQ(f, c.expected) << "Uni " << c.uni << " at " << c.position;
  }
}

TEST_F(Corrections_Test, AbsorptionMatchesTheQuadratureReference) {
  int cyl = 0, plate = 0;
  for (const Reference_Line& r : Reference()) {
    const float t = Rad(r.theta), mu = static_cast<float>(r.a);
    if (r.kind == "cyl") {
      // the tabulated cylinder at every muR
      EXPECT_NEAR(Absorption_Factor(4, mu, t), r.value, 2e-4 * r.value + 1e-6) << "muR " << r.a << " theta " << r.theta;
      // Hewat's formula within its range
      if (r.a <= 1.0) { EXPECT_NEAR(Absorption_Factor(2, mu, t), r.value, 0.02 * r.value) << "muR " << r.a; }
      ++cyl;
    } else if (r.kind == "plate") {
      // the reference holds the volume factor 1/cos theta, which the transmission Lorentz factor carries
      EXPECT_NEAR(Absorption_Factor(1, mu, t) / std::cos(t), r.value, 1e-5 * r.value)
          << "mut " << r.a << " theta " << r.theta;
      ++plate;
    }
  }
  EXPECT_EQ(cyl, 35);
  EXPECT_EQ(plate, 10);
}

TEST_F(Corrections_Test, NoAbsorptionWhenMuRVanishes) {
  for (int32_t kind : {1, 2, 4})
    for (double th : {5.0, 45.0, 85.0}) {
      EXPECT_FLOAT_EQ(Absorption_Factor(kind, 0.0f, Rad(th)), 1.0f);
      EXPECT_NEAR(Absorption_Factor(kind, 1.0e-5f, Rad(th)), 1.0f, 2e-4f);
    }
  EXPECT_NEAR(Cylinder_Transmission(0.0, 0.3), 1.0, 1e-9);
  // the pattern's second muR serves the second wavelength
  auto& s = PATTERN_SETTINGS;
  s.Job(1) = 1;
  s.Iabscor(1) = 2;
  s.muR(1) = 0.5f;
  s.muR2(1) = 0.2f;
  EXPECT_NEAR(Lp(30.0, 2) / Lp(30.0, 1), Absorption_Factor(2, 0.2f, Rad(30)) / Absorption_Factor(2, 0.5f, Rad(30)),
              1e-5);
}

TEST_F(Corrections_Test, MarchDollaseIsNormalisedForEveryRatio) {
  for (float r : {0.5f, 0.7f, 1.0f, 1.3f, 2.0f}) {
    // integral over 0..pi/2 of MD(alpha) sin(alpha), Simpson's rule
    const int n = 2000;
    double sum = 0;
    for (int k = 0; k <= n; ++k) {
      const double a = 0.5 * Pi * k / n;
      const double w = (k == 0 || k == n) ? 1 : (k % 2 ? 4 : 2);
      sum += w * March_Dollase(r, static_cast<float>(std::cos(a))) * std::sin(a);
    }
    EXPECT_NEAR(sum * 0.5 * Pi / n / 3.0, 1.0, 1e-4) << "r " << r;
  }
  EXPECT_FLOAT_EQ(March_Dollase(0.0f, 0.3f), 1.0f);  // no ratio: no texture
}

// A phase with a cubic metric (a = 4 angstrom), one reflection and the
// parameters of every correction refined: parameter k sits on one slot.
class Corr_Deriv_Test : public Corrections_Test {
 protected:
  void SetUp() override {
    Corrections_Test::SetUp();
    RUN_ARRAYS.N_Refined = 12;
    auto& P = PHASE_PATTERN_PARAMETERS;
    P.PREF_ORIENT(1, 1, 1, 1) = 0.0f;
    P.PREF_ORIENT(1, 2, 1, 1) = 0.0f;
    P.PREF_ORIENT(1, 3, 1, 1) = 1.0f;
    P.PREF_ORIENT(1, 4, 1, 1) = g[2];
    P.CELL_VOLUME(1, 1, 1) = 64.0f;
  }
  Reciprocal_Metric g{1 / 16.f, 1 / 16.f, 1 / 16.f, 0, 0, 0};
  std::array<float, 3> h{1, 1, 2};
  float q() const { return g[0] * 6; }

  void refine_phase(int32_t slot, int32_t num, float value) {
    PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, slot, 1) = value;
    PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(1, slot, 1) = num;
    PHASE_PATTERN_PARAMETERS.PHASE_PAR_MULT(1, slot, 1) = 1.0f;
  }
  void refine_pattern(int32_t slot, int32_t num, float value) {
    PATTERN_SETTINGS.PATTERN_PARAMS(slot, 1) = value;
    PATTERN_SETTINGS.PATTERN_PAR_NUM(slot, 1) = num;
    PATTERN_SETTINGS.PATTERN_CODES(slot, 1) = 1.0f;
  }

  // Checks DERIV(num) against the central difference of F^2 CORR by the value v.
  void check(const std::function<float(bool)>& corrected, float& v, int32_t num, const char* what) {
    const float analytic = [&] {
      REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
      corrected(true);
      return REFINED_PARAMETER_ARRAYS.DERIV(num);
    }();
    const float keep = v, step = 1e-3f * std::max(1.0f, std::fabs(v));
    v = keep + step;
    const float up = corrected(false);
    v = keep - step;
    const float down = corrected(false);
    v = keep;
    const float numeric = (up - down) / (2 * step);
    EXPECT_NEAR(analytic, numeric, 2e-3f * std::fabs(numeric) + 1e-4f) << what;
  }
};

TEST_F(Corr_Deriv_Test, ConstantWavelengthCorrectionsAndTheirDerivatives) {
  auto& s = PATTERN_SETTINGS;
  auto& P = PHASE_PATTERN_PARAMETERS;
  s.More(1) = 1;
  refine_phase(2, 1, 0.8f);     // Bover
  refine_phase(12, 2, 0.7f);    // Pref1
  refine_phase(13, 3, 0.2f);    // Pref2
  refine_pattern(10, 4, 0.9f);  // P0
  refine_pattern(11, 5, 0.3f);  // Cp
  refine_pattern(12, 6, 0.4f);  // Tau
  refine_pattern(13, 7, 0.5f);  // Lambda_rat
  const float s2 = q() / 4, sin2 = 0.2f;
  for (int32_t nori : {0, 1}) {
    s.Nor(1) = nori;
    const auto corrected = [&](bool d) {
      float f2 = 100.0f;
      PREF_ORIENT(1, 2, 3, 1, q(), s2, h, g, sin2, f2, d);
      return f2;
    };
    const float f2 = corrected(false);
    EXPECT_FLOAT_EQ(f2, 100.0f * REFLECTION_ARRAYS.CORR(3, 1));
    // the factors by hand: cos alpha = 2/sqrt(6) for 112 and the c axis
    const float ca = 2.0f / std::sqrt(6.0f), a = std::acos(ca);
    const float po = nori == 0 ? 0.2f + 0.8f * std::exp(-0.7f * a * a)
                               : 0.2f + 0.8f * March_Dollase(0.7f, ca);  // no group: h alone
    const float expected = po * std::exp(-2 * 0.8f * s2) * 0.5f * (0.9f + 0.3f * std::exp(-0.4f / std::sqrt(sin2)));
    EXPECT_NEAR(REFLECTION_ARRAYS.CORR(3, 1), expected, 1e-6f * expected) << "NORI " << nori;
    check(corrected, P.PHASE_PAR(1, 2, 1), 1, "Bover");
    check(corrected, P.PHASE_PAR(1, 12, 1), 2, "Pref1");
    check(corrected, P.PHASE_PAR(1, 13, 1), 3, "Pref2");
    check(corrected, s.PATTERN_PARAMS(10, 1), 4, "P0");
    check(corrected, s.PATTERN_PARAMS(11, 1), 5, "Cp");
    check(corrected, s.PATTERN_PARAMS(12, 1), 6, "Tau");
    check(corrected, s.PATTERN_PARAMS(13, 1), 7, "Lambda_rat");
  }
  // the structure-factor derivatives already in DERIV are scaled by CORR
  REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
  REFINED_PARAMETER_ARRAYS.DERIV(12) = 3.0f;
  float f2 = 100.0f;
  PREF_ORIENT(1, 1, 3, 1, q(), s2, h, g, sin2, f2, true);
  EXPECT_FLOAT_EQ(REFINED_PARAMETER_ARRAYS.DERIV(12), 3.0f * REFLECTION_ARRAYS.CORR(3, 1));
}

TEST_F(Corr_Deriv_Test, MultiAxialMarchDollaseAndItsDerivatives) {
  auto& s = PATTERN_SETTINGS;
  auto& P = PHASE_PATTERN_PARAMETERS;
  s.Nor(1) = 2;
  PHASE_SETTINGS.naxes(1, 1) = 2;
  P.PREF_ORIENT(1, 1, 2, 1) = 1.0f;  // second axis along a*
  P.PREF_ORIENT(1, 4, 2, 1) = g[0];
  refine_phase(85, 1, 0.8f);  // MD-r of axis 1
  refine_phase(86, 2, 0.3f);  // fraction of axis 1
  refine_phase(87, 3, 1.4f);  // MD-r of axis 2; its fraction is 1 - 0.3
  const auto corrected = [&](bool d) {
    float f2 = 50.0f;
    PREF_ORIENT_ED(1, 1, 1, q(), q() / 4, h, g, f2, d);
    return f2;
  };
  const float expected =
      0.3f * March_Dollase(0.8f, 2.0f / std::sqrt(6.0f)) + 0.7f * March_Dollase(1.4f, 1.0f / std::sqrt(6.0f));
  EXPECT_NEAR(corrected(false), 50.0f * expected, 1e-4f);
  check(corrected, P.PHASE_PAR(1, 85, 1), 1, "MD-r 1");
  check(corrected, P.PHASE_PAR(1, 86, 1), 2, "fraction 1");
  check(corrected, P.PHASE_PAR(1, 87, 1), 3, "MD-r 2");
}

TEST_F(Corr_Deriv_Test, TimeOfFlightAbsorptionAndExtinction) {
  auto& s = PATTERN_SETTINGS;
  auto& P = PHASE_PATTERN_PARAMETERS;
  s.Uni(1) = 1;
  s.Iabscor(1) = 1;
  s.PATTERN_PARAMS(9, 1) = 2.0f * std::sin(Rad(75));  // bank at 150 degrees
  refine_phase(41, 1, 0.05f);  // ABSCOR1
  refine_phase(42, 2, 0.02f);  // ABSCOR2
  refine_phase(17, 3, 1.5f);   // ExtTOF
  refine_phase(2, 4, 0.5f);    // Bover
  const auto corrected = [&](bool d) {
    float f2 = 200.0f;
    PREF_ORIENT_TOF(1, 2, 1, q(), q() / 4, h, g, f2, d);
    return f2;
  };
  const float lambda = s.PATTERN_PARAMS(9, 1) / std::sqrt(q());
  const float x = 1.5f * lambda * lambda * 200.0f / (64.0f * 64.0f);
  ASSERT_GT(x, 0.3f);
  const float sb2 = std::pow(std::sin(Rad(75)), 2);
  // Laue component exp(-x) (I0 + I1); its series 1 - x/2 + x^2/4 - 5x^3/48 to within x^4
  const float el = std::exp(-x) * (std::cyl_bessel_i(0.0f, x) + std::cyl_bessel_i(1.0f, x));
  EXPECT_NEAR(el, 1 - x / 2 + x * x / 4 - 5 * x * x * x / 48, 0.04f * x * x * x * x);
  const float eb = 1 / std::sqrt(1 + x);
  const float expected = std::exp(-2 * 0.5f * q() / 4) * std::exp(-(0.05f + 0.02f * lambda)) * (el * (1 - sb2) + eb * sb2);
  EXPECT_NEAR(corrected(false), 200.0f * expected, 1e-3f);
  check(corrected, P.PHASE_PAR(1, 41, 1), 1, "ABSCOR1");
  check(corrected, P.PHASE_PAR(1, 42, 1), 2, "ABSCOR2");
  check(corrected, P.PHASE_PAR(1, 2, 1), 4, "Bover");
  // ExtTOF: x depends on F^2 too, so the check holds F^2 fixed as the routine does
  REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
  corrected(true);
  float dE = 0;
  Sabine_Extinction(x, sb2, &dE);
  EXPECT_NEAR(REFINED_PARAMETER_ARRAYS.DERIV(3), 200.0f * expected / (el * (1 - sb2) + eb * sb2) * dE * x / 1.5f,
              1e-4f);
}

TEST_F(Corrections_Test, SabineExtinctionIsContinuousAndTendsToOne) {
  for (float s2 : {0.0f, 0.5f, 1.0f}) {
    EXPECT_FLOAT_EQ(Sabine_Extinction(0.0f, s2), 1.0f);
    EXPECT_NEAR(Sabine_Extinction(29.999f, s2), Sabine_Extinction(30.001f, s2), 1e-5f);  // where the forms meet
    float d = 0;
    Sabine_Extinction(1e-4f, s2, &d);
    EXPECT_NEAR(d, -0.5f, 1e-3f);  // small-x limit 1 - x/2 for both components
  }
}

TEST_F(Corrections_Test, UnknownPreferredOrientationModelsStopTheRun) {
  REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
  const Reciprocal_Metric g{0.1f, 0.1f, 0.1f, 0, 0, 0};
  for (auto [nori, text] : {std::pair{3, " P.Orient. Model not available "}, std::pair{7, " Illegal value of NORI  "}}) {
    PATTERN_SETTINGS.Nor(1) = nori;
    rt::ConsoleCapture console;
    float f2 = 1.0f;
    EXPECT_THROW(PREF_ORIENT(1, 1, 1, 1, 0.3f, 0.075f, {1, 0, 0}, g, 0.1f, f2, false), rt::Stop);
    std::string shown = text;
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_NE(console.out().find(shown), std::string::npos) << console.out();
  }
}

TEST_F(Corrections_Test, BeckerCoppensExtinctionFactor) {
  const Extinction_Record rec{2.0f, 0.5f, 0.2f, 0.1f};
  for (int32_t kind : {1, 2}) {
    float y = 0, d1 = 0, d2 = 0;
    const float p1 = 0.3f, p2 = 0.8f, x = 1.7f;
    EXTINCTION_FACTOR(x, rec, p1, p2, kind, y, &d1, &d2);
    const float h = 1.5f * p1 / rec.q, l = 1.5f * p2;
    const float b = kind == 1 ? 1 / std::sqrt(1 + h * h / (2 * p2 * p2)) : 1 / (1 + h / l);
    const float X = rec.t * x * h * b / 1.5f;
    EXPECT_NEAR(y, 1 / std::sqrt(1 + 2 * X + rec.A * X * X / (1 + rec.B * X)), 1e-6f) << kind;
    const float e = 1e-3f;
    float yp = 0, ym = 0;
    EXTINCTION_FACTOR(x, rec, p1 + e, p2, kind, yp);
    EXTINCTION_FACTOR(x, rec, p1 - e, p2, kind, ym);
    EXPECT_NEAR(d1, (yp - ym) / (2 * e), 1e-4f) << kind;
    EXTINCTION_FACTOR(x, rec, p1, p2 + e, kind, yp);
    EXTINCTION_FACTOR(x, rec, p1, p2 - e, kind, ym);
    EXPECT_NEAR(d2, (yp - ym) / (2 * e), 1e-4f) << kind;
  }
  float y = 0;
  EXTINCTION_FACTOR(1.0f, rec, 0.3f, 0.8f, 3, y);
  EXPECT_EQ(y, 1.0f);  // no mosaic kind: no extinction
}

}  // namespace
}  // namespace brovenix

namespace brovenix {
namespace {

// Single-crystal extinction: reflection 2 of phase 1 in pattern 1.
class Extinction_Sx_Test : public Corr_Deriv_Test {
 protected:
  void SetUp() override {
    Corr_Deriv_Test::SetUp();
    auto& R = REFLECTION_ARRAYS;
    R.FF.allocate(10, 1);
    R.IHKL.allocate(10, 1);
    R.REFS.allocate(10, 6, 1);
    R.FF(2, 1) = 400.0f;
    EXTINCTION_WARNING.reset();
    PHASE_PATTERN_PARAMETERS.Jtyp(1, 1) = 1;
  }
  void TearDown() override {
    EXTINCTION_WARNING.reset();
    Corr_Deriv_Test::TearDown();
  }
  std::array<float, 3> H{1.0f, -2.0f, 3.5f};
  float s2 = 0.2f, lambda = 1.2f;
  float corr() {
    REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
    EXTINCTION_SX(1, 2, 1, H, s2, lambda);
    return REFLECTION_ARRAYS.CORR(2, 1);
  }
  // DERIV(num) against FF x d ln y / d value, by central differences.
  void check_log_derivative(float& v, int32_t num, const char* what) {
    const float analytic = (corr(), REFINED_PARAMETER_ARRAYS.DERIV(num));
    const float keep = v, step = 1e-3f * std::max(1.0f, std::fabs(v));
    v = keep + step;
    const float up = std::log(corr());
    v = keep - step;
    const float down = std::log(corr());
    v = keep;
    EXPECT_NEAR(analytic, 400.0f * (up - down) / (2 * step), 2e-3f * std::fabs(analytic) + 1e-5f) << what;
  }
};

TEST_F(Extinction_Sx_Test, ShelxLikeModelsAndTheirDerivatives) {
  auto& P = PHASE_PATTERN_PARAMETERS;
  PHASE_SETTINGS.Ext_Model(1) = 1;
  refine_phase(13, 1, 0.3f);
  const float st = std::sqrt(s2) * lambda, sin2t = 2 * st * std::sqrt(1 - st * st);
  const float Y = 0.001f * 400.0f * lambda * lambda * lambda / sin2t;
  EXPECT_NEAR(corr(), 1 / std::sqrt(1 + 0.3f * Y), 1e-6f);
  check_log_derivative(P.PHASE_PAR(1, 13, 1), 1, "Ext1 isotropic");
  P.PHASE_PAR(1, 13, 1) = -0.1f;  // moved to 1.0E-5 and kept there
  corr();
  EXPECT_FLOAT_EQ(P.PHASE_PAR(1, 13, 1), 1.0e-5f);

  PHASE_SETTINGS.Ext_Model(1) = 4;
  for (int32_t j = 0; j < 6; ++j) refine_phase(13 + j, 1 + j, 0.01f * static_cast<float>(j + 1));
  const std::array<float, 6> mono{1.0f, 4.0f, 12.25f, -2.0f, 3.5f, -7.0f};
  float q = 0;
  for (int j = 0; j < 6; ++j) q += 0.01f * static_cast<float>(j + 1) * mono[static_cast<size_t>(j)];
  const float Yn = 0.001f * 400.0f * lambda * lambda * lambda / sin2t * 0.25f / s2;  // neutrons
  EXPECT_NEAR(corr(), 1 / std::sqrt(1 + Yn * q), 1e-6f);
  for (int32_t j = 0; j < 6; ++j) check_log_derivative(P.PHASE_PAR(1, 13 + j, 1), 1 + j, "Ext anisotropic");
  P.Jtyp(1, 1) = 0;  // X-rays: a factor a thousand times smaller
  EXPECT_NEAR(corr(), 1 / std::sqrt(1 + Yn * 1e-3f * q), 1e-6f);
}

TEST_F(Extinction_Sx_Test, BeckerCoppensModelsUseTheReflectionRecord) {
  auto& R = REFLECTION_ARRAYS;
  R.REFS(2, 1, 1) = 1.5f;
  R.REFS(2, 2, 1) = 0.2f;
  R.REFS(2, 3, 1) = 0.05f;
  refine_phase(13, 1, 0.4f);
  refine_phase(14, 2, 0.9f);
  const float st = std::sqrt(s2) * lambda, sin2t = 2 * st * std::sqrt(1 - st * st);
  for (int32_t model : {2, 3}) {
    PHASE_SETTINGS.Ext_Model(1) = model;
    float y = 0;
    EXTINCTION_FACTOR(400.0f, {1.5f, lambda / sin2t, 0.2f, 0.05f}, 0.4f, 0.9f, model - 1, y);
    EXPECT_FLOAT_EQ(corr(), y) << model;
    check_log_derivative(PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 13, 1), 1, "Ext1");
    check_log_derivative(PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 14, 1), 2, "Ext2");
  }
}

TEST_F(Extinction_Sx_Test, MultipliersNullVectorPowderDataAndTheWarning) {
  auto& R = REFLECTION_ARRAYS;
  auto& ph = PHASE_SETTINGS;
  ph.Ext_Model(1) = 1;
  PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 13, 1) = 0.3f;
  const float y = corr();
  // a satellite of an effective-moment phase counts Nvk times; Jtyp -1 takes REFS row 6
  ph.K_Augmented(1) = "Y";
  ph.EFF_MOMENT(1) = true;
  ph.Nvk(1) = 3;
  R.IHKL(2, 1) = 1;
  PHASE_PATTERN_PARAMETERS.Jtyp(1, 1) = -1;
  R.REFS(2, 6, 1) = 0.5f;
  EXPECT_NEAR(corr(), 1.5f * y, 1e-6f);
  H = {0, 0, 0};
  EXPECT_FLOAT_EQ(corr(), 1.5f);  // null vector: the multiplier alone
  H = {1.0f, -2.0f, 3.5f};
  ph.ipow(1, 1) = -2;
  R.REFS(2, 1, 1) = 0.8f;
  EXPECT_FLOAT_EQ(corr(), 1.5f * 0.8f);  // powder-type data carry their own factor
  ph.ipow(1, 1) = 0;
  EXPECT_FALSE(EXTINCTION_WARNING.flag);
  s2 = 1.0f;  // sin theta = 1.2: cell and wavelength do not agree
  EXPECT_FLOAT_EQ(corr(), 1.5f);
  EXPECT_TRUE(EXTINCTION_WARNING.flag);
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/extinction_warning.txt");
  std::string expected;
  std::getline(in, expected);
  EXPECT_EQ(EXTINCTION_WARNING.text, rt::fit(expected, 120));
}

}  // namespace
}  // namespace brovenix
