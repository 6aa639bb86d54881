// Agreement factors of integrated intensities: overlap groups, excluded
// observations, weights, twin fractions, the chi-square rescaling, and the
// bad-reflection file of the final list, on fixtures whose calculated values
// are set directly.
#include "engine/integrated/integrated_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <omp.h>
#include <unistd.h>

#include "crystlib/formats/tests/formats_test_support.h"
#include "engine/input/reflection_generation.h"
#include "engine/integrated/integrated_intensities.h"
#include "engine/integrated/tests/integrated_test_support.h"
#include "engine/profiles/team_lines.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/magnetic_structure_factors.h"
#include "engine/structure_factors/superspace_phase_records.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

constexpr int32_t MaxR = 30;

struct Refl {
  int h, k, l, code;
  float gobs, sigma, ff, corr = 1.0f, stl = 0.1f;
};

class Statistics : public ::testing::Test {
 protected:
  void SetUp() override {
    // the listings and reflection files are written by bare names
    folder_.emplace("enginestats");
    testing::Reset_Integrated_Arrays(MaxR);
    INTEGRATED_STATISTICS.reset();
    RUN_ARRAYS.NPATT = 1;
    POINT_ARRAYS.IWW.allocate(MaxR, 1);
    RUN_ARRAYS.WGHT.allocate(1);
    PATTERN_SETTINGS.Ls2(1) = 0;
    PHASE_PATTERN_PARAMETERS.Irf(1, 1) = 4;
    PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 1, 1) = 2.0f;  // scale
    PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 2, 1) = 3.0f;  // scale of code 2
  }
  // reflections of phase 1 in file order, with the reader's sums over the
  // observed ones (Gobs >= RMub sigma, code not 0)
  void Reflections(const std::vector<Refl>& list) {
    auto& P = PHASE_SETTINGS;
    P.NREF_SX(1, 1) = static_cast<int32_t>(list.size());
    int32_t r = Integrated_Block_Of(1, 1).last;
    for (const Refl& o : list) {
      int32_t w = 0;
      ASSERT_TRUE(Pack_Irefs(o.h, o.k, o.l, 1, 1, w));
      auto& R = REFLECTION_ARRAYS;
      R.IREFS(r, 1) = w, R.ICOD(r, 1) = o.code, R.FOBS(r, 1) = o.gobs, R.SIGM(r, 1) = o.sigma;
      R.FF(r, 1) = o.ff, R.CORR(r, 1) = o.corr, R.REFS(r, 4, 1) = o.stl, R.MLT(r, 1) = 1;
      if (o.code != 0 && o.gobs >= PHASE_PATTERN_PARAMETERS.RMub(1, 1) * o.sigma) {
        ++P.Nobserv(1, 1);
        P.SumF2(1, 1) += o.gobs;
        P.SumF(1, 1) += std::sqrt(std::fabs(o.gobs));
      }
      --r;
    }
  }
  void TearDown() override {
    rt::close_all_units();
    folder_.reset();
  }

 private:
  std::optional<testing::Own_Folder> folder_;
};

// Every case: the reflections, the settings, the expected effective count
// and the weighted sum of squared differences (chi-square times N - P).
TEST_F(Statistics, ChiSquareOfTheWalk) {
  struct Case {
    const char* what;
    std::vector<Refl> refl;
    int32_t ipow = 0, iwg = 0, domains = 0;
    float rmub = 0.0f, rmuc = 0.0f, stored_chi2 = 0.0f, wc = 0.0f;
    int32_t n_eff;
    float wd2;
    float wa = 0.0f, wb = 0.0f, wf = 0.0f;  // a, b and f of Iwg 3
    int32_t weightless = 0;                 // observations left out for a variance <= 0 (not in N)
  };
  // Iwg 3 with a = 0.1, f = 1/3: a negative Gobs enters P as zero (Gcal 14).
  const float pn = 14.0f * 2.0f / 3.0f, vn = 4.0f + 0.01f * pn * pn + 0.5f * pn;
  const float q = 1.0f - std::exp(-0.5f * 0.25f);  // Iwg 3, c = -0.5, s = 0.5
  const std::vector<Case> cases = {
      {"group of three powder reflections: the third carries the sum",
       {{1, 0, 0, 1, -1.0f, 1.0f, 5.0f}, {1, 1, 0, 1, -1.0f, 1.0f, 6.0f}, {1, 1, 1, 1, 50.0f, 2.0f, 7.0f}}, 2, 0, 0,
       0.0f, 0.0f, 0.0f, 0.0f, 1, (50.0f - 2.0f * 18.0f) * (50.0f - 2.0f * 18.0f) / 4.0f},
      {"single crystal: a negative Gobs is an observation like any other",
       {{1, 0, 0, 1, -1.0f, 1.0f, 5.0f}, {1, 1, 1, 1, 50.0f, 2.0f, 7.0f}}, 0, 0, 0, -10.0f, 0.0f, 0.0f, 0.0f, 2,
       121.0f + 36.0f * 36.0f / 4.0f},
      {"below RMub sigma and code 0 are left out",
       {{1, 0, 0, 1, 3.0f, 1.0f, 5.0f}, {2, 0, 0, 0, 50.0f, 1.0f, 5.0f}, {1, 1, 1, 1, 50.0f, 2.0f, 7.0f}}, 0, 0, 0,
       4.0f, 0.0f, 0.0f, 0.0f, 1, 36.0f * 36.0f / 4.0f},
      {"Iwg 3 with c = -0.5 at s = 0.5",
       {{1, 1, 1, 1, 50.0f, 2.0f, 7.0f, 1.0f, 0.5f}}, 0, 3, 0, 0.0f, 0.0f, 0.0f, -0.5f, 1, q * 36.0f * 36.0f / 4.0f},
      {"Iwg 2: variance sigma^2 + 0.04 ((Gobs + 2 Gcal) / 3)^2",
       {{1, 1, 1, 1, 50.0f, 2.0f, 7.0f}}, 0, 2, 0, 0.0f, 0.0f, 0.0f, 0.0f, 1,
       36.0f * 36.0f / (4.0f + 0.04f * 26.0f * 26.0f)},
      {"twin fractions 0.3 / 0.7 of the scale",
       {{1, 1, 1, 1, 50.0f, 1.0f, 10.0f}, {2, 0, 0, 2, 50.0f, 1.0f, 10.0f}}, 0, 0, 2, 0.0f, 0.0f, 0.0f, 0.0f, 2,
       44.0f * 44.0f + 36.0f * 36.0f},
      {"RMuc 1 with a stored chi-square of 0.05: no rescaling",
       {{1, 1, 1, 1, 50.0f, 2.0f, 7.0f}}, 0, 0, 0, 0.0f, 1.0f, 0.05f, 0.0f, 1, 36.0f * 36.0f / 4.0f},
      {"RMuc 1 with a stored chi-square of 2: variances doubled",
       {{1, 1, 1, 1, 50.0f, 2.0f, 7.0f}}, 0, 0, 0, 0.0f, 1.0f, 2.0f, 0.0f, 1, 36.0f * 36.0f / 8.0f},
      {"Iwg 3: a negative Gobs used (RMub -1000) enters P as zero",
       {{1, 1, 1, 1, -20.0f, 2.0f, 7.0f}}, 0, 3, 0, -1000.0f, 0.0f, 0.0f, 0.0f, 1, 34.0f * 34.0f / vn, 0.1f, 0.5f,
       1.0f / 3.0f},
      {"Iwg 3: a variance below zero (b = -5) leaves the observation out",
       {{1, 1, 1, 1, 50.0f, 2.0f, 7.0f}, {1, 0, 0, 1, 10.0f, 2.0f, 0.1f}}, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0f, 1,
       9.8f * 9.8f / (4.0f + 0.0004f - 1.0f), 0.1f, -5.0f, 0.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    auto& P = PHASE_SETTINGS;
    P.ipow(1, 1) = c.ipow;
    P.N_Domains(1) = c.domains;
    PATTERN_SETTINGS.Iwg(1) = c.iwg;
    RUN_ARRAYS.WGHT(1).c = c.wc;
    RUN_ARRAYS.WGHT(1).a = c.wa, RUN_ARRAYS.WGHT(1).b = c.wb, RUN_ARRAYS.WGHT(1).f = c.wf;
    PHASE_PATTERN_PARAMETERS.RMub(1, 1) = c.rmub;
    PHASE_PATTERN_PARAMETERS.RMuc(1, 1) = c.rmuc;
    P.Chi2_Intens(1, 1) = c.stored_chi2;
    if (c.domains != 0) PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 2, 1) = 0.3f;
    INTEGRATED_STATISTICS.Refined_Params[0] = 0;
    Reflections(c.refl);
    P.Nobserv(1, 1) = 5;  // N - P = 5
    WRITE_REFLECTIONS(1, 1, 2, 1);
    EXPECT_EQ(INTEGRATED_STATISTICS.N_eff, c.n_eff);
    const float dof = 5.0f - static_cast<float>(c.weightless);
    EXPECT_NEAR(P.Chi2_Intens(1, 1), c.wd2 / dof, 1.0e-4f * c.wd2);
  }
}

