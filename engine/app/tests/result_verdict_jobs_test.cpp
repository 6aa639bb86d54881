// The run's verdict on its results judges numbers, never texts: the NaCl job
// of engine-hostile-4/02 with titles and a phase name that hold the words
// the run time writes for values that are not finite (NaN3, InF3, Inf, NaN,
// Infinity) refines, rewrites its control file and ends normally, as the
// job with its own title does.
#include <cstdlib>

#include "engine/app/tests/driver_test_support.h"

namespace brovenix {
namespace {

using testing::Changed;
using testing::Run_Brovenix;

const std::filesystem::path Job =
    std::filesystem::path(MORVELAN_TESTDATA_DIR) / "engine-hostile-4" / "02-nan3-in-title-refused-as-not-finite";

class Result_Verdict_Job : public testing::Driver_Folder_Test {};

TEST_F(Result_Verdict_Job, TitlesAndPhaseNamesAreNoValues) {
  if (!std::filesystem::is_directory(Job)) {
    if (std::getenv("CI")) FAIL() << "no folder " << Job;
    GTEST_SKIP() << "no folder " << Job << ": put the test data beside the checkout or set MORVELAN_TESTDATA_DIR";
  }
  const std::string control = Read_File((Job / "nacl.pcr").string());
  const std::string title = "NaN3 (sodium azide) beside NaCl, Cu K-alpha X-ray powder pattern";
  struct Case {
    const char* what;
    std::string control;
    std::string kept;  // the text the rewritten control file keeps
  };
  const std::vector<Case> cases = {
      {"the fixture's title NaN3", control, title + "\n"},
      {"a title InF3", Changed(control, title, "InF3 impurity check"), "InF3 impurity check\n"},
      {"the title words Inf, NaN and Infinity", Changed(control, title, "Inf NaN Infinity -Inf -nan"),
       "Inf NaN Infinity -Inf -nan\n"},
      {"a phase named NaN3", Changed(control, "\nNaCl\n", "\nNaN3\n"), "\nNaN3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write_File("nacl.pcr", c.control);
    Write_File("nacl.dat", Read_File((Job / "nacl.dat").string()));
    ASSERT_EQ(Run_Brovenix({"nacl"}), 0) << Read_File("out.txt");
    const std::string console = Read_File("out.txt");
    EXPECT_NE(console.find("Normal end"), std::string::npos);
    EXPECT_EQ(console.find("not finite"), std::string::npos) << console;
    EXPECT_EQ(console.find("Abnormal end"), std::string::npos) << console;
    // The control file is rewritten with the refined values, its title and
    // phase name kept.
    const std::string rewritten = Read_File("nacl.pcr");
    EXPECT_NE(rewritten, c.control);
    EXPECT_NE(rewritten.find(c.kept), std::string::npos) << rewritten;
    EXPECT_FALSE(std::filesystem::exists("nacl.new"));
  }
}

}  // namespace
}  // namespace brovenix
