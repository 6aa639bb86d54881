// The least-squares cycles of ITER on small constant-wavelength problems:
// the shifts of one cycle equal the Gauss-Newton step computed here from a
// finite-difference Jacobian of the same profile (LAPACK for the solution),
// and the cycles run to convergence on a pattern the engine computes from
// known parameters with seeded Poisson noise, which catches a wrong
// derivative of any refined quantity.
#include "engine/refinement/refined_value_ranges.h"
#include "engine/refinement/tests/cycle_test_fixture.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

extern "C" void dposv_(const char* uplo, const int* n, const int* nrhs, double* a, const int* lda, double* b,
                       const int* ldb, int* info, std::size_t);

namespace brovenix::testing {
namespace {

TEST_F(Cycle_Test, OneCycleSolvesTheGaussNewtonStep) {
  Build();
  // Reference: Jacobian of the calculated profile by central differences.
  float* params[2] = {&PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, 1, Pat), &PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, ps::W, Pat)};
  std::vector<double> jac(2 * static_cast<size_t>(Points)), resid(Points);
  Compute();
  for (int32_t i = 1; i <= Points; ++i)
    resid[static_cast<size_t>(i - 1)] = POINT_ARRAYS.Y(i, Pat) - POINT_ARRAYS.YC(i, Pat) - POINT_ARRAYS.BK(i, Pat);
  for (int j = 0; j < 2; ++j) {
    const float x = *params[j], h = 1.0e-3f * x;
    std::vector<double> plus(Points);
    *params[j] = x + h;
    Compute();
    for (int32_t i = 1; i <= Points; ++i) plus[static_cast<size_t>(i - 1)] = POINT_ARRAYS.YC(i, Pat);
    *params[j] = x - h;
    Compute();
    for (int32_t i = 1; i <= Points; ++i)
      jac[static_cast<size_t>(i - 1) + static_cast<size_t>(j) * Points] =
          (plus[static_cast<size_t>(i - 1)] - POINT_ARRAYS.YC(i, Pat)) / (2.0 * h);
    *params[j] = x;
  }
  double a[4] = {}, b[2] = {};
  for (int32_t i = 0; i < Points; ++i) {
    const double w = 1.0 / POINT_ARRAYS.VAR(i + 1, Pat);
    for (int j = 0; j < 2; ++j) {
      b[j] += w * jac[static_cast<size_t>(i) + static_cast<size_t>(j) * Points] * resid[static_cast<size_t>(i)];
      for (int k = 0; k < 2; ++k)
        a[j + 2 * k] += w * jac[static_cast<size_t>(i) + static_cast<size_t>(j) * Points] *
                        jac[static_cast<size_t>(i) + static_cast<size_t>(k) * Points];
    }
  }
  const int n = 2, one = 1;
  int info = 0;
  dposv_("U", &n, &one, a, &n, b, &n, &info, 1);
  ASSERT_EQ(info, 0);
  ASSERT_GT(b[0], 0.0);  // both shifts positive: the first cycle keeps them whole
  ASSERT_GT(b[1], 0.0);

  Compute();  // the windows the cycle orders need the reflections' widths
  int32_t stopped = 0;
  PATTERN_SETTINGS.R_pr = 1.0f;
  const float scale = PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, 1, Pat), w = PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, ps::W, Pat);
  ITER(stopped, 2);
  EXPECT_EQ(stopped, 0);
  // The end of the cycle moved both parameters by the solved shifts.
  auto& r = REFINED_PARAMETER_ARRAYS;
  EXPECT_NEAR(r.DVX(1), b[0], 3.0e-4 * std::fabs(b[0]));
  EXPECT_NEAR(r.DVX(2), b[1], 3.0e-4 * std::fabs(b[1]));
  EXPECT_FLOAT_EQ(PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, 1, Pat), scale + r.DVX(1));
  EXPECT_FLOAT_EQ(PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, ps::W, Pat), w + r.DVX(2));
  EXPECT_GT(REFINEMENT_CYCLE_STATE.Current_Chi2, 0.0f);
  EXPECT_GT(REFINEMENT_CYCLE_STATE.CONDITION_NUMBER, 1.0f);
}

// The same on six parameters of every kind (intensity, widths, the cell
// through three tied metric coefficients, the mixing and the zero shift),
// on windows that cover the whole pattern so that the model is smooth: the
// solution of cycle 1, with its negative shifts halved by the damping, is
// the Gauss-Newton step of the central-difference Jacobian.
TEST_F(Cycle_Test, OneCycleSolvesTheGaussNewtonStepOfSixParameters) {
  Build_Long();
  auto& pp = PHASE_PATTERN_PARAMETERS;
  auto& s = PATTERN_SETTINGS;
  s.Wdt(Pat) = 1000.0f;
  Compute_Ordered();  // the truth, every point reached by every reflection
  const int32_t npts = s.NPTS(Pat);
  for (int32_t i = 1; i <= npts; ++i) {
    POINT_ARRAYS.Y(i, Pat) = POINT_ARRAYS.YC(i, Pat) + Background;
    POINT_ARRAYS.VAR(i, Pat) = POINT_ARRAYS.Y(i, Pat);
  }
  const float a0 = 5.432f;
  problem.value(Ph, 1, Pat, 2.5f).value(Ph, ps::U, Pat, 0.022f).value(Ph, ps::W, Pat, 0.011f);
  problem.value(Ph, ps::Shape1, Pat, 0.43f);
  for (int32_t j = 0; j < 3; ++j) pp.PHASE_PAR(Ph, ps::Cell_A + j, Pat) = 1.0f / (a0 * a0);
  s.PATTERN_PARAMS(1, Pat) = 0.005f;
  Refine_Long();
  Compute_Ordered();
  const auto slot = [&](int32_t k) { return testing_support::Tied_Slot{&pp.PHASE_PAR(Ph, k, Pat), 1.0f}; };
  const std::vector<Parameter> params = {{{slot(1)}},
                                         {{slot(ps::U)}},
                                         {{slot(ps::W)}},
                                         // a step that moves the peaks by a small share of their widths
                                         {{slot(ps::Cell_A), slot(ps::Cell_A + 1), slot(ps::Cell_A + 2)}, 1.0e-6f, 1.0e-4f},
                                         {{slot(ps::Shape1)}},
                                         {{{&s.PATTERN_PARAMS(1, Pat), 1.0f}}, 1.0e-3f, 1.0e-3f}};
  const auto yc = [&] {
    Compute_Ordered();
    std::vector<double> v(static_cast<size_t>(npts));
    for (int32_t i = 1; i <= npts; ++i) v[static_cast<size_t>(i - 1)] = POINT_ARRAYS.YC(i, Pat);
    return v;
  };
  const std::vector<double> y0 = yc();
  constexpr int n = 6;
  const auto jac = testing_support::Finite_Difference_Jacobian(params, yc);
  std::vector<double> a(n * n, 0.0), b(n, 0.0);
  for (int32_t i = 0; i < npts; ++i) {
    const double w = 1.0 / POINT_ARRAYS.VAR(i + 1, Pat);
    const double r = POINT_ARRAYS.Y(i + 1, Pat) - Background - y0[static_cast<size_t>(i)];
    for (int j = 0; j < n; ++j) {
      b[static_cast<size_t>(j)] += w * jac[static_cast<size_t>(j)][static_cast<size_t>(i)] * r;
      for (int k = 0; k < n; ++k)
        a[static_cast<size_t>(j + n * k)] +=
            w * jac[static_cast<size_t>(j)][static_cast<size_t>(i)] * jac[static_cast<size_t>(k)][static_cast<size_t>(i)];
    }
  }
  const int one = 1;
  int info = 0;
  dposv_("U", &n, &one, a.data(), &n, b.data(), &n, &info, 1);
  ASSERT_EQ(info, 0);

  s.NCY = 1;
  int32_t stopped = 0;
  ITER(stopped, n);
  ASSERT_EQ(stopped, 0);
  for (int j = 0; j < n; ++j) {
    const double step = b[static_cast<size_t>(j)];
    const double expected = step < 0.0 ? 0.5 * step : step;  // cycle 1 halves a negative shift
    // The sums in single precision and the difference quotients agree to
    // a few parts in 1e4; the solution carries that through the
    // correlations of the widths, the mixing, the cell and the zero.
    EXPECT_NEAR(REFINED_PARAMETER_ARRAYS.VX(j + 1), expected, 5.0e-3 * std::fabs(expected)) << "parameter " << j + 1;
  }
}

TEST_F(Cycle_Test, CyclesConvergeOnASeededSyntheticPattern) {
  Build_Long();
  // Observed counts: Poisson deviates of the true profile plus background,
  // weighted by the true variance.
  Add_Poisson_Noise(20261);
  // Starting values away from the truth.
  auto& pp = PHASE_PATTERN_PARAMETERS;
  const float a0 = 5.437f;
  problem.value(Ph, 1, Pat, 2.1f).value(Ph, ps::U, Pat, 0.03f).value(Ph, ps::W, Pat, 0.009f);
  problem.value(Ph, ps::Shape1, Pat, 0.55f);
  for (int32_t j = 0; j < 3; ++j) pp.PHASE_PAR(Ph, ps::Cell_A + j, Pat) = 1.0f / (a0 * a0);
  for (int32_t j = 1; j <= 3; ++j) pp.CELL_PAR(Ph, j, Pat) = a0;
  PATTERN_SETTINGS.PATTERN_PARAMS(1, Pat) = 0.0f;
  Refine_Long();
  Compute_Ordered();
  PATTERN_SETTINGS.Ias = 1;  // the windows follow the refined widths
  PATTERN_SETTINGS.NCY = 40;
  PATTERN_SETTINGS.Eps = 0.1f;

  int32_t stopped = 0;
  ITER(stopped, 6);
  ASSERT_EQ(stopped, 0);
  const auto log = File_Lines("job" + std::to_string(Log_Unit));
  EXPECT_TRUE(Contains(log, "Convergence reached at this CYCLE")) << "the cycles did not converge";

  // Every refined value within three standard deviations of the truth; the
  // cell parameter records the refined length a.
  const auto& r = REFINED_PARAMETER_ARRAYS;
  const float truth[] = {True_Scale, True_U, True_W, 5.43f, True_Eta, True_Zero};
  for (int32_t n = 1; n <= 6; ++n) {
    EXPECT_GT(r.SVALX(n), 0.0f) << "parameter " << n;
    EXPECT_LE(std::fabs(r.VALX(n) - truth[n - 1]), 3.0f * r.SVALX(n))
        << "parameter " << n << ": " << r.VALX(n) << " +- " << r.SVALX(n) << ", true " << truth[n - 1];
  }
  EXPECT_NEAR(pp.CELL_PAR(Ph, 1, Pat), 5.43f, 3.0f * r.SVALX(4));
  // Right weights and a right model: the reduced chi-square is near 1.
  EXPECT_NEAR(REFINEMENT_CYCLE_STATE.Current_Chi2, 1.0f, 0.15f);
  // The cubic angles come back exactly 90 degrees.
  for (int32_t j = 4; j <= 6; ++j) EXPECT_EQ(pp.CELL_PAR(Ph, j, Pat), 90.0f);
  EXPECT_EQ(PHASE_SETTINGS.PHASE_CELL(Ph).Angles(1), 90.0f);
  // The agreement factor of a converged fit is small, and the final report
  // reached the summary.
  EXPECT_LT(pp.R_BRAGG(Ph, Pat), 5.0f);
  const auto sum = File_Lines("job" + std::to_string(Summary_Unit));
  EXPECT_TRUE(Contains(sum, " ==> RESULTS OF REFINEMENT:"));
  EXPECT_TRUE(Contains(sum, " => Cell parameters      :"));
}

}  // namespace

