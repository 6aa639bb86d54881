// A data reduction by Ste is refused where its step is wider than the peaks
// (the points then average over whole peaks, and the refined values, written
// back with the reduced range, are no result), and runs where the step stays
// within the peaks' width: the NaCl job of engine-hostile-6/11 (4,001 points
// at 0.02 degrees, peaks about 0.10 degrees wide) with its Ste of 501 and
// with smaller ones.
#include <cstdlib>

#include "engine/app/tests/driver_test_support.h"

namespace brovenix {
namespace {

using testing::Changed;
using testing::Run_Brovenix;

const std::filesystem::path Job = std::filesystem::path(MORVELAN_TESTDATA_DIR) / "engine-hostile-6" /
                                  "11-data-reduction-step-501-written-back-next-run-absurd";

class Data_Reduction_Job : public testing::Driver_Folder_Test {};

TEST_F(Data_Reduction_Job, AStepWiderThanThePeaksIsRefusedAndTheFilesKept) {
  if (!std::filesystem::is_directory(Job)) {
    if (std::getenv("CI")) FAIL() << "no folder " << Job;
    GTEST_SKIP() << "no folder " << Job << ": put the test data beside the checkout or set MORVELAN_TESTDATA_DIR";
  }
  const std::string control = Read_File((Job / "plot_range_kept.pcr").string());
  const std::string ste = "   0   0   0   501   0";
  struct Case {
    const char* ste;
    const char* refusal;  // empty: the run ends normally
  };
  const Case cases[] = {
      {"501", "leaves a step of 10.0100, wider than the average FWHM 0.1019 of its peaks"},
      {"6", "leaves a step of 0.1200, wider than the average FWHM 0.1035 of its peaks"},
      {"5", ""},  // a step of 0.1000 within the peaks' width
      {"2", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("Ste ") + c.ste);
    const std::string given = Changed(control, ste, std::string("   0   0   0   ") + c.ste + "   0");
    Write_File("plot_range_kept.pcr", given);
    Write_File("plot_range_kept.dat", Read_File((Job / "plot_range_kept.dat").string()));
    std::filesystem::remove("plot_range_kept.prf");
    const int status = Run_Brovenix({"plot_range_kept"});
    const std::string console = Read_File("out.txt");
    if (*c.refusal) {
      EXPECT_EQ(status, 1) << console;
      EXPECT_NE(console.find(std::string("The reduction of pattern 1 by Ste ") + c.ste +
                             " (the job line of plot_range_kept.pcr) " + c.refusal),
                std::string::npos)
          << console;
      EXPECT_EQ(console.find("Normal end"), std::string::npos) << console;
      EXPECT_EQ(Read_File("plot_range_kept.pcr"), given);
      EXPECT_FALSE(std::filesystem::exists("plot_range_kept.prf"));
    } else {
      EXPECT_EQ(status, 0) << console;
      EXPECT_NE(console.find("Normal end"), std::string::npos) << console;
      EXPECT_NE(Read_File("plot_range_kept.pcr"), given);
    }
  }
}

}  // namespace
}  // namespace brovenix
