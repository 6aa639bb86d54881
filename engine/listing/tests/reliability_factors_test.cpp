// Reliability factors of a 20-point pattern with two excluded regions and
// points without Bragg contributions, against the numpy reference of
// scripts/references/make-reliability-reference; a perfect fit; zero denominators.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/listing/pattern_statistics.h"
#include "engine/listing/tests/listing_test_support.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/run/point_arrays.h"

namespace brovenix::testing {
namespace {

// Checks the reliability factors of a pattern, their listing and their independence from the
// number of threads. The reader turns the reference text into this structure, a test may edit its
// points, and Load copies them into the global settings and point arrays. SCOR_FACTOR then forms
// the point sums, GOF_STATISTICS follows it, and WRITE_RFACTORS writes the results, which the
// tests read from PATTERN_STATISTICS and from the job files. Set A covers all points outside the
// excluded regions, set B those of them with Bragg contributions. The test of many points fills
// the arrays itself and keeps its own double-precision sums.
struct Reliability_Reference {
  std::vector<std::array<float, 6>> points;  // x, y, background, yc, var, Bragg
  // Limits stored flat, low then high for each region.
  std::vector<float> regions;
  // The point counts of sets A and B and the number of refined parameters. Load hands them over as
  // they are, so a test that changes which points count must adjust them itself if it uses results
  // that depend on them.
  int32_t n = 0, n_b = 0, refined = 0;
  double scor = 0;
  std::map<std::string, double> a, b;
};

// The first word of each line selects what the rest holds. A line with none of the four known
// words is a named value: "A" puts it in the first map, any other word in the second.
Reliability_Reference Read_Reliability_Reference() {
  Reliability_Reference r;
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/reliability_reference.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::string word;
    s >> word;
    if (word == "points") {
      for (std::string t; s >> t;) {
        std::array<float, 6> p{};
        // A point is one blank-free token of six numbers joined by commas; with blanks in their
        // place the stream can read them one by one.
        std::replace(t.begin(), t.end(), ',', ' ');
        std::istringstream f(t);
        for (float& v : p) f >> v;
        r.points.push_back(p);
      }
    } else if (word == "regions") {
      for (float v; s >> v;) r.regions.push_back(v);
    } else if (word == "counts") {
      std::string refined;
      // The word between the second and third count is a label, read only to step over it.
      s >> r.n >> r.n_b >> refined >> r.refined;
    } else if (word == "scor") {
      s >> r.scor;
    } else {
      std::string name;
      double v = 0;
      s >> name >> v;
      (word == "A" ? r.a : r.b)[name] = v;
    }
  }
  return r;
}

// The fixture as a pattern: Bragg points get a reflection word, the others 0
// or exactly MaxREFLX (both mean no contribution).
void Load(const Reliability_Reference& r) {
  auto& s = PATTERN_SETTINGS;
  const int32_t npts = static_cast<int32_t>(r.points.size());
  s.NPTS(1) = npts;
  s.CONSTANT_STEP(1) = 1;
  s.Thmin(1) = r.points.front()[0];
  s.Step(1) = 0.5f;
  s.Thmax(1) = r.points.back()[0];
  // Two limits make one region. Region 1 takes elements 0 and 1, region 2 elements 2 and 3.
  s.Nex(1) = static_cast<int32_t>(r.regions.size() / 2);
  for (int32_t k = 1; k <= s.Nex(1); ++k) {
    s.LowT(k, 1) = r.regions[static_cast<size_t>(2 * k - 2)];
    s.HighT(k, 1) = r.regions[static_cast<size_t>(2 * k - 1)];
  }
  for (int32_t i = 1; i <= npts; ++i) {
    const auto& p = r.points[static_cast<size_t>(i - 1)];
    POINT_ARRAYS.TXV(i, 1) = p[0];
    POINT_ARRAYS.Y(i, 1) = p[1];
    POINT_ARRAYS.BK(i, 1) = p[2];
    POINT_ARRAYS.YC(i, 1) = p[3];
    POINT_ARRAYS.VAR(i, 1) = p[4];
    // Points without Bragg contributions alternate between the two markers, 0 at odd points and
    // MaxREFLX at even ones, so both forms are exercised.
    POINT_ARRAYS.KR(i, 1) = p[5] != 0 ? Pack_KR(1, 2, RUN_ARRAYS.MaxREFLX) : (i % 2 ? 0 : RUN_ARRAYS.MaxREFLX);
  }
  // Must come before the counts below, which it would otherwise wipe out; it also drops the
  // results of an earlier load.
  PATTERN_STATISTICS.reset();
  PATTERN_STATISTICS.N(1) = r.n;
  PATTERN_STATISTICS.N_B(1) = r.n_b;
  RUN_ARRAYS.N_Refined = r.refined;
  s.NCY = 3;
}

// Finds a factor by the name the reference file uses. at() throws for an unknown name, so a
// misspelt entry fails the test instead of being compared with zero.
double Value(const Reliability_Set& s, const std::string& name) {
  const std::map<std::string, float> v = {
      {"SumYdif", s.SumYdif},   {"Residual", s.Residual}, {"SumYcal", s.SumYcal},
      {"SumYobs", s.SumYobs},   {"SumwYobsSQ", s.SumwYobsSQ}, {"cRp", s.cRp},
      {"Rp", s.Rp},             {"Rwp", s.Rwp},           {"cRwp", s.cRwp},
      {"Deviance", s.Deviance}, {"Deviance_Correction", s.Deviance_Correction},
      {"DW_Stat", s.DW_Stat},   {"SumYnet", s.SumYnet},   {"SumwYnetSQ", s.SumwYnetSQ},
      {"Rexp", s.Rexp},         {"DW_exp", s.DW_exp},     {"Dev_Star", s.Dev_Star},
      {"N_Sigma", s.N_Sigma},   {"Chi2", s.Chi2},         {"cRexp", s.cRexp}};
  return v.at(name);
}

TEST_F(Listing_Test, ReliabilityFactorsMatchTheNumpyReference) {
  const auto ref = Read_Reliability_Reference();
  // Load takes the first and last point, so an unreadable reference has to end the test here.
  ASSERT_EQ(ref.points.size(), 20u);
  Load(ref);
  rt::FixedArray<std::string, rt::Dim<1, 80>> labels;
  labels(1) = "L.S.";
  SCOR_FACTOR(1, 3, 0);
  GOF_STATISTICS(1);
  WRITE_RFACTORS(1, true, true, 3, labels);
  for (const auto& [set, values] : {std::pair{"A", &ref.a}, std::pair{"B", &ref.b}}) {
    const Reliability_Set& got = std::string(set) == "A" ? PATTERN_STATISTICS.A(1) : PATTERN_STATISTICS.B(1);
    for (const auto& [name, want] : *values) {
      SCOPED_TRACE(std::string(set) + " " + name);
      // The tolerance is relative above 1 and absolute below: a wanted 250 allows 0.025, a wanted
      // 0.3 allows 0.0001.
      EXPECT_NEAR(Value(got, name), want, 1e-4 * std::max(1.0, std::fabs(want)));
    }
  }
  EXPECT_NEAR(PATTERN_STATISTICS.Scor(1), ref.scor, 1e-5);
  EXPECT_FLOAT_EQ(PATTERN_STATISTICS.Chi2(1), PATTERN_STATISTICS.A(1).Chi2);
  const auto sum = Lines("job.sum");
  EXPECT_EQ(sum.front(), rt::write_string("(A,F7.4)", " => Scor:", PATTERN_STATISTICS.Scor(1)));
  EXPECT_TRUE(Has_Line(sum, "  => Cycle:  3 => MaxCycle:  3"));
  // Set A gives 11 and set B 6: the same parameters are taken from fewer points.
  EXPECT_TRUE(Has_Line(sum, " => N-P+C:    11"));
  EXPECT_TRUE(Has_Line(sum, " => N-P+C:     6"));
  const auto out = Lines("job.out");
  EXPECT_TRUE(Has_Line(out, " ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:  1"));
  EXPECT_TRUE(Has_Line(out, " ==> RELIABILITY FACTORS FOR POINTS WITH BRAGG CONTRIBUTIONS FOR PATTERN:  1"));
  EXPECT_TRUE(Has_Line(out, " => (Values obtained using Ynet, but true sigma(y))"));
  // Set A only on the message unit: R-factors, expected, conventional pair.
  EXPECT_EQ(Lines("job.log"), Golden("rfactors_messages.log"));
}

TEST_F(Listing_Test, PerfectFitGivesZeroRFactors) {
  auto ref = Read_Reliability_Reference();
  // The calculated value excludes the background, so the observed one must be the sum of both to
  // leave no residual.
  for (auto& p : ref.points) p[1] = p[2] + p[3];
  Load(ref);
  SCOR_FACTOR(1, 1, 0);
  GOF_STATISTICS(1);
  for (const Reliability_Set* s : {&PATTERN_STATISTICS.A(1), &PATTERN_STATISTICS.B(1)}) {
    EXPECT_EQ(s->Rp, 0.0f);
    EXPECT_EQ(s->Rwp, 0.0f);
    EXPECT_EQ(s->cRp, 0.0f);
    EXPECT_EQ(s->cRwp, 0.0f);
    EXPECT_EQ(s->Chi2, 0.0f);
    EXPECT_EQ(s->DW_Stat, 0.0f);  // 0/0 residual: written as 0
    // The expected factor rests on the counts and the observed intensities, not on the residuals,
    // so a perfect fit does not bring it to zero.
    EXPECT_GT(s->Rexp, 0.0f);
  }
}

TEST_F(Listing_Test, ZeroDenominatorsWriteZeroNeverNan) {
  auto ref = Read_Reliability_Reference();
  for (auto& p : ref.points) p[5] = 0;  // no Bragg point at all
  // At point 4 the calculated part cancels the background, which makes the total calculated
  // intensity zero.
  ref.points[3][3] = -ref.points[3][2];  // a calculated intensity of 0
  Load(ref);
  // Load has just copied the reference's count, which no longer fits a pattern without Bragg
  // points.
  PATTERN_STATISTICS.N_B(1) = 0;
  RUN_ARRAYS.N_Refined = 0;
  PATTERN_SETTINGS.Rpa = 1;
  OPEN_JOB_FILES(4, 1, 1);
  rt::FixedArray<std::string, rt::Dim<1, 80>> labels;
  SCOR_FACTOR(1, 3, 123);
  GOF_STATISTICS(1);
  WRITE_RFACTORS(1, true, true, 3, labels);
  rt::close(2);
  EXPECT_EQ(PATTERN_STATISTICS.Scor(1), 0.0f);
  EXPECT_EQ(PATTERN_STATISTICS.B(1).Chi2, 0.0f);
  EXPECT_EQ(PATTERN_STATISTICS.A(1).Deviance_Correction, 0.0f);
  for (const char* file : {"job.out", "job.sum", "job.log", "job.rpa"}) {
    SCOPED_TRACE(file);
    const auto lines = Lines(file);
    // A file with no lines would pass the loop below without checking anything.
    EXPECT_FALSE(lines.empty());
    for (const auto& l : lines) {
      // index gives 0 when the text does not occur. The search is by substring, so a word such as
      // "info" in one of these files would also fail the check for "inf".
      EXPECT_EQ(rt::index(rt::lower(l), "nan"), 0) << l;
      EXPECT_EQ(rt::index(rt::lower(l), "inf"), 0) << l;
    }
  }
}

// A pattern of several chunks of points, with an excluded region across a
// chunk boundary and points without Bragg contributions throughout: the same
// sums with 1 and 4 threads, and the sums of a double-precision reference.
TEST_F(Listing_Test, PointSumsOfALargePatternDoNotDependOnTheThreadCount) {
  constexpr int32_t Points = 30000;
  Reset_Listing_Problem();
  Nacl_Pattern(Points);
  auto& s = PATTERN_SETTINGS;
  s.NPTS(1) = Points;
  s.CONSTANT_STEP(1) = 1;
  s.Thmin(1) = 5.0f;
  s.Step(1) = 0.005f;
  s.Thmax(1) = 5.0f + 0.005f * (Points - 1);
  s.Nex(1) = 1;
  // Written as the same float expression as x below, so the limits equal the abscissae of points
  // 8000 and 8400 exactly and both end points are excluded, 401 points in all.
  s.LowT(1, 1) = 5.0f + 0.005f * 7999.0f;  // points 8000 to 8400
  s.HighT(1, 1) = 5.0f + 0.005f * 8399.0f;
  s.NCY = 5;
  double y_sum = 0, residual = 0, ydif = 0, dw = 0, residual_b = 0, ycal_b = 0, d_prev = 0;
  bool first = true;
  for (int32_t i = 1; i <= Points; ++i) {
    const float x = 5.0f + 0.005f * static_cast<float>(i - 1);
    const float b = 50.0f + 0.001f * static_cast<float>(i);
    const float yc = 200.0f + 150.0f * std::sin(static_cast<float>(i) / 37.0f);
    const float y = b + yc + 12.0f * std::sin(static_cast<float>(i) * 0.7f);
    // The floor is not reached here: y stays above 88, so the variance equals y.
    const float var = std::max(y, 1.0f);
    const bool bragg = i % 5 != 0;
    POINT_ARRAYS.TXV(i, 1) = x;
    POINT_ARRAYS.Y(i, 1) = y;
    POINT_ARRAYS.BK(i, 1) = b;
    POINT_ARRAYS.YC(i, 1) = yc;
    POINT_ARRAYS.VAR(i, 1) = var;
    POINT_ARRAYS.KR(i, 1) = bragg ? Pack_KR(1, 2, RUN_ARRAYS.MaxREFLX) : 0;
    // Excluded points have been given ordinary intensities above, so only the region limits can
    // keep them out of the tested sums.
    if (i >= 8000 && i <= 8400) continue;
    const double r = static_cast<double>(y) - (static_cast<double>(b) + yc), d = r / std::sqrt(double{var});
    y_sum += y;
    residual += r * r / var;
    ydif += std::fabs(r);
    // The previous residual is kept across the excluded region, so point 8401 is paired with point
    // 7999. The first used point has no predecessor and adds nothing.
    if (!first) dw += (d - d_prev) * (d - d_prev);
    first = false;
    d_prev = d;
    if (bragg) {
      residual_b += r * r / var;
      ycal_b += static_cast<double>(b) + yc;
    }
  }
  const int threads = omp_get_max_threads();
  // Switched off so that the thread counts set below are the ones used. Both this flag and the
  // thread count are global and are put back before the checks.
  PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = false;
  std::vector<Reliability_Set> a, b;
  for (int t : {1, 4, 32}) {
    omp_set_num_threads(t);
    SCOR_FACTOR(1, 1, 0);
    // Copies the set, since the next pass overwrites it.
    a.push_back(PATTERN_STATISTICS.A(1));
    b.push_back(PATTERN_STATISTICS.B(1));
  }
  omp_set_num_threads(threads);
  PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = true;
  for (const char* name : {"SumYdif", "Residual", "SumYcal", "SumYobs", "SumwYobsSQ", "SumYnet", "SumwYnetSQ",
                           "Deviance", "Deviance_Correction", "DW_Stat", "Rp", "Rwp"}) {
    SCOPED_TRACE(name);
    for (size_t t = 1; t < a.size(); ++t) {
      // Exact equality is intended: float sums depend on the order of addition, so the result of a
      // chunk and the order of joining chunks must not vary with the team. Pass 1 ran with 4
      // threads, pass 2 with 32.
      EXPECT_EQ(Value(a[0], name), Value(a[t], name)) << "pass " << t;
      EXPECT_EQ(Value(b[0], name), Value(b[t], name)) << "pass " << t;
    }
  }
  // The double-precision sums are compared with a tolerance because the stored factors are floats.
  EXPECT_NEAR(a[0].SumYobs, y_sum, 1e-5 * y_sum);
  EXPECT_NEAR(a[0].Residual, residual, 1e-4 * residual);
  EXPECT_NEAR(a[0].SumYdif, ydif, 1e-4 * ydif);
  EXPECT_NEAR(a[0].DW_Stat, dw / residual, 1e-4 * dw / residual);
  EXPECT_NEAR(b[0].Residual, residual_b, 1e-4 * residual_b);
  EXPECT_NEAR(b[0].SumYcal, ycal_b, 1e-5 * ycal_b);
}

TEST_F(Listing_Test, SerialCorrelationOfAlternatingAndSingleResiduals) {
  auto ref = Read_Reliability_Reference();
  // Without regions Load sets Nex to 0 and every point is used.
  ref.regions.clear();
  for (size_t i = 0; i < ref.points.size(); ++i) {
    auto& p = ref.points[i];
    p[5] = 1;
    p[1] = p[2] + p[3] + (i % 2 ? 3.0f : -2.0f);  // the residual changes sign at every point
  }
  Load(ref);
  SCOR_FACTOR(1, 3, 0);
  // Used points 2..20: S + K^2 sums r^2/v over them all but the last.
  float sum = 0;
  for (int32_t i = 2; i <= 19; ++i) {
    // i counts from 1 here and from 0 in the loop above, so point 2 has the residual 3 and point 3
    // has -2.
    const float r = (i - 1) % 2 ? 3.0f : -2.0f;
    sum += r * r / POINT_ARRAYS.VAR(i, 1);
  }
  EXPECT_NEAR(PATTERN_STATISTICS.Scor(1), std::sqrt(sum / PATTERN_STATISTICS.B(1).Residual), 1e-5);
  // The sum leaves out points that the residual of set B includes, so the ratio stays below 1.
  EXPECT_LT(PATTERN_STATISTICS.Scor(1), 1.0f);
  // Every point has Bragg contributions: set B equals set A.
  EXPECT_FLOAT_EQ(PATTERN_STATISTICS.B(1).DW_Stat, PATTERN_STATISTICS.A(1).DW_Stat);

  // Only point 2 is used (point 1 never is): Scor = 0.
  for (size_t i = 2; i < ref.points.size(); ++i) ref.points[i][5] = 0;
  // Rewrites the reflection words: points 1 and 2 keep theirs, the rest get 0 or MaxREFLX. Load
  // also clears the Scor of the first half.
  Load(ref);
  SCOR_FACTOR(1, 3, 0);
  EXPECT_EQ(PATTERN_STATISTICS.Scor(1), 0.0f);
}

}  // namespace
}  // namespace brovenix::testing