// A profile path end to end (reflection entries, point factors, normal
// equations): the right-hand side and the normal matrix the engine
// accumulates equal those of a central-difference Jacobian of the calculated
// profile, for every width, shape, position and asymmetry parameter.
// mode < 0: the pattern's own calculation mode.
void Cycle_Test::Check_Normal_Equations(int32_t npr, int32_t mode) {
  Build_Long();
  auto& pp = PHASE_PATTERN_PARAMETERS;
  pp.Npr(Ph, Pat) = npr;
  PATTERN_SETTINGS.CALC_MODE(Pat) = mode < 0 ? Calc_Mode_Of_Pattern(Pat) : mode;
  problem.value(Ph, ps::U, Pat, 0.03f).value(Ph, ps::V, Pat, -0.01f).value(Ph, ps::W, Pat, 0.012f);
  problem.value(Ph, ps::X, Pat, 0.02f).value(Ph, ps::Y, Pat, 0.04f).value(Ph, ps::Asy1, Pat, 0.02f);
  problem.value(Ph, ps::GauSiz, Pat, 0.001f).value(Ph, ps::Shape1, Pat, 0.4f);
  if (npr == 5) problem.value(Ph, ps::X, Pat, 0.002f);  // eta = 0.4 + 0.002 2theta
  Cycle_Test::Compute_Ordered();
  Cycle_Test::Add_Poisson_Noise(4711);
  // A model away from the data, so that the residuals carry every parameter.
  problem.value(Ph, ps::U, Pat, 0.024f).value(Ph, ps::Y, Pat, 0.05f).value(Ph, 1, Pat, 2.4f);
  PATTERN_SETTINGS.PATTERN_PARAMS(1, Pat) = 0.0f;
  const int32_t slots[] = {1, ps::U, ps::V, ps::W, ps::X, ps::Y, ps::Asy1, ps::GauSiz, ps::Shape1};
  std::vector<Parameter> params;
  for (int32_t j = 0; j < 9; ++j) {
    problem.refine(Ph, slots[j], Pat, j + 1);
    params.push_back({{{&pp.PHASE_PAR(Ph, slots[j], Pat), 1.0f}}});
  }
  problem.refine_pattern(1, Pat, 10);  // the zero shift
  params.push_back({{{&PATTERN_SETTINGS.PATTERN_PARAMS(1, Pat), 1.0f}}, 2.0e-3f});
  Expect_Finite_Difference_Normal_Equations(params);
}