// Without a list to write, the statistics are worked out on a team of
// threads (as tasks when called on one thread of a region, as the cycle's
// chi-square does); the final list (mode 1) walks the reflections on one.
// On teams of 1, 2, 5 and 8 threads, in modes 0 and 2, every result and the
// plotted pattern are the walk's, bit for bit: overlap groups of negative
// observations, code 0, a second domain code, satellites and magnetic
// reflections of a separated phase, each weighting scheme, the chi-square
// rescaling, twin fractions, flipping ratios. The largest weighted
// difference (mode 0 alone) is the same on every team.
TEST_F(Statistics, TheTeamGivesTheWalksResults) {
  struct Case {
    const char* what;
    int32_t ipow, iwg, domains, itypd;
    float rmuc;
  };
  const Case cases[] = {{"single crystal, sigma^2", 0, 0, 0, 0, 0.0f},
                        {"overlap groups, Iwg 2", 1, 2, 0, 0, 0.0f},
                        {"overlap groups, Iwg 3, variances rescaled", 2, 3, 0, 0, 1.0f},
                        {"Iwg 1, twin fractions", 0, 1, 2, 0, 0.0f},
                        {"flipping ratios in groups", 1, 0, 0, 2, 0.0f}};
  std::vector<Refl> list;
  for (int i = 0; i < MaxR; ++i) {
    const float x = static_cast<float>(i);
    // every fifth observation negative, every seventh of code 0
    list.push_back({1 + i % 4, i % 3, i % 5, i % 7 == 4 ? 0 : 1 + i % 2, i % 5 == 3 ? -2.0f - 0.3f * x : 10.0f + 3.7f * x,
                    1.0f + 0.13f * x, 5.0f + 2.9f * static_cast<float>(i % 11), 0.9f + 0.01f * x, 0.05f + 0.017f * x});
  }
  const auto run = [&](const Case& c, int32_t mode, int32_t threads, bool in_region) {
    rt::close_all_units();
    SetUp();
    JOB_NAMES.CODFIL = rt::fit("teamjob", Name_Length);
    rt::open(Listing_Unit, rt::Open{.file = "teamjob.out", .status = rt::Status::Replace});
    rt::open(Summary_Unit, rt::Open{.file = "teamjob.sum", .status = rt::Status::Replace});
    auto& P = PHASE_SETTINGS;
    auto& pp = PHASE_PATTERN_PARAMETERS;
    P.ipow(1, 1) = c.ipow, P.itypd(1, 1) = c.itypd, P.N_Domains(1) = c.domains;
    P.Jbt(1) = 10, P.Nvk(1) = 1;
    if (c.domains != 0) pp.PHASE_PAR(1, 2, 1) = 0.3f;
    PATTERN_SETTINGS.Iwg(1) = c.iwg;
    RUN_ARRAYS.WGHT(1).a = 0.1f, RUN_ARRAYS.WGHT(1).b = 0.5f, RUN_ARRAYS.WGHT(1).c = -0.5f, RUN_ARRAYS.WGHT(1).f = 0.3f;
    pp.RMub(1, 1) = -1.0f, pp.RMuc(1, 1) = c.rmuc;
    P.Chi2_Intens(1, 1) = 1.7f;
    Reflections(list);
    P.MeanVariance(1, 1) = 2.3f;
    int32_t r = Integrated_Block_Of(1, 1).last;
    for (int i = 0; i < MaxR; ++i) REFLECTION_ARRAYS.IHKL(r--, 1) = i % 3;
    PATTERN_SETTINGS.Ls2(1) = 4, PATTERN_SETTINGS.Ipr(1) = 0, PATTERN_SETTINGS.Pattern_To_Plot = 1;
    auto& pts = POINT_ARRAYS;
    pts.Y.allocate(MaxR, 1), pts.YC.allocate(MaxR, 1), pts.TXV.allocate(MaxR, 1);
    omp_set_num_threads(threads);
    if (in_region) {
#pragma omp parallel
      if (omp_get_thread_num() == 0) WRITE_REFLECTIONS(1, 1, mode, 1);
    } else {
      WRITE_REFLECTIONS(1, 1, mode, 1);
    }
    const auto& st = INTEGRATED_STATISTICS;
    std::vector<uint32_t> bits;
    for (const float v : {P.Chi2_Intens(1, 1), P.RF2_Intens(1, 1), P.SumF2w(1, 1), P.SumF2w_Fund(1, 1), P.SumF2w_Sat(1, 1),
                          st.RF, st.RF2w, pp.R_NUCLEAR(1, 1), pp.R_MAGNETIC(1, 1)})
      bits.push_back(std::bit_cast<uint32_t>(v));
    for (int32_t i = 1; i <= PATTERN_SETTINGS.NPTS(1); ++i)
      for (const float v : {pts.Y(i, 1), pts.YC(i, 1), pts.TXV(i, 1)}) bits.push_back(std::bit_cast<uint32_t>(v));
    bits.push_back(static_cast<uint32_t>(st.N_eff));
    return std::make_tuple(bits, st.EXCLUSION_FLAG, std::bit_cast<uint32_t>(st.Max_Dif_Sigma));
  };
  const int32_t threads = omp_get_max_threads();
  for (const Case& c : cases)
    for (const int32_t mode : {0, 2}) {
      SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(mode));
      const auto walk = run(c, 1, 1, false);
      EXPECT_GT(std::get<0>(walk).back(), 5u);  // effective reflections
      const uint32_t max_dif = std::get<2>(run(c, mode, 1, false));
      if (mode == 0) {
        EXPECT_GT(std::bit_cast<float>(max_dif), 0.0f);
      }
      for (const int32_t t : {1, 2, 5, 8})
        for (const bool in_region : {false, true}) {
          SCOPED_TRACE(std::to_string(t) + (in_region ? " threads, in a region" : " threads"));
          const auto team = run(c, mode, t, in_region);
          EXPECT_EQ(std::get<0>(team), std::get<0>(walk));
          EXPECT_EQ(std::get<1>(team), std::get<1>(walk));
          EXPECT_EQ(std::get<2>(team), max_dif);
        }
    }
  omp_set_num_threads(threads);
}

