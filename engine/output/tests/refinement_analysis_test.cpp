// The analysis of the refinement of a pattern on the small refined problem:
// the classes of the refined parameters, the reflections it counts near an
// excluded region, and the reflections of a phase the codes leave out.
#include "engine/output/refinement_analysis.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/listing/pattern_statistics.h"
#include "engine/output/tests/output_test_support.h"
#include "engine/run/refined_parameter_arrays.h"

namespace brovenix::testing {
namespace {

class Analysis_Test : public Output_Test {
 protected:
  // The summary after the analysis of pattern 1 with nrefined parameters.
  static std::vector<std::string> Analysis(int32_t nrefined) {
    ANALYSIS_REFINEMENT(1, RUN_ARRAYS.Nph, nrefined);
    return Lines("job.sum");
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
      if (l == text) return true;
    return false;
  }
};

// A refined component of a propagation vector is a profile parameter (the
// triples of further profile parameters are searched with the phase slots).
TEST_F(Analysis_Test, PropagationVectorComponentIsAProfileParameter) {
  PHASE_SETTINGS.Nvk(1) = 1;
  PHASE_SETTINGS.PVK_PARNUM(3, 1, 1) = 1;
  const auto sum = Analysis(1);
  EXPECT_TRUE(Has(sum, "                Number of profile refined parameters:      1"));
  EXPECT_TRUE(Has(sum, "    Number of intensity-affecting refined parameters:      0"));
  EXPECT_FALSE(Has(sum, " => WARNING!!!  Parameter:    1 -> correlation of distinct kind"));
}

// A reflection beside an excluded region is left out only as far as the
// peak base times the pattern's widening factor of the excluded regions
// reaches (no widening unless the control file asks for it).
TEST_F(Analysis_Test, ExcludedRegionReachesAsFarAsItsWideningFactor) {
  auto& s = PATTERN_SETTINGS;
  s.Nex(1) = 1;
  s.LowT(1, 1) = 30.5f;  // 0.5 degrees above the reflection; Wdt x FWHM = 1.6
  s.HighT(1, 1) = 31.0f;
  const std::string one = " => Total number of \"independent\" reflections:      1";
  EXPECT_TRUE(Has(Analysis(1), one));
  s.EXCL_WIDEN(1) = 1.0f;
  rt::close(Summary_Unit);
  rt::open(Summary_Unit, rt::Open{.file = "job.sum", .status = rt::Status::Replace});
  EXPECT_TRUE(Has(Analysis(1), " => Total number of \"independent\" reflections:      0"));
}

// The reflections looked at are those of the phases the codes keep.
TEST_F(Analysis_Test, ReflectionsOfAnExcludedPhaseAreNotCounted) {
  PHASE_SETTINGS.PHASE_EXCLUDED(1) = true;
  EXPECT_TRUE(Has(Analysis(1), " => Total number of \"independent\" reflections:      0"));
}

// Degenerate figures (no reflection counted, a zero chi-square of set B, a
// zero sum of the observed counts) leave quotients with a zero denominator:
// every figure of the summary stays a number, those quotients print as 0.
TEST_F(Analysis_Test, ZeroDenominatorsPrintAsZero) {
  PHASE_SETTINGS.PHASE_EXCLUDED(1) = true;
  PATTERN_STATISTICS.B(1).Chi2 = 0.0f;
  PATTERN_STATISTICS.A(1).SumYobs = 0.0f;
  PATTERN_STATISTICS.A(1).SumYnet = 0.0f;
  const auto sum = Analysis(1);
  const std::regex not_finite(R"((^|[^A-Za-z])(nan|inf|infinity)([^A-Za-z]|$))", std::regex::icase);
  for (const std::string& line : sum) EXPECT_FALSE(std::regex_search(line, not_finite)) << line;
  EXPECT_TRUE(Has(sum, "    D (angstroms  ) =>     0.0000    0.0000"));
  EXPECT_TRUE(Has(sum, "    SCOR(expected Si) =       0.0000      0.0000      0.0000"));
  EXPECT_TRUE(Has(sum, "  Expected Rp (background uncorrected):     0.00 Observed->     0.00"));
}

// The expected R-factors put simulated counting noise on the observed points,
// drawn from the run's seed: one seed gives the same expected figures however
// often the analysis runs, another seed other ones, and the observed figures
// never move. (A seed of 0 leaves the choice to the run time, which takes the
// clock: only a seed given in the control file repeats the figures.)
TEST_F(Analysis_Test, ExpectedRFactorsFollowTheSeed) {
  auto& A = PATTERN_STATISTICS.A(1);
  A.SumYobs = A.SumYnet = 0.0f;
  for (int32_t i = 1; i <= Points; ++i) {
    A.SumYobs += POINT_ARRAYS.Y(i, 1);
    A.SumYnet += POINT_ARRAYS.Y(i, 1) - POINT_ARRAYS.BK(i, 1);
  }
  A.Rp = 5.0f;
  A.cRp = 7.0f;
  // The lines of the expected and observed R-factors and their ratio.
  auto figures = [](int32_t seed) {
    PATTERN_SETTINGS.Seed.fill(seed);
    rt::close(Summary_Unit);
    rt::open(Summary_Unit, rt::Open{.file = "job.sum", .status = rt::Status::Replace});
    std::vector<std::string> lines;
    for (const std::string& l : Analysis(1))
      if (l.starts_with("  Expected") || l.starts_with("  -> Ratio")) lines.push_back(l);
    return lines;
  };
  const auto first = figures(17);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(figures(17), first);
  const auto other = figures(23);
  ASSERT_EQ(other.size(), 3u);
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_NE(other[k], first[k]);
    const size_t observed = first[k].find(" Observed->");
    ASSERT_NE(observed, std::string::npos);
    EXPECT_EQ(other[k].substr(observed), first[k].substr(observed));
  }
  EXPECT_TRUE(first[0].ends_with(" Observed->     5.00")) << first[0];
  EXPECT_TRUE(first[1].ends_with(" Observed->     7.00")) << first[1];
}

}  // namespace
}  // namespace brovenix::testing