namespace {


TEST_F(Cycle_Test, TchNormalEquationsAgreeWithFiniteDifferences) { Check_Normal_Equations(7, -1); }
TEST_F(Cycle_Test, TchInTheGeneralModeNormalEquationsAgreeWithFiniteDifferences) { Check_Normal_Equations(7, 0); }
TEST_F(Cycle_Test, PseudoVoigtNormalEquationsAgreeWithFiniteDifferences) { Check_Normal_Equations(5, -1); }
TEST_F(Cycle_Test, PseudoVoigtInTheGeneralModeNormalEquationsAgreeWithFiniteDifferences) {
  Check_Normal_Equations(5, 0);
}

// The TCH pseudo-Voigt refining the Gaussian U and the Lorentzian Y
// together (with scale, W and the zero shift) reaches the truth and a
// reduced chi-square near 1.
TEST_F(Cycle_Test, TchCyclesRefiningUAndYTogetherConverge) {
  Build_Long();
  auto& pp = PHASE_PATTERN_PARAMETERS;
  pp.Npr(Ph, Pat) = 7;
  PATTERN_SETTINGS.CALC_MODE(Pat) = Calc_Mode_Of_Pattern(Pat);
  constexpr float True_Y = 0.04f;
  problem.value(Ph, ps::U, Pat, True_U).value(Ph, ps::W, Pat, True_W).value(Ph, ps::Y, Pat, True_Y);
  problem.value(Ph, ps::Shape1, Pat, 0.0f);
  Compute_Ordered();
  Add_Poisson_Noise(777);
  problem.value(Ph, 1, Pat, 2.3f).value(Ph, ps::U, Pat, 0.03f).value(Ph, ps::W, Pat, 0.009f);
  problem.value(Ph, ps::Y, Pat, 0.055f);
  PATTERN_SETTINGS.PATTERN_PARAMS(1, Pat) = 0.0f;
  const int32_t slots[] = {1, ps::U, ps::W, ps::Y};
  for (int32_t j = 0; j < 4; ++j) {
    problem.refine(Ph, slots[j], Pat, j + 1);
    pp.PHASE_PAR_MULT(Ph, slots[j], Pat) = pp.PHASE_CODE(Ph, slots[j], Pat) = 1.0f;
  }
  problem.refine_pattern(1, Pat, 5);
  PATTERN_SETTINGS.PATTERN_CODES(1, Pat) = 1.0f;
  for (int32_t n = 1; n <= 5; ++n) REFINED_PARAMETER_ARRAYS.NAMPAR(n) = rt::fit("P" + std::to_string(n), 50);
  Compute_Ordered();
  PATTERN_SETTINGS.Ias = 1;
  PATTERN_SETTINGS.NCY = 40;
  PATTERN_SETTINGS.Eps = 0.1f;
  Expect_Convergence_To({True_Scale, True_U, True_W, True_Y, True_Zero});
  EXPECT_NEAR(REFINEMENT_CYCLE_STATE.Current_Chi2, 1.0f, 0.15f);
}

// A polynomial background (Nba 0) is refined with the profile: the cycle
// recomputes it from its coefficients, every point (those no reflection
// reaches too) carries the derivatives of its terms, and the coefficients
// come back to the flat background of the data.
TEST_F(Cycle_Test, PolynomialBackgroundCoefficientsAreRefined) {
  Build_Long();
  Add_Poisson_Noise(2718);
  auto& s = PATTERN_SETTINGS;
  s.Nba(Pat) = 0;
  s.Bkpos(Pat) = 55.0f;
  float ymax = 0.0f;
  for (int32_t i = 1; i <= s.NPTS(Pat); ++i) ymax = std::max(ymax, POINT_ARRAYS.Y(i, Pat));
  s.Ymax(Pat) = ymax;
  s.PATTERN_PARAMS(14, Pat) = 26.0f;
  s.PATTERN_PARAMS(15, Pat) = -4.0f;
  problem.value(Ph, 1, Pat, 2.3f);
  problem.refine(Ph, 1, Pat, 1);
  PHASE_PATTERN_PARAMETERS.PHASE_PAR_MULT(Ph, 1, Pat) = PHASE_PATTERN_PARAMETERS.PHASE_CODE(Ph, 1, Pat) = 1.0f;
  for (int32_t e = 14; e <= 15; ++e) {
    problem.refine_pattern(e, Pat, e - 12);
    s.PATTERN_CODES(e, Pat) = 1.0f;
  }
  for (int32_t n = 1; n <= 3; ++n) REFINED_PARAMETER_ARRAYS.NAMPAR(n) = rt::fit("P" + std::to_string(n), 50);
  int32_t empty = 0;
  for (int32_t i = 1; i <= s.NPTS(Pat); ++i) empty += POINT_ARRAYS.KR(i, Pat) == 0 ? 1 : 0;
  ASSERT_GT(empty, 100) << "the pattern needs points that no reflection reaches";
  s.NCY = 20;
  s.Eps = 0.1f;
  Expect_Convergence_To({True_Scale, Background, 0.0f});
  EXPECT_NEAR(POINT_ARRAYS.BK(1, Pat), Background, 1.0f);
}

// An additional background profile switched on by MORE 2: every cycle adds
// it back to the recomputed background with its refined coefficient, every
// point carries its derivative, and the coefficient comes back to the one
// the data were made with.
TEST_F(Cycle_Test, AdditionalBackgroundProfileCoefficientIsRefined) {
  Build_Long();
  auto& s = PATTERN_SETTINGS;
  const int32_t npts = s.NPTS(Pat);
  auto& prof = POINT_ARRAYS.BKG_PROFILE;
  if (!prof.allocated()) prof.allocate(RUN_ARRAYS.MaxPOINT, 1, RUN_ARRAYS.NPATT);
  constexpr float True_Coefficient = 3.0f;
  for (int32_t i = 1; i <= npts; ++i) prof(i, 1, Pat) = 10.0f * (POINT_ARRAYS.TXV(i, Pat) - 20.0f) / 70.0f;
  zorl::Reset_Random_Saved_State();
  rt::random_seed_put(std::array<int32_t, 2>{1618, 47});
  float ymax = 0.0f;
  for (int32_t i = 1; i <= npts; ++i) {
    const float mean = POINT_ARRAYS.YC(i, Pat) + Background + True_Coefficient * prof(i, 1, Pat);
    POINT_ARRAYS.Y(i, Pat) = static_cast<float>(zorl::Random_Poisson(mean));
    POINT_ARRAYS.VAR(i, Pat) = mean;
    ymax = std::max(ymax, POINT_ARRAYS.Y(i, Pat));
  }
  rt::random_reset();
  s.Nba(Pat) = 0;
  s.Bkpos(Pat) = 55.0f;
  s.Ymax(Pat) = ymax;
  s.More(Pat) = 2;
  s.BKG_PROFILE_COUNT(Pat) = 1;
  s.PATTERN_PARAMS(14, Pat) = Background;
  s.PATTERN_PARAMS(391, Pat) = 1.0f;
  for (int32_t i = 1; i <= npts; ++i) POINT_ARRAYS.BK(i, Pat) = Background + prof(i, 1, Pat);
  problem.value(Ph, 1, Pat, 2.3f);
  problem.refine(Ph, 1, Pat, 1);
  PHASE_PATTERN_PARAMETERS.PHASE_PAR_MULT(Ph, 1, Pat) = PHASE_PATTERN_PARAMETERS.PHASE_CODE(Ph, 1, Pat) = 1.0f;
  const int32_t entries[] = {14, 391};
  for (int32_t j = 0; j < 2; ++j) {
    problem.refine_pattern(entries[j], Pat, j + 2);
    s.PATTERN_CODES(entries[j], Pat) = 1.0f;
  }
  for (int32_t n = 1; n <= 3; ++n) REFINED_PARAMETER_ARRAYS.NAMPAR(n) = rt::fit("P" + std::to_string(n), 50);
  s.NCY = 20;
  s.Eps = 0.1f;
  Expect_Convergence_To({True_Scale, Background, True_Coefficient});
  EXPECT_NEAR(POINT_ARRAYS.BK(npts, Pat), Background + True_Coefficient * 10.0f, 1.5f);
}

TEST_F(Cycle_Test, AgreementFactorsVanishForAnExactProfile) {
  Build_Long();
  for (int32_t i = 1; i <= Long_Points; ++i) {
    POINT_ARRAYS.Y(i, Pat) = POINT_ARRAYS.YC(i, Pat) + POINT_ARRAYS.BK(i, Pat);
    POINT_ARRAYS.VAR(i, Pat) = POINT_ARRAYS.Y(i, Pat);
  }
  PATTERN_SETTINGS.Ymax(Pat) = 1.0e4f;
  PHASE_RFACTORS(1, 1);
  EXPECT_LT(PHASE_PATTERN_PARAMETERS.R_BRAGG(Ph, Pat), 1.0e-3f);
  // Twice the observed counts above the background: every observed
  // intensity is twice the calculated one, R = 100 x |2 - 1| / 2 = 50.
  for (int32_t i = 1; i <= Long_Points; ++i) POINT_ARRAYS.Y(i, Pat) = 2.0f * POINT_ARRAYS.YC(i, Pat) + Background;
  PHASE_RFACTORS(1, 1);
  EXPECT_NEAR(PHASE_PATTERN_PARAMETERS.R_BRAGG(Ph, Pat), 50.0f, 0.01f);
  const auto out = File_Lines("job" + std::to_string(Listing_Unit));
  EXPECT_TRUE(Contains(out, " =>    Bragg R-factor:"));
}

// A superspace phase splits its factors by the kind of each reflection's
// list entry: nuclear reflections fitted exactly, magnetic-only ones observed
// twice as strong. Entry 1 is nuclear although its IHKL is 1: it stays out of
// the magnetic sums. A MAG_ONLY phase reports a nuclear factor of 0.
TEST_F(Cycle_Test, MagneticAndNuclearAgreementFactorsOfASuperspacePhase) {
  Build_Long();
  auto& rf = REFLECTION_ARRAYS;
  auto& ph = PHASE_SETTINGS;
  const int32_t nref = PHASE_PATTERN_PARAMETERS.NREF_PHASE(Ph, Pat);
  if (!rf.IHKL.allocated()) rf.IHKL.allocate(rf.FF.size(1), rf.FF.size(2));
  if (!rf.FMAG.allocated()) rf.FMAG.allocate(rf.FF.size(1), rf.FF.size(2));
  auto& list = Superspace_Phase_Store.Reflections[static_cast<size_t>(Ph - 1)];
  list = SREFLECT_LIST_TYPE{};
  for (int32_t k = 1; k <= nref; ++k) {
    zorl::SREFLECT_TYPE e;
    e.H.allocate(4);
    e.H(4) = k % 2 == 0 ? 1 : 0;
    e.Mag_Kind = k % 2 == 0 ? 1 : 0;
    list.Ref.push_back(e);
    rf.IHKL(k, Pat) = k;
    rf.FMAG(k, Pat) = k % 2 == 0 ? rf.FF(k, Pat) : 0.0f;
  }
  rf.FMAG(1, Pat) = 0.5f * rf.FF(1, Pat);
  list.NRef = nref;
  ph.Jbt(Ph) = 7;
  ph.SUPERSPACE_PHASE(Ph) = true;
  ph.Nvk(Ph) = 1;
  for (int32_t i = 1; i <= Long_Points; ++i) {
    const float x = POINT_ARRAYS.TXV(i, Pat);
    int32_t nearest = 1;
    for (int32_t k = 2; k <= nref; ++k)
      if (std::fabs(rf.REFS(k, 2, Pat) - x) < std::fabs(rf.REFS(nearest, 2, Pat) - x)) nearest = k;
    const float factor = nearest % 2 == 0 ? 2.0f : 1.0f;
    POINT_ARRAYS.Y(i, Pat) = factor * POINT_ARRAYS.YC(i, Pat) + POINT_ARRAYS.BK(i, Pat);
    POINT_ARRAYS.VAR(i, Pat) = POINT_ARRAYS.Y(i, Pat);
  }
  PATTERN_SETTINGS.Ymax(Pat) = 1.0e4f;
  PHASE_RFACTORS(1, 1);
  const auto& pp = PHASE_PATTERN_PARAMETERS;
  EXPECT_LT(pp.R_NUCLEAR(Ph, Pat), 0.5f);
  EXPECT_NEAR(pp.R_MAGNETIC(Ph, Pat), 100.0f, 0.5f);
  EXPECT_NEAR(pp.R_PURE_MAGNETIC(Ph, Pat), 100.0f, 0.5f);
  EXPECT_GT(pp.R_BRAGG(Ph, Pat), 10.0f);
  const auto out = File_Lines("job" + std::to_string(Listing_Unit));
  EXPECT_TRUE(Contains(out, " =>       Nuclear R-factor:"));
  EXPECT_TRUE(Contains(out, " => Pure Magnetic R-factor:"));
  ph.MAG_ONLY(Ph) = true;
  PHASE_RFACTORS(0, 1);
  EXPECT_EQ(pp.R_NUCLEAR(Ph, Pat), 0.0f);
  EXPECT_NEAR(pp.R_MAGNETIC(Ph, Pat), 100.0f, 0.5f);
  // An entry outside the list stops the run.
  rf.IHKL(3, Pat) = nref + 1;
  EXPECT_THROW(PHASE_RFACTORS(0, 1), rt::Stop);
  list = SREFLECT_LIST_TYPE{};
  ph.SUPERSPACE_PHASE(Ph) = false;
  ph.MAG_ONLY(Ph) = false;
}

// The reflections' shares are computed on several threads, each window whole
// on a small pattern and in pieces on a large one: the same factors and
// profile-matching intensities with 1, 4 and 32 threads, and the factor that
// the counts imply.
class Cycle_Test_Sizes : public Cycle_Test, public ::testing::WithParamInterface<int32_t> {
 protected:
  // A profile-matching phase (its intensities are updated in order) on a
  // pattern of `points` points whose observed counts above the background
  // are twice the calculated ones; returns the reflections' FF before any
  // update.
  std::vector<float> Twice_Observed_Matching(int32_t points) {
    Build_Long(points);
    PHASE_SETTINGS.Jbt(Ph) = 2;
    for (int32_t i = 1; i <= points; ++i) {
      POINT_ARRAYS.Y(i, Pat) = 2.0f * POINT_ARRAYS.YC(i, Pat) + Background;
      POINT_ARRAYS.VAR(i, Pat) = POINT_ARRAYS.Y(i, Pat);
    }
    PATTERN_SETTINGS.Ymax(Pat) = 1.0e4f;
    const int32_t nref = PHASE_PATTERN_PARAMETERS.NREF_PHASE(Ph, Pat);
    std::vector<float> ff(static_cast<size_t>(nref));
    for (int32_t k = 1; k <= nref; ++k) ff[static_cast<size_t>(k - 1)] = REFLECTION_ARRAYS.FF(k, Pat);
    return ff;
  }
};

TEST_P(Cycle_Test_Sizes, AgreementFactorsDoNotDependOnTheThreadCount) {
  const std::vector<float> ff = Twice_Observed_Matching(GetParam());
  const int32_t nref = static_cast<int32_t>(ff.size());
  const int threads = omp_get_max_threads();
  PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = false;
  std::vector<std::vector<float>> updated;
  std::vector<float> bragg;
  for (int t : {1, 4, 32}) {
    for (int32_t k = 1; k <= nref; ++k) REFLECTION_ARRAYS.FF(k, Pat) = ff[static_cast<size_t>(k - 1)];
    omp_set_num_threads(t);
    PHASE_RFACTORS(0, 1);
    bragg.push_back(PHASE_PATTERN_PARAMETERS.R_BRAGG(Ph, Pat));
    updated.emplace_back();
    for (int32_t k = 1; k <= nref; ++k) updated.back().push_back(REFLECTION_ARRAYS.FF(k, Pat));
  }
  omp_set_num_threads(threads);
  PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = true;
  for (size_t t = 1; t < bragg.size(); ++t) {
    EXPECT_EQ(bragg[0], bragg[t]) << "pass " << t;
    EXPECT_EQ(updated[0], updated[t]) << "pass " << t;
  }
  // Every observed intensity is twice the calculated one.
  EXPECT_NEAR(bragg[0], 50.0f, 0.01f);
  for (int32_t k = 1; k <= nref; ++k)
    EXPECT_NEAR(updated[0][static_cast<size_t>(k - 1)], 2.0f * ff[static_cast<size_t>(k - 1)],
                1.0e-3f * ff[static_cast<size_t>(k - 1)])
        << "reflection " << k;
}

// The reports that close a cycle are made while the team sums the shares:
// they come first in the listing, once, followed by the factors' lines as
// without them; the factors and profile-matching intensities keep their bits
// on 1, 2, 5 and 8 threads; a stop in the reports ends the call before any
// line of the factors.
TEST_P(Cycle_Test_Sizes, ReportsBeforeTheFactorsComeFirstAndChangeNothing) {
  const std::vector<float> ff = Twice_Observed_Matching(GetParam());
  const int32_t nref = static_cast<int32_t>(ff.size());
  const std::string listing = "job" + std::to_string(Listing_Unit);
  struct Pass {
    float bragg;
    std::vector<float> ff;
    std::vector<std::string> lines;  // the listing lines the call added
  };
  auto pass = [&](const std::function<void()>& before) {
    for (int32_t k = 1; k <= nref; ++k) REFLECTION_ARRAYS.FF(k, Pat) = ff[static_cast<size_t>(k - 1)];
    const size_t start = File_Lines(listing).size();
    PHASE_RFACTORS(1, 1, before);
    Pass r{PHASE_PATTERN_PARAMETERS.R_BRAGG(Ph, Pat), {}, File_Lines(listing)};
    r.lines.erase(r.lines.begin(), r.lines.begin() + static_cast<std::ptrdiff_t>(start));
    for (int32_t k = 1; k <= nref; ++k) r.ff.push_back(REFLECTION_ARRAYS.FF(k, Pat));
    return r;
  };
  const int threads = omp_get_max_threads();
  PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = false;
  omp_set_num_threads(1);
  const Pass alone = pass({});
  ASSERT_FALSE(alone.lines.empty());
  for (int t : {1, 2, 5, 8}) {
    omp_set_num_threads(t);
    int made = 0;
    const Pass with = pass([&] {
      ++made;
      rt::write_line(Listing_Unit, " the reports before");
    });
    EXPECT_EQ(made, 1) << t << " threads";
    EXPECT_EQ(with.bragg, alone.bragg) << t << " threads";
    EXPECT_EQ(with.ff, alone.ff) << t << " threads";
    ASSERT_EQ(with.lines.size(), alone.lines.size() + 1) << t << " threads";
    EXPECT_EQ(with.lines.front(), " the reports before");
    EXPECT_TRUE(std::equal(alone.lines.begin(), alone.lines.end(), with.lines.begin() + 1)) << t << " threads";
    const Pass stopped = [&] {
      for (int32_t k = 1; k <= nref; ++k) REFLECTION_ARRAYS.FF(k, Pat) = ff[static_cast<size_t>(k - 1)];
      const size_t start = File_Lines(listing).size();
      EXPECT_THROW(PHASE_RFACTORS(1, 1, [] { throw rt::Stop{1, "stopped in the reports"}; }), rt::Stop);
      Pass r{0.0f, {}, File_Lines(listing)};
      r.lines.erase(r.lines.begin(), r.lines.begin() + static_cast<std::ptrdiff_t>(start));
      return r;
    }();
    EXPECT_TRUE(stopped.lines.empty()) << t << " threads";
  }
  omp_set_num_threads(threads);
  PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = true;
}

INSTANTIATE_TEST_SUITE_P(Points, Cycle_Test_Sizes, ::testing::Values(Long_Points, 25000));

// Two phases of a large pattern, their reflections interleaved in angle:
// the even reflections belong to a second phase with the same parameters,
// whose observed counts are twice the calculated ones. Each phase's factor
// is what it is with the other phase left out, bit for bit (no segment of
// one phase reaches the other's sums), whatever the thread count, and is
// the one the counts imply.
TEST_F(Cycle_Test, AgreementFactorsOfTwoPhasesOfALargePatternStayApart) {
  constexpr int32_t Points = 25000, Second = 2;
  Build_Long(Points);
  auto& pp = PHASE_PATTERN_PARAMETERS;
  auto& rf = REFLECTION_ARRAYS;
  RUN_ARRAYS.Nph = Second;
  PHASE_SETTINGS.Jbt(Second) = PHASE_SETTINGS.Jbt(Ph);
  for (int32_t slot = 1; slot <= Max_Phase_Slots; ++slot) pp.PHASE_PAR(Second, slot, Pat) = pp.PHASE_PAR(Ph, slot, Pat);
  pp.Npr(Second, Pat) = pp.Npr(Ph, Pat);
  const int32_t nref = pp.NREF_PHASE(Ph, Pat);
  for (int32_t k = 2; k <= nref; k += 2) {
    int32_t ph, c, h, kk, l, w = 0;
    Decode_IREFS(rf.IREFS(k, Pat), ph, c, h, kk, l);
    ASSERT_TRUE(Pack_Irefs(h, kk, l, c, Second, w));
    rf.IREFS(k, Pat) = w;
  }
  pp.NREF_PHASE(Second, Pat) = nref / 2;
  pp.NREF_PHASE(Ph, Pat) = nref - nref / 2;
  for (int32_t i = 1; i <= Points; ++i) {
    const float x = POINT_ARRAYS.TXV(i, Pat);
    int32_t nearest = 1;
    for (int32_t k = 2; k <= nref; ++k)
      if (std::fabs(rf.REFS(k, 2, Pat) - x) < std::fabs(rf.REFS(nearest, 2, Pat) - x)) nearest = k;
    POINT_ARRAYS.Y(i, Pat) = (nearest % 2 == 0 ? 2.0f : 1.0f) * POINT_ARRAYS.YC(i, Pat) + Background;
    POINT_ARRAYS.VAR(i, Pat) = POINT_ARRAYS.Y(i, Pat);
  }
  PATTERN_SETTINGS.Ymax(Pat) = 1.0e4f;
  const int threads = omp_get_max_threads();
  PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = false;
  // Factors of both phases, and of each alone.
  auto factors = [&](int32_t only) {
    pp.Phase_Contribution(Ph, Pat) = only == Second ? 0 : 1;
    pp.Phase_Contribution(Second, Pat) = only == Ph ? 0 : 1;
    PHASE_RFACTORS(0, 1);
    return std::array<float, 2>{pp.R_BRAGG(Ph, Pat), pp.R_BRAGG(Second, Pat)};
  };
  omp_set_num_threads(1);
  const float alone[2] = {factors(Ph)[0], factors(Second)[1]};
  for (int t : {1, 4, 32}) {
    omp_set_num_threads(t);
    const std::array<float, 2> both = factors(0);
    EXPECT_EQ(both[0], alone[0]) << t << " threads";
    EXPECT_EQ(both[1], alone[1]) << t << " threads";
  }
  omp_set_num_threads(threads);
  PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = true;
  EXPECT_LT(alone[0], 5.0f);
  EXPECT_NEAR(alone[1], 50.0f, 5.0f);
}

TEST_F(Cycle_Test, AtomsAndHexagonalCellConvergeOnASeededSyntheticPattern) {
  Build_Zinc_Oxide();
  float top = 0.0f;
  for (int32_t i = 1; i <= Long_Points; ++i) top = std::max(top, POINT_ARRAYS.YC(i, Pat));
  ASSERT_GT(top, 2000.0f);
  ASSERT_LT(top, 200000.0f);
  Add_Poisson_Noise(6);
  // Starting values away from the truth; refined: 1 scale, 2 a (the three
  // coefficients A = B = F of the hexagonal metric), 3 c, 4 z of O, 5 B of
  // Zn, 6 B of O, 7 W, 8 the zero shift.
  auto& pp = PHASE_PATTERN_PARAMETERS;
  auto& at = ATOM_ARRAYS;
  const float a0 = 3.2525f, c0 = 5.2030f;
  problem.value(Ph, 1, Pat, 0.16f).value(Ph, ps::W, Pat, 0.009f);
  for (int32_t j : {0, 1, 5}) pp.PHASE_PAR(Ph, ps::Cell_A + j, Pat) = 4.0f / (3.0f * a0 * a0);
  pp.PHASE_PAR(Ph, ps::Cell_A + 2, Pat) = 1.0f / (c0 * c0);
  at.ATOM_PAR(2, 3) = 0.375f;
  at.ATOM_PAR(1, 4) = 0.3f;
  at.ATOM_PAR(2, 4) = 1.3f;
  PATTERN_SETTINGS.PATTERN_PARAMS(1, Pat) = 0.0f;
  const struct {
    int32_t slot, number;
  } slots[] = {{1, 1}, {ps::Cell_A, 2}, {ps::Cell_A + 1, 2}, {ps::Cell_A + 5, 2}, {ps::Cell_A + 2, 3}, {ps::W, 7}};
  for (const auto& t : slots) {
    problem.refine(Ph, t.slot, Pat, t.number);
    pp.PHASE_PAR_MULT(Ph, t.slot, Pat) = pp.PHASE_CODE(Ph, t.slot, Pat) = 1.0f;
  }
  const struct {
    int32_t atom, slot, number;
  } atoms[] = {{2, 3, 4}, {1, 4, 5}, {2, 4, 6}};
  for (const auto& t : atoms) {
    at.ATOM_NUM(t.atom, t.slot) = t.number;
    at.ATOM_PAR_MULT(t.atom, t.slot) = at.ATOM_CODE(t.atom, t.slot) = 1.0f;
  }
  problem.refine_pattern(1, Pat, 8);
  PATTERN_SETTINGS.PATTERN_CODES(1, Pat) = 1.0f;
  RUN_ARRAYS.N_Refined = 8;
  for (int32_t n = 1; n <= 8; ++n) REFINED_PARAMETER_ARRAYS.NAMPAR(n) = rt::fit("Z" + std::to_string(n), 50);
  Compute_Ordered();
  PATTERN_SETTINGS.Ias = 1;
  PATTERN_SETTINGS.NCY = 40;
  PATTERN_SETTINGS.Eps = 0.1f;

  int32_t stopped = 0;
  ITER(stopped, 8);
  ASSERT_EQ(stopped, 0);
  EXPECT_TRUE(Contains(File_Lines("job" + std::to_string(Log_Unit)), "Convergence reached at this CYCLE"));
  const auto& r = REFINED_PARAMETER_ARRAYS;
  const std::map<int32_t, float> truth = {{1, True_Scale_Zno}, {2, Zno_A},     {3, Zno_C},    {4, True_Z_O},
                                          {5, True_B_Zn},      {6, True_B_O}, {7, True_W}, {8, True_Zero}};
  for (const auto& [n, t] : truth) {
    EXPECT_GT(r.SVALX(n), 0.0f) << "parameter " << n;
    EXPECT_LE(std::fabs(r.VALX(n) - t), 3.0f * r.SVALX(n))
        << "parameter " << n << ": " << r.VALX(n) << " +- " << r.SVALX(n) << ", true " << t;
  }
  EXPECT_NEAR(REFINEMENT_CYCLE_STATE.Current_Chi2, 1.0f, 0.15f);
  EXPECT_EQ(pp.CELL_PAR(Ph, 6, Pat), 120.0f);
  EXPECT_EQ(pp.CELL_PAR(Ph, 4, Pat), 90.0f);
  // The hexagonal cell record carries no angle sigmas.
  EXPECT_EQ(PHASE_SETTINGS.PHASE_CELL(Ph).Angle_Sigmas(3), 0.0f);
  EXPECT_GT(PHASE_SETTINGS.PHASE_CELL(Ph).Length_Sigmas(1), 0.0f);
}

// Parameters shared by several slots: the slot moves by multiplier x the
// parameter's shift, so the parameter's derivative is the sum over its slots
// of multiplier x slot derivative. On zinc oxide, one parameter per kind of
// slot ties slots with multipliers 1, 0.5 and -1 (or 0.25): the profile
// widths U, V, W; the displacements of Zn and O with the z of O; the zero
// shift with SyCos and SySin; the hexagonal a with c. The normal matrix and
// vector the engine accumulates equal those of a central-difference
// Jacobian of the profile in which each step moves every slot of the
// parameter by its multiplier.
TEST_F(Cycle_Test, TiedSlotsNormalEquationsAgreeWithFiniteDifferences) {
  Build_Zinc_Oxide();
  auto& pp = PHASE_PATTERN_PARAMETERS;
  auto& at = ATOM_ARRAYS;
  auto& st = PATTERN_SETTINGS;
  problem.value(Ph, ps::U, Pat, True_U).value(Ph, ps::V, Pat, -0.01f).value(Ph, ps::W, Pat, True_W);
  st.PATTERN_PARAMS(2, Pat) = 0.02f;
  st.PATTERN_PARAMS(3, Pat) = 0.01f;
  Compute_Ordered();
  Add_Poisson_Noise(17);
  // A model away from the data, so that the residuals carry every parameter.
  problem.value(Ph, 1, Pat, 0.18f).value(Ph, ps::U, Pat, 0.026f).value(Ph, ps::W, Pat, 0.010f);
  at.ATOM_PAR(1, 4) = 0.4f;
  at.ATOM_PAR(2, 3) = 0.378f;
  st.PATTERN_PARAMS(1, Pat) = 0.0f;
  pp.PHASE_PAR(Ph, ps::Cell_A + 2, Pat) *= 1.001f;
  std::vector<Parameter> params(5);
  auto phase = [&](int32_t par, int32_t slot, float m) {
    problem.refine(Ph, slot, Pat, par, m);
    params[static_cast<size_t>(par - 1)].slots.push_back({&pp.PHASE_PAR(Ph, slot, Pat), m});
  };
  auto atom = [&](int32_t par, int32_t a, int32_t slot, float m) {
    at.ATOM_NUM(a, slot) = par;
    at.ATOM_PAR_MULT(a, slot) = at.ATOM_CODE(a, slot) = m;
    params[static_cast<size_t>(par - 1)].slots.push_back({&at.ATOM_PAR(a, slot), m});
  };
  auto global = [&](int32_t par, int32_t slot, float m) {
    problem.refine_pattern(slot, Pat, par, m);
    params[static_cast<size_t>(par - 1)].slots.push_back({&st.PATTERN_PARAMS(slot, Pat), m});
  };
  phase(1, 1, 1.0f);
  phase(2, ps::U, 1.0f), phase(2, ps::V, -1.0f), phase(2, ps::W, 0.5f);
  atom(3, 1, 4, 1.0f), atom(3, 2, 4, 0.5f), atom(3, 2, 3, -1.0f);
  global(4, pattern_slot::Zero, 1.0f), global(4, pattern_slot::SyCos, 0.5f), global(4, pattern_slot::SySin, -1.0f);
  params[3].least_step = 2.0e-3f;
  params[4].relative_step = 1.0e-4f;
  for (int32_t j : {0, 1, 5}) phase(5, ps::Cell_A + j, 1.0f);
  phase(5, ps::Cell_A + 2, 0.25f);
  Expect_Finite_Difference_Normal_Equations(params);
}

// A phase zero shift (phZero, with phSyCos and phSySin) moves the peaks of
// its phase as the pattern's own terms do, once the phase's shift switch is
// on: the profile with phZero 0.05 is the profile with the pattern zero
// moved by 0.05, the shift keeps the pattern out of the fast modes (which
// have no phase terms), its derivatives agree with finite differences, and
// a refinement of it on a pattern computed with a known shift returns that
// shift within three standard deviations.
TEST_F(Cycle_Test, APhaseZeroShiftMovesItsPeaksAndRefinesToItsValue) {
  Build_Long();
  auto& pp = PHASE_PATTERN_PARAMETERS;
  auto& st = PATTERN_SETTINGS;
  constexpr float True_Shift = 0.05f;
  const int32_t npts = st.NPTS(Pat);
  const auto profile = [&] {
    Compute_Ordered();
    std::vector<float> v;
    for (int32_t i = 1; i <= npts; ++i) v.push_back(POINT_ARRAYS.YC(i, Pat));
    return v;
  };
  st.PATTERN_PARAMS(1, Pat) = True_Zero + True_Shift;
  const std::vector<float> moved = profile();
  st.PATTERN_PARAMS(1, Pat) = True_Zero;
  PHASE_SETTINGS.Ph_Shift(Ph, Pat) = 1;
  problem.value(Ph, ps::Zero_ph, Pat, True_Shift);
  st.CALC_MODE(Pat) = Calc_Mode_Of_Pattern(Pat);
  EXPECT_EQ(st.CALC_MODE(Pat), 0) << "a phase shift needs the general routines";
  const std::vector<float> shifted = profile();
  float top = 0.0f, worst = 0.0f;
  for (int32_t i = 0; i < npts; ++i) {
    top = std::max(top, moved[static_cast<size_t>(i)]);
    worst = std::max(worst, std::fabs(moved[static_cast<size_t>(i)] - shifted[static_cast<size_t>(i)]));
  }
  ASSERT_GT(top, 100.0f);
  EXPECT_LT(worst, 1.0e-3f * top);

  // The three phase terms against finite differences, with the scale.
  Add_Poisson_Noise(3141);
  problem.value(Ph, ps::Zero_ph, Pat, 0.03f).value(Ph, ps::Zero_ph + 1, Pat, 0.01f);
  problem.value(Ph, ps::SySin_ph, Pat, -0.01f).value(Ph, 1, Pat, 2.4f);
  std::vector<Parameter> params;
  const int32_t slots[] = {1, ps::Zero_ph, ps::Zero_ph + 1, ps::SySin_ph};
  for (int32_t j = 0; j < 4; ++j) {
    problem.refine(Ph, slots[j], Pat, j + 1);
    params.push_back({{{&pp.PHASE_PAR(Ph, slots[j], Pat), 1.0f}}, 2.0e-3f});
  }
  const float wdt = st.Wdt(Pat);
  Expect_Finite_Difference_Normal_Equations(params);
  st.Wdt(Pat) = wdt;

  // The refinement of scale and phZero alone (the pattern zero fixed at its
  // true value) from phZero 0.
  for (int32_t j = 2; j < 4; ++j) {
    problem.value(Ph, slots[j], Pat, 0.0f);
    problem.refine(Ph, slots[j], Pat, 0);
  }
  problem.value(Ph, ps::Zero_ph, Pat, 0.0f).value(Ph, 1, Pat, 2.3f);
  for (int32_t j = 0; j < 2; ++j) pp.PHASE_PAR_MULT(Ph, slots[j], Pat) = pp.PHASE_CODE(Ph, slots[j], Pat) = 1.0f;
  for (int32_t n = 1; n <= 2; ++n) REFINED_PARAMETER_ARRAYS.NAMPAR(n) = rt::fit("P" + std::to_string(n), 50);
  RUN_ARRAYS.N_Refined = 2;
  Compute_Ordered();
  st.NCY = 20;
  st.Eps = 0.1f;
  Expect_Convergence_To({True_Scale, True_Shift});
}

// The viewer writer of the per-cycle files: one line per call.
void Record_Viewer_Call(int32_t phase, int32_t offset, int32_t unit, int32_t mode) {
  rt::write(unit, "(A,3I4)", "phase offset mode", phase, offset, mode);
}

TEST_F(Cycle_Test, ViewerFilesOfEveryPhaseInEveryCycle) {
  // Three phases: 1 (named "... magph3 ..."), 2 a crystal phase, 3 magnetic.
  // Phases 2 and 3 take part in no pattern; phase 3 goes into the file of
  // phase 1 with mode 1.
  Build();
  RUN_ARRAYS.Nph = 3;
  PHASE_SETTINGS.PHASE_NAME(1) = "Host magph3 block";
  PHASE_SETTINGS.Nat(1) = 2;
  PHASE_SETTINGS.Jbt(3) = 1;
  PHASE_SETTINGS.PHASE_EXCLUDED(2) = PHASE_SETTINGS.PHASE_EXCLUDED(3) = true;
  PATTERN_SETTINGS.Ls2(1) = 5;
  PATTERN_SETTINGS.R_pr = 1.0f;
  JOB_NAMES.CODFIL = rt::fit("job", 512);
  CYCLE_SERVICES.Write_Viewer_File = Record_Viewer_Call;
  Compute();
  int32_t stopped = 0;
  ITER(stopped, 2);
  CYCLE_SERVICES.Write_Viewer_File = nullptr;
  EXPECT_EQ(stopped, 0);
  EXPECT_EQ(File_Lines("job1.bvw"),
            (std::vector<std::string>{"phase offset mode   1   0   0", "phase offset mode   3   2   1"}));
  EXPECT_EQ(File_Lines("job2.bvw"), (std::vector<std::string>{"phase offset mode   2   2   0"}));
  EXPECT_FALSE(std::filesystem::exists("job3.bvw"));
}

TEST_F(Cycle_Test, FixedScaleProfileMatchingStopsByTheEpsTest) {
  // With a fixed-scale profile-matching phase listed, the cycles end when
  // the chi-square changes by 0.001 or less and every shift is within Eps
  // times its sigma, never in the first cycle: a strict Eps keeps the cycles
  // going after the chi-square has settled.
  struct Case {
    float eps;
    bool converges;
  };
  for (const Case c : {Case{0.1f, true}, Case{1.0e-6f, false}}) {
    SCOPED_TRACE(c.eps);
    Build();
    PATTERN_SETTINGS.R_pr = 1.0f;
    PATTERN_SETTINGS.NCY = 30;
    PATTERN_SETTINGS.Eps = c.eps;
    WRITE_OUT_MOD.NO_FIXED_SCALE_PHASE = 0;
    Compute();
    int32_t stopped = 0;
    ITER(stopped, 2);
    WRITE_OUT_MOD.reset();
    EXPECT_EQ(stopped, 0);
    const auto log = File_Lines("job" + std::to_string(Log_Unit));
    EXPECT_FALSE(Contains(log, "Convergence reached at this CYCLE !!!!: CYCLE No.       1"));
    EXPECT_EQ(Contains(log, "Convergence reached at this CYCLE"), c.converges);
    if (!c.converges) {
      EXPECT_TRUE(Contains(log, "Conv. not yet reached"));
    }
    TearDown();
    SetUp();
  }
}

TEST_F(Cycle_Test, TimeOfFlightCyclesConvergeOnASeededSyntheticPattern) {
  // The truth of the time-of-flight job of the fixture.
  constexpr float True_Sig1 = Tof_Sig1, True_Alpha1 = Tof_Alpha1, True_Beta0 = Tof_Beta0, True_Gam1 = Tof_Gam1,
                  True_Tof_Zero = Tof_Zero;
  const float true_scale = Build_Time_Of_Flight();
  auto& s = PATTERN_SETTINGS;
  auto& pp = PHASE_PATTERN_PARAMETERS;
  Add_Poisson_Noise(99);

  const float a0 = 8.003f;
  problem.value(Ph, 1, Pat, 0.85f * true_scale).value(Ph, 4, Pat, 24.0f).value(Ph, 36, Pat, 0.24f);
  problem.value(Ph, 35, Pat, 0.025f).value(Ph, 47, Pat, 1.8f);
  for (int32_t j = 0; j < 3; ++j) pp.PHASE_PAR(Ph, ps::Cell_A + j, Pat) = 1.0f / (a0 * a0);
  s.PATTERN_PARAMS(1, Pat) = 0.0f;
  const struct {
    int32_t slot, number;
  } slots[] = {{1, 1}, {4, 2}, {36, 3}, {35, 4}, {47, 5}, {ps::Cell_A, 6}, {ps::Cell_A + 1, 6}, {ps::Cell_A + 2, 6}};
  for (const auto& t : slots) {
    problem.refine(Ph, t.slot, Pat, t.number);
    pp.PHASE_PAR_MULT(Ph, t.slot, Pat) = pp.PHASE_CODE(Ph, t.slot, Pat) = 1.0f;
  }
  problem.refine_pattern(1, Pat, 7);
  s.PATTERN_CODES(1, Pat) = 1.0f;
  for (int32_t n = 1; n <= 7; ++n) REFINED_PARAMETER_ARRAYS.NAMPAR(n) = rt::fit("T" + std::to_string(n), 50);
  Compute_Ordered();
  s.Ias = 1;
  s.NCY = 40;
  s.Eps = 0.1f;

  int32_t stopped = 0;
  ITER(stopped, 7);
  ASSERT_EQ(stopped, 0);
  EXPECT_TRUE(Contains(File_Lines("job" + std::to_string(Log_Unit)), "Convergence reached at this CYCLE"));
  const auto& r = REFINED_PARAMETER_ARRAYS;
  const float truth[] = {true_scale, True_Sig1, True_Alpha1, True_Beta0, True_Gam1, 8.0f, True_Tof_Zero};
  for (int32_t n = 1; n <= 7; ++n) {
    EXPECT_GT(r.SVALX(n), 0.0f) << "parameter " << n;
    EXPECT_LE(std::fabs(r.VALX(n) - truth[n - 1]), 3.0f * r.SVALX(n))
        << "parameter " << n << ": " << r.VALX(n) << " +- " << r.SVALX(n) << ", true " << truth[n - 1];
  }
  EXPECT_NEAR(REFINEMENT_CYCLE_STATE.Current_Chi2, 1.0f, 0.15f);
  EXPECT_LT(pp.R_BRAGG(Ph, Pat), 5.0f);
}

// The overlap limit is on last - first: a point that MaxOVERL + 1
// reflections reach passes the ordering, and the point loop holds them all
// in its ring, so the profile and the normal equations are those of a ring
// with room to spare; one reflection more stops the run.
TEST_F(Cycle_Test, APointReachedByMaxOverlPlusOneReflectionsIsComputedWhole) {
  Build_Long();
  Add_Poisson_Noise(99);
  problem.value(Ph, ps::W, Pat, 0.016f).value(Ph, 1, Pat, 2.4f);
  Refine_Long();
  RUN_ARRAYS.N_Refined = 6;
  PATTERN_SETTINGS.Wdt(Pat) = 60.0f;  // broad windows: several reflections reach most points
  const int32_t npts = PATTERN_SETTINGS.NPTS(Pat);
  struct Sums {
    std::vector<float> yc, vx, rjac;
  };
  const auto pass = [&] {
    ORDER_POINT_CONTRIBUTIONS(Pat, npts);
    auto& r = REFINED_PARAMETER_ARRAYS;
    r.VX.fill(0.0f);
    r.RJAC.fill(0.0f);
    int32_t gf = 0, lf = 0;
    PROFILE_DRIVER_CW(Pat, gf, lf);
    Sums s;
    for (int32_t i = 1; i <= npts; ++i) s.yc.push_back(POINT_ARRAYS.YC(i, Pat));
    for (int32_t l = 1; l <= 6; ++l) {
      s.vx.push_back(r.VX(l));
      for (int32_t j = 1; j <= l; ++j) s.rjac.push_back(r.RJAC(j, l));
    }
    return s;
  };
  pass();  // the windows follow the reflections' widths of this model
  const Sums wide = pass();
  int64_t span = 0;
  const int64_t maxr = RUN_ARRAYS.MaxREFLX;
  for (int32_t i = 1; i <= npts; ++i) {
    const int64_t w = POINT_ARRAYS.KR(i, Pat);
    if (w != maxr && KR_First(w, maxr) != 0) span = std::max(span, KR_Last(w, maxr) - KR_First(w, maxr));
  }
  ASSERT_GE(span, 2);
  ASSERT_LT(span, RUN_ARRAYS.MaxOVERL);
  RUN_ARRAYS.MaxOVERL = static_cast<int32_t>(span);
  const Sums tight = pass();
  EXPECT_EQ(tight.yc, wide.yc);
  EXPECT_EQ(tight.vx, wide.vx);
  EXPECT_EQ(tight.rjac, wide.rjac);
  RUN_ARRAYS.MaxOVERL = static_cast<int32_t>(span) - 1;
  EXPECT_THROW(ORDER_POINT_CONTRIBUTIONS(Pat, npts), rt::Stop);
}

// An observation that is not a number makes the chi-square of cycle 1 not
// finite: the cycles end through the divergence exit, nothing is shifted.
TEST_F(Cycle_Test, ANotFiniteObservationEndsTheCyclesThroughTheDivergenceExit) {
  Build();
  Compute();
  POINT_ARRAYS.Y(300, Pat) = std::numeric_limits<float>::quiet_NaN();
  PATTERN_SETTINGS.NCY = 3;
  const float scale = PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, 1, Pat);
  int32_t stopped = 0;
  ITER(stopped, 2);
  EXPECT_EQ(stopped, 1);
  EXPECT_TRUE(Contains(File_Lines("job" + std::to_string(Listing_Unit)), " ==> Strong DIVERGENCE!!, at cycle no.:  1"));
  const auto log = File_Lines("job" + std::to_string(Log_Unit));
  EXPECT_TRUE(Contains(log, "Unrecoverable divergence!!"));
  EXPECT_FALSE(Contains(log, "Writing results for cycle"));
  EXPECT_EQ(PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, 1, Pat), scale);
}

