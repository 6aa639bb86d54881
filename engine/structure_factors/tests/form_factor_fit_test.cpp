// The form-factor fit: gradient against finite differences, the frozen
// parameters, the iteration count, thread independence, and the coefficients
// of a tabulated Fe curve against an independent float32 computation.
#include <omp.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/run/phase_settings.h"
#include "engine/structure_factors/form_factor_fit.h"
#include "engine/structure_factors/scattering_tables.h"

namespace brovenix::testing {
namespace {

using Params = std::array<float, 10>;

// Checks a least-squares curve fit at three levels: the sum of squares with its gradient, the
// STEEP iteration, and FIT_SCATT_COEFF, which goes from a table in PHASE_SETTINGS to slots in
// SCATT_TABLES. The points and their count travel through the global SCATT_FIT_DATA, not through
// arguments, so a test has to set them before it calls the two lower levels. The ten parameters
// are four amplitude and exponent pairs, then the constant at index 8; index 9 is expected to stay
// frozen even with 12 points.
class Form_Factor_Fit : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  // Needed on both sides of a test because the three stores are global: a count or slot left
  // behind would reach the next test.
  static void Clear() {
    SCATT_FIT_DATA.reset();
    SCATT_TABLES.reset();
    PHASE_SETTINGS.reset();
  }
  // Points f = 20 exp(-3 s^2) + 6 exp(-0.4 s^2) + 2 at s = 0.1 j, j = 0 .. n-1.
  static void Load(int32_t n) {
    // Points above n keep what an earlier call stored: Load(20) followed by Load(4) lowers the
    // count but leaves points 5 to 20 filled.
    SCATT_FIT_DATA.FIT_NPTS = n;
    for (int32_t j = 1; j <= n; ++j) {
      const float s = 0.1f * static_cast<float>(j - 1);
      // The abscissa is stored squared: j = 3 gives s = 0.2 and FIT_S2 = 0.04.
      SCATT_FIT_DATA.FIT_S2(j) = s * s;
      SCATT_FIT_DATA.FIT_FVAL(j) = 20.0f * std::exp(-3.0f * s * s) + 6.0f * std::exp(-0.4f * s * s) + 2.0f;
    }
  }
  static float Sumsq(const Params& p) {
    float f = 0;
    FIT_SUMSQ(p.data(), f);
    return f;
  }
};

TEST_F(Form_Factor_Fit, GradientMatchesDifferencesAndFreezesTheParametersBeyondTheFreeOnes) {
  for (int32_t n : {12, 5, 4, 1}) {
    Load(n);
    const Params p{15.f, 2.5f, 8.f, 0.5f, 1.5f, 0.2f, 0.7f, 1.1f, 1.9f, 0.3f};
    Params g{};
    FIT_GRADIENT(p.data(), g.data());
    // One parameter is free per point, up to nine: 12 points give m = 9 and freeze only index 9,
    // while 4 points freeze indices 4 to 9.
    const int32_t m = std::min(n, 9);
    for (int32_t i = 0; i < 10; ++i) {
      if (i >= m) {
        EXPECT_EQ(g[static_cast<size_t>(i)], 0.0f) << "n=" << n << " i=" << i;
        continue;
      }
      // Central differences in double around the float model.
      Params a = p, b = p;
      const float h = 1e-3f;
      a[static_cast<size_t>(i)] += h;
      b[static_cast<size_t>(i)] -= h;
      const double fd = (static_cast<double>(Sumsq(a)) - Sumsq(b)) / (2.0 * h);
      // The tolerance is relative for slopes above 1 and an absolute 2e-3 below, where rounding in
      // the float sums would swamp a purely relative bound.
      EXPECT_NEAR(g[static_cast<size_t>(i)], fd, 2e-3 * std::max(1.0, std::fabs(fd))) << "n=" << n << " i=" << i;
    }
  }
  SCATT_FIT_DATA.FIT_NPTS = 0;
  const Params p{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  Params g{};
  // Filled with a nonzero value so that the zeros checked below must be written by FIT_GRADIENT
  // even without points.
  g.fill(7.0f);
  FIT_GRADIENT(p.data(), g.data());
  for (float v : g) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(Sumsq(p), 0.0f);
}

TEST_F(Form_Factor_Fit, SteepKeepsFrozenParametersAndDoesNothingWithoutIterations) {
  Load(12);
  const Params start{1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
  for (int32_t niter : {0, -2}) {
    Params p = start;
    STEEP(p.data(), niter, 10);
    EXPECT_EQ(p, start);
  }
  Params p = start;
  STEEP(p.data(), 5, 10);
  EXPECT_EQ(p[9], 0.0f);
  EXPECT_NE(p, start);
  Load(4);
  // The frozen entries are nonzero here, index 9 included, so the check tells a kept value from a
  // zeroed one.
  const Params four{1, 2, 3, 4, 0.5f, 0.25f, -1, 3, 2, 1};
  p = four;
  STEEP(p.data(), 4, 10);
  for (size_t i = 4; i < 10; ++i) EXPECT_EQ(p[i], four[i]) << i;
  EXPECT_NE(p[0], four[0]);
}

TEST_F(Form_Factor_Fit, SteepLowersTheObjectiveAndIgnoresPointsBeyondTheCount) {
  Load(20);
  Params full{25, 2, 5, 0.5f, 0, 0, 0, 0, 0, 0};
  // Only a1, b1, a2, b2 free: four points' worth.
  Load(4);
  const float before = Sumsq(full);
  Params p = full;
  STEEP(p.data(), 3, 10);
  EXPECT_LT(Sumsq(p), before);
  // Garbage after point 4 changes nothing.
  for (int32_t j = 5; j <= 60; ++j) {
    // This also replaces the curve points 5 to 20 left by Load(20), so the two runs see different
    // data beyond the count and must still agree exactly.
    SCATT_FIT_DATA.FIT_S2(j) = 1e6f;
    SCATT_FIT_DATA.FIT_FVAL(j) = -1e6f;
  }
  Params q = full;
  STEEP(q.data(), 3, 10);
  EXPECT_EQ(p, q);
}

TEST_F(Form_Factor_Fit, SteepWorksOnAStridedSectionAndStaysFiniteOnAnExactFit) {
  Load(12);
  std::vector<float> strided(30, -5.0f);
  const Params start{1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
  // With stride 3, parameter i sits at element 3i, the last at 27; the -5 filler reveals a write
  // to the element after it.
  for (size_t i = 0; i < 10; ++i) strided[3 * i] = start[i];
  Params p = start;
  STEEP(p.data(), 3, 10);
  STEEP(strided.data(), 3, 10, 3);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(strided[3 * i], p[i]);
    EXPECT_EQ(strided[3 * i + 1], -5.0f);
  }
  // No points: zero slope from the start, the vector stays as given.
  SCATT_FIT_DATA.FIT_NPTS = 0;
  p = start;
  STEEP(p.data(), 3, 10);
  EXPECT_EQ(p, start);
  // The exact curve: the iterations stop once the slope vanishes, finite.
  Load(12);
  // These are the constants Load builds the curve from, with the two spare pairs at zero, so only
  // rounding residue is left to minimise.
  p = {20, 3, 6, 0.4f, 0, 0, 0, 0, 2, 0};
  STEEP(p.data(), 50, 10);
  for (float v : p) EXPECT_TRUE(std::isfinite(v));
  EXPECT_LT(Sumsq(p), 1e-3f);
}

TEST_F(Form_Factor_Fit, TheResultIsBitIdenticalWithOneAndFourThreads) {
  Load(14);
  const int saved = omp_get_max_threads();
  Params p1{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, p4 = p1;
  omp_set_num_threads(1);
  STEEP(p1.data(), 3, 10);
  omp_set_num_threads(4);
  STEEP(p4.data(), 3, 10);
  // The thread count is process-wide, so it is put back before the comparison.
  omp_set_num_threads(saved);
  // A byte comparison is stricter than ==, which would accept 0 and -0 as equal; the sums must
  // therefore not depend on how points are split among threads.
  EXPECT_EQ(0, std::memcmp(p1.data(), p4.data(), sizeof p1));
}

// The reference file: the table, then per point count the ten slots.
struct Reference {
  std::vector<std::pair<float, float>> table;
  std::vector<std::pair<int32_t, std::array<float, 10>>> fits;
};

// The first word of a line selects its kind: "table" is followed by comma-joined pairs, "fit" by a
// point count and ten values; other lines are skipped.
Reference Read_Reference() {
  Reference r;
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/form_factor_fit_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string key;
    ls >> key;
    if (key == "table") {
      std::string pt;
      while (ls >> pt) {
        const auto comma = pt.find(',');
        r.table.emplace_back(std::stof(pt.substr(0, comma)), std::stof(pt.substr(comma + 1)));
      }
    } else if (key == "fit") {
      std::pair<int32_t, std::array<float, 10>> f;
      ls >> f.first;
      for (float& v : f.second) ls >> v;
      r.fits.push_back(f);
    }
  }
  return r;
}

TEST_F(Form_Factor_Fit, CoefficientsOfATabulatedFeCurveMatchTheIndependentComputation) {
  const Reference ref = Read_Reference();
  // A file that cannot be opened yields empty vectors, and the loops below would then pass without
  // checking anything.
  ASSERT_EQ(ref.table.size(), 12u);
  ASSERT_EQ(ref.fits.size(), 5u);
  constexpr int32_t phase = 3, species = 7;
  for (size_t j = 0; j < ref.table.size(); ++j) {
    // Negative abscissae: only s^2 enters.
    PHASE_SETTINGS.FF_TABLE_S(static_cast<int32_t>(j) + 1, phase) = (j % 2 ? -1.0f : 1.0f) * ref.table[j].first;
    PHASE_SETTINGS.FF_TABLE_F(static_cast<int32_t>(j) + 1, phase) = ref.table[j].second;
  }
  for (const auto& [n, slots] : ref.fits) {
    // A marker just past the ten slots: the fit must leave slot 11 alone.
    SCATT_TABLES.SCATT_DATA(11, species, phase) = 42.0f;
    FIT_SCATT_COEFF(species, n, phase);
    for (int32_t i = 1; i <= 10; ++i)
      EXPECT_NEAR(SCATT_TABLES.SCATT_DATA(i, species, phase), slots[static_cast<size_t>(i - 1)],
                  1e-3f * std::max(1.0f, std::fabs(slots[static_cast<size_t>(i - 1)])))
          << "n=" << n << " slot " << i;
    EXPECT_EQ(SCATT_TABLES.SCATT_DATA(11, species, phase), 42.0f);
    EXPECT_EQ(SCATT_TABLES.SCATT_DATA(1, species, phase + 1), 0.0f);
    EXPECT_EQ(SCATT_FIT_DATA.FIT_NPTS, n);
  }
  // Fitting the same table twice writes the same slots.
  FIT_SCATT_COEFF(species, 12, phase);
  // The second fit starts with the first one's results in the slots, so exact equality shows that
  // they do not serve as start values.
  const float a1 = SCATT_TABLES.SCATT_DATA(1, species, phase);
  FIT_SCATT_COEFF(species, 12, phase);
  EXPECT_EQ(SCATT_TABLES.SCATT_DATA(1, species, phase), a1);
}

TEST_F(Form_Factor_Fit, AVanishingA2IsWrittenAsASmallNegativeValue) {
  constexpr int32_t phase = 1, species = 1;
  // One or two points: a2 stays at its start value 0.
  PHASE_SETTINGS.FF_TABLE_S(1, phase) = 0.0f;
  PHASE_SETTINGS.FF_TABLE_F(1, phase) = 5.0f;
  PHASE_SETTINGS.FF_TABLE_S(2, phase) = 0.5f;
  PHASE_SETTINGS.FF_TABLE_F(2, phase) = 3.0f;
  for (int32_t n : {1, 2}) {
    FIT_SCATT_COEFF(species, n, phase);
    const auto& d = SCATT_TABLES.SCATT_DATA;
    EXPECT_EQ(d(3, species, phase), -1.0e-6f) << n;
    for (int32_t i = 4; i <= 9; ++i) EXPECT_EQ(d(i, species, phase), 0.0f) << n;
    // Slot 10 is the sum of the amplitudes in slots 1 and 3, the others being zero. It includes
    // the replaced a2, so an a1 of 5 gives about 4.999999; the same float addition here allows an
    // exact comparison.
    EXPECT_EQ(d(10, species, phase), d(1, species, phase) + -1.0e-6f) << n;
    if (n == 1) {
      EXPECT_EQ(d(2, species, phase), 0.0f);  // b1 frozen at its start value 0: a constant
      EXPECT_NEAR(d(1, species, phase), 5.0f, 1e-4f);
    }
  }
}

}  // namespace
}  // namespace brovenix::testing
