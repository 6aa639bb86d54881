// The Monte Carlo search run by the built brovenix on the fesi-mc example
// job with fewer configurations: when the title is repeated, the ranked list, the number of reflections written back
// into the control file and the rescaling of the scale factor.
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "engine/app/tests/driver_test_support.h"

namespace brovenix {
namespace {

using testing::Driver_Folder_Test;
using testing::Executable;
using testing::Run_Brovenix;

class Monte_Carlo_Run : public Driver_Folder_Test {
 protected:
  // The example job with the search line and the job kind replaced.
  void Job(const std::string& search_line) {
    const std::string dir = std::string(MORVELAN_EXAMPLES_DIR) + "/fesi-mc/";
    std::string pcr = Read_File(dir + "fesi_mc.pcr");
    pcr.replace(pcr.find("    6000       5        0        1"), 34, search_line);
    Write_File("fesi_mc.pcr", pcr);
    Write_File("fesi_mc.int", Read_File(dir + "fesi_mc.int"));
    ::setenv("BROVENIX", (Executable.parent_path().parent_path() / "brovenix-home").c_str(), 1);
    ASSERT_EQ(Run_Brovenix({"fesi_mc"}), 0) << Read_File("out.txt");
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(Monte_Carlo_Run, TitlesRankingAndReflectionCount) {
  {
    Job("     300       4        0        1");
    const std::string log = Read_File("out.txt"), sum = Read_File("fesi_mc.sum");
    const std::string mine = "MONTECARLO SEARCH FOR STARTING CONFIGURATION";
    EXPECT_EQ(Count(log, "GRID SEARCH"), 0);
    // the title before the 1st, 5th, 9th ... insertion into the list
    const int insertions = Count(log, "th solution: ");
    EXPECT_GE(insertions, 4);  // the first four configurations always enter a list of four
    EXPECT_EQ(Count(log, mine), (insertions + 3) / 4);
    // the ranked list of the summary ascends
    std::vector<float> rf2;
    const std::regex line(R"( Sol#:\s*(\d+) RF2=\s*(\S+) ::)");
    for (std::sregex_iterator m(sum.begin(), sum.end(), line), end; m != end; ++m) rf2.push_back(std::stof((*m)[2]));
    ASSERT_EQ(rf2.size(), 4u);
    for (size_t k = 1; k < rf2.size(); ++k) EXPECT_LE(rf2[k - 1], rf2[k]);
    // Num_Ref 0 is the phase's reflection count, and the new control file keeps it
    EXPECT_NE(sum.find(" -> Configuration parameters (    58 reflections):"), std::string::npos) << sum;
    EXPECT_NE(Read_File("fesi_mc.pcr").find("     300       4      58       1"), std::string::npos);
    for (int k = 1; k <= 4; ++k) EXPECT_TRUE(Exists("fesi_mc" + std::to_string(k) + ".so")) << k;
    EXPECT_FALSE(Exists("fesi_mc5.so"));
  }
}

TEST_F(Monte_Carlo_Run, ScaleIsRescaledOnlyWhenAsked) {
  // the example's scale 1 is far below the data's 20
  Job("      50       2       20        0");
  std::string pcr = Read_File("fesi_mc.pcr");
  const std::regex scale(R"(Sc2[^\n]*\n\s*(\S+))");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(pcr, m, scale));
  EXPECT_FLOAT_EQ(std::stof(m[1]), 1.0f);
  EXPECT_NE(pcr.find("      50       2      20       0"), std::string::npos);  // fewer than the phase's 58
  Job("     200       2        0        1");
  pcr = Read_File("fesi_mc.pcr");
  ASSERT_TRUE(std::regex_search(pcr, m, scale));
  EXPECT_NEAR(std::stof(m[1]), 20.0f, 6.0f);
}

}  // namespace
}  // namespace brovenix