// The log and the listing of cycles that a refined value beyond its read
// range ended: the value named, an abnormal end and no normal one.
void Expect_Ran_Away(const std::string& named) {
  const auto log = File_Lines("job" + std::to_string(Log_Unit));
  EXPECT_TRUE(Contains(log, "==> A refined value left the range the control file is read with:"));
  EXPECT_TRUE(Contains(log, named));
  EXPECT_TRUE(Contains(log, "Abnormal end: the results cannot be taken"));
  EXPECT_FALSE(Contains(log, "Normal end, final calculations"));
  EXPECT_TRUE(Contains(File_Lines("job" + std::to_string(Listing_Unit)), named));
}

// A relaxation factor far above 1 carries the refined scale (start 2.0,
// true 2.6) beyond the range the control file is read with: the cycles end
// as a divergence does, with the value named on the console and the listing
// and no normal end, so no control file is written from it.
TEST_F(Cycle_Test, ARefinedValueBeyondItsReadRangeEndsTheCyclesAbnormally) {
  Build();
  Compute();
  auto& s = PATTERN_SETTINGS;
  s.R_at = s.R_an = s.R_pr = s.R_gl = 1.0e15f;
  int32_t stopped = 0;
  ITER(stopped, 2);
  EXPECT_EQ(stopped, 1);
  EXPECT_GT(PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, 1, Pat), 1.0e12f);
  const std::string named = "of phase 1 in pattern 1 (refined) lies outside -1E12 to 1E12:";
  Expect_Ran_Away(named);
}