// R-factors of one observed reflection and a second whose group sum matches,
// and P of the phase in N - P.
TEST_F(Statistics, AgreementFactors) {
  Reflections({{1, 1, 1, 1, 64.0f, 4.0f, 8.0f}, {2, 0, 0, 1, 36.0f, 3.0f, 18.0f}});
  INTEGRATED_STATISTICS.Refined_Params[0] = 1;
  WRITE_REFLECTIONS(1, 1, 2, 1);
  const auto& P = PHASE_SETTINGS;
  // Gcal 16 and 36: RF2 = 100 * 48 / 100, RF = 100 * |8 - 4| / (8 + 6)
  EXPECT_NEAR(P.RF2_Intens(1, 1), 48.0f, 1.0e-4f);
  EXPECT_NEAR(INTEGRATED_STATISTICS.RF, 100.0f * 4.0f / 14.0f, 1.0e-4f);
  EXPECT_NEAR(P.Chi2_Intens(1, 1), 144.0f, 1.0e-3f);  // 48^2 / 16 / (2 - 1)
  EXPECT_NEAR(INTEGRATED_STATISTICS.RF2w, 100.0f * std::sqrt(144.0f / (256.0f + 144.0f)), 1.0e-3f);
}

// The final list writes the bad-reflection file: its heading, then the
// single-line reflections beyond 0.6 of the largest weighted difference of
// the last mode-0 call; an excluded reflection has r = 0 and no line.
TEST_F(Statistics, BadReflectionFile) {
  JOB_NAMES.CODFIL = rt::fit("statjob", Name_Length);
  rt::open(Listing_Unit, rt::Open{.file = "statjob.out", .status = rt::Status::Replace});
  rt::open(Summary_Unit, rt::Open{.file = "statjob.sum", .status = rt::Status::Replace});
  Reflections({{1, 1, 1, 1, 50.0f, 1.0f, 20.0f}, {2, 0, 0, 1, 50.0f, 1.0f, 24.0f}, {2, 2, 0, 0, 50.0f, 1.0f, 5.0f}});
  WRITE_REFLECTIONS(1, 1, 0, 1);
  EXPECT_FLOAT_EQ(INTEGRATED_STATISTICS.Max_Dif_Sigma, 10.0f);
  WRITE_REFLECTIONS(1, 1, 1, 1);
  rt::close(Listing_Unit);
  rt::close(Summary_Unit);
  std::ifstream in("statjob_bad_refl.hkl");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::vector<std::string> expected = {
      "  LIST OF REFLECTIONS WITH DELTA/SIGMA > 0.60*max(DELTA/SIGMA)",
      "  ------------------------------------------------------------",
      "  => PCR-file:statjob.pcr",
      "  => F2cal= scale*Corr*F2",
      "   h   k   l ivk   cod      F2obs         F2cal       Dif/sig   ",
      "   1   1   1   0     1      50.0000      40.0000       10.0000",
  };
  EXPECT_EQ(lines, expected);
  std::ifstream sum("statjob.sum");
  std::stringstream text;
  text << sum.rdbuf();
  EXPECT_NE(text.str().find("     R-Factors and Chi2 for Integrated Intensity Pattern #  1\n"), std::string::npos);
  EXPECT_NE(text.str().find(" =>  N_eff Reflect.:      2 with I >  0.00 sigma\n"), std::string::npos) << text.str();
}

// The final list of some seven hundred reflections (its lines made in blocks
// on the team): on every team the same text, every reflection's lines in
// the walk's order with its kind's layout -- one line a member, and a
// closing reflection of overlap groups its own line and the group's.
TEST_F(Statistics, FinalListKeepsTheWalksOrderOnAnyTeam) {
  constexpr int32_t Count = 700;
  int32_t ipow = 0;
  const auto member = [&](int i) { return ipow != 0 && i % 3 != 2 && i % 5 == 0; };
  const auto list_text = [&](int32_t threads) {
    rt::close_all_units();
    SetUp();
    testing::Reset_Integrated_Arrays(Count);
    RUN_ARRAYS.NPATT = 1;
    RUN_ARRAYS.WGHT.allocate(1);
    PHASE_PATTERN_PARAMETERS.Irf(1, 1) = 4;
    PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 1, 1) = 2.0f;
    PHASE_PATTERN_PARAMETERS.RMub(1, 1) = -1.0f;
    PHASE_SETTINGS.ipow(1, 1) = ipow;
    JOB_NAMES.CODFIL = rt::fit("listjob", Name_Length);
    rt::open(Listing_Unit, rt::Open{.file = "listjob.out", .status = rt::Status::Replace});
    rt::open(Summary_Unit, rt::Open{.file = "listjob.sum", .status = rt::Status::Replace});
    std::vector<Refl> list;
    for (int i = 0; i < Count; ++i) {
      // groups of one to three: a member's observation is negative (its
      // group's comes with the closing reflection)
      const float x = static_cast<float>(i);
      list.push_back({i / 100, (i / 10) % 10, i % 10, i % 13 == 6 ? 0 : 1, member(i) ? -1.0f : 10.0f + 0.37f * x,
                      1.0f + 0.01f * x, 3.0f + 0.29f * static_cast<float>(i % 17), 1.0f, 0.05f + 0.001f * x});
    }
    Reflections(list);
    omp_set_num_threads(threads);
    WRITE_REFLECTIONS(1, 1, 1, 1);
    rt::close(Listing_Unit);
    rt::close(Summary_Unit);
    std::ifstream in("listjob.out");
    std::stringstream t;
    t << in.rdbuf();
    return t.str();
  };
  const int32_t threads = omp_get_max_threads();
  for (const int32_t kind : {0, 1, 2}) {
    ipow = kind;
    SCOPED_TRACE("iPow " + std::to_string(ipow));
    const std::string alone = list_text(1);
    for (const int32_t t : {2, 4, 7}) EXPECT_EQ(list_text(t), alone) << t << " threads";
    // the reflection lines: each starts with its h k l (4i4), in file order
    std::istringstream lines(alone);
    std::vector<std::string> hkl;
    int32_t second_lines = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.size() > 22 && line.compare(0, 22, std::string(22, ' ')) == 0) ++second_lines;
      else if (line.size() > 200 && line.compare(0, 4, "   h") != 0) hkl.push_back(line.substr(0, 12));  // not the heading
    }
    ASSERT_EQ(hkl.size(), static_cast<size_t>(Count));
    for (int i = 0; i < Count; ++i)
      ASSERT_EQ(hkl[static_cast<size_t>(i)], rt::write_string("(3i4)", i / 100, (i / 10) % 10, i % 10)) << i;
    int32_t closings = 0;
    for (int i = 0; i < Count; ++i) closings += !member(i);
    EXPECT_EQ(second_lines, ipow == 0 ? 0 : closings);
  }
  omp_set_num_threads(threads);
}

