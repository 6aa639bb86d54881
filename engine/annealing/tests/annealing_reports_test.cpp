// Run files and reports of the annealing search: the cost labels, groups of
// eight in the reports, the 46-parameter cut of the run files and the header
// of the structure-frames file.
#include "engine/annealing/annealing_reports.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/integrated/tests/nacl_crystal_test_support.h"
#include "engine/run/job_names.h"
#include "runtime/console.h"

namespace brovenix::testing {
namespace {

// Fixture for tests that write run files and read them back. The scratch directory is named after
// the running test, so one test's files cannot satisfy another's checks.
class Reports : public Nacl_Crystal_Test {
 protected:
  // The base class sets up first and the report state is then cleared, so a label or counter from
  // an earlier test does not carry over. The job name must be in place before any run file is
  // opened, because the tests look for code_ plus an extension.
  void SetUp() override {
    Nacl_Crystal_Test::SetUp();
    ANNEALING_REPORTS.reset();
    const std::string dir = testing::Scratch_Path(std::string("reports_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    code_ = dir + "/job";
    JOB_NAMES.CODFIL = rt::fit(code_, Name_Length);
    JOB_NAMES.JOB_TITLE = rt::fit("COMM NaCl search", Title_Length);
  }
  // n annealing parameters P1..Pn on parameter numbers 1..n
  static void Parameters(int32_t n) {
    auto& R = REFINED_PARAMETER_ARRAYS;
    for (int32_t i = 1; i <= n; ++i) {
      R.ILI(i) = i;
      R.NAMPAR(i) = rt::fit("P" + std::to_string(i), 50);
    }
  }
  // Trailing blanks are kept, which the line-length checks rely on. A file that cannot be opened
  // gives an empty vector, so callers assert the size before they index.
  static std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
  static std::vector<std::string> Lines_Of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
  std::string code_;
};

TEST_F(Reports, CostLabels) {
  struct Case {
    int ipr, itypd;
    bool chi2;
    const char* label;
  };
  // Each label is 15 characters wide, blanks included; the Flip label fills that width and has no
  // closing bracket. The last two rows differ only in the flag, which shows that chi-square wins
  // over the data type.
  const Case cases[] = {{0, 0, false, "<R-factor(F2)> "},
                        {-2, 0, false, "<Rp-Factor(y)> "},
                        {0, 2, false, "<R-factor(Flip)"},
                        {0, 2, true, "<Chi-square>   "}};
  for (const Case& c : cases) {
    PATTERN_SETTINGS.Ipr(1) = c.ipr;
    PHASE_SETTINGS.itypd(1, 1) = c.itypd;
    PATTERN_SETTINGS.SA_PROFILE_FLAG = c.chi2;
    SA_Run_Cost_Label(1);
    SA_Phase_Cost_Label(1, 1);
    EXPECT_EQ(ANNEALING_REPORTS.Cost_Label, c.label) << c.ipr << " " << c.itypd;
  }
}

// Nine is the smallest count that overflows a group of eight: P1 to P8 share one heading line and
// P9 starts the next.
TEST_F(Reports, NineParametersMakeTwoGroups) {
  Parameters(9);
  std::vector<float> x(9, 0.5f);
  rt::ConsoleCapture console;
  SA_Initial_Report(12.5f, x);
  const auto lines = Lines_Of(console.out());
  std::vector<std::string> names;
  // P1 and P9 fall in different groups, so each heading line is caught once. With ten or more
  // parameters "P1" would also match P10.
  for (const std::string& l : lines)
    if (l.find("P1") != std::string::npos || l.find("P9") != std::string::npos) names.push_back(l);
  ASSERT_EQ(names.size(), 2u);
  // Only the start is compared here, since P2 to P8 follow on the same line.
  EXPECT_EQ(names[0].substr(0, 21), "                   P1");
  EXPECT_EQ(names[1], "                   P9");
  EXPECT_NE(console.out().find(" => Initial configuration cost:    12.50"), std::string::npos);
}

TEST_F(Reports, RunFilesCarryTheFirst46Parameters) {
  Parameters(50);
  PATTERN_SETTINGS.Ls2(1) = 6;
  PATTERN_SETTINGS.NumTemps = 200, PATTERN_SETTINGS.NCyclM = 100;  // 20000 frames: 9999 announced
  PHASE_SETTINGS.PHASE_NAME(1) = rt::fit("NaCl", 164);
  SA_Open_Run_Files(1);
  SA_Phase_Headers(1, 1, 50);
  SA_Cycle_Output(1, 1, 0, 3, 2.5f, 7.25f, std::vector<float>(50, 0.125f));
  // The files are read only after closing, so that buffered output has reached them.
  SA_Close_Run_Files(1);
  const auto cfg = Lines(code_ + ".cfg");
  ASSERT_EQ(cfg.size(), 3u);
  EXPECT_EQ(cfg[0], "! Simulated Anneling Run from Brovenix 2000");
  // That makes 484 characters; writing all 50 values would give 524.
  EXPECT_EQ(cfg[2].size(), 4u + 48u * 10u);  // NT, then T, C and 46 values
  EXPECT_EQ(cfg[2].substr(0, 34), "   3    2.5000    7.2500    0.1250");
  const auto anl = Lines(code_ + ".anl");
  ASSERT_EQ(anl.size(), 3u);
  EXPECT_EQ(anl[1].substr(0, 8), "! NaCl  ");
  // 46 columns of 19 give 928 characters, where 50 would give 1004.
  EXPECT_EQ(anl[2].size(), 54u + 46u * 19u);
  const auto snl = Lines(code_ + ".snl");
  ASSERT_GE(snl.size(), 6u);
  // characters 5 on of the title line: the blank after "COMM" stays
  EXPECT_EQ(snl[0], "   Brovenix Simulated Annealing for:  NaCl search");
  EXPECT_EQ(snl[1], "NFRAMES 9999");
  EXPECT_EQ(snl[3], "LATT F");
  EXPECT_EQ(snl[4], "Crystal Structure ");
  EXPECT_EQ(snl[5], "   ");  // the frame of the cycle, then Na's 4 and Cl's 4 images
  EXPECT_EQ(snl.size(), 6u + 8u);
}

TEST_F(Reports, MagneticFramesHeaderCountsPairedVectorsOnce) {
  Parameters(1);
  PATTERN_SETTINGS.Ls2(1) = 6;
  PHASE_SETTINGS.Jbt(1) = 1;
  // Two vectors that form a +k and -k pair, so the header is expected to announce one.
  PHASE_SETTINGS.Nvk(1) = 2;
  PHASE_SETTINGS.K_Augmented(1) = "Y";  // given as -1 in the control file
  PHASE_SETTINGS.PVK(3, 1, 1) = 0.5f;
  JOB_NAMES.JOB_TITLE = rt::fit("MnO frames", Title_Length);  // a title line without "COMM"
  SA_Open_Run_Files(1);
  SA_Phase_Headers(1, 1, 1);
  SA_Close_Run_Files(1);
  const auto snl = Lines(code_ + ".snl");
  // No cycle is output in this test, so the file holds the header alone.
  ASSERT_EQ(snl.size(), 7u);
  // One blank follows the colon here, against two for the "COMM" title, whose own blank is kept.
  EXPECT_EQ(snl[0], "   Brovenix Simulated Annealing for: MnO frames");
  EXPECT_EQ(snl[4], "Magnetic Structure ");
  EXPECT_EQ(snl[5], "VECK   1");
  EXPECT_EQ(snl[6], "Vk_1   0.00000  0.00000  0.50000");
}

}  // namespace
}  // namespace brovenix::testing