// Zinc oxide with one value refined (set by `refine`) and relaxation factors
// of 1E15: the cycle carries the value beyond its read range, and the cycles
// end abnormally with it named.
class Run_Away_Test : public Cycle_Test {
 protected:
  void Run_Away(const char* name, const std::function<void()>& refine) {
    Build_Zinc_Oxide();
    Add_Poisson_Noise(6);
    refine();
    RUN_ARRAYS.N_Refined = 1;
    REFINED_PARAMETER_ARRAYS.NAMPAR(1) = rt::fit(name, 50);
    Compute_Ordered();
    auto& s = PATTERN_SETTINGS;
    s.R_at = s.R_an = s.R_pr = s.R_gl = 1.0e15f;
    s.NCY = 1;
    int32_t stopped = 0;
    ITER(stopped, 1);
    EXPECT_EQ(stopped, 1);
  }
  // A profile value of the phase: U, the asymmetry term Asy1 or the phase's
  // zero shift (-1E6 to 1E6), named as the run names it; `also` sets what
  // the value needs to count (the phase's Ph_Shift for its zero shift).
  void Expect_Profile_Value_Run_Away(int32_t slot, float start, const std::string& named,
                                     const std::function<void()>& also = [] {}) {
    auto& pp = PHASE_PATTERN_PARAMETERS;
    Run_Away("Profile_pat1", [&] {
      also();
      problem.value(Ph, slot, Pat, start).refine(Ph, slot, Pat, 1);
      pp.PHASE_PAR_MULT(Ph, slot, Pat) = 1.0f;
    });
    const float v = pp.PHASE_PAR(Ph, slot, Pat);
    EXPECT_FALSE(v >= -1.0e6f && v <= 1.0e6f) << v;
    const std::string range = " of phase 1 in pattern 1 (refined) lies outside -1E6 to 1E6:";
    Expect_Ran_Away(range);
    // one line names the value and its range
    const auto log = File_Lines("job" + std::to_string(Log_Unit));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
      return line.find(named + " ") != std::string::npos && line.find(range) != std::string::npos;
    })) << named;
  }
};