// A file's lines made in blocks on the team reach it in their order, the
// blocks written many at a time (some 280 kB here: more than one write); a
// line that fails stops the writing with every line before it in the file
// and none after it, whichever write it falls in.
TEST_F(Statistics, TeamLinesReachTheFileInOrderUpToAFailingLine) {
  const int32_t threads = omp_get_max_threads();
  const bool follows = PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD;
  PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = false;  // the team asked for, however small the work
  constexpr int32_t Count = 5000;
  const auto line_of = [](int32_t i) {
    return " line " + std::to_string(i) + std::string(static_cast<size_t>(i % 97), 'x') + "\n";
  };
  for (const int32_t team : {1, 4}) {
    for (const int32_t fails : {-1, 0, 700, Count - 1}) {
      SCOPED_TRACE(::testing::Message() << team << " threads, line " << fails << " fails");
      omp_set_num_threads(team);
      rt::open(Listing_Unit, rt::Open{.file = "lines.out", .status = rt::Status::Replace});
      const auto write = [&] {
        Write_Lines_On_Team(Listing_Unit, Count, 64, 1.0e6, [&](std::string& text, int32_t i) {
          if (i == fails) throw std::runtime_error("the line fails");
          text += line_of(i);
        });
      };
      if (fails < 0) write();
      else EXPECT_THROW(write(), std::runtime_error);
      rt::close(Listing_Unit);
      std::string want;
      for (int32_t i = 0; i < (fails < 0 ? Count : fails); ++i) want += line_of(i);
      std::ifstream in("lines.out");
      std::stringstream got;
      got << in.rdbuf();
      EXPECT_EQ(got.str().size(), want.size());
      EXPECT_TRUE(got.str() == want);
    }
  }
  omp_set_num_threads(threads);
  PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = follows;
}

// Every negative observation used (RMub -1000) with a weighting scheme whose
// variance comes out below zero for one of them: the listing counts the
// observation left out, and the limit is printed as a number.
TEST_F(Statistics, WeightlessObservationsAreCountedAndALowLimitIsPrinted) {
  JOB_NAMES.CODFIL = rt::fit("statjob", Name_Length);
  rt::open(Listing_Unit, rt::Open{.file = "statjob.out", .status = rt::Status::Replace});
  rt::open(Summary_Unit, rt::Open{.file = "statjob.sum", .status = rt::Status::Replace});
  PATTERN_SETTINGS.Iwg(1) = 3;
  RUN_ARRAYS.WGHT(1).a = 0.1f, RUN_ARRAYS.WGHT(1).b = -5.0f;
  PHASE_PATTERN_PARAMETERS.RMub(1, 1) = -1000.0f;
  Reflections({{1, 1, 1, 1, 50.0f, 2.0f, 7.0f}, {1, 0, 0, 1, -10.0f, 2.0f, 0.1f}});
  WRITE_REFLECTIONS(1, 1, 1, 1);
  EXPECT_EQ(INTEGRATED_STATISTICS.N_eff, 1);
  rt::close(Listing_Unit);
  rt::close(Summary_Unit);
  const auto text = [](const char* name) {
    std::ifstream in(name);
    std::stringstream t;
    t << in.rdbuf();
    return t.str();
  };
  EXPECT_NE(text("statjob.out").find(" => Observations excluded from the fit, their variance being <= 0:     1\n"),
            std::string::npos);
  EXPECT_NE(text("statjob.sum").find(" =>  N_eff Reflect.:      1 with I > -1000.00 sigma\n"), std::string::npos)
      << text("statjob.sum");
}

// A flipping ratio is compared as calculated: its scale and extinction are
// inside the ratio, so neither the phase's scale nor the stored cross-term
// extinction multiplies it again.
TEST_F(Statistics, FlippingRatioIsNotScaledAgain) {
  PHASE_SETTINGS.itypd(1, 1) = 2;  // scale 2 from the fixture
  Reflections({{1, 1, 0, 1, 1.20f, 0.02f, 1.15f, 0.8f, 0.1f}});
  WRITE_REFLECTIONS(1, 1, 2, 1);
  EXPECT_NEAR(PHASE_SETTINGS.Chi2_Intens(1, 1), 6.25f, 1.0e-3f);  // (0.05 / 0.02)^2 / (1 - 0)
  EXPECT_NEAR(PHASE_SETTINGS.RF2_Intens(1, 1), 100.0f * 0.05f / 1.2f, 1.0e-3f);
}

// Flipping ratios: the final list (the list's own Dif/sig, with a zero sigma
// replaced by 1.0E-5, magnetic amplitudes in 10^-12 cm), the pattern's
// flipping-ratio file, and the agreement factors against the reader's sums.
TEST_F(Statistics, FlippingRatioListAndAgreementFactors) {
  JOB_NAMES.CODFIL = rt::fit("flipjob", Name_Length);
  std::remove("flipjob.hkl");
  std::remove("flipjob1.hkl");
  rt::open(Listing_Unit, rt::Open{.file = "flipjob.out", .status = rt::Status::Replace});
  rt::open(Summary_Unit, rt::Open{.file = "flipjob.sum", .status = rt::Status::Replace});
  auto& R = REFLECTION_ARRAYS;
  for (auto* a : {&R.GGI, &R.CCI, &R.ASFA, &R.BSFA, &R.HALFL, &R.HALFG, &R.GAM}) a->allocate(MaxR, 1);
  PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 1, 1) = 1.0f;
  PHASE_SETTINGS.itypd(1, 1) = 2;
  PATTERN_SETTINGS.Hkl(1) = 2;
  Reflections({{1, 1, 0, 1, 1.20f, 0.02f, 1.15f, 1.0f, 0.1f}, {2, 0, 0, 1, 0.75f, 0.0f, 0.875f, 1.0f, 0.2f}});
  const int32_t a = Integrated_Block_Of(1, 1).last, b = a - 1;
  R.GGI(a, 1) = 1.85f, R.ASFA(a, 1) = 1.0f, R.HALFL(a, 1) = 0.98f, R.HALFG(a, 1) = 0.97f, R.GAM(a, 1) = 0.5f;
  R.GGI(b, 1) = 1.81f, R.CCI(b, 1) = -0.1f, R.BSFA(b, 1) = 2.0f, R.HALFL(b, 1) = 1.0f, R.HALFG(b, 1) = 1.0f, R.GAM(b, 1) = 1.0f;
  auto& P = PHASE_SETTINGS;
  P.SumF2(1, 1) = 0.45f;       // sum |1 - Flipobs|
  P.SUM_FLIP(1, 1) = 1.95f;    // sum |Flipobs|
  P.SUM_W_FLIP2(1, 1) = 100.0f;
  WRITE_REFLECTIONS(1, 1, 1, 1);
  // a second list (another phase) adds to the open file instead of replacing it
  WRITE_REFLECTIONS(1, 1, 1, 1);
  rt::close(Listing_Unit);
  rt::close(Summary_Unit);
  rt::close(10);
  auto read = [](const std::string& name) {
    std::ifstream in(name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  };
  std::vector<std::string> out = read("flipjob.out");
  ASSERT_GE(out.size(), 5u);
  const std::vector<std::string> list(out.begin(), out.begin() + 5);
  const std::vector<std::string> expected = {
      " => Flipping Ratios (I+/I-), Mag(A)&Mag(B) in 10^-12 cm:",
      "   h   k   l ivk   cod  (I+/I-)obs  (I+/I-)cal    Dif/sig      Nucl(A)     Nucl(B)      Mag(A)      Mag(B)   "
      "Extinction(Yp)  (Ym)        (Ypm)       Sinthet/lamb    q2=sin^2(alpha)",
      "   1   1   0   0     1      1.2000      1.1500      2.5000      1.8500      0.0000      0.2695      0.0000"
      "      0.9800      0.9700      1.0000            0.10000       0.50000",
      "   2   0   0   0     1      0.7500      0.8750 -12500.0000      1.8100     -0.1000      0.0000      0.5391"
      "      1.0000      1.0000      1.0000 Excl       0.20000       1.00000",
      "",
  };
  EXPECT_EQ(list, expected);
  std::vector<std::string> hkl = read("flipjob1.hkl");
  if (hkl.empty()) hkl = read("flipjob.hkl");
  ASSERT_EQ(hkl.size(), 8u);
  EXPECT_EQ(hkl[4], hkl[0]);
  EXPECT_EQ(hkl[0], " => Flipping Ratios (I+/I-):");
  EXPECT_EQ(hkl[2], "   1   1   0     1      1.2000      1.1500      2.5000      1.8500      0.0000      0.2695      0.0000"
                    "      0.9800      0.9700      1.0000            0.10000       0.50000       0.00000       0.00000");
  // The second ratio has a zero sigma, so no weight: it is left out as the
  // normal equations leave it out. RFlip = 100 x 0.05 / 1.95, R(1-Flip) =
  // 100 x 0.05 / 0.45; sum w d^2 = 6.25 over N - P = 1, sum w (1 - Flipobs)^2 = 100
  std::ifstream sum("flipjob.sum");
  std::stringstream text;
  text << sum.rdbuf();
  const std::string want =
      " => Phase:  1\n"
      " =>    RFlip-factor      = 100 x      Sum{ |Flipobs-Flipcalc|}   /Sum{ |Flipobs|}        =   2.564    \n"
      " =>    RFlipW-factor     = 100 x SQRT(Sum{w|Flipobs-Flipcalc|^2} /Sum{w|Flipobs|^2})     =   25.00    \n"
      " =>    R(1-Flip)-factor  = 100 x      Sum{ |Flipobs-Flipcalc|}   /Sum{ |1.0-Flipobs|}    =   11.11    \n"
      " =>    R(1-Flip)W-factor = 100 x SQRT(Sum{w|Flipobs-Flipcalc|^2} /Sum{w|1.0-Flipobs|^2}) =   25.00    \n"
      " =>    Chi2(I+/I-)       =           (Sum{w|Flipobs-Flipcalc|^2})/(N-P)                  =   6.250    \n"
      " =>  N_eff Reflect.:      1 with Rflip >  0.00 sigma\n";
  EXPECT_NE(text.str().find(want), std::string::npos) << text.str();
}

