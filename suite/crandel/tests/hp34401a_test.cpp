// The HP 34401A: which reply fields count, the 100 V limit, the error queue,
// a closed instrument, and its simulator reading the cell's sample voltage.
#include <gtest/gtest.h>

#include "suite/crandel/instruments/hp34401a.h"
#include "suite/crandel/instruments/reading_average.h"
#include "suite/crandel/tests/bench.h"

namespace crandel {
namespace {

class HP34401A_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    meter.Cell = &bench.Model();
    bench.Sim->Bus.Attach(14, &meter);  // no cell type uses it: the test attaches it
    ASSERT_TRUE(IeeeOpen(14, HP34401A.Access.Handle));
  }
  CrandelBench bench;
  SimulatedHP34401A meter;
};

TEST_F(HP34401A_Test, FieldsOfFifteenCharactersAverage) {
  struct Case {
    std::string reply;
    bool ok;
    double mean;
  };
  for (const Case& c : {Case{"+1.23456789E-03,+1.23456799E-03", true, 1.23456794E-03}, Case{"1.5", false, 0},
                        Case{"+1.20000000E+02", false, 0}, Case{"+1.00000000E+00, 1.5,+3.00000000E+00", true, 2.0}}) {
    meter.Replies.push_back(c.reply);
    double mean = -1, dev = -1, time = -1;
    EXPECT_EQ(HP34401AReadVolts(mean, dev, time), c.ok) << c.reply;
    EXPECT_NEAR(mean, c.mean, 1e-15) << c.reply;
  }
  EXPECT_EQ(meter.Transcript[meter.Transcript.size() - 2], "TRIG:SOUR IMM");
  EXPECT_EQ(meter.Transcript.back(), "READ?");
  // The dialog's box after a reading.
  HP34401A.DialogVisible = true;
  meter.Replies.push_back("+1.00000000E-06,+3.00000000E-06");
  double mean = 0, dev = 0, time = 0;
  ASSERT_TRUE(HP34401AReadVolts(mean, dev, time));
  EXPECT_EQ(HP34401A.ReplyBox,
            (std::vector<std::string>{"+1.00000000E-06", "+3.00000000E-06", "n=2", "uV=2.000 (1.000)", "50% "}));
  // The simulator reads the cell: its sample voltage, three readings.
  ASSERT_TRUE(HP34401AReadVolts(mean, dev, time));
  EXPECT_NEAR(mean * 1e6, bench.Model().P.SampleOffset, 5 * bench.Model().P.SampleNoise);
  EXPECT_EQ(HP34401AReadingText(-0.00123456789), "-1.23456789E-03");
}

// A damaged reply of a million fields is averaged in one pass, each field
// counted as in a short reply.
TEST(Average_Reply, AMillionFieldsInOnePass) {
  std::string reply;
  for (int k = 0; k < 1000000; ++k) reply += k % 2 ? "+3.00000000E-03," : "+1.00000000E-03,";
  reply += "x";
  const ReadingAverage a = AverageReply(reply, 100, [](const std::string& f) { return f.size() == 15; });
  EXPECT_TRUE(a.Ok);
  EXPECT_EQ(a.N, 1000000);
  EXPECT_NEAR(a.Mean, 2e-3, 1e-12);
  EXPECT_NEAR(a.Deviation, 1e-3, 1e-9);
}

TEST_F(HP34401A_Test, ErrorQueueAndClosedInstrument) {
  for (int k = 1; k <= 8; ++k) meter.ErrorQueue.push_back("-113,\"Undefined header\"");
  EXPECT_TRUE(HP34401AReadErrors());
  const std::vector<std::string> pending = morvelan::PendingMessages();
  ASSERT_EQ(pending.size(), 8u);
  EXPECT_EQ(pending[0], "HP34401A: -113,\"Undefined header\"");
  morvelan::ClearMessages();
  EXPECT_FALSE(HP34401AReadErrors());
  IeeeClose(HP34401A.Access.Handle);
  double mean = 1, dev = 1, time = -1;
  meter.Transcript.clear();
  EXPECT_FALSE(HP34401AReadVolts(mean, dev, time));
  EXPECT_EQ(mean, 0);
  EXPECT_TRUE(meter.Transcript.empty());
  EXPECT_TRUE(HP34401AReadErrors());  // a closed instrument: the read error
  EXPECT_EQ(morvelan::PendingMessages().back(), "HP34401A: GPIB Read Error");
}

}  // namespace
}  // namespace crandel
