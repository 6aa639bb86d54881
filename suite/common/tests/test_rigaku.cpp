// Rigaku RAS and ASC files: the real two-scan RAS file and small files for the other rules.
#include <gtest/gtest.h>

#include "suite/common/konstant.h"
#include "suite/common/xrd_files.h"
#include "test_helpers.h"

using namespace morvelan;
using testfiles::TakeMessages;
using testfiles::Write;

TEST(Ras, RealFileTwoScans) {
  ClearMessages();
  REQUIRE_REAL_FILE("inas_layer_radial_002_004.ras");
  std::string p = testfiles::RealFile("inas_layer_radial_002_004.ras");
  ASSERT_EQ(ReadRas(p), ReadOk);
  EXPECT_TRUE(TakeMessages().empty());
  ASSERT_EQ(RangesTable.Count, 2);
  EXPECT_EQ(RangesTable.R[1].First2Theta, 26.5);
  EXPECT_EQ(RangesTable.R[1].Last2Theta, 32.5);
  EXPECT_EQ(RangesTable.R[2].First2Theta, 56.0);
  EXPECT_EQ(RangesTable.R[2].Last2Theta, 66.0);
  EXPECT_EQ(RangesTable.R[1].Step, 0.004);
  EXPECT_EQ(RangesTable.R[2].Step, 0.004);
  const txdat& h = WorkXrd.H;
  EXPECT_EQ(h.N, 1501 + 2501);
  EXPECT_EQ(WorkXrd.X[1], 26.5);
  EXPECT_EQ(WorkXrd.Y[1], 51.4986);
  EXPECT_EQ(WorkXrd.X[1502], 56.0);
  EXPECT_EQ(h.Drive, 1);  // 2-Theta/Omega
  EXPECT_EQ(h.KV, 45);
  EXPECT_EQ(h.MA, 200);
  EXPECT_EQ(h.Alpha1, 1.540593);
  EXPECT_EQ(h.Anode, "Cu");
  // A continuous scan at 0.040111 deg/min over steps of 0.004 deg: about
  // 6 s a step (the file's own speed; not the 1 s shown before).
  EXPECT_NEAR(h.StepTime, 0.004 / 0.040111 * 60, 1e-9);
}

// The step time from the speed and its unit, whatever their order; a
// file without a speed gives none.
TEST(Ras, StepTimeFromTheScanSpeed) {
  const struct {
    std::string lines;
    double time;
  } cases[] = {
      {"*MEAS_SCAN_SPEED \"2\"\n*MEAS_SCAN_SPEED_UNIT \"deg/min\"\n", 15},  // 0.5 deg at 2 deg/min
      {"*MEAS_SCAN_SPEED_UNIT \"deg/min\"\n*MEAS_SCAN_SPEED \"2\"\n", 15},
      {"*MEAS_SCAN_SPEED \"3\"\n*MEAS_SCAN_SPEED_UNIT \"sec\"\n", 3},       // a step scan's time a step
      {"", 0},
  };
  for (const auto& c : cases) {
    ClearMessages();
    const std::string p = Write("ras", "speed.ras",
                                "*RAS_DATA_START\n*RAS_HEADER_START\n*MEAS_SCAN_AXIS_X \"TwoThetaTheta\"\n" + c.lines +
                                    "*MEAS_SCAN_START \"10\"\n*MEAS_SCAN_STEP \"0.5\"\n*MEAS_SCAN_STOP \"11\"\n"
                                    "*RAS_INT_START\n10 1 1\n10.5 2 1\n11 3 1\n*RAS_INT_END\n*RAS_DATA_END\n");
    ASSERT_EQ(ReadRas(p), ReadOk) << c.lines;
    EXPECT_DOUBLE_EQ(WorkXrd.H.StepTime, c.time) << c.lines;
  }
}