// Flipping ratios of a powder or twinned crystal (iPow 1) form overlap
// groups: the unobserved member gets its member line, the reflection that
// closes the group its observed-member line and the group line.
TEST_F(Statistics, FlippingRatioGroupsOfATwinnedCrystalAreListed) {
  JOB_NAMES.CODFIL = rt::fit("flipgroup", Name_Length);
  rt::open(Listing_Unit, rt::Open{.file = "flipgroup.out", .status = rt::Status::Replace});
  rt::open(Summary_Unit, rt::Open{.file = "flipgroup.sum", .status = rt::Status::Replace});
  PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 1, 1) = 1.0f;
  PHASE_SETTINGS.itypd(1, 1) = 2;
  PHASE_SETTINGS.ipow(1, 1) = 1;
  Reflections({{1, 1, 0, 1, -1.0f, 0.02f, 0.5f, 1.0f, 0.1f}, {2, 0, 0, 1, 1.20f, 0.02f, 0.6f, 1.0f, 0.2f}});
  WRITE_REFLECTIONS(1, 1, 1, 1);
  rt::close(Listing_Unit);
  rt::close(Summary_Unit);
  std::ifstream in("flipgroup.out");
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  const auto starts = [&](const std::string& head) {
    return std::count_if(out.begin(), out.end(), [&](const std::string& l) { return l.rfind(head, 0) == 0; });
  };
  EXPECT_EQ(starts("   1   1   0   0     1"), 1);  // the member
  EXPECT_EQ(starts("   2   0   0   0     1"), 1);  // the reflection that closes the group
  // The group: its observation, the sum of the members' ratios, (1.2 - 1.1) / 0.02.
  const std::string group = rt::write_string("(22x,2f13.4,14x,f14.4)", 1.2f, 1.1f, 5.0f);
  EXPECT_EQ(std::count(out.begin(), out.end(), group), 1) << group;
}

// Magnetic amplitudes extracted from flipping ratios (|Fou| 6): the long
// list with Mag(Obs), Sig(Mag), Sol.(+) and Sol.(-), the same amplitudes on
// the flipping-ratio file, and R_Mag on the summary and the listing; numpy
// recomputes the agreement factors from the written file.
TEST_F(Statistics, ExtractedMagneticAmplitudesAndMagneticRFactor) {
  // a code of this process: the whole test program may run beside this case
  const std::string code = "magflip_" + std::to_string(::getpid());
  JOB_NAMES.CODFIL = rt::fit(code, Name_Length);
  for (const char* f : {".hkl", "1.hkl", ".fou"}) std::remove((code + f).c_str());
  rt::open(Listing_Unit, rt::Open{.file = code + ".out", .status = rt::Status::Replace});
  rt::open(Summary_Unit, rt::Open{.file = code + ".sum", .status = rt::Status::Replace});
  rt::open(9, rt::Open{.file = code + ".fou", .status = rt::Status::Replace});
  auto& R = REFLECTION_ARRAYS;
  for (auto* a : {&R.GGI, &R.CCI, &R.ASFA, &R.BSFA, &R.HALFL, &R.HALFG, &R.GAM, &R.ALFI, &R.BETI, &R.FHASEN})
    a->allocate(MaxR, 1), a->fill(0.0f);
  R.Aux_Arr.allocate(4, MaxR);
  R.Aux_Arr.fill(0.0f);
  PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 1, 1) = 1.0f;
  PHASE_SETTINGS.itypd(1, 1) = 2;
  PATTERN_SETTINGS.Hkl(1) = 2;
  PATTERN_SETTINGS.Fou(1) = 6;
  PHASE_PATTERN_PARAMETERS.RMub(1, 1) = 3.0f;
  // the third ratio is below 3 sigma: excluded from RFlip, kept in R_Mag
  Reflections({{1, 1, 0, 1, 1.20f, 0.02f, 1.15f, 1.0f, 0.1f},
               {2, 0, 0, 1, 0.75f, 0.01f, 0.80f, 1.0f, 0.2f},
               {1, 1, 2, 1, 1.05f, 0.50f, 1.02f, 1.0f, 0.3f}});
  const int32_t a = Integrated_Block_Of(1, 1).last;
  const float alfi[3] = {1.1f, 0.45f, 2.0f}, asfa[3] = {1.0f, -0.5f, 2.2f}, phase[3] = {0.0f, 3.14159265f, 0.0f};
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t u = a - i;
    R.ALFI(u, 1) = alfi[i], R.ASFA(u, 1) = asfa[i], R.FHASEN(u, 1) = phase[i], R.BETI(u, 1) = 0.05f * (i + 1);
    R.GGI(u, 1) = 1.8f, R.HALFL(u, 1) = R.HALFG(u, 1) = 1.0f, R.GAM(u, 1) = 1.0f;
    R.Aux_Arr(1, u) = alfi[i], R.Aux_Arr(2, u) = 3.0f + i;
  }
  auto& P = PHASE_SETTINGS;
  P.SumF2(1, 1) = 0.45f;     // sum |1 - Flipobs| of the effective ratios
  P.SUM_FLIP(1, 1) = 1.95f;  // sum |Flipobs|
  P.SUM_W_FLIP2(1, 1) = 100.0f;
  WRITE_REFLECTIONS(1, 1, 1, 1);
  rt::close_all_units();
  std::ifstream out_file(code + ".out");
  std::vector<std::string> out;
  for (std::string line; std::getline(out_file, line);) out.push_back(line);
  ASSERT_GE(out.size(), 5u);
  EXPECT_EQ(out[0], " => Flipping Ratios (I+/I-), Mag(A)&Mag(B) in 10^-12 cm, Mag(Obs) in uB:");
  // Mag(Obs) = ALFI cos(phase): the second amplitude points the other way
  EXPECT_EQ(out[3], "   2   0   0   0     1      0.7500      0.8000     -5.0000      1.8000      0.0000     -0.1348      0.0000"
                    "      1.0000      1.0000      1.0000            0.20000       1.00000      -0.45000       0.10000"
                    "       0.45000       4.00000");
  const std::string hkl_name = std::ifstream(code + "1.hkl").good() ? code + "1.hkl" : code + ".hkl";
  std::ifstream hkl_file(hkl_name);
  std::vector<std::string> hkl;
  for (std::string line; std::getline(hkl_file, line);) hkl.push_back(line);
  ASSERT_EQ(hkl.size(), 5u);
  EXPECT_EQ(hkl[4], "   1   1   2     1      1.0500      1.0200      0.0600      1.8000      0.0000      0.5930      0.0000"
                    "      1.0000      1.0000      1.0000 Excl       0.30000       1.00000       2.00000       0.15000");
  // R_Mag = 100 (0.1 + 0.05 + 0.2) / 3.55
  const std::string r_mag = " =>    R_Mag-factor      = 100 x      Sum(||Fmag(obs)|-|Fmag(cal)||)/Sum(|Fmag(obs)|)    =  9.859    ";
  EXPECT_NE(std::find(out.begin(), out.end(), r_mag), out.end());
  std::ifstream sum_file(code + ".sum");
  std::stringstream sum;
  sum << sum_file.rdbuf();
  EXPECT_NE(sum.str().find(r_mag + "\n"), std::string::npos) << sum.str();
  if (!zorl::testing::Python({"-c", "import numpy"})) {
    if (std::getenv("CI")) FAIL() << "numpy is not installed for /usr/bin/python3";
    GTEST_SKIP() << "numpy not installed for /usr/bin/python3";
  }
  EXPECT_TRUE(zorl::testing::Python({std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/check_flipping_rfactors.py",
                                     hkl_name, code + ".sum"}));
}

}  // namespace
}  // namespace brovenix

