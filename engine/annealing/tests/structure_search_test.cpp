// The simulated-annealing run on NaCl intensities equal to the python3-cctbx
// reference: a random start finds the displacement factor the data were made
// with, a fixed seed repeats the run exactly, and a run without temperatures
// keeps, applies and reports its start.
#include "engine/annealing/structure_search.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/annealing/annealing_reports.h"
#include "engine/annealing/configuration_files.h"
#include "engine/integrated/tests/nacl_crystal_test_support.h"
#include "engine/run/job_names.h"
#include "runtime/console.h"
#include "runtime/stop.h"
#include "runtime/random.h"

namespace brovenix::testing {
namespace {

class Search : public Nacl_Crystal_Test {
 protected:
  void SetUp() override {
    Nacl_Crystal_Test::SetUp();
    SEARCH_SOLUTIONS.reset();
    ANNEALING_REPORTS.reset();
    rt::random_reset();
    // observations of the reference structure (B(Na) 1.2), scale 1
    Reflections({{1, 1, 1, F2_111, 0.05f}, {2, 0, 0, F2_200, 0.2f}, {2, 2, 2, F2_222, 0.2f}, {4, 0, 0, F2_400, 0.2f}});
    PHASE_SETTINGS.SumF2(1, 1) = F2_111 + F2_200 + F2_222 + F2_400;
    auto& s = PATTERN_SETTINGS;
    s.Cry = 3, s.Nre = 1, s.Nsolu = 2;
    s.T_ini = 5.0f, s.Anneal = 0.85f, s.Accept = 0.01f, s.NumTemps = 40, s.NumThCyc = 1, s.NCyclM = 20;
    s.InitConf = 0, s.NAlgor = 0;
    s.Seed.fill(77);
    RUN_ARRAYS.N_Refined = 1;
    auto& R = REFINED_PARAMETER_ARRAYS;
    for (auto* a : {&R.LIM_DVX, &R.LIM_VX}) a->allocate(1), a->fill(0.0f);
    R.LIM_JPOUT.allocate(1);
    R.LIM_JPOUT(1) = 0;
    R.LIM_DVX(1) = 0.5f;
    R.ILI(1) = 1, R.NUMPAR(1) = 1, R.VLIM1(1) = 0.0f, R.VLIM2(1) = 3.0f;
    R.NAMPAR(1) = rt::fit("Biso_Na", 50);
    ATOM_ARRAYS.ATOM_NUM(1, 4) = 1;
    ATOM_ARRAYS.ATOM_PAR_MULT(1, 4) = 1.0f;
    ATOM_ARRAYS.ATOM_PAR(1, 4) = 0.3f;  // the control file's value
    const std::string dir = testing::Scratch_Path(std::string("sa_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    JOB_NAMES.CODFIL = rt::fit(dir + "/nacl", Name_Length);
    code_ = dir + "/nacl";
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string code_;
};

TEST_F(Search, RandomStartFindsTheDisplacementFactor) {
  rt::ConsoleCapture console;
  SIMULATED_ANNEALING(1, 1);
  EXPECT_NEAR(REFINED_PARAMETER_ARRAYS.SOLUC(1, 1), 1.2f, 0.02f);
  EXPECT_NEAR(ATOM_ARRAYS.ATOM_PAR(1, 4), 1.2f, 0.02f);  // the best left in the structure
  EXPECT_LT(SEARCH_SOLUTIONS.RF2_SOL(1), 0.5f);
  EXPECT_LE(SEARCH_SOLUTIONS.RF2_SOL(1), SEARCH_SOLUTIONS.RF2_SOL(2));
  EXPECT_LT(SIMULATED_ANNEALING_RESULTS.Final_Cost[1], 0.5f);
  EXPECT_EQ(PATTERN_SETTINGS.Num_Ref, 4);  // 0 became the phase's count
  const std::string out = console.out();
  EXPECT_NE(out.find(" **** SIMULATED ANNEALING SEARCH FOR STARTING CONFIGURATION ****"), std::string::npos);
  EXPECT_NE(out.find(" -> Configuration parameters (     4 reflections):"), std::string::npos) << out;
  EXPECT_NE(out.find(" Sol#: 1 <R-factor(F2)>: "), std::string::npos);
  const std::string anl = Read(code_ + ".anl");
  EXPECT_EQ(anl.substr(0, 44), "! Simulated Anneling Run from Brovenix 2000\n");
  EXPECT_NE(anl.find("! NT    Temp  <R-Factor>   %Accpt     <Step>     Cp    Biso_Na"), std::string::npos) << anl;
  EXPECT_TRUE(std::filesystem::exists(code_ + ".cfg"));
}

// The annealing rates the same reflections a Monte Carlo search does: a
// negative Num_Ref is refused before the search forms the block's first index.
TEST_F(Search, NegativeNumRefIsRefused) {
  PATTERN_SETTINGS.Num_Ref = -2147483647 - 1;
  rt::ConsoleCapture console;
  EXPECT_THROW(SIMULATED_ANNEALING(1, 1), rt::Stop);
  EXPECT_NE(console.out().find("Num_Ref = -2147483648, is no count"), std::string::npos) << console.out();
}

TEST_F(Search, FixedSeedRepeatsTheRun) {
  rt::ConsoleCapture console;
  SIMULATED_ANNEALING(1, 1);
  const std::string first = Read(code_ + ".cfg");
  const float best = REFINED_PARAMETER_ARRAYS.SOLUC(1, 1);
  ATOM_ARRAYS.ATOM_PAR(1, 4) = 0.3f;
  SEARCH_SOLUTIONS.reset();
  REFINED_PARAMETER_ARRAYS.LIM_DVX(1) = 0.5f;
  SIMULATED_ANNEALING(1, 1);
  EXPECT_EQ(Read(code_ + ".cfg"), first);
  EXPECT_EQ(REFINED_PARAMETER_ARRAYS.SOLUC(1, 1), best);
}

TEST_F(Search, NoTemperatureKeepsTheStart) {
  PATTERN_SETTINGS.NumTemps = 0;
  PATTERN_SETTINGS.InitConf = 1;
  rt::ConsoleCapture console;
  SIMULATED_ANNEALING(1, 1);
  EXPECT_FLOAT_EQ(REFINED_PARAMETER_ARRAYS.SOLUC(1, 1), 0.3f);
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(1, 4), 0.3f);
  EXPECT_GT(SIMULATED_ANNEALING_RESULTS.Final_Cost[1], 1.0f);
  EXPECT_FLOAT_EQ(SEARCH_SOLUTIONS.RF2_SOL(2), 9.9999e34f);
  EXPECT_FLOAT_EQ(REFINED_PARAMETER_ARRAYS.LIM_DVX(1), 3.0f);  // the step of NAlgor 0: the range
}

TEST_F(Search, PhaseThatIsNotSearchedLeavesTheStepsAsRead) {
  PHASE_PATTERN_PARAMETERS.Irf(1, 1) = 0;
  rt::ConsoleCapture console;
  SIMULATED_ANNEALING(1, 1);
  EXPECT_FLOAT_EQ(REFINED_PARAMETER_ARRAYS.LIM_DVX(1), 0.5f);
  EXPECT_FLOAT_EQ(SEARCH_SOLUTIONS.RF2_SOL(1), 0.0f);  // no search stored anything
  EXPECT_TRUE(std::filesystem::exists(code_ + ".anl"));
}

}  // namespace
}  // namespace brovenix::testing