// The same for an atom value: the refined Biso of Zn (start 0.3), carried by
// the relaxation factor beyond -99 to 999 A^2, ends the cycles abnormally.
TEST_F(Run_Away_Test, ARefinedBisoBeyondItsReadRangeEndsTheCyclesAbnormally) {
  auto& at = ATOM_ARRAYS;
  Run_Away("Biso_Zn", [&] {
    at.ATOM_PAR(1, 4) = 0.3f;
    at.ATOM_NUM(1, 4) = 1;
    at.ATOM_PAR_MULT(1, 4) = at.ATOM_CODE(1, 4) = 1.0f;
  });
  EXPECT_FALSE(at.ATOM_PAR(1, 4) >= -99.0f && at.ATOM_PAR(1, 4) <= 999.0f) << at.ATOM_PAR(1, 4);
  const std::string named = "of phase 1 (refined) lies outside -99 to 999:";
  Expect_Ran_Away(named);
}

// And for an anisotropic value: beta11 of Zn (start 0.005), made
// anisotropic, carried beyond -99 to 999 and named as the atom lines head it.
// Decoding the codes raises a phase with an N_t 2 atom to the anisotropic
// level 1, which lets the end of cycle move its betas: the fixture sets no
// codes, so it sets the level as decoding would.
TEST_F(Run_Away_Test, ARefinedBetaBeyondItsReadRangeEndsTheCyclesAbnormally) {
  auto& at = ATOM_ARRAYS;
  Run_Away("beta11_Zn", [&] {
    at.N_t(1) = at.N_type(1) = 2;
    PHASE_SETTINGS.PHASE_ANISO_LEVEL(Ph) = 1;
    at.ATOM_PAR(1, 13) = 0.005f;
    at.ATOM_NUM(1, 13) = 1;
    at.ATOM_PAR_MULT(1, 13) = at.ATOM_CODE(1, 13) = 1.0f;
  });
  EXPECT_FALSE(at.ATOM_PAR(1, 13) >= -99.0f && at.ATOM_PAR(1, 13) <= 999.0f) << at.ATOM_PAR(1, 13);
  Expect_Ran_Away("of atom Zn of phase 1 (refined) lies outside -99 to 999:");
  EXPECT_TRUE(Contains(File_Lines("job" + std::to_string(Log_Unit)), "The beta11 "));
  // The greatest value the reader takes does not stop the run.
  at.ATOM_PAR(1, 13) = 999.0f;
  int32_t stopped = 0;
  EXPECT_FALSE(Refined_Values_Ran_Away(stopped));
  EXPECT_EQ(stopped, 0);
}