namespace brovenix {
namespace {

std::vector<std::string> File_Lines(const std::string& name) {
  std::ifstream in(name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<float> Numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<float> v;
  for (float x; in >> x;) v.push_back(x);
  return v;
}

class Reflection_Files : public Statistics {
 protected:
  void SetUp() override {
    Statistics::SetUp();
    auto& R = REFLECTION_ARRAYS;
    for (auto* a : {&R.ASFA, &R.BSFA, &R.FHASEN, &R.GAM, &R.ALFI, &R.BETI}) a->allocate(MaxR, 1);
    code = std::string("reflfiles_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    JOB_NAMES.CODFIL = rt::fit(code, Name_Length);
    rt::open(Listing_Unit, rt::Open{.file = code + ".out", .status = rt::Status::Replace});
    rt::open(Summary_Unit, rt::Open{.file = code + ".sum", .status = rt::Status::Replace});
  }
  void TearDown() override {
    rt::close_all_units();
    Statistics::TearDown();
  }
  std::string code;
};

// The reflection file for plotting: the title without "COMM", effective
// reflections only, in ascending sin(theta)/lambda.
TEST_F(Reflection_Files, PlotFileIsSortedAndKeepsEffectiveReflections) {
  JOB_NAMES.JOB_TITLE = rt::fit("COMM Plot test", Title_Length);
  PATTERN_SETTINGS.Prf(1) = 1;
  Reflections({{1, 1, 1, 1, 50.0f, 1.0f, 20.0f, 1.0f, 0.30f},
               {2, 2, 0, 0, 30.0f, 1.0f, 5.0f, 1.0f, 0.20f},
               {2, 0, 0, 1, 40.0f, 1.0f, 24.0f, 1.0f, 0.10f}});
  WRITE_REFLECTIONS(1, 1, 1, 1);
  const auto lines = File_Lines(code + ".prf");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], " Plot test");
  EXPECT_EQ(lines[1].substr(0, 26), " Sinthet/lamb       Gobs  ");
  const std::vector<float> first = Numbers(lines[2]), second = Numbers(lines[3]);
  ASSERT_EQ(first.size(), 9u);
  EXPECT_FLOAT_EQ(first[0], 0.1f);
  EXPECT_FLOAT_EQ(first[2], 48.0f);  // Gcal = scale 2 x 24
  EXPECT_EQ(std::vector<float>(first.begin() + 5, first.end()), (std::vector<float>{2, 0, 0, 0}));
  EXPECT_FLOAT_EQ(second[0], 0.3f);
}

// A crystal-and-magnetic phase gets nuclear (ivk 0) and magnetic (ivk 1)
// factors: numerators over the effective reflections, denominators over
// every closing one; stored for the cycle report, on the listing and the
// summary, and recomputed by numpy from the reflection file for plotting.
TEST_F(Reflection_Files, NuclearAndMagneticFactorsOfASeparatedPhase) {
  PHASE_SETTINGS.Jbt(1) = 10;
  PHASE_SETTINGS.Nvk(1) = 1;
  PATTERN_SETTINGS.Prf(1) = 1;
  const auto with_ivk = [](const std::vector<std::pair<Refl, int32_t>>& list) {
    std::vector<Refl> plain;
    for (const auto& r : list) plain.push_back(r.first);
    return plain;
  };
  const std::vector<std::pair<Refl, int32_t>> list = {{{1, 0, 0, 1, 100.0f, 5.0f, 45.0f}, 0},
                                                      {{2, 0, 0, 1, 64.0f, 4.0f, 36.0f}, 0},
                                                      {{3, 0, 0, 1, 3.0f, 5.0f, 1.0f}, 0},
                                                      {{1, 0, 0, 1, 49.0f, 2.0f, 18.0f}, 1},
                                                      {{0, 1, 0, 1, 25.0f, 2.0f, 15.0f}, 1}};
  const auto load = [&] {
    Reflections(with_ivk(list));
    int32_t r = Integrated_Block_Of(1, 1).last;
    for (const auto& x : list) REFLECTION_ARRAYS.IHKL(r--, 1) = x.second;
  };
  PHASE_PATTERN_PARAMETERS.RMub(1, 1) = 1.0f;  // the third nuclear reflection is below 1 sigma
  load();
  WRITE_REFLECTIONS(1, 1, 2, 1);
  // nuclear RF = 100 (|10 - sqrt 90| + |8 - sqrt 72|) / (10 + 8 + sqrt 3); magnetic 100 (1 + |5 - sqrt 30|) / 12
  const double rf_n = 100.0 * (10.0 - std::sqrt(90.0) + std::sqrt(72.0) - 8.0) / (18.0 + std::sqrt(3.0));
  const double rf_m = 100.0 * (1.0 + std::sqrt(30.0) - 5.0) / 12.0;
  EXPECT_NEAR(PHASE_PATTERN_PARAMETERS.R_NUCLEAR(1, 1), rf_n, 1e-3);
  EXPECT_NEAR(PHASE_PATTERN_PARAMETERS.R_MAGNETIC(1, 1), rf_m, 1e-3);
  EXPECT_NEAR(PHASE_PATTERN_PARAMETERS.R_PURE_MAGNETIC(1, 1), rf_m, 1e-3);
  WRITE_REFLECTIONS(1, 1, 1, 1);
  rt::close_all_units();
  const auto listing = File_Lines(code + ".out"), summary = File_Lines(code + ".sum");
  // RF2: nuclear 100 x 18 / 167, magnetic 100 x 18 / 74
  const std::vector<std::string> lines = {" =>    RF2-Nuclear  :   10.8    ", " =>    RF -Nuclear  :   5.06    ",
                                          " =>    RF2-magnetic :   24.3    ", " =>    RF -magnetic :   12.3    "};
  for (const auto* text : {&listing, &summary}) {
    auto at = std::find(text->begin(), text->end(), lines[0]);
    ASSERT_NE(at, text->end());
    EXPECT_EQ(std::vector<std::string>(at, at + 4), lines);
  }

  // A phase without the magnetic contribution has no such lines; a magnetic
  // share of nothing is neither stored nor printed.
  PHASE_SETTINGS.Jbt(1) = 0;
  rt::open(Listing_Unit, rt::Open{.file = code + ".out", .status = rt::Status::Replace});
  rt::open(Summary_Unit, rt::Open{.file = code + ".sum", .status = rt::Status::Replace});
  WRITE_REFLECTIONS(1, 1, 1, 1);
  rt::close_all_units();
  for (const auto& l : File_Lines(code + ".out")) EXPECT_EQ(l.find("-Nuclear"), std::string::npos) << l;

  // numpy from the written file, every reflection effective
  PHASE_SETTINGS.Jbt(1) = 10;
  PHASE_PATTERN_PARAMETERS.RMub(1, 1) = 0.0f;
  PHASE_SETTINGS.Nobserv(1, 1) = 0;
  PHASE_SETTINGS.SumF2(1, 1) = PHASE_SETTINGS.SumF(1, 1) = 0.0f;
  load();
  rt::open(Listing_Unit, rt::Open{.file = code + ".out", .status = rt::Status::Replace});
  rt::open(Summary_Unit, rt::Open{.file = code + ".sum", .status = rt::Status::Replace});
  WRITE_REFLECTIONS(1, 1, 1, 1);
  rt::close_all_units();
  if (!zorl::testing::Python({"-c", "import numpy"})) {
    if (std::getenv("CI")) FAIL() << "numpy is not installed for /usr/bin/python3";
    GTEST_SKIP() << "numpy not installed for /usr/bin/python3";
  }
  EXPECT_TRUE(zorl::testing::Python(
      {std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/check_separated_rfactors.py", code + ".prf", code + ".sum"}));
}

// A powder group of two members with Gcal 30 and 10 and Gobs 160 shares the
// observation in proportion (kappa 2); with nothing calculated kappa is 1.
TEST_F(Reflection_Files, FourierLinesShareTheGroupObservation) {
  PATTERN_SETTINGS.Fou(1) = 4;
  PHASE_SETTINGS.ipow(1, 1) = 2;
  PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 1, 1) = 1.0f;
  for (const auto& [ff1, ff2, kappa] : {std::tuple{30.0f, 10.0f, 2.0f}, {0.0f, 0.0f, 1.0f}}) {
    rt::open(9, rt::Open{.file = code + ".fou", .status = rt::Status::Replace});
    Reflections({{1, 0, 0, 1, -1.0f, 1.0f, ff1}, {1, 1, 0, 1, 160.0f, 4.0f, ff2}});
    REFLECTION_ARRAYS.FHASEN(MaxR, 1) = 3.14159265f;
    WRITE_REFLECTIONS(1, 1, 1, 1);
    rt::close(9);
    const auto lines = File_Lines(code + ".fou");
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<float> a = Numbers(lines[0]), b = Numbers(lines[1]);
    EXPECT_NEAR(a[3], kappa * std::sqrt(ff1), 1e-3f);  // |Fo|
    EXPECT_NEAR(a[4], std::sqrt(ff1), 1e-3f);          // |Fc|
    EXPECT_NEAR(a[5], 180.0f, 1e-3f);                  // phase in degrees
    EXPECT_NEAR(b[3], kappa * std::sqrt(ff2), 1e-3f);
    EXPECT_EQ(std::vector<float>(b.begin(), b.begin() + 3), (std::vector<float>{1, 1, 0}));
  }
}

// A simulation (Cry 4) writes its calculated intensities as a data set: every
// reflection of intensity data, whatever its q; flipping ratios only with
// 0 < q < 1.
TEST_F(Reflection_Files, SimulationWritesTheIntegratedIntensityFile) {
  JOB_NAMES.JOB_TITLE = rt::fit("COMM Simulated", Title_Length);
  PATTERN_SETTINGS.Cry = 4;
  PHASE_SETTINGS.Phase_Lambda(1, 1) = 0.8f;
  Reflections({{1, 1, 1, 1, 0.0f, 1.0f, 20.0f, 0.9f}, {2, 0, 0, 1, 0.0f, 1.0f, 24.0f}});
  WRITE_REFLECTIONS(1, 1, 2, 1);
  auto lines = File_Lines(code + ".int");
  const std::vector<std::string> head = {"COMM Simulated", "(3i4,2f13.4,i3,4f8.4)", "!  Lambda  Itypdata  iPow ",
                                         "  0.8000       0       0",
                                         "!  h   k   l      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)"};
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5), head);
  EXPECT_EQ(lines[5], "   1   1   1      36.0000       0.1000  1  0.9000  0.0000");
  EXPECT_EQ(Numbers(lines[6])[3], 48.0f);
  PHASE_SETTINGS.itypd(1, 1) = 2;
  REFLECTION_ARRAYS.GAM(MaxR - 1, 1) = 0.5f;
  WRITE_REFLECTIONS(1, 1, 2, 1);
  lines = File_Lines(code + ".int");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(Numbers(lines[5])[0], 2.0f);
}

// A calculated intensity too wide for the 13 columns of the layout widens
// both value fields and the layout line that the file states (the reader
// takes the file's own layout), never a run of asterisks; one that is not a
// finite number stops the run and leaves no file.
TEST_F(Reflection_Files, SimulationWidensItsValueFieldsAndRefusesNonFiniteValues) {
  PATTERN_SETTINGS.Cry = 4;
  PHASE_SETTINGS.Phase_Lambda(1, 1) = 0.8f;
  Reflections({{1, 1, 1, 1, 0.0f, 1.0f, 2.0e9f, 0.9f}});
  WRITE_REFLECTIONS(1, 1, 2, 1);
  const auto lines = File_Lines(code + ".int");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], "(3i4,2f16.4,i3,4f8.4)");
  EXPECT_EQ(lines[5].substr(12, 16), " 3600000000.0000");
  EXPECT_EQ(Numbers(lines[5])[3], 3.6e9f);
  std::filesystem::remove(code + ".int");
  Reflections({{1, 1, 1, 1, 0.0f, 1.0f, std::numeric_limits<float>::quiet_NaN(), 0.9f}});
  EXPECT_THROW(WRITE_REFLECTIONS(1, 1, 2, 1), rt::Stop);
  EXPECT_FALSE(std::filesystem::exists(code + ".int"));
}

