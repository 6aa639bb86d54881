// Peak shapes: unit area, the logarithmic derivative and the shape
// derivatives against finite differences, the Pearson VII constants against
// the gamma function, the numerical shape and its file, and the refusals.
#include <unistd.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <numbers>
#include <thread>

#include "engine/profiles/profile_shapes.h"
#include "engine/profiles/tests/profile_test_support.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "runtime/console.h"
#include "runtime/text.h"

namespace brovenix::testing {
namespace {

constexpr int32_t N = 1, Ph = 1;

class Shapes : public Profile_Test {
 protected:
  void SetUp() override {
    Profile_Test::SetUp();
    PROFILE_STATE.PHASE_NO = Ph;
    PROFILE_STATE.FWHM = 0.3f;
  }
  // P at the abscissa offset delta for the kind, as the point routines call it.
  static double Value_At(int32_t kind, double delta, float pos = 40.0f) {
    PROFILE_STATE_Type& s = PROFILE_STATE;
    s.DELTA = static_cast<float>(delta);
    const float h = (kind == 11 && delta > 0) ? s.FWHM_R : s.FWHM;
    const float u = s.DELTA / h;
    s.POS_PEAK = pos;
    s.POS_POINT = pos + s.DELTA;
    return PROFILE_VALUE(N, kind, u * u, pos);
  }
};

TEST_F(Shapes, EveryNormalisedKindIntegratesToOne) {
  struct Case {
    int32_t kind;
    float eta, eta_r, h_r;
    double tol;
  };
  // Slow tails (Lorentzian kinds) lose area beyond the window: the window of
  // +-2000 FWHM leaves about 3e-4 of a Lorentzian outside.
  const Case cases[] = {{0, 0, 0, 0, 1e-5},   {1, 0, 0, 0, 5e-4},     {2, 0, 0, 0, 1e-5},
                        {3, 0, 0, 0, 1e-4},   {5, 0.4f, 0, 0, 3e-4}, {6, 1.7f, 0, 0, 2e-4},
                        {6, 1.2f, 0, 0, 2e-4}, {6, 7.3f, 0, 0, 2e-4}, {11, 0.3f, 0.8f, 0.55f, 5e-4},
                        {7, 0.5f, 0, 0, 5e-4}, {12, 0.5f, 0, 0, 5e-4}, {4, 0.2f, 0, 0, 2e-4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    SHAPE_ETA(N, Ph) = c.eta;
    SHAPE_ETA_R(N, Ph) = c.eta_r;
    PROFILE_STATE.FWHM_R = c.h_r;
    PROFILE_STATE.ASYM_ON = false;
    PROFILE_STATE.TRIPLE_W1 = 0.2f;
    PROFILE_STATE.TRIPLE_W2 = 0.1f;
    PROFILE_STATE.TRIPLE_OFFSET = 0.1f;
    if (c.kind == 6) PEARSON7_NORM(N);
    const double span = 2000 * 0.3;
    const double area = Simpson([&](double d) { return Value_At(c.kind, d); }, -span, span, 400000);
    EXPECT_NEAR(area, 1.0, c.tol);
  }
}

TEST_F(Shapes, PeakValuesAtTheCentre) {
  EXPECT_FLOAT_EQ(Value_At(0, 0.0), 0.93943727f / 0.3f);
  EXPECT_FLOAT_EQ(PROFILE_STATE.DLNP_DX, 2.7725887f);
  EXPECT_FLOAT_EQ(Value_At(1, 0.0), 0.63661975f / 0.3f);
  EXPECT_FLOAT_EQ(PV_PEAK_VALUE(0.3f, 0.0f), 1.0f);
  // Kind 11 at the centre takes the left eta and gives 1/N whatever the halves.
  SHAPE_ETA(N, Ph) = 0.2f;
  SHAPE_ETA_R(N, Ph) = 0.9f;
  PROFILE_STATE.FWHM_R = 0.7f;
  const double area = 0.25 * ((1.0126586 * 0.2 + 2.1289339) * 0.3 + (1.0126586 * 0.9 + 2.1289339) * 0.7);
  EXPECT_NEAR(Value_At(11, 0.0), 1.0 / area, 1e-5);
  EXPECT_NEAR(Value_At(11, -1e-4), Value_At(11, 1e-4), 1e-3);
}

TEST_F(Shapes, LogarithmicDerivativeAgreesWithFiniteDifferences) {
  // DLNP_DX = -(1/P) dP/dx with x = (DELTA/FWHM)^2.
  SHAPE_ETA(N, Ph) = 0.35f;
  SHAPE_ETA_R(N, Ph) = 0.6f;
  PROFILE_STATE.FWHM_R = 0.3f;
  PROFILE_STATE.TRIPLE_W1 = 0.25f;
  PROFILE_STATE.TRIPLE_W2 = 0.15f;
  PROFILE_STATE.TRIPLE_OFFSET = 0.0f;  // the side peaks sit on the main one: P is a function of x alone
  for (int32_t kind : {0, 1, 2, 3, 4, 5, 6, 11}) {
    for (double x : {0.05, 0.4, 1.3, 3.0}) {
      SCOPED_TRACE(::testing::Message() << "kind " << kind << " x " << x);
      if (kind == 6) {
        SHAPE_ETA(N, Ph) = 2.4f;
        PEARSON7_NORM(N);
      }
      PROFILE_STATE.DELTA = (kind == 11 ? -0.3f : 0.3f) * static_cast<float>(std::sqrt(x));
      const double p = PROFILE_VALUE(N, kind, static_cast<float>(x), 40.0f);
      const double dln = PROFILE_STATE.DLNP_DX;
      // x moves the point: DELTA = -+H sqrt(x), as the point routines form x.
      auto f = [&](const std::vector<double>& v) {
        PROFILE_STATE.DELTA = (kind == 11 ? -0.3f : 0.3f) * static_cast<float>(std::sqrt(v[0]));
        return PROFILE_VALUE(N, kind, static_cast<float>(v[0]), 40.0f);
      };
      Expect_Derivatives_Agree("DLNP_DX", Derivative_Mismatches(f, {x}, {-dln * p}));
      SHAPE_ETA(N, Ph) = 0.35f;
    }
  }
}

TEST_F(Shapes, PseudoVoigtHelpersAreTheDerivativesTheySayTheyAre) {
  for (double x : {0.0, 0.3, 2.0}) {
    for (double eta : {0.0, 0.4, 1.0}) {
      auto by_x = [&](const std::vector<double>& v) { return PV_VALUE(static_cast<float>(eta), static_cast<float>(v[0])); };
      Expect_Derivatives_Agree("PV_DVALUE_DX",
                               Derivative_Mismatches(by_x, {x}, {-PV_DVALUE_DX(static_cast<float>(eta), static_cast<float>(x))}));
      auto by_eta = [&](const std::vector<double>& v) { return PV_VALUE(static_cast<float>(v[0]), static_cast<float>(x)); };
      Expect_Derivatives_Agree("PV_DVALUE_DETA", Derivative_Mismatches(by_eta, {eta}, {PV_DVALUE_DETA(static_cast<float>(x))}));
      auto peak = [&](const std::vector<double>& v) { return PV_PEAK_VALUE(static_cast<float>(v[0]), static_cast<float>(x)); };
      Expect_Derivatives_Agree("PV_PEAK_DVALUE_DETA",
                               Derivative_Mismatches(peak, {eta}, {PV_PEAK_DVALUE_DETA(static_cast<float>(x))}));
    }
  }
  float fa = 0, fb = 0;
  GAUSS_DERIV_TERMS(0.7f, fa, fb);
  EXPECT_FLOAT_EQ(fa, 2 * 0.7f * std::exp(-0.49f));
  EXPECT_FLOAT_EQ(fb, fa * (4 * 0.49f - 3));
}

// The pseudo-Voigt of one peak taken at many points gives PV_VALUE's bits
// at every point: near the centre, across the Gaussian's underflow (where it
// gives the Lorentzian term alone) and beyond it, for eta from 0 to above 1.
TEST_F(Shapes, PseudoVoigtOfOnePeakGivesTheValuesOfPvValue) {
  size_t compared = 0;
  for (float eta : {0.0f, 1.0e-7f, 0.3f, 0.999f, 1.0f, 1.2f}) {
    const Pseudo_Voigt_Of pv(eta);
    for (float x = 0.0f; x < 200.0f; x = x < 1.0f ? x + 0.0625f : x * 1.01f + 1.0e-3f) {
      ASSERT_EQ(std::bit_cast<uint32_t>(pv(x)), std::bit_cast<uint32_t>(PV_VALUE(eta, x))) << "eta " << eta << ", x " << x;
      ++compared;
    }
    // 4 ln2 x from 80 to 110: the tail shortcut's edge and expf's underflow.
    for (float x = 28.8539f; x < 39.6741f; x = std::nextafter(x, 40.0f) + 1.0e-4f) {
      ASSERT_EQ(std::bit_cast<uint32_t>(pv(x)), std::bit_cast<uint32_t>(PV_VALUE(eta, x))) << "eta " << eta << ", x " << x;
      ++compared;
    }
  }
  EXPECT_GT(compared, 1000u);
}

TEST_F(Shapes, TriplePseudoVoigtDerivativesAgreeWithFiniteDifferences) {
  PROFILE_STATE_Type& s = PROFILE_STATE;
  SHAPE_ETA(N, Ph) = 0.3f;
  s.TRIPLE_W1 = 0.2f;
  s.TRIPLE_W2 = 0.15f;
  s.TRIPLE_OFFSET = 0.12f;
  s.FWHM = 0.3f;
  for (float delta : {-0.25f, -0.05f, 0.0f, 0.17f}) {
    SCOPED_TRACE(delta);
    s.DELTA = delta;
    // W = H * P of kind 4 as a function of (eta, w1, w2, offset).
    auto w = [&]() {
      const float u = s.DELTA / s.FWHM;
      return static_cast<double>(PROFILE_VALUE(N, 4, u * u, 40.0f) * s.FWHM);
    };
    std::vector<double> ana(4);
    for (int sel = 1; sel <= 4; ++sel) {
      float out = 0;
      TRIPLE_PV_DERIVS(N, sel, out);
      ana[static_cast<size_t>(sel - 1)] = out;
    }
    Expect_Derivatives_Agree("TRIPLE_PV_DERIVS",
                             Store_Derivative_Mismatches(w, {&SHAPE_ETA(N, Ph), &s.TRIPLE_W1, &s.TRIPLE_W2, &s.TRIPLE_OFFSET},
                                                         ana));
    float untouched = 42.0f;
    TRIPLE_PV_DERIVS(N, 5, untouched);
    EXPECT_EQ(untouched, 42.0f);
  }
  // Without side components kind 4 is kind 5.
  s.TRIPLE_W1 = s.TRIPLE_W2 = 0.0f;
  s.DELTA = 0.11f;
  const float x = (0.11f / 0.3f) * (0.11f / 0.3f);
  const float p4 = PROFILE_VALUE(N, 4, x, 40.0f), d4 = s.DLNP_DX;
  EXPECT_FLOAT_EQ(p4, PROFILE_VALUE(N, 5, x, 40.0f));
  EXPECT_FLOAT_EQ(d4, s.DLNP_DX);
}

TEST_F(Shapes, PseudoVoigtAsymmetryDerivativesAgreeWithFiniteDifferences) {
  PROFILE_STATE_Type& s = PROFILE_STATE;
  SHAPE_ETA(N, Ph) = 0.4f;
  s.ASYM_ON = true;
  s.SL_CUR = 0.02f;
  s.DL_CUR = 0.015f;
  s.FWHM = 0.2f;
  const float pos = 20.0f;
  for (float delta : {-0.3f, -0.1f, 0.05f, 0.2f}) {
    SCOPED_TRACE(delta);
    s.POS_POINT = pos + delta;
    s.POS_PEAK = pos;
    s.DELTA = delta;
    PROFILE_VALUE(N, 7, 0.0f, pos);
    EXPECT_EQ(s.DLNP_DX, 0.0f);
    // Position, width and mixing; the S_L and D_L derivatives of the
    // asymmetry helper are quadrature sums that do not follow the moving
    // limits of the weight, and are not checked here.
    const std::vector<double> ana = {s.DP_DPOS, s.DP_DFWHM, s.DP_DETA};
    auto value = [&]() {
      PROFILE_STATE_Type keep = s;
      const double v = PROFILE_VALUE(N, 12, 0.0f, keep.POS_PEAK);
      s = keep;
      return v;
    };
    Expect_Derivatives_Agree("kind 7", Store_Derivative_Mismatches(value, {&s.POS_PEAK, &s.FWHM, &SHAPE_ETA(N, Ph)},
                                                                   ana, {.rel_step = 1e-4, .abs_step = 1e-4, .rtol = 1e-2}));
  }
}

TEST_F(Shapes, TimeOfFlightKindsLeaveTheLogarithmicDerivativeAtZero) {
  PROFILE_STATE_Type& s = PROFILE_STATE;
  s.TOF_ALPHA = 0.5f;
  s.TOF_BETA = 0.05f;
  s.TOF_FWHM = 20.0f;
  s.TOF_ETA = 0.2f;
  s.TOF_KAPPA = 0.3f;
  s.TOF_DSPACING = 1.5f;
  s.DELTA = 5.0f;
  PATTERN_SETTINGS.PATTERN_PARAMS(9, N) = 1.8f;
  for (int32_t kind : {9, 10, 13, 14}) {
    s.DLNP_DX = 7.0f;
    EXPECT_GT(PROFILE_VALUE(N, kind, 0.1f, 1000.0f), 0.0f) << kind;
    EXPECT_EQ(s.DLNP_DX, 0.0f) << kind;
  }
}

// The gamma-ratio tables against the gamma function of the C library, and
// the printed rows.
TEST_F(Shapes, GammaRatioTablesFollowTheGammaFunction) {
  EXPECT_NEAR(PEARSON7_GAMMA_RATIO[0], 0.156535, 1e-6);
  EXPECT_NEAR(PEARSON7_GAMMA_RATIO[20], 0.564190, 1e-6);
  EXPECT_NEAR(PEARSON7_GAMMA_RATIO[51], 0.949484, 1e-6);
  EXPECT_NEAR(PEARSON7_GAMMA_RATIO_DERIV[0], 1.3906, 1e-4);
  EXPECT_NEAR(PEARSON7_GAMMA_RATIO_DERIV[51], 0.5113, 1e-4);
  for (int i = 0; i < Pearson7_Table_Size; ++i) {
    const double mu = 0.60 + 0.02 * i;
    auto r = [](double m) { return std::exp(std::lgamma(m) - std::lgamma(m - 0.5)); };
    EXPECT_NEAR(PEARSON7_GAMMA_RATIO[static_cast<size_t>(i)], r(mu), 2e-7 * r(mu)) << mu;
    const double d = (r(mu + 1e-5) - r(mu - 1e-5)) / 2e-5;
    EXPECT_NEAR(PEARSON7_GAMMA_RATIO_DERIV[static_cast<size_t>(i)], d, 1e-5 * std::fabs(d) + 1e-7) << mu;
  }
}

TEST_F(Shapes, PearsonConstantsMatchTheGammaFunctionAndTheirDerivative) {
  for (float m : {0.6f, 0.63f, 0.999f, 1.0f, 1.63f, 2.5f, 4.01f, 9.7f}) {
    SCOPED_TRACE(m);
    SHAPE_ETA(N, Ph) = m;
    PEARSON7_NORM(N);
    const PEARSON7_CONSTS_Type c = PEARSON7_CONSTS(N, Ph);
    const double f = std::pow(2.0, 1.0 / m);
    auto norm = [&](double mm) {
      const double ff = std::pow(2.0, 1.0 / mm);
      return 2 * std::sqrt(ff - 1) * std::exp(std::lgamma(mm) - std::lgamma(mm - 0.5)) / std::sqrt(std::numbers::pi);
    };
    // Linear interpolation in steps of 0.02 in the table: some 7e-4 of the
    // value where the ratio bends most, near 0.6.
    EXPECT_NEAR(c.P7_NORM, norm(m), 1e-3 * norm(m));
    EXPECT_NEAR(c.P7_ROOT, std::sqrt(f - 1), 1e-6);
    EXPECT_NEAR(c.P7_KX4, 4 * (f - 1), 1e-5);
    EXPECT_NEAR(c.P7_KXM, 4 * m * (f - 1), 1e-5 * m);
    EXPECT_NEAR(c.P7_DXM, 4 * std::log(2.0) * f / m, 1e-5);
    // P7_DLNC is d(ln P7_NORM)/dm, its derivative table interpolated
    // likewise (0.007 off between the first table points).
    const double dln = (std::log(norm(m + 1e-5)) - std::log(norm(m - 1e-5))) / 2e-5;
    EXPECT_NEAR(c.P7_DLNC, dln, 2e-3 * std::fabs(dln) + 1e-2);
  }
  // m = 1 is the Lorentzian.
  SHAPE_ETA(N, Ph) = 1.0f;
  PEARSON7_NORM(N);
  EXPECT_NEAR(PEARSON7_CONSTS(N, Ph).P7_NORM, 2 / std::numbers::pi, 1e-6);
  PROFILE_STATE.DELTA = 0.13f;
  const float x = 0.13f * 0.13f / 0.09f;
  const float p6 = PROFILE_VALUE(N, 6, x, 40.0f), d6 = PROFILE_STATE.DLNP_DX;
  EXPECT_NEAR(p6, PROFILE_VALUE(N, 1, x, 40.0f), 1e-5);
  EXPECT_NEAR(d6, PROFILE_STATE.DLNP_DX, 1e-5);
}

TEST_F(Shapes, RefusalsStopTheRunWithTheirMessages) {
  rt::ConsoleCapture console;
  SHAPE_ETA(N, Ph) = 0.59f;
  EXPECT_EQ(Stop_Status([] { PEARSON7_NORM(N); }), 1);
  EXPECT_EQ(Stop_Status([] { PROFILE_VALUE(N, 15, 0.0f, 1.0f); }), 1);
  EXPECT_EQ(Stop_Status([] { PROFILE_VALUE(N, -1, 0.0f, 1.0f); }), 1);
  std::ifstream golden(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/shape_stops.txt");
  std::stringstream expected;
  expected << golden.rdbuf();
  EXPECT_EQ(console.out(), expected.str());
}

// ---------------------------------------------------------------------------
// The numerical shape of kind 8 and its file.

// Each test in a folder of its own: ctest runs the tests at once.
class Numerical_Profile : public Shapes {
 protected:
  void SetUp() override {
    Shapes::SetUp();
    previous_ = std::filesystem::current_path();
    folder_ = std::filesystem::temp_directory_path() /
              ("profiles_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
  }
  static void Write(const std::string& text) { std::ofstream("global.shp") << text; }
  static void Read() {
    rt::Open how;
    how.file = "global.shp";
    how.status = rt::Status::Old;
    rt::open(24, how);
    READ_NUM_PROFILE(24);
    rt::close(24);
  }
  void TearDown() override {
    Shapes::TearDown();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path previous_, folder_;
};

TEST_F(Numerical_Profile, InterpolatesBetweenPositionsAndAbscissae) {
  // Two positions: a triangle of height 1 at 10 degrees, of height 2 at 30.
  Write("title line\n 5 2 10.0 30.0\n -2.0 0.0 9 0.0 9\n -1.0 0.5 9 1.0 9\n 0.0 1.0 9 2.0 9\n 1.0 0.5 9 1.0 9\n 2.0 0.0 9 0.0 9\n");
  Read();
  ASSERT_EQ(NUM_PROFILE.NPTS, 5);
  ASSERT_EQ(NUM_PROFILE.NPOS, 2);
  PROFILE_STATE.FWHM = 0.5f;
  // Halfway between the positions, a quarter of the way from the centre.
  PROFILE_STATE.DELTA = -0.125f;  // u = -0.25
  // Columns averaged: 0.75 at u = -1, 1.5 at u = 0; y = 0.75 + 0.75 * 0.75.
  EXPECT_NEAR(PROFILE_VALUE(N, 8, 0.0f, 20.0f), 1.3125 / 0.5, 1e-5);
  // DLNP_DX = -slope/(2 u y) with the slope in u.
  EXPECT_NEAR(PROFILE_STATE.DLNP_DX, -0.75 / (2 * -0.25 * 1.3125), 1e-5);
  // At and beyond the last abscissa, and below the first: 0.
  for (float delta : {1.0f, 3.0f, -1.5f}) {
    PROFILE_STATE.DELTA = delta;
    EXPECT_EQ(PROFILE_VALUE(N, 8, 0.0f, 20.0f), 0.0f) << delta;
    EXPECT_EQ(PROFILE_STATE.DLNP_DX, 0.0f);
  }
  // Beyond the last position the shape of the last one is used.
  PROFILE_STATE.DELTA = 0.0f;
  EXPECT_NEAR(PROFILE_VALUE(N, 8, 0.0f, 45.0f), 2.0 / 0.5, 1e-5);
  EXPECT_NEAR(PROFILE_VALUE(N, 8, 0.0f, 5.0f), 1.0 / 0.5 - (5.0 / 20.0) * 2.0, 1e-5);
}

TEST_F(Numerical_Profile, OnePositionIgnoresThePeakPosition) {
  Write("t\n3 1 50.0\n-1 0 0\n0 1 0\n1 0 0\n");
  Read();
  PROFILE_STATE.FWHM = 1.0f;
  PROFILE_STATE.DELTA = 0.5f;
  EXPECT_NEAR(PROFILE_VALUE(N, 8, 0.0f, 5.0f), 0.5, 1e-6);
  EXPECT_NEAR(PROFILE_VALUE(N, 8, 0.0f, 95.0f), 0.5, 1e-6);
}

TEST_F(Numerical_Profile, RefusesFilesThatDoNotFitTheTables) {
  struct Case {
    std::string text;
    std::string message;
  };
  std::string many_points = "t\n151 1 1.0\n";
  for (int i = 0; i < 151; ++i) many_points += std::to_string(i) + " 1 0\n";
  std::string many_positions = "t\n2 26";
  for (int k = 0; k < 26; ++k) many_positions += " " + std::to_string(k);
  many_positions += "\n";
  const Case cases[] = {
      {many_points, " => Too many points in numerical profile!\n"},
      {many_positions, " => Too many peak positions in numerical profile (at most 25)!\n"},
      {"t\n4 1 1.0\n0 1 0\n1 0 0\n", " => Numerical profile file ends before its last point!\n"},
      {"t\n0 1 1.0\n", " => A numerical profile needs at least two points and one peak position!\n"},
      {"t\n3 1 1.0\n0 1 0\nx y z\n",
       " => Error reading the file global.shp, line 4: a point of the numerical profile: value 1 (\"x\") is not a number\n"},
      // before, a line with a number more (a decimal comma) was read without a word
      {"t\n3 1 1.0\n0 1 0\n1 0,5 0\n",
       " => Error reading the file global.shp, line 4: a point of the numerical profile: value 2 (\"0,5\") holds a decimal comma\n"},
      {"t\n3 1 1.0 2.0\n0 1 0\n", " => Error reading the file global.shp, line 2: the peak positions of the numerical profile: "
                                      "more numbers than the 3 of its layout (a decimal comma?)\n"},
      {"", " => Numerical profile file ends before its last point!\n"},
  };
  for (const Case& c : cases) {
    rt::ConsoleCapture console;
    Write(c.text);
    EXPECT_EQ(Stop_Status([] { Read(); }), 1);
    EXPECT_EQ(console.out(), c.message);
    rt::close_all_units();
    // A refused file leaves no table behind.
    EXPECT_EQ(NUM_PROFILE.NPTS, 0);
  }
}

TEST_F(Numerical_Profile, TheTablesAtTheirCapacityAreReadWhole) {
  std::string text = "t\n150 25";
  for (int k = 1; k <= 25; ++k) text += " " + std::to_string(k * 4);
  text += "\n";
  for (int i = 1; i <= 150; ++i) {
    text += std::to_string(-3.0 + 6.0 * (i - 1) / 149.0);
    for (int k = 1; k <= 25; ++k) text += " " + std::to_string(k) + " 0";
    text += "\n";
  }
  Write(text);
  Read();
  EXPECT_EQ(NUM_PROFILE.NPTS, 150);
  EXPECT_EQ(NUM_PROFILE.NPOS, 25);
  EXPECT_FLOAT_EQ(NUM_PROFILE.V(150, 25), 25.0f);
  PROFILE_STATE.FWHM = 1.0f;
  PROFILE_STATE.DELTA = 0.0f;
  EXPECT_NEAR(PROFILE_VALUE(N, 8, 0.0f, 100.0f), 25.0, 1e-4);
  EXPECT_NEAR(PROFILE_VALUE(N, 8, 0.0f, 6.0f), 1.5, 1e-4);
}

TEST_F(Numerical_Profile, TheJobFileIsReadOnceAndNamedInTheListing) {
  JOB_NAMES.CODFIL = rt::fit("job", static_cast<int>(JOB_NAMES.CODFIL.size()));
  rt::Open listing;
  listing.file = "job.out";
  listing.status = rt::Status::Replace;
  rt::open(Listing_Unit, listing);
  Write("t\n3 1 50.0\n-1 0 0\n0 1 0\n1 0 0\n");
  LOAD_NUM_PROFILE();
  EXPECT_EQ(NUM_PROFILE.NPTS, 3);
  EXPECT_FALSE(rt::is_open(24));
  rt::close(Listing_Unit);
  std::ifstream in("job.out");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, " => Numerical profile provided by user in file GLOBAL.SHP");
  std::remove("job.out");
  // Without a file the run stops with the job-file message.
  std::remove("global.shp");
  rt::ConsoleCapture console;
  EXPECT_EQ(Stop_Status([] { LOAD_NUM_PROFILE(); }), 1);
  EXPECT_NE(console.out().find("Error opening file"), std::string::npos) << console.out();
}

// A thread's shape scratch is its own while it runs; the copy of a thread
// that ended goes to the next new thread, cleared.
TEST(PeakShapeScratch, ThreadsHaveTheirOwnCopyAndAnEndedThreadsCopyIsReusedCleared) {
  PEAK_SHAPE_SCRATCH_Type* const mine = &Peak_Shape_Scratch();
  PEAK_SHAPE_SCRATCH_Type* first = nullptr;
  std::thread([&] {
    first = &Peak_Shape_Scratch();
    first->SHAPE_ETA(N, Ph) = 0.7f;
    first->PEARSON7_CONSTS(N, Ph).P7_NORM = 3.0f;
    EXPECT_EQ(&Peak_Shape_Scratch(), first);
  }).join();
  // The next new thread takes it, unless a runtime thread ending meanwhile
  // handed back a copy of its own, which then goes first.
  bool reused = false;
  for (int k = 0; k < 64 && !reused; ++k) {
    float eta = -1.0f, norm = -1.0f;
    std::thread([&] {
      reused = &Peak_Shape_Scratch() == first;
      eta = SHAPE_ETA(N, Ph);
      norm = PEARSON7_CONSTS(N, Ph).P7_NORM;
    }).join();
    EXPECT_EQ(eta, 0.0f);
    EXPECT_EQ(norm, 0.0f);
  }
  EXPECT_TRUE(reused);

  // Two threads alive at once never share a copy, nor with this thread.
  std::promise<void> taken;
  std::promise<void> release;
  PEAK_SHAPE_SCRATCH_Type* held = nullptr;
  std::thread holder([&] {
    held = &Peak_Shape_Scratch();
    held->SHAPE_ETA(N, Ph) = 0.25f;
    taken.set_value();
    release.get_future().wait();
    EXPECT_EQ(held->SHAPE_ETA(N, Ph), 0.25f);
  });
  taken.get_future().wait();
  PEAK_SHAPE_SCRATCH_Type* other = nullptr;
  std::thread([&] { other = &Peak_Shape_Scratch(); }).join();
  release.set_value();
  holder.join();
  EXPECT_NE(other, held);
  EXPECT_NE(mine, held);
  EXPECT_NE(mine, other);
  EXPECT_NE(mine, first);
  EXPECT_EQ(&Peak_Shape_Scratch(), mine);
}

}  // namespace
}  // namespace brovenix::testing