// A rigid group's refined values are checked slot by slot as the control
// file holds them: the head's THETA, which the run holds in radians, in
// degrees (200 radians lies beyond 9999 degrees, 100 does not), its origin
// as a coordinate (a Y0 of 1500 is no anisotropic value); a cylindrical
// member's phi as an angle and its z as a length.
TEST_F(Run_Away_Test, ARigidGroupsRefinedValuesAreCheckedSlotBySlot) {
  Build_Zinc_Oxide();
  auto& at = ATOM_ARRAYS;
  PHASE_SETTINGS.Jbt(Ph) = 4;
  PHASE_SETTINGS.Rigid_Angles_In_Radians(Ph) = true;
  at.ATOM_LABEL(1) = rt::fit("Zn1", 6);
  at.ATOM_LABEL(2) = rt::fit("Zn2", 6);
  at.Vek(1) = at.Vek(2) = 1;
  at.Mag(1) = 0;
  at.Mag(2) = 2;
  const auto refine = [&](int32_t a, int32_t slot, float v) {
    at.ATOM_PAR(a, slot) = v;
    at.ATOM_NUM(a, slot) = 1;
  };
  refine(1, 7, 100.0f);
  refine(1, 13, 1500.0f);
  refine(2, 10, 2.0f);
  refine(2, 11, 999.0f);
  refine(1, 6, -5.49f);  // the head's option
  EXPECT_EQ(Refined_Values_Out_Of_Range(), std::vector<std::string>{});
  refine(1, 7, 200.0f);
  refine(2, 11, 1500.0f);
  refine(1, 6, 6.0f);
  const std::vector<std::string> out = Refined_Values_Out_Of_Range();
  EXPECT_TRUE(Contains(out, "The P6 6.00000 of atom Zn1 of phase 1 (refined) lies outside -5.49 to 5.49:"));
  EXPECT_TRUE(Contains(out, "The THETA 11459.2 of atom Zn1 of phase 1 (refined) lies outside -9999 to 9999:"));
  EXPECT_TRUE(Contains(out, "The internal coordinate   1500.00     A of the rigid-group atom Zn2 of phase 1 (refined) lies "
                            "outside -1000 to 1000 A"));
  EXPECT_EQ(out.size(), 5u);  // the P6 and the THETA with their reasons, the length
}

// The moment values of an atom are checked as the phase's description makes
// them (components, basis-function coefficients, modulus and angles, a helix,
// a cone, superspace waves), and so are a block's chiral fraction and its
// x-Lambda/2 line: each refined beyond its read range is named, each at an end
// of its range is not (C7 at -9999 lies below the betas' range, which its slot
// holds in other descriptions).
TEST_F(Run_Away_Test, RefinedMomentValuesAndChiralFractionsAreCheckedByTheirDescription) {
  Build_Zinc_Oxide();
  auto& at = ATOM_ARRAYS;
  auto& p = PHASE_SETTINGS;
  auto& pp = PHASE_PATTERN_PARAMETERS;
  struct Case {
    int32_t jbt, isy, hel, n_t, mag;
    int32_t atom_slot, block_slot;  // the value's slot of Zn, or of the phase's block
    bool chiral, crystal;
    float beyond, end;
    const char* named;
  };
  const Case cases[] = {
      {1, 0, 0, 0, 0, 6, 0, false, false, 15000.0f, 9999.0f, "The Rx 15000.0 of atom Zn of phase 1 (refined) lies outside -9999 to 9999:"},
      {-1, 0, 0, 0, 0, 7, 0, false, false, 4000.0f, -3600.0f, "The Rphi 4000.00 of atom Zn of phase 1 (refined) lies outside -3600 to 3600:"},
      {-1, 0, 2, 0, 0, 8, 0, false, false, -4000.0f, 3600.0f, "The Chi -4000.00 of atom Zn of phase 1 (refined) lies outside -3600 to 3600:"},
      {1, -2, 0, 0, 0, 13, 0, false, false, 15000.0f, -9999.0f, "The C7 15000.0 of atom Zn of phase 1 (refined) lies outside -9999 to 9999:"},
      {5, 0, 0, 0, 0, 8, 0, false, false, 150.0f, -99.0f, "The Phase 150.000 of atom Zn of phase 1 (refined) lies outside -99 to 99:"},
      {10, 0, 0, 1, 0, 12, 0, false, false, -150.0f, 99.0f, "The MagPh -150.000 of atom Zn of phase 1 (refined) lies outside -99 to 99:"},
      {-7, 0, 0, 1, 2, 29, 0, false, false, 4000.0f, 3600.0f,
       "The Thetacos of harmonic 2 4000.00 of atom Zn of phase 1 (refined) lies outside -3600 to 3600:"},
      {7, 0, 0, 1, -1, 41, 0, false, false, 150.0f, -99.0f,
       "The Ucosx of harmonic 1 150.000 of atom Zn of phase 1 (refined) lies outside -99 to 99:"},
      {1, 0, 0, 0, 0, 0, 39, true, false, 2.5f, 2.0f,
       "The Chiral fraction 2.50000 of phase 1 in pattern 1 (refined) lies outside -1 to 2:"},
      {0, 0, 0, 0, 0, 0, 35, false, true, 2.0e6f, -1.0e6f, " of phase 1 in pattern 1 (refined) lies outside -1E6 to 1E6:"},
  };
  for (const Case& c : cases) {
    p.Jbt(Ph) = c.jbt, p.Isy(Ph) = c.isy, p.Hel(Ph) = c.hel;
    at.N_t(1) = c.n_t, at.Mag(1) = c.mag;
    p.Chiral_Fraction_On(Ph) = c.chiral;
    pp.Irf(Ph, Pat) = c.crystal ? 4 : 0;
    float& v = c.atom_slot != 0 ? at.ATOM_PAR(1, c.atom_slot) : pp.PHASE_PAR(Ph, c.block_slot, Pat);
    int32_t& num = c.atom_slot != 0 ? at.ATOM_NUM(1, c.atom_slot) : pp.PHASE_PAR_NUM(Ph, c.block_slot, Pat);
    num = 1;
    v = c.beyond;
    const std::vector<std::string> out = Refined_Values_Out_Of_Range();
    EXPECT_TRUE(Contains(out, c.named)) << c.named << "\n" << (out.empty() ? "(none)" : out[0]);
    v = c.end;
    EXPECT_TRUE(Refined_Values_Out_Of_Range().empty()) << c.named << " at " << c.end;
    v = 0.0f;
    num = 0;
  }
  // A refined value so named stops the run.
  p.Jbt(Ph) = -1, p.Isy(Ph) = p.Hel(Ph) = 0;
  at.ATOM_NUM(1, 7) = 1;
  at.ATOM_PAR(1, 7) = 4000.0f;
  int32_t stopped = 0;
  EXPECT_TRUE(Refined_Values_Ran_Away(stopped));
  EXPECT_EQ(stopped, 1);
  Expect_Ran_Away("The Rphi 4000.00 of atom Zn of phase 1 (refined) lies outside -3600 to 3600:");
}

