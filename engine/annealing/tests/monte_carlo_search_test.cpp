// The Monte Carlo search on the NaCl fixture with B(Cl) as the one limited
// parameter: the ranked list, the best configuration left in the model, the
// grid-search title with the same draws for the same seed, and a phase that
// is not integrated left alone (its empty list writes no configuration).
#include "engine/annealing/monte_carlo_search.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/annealing/configuration_files.h"
#include "engine/integrated/tests/nacl_crystal_test_support.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/refined_parameter_arrays.h"
#include "runtime/console.h"
#include "runtime/stop.h"
#include "runtime/units.h"

namespace brovenix::testing {
namespace {

class Monte_Carlo : public Nacl_Crystal_Test {
 protected:
  void SetUp() override {
    Nacl_Crystal_Test::SetUp();
    SEARCH_SOLUTIONS.reset();
    code = std::string("mcsearch_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    JOB_NAMES.CODFIL = rt::fit(code, Name_Length);
    rt::open(Listing_Unit, rt::Open{.file = code + ".out", .status = rt::Status::Replace});
    rt::open(Summary_Unit, rt::Open{.file = code + ".sum", .status = rt::Status::Replace});
    // observations from B(Cl) = 1.0, searched between 0.5 and 1.5
    Reflections({{1, 1, 1, F2_111, 0.1f}, {2, 0, 0, F2_200, 0.5f}, {2, 2, 2, F2_222, 0.5f}, {4, 0, 0, F2_400, 0.5f}});
    for (int32_t j = 0; j < 4; ++j) PHASE_SETTINGS.SumF2(1, 1) += REFLECTION_ARRAYS.FOBS(MaxR - j, 1);
    ATOM_ARRAYS.ATOM_NUM(2, 4) = 1, ATOM_ARRAYS.ATOM_PAR_MULT(2, 4) = 1.0f;
    auto& R = REFINED_PARAMETER_ARRAYS;
    R.NUMPAR(1) = 1, R.VLIM1(1) = 0.5f, R.VLIM2(1) = 1.5f, R.ILI(1) = 1;
    auto& s = PATTERN_SETTINGS;
    s.Nre = 1, s.Nconfg = 40, s.Nsolu = 3, s.Num_Ref = 0, s.Nscalef = 0, s.Cry = 2;
    for (int32_t i = 1; i <= 8; ++i) s.Seed(i) = 1234 + i;
    RUN_ARRAYS.N_Refined = 1;
  }
  void TearDown() override {
    rt::close_all_units();
    for (const char* f : {".out", ".sum", "1.so", "2.so", "3.so"}) std::remove((code + f).c_str());
    Nacl_Crystal_Test::TearDown();
  }
  std::string Search() {
    ATOM_ARRAYS.ATOM_PAR(2, 4) = 1.0f;
    rt::ConsoleCapture console;
    MONTE_CARLO_SEARCH(1);
    return console.out();
  }
  std::string code;
};

TEST_F(Monte_Carlo, RankedListBestInTheModelAndTheGridTitleWithTheSameDraws) {
  const std::string out = Search();
  EXPECT_NE(out.find("MONTECARLO SEARCH FOR STARTING CONFIGURATION"), std::string::npos);
  const auto& rank = SEARCH_SOLUTIONS.RF2_SOL;
  const auto& sol = REFINED_PARAMETER_ARRAYS.SOLUC;
  EXPECT_LE(rank(1), rank(2));
  EXPECT_LE(rank(2), rank(3));
  EXPECT_LT(rank(3), 1.0e24f);
  // 40 draws in a range of 1: the best lies near the true 1.0, and the model holds it
  EXPECT_NEAR(sol(1, 1), 1.0f, 0.05f);
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(2, 4), sol(1, 1));
  EXPECT_EQ(PATTERN_SETTINGS.Num_Ref, 4);
  const float best = sol(1, 1), best_rf2 = rank(1);
  PATTERN_SETTINGS.Cry = -2;
  const std::string grid = Search();
  EXPECT_NE(grid.find("GRID SEARCH FOR STARTING CONFIGURATION"), std::string::npos);
  EXPECT_EQ(grid.find("MONTECARLO"), std::string::npos);
  EXPECT_FLOAT_EQ(sol(1, 1), best);
  EXPECT_FLOAT_EQ(rank(1), best_rf2);
}

// Num_Ref counts the reflections rated (0 or more than the phase holds: all
// of them); a negative count is refused before any index is formed from it
// (the least 32-bit integer overflowed the block's first index).
TEST_F(Monte_Carlo, NumRefUsesItsReflectionsAndRefusesANegativeCount) {
  for (const auto& [given, used] : std::vector<std::pair<int32_t, int32_t>>{{2, 2}, {4, 4}, {2147483647, 4}}) {
    PATTERN_SETTINGS.Num_Ref = given;
    Search();
    EXPECT_EQ(PATTERN_SETTINGS.Num_Ref, used) << given;
  }
  for (const int32_t given : {-1, -2147483647 - 1}) {
    PATTERN_SETTINGS.Num_Ref = given;
    rt::ConsoleCapture console;
    EXPECT_THROW(MONTE_CARLO_SEARCH(1), rt::Stop);
    EXPECT_NE(console.out().find("Num_Ref = " + std::to_string(given) + ", is no count"), std::string::npos)
        << console.out();
    EXPECT_EQ(console.out().find("STARTING CONFIGURATION"), std::string::npos);
  }
}

TEST_F(Monte_Carlo, PhaseThatIsNotIntegratedIsLeftAlone) {
  PHASE_PATTERN_PARAMETERS.Irf(1, 1) = 0;
  const std::string out = Search();
  EXPECT_EQ(out.find("STARTING CONFIGURATION"), std::string::npos);
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(2, 4), 1.0f);
  // the list stays empty: no configuration file, and nothing of it reaches the model
  EXPECT_FALSE(rt::file_exists(code + "1.so"));
}

}  // namespace
}  // namespace brovenix::testing