// A superspace phase lists its 3 + nmod indices taken from its superspace
// reflection list (the golden lines come from a gfortran program with the
// same layouts): the powder member lines narrow their observed column by the
// extra index fields, the interaction vector uses H = (h k l) + sum m_j q_j,
// and the reflection file for plotting carries the modulation vectors.
class Superspace_Lists : public Reflection_Files {
 protected:
  void SetUp() override {
    Reflection_Files::SetUp();
    Superspace_Phase_Store.reset();
    auto& P = PHASE_SETTINGS;
    P.SUPERSPACE_PHASE(1) = true;
    P.Nvk(1) = 2;
    P.PVK(1, 1, 1) = 0.1f;
    P.PVK(3, 2, 1) = 0.25f;
    P.PVK(2, 3, 1) = 0.2f;
    auto& PPar = PHASE_PATTERN_PARAMETERS;
    for (int32_t c = 1; c <= 3; ++c) PPar.CELL_PAR(1, c, 1) = 3.0f + static_cast<float>(c);
    PPar.PHASE_PAR(1, 6, 1) = 1.0f / 16.0f;
    PPar.PHASE_PAR(1, 7, 1) = 1.0f / 25.0f;
    PPar.PHASE_PAR(1, 8, 1) = 1.0f / 36.0f;
    REFLECTION_ARRAYS.extraSXinfo.allocate(MaxR, 1);
    REFLECTION_ARRAYS.Mhv.allocate(3, MaxR, 1);
  }
  void TearDown() override {
    Superspace_Phase_Store.reset();
    Reflection_Files::TearDown();
  }
  struct Entry {
    std::vector<int32_t> index;
    int32_t kind = 0;
    float fmag = 0.0f;
    int32_t mult = 1;
    const char* info = "";
  };
  // The reflections in file order; row i points to entry i of the phase's list.
  void Superspace_Reflections(const std::vector<Refl>& refl, const std::vector<Entry>& entries) {
    Reflections(refl);
    auto& list = Superspace_Phase_Store.Reflections[0];
    int32_t row = Integrated_Block_Of(1, 1).last;
    for (const Entry& e : entries) {
      zorl::SREFLECT_TYPE r;
      r.H.allocate(static_cast<int32_t>(e.index.size()));
      for (size_t c = 0; c < e.index.size(); ++c) r.H(static_cast<int32_t>(c) + 1) = e.index[c];
      r.Mag_Kind = e.kind;
      list.Ref.push_back(r);
      auto& R = REFLECTION_ARRAYS;
      R.IHKL(row, 1) = static_cast<int32_t>(list.Ref.size());
      R.FMAG(row, 1) = e.fmag;
      R.MLT(row, 1) = e.mult;
      R.extraSXinfo(row, 1) = rt::fit(e.info, 60);
      --row;
    }
    list.NRef = static_cast<int32_t>(list.Ref.size());
  }
  std::vector<std::string> Listing_Head(size_t count) {
    rt::flush(Listing_Unit);
    auto lines = File_Lines(code + ".out");
    if (lines.size() > count) lines.resize(count);
    return lines;
  }
  static std::vector<std::string> Golden_Lines(const std::string& name) {
    return File_Lines(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/" + name);
  }
};

TEST_F(Superspace_Lists, PowderGroupWithTwoModulationVectors) {
  JOB_NAMES.JOB_TITLE = rt::fit("Modulated test", Title_Length);
  PATTERN_SETTINGS.Prf(1) = 1;
  PHASE_SETTINGS.ipow(1, 1) = 2;
  Superspace_Reflections({{1, 0, 0, 1, -1.0f, 1.0f, 5.0f, 1.0f, 0.1f}, {0, 0, 2, 1, 50.0f, 2.0f, 7.0f, 0.5f, 0.2f}},
                         {{{1, 0, 0, 1, 0}, 0, 1.5f, 2, "sat A"}, {{0, 0, 2, 0, -1}, 0, 2.0f, 4, "sat B"}});
  const float msf[6] = {0.5f, -0.25f, 0.0f, 1.0f, 0.75f, 0.0f};
  for (int32_t i = 1; i <= 6; ++i) Set_Mhv_Value(i, MaxR - 1, 1, msf[i - 1]);
  WRITE_REFLECTIONS(1, 1, 1, 1);
  EXPECT_EQ(Listing_Head(5), Golden_Lines("superspace_powder.txt"));
  EXPECT_EQ(File_Lines(code + ".prf"), Golden_Lines("superspace_powder_prf.txt"));
}

TEST_F(Superspace_Lists, CrystalListsAndBadReflectionFile) {
  // one line per reflection with three modulation indices, then the bad file
  Superspace_Reflections({{1, 1, 0, 1, 30.0f, 1.0f, 10.0f}}, {{{1, 1, 0, 1, -1, 2}}});
  code = "ssjob";
  JOB_NAMES.CODFIL = rt::fit(code, Name_Length);
  WRITE_REFLECTIONS(1, 1, 0, 1);  // the largest weighted difference, 10
  rt::close(Listing_Unit);
  rt::open(Listing_Unit, rt::Open{.file = code + ".out", .status = rt::Status::Replace});
  WRITE_REFLECTIONS(1, 1, 1, 1);
  EXPECT_EQ(Listing_Head(3), Golden_Lines("superspace_crystal.txt"));
  EXPECT_EQ(File_Lines(code + "_bad_refl.hkl"), Golden_Lines("superspace_crystal_bad.txt"));
  TearDown();

  // groups (iPow 1) with two modulation indices
  SetUp();
  PHASE_SETTINGS.ipow(1, 1) = 1;
  Superspace_Reflections({{1, 0, 0, 1, -1.0f, 1.0f, 5.0f, 1.0f, 0.1f}, {0, 1, 1, 1, 40.0f, 4.0f, 6.0f, 1.0f, 0.15f}},
                         {{{1, 0, 0, 1, 0}}, {{0, 1, 1, -1, 1}}});
  WRITE_REFLECTIONS(1, 1, 1, 1);
  EXPECT_EQ(Listing_Head(5), Golden_Lines("superspace_groups.txt"));

  // an entry outside the phase's list stops the list with the reflection named
  REFLECTION_ARRAYS.IHKL(MaxR - 1, 1) = 7;
  EXPECT_THROW(WRITE_REFLECTIONS(1, 1, 1, 1), rt::Stop);
}

// Statistics: satellites are the reflections with a non-zero modulation
// index (IHKL is a list position, not a vector number), and a separated
// superspace phase splits nuclear and magnetic by the entry's kind.
TEST_F(Superspace_Lists, SatellitesAndKindsOfTheStatistics) {
  PHASE_SETTINGS.Jbt(1) = 10;
  Superspace_Reflections({{1, 0, 0, 1, 16.0f, 1.0f, 8.0f}, {0, 0, 1, 1, 36.0f, 1.0f, 8.0f}, {0, 1, 0, 1, 25.0f, 1.0f, 8.0f}},
                         {{{1, 0, 0, 0, 0}, 0}, {{0, 0, 1, 1, 0}, 1}, {{0, 1, 0, 0, -1}, 2}});
  PHASE_SETTINGS.SumF2_Fund(1, 1) = 16.0f, PHASE_SETTINGS.SumF_Fund(1, 1) = 4.0f;
  PHASE_SETTINGS.SumF2_Sat(1, 1) = 61.0f, PHASE_SETTINGS.SumF_Sat(1, 1) = 11.0f;
  WRITE_REFLECTIONS(1, 1, 1, 1);
  rt::flush(Summary_Unit);
  const auto sum = File_Lines(code + ".sum");
  const auto value = [&](const std::string& text) {
    for (const std::string& l : sum)
      if (l.rfind(text, 0) == 0) return std::stof(l.substr(text.size()));
    ADD_FAILURE() << "no line " << text;
    return -1.0f;
  };
  // Gcal 16 each: the fundamental (1 0 0) fits exactly, the satellites miss by 20 and 9
  EXPECT_FLOAT_EQ(value(" =>    RF2 - fundamental reflections: "), 0.0f);
  EXPECT_FLOAT_EQ(value(" =>    RF2 - satellite   reflections: "), 47.5f);
  // kind 0 and kind 2 without the second flag are nuclear; kind 1 magnetic
  EXPECT_FLOAT_EQ(PHASE_PATTERN_PARAMETERS.R_MAGNETIC(1, 1), 100.0f * 2.0f / 6.0f);
  EXPECT_FLOAT_EQ(PHASE_PATTERN_PARAMETERS.R_NUCLEAR(1, 1), 100.0f * 1.0f / 9.0f);
}

}  // namespace
}  // namespace brovenix