// The refined components of a phase's propagation vectors are checked
// against the range they are read with (-10 to 10): each of Kx, Ky, Kz of
// each vector of the phase, refined beyond it, is named and stops the run;
// at an end of the range, not refined, or in an excluded phase it is not
// (the writer refuses any vector it would write outside the range).
TEST_F(Run_Away_Test, RefinedPropagationVectorsBeyondTheirReadRangeEndTheCyclesAbnormally) {
  Build_Zinc_Oxide();
  auto& p = PHASE_SETTINGS;
  p.Nvk(Ph) = 2;
  struct Case {
    int32_t component, vector;
    float beyond, end;
    const char* named;
  };
  const Case cases[] = {
      {1, 1, 10.5f, 10.0f, "The Kx 10.5000 of propagation vector 1 of phase 1 (refined) lies outside -10 to 10:"},
      {2, 2, -12.0f, -10.0f, "The Ky -12.0000 of propagation vector 2 of phase 1 (refined) lies outside -10 to 10:"},
      {3, 2, 1.0e30f, 9.5f, "The Kz 0.100000E+31 of propagation vector 2 of phase 1 (refined) lies outside -10 to 10:"},
  };
  for (const Case& c : cases) {
    float& k = p.PVK(c.component, c.vector, Ph);
    int32_t& number = p.PVK_PARNUM(c.component, c.vector, Ph);
    k = c.beyond;
    EXPECT_TRUE(Refined_Values_Out_Of_Range().empty()) << c.named << ", not refined";
    number = 1;
    const std::vector<std::string> out = Refined_Values_Out_Of_Range();
    EXPECT_TRUE(Contains(out, c.named)) << c.named << "\n" << (out.empty() ? "(none)" : out[0]);
    p.PHASE_EXCLUDED(Ph) = true;
    EXPECT_TRUE(Refined_Values_Out_Of_Range().empty()) << c.named << ", phase excluded";
    p.PHASE_EXCLUDED(Ph) = false;
    k = c.end;
    EXPECT_TRUE(Refined_Values_Out_Of_Range().empty()) << c.named << " at " << c.end;
    k = 0.0f;
    number = 0;
  }
  // A vector past the phase's count (Nvk 1) is none of its vectors.
  p.Nvk(Ph) = 1;
  p.PVK(3, 2, Ph) = 50.0f;
  p.PVK_PARNUM(3, 2, Ph) = 1;
  EXPECT_TRUE(Refined_Values_Out_Of_Range().empty());
  // A refined component so named stops the run.
  p.PVK(1, 1, Ph) = -10.5f;
  p.PVK_PARNUM(1, 1, Ph) = 1;
  int32_t stopped = 0;
  EXPECT_TRUE(Refined_Values_Ran_Away(stopped));
  EXPECT_EQ(stopped, 1);
  Expect_Ran_Away("The Kx -10.5000 of propagation vector 1 of phase 1 (refined) lies outside -10 to 10:");
}

TEST_F(Run_Away_Test, ARefinedUBeyondItsReadRangeEndsTheCyclesAbnormally) {
  Expect_Profile_Value_Run_Away(ps::U, 0.03f, "The U");
}

TEST_F(Run_Away_Test, ARefinedAsymmetryBeyondItsReadRangeEndsTheCyclesAbnormally) {
  Expect_Profile_Value_Run_Away(ps::Asy1, 0.05f, "The Asy1");
}

TEST_F(Run_Away_Test, ARefinedPhaseZeroShiftBeyondItsReadRangeEndsTheCyclesAbnormally) {
  Expect_Profile_Value_Run_Away(ps::Zero_ph, 0.01f, "The Zero_ph", [&] {
    PHASE_SETTINGS.Ph_Shift(Ph, Pat) = 1;
    PATTERN_SETTINGS.CALC_MODE(Pat) = Calc_Mode_Of_Pattern(Pat);
  });
}

// The other ends of ITER: with nothing refined, cycle 1 solves nothing and
// converges at once (its end of cycle, then the final call); a pattern
// calculation computes one profile, never solves nor ends a cycle, and with
// Ls2 = 4 leaves the calculated pattern as the observed one; with Dum = 2 a
// chi-square that does not fall stops the program.
TEST_F(Cycle_Test, NothingRefinedPatternCalculationAndDumTwo) {
  const auto count = [](const std::vector<std::string>& lines, const std::string& text) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  const std::string log_file = "job" + std::to_string(Log_Unit);
  Build();
  Compute();
  PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(Ph, 1, Pat) = PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(Ph, ps::W, Pat) = 0;
  RUN_ARRAYS.N_Refined = 0;
  PATTERN_SETTINGS.NCY = 5;
  int32_t stopped = 0;
  ITER(stopped, 0);
  EXPECT_EQ(stopped, 0);
  auto log = File_Lines(log_file);
  EXPECT_EQ(count(log, "Solving L.S. equations..."), 0);
  EXPECT_EQ(count(log, "===================>>> CYCLE:"), 1);
  EXPECT_EQ(count(log, "Writing results for cycle"), 1);
  EXPECT_EQ(count(log, "Convergence reached at this CYCLE !!!!: CYCLE No."), 1);
  EXPECT_EQ(RUN_ARRAYS.Current_Cycle, 5);  // NCY after convergence

  rt::open(Log_Unit, rt::Open{.file = log_file, .status = rt::Status::Replace});
  PATTERN_SETTINGS.Job(Pat) = 2;
  PATTERN_SETTINGS.Ls2(Pat) = 4;
  for (int32_t i = 1; i <= Points; ++i) POINT_ARRAYS.Y(i, Pat) = -1.0f;
  ITER(stopped, 0);
  EXPECT_EQ(stopped, 0);
  log = File_Lines(log_file);
  EXPECT_EQ(count(log, "Writing results for cycle"), 0);
  EXPECT_EQ(count(log, "Calculation for pattern:"), 1);
  EXPECT_EQ(log.back(), " => Normal end, final calculations and writing...");
  for (int32_t i : {1, 700, Points})
    EXPECT_EQ(POINT_ARRAYS.Y(i, Pat), POINT_ARRAYS.YC(i, Pat) + POINT_ARRAYS.BK(i, Pat)) << i;

  // Dum = 2 with the solved shifts applied the wrong way (relaxation -1):
  // the chi-square of cycle 2 is above that of cycle 1.
  Build();
  Compute();
  rt::open(Log_Unit, rt::Open{.file = log_file, .status = rt::Status::Replace});
  PATTERN_SETTINGS.Dum = 2;
  PATTERN_SETTINGS.R_pr = -1.0f;
  PATTERN_SETTINGS.NCY = 5;
  EXPECT_THROW(ITER(stopped, 2), rt::Stop);
  log = File_Lines(log_file);
  EXPECT_EQ(count(log, "===================>>> CYCLE:"), 2);
  EXPECT_EQ(count(log, " STOP at cycle       2"), 1);
  EXPECT_EQ(count(log, "because of divergence"), 2);  // the reason, then the stop
}

// A pattern calculation whose Gaussian width goes negative warns for the
// pattern and, once more, at the end of the cycles.
TEST_F(Cycle_Test, NegativeWidthWarnsAtTheEnd) {
  Build();
  PATTERN_SETTINGS.Job(Pat) = 2;
  PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, ps::W, Pat) = -0.05f;
  Compute();
  int32_t stopped = 0;
  ITER(stopped, 0);
  EXPECT_EQ(stopped, 0);
  const auto log = File_Lines("job" + std::to_string(Log_Unit));
  EXPECT_TRUE(Contains(log, "negative GAUSSIAN FWHM somewhere in pattern"));
  EXPECT_TRUE(Contains(log, "Negative GAUSSIAN and/or LORENTZIAN FWHM detected ..."));
  EXPECT_TRUE(Contains(log, "Restart, eventually, with new values of half-width parameters ..."));
}

}  // namespace
}  // namespace brovenix::testing