TEST(Ras, FactorsBadLineAxesAndTruncation) {
  ClearMessages();
  std::string head = "*RAS_DATA_START\n*RAS_HEADER_START\n*MEAS_SCAN_AXIS_X \"TwoThetaTheta\"\n"
                     "*MEAS_SCAN_START \"10\"\n*MEAS_SCAN_STEP \"0.5\"\n*MEAS_SCAN_STOP \"12\"\n*RAS_INT_START\n";
  std::string p = Write("ras", "a.ras", head + "10 100 2.5\n10.5 2 1\n11 3 1\n12 4 1\n*RAS_INT_END\n*RAS_DATA_END\n");
  ASSERT_EQ(ReadRas(p), ReadOk);
  EXPECT_EQ(WorkXrd.H.Drive, 0);
  ASSERT_EQ(WorkXrd.H.N, 4);
  EXPECT_EQ(WorkXrd.Y[1], 250);
  EXPECT_TRUE(TakeMessages().empty());
  // a bad data line refuses the file with its own line (the file's, not the scan's)
  p = Write("ras", "b.ras", head + "10 100 2.5\nbad\n*RAS_INT_END\n");
  EXPECT_EQ(ReadRas(p), ReadFailed);
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{p + ": Error: line 9: bad: bad is no number"}));
  // a last angle far beyond a turn follows the order of the scan, but is no angle
  p = Write("ras", "far.ras", head + "10 100 2.5\n10.5 2 1\n1e30 3 1\n*RAS_INT_END\n*RAS_DATA_END\n");
  EXPECT_EQ(ReadRas(p), ReadFailed);
  EXPECT_EQ(TakeMessages(),
            (std::vector<std::string>{p + ": Error: line 10: 1e30 3 1: the angle 1E30 lies beyond 360 degrees"}));
  p = Write("ras", "phi.ras", "*RAS_DATA_START\n*MEAS_SCAN_AXIS_X \"Phi\"\n*RAS_INT_START\n1 2 3\n*RAS_INT_END\n");
  EXPECT_EQ(ReadRas(p), ReadFailed);
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{p + ":", "Phi scan type cannot be read by Tarvello"}));
  p = Write("ras", "first.ras", "*RAS_DATA\n");
  EXPECT_EQ(ReadRas(p), ReadFailed);
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{p + " does not seem to be Rigaku RAS file",
                                                       "Expected 1st line: *RAS_DATA_START", "Actual: *RAS_DATA"}));
  // ends without data start, inside the data, or without the final marker
  EXPECT_EQ(ReadRas(Write("ras", "c.ras", "*RAS_DATA_START\n*MEAS_SCAN_AXIS_X \"Omega\"\n")), ReadFailed);
  EXPECT_EQ(TakeMessages().size(), 1u);
  EXPECT_EQ(ReadRas(Write("ras", "d.ras", head + "10 1 1\n")), ReadFailed);
  EXPECT_EQ(TakeMessages().size(), 1u);
  EXPECT_EQ(ReadRas(Write("ras", "e.ras", head + "10 1 1\n*RAS_INT_END\n")), ReadOk);
  EXPECT_EQ(ReadRas(Write("ras", "empty.ras", "")), ReadFailed);
  TakeMessages();
}

TEST(Asc, StepFromRangeAndWords) {
  ClearMessages();
  std::string data;
  for (int i = 0; i < 50; ++i) {
    for (int j = 0; j < 10; ++j) data += std::to_string(i * 10 + j) + (j < 9 ? ", " : "\n");
  }
  data += "500\n";
  std::string p = Write("asc", "a.asc",
                        "*TYPE  =  Raw\n*BEGIN\n*SCAN_MODE = 2THETA/THETA\n*SAMPLE = two words\n*START = 10\n"
                        "*STOP = 20\n*STEP = 0\n*KV = 40.4\n*WAVE_LENGTH1 = 1.78897\n*COUNT = 501\n" +
                            data + "*END\n*EOF\n");
  ASSERT_EQ(ReadAsc(p), ReadOk);
  const txdat& h = WorkXrd.H;
  ASSERT_EQ(h.N, 501);
  EXPECT_DOUBLE_EQ(h.Step, 0.02);
  EXPECT_DOUBLE_EQ(WorkXrd.X[501], 20);
  EXPECT_EQ(WorkXrd.Y[501], 500);
  EXPECT_EQ(h.Sample, "twowords");
  EXPECT_EQ(h.KV, 40);
  EXPECT_EQ(h.Anode, "Co");
  EXPECT_EQ(h.Drive, 0);
  p = Write("asc", "b.asc", "*TYPE = Raw\n*SCAN_MODE = omega\n*START=1\n*STEP=1\n*COUNT\n1,2,x\n\n3\n*END\n");
  EXPECT_EQ(ReadAsc(p), ReadFailed);
  EXPECT_EQ(WorkXrd.H.N, 0);
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{p + ": Error: line 6: 1,2,x: x is no number"}));
  p = Write("asc", "c.asc", "*TYPE = Cps\n");
  EXPECT_EQ(ReadAsc(p), ReadFailed);
  EXPECT_EQ(TakeMessages()[0], p + " does not seem to be Rigaku ASC file");
}
